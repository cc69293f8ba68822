// Comma-separated integers read from the native form of a string.
#include "engine/script/number_lists.h"

#include <memory>
#include <new>

#include "engine/script/number_scan.h"
#include "foundation/string.h"

namespace {

// Reads `count` integers separated by commas (blanks around them allowed), fractions rounded,
// covering all `length` characters.
bool ReadIntegers(const char* chars, uint32_t length, uint32_t count, int32_t* r_values) {
    const char* text = chars;
    uint32_t rest = length;
    for (uint32_t i = 0; i < count; ++i) {
        bool last = i + 1 == count;
        const char* start = text;
        bool ok;
        // The last number gets no delimiter, so a comma after it makes the read fail. The slot is
        // written even when the scan fails, so callers pass a local array and copy from it only on
        // success.
        r_values[i] = QVTextScanInteger(text, rest, last ? 0 : ',', true, false, ok);
        if (!ok) return false;
        if (last) return rest == 0;
        // The comma must have been taken, and a number must follow it.
        const char* back = text;
        // The scan has already moved past the comma and the blanks behind it, so the check walks
        // back. For "3.6, 4" the cursor stands at "4", steps back over the blank and finds the
        // comma. For "1 2" it finds "1" and the read fails, since a blank ends a number too.
        while (back > start && QVCharIsBlank(back[-1]))
            --back;
        if (back == start || back[-1] != ',' || rest == 0) return false;
    }
    return true;
}

bool ReadIntegers(QVStringRef string, uint32_t count, int32_t* r_values) {
    uint32_t length;
    std::unique_ptr<char[]> chars = QVStringCopyNativeText(string, length);
    return chars != nullptr && ReadIntegers(chars.get(), length, count, r_values);
}

// Where a point list breaks between segments.
constexpr QVPoint kBreakPoint = {-32768, -32768};

bool FitsInt16(int32_t value) {
    return value >= INT16_MIN && value <= INT16_MAX;
}

}  // namespace

extern "C" {

bool QVStringToInt16Pair(QVStringRef string, int16_t& r_x, int16_t& r_y) {
    int32_t values[2];
    // The range is tested on the 32-bit values: "40000,1" fails instead of turning into -25536.
    // Hexadecimal text is a 32-bit pattern, so "0xFFFFFFFF" is -1 and fits, while "0xFFFF" is
    // 65535 and does not.
    if (!ReadIntegers(string, 2, values) || !FitsInt16(values[0]) || !FitsInt16(values[1]))
        return false;
    r_x = int16_t(values[0]);
    r_y = int16_t(values[1]);
    return true;
}

bool QVStringToInt16Quad(QVStringRef string, int16_t& r_a, int16_t& r_b, int16_t& r_c,
                         int16_t& r_d) {
    int32_t values[4];
    if (!ReadIntegers(string, 4, values)) return false;
    // All four are tested before the first output is assigned, so a failure leaves the caller's
    // values as they were.
    for (int32_t value : values)
        if (!FitsInt16(value)) return false;
    r_a = int16_t(values[0]);
    r_b = int16_t(values[1]);
    r_c = int16_t(values[2]);
    r_d = int16_t(values[3]);
    return true;
}

bool QVStringToInt32Pair(QVStringRef string, int32_t& r_x, int32_t& r_y) {
    int32_t values[2];
    if (!ReadIntegers(string, 2, values)) return false;
    r_x = values[0];
    r_y = values[1];
    return true;
}

bool QVStringToInt32Quad(QVStringRef string, int32_t& r_a, int32_t& r_b, int32_t& r_c,
                         int32_t& r_d) {
    int32_t values[4];
    if (!ReadIntegers(string, 4, values)) return false;
    r_a = values[0];
    r_b = values[1];
    r_c = values[2];
    r_d = values[3];
    return true;
}

bool QVStringToPointList(QVStringRef string, uint32_t& r_count, QVPoint*& r_points) {
    uint32_t length;
    std::unique_ptr<char[]> chars = QVStringCopyNativeText(string, length);
    // The outputs are not written here, nor when growing the array fails below.
    if (chars == nullptr) return false;
    QVPoint* points = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool all_good = true;
    uint32_t offset = 0;
    while (offset < length) {
        uint32_t end = offset;
        while (end < length && chars[end] != '\n')
            ++end;
        // A line that cannot be read keeps this value, so the array has one entry per line.
        QVPoint point = kBreakPoint;
        int32_t values[2];
        if (end == offset) {
            // An empty line: a break between segments, which the move command refuses.
            all_good = false;
        } else if (ReadIntegers(chars.get() + offset, end - offset, 2, values) &&
                   FitsInt16(values[0]) && FitsInt16(values[1])) {
            point = QVPoint{int16_t(values[0]), int16_t(values[1])};
        } else {
            all_good = false;
        }
        if (count == capacity) {
            // The room goes 16, 32, 64 and so on. An empty text never gets here and answers true
            // with a null array and a count of 0.
            uint32_t grown = capacity != 0 ? capacity * 2 : 16;
            void* block;
            bool ok = points == nullptr
                          ? QVMemoryAllocate(size_t(grown) * sizeof(QVPoint), block)
                          : QVMemoryReallocate(points, size_t(grown) * sizeof(QVPoint), block);
            if (!ok) {
                // The points read so far still belong to this function when growing fails.
                QVMemoryDeallocate(points);
                return false;
            }
            points = static_cast<QVPoint*>(block);
            capacity = grown;
        }
        points[count++] = point;
        // Steps over the line feed. For "1,2\n" the end is 3 and the offset becomes 4, the length,
        // so no empty line follows.
        offset = end + 1;
    }
    r_count = count;
    r_points = points;
    return all_good;
}

}  // extern "C"
