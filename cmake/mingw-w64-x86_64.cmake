# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain (POSIX threads variant,
# which std::thread and std::mutex need). Used by `make windows` and scripts/build-windows-deps.
#
# ZQ_WINDOWS_DEPS_FILE, when given, names a file written by scripts/build-windows-deps that sets
# ZQ_WINDOWS_DEPS_PREFIXES: the install folders of the cross-built ICU, libffi, GoogleTest, ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZQ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZQ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZQ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZQ_MINGW_TRIPLET}-windres)

# Try-compile projects re-read this file; hand them the same dependency list.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZQ_WINDOWS_DEPS_FILE)
set(ZQ_WINDOWS_DEPS_PREFIXES "")
if(ZQ_WINDOWS_DEPS_FILE)
    include("${ZQ_WINDOWS_DEPS_FILE}")
endif()

# Libraries, headers and packages come only from the mingw sysroot and the cross-built
# dependencies, never from the host; programs (code generators) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZQ_MINGW_TRIPLET} ${ZQ_WINDOWS_DEPS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config, too, sees only the Windows .pc files, never the host's.
set(ZQ_PKG_CONFIG_LIBDIR /usr/${ZQ_MINGW_TRIPLET}/lib/pkgconfig)
foreach(prefix IN LISTS ZQ_WINDOWS_DEPS_PREFIXES)
    list(PREPEND ZQ_PKG_CONFIG_LIBDIR ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" ZQ_PKG_CONFIG_LIBDIR "${ZQ_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_LIBDIR} "${ZQ_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")

# Everything links statically (libgcc, libstdc++, winpthread, zlib, ICU, ...), so the .exe
# (and any .dll) files run under Wine or on a bare Windows without extra DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# A program with ENABLE_EXPORTS exports its functions, so they can be looked up by name at run
# time, as --export-dynamic does on Linux.
set(CMAKE_EXE_EXPORTS_C_FLAG "-Wl,--export-all-symbols")
set(CMAKE_EXE_EXPORTS_CXX_FLAG "-Wl,--export-all-symbols")

# Tests run under Wine, through a wrapper that keeps a private prefix in the build tree
# (`make test-windows` makes it first and stops its Wine processes afterwards).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    get_filename_component(ZQ_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run" ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ZQ_WINE_RUN};--prefix;${CMAKE_BINARY_DIR}/wine")
endif()
# List the tests when CTest runs (under Wine), not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
