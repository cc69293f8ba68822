// A benchmark whose setup or step failed would measure nothing: it stops loudly instead.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZQ_BENCH_CHECK(call) \
    ((call)                  \
         ? (void)0           \
         : (std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #call), std::abort()))
