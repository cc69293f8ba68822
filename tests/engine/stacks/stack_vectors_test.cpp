// Whole stack files against the bytes stack_vectors.py makes from the stored layouts: the writer
// reproduces each file byte for byte, and the reader reads each, header forms and old limits
// included.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/objects/card.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

enum : uint32_t { kTextFont = 298, kTextSize = 300 };

const std::map<std::string, std::string>& StackVectors() {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "stack_vectors.txt");
    }();
    return vectors;
}

std::string StackVector(const std::string& name) {
    auto found = StackVectors().find(name);
    EXPECT_NE(found, StackVectors().end()) << name;
    return found == StackVectors().end() ? std::string() : found->second;
}

class StackVectorsTest : public StackFileFixture {
protected:
    // A new stack "S" of one card "c".
    QVStack* MakeNew() {
        QVStack* made = NewMainStack("S");
        AddCard(made, "c");
        return made;
    }

    // The bytes of the stack saved at the version; empty when the save fails.
    std::string Written(QVStack* stack, int32_t version) {
        if (QVDispatcherSaveStack(stack, Path("written.qv"), version) != 0u) {
            ADD_FAILURE() << Result();
            return "";
        }
        return FileBytes(root_ / "written.qv");
    }

    // A custom property as text.
    static std::string Custom(QVObject* object, const char* set, const char* property) {
        QVExecContext context;
        QVExecValue value;
        if (!object->GetCustomProperty(context, QVNAME(set), QVNAME(property), nullptr, value))
            return "error";
        QVStringRef text = nullptr;
        EXPECT_TRUE(context.ConvertExecValue(value, kQVExecValueKindStringRef, &text));
        std::string out = Utf8Text(text);
        QVValueRelease(text);
        return out;
    }
};

const int32_t kRequested[] = {2400, 2700, 5500, 6000, 7000, 8100};

TEST_F(StackVectorsTest, TheWriterMakesTheStoredFiles) {
    const std::pair<const char*, std::function<QVStack*()>> makers[] = {
        {"new", [this] { return MakeNew(); }},
        {"saved", [this] { return MakeSaved(); }},
    };
    // A card with a font of its own puts it in the file's font table.
    QVStack* fonts = MakeNew();
    EXPECT_EQ(Set(fonts->GetCards(), kTextFont, "Courier"), "");
    EXPECT_EQ(Set(fonts->GetCards(), kTextSize, "12"), "");
    EXPECT_EQ(Hex(Written(fonts, 8100)), Hex(StackVector("font-written")));
    for (const auto& [name, make] : makers) {
        QVStack* made = make();
        for (int32_t version : kRequested) {
            std::string vector = std::string(name) + "-" + std::to_string(version);
            SCOPED_TRACE(vector);
            std::string bytes = Written(made, version);
            EXPECT_EQ(Hex(bytes), Hex(StackVector(vector)));
            EXPECT_EQ(bytes, StackVector(vector));
        }
    }
}

// Each file reads as the family it was made from, and written again at its own version gives
// the same bytes.
TEST_F(StackVectorsTest, TheReaderReadsTheStoredFiles) {
    for (int32_t version : kRequested) {
        SCOPED_TRACE(version);
        std::string message;
        QVStack* read = Read(StackVector("saved-" + std::to_string(version)), &message);
        ASSERT_NE(read, nullptr) << message;
        EXPECT_EQ(Name(read), "Saved");
        EXPECT_EQ(Utf8Text(read->GetTitle()), "Caf\xC3\xA9 list");
        EXPECT_EQ(read->GetId(), 1004u);
        QVCard* one = read->GetCards();
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(Name(one), "one");
        EXPECT_EQ(Utf8Text(one->GetScript()), "on mouseUp\n  beep\nend mouseUp\n");
        auto* two = static_cast<QVCard*>(one->next);
        EXPECT_EQ(Name(two), "two");
        EXPECT_EQ(read->GetCurrentCard(), one);
        EXPECT_EQ(Custom(two, "", "colour"), "blue");
        EXPECT_EQ(Custom(read, "prefs", "size"), "12");
        QVStack* sub = read->GetSubstacks();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(Name(sub), "Sub");
        EXPECT_EQ(Name(sub->GetCards()), "inner");
        EXPECT_EQ(Written(read, version), StackVector("saved-" + std::to_string(version)));
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// Every header form reads; nothing in a new stack needs more than 7000, so the two newest are
// never written but read.
TEST_F(StackVectorsTest, EveryHeaderFormReads) {
    for (const char* vector :
         {"new-2400", "new-2700", "new-5500", "new-7000", "new-header-8000", "new-header-8100"}) {
        SCOPED_TRACE(vector);
        std::string message;
        QVStack* read = Read(StackVector(vector), &message);
        ASSERT_NE(read, nullptr) << message;
        EXPECT_EQ(Name(read), "S");
        EXPECT_EQ(Name(read->GetCards()), "c");
        EXPECT_EQ(read->GetId(), 1002u);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// A header with a character outside the version digits is no stack header; "81A0" is 8200,
// newer than any readable version; a legacy header whose lines end in carriage returns was
// damaged in transfer.
TEST_F(StackVectorsTest, HeadersThatAreRefused) {
    struct Case {
        const char* vector;
        const char* message;
        const char* result;
    } cases[] = {
        {"header-bang", "", ""},
        {"header-81A0", "stack was produced by a newer version", ""},
        {"legacy-crlf", "", "stack was corrupted by a non-binary file transfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        gQVResultVariable->ClearValue();
        std::string message;
        EXPECT_EQ(Read(StackVector(c.vector), &message), nullptr);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(Result(), c.result);
    }
}

// Every cut of a file fails; every byte changed either reads or fails, never anything worse (the
// sanitizer build watches the reads and that a failed read keeps nothing).
TEST_F(StackVectorsTest, DamagedFilesFailCleanly) {
    for (const char* vector : {"saved-2400", "saved-5500", "saved-8100"}) {
        SCOPED_TRACE(vector);
        std::string bytes = StackVector(vector);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            QVStack* read = Read(bytes.substr(0, cut));
            EXPECT_EQ(read, nullptr) << cut;
            if (read != nullptr) QVDispatcherGet()->DestroyStack(read, true);
        }
        for (size_t at = 0; at < bytes.size(); ++at) {
            std::string mutated = bytes;
            mutated[at] = char(mutated[at] ^ 0xA5);
            if (QVStack* read = Read(mutated)) QVDispatcherGet()->DestroyStack(read, true);
        }
    }
}

// A stored maximum of 1280 by 1024 is the old form of no limit; one pixel less stays a limit.
TEST_F(StackVectorsTest, OldMaximumSizeReadsAsNoLimit) {
    struct Case {
        const char* vector;
        uint16_t width, height;
    } cases[] = {{"limits-1280-1024", 65535, 65535}, {"limits-1280-1023", 1280, 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        QVStack* read = Read(StackVector(c.vector));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMinWidth(), 32);
        EXPECT_EQ(read->GetMaxWidth(), c.width);
        EXPECT_EQ(read->GetMaxHeight(), c.height);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// A font name with a comma is cut there and marks the font as used for Unicode text, whatever
// follows the comma.
TEST_F(StackVectorsTest, FontNamesWithACommaAreUnicodeFonts) {
    for (const char* vector : {"font-unicode", "font-other"}) {
        SCOPED_TRACE(vector);
        QVStack* read = Read(StackVector(vector));
        ASSERT_NE(read, nullptr);
        QVCard* card = read->GetCards();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(Get(card, kTextFont), "Courier");
        EXPECT_EQ(Get(card, kTextSize), "12");
        EXPECT_NE(card->GetTextAttributeBits() & kQVObjectTextReadUnicode, 0);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

}  // namespace
