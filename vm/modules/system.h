// The routines of "com.tessaly.file", "com.tessaly.stream", "com.tessaly.system" and
// "com.tessaly.date", which their foreign handlers reach through the built-in shims; the
// program exports them. They are thin: the system layer of the foundation does the work and
// raises its typed errors.
#pragma once

#include <cstdint>

#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.file -----------------------------------------------------------------------

void QVFileExecGetContents(QVStringRef file, QVDataRef* r_contents);
// Written beside the target and renamed over it: the old file stays whole on failure.
void QVFileExecSetContents(QVDataRef contents, QVStringRef file);
void QVFileExecDeleteFile(QVStringRef file);
void QVFileExecCreateDirectory(QVStringRef file);
void QVFileExecDeleteDirectory(QVStringRef file);
// Without "." and "..", in the order the file system lists them.
void QVFileExecGetDirectoryEntries(QVStringRef directory, QVProperListRef* r_entries);

// ---- com.tessaly.stream ---------------------------------------------------------------------
// Streams are the foundation's stream values; the standard ones are unbuffered.

void QVStreamExecGetStandardOutput(QVValueRef* r_stdout);
void QVStreamExecGetStandardError(QVValueRef* r_stdout);
// "stream is not writable" unless the destination can be written.
void QVStreamExecWriteToStream(QVDataRef buffer, QVValueRef destination);

// ---- com.tessaly.system ---------------------------------------------------------------------

void QVSystemExecGetOperatingSystem(QVStringRef* r_platform);
void QVSystemExecGetArchitecture(QVStringRef* r_platform);
void QVSystemExecGetCommandName(QVStringRef* r_platform);
void QVSystemExecGetCommandArguments(QVProperListRef* r_arguments);
void QVSystemEvalErrorCode(uint32_t* r_code);
// The empty string when the code is 0.
void QVSystemEvalErrorDescription(QVStringRef* r_platform);

// ---- com.tessaly.date -----------------------------------------------------------------------
// Seven integers: year, month, day, hour, minute, second and the zone's standard offset in
// seconds west of Greenwich (0 for the universal date). Nothing is written when the C library
// cannot convert the time.

void QVDateExecGetLocalDate(QVProperListRef* r_date_time);
void QVDateExecGetUniversalDate(QVProperListRef* r_date_time);
void QVDateExecGetUniversalTime(double* r_seconds);

}  // extern "C"
