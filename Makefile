# Front door of the build. `make test` and `make run` work on a fresh Debian 12 machine as root.
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps configure build asan test test-native test-asan run bench format check-format clean

all: build

deps:
	scripts/install-deps

build/build.ninja: | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build-asan/build.ninja: | deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BENCH=OFF

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)

test-native: build
	ctest --test-dir build $(CTEST_FLAGS)

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-asan $(CTEST_FLAGS)

test: check-format test-native test-asan

run: build
	build/bin/valuedemo

bench: build
	build/bin/foundation_bench

format:
	scripts/format

check-format: deps
	scripts/format --check

clean:
	rm -rf build build-asan
