// The byte vectors of stream_vectors.txt (made by stream_vectors.py beside it) and a memory
// writer whose bytes a test compares with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/platform/io_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

// The cases of a byte-vector table: each line a name and its bytes as hex pairs, or XX*N for N
// copies of byte XX.
inline std::map<std::string, std::string> ReadByteVectors(const std::string& path) {
    std::map<std::string, std::string> table;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name, token, bytes;
        words >> name;
        while (words >> token) {
            size_t star = token.find('*');
            if (star != std::string::npos) {
                char byte = char(std::strtoul(token.substr(0, 2).c_str(), nullptr, 16));
                bytes.append(std::strtoul(token.c_str() + star + 1, nullptr, 10), byte);
                continue;
            }
            for (size_t i = 0; i + 1 < token.size(); i += 2)
                bytes += char(std::strtoul(token.substr(i, 2).c_str(), nullptr, 16));
        }
        table[name] = bytes;
    }
    return table;
}

inline const std::map<std::string, std::string>& StreamVectors() {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "stream_vectors.txt");
    }();
    return vectors;
}

// The bytes of a case; a missing case fails the test.
inline std::string Vector(const std::string& name) {
    auto found = StreamVectors().find(name);
    EXPECT_NE(found, StreamVectors().end()) << name;
    return found == StreamVectors().end() ? std::string() : found->second;
}

inline std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < 96; ++i) {
        out += kDigits[uint8_t(bytes[i]) >> 4];
        out += kDigits[uint8_t(bytes[i]) & 15];
        out += ' ';
    }
    if (bytes.size() > 96) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// A growable memory handle, closed when the test is done with it.
class MemoryWriter {
public:
    MemoryWriter() : handle_(QVIOCreateMemoryWriter()) {}
    ~MemoryWriter() { QVIOClose(handle_); }
    QVIOHandle* Get() const { return handle_; }
    std::string Bytes() const {
        return std::string(static_cast<const char*>(handle_->GetBuffer()),
                           size_t(handle_->GetLength()));
    }

private:
    QVIOHandle* handle_;
};

// A reader over a copy of the bytes.
class MemoryReader {
public:
    explicit MemoryReader(std::string bytes)
        : bytes_(std::move(bytes)), handle_(QVIOCreateMemoryReader(bytes_.data(), bytes_.size())) {}
    ~MemoryReader() { QVIOClose(handle_); }
    QVIOHandle* Get() const { return handle_; }
    bool AtEnd() const { return handle_->IsAtEnd(); }

private:
    std::string bytes_;
    QVIOHandle* handle_;
};

// A name and a string of native characters, for the keys and values of stored arrays.
inline QVAutoNameRef NativeName(const char* text) {
    QVAutoNameRef name;
    EXPECT_TRUE(QVNameCreateWithNativeChars(text, std::strlen(text), name.Out()));
    return name;
}

inline QVAutoStringRef NativeString(const std::string& text) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
    return string;
}
