// Externals: a message that no external handles offered to a registry of 100 handlers (one
// key fetch and a binary search), and the calls of a new-form and an old-form handler with two
// arguments through the test externals beside the test programs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/startup/engine.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

namespace {

// Starts the layers from the foundation up and shuts them down in the opposite order. Each
// benchmark declares its engine first and keeps the registry, names and strings in an inner block,
// so they are released while the engine is still open.
struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVSFinalize();
        QVFinalize();
    }
};

// An external of its own with 100 commands named "handler0" to "handler99".
class HundredHandlers : public QVExternal {
public:
    HundredHandlers() : QVExternal(nullptr) {
        // The names are built once, because ListHandlers lends out pointers into these strings.
        for (int i = 0; i < 100; ++i)
            names_[i] = "handler" + std::to_string(i);
    }
    const char* GetName() const override { return "hundred"; }
    uint32_t GetHandlerType(uint32_t) const override { return 1; }
    // Offers each name with its index as the last argument, so index 42 stands for "handler42".
    // The order is numeric rather than alphabetical: "handler9" comes before "handler10". A
    // visitor that returns false ends the listing at once, and that false is passed on to the
    // caller.
    bool ListHandlers(HandlerVisitor visitor, void* context) const override {
        for (uint32_t i = 0; i < 100; ++i)
            if (!visitor(context, 1, names_[i].c_str(), i)) return false;
        return true;
    }
    // Ignores its arguments and reports success. The benchmark's message matches none of the
    // hundred names, so this body is no part of what is timed.
    uint32_t Handle(QVObject*, uint32_t, uint32_t, QVParameter*) override {
        return kQVExecStatusNormal;
    }
    bool Prepare() override { return true; }
    bool Initialize() override { return true; }
    void Finalize() override {}

private:
    std::string names_[100];
};

void BM_UnhandledThroughHundredHandlers(benchmark::State& state) {
    OpenEngine engine;
    {
        QVExternalRegistry registry;
        // The new object goes straight to Adopt and nothing here deletes it.
        ZQ_BENCH_CHECK(registry.Add(QVExternal::Adopt(new HundredHandlers)));
        QVAutoRef<QVNameRef> name;
        // The length is passed by hand and has to follow the text: "nobodyHandlesThis" has 17
        // characters. Making the name before the loop leaves only the registry's answer to be
        // timed.
        ZQ_BENCH_CHECK(QVNameCreateWithNativeChars("nobodyHandlesThis", 17, name.Out()));
        for (auto _ : state) {
            uint32_t status = registry.Handle(nullptr, kQVHandlerKindMessage, name, nullptr);
            benchmark::DoNotOptimize(status);
        }
    }
}
BENCHMARK(BM_UnhandledThroughHundredHandlers);

void BM_NewFormHandlerWithTwoArguments(benchmark::State& state) {
    OpenEngine engine;
    {
        QVExternalRegistry registry;
        QVAutoStringRef path;
        ZQ_BENCH_CHECK(
            QVStringCreateWithCString(ZQ_BENCH_EXTERNALS_DIR "/zqtestalpha", path.Out()));
        ZQ_BENCH_CHECK(registry.Load(path));
        QVAutoRef<QVNameRef> name;
        ZQ_BENCH_CHECK(QVNameCreateWithNativeChars("zqSet", 5, name.Out()));
        // One list serves every iteration, so building the arguments is not timed, while whatever
        // the handler does to read them is.
        QVParameterList list;
        QVAutoStringRef first, second;
        ZQ_BENCH_CHECK(QVStringCreateWithCString("first", first.Out()));
        ZQ_BENCH_CHECK(QVStringCreateWithCString("second", second.Out()));
        // The order of the calls is the order of the arguments, and the second is added only if
        // the first was.
        ZQ_BENCH_CHECK(list.AddValue(first) && list.AddValue(second));
        for (auto _ : state) {
            uint32_t status = registry.Handle(nullptr, kQVHandlerKindMessage, name, list.Get());
            // Without this check a missing handler would be timed as if it were a very fast call.
            ZQ_BENCH_CHECK(status == kQVExecStatusNormal);
        }
    }
}
BENCHMARK(BM_NewFormHandlerWithTwoArguments);

// The old form: both arguments made into C strings, the returned text decoded into the result.
void BM_OldFormHandlerWithTwoArguments(benchmark::State& state) {
    OpenEngine engine;
    {
        QVExternalRegistry registry;
        QVAutoStringRef path;
        ZQ_BENCH_CHECK(QVStringCreateWithCString(ZQ_BENCH_EXTERNALS_DIR "/zqtestold", path.Out()));
        ZQ_BENCH_CHECK(registry.Load(path));
        QVAutoRef<QVNameRef> name;
        ZQ_BENCH_CHECK(QVNameCreateWithNativeChars("zqOldJoin", 9, name.Out()));
        QVParameterList list;
        QVAutoStringRef first, second;
        ZQ_BENCH_CHECK(QVStringCreateWithCString("first", first.Out()));
        ZQ_BENCH_CHECK(QVStringCreateWithCString("second", second.Out()));
        ZQ_BENCH_CHECK(list.AddValue(first) && list.AddValue(second));
        for (auto _ : state) {
            // zqOldJoin is called as a function, whereas zqSet above is sent as a message, so the
            // two timings differ in handler kind as well as in form.
            uint32_t status = registry.Handle(nullptr, kQVHandlerKindFunction, name, list.Get());
            ZQ_BENCH_CHECK(status == kQVExecStatusNormal);
        }
    }
}
BENCHMARK(BM_OldFormHandlerWithTwoArguments);

}  // namespace

BENCHMARK_MAIN();
