#!/usr/bin/env bash
# Draws the house from the code: docs/layers.svg, the rooms of the sources and the arrows between
# them, an arrow from one room to another for every room whose files include a header of the
# other, labelled with the number of such includes. Made with Graphviz (Debian's graphviz); the
# same sources always give the same picture.
#
#   scripts/layers.sh           writes docs/layers.svg
#   scripts/layers.sh --check   fails when docs/layers.svg is not what the sources give
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_DOC_PACKAGES[@]}"

# The rooms, from the top; a file belongs to the first whose pattern its path matches.
rooms=(
  "platform/host|^platform/host/"
  "viewer|^viewer/[^/]*$"
  "viewer/gif|^viewer/gif/"
  "graphics|^graphics/"
  "runtime/console|^runtime/console/|^runtime/runtime\\.(h|cpp)$"
  "runtime/files|^runtime/"
  "platform/pc|^platform/pc/"
  "platform/display|^platform/display/"
)

room_of() {
  local entry name pattern
  for entry in "${rooms[@]}"; do
    name="${entry%%|*}"
    pattern="${entry#*|}"
    if [[ "$1" =~ $pattern ]]; then
      echo "$name"
      return
    fi
  done
}

# The viewer's data area (viewer.h, data_areas.h) is read by the GIF stages too: it counts with
# them, as the include-graph test has it.
room_of_file() {
  case "$1" in
    viewer/viewer.h | viewer/data_areas.h) echo "viewer/gif" ;;
    *) room_of "$1" ;;
  esac
}

graph() {
  local file header from to
  cd "$here"
  {
    for file in $(git ls-files 'platform/*' 'viewer/*' 'graphics/*' 'runtime/*' |
                  grep -E '\.(h|cpp)$'); do
      from="$(room_of_file "$file")"
      if [ -z "$from" ]; then continue; fi
      while read -r header; do
        to="$(room_of_file "$header")"
        if [ -n "$to" ] && [ "$to" != "$from" ]; then echo "$from $to"; fi
      done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    done
  } | sort | uniq -c | awk '{ printf "%s %s %s\n", $2, $3, $1 }'
}

dot_text() {
  echo 'digraph rooms {'
  echo '  rankdir=TB; nodesep=0.5; ranksep=0.45;'
  echo '  node [shape=box, style="rounded,filled", fontname="Helvetica", fontsize=12];'
  echo '  edge [fontname="Helvetica", fontsize=9, color="#555555"];'
  local entry name colour
  for entry in "${rooms[@]}"; do
    name="${entry%%|*}"
    case "$name" in
      platform/*) colour="#dbe8f7" ;;
      runtime/*) colour="#e4f2dc" ;;
      graphics) colour="#f7ecd5" ;;
      *) colour="#f5dede" ;;
    esac
    echo "  \"$name\" [fillcolor=\"$colour\"];"
  done
  graph | while read -r from to count; do
    echo "  \"$from\" -> \"$to\" [label=\"$count\"];"
  done
  echo '}'
}

out="$here/docs/layers.svg"
if [ "${1:-}" = "--check" ]; then
  made="$(mktemp)"
  trap 'rm -f "$made"' EXIT
  dot_text | dot -Tsvg -o "$made"
  if ! cmp -s "$made" "$out"; then
    echo "docs/layers.svg is not what the sources give: run scripts/layers.sh" >&2
    exit 1
  fi
  echo "docs/layers.svg matches the sources"
else
  dot_text | dot -Tsvg -o "$out"
  echo "wrote $out"
fi
