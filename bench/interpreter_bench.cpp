// The bytecode interpreter: plain instructions per second in a straight line of assigns and in
// a line of taken conditional jumps (the goal is at least 50 million plain instructions a
// second), handler calls per second between builder handlers, and fetching one handler value
// again and again, through the call and in bytecode (no allocation after the first).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_check.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"
#include "tests/support/module_builder.h"
#include "vm/module.h"
#include "vm/script.h"

namespace {

constexpr uint32_t kLine = 4096;

struct Machine {
    Machine() { ZQ_BENCH_CHECK(QVInitialize() && QVSInitialize() && QVScriptInitialize()); }
};

void Start() {
    static Machine machine;
}

// A module "bench.NAME" whose exported handler Run(x as any) has the code; made usable and
// instanced once per benchmark.
struct Loaded {
    QVAutoScriptModuleRefArray modules;
    QVScriptInstance* instance = nullptr;
    QVScriptModule* module = nullptr;

    ~Loaded() { QVScriptReleaseInstance(instance); }

    void Load(const QVTestModuleBuilder& b) {
        QVTestBytes bytes = b.Bytes();
        QVAutoDataRef data;
        ZQ_BENCH_CHECK(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        ZQ_BENCH_CHECK(QVScriptCreateModulesFromData(data, modules));
        module = modules[modules.Count() - 1];
        ZQ_BENCH_CHECK(QVScriptEnsureModuleIsUsable(module));
        ZQ_BENCH_CHECK(QVScriptCreateInstanceOfModule(module, instance));
    }

    void Run(benchmark::State& state, uint64_t per_call) {
        QVValueRef argument = QVValueRetain(kQVFalse);
        for (auto _ : state) {
            QVValueRef result = nullptr;
            ZQ_BENCH_CHECK(
                QVScriptCallHandlerOfInstance(instance, QVNAME("Run"), &argument, 1, &result));
            QVValueRelease(result);
        }
        QVValueRelease(argument);
        state.SetItemsProcessed(int64_t(state.iterations() * per_call));
    }
};

QVTestModuleBuilder Base(const char* name, uint32_t& r_any) {
    QVTestModuleBuilder b(name);
    uint32_t builtin = b.Dependency("__builtin__");
    b.External(b.Import(builtin, kQVTestDefType, "any"), "any");
    r_any = b.DefinedType(0);
    return b;
}

// kLine assigns between temporaries, then a return.
void BM_AssignLine(benchmark::State& state) {
    Start();
    uint32_t any;
    QVTestModuleBuilder b = Base("bench.assign", any);
    QVTestCode code;
    code.Assign(1, 0);
    for (uint32_t i = 1; i < kLine; ++i)
        code.Assign(1 + i % 8, i % 8);
    code.Return(1);
    b.Export("Run", b.Handler(b.HandlerType({{0, any, "x"}}, any), code.Bytes(), "Run"));
    Loaded loaded;
    loaded.Load(b);
    loaded.Run(state, kLine + 1);
}
BENCHMARK(BM_AssignLine)->Unit(benchmark::kMicrosecond);

// kLine conditional jumps on false, each taken to the next.
void BM_ConditionalJumpLine(benchmark::State& state) {
    Start();
    uint32_t any;
    QVTestModuleBuilder b = Base("bench.jump", any);
    QVTestCode code;
    for (uint32_t i = 0; i < kLine; ++i) {
        QVTestCode::Label next = code.NewLabel();
        code.JumpIfFalse(0, next).Bind(next);
    }
    code.Return(0);
    b.Export("Run", b.Handler(b.HandlerType({{0, any, "x"}}, any), code.Bytes(), "Run"));
    Loaded loaded;
    loaded.Load(b);
    loaded.Run(state, kLine + 1);
}
BENCHMARK(BM_ConditionalJumpLine)->Unit(benchmark::kMicrosecond);

// 1024 invokes of a handler that returns its argument.
void BM_HandlerCalls(benchmark::State& state) {
    Start();
    uint32_t any;
    QVTestModuleBuilder b = Base("bench.calls", any);
    uint32_t signature = b.HandlerType({{0, any, "x"}}, any);
    QVTestCode leaf;
    leaf.Return(0);
    uint32_t callee = b.Handler(signature, leaf.Bytes(), "Leaf");
    QVTestCode code;
    const uint32_t calls = 1024;
    for (uint32_t i = 0; i < calls; ++i)
        code.Op(6, {callee, 1, 0});
    code.Return(1);
    b.Export("Run", b.Handler(signature, code.Bytes(), "Run"));
    Loaded loaded;
    loaded.Load(b);
    loaded.Run(state, calls);
}
BENCHMARK(BM_HandlerCalls)->Unit(benchmark::kMicrosecond);

// The same handler value asked for again and again from C.
void BM_EvaluateHandler(benchmark::State& state) {
    Start();
    uint32_t any;
    QVTestModuleBuilder b = Base("bench.value", any);
    QVTestCode code;
    code.Return(0);
    uint32_t handler = b.Handler(b.HandlerType({{0, any, "x"}}, any), code.Bytes(), "Run");
    b.Export("Run", handler);
    // Other handlers around it, so the search has something to pass.
    for (int i = 0; i < 15; ++i)
        b.Handler(b.HandlerType({{0, any, "x"}}, any), code.Bytes(), "Other" + std::to_string(i));
    Loaded loaded;
    loaded.Load(b);
    QVScriptDefinition* definition = loaded.module->record.definitions[handler];
    for (int i = 1; i < 16; ++i) {
        QVHandlerRef value;
        ZQ_BENCH_CHECK(QVScriptEvaluateHandlerOfInstance(
            loaded.instance, loaded.module->record.definitions[handler + i], value));
    }
    for (auto _ : state) {
        QVHandlerRef value;
        ZQ_BENCH_CHECK(QVScriptEvaluateHandlerOfInstance(loaded.instance, definition, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_EvaluateHandler);

// kLine fetches of one handler value in bytecode.
void BM_FetchHandlerLine(benchmark::State& state) {
    Start();
    uint32_t any;
    QVTestModuleBuilder b = Base("bench.fetch", any);
    QVTestCode leaf;
    leaf.Return(0);
    uint32_t callee = b.Handler(b.HandlerType({{0, any, "x"}}, any), leaf.Bytes(), "Leaf");
    QVTestCode code;
    for (uint32_t i = 0; i < kLine; ++i)
        code.Op(8, {1, callee});
    code.Return(1);
    b.Export("Run", b.Handler(b.HandlerType({{0, any, "x"}}, any), code.Bytes(), "Run"));
    Loaded loaded;
    loaded.Load(b);
    loaded.Run(state, kLine);
}
BENCHMARK(BM_FetchHandlerLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
