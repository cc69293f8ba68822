// The text routines behind the string operators ("&", "&&", "contains", "is in", "begins
// with", "ends with", "is among") and the "length" function.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVExecContext;

// The "is among" forms take the text chunk kinds of engine/script/chunk.h, and this one for
// the keys of an array.
enum : uint32_t {
    kQVChunkKindKey = 74,
};

enum : uint32_t {
    kQVExecErrorFormatArgument = 218,
    kQVExecErrorRegexPattern = 301,
    kQVExecErrorReplaceTextPattern = 501,
    kQVExecErrorByteToNumLength = 667,
    kQVExecErrorTextDecodeName = 833,
    kQVExecErrorTextDecodeFailed = 834,
    kQVExecErrorTextEncodeName = 836,
    kQVExecErrorTextEncodeFailed = 837,
    kQVExecErrorNormalizeForm = 838,
    kQVExecErrorCodepointPropertyChar = 840,
    kQVExecErrorCodepointPropertyName = 841,
};

extern "C" {

// Each creating routine raises execution error 1 when the result cannot be made.
[[nodiscard]] bool QVStringsEvalConcatenate(QVExecContext& context, QVStringRef left,
                                            QVStringRef right, QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalConcatenateWithSpace(QVExecContext& context, QVStringRef left,
                                                     QVStringRef right, QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalConcatenateData(QVExecContext& context, QVDataRef left,
                                                QVDataRef right, QVDataRef& r_result);

// The needle found in the whole text under the compare options, on character boundaries; an
// empty needle is never contained.
[[nodiscard]] bool QVStringsEvalContains(QVExecContext& context, QVStringRef text,
                                         QVStringRef needle);
[[nodiscard]] bool QVStringsEvalDoesNotContain(QVExecContext& context, QVStringRef text,
                                               QVStringRef needle);
[[nodiscard]] bool QVStringsEvalBeginsWith(QVExecContext& context, QVStringRef text,
                                           QVStringRef prefix);
[[nodiscard]] bool QVStringsEvalEndsWith(QVExecContext& context, QVStringRef text,
                                         QVStringRef suffix);

// Whether the needle equals one of the text's chunks of the kind (an empty needle never does);
// false with the status at error for a kind no iterator serves.
[[nodiscard]] bool QVStringsEvalIsAmongChunks(QVExecContext& context, uint32_t chunk_kind,
                                              QVStringRef needle, QVStringRef text);
[[nodiscard]] bool QVStringsEvalIsAmongTheBytesOf(QVExecContext& context, QVDataRef needle,
                                                  QVDataRef data);

// The number of characters (grapheme clusters).
int32_t QVStringsEvalLength(QVExecContext& context, QVStringRef text);

// ---- Conversions ----------------------------------------------------------------------------
// A routine that fails with "status only" sets the error status and leaves the code to the
// calling node.

// The encoding of a name reduced to lower-case letters and digits (a "0" kept only after
// another digit): 'UTF-8', 'utf_8' and 'Utf08' are all "utf8". r_found is false for no row.
QVStringEncoding QVTextEncodingFromName(QVStringRef name, bool& r_found);

// Text to bytes and back in any encoding of the name table (no error entries).
[[nodiscard]] bool QVStringsEncodeInEncoding(QVStringRef text, QVStringEncoding encoding,
                                             QVDataRef& r_data);
[[nodiscard]] bool QVStringsDecodeInEncoding(QVDataRef data, QVStringEncoding encoding,
                                             QVStringRef& r_text);

[[nodiscard]] bool QVStringsEvalToLower(QVExecContext& context, QVStringRef text,
                                        QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalToUpper(QVExecContext& context, QVStringRef text,
                                        QVStringRef& r_result);
// Native text of the low 8 bits, or with "useUnicode" two bytes of the low 16 in host order.
[[nodiscard]] bool QVStringsEvalNumToChar(QVExecContext& context, uint32_t number,
                                          QVValueRef& r_result);
// "?" from 256 on.
[[nodiscard]] bool QVStringsEvalNumToNativeChar(QVExecContext& context, uint32_t number,
                                                QVStringRef& r_result);
// A unit, a surrogate pair, or U+FFFD above U+10FFFF.
[[nodiscard]] bool QVStringsEvalNumToCodepoint(QVExecContext& context, uint32_t number,
                                               QVStringRef& r_result);
// The first byte, or with "useUnicode" the first two (4294967295 for fewer); empty for none.
[[nodiscard]] bool QVStringsEvalCharToNum(QVExecContext& context, QVValueRef value,
                                          QVValueRef& r_result);
[[nodiscard]] bool QVStringsEvalNativeCharToNum(QVExecContext& context, QVStringRef text,
                                                uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalCodepointToNum(QVExecContext& context, QVStringRef text,
                                               uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalNumToByte(QVExecContext& context, int32_t number,
                                          QVDataRef& r_result);
// 667 for more than one character.
[[nodiscard]] bool QVStringsEvalByteToNum(QVExecContext& context, QVStringRef text,
                                          int32_t& r_result);
[[nodiscard]] bool QVStringsEvalBidiDirection(QVExecContext& context, QVStringRef text,
                                              QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalTextDecode(QVExecContext& context, QVDataRef data,
                                           QVStringRef encoding_name, QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalTextEncode(QVExecContext& context, QVStringRef text,
                                           QVStringRef encoding_name, QVDataRef& r_result);
// NFC, NFD, NFKC or NFKD, named caselessly.
[[nodiscard]] bool QVStringsEvalNormalizeText(QVExecContext& context, QVStringRef text,
                                              QVStringRef form, QVStringRef& r_result);

// ---- Offsets ------------------------------------------------------------------------------
// The 1-based number, counted after `skip` chunks, of the first chunk holding the needle under
// the compare options (with "wholeMatches", the first that is the needle); 0 for none or an
// empty needle. Characters match only on character boundaries.
[[nodiscard]] bool QVStringsEvalOffset(QVExecContext& context, QVStringRef needle,
                                       QVStringRef haystack, uint32_t skip, uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalByteOffset(QVExecContext& context, QVDataRef needle,
                                           QVDataRef haystack, uint32_t skip, uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalLineOffset(QVExecContext& context, QVStringRef needle,
                                           QVStringRef haystack, uint32_t skip, uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalItemOffset(QVExecContext& context, QVStringRef needle,
                                           QVStringRef haystack, uint32_t skip, uint32_t& r_result);
// Through the context's text chunk iterator of the kind.
[[nodiscard]] bool QVStringsEvalChunkOffset(QVExecContext& context, uint32_t chunk_kind,
                                            QVStringRef needle, QVStringRef haystack, uint32_t skip,
                                            uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalParagraphOffset(QVExecContext& context, QVStringRef needle,
                                                QVStringRef haystack, uint32_t skip,
                                                uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalSentenceOffset(QVExecContext& context, QVStringRef needle,
                                               QVStringRef haystack, uint32_t skip,
                                               uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalWordOffset(QVExecContext& context, QVStringRef needle,
                                           QVStringRef haystack, uint32_t skip, uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalTrueWordOffset(QVExecContext& context, QVStringRef needle,
                                               QVStringRef haystack, uint32_t skip,
                                               uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalTokenOffset(QVExecContext& context, QVStringRef needle,
                                            QVStringRef haystack, uint32_t skip,
                                            uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalCodepointOffset(QVExecContext& context, QVStringRef needle,
                                                QVStringRef haystack, uint32_t skip,
                                                uint32_t& r_result);
[[nodiscard]] bool QVStringsEvalCodeunitOffset(QVExecContext& context, QVStringRef needle,
                                               QVStringRef haystack, uint32_t skip,
                                               uint32_t& r_result);

// ---- format -------------------------------------------------------------------------------
// Backslash escapes and printf directives; "%s" widths count characters and never cut the
// text. 218 (the argument as hint) for a directive without a usable argument or with an
// unknown letter.
[[nodiscard]] bool QVStringsEvalFormat(QVExecContext& context, QVStringRef format,
                                       const QVValueRef* arguments, uint32_t count,
                                       QVStringRef& r_result);

// ---- Regular expressions --------------------------------------------------------------------
// Patterns compile case-sensitively through the cache; 301 (501 for replaceText) when one does
// not. The outputs are new references the caller releases, none left after a failure.

// Output k (from 1) is the text of group k mod 50, empty when it took no part.
[[nodiscard]] bool QVStringsEvalMatchText(QVExecContext& context, QVStringRef text,
                                          QVStringRef pattern, QVStringRef* r_outputs,
                                          uint32_t count, bool& r_matched);
// Outputs in pairs: the 1-based first and last character of group k; an odd last one empty.
[[nodiscard]] bool QVStringsEvalMatchChunk(QVExecContext& context, QVStringRef text,
                                           QVStringRef pattern, QVStringRef* r_outputs,
                                           uint32_t count, bool& r_matched);
// Every non-empty match replaced by the literal replacement; once for a pattern with "^".
[[nodiscard]] bool QVStringsEvalReplaceText(QVExecContext& context, QVStringRef text,
                                            QVStringRef pattern, QVStringRef replacement,
                                            QVStringRef& r_result);

// ---- merge and replace ----------------------------------------------------------------------

// Each "[[expression]]" and "<?statements?>" block replaced by its value (for statements, the
// result they leave), run in a copy of the context; a block that fails stays as it is.
[[nodiscard]] bool QVStringsExpandBlocks(QVExecContext& context, QVStringRef text,
                                         QVStringRef& r_result);
[[nodiscard]] bool QVStringsEvalExpandBlocks(QVExecContext& context, QVStringRef text,
                                             QVStringRef& r_result);
// Every occurrence of the pattern in the mutable text replaced under the compare options.
[[nodiscard]] bool QVStringsExecReplace(QVExecContext& context, QVStringRef pattern,
                                        QVStringRef replacement, QVStringRef x_text);

// ---- Unicode properties ---------------------------------------------------------------------

// One property of one code point by its display name ("_" for spaces, caseless): a boolean,
// a value name (or number), a real, a one-character string or a string. 840 when the text is
// not one code point, 841 for an unknown name.
[[nodiscard]] bool QVStringsEvalCodepointProperty(QVExecContext& context, QVStringRef character,
                                                  QVStringRef name, QVValueRef& r_result);

}  // extern "C"
