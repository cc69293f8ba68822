// Random bytes from the operating system's cryptographic generator.
#include <sys/random.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"

namespace {

// Up to `count` bytes; the number given, or -1 with errno set.
ssize_t Draw(unsigned char* buffer, size_t count) {
#if defined(__linux__)
    return getrandom(buffer, count, 0);
#else
    // getentropy gives at most 256 bytes a call, and all of them.
    size_t piece = count < 256 ? count : 256;
    return getentropy(buffer, piece) == 0 ? ssize_t(piece) : -1;
#endif
}

}  // namespace

bool QVSPlatformRandomBytes(void* buffer, size_t count) {
    auto next = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ssize_t drawn = Draw(next, count);
        if (drawn < 0) {
            if (errno == EINTR) continue;
            QVStringRef reason = QVSTR("Failed to generate random data");
            return reason != nullptr && QVErrorThrowGeneric(reason);
        }
        next += drawn;
        count -= size_t(drawn);
    }
    return true;
}
