// Value tests and conversions, number parsing, list appends and array key shapes.
#include "engine/objects/value_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/script/number_scan.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

class ValueHelpersTest : public FoundationTest {
protected:
    QVStringRef Str(const char* text) {
        QVStringRef string = nullptr;
        Made(QVStringCreateWithNativeChars(text, std::strlen(text), string));
        return string;
    }

    QVArrayRef ArrayWithKeys(std::initializer_list<const char*> keys) {
        Owned<QVArrayRef> array;
        Made(QVArrayCreateMutable(array.out()));
        for (const char* key : keys) {
            Owned<QVNameRef> name;
            Made(QVNameCreateWithNativeChars(key, std::strlen(key), name.out()));
            Owned<QVStringRef> value(Str(key));
            Made(QVArrayStoreValue(array, false, name, value));
        }
        return QVValueRetain(array.get());
    }

    std::string Text(QVStringRef string) {
        uint32_t length = 0;
        std::unique_ptr<char[]> text = QVStringCopyNativeText(string, length);
        if (text == nullptr) {
            ADD_FAILURE() << "no memory for the text";
            return "";
        }
        return std::string(text.get(), length);
    }
};

TEST_F(ValueHelpersTest, Emptiness) {
    Owned<QVArrayRef> empty_array(ArrayWithKeys({}));
    Owned<QVArrayRef> array(ArrayWithKeys({"1"}));
    Owned<QVStringRef> text(Str("x"));
    Owned<QVDataRef> no_bytes;
    ASSERT_TRUE(QVDataCreateWithBytes(nullptr, 0, no_bytes.out()));
    Owned<QVNumberRef> zero;
    ASSERT_TRUE(QVNumberCreateWithInteger(0, zero.out()));
    struct Case {
        QVValueRef value;
        bool empty;
        bool is_array;
    } cases[] = {
        {kQVNull, true, false},    {kQVEmptyName, true, false}, {kQVEmptyString, true, false},
        {empty_array, true, true}, {array, false, true},        {text, false, false},
        {no_bytes, true, false},   {zero, false, false},        {kQVFalse, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVValueIsEmpty(c.value), c.empty);
        EXPECT_EQ(QVValueIsArray(c.value), c.is_array);
    }
}

TEST_F(ValueHelpersTest, CopyAsString) {
    Owned<QVArrayRef> array(ArrayWithKeys({"1"}));
    Owned<QVNumberRef> number;
    ASSERT_TRUE(QVNumberCreateWithReal(2.5, number.out()));
    Owned<QVNumberRef> whole;
    ASSERT_TRUE(QVNumberCreateWithInteger(42, whole.out()));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("\xE9t", 2, data.out()));
    Owned<QVNameRef> name;
    ASSERT_TRUE(QVNameCreateWithNativeChars("Card", 4, name.out()));
    struct Case {
        QVValueRef value;
        const char* text;
    } cases[] = {
        {kQVNull, ""},   {array, ""},   {kQVTrue, "true"}, {kQVFalse, "false"},
        {number, "2.5"}, {whole, "42"}, {data, "\xE9t"},   {name, "Card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<QVStringRef> string;
        ASSERT_TRUE(QVValueCopyAsString(c.value, string.out()));
        EXPECT_EQ(Text(string), c.text);
    }
}

TEST_F(ValueHelpersTest, WholeTextNumbers) {
    struct Case {
        const char* text;
        bool integer;
        int32_t value;
        bool real;
        double number;
    } cases[] = {
        {"42", true, 42, true, 42},     {"  -7", true, -7, true, -7},
        {"+3", true, 3, true, 3},       {"4x", false, 0, false, 0},
        {"", false, 0, false, 0},       {"2147483648", false, 0, true, 2147483648.0},
        {"1.5e2", false, 0, true, 150}, {"7 ", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<QVStringRef> string(Str(c.text));
        int32_t integer = -1;
        EXPECT_EQ(QVStringToInteger(string, integer), c.integer);
        if (c.integer) {
            EXPECT_EQ(integer, c.value);
        }
        double real = -1;
        EXPECT_EQ(QVStringToDouble(string, real), c.real);
        if (c.real) {
            EXPECT_EQ(real, c.number);
        }
    }
}

TEST_F(ValueHelpersTest, NameToIndex) {
    struct Case {
        const char* name;
        bool ok;
        int32_t index;
    } cases[] = {{"0", true, 0},   {"01", false, 0}, {"12", true, 12},
                 {"-3", true, -3}, {"x", false, 0},  {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<QVNameRef> name;
        ASSERT_TRUE(QVNameCreateWithNativeChars(c.name, std::strlen(c.name), name.out()));
        // Twice: the second answer comes from the number cached on the name's string.
        for (int pass = 0; pass < 2; ++pass) {
            int32_t index = -99;
            EXPECT_EQ(QVNameToIndex(name, index), c.ok);
            if (c.ok) {
                EXPECT_EQ(index, c.index);
            }
        }
    }
}

TEST_F(ValueHelpersTest, ArrayShapes) {
    struct Case {
        std::initializer_list<const char*> keys;
        bool sequence;
        bool range;
        int32_t lowest;
    } cases[] = {
        // The script core's sequences include the empty array (no keys, none missing).
        {{"2", "3"}, false, true, 2},  {{"1", "2", "3"}, true, true, 1},
        {{"1", "3"}, false, false, 0}, {{}, true, false, 0},
        {{"1", "x"}, false, false, 0}, {{"0", "1"}, false, true, 0},
    };
    for (const Case& c : cases) {
        Owned<QVArrayRef> array(ArrayWithKeys(c.keys));
        EXPECT_EQ(QVArrayIsSequence(array), c.sequence);
        int32_t lowest = -99;
        EXPECT_EQ(QVArrayIsRange(array, lowest), c.range);
        if (c.range) {
            EXPECT_EQ(lowest, c.lowest);
        }
        EXPECT_FALSE(QVArrayHasNestedArrays(array));
    }
}

TEST_F(ValueHelpersTest, NestedAndCombined) {
    Owned<QVArrayRef> array(ArrayWithKeys({"1", "2"}));
    Owned<QVStringRef> combined;
    ASSERT_TRUE(QVArrayCombineValues(array, ',', combined.out()));
    EXPECT_EQ(Text(combined), "1,2");
    Owned<QVArrayRef> inner(ArrayWithKeys({"a"}));
    ASSERT_TRUE(QVArrayStoreValueAtIndex(array, 3, inner));
    EXPECT_TRUE(QVArrayHasNestedArrays(array));
}

TEST_F(ValueHelpersTest, ListAppends) {
    Owned<QVListRef> list;
    ASSERT_TRUE(QVListCreateMutable(',', list.out()));
    ASSERT_TRUE(QVListAppendCString(list.out(), "a"));
    ASSERT_TRUE(QVListAppendCString(list.out(), nullptr));
    ASSERT_TRUE(QVListAppendInteger(list.out(), -5));
    ASSERT_TRUE(QVListAppendUnsigned(list.out(), 4000000000u));
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVListCopyAsStringAndRelease(list, text.out()));
    list.out() = nullptr;  // released with the copy
    EXPECT_EQ(Text(text), "a,,-5,4000000000");
}

TEST_F(ValueHelpersTest, NativeCharsView) {
    QVNativeCharsView view;
    view.SetCString(nullptr);
    EXPECT_EQ(view.length, 0u);
    EXPECT_TRUE(view.AssignCString("Hello"));
    EXPECT_EQ(view.length, 5u);
    QVNativeCharsView other;
    other.SetCString("hELLO");
    EXPECT_TRUE(view.EqualsCaseless(other));
    other.SetCString("hELL");
    EXPECT_FALSE(view.EqualsCaseless(other));
    char* clone = view.CloneCString();
    EXPECT_STREQ(clone, "Hello");
    QVMemoryDeallocate(clone);
    Owned<QVStringRef> string;
    ASSERT_TRUE(view.CreateString(string.out()));
    EXPECT_EQ(Text(string), "Hello");
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("xyz", 3, data.out()));
    view.SetData(data);
    EXPECT_EQ(view.length, 3u);

    const char* chars = "a,b";
    uint32_t length = 3;
    EXPECT_TRUE(QVNativeCharsView::SkipToChar(chars, length, ',', false));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(*chars, ',');
    const char* unchanged = "abc";
    const char* at = unchanged;
    length = 3;
    EXPECT_FALSE(QVNativeCharsView::SkipToChar(at, length, ',', false));
    EXPECT_EQ(at, unchanged);
    EXPECT_EQ(length, 3u);
    const char16_t wide[] = {u'a', u'b', u','};
    const char* bytes = reinterpret_cast<const char*>(wide);
    length = 6;
    EXPECT_TRUE(QVNativeCharsView::SkipToChar(bytes, length, ',', true));
    EXPECT_EQ(length, 2u);
}

}  // namespace
