#!/usr/bin/env bash
# The gallery's pictures, made by the program from the scenes that examples/gallery/pictures.txt
# lists (a picture's name, its scene, the frame it shows and any options of the build after it).
#
#   gallery.sh PROGRAM          writes docs/gallery/NAME.svg for every listed picture (`make docs`)
#   gallery.sh --check PROGRAM  makes them in a temporary folder and fails unless each is the
#                               checked-in picture byte for byte, docs/gallery/ holds no other
#                               picture and docs/gallery.md shows every one with the command
#                               that makes it (a test)
#
# PROGRAM is the tressor to run. Paths in the list are from the top of the source tree.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
if [ $# -ne 1 ]; then
  echo "usage: gallery.sh [--check] PROGRAM" >&2
  exit 2
fi
program=$(realpath "$1")
cd "$(dirname "$0")/.."

list=examples/gallery/pictures.txt
pictures=docs/gallery

if [ "$check" -eq 1 ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
else
  out=$pictures
  mkdir -p "$out"
fi

names=() commands=()
while read -r -u 3 name scene frame rest; do
  case "$name" in ""|\#*) continue ;; esac
  if [ -z "$frame" ]; then
    echo "$list: a line needs a picture, a scene and a frame: $name $scene $frame" >&2
    exit 2
  fi
  read -r -a options <<< "$rest"
  names+=("$name")
  commands+=("tressor build $scene -o $pictures/$name.svg --frame $frame${rest:+ $rest}")
  "$program" build "$scene" -o "$out/$name.svg" --frame "$frame" "${options[@]}"
done 3< "$list"

[ "$check" -eq 1 ] || exit 0

stale=0 failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if ! cmp -s "$out/$name.svg" "$pictures/$name.svg"; then
    echo "$pictures/$name.svg is not what the program makes of its scene" >&2
    stale=1
  fi
  if ! grep -qF "](gallery/$name.svg)" docs/gallery.md || ! grep -qF "\`${commands[$i]}\`" docs/gallery.md; then
    echo "docs/gallery.md does not show $pictures/$name.svg with its command: ${commands[$i]}" >&2
    failed=1
  fi
done
for file in "$pictures"/*.svg; do
  [ -e "$file" ] || continue
  name=$(basename "$file" .svg)
  if [[ " ${names[*]} " != *" $name "* ]]; then
    echo "$file is not a picture of $list: list it or remove it" >&2
    failed=1
  fi
done
if [ "$stale" -ne 0 ]; then
  echo "the gallery is out of date: run \`make docs\` and commit docs/gallery/" >&2
fi
[ "$stale" -eq 0 ] && [ "$failed" -eq 0 ] || exit 1
echo "the ${#names[@]} gallery pictures are what the program makes"
