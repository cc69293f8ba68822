// arrayEncode and arrayDecode: the byte layout of both formats, round trips of every tag, and
// data that must fail without building anything first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/arrays.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Builds arrays from script values, encodes them and decodes the bytes again through the fixture's
// execution context. Encode and Decode wrap the two functions under test, while the static helpers
// make the values and turn data into byte vectors for comparison. Store takes over the reference
// it is given. The tests pin exact bytes first, then round trips in both formats, the accepted
// versions, and malformed input.
class ArrayEncodingTest : public ExecTest {
protected:
    static QVAutoArrayRef Array() {
        QVAutoArrayRef array;
        EXPECT_TRUE(QVArrayCreateMutable(array.Out()));
        return array;
    }
    static void Store(QVArrayRef array, const char* key, QVValueRef value) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(key, text.Out()));
        QVAutoNameRef name;
        ASSERT_TRUE(QVNameCreate(text, name.Out()));
        ASSERT_TRUE(QVArrayStoreValue(array, false, name, value));
        // The caller's reference ends here. Shared constants must therefore be retained before
        // they are passed in, and an auto reference must give its value up with Take.
        QVValueRelease(value);
    }
    static QVStringRef Text(const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        return string;
    }
    static std::vector<uint8_t> BytesOf(QVDataRef data) {
        const uint8_t* p = QVDataGetBytePtr(data);
        return std::vector<uint8_t>(p, p + QVDataGetLength(data));
    }
    static QVAutoDataRef Data(const std::vector<uint8_t>& bytes) {
        QVAutoDataRef data;
        EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        return data;
    }
    QVAutoDataRef Encode(QVArrayRef array, const char* version = nullptr) {
        QVAutoStringRef text;
        // Without a version the text stays null and the encoder uses the newer format, whose first
        // byte is 6. A version such as 6.5.0 yields the older one, which starts with 5.
        if (version != nullptr) {
            EXPECT_TRUE(QVStringCreateWithCString(version, text.Out()));
        }
        QVAutoDataRef data;
        EXPECT_TRUE(QVEvalArrayEncode(*context, array, text.Get(), data.Out()));
        return data;
    }
    bool Decode(const std::vector<uint8_t>& bytes, QVAutoArrayRef& r_array) {
        QVAutoDataRef data = Data(bytes);
        // The context outlives each call, so an error left by an earlier decode would otherwise
        // still be set and make a later error check meaningless.
        context->SetStatus(kQVExecStatusNormal);
        return QVEvalArrayDecode(*context, data, r_array.Out());
    }
};

TEST_F(ArrayEncodingTest, IntegerAndTextAsTheSequenceLayout) {
    QVAutoArrayRef array = Array();
    Store(array, "1", Integer(1));
    Store(array, "2", Text("x"));
    QVAutoDataRef data = Encode(array);
    // Format byte 6, then tag 0x0C with the count 2 in four bytes, high byte first. Next come tag
    // 3 with the integer 1 in four bytes, and tag 8 with a two-byte length 1 and "x". The keys "1"
    // and "2" are not written; position alone restores them.
    const std::vector<uint8_t> expected = {0x06, 0x0C, 0, 0,    0, 2, 0x03, 0,
                                           0,    0,    1, 0x08, 0, 1, 0x78};
    EXPECT_EQ(BytesOf(data), expected);
    QVAutoArrayRef back;
    ASSERT_TRUE(Decode(expected, back));
    EXPECT_TRUE(QVValueIsEqualTo(back, array));
    // A lone byte 2 is accepted as an empty array, without the leading 6.
    ASSERT_TRUE(Decode({0x02}, back));
    EXPECT_TRUE(QVArrayIsEmpty(back));
}

TEST_F(ArrayEncodingTest, EveryTagRoundTrips) {
    QVAutoArrayRef nested = Array();
    Store(nested, "01", Text("not a sequence key"));
    Store(nested, "deep", Real(2.5));
    QVAutoArrayRef array = Array();
    Store(array, "null", QVValueRetain(kQVNull));
    Store(array, "false", QVValueRetain(kQVFalse));
    Store(array, "true", QVValueRetain(kQVTrue));
    Store(array, "integer", Integer(-7));
    Store(array, "real", Real(0.1));
    Store(array, "empty name", QVValueRetain(kQVEmptyName));
    Store(array, "name", QVValueRetain(Name("aName")));
    Store(array, "empty string", QVValueRetain(kQVEmptyString));
    Store(array, "string", Text("caf\xC3\xA9"));
    QVDataRef empty_data, data;
    EXPECT_TRUE(QVDataCreateWithBytes(nullptr, 0, empty_data));
    // The zero and 0xFF bytes show that data is carried by length and not cut at a NUL.
    EXPECT_TRUE(QVDataCreateWithBytes("\x00\xFF", 2, data));
    Store(array, "empty data", empty_data);
    Store(array, "data", data);
    Store(array, "empty array", Array().Take());
    Store(array, "array", nested.Take());
    QVProperListRef empty_list, list;
    EXPECT_TRUE(QVProperListCreate(nullptr, 0, empty_list));
    QVValueRef elements[] = {kQVTrue, kQVEmptyString};
    EXPECT_TRUE(QVProperListCreate(elements, 2, list));
    Store(array, "empty list", empty_list);
    Store(array, "list", list);
    // At 20480 characters the key's length cannot fit in one byte.
    std::string long_key(0x5000, 'k');
    Store(array, long_key.c_str(), Text("long key: two-part compact length"));
    QVAutoDataRef encoded = Encode(array);
    QVAutoArrayRef back;
    ASSERT_TRUE(Decode(BytesOf(encoded), back));
    EXPECT_TRUE(QVValueIsEqualTo(back, array));
}

TEST_F(ArrayEncodingTest, LegacyFormatForOlderVersions) {
    QVAutoArrayRef nested = Array();
    Store(nested, "n", Real(-3.25));
    QVAutoArrayRef array = Array();
    Store(array, "text", Text("abc"));
    Store(array, "number", Real(42));
    Store(array, "array", nested.Take());
    QVAutoDataRef data = Encode(array, "6.5.0");
    std::vector<uint8_t> bytes = BytesOf(data);
    ASSERT_FALSE(bytes.empty());
    // The older format opens with 5 and closes with a zero byte after the last element.
    EXPECT_EQ(bytes[0], 0x05);
    EXPECT_EQ(bytes.back(), 0x00);
    QVAutoArrayRef back;
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_TRUE(QVValueIsEqualTo(back, array));
    // One element by hand: tag 2, length, key "k" and NUL, text length 1 and "v".
    const std::vector<uint8_t> legacy = {5, 0, 0, 0, 1, 2, 0, 0, 0, 7, 'k', 0, 0, 0, 0, 1, 'v', 0};
    // The length 7 counts what follows it up to the closing zero: "k" and its NUL make 2, the
    // four-byte text length 4, and "v" 1.
    ASSERT_TRUE(Decode(legacy, back));
    EXPECT_EQ(QVArrayGetCount(back), 1u);
}

TEST_F(ArrayEncodingTest, VersionsOutsideTheRangeRaise632) {
    QVAutoArrayRef array = Array();
    // 2.3.9 and 8.1.1 lie just beyond the limits that the second loop accepts, 2.4.0 and 8.1.0. A
    // bare "7" is refused although "7.0" passes, so a version needs at least two parts.
    for (const char* version : {"1.0.0", "2.3.9", "8.1.1", "9.0", "x", "7"}) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(version, text.Out()));
        QVAutoDataRef data;
        // Clears the error of the previous refusal, so each version starts from a normal status.
        context->SetStatus(kQVExecStatusNormal);
        EXPECT_FALSE(QVEvalArrayEncode(*context, array, text, data.Out())) << version;
    }
    for (const char* version : {"2.4.0", "7.0", "8.0.9.8", "8.1.0"}) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(version, text.Out()));
        QVAutoDataRef data;
        EXPECT_TRUE(QVEvalArrayEncode(*context, array, text, data.Out())) << version;
    }
}

TEST_F(ArrayEncodingTest, BadDataFailsTheDecode) {
    // The claimed sizes are far beyond the input: 0x7FFFFFFF elements with no bytes left, or a
    // length of 0xFFFFFFF0 with three. Added to an offset in 32 bits, such a length could wrap
    // round and pass a bounds check. In the last row the element length 1 covers only "k", leaving
    // no room for the NUL and the text.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        // Counts that the bytes left cannot hold: nothing is sized from them.
        {6, 12, 0x7F, 0xFF, 0xFF, 0xFF},
        {6, 13, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 'k', 2},
        {6, 15, 0x10, 0, 0, 0, 2},
        {6, 10, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3},
        // Short bodies, an unknown tag, a value that is no array.
        {6, 3, 0, 0},
        {6, 8, 0, 5, 'a'},
        {6, 16},
        {6, 7},
        {5, 0, 0, 0, 1, 9, 0, 0, 0, 1, 'k', 0, 0},
        {5, 0, 0, 0, 1, 2, 0, 0, 0, 1, 'k'},
    };
    for (const auto& bytes : cases) {
        QVAutoArrayRef array;
        // The byte count in the message helps to find the failing row.
        EXPECT_FALSE(Decode(bytes, array)) << bytes.size();
        EXPECT_TRUE(context->HasError());
    }
    // Nesting without end fails instead of running the native stack out.
    std::vector<uint8_t> deep = {6};
    // Each round adds an array tag and a count of 1, so every array holds just the next one,
    // 100000 levels down. The byte added after the loop stands for the innermost value, so the
    // input does not simply end early.
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {12, 0, 0, 0, 1});
    deep.push_back(0);
    QVAutoArrayRef array;
    EXPECT_FALSE(Decode(deep, array));
}

}  // namespace
