// The clipboards of Windows.
#include "engine/platform/clipboard.h"

#include "engine/platform/local_clipboard.h"

extern "C" {

QVPlatformClipboard* QVPlatformCreateSystemClipboard(void) {
    // STAND-IN(platform): the OLE clipboard; until then copy and paste stay within the program.
    return QVLocalClipboardCreate();
}

QVPlatformClipboard* QVPlatformCreateLocalClipboard(void) {
    return QVLocalClipboardCreate();
}

}  // extern "C"
