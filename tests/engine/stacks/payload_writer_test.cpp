// The payload writer: section headers and word chaining shared with the reader, and payloads
// written here read back by the engine's reader and by scripts/make-project --dump.
#include "engine/stacks/payload_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "engine/stacks/payload_format.h"
#include "engine/stacks/payload_reader.h"
#include "foundation/memory_testing.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// One shape serves both directions: the list given to Write and the list Record fills, so the two
// compare index by index.
struct Section {
    uint32_t type;
    std::string body;
};

// The standard fixes the sequence of std::mt19937 for a seed, so a count and seed give the same
// bytes in every run. Such bytes hardly compress, which lets a test steer the payload's size
// through the body's.
std::string Noise(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// What the reader handed over: each section with its body, and whether each checksum body
// matched the digest the reader took before it.
struct ReadBack {
    std::vector<Section> sections;
    // Starts true and is only ever cleared, so one bad checksum sticks whatever follows; with no
    // checksum section it stays true.
    bool checksums_match = true;
};

// The callback Read hands to the reader, with a ReadBack as its context. It returns false when a
// body ends before its stated length, and true once the section is stored.
bool Record(void* context, const uint8_t snapshot[16], uint32_t type, uint32_t length,
            QVIOHandle* body) {
    auto read = static_cast<ReadBack*>(context);
    std::string bytes;
    char buffer[4096];
    // The body arrives in pieces of at most 4096 bytes: a length of 10000 asks for 4096, 4096 and
    // then 1808 if each read is filled. A length of 0 never enters the loop.
    while (bytes.size() < length) {
        uint32_t got = 0;
        uint32_t want = uint32_t(std::min<size_t>(sizeof buffer, length - bytes.size()));
        // A read that succeeds with no bytes must count as failure too, or the loop would never
        // end.
        if (!body->Read(buffer, want, got) || got == 0) return false;
        bytes.append(buffer, got);
    }
    // The length is tested before memcmp, so a body shorter than 16 bytes is never read past its
    // end. A mismatch is only noted, and reading goes on to the later sections.
    if (type == 2 && (length != 16 || std::memcmp(bytes.data(), snapshot, 16) != 0))
        read->checksums_match = false;
    read->sections.push_back({type, bytes});
    return true;
}

// A checksum section stands for itself in the lists: its body is the writer's to choose.
constexpr uint32_t kChecksum = 2;

class PayloadWriterTest : public FoundationTest {
protected:
    // The payload of the sections (a checksum where a section's type is 2), or "" on failure.
    std::string Write(const std::vector<Section>& sections) {
        QVPayloadWriter* writer = nullptr;
        if (!QVPayloadWriterCreate(writer)) return "";
        bool written = true;
        // After the first refusal the remaining sections are skipped, and Finish with them, so the
        // result is "". For a checksum the list's body is ignored.
        for (const Section& section : sections)
            written = written && (section.type == kChecksum
                                      ? writer->AddChecksum()
                                      : writer->AddSection(section.type, section.body.data(),
                                                           uint32_t(section.body.size())));
        written = written && writer->Finish();
        std::string payload;
        // The bytes are copied while the writer still exists, so the returned string does not
        // depend on it.
        if (written)
            payload.assign(reinterpret_cast<const char*>(writer->GetPayload()),
                           writer->GetPayloadLength());
        QVPayloadWriterDestroy(writer);
        return payload;
    }

    static bool Read(const std::string& payload, ReadBack& r_read) {
        QVPayloadReader* reader = nullptr;
        if (!QVPayloadReaderCreate(Record, &r_read, reader)) return false;
        // The whole payload goes in as a single block, and the sections are read only if that
        // block was accepted.
        bool read = reader->AddMemoryBlock(payload.data(), uint32_t(payload.size()), true) &&
                    reader->ReadSections();
        QVPayloadReaderDestroy(reader);
        return read;
    }

    // The sections read back equal those written, checksums matching their digests.
    static void ExpectReadsBack(const std::vector<Section>& written, const std::string& payload,
                                const std::string& name) {
        ReadBack read;
        ASSERT_TRUE(Read(payload, read)) << name;
        EXPECT_TRUE(read.checksums_match) << name;
        // The loop below indexes both lists with one counter, so unequal sizes must end the check
        // here.
        ASSERT_EQ(read.sections.size(), written.size()) << name;
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(read.sections[i].type, written[i].type) << name << " #" << i;
            // The list holds an empty body for a checksum while the payload holds 16 bytes; Record
            // has already compared those with the digest.
            if (written[i].type != kChecksum) {
                // Comparing inside EXPECT_TRUE keeps bodies of several megabytes out of a failure
                // message, where EXPECT_EQ would print both.
                EXPECT_TRUE(read.sections[i].body == written[i].body) << name << " #" << i;
            }
        }
    }
};

// The first byte holds the type's low 7 bits, with 0x80 added for a long header, and the next
// three the length's low 24 bits, high byte first. A second word holds the type's remaining bits
// in three bytes, then the length's top byte. Type 131 is 1 * 128 + 3, so it gives 0x83 first and
// 00 00 01 later.
TEST_F(PayloadWriterTest, SectionHeaders) {
    struct Case {
        uint32_t type, length;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {5, 16, {0x05, 0x00, 0x00, 0x10}},
        {0, 0, {0x00, 0x00, 0x00, 0x00}},
        {127, 0xFFFFFF, {0x7F, 0xFF, 0xFF, 0xFF}},
        // The type's upper bits or the length's top byte need the second word.
        {131, 16777216, {0x83, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}},
        {128, 1, {0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}},
        {3, 0xFFFFFFFF, {0x83, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
        {0x7FFFFFFF, 7, {0xFF, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0x00}},
    };
    for (const Case& test : cases) {
        // Zeroed because the decoder below is given the second word even when the header filled
        // only the first.
        uint8_t bytes[8] = {};
        uint32_t size = QVPayloadEncodeSectionHeader(test.type, test.length, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), test.bytes) << test.type;
        EXPECT_EQ(QVPayloadHeaderIsLong(bytes), size == kQVPayloadLongHeaderSize) << test.type;
        uint32_t type = 0, length = 0;
        QVPayloadDecodeSectionHeader(bytes, bytes + 4, type, length);
        EXPECT_EQ(type, test.type);
        EXPECT_EQ(length, test.length);
    }
    uint8_t bytes[8];
    // Type bits fit in 7 + 24 = 31, so 0x80000000 is one too many and the encoder answers with
    // size 0.
    EXPECT_EQ(QVPayloadEncodeSectionHeader(0x80000000, 0, bytes), 0u);
}

// Chaining backward and unchaining forward give back every word but the partner.
TEST_F(PayloadWriterTest, ChainingIsUndoneByUnchaining) {
    for (uint32_t count : {0u, 1u, 2u, 3u, 1025u}) {
        std::string words = Noise(count * 4, count);
        std::string stored = words;
        // Words A, B, C become A^B^C, B^C, C. Undoing it from the front works because each word's
        // successor is still in its stored form when it is needed.
        QVPayloadChainWords(reinterpret_cast<uint8_t*>(stored.data()), count,
                            QVPayloadChaining::kChain);
        if (count >= 2) {
            EXPECT_NE(stored, words) << count;
            // The last word only partners: it is stored as it is.
            EXPECT_EQ(stored.substr(stored.size() - 4), words.substr(words.size() - 4));
            // Each stored word exclusive-or the next is the word inflated.
            EXPECT_EQ(uint8_t(stored[0] ^ stored[4]), uint8_t(words[0])) << count;
        }
        QVPayloadChainWords(reinterpret_cast<uint8_t*>(stored.data()), count,
                            QVPayloadChaining::kUnchain);
        EXPECT_EQ(stored, words) << count;
    }
}

TEST_F(PayloadWriterTest, ProjectsReadBack) {
    // Bodies may contain null bytes, so those are built with an explicit length; a plain literal
    // would stop at the first null.
    const std::string prologue(8, '\0');
    struct Case {
        const char* name;
        std::vector<Section> sections;
    } cases[] = {
        {"nothing", {}},
        {"an epilogue alone", {{0, ""}}},
        {"every kind",
         {{1, prologue},
          {3, "ZORQ8100 stack"},
          {4, "script \"Main\"\n"},
          {5, std::string("external\0", 9)},
          {6, "XJ\x02"},
          {7, "ZORQ8100 aux"},
          {8, "script \"Aux\"\n"},
          {9, "redirect"},
          {10, "put 1"},
          {11, "fonts"},
          {12, std::string("a:b\0", 4)},
          {kChecksum, ""},
          {0, ""}}},
        {"several auxiliary stacks",
         {{3, "main"}, {7, "one"}, {8, "two"}, {7, "three"}, {8, "four"}, {0, ""}}},
        {"bodies of each padding", {{9, "a"}, {9, "ab"}, {9, "abc"}, {9, "abcd"}, {9, "abcde"}}},
        {"checksums first and between",
         {{kChecksum, ""}, {9, "x"}, {kChecksum, ""}, {kChecksum, ""}, {0, ""}}},
        {"a type of the long header", {{131, "long"}, {0x7FFFFFFF, ""}}},
        {"a stack of 5 MB", {{1, prologue}, {3, Noise(5 << 20, 3)}, {kChecksum, ""}, {0, ""}}},
        {"a body of the long header", {{9, std::string(16777217, 'z')}, {0, ""}}},
    };
    // The 5 MB body is 5242880 bytes and still fits the 24-bit length of a short header; 16777217
    // is 2^24 + 1 and does not.
    for (const Case& test : cases) {
        std::string payload = Write(test.sections);
        // Write returns "" on failure, so even the list with no sections must give a payload that
        // has bytes.
        ASSERT_FALSE(payload.empty()) << test.name;
        EXPECT_EQ(payload.size() % 4, 0u) << test.name;
        ExpectReadsBack(test.sections, payload, test.name);
    }
}

// Payloads whose lengths lie around the reader's 4096-byte input blocks.
TEST_F(PayloadWriterTest, PayloadLengthsAroundTheInputBlocks) {
    std::string noise = Noise(3 * 4096 + 64, 17);
    for (size_t target : {4096u, 8192u, 12288u}) {
        for (int delta : {-4, 0, 4}) {
            // A delta of -4 wraps in unsigned arithmetic and still yields 4092 from 4096. The 40
            // is only a first guess at what the payload adds to the body.
            size_t wanted = target + delta, body = wanted - 40;
            std::vector<Section> sections;
            std::string payload;
            // Incompressible bodies make the payload grow with them; a few tries find the size.
            for (int attempt = 0; attempt < 8 && payload.size() != wanted; ++attempt) {
                sections = {{9, noise.substr(0, body)}, {0, ""}};
                payload = Write(sections);
                // The body moves by the amount the size missed: a payload of 4100 where 4096 is
                // wanted shortens it by 4, again through unsigned wrap. On a hit it adds 0 and the
                // loop ends.
                body += wanted - payload.size();
            }
            ASSERT_EQ(payload.size(), wanted);
            ExpectReadsBack(sections, payload, std::to_string(wanted));
        }
    }
}

TEST_F(PayloadWriterTest, WritingAfterTheEndFails) {
    QVPayloadWriter* writer = nullptr;
    ASSERT_TRUE(QVPayloadWriterCreate(writer));
    // Neither a type beyond 31 bits nor a null body with a length is accepted, and neither refusal
    // spoils the writer: Finish still succeeds below.
    EXPECT_FALSE(writer->AddSection(0x80000000, nullptr, 0));
    EXPECT_FALSE(writer->AddSection(9, nullptr, 4));
    // There is no payload to fetch until Finish has succeeded.
    EXPECT_EQ(writer->GetPayload(), nullptr);
    EXPECT_TRUE(writer->Finish());
    uint32_t length = writer->GetPayloadLength();
    EXPECT_NE(writer->GetPayload(), nullptr);
    EXPECT_FALSE(writer->AddSection(9, "x", 1));
    EXPECT_FALSE(writer->AddChecksum());
    EXPECT_FALSE(writer->Finish());
    // The refused calls after the end leave the finished payload's length as it was.
    EXPECT_EQ(writer->GetPayloadLength(), length);
    QVPayloadWriterDestroy(writer);
    QVPayloadWriterDestroy(nullptr);
}

// Running out of memory at any allocation fails the writing cleanly; with enough it succeeds.
TEST_F(PayloadWriterTest, RunningOutOfMemoryFailsCleanly) {
    std::vector<Section> sections = {{1, std::string(8, '\0')}, {9, Noise(200000, 5)}, {0, ""}};
    std::string payload;
    // Each round makes a later allocation fail, until a write gets through and the payload is no
    // longer empty.
    for (uint64_t n = 1; n < 100 && payload.empty(); ++n) {
        QVMemoryFailAllocation(n, false);
        payload = Write(sections);
        // Disarmed right after the write, so that the read back below does not meet the failure.
        QVMemoryFailAllocation(0, false);
        QVErrorReset();
    }
    ExpectReadsBack(sections, payload, "after running out");
}

#if !defined(_WIN32)

namespace fs = std::filesystem;

// The independent reader lists what the writer wrote.
TEST_F(PayloadWriterTest, TheScriptReaderListsThePayload) {
    std::string payload = Write({{1, std::string("\0\0\0\1\0\0\0\2", 8)},
                                 {9, "hello"},
                                 {7, "aux"},
                                 {131, "long"},
                                 {kChecksum, ""},
                                 {0, ""}});
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("zq-payload-writer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        // The inner scope closes the stream, so the file is complete on disk before the script
        // opens it.
        std::ofstream out(folder / "payload.dat", std::ios::binary);
        out << payload;
    }
    std::string command = "python3 '" ZQ_TEST_DATA_DIR "/../../scripts/make-project' --dump '" +
                          (folder / "payload.dat").string() + "' > '" + (folder / "dump").string() +
                          "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(folder / "dump");
    std::string dump((std::istreambuf_iterator<char>(in)), {});
    fs::remove_all(folder);
    std::string expected = "dat payload " + std::to_string(payload.size()) +
                           "\n"
                           "type 1 length 8 00 00 00 01 00 00 00 02\n"
                           "type 9 length 5 68 65 6c 6c 6f\n"
                           "type 7 length 3 61 75 78\n"
                           "type 131 length 4 6c 6f 6e 67\n";
    // Only the start is compared exactly, since the checksum's 16 bytes are not spelled out here;
    // that section is looked for by type and length alone.
    EXPECT_EQ(dump.substr(0, expected.size()), expected) << dump;
    EXPECT_NE(dump.find("type 2 length 16 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("type 0 length 0 \n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("partial header"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("does not end"), std::string::npos) << dump;
}

#endif

}  // namespace
