# Sourced by run.sh, test.sh, scripts/package.sh and the benchmark scripts: the Debian packages
# they need.

# The Debian packages named in "$@" that are not installed, one a line.
torv_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

# Installs the packages named in "$@" (as root).
torv_install_packages() {
  echo "installing: $*" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2 || true
  apt-get install -y -qq "$@" >&2
}

# Makes sure the Debian packages named in "$@" are installed: as root the missing ones are
# installed; otherwise the one apt-get line is printed and we stop.
torv_need_packages() {
  local missing
  mapfile -t missing < <(torv_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    torv_install_packages "${missing[@]}" || { echo "apt-get install failed" >&2; exit 1; }
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# Packages the program itself needs to build.
TORV_BUILD_PACKAGES=(cmake ninja-build g++ libpng-dev)
# True when every Debian package named in "$@" is installed, after installing the missing ones
# when run as root; otherwise false, with nothing printed.
torv_have_packages() {
  local missing
  mapfile -t missing < <(torv_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || return 1
  torv_install_packages "${missing[@]}"
}

# Packages the test suite and benchmarks need on top: SDL2 (the window display, optional for the
# program itself), and the X server, key sender, screenshots and window manager (full screen) of
# the window's tests; the terminals that speak sixel (xterm) and the kitty protocol (kitty); GNU
# time for the benchmark of waits; groff and desktop-file-validate for the installed man page and
# desktop entry.
TORV_TEST_PACKAGES=(libgtest-dev libbenchmark-dev tmux clang libsdl2-dev xvfb xdotool imagemagick
                    openbox x11-utils xterm kitty time clang-tidy groff-base desktop-file-utils)
# Packages of the benchmark of the first picture (bench/bench_first_picture.sh): the X server, its
# client library and ImageMagick, and the peers it runs beside torv (feh, gifview of gifsicle,
# chafa, timg).
TORV_FIRST_PICTURE_PACKAGES=(libsdl2-dev libx11-dev xvfb tmux imagemagick feh gifsicle chafa timg)
# Packages of the benchmark of start-up and exit (bench/bench_startup.sh): perf stat times the
# runs and counts their page faults, strace counts system calls, valgrind instructions.
TORV_STARTUP_PACKAGES=(linux-perf strace valgrind)
# Packages of the documentation's pictures: Graphviz draws docs/layers.svg (scripts/layers.sh).
TORV_DOC_PACKAGES=(graphviz)
# Packages of the DOS program (TORV.EXE) and its DOSBox suite.
TORV_DOS_PACKAGES=(g++-multilib dosbox python3)
# Packages of the Debian package's build and checks (scripts/package.sh), on top of the program's:
# its build tools, lintian, and the build dependencies of debian/control.
TORV_PACKAGE_PACKAGES=(dpkg-dev debhelper lintian libsdl2-dev)
