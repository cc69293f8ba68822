// The registry's neutral rules: its root names, the two ways a path splits, and the value
// types' names. The Windows system object reads and writes through them; the other systems
// have no registry.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/string.h"

struct QVRegistryRoot {
    const char16_t* name;
    // Which of the system's root keys (the row of the table, HKEY_CLASSES_ROOT first).
    uint32_t key;
    // The view flag added to the access rights of every operation (from Windows 5.1).
    uint32_t view;
};

// The root named (caselessly); null for a name in no row.
const QVRegistryRoot* QVRegistryFindRoot(const std::u16string& name);

struct QVRegistryPath {
    std::u16string root;
    // The key between the root and the value name (value split), or everything after the root
    // (key split).
    std::u16string key;
    std::u16string value;
    bool has_key = false;
    bool has_value = false;
};

// Root before the first "\", value name after the last, key between them (none when they are
// the same "\"); without any "\" neither key nor value name.
void QVRegistrySplitValuePath(const std::u16string& path, QVRegistryPath& r_path);
// Root before the first "\", key everything after it.
void QVRegistrySplitKeyPath(const std::u16string& path, QVRegistryPath& r_path);

extern "C" {

// The registry value type a name stands for (first match, caseless); 1 (string) otherwise.
uint32_t QVRegistryTypeFromName(QVStringRef name);
// The first name of a registry value type; the empty name for a type in no row.
const char* QVRegistryTypeName(uint32_t type);
// Whether values of the type are stored as text (the others as the bytes of data).
[[nodiscard]] bool QVRegistryTypeIsText(uint32_t type);

}  // extern "C"
