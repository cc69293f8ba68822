/*
 * Checks the binary reading and writing primitives from both sides: fixed bytes are compared with
 * stored vectors or bytes built by hand, and whatever is written is read back and compared again.
 * The helpers build strings, names and values, run a write on a fresh memory writer and hand back
 * the bytes. Later tests repeat the same fields on memory, plain and buffered handles, placing
 * them about a buffer's end or the data's end, where a faster path must answer as single fields
 * do. Two globals steer the calls, gQVSwapBytes for byte order and gQVAbortRequested for a
 * requested stop, so a test that changes one has to put it back before other code reads or writes.
 */
#include "engine/objects/io_primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/objects/script_key.h"
#include "engine/platform/io_handle.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/memory_testing.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// The helpers check with EXPECT rather than ASSERT, because a fatal assertion expands to a bare
// return and will not compile in a function that returns a value. After a failed creation they
// therefore still return, and the caller goes on with whatever the reference holds.
class IOPrimitivesTest : public ObjectModelTest {
protected:
    // The length comes from strlen, so the text ends at its first zero byte and cannot hold one.
    // High bytes are taken in the native set: "caf\xE9" is four characters in four bytes.
    static QVAutoStringRef Native(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithNativeChars(text, std::strlen(text), string.Out()));
        return string;
    }
    // Takes the same text as UTF-8, where the last letter of "caf\xC3\xA9" is two bytes, so the
    // byte count passed is 5 for a string of four characters.
    static QVAutoStringRef Utf8(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false,
                                            string.Out()));
        return string;
    }
    static QVAutoNameRef Name(const char* text) {
        QVAutoNameRef name;
        // The string made by Utf8 is a temporary that lives until the end of this full expression,
        // which covers the call.
        EXPECT_TRUE(QVNameCreate(Utf8(text), name.Out()));
        return name;
    }
    // Each call gets its own writer, so the bytes returned are those of this one write, starting
    // at position 0. The status must be OK; a write that is meant to fail has to use a
    // MemoryWriter directly, as the test of unsupported kinds does. A failed status is reported
    // and the bytes written so far are still returned.
    static std::string Written(const std::function<QVIOStatus(QVIOHandle*)>& write) {
        MemoryWriter out;
        EXPECT_EQ(write(out.Get()), kQVIOStatusOk);
        return out.Bytes();
    }
    static std::string ValueBytes(QVValueRef value) {
        return Written([&](QVIOHandle* h) { return QVIOWriteValue(value, h); });
    }
};

TEST_F(IOPrimitivesTest, CompactLengthsTakeOneWordUpTo16383) {
    // The values lie on both sides of 16384 and of 32768, and end with 0x7FFFFFFF, the largest
    // length 31 bits can hold. The vector is looked up by the number itself, so a new value here
    // needs a vector named compact- and that number.
    for (uint32_t n : {0u, 1u, 16383u, 16384u, 32768u, 100000u, 0x7FFFFFFFu}) {
        std::string bytes = Written([&](QVIOHandle* h) { return QVIOWriteCompactLength(n, h); });
        EXPECT_EQ(Hex(bytes), Hex(Vector("compact-" + std::to_string(n)))) << n;
        MemoryReader in(bytes);
        uint32_t length = 0;
        EXPECT_EQ(QVIOReadCompactLength(length, in.Get()), kQVIOStatusOk);
        EXPECT_EQ(length, n);
        // Being at the end shows that the reader took as many bytes as the writer made, which a
        // right length alone would not show.
        EXPECT_TRUE(in.AtEnd());
    }
    // A single word with the top bit clear holds up to 32767.
    MemoryReader in(std::string("\x7F\xFF", 2));
    uint32_t length = 0;
    // The word 0x7FFF is read as 32767, so the reader has to decide by the top bit of the word and
    // not by comparing the length with 16383.
    EXPECT_EQ(QVIOReadCompactLength(length, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(length, 32767u);
}

TEST_F(IOPrimitivesTest, PrefixedBytesSaturateTheirPrefix) {
    std::string text;
    // The text repeats the alphabet, 300 characters in all, so that bytes dropped or shifted at
    // the front or in the middle change what is compared.
    for (int i = 0; i < 300; ++i)
        text += char('a' + i % 26);
    for (uint32_t width : {1u, 2u, 4u}) {
        for (bool terminated : {true, false}) {
            // A one-byte prefix can say 255 at most, so 254 and 255 lie about its limit, with and
            // without a terminator, and 300 is beyond it. The two wider prefixes hold every length
            // in the list.
            for (uint32_t length : {0u, 5u, 254u, 255u, 300u}) {
                std::string name = "prefixed-" + std::to_string(width) +
                                   (terminated ? "-z-" : "-n-") + std::to_string(length);
                std::string bytes = Written([&](QVIOHandle* h) {
                    return QVIOWritePrefixedBytes(text.data(), length, h, width, terminated);
                });
                EXPECT_EQ(Hex(bytes), Hex(Vector(name))) << name;
                MemoryReader in(bytes);
                char* read = nullptr;
                // Starts at a count that no case expects, so a read that succeeds without setting
                // it, as might happen for length 0, is noticed.
                uint32_t count = 99;
                ASSERT_EQ(QVIOReadPrefixedBytes(read, count, in.Get(), width, terminated, false),
                          kQVIOStatusOk)
                    << name;
                // The text expected is worked out from the size of the output, so it also fits a
                // prefix that cut the text short. With width 2, a terminator and length 5 the
                // output is 8 bytes, and 8 - 2 - 1 leaves 5 characters. For length 0 no terminator
                // is taken off, as an empty text is its prefix alone.
                size_t kept = bytes.size() - width - (terminated && length != 0 ? 1 : 0);
                EXPECT_EQ(std::string(read == nullptr ? "" : read, count), text.substr(0, kept))
                    << name;
                EXPECT_TRUE(in.AtEnd()) << name;
                // The block read belongs to the caller, and each round has to free its own before
                // the pointer goes out of scope.
                QVMemoryDeallocate(read);
            }
        }
    }
    // Another width writes nothing and reads nothing.
    EXPECT_EQ(Written([&](QVIOHandle* h) { return QVIOWritePrefixedBytes("x", 1, h, 3, true); }),
              "");
    // There are three bytes to read here, so the null pointer and the zero count come from the
    // width and not from running out of data. The status is OK all the same: a caller cannot tell
    // from it that the width was refused.
    MemoryReader in("abc");
    char* read = nullptr;
    uint32_t count = 9;
    EXPECT_EQ(QVIOReadPrefixedBytes(read, count, in.Get(), 3, true, false), kQVIOStatusOk);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(IOPrimitivesTest, StringFormsRoundTrip) {
    QVAutoStringRef cafe = Utf8("caf\xC3\xA9");
    // Each case pairs a writer with the reader that takes the same flags and prefix width. The
    // layout is not marked in the bytes, so a reader given other flags than the writer had would
    // take them for something else.
    struct Case {
        const char* vector;
        std::function<QVIOStatus(QVIOHandle*)> write;
        std::function<QVIOStatus(QVIOHandle*, QVStringRef&)> read;
    } cases[] = {
        {"string-native-cafe", [&](QVIOHandle* h) { return QVIOWriteString(cafe, h, false, 2); },
         [](QVIOHandle* h, QVStringRef& s) { return QVIOReadString(s, h, false, 2, false); }},
        {"string-unicode-cafe", [&](QVIOHandle* h) { return QVIOWriteString(cafe, h, true, 2); },
         [](QVIOHandle* h, QVStringRef& s) { return QVIOReadString(s, h, true, 2, false); }},
        {"string-legacy-wide-Abe",
         [&](QVIOHandle* h) { return QVIOWriteLegacyString(Utf8("Ab\xC3\xA9"), h, true, 2); },
         [](QVIOHandle* h, QVStringRef& s) { return QVIOReadLegacyString(s, h, true, 2, false); }},
    };
    for (const Case& c : cases) {
        std::string bytes = Written(c.write);
        EXPECT_EQ(Hex(bytes), Hex(Vector(c.vector))) << c.vector;
        MemoryReader in(bytes);
        QVAutoStringRef back;
        ASSERT_EQ(c.read(in.Get(), back.Out()), kQVIOStatusOk) << c.vector;
        // The expected text is chosen by the vector's name: the one that contains "Abe" holds the
        // three-letter text, the other two hold the four-letter one. Renaming a vector can
        // therefore change what its case expects.
        QVAutoStringRef expected = std::string(c.vector).find("Abe") != std::string::npos
                                       ? Utf8("Ab\xC3\xA9")
                                       : Utf8("caf\xC3\xA9");
        EXPECT_TRUE(QVStringIsEqualTo(back, expected, kQVStringCompareExact)) << c.vector;
        EXPECT_TRUE(in.AtEnd());
    }
    // The empty string is a zero prefix alone, and reads back empty.
    std::string empty =
        Written([](QVIOHandle* h) { return QVIOWriteString(kQVEmptyString, h, false, 2); });
    // The two bytes are the width-2 prefix with value 0. No terminator follows, unlike a C string
    // with text in it, where the prefix counts one.
    EXPECT_EQ(empty, std::string(2, '\0'));
    MemoryReader in(empty);
    QVAutoStringRef back;
    EXPECT_EQ(QVIOReadString(back.Out(), in.Get(), false, 2, false), kQVIOStatusOk);
    EXPECT_TRUE(QVStringIsEmpty(back));
}

TEST_F(IOPrimitivesTest, UnicodeFormIsTheUTF8OfEveryStorage) {
    // Native ASCII goes out as it is stored; a native high byte and UTF-16 text are converted.
    // Each is a compact length and the UTF-8 bytes.
    struct Case {
        // The expected bytes are spelled out by hand and not produced by the library's own
        // conversion. In "native-high" four stored characters become five bytes, as 0xE9 turns
        // into C3 A9; in "wide" one three-byte character, a space and a letter also make five.
        const char* label;
        QVAutoStringRef text;
        std::string utf8;
    } cases[] = {
        {"ascii", Native("plain name 12"), "plain name 12"},
        {"empty", Native(""), ""},
        {"native-high", Native("caf\xE9"), "caf\xC3\xA9"},
        {"wide", Utf8("\xE4\xB8\xAD x"), "\xE4\xB8\xAD x"},
    };
    for (const Case& c : cases) {
        std::string bytes =
            Written([&](QVIOHandle* h) { return QVIOWriteString(c.text, h, true, 2); });
        // The length counts UTF-8 bytes, not characters: "native-high" must be preceded by 5 and
        // not by 4. It is written by the compact-length primitive, so this test leaves that form
        // to the test that fixes it.
        std::string length = Written(
            [&](QVIOHandle* h) { return QVIOWriteCompactLength(uint32_t(c.utf8.size()), h); });
        EXPECT_EQ(Hex(bytes), Hex(length + c.utf8)) << c.label;
    }
}

// Texts of every length write their compact length and then their bytes, as the two writes
// would, in either byte order and scrambled under a key; each reads back.
TEST_F(IOPrimitivesTest, UnicodeTextsOfEveryLengthAreTheirLengthThenTheirBytes) {
    QVAutoDataRef key;
    ASSERT_TRUE(QVDataCreateWithBytes("k3y\x01\x02\x03\x04\x05", 8, key.Out()));
    // A one-word length and 62 bytes of text make 64 bytes in all, so 61 to 64 lie closely about
    // that total. 0x3FFF and 0x4000 are 16383 and 16384, the two sides of the point where the
    // compact length outgrows one word.
    const size_t lengths[] = {0, 1, 2, 61, 62, 63, 64, 200, 0x3FFF, 0x4000};
    for (size_t length : lengths) {
        for (bool swap : {true, false}) {
            for (bool keyed : {false, true}) {
                SCOPED_TRACE(testing::Message() << length << (swap ? " swapped" : " native")
                                                << (keyed ? " keyed" : " plain"));
                std::string text(length, 'x');
                // Every character is a letter, which matters because Native measures with strlen:
                // a zero byte would shorten the string and break the match with the length used
                // below.
                for (size_t i = 0; i < length; ++i)
                    text[i] = char('a' + i % 26);
                QVAutoStringRef string = Native(text.c_str());
                gQVSwapBytes = swap;
                // The scope lasts to the end of the round, so the combined write, the two separate
                // writes and the read all run under the same key. Without a key a null is passed,
                // and the plain rounds use the same calls.
                QVScriptKeyScope scope(keyed ? key.Get() : nullptr);
                std::string bytes =
                    Written([&](QVIOHandle* h) { return QVIOWriteString(string, h, true, 2); });
                // Builds the expected bytes with two separate calls, first the length and then the
                // text through the scrambling writer. The text is tried only if the length went
                // out, so the first failure is the status that Written sees.
                std::string expected = Written([&](QVIOHandle* h) {
                    QVIOStatus status = QVIOWriteCompactLength(uint32_t(length), h);
                    return status == kQVIOStatusOk
                               ? QVIOWriteScrambled(text.data(), uint32_t(length), h)
                               : status;
                });
                EXPECT_EQ(bytes, expected);
                MemoryReader in(bytes);
                QVAutoStringRef back;
                EXPECT_EQ(QVIOReadString(back.Out(), in.Get(), true, 2, false), kQVIOStatusOk);
                EXPECT_TRUE(QVStringIsEqualTo(back, string, kQVStringCompareExact));
                // Byte order is global and would otherwise stay at host order after the second
                // pass of the swap loop. Only non-fatal checks stand between the change and this
                // line, so it is reached even when one fails.
                gQVSwapBytes = true;
            }
        }
    }
}

// No name, the empty name and the empty text write what an empty text of their own writes, in
// both forms; a name writes its text.
TEST_F(IOPrimitivesTest, EmptyNamesAndTextsAreThoseOfAnyEmptyText) {
    // This empty text is made by the ordinary creation call and serves as the reference for the
    // shared constants kQVEmptyString and kQVEmptyName and for null.
    QVAutoStringRef own_empty = Native("");
    QVAutoNameRef named = Name("card 1");
    for (bool unicode : {true, false}) {
        SCOPED_TRACE(unicode ? "unicode" : "native");
        // The reference is written once for each form, since the empty text is compared within one
        // form and not across the two.
        std::string empty =
            Written([&](QVIOHandle* h) { return QVIOWriteString(own_empty, h, unicode, 2); });
        struct Case {
            const char* label;
            std::function<QVIOStatus(QVIOHandle*)> write;
            // For the four empty cases this is the reference above; for the name it is the output
            // of writing the name's own string. A name therefore has no mark in the bytes that
            // sets it apart from a string.
            std::string expected;
        } cases[] = {
            {"no name", [&](QVIOHandle* h) { return QVIOWriteName(nullptr, h, unicode, 2); },
             empty},
            {"empty name",
             [&](QVIOHandle* h) { return QVIOWriteName(kQVEmptyName, h, unicode, 2); }, empty},
            {"no text", [&](QVIOHandle* h) { return QVIOWriteString(nullptr, h, unicode, 2); },
             empty},
            {"empty text",
             [&](QVIOHandle* h) { return QVIOWriteString(kQVEmptyString, h, unicode, 2); }, empty},
            {"a name", [&](QVIOHandle* h) { return QVIOWriteName(named, h, unicode, 2); },
             Written([&](QVIOHandle* h) {
                 return QVIOWriteString(QVNameGetString(named), h, unicode, 2);
             })},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Hex(Written(c.write)), Hex(c.expected)) << c.label;
        if (unicode) {
            // Hex gives two upper-case digits and a space for each byte, so expected text ends in
            // a space. The two zero bytes are the compact length 0.
            EXPECT_EQ(Hex(empty), "00 00 ");
        }
    }
}

TEST_F(IOPrimitivesTest, NativeTextReadWithMappingComesFromTheMacSet) {
    // Mac 0x8E is e acute; the native set has it at 0xE9.
    std::string bytes("\x00\x03\x8E\x41\x00", 5);
    // The five bytes are a two-byte prefix of 3, two characters and a zero terminator, which the
    // prefix counts. With mapping on, only 0x8E changes; 0x41 is the same letter in both sets and
    // shows that plain ASCII passes through.
    for (bool translate : {false, true}) {
        MemoryReader in(bytes);
        char* text = nullptr;
        ASSERT_EQ(QVIOReadCString(text, in.Get(), 2, translate), kQVIOStatusOk);
        EXPECT_EQ(std::string(text), translate ? "\xE9\x41" : "\x8E\x41");
        QVMemoryDeallocate(text);
    }
}

// A file may hold any byte where the terminator belongs: the text still ends there, within its
// block (a reader's strlen ran past the block before).
TEST_F(IOPrimitivesTest, ACStringEndsAtItsStoredTerminatorWhateverByteItIs) {
    // The prefix is again 3, so 0x41 and 0x42 are the text and 0x43 stands in the terminator's
    // place. The reader has to put a zero there itself, or the result would be "ABC" followed by
    // whatever lies after the block.
    std::string bytes("\x00\x03\x41\x42\x43", 5);
    MemoryReader in(bytes);
    char* text = nullptr;
    ASSERT_EQ(QVIOReadCString(text, in.Get(), 2, false), kQVIOStatusOk);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "AB");
    QVMemoryDeallocate(text);
}

// Every character both sets share, as iconv converts it (stream_vectors.py lists them).
TEST_F(IOPrimitivesTest, MacTablesAgreeWithIconv) {
    // Each vector is a flat list of byte pairs, the code in the first set and then the code it
    // maps to, so the same loop checks both directions.
    for (auto [vector, table] : {std::pair{"mac-table", QVMacToNativeTable},
                                 std::pair{"native-table", QVNativeToMacTable}}) {
        std::string pairs = Vector(vector);
        ASSERT_EQ(pairs.size() % 2, 0u);
        // More than 300 bytes means more than 150 pairs. Without this an empty or shortened vector
        // would let the loop pass with little or nothing checked.
        EXPECT_GT(pairs.size(), 300u);
        // The casts to uint8_t are needed because char may be signed: a code such as 0x8E would
        // otherwise index the table with a negative number.
        for (size_t i = 0; i < pairs.size(); i += 2)
            EXPECT_EQ(table[uint8_t(pairs[i])], uint8_t(pairs[i + 1]))
                << vector << " " << int(uint8_t(pairs[i]));
    }
}

TEST_F(IOPrimitivesTest, TaggedValuesHaveTheirLayouts) {
    QVAutoNumberRef seven, minus_two, one, half, three;
    ASSERT_TRUE(QVNumberCreateWithInteger(7, seven.Out()));
    ASSERT_TRUE(QVNumberCreateWithInteger(-2, minus_two.Out()));
    ASSERT_TRUE(QVNumberCreateWithReal(1.0, one.Out()));
    ASSERT_TRUE(QVNumberCreateWithReal(0.5, half.Out()));
    ASSERT_TRUE(QVNumberCreateWithInteger(3, three.Out()));
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes("\x01\x02\xFF", 3, data.Out()));
    // Keys are names even when they look like numbers. Whether an array is written as a sequence
    // or with its keys follows from those names, as the next arrays show: "1", "2", "3" make a
    // sequence, while "4" alone has the right look but not the right value and stays keyed.
    auto array = [](std::vector<std::pair<const char*, QVValueRef>> elements) {
        QVAutoArrayRef made;
        EXPECT_TRUE(QVArrayCreateMutable(made.Out()));
        for (auto& [key, value] : elements)
            EXPECT_TRUE(QVArrayStoreValue(made, true, Name(key), value));
        return made;
    };
    QVAutoArrayRef sequence = array({{"1", Utf8("a")}, {"2", Utf8("b")}, {"3", three}});
    QVAutoArrayRef keyed = array({{"4", Utf8("x")}});
    QVAutoArrayRef inner = array({{"1", Utf8("x")}});
    QVAutoArrayRef flag = array({{"k", kQVTrue}});
    // Puts a sequence and a keyed array inside a sequence, so the writer has to choose the layout
    // anew at each level and the reader has to return to the outer array after each inner one.
    QVAutoArrayRef nested = array({{"1", inner}, {"2", flag}});
    QVAutoProperListRef list, empty_list;
    QVAutoNumberRef list_one;
    QVAutoStringRef x = Utf8("x"), cafe = Utf8("caf\xC3\xA9");
    QVAutoNameRef ab = Name("ab");
    ASSERT_TRUE(QVProperListCreate(nullptr, 0, empty_list.Out()));
    ASSERT_TRUE(QVNumberCreateWithInteger(1, list_one.Out()));
    // The list is created from plain pointers, while the auto references above own the elements
    // and outlive the creation call. The empty list among them checks a list nested in a list.
    QVValueRef items[] = {list_one.Get(), x.Get(), empty_list.Get()};
    ASSERT_TRUE(QVProperListCreate(items, 3, list.Out()));
    struct Case {
        const char* vector;
        QVValueRef value;
    } cases[] = {
        {"value-null", kQVNull},
        {"value-false", kQVFalse},
        {"value-true", kQVTrue},
        {"value-integer-7", seven},
        {"value-integer-minus-2", minus_two},
        {"value-real-1", one},
        {"value-real-half", half},
        {"value-empty-name", kQVEmptyName},
        {"value-name-ab", ab},
        {"value-empty-string", kQVEmptyString},
        {"value-string-cafe", cafe},
        {"value-empty-data", kQVEmptyData},
        {"value-data", data},
        {"value-empty-array", kQVEmptyArray},
        {"value-sequence", sequence},
        {"value-keyed-4", keyed},
        {"value-nested", nested},
        {"value-empty-list", empty_list},
        {"value-list", list},
    };
    // Each value is checked in four ways: its bytes match the vector, the reader uses them up, the
    // result has the same type code, and writing the result again gives the same bytes. The last
    // stands in for a comparison of contents that works for every kind.
    for (const Case& c : cases) {
        std::string bytes = ValueBytes(c.value);
        EXPECT_EQ(Hex(bytes), Hex(Vector(c.vector))) << c.vector;
        MemoryReader in(bytes);
        QVAutoValueRef back;
        ASSERT_EQ(QVIOReadValue(back.Out(), in.Get()), kQVIOStatusOk) << c.vector;
        EXPECT_TRUE(in.AtEnd()) << c.vector;
        EXPECT_EQ(QVValueGetTypeCode(back), QVValueGetTypeCode(c.value)) << c.vector;
        EXPECT_EQ(Hex(ValueBytes(back)), Hex(bytes)) << c.vector;
        // Every shorter input fails cleanly.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            MemoryReader part(bytes.substr(0, cut));
            // The auto reference takes charge of anything a failed read might leave in it, so the
            // many failing rounds need no release of their own.
            QVAutoValueRef partial;
            EXPECT_NE(QVIOReadValue(partial.Out(), part.Get()), kQVIOStatusOk) << c.vector << cut;
        }
    }
}

TEST_F(IOPrimitivesTest, ArraysAreSequencesOnlyForTheKeysOneToCount) {
    QVAutoArrayRef gap, cased;
    ASSERT_TRUE(QVArrayCreateMutable(gap.Out()));
    // Three elements with the keys 1, 2 and 4: the last key is greater than the count, so the
    // array is not a sequence although all its keys are whole numbers.
    for (const char* key : {"1", "2", "4"})
        ASSERT_TRUE(QVArrayStoreValue(gap, true, Name(key), kQVTrue));
    std::string bytes = ValueBytes(gap);
    // Only the first five bytes are compared, the tag 0D of a keyed array and the count 3 in four
    // bytes. The elements after them are left out of this check.
    EXPECT_EQ(Hex(bytes.substr(0, 5)), "0D 00 00 00 03 ");

    ASSERT_TRUE(QVArrayCreateMutable(cased.Out()));
    // Stores two keys that differ in case alone. They must stay two elements when stored and when
    // read back; a reader that ignored case would return one element, or the wrong value for
    // "KEY".
    ASSERT_TRUE(QVArrayStoreValue(cased, true, Name("Key"), kQVTrue));
    ASSERT_TRUE(QVArrayStoreValue(cased, true, Name("KEY"), kQVFalse));
    ASSERT_EQ(QVArrayGetCount(cased), 2u);
    MemoryReader in(ValueBytes(cased));
    QVAutoValueRef back;
    ASSERT_EQ(QVIOReadValue(back.Out(), in.Get()), kQVIOStatusOk);
    auto array = static_cast<QVArrayRef>(back.Get());
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    QVValueRef element = nullptr;
    ASSERT_TRUE(QVArrayFetchValue(array, true, Name("KEY"), element));
    // Compares pointers, not contents: the value read must be the shared kQVFalse itself.
    EXPECT_EQ(element, kQVFalse);
}

TEST_F(IOPrimitivesTest, AnUnsupportedKindFailsAfterWhatWasWritten) {
    QVAutoArrayRef array;
    ASSERT_TRUE(QVArrayCreateMutable(array.Out()));
    ASSERT_TRUE(QVArrayStoreValue(array, true, Name("1"), kQVTrue));
    // This list is of another kind than the QVProperList values that are written elsewhere in
    // these tests, and value writing has no tag for it. It is put second so that something has
    // been written before the failure.
    ASSERT_TRUE(QVArrayStoreValue(array, true, Name("2"), kQVEmptyList));
    MemoryWriter out;
    EXPECT_EQ(QVIOWriteValue(array, out.Get()), kQVIOStatusError);
    // What is left is the sequence tag 0C, the count 2 in four bytes and the value 02 of the first
    // element. The writer does not take back its output on failure, so a caller that gets an error
    // holds a partial value and must discard it.
    EXPECT_EQ(Hex(out.Bytes()), "0C 00 00 00 02 02 ");
}

// Lengths and counts the rest of the input cannot hold fail before anything is sized from
// them, and so does nesting past the limit.
TEST_F(IOPrimitivesTest, OversizedAndDeepInputsFailCleanly) {
    // Lengths are given explicitly because the texts contain zero bytes. In the keyed case the
    // four bytes after the count hold just one element, the key "a" behind its length 1 and a
    // one-byte value. In the list case 0x40000000 elements of 4 bytes come to 2^32 bytes, which is
    // 0 in 32-bit arithmetic, so a size worked out that way would look small.
    const std::string cases[] = {
        std::string("\x0A\x7F\xFF\xFF\xFF\x01", 6),              // data
        std::string("\x08\xFF\xFF\xFF\xFF", 5),                  // string of 2^31 - 1
        std::string("\x0C\xFF\xFF\xFF\xFF\x00", 6),              // sequence
        std::string("\x0D\x00\x00\x00\x02\x00\x01\x61\x00", 9),  // keyed, 2 elements in 4 bytes
        std::string("\x0F\x40\x00\x00\x00", 5),                  // list
        std::string("\x10", 1),                                  // no such tag
    };
    for (const std::string& bytes : cases) {
        MemoryReader in(bytes);
        QVAutoValueRef value;
        // The reset comes after the input was copied and the reader made, so the largest request
        // measured below is that of the read alone. It stays under 1024 bytes although the inputs
        // claim up to 2^31 - 1 bytes.
        QVMemoryResetLargestRequest();
        EXPECT_EQ(QVIOReadValue(value.Out(), in.Get()), kQVIOStatusError) << Hex(bytes);
        EXPECT_LT(QVMemoryLargestRequest(), 1024u) << Hex(bytes);
    }
    // The expected result follows kQVIOMaximumNesting, with the limit itself still allowed. The
    // three depths cover both sides only while the limit is 999 or 1000; if it moves further, they
    // have to move with it.
    for (uint32_t depth : {999u, 1000u, 1001u}) {
        std::string bytes;
        // Each level is five bytes, the tag of a sequence and a count of 1, and a single byte at
        // the end is the innermost value. Depth 1000 is thus 5001 bytes of well-formed input, so
        // nothing but the nesting can make it fail.
        for (uint32_t i = 0; i < depth; ++i)
            bytes += std::string("\x0C\x00\x00\x00\x01", 5);
        bytes += '\x00';
        MemoryReader in(bytes);
        QVAutoValueRef value;
        EXPECT_EQ(QVIOReadValue(value.Out(), in.Get()),
                  depth <= kQVIOMaximumNesting ? kQVIOStatusOk : kQVIOStatusError)
            << depth;
    }
    // A prefixed string longer than what is left.
    MemoryReader in(std::string("\x00\x00\x10\x00xyz", 7));
    // The four-byte prefix says 0x1000, which is 4096, and only three bytes follow it.
    char* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(QVIOReadPrefixedBytes(bytes, length, in.Get(), 4, true, false), kQVIOStatusError);
}

TEST_F(IOPrimitivesTest, IntegersFollowTheSwapSwitch) {
    // The other tests rely on this setting without naming it: their expected bytes are big-endian.
    EXPECT_TRUE(gQVSwapBytes);  // engine open turns it on
    EXPECT_EQ(Hex(Written([](QVIOHandle* h) { return QVIOWriteUInt32(0x01020304, h); })),
              "01 02 03 04 ");
    gQVSwapBytes = false;
    // With the switch off, the value leaves in the host's own order, and the expected 02 01 holds
    // on a little-endian machine.
    EXPECT_EQ(Hex(Written([](QVIOHandle* h) { return QVIOWriteUInt16(0x0102, h); })), "02 01 ");
    gQVSwapBytes = true;
    std::string bytes = Written([](QVIOHandle* h) {
        QVIOStatus status = QVIOWriteInt16(-2, h);
        // Fields of 2, 1, 4 and 6 bytes follow each other without padding, 13 bytes in all. Each
        // is written only if the one before succeeded, so the status returned is that of the first
        // failure.
        if (status == kQVIOStatusOk) status = QVIOWriteInt8(-3, h);
        if (status == kQVIOStatusOk) status = QVIOWriteInt32(-4, h);
        if (status == kQVIOStatusOk) status = QVIOWriteColor({0x0102, 0x0304, 0x0506}, h);
        return status;
    });
    EXPECT_EQ(Hex(bytes), "FF FE FD FF FF FF FC 01 02 03 04 05 06 ");
    MemoryReader in(bytes);
    int16_t a;
    int8_t b;
    int32_t c;
    QVColor color;
    // The reads must come in the order of the writes, as nothing in the bytes names a field or its
    // width.
    EXPECT_EQ(QVIOReadInt16(a, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadInt8(b, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadInt32(c, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(QVIOReadColor(color, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, -4);
    // Blue is the last field, so its value also shows that everything before it took the right
    // number of bytes.
    EXPECT_EQ(color.blue, 0x0506);
    EXPECT_EQ(Hex(Written([](QVIOHandle* h) { return QVIOWriteFloat64(1.0, h); })),
              Hex(Vector("primitive-float64-1")));
    EXPECT_EQ(Hex(Written([](QVIOHandle* h) { return QVIOWriteFloat32(1.5f, h); })),
              Hex(Vector("primitive-float32-1.5")));
}

}  // namespace

// Record fields through the buffered handle of stack files: the bytes are those of a plain
// writer, also where fields straddle a buffer's end, and every read gets its value back.
TEST_F(IOPrimitivesTest, FieldsThroughABufferedHandleAreThoseOfAPlainOne) {
    // 17 bytes a round, so that fields of each width meet the buffer's end.
    constexpr uint32_t kRounds = 3 * QVBufferedIOHandle::kCapacity / 17 + 5;
    auto write = [](QVIOHandle* h) {
        QVIOStatus status = kQVIOStatusOk;
        for (uint32_t i = 0; i < kRounds && status == kQVIOStatusOk; ++i) {
            status = QVIOWriteUInt8(uint8_t(i), h);
            // The product is cut to 16 bits and wraps from round 9363 on, where i * 7 passes
            // 65535. The read below applies the same cast, so the wrapped value is what it
            // expects.
            if (status == kQVIOStatusOk) status = QVIOWriteUInt16(uint16_t(i * 7), h);
            if (status == kQVIOStatusOk) status = QVIOWriteInt32(-int32_t(i), h);
            if (status == kQVIOStatusOk) status = QVIOWriteInt16(int16_t(-int32_t(i % 300)), h);
            if (status == kQVIOStatusOk) status = QVIOWriteFloat64(i / 4.0, h);
        }
        return status;
    };
    const std::string expected = Written(write);
    // The buffered handle wraps the memory writer, and from here on the test uses and closes only
    // the outer one.
    QVIOHandle* buffered = new QVBufferedIOHandle(QVIOCreateMemoryWriter());
    ASSERT_EQ(write(buffered), kQVIOStatusOk);
    // A field read back over the bytes still only in the buffer.
    ASSERT_EQ(QVIOSeekSet(int64_t(expected.size()) - 8, buffered), kQVIOStatusOk);
    double last = 0;
    ASSERT_EQ(QVIOReadFloat64(last, buffered), kQVIOStatusOk);
    // Exact comparison is right here, because a division by 4 loses nothing in a double for
    // numbers of this size.
    EXPECT_EQ(last, (kRounds - 1) / 4.0);
    // The flush has to come before the length and the bytes are looked at, so that all that was
    // written has left the buffer.
    ASSERT_EQ(QVIOFlush(buffered), kQVIOStatusOk);
    ASSERT_EQ(buffered->GetLength(), expected.size());
    // Wrapped in EXPECT_TRUE, so a mismatch does not print both sides, which are several buffers
    // long.
    EXPECT_TRUE(std::memcmp(buffered->GetBuffer(), expected.data(), expected.size()) == 0);
    buffered->Close();

    QVIOHandle* in =
        new QVBufferedIOHandle(QVIOCreateMemoryReader(expected.data(), expected.size()));
    for (uint32_t i = 0; i < kRounds; ++i) {
        // The variables are cleared in each round, so a read that reports success without storing
        // anything cannot pass on the value of the round before.
        uint8_t a = 0;
        uint16_t b = 0;
        int32_t c = 0;
        int16_t d = 0;
        double e = 0;
        ASSERT_EQ(QVIOReadUInt8(a, in), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadUInt16(b, in), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadInt32(c, in), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadInt16(d, in), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadFloat64(e, in), kQVIOStatusOk) << i;
        ASSERT_TRUE(a == uint8_t(i) && b == uint16_t(i * 7) && c == -int32_t(i) &&
                    d == int16_t(-int32_t(i % 300)) && e == i / 4.0)
            << i;
    }
    // Past the end a field is a failed read; so is every read once a stop is asked for.
    uint16_t word = 0;
    EXPECT_EQ(QVIOReadUInt16(word, in), kQVIOStatusError);
    ASSERT_EQ(QVIOSeekSet(0, in), kQVIOStatusOk);
    gQVAbortRequested = true;
    EXPECT_EQ(QVIOReadUInt16(word, in), kQVIOStatusError);
    // Cleared before the next read, which must then succeed on the same handle: a requested stop
    // fails the reads made while it is set and leaves no lasting mark. Round 0 is 17 zero bytes,
    // so the word at the start is 0.
    gQVAbortRequested = false;
    EXPECT_EQ(QVIOReadUInt16(word, in), kQVIOStatusOk);
    EXPECT_EQ(word, 0u);
    in->Close();
}

// A run of 16-bit fields is the bytes of the fields written one by one, on a memory writer as
// it grows and on a buffered handle where the run meets the buffer's end; a handle that takes
// no write fails the run.
TEST_F(IOPrimitivesTest, ARunOfWordsIsTheWordsOneByOne) {
    std::vector<uint16_t> values;
    // The high byte is 0x80 + i and the low byte 1 + 2i, so word 0 is 80 01 and word 39 is A7 4F.
    // The two bytes of a word differ throughout, which makes a missed or doubled swap visible.
    for (uint32_t i = 0; i < 40; ++i)
        values.push_back(uint16_t(0x0102 * i + 0x8001));
    for (uint32_t count : {1u, 4u, 5u, 16u, 17u, 40u}) {
        SCOPED_TRACE(count);
        auto one_by_one = [&](QVIOHandle* h) {
            QVIOStatus status = kQVIOStatusOk;
            for (uint32_t i = 0; i < count && status == kQVIOStatusOk; ++i)
                status = QVIOWriteUInt16(values[i], h);
            return status;
        };
        // A lead that puts the run across the buffered handle's end.
        const uint32_t lead = QVBufferedIOHandle::kCapacity - 3;
        auto with_lead = [&](QVIOHandle* h, bool run) {
            QVIOStatus status = kQVIOStatusOk;
            for (uint32_t i = 0; i < lead && status == kQVIOStatusOk; ++i)
                status = QVIOWriteUInt8(uint8_t(i), h);
            if (status != kQVIOStatusOk) return status;
            // Both ways share the lead and differ only in how the words are written, so a
            // difference in the bytes can come only from the run.
            return run ? QVIOWriteUInt16Run(values.data(), count, h) : one_by_one(h);
        };
        EXPECT_EQ(Hex(Written(
                      [&](QVIOHandle* h) { return QVIOWriteUInt16Run(values.data(), count, h); })),
                  Hex(Written(one_by_one)));
        const std::string expected = Written([&](QVIOHandle* h) { return with_lead(h, false); });
        EXPECT_EQ(Written([&](QVIOHandle* h) { return with_lead(h, true); }), expected);
        QVIOHandle* buffered = new QVBufferedIOHandle(QVIOCreateMemoryWriter());
        ASSERT_EQ(with_lead(buffered, true), kQVIOStatusOk);
        ASSERT_EQ(QVIOFlush(buffered), kQVIOStatusOk);
        ASSERT_EQ(buffered->GetLength(), expected.size());
        EXPECT_TRUE(std::memcmp(buffered->GetBuffer(), expected.data(), expected.size()) == 0);
        buffered->Close();
        // This reader holds enough bytes for the run, so the error comes from the handle taking no
        // writes and not from a lack of room.
        MemoryReader in(expected);
        EXPECT_EQ(QVIOWriteUInt16Run(values.data(), count, in.Get()), kQVIOStatusError);
    }
}

// Numbers gathered into a run come out as the primitives write them one by one, in either
// byte order; an empty run writes nothing and a run the handle refuses fails.
TEST_F(IOPrimitivesTest, AFieldRunIsItsFieldsOneByOne) {
    // The width picks the primitive, 1, 2 or 4 bytes, and the value is cut to it.
    struct Field {
        uint32_t width;
        uint32_t value;
    };
    // The cases are 4, 7, 11 and 60 bytes long. In the second, one byte comes before a four-byte
    // number, so that number starts at an odd offset in the run; the values with all bits or the
    // top bit set would show a sign extended by mistake.
    const std::vector<std::vector<Field>> cases = {
        {{4, 0x01020304}},
        {{1, 0xFE}, {4, 0x8000000F}, {2, 0xABCD}},
        {{2, 0}, {2, 0xFFFF}, {1, 0}, {4, 0xFFFFFFFF}, {2, 0x0100}},
        // A card's pointer records: a tag and an id each, twelve to a run.
        {{1, 7}, {4, 1003}, {1, 7}, {4, 1004}, {1, 7}, {4, 1005}, {1, 7}, {4, 1006},
         {1, 7}, {4, 1007}, {1, 7}, {4, 1008}, {1, 7}, {4, 1009}, {1, 7}, {4, 1010},
         {1, 7}, {4, 1011}, {1, 7}, {4, 1012}, {1, 7}, {4, 1013}, {1, 7}, {4, 1014}},
    };
    for (bool swap : {true, false}) {
        gQVSwapBytes = swap;
        for (size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE(std::to_string(c) + (swap ? " swapped" : " host order"));
            auto one_by_one = [&](QVIOHandle* h) {
                QVIOStatus status = kQVIOStatusOk;
                for (const Field& field : cases[c]) {
                    if (status != kQVIOStatusOk) break;
                    status = field.width == 1   ? QVIOWriteUInt8(uint8_t(field.value), h)
                             : field.width == 2 ? QVIOWriteUInt16(uint16_t(field.value), h)
                                                : QVIOWriteUInt32(field.value, h);
                }
                return status;
            };
            auto as_run = [&](QVIOHandle* h) {
                QVIOFieldRun run;
                for (const Field& field : cases[c]) {
                    if (field.width == 1) run.PutUInt8(uint8_t(field.value));
                    if (field.width == 2) run.PutUInt16(uint16_t(field.value));
                    if (field.width == 4) run.PutUInt32(field.value);
                }
                // The run only gathers until this call; the handle gets nothing before it. The
                // second Write must then add nothing, which the comparison with one copy of the
                // fields proves: a run that kept its content would come out twice.
                QVIOStatus status = run.Write(h);
                // Written, the run is empty again.
                return status == kQVIOStatusOk ? run.Write(h) : status;
            };
            const std::string single = Written(one_by_one);
            EXPECT_EQ(Hex(Written(as_run)), Hex(single));
            // Through a stack file's buffer the same, runs that meet its end included.
            const uint32_t rounds = 2 * QVBufferedIOHandle::kCapacity / uint32_t(single.size()) + 3;
            QVIOHandle* buffered = new QVBufferedIOHandle(QVIOCreateMemoryWriter());
            for (uint32_t i = 0; i < rounds; ++i)
                ASSERT_EQ(as_run(buffered), kQVIOStatusOk) << i;
            ASSERT_EQ(QVIOFlush(buffered), kQVIOStatusOk);
            std::string expected;
            for (uint32_t i = 0; i < rounds; ++i)
                expected += single;
            ASSERT_EQ(buffered->GetLength(), expected.size());
            EXPECT_TRUE(std::memcmp(buffered->GetBuffer(), expected.data(), expected.size()) == 0);
            buffered->Close();
            // The fields are gathered as before and fail only when the run is written, since that
            // is the first time the handle is involved.
            MemoryReader in("");
            EXPECT_EQ(as_run(in.Get()), kQVIOStatusError);
        }
    }
    // The loop ends with host order set, so the swap is turned back on for whatever runs next.
    gQVSwapBytes = true;
    EXPECT_EQ(Written([](QVIOHandle* h) { return QVIOFieldRun().Write(h); }), "");
}

// Reading a run of 16-bit fields answers what reading them one by one answers: the values, or
// at the end of the data the same failure at the same position, through a memory reader and a
// buffered one where the run meets the buffer's end; a stop asked for fails it.
TEST_F(IOPrimitivesTest, ReadingARunOfWordsIsReadingThemOneByOne) {
    // The data is the lead and 20 words, 40 bytes, so it ends 37 bytes after the buffer's
    // capacity. Each word has 0x80 + i and then i, so neighbouring positions give different
    // values.
    const uint32_t lead = QVBufferedIOHandle::kCapacity - 3;
    std::string bytes(lead, '\x5A');
    for (uint32_t i = 0; i < 20; ++i) {
        bytes += char(0x80 + i);
        bytes += char(i);
    }
    struct Case {
        const char* what;
        uint64_t at;
        uint32_t count;
        bool abort;
    } cases[] = {
        {"inside the data", 10, 4, false},
        {"across the buffer's end", lead - 1, 4, false},
        {"the last words", bytes.size() - 8, 4, false},
        {"past the end", bytes.size() - 5, 4, false},
        {"at the end", bytes.size(), 1, false},
        {"a stop asked for", 10, 4, true},
    };
    for (bool buffered : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (buffered ? " buffered" : ""));
            auto open = [&]() -> QVIOHandle* {
                QVIOHandle* memory = QVIOCreateMemoryReader(bytes.data(), bytes.size());
                return buffered ? new QVBufferedIOHandle(memory) : memory;
            };
            // Two handles over the same bytes go through the same steps, one for the single reads
            // and one for the run, so neither moves the other's position.
            QVIOHandle* one = open();
            QVIOHandle* run = open();
            // The buffered reader fills its buffer from the start before it seeks.
            uint16_t first = 0;
            ASSERT_EQ(QVIOReadUInt16(first, one), kQVIOStatusOk);
            ASSERT_EQ(QVIOReadUInt16(first, run), kQVIOStatusOk);
            ASSERT_EQ(QVIOSeekSet(int64_t(c.at), one), kQVIOStatusOk);
            ASSERT_EQ(QVIOSeekSet(int64_t(c.at), run), kQVIOStatusOk);
            // Set only after the first reads and the seeks, which have to succeed, and cleared
            // before anything is checked or opened again.
            gQVAbortRequested = c.abort;
            uint16_t expected[4] = {}, values[4] = {};
            QVIOStatus status = kQVIOStatusOk;
            for (uint32_t i = 0; i < c.count && status == kQVIOStatusOk; ++i)
                status = QVIOReadUInt16(expected[i], one);
            QVIOStatus run_status = QVIOReadUInt16Run(values, c.count, run);
            gQVAbortRequested = false;
            EXPECT_EQ(run_status, status);
            // Compared on failure too: after data that ends early, a caller of the run finds the
            // handle where the failed single read would have left it.
            EXPECT_EQ(QVIOTell(run), QVIOTell(one));
            // The values are compared only after success. What a failed run leaves in its array is
            // not fixed by this test, so callers should not count on it.
            if (status == kQVIOStatusOk) {
                EXPECT_TRUE(std::memcmp(values, expected, sizeof values) == 0);
            }
            one->Close();
            run->Close();
        }
    }
}

// Record fields on memory handles (pickles, mapped files): the bytes are the big-endian ones
// whatever the writer's growth, a write over the middle leaves the length, and a field the
// data cannot hold or a stop asked for fails as a plain read does.
TEST_F(IOPrimitivesTest, FieldsOnAMemoryHandleMeetItsEnds) {
    // 15 bytes a round, past several growths of the writer's buffer.
    constexpr uint32_t kRounds = 40000;
    std::string expected;
    // Builds the expected integers by shifts, without the library and without regard to the host's
    // byte order. With width 2 the shifts are 8 and 0, so 0x0102 gives 01 02.
    auto big_endian = [&](uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            expected += char((value >> shift) & 0xFF);
    };
    MemoryWriter out;
    for (uint32_t i = 0; i < kRounds; ++i) {
        ASSERT_EQ(QVIOWriteUInt8(uint8_t(i), out.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOWriteUInt16(uint16_t(i * 7), out.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOWriteInt32(-int32_t(i), out.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOWriteFloat64(i / 4.0, out.Get()), kQVIOStatusOk) << i;
        big_endian(uint8_t(i), 1);
        big_endian(uint16_t(i * 7), 2);
        big_endian(uint32_t(-int32_t(i)), 4);
        double real = i / 4.0;
        char bytes[8];
        // The double is expected just as it lies in memory, without a swap, although the integers
        // around it are swapped. Treating it like them would break the stored form.
        std::memcpy(bytes, &real, 8);
        expected.append(bytes, 8);
    }
    ASSERT_EQ(out.Bytes(), expected);
    // The two bytes replace those at positions 1 and 2 and leave the handle at 3. The bytes on
    // both sides, 00 and 00, belong to round 0 and must not change. The tests below read from
    // expected, which this write does not touch.
    ASSERT_EQ(QVIOSeekSet(1, out.Get()), kQVIOStatusOk);
    ASSERT_EQ(QVIOWriteUInt16(0xABCD, out.Get()), kQVIOStatusOk);
    EXPECT_EQ(out.Get()->GetLength(), expected.size());
    EXPECT_EQ(QVIOTell(out.Get()), 3u);
    EXPECT_EQ(Hex(out.Bytes().substr(0, 4)), "00 AB CD 00 ");

    // IsExhausted tells the two kinds of failure apart: it is set when the data ran out, also when
    // part of the field was there, and stays unset when the read failed because of a requested
    // stop.
    struct Case {
        const char* what;
        uint64_t at;
        bool abort;
        QVIOStatus status;
        bool exhausted;
    } cases[] = {
        {"a whole field", expected.size() - 4, false, kQVIOStatusOk, false},
        {"half a field at the end", expected.size() - 2, false, kQVIOStatusError, true},
        {"at the end", expected.size(), false, kQVIOStatusError, true},
        {"a stop asked for", 0, true, kQVIOStatusError, false},
    };
    for (const Case& c : cases) {
        MemoryReader in(expected);
        ASSERT_EQ(QVIOSeekSet(int64_t(c.at), in.Get()), kQVIOStatusOk) << c.what;
        gQVAbortRequested = c.abort;
        uint32_t value = 0;
        EXPECT_EQ(QVIOReadUInt32(value, in.Get()), c.status) << c.what;
        gQVAbortRequested = false;
        EXPECT_EQ(in.Get()->IsExhausted(), c.exhausted) << c.what;
        if (c.status == kQVIOStatusOk) {
            // Puts the four bytes together with the first as the highest, so the value is checked
            // against the data itself. These bytes are the second half of the last double; the
            // read takes them as an integer all the same.
            uint32_t stored = 0;
            for (size_t i = 0; i < 4; ++i)
                stored = stored << 8 | uint8_t(expected[size_t(c.at) + i]);
            EXPECT_EQ(value, stored) << c.what;
        }
        // A reader over borrowed bytes takes no write.
        EXPECT_EQ(QVIOWriteUInt16(1, in.Get()), kQVIOStatusError) << c.what;
    }
    MemoryReader in(expected);
    for (uint32_t i = 0; i < kRounds; ++i) {
        uint8_t a = 0;
        uint16_t b = 0;
        int32_t c = 0;
        double d = 0;
        ASSERT_EQ(QVIOReadUInt8(a, in.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadUInt16(b, in.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadInt32(c, in.Get()), kQVIOStatusOk) << i;
        ASSERT_EQ(QVIOReadFloat64(d, in.Get()), kQVIOStatusOk) << i;
        ASSERT_TRUE(a == uint8_t(i) && b == uint16_t(i * 7) && c == -int32_t(i) && d == i / 4.0)
            << i;
    }
    EXPECT_TRUE(in.AtEnd());
}

// Runs of bytes (names, scripts, data) of every size about a buffer's end, on a buffered and on
// a memory handle: the bytes written are the runs in order, and each comes back whole.
TEST_F(IOPrimitivesTest, RunsOfBytesAboutABuffersEnd) {
    // Each run is one byte longer than its size here, as a letter comes before it. A size of 0 is
    // thus a run of one byte, and 65535 one of 65536.
    const uint32_t sizes[] = {0, 1, 7, 9, 65535, 65536, 65537, 3, 200000, 0, 65533};
    std::string expected;
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        expected += char('a' + i);
        // The start value shifts by 31 from run to run, so bytes taken from a neighbouring run do
        // not match.
        for (uint32_t j = 0; j < sizes[i]; ++j)
            expected += char((i * 31 + j) & 0xFF);
    }
    auto write = [&](QVIOHandle* h) {
        size_t at = 0;
        for (uint32_t size : sizes) {
            QVIOStatus status = QVIOWriteItems(expected.data() + at, 1, size + 1, h);
            if (status != kQVIOStatusOk) return status;
            at += size + 1;
        }
        // The flush is part of the write, so both kinds of handle can be compared directly
        // afterwards.
        return QVIOFlush(h);
    };
    // The lambda returns nothing, which lets it use ASSERT. A fatal failure leaves only the
    // lambda, and the test goes on after the call.
    auto read = [&](QVIOHandle* h, const char* what) {
        // As large as all the runs together, so that each run fits and the same block can be used
        // again.
        std::vector<char> run(expected.size());
        size_t at = 0;
        for (uint32_t size : sizes) {
            ASSERT_EQ(QVIOReadExact(run.data(), size + 1, h), kQVIOStatusOk) << what << size;
            ASSERT_EQ(std::memcmp(run.data(), expected.data() + at, size + 1), 0) << what << size;
            at += size + 1;
        }
        // After the last run one more byte must fail, which shows that the runs used up the data
        // exactly.
        EXPECT_EQ(QVIOReadExact(run.data(), 1, h), kQVIOStatusError) << what;
    };
    MemoryWriter plain;
    ASSERT_EQ(write(plain.Get()), kQVIOStatusOk);
    EXPECT_TRUE(plain.Bytes() == expected);
    QVIOHandle* buffered = new QVBufferedIOHandle(QVIOCreateMemoryWriter());
    ASSERT_EQ(write(buffered), kQVIOStatusOk);
    ASSERT_EQ(buffered->GetLength(), expected.size());
    EXPECT_TRUE(std::memcmp(buffered->GetBuffer(), expected.data(), expected.size()) == 0);
    buffered->Close();

    MemoryReader memory(expected);
    read(memory.Get(), "memory ");
    QVIOHandle* in =
        new QVBufferedIOHandle(QVIOCreateMemoryReader(expected.data(), expected.size()));
    read(in, "buffered ");
    in->Close();
}

namespace {

// A record read through the reader against the same record read field by field: the steps of
// a record (integers, a rectangle, a colour, lengths, a put-back, a read of the handle's own),
// started at a series of places about the buffer's end and the data's end.
TEST_F(IOPrimitivesTest, ARecordReaderReadsAsItsFieldsDo) {
    const uint32_t lead = QVBufferedIOHandle::kCapacity - 5;
    std::string bytes(lead, '\x11');
    // Zero words among the rest: empty texts and names.
    for (uint32_t i = 0; i < 64; ++i)
        bytes += i % 3 == 0 ? '\0' : char(i * 37 + 0x81);
    // One step of a record: the value or values it read, or nothing on failure.
    enum Step {
        kUInt8,
        kInt16,
        kUInt32,
        kRect,
        kColor,
        kLength,
        kPutBack,
        kOwnRead,
        kText,
        kName,
        kPeekedUInt8,
    };
    // Both ways walk this one list, so a step added here must be handled in both switches and push
    // its values in the same order. The handle's own read and the put-back stand between ordinary
    // fields, where a reader that keeps a position of its own has to agree with the handle.
    const Step steps[] = {kUInt8,  kInt16,  kPutBack, kUInt8, kUInt32, kRect,       kOwnRead,
                          kText,   kLength, kColor,   kName,  kUInt8,  kInt16,      kPutBack,
                          kUInt32, kLength, kText,    kName,  kText,   kPeekedUInt8};
    auto text_of = [](QVValueRef value) -> uint32_t {
        // The length, and whether it is the one empty text or name.
        if (value == nullptr) return 0xDEAD;
        // The empty constants get a number of their own, so a reader that returned another empty
        // object would differ from one that returned the shared one, though both have length 0.
        if (value == kQVEmptyString || value == kQVEmptyName) return 0xE0E0;
        QVStringRef string = QVValueGetTypeCode(value) == kQVValueTypeCodeName
                                 ? QVNameGetString(static_cast<QVNameRef>(value))
                                 : static_cast<QVStringRef>(value);
        return uint32_t(QVStringGetLength(string));
    };
    struct Trace {
        std::vector<QVIOStatus> statuses;
        std::vector<uint32_t> values;
        uint64_t tell = 0;
        bool exhausted = false;
    };
    auto by_fields = [&](QVIOHandle* h) {
        Trace t;
        // The steps go on after a failure, so what the calls do on a handle that has already
        // failed is compared as well.
        for (Step step : steps) {
            QVIOStatus s = kQVIOStatusOk;
            uint8_t last = 0;
            // The odd starting values are recorded even if the read fails. Both ways must then
            // leave the same thing in the variable, be it untouched or partly filled.
            uint8_t u8 = 0xEE;
            int16_t i16 = 0x5EE;
            uint32_t u32 = 0xEEEE, length = 0xEEEE;
            uint16_t rect[4] = {1, 2, 3, 4};
            QVColor color{9, 9, 9};
            switch (step) {
                case kUInt8:
                // Reading field by field has no peek, so this step is a plain read here. It shows
                // that a peek must not change what the following read returns.
                case kPeekedUInt8:
                    s = QVIOReadInteger(u8, h), last = u8, t.values.push_back(u8);
                    break;
                case kInt16:
                    s = QVIOReadInteger(i16, h), t.values.push_back(uint16_t(i16));
                    break;
                case kUInt32:
                    s = QVIOReadInteger(u32, h), t.values.push_back(u32);
                    break;
                case kRect:
                    s = QVIOReadUInt16Fields(rect, h);
                    for (uint16_t v : rect)
                        t.values.push_back(v);
                    break;
                case kColor:
                    s = QVIOReadColor(color, h);
                    t.values.insert(t.values.end(), {color.red, color.green, color.blue});
                    break;
                case kLength:
                    s = QVIOReadLength(length, h), t.values.push_back(length);
                    break;
                case kPutBack:
                    s = QVIOPutBackField(last, h);
                    break;
                case kOwnRead: {
                    uint16_t own = 0xEE;
                    s = QVIOReadUInt16(own, h);
                    t.values.push_back(own);
                    break;
                }
                case kText: {
                    QVAutoStringRef text;
                    s = QVIOReadString(text.Out(), h, true, 2, false);
                    t.values.push_back(text_of(text.Get()));
                    break;
                }
                case kName: {
                    QVAutoNameRef name;
                    s = QVIOReadName(name.Out(), h, true, 2, false);
                    t.values.push_back(text_of(name.Get()));
                    break;
                }
            }
            t.statuses.push_back(s);
        }
        // Position and end state are taken once, after all the steps, so they are the result of
        // the successful and the failed ones together.
        t.tell = QVIOTell(h);
        t.exhausted = h->IsExhausted();
        return t;
    };
    auto by_reader = [&](QVIOHandle* h) {
        Trace t;
        {
            // The reader lives in a block of its own and is gone before the position is taken
            // below. What is checked is thus the state in which it gives the handle back; taking
            // it inside the block could show a handle that is not up to date.
            QVIORecordReader record(h);
            for (Step step : steps) {
                QVIOStatus s = kQVIOStatusOk;
                uint8_t last = 0;
                uint8_t u8 = 0xEE;
                int16_t i16 = 0x5EE;
                uint32_t u32 = 0xEEEE, length = 0xEEEE;
                uint16_t rect[4] = {1, 2, 3, 4};
                QVColor color{9, 9, 9};
                switch (step) {
                    case kUInt8:
                        s = record.Read(u8), last = u8, t.values.push_back(u8);
                        break;
                    case kPeekedUInt8: {
                        // A byte peeked at is the one read next.
                        uint8_t peeked = 0;
                        // A peek may have no byte to offer, near an end for instance. Only if it
                        // reports one must the byte agree with the read; the read itself is
                        // compared in any case.
                        bool held = record.Peek(peeked);
                        s = record.Read(u8), last = u8, t.values.push_back(u8);
                        if (held) {
                            EXPECT_EQ(peeked, u8);
                        }
                        break;
                    }
                    case kInt16:
                        s = record.Read(i16), t.values.push_back(uint16_t(i16));
                        break;
                    case kUInt32:
                        s = record.Read(u32), t.values.push_back(u32);
                        break;
                    case kRect:
                        s = record.ReadUInt16Fields(rect);
                        for (uint16_t v : rect)
                            t.values.push_back(v);
                        break;
                    case kColor:
                        s = record.ReadColor(color);
                        t.values.insert(t.values.end(), {color.red, color.green, color.blue});
                        break;
                    case kLength:
                        s = record.ReadLength(length), t.values.push_back(length);
                        break;
                    case kPutBack:
                        s = record.PutBack(last);
                        break;
                    case kOwnRead: {
                        uint16_t own = 0xEE;
                        // Goes through record.Handle() and not through h, which lets the reader
                        // bring the handle to its own position before someone else reads from it.
                        s = QVIOReadUInt16(own, record.Handle());
                        t.values.push_back(own);
                        break;
                    }
                    case kText: {
                        QVAutoStringRef text;
                        s = record.ReadString(text.Out(), true, 2, false);
                        t.values.push_back(text_of(text.Get()));
                        break;
                    }
                    case kName: {
                        QVAutoNameRef name;
                        s = record.ReadName(name.Out(), true, 2, false);
                        t.values.push_back(text_of(name.Get()));
                        break;
                    }
                }
                t.statuses.push_back(s);
            }
        }
        t.tell = QVIOTell(h);
        t.exhausted = h->IsExhausted();
        return t;
    };
    // The same bytes are offered by a memory handle made directly, by the one the factory returns
    // and by a buffered handle around the latter. The reader has to behave alike on all three,
    // whether or not it can look into the handle's memory.
    enum Kind { kPlain, kMemory, kBuffered };
    auto open = [&](Kind kind) -> QVIOHandle* {
        if (kind == kPlain) return new QVMemoryIOHandle(bytes.data(), bytes.size());
        QVIOHandle* memory = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        return kind == kBuffered ? new QVBufferedIOHandle(memory) : memory;
    };
    struct Case {
        const char* what;
        uint64_t at;
        bool abort;
    } cases[] = {
        {"inside the data", 100, false},
        {"just before the buffer's end", lead - 3, false},
        {"across the buffer's end", lead - 20, false},
        {"the buffer's end", lead, false},
        {"past the data's end", bytes.size() - 30, false},
        {"at the data's end", bytes.size(), false},
        {"a stop asked for", 100, true},
    };
    for (bool swap : {false, true}) {
        for (Kind kind : {kPlain, kMemory, kBuffered}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << c.what << " kind " << int(kind) << " swap " << swap);
                QVIOHandle* one = open(kind);
                QVIOHandle* two = open(kind);
                // The buffered reader fills its buffer from the start before it seeks.
                uint16_t first = 0;
                ASSERT_EQ(QVIOReadUInt16(first, one), kQVIOStatusOk);
                ASSERT_EQ(QVIOReadUInt16(first, two), kQVIOStatusOk);
                ASSERT_EQ(QVIOSeekSet(int64_t(c.at), one), kQVIOStatusOk);
                ASSERT_EQ(QVIOSeekSet(int64_t(c.at), two), kQVIOStatusOk);
                // The setting is saved and put back around the two runs, so the opening reads and
                // the next round see what the fixture had set. Both globals change only after
                // those reads and seeks, which a requested stop would fail.
                bool swapped = gQVSwapBytes;
                gQVSwapBytes = swap;
                gQVAbortRequested = c.abort;
                // The two runs have handles of their own but share the globals, so both must
                // finish before these are restored.
                Trace expected = by_fields(one);
                Trace got = by_reader(two);
                gQVAbortRequested = false;
                gQVSwapBytes = swapped;
                // The statuses are compared step by step, so a failure at another step shows even
                // if the position at the end is the same.
                EXPECT_EQ(got.statuses, expected.statuses);
                EXPECT_EQ(got.values, expected.values);
                EXPECT_EQ(got.tell, expected.tell);
                EXPECT_EQ(got.exhausted, expected.exhausted);
                one->Close();
                two->Close();
            }
        }
    }
}

// A reader that read nothing leaves the handle as it found it, also a handle whose last read
// ran into the end.
TEST_F(IOPrimitivesTest, ARecordReaderThatReadsNothingLeavesTheHandle) {
    std::string bytes = "\x01\x02\x03";
    for (bool buffered : {false, true}) {
        QVIOHandle* memory = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        QVIOHandle* h = buffered ? new QVBufferedIOHandle(memory) : memory;
        uint32_t value = 0;
        // Three bytes cannot hold a four-byte field, so this read fails and leaves the handle in
        // its state after the end of the data. That state is recorded, not assumed, and the
        // reader's construction and destruction must both keep it: one that reset the end mark or
        // moved the position would hide the failure from the caller.
        ASSERT_NE(QVIOReadUInt32(value, h), kQVIOStatusOk);
        uint64_t tell = QVIOTell(h);
        bool exhausted = h->IsExhausted();
        { QVIORecordReader record(h); }
        EXPECT_EQ(QVIOTell(h), tell) << buffered;
        EXPECT_EQ(h->IsExhausted(), exhausted) << buffered;
        h->Close();
    }
}

}  // namespace
