#!/usr/bin/env bash
# Runs tests of the Windows stage many times, as many at once as there are
# processors, while busy loops keep half the processors taken: the way a
# loaded CI machine runs them, so that a test that fails or runs past its
# timeout only under load shows here. It takes minutes, so scripts/test.sh
# does not run it; held to fewer processors (taskset -c 0-3 ...) it loads
# only those.
#
#   usage: scripts/windows_load_check.sh [PATTERN [REPEATS]]
#          scripts/windows_load_check.sh --starts N
#   PATTERN  the tests, as a ctest -R pattern (default: all of them)
#   REPEATS  runs of each test, stopping at its first failure (default 3)
#   --starts N  only wine's start-up, N times (windows_stage.sh --starts):
#            dozens of starts a second, where the tests make a few
#
# Exit status: that of scripts/windows_stage.sh (0 when every run passed).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/windows_load_check.sh [PATTERN [REPEATS]] | --starts N" >&2
  exit 2
}
processors=$(nproc)
if [[ ${1:-} == --starts ]]; then
  starts=${2:-}
  [[ $starts =~ ^[0-9]+$ ]] && ((starts >= 1 && $# == 2)) || usage
  what="$starts starts of varnex.exe"
  stage=(--starts "$starts")
else
  pattern=${1:-.}
  repeats=${2:-3}
  [[ $repeats =~ ^[0-9]+$ ]] && ((repeats >= 1)) || usage
  what="tests '$pattern' $repeats times each"
  stage=(-R "$pattern" --repeat until-fail:"$repeats" -j "$processors")
fi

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
echo "windows load check: ${#busy[@]} busy loops on $processors processors, $what, $processors at once"
scripts/windows_stage.sh "${stage[@]}"
