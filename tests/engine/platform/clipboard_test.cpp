// The clipboard object over a local platform clipboard: the lock and publish rules, what goes
// together when something is added, the orders in which representations are read back, and
// data pulled from elsewhere.
#include "engine/platform/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/platform/local_clipboard.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "tests/engine/platform/clipboard_bytes.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// A representation pulled from elsewhere: its bytes may be missing.
class ForeignRep final : public QVPlatformClipboardRep {
public:
    // Whether there are bytes is told apart from what they are, so a test can offer a type whose
    // data is empty as well as one whose data cannot be had.
    ForeignRep(std::string type, bool has_bytes, std::string bytes)
        : type_(std::move(type)), has_bytes_(has_bytes), bytes_(std::move(bytes)) {}
    bool CopyTypeString(QVStringRef& r_type) override {
        return QVStringCreateWithCString(type_.c_str(), r_type);
    }
    bool CopyData(QVDataRef& r_data) override {
        // Models a type that is announced but cannot be delivered; r_data is left as it was.
        if (!has_bytes_) return false;
        // A new data object on each call, whose reference goes to the caller.
        r_data = MakeData(bytes_);
        return r_data != nullptr;
    }

private:
    std::string type_;
    bool has_bytes_;
    std::string bytes_;
};

// Holds its representations by value and lends out pointers to them. A later Add may move the
// vector's storage, so an item is filled completely before the clipboard pulls and reads it.
class ForeignItem final : public QVPlatformClipboardItem {
public:
    uint32_t CountRepresentations() override { return uint32_t(reps_.size()); }
    QVPlatformClipboardRep* GetRepresentation(uint32_t index) override {
        return index < reps_.size() ? &reps_[index] : nullptr;
    }
    // A foreign item takes nothing new.
    bool AddRepresentation(QVStringRef, QVDataRef) override { return false; }
    // Representations are listed in the order they are added, which lets a test offer the less
    // preferred type first.
    void Add(const std::string& type, const std::string& bytes, bool has_bytes = true) {
        reps_.emplace_back(type, has_bytes, bytes);
    }

private:
    std::vector<ForeignRep> reps_;
};

// A local clipboard that stands for a system: it counts pulls and publishes, may refuse a
// pull or a publish, may say it still owns what the system holds, and hands out what "another
// program" put there at the next pull.
class SystemStandIn final : public QVLocalClipboard {
public:
    // The pull is counted first and a pending item is installed even when the pull is then
    // refused, so refreshes counts attempts, not successes.
    bool Refresh() override {
        refreshes += 1;
        if (pending != nullptr) {
            SetForeignItem(pending);
            // The item's reference has gone to the clipboard with it, so it is not released here,
            // and the next pull does not install the same item again.
            pending = nullptr;
        }
        return !refuse_pull;
    }
    // Refused publishes count too.
    bool Publish() override {
        publishes += 1;
        return !refuse_publish;
    }
    // Answers from a flag that the test sets; publishing does not change it.
    bool HoldsOwnData() override { return owned; }

    // Plays another program that copies something. The item is only waiting until the next
    // Refresh, so the caller fills it before anything takes an outermost lock. The pointer is
    // lent: the reference belongs to pending and then to the clipboard.
    ForeignItem* Offer() {
        // An earlier offer that was never pulled is replaced, and its reference is given back
        // here.
        if (pending != nullptr) pending->Release();
        pending = new ForeignItem;
        // Once another program has copied, the system no longer holds this clipboard's data.
        owned = false;
        return pending;
    }

    uint32_t refreshes = 0;
    uint32_t publishes = 0;
    bool refuse_pull = false;
    bool refuse_publish = false;
    bool owned = false;
    ForeignItem* pending = nullptr;

private:
    // Private, so the object cannot be deleted directly and goes away through Release. An offer
    // that no pull fetched is released here.
    ~SystemStandIn() override {
        if (pending != nullptr) pending->Release();
    }
};

// The DIB is made from PNG data of any length above a signature; nothing else decodes.
class FakeDIB : public QVClipboardImageConverter {
public:
    bool MakeDIB(QVDataRef encoded, QVDataRef& r_dib) override {
        // The bare PNG signature kPNG is 8 bytes long and fails here, while kPNG + "rest"
        // converts.
        if (QVDataGetLength(encoded) <= 8) return false;
        // The first three bytes show which data was converted: "GIF89a-image" gives "DIB:GIF".
        r_dib = MakeData("DIB:" + Bytes(encoded).substr(0, 3));
        return r_dib != nullptr;
    }
};

// Gives each test a new clipboard over a SystemStandIn and puts FakeDIB in place of the global
// image converter. Tests steer and count through system_ and act through clipboard_.
class ClipboardTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The converter table is global, so the earlier entry is kept and put back in TearDown;
        // otherwise later tests would be left with a pointer to a destroyed fixture's fake_dib_.
        saved_images_ = gQVClipboardConverters.images;
        gQVClipboardConverters.images = &fake_dib_;
        system_ = new SystemStandIn;
        // This reference is the fixture's own, given back in TearDown, so that tests can go on
        // reading the counters through system_.
        system_->Retain();
        clipboard_ = QVClipboard::Create(system_, false);
        ASSERT_NE(clipboard_, nullptr);
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, so clipboard_ may still be
        // null here.
        if (clipboard_ != nullptr) clipboard_->Release();
        if (system_ != nullptr) system_->Release();
        gQVClipboardConverters.images = saved_images_;
        SystemTest::TearDown();
    }

    // Item 0's type strings, one a line.
    std::string Types() {
        // Reads the system's item directly, without a lock on clipboard_, so looking at the types
        // neither pulls a waiting offer nor changes the counters. The item comes with a reference,
        // released below.
        QVPlatformClipboardItem* item = system_->GetItemForReading(0);
        if (item == nullptr) return "";
        std::string types;
        for (uint32_t i = 0; i < item->CountRepresentations(); ++i) {
            QVAutoStringRef type;
            EXPECT_TRUE(item->GetRepresentation(i)->CopyTypeString(type.Out())) << i;
            types += (i == 0 ? "" : "\n") + Utf8(type);
        }
        item->Release();
        return types;
    }

    // The stored bytes of one type of item 0, before any conversion for reading. "(no item)" means
    // an empty clipboard; "(none)" means that the type is absent or has no bytes.
    std::string Raw(const char* type) {
        QVPlatformClipboardItem* item = system_->GetItemForReading(0);
        if (item == nullptr) return "(no item)";
        QVPlatformClipboardRep* rep = item->FindRepresentation(QVSTR(type));
        QVAutoDataRef data;
        std::string bytes = rep != nullptr && rep->CopyData(data.Out()) ? Bytes(data) : "(none)";
        // Only after the bytes are copied, since the representation belongs to the item.
        item->Release();
        return bytes;
    }

    // Reads through the clipboard object, so a waiting offer is pulled first. "(fails)" keeps a
    // failed read apart from an empty text.
    std::string Text() {
        QVAutoStringRef text;
        return clipboard_->CopyAsText(text.Out()) ? Utf8(text) : "(fails)";
    }

    bool AddText(const std::string& text) {
        QVAutoStringRef string(Str(text));
        return clipboard_->AddText(string);
    }

    // Takes the operation as a member pointer, so that the tables below can run any of the adding
    // methods that accept data.
    bool AddData(bool (QVClipboard::*add)(QVDataRef), const std::string& bytes) {
        QVAutoDataRef data(MakeData(bytes));
        return (clipboard_->*add)(data);
    }

    std::string Copy(bool (QVClipboard::*copy)(QVDataRef&)) {
        QVAutoDataRef data;
        return (clipboard_->*copy)(data.Out()) ? Bytes(data) : "(fails)";
    }

    SystemStandIn* system_ = nullptr;
    QVClipboard* clipboard_ = nullptr;

private:
    FakeDIB fake_dib_;
    QVClipboardImageConverter* saved_images_ = nullptr;
};

// The signature is 8 bytes long. Alone it is recognised as a PNG but is too short for FakeDIB, and
// its first 7 bytes are not recognised at all.
const std::string kPNG = "\x89PNG\r\n\x1A\n";

TEST_F(ClipboardTest, OnlyTheOutermostLockPullsAndOnlyTheOutermostUnlockPublishes) {
    EXPECT_TRUE(clipboard_->Lock());
    EXPECT_TRUE(clipboard_->Lock());
    // The first lock pulled; the second only raised the count.
    EXPECT_EQ(system_->refreshes, 1u);
    EXPECT_EQ(clipboard_->GetLockCount(), 2u);
    EXPECT_TRUE(AddText("a"));
    EXPECT_EQ(system_->refreshes, 1u) << "an add inside the locks pulls nothing";
    EXPECT_TRUE(clipboard_->Unlock());
    // The text has been added, but one lock is still held, so the change waits for the last
    // unlock.
    EXPECT_EQ(system_->publishes, 0u);
    EXPECT_TRUE(clipboard_->Unlock());
    EXPECT_EQ(system_->publishes, 1u);
    EXPECT_TRUE(clipboard_->Unlock());
    EXPECT_EQ(clipboard_->GetLockCount(), 0u) << "an unlock too many is ignored";

    // Unchanged, nothing is published unless forced; an add on its own publishes once.
    EXPECT_TRUE(clipboard_->Lock());
    EXPECT_TRUE(clipboard_->Unlock());
    EXPECT_EQ(system_->publishes, 1u);
    EXPECT_TRUE(clipboard_->Publish(false));
    EXPECT_EQ(system_->publishes, 1u);
    // Forcing publishes even though nothing has changed since the last time.
    EXPECT_TRUE(clipboard_->Publish(true));
    EXPECT_EQ(system_->publishes, 2u);
    EXPECT_TRUE(AddText("b"));
    EXPECT_EQ(system_->publishes, 3u);
    // The pulls so far are the first outermost lock, the lock and unlock without a change, and the
    // lock that AddText took for itself. Publish pulled nothing.
    EXPECT_EQ(system_->refreshes, 3u);

    // A lock whose pull fails is counted all the same, and its unlock balances it, so the
    // clipboard pulls and publishes again afterwards.
    system_->refuse_pull = true;
    // If a failed lock were not counted, the unlock after it would have nothing to balance, and
    // inside an outer lock it would end that one too early.
    EXPECT_FALSE(clipboard_->Lock());
    EXPECT_EQ(clipboard_->GetLockCount(), 1u);
    EXPECT_TRUE(clipboard_->Unlock());
    system_->refuse_pull = false;
    EXPECT_TRUE(clipboard_->Lock());
    EXPECT_EQ(clipboard_->GetLockCount(), 1u);
    EXPECT_TRUE(clipboard_->Unlock());
    // The refused pull is the fourth and the lock after it the fifth.
    EXPECT_EQ(system_->refreshes, 5u);

    // Clearing takes its own lock and publishes the empty clipboard.
    EXPECT_TRUE(clipboard_->Clear());
    // Three publishes came before: the first change, the forced one and the text "b". The locks
    // around the refused pull changed nothing and added none.
    EXPECT_EQ(system_->publishes, 4u);
    EXPECT_TRUE(clipboard_->IsEmpty());
}

// What the system refused to take is a failure, for an addition as for a clear; inside an
// outer lock nothing is published yet, so the addition itself succeeds.
TEST_F(ClipboardTest, ARefusedPublishFailsTheChange) {
    system_->refuse_publish = true;
    // Without an outer lock the addition locks, changes and unlocks by itself, so the refusal at
    // its unlock becomes its own result.
    EXPECT_FALSE(AddText("a"));
    EXPECT_FALSE(clipboard_->Clear());
    EXPECT_TRUE(clipboard_->Lock());
    EXPECT_TRUE(AddText("b"));
    // The refusal shows up here instead, as this unlock is the one that publishes.
    EXPECT_FALSE(clipboard_->Unlock());
    // A refused publish still gives up the lock; otherwise the next addition would count as nested
    // and would not be published.
    EXPECT_EQ(clipboard_->GetLockCount(), 0u);
    system_->refuse_publish = false;
    EXPECT_TRUE(AddText("c"));
}

TEST_F(ClipboardTest, TheDragboardStartsLockedAndNeverPullsOrPublishes) {
    auto* local = new SystemStandIn;
    local->Retain();
    // The second argument makes the board start with one lock held. Additions then nest inside it
    // and never reach the outermost level, where pulling and publishing happen.
    QVClipboard* board = QVClipboard::Create(local, true);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetLockCount(), 1u);
    EXPECT_TRUE(board->IsEmpty());
    QVAutoStringRef text(Str("drag"));
    EXPECT_TRUE(board->AddText(text));
    QVAutoDataRef value(MakeData("mine"));
    EXPECT_TRUE(board->AddPrivateData(value));
    // local does not claim to own the system's data, yet the private data stays, because no
    // outermost lock is taken that would check for it.
    EXPECT_TRUE(board->HasPrivateData()) << "the drag board keeps its private data";
    EXPECT_EQ(local->refreshes, 0u);
    EXPECT_EQ(local->publishes, 0u);
    EXPECT_EQ(board->GetLockCount(), 1u);
    board->Release();
    local->Release();
}

TEST_F(ClipboardTest, PrivateDataLastsWhileTheSystemHoldsTheClipboardsOwnData) {
    QVAutoDataRef value(MakeData("secret"));
    // Set before the addition, because private data is dropped at an outermost lock once the
    // system no longer holds the clipboard's own data.
    system_->owned = true;
    EXPECT_TRUE(clipboard_->AddPrivateData(value));
    EXPECT_FALSE(clipboard_->IsEmpty()) << "private data alone is not empty";
    EXPECT_EQ(system_->CountItems(), 1u) << "an empty item of its own";
    EXPECT_EQ(clipboard_->GetLegacyFormat(), 9u);
    QVAutoValueRef read;
    ASSERT_TRUE(clipboard_->CopyPrivateData(read.Out()));
    // The value comes back as a general reference; the cast is right because a data object was put
    // in.
    EXPECT_EQ(Bytes(static_cast<QVDataRef>(read.Get())), "secret");

    // Another program copies: the next outermost lock drops the private data.
    ForeignItem* offered = system_->Offer();
    offered->Add("CF_UNICODETEXT", Utf16(u"theirs"));
    EXPECT_TRUE(clipboard_->Lock());
    EXPECT_TRUE(clipboard_->Unlock());
    EXPECT_FALSE(clipboard_->HasPrivateData());
    EXPECT_EQ(Text(), "theirs");
}

// ---- Adding -------------------------------------------------------------------------------

TEST_F(ClipboardTest, WhatGoesTogetherOnTheClipboard) {
    const struct Case {
        const char* what;
        // The first string is "text", "files" or a name from kAdds. The pairs run in order on one
        // clipboard, so later ones show what they keep or replace: a file list leaves "kept" in
        // place, while plain text drops the RTF and the DIB.
        std::vector<std::pair<const char*, std::string>> adds;  // operation, argument
        // The types in the order they are stored, compared as one string, so a changed order fails
        // as well.
        const char* types;
        // The result of the last addition only. It can be false while a representation stays: a
        // bare PNG signature is stored as PNG, but no bitmap can be made from it.
        bool last_added;
    } cases[] = {
        {"text goes in both encodings, its locale beside the native one",
         {{"text", "caf\xC3\xA9"}},
         "CF_UNICODETEXT\nCF_TEXT\nCF_LOCALE",
         true},
        {"a file list adds the list as text",
         {{"files", "/a\n/b"}},
         "CF_HDROP\nPreferred DropEffect\nCF_UNICODETEXT\nCF_TEXT\nCF_LOCALE",
         true},
        {"a file list keeps the text already there",
         {{"text", "kept"}, {"files", "/a"}},
         "CF_UNICODETEXT\nCF_TEXT\nCF_LOCALE\nCF_HDROP\nPreferred DropEffect",
         true},
        {"new text replaces RTF and an image",
         {{"rtf", "{\\rtf1}"}, {"bmp", "BM0123456789ab-pixels"}, {"text", "plain"}},
         "CF_UNICODETEXT\nCF_TEXT\nCF_LOCALE",
         true},
        {"styled text that converts to nothing goes alone",
         {{"styled", "ZORQ8100"}},
         "com.holtmar.zorquine.text/styled/1",
         true},
        {"a BMP file goes as a version-5 DIB",
         {{"bmp", "BM0123456789ab-pixels"}},
         "CF_DIBV5",
         true},
        {"a PNG goes with its bitmap", {{"image", kPNG + "rest"}}, "PNG\nCF_DIBV5", true},
        {"a PNG that does not decode stays, and the add fails", {{"png", kPNG}}, "PNG", false},
        {"7 bytes that begin like a PNG are refused", {{"image", kPNG.substr(0, 7)}}, "", false},
        {"GIF87a is a GIF", {{"image", "GIF87a-image"}}, "GIF\nCF_DIBV5", true},
        {"GIF89a is a GIF", {{"image", "GIF89a-image"}}, "GIF\nCF_DIBV5", true},
        {"another GIF version is refused", {{"image", "GIF88a-image"}}, "", false},
        {"JPEG by its marker", {{"image", "\xFF\xD8\xFF\xE0-jfif-"}}, "JFIF\nCF_DIBV5", true},
        {"a type added twice keeps one representation",
         {{"rtf", "one"}, {"rtf", "two"}},
         "Rich Text Format",
         true},
        {"objects", {{"objects", "ZORQ8100"}}, "com.holtmar.zorquine.objects/1", true},
        {"metafiles", {{"wmf", "w"}, {"emf", "e"}}, "CF_METAFILEPICT\nCF_ENHMETAFILE", true},
    };
    for (const Case& c : cases) {
        // Empties what the previous case left, so the types belong to this case alone.
        EXPECT_TRUE(clipboard_->Clear());
        // Reset for each case, so that a name matching no operation does not inherit an earlier
        // success.
        bool added = false;
        for (const auto& [operation, argument] : c.adds) {
            std::string op = operation;
            if (op == "text") {
                added = AddText(argument);
            } else if (op == "files") {
                QVAutoStringRef list(Str(argument));
                added = clipboard_->AddFileList(list);
            } else {
                const std::pair<const char*, bool (QVClipboard::*)(QVDataRef)> kAdds[] = {
                    {"rtf", &QVClipboard::AddRTF},
                    {"bmp", &QVClipboard::AddBMP},
                    {"styled", &QVClipboard::AddStyledText},
                    {"image", &QVClipboard::AddImage},
                    {"png", &QVClipboard::AddPNG},
                    {"objects", &QVClipboard::AddObjects},
                    {"wmf", &QVClipboard::AddWinMetafile},
                    {"emf", &QVClipboard::AddWinEnhMetafile},
                };
                for (const auto& [name, add] : kAdds)
                    if (op == name) added = AddData(add, argument);
            }
        }
        EXPECT_EQ(Types(), c.types) << c.what;
        EXPECT_EQ(added, c.last_added) << c.what;
    }
    // The values behind those representations.
    EXPECT_TRUE(clipboard_->Clear());
    ASSERT_TRUE(AddText("caf\xC3\xA9"));
    // The é is two bytes in UTF-8, one unit in UTF-16 and the single byte E9 in native text;
    // neither form ends with a NUL.
    EXPECT_EQ(Raw("CF_UNICODETEXT"), Utf16(u"caf\u00E9"));
    EXPECT_EQ(Raw("CF_TEXT"), "caf\xE9");
    // The 32-bit value 0x0409, low byte first. The length is passed because the last two bytes are
    // NULs.
    EXPECT_EQ(Raw("CF_LOCALE"), std::string("\x09\x04\0\0", 4));
    EXPECT_TRUE(clipboard_->Clear());
    ASSERT_TRUE(AddData(&QVClipboard::AddBMP, "BM0123456789ab-pixels"));
    // The two letters and twelve characters before "-pixels" stand for the 14-byte file header,
    // which is stripped.
    EXPECT_EQ(Raw("CF_DIBV5"), "-pixels");
    EXPECT_TRUE(clipboard_->Clear());
    ASSERT_TRUE(AddData(&QVClipboard::AddImage, "GIF89a-image"));
    EXPECT_EQ(Raw("CF_DIBV5"), "DIB:GIF");
}

// The platform's tests run without the layers that convert, declared absent (styled text then
// goes alone, as above): a PNG goes without its bitmap and the add fails, without stopping the
// debug builds for the missing converter.
TEST_F(ClipboardTest, APNGWithoutAConverterDeclaredAbsentGoesWithoutItsBitmap) {
    ASSERT_TRUE(gQVClipboardConverters.absent);
    // TearDown puts the saved converter back, so this affects no other test.
    gQVClipboardConverters.images = nullptr;
    EXPECT_TRUE(clipboard_->Clear());
    // The add reports failure although the PNG itself is stored, so a false result does not mean
    // that the clipboard is unchanged.
    EXPECT_FALSE(AddData(&QVClipboard::AddImage, kPNG + "rest"));
    EXPECT_EQ(Types(), "PNG");
}

TEST_F(ClipboardTest, AddingRightAfterAnotherProgramCopiedEmptiesWhatWasPulled) {
    ForeignItem* offered = system_->Offer();
    offered->Add("CF_UNICODETEXT", Utf16(u"theirs"));
    offered->Add("PNG", kPNG + "x");
    // No lock is held, so the add takes its own: the lock pulls the other program's item, which is
    // then emptied. A foreign item refuses new representations, so the RTF needs an item of the
    // clipboard's own.
    EXPECT_TRUE(AddData(&QVClipboard::AddRTF, "{\\rtf1}"));
    EXPECT_EQ(Types(), "Rich Text Format");
    EXPECT_FALSE(system_->HoldsForeignData());
    EXPECT_FALSE(clipboard_->HasText());
}

TEST_F(ClipboardTest, HTMLGoesInItsTransferFormAndComesBackAsTheDocument) {
    QVAutoStringRef html(Str("<b>\xC3\xA9</b>"));
    ASSERT_TRUE(clipboard_->AddHTML(html));
    EXPECT_EQ(Types(), "HTML Format");
    std::string raw = Raw("HTML Format");
    EXPECT_EQ(raw.substr(0, 13), "Version:0.9\r\n");
    QVAutoStringRef read;
    ASSERT_TRUE(clipboard_->CopyAsHTML(read.Out()));
    // The document is everything after the header, with the tags and markers that packing put
    // around the fragment.
    EXPECT_EQ(Utf8(read),
              "<html><body><!--StartFragment --><b>\xC3\xA9</b><!--EndFragment --></body></html>");
    EXPECT_TRUE(clipboard_->HasStyledTextOrCompatible());
    EXPECT_TRUE(clipboard_->HasTextOrCompatible());
    // HasText does not count HTML, although HTML can be read as text, as the check above shows.
    EXPECT_FALSE(clipboard_->HasText());
}

// ---- Reading ------------------------------------------------------------------------------

TEST_F(ClipboardTest, TextFromElsewhereReadsWithLineFeeds) {
    const struct Case {
        // A CR followed by LF is one break and a CR alone is another, so "a\rb\r\r\n" has three.
        // U+2029 becomes a line feed, while U+2028 becomes a vertical tab.
        std::u16string sent;
        const char* read;
    } cases[] = {
        {u"a\r\nb", "a\nb"},   {u"a\rb\r\r\n", "a\nb\n\n"}, {u"a\u2029b", "a\nb"},
        {u"a\u2028b", "a\vb"}, {u"\r\n\n", "\n\n"},         {u"", ""},
    };
    for (const Case& c : cases) {
        // Each offer takes the place of the one before when Text locks and pulls.
        system_->Offer()->Add("CF_UNICODETEXT", Utf16(c.sent));
        EXPECT_EQ(Text(), c.read) << Utf16(c.sent);
    }
    // Native text is read only when there is no UTF-16 text.
    ForeignItem* native = system_->Offer();
    native->Add("CF_TEXT", "caf\xE9\r\n");
    EXPECT_EQ(Text(), "caf\xC3\xA9\n");
    ForeignItem* both = system_->Offer();
    // The native text is offered first and still loses, so the preference goes by type and not by
    // position.
    both->Add("CF_TEXT", "native");
    both->Add("CF_UNICODETEXT", Utf16(u"wide"));
    EXPECT_EQ(Text(), "wide");
    // The first text type present decides, even when its bytes cannot be had.
    ForeignItem* broken = system_->Offer();
    // Announced without bytes. Reading fails and does not fall back to the native text; the image
    // and bitmap chains below do pass over a type without bytes.
    broken->Add("CF_UNICODETEXT", "", false);
    broken->Add("CF_TEXT", "native");
    EXPECT_EQ(Text(), "(fails)");
}

TEST_F(ClipboardTest, ReadingFollowsThePreferenceChains) {
    const struct Case {
        const char* what;
        // Type, bytes and whether the bytes can be had, listed in the order the other program
        // offers them.
        std::vector<std::tuple<const char*, std::string, bool>> offered;
        bool (QVClipboard::*copy)(QVDataRef&);
        const char* read;  // none: a BMP file of the DIB of that header size
        // Used only when read is null; it tells by size which of the two DIBs was taken.
        uint32_t header = 0;
    } cases[] = {
        {"JPEG before GIF",
         {{"GIF", "gif", true}, {"JFIF", "jpeg", true}},
         &QVClipboard::CopyAsImage,
         "jpeg"},
        {"PNG first",
         {{"JFIF", "jpeg", true}, {"PNG", "png", true}},
         &QVClipboard::CopyAsImage,
         "png"},
        {"a PNG without bytes counts as absent",
         {{"PNG", "", false}, {"GIF", "gif", true}},
         &QVClipboard::CopyAsImage,
         "gif"},
        {"nothing but text", {{"CF_UNICODETEXT", "t", true}}, &QVClipboard::CopyAsImage, "(fails)"},
        {"the version-5 DIB first",
         {{"CF_DIB", DIBHeader(40, 32, 0, 0), true}, {"CF_DIBV5", DIBHeader(124, 32, 0, 0), true}},
         &QVClipboard::CopyAsBMP,
         nullptr,
         124},
        {"a plain DIB when there is no other",
         {{"CF_DIBV5", "", false}, {"CF_DIB", DIBHeader(40, 32, 0, 0), true}},
         &QVClipboard::CopyAsBMP,
         nullptr,
         40},
        {"styled text as it is",
         {{"com.holtmar.zorquine.text/styled/1", "styled", true}},
         &QVClipboard::CopyAsStyledText,
         "styled"},
        {"no styled text from plain text without fields",
         {{"CF_UNICODETEXT", "t", true}},
         &QVClipboard::CopyAsStyledText,
         "(fails)"},
    };
    for (const Case& c : cases) {
        ForeignItem* item = system_->Offer();
        for (const auto& [type, bytes, has] : c.offered)
            item->Add(type, bytes, has);
        std::string read = Copy(c.copy);
        if (c.read != nullptr) {
            EXPECT_EQ(read, c.read) << c.what;
        } else {
            // A BMP file around the DIB that was chosen.
            ASSERT_GE(read.size(), 14u) << c.what;
            EXPECT_EQ(read.substr(0, 2), "BM") << c.what;
            // The offered DIBs are bare headers without colours or pixels, so the file is 14 + 124
            // = 138 or 14 + 40 = 54 bytes long.
            EXPECT_EQ(read.size(), 14 + c.header) << c.what;
        }
    }
}

TEST_F(ClipboardTest, AFileListReadsAsTextWhenThereIsNoText) {
    QVAutoDataRef packed;
    QVAutoStringRef list(Str("/one\n/two"));
    // Packed by the platform clipboard itself, so the block has the form that it unpacks again.
    ASSERT_TRUE(system_->PackFileList(list, packed.Out()));
    system_->Offer()->Add("CF_HDROP", Bytes(packed));
    EXPECT_EQ(Text(), "/one\n/two");
    EXPECT_TRUE(clipboard_->HasTextOrCompatible());
    // The list was not turned into a text representation; it is converted when text is asked for.
    EXPECT_FALSE(clipboard_->HasText());
    EXPECT_EQ(clipboard_->GetLegacyFormat(), 8u);
    QVAutoStringRef keys;
    ASSERT_TRUE(clipboard_->ListLegacyKeys(keys.Out()));
    EXPECT_EQ(Utf8(keys), "files\ntext");
}

TEST_F(ClipboardTest, ThePrincipalFormatAndTheLegacyReads) {
    const struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> offered;
        uint32_t principal;
        // What can be read, one key a line. Any text source gives the full set, since the other
        // forms are made from it: RTF alone also lists "text".
        const char* keys;
    } cases[] = {
        {"empty", {}, 0, ""},
        {"objects before everything",
         {{"CF_UNICODETEXT", Utf16(u"t")}, {"com.holtmar.zorquine.objects/1", "o"}},
         10,
         "objects"},
        {"text", {{"CF_TEXT", "t"}}, 1, "text\nunicode\nstyles\nrtf\nhtml"},
        {"RTF counts as text", {{"Rich Text Format", "{}"}}, 1, "text\nunicode\nstyles\nrtf\nhtml"},
        {"text before an image",
         {{"PNG", "p"}, {"CF_TEXT", "t"}},
         1,
         "text\nunicode\nstyles\nrtf\nhtml"},
        {"an image", {{"CF_DIB", "d"}}, 7, "image"},
    };
    for (const Case& c : cases) {
        // An offer is made even for the empty case, so that the previous case's item is replaced
        // by one without representations.
        ForeignItem* item = system_->Offer();
        for (const auto& [type, bytes] : c.offered)
            item->Add(type, bytes);
        EXPECT_EQ(clipboard_->GetLegacyFormat(), c.principal) << c.what;
        QVAutoStringRef keys;
        ASSERT_TRUE(clipboard_->ListLegacyKeys(keys.Out()));
        EXPECT_EQ(Utf8(keys), c.keys) << c.what;
    }
    // Text reads as text and as UTF-16 data, but not as an image.
    system_->Offer()->Add("CF_TEXT", "a\r\nb");
    QVAutoValueRef value;
    ASSERT_TRUE(clipboard_->CopyLegacyData(1, value.Out()));
    // Format 1 gives a string and format 2 data. A static_cast checks nothing, so the cast has to
    // match the number asked for.
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(value.Get())), "a\nb");
    ASSERT_TRUE(clipboard_->CopyLegacyData(2, value.Out()));
    // The line ends are converted before the encoding, so the CR is gone here too.
    EXPECT_EQ(Bytes(static_cast<QVDataRef>(value.Get())), Utf16(u"a\nb"));
    EXPECT_FALSE(clipboard_->CopyLegacyData(7, value.Out()));
}

}  // namespace
