// What the benchmarks report as memory held: the bytes the heap hands out now.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// 0 where the C library does not say.
inline double ZQHeapInUse() {
#if defined(__GLIBC__)
    struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}
