// Code-page lookups, checked against tables written by Python's codecs and unicodedata
// (scripts/gen_textcompare_reference.py writes tests/data/textcompare/codepages.txt).
//
// Deliberate differences from those codecs:
// - Windows-1252's five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of
//   the same value here; the codec has no mapping for them.
// - The Windows-1252 reverse lookup covers only the 27 characters at 0x80-0x9F (callers map
//   ASCII and Latin-1 themselves); the Mac OS Roman one only bytes 0x80-0xFF; the ISO 8859-15
//   ones, both single and paired, only the span 0xA4-0xBE, where it departs from Latin-1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/codepage.h"

namespace {

struct Reference {
    // byte -> code point, per encoding; absent when the codec leaves the byte undefined
    std::map<std::string, std::map<uint32_t, uint32_t>> decode;
    std::map<std::string, std::map<uint32_t, uint32_t>> undefined;
    // (base << 16 | mark) -> byte, per encoding
    std::map<std::string, std::map<uint32_t, uint32_t>> pairs;
};

const Reference& LoadReference() {
    static Reference reference;
    static bool loaded = false;
    if (loaded) return reference;
    std::string path = std::string(ZQ_TEST_DATA_DIR) + "/textcompare/codepages.txt";
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "missing reference table " << path
                      << " (run scripts/gen_textcompare_reference.py)";
        return reference;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, encoding, a, b, c;
        fields >> kind >> encoding >> a >> b;
        if (kind == "decode") {
            uint32_t byte = std::stoul(a, nullptr, 16);
            if (b == "-")
                reference.undefined[encoding][byte] = 1;
            else
                reference.decode[encoding][byte] = std::stoul(b, nullptr, 16);
        } else if (kind == "pair") {
            fields >> c;
            uint32_t key = std::stoul(a, nullptr, 16) << 16 | std::stoul(b, nullptr, 16);
            reference.pairs[encoding][key] = std::stoul(c, nullptr, 16);
        }
    }
    loaded = true;
    return reference;
}

using ToFunction = bool (*)(uint32_t, char&);
using PairFunction = bool (*)(uint32_t, uint32_t, char&);

// The reverse of the reference decode table for the bytes in [low, high].
std::map<uint32_t, uint32_t> Reverse(const std::map<uint32_t, uint32_t>& decode, uint32_t low,
                                     uint32_t high) {
    std::map<uint32_t, uint32_t> reverse;
    for (auto [byte, codepoint] : decode)
        if (byte >= low && byte <= high) reverse[codepoint] = byte;
    return reverse;
}

// Every code point, and a few values past the last one, against the expected reverse table.
void CheckReverse(const char* name, ToFunction to, const std::map<uint32_t, uint32_t>& expected) {
    uint32_t mismatches = 0;
    for (uint32_t codepoint = 0; codepoint <= 0x110000 && mismatches < 10; ++codepoint) {
        char byte = 0;
        bool found = to(codepoint, byte);
        auto it = expected.find(codepoint);
        if (found != (it != expected.end()) || (found && uint8_t(byte) != it->second)) {
            ++mismatches;
            ADD_FAILURE() << name << " of U+" << std::hex << codepoint << ": "
                          << (found ? "found" : "not found");
        }
    }
    // A wider value whose low 24 bits name a mapped character is no such character.
    for (auto [codepoint, byte] : expected) {
        char out;
        EXPECT_FALSE(to(codepoint | 0x1000000, out)) << name << std::hex << codepoint;
    }
}

void CheckPairs(const char* name, PairFunction pair, const std::map<uint32_t, uint32_t>& expected) {
    for (auto [key, byte] : expected) {
        char out = 0;
        EXPECT_TRUE(pair(key >> 16, key & 0xFFFF, out)) << name << " " << std::hex << key;
        EXPECT_EQ(uint8_t(out), byte) << name << " " << std::hex << key;
    }
    uint32_t extra = 0;
    for (uint32_t base = 0; base < 0x180; ++base)
        for (uint32_t mark = 0; mark < 0x400; ++mark) {
            char out;
            if (pair(base, mark, out) && !expected.count(base << 16 | mark) && extra++ < 10)
                ADD_FAILURE() << name << " maps (" << std::hex << base << ", " << mark << ")";
        }
    // Keys that would alias a real entry once shifted together.
    char out;
    EXPECT_FALSE(pair(0x141, 0x300, out)) << name;
    EXPECT_FALSE(pair('A', 0x10300, out)) << name;
    EXPECT_FALSE(pair(0x10041, 0x0300, out)) << name;
}

}  // namespace

TEST(CodepageTest, EdgeCases) {
    EXPECT_EQ(QVUnicodeMapFromNativeChar(char(0x80)), 0x20ACu);
    EXPECT_EQ(QVUnicodeMapFromNativeChar(char(0x81)), 0x0081u);
    EXPECT_EQ(QVUnicodeMapFromNativeChar(char(0x9F)), 0x0178u);
    EXPECT_EQ(QVUnicodeMapFromNativeChar('A'), uint32_t('A'));
    EXPECT_EQ(QVUnicodeMapFromNativeChar(char(0xE9)), 0xE9u);

    char byte = 0;
    EXPECT_TRUE(QVUnicodeMapToNativeChar(0x20AC, byte));
    EXPECT_EQ(uint8_t(byte), 0x80);
    byte = 0x55;
    EXPECT_FALSE(QVUnicodeMapToNativeChar(0x0081, byte));
    EXPECT_FALSE(QVUnicodeMapToNativeChar(0x00E9, byte));
    EXPECT_EQ(byte, 0x55) << "a miss leaves the output alone";

    EXPECT_TRUE(QVUnicodeMapPairToNativeChar('e', 0x0301, byte));
    EXPECT_EQ(uint8_t(byte), 0xE9);
    EXPECT_FALSE(QVUnicodeMapPairToNativeChar('q', 0x0301, byte));
    EXPECT_TRUE(QVUnicodeMapPairToNativeChar('S', 0x030C, byte));
    EXPECT_EQ(uint8_t(byte), 0x8A);

    EXPECT_TRUE(QVUnicodeMapToMacRomanChar(0x00C4, byte));
    EXPECT_EQ(uint8_t(byte), 0x80);
    EXPECT_TRUE(QVUnicodeMapPairToMacRomanChar('=', 0x0338, byte));
    EXPECT_EQ(uint8_t(byte), 0xAD);
    EXPECT_EQ(QVUnicodeMapFromMacRomanChar(char(0xDB)), 0x20ACu);
    EXPECT_EQ(QVUnicodeMapFromMacRomanChar('z'), uint32_t('z'));

    EXPECT_TRUE(QVUnicodeMapToLatin9Char(0x20AC, byte));
    EXPECT_EQ(uint8_t(byte), 0xA4);
    EXPECT_FALSE(QVUnicodeMapToLatin9Char(0x00A4, byte)) << "the currency sign left Latin-9";
    EXPECT_TRUE(QVUnicodeMapPairToLatin9Char('z', 0x030C, byte));
    EXPECT_EQ(uint8_t(byte), 0xB8);
    EXPECT_FALSE(QVUnicodeMapPairToLatin9Char('e', 0x0301, byte));
}

TEST(CodepageTest, NativeMatchesTheCodec) {
    const Reference& reference = LoadReference();
    const auto& decode = reference.decode.at("cp1252");
    const auto& undefined = reference.undefined.at("cp1252");
    EXPECT_EQ(undefined.size(), 5u);
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t expected = undefined.count(byte) ? byte : decode.at(byte);
        EXPECT_EQ(QVUnicodeMapFromNativeChar(char(byte)), expected) << std::hex << byte;
    }
    CheckReverse("native", QVUnicodeMapToNativeChar, Reverse(decode, 0x80, 0x9F));
    CheckPairs("native pairs", QVUnicodeMapPairToNativeChar, reference.pairs.at("cp1252"));
}

TEST(CodepageTest, MacRomanMatchesTheCodec) {
    const Reference& reference = LoadReference();
    const auto& decode = reference.decode.at("mac_roman");
    ASSERT_EQ(decode.size(), 256u);
    for (uint32_t byte = 0; byte < 256; ++byte)
        EXPECT_EQ(QVUnicodeMapFromMacRomanChar(char(byte)), decode.at(byte)) << std::hex << byte;
    CheckReverse("Mac OS Roman", QVUnicodeMapToMacRomanChar, Reverse(decode, 0x80, 0xFF));
    CheckPairs("Mac OS Roman pairs", QVUnicodeMapPairToMacRomanChar,
               reference.pairs.at("mac_roman"));
}

TEST(CodepageTest, Latin9MatchesTheCodec) {
    const Reference& reference = LoadReference();
    const auto& decode = reference.decode.at("iso8859_15");
    CheckReverse("Latin-9", QVUnicodeMapToLatin9Char, Reverse(decode, 0xA4, 0xBE));
    std::map<uint32_t, uint32_t> pairs;
    for (auto [key, byte] : reference.pairs.at("iso8859_15"))
        if (byte >= 0xA4 && byte <= 0xBE) pairs[key] = byte;
    EXPECT_EQ(pairs.size(), 5u);
    CheckPairs("Latin-9 pairs", QVUnicodeMapPairToLatin9Char, pairs);
}
