// The "/" path convention of the system layer: conversion to and from the system's form, the
// reserved device names and absolute paths.
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

namespace {

// Converts paths between the "/" form used by callers and the form the system takes, working on a
// UTF-16 copy held by QVSStringUnits. QVSFilePathToNative is the strict direction: it throws on an
// empty path, a control character or a backslash. QVSFilePathFromNative lets an empty path through
// and cuts the text at the first NUL. Both refuse reserved device names where
// kQVSReservesDeviceNames is set. QVSFilePathIsAbsolute converts first, so a path that cannot be
// converted fails there with the same error.
bool IsEitherSeparator(char16_t unit) {
    return unit == u'/' || unit == u'\\';
}

bool IsSystemSeparator(char16_t unit) {
    return unit == u'/' || (kQVSBackslashIsSeparator && unit == u'\\');
}

char16_t AsciiUpper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit;
}

bool IsAsciiLetter(char16_t unit) {
    return AsciiUpper(unit) >= u'A' && AsciiUpper(unit) <= u'Z';
}

// "CON", "PRN", "AUX", "NUL", "COM1"-"COM9", "LPT1"-"LPT9", any case.
bool IsDeviceStem(const char16_t* stem, uint32_t length) {
    char16_t upper[4];
    // This test must come first, because upper has room for four units.
    if (length != 3 && length != 4) return false;
    for (uint32_t i = 0; i < length; ++i)
        upper[i] = AsciiUpper(stem[i]);
    auto is = [&](const char16_t* name) {
        return upper[0] == name[0] && upper[1] == name[1] && upper[2] == name[2];
    };
    if (length == 3) return is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL");
    return (is(u"COM") || is(u"LPT")) && upper[3] >= u'1' && upper[3] <= u'9';
}

// Reads units through `at`, so that a query needs no buffer.
template <typename At>
bool IsReserved(uint32_t length, At at) {
    // A path with two leading separators, such as "//server/nul", is never reserved.
    if (length >= 2 && IsEitherSeparator(at(0)) && IsEitherSeparator(at(1))) return false;
    // Only the last component counts: "a/nul" is judged by "nul", but "nul/a" by "a".
    uint32_t start = length;
    while (start > 0 && !IsEitherSeparator(at(start - 1)))
        --start;
    if (start == length) return false;
    char16_t stem[4];
    uint32_t stem_length = 0;
    // The stem ends at the first dot, so "nul.txt" is as reserved as "nul". A fifth unit rules out
    // a device name and would not fit into stem.
    for (uint32_t i = start; i < length && at(i) != u'.'; ++i) {
        if (stem_length == 4) return false;
        stem[stem_length++] = at(i);
    }
    return IsDeviceStem(stem, stem_length);
}

bool UnitsAreReserved(const char16_t* units, uint32_t length) {
    return IsReserved(length, [units](uint32_t i) { return units[i]; });
}

}  // namespace

QVSStringUnits::~QVSStringUnits() {
    QVMemoryDeallocate(units_);
}

bool QVSStringUnits::Fetch(QVStringRef string) {
    uint32_t length = QVStringGetLength(string);
    void* block;
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // earlier units in place.
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), block)) return false;
    QVMemoryDeallocate(units_);
    units_ = static_cast<char16_t*>(block);
    length_ = QVStringGetChars(string, {0, length}, units_);
    units_[length_] = 0;
    return true;
}

// Unlike QVSFilePathFromNative this refuses nothing, so a message can show a path that the
// conversion would reject.
bool QVSFilePathCopyForMessage(QVStringRef native, QVStringRef& r_path) {
    if (!kQVSBackslashIsSeparator) return QVStringCopy(native, r_path);
    QVSStringUnits units;
    if (!units.Fetch(native)) return false;
    for (uint32_t i = 0; i < units.length(); ++i)
        if (units.units()[i] == u'\\') units.units()[i] = u'/';
    return QVStringCreateWithChars(units.units(), units.length(), r_path);
}

bool QVSFileThrowInvalidPath(QVStringRef path) {
    return QVErrorCreateAndThrow(kQVSFileInvalidPathErrorTypeInfo, "path", path, nullptr);
}

extern "C" {

// Answers alike on all platforms, since kQVSReservesDeviceNames is consulted by the conversions
// and not here.
bool QVSFilePathIsReservedDeviceName(QVStringRef path) {
    return IsReserved(QVStringGetLength(path),
                      [path](uint32_t i) { return QVStringGetCharAtIndex(path, i); });
}

bool QVSFilePathToNative(QVStringRef path, QVStringRef& r_native) {
    QVSStringUnits units;
    if (!units.Fetch(path)) return false;
    if (units.length() == 0) return QVSFileThrowInvalidPath(path);
    bool changed = false;
    for (uint32_t i = 0; i < units.length(); ++i) {
        char16_t& unit = units.units()[i];
        // The range below 0x20 includes NUL, so the native path cannot end early in a C call. A
        // backslash is refused even where it is an ordinary character.
        if (unit < 0x20 || unit == u'\\') return QVSFileThrowInvalidPath(path);
        if (unit == u'/' && kQVSNativeSeparator != u'/') {
            unit = kQVSNativeSeparator;
            changed = true;
        }
    }
    if (kQVSReservesDeviceNames && UnitsAreReserved(units.units(), units.length()))
        return QVSFileThrowInvalidPath(path);
    if (!changed) return QVStringCopy(path, r_native);
    return QVStringCreateWithChars(units.units(), units.length(), r_native);
}

bool QVSFilePathFromNative(QVStringRef native, QVStringRef& r_path) {
    QVSStringUnits units;
    if (!units.Fetch(native)) return false;
    if (units.length() == 0) return QVStringCopy(native, r_path);
    if (kQVSReservesDeviceNames && UnitsAreReserved(units.units(), units.length()))
        return QVSFileThrowInvalidPath(native);
    uint32_t length = 0;
    while (length < units.length() && units.units()[length] != 0)
        ++length;
    // Where a backslash does not separate, it is part of a name and stays as it is.
    for (uint32_t i = 0; i < length; ++i)
        if (IsSystemSeparator(units.units()[i])) units.units()[i] = u'/';
    return QVStringCreateWithChars(units.units(), length, r_path);
}

// False means either that the path is not absolute or that the conversion failed, as it does for
// an empty path.
bool QVSFilePathIsAbsolute(QVStringRef path) {
    QVStringRef native;
    if (!QVSFilePathToNative(path, native)) return false;
    QVSStringUnits units;
    bool fetched = units.Fetch(native);
    // The units are a copy, so the native string can go before the result of Fetch is examined.
    QVValueRelease(native);
    if (!fetched) return false;
    const char16_t* u = units.units();
    uint32_t length = units.length();
    if (length == 0) return false;
    if (IsSystemSeparator(u[0])) return true;
    // The length test protects the read of u[2]. "C:/" is absolute, while "C:" and "C:x" are not.
    if (!kQVSHasDriveLetters || length <= 2) return false;
    return IsAsciiLetter(u[0]) && u[1] == u':' && IsSystemSeparator(u[2]);
}

}  // extern "C"
