#!/usr/bin/env bash
# The Python module as a user takes it: cmake --install into a fresh prefix,
# then pytest (python/tests) against the installed module and programs, on
# the tests' sample containers and the demo's.
#   usage: check_installed.sh CMAKE BUILD_DIR SOURCE_DIR WRITE_SAMPLES MAKE_SAMPLES PYTHON PYTHON_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3 write_samples=$4 make_samples=$5 python=$6 python_dir=$7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
"$write_samples" "$work/samples"
"$make_samples" "$work/demo" >/dev/null

export PYTHONPATH=$prefix/$python_dir VARNEX_PREFIX=$prefix VARNEX_SAMPLES=$work/samples VARNEX_DEMO=$work/demo
export PYTHONDONTWRITEBYTECODE=1
cd "$work"
"$python" -m pytest -q -p no:cacheprovider "$source/python/tests"
