// JSON quoting as the programs and the platform objects write strings: what a reader must see
// escaped is escaped, and everything else (UTF-8 bytes above all) passes through unchanged.
#include <gtest/gtest.h>

#include <string>

#include "externals/sdk/json_quote.h"

namespace {

TEST(JsonQuoteTest, EscapesWhatJsonRequires) {
    struct Case {
        const char* what;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"empty", "", "\"\""},
        {"plain", "abc", "\"abc\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {"other control bytes", std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"nul inside", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"delete and UTF-8 unchanged", "\x7f\xC3\xA9/", "\"\x7f\xC3\xA9/\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "x";
        XJJsonQuote(out, c.text);
        // Appended to what is there.
        EXPECT_EQ(out, "x" + c.quoted);
    }
}

}  // namespace
