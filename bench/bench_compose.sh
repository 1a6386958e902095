#!/usr/bin/env bash
# Banner composing speed and memory: 40 photo-like 1600 x 1200 JPEGs into a 999 x 999 banner.
#  1. zazav-cli on one thread against ImageMagick's convert doing the same work per frame
#     (decode, resize to 999x999, Floyd-Steinberg reduction to 256 colours, GIF out), also on one
#     thread: goal at least 10x the throughput.
#  2. zazav-cli on two threads: byte-identical output, goal at most 0.6x the one-thread time.
#  3. Peak memory (maximum resident set size) of each zazav-cli run: goal at most 200 MB.
# Usage: bench/bench_compose.sh [BUILD_DIR] (default: a Release tree in build-bench/). Exits 1
# when a goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}

ZAZAV_EXTRA_PACKAGES="imagemagick time" bash "$root/scripts/setup.sh"
# The package's own convert (another one may come first on the PATH).
[[ -x /usr/bin/convert ]] || { echo "bench_compose: /usr/bin/convert is missing" >&2; exit 1; }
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
echo "generating 40 photo-like 1600x1200 JPEGs in $work ..."
"$build/examples/make_samples" photos 40 1600x1200 "$work/photos"
photos=("$work"/photos/*.jpg)
cat "${photos[@]}" >/dev/null  # into the page cache before any timing

# Runs a command under GNU time; sets WALL (seconds) and RSS_MB (peak resident set size).
measure() {
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    return 1
  }
  local elapsed
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  WALL=$(awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }' \
    <<<"$elapsed")
  RSS_MB=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time.txt")
  CPU=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
}

# best_of N VAR_PREFIX command...: the shortest of N runs (and its CPU time), the largest peak
# memory of them all.
best_of() {
  local n=$1 prefix=$2 best="" cpu="" rss=0
  shift 2
  for ((i = 0; i < n; i++)); do
    measure "$@"
    if [[ -z "$best" ]] || awk -v a="$WALL" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$WALL
      cpu=$CPU
    fi
    rss=$(awk -v a="$RSS_MB" -v b="$rss" 'BEGIN { print (a > b) ? a : b }')
  done
  printf -v "${prefix}_WALL" '%s' "$best"
  printf -v "${prefix}_CPU" '%s' "$cpu"
  printf -v "${prefix}_RSS" '%s' "$rss"
}

cli="$build/cli/zazav-cli"
LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
echo "zazav-cli, 1 thread ..."
best_of 5 ONE "$cli" compose --size 999x999 --delay 3 --threads 1 -o "$work/one.gif" "${photos[@]}"
echo "zazav-cli, 2 threads ..."
best_of 5 TWO "$cli" compose --size 999x999 --delay 3 --threads 2 -o "$work/two.gif" "${photos[@]}"

echo "ImageMagick convert, 1 thread, the same work per frame ..."
mkdir -p "$work/im"
cat >"$work/im.sh" <<'SCRIPT'
set -e
out=$1; shift
for f in "$@"; do
  MAGICK_THREAD_LIMIT=1 /usr/bin/convert "$f" -resize '999x999!' -dither FloydSteinberg -colors 256 \
    "$out/$(basename "$f" .jpg).gif"
done
SCRIPT
measure bash "$work/im.sh" "$work/im" "${photos[@]}"
IM_WALL=$WALL
IM_CPU=$CPU

status=0
check() {  # check NAME VALUE OP LIMIT
  if awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }"; then
    printf '  %-44s %s (goal %s %s)  ok\n' "$1" "$2" "$3" "$4"
  else
    printf '  %-44s %s (goal %s %s)  MISSED\n' "$1" "$2" "$3" "$4"
    status=1
  fi
}
speedup=$(awk -v a="$IM_WALL" -v b="$ONE_WALL" 'BEGIN { printf "%.1f", a / b }')
ratio=$(awk -v a="$TWO_WALL" -v b="$ONE_WALL" 'BEGIN { printf "%.2f", a / b }')
echo
echo "40 frames 1600x1200 -> 999x999 on $(nproc) cores:"
echo "  zazav-cli 1 thread:  ${ONE_WALL} s (CPU ${ONE_CPU} s), peak ${ONE_RSS} MB"
echo "  zazav-cli 2 threads: ${TWO_WALL} s (CPU ${TWO_CPU} s), peak ${TWO_RSS} MB"
echo "  ImageMagick convert: ${IM_WALL} s (CPU ${IM_CPU} s;" \
  "$(/usr/bin/convert -version | head -1 | cut -d' ' -f2-3))"
echo "  load average before the runs: $LOAD (other work on the machine slows every figure)"
echo "  banner size: $(stat -c %s "$work/one.gif") bytes"
check "throughput vs ImageMagick (x)" "$speedup" ">=" 10
echo "  (CPU time ratio: $(awk -v a="$IM_CPU" -v b="$ONE_CPU" 'BEGIN { printf "%.1f", a / b }')x)"
check "2-thread time / 1-thread time" "$ratio" "<=" 0.6
check "peak memory, 1 thread (MB)" "$ONE_RSS" "<=" 200
check "peak memory, 2 threads (MB)" "$TWO_RSS" "<=" 200
if cmp -s "$work/one.gif" "$work/two.gif"; then
  echo "  1- and 2-thread banners are byte-identical  ok"
else
  echo "  1- and 2-thread banners differ  MISSED"
  status=1
fi
exit $status
