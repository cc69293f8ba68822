/*
 * Checks the byte form of cards and groups: stored or freshly saved records are loaded, the result
 * is examined, and saving it must give the same bytes. Controls load through a registry keyed by
 * their tag byte, where the fixture registers a small group class before a test and removes it
 * afterwards. That class's loader calls the registry again for its children, so nested groups load
 * by recursion. A card takes two steps on one stream: Load reads its record and pointers, then
 * LoadControls reads one control record per pointer. Loading starts behind the tag while saving
 * writes it, hence the many substr(1).
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/images/bitmap_effects.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/group_base.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/ring_list.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// A group for the tests only, until the real one writes records: the tag 5, the common record,
// the records of its children and the byte 6. The fixtures made with it say so. It is a group
// base, since the object model casts every object of the group kind to one.
class TestGroup : public QVGroupBase {
public:
    // The group owns its children: deleting it deletes the ring, and nested groups delete theirs
    // in turn. Children must therefore come from new.
    ~TestGroup() override { QVRingListDeleteAll(controls_); }
    uint32_t GetType() const override { return kQVObjectKindGroup; }
    const char* GetTypeName() const override { return "group"; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnGroup(this); }
    QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended, uint32_t version,
                    QVStackWriteState& x_state) override {
        QVIOStatus status = QVIOWriteUInt8(kQVRecordTagGroup, stream);
        if (status == kQVIOStatusOk)
            status = QVObject::Save(stream, part_id, force_extended, version, x_state);
        (void)QVRingListEach(controls_, [&](QVControl* child) {
            // Children are saved without the extended format being forced, whatever this group was
            // asked for.
            status = child->Save(stream, part_id, false, version, x_state);
            return status == kQVIOStatusOk;
        });
        // LoadRecord reads children until it meets this byte, so a group without children needs it
        // too.
        return status == kQVIOStatusOk ? QVIOWriteUInt8(kQVRecordTagGroupEnd, stream) : status;
    }
    QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                uint32_t version) override {
        return SaveExtendedDataNoClassBlock(stream, part_id, version);
    }
    QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                uint32_t length) override {
        return LoadExtendedDataNoClassBlock(stream, version, length);
    }

    QVControl* GetControls() const override { return controls_; }
    void SetControls(QVControl* ring) override { controls_ = ring; }
    // The owner given becomes the group's own. The ring is taken as it is, with the owners of its
    // controls unchanged.
    void AdoptControls(QVControl* ring, QVObject* owner) override {
        SetOwner(owner);
        controls_ = ring;
    }
    // Appends whatever position is asked for, so that children loaded one after another keep the
    // order of their records.
    void InsertControl(QVControl* control, QVControl*) override {
        QVRingListAppend(control, controls_);
        control->SetOwner(this);
    }
    // The control is handed to the group's own owner and not deleted.
    void RemoveControl(QVControl* control, bool) override {
        QVRingListRemove(control, controls_);
        control->SetOwner(GetOwner());
    }
    // From here to MouseLeft the answers are fixed, since records need none of them. FindChild
    // finds nothing even when the group has children.
    void ComputeMinRect(bool) override {}
    bool OpenNestedGroups(bool) override { return true; }
    bool CloseNestedGroups() override { return true; }
    QVControl* FindChild(uint32_t, uint32_t, QVStringRef) override { return nullptr; }
    QVControl* GetFocusedChild() override { return nullptr; }
    QVControl* GetMouseChild() override { return nullptr; }
    bool HitChildHandles(int16_t, int16_t) override { return false; }
    void MouseLeft() override {}

    // Gives null when memory runs out instead of throwing.
    static QVControl* Create() { return new (std::nothrow) TestGroup; }
    // Runs after the registry has read the group's tag and made the control. It loads the common
    // record, then takes a tag at a time: the end byte finishes the group, another tag starts a
    // child. A group with one empty child group reads as common record, 5, the child's common
    // record, 6, 6.
    static QVIOStatus LoadRecord(QVControl* control, QVIOHandle* stream, uint32_t version,
                                 QVStackReadState& x_state) {
        QVGroupBase* group = QVToGroup(control);
        QVIOStatus status = group->Load(stream, version, x_state);
        while (status == kQVIOStatusOk) {
            uint8_t tag;
            // A stream that ends before the end byte fails here, and that status is the result of
            // the load.
            if ((status = QVIOReadUInt8(tag, stream)) != kQVIOStatusOk) break;
            if (tag == kQVRecordTagGroupEnd) break;
            QVControl* child = nullptr;
            // Goes back through the registry, so a child with the tag 5 comes to this method
            // again. Children loaded before a failure stay in the ring.
            if ((status = QVObjectRecordLoadControl(tag, stream, version, x_state, child)) ==
                kQVIOStatusOk)
                group->InsertControl(child, nullptr);
        }
        return status;
    }
    // Lets a test set the hint directly, without loading a record that carries it.
    void SetLayerMode(uint8_t mode) { SetLayerModeHint(mode); }

private:
    // Head of the ring of children, null when there are none.
    QVControl* controls_ = nullptr;
};

class CardRecordTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked for here.
        if (HasFatalFailure()) return;
        QVObjectRecordRegisterClass(
            {kQVRecordTagGroup, TestGroup::Create, TestGroup::LoadRecord, kQVFileVersionOldest});
    }
    void TearDown() override {
        // Each test registers the class anew, so the tag must be free again when the next SetUp
        // runs.
        QVObjectRecordUnregisterClass(kQVRecordTagGroup);
        ObjectModelTest::TearDown();
    }
    // The records are read and written as one pickle is, with one state each way.
    QVStackReadState& Reading() { return reading_; }
    QVStackWriteState& Writing() { return writing_; }
    static std::vector<uint32_t> PointerIds(QVCard& card) {
        std::vector<uint32_t> ids;
        QVObjectPointer* head = card.GetObjectPointers();
        QVObjectPointer* pointer = head;
        // The walk starts at the head it also ends at, so the comparison comes after the step; the
        // null test covers a card without pointers.
        if (head != nullptr) do {
                ids.push_back(pointer->GetId());
                pointer = pointer->Next();
            } while (pointer != head);
        return ids;
    }

    QVStackReadState reading_;
    QVStackWriteState writing_;
};

// Pointer records (tag 7 and an id) are read until another byte, which stays unread.
TEST_F(CardRecordTest, CardsCarryTheirPointersAndRoundTrip) {
    for (uint32_t version : {2400u, 2700u, 8100u}) {
        std::string bytes = Vector("card-" + std::to_string(version));
        // The "U" is the byte that ends the pointer records. It is not 7, so Load has to stop
        // there and leave it in the stream.
        MemoryReader in(bytes.substr(1) + "U");
        QVCard card;
        ASSERT_EQ(card.Load(in.Get(), version, Reading()), kQVIOStatusOk) << version;
        EXPECT_EQ(PointerIds(card), (std::vector<uint32_t>{9, 10}));
        // The stream lacks the tag and has the "U" added, so the position after the last pointer
        // is one less than the vector's size.
        EXPECT_EQ(QVIOTell(in.Get()), bytes.size() - 1);
        EXPECT_EQ(card.GetInk(), 3);
        EXPECT_EQ(card.GetId(), 7u);
        EXPECT_EQ((card.GetFlags() & kQVObjectFlagOpaque) != 0, version < 2700);
        MemoryWriter out;
        ASSERT_EQ(card.Save(out.Get(), 0, false, version, Writing()), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(bytes)) << version;
        // Tries each shorter length, from an empty stream to one lacking just the last byte. A cut
        // directly behind a whole pointer record must fail as well, since Load looks for the byte
        // that follows.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            MemoryReader part(bytes.substr(1, cut - 1));
            QVCard partial;
            EXPECT_NE(partial.Load(part.Get(), version, Reading()), kQVIOStatusOk)
                << version << " " << cut;
        }
    }
    // Old files keep no transparency for cards: the flag is written, the card's own is kept.
    QVCard card;
    card.SetFlags(false, kQVObjectFlagOpaque);
    card.ApplyRect({0, 50, 10, 10});
    MemoryWriter out;
    ASSERT_EQ(card.Save(out.Get(), 0, false, 2400, Writing()), kQVIOStatusOk);
    EXPECT_EQ(card.GetFlags() & kQVObjectFlagOpaque, 0u);
    // The zero byte ends the pointer records as "U" did above. It is built by count because the
    // literal "\0" would convert to an empty string.
    MemoryReader in(out.Bytes().substr(1) + std::string(1, '\0'));
    QVCard read;
    ASSERT_EQ(read.Load(in.Get(), 2400, Reading()), kQVIOStatusOk);
    // The rect applied above has 50 in its second place, yet the card that was read starts at 0.
    EXPECT_EQ(read.GetRect().y, 0);
}

TEST_F(CardRecordTest, ControlsLoadThroughTheRegistry) {
    for (uint32_t version : {5500u, 8100u}) {
        std::string group = Vector("group-layer-mode-" + std::to_string(version));
        QVControl* control = nullptr;
        MemoryReader in(group.substr(1));
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagGroup, in.Get(), version, Reading(), control),
            kQVIOStatusOk);
        // Shows that the loader took the group's end byte and nothing was left over.
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(control->GetLayerModeHint(), 1);
        MemoryWriter out;
        ASSERT_EQ(control->Save(out.Get(), 0, false, version, Writing()), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(group)) << version;
        // The registry made the control and gave it to the caller, who deletes it.
        delete control;
    }

    // Graphic effects come before the layer mode in the base block, and save back the same.
    for (uint32_t version : {5500u, 8100u}) {
        std::string group = Vector("group-effects-" + std::to_string(version));
        QVControl* control = nullptr;
        MemoryReader in(group.substr(1));
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagGroup, in.Get(), version, Reading(), control),
            kQVIOStatusOk);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(control->GetLayerModeHint(), 1);
        const QVBitmapEffects* effects = control->GetEffects();
        ASSERT_NE(effects, nullptr);
        EXPECT_EQ(effects->presence, 0x11u);
        MemoryWriter out;
        ASSERT_EQ(control->Save(out.Get(), 0, false, version, Writing()), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(group)) << version;
        delete control;
    }

    // A card pickled with its controls: the card's record, then one record per pointer.
    std::string card_bytes = Vector("card-8100");
    std::string group = Vector("group-layer-mode-8100");
    std::string second = group;
    // Byte 0 is the tag and bytes 1 to 4 hold the id with the lowest byte last, so changing byte 4
    // turns 9 into 10.
    second[4] = 10;  // the second group has the id 10, and the check byte that goes with it
    // The last byte is the group's end byte, so the check byte is the one before it.
    second[second.size() - 2] = char(QVObjectRecordCheckByte(10, 0x960));
    // No extra byte is needed here: the first group's tag ends the pointer records and stays
    // unread for LoadControls.
    MemoryReader in(card_bytes.substr(1) + group + second);
    QVCard card;
    ASSERT_EQ(card.Load(in.Get(), 8100, Reading()), kQVIOStatusOk);
    // Must follow Load on the same stream, because the pointers say how many records to expect.
    ASSERT_EQ(card.LoadControls(in.Get(), 8100, Reading()), kQVIOStatusOk);
    EXPECT_TRUE(in.AtEnd());
    QVObjectPointer* first = card.GetObjectPointers();
    // The card is in no stack, so the pointers can only answer with the controls LoadControls gave
    // them.
    QVControl* a = first->Get();
    QVControl* b = first->Next()->Get();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetId(), 9u);
    EXPECT_EQ(b->GetId(), 10u);
    MemoryWriter out;
    ASSERT_EQ(card.SaveControls(out.Get(), 8100, Writing()), kQVIOStatusOk);
    EXPECT_EQ(Hex(out.Bytes()), Hex(group + second));
    // The card's pointers do not own the controls they name, so the test deletes both.
    delete a;
    delete b;

    // A tag no class reads, and a record cut short, end the load with an error.
    for (std::string tail : {std::string("\x08", 1), group.substr(0, 20)}) {
        // Both tails begin with a byte other than 7, so the card itself still loads and the error
        // comes from LoadControls.
        MemoryReader bad(card_bytes.substr(1) + tail);
        QVCard other;
        ASSERT_EQ(other.Load(bad.Get(), 8100, Reading()), kQVIOStatusOk);
        EXPECT_NE(other.LoadControls(bad.Get(), 8100, Reading()), kQVIOStatusOk);
    }
}

// A group's record holds its children's records: they load into the group's ring, owned by it,
// and save back the same.
TEST_F(CardRecordTest, AGroupLoadsItsChildrenIntoItsRing) {
    TestGroup written;
    written.SetId(9);
    // Allocated with new because the destructor of written deletes it.
    auto child = new TestGroup;
    child->SetId(10);
    written.InsertControl(child, nullptr);
    MemoryWriter out;
    ASSERT_EQ(written.Save(out.Get(), 0, false, 8100, Writing()), kQVIOStatusOk);

    MemoryReader in(out.Bytes().substr(1));
    QVControl* control = nullptr;
    ASSERT_EQ(QVObjectRecordLoadControl(kQVRecordTagGroup, in.Get(), 8100, Reading(), control),
              kQVIOStatusOk);
    EXPECT_TRUE(in.AtEnd());
    QVGroupBase* group = QVAsGroup(control);
    ASSERT_NE(group, nullptr);
    QVControl* children = group->GetControls();
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->GetId(), 10u);
    // A ring of one: the only child is its own neighbour.
    EXPECT_EQ(children->next, children);
    EXPECT_EQ(children->GetOwner(), control);
    MemoryWriter again;
    ASSERT_EQ(control->Save(again.Get(), 0, false, 8100, Writing()), kQVIOStatusOk);
    EXPECT_EQ(Hex(again.Bytes()), Hex(out.Bytes()));
    // Deletes the child that was loaded with it as well.
    delete control;
}

// Builds by hand the group that the group-layer-mode vectors hold, so writing is checked without
// relying on the loader.
TEST_F(CardRecordTest, TheLayerModeIsWrittenInTheBaseBlock) {
    TestGroup group;
    group.SetId(9);
    EXPECT_TRUE(group.SetNameCString("g"));
    group.ApplyRect({1, 2, 3, 4});
    group.SetLayerMode(1);
    for (uint32_t version : {5500u, 8100u}) {
        MemoryWriter out;
        ASSERT_EQ(group.Save(out.Get(), 0, false, version, Writing()), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(Vector("group-layer-mode-" + std::to_string(version))));
    }
}

}  // namespace
