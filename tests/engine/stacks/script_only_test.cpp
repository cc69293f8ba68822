// Script-only stacks: the header line and the script under every byte-order mark and line-ending
// style, writing them back, the writer's refusals, and the stack-file reader's ways with files
// that have no stack header.
#include "engine/stacks/script_only.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/exec/engine_settings.h"
#include "engine/objects/parent_script.h"
#include "engine/platform/system.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_loading.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
    return FileBytes(path);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Utf8(QVStringRef string) {
    return Utf8Text(string);
}

// ASCII text as UTF-16 bytes of the byte order, behind that order's mark.
std::string Utf16(const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

const std::string kUTF8Mark = "\xEF\xBB\xBF";

class ScriptOnlyTest : public StackFileFixture {
protected:
    // The stack the bytes hold, read as a file of that leaf; none when they hold none.
    QVStack* ReadBytes(const std::string& bytes, const std::string& leaf = "read.zrq") {
        MemoryReader in(bytes);
        QVStack* read = nullptr;
        const char* message = nullptr;
        EXPECT_EQ(QVStackFileReadScriptOnly(in.Get(), Path(leaf), uint32_t(bytes.size()), nullptr,
                                            read, message),
                  kQVIOStatusOk);
        EXPECT_EQ(message, nullptr);
        return read;
    }

    void Forget(QVStack* stack) {
        if (stack != nullptr) QVDispatcherGet()->DestroyStack(stack, true);
    }

    // Destroys every main stack, as in a process that has opened none.
    void CloseAllMainStacks() {
        while (QVObject* head = QVDispatcherGet()->GetStacks())
            QVDispatcherGet()->DestroyStack(head, true);
        stack = nullptr;
    }
};

// The text of each file with the stack it makes: its name, behaviour, script and line endings.
TEST_F(ScriptOnlyTest, ParsesHeadersUnderEveryMarkAndLineEnding) {
    struct Case {
        std::string bytes;
        bool is_stack;
        const char* name;
        const char* behavior;
        const char* script;
        uint32_t style;
    } cases[] = {
        {"script \"Hello\"\non go\nend go\n", true, "Hello", "", "on go\nend go\n",
         kQVLineEndingLineFeed},
        {"script \"A\"\r\non x\r\nend x\r\n", true, "A", "", "on x\nend x\n",
         kQVLineEndingCarriageReturnLineFeed},
        {"script \"A\"\ron x\rend x\r", true, "A", "", "on x\nend x\n",
         kQVLineEndingCarriageReturn},
        // The first carriage return decides unless a line feed comes before it.
        {"script \"A\"\rone\n", true, "A", "", "one\n", kQVLineEndingCarriageReturn},
        {"script \"A\"\none\r\n", true, "A", "", "one\n", kQVLineEndingLineFeed},
        // The separators: U+2028 a vertical tab, U+2029 a line feed.
        {kUTF8Mark + "script \"A\"\na\xE2\x80\xA8"
                     "b\xE2\x80\xA9"
                     "c",
         true, "A", "", "a\vb\nc", kQVLineEndingLineFeed},
        {kUTF8Mark + "script \"\xC3\x9C"
                     "ber\"\n",
         true,
         "\xC3\x9C"
         "ber",
         "", "", kQVLineEndingLineFeed},
        {Utf16("script \"Wide\"\r\non w\r\nend w\r\n", false), true, "Wide", "", "on w\nend w\n",
         kQVLineEndingCarriageReturnLineFeed},
        {Utf16("script \"Big\"\non b\nend b\n", true), true, "Big", "", "on b\nend b\n",
         kQVLineEndingLineFeed},
        // Without a mark the bytes are native text.
        {"script \"Caf\xE9\"\n", true, "Caf\xC3\xA9", "", "", kQVLineEndingLineFeed},
        // A UTF-32 mark is native text too, so it is no header.
        {std::string("\xFF\xFE\0\0", 4) + "script \"A\"\n", false, "", "", "", 0},
        {"script \"A\" with behavior \"Lib\"\non a\nend a\n", true, "A", "Lib", "on a\nend a\n",
         kQVLineEndingLineFeed},
        {"SCRIPT \"A\" With ParentScript \"Lib\"\n", true, "A", "Lib", "", kQVLineEndingLineFeed},
        {"script \"A\" with behavior \"\"\n", true, "A", "", "", kQVLineEndingLineFeed},
        // A header without a line feed has an empty script; a comment may end the line.
        {"script \"Alone\"", true, "Alone", "", "", kQVLineEndingLineFeed},
        {"script \"A\" -- a note\nx", true, "A", "", "x", kQVLineEndingLineFeed},
        // Anything else on the header line, or no header, is no script-only stack.
        {"script \"A\" extra\non a\nend a\n", false, "", "", "", 0},
        {"script \"A\"; put 1\n", false, "", "", "", 0},
        {"script \"A\" with\n", false, "", "", "", 0},
        {"script \"A\" with behavior\n", false, "", "", "", 0},
        {"script \"A\" with button \"B\"\n", false, "", "", "", 0},
        {"script \"A\" with behavior \"B\" \"C\"\n", false, "", "", "", 0},
        {"script A\n", false, "", "", "", 0},
        {"script\n\"A\"\n", false, "", "", "", 0},
        {"\nscript \"A\"\n", false, "", "", "", 0},
        {"-- script \"A\"\n", false, "", "", "", 0},
        {"on mouseUp\nend mouseUp\n", false, "", "", "", 0},
        {"", false, "", "", "", 0},
        {kUTF8Mark, false, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        QVStack* read = ReadBytes(c.bytes);
        ASSERT_EQ(read != nullptr, c.is_stack);
        if (read == nullptr) continue;
        EXPECT_EQ(Utf8(QVNameGetString(read->GetName())), c.name);
        EXPECT_EQ(Utf8(read->GetScript()), c.script);
        EXPECT_EQ(read->GetLineEndingStyle(), c.style);
        EXPECT_TRUE(read->IsScriptOnly());
        QVParentScript* behavior = read->GetBehaviorParentScript();
        EXPECT_EQ(behavior != nullptr ? Utf8(QVNameGetString(behavior->GetStackName())) : "",
                  c.behavior);
        if (behavior != nullptr) {
            EXPECT_EQ(behavior->GetObjectId(), 0u);
        }
        // One card, current; the stack joins the first main stack, hidden, with the path.
        ASSERT_NE(read->GetCards(), nullptr);
        EXPECT_EQ(read->GetCards()->next, read->GetCards());
        EXPECT_EQ(read->GetCurrentCard(), read->GetCards());
        EXPECT_EQ(read->GetOwner(), stack);
        EXPECT_EQ(read->GetFlags() & kQVObjectFlagVisible, 0u);
        EXPECT_EQ(Utf8(read->GetFileName()), (root_ / "read.zrq").string());
        delete read;
    }
}

// The parser of bytes in a given encoding, and a read whose bytes are not there.
TEST_F(ScriptOnlyTest, ParsesBytesAndFailsOnShortInput) {
    const std::string text = "script \"Enc\"\non e\nend e\n";
    QVStack* parsed =
        QVScriptOnlyStackParse(text.data(), uint32_t(text.size()), kQVStringEncodingUTF8);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(Utf8(QVNameGetString(parsed->GetName())), "Enc");
    EXPECT_EQ(parsed->GetOwner(), nullptr);
    delete parsed;
    EXPECT_EQ(QVScriptOnlyStackParse(nullptr, 0, kQVStringEncodingNative), nullptr);

    MemoryReader in(text);
    QVStack* read = nullptr;
    const char* message = nullptr;
    EXPECT_EQ(QVStackFileReadScriptOnly(in.Get(), Path("short.zrq"), uint32_t(text.size() + 1),
                                        nullptr, read, message),
              kQVIOStatusError);
    EXPECT_EQ(read, nullptr);
    EXPECT_STREQ(message, "failed to load script only stack");
}

// Written back, a stack keeps its line endings and behaviour and is UTF-8 with its mark.
TEST_F(ScriptOnlyTest, WritesTheTextItWasReadFrom) {
    struct Case {
        std::string read;
        std::string written;
    } cases[] = {
        {"script \"A\"\r\non x\r\n  beep\r\nend x\r\n",
         kUTF8Mark + "script \"A\"\r\non x\r\n  beep\r\nend x\r\n"},
        {"script \"A\"\ron x\rend x\r", kUTF8Mark + "script \"A\"\ron x\rend x\r"},
        {kUTF8Mark + "script \"\xC3\x9C\"\nput \"\xE2\x82\xAC\"\n",
         kUTF8Mark + "script \"\xC3\x9C\"\nput \"\xE2\x82\xAC\"\n"},
        {Utf16("script \"Big\"\non b\nend b\n", true), kUTF8Mark + "script \"Big\"\non b\nend b\n"},
        {"script \"A\" with parentscript \"Lib\"\n",
         kUTF8Mark + "script \"A\" with behavior \"Lib\"\n"},
        {"script \"Alone\"", kUTF8Mark + "script \"Alone\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        QVStack* read = ReadBytes(c.read);
        ASSERT_NE(read, nullptr);
        QVStringRef path = Path("written.zrq");
        ASSERT_EQ(QVDispatcherWriteScriptOnlyStack(read, path), 0u) << Result();
        EXPECT_EQ(Bytes(root_ / "written.zrq"), c.written);
        EXPECT_TRUE(QVStringIsEqualTo(read->GetFileName(), path, kQVStringCompareExact));
        delete read;
    }
    // A behaviour that is a button has no header form.
    QVStack* read = ReadBytes("script \"A\"\n");
    ASSERT_NE(read, nullptr);
    read->ReleaseBehavior();
    ASSERT_TRUE(read->SetBehaviorReference(7, QVNAME("Lib")));
    ASSERT_EQ(QVDispatcherWriteScriptOnlyStack(read, Path("button.zrq")), 0u);
    EXPECT_EQ(Bytes(root_ / "button.zrq"), kUTF8Mark + "script \"A\"\n");
    delete read;
}

// The stack-file writer writes a script-only main stack as text, to its own file by default,
// and the stack-file reader reads it back.
TEST_F(ScriptOnlyTest, SavesAndReadsThroughTheStackFile) {
    WriteBytes(root_ / "lib.zrq", "script \"Lib\"\r\non a\r\nend a\r\n");
    MemoryReader in(Bytes(root_ / "lib.zrq"));
    QVStack* read = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("lib.zrq"), nullptr, read), 0u);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(QVDispatcherGet()->IsMainStack(read));
    EXPECT_EQ(read->GetFlags() & kQVObjectFlagVisible, 0u);
    read->SetScriptString(QVSTR("on b\nend b\n"));
    ASSERT_EQ(QVDispatcherSaveStack(read, nullptr, kQVStackFileVersionNewest), 0u) << Result();
    EXPECT_EQ(Bytes(root_ / "lib.zrq"), kUTF8Mark + "script \"Lib\"\r\non b\r\nend b\r\n");
    EXPECT_FALSE(fs::exists(root_ / "lib.zrq~"));
}

// Each refusal of the writer, with the file that was there kept.
TEST_F(ScriptOnlyTest, WriterRefusals) {
    const std::string text = "script \"A\"\non a\nend a\n";
    QVStack* read =
        QVScriptOnlyStackParse(text.data(), uint32_t(text.size()), kQVStringEncodingNative);
    ASSERT_NE(read, nullptr);
    fs::create_directories(root_ / "folder.zrq");
    WriteBytes(root_ / "locked.zrq", "kept");
    fs::permissions(root_ / "locked.zrq", fs::perms::owner_read);
    // A privileged user writes into read-only files.
    bool locked = !std::ofstream(root_ / "locked.zrq", std::ios::app).is_open();
    struct Case {
        const char* leaf;
        const char* message;
        bool needs_permissions;
    } cases[] = {
        {nullptr, "stack does not have a filename", false},
        {"folder.zrq", "can't open stack script file, no permission", false},
        {"locked.zrq", "can't open stack script file, no permission", true},
        {"missing/deeper.zrq", "can't open stack script file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.needs_permissions && !locked) continue;
        EXPECT_EQ(
            QVDispatcherWriteScriptOnlyStack(read, c.leaf != nullptr ? Path(c.leaf) : nullptr), 2u);
        EXPECT_EQ(Result(), c.message);
    }
    EXPECT_EQ(Bytes(root_ / "locked.zrq"), "kept");
    // Windows deletes no read-only file.
    fs::permissions(root_ / "locked.zrq", fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    delete read;
}

// The standalone's own main stack, the first main stack that the embedded project brought, is
// not saved in either form; a first main stack of no project is.
TEST_F(ScriptOnlyTest, RefusesToSaveIntoTheStandalone) {
    AddCard(stack);
    EXPECT_EQ(QVDispatcherSaveStack(stack, Path("elsewhere.qv"), 8100), 0u) << Result();
    EXPECT_TRUE(fs::exists(root_ / "elsewhere.qv"));
    MemoryReader in(std::string("script \"App\"\non startUp\nend startUp\n"));
    QVStack* main = nullptr;
    ASSERT_EQ(
        QVStackLoadScriptOnlyMainStackFromProject(in.Get(), uint32_t(in.Get()->GetLength()), main),
        0u);
    ASSERT_EQ(QVDispatcherGet()->GetStacks(), main);
    for (QVStringRef path : {static_cast<QVStringRef>(nullptr), Path("elsewhere.zrq")}) {
        EXPECT_EQ(QVDispatcherWriteScriptOnlyStack(main, path), 2u);
        EXPECT_EQ(Result(), "can't save into standalone");
        EXPECT_EQ(QVDispatcherSaveStack(main, path, 8100), 2u);
        EXPECT_EQ(Result(), "can't save into standalone");
    }
    EXPECT_FALSE(fs::exists(root_ / "elsewhere.zrq"));
    // The stack that is no longer the first main stack saves, the file type put back after
    // the file is made.
    ASSERT_TRUE(gQVFileType.Set(QVSTR("ttxtTEXT")));
    EXPECT_EQ(QVDispatcherSaveStack(stack, Path("other.qv"), 8100), 0u) << Result();
    QVAutoStringRef file_type;
    ASSERT_TRUE(gQVFileType.Copy(file_type.Out()));
    EXPECT_EQ(Utf8(file_type), "ttxtTEXT");
}

// A file without a stack header while main stacks are open and the importer refuses it.
TEST_F(ScriptOnlyTest, TextIsNoStackWhileStacksAreOpen) {
    MemoryReader in(std::string("on mouseUp\nend mouseUp\n"));
    QVStack* read = nullptr;
    EXPECT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("text.txt"), nullptr, read), 2u);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(Result(), "file is not a stack");
}

// A process that has no main stack runs a text file as the script of "zrqScript".
TEST_F(ScriptOnlyTest, TextBecomesTheScriptOfAProcessWithoutStacks) {
    bool saved_no_interface = gQVNoUserInterface;
    QVScopeExit restore([&] { gQVNoUserInterface = saved_no_interface; });
    struct Case {
        std::string bytes;
        uint32_t status;
        const char* script;
    } cases[] = {
        {"on startUp\r\n  beep\r\nend startUp", 0, "on startUp\n  beep\nend startUp\n"},
        {kUTF8Mark + "on run\nend run\n", 0, "on run\nend run\n\n"},
        {"on startUp\n  if\nend startUp\n", 2, nullptr},
        {"-- nothing to run\n", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CloseAllMainStacks();
        gQVNoUserInterface = false;
        MemoryReader in(c.bytes);
        QVStack* read = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("run.txt"), nullptr, read),
                  c.status);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, nullptr);
        EXPECT_TRUE(gQVNoUserInterface);
        auto first = static_cast<QVStack*>(QVDispatcherGet()->GetStacks());
        if (c.script == nullptr) {
            EXPECT_EQ(first, nullptr);
            EXPECT_NE(errors.find(c.bytes[0] == '-' ? "Script has no handlers"
                                                    : "Script parsing error at line"),
                      std::string::npos)
                << errors;
            continue;
        }
        EXPECT_EQ(errors, "");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Name(first), "zrqScript");
        EXPECT_EQ(first->GetOwner(), QVDispatcherGet());
        EXPECT_EQ(gQVDefaultStack->Get(), first);
        EXPECT_EQ(Utf8(first->GetScript()), c.script);
        EXPECT_FALSE(first->IsScriptOnly());
    }
}

// A card that keeps the parameters of "reloadStack".
class ReloadCard : public QVCard {
public:
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        if (Utf8(QVNameGetString(name)) != "reloadStack") return kQVExecStatusNotHandled;
        std::string seen;
        for (QVParameter* at = parameters; at != nullptr; at = at->next) {
            QVExecContext context;
            QVAutoStringRef text;
            EXPECT_TRUE(context.ConvertToString(at->GetValueRefDefault(), text.Out()));
            seen += (seen.empty() ? "" : "|") + Utf8(text);
        }
        reloads.push_back(seen);
        return kQVExecStatusNormal;
    }
    std::vector<std::string> reloads;
};

// A stack read under the name of an open one: from the same file the open one is given back,
// from another file the default stack's card is told "reloadStack" with the name and new path.
TEST_F(ScriptOnlyTest, SameNameFromAnotherFileSendsReloadStack) {
    auto card = AddCard<ReloadCard>(stack);
    QVObjectHandleAssign(gQVDefaultStack, stack);
    std::string text = "script \"Lib\"\n";
    MemoryReader first(text);
    QVStack* open = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(first.Get(), Path("a/lib.zrq"), nullptr, open), 0u);
    MemoryReader again(text);
    QVStack* same = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(again.Get(), Path("A/LIB.zrq"), nullptr, same), 0u);
    EXPECT_EQ(same, open);
    EXPECT_TRUE(card->reloads.empty());
    MemoryReader moved(text);
    QVStack* other = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(moved.Get(), Path("b/lib.zrq"), nullptr, other), 0u);
    EXPECT_EQ(other, open);
    ASSERT_EQ(card->reloads.size(), 1u);
    EXPECT_EQ(card->reloads[0], "Lib|" + (root_ / "b/lib.zrq").string());
}

}  // namespace
