// The object-tree walk: which objects a visitor is handed, in what order, and where a stop
// ends it; the forwarding of the visitor's operations; the minimum file version.
#include "engine/objects/visitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/objects/object_fixture.h"

namespace {

// Records the names it is handed and stops at one name.
class RecordingVisitor : public QVObjectVisitor {
public:
    explicit RecordingVisitor(const char* stop_at = nullptr) : stop_at_(stop_at) {}
    bool OnObject(QVObject* object) override {
        QVStringRef name;
        EXPECT_TRUE(object->GetNameString(name));
        std::string text;
        for (uint32_t i = 0; i < QVStringGetLength(name); ++i)
            text += char(QVStringGetCharAtIndex(name, i));
        QVValueRelease(name);
        seen += (seen.empty() ? "" : " ") + text;
        return stop_at_ == nullptr || text != stop_at_;
    }
    std::string seen;

private:
    const char* stop_at_;
};

// A stack S holding card C1 (button B1, group G holding B2 and B3) and card C2 (field F).
class VisitorTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        Make(kQVObjectKindStack, "S", nullptr);
        KindObject* c1 = Make(kQVObjectKindCard, "C1", objects_[0].get());
        Make(kQVObjectKindButton, "B1", c1);
        KindObject* group = Make(kQVObjectKindGroup, "G", c1);
        Make(kQVObjectKindButton, "B2", group);
        Make(kQVObjectKindButton, "B3", group);
        KindObject* c2 = Make(kQVObjectKindCard, "C2", objects_[0].get());
        Make(kQVObjectKindField, "F", c2);
    }
    void TearDown() override {
        while (!objects_.empty())
            objects_.pop_back();
        ObjectModelTest::TearDown();
    }
    KindObject* Make(uint32_t kind, const char* name, KindObject* owner) {
        objects_.push_back(std::make_unique<KindObject>(kind, name, 0, owner));
        return objects_.back().get();
    }
    KindObject* Root() { return objects_[0].get(); }
    KindObject* Named(const char* name) {
        for (auto& object : objects_)
            if (object->HasName(QVNAME(name))) return object.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<KindObject>> objects_;
};

TEST_F(VisitorTest, OrderAndStops) {
    struct Case {
        uint32_t options;
        const char* stop_at;
        const char* seen;
        bool result;
    } cases[] = {
        {kQVVisitRecurse, nullptr, "S C1 B1 G B2 B3 C2 F", true},
        {0, nullptr, "S", true},
        {kQVVisitPostOrder, nullptr, "S", true},
        {kQVVisitRecurse | kQVVisitPostOrder, nullptr, "B1 B2 B3 G C1 F C2 S", true},
        // Pre-order: a stop skips the object's subtree and ends the walk of its level.
        {kQVVisitRecurse, "G", "S C1 B1 G", false},
        {kQVVisitRecurse, "S", "S", false},
        {kQVVisitRecurse, "C1", "S C1", false},
        // Post-order: a stop inside keeps the enclosing objects from being handed over.
        {kQVVisitRecurse | kQVVisitPostOrder, "B2", "B1 B2", false},
        {kQVVisitRecurse | kQVVisitPostOrder, "G", "B1 B2 B3 G", false},
        {kQVVisitRecurse | kQVVisitPostOrder, "S", "B1 B2 B3 G C1 F C2 S", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + " " + (c.stop_at ? c.stop_at : "-"));
        RecordingVisitor visitor(c.stop_at);
        EXPECT_EQ(Root()->Visit(c.options, 0, visitor), c.result);
        EXPECT_EQ(visitor.seen, c.seen);
    }
    // The children alone.
    RecordingVisitor visitor;
    EXPECT_TRUE(Named("G")->VisitChildren(kQVVisitRecurse, 0, visitor));
    EXPECT_EQ(visitor.seen, "B2 B3");
}

TEST_F(VisitorTest, OperationsForwardToMoreGeneralOnes) {
    // Only controls: groups, buttons and fields, but no stack or card.
    struct Controls : QVObjectVisitor {
        bool OnControl(QVObject*) override {
            count += 1;
            return true;
        }
        int count = 0;
    } controls;
    EXPECT_TRUE(Root()->Visit(kQVVisitRecurse, 0, controls));
    EXPECT_EQ(controls.count, 5);

    // OnCard alone stopping: the card's controls are never seen.
    struct StopAtCards : QVObjectVisitor {
        bool OnCard(QVObject*) override { return false; }
        bool OnObject(QVObject*) override {
            count += 1;
            return true;
        }
        int count = 0;
    } cards;
    EXPECT_FALSE(Root()->Visit(kQVVisitRecurse, 0, cards));
    EXPECT_EQ(cards.count, 1);

    // The defaults: everything goes on, paragraphs and blocks included.
    QVObjectVisitor plain;
    EXPECT_TRUE(Root()->Visit(kQVVisitRecurse, 0, plain));
    EXPECT_TRUE(plain.OnParagraph(nullptr));
    EXPECT_TRUE(plain.OnBlock(nullptr));
    // OnObject alone sees no paragraphs or blocks: they answer on their own.
    struct Objects : QVObjectVisitor {
        bool OnObject(QVObject*) override { return false; }
    } objects;
    EXPECT_TRUE(objects.OnParagraph(nullptr));
    EXPECT_TRUE(objects.OnBlock(nullptr));
    EXPECT_FALSE(objects.OnWidget(Root()));
    EXPECT_FALSE(objects.OnStyledText(Root()));
    EXPECT_FALSE(objects.OnAudioClip(Root()));
}

TEST_F(VisitorTest, MinimumFileVersion) {
    EXPECT_EQ(Root()->ComputeMinimumFileVersion(), 2400u);
    Named("B2")->version = 8000;
    EXPECT_EQ(Root()->ComputeMinimumFileVersion(), 8000u);
    // The newest version stops the walk: nothing after it is asked.
    Named("B1")->version = 8100;
    RecordingVisitor after;
    QVFileVersionVisitor version;
    EXPECT_FALSE(Root()->Visit(kQVVisitRecurse, 0, version));
    EXPECT_EQ(version.GetVersion(), 8100u);
    EXPECT_EQ(Root()->ComputeMinimumFileVersion(), 8100u);
}

}  // namespace
