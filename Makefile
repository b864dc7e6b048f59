# The README's commands. The work is in scripts/, so that each step also runs on its own.
.PHONY: run test bench build setup clean package torture fuzz
# CMake's own make runs below this one: keep its output free of directory chatter.
MAKEFLAGS += --no-print-directory

run:
	bash scripts/run.sh

test:
	bash scripts/test.sh

bench:
	bash scripts/bench.sh

# The long kill torture: 200 SIGKILLs of the application while it edits a project (make test
# runs 10 of them).
torture: build
	TRAMELOT_TORTURE_KILLS=200 node --test --test-timeout=0 tests/e2e/torture.test.js

# The long fuzz run: every libFuzzer target of host/fuzz for at least a million executions,
# built with clang under ASan and UBSan in build-fuzz (make test runs a few seconds of each).
fuzz: setup
	bash scripts/fuzz.sh long

# A Debian package of the Release build: build/tramelot_<version>_<arch>.deb
package: build
	cd build && cpack -G DEB

build: setup
	bash scripts/build.sh build

setup:
	bash scripts/setup.sh

clean:
	rm -rf build build-asan build-fuzz
