/* The C library the foreign-call tests bind by full path: fixed signatures of every width,
   many register arguments, out and inout parameters, variadic calls and a callback. */
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

/* Each takes the lowest value of its type and one, so that a wrongly widened or truncated
   argument or result shows. */
EXPORT int8_t add_s8(int8_t a, int8_t b) { return (int8_t)(a + b); }
EXPORT uint8_t add_u8(uint8_t a, uint8_t b) { return (uint8_t)(a + b); }
EXPORT int16_t add_s16(int16_t a, int16_t b) { return (int16_t)(a + b); }
EXPORT uint16_t add_u16(uint16_t a, uint16_t b) { return (uint16_t)(a + b); }
EXPORT int32_t add_s32(int32_t a, int32_t b) { return a + b; }
EXPORT uint32_t add_u32(uint32_t a, uint32_t b) { return a + b; }
EXPORT int64_t add_s64(int64_t a, int64_t b) { return a + b; }
EXPORT uint64_t add_u64(uint64_t a, uint64_t b) { return a + b; }
EXPORT float add_float(float a, float b) { return a + b; }
EXPORT double add_double(double a, double b) { return a + b; }

/* Positional weights: an argument passed in the wrong place changes the sum. */
EXPORT int64_t weigh_ints(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f,
                          int64_t g, int64_t h) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
EXPORT double weigh_doubles(double a, double b, double c, double d, double e, double f, double g,
                            double h, double i, double j) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

EXPORT void out_s32(int32_t* r_value) { *r_value = 42; }
EXPORT void touch_two(int32_t* r_first, int32_t* r_second) {
    *r_first = 1;
    *r_second = 2;
}
EXPORT void twice_double(double* x_value) { *x_value *= 2; }
EXPORT int32_t divide(int32_t a, int32_t b, int32_t* r_remainder) {
    *r_remainder = a % b;
    return a / b;
}

/* Variadic arguments arrive promoted: the integers as int, the float as double. */
EXPORT int32_t sum_ints(int32_t count, ...) {
    va_list args;
    va_start(args, count);
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum = sum * 10 + va_arg(args, int);
    va_end(args);
    return sum;
}
EXPORT double sum_doubles(int32_t count, ...) {
    va_list args;
    va_start(args, count);
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += va_arg(args, double);
    va_end(args);
    return sum;
}

EXPORT int32_t apply(int32_t (*f)(int32_t), int32_t x) { return f(x) + 1; }

EXPORT int64_t sum32(int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5, int64_t a6,
                     int64_t a7, int64_t a8, int64_t a9, int64_t a10, int64_t a11, int64_t a12,
                     int64_t a13, int64_t a14, int64_t a15, int64_t a16, int64_t a17, int64_t a18,
                     int64_t a19, int64_t a20, int64_t a21, int64_t a22, int64_t a23, int64_t a24,
                     int64_t a25, int64_t a26, int64_t a27, int64_t a28, int64_t a29, int64_t a30,
                     int64_t a31, int64_t a32) {
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16 +
           a17 + a18 + a19 + a20 + a21 + a22 + a23 + a24 + a25 + a26 + a27 + a28 + a29 + a30 +
           a31 + 32 * a32;
}

/* C strings: the length in units, which differs by encoding for non-ASCII text, and a buffer
   from malloc that the result value owns and frees. */
EXPORT int32_t units_native(const char* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}
EXPORT int32_t units_wide(const uint16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}
EXPORT int32_t units_utf8(const char* text) { return units_native(text); }
EXPORT char* make_utf8(void) {
    static const char text[] = "caf\xc3\xa9";
    char* copy = (char*)malloc(sizeof text);
    for (unsigned i = 0; i < sizeof text; ++i) copy[i] = text[i];
    return copy;
}
