// The regular-expression cache: lookups by the identity of the pattern value, the newest entry
// in slot 0 and eviction when full, capture ranges, the caseless option and the match limits.
#include "engine/exec/regex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

class RegexTest : public ExecTest {
protected:
    static QVAutoStringRef Text(const std::string& text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text.c_str(), string.Out()));
        return string;
    }
    static bool Matches(QVStringRef pattern, const std::string& subject, bool case_sensitive) {
        std::unique_ptr<QVRegexMatch> match(QVRegexCompile(pattern, case_sensitive));
        EXPECT_NE(match, nullptr);
        QVAutoStringRef text = Text(subject);
        return match->Exec(text, QVRange{0, QVStringGetLength(text)});
    }
};

TEST_F(RegexTest, SamePatternValueCompilesOnce) {
    QVAutoStringRef pattern = Text("a+b");
    uint32_t before = QVRegexCacheCompileCount();
    EXPECT_TRUE(Matches(pattern, "xaab", true));
    EXPECT_TRUE(Matches(pattern, "ab", true));
    EXPECT_EQ(QVRegexCacheCompileCount(), before + 1);
    // Equal text in another value, or the other case rule, is another entry.
    QVAutoStringRef equal = Text("a+b");
    EXPECT_TRUE(Matches(equal, "ab", true));
    EXPECT_TRUE(Matches(pattern, "AB", false));
    EXPECT_EQ(QVRegexCacheCompileCount(), before + 3);
}

TEST_F(RegexTest, TwentyOnePatternsEvictOneSlotChosenByTheHash) {
    std::vector<QVAutoStringRef> patterns;
    for (int i = 0; i < 21; ++i)
        patterns.push_back(Text("p" + std::to_string(i)));
    uint32_t before = QVRegexCacheCompileCount();
    for (auto& pattern : patterns)
        Matches(pattern, "p", true);
    EXPECT_EQ(QVRegexCacheCompileCount(), before + 21);
    // The 21st took the place of one of the first 20: only that one compiles again.
    int recompiled = 0;
    for (int i = 0; i < 20; ++i) {
        uint32_t count = QVRegexCacheCompileCount();
        Matches(patterns[i], "p", true);
        if (QVRegexCacheCompileCount() != count) {
            ++recompiled;
            break;  // a recompile evicts another entry in turn
        }
    }
    EXPECT_EQ(recompiled, 1);
    uint32_t count = QVRegexCacheCompileCount();
    Matches(patterns[20], "p", true);
    Matches(patterns[20], "p", true);
    EXPECT_LE(QVRegexCacheCompileCount(), count + 1);
}

TEST_F(RegexTest, ABadPatternLeavesTheCacheAsItWas) {
    QVAutoStringRef good = Text("x");
    Matches(good, "x", true);
    uint32_t count = QVRegexCacheCompileCount();
    QVAutoStringRef bad = Text("(a");
    EXPECT_EQ(QVRegexCompile(bad, true), nullptr);
    Matches(good, "x", true);
    EXPECT_EQ(QVRegexCacheCompileCount(), count);
}

TEST_F(RegexTest, CaptureRangesAreRelativeToTheRangeAndUnsetGroupsAreMinusOne) {
    QVAutoStringRef pattern = Text("(b+)(x)?(c)");
    std::unique_ptr<QVRegexMatch> match(QVRegexCompile(pattern, true));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetGroupCount(), 3u);
    QVAutoStringRef text = Text("abbcabbbc");
    ASSERT_TRUE(match->Exec(text, QVRange{4, 5}));
    EXPECT_EQ(match->starts[0], 1);
    EXPECT_EQ(match->ends[0], 5);
    EXPECT_EQ(match->starts[1], 1);
    EXPECT_EQ(match->ends[1], 4);
    EXPECT_EQ(match->starts[2], -1);
    EXPECT_EQ(match->ends[2], -1);
    EXPECT_EQ(match->starts[4], -1);
    EXPECT_FALSE(match->Exec(text, QVRange{0, 3}));
}

TEST_F(RegexTest, MoreGroupsThanRoomFillAllFifty) {
    std::string source;
    for (int i = 0; i < 60; ++i)
        source += "(a)";
    QVAutoStringRef pattern = Text(source);
    std::unique_ptr<QVRegexMatch> match(QVRegexCompile(pattern, true));
    ASSERT_NE(match, nullptr);
    QVAutoStringRef text = Text(std::string(60, 'a'));
    ASSERT_TRUE(match->Exec(text, QVRange{0, 60}));
    EXPECT_EQ(match->starts[49], 48);
    EXPECT_EQ(match->ends[49], 49);
}

TEST_F(RegexTest, CaselessOnlyWhenAsked) {
    QVAutoStringRef pattern = Text("abc");
    EXPECT_FALSE(Matches(pattern, "xABCD", true));
    EXPECT_TRUE(Matches(pattern, "xABCD", false));
    QVAutoStringRef inline_option = Text("(?i)abc");
    EXPECT_TRUE(Matches(inline_option, "ABC", true));
}

TEST_F(RegexTest, RunawayBacktrackingGivesUpAsNoMatch) {
    // Without limits these take exponential time; with them each ends well within a second.
    for (const char* source : {"(a+)+$", "(a|aa)+$", "(a*)*b?$"}) {
        QVAutoStringRef pattern = Text(source);
        EXPECT_FALSE(Matches(pattern, std::string(40, 'a') + "!", true)) << source;
    }
}

TEST_F(RegexTest, ClearEmptiesTheCache) {
    QVAutoStringRef pattern = Text("z");
    Matches(pattern, "z", true);
    QVRegexCacheClear();
    uint32_t count = QVRegexCacheCompileCount();
    Matches(pattern, "z", true);
    EXPECT_EQ(QVRegexCacheCompileCount(), count + 1);
}

}  // namespace
