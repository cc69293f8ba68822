#include "engine/platform/draw_conversions.h"

#include "engine/platform/system.h"
#include "engine/platform/text_convert.h"
#include "foundation/codepage.h"
#include "foundation/unicode.h"

namespace {

// The code point at the index and its length in units.
uint32_t CodepointAt(const char16_t* units, size_t count, size_t index, size_t& r_length) {
    char16_t unit = units[index];
    if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < count && units[index + 1] >= 0xDC00 &&
        units[index + 1] < 0xE000) {
        r_length = 2;
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(units[index + 1]) - 0xDC00);
    }
    r_length = 1;
    return unit;
}

bool IsMark(uint32_t codepoint) {
    return codepoint >= 0x300 && QVUnicodeIsCombiningMark(codepoint);
}

// One character from the index: its length in units, and its byte when it converts.
size_t TakeCharacter(const char16_t* units, size_t count, size_t index, bool& r_converts,
                     char& r_byte) {
    size_t length = 0;
    uint32_t base = CodepointAt(units, count, index, length);
    size_t end = index + length;
    uint32_t marks = 0;
    uint32_t first_mark = 0;
    while (end < count) {
        size_t mark_length = 0;
        uint32_t mark = CodepointAt(units, count, end, mark_length);
        if (!IsMark(mark)) break;
        if (marks == 0) first_mark = mark;
        marks += 1;
        end += mark_length;
    }
    r_converts = false;
    if (marks == 0) {
        if (base < 128 || (base >= 160 && base <= 255)) {
            r_byte = char(base);
            r_converts = true;
        } else {
            r_converts = QVUnicodeMapToNativeChar(base, r_byte);
        }
    } else if (marks == 1 && length == 1 && base >= 65 && base <= 122 && first_mark <= 0x327) {
        r_converts = QVUnicodeComposeToNativeChar(base, first_mark, r_byte);
    }
    return end - index;
}

}  // namespace

extern "C" {

uint32_t QVDashPatternApplyPhase(uint16_t phase, const uint8_t* lengths, uint32_t count,
                                 uint8_t* r_lengths) {
    bool any = false;
    for (uint32_t i = 0; i < count; ++i)
        any = any || lengths[i] != 0;
    if (!any) {
        for (uint32_t i = 0; i < count; ++i)
            r_lengths[i] = lengths[i];
        return count;
    }
    uint32_t left = phase;
    uint32_t index = 0;
    bool dash = true;
    while (left >= lengths[index]) {
        left -= lengths[index];
        index = (index + 1) % count;
        dash = !dash;
    }
    uint32_t out = 0;
    if (!dash) r_lengths[out++] = 0;
    r_lengths[out++] = uint8_t(lengths[index] - left);
    for (uint32_t k = 1; k < count; ++k)
        r_lengths[out++] = lengths[(index + k) % count];
    if (left != 0) r_lengths[out++] = uint8_t(left);
    return out;
}

bool QVRasterForEachAlphaRun(const QVGRaster& raster, QVAlphaRunCallback callback, void* context) {
    if (raster.pixels == nullptr) return true;
    for (uint32_t y = 0; y < raster.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(raster.pixels) + size_t(y) * raster.stride);
        uint32_t x = 0;
        while (x < raster.width) {
            while (x < raster.width && (row[x] >> 24) == 0)
                ++x;
            uint32_t start = x;
            while (x < raster.width && (row[x] >> 24) != 0)
                ++x;
            if (x > start && !callback(context, start, y, x - start)) return false;
        }
    }
    return true;
}

size_t QVTextTakeNativeRun(const char16_t* units, size_t count, char* r_bytes, size_t& r_produced) {
    r_produced = 0;
    if (count == 0) return 0;
    bool converts = false;
    char byte = 0;
    size_t index = TakeCharacter(units, count, 0, converts, byte);
    bool native = converts;
    if (native) r_bytes[r_produced++] = byte;
    while (index < count) {
        size_t length = TakeCharacter(units, count, index, converts, byte);
        if (converts != native) break;
        if (native) r_bytes[r_produced++] = byte;
        index += length;
    }
    return index;
}

bool QVTextToUnicode(uint8_t charset, const void* bytes, uint32_t count, void* r_output,
                     uint32_t capacity, uint32_t& r_written) {
    r_written = 0;
    if (charset == 0) return true;
    if (charset == 1) {
        if (capacity / 2 < count) return false;
        const auto* in = static_cast<const uint8_t*>(bytes);
        auto* out = static_cast<uint8_t*>(r_output);
        // UTF-16 in host order, which is little-endian.
        for (uint32_t i = 0; i < count; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = 0;
        }
        r_written = count * 2;
        return true;
    }
    return gQVSystem != nullptr &&
           gQVSystem->TextConvert(bytes, count, r_output, capacity, r_written, charset,
                                  kQVTextConvertUnicode);
}

}  // extern "C"
