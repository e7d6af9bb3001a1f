#!/usr/bin/env bash
# A first look at varnex: installs missing build packages (Debian), builds the
# program and a writer of sample containers, then converts the samples into
# demo-out/ and shows what came out. Re-running starts demo-out/ afresh.
#   usage: scripts/demo.sh [build-directory]   (default: the preset's build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev

build=build/default
configure=(cmake --preset default)
if (($#)); then
  build=$1
  configure+=(-B "$build")
fi
"${configure[@]}" >/dev/null
cmake --build "$build" --target varnex varnex_make_samples

echo
demo/convert_samples.sh "$build/demo/varnex_make_samples" "$build/varnex" demo-out
echo "Samples in demo-out/samples, results in demo-out/stage, demo-out/gr and demo-out/main."
