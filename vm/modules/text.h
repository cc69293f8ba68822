// The routines of the text modules "com.tessaly.string", "com.tessaly.char" and
// "com.tessaly.codeunit", which their foreign handlers reach through the built-in shims; the
// program exports them. Characters are grapheme clusters, code units UTF-16 units. Indices are
// 1-based, negative ones count from the end; an index or range that does not resolve fails
// with "chunk index out of range" and leaves the outputs and the target as they were. An inout
// target is replaced by a new immutable string; one holding nothing reads as empty.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

extern "C" {

// ---- com.tessaly.string ---------------------------------------------------------------------

void QVStringExecPutStringBefore(QVStringRef source, QVStringRef* x_target);
void QVStringExecPutStringAfter(QVStringRef source, QVStringRef* x_target);
// Every occurrence of the pattern, compared exactly.
void QVStringExecReplace(QVStringRef pattern, QVStringRef replacement, QVStringRef* x_target);
void QVStringEvalConcatenate(QVStringRef left, QVStringRef right, QVStringRef* r_result);
void QVStringEvalConcatenateWithSpace(QVStringRef left, QVStringRef right, QVStringRef* r_result);
// Under the foundation's "en_US" locale, whatever the system's.
void QVStringEvalLowercaseOf(QVStringRef source, QVStringRef* r_result);
void QVStringEvalUppercaseOf(QVStringRef source, QVStringRef* r_result);
void QVStringEvalIsEqualTo(QVStringRef left, QVStringRef right, bool* r_value);
void QVStringEvalIsNotEqualTo(QVStringRef left, QVStringRef right, bool* r_value);
void QVStringEvalIsLessThan(QVStringRef left, QVStringRef right, bool* r_value);
void QVStringEvalIsGreaterThan(QVStringRef left, QVStringRef right, bool* r_value);
void QVStringEvalEmpty(QVStringRef* r_value);

// ---- com.tessaly.char -----------------------------------------------------------------------

void QVCharEvalNumberOfCharsIn(QVStringRef target, int32_t* r_count);
void QVCharFetchCharOf(int32_t index, QVStringRef target, QVStringRef* r_value);
// A finish before the start gives the empty range at the start; a range of length 0 fails.
void QVCharFetchCharRangeOf(int32_t start, int32_t finish, QVStringRef target,
                            QVStringRef* r_value);
void QVCharFetchFirstCharOf(QVStringRef target, QVStringRef* r_value);
void QVCharFetchLastCharOf(QVStringRef target, QVStringRef* r_value);
void QVCharStoreCharOf(QVStringRef value, int32_t index, QVStringRef* x_target);
// Into an empty range (a finish before the start) the value is inserted at the start.
void QVCharStoreCharRangeOf(QVStringRef value, int32_t start, int32_t finish,
                            QVStringRef* x_target);
void QVCharStoreFirstCharOf(QVStringRef value, QVStringRef* x_target);
void QVCharStoreLastCharOf(QVStringRef value, QVStringRef* x_target);
void QVCharExecDeleteCharOf(int32_t index, QVStringRef* x_target);
void QVCharExecDeleteCharRangeOf(int32_t start, int32_t finish, QVStringRef* x_target);
void QVCharExecDeleteFirstCharOf(QVStringRef* x_target);
void QVCharExecDeleteLastCharOf(QVStringRef* x_target);
// "needle must be a single char" unless the needle is one character.
void QVCharEvalIsAmongTheCharsOf(QVStringRef needle, QVStringRef target, bool* r_value);
// The 1-based character position in the whole target of the first (or last) occurrence; 0
// for an empty needle or none.
void QVCharEvalOffsetOfChars(bool is_last, QVStringRef needle, QVStringRef target,
                             uint32_t* r_offset);
// Searches after the indexed character (0 stands before the first).
void QVCharEvalOffsetOfCharsAfter(bool is_last, QVStringRef needle, int32_t before,
                                  QVStringRef target, uint32_t* r_offset);
// Searches before the indexed character (0: the whole target; count + 1 stands after the
// last), nearest the index first unless is_last.
void QVCharEvalOffsetOfCharsBefore(bool is_last, QVStringRef needle, int32_t before,
                                   QVStringRef target, uint32_t* r_offset);
// The common search over a range of characters {start, count}.
void QVCharEvalOffsetOfCharsInRange(bool is_last, QVStringRef needle, QVStringRef target,
                                    QVRange range, uint32_t* r_offset);
// The first argument contains (begins with, ends with) the second, code unit by code unit.
void QVCharEvalContains(QVStringRef needle, QVStringRef target, bool* r_value);
void QVCharEvalBeginsWith(QVStringRef needle, QVStringRef target, bool* r_value);
void QVCharEvalEndsWith(QVStringRef needle, QVStringRef target, bool* r_value);
void QVCharEvalNewlineCharacter(QVStringRef* r_value);
// The iterator is the code-unit position of the next character (null before the first step);
// false once the container is walked.
bool QVCharRepeatForEachChar(void** x_iterator, QVStringRef* r_iterand, QVStringRef container);
// The characters in reverse order, each keeping its code units' order.
void QVStringExecReverseCharsOf(QVStringRef* x_target);
// "not a single code character" unless the string is one code point.
void QVStringEvalCodeOfChar(QVStringRef character, uint32_t* r_code);
// "code out of range" above U+10FFFF; a surrogate pair above U+FFFF.
void QVStringEvalCharWithCode(uint32_t code, QVStringRef* r_character);

// ---- com.tessaly.codeunit -------------------------------------------------------------------

void QVCodeunitEvalNumberOfCodeunitsIn(QVStringRef target, uint32_t* r_count);
void QVCodeunitFetchCodeunitOf(int32_t index, QVStringRef target, QVStringRef* r_value);
void QVCodeunitFetchCodeunitRangeOf(int32_t start, int32_t finish, QVStringRef target,
                                    QVStringRef* r_value);
void QVCodeunitFetchFirstCodeunitOf(QVStringRef target, QVStringRef* r_value);
void QVCodeunitFetchLastCodeunitOf(QVStringRef target, QVStringRef* r_value);
void QVCodeunitStoreCodeunitOf(QVStringRef value, int32_t index, QVStringRef* x_target);
void QVCodeunitStoreCodeunitRangeOf(QVStringRef value, int32_t start, int32_t finish,
                                    QVStringRef* x_target);
void QVCodeunitStoreFirstCodeunitOf(QVStringRef value, QVStringRef* x_target);
void QVCodeunitStoreLastCodeunitOf(QVStringRef value, QVStringRef* x_target);
void QVCodeunitExecDeleteCodeunitOf(int32_t index, QVStringRef* x_target);
void QVCodeunitExecDeleteCodeunitRangeOf(int32_t start, int32_t finish, QVStringRef* x_target);
void QVCodeunitExecDeleteFirstCodeunitOf(QVStringRef* x_target);
void QVCodeunitExecDeleteLastCodeunitOf(QVStringRef* x_target);
void QVCodeunitEvalOffsetOfCodeunits(bool is_last, QVStringRef needle, QVStringRef target,
                                     uint32_t* r_offset);
void QVCodeunitEvalOffsetOfCodeunitsAfter(bool is_last, QVStringRef needle, int32_t before,
                                          QVStringRef target, uint32_t* r_offset);
void QVCodeunitEvalOffsetOfCodeunitsBefore(bool is_last, QVStringRef needle, int32_t before,
                                           QVStringRef target, uint32_t* r_offset);
void QVCodeunitEvalOffsetOfCodeunitsInRange(bool is_last, QVStringRef needle, QVStringRef target,
                                            QVRange range, uint32_t* r_offset);
// The source contains (begins with, ends with) the needle.
void QVCodeunitEvalContains(QVStringRef source, QVStringRef needle, bool* r_value);
void QVCodeunitEvalBeginsWith(QVStringRef source, QVStringRef needle, bool* r_value);
void QVCodeunitEvalEndsWith(QVStringRef source, QVStringRef needle, bool* r_value);
bool QVCodeunitRepeatForEachCodeunit(void** x_iterator, QVStringRef* r_iterand,
                                     QVStringRef container);

}  // extern "C"
