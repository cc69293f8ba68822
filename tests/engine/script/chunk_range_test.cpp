// Text chunk ranges under the context's delimiters and compare options: marking inside a
// range, taking the delimiter, missing delimiters, ordinals, counting, the iterators, and
// evaluating and putting with delimiters a script has changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "exec_fixture.h"
#include "foundation/chunk.h"

namespace {

// UTF-8 text as a string, owned by the caller.
QVStringRef Utf8Text(const std::string& text) {
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithBytes(text.data(), uint32_t(text.size()), kQVStringEncodingUTF8,
                                        false, string));
    return string;
}

class ChunkRangeTest : public ExecTest {
protected:
    void TearDown() override {
        handlers.Clear();
        ExecTest::TearDown();
    }

    void SetDelimiters(const char* item, const char* line = "\n") {
        Owned<QVStringRef> item_delimiter(Utf8Text(item)), line_delimiter(Utf8Text(line));
        context->SetItemDelimiter(item_delimiter);
        context->SetLineDelimiter(line_delimiter);
    }

    // "start finish missing" of chunks skip .. skip + count - 1 inside the range.
    std::string Mark(const std::string& text, uint32_t kind, uint32_t skip, uint32_t count,
                     bool take = false, bool more = false, QVRange range = {0, 0xFFFFFFFF}) {
        Owned<QVStringRef> string(Utf8Text(text));
        uint32_t start, finish, missing;
        context->MarkTextChunkInRange(string, range, kind, skip, count, take, more, start, finish,
                                      missing);
        return std::to_string(start) + " " + std::to_string(finish) + " " + std::to_string(missing);
    }

    // The text a chunk expression gives, parsed at script level.
    std::string Eval(const char* expression) {
        Owned<QVStringRef> source(Text(expression));
        QVTokenizer tokenizer;
        EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, source));
        QVExpression* root = nullptr;
        if (tokenizer.ParseExpression(false, false, root) != 1) {
            delete root;
            return "<parse>";
        }
        std::unique_ptr<QVExpression> owned(root);
        QVStringRef value;
        if (!context->EvalExprAsStringRef(root, 1, value)) return "<error>";
        std::string text = Utf8(value);
        QVValueRelease(value);
        return text;
    }

    QVHandlerList handlers;
};

TEST_F(ChunkRangeTest, LinesAndItems) {
    const struct {
        const char* text;
        uint32_t kind, skip, count;
        bool take;
        const char* mark;
    } cases[] = {
        {"a\nb\nc", kQVChunkKindLine, 1, 1, false, "2 3 0"},
        {"a\nb\nc", kQVChunkKindLine, 0, 2, false, "0 3 0"},
        {"a\nb\nc", kQVChunkKindLine, 2, 5, false, "4 5 0"},
        // Beyond the end: an empty range at the end and the delimiters missing before it.
        {"a,b", kQVChunkKindItem, 4, 1, false, "3 3 3"},
        {"a,b,", kQVChunkKindItem, 2, 1, false, "4 4 0"},
        {"", kQVChunkKindItem, 2, 1, false, "0 0 2"},
        // No chunk at all marks the start of the whole text.
        {"a\nb", kQVChunkKindLine, 1, 0, false, "0 0 0"},
        // Taking the delimiter: the one after the chunk, or before the last one.
        {"a\nb\nc", kQVChunkKindLine, 1, 1, true, "2 4 0"},
        {"a\nb\nc", kQVChunkKindLine, 2, 1, true, "3 5 0"},
        {"a", kQVChunkKindLine, 0, 1, true, "0 1 0"},
        {"a\nb", kQVChunkKindLine, 4, 1, true, "3 3 3"},
        {"a,b,c", kQVChunkKindItem, 0, 2, true, "0 4 0"},
        // Paragraphs skip at line feeds only and end at either separator.
        {"p\xE2\x80\xA9q\nr", kQVChunkKindParagraph, 0, 1, false, "0 1 0"},
        {"p\xE2\x80\xA9q\nr", kQVChunkKindParagraph, 1, 1, false, "4 5 0"},
        {"p\nq\nr", kQVChunkKindParagraph, 1, 1, true, "2 4 0"},
        {"p\nq", kQVChunkKindParagraph, 1, 1, true, "1 3 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mark(c.text, c.kind, c.skip, c.count, c.take), c.mark)
            << c.text << " " << c.kind << " " << c.skip << " " << c.count;
    // More parts inside the chunk: the delimiter stays.
    EXPECT_EQ(Mark("a\nb\nc", kQVChunkKindLine, 1, 1, true, true), "2 3 0");
    // Inside a range: the skip counts from the range's start.
    EXPECT_EQ(Mark("x\na,b,c\ny", kQVChunkKindItem, 1, 1, false, false, {2, 5}), "4 5 0");
    EXPECT_EQ(Mark("x\na,b,c\ny", kQVChunkKindItem, 3, 1, false, false, {2, 5}), "7 7 1");
}

TEST_F(ChunkRangeTest, MultiCharacterDelimitersUnderTheCompareOptions) {
    SetDelimiters("xy", "--");
    EXPECT_EQ(Mark("aXYbxyc", kQVChunkKindItem, 1, 1), "3 4 0");
    EXPECT_EQ(Mark("aXYbxyc", kQVChunkKindItem, 2, 1, true), "4 7 0");
    EXPECT_EQ(Mark("one--two", kQVChunkKindLine, 1, 1), "5 8 0");
    context->SetCompareOptions(kQVStringCompareExact);
    EXPECT_EQ(Mark("aXYbxyc", kQVChunkKindItem, 1, 1), "6 7 0");
    EXPECT_EQ(Mark("aXYbxyc", kQVChunkKindItem, 2, 1), "7 7 1");

    // Evaluating, counting and putting read the same settings.
    context->SetCompareOptions(kQVStringCompareCaseless);
    EXPECT_EQ(Eval("item 2 of \"aXYbxyc\""), "b");
    EXPECT_EQ(Eval("item -1 of \"aXYbxyc\""), "c");
    EXPECT_EQ(Eval("the number of items of \"aXYbxyc\""), "3");
    EXPECT_EQ(Eval("line 2 of \"one--two--three\""), "two");
    // A quoted word ends with the line delimiter that comes before its closing quote.
    EXPECT_EQ(Eval("word 1 of (quote & \"a--b\" & quote & \" c\")"), "\"a--");
}

TEST_F(ChunkRangeTest, PutsAddTheContextsDelimiters) {
    SetDelimiters("; ", "|");
    Owned<QVStringRef> source(Text("line 2 of v"));
    QVTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, source));
    std::unique_ptr<QVChunk> line(new QVChunk(true));
    ASSERT_EQ(line->Parse(tokenizer, false), 1u);
    QVVariable* v = line->GetVariable()->GetVariable(*context);
    ASSERT_NE(v, nullptr);
    Owned<QVStringRef> start(Text("a; b")), value(Text("z"));
    v->SetValue(start);

    Owned<QVStringRef> item_text(Text("item 4 of line 2 of v"));
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, item_text));
    std::unique_ptr<QVChunk> item(new QVChunk(true));
    ASSERT_EQ(item->Parse(tokenizer, false), 1u);
    ASSERT_TRUE(item->PutString(*context, 7, value, false)) << Errors();
    Owned<QVStringRef> text;
    ASSERT_TRUE(context->ConvertToString(v->GetValueRef(), text.out()));
    EXPECT_EQ(Utf8(text), "a; b|; ; ; z");

    // The mark of a put reports what it added, in code units.
    QVVariableChunk marked;
    ASSERT_TRUE(line->MarkVariableText(*context, false, true, marked));
    EXPECT_EQ(marked.mark.added, 0u);
    v->SetValue(start);
    QVVariableChunk beyond;
    ASSERT_TRUE(item->MarkVariableText(*context, false, true, beyond));
    EXPECT_EQ(beyond.mark.added, 7u);
    EXPECT_EQ(beyond.mark.start, 11u);
    EXPECT_EQ(beyond.mark.finish, 11u);
}

TEST_F(ChunkRangeTest, Words) {
    const struct {
        const char* text;
        uint32_t skip, count;
        bool take;
        const char* mark;
    } cases[] = {
        {"  a  b  c", 1, 1, false, "5 6 0"},
        {"  a  b  c", 0, 2, false, "2 6 0"},
        {"  a  b  c", 1, 1, true, "5 8 0"},
        // The last word gives up the white space before it.
        {"a b c", 2, 1, true, "3 5 0"},
        {"a b ", 1, 1, true, "1 4 0"},
        {"\"a b\" c", 0, 1, false, "0 5 0"},
        {"\"a b\nc d", 0, 1, false, "0 4 0"},
        {"a b", 5, 1, false, "3 3 0"},
        {"   ", 0, 1, false, "3 3 0"},
        {"a b", 1, 0, false, "2 2 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mark(c.text, kQVChunkKindWord, c.skip, c.count, c.take), c.mark)
            << c.text << " " << c.skip << " " << c.count;
}

TEST_F(ChunkRangeTest, CharactersTokensAndUnits) {
    std::string text = "Cafe\xCC\x81 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!";  // e and U+0301
    const struct {
        uint32_t kind, skip, count;
        const char* mark;
    } cases[] = {
        {kQVChunkKindChar, 3, 1, "3 5 0"},        {kQVChunkKindChar, 5, 1, "6 10 0"},
        {kQVChunkKindChar, 6, 3, "10 11 0"},      {kQVChunkKindChar, 9, 1, "11 11 0"},
        {kQVChunkKindCodepoint, 6, 1, "6 8 0"},   {kQVChunkKindCodeunit, 6, 1, "6 7 0"},
        {kQVChunkKindCodeunit, 20, 1, "11 11 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mark(text, c.kind, c.skip, c.count), c.mark) << c.kind << " " << c.skip;
    EXPECT_EQ(Mark("put x+1 into y", kQVChunkKindToken, 1, 3), "4 7 0");
    EXPECT_EQ(Mark("put x+1 into y", kQVChunkKindToken, 9, 1), "14 14 0");
    EXPECT_EQ(Mark("x put y", kQVChunkKindToken, 0, 1, false, false, {2, 5}), "2 5 0");
    EXPECT_EQ(Mark("One. Two. Three.", kQVChunkKindSentence, 1, 1), "5 10 0");
    EXPECT_EQ(Mark("Hi, you there", kQVChunkKindTrueword, 2, 1), "8 13 0");
}

TEST_F(ChunkRangeTest, Ordinals) {
    Owned<QVStringRef> four(Text("a\nb\nc\nd")), three(Text("a\nb\nc")), empty(Text(""));
    const struct {
        QVStringRef text;
        uint32_t ordinal;
        uint32_t index, count;
    } cases[] = {
        {four, kQVChunkFormFirst, 0, 1},   {four, kQVChunkFormTenth, 9, 1},
        {four, kQVChunkFormLast, 3, 1},    {four, kQVChunkFormMiddle, 2, 1},
        {three, kQVChunkFormMiddle, 1, 1}, {empty, kQVChunkFormLast, 0, 0},
        {empty, kQVChunkFormAny, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t index, count;
        ASSERT_TRUE(context->ResolveTextOrdinal(kQVChunkKindLine, c.ordinal, c.text, nullptr, index,
                                                count));
        EXPECT_EQ(index, c.index) << c.ordinal;
        EXPECT_EQ(count, c.count) << c.ordinal;
    }
    // Any picks every chunk, none outside.
    uint32_t seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        uint32_t index, count;
        ASSERT_TRUE(context->ResolveTextOrdinal(kQVChunkKindLine, kQVChunkFormAny, four, nullptr,
                                                index, count));
        ASSERT_LT(index, 4u);
        ++seen[index];
    }
    for (uint32_t n : seen)
        EXPECT_GT(n, 50u);
    // Inside a range only its chunks count.
    QVRange range{2, 3};
    uint32_t index, count;
    ASSERT_TRUE(context->ResolveTextOrdinal(kQVChunkKindLine, kQVChunkFormLast, four, &range, index,
                                            count));
    EXPECT_EQ(index, 1u);
    // Ordinals that name no text chunk.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(context->ResolveTextOrdinal(kQVChunkKindLine, kQVChunkFormNext, four, nullptr,
                                             index, count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QVChunk: ERROR bad extents\n");
    EXPECT_EQ(Errors(), "810,0,0");
}

TEST_F(ChunkRangeTest, MarkingByRangeNarrowsTheMark) {
    Owned<QVStringRef> text(Text("a\nb\nc"));
    const struct {
        int32_t first, last;
        uint32_t start, finish;
    } cases[] = {
        {-1, -1, 4, 5}, {-10, -10, 0, 0}, {-10, 2, 0, 3}, {2, 1, 0, 0}, {0, 0, 0, 0}, {3, 9, 4, 5},
    };
    for (const auto& c : cases) {
        QVMarkedText mark;
        mark.SetText(text);
        mark.finish = 5;
        ASSERT_TRUE(context->MarkTextChunkByRange(kQVChunkKindLine, c.first, c.last, false, false,
                                                  false, mark));
        EXPECT_EQ(mark.start, c.start) << c.first << " " << c.last;
        EXPECT_EQ(mark.finish, c.finish) << c.first << " " << c.last;
    }
    // Bytes turn a text mark into data.
    QVMarkedText mark;
    mark.SetText(text);
    mark.start = 2;
    mark.finish = 5;
    ASSERT_TRUE(context->MarkBytesByRange(-1, -1, mark));
    EXPECT_EQ(QVValueGetTypeCode(mark.text), kQVValueTypeCodeData);
    EXPECT_EQ(mark.start, 4u);
    EXPECT_EQ(mark.finish, 5u);
}

TEST_F(ChunkRangeTest, Counting) {
    Owned<QVStringRef> text(Text("a,b\nc,d,e\n"));
    EXPECT_EQ(context->CountTextChunks(kQVChunkKindLine, text), 2u);
    EXPECT_EQ(context->CountTextChunks(kQVChunkKindItem, text), 4u);
    EXPECT_EQ(context->CountTextChunksInRange(kQVChunkKindItem, text, {4, 5}), 3u);
    EXPECT_EQ(context->CountTextChunksInRange(kQVChunkKindItem, text, {4, 0}), 0u);
    EXPECT_EQ(context->CountTextChunksInRange(kQVChunkKindItem, text, {40, 5}), 0u);
    EXPECT_EQ(context->CountTextChunksInRange(kQVChunkKindCodeunit, text, {8, 9}), 2u);
    EXPECT_EQ(context->CountTextChunks(kQVChunkKindToken, text), 8u);
    SetDelimiters("\n", ",");
    EXPECT_EQ(context->CountTextChunks(kQVChunkKindLine, text), 4u);
}

TEST_F(ChunkRangeTest, IteratorsFollowTheContextAtEachStep) {
    Owned<QVStringRef> text(Text("a,b;c,d;e"));
    std::unique_ptr<QVTextChunkIterator> items(
        context->CreateTextChunkIterator(text, kQVChunkKindItem));
    ASSERT_NE(items, nullptr);
    std::string walked;
    while (context->TextChunkIteratorNext(*items)) {
        Owned<QVStringRef> chunk;
        ASSERT_TRUE(QVStringCopySubstring(text, items->GetChunk(), chunk.out()));
        walked += Utf8(chunk) + "|";
        // The change takes effect at the next step.
        if (walked == "a|") SetDelimiters(";");
    }
    EXPECT_EQ(walked, "a|b|c,d|e|");
    std::unique_ptr<QVTextChunkIterator> tokens(
        context->CreateTextChunkIterator(text, kQVChunkKindToken));
    ASSERT_NE(tokens, nullptr);
    // ";" ends a statement: no token.
    EXPECT_EQ(tokens->CountChunks(), 7u);
    EXPECT_EQ(context->CreateTextChunkIterator(text, kQVChunkKindByte), nullptr);
}

}  // namespace

namespace {

// A line or item part walks on from where it found its chunk the last time: whatever the order
// of the lookups, and however the text or the delimiter changed in between, it marks what a
// fresh walk marks.
TEST_F(ChunkRangeTest, RepeatedLookupsAgreeWithFreshOnes) {
    Owned<QVStringRef> source(Text("item 2 of line n of t"));
    QVTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, source));
    QVExpression* root = nullptr;
    ASSERT_EQ(tokenizer.ParseExpression(false, false, root), 1u);
    std::unique_ptr<QVExpression> owned(root);
    auto chunk = dynamic_cast<QVChunk*>(root);
    ASSERT_NE(chunk, nullptr);
    QVVariable* t = chunk->GetSource()->GetRootVariable()->GetVariable(*context);
    QVVariable* n =
        chunk->GetTextPart(kQVChunkKindLine)->start->GetRootVariable()->GetVariable(*context);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(n, nullptr);
    // Both were made holding their own names.
    t->ClearLiteralMark();
    n->ClearLiteralMark();

    auto fresh = [&](QVStringRef text, int32_t line) {
        QVMarkedText mark;
        mark.SetText(text);
        mark.finish = QVStringGetLength(text);
        (void)context->MarkDelimitedRange(kQVChunkKindLine, line, line, mark);
        (void)context->MarkDelimitedRange(kQVChunkKindItem, 2, 2, mark);
        Owned<QVStringRef> chunk_text;
        EXPECT_TRUE(context->CopyMarkedString(mark, chunk_text.out()));
        return Utf8(chunk_text);
    };
    auto cached = [&](int32_t line) {
        n->SetReal(line);
        QVStringRef value;
        if (!context->EvalExprAsStringRef(chunk, 1, value)) return "<error " + Errors() + ">";
        std::string text = Utf8(value);
        QVValueRelease(value);
        return text;
    };

    std::string first, second;
    for (int i = 1; i <= 30; ++i) {
        // Texts of one length, so that only their identity tells them apart.
        first += "a" + std::to_string(i) + ",b" + std::to_string(i) + "\n";
        second += "x,y" + std::to_string(i) + std::to_string(i) + "\n";
    }
    Owned<QVStringRef> first_text(Text(first.c_str())), second_text(Text(second.c_str()));
    t->SetValue(first_text);
    const int32_t order[] = {1, 2, 3, 3, 10, 4, 30, 31, 40, 29, 0, 1, 15, 16};
    for (int32_t line : order)
        EXPECT_EQ(cached(line), fresh(first_text, line)) << line;
    // Another text in the same variable, looked up past where the first one was left.
    EXPECT_EQ(cached(2), "b2");
    t->SetValue(second_text);
    EXPECT_EQ(cached(10), fresh(second_text, 10));
    for (int32_t line : order)
        EXPECT_EQ(cached(line), fresh(second_text, line)) << line;
    // The same text with another delimiter.
    EXPECT_EQ(cached(5), "y55");
    SetDelimiters("y");
    EXPECT_EQ(cached(5), fresh(second_text, 5));
    EXPECT_EQ(cached(6), fresh(second_text, 6));
    // Long texts walked backwards and about start from the marks of every few lines; empty
    // lines, a text without a last delimiter and a delimiter matched caselessly included.
    SetDelimiters(",");
    std::string long_text;
    for (int i = 1; i <= 500; ++i)
        long_text += i % 7 == 0 ? std::string("\n")
                                : "p" + std::to_string(i) + ",q" + std::to_string(i) + "\n";
    std::vector<int32_t> walk;
    for (int32_t line = 503; line >= 0; --line)
        walk.push_back(line);
    for (int32_t i = 0; i < 300; ++i)
        walk.push_back(int32_t((i * 7919) % 509));
    for (const std::string& body : {long_text, long_text + "last,one", std::string("")}) {
        Owned<QVStringRef> long_value(Text(body.c_str()));
        t->SetValue(long_value);
        for (int32_t line : walk)
            ASSERT_EQ(cached(line), fresh(long_value, line)) << line;
    }
    std::string shouting;
    for (int i = 1; i <= 200; ++i)
        shouting += "a" + std::to_string(i) + (i % 2 == 0 ? ",b--" : ",B--");
    Owned<QVStringRef> shouting_value(Text(shouting.c_str()));
    t->SetValue(shouting_value);
    SetDelimiters(",", "b--");
    context->SetCompareOptions(kQVStringCompareCaseless);
    for (int32_t line : walk)
        ASSERT_EQ(cached(line), fresh(shouting_value, line)) << line;
    context->SetCompareOptions(kQVStringCompareExact);
    for (int32_t line : walk)
        ASSERT_EQ(cached(line), fresh(shouting_value, line)) << line;
    SetDelimiters(",");
    // A text edited in place is never remembered.
    SetDelimiters(",");
    Owned<QVStringRef> mutable_text;
    ASSERT_TRUE(QVStringMutableCopy(first_text, mutable_text.out()));
    t->SetValue(mutable_text);
    EXPECT_EQ(cached(3), "b3");
}

}  // namespace
