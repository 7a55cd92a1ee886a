#!/usr/bin/env bash
# Makes the pictures of samples/ with tools/make_samples.cpp (the project's own GIF writer).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}"
if [ ! -f "$here/build/build.ninja" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
fi
cmake --build "$here/build" --target make_samples >/dev/null
"$here/build/make_samples" "$here/samples"
ls -l "$here/samples"/*.gif
