// Stack files: the header forms, reading and writing whole files at every version, and the
// failures of both with the previous file kept.
#include "engine/stacks/stack_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/objects/font_table.h"
#include "engine/objects/io_primitives.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
    return FileBytes(path);
}

class StackFileTest : public StackFileFixture {
protected:
    // Reads the bytes as a file without making the stack a main stack (it belongs to the
    // dispatcher, so it saves as a main stack).
    QVStack* Read(const std::string& bytes, std::string* message = nullptr) {
        MemoryReader in(bytes);
        QVStack* read = nullptr;
        const char* text = nullptr;
        QVIOStatus status =
            QVStackFileReadStack(in.Get(), Path("read.qv"), QVDispatcherGet(), read, text);
        QVFontTableClear();
        if (message != nullptr) *message = text != nullptr ? text : "";
        EXPECT_EQ(status == kQVIOStatusOk, text == nullptr);
        return read;
    }

    bool SetCustom(QVObject& object, const char* set, const char* property, const char* text) {
        QVExecContext context;
        QVStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = string;
        value.kind = kQVExecValueKindValueRef;
        return object.SetCustomProperty(context, QVNAME(set), QVNAME(property), nullptr, value);
    }

    // A main stack "Saved" of two cards (one scripted, one with custom properties), a title,
    // stack custom properties and a substack of one card.
    QVStack* MakeSaved() {
        QVStack* saved = NewMainStack("Saved");
        QVCard* first = AddCard(saved, "one");
        first->SetScriptString(QVSTR("on mouseUp\n  beep\nend mouseUp\n"));
        QVCard* second = AddCard(saved, "two");
        EXPECT_TRUE(SetCustom(*second, "", "colour", "blue"));
        EXPECT_TRUE(SetCustom(*saved, "prefs", "size", "12"));
        QVStack* sub = nullptr;
        EXPECT_TRUE(QVStackCreate(sub));
        sub->SetNameCString("Sub");
        sub->SetId(saved->AllocateObjectId());
        AddCard(sub, "inner");
        saved->AppendSubstack(sub);
        return saved;
    }
};

// Headers: the 8-byte form and its version characters, and the header written for each
// requested version.
TEST(StackFileHeaderTest, ParsesAndChoosesHeaders) {
    struct Case {
        const char* bytes;
        bool accepted;
        uint32_t version;
    } parsed[] = {
        {"ZORQ8100", true, 8100}, {"ZORQ2700", true, 2700}, {"ZORQ81A0", true, 8200},
        {"ZORQ000z", true, 61},   {"ZORQ8!00", false, 0},   {"ZORX8100", false, 0},
        {"zorq8100", false, 0},
    };
    for (const Case& c : parsed) {
        uint32_t version = 0;
        EXPECT_EQ(QVStackFileParseHeader(reinterpret_cast<const uint8_t*>(c.bytes), version),
                  c.accepted)
            << c.bytes;
        if (c.accepted) {
            EXPECT_EQ(version, c.version) << c.bytes;
        }
    }
    struct Chosen {
        uint32_t version;
        const char* header;
    } chosen[] = {
        {9000, "ZORQ8100"}, {8100, "ZORQ8100"}, {8099, "ZORQ8000"},    {8000, "ZORQ8000"},
        {7999, "ZORQ7000"}, {7000, "ZORQ7000"}, {6999, "ZORQ5500"},    {5500, "ZORQ5500"},
        {5499, "ZORQ2700"}, {2700, "ZORQ2700"}, {2699, "#!/bin/sh\n"}, {2400, "#!/bin/sh\n"},
    };
    for (const Chosen& c : chosen) {
        const uint8_t* bytes;
        uint32_t length;
        QVStackFileHeaderForVersion(c.version, bytes, length);
        std::string header(reinterpret_cast<const char*>(bytes), length);
        EXPECT_EQ(header.substr(0, std::strlen(c.header)), c.header) << c.version;
        EXPECT_EQ(length, c.version < 2700 ? 255u : 8u) << c.version;
    }
}

TEST_F(StackFileTest, ChecksLegacyHeaders) {
    const uint8_t* bytes;
    uint32_t length;
    QVStackFileHeaderForVersion(2400, bytes, length);
    std::string legacy(reinterpret_cast<const char*>(bytes), length);
    EXPECT_EQ(legacy.find("# Quovane 2.4 stack\n"), 10u);
    EXPECT_EQ(legacy.find_first_not_of('\0', 129), std::string::npos);
    std::string crlf = legacy;
    crlf.replace(9, 1, "\r\n");
    crlf.resize(255);
    struct Case {
        std::string bytes;
        bool accepted;
        uint32_t version;
        const char* result;
    } cases[] = {
        {legacy, true, 2400, ""},
        {std::string(legacy).replace(20, 3, "1.7"), true, 1700, ""},
        {crlf, false, 0, "stack was corrupted by a non-binary file transfer"},
        {std::string(255, 'x'), false, 0, ""},
        {"ZORQ81", false, 0, ""},
        {legacy.substr(0, 100), false, 0, ""},
    };
    for (const Case& c : cases) {
        gQVResultVariable->ClearValue();
        MemoryReader in(c.bytes);
        uint32_t version = 0;
        EXPECT_EQ(QVStackFileCheckHeader(in.Get(), version) == kQVIOStatusOk, c.accepted)
            << c.bytes.substr(0, 20);
        if (c.accepted) {
            EXPECT_EQ(version, c.version);
        }
        EXPECT_EQ(Result(), c.result);
    }
}

// Saved at every written version and read back, the family is the same and saving it again
// gives the same bytes.
TEST_F(StackFileTest, RoundTripsAtEveryVersion) {
    QVStack* saved = MakeSaved();
    for (int32_t version : {2400, 2700, 5500, 6000, 7000, 8000, 8100, -1}) {
        SCOPED_TRACE(version);
        QVStringRef first = Path("first.qv");
        ASSERT_EQ(QVStackFileSave(saved, first, version), 0u) << Result();
        std::string bytes = Bytes(root_ / "first.qv");
        // Nothing here needs more than 7000.
        std::string expected = version < 0 || version >= 7000 ? "ZORQ7000"
                               : version >= 5500              ? "ZORQ5500"
                               : version >= 2700              ? "ZORQ2700"
                                                              : "#!/bin/sh";
        EXPECT_EQ(bytes.substr(0, expected.size()), expected);
        EXPECT_FALSE(fs::exists(root_ / "first.qv~"));
#ifndef _WIN32
        // Windows files have no execute bits.
        auto permissions = fs::status(root_ / "first.qv").permissions();
        EXPECT_EQ((permissions & fs::perms::owner_exec) != fs::perms::none, version == 2400);
#endif
        std::string message;
        QVStack* read = Read(bytes, &message);
        ASSERT_NE(read, nullptr) << message;
        EXPECT_EQ(Name(read), "Saved");
        EXPECT_EQ(Name(read->GetCards()), "one");
        EXPECT_EQ(Name(static_cast<QVObject*>(read->GetCards()->next)), "two");
        ASSERT_NE(read->GetSubstacks(), nullptr);
        EXPECT_EQ(Name(read->GetSubstacks()), "Sub");
        EXPECT_EQ(Name(read->GetSubstacks()->GetCards()), "inner");
        QVStringRef second = Path("second.qv");
        ASSERT_EQ(QVStackFileSave(read, second, version), 0u) << Result();
        EXPECT_EQ(Hex(Bytes(root_ / "second.qv")), Hex(bytes));
        EXPECT_EQ(Bytes(root_ / "second.qv"), bytes);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// A stored maximum of 1280 by 1024 is no limit; one less stays.
TEST_F(StackFileTest, OldSizeLimitMeansNone) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVStackFileSave(saved, Path("limits.qv"), 8100), 0u);
    std::string bytes = Bytes(root_ / "limits.qv");
    std::string limits("\x00\x20\x00\x20\xFF\xFF\xFF\xFF", 8);
    size_t at = bytes.find(limits);
    ASSERT_NE(at, std::string::npos);
    for (uint16_t height : {1024, 1023}) {
        std::string mutated = bytes;
        mutated.replace(at + 4, 4, std::string{'\x05', '\x00', char(height >> 8), char(height)});
        QVStack* read = Read(mutated);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMaxWidth(), height == 1024 ? 65535 : 1280);
        EXPECT_EQ(read->GetMaxHeight(), height == 1024 ? 65535 : 1023);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// Every failure of reading: no stack stays behind and the message says why.
TEST_F(StackFileTest, ReadFailuresLeaveNoStack) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVStackFileSave(saved, Path("good.qv"), 8100), 0u);
    std::string good = Bytes(root_ / "good.qv");
    std::string newer = good;
    newer.replace(4, 4, "81A0");
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {newer, "stack was produced by a newer version"},
        {good.substr(0, good.size() - 1), "stack is corrupted, check for ~ backup file"},
        {good.substr(0, good.size() - 1) + "\x01", "stack is corrupted, check for ~ backup file"},
        {std::string(good).replace(12, 1, "\x09"), "stack is corrupted, check for ~ backup file"},
        {good.substr(0, 9), "stack is corrupted, check for ~ backup file"},
    };
    uint32_t stacks = 0;
    QVObject* head = QVDispatcherGet()->GetStacks();
    for (QVObject* at = head; stacks == 0 || at != head; at = static_cast<QVObject*>(at->next))
        stacks += 1;
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Read(c.bytes, &message), nullptr);
        EXPECT_EQ(message, c.message);
        MemoryReader in(c.bytes);
        QVStack* read = nullptr;
        EXPECT_EQ(QVStackFileReadFromHandle(in.Get(), Path("bad.qv"), nullptr, read), 2u);
        EXPECT_EQ(Result(), c.message);
    }
    // Every cut of a good file fails cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(Read(good.substr(0, cut)), nullptr) << cut;
    uint32_t after = 0;
    for (QVObject* at = head; after == 0 || at != head; at = static_cast<QVObject*>(at->next))
        after += 1;
    EXPECT_EQ(after, stacks);
    MemoryReader text(std::string("on mouseUp\nend mouseUp\n"));
    QVStack* read = nullptr;
    EXPECT_EQ(QVStackFileReadFromHandle(text.Get(), Path("text.qv"), nullptr, read), 2u);
    EXPECT_EQ(Result(), "file is not a stack");
}

// Reading adopts the stack as a main stack; a second read of the same name gives the open one.
TEST_F(StackFileTest, ReadingAdoptsMainStacks) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVStackFileSave(saved, Path("adopt.qv"), 8100), 0u);
    std::string bytes = Bytes(root_ / "adopt.qv");
    QVDispatcherGet()->DestroyStack(saved, true);
    MemoryReader in(bytes);
    QVStack* read = nullptr;
    ASSERT_EQ(QVStackFileReadFromHandle(in.Get(), Path("adopt.qv"), nullptr, read), 0u);
    EXPECT_TRUE(QVDispatcherGet()->IsMainStack(read));
    MemoryReader again(bytes);
    QVStack* second = nullptr;
    ASSERT_EQ(QVStackFileReadFromHandle(again.Get(), Path("adopt.qv"), nullptr, second), 0u);
    EXPECT_EQ(second, read);
}

// Every failure of writing keeps the previous file and leaves no backup behind.
TEST_F(StackFileTest, WriteFailuresKeepThePreviousFile) {
    QVStack* saved = MakeSaved();
    QVStringRef path = Path("kept.qv");
    ASSERT_EQ(QVStackFileSave(saved, path, 8100), 0u);
    std::string before = Bytes(root_ / "kept.qv");
    EXPECT_TRUE(QVStringIsEqualTo(saved->GetFileName(), path, kQVStringCompareExact) ||
                !QVStringIsEmpty(saved->GetFileName()));
    // A control whose class writes no record yet.
    Place(saved->GetCards(), new QVButton, "b");
    EXPECT_EQ(QVStackFileSave(saved, path, 8100), 2u);
    EXPECT_EQ(Result(), "can't save a button yet");
    EXPECT_EQ(Bytes(root_ / "kept.qv"), before);
    EXPECT_FALSE(fs::exists(root_ / "kept.qv~"));

    QVStack* unnamed = NewMainStack("Unnamed");
    AddCard(unnamed);
    EXPECT_EQ(QVStackFileSave(unnamed, nullptr, 8100), 2u);
    EXPECT_EQ(Result(), "stack does not have a filename");
    fs::create_directories(root_ / "folder.qv");
    EXPECT_EQ(QVStackFileSave(unnamed, Path("folder.qv"), 8100), 2u);
    EXPECT_EQ(Result(), "can't open stack file, no permission");
    EXPECT_EQ(QVStackFileSave(unnamed, Path("missing/deeper.qv"), 8100), 2u);
    EXPECT_EQ(Result(), "can't open stack file");
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

}  // namespace
