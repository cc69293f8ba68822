/*
 * Answers registry questions from two constant tables and by cutting path texts, without touching
 * a registry. Root and type names are found by a caseless walk from the top of their table, so row
 * order decides between rows that share a value. The path splitters only cut text: they do not
 * check that the root they return is a known one, which is left to QVRegistryFindRoot.
 */
#include "engine/platform/registry.h"

#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"

namespace {

const QVRegistryRoot kRoots[] = {
    {u"HKEY_CLASSES_ROOT", 0, 0},       {u"HKEY_CURRENT_USER", 1, 0},
    {u"HKEY_LOCAL_MACHINE", 2, 0},      {u"HKEY_LOCAL_MACHINE_32", 2, 512},
    {u"HKEY_LOCAL_MACHINE_64", 2, 256}, {u"HKEY_USERS", 3, 0},
    {u"HKEY_PERFORMANCE_DATA", 4, 0},   {u"HKEY_CURRENT_CONFIG", 5, 0},
    {u"HKEY_DYN_DATA", 6, 0},
};

struct RegistryType {
    const char* name;
    uint32_t type;
};

// Several names share a type, and the reverse lookup returns the first row: type 4 gives "dword"
// and type 1 gives "string". Reordering rows changes those answers.
const RegistryType kRegistryTypes[] = {
    {"binary", 3},
    {"dword", 4},
    {"dwordlittleendian", 4},
    {"dwordbigendian", 5},
    {"expandsz", 2},
    {"link", 6},
    {"multisz", 7},
    {"none", 0},
    {"resourcelist", 8},
    {"string", 1},
    {"sz", 1},
    {"qword", 11},
    {"qwordlittleendian", 11},
};

bool EqualCaseless(const std::u16string& text, const char16_t* name) {
    size_t i = 0;
    for (; name[i] != 0; ++i)
        if (i >= text.size() || qv_system::Lower(text[i]) != qv_system::Lower(name[i]))
            return false;
    // The loop refuses a text shorter than the name; this refuses a longer one that merely starts
    // with it.
    return i == text.size();
}

}  // namespace

const QVRegistryRoot* QVRegistryFindRoot(const std::u16string& name) {
    for (const QVRegistryRoot& row : kRoots)
        if (EqualCaseless(name, row.name)) return &row;
    return nullptr;
}

void QVRegistrySplitValuePath(const std::u16string& path, QVRegistryPath& r_path) {
    r_path = QVRegistryPath();
    size_t first = path.find(u'\\');
    r_path.root = path.substr(0, first);
    if (first == std::u16string::npos) return;
    size_t last = path.rfind(u'\\');
    r_path.value = path.substr(last + 1);
    r_path.has_value = true;
    // For "A\B\C" the separators are at 1 and 3, giving key "B" and value "C". "A\C" has one
    // separator and no key, while "A\\C" has a key that is present but empty.
    r_path.has_key = last > first;
    if (r_path.has_key) r_path.key = path.substr(first + 1, last - first - 1);
}

void QVRegistrySplitKeyPath(const std::u16string& path, QVRegistryPath& r_path) {
    r_path = QVRegistryPath();
    size_t first = path.find(u'\\');
    r_path.root = path.substr(0, first);
    if (first == std::u16string::npos) return;
    r_path.key = path.substr(first + 1);
    // Set even when nothing follows the separator, so "A\" has an empty key.
    r_path.has_key = true;
}

extern "C" {

uint32_t QVRegistryTypeFromName(QVStringRef name) {
    if (name == nullptr) return 1;
    for (const RegistryType& row : kRegistryTypes) {
        QVAutoStringRef text;
        if (QVStringCreateWithCString(row.name, text.Out()) &&
            QVStringIsEqualTo(name, text, kQVStringCompareCaseless))
            return row.type;
    }
    return 1;
}

const char* QVRegistryTypeName(uint32_t type) {
    for (const RegistryType& row : kRegistryTypes)
        if (row.type == type) return row.name;
    return "";
}

bool QVRegistryTypeIsText(uint32_t type) {
    return type == 1 || type == 2 || type == 6 || type == 7;
}

}  // extern "C"
