#!/usr/bin/env bash
# The first picture of a photograph, side by side with the viewers a user would pick instead:
#
#   bench/bench_first_picture.sh [RUNS]      (default 9)
#
# The photograph: a 1024 x 768 GIF of 256 colours, about 800 KB, made here by ImageMagick (a
# fractal landscape with film grain, dithered; photo-like: no two neighbours alike, so the LZW
# codes are as long as a real photograph's).
#
# 1. The window: in an Xvfb server of 1920 x 1200, the time from the start of the viewer to the
#    whole picture in its window (bench/first_picture.cpp reads the window back from the server:
#    every 16th row and the last equal to the picture's). torv (TORV_DISPLAY=window) beside feh
#    and gifview (gifsicle's viewer); goal: at most 1.5 times the faster peer.
# 2. The terminal: in a tmux pane of 100 x 40 cells, the time from the start of the viewer to the
#    last byte of its picture reaching the pane (a control-mode client of tmux sees it arrive).
#    torv (TORV_DISPLAY=terminal) beside chafa and timg; goal: at most chafa's time.
#
# Each viewer runs RUNS times, the viewers taking turns so that a busy machine slows them alike;
# the medians are printed with their ratio to the goal's peer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-9}"
build="$here/build-first-picture"

. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" "${TORV_FIRST_PICTURE_PACKAGES[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_TESTS=OFF \
  -DTORV_BENCH=ON >/dev/null
cmake --build "$build" -j 8 --target torv first_picture >/dev/null

work="$(mktemp -d /tmp/torv-first-picture-XXXXXX)"
xvfb_pid=""
socket="torv-first-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
convert -seed 19 -size 1024x768 plasma:fractal -blur 0x1 -attenuate 1.0 +noise Gaussian \
  -dither FloydSteinberg -colors 256 "$work/PHOTO.GIF"
convert "$work/PHOTO.GIF" -depth 8 "rgb:$work/photo.rgb"
: >"$work/NOSPLASH.STN"
echo "the photograph: $(stat -c %s "$work/PHOTO.GIF") bytes, 1024 x 768, 256 colours"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs each named viewer RUNS times in turn with the command "$run" prefixed to its own
# command line (from the table below), collecting one time a line in $work/<name>.times.
take_turns() {
  local run="$1"
  shift
  local name
  for name in "$@"; do : >"$work/$name.times"; done
  for _ in $(seq 1 "$runs"); do
    for name in "$@"; do
      (cd "$work" && $run ${commands[$name]}) >>"$work/$name.times" || true
    done
  done
}

# Prints the medians of the viewers named, and each one's ratio to the first peer's median.
report() {
  local goal="$1" peer="$2"
  shift 2
  local name m peer_median
  peer_median="$(grep -v timeout "$work/$peer.times" | median)"
  for name in "$@"; do
    m="$(grep -v timeout "$work/$name.times" | median)"
    printf "  %-8s %7.1f ms   %.2f x %s   (runs: %s)\n" "$name" "$m" \
      "$(awk -v a="$m" -v b="$peer_median" 'BEGIN { print a / b }')" "$peer" \
      "$(tr '\n' ' ' <"$work/$name.times")"
  done
  echo "  goal: torv at most $goal x $peer"
}

declare -A commands

# 1. The window.
Xvfb -displayfd 9 -screen 0 1920x1200x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
commands[torv]="env TORV_DISPLAY=window $build/torv PHOTO 60"
commands[feh]="feh PHOTO.GIF"
commands[gifview]="gifview PHOTO.GIF"
take_turns "$build/first_picture window $work/photo.rgb 1024 768 --" torv feh gifview
feh_median="$(grep -v timeout "$work/feh.times" | median)"
gifview_median="$(grep -v timeout "$work/gifview.times" | median)"
faster=feh
if awk -v a="$gifview_median" -v b="$feh_median" 'BEGIN { exit !(a < b) }'; then faster=gifview; fi
echo "the window (Xvfb 1920 x 1200), median of $runs:"
report 1.5 "$faster" torv feh gifview

# 2. The terminal: a pane as tmux gives it, TERM tmux-256color and no COLORTERM (so that torv and
# chafa both keep to 256 colours, whatever terminal the benchmark was started from).
unset COLORTERM
tmux -L "$socket" new-session -d -x 100 -y 40 "sleep 1000"
tmux -L "$socket" set -g window-size manual
tmux -L "$socket" resize-window -x 100 -y 40
commands[torv]="env TORV_DISPLAY=terminal $build/torv PHOTO 60"
commands[chafa]="chafa PHOTO.GIF"
terminal_viewers=(torv chafa)
if command -v timg >/dev/null; then
  commands[timg]="timg PHOTO.GIF"
  terminal_viewers+=(timg)
fi
take_turns "$build/first_picture terminal $socket $work/stamp 1500 --" "${terminal_viewers[@]}"
echo "the terminal (tmux $(tmux -L "$socket" display -p '#{window_width} x #{window_height}')), median of $runs:"
report 1 chafa "${terminal_viewers[@]}"
