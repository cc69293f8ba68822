// One step of a compiled counting loop in builder code ("repeat with i = 1 to N" / "add i to
// s") and its shares: the whole step (the "__builtin__" condition and iterate routines and the
// arithmetic module's add, each through its foreign handler and shim), the loop without the
// add (so the add's foreign call is the difference), one foreign call of a routine that
// allocates nothing, and the add routine called from C (the share of making its number).
// bench/builder-loop-ratios compares the whole loop with other languages.
#include <benchmark/benchmark.h>

#include "bench/bench_check.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/number.h"
#include "foundation/system/system.h"
#include "tests/support/module_builder.h"
#include "vm/module.h"
#include "vm/modules/numbers.h"
#include "vm/script.h"

namespace {

constexpr int32_t kSteps = 1000;

struct Machine {
    Machine() { ZQ_BENCH_CHECK(QVInitialize() && QVSInitialize() && QVScriptInitialize()); }
};

void Start() {
    static Machine machine;
}

// Run(count) in a module that imports the loop routines: r0 count, r1 sum, r2 counter, r3
// step, r4 the condition, r5 scratch.
struct Loop {
    QVAutoScriptModuleRefArray modules;
    QVScriptInstance* instance = nullptr;

    Loop(const char* name, bool add, bool counted) {
        QVTestModuleBuilder b(name);
        uint32_t builtin = b.Dependency("__builtin__");
        uint32_t arithmetic = b.Dependency("com.tessaly.arithmetic");
        uint32_t any = b.DefinedType(b.External(b.Import(builtin, kQVTestDefType, "any"), "any"));
        uint32_t opt = b.OptionalType(any);
        auto handler = [&](uint32_t module, const char* routine) {
            return b.External(b.Import(module, kQVTestDefHandler, routine), routine);
        };
        uint32_t condition = handler(builtin, "RepeatUpToCondition");
        uint32_t iterate = handler(builtin, "RepeatUpToIterate");
        uint32_t counted_step = handler(builtin, "RepeatCounted");
        uint32_t add_number = handler(arithmetic, "QVArithmeticExecAddNumberToNumber");
        uint32_t zero = b.Value(QVTestValue::Integer(0));
        uint32_t one = b.Value(QVTestValue::Integer(1));
        QVTestCode code;
        QVTestCode::Label top = code.NewLabel(), done = code.NewLabel();
        code.AssignConstant(1, zero).AssignConstant(2, one).AssignConstant(3, one);
        if (counted) {
            code.Assign(2, 0).Bind(top).Op(6, {counted_step, 4, 2}).JumpIfFalse(4, done);
        } else {
            code.Bind(top).Op(6, {condition, 4, 2, 0}).JumpIfFalse(4, done);
            if (add) code.Op(6, {add_number, 5, 2, 1});
            code.Op(6, {iterate, 2, 2, 3});
        }
        code.Jump(top).Bind(done).Return(1);
        uint32_t run = b.Handler(b.HandlerType({{0, any, "count"}}, opt), code.Bytes(), "Run",
                                 {{opt, "s"}, {opt, "i"}, {opt, "step"}});
        b.Export("Run", run);
        QVTestBytes bytes = b.Bytes();
        QVAutoDataRef data;
        ZQ_BENCH_CHECK(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        ZQ_BENCH_CHECK(QVScriptCreateModulesFromData(data, modules));
        QVScriptModule* module = modules[modules.Count() - 1];
        ZQ_BENCH_CHECK(QVScriptEnsureModuleIsUsable(module));
        ZQ_BENCH_CHECK(QVScriptCreateInstanceOfModule(module, instance));
    }
    ~Loop() { QVScriptReleaseInstance(instance); }

    void Run(benchmark::State& state) {
        QVNumberRef count;
        ZQ_BENCH_CHECK(QVNumberCreateWithInteger(kSteps, count));
        for (auto _ : state) {
            QVValueRef argument = count;
            QVValueRef result = nullptr;
            ZQ_BENCH_CHECK(
                QVScriptCallHandlerOfInstance(instance, QVNAME("Run"), &argument, 1, &result));
            QVValueRelease(result);
        }
        QVValueRelease(count);
        state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
    }
};

// Condition, add and iterate: one step of the compiled loop.
void BM_LoopStep(benchmark::State& state) {
    Start();
    Loop loop("bench.step", true, false);
    loop.Run(state);
}
BENCHMARK(BM_LoopStep)->Unit(benchmark::kMicrosecond);

// Condition and iterate only: the step less the add's call.
void BM_LoopStepWithoutAdd(benchmark::State& state) {
    Start();
    Loop loop("bench.stepnoadd", false, false);
    loop.Run(state);
}
BENCHMARK(BM_LoopStepWithoutAdd)->Unit(benchmark::kMicrosecond);

// One foreign call per step of a routine that makes no value (an inout uint): the dispatch and
// shim share of a call.
void BM_CountedStep(benchmark::State& state) {
    Start();
    Loop loop("bench.counted", false, true);
    loop.Run(state);
}
BENCHMARK(BM_CountedStep)->Unit(benchmark::kMicrosecond);

// The add routine from C: reading two numbers and making the new one.
void BM_AddRoutineAlone(benchmark::State& state) {
    Start();
    QVNumberRef one, sum;
    ZQ_BENCH_CHECK(QVNumberCreateWithInteger(1, one) && QVNumberCreateWithInteger(0, sum));
    for (auto _ : state) {
        for (int32_t i = 0; i < kSteps; ++i)
            QVArithmeticExecAddNumberToNumber(one, &sum);
        benchmark::DoNotOptimize(sum);
    }
    QVValueRelease(one);
    QVValueRelease(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_AddRoutineAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
