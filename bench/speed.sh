#!/usr/bin/env bash
# The speed goals in one command: ./bench/speed.sh [RUNS]   (RUNS >= 5, default 5)
#
# 1. A whole headless run of torv (TORV_DISPLAY=none TORV_CLOCK=virtual, standard input
#    /dev/null, NOSPLASH.STN present, FILE_DELAY 0) over each file made here — a 4000 x 3000
#    noise still, a 2000 x 2000 photo-like still, a 100-frame 640 x 480 animation, and the small
#    and long-string workloads (20 solid frames, 20 frames of stripes, 60 frames in two colours,
#    1 MP and 0.25 MP stills of noise and gradients, a 1 x 1 still, 1,000 frames of 320 x 240)
#    — beside giflib's DGifSlurp decode of the same file, both built with the same flags (-O3
#    -DNDEBUG, the Release type); the median wall time of RUNS runs of each and their ratio
#    (goals: under 0.7 each; beyond that 0.55 noise, 0.6 photo, 0.33 animation), and against
#    giflib's whole process. When ../shared/peers/wuffs-v0.4.c is there (a peer run beside ours
#    only), its decoder process (wuffs_decode.c there) is built too and timed as a whole process,
#    as torv is: the ratio torv / Wuffs (goal: at or under 1.0). The whole processes take turns,
#    each timed from its start to its end by bench/alternate.c; runs are pinned to processor
#    TORV_BENCH_CPU (default 2) when taskset exists.
# 2. The peak resident memory of each run (goal: under 16 MiB).
# 3. The processor time of a whole run over a 640 x 480 still with a snapshot directory: an upper
#    bound of start-up to the first snapshot (goal: under 10 ms).
# 4. The two long inputs (an image 0 wide over a full table, 4.7 MB; 10,000 frames of delay
#    65535): the wall time of a whole headless run of each (goal: at most 2 s).
# 5. bench_vmref: VMREF's 3-byte access at every offset of a 16 MiB file beside a flat array
#    (goal: at least a quarter of the array's rate).
#
# giflib (Debian's libgif-dev) is needed by this benchmark only: installed when missing and root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
[ "$runs" -ge 5 ] || { echo "speed.sh: at least 5 runs" >&2; exit 2; }
build="$here/build-speed"
flags="-O3 -DNDEBUG"

. "$here/scripts/deps.sh"
. "$here/bench/bench_lib.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" libbenchmark-dev libgif-dev time

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF \
  -DTORV_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target torv gen_bench_gifs bench_vmref >/dev/null

# The pictures' directory: a name DOS holds as it is (bench/bench_lib.sh).
work="$(torv_bench_scratch ts)"
trap 'rm -rf "$work"' EXIT
cc $flags -o "$work/giflib_decode" "$here/bench/giflib_decode.c" -lgif
cc $flags -o "$work/alternate" "$here/bench/alternate.c"
wuffs=""
torv_bench_wuffs "$here" "$work/wuffs_decode" $flags && wuffs="$work/wuffs_decode"
"$build/gen_bench_gifs" "$work" speed >"$work/made"
"$build/gen_bench_gifs" "$work" long
: >"$work/NOSPLASH.STN"
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${TORV_BENCH_CPU:-2}")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One whole run: "wall_ms user_ms sys_ms peak_kb exit".
torv_run() {
  local name="$1" code=0
  (cd "$work" && TORV_DISPLAY=none TORV_CLOCK=virtual /usr/bin/time -f "%e %U %S %M" \
    -o "$work/time" "$build/torv" "$name" 0 </dev/null >/dev/null 2>"$work/$name.err") || code=$?
  awk -v c="$code" '{ printf "%.2f %.2f %.2f %d %d\n", $1 * 1000, $2 * 1000, $3 * 1000, $4, c }' \
    "$work/time"
}

# Whole runs timed side by side: "median_ms min_ms exit" for each command, in the order given,
# the commands taking turns RUNS times (bench/alternate.c; the time tool rounds to 10 ms, and a
# shell's clock readings around a run would add their own processes' time).
alternate() {
  local rounds="$1"
  shift
  TORV_DISPLAY=none TORV_CLOCK=virtual "${pin[@]}" "$work/alternate" "$rounds" "$@"
}

# giflib_ms is giflib's own decode time (as the first goals were set); giflib_run and wuffs_run
# are their whole processes, like torv's run, and the ratios /run and /wuffs are against those.
cd "$work"
printf '%-13s %8s %9s %6s %10s %6s %9s %6s %8s %s\n' file torv_ms giflib_ms ratio giflib_run \
  /run wuffs_run /wuffs peak_KiB notes
for name in noise photo anim640 solid stripes twotone noise1m grad1m noise025 grad025 dot \
  frames1k; do
  : >"$work/giflib_ms"
  for _ in $(seq "$runs"); do
    read -r _ giflib_ms _ checksum < <("${pin[@]}" "$work/giflib_decode" 1 "$work/$name.gif")
    echo "$giflib_ms" >>"$work/giflib_ms"
  done
  peer=()
  [ -z "$wuffs" ] || peer=(-- "$wuffs" "$work/$name.gif" 1)
  mapfile -t timed < <(alternate "$runs" "$build/torv" "$name" 0 \
    -- "$work/giflib_decode" 1 "$work/$name.gif" "${peer[@]}")
  read -r _ _ _ peak code < <(torv_run "$name")
  torv_ms="${timed[0]%% *}"
  giflib_ms="$(median <"$work/giflib_ms")"
  giflib_run="${timed[1]%% *}"
  wuffs_run="-"
  wuffs_ratio="-"
  if [ -n "$wuffs" ]; then
    wuffs_run="${timed[2]%% *}"
    wuffs_ratio="$(awk -v a="$torv_ms" -v b="$wuffs_run" 'BEGIN { printf "%.3f", a / b }')"
  fi
  made="$(awk -v f="$name.gif" '$1 == f { print $2 }' "$work/made")"
  notes="exit $code"
  [ "$checksum" = "$made" ] || notes="$notes; giflib pixels DIFFER from the made ones"
  ratio="$(awk -v a="$torv_ms" -v b="$giflib_ms" 'BEGIN { printf "%.3f", a / b }')"
  run_ratio="$(awk -v a="$torv_ms" -v b="$giflib_run" 'BEGIN { printf "%.3f", a / b }')"
  printf '%-13s %8s %9s %6s %10s %6s %9s %6s %8s %s\n' "$name.gif" "$torv_ms" "$giflib_ms" \
    "$ratio" "$giflib_run" "$run_ratio" "$wuffs_run" "$wuffs_ratio" "$peak" "$notes"
done

# The long inputs: one whole run each.
for name in zerowide delays; do
  read -r _ _ _ peak code < <(torv_run "$name")
  read -r wall _ _ < <(alternate 1 "$build/torv" "$name" 0)
  echo "long input $name.gif: whole run $wall ms, peak $peak KiB, exit $code"
done

# Start-up to the first snapshot: the whole run's processor time over a 640 x 480 still, taken
# from the shell's account of its children (user and system, in milliseconds, where the time tool
# counts in 10 ms).
mkdir -p "$work/shots"
cp "$here/samples/testcard.gif" "$work/card.gif"
: >"$work/cpu_ms"
for _ in $(seq "$runs"); do
  rm -f "$work/shots/"*
  (cd "$work" && TORV_DISPLAY=none TORV_CLOCK=virtual TORV_SNAPSHOT="$work/shots" \
    "$build/torv" card 0 </dev/null >/dev/null 2>&1 || true; times) | tail -1 |
    awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.2f\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }' \
    >>"$work/cpu_ms"
done
echo "640x480 still, whole run with its snapshot: median processor time $(median <"$work/cpu_ms") ms" \
  "($(ls "$work/shots" | wc -l) snapshot(s))"

"$build/bench_vmref" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  2>/dev/null | awk '/_median/ { for (i = 1; i <= NF; ++i) if ($i ~ /bytes_per_second/) r[$1] = $i }
    END { for (k in r) print k, r[k] }' | sort
