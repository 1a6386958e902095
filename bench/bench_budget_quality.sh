#!/usr/bin/env bash
# Banner quality within a file-size budget, zazav against its peers, measured in the same run.
# Twelve photo-like 1200 x 900 JPEGs (quality 90) made here become a 12-frame banner at delay 3
# within each budget:
#   300 x 250 within 150,000 bytes, 130 x 130 within 40,000 bytes
# Every tool is searched to the best setting that fits the same budget:
#   zazav        zazav-cli compose --max-size (its own search), on one thread, from the photos,
#                and again from the Lanczos-resized frames the peers are given
#   im-dither    ImageMagick convert -colors N (Floyd-Steinberg), largest N that fits
#   im-nodither  ImageMagick convert +dither -colors N, largest N that fits
#   ffmpeg       palettegen=max_colors=N:stats_mode=single + paletteuse=new=1, largest N
#   gifsicle     gifsicle -O3 --colors N on ImageMagick's 256-colour GIF, largest N
#   gifsicle-lossy  gifsicle -O3 --lossy=L on the same GIF, smallest L that fits
#   gifski       gifski -Q Q, largest Q that fits
# Quality is the mean SSIM over the frames (luma, 11 x 11 Gaussian window, sigma 1.5) of what each
# GIF shows (ImageMagick -coalesce) against an ImageMagick Lanczos resize of the photo
# (-filter Lanczos -resize WxH!). Goal: zazav's SSIM at least the best peer's at both budgets.
# The peers are installed here if missing (apt: imagemagick ffmpeg gifsicle; gifski from the npm
# registry into $ZAZAV_GIFSKI_DIR, default /tmp/zazav-gifski, outside the repository).
# Usage: bench/bench_budget_quality.sh [BUILD_DIR]   (default build/; builds zazav-cli and
# budget_quality there). Exits 1 when the goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
gifski_dir=${ZAZAV_GIFSKI_DIR:-/tmp/zazav-gifski}

missing=()
command -v gifsicle >/dev/null || missing+=(gifsicle)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
[ -x /usr/bin/convert ] || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
fi
gifski=$gifski_dir/node_modules/gifski/bin/debian/gifski
if [ ! -x "$gifski" ]; then
  mkdir -p "$gifski_dir"
  (cd "$gifski_dir" && npm install --silent gifski >/dev/null)
fi
cmake --build "$build" --target zazav-cli budget_quality >/dev/null
cli=$build/cli/zazav-cli
quality=$build/bench/budget_quality

work=$(mktemp -d /tmp/zazav-budget-quality.XXXXXX)
trap 'rm -rf "$work"' EXIT
count=12
mkdir -p "$work/src"
"$quality" pictures "$work/src" $count 1200 900
for f in "$work"/src/*.ppm; do convert "$f" -quality 90 "${f%.ppm}.jpg" && rm "$f"; done
photos=("$work"/src/pic-*.jpg)

# fits FILE: the file is within the budget
fits() { [ "$(stat -c %s "$1")" -le "$budget" ]; }

# largest LOW HIGH MAKE: the largest N in LOW..HIGH for which `MAKE N` writes a file that fits
# ($work/out.gif), sizes growing with N; leaves that file in place. Fails when LOW does not fit.
largest() {
  local low=$1 high=$2 make=$3 middle
  $make "$high"
  if fits "$work/out.gif"; then best=$high; return 0; fi
  $make "$low"
  fits "$work/out.gif" || return 1
  while [ $((high - low)) -gt 1 ]; do
    middle=$(((low + high) / 2))
    $make "$middle"
    if fits "$work/out.gif"; then low=$middle; else high=$middle; fi
  done
  best=$low
  $make "$best"
}

# The mean SSIM of what $work/out.gif shows against the references.
measure() {
  rm -rf "$work/shown" && mkdir "$work/shown"
  convert "$work/out.gif" -coalesce "$work/shown/f-%03d.ppm"
  "$quality" ssim "$work/ref/f" "$work/shown/f" $count
}

make_im() { convert -delay 30 -loop 0 "$work"/frames/f-*.png -colors "$1" "$work/out.gif"; }
make_im_plain() { convert -delay 30 -loop 0 "$work"/frames/f-*.png +dither -colors "$1" "$work/out.gif"; }
make_ffmpeg() {
  ffmpeg -v error -y -framerate 10/3 -i "$work/frames/f-%03d.png" -vf \
    "split[a][b];[a]palettegen=max_colors=$1:stats_mode=single[p];[b][p]paletteuse=new=1" \
    "$work/out.gif"
}
make_gifsicle() { gifsicle -O3 --colors "$1" "$work/im256.gif" >"$work/out.gif" 2>/dev/null; }
make_gifsicle_lossy() {
  gifsicle -O3 --lossy=$((400 - $1)) "$work/im256.gif" >"$work/out.gif" 2>/dev/null
}
make_gifski() {
  "$gifski" -q --fps 3.33 -Q "$1" -W "$width" -H "$height" -o "$work/out.gif" "$work"/frames/f-*.png
}

status=0
for target in 300x250:150000 130x130:40000; do
  size=${target%:*}
  budget=${target#*:}
  width=${size%x*}
  height=${size#*x}
  rm -rf "$work/ref" "$work/frames" && mkdir "$work/ref" "$work/frames"
  i=0
  for photo in "${photos[@]}"; do
    name=$(printf "f-%03d" $i)
    convert "$photo" -filter Lanczos -resize "$size!" "$work/ref/$name.ppm"
    convert "$work/ref/$name.ppm" "$work/frames/$name.png"
    i=$((i + 1))
  done
  convert -delay 30 -loop 0 "$work"/frames/f-*.png "$work/im256.gif"
  echo "== $size within $budget bytes, $count frames, delay 3"
  printf "%-16s %-52s %9s %7s\n" tool setting bytes SSIM
  start=$(date +%s.%N)
  "$cli" compose --size "$size" --threads 1 --max-size "${budget}B" -o "$work/out.gif" \
    "${photos[@]}" 2>"$work/note" >/dev/null
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  setting=$(sed -n 's/^zazav-cli: \(.*\) fit in .*/\1/p' "$work/note")
  ours=$(measure)
  printf "%-16s %-52s %9s %7s  (%.2f s with decoding, one thread)\n" zazav "$setting" \
    "$(stat -c %s "$work/out.gif")" "$ours" "$seconds"
  "$cli" compose --size "$size" --threads 1 --max-size "${budget}B" -o "$work/out.gif" \
    "$work"/frames/f-*.png 2>"$work/note" >/dev/null
  setting=$(sed -n 's/^zazav-cli: \(.*\) fit in .*/\1/p' "$work/note")
  resized=$(measure)
  printf "%-16s %-52s %9s %7s\n" zazav-resized "$setting" "$(stat -c %s "$work/out.gif")" "$resized"
  peer_best=0
  peer() {
    local tool=$1 label=$2 low=$3 high=$4 make=$5 ssim
    if largest "$low" "$high" "$make"; then
      ssim=$(measure)
      label=${label//N/$best}
      label=${label//L/$((400 - best))}
      printf "%-16s %-52s %9s %7s\n" "$tool" "$label" "$(stat -c %s "$work/out.gif")" "$ssim"
      if [ "$(echo "$ssim > $peer_best" | bc)" = 1 ]; then peer_best=$ssim; fi
    else
      printf "%-16s %-52s %9s %7s\n" "$tool" "nothing fits" - -
    fi
  }
  peer im-dither "-colors N" 2 256 make_im
  peer im-nodither "+dither -colors N" 2 256 make_im_plain
  peer ffmpeg "palettegen max_colors=N" 4 256 make_ffmpeg
  peer gifsicle "-O3 --colors N" 2 256 make_gifsicle
  peer gifsicle-lossy "-O3 --lossy=L" 0 400 make_gifsicle_lossy
  peer gifski "-Q N" 1 100 make_gifski
  verdict=met
  if [ "$(echo "$ours < $peer_best" | bc)" = 1 ]; then
    verdict=MISSED
    status=1
  fi
  echo "zazav $ours against the best peer $peer_best: goal $verdict"
  echo
done
exit $status
