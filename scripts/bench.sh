#!/usr/bin/env bash
# Benchmarks: each prints its own figures and ratios, measured side by side in one run.
# Not tests: nothing here passes or fails on a time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DTRAMELOT_BENCH=ON

status=0
run() {
  echo
  echo "==== $*"
  "$@" || { status=1; echo "bench: $* failed" >&2; }
}

# The C++ benchmarks, whatever bench/ builds.
for b in build/bench/*; do
  if [ -f "$b" ] && [ -x "$b" ]; then run "$b"; fi
done

# The floor of the start-up benchmark: a blank page in the same kind of web view.
mkdir -p build/bench-floor
# shellcheck disable=SC2046  # pkg-config prints several words on purpose
cc -O2 -Wall -Wextra -Werror -o build/bench-floor/blank-view bench/app/blank-view.c \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

# The JavaScript benchmarks: every *bench.js under bench/ (the startup one gets its floor).
while IFS= read -r f; do
  case "$f" in
    */startup.bench.js) run node "$f" build/bench-floor/blank-view ;;
    *) run node "$f" ;;
  esac
done < <(find bench -name '*bench.js' -type f | sort)

exit $status
