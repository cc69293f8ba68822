// The message path: an unhandled message sent to a button in a group on a card of a substack,
// with two library stacks and a back script, so that every stage runs and none handles it; the
// same message handled by the card at once; and acquiring and releasing behaviour references
// while the registry holds 10,000 entries.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/visitor.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// Plain objects standing for the stacks, card, group and button: the path through owners is the
// same, and the stacks layer does not take them for stacks of its own.
class Node : public QVObject {
public:
    Node(uint32_t kind, QVObject* owner, const char* script) : stack_(kind == kQVObjectKindStack) {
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

// The end of the path.
class Root : public Node {
public:
    Root() : Node(kQVObjectKindBase, nullptr, "") {}
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        return QVMessageSendAtPathEnd(nullptr, kind, name, parameters, nullptr);
    }
};

const char kOtherHandlers[] = "on mouseUp\n  beep\nend mouseUp\non openCard\nend openCard\n";

void SendAlongThePath(benchmark::State& state, const char* card_script, uint32_t expected) {
    OpenEngine engine;
    {
        Root root;
        Node main(kQVObjectKindStack, &root, kOtherHandlers);
        Node sub(kQVObjectKindStack, &main, kOtherHandlers);
        Node card(kQVObjectKindCard, &sub, card_script);
        Node group(kQVObjectKindGroup, &card, kOtherHandlers);
        Node button(kQVObjectKindButton, &group, kOtherHandlers);
        Node first_library(kQVObjectKindStack, &root, kOtherHandlers);
        Node second_library(kQVObjectKindStack, &root, kOtherHandlers);
        Node back(kQVObjectKindButton, &card, kOtherHandlers);
        ZQ_BENCH_CHECK(QVLibraryStacksStart(&first_library));
        ZQ_BENCH_CHECK(QVLibraryStacksStart(&second_library));
        ZQ_BENCH_CHECK(QVMessagePathInsertScript(&back, false));
        QVNameRef name = QVNAME("customMessage");
        for (auto _ : state) {
            uint32_t status = button.SendMessage(name, nullptr, true, false, false);
            if (status != expected) state.SkipWithError("unexpected status");
            benchmark::DoNotOptimize(status);
        }
        QVMessagePathReset();
    }
}

void BM_UnhandledThroughEveryStage(benchmark::State& state) {
    SendAlongThePath(state, kOtherHandlers, kQVExecStatusNotHandled);
}
BENCHMARK(BM_UnhandledThroughEveryStage);

void BM_HandledByTheCard(benchmark::State& state) {
    SendAlongThePath(state, "on customMessage\nend customMessage\n", kQVExecStatusNormal);
}
BENCHMARK(BM_HandledByTheCard);

void BM_AcquireAndReleaseBehaviours(benchmark::State& state) {
    OpenEngine engine;
    {
        Root root;
        QVNameRef stack_name = QVNAME("Library");
        std::vector<QVParentScriptUse*> held;
        for (uint32_t id = 1; id <= 10000; ++id)
            held.push_back(QVParentScriptAcquire(&root, id, stack_name));
        uint32_t id = 0;
        for (auto _ : state) {
            // One shared entry and one of its own each time.
            QVParentScriptUse* shared = QVParentScriptAcquire(&root, 1 + id % 10000, stack_name);
            QVParentScriptUse* fresh = QVParentScriptAcquire(&root, 20000 + id % 1000, stack_name);
            shared->Release();
            fresh->Release();
            ++id;
        }
        for (QVParentScriptUse* use : held)
            use->Release();
    }
}
BENCHMARK(BM_AcquireAndReleaseBehaviours);

}  // namespace

BENCHMARK_MAIN();
