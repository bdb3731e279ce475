#!/usr/bin/env bash
# Renders the theme icon's PNG sizes from its SVG (Debian: imagemagick).
# The PNGs are committed; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/hicolor"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  # Rasterise at the target size instead of scaling one large picture down.
  convert -background none -density $((96 * size / 64)) scalable/apps/calepin.svg \
          -resize "${size}x${size}" "png32:${size}x${size}/apps/calepin.png"
done
