// Syntax node bases: positions, operand ownership, the default slots, the shared argument
// parsers of built-in functions, and the literal and comma-list nodes.
#include "engine/script/expression.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/keywords.h"
#include "engine/script/parameter.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"
#include "foundation/name.h"
#include "foundation/string.h"

// An operand tree is as deep as its expression is long, so it is taken apart without
// recursion: the subtrees wait in a list chained through their root links, and each node
// is deleted only once its operands have been taken from it.
QVExpression::~QVExpression() {
    QVExpression* pending = nullptr;
    for (QVExpression* operand : {left, right}) {
        if (operand == nullptr) continue;
        // The root link is free for reuse because the whole tree is going away and no node will
        // look upwards again.
        operand->root = pending;
        pending = operand;
    }
    while (pending != nullptr) {
        QVExpression* node = pending;
        // The next waiting node is read before the operands below are pushed, since pushing them
        // changes the head of the list. With operands L and R the list starts as R, L, so
        // everything under R goes before L.
        pending = node->root;
        for (QVExpression* operand : {node->left, node->right}) {
            if (operand == nullptr) continue;
            operand->root = pending;
            pending = operand;
        }
        // With both operands cleared, the destructor run by this delete finds nothing to queue and
        // returns at once, which keeps the nesting one level deep.
        node->left = node->right = nullptr;
        delete node;
    }
}

// The default takes no token and succeeds. The parsers here return 1 for success and 0 for
// failure.
uint32_t QVExpression::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    return 1;
}

// Reached only by a node without an evaluator of its own: every operator id has its class and a
// function without a routine fails in its own node, so none is made today; the run fails cleanly.
void QVExpression::Eval(QVExecContext& context, QVExecValue&) {
    std::fputs("ERROR: eval method for expression not implemented properly\n", stderr);
    context.SetStatus(kQVExecStatusError);
}

bool QVExpression::EvalContainer(QVExecContext&, QVContainer&) {
    return false;
}

bool QVExpression::EvalMarkedText(QVExecContext&, QVMarkedText&) {
    return false;
}

QVVariableReference* QVExpression::GetRootVariable() {
    return nullptr;
}

// Evaluates into a local value, then lets the context convert it to the requested kind. When
// evaluation fails, this method itself writes nothing to r_storage.
bool QVExpression::EvalAsKind(QVExecContext& context, uint32_t kind, void* r_storage) {
    // Starting empty matters because an evaluator may fail before it writes a result; the release
    // below then has nothing to free.
    QVExecValue value = QVExecValueEmpty();
    Eval(context, value);
    if (context.HasError()) {
        QVExecValueRelease(value);
        return false;
    }
    // No release follows here, so what becomes of the value's reference rests with the conversion.
    return context.ConvertExecValue(value, kind, r_storage);
}

// Takes the position the tokenizer has recorded. The argument parsers call this before they skip
// the opening parenthesis or "of".
void QVExpression::SetPosition(const QVTokenizer& tokenizer) {
    tokenizer.GetRecordedPosition(line, column);
}

// ---- Argument lists -------------------------------------------------------------------------

namespace {

// False means the wanted token is not next. Callers then go on to parse an argument, or accept
// that an optional part is absent.
bool SkipFactor(QVTokenizer& tokenizer, uint32_t keyword_class) {
    return tokenizer.SkipToken(kQVKeywordTableFactor, keyword_class, 0) == kQVTokenStatusToken;
}

}  // namespace

// Deletes from the last argument to the first and nulls each slot, so the array holds no dangling
// pointers. The count is a copy; the caller's own count keeps its old value.
void QVExpression::DeleteArgumentList(QVExpression** arguments, uint32_t count) {
    while (count > 0) {
        --count;
        delete arguments[count];
        arguments[count] = nullptr;
    }
}

// Reads "(a, b, ...)" into an array that must have room for kQVArgumentListLimit entries. On
// success the caller owns the first r_count entries; on failure those already stored are deleted
// and nulled. Slots past the count are never written.
uint32_t QVExpression::ParseArgumentList(QVTokenizer& tokenizer, QVExpression** r_arguments,
                                         uint32_t& r_count) {
    SetPosition(tokenizer);
    r_count = 0;
    if (!SkipFactor(tokenizer, kQVKeywordClassOpenParenthesis)) {
        gQVParseErrors->AddAtToken(kQVParseErrorNoOpenParenthesis, tokenizer);
        return 0;
    }
    // "()" is a valid list with a count of zero.
    if (SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis)) return 1;
    for (;;) {
        QVExpression* argument = nullptr;
        if (tokenizer.ParseExpression(false, false, argument) != kQVTokenStatusToken) {
            // A failed parse may have left a partial tree behind; if it left null, the delete does
            // nothing.
            delete argument;
            gQVParseErrors->AddAtToken(kQVParseErrorBadArgument, tokenizer);
            DeleteArgumentList(r_arguments, r_count);
            return 0;
        }
        // Stored and counted before the next token is examined, so the failure paths below free
        // this argument too.
        r_arguments[r_count++] = argument;
        if (SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis)) return 1;
        uint32_t token_class;
        // The limit is tested after the closing parenthesis. A list of exactly
        // kQVArgumentListLimit arguments therefore passes, while a further one is reported as a
        // missing ")" before it could be written past the array.
        if (r_count == kQVArgumentListLimit ||
            tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
            gQVParseErrors->AddAtToken(kQVParseErrorNoCloseParenthesis, tokenizer);
            DeleteArgumentList(r_arguments, r_count);
            return 0;
        }
        if (token_class != kQVTokenClassComma) {
            gQVParseErrors->AddAtToken(kQVParseErrorBadSeparator, tokenizer);
            DeleteArgumentList(r_arguments, r_count);
            return 0;
        }
    }
}

// Parses a list and accepts it when its count lies within minimum and maximum, both inclusive.
// r_outputs needs maximum slots, and they are nulled first, so an omitted argument reads as null:
// with a range of 1 to 2, "(x)" gives x and null.
uint32_t QVExpression::ParseArgumentRange(QVTokenizer& tokenizer, uint32_t minimum,
                                          uint32_t maximum, QVExpression** r_outputs) {
    QVExpression* arguments[kQVArgumentListLimit] = {};
    uint32_t count;
    for (uint32_t i = 0; i < maximum; ++i)
        r_outputs[i] = nullptr;
    if (ParseArgumentList(tokenizer, arguments, count) != 1) return 0;
    // A wrong count fails without adding a parse error here; the outputs remain null because
    // nothing has been handed over yet.
    if (count < minimum || count > maximum) {
        DeleteArgumentList(arguments, count);
        return 0;
    }
    // Ownership passes to the outputs, so the local array is not freed.
    for (uint32_t i = 0; i < count; ++i)
        r_outputs[i] = arguments[i];
    return 1;
}

uint32_t QVExpression::ParseNoArgument(QVTokenizer& tokenizer) {
    // A null output array is fine here: with a maximum of 0 neither loop of the range parser
    // touches it.
    return ParseArgumentRange(tokenizer, 0, 0, nullptr);
}

// The flag chooses between two spellings: with it the argument follows "of", without it the
// argument stands in parentheses. Either way, success with a null argument means none was given.
uint32_t QVExpression::ParseOptionalArgument(QVTokenizer& tokenizer, bool the,
                                             QVExpression*& r_argument) {
    r_argument = nullptr;
    if (the) {
        // ParseOfClause records no position, so it is done here; the parenthesised form gets it
        // from ParseArgumentList.
        SetPosition(tokenizer);
        return ParseOfClause(tokenizer, false, r_argument);
    }
    return ParseArgumentRange(tokenizer, 0, 1, &r_argument);
}

uint32_t QVExpression::ParseOneArgument(QVTokenizer& tokenizer, bool the,
                                        QVExpression*& r_argument) {
    r_argument = nullptr;
    if (the) {
        SetPosition(tokenizer);
        // Unlike the optional form, a missing "of" is an error here.
        return ParseOfClause(tokenizer, true, r_argument);
    }
    return ParseArgumentRange(tokenizer, 1, 1, &r_argument);
}

uint32_t QVExpression::ParseZeroToTwoArguments(QVTokenizer& tokenizer, bool the,
                                               QVExpression*& r_first, QVExpression*& r_second) {
    r_first = r_second = nullptr;
    if (the) {
        SetPosition(tokenizer);
        // The "of" form can supply just the first argument, so r_second stays null.
        return ParseOfClause(tokenizer, false, r_first);
    }
    // Left uninitialised because ParseArgumentRange nulls both slots before it can return.
    QVExpression* outputs[2];
    if (ParseArgumentRange(tokenizer, 0, 2, outputs) != 1) return 0;
    r_first = outputs[0];
    r_second = outputs[1];
    return 1;
}

uint32_t QVExpression::ParseOneOrTwoArguments(QVTokenizer& tokenizer, bool the,
                                              QVExpression*& r_first, QVExpression*& r_second) {
    r_first = r_second = nullptr;
    if (the) {
        SetPosition(tokenizer);
        return ParseOfClause(tokenizer, true, r_first);
    }
    QVExpression* outputs[2];
    if (ParseArgumentRange(tokenizer, 1, 2, outputs) != 1) return 0;
    r_first = outputs[0];
    r_second = outputs[1];
    return 1;
}

// Takes no flag: two mandatory arguments can be written in parentheses only.
uint32_t QVExpression::ParseTwoArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                         QVExpression*& r_second) {
    QVExpression* outputs[2];
    r_first = r_second = nullptr;
    if (ParseArgumentRange(tokenizer, 2, 2, outputs) != 1) return 0;
    r_first = outputs[0];
    r_second = outputs[1];
    return 1;
}

// r_third is null when the list holds two arguments, and callers must allow for that.
uint32_t QVExpression::ParseTwoOrThreeArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                                QVExpression*& r_second, QVExpression*& r_third) {
    QVExpression* outputs[3];
    r_first = r_second = r_third = nullptr;
    if (ParseArgumentRange(tokenizer, 2, 3, outputs) != 1) return 0;
    r_first = outputs[0];
    r_second = outputs[1];
    r_third = outputs[2];
    return 1;
}

uint32_t QVExpression::ParseThreeArguments(QVTokenizer& tokenizer, QVExpression*& r_first,
                                           QVExpression*& r_second, QVExpression*& r_third) {
    QVExpression* outputs[3];
    r_first = r_second = r_third = nullptr;
    if (ParseArgumentRange(tokenizer, 3, 3, outputs) != 1) return 0;
    r_first = outputs[0];
    r_second = outputs[1];
    r_third = outputs[2];
    return 1;
}

// r_arguments must have five slots; with four arguments the fifth is set to null.
uint32_t QVExpression::ParseFourOrFiveArguments(QVTokenizer& tokenizer,
                                                QVExpression** r_arguments) {
    return ParseArgumentRange(tokenizer, 4, 5, r_arguments);
}

uint32_t QVExpression::ParseSixArguments(QVTokenizer& tokenizer, QVExpression** r_arguments) {
    return ParseArgumentRange(tokenizer, 6, 6, r_arguments);
}

// Parses "of" and the expression after it. Once "of" has been read, an expression must follow even
// when the clause itself is optional.
uint32_t QVExpression::ParseOfClause(QVTokenizer& tokenizer, bool required,
                                     QVExpression*& r_expression) {
    r_expression = nullptr;
    if (!SkipFactor(tokenizer, kQVKeywordClassOf)) {
        // An absent optional clause is a success with a null expression, so callers tell it from a
        // failure by the result and not by the pointer.
        if (!required) return 1;
        gQVParseErrors->AddAtToken(kQVParseErrorNoOf, tokenizer);
        return 0;
    }
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(required, false, expression) != kQVTokenStatusToken) {
        delete expression;
        gQVParseErrors->AddAtToken(kQVParseErrorBadArgument, tokenizer);
        return 0;
    }
    r_expression = expression;
    return 1;
}

// Builds a linked list of parameters that the caller owns through r_first. "()" succeeds with a
// null list, and any failure deletes what was built and nulls r_first again.
uint32_t QVExpression::ParseParameterList(QVTokenizer& tokenizer, QVParameter*& r_first) {
    SetPosition(tokenizer);
    r_first = nullptr;
    if (!SkipFactor(tokenizer, kQVKeywordClassOpenParenthesis)) {
        gQVParseErrors->AddAtToken(kQVParseErrorNoOpenParenthesis, tokenizer);
        return 0;
    }
    if (SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis)) return 1;
    // Points at the link to fill next, at first r_first itself, so the first parameter needs no
    // special case.
    QVParameter** tail = &r_first;
    auto fail = [&](uint32_t code) {
        // Code 0 stands for a failed allocation, which is not a syntax error and adds nothing to
        // the parse errors.
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
        QVParameterListDelete(r_first);
        r_first = nullptr;
        return 0u;
    };
    for (;;) {
        auto parameter = new (std::nothrow) QVParameter;
        if (parameter == nullptr) return fail(0);
        *tail = parameter;
        tail = &parameter->next;
        // The parameter is already linked into the list at this point, so a failure here frees it
        // together with the earlier ones.
        if (parameter->Parse(tokenizer) != 1) return fail(kQVParseErrorBadArgument);
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
            return fail(kQVParseErrorNoCloseParenthesis);
        if (token_class == kQVTokenClassCloseParenthesis) return 1;
        if (token_class != kQVTokenClassComma) return fail(kQVParseErrorBadSeparator);
        // A comma right before ")" stands for one empty parameter.
        if (SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis)) {
            // For example "(a,)" gives two parameters, a and an empty one, while "()" gives none.
            auto empty = new (std::nothrow) QVParameter;
            if (empty == nullptr) return fail(0);
            // The empty parameter never goes through Parse, so its position has to be set here.
            tokenizer.GetRecordedPosition(empty->line, empty->column);
            *tail = empty;
            return 1;
        }
    }
}

// ---- Literals and comma lists ---------------------------------------------------------------

QVLiteral::QVLiteral(QVValueRef value) : value_(QVValueRetain(value)) {
    // A number as written keeps the number the parse cached on its text.
    uint32_t type = QVValueGetTypeCode(value);
    // Values other than names and strings give no text, and so has_number_ ends up false for them.
    QVStringRef text = type == kQVValueTypeCodeName ? QVNameGetString(static_cast<QVNameRef>(value))
                       : type == kQVValueTypeCodeString ? static_cast<QVStringRef>(value)
                                                        : nullptr;
    // number_ may be relied on only when this is true; empty text is ruled out before the number
    // is asked for.
    has_number_ =
        text != nullptr && !QVStringIsEmpty(text) && QVStringGetNumericValue(text, number_);
}

QVLiteral::~QVLiteral() {
    QVValueRelease(value_);
}

// Each evaluation hands out a new reference, so the caller can release its result while the
// literal keeps its own for the next run. The kind is the general ValueRef even when the literal
// is a string or a name.
void QVLiteral::Eval(QVExecContext&, QVExecValue& r_value) {
    r_value.bits = 0;
    r_value.valueref_value = QVValueRetain(value_);
    r_value.kind = kQVExecValueKindValueRef;
}

// Evaluates both sides as strings, left first, and joins them with a comma: 1 and 2 give "1,2". If
// the left side fails, the right is not evaluated, and on any failure r_value is left as it was.
void QVCommaExpression::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVStringRef first, second;
    if (!context.EvalExprAsStringRef(left, kQVExecErrorCommaLeft, first)) return;
    if (!context.EvalExprAsStringRef(right, kQVExecErrorCommaRight, second)) {
        // The left string is already owned here and would leak if the right side's failure
        // returned directly.
        QVValueRelease(first);
        return;
    }
    QVStringRef joined = nullptr;
    bool made = QVStringCreateWithStringsAndSeparator(joined, u',', first, second);
    // Both operands are released before the result is tested, so the success and failure paths
    // need no cleanup of their own.
    QVValueRelease(first);
    QVValueRelease(second);
    if (!made) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    r_value.bits = 0;
    // The reference made by the join passes straight to the result, so it is neither retained nor
    // released here.
    r_value.stringref_value = joined;
    r_value.kind = kQVExecValueKindStringRef;
}

// ---- Statement base -------------------------------------------------------------------------

uint32_t QVStatement::Parse(QVTokenizer& tokenizer) {
    // The default for a statement with nothing further to read: it notes where the statement
    // stands and takes no token.
    SetPosition(tokenizer);
    return 1;
}

// STAND-IN(image-object, field-editing, groups, playback, capture, loose-ends):
// reached only by a form of a command whose branch is not built yet (the statements' own
// stand-ins name each); the run fails cleanly.
void QVStatement::Exec(QVExecContext& context) {
    std::fputs("ERROR: exec method for statement not implemented properly\n", stderr);
    // The failure is signalled through the context's status alone, as this method returns nothing.
    context.SetStatus(kQVExecStatusError);
}

void QVStatement::SetPosition(const QVTokenizer& tokenizer) {
    tokenizer.GetRecordedPosition(line, column);
}
