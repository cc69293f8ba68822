// The bodies of the urls the engine serves itself: "file:" (text), "binfile:" (bytes) and
// "resfile:" (resource data). Each takes the part of the url after its scheme and reports
// through "the result": reads clear it, a successful write leaves it.
#pragma once

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVObject;

extern "C" {

// The text of the file with its byte-order mark read and removed and its line endings made
// line feeds; empty when it cannot be read.
[[nodiscard]] bool QVFileReadText(QVStringRef path, QVStringRef& r_text);
[[nodiscard]] bool QVFileReadBinary(QVStringRef path, QVDataRef& r_data);
[[nodiscard]] bool QVFileReadResourceData(QVStringRef path, QVDataRef& r_data);
// The text goes out with CR LF line endings in the native 8-bit encoding.
void QVFileWriteText(QVStringRef path, QVStringRef text);
void QVFileWriteBinary(QVStringRef path, QVDataRef data);
void QVFileWriteResourceData(QVStringRef path, QVDataRef data);

// A text whose scheme of letters, digits, "+", "-" and "." runs to its end, or to a ":" after
// two characters or more with something after it.
[[nodiscard]] bool QVIsUrl(QVStringRef text);

// Sends a url message ("getURL" with the url, "putURL" with the value and the url, and the
// network layer's) to the object with lockMessages cleared for the call, with the parameters
// given (none, one or two), answering the send status; the object model installs it, and
// without it nobody handles the message.
extern uint32_t (*gQVUrlMessageSend)(QVObject* object, QVNameRef message, QVValueRef first,
                                     QVValueRef second);

// "the result" of the platform layer into the result variable; none clears it. Nothing without a
// result variable.
void QVFileUrlsSetResultText(const char* text);

}  // extern "C"
