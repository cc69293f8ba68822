// The placeholders of a statement's text: ":" and the number of a bind value.
#pragma once

#include <cstddef>
#include <cstdint>

// Rewrites text (length bytes, not necessarily NUL-terminated) into r_text, which has room for
// length + 1 bytes and ends with NUL, and lists each placeholder's number in r_numbers, which
// has room for `room` entries. Text between a quote character (', " or `) and the next one of
// the same, from "--" to the end of the line and from "/*" to "*/" is copied unchanged; a
// number is written back in decimal without its leading zeros, and number 0 drops the
// placeholder. False when there are more placeholders than bind values (value_count) or one
// names a number above it: nothing is bound then.
[[nodiscard]] bool QVStatementRewritePlaceholders(const char* text, size_t length,
                                                  int32_t value_count, char* r_text,
                                                  size_t& r_length, int32_t* r_numbers,
                                                  int32_t room, int32_t& r_count);
