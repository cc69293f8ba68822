// String lists: text builders whose elements are joined by a delimiter as they are appended.
#pragma once

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// The empty list, delimited by a line feed; it never gets any text.
extern QVListRef kQVEmptyList;

bool QVListCreateMutable(char delimiter, QVListRef& r_list);
bool QVListCreateMutableWithDelimiter(QVStringRef delimiter, QVListRef& r_list);

// Appends take the list in and out: a list held by more than one reference (kQVEmptyList among
// them) is copied first, the caller's reference moving to the copy, so that other holders keep
// seeing the text they had. Each fails only when memory runs out; the delimiter may then have
// been appended.
bool QVListAppend(QVListRef& x_list, QVValueRef value);
bool QVListAppendSubstring(QVListRef& x_list, QVStringRef string, QVRange range);
bool QVListAppendNativeChars(QVListRef& x_list, const char* chars, size_t count);
bool QVListAppendFormat(QVListRef& x_list, const char* format, ...);

bool QVListCopy(QVListRef list, QVListRef& r_copy);
bool QVListCopyAndRelease(QVListRef list, QVListRef& r_copy);
// The joined text as an immutable string (kQVEmptyString when nothing was appended).
bool QVListCopyAsString(QVListRef list, QVStringRef& r_string);
bool QVListCopyAsStringAndRelease(QVListRef list, QVStringRef& r_string);
// True until the first append (an appended empty element counts).
bool QVListIsEmpty(QVListRef list);

}  // extern "C"
