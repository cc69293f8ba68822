// Comma-separated integers read from the native form of a string.
#include "engine/exec/number_lists.h"

#include <memory>
#include <new>

#include "foundation/convert.h"
#include "foundation/string.h"

namespace {

// Reads `count` integers separated by single commas, covering the whole text.
bool ReadIntegers(QVStringRef string, uint32_t count, int32_t* r_values) {
    uint32_t length = QVStringGetLength(string);
    // An empty text still gets one byte, so a null pointer here means only that memory ran out;
    // the caller sees that as the same false as malformed text.
    std::unique_ptr<char[]> chars(new (std::nothrow) char[length != 0 ? length : 1]);
    if (chars == nullptr) return false;
    QVStringGetNativeChars(string, QVRange{0, length}, chars.get());
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) {
            // Every integer after the first needs a comma right where the last one ended, so "7"
            // read as a pair fails here with offset 1 equal to the length.
            if (offset >= length || chars[offset] != ',') return false;
            ++offset;
        }
        uint32_t rest;
        // The integer grammar stops at a comma; without one it consumes the rest.
        uint32_t end = offset;
        while (end < length && chars[end] != ',')
            ++end;
        // The parser has to use up the whole stretch before the comma; anything left over in it
        // refuses the text.
        if (!QVTextParseInteger(chars.get() + offset, end - offset, false, r_values[i], rest) ||
            rest != end - offset)
            return false;
        offset = end;
    }
    // With count 2, "1,2" ends at offset 3 of 3 and passes, while "1,2,3" stops at offset 3 of 5
    // and fails.
    return offset == length;
}

// Tested before the casts below, which would turn 40000 into -25536.
bool FitsInt16(int32_t value) {
    return value >= INT16_MIN && value <= INT16_MAX;
}

}  // namespace

extern "C" {

bool QVStringToInt16Pair(QVStringRef string, int16_t& r_x, int16_t& r_y) {
    int32_t values[2];
    // The results are assigned only after both values pass, so a failure leaves the caller's
    // variables as they were.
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
    // All four are checked before the first is stored, so no partly filled quad gets out.
    for (int32_t value : values)
        if (!FitsInt16(value)) return false;
    r_a = int16_t(values[0]);
    r_b = int16_t(values[1]);
    r_c = int16_t(values[2]);
    r_d = int16_t(values[3]);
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

bool QVStringToInt32(QVStringRef string, int32_t& r_integer) {
    int32_t value;
    if (!ReadIntegers(string, 1, &value)) return false;
    r_integer = value;
    return true;
}

}  // extern "C"
