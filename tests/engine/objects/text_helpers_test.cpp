// C strings, UTF-8 and UTF-16 conversion, byte buffers and singly linked lists.
#include "engine/objects/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Runs the C string, UTF-8 and UTF-16, byte buffer and linked list helpers on small inputs and
// compares the results with literal expected values. The table-driven UTF conversions call the
// converter twice, first with a null destination to learn the size in bytes, then with a buffer of
// that size. Several tests preload an output with a value that the helper must overwrite or must
// leave alone, so a missing or stray write shows as a mismatch. Blocks that a helper allocates are
// released by the test, with the release function that belongs to that helper.
class TextHelpersTest : public FoundationTest {};

// Expected units from Python: bytes.decode("utf-8", "ignore").encode("utf-16-le").
struct Utf8Case {
    const char* name;
    const char* bytes;
    std::vector<char16_t> units;
};

// Malformed bytes vanish without a replacement character, and decoding resumes at the next byte
// that can start a character. In C3 28 the lead C3 is dropped and 28 still comes out as 0x0028; E2
// 82 41 loses two bytes and keeps 0x0041. Overlong forms, encoded surrogates and values past
// U+10FFFF give no units. The test takes the length with strlen, so a row cannot hold a zero byte.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "\x41\x7A\x30\x39", {0x0041, 0x007A, 0x0030, 0x0039}},
    {"two-byte", "\xC3\xA9", {0x00E9}},
    {"three-byte", "\xE2\x82\xAC", {0x20AC}},
    {"four-byte", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    {"bad continuation", "\xC3\x28", {0x0028}},
    {"lone continuation", "\x80\x61", {0x0061}},
    {"truncated at end", "\x61\xE2\x82", {0x0061}},
    {"truncated before ascii", "\xE2\x82\x41", {0x0041}},
    {"overlong slash", "\xC0\xAF", {}},
    {"overlong three", "\xE0\x80\xAF", {}},
    {"overlong four", "\xF0\x80\x80\xAF", {}},
    {"encoded surrogate", "\xED\xA0\x80", {}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {}},
    {"bad lead F8", "\xF8\x88\x80\x80\x80", {}},
    {"FE FF", "\xFE\xFF", {}},
    {"max", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
};

TEST_F(TextHelpersTest, Utf8ToUtf16AgainstPython) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        auto bytes = reinterpret_cast<const uint8_t*>(c.bytes);
        uint32_t length = uint32_t(std::strlen(c.bytes));
        uint32_t size = QVUtf8ToUtf16(bytes, length, nullptr, 0);
        // The size counts bytes, not units: the four-byte case gives two units and so 4.
        EXPECT_EQ(size, c.units.size() * 2);
        // The extra unit keeps data() non-null for rows that expect no units; a null destination
        // would turn the second call into another size query. The 0xFFFF filler exposes units that
        // were never written.
        std::vector<char16_t> out(c.units.size() + 1, 0xFFFF);
        EXPECT_EQ(QVUtf8ToUtf16(bytes, length, out.data(), size), size);
        out.resize(c.units.size());
        EXPECT_EQ(out, c.units);
    }
}

TEST_F(TextHelpersTest, Utf8ToUtf16StopsBeforeWhatDoesNotFit) {
    // "a", then a pair that needs 4 bytes: a 5-byte buffer takes only the "a".
    auto bytes = reinterpret_cast<const uint8_t*>("a\xF0\x9F\x98\x80");
    // The zeros let the last check see that no half of the pair was stored.
    char16_t out[3] = {0, 0, 0};
    // The first 5 is the source length, 1 + 4 bytes, and the second the room in bytes. After "a"
    // takes 2 bytes, 3 remain, which would hold a lone lead surrogate but not the pair, so the
    // result stays 2.
    EXPECT_EQ(QVUtf8ToUtf16(bytes, 5, out, 5), 2u);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], 0);
}

// Expected bytes from Python: units as utf-16-le decoded with "surrogatepass", encoded as
// UTF-8 with "surrogatepass".
struct Utf16Case {
    const char* name;
    std::vector<char16_t> units;
    const char* bytes;
};

// An unpaired surrogate is encoded as three bytes of its own instead of being dropped, unlike the
// other direction. In "high then high" D800 finds no low unit after it and becomes ED A0 80; D801
// DC00 then pairs up as 0x10000 + (1 << 10) = U+10400, which is F0 90 90 80.
const Utf16Case kUtf16Cases[] = {
    {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"unpaired high", {0xD800}, "\xED\xA0\x80"},
    {"unpaired low", {0xDC00, 0x0041}, "\xED\xB0\x80\x41"},
    {"high then high", {0xD800, 0xD801, 0xDC00}, "\xED\xA0\x80\xF0\x90\x90\x80"},
    {"bmp", {0x0041, 0x00E9, 0x20AC}, "\x41\xC3\xA9\xE2\x82\xAC"},
};

TEST_F(TextHelpersTest, Utf16ToUtf8AgainstPython) {
    for (const Utf16Case& c : kUtf16Cases) {
        SCOPED_TRACE(c.name);
        // The source length is passed in bytes, so a pair counts as 4.
        uint32_t byte_count = uint32_t(c.units.size() * 2);
        std::string expected = c.bytes;
        uint32_t size = QVUtf16ToUtf8(c.units.data(), byte_count, nullptr, 0);
        EXPECT_EQ(size, expected.size());
        std::string out(size, '\0');
        EXPECT_EQ(
            QVUtf16ToUtf8(c.units.data(), byte_count, reinterpret_cast<uint8_t*>(out.data()), size),
            size);
        EXPECT_EQ(out, expected);
    }
    // An odd last byte is ignored.
    const char16_t a[] = {u'a', u'b'};
    // Three bytes hold one whole unit, "a", which takes one byte in UTF-8.
    EXPECT_EQ(QVUtf16ToUtf8(a, 3, nullptr, 0), 1u);
}

TEST_F(TextHelpersTest, CodepointToUTF16Pair) {
    struct Case {
        uint32_t codepoint;
        uint16_t lead;
        uint16_t trail;
        bool pair;
    };
    // A pair comes from the codepoint less 0x10000: its high bits are added to 0xD800 and its low
    // ten bits to 0xDC00. For 0x1F600 the rest is 0xF600, giving 0x3D and 0x200, so D83D and DE00.
    // For 0x110000 the high part is 0x400, which carries the lead up to 0xDC00.
    const Case cases[] = {
        {0x41, 0x41, 0, false},
        {0xFFFF, 0xFFFF, 0, false},
        {0x10000, 0xD800, 0xDC00, true},
        {0x1F600, 0xD83D, 0xDE00, true},
        {0x10FFFF, 0xDBFF, 0xDFFF, true},
        // Not rejected: the same arithmetic, in 16 bits.
        {0x110000, 0xDC00, 0xDC00, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.codepoint);
        // Starting at 1 proves that trail is set to 0 even when there is no pair.
        uint16_t lead = 1, trail = 1;
        EXPECT_EQ(QVCodepointToUTF16Pair(test.codepoint, lead, trail), test.pair);
        EXPECT_EQ(lead, test.lead);
        EXPECT_EQ(trail, test.trail);
    }
}

TEST_F(TextHelpersTest, ZeroTerminatedConversions) {
    char16_t* wide = nullptr;
    char* text = nullptr;
    // The guard captures by reference, so it frees what the pointers hold when the test ends, also
    // after a failed ASSERT.
    QVScopeExit free_both([&] {
        QVMemoryDeallocate(wide);
        QVMemoryDeallocate(text);
    });
    ASSERT_TRUE(QVUtf8CStringToWide("h\xC3\xA9", wide));
    EXPECT_EQ(std::u16string(wide), u"h\u00E9");
    ASSERT_TRUE(QVWideCStringToUtf8(wide, text));
    EXPECT_STREQ(text, "h\xC3\xA9");
    EXPECT_FALSE(QVUtf8CStringToWide(nullptr, wide));
    EXPECT_FALSE(QVWideCharsToUtf8(nullptr, 0, text));
}

TEST_F(TextHelpersTest, Comparisons) {
    // The three flags are the answers of the exact, caseless and nullable comparisons; the
    // nullable one is case-sensitive too. The sign belongs to the caseless ordering, where a
    // prefix sorts before the longer string.
    struct Case {
        const char* left;
        const char* right;
        bool equal, caseless, nullable;
        int sign;
    } cases[] = {
        {"abc", "abc", true, true, true, 0},
        {"abc", "ABC", false, true, false, 0},
        {"abc", "abd", false, false, false, -1},
        {"b", "A", false, false, false, 1},
        {"ab", "abc", false, false, false, -1},
        // Only ASCII letters fold.
        {"\xE9", "\xC9", false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        EXPECT_EQ(QVCStringEqual(c.left, c.right), c.equal);
        EXPECT_EQ(QVCStringEqualCaseless(c.left, c.right), c.caseless);
        EXPECT_EQ(QVCStringEqualNullable(c.left, c.right), c.nullable);
        int compared = QVCStringCompareCaseless(c.left, c.right);
        // Reduces the result to -1, 0 or 1, because just its sign is expected, not its size.
        EXPECT_EQ((compared > 0) - (compared < 0), c.sign);
    }
    EXPECT_TRUE(QVCStringEqualNullable(nullptr, nullptr));
    EXPECT_FALSE(QVCStringEqualNullable(nullptr, "a"));
    EXPECT_TRUE(QVCStringEqualNNullable(nullptr, nullptr, 3));
    EXPECT_FALSE(QVCStringEqualNNullable("a", nullptr, 1));
    // The count ends the comparison before the differing fourth character.
    EXPECT_TRUE(QVCStringEqualN("abcx", "abcy", 3));
    EXPECT_TRUE(QVCStringEqualNCaseless("ABcx", "abCy", 3));
    // Two characters match once case is folded; the third pair, c against D, decides the next
    // call.
    EXPECT_EQ(QVNativeCharsCompareCaseless("aBc", "AbD", 2), 0);
    EXPECT_LT(QVNativeCharsCompareCaseless("aBc", "AbD", 3), 0);
}

TEST_F(TextHelpersTest, Searches) {
    uint32_t offset = 0;
    EXPECT_TRUE(QVCStringBeginsWith("stack", "st"));
    EXPECT_FALSE(QVCStringBeginsWith("s", "st"));
    EXPECT_TRUE(QVCStringEndsWith("stack", "ack"));
    EXPECT_FALSE(QVCStringEndsWith("ck", "ack"));
    EXPECT_TRUE(QVCStringContains("stack", "ta"));
    EXPECT_TRUE(QVCStringFindChar("a,b,c", ',', offset));
    EXPECT_EQ(offset, 1u);
    EXPECT_FALSE(QVCStringFindChar("abc", ',', offset));
    EXPECT_FALSE(QVCStringFindChar(nullptr, ',', offset));
    // "ab" occurs at 0 and 2, and the later offset is reported.
    EXPECT_TRUE(QVCStringFindLast("abab", "ab", offset));
    EXPECT_EQ(offset, 2u);
    EXPECT_FALSE(QVCStringFindLast("abab", "x", offset));
    EXPECT_FALSE(QVCStringFindLast(nullptr, "x", offset));
    EXPECT_TRUE(QVBytesFindString("xxyz", "yz", offset));
    EXPECT_EQ(offset, 2u);
    EXPECT_FALSE(QVBytesFindString(nullptr, "yz", offset));
    // A null string measures and tests as empty instead of being an error.
    EXPECT_EQ(QVCStringLength(nullptr), 0u);
    EXPECT_TRUE(QVCStringIsEmpty(nullptr));
    EXPECT_TRUE(QVCStringIsEmpty(""));
}

TEST_F(TextHelpersTest, Split) {
    // There is one piece more than there are delimiters, so neighbouring, leading and trailing
    // commas produce empty pieces, and an empty text gives one empty piece.
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}}, {"", {""}}, {"a,", {"a", ""}}, {",", {"", ""}}, {"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char** pieces = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QVCStringSplit(c.text, ',', pieces, count));
        // Copies the pieces, since the array and its strings are freed before the next round.
        std::vector<std::string> got(pieces, pieces + count);
        EXPECT_EQ(got, c.pieces);
        QVCStringArrayFree(pieces, count);
    }
    // A null text gives no pieces at all, unlike an empty one. The bogus pointer and the 7 show
    // that both outputs are reset.
    char** pieces = reinterpret_cast<char**>(1);
    uint32_t count = 7;
    ASSERT_TRUE(QVCStringSplit(nullptr, ',', pieces, count));
    EXPECT_EQ(pieces, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(TextHelpersTest, ClonesAndFormats) {
    char* copy = reinterpret_cast<char*>(1);
    ASSERT_TRUE(QVCStringClone(nullptr, copy));
    EXPECT_EQ(copy, nullptr);
    // Copies three bytes and adds the terminator that the source does not have at that place.
    ASSERT_TRUE(QVCStringCloneBytes("abcdef", 3, copy));
    EXPECT_STREQ(copy, "abc");
    QVMemoryDeallocate(copy);
    char* standard = QVCStringDuplicate("xyz");
    EXPECT_STREQ(standard, "xyz");
    // This copy is released with QVDeleteBlock, while the clones and formatted texts go to
    // QVMemoryDeallocate; the two must not be swapped.
    QVDeleteBlock(standard);
    EXPECT_EQ(QVCStringDuplicate(nullptr), nullptr);
    char* text = nullptr;
    char* grown = nullptr;
    QVScopeExit free_texts([&] {
        QVMemoryDeallocate(text);
        QVMemoryDeallocate(grown);
    });
    ASSERT_TRUE(QVCStringFormat(text, "%s-%d", "id", 7));
    ASSERT_TRUE(QVCStringAppendFormat(text, ":%u", 9u));
    EXPECT_STREQ(text, "id-7:9");
    // Appending to a null text starts a new string.
    ASSERT_TRUE(QVCStringAppendFormat(grown, "%s", "new"));
    EXPECT_STREQ(grown, "new");
    void* clone = QVMemoryClone("ab", 2);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::memcmp(clone, "ab", 2), 0);
    QVDeleteAndClear(clone);
    EXPECT_EQ(clone, nullptr);
}

TEST_F(TextHelpersTest, ByteBuffer) {
    QVByteBuffer buffer;
    QVScopeExit free_buffer([&] { QVMemoryDeallocate(buffer.block); });
    // A block is stored as a four-byte size followed by its bytes, here 4 + 5 = 9. The zero-length
    // append adds nothing and the empty block adds just its size, which makes 13.
    ASSERT_TRUE(QVByteBufferAppendBlock(buffer, "hello", 5));
    ASSERT_TRUE(QVByteBufferAppend(buffer, "xy", 0));
    ASSERT_TRUE(QVByteBufferAppendBlock(buffer, nullptr, 0));
    EXPECT_EQ(buffer.position, 13u);
    EXPECT_EQ(buffer.capacity, 13u);

    uint32_t position = 0;
    void* block = nullptr;
    uint32_t size = 0;
    // With a null block the reader allocates one, which the caller frees. The position moves from
    // 0 to 9, where the empty block begins.
    ASSERT_TRUE(QVByteBufferReadBlock(buffer.block, buffer.position, position, block, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(block, "hello", 5), 0);
    QVMemoryDeallocate(block);
    // An empty block gives size 0.
    void* empty = nullptr;
    ASSERT_TRUE(QVByteBufferReadBlock(buffer.block, buffer.position, position, empty, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(position, 13u);
    uint32_t value;
    // At 13 of 13 no bytes are left for another integer.
    EXPECT_FALSE(QVByteBufferReadUInt32(buffer.block, buffer.position, position, value));

    // A destination too small, and a count past the end, fail without moving.
    char small[3];
    void* destination = small;
    // With a destination supplied, the size goes in as the room available: 3 bytes for a block of
    // 5.
    uint32_t small_size = sizeof small;
    position = 0;
    EXPECT_FALSE(
        QVByteBufferReadBlock(buffer.block, buffer.position, position, destination, small_size));
    EXPECT_FALSE(QVByteBufferReadBlock(buffer.block, 7, position, block, size));
    EXPECT_EQ(position, 0u);
}

TEST_F(TextHelpersTest, LinkedList) {
    // The nodes live on the stack and the list just links them, so nothing is freed here.
    QVLinkedListNode a{}, b{}, c{};
    QVLinkedListNode* head = nullptr;
    // Appending to an empty list has to set the head itself. After c goes to the tail and a to the
    // front, the order is a, b, c.
    QVLinkedListAppendTail(head, &b);
    QVLinkedListAppendTail(head, &c);
    QVLinkedListPushHead(head, &a);
    EXPECT_EQ(QVLinkedListPopHead(head), &a);
    EXPECT_EQ(QVLinkedListPopHead(head), &b);
    EXPECT_EQ(QVLinkedListPopHead(head), &c);
    EXPECT_EQ(head, nullptr);
}

}  // namespace
