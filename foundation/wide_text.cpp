/*
 * Converts text between UTF-8 and UTF-16, with the two counted converters doing the work and the
 * zero-terminated forms built on them. Each converter runs the same loop with or without a buffer,
 * so a call with a null buffer measures the result. The allocating functions rely on this: they
 * measure, allocate that size plus a terminator, then convert again into the block. Sizes and
 * capacities are in bytes on both sides, even where the pointer is to 16-bit units.
 */
#include "foundation/wide_text.h"

#include <cstddef>
#include <cstring>

#include "foundation/value.h"

namespace {

bool AllocateText(size_t length, char*& r_text) {
    void* block;
    // The extra byte is room for the terminator, which the caller writes.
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
    // Must come before the loop, which reads the tail bytes without a bound of its own.
    if (length > left) return false;
    for (uint32_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return false;
        // Each tail byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    // Overlong forms show up only once decoded: C0 AF gives 0x2F, below the 0x80 that two bytes
    // must reach.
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

}  // namespace

uint32_t QVUtf8ToUtf16(const uint8_t* bytes, uint32_t byte_count, char16_t* buffer,
                       uint32_t capacity) {
    uint32_t written = 0;
    for (uint32_t offset = 0; offset < byte_count;) {
        uint32_t code;
        uint32_t length;
        if (!DecodeUtf8(bytes + offset, byte_count - offset, code, length)) {
            // Only the one byte is skipped, so a good character inside a broken sequence survives:
            // E2 82 41 drops two bytes and still yields 0x41.
            offset += 1;
            continue;
        }
        uint32_t size = code > 0xFFFF ? 4 : 2;
        if (buffer != nullptr) {
            // Tested before anything is stored, so a pair is never split; the result is then the
            // bytes written, not the bytes needed.
            if (written + size > capacity) break;
            char16_t* out = buffer + written / 2;
            if (size == 2) {
                out[0] = char16_t(code);
            } else {
                // 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves subtracting 0x10000 first:
                // U+1F600 gives 0xD83D, 0xDE00.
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
        // An unpaired surrogate fails this test and is encoded as three bytes, which DecodeUtf8
        // refuses, so it does not survive a round trip.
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

bool QVUtf8CStringToWide(const char* text, char16_t*& r_units) {
    if (text == nullptr) return false;
    auto bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t length = uint32_t(std::strlen(text));
    uint32_t size = QVUtf8ToUtf16(bytes, length, nullptr, 0);
    void* block;
    // Two more bytes hold the terminating unit, which the measured size leaves out.
    if (!QVMemoryAllocate(size_t(size) + 2, block)) return false;
    char16_t* units = static_cast<char16_t*>(block);
    QVUtf8ToUtf16(bytes, length, units, size);
    units[size / 2] = 0;
    r_units = units;
    return true;
}

bool QVWideCharsToUtf8(const char16_t* units, uint32_t count, char*& r_text) {
    if (units == nullptr) return false;
    // Zero units within the count are converted like others, so the text may hold zero bytes
    // before its terminator.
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
