#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz and runs each of them:
#   scripts/fuzz.sh smoke   a few seconds per target (a stage of make test)
#   scripts/fuzz.sh long    at least a million executions per target (make fuzz)
# Extra arguments go to every target (for example -runs=5000000). The last line reads
# "fuzz: N passed, N failed"; a target passes when it ends without a fault.
set -uo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
shift || true
build=${FUZZ_BUILD:-build-fuzz}

case "$mode" in
  smoke) budget=(-max_total_time="${FUZZ_SECONDS:-5}") ;;
  long) budget=(-runs="${FUZZ_RUNS:-1000000}") ;;
  *) echo "usage: scripts/fuzz.sh smoke|long [libFuzzer options...]" >&2; exit 2 ;;
esac

if ! CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMELOT_FUZZ=ON -DTRAMELOT_HOST_ONLY=ON -DTRAMELOT_TESTS=OFF -DTRAMELOT_BENCH=OFF >/dev/null ||
  ! cmake --build "$build" -j"${JOBS:-2}"; then
  echo "fuzz: the fuzz build failed" >&2
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

# The targets that touch the disk work in here; removed even when one of them crashes.
scratch=$(mktemp -d -p /dev/shm tramelot-fuzz-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TRAMELOT_FUZZ_TMP=$scratch

passed=0
failed=0
mkdir -p "$build/fuzz-crashes"
while IFS=$'\t' read -r name seeds dict; do
  [ -n "$name" ] || continue
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  options=("${budget[@]}" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
    -artifact_prefix="$build/fuzz-crashes/$name-")
  [ "$dict" != "-" ] && options+=(-dict="$dict")
  log="$build/fuzz-$name.log"
  echo "==== $name ($mode)"
  # New inputs go to the work corpus (first folder); the committed seeds are only read.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" "${options[@]}" "$@" "$work" "$seeds" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: $name: ${runs:-?} executions, no fault"
  else
    failed=$((failed + 1))
    echo "fuzz: $name: FAULT after ${runs:-?} executions (exit $status); log: $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed|artifact_prefix|Test unit written)' "$log" | head -20
  fi
done <"$build/fuzz-targets.txt"

echo "fuzz: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ]
