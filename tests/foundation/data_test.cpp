#include <cstring>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation_fixture.h"

namespace {

using DataTest = FoundationTest;

QVDataRef Make(const std::string& bytes) {
    QVDataRef data = nullptr;
    Made(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

QVDataRef MakeMutable(const std::string& bytes) {
    Owned<QVDataRef> data;
    Made(QVDataCreateMutable(0, data.out()));
    Made(QVDataAppendBytes(data.out(), bytes.data(), uint32_t(bytes.size())));
    return data.take();
}

std::string Bytes(QVDataRef data) {
    if (Missing(data)) return {};
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

TEST_F(DataTest, EmptyCreationSharesTheConstantOnlyWhenCopying) {
    Owned<QVDataRef> empty;
    ASSERT_TRUE(QVDataCreateWithBytes("x", 0, empty.out()));
    EXPECT_EQ(empty.get(), kQVEmptyData);
    Owned<QVDataRef> none;
    ASSERT_TRUE(QVDataCreateWithBytes(nullptr, 5, none.out()));
    EXPECT_EQ(none.get(), kQVEmptyData);

    OwnedBlock block;
    ASSERT_TRUE(QVMemoryAllocate(0, block.out()));
    Owned<QVDataRef> adopted;
    ASSERT_TRUE(block.HandTo(
        [&](void* bytes) { return QVDataCreateWithBytesAndRelease(bytes, 0, adopted.out()); }));
    EXPECT_NE(adopted.get(), kQVEmptyData);
    EXPECT_TRUE(QVDataIsEmpty(adopted));
    EXPECT_TRUE(QVValueIsEqualTo(adopted, kQVEmptyData));
}

TEST_F(DataTest, CreationFromBytesDataAndStrings) {
    Owned<QVDataRef> first(Make("ab")), second(Make("cde"));
    Owned<QVDataRef> joined;
    ASSERT_TRUE(QVDataCreateWithData(joined.out(), first, second));
    EXPECT_EQ(Bytes(joined), "abcde");
    EXPECT_FALSE(QVDataIsMutable(joined));

    // Native text goes byte for byte; UTF-16 text through its native form.
    const char16_t units[] = {u'a', u'\u00e9', u'\u20ac', u'\u4e00'};
    Owned<QVStringRef> unicode;
    ASSERT_TRUE(QVStringCreateWithChars(units, 4, unicode.out()));
    Owned<QVDataRef> converted;
    ASSERT_TRUE(QVDataConvertStringToData(unicode, converted.out()));
    EXPECT_EQ(Bytes(converted), "a\xE9\x80?");
    // The string itself keeps its text.
    EXPECT_EQ(QVStringGetCharAtIndex(unicode, 3), u'\u4e00');

    Owned<QVStringRef> native;
    ASSERT_TRUE(QVStringCreateWithCString("plain", native.out()));
    Owned<QVDataRef> plain;
    ASSERT_TRUE(QVDataConvertStringToData(native, plain.out()));
    EXPECT_EQ(Bytes(plain), "plain");
}

TEST_F(DataTest, CopyRangeClampsAndSharesSingleBytes) {
    Owned<QVDataRef> data(Make("0123456789"));
    struct Case {
        QVRange range;
        const char* expected;
    };
    const Case cases[] = {
        {{5, 0xFFFFFFFF}, "56789"},
        {{0xFFFFFFFF, 0xFFFFFFFF}, ""},
        {{12, 3}, ""},
        {{2, 3}, "234"},
        {{8, 10}, "89"},
        {{3, 0}, ""},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> part;
        ASSERT_TRUE(QVDataCopyRange(data, c.range, part.out()));
        EXPECT_EQ(Bytes(part), c.expected) << c.range.offset << "," << c.range.length;
    }
    Owned<QVDataRef> one, again, other(Make("x7y"));
    ASSERT_TRUE(QVDataCopyRange(data, QVRange{7, 1}, one.out()));
    ASSERT_TRUE(QVDataCopyRange(other, QVRange{1, 1}, again.out()));
    EXPECT_EQ(one.get(), again.get());
    EXPECT_EQ(Bytes(one), "7");

    Owned<QVDataRef> held(QVValueRetain(data.get()));
    Owned<QVDataRef> tail;
    ASSERT_TRUE(held.HandTo(QVDataCopyRangeAndRelease, QVRange{9, 1}, tail.out()));
    EXPECT_EQ(QVValueGetRetainCount(data), 1u);
}

TEST_F(DataTest, CompareAndEquality) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"ab", "abc", -1}, {"b", "abc", 1}, {"abc", "abc", 0},
        {"", "", 0},       {"", "a", -1},   {"\xFF", "\x01", 1},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> a(Make(c.left)), b(Make(c.right));
        int32_t order = QVDataCompareTo(a, b);
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.left << " vs " << c.right;
        EXPECT_EQ(QVDataIsEqualTo(a, b), c.sign == 0);
    }
    // A mutable value equals and hashes like an immutable one with the same bytes.
    Owned<QVDataRef> frozen(Make("hello")), changing(MakeMutable("hello"));
    EXPECT_TRUE(QVValueIsEqualTo(frozen, changing));
    EXPECT_EQ(QVValueHash(frozen), QVValueHash(changing));
    EXPECT_EQ(QVValueHash(frozen), QVHashBytes("hello", 5));
}

TEST_F(DataTest, Description) {
    Owned<QVDataRef> data(Make("abc"));
    Owned<QVStringRef> description;
    ASSERT_TRUE(QVValueCopyDescription(data, description.out()));
    EXPECT_EQ(Text(description), "<data: 3 B>");
}

TEST_F(DataTest, CopiesOfMutableValuesShareUntilChanged) {
    Owned<QVDataRef> source(Make("abc"));
    Owned<QVDataRef> mutable_copy;
    ASSERT_TRUE(QVDataMutableCopy(source, mutable_copy.out()));
    EXPECT_TRUE(QVDataIsMutable(mutable_copy));
    EXPECT_EQ(QVDataGetBytePtr(mutable_copy), QVDataGetBytePtr(source));
    ASSERT_TRUE(QVDataAppendByte(mutable_copy, 'd'));
    EXPECT_EQ(Bytes(source), "abc");
    EXPECT_EQ(Bytes(mutable_copy), "abcd");

    // An immutable copy keeps the bytes it was given.
    Owned<QVDataRef> snapshot;
    ASSERT_TRUE(QVDataCopy(mutable_copy, snapshot.out()));
    EXPECT_FALSE(QVDataIsMutable(snapshot));
    EXPECT_EQ(QVDataGetBytePtr(snapshot), QVDataGetBytePtr(mutable_copy));
    ASSERT_TRUE(QVDataPrependByte(mutable_copy, '>'));
    EXPECT_EQ(Bytes(snapshot), "abcd");
    EXPECT_EQ(Bytes(mutable_copy), ">abcd");

    // A second mutable copy of a shared value changes on its own.
    Owned<QVDataRef> sibling;
    ASSERT_TRUE(QVDataMutableCopy(mutable_copy, sibling.out()));
    ASSERT_TRUE(QVDataReverse(sibling));
    EXPECT_EQ(Bytes(sibling), "dcba>");
    EXPECT_EQ(Bytes(mutable_copy), ">abcd");
}

TEST_F(DataTest, AndReleaseCopiesConvertInPlaceWhenUnshared) {
    Owned<QVDataRef> data(MakeMutable("xyz"));
    QVDataRef made = data;
    Owned<QVDataRef> frozen;
    ASSERT_TRUE(data.HandTo(QVDataCopyAndRelease, frozen.out()));
    EXPECT_EQ(frozen.get(), made);
    EXPECT_FALSE(QVDataIsMutable(frozen));
    Owned<QVDataRef> thawed;
    ASSERT_TRUE(frozen.HandTo(QVDataMutableCopyAndRelease, thawed.out()));
    EXPECT_EQ(thawed.get(), made);
    EXPECT_TRUE(QVDataIsMutable(thawed));
    ASSERT_TRUE(QVDataAppendByte(thawed, '!'));
    EXPECT_EQ(Bytes(thawed), "xyz!");

    // Shared: the other holder keeps what it had.
    Owned<QVDataRef> other(QVValueRetain(thawed.get()));
    Owned<QVDataRef> copy;
    ASSERT_TRUE(thawed.HandTo(QVDataCopyAndRelease, copy.out()));
    EXPECT_NE(copy.get(), other.get());
    EXPECT_TRUE(QVDataIsMutable(other));
    EXPECT_EQ(QVValueGetRetainCount(other), 1u);
    ASSERT_TRUE(QVDataAppendByte(other, '?'));
    EXPECT_EQ(Bytes(copy), "xyz!");
}

TEST_F(DataTest, InternedValuesAreNeverMadeMutableInPlace) {
    Owned<QVDataRef> made(Make("interned"));
    Owned<QVValueRef> unique;
    ASSERT_TRUE(made.HandTo(QVValueInterAndRelease, unique.out()));
    Owned<QVDataRef> data(static_cast<QVDataRef>(unique.take()));
    ASSERT_EQ(QVValueGetRetainCount(data), 1u);
    Owned<QVDataRef> changing;
    ASSERT_TRUE(data.HandTo(QVDataMutableCopyAndRelease, changing.out()));
    ASSERT_TRUE(QVDataAppendByte(changing, '+'));
    EXPECT_EQ(Bytes(changing), "interned+");
    // The table lost the old value cleanly: interning the text again finds a live record.
    Owned<QVDataRef> remade(Make("interned"));
    Owned<QVValueRef> again;
    ASSERT_TRUE(remade.HandTo(QVValueInterAndRelease, again.out()));
    EXPECT_EQ(Bytes(static_cast<QVDataRef>(again.get())), "interned");
}

TEST_F(DataTest, ValueTakingMutationsOfItself) {
    Owned<QVDataRef> data(MakeMutable("abcd"));
    ASSERT_TRUE(QVDataAppend(data, data));
    EXPECT_EQ(Bytes(data), "abcdabcd");

    Owned<QVDataRef> inserted(MakeMutable("wxyz"));
    ASSERT_TRUE(QVDataInsert(inserted, 2, inserted));
    EXPECT_EQ(Bytes(inserted), "wxwxyzyz");

    Owned<QVDataRef> prepended(MakeMutable("12"));
    ASSERT_TRUE(QVDataPrepend(prepended, prepended));
    EXPECT_EQ(Bytes(prepended), "1212");

    Owned<QVDataRef> replaced(MakeMutable("abc"));
    ASSERT_TRUE(QVDataReplace(replaced, QVRange{1, 1}, replaced));
    EXPECT_EQ(Bytes(replaced), "aabcc");

    // Bytes taken from the value's own buffer survive the growth that moves it.
    Owned<QVDataRef> grown(MakeMutable(std::string(100, 'q')));
    ASSERT_TRUE(QVDataAppendBytes(grown, QVDataGetBytePtr(grown), 100));
    EXPECT_EQ(Bytes(grown), std::string(200, 'q'));
}

TEST_F(DataTest, ReplaceRemoveReversePad) {
    struct Case {
        QVRange range;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {{1, 2}, "XYZ", "aXYZdef"}, {{1, 2}, "", "adef"},      {{1, 2}, "Q", "aQdef"},
        {{10, 5}, "Z", "abcdefZ"},  {{0, 0xFFFFFFFF}, "", ""}, {{3, 0}, "--", "abc--def"},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> data(MakeMutable("abcdef"));
        ASSERT_TRUE(
            QVDataReplaceBytes(data, c.range, c.replacement, uint32_t(std::strlen(c.replacement))));
        EXPECT_EQ(Bytes(data), c.expected) << c.range.offset << "," << c.range.length;
    }
    Owned<QVDataRef> data(MakeMutable("abcdef"));
    ASSERT_TRUE(QVDataRemove(data, QVRange{4, 100}));
    EXPECT_EQ(Bytes(data), "abcd");
    ASSERT_TRUE(QVDataRemove(data, QVRange{9, 1}));
    EXPECT_EQ(Bytes(data), "abcd");
    ASSERT_TRUE(QVDataReverse(data));
    EXPECT_EQ(Bytes(data), "dcba");
    ASSERT_TRUE(QVDataPad(data, '.', 3));
    EXPECT_EQ(Bytes(data), "dcba...");
    ASSERT_TRUE(QVDataInsertBytes(data, 7, "!", 1));
    EXPECT_EQ(Bytes(data), "dcba...!");
}

TEST_F(DataTest, MutatorsRefuseImmutableValuesAndIndicesPastTheEnd) {
    Owned<QVDataRef> frozen(Make("abc"));
    Owned<QVDataRef> other(Make("z"));
    EXPECT_FALSE(QVDataAppendByte(frozen, 'x'));
    EXPECT_FALSE(QVDataAppendBytes(frozen, "x", 1));
    EXPECT_FALSE(QVDataPrependByte(frozen, 'x'));
    EXPECT_FALSE(QVDataAppend(frozen, other));
    EXPECT_FALSE(QVDataInsert(frozen, 0, other));
    EXPECT_FALSE(QVDataRemove(frozen, QVRange{0, 1}));
    EXPECT_FALSE(QVDataReplaceBytes(frozen, QVRange{0, 1}, "x", 1));
    EXPECT_FALSE(QVDataReverse(frozen));
    EXPECT_FALSE(QVDataPad(frozen, 0, 2));
    EXPECT_FALSE(QVDataAppend(kQVEmptyData, other));
    EXPECT_EQ(Bytes(frozen), "abc");
    EXPECT_TRUE(QVDataIsEmpty(kQVEmptyData));
    EXPECT_FALSE(QVErrorIsPending());

    Owned<QVDataRef> data(MakeMutable("abc"));
    EXPECT_FALSE(QVDataInsertBytes(data, 4, "x", 1));
    EXPECT_FALSE(QVDataInsert(data, 9, other));
    EXPECT_EQ(Bytes(data), "abc");
    EXPECT_EQ(QVDataGetByteAtIndex(data, 2), 'c');
    EXPECT_EQ(QVDataGetByteAtIndex(data, 3), 0);
}

TEST_F(DataTest, GrowthRule) {
    struct Case {
        uint32_t length;
        uint32_t capacity;
    };
    const Case cases[] = {
        {0, 2},
        {1, 128},
        {64, 128},
        {65, 256},
        {100, 256},
        {0x7FFFC0, 0x800000},
        {0x7FFFC1, 0x900000},
        {0x800000, 0x900000},
        {0x1000000, 0x1200000},
        {0x1000001, 0x1300000},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> data;
        ASSERT_TRUE(QVDataCreateMutable(c.length, data.out()));
        EXPECT_EQ(QVDataGetLength(data), c.length);
        EXPECT_EQ(QVDataGetCapacity(data), c.capacity) << c.length;
    }
    // Appends within the capacity keep the buffer.
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateMutable(100, data.out()));
    const uint8_t* buffer = QVDataGetBytePtr(data);
    ASSERT_TRUE(QVDataPad(data, 1, 156));
    EXPECT_EQ(QVDataGetBytePtr(data), buffer);
    EXPECT_EQ(QVDataGetCapacity(data), 256u);
    ASSERT_TRUE(QVDataAppendByte(data, 2));
    EXPECT_EQ(QVDataGetCapacity(data), 512u);
}

TEST_F(DataTest, ShrinkRule) {
    // 100 bytes take 256 by the growth rule; 70 left is below half, and the recomputed
    // capacity for 70 is 256 again.
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateMutable(100, data.out()));
    ASSERT_TRUE(QVDataRemove(data, QVRange{0, 30}));
    EXPECT_EQ(QVDataGetLength(data), 70u);
    EXPECT_EQ(QVDataGetCapacity(data), 256u);
    // 260 of 512 is at least half: nothing moves; 250 recomputes 512 again; 150 gives 256.
    Owned<QVDataRef> half;
    ASSERT_TRUE(QVDataCreateMutable(300, half.out()));
    EXPECT_EQ(QVDataGetCapacity(half), 512u);
    const uint8_t* buffer = QVDataGetBytePtr(half);
    ASSERT_TRUE(QVDataRemove(half, QVRange{0, 40}));
    EXPECT_EQ(QVDataGetBytePtr(half), buffer);
    EXPECT_EQ(QVDataGetCapacity(half), 512u);
    ASSERT_TRUE(QVDataRemove(half, QVRange{0, 10}));
    EXPECT_EQ(QVDataGetCapacity(half), 512u);
    ASSERT_TRUE(QVDataRemove(half, QVRange{0, 100}));
    EXPECT_EQ(QVDataGetCapacity(half), 256u);

    Owned<QVDataRef> large;
    ASSERT_TRUE(QVDataCreateMutable(0x200000, large.out()));
    EXPECT_EQ(QVDataGetCapacity(large), 0x400000u);
    ASSERT_TRUE(QVDataRemove(large, QVRange{0, 0xFFFFFFFF}));
    EXPECT_TRUE(QVDataIsEmpty(large));
    EXPECT_EQ(QVDataGetCapacity(large), 2u);
}

TEST_F(DataTest, Searches) {
    Owned<QVDataRef> data(Make("abcabcabc"));
    struct Case {
        const char* part;
        QVRange range;
        bool first_found;
        uint32_t first_offset;
        bool last_found;
        uint32_t last_offset;
    };
    const Case cases[] = {
        {"bc", {2, 4}, true, 2, true, 2},           {"ca", {0, 3}, false, 0, false, 0},
        {"abc", {0, 0xFFFFFFFF}, true, 0, true, 6}, {"abc", {1, 0xFFFFFFFF}, true, 2, true, 5},
        {"cab", {0, 9}, true, 2, true, 5},          {"zz", {0, 9}, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        Owned<QVDataRef> part(Make(c.part));
        uint32_t offset = 77;
        EXPECT_EQ(QVDataFirstIndexOf(data, part, c.range, offset), c.first_found) << c.part;
        if (c.first_found) {
            EXPECT_EQ(offset, c.first_offset) << c.part;
        }
        offset = 77;
        EXPECT_EQ(QVDataLastIndexOf(data, part, c.range, offset), c.last_found) << c.part;
        if (c.last_found) {
            EXPECT_EQ(offset, c.last_offset) << c.part;
        }
    }
    // A search that fails after trying writes 0 forwards and leaves the offset backwards.
    Owned<QVDataRef> missing(Make("zz"));
    uint32_t offset = 77;
    EXPECT_FALSE(QVDataFirstIndexOf(data, missing, QVRange{0, 9}, offset));
    EXPECT_EQ(offset, 0u);
    offset = 77;
    EXPECT_FALSE(QVDataLastIndexOf(data, missing, QVRange{0, 9}, offset));
    EXPECT_EQ(offset, 77u);
    // An empty part or range finds nothing and touches nothing.
    EXPECT_FALSE(QVDataFirstIndexOf(data, kQVEmptyData, QVRange{0, 9}, offset));
    EXPECT_FALSE(QVDataFirstIndexOf(data, missing, QVRange{9, 9}, offset));
    EXPECT_FALSE(QVDataLastIndexOf(data, kQVEmptyData, QVRange{0, 9}, offset));
    EXPECT_EQ(offset, 77u);

    Owned<QVDataRef> ab(Make("ab")), bc(Make("bc")), longer(Make("abcabcabcd"));
    EXPECT_TRUE(QVDataContains(data, bc));
    EXPECT_TRUE(QVDataContains(data, kQVEmptyData));
    EXPECT_TRUE(QVDataContains(kQVEmptyData, kQVEmptyData));
    EXPECT_FALSE(QVDataContains(data, longer));
    EXPECT_TRUE(QVDataBeginsWith(data, ab));
    EXPECT_FALSE(QVDataBeginsWith(data, bc));
    EXPECT_TRUE(QVDataEndsWith(data, bc));
    EXPECT_FALSE(QVDataEndsWith(data, ab));
    EXPECT_FALSE(QVDataEndsWith(ab, longer));
}

}  // namespace
