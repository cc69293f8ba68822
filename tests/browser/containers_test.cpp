// The browser library's lists and dictionaries: cell ownership, caseless keys, growth through
// the allocator hooks, and failures that leave a container as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "browser/browser_list.h"
#include "browser/library_private.h"
#include "foundation/memory_testing.h"
#include "foundation/value.h"

namespace {

// Builds lists and dictionaries through the library's C-style calls and checks results, output
// arguments and reference counts after each step. Cells come from a sized create or from an
// append, a set replaces what a cell holds, and a getter succeeds when the cell has its kind.
// Strings come back as copies the test must free, while stored containers come back borrowed.
// Later tests swap the process-wide reallocation hook or force allocation failures, then read the
// containers again to see that nothing changed. The fixture therefore resets the hooks after each
// test.
class BrowserContainersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    // A failed ASSERT leaves the test body early, but gtest still runs this. Resetting the hooks
    // and the forced failure here keeps a test that stopped halfway from passing them on to the
    // next one, and lets QVFinalize run with the defaults in place.
    void TearDown() override {
        QVBrowserLibrarySetAllocator(nullptr);
        QVBrowserLibrarySetDeallocator(nullptr);
        QVBrowserLibrarySetReallocator(nullptr);
        QVMemoryFailAllocation(0, false);
        QVFinalize();
    }
};

// Takes over a string that a getter handed out: the text is copied first, then the block goes back
// through QVMemoryDeallocate. The pointer must not be null and must not be used afterwards.
std::string TakeString(char* text) {
    std::string copy = text;
    QVMemoryDeallocate(text);
    return copy;
}

TEST_F(BrowserContainersTest, NewCellsHoldNothing) {
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 3));
    uint32_t size = 0;
    ASSERT_TRUE(QVBrowserListGetSize(list, size));
    EXPECT_EQ(size, 3u);
    for (uint32_t index = 0; index < 3; ++index) {
        // Starts as a different kind, so reading None proves that the call wrote the result.
        QVBrowserValueType type = kQVBrowserValueTypeList;
        ASSERT_TRUE(QVBrowserListGetType(list, index, type));
        EXPECT_EQ(type, kQVBrowserValueTypeNone);
        // Starts true so that the check after the refused getter shows the output was left alone.
        bool value = true;
        EXPECT_FALSE(QVBrowserListGetBoolean(list, index, value));
        EXPECT_TRUE(value);
    }
    QVBrowserValueType type;
    // With three cells the last index is 2, so 3 is the first one out of range. Setters refuse it
    // too: a set does not grow the list, an append does.
    EXPECT_FALSE(QVBrowserListGetType(list, 3, type));
    EXPECT_FALSE(QVBrowserListSetInteger(list, 3, 1));
    EXPECT_FALSE(QVBrowserListSetUTF8String(list, 3, "x"));
    QVBrowserListRelease(list);

    ASSERT_TRUE(QVBrowserListCreate(list, 0));
    ASSERT_TRUE(QVBrowserListGetSize(list, size));
    EXPECT_EQ(size, 0u);
    QVBrowserListRelease(list);
}

// Appends one cell of each kind, then tries all six getters on each cell. The cell at index n must
// answer getter n alone, so no value is converted: the integer -5 at index 1 is refused by the
// boolean and double getters alike.
TEST_F(BrowserContainersTest, EachKindOfCellGivesOnlyItsOwnKind) {
    QVBrowserListRef list = nullptr, inner = nullptr;
    QVBrowserDictionaryRef dictionary = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 0));
    ASSERT_TRUE(QVBrowserListCreate(inner, 1));
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 0));
    ASSERT_TRUE(QVBrowserListAppendBoolean(list, true));
    ASSERT_TRUE(QVBrowserListAppendInteger(list, -5));
    ASSERT_TRUE(QVBrowserListAppendDouble(list, 2.5));
    ASSERT_TRUE(QVBrowserListAppendUTF8String(list, "text"));
    ASSERT_TRUE(QVBrowserListAppendList(list, inner));
    ASSERT_TRUE(QVBrowserListAppendDictionary(list, dictionary));
    const QVBrowserValueType expected[] = {
        kQVBrowserValueTypeBoolean,    kQVBrowserValueTypeInteger, kQVBrowserValueTypeDouble,
        kQVBrowserValueTypeUTF8String, kQVBrowserValueTypeList,    kQVBrowserValueTypeDictionary};
    for (uint32_t index = 0; index < std::size(expected); ++index) {
        SCOPED_TRACE(index);
        QVBrowserValueType type;
        ASSERT_TRUE(QVBrowserListGetType(list, index, type));
        EXPECT_EQ(type, expected[index]);
        bool flag;
        int32_t integer;
        double real;
        char* text = nullptr;
        QVBrowserListRef got_list;
        QVBrowserDictionaryRef got_dictionary;
        EXPECT_EQ(QVBrowserListGetBoolean(list, index, flag), index == 0);
        EXPECT_EQ(QVBrowserListGetInteger(list, index, integer), index == 1);
        EXPECT_EQ(QVBrowserListGetDouble(list, index, real), index == 2);
        // The result is kept because a string is handed over, and must be freed, only when the
        // getter succeeds.
        bool is_text = QVBrowserListGetUTF8String(list, index, text);
        EXPECT_EQ(is_text, index == 3);
        if (is_text) {
            EXPECT_EQ(TakeString(text), "text");
        }
        EXPECT_EQ(QVBrowserListGetList(list, index, got_list), index == 4);
        EXPECT_EQ(QVBrowserListGetDictionary(list, index, got_dictionary), index == 5);
    }
    // Containers are lent, not given.
    QVBrowserListRef got = nullptr;
    ASSERT_TRUE(QVBrowserListGetList(list, 4, got));
    EXPECT_EQ(got, inner);
    // One reference dates from creation and one belongs to the cell. Neither the getter call in
    // the loop nor the one above added a third, so the test must not release what it got.
    EXPECT_EQ(inner->GetReferenceCount(), 2u);
    QVBrowserListRelease(inner);
    QVBrowserDictionaryRelease(dictionary);
    QVBrowserListRelease(list);
}

TEST_F(BrowserContainersTest, AnOverwrittenStringIsGone) {
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    ASSERT_TRUE(QVBrowserListSetUTF8String(list, 0, "first"));
    ASSERT_TRUE(QVBrowserListSetInteger(list, 0, 9));
    // Null beforehand, so the check below shows that the refused getter wrote no pointer, neither
    // to the old text nor to anything else.
    char* text = nullptr;
    EXPECT_FALSE(QVBrowserListGetUTF8String(list, 0, text));
    EXPECT_EQ(text, nullptr);
    int32_t value = 0;
    ASSERT_TRUE(QVBrowserListGetInteger(list, 0, value));
    EXPECT_EQ(value, 9);
    QVBrowserListRelease(list);
}

TEST_F(BrowserContainersTest, AContainerStoredAgainInItsCellStaysAlive) {
    QVBrowserListRef outer = nullptr, inner = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(outer, 1));
    ASSERT_TRUE(QVBrowserListCreate(inner, 0));
    ASSERT_TRUE(QVBrowserListSetList(outer, 0, inner));
    QVBrowserListRelease(inner);  // the cell's reference is the only one now
    QVBrowserListRef held = nullptr;
    ASSERT_TRUE(QVBrowserListGetList(outer, 0, held));
    // The new content is the old content here, and the cell holds its sole reference. A setter
    // that released the old value before retaining the new one would take the count from 1 to 0
    // and destroy the list it is about to store.
    ASSERT_TRUE(QVBrowserListSetList(outer, 0, held));
    EXPECT_EQ(held->GetReferenceCount(), 1u);
    ASSERT_TRUE(QVBrowserListAppendInteger(held, 3));
    // Also ends the inner list, whose one reference is the cell's; releasing held separately would
    // be one release too many.
    QVBrowserListRelease(outer);
}

TEST_F(BrowserContainersTest, AContainerIsNeverStoredInsideItself) {
    QVBrowserListRef list = nullptr, inner = nullptr;
    QVBrowserDictionaryRef dictionary = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    ASSERT_TRUE(QVBrowserListCreate(inner, 1));
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 1));
    EXPECT_FALSE(QVBrowserListSetList(list, 0, list));
    EXPECT_FALSE(QVBrowserListAppendList(list, list));
    EXPECT_FALSE(QVBrowserDictionarySetDictionary(dictionary, "self", dictionary));
    // Through another container too.
    ASSERT_TRUE(QVBrowserListSetList(list, 0, inner));
    ASSERT_TRUE(QVBrowserListSetDictionary(inner, 0, dictionary));
    // The list already reaches the dictionary through inner, so this store would close a ring.
    // Reference counts in a ring cannot fall to zero by releases from outside, which is why the
    // whole chain has to be searched and not just the direct parent.
    EXPECT_FALSE(QVBrowserDictionarySetList(dictionary, "loop", list));
    uint32_t count = 9;
    ASSERT_TRUE(QVBrowserDictionaryGetKeyCount(dictionary, count));
    EXPECT_EQ(count, 0u);
    // Three refused stores had this list as their value; a count of 1 shows that none of them kept
    // a reference.
    EXPECT_EQ(list->GetReferenceCount(), 1u);
    QVBrowserDictionaryRelease(dictionary);
    QVBrowserListRelease(inner);
    QVBrowserListRelease(list);
}

TEST_F(BrowserContainersTest, KeysAreCaselessAndKeepTheirFirstSpelling) {
    QVBrowserDictionaryRef dictionary = nullptr;
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 0));
    ASSERT_TRUE(QVBrowserDictionarySetInteger(dictionary, "Name", 1));
    // Matches the entry made as "Name", so it replaces the integer with a string and adds no key.
    // With "other" the count comes to 2.
    ASSERT_TRUE(QVBrowserDictionarySetUTF8String(dictionary, "NAME", "second"));
    ASSERT_TRUE(QVBrowserDictionarySetBoolean(dictionary, "other", true));
    uint32_t count = 0;
    ASSERT_TRUE(QVBrowserDictionaryGetKeyCount(dictionary, count));
    EXPECT_EQ(count, 2u);
    char** keys = nullptr;
    // Unlike the single key fetched further down, neither this array nor its strings are freed by
    // the test.
    ASSERT_TRUE(QVBrowserDictionaryGetKeys(dictionary, keys, count));
    EXPECT_STREQ(keys[0], "Name");
    char* text = nullptr;
    ASSERT_TRUE(QVBrowserDictionaryGetUTF8String(dictionary, "name", text));
    EXPECT_EQ(TakeString(text), "second");
    int32_t integer = 0;
    // The entry exists but now holds a string, so asking for an integer fails just as it does for
    // a list cell.
    EXPECT_FALSE(QVBrowserDictionaryGetInteger(dictionary, "name", integer));
    QVBrowserValueType type;
    EXPECT_FALSE(QVBrowserDictionaryGetType(dictionary, "absent", type));
    ASSERT_TRUE(QVBrowserDictionaryGetType(dictionary, "OTHER", type));
    EXPECT_EQ(type, kQVBrowserValueTypeBoolean);

    struct Case {
        uint32_t index;
        const char* key;  // null: no key there
    };
    // Two keys make 2 the first index out of range. UINT32_MAX catches a bounds test that adds one
    // to the index, since the sum would wrap to 0 and pass.
    const Case cases[] = {{0, "Name"}, {1, "other"}, {2, nullptr}, {UINT32_MAX, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        char* key = nullptr;
        bool found = QVBrowserDictionaryGetKey(dictionary, c.index, key);
        EXPECT_EQ(found, c.key != nullptr);
        if (found) {
            EXPECT_EQ(TakeString(key), c.key);
        }
    }
    QVBrowserDictionaryRelease(dictionary);
}

TEST_F(BrowserContainersTest, NullContainersAreRefused) {
    bool flag;
    uint32_t count;
    char* text = nullptr;
    char** keys = nullptr;
    QVBrowserValueType type;
    EXPECT_FALSE(QVBrowserListGetSize(nullptr, count));
    EXPECT_FALSE(QVBrowserListGetType(nullptr, 0, type));
    EXPECT_FALSE(QVBrowserListSetBoolean(nullptr, 0, true));
    EXPECT_FALSE(QVBrowserListAppendUTF8String(nullptr, "x"));
    EXPECT_FALSE(QVBrowserListGetBoolean(nullptr, 0, flag));
    EXPECT_EQ(QVBrowserListRetain(nullptr), nullptr);
    QVBrowserListRelease(nullptr);
    EXPECT_FALSE(QVBrowserDictionaryGetKeys(nullptr, keys, count));
    EXPECT_FALSE(QVBrowserDictionaryGetKey(nullptr, 0, text));
    EXPECT_FALSE(QVBrowserDictionarySetBoolean(nullptr, "k", true));
    EXPECT_FALSE(QVBrowserDictionaryGetBoolean(nullptr, "k", flag));
    EXPECT_EQ(QVBrowserDictionaryRetain(nullptr), nullptr);
    QVBrowserDictionaryRelease(nullptr);
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    // A valid list also refuses a null container as the value to be stored.
    EXPECT_FALSE(QVBrowserListSetList(list, 0, nullptr));
    EXPECT_FALSE(QVBrowserListAppendDictionary(list, nullptr));
    QVBrowserListRelease(list);
}

int g_reallocations = 0;

// Follows the hook's contract: success is the return value and the new block goes out through
// r_block. On failure r_block stays unwritten, and std::realloc leaves the old block valid for its
// owner.
bool CountingReallocate(void* block, size_t size, void*& r_block) {
    g_reallocations += 1;
    void* resized = std::realloc(block, size);
    if (resized == nullptr) return false;
    r_block = resized;
    return true;
}

bool FailingReallocate(void*, size_t, void*&) {
    return false;
}

TEST_F(BrowserContainersTest, ANullReallocatorRestoresTheDefault) {
    g_reallocations = 0;
    QVBrowserLibrarySetReallocator(CountingReallocate);
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 0));
    ASSERT_TRUE(QVBrowserListAppendInteger(list, 1));
    // Creating the empty list and appending one cell made a single call between them.
    EXPECT_EQ(g_reallocations, 1);
    QVBrowserLibrarySetReallocator(nullptr);
    ASSERT_TRUE(QVBrowserListAppendInteger(list, 2));
    EXPECT_EQ(g_reallocations, 1);
    uint32_t size = 0;
    ASSERT_TRUE(QVBrowserListGetSize(list, size));
    EXPECT_EQ(size, 2u);
    QVBrowserListRelease(list);
}

TEST_F(BrowserContainersTest, GrowingThatFailsLeavesTheContainerAsItWas) {
    QVBrowserListRef list = nullptr;
    QVBrowserDictionaryRef dictionary = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    ASSERT_TRUE(QVBrowserListSetUTF8String(list, 0, "kept"));
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 0));
    ASSERT_TRUE(QVBrowserDictionarySetInteger(dictionary, "a", 1));

    // Installed after both containers have content, so that there is something to lose when growth
    // fails.
    QVBrowserLibrarySetReallocator(FailingReallocate);
    QVBrowserListRef made = nullptr;
    // Cells asked for at creation come through the same hook, so creation fails as a whole and
    // hands out no half-made list.
    EXPECT_FALSE(QVBrowserListCreate(made, 3));
    EXPECT_EQ(made, nullptr);
    QVBrowserDictionaryRef made_dictionary = nullptr;
    EXPECT_FALSE(QVBrowserDictionaryCreate(made_dictionary, 4));
    EXPECT_FALSE(QVBrowserListAppendInteger(list, 2));
    EXPECT_FALSE(QVBrowserDictionarySetInteger(dictionary, "b", 2));
    // An existing key needs no growth.
    EXPECT_TRUE(QVBrowserDictionarySetInteger(dictionary, "A", 3));
    QVBrowserLibrarySetReallocator(nullptr);

    uint32_t count = 0;
    ASSERT_TRUE(QVBrowserListGetSize(list, count));
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(QVBrowserDictionaryGetKeyCount(dictionary, count));
    EXPECT_EQ(count, 1u);

    // A string that cannot be copied leaves the old content; so does a key.
    QVMemoryFailAllocation(1, true);
    // The outcomes are held in locals so that just these two calls run while allocation is
    // failing; the checks wait until it works again.
    bool stored = QVBrowserListSetUTF8String(list, 0, "lost");
    bool keyed = QVBrowserDictionarySetInteger(dictionary, "fresh", 1);
    // Has to come before the string is read back, because that getter allocates a copy.
    QVMemoryFailAllocation(0, false);
    EXPECT_FALSE(stored);
    EXPECT_FALSE(keyed);
    char* text = nullptr;
    ASSERT_TRUE(QVBrowserListGetUTF8String(list, 0, text));
    EXPECT_EQ(TakeString(text), "kept");
    // Still the single key "a": the refused key left no empty entry behind.
    ASSERT_TRUE(QVBrowserDictionaryGetKeyCount(dictionary, count));
    EXPECT_EQ(count, 1u);
    QVBrowserDictionaryRelease(dictionary);
    QVBrowserListRelease(list);
}

}  // namespace
