# Entry points for people and CI. `make test` and `make demo` install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all deps browser-deps build build-all build-asan test test-release test-asan bench demo install fuzz test-cluster clean

all: build

deps:
	@bash tools/install-deps.sh

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build/asan/CMakeCache.txt: | deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTRESSOR_SANITIZE=ON -DTRESSOR_BENCH=OFF

# The browser tests' packages, exactly as their lock file names them.
BROWSER_MODULES := tests/browser/node_modules/.package-lock.json
$(BROWSER_MODULES): tests/browser/package-lock.json tests/browser/package.json | deps
	cd tests/browser && npm ci --no-audit --no-fund
browser-deps: $(BROWSER_MODULES)

# The program and the libraries it links; build-all adds the tests and the benchmarks.
build: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target tressor

build-all: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS)

build-asan: deps build/asan/CMakeCache.txt
	cmake --build build/asan -j $(JOBS)

test-release: build-all browser-deps
	cd build/release && ctest --output-on-failure -j $(JOBS)

# Sanitizer reports abort the test program, so any report fails the run.
test-asan: build-asan browser-deps
	cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

bench: build-all
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# The frames job array on a one-node Slurm cluster of this machine, against one local run
# (not part of `make test`; installs slurm-wlm and munge when missing).
test-cluster: build
	@bash tools/test-cluster.sh build/release/app/tressor

# The program to PREFIX/bin and its manual page to PREFIX/share/man/man1.
PREFIX ?= /usr/local
install: build
	cmake --install build/release --prefix "$(PREFIX)"

# Builds the program and runs the embedded demo scene into a picture.
demo: build
	@build/release/app/tressor demo -o out/demo.svg

# The gallery's pictures, docs/gallery/NAME.svg, from the scenes examples/gallery/pictures.txt lists.
.PHONY: docs
docs: build
	@bash tools/gallery.sh build/release/app/tressor

# The libFuzzer targets, each run for FUZZ_SECONDS (not part of `make test`) on FUZZ_JOBS
# workers. Seeds: the example scenes, the same scenes saved by the host, and the SVG path
# corpus. Reports are symbolised with clang-19's symboliser; crashes land in build/fuzz/crashes.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZERS := fuzz_scene_reader fuzz_scene_file fuzz_svg_path
FUZZ_ENV := ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-19/bin/llvm-symbolizer ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1
FUZZ_RUN = -max_total_time=$(FUZZ_SECONDS) -fork=$(FUZZ_JOBS) -ignore_crashes=0 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/crashes/
fuzz: build
	@bash tools/install-deps.sh fuzz
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
	  -DCMAKE_CXX_COMPILER=clang++-19 -DTRESSOR_FUZZ=ON -DTRESSOR_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZERS)
	@mkdir -p build/fuzz/crashes build/fuzz/seed-out build/fuzz/corpus/scene_reader build/fuzz/corpus/scene_file \
	  build/fuzz/corpus/svg_path
	@cp examples/*.json build/fuzz/corpus/scene_reader/
	@for s in examples/*.json; do n=$$(basename $$s .json); build/release/app/tressor build $$s \
	  -o build/fuzz/seed-out/$$n.json --save build/fuzz/corpus/scene_file/$$n.trs; done
	@cp tests/fuzz/corpus/svg_path/* build/fuzz/corpus/svg_path/
	$(FUZZ_ENV) build/fuzz/tests/fuzz/fuzz_scene_reader $(FUZZ_RUN) build/fuzz/corpus/scene_reader
	$(FUZZ_ENV) build/fuzz/tests/fuzz/fuzz_scene_file $(FUZZ_RUN) build/fuzz/corpus/scene_file
	$(FUZZ_ENV) build/fuzz/tests/fuzz/fuzz_svg_path $(FUZZ_RUN) -dict=tests/fuzz/svg_path.dict \
	  build/fuzz/corpus/svg_path

clean:
	rm -rf build
