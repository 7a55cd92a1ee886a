#!/usr/bin/env bash
# Runs the viewer, building it first when needed: ./run.sh ARGS
# The picture name (the first argument) is taken as a host path: each "/" after its first
# character becomes "\", DOS's directory separator, since on a DOS command line "/" separates
# arguments. So ./run.sh 'samples/*' 3 runs torv 'samples\*' 3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}"
if [ ! -f "$here/build/build.ninja" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DTORV_TESTS=OFF -DTORV_BENCH=OFF >/dev/null
fi
cmake --build "$here/build" --target torv >/dev/null
if [ $# -gt 0 ] && [ "${#1}" -gt 1 ]; then
  rest="${1:1}"
  set -- "${1:0:1}${rest//\//\\}" "${@:2}"
fi
exec "$here/build/torv" "$@"
