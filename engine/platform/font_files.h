// The font files scripts loaded ("start using font file"): one list, newest first, each file
// made available through the display for this process or, globally, for every program.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVDisplay;

struct QVLoadedFontFile {
    QVLoadedFontFile* next;
    // One reference held.
    QVStringRef path;
    // Made available to every program, not only to the engine.
    bool globally;
};

extern "C" {

extern QVLoadedFontFile* gQVLoadedFontList;
// After a file was loaded or unloaded the engine's client hears that the font files changed.

// Loads the file through the display unless it is loaded with the flag already (a file loaded
// with the other flag is unloaded first); false when the display refuses.
[[nodiscard]] bool QVFontLoadFile(QVDisplay& display, QVStringRef path, bool globally);
// Unloads the file with the flag it was loaded with; a file not loaded gives true. False when
// the display refuses, and the file stays in the list.
[[nodiscard]] bool QVFontUnloadFile(QVDisplay& display, QVStringRef path, bool no_refresh);
// The paths, newest first, one a line.
[[nodiscard]] bool QVFontListLoadedFiles(QVStringRef& r_paths);
// Every file unloaded through the display (at engine close), without refreshing.
void QVFontUnloadAllFiles(QVDisplay& display);
// The list emptied without asking the display (at engine initialisation).
void QVFontFilesReset(void);

}  // extern "C"
