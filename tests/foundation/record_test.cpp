/*
 * Checks how typed records are created, read, changed, frozen, compared and turned into arrays. A
 * fixture makes three names, a record type with a number field a and a string field b, and one
 * value fitting each field, then releases them after the test. The tests build records from these,
 * fetch fields back and mostly compare pointers with the fixture's own, so a passing fetch means
 * the very same value came back. Many failing calls are also sorted by whether they leave an error
 * pending.
 */
#include <cstring>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation_fixture.h"

namespace {

// Sizes the buffer from the string's length and lets the library fill it in place. When Missing is
// true the length is never asked for and the result is empty.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

// The caller owns the result: TearDown releases the fixture's names, and names made inside a test
// are wrapped in Owned.
QVNameRef Name(const char* text) {
    QVNameRef name = nullptr;
    Made(QVNameCreateWithNativeChars(text, std::strlen(text), name));
    return name;
}

// The message of the pending error, which is then cleared; "" when none is pending.
std::string PendingMessage() {
    QVErrorRef error;
    if (!QVErrorCatch(error)) return "<none>";
    std::string message = Text(QVErrorGetMessage(error));
    // The caught error belongs to this function and has to be released; its text was copied out
    // first.
    QVValueRelease(error);
    return message;
}

class RecordTest : public FoundationTest {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up returns only from that function, so this macro is
        // what stops the rest of the set-up here.
        ASSERT_NO_FATAL_FAILURE(FoundationTest::SetUp());
        a_ = Name("a");
        b_ = Name("b");
        c_ = Name("c");
        // Field order matters: MakeRecord passes its values by position, the number first and the
        // string second.
        two_ = MakeType({{a_, kQVNumberTypeInfo}, {b_, kQVStringTypeInfo}});
        ASSERT_TRUE(QVNumberCreateWithInteger(7, seven_));
        ASSERT_TRUE(QVStringCreateWithCString("text", text_));
    }
    void TearDown() override {
        // Undoes SetUp in reverse, releasing the values before the base fixture tears down what it
        // set up ahead of them.
        for (QVValueRef value : {QVValueRef(a_), QVValueRef(b_), QVValueRef(c_), QVValueRef(two_),
                                 QVValueRef(seven_), QVValueRef(text_)})
            QVValueRelease(value);
        FoundationTest::TearDown();
    }

    QVTypeInfoRef MakeType(std::vector<QVRecordTypeFieldInfo> fields) {
        QVTypeInfoRef type = nullptr;
        Made(QVRecordTypeInfoCreate(fields.data(), int32_t(fields.size()), type));
        return type;
    }

    // Works for a type whose first field takes a number and second a string, including a named
    // type bound to one. The caller owns the record.
    QVRecordRef MakeRecord(QVTypeInfoRef type) {
        QVValueRef values[] = {seven_, text_};
        QVRecordRef record = nullptr;
        Made(QVRecordCreate(type, values, 2, record));
        return record;
    }

    QVNameRef a_ = nullptr, b_ = nullptr, c_ = nullptr;
    QVTypeInfoRef two_ = nullptr;
    QVNumberRef seven_ = nullptr;
    QVStringRef text_ = nullptr;
};

TEST_F(RecordTest, CreationChecksTheValues) {
    Owned<QVTypeInfoRef> three(
        MakeType({{a_, kQVNumberTypeInfo}, {b_, kQVStringTypeInfo}, {c_, kQVNumberTypeInfo}}));
    QVValueRef values[] = {seven_, text_, seven_};
    QVRecordRef none = nullptr;
    // Two values for three fields. The output must stay null here and after the next failure,
    // which the last check on it covers for both.
    EXPECT_FALSE(QVRecordCreate(three, values, 2, none));
    EXPECT_EQ(PendingMessage(), "record does not conform to target type: not enough fields");

    QVValueRef swapped[] = {text_, seven_};
    EXPECT_FALSE(QVRecordCreate(two_, swapped, 2, none));
    std::string message = PendingMessage();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(message.rfind("record field a does not conform to target type ", 0), 0u) << message;
    EXPECT_EQ(none, nullptr);

    // Values past the field count are not kept.
    Owned<QVRecordRef> record;
    ASSERT_TRUE(QVRecordCreate(two_, values, 3, record.out()));
    EXPECT_FALSE(QVRecordIsMutable(record));
    EXPECT_EQ(QVValueGetTypeInfo(record), two_);
    // Fetched values are treated as borrowed: the tests never release them, and the record keeps
    // its own hold.
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVRecordFetchValue(record, b_, value));
    EXPECT_EQ(value, text_);
}

TEST_F(RecordTest, CreationNeedsARecordType) {
    QVValueRef values[] = {seven_};
    QVRecordRef none = nullptr;
    EXPECT_FALSE(QVRecordCreate(kQVNumberTypeInfo, values, 1, none));
    EXPECT_TRUE(QVErrorIsPending());
    // Clears the error so that the next pending check speaks for the next call alone.
    QVErrorReset();
    EXPECT_FALSE(QVRecordCreateMutable(kQVStringTypeInfo, none));
    EXPECT_TRUE(QVErrorIsPending());
    QVErrorReset();

    // A named type works once bound to a record type, and fails while unbound.
    Owned<QVNameRef> name(Name("test.record.point"));
    Owned<QVTypeInfoRef> named;
    ASSERT_TRUE(QVNamedTypeInfoCreate(name, named.out()));
    EXPECT_FALSE(QVRecordCreateMutable(named, none));
    EXPECT_TRUE(QVErrorIsPending());
    QVErrorReset();
    ASSERT_TRUE(QVNamedTypeInfoBind(named, two_));
    Owned<QVRecordRef> record(MakeRecord(named));
    // The record reports the named type it was created with, not the record type bound to it.
    EXPECT_EQ(QVValueGetTypeInfo(record), named.get());
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVRecordFetchValue(record, a_, value));
    EXPECT_EQ(value, seven_);
    // A record keeps its fields when its named type is unbound.
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));
    ASSERT_TRUE(QVRecordFetchValue(record, b_, value));
    EXPECT_EQ(value, text_);
}

TEST_F(RecordTest, FieldsMatchCaselessly) {
    Owned<QVRecordRef> record(MakeRecord(two_));
    Owned<QVNameRef> upper(Name("B")), unknown(Name("zz"));
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVRecordFetchValue(record, upper, value));
    EXPECT_EQ(value, text_);
    // An unknown field is reported by the return value alone, so callers have to test that and not
    // the error state.
    EXPECT_FALSE(QVRecordFetchValue(record, unknown, value));
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(RecordTest, StoresIntoMutableRecords) {
    Owned<QVRecordRef> record;
    ASSERT_TRUE(QVRecordCreateMutable(two_, record.out()));
    EXPECT_TRUE(QVRecordIsMutable(record));
    // Iteration starts from position 0, and the call advances it until it returns false. Fields
    // come in the order the type declares them.
    uintptr_t position = 0;
    QVNameRef field;
    QVValueRef value;
    std::vector<QVNameRef> fields;
    while (QVRecordIterate(record, position, field, value)) {
        // Each field of a new mutable record starts as null, even the number field, so such a
        // record does not conform to its own type yet.
        EXPECT_EQ(value, kQVNull);
        fields.push_back(field);
    }
    EXPECT_EQ(fields, (std::vector<QVNameRef>{a_, b_}));

    Owned<QVNameRef> upper(Name("A")), unknown(Name("zz"));
    ASSERT_TRUE(QVRecordStoreValue(record, upper, seven_));
    ASSERT_TRUE(QVRecordFetchValue(record, a_, value));
    EXPECT_EQ(value, seven_);
    // A value of the wrong type fails with an empty generic error; the field keeps its value.
    EXPECT_FALSE(QVRecordStoreValue(record, a_, text_));
    EXPECT_EQ(PendingMessage(), "");
    ASSERT_TRUE(QVRecordFetchValue(record, a_, value));
    EXPECT_EQ(value, seven_);
    EXPECT_FALSE(QVRecordStoreValue(record, unknown, seven_));
    EXPECT_FALSE(QVErrorIsPending());

    // An immutable record refuses stores.
    Owned<QVRecordRef> frozen(MakeRecord(two_));
    Owned<QVNumberRef> other;
    ASSERT_TRUE(QVNumberCreateWithInteger(8, other.out()));
    EXPECT_FALSE(QVRecordStoreValue(frozen, a_, other));
    ASSERT_TRUE(QVRecordFetchValue(frozen, a_, value));
    EXPECT_EQ(value, seven_);
}

TEST_F(RecordTest, Copies) {
    Owned<QVRecordRef> record;
    ASSERT_TRUE(QVRecordCreateMutable(two_, record.out()));
    QVRecordRef made = record;
    Owned<QVRecordRef> frozen;
    // With a single reference the record is frozen in place, hence the same address. Field b is
    // still null, so this path succeeds without the fields conforming.
    ASSERT_TRUE(record.HandTo(QVRecordCopyAndRelease, frozen.out()));
    EXPECT_EQ(frozen.get(), made);
    EXPECT_FALSE(QVRecordIsMutable(frozen));
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVRecordFetchValue(frozen, b_, value));
    EXPECT_EQ(value, kQVNull);

    Owned<QVRecordRef> thawed;
    ASSERT_TRUE(frozen.HandTo(QVRecordMutableCopyAndRelease, thawed.out()));
    EXPECT_EQ(thawed.get(), made);
    ASSERT_TRUE(QVRecordStoreValue(thawed, a_, seven_));
    ASSERT_TRUE(QVRecordStoreValue(thawed, b_, text_));

    // Shared: a new immutable record, the given reference released.
    Owned<QVRecordRef> other(QVValueRetain(thawed.get()));
    Owned<QVRecordRef> copy;
    ASSERT_TRUE(thawed.HandTo(QVRecordCopyAndRelease, copy.out()));
    EXPECT_NE(copy.get(), other.get());
    EXPECT_EQ(QVValueGetRetainCount(other), 1u);
    EXPECT_TRUE(QVValueIsEqualTo(copy, other));
    EXPECT_EQ(QVValueHash(copy), QVValueHash(other));

    // A shared mutable record whose fields do not conform yet cannot become immutable; the
    // caller keeps its reference.
    Owned<QVRecordRef> fresh;
    ASSERT_TRUE(QVRecordCreateMutable(two_, fresh.out()));
    Owned<QVRecordRef> held(QVValueRetain(fresh.get()));
    Owned<QVRecordRef> none;
    EXPECT_FALSE(fresh.HandTo(QVRecordCopyAndRelease, none.out()));
    EXPECT_TRUE(QVErrorIsPending());
    QVErrorReset();
    // One reference is held and the other went back to fresh when the call failed, which makes
    // two.
    EXPECT_EQ(QVValueGetRetainCount(held), 2u);
}

TEST_F(RecordTest, ImmutableRecordsFreezeMutableValues) {
    Owned<QVStringRef> changing;
    ASSERT_TRUE(QVStringCreateMutable(0, changing.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(changing, "ab", 2));
    Owned<QVRecordRef> record;
    ASSERT_TRUE(QVRecordCreateMutable(two_, record.out()));
    ASSERT_TRUE(QVRecordStoreValue(record, a_, seven_));
    ASSERT_TRUE(QVRecordStoreValue(record, b_, changing));
    Owned<QVRecordRef> copy;
    ASSERT_TRUE(QVRecordCopy(record, copy.out()));
    // Appending after the copy shows the two are separate: the original string is now "abc" while
    // the copied record still reads "ab".
    ASSERT_TRUE(QVStringAppendNativeChars(changing, "c", 1));
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVRecordFetchValue(copy, b_, value));
    EXPECT_EQ(Text(static_cast<QVStringRef>(value)), "ab");
    EXPECT_FALSE(QVStringIsMutable(static_cast<QVStringRef>(value)));
}

TEST_F(RecordTest, ArrayCodec) {
    Owned<QVRecordRef> record(MakeRecord(two_));
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVRecordEncodeAsArray(record, array.out()));
    EXPECT_FALSE(QVArrayIsMutable(array));
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    Owned<QVNameRef> upper(Name("A"));
    QVValueRef value = nullptr;
    // The second argument selects case-sensitive matching. With false, "A" finds the key a; the
    // next fetch passes true and spells b exactly.
    ASSERT_TRUE(QVArrayFetchValue(array, false, upper, value));
    EXPECT_EQ(value, seven_);
    ASSERT_TRUE(QVArrayFetchValue(array, true, b_, value));
    EXPECT_EQ(value, text_);

    Owned<QVRecordRef> decoded;
    ASSERT_TRUE(QVRecordDecodeFromArray(array, two_, decoded.out()));
    EXPECT_FALSE(QVRecordIsMutable(decoded));
    EXPECT_TRUE(QVValueIsEqualTo(decoded, record));

    // A missing field fails quietly; a value of the wrong type with an error.
    Owned<QVArrayRef> partial;
    ASSERT_TRUE(QVArrayCreateMutable(partial.out()));
    ASSERT_TRUE(QVArrayStoreValue(partial, false, a_, seven_));
    QVRecordRef none = nullptr;
    EXPECT_FALSE(QVRecordDecodeFromArray(partial, two_, none));
    EXPECT_FALSE(QVErrorIsPending());
    // Field b is now present but holds a number where a string is declared, which moves the
    // failure from the silent kind to the kind with an error.
    ASSERT_TRUE(QVArrayStoreValue(partial, false, b_, seven_));
    EXPECT_FALSE(QVRecordDecodeFromArray(partial, two_, none));
    EXPECT_TRUE(QVErrorIsPending());
}

TEST_F(RecordTest, EqualityNeedsTheSameType) {
    Owned<QVTypeInfoRef> twin(MakeType({{a_, kQVNumberTypeInfo}, {b_, kQVStringTypeInfo}}));
    // Makes sure the two types really are separate objects with identical fields; otherwise the
    // inequality below would prove nothing.
    ASSERT_NE(twin.get(), two_);
    Owned<QVRecordRef> first(MakeRecord(two_)), second(MakeRecord(twin)), third(MakeRecord(two_));
    EXPECT_FALSE(QVValueIsEqualTo(first, second));
    EXPECT_TRUE(QVValueIsEqualTo(first, third));
    EXPECT_EQ(QVValueHash(first), QVValueHash(third));
}

TEST_F(RecordTest, RecordsHaveNoDescription) {
    Owned<QVRecordRef> record(MakeRecord(two_));
    QVStringRef description = nullptr;
    EXPECT_FALSE(QVValueCopyDescription(record, description));
    EXPECT_FALSE(QVErrorIsPending());

    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVArrayCreateMutable(array.out()));
    ASSERT_TRUE(QVArrayStoreValue(array, false, a_, record));
    // One element without a description makes the whole array fail, and no partial text is handed
    // out.
    EXPECT_FALSE(QVValueCopyDescription(array, description));
    EXPECT_EQ(description, nullptr);
    QVErrorReset();
}

TEST_F(RecordTest, ProperListsConvertToArrays) {
    QVValueRef values[] = {seven_, text_};
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreate(values, 2, list.out()));
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVProperListConvertToArray(list, array.out()));
    EXPECT_FALSE(QVArrayIsMutable(array));
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    QVValueRef value = nullptr;
    // Array indices start at 1, so the second list element sits at index 2.
    ASSERT_TRUE(QVArrayFetchValueAtIndex(array, 2, value));
    EXPECT_EQ(value, text_);
    Owned<QVArrayRef> empty;
    ASSERT_TRUE(QVProperListConvertToArray(kQVEmptyProperList, empty.out()));
    EXPECT_TRUE(QVArrayIsEmpty(empty));
}

}  // namespace
