// The registry of the Windows system object. Every operation of the 32- and 64-bit roots uses
// the root's view, so a value set through one view reads back through it.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/platform/registry.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/processes.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"

namespace {

// Indexed by the key number of the root that QVRegistryFindRoot answers, so the order must match
// those numbers.
const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE,
                          HKEY_USERS,        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
                          HKEY_DYN_DATA};

// The root and its view travel together: the view has to go into every open, create and delete, or
// the call would use the process's default view instead.
struct Key {
    HKEY root = nullptr;
    // Every 64-bit Windows is 5.2 or later, so the view flag always applies.
    REGSAM view = 0;
};

// Callers return this answer directly, so an operation that fails with a message answers true with
// r_error set. False is left for failures without a message, such as this text not being created.
bool Error(const char* text, QVStringRef& r_error) {
    return QVStringCreateWithCString(text, r_error);
}

// Querying and setting use the value split, where the path also names a value; listing and
// deleting use the key split.
bool Split(QVStringRef path, bool value_split, QVRegistryPath& r_path) {
    std::u16string units;
    if (!qv_system::Units(path, units)) return false;
    return qv_system::Guarded([&] {
        if (value_split)
            QVRegistrySplitValuePath(units, r_path);
        else
            QVRegistrySplitKeyPath(units, r_path);
        return true;
    });
}

bool FindRoot(const QVRegistryPath& path, Key& r_key) {
    const QVRegistryRoot* root = QVRegistryFindRoot(path.root);
    if (root == nullptr) return false;
    r_key.root = kRootKeys[root->key];
    r_key.view = REGSAM(root->view);
    return true;
}

// Reinterprets without copying, so the pointer holds only while the string lives unchanged.
const wchar_t* Wide(const std::u16string& units) {
    return reinterpret_cast<const wchar_t*>(units.c_str());
}

bool FromUnits(const wchar_t* units, size_t count, QVStringRef& r_text) {
    return QVStringCreateWithChars(reinterpret_cast<const char16_t*>(units), count, r_text);
}

// RegDeleteKeyExW refuses a key that still has subkeys, so the tree is removed from the leaves up.
// A failure part way leaves the subkeys already deleted gone.
bool DeleteTree(HKEY root, REGSAM view, const std::wstring& subkey) {
    HKEY key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        return false;
    // Its subkeys first, each with its own.
    for (;;) {
        // A key name has at most 255 characters, so 256 leaves room for the terminator.
        wchar_t name[256];
        DWORD length = 256;
        // The index stays 0, because deleting a subkey moves the next one into its place; a rising
        // index would skip every other one.
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // Going on after a failure would fetch the same first subkey again without end.
        if (!DeleteTree(key, view, name)) {
            RegCloseKey(key);
            return false;
        }
    }
    RegCloseKey(key);
    // The view is passed once more, so the key is deleted in the same view it was opened in.
    return RegDeleteKeyExW(root, subkey.c_str(), view, 0) == ERROR_SUCCESS;
}

// The value's bytes as the script sees them.
bool ValueOfBytes(DWORD type, const std::vector<BYTE>& bytes, DWORD count, QVValueRef& r_value) {
    auto units = reinterpret_cast<const wchar_t*>(bytes.data());
    // An odd trailing byte is ignored: 7 bytes give 3 units.
    size_t length = count / sizeof(wchar_t);
    QVStringRef text = nullptr;
    bool ok = true;
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        size_t kept = length;
        // Stored text usually includes its terminator: a, b, zero has length 3 and keeps 2. For
        // the multi-string a, zero, b, zero, zero, the length 5 shrinks to 3 and the line after
        // the loop makes it 4.
        while (kept > 0 && units[kept - 1] == 0)
            --kept;
        // A multi-string keeps one zero after its last item.
        if (type == REG_MULTI_SZ && kept < length) ++kept;
        ok = FromUnits(units, kept, text);
    } else if (type == REG_LINK) {
        // Link targets are stored without a terminator, so every unit belongs to the text.
        ok = FromUnits(units, length, text);
    } else if (type == REG_NONE) {
        ok = QVStringCreateWithChars(nullptr, 0, text);
    } else {
        QVDataRef data = nullptr;
        // The remaining types, numbers included, reach the script as their raw bytes.
        ok = QVDataCreateWithBytes(bytes.data(), count, data);
        r_value = data;
        return ok;
    }
    r_value = text;
    return ok;
}

}  // namespace

// Sizes the value with one query, fetches it with a second and converts the bytes by type. The
// three results start null, so whatever is not set stays empty for the caller.
bool QVWindowsQueryRegistry(QVStringRef path, QVValueRef& r_value, QVStringRef& r_type,
                            QVStringRef& r_error) {
    r_value = nullptr;
    r_type = nullptr;
    r_error = nullptr;
    QVRegistryPath split;
    if (!Split(path, true, split)) return false;
    if (!split.has_value) return Error("no key", r_error);
    Key root;
    HKEY key;
    // FindRoot comes first, as the open uses the root and view it fills in.
    if (!FindRoot(split, root) ||
        RegOpenKeyExW(root.root, Wide(split.key), 0, KEY_READ | root.view, &key) != ERROR_SUCCESS)
        return Error("bad key", r_error);
    DWORD type = 0, size = 0;
    // With no buffer the call only answers the type and the size in bytes.
    LONG status = RegQueryValueExW(key, Wide(split.value), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        RegCloseKey(key);
        // A subkey of that name reads as an empty value of type none.
        std::u16string subkey = split.key.empty() ? split.value : split.key + u"\\" + split.value;
        HKEY named;
        if (RegOpenKeyExW(root.root, Wide(subkey), 0, KEY_READ | root.view, &named) ==
            ERROR_SUCCESS) {
            RegCloseKey(named);
            return QVStringCreateWithCString("none", r_type) &&
                   QVStringCreateWithChars(nullptr, 0, reinterpret_cast<QVStringRef&>(r_value));
        }
        // Registry calls return their status and do not set the last error, so it is stored where
        // GetLastError finds it.
        SetLastError(DWORD(status));
        return Error("can't find key", r_error);
    }
    std::vector<BYTE> bytes;
    if (!qv_system::Guarded([&] {
            // The registry does not guarantee a terminator, so one spare zero unit follows the
            // data. It also gives a size of 0 a real buffer.
            bytes.assign(size_t(size) + sizeof(wchar_t), 0);
            return true;
        })) {
        RegCloseKey(key);
        return false;
    }
    // Goes in as the capacity and comes out as the bytes written. The spare unit is not offered,
    // so a value that has grown since the first query fails here instead of overwriting it.
    DWORD got = size;
    status = RegQueryValueExW(key, Wide(split.value), nullptr, &type, bytes.data(), &got);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return Error("can't find key", r_error);
    // An empty value has neither value nor type.
    if (got == 0) return true;
    return QVStringCreateWithCString(QVRegistryTypeName(type), r_type) &&
           ValueOfBytes(type, bytes, got, r_value);
}

// Creates or opens the key, then deletes or writes the value according to its content and type. A
// value that does not suit the type answers false without a message.
bool QVWindowsSetRegistry(QVStringRef path, QVValueRef value, uint32_t type, QVStringRef& r_error) {
    r_error = nullptr;
    QVRegistryPath split;
    if (!Split(path, true, split)) return false;
    Key root;
    if (!FindRoot(split, root)) return Error("bad key", r_error);
    if (!split.has_key) return Error("bad key specified", r_error);
    HKEY key;
    // Opens the key if it exists and otherwise creates it, along with any missing keys above it.
    LONG status = RegCreateKeyExW(root.root, Wide(split.key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS | root.view, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(DWORD(status));
        return Error("can't create key", r_error);
    }
    // Null, an empty string and data of no bytes all count as empty, whatever type was asked for.
    bool empty = value == nullptr ||
                 (QVValueGetTypeCode(value) == kQVValueTypeCodeString &&
                  QVStringIsEmpty(static_cast<QVStringRef>(value))) ||
                 (QVValueGetTypeCode(value) == kQVValueTypeCodeData &&
                  QVDataGetLength(static_cast<QVDataRef>(value)) == 0);
    bool ok = true;
    if (empty) {
        // An empty value deletes the value.
        status = RegDeleteValueW(key, Wide(split.value));
        if (status != ERROR_SUCCESS) ok = Error("can't delete value", r_error);
    } else if (type == REG_NONE) {
        // Writes the name with no bytes, which the query above reads back as neither value nor
        // type.
        status = RegSetValueExW(key, Wide(split.value), 0, REG_NONE, nullptr, 0);
        if (status != ERROR_SUCCESS) ok = Error("can't set value", r_error);
    } else if (QVRegistryTypeIsText(type)) {
        std::u16string units;
        if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) {
            ok = false;
        } else if (!qv_system::Units(static_cast<QVStringRef>(value), units)) {
            ok = false;
        } else {
            // The size is in bytes and includes the terminator: three units give 3 * 2 + 2 = 8.
            status = RegSetValueExW(key, Wide(split.value), 0, type,
                                    reinterpret_cast<const BYTE*>(units.c_str()),
                                    DWORD(units.size() * 2 + 2));
            if (status != ERROR_SUCCESS) ok = Error("can't set value", r_error);
        }
    } else if (QVValueGetTypeCode(value) != kQVValueTypeCodeData) {
        // A value of the wrong kind writes nothing.
        ok = false;
    } else {
        auto data = static_cast<QVDataRef>(value);
        status = RegSetValueExW(key, Wide(split.value), 0, type, QVDataGetBytePtr(data),
                                QVDataGetLength(data));
        if (status != ERROR_SUCCESS) ok = Error("can't set value", r_error);
    }
    // A value of the wrong kind leaves the status at the success of creating the key, so the last
    // error is then untouched.
    if (status != ERROR_SUCCESS) SetLastError(DWORD(status));
    RegCloseKey(key);
    return ok;
}

bool QVWindowsListRegistry(QVStringRef path, QVStringRef& r_list, QVStringRef& r_error) {
    r_list = nullptr;
    r_error = nullptr;
    QVRegistryPath split;
    if (!Split(path, false, split)) return false;
    Key root;
    HKEY key;
    if (!FindRoot(split, root) ||
        RegOpenKeyExW(root.root, Wide(split.key), 0, KEY_READ | root.view, &key) != ERROR_SUCCESS)
        return Error("bad key", r_error);
    // The longest subkey name in characters, without its terminator; the buffer below therefore
    // gets one more.
    DWORD longest = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    QVAutoListRef list;
    std::vector<wchar_t> name;
    bool ok = QVListCreateMutable('\n', list.Out()) && qv_system::Guarded([&] {
                  name.assign(size_t(longest) + 1, L'\0');
                  return true;
              });
    for (DWORD index = 0; ok; ++index) {
        // Set again on each pass, because the call replaces it with the length of the name it
        // found.
        DWORD length = DWORD(name.size());
        LONG status =
            RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // The only normal end. Any other failing status, such as a name too long for the buffer
        // because a subkey was added meanwhile, fails the whole list instead of cutting it short.
        if (status == ERROR_NO_MORE_ITEMS) break;
        QVAutoStringRef text;
        ok = status == ERROR_SUCCESS && FromUnits(name.data(), length, text.Out()) &&
             QVListAppend(list.InOut(), text);
    }
    RegCloseKey(key);
    // The list is copied out only when complete; otherwise r_list stays null.
    return ok && QVListCopyAsString(list, r_list);
}

bool QVWindowsDeleteRegistry(QVStringRef path, QVStringRef& r_error) {
    r_error = nullptr;
    QVRegistryPath split;
    if (!Split(path, false, split)) return false;
    // An empty subkey makes RegOpenKeyExW open the root itself, and DeleteTree would then start on
    // everything below it.
    if (split.key.empty()) return Error("no key", r_error);
    Key root;
    if (!FindRoot(split, root)) return Error("bad key", r_error);
    std::wstring key(Wide(split.key));
    while (!key.empty() && key.back() == L'\\')
        key.pop_back();
    // The root's view goes down through the whole recursion, so the other view's keys are not
    // visited.
    if (DeleteTree(root.root, root.view, key)) return true;
    return Error("could not delete key", r_error);
}
