// What the kinds of the foundation share with the value core: the record header, the flag bits,
// allocation and the per-kind operations the core dispatches to.
#pragma once

#include "foundation/value.h"

struct QVValueHeader {
    uint32_t references;
    uint32_t flags;
};

enum : uint32_t {
    kQVValueTypeCodeShift = 28,
    kQVValueFlagInterned = 0x08000000,
    // Held by the literal list of QVSTR (never set on names, whose hash fills these bits).
    kQVValueFlagLiteral = 0x04000000,
    kQVValueFlagKindMask = 0x03FFFFFF,
};

// Foreign values whose contents are this small all take one record size, so that a freed one
// is kept for the next (foreign calls make one for nearly every result).
inline constexpr size_t kQVValueSmallForeignRecordSize = 32;
// Every type description's record fits this many bytes: type descriptions come from the
// record pools, in three slot sizes, rather than each from a heap block of its own.
inline constexpr size_t kQVValueTypeInfoRecordMaximum = 160;
// The size a foreign value's record was made with (foundation/foreign.cpp).
extern "C" size_t QVForeignValueGetRecordSize(QVValueRef value);

inline QVValueHeader* QVValueGetHeader(QVValueRef value) {
    return reinterpret_cast<QVValueHeader*>(value);
}

inline uint32_t QVValueTypeCodeOf(QVValueRef value) {
    return QVValueGetHeader(value)->flags >> kQVValueTypeCodeShift;
}

// The record of a kind, viewed through its reference.
template <typename Record, typename Ref>
inline Record* QVValueRecord(Ref value) {
    return reinterpret_cast<Record*>(value);
}

// The capacities of slot tables with their limits (the most entries wanted at each capacity),
// shared by the uniquing table and arrays.
inline constexpr uint32_t kQVValueCapacityTable[41][2] = {
    {0, 0},
    {3, 3},
    {7, 6},
    {13, 11},
    {23, 19},
    {41, 32},
    {71, 52},
    {127, 85},
    {191, 118},
    {251, 155},
    {383, 237},
    {631, 390},
    {1087, 672},
    {1723, 1065},
    {2803, 1732},
    {4523, 2795},
    {7351, 4543},
    {11959, 7391},
    {19447, 12019},
    {31231, 19302},
    {50683, 31324},
    {81919, 50629},
    {132607, 81956},
    {214519, 132580},
    {346607, 214215},
    {561109, 346784},
    {907759, 561026},
    {1468927, 907847},
    {2376191, 1468567},
    {3845119, 2376414},
    {6221311, 3844982},
    {10066421, 6221390},
    {16287743, 10066379},
    {26354171, 16287773},
    {42641881, 26354132},
    {68996069, 42641916},
    {111638519, 68996399},
    {180634607, 111638327},
    {292272623, 180634415},
    {472907251, 292272755},
    {4294967295u, 4294967295u},
};
inline constexpr uint32_t kQVValueLastCapacityIndex = 40;

// The smallest capacity index whose limit holds `wanted` entries (index 0 for none).
constexpr uint32_t QVValueCapacityIndexFor(uint64_t wanted) {
    if (wanted == 0) return 0;
    uint32_t index = 1;
    while (index < kQVValueLastCapacityIndex && kQVValueCapacityTable[index][1] < wanted)
        ++index;
    return index;
}

// The capacity index a slot table is rebuilt at when its live entries and removed slots
// together reached the limit and one more live entry must go in. Removed slots count toward
// the limit so that a probe always meets an empty slot; the rebuild drops them. The table keeps
// its capacity while the live entries stay within the midpoint between the limit one size down
// and its own, and grows one size otherwise (or as far as the entries need). Either way half a
// step of stores passes before the next rebuild, and a grown array is half a step of removals
// away from shrinking back, so that put and delete churn costs constant time per operation.
constexpr uint32_t QVValueGrownCapacityIndex(uint32_t index, uint32_t count) {
    uint32_t fit = QVValueCapacityIndexFor(uint64_t(count) + 1);
    if (index == 0 || index >= kQVValueLastCapacityIndex) return fit > index ? fit : index;
    uint64_t midpoint =
        (uint64_t(kQVValueCapacityTable[index - 1][1]) + kQVValueCapacityTable[index][1]) / 2;
    uint32_t kept = count + 1 <= midpoint ? index : index + 1;
    return fit > kept ? fit : kept;
}

// The operations a kind supplies to the value core. Null entries mean the kind has none.
struct QVValueKindOperations {
    void (*destroy)(QVValueRef value);
    bool (*copy)(QVValueRef value, bool release, QVValueRef& r_copy);
    bool (*equal)(QVValueRef left, QVValueRef right);
    uint32_t (*hash)(QVValueRef value);
    bool (*describe)(QVValueRef value, QVStringRef& r_description);
};

// A kind's copy operation, made from its copy and copy-and-release functions.
template <typename Ref, bool (*kCopy)(Ref, Ref&), bool (*kCopyAndRelease)(Ref, Ref&)>
[[nodiscard]] bool QVValueKindCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    auto typed = static_cast<Ref>(value);
    Ref copy;
    if (!(release ? kCopyAndRelease(typed, copy) : kCopy(typed, copy))) return false;
    r_copy = copy;
    return true;
}

// Each kind that exists defines its table; kinds.cpp lists them by type code.
const QVValueKindOperations* QVValueKindOperationsFor(uint32_t type_code);
// The same list indexed by type code (null for kinds without operations).
extern const QVValueKindOperations* const kQVValueKindOperationsTable[16];
extern const QVValueKindOperations kQVNumberKindOperations;
extern const QVValueKindOperations kQVNameKindOperations;
extern const QVValueKindOperations kQVStringKindOperations;
extern const QVValueKindOperations kQVDataKindOperations;
extern const QVValueKindOperations kQVListKindOperations;
extern const QVValueKindOperations kQVSetKindOperations;
extern const QVValueKindOperations kQVProperListKindOperations;
extern const QVValueKindOperations kQVRecordKindOperations;
extern const QVValueKindOperations kQVTypeInfoKindOperations;
extern const QVValueKindOperations kQVErrorKindOperations;
extern const QVValueKindOperations kQVArrayKindOperations;
extern const QVValueKindOperations kQVHandlerKindOperations;
extern const QVValueKindOperations kQVForeignValueKindOperations;

extern "C" {

[[nodiscard]] bool QVValueAllocate(uint32_t type_code, size_t record_size, QVValueRef& r_value);
void QVValueDestroy(QVValueRef value);
[[nodiscard]] bool QVValueImmutableCopy(QVValueRef value, bool release, QVValueRef& r_copy);
QVTypeInfoRef QVCustomValueGetTypeInfo(QVValueRef value);
// QVValueInter for a value whose hash (as QVValueHash answers it) the caller has already
// worked out.
[[nodiscard]] bool QVValueInterWithHash(QVValueRef value, uint32_t hash, QVValueRef& r_unique);

[[nodiscard]] bool QVValueInitialize(void);
void QVValueFinalize(void);

}  // extern "C"

// Counts one exhaustion for QVMemoryExhaustionCount; the out-of-memory error's throw calls it.
void QVMemoryNoteExhaustion(void);
// For the record pools: a block the allocation failure hook does not count, and the count of
// one record taken from it (false when the hook fails that allocation). Neither sets an error.
// A pool block is mapped pages, not heap, and goes back with its size.
[[nodiscard]] bool QVMemoryAllocatePoolBlock(size_t size, void*& r_block);
void QVMemoryFreePoolBlock(void* block, size_t size);
[[nodiscard]] bool QVMemoryCountAllocation(void);
// True once the failure hook is known to be unarmed, when a record counts for nothing: the
// pools then need no call to count it.
extern bool gQVMemoryHookInert;
// The allocator the foundation lends the libraries it stands on (ICU): blocks of the C heap,
// counted by the failure hook. A failure only counts the exhaustion and answers null, since the
// library reports it to its caller, and it may come before the errors exist.
void* QVMemoryLibraryAllocate(size_t size);
void* QVMemoryLibraryReallocate(void* block, size_t size);
void QVMemoryLibraryFree(void* block);
// Leaves the libraries' blocks out of the failure hook while on: for what a library makes once
// and reads unchecked afterwards.
void QVMemoryShieldLibraries(bool on);
// The shield for a scope.
struct QVLibraryShieldScope {
    QVLibraryShieldScope() { QVMemoryShieldLibraries(true); }
    ~QVLibraryShieldScope() { QVMemoryShieldLibraries(false); }
    QVLibraryShieldScope(const QVLibraryShieldScope&) = delete;
    QVLibraryShieldScope& operator=(const QVLibraryShieldScope&) = delete;
};

// Drop the references QVNAME holds (the name kind's shut-down step) and those QVSTR holds with
// the whole table of literals (the string kind's).
void QVValueReleaseLiteralNames(void);
void QVValueReleaseLiterals(void);

// Grows the uniquing table at once to hold the count of values, or leaves it when it already
// does; false when memory runs out (the table then stays as it was).
[[nodiscard]] bool QVValueReserveUniqueTable(uint32_t count);

// Introspection for tests of the value core.
uint32_t QVValueUniqueTableCapacity(void);
uint32_t QVValueUniqueTableCount(void);
uint32_t QVValueUniqueTableRemovedCount(void);
uint32_t QVValueFreeListCount(uint32_t type_code);
