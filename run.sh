#!/usr/bin/env bash
# Runs the viewer, building it first when needed: ./run.sh ARGS, the arguments as torv takes them
# (./run.sh samples --delay 3, or the DOS form ./run.sh 'samples\*' 3).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}"
if [ ! -f "$here/build/build.ninja" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
fi
cmake --build "$here/build" --target torv >/dev/null
exec "$here/build/torv" "$@"
