// Page-range lists, pixel byte orders, mask runs, blank skipping, input-method
// text in a character set, and the tagged records with their "QDCT" blob.
#include "engine/objects/engine_routines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/tagged_records.h"
#include "engine/vm/js_object.h"
#include "foundation/value.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

class EngineRoutinesTest : public ExecTest {};

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The list starts as a null pointer with a zero count. QVRangeListInsert takes both by reference
// and brings them up to date, so they must be passed on together from call to call.
Ranges Insert(const Ranges& start, const Ranges& inserts) {
    QVPageRange* list = nullptr;
    uint32_t count = 0;
    // The starting ranges go through the same insertion as the ones under test, so a case must
    // give them already apart: {1, 3} and {4, 6} in one start would be joined before the inserts
    // began.
    for (const auto& [first, last] : start)
        EXPECT_TRUE(QVRangeListInsert(list, count, first, last));
    for (const auto& [first, last] : inserts)
        EXPECT_TRUE(QVRangeListInsert(list, count, first, last));
    Ranges result;
    for (uint32_t i = 0; i < count; ++i)
        result.emplace_back(list[i].first, list[i].last);
    // The list belongs to the caller, so it is freed here once its ranges have been copied out.
    QVMemoryDeallocate(list);
    return result;
}

// In the second case {5, 7} first stands alone, since 4 and 8 are still missing. Then {4, 8}
// swallows it and touches both 3 and 9, so three ranges collapse into {1, 12}. Neighbours join
// when the next integer starts the other range, not just when they share a value.
TEST_F(EngineRoutinesTest, RangeInsertionJoinsWhatOverlapsOrTouches) {
    const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    const struct {
        Ranges start, inserts, expected;
    } cases[] = {
        {{{1, 3}, {9, 12}}, {{5, 7}}, {{1, 3}, {5, 7}, {9, 12}}},
        {{{1, 3}, {9, 12}}, {{5, 7}, {4, 8}}, {{1, 12}}},
        {{{1, 3}}, {{4, 6}}, {{1, 6}}},
        {{{4, 6}}, {{1, 3}}, {{1, 6}}},
        {{{1, 2}, {10, 11}}, {{-5, -3}, {20, 30}}, {{-5, -3}, {1, 2}, {10, 11}, {20, 30}}},
        {{{1, 20}}, {{5, 6}}, {{1, 20}}},
        {{{5, 6}, {8, 9}}, {{1, 20}}, {{1, 20}}},
        // The ends of the 32-bit range neither wrap nor join the far side.
        {{{kMin, kMin + 1}}, {{kMax - 1, kMax}}, {{kMin, kMin + 1}, {kMax - 1, kMax}}},
        {{{kMax - 1, kMax}}, {{kMin, kMin}}, {{kMin, kMin}, {kMax - 1, kMax}}},
        {{{kMin, kMin}}, {{kMin + 1, kMin + 3}}, {{kMin, kMin + 3}}},
        {{{kMax, kMax}}, {{kMax - 3, kMax - 1}}, {{kMax - 3, kMax}}},
        {{}, {{kMin, kMax}}, {{kMin, kMax}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Insert(c.start, c.inserts), c.expected);
}

TEST_F(EngineRoutinesTest, RangeContainsSearchesTheSortedList) {
    // An empty list is a null pointer with a count of zero, and it must be answered without
    // reading the pointer.
    EXPECT_FALSE(QVRangeListContains(nullptr, 0, 0));
    // The search relies on ranges in ascending order that do not overlap. The outer two reach the
    // ends of the 32-bit range, so a comparison that adds or subtracts one could overflow there.
    const QVPageRange list[] = {{INT32_MIN, -10}, {1, 3}, {5, 7}, {9, 12}, {100, INT32_MAX}};
    // The values sit on the ends of ranges and just beside them: -10 is the last value of the
    // first range and -9 is outside, while 4 is the whole gap between {1, 3} and {5, 7}.
    const struct {
        int32_t value;
        bool inside;
    } cases[] = {{INT32_MIN, true}, {-10, true}, {-9, false}, {0, false},       {1, true},
                 {3, true},         {4, false},  {6, true},   {8, false},       {12, true},
                 {13, false},       {99, false}, {100, true}, {INT32_MAX, true}};
    for (const auto& c : cases)
        EXPECT_EQ(QVRangeListContains(list, 5, c.value), c.inside) << c.value;
}

TEST_F(EngineRoutinesTest, PixelsReorderedByFormatCode) {
    // Each byte of the input has its own value, so the result shows where it went. Code 0 keeps
    // the order, 1 swaps the second and fourth bytes, 2 moves the lowest byte to the top and
    // shifts the rest down, and 3 reverses all four. Code 4 gives zero.
    const uint32_t expected[] = {0x01020304, 0x01040302, 0x04010203, 0x04030201, 0};
    for (uint32_t code = 0; code < 5; ++code)
        EXPECT_EQ(QVPixelConvertToNative(code, 0x01020304), expected[code]) << code;
    // The same move as above with the high bit set: 0x30 goes to the top and 0xFF shifts down
    // without its sign spreading.
    EXPECT_EQ(QVPixelConvertToNative(2, 0xFF102030), 0x30FF1020u);
    // A code beyond those converted gives zero even for all ones, so none of the input comes
    // through.
    EXPECT_EQ(QVPixelConvertToNative(7, 0xFFFFFFFF), 0u);
}

TEST_F(EngineRoutinesTest, MaskBitRuns) {
    // The shift is the position of the lowest set bit and the width counts the set bits that
    // follow without a gap. 0x7C00 has bits 10 to 14 set, giving 10 and 5. 0xF0F0 has two runs and
    // reports the lower one, 4 and 4. An empty mask has no lowest bit and gives shift 32, width 0.
    const struct {
        uint32_t mask, shift, width;
    } cases[] = {
        {0, 32, 0},          {1, 0, 1},           {0xFF0000, 16, 8},  {0xFF000000, 24, 8},
        {0x80000000, 31, 1}, {0xFFFFFFFF, 0, 32}, {0x0000F0F0, 4, 4}, {0x7C00, 10, 5},
    };
    for (const auto& c : cases) {
        // Neither value is expected to be 99, so an output left unwritten shows up, even for the
        // empty mask.
        uint32_t shift = 99, width = 99;
        QVMaskBitRun(c.mask, shift, width);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(width, c.width) << std::hex << c.mask;
    }
}

TEST_F(EngineRoutinesTest, SkipBlanksStopsAtTextOrTheEnd) {
    // Five blanks come before the x. The blank between x and y must stay, so of the eight
    // characters three remain.
    const char text[] = " \t\r\n x y";
    const char* cursor = text;
    uint32_t remaining = uint32_t(std::strlen(text));
    QVTextSkipBlanks(cursor, remaining);
    EXPECT_EQ(cursor, text + 5);
    EXPECT_EQ(remaining, 3u);
    // A second call at text must change nothing, which makes the skip harmless to repeat.
    QVTextSkipBlanks(cursor, remaining);
    EXPECT_EQ(cursor, text + 5);
    const char* blanks = "   ";
    // The count covers two of the three blanks. The skip must end by the count and not look for a
    // terminator.
    remaining = 2;
    QVTextSkipBlanks(blanks, remaining);
    EXPECT_EQ(remaining, 0u);
}

TEST_F(EngineRoutinesTest, BytesToUnicodeCountsThenConverts) {
    // The first case turns seven bytes into four units, because its last four bytes make one
    // character that takes a surrogate pair. The literal in the third case is split so that the
    // letter a is not read as another hex digit of the escape before it.
    const struct {
        uint8_t charset;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {18, "h\xc3\xa9\xf0\x9f\x98\x80", u"h\u00e9\U0001F600"},
        {2, "\x93\xfa\x96\x7b", u"\u65e5\u672c"},
        {7,
         "\xc6"
         "a",
         u"\u0416a"},
        {0, "caf\xe9", u"caf\u00e9"},
        {2, "", u""},
    };
    for (const auto& c : cases) {
        uint32_t count = 99;
        // With a null output and no room the call just reports how many units are needed. The
        // count starts at 99 so that the empty text has to set it to zero.
        ASSERT_TRUE(QVCharsetConvertBytesToUnicode(c.bytes.data(), uint32_t(c.bytes.size()),
                                                   nullptr, 0, count, c.charset))
            << int(c.charset);
        EXPECT_EQ(count, c.units.size()) << int(c.charset);
        std::u16string units(count, u'\0');
        uint32_t written = 0;
        ASSERT_TRUE(QVCharsetConvertBytesToUnicode(c.bytes.data(), uint32_t(c.bytes.size()),
                                                   units.data(), count, written, c.charset));
        // Trimming to what the second call wrote makes the comparison fail if the two passes
        // disagree on the length.
        units.resize(written);
        EXPECT_EQ(units, c.units) << int(c.charset);
    }
}

// Packs four characters with the first in the top byte, so Key("NMEA") is 0x4E4D4541 and reads in
// order once written big-endian. The array of five admits a four-letter literal with its
// terminator, and the casts to uint8_t keep a negative char from spreading its sign.
constexpr uint32_t Key(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// The block is allocated by the serializer and handed over. It is copied into a vector and then
// given back with QVMemoryDelete, not the QVMemoryDeallocate used for range lists.
std::vector<uint8_t> Serialize(const QVTaggedRecords& list) {
    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(QVTaggedRecordsSerialize(list, block, length));
    std::vector<uint8_t> blob(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    QVMemoryDelete(block);
    return blob;
}

// The list is freed whether or not the parse succeeds, so a refused blob must still leave it in a
// state that can be freed.
bool Parses(const std::vector<uint8_t>& blob) {
    QVTaggedRecords list;
    QVTaggedRecordsInit(list);
    bool parsed = QVTaggedRecordsParse(list, blob.data(), blob.size());
    QVTaggedRecordsFree(list);
    return parsed;
}

// Stores the value with its highest byte first, as the blob's fields expect: 0x100 becomes 00 00
// 01 00. The vector must already hold four bytes from the given offset, as nothing is grown here.
void WriteBig32(std::vector<uint8_t>& blob, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        blob[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The bytes i * 131 + 7 below 5800 bytes against Python's zlib.adler32; the 0xFF runs past 5800
// against the checksum's own formula, where the 32-bit sum wraps and Adler-32 differs.
TEST_F(EngineRoutinesTest, BlobChecksumIsAdlerUntilItsSumWraps) {
    // The checksum starts at 1, which is the answer for no bytes. One byte of 7 makes the low sum
    // 8 and the high sum 8, hence 0x80008. With 5800 bytes of 0xFF the high sum reaches
    // 4289845300, still under 2^32.
    const struct {
        size_t length;
        bool ones;
        uint32_t checksum;
    } cases[] = {
        {0, false, 0x1},
        {1, false, 0x80008},
        {12, false, 0x1788041b},
        {256, false, 0xc5a27f81},
        {5799, false, 0xd94b4926},
        {5799, true, 0x41d191a4},
        {5800, true, 0xd47492a3},
        {6000, true, 0xa3b659ea},
        {100000, true, 0x1063302c},
        {100000, false, 0xac8896cf},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.length);
        for (size_t i = 0; i < c.length; ++i)
            bytes[i] = c.ones ? 0xFF : uint8_t(i * 131 + 7);
        EXPECT_EQ(QVBlobChecksum(bytes.data(), bytes.size()), c.checksum) << c.length;
    }
}

TEST_F(EngineRoutinesTest, RecordsRoundTripThroughTheBlob) {
    QVTaggedRecords list;
    QVTaggedRecordsInit(list);
    std::vector<uint8_t> device(220);
    for (size_t i = 0; i < device.size(); ++i)
        device[i] = uint8_t(i);
    // The key NMEA is set twice, and the second value replaces the first instead of adding a third
    // record.
    ASSERT_TRUE(QVTaggedRecordsSet(list, Key("NMEA"), "first", 5));
    ASSERT_TRUE(QVTaggedRecordsSet(list, Key("W32A"), device.data(), uint32_t(device.size())));
    ASSERT_TRUE(QVTaggedRecordsSet(list, Key("NMEA"), "Print", 5));
    std::vector<uint8_t> blob = Serialize(list);
    // The header takes 12 bytes: the mark, the total size and the checksum. W32A takes 8 for key
    // and length plus 220 of data, and NMEA takes 8 plus 5 padded to 8, so 12 + 228 + 16 = 256.
    // The fixed offsets below depend on this size, so the test stops here if it differs.
    ASSERT_EQ(blob.size(), 256u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "QDCT");
    // The record added last first; a set key keeps its place.
    EXPECT_EQ(std::string(blob.begin() + 12, blob.begin() + 16), "W32A");
    EXPECT_EQ(std::string(blob.begin() + 240, blob.begin() + 244), "NMEA");
    EXPECT_EQ(std::string(blob.begin() + 248, blob.begin() + 253), "Print");
    // The padding up to a multiple of four is written as zeros, which keeps equal lists equal byte
    // for byte.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 253, blob.end()), std::vector<uint8_t>(3, 0));
    QVTaggedRecordsFree(list);

    QVTaggedRecords read;
    QVTaggedRecordsInit(read);
    ASSERT_TRUE(QVTaggedRecordsParse(read, blob.data(), blob.size()));
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(QVTaggedRecordsGet(read, Key("NMEA"), bytes, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "Print");
    ASSERT_TRUE(QVTaggedRecordsGet(read, Key("W32A"), bytes, length));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), device);
    EXPECT_FALSE(QVTaggedRecordsGet(read, Key("none"), bytes, length));
    // Each record read goes first, so a blob read and written again holds them the other way
    // round, and once more as they were.
    std::vector<uint8_t> reversed = Serialize(read);
    EXPECT_EQ(std::string(reversed.begin() + 12, reversed.begin() + 16), "NMEA");
    QVTaggedRecordsFree(read);
    // The list is freed and set up afresh before the second parse, so no record of the first can
    // remain in it.
    QVTaggedRecordsInit(read);
    ASSERT_TRUE(QVTaggedRecordsParse(read, reversed.data(), reversed.size()));
    // Two reversals restore the order, and with it the checksum, so the whole blob must match.
    EXPECT_EQ(Serialize(read), blob);
    QVTaggedRecordsFree(read);

    QVTaggedRecords empty;
    QVTaggedRecordsInit(empty);
    std::vector<uint8_t> bare = Serialize(empty);
    // A list without records is just the header, and it must parse again.
    EXPECT_EQ(bare.size(), 12u);
    EXPECT_TRUE(Parses(bare));
}

TEST_F(EngineRoutinesTest, UnsoundBlobsAreRefused) {
    QVTaggedRecords list;
    QVTaggedRecordsInit(list);
    ASSERT_TRUE(QVTaggedRecordsSet(list, Key("NMEA"), "Print", 5));
    ASSERT_TRUE(QVTaggedRecordsSet(list, Key("W32A"), "abcdefgh", 8));
    const std::vector<uint8_t> blob = Serialize(list);
    QVTaggedRecordsFree(list);
    ASSERT_TRUE(Parses(blob));
    // The checksum covers everything from offset 12, so one flipped bit in a key, a length, the
    // data or the padding must be noticed.
    for (size_t at = 12; at < blob.size(); ++at) {
        std::vector<uint8_t> changed = blob;
        changed[at] ^= 0x40;
        EXPECT_FALSE(Parses(changed)) << "byte " << at;
    }
    std::vector<uint8_t> magic = blob;
    // The mark lies outside the checksum, so it needs its own check.
    magic[0] = 'X';
    EXPECT_FALSE(Parses(magic));
    // Eleven bytes are one short of a header.
    EXPECT_FALSE(Parses(std::vector<uint8_t>(blob.begin(), blob.begin() + 11)));
    std::vector<uint8_t> longer = blob;
    longer.push_back(0);
    EXPECT_FALSE(Parses(longer));
    // The added byte first fails against the stored size. With size and checksum put right, what
    // is left to refuse is a single trailing byte, too short for a record head.
    WriteBig32(longer, 4, uint32_t(longer.size()));
    WriteBig32(longer, 8, QVBlobChecksum(longer.data() + 12, longer.size() - 12));
    EXPECT_FALSE(Parses(longer));

    // A data length near 2^32 is refused rather than wrapping into a short read; so are records
    // whose padding or head runs past the end.
    for (uint32_t data_length : {0xFFFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFF9u, 9u, 12u}) {
        // Room for the header, one record head and 8 bytes of data. In 32 bits 0xFFFFFFFC plus the
        // 8 of the head would wrap to 4 and look as if it fitted, while 9 and 12 are plainly more
        // than the 8 present.
        std::vector<uint8_t> forged(12 + 8 + 8, 0);
        std::memcpy(forged.data(), "QDCT", 4);
        WriteBig32(forged, 4, uint32_t(forged.size()));
        WriteBig32(forged, 12, Key("W32A"));
        WriteBig32(forged, 16, data_length);
        // The checksum covers the key and the length, so it is written after both. Otherwise it
        // would cause the refusal and the length would go untested.
        WriteBig32(forged, 8, QVBlobChecksum(forged.data() + 12, forged.size() - 12));
        EXPECT_FALSE(Parses(forged)) << data_length;
    }
}

// The release function captures nothing, so it reports its calls through these two variables.
uint32_t s_released = 0;
uintptr_t s_released_id = 0;

TEST_F(EngineRoutinesTest, JavaScriptHandlesCompareByIdAndCallTheirRelease) {
    ASSERT_NE(QVJSObjectTypeInfo(), nullptr);
    EXPECT_EQ(QVJSObjectTypeInfo(), kQVJSObjectTypeInfo);
    s_released = 0;
    auto release = [](uintptr_t id) {
        s_released += 1;
        s_released_id = id;
    };
    QVValueRef first = nullptr, second = nullptr, other = nullptr;
    // The first two handles share the id 7 but differ in their release function, which must not
    // count in the comparison or the hash.
    ASSERT_TRUE(QVJSObjectCreate(7, release, first));
    ASSERT_TRUE(QVJSObjectCreate(7, nullptr, second));
    ASSERT_TRUE(QVJSObjectCreate(8, nullptr, other));
    EXPECT_EQ(QVJSObjectGetID(first), 7u);
    EXPECT_TRUE(QVValueIsEqualTo(first, second));
    EXPECT_EQ(QVValueHash(first), QVValueHash(second));
    EXPECT_FALSE(QVValueIsEqualTo(first, other));
    QVAutoStringRef description;
    ASSERT_TRUE(QVValueCopyDescription(first, description.Out()));
    EXPECT_TRUE(
        QVStringIsEqualToCString(description, "<javascript object 7>", kQVStringCompareExact));
    // The handles without a release function go first. Dropping the second one must not call the
    // release of the first, although both carry the id 7.
    QVValueRelease(second);
    QVValueRelease(other);
    EXPECT_EQ(s_released, 0u);
    QVValueRelease(first);
    EXPECT_EQ(s_released, 1u);
    EXPECT_EQ(s_released_id, 7u);
}

}  // namespace
