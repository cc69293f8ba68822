// The stacks' object-id cache: growth, dead entries, uncaching, and the lookups that fill it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/objects/id_cache.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

class IdCacheTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        for (const char* name : {"a", "b", "c", "d", "e"})
            buttons.push_back(Place(card, new QVButton, name));
        // Joining the stack entered them; these cases start from a stack never asked by id.
        stack->DestroyIdCache();
    }

    QVObjectIdCache* Cache() const { return stack->GetIdCache(); }

    QVCard* card = nullptr;
    std::vector<QVButton*> buttons;
};

TEST(ObjectIdHash, MatchesTheReferenceTable) {
    for (uint32_t id : {0u, 1u, 2u, 1001u, 1002u, 4095u, 4096u, 65535u, 1048576u, 123456789u,
                        0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        uint32_t hash = QVObjectIdHash(id);
        std::string bytes = {char(hash >> 24), char(hash >> 16), char(hash >> 8), char(hash)};
        EXPECT_EQ(bytes, Vector("id-hash-" + std::to_string(id))) << id;
    }
}

// A rehash for one entry more than a full table holds always picks a larger table with room.
TEST(ObjectIdCacheTables, EachLimitFitsItsCapacity) {
    EXPECT_EQ(QVObjectIdCache::kCapacities[0], 0u);
    EXPECT_EQ(QVObjectIdCache::kSizeLimits[0], 0u);
    for (uint32_t i = 1; i < QVObjectIdCache::kTableSize; ++i) {
        uint32_t capacity = QVObjectIdCache::kCapacities[i];
        uint32_t limit = QVObjectIdCache::kSizeLimits[i];
        EXPECT_LE(limit, capacity) << i;
        EXPECT_GT(capacity, QVObjectIdCache::kCapacities[i - 1]) << i;
        EXPECT_GT(limit, QVObjectIdCache::kSizeLimits[i - 1]) << i;
        if (i >= 8) {
            EXPECT_NEAR(double(limit) / capacity, 0.618, 0.001) << i;
        }
    }
}

TEST_F(IdCacheTest, GrowsFromThreeToSevenSlots) {
    EXPECT_EQ(Cache(), nullptr);
    struct Step {
        uint32_t cached;
        uint32_t capacity;
    } steps[] = {{1, 3}, {2, 3}, {3, 3}, {4, 7}, {5, 7}};
    for (const Step& step : steps) {
        stack->CacheObject(buttons[step.cached - 1]);
        ASSERT_NE(Cache(), nullptr);
        EXPECT_EQ(Cache()->GetCapacity(), step.capacity) << step.cached;
        EXPECT_EQ(Cache()->GetCount(), step.cached);
    }
    for (QVButton* button : buttons) {
        EXPECT_TRUE(button->IsInIdCache());
        EXPECT_EQ(stack->LookupCachedObject(button->GetId()), button);
    }
    EXPECT_EQ(stack->LookupCachedObject(999999), nullptr);
}

TEST_F(IdCacheTest, EnteringTwiceKeepsOneEntry) {
    stack->CacheObject(buttons[0]);
    stack->CacheObject(buttons[0]);
    EXPECT_EQ(Cache()->GetCount(), 1u);
    stack->UncacheObject(buttons[0]);
    EXPECT_EQ(Cache()->GetCount(), 0u);
    EXPECT_FALSE(buttons[0]->IsInIdCache());
    // Uncaching what is not in is harmless.
    stack->UncacheObject(buttons[0]);
    EXPECT_EQ(Cache()->GetCount(), 0u);
}

// Buttons owned by nothing, entered into a cache of their own; one is freed without being
// taken out, as a stack's destructor frees its controls.
class IdCacheDeadEntryTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(cache.Rehash(1));
        for (uint32_t id : {101u, 102u, 103u}) {
            auto button = new QVButton;
            button->SetId(id);
            buttons.push_back(button);
            QVObjectHandle* handle = button->GetHandle();
            handle->Retain();
            cache.Add(handle);
        }
        delete buttons[1];
        buttons[1] = nullptr;
    }
    void TearDown() override {
        cache.Clear();
        for (QVButton* button : buttons)
            delete button;
        CardTest::TearDown();
    }

    QVObjectIdCache cache;
    std::vector<QVButton*> buttons;
};

TEST_F(IdCacheDeadEntryTest, ALookupMakesItATombstone) {
    EXPECT_EQ(cache.GetCount(), 3u);
    EXPECT_EQ(cache.Find(102), nullptr);
    EXPECT_EQ(cache.GetCount(), 2u);
    // The other probe chains stay whole, and the tombstone takes a new entry without growing.
    EXPECT_EQ(cache.Find(101), buttons[0]);
    EXPECT_EQ(cache.Find(103), buttons[2]);
    auto fourth = new QVButton;
    fourth->SetId(104);
    buttons.push_back(fourth);
    fourth->GetHandle()->Retain();
    cache.Add(fourth->GetHandle());
    EXPECT_EQ(cache.GetCapacity(), 3u);
    EXPECT_EQ(cache.Find(104), fourth);
    QVObjectHandle* handle = cache.Lookup(104);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Get(), fourth);
    handle->Release();
}

TEST_F(IdCacheDeadEntryTest, ARehashDropsIt) {
    ASSERT_TRUE(cache.Rehash(1));
    EXPECT_EQ(cache.GetCapacity(), 7u);
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(cache.Find(101), buttons[0]);
    EXPECT_EQ(cache.Find(103), buttons[2]);
    EXPECT_EQ(cache.Find(102), nullptr);
}

TEST_F(IdCacheTest, LookupsByIdFillTheCache) {
    QVButton* b = buttons[2];
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, b->GetId(), false), b);
    EXPECT_TRUE(b->IsInIdCache());
    // A cached control of another kind is not accepted; the walk finds nothing either.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindField, b->GetId(), false), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, b->GetId(), false), b);
    EXPECT_EQ(Cache()->GetCount(), 1u);

    EXPECT_EQ(stack->FindCardById(card->GetId()), card);
    EXPECT_TRUE(card->IsInIdCache());
    // A control's id is no card.
    EXPECT_EQ(stack->FindCardById(b->GetId()), nullptr);

    QVButton* d = buttons[3];
    EXPECT_EQ(card->GetChildById(d->GetId(), kQVObjectKindAnyControl, kQVCardLayerBoth), d);
    EXPECT_TRUE(d->IsInIdCache());
    EXPECT_EQ(card->GetChildById(d->GetId(), kQVObjectKindButton, kQVCardLayerBoth), d);
    EXPECT_EQ(card->GetChildById(d->GetId(), kQVObjectKindField, kQVCardLayerBoth), nullptr);
}

TEST_F(IdCacheTest, ACardAcceptsOnlyItsOwnCachedControls) {
    QVCard* other = AddCard(stack, "two");
    QVButton* elsewhere = Place(other, new QVButton, "x");
    QVGroup* group = Background(Place(card, new QVGroup, "bg"));
    QVButton* inside = PlaceIn(group, new QVButton, "inside", stack);
    stack->CacheObject(elsewhere);
    stack->CacheObject(inside);
    EXPECT_EQ(card->GetChildById(elsewhere->GetId(), kQVObjectKindAnyControl, 0), nullptr);
    EXPECT_EQ(other->GetChildById(elsewhere->GetId(), kQVObjectKindAnyControl, 0), elsewhere);
    // The background group holding it passes the background layer, not the card layer.
    EXPECT_EQ(card->GetChildById(inside->GetId(), kQVObjectKindButton, kQVCardLayerBackground),
              inside);
    EXPECT_EQ(card->GetChildById(inside->GetId(), kQVObjectKindButton, kQVCardLayerCard), nullptr);
}

TEST_F(IdCacheTest, AnIdChangeUncaches) {
    QVButton* b = buttons[0];
    uint32_t old = b->GetId();
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, old, false), b);
    ASSERT_TRUE(b->IsInIdCache());
    QVExecContext context;
    b->SetIdProperty(context, 5000);
    EXPECT_FALSE(context.HasError());
    EXPECT_EQ(stack->LookupCachedObject(old), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, old, false), nullptr);
    // The new id is found by a search (the card's pointer may already have asked) and entered
    // once.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, 5000, false), b);
    EXPECT_EQ(stack->LookupCachedObject(5000), b);
    EXPECT_EQ(Cache()->GetCount(), 1u);
}

TEST_F(IdCacheTest, LeavingTheStackUncaches) {
    QVCard* other = AddCard(stack, "two");
    QVButton* b = buttons[1];
    ASSERT_EQ(stack->FindCardById(other->GetId()), other);
    ASSERT_EQ(stack->FindControlById(kQVObjectKindAnyControl, b->GetId(), false), b);
    stack->RemoveCard(other);
    card->RemoveControl(b, false);
    stack->RemoveControl(b);
    EXPECT_FALSE(other->IsInIdCache());
    EXPECT_FALSE(b->IsInIdCache());
    EXPECT_EQ(stack->FindCardById(other->GetId()), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, b->GetId(), false), nullptr);
    delete other;
    delete b;
}

TEST_F(IdCacheTest, ClearingReferencesUncaches) {
    QVButton* b = buttons[4];
    stack->CacheObject(b);
    b->ClearReferences();
    EXPECT_FALSE(b->IsInIdCache());
    EXPECT_EQ(Cache()->GetCount(), 0u);
}

TEST_F(IdCacheTest, DestroyingTheCacheClearsTheFlags) {
    for (QVButton* button : buttons)
        stack->CacheObject(button);
    stack->DestroyIdCache();
    EXPECT_EQ(Cache(), nullptr);
    for (QVButton* button : buttons)
        EXPECT_FALSE(button->IsInIdCache());
    EXPECT_EQ(stack->LookupCachedObject(buttons[0]->GetId()), nullptr);
}

// Objects that join the stack are entered as they join, so no lookup by id has to walk.
class IdCacheOnJoiningTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
    }

    // Every live object answers from the cache alone, and the ids gone answer nothing.
    void ExpectCached(const std::vector<QVObject*>& live, const std::vector<uint32_t>& gone) {
        ASSERT_NE(stack->GetIdCache(), nullptr);
        for (QVObject* object : live) {
            EXPECT_TRUE(object->IsInIdCache()) << object->GetId();
            EXPECT_EQ(stack->LookupCachedObject(object->GetId()), object) << object->GetId();
        }
        for (uint32_t id : gone)
            EXPECT_EQ(stack->LookupCachedObject(id), nullptr) << id;
    }

    QVCard* card = nullptr;
};

TEST_F(IdCacheOnJoiningTest, AnswersAfterAppendsDeletesAndRenumbering) {
    struct Case {
        const char* what;
        int appends;
        int deletes;    // every so many of the controls leave the stack
        int renumbers;  // every so many of the rest take a new id
    } cases[] = {
        {"a few", 4, 0, 0},           {"past several growths", 3000, 0, 0},
        {"with deletes", 2000, 3, 0}, {"with renumbering", 2000, 0, 4},
        {"with both", 2000, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVCard* fresh = AddCard(stack, c.what);
        std::vector<QVObject*> live = {card, fresh};
        std::vector<QVButton*> placed;
        for (int i = 0; i < c.appends; ++i)
            placed.push_back(Place(fresh, new QVButton, "b"));
        std::vector<uint32_t> gone;
        for (int i = 0; i < c.appends; ++i) {
            QVButton* button = placed[size_t(i)];
            if (c.deletes != 0 && i % c.deletes == 0) {
                gone.push_back(button->GetId());
                fresh->RemoveControl(button, false);
                stack->RemoveControl(button);
                delete button;
                continue;
            }
            if (c.renumbers != 0 && i % c.renumbers == 0) {
                gone.push_back(button->GetId());
                QVExecContext context;
                button->SetIdProperty(context, stack->AllocateObjectId() + 100000);
                EXPECT_FALSE(context.HasError());
            }
            live.push_back(button);
        }
        ExpectCached(live, gone);
        // The lookups by id answer the same.
        for (QVObject* object : live) {
            if (object->GetType() == kQVObjectKindCard) {
                EXPECT_EQ(stack->FindCardById(object->GetId()), object);
            } else {
                EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, object->GetId(), false),
                          object);
            }
        }
    }
}

// Deleting and adding in turn leaves tombstones; the table is rebuilt before they fill it.
TEST_F(IdCacheOnJoiningTest, ChurnKeepsTheTableUsable) {
    std::vector<QVButton*> kept;
    for (int i = 0; i < 50; ++i)
        kept.push_back(Place(card, new QVButton, "kept"));
    std::vector<uint32_t> gone;
    for (int round = 0; round < 5000; ++round) {
        QVButton* button = Place(card, new QVButton, "passing");
        gone.push_back(button->GetId());
        card->RemoveControl(button, false);
        stack->RemoveControl(button);
        delete button;
    }
    std::vector<QVObject*> live(kept.begin(), kept.end());
    ExpectCached(live, gone);
    // Rebuilding for the tombstones does not grow the table for objects that came and went.
    EXPECT_LT(stack->GetIdCache()->GetCapacity(), 1000u);
}

// Two objects of one id: the first to join keeps the entry, as a walk in ring order finds it.
TEST_F(IdCacheOnJoiningTest, TheFirstOfADuplicateIdKeepsItsEntry) {
    QVButton* first = Place(card, new QVButton, "first");
    auto second = new QVButton;
    ASSERT_TRUE(second->SetNameCString("second"));
    second->SetId(first->GetId());
    stack->AppendControl(second);
    card->AppendControl(second);
    EXPECT_EQ(stack->LookupCachedObject(first->GetId()), first);
    EXPECT_FALSE(second->IsInIdCache());
    EXPECT_EQ(stack->FindControlById(kQVObjectKindAnyControl, first->GetId(), false), first);
}

// A second object of an entered id: entering replaces the entry, entering if absent keeps it;
// an id not entered yet is taken either way, and a dead entry gives way to both.
TEST_F(IdCacheDeadEntryTest, EnteringIfAbsentKeepsTheLiveEntry) {
    struct Case {
        bool if_absent;
        uint32_t id;
        bool takes_entry;
    } cases[] = {
        {false, 101, true}, {true, 101, false}, {false, 102, true},
        {true, 102, true},  {false, 107, true}, {true, 107, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.if_absent << " " << c.id);
        QVObject* before = cache.Find(c.id);
        auto other = new QVButton;
        other->SetId(c.id);
        buttons.push_back(other);
        QVObjectHandle* handle = other->GetHandle();
        uint32_t references = handle->GetRetainCount();
        handle->Retain();
        if (c.if_absent)
            cache.AddIfAbsent(handle);
        else
            cache.Add(handle);
        EXPECT_EQ(cache.Find(c.id), c.takes_entry ? other : before);
        EXPECT_EQ(other->IsInIdCache(), c.takes_entry);
        // The handle given is the cache's to keep or to let go.
        EXPECT_EQ(handle->GetRetainCount(), references + (c.takes_entry ? 1 : 0));
        if (before != nullptr) {
            EXPECT_EQ(before->IsInIdCache(), !c.takes_entry);
        }
        cache.Remove(other);
        if (before != nullptr && c.takes_entry) {
            QVObjectHandle* back = before->GetHandle();
            back->Retain();
            cache.Add(back);
        }
    }
}

// Objects entered as a file is read: a card takes an id from a control, nothing else takes an
// id already entered, and an id not entered yet is taken by either.
TEST_F(IdCacheDeadEntryTest, AnObjectReadTakesAnIdOnlyFromAControlForACard) {
    auto held_card = std::make_unique<QVCard>();
    held_card->SetId(104);
    QVObjectHandle* card_handle = held_card->GetHandle();
    card_handle->Retain();
    cache.Add(card_handle);
    struct Case {
        const char* name;
        bool is_card;
        uint32_t id;
        bool takes_entry;
    } cases[] = {
        {"a card over a control", true, 101, true}, {"a control over a control", false, 101, false},
        {"a card over a card", true, 104, false},   {"a control over a card", false, 104, false},
        {"a card on a free id", true, 110, true},   {"a control on a free id", false, 111, true},
    };
    std::vector<std::unique_ptr<QVObject>> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVObject* before = cache.Find(c.id);
        made.push_back(c.is_card ? std::unique_ptr<QVObject>(new QVCard)
                                 : std::unique_ptr<QVObject>(new QVButton));
        QVObject* other = made.back().get();
        other->SetId(c.id);
        QVObjectHandle* handle = other->GetHandle();
        handle->Retain();
        cache.AddRead(handle, c.is_card);
        EXPECT_EQ(cache.Find(c.id), c.takes_entry ? other : before);
        EXPECT_EQ(other->IsInIdCache(), c.takes_entry);
        if (before != nullptr) {
            EXPECT_EQ(before->IsInIdCache(), !c.takes_entry);
        }
        // The entry given back to what held it, for the cases after.
        cache.Remove(other);
        if (before != nullptr && c.takes_entry) {
            QVObjectHandle* back = before->GetHandle();
            back->Retain();
            cache.Add(back);
        }
    }
    cache.Clear();
}

TEST(ObjectIdCacheAlone, RehashFailsBeyondTheLargestTable) {
    QVObjectIdCache cache;
    EXPECT_FALSE(cache.Rehash(QVObjectIdCache::kSizeLimits[39] + 1));
    EXPECT_EQ(cache.GetCapacity(), 0u);
    EXPECT_EQ(cache.Find(1), nullptr);
    EXPECT_EQ(cache.Lookup(1), nullptr);
}

}  // namespace
