// The placeholder scan of statement texts. Bind values never enter the text: only the
// placeholders' own digits are written back.
#include "drivers/orabridge/statement_text.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The index just after the quoted text, comment or line comment that starts at `at`, or `at`
// when none starts there.
size_t SkipLiteral(const char* text, size_t length, size_t at) {
    char c = text[at];
    if (c == '\'' || c == '"' || c == '`') {
        const void* close = std::memchr(text + at + 1, c, length - at - 1);
        return close != nullptr ? size_t(static_cast<const char*>(close) - text) + 1 : length;
    }
    if (c == '-' && at + 1 < length && text[at + 1] == '-') {
        const void* end = std::memchr(text + at + 2, '\n', length - at - 2);
        return end != nullptr ? size_t(static_cast<const char*>(end) - text) + 1 : length;
    }
    if (c == '/' && at + 1 < length && text[at + 1] == '*') {
        for (size_t i = at + 2; i + 1 < length; ++i)
            if (text[i] == '*' && text[i + 1] == '/') return i + 2;
        return length;
    }
    return at;
}

}  // namespace

bool QVStatementRewritePlaceholders(const char* text, size_t length, int32_t value_count,
                                    char* r_text, size_t& r_length, int32_t* r_numbers,
                                    int32_t room, int32_t& r_count) {
    size_t out = 0;
    int32_t count = 0;
    size_t at = 0;
    while (at < length) {
        size_t after = SkipLiteral(text, length, at);
        if (after != at) {
            std::memcpy(r_text + out, text + at, after - at);
            out += after - at;
            at = after;
            continue;
        }
        if (text[at] != ':' || at + 1 >= length || !IsDigit(text[at + 1])) {
            r_text[out++] = text[at++];
            continue;
        }
        // A number above the count is refused however many digits it has.
        size_t start = at, end = at + 1;
        int64_t number = 0;
        while (end < length && IsDigit(text[end])) {
            if (number <= value_count) number = number * 10 + (text[end] - '0');
            ++end;
        }
        at = end;
        if (number == 0) continue;
        if (number > value_count || count >= value_count || count >= room) return false;
        r_numbers[count++] = int32_t(number);
        // The written number is never longer than the digits it replaces.
        out += size_t(std::snprintf(r_text + out, end - start + 1, ":%d", int(number)));
    }
    r_text[out] = '\0';
    r_length = out;
    r_count = count;
    return true;
}
