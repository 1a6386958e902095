#!/usr/bin/env bash
# The size-budget search against the plain composition of the same banner, at large and small
# sizes: 40 photo-like 2000 x 1500 JPEGs composed at 999 x 999 plain and within 1 MB, and at
# 130 x 130 plain and within 40 KB, in turns, round after round, each keeping its fastest round
# and its largest peak memory (maximum resident set size, GNU time).
# Goals: the search at most 3x the plain composition's time and at most 2x its peak memory.
# Usage: bench/bench_budget_search.sh [-n PICTURES] [-r ROUNDS] [-t THREADS] [BUILD_DIR]
#   PICTURES (default 40), ROUNDS (default 3), THREADS (default: the program's own, one per
#   core); BUILD_DIR defaults to a Release tree in build-bench/. Exits 1 when a goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=40
rounds=3
threads=()
while getopts "n:r:t:" opt; do
  case $opt in
    n) count=$OPTARG ;;
    r) rounds=$OPTARG ;;
    t) threads=(--threads "$OPTARG") ;;
    *) echo "usage: $0 [-n PICTURES] [-r ROUNDS] [-t THREADS] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-"$root/build-bench"}

[[ -x /usr/bin/time ]] || { echo "bench_budget_search: /usr/bin/time (GNU time) is missing" >&2; exit 1; }
lock=()
command -v flock >/dev/null && lock=(flock /tmp/zazav-build.lock)
[[ -f "$build/build.ninja" ]] || "${lock[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZAZAV_TESTS=OFF -DZAZAV_BENCH=OFF >/dev/null
"${lock[@]}" cmake --build "$build" --target zazav-cli make_samples >"$build/bench-build.log" || {
  cat "$build/bench-build.log" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "generating $count photo-like 2000 x 1500 JPEGs in $work ..."
"$build/examples/make_samples" photos "$count" 2000x1500 "$work/photos" >/dev/null
cat "$work"/photos/* >/dev/null  # into the page cache before any timing
photos=("$work"/photos/*.jpg)
cli="$build/cli/zazav-cli"

. "$root/bench/bench_common.sh"

status=0

results=()
for case in "999 1MB" "130 40KB"; do
  read -r side budget <<<"$case"
  echo "${side}x${side}: plain and within $budget in turns, $rounds rounds ..."
  plain="" plain_rss=0 search="" search_rss=0
  for ((r = 0; r < rounds; r++)); do
    measure "$cli" compose --size "${side}x${side}" "${threads[@]}" -o "$work/plain.gif" "${photos[@]}"
    plain=$(min "$WALL" "$plain")
    plain_rss=$(max "$RSS_MB" "$plain_rss")
    measure "$cli" compose --size "${side}x${side}" "${threads[@]}" --max-size "$budget" \
      -o "$work/search.gif" "${photos[@]}"
    search=$(min "$WALL" "$search")
    search_rss=$(max "$RSS_MB" "$search_rss")
  done
  chosen=$(sed -n 's/^zazav-cli: \(.*\) fit in.*/\1/p' "$work/stderr.txt")
  bytes=$(stat -c %s "$work/search.gif")
  results+=("$side $budget $plain $plain_rss $search $search_rss $bytes|$chosen")
done

echo
echo "$count pictures, on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg):"
for line in "${results[@]}"; do
  read -r side budget plain plain_rss search search_rss bytes <<<"${line%%|*}"
  printf '%3sx%-3s plain %6.3f s %6.1f MB   within %-5s %6.3f s %6.1f MB   %s bytes: %s\n' \
    "$side" "$side" "$plain" "$plain_rss" "$budget" "$search" "$search_rss" "$bytes" "${line#*|}"
  check "${side}x${side} search / plain time" \
    "$(awk -v a="$search" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')" "<=" 3
  check "${side}x${side} search / plain peak memory" \
    "$(awk -v a="$search_rss" -v b="$plain_rss" 'BEGIN { printf "%.2f", a / b }')" "<=" 2
done
exit $status
