/*
 * Drives file streams and the three standard streams against real files in a scratch folder, and
 * compares the results with what the C++ library reads from disk. Streams come back as owned
 * references held in Owned, so the end of a scope releases the stream and closes its file before
 * its contents are compared. A refused call shows up as a false result, often with a pending
 * error, which has to be read before QVErrorReset clears it. The last test swaps the process-wide
 * stdout, so it must put it back before anything can print.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/stream.h"
#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so scratch names such as "file" never
// carry over from one test to the next.
class FileStreamTest : public SystemTest {
protected:
    // Opens a stream on the scratch file; null leaves the layer's error pending, if any.
    QVStreamRef Open(const std::string& name, uint32_t mode) {
        // The path string is released on return, while the stream leaves with its reference. The
        // caller has to release it, which the tests do by wrapping the result in Owned.
        Owned<QVStringRef> path(NewString(scratch / name));
        QVStreamRef stream = nullptr;
        if (!QVSFileCreateStream(path, mode, stream)) return nullptr;
        return stream;
    }

    // Reads the bytes without going through the stream layer, in binary mode so that line endings
    // are not translated. A file that cannot be opened gives an empty string, the same as an empty
    // file.
    std::string Contents(const std::string& name) {
        std::ifstream in(scratch.path() / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // With nothing pending this gives "(none)", so a missing error appears as a readable mismatch
    // and no null type is passed on.
    std::string PendingTypeName() {
        QVTypeInfoRef type = PendingType();
        return type != nullptr ? Utf8(QVNameGetString(QVNamedTypeInfoGetName(type))) : "(none)";
    }

    ScratchFolder scratch;
};

TEST_F(FileStreamTest, TypedValuesRoundTripThroughAFile) {
    {
        Owned<QVStreamRef> stream(Open("typed", kQVSFileOpenModeWrite));
        ASSERT_NE(stream.get(), nullptr) << PendingMessage();
        EXPECT_EQ(QVValueGetTypeInfo(stream), kQVStreamTypeInfo);
        EXPECT_TRUE(QVStreamIsWritable(stream));
        EXPECT_TRUE(QVStreamIsSeekable(stream));
        EXPECT_FALSE(QVStreamIsMarkable(stream));
        // The four writes add up to 4 + 8 + 2 + 6 = 20 bytes. Numbers are stored with the high
        // byte first on any host: 1.0 becomes 3f f0 and six zeros, and -2 becomes ff fe.
        ASSERT_TRUE(QVStreamWriteUInt32(stream, 0x01020304));
        ASSERT_TRUE(QVStreamWriteDouble(stream, 1.0));
        ASSERT_TRUE(QVStreamWriteInt16(stream, -2));
        // This is the layout QVStreamReadString expects, a four-byte length of 2 and then the two
        // characters. The count of 6 is explicit because the literal holds NULs.
        ASSERT_TRUE(QVStreamWrite(stream, "\0\0\0\2hi", 6));
    }
    // Releasing the stream closed the file, so everything written is there.
    EXPECT_EQ(Contents("typed"), std::string("\1\2\3\4\x3f\xf0\0\0\0\0\0\0\xff\xfe\0\0\0\2hi", 20));

    Owned<QVStreamRef> stream(Open("typed", kQVSFileOpenModeRead));
    ASSERT_NE(stream.get(), nullptr) << PendingMessage();
    uint32_t word = 0;
    double real = 0;
    int16_t small = 0;
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStreamReadUInt32(stream, word));
    ASSERT_TRUE(QVStreamReadDouble(stream, real));
    ASSERT_TRUE(QVStreamReadInt16(stream, small));
    ASSERT_TRUE(QVStreamReadString(stream, text.out()));
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(real, 1.0);
    EXPECT_EQ(small, -2);
    EXPECT_EQ(Utf8(text), "hi");

    uint64_t position = 0;
    ASSERT_TRUE(QVStreamTell(stream, position));
    EXPECT_EQ(position, 20u);
    // Skipping seeks from the told position.
    ASSERT_TRUE(QVStreamSeek(stream, 0));
    // From offset 0, skipping 4 passes the integer and lands on the double at offset 4. A skip
    // counted from anywhere else would read other bytes.
    ASSERT_TRUE(QVStreamSkip(stream, 4));
    ASSERT_TRUE(QVStreamReadDouble(stream, real));
    EXPECT_EQ(real, 1.0);

    // Reading past the end raises the stream's end-of-file error, then the file is finished.
    ASSERT_TRUE(QVStreamSeek(stream, 18));
    // Seeking to 18 leaves 2 of the 20 bytes, so a request for 4 cannot be met in full and must
    // fail rather than report a short read.
    char bytes[4];
    EXPECT_FALSE(QVStreamRead(stream, bytes, 4));
    EXPECT_EQ(PendingTypeName(), "com.tessaly.stream.EndOfFileError");
    EXPECT_EQ(PendingMessage(), "Reached end of file while reading from stream");
    QVErrorReset();
    bool finished = false;
    ASSERT_TRUE(QVStreamGetCallbacks(stream)->is_finished(stream, finished));
    EXPECT_TRUE(finished);
    size_t available;
    // A file stream does not answer how much is available, so only the result is checked and the
    // variable is never read.
    EXPECT_FALSE(QVStreamGetAvailableForRead(stream, available));
}

TEST_F(FileStreamTest, ClaimedLengthsBeyondTheFileEndInTheEndOfFileError) {
    // The prefix claims 0xffffffff characters but 3 follow, so the total is 4 + 3 = 7 bytes. The
    // literal is split because a, b and c are hex digits and would otherwise be taken into the
    // last \xff escape.
    WriteFile(scratch.path() / "short", std::string("\xff\xff\xff\xff"
                                                    "abc",
                                                    7));
    Owned<QVStreamRef> stream(Open("short", kQVSFileOpenModeRead));
    ASSERT_NE(stream.get(), nullptr) << PendingMessage();
    QVStringRef text = nullptr;
    EXPECT_FALSE(QVStreamReadString(stream, text));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(PendingTypeName(), "com.tessaly.stream.EndOfFileError");
}

TEST_F(FileStreamTest, WritesGoToTheEndOfReadWriteStreams) {
    WriteFile(scratch.path() / "file", "abc");
    {
        Owned<QVStreamRef> stream(Open("file", kQVSFileOpenModeRead | kQVSFileOpenModeWrite));
        ASSERT_NE(stream.get(), nullptr) << PendingMessage();
        uint8_t byte = 0;
        // Reading one byte leaves the position at 1, in the middle of "abc". The write that
        // follows must still land at offset 3: writing in place would give "adc", not "abcd".
        ASSERT_TRUE(QVStreamReadUInt8(stream, byte));
        EXPECT_EQ(byte, 'a');
        ASSERT_TRUE(QVStreamWriteUInt8(stream, 'd'));
        ASSERT_TRUE(QVStreamSeek(stream, 3));
        ASSERT_TRUE(QVStreamReadUInt8(stream, byte));
        EXPECT_EQ(byte, 'd');
    }
    EXPECT_EQ(Contents("file"), "abcd");
}

TEST_F(FileStreamTest, OpenFailures) {
    WriteFile(scratch.path() / "exists", "old");
    struct Case {
        const char* what;
        std::string path;
        uint32_t mode;
        const char* error;  // the pending error's type, or null for none
        std::string message;
    };
    // Only the start of the message is fixed. The system's own description follows it and differs
    // between platforms, which is why the loop compares prefixes.
    const std::string open_message = "Failed to open file '" + (scratch / "exists") + "': ";
    // The first two modes ask for neither reading nor writing and are refused with no error
    // raised. The other cases must each leave an error of the named type.
    const Case cases[] = {
        {"no access asked", scratch / "new", 0, nullptr, ""},
        {"only append", scratch / "new", kQVSFileOpenModeAppend, nullptr, ""},
        {"create only on an existing file", scratch / "exists",
         kQVSFileOpenModeWrite | kQVSFileOpenModeCreateOnly, "tessaly.lang.FileIOError",
         open_message},
        {"reading a missing file", scratch / "missing", kQVSFileOpenModeRead,
         "tessaly.lang.FileIOError", "Failed to open file '" + (scratch / "missing") + "': "},
        {"a backslash", "a\\b", kQVSFileOpenModeRead, "tessaly.lang.InvalidFilenameError",
         "No valid native path representation for path 'a\\b'"},
        {"the empty path", "", kQVSFileOpenModeWrite, "tessaly.lang.InvalidFilenameError",
         "No valid native path representation for path ''"},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> path(NewString(c.path));
        QVStreamRef stream = nullptr;
        EXPECT_FALSE(QVSFileCreateStream(path, c.mode, stream)) << c.what;
        EXPECT_EQ(stream, nullptr) << c.what;
        if (c.error == nullptr) {
            EXPECT_FALSE(QVErrorIsPending()) << c.what;
        } else {
            EXPECT_EQ(PendingTypeName(), c.error) << c.what;
            EXPECT_EQ(PendingMessage().substr(0, c.message.size()), c.message) << c.what;
        }
        QVErrorReset();
    }
    // The refused modes must not create their file, and the create-only attempt must not truncate
    // the one already there.
    EXPECT_FALSE(fs::exists(scratch.path() / "new"));
    EXPECT_EQ(Contents("exists"), "old");
}

// ---- Standard streams -----------------------------------------------------------------------

TEST_F(FileStreamTest, StandardStreamsAreCachedValues) {
    using Getter = bool (*)(QVStreamRef&);
    struct Case {
        const char* what;
        Getter get;
    };
    const Case cases[] = {
        {"input", QVSStreamGetStandardInput},
        {"output", QVSStreamGetStandardOutput},
        {"error", QVSStreamGetStandardError},
    };
    QVStreamRef seen[3] = {};
    int index = 0;
    for (const Case& c : cases) {
        Owned<QVStreamRef> first, second;
        ASSERT_TRUE(c.get(first.out())) << c.what;
        ASSERT_TRUE(c.get(second.out())) << c.what;
        EXPECT_EQ(first.get(), second.get()) << c.what;
        EXPECT_EQ(QVValueGetTypeInfo(first), kQVStreamTypeInfo) << c.what;
        EXPECT_TRUE(QVStreamIsWritable(first)) << c.what;
        EXPECT_TRUE(QVStreamIsReadable(first)) << c.what;
        // The cache holds one reference besides the two handed out.
        EXPECT_EQ(QVValueGetRetainCount(first), 3u) << c.what;
        // These pointers are kept only to be compared. The cache's own reference keeps each stream
        // alive, so no address can be reused by a later one.
        seen[index++] = first;
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
}

#if !defined(_WIN32)
// The C runtime's standard output is a variable here, so a test can swap the file behind it.
TEST_F(FileStreamTest, StandardOutputFollowsTheRuntimeFileAndNeverClosesIt) {
    FILE* file = std::fopen((scratch.path() / "out").string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    Owned<QVStreamRef> before, after;
    ASSERT_TRUE(QVSStreamGetStandardOutput(before.out()));

    // Nothing that prints runs while the file stands in for the standard output.
    FILE* saved = stdout;
    // Results are collected in variables and asserted only after stdout is restored, since
    // GoogleTest prints failures to stdout and would write them into the file.
    stdout = file;
    QVStreamRef during = nullptr;
    bool got = QVSStreamGetStandardOutput(during);
    bool wrote = got && QVStreamWrite(during, "hello", 5);
    // Unbuffered: on disk before anything is flushed.
    uintmax_t size = fs::file_size(scratch.path() / "out");
    stdout = saved;

    ASSERT_TRUE(got);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(size, 5u);
    // The test still holds the earlier stream, so a different address really means a different
    // stream, made because the file behind stdout changed.
    EXPECT_NE(during, before.get());
    // The cache now holds the only reference, which the next request drops.
    QVValueRelease(during);
    ASSERT_TRUE(QVSStreamGetStandardOutput(after.out()));
    EXPECT_NE(after.get(), during);

    // Neither replacing the cached stream nor shutting the layer down closed the file.
    QVSFinalize();
    // The layer is brought up again so that whatever runs after this point finds it initialised.
    ASSERT_TRUE(QVSInitialize());
    // Writing through the same FILE works only if it is still open. The 6 new characters follow
    // the stream's 5, giving "hello world".
    EXPECT_GE(std::fputs(" world", file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(Contents("out"), "hello world");
}
#endif

}  // namespace
