# Two commands set up everything on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test
#   make run    install what is missing, build, install into ~/.local, start Pellans
BUILD_DIR ?= build
RUN_BUILD_DIR ?= build-release
# Where make run installs Pellans for the user: the program in $(PREFIX)/bin.
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)
# How many source files the test configuration compiles as one.
UNITY_BATCH ?= 16

.PHONY: all deps build test run bench format clean

all: build

deps:
	@tools/install-deps

# The test configuration: AddressSanitizer, line tables for its reports (none for the tests'
# own code), and each folder's sources compiled together in batches (a unity build), which
# costs a fraction of compiling them one by one; precompiled headers would cost more than
# they save then. UNITY_BATCH=1 compiles file by file, for quick rebuilds of one file.
build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLANS_SANITIZE=address \
	  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=$(UNITY_BATCH) \
	  -DPELLANS_PRECOMPILE_HEADERS=OFF -DPELLANS_TESTS_WITHOUT_DEBUG_INFO=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	tools/run-tests $(BUILD_DIR) $(JOBS)

run: deps
	cmake -S . -B $(RUN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLANS_BUILD_TESTS=OFF
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS)
	cmake --install $(RUN_BUILD_DIR) --prefix "$(PREFIX)"
	tools/install-desktop-entry "$(PREFIX)/bin/pellans"
	tools/start-app "$(PREFIX)/bin/pellans"

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLANS_BUILD_TESTS=OFF -DPELLANS_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(RUN_BUILD_DIR) build-bench
