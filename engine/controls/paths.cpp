/*
 * Classifies path and url strings by a few characters at their start or end, and joins a folder
 * with a path. The tests read through LengthOf, which counts a null string as empty, and At, which
 * needs an index below that length, so the length is tested before a character is fetched.
 * QVPathJoin settles the empty cases first and then uses the same helpers to place the separator.
 */
#include "engine/controls/paths.h"

#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

uint32_t LengthOf(QVStringRef path) {
    return path != nullptr ? QVStringGetLength(path) : 0;
}

char At(QVStringRef path, uint32_t index) {
    return QVStringGetNativeCharAtIndex(path, index);
}

}  // namespace

extern "C" {

bool QVPathIsURL(QVStringRef path) {
    if (path == nullptr) return false;
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (QVStringBeginsWithCString(path, scheme, kQVStringCompareCaseless)) return true;
    return false;
}

bool QVPathBeginsWithSlash(QVStringRef path) {
    return LengthOf(path) > 0 && At(path, 0) == '/';
}

bool QVPathHasDriveColon(QVStringRef path) {
    return LengthOf(path) >= 2 && At(path, 1) == ':';
}

bool QVPathIsAbsolute(QVStringRef path) {
    return QVPathBeginsWithSlash(path) || QVPathHasDriveColon(path);
}

bool QVPathIsFolderEnd(QVStringRef path) {
    uint32_t length = LengthOf(path);
    if (length == 0) return false;
    return At(path, length - 1) == '/' || (length == 2 && At(path, 1) == ':');
}

bool QVPathJoin(QVStringRef folder, QVStringRef path, QVStringRef& r_joined) {
    uint32_t path_length = LengthOf(path);
    if (path_length == 0)
        return QVStringCopy(folder != nullptr ? folder : kQVEmptyString, r_joined);
    if (LengthOf(folder) == 0) return QVStringCopy(path, r_joined);
    uint32_t slashes = 0;
    while (slashes < path_length && At(path, slashes) == '/')
        slashes += 1;
    QVAutoStringRef joined;
    if (!QVStringMutableCopy(folder, joined.Out())) return false;
    if (!QVPathIsFolderEnd(folder)) {
        // One of the path's own slashes can serve as the separator: "a" with "//b" has two, skips
        // one and gives "a/b", while "a" with "b" gets one appended.
        if (slashes > 0)
            slashes -= 1;
        else if (!QVStringAppendNativeChar(joined, '/'))
            return false;
    }
    if (!QVStringAppendSubstring(joined, path, QVRange{slashes, path_length - slashes}))
        return false;
    return QVStringCopy(joined, r_joined);
}

}  // extern "C"
