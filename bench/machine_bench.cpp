// The builder-language machine: starting it with every built-in module, and reading plus
// validating a large module (10,000 definitions, 1 MB of bytecode).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"
#include "tests/support/module_builder.h"
#include "vm/script.h"

namespace {

// The static is set on the first call only, so both benchmarks may call this and share one start.
// Nothing here shuts these layers down again.
void Start() {
    static const bool started = QVInitialize() && QVSInitialize();
    if (!started) std::abort();
}

void BM_ScriptInitialize(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        if (!QVScriptInitialize()) std::abort();
        state.PauseTiming();
        // Undoes the start outside the timed part, so that each pass measures a full start and not
        // a repeated call on a running machine.
        QVScriptFinalize();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScriptInitialize)->Unit(benchmark::kMicrosecond);

// 10,000 handlers of about 105 bytes each: assigns, a loop back with a conditional jump,
// constants and an invoke of the next handler.
QVTestBytes LargeModule() {
    QVTestModuleBuilder b("bench.large");
    uint32_t builtin = b.Dependency("__builtin__");
    // This external is definition 0, which DefinedType(0) below refers to. The handlers follow as
    // definitions 1 to 9999, making 10,000.
    b.External(b.Import(builtin, kQVTestDefType, "any"), "any");
    uint32_t any = b.DefinedType(0);
    uint32_t signature = b.HandlerType({{0, any, "x"}, {0, any, "y"}}, any);
    b.Value(QVTestValue::Integer(7));
    b.Value(QVTestValue::String("text"));
    const uint32_t handlers = 9999;
    for (uint32_t i = 0; i < handlers; ++i) {
        QVTestCode code;
        QVTestCode::Label top = code.NewLabel(), out = code.NewLabel();
        code.Bind(top);
        // For k from 0 to 7 this writes registers 2 to 10, taking parameters 0 and 1 and the two
        // constants in turn.
        for (int k = 0; k < 8; ++k)
            code.Assign(2 + k, k % 2).AssignConstant(3 + k, k % 2);
        // The invoke's first operand is a definition index: handler 0 names definition 2, and the
        // last, i = 9998, wraps round to definition 1.
        code.JumpIfFalse(2, out).Op(6, {1 + (i + 1) % handlers, 4, 2, 3}).Jump(top);
        for (int k = 0; k < 10; ++k)
            code.Op(10, {5, 6, 7, 8, 9});
        code.Bind(out).Return(2);
        b.Handler(signature, code.Bytes(), "h" + std::to_string(i), {{any, "local"}});
    }
    return b.Bytes();
}

void BM_ReadAndValidateLargeModule(benchmark::State& state) {
    Start();
    if (!QVScriptInitialize()) std::abort();
    // Built once, before the loop, so that only reading, validating and releasing are timed.
    QVTestBytes bytes = LargeModule();
    QVAutoDataRef data;
    if (!QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out())) std::abort();
    for (auto _ : state) {
        QVScriptModule* module;
        if (!QVScriptCreateModuleFromData(data, module) || !QVScriptEnsureModuleIsUsable(module))
            std::abort();
        QVScriptReleaseModule(module);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["module_bytes"] = double(bytes.size());
    // Closes only the script machine. `data` is released after this, at the end of the scope,
    // which works because Start leaves the foundation running.
    QVScriptFinalize();
}
BENCHMARK(BM_ReadAndValidateLargeModule)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
