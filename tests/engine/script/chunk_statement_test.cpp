// The statements that write chunks: the delete statement's forms and errors, and put into a
// chunk of a variable with its preposition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/script/chunk.h"
#include "engine/script/chunk_variables.h"
#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/syntax/delete.h"
#include "engine/syntax/factories.h"
#include "exec_fixture.h"
#include "foundation/data.h"

namespace {

// Parses and runs statements that change chunks of a variable, then reads the variable back to see
// what is left. Delete statements start as text in ParseDelete, which hands back the parsed object
// for a test to inspect or run against the fixture's context, while puts call PutString on a chunk
// parsed directly. Parse errors collect in one global list; run errors collect in another, beside
// the context's status. These outlive a single statement, so they are cleared before the next one
// is judged. Tokenizers in a test share one handler list, so a name met in one parse is still
// known in the next.
class ChunkStatementTest : public ExecTest {
protected:
    // The list is emptied while the base fixture is still up; left to its destructor, it would go
    // only after the base TearDown had run.
    void TearDown() override {
        handlers.Clear();
        ExecTest::TearDown();
    }

    // A delete statement parsed at script level after the command word: "ok" or the codes.
    std::string ParseDelete(const char* text, std::unique_ptr<QVStatement>& r_statement) {
        // Errors of an earlier parse would otherwise come first in the text, and the code cut out
        // below would be theirs.
        gQVParseErrors->Clear();
        Owned<QVStringRef> string(Text(text));
        QVTokenizer tokenizer;
        EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, string));
        uint32_t token_class;
        (void)tokenizer.NextToken(token_class);
        const QVKeywordEntry* entry;
        // The command word is looked up and passed here, because Parse starts with what follows
        // it. The entry's id picks the class, so "clear" takes the same path as "delete".
        if (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) != kQVTokenStatusToken)
            return "no command";
        // Resetting destroys the caller's previous statement. On a parse error the caller is left
        // holding the new, partly parsed one.
        r_statement.reset(QVNewStatement(entry->id));
        if (r_statement->Parse(tokenizer) != 1) {
            std::string errors = ErrorText(*gQVParseErrors);
            // Keeps only the first code: a list starting "114," becomes "error:114". Without a
            // comma the whole text is kept.
            return "error:" + errors.substr(0, errors.find(','));
        }
        return "ok";
    }

    QVHandlerList handlers;
};

TEST_F(ChunkStatementTest, DeleteForms) {
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"delete line 2 of x", "ok"},
        {"clear item 1 of x and char 2 of y", "ok"},
        {"delete field 1", "ok"},
        {"delete", "ok"},
        {"delete session", "ok"},
        {"delete file \"a\"", "ok"},
        {"delete folder \"a\" & \"b\"", "ok"},
        {"delete url \"file:a\"", "ok"},
        {"delete file", "error:114"},
        {"delete variable nothere", "error:78"},
        {"delete local", "error:78"},
        {"delete line 1 of x and", "error:391"},
        {"delete line 1 of x y", "error:398"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QVStatement> statement;
        EXPECT_EQ(ParseDelete(c.text, statement), c.outcome) << c.text;
        // The outcome alone would not show which class the factory chose, so the type is checked
        // too, and only for statements that parsed.
        if (std::string(c.outcome) == "ok") {
            EXPECT_NE(dynamic_cast<QVDelete*>(statement.get()), nullptr) << c.text;
        }
    }
    // A declared variable, with keys.
    std::unique_ptr<QVStatement> statement;
    // Naming v in a chunk makes it known to the shared handler list. That is why "delete variable"
    // accepts it next, where the unknown name in the table gave 78. The variable outlives this
    // statement, which the next call destroys.
    ASSERT_EQ(ParseDelete("delete line 1 of v", statement), "ok");
    ASSERT_EQ(ParseDelete("delete variable v[\"k\"]", statement), "ok");
    auto remove = static_cast<QVDelete*>(statement.get());
    ASSERT_NE(remove->GetVariable(), nullptr);
    EXPECT_EQ(remove->GetVariable()->GetKeyCount(), 1);
}

TEST_F(ChunkStatementTest, DeleteRuns) {
    std::unique_ptr<QVStatement> statement;
    ASSERT_EQ(ParseDelete("delete item 2 of v and item 2 of v", statement), "ok");
    auto remove = static_cast<QVDelete*>(statement.get());
    QVVariable* v = remove->GetChunks()->GetVariable()->GetVariable(*context);
    ASSERT_NE(v, nullptr);
    Owned<QVStringRef> text(Text("a,b,c,d"));
    v->SetValue(text);
    // The two deletions run in order: "a,b,c,d" loses b and becomes "a,c,d", whose second item is
    // now c, leaving "a,d". Marking both chunks before deleting would aim both at b.
    statement->Exec(*context);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal) << Errors();
    Owned<QVStringRef> left;
    ASSERT_TRUE(context->ConvertToString(v->GetValueRef(), left.out()));
    // Each chunk is marked in what the deletion before it left.
    EXPECT_EQ(Utf8(left), "a,d");

    // The parser accepts this form; the failure comes only when the statement runs.
    ASSERT_EQ(ParseDelete("delete session", statement), "ok");
    statement->Exec(*context);
    EXPECT_EQ(Errors(), "749,0,0");
    // Both the error list and the status keep their values after Exec, so both are reset. The next
    // expected text then holds the codes of the next statement alone.
    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);

    // Text of a variable and an object cannot mix.
    ASSERT_EQ(ParseDelete("delete line 1 of v and field 1", statement), "ok");
    statement->Exec(*context);
    EXPECT_EQ(Errors(), "640,0,0");
    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);

    // Objects come with the object model: there is no default stack to look in yet.
    ASSERT_EQ(ParseDelete("delete button 1", statement), "ok");
    statement->Exec(*context);
    EXPECT_EQ(Errors(), "91,0,0");
}

TEST_F(ChunkStatementTest, PutPrepositions) {
    Owned<QVStringRef> source(Text("word 2 of v"));
    QVTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, source));
    std::unique_ptr<QVChunk> chunk(new QVChunk(true));
    ASSERT_EQ(chunk->Parse(tokenizer, false), 1u);
    QVVariable* v = chunk->GetVariable()->GetVariable(*context);
    ASSERT_NE(v, nullptr);
    const struct {
        // Read from the results: 7 replaces the chunk, 1 puts the value after it and 4 before it.
        // For word 2 of "a b c" that gives "X", "bX" and "Xb".
        uint32_t preposition;
        const char* result;
    } cases[] = {{7, "a X c"}, {1, "a bX c"}, {4, "a Xb c"}};
    for (const auto& c : cases) {
        Owned<QVStringRef> start(Text("a b c")), value(Text("X"));
        // Each put changes v, so every round starts again from the same text; the parsed chunk
        // itself is reused.
        v->SetValue(start);
        ASSERT_TRUE(chunk->PutString(*context, c.preposition, value, false)) << Errors();
        Owned<QVStringRef> text;
        ASSERT_TRUE(context->ConvertToString(v->GetValueRef(), text.out()));
        EXPECT_EQ(Utf8(text), c.result) << c.preposition;
    }
    // Data put into a byte stays data.
    Owned<QVStringRef> byte_source(Text("byte 2 of v"));
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, byte_source));
    std::unique_ptr<QVChunk> byte(new QVChunk(true));
    ASSERT_EQ(byte->Parse(tokenizer, false), 1u);
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("\x01\x02\x03", 3, data.out()));
    v->SetValue(data);
    Owned<QVStringRef> value(Text("Z"));
    // The value is a string, but the target holds data, so the middle byte 02 becomes the single
    // byte for "Z" and the length stays three.
    ASSERT_TRUE(byte->PutString(*context, 7, value, false)) << Errors();
    // This must hold before the cast below, which does no checking of its own.
    ASSERT_EQ(QVValueGetTypeCode(v->GetValueRef()), kQVValueTypeCodeData);
    auto bytes = QVDataGetBytePtr(static_cast<QVDataRef>(v->GetValueRef()));
    // The length is passed because the bytes are not a terminated string. In the expected literal,
    // "\x01" ends before "Z" since Z is no hex digit.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 3), "\x01Z\x03");
}

}  // namespace
