// Set values: bit vectors of 32-bit limbs. Limbs past the count read as zero, so two sets with
// the same members are equal and hash alike whatever their limb counts.
#include "foundation/set.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/init_steps.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
// Keeps sets of 32-bit indices as growable limb arrays behind the value core's header. Creation,
// copying and freezing pass through Create and CreateCopy, and whether a set may change is one
// flag in that header, which the changing functions test before they touch a limb. Growth goes
// through Resize, while comparison, hashing and iteration read the limbs directly or through
// LimbAt. The file-local Destroy, Equal, Hash and Describe are given to the value core in
// kQVSetKindOperations.
QVSetRef kQVEmptySet = nullptr;
}

namespace {

enum : uint32_t { kFlagMutable = 0x1 };

// The record owns the limb block and frees it in Destroy. The block may be null while limb_count
// is 0.
struct SetRecord {
    QVValueHeader header;
    uint32_t* limbs;
    uint32_t limb_count;
};

SetRecord* Rec(QVSetRef set) {
    return QVValueRecord<SetRecord>(set);
}

bool IsMutable(const SetRecord* record) {
    return (record->header.flags & kFlagMutable) != 0;
}

// Lets callers ask for a limb beyond the block: index 100 in a one-limb set asks for limb 3 and
// gets 0.
uint32_t LimbAt(const SetRecord* record, uint32_t index) {
    return index < record->limb_count ? record->limbs[index] : 0;
}

// The limbs up to the last one with a bit set.
uint32_t SignificantLimbs(const SetRecord* record) {
    uint32_t count = record->limb_count;
    // Trailing zero limbs arise when members are excluded. A set holding 0 and 40 stores two
    // limbs; without 40 it still stores two, but only one is significant.
    while (count > 0 && record->limbs[count - 1] == 0)
        --count;
    return count;
}

// Takes over the limbs only on success; after a failure the caller still has to free them.
bool Create(uint32_t* limbs, uint32_t limb_count, uint32_t flags, QVSetRef& r_set) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeSet, sizeof(SetRecord), value)) return false;
    SetRecord* record = QVValueRecord<SetRecord>(value);
    record->header.flags |= flags;
    record->limbs = limbs;
    record->limb_count = limb_count;
    r_set = static_cast<QVSetRef>(value);
    return true;
}

// Copies the limb count as it stands, trailing zero limbs included.
bool CreateCopy(QVSetRef set, uint32_t flags, QVSetRef& r_copy) {
    const SetRecord* source = Rec(set);
    void* block = nullptr;
    uint32_t count = source->limb_count;
    if (count != 0) {
        if (!QVMemoryNewArrayNoCount(count, sizeof(uint32_t), block)) return false;
        std::memcpy(block, source->limbs, count * sizeof(uint32_t));
    }
    // Create did not take the block, so it is freed here.
    if (!Create(static_cast<uint32_t*>(block), count, flags, r_copy)) {
        QVMemoryDeleteArray(block);
        return false;
    }
    return true;
}

// Guards the in-place flag changes: with another holder, or an interned value, flipping the flag
// would change a set that others see.
bool IsSoleOwner(QVValueRef value) {
    const QVValueHeader* header = QVValueGetHeader(value);
    return header->references == 1 && (header->flags & kQVValueFlagInterned) == 0;
}

// The record is updated only after the resize succeeds. Callers OR into newly added limbs, so they
// depend on those limbs starting as zero.
bool Resize(SetRecord* record, uint32_t count) {
    if (count == record->limb_count) return true;
    void* block = record->limbs;
    uint32_t limb_count = record->limb_count;
    if (!QVMemoryResizeArray(count, sizeof(uint32_t), block, limb_count)) return false;
    record->limbs = static_cast<uint32_t*>(block);
    record->limb_count = limb_count;
    return true;
}

// Builds a set from indices, then freezes it.
bool CreateWithIndices(const uint32_t* indices, uint32_t count, QVSetRef& r_set) {
    QVAutoSetRef set;
    if (!QVSetCreateMutable(set.Out())) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!QVSetIncludeIndex(set, indices[i])) return false;
    // With a single reference, the freeze clears the mutable flag and copies no limbs.
    return set.HandTo(QVSetCopyAndRelease, r_set);
}

// ---- Answers to the value core ------------------------------------------------------------

void Destroy(QVValueRef value) {
    QVMemoryDeleteArray(QVValueRecord<SetRecord>(value)->limbs);
}

bool Equal(QVValueRef left, QVValueRef right) {
    return QVSetIsEqualTo(static_cast<QVSetRef>(left), static_cast<QVSetRef>(right));
}

uint32_t Hash(QVValueRef value) {
    const SetRecord* record = QVValueRecord<SetRecord>(value);
    // Hashes only the significant limbs, since equal sets may store different numbers of trailing
    // zeros.
    return QVHashBytes(record->limbs, SignificantLimbs(record) * sizeof(uint32_t));
}

// "{1,5,33}". Members are unsigned, so they are written as such.
bool Describe(QVValueRef value, QVStringRef& r_description) {
    auto set = static_cast<QVSetRef>(value);
    QVStringRef text;
    if (!QVStringCreateMutable(0, text)) return false;
    bool ok = QVStringAppendNativeChar(text, '{');
    uint32_t position = 0, index;
    for (bool first = true; ok && QVSetIterate(set, position, index); first = false) {
        // Room for a comma and the ten digits of 4294967295, eleven characters in all.
        char digits[12];
        size_t length = 0;
        if (!first) digits[length++] = ',';
        length = size_t(std::to_chars(digits + length, digits + sizeof digits, index).ptr - digits);
        ok = QVStringAppendNativeChars(text, digits, length);
        // After the largest index the position wraps to 0, and the iteration would start again
        // from the first member.
        if (index == UINT32_MAX) break;
    }
    ok = ok && QVStringAppendNativeChar(text, '}');
    // The text is still ours if an append or the final copy failed, so one release serves both
    // cases.
    if (!ok || !QVStringCopyAndRelease(text, r_description)) {
        QVValueRelease(text);
        return false;
    }
    return true;
}

}  // namespace

const QVValueKindOperations kQVSetKindOperations = {
    Destroy, QVValueKindCopy<QVSetRef, QVSetCopy, QVSetCopyAndRelease>, Equal, Hash, Describe};

extern "C" {

// A call made while the empty set already exists adds a reference to it instead of making another.
bool QVSetInitialize(void) {
    if (kQVEmptySet != nullptr) {
        QVValueRetain(kQVEmptySet);
        return true;
    }
    return Create(nullptr, 0, 0, kQVEmptySet);
}

void QVSetFinalize(void) {
    QVValueRelease(kQVEmptySet);
    kQVEmptySet = nullptr;
}

bool QVSetCreateSingleton(uint32_t index, QVSetRef& r_set) {
    return CreateWithIndices(&index, 1, r_set);
}

// An empty list shares kQVEmptySet once that exists. Indices may repeat and come in any order,
// because including one only sets its bit.
bool QVSetCreateWithIndices(const uint32_t* indices, uint32_t count, QVSetRef& r_set) {
    if (count == 0 && kQVEmptySet != nullptr) {
        r_set = QVValueRetain(kQVEmptySet);
        return true;
    }
    return CreateWithIndices(indices, count, r_set);
}

// A null block is accepted only with a count of 0. The limbs are not trimmed, so trailing zeros
// stay stored.
bool QVSetCreateWithLimbsAndRelease(uint32_t* limbs, uint32_t limb_count, QVSetRef& r_set) {
    if (limbs == nullptr && limb_count != 0) return false;
    return Create(limbs, limb_count, 0, r_set);
}

bool QVSetCreateMutable(QVSetRef& r_set) {
    return Create(nullptr, 0, kFlagMutable, r_set);
}

// An immutable set is shared by adding a reference; only a mutable one has its limbs copied.
bool QVSetCopy(QVSetRef set, QVSetRef& r_copy) {
    if (!IsMutable(Rec(set))) {
        r_copy = QVValueRetain(set);
        return true;
    }
    return CreateCopy(set, 0, r_copy);
}

// An immutable set passes straight through, a mutable one with a sole owner is frozen in place,
// and otherwise a copy is made and the caller's reference dropped. The release comes last, so a
// failed copy leaves that reference intact.
bool QVSetCopyAndRelease(QVSetRef set, QVSetRef& r_copy) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) {
        r_copy = set;
        return true;
    }
    if (IsSoleOwner(set)) {
        record->header.flags &= ~kFlagMutable;
        r_copy = set;
        return true;
    }
    if (!CreateCopy(set, 0, r_copy)) return false;
    QVValueRelease(set);
    return true;
}

bool QVSetMutableCopy(QVSetRef set, QVSetRef& r_copy) {
    return CreateCopy(set, kFlagMutable, r_copy);
}

// A sole owner gets the same value back, now mutable; a shared or interned set is copied so that
// its other holders see no change.
bool QVSetMutableCopyAndRelease(QVSetRef set, QVSetRef& r_copy) {
    if (IsSoleOwner(set)) {
        Rec(set)->header.flags |= kFlagMutable;
        r_copy = set;
        return true;
    }
    if (!CreateCopy(set, kFlagMutable, r_copy)) return false;
    QVValueRelease(set);
    return true;
}

bool QVSetIsMutable(QVSetRef set) {
    return IsMutable(Rec(set));
}

bool QVSetIsEmpty(QVSetRef set) {
    return SignificantLimbs(Rec(set)) == 0;
}

// Runs to the longer limb count, so a set bit in the longer set's extra limbs makes the two
// unequal.
bool QVSetIsEqualTo(QVSetRef left, QVSetRef right) {
    const SetRecord* a = Rec(left);
    const SetRecord* b = Rec(right);
    uint32_t count = std::max(a->limb_count, b->limb_count);
    for (uint32_t i = 0; i < count; ++i)
        if (LimbAt(a, i) != LimbAt(b, i)) return false;
    return true;
}

// Walks only the other set's limbs, since extra members of `set` do not matter. An empty `other`
// is contained in every set.
bool QVSetContains(QVSetRef set, QVSetRef other) {
    const SetRecord* a = Rec(set);
    const SetRecord* b = Rec(other);
    for (uint32_t i = 0; i < b->limb_count; ++i)
        if ((b->limbs[i] & ~LimbAt(a, i)) != 0) return false;
    return true;
}

bool QVSetIntersects(QVSetRef set, QVSetRef other) {
    const SetRecord* a = Rec(set);
    const SetRecord* b = Rec(other);
    uint32_t count = std::min(a->limb_count, b->limb_count);
    for (uint32_t i = 0; i < count; ++i)
        if ((a->limbs[i] & b->limbs[i]) != 0) return true;
    return false;
}

bool QVSetContainsIndex(QVSetRef set, uint32_t index) {
    // Index 37 tests bit 5 of limb 1, the mask 0x20.
    return (LimbAt(Rec(set), index / 32) & (uint32_t(1) << (index % 32))) != 0;
}

bool QVSetIncludeIndex(QVSetRef set, uint32_t index) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) return false;
    uint32_t limb = index / 32;
    // Growth reaches exactly the limb needed. The sum cannot overflow: the largest index lies in
    // limb 134217727.
    if (limb >= record->limb_count && !Resize(record, limb + 1)) return false;
    record->limbs[limb] |= uint32_t(1) << (index % 32);
    return true;
}

bool QVSetExcludeIndex(QVSetRef set, uint32_t index) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) return false;
    uint32_t limb = index / 32;
    // An index past the stored limbs is already absent, so nothing is done and the call still
    // succeeds.
    if (limb < record->limb_count) record->limbs[limb] &= ~(uint32_t(1) << (index % 32));
    return true;
}

bool QVSetUnion(QVSetRef set, QVSetRef other) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) return false;
    const SetRecord* source = Rec(other);
    // The count is read first: `other` may be the set itself.
    uint32_t count = source->limb_count;
    if (count > record->limb_count && !Resize(record, count)) return false;
    for (uint32_t i = 0; i < count; ++i)
        record->limbs[i] |= source->limbs[i];
    return true;
}

// Limbs beyond the shorter set have nothing to remove. A set subtracted from itself becomes empty
// but keeps its limbs.
bool QVSetDifference(QVSetRef set, QVSetRef other) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) return false;
    const SetRecord* source = Rec(other);
    uint32_t count = std::min(record->limb_count, source->limb_count);
    for (uint32_t i = 0; i < count; ++i)
        record->limbs[i] &= ~source->limbs[i];
    return true;
}

bool QVSetIntersect(QVSetRef set, QVSetRef other) {
    SetRecord* record = Rec(set);
    if (!IsMutable(record)) return false;
    const SetRecord* source = Rec(other);
    uint32_t count = std::min(record->limb_count, source->limb_count);
    // Cutting to the shorter count drops the limbs that `other` lacks, whose members cannot be in
    // the result.
    if (!Resize(record, count)) return false;
    for (uint32_t i = 0; i < count; ++i)
        record->limbs[i] &= source->limbs[i];
    return true;
}

// With members 1 and 40 and position 2, the mask clears bit 1 of limb 0, the loop moves on to limb
// 1, bit 8 is found there, and the call gives 40 and leaves the position at 41. At the end the
// position stays unchanged.
bool QVSetIterate(QVSetRef set, uint32_t& x_position, uint32_t& r_index) {
    const SetRecord* record = Rec(set);
    uint32_t limb = x_position / 32;
    if (limb >= record->limb_count) return false;
    uint32_t bits = record->limbs[limb] & (~uint32_t(0) << (x_position % 32));
    // Leaves the loop only with a bit set, so the count of trailing zeros below is under 32.
    while (bits == 0) {
        if (++limb >= record->limb_count) return false;
        bits = record->limbs[limb];
    }
    uint32_t index = limb * 32 + uint32_t(std::countr_zero(bits));
    r_index = index;
    x_position = index + 1;
    return true;
}

}  // extern "C"

// Counts trailing zero limbs too, so equal sets can give different answers.
uint32_t QVSetGetLimbCount(QVSetRef set) {
    return Rec(set)->limb_count;
}
