// The object model's lists and walks: a visitor over a tree of 100,000 objects, appending and
// removing 100,000 ring-list nodes, and finding the last of 10,000 controls by id with the
// stack's id cache warm and with no cache, and by a numeric name; going from card to card; a
// burst of redraw requests.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_check.h"
#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/object.h"
#include "engine/objects/ring_list.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/stacks/stack.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"
#include "foundation/string.h"

namespace {

constexpr int kCount = 100000;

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

// An object whose children are a ring, as the containers keep them.
class TreeObject : public QVObject {
public:
    ~TreeObject() override { QVRingListDeleteAll(children_); }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override {
        bool result = true;
        if (children_ == nullptr) return true;
        QVRingListNode* node = children_;
        do {
            result = static_cast<TreeObject*>(node)->Visit(options, part_id, visitor);
            node = node->next;
        } while (result && node != children_);
        return result;
    }
    void Add(TreeObject* child) { QVRingListAppend(child, children_); }

private:
    TreeObject* children_ = nullptr;
};

struct CountingVisitor : QVObjectVisitor {
    bool OnControl(QVObject*) override {
        count += 1;
        return true;
    }
    int64_t count = 0;
};

// A root over 100 groups of 10 groups of up to 99 leaves: 100,000 objects in all.
void VisitTree(benchmark::State& state) {
    OpenEngine engine;
    {
        TreeObject root;
        int made = 1;
        for (int i = 0; i < 100 && made < kCount; ++i) {
            auto* group = new TreeObject;
            root.Add(group);
            made += 1;
            for (int j = 0; j < 10 && made < kCount; ++j) {
                auto* inner = new TreeObject;
                group->Add(inner);
                made += 1;
                for (int k = 0; k < 99 && made < kCount; ++k, ++made)
                    inner->Add(new TreeObject);
            }
        }
        for (auto _ : state) {
            CountingVisitor visitor;
            root.Visit(kQVVisitRecurse, 0, visitor);
            benchmark::DoNotOptimize(visitor.count);
        }
        state.SetItemsProcessed(state.iterations() * made);
    }
}
BENCHMARK(VisitTree)->Unit(benchmark::kMillisecond);

struct Node : QVRingListNode {};

void RingAppendRemove(benchmark::State& state) {
    std::vector<Node> nodes(kCount);
    for (auto _ : state) {
        Node* head = nullptr;
        for (Node& node : nodes)
            QVRingListAppend(&node, head);
        while (head != nullptr)
            QVRingListRemove(head, head);
        benchmark::DoNotOptimize(head);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(RingAppendRemove)->Unit(benchmark::kMicrosecond);

// A stack whose one card shows 10,000 buttons; the stack goes with the engine.
struct ButtonStack {
    ButtonStack() {
        ZQ_BENCH_CHECK(QVStackCreate(stack));
        auto card = new QVCard;
        card->SetId(stack->AllocateObjectId());
        stack->AppendCard(card);
        for (int i = 0; i < 10000; ++i) {
            auto button = new QVButton;
            last_id = stack->AllocateObjectId();
            button->SetId(last_id);
            stack->AppendControl(button);
            card->AppendControl(button);
        }
    }
    ~ButtonStack() { delete stack; }
    QVStack* stack = nullptr;
    uint32_t last_id = 0;
};

void FindLastControlByIdCached(benchmark::State& state) {
    OpenEngine engine;
    ButtonStack made;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            made.stack->FindControlById(kQVObjectKindAnyControl, made.last_id, false));
}
BENCHMARK(FindLastControlByIdCached);

// Each lookup walks the whole control ring (and enters its find in a new cache).
void FindLastControlByIdUncached(benchmark::State& state) {
    OpenEngine engine;
    ButtonStack made;
    for (auto _ : state) {
        made.stack->DestroyIdCache();
        benchmark::DoNotOptimize(
            made.stack->FindControlById(kQVObjectKindAnyControl, made.last_id, false));
    }
}
BENCHMARK(FindLastControlByIdUncached)->Unit(benchmark::kMicrosecond);

// A name that reads as a number is looked up as an id first, through the cache.
void FindObjectByNumericName(benchmark::State& state) {
    OpenEngine engine;
    ButtonStack made;
    QVStringRef name = nullptr;
    ZQ_BENCH_CHECK(QVStringFormat(name, "%u", unsigned(made.last_id)));
    for (auto _ : state)
        benchmark::DoNotOptimize(made.stack->FindObjectByName(kQVObjectKindButton, name));
    QVValueRelease(name);
}
BENCHMARK(FindObjectByNumericName);

// Back and forth between two cards that share one background group and have one of their own
// each, no handlers anywhere: the switch with its close and open messages.
void SwitchCards(benchmark::State& state) {
    OpenEngine engine;
    QVStack* stack = nullptr;
    ZQ_BENCH_CHECK(QVStackCreate(stack));
    ZQ_BENCH_CHECK(stack->SetNameCString("Switch"));
    QVDispatcher* dispatcher = QVDispatcherGet();
    stack->SetOwner(dispatcher);
    dispatcher->AppendStack(stack);
    QVCard* cards[2];
    auto background = [&](QVCard* card) {
        auto group = new QVGroup;
        group->SetId(stack->AllocateObjectId());
        group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
        stack->AppendControl(group);
        card->AppendControl(group);
        return group;
    };
    for (QVCard*& card : cards) {
        card = new QVCard;
        card->SetId(stack->AllocateObjectId());
        stack->AppendCard(card);
    }
    QVGroup* shared = background(cards[0]);
    cards[1]->AppendControl(shared);
    background(cards[0]);
    background(cards[1]);
    ZQ_BENCH_CHECK(stack->OpenInMode(stack->GetRect(), 1, nullptr, 0, 0) == 1);
    uint32_t at = 0;
    for (auto _ : state) {
        at ^= 1;
        benchmark::DoNotOptimize(stack->SetCurrentCard(cards[at], false, false));
    }
}
BENCHMARK(SwitchCards);

// A burst of 10,000 redraw requests, one a button of a 100 by 100 grid, with the screen
// locked: the update region grows by each button's area; the push empties it.
void RedrawBurst(benchmark::State& state) {
    OpenEngine engine;
    ButtonStack made;
    QVCard* card = made.stack->GetCurrentCard();
    QVWindow window;
    // An open stack whose window shows the whole grid.
    made.stack->SetRect({0, 0, 2000, 1000});
    made.stack->SetWindow(&window);
    made.stack->QVObject::Open();
    uint32_t index = 0;
    for (QVControl* button = made.stack->GetControls(); index < 10000; ++index) {
        button->ApplyRect({int16_t(index % 100 * 20), int16_t(index / 100 * 10), 16, 8});
        button = static_cast<QVControl*>(button->next);
    }
    card->Open();
    QVRedrawLockScreen();
    for (auto _ : state) {
        QVControl* button = made.stack->GetControls();
        for (int i = 0; i < 10000; ++i) {
            button->RedrawAll();
            button = static_cast<QVControl*>(button->next);
        }
        made.stack->ApplyUpdates();
    }
    QVRedrawResetScreenLock();
    card->Close();
    made.stack->QVObject::Close();
    made.stack->SetWindow(nullptr);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RedrawBurst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
