/*
 * Times calls across the border between handler values and C, in both directions. One benchmark
 * turns a handler into a C function pointer and calls it, which lands in Compare; the other calls
 * the C library's pow through libffi, exporting two numbers and importing the result. Both
 * describe the call with a type made by Signature, and create their handler or numbers before the
 * loop. The values are released by hand at the end, while the foundation is still up.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Builds a handler type whose parameters all share one type and are passed in. The array holds two
// fields, so count must not exceed 2. The caller owns the returned type and releases it.
QVTypeInfoRef Signature(QVTypeInfoRef parameter, uint32_t count, QVTypeInfoRef result) {
    QVHandlerTypeFieldInfo fields[2] = {{parameter, kQVHandlerTypeFieldModeIn},
                                        {parameter, kQVHandlerTypeFieldModeIn}};
    QVTypeInfoRef type = nullptr;
    ZQ_BENCH_CHECK(QVHandlerTypeInfoCreate(fields, int32_t(count), result, type));
    return type;
}

// Each argument's contents are a pointer, so the first dereference gives the int's address and the
// second the int. With 1 and 2 the result is kQVMinusOne, retained before it is handed out.
bool Compare(void*, QVValueRef* arguments, uint32_t, QVValueRef& r_result) {
    int left = **static_cast<int**>(QVForeignValueGetContentsPtr(arguments[0]));
    int right = **static_cast<int**>(QVForeignValueGetContentsPtr(arguments[1]));
    r_result = QVValueRetain(left < right ? kQVMinusOne : left > right ? kQVOne : kQVZero);
    return true;
}

// One call of C code into a handler value: two pointers in, an int out.
void BM_ClosureCall(benchmark::State& state) {
    Foundation foundation;
    QVTypeInfoRef signature = Signature(kQVPointerTypeInfo, 2, kQVCSIntTypeInfo);
    const QVHandlerCallbacks callbacks = {0, nullptr, Compare, nullptr};
    QVHandlerRef handler;
    ZQ_BENCH_CHECK(QVHandlerCreate(signature, &callbacks, nullptr, handler));
    void* function = nullptr;
    ZQ_BENCH_CHECK(QVHandlerGetFunctionPtr(handler, function));
    // The cast has to agree with the signature above, two pointers in and an int out, since the
    // compiler cannot check it.
    auto compare = reinterpret_cast<int (*)(const void*, const void*)>(function);
    int a = 1, b = 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(compare(&a, &b));
    // Kept until the loop is over, because the function pointer was obtained from this handler.
    QVValueRelease(handler);
    QVValueRelease(signature);
}
BENCHMARK(BM_ClosureCall);

// A foreign call through the signature's cached call interface, the numbers exported and the
// result imported.
void BM_CachedForeignCall(benchmark::State& state) {
    Foundation foundation;
    QVTypeInfoRef signature = Signature(kQVDoubleTypeInfo, 2, kQVDoubleTypeInfo);
    const QVForeignTypeDescriptor* real = QVForeignTypeInfoGetDescriptor(kQVDoubleTypeInfo);
    QVNumberRef base, exponent;
    ZQ_BENCH_CHECK(QVNumberCreateWithReal(2, base));
    ZQ_BENCH_CHECK(QVNumberCreateWithReal(0.5, exponent));
    // std::pow is overloaded; the declared pointer type selects the version for doubles.
    double (*power)(double, double) = std::pow;
    for (auto _ : state) {
        ffi_cif* cif;
        // Fetched in every iteration on purpose, so that the lookup of the cached interface counts
        // towards the time.
        ZQ_BENCH_CHECK(QVHandlerTypeInfoGetLayoutType(signature, kQVForeignAbiDefault, cif));
        double x, y, result;
        real->doexport(real, base, false, &x);
        real->doexport(real, exponent, false, &y);
        // libffi takes the addresses of the arguments, not their values. Here x is 2 and y is 0.5,
        // so result becomes about 1.41421.
        void* arguments[] = {&x, &y};
        ffi_call(cif, FFI_FN(power), &result, arguments);
        QVValueRef imported;
        real->doimport(real, &result, false, imported);
        // Each import yields a value to release; without this the loop would leak one per
        // iteration.
        QVValueRelease(imported);
    }
    QVValueRelease(base);
    QVValueRelease(exponent);
    QVValueRelease(signature);
}
BENCHMARK(BM_CachedForeignCall);

}  // namespace
