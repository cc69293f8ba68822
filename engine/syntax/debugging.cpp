/*
 * Parses and runs "breakpoint", "assert", "edit", "include" and "require". Each Parse records the
 * statement's position and keeps its operands as owned pointers; each Exec evaluates them and
 * hands over to the debugger support calls or the context. "breakpoint" and "assert" also need the
 * recorded line and column at run time, to say where the script stopped or which assertion was
 * judged.
 */
#include "engine/syntax/debugging.h"

#include "engine/exec/debugger_support.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

enum : uint32_t {
    kParseErrorEditOf = 93,
    kParseErrorEditProperty = 94,
    kParseErrorEditObject = 95,
    kParseErrorInclude = 514,
    kParseErrorEditAt = 536,
    kParseErrorAssert = 538,
    kExecErrorEditObject = 179,
    kExecErrorEditAt = 799,
};

}  // namespace

// Takes no operands; the position matters because Exec reports it.
uint32_t QVBreakpointStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    return 1;
}

void QVBreakpointStatement::Exec(QVExecContext& context) {
    context.BreakToDebugger(line, column);
    // Set after the debugger returns, so the script carries on normally from here.
    context.SetStatus(kQVExecStatusNormal);
}

// ---- assert ---------------------------------------------------------------------------------

QVAssert::~QVAssert() {
    delete condition_;
}

// Tries the first word as a mode, then falls back to reading it as part of the condition. In
// "assert true x" the mode is 1 and x is the condition; a bare "assert true" finds no operand
// after the mode, so "true" itself becomes the condition.
uint32_t QVAssert::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer before;
    before.Assign(tokenizer);
    static const char* const kModes[] = {"true", "false", "success", "failure"};
    // Mode 0 means that no mode word was given, hence the + 1: "failure" at index 3 becomes 4. The
    // loop ends at the first match, so a second such word is left for the expression.
    for (uint32_t i = 0; i < 4 && mode_ == 0; ++i)
        if (QVSyntaxSkipWord(tokenizer, kModes[i])) mode_ = i + 1;
    if (QVSyntaxParseOperand(tokenizer, false, condition_)) return 1;
    // With no mode word consumed, a retry would start at the same token and fail in the same way.
    if (mode_ == 0) return QVSyntaxFail(tokenizer, kParseErrorAssert);
    // The mode word may begin the expression itself ("assert true and x").
    gQVParseErrors->Clear();
    tokenizer.Assign(before);
    // The word now belongs to the expression, so the statement must run as one without a mode.
    mode_ = 0;
    if (!QVSyntaxParseOperand(tokenizer, false, condition_))
        return QVSyntaxFail(tokenizer, kParseErrorAssert);
    return 1;
}

void QVAssert::Exec(QVExecContext& context) {
    // The expression's own errors are the failure's: no code of the statement is added.
    QVExecValue result = QVExecValueEmpty();
    condition_->Eval(context, result);
    // Taken now, because the conversion below may itself fail and must not be mistaken for an
    // error in the condition.
    bool evaluated = !context.HasError();
    bool value = false;
    if (evaluated) {
        QVStringRef text = nullptr;
        // The result counts as true only if its text equals "true" in any letter case, so "TRUE"
        // passes and "1" does not. A value that has no text form counts as false, and its
        // conversion failure is cleared.
        if (context.ConvertExecValue(result, kQVExecValueKindStringRef, &text))
            value = QVStringIsEqualTo(text, kQVTrueString, kQVStringCompareCaseless);
        else
            context.SetStatus(kQVExecStatusNormal);
        if (text != nullptr) QVValueRelease(text);
    } else {
        QVExecValueRelease(result);
    }
    // For these two modes an error in the condition is an answer, not a fault of the script, so it
    // is cleared. In the other modes the error status stays.
    if (!evaluated && (mode_ == kQVAssertSuccess || mode_ == kQVAssertFailure))
        context.SetStatus(kQVExecStatusNormal);
    // Evaluating the condition may have moved the current position, so it is set back to the
    // assertion itself.
    context.SetLineAndColumn(line, column);
    // Called for passing conditions as well, despite its name: the callee gets the mode and both
    // outcomes and has to judge them.
    QVExecAssertFailed(context, mode_, evaluated, value);
}

// ---- edit -----------------------------------------------------------------------------------

QVEdit::~QVEdit() {
    delete object_;
    delete position_;
}

uint32_t QVEdit::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVSyntaxSkipWord(tokenizer, "the");
    uint32_t token_class;
    const QVKeywordEntry* entry;
    // The word must be a known property, but which one is not kept; Exec opens the object's script
    // in every case.
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
        entry->keyword_class != kQVKeywordClassProperty)
        return QVSyntaxFail(tokenizer, kParseErrorEditProperty);
    if (!QVSyntaxSkipWord(tokenizer, "of", "on")) return QVSyntaxFail(tokenizer, kParseErrorEditOf);
    if (!QVSyntaxParseChunk(tokenizer, object_))
        return QVSyntaxFail(tokenizer, kParseErrorEditObject);
    // Without "at" the position stays null, which Exec takes as no position given.
    if (QVSyntaxSkipWord(tokenizer, "at") && !QVSyntaxParseOperand(tokenizer, false, position_))
        return QVSyntaxFail(tokenizer, kParseErrorEditAt);
    return 1;
}

void QVEdit::Exec(QVExecContext& context) {
    QVObjectRef object;
    if (!object_->GetObjectRef(context, object, true) || object.object == nullptr) {
        context.Throw(kExecErrorEditObject);
        return;
    }
    // Stays unset when there is no "at" and is passed on like that.
    QVAutoStringRef position;
    if (position_ != nullptr &&
        !context.EvalExprAsStringRef(position_, kExecErrorEditAt, position.Out()))
        return;
    QVExecEditScript(context, object.object, position);
}

// ---- include and require --------------------------------------------------------------------

QVInclude::~QVInclude() {
    delete path_;
}

uint32_t QVInclude::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseOperand(tokenizer, false, path_))
        return QVSyntaxFail(tokenizer, kParseErrorInclude);
    return 1;
}

void QVInclude::Exec(QVExecContext& context) {
    QVAutoStringRef path;
    if (!context.EvalExprAsStringRef(path_, kQVExecErrorIncludePath, path.Out())) return;
    // "include" and "require" share all of this; the flag from the constructor is the only thing
    // that tells them apart.
    QVExecInclude(context, require_);
}
