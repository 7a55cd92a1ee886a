# Shell functions the whole-run benchmarks share; sourced, not run.

# Makes and prints a scratch directory /tmp/PPNNNNNN, a name DOS holds as it is (two letters,
# six digits), as users' picture folders mostly have: the DOS name of one that needs an alias,
# or of one whose letters have too many spellings in other cases to look up, comes from a
# listing of its parent, here /tmp with its hundreds of entries, at every start.
torv_bench_scratch() {
  local prefix="$1" candidate
  for _ in 1 2 3 4 5 6 7 8; do
    candidate="/tmp/$prefix$((100000 + RANDOM % 900000))"
    if mkdir "$candidate" 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  echo "cannot make a scratch directory in /tmp" >&2
  return 1
}

# Builds Wuffs' decoder process (a peer run beside ours only) as OUT with the C flags given,
# when ../shared/peers holds it: torv_bench_wuffs HERE OUT FLAGS...; fails when it is not there.
torv_bench_wuffs() {
  local peers="$1/../shared/peers" out="$2"
  shift 2
  [ -f "$peers/wuffs-v0.4.c" ] && [ -f "$peers/wuffs_decode.c" ] || return 1
  cc "$@" -DWUFFS_SRC="\"$peers/wuffs-v0.4.c\"" -o "$out" "$peers/wuffs_decode.c"
}
