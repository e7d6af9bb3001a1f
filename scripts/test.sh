#!/usr/bin/env bash
# Sets up and runs every test: installs missing build packages (Debian),
# builds and runs the suite twice, plainly and under the address and
# undefined-behaviour sanitizers, then the Windows build under wine, then
# runs every fuzz target for a bounded time (VARNEX_FUZZ_SECONDS per target,
# default 30; 0 skips the stage).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev groff-base libcli11-dev nlohmann-json3-dev

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in default sanitize; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" | tee -a "$log"
done

# The Windows build under wine: installs its packages, or says in one line
# that it is skipped (scripts/windows_stage.sh).
scripts/windows_stage.sh | tee -a "$log"

fuzz_seconds=${VARNEX_FUZZ_SECONDS:-30}
if ((fuzz_seconds > 0)); then
  echo "== fuzz"
  scripts/fuzz.sh "$fuzz_seconds"
fi

# One closing line for the test runs (ctest stops the script on a failure).
total=$(awk '/tests passed, .* tests failed out of/ {n += $NF} END {print n + 0}' "$log")
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log" || true)
echo "tests: $((total - skipped)) passed, 0 failed, $skipped skipped"
