#!/usr/bin/env bash
# The main job: composes a looping banner from the sample pictures in examples/pictures (a BMP,
# JPEGs, an animated GIF and an 8-bit BMP of assorted shapes) and tells where it was written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build"}" && pwd)
cli="$build/cli/zazav-cli"
out_dir="$build/demo"
out="$out_dir/banner.gif"

mkdir -p "$out_dir"
pictures=("$root"/examples/pictures/*)
echo "Composing a 130 x 130 banner, 0.5 s per frame, from ${#pictures[@]} sample pictures:"
for p in "${pictures[@]}"; do
  echo "  ${p#"$root"/}"
done
"$cli" compose --size 130x130 --delay 5 -o "$out" "${pictures[@]}"
echo
"$cli" info "$out"
echo
echo "Banner written to $out ($(stat -c %s "$out") bytes)."
