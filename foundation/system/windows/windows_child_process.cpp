// The Windows build embeds its web engine in the process and starts no piped child: those
// operations answer that the system does not support it. The engine's temporary folder is made
// and removed here as on every system.
#include "foundation/system/child_process.h"

#include <windows.h>

// After windows.h, whose types it uses.
#include <bcrypt.h>

namespace {

// ERROR_NOT_SUPPORTED.
constexpr uint32_t kNotSupported = 50;

// Strict UTF-8 to UTF-16: malformed bytes fail instead of turning into replacement characters, and
// r_wide is set only on success. Empty text is handled first because the system call reports a
// zero length as an error.
bool Widen(const std::string& text, std::wstring& r_wide) {
    if (text.empty()) {
        r_wide.clear();
        return true;
    }
    // This call only measures. The size is passed explicitly, so no terminator is counted: the two
    // bytes C3 A9 give a length of 1.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                                     nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(size_t(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                            wide.data(), length) != length)
        return false;
    r_wide = std::move(wide);
    return true;
}

// The reverse of Widen, just as strict: a lone surrogate, which file names on Windows may hold,
// makes it fail rather than yield a name that leads elsewhere.
bool Narrow(const std::wstring& wide, std::string& r_text) {
    if (wide.empty()) {
        r_text.clear();
        return true;
    }
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), int(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    std::string text(size_t(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), int(wide.size()),
                            text.data(), length, nullptr, nullptr) != length)
        return false;
    r_text = std::move(text);
    return true;
}

// Lets a delete count as done when the entry, or a folder above it, has already vanished.
bool IsGone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A read-only entry cannot be deleted until the flag is off.
void ClearReadOnly(const std::wstring& path, DWORD attributes) {
    // Only the one flag is taken off, the other attributes being written back. The result is not
    // checked, since a flag that stays on shows up as a failed delete.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

// A link (symbolic link or junction) is removed itself, never entered, so nothing outside the
// folder is touched.
bool DeleteTree(const std::wstring& path, int depth) {
    // Deeper than any folder the browser's cache makes.
    if (depth > 64) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsGone(GetLastError());
    ClearReadOnly(path, attributes);
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder carries the directory attribute too, so it needs RemoveDirectoryW, which
    // takes away the link and not its target.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !directory) {
        BOOL removed = directory ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
        return removed || IsGone(GetLastError());
    }
    // One entry that cannot be removed does not end the walk: the rest are still deleted, and the
    // failure is remembered for the result.
    bool all = true;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const wchar_t* name = entry.cFileName;
            if ((name[0] == L'.' && name[1] == 0) ||
                (name[0] == L'.' && name[1] == L'.' && name[2] == 0))
                continue;
            if (!DeleteTree(path + L"\\" + name, depth + 1)) all = false;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // Removing the folder works only once it is empty, so this also catches entries the search did
    // not list.
    if (RemoveDirectoryW(path.c_str()) || IsGone(GetLastError())) return all;
    return false;
}

}  // namespace

bool QVSPipedChildStart(const std::string&, const std::vector<std::string>&, QVSPipedChild&,
                        uint32_t& r_error) {
    r_error = kNotSupported;
    return false;
}

// Never blocks: the answer is true only once the id is negative, as QVSPipedChildKill leaves it.
bool QVSPipedChildWait(QVSPipedChild& child, uint32_t) {
    return child.id < 0;
}

void QVSPipedChildKill(QVSPipedChild& child) {
    child.id = -1;
}

// Only marks both ends as absent; no system handle is closed here.
void QVSPipedChildClosePipes(QVSPipedChild& child) {
    child.to_child = -1;
    child.from_child = -1;
}

bool QVSPipeWriteAll(intptr_t, const void*, size_t, uint32_t& r_error) {
    r_error = kNotSupported;
    return false;
}

int QVSPipeWaitReadable(intptr_t, uint32_t) {
    return -1;
}

int64_t QVSPipeRead(intptr_t, void*, size_t) {
    return -1;
}

bool QVSProcessIsSuperuser(void) {
    return false;
}

bool QVSProgramFolder(std::string&) {
    return false;
}

bool QVSFileIsExecutable(const std::string&) {
    return false;
}

bool QVSExecutableFindOnPath(const std::string&, std::string&) {
    return false;
}

bool QVSTemporaryFolderCreate(const char* prefix, std::string& r_path, uint32_t& r_error) {
    wchar_t base[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // On success the length leaves out the terminator, so it is at most MAX_PATH. A larger value
    // is the size the buffer would have needed, and no path was written.
    if (length == 0 || length > MAX_PATH) {
        r_error = length == 0 ? uint32_t(GetLastError()) : uint32_t(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    std::wstring folder(base, length);
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    std::wstring wide_prefix;
    if (!Widen(prefix != nullptr ? prefix : "", wide_prefix)) {
        r_error = ERROR_INVALID_NAME;
        return false;
    }
    static const wchar_t kLetters[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    // The folder is new: a name that exists already is drawn again, never reused.
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        // The generator reports through its own status and not the thread's last error, hence the
        // fixed code below.
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            r_error = ERROR_GEN_FAILURE;
            return false;
        }
        std::wstring path = folder + wide_prefix;
        // Each byte picks one character, eight in all: 255 % 36 is 3, which gives "3".
        for (unsigned char byte : random)
            path += kLetters[byte % 36];
        // The user's own temporary folder gives the new one its access: the user's alone.
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            // The caller can only use the folder through its UTF-8 path. If the path has no such
            // form, the folder is removed again so that none is left behind unnamed.
            if (Narrow(path, r_path)) return true;
            RemoveDirectoryW(path.c_str());
            r_error = ERROR_INVALID_NAME;
            return false;
        }
        DWORD error = GetLastError();
        // Only a name clash is worth another draw; other errors would come back with each new
        // name.
        if (error != ERROR_ALREADY_EXISTS) {
            r_error = uint32_t(error);
            return false;
        }
    }
    r_error = ERROR_ALREADY_EXISTS;
    return false;
}

// True when nothing is left at the path, including when nothing was there to begin with. An empty
// path is refused.
bool QVSFolderDeleteTree(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !Widen(path, wide)) return false;
    for (wchar_t& unit : wide)
        if (unit == L'/') unit = L'\\';
    // Trailing separators go, but the first three units stay, so "C:\" keeps its root form while
    // "C:\tmp\" becomes "C:\tmp".
    while (wide.size() > 3 && wide.back() == L'\\')
        wide.pop_back();
    return DeleteTree(wide, 0);
}
