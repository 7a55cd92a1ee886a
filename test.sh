#!/usr/bin/env bash
# Builds everything and runs the whole suite twice: a normal g++ build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build. clang (Release) and g++ in the Release
# type (-O3, whose optimiser makes warnings of its own) must compile it cleanly first. Between the
# two, the DOS program TORV.EXE is built and its DOSBox suite run (skipped, with a line saying so,
# when g++-multilib or DOSBox is missing and cannot be installed). The output ends with ctest's
# summary of the sanitizer run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" "${TORV_TEST_PACKAGES[@]}"
jobs="$(nproc)"

build_and_test() {
  local dir="$1"; shift
  echo "== $dir"
  cmake -S "$here" -B "$here/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$here/$dir" -j "$jobs"
  (cd "$here/$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== build-clang (Release, compile only)"
CXX=clang++ cmake -S "$here" -B "$here/build-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTORV_BENCH=OFF >/dev/null
cmake --build "$here/build-clang" -j "$jobs"

echo "== build-release (g++ Release, compile only)"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORV_BENCH=OFF \
  >/dev/null
cmake --build "$here/build-release" -j "$jobs"

build_and_test build -DTORV_TESTS=ON -DTORV_BENCH=ON

echo "== TORV.EXE and the DOSBox suite"
if torv_have_packages "${TORV_DOS_PACKAGES[@]}"; then
  "$here/tests/dos/run_dosbox.sh"
else
  echo "skipped: the DOS suite needs ${TORV_DOS_PACKAGES[*]} (sudo apt-get install ${TORV_DOS_PACKAGES[*]})"
fi

# The suppressions name system libraries behind SDL2 that keep memory for the process's life.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0" \
  build_and_test build-asan -DTORV_SANITIZE=ON -DTORV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
