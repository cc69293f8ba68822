// The defaults reset: every engine setting back to its default after a run changed it.
#include "engine/exec/engine_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/exec/dates.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/handler.h"
#include "engine/script/security.h"
#include "foundation/auto_ref.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

using EngineSettingsTest = ExecTest;

// Each character is narrowed to a char on its own, so the result is right for the plain ASCII
// texts compared here and would garble wider characters. A failed copy answers "<no memory>",
// which equals no expected text, so the comparison fails visibly.
std::string Text(const QVEngineText& text) {
    QVAutoStringRef copy;
    if (!text.Copy(copy.Out())) return "<no memory>";
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(copy); ++i)
        out += char(QVStringGetCharAtIndex(copy, i));
    return out;
}

// Components print as stored, joined by commas, so a mismatch shows the whole colour at once: full
// red reads 65535,0,0.
std::string Channels(const QVColor& color) {
    return std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue);
}

// The order carries the test: overwrite the settings, reset once, then compare. The tables hold
// pointers to the globals, so both passes work on the very storage the engine uses.
TEST_F(EngineSettingsTest, TheResetGivesEveryDefault) {
    // A run that changed them.
    struct Number {
        const char* name;
        double* value;
        // What the reset must leave behind. The loops below compare against it, and the flags also
        // derive their changed value from it.
        double fallback;
    };
    // One table per storage type, because the pointer must match the type of the global exactly. A
    // setting whose width changes stops compiling here and has to move to the table of its new
    // type.
    struct Setting {
        const char* name;
        uint32_t* value;
        uint32_t fallback;
    } settings[] = {
        {"idleRate", &gQVIdleRate, 200},
        {"recursionLimit", &gQVRecursionLimit, 400000},
        {"stackFileVersion", &gQVStackFileVersion, 8100},
        {"lookAndFeel", &gQVLookAndFeel, 2},
        {"tool", &gQVCurrentTool, 1},
        {"previous tool", &gQVPreviousTool, 1},
        {"penPattern", &gQVPenPattern, 136},
        {"brushPattern", &gQVBrushPattern, 136},
        {"selectionMode", &gQVSelectionMode, 1},
        {"paintCompression", &gQVPaintCompression, 6},
        {"blinkRate", &gQVBlinkRate, 600},
        {"effectRate", &gQVEffectRate, 2000},
        {"toolTipDelay", &gQVToolTipDelay, 500},
        {"repeatRate", &gQVRepeatRate, 50},
        {"repeatDelay", &gQVRepeatDelay, 250},
        {"typingRate", &gQVTypingRate, 100},
        {"syncRate", &gQVSyncRate, 20},
        {"doubleClickInterval", &gQVDoubleClickInterval, 250},
        {"doubleClickDelta", &gQVDoubleClickDelta, 4},
        {"tool tip display time", &gQVTooltipDisplayTime, 5000},
        {"dragAction", &gQVDragAction, 0},
        {"recordFormat", &gQVRecordFormat, 0},
        {"securityPermissions", &gQVSecureModeMask, 0},
    };
    struct Short {
        const char* name;
        uint16_t* value;
        uint16_t fallback;
    } shorts[] = {
        {"gridSize", &gQVGridSize, 4},
        {"userLevel", &gQVUserLevel, 8},
        {"extendKey", &gQVExtendKey, 5},
        {"roundRadius", &gQVRoundRadius, 15},
        {"arcAngle", &gQVArcAngle, 360},
        {"slices", &gQVSlices, 16},
        {"brush", &gQVBrush, 108},
        {"spray", &gQVSpray, 134},
        {"eraser", &gQVEraser, 102},
        {"polySides", &gQVPolySides, 4},
        {"lineSize", &gQVLineSize, 0},
        {"multiSpace", &gQVMultiSpace, 1},
        {"jpegQuality", &gQVJpegQuality, 100},
        {"dragDelta", &gQVDragDelta, 4},
        {"qtIdleRate", &gQVQtIdleRate, 50},
        {"moveSpeed", &gQVMoveSpeed, 200},
        {"recordChannels", &gQVRecordChannels, 1},
        {"recordSampleSize", &gQVRecordSampleSize, 8},
        {"tool tip size", &gQVTooltipFontSize, 12},
        {"ftpProxy port", &gQVFtpProxyPort, 0},
    };
    struct Flag {
        const char* name;
        bool* value;
        bool fallback;
    } flags[] = {
        {"grid", &gQVGrid, true},
        {"pointerFocus", &gQVPointerFocus, true},
        {"proportionalThumbs", &gQVProportionalThumbs, true},
        {"underlineLinks", &gQVUnderlineLinks, true},
        {"systemFileSelector", &gQVSystemFileSelector, true},
        {"navigationArrows", &gQVNavigationArrows, true},
        {"allowInlineInput", &gQVAllowInlineInput, true},
        {"twelveHourTime", &gQVTwelveHourTime, true},
        {"centered", &gQVCentered, false},
        {"hidePalettes", &gQVHidePalettes, false},
        {"lockMessages", &gQVLockMessages, false},
        {"lockRecent", &gQVLockRecent, false},
        {"selectGroupedControls", &gQVSelectGroupedControls, false},
        {"relayerGroupedControls", &gQVRelayerGroupedControls, false},
        {"showInvisibles", &gQVShowInvisibles, false},
    };
    Number numbers[] = {
        {"screenGamma", &gQVScreenGamma, 2.2},
        {"recordRate", &gQVRecordRate, 22.05},
        {"socketTimeoutInterval (seconds)", &gQVSocketTimeout, 10},
        {"longest wait (seconds)", &gQVMaxWait, 60},
    };
    // The value written must differ from every fallback in the table, or a setting the reset skips
    // would still compare equal. 12345 does, and so do 999 and -1 for the tables they fill.
    for (Setting& s : settings)
        *s.value = 12345;
    for (Short& s : shorts)
        *s.value = 999;
    // No single bool differs from both defaults, so each flag gets the opposite of its own: grid
    // becomes false, centered becomes true.
    for (Flag& f : flags)
        *f.value = !f.fallback;
    for (Number& n : numbers)
        *n.value = -1;
    // Both colours get the same value although their defaults differ, so a reset that missed one
    // or gave it the other's default shows in the checks below.
    gQVHiliteColor = gQVLinkColor = QVColor{1, 2, 3};
    // These stop the test on failure: a text that could not be set would still hold its default,
    // and the later comparison would pass without proving anything.
    ASSERT_TRUE(gQVLogMessage.Set(QVSTR("changed")));
    ASSERT_TRUE(gQVFileType.Set(QVSTR("XXXXYYYY")));
    gQVExitCode = 3;

    QVEngineResetGlobalProperties();
    for (const Setting& s : settings)
        EXPECT_EQ(*s.value, s.fallback) << s.name;
    for (const Short& s : shorts)
        EXPECT_EQ(*s.value, s.fallback) << s.name;
    for (const Flag& f : flags)
        EXPECT_EQ(*f.value, f.fallback) << f.name;
    // Compared with a tolerance of a few units in the last place, since values such as 2.2 and
    // 22.05 have no exact binary form.
    for (const Number& n : numbers)
        EXPECT_DOUBLE_EQ(*n.value, n.fallback) << n.name;
    EXPECT_EQ(Channels(gQVHiliteColor), "0,0,32896");
    EXPECT_EQ(Channels(gQVPenColor), "0,0,0");
    EXPECT_EQ(Channels(gQVLinkColor), "0,0,61374");
    EXPECT_EQ(Channels(gQVLinkHiliteColor), "65535,0,0");
    EXPECT_EQ(Channels(gQVLinkVisitedColor), "20804,6241,32824");
    EXPECT_EQ(gQVExitCode, 0);
    EXPECT_EQ(gQVRecursionCheck, 1);
    // The underscore keeps the type apart from the function Text, which the loop below calls. A
    // local type of the same name would hide it.
    struct Text_ {
        const char* name;
        // A reference and not a copy, so the loop reads the setting itself.
        const QVEngineText& text;
        const char* fallback;
    } texts[] = {
        {"logMessage", gQVLogMessage, "log"},
        {"recordCompression", gQVRecordCompression, "raw "},
        {"recordInput", gQVRecordInput, "dflt"},
        {"fileType", gQVFileType, ""},
        {"stackFileType", gQVStackFileType, ""},
        {"httpProxy", gQVHttpProxy, ""},
        {"tool tip colour", gQVTooltipColor, "255,255,207"},
        {"tool tip font", gQVTooltipFont, "Helvetica"},
        {"hiliteColor name", gQVHiliteColorName, ""},
    };
    // The comparison is exact, so the blank that ends "raw " counts.
    for (const Text_& t : texts)
        EXPECT_EQ(Text(t.text), t.fallback) << t.name;
}

TEST_F(EngineSettingsTest, ATextSetEmptyIsEmptyAndClearedIsItsDefault) {
    QVEngineText text("fallback");
    EXPECT_FALSE(text.IsEmpty());
    // The empty string is a value like another: it hides the default instead of bringing it back.
    // Null, set further down, is what means "no text of its own".
    ASSERT_TRUE(text.Set(kQVEmptyString));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Text(text), "");
    ASSERT_TRUE(text.Set(nullptr));
    EXPECT_EQ(Text(text), "fallback");
}

// Saving a stack lends a setting out by swapping; swapping back must restore both sides, an
// unset one to its own default rather than to the other's.
TEST_F(EngineSettingsTest, SwappedTextsComeBackWithTheirDefaults) {
    // The two defaults differ so that the checks can tell whose default a text is showing.
    QVEngineText lent("first"), other("second");
    ASSERT_TRUE(lent.Set(QVSTR("chosen")));
    // The default travels with the text. While swapped, lent has no text of its own and reads
    // "second", the default that came over from other.
    lent.Swap(other);
    EXPECT_EQ(Text(lent), "second");
    EXPECT_EQ(Text(other), "chosen");
    lent.Swap(other);
    EXPECT_EQ(Text(lent), "chosen");
    EXPECT_EQ(Text(other), "second");
    // The unset side is unset still: clearing each gives its own default back.
    ASSERT_TRUE(lent.Set(nullptr));
    // Reading "chosen" above does not show which default lies beneath it. Clearing the text
    // uncovers "first", so the default came home too.
    EXPECT_EQ(Text(lent), "first");
    // Setting a text before clearing it makes sure that "second" is the default showing through,
    // and not a text stored by the swaps.
    ASSERT_TRUE(other.Set(QVSTR("x")));
    ASSERT_TRUE(other.Set(nullptr));
    EXPECT_EQ(Text(other), "second");
}

}  // namespace
