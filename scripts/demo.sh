#!/usr/bin/env bash
# The main job: a demonstration on the sample pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
"$build/examples/bmpinfo" "$root/../shared/corpus/bmp/g/rgb24.bmp"
