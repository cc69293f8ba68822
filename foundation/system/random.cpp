// Cryptographic random bytes and reals, and the processor architecture's name.
#include <cmath>
#include <cstring>

#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

// Only the fraction bits matter: sign and exponent are dropped. frexp puts the mantissa in [0.5,
// 1), which 2m - 1 stretches to [0, 1); 3.0 is 0.75 * 4 and gives 0.5. The bits must not encode an
// infinity or NaN.
double QVSRandomRealFromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    value = std::fabs(value);
    // frexp gives a zero mantissa for zero, which would make -1.
    if (value == 0) return 0;
    int exponent;
    double mantissa = std::frexp(value, &exponent);
    return 2 * mantissa - 1;
}

extern "C" {

bool QVSRandomData(uint32_t count, QVDataRef& r_data) {
    QVDataRef data;
    if (!QVDataCreateMutable(count, data)) return false;
    if (count != 0 && !QVSPlatformRandomBytes(QVDataGetBytePtr(data), count)) {
        QVValueRelease(data);
        return false;
    }
    // A failed hand-over leaves the reference here, so it is released below.
    if (QVDataCopyAndRelease(data, r_data)) return true;
    QVValueRelease(data);
    return false;
}

double QVSRandomReal(void) {
    for (;;) {
        uint64_t bits;
        if (!QVSPlatformRandomBytes(&bits, sizeof bits)) {
            const uint64_t quiet_nan = 0xFFF8000000000000u;
            double nan;
            std::memcpy(&nan, &quiet_nan, sizeof nan);
            return nan;
        }
        double drawn;
        std::memcpy(&drawn, &bits, sizeof drawn);
        // An exponent of all ones, about one draw in 2048, is an infinity or NaN, for which frexp
        // gives no usable mantissa; such bits are drawn again.
        if (std::isfinite(drawn)) return QVSRandomRealFromBits(bits);
    }
}

bool QVSInfoGetArchitecture(QVStringRef& r_name) {
#if defined(__x86_64__) || defined(_M_X64)
    QVStringRef name = QVSTR("x86_64");
    return name != nullptr && QVStringCopy(name, r_name);
#else
#error "the system layer knows the name of no other processor architecture"
#endif
}

}  // extern "C"
