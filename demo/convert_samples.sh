#!/usr/bin/env bash
# Writes the sample containers into OUT/samples and converts each set into a
# fresh directory of its own (OUT/stage, OUT/gr, OUT/main), showing the
# program's lines and the files it made. The program writes Shift-JIS; iconv
# turns it into UTF-8 for the terminal.
#   usage: convert_samples.sh MAKE_SAMPLES VARNEX OUT
# Exits with the first non-zero status of the program.
set -euo pipefail
make_samples=$(realpath "$1")
varnex=$(realpath "$2")
out=$3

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
  "$varnex" "$@" "$dir" >"$dir.out" 2>"$dir.err" || status=$?
  iconv -f CP932 -t UTF-8 "$dir.out"
  iconv -f CP932 -t UTF-8 "$dir.err" >&2
  rm -f "$dir.out" "$dir.err"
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
