// C strings, UTF-8 and UTF-16, byte buffers and singly linked lists.
#include "engine/objects/text_helpers.h"

#include <cstdlib>
#include <cstring>

#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Folds A to Z only and ignores the locale, so bytes of UTF-8 sequences pass unchanged.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Reserves one byte more than the length for the NUL, which the caller has to write.
bool AllocateText(size_t length, char*& r_text) {
    void* block;
    if (!QVMemoryAllocate(length + 1, block)) return false;
    r_text = static_cast<char*>(block);
    return true;
}

// The addition is formatted into a block of its own before the text is moved, so the arguments may
// point into the text itself. Appending "12" to "ab" asks for 2 + 2 + 1 bytes.
bool AppendFormatV(char*& x_text, const char* format, va_list args) {
    char* added;
    size_t added_length;
    if (!QVNativeFormatV(format, args, added, added_length)) return false;
    size_t old_length = QVCStringLength(x_text);
    void* block;
    if (!QVMemoryReallocate(x_text, old_length + added_length + 1, block)) {
        QVMemoryDeallocate(added);
        return false;
    }
    // The extra byte copies the NUL of the addition, which ends the joined text.
    std::memcpy(static_cast<char*>(block) + old_length, added, added_length + 1);
    QVMemoryDeallocate(added);
    x_text = static_cast<char*>(block);
    return true;
}

}  // namespace

extern "C" {

void* QVMemoryClone(const void* bytes, size_t count) {
    void* block = nullptr;
    if (!QVMemoryAllocate(count, block)) return nullptr;
    // A count of 0 copies nothing, so the bytes may then be null.
    if (count != 0) std::memcpy(block, bytes, count);
    return block;
}

bool QVCStringClone(const char* text, char*& r_copy) {
    if (text == nullptr) {
        r_copy = nullptr;
        return true;
    }
    return QVCStringCloneBytes(text, std::strlen(text), r_copy);
}

// The bytes need no NUL of their own and may contain some. The result is written only on success.
bool QVCStringCloneBytes(const void* bytes, size_t count, char*& r_copy) {
    char* copy;
    if (!AllocateText(count, copy)) return false;
    if (count != 0) std::memcpy(copy, bytes, count);
    copy[count] = '\0';
    r_copy = copy;
    return true;
}

char* QVCStringDuplicate(const char* text) {
    if (text == nullptr) return nullptr;
    return static_cast<char*>(QVMemoryClone(text, std::strlen(text) + 1));
}

bool QVCStringFormat(char*& r_text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t length;
    bool ok = QVNativeFormatV(format, args, r_text, length);
    va_end(args);
    return ok;
}

bool QVCStringAppendFormat(char*& x_text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = AppendFormatV(x_text, format, args);
    va_end(args);
    return ok;
}

size_t QVCStringLength(const char* text) {
    return text != nullptr ? std::strlen(text) : 0;
}

bool QVCStringIsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

bool QVCStringEqual(const char* left, const char* right) {
    return std::strcmp(left, right) == 0;
}

bool QVCStringEqualCaseless(const char* left, const char* right) {
    return QVCStringCompareCaseless(left, right) == 0;
}

// The pointer comparison comes first and also settles two nulls; after it a single null can only
// mean unequal.
bool QVCStringEqualNullable(const char* left, const char* right) {
    if (left == right) return true;
    return left != nullptr && right != nullptr && QVCStringEqual(left, right);
}

bool QVCStringEqualN(const char* left, const char* right, size_t count) {
    return std::strncmp(left, right, count) == 0;
}

bool QVCStringEqualNCaseless(const char* left, const char* right, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (FoldAscii(left[i]) != FoldAscii(right[i])) return false;
        // Both characters are equal here, so testing one side is enough to see that both strings
        // end, and nothing past their NUL is read.
        if (left[i] == '\0') return true;
    }
    return true;
}

bool QVCStringEqualNNullable(const char* left, const char* right, size_t count) {
    if (left == nullptr || right == nullptr) return left == right;
    return QVCStringEqualN(left, right, count);
}

int32_t QVCStringCompareCaseless(const char* left, const char* right) {
    for (;; ++left, ++right) {
        // Compared as unsigned bytes, so that those above 0x7F sort after ASCII: 0xE9 against 'z'
        // gives 233 - 122 = 111, where signed characters could give a negative answer.
        int32_t a = uint8_t(FoldAscii(*left));
        int32_t b = uint8_t(FoldAscii(*right));
        if (a != b || a == 0) return a - b;
    }
}

// A NUL does not stop this comparison, so both sides must have count readable bytes.
int32_t QVNativeCharsCompareCaseless(const char* left, const char* right, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int32_t a = uint8_t(FoldAscii(left[i]));
        int32_t b = uint8_t(FoldAscii(right[i]));
        if (a != b) return a - b;
    }
    return 0;
}

bool QVCStringBeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool QVCStringEndsWith(const char* text, const char* suffix) {
    size_t length = std::strlen(text);
    size_t suffix_length = std::strlen(suffix);
    // The length test comes first because a longer suffix would put the start of the comparison
    // before the text.
    return suffix_length <= length &&
           std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

bool QVCStringContains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

bool QVCStringFindChar(const char* text, char character, uint32_t& r_offset) {
    if (text == nullptr) return false;
    const char* found = std::strchr(text, character);
    // strchr also finds the terminating NUL, which does not count as a character of the text here.
    if (found == nullptr || (character == '\0')) return false;
    r_offset = uint32_t(found - text);
    return true;
}

bool QVCStringFindLast(const char* text, const char* part, uint32_t& r_offset) {
    if (text == nullptr) return false;
    const char* last = nullptr;
    // Each search starts one character after the last match, so overlapping matches count: "aa" in
    // "aaa" is found at 1. The test for NUL keeps an empty part, which matches even at the end,
    // from stepping past the terminator.
    for (const char* found = std::strstr(text, part); found != nullptr;
         found = *found != '\0' ? std::strstr(found + 1, part) : nullptr)
        last = found;
    if (last == nullptr) return false;
    r_offset = uint32_t(last - text);
    return true;
}

// Despite the name, the bytes must end in a NUL, and nothing behind the first NUL is searched.
bool QVBytesFindString(const char* bytes, const char* part, uint32_t& r_offset) {
    if (bytes == nullptr) return false;
    const char* found = std::strstr(bytes, part);
    if (found == nullptr) return false;
    r_offset = uint32_t(found - bytes);
    return true;
}

// First counts the separators to size the array, then copies piece by piece. "a,,b," with a comma
// gives four pieces: "a", "", "b" and "". The caller frees them with QVCStringArrayFree.
bool QVCStringSplit(const char* text, char separator, char**& r_pieces, uint32_t& r_count) {
    if (text == nullptr) {
        r_pieces = nullptr;
        r_count = 0;
        return true;
    }
    uint32_t count = 1;
    for (const char* p = text; *p != '\0'; ++p)
        count += *p == separator ? 1 : 0;
    void* block;
    if (!QVMemoryAllocate(sizeof(char*) * count, block)) return false;
    char** pieces = static_cast<char**>(block);
    const char* start = text;
    for (uint32_t i = 0; i < count; ++i) {
        const char* end = std::strchr(start, separator);
        if (end == nullptr || i + 1 == count) end = start + std::strlen(start);
        if (!QVCStringCloneBytes(start, size_t(end - start), pieces[i])) {
            // Only the first i entries have been filled, so only those may be freed.
            QVCStringArrayFree(pieces, i);
            return false;
        }
        start = end + 1;
    }
    r_pieces = pieces;
    r_count = count;
    return true;
}

void QVCStringArrayFree(char** pieces, uint32_t count) {
    if (pieces == nullptr) return;
    for (uint32_t i = 0; i < count; ++i)
        QVMemoryDeallocate(pieces[i]);
    QVMemoryDeallocate(pieces);
}

bool QVCodepointToUTF16Pair(uint32_t codepoint, uint16_t& r_lead, uint16_t& r_trail) {
    if (codepoint < 0x10000) {
        r_lead = uint16_t(codepoint);
        r_trail = 0;
        return false;
    }
    // For 0x1F600 the offset is 0xF600; its upper ten bits, 0x3D, give the lead 0xD83D and its
    // lower ten, 0x200, the trail 0xDE00.
    uint32_t offset = codepoint - 0x10000;
    r_lead = uint16_t(0xD800 + (offset >> 10));
    r_trail = uint16_t(0xDC00 + (offset & 0x3FF));
    return true;
}

bool QVByteBufferAppend(QVByteBuffer& x_buffer, const void* bytes, uint32_t count) {
    if (count == 0) return true;
    // Written as a subtraction because the sum itself could wrap and pass for a small size.
    if (count > UINT32_MAX - x_buffer.position) return false;
    uint32_t end = x_buffer.position + count;
    // The block grows to exactly the needed size, so an append that does not fit always
    // reallocates, and pointers into the block may become stale.
    if (x_buffer.capacity < end) {
        void* block;
        if (!QVMemoryReallocate(x_buffer.block, end, block)) return false;
        x_buffer.block = block;
        x_buffer.capacity = end;
    }
    std::memcpy(static_cast<uint8_t*>(x_buffer.block) + x_buffer.position, bytes, count);
    x_buffer.position = end;
    return true;
}

// Three bytes take up seven: four for the count and three for themselves. QVByteBufferReadBlock
// reads this form back.
bool QVByteBufferAppendBlock(QVByteBuffer& x_buffer, const void* bytes, uint32_t count) {
    return QVByteBufferAppend(x_buffer, &count, 4) && QVByteBufferAppend(x_buffer, bytes, count);
}

bool QVByteBufferReadUInt32(const void* block, uint32_t length, uint32_t& x_position,
                            uint32_t& r_value) {
    // The position is tested first, since the unsigned subtraction would wrap for one past the
    // end. The value is copied bytewise because it may lie at an unaligned address.
    if (x_position > length || length - x_position < 4) return false;
    std::memcpy(&r_value, static_cast<const uint8_t*>(block) + x_position, 4);
    x_position += 4;
    return true;
}

bool QVByteBufferReadBlock(const void* block, uint32_t length, uint32_t& x_position,
                           void*& x_destination, uint32_t& x_size) {
    // Works on a copy of the position, so a failed read leaves the caller's where it was and can
    // be tried again.
    uint32_t position = x_position;
    uint32_t count;
    if (!QVByteBufferReadUInt32(block, length, position, count)) return false;
    if (length - position < count) return false;
    const uint8_t* source = static_cast<const uint8_t*>(block) + position;
    if (x_destination == nullptr) {
        void* copy = nullptr;
        // An empty block is a success that yields a null destination and size 0, so null alone
        // does not mean failure.
        if (count != 0 && !QVMemoryAllocateCopy(source, count, copy)) return false;
        x_destination = copy;
        x_size = count;
    } else {
        if (x_size < count) return false;
        if (count != 0) std::memcpy(x_destination, source, count);
    }
    x_position = position + count;
    return true;
}

void QVPointerClear(void*& r_pointer) {
    r_pointer = nullptr;
}

void QVDeleteBlock(void* block) {
    QVMemoryDeallocate(block);
}

void QVDeleteAndClear(void*& x_block) {
    QVMemoryDeallocate(x_block);
    // Cleared so that a second call frees nothing twice.
    x_block = nullptr;
}

}  // extern "C"

// Walks the links rather than the nodes, so an empty list needs no special case: the slot is then
// the head itself. The time grows with the length of the list.
void QVLinkedListAppendTail(QVLinkedListNode*& x_head, QVLinkedListNode* node) {
    node->next = nullptr;
    QVLinkedListNode** slot = &x_head;
    while (*slot != nullptr)
        slot = &(*slot)->next;
    *slot = node;
}

void QVLinkedListPushHead(QVLinkedListNode*& x_head, QVLinkedListNode* node) {
    node->next = x_head;
    x_head = node;
}

QVLinkedListNode* QVLinkedListPopHead(QVLinkedListNode*& x_head) {
    QVLinkedListNode* node = x_head;
    x_head = node->next;
    // The node leaves without a link into the list it came from.
    node->next = nullptr;
    return node;
}
