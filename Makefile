# The README's two commands: `make run` and `make test`.
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench sanitize fuzz clean

all: build

deps:
	@tools/setup-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run-game $(BUILD)/bin

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --timeout 600 --output-on-failure

# Speed and memory figures; never part of `make test`.
bench: build
	@tools/run-bench $(BUILD)

# Everything built with AddressSanitizer and UBSan, then the same suites,
# then the game itself for a few seconds offscreen on the demo.
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DNB_SANITIZE=ON -DNB_BENCH=OFF"
	@tools/sanitize/run-game build-asan/bin 5

# libFuzzer targets, built with clang in their own folder.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNB_FUZZ=ON -DNB_TESTS=OFF -DNB_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz
