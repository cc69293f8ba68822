// Builder extensions on the message path: a message that no extension handles passing the
// extension stage (the stage alone, and a whole path with and without two libraries loaded),
// and a script calling an extension handler with two arguments, converted both ways, beside
// the same call of a script handler; and 10,000 entries of builder code's log batched into one
// dispatch.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/variable.h"
#include "engine/startup/engine.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/extensions.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "vm/script.h"

namespace {

struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVScriptInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVScriptFinalize();
        QVSFinalize();
        QVFinalize();
    }
};

// Loads the module file as an extension; the result must stay empty.
void Load(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    ZQ_BENCH_CHECK(!bytes.empty());
    QVAutoRef<QVDataRef> data;
    ZQ_BENCH_CHECK(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    QVExecContext context;
    QVExtensionLoadFromData(context, data, nullptr);
    ZQ_BENCH_CHECK(gQVResultVariable->HasNoValue() || gQVResultVariable->IsEmpty());
}

// Plain objects for the stack and card: the path through owners is the same.
class Node : public QVObject {
public:
    Node(QVObject* owner, const char* script, bool stack = false) : stack_(stack) {
        SetOwner(owner);
        QVAutoStringRef text;
        if (QVStringCreateWithCString(script, text.Out())) SetScriptString(text);
    }
    QVObjectHandle* GetStackHandle() override {
        if (!stack_) return QVObject::GetStackHandle();
        GetHandle()->Retain();
        return GetHandle();
    }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }

private:
    bool stack_;
};

// The end of the path, where the extensions answer.
class Root : public Node {
public:
    Root() : Node(nullptr, "") {}
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        return QVMessageSendAtPathEnd(nullptr, kind, name, parameters, nullptr);
    }
};

const char kCardScript[] =
    "on viaExtension\n  get Pair(1, 2)\nend viaExtension\n"
    "on viaScript\n  get scriptPair(1, 2)\nend viaScript\n"
    "function scriptPair a, b\n  put a into t[1]\n  put b into t[2]\n  return t\n"
    "end scriptPair\n";

void BM_UnhandledAtTheExtensionStage(benchmark::State& state) {
    OpenEngine engine;
    Load(ZQ_BENCH_MODULES "/older.xjm");
    Load(ZQ_BENCH_MODULES "/greet.xjm");
    QVNameRef name = QVNAME("customMessage");
    for (auto _ : state) {
        uint32_t status = QVExtensionHandleMessage(name, nullptr);
        if (status != kQVExecStatusNotHandled) state.SkipWithError("unexpected status");
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_UnhandledAtTheExtensionStage);

// The whole path of an unhandled message, with (1) and without (0) two libraries loaded.
void BM_UnhandledAlongThePath(benchmark::State& state) {
    OpenEngine engine;
    if (state.range(0) != 0) {
        Load(ZQ_BENCH_MODULES "/older.xjm");
        Load(ZQ_BENCH_MODULES "/greet.xjm");
    }
    {
        Root root;
        Node stack(&root, "on mouseUp\n  beep\nend mouseUp\n", true);
        Node card(&stack, kCardScript);
        QVNameRef name = QVNAME("customMessage");
        for (auto _ : state) {
            uint32_t status = card.SendMessage(name, nullptr, true, false, false);
            if (status != kQVExecStatusNotHandled) state.SkipWithError("unexpected status");
            benchmark::DoNotOptimize(status);
        }
        QVMessagePathReset();
    }
}
BENCHMARK(BM_UnhandledAlongThePath)->Arg(0)->Arg(1);

// A handler calling Pair(1, 2) of the library (1) or the script's own scriptPair (0).
void BM_CallWithTwoArguments(benchmark::State& state) {
    OpenEngine engine;
    Load(ZQ_BENCH_MODULES "/greet.xjm");
    {
        Root root;
        Node stack(&root, "", true);
        Node card(&stack, kCardScript);
        QVNameRef name = QVNAME(state.range(0) != 0 ? "viaExtension" : "viaScript");
        for (auto _ : state) {
            uint32_t status = card.SendMessage(name, nullptr, true, false, false);
            if (status != kQVExecStatusNormal) state.SkipWithError("unexpected status");
            benchmark::DoNotOptimize(status);
        }
        QVMessagePathReset();
    }
}
BENCHMARK(BM_CallWithTwoArguments)->Arg(0)->Arg(1);

// 10,000 logs queue one event; its dispatch hands the whole buffer on at once (dropped here, as
// the bench has no default stack).
void BM_TenThousandLogsInOneDispatch(benchmark::State& state) {
    OpenEngine engine;
    QVStringRef entry = QVSTR("an entry of the log");
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            QVEngineExecLog(entry);
        QVEvent* head = QVEventQueueGetHead();
        if (head == nullptr || head->next != nullptr) state.SkipWithError("not one event");
        ZQ_BENCH_CHECK(QVEventQueueDispatchNext());
    }
}
BENCHMARK(BM_TenThousandLogsInOneDispatch);

}  // namespace

BENCHMARK_MAIN();
