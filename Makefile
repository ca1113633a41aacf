# Entry points for people and CI. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps build build-asan test test-release test-asan bench demo fuzz clean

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

# The libFuzzer targets, each run for FUZZ_SECONDS (not part of `make test`). Seeds: the
# example scenes, the same scenes saved by the host, and the SVG path corpus.
FUZZ_SECONDS ?= 60
FUZZERS := fuzz_scene_reader fuzz_scene_file fuzz_svg_path
fuzz: build
	@bash tools/install-deps.sh fuzz
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
	  -DCMAKE_CXX_COMPILER=clang++-19 -DTRESSOR_FUZZ=ON -DTRESSOR_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZERS)
	@mkdir -p build/fuzz/corpus/scene_reader build/fuzz/corpus/scene_file build/fuzz/corpus/svg_path build/fuzz/tmp
	@cp examples/*.json build/fuzz/corpus/scene_reader/
	@for s in examples/*.json; do build/release/app/tressor build $$s -o build/fuzz/tmp/$$(basename $$s) \
	  --save build/fuzz/corpus/scene_file/$$(basename $$s .json).trs; done
	@cp tests/fuzz/corpus/svg_path/* build/fuzz/corpus/svg_path/
	build/fuzz/tests/fuzz/fuzz_scene_reader -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus/scene_reader
	build/fuzz/tests/fuzz/fuzz_scene_file -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus/scene_file
	build/fuzz/tests/fuzz/fuzz_svg_path -max_total_time=$(FUZZ_SECONDS) -dict=tests/fuzz/svg_path.dict \
	  build/fuzz/corpus/svg_path

clean:
	rm -rf build
