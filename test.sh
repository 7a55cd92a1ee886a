#!/usr/bin/env bash
# Builds everything and runs the whole suite three times: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, a normal g++ build, and g++ with both sanitizers; clang and g++ in
# the Release type (-O3, whose optimiser makes warnings of its own) must compile it cleanly too.
# After the normal build, the DOS program TORV.EXE is built and its DOSBox suite run, and the
# Debian package is built, checked with lintian and run from its files (scripts/package.sh); each
# is skipped, with a line saying so, when its packages are missing and cannot be installed. Last,
# the check that docs/layers.svg is what the includes give, and clang-tidy over our sources. The
# output ends with ctest's summary of the last run and the tidy verdict. Every build has a folder
# of its own (build-*); build/, run.sh's, is left as it is. TORV_JOBS=N sets the number of
# parallel jobs (default: every processor).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" "${TORV_TEST_PACKAGES[@]}" "${TORV_DOC_PACKAGES[@]}"
jobs="${TORV_JOBS:-$(nproc)}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The suppressions name system libraries behind SDL2 that keep memory for the process's life.
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0"

build_and_test() {
  local dir="$1"; shift
  echo "== $dir"
  cmake -S "$here" -B "$here/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$here/$dir" -j "$jobs"
  (cd "$here/$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

CXX=clang++ build_and_test build-clang-asan -DTORV_SANITIZE=ON -DTORV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build-clang-release (clang Release, compile only)"
CXX=clang++ cmake -S "$here" -B "$here/build-clang-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
cmake --build "$here/build-clang-release" -j "$jobs"

echo "== build-release (g++ Release, compile only)"
CXX=g++ cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTORV_BENCH=OFF >/dev/null
cmake --build "$here/build-release" -j "$jobs"

CXX=g++ build_and_test build-gcc -DTORV_TESTS=ON -DTORV_BENCH=ON

echo "== TORV.EXE and the DOSBox suite"
if torv_have_packages "${TORV_DOS_PACKAGES[@]}"; then
  TORV_DOS_BUILD="$here/build-dos" TORV_LINUX_BUILD="$here/build-gcc" "$here/tests/dos/run_dosbox.sh"
else
  echo "skipped: the DOS suite needs ${TORV_DOS_PACKAGES[*]} (sudo apt-get install ${TORV_DOS_PACKAGES[*]})"
fi

echo "== the Debian package"
if torv_have_packages "${TORV_PACKAGE_PACKAGES[@]}"; then
  TORV_JOBS="$jobs" "$here/scripts/package.sh"
else
  echo "skipped: the package needs ${TORV_PACKAGE_PACKAGES[*]} (sudo apt-get install ${TORV_PACKAGE_PACKAGES[*]})"
fi

CXX=g++ build_and_test build-asan -DTORV_SANITIZE=ON -DTORV_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo "== docs/layers.svg"
"$here/scripts/layers.sh" --check
echo "== clang-tidy"
TORV_JOBS="$jobs" "$here/scripts/tidy.sh" "$here/build-clang-asan"
