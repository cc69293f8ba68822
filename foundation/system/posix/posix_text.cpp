// The system layer's text services: POSIX consoles speak UTF-8, and a BSTR is laid out as COM
// lays it out (the byte length in 32 bits, the units, a zero unit) for code that expects one.
#include <cstring>

#include "foundation/string_convert.h"
#include "foundation/value.h"

extern "C" {

uint32_t QVSGetConsoleOutputCodePage(void) {
    return kQVCodePageUTF8;
}

// The COM layout: the byte length in 32 bits, the units, a zero unit.
char16_t* QVSBSTRAllocate(const char16_t* wstring) {
    size_t count = 0;
    if (wstring != nullptr)
        while (wstring[count] != 0)
            ++count;
    if (count * sizeof(char16_t) > UINT32_MAX) return nullptr;
    void* block;
    if (!QVMemoryAllocate(sizeof(uint32_t) + (count + 1) * sizeof(char16_t), block)) return nullptr;
    uint32_t bytes = uint32_t(count * sizeof(char16_t));
    std::memcpy(block, &bytes, sizeof bytes);
    char16_t* units = reinterpret_cast<char16_t*>(static_cast<char*>(block) + sizeof bytes);
    if (count != 0) std::memcpy(units, wstring, count * sizeof(char16_t));
    units[count] = 0;
    return units;
}

void QVSBSTRFree(char16_t* bstr) {
    if (bstr != nullptr) QVMemoryDeallocate(reinterpret_cast<char*>(bstr) - sizeof(uint32_t));
}

}  // extern "C"
