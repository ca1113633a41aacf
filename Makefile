# Entry points for people and CI. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build build-asan test test-release test-asan bench demo clean

all: build

deps:
	@bash tools/install-deps.sh

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build/asan/CMakeCache.txt: | deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTRESSOR_SANITIZE=ON -DTRESSOR_BENCH=OFF

build: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS)

build-asan: deps build/asan/CMakeCache.txt
	cmake --build build/asan -j $(JOBS)

test-release: build
	cd build/release && ctest --output-on-failure -j $(JOBS)

# Sanitizer reports abort the test program, so any report fails the run.
test-asan: build-asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

bench: build
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# Builds the program and runs the embedded demo scene into a picture.
demo: build
	@build/release/app/tressor demo -o out/demo.svg

clean:
	rm -rf build
