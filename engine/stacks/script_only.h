// Script-only stacks: a stack kept as a text file, one header line naming the stack (and the
// stack that is its behaviour) followed by its script.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/string.h"

class QVObject;
class QVStack;

extern "C" {

// The text of a file's bytes: the UTF-8 or a UTF-16 byte-order mark chooses that encoding and
// is dropped; without a mark, or with a UTF-32 one, the bytes are native text.
[[nodiscard]] bool QVScriptOnlyTextFromBytes(const void* bytes, uint32_t count,
                                             QVStringRef& r_text);
// A new script-only stack from the bytes in the encoding, or none when they hold no header
// line (or memory runs out).
QVStack* QVScriptOnlyStackParse(const void* bytes, uint32_t count, QVStringEncoding encoding);
// The same over text: 0 with the stack, 2 without one.
[[nodiscard]] uint32_t QVScriptOnlyStackParseText(QVStringRef text, QVStack*& r_stack);
// A parsed stack joins the parent, else the first main stack, else the dispatcher, gets the
// file name and is not visible.
[[nodiscard]] bool QVScriptOnlyStackAttach(QVStack* stack, QVStringRef file_name, QVObject* parent);
// Reads count bytes and parses them: ok with the stack, or with none for text that is no
// script-only stack; error with the message when the bytes cannot be read.
[[nodiscard]] QVIOStatus QVStackFileReadScriptOnly(QVIOHandle* handle, QVStringRef file_name,
                                                   uint32_t count, QVObject* parent,
                                                   QVStack*& r_stack, const char*& r_message);
// The text its file holds: the header line and the script, in the stack's line endings.
[[nodiscard]] bool QVScriptOnlyStackCopyText(QVStack* stack, QVStringRef& r_text);
// Writes the stack as UTF-8 text with its mark to the path (none: its file name), its line
// endings restored: 0, or 2 with the message in the result. The previous file stays when the
// text cannot be written whole.
[[nodiscard]] uint32_t QVDispatcherWriteScriptOnlyStack(QVStack* stack, QVStringRef path);

}  // extern "C"
