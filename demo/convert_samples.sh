#!/usr/bin/env bash
# Writes the sample containers into OUT/samples and converts each set into a
# fresh directory of its own (OUT/stage, OUT/gr, OUT/main), showing the
# program's lines and the files it made, then lists one set with varnex-tool
# and ends with commands to try next, written with the paths as given (from
# the caller's directory). The programs write in the locale's character set.
#   usage: convert_samples.sh MAKE_SAMPLES VARNEX VARNEX-TOOL OUT
# Exits with the first non-zero status of the programs.
set -euo pipefail
make_samples=$(realpath "$1")
varnex=$(realpath "$2")
tool=$(realpath "$3")
out=$4
shown_tool=$3

rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$make_samples" samples
echo "(in $out: the sample containers are in samples/)"
echo

# The output directory must exist: varnex writes into it but never makes it.
convert() {
  local title=$1 dir=$2
  shift 2
  echo "== $title"
  echo "\$ varnex $* $dir"
  mkdir "$dir"
  local status=0
  "$varnex" "$@" "$dir" || status=$?
  echo "exit status $status"
  ls -l "$dir"
  echo
  return "$status"
}

convert "archive pair: palette in CG.AGK, entries of STAGE.BGK" stage \
  samples/stage/CG.AGK samples/stage/STAGE.BGK
convert "shared directory: CG.AGK holds the directory of GR.BGK" gr \
  samples/gr/CG.AGK samples/gr/GR.BGK
convert "data file: MAIN.DAT with its index table MAIN.IDX" main \
  samples/main/MAIN.DAT

echo "== what the archive pair holds, without writing anything"
echo "\$ varnex-tool list samples/stage/CG.AGK samples/stage/STAGE.BGK"
"$tool" list samples/stage/CG.AGK samples/stage/STAGE.BGK

echo
echo "Try next (from here):"
samples=$out/samples
echo "  $shown_tool test $samples/main/MAIN.DAT"
echo "  $shown_tool list --json $samples/gr/CG.AGK $samples/gr/GR.BGK"
echo "  mkdir $out/new && $shown_tool pack $samples/stage/CG.AGK $samples/stage/STAGE.BGK $out/stage -o $out/new" \
  "&& cmp $out/new/STAGE.BGK $samples/stage/STAGE.BGK && echo the same bytes"
