// NUL-terminated 8-bit strings (C strings), UTF-8 and UTF-16 conversion, a growing byte buffer
// and singly linked lists. Blocks come from QVMemoryAllocate, so that the allocation failure
// hook reaches them, and are freed with QVMemoryDeallocate (or QVDeleteBlock).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/wide_text.h"

extern "C" {

// A block with a copy of the bytes; null when memory runs out.
void* QVMemoryClone(const void* bytes, size_t count);
// Null in, null out (true); false when memory runs out.
[[nodiscard]] bool QVCStringClone(const char* text, char*& r_copy);
// The bytes and a trailing NUL.
[[nodiscard]] bool QVCStringCloneBytes(const void* bytes, size_t count, char*& r_copy);
// A block with a copy; null in, null out (and null when memory runs out).
char* QVCStringDuplicate(const char* text);
[[nodiscard]] bool QVCStringFormat(char*& r_text, const char* format, ...);
// Appends the formatted text to a C string held in a growing block (null for none yet).
[[nodiscard]] bool QVCStringAppendFormat(char*& x_text, const char* format, ...);
size_t QVCStringLength(const char* text);
bool QVCStringIsEmpty(const char* text);
bool QVCStringEqual(const char* left, const char* right);
bool QVCStringEqualCaseless(const char* left, const char* right);
// The same pointer or the same characters; a null and a non-null pointer differ.
bool QVCStringEqualNullable(const char* left, const char* right);
bool QVCStringEqualN(const char* left, const char* right, size_t count);
bool QVCStringEqualNCaseless(const char* left, const char* right, size_t count);
// Two nulls are equal, one null is not.
bool QVCStringEqualNNullable(const char* left, const char* right, size_t count);
// ASCII letters folded; the difference of the first differing pair, 0 at a common end.
int32_t QVCStringCompareCaseless(const char* left, const char* right);
int32_t QVNativeCharsCompareCaseless(const char* left, const char* right, size_t count);
bool QVCStringBeginsWith(const char* text, const char* prefix);
bool QVCStringEndsWith(const char* text, const char* suffix);
bool QVCStringContains(const char* text, const char* part);
// False when absent or for a null text.
[[nodiscard]] bool QVCStringFindChar(const char* text, char character, uint32_t& r_offset);
[[nodiscard]] bool QVCStringFindLast(const char* text, const char* part, uint32_t& r_offset);
[[nodiscard]] bool QVBytesFindString(const char* bytes, const char* part, uint32_t& r_offset);
// The pieces between separators, the last one included also when empty, as an array of C
// strings; a null text gives none and count 0. All or nothing.
[[nodiscard]] bool QVCStringSplit(const char* text, char separator, char**& r_pieces,
                                  uint32_t& r_count);
void QVCStringArrayFree(char** pieces, uint32_t count);

// The UTF-16 units of a code point: below 0x10000 the lead is the code point, the trail 0 and
// the answer false; otherwise a surrogate pair (computed in 16 bits, so a value past 0x10FFFF
// wraps) and true.
[[nodiscard]] bool QVCodepointToUTF16Pair(uint32_t codepoint, uint16_t& r_lead, uint16_t& r_trail);

// A block, its capacity and the position written up to.
struct QVByteBuffer {
    void* block = nullptr;
    uint32_t capacity = 0;
    uint32_t position = 0;
};

[[nodiscard]] bool QVByteBufferAppend(QVByteBuffer& x_buffer, const void* bytes, uint32_t count);
// The count in host byte order, then the bytes.
[[nodiscard]] bool QVByteBufferAppendBlock(QVByteBuffer& x_buffer, const void* bytes,
                                           uint32_t count);
[[nodiscard]] bool QVByteBufferReadUInt32(const void* block, uint32_t length, uint32_t& x_position,
                                          uint32_t& r_value);
// A count and that many bytes. Without a destination a new block of the count is made and
// r_size is the count; with one, r_size is left alone and the destination must hold the count.
[[nodiscard]] bool QVByteBufferReadBlock(const void* block, uint32_t length, uint32_t& x_position,
                                         void*& x_destination, uint32_t& x_size);

void QVPointerClear(void*& r_pointer);
// Frees a block of these helpers; null does nothing.
void QVDeleteBlock(void* block);
void QVDeleteAndClear(void*& x_block);

}  // extern "C"

// Singly linked lists: a node's first member is the next pointer; a list is its head.
struct QVLinkedListNode {
    QVLinkedListNode* next;
};

void QVLinkedListAppendTail(QVLinkedListNode*& x_head, QVLinkedListNode* node);
void QVLinkedListPushHead(QVLinkedListNode*& x_head, QVLinkedListNode* node);
// The list must not be empty.
QVLinkedListNode* QVLinkedListPopHead(QVLinkedListNode*& x_head);
