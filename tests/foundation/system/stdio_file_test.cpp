/*
 * Tests the layer's file opening and its exact reads, writes, seeks and positions on C files. The
 * fixture keeps one open file at a time in a scratch folder; tests go through Open, Read and
 * Write, and look at the result with Contents, which bypasses the layer. Contents therefore sees
 * everything written only once the file is closed.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/system/system.h"
#include "foundation/system/system_private.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class StdioFileTest : public SystemTest {
protected:
    // The file is closed while the layer is still up, and before the scratch folder's destructor
    // runs, since Windows does not normally delete a file that is open. A test may have closed it
    // already, so this relies on a second close being harmless.
    void TearDown() override {
        QVSStdioFileClose(file);
        SystemTest::TearDown();
    }

    // Opens the file into `file`; false leaves the layer's error pending, if any.
    bool Open(const std::string& name, uint32_t mode) {
        // Closing first lets a loop call Open for row after row without leaking the previous file.
        QVSStdioFileClose(file);
        Owned<QVStringRef> path(NewString(scratch / name));
        FILE* opened = nullptr;
        if (!QVSFileOpenCFile(path, mode, opened)) return false;
        file = {opened, false};
        return true;
    }

    std::string Read(size_t count) {
        std::string bytes(count, '?');
        // The marker is longer than any count read in these tests, at most 3, so it cannot be
        // mistaken for file data.
        if (!QVSStdioFileRead(file, bytes.data(), count)) return "(failed)";
        return bytes;
    }

    bool Write(const std::string& bytes) {
        return QVSStdioFileWrite(file, bytes.data(), bytes.size());
    }

    // A missing file also reads as "", so a test that cares about the difference must ask whether
    // the file exists.
    std::string Contents(const std::string& name) {
        std::ifstream in(scratch.path() / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::string PendingTypeName() {
        QVTypeInfoRef type = PendingType();
        return type != nullptr ? Utf8(QVNameGetString(QVNamedTypeInfoGetName(type))) : "(none)";
    }

    ScratchFolder scratch;
    QVSStdioFile file = {nullptr, false};
};

TEST_F(StdioFileTest, ModesOpenCreateAndTruncate) {
    // A quiet failure returns false with no error pending; kFailsToOpen also leaves a file
    // input/output error.
    enum Expect { kOpens, kFailsQuietly, kFailsToOpen };
    struct Case {
        uint32_t mode;
        bool exists;
        Expect expect;
        const char* written;   // written once open
        const char* contents;  // the file's contents afterwards
    };
    const uint32_t r = kQVSFileOpenModeRead, w = kQVSFileOpenModeWrite, a = kQVSFileOpenModeAppend,
                   c = kQVSFileOpenModeCreateOnly;
    // A mode with neither read nor write is refused quietly. Write alone truncates, so "old"
    // becomes "new"; adding read or append keeps the contents and writes after them, giving
    // "oldnew". Create-only refuses an existing file only when writing: r | a | c still opens one.
    // Null contents mean that no file may be left behind.
    const Case cases[] = {
        {0, true, kFailsQuietly, "", "old"},
        {a, true, kFailsQuietly, "", "old"},
        {c, false, kFailsQuietly, "", nullptr},
        {r, true, kOpens, "", "old"},
        {r, false, kFailsToOpen, "", nullptr},
        {r | a | c, true, kOpens, "", "old"},
        {w, true, kOpens, "new", "new"},
        {w, false, kOpens, "new", "new"},
        {w | a, true, kOpens, "new", "oldnew"},
        {w | a, false, kOpens, "new", "new"},
        {w | c, true, kFailsToOpen, "", "old"},
        {w | c, false, kOpens, "new", "new"},
        {r | w, true, kOpens, "new", "oldnew"},
        {r | w, false, kOpens, "new", "new"},
        {r | w | c, true, kFailsToOpen, "", "old"},
        {r | w | c, false, kOpens, "new", "new"},
        {r | w | a, true, kOpens, "new", "oldnew"},
    };
    int index = 0;
    for (const Case& k : cases) {
        // A name for each row keeps the files of earlier rows from deciding whether this one
        // exists.
        std::string name = "file" + std::to_string(index++);
        if (k.exists) WriteFile(scratch.path() / name, "old");
        bool opened = Open(name, k.mode);
        EXPECT_EQ(opened, k.expect == kOpens) << name << " mode " << k.mode;
        if (k.expect == kFailsQuietly) {
            EXPECT_FALSE(QVErrorIsPending()) << name;
        }
        if (k.expect == kFailsToOpen) {
            EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo) << name;
            std::string expected = "Failed to open file '" + (scratch / name) + "': ";
            // Only the start is compared, because the reason that follows is the system's own
            // wording.
            EXPECT_EQ(PendingMessage().substr(0, expected.size()), expected) << name;
        }
        QVErrorReset();
        if (opened) {
            // Rows with nothing to write still make the call, and its result is then ignored, as
            // the file may be open for reading only.
            EXPECT_TRUE(Write(k.written) || *k.written == 0) << name;
            QVSStdioFileClose(file);
        }
        if (k.contents != nullptr)
            EXPECT_EQ(Contents(name), k.contents) << name;
        else
            EXPECT_FALSE(fs::exists(scratch.path() / name)) << name;
    }
}

TEST_F(StdioFileTest, OpeningAFolderFails) {
    // On Linux the C library opens a folder for reading and fails only at the first read, so
    // refusal at opening has to come from the layer.
    fs::create_directory(scratch.path() / "folder");
    EXPECT_FALSE(Open("folder", kQVSFileOpenModeRead));
    EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
    Owned<QVStringRef> bad(NewString("a\\b"));
    FILE* opened = nullptr;
    EXPECT_FALSE(QVSFileOpenCFile(bad, kQVSFileOpenModeRead, opened));
    // The folder's error was not reset, so the new one must have taken its place.
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}

TEST_F(StdioFileTest, ReadsAreExactOrFail) {
    WriteFile(scratch.path() / "abc", "abc");
    ASSERT_TRUE(Open("abc", kQVSFileOpenModeRead));
    bool finished = true;
    ASSERT_TRUE(QVSStdioFileIsFinished(file, finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(Read(2), "ab");
    uint64_t position = 0;
    ASSERT_TRUE(QVSStdioFileTell(file, position));
    EXPECT_EQ(position, 2u);

    // A short read fails with the end-of-file error and leaves the buffer alone.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // One byte is left after "ab", so asking for two cannot be met.
    EXPECT_FALSE(QVSStdioFileRead(file, buffer, 2));
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    EXPECT_EQ(PendingTypeName(), "com.tessaly.stream.EndOfFileError");
    EXPECT_EQ(PendingMessage(), "Reached end of file while reading from stream");
    EXPECT_EQ(QVErrorGetDomain(QVErrorPeek()), QVNAME("stdio"));
    QVErrorReset();
    ASSERT_TRUE(QVSStdioFileIsFinished(file, finished));
    EXPECT_TRUE(finished);

    // Seeking must also lift the end-of-file state, or the next read would fail.
    ASSERT_TRUE(QVSStdioFileSeek(file, 1));
    EXPECT_EQ(Read(2), "bc");
    // Reading nothing succeeds even at the end of the file.
    EXPECT_EQ(Read(0), "");
}

TEST_F(StdioFileTest, WritesGoToTheEnd) {
    WriteFile(scratch.path() / "abc", "abc");
    ASSERT_TRUE(Open("abc", kQVSFileOpenModeRead | kQVSFileOpenModeWrite));
    EXPECT_EQ(Read(1), "a");
    // The position is 1 here, yet "d" lands after "abc" and leaves the position at 4. The C
    // standard wants a positioning call or flush between reading and writing one stream; the test
    // makes none, so the layer has to.
    ASSERT_TRUE(Write("d"));
    // Reading right after writing is from the end.
    EXPECT_EQ(Read(1), "(failed)");
    EXPECT_EQ(PendingTypeName(), "com.tessaly.stream.EndOfFileError");
    QVErrorReset();
    ASSERT_TRUE(QVSStdioFileSeek(file, 1));
    EXPECT_EQ(Read(3), "bcd");
    ASSERT_TRUE(Write("e"));
    uint64_t position = 0;
    ASSERT_TRUE(QVSStdioFileTell(file, position));
    EXPECT_EQ(position, 5u);
    QVSStdioFileClose(file);
    EXPECT_EQ(Contents("abc"), "abcde");
}

TEST_F(StdioFileTest, InputOutputErrors) {
    WriteFile(scratch.path() / "file", "abc");
    struct Case {
        const char* what;
        uint32_t mode;
        std::function<bool(QVSStdioFile&)> operation;
        const char* message;
    };
    // Append in the second row keeps opening from truncating the file, which must still hold "abc"
    // at the end. The last row asks for 2^63, one more than a signed 64-bit offset holds.
    const Case cases[] = {
        {"write to a read-only file", kQVSFileOpenModeRead,
         [](QVSStdioFile& f) { return QVSStdioFileWrite(f, "x", 1); },
         "Failed to write to stream: "},
        {"read from a write-only file", kQVSFileOpenModeWrite | kQVSFileOpenModeAppend,
         [](QVSStdioFile& f) {
             char byte;
             return QVSStdioFileRead(f, &byte, 1);
         },
         "Failed to read from stream: "},
        {"seek past the largest position", kQVSFileOpenModeRead,
         [](QVSStdioFile& f) { return QVSStdioFileSeek(f, uint64_t(INT64_MAX) + 1); },
         "Failed to seek in stream: "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open("file", c.mode)) << c.what;
        EXPECT_FALSE(c.operation(file)) << c.what;
        EXPECT_EQ(PendingTypeName(), "com.tessaly.stream.IOError") << c.what;
        std::string description = PendingInfoText("description");
        // The message is built from the error's own description, so the check holds for whatever
        // text the system gives.
        EXPECT_EQ(PendingMessage(), c.message + description) << c.what;
        EXPECT_NE(description, "Unknown error") << c.what;
        QVValueRef code = PendingInfo("error_code");
        ASSERT_NE(code, nullptr) << c.what;
        // Elsewhere the code is an errno value, so strerror must give the same text.
        if (!kWindows) {
            EXPECT_EQ(description,
                      std::strerror(QVNumberFetchAsInteger(static_cast<QVNumberRef>(code))));
        }
        QVErrorReset();
        // The file's error indicator was cleared, so it goes on working.
        uint64_t position;
        EXPECT_TRUE(QVSStdioFileTell(file, position)) << c.what;
    }
    QVSStdioFileClose(file);
    EXPECT_EQ(Contents("file"), "abc");
}

}  // namespace
