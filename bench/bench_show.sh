#!/usr/bin/env bash
# Whole-run benchmark: the torv binary shows a large still (2048 x 2048) and a long animation
# (200 frames of 320 x 240) headless with virtual time (TORV_DISPLAY=none TORV_CLOCK=virtual,
# standard input /dev/null, NOSPLASH.STN present, FILE_DELAY 0), timed beside giflib's
# DGifSlurp decode of the same files in the same run. Prints the best of ROUNDS runs of each
# (default 3) and the ratio torv / giflib.
#
# giflib (Debian's libgif-dev) is a dependency of this benchmark only: installed here when it is
# missing and we are root, never needed by the build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-3}"
build="$here/build-bench"

. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" libbenchmark-dev libgif-dev

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF \
  -DTORV_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target torv gen_bench_gifs >/dev/null

work="$(mktemp -d /tmp/torv-bench-show-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/giflib_decode" "$here/bench/giflib_decode.c" -lgif
"$build/gen_bench_gifs" "$work" >"$work/made"
: >"$work/NOSPLASH.STN"

now_ms() { date +%s%N | awk '{ printf "%.2f", $1 / 1e6 }'; }

# Best wall time in ms of `rounds` whole runs of torv over one file; the last run's exit code.
torv_best() {
  local name="$1" best="" start end took code
  for _ in $(seq "$rounds"); do
    start="$(now_ms)"
    code=0
    (cd "$work" && TORV_DISPLAY=none TORV_CLOCK=virtual "$build/torv" "$name" 0 \
      </dev/null >/dev/null 2>"$work/$name.err") || code=$?
    end="$(now_ms)"
    took="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')"
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best="$took"
    fi
  done
  echo "$best $code"
}

printf '%-10s %12s %12s %8s %s\n' file torv_ms giflib_ms ratio notes
for name in still anim; do
  read -r torv_ms code < <(torv_best "$name")
  read -r _ giflib_ms _ checksum < <("$work/giflib_decode" "$rounds" "$work/$name.gif")
  made="$(awk -v f="$name.gif" '$1 == f { print $2 }' "$work/made")"
  notes="torv exit $code"
  [ "$checksum" = "$made" ] || notes="$notes; giflib pixels DIFFER from the made ones"
  ratio="$(awk -v a="$torv_ms" -v b="$giflib_ms" 'BEGIN { printf "%.2f", a / b }')"
  printf '%-10s %12s %12s %8s %s\n' "$name.gif" "$torv_ms" "$giflib_ms" "$ratio" "$notes"
done
