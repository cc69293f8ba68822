// Object pickles: the sections written for objects, reading them back, and the selection's copy
// and cut that put them on the clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/local_clipboard.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/protected_stack.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

class PickledButton;
// Called after each button record is read, while the read it belongs to goes on.
std::function<void(PickledButton*)> sAfterButtonRead;

// A button that keeps per-card data as numbers, reads card 0's as 1, says which format it was
// read in, and needs 8100 when asked to.
class PickledButton : public QVButton {
public:
    uint32_t GetMinimumFileVersion() const override {
        return needs_newest ? 8100 : QVButton::GetMinimumFileVersion();
    }
    void* GetCardData(uint32_t card_id, bool take) override {
        auto found = card_data.find(card_id);
        if (found == card_data.end()) return nullptr;
        void* data = reinterpret_cast<void*>(found->second);
        if (take) card_data.erase(found);
        return data;
    }
    void SetCardData(uint32_t card_id, void* data) override {
        card_data[card_id] = reinterpret_cast<uintptr_t>(data);
    }
    QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended, uint32_t version,
                    QVStackWriteState& x_state) override {
        if (version == refused_version) return kQVIOStatusError;
        return QVButton::Save(stream, part_id, force_extended, version, x_state);
    }

    static QVControl* Create() { return new (std::nothrow) PickledButton; }
    static QVIOStatus LoadRecord(QVControl* control, QVIOHandle* stream, uint32_t version,
                                 QVStackReadState& x_state) {
        auto button = static_cast<PickledButton*>(control);
        button->read_version = version;
        button->card_data[0] = 1;
        QVIOStatus status = button->Load(stream, version, x_state);
        if (status == kQVIOStatusOk && sAfterButtonRead) sAfterButtonRead(button);
        return status;
    }

    bool needs_newest = false;
    uint32_t read_version = 0;
    // The format whose record cannot be written, or 0.
    uint32_t refused_version = 0;
    std::map<uint32_t, uintptr_t> card_data;
};

// A clipboard that cannot take objects.
class RefusingItem final : public QVLocalClipboardItem {
public:
    using QVLocalClipboardItem::QVLocalClipboardItem;
    bool AddRepresentation(QVStringRef, QVDataRef) override { return false; }
};
class RefusingClipboard final : public QVLocalClipboard {
protected:
    QVPlatformClipboardItem* MakeItem() override { return new (std::nothrow) RefusingItem(this); }
};

// A stack whose password was never given.
class LockedStack : public QVStack {
public:
    bool IsUnlocked() const override { return false; }
};

std::string Bytes(QVDataRef data) {
    if (data == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

std::string BigEndian32(uint32_t value) {
    return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

class ObjectPickleTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        if (HasFatalFailure()) return;
        QVObjectRecordRegisterClass({kQVRecordTagButton, PickledButton::Create,
                                     PickledButton::LoadRecord, kQVFileVersionOldest});
        card = AddCard(stack, "one");
        QVObjectHandleAssign(gQVDefaultStack, stack);
    }
    void TearDown() override {
        sAfterButtonRead = nullptr;
        QVObjectPickleDeleteObjects(read_);
        gQVSelection.Clear(false);
        QVUndoListClear();
        QVObjectRecordUnregisterClass(kQVRecordTagButton);
        StackFileFixture::TearDown();
    }

    PickledButton* Button(const char* name, QVCard* on = nullptr) {
        return Place(on != nullptr ? on : card, new PickledButton, name);
    }

    // One object pickled in the format, as the section holds it.
    static std::string Copy(QVObject* object, uint32_t version) {
        auto stream = Made(new (std::nothrow) QVMemoryIOHandle);
        EXPECT_EQ(QVObjectPickleWriteObject(stream, version, object, 0), kQVIOStatusOk);
        void* bytes = nullptr;
        uint32_t length = 0;
        // Taking the contents frees the handle.
        if (QVIOTakeMemoryContents32(stream, bytes, length) != kQVIOStatusOk) return "";
        std::string copy(static_cast<const char*>(bytes), length);
        QVMemoryDeallocate(bytes);
        return copy;
    }

    static std::string Pickle(std::vector<QVObject*> objects, bool old_format) {
        QVObjectPickle* pickle = QVObjectPickleCreate(old_format);
        EXPECT_NE(pickle, nullptr);
        for (QVObject* object : objects)
            QVObjectPickleAddObject(pickle, object, 0);
        QVAutoDataRef data;
        QVObjectPickleFinish(pickle, data.Out());
        return Bytes(data);
    }

    // The names of the objects read from the bytes, "(none)" when the pickle was refused.
    std::string Unpickle(const std::string& bytes, QVObject* destination = nullptr) {
        QVObjectPickleDeleteObjects(read_);
        QVAutoDataRef data;
        EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        read_ = QVObjectUnpickle(data, destination != nullptr ? destination : stack);
        if (read_ == nullptr) return "(none)";
        std::string names;
        QVRingListEach(read_, [&](QVObject* object) {
            names += (names.empty() ? "" : " ") + Name(object);
            return true;
        });
        return names;
    }

    std::string ClipboardObjects() {
        QVAutoDataRef data;
        if (!gQVClipboard->CopyAsObjects(data.Out())) return "(empty)";
        return Unpickle(Bytes(data));
    }

    QVCard* card = nullptr;
    QVObject* read_ = nullptr;
};

TEST_F(ObjectPickleTest, SectionsAreFramedByFormat) {
    PickledButton* button = Button("b");
    // The old format holds three copies under one 2700 header.
    std::string copies = Copy(button, 2700) + Copy(button, 5500) + Copy(button, 7000);
    EXPECT_EQ(Pickle({button}, true), "ZORQ2700" + BigEndian32(uint32_t(copies.size())) + copies);
    std::string newest = Copy(button, 8100);
    EXPECT_EQ(Pickle({button}, false), "ZORQ8100" + BigEndian32(uint32_t(newest.size())) + newest);
    // Each copy: the character-set byte 0, the font table, the record, the end byte 0.
    EXPECT_EQ(newest.front(), '\0');
    EXPECT_EQ(newest.back(), '\0');
    EXPECT_EQ(uint8_t(newest[3]), kQVRecordTagButton) << "after an empty font table";

    // An object that needs the newest format gets one copy whatever is asked.
    button->needs_newest = true;
    EXPECT_EQ(Pickle({button}, true).substr(0, 8), "ZORQ8100");

    // The pickle of an old section is read from its last copy.
    button->needs_newest = false;
    EXPECT_EQ(Unpickle(Pickle({button}, true)), "b");
    EXPECT_EQ(static_cast<PickledButton*>(read_)->read_version, 7000u);
}

// A copy of the old format that cannot be written, the last one as well as the first, leaves
// the section's length unwritten, so that no reader takes the section for whole.
TEST_F(ObjectPickleTest, ASectionWithACopyThatFailedIsNotFramedAsWhole) {
    PickledButton* button = Button("b");
    for (uint32_t refused : {2700u, 5500u, 7000u}) {
        button->refused_version = refused;
        std::string bytes = Pickle({button}, true);
        ASSERT_GE(bytes.size(), 12u) << refused;
        EXPECT_EQ(bytes.substr(8, 4), BigEndian32(0)) << refused;
        EXPECT_EQ(Unpickle(bytes), "(none)") << refused;
    }
}

// Each read keeps its own translation and font table: a pickle read while a stack file is read
// (here by a button's loader) gives what it gives alone, and the stack read goes on as before.
TEST_F(ObjectPickleTest, APickleReadInsideAStackReadLeavesTheStackReadAlone) {
    auto font = [](QVObject* object, const char* name) {
        EXPECT_TRUE(object->SetTextAttributes(QVNAME(name), 12, 0));
    };
    // Each object read: its name and the font its record gave it.
    auto describe = [](QVObject* ring) {
        std::string text;
        QVRingListEach(ring, [&](QVObject* object) {
            const QVObjectTextAttributes* attributes = object->GetTextAttributes();
            text += Name(object) + "/" +
                    (attributes != nullptr && attributes->font_name != nullptr
                         ? Utf8Text(QVNameGetString(attributes->font_name))
                         : std::string("-")) +
                    " ";
            return true;
        });
        return text;
    };
    PickledButton* inner = Button("inner");
    font(inner, "Times");
    std::string pickle = Pickle({inner}, false);
    ASSERT_EQ(Unpickle(pickle), "inner");
    std::string alone = describe(read_);
    EXPECT_EQ(alone, "inner/Times ");
    QVObjectPickleDeleteObjects(read_);
    // The stack file's text is in the Mac set, where 0xE9 is a capital E with a grave; with a
    // password the rest of its record is scrambled with the password's digest.
    for (const char* password : {"", "secret"}) {
        SCOPED_TRACE(password);
        QVStack* saved = NewMainStack("Outer");
        QVCard* on = AddCard(saved, "one");
        font(Button("first", on), "Courier");
        font(Button("Caf\xE9", on), "Courier");
        QVExecContext context;
        static_cast<QVProtectedStack*>(saved)->SetPassword(context, QVSTR(password));
        ASSERT_FALSE(context.HasError());
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("outer.qv"), 5500), 0u) << Result();
        QVDispatcherGet()->DestroyStack(saved, true);
        std::string bytes = FileBytes(root_ / "outer.qv");
        bytes[8] = 1;
        QVStack* separate = Read(bytes);
        ASSERT_NE(separate, nullptr);
        std::string outer = describe(separate->GetControls());
        EXPECT_NE(outer.find("Caf\xC8/Courier"), std::string::npos) << outer;
        QVDispatcherGet()->DestroyStack(separate, true);

        std::string nested;
        sAfterButtonRead = [&](PickledButton* button) {
            // The pickle's own buttons come through here too.
            if (Name(button) != "first") return;
            EXPECT_EQ(Unpickle(pickle), "inner");
            nested = describe(read_);
        };
        QVStack* read = Read(bytes);
        sAfterButtonRead = nullptr;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(nested, alone);
        EXPECT_EQ(describe(read->GetControls()), outer);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

TEST_F(ObjectPickleTest, ObjectsReadBackInOrderWithPerCardDataRekeyed) {
    PickledButton* first = Button("first");
    PickledButton* second = Button("second");
    first->SetFlags(false, 0x10000);
    second->SetFlags(true, 0x10000);
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVObjectPickleToData(first, 0, data));
    QVValueRelease(data);
    ASSERT_EQ(Unpickle(Pickle({first, second}, false)), "first second");
    // Unshared per-card data goes to the destination's current card; shared data stays.
    auto read_first = static_cast<PickledButton*>(read_);
    auto read_second = static_cast<PickledButton*>(read_->next);
    EXPECT_EQ(read_first->card_data, (std::map<uint32_t, uintptr_t>{{card->GetId(), 1}}));
    EXPECT_EQ(read_second->card_data, (std::map<uint32_t, uintptr_t>{{0, 1}}));
}

TEST_F(ObjectPickleTest, ACardTakesItsControlsAlong) {
    Button("left");
    Button("right");
    ASSERT_EQ(Unpickle(Pickle({card}, false)), "one");
    ASSERT_EQ(read_->GetType(), kQVObjectKindCard);
    auto read_card = static_cast<QVCard*>(read_);
    std::string controls;
    QVRingListEach(read_card->GetObjectPointers(), [&](QVObjectPointer* pointer) {
        controls += Name(pointer->Get()) + " ";
        // A pasted card keeps the per-card ids as read.
        EXPECT_EQ(static_cast<PickledButton*>(pointer->Get())->card_data,
                  (std::map<uint32_t, uintptr_t>{{0, 1}}));
        return true;
    });
    EXPECT_EQ(controls, "left right ");
}

TEST_F(ObjectPickleTest, DamagedPicklesAreRefusedWhole) {
    PickledButton* button = Button("b");
    std::string old = Pickle({button}, true);
    std::string newest = Pickle({button}, false);
    uint32_t first_end = 12 + uint32_t(Copy(button, 2700).size()) - 1;
    uint32_t last_end = uint32_t(old.size()) - 1;
    auto with = [](std::string bytes, uint32_t at, char value) {
        bytes[at] = value;
        return bytes;
    };
    std::string unknown_tag = std::string("\0\0\0\x09\0", 5);
    struct Case {
        const char* name;
        std::string bytes;
        const char* read;
    };
    const Case cases[] = {
        {"eleven bytes", newest.substr(0, 11), "(none)"},
        {"version 2600", "ZORQ2600" + newest.substr(8), "(none)"},
        {"version 8200", "ZORQ8200" + newest.substr(8), "(none)"},
        {"a length past the end", newest.substr(0, newest.size() - 1), "(none)"},
        {"bytes after the last section", newest + "ZORQ", "(none)"},
        {"an unknown tag", "ZORQ8100" + BigEndian32(5) + unknown_tag, "(none)"},
        {"a second section damaged", newest + with(newest, uint32_t(newest.size()) - 1, 1),
         "(none)"},
        {"the 7000 copy damaged", with(old, last_end, 1), "b"},
        {"the 2700 copy damaged", with(old, first_end, 1), "(none)"},
        {"a section of length 0", "ZORQ8100" + BigEndian32(0), "(none)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Unpickle(test.bytes), test.read);
        // What a damaged copy leaves is the copy before it.
        if (read_ != nullptr) {
            EXPECT_EQ(static_cast<PickledButton*>(read_)->read_version, 5500u);
        }
    }
    EXPECT_EQ(QVObjectUnpickle(nullptr, stack), nullptr);
}

TEST_F(ObjectPickleTest, TheFuzzSeedsReadBack) {
    const std::filesystem::path seeds =
        std::filesystem::path(ZQ_TEST_DATA_DIR) / "fuzz" / "seeds" / "object_pickle";
    uint32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_NE(Unpickle(FileBytes(entry.path())), "(none)");
        count += 1;
    }
    EXPECT_NE(count, 0u) << seeds;
}

TEST_F(ObjectPickleTest, CopyAndCutGoThroughTheClipboard) {
    PickledButton* a = Button("a");
    PickledButton* b = Button("b");
    EXPECT_FALSE(gQVSelection.Copy()) << "nothing selected";
    gQVSelection.Add(a, false);
    gQVSelection.Add(b, false);
    ASSERT_TRUE(gQVSelection.Copy());
    EXPECT_EQ(ClipboardObjects(), "a b");
    EXPECT_EQ(Layers(card), "a b");

    ASSERT_TRUE(gQVSelection.Cut());
    EXPECT_EQ(ClipboardObjects(), "a b");
    EXPECT_EQ(Layers(card), "") << "cut";
    EXPECT_TRUE(gQVSelection.IsEmpty());
}

TEST_F(ObjectPickleTest, ALoneImageGoesAlongAsAnImage) {
    std::string png = FileBytes(std::filesystem::path(ZQ_TEST_DATA_DIR) / "images" / "rgba8.png");
    ASSERT_FALSE(png.empty());
    auto image = Place(card, Made(new (std::nothrow) QVImage), "picture");
    QVDataRef encoded = nullptr;
    Made(QVDataCreateWithBytes(png.data(), uint32_t(png.size()), encoded));
    ASSERT_TRUE(image->SetEncodedData(QVDataGetBytePtr(encoded), QVDataGetLength(encoded)));
    QVValueRelease(encoded);
    gQVSelection.Add(image, false);
    ASSERT_TRUE(gQVSelection.Copy());
    QVAutoDataRef fetched;
    ASSERT_TRUE(gQVClipboard->CopyAsPNG(fetched.Out()));
    EXPECT_EQ(Bytes(fetched), png);
    ASSERT_TRUE(gQVClipboard->CopyAsImage(fetched.Out()));
    EXPECT_EQ(Bytes(fetched), png);

    // With a second object selected only the objects go.
    gQVSelection.Add(Button("b"), false);
    ASSERT_TRUE(gQVSelection.Copy());
    EXPECT_FALSE(gQVClipboard->HasImage());
}

// A picture on the clipboard comes back as a new image of the current card, made by the
// dispatcher's image maker; without a maker nothing is pasted.
TEST_F(ObjectPickleTest, APictureIsPastedAsANewImage) {
    std::string png = FileBytes(std::filesystem::path(ZQ_TEST_DATA_DIR) / "images" / "rgba8.png");
    ASSERT_FALSE(png.empty());
    QVAutoDataRef encoded;
    ASSERT_TRUE(QVDataCreateWithBytes(png.data(), uint32_t(png.size()), encoded.Out()));
    ASSERT_TRUE(gQVClipboard->Lock());
    EXPECT_TRUE(gQVClipboard->Clear());
    EXPECT_TRUE(gQVClipboard->AddPNG(encoded));
    EXPECT_TRUE(gQVClipboard->Unlock());
    ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVImageMaker* maker = dispatcher->GetImageMaker();
    ASSERT_NE(maker, nullptr);
    // A model declared without image objects pastes no image, and does not stop for it.
    dispatcher->SetImageMaker(nullptr);
    dispatcher->DeclareImageMakerAbsent();
    QVObject* pasted = nullptr;
    EXPECT_FALSE(dispatcher->Paste(pasted, true));
    EXPECT_EQ(pasted, nullptr);
    dispatcher->SetImageMaker(maker);
    ASSERT_TRUE(dispatcher->Paste(pasted, true));
    QVImageBase* image = QVAsImage(pasted);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetOwner(), card);
    QVAutoDataRef held;
    ASSERT_TRUE(static_cast<QVImage*>(image)->GetImageData(held.Out()));
    EXPECT_EQ(Bytes(held), png);
    stack->Close();
}

TEST_F(ObjectPickleTest, CopyRefusals) {
    PickledButton* a = Button("a");
    gQVSelection.Add(a, false);
    ASSERT_TRUE(gQVSelection.Copy());

    // A stack whose password was not given gives nothing, and the clipboard keeps its objects.
    auto locked = new LockedStack;
    EXPECT_TRUE(locked->SetNameCString("Locked"));
    QVDispatcher* dispatcher = QVDispatcherGet();
    locked->SetOwner(dispatcher->GetStacks());
    dispatcher->AppendStack(locked);
    QVCard* far = AddCard(locked, "far");
    PickledButton* hidden = Button("hidden", far);
    gQVSelection.Add(hidden, false);
    EXPECT_FALSE(gQVSelection.Cut());
    EXPECT_EQ(Result(), "can't cut object (stack is password protected)");
    EXPECT_EQ(ClipboardObjects(), "a");
    EXPECT_EQ(Layers(far), "hidden");
    gQVSelection.Clear(false);

    // A clipboard that takes nothing: a cut fails and deletes nothing.
    QVClipboard* kept = gQVClipboard;
    gQVClipboard = QVClipboard::Create(new RefusingClipboard, false);
    QVScopeExit restore([&] {
        gQVClipboard->Release();
        gQVClipboard = kept;
    });
    gQVSelection.Add(a, false);
    EXPECT_FALSE(gQVSelection.Cut());
    EXPECT_EQ(Result(), "can't write to clipboard");
    EXPECT_EQ(Layers(card), "a");
    EXPECT_FALSE(gQVSelection.CopySilently());
}

}  // namespace
