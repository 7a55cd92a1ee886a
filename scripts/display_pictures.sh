#!/usr/bin/env bash
# Makes the README's pictures of the displays from real runs of the show of a sample:
#   docs/window.png    a screenshot of the window (an Xvfb server of its own, 1024 x 768)
#   docs/terminal.png  a tmux pane of 100 x 40 cells, captured and drawn by tools/terminal_shot
#   docs/sixel.png     a screenshot of xterm as a VT340 (sixel), 100 x 40 cells, when installed
#   docs/kitty.png     a screenshot of kitty (its graphics protocol), 100 x 40 cells, when
#                      installed (with Mesa's software OpenGL)
#
#   scripts/display_pictures.sh [SAMPLE]      (default photo)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sample="${1:-photo}"
build="$here/build"

. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" libsdl2-dev xvfb xdotool imagemagick tmux
torv_have_packages xterm kitty || echo "no sixel or kitty pictures: sudo apt-get install xterm kitty" >&2

cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j 6 --target torv terminal_shot >/dev/null

work="$(mktemp -d /tmp/torv-pictures-XXXXXX)"
xvfb_pid=""
show_pid=""
socket="torv-pictures-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -n "$show_pid" ]; then kill "$show_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$here/samples/$sample.gif" "$work/"
name="$(echo "$sample" | tr a-z A-Z)"

# The terminal: the picture in half blocks, captured once it is drawn (as a terminal of 24-bit
# colour shows it: inside tmux the display would otherwise keep to 256 colours).
tmux -L "$socket" new-session -d -x 100 -y 40 \
  "cd $work && COLORTERM=truecolor TORV_DISPLAY=terminal $build/torv $name 60"
sleep 3
tmux -L "$socket" capture-pane -p -e -t 0 | "$build/terminal_shot" 100 40 "$here/docs/terminal.png"
tmux -L "$socket" kill-server

# The window: on a desktop of 1024 x 768 the picture's 640 x 480 mode shows at scale 1.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
(cd "$work" && TORV_DISPLAY=window exec script -qfec "$build/torv $name 60" /dev/null \
  >/dev/null 2>&1 </dev/null) &
show_pid=$!
# Waits for the window that xdotool search "$@" finds, then $1 seconds more, and takes its
# screenshot into $2 (the arguments after these two are the search's); the show then ends.
shoot_window() {
  local wait="$1" out="$2" window=""
  shift 2
  for _ in $(seq 1 100); do
    window="$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep "$wait"
  import -window "$window" "PNG24:$here/$out"
  kill "$show_pid" 2>/dev/null || true
  show_pid=""
  written="$written $out"
}
written="docs/terminal.png"
shoot_window 2 docs/window.png --name TORV

# A graphical terminal running the show: its window's screenshot once the picture is drawn. The
# show starts two seconds after the terminal, when it answers the graphics query in time.
terminal_picture() {
  local out="$1"
  shift
  "$@" sh -c "sleep 2; cd $work && TORV_DISPLAY=terminal exec $build/torv $name 60" \
    >/dev/null 2>&1 &
  show_pid=$!
  shoot_window 5 "$out" --pid "$show_pid"
}
if command -v xterm >/dev/null; then
  terminal_picture docs/sixel.png xterm -ti vt340 -geometry 100x40 -e
fi
if command -v kitty >/dev/null; then
  LIBGL_ALWAYS_SOFTWARE=1 terminal_picture docs/kitty.png kitty --config NONE \
    -o initial_window_width=100c -o initial_window_height=40c
fi
echo "$written written"
