#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its drawing. Run after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" app.tramelot.Tramelot.svg -o "app.tramelot.Tramelot-$size.png"
done
