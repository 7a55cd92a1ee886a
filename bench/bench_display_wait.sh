#!/usr/bin/env bash
# Processor time of waiting: the torv binary shows the test card and waits its FILE_DELAY of
# 10 seconds in real time (the host clock; NOSPLASH.STN present, so the show then ends), with
# each display: `terminal` in a tmux pane, `window` in an Xvfb server of its own (standard input
# and output a pseudo-terminal, so that the window is the console), and `none` for comparison.
# Each run is measured with GNU time, once with the wait and once with FILE_DELAY 0, so that the
# wait's own cost shows beside the start-up's; the goal is under 0.1 s of user and system time
# together for the wait.
#
#   bench/bench_display_wait.sh [SECONDS]      (default 10)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
build="$here/build-bench"

. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" libsdl2-dev xvfb tmux time

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORV_TESTS=OFF \
  -DTORV_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target torv >/dev/null

work="$(mktemp -d /tmp/torv-bench-wait-XXXXXX)"
xvfb_pid=""
tmux_socket="torv-bench-$$"
cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$here/samples/testcard.gif" "$work/"
: >"$work/NOSPLASH.STN"
# Runs torv over the test card with FILE_DELAY $2 and display $1; leaves "user system wall" in
# time.txt.
measure() {
  local display="$1" delay="$2"
  local run="/usr/bin/time -f '%U %S %e' -o $work/time.txt $build/torv TESTCARD $delay"
  rm -f "$work/time.txt"
  case "$display" in
    none)
      (cd "$work" && TORV_DISPLAY=none sh -c "$run" </dev/null >/dev/null) ;;
    terminal)
      # A tmux pane of 120 x 40 cells.
      tmux -L "$tmux_socket" kill-server 2>/dev/null || true
      tmux -L "$tmux_socket" new-session -d -x 120 -y 40 \
        "cd $work && TORV_DISPLAY=terminal $run; sleep 30"
      wait_for_time ;;
    window)
      # Standard input and output a pseudo-terminal, so that the window is the console.
      (cd "$work" && DISPLAY="$display_name" TORV_DISPLAY=window script -qfec "$run" /dev/null \
        >/dev/null 2>&1 </dev/null) || true ;;
  esac
  [ -s "$work/time.txt" ]
}

wait_for_time() {
  for _ in $(seq 1 $((seconds * 10 + 300))); do
    [ -s "$work/time.txt" ] && return 0
    sleep 0.1
  done
  return 1
}

# Processor time (user + system) and wall time of the last measure.
cpu() { awk '{ printf "%.2f", $1 + $2 }' "$work/time.txt"; }
wall() { awk '{ printf "%.1f", $3 }' "$work/time.txt"; }

displays=(none terminal)
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display_name=":$(head -1 "$work/display")"
  displays+=(window)
fi

printf "%-9s %-28s %-24s %s\n" display "with the ${seconds}-s wait" "without it (FILE_DELAY 0)" \
  "the wait alone"
for d in "${displays[@]}"; do
  if ! measure "$d" "$seconds"; then echo "$d: the run failed" >&2; continue; fi
  with="$(cpu)"; with_wall="$(wall)"
  if ! measure "$d" 0; then echo "$d: the run failed" >&2; continue; fi
  without="$(cpu)"
  alone="$(awk -v a="$with" -v b="$without" 'BEGIN { printf "%.2f", a - b }')"
  printf "%-9s %-28s %-24s %s\n" "$d" "$with s cpu, $with_wall s wall" "$without s cpu" "$alone s cpu"
done
