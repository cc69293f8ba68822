// Binary stack files: the header and its format versions, the stack record and body, and reading
// and writing whole files.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/value.h"

class QVObject;
class QVStack;

// The newest format read and written.
constexpr uint32_t kQVStackFileNewestVersion = 8100;
// The size of the header of formats older than 2700.
constexpr uint32_t kQVStackFileLegacyHeaderSize = 255;
// Asks for the newest format.
constexpr int32_t kQVStackFileVersionNewest = -1;

extern "C" {

// A new audio clip (tag 20) or video clip (tag 21), none for another tag or when memory runs
// out; the media layer fills it in.
extern QVObject* (*gQVStackCreateClip)(uint8_t tag);

// "ZORQ" and four version characters (0-9, A-Z, a-z as 0 to 61); false for anything else.
[[nodiscard]] bool QVStackFileParseHeader(const uint8_t bytes[8], uint32_t& r_version);
// Reads the 8-byte header, or the 255-byte legacy one; error (with a message in the result for a
// legacy header whose lines end in carriage returns) when it is no stack header.
[[nodiscard]] QVIOStatus QVStackFileCheckHeader(QVIOHandle* handle, uint32_t& r_version);
// The header written for a requested version (static bytes).
void QVStackFileHeaderForVersion(uint32_t version, const uint8_t*& r_bytes, uint32_t& r_length);
// Reads a binary stack file: ok with the stack, or with none when the file has no stack header;
// error with the message. The stack is owned by the parent, else the first main stack, else the
// dispatcher.
[[nodiscard]] QVIOStatus QVStackFileReadStack(QVIOHandle* handle, QVStringRef file_name,
                                              QVObject* parent, QVStack*& r_stack,
                                              const char*& r_message);
// The file read from its start as a stack of another format by the importer engine open
// installed: ok with the new stack (no main stack yet), else error (none installed, or the file
// is none of its).
[[nodiscard]] QVIOStatus QVStackFileImport(QVIOHandle* handle, QVStringRef file_name,
                                           QVStack*& r_stack);
// Reads a stack from an open handle, binary or script-only, and makes it a main stack (or gives
// back the open one of its name): 0 with the stack, or 2 with the message in the result.
[[nodiscard]] uint32_t QVDispatcherReadStackFromHandle(QVIOHandle* handle, QVStringRef file_name,
                                                       QVStringRef name, QVStack*& r_stack);
// Makes a newly read stack a main stack, or deletes it and gives back the open main stack of
// its name.
QVStack* QVDispatcherAdoptLoadedStack(QVStringRef file_name, QVStack* stack);
// Writes the stack's main stack to the path (none: its file name) in the format version (-1 the
// newest): 0, or 2 with the message in the result. The previous file stays when it fails.
[[nodiscard]] uint32_t QVDispatcherSaveStack(QVStack* stack, QVStringRef path, int32_t version);

}  // extern "C"
