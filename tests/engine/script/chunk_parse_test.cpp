// Chunk expressions: the parts the parser builds from the chunk grammar, where it stops, its
// errors, the queries on a parsed chunk, and the node keeping only its own parts over runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/object.h"
#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/property.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "exec_fixture.h"
#include "tests/engine/objects/test_object.h"

namespace {

// Gives the word that stands for a chunk kind in the expected strings. A kind without a case here,
// such as kQVChunkKindMarkedCards, comes out as "?", so an unexpected kind shows up as a readable
// mismatch in a comparison.
const char* KindName(uint32_t kind) {
    switch (kind) {
        case kQVChunkKindUrl:
            return "url";
        case kQVChunkKindStack:
            return "stack";
        case kQVChunkKindBackground:
            return "background";
        case kQVChunkKindCard:
            return "card";
        case kQVChunkKindGroup:
            return "group";
        case kQVChunkKindControl:
            return "control";
        case kQVChunkKindButton:
            return "button";
        case kQVChunkKindField:
            return "field";
        case kQVChunkKindLine:
            return "line";
        case kQVChunkKindParagraph:
            return "paragraph";
        case kQVChunkKindSentence:
            return "sentence";
        case kQVChunkKindItem:
            return "item";
        case kQVChunkKindWord:
            return "word";
        case kQVChunkKindTrueword:
            return "trueword";
        case kQVChunkKindToken:
            return "token";
        case kQVChunkKindChar:
            return "char";
        case kQVChunkKindCodepoint:
            return "codepoint";
        case kQVChunkKindCodeunit:
            return "codeunit";
        case kQVChunkKindByte:
            return "byte";
        case kQVChunkKindElement:
            return "element";
        default:
            return "?";
    }
}

// The fixture keeps the tokenizer and the tree of the latest parse, so that Rest() and Chunk() can
// look at them after Parse or ParseChunk has returned. The next Start drops both. A test that
// needs a tree for longer has to move it out of `parsed` first.
class ChunkParseTest : public ExecTest {
protected:
    // The tree goes first, then the tokenizer, then the handler list that the tokenizer was given
    // by pointer. The base fixture comes last, so nothing parsed here outlives what ExecTest takes
    // down.
    void TearDown() override {
        parsed.reset();
        tokenizer.reset();
        handlers.Clear();
        ExecTest::TearDown();
    }

    // An expression as the text it evaluates to; chunks as their parts.
    std::string Value(QVExpression* expression) {
        if (expression == nullptr) return "_";
        // Chunks are caught before the evaluation below, because the tests want their structure
        // and not their text. Describe calls back into Value for bounds and sources, so nesting
        // shows in braces: "the owner of me" prints as "; source 26 {; source 4}".
        if (auto chunk = dynamic_cast<QVChunk*>(expression)) return "{" + Describe(chunk) + "}";
        QVStringRef text;
        // A failed evaluation leaves its status in the shared context. It is set back to normal so
        // that the next expression does not start in a failed state.
        if (!context->EvalExprAsStringRef(expression, 1, text)) {
            context->SetStatus(kQVExecStatusNormal);
            return "<fails>";
        }
        // The text is copied into a std::string before the reference that the evaluation handed
        // out is released.
        std::string value = Utf8(text);
        QVValueRelease(text);
        return value;
    }

    std::string Part(const QVChunkPart* part) {
        std::string text = KindName(part->kind);
        text += " " + std::to_string(part->form);
        if (part->start != nullptr) text += " " + Value(part->start);
        if (part->end != nullptr) text += ".." + Value(part->end);
        if (part->outer_kind != 0) text += " in " + std::string(KindName(part->outer_kind));
        return text;
    }

    // Text parts from the outermost, then the object side outermost first, then the source.
    std::string Describe(QVChunk* chunk) {
        // The comma goes only between pieces, so a chunk without parts starts directly with ";
        // source", as "me" does with "; source 4".
        std::string text;
        auto add = [&](const std::string& piece) {
            if (!text.empty()) text += ", ";
            text += piece;
        };
        // Text kinds are looked up by number, with one part at most for a kind. The output
        // therefore follows the order of the kinds and not that of the script: "word 2 of item 3
        // of x" prints the item first.
        for (uint32_t kind = kQVChunkFirstTextKind; kind <= kQVChunkLastTextKind; ++kind)
            if (const QVChunkPart* part = chunk->GetTextPart(kind)) add(Part(part));
        // Unlike the text kinds, these are lists linked through `next`, as a kind can nest in
        // itself: "group 1 of group 2" gives two group parts. An empty list adds nothing.
        for (const QVChunkPart* list :
             {chunk->GetElementParts(), chunk->GetObjectParts(), chunk->GetGroupParts(),
              chunk->GetCardPart(), chunk->GetBackgroundPart(), chunk->GetStackParts(),
              chunk->GetUrlPart()})
            for (const QVChunkPart* part = list; part != nullptr; part = part->next)
                add(Part(part));
        text += "; source " + std::to_string(chunk->GetSourceKind());
        if (chunk->GetVariable() != nullptr) {
            // The chunk holds a container for the variable, which has to be looked up in a context
            // to get at the name. When the lookup finds none, "?" is printed instead of following
            // a null pointer.
            QVVariable* variable = chunk->GetVariable()->GetVariable(*context);
            text += " var " + (variable != nullptr ? Utf8(QVNameGetString(variable->GetName()))
                                                   : std::string("?"));
        }
        if (chunk->GetSource() != nullptr) text += " " + Value(chunk->GetSource());
        if (chunk->GetSourceKind() == kQVChunkSourceTextFunction)
            text += " function " + std::to_string(chunk->GetFunctionId());
        // Flags are printed only when set, which keeps most expected strings short. "the first
        // marked card" is one that ends in "flags 1".
        if (chunk->GetFlags() != 0) text += " flags " + std::to_string(chunk->GetFlags());
        return text;
    }

    // Every parse begins here. Clearing the global parse errors makes Codes() report this text
    // alone, and the old tree is dropped before the tokenizer it was read with is replaced.
    void Start(const char* text) {
        gQVParseErrors->Clear();
        parsed.reset();
        Owned<QVStringRef> string(Text(text));
        tokenizer = std::make_unique<QVTokenizer>();
        EXPECT_TRUE(tokenizer->InitWithObjectAndString(&object, &handlers, string));
    }

    // A chunk read by the expression parser: its parts, or "error:" and the parse errors'
    // codes.
    std::string Parse(const char* text) {
        Start(text);
        QVExpression* root = nullptr;
        uint32_t status = tokenizer->ParseExpression(false, false, root);
        // The tree is taken over before the status is looked at, so whatever a failed parse left
        // in `root` is still freed.
        parsed.reset(root);
        if (status != 1) return "error:" + Codes();
        if (auto chunk = dynamic_cast<QVChunk*>(root)) return Describe(chunk);
        // Some texts with chunk words parse to another kind of expression, which is evaluated
        // instead. "the number of lines of x" gives "not a chunk: 1": x has no value, so it reads
        // as its own name, a text of one line.
        return "not a chunk: " + Value(root);
    }

    // A chunk parsed on its own, as a destination or not.
    std::string ParseChunk(const char* text, bool destination) {
        // Calls QVChunk::Parse without the expression parser around it, so the result is a chunk
        // even where Parse gives something else: "the number of lines of x" comes back here as ";
        // source 0 1", an operand inside a chunk.
        Start(text);
        auto chunk = new QVChunk(destination);
        // Ownership passes to the fixture before parsing, so the early return on an error does not
        // leak the chunk.
        parsed.reset(chunk);
        if (chunk->Parse(*tokenizer, false) != 1) return "error:" + Codes();
        return Describe(chunk);
    }

    // Reads the global parse errors as codes with spaces between them. The answer holds until the
    // next Start clears them.
    static std::string Codes() { return ErrorCodesOf(ErrorText(*gQVParseErrors)); }

    // The text of the token after what was parsed.
    std::string Rest() {
        uint32_t token_class;
        if (tokenizer->NextToken(token_class) != kQVTokenStatusToken) return "";
        return Utf8(tokenizer->GetTokenString());
    }

    // Null when the last tree is not a chunk. The pointer is borrowed from `parsed` and ends with
    // the next Start.
    QVChunk* Chunk() { return dynamic_cast<QVChunk*>(parsed.get()); }

    // The object the scripts belong to, and so what "me" names. It and the handler list are
    // declared before the tokenizer and the tree, so they are destroyed after them.
    QVTestObject object;
    QVHandlerList handlers;
    std::unique_ptr<QVTokenizer> tokenizer;
    std::unique_ptr<QVExpression> parsed;
};

// In the error tables of Errors and NumberOf, `parts` holds the codes alone and the loop puts
// "error:" in front.
struct Case {
    const char* text;
    const char* parts;
};

TEST_F(ChunkParseTest, TextParts) {
    const Case cases[] = {
        {"char 2 to 4 of \"abcdef\"", "char 29 2..4; source 3 abcdef"},
        {"line 0 of x", "line 28 0; source 3 x"},
        {"line -1 of x", "line 28 -1; source 3 x"},
        {"item -2 to -1 of x", "item 29 -2..-1; source 3 x"},
        {"the last line of x", "line 21; source 3 x"},
        {"the first char of the last word of x", "word 21, char 11; source 3 x"},
        {"second item of x", "item 12; source 3 x"},
        {"the tenth word of x", "word 20; source 3 x"},
        {"the middle line of x", "line 24; source 3 x"},
        {"any char of x", "char 25; source 3 x"},
        {"next line of x", "line 22; source 3 x"},
        {"word 2 of item 3 of x", "item 28 3, word 28 2; source 3 x"},
        {"item 2 of line 1 + 1 of t", "line 28 2, item 28 2; source 3 t"},
        {"char 1 of word 2 of paragraph 4 of line 3 of x",
         "line 28 3, paragraph 28 4, word 28 2, char 28 1; source 3 x"},
        {"line 3 of paragraph 4 of x", "error:37 109"},
        {"segment 1 of x", "word 28 1; source 3 x"},
        {"menuitem 2 of x", "line 28 2; source 3 x"},
        {"character 3 of x", "char 28 3; source 3 x"},
        {"sentence 1 of trueword 2 of x", "error:37 109"},
        {"trueword 2 of sentence 1 of x", "sentence 28 1, trueword 28 2; source 3 x"},
        {"token 2 of x", "token 28 2; source 3 x"},
        {"codepoint 1 to 2 of codeunit 3 of x", "error:37 109"},
        {"byte 1 of codeunit 1 to 4 of codepoint 2 of char 3 of x",
         "char 28 3, codepoint 28 2, codeunit 29 1..4, byte 28 1; source 3 x"},
        // An operand in parentheses, a literal and a function call are sources too.
        {"char 1 of (\"a\" & \"b\")", "char 28 1; source 3 ab"},
        {"line 2 of length(\"abc\")", "line 28 2; source 3 3"},
        {"line 1 in x", "line 28 1; source 3 x"},
        {"the number of lines of x", "not a chunk: 1"},
        // Elements and urls.
        {"element 1 of element \"k\" of x", "element 28 k, element 28 1; source 3 x"},
        {"line 2 of url \"file:a\"", "line 28 2, url 28 file:a; source 0"},
        // Objects, outermost first.
        {"button 1 of card 2", "button 28 1, card 28 2; source 0"},
        {"card field 1", "field 28 1 in card; source 0"},
        {"bg button \"OK\"", "button 28 OK in background; source 0"},
        {"field id 7", "field 27 7; source 0"},
        {"field name \"x\" of card 1", "field 27 x, card 28 1; source 0"},
        {"stack \"a\" of stack \"b\"", "stack 28 b, stack 28 a; source 0"},
        {"group 1 of group 2", "group 28 2, group 28 1; source 0"},
        {"control 1 of control 2 of card 3", "control 28 2, control 28 1, card 28 3; source 0"},
        {"button 1 of control 2", "control 28 2, button 28 1; source 0"},
        // An outer object that is no control replaces the list.
        {"field 1 of button 2", "button 28 2; source 0"},
        {"line 1 of field 2 of card 3", "line 28 1, field 28 2, card 28 3; source 0"},
        {"the last card", "card 21; source 0"},
        {"this card", "card 10; source 0"},
        {"line 1 of me", "line 28 1; source 4"},
        {"word 2 of this me", "word 28 2; source 27"},
        {"button 1 of me", "button 28 1; source 4"},
        {"char 1 of the target", "char 28 1; source 6"},
        {"line 1 of the templatefield", "line 28 1; source 9"},
        {"line 1 of the topstack", "line 28 1; source 22"},
        {"word 1 of the selectedtext", "word 28 1; source 25 function 199"},
        {"word 1 of the owner of me", "word 28 1; source 26 {; source 4}"},
        {"char 1 of me()", "char 28 1; source 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.parts) << c.text;
}

// Compares both the parts and the first token left unread. A text part takes "to" as its range, an
// object does not, so "button 1 to 3" stops at "to". Likewise "field 1 + 1" stops at "+", although
// the bound of a text part takes in a sum.
TEST_F(ChunkParseTest, WhereTheChunkEnds) {
    const struct {
        const char* text;
        const char* parts;
        const char* rest;
    } cases[] = {
        {"char 1 of x & y", "char 28 1; source 3 x", "&"},
        {"line 2 of x into y", "line 28 2; source 3 x", "into"},
        {"item 1 to 2 of x is empty", "item 29 1..2; source 3 x", "is"},
        {"field 1 and field 2", "field 28 1; source 0", "and"},
        {"button 1 to 3", "button 28 1; source 0", "to"},
        {"field 1 + 1", "field 28 1; source 0", "+"},
        {"line 1 of x\nput", "line 28 1; source 3 x", ""},
    };
    for (const auto& c : cases) {
        Start(c.text);
        // The chunk is parsed directly, so the rest shows where the chunk itself stopped and not
        // where an expression around it did.
        auto chunk = new QVChunk(false);
        parsed.reset(chunk);
        ASSERT_EQ(chunk->Parse(*tokenizer, false), 1u) << c.text << " " << Codes();
        EXPECT_EQ(Describe(chunk), c.parts) << c.text;
        EXPECT_EQ(Rest(), c.rest) << c.text;
    }
}

// The codes stand in the order they were recorded, the cause first. The closing 109 comes from the
// expression parser: "the next", parsed through ParseChunk in a later test, reports 41 alone.
TEST_F(ChunkParseTest, Errors) {
    const Case cases[] = {
        {"char 1", "41 109"},
        {"char 1 of", "41 109"},
        {"item 3 of word 2 of x", "37 109"},
        {"line 1 of line 2 of x", "37 109"},
        {"button 1 of button 2", "37 109"},
        {"the last line to 3 of x", "39 109"},
        {"line 1 to 2 to 3 of x", "39 109"},
        {"line 1 to of x", "117 42 109"},
        {"line of x", "117 43 109"},
        {"char 1 into x", "38 109"},
        {"line 1 of owner me", "297 109"},
        {"line 1 of the owner", "41 290 109"},
        {"line 1 of the owner of", "41 290 109"},
        {"word 1 of button 1 of 2", "41 109"},
        {"char 1 of (x", "116 36 109"},
        {"char 1 of lines", "41 109"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), std::string("error:") + c.parts) << c.text;
}

// As a destination the same words get other sources. "x" is source 2 with its variable where Parse
// gives source 3 with an expression, and "field 1" is source 1 where Parse gives 0. Literals and
// parentheses are refused with 35, and other things that cannot be written to with 44.
TEST_F(ChunkParseTest, Destinations) {
    const Case cases[] = {
        {"x", "; source 2 var x"},
        {"line 2 of newVar", "line 28 2; source 2 var newVar"},
        {"item 1 of v[\"k\"]", "item 28 1; source 2 var v"},
        {"text", "; source 2 var text"},
        {"field 1", "field 28 1; source 1"},
        {"line 1 of field 1", "line 28 1, field 28 1; source 1"},
        {"5", "error:35"},
        {"line 2 of (x)", "error:35"},
        {"line 2 of empty", "error:44"},
        {"the itemdelimiter", "error:44"},
        {"field 1 of x", "error:44"},
        {"word 1 of the selectedtext", "word 28 1; source 25 function 199"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseChunk(c.text, true), c.parts) << c.text;
    // A word that names nothing else becomes a local of the handler, starting empty.
    ParseChunk("line 2 of fresh", true);
    // The container is looked up in the context, as a later run of the script would do it. The
    // chunk owns the container, so this has to come before the next ParseChunk.
    QVVariable* fresh = Chunk()->GetVariable()->GetVariable(*context);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsEmpty() || fresh->HasNoValue());
    // A function that is not a text-chunk function fails a destination without an error.
    EXPECT_EQ(ParseChunk("length", true), "error:");
    // With explicit variables, an unknown word names no variable.
    gQVExplicitVariables = 1;
    EXPECT_EQ(ParseChunk("line 2 of undeclared", true), "error:44");
    // The setting is global and would reach later tests. The check before it is an EXPECT, so this
    // line runs even when that check fails.
    gQVExplicitVariables = 0;
}

// A chunk that starts with "the" is read as parts when a chunk word or an object the chunk
// names follows, and as one operand otherwise.
TEST_F(ChunkParseTest, TheBeforeTheParts) {
    // "the last button of the next card" splits into two object parts, while "the length of
    // \"abc\"" stays one operand, shown by its value 3. "the owner of the first button" is in
    // between: one source of its own, holding a nested chunk.
    const Case cases[] = {
        {"the next card", "card 22; source 0"},
        {"the last button of the next card", "button 21, card 22; source 0"},
        {"the second bg button", "button 12 in background; source 0"},
        {"the first marked card", "card 11; source 0 flags 1"},
        {"the this card", "card 10; source 0"},
        {"the button 2", "button 28 2; source 0"},
        {"the last line of x", "line 21; source 3 x"},
        {"the owner of me", "; source 26 {; source 4}"},
        {"the owner of the first button", "; source 26 {button 11; source 0}"},
        {"the me", "; source 4"},
        {"the target", "; source 6"},
        {"the templatebutton", "; source 7"},
        {"the length of \"abc\"", "; source 0 3"},
        {"the itemdelimiter", "; source 0 ,"},
        {"the number of lines of x", "; source 0 1"},
        {"the next", "error:41"},
        {"the owner", "error:41 290"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseChunk(c.text, false), c.parts) << c.text;
}

TEST_F(ChunkParseTest, BadChunkWordsAreSkipped) {
    // The capture has to start before the parse and end before the comparison. The whole text is
    // compared, so any further output on stderr fails the test too. "alias 2 of" leaves no part
    // and no parse error, and the reading goes on to x.
    testing::internal::CaptureStderr();
    std::string parts = Parse("line 1 of alias 2 of x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QVChunk: ERROR bad chunk type 32\n");
    EXPECT_EQ(parts, "line 28 1; source 3 x");
}

TEST_F(ChunkParseTest, ChunkLists) {
    // A count of -1 marks a list that must fail, and only then are the codes compared; otherwise
    // the count and the rest are. An empty text is a valid list of no chunks, but an "and" with
    // nothing after it is an error.
    const struct {
        const char* text;
        int count;
        const char* rest;
        const char* codes;
    } cases[] = {
        {"line 1 of x and item 2 of y", 2, "", ""},
        {"field 1 and field 2 and button 3", 3, "", ""},
        {"field 1 to card 2", 1, "to", ""},
        {"field 1 else put 2", 1, "else", ""},
        {"", 0, "", ""},
        {"field 1 and", -1, "", "391"},
        {"field 1 x", -1, "", "398"},
        // A second chunk word of the same kind is still read by the chunk.
        {"field 1 field 2", -1, "", "37 391"},
    };
    for (const auto& c : cases) {
        Start(c.text);
        QVStatement statement;
        QVChunk* first = nullptr;
        uint32_t status = statement.ParseChunkList(*tokenizer, first, true);
        int count = 0;
        for (QVChunk* chunk = first; chunk != nullptr; chunk = chunk->next)
            ++count;
        // The list is freed before the status is checked, so the failing rows, which leave through
        // `continue`, free it as well. `first` is still null for the empty text.
        QVChunkListDelete(first);
        if (c.count < 0) {
            EXPECT_EQ(status, 0u) << c.text;
            EXPECT_EQ(Codes(), c.codes) << c.text;
            continue;
        }
        EXPECT_EQ(status, 1u) << c.text << " " << Codes();
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(Rest(), c.rest) << c.text;
    }
}

// A count parses to a QVProperty that holds the counted kind, an optional outer kind and a target
// chunk. In "the number of bg fields of card 2", "bg" is the outer kind of the fields and "card 2"
// is the target. Without an "of", the target is an empty chunk, "; source 0".
TEST_F(ChunkParseTest, NumberOf) {
    const struct {
        const char* text;
        uint32_t kind;
        uint32_t outer;
        const char* target;
    } cases[] = {
        {"the number of lines of x", kQVChunkKindLine, 0, "; source 3 x"},
        {"the number of items in line 2 of x", kQVChunkKindItem, 0, "line 28 2; source 3 x"},
        {"the number of words of the last line of x", kQVChunkKindWord, 0, "line 21; source 3 x"},
        {"the number of card buttons", kQVChunkKindButton, kQVChunkKindCard, "; source 0"},
        {"the number of bg fields of card 2", kQVChunkKindField, kQVChunkKindBackground,
         "card 28 2; source 0"},
        {"the number of marked cards", kQVChunkKindMarkedCards, 0, "; source 0"},
        {"the number of buttons", kQVChunkKindButton, 0, "; source 0"},
        {"the number of elements of x", kQVChunkKindElement, 0, "; source 3 x"},
    };
    for (const auto& c : cases) {
        Start(c.text);
        QVExpression* root = nullptr;
        ASSERT_EQ(tokenizer->ParseExpression(false, false, root), 1u) << c.text << Codes();
        parsed.reset(root);
        auto count = dynamic_cast<QVProperty*>(root);
        ASSERT_NE(count, nullptr) << c.text;
        EXPECT_EQ(count->GetCountKind(), c.kind) << c.text;
        EXPECT_EQ(count->GetCountOuterKind(), c.outer) << c.text;
        EXPECT_EQ(Describe(count->GetTarget()), c.target) << c.text;
    }
    // Text kinds need a target, so "the number of lines" fails where "the number of buttons"
    // passes. "marked" goes with cards only.
    const Case errors[] = {
        {"the number of lines", "293"},
        {"the number of lines x", "298"},
        {"the number of card", "294"},
        {"the number of marked buttons", "294"},
        {"the number of lines of char", "114 43 290"},
    };
    for (const Case& c : errors)
        EXPECT_EQ(Parse(c.text), std::string("error:") + c.parts) << c.text;
}

TEST_F(ChunkParseTest, Queries) {
    const struct {
        const char* text;
        bool destination;
        bool designates_text, line_chunk, whole_variable, variable_text, text_part;
        uint32_t innermost;
    } cases[] = {
        {"line 2 of x", true, true, true, false, true, true, kQVChunkKindLine},
        {"x", true, false, false, true, false, false, 0},
        {"byte 2 of x", true, true, false, false, true, false, kQVChunkKindByte},
        {"word 1 of item 2 of x", true, true, false, false, true, true, kQVChunkKindItem},
        {"token 1 of trueword 2 of x", true, true, false, false, true, true, kQVChunkKindTrueword},
        {"char 1 of line 2 of x", true, true, false, false, true, true, kQVChunkKindChar},
        {"field 1", true, false, false, false, false, false, 0},
        {"line 1 of field 1", false, true, true, false, false, true, kQVChunkKindLine},
        {"the selectedline", true, true, true, false, false, false, 0},
        {"the selectedfield", true, false, false, false, false, false, 0},
        {"char 1 of \"abc\"", false, true, false, false, false, true, kQVChunkKindChar},
    };
    for (const auto& c : cases) {
        // Only the tree left in `parsed` matters here, so the description is dropped. ParseChunk
        // stores a QVChunk whatever the outcome, so Chunk() is not null.
        ParseChunk(c.text, c.destination);
        QVChunk* chunk = Chunk();
        EXPECT_EQ(chunk->DesignatesText(), c.designates_text) << c.text;
        EXPECT_EQ(chunk->IsLineChunk(), c.line_chunk) << c.text;
        EXPECT_EQ(chunk->IsWholeVariable(), c.whole_variable) << c.text;
        EXPECT_EQ(chunk->IsVariableTextChunk(), c.variable_text) << c.text;
        EXPECT_EQ(chunk->HasTextPart(), c.text_part) << c.text;
        EXPECT_EQ(chunk->GetInnermostTextKind(), c.innermost) << c.text;
        EXPECT_EQ(chunk->GetRootVariable() != nullptr,
                  (c.destination && c.whole_variable) || c.variable_text)
            << c.text;
    }

    // The numbering does not run in step: 65 gives 5 and 66 gives 4. Both 60 and 61 give 0, so a
    // result of 0 does not tell which of them came in.
    const uint32_t types[][2] = {{61, 0}, {62, 1}, {63, 2}, {64, 3}, {65, 5},  {66, 4},
                                 {67, 6}, {68, 7}, {69, 8}, {70, 9}, {71, 10}, {60, 0}};
    for (const auto& t : types)
        EXPECT_EQ(QVChunkTypeToTextChunkType(t[0]), t[1]) << t[0];
    // The rows sit at the edges of the classes: 1 and 7 share class 8, 8 and 25 share 26, 27 and
    // 28 stand for themselves, and 26, 29 and 100 fall to 73. The single form 28 and the range
    // form 29 thus land in different classes.
    const uint32_t classes[][2] = {{0, 0},   {1, 8},   {7, 8},   {8, 26},  {25, 26},
                                   {27, 27}, {28, 28}, {29, 73}, {26, 73}, {100, 73}};
    for (const auto& c : classes)
        EXPECT_EQ(QVChunkFormClass(c[0]), c[1]) << c[0];
}

TEST_F(ChunkParseTest, AdoptTextPartsMovesEveryTextPart) {
    ParseChunk("word 2 of line 3 of x", false);
    // Moved out of the fixture, because the next ParseChunk would otherwise delete this tree.
    std::unique_ptr<QVExpression> first = std::move(parsed);
    ParseChunk("char 1 of line 5 of me", false);
    auto target = static_cast<QVChunk*>(first.get());
    EXPECT_TRUE(target->AdoptTextParts(*Chunk()));
    EXPECT_EQ(Describe(target), "line 28 5, word 28 2, char 28 1; source 3 x flags 2");
    EXPECT_EQ(Describe(Chunk()), "; source 4");
    // Handed-over parts no longer count as text of the variable.
    ParseChunk("line 1 of v", true);
    std::unique_ptr<QVExpression> destination = std::move(parsed);
    auto chunk = static_cast<QVChunk*>(destination.get());
    EXPECT_TRUE(chunk->IsVariableTextChunk());
    EXPECT_TRUE(chunk->AdoptTextParts(*target));
    EXPECT_FALSE(chunk->IsVariableTextChunk());
}

// Reading an object reference out of a variable takes the reference's text parts for that run
// only: run again on a changed variable, the node marks with the new parts, never the old.
TEST_F(ChunkParseTest, ObjectReferencesLeaveNoPartsInTheNode) {
    ParseChunk("word 1 of v", true);
    QVChunk* chunk = Chunk();
    // The texts put into v below speak of "me", and the checks expect that to be this object.
    context->SetObject(&object);
    QVVariable* v = chunk->GetVariable()->GetVariable(*context);
    ASSERT_NE(v, nullptr);
    for (const char* reference : {"line 2 of me", "char 3 of item 4 of me"}) {
        Owned<QVStringRef> text(Text(reference));
        v->SetValue(text);
        QVObjectChunk marked;
        // The reference resolves to the script's object, which has no text yet.
        EXPECT_FALSE(chunk->MarkObjectText(*context, false, false, marked)) << reference;
        // `marked` is checked although the call failed: the object and the kind are already filled
        // in when the missing text makes it fail.
        EXPECT_EQ(marked.object, &object) << reference;
        context->SetStatus(kQVExecStatusNormal);
        EXPECT_EQ(marked.kind,
                  std::string(reference)[0] == 'l' ? kQVChunkKindWord : kQVChunkKindChar)
            << reference;
        EXPECT_EQ(Describe(chunk), "word 28 1; source 2 var v") << reference;
        // Adopting parts for good leaves flags 2, as the test above shows, so 0 here means that
        // the node was put back.
        EXPECT_EQ(chunk->GetFlags(), 0) << reference;
    }
    // Drops whatever the failing calls above recorded, so that the next check sees the one error
    // of Resolve.
    gQVExecErrors->Clear();
    // A text that names no object fails with the text as hint.
    Owned<QVStringRef> text(Text("nothing here"));
    v->SetValue(text);
    QVObjectRef ref;
    EXPECT_FALSE(chunk->Resolve(*context, ref, true));
    EXPECT_EQ(Errors(), "69,0,0,nothing here");
    context->SetStatus(kQVExecStatusNormal);
    // Without recursion a variable names no object, and that is no error.
    EXPECT_TRUE(chunk->Resolve(*context, ref, false));
    EXPECT_EQ(ref.object, nullptr);

    // The same reading for callers that hold a text.
    gQVExecErrors->Clear();
    for (const char* reference : {"me", "this me", "line 2 of me"}) {
        Owned<QVStringRef> named(Text(reference));
        EXPECT_TRUE(QVChunkResolveObjectReference(*context, named, ref)) << reference;
        EXPECT_EQ(ref.object, &object) << reference;
    }
    for (const char* reference : {"me me", "line 1 of", "x", ""}) {
        Owned<QVStringRef> named(Text(reference));
        EXPECT_FALSE(QVChunkResolveObjectReference(*context, named, ref)) << reference;
        // `ref` still held the object from the loop above, so this shows that a failing call
        // clears it.
        EXPECT_EQ(ref.object, nullptr) << reference;
        context->SetStatus(kQVExecStatusNormal);
    }
    // Unlike Resolve above, which recorded error 69, this function fails without recording an
    // error.
    EXPECT_EQ(Errors(), "");
}

// A chunk holds its script's object by handle: once the object is deleted while the script
// still runs, "me" and "this me" name no object instead of the freed one.
TEST_F(ChunkParseTest, MeOfADeletedObjectIsNone) {
    for (const char* text : {"me", "this me"}) {
        // The test needs an object of its own, as it is deleted halfway, with a local tokenizer
        // over it in place of the fixture's.
        auto owner = std::make_unique<QVTestObject>();
        Owned<QVStringRef> string(Text(text));
        QVTokenizer over_owner;
        EXPECT_TRUE(over_owner.InitWithObjectAndString(owner.get(), &handlers, string));
        auto chunk = std::make_unique<QVChunk>(false);
        ASSERT_EQ(chunk->Parse(over_owner, false), 1u) << text;
        QVObjectRef ref;
        // Resolving once while the object lives shows that the later failure comes from the
        // deletion and not from the parse.
        ASSERT_TRUE(chunk->Resolve(*context, ref, false)) << text;
        EXPECT_EQ(ref.object, owner.get()) << text;
        owner.reset();
        // `ref` still names the deleted object, so it is emptied before it is used again.
        ref = QVObjectRef();
        // A deleted "me" fails the resolve and names no object.
        EXPECT_FALSE(chunk->Resolve(*context, ref, false)) << text;
        EXPECT_EQ(ref.object, nullptr) << text;
        context->SetStatus(kQVExecStatusNormal);
    }
}

}  // namespace
