#!/usr/bin/env bash
# The demo works: every sample set converts with exit status 0, nothing on
# standard error, and exactly the files that the demo shows.
#   usage: check_samples.sh MAKE_SAMPLES VARNEX VARNEX-TOOL
set -euo pipefail
here=$(dirname "$(realpath "$0")")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
"$here/convert_samples.sh" "$1" "$2" "$3" "$scratch/demo-out" >"$scratch/out" 2>"$scratch/err" || status=$?
fail() { echo "FAIL: $*" >&2; cat "$scratch/out" "$scratch/err" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the demo exits with $status"
[ ! -s "$scratch/err" ] || fail "the demo wrote to standard error"

expect() {
  local dir=$1
  shift
  local made
  made=$(export LC_ALL=C && cd "$scratch/demo-out/$dir" && printf '%s ' *)
  [ "$made" = "$* " ] || fail "$dir holds: $made; expected: $*"
}
# Gaps in the numbers are the empty slot (stage 005) and, with the shared
# directory, the control archive's records (gr 000, 001) and group C (gr 005).
expect stage BSTAE002.KT2 BSTAF000.SGD BSTAF007 BSTAM003.KT2 BSTAN004.KT2 BSTAQ006 BSTAS001.SGD
expect gr BGRE003.KT2 BGRF002.SGD BGRN004
expect main BG.SGD COLORS.PAL ENEMY.KT2 MAP01.MAP TITLE.KT2 readme.txt
grep -q "^7 entries, 8927 bytes stored, 30882 bytes written, 0 damaged$" "$scratch/out" ||
  fail "the listing's summary is missing"

# The commands it offers to try next work as shown.
tries=$(sed -n '/^Try next/,$s/^  //p' "$scratch/out")
[ "$(grep -c . <<<"$tries")" -ge 3 ] || fail "fewer than three commands to try next"
while IFS= read -r command; do
  bash -c "set -euo pipefail; $command" >"$scratch/try" 2>&1 || fail "the command to try fails: $command"
done <<<"$tries"
grep -q "^the same bytes$" "$scratch/try" || fail "the round trip does not give the same bytes"
echo "the demo converts every sample set, lists one, and its commands to try work"
