// Files and folders on Windows, through the wide calls.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "foundation/system/windows/windows_system.h"

namespace {

// Raises the file input/output error with the thread's last error.
bool Throw(QVStringRef path, const char* message) {
    return QVSFileThrowIOErrorWithTemplate(path, QVSSystemError(GetLastError()), message);
}

bool Throw(const QVSSystemPath& path, const char* message) {
    return Throw(path.path, message);
}

// The file input/output error for a failed step of the C runtime, with its text for errno.
bool ThrowCRuntime(QVStringRef path, int number, const char* message) {
    QVStringRef text = QVSTR(message);
    if (text == nullptr) return false;
    const char* words = number != 0 ? std::strerror(number) : nullptr;
    if (words == nullptr || *words == 0) words = "Unknown error";
    QVStringRef shown = nullptr, description = nullptr;
    QVNumberRef code = nullptr;
    bool made = QVSFilePathCopyForMessage(path, shown) &&
                QVStringCreateWithBytes(words, std::strlen(words), kQVStringEncodingUTF8, false,
                                        description) &&
                (number == 0 ? (code = QVValueRetain(kQVZero), true)
                             : QVNumberCreateWithInteger(number, code));
    if (made)
        QVErrorCreateAndThrowWithMessage(kQVSFileIOErrorTypeInfo, text, "path", shown,
                                         "description", description, "error_code", code, nullptr);
    QVValueRelease(shown);
    QVValueRelease(description);
    QVValueRelease(code);
    return false;
}

// Closes a handle on every path out, keeping the last error as the failing call left it.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            QVSKeepLastError keep;
            CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

// A zero-terminated copy of wide characters in a QVMemoryAllocate block.
bool CopyWide(const wchar_t* chars, size_t length, wchar_t*& r_copy) {
    void* block;
    if (!QVMemoryAllocate((length + 1) * sizeof(wchar_t), block)) return false;
    r_copy = static_cast<wchar_t*>(block);
    std::memcpy(r_copy, chars, length * sizeof(wchar_t));
    r_copy[length] = 0;
    return true;
}

// The folder that a path's last component is in, as GetTempFileNameW takes it: up to and with
// the last separator; "X:." for a path relative to a drive's current folder; "." otherwise.
bool FolderOf(const QVSSystemPath& path, wchar_t*& r_folder) {
    const wchar_t* chars = QVSWide(path);
    size_t end = path.length;
    while (end > 0 && chars[end - 1] != L'\\')
        --end;
    if (end > 0) return CopyWide(chars, end, r_folder);
    if (path.length >= 2 && chars[1] == L':') {
        const wchar_t drive[] = {chars[0], L':', L'.'};
        return CopyWide(drive, 3, r_folder);
    }
    return CopyWide(L".", 1, r_folder);
}

// A native path string of system characters, for messages.
bool NativeString(const wchar_t* chars, QVStringRef& r_native) {
    return QVSPlatformPathDecode(QVSUnits(chars), std::wcslen(chars), r_native);
}

// Opens `chars` by the mode flags into a C-runtime file; `path` names it in messages.
bool OpenCFile(const wchar_t* chars, QVStringRef path, uint32_t mode, FILE*& r_file) {
    bool read = (mode & kQVSFileOpenModeRead) != 0;
    bool write = (mode & kQVSFileOpenModeWrite) != 0;
    bool append = (mode & kQVSFileOpenModeAppend) != 0;
    bool create_only = (mode & kQVSFileOpenModeCreateOnly) != 0;
    DWORD access, disposition;
    int flags = 0;
    // Always binary: text mode would rewrite line ends and stop reading at a Ctrl-Z.
    const char* stdio_mode;
    if (read && write) {
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = create_only ? CREATE_NEW : OPEN_ALWAYS;
        stdio_mode = append ? "ab+" : "rb+";
    } else if (read) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        flags |= _O_RDONLY;
        stdio_mode = "rb";
    } else {
        access = GENERIC_WRITE;
        disposition = create_only ? CREATE_NEW : append ? OPEN_ALWAYS : CREATE_ALWAYS;
        stdio_mode = append ? "ab" : "wb";
    }
    if (append && write) flags |= _O_APPEND;
    const char* message = "Failed to open file '%{path}': %{description}";
    // Readers let other readers in, so two processes can read one file at once; writers and
    // anyone who would write while it is read stay out.
    DWORD share = access == GENERIC_READ ? FILE_SHARE_READ : 0;
    Handle handle(
        CreateFileW(chars, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Throw(path, message);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags);
    if (fd == -1) return ThrowCRuntime(path, errno, message);
    handle.release();
    FILE* file = _fdopen(fd, stdio_mode);
    if (file == nullptr) {
        int number = errno;
        _close(fd);
        return ThrowCRuntime(path, number, message);
    }
    r_file = file;
    return true;
}

// Writes all the bytes to a new file and makes sure they reached the disk before it is closed.
// Failures raise the stream errors, as writing through a stream does.
bool WriteTemporary(const wchar_t* chars, QVStringRef native, const void* bytes, size_t count) {
    FILE* opened;
    if (!OpenCFile(chars, native, kQVSFileOpenModeWrite, opened)) return false;
    QVSStdioFile file = {opened, false};
    bool written = QVSStdioFileWrite(file, bytes, count);
    const char* message = "Failed to write to stream: %{description}";
    if (written) {
        errno = 0;
        if (std::fflush(file.file) != 0 || _commit(_fileno(file.file)) != 0)
            written = QVSStreamThrowIOError(message, errno);
    }
    errno = 0;
    int closed = std::fclose(file.file);
    if (written && closed != 0) written = QVSStreamThrowIOError(message, errno);
    return written;
}

// Fails as the system does when asked to replace a read-only file, which some forms of the
// system (Wine among them) replace regardless.
bool IsReadOnlyFile(const wchar_t* chars) {
    QVSKeepLastError keep;
    DWORD attributes = GetFileAttributesW(chars);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool QVSPlatformFileRead(const QVSSystemPath& path, void*& r_bytes, uint32_t& r_count) {
    Handle handle(CreateFileW(QVSWide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return Throw(path, "Failed to open file '%{path}': %{description}");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle.get(), &size))
        return Throw(path, "Failed to read from '%{path}'; GetFileSizeEx() failed: %{description}");
    // Data values hold at most 2^32 - 1 bytes.
    if (size.QuadPart < 0 || uint64_t(size.QuadPart) > 0xFFFFFFFFu)
        return QVSFileThrowIOErrorWithTemplate(path.path, 0, "File '%{path}' is too large");
    uint32_t total_size = uint32_t(size.QuadPart);
    void* block;
    if (!QVMemoryAllocate(total_size, block)) return false;
    auto bytes = static_cast<char*>(block);
    uint32_t total = 0;
    while (total < total_size) {
        DWORD got = 0;
        if (!ReadFile(handle.get(), bytes + total, total_size - total, &got, nullptr)) {
            QVMemoryDeallocate(block);
            return Throw(path, "Failed to read from file '%{path}': %{description}");
        }
        if (got == 0) break;
        total += got;
    }
    r_bytes = block;
    r_count = total;
    return true;
}

bool QVSPlatformFileWrite(const QVSSystemPath& path, const void* bytes, size_t count) {
    // The temporary file is made beside the target, so that the rename never has to cross
    // volumes: one in the user's temporary folder could not replace a file on another drive.
    wchar_t* folder;
    if (!FolderOf(path, folder)) return false;
    wchar_t temporary[MAX_PATH + 1];
    UINT made = GetTempFileNameW(folder, L"", 0, temporary);
    QVMemoryDeallocate(folder);
    if (made == 0)
        return Throw(path,
                     "Failed to create temporary file; GetTempFileNameW() failed: "
                     "%{description}");
    temporary[MAX_PATH] = 0;

    QVStringRef native = nullptr;
    bool replaced =
        NativeString(temporary, native) && WriteTemporary(temporary, native, bytes, count);
    if (replaced) {
        // Replacing a read-only file would defeat its protection.
        if (IsReadOnlyFile(QVSWide(path))) {
            SetLastError(ERROR_ACCESS_DENIED);
            replaced = false;
        } else {
            replaced = MoveFileExW(temporary, QVSWide(path),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }
        if (!replaced) {
            QVSSystemError code = QVSSystemError(GetLastError());
            QVStringRef shown = nullptr;
            if (QVSFilePathCopyForMessage(native, shown))
                QVSFileThrowIOErrorWithTemplate(
                    path.path, code,
                    "Failed to rename file '%{temp_path}' to '%{path}': %{description}", shown);
            QVValueRelease(shown);
        }
    }
    if (!replaced) {
        QVSKeepLastError keep;
        DeleteFileW(temporary);
    }
    QVValueRelease(native);
    return replaced;
}

bool QVSPlatformFileDelete(const QVSSystemPath& path) {
    if (DeleteFileW(QVSWide(path))) return true;
    return Throw(path, "Failed to delete file %{path}: %{description}");
}

bool QVSPlatformFileCreateDirectory(const QVSSystemPath& path) {
    if (CreateDirectoryW(QVSWide(path), nullptr)) return true;
    return Throw(path, "Failed to create directory %{path}: %{description}");
}

bool QVSPlatformFileDeleteDirectory(const QVSSystemPath& path) {
    if (RemoveDirectoryW(QVSWide(path))) return true;
    return Throw(path, "Failed to delete directory %{path}: %{description}");
}

bool QVSPlatformFileGetType(const QVSSystemPath& path, bool follow_links, QVSFileType& r_type) {
    const char* message = "Failed to get attributes from file '%{path}': %{description}";
    DWORD attributes = GetFileAttributesW(QVSWide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return Throw(path, message);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!follow_links) {
            r_type = kQVSFileTypeSymbolicLink;
            return true;
        }
        // The attributes are the link's own: the target's come from opening through the link.
        Handle target(CreateFileW(QVSWide(path), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION information;
        if (!target.valid() || !GetFileInformationByHandle(target.get(), &information))
            return Throw(path, message);
        attributes = information.dwFileAttributes;
    }
    r_type =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kQVSFileTypeDirectory : kQVSFileTypeRegular;
    return true;
}

bool QVSPlatformFileListDirectory(const QVSSystemPath& path, QVSPlatformDirectoryEntryCallback add,
                                  void* context) {
    const char* message = "Failed to get entries of directory %{path}: %{description}";
    size_t length = path.length;
    if (length > 0 && path.chars[length - 1] == u'\\') --length;
    void* block;
    if (!QVMemoryAllocate((length + 3) * sizeof(wchar_t), block)) return false;
    auto pattern = static_cast<wchar_t*>(block);
    std::memcpy(pattern, path.chars, length * sizeof(wchar_t));
    pattern[length] = L'\\';
    pattern[length + 1] = L'*';
    pattern[length + 2] = 0;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    QVMemoryDeallocate(block);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // What a path that is no folder gives differs between forms of the system (not found,
        // invalid name, invalid folder name): its attributes tell.
        DWORD attributes = GetFileAttributesW(QVSWide(path));
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return QVSFileThrowIOErrorWithTemplate(
                    path.path, ERROR_FILE_NOT_FOUND,
                    "Failed to get entries of directory %{path}: %{path} is not a directory");
            if (code == ERROR_FILE_NOT_FOUND) return true;
        }
        SetLastError(code);
        return Throw(path, message);
    }
    bool ok = true;
    for (;;) {
        const wchar_t* name = entry.cFileName;
        bool dots = name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
        if (!dots && !add(context, QVSUnits(name), std::wcslen(name))) {
            ok = false;
            break;
        }
        if (!FindNextFileW(search, &entry)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) ok = Throw(path, message);
            break;
        }
    }
    QVSKeepLastError keep;
    FindClose(search);
    return ok;
}

bool QVSPlatformFileGetCurrentDirectory(QVStringRef& r_native) {
    const char* message = "Failed to get current working directory: %{description}";
    // The length with its terminator; the folder may change between the two calls.
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (size == 0) return Throw(kQVEmptyString, message);
        void* block;
        if (!QVMemoryAllocate(size_t(size) * sizeof(wchar_t), block)) return false;
        auto buffer = static_cast<wchar_t*>(block);
        DWORD length = GetCurrentDirectoryW(size, buffer);
        if (length != 0 && length < size) {
            bool made = QVSPlatformPathDecode(QVSUnits(buffer), length, r_native);
            QVMemoryDeallocate(block);
            return made;
        }
        QVMemoryDeallocate(block);
        size = length;
    }
}

bool QVSPlatformFileOpen(const QVSSystemPath& path, uint32_t mode, FILE*& r_file) {
    return OpenCFile(QVSWide(path), path.path, mode, r_file);
}

int64_t QVSPlatformCFileTell(FILE* file) {
    return _ftelli64(file);
}

int QVSPlatformCFileSeek(FILE* file, int64_t offset, int whence) {
    return _fseeki64(file, offset, whence);
}
