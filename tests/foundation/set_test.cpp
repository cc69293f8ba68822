/*
 * Checks sets of unsigned indices that are stored as bits in 32-bit limbs. Helpers build immutable
 * or mutable sets from index lists and read them back by iteration or as text. The tests then
 * cover limb counts, changes, set operations and copies. Two rules run through them: immutable
 * sets refuse changes without raising an error, and zero limbs at the end affect neither equality
 * nor hash.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/set.h"
#include "foundation_fixture.h"

namespace {

using SetTest = FoundationTest;

// The caller owns the result. An empty list yields the shared kQVEmptySet itself, as
// MembersLimbsAndIteration verifies.
QVSetRef Make(std::initializer_list<uint32_t> indices) {
    std::vector<uint32_t> list(indices);
    QVSetRef set = nullptr;
    Made(QVSetCreateWithIndices(list.data(), uint32_t(list.size()), set));
    return set;
}

QVSetRef MakeMutable(std::initializer_list<uint32_t> indices) {
    Owned<QVSetRef> set;
    Made(QVSetCreateMutable(set.out()));
    for (uint32_t index : indices)
        Made(QVSetIncludeIndex(set.out(), index));
    // take() passes the reference to the caller, so Owned does not release the set on return.
    return set.take();
}

// Starts at position 0 and collects until the iteration returns false. Indices arrive in ascending
// order, which lets tests compare with a plain sorted list.
std::vector<uint32_t> Members(QVSetRef set) {
    if (Missing(set)) return {};
    std::vector<uint32_t> members;
    uint32_t position = 0, index;
    while (QVSetIterate(set, position, index))
        members.push_back(index);
    return members;
}

std::string Describe(QVValueRef value) {
    if (Missing(value)) return {};
    Owned<QVStringRef> description;
    if (!QVValueCopyDescription(value, description.out())) {
        // Records the failure without leaving the test; the fatal ASSERT macros cannot be used in
        // a function that returns a value.
        ADD_FAILURE() << "no description";
        return {};
    }
    std::string text(QVStringGetLength(description), '\0');
    QVStringGetNativeChars(description, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

TEST_F(SetTest, MembersLimbsAndIteration) {
    Owned<QVSetRef> set(Make({1, 5, 33}));
    EXPECT_FALSE(QVSetIsMutable(set));
    // Index 33 is bit 1 of limb 1 (33 / 32 = 1), so two limbs are needed. Index 32 falls in that
    // limb with its bit clear, while 1000 lies beyond the last limb; both count as absent.
    EXPECT_EQ(QVSetGetLimbCount(set), 2u);
    EXPECT_TRUE(QVSetContainsIndex(set, 33));
    EXPECT_FALSE(QVSetContainsIndex(set, 32));
    EXPECT_FALSE(QVSetContainsIndex(set, 1000));
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{1, 5, 33}));

    // Starting at 6 passes over 1 and 5. The position is left one past the index found, 34, ready
    // for the next call.
    uint32_t position = 6, index = 0;
    ASSERT_TRUE(QVSetIterate(set, position, index));
    EXPECT_EQ(index, 33u);
    EXPECT_EQ(position, 34u);
    EXPECT_FALSE(QVSetIterate(set, position, index));

    Owned<QVSetRef> single;
    ASSERT_TRUE(QVSetCreateSingleton(64, single.out()));
    EXPECT_EQ(Members(single), (std::vector<uint32_t>{64}));
    EXPECT_EQ(QVSetGetLimbCount(single), 3u);
    Owned<QVSetRef> none(Make({}));
    EXPECT_EQ(none.get(), kQVEmptySet);
}

TEST_F(SetTest, CreationFromLimbs) {
    OwnedBlock block;
    ASSERT_TRUE(QVMemoryAllocate(2 * sizeof(uint32_t), block.out()));
    auto limbs = static_cast<uint32_t*>(block.get());
    // Bits 0 and 31 of the first limb give indices 0 and 31. Bit 2 of the second gives 32 + 2 =
    // 34.
    limbs[0] = 0x80000001u;
    limbs[1] = 0x4u;
    Owned<QVSetRef> set;
    // The set takes over the allocated block, so the block must not be freed separately once this
    // succeeds.
    ASSERT_TRUE(block.HandTo([&](void* adopted) {
        return QVSetCreateWithLimbsAndRelease(static_cast<uint32_t*>(adopted), 2, set.out());
    }));
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{0, 31, 34}));
}

TEST_F(SetTest, ChangesRefuseImmutableSets) {
    Owned<QVSetRef> set(Make({1}));
    Owned<QVSetRef> other(Make({2}));
    EXPECT_FALSE(QVSetIncludeIndex(set, 7));
    EXPECT_FALSE(QVSetExcludeIndex(set, 1));
    EXPECT_FALSE(QVSetUnion(set, other));
    EXPECT_FALSE(QVSetDifference(set, other));
    EXPECT_FALSE(QVSetIntersect(set, other));
    EXPECT_FALSE(QVSetIncludeIndex(kQVEmptySet, 0));
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(QVSetIsEmpty(kQVEmptySet));
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(SetTest, TrailingZeroLimbsChangeNothing) {
    Owned<QVSetRef> set(MakeMutable({40}));
    ASSERT_TRUE(QVSetExcludeIndex(set, 40));
    // Excluding an index past the end succeeds and does not grow the set. The two limbs needed for
    // 40 also remain after it is removed, both zero.
    ASSERT_TRUE(QVSetExcludeIndex(set, 5000));
    EXPECT_EQ(QVSetGetLimbCount(set), 2u);
    EXPECT_TRUE(QVSetIsEmpty(set));
    EXPECT_TRUE(QVValueIsEqualTo(set, kQVEmptySet));
    EXPECT_EQ(QVValueHash(set), QVValueHash(kQVEmptySet));

    // Index 100 lies in limb 3, so the wide set keeps four limbs against one in the narrow set,
    // yet both must compare and hash alike.
    Owned<QVSetRef> wide(MakeMutable({3, 100})), narrow(Make({3}));
    ASSERT_TRUE(QVSetExcludeIndex(wide, 100));
    EXPECT_TRUE(QVSetIsEqualTo(wide, narrow));
    EXPECT_EQ(QVValueHash(wide), QVValueHash(narrow));
}

TEST_F(SetTest, Operations) {
    Owned<QVSetRef> meet(MakeMutable({1, 40})), one(Make({1})), forty(Make({40}));
    ASSERT_TRUE(QVSetIntersect(meet, one));
    EXPECT_EQ(Members(meet), (std::vector<uint32_t>{1}));
    // Intersecting with a one-limb set cuts the target to one limb, since nothing beyond it can
    // survive.
    EXPECT_EQ(QVSetGetLimbCount(meet), 1u);

    Owned<QVSetRef> join(MakeMutable({1}));
    ASSERT_TRUE(QVSetUnion(join, forty));
    EXPECT_EQ(Members(join), (std::vector<uint32_t>{1, 40}));
    EXPECT_EQ(QVSetGetLimbCount(join), 2u);
    // Source and target are the same object here, so the union must cope with reading what it
    // writes.
    ASSERT_TRUE(QVSetUnion(join, join));
    EXPECT_EQ(Members(join), (std::vector<uint32_t>{1, 40}));

    // Index 200 is in limb 6, beyond the three limbs of the target, and has nothing to remove.
    Owned<QVSetRef> less(MakeMutable({1, 2, 40, 70})), some(Make({2, 70, 200}));
    ASSERT_TRUE(QVSetDifference(less, some));
    EXPECT_EQ(Members(less), (std::vector<uint32_t>{1, 40}));

    // The flag contains means that every member of b is in a. An empty b is thus contained in any
    // set but intersects none.
    struct Case {
        std::initializer_list<uint32_t> a, b;
        bool contains, intersects;
    };
    const Case cases[] = {
        {{1, 5, 33}, {}, true, false},     {{}, {}, true, false},
        {{1, 5, 33}, {5, 33}, true, true}, {{5}, {5, 33}, false, true},
        {{1, 2}, {64}, false, false},      {{64}, {1, 64}, false, true},
    };
    for (const Case& c : cases) {
        Owned<QVSetRef> a(Make(c.a)), b(Make(c.b));
        EXPECT_EQ(QVSetContains(a, b), c.contains);
        EXPECT_EQ(QVSetIntersects(a, b), c.intersects);
    }
}

TEST_F(SetTest, Copies) {
    Owned<QVSetRef> changing(MakeMutable({2}));
    Owned<QVSetRef> frozen;
    ASSERT_TRUE(QVSetCopy(changing, frozen.out()));
    EXPECT_FALSE(QVSetIsMutable(frozen));
    ASSERT_TRUE(QVSetIncludeIndex(changing, 9));
    EXPECT_EQ(Members(frozen), (std::vector<uint32_t>{2}));

    Owned<QVSetRef> same;
    ASSERT_TRUE(QVSetCopy(frozen, same.out()));
    EXPECT_EQ(same.get(), frozen.get());

    Owned<QVSetRef> alone(MakeMutable({4}));
    QVSetRef made = alone;
    Owned<QVSetRef> result;
    // A sole reference lets the set change mutability in place, so the address stays the same both
    // ways. Once other holds a second reference, a new set is made instead.
    ASSERT_TRUE(alone.HandTo(QVSetCopyAndRelease, result.out()));
    EXPECT_EQ(result.get(), made);
    EXPECT_FALSE(QVSetIsMutable(result));
    Owned<QVSetRef> thawed;
    ASSERT_TRUE(result.HandTo(QVSetMutableCopyAndRelease, thawed.out()));
    EXPECT_EQ(thawed.get(), made);
    EXPECT_TRUE(QVSetIsMutable(thawed));

    Owned<QVSetRef> other(QVValueRetain(thawed.get()));
    Owned<QVSetRef> copy;
    ASSERT_TRUE(thawed.HandTo(QVSetCopyAndRelease, copy.out()));
    EXPECT_NE(copy.get(), other.get());
    ASSERT_TRUE(QVSetIncludeIndex(other, 8));
    EXPECT_EQ(Members(copy), (std::vector<uint32_t>{4}));
}

TEST_F(SetTest, Description) {
    Owned<QVSetRef> pair(Make({0, 2})), three(Make({1, 5, 33}));
    EXPECT_EQ(Describe(pair), "{0,2}");
    EXPECT_EQ(Describe(three), "{1,5,33}");
    EXPECT_EQ(Describe(kQVEmptySet), "{}");
}

}  // namespace
