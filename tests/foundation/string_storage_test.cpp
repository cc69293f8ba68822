// String storage, creation, copies and accessors.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_private.h"
#include "foundation_fixture.h"

namespace {

using StringStorageTest = FoundationTest;

// Reads either storage into the same form. The open-ended range is cut to the text, so the copy
// fits a buffer sized from the length; a missing string reads as empty.
std::u16string Units(QVStringRef string) {
    if (Missing(string)) return {};
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, UINT32_MAX}, units.data());
    return units;
}

// The bytes are taken in the native encoding, so "\xE9" becomes U+00E9, and the text ends at the
// first zero byte.
QVStringRef Native(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

// Keeps UTF-16 storage even for plain ASCII, which the tests need in order to watch a string
// change to native storage.
QVStringRef Unicode(const std::u16string& units) {
    QVStringRef string = nullptr;
    Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), string));
    return string;
}

// Starts from an empty builder and appends, so the text arrives through the editing path. The
// local owner gives up the string only at the end, and the caller must release it.
QVStringRef Mutable(const char* text) {
    Owned<QVStringRef> string;
    Made(QVStringCreateMutable(0, string.out()));
    Made(QVStringAppendNativeChars(string.out(), text, std::strlen(text)));
    return string.take();
}

// Reads the record that holds the text itself. The figure counts characters, not bytes; the two
// are equal only for native storage.
uint32_t Capacity(QVStringRef string) {
    return QVStringGetDirectRecord(string)->direct.capacity;
}

TEST_F(StringStorageTest, CreationFromBytes) {
    struct Case {
        const char* name;
        QVStringEncoding encoding;
        std::vector<uint8_t> bytes;
        std::u16string units;
        // Follows from the decoded text and not from the encoding: UTF-8 C3 A9 ends up native,
        // while one Greek letter makes the whole string UTF-16.
        bool native;
    };
    // F0 9F 98 80 decodes to U+1F600, which is a surrogate pair and has no native form. Malformed
    // or incomplete input is dropped without failing: a stray 0x80 and a cut-off 0xC3 leave just
    // "ab". The host order rows list their bytes with the low byte first, so they hold on a
    // little-endian machine.
    const Case cases[] = {
        {"ascii is taken as native", kQVStringEncodingASCII, {'a', 0x80}, u"a\u20AC", true},
        {"native", kQVStringEncodingNative, {0xE9, 0x81}, u"\u00E9\u0081", true},
        {"utf8 two bytes", kQVStringEncodingUTF8, {0xC3, 0xA9}, u"\u00E9", true},
        {"utf8 four bytes", kQVStringEncodingUTF8, {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", false},
        {"utf8 bad bytes are skipped", kQVStringEncodingUTF8, {'a', 0x80, 'b', 0xC3}, u"ab", true},
        {"utf16le, odd byte ignored",
         kQVStringEncodingUTF16LE,
         {0xB1, 0x03, 0x41},
         u"\u03B1",
         false},
        {"utf16be", kQVStringEncodingUTF16BE, {0x03, 0xB1, 0x00, 0x61}, u"\u03B1a", false},
        {"utf16 host order", kQVStringEncodingUTF16, {0x61, 0x00}, u"a", true},
        {"utf32le", kQVStringEncodingUTF32LE, {0x00, 0xF6, 0x01, 0x00}, u"\U0001F600", false},
        {"utf32be", kQVStringEncodingUTF32BE, {0x00, 0x01, 0xF6, 0x00}, u"\U0001F600", false},
        {"utf32 trailing bytes ignored",
         kQVStringEncodingUTF32,
         {0x61, 0, 0, 0, 0x62, 0},
         u"a",
         true},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string;
        ASSERT_TRUE(QVStringCreateWithBytes(c.bytes.data(), c.bytes.size(), c.encoding, false,
                                            string.out()))
            << c.name;
        EXPECT_EQ(Units(string), c.units) << c.name;
        EXPECT_EQ(QVStringIsNative(string), c.native) << c.name;
    }
}

TEST_F(StringStorageTest, CreationFromBytesEdges) {
    // No bytes give the empty constant even for an unsupported encoding.
    QVStringRef empty;
    // The zero length settles the result before the encoding matters.
    ASSERT_TRUE(QVStringCreateWithBytes("x", 0, kQVStringEncodingMacRoman, false, empty));
    EXPECT_EQ(empty, kQVEmptyString);
    // The constant is released like any other result, so callers need no special case for it.
    QVValueRelease(empty);
    const uint8_t bytes[] = {'a', 'b'};
    // An unsupported encoding with real bytes is refused quietly: the output stays null and no
    // error is pending.
    for (uint32_t code : {2u, 3u, 11u, 200u}) {
        QVStringRef string = nullptr;
        EXPECT_FALSE(QVStringCreateWithBytes(bytes, 2, QVStringEncoding(code), false, string))
            << code;
        EXPECT_EQ(string, nullptr);
        EXPECT_FALSE(QVErrorIsPending()) << code;
    }
    // A buffer of native bytes becomes the storage itself.
    OwnedBlock block;
    // The creator takes the buffer over and may keep it as storage, so it comes from the library's
    // allocator and not from a literal.
    ASSERT_TRUE(QVMemoryAllocateCopy("hello", 5, block.out()));
    Owned<QVStringRef> adopted;
    ASSERT_TRUE(block.HandTo([&](void* bytes) {
        return QVStringCreateWithBytesAndRelease(bytes, 5, kQVStringEncodingNative, false,
                                                 adopted.out());
    }));
    EXPECT_EQ(Units(adopted), u"hello");
    // Two UTF-8 bytes decode to one character, so here the given bytes cannot serve as the text
    // unchanged.
    ASSERT_TRUE(QVMemoryAllocateCopy("\xC3\xA9", 2, block.out()));
    Owned<QVStringRef> converted;
    ASSERT_TRUE(block.HandTo([&](void* bytes) {
        return QVStringCreateWithBytesAndRelease(bytes, 2, kQVStringEncodingUTF8, false,
                                                 converted.out());
    }));
    EXPECT_EQ(Units(converted), u"\u00E9");
}

TEST_F(StringStorageTest, StorageFollowsNativeForms) {
    struct Case {
        char16_t unit;
        bool native;
        char byte;
    };
    // Byte 0x80 stands for U+20AC, so U+0080 has no native byte left and forces UTF-16. Byte 0x81
    // simply maps to U+0081.
    const Case cases[] = {
        {0x00E9, true, '\xE9'}, {0x20AC, true, '\x80'}, {0x0081, true, '\x81'},
        {0x0080, false, '?'},   {0x03B1, false, '?'},   {0x0178, true, '\x9F'},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string;
        ASSERT_TRUE(QVStringCreateWithChars(&c.unit, 1, string.out()));
        EXPECT_EQ(QVStringIsNative(string), c.native) << int(c.unit);
        // The "?" exists only in the native reading; the unit read back below is still the
        // original one.
        EXPECT_EQ(QVStringGetNativeCharAtIndex(string, 0), c.byte) << int(c.unit);
        EXPECT_EQ(QVStringGetCharAtIndex(string, 0), c.unit);
    }
    Owned<QVStringRef> wide(Unicode(u"abc"));
    EXPECT_FALSE(QVStringIsNative(wide));
    // The native pointer is null for UTF-16 storage even when every character would fit, because
    // this accessor does not convert.
    EXPECT_EQ(QVStringGetNativeCharPtr(wide), nullptr);
}

TEST_F(StringStorageTest, ConstantsAndEmptyCreators) {
    // This constant holds one character whose value is 0. The length is stored, so a zero in the
    // text does not end it.
    EXPECT_EQ(QVStringGetLength(kQVNulString), 1u);
    EXPECT_EQ(QVStringGetCharAtIndex(kQVNulString, 0), 0);
    EXPECT_EQ(QVStringGetLength(kQVEmptyString), 0u);
    EXPECT_EQ(Units(kQVTrueString), u"true");
    EXPECT_EQ(Units(kQVFalseString), u"false");
    EXPECT_EQ(Units(kQVMixedString), u"mixed");
    EXPECT_EQ(Units(kQVCommaString), u",");
    EXPECT_EQ(Units(kQVLineEndString), u"\n");
    EXPECT_EQ(Units(kQVTabString), u"\t");
    for (QVStringRef constant : {kQVEmptyString, kQVTrueString, kQVNulString})
        EXPECT_TRUE(QVStringIsNative(constant));

    // Each slot takes the result of one creator, and a ninth is added below for the pieces.
    std::vector<QVStringRef> made(8, nullptr);
    ASSERT_TRUE(QVStringCreateWithChars(u"x", 0, made[0]));
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"x", 0, made[1]));
    // A null pointer gives the empty string even with a length of 3, so the length alone must not
    // lead to a read.
    ASSERT_TRUE(QVStringCreateWithNativeChars(nullptr, 3, made[2]));
    ASSERT_TRUE(QVStringCreateWithCString(nullptr, made[3]));
    ASSERT_TRUE(QVStringCreateWithWString(u"", made[4]));
    const unsigned char pascal[] = {0};
    ASSERT_TRUE(QVStringCreateWithPascalString(pascal, sizeof pascal, made[5]));
    ASSERT_TRUE(QVStringCreateWithBSTR(nullptr, made[6]));
    ASSERT_TRUE(QVStringCreateWithStrings(made[7], kQVEmptyString, kQVEmptyString));
    // One piece is an empty string and the other has no string and zero characters; together they
    // add nothing.
    const QVStringPiece nothing[] = {{kQVEmptyString, nullptr, 0}, {nullptr, "x", 0}};
    made.push_back(nullptr);
    ASSERT_TRUE(QVStringCreateWithPieces(nothing, 2, made.back()));
    for (QVStringRef string : made) {
        // Every creator must hand back the shared constant itself, not a new string of length
        // zero.
        EXPECT_EQ(string, kQVEmptyString);
        QVValueRelease(string);
    }
}

TEST_F(StringStorageTest, PascalStringsKeepTheirCharacters) {
    // The length byte counts the characters; a length past the bytes given is refused.
    const unsigned char named[] = {8, 'F', 'o', 'n', 't', 'E', 'x', 'i', 's', 'x'};
    const struct {
        // Counts the length byte as well: 9 bytes are just enough for 1 + 8, and 8 bytes leave the
        // text one short. With 0 there is not even a length byte to read.
        size_t available;
        bool made;
        std::u16string text;
    } cases[] = {
        {sizeof named, true, u"FontExis"},
        {9, true, u"FontExis"},
        {8, false, u""},
        {1, false, u""},
        {0, false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        QVStringRef string = nullptr;
        ASSERT_EQ(QVStringCreateWithPascalString(named, c.available, string), c.made);
        // A refused string leaves nothing to read or release.
        if (!c.made) continue;
        EXPECT_EQ(Units(string), c.text);
        QVValueRelease(string);
    }
    // A byte above 0x7F is one character like any other, so the length stays 2.
    const unsigned char high[] = {2, 0xA5, 'a'};
    QVStringRef string = nullptr;
    ASSERT_TRUE(QVStringCreateWithPascalString(high, sizeof high, string));
    EXPECT_EQ(QVStringGetLength(string), 2u);
    QVValueRelease(string);
}

TEST_F(StringStorageTest, OtherCreators) {
    // A BSTR carries its byte length before the units.
    struct {
        // Three units of two bytes make 6; the closing zero is not counted. The field directly
        // precedes the units, where a BSTR keeps its length.
        uint32_t bytes;
        char16_t units[4];
    } bstr = {6, {u'a', 0x03B1, u'b', 0}};
    Owned<QVStringRef> from_bstr;
    // A BSTR pointer refers to the first unit, not to the length before it, so the array is passed
    // and not the struct.
    ASSERT_TRUE(QVStringCreateWithBSTR(bstr.units, from_bstr.out()));
    EXPECT_EQ(Units(from_bstr), u"a\u03B1b");

    std::unique_ptr<char[]> cstring(new char[3]{'h', 'i', 0});
    Owned<QVStringRef> from_cstring;
    // The result is kept rather than asserted at once, because a failing assertion leaves the
    // function. Ownership has to be settled first, or the buffer could be freed twice.
    bool adopted = QVStringCreateWithCStringAndRelease(cstring.get(), from_cstring.out());
    if (adopted) static_cast<void>(cstring.release());  // the string took it over
    ASSERT_TRUE(adopted);
    EXPECT_EQ(Units(from_cstring), u"hi");

    Owned<QVStringRef> left(Native("ab")), right(Unicode(u"c\u03B1"));
    Owned<QVStringRef> joined, separated, both_native;
    ASSERT_TRUE(QVStringCreateWithStrings(joined.out(), left, right));
    EXPECT_EQ(Units(joined), u"abc\u03B1");
    // One character without a native form is enough to make the joined text UTF-16, although the
    // left part is native.
    EXPECT_FALSE(QVStringIsNative(joined));
    ASSERT_TRUE(QVStringCreateWithStringsAndSeparator(separated.out(), u'/', left, left));
    EXPECT_EQ(Units(separated), u"ab/ab");
    // Both parts and the "/" have native forms, so the result is stored as native.
    EXPECT_TRUE(QVStringIsNative(separated));
    // A separator without a native form makes UTF-16 text that is not native-representable.
    ASSERT_TRUE(QVStringCreateWithStringsAndSeparator(both_native.out(), 0x03B1, left, left));
    EXPECT_FALSE(QVStringIsNative(both_native));
    EXPECT_FALSE(QVStringCanBeNative(both_native));
}

TEST_F(StringStorageTest, CopySubstring) {
    Owned<QVStringRef> text(Native("abcdef"));
    Owned<QVStringRef> whole, exact, middle, past, wide_part;
    ASSERT_TRUE(QVStringCopySubstring(text, QVRange{0, UINT32_MAX}, whole.out()));
    // An open-ended range from 0 gives back the string itself.
    EXPECT_EQ(whole.get(), text.get());
    ASSERT_TRUE(QVStringCopySubstring(text, QVRange{0, 6}, exact.out()));
    // The range {0, 6} covers the same text, yet it makes a new string, so callers must not count
    // on identity for full ranges.
    EXPECT_NE(exact.get(), text.get());
    EXPECT_EQ(Units(exact), u"abcdef");
    ASSERT_TRUE(QVStringCopySubstring(text, QVRange{2, UINT32_MAX}, middle.out()));
    EXPECT_EQ(Units(middle), u"cdef");
    // A start past the end, 9 in a text of 6, is no failure and gives the empty constant.
    ASSERT_TRUE(QVStringCopySubstring(text, QVRange{9, 2}, past.out()));
    EXPECT_EQ(past.get(), kQVEmptyString);
    // A range of UTF-16 text that is all native becomes native.
    Owned<QVStringRef> mixed(Unicode(u"\u03B1bc"));
    // Units 1 and 2 leave out the only character that needed UTF-16, so the storage is chosen anew
    // for the part.
    ASSERT_TRUE(QVStringCopySubstring(mixed, QVRange{1, 2}, wide_part.out()));
    EXPECT_TRUE(QVStringIsNative(wide_part));
    EXPECT_EQ(Units(wide_part), u"bc");
}

TEST_F(StringStorageTest, ReleasingCreatorsTakeTheirBuffers) {
    OwnedBlock block;
    // Four bytes hold two units and no closing zero; the creator is told the length, and it counts
    // units.
    ASSERT_TRUE(QVMemoryAllocateCopy(u"a\u03B1", 4, block.out()));
    Owned<QVStringRef> units;
    ASSERT_TRUE(block.HandTo([&](void* given) {
        return QVStringCreateWithCharsAndRelease(static_cast<char16_t*>(given), 2, units.out());
    }));
    EXPECT_EQ(Units(units), u"a\u03B1");
    // Ten bytes are four units and the closing zero, which this creator needs because it gets no
    // length.
    ASSERT_TRUE(QVMemoryAllocateCopy(u"wide", 10, block.out()));
    Owned<QVStringRef> wide;
    ASSERT_TRUE(block.HandTo([&](void* given) {
        return QVStringCreateWithWStringAndRelease(static_cast<char16_t*>(given), wide.out());
    }));
    EXPECT_EQ(Units(wide), u"wide");
    EXPECT_TRUE(QVStringIsNative(wide));
    // Six bytes are given but only five characters count, so the text has to end before the "!"
    // when it is read as a C string.
    ASSERT_TRUE(QVMemoryAllocateCopy("bytes!", 6, block.out()));
    Owned<QVStringRef> bytes;
    ASSERT_TRUE(block.HandTo([&](void* given) {
        return QVStringCreateWithNativeCharsAndRelease(static_cast<char*>(given), 5, bytes.out());
    }));
    EXPECT_EQ(Units(bytes), u"bytes");
    EXPECT_STREQ(QVStringGetNativeCharPtr(bytes), "bytes");
    ASSERT_TRUE(QVMemoryAllocate(16, block.out()));
    Owned<QVStringRef> none;
    ASSERT_TRUE(block.HandTo([&](void* given) {
        // No characters in a buffer of 16 give the shared constant, and the call takes the buffer
        // over all the same.
        return QVStringCreateWithNativeCharBufferAndRelease(static_cast<char*>(given), 0, 16,
                                                            none.out());
    }));
    EXPECT_EQ(none.get(), kQVEmptyString);
}

TEST_F(StringStorageTest, MutableSubstrings) {
    Owned<QVStringRef> native(Native("abcdef")), wide(Unicode(u"\u03B1bcdef"));
    Owned<QVStringRef> a, b;
    ASSERT_TRUE(QVStringMutableCopySubstring(native, QVRange{1, 3}, a.out()));
    // The part still holds the Greek letter, so the mutable copy stays UTF-16.
    ASSERT_TRUE(QVStringMutableCopySubstring(wide, QVRange{0, 2}, b.out()));
    EXPECT_TRUE(QVStringIsMutable(a));
    EXPECT_TRUE(QVStringIsNative(a));
    EXPECT_FALSE(QVStringIsNative(b));
    EXPECT_EQ(Units(a), u"bcd");
    EXPECT_EQ(Units(b), u"\u03B1b");
    // Editing the part must not reach the string it was copied from, which is checked two lines
    // on.
    ASSERT_TRUE(QVStringAppendNativeChars(a, "!", 1));
    EXPECT_EQ(Units(a), u"bcd!");
    EXPECT_EQ(Units(native), u"abcdef");
    Owned<QVStringRef> source(Native("released"));
    Owned<QVStringRef> part;
    // The releasing form consumes the source, so the handle passes its string on and must not be
    // used again here.
    ASSERT_TRUE(source.HandTo(QVStringCopySubstringAndRelease, QVRange{0, 4}, part.out()));
    EXPECT_EQ(Units(part), u"rele");
}

TEST_F(StringStorageTest, CopiesOfMutableStrings) {
    Owned<QVStringRef> builder(Mutable("abc"));
    // A plain pointer for comparing identity once the handle has given its string away.
    QVStringRef made = builder;
    // A sole mutable reference becomes the immutable string itself.
    Owned<QVStringRef> frozen;
    ASSERT_TRUE(builder.HandTo(QVStringCopyAndRelease, frozen.out()));
    EXPECT_EQ(frozen.get(), made);
    EXPECT_FALSE(QVStringIsMutable(frozen));
    EXPECT_EQ(Units(frozen), u"abc");

    // A mutable copy shares the text until it is edited.
    Owned<QVStringRef> first, second;
    // This builds a chain, a copy of an immutable string and then a copy of that copy, so the edit
    // of the last one must leave both others alone.
    ASSERT_TRUE(QVStringMutableCopy(frozen, first.out()));
    ASSERT_TRUE(QVStringMutableCopy(first, second.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(second, "d", 1));
    EXPECT_EQ(Units(first), u"abc");
    EXPECT_EQ(Units(second), u"abcd");
    EXPECT_EQ(Units(frozen), u"abc");
    // The first text loses this holder while the copies live on, and second is still copied and
    // edited after this.
    QVValueRelease(frozen.take());

    // Copying a mutable string is cheap and the copy keeps its text after later edits.
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringCopy(second, copy.out()));
    EXPECT_FALSE(QVStringIsMutable(copy));
    // The edit comes after the copy on purpose: the copy must stay at "abcd" while the builder
    // moves on to "abcde".
    ASSERT_TRUE(QVStringAppendNativeChars(second, "e", 1));
    EXPECT_EQ(Units(copy), u"abcd");
    EXPECT_EQ(Units(second), u"abcde");

    // An empty mutable string copies to the empty constant.
    Owned<QVStringRef> empty_mutable, empty_copy;
    ASSERT_TRUE(QVStringCreateMutable(0, empty_mutable.out()));
    ASSERT_TRUE(QVStringCopy(empty_mutable, empty_copy.out()));
    EXPECT_EQ(empty_copy.get(), kQVEmptyString);
}

TEST_F(StringStorageTest, MutableCopyAndRelease) {
    // With one reference an immutable string becomes mutable in place...
    {
        Owned<QVStringRef> own(Native("own"));
        // Remembers the address so that the result can be shown to be the same string, changed in
        // place.
        QVStringRef given = own;
        Owned<QVStringRef> made;
        ASSERT_TRUE(own.HandTo(QVStringMutableCopyAndRelease, made.out()));
        EXPECT_EQ(made.get(), given);
        EXPECT_TRUE(QVStringIsMutable(made));
        ASSERT_TRUE(QVStringAppendNativeChars(made, "er", 2));
        EXPECT_EQ(Units(made), u"owner");
    }
    // ...but an interned one stays immutable in the uniquing table.
    Owned<QVStringRef> text(Native("interned text"));
    Owned<QVValueRef> unique;
    // The handle gives up its string and gets the interned one in return, which may have other
    // users.
    ASSERT_TRUE(text.HandTo(QVValueInterAndRelease, unique.out()));
    Owned<QVStringRef> interned(static_cast<QVStringRef>(unique.take()));
    QVStringRef given = interned;
    Owned<QVStringRef> copy;
    ASSERT_TRUE(interned.HandTo(QVStringMutableCopyAndRelease, copy.out()));
    // Reusing the interned string would let the edit below change text that the table finds by its
    // content, so a separate string is required.
    EXPECT_NE(copy.get(), given);
    ASSERT_TRUE(QVStringAppendNativeChars(copy, "!", 1));
    // A new string with the same text is interned after the edit, which must still succeed.
    Owned<QVStringRef> again_text(Native("interned text"));
    Owned<QVValueRef> again;
    ASSERT_TRUE(again_text.HandTo(QVValueInterAndRelease, again.out()));
}

// Short texts lie inside their record; around that limit every way a string changes hands or
// storage must keep the text and leave other holders theirs.
TEST_F(StringStorageTest, ShortAndLongTextsThroughEveryStorageChange) {
    // Native lengths are 14, 15 and 16 characters, and UTF-16 lengths are 6, 7 and 8 units, or 12,
    // 14 and 16 bytes. With a closing zero, 15 native characters and 7 units each fill exactly 16
    // bytes, so the rows lie on both sides of that size.
    const std::u16string texts[] = {
        u"a",      u"fourteen chars", u"fifteen chars!!", u"sixteen chars!!!",
        u"\u03B1", u"\u03B1bcdef",    u"\u03B1bcdefg",    u"\u03B1bcdefgh",
    };
    for (const std::u16string& text : texts) {
        // Only a label for failures: narrowing each unit to a char garbles the Greek letter.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The first unit is enough to decide, because each row is either all ASCII or begins with
        // the Greek letter.
        bool native = text[0] < 0x80;
        // Each call builds a new string with one holder, which the blocks on sole holders below
        // depend on.
        auto make = [&] {
            if (!native) return Unicode(text);
            std::string bytes(text.begin(), text.end());
            QVStringRef string = nullptr;
            Made(QVStringCreateWithNativeChars(bytes.data(), bytes.size(), string));
            return string;
        };
        // Made, copied and read.
        Owned<QVStringRef> made(make());
        EXPECT_EQ(Units(made), text);
        EXPECT_EQ(QVStringIsNative(made), native);
        Owned<QVStringRef> part;
        // Dropping the first unit empties the one-character texts and leaves the Greek rows with
        // ASCII only.
        ASSERT_TRUE(QVStringCopySubstring(made, QVRange{1, UINT32_MAX}, part.out()));
        EXPECT_EQ(Units(part), text.substr(1));

        // Joined from a string and native characters (an empty piece between), the text is
        // the same, short or long, and a mutable copy of it grows alone.
        {
            // Rounds up so that the head is never empty: 15 characters split into 8 and 7, and 1
            // into 1 and 0.
            size_t half = (text.size() + 1) / 2;
            std::u16string head_units = text.substr(0, half);
            // A Greek letter stands only at index 0 and so falls in the head; the tail is ASCII
            // and loses nothing as chars.
            std::string tail(text.begin() + std::ptrdiff_t(half), text.end());
            Owned<QVStringRef> head(
                native ? Native(std::string(head_units.begin(), head_units.end()).c_str())
                       : Unicode(head_units));
            // The pieces only point at the head string and the tail buffer, so both must outlive
            // the call that joins them.
            const QVStringPiece pieces[] = {{head, nullptr, 0},
                                            {nullptr, "", 0},
                                            {nullptr, tail.data(), uint32_t(tail.size())}};
            Owned<QVStringRef> joined, joined_grown;
            ASSERT_TRUE(QVStringCreateWithPieces(pieces, 3, joined.out()));
            EXPECT_EQ(Units(joined), text);
            EXPECT_EQ(QVStringIsNative(joined), native);
            ASSERT_TRUE(QVStringMutableCopy(joined, joined_grown.out()));
            ASSERT_TRUE(QVStringAppendNativeChars(joined_grown, "+tail", 5));
            EXPECT_EQ(Units(joined_grown), text + u"+tail");
            // The joined string is read again after its copy has grown, to show that the two no
            // longer share text.
            EXPECT_EQ(Units(joined), text);
        }

        // A mutable copy grows while the original keeps its text.
        Owned<QVStringRef> grown;
        ASSERT_TRUE(QVStringMutableCopy(made, grown.out()));
        ASSERT_TRUE(QVStringAppendNativeChars(grown, "+tail", 5));
        EXPECT_EQ(Units(grown), text + u"+tail");
        EXPECT_EQ(Units(made), text);

        // A sole holder's string becomes mutable in place and grows there.
        {
            Owned<QVStringRef> sole(make());
            QVStringRef given = sole;
            Owned<QVStringRef> edited;
            ASSERT_TRUE(sole.HandTo(QVStringMutableCopyAndRelease, edited.out()));
            // The same address shows that no second string was made; the edits at both ends then
            // work on this one.
            EXPECT_EQ(edited.get(), given);
            ASSERT_TRUE(QVStringPrependNativeChars(edited, "<", 1));
            ASSERT_TRUE(QVStringAppendNativeChars(edited, ">", 1));
            EXPECT_EQ(Units(edited), u"<" + text + u">");
        }

        // An indirect copy whose target no one else holds any more takes the text back.
        {
            Owned<QVStringRef> target(make());
            Owned<QVStringRef> indirect;
            ASSERT_TRUE(QVStringMutableCopy(target, indirect.out()));
            // From here the mutable copy is the only thing that still holds the target, so the
            // append has to find the text without another owner.
            QVValueRelease(target.take());
            ASSERT_TRUE(QVStringAppendNativeChars(indirect, "!", 1));
            EXPECT_EQ(Units(indirect), text + u"!");
        }

        // Views switch the storage of a sole holder in place, and the text stays.
        {
            Owned<QVStringRef> sole(make());
            char16_t* owned16 = nullptr;
            const char16_t* units = QVStringGetCharPtr(sole, owned16);
            ASSERT_NE(units, nullptr);
            // A null buffer means that the pointer leads into the string's own storage, so there
            // is nothing to free.
            EXPECT_EQ(owned16, nullptr);
            EXPECT_EQ(std::u16string(units), text);
            char* owned = nullptr;
            // This may switch the storage again, so the UTF-16 pointer is not used after this
            // point.
            const char* bytes = QVStringGetCString(sole, owned);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(owned, nullptr);
            // Greek rows are lossy in this view, so their bytes are not compared.
            if (native) {
                EXPECT_EQ(std::string(bytes), std::string(text.begin(), text.end()));
            }
        }

        // Interned, it stays as it is; a mutable copy of it edits its own text.
        {
            Owned<QVValueRef> unique;
            ASSERT_TRUE(QVValueInter(made, unique.out()));
            Owned<QVStringRef> copy;
            ASSERT_TRUE(QVStringMutableCopy(static_cast<QVStringRef>(unique.get()), copy.out()));
            ASSERT_TRUE(QVStringAppendNativeChars(copy, "?", 1));
            // The interned string must read the same after its copy was edited.
            EXPECT_EQ(Units(static_cast<QVStringRef>(unique.get())), text);
            EXPECT_EQ(Units(copy), text + u"?");
        }
    }
}

TEST_F(StringStorageTest, EditingKeepsOtherHoldersText) {
    // The immutable copy of a builder is shared by another holder who reads its bytes; the
    // builder's next edit must neither change nor move them.
    Owned<QVStringRef> builder(Mutable("shared text"));
    Owned<QVStringRef> copy;
    ASSERT_TRUE(QVStringCopy(builder, copy.out()));
    // Taken before the edit, so that both the bytes and their address can be compared afterwards.
    const char* seen = QVStringGetNativeCharPtr(copy);
    ASSERT_NE(seen, nullptr);
    ASSERT_TRUE(QVStringAppendNativeChars(builder, " grows", 6));
    // With the builder gone as well, the bytes must live through the copy alone.
    QVValueRelease(builder.take());
    EXPECT_STREQ(seen, "shared text");
    EXPECT_EQ(QVStringGetNativeCharPtr(copy), seen);
}

TEST_F(StringStorageTest, ViewsLeaveSharedStringsAlone) {
    // One holder: the storage changes in place and nothing is handed over.
    Owned<QVStringRef> sole(Native("abc"));
    char16_t* owned16 = nullptr;
    const char16_t* units = QVStringGetCharPtr(sole, owned16);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(owned16, nullptr);
    // The view changed the string itself: it now holds UTF-16, and a native pointer taken earlier
    // would no longer be good.
    EXPECT_FALSE(QVStringIsNative(sole));
    EXPECT_EQ(std::u16string(units), u"abc");

    // Two holders: the other's view stays valid and the units come in a new buffer.
    Owned<QVStringRef> shared(Native("xyz"));
    {
        // A second reference to the same string, not a copy, which is what makes an in-place
        // change forbidden.
        Owned<QVStringRef> other(QVValueRetain(shared.get()));
        const char* bytes = QVStringGetNativeCharPtr(other);
        units = QVStringGetCharPtr(shared, owned16);
        // Frees the buffer on every way out of the block, including an assertion that returns
        // early.
        QVScopeExit free_units([&] { QVMemoryDeallocate(owned16); });
        ASSERT_NE(units, nullptr);
        // Equal pointers mean that the caller owns the units and has to free them.
        EXPECT_EQ(units, owned16);
        EXPECT_EQ(std::u16string(units), u"xyz");
        // The shared string keeps its native storage, so the pointer that the other holder took
        // still reads "xyz".
        EXPECT_TRUE(QVStringIsNative(shared));
        EXPECT_STREQ(bytes, "xyz");
    }

    // A literal is shared by everyone who uses it.
    QVStringRef literal = MadeString("literal view");
    units = QVStringGetCharPtr(literal, owned16);
    // The literal gets a separate buffer although this test takes no second reference to it.
    ASSERT_NE(owned16, nullptr);
    EXPECT_TRUE(QVStringIsNative(literal));
    QVMemoryDeallocate(owned16);

    // The lossy native view of shared UTF-16 text keeps the text itself intact.
    Owned<QVStringRef> greek(Unicode(u"a\u03B1"));
    char* owned = nullptr;
    const char* cstring;
    {
        Owned<QVStringRef> holder(QVValueRetain(greek.get()));
        // The "?" goes into a buffer of its own, since writing it into the string would destroy
        // the letter for the other holder.
        cstring = QVStringGetCString(greek, owned);
        QVScopeExit free_owned([&] { QVMemoryDeallocate(owned); });
        ASSERT_STREQ(cstring, "a?");
        EXPECT_EQ(cstring, owned);
        EXPECT_EQ(Units(holder), u"a\u03B1");
    }
    // Alone, it is made native in place.
    cstring = QVStringGetCString(greek, owned);
    // The block above has ended and its reference is gone, so this call had one holder and could
    // convert in place.
    EXPECT_EQ(owned, nullptr);
    EXPECT_STREQ(cstring, "a?");
    // The change is lasting: the Greek letter is now a "?" in the string itself, although the
    // length stays 2.
    EXPECT_TRUE(QVStringIsNative(greek));
    EXPECT_EQ(QVStringGetLength(greek), 2u);

    // A null string gives a null pointer rather than an empty text.
    EXPECT_EQ(QVStringGetCString(nullptr, owned), nullptr);
}

TEST_F(StringStorageTest, NativizeComposesGraphemes) {
    struct Case {
        std::u16string units;
        const char* native;
    };
    // Conversion works on whole characters as a reader sees them, so the text can shrink: "e", its
    // mark and "x" are three units but become two bytes.
    const Case cases[] = {
        {u"e\u0301x", "\xE9x"},         // a letter and its mark compose to one native byte
        {u"q\u0301x", "?x"},            // no precomposed form: one "?" for the grapheme
        {u"\U0001F600!", "?!"},         // a pair is one character
        {u"\u00E9\u20AC", "\xE9\x80"},  // already native
        {u"\u03B1\u03B2", "??"},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Unicode(c.units));
        char* owned;
        ASSERT_TRUE(QVStringNativize(string, owned));
        // The string has one holder, so it is converted in place and no buffer is handed over.
        EXPECT_EQ(owned, nullptr);
        ASSERT_TRUE(QVStringIsNative(string));
        EXPECT_STREQ(QVStringGetNativeCharPtr(string), c.native);
        uint32_t length;
        EXPECT_STREQ(QVStringGetNativeCharPtrAndLength(string, length, owned), c.native);
        // The reported length must match the shortened native text, not the number of units
        // before.
        EXPECT_EQ(length, std::strlen(c.native));
    }
}

TEST_F(StringStorageTest, NativeAndUnicodeCopies) {
    Owned<QVStringRef> native(Native("caf\xE9"));
    Owned<QVStringRef> wide, back, same;
    ASSERT_TRUE(QVStringUnicodeCopy(native, wide.out()));
    // How the text is stored and whether it could be native are separate questions: this copy is
    // UTF-16, yet every character has a native form.
    EXPECT_FALSE(QVStringIsNative(wide));
    EXPECT_TRUE(QVStringCanBeNative(wide));
    EXPECT_EQ(Units(wide), u"caf\u00E9");
    ASSERT_TRUE(QVStringNativeCopy(wide, back.out()));
    EXPECT_TRUE(QVStringIsNative(back));
    EXPECT_EQ(Units(back), u"caf\u00E9");
    ASSERT_TRUE(QVStringNativeCopy(native, same.out()));
    // Text that is already native is not copied again; the same string comes back.
    EXPECT_EQ(same.get(), native.get());
}

TEST_F(StringStorageTest, Facts) {
    struct Case {
        std::u16string units;
        bool basic, trivial, native_representable;
    };
    const Case cases[] = {
        {u"abc\u00E9", true, true, true},
        {u"a\u03B1", false, false, false},  // facts are only set for all-native text
        {u"e\u0301", false, false, false},
        {u"\U0001F600", false, false, false},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string(Unicode(c.units));
        // Must come before the other queries: the facts are worked out on demand, and until then
        // the answer is false even for text that could be native.
        EXPECT_FALSE(QVStringCanBeNative(string));  // not computed yet
        // This query computes the facts, which is why QVStringCanBeNative gives the real answer
        // further down.
        EXPECT_EQ(QVStringIsBasic(string), c.basic);
        EXPECT_EQ(QVStringIsTrivial(string), c.trivial);
        EXPECT_EQ(QVStringCanBeNative(string), c.native_representable);
        // A shortcut for exact comparison: text with a character that has no native form cannot
        // equal a native string.
        EXPECT_EQ(QVStringCantBeEqualToNative(string, kQVStringCompareExact),
                  !c.native_representable);
        // Under normalisation the shortcut does not hold, since "e" with a combining mark can
        // equal a native U+00E9.
        EXPECT_FALSE(QVStringCantBeEqualToNative(string, kQVStringCompareNormalized));
    }
    Owned<QVStringRef> native(Native("x"));
    EXPECT_TRUE(QVStringIsBasic(native));
    EXPECT_TRUE(QVStringIsTrivial(native));
    EXPECT_FALSE(QVStringCantBeEqualToNative(native, kQVStringCompareExact));
}

TEST_F(StringStorageTest, IsInteger) {
    // Accepts only the plain decimal form: no plus sign, no leading zero before other digits and
    // at least one digit. "-0" counts as an integer, "00" does not.
    const struct {
        const char* text;
        bool integer;
    } cases[] = {
        {"0", true},  {"-0", true},  {"12", true},   {"-12", true}, {"", false},
        {"-", false}, {"00", false}, {"012", false}, {"1a", false}, {"+1", false},
    };
    for (const auto& c : cases) {
        Owned<QVStringRef> string(Native(c.text));
        EXPECT_EQ(QVStringIsInteger(string), c.integer) << c.text;
    }
}

TEST_F(StringStorageTest, Accessors) {
    // The emoji takes units 1 and 2, so the Greek letter is at 3 and the length is 4.
    Owned<QVStringRef> text(Unicode(u"a\U0001F600\u03B1"));
    EXPECT_EQ(QVStringGetCodepointAtIndex(text, 1), 0x1F600u);
    // Starting in the middle of a pair does not look back, so index 2 gives the low half alone.
    EXPECT_EQ(QVStringGetCodepointAtIndex(text, 2), 0xDE00u);  // a lone surrogate as it is
    EXPECT_EQ(QVStringGetNativeCharAtIndex(text, 3), '?');
    // Zero-filled, so the four bytes written below are followed by a zero and can be compared as a
    // C string.
    char bytes[8] = {};
    // The range is cut to the 4 units, and each half of the pair gives its own "?", unlike
    // nativizing, where a pair gives one.
    EXPECT_EQ(QVStringGetNativeChars(text, QVRange{0, 10}, bytes), 4u);
    EXPECT_STREQ(bytes, "a???");
    char16_t units[8] = {};
    // Five units are asked for but only one is left from index 3, and the count returned says so.
    EXPECT_EQ(QVStringGetChars(text, QVRange{3, 5}, units), 1u);
    EXPECT_EQ(units[0], 0x03B1);
    // Offset plus length would wrap around in 32 bits, so the range must be cut without trusting
    // that sum.
    EXPECT_EQ(QVStringGetChars(text, QVRange{UINT32_MAX, UINT32_MAX}, units), 0u);
}

TEST_F(StringStorageTest, CapacityRule) {
    // Small sizes are powers of two, with a step between 63 and 64 characters from 128 to 256
    // bytes. Large ones grow more slowly: 0x7FFFFF characters get 9 MiB and one more gets 10 MiB,
    // rather than a doubled size.
    const struct {
        uint64_t needed;
        bool unicode;
        size_t bytes;
    } cases[] = {
        {0, false, 128},
        {63, false, 128},
        {64, false, 256},
        {128, false, 256},
        {0, true, 256},
        {100, true, 512},
        {0x7FFFFF, false, 0x900000},
        {0x800000, false, 0xA00000},
    };
    for (const auto& c : cases) {
        size_t bytes;
        uint32_t capacity;
        ASSERT_TRUE(QVStringComputeCapacity(c.needed, c.unicode, bytes, capacity));
        EXPECT_EQ(bytes, c.bytes) << c.needed;
        // Capacity counts characters, so UTF-16 storage has half as many as it has bytes.
        EXPECT_EQ(capacity, c.unicode ? c.bytes / 2 : c.bytes);
    }
    size_t bytes;
    uint32_t capacity;
    // A length this large is refused with an error pending, which has to be reset so that it does
    // not reach the checks after it.
    EXPECT_FALSE(QVStringComputeCapacity(0x7FFFFFFF, false, bytes, capacity));
    EXPECT_TRUE(QVErrorIsPending());
    QVErrorReset();

    // From empty: 128 bytes, and the 128th character grows the buffer to 256.
    Owned<QVStringRef> builder;
    ASSERT_TRUE(QVStringCreateMutable(0, builder.out()));
    EXPECT_EQ(Capacity(builder), 128u);
    // 127 characters leave one of the 128 places free, and the next append already grows the
    // buffer, so one place is always kept beyond the text.
    for (int i = 0; i < 127; ++i)
        ASSERT_TRUE(QVStringAppendNativeChar(builder, 'x'));
    EXPECT_EQ(Capacity(builder), 128u);
    ASSERT_TRUE(QVStringAppendNativeChar(builder, 'x'));
    EXPECT_EQ(Capacity(builder), 256u);
}

TEST_F(StringStorageTest, NumericCache) {
    Owned<QVStringRef> number(Native("42"));
    double value = 0;
    // The number is not parsed from the text; there is nothing to read until a value has been set.
    EXPECT_FALSE(QVStringGetNumericValue(number, value));
    EXPECT_TRUE(QVStringSetNumericValue(number, 42.0));
    EXPECT_TRUE(QVStringGetNumericValue(number, value));
    EXPECT_EQ(value, 42.0);
    Owned<QVStringRef> builder(Mutable("7"));
    // A mutable string refuses the value, as a later edit could leave a number that no longer
    // matches the text.
    EXPECT_FALSE(QVStringSetNumericValue(builder, 7.0));
    EXPECT_FALSE(QVStringGetNumericValue(builder, value));
}

TEST_F(StringStorageTest, Reversed) {
    struct Case {
        std::u16string units;
        std::u16string reversed;
    };
    const Case cases[] = {
        {u"abc", u"cba"},
        {u"a", u"a"},
        {u"ab\u03B1", u"\u03B1ba"},
        {u"xe\u0301y", u"ye\u0301x"},        // the mark stays after its letter
        {u"a\U0001F600b", u"b\U0001F600a"},  // the pair stays in order
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> string, reversed;
        // The storage follows the content here, so the ASCII rows are reversed as native text and
        // the others as UTF-16.
        ASSERT_TRUE(QVStringCreateWithChars(c.units.data(), c.units.size(), string.out()));
        ASSERT_TRUE(QVStringCopyReversed(string, reversed.out()));
        EXPECT_EQ(Units(reversed), c.reversed);
        EXPECT_EQ(Units(string), c.units);
    }
}

TEST_F(StringStorageTest, KindOperations) {
    Owned<QVStringRef> native(Native("ab")), wide(Unicode(u"ab"));
    Owned<QVStringRef> description;
    ASSERT_TRUE(QVValueCopyDescription(native, description.out()));
    // The description puts quotes around the text, so it is two characters longer than the string.
    EXPECT_EQ(Units(description), u"\"ab\"");
    EXPECT_TRUE(QVValueIsEqualTo(native, wide));
    // Strings that are equal across storage forms must hash alike, or a lookup by hash would miss
    // one of them.
    EXPECT_EQ(QVValueHash(native), QVValueHash(wide));
    Owned<QVStringRef> greek(Unicode(u"\u03B1")), greek_description;
    ASSERT_TRUE(QVValueCopyDescription(greek, greek_description.out()));
    EXPECT_EQ(Units(greek_description), u"\"\u03B1\"");
}

}  // namespace
