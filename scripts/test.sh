#!/usr/bin/env bash
# Sets up and runs every test: installs missing build packages (Debian),
# then builds and runs the suite twice, plainly and under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev groff-base

jobs=$(nproc)
for preset in default sanitize; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
