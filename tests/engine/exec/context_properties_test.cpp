// The context properties.
#include "engine/exec/context_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "foundation/string.h"
#include "tests/engine/script/script_fixture.h"

namespace {

// Sets context properties through the QVExecSet functions and checks them through the matching
// getters and the context's own accessors. Tests work on newly made contexts, so the starting
// values are the defaults. The security test differs: its result lands in the global
// gQVSecureModeMask, which it zeroes before and after. Strings handed out by getters are released
// by the test.
class ExecLibraryTest : public FoundationTest {};

TEST_F(ExecLibraryTest, SensitivityProperties) {
    QVExecContext context;
    bool value;
    ASSERT_TRUE(QVExecGetCaseSensitive(context, value));
    EXPECT_FALSE(value);
    ASSERT_TRUE(QVExecSetCaseSensitive(context, true));
    // Both switches on give the exact comparison. Turning case off again leaves caseless, and
    // turning form off as well adds normalization, so the two switches share one compare option.
    ASSERT_TRUE(QVExecSetFormSensitive(context, true));
    EXPECT_EQ(context.GetCompareOptions(), kQVStringCompareExact);
    ASSERT_TRUE(QVExecGetFormSensitive(context, value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(QVExecSetCaseSensitive(context, false));
    EXPECT_EQ(context.GetCompareOptions(), kQVStringCompareCaseless);
    ASSERT_TRUE(QVExecSetFormSensitive(context, false));
    EXPECT_EQ(context.GetCompareOptions(), kQVStringCompareCaselessNormalized);
}

TEST_F(ExecLibraryTest, FlagProperties) {
    using Setter = bool (*)(QVExecContext&, bool);
    using Getter = bool (*)(QVExecContext&, bool&);
    const struct {
        Setter set;
        Getter get;
        uint8_t bit;
    } cases[] = {
        {QVExecSetConvertOctals, QVExecGetConvertOctals, kQVExecFlagConvertOctals},
        {QVExecSetWholeMatches, QVExecGetWholeMatches, kQVExecFlagWholeMatches},
        {QVExecSetUseSystemDate, QVExecGetUseSystemDate, kQVExecFlagUseSystemDate},
        {QVExecSetUseUnicode, QVExecGetUseUnicode, kQVExecFlagUseUnicode},
    };
    for (const auto& c : cases) {
        // A new context for each row starts with no flags, so comparing all the flags with c.bit
        // also shows that the setter touches no other bit.
        QVExecContext context;
        bool value = true;
        ASSERT_TRUE(c.get(context, value));
        EXPECT_FALSE(value);
        ASSERT_TRUE(c.set(context, true));
        EXPECT_EQ(context.GetFlags(), c.bit);
        ASSERT_TRUE(c.get(context, value));
        EXPECT_TRUE(value);
        ASSERT_TRUE(c.set(context, false));
        EXPECT_EQ(context.GetFlags(), 0);
    }
}

TEST_F(ExecLibraryTest, NumberFormatProperty) {
    QVExecContext context;
    QVStringRef text;
    ASSERT_TRUE(QVExecGetNumberFormat(context, text));
    EXPECT_EQ(Native(text), "0.######");
    QVValueRelease(text);

    // The text read back is rebuilt from the three numbers. "0.0#x#" has width 6, and its decimals
    // stop at the x, giving 2 with 1 forced; 6 less the point and 2 decimals leaves 3 integer
    // digits, hence "000.0#". A point with no decimals is not counted, so "0." has width 1.
    const struct {
        const char* format;
        int16_t width, decimals, forced;
        const char* read_back;
    } cases[] = {
        // The width is the text's length whatever its characters; the decimals count from
        // the first point, the forced ones up to the first "#".
        {"0.00", 4, 2, 2, "0.00"}, {"00.0##", 6, 3, 1, "00.0##"}, {"#.00", 4, 2, 2, "0.00"},
        {"000", 3, 0, 0, "000"},   {"0.#", 3, 1, 0, "0.#"},       {"1.00", 4, 2, 2, "0.00"},
        {"#.0#", 4, 2, 1, "0.0#"}, {"0.", 1, 0, 0, "0"},          {"0.0#x#", 6, 2, 1, "000.0#"},
    };
    for (const auto& c : cases) {
        // No row expects width 8, so a setter that changed nothing would fail.
        context.SetNumberFormat(8, 6, 0);
        QVStringRef format = Text(c.format);
        EXPECT_TRUE(QVExecSetNumberFormat(context, format)) << c.format;
        QVValueRelease(format);
        EXPECT_EQ(context.GetNumberFormatWidth(), c.width) << c.format;
        EXPECT_EQ(context.GetNumberFormatDecimals(), c.decimals) << c.format;
        EXPECT_EQ(context.GetNumberFormatForcedDecimals(), c.forced) << c.format;
        ASSERT_TRUE(QVExecGetNumberFormat(context, text));
        EXPECT_EQ(Native(text), c.read_back) << c.format;
        QVValueRelease(text);
    }

    // A width the context cannot hold is refused and changes nothing.
    context.SetNumberFormat(8, 6, 0);
    // 40000 characters exceed 32767, the largest int16_t.
    QVStringRef wide = Text(std::string(40000, '0').c_str());
    EXPECT_FALSE(QVExecSetNumberFormat(context, wide));
    QVValueRelease(wide);
    EXPECT_EQ(context.GetNumberFormatWidth(), 8);
}

TEST_F(ExecLibraryTest, DelimiterAndCutoffProperties) {
    QVExecContext context;
    QVStringRef pipe = Text("|");
    ASSERT_TRUE(QVExecSetItemDelimiter(context, pipe));
    ASSERT_TRUE(QVExecSetRowDelimiter(context, pipe));
    // The test's reference goes before the getters run, so the context has to hold the delimiter
    // text itself.
    QVValueRelease(pipe);
    QVStringRef item, row, column, line;
    ASSERT_TRUE(QVExecGetItemDelimiter(context, item));
    ASSERT_TRUE(QVExecGetRowDelimiter(context, row));
    ASSERT_TRUE(QVExecGetColumnDelimiter(context, column));
    ASSERT_TRUE(QVExecGetLineDelimiter(context, line));
    EXPECT_EQ(Native(item), "|");
    EXPECT_EQ(Native(row), "|");
    EXPECT_EQ(Native(column), "\t");
    EXPECT_EQ(Native(line), "\n");
    for (QVStringRef s : {item, row, column, line})
        QVValueRelease(s);

    uint32_t cutoff;
    ASSERT_TRUE(QVExecSetCenturyCutoff(context, 50));
    ASSERT_TRUE(QVExecGetCenturyCutoff(context, cutoff));
    EXPECT_EQ(cutoff, 50u);
    // 70000 does not fit in 16 bits; it is refused and the earlier 50 stays.
    EXPECT_FALSE(QVExecSetCenturyCutoff(context, 70000));
    EXPECT_EQ(context.GetCenturyCutoff(), 50);
}

TEST_F(ExecLibraryTest, SecurityPropertiesOnlyAddCategories) {
    // The setter adds bits to those already in the mask, so leftovers would spoil the expected
    // values.
    gQVSecureModeMask = 0;
    QVExecContext context;
    QVExecValue permitted;
    // A set bit marks a category that is not permitted. "Process" with a capital clears no bit, so
    // just disk and network come out of the mask.
    QVExecValueAdoptValueRef(permitted, Text("disk,network,Process"));
    ASSERT_TRUE(QVExecSetSecurityPermissions(context, permitted));
    EXPECT_EQ(gQVSecureModeMask, kQVSecurityAll & ~(kQVSecurityDisk | kQVSecurityNetwork));
    // The longer list permits more, yet bits already set stay set, so a later call cannot widen
    // the permissions.
    QVExecValueAdoptValueRef(permitted, Text("disk,network,process,printing"));
    ASSERT_TRUE(QVExecSetSecurityPermissions(context, permitted));
    EXPECT_EQ(gQVSecureModeMask, kQVSecurityAll & ~(kQVSecurityDisk | kQVSecurityNetwork));
    QVExecSetSecureMode();
    EXPECT_EQ(gQVSecureModeMask, kQVSecurityAll);
    // The mask outlives this test, so it is cleared for those that run later in the same process.
    gQVSecureModeMask = 0;
}

}  // namespace
