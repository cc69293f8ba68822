# Front door of the build. `make test` and `make run` work on a fresh Debian 12 machine as root.
JOBS ?= $(shell nproc)
# A test that hangs fails after 15 minutes instead of holding the stage for ctest's 25.
CTEST_FLAGS ?= --output-on-failure -j $(JOBS) --timeout 900

.PHONY: all deps configure build asan test test-native test-asan test-oom-full run bench format check-format check-layers clean
.PHONY: fuzz-build fuzz test-fuzz
.PHONY: windows-deps windows test-windows clean-windows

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

# Each test run writes its times, and a test that passes the limit fails the run (so a slow new
# test is seen when it lands, not when CI runs out of time).
TEST_TIME_LIMIT ?= 120
check_times = scripts/check-test-times --limit $(TEST_TIME_LIMIT) $(1)/ctest-times.xml
ctest_times = --output-junit $(CURDIR)/$(1)/ctest-times.xml

test-native: build
	ctest --test-dir build $(CTEST_FLAGS) $(call ctest_times,build)
	$(call check_times,build)

# Every allocation instead of the first ones and a spread of the rest; no time limit.
test-oom-full: asan
	ZQ_OOM_FULL=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure \
		-j $(JOBS) --timeout 0 -L out_of_memory

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-asan $(CTEST_FLAGS) $(call ctest_times,build-asan)
	$(call check_times,build-asan)

# The stages one after another, with each one's time printed at the end.
STAGE = $(MAKE) --no-print-directory
test:
	@scripts/run-stages "install=$(STAGE) deps" \
		"format and layer checks=$(STAGE) check-format check-layers" \
		"native build=$(STAGE) build" "native tests=$(STAGE) test-native" \
		"sanitizer build=$(STAGE) asan" "sanitizer tests=$(STAGE) test-asan" \
		"Windows dependencies=$(STAGE) windows-deps" "Windows build=$(STAGE) windows" \
		"Wine tests=$(STAGE) test-windows" \
		"fuzz build=$(STAGE) fuzz-build" "fuzz regressions=$(STAGE) test-fuzz"

# The libFuzzer targets of fuzz/, built with clang and its sanitizers in build-fuzz/. `make fuzz`
# runs each for FUZZ_SECONDS, keeping its corpus and what it finds under build-fuzz/;
# `make test-fuzz` runs each over its seeds and the regression inputs of tests/data/fuzz/, then
# FUZZ_RUNS inputs from a fixed seed.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 20000

build-fuzz/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DZQ_FUZZ=ON -DZQ_BENCH=OFF

fuzz-build: deps build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzz --build build-fuzz --seconds $(FUZZ_SECONDS) --jobs $(JOBS)

test-fuzz: fuzz-build
	scripts/run-fuzz --build build-fuzz --regress --runs $(FUZZ_RUNS) --jobs $(JOBS)

# The demo stack packed into a standalone at build time (apps/CMakeLists.txt).
run: build
	build/bin/demo -u

bench: build
	build/bin/foundation_bench
	build/bin/graphics_bench
	build/bin/canvas_bench
	build/bin/drawing_bench
	build/bin/image_bench
	build/bin/image_object_bench
	build/bin/codec_bench
	build/bin/hc_bitmap_bench
	build/bin/font_bench
	build/bin/file_url_bench
	[ ! -x build/bin/player_bench ] || build/bin/player_bench
	build/bin/handler_bench
	build/bin/property_bench
	build/bin/display_bench
	build/bin/stream_bench
	build/bin/message_path_bench
	build/bin/extension_bench
	build/bin/machine_bench
	build/bin/builder_step_bench
	build/bin/send_bench
	build/bin/stack_file_bench
	build/bin/text_model_bench
	build/bin/styled_forms_bench
	build/bin/socket_bench
	build/bin/platform_text_bench
	build/bin/xsdk_bench
	build/bin/script_bench
	build/bin/chunk_bench
	build/bin/control_context_bench
	build/bin/card_images_bench
	build/bin/image_edit_bench
	build/bin/paint_tools_bench
	build/bin/objects_bench
	build/bin/externals_bench
	build/bin/payload_bench
	build/bin/button_menu_bench
	build/bin/graphic_bench
	build/bin/scrollbar_bench
	build/bin/button_draw_bench
	build/bin/field_bench
	build/bin/field_chunks_bench
	build/bin/layout_bench
	build/bin/tls_bench
	build/bin/foreign_call_bench
	build/bin/timezone_bench
	build/bin/interpreter_bench
	build/bin/printing_bench
	bench/chunk-ratios --scriptrun build/bin/scriptrun
	bench/chunkindex-ratios --scriptrun build/bin/scriptrun
	bench/field-put-ratios --scriptrun build/bin/scriptrun
	bench/array-ratios --scriptrun build/bin/scriptrun --instructions 100000
	bench/loop-ratios --scriptrun build/bin/scriptrun
	bench/builder-loop-ratios --moduletool build/bin/moduletool
	bench/create-rates --scriptrun build/bin/scriptrun
	bench/math-ratios --scriptrun build/bin/scriptrun
	bench/case-ratios --scriptrun build/bin/scriptrun
	bench/text-ratios --scriptrun build/bin/scriptrun
	bench/digest-ratios --scriptrun build/bin/scriptrun
	bench/driver-ratios --bench build/bin/driver_bench
	bench/instruction-counts --scriptrun build/bin/scriptrun
	bench/recursion-depth --scriptrun build/bin/scriptrun
	bench/recursion-depth --stackrun build/bin/stackrun
	bench/image-ratios --imageconvert build/bin/imageconvert
	[ ! -x build/bin/ftpkit_driver ] || bench/ftp-ratios --driver build/bin/ftpkit_driver
	[ ! -x build/bin/aws_sign_bench ] || build/bin/aws_sign_bench
	[ ! -x build/externals/tambAWS.so ] || bench/aws-ratios --build build

format:
	scripts/format

check-format: deps
	scripts/format --check

# No include goes up the layers (docs/design.md, "Layers").
check-layers:
	scripts/check-layers

clean:
	rm -rf build build-asan build-fuzz

# Windows: a cross build with mingw-w64 in build-windows/, its tests run under Wine.
# scripts/build-windows-deps builds (once, cached outside the checkout) the libraries Debian
# ships only for Linux and names their prefixes in windows-deps.cmake for the toolchain file.
WINDOWS_DIR := build-windows
WINDOWS_DEPS_FILE := $(CURDIR)/$(WINDOWS_DIR)/windows-deps.cmake
# The Wine prefix that the toolchain file's emulator uses.
WINDOWS_PREFIX := $(CURDIR)/$(WINDOWS_DIR)/wine

windows-deps: deps
	JOBS=$(JOBS) scripts/build-windows-deps --cmake-file $(WINDOWS_DEPS_FILE)

# Configures afresh when the dependencies changed (their cached paths would be stale).
windows: windows-deps
	@if [ ! -f $(WINDOWS_DIR)/build.ninja ] || [ ! -f $(WINDOWS_DIR)/CMakeCache.txt ] || \
	    [ $(WINDOWS_DEPS_FILE) -nt $(WINDOWS_DIR)/CMakeCache.txt ]; then \
		rm -f $(WINDOWS_DIR)/CMakeCache.txt; \
		cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
			-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
			-DZQ_WINDOWS_DEPS_FILE=$(WINDOWS_DEPS_FILE) || exit 1; \
	fi
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# Under a heavy parallel load Wine now and then fails to start a test program (it ends at once
# with no output), so a failing test gets two more runs; one that really fails fails every time.
# The Windows-packed standalone runs pack with the native packer (build/bin/packstandalone).
test-windows: build windows
	scripts/wine-run --prefix $(WINDOWS_PREFIX) --init
	ctest --test-dir $(WINDOWS_DIR) $(CTEST_FLAGS) --repeat until-pass:3; status=$$?; \
		scripts/wine-run --prefix $(WINDOWS_PREFIX) --stop; exit $$status

clean-windows:
	rm -rf $(WINDOWS_DIR)
