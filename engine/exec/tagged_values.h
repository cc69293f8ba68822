// The tags of the tagged-value encoding, which arrayEncode and the stack files' custom
// properties share, and how deep a read lets its arrays and lists nest.
#pragma once

#include <cstdint>

enum : uint8_t {
    kQVTaggedNull = 0,
    kQVTaggedFalse = 1,
    kQVTaggedTrue = 2,
    kQVTaggedInteger = 3,
    kQVTaggedReal = 4,
    kQVTaggedEmptyName = 5,
    kQVTaggedName = 6,
    kQVTaggedEmptyString = 7,
    kQVTaggedString = 8,
    kQVTaggedEmptyData = 9,
    kQVTaggedData = 10,
    kQVTaggedEmptyArray = 11,
    // An array keyed 1 to n, written without its keys.
    kQVTaggedSequence = 12,
    kQVTaggedArray = 13,
    kQVTaggedEmptyList = 14,
    kQVTaggedList = 15,
};

// Deeper nesting fails the read rather than the native stack.
constexpr uint32_t kQVTaggedMaximumNesting = 1000;
