// Foreign calls: int add(int, int) called directly, through a shim and through libffi, from
// builder code through libffi, a variadic call (its call interface prepared per call), and C
// calling back into a builder handler through its function pointer.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/foreign.h"
#include "foundation/foundation.h"
#include "foundation/handler.h"
#include "foundation/system/system.h"
#include "tests/support/module_builder.h"
#include "vm/foreign.h"
#include "vm/module.h"
#include "vm/script.h"

#ifdef _WIN32
// Exported so that the name can be looked up in the running program, and kept out of line so that
// a call by name in this file stays a real call.
#define ZQ_BENCH_EXPORT __declspec(dllexport) __attribute__((noinline))
#else
#define ZQ_BENCH_EXPORT __attribute__((visibility("default"), noinline))
#endif

extern "C" {

// The program's own exports, which bare-name bindings find.
ZQ_BENCH_EXPORT int32_t ZQBenchAdd(int32_t a, int32_t b) {
    return a + b;
}

// Adds up count integers from the variable arguments. Nothing here checks count, so the caller
// must pass at least that many int32_t values after it: count 3 followed by 1, 2, 3 gives 6.
ZQ_BENCH_EXPORT int32_t ZQBenchSum(int32_t count, ...) {
    va_list args;
    va_start(args, count);
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += va_arg(args, int32_t);
    va_end(args);
    return sum;
}

}  // extern "C"

namespace {

// Has the uniform shape of a shim: each entry of arguments points at the storage of one int32_t,
// and the sum is written to storage the caller supplies through result. The types must match those
// declared for F in Bench.
void AddShim(void* result, void** arguments) {
    *static_cast<int32_t*>(result) =
        ZQBenchAdd(*static_cast<int32_t*>(arguments[0]), *static_cast<int32_t*>(arguments[1]));
}
// Entry 0 is what the binding "0" in BM_AddThroughShim refers to. Bench sets shim_count to 1, so
// the closing null is not counted as a shim.
const QVScriptBuiltinShim kShims[] = {AddShim, nullptr};

// A module with the foreign handlers F (bound as given), Sum (variadic), the builder handler
// Same (answers its argument) and the exported builder handler CallF (answers F of its two
// arguments), made usable, with its instance.
struct Bench {
    // The module and the instance belong to Bench, which releases both.
    QVScriptModule* module = nullptr;
    QVScriptInstance* instance = nullptr;
    // The three definitions are taken from the module's own table and are not released here; use
    // them only while the Bench lives.
    QVScriptDefinition* add = nullptr;
    QVScriptDefinition* sum = nullptr;
    QVScriptDefinition* same = nullptr;

    // Builds the module in memory, loads it from its bytes and picks out the definitions the
    // benchmarks need. The binding string alone decides how F reaches ZQBenchAdd. Any failure
    // aborts, since no timing would mean anything after it.
    explicit Bench(const char* binding) {
        // A function-local static, so the libraries are started once per process however many
        // Bench objects are made; the destructor does not shut them down.
        static const bool started = QVInitialize() && QVSInitialize() && QVScriptInitialize();
        if (!started) std::abort();
        QVTestModuleBuilder b(std::string("bench.foreign.") + binding);
        uint32_t builtin = b.Dependency("__builtin__");
        uint32_t any = b.DefinedType(b.External(b.Import(builtin, kQVTestDefType, "any"), "any"));
        uint32_t s32 = b.ForeignType("QVForeignSInt32TypeInfo");
        uint32_t add_at = b.ForeignHandler(
            b.ForeignHandlerType({{0, s32, "a"}, {0, s32, "b"}}, s32), binding, "F");
        uint32_t sum_at = b.ForeignHandler(
            b.ForeignHandlerType({{0, s32, "count"}, {3, any, "rest"}}, s32), "ZQBenchSum", "Sum");
        // The parameter x is register 0, so returning register 0 answers the argument unchanged.
        uint32_t same_at =
            b.Handler(b.HandlerType({{0, s32, "x"}}, s32), QVTestCode().Return(0).Bytes(), "Same");
        QVTestCode call_f;
        // Parameters a and b are registers 0 and 1 and the local sum is register 2. The operands
        // name F's definition, then the register for the result, then the two arguments: CallF(20,
        // 22) puts 42 in register 2 and returns it.
        call_f.Op(6, {{add_at, false}, {2, false}, {0, false}, {1, false}}).Return(2);
        uint32_t call_at = b.Handler(b.HandlerType({{0, s32, "a"}, {0, s32, "b"}}, s32),
                                     call_f.Bytes(), "CallF", {{s32, "sum"}});
        b.Export("CallF", call_at);
        QVTestBytes bytes = b.Bytes();
        QVAutoDataRef data;
        // The order matters: the module is created from the data, made usable, and only then given
        // an instance. The chain stops at the first step that fails.
        if (!QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()) ||
            !QVScriptCreateModuleFromData(data, module) || !QVScriptEnsureModuleIsUsable(module) ||
            !QVScriptCreateInstanceOfModule(module, instance))
            std::abort();
        // Filled in before the constructor returns, so the table is in place before a benchmark
        // can call F.
        module->shim_table = kShims;
        module->shim_count = 1;
        // The indexes the builder handed out are also the indexes into the loaded module's
        // definitions.
        add = module->record.definitions[add_at];
        sum = module->record.definitions[sum_at];
        same = module->record.definitions[same_at];
    }
    ~Bench() {
        // The instance goes first, as it was made from the module.
        QVScriptReleaseInstance(instance);
        QVScriptReleaseModule(module);
    }
};

// Wraps n as a foreign 32-bit value. The caller owns the result and must release it.
QVValueRef Int(int32_t n) {
    QVValueRef value = nullptr;
    if (!QVForeignValueCreate(QVForeignSInt32TypeInfo(), &n, value)) std::abort();
    return value;
}

void BM_AddDirect(benchmark::State& state) {
    // A volatile pointer is read again for every call, so the compiler cannot assume its target
    // and fold the addition away.
    int32_t (*volatile add)(int32_t, int32_t) = ZQBenchAdd;
    // Each call takes its argument from the running total, so no call can be skipped or moved out
    // of the loop: the total goes 0, 1, 3, 7, 15 and then rises by 8 a time.
    int32_t total = 0;
    for (auto _ : state)
        total += add(total & 7, 1);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_AddDirect);

// Times one call of F from C++, 20 + 22, by whichever route the binding selects. The same two
// argument values serve every iteration, while each result is new and is released inside the timed
// loop, so that cost is part of the figure.
void CallAdd(benchmark::State& state, const char* binding) {
    Bench bench(binding);
    QVValueRef arguments[] = {Int(20), Int(22)};
    // One slot for each argument.
    QVValueRef outs[2] = {};
    for (auto _ : state) {
        QVValueRef result = nullptr;
        if (!QVScriptInvokeForeignHandler(bench.instance, bench.add, arguments, 2, outs, result))
            std::abort();
        QVValueRelease(result);
    }
    for (QVValueRef a : arguments)
        QVValueRelease(a);
}

void BM_AddThroughShim(benchmark::State& state) {
    CallAdd(state, "0");
}
BENCHMARK(BM_AddThroughShim);

void BM_AddThroughLibffi(benchmark::State& state) {
    CallAdd(state, "ZQBenchAdd");
}
BENCHMARK(BM_AddThroughLibffi);

// Calls CallF by name, and its code in turn calls F. Set against BM_AddThroughLibffi, the
// difference is the cost of entering and running the builder handler.
void BM_AddFromBuilderCode(benchmark::State& state) {
    Bench bench("ZQBenchAdd");
    QVNameRef name = QVNAME("CallF");
    QVValueRef arguments[] = {Int(20), Int(22)};
    for (auto _ : state) {
        QVValueRef result = nullptr;
        if (!QVScriptCallHandlerOfInstance(bench.instance, name, arguments, 2, &result))
            std::abort();
        QVValueRelease(result);
    }
    for (QVValueRef a : arguments)
        QVValueRelease(a);
}
BENCHMARK(BM_AddFromBuilderCode);

void BM_VariadicCall(benchmark::State& state) {
    Bench bench("ZQBenchAdd");
    // The first value is the count and must agree with the number of values after it: 3, then 1, 2
    // and 3, which sum to 6.
    QVValueRef arguments[] = {Int(3), Int(1), Int(2), Int(3)};
    QVValueRef outs[4] = {};
    for (auto _ : state) {
        QVValueRef result = nullptr;
        if (!QVScriptInvokeForeignHandler(bench.instance, bench.sum, arguments, 4, outs, result))
            std::abort();
        QVValueRelease(result);
    }
    for (QVValueRef a : arguments)
        QVValueRelease(a);
}
BENCHMARK(BM_VariadicCall);

void BM_CallbackIntoBuilderHandler(benchmark::State& state) {
    Bench bench("ZQBenchAdd");
    QVHandlerRef handler = nullptr;
    void* function = nullptr;
    // Two steps lead to a C function: the definition is evaluated in the instance to get a handler
    // value, then the handler is asked for a native function pointer.
    if (!QVScriptEvaluateHandlerOfInstance(bench.instance, bench.same, handler) ||
        !QVHandlerGetFunctionPtr(handler, function))
        std::abort();
    // The cast is unchecked, so this signature must match the type given to Same in Bench: one
    // signed 32-bit parameter and the same result.
    auto same = reinterpret_cast<int32_t (*)(int32_t)>(function);
    int32_t total = 0;
    for (auto _ : state)
        total += same(total & 7);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_CallbackIntoBuilderHandler);

}  // namespace

BENCHMARK_MAIN();
