#!/usr/bin/env bash
# Banner composing speed and memory against ImageMagick, on three kinds of pictures made here:
#   jpeg-2mp   photo-like 1600 x 1200 JPEGs (quality 90)
#   jpeg-12mp  photo-like 4000 x 3000 JPEGs (quality 90)
#   bmp        24-bit BMPs already at the banner size (so no stretching)
# each composed into a 999 x 999 and a 130 x 130 banner.
#  1. zazav-cli on one thread against ImageMagick's convert doing the same work per frame
#     (decode, resize, Floyd-Steinberg reduction to 256 colours, GIF out), also on one thread:
#     goal at least 10x the throughput on every kind and size. The two are timed in turns, round
#     after round, and each keeps its fastest round, so a busy moment of the machine hits both.
#  2. zazav-cli on two threads (jpeg-2mp, 999 x 999): byte-identical output, goal at most 0.6x the
#     one-thread time.
#  3. Peak memory (maximum resident set size) of each zazav-cli run: goal at most 200 MB.
# Usage: bench/bench_compose.sh [-n PICTURES] [-r ROUNDS] [BUILD_DIR]
#   PICTURES per kind (default 12), ROUNDS of the side-by-side timing (default 2); BUILD_DIR
#   defaults to a Release tree in build-bench/. Exits 1 when a goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=12
rounds=2
while getopts "n:r:" opt; do
  case $opt in
    n) count=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) echo "usage: $0 [-n PICTURES] [-r ROUNDS] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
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
echo "generating $count pictures of each kind in $work ..."
"$build/examples/make_samples" photos "$count" 1600x1200 "$work/jpeg-2mp"
"$build/examples/make_samples" photos "$count" 4000x3000 "$work/jpeg-12mp"
for size in 999 130; do
  mkdir -p "$work/bmp-$size"
  for f in "$work"/jpeg-2mp/*.jpg; do
    /usr/bin/convert "$f" -resize "${size}x${size}!" -type TrueColor \
      "BMP3:$work/bmp-$size/$(basename "$f" .jpg).bmp"
  done
done
cat "$work"/*/* >/dev/null  # into the page cache before any timing

# Runs a command under GNU time; sets WALL (seconds, to the millisecond: GNU time's own figure has
# only hundredths), CPU (seconds) and RSS_MB (peak resident set).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    return 1
  }
  end=$(date +%s%N)
  WALL=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }')
  RSS_MB=$(awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$work/time.txt")
  CPU=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }

cat >"$work/im.sh" <<'SCRIPT'
set -e
size=$1 out=$2; shift 2
for f in "$@"; do
  b=$(basename "$f"); b=${b%.*}
  MAGICK_THREAD_LIMIT=1 /usr/bin/convert -delay 30 -loop 0 "$f" -resize "${size}x${size}!" \
    -dither FloydSteinberg -colors 256 "$out/$b.gif"
done
SCRIPT

cli="$build/cli/zazav-cli"
LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
check() {  # check NAME VALUE OP LIMIT
  if awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }"; then
    printf '  %-44s %s (goal %s %s)  ok\n' "$1" "$2" "$3" "$4"
  else
    printf '  %-44s %s (goal %s %s)  MISSED\n' "$1" "$2" "$3" "$4"
    status=1
  fi
}

report=()
ratios=()
for size in 999 130; do
  for kind in jpeg-2mp jpeg-12mp bmp; do
    dir=$work/$kind
    [[ $kind == bmp ]] && dir=$work/bmp-$size
    pictures=("$dir"/*)
    echo "$kind -> ${size}x${size}: zazav-cli (1 thread) and ImageMagick in turns, $rounds rounds ..."
    ours="" ours_cpu="" im="" rss=0
    mkdir -p "$work/im"
    for ((r = 0; r < rounds; r++)); do
      for ((i = 0; i < 2; i++)); do
        measure "$cli" compose --size "${size}x${size}" --delay 30 --threads 1 \
          -o "$work/one.gif" "${pictures[@]}"
        [[ -z "$ours" ]] || awk -v a="$WALL" -v b="$ours" 'BEGIN { exit !(a < b) }' &&
          { ours=$WALL; ours_cpu=$CPU; }
        rss=$(max "$RSS_MB" "$rss")
      done
      measure bash "$work/im.sh" "$size" "$work/im" "${pictures[@]}"
      im=$(min "$WALL" "$im")
    done
    md5=$(md5sum <"$work/one.gif" | cut -c1-12)
    ratio=$(awk -v a="$im" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')
    report+=("$(printf '%-9s -> %3sx%-3s  zazav %6.3f s (CPU %5.2f, %5.1f MB)  ImageMagick %6.2f s  ratio %5.1fx  md5 %s' \
      "$kind" "$size" "$size" "$ours" "$ours_cpu" "$rss" "$im" "$ratio" "$md5")")
    ratios+=("$kind $size $ratio $rss")
  done
done

echo "zazav-cli jpeg-2mp -> 999x999, 1 and 2 threads in turns ..."
photos=("$work"/jpeg-2mp/*.jpg)
one="" two="" two_rss=0
for ((r = 0; r < 3; r++)); do
  measure "$cli" compose --size 999x999 --delay 30 --threads 1 -o "$work/one.gif" "${photos[@]}"
  one=$(min "$WALL" "$one")
  measure "$cli" compose --size 999x999 --delay 30 --threads 2 -o "$work/two.gif" "${photos[@]}"
  two=$(min "$WALL" "$two")
  two_rss=$(max "$RSS_MB" "$two_rss")
done

echo
echo "$count pictures per kind, one banner each, on $(nproc) cores" \
  "($(/usr/bin/convert -version | head -1 | cut -d' ' -f2-3), MAGICK_THREAD_LIMIT=1):"
printf '  %s\n' "${report[@]}"
echo "  load average before the runs: $LOAD (other work on the machine slows every figure)"
for entry in "${ratios[@]}"; do
  read -r kind size ratio rss <<<"$entry"
  check "$kind -> ${size}x${size} vs ImageMagick (x)" "$ratio" ">=" 10
  check "$kind -> ${size}x${size} peak memory (MB)" "$rss" "<=" 200
done
echo "  2 threads: $two s against 1 thread: $one s (jpeg-2mp -> 999x999)"
check "2-thread time / 1-thread time" "$(awk -v a="$two" -v b="$one" 'BEGIN { printf "%.2f", a / b }')" "<=" 0.6
check "peak memory, 2 threads (MB)" "$two_rss" "<=" 200
if cmp -s "$work/one.gif" "$work/two.gif"; then
  echo "  1- and 2-thread banners are byte-identical  ok"
else
  echo "  1- and 2-thread banners differ  MISSED"
  status=1
fi
exit $status
