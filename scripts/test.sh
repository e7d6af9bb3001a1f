#!/usr/bin/env bash
# Sets up and runs every test, stage by stage: installs missing build
# packages (Debian), then
#   default   the suite, built and run with ctest;
#   sanitize  the same under the address and undefined-behaviour sanitizers;
#   windows   the Windows build under wine (scripts/windows_stage.sh; skipped,
#             with its reason, where it cannot run);
#   fuzz      every fuzz target for a bounded time (scripts/fuzz.sh:
#             VARNEX_FUZZ_SECONDS per target, default 30; 0 skips it).
# A failed stage does not stop the others. Each stage says when it starts
# and how long it took; a failed test shows its output, and the end lists
# the commands that run each failed one again, one line per stage and the
# count of every test run:
#   tests: N passed, N failed, N skipped
# The exit status is 0 when every stage passed (or was skipped), else 1.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=$(nproc)
began=$SECONDS
summary=()  # a line per stage
again=()    # the commands that run what failed again
passed=0 failed=0 skipped=0
status=0

duration() {
  local s=$1
  if ((s >= 60)); then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

stage_began=0
start_stage() {
  stage_began=$SECONDS
  echo
  echo "== $1: $2"
}
# end_stage NAME OUTCOME: the stage's line, shown now and again at the end.
end_stage() {
  local line
  line=$(printf '%-9s %s (%s)' "$1" "$2" "$(duration $((SECONDS - stage_began)))")
  summary+=("$line")
  echo "== $line"
}

# The anchored ctest pattern of one test name.
pattern_of() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"; }

# count_tests NAME JUNIT RERUN...: counts a ctest run from its JUnit file,
# notes the command that runs each failed test again (RERUN -R PATTERN) and
# ends the stage. False when the run had failures or left no results.
count_tests() {
  local name=$1 junit=$2
  shift 2
  if [ ! -s "$junit" ]; then
    end_stage "$name" "FAILED: ctest left no results"
    again+=("$* --output-on-failure")
    return 1
  fi
  local p f s
  p=$(grep -c 'status="run"' "$junit")
  f=$(grep -c 'status="fail"' "$junit")
  s=$(grep -cE 'status="(notrun|disabled)"' "$junit")
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  local test
  while IFS= read -r test; do
    again+=("$* -R '$(pattern_of "$test")'")
  done < <(sed -n 's/^[[:space:]]*<testcase name="\([^"]*\)".* status="fail".*/\1/p' "$junit")
  local outcome="$p passed, $f failed, $s skipped"
  ((f == 0)) || outcome="FAILED: $outcome"
  end_stage "$name" "$outcome"
  ((f == 0))
}

start_stage packages "the Debian packages the build needs"
if ! scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev groff-base libcli11-dev \
  nlohmann-json3-dev libssl-dev pkg-config python3-dev pybind11-dev python3-pybind11 python3-pytest \
  python3-mypy; then
  end_stage packages "FAILED: missing packages (above); nothing was tested"
  echo "tests: 0 passed, 0 failed, 0 skipped"
  exit 1
fi
end_stage packages "ready"

for preset in default sanitize; do
  start_stage "$preset" "cmake --preset $preset, then ctest --preset $preset"
  junit=$root/build/$preset/ctest-results.xml
  rm -f "$junit"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; }; then
    end_stage "$preset" "FAILED: the build (its errors above)"
    again+=("cmake --build --preset $preset")
    status=1
    continue
  fi
  ctest --preset "$preset" -j "$jobs" --output-junit "$junit"
  count_tests "$preset" "$junit" ctest --preset "$preset" || status=1
done

# The Windows build under wine: installs its packages, or says in one line
# why it is skipped.
start_stage windows "scripts/windows_stage.sh (mingw-w64 build, tests under wine)"
junit=$root/build/windows/ctest-results.xml
rm -f "$junit"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
scripts/windows_stage.sh --output-junit "$junit" | tee "$log"
windows_status=${PIPESTATUS[0]}
if reason=$(sed -n 's/^windows stage: SKIPPED, //p' "$log") && [ -n "$reason" ]; then
  end_stage windows "skipped: $reason"
elif [ ! -s "$junit" ]; then
  end_stage windows "FAILED: the stage stopped before its tests (above)"
  again+=("scripts/windows_stage.sh")
  status=1
else
  count_tests windows "$junit" scripts/windows_stage.sh || status=1
  ((windows_status == 0)) || status=1
fi

fuzz_seconds=${VARNEX_FUZZ_SECONDS:-30}
if ((fuzz_seconds > 0)); then
  start_stage fuzz "scripts/fuzz.sh $fuzz_seconds (every target for $fuzz_seconds s)"
  scripts/fuzz.sh "$fuzz_seconds" | tee "$log"
  fuzz_status=${PIPESTATUS[0]}
  ok=$(grep -cE '^-- .* ok$' "$log")
  bad=$(sed -n 's/^-- \([^ ]*\) .* FAILED.*/\1/p' "$log")
  nbad=$(printf '%s' "$bad" | grep -c . || true)
  passed=$((passed + ok)) failed=$((failed + nbad))
  for t in $bad; do again+=("VARNEX_FUZZ_TARGETS=$t scripts/fuzz.sh $fuzz_seconds"); done
  if ((fuzz_status == 0)); then
    end_stage fuzz "$ok targets passed"
  else
    end_stage fuzz "FAILED: $ok targets passed, $nbad failed"
    ((nbad > 0)) || again+=("scripts/fuzz.sh $fuzz_seconds")
    status=1
  fi
else
  stage_began=$SECONDS
  end_stage fuzz "skipped: VARNEX_FUZZ_SECONDS=0"
fi

echo
echo "== summary ($(duration $((SECONDS - began))))"
printf '%s\n' "${summary[@]}"
if ((${#again[@]})); then
  echo "To run again what failed:"
  printf '  %s\n' "${again[@]}"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
exit "$status"
