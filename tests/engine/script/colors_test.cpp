// Colour texts, the colour-name table and the two palettes.
#include "engine/script/colors.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/script/script_fixture.h"

namespace {

using ColorsTest = ScriptTest;

// Checks how colour texts are parsed, how names are looked up and listed, and what the two
// palettes hold. Literals are wrapped as engine strings, passed to the display functions, and the
// resulting colour is compared channel by channel. Channels have 16 bits while most expected
// values are written with 8, so those are multiplied by 257, which takes 255 to 65535 exactly. The
// palette tables pack three such bytes into one number and unpack them before comparing.
QVStringRef Text(const char* text) {
    return QVSTR(text);
}

// The match is exact, with no tolerance, so a different rounding or scaling of a channel fails the
// tests.
bool SameColor(const QVColor& color, uint16_t red, uint16_t green, uint16_t blue) {
    return color.red == red && color.green == green && color.blue == blue;
}

TEST_F(ColorsTest, ParsesNumbersNumberedColoursHexAndNames) {
    struct Case {
        const char* text;
        bool ok;
        // Full 16-bit channels. Short hex digits repeat to fill them: "#abcdef" gives 0xABAB for
        // red, which is 43947, and in "#123456789" the digits 123 become 0x1231. A single number n
        // reads entry n - 1 of the number palette after clamping, so "300" becomes 256 and reads
        // entry 255, black.
        uint16_t red, green, blue;
    } cases[] = {
        {"255,0,0", true, 65535, 0, 0},
        {" 255 , 0 ,0 ", true, 65535, 0, 0},
        {"255,0", false, 0, 0, 0},
        {"255,0,0,0", false, 0, 0, 0},
        {"1,2,3x", false, 0, 0, 0},
        // One number: an entry of the colour-number palette, clamped to 1..256.
        {"0", true, 65535, 65535, 65535},
        {"1", true, 65535, 65535, 65535},
        {"300", true, 0, 0, 0},
        {"216", true, 238 * 257, 0, 0},
        {"5 x", false, 0, 0, 0},
        {"#F0F", true, 65535, 0, 65535},
        {"#abcdef", true, 43947, 52685, 61423},
        {"#123456789", true, 0x1231, 0x4564, 0x7897},
        {"#000011112222", true, 0, 0x1111, 0x2222},
        {"#12345", false, 0, 0, 0},
        {"#12g", false, 0, 0, 0},
        {"alice blue", true, 239 * 257, 247 * 257, 255 * 257},
        {"AliceBlu", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The starting value is one that no accepted case yields, so a rejected text can be seen
        // to leave the colour untouched.
        QVColor color{1, 2, 3};
        EXPECT_EQ(QVDisplayParseColor(Text(c.text), color), c.ok) << c.text;
        if (c.ok)
            EXPECT_TRUE(SameColor(color, c.red, c.green, c.blue))
                << c.text << ": " << color.red << "," << color.green << "," << color.blue;
        else
            EXPECT_TRUE(SameColor(color, 1, 2, 3)) << c.text;
    }
}

TEST_F(ColorsTest, KeepsTheNameOfANamedColour) {
    QVColor color;
    QVStringRef name = nullptr;
    ASSERT_TRUE(QVDisplayParseColorAndName(Text("Dark Red"), color, &name));
    ASSERT_NE(name, nullptr);
    // An exact comparison shows that the name comes back as it was written, with its capitals and
    // its space.
    EXPECT_TRUE(QVStringIsEqualToCString(name, "Dark Red", kQVStringCompareExact));
    // The name still holds the earlier string here. Null afterwards shows that a colour given by
    // numbers clears it rather than leaving it alone.
    ASSERT_TRUE(QVDisplayParseColorAndName(Text("1,2,3"), color, &name));
    EXPECT_EQ(name, nullptr);
}

TEST_F(ColorsTest, TellingRowsOfTheTable) {
    struct Row {
        const char* name;
        uint8_t red, green, blue;
    } rows[] = {
        {"Black", 0, 0, 0},          {"White", 255, 255, 255},     {"Red", 255, 0, 0},
        {"Red1", 246, 34, 23},       {"Red4", 126, 5, 23},         {"Green", 0, 255, 0},
        {"Blue", 0, 0, 255},         {"Yellow", 255, 255, 0},      {"Navy", 0, 0, 128},
        {"NavyBlue", 0, 0, 128},     {"Gray", 190, 190, 190},      {"LightGray", 160, 159, 157},
        {"DarkGray", 169, 169, 169}, {"AliceBlue", 239, 247, 255}, {"Aquamarine", 67, 183, 186},
        {"Transparent", 21, 5, 23},  {"Gray50", 128, 128, 128},    {"Gray0", 0, 0, 0},
        {"Gray1", 3, 3, 3},          {"Gray100", 255, 255, 255},   {"GRAY 33", 84, 84, 84},
    };
    // "GRAY 33" shows that lookup ignores case and spaces. The numbered grays in these rows are
    // percentages of 255, rounded: 33 gives 84.15 and so 84, and 50 gives 127.5 and so 128.
    for (const Row& row : rows) {
        QVColor color;
        ASSERT_TRUE(QVDisplayLookupColorName(Text(row.name), color)) << row.name;
        EXPECT_TRUE(SameColor(color, row.red * 257, row.green * 257, row.blue * 257)) << row.name;
    }
}

TEST_F(ColorsTest, ListsEveryNameInCaselessOrder) {
    QVStringRef list = nullptr;
    ASSERT_TRUE(QVDisplayListColorNames(list));
    std::string text;
    // Narrowing each code unit to a char keeps the text intact only while the names are ASCII.
    for (uint32_t i = 0; i < QVStringGetLength(list); ++i)
        text += char(QVStringGetCharAtIndex(list, i));
    // The caller owns the list it was given; the text has been copied out by now.
    QVValueRelease(list);
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(text.substr(start, end - start));
    // Newlines stand between names, not after the last, so the loop leaves one name over. A
    // trailing newline would add an empty name and make the count 553.
    names.push_back(text.substr(start));
    // Stops the test on a wrong count, so front() and back() are never called on an empty vector.
    ASSERT_EQ(names.size(), 552u);
    EXPECT_EQ(names.front(), "AliceBlue");
    EXPECT_EQ(names.back(), "YellowGreen");
    for (size_t i = 1; i < names.size(); ++i) {
        std::string a = names[i - 1], b = names[i];
        for (char& c : a)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The cast matters because std::tolower is undefined for negative values other than EOF,
        // which a plain char can hold.
        for (char& c : b)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Strictly less, so two names that differ only in case fail as well as names out of order.
        EXPECT_LT(a, b) << names[i];
        // Every name is found again.
        QVColor color;
        EXPECT_TRUE(QVDisplayLookupColorName(Text(names[i].c_str()), color)) << names[i];
    }
}

TEST_F(ColorsTest, Palettes) {
    struct Case {
        uint32_t index;
        uint32_t rgb;
    } defaults[] = {{0, 0x000000},   {9, 0xA6CAF0},   {10, 0x000000},    {11, 0x000033},
                    {225, 0xFFFFFF}, {226, 0x101010}, {245, 0xF4F4F4},   {246, 0xFFF6F0},
                    {255, 0xFFFFFF}, {256, 0x000000}, {100000, 0x000000}};
    // Entries 10 to 225 run from black to white with blue stepping first, as 11 shows. An index of
    // 256 or more gives black instead of wrapping round.
    for (const Case& c : defaults) {
        QVColor color;
        QVDisplayGetPaletteColor(c.index, color);
        // The red shift needs no mask because the table leaves the top byte zero. For entry 9, red
        // is 0xA6, which scales to 0xA6A6.
        EXPECT_TRUE(SameColor(color, uint16_t((c.rgb >> 16) * 257),
                              uint16_t(((c.rgb >> 8) & 0xFF) * 257),
                              uint16_t((c.rgb & 0xFF) * 257)))
            << c.index;
    }
    // This palette runs the other way, from white down, and counts from 0 where colour texts count
    // from 1: the text "216" reads entry 215, 0xEE0000. Blue steps first here too, and red drops
    // one step after 36 entries.
    Case numbers[] = {{0, 0xFFFFFF},   {1, 0xFFFFCC},   {214, 0x000033}, {215, 0xEE0000},
                      {255, 0x000000}, {254, 0x111111}, {36, 0xCCFFFF}};
    for (const Case& c : numbers) {
        QVColor color = QVDisplayGetColorNumberEntry(c.index);
        EXPECT_TRUE(SameColor(color, uint16_t((c.rgb >> 16) * 257),
                              uint16_t(((c.rgb >> 8) & 0xFF) * 257),
                              uint16_t((c.rgb & 0xFF) * 257)))
            << c.index;
    }
}

}  // namespace
