// Small parsing steps the statement classes share: optional words, table words, operands.
#pragma once

#include <cstdint>

class QVChunk;
class QVExpression;
class QVTokenizer;

// Takes the next token when it is one of the words (never a quoted literal); otherwise leaves
// the tokenizer as it was.
bool QVSyntaxSkipWord(QVTokenizer& tokenizer, const char* word, const char* other = nullptr);
// The id of the next token in the keyword table (the token taken), or false with nothing taken.
bool QVSyntaxSkipTableWord(QVTokenizer& tokenizer, uint16_t table, uint16_t& r_id);
// Takes the next token only when it is the wanted word of the keyword table.
bool QVSyntaxSkipTableWordIs(QVTokenizer& tokenizer, uint16_t table, uint16_t wanted);
// Takes one of the words a message clause may begin with ("callback", "empty", "keyword",
// "message", "new"); false with nothing taken.
bool QVSyntaxSkipMessageWord(QVTokenizer& tokenizer);
// Whether a token follows on the line; nothing is taken.
[[nodiscard]] bool QVSyntaxTokenFollows(QVTokenizer& tokenizer);
// Adds the parse error at the current token and answers 0, the failed parse.
uint32_t QVSyntaxFail(QVTokenizer& tokenizer, uint32_t code);
// An expression (one factor when asked), or false with nothing kept.
[[nodiscard]] bool QVSyntaxParseOperand(QVTokenizer& tokenizer, bool single_factor,
                                        QVExpression*& r_operand);
// An expression whose commas belong to it (a point or a rectangle), or false with nothing kept.
[[nodiscard]] bool QVSyntaxParseListOperand(QVTokenizer& tokenizer, QVExpression*& r_operand);
// An expression that may be left out, tried without reporting its parse errors: false with the
// tokenizer where it was when none parses.
bool QVSyntaxParseOptionalExpression(QVTokenizer& tokenizer, QVExpression*& r_expression);
// A chunk in its plain form, or false with nothing kept.
[[nodiscard]] bool QVSyntaxParseChunk(QVTokenizer& tokenizer, QVChunk*& r_chunk);
