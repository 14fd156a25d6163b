#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (run by hand after changing the SVG; the PNGs are
# committed so that building needs no SVG renderer). Needs rsvg-convert (package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=com.marlquent.Folioquell
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$here/$id.svg" -o "$here/hicolor/${size}x${size}/apps/$id.png"
done
