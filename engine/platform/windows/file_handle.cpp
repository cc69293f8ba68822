/*
 * Serves the engine's file access through Win32 handles, either as a plain handle or as a
 * read-only mapping of the whole file. QVWindowsOpenFile chooses between the two and falls back to
 * the plain handle when mapping does not work out. Reads split into a pipe path, which takes just
 * what is waiting, and a file path, which loops until the count is met. A byte given back with
 * PutBack lives in kept_byte_, where -1 means none, and reading, seeking and telling all allow for
 * it. Close deletes the object, so it must be the last call.
 */
#include "engine/platform/windows/file_handle.h"

#include <new>

#include "engine/platform/system.h"
#include "foundation/string_convert.h"

namespace {

constexpr uint32_t kReadPiece = 4194304;

void KeepError() {
    QVSystemSetErrno(int32_t(GetLastError()));
}

}  // namespace

QVWindowsFileHandle::QVWindowsFileHandle(HANDLE handle, bool is_pipe, bool is_standard_input,
                                         bool owns)
    : handle_(handle), is_pipe_(is_pipe), is_standard_input_(is_standard_input), owns_(owns) {}

void QVWindowsFileHandle::Close() {
    if (owns_ && handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    delete this;
}

bool QVWindowsFileHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    r_read = 0;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        KeepError();
        return false;
    }
    auto bytes = static_cast<uint8_t*>(buffer);
    return is_pipe_ ? ReadPipe(bytes, count, r_read) : ReadFile(bytes, count, r_read);
}

// Asks only for bytes already waiting, so an idle pipe gives success with r_read 0 instead of
// blocking. With 5 bytes waiting, a kept byte and a count of 4, the kept byte goes first and 3
// bytes come from the pipe.
bool QVWindowsFileHandle::ReadPipe(uint8_t* buffer, uint32_t count, uint32_t& r_read) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &waiting, nullptr)) {
        DWORD error = GetLastError();
        at_end_ = error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE;
        if (!at_end_) QVSystemSetErrno(int32_t(error));
        return false;
    }
    // Summed in 64 bits, because the largest DWORD plus the kept byte would wrap to 0.
    uint64_t available = uint64_t(waiting) + (kept_byte_ >= 0 ? 1 : 0);
    uint32_t wanted = available < count ? uint32_t(available) : count;
    uint32_t done = 0;
    if (kept_byte_ >= 0 && wanted != 0) {
        buffer[0] = uint8_t(kept_byte_);
        kept_byte_ = -1;
        done = 1;
    }
    if (done < wanted) {
        DWORD got = 0;
        // The global scope is needed: the member ReadFile hides the Win32 function.
        if (!::ReadFile(handle_, buffer + done, wanted - done, &got, nullptr)) {
            DWORD error = GetLastError();
            r_read = done + got;
            at_end_ = error == ERROR_HANDLE_EOF;
            if (!at_end_) QVSystemSetErrno(int32_t(error));
            return false;
        }
        done += got;
    }
    r_read = done;
    at_end_ = false;
    return true;
}

bool QVWindowsFileHandle::ReadFile(uint8_t* buffer, uint32_t count, uint32_t& r_read) {
    if (kept_byte_ >= 0 && count != 0) {
        buffer[0] = uint8_t(kept_byte_);
        kept_byte_ = -1;
        DWORD got = 0;
        // The kept byte alone meets a count of 1, so the system is not asked for zero bytes.
        bool ok = count == 1 || ::ReadFile(handle_, buffer + 1, count - 1, &got, nullptr);
        r_read = 1 + got;
        if (!ok) {
            KeepError();
            return false;
        }
        at_end_ = r_read < count;
        return !at_end_;
    }
    uint32_t done = 0;
    while (done < count) {
        // A count of 10000000 is read as 4194304, 4194304 and 1611392 bytes.
        DWORD piece = count - done < kReadPiece ? count - done : kReadPiece;
        DWORD got = 0;
        if (!::ReadFile(handle_, buffer + done, piece, &got, nullptr)) {
            KeepError();
            r_read = done + got;
            return false;
        }
        // Success without bytes is how Windows reports the end of a file; the caller gets true and
        // a short r_read.
        if (got == 0) {
            at_end_ = true;
            r_read = done;
            return true;
        }
        done += got;
    }
    at_end_ = false;
    r_read = done;
    return true;
}

bool QVWindowsFileHandle::Write(const void* bytes, uint32_t count) {
    if (is_standard_input_) return true;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    if (!WriteFile(handle_, bytes, count, &put, nullptr)) {
        KeepError();
        return false;
    }
    // A short write gives false too, but keeps no error code.
    return put == count;
}

bool QVWindowsFileHandle::Seek(int64_t offset, int32_t origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    // The sign of origin decides: positive is the start, 0 the current position, negative the end.
    DWORD method = origin > 0 ? FILE_BEGIN : origin == 0 ? FILE_CURRENT : FILE_END;
    // The kept byte belongs to the old position; it is dropped even if the move then fails.
    kept_byte_ = -1;
    return SetFilePointerEx(handle_, distance, nullptr, method) != 0;
}

bool QVWindowsFileHandle::Truncate() {
    return SetEndOfFile(handle_) != 0;
}

// Seeks to the position the file already has, so nothing moves and the kept byte stays; it does
// not write buffers to disk, which is Flush.
bool QVWindowsFileHandle::Sync() {
    LARGE_INTEGER zero, here;
    zero.QuadPart = 0;
    return SetFilePointerEx(handle_, zero, &here, FILE_CURRENT) != 0 &&
           SetFilePointerEx(handle_, here, nullptr, FILE_BEGIN) != 0;
}

bool QVWindowsFileHandle::Flush() {
    return FlushFileBuffers(handle_) != 0;
}

bool QVWindowsFileHandle::PutBack(uint8_t byte) {
    if (kept_byte_ >= 0) return false;
    kept_byte_ = byte;
    return true;
}

// A file pointer of 10 with a kept byte gives 9. At 0 nothing is subtracted, so the unsigned
// result cannot wrap.
uint64_t QVWindowsFileHandle::Tell() {
    LARGE_INTEGER zero, here;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(handle_, zero, &here, FILE_CURRENT)) return 0;
    // A byte given back counts as not read yet.
    return uint64_t(here.QuadPart) - (kept_byte_ >= 0 && here.QuadPart > 0 ? 1 : 0);
}

// A failed query and an empty file both give 0.
uint64_t QVWindowsFileHandle::GetLength() {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_, &size) ? uint64_t(size.QuadPart) : 0;
}

bool QVWindowsFileHandle::TakeBuffer(void*&, uint64_t&) {
    return false;
}

QVWindowsMappedFileHandle::QVWindowsMappedFileHandle(HANDLE mapping, void* view, uint64_t length)
    : QVMemoryIOHandle(view, length), mapping_(mapping) {
    AllowInlineFields();
}

void QVWindowsMappedFileHandle::Close() {
    if (buffer_ != nullptr) UnmapViewOfFile(buffer_);
    buffer_ = nullptr;
    CloseHandle(mapping_);
    delete this;
}

QVIOHandle* QVWindowsOpenFile(const wchar_t* path, uint32_t mode, bool may_map) {
    static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE,
                                    GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD kDisposition[] = {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_ALWAYS,
                                         CREATE_ALWAYS};
    // Must come before the tables, which mode indexes directly.
    if (mode > kQVOpenModeReadWriteNew) return nullptr;
    bool is_device = wcsncmp(path, L"\\\\.\\", 4) == 0;
    bool is_serial = is_device && _wcsnicmp(path + 4, L"COM", 3) == 0;
    // Devices must be opened with OPEN_EXISTING, whatever the mode, and here they are opened
    // unshared.
    HANDLE file = CreateFileW(
        path, kAccess[mode], is_device ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        is_device ? OPEN_EXISTING : kDisposition[mode], FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (is_serial) {
        DCB state = {};
        state.DCBlength = sizeof state;
        const wchar_t* control = L"baud=9600 parity=N data=8 stop=1";
        char16_t* units = nullptr;
        if (gQVSerialControlString != nullptr &&
            QVStringConvertToWString(gQVSerialControlString, units))
            control = reinterpret_cast<const wchar_t*>(units);
        // The port's present settings are read first, so those the control string leaves out keep
        // their values.
        bool set = GetCommState(file, &state) && BuildCommDCBW(control, &state) &&
                   SetCommState(file, &state);
        // Freed only now, because control may point into units.
        QVMemoryDeallocate(units);
        if (!set) {
            KeepError();
            QVSystemSetResultText("SetCommState error");
            CloseHandle(file);
            return nullptr;
        }
        // MAXDWORD with two zeros makes reads return at once with what has arrived; writes give up
        // after 2000 ms.
        COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 2000};
        if (!SetCommTimeouts(file, &timeouts)) {
            KeepError();
            QVSystemSetResultText("SetCommTimeouts error");
            CloseHandle(file);
            return nullptr;
        }
    }
    LARGE_INTEGER size;
    // A whole file of 4 GiB or more is not mapped: the plain handle serves its real size.
    if (may_map && mode == kQVOpenModeRead && !is_device && GetFileSizeEx(file, &size) &&
        size.QuadPart > 0 && size.QuadPart < (int64_t(1) << 32)) {
        // A failure in any mapping step undoes the earlier ones and goes on to the plain handle
        // below.
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view != nullptr) {
                auto handle = new (std::nothrow)
                    QVWindowsMappedFileHandle(mapping, view, uint64_t(size.QuadPart));
                if (handle != nullptr) {
                    // The mapping keeps the file open by itself, so its handle is no longer
                    // needed.
                    CloseHandle(file);
                    return handle;
                }
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
    }
    auto handle = new (std::nothrow) QVWindowsFileHandle(file, false, false, true);
    if (handle == nullptr) CloseHandle(file);
    return handle;
}
