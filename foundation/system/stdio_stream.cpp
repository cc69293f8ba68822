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

QVTypeInfoRef s_stream_io_error = nullptr;
QVTypeInfoRef s_stream_end_of_file_error = nullptr;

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
    bool made = error_number == 0 ? (code = QVValueRetain(kQVZero), true)
                                  : QVNumberCreateWithInteger(error_number, code);
    if (made)
        QVErrorCreateAndThrowWithMessage(s_stream_io_error, text, "description", description,
                                         "error_code", code, nullptr);
    QVValueRelease(description);
    if (made) QVValueRelease(code);
    return false;
}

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
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}
