#!/usr/bin/env bash
# Builds the libFuzzer targets, writes their seed corpora and runs every
# target for a bounded time. Fails on any crash, leak, sanitizer report,
# failed check or timeout.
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
targets=(${VARNEX_FUZZ_TARGETS:-type_f frame_records sprite_set sg_probe archive_entry data_entry path_rule conversion})

scripts/install_packages.sh cmake ninja-build clang libclang-rt-14-dev

echo "== build ($build)"
CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEX_BUILD_FUZZ=ON -DVARNEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target varnex_fuzz

seeds=$build/fuzz/seeds
work=$build/fuzz-work
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
summary=()
for t in "${targets[@]}"; do
  dir=$work/$t
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  log=$dir/log.txt
  echo "== $t: ${seconds}s"
  status=0
  # The targets keep their scratch files below TMPDIR; new corpus units go
  # to the first directory, the seeds stay as written.
  TMPDIR=$dir/tmp "$build/fuzz/varnex_fuzz_$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=77 -timeout_exitcode=78 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "$seeds/$t" >"$log" 2>&1 || status=$?
  rm -rf "$dir/tmp"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  line=$(printf '%-14s %12s execs %9s exec/s %5ss' "$t" "${execs:-?}" "${rate:-?}" "$seconds")
  if ((status != 0)) || grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: |fuzz check failed' "$log"; then
    failed+=("$t")
    line+="  FAILED (exit $status)"
    echo "-- $t failed; log $log, inputs in $dir/artifacts:"
    grep -E 'ERROR|runtime error|SUMMARY|fuzz check failed|Test unit written' "$log" | head -20 || true
  fi
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
