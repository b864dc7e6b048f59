# The README's commands. The work is in scripts/, so that each step also runs on its own.
.PHONY: run test bench build setup clean

run:
	scripts/run.sh

test:
	scripts/test.sh

bench:
	scripts/bench.sh

build: setup
	scripts/build.sh build

setup:
	scripts/setup.sh

clean:
	rm -rf build build-asan
