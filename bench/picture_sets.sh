#!/usr/bin/env bash
# Installs the real picture sets of the quality benchmark into DIR (default /tmp/zazav-pictures),
# never into the repository:
#   DIR/photos/NN-NAME.jpg     12 photographs (people, animals, food, objects, landscapes), at most
#                              1200 pixels a side, JPEG quality 92
#   DIR/products/NN-NAME.png   12 product shots: an object cut out of one of those photographs
#                              (or of a sibling of them) by a soft-edged ellipse and set, centred,
#                              on a plain light background, 1200 x 900
# The photographs come from two Debian packages, fetched with `apt-get download` and unpacked with
# `dpkg -x` (nothing is installed):
#   python3-skimage          scikit-image's sample data: astronaut (NASA, public domain), coffee
#                            (Rachel Michetti, CC0), chelsea (Stefan van der Walt, CC0), rocket
#                            (SpaceX, public domain), motorcycle_left/right (Middlebury 2014
#                            stereo set, shipped under the package's BSD-3-Clause)
#   lomiri-wallpapers-16.04  photographs under CC-BY-4.0 (Aitzol Berasategi, "freespace", Jakkub
#                            Mede), CC-BY-SA-4.0 (Peter Nerlich) and CC0-1.0 (Clemens Engelhardt)
# A set already in DIR is kept. Needs ImageMagick's convert.
set -euo pipefail
dir=${1:-/tmp/zazav-pictures}
[ -f "$dir/photos/.complete" ] && [ -f "$dir/products/.complete" ] && exit 0

mkdir -p "$dir/debs"
(
  cd "$dir/debs"
  for package in python3-skimage lomiri-wallpapers-16.04; do
    if ! ls "$package"_*.deb >/dev/null 2>&1; then
      apt-get download -q "$package" >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null && apt-get download -q "$package" >/dev/null; }
    fi
    [ -d "x-$package" ] || dpkg -x "$package"_*.deb "x-$package"
  done
)
skimage=$dir/debs/x-python3-skimage/usr/lib/python3/dist-packages/skimage/data
lomiri=$dir/debs/x-lomiri-wallpapers-16.04/usr/share/backgrounds

photos=(
  "$skimage/astronaut.png" "$skimage/coffee.png" "$skimage/chelsea.png"
  "$skimage/motorcycle_left.png" "$skimage/rocket.jpg" "$lomiri/Picture_0B_by_freespace.jpg"
  "$lomiri/Picture_1A_by_freespace.jpg" "$lomiri/friends_by_Aitzol_Berasategi.jpg"
  "$lomiri/aitzgorri_by_Aitzol_Berasategi.jpg" "$lomiri/picosdeeuropa_by_Aitzol_Berasategi.jpg"
  "$lomiri/life_by_Aitzol_Berasategi.jpg" "$lomiri/seeding_by_Clements_Engelhardt.jpg"
)
rm -rf "$dir/photos" && mkdir -p "$dir/photos"
i=0
for photo in "${photos[@]}"; do
  name=$(basename "${photo%.*}")
  convert "$photo" -filter Lanczos -resize '1200x1200>' -quality 92 \
    "$dir/photos/$(printf %02d $i)-${name%%_by_*}.jpg"
  i=$((i + 1))
done
touch "$dir/photos/.complete"

# Each product: source, the object's box in percent of the source (left top right bottom), and the
# background colour.
products=(
  "$skimage/coffee.png 12 3 80 97 #ffffff"
  "$skimage/motorcycle_left.png 2 28 100 99 #f4f4f4"
  "$skimage/motorcycle_right.png 0 28 98 99 #eef3f8"
  "$skimage/astronaut.png 22 2 78 62 #f7f1e8"
  "$skimage/chelsea.png 18 0 86 100 #ffffff"
  "$lomiri/Picture_0B_by_freespace.jpg 10 2 96 98 #ffffff"
  "$lomiri/Picture_1A_by_freespace.jpg 0 0 72 100 #f0f0f0"
  "$lomiri/Wine_by_Jakkub_Mede.jpg 12 48 92 98 #faf6f0"
  "$lomiri/free_by_Peter_Nerlich.jpg 24 48 72 90 #ffffff"
  "$lomiri/greentock_by_Peter_Nerlich.jpg 38 0 100 82 #ececec"
  "$lomiri/friends_by_Aitzol_Berasategi.jpg 12 14 82 56 #ffffff"
  "$lomiri/seeding_by_Clements_Engelhardt.jpg 6 10 46 72 #f5f8ee"
)
rm -rf "$dir/products" && mkdir -p "$dir/products"
work=$(mktemp -d /tmp/zazav-products.XXXXXX)
trap 'rm -rf "$work"' EXIT
i=0
for product in "${products[@]}"; do
  read -r source left top right bottom background <<<"$product"
  read -r width height < <(identify -format "%w %h\n" "$source")
  x=$((width * left / 100)) y=$((height * top / 100))
  w=$((width * (right - left) / 100)) h=$((height * (bottom - top) / 100))
  # The object at most 960 x 760 inside the 1200 x 900 frame.
  convert "$source" -crop "${w}x${h}+${x}+${y}" +repage -filter Lanczos -resize 960x760 \
    "$work/object.png"
  read -r ow oh < <(identify -format "%w %h\n" "$work/object.png")
  feather=$(((ow < oh ? ow : oh) / 40 + 1))
  convert -size "${ow}x${oh}" xc:black -fill white \
    -draw "ellipse $((ow / 2)),$((oh / 2)) $((ow / 2 - 2 * feather)),$((oh / 2 - 2 * feather)) 0,360" \
    -blur "0x$feather" "$work/mask.png"
  name=$(basename "${source%.*}")
  convert -size 1200x900 "xc:$background" \
    \( "$work/object.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \) \
    -gravity center -compose Over -composite -alpha off -depth 8 \
    "$dir/products/$(printf %02d $i)-${name%%_by_*}.png"
  i=$((i + 1))
done
touch "$dir/products/.complete"
