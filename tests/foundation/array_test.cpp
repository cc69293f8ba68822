/*
 * Tests the arrays that map names to values: copies, paths, index keys, capacity, iteration order
 * and behaviour when memory runs out. Small helpers make the names, numbers, strings and arrays,
 * and Owned releases most of them at the end of a scope. SlotModel repeats the placing of keys in
 * a plain vector, and Expected adds each key's number. The larger tests apply the same steps to a
 * real array and to the model, then compare them through ExpectSlotOrder and ExpectElements. Both
 * must get the steps in the same order, since a key's slot depends on the stores and removals
 * before it.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/value_private.h"
#include "foundation_fixture.h"

namespace {

using ArrayTest = FoundationTest;

constexpr bool kCaseSensitive = true;
constexpr bool kCaseless = false;

// Characters outside the native set would lose their exact form here, which does not matter for
// the plain ASCII the tests compare.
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

// Asking twice for the same spelling gives the same name, so names can be compared as pointers;
// SlotModel depends on that.
QVNameRef Key(const char* text) {
    return MadeName(text);
}

// The caller owns the number returned and has to release it, which the tests do by putting it
// straight into an Owned. The same holds for String and Mutable.
QVNumberRef Number(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

QVStringRef String(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

QVArrayRef Mutable() {
    QVArrayRef array = nullptr;
    Made(QVArrayCreateMutable(array));
    return array;
}

void Store(QVArrayRef array, const char* key, QVValueRef value) {
    ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, Key(key), value));
}

// Gives up its own reference on return; the element lives on because the array holds one of its
// own.
void StoreNumber(QVArrayRef array, const char* key, int32_t value) {
    Owned<QVNumberRef> number(Number(value));
    Store(array, key, number);
}

// The integer under the key, or -999 when there is none.
int32_t FetchNumber(QVArrayRef array, bool case_sensitive, const char* key) {
    QVValueRef value;
    if (!QVArrayFetchValue(array, case_sensitive, Key(key), value)) return -999;
    // The value still belongs to the array, so it is not released here, and the cast does not
    // check that it is a number. Since -999 marks a missing key, a test that stored it could not
    // tell the two apart.
    return QVNumberFetchAsInteger(static_cast<QVNumberRef>(value));
}

TEST_F(ArrayTest, KeysDifferingInCaseAreSeparateElements) {
    Owned<QVArrayRef> array(Mutable());
    StoreNumber(array, "Name", 1);
    StoreNumber(array, "NAME", 2);
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    // Both keys share a first slot, so a caseless search meets the first one stored first.
    EXPECT_EQ(FetchNumber(array, kCaseless, "name"), 1);
    // The spellings share a hash, but an exact search needs the very spelling, and "name" has not
    // been stored.
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "name"), -999);
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "NAME"), 2);
    // A caseless store replaces the first caselessly equal element.
    Owned<QVNumberRef> three(Number(3));
    ASSERT_TRUE(QVArrayStoreValue(array, kCaseless, Key("nAmE"), three));
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    // The element found keeps the key it was made with: the store of "nAmE" changes the value
    // under "Name" from 1 to 3 and adds no key.
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "Name"), 3);
    // Takes out one element, the first caseless match, so the 2 under "NAME" is what the same
    // search finds next.
    ASSERT_TRUE(QVArrayRemoveValue(array, kCaseless, Key("name")));
    EXPECT_EQ(FetchNumber(array, kCaseless, "name"), 2);
}

// A caseless search compares groups: the first name of a group finds an element stored under
// a case variant made after it, for as long as any variant is left.
TEST_F(ArrayTest, CaselessSearchesFollowGroupsMadeAfterTheKey) {
    // Each name made here is a reference the test must release, which lets it choose when a
    // spelling goes away.
    auto make = [](const char* text) {
        QVNameRef name = nullptr;
        Made(QVNameCreateWithNativeChars(text, std::strlen(text), name));
        return name;
    };
    Owned<QVNameRef> first(make("Latecomer"));
    QVValueRef value;
    {
        // Declared first in the block and so destroyed last. The array keeps its key alive until
        // then, and the end of the block is what lets the capital spelling go.
        Owned<QVArrayRef> array(Mutable());
        Owned<QVNameRef> upper(make("LATECOMER"));
        Owned<QVNumberRef> one(Number(1));
        ASSERT_TRUE(QVArrayStoreValue(array, kCaseless, upper, one));
        EXPECT_TRUE(QVArrayFetchValue(array, kCaseless, first, value));
        EXPECT_FALSE(QVArrayFetchValue(array, kCaseSensitive, first, value));
        // The newest variant follows the first name; losing it leaves the older one.
        QVValueRelease(make("latecomer"));
        EXPECT_TRUE(QVArrayFetchValue(array, kCaseless, first, value));
        EXPECT_EQ(FetchNumber(array, kCaseless, "LaTeCoMeR"), 1);
    }
    // With every variant gone the first name matches only itself.
    Owned<QVArrayRef> array(Mutable());
    Owned<QVNumberRef> two(Number(2));
    ASSERT_TRUE(QVArrayStoreValue(array, kCaseless, first, two));
    EXPECT_TRUE(QVArrayFetchValue(array, kCaseless, first, value));
    EXPECT_EQ(FetchNumber(array, kCaseless, "LATECOMER"), 2);
}

TEST_F(ArrayTest, CreateStoresThePairsInOrder) {
    Owned<QVNumberRef> one(Number(1)), two(Number(2)), three(Number(3));
    // Stored caselessly, "A" meets the element "a" and replaces its 1 by 2, so three pairs leave
    // two elements; stored exactly, they stay three.
    const QVNameRef keys[] = {Key("a"), Key("A"), Key("b")};
    const QVValueRef values[] = {one, two, three};
    Owned<QVArrayRef> exact, caseless;
    ASSERT_TRUE(QVArrayCreate(kCaseSensitive, keys, values, 3, exact.out()));
    ASSERT_TRUE(QVArrayCreate(kCaseless, keys, values, 3, caseless.out()));
    EXPECT_FALSE(QVArrayIsMutable(exact));
    EXPECT_EQ(QVArrayGetCount(exact), 3u);
    EXPECT_EQ(QVArrayGetCount(caseless), 2u);
    EXPECT_EQ(FetchNumber(caseless, kCaseSensitive, "a"), 2);  // the later value, first key
    EXPECT_EQ(FetchNumber(caseless, kCaseSensitive, "A"), -999);
    Owned<QVArrayRef> empty;
    // With a count of zero no keys or values are needed, and the answer is the shared constant,
    // not a new array.
    ASSERT_TRUE(QVArrayCreate(kCaseSensitive, nullptr, nullptr, 0, empty.out()));
    EXPECT_EQ(empty.get(), kQVEmptyArray);
}

TEST_F(ArrayTest, PathsMakeNestedArrays) {
    Owned<QVArrayRef> outer(Mutable());
    Owned<QVStringRef> leaf(String("leaf"));
    const QVNameRef path[] = {Key("a"), Key("b"), Key("c")};
    // Neither "a" nor "b" exists yet, so the store makes a mutable array for each and puts the
    // leaf under "c" in the inner one.
    ASSERT_TRUE(QVArrayStoreValueOnPath(outer, kCaseSensitive, path, 3, leaf));
    QVValueRef found = nullptr;
    ASSERT_TRUE(QVArrayFetchValueOnPath(outer, kCaseSensitive, path, 3, found));
    // Pointers are compared: the array answers the very object that was stored, not an equal one.
    EXPECT_EQ(found, static_cast<QVValueRef>(leaf.get()));
    QVValueRef a = nullptr, b = nullptr;
    ASSERT_TRUE(QVArrayFetchValue(outer, kCaseSensitive, Key("a"), a));
    ASSERT_EQ(QVValueGetTypeCode(a), kQVValueTypeCodeArray);
    EXPECT_TRUE(QVArrayIsMutable(static_cast<QVArrayRef>(a)));
    // A length of 2 stops the walk at "b", so the answer is the array that holds the leaf.
    ASSERT_TRUE(QVArrayFetchValueOnPath(outer, kCaseSensitive, path, 2, b));
    EXPECT_TRUE(QVArrayIsMutable(static_cast<QVArrayRef>(b)));
    // Caseless paths find the same element.
    const QVNameRef shouting[] = {Key("A"), Key("B"), Key("C")};
    ASSERT_TRUE(QVArrayFetchValueOnPath(outer, kCaseless, shouting, 3, found));
    EXPECT_FALSE(QVArrayFetchValueOnPath(outer, kCaseSensitive, shouting, 3, found));
    QVSpan span = {path, 3};
    ASSERT_TRUE(QVArrayFetchValueOnPathSpan(outer, kCaseSensitive, span, found));

    // Copying the outer array freezes the nested ones.
    Owned<QVArrayRef> copy;
    ASSERT_TRUE(QVArrayCopy(outer, copy.out()));
    ASSERT_TRUE(QVArrayFetchValue(copy, kCaseSensitive, Key("a"), a));
    EXPECT_FALSE(QVArrayIsMutable(static_cast<QVArrayRef>(a)));
    ASSERT_TRUE(QVArrayFetchValueOnPath(copy, kCaseSensitive, path, 2, b));
    EXPECT_FALSE(QVArrayIsMutable(static_cast<QVArrayRef>(b)));

    // Storing deeper into the original copies the shared nested arrays on the way.
    Owned<QVNumberRef> seven(Number(7));
    // The nested arrays now belong to both sides, so writing into them in place would change the
    // copy too. The checks that follow show the old leaf on one side and the 7 on the other.
    ASSERT_TRUE(QVArrayStoreValueOnPath(outer, kCaseSensitive, path, 3, seven));
    ASSERT_TRUE(QVArrayFetchValueOnPath(copy, kCaseSensitive, path, 3, found));
    EXPECT_EQ(found, static_cast<QVValueRef>(leaf.get()));
    ASSERT_TRUE(QVArrayFetchValueOnPath(outer, kCaseSensitive, path, 3, found));
    EXPECT_EQ(found, static_cast<QVValueRef>(seven.get()));
}

TEST_F(ArrayTest, AStoreThroughANonArrayReplacesIt) {
    Owned<QVArrayRef> array(Mutable());
    Owned<QVStringRef> text(String("text"));
    Store(array, "a", text);
    Owned<QVNumberRef> one(Number(1));
    const QVNameRef path[] = {Key("a"), Key("b")};
    ASSERT_TRUE(QVArrayStoreValueOnPath(array, kCaseSensitive, path, 2, one));
    QVValueRef a;
    ASSERT_TRUE(QVArrayFetchValue(array, kCaseSensitive, Key("a"), a));
    ASSERT_EQ(QVValueGetTypeCode(a), kQVValueTypeCodeArray);
    EXPECT_EQ(QVArrayGetCount(static_cast<QVArrayRef>(a)), 1u);
    EXPECT_EQ(FetchNumber(static_cast<QVArrayRef>(a), kCaseSensitive, "b"), 1);
    EXPECT_EQ(QVValueGetRetainCount(text), 1u);  // the array let go of the string
    // A fetch through a non-array fails.
    const QVNameRef through[] = {Key("a"), Key("b"), Key("c")};
    QVValueRef found;
    // "a" is an array by now, but "b" holds the number 1, so the step from it to "c" has nothing
    // to search.
    EXPECT_FALSE(QVArrayFetchValueOnPath(array, kCaseSensitive, through, 3, found));
    // A path of no keys names no element. Both calls refuse it, and after the store an error is
    // pending.
    EXPECT_FALSE(QVArrayFetchValueOnPath(array, kCaseSensitive, through, 0, found));
    EXPECT_FALSE(QVArrayStoreValueOnPath(array, kCaseSensitive, through, 0, one));
    EXPECT_TRUE(QVErrorIsPending());
}

// Keys and values come from calls that answer null when memory runs out; a store of one
// must fail and leave the array as it was.
TEST_F(ArrayTest, AMissingKeyOrValueStoresNothing) {
    Owned<QVArrayRef> array(Mutable());
    Owned<QVNumberRef> one(Number(1));
    EXPECT_FALSE(QVArrayStoreValue(array, kCaseSensitive, nullptr, one));
    EXPECT_FALSE(QVArrayStoreValue(array, kCaseSensitive, Key("a"), nullptr));
    const QVNameRef path[] = {Key("a"), nullptr, Key("c")};
    EXPECT_FALSE(QVArrayStoreValueOnPath(array, kCaseSensitive, path, 3, one));
    // The null key comes after a valid one, so a count of zero shows that no array was left under
    // "a" when the store failed.
    EXPECT_EQ(QVArrayGetCount(array), 0u);
    EXPECT_EQ(QVValueGetRetainCount(one), 1u);
}

// The same missing key finds nothing and removes nothing, even in an array with elements.
TEST_F(ArrayTest, AMissingKeyFindsAndRemovesNothing) {
    Owned<QVArrayRef> array(Mutable());
    StoreNumber(array, "a", 1);
    QVValueRef found = nullptr;
    EXPECT_FALSE(QVArrayFetchValue(array, kCaseSensitive, nullptr, found));
    EXPECT_FALSE(QVArrayFetchValue(array, !kCaseSensitive, nullptr, found));
    const QVNameRef path[] = {Key("a"), nullptr};
    EXPECT_FALSE(QVArrayFetchValueOnPath(array, kCaseSensitive, path, 2, found));
    EXPECT_FALSE(QVArrayRemoveValue(array, kCaseSensitive, nullptr));
    // found began as null, so this shows that no failed fetch left a pointer in it.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(QVArrayGetCount(array), 1u);
}

TEST_F(ArrayTest, RemovingWhatIsAbsentSucceeds) {
    Owned<QVArrayRef> array(Mutable());
    EXPECT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, Key("absent")));
    EXPECT_TRUE(QVArrayRemoveValueAtIndex(array, 987654));
    // Removing by index must look the name up without making it; a removal that created names
    // would leave one behind for 987654.
    EXPECT_EQ(QVNameLookupIndex(987654), nullptr);
    StoreNumber(array, "a", 1);
    const QVNameRef path[] = {Key("a"), Key("b")};
    EXPECT_TRUE(QVArrayRemoveValueOnPath(array, kCaseSensitive, path, 2));  // "a" is no array
    EXPECT_EQ(QVArrayGetCount(array), 1u);
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(ArrayTest, RemovingOnAPathLeavesEmptiedArraysInPlace) {
    Owned<QVArrayRef> array(Mutable());
    Owned<QVNumberRef> one(Number(1));
    const QVNameRef path[] = {Key("a"), Key("b")};
    ASSERT_TRUE(QVArrayStoreValueOnPath(array, kCaseSensitive, path, 2, one));
    Owned<QVArrayRef> before;
    ASSERT_TRUE(QVArrayCopy(array, before.out()));
    ASSERT_TRUE(QVArrayRemoveValueOnPath(array, kCaseSensitive, path, 2));
    QVValueRef a;
    ASSERT_TRUE(QVArrayFetchValue(array, kCaseSensitive, Key("a"), a));
    EXPECT_TRUE(QVArrayIsEmpty(static_cast<QVArrayRef>(a)));
    // The copy taken before still has the element.
    QVValueRef found;
    EXPECT_TRUE(QVArrayFetchValueOnPath(before, kCaseSensitive, path, 2, found));
}

TEST_F(ArrayTest, CapacityFollowsTheLimits) {
    Owned<QVArrayRef> array(Mutable());
    EXPECT_EQ(QVArrayGetCapacityIndex(array), 0u);
    struct Step {
        const char* key;
        uint32_t index;
    };
    // Index 1 holds up to three elements and index 2 up to six, so the fourth and the seventh
    // store are the ones that move to a larger table.
    const Step stores[] = {{"k1", 1}, {"k2", 1}, {"k3", 1}, {"k4", 2},
                           {"k5", 2}, {"k6", 2}, {"k7", 3}};
    for (const Step& step : stores) {
        StoreNumber(array, step.key, 0);
        EXPECT_EQ(QVArrayGetCapacityIndex(array), step.index) << step.key;
    }
    // Index 3 keeps its table down to three elements; the removal that leaves two goes under
    // the limit two sizes down and shrinks it to three slots.
    const Step removals[] = {{"k1", 3}, {"k2", 3}, {"k3", 3}, {"k4", 3}, {"k5", 1}};
    for (const Step& step : removals) {
        ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, Key(step.key)));
        EXPECT_EQ(QVArrayGetCapacityIndex(array), step.index) << step.key;
    }
    EXPECT_EQ(QVArrayGetCount(array), 2u);
    // The two survivors were placed anew in the smaller table, so they are looked up to show that
    // neither was lost.
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "k6"), 0);
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "k7"), 0);
}

// The hint touches no element, whether the array has no table, has one or shares one.
TEST_F(ArrayTest, APrefetchChangesNothing) {
    Owned<QVArrayRef> array(Mutable());
    QVArrayPrefetchIndex(array, 1);
    QVArrayPrefetchIndex(kQVEmptyArray, INT32_MIN);
    for (int32_t i = 1; i <= 100; ++i) {
        Owned<QVNumberRef> number;
        ASSERT_TRUE(QVNumberCreateWithInteger(i, number.out()));
        QVArrayPrefetchIndex(array, i);
        ASSERT_TRUE(QVArrayStoreValueAtIndex(array, i, number));
    }
    Owned<QVArrayRef> shared;
    ASSERT_TRUE(QVArrayMutableCopy(array, shared.out()));
    // Covers keys that are present (1 and 100), their neighbours outside the range, a negative
    // index and the largest one.
    for (int32_t i : {0, 1, 100, 101, -1, INT32_MAX}) {
        QVArrayPrefetchIndex(array, i);
        QVArrayPrefetchIndex(shared, i);
    }
    EXPECT_EQ(QVArrayGetCount(array), 100u);
    EXPECT_EQ(QVArrayGetCount(shared), 100u);
    QVValueRef value;
    ASSERT_TRUE(QVArrayFetchValueAtIndex(shared, 100, value));
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), 100);
    EXPECT_FALSE(QVArrayFetchValueAtIndex(shared, 101, value));
}

// The slots of a table as the algorithm places them, to check the order scripts see. Removed
// slots count toward the limit; a table they fill is rebuilt at its capacity while the live
// elements stay within the midpoint of the limit one size down and its own, else one size up.
class SlotModel {
public:
    // A key already present changes nothing, as a new value moves no slot. Otherwise the key goes
    // to the slot Find offers, unless there is none or an empty one would take live plus removed
    // slots past the limit; then the table is rebuilt first. Taking back a removed slot leaves
    // that sum as it was: at index 1, with three slots, after three stores and one removal, the
    // next new key goes into the removed slot.
    void Store(QVNameRef key) {
        if (Find(key).found) return;
        Search search = Find(key);
        bool reuses = search.slot >= 0 && slots_[search.slot] == Removed();
        if (search.slot < 0 || (!reuses && count_ + removed_ >= Limit(index_))) {
            Rehash(Grown());
            // The rebuild has moved the keys, so the slot found before it no longer applies.
            search = Find(key);
            reuses = false;
        }
        slots_[search.slot] = key;
        count_ += 1;
        if (reuses) removed_ -= 1;
    }
    void Remove(QVNameRef key) {
        Search search = Find(key);
        if (!search.found) return;
        // A mark is left in place of an empty slot because a search stops at the first empty one;
        // a key that had been pushed past this slot could then no longer be found.
        slots_[search.slot] = Removed();
        count_ -= 1;
        removed_ += 1;
        // Shrinks once the live count falls below the limit two sizes down. At index 3 that limit
        // is 3: three elements keep the table, two send it to index 1.
        if (index_ > 2 && count_ < Limit(index_ - 2)) Rehash(IndexFor(count_));
    }
    uint32_t Index() const { return index_; }
    std::vector<QVNameRef> Order() const {
        std::vector<QVNameRef> order;
        for (QVNameRef key : slots_)
            if (key != nullptr && key != Removed()) order.push_back(key);
        return order;
    }
    // Slot numbers plus one, to match the position QVArrayIterate leaves behind: zero asks for the
    // start, so an element in slot 0 is reported as 1.
    std::vector<uint64_t> Positions() const {
        std::vector<uint64_t> positions;
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] != nullptr && slots_[i] != Removed()) positions.push_back(i + 1);
        return positions;
    }

private:
    struct Search {
        bool found;
        // When nothing was found, this is the slot where the key may go, or -1 if there is no
        // table or live keys fill it.
        int64_t slot;
    };
    // An address that no name has, so a mark differs both from an empty slot, which is null, and
    // from a key. It must not be used as a name, hence the tests for it in Order, Positions and
    // Rehash.
    static QVNameRef Removed() { return reinterpret_cast<QVNameRef>(uintptr_t(1)); }
    // A row of the capacity table gives the number of slots and then how many of them, live and
    // removed together, may be in use.
    static uint32_t Limit(uint32_t index) { return kQVValueCapacityTable[index][1]; }
    // Probes slot by slot from the place the hash gives, wrapping at the end. The step count ends
    // the search in a table that has no empty slot.
    Search Find(QVNameRef key) const {
        uint32_t capacity = uint32_t(slots_.size());
        // Also keeps the remainder on the next line from dividing by zero.
        if (capacity == 0) return {false, -1};
        uint32_t i = QVNameGetHash(key) % capacity;
        int64_t removed = -1;
        for (uint32_t n = 0; n < capacity; ++n, i = (i + 1) % capacity) {
            // An empty slot is taken even when a removed one was passed on the way, so a removed
            // slot is offered just when the whole table has no empty one.
            if (slots_[i] == nullptr) return {false, i};
            if (slots_[i] == Removed()) {
                if (removed < 0) removed = i;
            } else if (slots_[i] == key) {
                return {true, i};
            }
        }
        return {false, removed};
    }
    // The smallest index whose limit covers the wanted count, and 0, which is no table, for none:
    // 3 gives 1, 4 gives 2 and 7 gives 3.
    static uint32_t IndexFor(uint32_t wanted) {
        uint32_t index = 0;
        if (wanted != 0)
            for (index = 1; Limit(index) < wanted; ++index) {
            }
        return index;
    }
    // Chooses between a rebuild at the same size and a larger table. At index 2 the limits 3 and 6
    // give a midpoint of 4 in whole numbers: if the new key makes four live elements, the table
    // stays at index 2 and just loses its removed slots; if it makes five, it goes to index 3.
    // Taking the larger of this and the smallest fitting index makes sure that the new key has
    // room.
    uint32_t Grown() const {
        uint32_t fit = IndexFor(count_ + 1);
        if (index_ == 0) return fit;
        uint32_t midpoint = (Limit(index_ - 1) + Limit(index_)) / 2;
        return std::max(fit, count_ + 1 <= midpoint ? index_ : index_ + 1);
    }
    // Live keys go back in old slot order, which decides who gets the nearer slot when two
    // collide; another order could give a layout that differs from the array's. The live count
    // does not change, while the removed slots vanish, so their count starts again at zero.
    void Rehash(uint32_t index) {
        std::vector<QVNameRef> old = std::move(slots_);
        slots_.assign(kQVValueCapacityTable[index][0], nullptr);
        index_ = index;
        removed_ = 0;
        for (QVNameRef key : old)
            if (key != nullptr && key != Removed()) slots_[Find(key).slot] = key;
    }
    std::vector<QVNameRef> slots_;
    uint32_t index_ = 0;
    uint32_t count_ = 0;
    uint32_t removed_ = 0;
};

// Iteration visits the elements in the model's slot order, at its positions.
void ExpectSlotOrder(QVArrayRef array, const SlotModel& model) {
    std::vector<QVNameRef> order;
    std::vector<uint64_t> positions;
    // Zero starts the walk and each call moves the position on. The names and values handed out
    // are borrowed from the array.
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value)) {
        order.push_back(key);
        positions.push_back(position);
    }
    ASSERT_EQ(order, model.Order());
    ASSERT_EQ(positions, model.Positions());
}

TEST_F(ArrayTest, SlotOrderFollowsTheProbingRules) {
    Owned<QVArrayRef> array(Mutable());
    SlotModel model;
    std::vector<QVNameRef> keys;
    // 7919 shares no factor with 1000, so the sixty keys all differ; the first three are key0,
    // key919 and key838.
    for (int i = 0; i < 60; ++i)
        keys.push_back(Key(("key" + std::to_string(i * 7919 % 1000)).c_str()));
    Owned<QVNumberRef> zero(Number(0));
    auto check = [&] { ExpectSlotOrder(array, model); };
    for (QVNameRef key : keys) {
        ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, key, zero));
        model.Store(key);
        check();
    }
    // Removals leave removed slots that later stores reuse only when no empty slot comes first.
    for (size_t i = 0; i < keys.size(); i += 3) {
        ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, keys[i]));
        model.Remove(keys[i]);
        check();
    }
    // Every sixth key is among those removed above, so ten of the twenty come back.
    for (size_t i = 0; i < keys.size(); i += 6) {
        ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, keys[i], zero));
        model.Store(keys[i]);
        check();
    }
    // Ten of these keys are already gone, and removing them must change neither side. Key 0 was
    // put back and is left out here, so one element remains at the end.
    for (size_t i = 1; i < keys.size(); ++i) {
        ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, keys[i]));
        model.Remove(keys[i]);
        check();
    }
}

// A window of keys slides through the array: each step stores a new key and removes the oldest,
// so removed slots fill the table again and again and it is rebuilt many times.
TEST_F(ArrayTest, ChurnKeepsEveryElementFindable) {
    for (uint32_t size : {1u, 5u, 32u, 40u, 300u}) {
        SCOPED_TRACE(size);
        Owned<QVArrayRef> array(Mutable());
        SlotModel model;
        std::vector<QVNameRef> keys;
        // The model keeps bare pointers and compares them, so the names have to outlive the
        // comparisons: if one were freed, a new name could get its address. The vector holds them
        // until the scope ends.
        QVScopeExit release_keys([&] {
            for (QVNameRef name : keys)
                QVValueRelease(name);
        });
        // Makes names in order of index up to the one asked for, so keys[i] is the name of the
        // integer i.
        auto key = [&](uint32_t i) {
            while (keys.size() <= i) {
                QVNameRef name;
                Made(QVNameCreateWithIndex(int32_t(keys.size()), name));
                keys.push_back(name);
            }
            return keys[i];
        };
        auto store = [&](uint32_t i) {
            Owned<QVNumberRef> number(Number(int32_t(i)));
            ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, key(i), number));
            model.Store(key(i));
        };
        for (uint32_t i = 0; i < size; ++i)
            store(i);
        // The churn may grow the table by one size and no more, since at most size + 1 elements
        // are live at a time.
        uint32_t grown_index = QVArrayGetCapacityIndex(array) + 1;
        Owned<QVArrayRef> copy;
        SlotModel copied;
        uint32_t steps = size * 40;
        for (uint32_t step = 0; step < steps; ++step) {
            store(size + step);
            ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, key(step)));
            model.Remove(key(step));
            ASSERT_EQ(QVArrayGetCount(array), size);
            ASSERT_EQ(QVArrayGetCapacityIndex(array), model.Index());
            // The capacity follows the live elements, not the removals.
            ASSERT_LE(QVArrayGetCapacityIndex(array), grown_index);
            ExpectSlotOrder(array, model);
            // Searching for every key so far is costly, so it is done on some steps only: for size
            // 5 on 0, 16, 32 and so on. Step 0 is among them for each size, so copy is set before
            // the check that follows the loop.
            if (step % (size * 3 + 1) != 0) continue;
            for (uint32_t i = 0; i <= size + step; ++i) {
                QVValueRef value;
                // Each step stores key size + step and removes key step. For size 5 after step 16,
                // keys 17 to 21 are live and 0 to 16 are gone.
                bool live = i > step;
                ASSERT_EQ(QVArrayFetchValue(array, kCaseSensitive, key(i), value), live) << i;
                if (live) {
                    ASSERT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), int(i));
                }
            }
            // A copy keeps its table, removed slots and all, while the array moves on.
            if (copy.get() != nullptr) ExpectSlotOrder(copy, copied);
            QVValueRelease(copy.get());
            ASSERT_TRUE(QVArrayCopy(array, copy.out()));
            // Copied by value, so the model's later steps do not reach it.
            copied = model;
        }
        ExpectSlotOrder(copy, copied);
    }
}

TEST_F(ArrayTest, ACopyIsUnaffectedByLaterStores) {
    Owned<QVArrayRef> array(Mutable());
    StoreNumber(array, "a", 1);
    Owned<QVArrayRef> copy;
    ASSERT_TRUE(QVArrayCopy(array, copy.out()));
    EXPECT_FALSE(QVArrayIsMutable(copy));
    // The copy must not see this store, although nothing has changed the array since the copy was
    // taken and the two may still share a table.
    StoreNumber(array, "a", 2);
    StoreNumber(array, "b", 3);
    EXPECT_EQ(FetchNumber(copy, kCaseSensitive, "a"), 1);
    EXPECT_EQ(QVArrayGetCount(copy), 1u);
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "a"), 2);

    // A copy of an unchanged copy is that copy.
    Owned<QVArrayRef> again, twice;
    ASSERT_TRUE(QVArrayCopy(array, again.out()));
    ASSERT_TRUE(QVArrayCopy(array, twice.out()));
    EXPECT_EQ(again.get(), twice.get());
}

TEST_F(ArrayTest, MutableCopiesShareUntilChanged) {
    Owned<QVNumberRef> one(Number(1));
    const QVNameRef keys[] = {Key("a")};
    const QVValueRef values[] = {one};
    Owned<QVArrayRef> frozen;
    ASSERT_TRUE(QVArrayCreate(kCaseSensitive, keys, values, 1, frozen.out()));
    Owned<QVArrayRef> first, second;
    ASSERT_TRUE(QVArrayMutableCopy(frozen, first.out()));
    ASSERT_TRUE(QVArrayMutableCopy(first, second.out()));
    EXPECT_TRUE(QVArrayIsMutable(first));
    EXPECT_EQ(FetchNumber(first, kCaseSensitive, "a"), 1);
    // Three arrays stand on the same elements here. Each store has to split off just the array it
    // writes to, so the frozen one keeps its single element and "b" appears in second alone.
    StoreNumber(first, "a", 2);
    StoreNumber(second, "b", 3);
    EXPECT_EQ(FetchNumber(frozen, kCaseSensitive, "a"), 1);
    EXPECT_EQ(QVArrayGetCount(frozen), 1u);
    EXPECT_EQ(FetchNumber(first, kCaseSensitive, "a"), 2);
    EXPECT_EQ(FetchNumber(first, kCaseSensitive, "b"), -999);
    EXPECT_EQ(FetchNumber(second, kCaseSensitive, "a"), 1);
    EXPECT_EQ(FetchNumber(second, kCaseSensitive, "b"), 3);
}

TEST_F(ArrayTest, CopiesThatConsumeTheirArgument) {
    // A sole reference changes mutability in place.
    Owned<QVArrayRef> array(Mutable());
    StoreNumber(array, "a", 1);
    // A bare pointer that holds no reference. It serves to show that freezing and thawing give
    // back the same object, and it leaves the array with a sole owner, which the change in place
    // needs.
    QVArrayRef made = array;
    Owned<QVArrayRef> frozen;
    ASSERT_TRUE(array.HandTo(QVArrayCopyAndRelease, frozen.out()));
    EXPECT_EQ(frozen.get(), made);
    EXPECT_FALSE(QVArrayIsMutable(frozen));
    Owned<QVArrayRef> thawed;
    ASSERT_TRUE(frozen.HandTo(QVArrayMutableCopyAndRelease, thawed.out()));
    EXPECT_EQ(thawed.get(), made);
    EXPECT_TRUE(QVArrayIsMutable(thawed));

    // Shared ones are copied and the given reference dropped.
    Owned<QVArrayRef> other(QVValueRetain(thawed.get()));
    Owned<QVArrayRef> copy;
    ASSERT_TRUE(thawed.HandTo(QVArrayCopyAndRelease, copy.out()));
    EXPECT_NE(copy.get(), other.get());
    // The call used up the reference thawed had, so the one held by other is the last.
    EXPECT_EQ(QVValueGetRetainCount(other), 1u);
    StoreNumber(other, "a", 5);
    EXPECT_EQ(FetchNumber(copy, kCaseSensitive, "a"), 1);

    // An emptied mutable array freezes into the empty constant.
    Owned<QVArrayRef> emptied(Mutable());
    StoreNumber(emptied, "x", 1);
    ASSERT_TRUE(QVArrayRemoveValue(emptied, kCaseSensitive, Key("x")));
    Owned<QVArrayRef> empty;
    ASSERT_TRUE(emptied.HandTo(QVArrayCopyAndRelease, empty.out()));
    EXPECT_EQ(empty.get(), kQVEmptyArray);
}

// An interned array is never changed in place: the uniquing table relies on it.
TEST_F(ArrayTest, InternedArraysStayAsTheyAre) {
    Owned<QVNumberRef> one(Number(1));
    const QVNameRef keys[] = {Key("interned")};
    const QVValueRef values[] = {one};
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVArrayCreate(kCaseSensitive, keys, values, 1, array.out()));
    Owned<QVValueRef> unique;
    ASSERT_TRUE(array.HandTo(QVValueInterAndRelease, unique.out()));
    // Kept to compare addresses later. The reference stays with unique until the mutable copy has
    // succeeded; if that fails, unique still has to release it.
    QVValueRef interned = unique;
    Owned<QVArrayRef> thawed;
    bool thawed_made =
        QVArrayMutableCopyAndRelease(static_cast<QVArrayRef>(interned), thawed.out());
    if (thawed_made) unique.out() = nullptr;  // the copy took it over
    ASSERT_TRUE(thawed_made);
    // The test holds just one reference, yet the array must not be thawed in place as a plain
    // array with a sole owner would be.
    EXPECT_NE(static_cast<QVValueRef>(thawed.get()), interned);
    StoreNumber(thawed, "interned", 2);
    // Equal in content to the array first interned. Interning it has to lead to an array that
    // still holds 1; a change made in place through thawed would show here as a 2.
    Owned<QVArrayRef> probe;
    ASSERT_TRUE(QVArrayCreate(kCaseSensitive, keys, values, 1, probe.out()));
    Owned<QVValueRef> again;
    ASSERT_TRUE(probe.HandTo(QVValueInterAndRelease, again.out()));
    EXPECT_EQ(FetchNumber(static_cast<QVArrayRef>(again.get()), kCaseSensitive, "interned"), 1);
}

TEST_F(ArrayTest, IndexKeysAreDecimalNames) {
    Owned<QVArrayRef> array(Mutable());
    for (int32_t i = 1; i <= 3; ++i) {
        Owned<QVNumberRef> number(Number(i * 10));
        ASSERT_TRUE(QVArrayStoreValueAtIndex(array, i, number));
    }
    QVValueRef value;
    ASSERT_TRUE(QVArrayFetchValueAtIndex(array, 2, value));
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), 20);
    // Finds the same element by its decimal spelling, which shows that index 3 and the name "3"
    // are one key.
    EXPECT_EQ(FetchNumber(array, kCaseSensitive, "3"), 30);
    EXPECT_FALSE(QVArrayFetchValueAtIndex(array, 4, value));  // no such name
    Owned<QVNameRef> five;
    ASSERT_TRUE(QVNameCreateWithIndex(5, five.out()));
    EXPECT_FALSE(QVArrayFetchValueAtIndex(array, 5, value));  // a name, but not a key
    ASSERT_TRUE(QVArrayRemoveValueAtIndex(array, 1));
    EXPECT_FALSE(QVArrayFetchValueAtIndex(array, 1, value));
    EXPECT_EQ(QVArrayGetCount(array), 2u);
}

TEST_F(ArrayTest, SequencesConvertToProperLists) {
    Owned<QVArrayRef> sequence(Mutable()), gap(Mutable());
    // Stored out of order, so the list's order has to come from the keys and not from the order of
    // storing.
    for (int32_t i : {3, 1, 2}) {
        Owned<QVNumberRef> number(Number(i * 100));
        ASSERT_TRUE(QVArrayStoreValueAtIndex(sequence, i, number));
        if (i != 2) {
            ASSERT_TRUE(QVArrayStoreValueAtIndex(gap, i, number));
        }
    }
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVArrayConvertToProperList(sequence, list.out()));
    ASSERT_NE(list.get(), nullptr);
    EXPECT_FALSE(QVProperListIsMutable(list));
    std::vector<int32_t> values;
    uintptr_t position = 0;
    QVValueRef element;
    while (QVProperListIterate(list, position, element))
        values.push_back(QVNumberFetchAsInteger(static_cast<QVNumberRef>(element)));
    EXPECT_EQ(values, (std::vector<int32_t>{100, 200, 300}));

    // Starts as a pointer that is not null, so the null seen below must have been written by the
    // call. True with a null list means that the keys do not run from 1 to the count.
    QVProperListRef none = reinterpret_cast<QVProperListRef>(uintptr_t(1));
    ASSERT_TRUE(QVArrayConvertToProperList(gap, none));  // keys 1 and 3 only
    EXPECT_EQ(none, nullptr);
    StoreNumber(sequence, "x", 0);  // four elements, but no key 4
    ASSERT_TRUE(QVArrayConvertToProperList(sequence, none));
    EXPECT_EQ(none, nullptr);
    Owned<QVProperListRef> empty;
    ASSERT_TRUE(QVArrayConvertToProperList(kQVEmptyArray, empty.out()));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_TRUE(QVProperListIsEmpty(empty));
}

TEST_F(ArrayTest, IterationAndApplyVisitEveryElementOnce) {
    Owned<QVArrayRef> array(Mutable());
    for (int i = 0; i < 20; ++i)
        StoreNumber(array, ("e" + std::to_string(i)).c_str(), i);
    std::map<std::string, int> seen;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value))
        seen[Text(QVNameGetString(key))] += 1;
    // Once the end is reached, a further call with the same position still answers false.
    EXPECT_FALSE(QVArrayIterate(array, position, key, value));
    EXPECT_EQ(seen.size(), 20u);
    for (const auto& [text, times] : seen)
        EXPECT_EQ(times, 1) << text;

    struct Context {
        int calls;
        int stop_after;
    } context = {0, 5};
    auto visit = [](void* raw, QVArrayRef, QVNameRef, QVValueRef) {
        auto c = static_cast<Context*>(raw);
        // True asks for the next element. With stop_after at 5, the fifth call compares 5 < 5 and
        // ends the walk, and QVArrayApply answers false. Twenty elements do not reach 100, so the
        // second walk completes and answers true.
        return ++c->calls < c->stop_after;
    };
    EXPECT_FALSE(QVArrayApply(array, visit, &context));
    EXPECT_EQ(context.calls, 5);
    context = {0, 100};
    EXPECT_TRUE(QVArrayApply(array, visit, &context));
    EXPECT_EQ(context.calls, 20);
    EXPECT_TRUE(QVArrayApply(kQVEmptyArray, visit, &context));
}

TEST_F(ArrayTest, EqualityMatchesKeysExactly) {
    Owned<QVArrayRef> a(Mutable()), b(Mutable()), upper(Mutable()), real(Mutable());
    StoreNumber(a, "x", 1);
    StoreNumber(a, "y", 2);
    // The reverse order of storing may put the keys in other slots, but must not affect equality.
    StoreNumber(b, "y", 2);
    StoreNumber(b, "x", 1);
    StoreNumber(upper, "X", 1);
    StoreNumber(upper, "y", 2);
    Owned<QVNumberRef> one_real;
    ASSERT_TRUE(QVNumberCreateWithReal(1.0, one_real.out()));
    Store(real, "x", one_real);
    StoreNumber(real, "y", 2);
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_FALSE(QVValueIsEqualTo(a, upper));
    // The integer 1 and the real 1.0 are equal as numbers, so the arrays are equal too, while "X"
    // in place of "x" is a different key.
    EXPECT_TRUE(QVValueIsEqualTo(a, real));
    EXPECT_EQ(QVValueHash(a), 2u);
    Owned<QVArrayRef> frozen;
    // The copy itself is not looked at. It is made so that a shares its elements with another
    // array, and the lines below show that equality and hash give the same answers in that state.
    ASSERT_TRUE(QVArrayMutableCopy(a, frozen.out()));  // leaves a indirect
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVValueHash(a), 2u);
    StoreNumber(b, "z", 3);
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
}

TEST_F(ArrayTest, DescriptionListsElementsInSlotOrder) {
    EXPECT_EQ(Description(kQVEmptyArray), "{}");
    Owned<QVArrayRef> array(Mutable());
    StoreNumber(array, "a", 1);
    EXPECT_EQ(Description(array), "{a: 1}");
    Owned<QVStringRef> x(String("x"));
    Store(array, "b", x);
    // Which of "a" and "b" comes first depends on their hashes, so the expected text is built from
    // an iteration and not written out.
    std::string expected;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value)) {
        if (!expected.empty()) expected += ", ";
        expected += Text(QVNameGetString(key)) + ": " + Description(value);
    }
    EXPECT_EQ(Description(array), "{" + expected + "}");
    EXPECT_NE(expected.find("b: \"x\""), std::string::npos);
}

TEST_F(ArrayTest, ImmutableCopiesThroughTheValueCore) {
    Owned<QVArrayRef> array(Mutable());
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateMutable(0, text.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(text, "abc", 3));
    Store(array, "t", text);
    Owned<QVValueRef> copy;
    // Copying through the generic call has to freeze the contents as well: the stored string is
    // mutable, and if the copy held that same string, a later append to it would change the copy.
    ASSERT_TRUE(QVValueCopy(array, copy.out()));
    QVValueRef stored;
    ASSERT_TRUE(
        QVArrayFetchValue(static_cast<QVArrayRef>(copy.get()), kCaseSensitive, Key("t"), stored));
    EXPECT_FALSE(QVStringIsMutable(static_cast<QVStringRef>(stored)));
    EXPECT_EQ(QVValueGetTypeInfo(array), kQVArrayTypeInfo);
}

// The names are borrowed, so the order can be used only while the array or the caller's pool keeps
// them alive.
std::vector<QVNameRef> KeyOrder(QVArrayRef array) {
    std::vector<QVNameRef> order;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value))
        order.push_back(key);
    return order;
}

// An array's elements as the test expects them: the slot order of the model and each key's
// number.
struct Expected {
    SlotModel model;
    // Keyed by address, so the names have to stay alive in the caller's pool for as long as this
    // is used.
    std::map<QVNameRef, int32_t> values;

    // Changes both halves together; a step given to one alone would make the order and the numbers
    // disagree.
    void Store(QVNameRef key, int32_t value) {
        model.Store(key);
        values[key] = value;
    }
    void Remove(QVNameRef key) {
        model.Remove(key);
        values.erase(key);
    }
};

// The array holds what is expected, in the model's slot order; every key of the pool is found
// exactly when it is expected.
void ExpectElements(QVArrayRef array, const Expected& expected,
                    const std::vector<QVNameRef>& pool) {
    ExpectSlotOrder(array, expected.model);
    ASSERT_EQ(QVArrayGetCount(array), expected.values.size());
    // The pool also has keys that are not expected, so an element that should be gone but can
    // still be found is noticed.
    for (QVNameRef key : pool) {
        QVValueRef value;
        auto wanted = expected.values.find(key);
        bool found = QVArrayFetchValue(array, kCaseSensitive, key, value);
        ASSERT_EQ(found, wanted != expected.values.end()) << Text(QVNameGetString(key));
        if (found) {
            ASSERT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), wanted->second);
        }
    }
}

// Long random histories of stores, removals, copies and round trips through immutable arrays,
// in waves that grow and shrink the table: after every step the keys come in the order the
// plain model of the slot table gives, and copies taken on the way keep theirs.
TEST_F(ArrayTest, RandomHistoriesKeepTheModelsSlotOrder) {
    struct History {
        const char* name;
        uint32_t seed;
        uint32_t keys;  // the pool the steps draw from
        uint32_t steps;
        uint32_t wave;   // steps of mostly stores, then as many of mostly removals
        bool text_keys;  // pairs of keys differing in case (one hash), else index names
    };
    // The pool size bounds how far the table can grow, and the wave says for how long it mostly
    // grows: with a wave of 7, steps 0 to 6 mostly store and steps 7 to 13 mostly remove.
    const History histories[] = {
        {"the smallest tables, removed slots taken back", 11, 4, 3000, 7, false},
        {"keys that share hashes in pairs", 23, 160, 6000, 400, true},
        {"churn around one size", 37, 70, 8000, 60, false},
        {"growing and shrinking through many sizes", 41, 2500, 24000, 3000, false},
    };
    for (const History& history : histories) {
        SCOPED_TRACE(history.name);
        std::vector<QVNameRef> pool;
        QVScopeExit release_pool([&] {
            for (QVNameRef name : pool)
                QVValueRelease(name);
        });
        for (uint32_t i = 0; i < history.keys; ++i) {
            QVNameRef name = nullptr;
            if (!history.text_keys) {
                Made(QVNameCreateWithIndex(int32_t(i), name));
            } else {
                // Even and odd neighbours share a number and differ in case: 6 gives Key3 and 7
                // gives KEY3.
                std::string text = "Key" + std::to_string(i / 2);
                if (i % 2 != 0) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
                Owned<QVStringRef> string(String(text.c_str()));
                Made(QVNameCreate(string, name));
            }
            pool.push_back(name);
        }
        // Owns its array reference, which is given back when the snapshot is retired or when
        // release_arrays runs.
        struct Snapshot {
            QVArrayRef array;
            Expected expected;
        };
        std::vector<Snapshot> snapshots;
        QVArrayRef array = Mutable();
        // Captures by reference, so it releases whichever array is current when the scope ends,
        // also after a failed assertion.
        QVScopeExit release_arrays([&] {
            QVValueRelease(array);
            for (Snapshot& snapshot : snapshots)
                QVValueRelease(snapshot.array);
        });
        Expected expected;
        // A fixed seed makes each history repeatable. The draws are reduced with % because the C++
        // standard fixes the output of mt19937 but leaves that of its distributions to the
        // library.
        std::mt19937 random(history.seed);
        for (uint32_t step = 0; step < history.steps; ++step) {
            SCOPED_TRACE(step);
            QVNameRef key = pool[random() % pool.size()];
            // Of a hundred rolls, four take an immutable copy, three a mutable one and two make
            // the round trip. In a growing wave 66 store and 25 remove; in a shrinking one 21
            // store and 70 remove.
            uint32_t roll = random() % 100;
            bool growing = (step / history.wave) % 2 == 0;
            if (roll < 4) {
                // An immutable copy kept aside.
                QVArrayRef copy;
                ASSERT_TRUE(QVArrayCopy(array, copy));
                snapshots.push_back(Snapshot{copy, expected});
            } else if (roll < 7) {
                // A mutable copy carries on; the array it came from is kept aside unchanged.
                QVArrayRef copy;
                ASSERT_TRUE(QVArrayMutableCopy(array, copy));
                // The snapshot takes over the reference to the old array, so nothing is released
                // here.
                snapshots.push_back(Snapshot{array, expected});
                array = copy;
            } else if (roll < 9) {
                // Through an immutable array and back, in place when nothing else holds it.
                QVArrayRef frozen;
                ASSERT_TRUE(QVArrayCopyAndRelease(array, frozen));
                // The call used up the old reference, so the new one is put in array before the
                // next assertion can leave the test; release_arrays would otherwise release a
                // reference already given away.
                array = frozen;
                QVArrayRef thawed;
                ASSERT_TRUE(QVArrayMutableCopyAndRelease(array, thawed));
                array = thawed;
            } else if (roll < (growing ? 75u : 30u)) {
                Owned<QVNumberRef> number(Number(int32_t(step)));
                ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, key, number));
                expected.Store(key, int32_t(step));
            } else {
                // The key may be absent, since it is drawn from the whole pool; both sides then
                // keep their elements as they are.
                ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, key));
                expected.Remove(key);
            }
            // A copy of an empty array gives its table up for the empty array.
            if (roll < 9 && expected.values.empty()) expected.model = SlotModel();
            ASSERT_EQ(QVArrayGetCapacityIndex(array), expected.model.Index());
            ExpectSlotOrder(array, expected.model);
            // Searching for every key is costly with a pool of 2500, so it is done every 97 steps,
            // while the slot order is compared at each one.
            if (step % 97 == 0) ExpectElements(array, expected, pool);
            if (snapshots.size() > 4) {
                // The oldest of five snapshots is checked and let go, so up to four live on beside
                // the steps that follow and would show a change that leaked into them.
                ExpectElements(snapshots.front().array, snapshots.front().expected, pool);
                QVValueRelease(snapshots.front().array);
                snapshots.erase(snapshots.begin());
            }
        }
        ExpectElements(array, expected, pool);
        for (const Snapshot& snapshot : snapshots)
            ExpectElements(snapshot.array, snapshot.expected, pool);
    }
}

// Tables large enough that their entries take a block of their own: growing without holes
// resizes that block, a rebuild with holes or below the large sizes copies the entries, and a
// copy taken on the way keeps its own. After every rebuild the keys come in the model's order.
TEST_F(ArrayTest, LargeTablesKeepTheirElementsThroughEveryRebuild) {
    struct Phase {
        const char* name;
        uint32_t first;  // index keys first, first + step ... below kKeys
        uint32_t step;
        bool remove;
        bool copy;  // an immutable copy is taken first and checked at the end
    };
    constexpr uint32_t kKeys = 60000;
    // Each phase works on what the one before left. All 60000 keys are stored, 20000 are removed,
    // 10000 of these come back, and the last phase removes all but key 0, passing over 10000 that
    // are already gone.
    const Phase phases[] = {
        {"ascending stores growing into large tables", 0, 1, false, false},
        {"removals that leave holes in a shared table", 0, 3, true, true},
        {"stores that take removed slots back", 0, 6, false, false},
        {"removals that shrink it below the large sizes", 1, 1, true, true},
    };
    std::vector<QVNameRef> pool;
    QVScopeExit release_pool([&] {
        for (QVNameRef name : pool)
            QVValueRelease(name);
    });
    for (uint32_t i = 0; i < kKeys; ++i) {
        QVNameRef name = nullptr;
        Made(QVNameCreateWithIndex(int32_t(i), name));
        pool.push_back(name);
    }
    Owned<QVArrayRef> array(Mutable());
    Expected expected;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        Owned<QVArrayRef> copy;
        // Taken before the phase changes anything, so that it describes the copy made below and
        // not the array at the end.
        Expected copied = expected;
        if (phase.copy) {
            ASSERT_TRUE(QVArrayCopy(array, copy.out()));
            if (expected.values.empty()) copied.model = SlotModel();
        }
        uint32_t index = QVArrayGetCapacityIndex(array);
        for (uint32_t i = phase.first; i < kKeys; i += phase.step) {
            if (phase.remove) {
                ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, pool[i]));
                expected.Remove(pool[i]);
            } else {
                Owned<QVNumberRef> number(Number(int32_t(i)));
                ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, pool[i], number));
                expected.Store(pool[i], int32_t(i));
            }
            ASSERT_EQ(QVArrayGetCapacityIndex(array), expected.model.Index()) << i;
            // Comparing the whole order at each step would cost time with the square of the key
            // count, so it is done when the capacity has just changed. A rebuild at the same
            // capacity is covered by the check that ends the phase.
            if (QVArrayGetCapacityIndex(array) != index) {
                index = QVArrayGetCapacityIndex(array);
                ExpectSlotOrder(array, expected.model);
            }
        }
        ExpectElements(array, expected, pool);
        if (phase.copy) ExpectElements(copy, copied, pool);
    }
}

// Each allocation an operation makes fails in turn: the operation then fails with the error
// pending and leaves the array (and any array sharing its table) as it was.
TEST_F(ArrayTest, RunningOutOfMemoryLeavesTheArrayAsItWas) {
    struct Case {
        const char* name;
        uint32_t stored;   // index keys 0 ... stored - 1
        uint32_t removed;  // of those, every third from 0 on, this many
        bool shared;       // an immutable copy shares the table
        bool remove;       // the operation removes key 1, else it stores key `stored`
    };
    // The counts pick the path through the table. In the second row, three stores and one removal
    // leave a removed slot that the next key can take without a rebuild. In the last row 28 of 40
    // elements are left, and the removal under test leaves 27.
    const Case cases[] = {
        {"a store that rebuilds the table", 32, 0, false, false},
        {"a store that takes a removed slot back", 3, 1, false, false},
        {"a store into a table with holes", 19, 5, false, false},
        {"a store into a shared table", 20, 2, true, false},
        {"a removal from a shared table", 20, 2, true, true},
        {"a removal that shrinks the table", 40, 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QVNameRef> pool;
        QVScopeExit release_pool([&] {
            for (QVNameRef name : pool)
                QVValueRelease(name);
        });
        for (uint32_t i = 0; i <= c.stored; ++i) {
            QVNameRef name = nullptr;
            Made(QVNameCreateWithIndex(int32_t(i), name));
            pool.push_back(name);
        }
        Owned<QVNumberRef> seven(Number(7));
        bool done = false;
        // Makes the operation's first allocation fail, then its second, and so on, with a newly
        // built array each time. The loop ends at the first n above the number of allocations
        // made, when none has failed. The 64 is a ceiling, and done is checked afterwards to show
        // that it did not end the loop.
        for (uint64_t n = 1; !done && n < 64; ++n) {
            SCOPED_TRACE(n);
            Owned<QVArrayRef> array(Mutable());
            Expected before;
            for (uint32_t i = 0; i < c.stored; ++i) {
                Owned<QVNumberRef> number(Number(int32_t(i)));
                ASSERT_TRUE(QVArrayStoreValue(array, kCaseSensitive, pool[i], number));
                before.Store(pool[i], int32_t(i));
            }
            for (uint32_t i = 0; i < c.removed; ++i) {
                // Removes multiples of 3, so key 1 is still there for the cases that remove it.
                ASSERT_TRUE(QVArrayRemoveValue(array, kCaseSensitive, pool[i * 3]));
                before.Remove(pool[i * 3]);
            }
            Owned<QVArrayRef> copy;
            if (c.shared) {
                ASSERT_TRUE(QVArrayCopy(array, copy.out()));
                QVArrayRef thawed;
                // A mutable copy of the immutable copy takes the array's place, so the operation
                // starts from a table that it does not hold alone.
                ASSERT_TRUE(QVArrayMutableCopy(copy, thawed));
                QVValueRelease(array.take());
                array.out() = thawed;
            }
            Expected after = before;
            // Armed after the preparation so that n counts the operation's own allocations, and
            // disarmed before the checks, which allocate too. The count is read before disarming.
            QVMemoryFailAllocation(n, false);
            bool made;
            if (c.remove) {
                made = QVArrayRemoveValue(array, kCaseSensitive, pool[1]);
                after.Remove(pool[1]);
            } else {
                made = QVArrayStoreValue(array, kCaseSensitive, pool[c.stored], seven);
                after.Store(pool[c.stored], 7);
            }
            done = QVMemoryAllocationCount() < n;
            QVMemoryFailAllocation(0, false);
            if (made && c.remove && !done) {
                // Shrinking is given up quietly: the table stays as it was, less the key.
                std::vector<QVNameRef> order = before.model.Order();
                // The model would shrink along with the removal and place the rest anew, so after
                // cannot be used here. The expected order is the old one less this key, as the
                // other keys have not moved.
                order.erase(std::find(order.begin(), order.end(), pool[1]));
                EXPECT_EQ(KeyOrder(array), order);
                EXPECT_FALSE(QVErrorIsPending());
            } else if (made) {
                ExpectElements(array, after, pool);
            } else {
                EXPECT_TRUE(QVErrorIsPending());
                // Cleared so that the next attempt starts with no error pending and its own check
                // means something.
                QVErrorReset();
                ExpectElements(array, before, pool);
            }
            if (c.shared) ExpectElements(copy, before, pool);
        }
        EXPECT_TRUE(done);
    }
}

// An array made with room for a count takes that many elements without a new table, and
// behaves as any other array after; running out of memory while it is made leaves nothing.
TEST_F(ArrayTest, ASizedArrayTakesItsCountWithoutARebuild) {
    for (uint32_t count : {0u, 1u, 3u, 4u, 51u, 1000u}) {
        SCOPED_TRACE(count);
        Owned<QVArrayRef> array;
        ASSERT_TRUE(QVArrayCreateMutableWithCapacity(count, array.out()));
        uint32_t index = QVArrayGetCapacityIndex(array);
        // The same index is asked for again after the stores; if it has not changed, they caused
        // no growth.
        EXPECT_EQ(index, QVValueCapacityIndexFor(count));
        for (uint32_t i = 0; i < count; ++i)
            StoreNumber(array, ("k" + std::to_string(i)).c_str(), int32_t(i));
        EXPECT_EQ(QVArrayGetCapacityIndex(array), index);
        EXPECT_EQ(QVArrayGetCount(array), count);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(FetchNumber(array, kCaseless, ("K" + std::to_string(i)).c_str()), int32_t(i));
        // One more grows it as usual.
        StoreNumber(array, "extra", -1);
        // The table holds the full count it was made for by now, so this key may be the one that
        // needs a larger table, and it has to be found there.
        EXPECT_EQ(FetchNumber(array, kCaseSensitive, "extra"), -1);
        EXPECT_EQ(QVArrayGetCount(array), count + 1);
    }
    bool done = false;
    for (uint64_t n = 1; !done && n < 16; ++n) {
        SCOPED_TRACE(n);
        QVArrayRef array = nullptr;
        QVMemoryFailAllocation(n, false);
        bool made = QVArrayCreateMutableWithCapacity(100, array);
        // As with the stores above, a run that makes fewer than n allocations has met no failure
        // and is the last one.
        done = QVMemoryAllocationCount() < n;
        QVMemoryFailAllocation(0, false);
        if (made) {
            EXPECT_EQ(QVArrayGetCount(array), 0u);
            // Released by hand because the array is held as a bare pointer here, not in an Owned.
            QVValueRelease(array);
        } else {
            EXPECT_TRUE(QVErrorIsPending());
            QVErrorReset();
        }
    }
    EXPECT_TRUE(done);
}

}  // namespace
