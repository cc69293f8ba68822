// Invariants: checked in the debug and sanitizer builds, free in release builds (NDEBUG).
//
// QV_ASSERT guards what the code already knows, such as the kind of an object before it is cast
// to its class; it is never a check of outside input, which fails with a status instead.
#pragma once

#ifdef NDEBUG
#define QV_ASSERT(condition) ((void)0)
#else
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void QVAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

#define QV_ASSERT(condition) \
    ((condition) ? (void)0 : QVAssertFailed(#condition, __FILE__, __LINE__))
#endif
