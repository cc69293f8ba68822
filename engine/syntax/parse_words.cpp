/*
 * Moves a tokenizer over optional words, keyword-table words and operands. The word helpers copy
 * the tokenizer before reading and assign the copy back on a miss, so a caller can try one
 * alternative after another from the same place. The operand and chunk helpers do not step back
 * when they fail; only the optional form wraps one with a restore.
 */
#include "engine/syntax/parse_words.h"

#include <new>

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"

bool QVSyntaxSkipWord(QVTokenizer& tokenizer, const char* word, const char* other) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    // The class test keeps a quoted "with" an operand instead of taking it for the word.
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class != kQVTokenClassLiteral &&
        (tokenizer.TokenIs(word) || (other != nullptr && tokenizer.TokenIs(other))))
        return true;
    tokenizer.Assign(before);
    return false;
}

bool QVSyntaxSkipMessageWord(QVTokenizer& tokenizer) {
    static const char* const kWords[] = {"callback", "empty", "keyword", "message", "new"};
    for (const char* word : kWords)
        if (QVSyntaxSkipWord(tokenizer, word)) return true;
    return false;
}

bool QVSyntaxSkipTableWord(QVTokenizer& tokenizer, uint16_t table, uint16_t& r_id) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    const QVKeywordEntry* entry;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        tokenizer.LookupKeyword(table, entry) == kQVTokenStatusToken) {
        r_id = entry->id;
        return true;
    }
    tokenizer.Assign(before);
    return false;
}

bool QVSyntaxSkipTableWordIs(QVTokenizer& tokenizer, uint16_t table, uint16_t wanted) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint16_t id;
    // The table helper has already taken the token when its id differs from the wanted one, so
    // this level needs a copy of its own to step back to.
    if (QVSyntaxSkipTableWord(tokenizer, table, id) && id == wanted) return true;
    tokenizer.Assign(before);
    return false;
}

bool QVSyntaxTokenFollows(QVTokenizer& tokenizer) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    bool found = tokenizer.NextToken(token_class) == kQVTokenStatusToken;
    tokenizer.Assign(before);
    return found;
}

uint32_t QVSyntaxFail(QVTokenizer& tokenizer, uint32_t code) {
    gQVParseErrors->AddAtToken(code, tokenizer);
    return 0;
}

bool QVSyntaxParseOperand(QVTokenizer& tokenizer, bool single_factor, QVExpression*& r_operand) {
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(single_factor, false, expression) != kQVTokenStatusToken) {
        // The parser may have set the pointer before failing. It is deleted here and r_operand
        // keeps its old value, so the caller's destructor does not meet a half-built node.
        delete expression;
        return false;
    }
    r_operand = expression;
    return true;
}

bool QVSyntaxParseListOperand(QVTokenizer& tokenizer, QVExpression*& r_operand) {
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(false, true, expression) != kQVTokenStatusToken) {
        delete expression;
        return false;
    }
    r_operand = expression;
    return true;
}

bool QVSyntaxParseOptionalExpression(QVTokenizer& tokenizer, QVExpression*& r_expression) {
    QVTokenizer before;
    before.Assign(tokenizer);
    // A counter rather than a flag, so nested optional parses do not turn reporting back on too
    // early.
    ++gQVSuppressErrors;
    bool parsed = QVSyntaxParseOperand(tokenizer, false, r_expression);
    --gQVSuppressErrors;
    if (!parsed) tokenizer.Assign(before);
    return parsed;
}

bool QVSyntaxParseChunk(QVTokenizer& tokenizer, QVChunk*& r_chunk) {
    auto chunk = new (std::nothrow) QVChunk(false);
    // A failed allocation counts as a failed parse; deleting the null pointer is harmless.
    if (chunk == nullptr || chunk->Parse(tokenizer, false) != 1) {
        delete chunk;
        return false;
    }
    r_chunk = chunk;
    return true;
}
