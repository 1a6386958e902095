#!/usr/bin/env bash
# Banner quality within a file-size budget, zazav against its peers, measured in the same run.
# Twelve pictures of a set become a 12-frame banner at delay 3 within each case's budget. Sets:
#   scenes    photo-like 1200 x 900 JPEGs (quality 90) drawn here (examples/scene.h)
#   photos    12 real photographs (bench/picture_sets.sh installs them from Debian packages)
#   products  12 product shots on plain backgrounds made from real photographs (the same script)
# A case is WIDTHxHEIGHT:BYTES:FIT, FIT stretch or cover; the default cases are
#   300x250:150000:stretch 300x250:150000:cover 130x130:40000:stretch 130x130:40000:cover
# Every tool is searched to the best setting that fits the same budget:
#   zazav        zazav-cli compose --max-size --fit FIT (its own search), on one thread, from the
#                pictures, and again (zazav-resized) from the reference frames the peers are given
#   im-dither    ImageMagick convert -colors N (Floyd-Steinberg), largest N that fits
#   im-nodither  ImageMagick convert +dither -colors N, largest N that fits
#   ffmpeg       palettegen=max_colors=N:stats_mode=single + paletteuse=new=1, largest N
#   gifsicle     gifsicle -O3 --colors N on ImageMagick's 256-colour GIF, largest N
#   gifsicle-lossy  gifsicle -O3 --lossy=L on the same GIF, smallest L that fits
#   gifski       gifski -Q Q, largest Q that fits
# The reference frames are an ImageMagick Lanczos resize of each picture to the banner's size
# (stretch), or to cover it, cropped where zazav crops (cover); the peers are given those frames.
# Likeness of what each GIF shows (ImageMagick -coalesce) against the references, per frame:
#   SSIM    luma, 11 x 11 Gaussian window of sigma 1.5 (higher is better)
#   dE      mean CIE76 colour error (CIELAB, D65) after a Gaussian blur of sigma 1.5 of both frames
#           (lower is better)
# each as the mean over the frames and the worst frame. Goals, checked per set and case: zazav's
# mean SSIM at least every peer's, its mean dE at most the best peer's, its worst frame at least
# as good as the best peer's worst frame on both measures.
# --plot FILE.svg draws likeness against bytes (mean SSIM and mean dE) for every tool on one set
# (--plot-set, default photos) at 300 x 250 stretch within each of --plot-budgets (default
# 40000,80000,150000,300000), as an SVG written here.
# The peers are installed here if missing (apt: imagemagick ffmpeg gifsicle; gifski from the npm
# registry into $ZAZAV_GIFSKI_DIR, default /tmp/zazav-gifski, outside the repository); the
# picture sets into --pictures DIR (default /tmp/zazav-pictures).
# Usage: bench/bench_budget_quality.sh [--sets scenes,photos,products] [--cases CASE,...]
#          [--plot FILE.svg] [--plot-set SET] [--plot-budgets BYTES,...] [--pictures DIR]
#          [BUILD_DIR]
#          [--results DIR]
# (--cases none runs no table, for a plot alone; --results keeps each case's rows in DIR, as
# SET-CASE, and a plot takes the cases already there from it). BUILD_DIR defaults to build/; zazav-cli and
# budget_quality are built there. Exits 1 when a goal is missed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sets=scenes,photos,products
cases=300x250:150000:stretch,300x250:150000:cover,130x130:40000:stretch,130x130:40000:cover
plot=
plot_set=photos
plot_budgets=40000,80000,150000,300000
pictures=/tmp/zazav-pictures
results_dir=
build=$root/build
while [ $# -gt 0 ]; do
  case $1 in
    --sets) sets=$2 && shift 2 ;;
    --cases) cases=$2 && shift 2 ;;
    --plot) plot=$2 && shift 2 ;;
    --plot-set) plot_set=$2 && shift 2 ;;
    --plot-budgets) plot_budgets=$2 && shift 2 ;;
    --pictures) pictures=$2 && shift 2 ;;
    --results) results_dir=$2 && shift 2 ;;
    -*) echo "unknown option $1" >&2 && exit 2 ;;
    *) build=$1 && shift ;;
  esac
done
[ "$cases" = none ] && cases=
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
results_dir=${results_dir:-$work/results}
mkdir -p "$results_dir"

# set_pictures SET: the set's pictures into the array `photos`.
set_pictures() {
  case $1 in
    scenes)
      if [ ! -d "$work/scenes" ]; then
        mkdir -p "$work/scenes"
        "$quality" pictures "$work/scenes" $count 1200 900
        for f in "$work"/scenes/*.ppm; do convert "$f" -quality 90 "${f%.ppm}.jpg" && rm "$f"; done
      fi
      photos=("$work"/scenes/pic-*.jpg)
      ;;
    photos | products)
      bash "$root/bench/picture_sets.sh" "$pictures"
      photos=("$pictures/$1"/*)
      ;;
    *) echo "unknown set $1" >&2 && exit 2 ;;
  esac
}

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

# Mean SSIM, worst SSIM, mean dE, worst dE of what $work/out.gif shows against the references.
measure() {
  rm -rf "$work/shown" && mkdir "$work/shown"
  convert "$work/out.gif" -coalesce "$work/shown/f-%03d.ppm"
  "$quality" likeness "$work/ref/f" "$work/shown/f" $count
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

# reference PICTURE OUT: the picture resized as the banner shows it: stretched, or scaled to
# cover the banner (rounded as zazav rounds) and cropped where zazav crops it.
reference() {
  if [ "$fit" = stretch ]; then
    convert "$1" -filter Lanczos -resize "${width}x${height}!" "$2"
    return
  fi
  local pw ph w h
  read -r pw ph < <(identify -format "%w %h\n" "$1[0]")
  if [ $((pw * height >= ph * width)) = 1 ]; then
    h=$height w=$(((pw * height + ph / 2) / ph))
  else
    w=$width h=$(((ph * width + pw / 2) / pw))
  fi
  convert "$1" -filter Lanczos -resize "${w}x${h}!" \
    -crop "${width}x${height}+$(((w - width + 1) / 2))+$(((h - height + 1) / 2))" +repage "$2"
}

row() { printf "%-15s %-34s %8s %7s %7s %6s %6s\n" "$@"; }
# show SETTING LINE: the row of a result line (tool bytes SSIM worst dE worst).
show() {
  local values
  read -r -a values <<<"$2"
  row "${values[0]}" "${1:0:34}" "${values[@]:1}"
}

# run_case SET CASE: one table, its rows also kept in $results_dir/SET-CASE; sets status to 1
# when a goal is missed.
run_case() {
  local set=$1 case=$2 results line
  size=${case%%:*}
  budget=${case#*:} && budget=${budget%%:*}
  fit=${case##*:}
  width=${size%x*}
  height=${size#*x}
  results=$results_dir/$set-$case
  set_pictures "$set"
  rm -rf "$work/ref" "$work/frames" && mkdir "$work/ref" "$work/frames"
  local i=0 name
  for photo in "${photos[@]}"; do
    name=$(printf "f-%03d" $i)
    reference "$photo" "$work/ref/$name.ppm"
    convert "$work/ref/$name.ppm" "$work/frames/$name.png"
    i=$((i + 1))
  done
  convert -delay 30 -loop 0 "$work"/frames/f-*.png "$work/im256.gif"
  echo "== $set: $size $fit within $budget bytes, $count frames, delay 3"
  row tool setting bytes SSIM worst dE worst
  : >"$results"
  local start seconds setting
  start=$(date +%s.%N)
  if "$cli" compose --size "$size" --fit "$fit" --threads 1 --max-size "${budget}B" \
    -o "$work/out.gif" "${photos[@]}" 2>"$work/note" >/dev/null; then
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    setting=$(sed -n 's/^zazav-cli: \(.*\) fit in .*/\1/p' "$work/note")
    line="zazav $(stat -c %s "$work/out.gif") $(measure)"
    echo "$line" >>"$results"
    show "$setting" "$line"
    printf "%15s (%s: %.2f s with decoding, one thread)\n" "" "$setting" "$seconds"
  else
    row zazav "nothing fits" - - - - -
  fi
  if "$cli" compose --size "$size" --threads 1 --max-size "${budget}B" -o "$work/out.gif" \
    "$work"/frames/f-*.png 2>"$work/note" >/dev/null; then
    setting=$(sed -n 's/^zazav-cli: \(.*\) fit in .*/\1/p' "$work/note")
    show "$setting" "zazav-resized $(stat -c %s "$work/out.gif") $(measure)"
  else
    row zazav-resized "nothing fits" - - - - -
  fi
  peer() {
    local tool=$1 label=$2 low=$3 high=$4 make=$5
    if largest "$low" "$high" "$make"; then
      label=${label//N/$best}
      label=${label//L/$((400 - best))}
      line="$tool $(stat -c %s "$work/out.gif") $(measure)"
      echo "$line" >>"$results"
      show "$label" "$line"
    else
      row "$tool" "nothing fits" - - - - -
    fi
  }
  peer im-dither "-colors N" 2 256 make_im
  peer im-nodither "+dither -colors N" 2 256 make_im_plain
  peer ffmpeg "palettegen max_colors=N" 4 256 make_ffmpeg
  peer gifsicle "-O3 --colors N" 2 256 make_gifsicle
  peer gifsicle-lossy "-O3 --lossy=L" 0 400 make_gifsicle_lossy
  peer gifski "-Q N" 1 100 make_gifski
  # Goals: the best peer on each measure (highest SSIM, lowest dE) against zazav.
  awk -v set="$set" -v case="$case" '
    $1 == "zazav" { for (i = 3; i <= 6; ++i) z[i] = $i; next }
    {
      if (!n++ || $3 > b[3]) { b[3] = $3; t[3] = $1 }
      if (n == 1 || $4 > b[4]) { b[4] = $4; t[4] = $1 }
      if (n == 1 || $5 < b[5]) { b[5] = $5; t[5] = $1 }
      if (n == 1 || $6 < b[6]) { b[6] = $6; t[6] = $1 }
    }
    END {
      split("mean SSIM,worst-frame SSIM,mean dE,worst-frame dE", what, ",")
      fitted = 3 in z
      for (i = 3; i <= 6; ++i) {
        met = !n || (fitted && (i <= 4 ? z[i] >= b[i] : z[i] <= b[i]))
        printf "goal %-17s zazav %7s, best peer %7s (%s): %s\n", what[i - 2], z[i], b[i], t[i],
               met ? "met" : "MISSED"
        if (!met) missed = 1
      }
      exit missed
    }' "$results" || status=1
  echo
}

status=0
IFS=, read -r -a set_list <<<"$sets"
IFS=, read -r -a case_list <<<"$cases"
for set in "${set_list[@]}"; do
  for case in "${case_list[@]}"; do
    run_case "$set" "$case"
  done
done

if [ -n "$plot" ]; then
  IFS=, read -r -a budgets <<<"$plot_budgets"
  for budget in "${budgets[@]}"; do
    [ -f "$results_dir/$plot_set-300x250:$budget:stretch" ] ||
      run_case "$plot_set" "300x250:$budget:stretch"
  done
  for budget in "${budgets[@]}"; do
    sed "s/^/$budget /" "$results_dir/$plot_set-300x250:$budget:stretch"
  done >"$work/plot.txt"
  bash "$root/bench/likeness_plot.sh" "$work/plot.txt" \
    "$plot_set at 300 x 250 (stretch), 12 frames, budgets ${plot_budgets//,/, } bytes" >"$plot"
  echo "plot written to $plot"
fi
exit $status
