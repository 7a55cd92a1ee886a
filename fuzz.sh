#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for SECONDS, at most four at a time: ./fuzz.sh SECONDS [TARGET...]
# Each target starts from its checked-in seeds (fuzz/corpus/TARGET) and keeps what it finds in
# build-fuzz/corpus/TARGET; a crash, leak, sanitizer report or an input taking over a second
# leaves the input in build-fuzz/findings/ and makes the script fail. The summary gives each
# target's executions and coverage.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" clang
seconds="${1:?usage: ./fuzz.sh SECONDS [TARGET...]}"
shift
build="$here/build-fuzz"
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DTORV_FUZZ=ON -DTORV_TESTS=OFF \
  -DTORV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/fuzz_*.cpp; do
    name="$(basename "$f" .cpp)"
    [ "$name" = fuzz_support ] || targets+=("${name#fuzz_}")
  done
fi
mkdir -p "$build/logs" "$build/findings" "$build/disks"
# The scratch disks of the targets: a quiet parent directory (see fuzz/fuzz_support.cpp).
export TORV_FUZZ_DIR="$build/disks"

run_one() {
  local target="$1" seconds="$2" here="$3" build="$4"
  local max_len=4096 timeout=1
  case "$target" in gif | show) max_len=65536 ;; esac
  # The whole show waits out each frame delay in virtual time: a second is not enough for
  # inputs of many long delays, which are no fault.
  [ "$target" = show ] && timeout=10
  mkdir -p "$build/corpus/$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "$here/fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1
}
export -f run_one
status=0
printf '%s\n' "${targets[@]}" |
  xargs -P 4 -I{} bash -c 'run_one "$@" || { echo "FINDING in {} (see build-fuzz/logs/{}.log)"; exit 255; }' \
    _ {} "$seconds" "$here" "$build" || status=1

printf '%-12s %14s %8s %8s %s\n' target executions cov ft corpus
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corpus="$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")"
  printf '%-12s %14s %8s %8s %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
done
exit "$status"
