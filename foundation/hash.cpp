// The hash functions shared by every kind. The multiplicative constant is 2654435761.
#include <cmath>

#include "foundation/value.h"

namespace {

constexpr uint32_t kK = 2654435761u;
constexpr uint32_t kFNVOffset = 0x811C9DC5u;
constexpr uint32_t kFNVPrime = 16777619u;
// kFNVPrime squared modulo 2^32: one native byte hashes like the code unit of the same value.
constexpr uint32_t kFNVPrimeSquared = 637696617u;
static_assert(uint32_t(uint64_t(kFNVPrime) * kFNVPrime) == kFNVPrimeSquared);

uint32_t Low32(uint64_t v) {
    return uint32_t(v);
}
uint32_t High32(uint64_t v) {
    return uint32_t(v >> 32);
}

}  // namespace

extern "C" {

uint32_t QVHashBool(bool value) {
    return value ? 1 : 0;
}

uint32_t QVHashInteger(int32_t value) {
    // abs() of INT32_MIN is taken in unsigned arithmetic.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    return magnitude * kK;
}

uint32_t QVHashUInteger(uint32_t value) {
    return value * kK;
}

uint32_t QVHashUInt64(uint64_t value) {
    return Low32(value) * kK + High32(value) * kK;
}
uint32_t QVHashUSize(uint64_t value) {
    return QVHashUInt64(value);
}

uint32_t QVHashInt64(int64_t value) {
    uint64_t magnitude = value < 0 ? 0ull - uint64_t(value) : uint64_t(value);
    return QVHashUInt64(magnitude);
}
uint32_t QVHashSize(int64_t value) {
    return QVHashInt64(value);
}

uint32_t QVHashPointer(const void* pointer) {
    return QVHashUInt64(uint64_t(reinterpret_cast<uintptr_t>(pointer)));
}

uint32_t QVHashDouble(double value) {
    double m = std::fabs(value);
    double r = std::floor(m + 0.5);
    double i_real = std::fmod(r, 4294967295.0);
    double f_real = (r - m) * 4294967295.0;
    // Truncation to 64 bits is only defined for finite values in range; others hash as 0.
    auto truncate = [](double x) -> int64_t {
        if (!(x > -9.2e18 && x < 9.2e18)) return 0;
        return int64_t(x);
    };
    int64_t i = truncate(i_real);
    int64_t f = truncate(f_real);
    return Low32(uint64_t(i)) * kK + Low32(uint64_t(f));
}

uint32_t QVHashBytesStream(uint32_t seed, const void* bytes, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    for (size_t n = 0; n < count; ++n) {
        h = (h << 4) + p[n];
        uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

uint32_t QVHashBytes(const void* bytes, size_t count) {
    return QVHashBytesStream(0, bytes, count);
}
uint32_t QVHashBytesSpan(QVSpan bytes) {
    return QVHashBytes(bytes.pointer, bytes.length);
}
uint32_t QVHashBytesStreamSpan(uint32_t seed, QVSpan bytes) {
    return QVHashBytesStream(seed, bytes.pointer, bytes.length);
}

uint32_t QVHashNativeChars(const char* chars, size_t count) {
    uint32_t h = kFNVOffset;
    for (size_t n = 0; n < count; ++n)
        h = (h ^ uint8_t(chars[n])) * kFNVPrimeSquared;
    return h;
}
uint32_t QVHashNativeCharsSpan(QVSpan chars) {
    return QVHashNativeChars(static_cast<const char*>(chars.pointer), chars.length);
}

uint32_t QVHashChars(const char16_t* chars, size_t count) {
    uint32_t h = kFNVOffset;
    for (size_t n = 0; n < count; ++n) {
        uint16_t u = chars[n];
        // A zero high byte leaves the second xor out: one multiplication by the square.
        if ((u >> 8) == 0) {
            h = (h ^ u) * kFNVPrimeSquared;
            continue;
        }
        h = (h ^ (u & 0xFFu)) * kFNVPrime;
        h = (h ^ (u >> 8)) * kFNVPrime;
    }
    return h;
}
uint32_t QVHashCharsSpan(QVSpan chars) {
    return QVHashChars(static_cast<const char16_t*>(chars.pointer), chars.length);
}

}  // extern "C"
