// The private font files of the process.
#include <new>

#include "foundation/string.h"
#include "graphics/font.h"

namespace {

QVStringRef* sFiles = nullptr;
uint32_t sCount = 0;
uint32_t sCapacity = 0;

uint32_t Find(QVStringRef path) {
    for (uint32_t i = 0; i < sCount; ++i)
        if (QVStringIsEqualTo(sFiles[i], path, kQVStringCompareExact)) return i;
    return sCount;
}

}  // namespace

extern "C" {

bool QVGFontAddFontFile(QVStringRef path) {
    if (path == nullptr) return false;
    if (Find(path) != sCount) return true;
    if (sCount == sCapacity) {
        uint32_t capacity = sCapacity == 0 ? 4 : sCapacity * 2;
        auto* grown = new (std::nothrow) QVStringRef[capacity];
        if (grown == nullptr) return false;
        for (uint32_t i = 0; i < sCount; ++i)
            grown[i] = sFiles[i];
        delete[] sFiles;
        sFiles = grown;
        sCapacity = capacity;
    }
    QVStringRef copy = nullptr;
    if (!QVStringCopy(path, copy)) return false;
    sFiles[sCount++] = copy;
    return true;
}

bool QVGFontRemoveFontFile(QVStringRef path) {
    uint32_t index = path != nullptr ? Find(path) : sCount;
    if (index == sCount) return false;
    QVValueRelease(sFiles[index]);
    for (uint32_t i = index + 1; i < sCount; ++i)
        sFiles[i - 1] = sFiles[i];
    sCount -= 1;
    if (sCount == 0) {
        delete[] sFiles;
        sFiles = nullptr;
        sCapacity = 0;
    }
    return true;
}

uint32_t QVGFontGetFontFileCount(void) {
    return sCount;
}

}  // extern "C"
