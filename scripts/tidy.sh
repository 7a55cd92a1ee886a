#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over our sources in viewer/, graphics/, runtime/ and
# platform/, in parallel, from the compile commands of a clang build: scripts/tidy.sh BUILD_DIR
# Fails on any finding.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: scripts/tidy.sh BUILD_DIR}"
tidy="$(command -v run-clang-tidy-14 || command -v run-clang-tidy)"
log="$build/clang-tidy.log"
if ! "$tidy" -p "$build" -j "${TORV_JOBS:-$(nproc)}" -quiet \
    "^$here/(viewer|graphics|runtime|platform)/.*\.cpp$" >"$log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u
  echo "clang-tidy: findings (full log: $log)"
  exit 1
fi
echo "clang-tidy: clean"
