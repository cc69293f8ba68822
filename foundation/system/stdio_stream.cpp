// Streams over C-runtime files, the cached standard streams and the stream error types.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "foundation/typeinfo.h"

namespace {

// Both are null until QVSStreamsInitialize fills them through kStreamErrorTypes, so nothing here
// may throw a stream error before that.
QVTypeInfoRef s_stream_io_error = nullptr;
QVTypeInfoRef s_stream_end_of_file_error = nullptr;

// One row per error type: where the created type is stored, its registered name and its message
// template. Start-up and shutdown both walk the same table, so a new row is created and released
// without further code.
struct StreamErrorType {
    QVTypeInfoRef* variable;
    const char* name;
    const char* message;
};

constexpr StreamErrorType kStreamErrorTypes[] = {
    {&s_stream_io_error, "com.tessaly.stream.IOError", "Stream input/output error: %{description}"},
    {&s_stream_end_of_file_error, "com.tessaly.stream.EndOfFileError",
     "Reached end of file while reading from stream"},
};

}  // namespace

// The result is false on every path, so callers can return the call itself. An error_number of 0
// means no cause is known and gives the text "Unknown error".
bool QVSStreamThrowIOError(const char* message, int error_number) {
    QVStringRef text = QVSTR(message);
    if (text == nullptr) return false;
    QVStringRef description;
    const char* words = error_number != 0 ? std::strerror(error_number) : nullptr;
    if (words == nullptr || *words == 0) words = "Unknown error";
    if (!QVStringCreateWithBytes(words, std::strlen(words), kQVStringEncodingUTF8, false,
                                 description))
        return false;
    QVNumberRef code;
    // The shared zero is retained so that the release below is right for either branch.
    bool made = error_number == 0 ? (code = QVValueRetain(kQVZero), true)
                                  : QVNumberCreateWithInteger(error_number, code);
    // When the number could not be made, the stream error is not thrown and only the description
    // is released.
    if (made)
        QVErrorCreateAndThrowWithMessage(s_stream_io_error, text, "description", description,
                                         "error_code", code, nullptr);
    QVValueRelease(description);
    if (made) QVValueRelease(code);
    return false;
}

bool QVSFileOpenCFile(QVStringRef path, uint32_t mode, FILE*& r_file) {
    QVSSystemPath system;
    if (!QVSSystemPathCreate(path, system)) return false;
    // Append or create-only alone is not enough: mode 4 & 3 is 0 and fails with no error raised
    // here. The path is converted first, so a bad path is still reported.
    if ((mode & (kQVSFileOpenModeRead | kQVSFileOpenModeWrite)) == 0) return false;
    return QVSPlatformFileOpen(system, mode, r_file);
}

bool QVSStdioFileIsFinished(QVSStdioFile& file, bool& r_finished) {
    r_finished = std::feof(file.file) != 0;
    return true;
}

// All or nothing for the caller: bytes gather in a temporary block and reach buffer only once
// count of them have arrived. A read cut short by the end of the file leaves buffer untouched,
// though the file position has moved on.
bool QVSStdioFileRead(QVSStdioFile& file, void* buffer, size_t count) {
    // C requires a repositioning call between writing and reading the same stream; seeking by 0
    // satisfies it without moving.
    if (file.wrote) {
        QVSPlatformCFileSeek(file.file, 0, SEEK_CUR);
        file.wrote = false;
    }
    void* block;
    if (!QVMemoryNew(count, block)) return false;
    auto bytes = static_cast<char*>(block);
    errno = 0;
    size_t total = 0;
    while (total < count) {
        size_t got = std::fread(bytes + total, 1, count - total, file.file);
        total += got;
        if (total == count) break;
        if (std::feof(file.file)) {
            QVMemoryDelete(block);
            return QVErrorCreateAndThrow(s_stream_end_of_file_error, nullptr);
        }
        // Some C runtimes read nothing from a stream open only for writing and set neither
        // indicator nor errno; asking again would never end.
        if (std::ferror(file.file) || got == 0) {
            // With neither errno nor the error indicator set, EBADF stands in as the cause.
            int number = errno != 0 || std::ferror(file.file) ? errno : EBADF;
            std::clearerr(file.file);
            // An interrupted read goes on where it stopped: with 40 of 100 bytes in, the next
            // fread asks for 60 at offset 40.
            if (number != EINTR) {
                QVMemoryDelete(block);
                return QVSStreamThrowIOError("Failed to read from stream: %{description}", number);
            }
            errno = 0;
        }
    }
    std::memcpy(buffer, bytes, count);
    QVMemoryDelete(block);
    return true;
}

bool QVSStdioFileWrite(QVSStdioFile& file, const void* bytes, size_t count) {
    // Pipes and terminals have no end to move to; they are written where they are.
    QVSPlatformCFileSeek(file.file, 0, SEEK_END);
    // Tells the next read that it must reposition first.
    file.wrote = true;
    auto next = static_cast<const char*>(bytes);
    errno = 0;
    size_t total = 0;
    while (total < count) {
        // Bytes already accepted are counted, so a retry after EINTR does not send them twice.
        // After any other error, the part written before it stays written.
        total += std::fwrite(next + total, 1, count - total, file.file);
        if (total == count) break;
        if (std::ferror(file.file)) {
            int number = errno;
            std::clearerr(file.file);
            if (number != EINTR)
                return QVSStreamThrowIOError("Failed to write to stream: %{description}", number);
            errno = 0;
        }
    }
    return true;
}

bool QVSStdioFileTell(QVSStdioFile& file, uint64_t& r_position) {
    errno = 0;
    int64_t position = QVSPlatformCFileTell(file.file);
    if (position < 0)
        return QVSStreamThrowIOError("Failed to get position in stream: %{description}", errno);
    r_position = uint64_t(position);
    return true;
}

bool QVSStdioFileSeek(QVSStdioFile& file, uint64_t position) {
    errno = 0;
    // A position of 2^63 or more would turn negative in the cast, so it is refused before the
    // seek; errno is then still 0 and EINVAL is reported.
    if (position > uint64_t(INT64_MAX) ||
        QVSPlatformCFileSeek(file.file, int64_t(position), SEEK_SET) != 0)
        return QVSStreamThrowIOError("Failed to seek in stream: %{description}",
                                     errno != 0 ? errno : EINVAL);
    // The seek just made also counts as the repositioning a read after a write needs.
    file.wrote = false;
    return true;
}

// Clearing the pointer makes a second close do nothing.
void QVSStdioFileClose(QVSStdioFile& file) {
    if (file.file != nullptr) std::fclose(file.file);
    file.file = nullptr;
}

// Stops at the first failure; types made by earlier rows stay in their variables.
bool QVSStreamsInitialize(void) {
    for (const StreamErrorType& entry : kStreamErrorTypes) {
        QVNameRef name = QVNAME(entry.name);
        QVNameRef domain = QVNAME("stdio");
        QVStringRef message = QVSTR(entry.message);
        if (name == nullptr || domain == nullptr || message == nullptr ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *entry.variable))
            return false;
    }
    return true;
}

void QVSStreamsFinalize(void) {
    for (const StreamErrorType& entry : kStreamErrorTypes) {
        // The variable is cleared after the release so that it does not keep pointing at a type
        // that may be gone.
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}
