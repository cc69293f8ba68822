// The value types of object properties: the custom types' parse and format, the enumerations,
// the text style list and the free operations of the command records.
#include "engine/objects/property_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/text_style.h"
#include "engine/script/error_list.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// The record is a plain 32-bit word that parse fills, format reads and free gives up, so a row of
// a test table needs just the text and the answer expected.
class PropertyTypeTest : public ObjectModelTest {
protected:
    // The text parsed by the type and formatted back, or "error CODE".
    std::string RoundTrip(const QVPropertyCustomDescriptor& type, const char* text,
                          uint32_t* r_record = nullptr) {
        QVExecContext context;
        // The error list is global and outlives a row. An error left by an earlier text would come
        // first in the text copied below and be taken for this one's code.
        gQVExecErrors->Clear();
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        uint32_t record = 0;
        // A refused text returns from here: there is no record to format or free, and the caller's
        // r_record keeps what it held.
        if (!type.parse(context, string, &record)) {
            QVAutoStringRef errors;
            EXPECT_TRUE(gQVExecErrors->CopyText(errors.Out()));
            std::string all = Text(errors);
            // The code stands before the first comma. Without a comma find gives npos, and substr
            // then keeps the whole text.
            return "error " + all.substr(0, all.find(','));
        }
        // The bits are copied out before free runs, so a test can look at them as parse left them.
        if (r_record != nullptr) *r_record = record;
        QVAutoStringRef formatted;
        EXPECT_TRUE(type.format(context, &record, formatted.Out()));
        type.free(context, &record);
        return Text(formatted);
    }
};

// The style column is the low 16 bits of the record. The rows show its parts: the lowest four bits
// change with the weight (5 plain, 7 bold, 1 ultralight), the next four with the width (3
// condensed, 7 expanded), and the bits above hold the looks.
TEST_F(PropertyTypeTest, TextStyle) {
    struct Case {
        const char* text;
        uint32_t style;
        const char* formatted;
    };
    // Words apply from left to right. "bold,plain" ends at 85, which is 0x55, because plain takes
    // back the bold; "plain,bold" ends at 0x57. Box and threedbox replace each other, so the later
    // one stays. Oblique and italic are both stored (0x355), yet format names just italic. Empty
    // text gives 0, which is not plain.
    const Case cases[] = {
        {"bold, italic", 0x157, "bold,italic"},
        {"bold,plain", 85, "plain"},
        {"plain,bold", 0x57, "bold"},
        {"box,threedbox", 0x855, "threedbox"},
        {"threedbox,box", 0x455, "box"},
        {"", 0, ""},
        {"Mixed", 85, "plain"},
        {"underline,strikeout,group", 0x7055, "underline,strikeout,link"},
        {"oblique,italic", 0x355, "italic"},
        {"condensed", 0x35, "condensed"},
        {"ultralight,expanded", 0x71, "ultralight,expanded"},
        {"undefined", 0x50, "undefined"},
        {"bold,shiny", 0, "error 346"},
    };
    for (const Case& c : cases) {
        uint32_t record = 0;
        EXPECT_EQ(RoundTrip(kQVTextStyleType, c.text, &record), c.formatted) << c.text;
        // A refused text has no style to compare, so the style column of such a row is not read.
        if (std::strncmp(c.formatted, "error", 5) != 0) {
            EXPECT_EQ(record & 0xFFFF, c.style) << c.text;
        }
    }
    // A weight outside the table formats as undefined.
    QVAutoStringRef text;
    // The lowest four bits are 12 here, a weight none of the rows above gives. Format still
    // succeeds, so a stored style of this sort can be read.
    ASSERT_TRUE(QVTextStyleFormat(0x5C, text.Out()));
    EXPECT_EQ(Text(text), "undefined");
}

TEST_F(PropertyTypeTest, SmallCustomTypes) {
    struct Case {
        const QVPropertyCustomDescriptor* type;
        const char* text;
        const char* formatted;
    };
    // Layer words are read without regard to case and become numbers: "top" comes back as 32767. A
    // space after the number is accepted, a fraction is not. A shadow is a truth value or a
    // number, and 40000 is refused with the same code as a word.
    const Case cases[] = {
        {&kQVLayerType, "top", "32767"},        {&kQVLayerType, "Bottom", "1"},
        {&kQVLayerType, "12 ", "12"},           {&kQVLayerType, "-3", "-3"},
        {&kQVLayerType, "third", "error 349"},  {&kQVLayerType, "1.5", "error 349"},
        {&kQVTriStateType, "MIXED", "mixed"},   {&kQVTriStateType, "true", "true"},
        {&kQVTriStateType, "false", "false"},   {&kQVTriStateType, "2", "error 352"},
        {&kQVShadowType, "true", "true"},       {&kQVShadowType, "-4", "-4"},
        {&kQVShadowType, "40000", "error 352"}, {&kQVShadowType, "deep", "error 352"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTrip(*c.type, c.text), c.formatted) << c.type->name << " " << c.text;
    // Formatted text alone can't show how the shadow is stored, so the record itself is read: the
    // flag tells a number from a truth value.
    uint32_t record = 0;
    RoundTrip(kQVShadowType, "-4", &record);
    QVShadowValue shadow;
    // Copying the bytes avoids reading a uint32_t through a pointer to another type, which the
    // language does not allow.
    std::memcpy(&shadow, &record, sizeof shadow);
    EXPECT_EQ(shadow.is_boolean, 0);
    EXPECT_EQ(shadow.value, -4);
}

TEST_F(PropertyTypeTest, Enumerations) {
    EXPECT_STREQ(kQVInkNamesType.name, "Interface.InkNames");
    // This must be fatal: with fewer entries, the reads of entry 49 below would run past the
    // table.
    ASSERT_EQ(kQVInkNamesType.count, 50u);
    EXPECT_STREQ(kQVInkNamesType.entries[3].tag, "srcCopy");
    EXPECT_STREQ(kQVInkNamesType.entries[49].tag, "blendExclusion");
    EXPECT_EQ(kQVInkNamesType.entries[49].value, 49u);
    // Reading alignment 0 gives "left"; setting "" gives 0.
    EXPECT_STREQ(kQVTextAlignType.entries[0].tag, "left");
    EXPECT_STREQ(kQVTextAlignType.entries[1].tag, "");
    EXPECT_EQ(kQVTextAlignType.entries[1].value, 0u);
    EXPECT_EQ(kQVControlTypeType.count, 23u);
    for (uint32_t i = 0; i < kQVEncodingType.count; ++i)
        EXPECT_EQ(kQVEncodingType.entries[i].hidden, 1) << i;
    EXPECT_STREQ(kQVScriptStatusType.entries[2].tag, "warning");
}

// The style and modifier tables, whole and in order: the first entry of a value is the name a
// read gives.
TEST_F(PropertyTypeTest, StyleEnumerationsInOrder) {
    struct Case {
        // The descriptor is held by reference, so the loop looks at the real tables.
        const QVExecEnumDescriptor& type;
        const char* name;
        const char* entries;
    } cases[] = {
        {kQVStackStyleType, "Interface.StackStyle",
         "modeless=3 palette=4 shadow=4 roundrect=4 modal=5 dialog=5 movable=5 sheet=6 drawer=13 "
         "toplevel=1"},
        {kQVAcceleratorModifiersType, "Interface.AcceleratorModifiers",
         "shift=0 control=1 command=4 alt=2 option=5"},
        {kQVButtonMenuModeType, "Interface.ButtonMenuMode",
         "tabbed=1 pulldown=7 popup=8 option=9 cascade=10 combobox=11 =0"},
        {kQVButtonStyleType, "Interface.ButtonStyle",
         "standard=0 =0 menu=5 popup=8 checkbox=3 radiobutton=4 roundrect=1 rectangle=7 oval=6 "
         "transparent=9 shadow=10 opaque=11"},
        {kQVGraphicStyleType, "Interface.GraphicStyle",
         "rectangle=0 roundrect=1 polygon=2 curve=3 oval=4 regular=5 line=6 text=7 arc=8"},
        {kQVScrollbarStyleType, "Interface.ScrollbarStyle", "scrollbar=0 scale=1 progress=2"},
        {kQVFieldStyleType, "Interface.FieldStyle",
         "scrolling=0 rectangle=1 transparent=2 shadow=3 opaque=4"},
    };
    for (const Case& test : cases) {
        EXPECT_STREQ(test.type.name, test.name);
        std::string entries;
        for (uint32_t i = 0; i < test.type.count; ++i) {
            if (i != 0) entries += ' ';
            // Joined into one text, the count, order, tags and values are compared at once, and an
            // extra or missing entry shows as a difference. An empty tag leaves a bare "=0", as
            // after "standard=0". Value 5 of the stack styles reads as "modal", though "dialog"
            // and "movable" set it too.
            entries += std::string(test.type.entries[i].tag) + "=" +
                       std::to_string(test.type.entries[i].value);
        }
        EXPECT_EQ(entries, test.entries) << test.name;
    }
}

TEST_F(PropertyTypeTest, FreeOperations) {
    QVImagePaletteSettings palette{};
    palette.kind = 3;
    void* block;
    // The free operation releases this block, so it has to come from the engine's own allocator.
    ASSERT_TRUE(QVMemoryAllocate(4 * sizeof(QVPaletteColor), block));
    palette.colors = static_cast<QVPaletteColor*>(block);
    palette.color_count = 4;
    QVImagePaletteSettingsFree(nullptr, &palette);
    EXPECT_EQ(palette.colors, nullptr);
    // The other kinds hold no block.
    QVImagePaletteSettings counted{};
    counted.kind = 2;
    counted.optimised_count = 16;
    QVImagePaletteSettingsFree(nullptr, &counted);
    // The kind decides what is released: with kind 2 the settings come through unchanged.
    EXPECT_EQ(counted.optimised_count, 16u);

    // Three arguments: the effect name, the sound and six argument values go.
    QVVisualEffectSettings effect{};
    ASSERT_TRUE(QVStringCreateWithCString("dissolve", effect.name));
    ASSERT_TRUE(QVStringCreateWithCString("", effect.sound));
    ASSERT_TRUE(QVMemoryAllocate(3 * sizeof(QVVisualEffectArgument), block));
    effect.arguments = static_cast<QVVisualEffectArgument*>(block);
    effect.argument_count = 3;
    QVStringRef shared;
    ASSERT_TRUE(QVStringCreateWithCString("id 5", shared));
    // The new block holds no valid references yet. Both fields of the three arguments must be
    // filled before the free, which releases them.
    for (uint32_t i = 0; i < 3; ++i) {
        effect.arguments[i].name = QVValueRetain(shared);
        effect.arguments[i].value = QVValueRetain(shared);
    }
    // One reference from the creation and two for each of three arguments: 1 + 3 * 2 = 7. The free
    // must give back exactly six, which leaves 1.
    EXPECT_EQ(QVValueGetRetainCount(shared), 7u);
    QVVisualEffectSettingsFree(nullptr, &effect);
    EXPECT_EQ(QVValueGetRetainCount(shared), 1u);
    EXPECT_EQ(effect.arguments, nullptr);
    // Without a block only the two strings go, whatever the count says.
    QVVisualEffectSettings bare{};
    bare.name = QVValueRetain(shared);
    bare.sound = QVValueRetain(shared);
    // The count is wrong on purpose while the block pointer is null. A loop that trusted the count
    // would read through null.
    bare.argument_count = 5;
    QVVisualEffectSettingsFree(nullptr, &bare);
    EXPECT_EQ(QVValueGetRetainCount(shared), 1u);
    // This is the creating reference, the last one left.
    QVValueRelease(shared);
}

}  // namespace
