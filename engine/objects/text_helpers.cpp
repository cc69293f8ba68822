// C strings, UTF-8 and UTF-16, byte buffers and singly linked lists.
#include "engine/objects/text_helpers.h"

#include <cstdlib>
#include <cstring>

#include "foundation/string.h"
#include "foundation/value.h"

namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool AllocateText(size_t length, char*& r_text) {
    void* block;
    if (!QVMemoryAllocate(length + 1, block)) return false;
    r_text = static_cast<char*>(block);
    return true;
}

// The code point of a well-formed sequence at the bytes and its length; false for a byte that
// starts none (a lone continuation, a bad lead, a short or wrong tail, an overlong form, a
// surrogate, a code point past U+10FFFF).
bool DecodeUtf8(const uint8_t* bytes, uint32_t left, uint32_t& r_code, uint32_t& r_length) {
    uint8_t lead = bytes[0];
    uint32_t length;
    uint32_t code;
    uint32_t lowest;
    if (lead < 0x80) {
        r_code = lead;
        r_length = 1;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, lowest = 0x10000;
    } else {
        return false;
    }
    if (length > left) return false;
    for (uint32_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return false;
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    r_code = code;
    r_length = length;
    return true;
}

uint32_t Utf8Length(uint32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

void EncodeUtf8(uint32_t code, uint8_t* out) {
    switch (Utf8Length(code)) {
        case 1:
            out[0] = uint8_t(code);
            break;
        case 2:
            out[0] = uint8_t(0xC0 | (code >> 6));
            out[1] = uint8_t(0x80 | (code & 0x3F));
            break;
        case 3:
            out[0] = uint8_t(0xE0 | (code >> 12));
            out[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
            out[2] = uint8_t(0x80 | (code & 0x3F));
            break;
        default:
            out[0] = uint8_t(0xF0 | (code >> 18));
            out[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
            out[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
            out[3] = uint8_t(0x80 | (code & 0x3F));
            break;
    }
}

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
        int32_t a = uint8_t(FoldAscii(*left));
        int32_t b = uint8_t(FoldAscii(*right));
        if (a != b || a == 0) return a - b;
    }
}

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
    return suffix_length <= length &&
           std::memcmp(text + length - suffix_length, suffix, suffix_length) == 0;
}

bool QVCStringContains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

bool QVCStringFindChar(const char* text, char character, uint32_t& r_offset) {
    if (text == nullptr) return false;
    const char* found = std::strchr(text, character);
    if (found == nullptr || (character == '\0')) return false;
    r_offset = uint32_t(found - text);
    return true;
}

bool QVCStringFindLast(const char* text, const char* part, uint32_t& r_offset) {
    if (text == nullptr) return false;
    const char* last = nullptr;
    for (const char* found = std::strstr(text, part); found != nullptr;
         found = *found != '\0' ? std::strstr(found + 1, part) : nullptr)
        last = found;
    if (last == nullptr) return false;
    r_offset = uint32_t(last - text);
    return true;
}

bool QVBytesFindString(const char* bytes, const char* part, uint32_t& r_offset) {
    if (bytes == nullptr) return false;
    const char* found = std::strstr(bytes, part);
    if (found == nullptr) return false;
    r_offset = uint32_t(found - bytes);
    return true;
}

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

uint32_t QVUtf8ToUtf16(const uint8_t* bytes, uint32_t byte_count, char16_t* buffer,
                       uint32_t capacity) {
    uint32_t written = 0;
    for (uint32_t offset = 0; offset < byte_count;) {
        uint32_t code;
        uint32_t length;
        if (!DecodeUtf8(bytes + offset, byte_count - offset, code, length)) {
            offset += 1;
            continue;
        }
        uint32_t size = code > 0xFFFF ? 4 : 2;
        if (buffer != nullptr) {
            if (written + size > capacity) break;
            char16_t* out = buffer + written / 2;
            if (size == 2) {
                out[0] = char16_t(code);
            } else {
                out[0] = char16_t(0xD7C0 + (code >> 10));
                out[1] = char16_t(0xDC00 + (code & 0x3FF));
            }
        }
        written += size;
        offset += length;
    }
    return written;
}

uint32_t QVUtf16ToUtf8(const char16_t* units, uint32_t byte_count, uint8_t* buffer,
                       uint32_t capacity) {
    uint32_t count = byte_count / 2;
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = (code - 0xD800) * 0x400 + (units[i + 1] - 0xDC00) + 0x10000;
            i += 1;
        }
        uint32_t size = Utf8Length(code);
        if (buffer != nullptr) {
            if (written + size > capacity) break;
            EncodeUtf8(code, buffer + written);
        }
        written += size;
    }
    return written;
}

bool QVCodepointToUTF16Pair(uint32_t codepoint, uint16_t& r_lead, uint16_t& r_trail) {
    if (codepoint < 0x10000) {
        r_lead = uint16_t(codepoint);
        r_trail = 0;
        return false;
    }
    uint32_t offset = codepoint - 0x10000;
    r_lead = uint16_t(0xD800 + (offset >> 10));
    r_trail = uint16_t(0xDC00 + (offset & 0x3FF));
    return true;
}

bool QVUtf8CStringToWide(const char* text, char16_t*& r_units) {
    if (text == nullptr) return false;
    auto bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t length = uint32_t(std::strlen(text));
    uint32_t size = QVUtf8ToUtf16(bytes, length, nullptr, 0);
    void* block;
    if (!QVMemoryAllocate(size_t(size) + 2, block)) return false;
    char16_t* units = static_cast<char16_t*>(block);
    QVUtf8ToUtf16(bytes, length, units, size);
    units[size / 2] = 0;
    r_units = units;
    return true;
}

bool QVWideCharsToUtf8(const char16_t* units, uint32_t count, char*& r_text) {
    if (units == nullptr) return false;
    uint32_t size = QVUtf16ToUtf8(units, count * 2, nullptr, 0);
    char* text;
    if (!AllocateText(size, text)) return false;
    QVUtf16ToUtf8(units, count * 2, reinterpret_cast<uint8_t*>(text), size);
    text[size] = '\0';
    r_text = text;
    return true;
}

bool QVWideCStringToUtf8(const char16_t* units, char*& r_text) {
    if (units == nullptr) return false;
    uint32_t count = 0;
    while (units[count] != 0)
        count += 1;
    return QVWideCharsToUtf8(units, count, r_text);
}

bool QVByteBufferAppend(QVByteBuffer& x_buffer, const void* bytes, uint32_t count) {
    if (count == 0) return true;
    if (count > UINT32_MAX - x_buffer.position) return false;
    uint32_t end = x_buffer.position + count;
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

bool QVByteBufferAppendBlock(QVByteBuffer& x_buffer, const void* bytes, uint32_t count) {
    return QVByteBufferAppend(x_buffer, &count, 4) && QVByteBufferAppend(x_buffer, bytes, count);
}

bool QVByteBufferReadUInt32(const void* block, uint32_t length, uint32_t& x_position,
                            uint32_t& r_value) {
    if (x_position > length || length - x_position < 4) return false;
    std::memcpy(&r_value, static_cast<const uint8_t*>(block) + x_position, 4);
    x_position += 4;
    return true;
}

bool QVByteBufferReadBlock(const void* block, uint32_t length, uint32_t& x_position,
                           void*& x_destination, uint32_t& x_size) {
    uint32_t position = x_position;
    uint32_t count;
    if (!QVByteBufferReadUInt32(block, length, position, count)) return false;
    if (length - position < count) return false;
    const uint8_t* source = static_cast<const uint8_t*>(block) + position;
    if (x_destination == nullptr) {
        void* copy = nullptr;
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
    x_block = nullptr;
}

}  // extern "C"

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
    node->next = nullptr;
    return node;
}
