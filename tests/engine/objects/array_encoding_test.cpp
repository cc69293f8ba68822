/*
 * Checks the two byte forms of an array, legacy and typed, against stored vectors and by reading
 * the bytes back. ArrayOf builds the input, Legacy and Typed encode it into memory, and TextAt
 * fetches an element for comparison. The legacy form goes straight to a stream and leaves nested
 * arrays out; the typed form goes through an object stream, tags each element and can keep nested
 * arrays alone. Sizes measured beforehand must equal the bytes then written. Malformed input of
 * both forms must end in an error status.
 */
#include "engine/objects/array_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

using ArrayEncodingTest = ObjectModelTest;

QVAutoArrayRef ArrayOf(std::initializer_list<std::pair<const char*, QVValueRef>> elements) {
    QVAutoArrayRef array;
    // EXPECT is used in these helpers because ASSERT needs a function that returns void.
    EXPECT_TRUE(QVArrayCreateMutable(array.Out()));
    for (auto& [key, value] : elements)
        EXPECT_TRUE(QVArrayStoreValue(array, true, NativeName(key), value));
    return array;
}

std::string Typed(QVArrayRef array, bool nested_only) {
    MemoryWriter out;
    QVObjectOutputStream stream(out.Get());
    EXPECT_EQ(QVArraySave(stream, array, nested_only), kQVIOStatusOk);
    // The flush comes before Bytes, so that nothing the object stream still holds is missing from
    // the result.
    EXPECT_EQ(stream.Flush(true), kQVIOStatusOk);
    return out.Bytes();
}

std::string Legacy(QVArrayRef array) {
    MemoryWriter out;
    EXPECT_EQ(QVArraySaveLegacy(array, out.Get()), kQVIOStatusOk);
    return out.Bytes();
}

std::string TextAt(QVArrayRef array, const char* key) {
    QVValueRef value = nullptr;
    // The two failures give texts of their own, so a failed comparison shows whether the key was
    // absent or held another type. The cast below relies on the type check.
    if (!QVArrayFetchValue(array, true, NativeName(key), value)) return "(none)";
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "(not text)";
    auto text = static_cast<QVStringRef>(value);
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

TEST_F(ArrayEncodingTest, LegacyArraysHoldTheElementsThatAreNoArrays) {
    QVAutoArrayRef inner = ArrayOf({{"x", kQVTrue}});
    // The nested array in the first case must vanish, so one element comes back from two. The long
    // text of 70000 bytes is more than a 16-bit length can express.
    struct Case {
        const char* vector;
        QVAutoArrayRef array;
        const char* key;
        std::string text;
    } cases[] = {
        {"legacy-one", ArrayOf({{"k", NativeString("v")}, {"nested", inner}}), "k", "v"},
        {"legacy-empty-key", ArrayOf({{"", NativeString("x")}}), "", "x"},
        {"legacy-long", ArrayOf({{"k", NativeString(std::string(70000, 'y'))}}), "k",
         std::string(70000, 'y')},
    };
    for (Case& c : cases) {
        std::string bytes = Legacy(c.array);
        EXPECT_EQ(Hex(bytes), Hex(Vector(c.vector))) << c.vector;
        MemoryReader in(bytes);
        QVAutoArrayRef back;
        ASSERT_TRUE(QVArrayCreateMutable(back.Out()));
        ASSERT_EQ(QVArrayLoadLegacy(in.Get(), back, false), kQVIOStatusOk) << c.vector;
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(QVArrayGetCount(back), 1u);
        EXPECT_EQ(TextAt(back, c.key), c.text) << c.vector;
    }
    // A count the data cannot hold fails before anything is read.
    MemoryReader in(std::string("\x3F\xFF\xFF\xFF\x01\x00\x00\x00", 8));
    QVAutoArrayRef back;
    ASSERT_TRUE(QVArrayCreateMutable(back.Out()));
    EXPECT_EQ(QVArrayLoadLegacy(in.Get(), back, false), kQVIOStatusError);
}

TEST_F(ArrayEncodingTest, TypedElementsAreMeasuredAsWritten) {
    QVAutoNumberRef one;
    ASSERT_TRUE(QVNumberCreateWithReal(1.0, one.Out()));
    // An element is a tag byte, four bytes, the key with its closing zero, then the value. For
    // "ab" that is 1 + 4 + 3 = 8, all that the empty value needs; an empty array adds 4 and a real
    // number 8.
    struct Case {
        const char* vector;
        QVValueRef value;
        uint32_t measure;
    } cases[] = {
        {"typed-ab-1", one, 16},
        {"typed-ab-empty-array", kQVEmptyArray, 12},
        {"typed-ab-empty", kQVNull, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVArrayMeasureElement(NativeName("ab"), c.value), c.measure) << c.vector;
        QVAutoArrayRef array = ArrayOf({{"ab", c.value}});
        std::string bytes = Typed(array, false);
        // The count, the element, the end byte.
        EXPECT_EQ(Hex(bytes.substr(4, bytes.size() - 5)), Hex(Vector(c.vector))) << c.vector;
        EXPECT_EQ(QVArrayMeasureEncoding(array, false), bytes.size());
    }
    for (QVValueRef value : {QVValueRef(kQVTrue), QVValueRef(kQVFalse)}) {
        QVAutoArrayRef array = ArrayOf({{"ab", value}});
        EXPECT_EQ(QVArrayMeasureEncoding(array, false), Typed(array, false).size());
    }
}

TEST_F(ArrayEncodingTest, NestedArraysRoundTrip) {
    QVAutoArrayRef inner = ArrayOf({{"x", NativeString("y")}});
    QVAutoArrayRef outer = ArrayOf({{"n", inner}});
    QVAutoArrayRef mixed = ArrayOf({{"n", inner}, {"s", NativeString("t")}});
    EXPECT_EQ(Hex(Typed(outer, false)), Hex(Vector("typed-nested")));
    std::string nested_only = Typed(mixed, true);
    EXPECT_EQ(Hex(nested_only), Hex(Vector("typed-nested-only")));
    EXPECT_EQ(QVArrayMeasureEncoding(mixed, true), nested_only.size());
    QVAutoArrayRef flat = ArrayOf({{"s", NativeString("t")}});
    // With no nested array to keep, the measure is 0, not the 5 bytes of a count and an end byte.
    EXPECT_EQ(QVArrayMeasureEncoding(flat, true), 0u);

    MemoryReader in(nested_only);
    QVObjectInputStream stream(in.Get(), uint32_t(nested_only.size()), true);
    QVAutoArrayRef back;
    ASSERT_TRUE(QVArrayCreateMutable(back.Out()));
    ASSERT_EQ(QVArrayLoad(stream, back), kQVIOStatusOk);
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVArrayFetchValue(back, true, NativeName("n"), value));
    ASSERT_EQ(QVValueGetTypeCode(value), kQVValueTypeCodeArray);
    EXPECT_EQ(TextAt(static_cast<QVArrayRef>(value), "x"), "y");
    // The text under "s" was left out on writing, so "n" comes back alone.
    EXPECT_EQ(QVArrayGetCount(back), 1u);

    // Too deep, a text longer than the section, and an unknown tag all fail.
    std::string deep;
    // Each round adds one level in 11 bytes: a count of 1, tag 5 for an array, four zero bytes and
    // the key "n" with its closing zero.
    for (int i = 0; i < 1100; ++i)
        deep += std::string("\x00\x00\x00\x01\x05\x00\x00\x00\x00\x6E\x00", 11);
    // The second input claims a text of 0x7FFFFFFF bytes with two present; the third has tag 9.
    std::string inputs[] = {
        deep,
        std::string("\x00\x00\x00\x01\x02\x00\x00\x00\x00\x6B\x00\x7F\xFF\xFF\xFF"
                    "ab",
                    17),
        std::string("\x00\x00\x00\x01\x09\x00\x00\x00\x00\x6B\x00", 11),
    };
    for (const std::string& bytes : inputs) {
        MemoryReader bad(bytes);
        QVObjectInputStream section(bad.Get(), uint32_t(bytes.size()), true);
        QVAutoArrayRef into;
        ASSERT_TRUE(QVArrayCreateMutable(into.Out()));
        EXPECT_NE(QVArrayLoad(section, into), kQVIOStatusOk) << Hex(bytes);
    }
}

}  // namespace
