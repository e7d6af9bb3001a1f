#!/usr/bin/env bash
# The library as a user takes it: cmake --install into a fresh prefix, the
# example configured against the installed package (find_package(varnex))
# and built, then built again through pkg-config; each build runs on the
# sample containers and agrees with the installed varnex-tool's listing.
#   usage: check_installed.sh CMAKE BUILD_DIR SOURCE_DIR MAKE_SAMPLES CXX
set -euo pipefail
cmake=$1 build=$2 source=$3 make_samples=$4 cxx=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
"$make_samples" "$work/samples" >/dev/null

# Every listing line's totals, as "N entries, W bytes, D damaged".
tool_totals() {
  LC_ALL=C "$prefix/bin/varnex-tool" list "$@" | tail -n 1 |
    sed -n 's/^\([0-9]*\) entries, [0-9]* bytes stored, \([0-9]*\) bytes written, \([0-9]*\) damaged$/\1 entries, \2 bytes, \3 damaged/p'
}

check_program() {
  local program=$1 how=$2
  for set in "stage CG.AGK STAGE.BGK" "gr CG.AGK GR.BGK" "main MAIN.DAT"; do
    read -r dir first second <<<"$set"
    local args=("$work/samples/$dir/$first")
    [ -z "${second:-}" ] || args+=("$work/samples/$dir/$second")
    local out
    out=$(LD_LIBRARY_PATH=$prefix/lib "$program" "${args[@]}") || fail "$how: entry_table exits $? on $dir"
    local expected
    expected=$(cd "$work/samples/$dir" && tool_totals "$first" ${second:+"$second"})
    [ -n "$expected" ] || fail "varnex-tool lists no totals for $dir"
    [ "${out##*: }" = "$expected" ] || fail "$how on $dir: '${out##*$'\n'}', varnex-tool: '$expected'"
  done
}

# Through the CMake package.
"$cmake" -S "$source/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the example does not configure"; }
"$cmake" --build "$work/example" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the example does not build"; }
check_program "$work/example/entry_table" "find_package(varnex)"

# Through pkg-config.
pc_dir=$(dirname "$(find "$prefix" -name varnex.pc | head -n 1)")
[ -f "$pc_dir/varnex.pc" ] || fail "no varnex.pc is installed"
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs varnex) || fail "pkg-config does not read varnex.pc"
# shellcheck disable=SC2086
"$cxx" -std=c++20 -o "$work/entry_table_pc" "$source/examples/entry_table.cpp" $flags ||
  fail "the example does not build through pkg-config"
check_program "$work/entry_table_pc" "pkg-config"
echo "the installed library builds and runs the example: CMake package and pkg-config"
