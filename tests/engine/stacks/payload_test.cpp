// The embedded project: projects written by scripts/make-project (an independent writer) read
// through the payload reader and the section handler, the body handle's rules, and the
// standalone start-up through engine open.
#include "engine/stacks/payload_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/exec/global_properties.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/parent_script.h"
#include "engine/platform/display.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_loading.h"
#include "engine/stacks/standalone_startup.h"
#include "engine/startup/engine.h"
#include "engine/vm/externals.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/support/module_builder.h"

#if !defined(_WIN32)

namespace {

namespace fs = std::filesystem;

// Reads the file whole and in binary, so NULs and line ends come through unchanged. A file that
// cannot be opened gives an empty string rather than an error.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream closes on return, so the bytes are on disk before
// the writer script or the reader opens the path.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Narrows each character to one char, so only ASCII text compares as expected. A null string gives
// "".
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// The text in the result variable: "" when it is missing or has no value, "?" when the value does
// not convert to a string. Read() relies on "" meaning that no message was left.
std::string Result() {
    if (gQVResultVariable == nullptr || gQVResultVariable->HasNoValue()) return "";
    QVExecContext context;
    QVAutoStringRef text;
    if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out())) return "?";
    return Plain(text);
}

// The section types and lengths the reader handed over, then what the handler made of each.
struct Recorder {
    // One context serves every section of a payload, so the handler can carry state from one
    // section to the next. A new Recorder therefore starts a payload afresh.
    QVStandaloneContext context;
    // Each section adds "type:length " with a trailing space, which the expected strings in the
    // tests must also have.
    std::string sections;
};

// The section callback used by most tests. It logs the section before handling it, so a section
// that fails is still the last entry in the list. user_data must be a live Recorder by the time a
// section is read.
bool RecordAndRead(void* user_data, const uint8_t snapshot[16], uint32_t type, uint32_t length,
                   QVIOHandle* body) {
    auto recorder = static_cast<Recorder*>(user_data);
    recorder->sections += std::to_string(type) + ":" + std::to_string(length) + " ";
    return QVStandaloneReadSection(&recorder->context, snapshot, type, length, body);
}

// Gives each test a folder of its own on top of the card fixture's engine. Input files are written
// there, make-project turns them into a payload, and Read() passes that through the reader and the
// section handler.
class PayloadTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked for here before going on.
        if (HasFatalFailure()) return;
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders. Anything left under the same name is removed first.
        root_ = fs::temp_directory_path() /
                ("zq-payload-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // The start-up globals go back to their defaults before the base closes down, so the next
        // test's engine does not start as a standalone. StartupTest also leaves a pointer to its
        // own project_path_ in gQVStandaloneProject, which must not outlast the fixture.
        gQVEngineStartup = nullptr;
        gQVStandaloneProject = QVStandaloneProject();
        gQVExternalLoader = nullptr;
        CardTest::TearDown();
        fs::remove_all(root_);
    }

    fs::path File(const std::string& leaf, const std::string& bytes) {
        Write(root_ / leaf, bytes);
        return root_ / leaf;
    }

    // Runs the writer in the test folder (its SPECs name files there); the bytes it wrote.
    std::string Make(const std::string& arguments, bool dat = true) {
        // The cd lets SPECs such as "raw=9:five" name files by leaf alone. With dat the output is
        // the bare payload that Read() takes; without it the writer uses its other form.
        std::string command = "cd '" + root_.string() +
                              "' && python3 '" ZQ_TEST_DATA_DIR "/../../scripts/make-project' " +
                              std::string(dat ? "--dat " : "") + "-o out.project " + arguments;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Bytes(root_ / "out.project");
    }

    // Reads a bare payload: "ok", the result's message, or "failed" with no message.
    std::string Read(const std::string& payload, std::string* sections = nullptr) {
        // Declared before the reader is made and destroyed after it, because the reader calls back
        // with its address.
        Recorder recorder;
        QVPayloadReader* reader = nullptr;
        if (!QVPayloadReaderCreate(RecordAndRead, &recorder, reader)) return "no reader";
        // Clears any message from an earlier read; otherwise a failure without a message would
        // report the old one instead of "failed".
        gQVResultVariable->ClearValue();
        // Sections are read only if the block was queued. A refusal at either step takes the same
        // path to the message below.
        bool read = reader->AddMemoryBlock(payload.data(), uint32_t(payload.size()), true) &&
                    reader->ReadSections();
        QVPayloadReaderDestroy(reader);
        if (sections != nullptr) *sections = recorder.sections;
        if (read) return "ok";
        std::string message = Result();
        return message.empty() ? "failed" : message;
    }

    // A stack file of one card whose stack script is given.
    fs::path StackFile(const std::string& leaf, const char* name, const std::string& script) {
        // Builds the stack inside the running engine, so the engine must be open when this is
        // called. The script may be empty.
        QVStack* made = nullptr;
        EXPECT_TRUE(QVStackCreate(made));
        EXPECT_TRUE(made->SetNameCString(name));
        made->SetOwner(QVDispatcherGet());
        QVDispatcherGet()->AppendStack(made);
        AddCard(made, "First");
        QVAutoStringRef text;
        EXPECT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        made->SetScriptString(text);
        QVAutoStringRef path;
        EXPECT_TRUE(QVStringCreateWithCString((root_ / leaf).string().c_str(), path.Out()));
        EXPECT_EQ(QVDispatcherSaveStack(made, path, -1), kQVIOStatusOk) << Result();
        // Once saved, the stack is removed from the dispatcher, so a "Prog" or "Helper" found
        // later can only have come from the payload.
        QVDispatcherGet()->DestroyStack(made, true);
        return root_ / leaf;
    }

    fs::path root_;
};

// A compiled module's first bytes.
const std::string kCompiledModule = std::string("XJ\x02\x00", 4) + "body";

// Each row is written by make-project and read back. It checks which sections reached the handler,
// up to and including the one that failed, and the resulting message.
TEST_F(PayloadTest, SectionsOfEachKind) {
    StackFile("main.qv", "Prog", "");
    StackFile("aux.qv", "Helper", "");
    // The lengths in the table are these texts' byte counts: the first line is 14 bytes, "on a"
    // with its newline 5 and "end a" with its newline 6, giving the 25 in "4:25". The longer stack
    // name in aux.zrq makes it 28.
    File("main.zrq", "script \"Prog\"\non a\nend a\n");
    File("aux.zrq", "script \"Helper2\"\non b\nend b\n");
    File("startup.txt", "put 1 into tStarted");
    File("five", "hello");
    // Eight bytes, four of header and four of "body": enough to be taken for a compiled module but
    // not to load as one. named-module holds only a module's name, and fails with a different
    // message.
    File("module.bin", kCompiledModule);
    File("named-module", "com.example.library");
    File("empty", "");
    // 2^24 bytes, one more than a three-byte length can hold (16777215), so the header needs its
    // longer form.
    File("big", std::string(16777216, '\0'));
    QVTestBytes compiled = QVTestModuleBuilder("com.example.embedded").Bytes();
    File("compiled", std::string(compiled.begin(), compiled.end()));
    struct Case {
        const char* specs;
        const char* sections;  // what the reader handed over
        const char* outcome;   // "ok" or the message in the result
    } cases[] = {
        {"prologue=1,2", "1:8 0:0 ", "ok"},
        {"main=main.qv aux=aux.qv", nullptr, "ok"},
        {"main=main.zrq aux=aux.zrq", "4:25 8:28 0:0 ", "ok"},
        {"main=main.qv startup=startup.txt", "3:* 10:19 0:0 ", "ok"},
        // The start-up script has no stack to run in before the main stack.
        {"startup=startup.txt main=main.qv", "10:19 ", "failed to read startup script"},
        {"raw=9:five raw=11:five", "9:5 11:5 0:0 ", "ok"},
        // A 5-byte body is followed by 3 padding bytes before the next header.
        {"raw=9:five mapping=a:b", "9:5 12:4 0:0 ", "ok"},
        // 05 00 00 10: type 5 with a 16-byte body.
        {"external=ABCDEFGHIJKLMNO", "5:16 ", "failed to load external: ABCDEFGHIJKLMNO"},
        {"module=module.bin", "6:8 ", "error reading module"},
        {"module=empty", "6:0 ", "not a module"},
        // A module that reads is loaded as a builder extension, and the reading goes on.
        {"module=compiled", "6:36 0:0 ", "ok"},
        {"module=named-module", "6:19 ", "failed to read module"},
        // 83 00 00 00 00 00 01 01: type 131, 16777216 bytes.
        {"raw=131:big", "131:16777216 ", "unrecognized section encountered"},
        {"raw=13:five", "13:5 ", "unrecognized section encountered"},
        {"raw=1:five", "1:5 ", "failed to read standalone prologue"},
        {"raw=2:five", "2:5 ", "failed to read standalone checksum"},
        {"raw=3:five", "3:5 ", "failed to read standalone stack"},
        {"raw=7:five", "7:5 ", "failed to read auxillary stack"},
        {"raw=8:five", "8:5 ", "failed to read auxillary stack"},
        {"prologue=1,2 checksum raw=9:five checksum", "1:8 2:16 9:5 2:16 0:0 ", "ok"},
        {"prologue=1,2 checksum=00000000000000000000000000000000", "1:8 2:16 ",
         "standalone checksum mismatch"},
        // First, the checksum compares with 16 zero bytes, not with the digest of nothing.
        {"checksum=00000000000000000000000000000000", "2:16 0:0 ", "ok"},
        {"checksum", "2:16 ", "standalone checksum mismatch"},
        {"--no-epilogue raw=0:empty prologue=1,2", "0:0 1:8 ", "unexpected data encountered"},
        {"--no-epilogue prologue=1,2", "1:8 ", "ok"},
        {"--no-epilogue", "", "ok"},
    };
    for (const Case& test : cases) {
        std::string sections;
        EXPECT_EQ(Read(Make(test.specs), &sections), test.outcome) << test.specs;
        // A null list means that only the outcome is checked, for rows whose section lengths all
        // come from saved stack files.
        if (test.sections == nullptr) continue;
        // The '*' stands for the first section's length, copied from the actual list. If that list
        // starts "3:612 ", the space is at 5, so substr(2, 3) gives "612" and "3:*" becomes
        // "3:612". This works only for a one-digit type in first place.
        std::string expected = test.sections;
        // A stack file's length depends on the writer.
        if (size_t star = expected.find('*'); star != std::string::npos)
            expected.replace(star, 1, sections.substr(2, sections.find(' ') - 2));
        EXPECT_EQ(sections, expected) << test.specs;
    }
}

// Reads one payload with several kinds of section, then looks in the engine for what each one
// left: stacks, default stacks, a library mapping and a global set by the start-up script.
TEST_F(PayloadTest, SectionsChangeTheEngine) {
    StackFile("main.qv", "Prog", "");
    StackFile("aux.qv", "Helper", "");
    // "me" is the object the script runs in, so the stored name shows that the start-up script ran
    // in the main stack.
    File("startup.txt", "global gStarted\nput the short name of me into gStarted");
    File("aux.zrq", "script \"Helper2\"\non b\nend b\n");
    // startup comes after main because the script needs the main stack to run in. The two aux
    // sections cover both kinds, a saved stack file and a script-only stack.
    ASSERT_EQ(Read(Make("main=main.qv aux=aux.qv aux=aux.zrq mapping=lib/resources:./res "
                        "startup=startup.txt")),
              "ok");
    // The main stack must be first in the dispatcher's list; the start-up tests fetch it from
    // there as well.
    QVObject* first = QVDispatcherGet()->GetStacks();
    EXPECT_EQ(ObjectName(first), "Prog");
    EXPECT_EQ(ObjectName(gQVDefaultStack->Get()), "Prog");
    EXPECT_EQ(ObjectName(gQVPersistentDefaultStack->Get()), "Prog");
    EXPECT_EQ(ObjectName(QVStackFindByName(QVNAME("Helper"))), "Helper");
    EXPECT_EQ(ObjectName(QVStackFindByName(QVNAME("Helper2"))), "Helper2");
    QVAutoStringRef mapping;
    // The mapping SPEC splits at the colon: "lib/resources" is the name looked up and "./res" the
    // value returned.
    EXPECT_TRUE(QVDispatcherGet()->FetchLibraryMapping(QVSTR("lib/resources"), mapping.Out()));
    EXPECT_EQ(Plain(mapping), "./res");
    QVVariable* started = QVVariableFindGlobal(QVNAME("gStarted"));
    ASSERT_NE(started, nullptr);
    QVExecContext context;
    QVAutoStringRef value;
    ASSERT_TRUE(context.ConvertToString(started->GetValueRef(), value.Out()));
    EXPECT_EQ(Plain(value), "Prog");
}

// The writer lists what it wrote, in either form.
TEST_F(PayloadTest, TheWriterDumpsBothForms) {
    File("five", "hello");
    // The heading line differs between the two forms, but the section lines must be the same. The
    // type 0 line is the epilogue, which the writer adds unless told --no-epilogue.
    for (bool dat : {true, false}) {
        Make("prologue=1,2 raw=9:five", dat);
        std::string command = "python3 '" ZQ_TEST_DATA_DIR "/../../scripts/make-project' --dump '" +
                              (root_ / "out.project").string() + "' > '" +
                              (root_ / "dump").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string dump = Bytes(root_ / "dump");
        EXPECT_NE(dump.find(dat ? "dat payload" : "section size"), std::string::npos) << dump;
        EXPECT_NE(dump.find("type 1 length 8 00 00 00 01 00 00 00 02\n"
                            "type 9 length 5 68 65 6c 6c 6f\n"
                            "type 0 length 0 \n"),
                  std::string::npos)
            << dump;
    }
}

// A failing start-up script leaves no execution errors behind.
TEST_F(PayloadTest, StartupScriptErrorsAreCleared) {
    StackFile("main.qv", "Prog", "");
    // The put has no destination, so the script cannot succeed. The read still answers "ok": a
    // broken start-up script does not fail the payload.
    File("startup.txt", "put 1 into");
    EXPECT_EQ(Read(Make("main=main.qv startup=startup.txt")), "ok");
    QVAutoStringRef errors;
    ASSERT_TRUE(gQVExecErrors->CopyText(errors.Out()));
    EXPECT_EQ(Plain(errors), "");
}

// What surrounds the deflate stream: a partial last word is ignored; whole words after the
// stream, a cut stream or corrupt data fail without a message of their own.
TEST_F(PayloadTest, TheStoredWordsAroundTheStream) {
    std::string payload = Make("prologue=1,2 mapping=a:b");
    // The first stream byte comes out as payload[0] ^ payload[4]. Storing 0xFF ^ payload[4] in
    // payload[0] makes that (0xFF ^ p) ^ p = 0xFF, whatever p is.
    std::string corrupt = payload;
    // The first inflated byte becomes 0xFF: a final block of the reserved type.
    corrupt[0] = char(0xFF ^ uint8_t(payload[4]));
    // "failed" is what Read() returns for a failure that left no message. Cut in half, the payload
    // runs out while the prologue is being read, so that row gets the handler's message instead. A
    // lone word reads like an empty payload, with no sections.
    struct Case {
        const char* name;
        std::string payload;
        const char* outcome;
    } cases[] = {
        {"as written", payload, "ok"},
        {"one byte more", payload + "x", "ok"},
        {"three bytes more", payload + "xyz", "ok"},
        {"a word more", payload + "wxyz", "failed"},
        {"two words more", payload + "stuvwxyz", "failed"},
        {"a word less", payload.substr(0, payload.size() - 4), "failed"},
        {"half", payload.substr(0, payload.size() / 2), "failed to read standalone prologue"},
        {"corrupt", corrupt, "failed"},
        {"empty", "", "ok"},
        {"one word", "abcd", "ok"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Read(test.payload), test.outcome) << test.name;
}

// Running out of memory at any allocation fails the read cleanly; with enough it succeeds.
TEST_F(PayloadTest, RunningOutOfMemoryFailsCleanly) {
    // The payload is made before any allocation is set to fail, so only the reading side is put
    // under pressure.
    File("five", "hello");
    std::string payload = Make("prologue=1,2 mapping=a:b raw=9:five");
    std::string outcome;
    // Pass n makes the nth allocation fail. Once n is beyond the allocations a read makes, nothing
    // fails and "ok" ends the loop. The limit of 200 stops a read that never succeeds from looping
    // for ever.
    for (uint64_t n = 1; n < 200 && outcome != "ok"; ++n) {
        QVMemoryFailAllocation(n, false);
        outcome = Read(payload);
        // Failing is switched off and the pending error cleared before the next pass, so each pass
        // starts from the same state.
        QVMemoryFailAllocation(0, false);
        QVErrorReset();
    }
    EXPECT_EQ(outcome, "ok");
}

// Payloads of lengths around the 4096-byte input blocks, from a word below to a word above.
TEST_F(PayloadTest, PayloadLengthsAroundTheInputBlocks) {
    // A fixed seed gives the same noise, and so the same payload sizes, on every run.
    std::mt19937 random(7);
    std::string noise(9000, '\0');
    for (char& c : noise)
        c = char(random());
    // Gives payloads of 4092, 4096, 4100, 8188, 8192 and 8196 bytes. The steps are of four because
    // the payload is stored in whole words.
    for (size_t target : {4096u, 8192u}) {
        for (int delta : {-4, 0, 4}) {
            // 40 is only a first guess at what the headers and the deflate stream add; the loop
            // below corrects it.
            size_t wanted = target + delta, body = wanted - 40;
            std::string payload;
            // Incompressible bodies make the payload grow with them; a few tries find the size.
            for (int attempt = 0; attempt < 8; ++attempt) {
                File("noise", noise.substr(0, body));
                payload = Make("raw=9:noise");
                if (payload.size() == wanted) break;
                // Moves the body by the amount the payload missed. The difference is unsigned, but
                // wrapping makes it work downwards too: for 4096 wanted and 4100 made, a body of
                // 4056 becomes 4052.
                body += wanted - payload.size();
            }
            // Stops the test if no attempt hit the size, since the checks below would then say
            // nothing about the block edge.
            ASSERT_EQ(payload.size(), wanted);
            std::string sections;
            EXPECT_EQ(Read(payload, &sections), "ok") << wanted;
            EXPECT_EQ(sections, "9:" + std::to_string(body) + " 0:0 ") << wanted;
            // The stored words after the last block's edge carry on past it.
            EXPECT_EQ(Read(payload + "xy"), "ok") << wanted;
        }
    }
}

// Bodies are read through the reader, never held whole: a large body read in small steps asks
// for no large block.
TEST_F(PayloadTest, LargeBodiesStream) {
    // Random bytes do not compress, so the payload is as large as its bodies, a little over 2 MiB
    // for the two.
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = char(random());
    File("noise", noise);
    std::string payload = Make("raw=9:noise raw=11:noise");
    // Reset right before the read, so that the largest request measured is the read's own.
    QVMemoryResetLargestRequest();
    EXPECT_EQ(Read(payload), "ok");
    // Each body is 1048576 bytes, 16 times this limit, so holding even one of them whole would
    // fail the check.
    EXPECT_LT(QVMemoryLargestRequest(), size_t(65536));
}

// The handle a body reads through.
struct HandleRules {
    // One entry per step: its label, "yes" or "no", and the position afterwards.
    std::vector<std::string> log;
};

// Stands in for the section handler and tries every operation of the handle on the type 9 body
// "abcdefghij". The steps depend on order, since each one starts at the position the last one
// left.
bool ExerciseBody(void* user_data, const uint8_t*, uint32_t type, uint32_t length,
                  QVIOHandle* body) {
    auto rules = static_cast<HandleRules*>(user_data);
    // Other sections are accepted with their bodies unread, so the reader itself has to get past
    // them to the next header.
    if (type != 9) return true;
    // The answer argument is evaluated before the lambda's body runs, so Tell() gives the position
    // after the step, not before it.
    auto note = [&](const char* step, bool answer) {
        rules->log.push_back(std::string(step) + (answer ? " yes" : " no") + " at " +
                             std::to_string(body->Tell()));
    };
    char bytes[4] = {};
    uint32_t read = 0;
    // The handle reports 0 although the section has 10 bytes, so a handler must take the length
    // from its own parameter.
    note("length 0", body->GetLength() == 0 && length == 10);
    // In these calls a second argument of 1 counts from the start of the body, 0 from the current
    // position and -1 from the end.
    note("seek back to 0 from 0", body->Seek(0, 1));
    // Stepping back returns to the byte last read, and nothing has been read yet.
    note("step back before a read", body->Seek(-1, 0));
    note("read 3", body->Read(bytes, 3, read) && read == 3 && std::string(bytes, 3) == "abc");
    // One byte back is allowed after a read, from 3 to 2; a second step is refused. Reading again
    // must then give 'c' once more.
    note("step back", body->Seek(-1, 0));
    note("step back twice", body->Seek(-1, 0));
    note("read 1 again", body->Read(bytes, 1, read) && read == 1 && bytes[0] == 'c');
    // Moving forward to an absolute position skips bytes. Moving back to one is refused, even by a
    // single byte as from 5 to 4.
    note("seek forward to 5", body->Seek(5, 1));
    note("seek back to 4", body->Seek(4, 1));
    // The body ends at 10, so 11 is out of range. Seeking from the end and stepping forward by a
    // relative amount are refused at any position; use an absolute seek instead.
    note("seek past the body", body->Seek(11, 1));
    note("seek from the end", body->Seek(0, -1));
    note("seek relative 1", body->Seek(1, 0));
    // The handle is read-only: writing, truncating and putting a byte back are each refused and
    // leave the position at 5.
    note("write", body->Write("x", 1));
    note("truncate", body->Truncate());
    note("put back", body->PutBack('x'));
    // Four bytes from 5 still fit within the ten, so this read is full and ends at 9.
    note("read past the end", body->Read(bytes, 4, read) && read == 4);
    // Only 'j' is left of the four bytes asked for. A short read still returns true, so callers
    // must check the count.
    note("read to the end", body->Read(bytes, 4, read) && read == 1 && bytes[0] == 'j');
    note("exhausted", body->IsExhausted());
    // The length itself is a valid position, unlike 11 above.
    note("seek to the end", body->Seek(10, 1));
    return true;
}

TEST_F(PayloadTest, TheBodyHandleRules) {
    File("ten", "abcdefghij");
    // The prologue after the ten-byte body shows that the reader finds the next header once the
    // handler is done with the handle.
    std::string payload = Make("raw=9:ten prologue=1,2");
    HandleRules rules;
    QVPayloadReader* reader = nullptr;
    ASSERT_TRUE(QVPayloadReaderCreate(ExerciseBody, &rules, reader));
    EXPECT_TRUE(reader->AddMemoryBlock(payload.data(), uint32_t(payload.size()), true));
    EXPECT_TRUE(reader->ReadSections());
    QVPayloadReaderDestroy(reader);
    std::vector<std::string> expected = {
        "length 0 yes at 0",
        "seek back to 0 from 0 yes at 0",
        "step back before a read no at 0",
        "read 3 yes at 3",
        "step back yes at 2",
        "step back twice no at 2",
        "read 1 again yes at 3",
        "seek forward to 5 yes at 5",
        "seek back to 4 no at 5",
        "seek past the body no at 5",
        "seek from the end no at 5",
        "seek relative 1 no at 5",
        "write no at 5",
        "truncate no at 5",
        "put back no at 5",
        "read past the end yes at 9",
        "read to the end yes at 10",
        "exhausted yes at 10",
        "seek to the end yes at 10",
    };
    // Comparing the whole log checks the positions too: a refused step must leave the position
    // where it was.
    EXPECT_EQ(rules.log, expected);
}

// Files: the ".dat" form from an offset, and a section of a file.
TEST_F(PayloadTest, FilesAreQueuedFromTheirOffset) {
    std::string payload = Make("prologue=1,2");
    // Four bytes of junk put the payload at offset 4 and the end of the file at payload.size() +
    // 4, the figures the rows below are built on.
    fs::path dat = File("app.dat", "JUNK" + payload);
    QVAutoStringRef path, missing;
    ASSERT_TRUE(QVStringCreateWithCString(dat.string().c_str(), path.Out()));
    ASSERT_TRUE(QVStringCreateWithCString((root_ / "none").string().c_str(), missing.Out()));
    struct Case {
        const char* name;
        int kind;  // 0 AddFile, 1 AddFileRange
        uint64_t offset, length;
        // queued is the answer on adding the file, read the answer on reading it. A bad offset or
        // range is refused on adding, while starting at the junk is only found out on reading.
        // Starting exactly at the end adds nothing, which reads as an empty payload.
        bool queued, read;
    } cases[] = {
        {"from the payload", 0, 4, 0, true, true},
        {"from the start", 0, 0, 0, true, false},
        {"at the end", 0, payload.size() + 4, 0, true, true},
        {"beyond the end", 0, payload.size() + 5, 0, false, false},
        {"the range", 1, 4, payload.size(), true, true},
        {"a range past the end", 1, 4, payload.size() + 1, false, false},
    };
    for (const Case& test : cases) {
        Recorder recorder;
        QVPayloadReader* reader = nullptr;
        ASSERT_TRUE(QVPayloadReaderCreate(RecordAndRead, &recorder, reader));
        bool queued = test.kind == 0 ? reader->AddFile(path, test.offset, true)
                                     : reader->AddFileRange(path, test.offset, test.length, true);
        EXPECT_EQ(queued, test.queued) << test.name;
        if (queued) {
            EXPECT_EQ(reader->ReadSections(), test.read) << test.name;
        }
        QVPayloadReaderDestroy(reader);
    }
    // The recorder can be null here because no section is ever read; a missing file is already
    // refused when it is queued.
    QVPayloadReader* reader = nullptr;
    ASSERT_TRUE(QVPayloadReaderCreate(RecordAndRead, nullptr, reader));
    EXPECT_FALSE(reader->AddFile(missing, 0, true));
    QVPayloadReaderDestroy(reader);
}

// ---- Start-up through engine open --------------------------------------------------------------

class StartupTest : public PayloadTest {
protected:
    // Closes the engine, then opens it again with the project as the standalone's.
    bool OpenWith(const std::string& payload) {
        Write(root_ / "project.dat", payload);
        // The fixture, or an earlier call, has left the engine open. It has to be closed before it
        // can be opened as a standalone.
        QVEngineClose();
        // Kept in a member because the project structure holds only a pointer to the characters.
        project_path_ = (root_ / "project.dat").string();
        gQVStandaloneProject.source = kQVStandaloneProjectInFile;
        gQVStandaloneProject.file = project_path_.c_str();
        gQVStandaloneProject.offset = 0;
        gQVStandaloneProject.length = payload.size();
        gQVEngineStartup = QVStandaloneStartup;
        return QVEngineOpen(0, nullptr, nullptr);
    }

    // The global's value as text: "" when the global does not exist or has no value, "?" when it
    // does not convert.
    static std::string Global(const char* name) {
        QVVariable* global = QVVariableFindGlobal(QVNAME(name));
        if (global == nullptr || global->GetValueRef() == nullptr) return "";
        QVExecContext context;
        QVAutoStringRef value;
        if (!context.ConvertToString(global->GetValueRef(), value.Out())) return "?";
        return Plain(value);
    }

    std::string project_path_;
};

// Each handler adds its own name and a comma to gLog, so the global ends up listing the messages
// in the order they ran.
const char* const kLoggingScript =
    "on startUp\n global gLog\n put \"startUp,\" after gLog\nend startUp\n"
    "on preOpenStack\n global gLog\n put \"preOpenStack,\" after gLog\nend preOpenStack\n"
    "on preOpenCard\n global gLog\n put \"preOpenCard,\" after gLog\nend preOpenCard\n"
    "on openStack\n global gLog\n put \"openStack,\" after gLog\nend openStack\n"
    "on openCard\n global gLog\n put \"openCard,\" after gLog\nend openCard\n"
    "on stopHere\n global gLog\n put \"stopped,\" after gLog\n testQuit\nend stopHere\n";

// Set by the external, which has no parameter for test data; a test must clear it before it opens
// the engine.
bool s_mark_seen = false;

// The test's external: "testQuit" asks the engine to stop, as quit does; "testMark" notes
// whether the default stack is marked.
uint32_t QuittingExternal(QVObject*, uint32_t, QVNameRef name, QVParameter*) {
    if (QVNameIsEqualToCaseless(name, QVNAME("testMark"))) {
        // There may be no default stack, which counts as not marked.
        auto stack = static_cast<QVStack*>(gQVDefaultStack->Get());
        s_mark_seen = stack != nullptr && (stack->GetFlags2() & kQVStackFlags2StartingUp) != 0;
        return kQVExecStatusNormal;
    }
    // Names other than the test's two are left for something else to handle.
    if (!QVNameIsEqualToCaseless(name, QVNAME("testQuit"))) return kQVExecStatusNotHandled;
    gQVQuitting = 1;
    return kQVExecStatusNormal;
}

// The SPEC says "external=quitter", but the loader is asked for "./quitter". Any other name gets
// null, meaning that there is no such external.
QVMessageAnswerer LoadQuittingExternal(QVStringRef name) {
    return Plain(name) == "./quitter" ? QuittingExternal : nullptr;
}

// A main stack from a stack file and a script-only one (with a byte-order mark) start alike.
TEST_F(StartupTest, TheMessagesInOrder) {
    // The start-up script runs while the payload is being read, so its entry comes before those of
    // the stack's own handlers.
    File("startup.txt", "global gLog\nput \"script,\" after gLog");
    for (const char* main_file : {"main.qv", "main.zrq"}) {
        // StackFile needs an open engine. On the first pass that is the fixture's; each OpenWith
        // then leaves the next one open.
        if (std::string(main_file) == "main.qv")
            StackFile(main_file, "Prog", kLoggingScript);
        else
            File(main_file, "\xEF\xBB\xBFscript \"Prog\"\n" + std::string(kLoggingScript));
        ASSERT_TRUE(OpenWith(Make(std::string("main=") + main_file + " startup=startup.txt")))
            << main_file << ": " << Result();
        // The second pass expects the same text as the first, so closing the engine must also have
        // dropped the old gLog.
        EXPECT_EQ(Global("gLog"), "script,startUp,preOpenStack,preOpenCard,openStack,openCard,")
            << main_file;
        auto main = static_cast<QVStack*>(QVDispatcherGet()->GetStacks());
        EXPECT_EQ(ObjectName(main), "Prog") << main_file;
        EXPECT_NE(main->GetOpenCount(), 0u) << main_file;
        EXPECT_EQ(main->GetFlags2() & kQVStackFlags2StartingUp, 0u) << main_file;
        EXPECT_FALSE(gQVAllowInterrupts);
    }
}

// "startUp" sees its stack marked, and the mark goes afterwards.
TEST_F(StartupTest, TheDefaultStackIsMarkedDuringStartUp) {
    // The loader has to be set before the engine opens, because the external is loaded while the
    // payload is read.
    gQVExternalLoader = LoadQuittingExternal;
    StackFile("main.qv", "Prog", "on startUp\n testMark\nend startUp\n");
    s_mark_seen = false;
    ASSERT_TRUE(OpenWith(Make("main=main.qv external=quitter"))) << Result();
    EXPECT_TRUE(s_mark_seen);
    auto main = static_cast<QVStack*>(QVDispatcherGet()->GetStacks());
    EXPECT_EQ(main->GetFlags2() & kQVStackFlags2StartingUp, 0u);
}

TEST_F(StartupTest, AQuitRequestedMeanwhileOpensNoStack) {
    gQVExternalLoader = LoadQuittingExternal;
    // Placed in front of kLoggingScript, this gives the stack two startUp handlers. The expected
    // log has a single "startUp,", so just one of them runs, and it must be this one, since the
    // stack stays closed.
    const std::string quitting_startup =
        "on startUp\n global gLog\n put \"startUp,\" after gLog\n testQuit\nend startUp\n";
    struct Case {
        const char* name;
        std::string stack_script;
        const char* startup;  // none when empty
        const char* log;
    } cases[] = {
        // "startUp" still goes; the main stack does not open.
        {"from the start-up script", kLoggingScript, "testQuit", "startUp,"},
        {"from startUp", quitting_startup + kLoggingScript, "", "startUp,"},
    };
    for (const Case& test : cases) {
        StackFile("main.qv", "Prog", test.stack_script);
        File("startup.txt", test.startup);
        // The external comes before the start-up script, which calls testQuit as soon as its
        // section is read.
        std::string specs = "main=main.qv external=quitter";
        if (test.startup[0] != '\0') specs += " startup=startup.txt";
        ASSERT_TRUE(OpenWith(Make(specs))) << test.name << ": " << Result();
        EXPECT_EQ(Global("gLog"), test.log) << test.name;
        auto main = static_cast<QVStack*>(QVDispatcherGet()->GetStacks());
        // A quit request does not fail the open: the main stack is loaded and listed but never
        // opened.
        EXPECT_EQ(main->GetOpenCount(), 0u) << test.name;
    }
}

// A behaviour in a stack loaded later is resolved once every stack is in.
TEST_F(StartupTest, BehavioursResolveOnceTheStacksAreLoaded) {
    // Saved and then destroyed first, so no stack "Lib" is loaded when "Prog" is given it as a
    // behaviour. The reference is held by name only.
    QVStack* library = nullptr;
    ASSERT_TRUE(QVStackCreate(library));
    EXPECT_TRUE(library->SetNameCString("Lib"));
    library->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->AppendStack(library);
    AddCard(library, "One");
    QVAutoStringRef path;
    ASSERT_TRUE(QVStringCreateWithCString((root_ / "lib.qv").string().c_str(), path.Out()));
    ASSERT_EQ(QVDispatcherSaveStack(library, path, -1), kQVIOStatusOk) << Result();
    QVDispatcherGet()->DestroyStack(library, true);
    QVStack* made = nullptr;
    ASSERT_TRUE(QVStackCreate(made));
    EXPECT_TRUE(made->SetNameCString("Prog"));
    made->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->AppendStack(made);
    AddCard(made, "First");
    // The stack "Lib" itself is the behaviour.
    ASSERT_TRUE(made->SetBehaviorReference(0, QVNAME("Lib")));
    ASSERT_TRUE(QVStringCreateWithCString((root_ / "main.qv").string().c_str(), path.Out()));
    ASSERT_EQ(QVDispatcherSaveStack(made, path, -1), kQVIOStatusOk) << Result();
    QVDispatcherGet()->DestroyStack(made, true);

    // main comes before aux, so "Lib" is not there yet when "Prog" is read, and its behaviour has
    // to wait.
    ASSERT_TRUE(OpenWith(Make("main=main.qv aux=lib.qv"))) << Result();
    auto main = static_cast<QVStack*>(QVDispatcherGet()->GetStacks());
    ASSERT_EQ(ObjectName(main), "Prog");
    // The flag marks a stack whose behaviour is still waiting, so it must be gone once the open
    // has finished.
    EXPECT_EQ(main->GetFlags2() & kQVStackFlags2ResolveAfterLoad, 0u);
    ASSERT_NE(main->GetBehaviorParentScript(), nullptr);
    QVObject* resolved = main->GetBehaviorParentScript()->GetObject();
    EXPECT_EQ(ObjectName(resolved), "Lib");
}

// A payload that cannot be read, or that reads well but brings no main stack, must make the engine
// open return false. The reason is left in the result.
TEST_F(StartupTest, FailuresFailEngineOpen) {
    StackFile("main.qv", "Prog", "");
    File("module.bin", kCompiledModule);
    File("empty", "");
    struct Case {
        const char* specs;
        const char* message;
    } cases[] = {
        {"main=main.qv external=missing", "failed to load external: missing"},
        {"main=main.qv module=module.bin", "error reading module"},
        // No main stack: nothing to run.
        {"prologue=1,2", "no stackfile to run"},
        {"--no-epilogue", "no stackfile to run"},
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(OpenWith(Make(test.specs))) << test.specs;
        EXPECT_EQ(Result(), test.message) << test.specs;
    }
    // An empty payload reads without error, as the reader tests show, so what fails here is the
    // missing stack.
    EXPECT_FALSE(OpenWith(""));
    EXPECT_EQ(Result(), "no stackfile to run");
}

TEST_F(StartupTest, WhereTheProjectIs) {
    StackFile("main.qv", "Prog", "");
    std::string payload = Make("main=main.qv");
    // Closed first because the loop opens the engine itself and closes it after every row, whether
    // or not the open succeeded.
    QVEngineClose();
    gQVEngineStartup = QVStandaloneStartup;
    struct Case {
        const char* name;
        // The in-memory row points straight at payload's bytes, so that string has to outlive the
        // opens.
        QVStandaloneProject project;
        const char* outcome;
    } cases[] = {
        {"none", {kQVStandaloneProjectNone, 0, 0, nullptr, nullptr}, "no stackfile to run"},
        {"unreadable", {kQVStandaloneProjectUnreadable, 0, 0, nullptr, nullptr}, "failed"},
        {"in memory",
         {kQVStandaloneProjectInMemory, 0, payload.size(), nullptr, payload.data()},
         "ok"},
        {"beside the program", {kQVStandaloneProjectDatFile, 0, 0, nullptr, nullptr}, "failed"},
    };
    for (const Case& test : cases) {
        gQVStandaloneProject = test.project;
        bool opened = QVEngineOpen(0, nullptr, nullptr);
        // Taken before the engine is closed, while the result variable can still be read. An empty
        // message becomes "failed", as in Read().
        std::string outcome = opened ? "ok" : Result().empty() ? "failed" : Result();
        EXPECT_EQ(outcome, test.outcome) << test.name;
        QVEngineClose();
    }
    // Opened again for the fixture to close: the last project still fails the open, which
    // leaves what it made for the close.
    (void)QVEngineOpen(0, nullptr, nullptr);
}

}  // namespace

#endif  // !_WIN32
