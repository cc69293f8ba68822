/*
 * Checks the value core from the outside: hashes, shared constants, reference counts, interning,
 * record reuse, custom values and raw memory blocks. Many tests create values, pass them through
 * the core and compare pointers, counts or text read back, since identity shows whether a record
 * was shared or newly made. Creating calls hand back a counted reference, which a test puts into
 * Owned, gives to a consuming call or releases itself. Tests on the fixture start with the core
 * ready, while those of the uniquing table alone pair QVValueInitialize with QVValueFinalize and
 * release their values in between. Tests that make allocation fail must switch the failure off
 * again before they end.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/value_private.h"
#include "foundation_fixture.h"

namespace {

using ValueCoreTest = FoundationTest;

// The caller gets the string's reference and has to release it or hand it on. Tests therefore wrap
// the result in Owned or pass it straight to a consuming call.
QVStringRef MakeString(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

// Reads the string one UTF-16 unit at a time and narrows each to a native character, so the
// storage form makes no difference. A missing string gives the same empty result as a string of
// length zero.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

std::string Description(QVValueRef value) {
    if (Missing(value)) return {};
    Owned<QVStringRef> description;
    EXPECT_TRUE(QVValueCopyDescription(value, description.out()));
    return Text(description);
}

// The expected hash is the magnitude times 2654435761, kept to 32 bits, so a number and its
// negative hash alike. For 5 the product is 13272178805, which leaves 387276917 after taking off 3
// times 2^32.
TEST(HashTest, IntegerHashes) {
    struct Case {
        int64_t value;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0u},
        {1, 2654435761u},
        {-1, 2654435761u},
        {5, uint32_t(5ull * 2654435761u)},
        {INT32_MIN, uint32_t(2147483648ull * 2654435761u)},
    };
    for (const Case& c : cases) {
        // The 32-bit function is asked only about values that survive the cast. A wider case added
        // to the table would otherwise be cut down and compared with the wrong hash.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            EXPECT_EQ(QVHashInteger(int32_t(c.value)), c.expected) << c.value;
        }
        EXPECT_EQ(QVHashInt64(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(QVHashInteger(-5), QVHashInteger(5));
    EXPECT_EQ(QVHashUInteger(3), 3u * 2654435761u);
    // Both halves of a 64-bit value take part.
    uint64_t wide = (uint64_t(7) << 32) | 3;
    // The high half 7 and the low half 3 are each multiplied and then added with wraparound,
    // giving 774553834. Dropping the high half would leave just the product for 3.
    EXPECT_EQ(QVHashUInt64(wide), 3u * 2654435761u + 7u * 2654435761u);
    EXPECT_EQ(QVHashInt64(-int64_t(wide)), QVHashUInt64(wide));
    // INT64_MIN has no positive counterpart in int64_t. Its magnitude 2^63 fits only the unsigned
    // type, so the expected hash is taken from there.
    EXPECT_EQ(QVHashSize(INT64_MIN), QVHashUInt64(uint64_t(1) << 63));
    EXPECT_EQ(QVHashBool(true), 1u);
    EXPECT_EQ(QVHashBool(false), 0u);
}

TEST(HashTest, DoubleHashAgreesWithIntegers) {
    // A whole double has to hash like the same integer because the two compare equal as numbers.
    // Hashed lookup would miss one of them if their hashes differed.
    for (int32_t v : {0, 1, -1, 2, 100, -77777, 2147483647, -2147483647})
        EXPECT_EQ(QVHashDouble(double(v)), QVHashInteger(v)) << v;
    EXPECT_EQ(QVHashDouble(1.0), 2654435761u);
    // A fractional part changes the hash; NaN and infinities give a fixed value.
    EXPECT_NE(QVHashDouble(1.25), QVHashDouble(1.0));
    // The two NaNs differ in sign and payload bits, so a hash taken over the raw bits would tell
    // them apart.
    EXPECT_EQ(QVHashDouble(std::nan("")), QVHashDouble(-std::nan("1")));
    EXPECT_EQ(QVHashDouble(INFINITY), QVHashDouble(-INFINITY));
}

TEST(HashTest, ShiftFourHash) {
    // Worked by hand: h = (h << 4) + b with the top nibble folded back.
    EXPECT_EQ(QVHashBytes("", 0), 0u);
    EXPECT_EQ(QVHashBytes("a", 1), 0x61u);
    // For "ab" this is 0x610 + 0x62 = 0x672, still far too small for the folding step to matter.
    EXPECT_EQ(QVHashBytes("ab", 2), (0x61u << 4) + 0x62u);
    // Long input: the result always keeps the top nibble clear.
    std::string long_text(1000, 'z');
    EXPECT_EQ(QVHashBytes(long_text.data(), long_text.size()) & 0xF0000000u, 0u);
    // Hashing in pieces continues the same hash.
    const char text[] = "continued over several pieces";
    uint32_t whole = QVHashBytes(text, sizeof text - 1);
    // The first nine bytes are "continued", and their hash seeds the second call. The array counts
    // its terminator, so its size of 30 less 10 leaves the 20 bytes that follow.
    uint32_t split = QVHashBytesStream(QVHashBytes(text, 9), text + 9, sizeof text - 10);
    EXPECT_EQ(split, whole);
    EXPECT_EQ(QVHashBytesSpan(QVSpan{text, sizeof text - 1}), whole);
}

TEST(HashTest, NativeCharsHashLikeTheirCodeUnits) {
    EXPECT_EQ(QVHashNativeChars("a", 1), QVHashChars(u"a", 1));
    // Every byte value, through the UTF-16 unit of the same value.
    std::vector<char> bytes(256);
    std::vector<char16_t> units(256);
    for (int i = 0; i < 256; ++i) {
        // Where char is signed, values from 128 up become negative here. A hash that widened them
        // with their sign would see 0xFF80 instead of 0x0080 and part from the UTF-16 result.
        bytes[i] = char(i);
        units[i] = char16_t(i);
    }
    EXPECT_EQ(QVHashNativeChars(bytes.data(), 256), QVHashChars(units.data(), 256));
    // A null pointer is accepted with length zero, and the hash of nothing is a nonzero starting
    // value, unlike the zero QVHashBytes gives for empty input.
    EXPECT_EQ(QVHashChars(nullptr, 0), 0x811C9DC5u);
    // A unit above 0xFF is hashed by both of its bytes.
    EXPECT_NE(QVHashChars(u"\u0161", 1), QVHashChars(u"\u0061", 1));
}

TEST_F(ValueCoreTest, ConstantsAndBooleans) {
    EXPECT_EQ(QVValueGetTypeCode(kQVNull), 0u);
    EXPECT_EQ(QVValueGetTypeCode(kQVTrue), 1u);
    EXPECT_EQ(QVValueGetTypeCode(kQVFalse), 1u);
    EXPECT_NE(kQVTrue, kQVFalse);
    QVBooleanRef yes, no;
    ASSERT_TRUE(QVBooleanCreateWithBool(true, yes));
    ASSERT_TRUE(QVBooleanCreateWithBool(false, no));
    EXPECT_EQ(yes, kQVTrue);
    EXPECT_EQ(no, kQVFalse);
    // One reference stands for the constant itself and one for the reference held in yes. Creating
    // a boolean adds a reference to the shared record, so it must be released like a fresh value.
    EXPECT_EQ(QVValueGetRetainCount(kQVTrue), 2u);
    QVValueRelease(yes);
    QVValueRelease(no);
    EXPECT_EQ(QVValueHash(kQVNull), 0xDEADBEEFu);
    EXPECT_EQ(QVValueHash(kQVTrue), 0xFEEDBEEFu);
    EXPECT_EQ(QVValueHash(kQVFalse), 0xDEADFEEDu);
    EXPECT_FALSE(QVValueIsEqualTo(kQVTrue, kQVFalse));
    EXPECT_FALSE(QVValueIsEqualTo(kQVNull, kQVFalse));
    EXPECT_TRUE(QVValueIsEqualTo(kQVNull, kQVNull));
    EXPECT_EQ(Description(kQVNull), "<null>");
    EXPECT_EQ(Description(kQVTrue), "true");
    EXPECT_EQ(Description(kQVFalse), "false");
    for (QVValueRef v : {kQVNull, QVValueRef(kQVTrue), QVValueRef(kQVFalse)})
        EXPECT_TRUE(QVValueIsUnique(v));
}

// The booleans describe themselves with the strings made at start-up, so describing one cannot
// fail once memory has run out.
TEST_F(ValueCoreTest, BooleansDescribeThemselvesWithoutMemory) {
    // Allocation is made to fail before each description is requested, so a description that
    // needed new memory would fail the assertion.
    QVMemoryFailAllocation(1, true);
    // A failed ASSERT returns from the test at once. The guard still lifts the allocation failure
    // then, so it cannot leak into later tests.
    QVScopeExit restore([] { QVMemoryFailAllocation(0, false); });
    for (QVBooleanRef value : {kQVTrue, kQVFalse}) {
        Owned<QVStringRef> description;
        ASSERT_TRUE(QVValueCopyDescription(value, description.out()));
        // The failure is lifted while the text is read and compared, then armed again for the next
        // boolean.
        QVMemoryFailAllocation(0, false);
        EXPECT_EQ(Text(description), value == kQVTrue ? "true" : "false");
        QVMemoryFailAllocation(1, true);
    }
}

TEST_F(ValueCoreTest, ReleaseOfNullDoesNothing) {
    QVValueRelease(nullptr);
}

TEST_F(ValueCoreTest, IntegerAndRealOneAreEqualAndHashAlike) {
    Owned<QVNumberRef> one, one_real, two;
    ASSERT_TRUE(QVNumberCreateWithInteger(1, one.out()));
    ASSERT_TRUE(QVNumberCreateWithReal(1.0, one_real.out()));
    ASSERT_TRUE(QVNumberCreateWithInteger(2, two.out()));
    // Equality goes by numeric value, not by how the number is stored. The descriptions below
    // still differ, so each record keeps its own integer or real form.
    EXPECT_TRUE(QVValueIsEqualTo(one, one_real));
    EXPECT_EQ(QVValueHash(one), 2654435761u);
    EXPECT_EQ(QVValueHash(one_real), 2654435761u);
    EXPECT_FALSE(QVValueIsEqualTo(one, two));
    // A number and a string never compare equal.
    Owned<QVStringRef> text(MakeString("1"));
    EXPECT_FALSE(QVValueIsEqualTo(one, text));
    EXPECT_EQ(Description(one), "1");
    EXPECT_EQ(Description(one_real), "1.000000");
}

TEST_F(ValueCoreTest, CopiesOfImmutableValuesShareTheRecord) {
    Owned<QVNumberRef> number;
    ASSERT_TRUE(QVNumberCreateWithInteger(7, number.out()));
    QVValueRef copy;
    ASSERT_TRUE(QVValueCopy(number, copy));
    EXPECT_EQ(copy, number.get());
    // Copying an immutable value adds a reference instead of making a record: one held by number,
    // one by copy.
    EXPECT_EQ(QVValueGetRetainCount(number), 2u);
    QVValueRelease(copy);
    // The release form passes the caller's reference on.
    QVValueRetain(number.get());
    ASSERT_TRUE(QVValueCopyAndRelease(number, copy));
    EXPECT_EQ(QVValueGetRetainCount(number), 2u);
    QVValueRelease(copy);
}

TEST_F(ValueCoreTest, MutableCopyOfAStringFailsWithoutAnError) {
    Owned<QVStringRef> string(MakeString("text"));
    QVValueRef copy = nullptr;
    EXPECT_FALSE(QVValueMutableCopy(string, copy));
    // The string is read again below and released by its Owned at the end, so the failing release
    // form must leave the caller's reference untouched.
    EXPECT_FALSE(QVValueMutableCopyAndRelease(string, copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_FALSE(QVValueIsMutable(string));
}

TEST_F(ValueCoreTest, TypeInfoOfValues) {
    Owned<QVNumberRef> number;
    ASSERT_TRUE(QVNumberCreateWithInteger(3, number.out()));
    Owned<QVStringRef> string(MakeString("s"));
    EXPECT_EQ(QVValueGetTypeInfo(kQVNull), kQVNullTypeInfo);
    EXPECT_EQ(QVValueGetTypeInfo(kQVTrue), kQVBooleanTypeInfo);
    EXPECT_EQ(QVValueGetTypeInfo(number), kQVNumberTypeInfo);
    EXPECT_EQ(QVValueGetTypeInfo(string), kQVStringTypeInfo);
    // A type description answers the null type.
    EXPECT_EQ(QVValueGetTypeInfo(kQVStringTypeInfo), kQVNullTypeInfo);
}

TEST_F(ValueCoreTest, InterningSharesEqualStrings) {
    Owned<QVStringRef> first(MakeString("shared text")), second(MakeString("shared text"));
    // Creating equal strings does not share them. If it did, the pointer checks after interning
    // would prove nothing.
    ASSERT_NE(first.get(), second.get());
    Owned<QVValueRef> a, b;
    ASSERT_TRUE(QVValueInter(first, a.out()));
    ASSERT_TRUE(QVValueInter(second, b.out()));
    EXPECT_EQ(a.get(), b.get());
    // The first value interned becomes the shared record itself. The second is merely equal to it,
    // so it keeps its own record and is not unique.
    EXPECT_EQ(a.get(), static_cast<QVValueRef>(first.get()));
    EXPECT_TRUE(QVValueIsUnique(first));
    EXPECT_FALSE(QVValueIsUnique(second));
    // Native and UTF-16 storage of the same text intern to one record.
    Owned<QVStringRef> wide;
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"shared text", 11, wide.out()));
    Owned<QVValueRef> c;
    ASSERT_TRUE(QVValueInter(wide, c.out()));
    // Lookup has to give the same hash and equality for both storage forms, or one text would end
    // up with two interned records.
    EXPECT_EQ(c.get(), a.get());
}

TEST_F(ValueCoreTest, InterningAMutableStringMakesAnImmutableRecord) {
    Owned<QVStringRef> source(MakeString("mutable text"));
    Owned<QVStringRef> mutable_string;
    ASSERT_TRUE(QVStringMutableCopy(source, mutable_string.out()));
    ASSERT_TRUE(QVStringIsMutable(mutable_string));
    Owned<QVValueRef> unique;
    ASSERT_TRUE(QVValueInter(mutable_string, unique.out()));
    // A string that could still change must not enter the table, since an edit would leave it
    // filed under an outdated hash. Interning therefore files an immutable copy and leaves the
    // source as it was.
    EXPECT_NE(unique.get(), static_cast<QVValueRef>(mutable_string.get()));
    EXPECT_FALSE(QVStringIsMutable(static_cast<QVStringRef>(unique.get())));
    EXPECT_TRUE(QVValueIsUnique(unique));
    EXPECT_FALSE(QVValueIsUnique(mutable_string));
    EXPECT_TRUE(QVValueIsEqualTo(unique, mutable_string));
}

TEST_F(ValueCoreTest, InterAndReleaseConsumesTheReference) {
    Owned<QVStringRef> made(MakeString("consumed"));
    QVValueRef given = made.get();
    Owned<QVValueRef> unique;
    ASSERT_TRUE(made.HandTo(QVValueInterAndRelease, unique.out()));
    // An immutable value becomes the interned value itself, with no new reference.
    EXPECT_EQ(unique.get(), given);
    // The single reference is the one that came in through made. The table adds none of its own,
    // which is what lets an interned value die with its last user.
    EXPECT_EQ(QVValueGetRetainCount(unique), 1u);
    Owned<QVStringRef> again(MakeString("consumed"));
    Owned<QVValueRef> second;
    ASSERT_TRUE(again.HandTo(QVValueInterAndRelease, second.out()));
    EXPECT_EQ(second.get(), unique.get());
    // The second string's reference is consumed and the existing record gains one, so unique and
    // second now account for the two.
    EXPECT_EQ(QVValueGetRetainCount(unique), 2u);
}

TEST_F(ValueCoreTest, DestroyingAnInternedValueRemovesIt) {
    // The fixture may have interned values of its own, so the test compares with this count
    // instead of with zero.
    uint32_t before = QVValueUniqueTableCount();
    QVValueRef unique;
    ASSERT_TRUE(QVValueInterAndRelease(MakeString("short lived"), unique));
    EXPECT_EQ(QVValueUniqueTableCount(), before + 1);
    // This drops the last reference. Destruction has to take the entry out of the table, or a
    // later lookup could reach a freed record.
    QVValueRelease(unique);
    EXPECT_EQ(QVValueUniqueTableCount(), before);
    // The same text afterwards makes a new entry, possibly in the removed slot.
    Owned<QVStringRef> fresh(MakeString("short lived"));
    Owned<QVValueRef> again;
    ASSERT_TRUE(QVValueInter(fresh, again.out()));
    // Getting the fresh record back shows that the lookup did not stop at the removed entry.
    EXPECT_EQ(again.get(), static_cast<QVValueRef>(fresh.get()));
    EXPECT_EQ(QVValueUniqueTableCount(), before + 1);
}

// Only the value core runs here, so the table holds nothing but what the test interns.
TEST(UniqueTableTest, GrowsBeforeItFills) {
    ASSERT_TRUE(QVValueInitialize());
    EXPECT_EQ(QVValueUniqueTableCapacity(), 3u);
    EXPECT_EQ(QVValueUniqueTableCount(), 0u);
    std::vector<QVValueRef> interned;
    // Each number's reference is consumed by interning, and interned then holds one reference per
    // distinct value. An ASSERT in here leaves the lambda, not the test.
    auto intern = [&](int n) {
        QVNumberRef number;
        ASSERT_TRUE(QVNumberCreateWithInteger(1000 + n, number));
        QVValueRef unique;
        ASSERT_TRUE(QVValueInterAndRelease(number, unique));
        interned.push_back(unique);
    };
    for (int n = 0; n < 3; ++n)
        intern(n);
    EXPECT_EQ(QVValueUniqueTableCapacity(), 3u);
    intern(3);
    EXPECT_EQ(QVValueUniqueTableCapacity(), 7u);
    // Each capacity holds at most its limit; the table never runs full.
    const uint32_t limits[][2] = {{7, 6}, {13, 11}, {23, 19}, {41, 32}, {71, 52}, {127, 85}};
    // The rows must follow the table's growth steps in order, as each round starts where the last
    // one ended. At capacity 7 there are already 4 values; two more reach the limit of 6 without
    // growth, and the seventh moves the table on.
    for (const auto& [capacity, limit] : limits) {
        while (interned.size() < limit)
            intern(int(interned.size()));
        EXPECT_EQ(QVValueUniqueTableCapacity(), capacity);
        intern(int(interned.size()));
        EXPECT_GT(QVValueUniqueTableCapacity(), capacity);
    }
    // Every interned value is still found.
    for (size_t n = 0; n < interned.size(); ++n) {
        // The probe is a separate record with an equal number, so getting the stored pointer back
        // proves that the entry survived each rebuild. Interning adds a reference to found, hence
        // the two releases.
        QVNumberRef probe;
        ASSERT_TRUE(QVNumberCreateWithInteger(int32_t(1000 + n), probe));
        QVValueRef found;
        ASSERT_TRUE(QVValueInter(probe, found));
        EXPECT_EQ(found, interned[n]);
        QVValueRelease(found);
        QVValueRelease(probe);
    }
    for (QVValueRef v : interned)
        QVValueRelease(v);
    // Releasing the test's references is enough to empty the table. This has to happen before
    // QVValueFinalize ends what QVValueInitialize began.
    EXPECT_EQ(QVValueUniqueTableCount(), 0u);
    QVValueFinalize();
}

// Reserving grows the table once for the count, keeps what it holds, and never shrinks it.
TEST(UniqueTableTest, ReservingMakesRoomAtOnce) {
    ASSERT_TRUE(QVValueInitialize());
    std::vector<QVValueRef> interned;
    auto intern = [&](int n) {
        QVNumberRef number;
        ASSERT_TRUE(QVNumberCreateWithInteger(2000 + n, number));
        QVValueRef unique;
        ASSERT_TRUE(QVValueInterAndRelease(number, unique));
        interned.push_back(unique);
    };
    // Values placed before the reservation give the rebuild something to carry over, and the
    // probes further down look for them again.
    for (int n = 0; n < 3; ++n)
        intern(n);
    ASSERT_TRUE(QVValueReserveUniqueTable(100));
    uint32_t reserved = QVValueUniqueTableCapacity();
    // An entry of the capacity table is a pair: the capacity first, then the number of values it
    // takes before the table grows.
    const uint32_t* entry = kQVValueCapacityTable[QVValueCapacityIndexFor(100)];
    EXPECT_EQ(reserved, entry[0]);
    // A request smaller than the present room must change nothing.
    ASSERT_TRUE(QVValueReserveUniqueTable(10));
    EXPECT_EQ(QVValueUniqueTableCapacity(), reserved);
    // The three earlier values count toward the limit. The table must stay as it is up to that
    // limit and grow with the next value.
    while (interned.size() < entry[1])
        intern(int(interned.size()));
    EXPECT_EQ(QVValueUniqueTableCapacity(), reserved);
    intern(int(interned.size()));
    EXPECT_GT(QVValueUniqueTableCapacity(), reserved);
    for (size_t n = 0; n < interned.size(); ++n) {
        QVNumberRef probe;
        ASSERT_TRUE(QVNumberCreateWithInteger(int32_t(2000 + n), probe));
        QVValueRef found;
        ASSERT_TRUE(QVValueInter(probe, found));
        EXPECT_EQ(found, interned[n]);
        QVValueRelease(found);
        QVValueRelease(probe);
    }
    for (QVValueRef v : interned)
        QVValueRelease(v);
    EXPECT_EQ(QVValueUniqueTableCount(), 0u);
    QVValueFinalize();
}

// A window of interned numbers slides on: each step interns a new one and destroys the oldest,
// so removed slots fill the table again and again and it is rebuilt many times.
TEST(UniqueTableTest, ChurnKeepsEveryValueFindable) {
    for (int32_t size : {1, 3, 50, 400}) {
        SCOPED_TRACE(size);
        // Each window size starts with a new table, so growth and removed slots from the previous
        // size cannot influence it.
        ASSERT_TRUE(QVValueInitialize());
        std::vector<QVValueRef> window;
        auto intern = [&](int32_t n) {
            QVNumberRef number;
            ASSERT_TRUE(QVNumberCreateWithInteger(n, number));
            QVValueRef unique;
            ASSERT_TRUE(QVValueInterAndRelease(number, unique));
            window.push_back(unique);
        };
        // Whether the number is in the table; a probe that is not leaves again at once.
        auto interned = [](int32_t n) {
            // A number that is absent gets interned as the probe itself, so found equals probe.
            // The two releases then destroy it and take it out again, which restores the count but
            // can leave another removed slot behind.
            QVNumberRef probe;
            EXPECT_TRUE(QVNumberCreateWithInteger(n, probe));
            QVValueRef found;
            EXPECT_TRUE(QVValueInter(probe, found));
            bool present = found != static_cast<QVValueRef>(probe);
            QVValueRelease(found);
            QVValueRelease(probe);
            return present;
        };
        for (int32_t n = 0; n < size; ++n)
            intern(n);
        // The window briefly holds size + 1 values, because the new one enters before the oldest
        // leaves. One further table entry is allowed as headroom; growth beyond that would mean
        // removed slots were enlarging the table without end.
        uint32_t largest = kQVValueCapacityTable[QVValueCapacityIndexFor(size + 1) + 1][0];
        for (int32_t step = 0; step < size * 40; ++step) {
            intern(size + step);
            QVValueRelease(window.front());
            window.erase(window.begin());
            ASSERT_EQ(QVValueUniqueTableCount(), uint32_t(size));
            // Removed slots count toward the limit, so a search always meets an empty slot.
            uint32_t capacity = QVValueUniqueTableCapacity();
            ASSERT_LE(capacity, largest);
            // Zero stays in place if the capacity matches no table entry, and the assertion below
            // then fails because the window is never empty.
            uint32_t limit = 0;
            for (const auto& [c, l] : kQVValueCapacityTable)
                if (c == capacity) limit = l;
            ASSERT_LE(QVValueUniqueTableCount() + QVValueUniqueTableRemovedCount(), limit);
            // The full scan gets longer with every step, so it runs only now and then. With size
            // 400 it happens 14 times in 16000 steps.
            if (step % (size * 3 + 1) != 0) continue;
            // After a step the window holds the numbers from step + 1 to size + step. With size 3
            // at step 0, number 3 has come in and 0 has gone, so 1, 2 and 3 must be found.
            for (int32_t n = 0; n <= size + step; ++n)
                ASSERT_EQ(interned(n), n > step) << n;
        }
        for (QVValueRef v : window)
            QVValueRelease(v);
        EXPECT_EQ(QVValueUniqueTableCount(), 0u);
        QVValueFinalize();
    }
}

TEST_F(ValueCoreTest, FreeListKeepsAtMostThirtyTwoRecords) {
    // Draining the list first: fresh numbers then come from the heap.
    std::vector<QVNumberRef> numbers;
    QVScopeExit release_numbers([&] {
        for (QVNumberRef number : numbers)
            QVValueRelease(number);
    });
    // Forty is more than the 32 records the list can keep, so taking that many empties it whatever
    // earlier work left there.
    for (int n = 0; n < 40; ++n) {
        QVNumberRef number;
        ASSERT_TRUE(QVNumberCreateWithInteger(n, number));
        numbers.push_back(number);
    }
    EXPECT_EQ(QVValueFreeListCount(kQVValueTypeCodeNumber), 0u);
    for (QVNumberRef number : numbers)
        QVValueRelease(number);
    // Without this the scope guard would release the same numbers a second time.
    numbers.clear();
    EXPECT_EQ(QVValueFreeListCount(kQVValueTypeCodeNumber), 32u);
    // The next number reuses a record from the list.
    Owned<QVNumberRef> reused;
    ASSERT_TRUE(QVNumberCreateWithReal(2.5, reused.out()));
    EXPECT_EQ(QVValueFreeListCount(kQVValueTypeCodeNumber), 31u);
    // The record last held an integer. Its kind, contents and count must all be set anew when it
    // is reused.
    EXPECT_EQ(QVNumberFetchAsReal(reused), 2.5);
    EXPECT_EQ(QVValueGetRetainCount(reused), 1u);
}

// Many records of each kind at once, given back out of order and taken again: every record
// keeps its own contents while its neighbours come and go, and a record taken once memory has
// run out fails with the out-of-memory error.
TEST_F(ValueCoreTest, RecordsKeepTheirContentsThroughChurn) {
    constexpr int kCount = 5000;
    std::vector<QVNumberRef> numbers(kCount, nullptr);
    std::vector<QVStringRef> strings(kCount, nullptr);
    // Entries may be null when this runs, after a failed creation or a release in the rounds
    // below, and releasing null does nothing.
    QVScopeExit release([&] {
        for (int i = 0; i < kCount; ++i) {
            QVValueRelease(numbers[i]);
            QVValueRelease(strings[i]);
        }
    });
    // False when memory runs out; the test then stops before reading what it did not get.
    auto make = [&](int i) {
        if (!QVNumberCreateWithInteger(i, numbers[i])) return false;
        strings[i] = MakeString(std::to_string(i * 7).c_str());
        return strings[i] != nullptr;
    };
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(make(i));
    // Round 0 releases 0, 2, 4 and so on, round 1 takes 1, 4, 7, and round 2 takes 2, 4, 6. The
    // gaps therefore fall in different places each time.
    for (int round = 0; round < 3; ++round) {
        // Every third, then every other record goes and comes back.
        for (int i = round; i < kCount; i += 2 + round % 2) {
            QVValueRelease(numbers[i]);
            QVValueRelease(strings[i]);
            // Null marks the slot for refilling and keeps the guard from releasing the old record
            // again.
            numbers[i] = nullptr;
            strings[i] = nullptr;
        }
        for (int i = 0; i < kCount; ++i) {
            if (numbers[i] == nullptr) {
                ASSERT_TRUE(make(i));
            }
        }
        for (int i = 0; i < kCount; ++i) {
            ASSERT_EQ(QVNumberFetchAsInteger(numbers[i]), i);
            ASSERT_EQ(Text(strings[i]), std::to_string(i * 7));
            ASSERT_EQ(QVValueGetRetainCount(numbers[i]), 1u);
        }
    }
    // Past the free list, a new record comes from the pool, which counts for the hook.
    for (int i = 0; i < 64; ++i) {
        QVValueRelease(numbers[i]);
        numbers[i] = nullptr;
    }
    std::vector<QVNumberRef> more;
    QVScopeExit release_more([&] {
        for (QVNumberRef number : more)
            QVValueRelease(number);
    });
    // Forty creations use up whatever the free list kept from the 64 released numbers. The refused
    // creation below must find that list empty, or it could succeed without asking for memory.
    for (int i = 0; i < 40; ++i) {
        QVNumberRef number;
        ASSERT_TRUE(QVNumberCreateWithInteger(i, number));
        more.push_back(number);
    }
    QVMemoryFailAllocation(1, true);
    QVNumberRef refused = nullptr;
    EXPECT_FALSE(QVNumberCreateWithInteger(1, refused));
    QVMemoryFailAllocation(0, false);
    ASSERT_TRUE(QVErrorIsPending());
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVOutOfMemoryErrorTypeInfo);
    QVErrorReset();
}

// Enough records that the pools move on to their large chunks: records in both sizes of
// chunk keep their contents while every other one goes and comes back, and all of them go
// back to the heap at the end (the sanitizers see any chunk lost or freed twice).
TEST_F(ValueCoreTest, RecordsPastTheSmallChunksKeepTheirContents) {
    constexpr int kCount = 400000;
    std::vector<QVNumberRef> numbers(kCount, nullptr);
    std::vector<QVStringRef> strings(kCount / 2, nullptr);
    QVScopeExit release([&] {
        for (QVNumberRef number : numbers)
            QVValueRelease(number);
        for (QVStringRef string : strings)
            QVValueRelease(string);
    });
    // A lambda that returns bool cannot use ASSERT, so the callers assert the result. Just the
    // even numbers get a string, which is why strings is half as long and indexed by i / 2.
    auto make = [&](int i) {
        if (!QVNumberCreateWithInteger(i, numbers[i])) return false;
        if (i % 2 != 0) return true;
        strings[i / 2] = MakeString(std::to_string(i).c_str());
        return strings[i / 2] != nullptr;
    };
    auto check = [&] {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_EQ(QVNumberFetchAsInteger(numbers[i]), i);
            if (i % 2 == 0) {
                ASSERT_EQ(Text(strings[i / 2]), std::to_string(i));
            }
        }
    };
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(make(i));
    check();
    // A step of four gives up every fourth number and every other string: i = 4 frees strings[2]
    // and i = 8 frees strings[4]. Because i stays even, make later restores both.
    for (int i = 0; i < kCount; i += 4) {
        QVValueRelease(numbers[i]);
        QVValueRelease(strings[i / 2]);
        numbers[i] = nullptr;
        strings[i / 2] = nullptr;
    }
    for (int i = 0; i < kCount; i += 4)
        ASSERT_TRUE(make(i));
    check();
}

TEST_F(ValueCoreTest, LiteralsAreInternedOnce) {
    QVStringRef a = QVSTR("literal");
    QVStringRef b = QVSTR("literal");
    ASSERT_NE(a, nullptr);
    // Both uses of the text give the same record. The test does not release either pointer, unlike
    // strings it creates itself.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(QVValueIsUnique(a));
    Owned<QVStringRef> made(MakeString("literal"));
    Owned<QVValueRef> unique;
    ASSERT_TRUE(QVValueInter(made, unique.out()));
    EXPECT_EQ(unique.get(), static_cast<QVValueRef>(a));
}

// A literal enters the uniquing table under the hash its string has: an equal string made
// later, natively or from UTF-16 units, finds it there, whatever bytes the text holds.
TEST_F(ValueCoreTest, AnEqualStringInternsToTheLiteral) {
    const char* texts[] = {
        "plain literal text",                     // longer than a string holds inline
        "short",                                  // held inline
        "euro \x80 and dagger \x86 in the text",  // bytes standing for units above 0xFF
        "caf\xe9 na\xefve",                       // bytes standing for their own unit
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        QVStringRef literal = QVSTR(text);
        ASSERT_NE(literal, nullptr);
        size_t length = std::strlen(text);
        std::u16string units;
        // Each byte is decoded to the character it stands for. A plain cast would turn \x80 into
        // unit 0x80, a different text that could not match the literal.
        for (size_t i = 0; i < length; ++i)
            units += char16_t(QVNativeCharToUnicode(text[i]));
        Owned<QVStringRef> native, wide;
        ASSERT_TRUE(QVStringCreateWithNativeChars(text, length, native.out()));
        ASSERT_TRUE(QVStringCreateUnicodeWithChars(units.data(), units.size(), wide.out()));
        for (QVStringRef made : {native.get(), wide.get()}) {
            Owned<QVValueRef> unique;
            ASSERT_TRUE(QVValueInter(made, unique.out()));
            // The literal was made first, so both later strings, native and UTF-16, must lead back
            // to its record.
            EXPECT_EQ(unique.get(), static_cast<QVValueRef>(literal));
        }
    }
}

// ---- Custom values ----------------------------------------------------------------------

struct Payload {
    int32_t value;
};

// Callbacks without captures can reach this counter because it is global. It outlives a single
// test, so a test that reads it has to reset it first.
int s_destroyed = 0;

// With no callback set, values of such a type show the core's default behaviour.
const QVValueCustomCallbacks kPlainCallbacks = {};

QVValueCustomCallbacks PayloadCallbacks(uintptr_t flags) {
    QVValueCustomCallbacks callbacks = {};
    callbacks.flags = flags;
    callbacks.destroy = [](QVValueRef) { ++s_destroyed; };
    callbacks.equal = [](QVValueRef a, QVValueRef b) {
        return reinterpret_cast<Payload*>(reinterpret_cast<char*>(a) + 16)->value ==
               reinterpret_cast<Payload*>(reinterpret_cast<char*>(b) + 16)->value;
    };
    // A constant hash makes all payloads collide, which is valid since equal values still hash
    // alike. Finding the right interned value then depends on the equal callback.
    callbacks.hash = [](QVValueRef) { return 99u; };
    callbacks.is_mutable = [](QVValueRef) { return false; };
    return callbacks;
}

Payload* PayloadOf(QVValueRef value) {
    // The payload follows the header and the type reference.
    return reinterpret_cast<Payload*>(reinterpret_cast<char*>(value) + 16);
}

TEST_F(ValueCoreTest, CustomValueDefaults) {
    Owned<QVTypeInfoRef> type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &kPlainCallbacks, type.out()));
    Owned<QVValueRef> a, b;
    ASSERT_TRUE(QVValueCreateCustom(type, sizeof(Payload), a.out()));
    ASSERT_TRUE(QVValueCreateCustom(type, sizeof(Payload), b.out()));
    EXPECT_EQ(QVValueGetTypeCode(a), 10u);
    EXPECT_EQ(QVValueGetTypeInfo(a), type.get());
    // The payload is read before anything is written to it, so creation must hand it out zeroed.
    EXPECT_EQ(PayloadOf(a)->value, 0);
    // Without an equal callback a value equals only itself, and its hash comes from its address to
    // match.
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVValueHash(a), QVHashPointer(a.get()));
    EXPECT_FALSE(QVValueIsMutable(a));
    EXPECT_FALSE(QVValueIsUnique(a));
    QVValueRef copy;
    ASSERT_TRUE(QVValueCopy(a, copy));
    EXPECT_EQ(copy, a.get());
    QVValueRelease(copy);
    EXPECT_FALSE(QVValueMutableCopy(a, copy));
    char expected[64];
    // The text %p produces depends on the platform, so the expected string is built with the same
    // conversion instead of being written out.
    std::snprintf(expected, sizeof expected, "<custom: %p>", static_cast<void*>(a.get()));
    EXPECT_EQ(Description(a), expected);
}

TEST_F(ValueCoreTest, CustomValueCallbacks) {
    s_destroyed = 0;
    QVValueCustomCallbacks callbacks = PayloadCallbacks(0);
    Owned<QVTypeInfoRef> type, other_type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &callbacks, type.out()));
    // Same callbacks, yet a separate type, so the inequality with c below can come from the type
    // alone.
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &callbacks, other_type.out()));
    {
        // The block ends the lives of these values before the destroy count is read.
        Owned<QVValueRef> a, b, c;
        ASSERT_TRUE(QVValueCreateCustom(type, sizeof(Payload), a.out()));
        ASSERT_TRUE(QVValueCreateCustom(type, sizeof(Payload), b.out()));
        ASSERT_TRUE(QVValueCreateCustom(other_type, sizeof(Payload), c.out()));
        PayloadOf(a)->value = PayloadOf(b)->value = PayloadOf(c)->value = 5;
        EXPECT_TRUE(QVValueIsEqualTo(a, b));
        // Values of different custom types are never equal.
        EXPECT_FALSE(QVValueIsEqualTo(a, c));
        EXPECT_EQ(QVValueHash(a), 99u);
        // Equal custom values intern to one record.
        Owned<QVValueRef> ua, ub;
        ASSERT_TRUE(QVValueInter(a, ua.out()));
        ASSERT_TRUE(QVValueInter(b, ub.out()));
        // The first value is immutable and becomes the interned record, and interning the equal
        // second one returns it. No extra record is made, so three destroy calls are expected for
        // a, b and c.
        EXPECT_EQ(ua.get(), ub.get());
    }
    EXPECT_EQ(s_destroyed, 3);
    // A type marked unique makes its values unique.
    QVValueCustomCallbacks unique_callbacks = PayloadCallbacks(kQVCustomValueFlagUnique);
    Owned<QVTypeInfoRef> unique_type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &unique_callbacks, unique_type.out()));
    Owned<QVValueRef> u;
    ASSERT_TRUE(QVValueCreateCustom(unique_type, sizeof(Payload), u.out()));
    EXPECT_TRUE(QVValueIsUnique(u));
}

TEST_F(ValueCoreTest, HugeCustomPayloadIsRefused) {
    Owned<QVTypeInfoRef> type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &kPlainCallbacks, type.out()));
    QVValueRef value = nullptr;
    // Adding the 16 bytes in front of the payload to this size wraps around to 11. An unchecked
    // sum would allocate a tiny block and report success.
    EXPECT_FALSE(QVValueCreateCustom(type, SIZE_MAX - 4, value));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(QVErrorIsPending());
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "out of memory");
}

// ---- Memory -----------------------------------------------------------------------------

TEST_F(ValueCoreTest, MemoryBlocks) {
    void* block = nullptr;
    // On an early return the guard frees whatever block still points to. Each manual free below is
    // followed by setting block to null so that nothing is freed twice.
    QVScopeExit free_block([&] { QVMemoryDeallocate(block); });
    // A request for zero bytes still has to succeed and give a real pointer that can be deleted.
    ASSERT_TRUE(QVMemoryNew(0, block));
    ASSERT_NE(block, nullptr);
    QVMemoryDelete(block);
    block = nullptr;

    ASSERT_TRUE(QVMemoryAllocateCopy("abcdef", 6, block));
    EXPECT_EQ(std::memcmp(block, "abcdef", 6), 0);
    ASSERT_TRUE(QVMemoryReallocate(block, 3, block));
    EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
    QVMemoryClearSecure(block, 3);
    EXPECT_EQ(std::memcmp(block, "\0\0\0", 3), 0);
    QVMemoryDeallocate(block);
    block = nullptr;

    uint32_t count = 0;
    ASSERT_TRUE(QVMemoryNewArray(2, sizeof(int32_t), block, count));
    EXPECT_EQ(count, 2u);
    static_cast<int32_t*>(block)[0] = 11;
    static_cast<int32_t*>(block)[1] = 22;
    // Growing from 2 to 5 elements keeps 11 and 22, clears the three new ones and updates count
    // through the same parameter.
    ASSERT_TRUE(QVMemoryResizeArray(5, sizeof(int32_t), block, count));
    EXPECT_EQ(count, 5u);
    const int32_t expected[] = {11, 22, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
    QVMemoryDeleteArray(block);
    block = nullptr;
}

TEST_F(ValueCoreTest, ExhaustedMemoryLeavesOutParametersAlone) {
    // A made-up nonnull address shows whether the failed call wrote to its parameter. It is only
    // compared, never read through or freed.
    void* block = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(QVMemoryAllocate(SIZE_MAX / 2, block));
    EXPECT_EQ(block, reinterpret_cast<void*>(0x1234));
    EXPECT_TRUE(QVErrorIsPending());
    QVErrorReset();

    void* array = nullptr;
    QVScopeExit free_array([&] { QVMemoryDeleteArray(array); });
    uint32_t count = 0;
    ASSERT_TRUE(QVMemoryNewArray(4, 8, array, count));
    void* kept = array;
    // The element count times this size exceeds what size_t can hold, so the call must refuse it.
    // The array and count stay valid together, and the guard can still free the old block.
    EXPECT_FALSE(QVMemoryResizeArray(UINT32_MAX, SIZE_MAX / 4, array, count));
    EXPECT_EQ(array, kept);
    EXPECT_EQ(count, 4u);
    QVErrorRef error;
    // Catching moves the pending error to the caller, who then has to release it. QVErrorReset
    // above just discards it.
    ASSERT_TRUE(QVErrorCatch(error));
    EXPECT_FALSE(QVErrorIsPending());
    QVValueRelease(error);
}

}  // namespace
