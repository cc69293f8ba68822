// String lists: text builders whose elements are joined by a delimiter as they are appended.
#pragma once

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// The empty list, delimited by a line feed; it never gets any text.
extern QVListRef kQVEmptyList;

[[nodiscard]] bool QVListCreateMutable(char delimiter, QVListRef& r_list);
[[nodiscard]] bool QVListCreateMutableWithDelimiter(QVStringRef delimiter, QVListRef& r_list);

// Appends take the list in and out: a list held by more than one reference (kQVEmptyList among
// them) is copied first, the caller's reference moving to the copy, so that other holders keep
// seeing the text they had. Each fails only when memory runs out; the delimiter may then have
// been appended.
[[nodiscard]] bool QVListAppend(QVListRef& x_list, QVValueRef value);
[[nodiscard]] bool QVListAppendSubstring(QVListRef& x_list, QVStringRef string, QVRange range);
[[nodiscard]] bool QVListAppendNativeChars(QVListRef& x_list, const char* chars, size_t count);
[[nodiscard]] bool QVListAppendFormat(QVListRef& x_list, const char* format, ...);

[[nodiscard]] bool QVListCopy(QVListRef list, QVListRef& r_copy);
[[nodiscard]] bool QVListCopyAndRelease(QVListRef list, QVListRef& r_copy);
// The joined text as an immutable string (kQVEmptyString when nothing was appended).
[[nodiscard]] bool QVListCopyAsString(QVListRef list, QVStringRef& r_string);
[[nodiscard]] bool QVListCopyAsStringAndRelease(QVListRef list, QVStringRef& r_string);
// True until the first append (an appended empty element counts).
[[nodiscard]] bool QVListIsEmpty(QVListRef list);

}  // extern "C"
