// Native character views over C strings and data.
#include <cstdlib>
#include <cstring>

#include "engine/script/number_scan.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Folds only A to Z, so 'Q' becomes 'q' while bytes outside that range, accented letters included,
// stay as they are.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

}  // namespace

template <>
void QVCharsView<char>::SetCString(const char* text) {
    // The view borrows the text, which must outlive it. Null gives an empty view.
    chars = text;
    length = text != nullptr ? uint32_t(std::strlen(text)) : 0;
}

template <>
bool QVCharsView<char>::AssignCString(const char* text) {
    SetCString(text);
    return true;
}

template <>
void QVCharsView<char>::SetData(QVDataRef data) {
    chars = reinterpret_cast<const char*>(QVDataGetBytePtr(data));
    length = QVDataGetLength(data);
}

template <>
bool QVCharsView<char>::CreateString(QVStringRef& r_string) const {
    return QVStringCreateWithNativeChars(chars, length, r_string);
}

template <>
char* QVCharsView<char>::CloneCString() const {
    void* block = nullptr;
    // Widening before adding one keeps room for the terminator without wrapping at the largest
    // 32-bit length, where size_t is 64 bits.
    if (!QVMemoryAllocate(size_t(length) + 1, block)) return nullptr;
    char* copy = static_cast<char*>(block);
    // An empty view may hold null, which memcpy must not be given.
    if (length != 0) std::memcpy(copy, chars, length);
    copy[length] = '\0';
    return copy;
}

template <>
bool QVCharsView<char>::EqualsCaseless(QVCharsView other) const {
    if (length != other.length) return false;
    if (chars == other.chars) return true;
    for (uint32_t i = 0; i < length; ++i)
        if (FoldAscii(chars[i]) != FoldAscii(other.chars[i])) return false;
    return true;
}

template <>
bool QVCharsView<char>::SkipToChar(const char*& x_chars, uint32_t& x_length, uint16_t character,
                                   bool wide) {
    uint32_t unit = wide ? 2 : 1;
    // The length counts bytes. For wide text of 5 bytes, offsets 0 and 2 are tried and the odd
    // last byte is ignored.
    for (uint32_t offset = 0; offset + unit <= x_length; offset += unit) {
        uint16_t value;
        if (wide)
            std::memcpy(&value, x_chars + offset, 2);
        else
            value = uint8_t(x_chars[offset]);
        if (value == character) {
            // Stops on the match, not past it. A miss leaves both arguments unchanged.
            x_chars += offset;
            x_length -= offset;
            return true;
        }
    }
    return false;
}
