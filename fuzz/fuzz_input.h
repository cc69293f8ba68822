// What the fuzz targets share: the foundation started once for the process, and the fuzzer's
// bytes read as texts of each kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/foundation.h"

// Starts the foundation on the first input; a target cannot go on without it.
inline void FuzzStartFoundation() {
    static const bool started = QVInitialize();
    if (!started) std::abort();
}

// The bytes as UTF-8 (invalid sequences as the decoder replaces them).
inline std::u16string FuzzUtf8Units(const uint8_t* data, size_t size) {
    auto bytes = reinterpret_cast<const char*>(data);
    std::u16string units(QVUTF8ToUTF16Units(bytes, size, nullptr, 0), u'\0');
    QVUTF8ToUTF16Units(bytes, size, units.data(), units.size());
    return units;
}

// Pairs of bytes as little-endian UTF-16 code units; an odd last byte is dropped.
inline std::u16string FuzzUtf16Units(const uint8_t* data, size_t size) {
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    return units;
}

// A string of the bytes: UTF-8 text, native text or UTF-16 as the selector chooses; null when
// memory ran out.
inline QVStringRef FuzzCreateString(uint8_t selector, const uint8_t* data, size_t size) {
    // A creator that fails leaves the string null, which is checked below.
    QVStringRef string = nullptr;
    switch (selector % 3) {
        case 0: {
            std::u16string units = FuzzUtf8Units(data, size);
            (void)QVStringCreateWithChars(units.data(), units.size(), string);
            break;
        }
        case 1:
            (void)QVStringCreateWithNativeChars(reinterpret_cast<const char*>(data), size, string);
            break;
        default: {
            std::u16string units = FuzzUtf16Units(data, size);
            (void)QVStringCreateWithChars(units.data(), units.size(), string);
            break;
        }
    }
    if (string == nullptr) QVErrorReset();
    return string;
}

// Splits the input at its first byte of the separator: the part before and the part after.
struct FuzzSplit {
    FuzzSplit(const uint8_t* data, size_t size, uint8_t separator) {
        size_t at = 0;
        while (at < size && data[at] != separator)
            ++at;
        head = data;
        head_size = at;
        tail = data + (at < size ? at + 1 : size);
        tail_size = size - (at < size ? at + 1 : size);
    }
    const uint8_t* head;
    size_t head_size;
    const uint8_t* tail;
    size_t tail_size;
};
