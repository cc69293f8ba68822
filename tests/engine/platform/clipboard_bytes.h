// Bytes, texts and DIB headers for the clipboard tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

// Turns the engine's data and strings into std::string and back, so that tests compare whole
// blocks at once; a null reference reads as "(none)", which keeps it apart from empty data.
inline std::string Bytes(QVDataRef data) {
    if (data == nullptr) return "(none)";
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

inline std::string Utf8(QVStringRef text) {
    if (text == nullptr) return "(none)";
    QVAutoDataRef bytes;
    if (!QVStringEncode(text, kQVStringEncodingUTF8, false, bytes.Out())) return "(no memory)";
    return Bytes(bytes);
}

// The caller owns the reference. A failed creation marks the test as failed but does not stop it.
inline QVDataRef MakeData(const std::string& bytes) {
    QVDataRef data = nullptr;
    EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

inline std::string Utf16(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Low byte first on any host: 0x0409 gives 09 04 00 00.
inline std::string Le32(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// A DIB header of the size, bit depth, compression and colours used, padded to its size.
inline std::string DIBHeader(uint32_t size, uint16_t bits, uint32_t compression, uint32_t used) {
    std::string header = Le32(size) + Le32(2) + Le32(2) + std::string("\x01\0", 2) +
                         std::string{char(bits), 0} + Le32(compression) + std::string(12, '\0') +
                         Le32(used) + Le32(0);
    // The fields above take 40 bytes, so a size of 124 appends 84 zeros.
    header.resize(size, '\0');
    return header;
}
