// The script key: the keyed record streams give the whole section's scramble whatever the
// flushes, read it back in both section forms, and the scrambled primitives follow the key and
// the unscramble switch.
#include "engine/objects/script_key.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/exec/scrambler.h"
#include "engine/objects/io_primitives.h"
#include "foundation/auto_ref.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Checks scrambling at two levels: the keyed streams, which are handed the key, and the
// prefixed-string primitives, which take it from the global set by QVScriptKeySet. The stream
// tests use one QVScrambleWithKey call over the whole section as the reference, so the way the
// data is cut up must not show in the result. The global key and the unscramble switch outlive a
// test, so the fixture resets both before the base teardown.
class ScriptKeyTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so it has to be looked
        // for before going on.
        if (HasFatalFailure()) return;
        // The length is repeated as 8 in the direct QVScrambleWithKey calls, so the two must
        // change together.
        ASSERT_TRUE(QVDataCreateWithBytes("k3y\x01\x02\x03\x04\x05", 8, key_.Out()));
    }
    void TearDown() override {
        QVScriptKeySet(nullptr);
        QVScriptUnscrambleSetOn(true);
        // Released before the engine and the foundation go.
        if (key_.Get() != nullptr) QVValueRelease(key_.Take());
        ObjectModelTest::TearDown();
    }

    // The size is the seed, so a given count yields the same bytes on every run and a failure can
    // be repeated.
    std::string Input(size_t count) {
        std::mt19937 random{uint32_t(count)};
        std::string bytes(count, '\0');
        for (char& c : bytes)
            c = char(random());
        return bytes;
    }

    QVAutoDataRef key_;
};

TEST_F(ScriptKeyTest, KeyedOutputIsTheWholeScrambleWhateverTheFlushes) {
    // Covers an empty section and uneven tails: 40000 in blocks of 16384 is written as 16384,
    // 16384 and 7232.
    for (size_t count : {0, 1, 50, 16384, 40000}) {
        std::string input = Input(count);
        std::string expected = input;
        QVScrambleWithKey(expected.data(), uint32_t(count), QVDataGetBytePtr(key_), 8);
        for (size_t block : {1, 7, 16384}) {
            MemoryWriter out;
            {
                QVKeyedOutputStream stream(out.Get(), key_);
                for (size_t at = 0; at < count; at += block) {
                    size_t piece = std::min(block, count - at);
                    ASSERT_EQ(stream.WriteBytes(input.data() + at, uint32_t(piece)), kQVIOStatusOk);
                    ASSERT_EQ(stream.Flush(false), kQVIOStatusOk);
                }
                // The one final flush; for a count of 0 the loop above never runs and this is the
                // only call the stream gets.
                ASSERT_EQ(stream.Flush(true), kQVIOStatusOk);
            }
            // Compared as a bool so that a mismatch does not print up to 40000 raw bytes.
            EXPECT_EQ(out.Bytes() == expected, true) << count << " in blocks of " << block;
        }
    }
}

// Terminated sections are scrambled whole; old-form ones end with a plain byte.
TEST_F(ScriptKeyTest, KeyedInputReadsBothSectionForms) {
    for (bool terminated : {true, false}) {
        std::string input = Input(20000) + (terminated ? "" : std::string(1, '\0'));
        std::string stored = input;
        // A terminated section scrambles all 20000 bytes; the old form stores 20001 and leaves the
        // last one as it is.
        uint32_t scrambled = uint32_t(stored.size()) - (terminated ? 0 : 1);
        QVScrambleWithKey(stored.data(), scrambled, QVDataGetBytePtr(key_), 8);
        MemoryReader in(stored + "after");
        QVKeyedInputStream stream(in.Get(), uint32_t(stored.size()), terminated, key_);
        std::string read(input.size(), '\0');
        // The short first read makes the next one start in the middle of the data, where the key
        // position must carry on.
        ASSERT_EQ(stream.ReadBytes(read.data(), 3), kQVIOStatusOk);
        ASSERT_EQ(stream.ReadBytes(read.data() + 3, uint32_t(read.size() - 3)), kQVIOStatusOk);
        EXPECT_TRUE(read == input) << terminated;
        uint8_t more;
        EXPECT_EQ(stream.ReadUInt8(more), kQVIOStatusEndOfStream);
        char rest[5];
        // The handle must stand exactly behind the section, past the plain byte too, or what
        // follows would be misread.
        ASSERT_EQ(QVIOReadExact(rest, 5, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(std::string(rest, 5), "after");
    }
    // A section longer than the handle holds fails before anything is allocated for it.
    MemoryReader short_in(std::string(10, 'x'));
    QVKeyedInputStream stream(short_in.Get(), 0x7FFFFFF0, true, key_);
    // Reset after the stream is built, so the limit below measures the read alone.
    QVMemoryResetLargestRequest();
    uint8_t byte;
    EXPECT_EQ(stream.ReadUInt8(byte), kQVIOStatusError);
    EXPECT_LT(QVMemoryLargestRequest(), 1000000u);
}

// The primitives scramble strings under a key and unscramble while the switch is on; lengths
// stay plain.
TEST_F(ScriptKeyTest, PrimitivesFollowTheKeyAndTheSwitch) {
    MemoryWriter plain, keyed;
    ASSERT_EQ(QVIOWritePrefixedBytes("hello world", 11, plain.Get(), 2, true), kQVIOStatusOk);
    QVScriptKeySet(key_);
    EXPECT_TRUE(QVScriptKeyIsSet());
    ASSERT_EQ(QVIOWritePrefixedBytes("hello world", 11, keyed.Get(), 2, true), kQVIOStatusOk);
    // The first two bytes are the length prefix, the width asked for by the argument 2.
    EXPECT_EQ(keyed.Bytes().substr(0, 2), plain.Bytes().substr(0, 2));
    EXPECT_EQ(keyed.Bytes().back(), '\0');
    EXPECT_NE(keyed.Bytes(), plain.Bytes());
    for (bool on : {true, false}) {
        QVScriptUnscrambleSetOn(on);
        MemoryReader in(keyed.Bytes());
        char* text = nullptr;
        uint32_t length = 0;
        // With the switch off the read still succeeds and simply hands back the scrambled text.
        ASSERT_EQ(QVIOReadPrefixedBytes(text, length, in.Get(), 2, true, false), kQVIOStatusOk);
        EXPECT_EQ(std::string(text, length) == "hello world", on);
        QVMemoryDeallocate(text);
    }
    {
        // The scope replaces the key with none and brings the earlier key back when it ends.
        QVScriptKeyScope none(nullptr);
        EXPECT_FALSE(QVScriptKeyIsSet());
    }
    EXPECT_TRUE(QVScriptKeyIsSet());
}

}  // namespace
