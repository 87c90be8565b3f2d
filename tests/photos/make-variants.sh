#!/usr/bin/env bash
# Derives the test photos from the two originals (see README.md): crops of
# other shapes, the eight EXIF orientations, and one small picture in every
# format the tool reads. Run once by hand; its output is committed.
# Needs libvips-tools and libimage-exiftool-perl.
# Usage: tests/photos/make-variants.sh ASTRONAUT.png CAMERA.png
set -euo pipefail
cd "$(dirname "$0")"
astronaut=$1
camera=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

vips copy "$astronaut" astronaut.jpg[Q=90,strip]
vips copy "$camera" camera.jpg[Q=90,strip]

# Shapes: a 9:16 and a 3:4 selfie with the head near the top, a wide picture
# with the person on the left, and a small face in a large picture.
vips crop astronaut.jpg astronaut-9x16.jpg[Q=90,strip] 80 0 288 512
vips crop astronaut.jpg astronaut-3x4.jpg[Q=90,strip] 30 0 384 512
vips embed astronaut.jpg astronaut-wide.jpg[Q=90,strip] 0 0 1100 512 \
  --extend background --background "150 150 160"
vips resize astronaut.jpg "$tmp/quarter.v" 0.4
vips embed "$tmp/quarter.v" astronaut-small-face.jpg[Q=90,strip] 700 260 1200 800 \
  --extend background --background "120 130 120"

# Orientation N: the pixels stored so that turning them by tag N shows the
# upright picture.
mkdir -p orientation
vips resize astronaut.jpg "$tmp/upright.v" 0.375
store() {  # orientation, vips commands applied to the upright picture...
  local n=$1 in="$tmp/upright.v" step=0
  shift
  while [ $# -gt 0 ]; do
    step=$((step + 1))
    vips "$1" "$in" "$tmp/o$n-$step.v" "$2"
    in="$tmp/o$n-$step.v"
    shift 2
  done
  vips copy "$in" "orientation/astronaut-$n.jpg[Q=90,strip]"
  exiftool -q -overwrite_original -n -Orientation="$n" "orientation/astronaut-$n.jpg"
}
store 1
store 2 flip horizontal
store 3 rot d180
store 4 flip vertical
store 5 rot d90 flip horizontal   # transpose
store 6 rot d270
store 7 rot d270 flip horizontal  # transverse
store 8 rot d90

# One 160x160 picture in each format.
mkdir -p formats
vips resize astronaut.jpg "$tmp/small.v" 0.3125
vips copy "$tmp/small.v" formats/astronaut.png
vips copy "$tmp/small.v" formats/astronaut.jpg[Q=92,strip]
vips copy "$tmp/small.v" formats/astronaut.webp[lossless]
vips copy "$tmp/small.v" formats/astronaut-lossy.webp[Q=90]
vips copy "$tmp/small.v" formats/astronaut.tif[compression=deflate]
vips copy "$tmp/small.v" formats/astronaut.gif
vips copy "$tmp/small.v" formats/astronaut.heic[Q=90]
vips copy "$tmp/small.v" formats/astronaut.ppm
vips colourspace "$tmp/small.v" "$tmp/grey.v" b-w
vips copy "$tmp/grey.v" formats/astronaut.pgm
