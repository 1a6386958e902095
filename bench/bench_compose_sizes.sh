#!/usr/bin/env bash
# Several banner sizes in one run against one run per size, on photo-like JPEGs made here:
# `zazav-cli compose --size 300x250,728x90,160x600` reads and decodes each picture once for the
# three banners, three runs of `--size 300x250`, `--size 728x90` and `--size 160x600` read them
# three times. Both ways are timed in turns, round after round, each keeping its fastest round,
# for two cases: the plain banners, and the same under `--target google-ads` (whose byte budget
# usually starts the size search). Prints wall times, the ratio (three runs / one run), the peak
# memory of the one run, and whether the files are byte-identical either way. Exits 1 when they
# differ or when one run is not faster than three.
# Usage: bench/bench_compose_sizes.sh [-n PICTURES] [-r ROUNDS] [-s WxH] [BUILD_DIR]
#   (ZAZAV_BUILD_LOCK_HELD=1 when run under flock /tmp/zazav-build.lock)
#   PICTURES (default 12) photos of WxH (default 1600x1200), ROUNDS (default 3); BUILD_DIR defaults
#   to a Release tree in build-bench/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=12
rounds=3
photo=1600x1200
while getopts "n:r:s:" opt; do
  case $opt in
    n) count=$OPTARG ;;
    r) rounds=$OPTARG ;;
    s) photo=$OPTARG ;;
    *) echo "usage: $0 [-n PICTURES] [-r ROUNDS] [-s WxH] [BUILD_DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-"$root/build-bench"}

ZAZAV_EXTRA_PACKAGES="time" bash "$root/scripts/setup.sh"
# The shared build lock, unless the caller holds it already (to keep other builds off the timing).
lock=()
command -v flock >/dev/null && [[ -z ${ZAZAV_BUILD_LOCK_HELD:-} ]] && lock=(flock /tmp/zazav-build.lock)
[[ -f "$build/build.ninja" ]] || "${lock[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZAZAV_TESTS=OFF -DZAZAV_BENCH=OFF >/dev/null
"${lock[@]}" cmake --build "$build" --target zazav-cli make_samples >"$build/bench-build.log" || {
  cat "$build/bench-build.log" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "generating $count photos of $photo in $work ..."
"$build/examples/make_samples" photos "$count" "$photo" "$work/photos" >/dev/null
photos=("$work"/photos/*.jpg)
cat "${photos[@]}" >/dev/null  # into the page cache before any timing

cli="$build/cli/zazav-cli"
sizes=(300x250 728x90 160x600)
joined=$(IFS=,; echo "${sizes[*]}")

. "$root/bench/bench_common.sh"

LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
report=()
for target in "" google-ads; do
  options=(--delay 3)
  [[ -n $target ]] && options=(--target "$target")
  name=${target:-plain}
  echo "$name: one run of $joined and three runs, in turns, $rounds rounds ..."
  one="" three="" rss=0
  for ((r = 0; r < rounds; r++)); do
    measure "$cli" compose --size "$joined" "${options[@]}" -o "$work/one-{size}.gif" "${photos[@]}"
    one=$(min "$WALL" "$one")
    rss=$(max "$RSS_MB" "$rss")
    total=0
    for size in "${sizes[@]}"; do
      measure "$cli" compose --size "$size" "${options[@]}" -o "$work/three-$size.gif" "${photos[@]}"
      total=$(awk -v a="$total" -v b="$WALL" 'BEGIN { printf "%.3f", a + b }')
    done
    three=$(min "$total" "$three")
  done
  same=identical
  for size in "${sizes[@]}"; do
    cmp -s "$work/one-$size.gif" "$work/three-$size.gif" || { same=DIFFERENT; status=1; }
  done
  ratio=$(awk -v a="$three" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
  awk -v r="$ratio" 'BEGIN { exit !(r > 1) }' || status=1
  report+=("$(printf '%-10s one run %7.3f s (%6.1f MB)  three runs %7.3f s  ratio %5.2fx  files %s' \
    "$name" "$one" "$rss" "$three" "$ratio" "$same")")
done

echo
echo "$count photos of $photo into ${sizes[*]}, on $(nproc) cores (load before: $LOAD):"
printf '  %s\n' "${report[@]}"
exit $status
