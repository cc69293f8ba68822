// Random bytes from the operating system's cryptographic generator.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"

bool QVSPlatformRandomBytes(void* buffer, size_t count) {
    auto next = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // getentropy gives at most 256 bytes a call.
        size_t piece = count < 256 ? count : 256;
        if (getentropy(next, piece) != 0) {
            if (errno == EINTR) continue;
            QVStringRef reason = QVSTR("Failed to generate random data");
            return reason != nullptr && QVErrorThrowGeneric(reason);
        }
        next += piece;
        count -= piece;
    }
    return true;
}
