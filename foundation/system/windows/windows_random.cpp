// Random bytes from the system's preferred cryptographic generator, which needs no context of
// its own: each draw is independent of every other.
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/windows/windows_system.h"

#include <bcrypt.h>

bool QVSPlatformRandomBytes(void* buffer, size_t count) {
    auto next = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // One request fills at most a ULONG's worth.
        ULONG piece = count > 0x7FFFFFFFu ? 0x7FFFFFFFu : ULONG(count);
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, next, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            QVStringRef reason = QVSTR("Failed to generate random data");
            return reason != nullptr && QVErrorThrowGeneric(reason);
        }
        next += piece;
        count -= piece;
    }
    return true;
}
