// The control structures: parsing their constructs and handing the parts to the runners.
#include "engine/syntax/control.h"

#include <cstdio>
#include <new>

#include "engine/exec/statement_runner.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/factories.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Command ids of the control structures.
enum : uint16_t {
    // The ids of if, repeat, switch and try have a second use besides the factory: they name the
    // word that has to follow "end" to close the structure.
    kCommandBreak = 7,
    kCommandExit = 39,
    kCommandIf = 52,
    kCommandNext = 70,
    kCommandPass = 74,
    kCommandRepeat = 94,
    kCommandSwitch = 120,
    kCommandThrow = 121,
    kCommandTry = 124,
};

// Ids of the repeat table.
enum : uint16_t {
    // No entry is 0, which lets QVRepeatStatement::Parse use 0 for "not a repeat keyword" and read
    // the token as the start of a count. Each, step and times are accepted inside another form but
    // rejected directly after "repeat".
    kRepeatEach = 1,
    kRepeatFor = 2,
    kRepeatForever = 3,
    kRepeatStep = 4,
    kRepeatUntil = 5,
    kRepeatWhile = 6,
    kRepeatWith = 7,
    kRepeatTimes = 8,
};

// Ids of the table of words after exit and next.
enum : uint16_t {
    // "to" is just the lead-in of "exit to top"; it has no exit target of its own.
    kExitWordTop = 1,
    kExitWordRepeat = 2,
    kExitWordSwitch = 3,
    kExitWordTo = 4,
};

// Parse errors.
enum : uint32_t {
    // One mistake can be reported at several levels: a nested statement reports its own code,
    // returns 0, and the block around it then adds its "bad statement" code on the way out.
    kParseErrorExitBad = 97,
    kParseErrorExitNoTop = 98,
    kParseErrorIfCondition = 184,
    kParseErrorIfNextLine = 185,
    kParseErrorIfStatement = 186,
    kParseErrorIfBadToken = 187,
    kParseErrorIfNotCommand = 188,
    kParseErrorIfNoThen = 189,
    kParseErrorIfNoEnd = 190,
    kParseErrorTryBadCatch = 219,
    kParseErrorNextNothing = 255,
    kParseErrorNextNoRepeat = 256,
    kParseErrorPassBad = 269,
    kParseErrorRepeatStatement = 319,
    kParseErrorRepeatForm = 320,
    kParseErrorRepeatBadToken = 322,
    kParseErrorRepeatNotCommand = 325,
    kParseErrorRepeatNoEnd = 326,
    kParseErrorRepeatWithEnd = 327,
    kParseErrorRepeatWithStart = 328,
    kParseErrorRepeatBadVariable = 330,
    kParseErrorRepeatNoDownTo = 331,
    kParseErrorRepeatNoEquals = 332,
    kParseErrorRepeatNoIn = 333,
    kParseErrorRepeatNotWord = 334,
    kParseErrorRepeatBadEquals = 335,
    kParseErrorRepeatBadTo = 336,
    kParseErrorRepeatNoTo = 337,
    kParseErrorRepeatNoVariable = 338,
    kParseErrorRepeatEndRepeat = 339,
    kParseErrorSwitchCase = 409,
    kParseErrorSwitchValue = 410,
    kParseErrorSwitchStatement = 411,
    kParseErrorSwitchBadToken = 412,
    kParseErrorSwitchNotWord = 413,
    kParseErrorSwitchNoEnd = 414,
    kParseErrorThrowValue = 419,
    kParseErrorTryStatement = 425,
    kParseErrorTryBadToken = 426,
    kParseErrorTryNotWord = 427,
    kParseErrorTryNoEnd = 428,
    kParseErrorPassPrivate = 472,
};

// Reports and nothing more: the caller still has to return 0 itself. With no error list installed
// the report is dropped, yet the parse fails all the same.
void Fail(uint32_t code, const QVTokenizer& tokenizer) {
    if (gQVParseErrors != nullptr) gQVParseErrors->AddAtToken(code, tokenizer);
}

// Appends to a list through its tail pointer.
struct ListBuilder {
    // Starting from the end of whatever the list already holds lets a new builder continue a
    // partly filled list. The try parser depends on this, since it makes a new builder for each
    // statement.
    explicit ListBuilder(QVStatement*& head) : tail(&head) {
        while (*tail != nullptr)
            tail = &(*tail)->next;
    }
    // The statement is linked straight into the owner's list, so when a later line fails to parse,
    // the owner's destructor frees what was gathered so far.
    void Append(QVStatement* statement) {
        *tail = statement;
        // The new statement's next field is the next slot to fill. A statement appended here must
        // therefore arrive with a null next, or the following append would cut off what hung
        // there.
        tail = &statement->next;
    }
    // Address of the pointer that ends the list: the head itself while the list is empty, else the
    // last statement's next. An empty list thus needs no special case.
    QVStatement** tail;
};

// What the token that starts a line of a nested list is, in the command table.
enum class LineStart { kCommand, kEnd, kStructureWord, kOtherWord, kNotWord, kLiteralText };

// Callers may read r_entry after kCommand, kEnd and kStructureWord. The other results come without
// a table entry to rely on.
LineStart ClassifyLineStart(const QVTokenizer& tokenizer, uint32_t token_class,
                            const QVKeywordEntry*& r_entry) {
    r_entry = nullptr;
    // Tested before the lookup, so that literal text which happens to spell a command word is not
    // taken for that command.
    if (token_class == kQVTokenClassLiteralText) return LineStart::kLiteralText;
    if (tokenizer.LookupKeyword(kQVKeywordTableCommand, r_entry) == kQVTokenStatusToken) {
        if (r_entry->keyword_class == kQVKeywordClassCommand) return LineStart::kCommand;
        if (r_entry->keyword_class == kQVKeywordClassEnd) return LineStart::kEnd;
        // Words such as then, else, case, default, catch and finally end up here. They have a
        // meaning just inside their own structure, so each parser picks out the ones it knows by
        // keyword_class and refuses or hands back the rest.
        return LineStart::kStructureWord;
    }
    // An unknown word can still be the name of a handler to call; any other token, such as an
    // operator, cannot start a statement.
    return token_class == kQVTokenClassWord ? LineStart::kOtherWord : LineStart::kNotWord;
}

// Makes and parses the statement that the current token starts: a command through the
// statement factory, any other word as a call of the handler of that name. Null when its parse
// fails (the statement is deleted) or memory runs out.
QVStatement* ParseStatementAtToken(QVTokenizer& tokenizer, LineStart start,
                                   const QVKeywordEntry* entry) {
    // The last branch takes whatever is neither literal text nor a command for a handler name, so
    // callers must have dealt with kEnd, kStructureWord and kNotWord before coming here. The entry
    // is read for kCommand alone and may be null otherwise.
    QVStatement* statement =
        start == LineStart::kLiteralText ? QVNewStatement(kQVCommandLiteralText)
        : start == LineStart::kCommand   ? QVNewStatement(entry->id)
                                         : new (std::nothrow)
                                             QVHandlerCallStatement(tokenizer.GetTokenName());
    if (statement == nullptr) return nullptr;
    // Blocks nest as deep as the script does: one too deep for the native stack is refused.
    QVRecursionScope recursion;
    // The scope object lives until this function returns, so it spans the nested Parse below. An
    // if within a repeat within an if passes through here once per level.
    if (!recursion.Entered()) {
        Fail(kQVParseErrorStackExhausted, tokenizer);
        delete statement;
        return nullptr;
    }
    // A failed Parse may leave conditions or lists half built in the statement; deleting it frees
    // them through its destructor.
    if (statement->Parse(tokenizer) != 1) {
        delete statement;
        return nullptr;
    }
    return statement;
}

// A word for a variable that is neither a constant nor a factor keyword: found, or declared with
// an empty value. False otherwise.
bool FindOrDeclareVariable(QVTokenizer& tokenizer, bool refuse_factor_keywords,
                           QVVariableReference*& r_variable) {
    // Works on the token already read, so the caller has to call NextToken first.
    if (tokenizer.GetLastTokenClass() != kQVTokenClassWord) return false;
    const QVKeywordEntry* entry;
    // The catch variable is held to this stricter rule; the loop variables of repeat pass false
    // and may share a word with a factor keyword.
    if (refuse_factor_keywords &&
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken)
        return false;
    // The lookup hands over a new expression when the word is a constant. Just the fact that it
    // exists matters here, so it is deleted at once.
    QVExpression* constant = nullptr;
    if (tokenizer.LookupConstant(constant) == kQVTokenStatusToken) {
        delete constant;
        return false;
    }
    // The reference made here belongs to the caller, which stores it in its statement and deletes
    // it in the destructor.
    return tokenizer.FindOrCreateVariable(tokenizer.GetTokenName(), kQVEmptyString, r_variable) ==
           kQVTokenStatusToken;
}

// The rest of the line is a line end (or the end of the script); the line end stays unread.
bool AtLineEnd(QVTokenizer& tokenizer) {
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript) return true;
    // A token that is in the way is put back before the answer is false. After an error status
    // there is no token to put back.
    if (status == kQVTokenStatusToken) tokenizer.Backup();
    return false;
}

}  // namespace

// ---- if -------------------------------------------------------------------------------------

QVIfStatement::~QVIfStatement() {
    // The condition and both lists are owned. A Parse that stopped halfway leaves its partial work
    // in these members, and this is where it gets freed.
    delete condition;
    QVStatementListDelete(then_list);
    QVStatementListDelete(else_list);
}

// Reads the one-line, block and mixed layouts of an if in a single loop with three pieces of
// state. "part" says which list a statement goes to, "layout" which shape the lines have taken so
// far, and "expecting" whether a statement may come next. "if a then b" goes from kNothingYet to
// kOneLine; "if a then", a line end, "b" and "end if" goes to kThenBlock and stays there until
// "end if".
uint32_t QVIfStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (tokenizer.ParseExpression(false, false, condition) != 1) {
        Fail(kParseErrorIfCondition, tokenizer);
        return 0;
    }
    enum Part { kBeforeThen, kThenPart, kElsePart };
    enum Layout { kNothingYet, kOneLine, kWaitingForLine, kThenBlock, kElseBlock };
    Part part = kBeforeThen;
    Layout layout = kNothingYet;
    bool expecting = false;
    bool seen_then = false;
    bool else_on_line = false;
    ListBuilder then_builder(then_list), else_builder(else_list);
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        // The end of the script closes the if with whatever has been gathered, whereas a repeat
        // body treats the same status as an error.
        if (status == kQVTokenStatusEndOfScript) return 1;
        if (status == kQVTokenStatusError) {
            Fail(kParseErrorIfBadToken, tokenizer);
            return 0;
        }
        // The line end is what settles the layout: the same "then" opens a block when the line
        // stops behind it and a single statement when it does not.
        if (status == kQVTokenStatusLineEnd) {
            switch (layout) {
                case kNothingYet:
                    // With "then" as the last word of the line a block follows. If the line held
                    // the condition alone, "then" is still to come on a later line.
                    layout = part == kThenPart ? kThenBlock : kWaitingForLine;
                    break;
                case kOneLine:
                    // "if a then b else" with nothing behind the else is complete. The line end is
                    // left unread for the list around this if.
                    if (else_on_line) return 1;
                    // After "if a then b" the next line may still begin with "else". Clearing
                    // "expecting" makes any other start of that line end the if.
                    layout = kWaitingForLine;
                    expecting = false;
                    break;
                case kWaitingForLine:
                    // Reached when "then" or "else" stood on a line of its own after the first:
                    // the part last named decides which block opens.
                    layout = part == kElsePart ? kElseBlock : kThenBlock;
                    break;
                case kThenBlock:
                    // An "else" that closed its line inside the then-block turns the following
                    // lines into the else-block.
                    if (part == kElsePart) layout = kElseBlock;
                    break;
                case kElseBlock:
                    break;
            }
            // The flag describes the current line, so it is cleared before moving to the next one.
            else_on_line = false;
            // NextToken reports a line end without passing it. Without this step the loop would
            // see the same line end again.
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                Fail(kParseErrorIfNextLine, tokenizer);
                return 0;
            }
            continue;
        }

        const QVKeywordEntry* entry;
        LineStart start = ClassifyLineStart(tokenizer, token_class, entry);
        // "then" and "else" are handled before the "expecting" test because they are the words
        // that set it; after a finished one-line then-part, "else" would otherwise look like the
        // start of foreign code.
        if (start == LineStart::kStructureWord && entry->keyword_class == kQVKeywordClassThen) {
            part = kThenPart;
            expecting = true;
            seen_then = true;
            continue;
        }
        if (start == LineStart::kStructureWord && entry->keyword_class == kQVKeywordClassElse) {
            part = kElsePart;
            expecting = true;
            else_on_line = true;
            continue;
        }
        // The if has all it needs, so this token belongs to the code around it, unless "then" has
        // yet to appear.
        if (!expecting) {
            if (start == LineStart::kEnd || start == LineStart::kStructureWord) {
                // In "repeat", "if a then b", "end repeat" the word "end" arrives here after the
                // line of the if. Putting it back lets the repeat body find its own end.
                tokenizer.Backup();
                return 1;
            }
            if (!seen_then) {
                Fail(kParseErrorIfNoThen, tokenizer);
                return 0;
            }
            tokenizer.Backup();
            return 1;
        }
        if (start == LineStart::kEnd) {
            // While a statement is still expected, as in a block, the "end" must be this if's own,
            // so "if" has to follow it.
            if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassCommand, kCommandIf) !=
                kQVTokenStatusToken) {
                Fail(kParseErrorIfNoEnd, tokenizer);
                return 0;
            }
            return 1;
        }
        // A word such as "case" or "catch" in an open block means that the block was not closed
        // before the surrounding structure went on.
        if (start == LineStart::kStructureWord) {
            Fail(kParseErrorIfNoEnd, tokenizer);
            return 0;
        }
        if (start == LineStart::kNotWord) {
            Fail(kParseErrorIfNotCommand, tokenizer);
            return 0;
        }
        QVStatement* statement = ParseStatementAtToken(tokenizer, start, entry);
        if (statement == nullptr) {
            Fail(kParseErrorIfStatement, tokenizer);
            return 0;
        }
        if (part == kElsePart) {
            else_builder.Append(statement);
            // Behind "else" on the same line a single statement completes the if and no "end if"
            // is looked for. Only in an else-block does the loop go on collecting.
            if (layout != kElseBlock) return 1;
            continue;
        }
        then_builder.Append(statement);
        switch (layout) {
            case kNothingYet:
                // One statement behind "then" on the first line fills the then-part. On that same
                // line "else" can still follow; any other token goes back to the caller.
                layout = kOneLine;
                expecting = false;
                break;
            case kWaitingForLine:
                // The case of "then b" on a line after the condition: the then-part is filled by
                // one statement, just as on the first line.
                expecting = false;
                break;
            case kThenBlock:
                break;
            case kOneLine:
            case kElseBlock:
                // A second "then" on the line, or "then" inside the else-block.
                return 0;
        }
    }
}

// The condition of an if being evaluated, in a shared store: the statement's frame holds only
// this record's address while a call in the condition runs.
struct QVPendingCondition {
    // Both pointers are borrowed for the time of the evaluation. The value starts out empty and
    // receives the result of the condition.
    QVExecContext* context;
    QVIfStatement* statement;
    QVExecValue value;
};

namespace {

// The conditions being evaluated, innermost last; ifs nested deeper than the store evaluate
// their conditions in the runner's frames.
constexpr uint32_t kPendingConditionCount = 8192;
// A fixed array, so the address of a record stays valid while conditions nested inside it take
// further records.
QVPendingCondition gPendingConditions[kPendingConditionCount];
// Number of records taken and, at the same time, the index of the next free one. Exec takes a
// record and Choose gives it back, so the two must stay paired. If a condition calls a handler
// that runs another if, that if takes the next record and returns it before the outer condition
// goes on.
uint32_t gPendingConditionsInUse = 0;

}  // namespace

// Takes a record, evaluates the condition into it and leaves the rest to Choose. The test comes
// before the increment: with 8191 records in use the last one, index 8191, is still handed out,
// and with 8192 the if runs through ExecHere instead.
void QVIfStatement::Exec(QVExecContext& context) {
    if (gPendingConditionsInUse == kPendingConditionCount) return ExecHere(context);
    context.SetLineAndColumn(line, column);
    QVPendingCondition* pending = &gPendingConditions[gPendingConditionsInUse++];
    pending->context = &context;
    pending->statement = this;
    // Records are reused, so the value of an earlier condition may still stand here. Setting it to
    // empty gives Choose something defined to release when the evaluation fails before storing a
    // result.
    pending->value = QVExecValueEmpty();
    condition->Eval(context, pending->value);
    // The block is reached by a jump from Choose, so a call in the block nests through no frame
    // of this statement either.
    Choose(pending);
}

// The route without a record: the context evaluates the condition and runs the chosen list itself,
// from the same parts.
void QVIfStatement::ExecHere(QVExecContext& context) {
    context.ExecIf(condition, then_list, else_list, line, column);
}

namespace {

// The condition failed: -1, or what the debugger's retry gives.
[[gnu::noinline, gnu::cold]] int32_t ConditionFailed(QVExecContext& context,
                                                     QVIfStatement* statement,
                                                     QVExecValue& x_value) {
    // The record is already back in the store at this point, so an if run during the retry could
    // take it and overwrite the value. Releasing the value first avoids losing it; the retry works
    // from the condition expression and answers with a number.
    QVExecValueRelease(x_value);
    return context.IfConditionFailed(statement->condition, statement->line, statement->column);
}

}  // namespace

// Works from the record and not from the object it is called on: context, statement and value are
// all read through "pending". Exec calls it as its last step.
void QVIfStatement::Choose(QVPendingCondition* pending) {
    QVExecContext* context = pending->context;
    QVIfStatement* statement = pending->statement;
    // The record is given back first: nothing below evaluates another if's condition before
    // it is read, and the retry reads it no more.
    --gPendingConditionsInUse;
    bool chosen;
    if (context->HasError()) {
        int32_t retried = ConditionFailed(*context, statement, pending->value);
        // A negative answer means there is no truth value to go by, so neither block runs and the
        // context is left as the failure made it.
        if (retried < 0) return;
        // Zero picks the else-part, any positive number the then-part.
        chosen = retried != 0;
    } else if (pending->value.kind == kQVExecValueKindBool) {
        // A bool is read directly; values of other kinds are left to the context to judge.
        chosen = pending->value.bool_value;
    } else {
        chosen = context->TruthOfCondition(pending->value);
    }
    QVStatement* block = chosen ? statement->then_list : statement->else_list;
    // An if without the block chosen ends as an empty block's walk ends.
    if (block == nullptr) return context->SetStatus(kQVExecStatusNormal);
    // Kept as the last call, so nothing in this frame is needed once the block runs.
    context->RunIfBlock(block);
}

// ---- repeat ---------------------------------------------------------------------------------

QVRepeatStatement::~QVRepeatStatement() {
    // The members are shared between the forms. "expression" is the condition of until and while,
    // the count of a counted loop, the container of "for each" and the end value of "with"; start
    // and step_expression belong to "with" alone.
    delete start;
    delete expression;
    delete variable;
    delete step_expression;
    QVStatementListDelete(body);
}

namespace {

// The statements of a loop body up to "end repeat".
uint32_t ParseRepeatBody(QVTokenizer& tokenizer, QVStatement*& x_body) {
    // Builds directly into the statement's own list, so a body that fails halfway is freed along
    // with the statement.
    ListBuilder builder(x_body);
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        // A loop has to be closed: the script may not end inside its body.
        if (status == kQVTokenStatusEndOfScript) {
            Fail(kParseErrorRepeatNoEnd, tokenizer);
            return 0;
        }
        if (status == kQVTokenStatusError) return 0;
        if (status == kQVTokenStatusLineEnd) {
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                Fail(kParseErrorRepeatEndRepeat, tokenizer);
                return 0;
            }
            continue;
        }
        const QVKeywordEntry* entry;
        LineStart start = ClassifyLineStart(tokenizer, token_class, entry);
        switch (start) {
            case LineStart::kEnd:
                // "end" alone is not enough, and "end if" is refused here, because an if inside
                // the body consumes its own "end if" before control returns to this loop.
                if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassCommand,
                                        kCommandRepeat) != kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatEndRepeat, tokenizer);
                    return 0;
                }
                return 1;
            case LineStart::kStructureWord:
                // An "else" or "case" seen at this level has no open structure of its own inside
                // the body, since nested ones are parsed completely by their own Parse.
                Fail(kParseErrorRepeatNotCommand, tokenizer);
                return 0;
            case LineStart::kNotWord:
                Fail(kParseErrorRepeatNotWord, tokenizer);
                return 0;
            // These three can start a statement and go on to be parsed below.
            case LineStart::kCommand:
            case LineStart::kOtherWord:
            case LineStart::kLiteralText:
                break;
        }
        QVStatement* statement = ParseStatementAtToken(tokenizer, start, entry);
        if (statement == nullptr) {
            Fail(kParseErrorRepeatStatement, tokenizer);
            return 0;
        }
        builder.Append(statement);
    }
}

}  // namespace

// Reads the control words of the line into the form and its expressions, checks that the line ends
// there, and then reads the body. The order matters to ParseRepeatBody, which would take leftover
// control words for statements.
uint32_t QVRepeatStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusError) {
        Fail(kParseErrorRepeatBadToken, tokenizer);
        return 0;
    }
    bool line_checked = false;
    // The default covers a bare "repeat", where the line ends at once and no control word replaces
    // it.
    form = kQVRepeatFormForever;
    if (status == kQVTokenStatusToken) {
        const QVKeywordEntry* entry;
        uint16_t id = 0;
        if (tokenizer.LookupKeyword(kQVKeywordTableRepeat, entry) == kQVTokenStatusToken)
            id = entry->id;
        switch (id) {
            case kRepeatForever:
                break;
            case kRepeatUntil:
            case kRepeatWhile:
                // Both forms keep their condition in the same member; the form alone tells the
                // runner whether truth stops the loop or keeps it going.
                form = id == kRepeatUntil ? kQVRepeatFormUntil : kQVRepeatFormWhile;
                if (tokenizer.ParseExpression(false, false, expression) != 1) {
                    Fail(kParseErrorRepeatForm, tokenizer);
                    return 0;
                }
                break;
            case kRepeatFor:
                form = kQVRepeatFormFor;
                // Splits "for each word w in x" from "for 5 times". Both get the form
                // kQVRepeatFormFor and are told apart later by each_kind.
                if (tokenizer.SkipToken(kQVKeywordTableRepeat, kQVKeywordClassPlain, kRepeatEach) ==
                    kQVTokenStatusToken) {
                    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
                        tokenizer.LookupKeyword(kQVKeywordTableUnit, entry) !=
                            kQVTokenStatusToken) {
                        Fail(kParseErrorRepeatForm, tokenizer);
                        return 0;
                    }
                    // Exec takes a nonzero value here as the mark of a "for each" loop, so the
                    // counted form has to leave it at 0.
                    each_kind = entry->id;
                    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
                        !FindOrDeclareVariable(tokenizer, false, variable)) {
                        Fail(kParseErrorRepeatBadVariable, tokenizer);
                        return 0;
                    }
                    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassIn, 0) !=
                        kQVTokenStatusToken) {
                        Fail(kParseErrorRepeatNoIn, tokenizer);
                        return 0;
                    }
                    if (tokenizer.ParseExpression(false, false, expression) != 1) {
                        Fail(kParseErrorRepeatForm, tokenizer);
                        return 0;
                    }
                } else {
                    if (tokenizer.ParseExpression(false, false, expression) != 1) {
                        Fail(kParseErrorRepeatForm, tokenizer);
                        return 0;
                    }
                    // "times" is optional, so the result is not looked at: "repeat for 5" and
                    // "repeat for 5 times" give the same loop.
                    tokenizer.SkipToken(kQVKeywordTableRepeat, kQVKeywordClassPlain, kRepeatTimes);
                }
                break;
            case kRepeatWith: {
                form = kQVRepeatFormWith;
                if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatNoVariable, tokenizer);
                    return 0;
                }
                if (!FindOrDeclareVariable(tokenizer, false, variable)) {
                    Fail(kParseErrorRepeatBadVariable, tokenizer);
                    return 0;
                }
                if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatNoEquals, tokenizer);
                    return 0;
                }
                if (token_class != kQVTokenClassOperator || !tokenizer.TokenIs("=")) {
                    Fail(kParseErrorRepeatBadEquals, tokenizer);
                    return 0;
                }
                if (tokenizer.ParseExpression(false, false, start) != 1) {
                    Fail(kParseErrorRepeatWithStart, tokenizer);
                    return 0;
                }
                if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatNoTo, tokenizer);
                    return 0;
                }
                // "repeat with i = 10 down to 1" gives start 10, end value 1 and step -1.0;
                // "repeat with i = 1 to 10" gives step 1.0. "down" is compared as text, while "to"
                // is found in the factor table.
                if (tokenizer.TokenIs("down")) {
                    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassTo, 0) !=
                        kQVTokenStatusToken) {
                        Fail(kParseErrorRepeatNoDownTo, tokenizer);
                        return 0;
                    }
                    step = -1.0;
                } else if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) !=
                           kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatNoTo, tokenizer);
                    return 0;
                } else if (entry->keyword_class != kQVKeywordClassTo) {
                    Fail(kParseErrorRepeatBadTo, tokenizer);
                    return 0;
                } else {
                    step = 1.0;
                }
                if (tokenizer.ParseExpression(false, false, expression) != 1) {
                    Fail(kParseErrorRepeatWithEnd, tokenizer);
                    return 0;
                }
                // The step is optional. When given it is kept as an expression next to the plus or
                // minus 1.0 in "step", and the runner receives both.
                if (tokenizer.SkipToken(kQVKeywordTableRepeat, kQVKeywordClassPlain, kRepeatStep) ==
                        kQVTokenStatusToken &&
                    tokenizer.ParseExpression(false, false, step_expression) != 1) {
                    Fail(kParseErrorRepeatWithStart, tokenizer);
                    return 0;
                }
                break;
            }
            case kRepeatEach:
            case kRepeatStep:
            case kRepeatTimes:
                // These words continue another form and cannot open one. The message goes to
                // stderr; the parse error comes from the list around this statement when it sees
                // the failure.
                std::fputs("Repeat: ERROR bad control form\n", stderr);
                return 0;
            default:
                // A count: "repeat 5" and "repeat 5 times" alike; the rest of the line is
                // passed over.
                tokenizer.Backup();
                // The token just read is the beginning of the count, so it was put back for
                // ParseExpression to read it whole.
                form = kQVRepeatFormFor;
                if (tokenizer.ParseExpression(false, false, expression) != 1) {
                    Fail(kParseErrorRepeatForm, tokenizer);
                    return 0;
                }
                if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                    Fail(kParseErrorRepeatNoEnd, tokenizer);
                    return 0;
                }
                // SkipLineEnd has already moved to the first line of the body. Checking for a line
                // end now would test that line and refuse an ordinary statement there.
                line_checked = true;
                break;
        }
        // The other forms must use up their line: "repeat while a b" fails here if "b" is not part
        // of the condition. The line end itself is left for ParseRepeatBody.
        if (!line_checked && !AtLineEnd(tokenizer)) {
            Fail(kParseErrorRepeatForm, tokenizer);
            return 0;
        }
    }
    return ParseRepeatBody(tokenizer, body);
}

// Picks the runner that fits the form set by Parse and passes the position of the statement with
// it. The parts stay owned by the statement.
void QVRepeatStatement::Exec(QVExecContext& context) {
    switch (form) {
        case kQVRepeatFormForever:
            context.ExecRepeatForever(body, line, column);
            break;
        case kQVRepeatFormUntil:
            context.ExecRepeatUntil(expression, body, line, column);
            break;
        case kQVRepeatFormWhile:
            context.ExecRepeatWhile(expression, body, line, column);
            break;
        case kQVRepeatFormWith:
            context.ExecRepeatWith(variable, start, expression, step_expression, step, body, line,
                                   column);
            break;
        case kQVRepeatFormFor:
            // The one form with two runners: a unit kind means a walk over the parts of a
            // container, 0 means a plain count.
            if (each_kind != 0)
                context.ExecRepeatForEach(each_kind, variable, expression, body, line, column);
            else
                context.ExecRepeatCount(expression, body, line, column);
            break;
        default:
            break;
    }
}

// ---- switch ---------------------------------------------------------------------------------

QVSwitchStatement::~QVSwitchStatement() {
    // The case expressions are owned one by one, while case_indices holds plain numbers and needs
    // just its array freed.
    delete switch_expression;
    for (uint16_t i = 0; i < case_count; ++i)
        delete cases[i];
    delete[] cases;
    delete[] case_indices;
    QVStatementListDelete(statements);
}

// Takes ownership of the expression in either outcome: stored on success, deleted on failure. The
// caller must not delete it after a false result.
bool QVSwitchStatement::AddCase(QVExpression* case_expression, uint16_t statement_index) {
    // At 65535 cases the 16-bit count is full; one more would wrap it to 0 and lose track of the
    // stored cases.
    if (case_count == UINT16_MAX) {
        delete case_expression;
        return false;
    }
    // Both new arrays are obtained before the old ones are touched, so when memory runs out the
    // switch keeps its earlier cases and can be destroyed normally.
    auto grown_cases = new (std::nothrow) QVExpression*[case_count + 1];
    auto grown_indices = new (std::nothrow) uint16_t[case_count + 1];
    if (grown_cases == nullptr || grown_indices == nullptr) {
        delete[] grown_cases;
        delete[] grown_indices;
        delete case_expression;
        return false;
    }
    for (uint16_t i = 0; i < case_count; ++i) {
        grown_cases[i] = cases[i];
        grown_indices[i] = case_indices[i];
    }
    // The two arrays run in parallel: entry i of one is the label, entry i of the other the
    // position of the statement where that label begins.
    grown_cases[case_count] = case_expression;
    grown_indices[case_count] = statement_index;
    delete[] cases;
    delete[] case_indices;
    cases = grown_cases;
    case_indices = grown_indices;
    case_count += 1;
    return true;
}

// Puts the statements of all cases into one flat list and records for each label where in that
// list it starts. With "case 1" holding two statements, "case 2" one and "default" one, the
// indices are 0 and 2 and default_index is 3. Two labels in a row get the same index and so share
// their statements.
uint32_t QVSwitchStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusEndOfScript) {
        Fail(kParseErrorSwitchNoEnd, tokenizer);
        return 0;
    }
    // The value is optional: when the line ends right after "switch", switch_expression is left
    // unset and the cases are read as usual.
    if (status == kQVTokenStatusToken) {
        tokenizer.Backup();
        if (tokenizer.ParseExpression(false, false, switch_expression) != 1) {
            Fail(kParseErrorSwitchValue, tokenizer);
            return 0;
        }
    } else if (status == kQVTokenStatusError) {
        Fail(kParseErrorSwitchBadToken, tokenizer);
        return 0;
    }
    ListBuilder builder(statements);
    // Index that the next statement will get. A nested block counts as one, because its inner
    // statements live in its own list.
    uint32_t count = 0;
    for (;;) {
        status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusEndOfScript) return 1;
        if (status == kQVTokenStatusError) {
            Fail(kParseErrorSwitchBadToken, tokenizer);
            return 0;
        }
        if (status == kQVTokenStatusLineEnd) {
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                Fail(kParseErrorSwitchNoEnd, tokenizer);
                return 0;
            }
            continue;
        }
        const QVKeywordEntry* entry;
        LineStart start = ClassifyLineStart(tokenizer, token_class, entry);
        if (start == LineStart::kEnd) {
            if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassCommand,
                                    kCommandSwitch) != kQVTokenStatusToken) {
                Fail(kParseErrorSwitchNoEnd, tokenizer);
                return 0;
            }
            return 1;
        }
        if (start == LineStart::kStructureWord) {
            if (entry->keyword_class == kQVKeywordClassCase) {
                QVExpression* label = nullptr;
                if (tokenizer.ParseExpression(false, false, label) != 1) {
                    Fail(kParseErrorSwitchCase, tokenizer);
                    return 0;
                }
                // A label must fill its line. It has not been handed to AddCase yet, so it is
                // deleted here.
                if (!AtLineEnd(tokenizer)) {
                    delete label;
                    Fail(kParseErrorSwitchCase, tokenizer);
                    return 0;
                }
                // On failure AddCase has already deleted the label.
                if (!AddCase(label, uint16_t(count))) return 0;
                continue;
            }
            if (entry->keyword_class == kQVKeywordClassDefault) {
                // A position in the flat list, like the indices of the cases, not a number among
                // the cases.
                default_index = int16_t(count);
                continue;
            }
            Fail(kParseErrorSwitchCase, tokenizer);
            return 0;
        }
        if (start == LineStart::kNotWord) {
            Fail(kParseErrorSwitchNotWord, tokenizer);
            return 0;
        }
        QVStatement* statement = ParseStatementAtToken(tokenizer, start, entry);
        if (statement == nullptr) {
            Fail(kParseErrorSwitchStatement, tokenizer);
            return 0;
        }
        builder.Append(statement);
        count += 1;
    }
}

// The runner gets the labels and their indices as parallel arrays with one shared count, together
// with the single list they point into.
void QVSwitchStatement::Exec(QVExecContext& context) {
    context.ExecSwitch(switch_expression, cases, case_count, default_index, case_indices,
                       statements, line, column);
}

// ---- throw ----------------------------------------------------------------------------------

QVThrowStatement::~QVThrowStatement() {
    delete error;
}

uint32_t QVThrowStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (tokenizer.ParseExpression(false, false, error) != 1) {
        Fail(kParseErrorThrowValue, tokenizer);
        return 0;
    }
    return 1;
}

void QVThrowStatement::Exec(QVExecContext& context) {
    QVStringRef text;
    // When no text could be obtained there is nothing to throw or to release, so the release below
    // is skipped too.
    if (!context.EvalExprAsStringRef(error, kQVExecErrorThrow, text)) return;
    context.ThrowText(text);
    // The text obtained above is this function's to release, once it has been passed on.
    QVValueRelease(text);
}

// ---- try ------------------------------------------------------------------------------------

QVTryStatement::~QVTryStatement() {
    QVStatementListDelete(try_list);
    QVStatementListDelete(catch_list);
    QVStatementListDelete(finally_list);
    delete catch_variable;
}

uint32_t QVTryStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Passes over the rest of the line after "try"; the protected statements begin on the next
    // one.
    if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
        Fail(kParseErrorTryNoEnd, tokenizer);
        return 0;
    }
    // Points at the list being filled. "catch" and "finally" do no more than move it to another
    // list, and the loop stays the same for all three.
    QVStatement** current = &try_list;
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusEndOfScript) return 1;
        if (status == kQVTokenStatusError) {
            Fail(kParseErrorTryBadToken, tokenizer);
            return 0;
        }
        if (status == kQVTokenStatusLineEnd) {
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                Fail(kParseErrorTryNoEnd, tokenizer);
                return 0;
            }
            continue;
        }
        const QVKeywordEntry* entry;
        LineStart start = ClassifyLineStart(tokenizer, token_class, entry);
        if (start == LineStart::kEnd) {
            if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassCommand, kCommandTry) !=
                kQVTokenStatusToken) {
                Fail(kParseErrorTryNoEnd, tokenizer);
                return 0;
            }
            return 1;
        }
        if (start == LineStart::kStructureWord) {
            if (entry->keyword_class == kQVKeywordClassCatch) {
                // A variable already set shows that a catch came before, so a second one is
                // refused. This test stands first to keep the earlier reference from being
                // overwritten.
                if (catch_variable != nullptr ||
                    tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
                    !FindOrDeclareVariable(tokenizer, true, catch_variable)) {
                    Fail(kParseErrorTryBadCatch, tokenizer);
                    return 0;
                }
                current = &catch_list;
                continue;
            }
            if (entry->keyword_class == kQVKeywordClassFinally) {
                current = &finally_list;
                continue;
            }
            Fail(kParseErrorTryStatement, tokenizer);
            return 0;
        }
        if (start == LineStart::kNotWord) {
            Fail(kParseErrorTryNotWord, tokenizer);
            return 0;
        }
        QVStatement* statement = ParseStatementAtToken(tokenizer, start, entry);
        if (statement == nullptr) {
            Fail(kParseErrorTryStatement, tokenizer);
            return 0;
        }
        // The list can change from one line to the next, so no builder is kept. The new one walks
        // to the end of the current list: the tenth statement passes nine others before it is
        // linked.
        ListBuilder(*current).Append(statement);
    }
}

// All three lists go to the runner together, along with the variable that the catch part names.
void QVTryStatement::Exec(QVExecContext& context) {
    context.ExecTry(try_list, catch_list, finally_list, catch_variable, line, column);
}

// ---- exit, next, pass, break ----------------------------------------------------------------

uint32_t QVExitStatement::Parse(QVTokenizer& tokenizer) {
    // Tries the exit words first and the name of the current handler after them. "exit top" and
    // "exit to top" set the same target.
    SetPosition(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
        Fail(kParseErrorExitBad, tokenizer);
        return 0;
    }
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableExit, entry) == kQVTokenStatusToken) {
        switch (entry->id) {
            case kExitWordRepeat:
                target = kQVExitRepeat;
                return 1;
            case kExitWordSwitch:
                target = kQVExitSwitch;
                return 1;
            case kExitWordTop:
                target = kQVExitToTop;
                return 1;
            case kExitWordTo:
                if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
                    Fail(kParseErrorExitNoTop, tokenizer);
                    return 0;
                }
                if (tokenizer.LookupKeyword(kQVKeywordTableExit, entry) == kQVTokenStatusToken &&
                    entry->id == kExitWordTop) {
                    target = kQVExitToTop;
                    return 1;
                }
                Fail(kParseErrorExitBad, tokenizer);
                return 0;
            default:
                break;
        }
    }
    // Outside a handler there is no name to compare with, so what is left is an error. The
    // comparison ignores case, and the class test keeps out tokens that are not words.
    QVHandler* handler = tokenizer.GetHandler();
    if (handler != nullptr && token_class == kQVTokenClassWord &&
        QVNameIsEqualToCaseless(tokenizer.GetTokenName(), handler->GetName())) {
        target = kQVExitHandler;
        return 1;
    }
    Fail(kParseErrorExitBad, tokenizer);
    return 0;
}

void QVExitStatement::Exec(QVExecContext& context) {
    if (target == kQVExitToTop) {
        // Leaving everything is signalled by this global flag and not by the status, which stays
        // normal.
        gQVExitAll = true;
        context.SetStatus(kQVExecStatusNormal);
        return;
    }
    // The remaining targets double as status values, so they are handed on without translation.
    context.SetStatus(target);
}

uint32_t QVNextStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // "repeat" is required after "next". Another word in its place gives a different error from
    // the remaining failures, such as a line that has no further word.
    uint32_t status =
        tokenizer.SkipToken(kQVKeywordTableExit, kQVKeywordClassPlain, kExitWordRepeat);
    if (status == kQVTokenStatusToken) return 1;
    Fail(status == kQVTokenStatusNoMatch ? kParseErrorNextNoRepeat : kParseErrorNextNothing,
         tokenizer);
    return 0;
}

void QVNextStatement::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNextRepeat);
}

uint32_t QVPassStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint32_t token_class;
    QVHandler* handler = tokenizer.GetHandler();
    // "pass" has to repeat the name of the handler it stands in, in any mix of upper and lower
    // case, so outside a handler it fails.
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken || handler == nullptr ||
        token_class != kQVTokenClassWord ||
        !QVNameIsEqualToCaseless(tokenizer.GetTokenName(), handler->GetName())) {
        Fail(kParseErrorPassBad, tokenizer);
        return 0;
    }
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassTo, 0) == kQVTokenStatusToken) {
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
            Fail(kParseErrorPassBad, tokenizer);
            return 0;
        }
        // Read by Exec, where it turns the ordinary pass status into the one that passes to the
        // top.
        to_top = 1;
    }
    // Checked last, so a pass statement with a wrong name gets the general error and this one is
    // kept for a well-formed pass in a private handler.
    if (handler->IsPrivate()) {
        Fail(kParseErrorPassPrivate, tokenizer);
        return 0;
    }
    return 1;
}

void QVPassStatement::Exec(QVExecContext& context) {
    context.SetStatus(to_top != 0 ? kQVExecStatusPassAll : kQVExecStatusPass);
}

uint32_t QVBreakStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // There are no words to read: whatever follows "break" stays for the block around it.
    return 1;
}

void QVBreakStatement::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusExitSwitch);
}

// ---- The factory's share --------------------------------------------------------------------

QVStatement* QVControlStatementCreate(uint16_t id) {
    // The caller owns the statement it gets, which is still empty until its Parse runs. Null
    // stands both for an id that is no control structure and for memory running out.
    switch (id) {
        case kCommandIf:
            return new (std::nothrow) QVIfStatement;
        case kCommandRepeat:
            return new (std::nothrow) QVRepeatStatement;
        case kCommandSwitch:
            return new (std::nothrow) QVSwitchStatement;
        case kCommandTry:
            return new (std::nothrow) QVTryStatement;
        case kCommandThrow:
            return new (std::nothrow) QVThrowStatement;
        case kCommandExit:
            return new (std::nothrow) QVExitStatement;
        case kCommandNext:
            return new (std::nothrow) QVNextStatement;
        case kCommandPass:
            return new (std::nothrow) QVPassStatement;
        case kCommandBreak:
            return new (std::nothrow) QVBreakStatement;
        default:
            return nullptr;
    }
}
