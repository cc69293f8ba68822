/*
 * Checks what the file, pipe, terminal, memory and buffered handles return, where they stand
 * afterwards and which bytes they leave. File tests work in the fixture's folder, while the memory
 * stream tests start and end the library themselves. For buffering, a counting memory handle takes
 * the place of the file below, so the tests can see how often it is called and make its writes
 * fail. Handles made on the heap end with Close or by giving up their contents, so they are not
 * deleted here.
 */
#include "engine/platform/io_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "engine/platform/windows/file_handle.h"
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/platform/posix/file_handle.h"
#endif

#include "foundation/auto_ref.h"
#include "system_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Expects the handle at its start, since the whole length is read from the current position. The
// count is cut to 32 bits, so this is for data below four gigabytes.
std::string ReadAll(QVIOHandle* handle) {
    std::string bytes(size_t(handle->GetLength()), '\0');
    EXPECT_EQ(QVIOReadExact(bytes.data(), uint32_t(bytes.size()), handle), kQVIOStatusOk);
    return bytes;
}

// Just the file name is passed on, so the fixture's folder has to be the current folder for the
// right file to open.
QVIOHandle* Open(const std::filesystem::path& path, uint32_t mode, bool may_map) {
    QVAutoStringRef name(Str(path.filename().string()));
    return QVIOOpenFile(name, mode, may_map, false, 0);
}

}  // namespace

TEST_F(SystemTest, OpenModesOnExistingAndMissingFiles) {
    struct Case {
        uint32_t mode;
        bool opens_missing;
        std::string existing_after;  // the existing file "abc" after opening it
    } cases[] = {
        {kQVOpenModeRead, false, "abc"},     {kQVOpenModeWrite, true, ""},
        {kQVOpenModeUpdate, true, "abc"},    {kQVOpenModeAppend, true, "abc"},
        {kQVOpenModeReadWriteNew, true, ""},
    };
    for (const Case& c : cases) {
        // Both files are put back before each mode, because opening alone may have emptied the one
        // or created the other.
        WriteFile(folder_ / "existing", "abc");
        std::filesystem::remove(folder_ / "missing");
        QVIOHandle* handle = Open(folder_ / "existing", c.mode, false);
        ASSERT_NE(handle, nullptr) << c.mode;
        if (c.mode == kQVOpenModeAppend) {
            // Appending starts at the end of the three bytes, not at 0.
            EXPECT_EQ(handle->Tell(), 3u);
        }
        handle->Close();
        EXPECT_EQ(ReadFile(folder_ / "existing"), c.existing_after) << c.mode;
        handle = Open(folder_ / "missing", c.mode, false);
        EXPECT_EQ(handle != nullptr, c.opens_missing) << c.mode;
        // The folder is checked as well as the handle: a failed read-only open must not leave a
        // new file behind.
        EXPECT_EQ(std::filesystem::exists(folder_ / "missing"), c.opens_missing) << c.mode;
        if (handle != nullptr) handle->Close();
    }
}

TEST_F(SystemTest, MappedAndPlainReadsAgree) {
    std::string bytes;
    // The values repeat every 256 bytes, and the length goes past 65536, so the reads cover more
    // than 16 bits can count.
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7);
    WriteFile(folder_ / "data.bin", bytes);
    QVIOHandle* mapped = Open(folder_ / "data.bin", kQVOpenModeRead, true);
    QVIOHandle* plain = Open(folder_ / "data.bin", kQVOpenModeRead, false);
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(plain, nullptr);
    // The mapped handle's native object is the view itself.
    EXPECT_EQ(std::memcmp(mapped->GetBuffer(), bytes.data(), 16), 0);
    EXPECT_EQ(ReadAll(mapped), bytes);
    EXPECT_EQ(ReadAll(plain), bytes);
    uint32_t read = 0;
    char extra;
    // At the end a read may answer false, or true with no bytes; what it must not do is deliver
    // one. The end is noted by this attempt, which is why IsExhausted is asked after it.
    EXPECT_FALSE(plain->Read(&extra, 1, read) && read == 1);
    EXPECT_TRUE(plain->IsExhausted());
    mapped->Close();
    plain->Close();
}

TEST_F(SystemTest, FilesOfFourGigabytesAreNotMapped) {
    // A length cut to 32 bits would come out as 10, so the ten bytes on top make a lost upper half
    // show.
    const uint64_t size = (uint64_t(1) << 32) + 10;
    {
        std::filesystem::path path = folder_ / "big.bin";
        WriteFile(path, "");
        std::error_code error;
        // Setting the size writes no data, so file systems with sparse files need little space.
        // Where the size is refused, the test is skipped.
        std::filesystem::resize_file(path, size, error);
        if (error) GTEST_SKIP() << "no sparse file: " << error.message();
    }
    QVIOHandle* handle = Open(folder_ / "big.bin", kQVOpenModeRead, true);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetLength(), size);
    uint64_t length = 0;
    void* taken = nullptr;
    EXPECT_FALSE(handle->TakeBuffer(taken, length));  // a file handle, not a view
    // The second argument names the origin: -1 is the end, 0 the current position and 1 the start.
    // This lands four bytes before the end, beyond what 32 bits can address, and the read then
    // ends exactly at the end.
    ASSERT_TRUE(handle->Seek(-4, -1));
    char tail[8];
    uint32_t read = 0;
    EXPECT_TRUE(handle->Read(tail, 4, read));
    EXPECT_EQ(read, 4u);
    handle->Close();
}

TEST_F(SystemTest, PutBackKeepsOneByte) {
    WriteFile(folder_ / "f", "xyz");
    QVIOHandle* handle = Open(folder_ / "f", kQVOpenModeRead, false);
    ASSERT_NE(handle, nullptr);
    // The handle is at its start and the file has no 'a', so the byte is held beside the file's
    // data. There is room for one, and the second is refused until the first has been read.
    EXPECT_TRUE(handle->PutBack('a'));
    EXPECT_FALSE(handle->PutBack('b'));
    char bytes[4] = {};
    uint32_t read = 0;
    EXPECT_TRUE(handle->Read(bytes, 4, read));  // the file ends after three more
    EXPECT_EQ(std::string(bytes, read), "axyz");
    handle->Close();
}

TEST_F(SystemTest, StandardInputTakesWritesWithoutWriting) {
    QVIOHandle* input = gQVSystem->OpenStdFile(kQVStdInput);
    ASSERT_NE(input, nullptr);
    // Writing to standard input reports success, so callers that write to any standard stream get
    // no error here.
    EXPECT_TRUE(input->Write("x", 1));
    EXPECT_EQ(QVIOWriteItems("xy", 1, 2, input), kQVIOStatusOk);
    input->Close();
}

TEST(MemoryHandleTest, DetectsByteOrderMarks) {
    // The UTF-32 little-endian mark begins with the UTF-16 one, so the longer has to be tried
    // first. An unfinished UTF-8 mark counts as no mark. Texts with zeros inside are given with
    // their length, as they would otherwise end at the first zero.
    struct Case {
        std::string bytes;
        uint32_t encoding, length;
    } cases[] = {
        {std::string("\xFF\xFE\0\0x", 5), kQVFileEncodingUTF32LE, 4},
        {std::string("\0\0\xFE\xFFx", 5), kQVFileEncodingUTF32BE, 4},
        {"\xFE\xFFx", kQVFileEncodingUTF16BE, 2},
        {"\xFF\xFEx\0", kQVFileEncodingUTF16LE, 2},
        {"\xEF\xBB\xBFx", kQVFileEncodingUTF8, 3},
        {"\xEF\xBB", kQVFileEncodingNative, 0},
        {"", kQVFileEncodingNative, 0},
    };
    for (const Case& c : cases) {
        QVIOHandle* handle = new QVMemoryIOHandle(c.bytes.data(), c.bytes.size());
        // The odd start value shows that the length is written even when it is 0.
        uint32_t length = 99;
        EXPECT_EQ(QVIODetectByteOrderMark(handle, length), c.encoding);
        EXPECT_EQ(length, c.length);
        // Detection leaves the position at the start, so a caller has to skip the mark itself by
        // the length it got.
        EXPECT_EQ(handle->Tell(), 0u);
        handle->Close();
    }
}

// A pipe read answers at once with what is waiting, and false at the end once the writer is
// gone.
TEST_F(SystemTest, PipeReadsNeverBlock) {
#if defined(_WIN32)
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    QVIOHandle* reader = new QVWindowsFileHandle(read_end, true, false, true);
    // Both platforms define the same two helpers, put and end_writer, so the checks after them are
    // shared.
    auto put = [&](const char* text) {
        DWORD written = 0;
        return ::WriteFile(write_end, text, DWORD(std::strlen(text)), &written, nullptr) != 0;
    };
    auto end_writer = [&] { CloseHandle(write_end); };
#else
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    QVIOHandle* reader = new QVPosixFileHandle(ends[0], true, false, true);
    auto put = [&](const char* text) {
        return write(ends[1], text, std::strlen(text)) == ssize_t(std::strlen(text));
    };
    auto end_writer = [&] { close(ends[1]); };
#endif
    char bytes[8];
    uint32_t read = 99;
    // An empty pipe with a living writer answers true with no bytes. A count of 0 is therefore not
    // the end, and a reader has to look at the answer or at IsExhausted.
    EXPECT_TRUE(reader->Read(bytes, 8, read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(reader->IsExhausted());
    ASSERT_TRUE(put("hi"));
    // The byte given back comes before the waiting ones. Three of the eight bytes asked for are
    // there, and the read returns them without waiting for more.
    EXPECT_TRUE(reader->PutBack('>'));
    EXPECT_TRUE(reader->Read(bytes, 8, read));
    EXPECT_EQ(std::string(bytes, read), ">hi");
    // The pipe has been emptied by now, so closing the writer leaves nothing to deliver and the
    // next read meets the end.
    end_writer();
    EXPECT_FALSE(reader->Read(bytes, 8, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(reader->IsExhausted());
    reader->Close();
}

#if !defined(_WIN32)
// A terminal opened as a device takes the serial control string; stty reads it back.
TEST_F(SystemTest, TerminalDevicesTakeTheSerialControlString) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
    std::string a = (folder_ / "a").string(), b = (folder_ / "b").string();
    // Each of the two pseudo-terminals gets a link in the test's folder, and the first link is the
    // path opened as a device.
    std::string first = "pty,raw,echo=0,link=" + a, second = "pty,raw,echo=0,link=" + b;
    // socat is this test's own child, ended and reaped on every way out: a process id signalled
    // after its process ended could belong to another program by then.
    char* arguments[] = {const_cast<char*>("socat"), first.data(), second.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "socat", nullptr, nullptr, arguments, environ), 0);
    // A failed ASSERT leaves the test at once, so the cleanup sits in a destructor. It asks the
    // child to end and then waits for it, which also removes its process entry.
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{pid};
    // The link appears some time after the child starts. The loop waits at most 200 times 10 ms,
    // about two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(a); ++i)
        usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(a));

    QVAutoStringRef control(Str("baud=19200 parity=E data=7 stop=2"));
    // The global holds a bare reference, so control has to stay alive during the open. It is set
    // back to null afterwards so that it affects no later open.
    gQVSerialControlString = control;
    QVAutoStringRef path(Str(a));
    QVIOHandle* device = QVIOOpenFile(path, kQVOpenModeUpdate, false, true, 0);
    gQVSerialControlString = nullptr;
    ASSERT_NE(device, nullptr);
    FILE* settings = popen(("stty -a -F " + a).c_str(), "r");
    ASSERT_NE(settings, nullptr);
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, settings) != nullptr)
        text += chunk;
    pclose(settings);
    // Spaces at both ends and in place of the separators let a search match whole words. That
    // matters for " cstopb ", because stty prints "-cstopb" when the setting is off.
    std::string words = " " + text + " ";
    for (char& c : words)
        if (c == '\n' || c == ';') c = ' ';
    // A pseudo-terminal keeps the speed and the stop bits; its driver always makes eight data
    // bits without parity.
    for (const char* expected : {" 19200 ", " cstopb "})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << text;
    device->Close();

    // One bad value makes the whole open fail, although the speed beside it is valid.
    QVAutoStringRef bad(Str("baud=19200 parity=Q"));
    gQVSerialControlString = bad;
    EXPECT_EQ(QVIOOpenFile(path, kQVOpenModeUpdate, false, true, 0), nullptr);
    gQVSerialControlString = nullptr;
}
#endif

class MemoryStreamTest : public ::testing::Test {
protected:
    // The library has to be running before the streams are used. A failure here keeps the test
    // body from running.
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    void TearDown() override { QVFinalize(); }
};

TEST_F(MemoryStreamTest, WritersGrowByPagesPowersOfTwoAndEighths) {
    for (uint32_t end : {1u, 4095u, 4096u, 8192u, 5000000u, 8u << 20, 20u << 20}) {
        std::string expected = Vector("capacity-" + std::to_string(end));
        // Two big-endian words: the low half, then the high half.
        uint64_t capacity = 0;
        // Bytes 0 to 3 are shifted by 24, 16, 8 and 0, and bytes 4 to 7 by 56, 48, 40 and 32. The
        // bytes 00 00 10 00 00 00 00 00 therefore read as 4096.
        for (size_t i = 0; i < 8 && i < expected.size(); ++i)
            capacity |= uint64_t(uint8_t(expected[i])) << (i < 4 ? 24 - 8 * i : 56 - 8 * (i - 4));
        QVMemoryIOHandle writer;
        // Everything goes in with one write, so the capacity follows from the final length alone
        // and not from a series of growth steps.
        std::string bytes(end, 'x');
        ASSERT_TRUE(writer.Write(bytes.data(), end));
        EXPECT_EQ(writer.GetCapacity(), capacity) << end;
        EXPECT_EQ(writer.GetLength(), end);
    }
}

TEST_F(MemoryStreamTest, SeeksReadsAndPutBack) {
    const char text[] = "abcdef";
    // The length of 6 leaves out the literal's terminator. The reader borrows the text, which must
    // outlive it.
    QVIOHandle* reader = QVIOCreateMemoryReader(text, 6);
    ASSERT_NE(reader, nullptr);
    char buffer[8];
    uint32_t read = 99;
    // To the length is allowed; the next read gives nothing and the end of the stream.
    EXPECT_EQ(QVIOSeekSet(6, reader), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadUpTo(buffer, 4, reader, read), kQVIOStatusEndOfStream);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(reader->IsAtEnd());
    // Beyond it fails and keeps the position.
    EXPECT_EQ(QVIOSeekSet(7, reader), kQVIOStatusError);
    EXPECT_EQ(QVIOSeekRelative(-10, reader), kQVIOStatusError);
    EXPECT_EQ(QVIOTell(reader), 6u);
    EXPECT_EQ(QVIOSeekFromEnd(-2, reader), kQVIOStatusOk);
    // The status tells of the end even though two of the four bytes arrived, so callers must use
    // the count as well as the status.
    EXPECT_EQ(QVIOReadUpTo(buffer, 4, reader, read), kQVIOStatusEndOfStream);
    EXPECT_EQ(std::string(buffer, read), "ef");
    // The last byte read was this 'f', and giving it back makes it the next one again. At position
    // 0 there is nothing to step back over, so the same call fails further down.
    EXPECT_EQ(QVIOPutBack('f', reader), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadExact(buffer, 1, reader), kQVIOStatusOk);
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_EQ(QVIOSeekSet(0, reader), kQVIOStatusOk);
    EXPECT_EQ(QVIOPutBack('x', reader), kQVIOStatusError);
    // An exact read that runs short is an error, not an end of stream, although six of the seven
    // bytes are there.
    EXPECT_EQ(QVIOReadExact(buffer, 7, reader), kQVIOStatusError);
    EXPECT_EQ(reader->Write("x", 1), false);
    // Reads give up while a script is being stopped.
    EXPECT_TRUE(reader->Seek(0, 1));
    // A byte is waiting at the start, so the flag alone causes the two errors. It is global and is
    // cleared again before the following reads.
    gQVAbortRequested = true;
    EXPECT_EQ(QVIOReadExact(buffer, 1, reader), kQVIOStatusError);
    EXPECT_EQ(QVIOReadUpTo(buffer, 1, reader, read), kQVIOStatusError);
    gQVAbortRequested = false;
    QVDataRef rest;
    ASSERT_EQ(QVIOSeekSet(2, reader), kQVIOStatusOk);
    // The remaining bytes start at the current position, here 2, and come as a data object the
    // caller has to release.
    ASSERT_EQ(QVIOReadRemainingData(reader, rest), kQVIOStatusOk);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(rest)), QVDataGetLength(rest)),
        "cdef");
    QVValueRelease(rest);
    // The reader variable is set to null as well, so a closed handle can't be used through it.
    QVIOClose(reader);
    EXPECT_EQ(reader, nullptr);
}

TEST_F(MemoryStreamTest, WritersPatchAndHandOverTheirBytes) {
    QVIOHandle* writer = QVIOCreateMemoryWriter();
    ASSERT_NE(writer, nullptr);
    // The size of an item comes before the number of items, so this writes two items of four
    // bytes.
    EXPECT_EQ(QVIOWriteItems("....tail", 4, 2, writer), kQVIOStatusOk);
    // The patch goes to position 0 and the writer then returns to where it was, so Tell still
    // gives 8.
    EXPECT_EQ(QVIOWriteAt("LEN!", 4, 0, writer), kQVIOStatusOk);
    EXPECT_EQ(QVIOTell(writer), 8u);
    // Truncation cuts at the position, so the seek decides what stays: six of the eight bytes,
    // "LEN!ta".
    EXPECT_EQ(QVIOSeekSet(6, writer), kQVIOStatusOk);
    EXPECT_TRUE(writer->Truncate());
    EXPECT_EQ(QVIOGetLength(writer), 6u);
    void* bytes = nullptr;
    uint64_t length = 0;
    // Handing over the contents ends the writer, so it is not closed afterwards. The bytes now
    // belong to the caller, who frees them.
    ASSERT_EQ(QVIOTakeMemoryContents(writer, bytes, length), kQVIOStatusOk);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), size_t(length)), "LEN!ta");
    QVMemoryDeallocate(bytes);
    // An empty writer hands over no bytes; a reader hands over a copy of what it borrows.
    uint32_t length32 = 9;
    // The new handle is kept nowhere, as the call uses it up. The length starts at 9 to show that
    // 0 is written.
    ASSERT_EQ(QVIOTakeMemoryContents32(QVIOCreateMemoryWriter(), bytes, length32), kQVIOStatusOk);
    EXPECT_EQ(length32, 0u);
    ASSERT_EQ(QVIOTakeMemoryContents32(QVIOCreateMemoryReader("abc", 3), bytes, length32),
              kQVIOStatusOk);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), length32), "abc");
    QVMemoryDeallocate(bytes);
}

TEST_F(MemoryStreamTest, ReadLineStopsAfterTheLineFeed) {
    // The closing line feed is dropped, but line feeds before the first other byte stay in the
    // line. The capacity includes the terminator: with 4, "abcdefgh" comes in pieces of at most
    // three bytes, and the line feed after "gh" ends the third.
    struct Case {
        std::string data;
        uint32_t capacity;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\ncd\n", 64, {"ab", "cd"}},
        {"\n\nab\ncd", 64, {"\n\nab", "cd"}},
        {"abcdefgh\nx", 4, {"abc", "def", "gh", "x"}},
        {"", 4, {}},
    };
    for (const Case& c : cases) {
        QVIOHandle* reader = QVIOCreateMemoryReader(c.data.data(), c.data.size());
        std::vector<std::string> lines;
        std::vector<char> buffer(c.capacity);
        // The limit of eight keeps a reader that never reports its end from looping forever. The
        // longest case has four lines.
        for (int i = 0; i < 8; ++i) {
            QVIOStatus status = QVIOReadLine(buffer.data(), c.capacity, reader);
            if (status != kQVIOStatusOk) break;
            lines.push_back(buffer.data());
        }
        EXPECT_EQ(lines, c.lines) << c.data;
        QVIOClose(reader);
    }
}

TEST_F(MemoryStreamTest, ByteOrderMarksInBytes) {
    uint32_t length = 0;
    EXPECT_EQ(QVTextDetectByteOrderMark("\xFF\xFE\0\0", 4, length), kQVFileEncodingUTF32LE);
    EXPECT_EQ(length, 4u);
    // With three bytes the UTF-32 mark is incomplete, so the same beginning counts as the UTF-16
    // one.
    EXPECT_EQ(QVTextDetectByteOrderMark("\xFF\xFE\0", 3, length), kQVFileEncodingUTF16LE);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(QVTextDetectByteOrderMark("ab", 2, length), kQVFileEncodingNative);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(QVFileEncodingToStringEncoding(kQVFileEncodingUTF32BE), kQVStringEncodingUTF32BE);
    // A number that is no known file encoding falls back to the native one.
    EXPECT_EQ(QVFileEncodingToStringEncoding(99), kQVStringEncodingNative);
}

namespace {

// A growable memory handle that counts the calls made to it and, like a full disk, refuses a
// write that would take its data past a limit (writing nothing of it).
class CountingHandle : public QVMemoryIOHandle {
public:
    // The first bytes are written through the base class by name, so they are neither counted nor
    // held to the limit. The seek then puts the handle at its start, as if freshly opened.
    explicit CountingHandle(const std::string& bytes = "", uint64_t limit = UINT64_MAX)
        : limit_(limit) {
        EXPECT_TRUE(QVMemoryIOHandle::Write(bytes.data(), uint32_t(bytes.size())));
        EXPECT_TRUE(QVMemoryIOHandle::Seek(0, 1));
    }
    bool Read(void* buffer, uint32_t count, uint32_t& r_read) override {
        reads += 1;
        return QVMemoryIOHandle::Read(buffer, count, r_read);
    }
    bool Write(const void* bytes, uint32_t count) override {
        // A refused write is counted too, so the number shows attempts and not successes.
        writes += 1;
        if (position_ + count > limit_) return false;
        return QVMemoryIOHandle::Write(bytes, count);
    }
    bool Seek(int64_t offset, int32_t origin) override {
        seeks += 1;
        return QVMemoryIOHandle::Seek(offset, origin);
    }
    bool Flush() override {
        flushes += 1;
        return true;
    }
    // The handle is kept by the test, so that its bytes and counts can be read after Close.
    void Close() override { closed = true; }
    // Reads the base class's buffer directly, so it neither moves the position nor changes the
    // counts.
    std::string Bytes() const { return std::string(reinterpret_cast<char*>(buffer_), length_); }

    int reads = 0, writes = 0, seeks = 0, flushes = 0;
    bool closed = false;

private:
    uint64_t limit_;
};

// The product alone repeats every 256 bytes. The shifted part changes every 512, so bytes taken
// from a wrong place are likely to differ.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

constexpr uint32_t kBuffer = QVBufferedIOHandle::kCapacity;

}  // namespace

TEST_F(MemoryStreamTest, BufferedReadsSpanTheBufferAndCallBelowOncePerBuffer) {
    // Three full buffers and a rest make the last read a short one. The limit on calls comes to 3
    // + 2 = 5, even when the data is fetched one byte at a time.
    const std::string bytes = Pattern(3 * kBuffer + 123);
    // Pieces that end exactly at the buffer's end, run across it, and outgrow it.
    for (uint32_t piece : {1u, 7u, 4096u, kBuffer - 1, kBuffer, kBuffer + 1, 200000u}) {
        CountingHandle below(bytes);
        auto handle = new QVBufferedIOHandle(&below);
        std::string read;
        std::string chunk(piece, '\0');
        uint32_t got = 0;
        // When the piece divides the length evenly, one more read has to come back empty to end
        // the loop. A short last piece must still answer true, or its bytes would be missing from
        // the result.
        while (handle->Read(chunk.data(), piece, got) && got != 0) {
            read.append(chunk.data(), got);
            if (got < piece) break;
        }
        EXPECT_EQ(read, bytes) << piece;
        EXPECT_TRUE(handle->IsExhausted()) << piece;
        EXPECT_EQ(handle->Tell(), bytes.size()) << piece;
        // One call a buffer, and one more that meets the end.
        EXPECT_LE(below.reads, int(bytes.size() / kBuffer) + 2) << piece;
        handle->Close();
        EXPECT_TRUE(below.closed);
    }
}

TEST_F(MemoryStreamTest, BufferedSeeksInsideAndOutsideTheBuffer) {
    const std::string bytes = Pattern(2 * kBuffer + 10);
    CountingHandle below(bytes);
    auto handle = new QVBufferedIOHandle(&below);
    char byte = 0;
    // This first read fills the buffer, so the first seeks have bytes to move within. The count of
    // seeks below is taken after it.
    ASSERT_EQ(QVIOReadExact(&byte, 1, handle), kQVIOStatusOk);
    int seeks = below.seeks;
    // Order matters, since every case starts one byte past the one before: after 100 the position
    // is 101, and -51 leads to 50. Reading at 2 * kBuffer + 5 loads the last five bytes, so the
    // two seeks after it stay inside, while the return to 0 does not.
    struct Case {
        int64_t offset;
        int32_t origin;
        uint64_t expected;  // the position after it, where the next byte is read
        bool inside;        // within the bytes already buffered: no call below
    } cases[] = {
        {100, 1, 100, true},
        {-51, 0, 50, true},
        {kBuffer, 1, kBuffer, true},  // the buffer's end is still in it
        {2 * kBuffer + 5, 1, 2 * kBuffer + 5, false},
        {-3, -1, 2 * kBuffer + 7, true},
        {-1, 0, 2 * kBuffer + 7, true},
        {0, 1, 0, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(handle->Seek(c.offset, c.origin), true) << c.expected;
        EXPECT_EQ(handle->Tell(), c.expected);
        EXPECT_EQ(below.seeks != seeks, !c.inside) << c.expected;
        ASSERT_EQ(QVIOReadExact(&byte, 1, handle), kQVIOStatusOk) << c.expected;
        EXPECT_EQ(byte, bytes[c.expected]) << c.expected;
        // Taken after the read, because refilling the buffer may itself seek below and that must
        // not count against the next case.
        seeks = below.seeks;
    }
    // Before the start fails; beyond the end fails where the handle below refuses it; either
    // way the position stays.
    EXPECT_FALSE(handle->Seek(-10, 1));
    EXPECT_FALSE(handle->Seek(10, -1));
    // The last case went to 0 and read one byte, so 1 is the position both failed seeks have to
    // keep.
    EXPECT_EQ(handle->Tell(), 1u);
    // A byte given back is read again, also across the buffer's start.
    ASSERT_TRUE(handle->Seek(kBuffer + 5, 1));
    ASSERT_EQ(QVIOReadExact(&byte, 1, handle), kQVIOStatusOk);
    ASSERT_TRUE(handle->Seek(kBuffer + 5, 1));
    // The byte passed comes from kBuffer + 5, yet the next read gives the one at kBuffer + 4.
    // Giving back moves the position by one and leaves the data as it is.
    EXPECT_EQ(QVIOPutBack(byte, handle), kQVIOStatusOk);
    ASSERT_EQ(QVIOReadExact(&byte, 1, handle), kQVIOStatusOk);
    EXPECT_EQ(byte, bytes[kBuffer + 4]);
    ASSERT_TRUE(handle->Seek(0, 1));
    EXPECT_EQ(QVIOPutBack('x', handle), kQVIOStatusError);
    handle->Close();
}

TEST_F(MemoryStreamTest, BufferedReadsOfShortAndEmptyData) {
    for (const std::string& bytes : {std::string(), std::string("abcd")}) {
        CountingHandle below(bytes);
        auto handle = new QVBufferedIOHandle(&below);
        EXPECT_EQ(handle->GetLength(), bytes.size());
        char buffer[10];
        uint32_t read = 99;
        // Ten bytes are asked for and at most four exist, so both cases meet the end and the count
        // tells what arrived.
        EXPECT_EQ(QVIOReadUpTo(buffer, 10, handle, read), kQVIOStatusEndOfStream);
        EXPECT_EQ(std::string(buffer, read), bytes);
        EXPECT_TRUE(handle->IsAtEnd());
        ASSERT_TRUE(handle->Seek(0, 1));
        // Seeking clears the exhausted state, so the reads after it are judged afresh.
        EXPECT_FALSE(handle->IsExhausted());
        EXPECT_EQ(QVIOReadExact(buffer, 5, handle), kQVIOStatusError);
        ASSERT_TRUE(handle->Seek(0, 1));
        // A read of exactly the whole length succeeds and does not count as exhausted, since it
        // did not try to go past the end. For the empty data this is a read of 0 bytes.
        EXPECT_EQ(QVIOReadExact(buffer, uint32_t(bytes.size()), handle), kQVIOStatusOk);
        EXPECT_FALSE(handle->IsExhausted());
        handle->Close();
    }
}

TEST_F(MemoryStreamTest, BufferedWritesPatchBehindAndPassOnWholeBuffers) {
    CountingHandle below;
    auto handle = new QVBufferedIOHandle(&below);
    std::string expected;
    // Records of a length word patched once their body is written, as the record writers do.
    for (uint32_t i = 0; i < 20000; ++i) {
        // The position is remembered before the placeholder, because the body's length goes there
        // once it is known.
        uint64_t start = handle->Tell();
        ASSERT_EQ(QVIOWrite("\0\0\0\0", 1, 4, handle), kQVIOStatusOk);
        // Bodies have 0 to 12 bytes, so some are empty and the length fits the last byte of its
        // word. With the words, the records come to 199979 bytes.
        std::string body(i % 13, char('a' + i % 26));
        ASSERT_EQ(QVIOWrite(body.data(), 1, uint32_t(body.size()), handle), kQVIOStatusOk);
        char length[4] = {0, 0, 0, char(body.size())};
        // The write position has to return to the end after the patch, or the next record would
        // overwrite this body.
        ASSERT_EQ(QVIOWriteAt(length, 4, start, handle), kQVIOStatusOk);
        expected += std::string(length, 4) + body;
    }
    // The length includes bytes still waiting in the buffer, as nothing has been flushed yet.
    EXPECT_EQ(handle->GetLength(), expected.size());
    // A patch far behind, outside the buffer.
    ASSERT_EQ(QVIOWriteAt("HEAD", 4, 0, handle), kQVIOStatusOk);
    expected.replace(0, 4, "HEAD");
    // A large write goes through as it is.
    const std::string large = Pattern(kBuffer + 3);
    ASSERT_EQ(QVIOWrite(large.data(), 1, uint32_t(large.size()), handle), kQVIOStatusOk);
    expected += large;
    // The bytes below are compared after the flush, since a buffered write may not have reached
    // them before it.
    EXPECT_EQ(QVIOFlush(handle), kQVIOStatusOk);
    EXPECT_EQ(below.flushes, 1);
    EXPECT_EQ(below.Bytes(), expected);
    // Each record that straddles a buffer's end costs its patch a few more.
    EXPECT_LE(below.writes, 2 * int(expected.size() / kBuffer) + 4);
    // Written bytes read back through the same handle, and a write over bytes just read.
    ASSERT_TRUE(handle->Seek(10, 1));
    char read[6] = {};
    ASSERT_EQ(QVIOReadExact(read, 6, handle), kQVIOStatusOk);
    EXPECT_EQ(std::string(read, 6), expected.substr(10, 6));
    // The buffer has read ahead of the caller, so the handle below may stand further on. The write
    // still has to land at 16, right behind the six bytes read from 10, and the next read has to
    // continue at 18.
    ASSERT_EQ(QVIOWrite("zz", 1, 2, handle), kQVIOStatusOk);
    expected.replace(16, 2, "zz");
    ASSERT_EQ(QVIOReadExact(read, 2, handle), kQVIOStatusOk);
    EXPECT_EQ(std::string(read, 2), expected.substr(18, 2));
    // Truncation ends the data at the position.
    ASSERT_TRUE(handle->Seek(30, 1));
    ASSERT_TRUE(handle->Truncate());
    EXPECT_EQ(handle->GetLength(), 30u);
    handle->Close();
    // The buffered handle is gone by now, but the one below lives on the stack and can still be
    // inspected.
    EXPECT_EQ(below.Bytes(), expected.substr(0, 30));
}

TEST_F(MemoryStreamTest, BufferedWriteFailuresAreReportedWhenTheBytesGoBelow) {
    // A full disk takes 100 bytes: small writes are kept in the buffer and the flush fails.
    {
        CountingHandle below("", 100);
        auto handle = new QVBufferedIOHandle(&below);
        std::string line(60, 'x');
        // The two lines make 120 bytes, more than the limit of 100, and both are accepted because
        // they stay in the buffer. A caller learns of the failure from the flush and has to check
        // its status.
        EXPECT_EQ(QVIOWrite(line.data(), 1, 60, handle), kQVIOStatusOk);
        EXPECT_EQ(QVIOWrite(line.data(), 1, 60, handle), kQVIOStatusOk);
        EXPECT_EQ(below.writes, 0);
        EXPECT_EQ(QVIOFlush(handle), kQVIOStatusError);
        // The flush is not passed on once the write before it has failed.
        EXPECT_EQ(below.flushes, 0);
        // The failure stays: nothing more is written or flushed.
        EXPECT_EQ(QVIOWrite("y", 1, 1, handle), kQVIOStatusError);
        EXPECT_EQ(QVIOFlush(handle), kQVIOStatusError);
        handle->Close();
    }
    // A write that fills the buffer passes it on and reports the refusal itself.
    {
        CountingHandle below("", 1000);
        auto handle = new QVBufferedIOHandle(&below);
        std::string block(4096, 'b');
        QVIOStatus status = kQVIOStatusOk;
        uint32_t written = 0;
        // The second condition ends the loop should no write ever fail.
        while (status == kQVIOStatusOk && written <= 2 * kBuffer) {
            status = QVIOWrite(block.data(), 1, 4096, handle);
            written += 4096;
        }
        EXPECT_EQ(status, kQVIOStatusError);
        // Blocks that fit the buffer succeed. The next one has to pass the full buffer on, which
        // exceeds the limit of 1000, and it is counted before the loop ends.
        EXPECT_EQ(written, kBuffer + 4096);
        handle->Close();
    }
    // A seek outside the buffer passes the bytes on first, and fails with them.
    {
        CountingHandle below("", 10);
        auto handle = new QVBufferedIOHandle(&below);
        // Thirteen bytes against a limit of 10: the write is accepted, and the seek that has to
        // empty the buffer reports the refusal.
        EXPECT_EQ(QVIOWrite("0123456789abc", 1, 13, handle), kQVIOStatusOk);
        EXPECT_EQ(QVIOSeekSet(kBuffer * 2, handle), kQVIOStatusError);
        handle->Close();
    }
}

TEST_F(SystemTest, BufferedFilesRoundTripThroughTheFileSystem) {
    const std::string bytes = Pattern(3 * kBuffer / 2);
    QVAutoStringRef name(Str("buffered.bin"));
    QVIOHandle* out = QVIOOpenBufferedFile(name, kQVOpenModeWrite);
    ASSERT_NE(out, nullptr);
    // Pieces of five bytes do not line up with the buffer's end, and the last piece may be
    // shorter.
    for (size_t at = 0; at < bytes.size(); at += 5)
        ASSERT_EQ(
            QVIOWrite(bytes.data() + at, 1, uint32_t(std::min<size_t>(5, bytes.size() - at)), out),
            kQVIOStatusOk);
    // The flush is checked before closing, because buffered bytes may fail after their own write
    // has succeeded.
    ASSERT_EQ(QVIOFlush(out), kQVIOStatusOk);
    out->Close();
    EXPECT_EQ(ReadFile(folder_ / "buffered.bin"), bytes);
    QVIOHandle* in = QVIOOpenBufferedFile(name, kQVOpenModeRead);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetLength(), bytes.size());
    EXPECT_EQ(ReadAll(in), bytes);
    in->Close();
    QVAutoStringRef missing(Str("missing.bin"));
    // A file that can't be opened gives null, not a buffer around nothing.
    EXPECT_EQ(QVIOOpenBufferedFile(missing, kQVOpenModeRead), nullptr);
}
