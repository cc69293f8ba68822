/*
 * Reads a whole file into memory and turns its bytes into UTF-16 units, choosing the encoding by
 * the first bytes.
 */
#include "apps/common/script_file.h"

#include <cstdint>
#include <cstdio>

#include "foundation/native.h"

bool ReadFileBytes(const char* path, std::string& r_bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t count;
    // A count of 0 means the end or an error; ferror tells them apart afterwards.
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        r_bytes.append(buffer, count);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

namespace {

std::u16string Decode(const std::string& bytes) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        // The two mark bytes are left out; bytes 41 00 give 0x0041, and an odd last byte is
        // dropped.
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = char16_t(uint8_t(bytes[2 + 2 * i]) | uint8_t(bytes[3 + 2 * i]) << 8);
        return units;
    }
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const char* data = bytes.data() + start;
    size_t size = bytes.size() - start;
    // The first call has no buffer and only counts the units; the second fills them in.
    std::u16string units(QVUTF8ToUTF16Units(data, size, nullptr, 0), u'\0');
    QVUTF8ToUTF16Units(data, size, units.data(), units.size());
    return units;
}

}  // namespace

bool ReadScriptFile(const char* path, std::u16string& r_units) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    r_units = Decode(bytes);
    return true;
}
