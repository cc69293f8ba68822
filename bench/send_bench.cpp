// Script sends between objects: a button's handler sends a message to another button of its
// card 100,000 times, each send resolving the object reference and running the target's handler
// along its message path; and the same number of plain handler calls within one object, to show
// what the send itself costs.
#include <benchmark/benchmark.h>

#include <string>

#include "apps/common/engine_session.h"
#include "apps/common/object_outline.h"
#include "engine/objects/object.h"
#include "engine/script/exec_context.h"
#include "foundation/name.h"

namespace {

const char16_t kOutline[] =
    u"%stack \"Main\"\n"
    u"%%card \"C\"\n"
    u"%%%button \"Target\"\n"
    u"local sCount\n"
    u"on ping\n"
    u"  add 1 to sCount\n"
    u"end ping\n"
    u"%%%button \"Caller\"\n"
    u"on sendAll n\n"
    u"  repeat n times\n"
    u"    send \"ping\" to button \"Target\"\n"
    u"  end repeat\n"
    u"end sendAll\n"
    u"on callAll n\n"
    u"  repeat n times\n"
    u"    ping\n"
    u"  end repeat\n"
    u"end callAll\n"
    u"on ping\n"
    u"end ping\n";

// The engine opens once for the process, with the outline built in it: benchmark runs a case
// several times, and an engine that closed does not open again.
QVObject* Caller(benchmark::State& state) {
    static QVObject* const caller = []() -> QVObject* {
        gAppProgramName = "send_bench";
        static char program[] = "send_bench";
        static char* argv[] = {program};
        if (!StartEngine(1, argv)) return nullptr;
        int line = 0;
        std::string error;
        return BuildObjectOutline(kOutline, line, error) ? FindOutlineObject("Main/C/Caller")
                                                         : nullptr;
    }();
    if (caller == nullptr) state.SkipWithError("the engine or the outline did not start");
    return caller;
}

void RunFromCaller(benchmark::State& state, const char* message) {
    QVObject* caller = Caller(state);
    if (caller == nullptr) return;
    char count[] = "100000";
    char* texts[] = {count};
    ParameterList parameters;
    QVAutoNameRef name;
    QVAutoStringRef text;
    if (!parameters.Append(texts, 1) || !CreateUtf8String(message, text) ||
        !QVNameCreate(text, name.Out())) {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state) {
        uint32_t status = caller->SendMessage(name, parameters.first, true, false, false);
        if (status != kQVExecStatusNormal) {
            state.SkipWithError("the handler failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_SendToAnotherObject(benchmark::State& state) {
    RunFromCaller(state, "sendAll");
}
BENCHMARK(BM_SendToAnotherObject)->Unit(benchmark::kMillisecond);

void BM_CallInTheSameObject(benchmark::State& state) {
    RunFromCaller(state, "callAll");
}
BENCHMARK(BM_CallInTheSameObject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
