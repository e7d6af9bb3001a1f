#!/usr/bin/env bash
# Runs every benchmark and prints one table of ratios measured side by side in
# this run. Absolute times are context only; the machines are noisy.
#   bench/run.sh [runs-per-command] [expanded-MiB]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
mib=${2:-24}

scripts/install_packages.sh cmake ninja-build g++ libbenchmark-dev lz4 gzip tar libcli11-dev nlohmann-json3-dev

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEX_BUILD_BENCH=ON -DVARNEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target varnex varnex-tool varnex_bench_samples varnex_bench_decode varnex_bench_copy varnex_bench_measure \
  varnex_bench_encode varnex_bench_pack >/dev/null

samples=$build/samples-$mib
if [ ! -f "$samples/done" ]; then
  rm -rf "$samples"
  "$build/bench/varnex_bench_samples" "$samples" "$mib"
  lz4 -q -f "$samples/typef/raw.bin" "$samples/typef/raw.lz4"
  gzip -c "$samples/typef/raw.bin" > "$samples/typef/raw.gz"
  lz4 -q -f "$samples/plane/raw.bin" "$samples/plane/raw.lz4"
  gzip -c "$samples/plane/raw.bin" > "$samples/plane/raw.gz"
  tar -cf "$samples/stored/arc.tar" -C "$samples/stored/arc" .
  touch "$samples/done"
fi

varnex=$PWD/$build/varnex
tool=$PWD/$build/varnex-tool
measure=$PWD/$build/bench/varnex_bench_measure
copy=$PWD/$build/bench/varnex_bench_copy
pack=$PWD/$build/bench/varnex_bench_pack
out=$PWD/$build/out
cd "$samples"

# m NAME COMMAND...: best time and peak RSS of COMMAND with a fresh $out.
declare -A T R
m() {
  local name=$1; shift
  read -r T[$name] R[$name] < <("$measure" "$runs" "$out" -- "$@")
}

m arc_varnex   "$varnex" stored/CG.AGK stored/BIG.BGK "$out"
m arc_pack     "$pack" stored/CG.AGK stored/BIG.BGK stored/arc "$out"
m arc_cp       cp -R stored/arc/. "$out"
m arc_tar      tar -xf stored/arc.tar -C "$out"
m arc_copy     "$copy" archive stored/BIG.BGK "$out"
m dat_varnex   "$varnex" stored/MAIN.DAT "$out"
m dat_cp       cp -R stored/dat/. "$out"
m dat_copy     "$copy" data stored/MAIN.DAT stored/MAIN.IDX "$out"
m tf_varnex    "$varnex" typef/CG.AGK typef/TF.BGK "$out"
m tf_lz4       lz4 -q -d -f typef/raw.lz4 "$out/raw.bin"
m tf_gzip      sh -c "gzip -dc typef/raw.gz > '$out/raw.bin'"
m pl_varnex    "$varnex" plane/CG.AGK plane/PL.BGK "$out"
m pl_lz4       lz4 -q -d -f plane/raw.lz4 "$out/raw.bin"
m pl_gzip      sh -c "gzip -dc plane/raw.gz > '$out/raw.bin'"
m arc_list     "$tool" list stored/CG.AGK stored/BIG.BGK
m arc_test     "$tool" test stored/CG.AGK stored/BIG.BGK
m dat_list     "$tool" list stored/MAIN.DAT
m tf_test      "$tool" test typef/CG.AGK typef/TF.BGK
m tiny_arc     "$varnex" tiny/CG.AGK tiny/TINY.BGK "$out"
m tiny_dat     "$varnex" tiny/TINY.DAT "$out"
m lim_full     "$varnex" limits/CG.AGK limits/FULL.BGK "$out"
m lim_many     "$varnex" limits/MANY.DAT "$out"
m tiny_arc_copy "$copy" archive tiny/TINY.BGK "$out"
# 10,000 files into an empty directory, and into one that holds them all in
# lower case (each old file found and replaced). On a tmpfs where there is
# one: the row is about the program's cost per name, and on a disk file
# system deleting 10,000 files costs more than the whole conversion.
case_out=$out-cases
if [ -d /dev/shm ] && [ -w /dev/shm ]; then case_out=$(mktemp -d /dev/shm/varnex-bench-XXXXXX); fi
read -r T[case_empty] R[case_empty] < <("$measure" "$runs" "$case_out" -- "$varnex" cases/CASES.DAT "$case_out")
read -r T[case_lower] R[case_lower] < <("$measure" "$runs" "$case_out=$PWD/cases/lower" -- "$varnex" cases/CASES.DAT "$case_out")
rm -rf "$case_out"
m tiny_dat_copy "$copy" data tiny/TINY.DAT tiny/TINY.IDX "$out"

loops=$("$OLDPWD/$build/bench/varnex_bench_decode" --benchmark_format=csv 2>/dev/null | awk -F, '
  /^"?type_f_expander/ {f=$6} /^"?type_f_byte_at_a_time/ {r=$6} /^"?plane_stream/ {p=$6}
  END {printf "%.0f %.0f %.0f", f/1e6, r/1e6, p/1e6}')
read -r loop_f loop_ref loop_plane <<< "$loops"

# The type F encoder and gzip -9 on the same 16 MiB of each workload's bytes,
# alternated in one run: "encode NAME ENCODER-S GZIP-S ENCODER-B GZIP-B GREEDY-B".
mkdir -p "$out"
encode_lines=$("$OLDPWD/$build/bench/varnex_bench_encode" "$runs" 16 "$out")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
mbps() { awk -v bytes="$1" -v t="$2" 'BEGIN {printf "%.0f", bytes / t / 1e6}'; }
us_per() { awk -v t="$1" -v e="$2" -v n="$3" 'BEGIN {printf "%.1f", (t - e) / n * 1e6}'; }
kib() { echo "$(( $1 / 1024 ))"; }

arc_bytes=$(stat -c %s stored/BIG.BGK)
tf_bytes=$(stat -c %s typef/raw.bin)
pl_bytes=$(stat -c %s plane/raw.bin)

printf '\n%-44s %10s %10s %8s  %-16s %s\n' "measure" "varnex" "other" "ratio" "goal" ""
# row NAME VARNEX OTHER RATIO GOAL [OP LIMIT]: the ratio judged against the goal.
row() {
  local verdict=""
  if [ $# -ge 7 ]; then
    verdict=$(awk -v r="$4" -v op="$6" -v l="$7" 'BEGIN {
      ok = (op == ">=") ? r >= l : (op == "<=") ? r <= l : (op == "<") ? r < l : 0
      print ok ? "met" : "MISSED" }')
  fi
  printf '%-44s %10s %10s %8s  %-16s %s\n' "$1" "$2" "$3" "$4" "$5" "$verdict"
}
row "stored archive 16 MiB/256: vs cp -R (s)" "${T[arc_varnex]}" "${T[arc_cp]}" "$(ratio "${T[arc_cp]}" "${T[arc_varnex]}")" ">= 0.85x cp -R" ">=" 0.85
row "stored archive 16 MiB/256: vs tar -x (s)" "${T[arc_varnex]}" "${T[arc_tar]}" "$(ratio "${T[arc_tar]}" "${T[arc_varnex]}")" ">= 1x tar -x" ">=" 1
row "repack unedited 16 MiB archive: vs varnex (s)" "${T[arc_pack]}" "${T[arc_varnex]}" "$(ratio "${T[arc_varnex]}" "${T[arc_pack]}")" ">= 1x varnex" ">=" 1
row "stored archive: vs 32 KiB reader/writer (s)" "${T[arc_varnex]}" "${T[arc_copy]}" "$(ratio "${T[arc_copy]}" "${T[arc_varnex]}")" ""
row "stored data file 2000 entries: vs cp (s)" "${T[dat_varnex]}" "${T[dat_cp]}" "$(ratio "${T[dat_cp]}" "${T[dat_varnex]}")" ">= 0.75x cp" ">=" 0.75
row "stored data file: vs 32 KiB reader/writer (s)" "${T[dat_varnex]}" "${T[dat_copy]}" "$(ratio "${T[dat_copy]}" "${T[dat_varnex]}")" ""
row "varnex-tool list, stored archive: vs varnex (s)" "${T[arc_list]}" "${T[arc_varnex]}" "$(ratio "${T[arc_varnex]}" "${T[arc_list]}")" "(writes nothing)"
row "varnex-tool test, stored archive: vs varnex (s)" "${T[arc_test]}" "${T[arc_varnex]}" "$(ratio "${T[arc_varnex]}" "${T[arc_test]}")" ""
row "varnex-tool list, data file 2000: vs varnex (s)" "${T[dat_list]}" "${T[dat_varnex]}" "$(ratio "${T[dat_varnex]}" "${T[dat_list]}")" ""
row "varnex-tool test, type F: vs varnex (s)" "${T[tf_test]}" "${T[tf_varnex]}" "$(ratio "${T[tf_varnex]}" "${T[tf_test]}")" ""
row "10,000 files over lower-case names: vs empty (s)" "${T[case_lower]}" "${T[case_empty]}" "$(ratio "${T[case_lower]}" "${T[case_empty]}")" "<= 1.5x empty" "<=" 1.5
row "type F end to end: vs lz4 -d (s)" "${T[tf_varnex]}" "${T[tf_lz4]}" "$(ratio "${T[tf_lz4]}" "${T[tf_varnex]}")" ">= 0.8x lz4 -d" ">=" 0.8
row "type F end to end: vs gzip -d (s)" "${T[tf_varnex]}" "${T[tf_gzip]}" "$(ratio "${T[tf_gzip]}" "${T[tf_varnex]}")" ""
row "type F decode loop: vs byte-at-a-time (MB/s)" "$loop_f" "$loop_ref" "$(ratio "$loop_f" "$loop_ref")" ">= 2x" ">=" 2
row "plane end to end: vs lz4 -d (s)" "${T[pl_varnex]}" "${T[pl_lz4]}" "$(ratio "${T[pl_lz4]}" "${T[pl_varnex]}")" ""
row "plane end to end: vs gzip -d (s)" "${T[pl_varnex]}" "${T[pl_gzip]}" "$(ratio "${T[pl_gzip]}" "${T[pl_varnex]}")" ""
row "plane decode loop: vs type F loop (MB/s)" "$loop_plane" "$loop_f" "$(ratio "$loop_plane" "$loop_f")" ">= 1.5x" ">=" 1.5
# Per entry: the time beyond what the minimal reader/writer takes to move the
# same entries into files of their own.
per_arc=$(us_per "${T[tiny_arc]}" "${T[tiny_arc_copy]}" 256)
per_dat=$(us_per "${T[tiny_dat]}" "${T[tiny_dat_copy]}" 2000)
row "per entry beyond moving it, archive 256 (us)" "$per_arc" "" "$per_arc" "< 50" "<" 50
row "per entry beyond moving it, data 2000 (us)" "$per_dat" "" "$per_dat" "< 50" "<" 50
while read -r _ name enc gz _ _ _; do
  row "type F encoder 16 MiB $name: vs gzip -9 (s)" "$enc" "$gz" "$(ratio "$gz" "$enc")" ">= 1x gzip -9" ">=" 1
done <<< "$encode_lines"
printf '\n%-44s %10s %10s %10s\n' "type F encoded size, 16 MiB (bytes)" "encoder" "gzip -9" "greedy"
while read -r _ name _ _ enc_b gz_b greedy_b; do
  printf '%-44s %10s %10s %10s\n' "$name" "$enc_b" "$gz_b" "$greedy_b"
done <<< "$encode_lines"
printf '\n%-44s %10s %10s %8s  %s\n' "peak RSS (KiB) against largest output block" "RSS" "block" "excess" "goal: excess <= 4096"
rss() { row "$1" "$2" "$3" "$(( $2 - $3 ))" "<= 4096" "<=" 4096; }
# The limit runs are shown for what they take; they have no goal.
rss_limit() { row "$1" "$2" "$3" "$(( $2 - $3 ))" ""; }
rss "stored archive" "${R[arc_varnex]}" "$(kib $((arc_bytes / 256)))"
rss "stored data file" "${R[dat_varnex]}" "32"
rss "type F" "${R[tf_varnex]}" "$(kib "$tf_bytes")"
rss "plane" "${R[pl_varnex]}" "$(kib "$pl_bytes")"
rss "tiny data file" "${R[tiny_dat]}" "8"
rss_limit "limit: type F filling the whole block" "${R[lim_full]}" "$(kib $((64 * 1024 * 1024 - 30000 - 2048 - 8194)))"
rss_limit "limit: 65,536 index records" "${R[lim_many]}" "8"
printf '\nend to end MB/s: stored archive %s, type F %s, plane %s (cp %s, lz4 -d %s)\n' \
  "$(mbps "$arc_bytes" "${T[arc_varnex]}")" "$(mbps "$tf_bytes" "${T[tf_varnex]}")" "$(mbps "$pl_bytes" "${T[pl_varnex]}")" \
  "$(mbps "$arc_bytes" "${T[arc_cp]}")" "$(mbps "$tf_bytes" "${T[tf_lz4]}")"
printf 'limits: type F filling the whole block %ss, 65,536 index records %ss\n' "${T[lim_full]}" "${T[lim_many]}"
