// Chunk expressions through the interpreter loop: item 2 of line i for every line of a
// 20000-line text, a put into item 2 of every line of it, and repeat for each line over 1 MB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_check.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"

namespace {

// One object that runs its own handlers.
class ScriptObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
    // Only this object's own handlers are searched; a name not found among them is reported as not
    // handled, which Send treats as a failure.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) != kQVExecStatusNormal)
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }
    QVHandlerList handlers;
};

const char kScript[] =
    "global gLines, gMegabyte\n"
    "on setup\n"
    "  put empty into gLines\n"
    "  repeat with i = 1 to 20000\n"
    "    put \"line\" && i & \",field\" & i & \",x\" & return after gLines\n"
    "  end repeat\n"
    "  put empty into gMegabyte\n"
    "  repeat with i = 1 to 26609\n"
    "    put \"this is line number\" && i && \"of the text\" & return after gMegabyte\n"
    "  end repeat\n"
    "end setup\n"
    "on lookup\n"
    "  put 0 into n\n"
    "  repeat with i = 1 to 20000\n"
    "    put item 2 of line i of gLines into x\n"
    "    add the number of chars of x to n\n"
    "  end repeat\n"
    "end lookup\n"
    "on putlines\n"
    "  put gLines into t\n"
    "  repeat with i = 1 to 20000\n"
    "    put \"z\" into item 2 of line i of t\n"
    "  end repeat\n"
    "end putlines\n"
    "on eachline\n"
    "  put 0 into n\n"
    "  repeat for each line l in gMegabyte\n"
    "    add the number of chars of l to n\n"
    "  end repeat\n"
    "end eachline\n";

// Anything but a normal end aborts the process, so a handler stopped by a script error can't pass
// for a fast one.
void Send(ScriptObject& object, const char* handler) {
    QVNameRef name = QVNAME(handler);
    if (object.HandleMessage(kQVHandlerKindMessage, name, nullptr, &object) != kQVExecStatusNormal)
        std::abort();
}

void RunHandler(benchmark::State& state, const char* handler) {
    ZQ_BENCH_CHECK(QVInitialize());
    ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    {
        // The inner block destroys the object while the engine is still open.
        ScriptObject object;
        QVStringRef script;
        ZQ_BENCH_CHECK(QVStringCreateWithCString(kScript, script));
        bool parsed = object.handlers.ParseString(&object, script);
        // The string is released whether or not parsing worked, hence the result is kept first and
        // tested afterwards.
        QVValueRelease(script);
        if (!parsed) std::abort();
        // Runs once before the timed loop, so filling the globals is not measured. Each benchmark
        // parses the script and fills both globals anew, even if its handler uses just one.
        Send(object, "setup");
        for (auto _ : state)
            Send(object, handler);
        // The handlers are dropped before the object goes and the engine closes.
        object.handlers.Clear();
    }
    QVEngineClose();
    QVFinalize();
}

void BM_ItemOfEveryLineOf20000(benchmark::State& state) {
    RunHandler(state, "lookup");
}
BENCHMARK(BM_ItemOfEveryLineOf20000)->Unit(benchmark::kMillisecond);

void BM_PutIntoItemOfEveryLineOf20000(benchmark::State& state) {
    RunHandler(state, "putlines");
}
BENCHMARK(BM_PutIntoItemOfEveryLineOf20000)->Unit(benchmark::kMillisecond);

void BM_RepeatForEachLineOf1MB(benchmark::State& state) {
    RunHandler(state, "eachline");
}
BENCHMARK(BM_RepeatForEachLineOf1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
