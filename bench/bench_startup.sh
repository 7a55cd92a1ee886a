#!/usr/bin/env bash
# Start-up and exit: ./bench/bench_startup.sh [BLOCKS]   (default 10)
#
# Whole headless runs (TORV_DISPLAY=none TORV_CLOCK=virtual, standard input /dev/null,
# NOSPLASH.STN present) of "torv dot 0" (a 1 x 1 GIF) and "torv nothere 0" (no such file), beside
# Wuffs' decoder process on the same file (when ../shared/peers holds it; a peer run beside ours
# only) and /bin/true, all pinned to processor TORV_BENCH_CPU (default 2). BLOCKS rounds of
# "perf stat -r 200" of each in turn, so that all see the same load; the medians of the rounds'
# elapsed time, task-clock and page faults. Then, once each, the system calls (strace -c) and
# the instructions (valgrind's callgrind; note that it counts each byte of a "rep stos" as one).
# Goal: torv dot 0 no dearer than Wuffs' decoder process.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
blocks="${1:-10}"
build="$here/build-speed"

. "$here/scripts/deps.sh"
. "$here/bench/bench_lib.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" libbenchmark-dev "${TORV_STARTUP_PACKAGES[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF \
  -DTORV_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target torv gen_bench_gifs >/dev/null

# The pictures' directory: a name DOS holds as it is (bench/bench_lib.sh).
work="$(torv_bench_scratch su)"
trap 'rm -rf "$work"' EXIT
"$build/gen_bench_gifs" "$work" speed >/dev/null
: >"$work/NOSPLASH.STN"
cp "$build/torv" "$work/torv"
commands=("./torv dot 0" "./torv nothere 0")
if torv_bench_wuffs "$here" "$work/wuffs_decode" -O3 -DNDEBUG; then
  commands+=("./wuffs_decode dot.gif 1")
fi
commands+=("/bin/true")
cpu="${TORV_BENCH_CPU:-2}"
export TORV_DISPLAY=none TORV_CLOCK=virtual
cd "$work"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A elapsed task faults
for _ in $(seq "$blocks"); do
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086
    taskset -c "$cpu" perf stat -r 200 $c </dev/null >/dev/null 2>"$work/stat" || true
    elapsed[$c]+="$(awk '/time elapsed/ { printf "%.4f", $1 * 1000 }' "$work/stat") "
    task[$c]+="$(awk '/task-clock/ { print $1 }' "$work/stat") "
    faults[$c]+="$(awk '/page-faults/ { print $1 }' "$work/stat") "
  done
done
printf "%-26s %11s %11s %8s %9s %13s\n" "" "elapsed ms" "task ms" "faults" "syscalls" "instructions"
for c in "${commands[@]}"; do
  # shellcheck disable=SC2086
  strace -f -c -o "$work/strace" $c </dev/null >/dev/null 2>&1 || true
  calls="$(awk '$NF == "total" { print $4 }' "$work/strace")"
  # shellcheck disable=SC2086
  instructions="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null $c </dev/null 2>&1 \
    >/dev/null | awk '/Collected/ { print $4 }')"
  printf "%-26s %11.3f %11.3f %8.1f %9s %13s\n" "$c" \
    "$(tr ' ' '\n' <<<"${elapsed[$c]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${task[$c]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${faults[$c]}" | grep . | median)" "$calls" "$instructions"
done
