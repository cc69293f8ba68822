// Tests on file paths and urls, and joining a folder with a path, shared by what resolves the
// files of images, players and builder-language resources. Paths use "/" as separator; a
// Windows drive is a letter and a colon. Characters are compared in the native form.
#pragma once

#include "foundation/value.h"

extern "C" {

// Begins with "http://", "https://" or "ftp://", caselessly.
[[nodiscard]] bool QVPathIsURL(QVStringRef path);
[[nodiscard]] bool QVPathBeginsWithSlash(QVStringRef path);
// The second character is ":" (the first is not looked at).
[[nodiscard]] bool QVPathHasDriveColon(QVStringRef path);
[[nodiscard]] bool QVPathIsAbsolute(QVStringRef path);
// Ends in "/", or is exactly a drive ("c:").
[[nodiscard]] bool QVPathIsFolderEnd(QVStringRef path);
// The folder and the path with exactly one "/" between them, none after a bare drive; an empty
// side gives a copy of the other. False only when a string operation fails.
[[nodiscard]] bool QVPathJoin(QVStringRef folder, QVStringRef path, QVStringRef& r_joined);

}  // extern "C"
