// The bodies of the urls the engine serves itself: "file:" (text), "binfile:" (bytes) and
// "resfile:" (resource data). Each takes the part of the url after its scheme and reports
// through "the result": reads clear it, a successful write leaves it.
#pragma once

#include "foundation/data.h"
#include "foundation/string.h"

extern "C" {

// The text of the file with its byte-order mark read and removed and its line endings made
// line feeds; empty when it cannot be read.
bool QVFileReadText(QVStringRef path, QVStringRef& r_text);
bool QVFileReadBinary(QVStringRef path, QVDataRef& r_data);
bool QVFileReadResourceData(QVStringRef path, QVDataRef& r_data);
// The text goes out with CR LF line endings in the native 8-bit encoding.
void QVFileWriteText(QVStringRef path, QVStringRef text);
void QVFileWriteBinary(QVStringRef path, QVDataRef data);
void QVFileWriteResourceData(QVStringRef path, QVDataRef data);

// Routes "the result" of the platform layer to the result variable.
void QVFileUrlsInstallResultSetter(void);

}  // extern "C"
