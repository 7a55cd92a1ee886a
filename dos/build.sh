#!/usr/bin/env bash
# Builds TORV.EXE, the DOS program, from the same sources of viewer/, graphics/ and runtime/ as
# the Linux program, over the DOS platform layer of dos/platform/: build/dos/TORV.EXE (or
# $TORV_DOS_BUILD/TORV.EXE). Reports the code and data segments' sizes from the link map and fails
# when either passes 64 KB.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/toolchain.sh"
dos_check_toolchain
here="$dos_root"
out="${TORV_DOS_BUILD:-$here/build/dos}"
rm -rf "$out/obj"
mkdir -p "$out/obj"

sources=("$here"/dos/*.S "$here"/runtime/*.cpp "$here"/runtime/*/*.cpp "$here"/graphics/*.cpp
  "$here"/graphics/*/*.cpp "$here"/viewer/*.cpp "$here"/viewer/*/*.cpp "$here"/dos/*.cpp
  "$here"/dos/platform/*.cpp)

objects=()
pids=()
for src in "${sources[@]}"; do
  [ -f "$src" ] || continue
  rel="${src#"$here"/}"
  obj="$out/obj/${rel//\//_}"
  obj="${obj%.*}.o"
  objects+=("$obj")
  dos_compile "$src" "$obj" &
  pids+=($!)
  if [ ${#pids[@]} -ge 6 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

dos_link "$out" TORV "${objects[@]}"
echo "built $out/TORV.EXE"
