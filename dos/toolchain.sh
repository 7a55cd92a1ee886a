# Sourced by dos/build.sh and tests/dos/run_dosbox.sh: the DOS toolchain, from Debian's g++ with
# g++-multilib (for the 32-bit headers that <array> and <cstdint> need), binutils and python3.
#
#   dos_check_toolchain
#   dos_compile SOURCE OBJECT     (C++ or assembly, by extension)
#   dos_link DIR NAME OBJECT...   links DIR/NAME.EXE, reporting both segments' sizes

dos_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# TORV_DOS marks the build for the sources that choose a smaller layout for the data segment.
dos_cxxflags=(-std=c++20 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -nostdlib
  -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-threadsafe-statics -fno-use-cxa-atexit -fno-common -ffunction-sections -fdata-sections
  -fstack-usage -Wall -Wextra -Werror -I"$dos_root" -DTORV_DOS=1)

dos_check_toolchain() {
  if ! echo '#include <array>' | g++ -std=c++20 -m16 -x c++ -fsyntax-only - 2>/dev/null; then
    echo "dos: g++ cannot compile for -m16 (the 32-bit headers are missing); install g++-multilib" >&2
    return 1
  fi
  command -v python3 >/dev/null || { echo "dos: python3 is needed to write the program header" >&2; return 1; }
}

dos_compile() {
  case "$1" in
    *.S) g++ -m16 -c "$1" -o "$2" ;;
    *) g++ "${dos_cxxflags[@]}" -c "$1" -o "$2" ;;
  esac
}

dos_link() {
  local dir="$1" name="$2"
  shift 2
  # The stack is 6 KB (dos/torv.ld); no single frame may take a third of it.
  local largest frame_bytes
  largest="$(for o in "$@"; do if [ -f "${o%.o}.su" ]; then cat "${o%.o}.su"; fi; done | sort -t$'\t' -k2 -n | tail -1)"
  frame_bytes="$(printf '%s' "$largest" | cut -f2)"
  echo "$name.EXE largest stack frame: ${frame_bytes:-0} bytes ($(printf '%s' "$largest" | cut -f1))"
  if [ "${frame_bytes:-0}" -gt 2048 ]; then
    echo "error: a stack frame of $frame_bytes bytes; the DOS program's whole stack is 6144" >&2
    return 1
  fi
  ld -m elf_i386 -T "$dos_root/dos/torv.ld" --gc-sections --no-check-sections -nostdlib \
    -Map "$dir/$name.map" -o "$dir/$name.elf" "$@"
  objcopy -O binary "$dir/$name.elf" "$dir/$name.bin"
  python3 "$dos_root/dos/mzexe.py" "$name" "$dir/$name.map" "$dir/$name.bin" "$dir/$name.EXE"
}
