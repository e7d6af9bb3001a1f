#!/usr/bin/env bash
# Runs tests of the Windows stage many times, as many at once as there are
# processors, while busy loops keep half the processors taken: the way a
# loaded CI machine runs them, so that a test that fails or runs past its
# timeout only under load shows here. It takes minutes, so scripts/test.sh
# does not run it; held to fewer processors (taskset -c 0-3 ...) it loads
# only those.
#
#   usage: scripts/windows_load_check.sh [PATTERN [REPEATS]]
#   PATTERN  the tests, as a ctest -R pattern (default: all of them)
#   REPEATS  runs of each test, stopping at its first failure (default 3)
#
# Exit status: that of scripts/windows_stage.sh (0 when every run passed).
set -euo pipefail
cd "$(dirname "$0")/.."

pattern=${1:-.}
repeats=${2:-3}
if ! [[ $repeats =~ ^[0-9]+$ ]] || ((repeats < 1)); then
  echo "usage: scripts/windows_load_check.sh [PATTERN [REPEATS]]" >&2
  exit 2
fi

processors=$(nproc)
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
for ((i = 0; i < (processors + 1) / 2; ++i)); do
  (while :; do :; done) &
  busy+=($!)
done
echo "windows load check: ${#busy[@]} busy loops on $processors processors," \
  "tests '$pattern' $repeats times each, $processors at once"
scripts/windows_stage.sh -R "$pattern" --repeat until-fail:"$repeats" -j "$processors"
