#!/usr/bin/env bash
# The README's and the manual's way to read the Shift-JIS messages on a
# UTF-8 terminal is one command, and it works: run from a UTF-8 locale on a
# container cut short, it shows the message as UTF-8 text.
#   usage: check_iconv_example.sh MAKE_SAMPLES VARNEX SOURCE_DIR
set -euo pipefail
make_samples=$1 varnex=$2 source=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

readme=$(grep -E '^ +LC_ALL=C varnex .*\| iconv ' "$source/README.md" | sed 's/^ *//')
[ -n "$readme" ] || fail "the README has no iconv example"
manual=$readme
if command -v groff >/dev/null; then
  manual=$(groff -K utf8 -man -Tutf8 -P-cbou "$source/docs/varnex.1" 2>/dev/null | grep -E '\| iconv ' | sed 's/^ *//')
  [ "$manual" = "$readme" ] || fail "the manual's example ($manual) is not the README's ($readme)"
fi

"$make_samples" "$scratch/samples" >/dev/null
head -c 100 "$scratch/samples/stage/CG.AGK" >"$scratch/CG.AGK"
cp "$scratch/samples/stage/STAGE.BGK" "$scratch/STAGE.BGK"
mkdir "$scratch/out" "$scratch/bin"
ln -s "$(realpath "$varnex")" "$scratch/bin/varnex"
shown=$(cd "$scratch" && PATH="$scratch/bin:$PATH" LC_ALL=C.UTF-8 bash -c "$readme" 2>&1) ||
  fail "the example fails: $shown"
[ "$shown" = "varnex: ファイルの読み込みの失敗しました" ] || fail "the example shows: $shown"
echo "the iconv example reads: $readme"
