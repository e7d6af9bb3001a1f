#!/usr/bin/env bash
# A first look at varnex: installs missing build packages (Debian), builds the
# program and a writer of sample containers, then converts the samples into
# demo-out/ and shows what came out. Re-running starts demo-out/ afresh.
#   usage: scripts/demo.sh [build-directory]   (default: the preset's build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libssl-dev groff-base \
  pkg-config python3-dev pybind11-dev python3-pybind11 python3-pytest

build=build/default
configure=(cmake --preset default)
if (($#)); then
  build=$1
  configure+=(-B "$build")
fi
# The build's own lines go to a log, shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "building varnex (log: $build/demo-build.log) ..."
if ! { "${configure[@]}" && cmake --build "$build" --target varnex varnex-tool varnex_make_samples; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
mkdir -p "$build" && cp "$log" "$build/demo-build.log"

echo "The programs are $build/varnex and $build/varnex-tool."
echo
demo/convert_samples.sh "$build/demo/varnex_make_samples" "$build/varnex" "$build/varnex-tool" demo-out
echo
echo "Samples in demo-out/samples, results in demo-out/stage, demo-out/gr and demo-out/main;"
echo "the programs in $build/ (cmake --install $build --prefix PREFIX --strip puts them in PREFIX/bin)."
echo "Their manuals: man -l docs/varnex.1, man -l docs/varnex-tool.1."
