#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [folder] [extra CMake arguments...]
# Two jobs at most: the machines have two cores and are shared.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$dir" -j"${JOBS:-2}"
