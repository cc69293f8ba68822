#include "engine/platform/io_handle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "engine/platform/windows/file_handle.h"
#else
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/platform/posix/file_handle.h"
#endif

#include "foundation/auto_ref.h"
#include "system_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

std::string ReadAll(QVIOHandle* handle) {
    std::string bytes(size_t(handle->GetLength()), '\0');
    EXPECT_EQ(QVIOReadExact(bytes.data(), uint32_t(bytes.size()), handle), kQVIOStatusOk);
    return bytes;
}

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
        WriteFile(folder_ / "existing", "abc");
        std::filesystem::remove(folder_ / "missing");
        QVIOHandle* handle = Open(folder_ / "existing", c.mode, false);
        ASSERT_NE(handle, nullptr) << c.mode;
        if (c.mode == kQVOpenModeAppend) {
            EXPECT_EQ(handle->Tell(), 3u);
        }
        handle->Close();
        EXPECT_EQ(ReadFile(folder_ / "existing"), c.existing_after) << c.mode;
        handle = Open(folder_ / "missing", c.mode, false);
        EXPECT_EQ(handle != nullptr, c.opens_missing) << c.mode;
        EXPECT_EQ(std::filesystem::exists(folder_ / "missing"), c.opens_missing) << c.mode;
        if (handle != nullptr) handle->Close();
    }
}

TEST_F(SystemTest, MappedAndPlainReadsAgree) {
    std::string bytes;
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
    EXPECT_FALSE(plain->Read(&extra, 1, read) && read == 1);
    EXPECT_TRUE(plain->IsExhausted());
    mapped->Close();
    plain->Close();
}

TEST_F(SystemTest, FilesOfFourGigabytesAreNotMapped) {
    const uint64_t size = (uint64_t(1) << 32) + 10;
    {
        std::filesystem::path path = folder_ / "big.bin";
        WriteFile(path, "");
        std::error_code error;
        std::filesystem::resize_file(path, size, error);
        if (error) GTEST_SKIP() << "no sparse file: " << error.message();
    }
    QVIOHandle* handle = Open(folder_ / "big.bin", kQVOpenModeRead, true);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetLength(), size);
    uint64_t length = 0;
    void* taken = nullptr;
    EXPECT_FALSE(handle->TakeBuffer(taken, length));  // a file handle, not a view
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
    EXPECT_TRUE(input->Write("x", 1));
    EXPECT_EQ(QVIOWriteItems("xy", 1, 2, input), kQVIOStatusOk);
    input->Close();
}

TEST(MemoryHandleTest, DetectsByteOrderMarks) {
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
        uint32_t length = 99;
        EXPECT_EQ(QVIODetectByteOrderMark(handle, length), c.encoding);
        EXPECT_EQ(length, c.length);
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
    EXPECT_TRUE(reader->Read(bytes, 8, read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(reader->IsExhausted());
    ASSERT_TRUE(put("hi"));
    EXPECT_TRUE(reader->PutBack('>'));
    EXPECT_TRUE(reader->Read(bytes, 8, read));
    EXPECT_EQ(std::string(bytes, read), ">hi");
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
    std::string start = "socat pty,raw,echo=0,link=" + a + " pty,raw,echo=0,link=" + b +
                        " >/dev/null 2>&1 & echo $!";
    FILE* launched = popen(start.c_str(), "r");
    ASSERT_NE(launched, nullptr);
    int pid = 0;
    ASSERT_EQ(std::fscanf(launched, "%d", &pid), 1);
    pclose(launched);
    for (int i = 0; i < 200 && !std::filesystem::exists(a); ++i)
        usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(a));

    QVAutoStringRef control(Str("baud=19200 parity=E data=7 stop=2"));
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
    std::string words = " " + text + " ";
    for (char& c : words)
        if (c == '\n' || c == ';') c = ' ';
    // A pseudo-terminal keeps the speed and the stop bits; its driver always makes eight data
    // bits without parity.
    for (const char* expected : {" 19200 ", " cstopb "})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << text;
    device->Close();

    QVAutoStringRef bad(Str("baud=19200 parity=Q"));
    gQVSerialControlString = bad;
    EXPECT_EQ(QVIOOpenFile(path, kQVOpenModeUpdate, false, true, 0), nullptr);
    gQVSerialControlString = nullptr;
    kill(pid, SIGTERM);
}
#endif

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    void TearDown() override { QVFinalize(); }
};

TEST_F(MemoryStreamTest, WritersGrowByPagesPowersOfTwoAndEighths) {
    for (uint32_t end : {1u, 4095u, 4096u, 8192u, 5000000u, 8u << 20, 20u << 20}) {
        std::string expected = Vector("capacity-" + std::to_string(end));
        // Two big-endian words: the low half, then the high half.
        uint64_t capacity = 0;
        for (size_t i = 0; i < 8 && i < expected.size(); ++i)
            capacity |= uint64_t(uint8_t(expected[i])) << (i < 4 ? 24 - 8 * i : 56 - 8 * (i - 4));
        QVMemoryIOHandle writer;
        std::string bytes(end, 'x');
        ASSERT_TRUE(writer.Write(bytes.data(), end));
        EXPECT_EQ(writer.GetCapacity(), capacity) << end;
        EXPECT_EQ(writer.GetLength(), end);
    }
}

TEST_F(MemoryStreamTest, SeeksReadsAndPutBack) {
    const char text[] = "abcdef";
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
    EXPECT_EQ(QVIOReadUpTo(buffer, 4, reader, read), kQVIOStatusEndOfStream);
    EXPECT_EQ(std::string(buffer, read), "ef");
    EXPECT_EQ(QVIOPutBack('f', reader), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadExact(buffer, 1, reader), kQVIOStatusOk);
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_EQ(QVIOSeekSet(0, reader), kQVIOStatusOk);
    EXPECT_EQ(QVIOPutBack('x', reader), kQVIOStatusError);
    EXPECT_EQ(QVIOReadExact(buffer, 7, reader), kQVIOStatusError);
    EXPECT_EQ(reader->Write("x", 1), false);
    // Reads give up while a script is being stopped.
    EXPECT_TRUE(reader->Seek(0, 1));
    gQVAbortRequested = true;
    EXPECT_EQ(QVIOReadExact(buffer, 1, reader), kQVIOStatusError);
    EXPECT_EQ(QVIOReadUpTo(buffer, 1, reader, read), kQVIOStatusError);
    gQVAbortRequested = false;
    QVDataRef rest;
    ASSERT_EQ(QVIOSeekSet(2, reader), kQVIOStatusOk);
    ASSERT_EQ(QVIOReadRemainingData(reader, rest), kQVIOStatusOk);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(rest)), QVDataGetLength(rest)),
        "cdef");
    QVValueRelease(rest);
    QVIOClose(reader);
    EXPECT_EQ(reader, nullptr);
}

TEST_F(MemoryStreamTest, WritersPatchAndHandOverTheirBytes) {
    QVIOHandle* writer = QVIOCreateMemoryWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(QVIOWriteItems("....tail", 4, 2, writer), kQVIOStatusOk);
    EXPECT_EQ(QVIOWriteAt("LEN!", 4, 0, writer), kQVIOStatusOk);
    EXPECT_EQ(QVIOTell(writer), 8u);
    EXPECT_EQ(QVIOSeekSet(6, writer), kQVIOStatusOk);
    EXPECT_TRUE(writer->Truncate());
    EXPECT_EQ(QVIOGetLength(writer), 6u);
    void* bytes = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(QVIOTakeMemoryContents(writer, bytes, length), kQVIOStatusOk);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), size_t(length)), "LEN!ta");
    QVMemoryDeallocate(bytes);
    // An empty writer hands over no bytes; a reader hands over a copy of what it borrows.
    uint32_t length32 = 9;
    ASSERT_EQ(QVIOTakeMemoryContents32(QVIOCreateMemoryWriter(), bytes, length32), kQVIOStatusOk);
    EXPECT_EQ(length32, 0u);
    ASSERT_EQ(QVIOTakeMemoryContents32(QVIOCreateMemoryReader("abc", 3), bytes, length32),
              kQVIOStatusOk);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), length32), "abc");
    QVMemoryDeallocate(bytes);
}

TEST_F(MemoryStreamTest, ReadLineStopsAfterTheLineFeed) {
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
    EXPECT_EQ(QVTextDetectByteOrderMark("\xFF\xFE\0", 3, length), kQVFileEncodingUTF16LE);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(QVTextDetectByteOrderMark("ab", 2, length), kQVFileEncodingNative);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(QVFileEncodingToStringEncoding(kQVFileEncodingUTF32BE), kQVStringEncodingUTF32BE);
    EXPECT_EQ(QVFileEncodingToStringEncoding(99), kQVStringEncodingNative);
}
