// Script values converted to the types of extension handlers' parameters and builder values back
// to what a script holds: a table of the rows of each type, with the values that have no form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/script/exec_context.h"
#include "engine/vm/extensions.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Narrows each code unit to one char, so the text is faithful only for characters below 256; the
// messages and values compared in these tests stay within that.
std::string Chars(QVStringRef string) {
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += char(QVStringGetCharAtIndex(string, i));
    return out;
}

// A short text of the value: arrays by their count and the elements keyed 1 to that count.
std::string Render(QVValueRef value) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return "null";
        case kQVValueTypeCodeBoolean:
            // Compared by identity: a boolean that is not the kQVTrue object itself reads as
            // "false".
            return value == kQVTrue ? "true" : "false";
        case kQVValueTypeCodeNumber: {
            char buffer[32];
            // "%g" drops trailing zeros, so 3.0 renders as "3" and 12.5 as "12.5"; it also keeps
            // no more than six significant digits, which matters when a new row uses a longer
            // number.
            std::snprintf(buffer, sizeof buffer, "%g",
                          QVNumberFetchAsReal(static_cast<QVNumberRef>(value)));
            return buffer;
        }
        // The prefix keeps a name apart from a string of the same characters: name word against
        // "word" in quotes. The row about names inside arrays depends on that difference.
        case kQVValueTypeCodeName:
            return "name " + Chars(QVNameGetString(static_cast<QVNameRef>(value)));
        case kQVValueTypeCodeString:
            return '"' + Chars(static_cast<QVStringRef>(value)) + '"';
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            // The length is passed along because data carries no terminating zero to stop at.
            return "data " + std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                                         QVDataGetLength(data));
        }
        case kQVValueTypeCodeArray: {
            auto array = static_cast<QVArrayRef>(value);
            uint32_t count = QVArrayGetCount(array);
            std::string out = "{" + std::to_string(count);
            // Walks the indexes 1 to the count, not the keys that exist. An array with keys "1"
            // and "3" has a count of 2 and would render as {2: "a", ?}, because index 2 has no
            // element and key 3 is not reached.
            for (uint32_t i = 1; i <= count; ++i) {
                QVValueRef element = nullptr;
                out += i == 1 ? ": " : ", ";
                out += QVArrayFetchValueAtIndex(array, int32_t(i), element) ? Render(element) : "?";
            }
            return out + "}";
        }
        case kQVValueTypeCodeProperList: {
            auto list = static_cast<QVProperListRef>(value);
            std::string out = "[";
            // List elements count from 0, unlike the array indexes above. Elements render
            // recursively, so lists and arrays may nest in each other.
            for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
                out += (i > 0 ? ", " : "") + Render(QVProperListFetchElementAtIndex(list, i));
            return out + "]";
        }
        default:
            return "other";
    }
}

class ExtensionConversionTest : public ObjectModelTest {
protected:
    void SetUp() override {
        // A failed assertion in the base set-up returns only from that method, so this check is
        // what stops the type infos from being created after it.
        ASSERT_NO_FATAL_FAILURE(ObjectModelTest::SetUp());
        ASSERT_TRUE(QVOptionalTypeInfoCreate(kQVNumberTypeInfo, optional_number_.Out()));
        ASSERT_TRUE(QVOptionalTypeInfoCreate(kQVBooleanTypeInfo, optional_boolean_.Out()));
    }
    void TearDown() override {
        // Released here because the members would otherwise let go only when the fixture is
        // destroyed, which is after the base has been torn down.
        optional_number_.Reset();
        optional_boolean_.Reset();
        ObjectModelTest::TearDown();
    }

    // The caller owns the returned reference. In the tables it is handed to Array or ToType, both
    // of which release it.
    static QVValueRef Text(const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        return string;
    }
    static QVValueRef Number(double number) {
        QVNumberRef made = nullptr;
        EXPECT_TRUE(QVNumberCreateWithReal(number, made));
        return made;
    }
    // An array of the values under the keys, "1" and so on unless keys are given.
    static QVValueRef Array(std::initializer_list<std::pair<const char*, QVValueRef>> entries) {
        QVArrayRef array = nullptr;
        EXPECT_TRUE(QVArrayCreateMutable(array));
        // Takes over the reference of each value: once the store is done, the caller's reference
        // is released. Shared constants must therefore be passed through QVValueRetain, and a
        // value must not be used again after going into an array.
        for (const auto& [key, value] : entries) {
            QVAutoNameRef name;
            EXPECT_TRUE(QVNameCreateWithNativeChars(key, std::strlen(key), name.Out()));
            EXPECT_TRUE(QVArrayStoreValue(array, false, name, value));
            QVValueRelease(value);
        }
        return array;
    }

    // The conversion's outcome: the value's text, "no form", or "failed: " and the error's
    // message.
    std::string ToType(QVTypeInfoRef type, QVValueRef value) {
        QVExecContext context(nullptr, nullptr, nullptr);
        bool converted = false;
        // The conversion replaces `value` in place, so the text below shows the converted value
        // and the release afterwards drops whatever the variable holds by then.
        bool ok = QVExtensionConvertToType(context, type, value, converted);
        // Two different outcomes: `ok` is false when the conversion raised an error, while
        // `converted` is false when it ran properly but the value has no form of the type.
        std::string out = !ok ? "failed" : converted ? Render(value) : "no form";
        QVValueRelease(value);
        // Clears an error left pending by this row, so that it cannot be taken for one of the next
        // row.
        QVErrorReset();
        return out;
    }

    QVAutoRef<QVTypeInfoRef> optional_number_, optional_boolean_;
};

TEST_F(ExtensionConversionTest, ScriptValuesTakeTheParameterTypes) {
    const uint8_t bytes[] = {'h', 'i'};
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes, 2, data));
    // The values are built when the table is, before a single row is converted, and each row owns
    // one reference. In the row with the keys "2" and "1", "b" is stored first, yet the list must
    // come out as ["a", "b"], so the keys and not the order of storing decide.
    const struct {
        const char* name;
        QVTypeInfoRef type;
        QVValueRef value;
        std::string expected;
    } cases[] = {
        {"a boolean stays", kQVBooleanTypeInfo, QVValueRetain(kQVTrue), "true"},
        {"boolean words are caseless", kQVBooleanTypeInfo, Text("FALSE"), "false"},
        {"other words are no boolean", kQVBooleanTypeInfo, Text("yes"), "no form"},
        {"empty is no boolean", kQVBooleanTypeInfo, Text(""), "no form"},
        {"empty is an optional boolean's nothing", optional_boolean_.Get(), Text(""), "null"},
        {"a number stays", kQVNumberTypeInfo, Number(3), "3"},
        {"a numeric text", kQVNumberTypeInfo, Text("12.5"), "12.5"},
        {"a text that is no number", kQVNumberTypeInfo, Text("twelve"), "no form"},
        {"empty is no number", kQVNumberTypeInfo, Text(""), "no form"},
        {"empty is an optional number's nothing", optional_number_.Get(), Text(""), "null"},
        {"an integral number's text", kQVStringTypeInfo, Number(42), "\"42\""},
        {"a boolean's text", kQVStringTypeInfo, QVValueRetain(kQVTrue), "\"true\""},
        {"nothing's text", kQVStringTypeInfo, QVValueRetain(kQVNull), "\"\""},
        {"an array's text", kQVStringTypeInfo, Array({{"1", Text("a")}}), "\"\""},
        {"data's text", kQVStringTypeInfo, QVValueRetain(data), "\"hi\""},
        {"a text's bytes", kQVDataTypeInfo, Text("ok"), "data ok"},
        {"a text is the empty array", kQVArrayTypeInfo, Text("text"), "{0}"},
        {"an array stays", kQVArrayTypeInfo, Array({{"1", Text("a")}}), "{1: \"a\"}"},
        {"an empty array is the empty list", kQVProperListTypeInfo, Array({}), "[]"},
        {"a sequence is a list in key order", kQVProperListTypeInfo,
         Array({{"2", Text("b")}, {"1", Text("a")}}), "[\"a\", \"b\"]"},
        {"a gap is no list", kQVProperListTypeInfo, Array({{"1", Text("a")}, {"3", Text("c")}}),
         "no form"},
        {"names inside arrays become texts", kQVAnyTypeInfo,
         Array({{"1", QVValueRetain(QVNAME("word"))}}), "{1: \"word\"}"},
    };
    // ToType releases the value it is given, so a row can be converted once only.
    for (const auto& c : cases)
        EXPECT_EQ(ToType(c.type, c.value), c.expected) << c.name;
    // Gives up the creating reference; the row in the table had a retained one of its own.
    QVValueRelease(data);
}

// Lists become arrays keyed 1 to n, inside arrays too; a value no script can hold fails.
TEST_F(ExtensionConversionTest, BuilderValuesBecomeScriptValues) {
    QVExecContext context(nullptr, nullptr, nullptr);
    QVValueRef inner[] = {Text("x"), Number(2)};
    QVProperListRef list = nullptr;
    ASSERT_TRUE(QVProperListCreate(inner, 2, list));
    // The list holds its own references to the elements, so the local ones are dropped here.
    for (QVValueRef value : inner)
        QVValueRelease(value);
    // Array takes over the reference to `list`, which is why the list is not released separately.
    QVValueRef value = Array({{"1", list}, {"2", QVValueRetain(kQVTrue)}});
    ASSERT_TRUE(QVExtensionConvertToScriptValue(context, value));
    // The outer 2 counts the array's entries. Its first element was the list and now renders as an
    // array of two, "x" and 2; the second is the boolean, unchanged.
    EXPECT_EQ(Render(value), "{2: {2: \"x\", 2}, true}");
    QVValueRelease(value);

    // A type info is a value of the engine with a reference count like the others, but it is not
    // one of the kinds a script can hold.
    QVValueRef type = QVValueRetain(kQVStringTypeInfo);
    EXPECT_FALSE(QVExtensionConvertToScriptValue(context, type));
    QVErrorRef error = nullptr;
    // Catching takes the pending error and hands over a reference, released below; `error` is then
    // used again for the second failure.
    ASSERT_TRUE(QVErrorCatch(error));
    EXPECT_EQ(Chars(QVErrorGetMessage(error)), "unrepresentable value");
    QVValueRelease(error);
    QVValueRelease(type);

    // A value with no form of the type is the generic error.
    QVValueRef text = Text("maybe");
    // Unlike QVExtensionConvertToType, which reports a value without a form through its flag, this
    // call returns false and leaves an error to catch.
    EXPECT_FALSE(QVExtensionConvertFromScriptValue(context, kQVBooleanTypeInfo, text));
    ASSERT_TRUE(QVErrorCatch(error));
    EXPECT_EQ(Chars(QVErrorGetMessage(error)), "cannot convert value");
    QVValueRelease(error);
    QVValueRelease(text);
}

}  // namespace
