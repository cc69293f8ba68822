// Strings out to bytes in every encoding and back, normalised copies and line endings.
#include "foundation/string_convert.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/foundation_fixture.h"

namespace {

// Adds nothing to the shared fixture and only groups these tests. References are held by Owned,
// while raw buffers from the converters have to be freed by hand.
class StringConvertTest : public FoundationTest {};

using Bytes = std::vector<uint8_t>;

// Hands back a raw reference that the caller must take over, as the tests do by wrapping it in
// Owned.
QVStringRef Text(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

// Uses the Unicode constructor, so one character can be tested from two kinds of source: the euro
// sign as U+20AC here and as the single byte 0x80 through Native.
QVStringRef UnicodeText(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    return string;
}

// The bytes are read in the native code page, where 0x80 is the euro sign, 0xE9 is e acute and
// 0x9F is U+0178. The length is passed on, so a NUL inside the text counts as a character.
QVStringRef Native(const std::string& chars) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithNativeChars(chars.data(), chars.size(), string));
    return string;
}

std::u16string UnitsOf(QVStringRef string) {
    if (Missing(string)) return {};
    // The buffer gets its full size first, because QVStringGetChars writes into memory the caller
    // provides. The range below covers exactly that many units.
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    return units;
}

// The bytes and whether the terminating unit after them is zero.
template <typename T>
Bytes Collect(const T* values, size_t byte_count, size_t unit_size, bool& r_terminated) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
    r_terminated = true;
    for (size_t i = 0; i < unit_size; ++i)
        if (bytes[byte_count + i] != 0) r_terminated = false;
    return Bytes(bytes, bytes + byte_count);
}

// Copies the converted bytes into a vector and frees the library's buffer, so callers have nothing
// to release. On failure it sets r_ok to false and returns no bytes, without touching the buffer.
Bytes ConvertToBytes(QVStringRef string, uint32_t encoding, bool& r_ok) {
    void* bytes = nullptr;
    size_t count = 0;
    r_ok = QVStringConvertToBytes(string, QVStringEncoding(encoding), false, bytes, count);
    if (!r_ok) return {};
    // The count is in bytes whatever the unit size: the euro sign in encoding 7 is one code point
    // but gives a count of 4.
    Bytes result(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + count);
    QVMemoryDeallocate(bytes);
    return result;
}

// The source's storage must not show in the output, so both forms of the sign are checked against
// one table.
TEST_F(StringConvertTest, EveryEncodingOfTheEuroSign) {
    Owned<QVStringRef> native(Native("\x80"));
    Owned<QVStringRef> unicode(UnicodeText(u"\u20AC"));
    struct Case {
        uint32_t encoding;
        Bytes bytes;
    };
    // U+20AC splits into the bits 0010, 000010 and 101100, which gives E2 82 AC in encoding 4.
    // Encoding 5 puts the low byte AC first and 6 the high byte 20; 7 and 8 do the same with four
    // bytes. Encodings 9 and 10 match 5 and 7, and 0 can only answer with a question mark.
    const Case cases[] = {
        {0, {'?'}},
        {1, {0x80}},
        {4, {0xE2, 0x82, 0xAC}},
        {5, {0xAC, 0x20}},
        {6, {0x20, 0xAC}},
        {7, {0xAC, 0x20, 0x00, 0x00}},
        {8, {0x00, 0x00, 0x20, 0xAC}},
        {9, {0xAC, 0x20}},
        {10, {0xAC, 0x20, 0x00, 0x00}},
    };
    for (QVStringRef source : {native.get(), unicode.get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "encoding " << c.encoding
                                            << (QVStringIsNative(source) ? " native" : ""));
            // Left unset here because ConvertToBytes assigns it before either of its returns.
            bool ok;
            EXPECT_EQ(ConvertToBytes(source, c.encoding, ok), c.bytes);
            EXPECT_TRUE(ok);
        }
    }
}

// An encoding that cannot be written is reported by the return value alone. No error is left
// pending, so a caller that ignores the result would not learn of the failure.
TEST_F(StringConvertTest, EncodingsWithoutAnOutputFormFail) {
    Owned<QVStringRef> text(Native("abc"));
    for (uint32_t encoding : {2u, 3u, 11u, 0xFFFFFFFFu}) {
        bool ok;
        ConvertToBytes(text, encoding, ok);
        EXPECT_FALSE(ok) << encoding;
        EXPECT_FALSE(QVErrorIsPending()) << encoding;
    }
}

// Every encoding with an output form reads back as the same text.
TEST_F(StringConvertTest, EncodeThenDecodeRoundTrips) {
    const std::u16string texts[] = {u"", u"plain", u"d\u00E9j\u00E0 \u20AC", u"\u4E2D\U0001F600x",
                                    u"line\r\nend\0mid"};
    for (const std::u16string& units : texts) {
        Owned<QVStringRef> text(Text(units));
        // Encodings 0 and 1 are not in this list. The euro sign becomes a question mark in 0, for
        // example, so that text could not come back.
        for (uint32_t encoding : {4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
            SCOPED_TRACE(testing::Message()
                         << "encoding " << encoding << " length " << units.size());
            Owned<QVDataRef> data;
            // Stops the test on failure, since the decode below needs the data made here.
            ASSERT_TRUE(QVStringEncode(text, QVStringEncoding(encoding), false, data.out()));
            Owned<QVStringRef> back;
            ASSERT_TRUE(QVStringDecode(data, QVStringEncoding(encoding), false, back.out()));
            // Compares code units and not storage, because the decoded string may be held in
            // another form than the one that was encoded.
            EXPECT_EQ(UnitsOf(back), units);
        }
    }
}

// Puts each text through three converters: native bytes with a count, ASCII bytes with a count,
// and a C string that reports no count.
TEST_F(StringConvertTest, NativeAndAsciiBytes) {
    struct Case {
        const char* what;
        QVStringRef text;
        std::string native;
        std::string ascii;
    };
    Owned<QVStringRef> cafe(Native("caf\xE9"));
    Owned<QVStringRef> decomposed(UnicodeText(u"cafe\u0301"));
    // Six units give five bytes: U+4E2D is one unit and U+1F600 is a surrogate pair, yet each
    // becomes a single question mark.
    Owned<QVStringRef> foreign(UnicodeText(u"x\u4E2Dy\U0001F600z"));
    // The explicit length keeps the NUL and the b after it; built from the bare literal, the text
    // would end after the a.
    Owned<QVStringRef> with_nul(Native(std::string("a\0b", 3)));
    // The rows borrow the references held by the Owned variables above, which must therefore
    // outlive the table.
    const Case cases[] = {
        {"native", cafe, "caf\xE9", "caf?"},
        // A base letter and its mark become one native letter.
        {"decomposed", decomposed, "caf\xE9", "caf?"},
        {"without a native form", foreign, "x?y?z", "x?y?z"},
        {"with a NUL", with_nul, std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char* bytes;
        uint32_t count;
        ASSERT_TRUE(QVStringConvertToNative(c.text, bytes, count));
        EXPECT_EQ(std::string(bytes, count), c.native);
        // The terminator lies just past the counted bytes and is not part of the count.
        EXPECT_EQ(bytes[count], 0);
        // Must come before the next conversion, which overwrites the same pointer and would leak
        // this buffer.
        QVMemoryDeallocate(bytes);
        ASSERT_TRUE(QVStringConvertToAscii(c.text, bytes, count));
        EXPECT_EQ(std::string(bytes, count), c.ascii);
        EXPECT_EQ(bytes[count], 0);
        QVMemoryDeallocate(bytes);
        char* cstring;
        ASSERT_TRUE(QVStringConvertToCString(c.text, cstring));
        // The count is still the one from the ASCII call. It fits because both forms have the same
        // length in each row, and passing it lets the comparison see past the NUL in the last one.
        EXPECT_EQ(std::string(cstring, count), c.native);
        QVMemoryDeallocate(cstring);
    }
}

TEST_F(StringConvertTest, NormalizeBeforeNative) {
    // Compatibility forms stay apart: NFC keeps the ligature, which has no native form.
    Owned<QVStringRef> text(UnicodeText(u"A\u030A \uFB01"));
    char* bytes;
    uint32_t count;
    // The letter and its ring compose to U+00C5, native byte C5, the space stays, and the ligature
    // turns into one question mark. Four units thus end as three bytes.
    ASSERT_TRUE(QVStringNormalizeAndConvertToNative(text, bytes, count));
    EXPECT_EQ(std::string(bytes, count), "\xC5 ?");
    QVMemoryDeallocate(bytes);
    char* cstring;
    ASSERT_TRUE(QVStringNormalizeAndConvertToCString(text, cstring));
    EXPECT_STREQ(cstring, "\xC5 ?");
    QVMemoryDeallocate(cstring);
}

TEST_F(StringConvertTest, UnicodeAndWideStrings) {
    Owned<QVStringRef> native(Native("\x80\xE9z"));
    char16_t* units;
    uint32_t count;
    // Each native byte widens to one unit, with 0x80 becoming U+20AC and not U+0080.
    ASSERT_TRUE(QVStringConvertToUnicode(native, units, count));
    EXPECT_EQ(std::u16string(units, count), u"\u20AC\u00E9z");
    EXPECT_EQ(units[count], 0);
    QVMemoryDeallocate(units);

    Owned<QVStringRef> unicode(UnicodeText(u"\U0001F600"));
    char16_t* wide;
    ASSERT_TRUE(QVStringConvertToWString(unicode, wide));
    // No count comes back from this converter, so the text is read up to its terminator. The pair
    // must arrive as two whole units.
    EXPECT_EQ(std::u16string(wide), u"\U0001F600");
    QVMemoryDeallocate(wide);
}

TEST_F(StringConvertTest, UTF8) {
    struct Case {
        const char* what;
        std::u16string units;
        std::string utf8;
    };
    // Lone surrogates are encoded like any other three-byte value, neither replaced nor refused:
    // D83D splits into 1101, 100000 and 111101, giving ED A0 BD. The literal for that row is
    // broken before its letter a, which would otherwise be read as a further hex digit of the
    // escape.
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"abc", "abc"},
        {"two and three bytes", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"a pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", std::u16string(1, char16_t(0xD83D)) + u"a",
         "\xED\xA0\xBD"
         "a"},
        {"a lone low surrogate", std::u16string(1, char16_t(0xDE00)), "\xED\xB8\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<QVStringRef> text(UnicodeText(c.units));
        char* bytes;
        size_t count;
        ASSERT_TRUE(QVStringConvertToUTF8(text, bytes, count));
        EXPECT_EQ(std::string(bytes, count), c.utf8);
        EXPECT_EQ(bytes[count], 0);
        QVMemoryDeallocate(bytes);
        char* zero_terminated;
        ASSERT_TRUE(QVStringConvertToUTF8String(text, zero_terminated));
        // Read without a count, which works because no row contains a NUL.
        EXPECT_EQ(std::string(zero_terminated), c.utf8);
        QVMemoryDeallocate(zero_terminated);
    }
}

TEST_F(StringConvertTest, UTF32) {
    struct Case {
        const char* what;
        std::u16string units;
        bool ok;
        std::vector<uint32_t> codepoints;
    };
    const char16_t high = 0xD83D, low = 0xDE00;
    // A pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate followed by
    // anything but a low one makes the conversion fail, but at the very end of the text it passes
    // through as its own value, as a lone low surrogate does anywhere.
    const Case cases[] = {
        {"a pair", {high, low}, true, {0x1F600}},
        {"a high surrogate before a letter", {high, u'A'}, false, {}},
        {"two high surrogates", {high, high, low}, false, {}},
        {"a high surrogate at the end", {u'a', high}, true, {'a', high}},
        {"a lone low surrogate", {low, u'b'}, true, {low, 'b'}},
        {"plain", u"ab\u20AC", true, {'a', 'b', 0x20AC}},
        {"empty", u"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<QVStringRef> text(UnicodeText(c.units));
        uint32_t* codepoints = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(QVStringConvertToUTF32(text, codepoints, count), c.ok);
        EXPECT_FALSE(QVErrorIsPending());
        // After a failure the outputs are neither read nor freed.
        if (!c.ok) continue;
        EXPECT_EQ(std::vector<uint32_t>(codepoints, codepoints + count), c.codepoints);
        // The terminator is a full 32-bit zero. It is there for the empty text too, so a buffer
        // comes back even when the count is 0.
        EXPECT_EQ(codepoints[count], 0u);
        QVMemoryDeallocate(codepoints);
    }
    // Native text goes through the code page.
    Owned<QVStringRef> native(Native("\x80\x9F"));
    uint32_t* codepoints;
    uint32_t count;
    ASSERT_TRUE(QVStringConvertToUTF32(native, codepoints, count));
    EXPECT_EQ(std::vector<uint32_t>(codepoints, codepoints + count),
              (std::vector<uint32_t>{0x20AC, 0x0178}));
    QVMemoryDeallocate(codepoints);
}

TEST_F(StringConvertTest, BSTREndsAtTheFirstNul) {
    struct Case {
        std::u16string units;
        std::u16string bstr;
    };
    // The first text is built with its length of 5, so the NUL and the two letters after it do
    // reach the converter, which must drop them.
    const Case cases[] = {
        {std::u16string(u"ab\0cd", 5), u"ab"},
        {u"\u00E9t\u00E9", u"\u00E9t\u00E9"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> text(Text(c.units));
        char16_t* bstr = nullptr;
        ASSERT_TRUE(QVStringConvertToBSTR(text, bstr));
        // Registered right after the conversion has succeeded, because the assertion further down
        // can leave the test early. A BSTR has its own release function: its pointer lies past the
        // length prefix and not at the start of the allocation.
        QVScopeExit free_bstr([&] { QVSBSTRFree(bstr); });
        uint32_t byte_length;
        // The four bytes in front of the text hold its length in bytes without the terminator, so
        // "ab" gives 4.
        std::memcpy(&byte_length, reinterpret_cast<char*>(bstr) - 4, 4);
        EXPECT_EQ(byte_length, c.bstr.size() * 2);
        EXPECT_EQ(std::u16string(bstr), c.bstr);
        // A string made from it reads the same length back.
        Owned<QVStringRef> back;
        ASSERT_TRUE(QVStringCreateWithBSTR(bstr, back.out()));
        EXPECT_EQ(UnitsOf(back), c.bstr);
    }
}

TEST_F(StringConvertTest, CodePages) {
    // Holds e acute twice, first as a letter with a combining mark and then as one unit, followed
    // by the euro sign and a character that the single-byte pages below lack.
    Owned<QVStringRef> text(UnicodeText(u"e\u0301\u00E9\u20AC\u4E2D"));
    struct Case {
        uint32_t code_page;
        std::string bytes;
    };
    // Page 65001 can express the text as it stands, so the mark stays separate and 11 bytes come
    // out. The others compose first: 1252 has e acute at E9 both times, and 1251 lacks it, so each
    // one gives a single question mark and not an e with a question mark after it.
    const Case cases[] = {
        {65001, "e\xCC\x81\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"},
        {1252, "\xE9\xE9\x80?"},
        // Composed first; no best-fit letters for what the code page lacks.
        {437, "\x82\x82??"},
        {850, "\x82\x82??"},
        {1251, "??\x88?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_page);
        char* bytes;
        size_t count;
        ASSERT_TRUE(QVStringConvertToCodePage(text, c.code_page, bytes, count));
        EXPECT_EQ(std::string(bytes, count), c.bytes);
        EXPECT_EQ(bytes[count], 0);
        QVMemoryDeallocate(bytes);
    }
    char* bytes = nullptr;
    size_t count;
    // An unknown page number makes the call fail and leave the pointer as it was, so there is
    // nothing to free.
    EXPECT_FALSE(QVStringConvertToCodePage(text, 9999999, bytes, count));
    EXPECT_EQ(bytes, nullptr);
}

#ifndef _WIN32
TEST_F(StringConvertTest, ConsoleTextIsUTF8) {
    Owned<QVStringRef> text(Native("\xE9"));
    char* bytes;
    size_t count;
    // One character goes in as the native byte E9 and comes out as two bytes, so the count is of
    // bytes and not of characters.
    ASSERT_TRUE(QVStringConvertToSysString(text, bytes, count));
    EXPECT_EQ(std::string(bytes, count), "\xC3\xA9");
    QVMemoryDeallocate(bytes);
}
#endif

TEST_F(StringConvertTest, DataConversions) {
    Owned<QVStringRef> text(Native("h\xE9"));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVStringEncode(text, kQVStringEncodingUTF16BE, false, data.out()));
    EXPECT_EQ(Bytes(QVDataGetBytePtr(data), QVDataGetBytePtr(data) + QVDataGetLength(data)),
              (Bytes{0x00, 'h', 0x00, 0xE9}));

    // Latin-1: every byte is the code unit of the same value, C1 controls included.
    const uint8_t latin1[] = {'A', 0xE9, 0x80, 0xFF};
    Owned<QVDataRef> bytes;
    ASSERT_TRUE(QVDataCreateWithBytes(latin1, 4, bytes.out()));
    Owned<QVStringRef> decoded;
    ASSERT_TRUE(QVStringCreateWithLatin1Data(bytes, decoded.out()));
    EXPECT_EQ(UnitsOf(decoded), u"A\u00E9\u0080\u00FF");
    Owned<QVStringRef> empty;
    ASSERT_TRUE(QVStringCreateWithLatin1Data(kQVEmptyData, empty.out()));
    // Compares the references themselves: empty data gives the shared empty string, not a new
    // string of length 0.
    EXPECT_EQ(empty.get(), kQVEmptyString);
}

// The AndRelease forms give up their argument only when they succeed.
TEST_F(StringConvertTest, AndReleaseOnlyOnSuccess) {
    Owned<QVStringRef> text(Native("abc"));
    Owned<QVDataRef> data;
    // Encoding fails here, so the string keeps its one reference and can be handed over again
    // below.
    EXPECT_FALSE(
        text.HandTo(QVStringEncodeAndRelease, kQVStringEncodingMacRoman, false, data.out()));
    EXPECT_EQ(QVValueGetRetainCount(text), 1u);
    // This call succeeds and uses up the reference, so text is not touched after it.
    ASSERT_TRUE(text.HandTo(QVStringEncodeAndRelease, kQVStringEncodingUTF8, false, data.out()));

    // A second reference to the same data, which puts the count at 2. The failed decode leaves it
    // there, and the successful one takes it to 1, the reference that data holds.
    Owned<QVDataRef> given(QVValueRetain(data.get()));
    Owned<QVStringRef> back;
    EXPECT_FALSE(given.HandTo(QVStringDecodeAndRelease, QVStringEncoding(42), false, back.out()));
    EXPECT_EQ(QVValueGetRetainCount(data), 2u);
    ASSERT_TRUE(given.HandTo(QVStringDecodeAndRelease, kQVStringEncodingUTF8, false, back.out()));
    EXPECT_EQ(QVValueGetRetainCount(data), 1u);
    EXPECT_TRUE(QVStringIsEqualToCString(back, "abc", kQVStringCompareExact));
}

// ---- Normalisation --------------------------------------------------------------------------

TEST_F(StringConvertTest, NormalizedCopies) {
    using Normalizer = bool (*)(QVStringRef, QVStringRef&);
    struct Case {
        const char* what;
        Normalizer normalize;
        QVStringRef source;
        std::u16string expected;
        // Whether the result is held in native storage. That depends on the characters of the
        // result and not on the source: composing U+0301 into e acute makes a UTF-16 source give a
        // native copy, and decomposing the native letter does the reverse.
        bool native;
    };
    Owned<QVStringRef> decomposed(UnicodeText(u"e\u0301"));
    Owned<QVStringRef> trade_mark(Native("\x99"));
    Owned<QVStringRef> e_acute(Native("\xE9"));
    Owned<QVStringRef> ligature(UnicodeText(u"\uFB01\u00C5"));
    Owned<QVStringRef> ascii(Native("plain"));
    const Case cases[] = {
        {"NFC composes into native storage", QVStringNormalizedCopyNFC, decomposed, u"\u00E9",
         true},
        {"NFC of native", QVStringNormalizedCopyNFC, e_acute, u"\u00E9", true},
        {"NFKC of the trade mark sign", QVStringNormalizedCopyNFKC, trade_mark, u"TM", true},
        {"NFD of native", QVStringNormalizedCopyNFD, e_acute, u"e\u0301", false},
        {"NFKD", QVStringNormalizedCopyNFKD, ligature, u"fiA\u030A", false},
        {"NFKC", QVStringNormalizedCopyNFKC, ligature, u"fi\u00C5", true},
        {"NFD of ascii", QVStringNormalizedCopyNFD, ascii, u"plain", true},
        {"NFKD of native", QVStringNormalizedCopyNFKD, trade_mark, u"TM", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the call, so that a source converted in place by the normalisation would be
        // noticed.
        bool source_native = QVStringIsNative(c.source);
        Owned<QVStringRef> copy;
        ASSERT_TRUE(c.normalize(c.source, copy.out()));
        EXPECT_EQ(UnitsOf(copy), c.expected);
        EXPECT_EQ(QVStringIsNative(copy), c.native);
        EXPECT_FALSE(QVStringIsMutable(copy));
        // The source keeps its storage.
        EXPECT_EQ(QVStringIsNative(c.source), source_native);
    }
}

// Mutable and indirect sources are read through to their text and give immutable copies.
TEST_F(StringConvertTest, NormalizingMutableStrings) {
    Owned<QVStringRef> source(UnicodeText(u"A\u030A"));
    Owned<QVStringRef> shared;
    ASSERT_TRUE(QVStringMutableCopy(source, shared.out()));  // refers to the source's text
    Owned<QVStringRef> edited;
    ASSERT_TRUE(QVStringMutableCopy(source, edited.out()));
    // The acute goes on top of the ring, so all three units compose to U+01FA. The other copy,
    // which has not been edited, must still give U+00C5.
    ASSERT_TRUE(QVStringAppendChars(edited, u"\u0301", 1));
    struct Case {
        QVStringRef text;
        std::u16string nfc;
    };
    for (const Case& c : {Case{shared, u"\u00C5"}, Case{edited, u"\u01FA"}}) {
        Owned<QVStringRef> copy;
        ASSERT_TRUE(QVStringNormalizedCopyNFC(c.text, copy.out()));
        EXPECT_EQ(UnitsOf(copy), c.nfc);
        EXPECT_FALSE(QVStringIsMutable(copy));
    }
    // A mutable string holding native text that is already composed. Even with nothing to change,
    // the result has to be an immutable string and not the source itself.
    Owned<QVStringRef> native_mutable;
    ASSERT_TRUE(QVStringCreateMutable(0, native_mutable.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(native_mutable, "\xE9", 1));
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringNormalizedCopyNFC(native_mutable, copy.out()));
    EXPECT_FALSE(QVStringIsMutable(copy));
    EXPECT_EQ(UnitsOf(copy), u"\u00E9");
}

// ---- Line endings ---------------------------------------------------------------------------

TEST_F(StringConvertTest, LineEndings) {
    struct Case {
        const char* what;
        std::u16string text;
        // In these rows 0 asks for LF, 1 for CR and 2 for CR LF; 7 behaves like 0.
        uint32_t target;
        // Two bits: 1 turns U+2029 into the target ending, and 2 turns U+2028 into U+000B whatever
        // the target is.
        uint32_t options;
        std::u16string expected;
        // The kind of the first line ending, numbered like the target. It is 0 when there is none,
        // and the two separators do not count even when they come first.
        uint32_t detected;
    };
    const std::u16string mixed = u"a\r\nb\rc";
    // CR LF is taken as one ending wherever it occurs, so CR CR LF is a lone CR and then a pair:
    // two line feeds, not three. LF CR is no pair and becomes two endings.
    const Case cases[] = {
        {"to line feeds", mixed, 0, 0, u"a\nb\nc", 2},
        {"to CR LF", mixed, 2, 0, u"a\r\nb\r\nc", 2},
        {"to carriage returns", mixed, 1, 0, u"a\rb\rc", 2},
        {"line feed before carriage return", u"a\nb\rc", 0, 0, u"a\nb\nc", 0},
        {"only carriage returns", u"a\rb\r", 0, 0, u"a\nb\n", 1},
        {"line feed later than right after", u"a\rb\nc", 2, 0, u"a\r\nb\r\nc", 1},
        {"none", u"abc", 2, 0, u"abc", 0},
        {"empty", u"", 1, 0, u"", 0},
        {"CR CR LF", u"\r\r\n", 0, 0, u"\n\n", 1},
        {"LF CR", u"\n\r", 2, 0, u"\r\n\r\n", 0},
        {"unknown target keeps line feeds", u"a\r\nb", 7, 0, u"a\nb", 2},
        {"separators left alone", u"a\u2028b\u2029c", 2, 0, u"a\u2028b\u2029c", 0},
        {"paragraph separators", u"a\u2028b\u2029c", 2, 1, u"a\u2028b\r\nc", 0},
        {"line separators", u"a\u2028b\u2029c", 1, 2, u"a\u000Bb\u2029c", 0},
        {"both separators", u"a\u2028b\u2029c\r\n", 1, 3, u"a\u000Bb\rc\r", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool unicode : {false, true}) {
            Owned<QVStringRef> text(unicode ? UnicodeText(c.text) : Text(c.text));
            Owned<QVStringRef> result;
            // Starts at a value that no row expects, so a call that never wrote it could not pass
            // for a detected 0.
            uint32_t detected = 99;
            ASSERT_TRUE(
                QVStringNormalizeLineEndings(text, c.target, c.options, result.out(), &detected));
            EXPECT_EQ(UnitsOf(result), c.expected);
            EXPECT_EQ(detected, c.detected);
            EXPECT_FALSE(QVStringIsMutable(result));
        }
    }
    Owned<QVStringRef> text(Native("x\r\n"));
    Owned<QVStringRef> result;
    // The detected kind is optional, and a null pointer leaves it out.
    ASSERT_TRUE(QVStringNormalizeLineEndings(text, 0, 0, result.out(), nullptr));
    EXPECT_TRUE(QVStringIsEqualToCString(result, "x\n", kQVStringCompareExact));
}

}  // namespace
