#!/usr/bin/env bash
# Banner composing speed and memory against ImageMagick, on four kinds of pictures made here:
#   jpeg-2mp   photo-like 1600 x 1200 JPEGs (quality 90)
#   jpeg-12mp  photo-like 4000 x 3000 JPEGs (quality 90)
#   bmp        24-bit BMPs already at the banner size (so no stretching)
#   noisy      999 x 999 24-bit BMPs full of colours: plasma fractals and small pictures blown up,
#              the hardest frames for the octree, the ditherer and the LZW coder alike
# each composed into a 999 x 999 and a 130 x 130 banner (noisy into 999 x 999 only).
#  1. zazav-cli on one thread against ImageMagick's convert doing the same work per frame
#     (decode, resize, Floyd-Steinberg reduction to 256 colours, GIF out), also on one thread:
#     goal at least 10x the throughput per core on every kind and size. The two are timed in
#     turns, round after round, by their CPU time (so that other work on the machine weighs on
#     neither), and the ratio is the median of the rounds' ratios (the same by wall time is shown
#     beside it).
#     Each round also times decode_pictures, which only decodes the same pictures: zazav's time
#     over it is the ratio to decoding alone, the floor under any banner tool (aim: about 2x).
#  2. zazav-cli on two threads (jpeg-2mp, 999 x 999): byte-identical output, goal at most 0.6x the
#     one-thread time.
#  3. Peak memory (maximum resident set size) of each zazav-cli run: goal at most 200 MB.
# Usage: bench/bench_compose.sh [-n PICTURES] [-r ROUNDS] [-k KINDS] [BUILD_DIR]
#   PICTURES per kind (default 12; 40 for figures worth quoting), ROUNDS of the side-by-side
#   timing (default 3), KINDS the kinds timed against ImageMagick, comma-separated (default all
#   four); BUILD_DIR defaults to a Release tree in build-bench/. Exits 1 when a goal
#   is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=12
rounds=3
kinds=jpeg-2mp,jpeg-12mp,bmp,noisy
while getopts "n:r:k:" opt; do
  case $opt in
    n) count=$OPTARG ;;
    r) rounds=$OPTARG ;;
    k) kinds=$OPTARG ;;
    *) echo "usage: $0 [-n PICTURES] [-r ROUNDS] [-k KINDS] [BUILD_DIR]" >&2; exit 2 ;;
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
"${lock[@]}" cmake --build "$build" --target zazav-cli make_samples decode_pictures >"$build/bench-build.log" || {
  cat "$build/bench-build.log" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "generating $count pictures of each kind in $work ..."
"$build/examples/make_samples" photos "$count" 1600x1200 "$work/jpeg-2mp"
wanted() { [[ ,$kinds, == *,$1,* ]]; }
! wanted jpeg-12mp || "$build/examples/make_samples" photos "$count" 4000x3000 "$work/jpeg-12mp"
for size in 999 130; do
  mkdir -p "$work/bmp-$size"
  for f in "$work"/jpeg-2mp/*.jpg; do
    /usr/bin/convert "$f" -resize "${size}x${size}!" -type TrueColor \
      "BMP3:$work/bmp-$size/$(basename "$f" .jpg).bmp"
  done
done
# Noisy pictures: plasma fractals (by ImageMagick, seeded) and tiny photos blown up to 999 x 999.
if wanted noisy; then
  "$build/examples/make_samples" photos "$count" 96x72 "$work/tiny"
  mkdir -p "$work/noisy"
  for ((i = 0; i < count; i++)); do
    name=$(printf '%s/noisy/noisy-%02d.bmp' "$work" "$i")
    if ((i % 2 == 0)); then
      /usr/bin/convert -seed $((i + 1)) -size 999x999 plasma:fractal -type TrueColor "BMP3:$name"
    else
      /usr/bin/convert "$(printf '%s/tiny/photo-%02d.jpg' "$work" "$i")" -resize '999x999!' \
        -type TrueColor "BMP3:$name"
    fi
  done
fi
cat "$work"/*/* >/dev/null  # into the page cache before any timing

. "$root/bench/bench_common.sh"
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }'; }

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
CHECK_WIDTH=44

report=()
ratios=()
decoder="$build/examples/decode_pictures"
for size in 999 130; do
  for kind in ${kinds//,/ }; do
    [[ $kind == noisy && $size != 999 ]] && continue
    dir=$work/$kind
    [[ $kind == bmp ]] && dir=$work/bmp-$size
    pictures=("$dir"/*)
    echo "$kind -> ${size}x${size}: zazav-cli (1 thread), ImageMagick and decoding alone in turns, $rounds rounds ..."
    ours=() im=() decode=() vs_im=() vs_im_wall=() vs_decode=() rss=0
    mkdir -p "$work/im"
    for ((r = 0; r < rounds; r++)); do
      measure "$cli" compose --size "${size}x${size}" --delay 30 --threads 1 \
        -o "$work/one.gif" "${pictures[@]}"
      ours+=("$CPU")
      ours_wall=$WALL
      rss=$(max "$RSS_MB" "$rss")
      measure bash "$work/im.sh" "$size" "$work/im" "${pictures[@]}"
      im+=("$CPU")
      vs_im_wall+=("$(ratio "$WALL" "$ours_wall")")
      measure "$decoder" "${pictures[@]}"
      decode+=("$CPU")
      vs_im+=("$(ratio "${im[-1]}" "${ours[-1]}")")
      vs_decode+=("$(ratio "${ours[-1]}" "${decode[-1]}")")
    done
    md5=$(md5sum <"$work/one.gif" | cut -c1-12)
    vs_im_median=$(median "${vs_im[@]}")
    report+=("$(printf '%-9s -> %3sx%-3s  CPU s: zazav %6.2f  ImageMagick %6.2f  decode %5.2f  x ImageMagick %5.1f (wall %5.1f)  x decode %5s  %5.1f MB  md5 %s' \
      "$kind" "$size" "$size" "$(median "${ours[@]}")" "$(median "${im[@]}")" \
      "$(median "${decode[@]}")" "$vs_im_median" "$(median "${vs_im_wall[@]}")" \
      "$(median "${vs_decode[@]}")" "$rss" "$md5")")
    ratios+=("$kind $size $vs_im_median $rss")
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
  "($(/usr/bin/convert -version | head -1 | cut -d' ' -f2-3), MAGICK_THREAD_LIMIT=1)," \
  "medians of $rounds rounds:"
printf '  %s\n' "${report[@]}"
echo "  load average before the runs: $LOAD (other work on the machine slows every figure)"
for entry in "${ratios[@]}"; do
  read -r kind size ratio rss <<<"$entry"
  check "$kind -> ${size}x${size} vs ImageMagick per core (x)" "$ratio" ">=" 10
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
