#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run: first every input kept in
# fuzz/regressions/NAME/ (fuzz_NAME's earlier findings) once, then a few seconds of fuzzing that
# starts from them. Any crash, leak or check failure fails the script.
# Usage: scripts/fuzz-smoke.sh [BUILD_DIR] (default build-fuzz/); FUZZ_SMOKE_SECONDS per target
# (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-fuzz"}
seconds=${FUZZ_SMOKE_SECONDS:-10}
bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAZAV_FUZZ=ON -DZAZAV_TESTS=OFF -DZAZAV_BENCH=OFF -DZAZAV_APP=OFF

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fuzzers=("$build"/fuzz/fuzz_*)
for fuzzer in "${fuzzers[@]}"; do
  [[ -f "$fuzzer" && -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  regressions="$root/fuzz/regressions/${name#fuzz_}"
  corpus="$work/$name"
  mkdir -p "$corpus"
  inputs=()
  if [[ -d "$regressions" ]]; then
    mapfile -t inputs < <(find "$regressions" -maxdepth 1 -type f ! -name '.*' | sort)
  fi
  if ((${#inputs[@]})); then
    echo "fuzz-smoke: $name: ${#inputs[@]} regression inputs"
    "$fuzzer" "${inputs[@]}" >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
    cp "${inputs[@]}" "$corpus/"
  fi
  echo "fuzz-smoke: $name: ${seconds} s of fuzzing"
  "$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" >"$work/$name.log" 2>&1 || { tail -50 "$work/$name.log" >&2; exit 1; }
  grep -E "stat::number_of_executed_units" "$work/$name.log" | sed "s/^/  /" || true
done
echo "fuzz-smoke: every target passed"
