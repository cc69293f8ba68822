// Sets of unsigned 32-bit indices, stored as a bit vector of 32-bit limbs: index i is a member
// when bit i mod 32 of limb i / 32 is set. Immutable unless created mutable.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The empty immutable set, alive from start-up to shut-down.
extern QVSetRef kQVEmptySet;

[[nodiscard]] bool QVSetCreateSingleton(uint32_t index, QVSetRef& r_set);
[[nodiscard]] bool QVSetCreateWithIndices(const uint32_t* indices, uint32_t count, QVSetRef& r_set);
// Takes over a block of the QVMemoryAllocate family (only when it succeeds).
[[nodiscard]] bool QVSetCreateWithLimbsAndRelease(uint32_t* limbs, uint32_t limb_count,
                                                  QVSetRef& r_set);
[[nodiscard]] bool QVSetCreateMutable(QVSetRef& r_set);

[[nodiscard]] bool QVSetCopy(QVSetRef set, QVSetRef& r_copy);
[[nodiscard]] bool QVSetCopyAndRelease(QVSetRef set, QVSetRef& r_copy);
[[nodiscard]] bool QVSetMutableCopy(QVSetRef set, QVSetRef& r_copy);
[[nodiscard]] bool QVSetMutableCopyAndRelease(QVSetRef set, QVSetRef& r_copy);

[[nodiscard]] bool QVSetIsMutable(QVSetRef set);
[[nodiscard]] bool QVSetIsEmpty(QVSetRef set);
[[nodiscard]] bool QVSetIsEqualTo(QVSetRef left, QVSetRef right);
// Every member of `other` is a member of `set`.
[[nodiscard]] bool QVSetContains(QVSetRef set, QVSetRef other);
[[nodiscard]] bool QVSetIntersects(QVSetRef set, QVSetRef other);
[[nodiscard]] bool QVSetContainsIndex(QVSetRef set, uint32_t index);

// Changes of a mutable set: false, changing nothing, for an immutable set; otherwise they fail
// only when memory runs out (the out-of-memory error pending). Limbs never shrink except by
// intersection.
[[nodiscard]] bool QVSetIncludeIndex(QVSetRef set, uint32_t index);
[[nodiscard]] bool QVSetExcludeIndex(QVSetRef set, uint32_t index);
[[nodiscard]] bool QVSetUnion(QVSetRef set, QVSetRef other);
[[nodiscard]] bool QVSetDifference(QVSetRef set, QVSetRef other);
[[nodiscard]] bool QVSetIntersect(QVSetRef set, QVSetRef other);

// The smallest member at or after the position (start at 0); the position moves past it.
[[nodiscard]] bool QVSetIterate(QVSetRef set, uint32_t& x_position, uint32_t& r_index);

}  // extern "C"

// Introspection for tests: the number of limbs stored.
uint32_t QVSetGetLimbCount(QVSetRef set);
