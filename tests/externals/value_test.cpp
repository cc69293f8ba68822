// Values and arrays: the option words the engine receives, the fetch edge cases, and the array
// operations on plain keys and key paths over every interface version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

namespace {

// Puts a code from 0 to 3 into bits 26 and 27 of an option word, so Format(3) is 0x0C000000. The
// two helpers below fill bits 28 to 29 and 30 to 31, and the low byte holds the type. A code above
// 3 would spill into the next field.
constexpr uint32_t Format(uint32_t code) {
    return code << 26;
}
constexpr uint32_t Octals(uint32_t code) {
    return code << 28;
}
constexpr uint32_t Keys(uint32_t code) {
    return code << 30;
}

class ValueTest : public ::testing::Test {
protected:
    // Sets the interface directly instead of starting an external, since the value calls need only
    // the table. The member host_ is built before this body runs, so its table is ready.
    ValueTest() { s_interface = host_.Table(); }
    MiniHost host_;
};

TEST_F(ValueTest, FetchTranslatesTheOptionPerType) {
    struct Case {
        uint32_t option;
        uint32_t engine;
    };
    // The engine's format codes are one higher than the layer's, and the layer's 3 becomes the
    // engine's 0: 5 with Format(1) goes out as Format(2), 6 with Format(3) as plain 6. Only the
    // text types 5 to 10 keep a format. The octal field survives for the numbers 2 and 4, and the
    // key field is dropped throughout. Type 16 asks for the variable as it is, with option 0.
    const Case cases[] = {
        {1 | Format(1) | Octals(1) | Keys(1), 1},
        {2 | Format(1) | Octals(2) | Keys(3), 2 | Octals(2)},
        {4 | Format(3) | Octals(1), 4 | Octals(1)},
        {5 | Format(1), 5 | Format(2)},
        {6 | Format(2) | Octals(1), 6 | Format(3)},
        {6 | Format(3), 6},
        {6 | Keys(3), 6},
        {7 | Format(1), 7 | Format(2)},
        {8 | Format(2), 8 | Format(3)},
        {9 | Format(3), 9},
        {10 | Format(1), 10 | Format(2)},
        {16 | Format(1) | Octals(1), 0},
        // One character is fetched with its length, so that another length is told apart.
        {22 | Format(2), 5 | Format(3)},
    };
    for (const Case& c : cases) {
        // The text "x" is no number, boolean or array, so some of these fetches fail. That does no
        // harm, as the host records the option before the outcome matters.
        __QVVariable* variable = host_.MakeValue(HostValue::Text("x"));
        host_.fetch_options.clear();
        // One buffer serves every type in the table. The pointer member gives it the alignment
        // needed and reads back the first field of a text with length.
        union {
            char bytes[16];
            void* pointer;
        } out{};
        XJError code = XJValueFetch(variable, c.option, &out);
        ASSERT_FALSE(host_.fetch_options.empty());
        EXPECT_EQ(host_.fetch_options.front(), c.engine) << std::hex << c.option;
        uint32_t type = c.option & 0xFF;
        // A failed fetch hands nothing over, so there is nothing to release.
        if (code != 0) continue;
        // Type 16 yields a variable that goes back to the host, and a result of 0 shows it was
        // still valid. The text types yield memory for free, whose address comes first in the
        // output both for a plain pointer and for a text with length.
        if (type == 16)
            EXPECT_EQ(s_interface->variable_release(static_cast<__QVVariable*>(out.pointer)), 0u);
        else if (type >= 5 && type <= 10)
            free(out.pointer);
    }
}

TEST_F(ValueTest, StorePassesTheBareType) {
    bool boolean = true;
    int32_t integer = -4;
    double real = 2.5;
    const char* text = "t";
    QVExternalChars chars = {"ab", 2};
    const uint16_t units[] = {'u', 0};
    const uint16_t* wide = units;
    // The length of 1 leaves out the closing zero. The plain pointer above has no length and
    // relies on that zero.
    QVExternalUniChars wide_chars = {units, 1};
    char character = 'c';
    __QVVariable* source = host_.MakeValue(HostValue::Text("copied"));
    struct Case {
        uint32_t option;
        const void* value;
        uint32_t engine;
        const char* stored;
    };
    // The form of the value depends on the type. Types 5, 7 and 9 take the address of a text with
    // length, 6, 8 and 10 the address of a pointer to closed text. Type 16 takes the variable
    // itself and not its address. A single character, type 22, reaches the engine as type 5.
    const Case cases[] = {
        {1 | Format(1), &boolean, 1, "true"},
        {2 | Octals(1), &integer, 2, "-4"},
        {4 | Format(2), &real, 4, "2.5"},
        {5 | Format(1), &chars, 5, "ab"},
        {6 | Keys(2), &text, 6, "t"},
        {7, &chars, 7, "ab"},
        {8, &text, 8, "t"},
        {9, &wide_chars, 9, "u"},
        {10, &wide, 10, "u"},
        {16, source, 0, "copied"},
        {22, &character, 5, "c"},
    };
    for (const Case& c : cases) {
        __QVVariable* variable = host_.MakeValue({});
        // Cleared after the variable is made, so that exactly one recorded option means exactly
        // one store by the layer.
        host_.store_options.clear();
        EXPECT_EQ(XJValueStore(variable, c.option, c.value), 0u) << c.option;
        ASSERT_EQ(host_.store_options.size(), 1u);
        // Unlike a fetch, a store drops the format, octal and key bits for every type here.
        EXPECT_EQ(host_.store_options[0], c.engine);
        EXPECT_EQ(ShowVariable(variable), c.stored);
    }
}

TEST_F(ValueTest, TypesOutsideTheVocabularyAreRefused) {
    // The text "1" would convert to a number or a boolean, so a refusal can come only from the
    // type.
    __QVVariable* variable = host_.MakeValue(HostValue::Text("1"));
    for (uint32_t type : {0u, 3u, 11u, 12u, 13u, 14u, 15u, 23u, 255u}) {
        uint64_t out = 0;
        EXPECT_EQ(XJValueFetch(variable, type, &out), kXJErrorBadOption) << type;
        EXPECT_EQ(XJValueStore(variable, type, &out), kXJErrorBadOption) << type;
    }
    // Refused types must be caught before the host is asked at all, so neither list may have
    // grown.
    EXPECT_TRUE(host_.fetch_options.empty());
    EXPECT_TRUE(host_.store_options.empty());
}

TEST_F(ValueTest, FetchEdgeCases) {
    struct Case {
        HostValue value;
        uint32_t option;
        XJError code;
        std::string fetched;
    };
    // The length is given because the text would otherwise end at the zero byte.
    std::string zero("a\0b", 3);
    // With Octals(1) the text 012 is read to base 8 and gives 8 + 2 = 10, while the other octal
    // codes give 12. Hexadecimal text is 31 whatever the code. Text with a zero byte fits type 5,
    // which carries a length, but is refused as type 6, where the end would be lost. Type 22 wants
    // exactly one character, so empty text fails just as two characters do. The native byte E9
    // becomes two bytes as type 8.
    const Case cases[] = {
        {HostValue::Text("12"), 2, 0, "12"},
        {HostValue::Text("012"), 2 | Octals(1), 0, "10"},
        {HostValue::Text("012"), 2 | Octals(2), 0, "12"},
        {HostValue::Text("012"), 2, 0, "12"},
        {HostValue::Text("0x1F"), 2, 0, "31"},
        {HostValue::Text("0x1F"), 2 | Octals(1), 0, "31"},
        {HostValue::Text("0x1F"), 2 | Octals(2), 0, "31"},
        {HostValue::Text(" -7 "), 2, 0, "-7"},
        {HostValue::Text("1.5"), 2, kQVExternalNotAnInteger, ""},
        {HostValue::Text("x"), 4, kQVExternalNotANumber, ""},
        {HostValue::Number(1.5), 6 | Format(1), 0, "1.500000e+00"},
        {HostValue::Number(1.5), 6 | Format(0), 0, "1.5"},
        {HostValue::Number(1.5), 6 | Format(3), 0, "1.5"},
        {HostValue::Number(1.5), 6 | Format(2), 0, "1.5"},
        {HostValue::Array({{"1", "a"}}), 5, kQVExternalNotAString, ""},
        {HostValue::Array({{"1", "a"}}), 6, kQVExternalNotAString, ""},
        {HostValue::Array({{"1", "a"}}), 8, kQVExternalNotAString, ""},
        {HostValue::Array({{"1", "a"}}), 10, kQVExternalNotAString, ""},
        {HostValue::Text(zero), 6, kQVExternalNotACString, ""},
        {HostValue::Text(zero), 5, 0, zero},
        {HostValue::Text("x"), 22, 0, "x"},
        {HostValue::Text("xy"), 22, kXJErrorNotOneCharacter, ""},
        {HostValue::Text(""), 22, kXJErrorNotOneCharacter, ""},
        {HostValue::Text("TRUE"), 1, 0, "1"},
        {HostValue::Text("\xE9"), 8, 0, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        __QVVariable* variable = host_.MakeValue(c.value);
        uint32_t type = c.option & 0xFF;
        std::string fetched;
        XJError code = 0;
        if (type == 2) {
            int32_t value = 0;
            code = XJValueFetch(variable, c.option, &value);
            fetched = std::to_string(value);
        } else if (type == 4) {
            // The only row of this type expects an error, so the number itself is not compared.
            double value = 0;
            code = XJValueFetch(variable, c.option, &value);
        } else if (type == 1) {
            bool value = false;
            code = XJValueFetch(variable, c.option, &value);
            fetched = value ? "1" : "0";
        } else if (type == 22) {
            char value = 0;
            code = XJValueFetch(variable, c.option, &value);
            fetched = std::string(1, value);
        } else if (type == 5) {
            QVExternalChars value = {nullptr, 0};
            code = XJValueFetch(variable, c.option, &value);
            if (code == 0) {
                // The layer's own copy, not the engine's buffer.
                EXPECT_NE(value.buffer, variable->buffer.data());
                fetched.assign(value.buffer, value.length);
                // The buffer is declared const for readers, but the copy belongs to the caller, so
                // the cast is needed to free it.
                free(const_cast<char*>(value.buffer));
            }
        } else {
            // Types 6, 8 and 10 share this branch. Type 10 would give 16-bit units, but its only
            // row fails, so they are not read as characters.
            char* value = nullptr;
            code = XJValueFetch(variable, c.option, &value);
            if (code == 0) {
                EXPECT_NE(value, variable->buffer.c_str());
                fetched = value;
            }
            // Also reached after an error. The pointer started as null, and free accepts null.
            free(value);
        }
        EXPECT_EQ(code, c.code) << c.value.Show() << " option " << std::hex << c.option;
        // An empty expectation means that the row checks the code alone.
        if (code == 0 && !c.fetched.empty()) {
            EXPECT_EQ(fetched, c.fetched) << c.value.Show() << " option " << std::hex << c.option;
        }
    }
}

TEST_F(ValueTest, ArrayFetchGivesAnOwnedCopy) {
    HostCell cell = host_.NewCell(HostValue::Array({{"k", "v"}}));
    // The variable refers to the cell, so a write that went through the fetched array into the
    // original would show in the cell.
    __QVVariable* variable = host_.MakeReference(cell);
    __QVVariable* copy = nullptr;
    ASSERT_EQ(XJValueFetch(variable, 16, &copy), 0u);
    const char* changed = "changed";
    ASSERT_EQ(XJArrayStoreKey(copy, 6, "k", &changed), 0u);
    EXPECT_EQ(cell->Show(), "{k:v}");
    EXPECT_EQ(ShowVariable(copy), "{k:changed}");
    EXPECT_EQ(XJArrayRelease(copy), 0u);
    __QVVariable* text = host_.MakeValue(HostValue::Text("t"));
    // The wrong type is reported with the engine's own code and not as a bad option, because 16 is
    // a known type and only the value does not fit.
    EXPECT_EQ(XJValueFetch(text, 16, &copy), static_cast<XJError>(kQVExternalNotAnArray));
    // The one array fetched was released above, and the failed fetch must not have left another
    // behind.
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

// Runs each array test once per interface version listed below. The array functions must give the
// same results on all of them, although element ownership and key encoding differ between
// versions.
class ArrayTest : public ::testing::TestWithParam<uint32_t> {
protected:
    ArrayTest() : host_(GetParam()) { s_interface = host_.Table(); }
    void TearDown() override {
        // The test's own variables go first, so that one still alive is an element the layer
        // failed to release. The count of over-releases catches the opposite mistake, releasing
        // what the layer did not own.
        host_.DropVariables();
        EXPECT_EQ(host_.LiveVariables(), 0u);
        EXPECT_EQ(host_.over_releases, 0u);
    }
    MiniHost host_;
};

TEST_P(ArrayTest, StoreOnAPathCreatesEveryMissingLevel) {
    // The cell starts empty and not as an array, so the first store must create the top level too.
    HostCell cell = host_.NewCell();
    __XJArray* array = host_.MakeReference(cell);
    const char* path[] = {"a", "b"};
    const char* value = "v";
    // The calls ending in OnPath take the leading keys and the last key apart: two leading keys
    // and "c" reach a, b, c. Those ending in WithPath take the last key as the final element of
    // the path.
    ASSERT_EQ(XJArrayStoreKeyOnPath(array, 6, path, 2, "c", &value), 0u);
    EXPECT_EQ(cell->Show(), "{a:{b:{c:v}}}");
    // Into levels that exist: the store reaches the array through the elements handed back.
    const char* deeper[] = {"a", "b", "d"};
    const char* other = "w";
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, deeper, 3, &other), 0u);
    const char* beside[] = {"a", "e", "f"};
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, beside, 3, &other), 0u);
    const char* replaced = "x";
    ASSERT_EQ(XJArrayStoreKey(array, 6, "top", &replaced), 0u);
    EXPECT_EQ(cell->Show(), "{a:{b:{c:v,d:w},e:{f:w}},top:x}");
    int32_t number = 5;
    // Storing under an existing key replaces its value in place, here a text by an integer, and
    // leaves the neighbours alone.
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 2, deeper, 3, &number), 0u);
    EXPECT_EQ(cell->Show(), "{a:{b:{c:v,d:5},e:{f:w}},top:x}");
    // With a count of 0 the path has no last key to store under, so the call is refused whatever
    // the array holds.
    EXPECT_EQ(XJArrayStoreKeyWithPath(array, 6, deeper, 0, &value), kXJErrorEmptyPath);
}

TEST_P(ArrayTest, LookupFetchAndHasAlongAPath) {
    HostCell cell = host_.NewCell();
    __XJArray* array = host_.MakeReference(cell);
    const char* path[] = {"a", "b", "c"};
    int32_t stored = 42;
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 2, path, 3, &stored), 0u);

    int32_t number = -1;
    bool found = false;
    EXPECT_EQ(XJArrayLookupKeyWithPath(array, 2, path, 3, &found, &number), 0u);
    EXPECT_TRUE(found);
    EXPECT_EQ(number, 42);
    char* text = nullptr;
    // The element was stored as an integer and is fetched as text, so it is converted just as a
    // plain variable would be.
    EXPECT_EQ(XJArrayFetchKeyOnPath(array, 6, path, 2, "c", &text), 0u);
    EXPECT_STREQ(text, "42");
    free(text);
    bool has = false;
    EXPECT_EQ(XJArrayHasKeyOnPath(array, 0, path, 2, "c", &has), 0u);
    EXPECT_TRUE(has);
    // With a count of 1 only "a" is followed, and "c" lies one level deeper, so it is not found.
    // That is an answer of false and not an error.
    EXPECT_EQ(XJArrayHasKeyOnPath(array, 0, path, 1, "c", &has), 0u);
    EXPECT_FALSE(has);
    // Calls that touch only keys take no value type, so an option with a type in its low byte is
    // refused.
    EXPECT_EQ(XJArrayHasKey(array, 6, "a", &has), kXJErrorBadOption);
    EXPECT_EQ(XJArrayHasKeyWithPath(array, 0, path, 0, &has), kXJErrorEmptyPath);

    // Absent keys give the type's zero value; an object type has none.
    const char* absent[] = {"a", "x", "c"};
    // Both outputs start with the opposite of what is expected, so a call that left them alone
    // would be caught. The path breaks off at its middle key, which must count as absent and not
    // as an error.
    number = 7;
    found = true;
    EXPECT_EQ(XJArrayLookupKeyWithPath(array, 2, absent, 3, &found, &number), 0u);
    EXPECT_FALSE(found);
    EXPECT_EQ(number, 0);
    number = 7;
    EXPECT_EQ(XJArrayFetchKey(array, 2, "nothing", &number), 0u);
    EXPECT_EQ(number, 0);
    // Pointer and length both start non-zero, and both must be cleared, or a caller would read a
    // stale length with a null pointer.
    QVExternalChars chars = {"junk", 4};
    EXPECT_EQ(XJArrayFetchKey(array, 7, "nothing", &chars), 0u);
    EXPECT_EQ(chars.buffer, nullptr);
    EXPECT_EQ(chars.length, 0u);
    double real = 3;
    EXPECT_EQ(XJArrayFetchKey(array, 4, "nothing", &real), 0u);
    EXPECT_EQ(real, 0.0);
    void* object = &real;
    EXPECT_EQ(XJArrayFetchKey(array, 20, "nothing", &object), kXJErrorBadOption);
    EXPECT_EQ(XJArrayFetchKey(array, 21, "nothing", &object), kXJErrorBadOption);
}

TEST_P(ArrayTest, KeyComparisonFollowsTheTranslatedField) {
    HostCell cell = host_.NewCell(HostValue::Array({{"Key", "v"}}));
    __XJArray* array = host_.MakeReference(cell);
    // With the host set to distinguish case, only an option that follows the context can fail to
    // match "key" with "Key".
    host_.case_sensitive = true;
    struct Case {
        uint32_t code;
        bool found;
    };
    // 0, 1 and 2 are caseless; 3 leaves it to the calling context.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the call has to write it.
        bool has = !c.found;
        EXPECT_EQ(XJArrayHasKey(array, Keys(c.code), "key", &has), 0u);
        EXPECT_EQ(has, c.found) << c.code;
    }
    // Here the key differs in case and so is absent. Removing it succeeds and changes nothing,
    // while the caseless removal below takes the element.
    EXPECT_EQ(XJArrayRemoveKey(array, Keys(3), "key"), 0u);
    EXPECT_EQ(cell->Show(), "{Key:v}");
    EXPECT_EQ(XJArrayRemoveKey(array, Keys(0), "key"), 0u);
    EXPECT_EQ(cell->Show(), "{}");
}

TEST_P(ArrayTest, CountListAndRemove) {
    HostCell cell = host_.NewCell();
    __XJArray* array = host_.MakeReference(cell);
    const char* value = "v";
    // Builds three keys under "a". With "b" added next, the top level holds two keys, which tells
    // a count at the wrong level apart.
    for (const char* key : {"x", "y", "z"}) {
        const char* path[] = {"a", key};
        ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, path, 2, &value), 0u);
    }
    ASSERT_EQ(XJArrayStoreKey(array, 6, "b", &value), 0u);
    const char* a[] = {"a"};
    uint32_t count = 0;
    EXPECT_EQ(XJArrayCountKeys(array, 0, &count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(XJArrayCountKeysOnPath(array, 0, a, 1, &count), 0u);
    EXPECT_EQ(count, 3u);
    const char* missing[] = {"q"};
    // Set to 9 so that the zero for a missing level must come from the call.
    count = 9;
    EXPECT_EQ(XJArrayCountKeysOnPath(array, 0, missing, 1, &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(XJArrayCountKeys(array, 6, &count), kXJErrorBadOption);
    // A null array counts as empty and is not an error.
    EXPECT_EQ(XJArrayCountKeys(nullptr, 0, &count), 0u);
    EXPECT_EQ(count, 0u);

    struct Case {
        uint32_t size;
        XJError code;
    };
    // There are three keys under "a". Two slots are too few and give an error, three fit exactly,
    // and five leave two spare slots that must come back null.
    const Case cases[] = {{2, kXJErrorKeyBufferTooSmall}, {3, 0}, {5, 0}};
    for (const Case& c : cases) {
        // The slots are filled with a pointer that is not null, so a spare slot the call did not
        // clear would show. The filler must not be freed, and only the first three slots are.
        std::vector<char*> keys(c.size, reinterpret_cast<char*>(&count));
        EXPECT_EQ(XJArrayListKeysOnPath(array, 0, a, 1, keys.data(), c.size), c.code);
        if (c.code != 0) continue;
        std::vector<std::string> listed;
        for (uint32_t i = 0; i < 3; ++i) {
            listed.push_back(keys[i]);
            free(keys[i]);
        }
        EXPECT_EQ(listed, (std::vector<std::string>{"x", "y", "z"}));
        for (uint32_t i = 3; i < c.size; ++i)
            EXPECT_EQ(keys[i], nullptr);
    }
    char* none[2] = {reinterpret_cast<char*>(&count), reinterpret_cast<char*>(&count)};
    // A missing level lists no keys and succeeds, and it still clears the whole buffer.
    EXPECT_EQ(XJArrayListKeysOnPath(array, 0, missing, 1, none, 2), 0u);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(none[1], nullptr);

    const char* ay[] = {"a", "y"};
    EXPECT_EQ(XJArrayRemoveKeyWithPath(array, 0, ay, 2), 0u);
    // Removing below a level that does not exist succeeds, and the listing afterwards shows that
    // no level "q" was created on the way.
    EXPECT_EQ(XJArrayRemoveKeyOnPath(array, 0, missing, 1, "y"), 0u);
    EXPECT_EQ(XJArrayRemoveKey(array, 6, "y"), kXJErrorBadOption);
    EXPECT_EQ(cell->Show(), "{a:{x:v,z:v},b:v}");
    EXPECT_EQ(XJArrayRemoveKeysOnPath(array, 0, a, 1), 0u);
    // Removing all keys of "a" turns its value into empty and keeps the key itself. This differs
    // from removing the last key one by one, which leaves an empty array, shown as {}.
    EXPECT_EQ(cell->Show(), "{a:,b:v}");
    EXPECT_EQ(XJArrayRemoveKeys(array, 0), 0u);
    EXPECT_EQ(cell->Show(), "");
}

// Keys along a path and listed keys are UTF-8 from version 6, native before; a removal always
// names its key natively. Every key the layer hands back is the caller's copy, every element
// handed back by the host is released on the versions that own it (checked at tear-down).
TEST_P(ArrayTest, KeysTravelInTheVersionsForm) {
    // Version 6 is where the keys change form, so the expected bytes are chosen here once and the
    // rest of the test is the same for both sides.
    const bool utf8 = GetParam() >= 6;
    const char* native = "\xE9t\xE9";
    // The native byte E9 becomes the two bytes C3 A9, so a key passed in the wrong form would not
    // match the stored one.
    const char* key = utf8 ? "\xC3\xA9t\xC3\xA9" : native;
    const char* other = utf8 ? "\xC3\xA0" : "\xE0";
    HostCell cell = host_.NewCell();
    __XJArray* array = host_.MakeReference(cell);
    const char* value = "v";
    const char* path[] = {key, other};
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, path, 2, &value), 0u);
    ASSERT_EQ(XJArrayStoreKeyOnPath(array, 6, path, 1, key, &value), 0u);
    // The cell shows native bytes on every version, which proves the key was converted on the way
    // in and not stored as it came.
    EXPECT_EQ(cell->Show(), "{\xE9t\xE9:{\xE0:v,\xE9t\xE9:v}}");

    struct Case {
        const char* name;
        const char* const* leading;
        uint32_t count;
        std::vector<std::string> keys;
    } cases[] = {
        {"the top level", nullptr, 0, {key}},
        {"under the key", path, 1, {other, key}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three slots are more than either row needs, and the spare ones are skipped as null
        // below.
        char* listed[3] = {};
        ASSERT_EQ(XJArrayListKeysOnPath(array, 0, c.leading, c.count, listed, 3), 0u);
        std::vector<std::string> got;
        for (char* one : listed) {
            if (one == nullptr) continue;
            got.push_back(one);
            free(one);
        }
        EXPECT_EQ(got, c.keys);
    }
    char* text = nullptr;
    ASSERT_EQ(XJArrayFetchKeyWithPath(array, 6, path, 2, &text), 0u);
    EXPECT_STREQ(text, "v");
    free(text);
    // The leading key is in the version's form and the last one native. From version 6 the two
    // differ in bytes although they name the same key.
    const char* removed[] = {key, native};
    ASSERT_EQ(XJArrayRemoveKeyWithPath(array, 0, removed, 2), 0u);
    // Only the inner element may go. The outer one has the same key, so a removal at the wrong
    // level would leave an empty result.
    EXPECT_EQ(cell->Show(), "{\xE9t\xE9:{\xE0:v}}");
}

// Versions 3 and 5 take native keys, 6 and 7 take UTF-8. Version 3 is also the lowest that an
// external accepts.
INSTANTIATE_TEST_SUITE_P(Versions, ArrayTest, ::testing::Values(3u, 5u, 6u, 7u));

TEST(ArrayHostTest, HostCopyingElementsLosesStoresIntoExistingLevels) {
    // Why the host's lookup must hand back the element itself: the layer writes through it.
    MiniHost host;
    s_interface = host.Table();
    // From here the host's lookups give a copy of an element in place of the element itself.
    host.copy_lookups = true;
    HostCell cell = host.NewCell();
    __XJArray* array = host.MakeReference(cell);
    const char* path[] = {"a", "b"};
    const char* value = "v";
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, path, 2, &value), 0u);
    const char* beside[] = {"a", "c"};
    ASSERT_EQ(XJArrayStoreKeyWithPath(array, 6, beside, 2, &value), 0u);
    // Only "a" was written to the real top-level array. The values for "b" and "c" went into
    // copies of its element, so both stores report success and are still lost.
    EXPECT_EQ(cell->Show(), "{a:}");
}

}  // namespace
