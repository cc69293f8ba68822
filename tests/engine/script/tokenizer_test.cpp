// The tokenizer: character classes, tokens with their positions, comments, continuation lines,
// statement separators, backing up, copies, and keyword and constant answers.
#include "engine/script/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/expression.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "script_fixture.h"

namespace {

// Gives each test one tokenizer, which Open sets to a new script as often as the test likes. Next
// reads a token that must be there, Status makes a read whose outcome is the point, and both leave
// the tokenizer on what they read, so Text and TokenPosition describe the latest read. TearDown
// deletes the tokenizer, after which the reference to it must not be used.
class TokenizerTest : public ScriptTest {
protected:
    // Values the tokenizer holds go before the foundation shuts down.
    void TearDown() override {
        owner_.reset();
        ScriptTest::TearDown();
    }

    // A tokenizer over a whole script: line 1, column 1.
    void Open(const std::u16string& text) {
        // The string is released when Open returns, so the tokenizer has to keep its own hold on
        // the text.
        Owned<QVStringRef> string;
        ASSERT_TRUE(QVStringCreateWithChars(text.data(), text.size(), string.out()));
        ASSERT_TRUE(tokenizer.InitWithObjectAndString(nullptr, nullptr, string));
    }

    // Reads one token that must be there and answers its text.
    std::u16string Next(uint32_t expected_class) {
        // No token class in these tests is 99, so a read that leaves the class unset fails the
        // check below.
        uint32_t token_class = 99;
        EXPECT_EQ(tokenizer.NextToken(token_class), kQVTokenStatusToken);
        EXPECT_EQ(token_class, expected_class);
        return Text();
    }

    // The length counts UTF-16 units. The text is copied, so it stays valid after the next read.
    std::u16string Text() const {
        return std::u16string(tokenizer.GetTokenChars(), tokenizer.GetTokenLength());
    }

    // For reads that should end in something other than a token; the class is dropped.
    uint32_t Status() {
        uint32_t token_class;
        return tokenizer.NextToken(token_class);
    }

    // The line and column of the current token's first character.
    std::pair<int, int> TokenPosition() const {
        // After a read the tokenizer stands behind the token, so the units it took are subtracted
        // from the column. In "one two" the second word ends at position 7 and column 8 and starts
        // at position 4, which gives column 5. Both counts are in UTF-16 units, so surrogate pairs
        // do not upset this. The token has to lie on one line, since the column starts again at
        // each line.
        return {tokenizer.GetLine(),
                tokenizer.GetColumn() - int(tokenizer.GetPosition() - tokenizer.GetTokenStart())};
    }

    // Must stay declared before the reference, which is bound to *owner_ when the members are
    // initialised in their order of declaration.
    std::unique_ptr<QVTokenizer> owner_ = std::make_unique<QVTokenizer>();
    QVTokenizer& tokenizer = *owner_;
};

// One token as the stream test sees it.
struct Token {
    uint32_t token_class;
    std::u16string text;
    int line;
    int column;
    // Compares class, text, line and column together, so a whole stream can be checked with one
    // comparison of vectors.
    bool operator==(const Token&) const = default;
};

// gtest finds this operator through the namespace of Token and prints tokens with it when a
// comparison fails. Units outside ASCII show as a question mark.
std::ostream& operator<<(std::ostream& out, const Token& token) {
    std::string text;
    for (char16_t unit : token.text)
        text += unit < 0x80 ? char(unit) : '?';
    return out << token.line << ":" << token.column << " " << token.token_class << " \"" << text
               << "\"";
}

// Every token of a script, line ends passed over; a failed read ends the list with class 99.
std::vector<Token> Tokens(QVTokenizer& tokenizer) {
    std::vector<Token> tokens;
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextTokenSkippingLineEnds(token_class);
        if (status == kQVTokenStatusEndOfScript) return tokens;
        if (status != kQVTokenStatusToken) {
            // A class that no expected list contains, so a failed read shows up as a mismatch,
            // together with the place where the tokenizer stopped.
            tokens.push_back({99, u"", tokenizer.GetLine(), tokenizer.GetColumn()});
            return tokens;
        }
        // For a literal the start is its opening quote, though its text begins one unit later: in
        // put "?>" the literal is at column 5.
        int column =
            tokenizer.GetColumn() - int(tokenizer.GetPosition() - tokenizer.GetTokenStart());
        tokens.push_back({token_class,
                          std::u16string(tokenizer.GetTokenChars(), tokenizer.GetTokenLength()),
                          tokenizer.GetLine(), column});
    }
}

// The classes come back as the token classes below: 15 for words, 8 for numbers, 17 for literals,
// 6 for operators and 7 for the minus sign. Class 3 holds the two line-end characters, 4 the
// whitespace including the no-break space, and 16 the three characters that continue a line. The
// function needs no foundation start-up, so this is a plain TEST.
TEST(TokenizerCharClasses, TableOfCodePoints) {
    const struct {
        uint32_t codepoint;
        uint8_t char_class;
    } cases[] = {
        {0x00, 2},    {0x01, 15},   {0x09, 4},    {0x0A, 3},   {0x0B, 15},   {0x0D, 3},
        {0x1F, 15},   {' ', 4},     {'!', 6},     {'"', 17},   {'#', 5},     {'$', 15},
        {'%', 6},     {'\'', 15},   {'(', 9},     {')', 10},   {',', 13},    {'-', 7},
        {'.', 8},     {'0', 8},     {'9', 8},     {';', 14},   {'?', 21},    {'@', 15},
        {'Z', 15},    {'[', 11},    {'\\', 16},   {']', 12},   {'^', 6},     {'_', 15},
        {'`', 15},    {'z', 15},    {'{', 18},    {'|', 6},    {'}', 19},    {'~', 6},
        {0x7F, 15},   {0x80, 0},    {0x9F, 0},    {0xA0, 4},   {0xA4, 0},    {0xA8, 16},
        {0xAC, 16},   {0xAD, 0},    {0xB2, 0},    {0xB3, 0},   {0xB9, 0},    {0xBD, 0},
        {0xD0, 0},    {0xD7, 0},    {0xDE, 0},    {0xF0, 0},   {0xFE, 0},    {0xFF, 15},
        {0xE9, 15},   {0x0131, 15}, {0x02DB, 15}, {0x2260, 6}, {0x2264, 6},  {0x2265, 6},
        {0x20AC, 15}, {0xFB02, 15}, {0x0100, 0},  {0x2261, 0}, {0x1F600, 0}, {0xD800, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVTokenizerGetCharClass(c.codepoint), c.char_class) << std::hex << c.codepoint;
}

// The flag asks whether the character may begin a word or just go on with one: 7 and the combining
// mark 0x0300 may only go on. Class 0 does not settle the question, since 0xD0 has class 0 in the
// table above and still begins a word, while 0xD7 has class 0 and does not.
TEST(TokenizerCharClasses, IdentifierCharacters) {
    const struct {
        uint32_t codepoint;
        bool first;
        bool expected;
    } cases[] = {
        {'a', true, true},    {'a', false, true},   {'7', true, false},    {'7', false, true},
        {'.', false, true},   {'?', true, false},   {'(', false, false},   {0xD0, true, true},
        {0xD7, true, false},  {0xD7, false, false}, {0x0300, true, false}, {0x0300, false, true},
        {0x4E00, true, true}, {'"', false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVTokenizer::IsIdentifierChar(c.codepoint, c.first), c.expected)
            << std::hex << c.codepoint << " first " << c.first;
}

// A number is taken by its characters and not checked for sense: 1.2.3 and 7e are one token each,
// and 12abz breaks at z because a and b are hex digits. A sign belongs to the number right after
// an exponent, as in 1e+5, but x-1 is three tokens. Neighbouring operator characters join into one
// token, even an unknown run such as the two signs followed by an equals sign. A number sign
// starts a comment by itself but not inside the word $#.
TEST_F(TokenizerTest, TokenClassesAndTexts) {
    const struct {
        std::u16string script;
        // The class and text of each token in order. A literal's text comes without its quotes,
        // and an empty literal is still a token.
        std::vector<std::pair<uint32_t, std::u16string>> tokens;
    } cases[] = {
        {u"put 1e+5", {{15, u"put"}, {8, u"1e+5"}}},
        {u"x-1", {{15, u"x"}, {7, u"-"}, {8, u"1"}}},
        {u"x--1", {{15, u"x"}}},
        {u"a.b", {{15, u"a.b"}}},
        {u"3?x", {{8, u"3"}, {15, u"?x"}}},
        {u"0x1F 12.5 1.2.3 12abc 2E-3 7e",
         {{8, u"0x1F"}, {8, u"12.5"}, {8, u"1.2.3"}, {8, u"12abc"}, {8, u"2E-3"}, {8, u"7e"}}},
        {u"12abz", {{8, u"12ab"}, {15, u"z"}}},
        {u"a<=b<>c&&d",
         {{15, u"a"}, {6, u"<="}, {15, u"b"}, {6, u"<>"}, {15, u"c"}, {6, u"&&"}, {15, u"d"}}},
        {u"f(x,[y]){z}",
         {{15, u"f"},
          {9, u"("},
          {15, u"x"},
          {13, u","},
          {11, u"["},
          {15, u"y"},
          {12, u"]"},
          {10, u")"},
          {18, u"{"},
          {15, u"z"},
          {19, u"}"}}},
        {u"\"the quick\" \"\"", {{17, u"the quick"}, {17, u""}}},
        {u"$# $1 it's", {{15, u"$#"}, {15, u"$1"}, {15, u"it's"}}},
        {u"a/b", {{15, u"a"}, {6, u"/"}, {15, u"b"}}},
        {u"a//b", {{15, u"a"}}},
        {u"a # b", {{15, u"a"}}},
        {u"a/**/b", {{15, u"a"}, {15, u"b"}}},
        {u"\u00D7 \u2264 \u2264\u2265=", {{0, u"\u00D7"}, {6, u"\u2264"}, {6, u"\u2264\u2265="}}},
        {u"caf\u00E9 \u00D0x \u4E00\u4E8C",
         {{15, u"caf\u00E9"}, {15, u"\u00D0x"}, {15, u"\u4E00\u4E8C"}}},
        {u"x\u00B2", {{15, u"x"}, {0, u"\u00B2"}}},
        {u"a\u0301b", {{15, u"a\u0301b"}}},
        {u"\u20ACuro", {{15, u"\u20ACuro"}}},
        {u"\t a \u00A0 b ", {{15, u"a"}, {15, u"b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "script " << c.script.size() << " units, first " << int(c.script[0]));
        Open(c.script);
        // Next checks the class itself, so only the text is left to compare here.
        for (const auto& [token_class, text] : c.tokens)
            EXPECT_EQ(Next(token_class), text);
        EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
        EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);  // and stays there
    }
}

TEST_F(TokenizerTest, PositionsAcrossLines) {
    Open(
        u"on mouseUp\r\n"
        u"  put 1 into x -- note\n"
        u"  /* one\r\n two */ add 2 to x\n"
        u"  get x \\ ignored \"junk\n"
        u"    + 1\r"
        u"end mouseUp");
    std::vector<Token> expected = {
        {15, u"on", 1, 1},   {15, u"mouseUp", 1, 4}, {15, u"put", 2, 3}, {8, u"1", 2, 7},
        {15, u"into", 2, 9}, {15, u"x", 2, 14},      {15, u"add", 4, 9}, {8, u"2", 4, 13},
        {15, u"to", 4, 15},  {15, u"x", 4, 18},      {15, u"get", 5, 3}, {15, u"x", 5, 7},
        {6, u"+", 6, 5},     {8, u"1", 6, 7},        {15, u"end", 7, 1}, {15, u"mouseUp", 7, 5},
    };
    EXPECT_EQ(Tokens(tokenizer), expected);
}

// Columns count UTF-16 units: a takes column 1, the pair 2 and 3, b 4 and the space 5, so c is at
// 6.
TEST_F(TokenizerTest, SurrogatePairInAWordCountsTwoColumns) {
    Open(u"a\U00020000b c");
    EXPECT_EQ(Next(15), u"a\U00020000b");
    EXPECT_EQ(tokenizer.GetTokenLength(), 4u);
    EXPECT_EQ(Next(15), u"c");
    EXPECT_EQ(TokenPosition(), std::make_pair(1, 6));
}

// Half a pair cannot be part of a word. It ends the word before it and becomes a token of class 0,
// one unit long.
TEST_F(TokenizerTest, LoneSurrogatesAreSingleTokens) {
    Open(u"a\xD800 b\xDC00");
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Next(0), u"\xD800");
    EXPECT_EQ(Next(15), u"b");
    EXPECT_EQ(Next(0), u"\xDC00");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
}

// The separator gives the same status as a line end, but the line number stays and the column runs
// on. The read stops before the separator and SkipLineEnd passes it: position 2 is b, which is
// column 3.
TEST_F(TokenizerTest, StatementSeparatorActsAsLineEnd) {
    Open(u"a;b");
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    EXPECT_EQ(tokenizer.GetTokenLength(), 0u);
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
    EXPECT_EQ(tokenizer.GetLine(), 1);
    EXPECT_EQ(tokenizer.GetPosition(), 2u);
    EXPECT_EQ(Next(15), u"b");
    EXPECT_EQ(TokenPosition(), std::make_pair(1, 3));
}

TEST_F(TokenizerTest, SkipLineEndPassesQuotedSeparators) {
    Open(u"put \"a;b\" into x; next\nlast");
    EXPECT_EQ(Next(15), u"put");
    // Called in the middle of a statement, it passes over the rest of that statement. The
    // semicolon inside the quotes does not count, so it stops behind the one after x.
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
    EXPECT_EQ(Next(15), u"next");
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
    EXPECT_EQ(tokenizer.GetLine(), 2);
    EXPECT_EQ(tokenizer.GetColumn(), 1);
    EXPECT_EQ(Next(15), u"last");
    // No further statement follows, so the answer is the end of the script instead of a token
    // status.
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusEndOfScript);
}

TEST_F(TokenizerTest, CommentsEndTheLine) {
    const std::u16string scripts[] = {u"a -- b\nc", u"a # b\nc", u"a // b\nc", u"a--\nc"};
    for (const auto& script : scripts) {
        Open(script);
        EXPECT_EQ(Next(15), u"a");
        EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
        EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
        EXPECT_EQ(Next(15), u"c");
        EXPECT_EQ(TokenPosition(), std::make_pair(2, 1));
    }
    // With no line end behind the comment, the read reports the end of the script.
    Open(u"a -- the end");
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
}

// Past the last line or column a 16-bit position holds, the position stays at that last one,
// whichever way the lines are passed.
TEST_F(TokenizerTest, PositionsStopAtTheLastOneInsteadOfWrapping) {
    auto repeat = [](const std::u16string& piece, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const struct {
        const char* what;
        std::u16string script;
        int line;
        int column;
    } cases[] = {
        {"line ends", repeat(u"\n", 70001) + u"x", 65535, 2},
        {"carriage returns and statements", repeat(u"a;\r\n", 70001) + u"x", 65535, 2},
        {"block comment", u"/*" + repeat(u"\r\n", 70001) + u"*/ x", 65535, 5},
        {"continuation lines", repeat(u"\\\n", 70001) + u"x", 65535, 2},
        {"spaces", repeat(u" ", 70000) + u"x", 1, 65535},
        {"long word", u"a" + repeat(u"b", 70000) + u" x", 1, 65535},
        {"wide characters", repeat(u"\U0001F600", 35000) + u" x", 1, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.script);
        uint32_t token_class;
        // Some scripts have other tokens before x, such as the long word or the wide characters,
        // and they are read past here.
        do {
            ASSERT_EQ(tokenizer.NextTokenSkippingLineEnds(token_class), kQVTokenStatusToken);
        } while (Text() != u"x");
        EXPECT_EQ(tokenizer.GetLine(), c.line);
        EXPECT_EQ(tokenizer.GetColumn(), c.column);
        // Backing up and reading again lands on the same position.
        tokenizer.Backup();
        EXPECT_EQ(Next(15), u"x");
        EXPECT_EQ(tokenizer.GetLine(), c.line);
        EXPECT_EQ(tokenizer.GetColumn(), c.column);
    }
}

TEST_F(TokenizerTest, ContinuationJoinsLines) {
    const struct {
        std::u16string script;
        int line;
        int column;
    } cases[] = {
        {u"a \\ rest; \"of\nb", 2, 1}, {u"a \\\r\n  b", 2, 3}, {u"a \u00AC\n b", 2, 2},
        {u"a \u00A8 x\r b", 2, 2},     {u"a\\b\nb", 2, 1},
    };
    for (const auto& c : cases) {
        Open(c.script);
        EXPECT_EQ(Next(15), u"a");
        EXPECT_EQ(Next(15), u"b");
        EXPECT_EQ(TokenPosition(), std::make_pair(c.line, c.column));
    }
    // A continuation with no next line is not an error; the script just ends.
    Open(u"a \\ to the end");
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
}

TEST_F(TokenizerTest, UnclosedBlockCommentIsError267) {
    Open(u"put 1\nput x /* never\n closed");
    EXPECT_EQ(Next(15), u"put");
    EXPECT_EQ(Next(8), u"1");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    tokenizer.SkipLineEnd();
    EXPECT_EQ(Next(15), u"put");
    EXPECT_EQ(Next(15), u"x");
    // Taken right behind x, one space before the comment.
    uint32_t position = tokenizer.GetPosition();
    EXPECT_EQ(Status(), kQVTokenStatusError);
    // Back at the comment: the whitespace before it was passed over.
    EXPECT_EQ(tokenizer.GetPosition(), position + 1);
    EXPECT_EQ(tokenizer.GetCurrentChar(), uint32_t('/'));
    EXPECT_EQ(tokenizer.GetLine(), 2);
    EXPECT_EQ(tokenizer.GetColumn(), 7);
    EXPECT_EQ(tokenizer.GetTokenLength(), 0u);
    // Recorded where the token before the current one began, with that token as hint.
    EXPECT_EQ(ErrorText(*gQVParseErrors), "267,2,1,x");
}

TEST_F(TokenizerTest, LiteralMeetingLineEndIsError268) {
    // The errors give the code, line and column, and the literal's text as a hint. The column is 1
    // and not 5, because the recorded place is the start of put, the token before. A lone quote
    // has no text, so its entry has no hint.
    const struct {
        std::u16string script;
        const char* errors;
    } cases[] = {
        {u"put \"abc\ndef\"", "268,1,1,abc"},
        {u"put \"abc", "268,1,1,abc"},
        {u"\"", "268,1,1"},
    };
    for (const auto& c : cases) {
        // The list keeps the errors of the earlier cases, and the comparison below takes in its
        // whole text.
        gQVParseErrors->Clear();
        Open(c.script);
        uint32_t token_class;
        uint32_t status;
        do
            status = tokenizer.NextToken(token_class);
        while (status == kQVTokenStatusToken);
        EXPECT_EQ(status, kQVTokenStatusError);
        EXPECT_EQ(tokenizer.GetTokenLength(), 0u);
        // After the failure the current token is empty and sits where the tokenizer stands.
        EXPECT_EQ(tokenizer.GetTokenOffset(), tokenizer.GetPosition());
        EXPECT_EQ(ErrorText(*gQVParseErrors), c.errors);
    }
}

// Only the entry in the list is held off; the read still reports the error to its caller. The
// fixture sets the counter back to 0.
TEST_F(TokenizerTest, ErrorsAreHeldOffWhileSuppressed) {
    gQVSuppressErrors = 1;
    Open(u"\"open");
    EXPECT_EQ(Status(), kQVTokenStatusError);
    EXPECT_EQ(ErrorText(*gQVParseErrors), "");
}

TEST_F(TokenizerTest, RecordedPositionIsWhereThePreviousTokenBegan) {
    Open(u"put x into y");
    uint16_t line, column;
    Next(15);
    // The first token has none before it, so its own start is recorded.
    tokenizer.GetRecordedPosition(line, column);
    EXPECT_EQ(column, 1);
    Next(15);  // x: the token before it, put, began at 1
    tokenizer.GetRecordedPosition(line, column);
    EXPECT_EQ(column, 1);
    Next(15);  // into
    tokenizer.GetRecordedPosition(line, column);
    EXPECT_EQ(line, 1);
    // The current token is into, and x before it began in column 5.
    EXPECT_EQ(column, 5);
    Next(15);
    tokenizer.GetRecordedPosition(line, column);
    EXPECT_EQ(column, 7);
    // On a later line the distance runs past the line start: at least 1.
    Open(u"alpha\n b");
    Next(15);
    Status();
    tokenizer.SkipLineEnd();
    Next(15);
    tokenizer.GetRecordedPosition(line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(TokenizerTest, BackupRereadsTheCurrentOrPreviousToken) {
    Open(u"one two three");
    Next(15);
    EXPECT_EQ(Next(15), u"two");
    // Goes back to the start of the token just read, column 5, and leaves no current token until
    // the next read.
    tokenizer.Backup();
    EXPECT_EQ(tokenizer.GetTokenLength(), 0u);
    EXPECT_EQ(tokenizer.GetColumn(), 5);
    EXPECT_EQ(Next(15), u"two");
    EXPECT_EQ(Next(15), u"three");
    // Right after a read that gave no token, the previous token is read again.
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
    tokenizer.Backup();
    EXPECT_EQ(Next(15), u"three");
    // The script has 13 units, so after the last word is read again the column is 14 once more.
    EXPECT_EQ(tokenizer.GetColumn(), 14);
}

TEST_F(TokenizerTest, BackupOverLinesKeepsTheLineCount) {
    Open(u"a /* one\n two */\nb");
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    EXPECT_EQ(tokenizer.GetLine(), 2);
    tokenizer.Backup();
    EXPECT_EQ(tokenizer.GetLine(), 1);
    EXPECT_EQ(tokenizer.GetColumn(), 1);
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    tokenizer.SkipLineEnd();
    EXPECT_EQ(Next(15), u"b");
    EXPECT_EQ(TokenPosition(), std::make_pair(3, 1));
}

// InitCopy makes a saved state that keeps the place and the token's length but answers 0 for the
// last class, while Assign carries the class over too. Either way the two tokenizers then read on
// separately.
TEST_F(TokenizerTest, CopyAndAssignReturnToASavedState) {
    Open(u"alpha beta gamma");
    EXPECT_EQ(Next(15), u"alpha");
    // Retained, because the tokenizer moves on and is opened again before the name is compared.
    // Names are interned, so comparing the pointers is enough.
    Owned<QVNameRef> alpha(QVValueRetain(tokenizer.GetTokenName()));
    QVTokenizer saved;
    saved.InitCopy(tokenizer);
    EXPECT_EQ(saved.GetLastTokenClass(), 0u);
    EXPECT_EQ(saved.GetTokenLength(), 5u);

    EXPECT_EQ(Next(15), u"beta");
    EXPECT_EQ(Next(15), u"gamma");
    // Drops beta and gamma again: the saved copy stands behind alpha, so beta is read next.
    tokenizer.Assign(saved);
    EXPECT_EQ(Next(15), u"beta");

    // Assign carries the token name and class; the copy reads on by itself.
    QVTokenizer at_alpha;
    Open(u"alpha beta gamma");
    Next(15);
    EXPECT_EQ(tokenizer.GetTokenName(), alpha.get());
    at_alpha.Assign(tokenizer);
    EXPECT_EQ(at_alpha.GetTokenName(), alpha.get());
    EXPECT_EQ(at_alpha.GetLastTokenClass(), 15u);
    uint32_t token_class;
    EXPECT_EQ(at_alpha.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_EQ(std::u16string(at_alpha.GetTokenChars(), at_alpha.GetTokenLength()), u"beta");
    EXPECT_EQ(Next(15), u"beta");
    // The text outlives the tokenizer it came from.
    Open(u"other");
    EXPECT_EQ(at_alpha.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_EQ(std::u16string(at_alpha.GetTokenChars(), at_alpha.GetTokenLength()), u"gamma");
}

TEST_F(TokenizerTest, EmptyAndPlainStringTokenizers) {
    QVTokenizer empty;
    uint32_t token_class;
    // A tokenizer that was never given a script acts like an empty one: reading, skipping and
    // backing up are all allowed and end at the end of the script.
    EXPECT_EQ(empty.NextToken(token_class), kQVTokenStatusEndOfScript);
    EXPECT_EQ(empty.SkipLineEnd(), kQVTokenStatusEndOfScript);
    empty.Backup();
    EXPECT_EQ(empty.NextToken(token_class), kQVTokenStatusEndOfScript);

    // A plain string starts at line 0, column 0.
    QVTokenizer plain;
    ASSERT_TRUE(plain.InitWithString(QVSTR("first second")));
    EXPECT_EQ(plain.GetLine(), 0);
    EXPECT_EQ(plain.GetColumn(), 0);
    EXPECT_EQ(plain.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_EQ(plain.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_EQ(plain.GetTokenOffset(), 6u);
    // Counting from 0, the 12 units of the string end in column 12; a whole script, counted from
    // 1, would end in 13.
    EXPECT_EQ(plain.GetColumn(), 12);
    EXPECT_EQ(plain.GetObject(), nullptr);
}

TEST_F(TokenizerTest, DataScripts) {
    // The length is given so that the zero becomes part of the string: six units, 12 bytes. The
    // tokenizer does not count that zero in its own length of 5.
    const std::u16string terminated(u"put x\0", 6);
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes(terminated.data(), 12, data.out()));
    ASSERT_TRUE(tokenizer.InitWithData(data, nullptr, nullptr));
    EXPECT_EQ(tokenizer.GetLength(), 5u);
    EXPECT_EQ(tokenizer.GetLine(), 1);
    EXPECT_EQ(tokenizer.GetColumn(), 1);
    EXPECT_EQ(Next(15), u"put");
    EXPECT_EQ(Next(15), u"x");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);

    // Without the terminating zero, or with an odd byte, a terminated copy is read.
    const std::u16string bare(u"go on");
    // Ten bytes are the five units of "go on". Nine bytes hold four whole units, and the odd byte
    // is dropped, so the second word is just o. One byte makes no unit and reads as an empty
    // script.
    const struct {
        uint32_t bytes;
        uint32_t length;
        std::vector<std::u16string> words;
    } cases[] = {
        {10, 5, {u"go", u"on"}},
        {9, 4, {u"go", u"o"}},
        {1, 0, {}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        Owned<QVDataRef> unterminated;
        ASSERT_TRUE(QVDataCreateWithBytes(bare.data(), c.bytes, unterminated.out()));
        ASSERT_TRUE(tokenizer.InitWithData(unterminated, nullptr, nullptr));
        EXPECT_EQ(tokenizer.GetLength(), c.length);
        std::vector<std::u16string> words;
        for (const Token& token : Tokens(tokenizer))
            words.push_back(token.text);
        EXPECT_EQ(words, c.words) << c.bytes << " bytes";
    }

    // A mutable script changed afterwards does not change what is read.
    Owned<QVDataRef> mutable_data;
    ASSERT_TRUE(QVDataMutableCopy(data, mutable_data.out()));
    ASSERT_TRUE(tokenizer.InitWithData(mutable_data, nullptr, nullptr));
    const char16_t other[] = u"get";
    // The range counts bytes: six bytes are the three units of put, replaced in place by get.
    ASSERT_TRUE(QVDataReplaceBytes(mutable_data, QVRange{0, 6}, other, 6));
    EXPECT_EQ(Next(15), u"put");
}

TEST_F(TokenizerTest, NulEndsTheScript) {
    // The length of 3 keeps the zero and the b in the string, which would otherwise stop after a.
    Open(std::u16string(u"a\0b", 3));
    EXPECT_EQ(Next(15), u"a");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
    // Skipping does not get past the zero either, so b is out of reach.
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusEndOfScript);
}

// PeekChar and Advance count whole characters, while SetPosition and the column count UTF-16
// units. So three characters on from a is c, but its column is 5 because the pair fills columns 3
// and 4. Peeking past the end gives 0, and moving past it stops at the end.
TEST_F(TokenizerTest, PeekAdvanceAndSetPosition) {
    Open(u"ab\U00020000cd");
    EXPECT_EQ(tokenizer.GetCurrentChar(), uint32_t('a'));
    EXPECT_EQ(tokenizer.PeekChar(), uint32_t('b'));
    EXPECT_EQ(tokenizer.PeekChar(2), 0x20000u);
    EXPECT_EQ(tokenizer.PeekChar(3), uint32_t('c'));
    EXPECT_EQ(tokenizer.PeekChar(5), 0u);
    EXPECT_EQ(tokenizer.PeekChar(50), 0u);
    tokenizer.Advance(3);
    EXPECT_EQ(tokenizer.GetCurrentChar(), uint32_t('c'));
    EXPECT_EQ(tokenizer.GetColumn(), 5);
    tokenizer.Advance(100);
    EXPECT_EQ(tokenizer.GetPosition(), tokenizer.GetLength());
    tokenizer.SetPosition(2);
    EXPECT_EQ(tokenizer.GetCurrentChar(), 0x20000u);
    tokenizer.SetPosition(3);  // inside the pair: a lone low surrogate
    EXPECT_EQ(tokenizer.GetCurrentChar(), 0xDC00u);
    tokenizer.SetPosition(1000);
    EXPECT_EQ(tokenizer.GetPosition(), tokenizer.GetLength());
}

TEST_F(TokenizerTest, BackslashModeKeepsEscapedQuotesInLiterals) {
    Open(u"\"a\\\"b\" \"c\\\\\" \"d\\\"\n\"f\\");
    tokenizer.SetBackslashMode(true);
    // The escaped quote does not close the literal, and the backslash stays in the text, so
    // removing it is left to the caller.
    EXPECT_EQ(Next(17), u"a\\\"b");
    // The second backslash is itself escaped, so the quote after it closes the literal.
    EXPECT_EQ(Next(17), u"c\\\\");
    // A copy keeps the mode; switched off, the quote after a backslash ends the literal.
    QVTokenizer copy;
    copy.InitCopy(tokenizer);
    EXPECT_TRUE(copy.GetBackslashMode());
    // The mode can change between two reads and applies from the next one.
    tokenizer.SetBackslashMode(false);
    EXPECT_EQ(Next(17), u"d\\");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    tokenizer.SkipLineEnd();
    // A backslash before the end cannot hold the literal open.
    tokenizer.SetBackslashMode(true);
    EXPECT_EQ(Status(), kQVTokenStatusError);
}

TEST_F(TokenizerTest, KeywordLookups) {
    // One word for each case below, in the same order.
    Open(
        u"THE The the thee th \"the\" commandKey stack playLoudness \u00B2 \u00B3 \u00AD \u2264 "
        u"\u2265 \u2260 \u2264\u2265");
    // The lookup ignores case but needs the whole word, so neither thee nor th matches. An id is
    // unique only within its class: commandKey, stack and playLoudness all have 41, so both
    // numbers are checked. The last token is two operator signs joined into one, which is no
    // keyword even though each sign is one by itself.
    const struct {
        uint32_t token_class;
        uint32_t keyword_class;  // 0: no match
        uint16_t id;
    } cases[] = {
        {15, 12, 0},  {15, 12, 0},  {15, 12, 0},  {15, 0, 0}, {15, 0, 0}, {17, 0, 0},
        {15, 15, 41}, {15, 13, 41}, {15, 22, 41}, {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
        {6, 18, 15},  {6, 18, 16},  {6, 18, 19},  {6, 0, 0},
    };
    for (const auto& c : cases) {
        Next(c.token_class);
        const QVKeywordEntry* entry = nullptr;
        uint32_t status = tokenizer.LookupKeyword(kQVKeywordTableFactor, entry);
        if (c.keyword_class == 0) {
            EXPECT_EQ(status, kQVTokenStatusNoMatch);
            continue;
        }
        ASSERT_EQ(status, kQVTokenStatusToken);
        EXPECT_EQ(entry->keyword_class, c.keyword_class);
        EXPECT_EQ(entry->id, c.id);
    }
    const QVKeywordEntry* entry;
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
    // At the end of the script there is no current token, so nothing can match.
    EXPECT_EQ(tokenizer.LookupKeyword(kQVKeywordTableFactor, entry), kQVTokenStatusNoMatch);
}

TEST_F(TokenizerTest, SkipTokenTakesOnlyTheWantedWord) {
    // The answers of SkipToken below are 1 when the word was taken, 4 when it was something else,
    // 2 at a line end and 3 at the end of the script.
    Open(u"of x ( - \"of\" 5\ny");
    // Right table and class, any id.
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 1u);
    // A wrong class or id backs up and leaves the token to be read.
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 4u);
    EXPECT_EQ(Next(15), u"x");
    // The parenthesis has id 1, so asking for 2 fails and leaves it for the next call.
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOpenParenthesis, 2), 4u);
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOpenParenthesis, 1), 1u);
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassPlusOrMinus, 11), 1u);
    // A literal or a number never matches.
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 4u);
    EXPECT_EQ(Next(17), u"of");
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 4u);
    EXPECT_EQ(Next(8), u"5");
    // At the line end the read status comes back and nothing is backed up.
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 2u);
    tokenizer.SkipLineEnd();
    EXPECT_EQ(Next(15), u"y");
    EXPECT_EQ(tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0), 3u);
}

TEST_F(TokenizerTest, TokenIsComparesCaselessly) {
    Open(u"With \u00E9t\u00E9 \"with\"");
    Next(15);
    EXPECT_TRUE(tokenizer.TokenIs("with"));
    EXPECT_TRUE(tokenizer.TokenIs("WITH"));
    // The whole token has to match: neither a shorter nor a longer word will do.
    EXPECT_FALSE(tokenizer.TokenIs("wit"));
    EXPECT_FALSE(tokenizer.TokenIs("within"));
    Next(15);
    EXPECT_TRUE(tokenizer.TokenIs("\xC9T\xC9"));  // native upper-case e acute
    Next(17);
    // A literal's text matches as well, so a caller that wants an unquoted word has to look at the
    // class too.
    EXPECT_TRUE(tokenizer.TokenIs("with"));
}

TEST_F(TokenizerTest, TokenNameAndString) {
    Open(u"Hello \"two words\" 12");
    Next(15);
    QVNameRef name = tokenizer.GetTokenName();
    // Asking twice gives the same name, and the name keeps the script's spelling.
    EXPECT_EQ(tokenizer.GetTokenName(), name);
    EXPECT_EQ(Utf8(QVNameGetString(name)), "Hello");
    EXPECT_EQ(Utf8(tokenizer.GetTokenString()), "Hello");
    Next(17);
    EXPECT_EQ(Utf8(tokenizer.GetTokenString()), "two words");
    Next(8);
    EXPECT_EQ(Utf8(tokenizer.GetTokenString()), "12");
    tokenizer.Backup();
    // Backing up leaves no current token, and the name becomes the empty one.
    EXPECT_TRUE(QVNameIsEmpty(tokenizer.GetTokenName()));
}

TEST_F(TokenizerTest, IsLiteralConstant) {
    Open(u"done Done true TRUE infinity up pi empty quote \"true\" zzz");
    // One answer for each word, in order. Unlike the constant lookup this test is exact about
    // case, so Done and TRUE fail. The words pi, empty and quote are constants too, but stand for
    // a value other than their own text. A quoted true is a literal and does not count.
    const bool expected[] = {true,  false, true,  false, true, true,
                             false, false, false, false, false};
    for (bool e : expected) {
        uint32_t token_class;
        ASSERT_EQ(tokenizer.NextToken(token_class), kQVTokenStatusToken);
        EXPECT_EQ(tokenizer.IsLiteralConstant(), e) << Utf8(tokenizer.GetTokenString());
    }
}

// The value of the literal a constant word makes.
class ConstantTest : public TokenizerTest {
protected:
    void TearDown() override {
        // The literal holds a foundation value, so it must go before the base class shuts the
        // foundation down.
        literal_.reset();
        TokenizerTest::TearDown();
    }

    // Answers null when the word names no constant. Otherwise the value belongs to the literal
    // kept in the fixture and stays valid until the next successful call replaces that literal.
    QVValueRef Constant(const std::u16string& word) {
        Open(word);
        uint32_t token_class;
        EXPECT_EQ(tokenizer.NextToken(token_class), kQVTokenStatusToken);
        QVExpression* expression = nullptr;
        if (tokenizer.LookupConstant(expression) != kQVTokenStatusToken) return nullptr;
        literal_.reset(static_cast<QVLiteral*>(expression));
        return literal_->GetValue();
    }
    std::unique_ptr<QVLiteral> literal_;
};

TEST_F(ConstantTest, LiteralsOfEveryKind) {
    // Each value is checked before the next word is looked up, because that deletes the literal
    // holding it. The upper-case PI shows that the lookup ignores case.
    QVValueRef pi = Constant(u"PI");
    ASSERT_NE(pi, nullptr);
    ASSERT_EQ(QVValueGetTypeCode(pi), kQVValueTypeCodeNumber);
    EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(pi)), 3.141592653589793);

    QVValueRef infinity = Constant(u"infinity");
    ASSERT_NE(infinity, nullptr);
    EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(infinity)), INFINITY);

    QVValueRef watch = Constant(u"watch");
    ASSERT_NE(watch, nullptr);
    // The constant is a real integer value, not a text that reads as 14.
    EXPECT_TRUE(QVNumberIsInteger(static_cast<QVNumberRef>(watch)));
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(watch)), 14);

    // null is one character of code 0, not the empty string.
    QVValueRef null = Constant(u"null");
    ASSERT_NE(null, nullptr);
    ASSERT_EQ(QVValueGetTypeCode(null), kQVValueTypeCodeName);
    QVStringRef null_text = QVNameGetString(static_cast<QVNameRef>(null));
    ASSERT_EQ(QVStringGetLength(null_text), 1u);
    EXPECT_EQ(QVStringGetCharAtIndex(null_text, 0), u'\0');

    QVValueRef empty = Constant(u"Empty");
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(QVValueGetTypeCode(empty), kQVValueTypeCodeString);
    EXPECT_EQ(QVStringGetLength(static_cast<QVStringRef>(empty)), 0u);

    // Compared as pointers: the literal holds the shared boolean value itself, whatever the
    // spelling of the word.
    EXPECT_EQ(Constant(u"true"), kQVTrue);
    EXPECT_EQ(Constant(u"False"), kQVFalse);

    QVValueRef crlf = Constant(u"crlf");
    ASSERT_NE(crlf, nullptr);
    ASSERT_EQ(QVValueGetTypeCode(crlf), kQVValueTypeCodeName);
    EXPECT_EQ(Utf8(QVNameGetString(static_cast<QVNameRef>(crlf))), "\r\n");

    QVValueRef quote = Constant(u"quote");
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(Utf8(QVNameGetString(static_cast<QVNameRef>(quote))), "\"");
}

TEST_F(ConstantTest, InternedValuesAreShared) {
    QVValueRef first = Constant(u"pi");
    QVTokenizer other;
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateWithCString("pi", text.out()));
    ASSERT_TRUE(other.InitWithString(text));
    uint32_t token_class;
    (void)other.NextToken(token_class);
    QVExpression* expression = nullptr;
    ASSERT_EQ(other.LookupConstant(expression), kQVTokenStatusToken);
    std::unique_ptr<QVExpression> second(expression);
    // The first literal is still held by the fixture, so equal pointers mean that two tokenizers
    // were given one shared value and not a reused address.
    EXPECT_EQ(static_cast<QVLiteral*>(expression)->GetValue(), first);
}

// Quoting a constant's name makes it plain text, and a longer word that starts with the name is
// another word.
TEST_F(ConstantTest, WordsThatNameNoConstant) {
    EXPECT_EQ(Constant(u"\"pi\""), nullptr);
    EXPECT_EQ(Constant(u"pie"), nullptr);
    EXPECT_EQ(Constant(u"3"), nullptr);
    EXPECT_EQ(Constant(u"("), nullptr);
}

// Tag mode: "?>" ends a statement and the text up to the next "<?" is one literal-text token,
// which ends its statement too; comments and words stop at the close tag.
TEST_F(TokenizerTest, TagModeReadsTheTextOutsideTheTagsAsOneToken) {
    // A script starts inside the tags. In the first case the close tag takes columns 6 and 7, the
    // text 8 to 18 and the open tag 19 and 20, so put is at 21. In the third the close tag inside
    // the quotes is plain text, while the one inside the comment ends the comment, and b follows
    // at 20. Text with no open tag after it runs to the end of the script.
    const struct Case {
        std::u16string script;
        std::vector<Token> tokens;
    } cases[] = {
        {u"put 1?>Hello there<?put 2",
         {{15, u"put", 1, 1},
          {8, u"1", 1, 5},
          {20, u"Hello there", 1, 8},
          {15, u"put", 1, 21},
          {8, u"2", 1, 25}}},
        {u"x?>a", {{15, u"x", 1, 1}, {20, u"a", 1, 4}}},
        {u"put \"?>\" -- note ?>b<?", {{15, u"put", 1, 1}, {17, u"?>", 1, 5}, {20, u"b", 1, 20}}},
        // Nothing between the tags makes no token.
        {u"a ?><? b", {{15, u"a", 1, 1}, {15, u"b", 1, 8}}},
        {u"?>", {}},
    };
    for (const Case& c : cases) {
        Open(c.script);
        // Set after Open, because giving the tokenizer a new script turns the mode off.
        tokenizer.SetTagMode(true);
        EXPECT_EQ(Tokens(tokenizer), c.tokens);
    }
    // The lines of the text count.
    Open(u"a?>x\r\ny\n<?b");
    tokenizer.SetTagMode(true);
    EXPECT_EQ(Next(15), u"a");
    uint32_t token_class;
    EXPECT_EQ(tokenizer.NextTokenSkippingLineEnds(token_class), kQVTokenStatusToken);
    EXPECT_EQ(Text(), u"x\r\ny\n");
    EXPECT_EQ(tokenizer.GetLine(), 3);
    EXPECT_EQ(tokenizer.NextTokenSkippingLineEnds(token_class), kQVTokenStatusToken);
    EXPECT_EQ(Text(), u"b");
    EXPECT_EQ(TokenPosition(), std::make_pair(3, 3));
    // Outside tag mode the tags are plain characters.
    Open(u"a?>b");
    // The mode is off again after Open, so the question mark goes on with the word and the sign
    // after it is an operator.
    EXPECT_EQ(Next(15), u"a?");
    EXPECT_EQ(Next(6), u">");
}

TEST_F(TokenizerTest, TagModeLiteralEndsItsStatementAndBacksUp) {
    Open(u"?>text<?put");
    tokenizer.SetTagMode(true);
    // The close tag at the very start ends an empty statement, so it is reported like a line end
    // and SkipLineEnd has to pass it before the text can be read.
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
    EXPECT_EQ(Next(20), u"text");
    // Never a keyword, whatever its text.
    const QVKeywordEntry* entry;
    EXPECT_EQ(tokenizer.LookupKeyword(kQVKeywordTableCommand, entry), kQVTokenStatusNoMatch);
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    // The last read gave no token, so this goes back to the text. It must come back whole with
    // class 20, which means the tokenizer is again outside the tags.
    tokenizer.Backup();
    EXPECT_EQ(Next(20), u"text");
    EXPECT_EQ(Status(), kQVTokenStatusLineEnd);
    // This time the statement's end is the open tag, and passing it leads back into the script.
    EXPECT_EQ(tokenizer.SkipLineEnd(), kQVTokenStatusToken);
    EXPECT_EQ(Next(15), u"put");
    EXPECT_EQ(Status(), kQVTokenStatusEndOfScript);
}

}  // namespace
