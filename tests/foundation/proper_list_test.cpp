/*
 * Exercises the immutable and mutable forms of the proper list through its C-style calls, from
 * creation, searches and edits to sorting, mapping and conversion to raw C arrays. The tests build
 * their input with the small helpers at the top and read results back as plain vectors or strings,
 * so expectations can be written as literals. Handles sit in owning wrappers that pass a reference
 * on when a call adopts it, and several tests check exact retain counts or object identity to pin
 * down who owns what. Ranges are given as offset and length, and searches report positions counted
 * from the start of the searched part.
 */
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "foundation/proper_list.h"
#include "foundation_fixture.h"

namespace {

using ProperListTest = FoundationTest;

// The caller gets the creation reference and has to release it or put it in an owner.
QVNumberRef Number(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

// A list of numbers; the values are released once the list holds them.
QVProperListRef Numbers(std::initializer_list<int32_t> values, bool mutable_list = false) {
    std::vector<QVValueRef> numbers;
    // Set up before the vector is filled. It captures by reference, so it releases whatever has
    // been added by the time the function exits, on either branch.
    QVScopeExit release_numbers([&] {
        for (QVValueRef number : numbers)
            QVValueRelease(number);
    });
    for (int32_t value : values)
        numbers.push_back(Number(value));
    Owned<QVProperListRef> list;
    // A mutable list starts empty and is filled by a push, while an immutable one must get its
    // elements at creation because later changes are refused.
    if (mutable_list) {
        Made(QVProperListCreateMutable(list.out()));
        Made(
            QVProperListPushElementsOntoBack(list.out(), numbers.data(), uint32_t(numbers.size())));
    } else {
        Made(QVProperListCreate(numbers.data(), uint32_t(numbers.size()), list.out()));
    }
    // Gives up the wrapper's reference, so the caller becomes the owner.
    return list.take();
}

// Walks the list by iteration rather than by index. Each element is cast to a number without a
// type check, so use it just on lists that hold numbers alone. A missing list gives an empty
// vector.
std::vector<int32_t> Values(QVProperListRef list) {
    if (Missing(list)) return {};
    std::vector<int32_t> values;
    // The iteration keeps its place here between calls and has to start from 0.
    uintptr_t position = 0;
    QVValueRef element;
    while (QVProperListIterate(list, position, element))
        values.push_back(QVNumberFetchAsInteger(static_cast<QVNumberRef>(element)));
    return values;
}

std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    // The string is sized first because the characters are then written straight into its buffer.
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

TEST_F(ProperListTest, CreationAndFetches) {
    Owned<QVProperListRef> list(Numbers({10, 20, 30}));
    EXPECT_FALSE(QVProperListIsMutable(list));
    EXPECT_EQ(QVProperListGetLength(list), 3u);
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(QVProperListFetchHead(list))), 10);
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(QVProperListFetchTail(list))), 30);
    // Index 3 is one past the last element. Fetching outside the list gives kQVNull rather than a
    // failure, and so do the head and tail of an empty list.
    EXPECT_EQ(QVProperListFetchElementAtIndex(list, 3), kQVNull);
    EXPECT_EQ(QVProperListFetchHead(kQVEmptyProperList), kQVNull);
    EXPECT_EQ(QVProperListFetchTail(kQVEmptyProperList), kQVNull);
    EXPECT_TRUE(QVProperListIsEmpty(kQVEmptyProperList));

    Owned<QVNumberRef> one(Number(1));
    // The adopting creation takes over a heap block along with one reference to each value in it,
    // so the block is filled with references the list may keep: the number's own one, and an extra
    // one for kQVTrue.
    OwnedBlock block;
    ASSERT_TRUE(QVMemoryAllocate(2 * sizeof(QVValueRef), block.out()));
    auto values = static_cast<QVValueRef*>(block.get());
    values[0] = one.take();
    values[1] = QVValueRetain(kQVTrue);
    Owned<QVProperListRef> adopted;
    // The result is kept in a variable because ASSERT_TRUE leaves the test on failure, and
    // ownership has to be settled before that.
    bool made = QVProperListCreateWithValuesAndRelease(values, 2, adopted.out());
    if (made) {
        block.out() = nullptr;  // the list took the block and its values over
    } else {
        // After a failure the two references still belong to the test, and the block stays with
        // its owner.
        QVValueRelease(values[0]);
        QVValueRelease(values[1]);
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(QVProperListFetchElementAtIndex(adopted, 1), kQVTrue);
}

TEST_F(ProperListTest, Sublists) {
    Owned<QVProperListRef> list(Numbers({0, 1, 2, 3, 4}));
    struct Case {
        QVRange range;
        std::vector<int32_t> expected;
    };
    // Ranges are clipped to the five elements. Offset 2 with length 10 gives the last three, and
    // an offset of 7 gives an empty list, not a failure. For offset 1 with length 0xFFFFFFFF the
    // 32-bit sum of the two wraps to 0, so clipping must not rely on that sum.
    const Case cases[] = {
        {{2, 10}, {2, 3, 4}},           {{7, 1}, {}},     {{1, 0xFFFFFFFF}, {1, 2, 3, 4}},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {}}, {{1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        Owned<QVProperListRef> part;
        ASSERT_TRUE(QVProperListCopySublist(list, c.range, part.out()));
        EXPECT_FALSE(QVProperListIsMutable(part));
        EXPECT_EQ(Values(part), c.expected) << c.range.offset;
    }
}

// Strings appear in quotes inside a list, while numbers and booleans are bare, with a comma and a
// space between elements.
TEST_F(ProperListTest, Description) {
    Owned<QVStringRef> a;
    ASSERT_TRUE(QVStringCreateWithCString("a", a.out()));
    Owned<QVNumberRef> one(Number(1));
    QVValueRef values[] = {one.get(), a.get(), kQVTrue};
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreate(values, 3, list.out()));
    Owned<QVStringRef> text, empty;
    ASSERT_TRUE(QVValueCopyDescription(list, text.out()));
    EXPECT_EQ(Text(text), "[1, \"a\", true]");
    ASSERT_TRUE(QVValueCopyDescription(kQVEmptyProperList, empty.out()));
    EXPECT_EQ(Text(empty), "[]");
}

TEST_F(ProperListTest, EqualityAndHash) {
    // The first two hold the same numbers but differ in mutability, which equality must ignore.
    // The third holds them in another order, which it must not.
    Owned<QVProperListRef> a(Numbers({1, 2})), b(Numbers({1, 2}, true)), c(Numbers({2, 1}));
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_FALSE(QVValueIsEqualTo(a, c));
    // Pins the exact hash of this list, so a different hash function fails here even if equal
    // lists still hash alike.
    EXPECT_EQ(QVValueHash(a), 2u);
    Owned<QVProperListRef> prefix(Numbers({1})), suffix(Numbers({2})), longer(Numbers({1, 2, 3}));
    EXPECT_TRUE(QVProperListBeginsWithList(a, prefix));
    EXPECT_FALSE(QVProperListBeginsWithList(a, suffix));
    EXPECT_TRUE(QVProperListBeginsWithList(a, kQVEmptyProperList));
    EXPECT_TRUE(QVProperListEndsWithList(a, suffix));
    // The candidate suffix has three elements and the list two, so an unsigned 2 - 3 would wrap.
    // The lengths have to be compared before a start position is worked out.
    EXPECT_FALSE(QVProperListEndsWithList(a, longer));
}

TEST_F(ProperListTest, TypeTests) {
    // Starts at a value that is not expected, so the 0 read below proves that the call wrote it.
    uint32_t code = 99;
    // An empty list counts as homogeneous with type code 0, and it also passes as a list of
    // strings, since no element contradicts that.
    EXPECT_TRUE(QVProperListIsHomogeneous(kQVEmptyProperList, code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(QVProperListIsListOfType(kQVEmptyProperList, kQVValueTypeCodeString));
    Owned<QVProperListRef> numbers(Numbers({1, 2}));
    EXPECT_TRUE(QVProperListIsHomogeneous(numbers, code));
    EXPECT_EQ(code, uint32_t(kQVValueTypeCodeNumber));
    EXPECT_TRUE(QVProperListIsListOfType(numbers, kQVValueTypeCodeNumber));

    Owned<QVNumberRef> one(Number(1));
    QVValueRef values[] = {one.get(), kQVEmptyString};
    Owned<QVProperListRef> mixed;
    ASSERT_TRUE(QVProperListCreate(values, 2, mixed.out()));
    EXPECT_FALSE(QVProperListIsHomogeneous(mixed, code));
    EXPECT_FALSE(QVProperListIsListOfType(mixed, kQVValueTypeCodeNumber));
}

TEST_F(ProperListTest, ElementSearches) {
    Owned<QVProperListRef> list(Numbers({7, 8, 9, 7, 9, 8}));
    Owned<QVNumberRef> nine(Number(9)), seven(Number(7)), absent(Number(5));
    uint32_t index = 77;
    ASSERT_TRUE(QVProperListFirstIndexOfElement(list, nine, 3, index));
    EXPECT_EQ(index, 1u);  // index 4, counted from 3
    ASSERT_TRUE(QVProperListFirstIndexOfElement(list, seven, 0, index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(QVProperListFirstIndexOfElement(list, absent, 0, index));
    // A start beyond the six elements is simply not found.
    EXPECT_FALSE(QVProperListFirstIndexOfElement(list, seven, 9, index));

    // The range covers 8, 9, 7, 9. The 7 sits at list index 3, which is 2 from the range's start.
    // With length 2 it covers just 8 and 9, so the search fails.
    ASSERT_TRUE(QVProperListFirstIndexOfElementInRange(list, seven, QVRange{1, 4}, index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(QVProperListFirstIndexOfElementInRange(list, seven, QVRange{1, 2}, index));
    ASSERT_TRUE(QVProperListLastIndexOfElementInRange(list, nine, QVRange{0, 0xFFFFFFFF}, index));
    EXPECT_EQ(index, 4u);
    // The range covers 8, 9, 7, so its last 9 is at list index 2 and is reported as 1. Last-index
    // results count from the range's start too, not from its end.
    ASSERT_TRUE(QVProperListLastIndexOfElementInRange(list, nine, QVRange{1, 3}, index));
    EXPECT_EQ(index, 1u);

    // A real equal to an integer matches it.
    Owned<QVNumberRef> real;
    ASSERT_TRUE(QVNumberCreateWithReal(8.0, real.out()));
    ASSERT_TRUE(QVProperListFirstIndexOfElement(list, real, 0, index));
    EXPECT_EQ(index, 1u);
}

TEST_F(ProperListTest, SublistSearches) {
    Owned<QVProperListRef> list(Numbers({1, 2, 3, 2, 3})), needle(Numbers({2, 3}));
    uint32_t offset = 77;
    // An empty needle is never reported as found here, although the prefix test accepts the empty
    // list as a prefix.
    EXPECT_FALSE(QVProperListFirstOffsetOfList(list, kQVEmptyProperList, 0, offset));
    EXPECT_FALSE(
        QVProperListLastOffsetOfListInRange(list, kQVEmptyProperList, QVRange{0, 5}, offset));
    ASSERT_TRUE(QVProperListFirstOffsetOfList(list, needle, 0, offset));
    EXPECT_EQ(offset, 1u);
    // The match at index 1 lies before the start, so the one at index 3 is found and reported as 3
    // - 2 = 1.
    ASSERT_TRUE(QVProperListFirstOffsetOfList(list, needle, 2, offset));
    EXPECT_EQ(offset, 1u);
    ASSERT_TRUE(QVProperListLastOffsetOfListInRange(list, needle, QVRange{0, 5}, offset));
    EXPECT_EQ(offset, 3u);
    // A match has to fit wholly inside the range. The one at index 3 would end at 5, past the
    // range's end at 4, so the earlier one at 1 is the last.
    ASSERT_TRUE(QVProperListLastOffsetOfListInRange(list, needle, QVRange{0, 4}, offset));
    EXPECT_EQ(offset, 1u);
    // One element is too few for a needle of two. The next range, 4 with length 9, also comes down
    // to one element once clipped.
    EXPECT_FALSE(QVProperListFirstOffsetOfListInRange(list, needle, QVRange{2, 1}, offset));
    EXPECT_FALSE(QVProperListFirstOffsetOfListInRange(list, needle, QVRange{4, 9}, offset));
    // A needle as long as the range itself, even the very same list, matches at 0.
    ASSERT_TRUE(QVProperListFirstOffsetOfListInRange(list, list, QVRange{0, 5}, offset));
    EXPECT_EQ(offset, 0u);
}

TEST_F(ProperListTest, PushInsertPopRemove) {
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreateMutable(list.out()));
    Owned<QVNumberRef> one(Number(1)), two(Number(2)), three(Number(3)), four(Number(4));
    ASSERT_TRUE(QVProperListPushElementOntoBack(list, two));
    ASSERT_TRUE(QVProperListPushElementOntoFront(list, one));
    // The array borrows its handles. The owners above keep their own references, and the list
    // takes further ones.
    QVValueRef pair[] = {three.get(), four.get()};
    ASSERT_TRUE(QVProperListPushElementsOntoBack(list, pair, 2));
    // Pushing several elements to the front keeps their order, so 3, 4 lands ahead of 1 as 3, 4
    // and not as 4, 3.
    ASSERT_TRUE(QVProperListPushElementsOntoFront(list, pair, 2));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{3, 4, 1, 2, 3, 4}));
    // Index 6 equals the current length, which is allowed and appends.
    ASSERT_TRUE(QVProperListInsertElement(list, one, 6));
    // The count comes before the index: two elements go in at index 1, between the first 3 and 4.
    ASSERT_TRUE(QVProperListInsertElements(list, pair, 2, 1));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{3, 3, 4, 4, 1, 2, 3, 4, 1}));
    // The list holds this number three times, and the test's own reference makes four.
    EXPECT_EQ(QVValueGetRetainCount(three), 4u);

    QVValueRef popped;
    // A pop hands the list's reference to the caller instead of dropping it, hence the release
    // after each one.
    ASSERT_TRUE(QVProperListPopFront(list, popped));
    EXPECT_EQ(popped, three.get());
    QVValueRelease(popped);
    ASSERT_TRUE(QVProperListPopBack(list, popped));
    EXPECT_EQ(popped, one.get());
    QVValueRelease(popped);
    ASSERT_TRUE(QVProperListRemoveElement(list, 0));
    // After the two pops and the single removal the list is 4, 4, 1, 2, 3, 4. Taking three
    // elements from index 1 leaves 4, 3, 4.
    ASSERT_TRUE(QVProperListRemoveElements(list, 1, 3));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{4, 3, 4}));
    // One place in the list plus the test's own reference, so the removals and the released pop
    // gave back theirs.
    EXPECT_EQ(QVValueGetRetainCount(three), 2u);
    ASSERT_TRUE(QVProperListRemoveElements(list, 0, 3));
    EXPECT_TRUE(QVProperListIsEmpty(list));
    EXPECT_FALSE(QVProperListPopFront(list, popped));
    EXPECT_FALSE(QVProperListPopBack(list, popped));
}

TEST_F(ProperListTest, AppendAndInsertLists) {
    Owned<QVProperListRef> list(Numbers({1, 2, 3}, true));
    // Source and target are one list. The number of elements to copy must be fixed before the list
    // grows, and the source must stay readable if the storage moves.
    ASSERT_TRUE(QVProperListAppendList(list, list));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    Owned<QVProperListRef> other(Numbers({8, 9}));
    ASSERT_TRUE(QVProperListInsertList(list, other, 1));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 8, 9, 2, 3, 1, 2, 3}));
    Owned<QVProperListRef> small(Numbers({5, 6}, true));
    // Inserting a list into its own middle shifts part of the source while it is being copied. The
    // result has to be the old contents 5, 6 placed between the old 5 and 6.
    ASSERT_TRUE(QVProperListInsertList(small, small, 1));
    EXPECT_EQ(Values(small), (std::vector<int32_t>{5, 5, 6, 6}));
}

TEST_F(ProperListTest, ChangesRefuseImmutableListsAndBadIndices) {
    Owned<QVProperListRef> frozen(Numbers({1, 2}));
    Owned<QVNumberRef> one(Number(1));
    QVValueRef popped = nullptr;
    EXPECT_FALSE(QVProperListPushElementOntoBack(frozen, one));
    EXPECT_FALSE(QVProperListPushElementOntoFront(frozen, one));
    EXPECT_FALSE(QVProperListInsertElement(frozen, one, 0));
    EXPECT_FALSE(QVProperListAppendList(frozen, frozen));
    EXPECT_FALSE(QVProperListPopFront(frozen, popped));
    EXPECT_FALSE(QVProperListPopBack(frozen, popped));
    EXPECT_FALSE(QVProperListRemoveElement(frozen, 0));
    EXPECT_FALSE(QVProperListReverse(frozen));
    // The empty list is a shared constant, so a push that got through would change it for its
    // other users.
    EXPECT_FALSE(QVProperListPushElementOntoBack(kQVEmptyProperList, one));
    EXPECT_EQ(Values(frozen), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(QVProperListIsEmpty(kQVEmptyProperList));

    Owned<QVProperListRef> list(Numbers({1, 2}, true));
    // With two elements an insertion may go at index 2 but not at 3, while a removal already fails
    // at index 2.
    EXPECT_FALSE(QVProperListInsertElement(list, one, 3));
    EXPECT_FALSE(QVProperListRemoveElement(list, 2));
    EXPECT_FALSE(QVProperListRemoveElements(list, 1, 2));
    // As a 32-bit sum, 1 + 0xFFFFFFFF wraps to 0 and would pass a plain comparison with the
    // length.
    EXPECT_FALSE(QVProperListRemoveElements(list, 1, 0xFFFFFFFF));
    EXPECT_TRUE(QVProperListInsertElement(list, one, 2));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 1}));
    // Refusals are reported through the return value alone and leave no pending error.
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(ProperListTest, CopiesShareUntilChanged) {
    Owned<QVProperListRef> list(Numbers({1, 2}, true));
    Owned<QVProperListRef> copy;
    ASSERT_TRUE(QVProperListCopy(list, copy.out()));
    EXPECT_FALSE(QVProperListIsMutable(copy));
    Owned<QVNumberRef> three(Number(3));
    // The change to the source comes after the copy was made, and the copy must still read 1, 2.
    ASSERT_TRUE(QVProperListPushElementOntoBack(list, three));
    EXPECT_EQ(Values(copy), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3}));

    Owned<QVProperListRef> mutable_copy;
    ASSERT_TRUE(QVProperListMutableCopy(copy, mutable_copy.out()));
    ASSERT_TRUE(QVProperListReverse(mutable_copy));
    EXPECT_EQ(Values(mutable_copy), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(Values(copy), (std::vector<int32_t>{1, 2}));

    // A mutable string element is frozen when the list is copied.
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateMutable(0, text.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(text, "ab", 2));
    ASSERT_TRUE(QVProperListPushElementOntoBack(list, text));
    Owned<QVProperListRef> frozen;
    ASSERT_TRUE(QVProperListCopy(list, frozen.out()));
    auto element = static_cast<QVStringRef>(QVProperListFetchTail(frozen));
    EXPECT_FALSE(QVStringIsMutable(element));
    // The caller's string stays mutable and can grow, while the copied list's element keeps the
    // text it had at the copy.
    ASSERT_TRUE(QVStringAppendNativeChars(text, "c", 1));
    EXPECT_EQ(Text(element), "ab");

    Owned<QVProperListRef> alone(Numbers({4}, true));
    // Remembers the object's identity. With a sole owner, the copy-and-release calls are expected
    // to return the same object with its mutability switched, so the pointer must match after both
    // steps.
    QVProperListRef made = alone;
    Owned<QVProperListRef> result;
    ASSERT_TRUE(alone.HandTo(QVProperListCopyAndRelease, result.out()));
    EXPECT_EQ(result.get(), made);
    EXPECT_FALSE(QVProperListIsMutable(result));
    Owned<QVProperListRef> thawed;
    ASSERT_TRUE(result.HandTo(QVProperListMutableCopyAndRelease, thawed.out()));
    EXPECT_EQ(thawed.get(), made);
    ASSERT_TRUE(QVProperListPushElementOntoBack(thawed, three));
    EXPECT_EQ(Values(thawed), (std::vector<int32_t>{4, 3}));
}

// One row of the sort table: the key is what gets compared, and the tag numbers the rows from 1 so
// that equal keys can be told apart.
struct Keyed {
    int32_t key;
    int32_t tag;
};

// The list elements are indices into the table passed as context, so each must be a number within
// its bounds. The sign of the key difference gives the order, and equal keys give 0, which leaves
// their order to the sort's stability.
int32_t CompareKeys(void* context, QVValueRef left, QVValueRef right) {
    auto keys = static_cast<std::vector<Keyed>*>(context);
    int32_t a = (*keys)[QVNumberFetchAsInteger(static_cast<QVNumberRef>(left))].key;
    int32_t b = (*keys)[QVNumberFetchAsInteger(static_cast<QVNumberRef>(right))].key;
    return a - b;
}

TEST_F(ProperListTest, StableSortKeepsEqualKeysInOrder) {
    // Elements are indices into the table; the sort compares the keys and the expected order
    // names the tags.
    struct Case {
        std::vector<Keyed> items;
        std::vector<int32_t> ascending;
        // Equal keys keep their original order here as well, so this is not the ascending result
        // reversed. In the first row, ascending is 2, 4, 1, 3 and its reverse would be 3, 1, 4, 2,
        // but 1, 3, 4, 2 is expected.
        std::vector<int32_t> descending;
    };
    const Case cases[] = {
        {{{3, 1}, {1, 2}, {3, 3}, {2, 4}}, {2, 4, 1, 3}, {1, 3, 4, 2}},
        {{{5, 1}, {5, 2}, {5, 3}}, {1, 2, 3}, {1, 2, 3}},
        {{{2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}, {1, 6}, {0, 7}},
         {7, 2, 4, 6, 1, 3, 5},
         {1, 3, 5, 2, 4, 6, 7}},
        {{{9, 1}}, {1}, {1}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        for (bool descending : {false, true}) {
            Owned<QVProperListRef> list;
            ASSERT_TRUE(QVProperListCreateMutable(list.out()));
            for (size_t i = 0; i < c.items.size(); ++i) {
                Owned<QVNumberRef> index(Number(int32_t(i)));
                ASSERT_TRUE(QVProperListPushElementOntoBack(list, index));
            }
            // The context is a plain void pointer and the table row is const, so the comparison
            // works on a local copy. It has to outlive the sort and serves again for the tag
            // lookup.
            std::vector<Keyed> items = c.items;
            ASSERT_TRUE(QVProperListStableSort(list, descending, CompareKeys, &items));
            std::vector<int32_t> tags;
            for (int32_t index : Values(list))
                tags.push_back(items[size_t(index)].tag);
            EXPECT_EQ(tags, descending ? c.descending : c.ascending);
        }
    }
}

TEST_F(ProperListTest, SortsMaterialiseSharedElements) {
    Owned<QVProperListRef> list(Numbers({3, 1, 2}, true));
    Owned<QVProperListRef> before;
    // The copy is taken before the sort, and the checks below make sure that sorting leaves its 3,
    // 1, 2 in place.
    ASSERT_TRUE(QVProperListCopy(list, before.out()));
    auto compare = [](void*, QVValueRef a, QVValueRef b) -> int32_t {
        return QVNumberCompareTo(static_cast<QVNumberRef>(a), static_cast<QVNumberRef>(b));
    };
    ASSERT_TRUE(QVProperListStableSort(list, false, compare, nullptr));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Values(before), (std::vector<int32_t>{3, 1, 2}));

    // The plain sort passes pointers to the element slots, as qsort does, so this comparison has
    // one more level to dereference than the one above.
    auto slots = [](const void* a, const void* b) -> int {
        return QVNumberCompareTo(*static_cast<const QVNumberRef*>(a),
                                 *static_cast<const QVNumberRef*>(b));
    };
    Owned<QVProperListRef> quick(Numbers({5, 9, 1, 7}, true));
    ASSERT_TRUE(QVProperListSort(quick, false, slots));
    EXPECT_EQ(Values(quick), (std::vector<int32_t>{1, 5, 7, 9}));
    EXPECT_FALSE(QVProperListSort(before, false, slots));
    EXPECT_FALSE(QVProperListStableSort(before, false, compare, nullptr));
}

// Context for Double. Calls are counted from 0, so the default of -1 for the failing call never
// matches. The numbers made are kept with a reference each so that their retain counts can be read
// after the map is done.
struct MapState {
    int32_t calls = 0;
    int32_t fail_at = -1;
    std::vector<QVNumberRef> made;
};

bool Double(void* context, QVValueRef element, QVValueRef& r_value) {
    auto state = static_cast<MapState*>(context);
    // The counter moves on after the comparison, so a limit of 2 lets two calls through and fails
    // the third, before that call creates a number.
    if (state->calls++ == state->fail_at) return false;
    QVNumberRef number;
    if (!QVNumberCreateWithInteger(2 * QVNumberFetchAsInteger(static_cast<QVNumberRef>(element)),
                                   number))
        return false;
    // The extra reference belongs to the state, while the creation reference goes out through the
    // result for the map to own.
    state->made.push_back(QVValueRetain(number));
    r_value = number;
    return true;
}

TEST_F(ProperListTest, MapAndApply) {
    Owned<QVProperListRef> list(Numbers({1, 2, 3, 4}));
    MapState state;
    Owned<QVProperListRef> doubled;
    QVScopeExit release_made([&] {
        for (QVNumberRef number : state.made)
            QVValueRelease(number);
    });
    ASSERT_TRUE(QVProperListMap(list, Double, doubled.out(), &state));
    EXPECT_EQ(Values(doubled), (std::vector<int32_t>{2, 4, 6, 8}));

    // A failure on the third element leaves no list and releases the two values made.
    MapState failing;
    failing.fail_at = 2;
    QVScopeExit release_failed([&] {
        for (QVNumberRef number : failing.made)
            QVValueRelease(number);
    });
    QVProperListRef none = nullptr;
    EXPECT_FALSE(QVProperListMap(list, Double, none, &failing));
    EXPECT_EQ(none, nullptr);
    // Two values existed when the third call failed. A count of 1 on each means that just the
    // state's reference is left and the map dropped its own.
    ASSERT_EQ(failing.made.size(), 2u);
    for (QVNumberRef number : failing.made)
        EXPECT_EQ(QVValueGetRetainCount(number), 1u);

    int32_t sum = 0;
    auto add = [](void* context, QVValueRef element) {
        int32_t value = QVNumberFetchAsInteger(static_cast<QVNumberRef>(element));
        *static_cast<int32_t*>(context) += value;
        // Returning false stops the walk, but the value has been added by then: 1 + 2 + 3 gives 6
        // and the 4 is not visited. The overall result is false when the walk was stopped early.
        return value < 3;
    };
    EXPECT_FALSE(QVProperListApply(list, add, &sum));
    EXPECT_EQ(sum, 6);
    sum = 0;
    Owned<QVProperListRef> small(Numbers({1, 1}));
    EXPECT_TRUE(QVProperListApply(small, add, &sum));
    EXPECT_EQ(sum, 2);
}

// ---- Foreign contents ---------------------------------------------------------------------

TEST_F(ProperListTest, ListsFromAndToForeignContents) {
    const int16_t numbers[] = {-3, 0, 300};
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreateWithForeignValues(kQVSInt16TypeInfo, numbers, 3, list.out()));
    EXPECT_EQ(Values(list), (std::vector<int32_t>{-3, 0, 300}));
    EXPECT_FALSE(QVProperListIsMutable(list));

    // Numbers export; a foreign value of the type itself is copied.
    const int16_t seven = 7;
    Owned<QVValueRef> foreign;
    ASSERT_TRUE(
        QVForeignValueCreate(kQVSInt16TypeInfo, const_cast<int16_t*>(&seven), foreign.out()));
    Owned<QVProperListRef> mixed;
    ASSERT_TRUE(QVProperListMutableCopy(list, mixed.out()));
    ASSERT_TRUE(QVProperListPushElementOntoBack(mixed, foreign));
    uint32_t count = 0;
    {
        OwnedBlock block;
        ASSERT_TRUE(
            QVProperListConvertToForeignValues(mixed, kQVSInt16TypeInfo, block.out(), count));
        ASSERT_EQ(count, 4u);
        const int16_t expected[] = {-3, 0, 300, 7};
        // Compares raw memory: four packed 16-bit integers, with the foreign 7 directly behind the
        // three converted numbers.
        EXPECT_EQ(std::memcmp(block.get(), expected, sizeof expected), 0);
    }

    // A type without an import gives foreign values; null pointers stay null.
    void* pointers[] = {&count, nullptr};
    Owned<QVProperListRef> foreign_list;
    ASSERT_TRUE(
        QVProperListCreateWithForeignValues(kQVPointerTypeInfo, pointers, 2, foreign_list.out()));
    EXPECT_EQ(QVValueGetTypeInfo(QVProperListFetchElementAtIndex(foreign_list, 0)),
              kQVPointerTypeInfo);
    Owned<QVProperListRef> with_null;
    ASSERT_TRUE(QVProperListMutableCopy(foreign_list, with_null.out()));
    // The list's own null is exported as a null pointer, in the third slot.
    ASSERT_TRUE(QVProperListPushElementOntoBack(with_null, kQVNull));
    {
        OwnedBlock block;
        ASSERT_TRUE(
            QVProperListConvertToForeignValues(with_null, kQVPointerTypeInfo, block.out(), count));
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(static_cast<void**>(block.get())[0], &count);
        EXPECT_EQ(static_cast<void**>(block.get())[2], nullptr);
    }

    // Elements of another kind, or a number out of range, fail and leave nothing.
    OwnedBlock block;
    EXPECT_FALSE(
        QVProperListConvertToForeignValues(with_null, kQVSInt16TypeInfo, block.out(), count));
    EXPECT_EQ(block.get(), nullptr);
    // The 1 fits, but 40000 is above the 16-bit maximum of 32767, so one bad element fails the
    // whole conversion.
    Owned<QVProperListRef> big(Numbers({1, 40000}));
    EXPECT_FALSE(QVProperListConvertToForeignValues(big, kQVSInt16TypeInfo, block.out(), count));
    EXPECT_TRUE(QVErrorIsPending());
    // Clears the pending error so that it does not carry over into the next conversion.
    QVErrorReset();

    // The empty list gives a block and a count of 0.
    ASSERT_TRUE(QVProperListConvertToForeignValues(kQVEmptyProperList, kQVDoubleTypeInfo,
                                                   block.out(), count));
    EXPECT_EQ(count, 0u);
    // Even with no elements the caller receives a real block, which it owns like any other.
    EXPECT_NE(block.get(), nullptr);
}

}  // namespace
