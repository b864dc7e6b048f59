#!/usr/bin/env bash
# Set-up, Release build, then the application; on a machine without a display, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, starting under Xvfb"
  exec xvfb-run -a -s '-screen 0 1280x1024x24' build/tramelot
fi
exec build/tramelot
