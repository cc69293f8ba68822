// Start-up and shut-down of the system layer, and the thread's last system error.
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

extern "C" {

// The steps run left to right and stop at the first that fails, so a later part never starts
// without the earlier ones.
bool QVSInitialize(void) {
    return QVSCommandLineInitialize() && QVSFileInitialize() && QVSStreamsInitialize() &&
           QVSLibraryInitialize();
}

// Takes the parts down in the reverse of the start-up order; the cached standard streams go before
// the stream layer they belong to.
void QVSFinalize(void) {
    QVSLibraryFinalize();
    QVSStandardStreamsFinalize();
    QVSStreamsFinalize();
    QVSFileFinalize();
    QVSCommandLineFinalize();
}

void QVSErrorReset(void) {
    QVSPlatformSetLastError(0);
}

uint32_t QVSErrorGetCode(void) {
    return QVSPlatformGetLastError();
}

bool QVSErrorGetDescription(uint32_t, QVStringRef& r_description) {
    QVSSystemError code = QVSPlatformGetLastError();
    if (code != 0) {
        bool has_text;
        QVStringRef text;
        if (!QVSPlatformCopyErrorText(code, has_text, text)) return false;
        if (has_text) {
            r_description = text;
            return true;
        }
    }
    // With no error pending, or a code the system has no text for, the call still succeeds and
    // gives the empty string.
    return QVStringCopy(kQVEmptyString, r_description);
}

}  // extern "C"
