# Two commands set up everything on a fresh Debian 12 machine:
#   make test   install what is missing, build, run every test
#   make run    install what is missing, build, start Pellans
BUILD_DIR ?= build
RUN_BUILD_DIR ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all deps build test run bench format clean

all: build

deps:
	@tools/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLANS_SANITIZE=address
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	tools/run-tests $(BUILD_DIR) $(JOBS)

run: deps
	cmake -S . -B $(RUN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLANS_BUILD_TESTS=OFF
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS)
	tools/install-desktop-entry $(RUN_BUILD_DIR)
	tools/start-app $(RUN_BUILD_DIR)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLANS_BUILD_TESTS=OFF -DPELLANS_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(RUN_BUILD_DIR) build-bench
