#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh [DIR] [extra cmake arguments...]
# ZAZAV_WERROR=ON in the environment (as CI sets it) makes warnings in the project's own code fail
# the build; once set, a tree keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}
shift || true
werror=()
[[ -n "${ZAZAV_WERROR:-}" ]] && werror=("-DZAZAV_WERROR=$ZAZAV_WERROR")
cmake -S "$root" -B "$dir" -G Ninja "${werror[@]}" "$@" >/dev/null
cmake --build "$dir" ${ZAZAV_BUILD_TARGET:+--target "$ZAZAV_BUILD_TARGET"}
