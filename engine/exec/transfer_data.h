// The keys of the transfer data (the clipboard and the drag board) in their three views: the
// legacy view lists the keys of the principal format, the full view every kind of content held,
// the raw view the platform's type strings of the first item, only while the board is locked.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

extern "C" {

// The key of the principal format ("text", "image", "files", "private", "objects"), or
// "empty" when the clipboard holds nothing; the empty name and the result "unable to access
// clipboard" when it cannot be locked.
bool QVEvalClipboard(QVExecContext& context, QVNameRef& r_value);

// The keys of the data named by the odd form of the key tests (9 drag data, 11 clipboard data,
// 13 raw clipboard, 15 raw drag, 17 full clipboard, 19 full drag), one a line.
bool QVExecTransferDataKeys(QVExecContext& context, uint32_t data, QVStringRef& r_keys);
// Whether the key is among them.
bool QVExecTransferDataHasKey(QVExecContext& context, uint32_t data, QVNameRef key, bool& r_answer);

}  // extern "C"
