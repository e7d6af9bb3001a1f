#!/usr/bin/env bash
# Builds the libFuzzer targets, writes their seed corpora and runs every
# target for a bounded time, as many at once as there are processors
# (nproc), each pinned to a processor of its own. Prints one line per target
# as it ends and a summary in target order; fails on any crash, leak,
# sanitizer report, failed check or timeout.
#
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 30; e.g. 600 for a
# long local run). The working corpora persist in the build directory, so
# a later run goes on from where the last one stopped.
# Environment: VARNEX_FUZZ_BUILD (build directory, default build/fuzz),
# VARNEX_FUZZ_TARGETS (space-separated subset of the targets).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-30}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [seconds-per-target]" >&2
  exit 2
fi
build=$(realpath -m "${VARNEX_FUZZ_BUILD:-$root/build/fuzz}")
targets=(${VARNEX_FUZZ_TARGETS:-type_f frame_records sprite_set sg_probe archive_entry data_entry path_rule conversion list pack})

scripts/install_packages.sh cmake ninja-build clang libclang-rt-14-dev libcli11-dev nlohmann-json3-dev libssl-dev

echo "== build ($build)"
CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEX_BUILD_FUZZ=ON -DVARNEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target varnex_fuzz

seeds=$build/fuzz/seeds
work=$build/fuzz-work
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The processors this script may run on (its affinity list, "0-3,8"), of
# which the first nproc take one target each.
cpus=()
if command -v taskset >/dev/null; then
  IFS=, read -ra ranges < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for r in "${ranges[@]}"; do
    for ((c = ${r%-*}; c <= ${r#*-}; ++c)); do cpus+=("$c"); done
  done
fi
slots=$(nproc)
((slots <= ${#targets[@]})) || slots=${#targets[@]}
free=()
for ((k = 0; k < slots; ++k)); do free+=("${cpus[k]:-}"); done

declare -A target_of cpu_of line_of
failed=()

start() {
  local t=$1 cpu=$2 dir=$work/$1
  rm -rf "$dir/tmp"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  local pin=()
  [ -n "$cpu" ] && pin=(taskset -c "$cpu")
  # The targets keep their scratch files below TMPDIR; new corpus units go
  # to the first directory, the seeds stay as written.
  TMPDIR=$dir/tmp "${pin[@]}" "$build/fuzz/varnex_fuzz_$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=77 -timeout_exitcode=78 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "$seeds/$t" >"$dir/log.txt" 2>&1 &
  target_of[$!]=$t
  cpu_of[$!]=$cpu
}

# Waits for any running target and records its line.
finish_one() {
  local pid status=0
  wait -n -p pid "${!target_of[@]}" || status=$?
  local t=${target_of[$pid]} dir=$work/${target_of[$pid]}
  free+=("${cpu_of[$pid]}")
  unset "target_of[$pid]" "cpu_of[$pid]"
  rm -rf "$dir/tmp"
  local log=$dir/log.txt
  local execs rate line
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  line=$(printf '%-14s %12s execs %9s exec/s %5ss' "$t" "${execs:-?}" "${rate:-?}" "$seconds")
  if ((status != 0)) || grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: |fuzz check failed' "$log"; then
    failed+=("$t")
    line+="  FAILED (exit $status)"
  else
    line+="  ok"
  fi
  line_of[$t]=$line
  echo "-- $line"
}

# A stopped script stops its targets.
trap 'for pid in "${!target_of[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

echo "== fuzzing ${#targets[@]} targets, ${seconds}s each, $slots at a time"
began=$SECONDS
for t in "${targets[@]}"; do
  ((${#free[@]})) || finish_one
  start "$t" "${free[0]}"
  free=("${free[@]:1}")
done
while ((${#target_of[@]})); do finish_one; done

for t in "${failed[@]}"; do
  echo "== $t failed; log $work/$t/log.txt, inputs in $work/$t/artifacts:"
  grep -E 'ERROR|runtime error|SUMMARY|fuzz check failed|Test unit written' "$work/$t/log.txt" | head -20 || true
  # The target runs a kept input alone, with the same checks.
  sed -n 's/.*Test unit written to //p' "$work/$t/log.txt" | while IFS= read -r unit; do
    echo "   run it again: $build/fuzz/varnex_fuzz_$t $unit"
  done
done
echo "== summary ($((SECONDS - began))s)"
for t in "${targets[@]}"; do echo "${line_of[$t]}"; done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
