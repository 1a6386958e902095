#!/usr/bin/env bash
# Fresh machine → build → the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
bash "$root/scripts/demo.sh" "$root/build"
