/*
 * Drives the cache table through three wrappers: a key goes in as an allocated buffer that the
 * table takes over, a value as at most eight bytes that it copies, and a lookup borrows the
 * caller's key. The tests compare the table's entry and byte counts with figures worked out here,
 * so a change to its own size or to what it charges for a key shows up as a failure. Two limits,
 * on entries and on bytes, are pushed past their ends to watch which keys survive. Each test
 * destroys the tables it creates.
 */
#include "graphics/cache_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics_fixture.h"

namespace {

using GraphicsCacheTableTest = GraphicsTest;

// Returns a buffer the table can own. Inserting hands it over, so callers must not free it or use
// it for two inserts.
void* Key(const std::string& text) {
    void* block = nullptr;
    EXPECT_TRUE(QVMemoryAllocateCopy(text.data(), text.size(), block));
    return block;
}

// `value` lives in this call's frame, so the later lookups work because the table holds a copy of
// the bytes.
void Insert(QVGCacheTableRef table, const std::string& key, uint64_t value) {
    QVGCacheTableInsert(table, Key(key), static_cast<uint32_t>(key.size()), &value, sizeof value);
}

// Null means absent, and then `r_value` keeps its old content. An entry whose value is all zeros
// looks absent as well, which is why the loops below store i + 1 and not i.
bool Lookup(QVGCacheTableRef table, const std::string& key, uint64_t* r_value = nullptr) {
    void* found = QVGCacheTableLookup(table, key.data(), static_cast<uint32_t>(key.size()));
    if (found != nullptr && r_value != nullptr) std::memcpy(r_value, found, sizeof *r_value);
    return found != nullptr;
}

// The table's fixed cost: 32 bytes and 24 for each slot, so 272 for 10 slots. Key lengths are
// charged on top, values are not.
uint32_t OwnBytes(uint32_t slots) {
    return 32 + 24 * slots;
}

TEST_F(GraphicsCacheTableTest, HashIsFnv1a) {
    EXPECT_EQ(QVGCacheTableHash("", 0), 2166136261u);
    EXPECT_EQ(QVGCacheTableHash("a", 1), 0xE40C292Cu);
    EXPECT_EQ(QVGCacheTableHash("foobar", 6), 0xBF9CF968u);
}

TEST_F(GraphicsCacheTableTest, CreationLimits) {
    QVGCacheTableRef table = nullptr;
    // The budget must exceed the fixed cost: 272 bytes for 10 slots is refused, 273 is accepted.
    EXPECT_FALSE(QVGCacheTableCreate(10, 5, OwnBytes(10), table));
    // In 32 bits, 32 + 24 × 0xFFFFFFFF wraps to 8, which would pass as a tiny table; creation has
    // to refuse it.
    EXPECT_FALSE(QVGCacheTableCreate(0xFFFFFFFF, 5, 0xFFFFFFFF, table));
    ASSERT_TRUE(QVGCacheTableCreate(10, 5, OwnBytes(10) + 1, table));
    EXPECT_EQ(QVGCacheTableGetBytesUsed(table), OwnBytes(10));
    QVGCacheTableDestroy(table);
    QVGCacheTableDestroy(nullptr);
}

TEST_F(GraphicsCacheTableTest, InsertLookupReplaceAndZeroValues) {
    QVGCacheTableRef table = nullptr;
    ASSERT_TRUE(QVGCacheTableCreate(16, 8, 10000, table));
    Insert(table, "alpha", 1);
    Insert(table, "beta", 2);
    uint64_t value = 0;
    EXPECT_TRUE(Lookup(table, "alpha", &value));
    EXPECT_EQ(value, 1u);
    // A prefix of a stored key has to miss, so matching must take the length into account.
    EXPECT_FALSE(Lookup(table, "alph"));
    EXPECT_FALSE(Lookup(table, "gamma"));

    // The same key again: the new key buffer is freed, one entry keeps the new value.
    Insert(table, "alpha", 3);
    EXPECT_EQ(QVGCacheTableGetEntryCount(table), 2u);
    // 32 + 24 × 16 = 416, plus 5 bytes for "alpha" and 4 for "beta": 425. The replaced key is
    // charged once.
    EXPECT_EQ(QVGCacheTableGetBytesUsed(table), OwnBytes(16) + 9);
    EXPECT_TRUE(Lookup(table, "alpha", &value));
    EXPECT_EQ(value, 3u);

    // All zero bytes read as absent; a short value is padded with zeros.
    float zero = 0.0f;
    QVGCacheTableInsert(table, Key("zero"), 4, &zero, sizeof zero);
    EXPECT_FALSE(Lookup(table, "zero"));
    float half = 0.5f;
    QVGCacheTableInsert(table, Key("half"), 4, &half, sizeof half);
    void* found = QVGCacheTableLookup(table, "half", 4);
    ASSERT_NE(found, nullptr);
    float read;
    std::memcpy(&read, found, 4);
    EXPECT_EQ(read, 0.5f);
    QVGCacheTableDestroy(table);
}

TEST_F(GraphicsCacheTableTest, LimitsEvict) {
    QVGCacheTableRef table = nullptr;
    ASSERT_TRUE(QVGCacheTableCreate(64, 4, 100000, table));
    for (int i = 0; i < 20; ++i) {
        Insert(table, "key" + std::to_string(i), i + 1);
        EXPECT_LE(QVGCacheTableGetEntryCount(table), 4u);
        EXPECT_TRUE(Lookup(table, "key" + std::to_string(i))) << "the newest entry stays";
    }
    EXPECT_EQ(QVGCacheTableGetEntryCount(table), 4u);
    QVGCacheTableDestroy(table);

    // Bytes: once the keys reach the budget, the next insert evicts until below it.
    ASSERT_TRUE(QVGCacheTableCreate(64, 64, OwnBytes(64) + 20, table));
    // Five keys of 4 bytes use up the 20 spare bytes exactly; reaching the budget evicts nothing
    // yet.
    for (int i = 0; i < 5; ++i)
        Insert(table, "k" + std::to_string(i) + "xx", i + 1);  // 4 bytes each
    EXPECT_EQ(QVGCacheTableGetBytesUsed(table), OwnBytes(64) + 20);
    Insert(table, "k9xx", 10);
    // Eviction leaves at most 16 key bytes, and the new key brings them to 20 at most.
    EXPECT_LT(QVGCacheTableGetBytesUsed(table), OwnBytes(64) + 24);
    EXPECT_TRUE(Lookup(table, "k9xx"));
    QVGCacheTableDestroy(table);
}

// Keys whose probe chains start at the same slot of an 8-slot table.
std::vector<std::string> CollidingKeys(int count) {
    std::vector<std::string> keys;
    // Tries c0, c1, c2 and so on, keeping the names whose hash is 3 modulo 8, until enough are
    // found.
    for (int i = 0; keys.size() < static_cast<size_t>(count); ++i) {
        std::string key = "c" + std::to_string(i);
        if (QVGCacheTableHash(key.data(), static_cast<uint32_t>(key.size())) % 8 == 3)
            keys.push_back(key);
    }
    return keys;
}

TEST_F(GraphicsCacheTableTest, EvictionKeepsProbeChainsWhole) {
    std::vector<std::string> keys = CollidingKeys(5);
    // Many tables, so that the random start evicts each position of the chain at some point.
    for (int trial = 0; trial < 64; ++trial) {
        SCOPED_TRACE(trial);
        QVGCacheTableRef table = nullptr;
        ASSERT_TRUE(QVGCacheTableCreate(8, 3, 100000, table));
        // Later rounds insert keys that may be present or evicted, so replacement and insertion
        // both run on chains with past removals.
        for (int round = 0; round < 4; ++round) {
            for (const std::string& key : keys) {
                Insert(table, key, 7);
                // Every key still held is found, and the count is the number of distinct keys.
                uint32_t found = 0;
                uint64_t key_bytes = 0;
                for (const std::string& other : keys) {
                    if (Lookup(table, other)) {
                        ++found;
                        key_bytes += other.size();
                    }
                }
                EXPECT_TRUE(Lookup(table, key));
                // An entry cut off from its chain would still be counted but not found, and a key
                // stored twice would be counted twice but found once; both break this equality.
                EXPECT_EQ(found, QVGCacheTableGetEntryCount(table));
                EXPECT_EQ(QVGCacheTableGetBytesUsed(table), OwnBytes(8) + key_bytes);
                EXPECT_LE(found, 3u);
            }
        }
        QVGCacheTableDestroy(table);
    }
}

TEST_F(GraphicsCacheTableTest, FullTableStillFindsItsKeys) {
    QVGCacheTableRef table = nullptr;
    // Four slots under a limit of ten entries: the slots run out first, so a search for a new key
    // meets no empty slot to stop it.
    ASSERT_TRUE(QVGCacheTableCreate(4, 10, 100000, table));
    std::set<std::string> keys = {"w", "x", "y", "z"};
    for (const std::string& key : keys)
        Insert(table, key, 1);
    EXPECT_EQ(QVGCacheTableGetEntryCount(table), 4u);
    for (const std::string& key : keys)
        EXPECT_TRUE(Lookup(table, key)) << key;
    // Present keys are replaced, not doubled; a new key takes its home slot's place.
    Insert(table, "x", 5);
    EXPECT_EQ(QVGCacheTableGetEntryCount(table), 4u);
    Insert(table, "v", 6);
    EXPECT_EQ(QVGCacheTableGetEntryCount(table), 4u);
    EXPECT_TRUE(Lookup(table, "v"));
    QVGCacheTableDestroy(table);

    // Tables that can hold nothing free what they are given.
    ASSERT_TRUE(QVGCacheTableCreate(0, 10, 100, table));
    // Without slots there is no home position to compute from the hash, so this also covers a
    // division by zero.
    Insert(table, "a", 1);
    EXPECT_FALSE(Lookup(table, "a"));
    QVGCacheTableDestroy(table);
    ASSERT_TRUE(QVGCacheTableCreate(8, 0, 1000, table));
    Insert(table, "a", 1);
    EXPECT_FALSE(Lookup(table, "a"));
    QVGCacheTableDestroy(table);
}

}  // namespace
