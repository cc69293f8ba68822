// Sets of unsigned 32-bit indices, stored as a bit vector of 32-bit limbs: index i is a member
// when bit i mod 32 of limb i / 32 is set. Immutable unless created mutable.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The empty immutable set, alive from start-up to shut-down.
extern QVSetRef kQVEmptySet;

bool QVSetCreateSingleton(uint32_t index, QVSetRef& r_set);
bool QVSetCreateWithIndices(const uint32_t* indices, uint32_t count, QVSetRef& r_set);
// Takes over a block of the QVMemoryAllocate family (only when it succeeds).
bool QVSetCreateWithLimbsAndRelease(uint32_t* limbs, uint32_t limb_count, QVSetRef& r_set);
bool QVSetCreateMutable(QVSetRef& r_set);

bool QVSetCopy(QVSetRef set, QVSetRef& r_copy);
bool QVSetCopyAndRelease(QVSetRef set, QVSetRef& r_copy);
bool QVSetMutableCopy(QVSetRef set, QVSetRef& r_copy);
bool QVSetMutableCopyAndRelease(QVSetRef set, QVSetRef& r_copy);

bool QVSetIsMutable(QVSetRef set);
bool QVSetIsEmpty(QVSetRef set);
bool QVSetIsEqualTo(QVSetRef left, QVSetRef right);
// Every member of `other` is a member of `set`.
bool QVSetContains(QVSetRef set, QVSetRef other);
bool QVSetIntersects(QVSetRef set, QVSetRef other);
bool QVSetContainsIndex(QVSetRef set, uint32_t index);

// Changes of a mutable set: false, changing nothing, for an immutable set; otherwise they fail
// only when memory runs out (the out-of-memory error pending). Limbs never shrink except by
// intersection.
bool QVSetIncludeIndex(QVSetRef set, uint32_t index);
bool QVSetExcludeIndex(QVSetRef set, uint32_t index);
bool QVSetUnion(QVSetRef set, QVSetRef other);
bool QVSetDifference(QVSetRef set, QVSetRef other);
bool QVSetIntersect(QVSetRef set, QVSetRef other);

// The smallest member at or after the position (start at 0); the position moves past it.
bool QVSetIterate(QVSetRef set, uint32_t& x_position, uint32_t& r_index);

}  // extern "C"

// Introspection for tests: the number of limbs stored.
uint32_t QVSetGetLimbCount(QVSetRef set);
