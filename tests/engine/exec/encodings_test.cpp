// binaryEncode and binaryDecode by the layouts of their letters, urlDecode's edge cases, the
// two byte maps, UTF-16 and character sets by language, and the gzip errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/encodings.h"
#include "engine/platform/text_convert.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/error.h"
#include "foundation/memory_testing.h"
#include "foundation/number.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Helpers that turn C++ values into engine values and back. Encode and Decode reduce a call to one
// comparable string, which lets the tests be tables of cases. These two need the fixture's
// context; the others are static.
class EncodingsTest : public ExecTest {
protected:
    static QVAutoValueRef Text(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        // Take passes the reference on from the string holder to the returned one, so it is
        // released once.
        return QVAutoValueRef(string.Take());
    }
    static QVAutoValueRef Number(double real) {
        QVAutoNumberRef number;
        EXPECT_TRUE(QVNumberCreateWithReal(real, number.Out()));
        return QVAutoValueRef(number.Take());
    }
    static QVAutoDataRef Data(const std::vector<uint8_t>& bytes) {
        QVAutoDataRef data;
        EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        return data;
    }
    // Copies the bytes, so the result does not depend on how long data lives.
    static std::vector<uint8_t> Bytes(QVDataRef data) {
        const uint8_t* p = QVDataGetBytePtr(data);
        return std::vector<uint8_t>(p, p + QVDataGetLength(data));
    }
    // The value has to be a string already, as the cast does not check. The text is copied out
    // before the buffer in owned is released.
    static std::string Native(QVValueRef value) {
        char* owned = nullptr;
        std::string text = QVStringGetCString(static_cast<QVStringRef>(value), owned);
        QVMemoryDeallocate(owned);
        return text;
    }
    // The bytes, or the error list's text when the call fails.
    std::string Encode(const char* format, const std::vector<QVAutoValueRef>& values,
                       std::vector<uint8_t>& r_bytes) {
        // Borrowed pointers for the call's plain array; the holders in values keep the objects
        // alive while it runs.
        std::vector<QVValueRef> plain;
        for (const QVAutoValueRef& v : values)
            plain.push_back(v.Get());
        QVAutoStringRef f;
        EXPECT_TRUE(QVStringCreateWithCString(format, f.Out()));
        // The error list and the status are separate, and a failure may touch only the status, so
        // both are reset for the outcome to belong to this call.
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        QVAutoDataRef data;
        // A false result without an error in the context gives "not failed", which matches no
        // expected outcome, so a silent failure is caught. r_bytes is written on success only.
        if (!QVStringsEvalBinaryEncode(*context, f, plain.data(), uint32_t(plain.size()),
                                       data.Out()))
            return context->HasError() ? "error:" + Errors() : "not failed";
        r_bytes = Bytes(data);
        return "";
    }
    // Each slot as text ("-" for none), then the count and the slots "x" left empty.
    std::string Decode(const char* format, const std::vector<uint8_t>& bytes, uint32_t slots) {
        QVAutoStringRef f;
        EXPECT_TRUE(QVStringCreateWithCString(format, f.Out()));
        QVAutoDataRef data = Data(bytes);
        // Starts with nulls, so a slot the decoder does not write shows up as "-".
        std::vector<QVValueRef> out(slots, nullptr);
        uint32_t count = 0, skipped = 0;
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        if (!QVStringsEvalBinaryDecode(*context, f, data, out.data(), slots, count, skipped)) {
            // After a failure no slot may hold a value, not even one decoded before the failing
            // letter: the caller would not know to release it.
            for (QVValueRef v : out)
                EXPECT_EQ(v, nullptr);
            return "error:" + Errors();
        }
        std::string text;
        for (QVValueRef v : out) {
            if (v == nullptr) {
                text += "-|";
                continue;
            }
            QVAutoStringRef s;
            // Numbers and strings are brought to one form here: the bytes 255, 254 read by "n"
            // appear as "-2".
            EXPECT_TRUE(context->ConvertToString(v, s.Out()));
            text += Native(s) + "|";
            // On success the values belong to the caller, and out holds plain pointers, so each is
            // released by hand.
            QVValueRelease(v);
        }
        return text + std::to_string(count) + "," + std::to_string(skipped);
    }
};

TEST_F(EncodingsTest, EncodeLayouts) {
    // B fills a byte from the high bit and b from the low one: "1011" gives 10110000, or 176, with
    // B4 and 1 + 4 + 8 = 13 with b4. H and h do the same with half bytes: "abc" becomes ab c0
    // (171, 192) or ba 0c (186, 12), the missing digit being 0.
    struct Case {
        // A count longer than the value pads, with zeros for a and spaces for A; a shorter one
        // cuts. "B10" counts bits and rounds up to two bytes. x ignores the contents of its value
        // but still uses one up, so in "x0a" the text "skipped" goes to x0 and "z" to a; "x*"
        // takes its length from the value, four zeros for "four".
        const char* format;
        std::vector<const char*> texts;  // a number when it starts with "#"
        // Numbers keep their low bytes, so 256 in a C is 0. n and N put the high byte first, while
        // the tests expect s low byte first: -2 is 255, 254 against 254, 255. Padding in utf16le
        // goes by whole units: "U{utf16le}7" adds two spaces of two bytes and a zero for the odd
        // byte, and "u{utf16le}3" writes a zero rather than half of "b".
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a5", {"abc"}, {97, 98, 99, 0, 0}},
        {"A5", {"abc"}, {97, 98, 99, 32, 32}},
        {"a2", {"abc"}, {97, 98}},
        {"a*", {"abc"}, {97, 98, 99}},
        {"B4", {"1011"}, {176}},
        {"b4", {"1011"}, {13}},
        {"B10", {"11"}, {192, 0}},
        {"H*", {"abc"}, {171, 192}},
        {"h*", {"abc"}, {186, 12}},
        {"H2", {"ABCD"}, {171}},
        {"n", {"#-2"}, {255, 254}},
        {"N", {"#1"}, {0, 0, 0, 1}},
        {"C", {"#256"}, {0}},
        {"c3", {"#1", "#2", "#-1"}, {1, 2, 255}},
        {"s", {"#-2"}, {254, 255}},
        {"m", {"#65535"}, {255, 255}},
        {"I", {"#4294967295"}, {255, 255, 255, 255}},
        {"C*", {"#7"}, {7}},
        {"x0a", {"skipped", "z"}, {122}},
        {"x3", {"any"}, {0, 0, 0}},
        {"x*", {"four"}, {0, 0, 0, 0}},
        {"u{utf8}*", {"ab"}, {97, 98}},
        {"U{utf16le}7", {"a"}, {97, 0, 32, 0, 32, 0, 0}},
        {"u{utf16le}3", {"ab"}, {97, 0, 0}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<QVAutoValueRef> values;
        // "#-2" loses its mark and becomes the number -2; any other text is passed as a string.
        for (const char* t : c.texts)
            values.push_back(t[0] == '#' ? Number(std::stod(t + 1)) : Text(t));
        std::vector<uint8_t> bytes;
        EXPECT_EQ(Encode(c.format, values, bytes), "") << c.format;
        EXPECT_EQ(bytes, c.bytes) << c.format;
    }
}

TEST_F(EncodingsTest, EncodeFailures) {
    struct Case {
        const char* format;
        std::vector<const char*> texts;
        // The first number is the error and a fourth field the text at fault. 50 stands for too
        // few values; 49 for a value that does not suit its letter, as "102" for b, and for an
        // unknown letter or a leading space. An unknown or unclosed character set gives "error:"
        // alone: the status is set and the list stays empty.
        const char* outcome;
    } cases[] = {
        {"a", {}, "error:50,0,0"},           {"c2", {"1"}, "error:50,0,0"},
        {"b*", {"102"}, "error:49,0,0,102"}, {"H*", {"xy"}, "error:49,0,0,xy"},
        {"i", {"ten"}, "error:49,0,0,ten"},  {"q", {"1"}, "error:49,0,0"},
        {" a", {"1", "2"}, "error:49,0,0"},  {"u{nothing}*", {"a"}, "error:"},
        {"u{utf8*", {"a"}, "error:"},
    };
    for (const Case& c : cases) {
        std::vector<QVAutoValueRef> values;
        // All values are strings here. The "1" for "c2" is still good as a number, which is why
        // that case fails with 50 for the missing second value and not with 49.
        for (const char* t : c.texts)
            values.push_back(Text(t));
        std::vector<uint8_t> bytes;
        EXPECT_EQ(Encode(c.format, values, bytes), c.outcome) << c.format;
    }
}

TEST_F(EncodingsTest, DecodeLayouts) {
    struct Case {
        // A count beyond the data stores nothing and does not move on: in "a4a2" over three bytes,
        // a4 leaves its slot empty and a2 then reads "ab" from the start. "C3" over two bytes
        // fills two slots and leaves the third. "a0" takes no slot at all.
        const char* format;
        // The same bytes read differently by letter: 171, 205 is "abcd" for H and "badc" for h,
        // and c reads 255 as -1 while M reads four of them as 4294967295. A and U drop trailing
        // spaces and zeros, so 97, 32, 0, 32 is just "a".
        std::vector<uint8_t> bytes;
        uint32_t slots;
        // x takes a slot, leaves it empty and adds to both numbers, so "x1a*" ends in "2,1". "x9"
        // with one byte left moves to the end; a* then finds nothing and is not counted, hence
        // "1,1".
        const char* outcome;
    } cases[] = {
        {"a4", {97, 98, 99}, 1, "-|0,0"},
        {"a4a2", {97, 98, 99}, 2, "-|ab|1,0"},
        {"A*", {97, 32, 0, 32}, 1, "a|1,0"},
        {"h*", {171, 205}, 1, "badc|1,0"},
        {"H*", {171, 205}, 1, "abcd|1,0"},
        {"b*", {1}, 1, "10000000|1,0"},
        {"B3", {160}, 1, "101|1,0"},
        {"B9", {160}, 1, "-|0,0"},
        {"nN", {255, 254, 0, 0, 0, 1}, 2, "-2|1|2,0"},
        {"c2", {255, 1}, 2, "-1|1|2,0"},
        {"C3", {1, 2}, 3, "1|2|-|2,0"},
        {"M", {255, 255, 255, 255}, 1, "4294967295|1,0"},
        {"x1a*", {97, 98, 99}, 2, "-|bc|2,1"},
        {"x9a*", {97}, 2, "-|-|1,1"},
        {"u{utf16le}4", {97, 0, 98, 0}, 1, "ab|1,0"},
        {"U{utf16le}*", {97, 0, 32, 0, 32, 0, 0}, 1, "a|1,0"},
        // More than is left stores nothing and keeps the position, as "a" does.
        {"u{utf8}9a*", {97, 98}, 2, "-|ab|1,0"},
        {"a0a*", {97}, 1, "a|1,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.format, c.bytes, c.slots), c.outcome) << c.format;
}

TEST_F(EncodingsTest, DecodeFailures) {
    struct Case {
        const char* format;
        std::vector<uint8_t> bytes;
        uint32_t slots;
        // Running out of slots gives 45 for a text letter and 47 for a number, an unknown letter
        // 46. A character set in braces after a letter other than u or U fails through the status
        // alone.
        const char* outcome;
    } cases[] = {
        {"a1a1", {97, 98}, 1, "error:45,0,0"},
        {"N2", {0, 0, 0, 1, 0, 0, 0, 2}, 1, "error:47,0,0"},
        {"q", {1}, 1, "error:46,0,0"},
        {"a{bad}*", {1}, 1, "error:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.format, c.bytes, c.slots), c.outcome) << c.format;
}

TEST_F(EncodingsTest, UrlDecodingEdges) {
    struct Case {
        const char* text;
        // A carriage return with a line feed becomes one "\n", whether escaped or plain. An escape
        // cut off by the end of the text stays as it is, but in "%4G" the bad digit counts as 0,
        // so the result is 0x40, "@".
        const char* decoded;
    } cases[] = {
        {"a+b%2Fc", "a b/c"}, {"%0D%0A", "\n"}, {"a\r\nb", "a\nb"},
        {"%", "%"},           {"50%", "50%"},   {"%4", "%4"},
        {"%4G", "@"},         {"%e9", "\xe9"},  {"%41%42c", "ABc"},
    };
    for (const Case& c : cases) {
        QVAutoValueRef text = Text(c.text);
        QVAutoStringRef decoded;
        ASSERT_TRUE(
            QVStringsEvalUrlDecode(*context, static_cast<QVStringRef>(text.Get()), decoded.Out()));
        EXPECT_EQ(Native(decoded), c.decoded) << c.text;
    }
    // The other direction: the line feed goes out as the pair %0D%0A, the space as "+", and the
    // hex digits are upper case.
    QVAutoValueRef text = Text("a b/c\n\xe9");
    QVAutoStringRef encoded;
    ASSERT_TRUE(
        QVStringsEvalUrlEncode(*context, static_cast<QVStringRef>(text.Get()), encoded.Out()));
    EXPECT_EQ(Native(encoded), "a+b%2Fc%0D%0A%E9");
}

TEST_F(EncodingsTest, ByteMaps) {
    // Latin-1 keeps 0 to 13, 26 and 32 to 127; Mac Roman keeps them too but 1 to 7, 11
    // and 12, which its list moves.
    for (int b = 0; b < 256; ++b) {
        bool fixed = b <= 13 || b == 26 || (b >= 32 && b <= 127);
        if (fixed) {
            EXPECT_EQ(QVIsoToMacTable[b], b);
        }
        // These bytes are fixed in the Latin-1 table but not in the Mac Roman one, which is why
        // the two maps are no exact inverses of each other.
        bool moved = (b >= 1 && b <= 7) || b == 11 || b == 12;
        if (fixed) {
            // Compares two truth values, so it demands both that an unmoved byte maps to itself
            // and that a moved one does not.
            EXPECT_EQ(QVMacToIsoTable[b] == b, !moved) << b;
        }
    }
    // A spot check of each list, then the round trip: every byte comes back but 1 to 7, 11
    // and 12.
    EXPECT_EQ(QVIsoToMacTable[14], 173);
    EXPECT_EQ(QVIsoToMacTable[255], 216);
    EXPECT_EQ(QVMacToIsoTable[1], 138);
    EXPECT_EQ(QVMacToIsoTable[255], 158);
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(uint8_t(b));
    QVAutoDataRef data = Data(all), mac, back;
    ASSERT_TRUE(QVStringsEvalIsoToMac(*context, data, mac.Out()));
    ASSERT_TRUE(QVStringsEvalMacToIso(*context, mac, back.Out()));
    // Begins as the identity and then takes the exceptions. Byte 1, for example, passes
    // QVIsoToMacTable unchanged and comes back from QVMacToIsoTable as 138.
    std::vector<uint8_t> expected = all;
    const uint8_t changed[][2] = {{1, 138}, {2, 154}, {3, 166},  {4, 173}, {5, 178},
                                  {6, 179}, {7, 185}, {11, 188}, {12, 189}};
    for (const auto& pair : changed)
        expected[pair[0]] = pair[1];
    EXPECT_EQ(Bytes(back), expected);
}

TEST_F(EncodingsTest, UnicodeAndLanguages) {
    QVAutoValueRef text = Text("h\xe9");
    QVAutoDataRef utf16;
    // With no language the text is taken as native, and each character becomes a two-byte unit
    // with the low byte first.
    ASSERT_TRUE(QVStringsEvalUniEncode(*context, text, nullptr, utf16.Out()));
    EXPECT_EQ(Bytes(utf16), (std::vector<uint8_t>{'h', 0, 0xe9, 0}));
    QVAutoValueRef back;
    // Without a language the result is a string, so Native can read it; with one, as in the loop
    // below, it is data.
    ASSERT_TRUE(QVStringsEvalUniDecode(*context, utf16, nullptr, back.Out()));
    EXPECT_EQ(Native(back), "h\xe9");

    struct Case {
        const char* language;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"UTF8", {'h', 0xc3, 0xa9}},
        {"english", {'h', 0xe9}},
        {"roman", {'h', 0x8e}},
        {"unicode", {'h', 0, 0xe9, 0}},
    };
    for (const Case& c : cases) {
        QVAutoNameRef language;
        ASSERT_TRUE(QVNameCreateWithNativeChars(c.language, strlen(c.language), language.Out()));
        QVAutoDataRef bytes = Data(c.bytes), converted;
        // Take empties bytes, and the temporary holder lives until the end of the statement, so
        // the plain pointer from Get stays valid during the call.
        ASSERT_TRUE(QVStringsEvalUniEncode(*context, QVAutoValueRef(bytes.Take()).Get(), language,
                                           converted.Out()))
            << c.language;
        // Each row spells the same two characters in its own encoding, so one UTF-16 text serves
        // them all in both directions.
        EXPECT_EQ(Bytes(converted), Bytes(utf16)) << c.language;
        QVAutoValueRef again;
        ASSERT_TRUE(QVStringsEvalUniDecode(*context, utf16, language, again.Out()));
        EXPECT_EQ(Bytes(static_cast<QVDataRef>(again.Get())), c.bytes) << c.language;
    }
    // "W" means the same as "unicode", and an unknown word falls back to 0, the code of "ansi",
    // without an error.
    EXPECT_EQ(QVCharsetFromString(static_cast<QVStringRef>(Text("W").Get())), 17);
    EXPECT_EQ(QVCharsetFromString(static_cast<QVStringRef>(Text("klingon").Get())), 0);
}

// The other languages go through the code page of their language.
TEST_F(EncodingsTest, LanguagesOfTheSystemCodePages) {
    struct Case {
        const char* language;
        // Units are low byte first: 0xe5, 0x65 is U+65E5. The two Chinese rows share U+4E2D but
        // expect different bytes, a4 a4 and d6 d0, so a mix-up of their code pages shows. The last
        // row checks that empty data stays empty both ways.
        std::vector<uint8_t> utf16;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"japanese", {0xe5, 0x65, 0x2c, 0x67}, {0x93, 0xfa, 0x96, 0x7b}},
        {"chinese", {0x2d, 0x4e}, {0xa4, 0xa4}},
        {"simpleChinese", {0x2d, 0x4e}, {0xd6, 0xd0}},
        {"korean", {0x5c, 0xd5}, {0xc7, 0xd1}},
        {"russian", {0x16, 0x04, 'a', 0}, {0xc6, 'a'}},
        {"ukrainian", {0x54, 0x04}, {0xba}},
        {"bulgarian", {0x16, 0x04}, {0xc6}},
        {"greek", {0xa9, 0x03}, {0xd9}},
        {"arabic", {0x39, 0x06}, {0xda}},
        {"hebrew", {0xd0, 0x05}, {0xe0}},
        {"turkish", {0x5f, 0x01}, {0xfe}},
        {"polish", {0x42, 0x01}, {0xb3}},
        {"thai", {0x01, 0x0e}, {0xa1}},
        {"greek", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        QVAutoNameRef language;
        ASSERT_TRUE(QVNameCreateWithNativeChars(c.language, strlen(c.language), language.Out()));
        QVAutoDataRef bytes = Data(c.bytes), utf16 = Data(c.utf16), converted;
        ASSERT_TRUE(QVStringsEvalUniEncode(*context, QVAutoValueRef(bytes.Take()).Get(), language,
                                           converted.Out()));
        EXPECT_EQ(Bytes(converted), c.utf16);
        QVAutoValueRef back;
        ASSERT_TRUE(QVStringsEvalUniDecode(*context, utf16, language, back.Out()));
        EXPECT_EQ(Bytes(static_cast<QVDataRef>(back.Get())), c.bytes);
    }
    // A character the code page lacks becomes "?".
    QVAutoNameRef greek;
    ASSERT_TRUE(QVNameCreateWithNativeChars("greek", 5, greek.Out()));
    // U+65E5, which the Greek code page has no byte for; the conversion still succeeds.
    QVAutoDataRef japanese = Data({0xe5, 0x65});
    QVAutoValueRef lacking;
    ASSERT_TRUE(QVStringsEvalUniDecode(*context, japanese, greek, lacking.Out()));
    EXPECT_EQ(Bytes(static_cast<QVDataRef>(lacking.Get())), (std::vector<uint8_t>{'?'}));
}

// The language words: the first row with the word or the code counts.
// The code pages of the languages against Python's codecs (charset_vectors.py), both ways.
TEST_F(EncodingsTest, CodePagesAgreeWithAnOutsideTable) {
    // Finds the vectors next to this source file whatever the working directory, as long as
    // __FILE__ holds a full path. With no separator in it, npos + 1 is 0 and the bare file name is
    // left.
    std::string here = __FILE__;
    auto table =
        ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "charset_vectors.txt");
    ASSERT_FALSE(table.empty());
    for (const char* word : {"english", "polish", "russian", "greek", "turkish", "hebrew", "arabic",
                             "thai", "japanese", "chinese", "korean", "simpleChinese"}) {
        const std::string& utf16 = table[std::string(word) + ".utf16"];
        const std::string& bytes = table[std::string(word) + ".bytes"];
        // Two empty texts would agree and test nothing, so a word without vectors stops the test.
        ASSERT_FALSE(utf16.empty()) << word;
        uint8_t charset = QVCharsetFromString(static_cast<QVStringRef>(Text(word).Get()));
        auto as_data = [](const std::string& text) {
            // Built from the iterators, so the zero bytes that UTF-16 is full of do not end the
            // data.
            return Data(std::vector<uint8_t>(text.begin(), text.end()));
        };
        QVAutoDataRef decoded, encoded;
        ASSERT_TRUE(QVCharsetConvertToUnicode(as_data(bytes), charset, decoded.Out())) << word;
        ASSERT_TRUE(QVCharsetConvertFromUnicode(as_data(utf16), charset, encoded.Out())) << word;
        // Each direction is checked against the file, not against the other, so two errors that
        // cancel out in a round trip are still found.
        EXPECT_EQ(Bytes(decoded), std::vector<uint8_t>(utf16.begin(), utf16.end())) << word;
        EXPECT_EQ(Bytes(encoded), std::vector<uint8_t>(bytes.begin(), bytes.end())) << word;
    }
}

TEST_F(EncodingsTest, CharsetWordsAndWindowsNumbers) {
    // Going from word to code ignores case and folds several words into one code, so the way back
    // gives the code's own name: "English", "*" and "klingon" all return as "ansi", and "w" as
    // "unicode".
    const struct {
        const char* word;
        uint8_t code;
        const char* name;  // of the code
    } words[] = {
        {"ansi", 0, "ansi"},
        {"English", 0, "ansi"},
        {"*", 0, "ansi"},
        {"klingon", 0, "ansi"},
        {"roman", 1, "roman"},
        {"JAPANESE", 2, "japanese"},
        {"chinese", 3, "chinese"},
        {"korean", 4, "korean"},
        {"arabic", 5, "arabic"},
        {"hebrew", 6, "hebrew"},
        {"russian", 7, "russian"},
        {"turkish", 8, "turkish"},
        {"bulgarian", 9, "bulgarian"},
        {"ukrainian", 10, "ukrainian"},
        {"polish", 11, "polish"},
        {"greek", 12, "greek"},
        {"simplechinese", 13, "simpleChinese"},
        {"thai", 14, "thai"},
        {"vietnamese", 15, "vietnamese"},
        {"lithuanian", 16, "lithuanian"},
        {"w", 17, "unicode"},
        {"unicode", 17, "unicode"},
        {"utf8", 18, "utf8"},
    };
    for (const auto& w : words) {
        QVAutoNameRef name;
        ASSERT_TRUE(QVNameCreateWithNativeChars(w.word, strlen(w.word), name.Out()));
        EXPECT_EQ(QVCharsetFromName(name), w.code) << w.word;
        EXPECT_TRUE(QVStringIsEqualToCString(QVNameGetString(QVCharsetToName(w.code)), w.name,
                                             kQVStringCompareExact))
            << w.word;
    }
    // 19 is the first code past the last one, 18. Out of range gives the shared empty name,
    // compared here by pointer.
    EXPECT_EQ(QVCharsetToName(19), kQVEmptyName);
    // Pairs of a Windows number and the code it becomes. Several numbers may share a code: 178 to
    // 180 give 5, while 177 and 181 give 6. A number without a code of its own, such as 1000,
    // gives 0.
    const uint32_t pairs[][2] = {{0, 0},   {1, 0},    {128, 2}, {136, 3},  {178, 5}, {179, 5},
                                 {180, 5}, {177, 6},  {181, 6}, {161, 12}, {129, 4}, {222, 14},
                                 {204, 7}, {134, 13}, {2, 0},   {255, 0},  {1000, 0}};
    for (const auto& pair : pairs)
        EXPECT_EQ(QVCharsetFromWindowsCharset(pair[0]), pair[1]) << pair[0];
}

// With each allocation failing in turn, a conversion through the system either gives the
// bytes or fails, and keeps nothing it made (the sanitizer build checks for leaks).
TEST_F(EncodingsTest, SystemConversionsFailCleanlyWhenMemoryRunsOut) {
    // The name and the input are made before any allocation is set to fail, so the loop counts
    // just what the conversion itself allocates.
    QVAutoNameRef greek;
    ASSERT_TRUE(QVNameCreateWithNativeChars("greek", 5, greek.Out()));
    QVAutoDataRef utf16 = Data({0xa9, 0x03});
    // Round n makes the n-th allocation fail, so each one the conversion makes has its turn. The
    // loop ends with the first n the conversion does not reach.
    for (uint64_t n = 1;; ++n) {
        QVAutoValueRef back;
        QVMemoryFailAllocation(n, false);
        bool converted = QVStringsEvalUniDecode(*context, utf16, greek, back.Out());
        // Read before the failing is switched off in the next call and before anything else here
        // can allocate, so the count is the conversion's own.
        bool failed_one = QVMemoryAllocationCount() >= n;
        QVMemoryFailAllocation(0, false);
        context->SetStatus(kQVExecStatusNormal);
        // Nothing was made to fail in this round, so the conversion has to succeed with the right
        // byte. In the other rounds either result is accepted, because a failed allocation need
        // not stop it.
        if (!failed_one) {
            ASSERT_TRUE(converted);
            EXPECT_EQ(Bytes(static_cast<QVDataRef>(back.Get())), (std::vector<uint8_t>{0xd9}));
            break;
        }
        // Keeps the loop from running on without end if the allocation count kept up with n.
        ASSERT_LT(n, 100u);
    }
    // The failed rounds may leave an error pending, which must not be carried into the next test.
    QVErrorReset();
}

// Language ids and character-set codes: the first row with the key wins.
TEST(KeyboardLanguageTest, LanguagesAndCharsets) {
    EXPECT_EQ(QVKeyboardLanguageToCharset(0x409), 0);
    EXPECT_EQ(QVKeyboardLanguageToCharset(0x411), 2);
    EXPECT_EQ(QVKeyboardLanguageToCharset(0x400), 17);
    EXPECT_EQ(QVKeyboardLanguageToCharset(0x40C), 0);
    EXPECT_EQ(QVCharsetToKeyboardLanguage(1), 0x409);
    EXPECT_EQ(QVCharsetToKeyboardLanguage(13), 0x804);
    EXPECT_EQ(QVCharsetToKeyboardLanguage(16), 0);
    EXPECT_EQ(QVConversionCodePage(0), 0u);
    EXPECT_EQ(QVConversionCodePage(1023), 0u);
    // Three ranges show here: below 1024 there is no code page, from 1024 on the number is shifted
    // by 8976 (1025 to 10001), and above 65536 the rest is the code page itself, 932 in the last
    // line.
    EXPECT_EQ(QVConversionCodePage(1024), 10000u);
    EXPECT_EQ(QVConversionCodePage(1025), 10001u);
    EXPECT_EQ(QVConversionCodePage(65536 + 932), 932u);
}

// The leading run that has native bytes, with a letter and a combining mark as one native
// letter, or else the leading run without them, which produces nothing.
TEST(UnicodeToNativeRunTest, TakesTheLeadingRunOfOneKind) {
    struct Case {
        std::u16string units;
        uint32_t consumed;
        // The literal "a\x80" is kept apart from "b" because a hex escape takes every hex digit
        // that follows, and "b" is one.
        std::string produced;
    } cases[] = {
        {u"abc", 3, "abc"},
        {u"a\u20ACb\u4E2Dc", 3,
         "a\x80"
         "b"},
        {u"\u4E2D\u4E2Ea", 2, ""},
        {u"e\u0301E\u0300n\u0303C\u0327", 8, "\xE9\xC8\xF1\xC7"},
        {u"S\u030Cy\u0308Y\u0308", 6, "\x8A\xFF\x9F"},
        // A mark that makes no native letter stays a character of its own.
        {u"x\u0301", 1, "x"},
        {u"\u0301a", 1, ""},
        {u"\u0080\u009Fa", 2, ""},
        {u"", 0, ""},
    };
    for (const Case& c : cases) {
        // One byte for each unit is enough, because a unit gives at most one byte and a joined
        // pair gives one for two.
        std::string bytes(c.units.size(), '\0');
        // Starting at 99, a value no case expects, shows that both outputs are set even for the
        // empty input.
        uint32_t consumed = 99, produced = 99;
        QVUnicodeToNativeRun(c.units.data(), uint32_t(c.units.size()), bytes.data(), consumed,
                             produced);
        EXPECT_EQ(consumed, c.consumed) << c.produced;
        EXPECT_EQ(bytes.substr(0, produced), c.produced) << consumed;
    }
}

TEST_F(EncodingsTest, GzipErrors) {
    QVAutoDataRef plain = Data({1, 2, 3}), out;
    gQVExecErrors->Clear();
    EXPECT_FALSE(QVStringsEvalDecompress(*context, plain, out.Out()));
    // Three bytes that are no gzip data give 141, while well-formed data with a wrong checksum
    // gives 142 below.
    EXPECT_EQ(Errors(), "141,0,0");
    QVAutoDataRef compressed;
    ASSERT_TRUE(QVStringsEvalCompress(*context, plain, compressed.Out()));
    std::vector<uint8_t> damaged = Bytes(compressed);
    // A gzip stream ends with four bytes of CRC-32 and four of length, so the fifth byte from the
    // end is the last of the checksum. Flipping one bit there leaves the compressed data and the
    // length intact, and only the check of the sum can fail.
    damaged[damaged.size() - 5] ^= 1;  // the CRC-32
    gQVExecErrors->Clear();
    EXPECT_FALSE(QVStringsEvalDecompress(*context, Data(damaged), out.Out()));
    EXPECT_EQ(Errors(), "142,0,0");
}

}  // namespace
