/*
 * Runs the placeholder rewriter over a table of statements and compares its verdict, the rewritten
 * text and the list of placeholder numbers in order of appearance. A second test feeds it each
 * prefix of one statement to check that it respects the given length. The rewriter works on
 * caller-owned buffers, so the tests size these themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/orabridge/statement_text.h"

namespace {

// When `accepted` is false, `rewritten` and `numbers` are not looked at. `values` is both the
// count of bound values and the room offered for numbers: ":1" used twice needs 2, though just one
// number occurs.
struct RewriteCase {
    const char* text;
    int32_t values;
    bool accepted;
    const char* rewritten;
    std::vector<int32_t> numbers;
};

TEST(StatementText, RewritesPlaceholdersOutsideQuotesAndComments) {
    const RewriteCase cases[] = {
        {"select :1, :2 from t", 2, true, "select :1, :2 from t", {1, 2}},
        // Out of order: each placeholder keeps its own number.
        {"select :2, :1", 2, true, "select :2, :1", {2, 1}},
        {"select :007", 7, true, "select :7", {7}},
        // Number 0 drops the placeholder text.
        {"select :0 || :1", 1, true, "select  || :1", {1}},
        {"select ':1', \":1\", `:1`, :1", 1, true, "select ':1', \":1\", `:1`, :1", {1}},
        {"select 'it''s :1', :1", 1, true, "select 'it''s :1', :1", {1}},
        {"select :1 -- and :2\n, :2", 2, true, "select :1 -- and :2\n, :2", {1, 2}},
        {"select /* :1 */ :1", 1, true, "select /* :1 */ :1", {1}},
        {"select /* :1 * / :2", 1, true, "select /* :1 * / :2", {}},
        {"select 'open :1", 1, true, "select 'open :1", {}},
        // A colon without digits is text; a lone minus or slash starts no comment.
        {"select :a, x::1, 4-:1, 4/:1", 1, false, "", {}},
        {"select :a, 4-:1, 4/:1", 2, true, "select :a, 4-:1, 4/:1", {1, 1}},
        {"select :a, 4 - :1 / 2", 1, true, "select :a, 4 - :1 / 2", {1}},
        {"select 1:", 1, true, "select 1:", {}},
        // More placeholders than values, or a number above their count: refused.
        {"select :1, :1", 1, false, "", {}},
        {"select :3", 2, false, "", {}},
        {"select :99999999999999999999", 5, false, "", {}},
        {"", 1, true, "", {}},
    };
    for (const RewriteCase& c : cases) {
        std::string text = c.text;
        // One byte more than the text leaves room for the terminator. The rewritten text never
        // outgrows its source; ":007" shrinks to ":7".
        std::string out(text.size() + 1, '#');
        std::vector<int32_t> numbers(size_t(c.values) + 1, -1);
        // Starting values that no case expects, so an output left unwritten fails the checks.
        size_t length = 99;
        int32_t count = -1;
        bool accepted =
            QVStatementRewritePlaceholders(text.data(), text.size(), c.values, out.data(), length,
                                           numbers.data(), c.values, count);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        if (!accepted || !c.accepted) continue;
        EXPECT_EQ(std::string(out.c_str()), c.rewritten) << c.text;
        EXPECT_EQ(length, std::string(c.rewritten).size()) << c.text;
        // Cuts off the unused -1 entries before comparing.
        numbers.resize(size_t(count));
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
}

TEST(StatementText, NeverReadsPastTheGivenLength) {
    // The length ends the text inside a quote, a comment and a placeholder.
    const char* text = "select ':1' /* x */ :12";
    for (size_t length = 0; length <= std::string(text).size(); ++length) {
        // A copy of exactly `length` bytes with no terminator, so a read beyond it leaves the
        // vector's storage, where a memory checker can see it. At 22 the text ends in ":1" and at
        // 23 in ":12"; the limit of 20 values admits both.
        std::vector<char> copy(text, text + length);
        std::string out(length + 1, '#');
        int32_t numbers[20];
        size_t written = 0;
        int32_t count = 0;
        if (QVStatementRewritePlaceholders(copy.data(), length, 20, out.data(), written, numbers,
                                           20, count)) {
            EXPECT_LE(written, length);
        }
    }
}

}  // namespace
