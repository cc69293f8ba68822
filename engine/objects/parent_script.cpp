// The behaviour registry: a hash table of entries keyed by {object id, stack name}, the uses of
// each entry and their chains and variables.
#include "engine/objects/parent_script.h"

#include <cstring>
#include <new>

#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Lets many objects share one behaviour script while each keeps its own copy of the script's
// variables. Acquire finds or makes the entry for a key and hangs a new use on it; Resolve later
// ties the entry to the live object, Inherit extends the use along the behaviours of that
// behaviour, and GetVariable builds the variables on first demand. An entry lives as long as it
// has uses: Release drops a use with its chain and removes each entry left empty. The buckets are
// shared static state, created by the first Acquire.
constexpr uint32_t kMinimumBuckets = 1024;
// A chain longer than this has run into a loop the property checks did not see (a stack file
// can hold one): it ends there.
constexpr uint32_t kChainLimit = 256;
// Marks an old variable without a new slot. It lies above any 16-bit variable count, so the range
// test in Remap turns it down without a case of its own.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// The key ignores case because Find compares names without case: two spellings of one stack name
// must hash alike, or they would end up in separate entries.
uint64_t StackKey(QVNameRef stack_name) {
    return uint64_t(uintptr_t(QVNameGetCaselessSearchKey(stack_name)));
}

}  // namespace

// The registry's buckets, their count (a power of two) and the number of entries.
struct QVParentScriptTable {
    static QVParentScript** buckets;
    static uint32_t size;
    static uint32_t count;

    static bool Create() {
        void* block;
        if (!QVMemoryAllocate(kMinimumBuckets * sizeof(QVParentScript*), block)) return false;
        buckets = static_cast<QVParentScript**>(block);
        // Null marks the end of a bucket's list, so the buckets must be cleared before the first
        // search.
        std::memset(buckets, 0, kMinimumBuckets * sizeof(QVParentScript*));
        size = kMinimumBuckets;
        return true;
    }

    // The mask picks the bucket only because size is a power of two: with 1024 buckets, hash
    // 0x1405 selects bucket 5. The stored hash is compared first, which spares most name
    // comparisons.
    static QVParentScript* Find(uint32_t hash, uint32_t object_id, QVNameRef stack_name) {
        if (buckets == nullptr) return nullptr;
        for (QVParentScript* entry = buckets[hash & (size - 1)]; entry != nullptr;
             entry = entry->next_)
            if (entry->hash_ == hash && entry->object_id_ == object_id &&
                QVNameIsEqualToCaseless(entry->stack_name_, stack_name))
                return entry;
        return nullptr;
    }

    // Moves every entry to the bucket its hash selects among the first new_size buckets.
    static void Redistribute(uint32_t old_size, uint32_t new_size) {
        for (uint32_t bucket = 0; bucket < old_size; ++bucket) {
            QVParentScript** link = &buckets[bucket];
            while (*link != nullptr) {
                QVParentScript* entry = *link;
                // When the size doubles, an entry stays put or moves up by old_size: hash 0x1405
                // goes from bucket 5 of 1024 to bucket 1029 of 2048. Moved entries land beyond the
                // buckets this loop visits, so none is handled twice.
                uint32_t target = entry->hash_ & (new_size - 1);
                if (target == bucket) {
                    link = &entry->next_;
                    continue;
                }
                *link = entry->next_;
                entry->next_ = buckets[target];
                // link is not advanced after a move, because it already leads to the entry that
                // followed.
                buckets[target] = entry;
            }
        }
    }

    static void Link(QVParentScript* entry) {
        // Grows at one entry per bucket on average: the 1025th entry takes the table from 1024 to
        // 2048 buckets. If memory runs out, the entry still goes into the old buckets and the
        // lists just get longer.
        if (count == size) {
            void* block;
            if (QVMemoryReallocate(buckets, size * 2 * sizeof(QVParentScript*), block)) {
                buckets = static_cast<QVParentScript**>(block);
                // The new half is cleared before Redistribute pushes entries onto its lists, and
                // size changes only after they have moved.
                std::memset(buckets + size, 0, size * sizeof(QVParentScript*));
                Redistribute(size, size * 2);
                size *= 2;
            }
        }
        QVParentScript*& head = buckets[entry->hash_ & (size - 1)];
        entry->next_ = head;
        head = entry;
        ++count;
    }

    static void Unlink(QVParentScript* entry) {
        for (QVParentScript** link = &buckets[entry->hash_ & (size - 1)]; *link != nullptr;
             link = &(*link)->next_) {
            if (*link != entry) continue;
            *link = entry->next_;
            --count;
            break;
        }
        // Halves the table when it is less than 5/16 full: with 2048 buckets that starts at 639
        // entries, as 639 * 16 / 2048 rounds down to 4. The distance from the growth point keeps a
        // few additions and removals from resizing it back and forth.
        if (size > kMinimumBuckets && count * 16 / size <= 4) {
            uint32_t half = size / 2;
            // Entries of the upper half join the lower half under the halved mask.
            for (uint32_t bucket = half; bucket < size; ++bucket) {
                while (QVParentScript* moved = buckets[bucket]) {
                    buckets[bucket] = moved->next_;
                    QVParentScript*& target = buckets[moved->hash_ & (half - 1)];
                    moved->next_ = target;
                    target = moved;
                }
            }
            // Only now may the block shrink, since the upper lists are empty. If the reallocation
            // fails, the larger block stays in use with its lower half.
            void* block;
            if (QVMemoryReallocate(buckets, half * sizeof(QVParentScript*), block))
                buckets = static_cast<QVParentScript**>(block);
            size = half;
        }
    }

    // The returned use belongs to the caller, who ends it with Release. The entry may still be
    // unresolved, and the use has no chain until Inherit runs.
    static QVParentScriptUse* Acquire(QVObject* referrer, uint32_t object_id,
                                      QVNameRef stack_name) {
        if (buckets == nullptr && !Create()) return nullptr;
        uint32_t hash = QVParentScriptHash(object_id, StackKey(stack_name));
        QVParentScript* entry = Find(hash, object_id, stack_name);
        bool created = entry == nullptr;
        if (created) {
            entry = new (std::nothrow) QVParentScript(hash, object_id, stack_name);
            if (entry == nullptr) return nullptr;
        }
        auto use = new (std::nothrow) QVParentScriptUse(entry, referrer);
        if (use == nullptr) {
            // A new entry is linked only once its first use exists, so a failure here can delete
            // it directly and the table never holds an entry without uses from this path.
            if (created) delete entry;
            return nullptr;
        }
        if (created) Link(entry);
        use->LinkFirst();
        return use;
    }

    // Carries the variables of each use over to a changed script. Without a mapping or list, or
    // when a use cannot be remapped, its variables are dropped and GetVariable later starts again
    // from the initial values.
    static void Remap(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                      uint16_t old_count) {
        ForEach([&](QVParentScript* entry) {
            if (entry->GetObject() != object) return;
            for (QVParentScriptUse* use = entry->first_use_; use != nullptr; use = use->next_)
                if (mapping == nullptr || list == nullptr || !use->Remap(list, mapping, old_count))
                    use->DeleteVariables();
        });
    }

    static void Flush(QVObject* object, bool whole_stack) {
        ForEach([&](QVParentScript* entry) {
            QVObject* resolved = entry->GetObject();
            if (resolved == nullptr) return;
            bool flush = resolved == object;
            if (whole_stack) {
                QVObjectHandle* handle = resolved->GetStackHandle();
                // For a whole stack the test is whether the resolved object belongs to it; this
                // replaces the direct comparison above.
                flush = handle != nullptr && handle->Get() == object;
                if (handle != nullptr) handle->Release();
            }
            if (!flush) return;
            // Cleared before the entry is flushed, because flushing releases the handle and the
            // entry then no longer leads to the object.
            resolved->SetInternalBits(false, kQVObjectInternalBehaviorScript);
            entry->Flush();
        });
    }

    // A visit must not add or remove entries: either can resize the table and move entries between
    // buckets in the middle of the walk.
    template <typename Visit>
    static void ForEach(Visit visit) {
        if (buckets == nullptr) return;
        for (uint32_t bucket = 0; bucket < size; ++bucket)
            for (QVParentScript* entry = buckets[bucket]; entry != nullptr;) {
                QVParentScript* next = entry->next_;
                visit(entry);
                entry = next;
            }
    }
};

// Null stands for an empty registry: Find and ForEach test for it, and Acquire creates the
// buckets.
QVParentScript** QVParentScriptTable::buckets = nullptr;
uint32_t QVParentScriptTable::size = 0;
uint32_t QVParentScriptTable::count = 0;

// ---- Entries --------------------------------------------------------------------------------

QVParentScript::QVParentScript(uint32_t hash, uint32_t object_id, QVNameRef stack_name)
    : hash_(hash), object_id_(object_id), stack_name_(QVValueRetain(stack_name)) {}

// The object can outlive its entry, so its behaviour mark is taken off while the handle still
// leads to it.
QVParentScript::~QVParentScript() {
    if (QVObject* object = GetObject()) {
        object->SetInternalBits(false, kQVObjectInternalBehaviorScript);
    }
    if (object_ != nullptr) object_->Release();
    QVValueRelease(stack_name_);
}

// Null while the entry is unresolved or flushed, so callers have to test the result.
QVObject* QVParentScript::GetObject() const {
    return object_ != nullptr ? object_->Get() : nullptr;
}

void QVParentScript::Resolve(QVObject* object) {
    // Resolving to the same object again changes nothing, state_ included.
    if (object == GetObject()) return;
    QVObjectHandleAssign(object_, object);
    state_ = kNormal;
    if (object == nullptr) return;
    object->SetInternalBits(true, kQVObjectInternalBehaviorScript);
    // Its stack (and that stack's main stack) then holds a behaviour.
    QVObjectHandle* stack = object->GetOwner() != nullptr ? object->GetStackHandle() : nullptr;
    if (stack == nullptr) return;
    if (QVStackBase* as_stack = QVAsStack(stack->Get())) as_stack->NoteBehaviorHolder();
    stack->Release();
}

// Leaves the entry and its uses linked, so a later Resolve can tie them to an object again. The
// behaviour mark is not touched here; the table's Flush clears it first.
void QVParentScript::Flush() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
    for (QVParentScriptUse* use = first_use_; use != nullptr; use = use->next_)
        use->DeleteVariables();
}

bool QVParentScript::ReinheritAll() {
    bool ok = true;
    // Inherit stands before ok in the expression, so the remaining uses are still rebuilt after
    // one has failed.
    for (QVParentScriptUse* use = first_use_; use != nullptr; use = use->next_)
        ok = use->Inherit() && ok;
    return ok;
}

// Numbers the uses from 1, the latest linked first. Chained uses carry the original referrer, so
// an object that reaches this behaviour through another one is listed as well.
bool QVParentScript::ListUses(QVArrayRef& r_uses) const {
    QVAutoArrayRef uses;
    if (!QVArrayCreateMutable(uses.Out())) return false;
    int32_t index = 1;
    for (QVParentScriptUse* use = first_use_; use != nullptr; use = use->next_) {
        QVAutoStringRef id;
        if (!use->referrer_->FormatNameOrId(kQVNameFormLongId, id.Out()) ||
            !QVArrayStoreValueAtIndex(uses, index++, id))
            return false;
    }
    return uses.HandTo(QVArrayCopyAndRelease, r_uses);
}

// ---- Uses -----------------------------------------------------------------------------------

QVParentScriptUse::QVParentScriptUse(QVParentScript* parent, QVObject* referrer)
    : parent_(parent), referrer_(referrer) {}

// Frees the variables only. Unlinking from the entry and ending the chain are left to Release, so
// a linked use must not be deleted directly.
QVParentScriptUse::~QVParentScriptUse() {
    DeleteVariables();
}

// A use that finds the list empty becomes its last one too, which keeps first_use_ and last_use_
// both null or both set.
void QVParentScriptUse::LinkFirst() {
    next_ = parent_->first_use_;
    previous_ = nullptr;
    if (next_ != nullptr)
        next_->previous_ = this;
    else
        parent_->last_use_ = this;
    parent_->first_use_ = this;
}

void QVParentScriptUse::Unlink() {
    if (previous_ != nullptr)
        previous_->next_ = next_;
    else
        parent_->first_use_ = next_;
    if (next_ != nullptr)
        next_->previous_ = previous_;
    else
        parent_->last_use_ = previous_;
    next_ = previous_ = nullptr;
}

// Leaves a null array and a count of 0, the state in which GetVariable builds the variables
// afresh. Calling it twice is harmless.
void QVParentScriptUse::DeleteVariables() {
    for (uint32_t i = 0; i < variable_count_; ++i)
        delete variables_[i];
    QVMemoryDeallocate(variables_);
    variables_ = nullptr;
    variable_count_ = 0;
}

// Rebuilds the chain from the current behaviours. If P's object has behaviour Q and Q's object has
// behaviour P, a use of P gets a chained use of Q and stops there, because P is already on the
// chain. False means memory ran out; the links made so far stay attached.
bool QVParentScriptUse::Inherit() {
    if (chained_ != nullptr) {
        chained_->Release();
        chained_ = nullptr;
    }
    // The entries already on the chain down to this use, so that a loop ends the chain.
    QVParentScriptUse* link = this;
    for (uint32_t depth = 0; depth < kChainLimit; ++depth) {
        QVObject* object = link->parent_->GetObject();
        QVParentScriptUse* own = object != nullptr ? object->GetBehaviorUse() : nullptr;
        // The chain also ends at an entry that is not resolved yet, so Inherit has to run again
        // once the object is known.
        if (own == nullptr) return true;
        QVParentScript* entry = own->parent_;
        // An object does not become its own behaviour: the chain stops before an entry that
        // resolves to the referrer.
        if (entry->GetObject() == referrer_) return true;
        for (QVParentScriptUse* at = this; at != nullptr; at = at->chained_)
            if (at->parent_ == entry) return true;
        // The behaviour's own use is not shared: a new use is made for this referrer, which gives
        // it separate variables at each level.
        auto chained = new (std::nothrow) QVParentScriptUse(entry, referrer_);
        if (chained == nullptr) return false;
        chained->LinkFirst();
        link->chained_ = chained;
        link = chained;
    }
    return true;
}

// Copies the links of the chain but not the variables, which the copies build on first access.
// Each copy is linked to its entry at once, because Release, which cleans up after a failure,
// unlinks every use it deletes.
QVParentScriptUse* QVParentScriptUse::Clone(QVObject* referrer) const {
    QVParentScriptUse* first = nullptr;
    QVParentScriptUse* last = nullptr;
    for (const QVParentScriptUse* at = this; at != nullptr; at = at->chained_) {
        auto copy = new (std::nothrow) QVParentScriptUse(at->parent_, referrer);
        if (copy == nullptr) {
            if (first != nullptr) first->Release();
            return nullptr;
        }
        copy->LinkFirst();
        if (last != nullptr)
            last->chained_ = copy;
        else
            first = copy;
        last = copy;
    }
    return first;
}

// Deletes this use along with everything chained below it, so the pointer is dead afterwards. The
// next link and the entry are read out before the delete.
void QVParentScriptUse::Release() {
    for (QVParentScriptUse* use = this; use != nullptr;) {
        QVParentScriptUse* chained = use->chained_;
        QVParentScript* entry = use->parent_;
        use->Unlink();
        delete use;
        if (entry->first_use_ == nullptr) {
            // The last use is gone, so the entry leaves the table before it is deleted; otherwise
            // its bucket would still point at it.
            QVParentScriptTable::Unlink(entry);
            delete entry;
        }
        use = chained;
    }
}

// The first access builds all the variables at once: with three script locals, index 1 creates
// three and returns the second, while index 3 gives null. Null also means an unresolved object, a
// script without locals or a lack of memory.
QVVariable* QVParentScriptUse::GetVariable(uint16_t index) {
    if (variables_ == nullptr) {
        QVObject* object = parent_->GetObject();
        QVHandlerList* list = object != nullptr ? object->GetHandlers() : nullptr;
        uint16_t count = list != nullptr ? list->GetScriptLocalCount() : 0;
        if (count == 0) return nullptr;
        void* block;
        if (!QVMemoryAllocate(count * sizeof(QVVariable*), block)) return nullptr;
        variables_ = static_cast<QVVariable**>(block);
        std::memset(variables_, 0, count * sizeof(QVVariable*));
        // Set before the variables are made, so that DeleteVariables reaches those already created
        // if one fails; the cleared slots after them delete as null.
        variable_count_ = count;
        for (uint16_t i = 0; i < count; ++i) {
            QVValueRef initial = list->GetScriptLocalInitialValue(i);
            if (!QVVariableCreateWithName(list->GetScriptLocal(i)->GetName(), variables_[i]) ||
                (initial != nullptr && !variables_[i]->SetValue(initial))) {
                DeleteVariables();
                return nullptr;
            }
        }
    }
    return index < variable_count_ ? variables_[index] : nullptr;
}

// mapping[i] is the new index of old variable i. With mapping {1, kNoIndex, 0} and three new
// locals, the first variable moves to slot 1, the second is deleted, the third moves to slot 0,
// and slot 2 gets a fresh variable. Values survive for the variables that move.
bool QVParentScriptUse::Remap(QVHandlerList* list, const uint32_t* mapping, uint16_t old_count) {
    if (variables_ == nullptr) return true;
    uint16_t count = list->GetScriptLocalCount();
    QVVariable** remapped = nullptr;
    if (count > 0) {
        void* block;
        // Fails before anything has moved, so the old array is still whole and the caller drops
        // it.
        if (!QVMemoryAllocate(count * sizeof(QVVariable*), block)) return false;
        remapped = static_cast<QVVariable**>(block);
        std::memset(remapped, 0, count * sizeof(QVVariable*));
    }
    for (uint32_t i = 0; i < variable_count_; ++i) {
        uint32_t target = i < old_count ? mapping[i] : kNoIndex;
        // When two old variables map to one slot, the first keeps it and the later one is deleted.
        if (target < count && remapped[target] == nullptr) {
            remapped[target] = variables_[i];
        } else {
            delete variables_[i];
        }
        variables_[i] = nullptr;
    }
    QVMemoryDeallocate(variables_);
    variables_ = remapped;
    variable_count_ = count;
    bool ok = true;
    for (uint16_t i = 0; i < count; ++i) {
        // Slots filled from the old script keep their values; only the new ones receive the
        // initial value.
        if (remapped[i] != nullptr) continue;
        QVValueRef initial = list->GetScriptLocalInitialValue(i);
        if (!QVVariableCreateWithName(list->GetScriptLocal(i)->GetName(), remapped[i]) ||
            (initial != nullptr && !remapped[i]->SetValue(initial)))
            ok = false;
    }
    if (!ok) DeleteVariables();
    return ok;
}

// ---- The registry ---------------------------------------------------------------------------

extern "C" {

uint32_t QVParentScriptHash(uint32_t object_id, uint64_t stack_key) {
    uint8_t bytes[12];
    // Laid out low byte first by shifting, so the hash does not depend on the processor's byte
    // order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(object_id >> (8 * i));
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = uint8_t(stack_key >> (8 * i));
    uint32_t hash = 0;
    for (uint8_t byte : bytes) {
        // Bytes count as signed, so 0xFF adds -1, not 255. Sums wrap at 32 bits. For object id 1
        // the first byte gives 1, then 1025 after the shifted add and 1041 after the exclusive or.
        hash += uint32_t(int32_t(int8_t(byte)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

QVParentScriptUse* QVParentScriptAcquire(QVObject* referrer, uint32_t object_id,
                                         QVNameRef stack_name) {
    return QVParentScriptTable::Acquire(referrer, object_id, stack_name);
}

// The hash needs an id and a stack name, so a search by object has to walk the table. The first
// match is kept.
QVParentScript* QVParentScriptFindForObject(QVObject* object) {
    QVParentScript* found = nullptr;
    QVParentScriptTable::ForEach([&](QVParentScript* entry) {
        if (found == nullptr && entry->GetObject() == object) found = entry;
    });
    return found;
}

void QVParentScriptFlushObject(QVObject* object) {
    // Called while the object's handle still leads to it.
    QVParentScriptTable::Flush(object, false);
    // Clears the mark even when no entry resolves to the object, a case the table walk passes
    // over.
    object->SetInternalBits(false, kQVObjectInternalBehaviorScript);
}

void QVParentScriptFlushStack(QVObject* stack) {
    QVParentScriptTable::Flush(stack, true);
}

void QVParentScriptRemapVariables(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                                  uint16_t old_count) {
    QVParentScriptTable::Remap(object, list, mapping, old_count);
}

// The null mapping makes the table drop the variables of each use of the object's behaviour.
void QVParentScriptClearVariables(QVObject* object) {
    QVParentScriptRemapVariables(object, nullptr, nullptr, 0);
}

// Frees the bucket array, not the entries. Uses must be released beforehand, because their Release
// still goes through the buckets to unlink an entry. With the fields reset, a later Acquire can
// build a new table.
void QVParentScriptTableFree(void) {
    QVMemoryDeallocate(QVParentScriptTable::buckets);
    QVParentScriptTable::buckets = nullptr;
    QVParentScriptTable::size = 0;
    QVParentScriptTable::count = 0;
}

// 0 until the first Acquire creates the table, and at least 1024 from then until it is freed.
uint32_t QVParentScriptTableGetBucketCount(void) {
    return QVParentScriptTable::size;
}

// Counts entries, not uses: ten objects sharing one behaviour add 1.
uint32_t QVParentScriptTableGetCount(void) {
    return QVParentScriptTable::count;
}

}  // extern "C"
