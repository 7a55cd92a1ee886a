#!/usr/bin/env bash
# The DOS suite: builds TORV.EXE and the launcher TRUN.EXE, runs every case of cases.txt in
# DOSBox (headless, one session for all of them) and compares each case's standard output,
# error output and exit code, byte for byte, with what the Linux program gives for the same
# command tail, input and files.
#
#   tests/dos/run_dosbox.sh            exit code 0 when every case agrees
#   TORV_DOSBOX_KEEP=1 ...             keeps the work directory and says where it is
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$root/dos/toolchain.sh"

if ! command -v dosbox >/dev/null; then
  echo "tests/dos: DOSBox is not installed; skipping the DOS suite (apt-get install dosbox)" >&2
  exit 0
fi
dos_check_toolchain

"$root/dos/build.sh" >/dev/null
out="$root/build/dos"
mkdir -p "$out/trun"
for src in "$root/dos/startup.S" "$here/exec.S" "$here/launcher.cpp" \
  "$root/dos/platform/memory_routines.cpp"; do
  base="$(basename "$src")"
  dos_compile "$src" "$out/trun/${base%.*}.o"
done
dos_link "$out/trun" TRUN "$out"/trun/*.o >/dev/null

# The Linux program, as run.sh builds it.
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
fi
cmake --build "$root/build" --target torv >/dev/null
linux_torv="$root/build/torv"

work="$(mktemp -d)"
if [ -z "${TORV_DOSBOX_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; fi
drive="$work/c"      # DOSBox's C:
linux="$work/linux"  # the Linux program's current directory: the same files
mkdir -p "$drive" "$linux"
if [ -d "$here/data" ]; then
  cp -r "$here/data/." "$drive/"
  cp -r "$here/data/." "$linux/"
fi
cp "$out/TORV.EXE" "$out/trun/TRUN.EXE" "$drive/"
: >"$drive/EMPTY.IN"
: >"$linux/EMPTY.IN"

names=()
tails=()
inputs=()
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  IFS='|' read -r name tail input <<<"$line"
  names+=("$name")
  tails+=("$tail")
  inputs+=("${input:-EMPTY.IN}")
done <"$here/cases.txt"

# One batch for every case; DOS wants carriage returns and line feeds.
{
  echo "@ECHO OFF"
  for i in "${!names[@]}"; do
    n=$((i + 1))
    echo "TRUN.EXE E$n.TXT C$n.TXT TORV.EXE${tails[$i]:+ ${tails[$i]}} < ${inputs[$i]} > O$n.TXT"
  done
  echo "EXIT"
} | sed 's/$/\r/' >"$drive/RUN.BAT"

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
  dosbox -conf "$here/dosbox.conf" -c "mount c \"$drive\"" -c "c:" -c "RUN.BAT" -exit \
  >"$work/dosbox.log" 2>&1 || true

failures=0
for i in "${!names[@]}"; do
  n=$((i + 1))
  read -ra args <<<"${tails[$i]}"
  (cd "$linux" && TORV_DISPLAY=none TORV_CLOCK=virtual "$linux_torv" "${args[@]}" \
    <"${inputs[$i]}" >"$work/lo$n" 2>"$work/le$n"; echo "$?" >"$work/lc$n") || true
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
echo "tests/dos: all ${#names[@]} cases agree with the Linux program"
