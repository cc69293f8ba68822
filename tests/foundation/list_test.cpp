// String lists: elements of every kind joined by the delimiter, and lists shared between
// holders.
#include <string>

#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation_fixture.h"

namespace {

using ListTest = FoundationTest;

// Copies the string's UTF-16 units into a standard string so the tests can compare it with a
// literal. A null that gets past Missing is recorded as a failure and answered as empty text, so
// the calling test goes on instead of reading through null.
std::u16string Units(QVStringRef string) {
    if (Missing(string)) return {};
    if (string == nullptr) {
        ADD_FAILURE() << "no string";
        return u"";
    }
    // The buffer has room for exactly the string's length, while the range below reaches to
    // UINT32_MAX. The copy therefore relies on QVStringGetChars clipping the range to the string.
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, UINT32_MAX}, units.data());
    return units;
}

// Reads a list through its text, which is how most tests here check contents. EXPECT_TRUE is used
// because the ASSERT macros return without a value and so do not compile in a function that
// answers one.
std::u16string ListText(QVListRef list) {
    if (Missing(list)) return {};
    Owned<QVStringRef> text;
    EXPECT_TRUE(QVListCopyAsString(list, text.out()));
    return Units(text);
}

// The caller owns the string it gets and wraps it in an Owned holder.
QVStringRef Native(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

TEST_F(ListTest, ElementsOfEveryKind) {
    Owned<QVListRef> list;
    ASSERT_TRUE(QVListCreateMutable(',', list.out()));
    EXPECT_TRUE(QVListIsEmpty(list));
    Owned<QVStringRef> a(Native("a"));
    Owned<QVNumberRef> three;
    ASSERT_TRUE(QVNumberCreateWithInteger(3, three.out()));
    // The append gets the holder's variable and not just the list, because it may put a different
    // list there, as SharedListsAreCopiedBeforeAnAppend shows.
    ASSERT_TRUE(QVListAppend(list.out(), a));
    ASSERT_TRUE(QVListAppend(list.out(), MadeName("b")));
    ASSERT_TRUE(QVListAppend(list.out(), three));
    ASSERT_TRUE(QVListAppend(list.out(), kQVTrue));
    EXPECT_EQ(ListText(list), u"a,b,3,true");
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "xy", 2));
    Owned<QVStringRef> long_text(Native("abcdef"));
    // The range is offset 1 and length 2, so "abcdef" gives "bc".
    ASSERT_TRUE(QVListAppendSubstring(list.out(), long_text, QVRange{1, 2}));
    // The whole formatted result is one element: 7 and "z" become "7-z", with no delimiter inside
    // it.
    ASSERT_TRUE(QVListAppendFormat(list.out(), "%d-%s", 7, "z"));
    EXPECT_EQ(ListText(list), u"a,b,3,true,xy,bc,7-z");
}

// An empty string still counts as an element. Its list has the same text as a list without
// elements, so emptiness can't be judged from the text: the next append must still write a
// delimiter, giving ",x".
TEST_F(ListTest, EmptyElements) {
    Owned<QVListRef> list;
    ASSERT_TRUE(QVListCreateMutable(',', list.out()));
    Owned<QVStringRef> empty_text;
    ASSERT_TRUE(QVListCopyAsString(list, empty_text.out()));
    // Compares pointers: the text of an empty list is the shared constant itself, not merely
    // another string of length zero.
    EXPECT_EQ(empty_text.get(), kQVEmptyString);
    ASSERT_TRUE(QVListAppend(list.out(), kQVEmptyString));
    EXPECT_FALSE(QVListIsEmpty(list));
    Owned<QVStringRef> x(Native("x"));
    ASSERT_TRUE(QVListAppend(list.out(), x));
    EXPECT_EQ(ListText(list), u",x");
}

TEST_F(ListTest, ListsAsElementsAndValues) {
    Owned<QVStringRef> semicolon(Native(";"));
    Owned<QVListRef> inner, outer, other;
    ASSERT_TRUE(QVListCreateMutable(',', inner.out()));
    ASSERT_TRUE(QVListCreateMutableWithDelimiter(semicolon, outer.out()));
    ASSERT_TRUE(QVListAppendNativeChars(inner.out(), "1", 1));
    ASSERT_TRUE(QVListAppendNativeChars(inner.out(), "2", 1));
    // An inner list goes in as its finished text and keeps its own commas. Two appends of "1,2"
    // under the semicolon give "1,2;1,2".
    ASSERT_TRUE(QVListAppend(outer.out(), inner));
    ASSERT_TRUE(QVListAppend(outer.out(), inner));
    EXPECT_EQ(ListText(outer), u"1,2;1,2");
    // A list appended to itself adds its text as it was.
    ASSERT_TRUE(QVListAppend(outer.out(), outer));
    EXPECT_EQ(ListText(outer), u"1,2;1,2;1,2;1,2");

    // Equal by text, whatever the delimiters; hashed and described by the text.
    ASSERT_TRUE(QVListCreateMutable('\n', other.out()));
    // One element that contains a comma, in a list delimited by newlines. Its text matches that of
    // the inner list, which was built from two elements.
    ASSERT_TRUE(QVListAppendNativeChars(other.out(), "1,2", 3));
    EXPECT_TRUE(QVValueIsEqualTo(inner, other));
    EXPECT_EQ(QVValueHash(inner), QVValueHash(other));
    Owned<QVStringRef> description;
    ASSERT_TRUE(QVValueCopyDescription(inner, description.out()));
    EXPECT_EQ(Units(description), u"\"1,2\"");
    // A list made by QVListCreateMutable still reports itself as not mutable.
    EXPECT_FALSE(QVValueIsMutable(inner));
    EXPECT_EQ(QVValueHash(kQVEmptyList), QVStringHash(kQVEmptyString, kQVStringCompareExact));
}

TEST_F(ListTest, SharedListsAreCopiedBeforeAnAppend) {
    Owned<QVListRef> first;
    ASSERT_TRUE(QVListCreateMutable(',', first.out()));
    ASSERT_TRUE(QVListAppendNativeChars(first.out(), "a", 1));
    Owned<QVListRef> second;
    ASSERT_TRUE(QVListCopy(first, second.out()));
    // Copying shares the one list object; the separation waits until a holder appends.
    EXPECT_EQ(second.get(), first.get());
    // The holder that appends gets its own list; the other keeps its text.
    ASSERT_TRUE(QVListAppendNativeChars(second.out(), "b", 1));
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(ListText(first), u"a");
    EXPECT_EQ(ListText(second), u"a,b");
    // The append moved the second holder to its own list and gave up its reference to the shared
    // one, so just the first holder's reference is left.
    EXPECT_EQ(QVValueGetRetainCount(first), 1u);

    // The empty list constant stays empty, whether it was retained or only borrowed.
    {
        Owned<QVListRef> retained(QVValueRetain(kQVEmptyList));
        ASSERT_TRUE(QVListAppendNativeChars(retained.out(), "x", 1));
        EXPECT_NE(retained.get(), kQVEmptyList);
        EXPECT_EQ(ListText(retained), u"x");
    }
    // This variable holds the constant without a reference of its own, so the append must not
    // release one while replacing it. The count taken next is compared again at the end to prove
    // that.
    QVListRef borrowed = kQVEmptyList;
    uint32_t references = QVValueGetRetainCount(kQVEmptyList);
    {
        // The result is kept and asserted only after the new list has an owner. An assertion here
        // would return from the test early and leak the list.
        bool appended = QVListAppend(borrowed, MadeName("y"));
        // The list is the variable's own once it is no longer the constant, even when the
        // append failed after that.
        Owned<QVListRef> own(borrowed != kQVEmptyList ? borrowed : nullptr);
        ASSERT_TRUE(appended);
        EXPECT_EQ(ListText(borrowed), u"y");
    }
    EXPECT_TRUE(QVListIsEmpty(kQVEmptyList));
    EXPECT_EQ(QVValueGetRetainCount(kQVEmptyList), references);
    EXPECT_EQ(ListText(kQVEmptyList), u"");
}

TEST_F(ListTest, CopiesAsString) {
    Owned<QVListRef> list;
    ASSERT_TRUE(QVListCreateMutable(' ', list.out()));
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "one", 3));
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "two", 3));
    Owned<QVStringRef> snapshot;
    ASSERT_TRUE(QVListCopyAsString(list, snapshot.out()));
    // The snapshot is an immutable string, so the append of "three" that follows leaves it at "one
    // two".
    EXPECT_FALSE(QVStringIsMutable(snapshot));
    ASSERT_TRUE(QVListAppendNativeChars(list.out(), "three", 5));
    EXPECT_EQ(Units(snapshot), u"one two");
    Owned<QVListRef> moved;
    // The list passes from holder to holder through the releasing variants, first into another
    // list and then into a string. The text must survive both steps.
    ASSERT_TRUE(list.HandTo(QVListCopyAndRelease, moved.out()));
    Owned<QVStringRef> text;
    ASSERT_TRUE(moved.HandTo(QVListCopyAsStringAndRelease, text.out()));
    EXPECT_EQ(Units(text), u"one two three");
}

}  // namespace
