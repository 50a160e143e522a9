# Two commands set up everything on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test
#   make run    install what is missing, build, install into ~/.local, start Pellans
BUILD_DIR ?= build
RUN_BUILD_DIR ?= build-release
# Where make run installs Pellans for the user: the program in $(PREFIX)/bin.
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)
# How many source files every configuration compiles as one (a unity build); 1 compiles file
# by file, for quick rebuilds while editing one file.
UNITY_BATCH ?= 16
# What every configuration shares: the product is compiled in the same unity batches, without
# precompiled headers (with unity builds they cost more to make than they save), so the test
# build compiles each batch that make run compiles.
UNITY := -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=$(UNITY_BATCH) \
  -DPELLANS_PRECOMPILE_HEADERS=OFF

.PHONY: all deps build test release run bench format clean

all: build

deps:
	@tools/install-deps

# The test configuration: AddressSanitizer, line tables for its reports (none for the tests'
# own code), and warnings as errors: the project's own checks.
build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLANS_SANITIZE=address \
	  -DCMAKE_CXX_FLAGS_DEBUG=-g1 $(UNITY) -DPELLANS_TESTS_WITHOUT_DEBUG_INFO=ON -DPELLANS_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	tools/run-tests $(BUILD_DIR) $(JOBS)

# The program alone, as make run builds it.
release: deps
	cmake -S . -B $(RUN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(UNITY) \
	  -DPELLANS_BUILD_TESTS=OFF -DPELLANS_WERROR=OFF
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS)

run: release
	cmake --install $(RUN_BUILD_DIR) --prefix "$(PREFIX)"
	tools/install-desktop-entry "$(PREFIX)/bin/pellans"
	tools/start-app "$(PREFIX)/bin/pellans"

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release $(UNITY) -DPELLANS_BUILD_TESTS=OFF \
	  -DPELLANS_BUILD_BENCH=ON -DPELLANS_WERROR=OFF
	cmake --build build-bench -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(RUN_BUILD_DIR) build-bench
