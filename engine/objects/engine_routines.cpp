/*
 * Holds small helpers that keep no state of their own: sorted range lists, mask and pixel
 * arithmetic, a text cursor and conversion of bytes to UTF-16. The list insertion maintains the
 * order and the gaps that the binary search of the lookup relies on, so a list should be built
 * through it. Results come back through reference parameters, and the insertion replaces the
 * caller's block. Text that is not UTF-8 goes through the system object, which is asked for before
 * it is used.
 */
#include "engine/objects/engine_routines.h"

#include "engine/exec/encodings.h"
#include "engine/objects/text_helpers.h"
#include "engine/platform/system.h"
#include "foundation/value.h"

extern "C" {

bool QVRangeListInsert(QVPageRange*& x_list, uint32_t& x_count, int32_t first, int32_t last) {
    if (x_count == UINT32_MAX) return false;
    void* block = nullptr;
    // Room for one more range covers the worst case, where nothing joins. The old block is freed
    // only after the new one is filled.
    if (!QVMemoryAllocate(sizeof(QVPageRange) * (size_t(x_count) + 1), block)) return false;
    auto* ranges = static_cast<QVPageRange*>(block);
    // In 64 bits, so the neighbours of the ends of the 32-bit range do not wrap.
    int64_t before = int64_t(first) - 1, after = int64_t(last) + 1;
    uint32_t from = 0, to = 0;
    while (from < x_count && x_list[from].last < before)
        ranges[to++] = x_list[from++];
    // With 1-3 and 8-9 listed, inserting 4-6 gives before 3 and after 7: 1-3 touches and is
    // absorbed, 8-9 is copied, and the list becomes 1-6, 8-9.
    QVPageRange joined{first, last};
    if (from < x_count && x_list[from].first <= after && x_list[from].first < joined.first)
        joined.first = x_list[from].first;
    while (from < x_count && x_list[from].first <= after) {
        if (x_list[from].last > joined.last) joined.last = x_list[from].last;
        from += 1;
    }
    ranges[to++] = joined;
    while (from < x_count)
        ranges[to++] = x_list[from++];
    QVMemoryDeallocate(x_list);
    x_list = ranges;
    x_count = to;
    return true;
}

bool QVRangeListContains(const QVPageRange* list, uint32_t count, int32_t value) {
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (value < list[middle].first)
            high = middle;
        else if (value <= list[middle].last)
            return true;
        else
            low = middle + 1;
    }
    return false;
}

void QVMaskBitRun(uint32_t mask, uint32_t& r_shift, uint32_t& r_width) {
    uint32_t shift = 0;
    // 0x00FF0000 gives shift 16 and width 8. The bound is tested first, since shifting a 32-bit
    // value by 32 is undefined.
    while (shift < 32 && (mask & (uint32_t(1) << shift)) == 0)
        shift += 1;
    uint32_t width = 0;
    while (shift + width < 32 && (mask & (uint32_t(1) << (shift + width))) != 0)
        width += 1;
    r_shift = shift;
    r_width = width;
}

uint32_t QVPixelConvertToNative(uint32_t format, uint32_t pixel) {
    // 0x11223344 becomes 0x11443322 under code 1, 0x44112233 under code 2 and 0x44332211 under
    // code 3.
    switch (format) {
        case 0:
            return pixel;
        case 1:
            return (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
        case 2:
            return (pixel >> 8) | (pixel << 24);
        case 3:
            return (pixel >> 24) | ((pixel >> 8) & 0xFF00u) | ((pixel << 8) & 0xFF0000u) |
                   (pixel << 24);
        default:
            return 0;
    }
}

void QVTextSkipBlanks(const char*& x_text, uint32_t& x_remaining) {
    // The count is tested before the character is read, so nothing past the end is touched.
    while (x_remaining != 0 && (*x_text == ' ' || (*x_text >= '\t' && *x_text <= '\r'))) {
        x_text += 1;
        x_remaining -= 1;
    }
}

bool QVCharsetConvertBytesToUnicode(const void* bytes, uint32_t length, char16_t* buffer,
                                    uint32_t capacity, uint32_t& r_count, uint8_t charset) {
    r_count = 0;
    if (length == 0) return true;
    // Both conversions count in bytes.
    uint32_t byte_capacity = buffer == nullptr           ? 0
                             : capacity > UINT32_MAX / 2 ? UINT32_MAX - 1
                                                         : capacity * 2;
    if (charset == kQVCharsetUtf8) {
        r_count =
            QVUtf8ToUtf16(static_cast<const uint8_t*>(bytes), length, buffer, byte_capacity) / 2;
        return true;
    }
    if (!QVSystemCreate()) return false;
    uint32_t written = 0;
    // The system converts from the character set when the source is not UTF-16; the other
    // character set names the code page.
    bool converted =
        gQVSystem->TextConvert(bytes, length, buffer, byte_capacity, written, charset, charset);
    r_count = written / 2;
    return converted;
}

}  // extern "C"
