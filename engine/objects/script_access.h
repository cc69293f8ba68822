// Native libraries named by scripts and the engine's folders; "./" paths of libraries resolve
// through the dispatcher's library mapping and the engine folder.
#pragma once

#include "foundation/string.h"
#include "foundation/system/system.h"

extern "C" {

// A path that does not begin "./" comes back as it is; otherwise the rest is looked up in the
// library mapping (the path itself without a mapping), a "./" value is placed after the engine
// folder, and the whole is resolved. False when the resolution fails.
[[nodiscard]] bool QVPathResolveLibraryRelative(QVStringRef path, QVStringRef& r_path);
// The library of the path, ".dll" (".so" off Windows) added to a leaf without "."; none on any
// failure, no error left pending.
QVSLibraryRef QVLibraryLoad(QVStringRef path);
// The UTF-8 name, then "./" and the name.
QVSLibraryRef QVLibraryLoadByCName(const char* name);
void* QVLibraryLookupSymbol(QVSLibraryRef library, QVStringRef name);
void* QVLibraryLookupSymbolByCName(QVSLibraryRef library, const char* name);
// Nothing for none.
void QVLibraryRelease(QVSLibraryRef library);
// A new QVMemoryAllocate block with the library's native path in UTF-8, or none.
char* QVLibraryGetPathAsUtf8(QVSLibraryRef library);

// The special folder "resources" when asked for, else the folder of the default stack's file or
// of its main stack's; empty when nothing gives one.
[[nodiscard]] bool QVEngineGetResourcesFolder(bool special, QVStringRef& r_path);

}  // extern "C"
