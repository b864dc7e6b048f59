#!/usr/bin/env bash
# The whole test run: set-up, build, C++ tests (plain and under ASan/UBSan), interface logic,
# then the end-to-end suite against the real application on a private Xvfb.
# Every stage runs even when an earlier one failed (except those that need a build that
# failed); the last line sums them all: "N passed, N failed, N skipped".
set -uo pipefail
cd "$(dirname "$0")/.."

logs=build/test-logs
mkdir -p "$logs"
passed=0
failed=0
skipped=0
problems=()

# A stage that could not run counts as one failure, so the summary never looks green.
broken() {
  problems+=("$1")
  failed=$((failed + 1))
  echo "test: $1" >&2
}

stage() {
  echo
  echo "==== $1 (at ${SECONDS} s)"
}

# Adds the counts of a ctest run from its JUnit report.
count_ctest() { # report.xml
  local counts
  counts=$(node -e '
    const x = require("fs").readFileSync(process.argv[1], "utf8");
    const s = x.match(/<testsuite\b[^>]*>/)[0];
    const a = (n) => Number((s.match(new RegExp(`\\b${n}="(\\d+)"`)) || [0, 0])[1]);
    console.log(a("tests") - a("failures") - a("skipped") - a("disabled"), a("failures"), a("skipped") + a("disabled"));
  ' "$1") || return 1
  read -r p f s <<<"$counts"
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + s))
  echo "test: ctest $p passed, $f failed, $s skipped"
}

# Adds the counts of a node --test run from its TAP report.
count_node() { # report.tap label
  local p f c s t
  p=$(grep -E '^# pass [0-9]+$' "$1" | tail -1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+$' "$1" | tail -1 | awk '{print $3}')
  c=$(grep -E '^# cancelled [0-9]+$' "$1" | tail -1 | awk '{print $3}')
  s=$(grep -E '^# skipped [0-9]+$' "$1" | tail -1 | awk '{print $3}')
  t=$(grep -E '^# todo [0-9]+$' "$1" | tail -1 | awk '{print $3}')
  [ -n "$p" ] && [ -n "$f" ] || return 1
  passed=$((passed + p))
  failed=$((failed + f + ${c:-0}))
  skipped=$((skipped + ${s:-0} + ${t:-0}))
}

run_ctest() { # build-folder label
  local report="$PWD/$logs/ctest-$2.xml"
  rm -f "$report"
  ctest --test-dir "$1" --output-on-failure --timeout 600 -j2 --output-junit "$report"
  if [ -s "$report" ]; then
    count_ctest "$report" || broken "$2: unreadable ctest report"
  else
    broken "$2: ctest produced no report"
  fi
}

run_node_tests() { # label node-args...
  local label=$1
  shift
  local report="$logs/node-$label.tap"
  rm -f "$report"
  timeout 1800 node --test --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$report" "$@"
  count_node "$report" || broken "$label: node --test produced no summary"
}

stage "set-up"
if ! bash scripts/setup.sh; then
  broken "set-up failed"
  echo "${passed} passed, ${failed} failed, ${skipped} skipped"
  exit 1
fi

stage "build (Release)"
build_ok=1
bash scripts/build.sh build || { build_ok=0; broken "the Release build failed"; }

stage "C++ tests"
if [ $build_ok = 1 ]; then run_ctest build host; fi

stage "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTRAMELOT_SANITIZE=ON \
  -DTRAMELOT_HOST_ONLY=ON -DTRAMELOT_BENCH=OFF; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest build-asan sanitizers
else
  broken "the sanitizer build failed"
fi

stage "fuzzing, a few seconds per target (scripts/fuzz.sh smoke; make fuzz runs a million each)"
bash scripts/fuzz.sh smoke 2>&1 | tee "$logs/fuzz-smoke.log"
if fuzz_counts=$(sed -n 's/^fuzz: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$logs/fuzz-smoke.log" |
  tail -1) && [ -n "$fuzz_counts" ]; then
  read -r p f <<<"$fuzz_counts"
  passed=$((passed + p))
  failed=$((failed + f))
  [ "$f" -eq 0 ] || problems+=("fuzz smoke: $f target(s) found a fault (see $logs/fuzz-smoke.log)")
else
  broken "fuzz smoke: no summary"
fi

stage "JS formatting (prettier --check, settings in .prettierrc.json)"
if npx --no-install prettier --check . >"$logs/prettier.log" 2>&1; then
  passed=$((passed + 1))
  echo "test: formatting checked"
else
  cat "$logs/prettier.log"
  broken "JS files not formatted: run npx prettier --write ."
fi

stage "interface logic (node --test tests/unit/)"
if [ -d tests/unit ]; then
  run_node_tests unit tests/unit/
else
  broken "tests/unit/ is missing"
fi

stage "end to end (node --test tests/e2e/)"
if [ ! -x build/tramelot ]; then
  broken "build/tramelot is missing: no end-to-end tests"
else
  # One file at a time: each drives a full application (three processes) on a two-core machine.
  # The clipboard file runs on its own, since it owns the display's clipboard through xclip, and
  # once more when it fails. The failure that asked for the second run came from the test itself
  # (two focusing clicks that made a double click) and is mended; the second run stays until full
  # runs have shown the file steady. Only its last run counts; a failure that repeats still fails.
  mapfile -t e2e_files < <(find tests/e2e -name '*.test.js' ! -name clipboard.test.js | sort)
  run_node_tests e2e --test-concurrency=1 --test-timeout=300000 "${e2e_files[@]}"
  if [ -f tests/e2e/clipboard.test.js ]; then
    clip_report="$logs/node-e2e-clipboard.tap"
    for attempt in 1 2; do
      rm -f "$clip_report"
      if timeout 900 node --test --test-reporter=spec --test-reporter-destination=stdout \
        --test-reporter=tap --test-reporter-destination="$clip_report" --test-timeout=300000 \
        tests/e2e/clipboard.test.js; then
        break
      fi
      [ $attempt = 1 ] && echo "test: tests/e2e/clipboard.test.js failed; running it once more"
    done
    count_node "$clip_report" || broken "e2e clipboard: node --test produced no summary"
  fi
fi

echo
echo "test: finished in ${SECONDS} s"
for p in "${problems[@]}"; do echo "test: $p"; done
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
[ "$failed" -eq 0 ]
