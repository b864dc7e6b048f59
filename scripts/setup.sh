#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing: safe to run every time.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver bubblewrap
  libbrotli-dev libsimdjson-dev
  # text recognition of scanned pages, with the Italian and English trained data
  libtesseract-dev libleptonica-dev tesseract-ocr-ita tesseract-ocr-eng
  # the command-line program make bench measures recognition against
  tesseract-ocr
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # fuzzing (libFuzzer under ASan/UBSan) and crash tests
  clang libclang-rt-14-dev llvm
  # end-to-end tools: real X input, the X clipboard, window properties, printed pages
  xdotool xclip x11-utils poppler-utils
  # screenshots of the whole X screen, dialogs included (TRAMELOT_SHOTS)
  x11-apps netpbm
  # desktop integration: icon rendering, entry and metadata validators, the Debian package
  librsvg2-bin desktop-file-utils appstream dpkg-dev fakeroot file dbus
)
# Node may come from elsewhere than Debian (whose nodejs conflicts with a separate npm there):
# ask for Debian's packages only when the commands themselves are missing.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci replaces node_modules wholesale, so run it only when the lock file is newer than the install.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ] \
   || [ ! -e node_modules/.package-lock.json ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
fi
