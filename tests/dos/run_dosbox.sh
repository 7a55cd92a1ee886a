#!/usr/bin/env bash
# The DOS suite: builds TORV.EXE and the launcher TRUN.EXE, runs every case of cases.txt and
# screens.txt in DOSBox (headless, one session for all of them) and compares each case's standard
# output, error output and exit code, byte for byte, with what the Linux program gives for the
# same command tail, input and files, and for the screen cases the screen the viewer left too.
#
#   tests/dos/run_dosbox.sh            exit code 0 when every case agrees
#   tests/dos/run_dosbox.sh --screens  the screen cases of screens.txt only
#   TORV_DOSBOX_KEEP=1 ...             keeps the work directory and says where it is
#   TORV_DOSBOX_CASES=FILE ...         runs the cases of FILE instead
#   TORV_DOS_BUILD=DIR ...             TORV.EXE and the launchers in DIR (default build/dos)
#   TORV_LINUX_BUILD=DIR ...           the Linux program of the build in DIR (default build, made
#                                      as run.sh makes it when it has none)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case_files=("$here/cases.txt" "$here/screens.txt")
if [ -n "${TORV_DOSBOX_CASES:-}" ]; then case_files=("$TORV_DOSBOX_CASES"); fi
if [ "${1:-}" = --screens ]; then case_files=("$here/screens.txt"); fi
root="$(cd "$here/../.." && pwd)"
. "$root/dos/toolchain.sh"

if ! command -v dosbox >/dev/null; then
  echo "tests/dos: DOSBox is not installed; skipping the DOS suite (apt-get install dosbox)" >&2
  exit 0
fi
dos_check_toolchain

out="${TORV_DOS_BUILD:-$root/build/dos}"
TORV_DOS_BUILD="$out" "$root/dos/build.sh" >/dev/null
# TRUN.EXE: the launcher's own objects with TORV.EXE's start-up and memory routines.
mkdir -p "$out/trun"
trun_objects=("$out/obj/dos_startup.o" "$out/obj/dos_platform_memory_routines.o")
for src in "$here/exec.S" "$here/screen_hook.S" "$here/launcher.cpp"; do
  base="$(basename "$src")"
  dos_compile "$src" "$out/trun/${base%.*}.o"
  trun_objects+=("$out/trun/${base%.*}.o")
done
dos_link "$out/trun" TRUN "${trun_objects[@]}" >/dev/null
# MODES.EXE: TORV.EXE's objects with modes.cpp as the entry.
mkdir -p "$out/modes"
dos_compile "$here/modes.cpp" "$out/modes/modes.o"
modes_objects=()
for o in "$out"/obj/*.o; do [ "$(basename "$o")" = dos_main.o ] || modes_objects+=("$o"); done
dos_link "$out/modes" MODES "$out/modes/modes.o" "${modes_objects[@]}" >/dev/null

# The Linux program, as run.sh builds it.
linux_build="${TORV_LINUX_BUILD:-$root/build}"
if [ ! -f "$linux_build/build.ninja" ]; then
  cmake -S "$root" -B "$linux_build" -G Ninja -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
fi
cmake --build "$linux_build" --target torv >/dev/null
linux_torv="$linux_build/torv"

work="$(mktemp -d)"
if [ -z "${TORV_DOSBOX_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; fi
drive="$work/c"      # DOSBox's C:
linux="$work/linux"  # the Linux program's current directory: the same files
mkdir -p "$drive" "$linux"
if [ -d "$here/data" ]; then
  cp -r "$here/data/." "$drive/"
  cp -r "$here/data/." "$linux/"
fi
cp "$out/TORV.EXE" "$out/trun/TRUN.EXE" "$out/modes/MODES.EXE" "$drive/"

has_flag() { [[ " $1 " == *" $2 "* ]]; }

names=()
tails=()
inputs=()
flags=()
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  IFS='|' read -r name tail input flag <<<"$line"
  n=$((${#names[@]} + 1))
  names+=("$name")
  tails+=("$tail")
  flags+=("$flag")
  if [ "$input" = NUL ]; then
    inputs+=(NUL)
  else
    inputs+=("I$n.IN")
    # shellcheck disable=SC2059  # the input is a printf format by design
    printf -- "$input" >"$drive/I$n.IN"
    cp "$drive/I$n.IN" "$linux/I$n.IN"
  fi
done < <(cat "${case_files[@]}")

# One batch for every case; DOS wants carriage returns and line feeds. The marker file is made
# for its case only.
{
  echo "@ECHO OFF"
  echo "MODES.EXE > MODES.TXT"
  for i in "${!names[@]}"; do
    n=$((i + 1))
    shot=""
    has_flag "${flags[$i]}" screen && shot=" /S:S$n.RAW"
    has_flag "${flags[$i]}" nosplash && echo "ECHO marker> NOSPLASH.STN"
    echo "TRUN.EXE$shot E$n.TXT C$n.TXT TORV.EXE${tails[$i]:+ ${tails[$i]}} < ${inputs[$i]} > O$n.TXT"
    has_flag "${flags[$i]}" nosplash && echo "DEL NOSPLASH.STN"
  done
  echo "EXIT"
} | sed 's/$/\r/' >"$drive/RUN.BAT"

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
  dosbox -conf "$here/dosbox.conf" -c "mount c \"$drive\"" -c "c:" -c "RUN.BAT" -exit \
  >"$work/dosbox.log" 2>&1 || true

failures=0
# The viewer's mode list under DOSBox's S3 card with the default options: mode 0x13 first, then
# the card's 4:3 modes of 8 bits up to 1024 wide (0x100 is 640 x 400, 0x107 wider than 1024).
want_modes="viewer 0013 320x200x8
viewer 0151 320x240x8
viewer 0101 640x480x8
viewer 0103 800x600x8
viewer 0105 1024x768x8"
have_modes="$(tr -d '\r' <"$drive/MODES.TXT" 2>/dev/null | grep '^viewer' || true)"
if [ "$have_modes" = "$want_modes" ]; then
  echo "ok   mode list under DOSBox's card"
else
  echo "FAIL mode list under DOSBox's card"
  echo "     have: $(echo "$have_modes" | tr '\n' ';')"
  echo "     want: $(echo "$want_modes" | tr '\n' ';')"
  failures=$((failures + 1))
fi

# The Linux program runs on a card with DOSBox's 8-bit modes, so that both choose the same mode
# for every picture.
card_modes="$(tr -d '\r' <"$drive/MODES.TXT" 2>/dev/null | awk '$1 == "adapter" && $3 ~ /x8$/ \
  { split($3, s, "x"); printf "%s0x%s:%sx%sx8", sep, $2, s[1], s[2]; sep = "," }')"
linux_card=(TORV_ADAPTER=custom "TORV_VESA_MODES=$card_modes" TORV_VESA_WINDOW=64/64
  TORV_VESA_MEMORY=4096)

for i in "${!names[@]}"; do
  n=$((i + 1))
  read -ra args <<<"${tails[$i]}"
  stdin="${inputs[$i]}"
  [ "$stdin" = NUL ] && stdin=/dev/null
  if has_flag "${flags[$i]}" nosplash; then echo marker >"$linux/NOSPLASH.STN"; fi
  mkdir -p "$work/snap$n"
  (cd "$linux" && env "${linux_card[@]}" TORV_DISPLAY=none TORV_CLOCK=virtual \
    TORV_SNAPSHOT="$work/snap$n" "$linux_torv" "${args[@]}" <"$stdin" >"$work/lo$n" \
    2>"$work/le$n"; echo "$?" >"$work/lc$n") || true
  rm -f "$linux/NOSPLASH.STN"
  printf '%s\r\n' "$(cat "$work/lc$n")" >"$work/lc$n.dos"
  problems=()
  for part in O:lo:"standard output" E:le:"error output" C:lc:"exit code"; do
    IFS=: read -r dos_prefix linux_prefix what <<<"$part"
    have="$drive/$dos_prefix$n.TXT"
    want="$work/$linux_prefix$n"
    [ "$dos_prefix" = C ] && want="$work/lc$n.dos"
    if [ ! -f "$have" ]; then
      problems+=("$what: no file from DOSBox")
    elif ! cmp -s "$have" "$want"; then
      problems+=("$what: have $(od -An -c "$have" | tr -s ' \n' ' ' | cut -c1-160), want $(od -An -c "$want" | tr -s ' \n' ' ' | cut -c1-160)")
    fi
  done
  if has_flag "${flags[$i]}" screen; then
    # The screen the viewer left before text mode 3 against the Linux program's last snapshot.
    last="$(find "$work/snap$n" -name '*.png' | sort | tail -1)"
    if [ ! -f "$drive/S$n.RAW" ]; then
      problems+=("screen: no dump from DOSBox")
    elif [ -z "$last" ]; then
      problems+=("screen: no snapshot from the Linux program")
    elif ! why="$(python3 "$here/compare_screen.py" "$drive/S$n.RAW" "$last" 2>&1)"; then
      problems+=("screen: $why")
    fi
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $n ${names[$i]}"
  else
    echo "FAIL $n ${names[$i]}"
    for p in "${problems[@]}"; do echo "     $p"; done
    failures=$((failures + 1))
  fi
done
[ -n "${TORV_DOSBOX_KEEP:-}" ] && echo "work directory: $work"
if [ "$failures" -ne 0 ]; then
  echo "tests/dos: $failures of ${#names[@]} cases differ from the Linux program" >&2
  exit 1
fi
echo "tests/dos: the mode list and all ${#names[@]} cases agree"
