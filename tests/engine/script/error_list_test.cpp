// The script error lists: entry format, first position, the entry limit, freezing and
// suppression.
#include "engine/script/error_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/script/tokenizer.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "script_fixture.h"

namespace {

// Each test drives the fixture's own QVScriptErrorList and compares its text, read through
// ErrorText, with entries of the form code,line,column and an optional hint, joined by newlines.
// The text, the entry count, the raised count and the first position are checked apart because
// they do not move together: a dropped entry can still set the position, and replacing the text
// leaves the count as it was. Tests that set the global suppression counter must put it back to
// zero.
class ErrorListTest : public ScriptTest {
protected:
    // Both locals start unset, so this relies on GetFirstPosition writing them even when no
    // position is recorded; it then gives (0, 0).
    std::pair<int, int> FirstPosition() const {
        uint16_t line, column;
        list.GetFirstPosition(line, column);
        return {line, column};
    }

    QVScriptErrorList list;
};

TEST_F(ErrorListTest, EntriesAndFirstPosition) {
    list.AddWithCString(241, 12, 3, "mouseUp");
    EXPECT_EQ(ErrorText(list), "241,12,3,mouseUp");
    list.Add(166, 0, 0);
    EXPECT_EQ(ErrorText(list), "241,12,3,mouseUp\n166,0,0");
    EXPECT_EQ(FirstPosition(), std::make_pair(12, 3));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(ErrorListTest, FirstPositionWaitsForANonzeroLine) {
    list.Add(1, 0, 7);
    EXPECT_EQ(FirstPosition(), std::make_pair(0, 0));
    list.Add(2, 5, 6);
    list.Add(3, 8, 9);
    EXPECT_EQ(FirstPosition(), std::make_pair(5, 6));
}

TEST_F(ErrorListTest, HintsOfEveryKind) {
    Owned<QVNumberRef> integer, real, third, big;
    ASSERT_TRUE(QVNumberCreateWithInteger(-42, integer.out()));
    ASSERT_TRUE(QVNumberCreateWithReal(2.5, real.out()));
    ASSERT_TRUE(QVNumberCreateWithReal(1.0 / 3.0, third.out()));
    ASSERT_TRUE(QVNumberCreateWithReal(4.0, big.out()));
    Owned<QVStringRef> unicode;
    const char16_t units[] = {u'\u03A9', u'x'};
    ASSERT_TRUE(QVStringCreateWithChars(units, 2, unicode.out()));
    Owned<QVNameRef> name;
    ASSERT_TRUE(QVNameCreateWithNativeChars("handlerName", 11, name.out()));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("caf\xE9\nrest", 9, data.out()));
    // The rows borrow the references that the Owned locals above hold, so those must outlive the
    // loop. Null, empty text and empty data add no third comma.
    const struct {
        QVValueRef hint;
        const char* entry;
    } cases[] = {
        {nullptr, "1,2,3"},
        {kQVNull, "1,2,3"},
        {kQVTrue, "1,2,3,true"},
        {kQVFalse, "1,2,3,false"},
        {integer.get(), "1,2,3,-42"},
        {real.get(), "1,2,3,2.5"},
        {third.get(), "1,2,3,0.333333"},
        {big.get(), "1,2,3,4"},
        {QVSTR("plain"), "1,2,3,plain"},
        {QVSTR(""), "1,2,3"},
        {unicode.get(), "1,2,3,\u03A9x"},
        {name.get(), "1,2,3,handlerName"},
        {data.get(), "1,2,3,caf\u00E9"},
        {kQVEmptyData, "1,2,3"},
    };
    for (const auto& c : cases) {
        list.Clear();
        list.AddWithHint(1, 2, 3, c.hint);
        EXPECT_EQ(ErrorText(list), c.entry);
    }
}

TEST_F(ErrorListTest, NumbersAndCStrings) {
    // The largest 32-bit value shows that the number is written as unsigned, not as -1.
    list.AddWithNumber(7, 1, 1, 4294967295u);
    list.AddWithCString(8, 1, 1, nullptr);
    list.AddWithCString(9, 1, 1, "caf\xE9");
    EXPECT_EQ(ErrorText(list), "7,1,1,4294967295\n8,1,1\n9,1,1,caf\u00E9");
}

TEST_F(ErrorListTest, HintKeepsOnlyItsFirstLine) {
    list.AddWithCString(5, 1, 2, "first\nsecond");
    // The cut is at the line feed alone, so the carriage return before it stays in the hint. In
    // the next entry nothing precedes the line feed, and the comma goes too.
    list.AppendEntry(6, 1, 2, QVSTR("one\r\ntwo"));
    list.AddWithCString(7, 1, 2, "\nnothing");
    EXPECT_EQ(ErrorText(list), "5,1,2,first\n6,1,2,one\r\n7,1,2");
}

// Codes wrap; a line or column past 65535 stays at 65535, the first position too.
TEST_F(ErrorListTest, CodesWrapAndPositionsStopAtTheLastOne) {
    list.Add(65536 + 241, 65535 + 13, 70000);
    list.Add(7, 65535, 65536);
    EXPECT_EQ(ErrorText(list), "241,65535,65535\n7,65535,65535");
    EXPECT_EQ(FirstPosition(), std::make_pair(65535, 65535));
    list.Clear();
    list.Add(8, 65536, 3);
    EXPECT_EQ(FirstPosition(), std::make_pair(65535, 3));
}

TEST_F(ErrorListTest, EntriesPastTheLimitAreDropped) {
    for (int i = 0; i < 1025; ++i)
        list.Add(100, 0, 0);
    EXPECT_EQ(list.GetCount(), 1025);
    list.Add(200, 9, 4);
    list.Add(201, 10, 5);
    EXPECT_EQ(list.GetCount(), 1025);
    std::string text = ErrorText(list);
    EXPECT_EQ(text.find("200"), std::string::npos);
    // A dropped entry still sets the first position.
    EXPECT_EQ(FirstPosition(), std::make_pair(9, 4));
}

TEST_F(ErrorListTest, FrozenAndSuppressedListsAddNothing) {
    list.Add(1, 1, 1);
    ASSERT_TRUE(list.SetText(QVSTR("thrown"), true));
    EXPECT_TRUE(list.IsFrozen());
    list.Add(2, 3, 3);
    list.AddWithCString(2, 3, 3, "x");
    list.AddWithNumber(2, 3, 3, 9);
    list.AddWithHint(2, 3, 3, kQVTrue);
    EXPECT_EQ(ErrorText(list), "thrown");
    EXPECT_EQ(list.GetCount(), 1);
    // Errors frozen out still count as raised, as suppressed ones do below.
    uint32_t raised = list.GetRaisedCount();
    // One error before the freeze and four after it.
    EXPECT_GE(raised, 5u);

    list.Clear();
    EXPECT_FALSE(list.IsFrozen());
    gQVSuppressErrors = 2;
    list.Add(3, 4, 4);
    list.AddWithCString(3, 4, 4, "y");
    EXPECT_EQ(ErrorText(list), "");
    EXPECT_EQ(FirstPosition().first, 0);
    // The count carries on from its value before Clear, which empties the text but does not
    // restart it.
    EXPECT_EQ(list.GetRaisedCount(), raised + 2);
    gQVSuppressErrors = 0;
    list.Add(3, 4, 4);
    EXPECT_EQ(ErrorText(list), "3,4,4");
}

TEST_F(ErrorListTest, AppendEntryIgnoresFreezing) {
    ASSERT_TRUE(list.SetText(QVSTR("kept"), true));
    // Unlike the Add family, AppendEntry writes to a frozen list.
    list.AppendEntry(9, 2, 2, nullptr);
    EXPECT_EQ(ErrorText(list), "kept\n9,2,2");
}

TEST_F(ErrorListTest, SetTextKeepsCountAndFirstPosition) {
    list.Add(1, 4, 2);
    ASSERT_TRUE(list.SetText(QVSTR("a,b"), false));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(FirstPosition().first, 4);
    list.Add(2, 5, 5);
    EXPECT_EQ(ErrorText(list), "a,b\n2,5,5");
    list.Clear();
    EXPECT_EQ(ErrorText(list), "");
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(FirstPosition(), std::make_pair(0, 0));
}

TEST_F(ErrorListTest, AddAtTokenUsesTheRecordedPosition) {
    QVTokenizer tokenizer;
    Owned<QVStringRef> script;
    ASSERT_TRUE(QVStringCreateWithCString("\n  put x into", script.out()));
    ASSERT_TRUE(tokenizer.InitWithObjectAndString(nullptr, nullptr, script));
    uint32_t token_class;
    (void)tokenizer.NextTokenSkippingLineEnds(token_class);
    (void)tokenizer.NextToken(token_class);
    (void)tokenizer.NextToken(token_class);
    // The hint is the last token read, into, but column 7 is where x stands when counting from
    // one; into itself begins at column 9.
    list.AddAtToken(117, tokenizer);
    EXPECT_EQ(ErrorText(list), "117,2,7,into");
}

TEST_F(ErrorListTest, GlobalListsExist) {
    ASSERT_NE(gQVParseErrors, nullptr);
    ASSERT_NE(gQVExecErrors, nullptr);
    EXPECT_NE(gQVParseErrors, gQVExecErrors);
}

}  // namespace
