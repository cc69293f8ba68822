// Statement lists, if, the loop forms, switch and try: the nested lists of the control
// structures run here, and the flow statuses their statements leave are turned into the
// outcome of the structure.
#include "engine/exec/statement_runner.h"

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/services.h"
#include "engine/script/statement.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

extern "C" {
int32_t gQVTryDepth = 0;
}  // extern "C"

namespace {

bool IsFailure(uint32_t status) {
    return status == kQVExecStatusError || status == kQVExecStatusNotHandled ||
           status == kQVExecStatusNotFound;
}

// Runs one statement at its own position; answers its status and leaves the context normal.
// It and the walk below are inlined into every list they run: a loop pays no call for them.
[[gnu::always_inline]] inline uint32_t RunStatement(QVExecContext& context,
                                                    QVStatement* statement) {
    context.SetLineAndColumn(statement->line, statement->column);
    // Blocks run nested as deep as they are written.
    if (!QVRecursionHasRoomHere(kQVRecursionRunMargin)) {
        context.Throw(kQVExecErrorRecursionLimit);
        context.SetStatus(kQVExecStatusNormal);
        return kQVExecStatusError;
    }
    statement->Exec(context);
    context.SettlePendingError(statement->line, statement->column);
    uint32_t status = context.GetStatus();
    context.SetStatus(kQVExecStatusNormal);
    QVEngineRunPendingActions();
    return status;
}

// Offers a failure to the debugger, when it takes failures, and runs the statement again while
// the debugger handles it; answers the status of the last run.
uint32_t RetryWithDebugger(QVExecContext& context, QVStatement* statement, uint32_t code,
                           uint32_t status) {
    while (IsFailure(status) && QVDebuggerTakesErrors()) {
        bool handled = context.ReportErrorToDebugger(statement->line, statement->column, code);
        context.SetStatus(kQVExecStatusNormal);
        if (!handled) break;
        status = RunStatement(context, statement);
    }
    return status;
}

// Walks a list and answers the first status other than normal (r_failed then names the
// statement), or normal at its end or when the exit-all flag stops it. With a code, failures
// are offered to the debugger under it.
[[gnu::always_inline]] inline uint32_t RunList(QVExecContext& context, QVStatement* list,
                                               uint32_t debugger_code, QVStatement*& r_failed) {
    r_failed = nullptr;
    for (QVStatement* statement = list; statement != nullptr; statement = statement->next) {
        if (QVDebuggerIsActive()) {
            context.CheckTraceAndBreakpoints(statement->line, statement->column);
            if (gQVExitAll) return kQVExecStatusNormal;
        }
        uint32_t status = RunStatement(context, statement);
        if (IsFailure(status) && debugger_code != 0)
            status = RetryWithDebugger(context, statement, debugger_code, status);
        if (status != kQVExecStatusNormal) {
            r_failed = statement;
            return status;
        }
        if (gQVExitAll) return kQVExecStatusNormal;
    }
    return kQVExecStatusNormal;
}

// RunStatementList, inlined into the loops that run a body each pass.
[[gnu::always_inline]] inline uint32_t RunListRaising(QVExecContext& context, QVStatement* list,
                                                      uint32_t code) {
    QVStatement* failed;
    uint32_t status = RunList(context, list, code, failed);
    if (!IsFailure(status)) return status;
    context.SetLineAndColumn(failed->line, failed->column);
    context.Throw(code);
    context.IgnoreErrors();
    return gQVExitAll ? kQVExecStatusNormal : kQVExecStatusError;
}

QVStatement* StatementAt(QVStatement* list, uint32_t index) {
    while (list != nullptr && index > 0) {
        list = list->next;
        index -= 1;
    }
    return list;
}

}  // namespace

// ---- Statement lists and if -------------------------------------------------------------------

uint32_t QVExecContext::RunStatementList(QVStatement* list, uint32_t code) {
    return RunListRaising(*this, list, code);
}

void QVExecContext::ExecIf(QVExpression* condition, QVStatement* then_list, QVStatement* else_list,
                           uint16_t line, uint16_t column) {
    int32_t chosen = IfCondition(condition, line, column);
    if (chosen < 0) return;
    RunIfBlock(chosen != 0 ? then_list : else_list);
}

int32_t QVExecContext::IfCondition(QVExpression* condition, uint16_t line, uint16_t column) {
    SetLineAndColumn(line, column);
    bool chosen;
    if (!EvalExprAsBoolNonStrictWithDebugRetry(condition, line, column, kQVExecErrorIfCondition,
                                               chosen))
        return -1;
    return chosen ? 1 : 0;
}

int32_t QVExecContext::IfConditionFailed(QVExpression* condition, uint16_t line, uint16_t column) {
    // What the retry of IfCondition does after its first attempt.
    if (QVDebuggerTakesErrors()) {
        bool handled = ReportErrorToDebugger(line, column, kQVExecErrorIfCondition);
        SetStatus(kQVExecStatusNormal);
        if (handled) return IfCondition(condition, line, column);
    }
    Throw(kQVExecErrorIfCondition);
    return -1;
}

namespace {

// The parts of RunStatement and RunList around a statement of an if's block, out of line so
// that the walk of the block keeps only the context and the statement in its frame (the
// globals they read would otherwise be held there too).
constexpr uint32_t kBlockRunsStatement = UINT32_MAX;
constexpr uint32_t kBlockStops = UINT32_MAX - 1;

// kBlockRunsStatement, kBlockStops when the walk ends normally here, or the status the
// statement leaves without running (normal goes on to the next).
[[gnu::noinline]] uint32_t BeforeBlockStatement(QVExecContext& context, QVStatement* statement) {
    if (QVDebuggerIsActive()) {
        context.CheckTraceAndBreakpoints(statement->line, statement->column);
        if (gQVExitAll) return kBlockStops;
    }
    context.SetLineAndColumn(statement->line, statement->column);
    if (QVRecursionHasRoomHere(kQVRecursionRunMargin)) return kBlockRunsStatement;
    context.Throw(kQVExecErrorRecursionLimit);
    context.SetStatus(kQVExecStatusNormal);
    uint32_t status =
        RetryWithDebugger(context, statement, kQVExecErrorIfStatement, kQVExecStatusError);
    return status == kQVExecStatusNormal && gQVExitAll ? kBlockStops : status;
}

// The status the statement left, or kBlockStops.
[[gnu::noinline]] uint32_t AfterBlockStatement(QVExecContext& context, QVStatement* statement) {
    context.SettlePendingError(statement->line, statement->column);
    uint32_t status = context.GetStatus();
    context.SetStatus(kQVExecStatusNormal);
    QVEngineRunPendingActions();
    if (IsFailure(status))
        status = RetryWithDebugger(context, statement, kQVExecErrorIfStatement, status);
    return status == kQVExecStatusNormal && gQVExitAll ? kBlockStops : status;
}

[[gnu::noinline]] uint32_t BlockFailed(QVExecContext& context, QVStatement* failed) {
    context.SetLineAndColumn(failed->line, failed->column);
    context.Throw(kQVExecErrorIfStatement);
    context.IgnoreErrors();
    return gQVExitAll ? kQVExecStatusNormal : kQVExecStatusError;
}

}  // namespace

QV_NESTED_WALK void QVExecContext::RunIfBlock(QVStatement* list) {
    // RunStatementList's walk, as RunList and RunStatement make it.
    uint32_t status = kQVExecStatusNormal;
    QVStatement* statement = list;
    for (; statement != nullptr; statement = statement->next) {
        status = BeforeBlockStatement(*this, statement);
        if (status == kBlockRunsStatement) {
            statement->Exec(*this);
            // With nothing pending and no failure there is nothing to settle out of line.
            if (gQVPendingError != nullptr || *gQVScriptLinks.pending_actions != 0 ||
                IsFailure(status_)) {
                status = AfterBlockStatement(*this, statement);
            } else {
                status = status_;
                status_ = kQVExecStatusNormal;
                if (status == kQVExecStatusNormal && gQVExitAll) status = kBlockStops;
            }
        }
        if (status != kQVExecStatusNormal) break;
    }
    if (status == kBlockStops) status = kQVExecStatusNormal;
    status_ = IsFailure(status) ? BlockFailed(*this, statement) : status;
}

// ---- Loops ------------------------------------------------------------------------------------

namespace {

// One pass of a loop's body, inlined into each loop form, so a pass makes no call of its own.
[[gnu::always_inline]] inline void RunPass(QVExecContext& context, QVStatement* body, uint16_t line,
                                           uint16_t column, bool& r_stop) {
    r_stop = true;
    uint32_t status = RunListRaising(context, body, kQVExecErrorRepeatStatement);
    switch (status) {
        case kQVExecStatusNormal:
        case kQVExecStatusNextRepeat:
            context.SetStatus(kQVExecStatusNormal);
            if (gQVExitAll) return;
            break;
        case kQVExecStatusExitRepeat:
            context.SetStatus(kQVExecStatusNormal);
            return;
        default:
            context.SetStatus(status);
            return;
    }
    if (QVExecAbortRequested()) {
        context.SetLineAndColumn(line, column);
        context.Throw(kQVExecErrorRepeatAborted);
        return;
    }
    if (QVDebuggerIsActive()) {
        context.CheckTraceAndBreakpoints(line, column);
        if (gQVExitAll) return;
    }
    r_stop = false;
}

}  // namespace

void QVExecContext::RunLoopBody(QVStatement* body, uint16_t line, uint16_t column, bool& r_stop) {
    RunPass(*this, body, line, column, r_stop);
}

void QVExecContext::ExecRepeatForever(QVStatement* body, uint16_t line, uint16_t column) {
    SetLineAndColumn(line, column);
    bool stop;
    do
        RunPass(*this, body, line, column, stop);
    while (!stop);
}

void QVExecContext::ExecRepeatCount(QVExpression* count, QVStatement* body, uint16_t line,
                                    uint16_t column) {
    SetLineAndColumn(line, column);
    QVExecValue value;
    if (!EvalExpr(count, kQVExecErrorRepeatCount, value)) return;
    int32_t passes;
    if (!ConvertExecValue(value, kQVExecValueKindInt, &passes)) {
        // A count that is no number runs no pass; only a debugger hears of it.
        status_ = kQVExecStatusNormal;
        if (QVDebuggerTakesErrors()) {
            // Handled or not, the repeat goes on.
            (void)ReportErrorToDebugger(line, column, kQVExecErrorRepeatCount);
            status_ = kQVExecStatusNormal;
        }
        return;
    }
    status_ = kQVExecStatusNormal;
    for (int32_t pass = 0; pass < passes; ++pass) {
        bool stop;
        RunPass(*this, body, line, column, stop);
        if (stop) return;
    }
}

void QVExecContext::ExecRepeatUntil(QVExpression* condition, QVStatement* body, uint16_t line,
                                    uint16_t column) {
    for (;;) {
        // The body moved the position to its own statements.
        SetLineAndColumn(line, column);
        bool done;
        if (!EvalExprAsBoolNonStrictWithDebugRetry(condition, line, column, kQVExecErrorRepeatUntil,
                                                   done))
            return;
        if (done) return;
        bool stop;
        RunPass(*this, body, line, column, stop);
        if (stop) return;
    }
}

void QVExecContext::ExecRepeatWhile(QVExpression* condition, QVStatement* body, uint16_t line,
                                    uint16_t column) {
    for (;;) {
        SetLineAndColumn(line, column);
        bool going;
        if (!EvalExprAsBoolNonStrictWithDebugRetry(condition, line, column, kQVExecErrorRepeatWhile,
                                                   going))
            return;
        if (!going) return;
        bool stop;
        RunPass(*this, body, line, column, stop);
        if (stop) return;
    }
}

namespace {

// The loop variable's current value as a real: an inline number is read directly, anything
// else through the conversions. The variable is the whole one the reference names, or none.
bool ReadLoopVariable(QVExecContext& context, QVVariableReference* variable, QVVariable* target,
                      double& r_value) {
    if (target != nullptr && target->GetExecValue().kind == kQVExecValueKindDouble) {
        r_value = target->GetExecValue().double_value;
        return true;
    }
    return context.EvalExprAsDouble(variable, kQVExecErrorRepeatWithVariable, r_value);
}

// Stores an inline number, without a container when the reference is the whole variable.
bool StoreLoopVariable(QVExecContext& context, QVVariableReference* variable, QVVariable* target,
                       double number) {
    bool stored = true;
    if (target != nullptr && target->HoldsInlineNumber()) {
        // The number the last pass stored, replaced in place.
        target->SetInlineNumber(context, number);
    } else {
        QVExecValue value = QVExecValueEmpty();
        value.double_value = number;
        value.kind = kQVExecValueKindDouble;
        stored = target != nullptr
                     ? target->SetExecValue(context, value, kQVPutModeReplace)
                     : variable->SetContainerExecValue(context, value, kQVPutModeReplace);
    }
    if (stored && !context.HasError()) return true;
    context.Throw(kQVExecErrorRepeatWithVariable);
    return false;
}

bool StoreLoopValue(QVExecContext& context, QVVariableReference* variable, QVValueRef value,
                    uint16_t line, uint16_t column) {
    context.SetLineAndColumn(line, column);
    variable->ClearLiteralMark();
    if (variable->SetContainerValue(context, value, kQVPutModeReplace) && !context.HasError())
        return true;
    context.Throw(kQVExecErrorRepeatWithVariable);
    return false;
}

}  // namespace

void QVExecContext::ExecRepeatWith(QVVariableReference* variable, QVExpression* start,
                                   QVExpression* finish, QVExpression* step_expression, double step,
                                   QVStatement* body, uint16_t line, uint16_t column) {
    SetLineAndColumn(line, column);
    if (step_expression != nullptr) {
        if (!EvalExprAsDouble(step_expression, kQVExecErrorRepeatWithStep, step)) return;
        if (step == 0.0) {
            Throw(kQVExecErrorRepeatWithStep);
            return;
        }
    }
    double first;
    if (!EvalExprAsDouble(start, kQVExecErrorRepeatWithBounds, first)) return;
    // A variable that held its own name as an unquoted literal holds numbers from now on.
    variable->ClearLiteralMark();
    if (!StoreLoopVariable(*this, variable, variable->GetWholeVariable(*this), first - step))
        return;
    double last;
    if (!EvalExprAsDouble(finish, kQVExecErrorRepeatWithBounds, last)) return;
    for (;;) {
        SetLineAndColumn(line, column);
        // Found once a pass: the body may free what it named (an environment global).
        QVVariable* target = variable->GetWholeVariable(*this);
        double current;
        if (!ReadLoopVariable(*this, variable, target, current)) return;
        // The next value must not pass the end, so a step that does not land on the end
        // never runs a pass beyond it; a bound that is no number ends the loop.
        double next = current + step;
        if (step > 0.0 ? !(next <= last) : !(next >= last)) return;
        if (!StoreLoopVariable(*this, variable, target, next)) return;
        bool stop;
        RunPass(*this, body, line, column, stop);
        if (stop) return;
    }
}

namespace {

// The chunk kind a for-each kind walks in text; 0 for a kind that walks no text chunks. The
// binary kinds walk characters.
uint32_t EachChunkKind(uint32_t each_kind) {
    switch (each_kind) {
        case kQVEachLine:
            return kQVChunkKindLine;
        case kQVEachParagraph:
            return kQVChunkKindParagraph;
        case kQVEachSentence:
            return kQVChunkKindSentence;
        case kQVEachItem:
            return kQVChunkKindItem;
        case kQVEachTrueWord:
            return kQVChunkKindTrueword;
        case kQVEachWord:
            return kQVChunkKindWord;
        case kQVEachToken:
            return kQVChunkKindToken;
        case kQVEachCodepoint:
            return kQVChunkKindCodepoint;
        case kQVEachCodeunit:
            return kQVChunkKindCodeunit;
        case kQVEachChar:
        case kQVEachInt1:
        case kQVEachInt2:
        case kQVEachInt4:
        case kQVEachInt8:
        case kQVEachUInt1:
        case kQVEachUInt2:
        case kQVEachUInt4:
        case kQVEachUInt8:
        case kQVEachReal4:
        case kQVEachReal8:
            return kQVChunkKindChar;
        default:
            return 0;
    }
}

}  // namespace

void QVExecContext::ExecRepeatForEach(uint32_t each_kind, QVVariableReference* variable,
                                      QVExpression* collection, QVStatement* body, uint16_t line,
                                      uint16_t column) {
    SetLineAndColumn(line, column);
    QVExecValue value;
    if (!EvalExpr(collection, kQVExecErrorRepeatCount, value)) return;
    bool stop = false;

    if (each_kind == kQVEachElement || each_kind == kQVEachKey) {
        QVArrayRef array;
        if (!ConvertExecValue(value, kQVExecValueKindArrayRef, &array)) {
            status_ = kQVExecStatusNormal;
            return;
        }
        bool keys = each_kind == kQVEachKey;
        if (QVArrayIsSequence(array)) {
            uint32_t count = QVArrayGetCount(array);
            for (uint32_t index = 1; !stop && index <= count; ++index) {
                QVValueRef element;
                if (keys) {
                    QVNumberRef key;
                    if (!QVNumberCreateWithInteger(int32_t(index), key)) {
                        Throw(kQVExecErrorRepeatWithVariable);
                        break;
                    }
                    bool stored = StoreLoopValue(*this, variable, key, line, column);
                    QVValueRelease(key);
                    if (!stored) break;
                } else if (!QVArrayFetchValueAtIndex(array, int32_t(index), element) ||
                           !StoreLoopValue(*this, variable, element, line, column)) {
                    break;
                }
                RunPass(*this, body, line, column, stop);
            }
        } else {
            uintptr_t position = 0;
            QVNameRef key;
            QVValueRef element;
            while (!stop && QVArrayIterate(array, position, key, element)) {
                QVValueRef next = keys ? QVValueRef(key) : element;
                if (!StoreLoopValue(*this, variable, next, line, column)) break;
                RunPass(*this, body, line, column, stop);
            }
        }
        QVValueRelease(array);
        return;
    }

    if (each_kind == kQVEachByte) {
        QVDataRef data;
        if (!ConvertExecValue(value, kQVExecValueKindDataRef, &data)) {
            status_ = kQVExecStatusNormal;
            return;
        }
        uint32_t count = QVDataGetLength(data);
        for (uint32_t index = 0; index < count; ++index) {
            QVDataRef byte;
            if (!QVDataCreateWithBytes(QVDataGetBytePtr(data) + index, 1, byte)) {
                Throw(kQVExecErrorRepeatWithVariable);
                break;
            }
            bool stored = StoreLoopValue(*this, variable, byte, line, column);
            if (stored) RunPass(*this, body, line, column, stop);
            // The last byte stays in the variable whatever the body put there.
            if (stored && !stop && index + 1 == count)
                StoreLoopValue(*this, variable, byte, line, column);
            QVValueRelease(byte);
            if (!stored || stop) break;
        }
        QVValueRelease(data);
        return;
    }

    QVStringRef text;
    if (!ConvertExecValue(value, kQVExecValueKindStringRef, &text)) {
        status_ = kQVExecStatusNormal;
        return;
    }
    // Each step gives the iterator the current delimiters and compare options, so a body that
    // changes them is obeyed from the next chunk on.
    QVTextChunkIterator* iterator = CreateTextChunkIterator(text, EachChunkKind(each_kind));
    if (iterator == nullptr) {
        QVValueRelease(text);
        Throw(kQVExecErrorRepeatCount);
        return;
    }
    for (;;) {
        if (!TextChunkIteratorNext(*iterator)) {
            // The text ran out before a chunk was flagged the last one.
            StoreLoopValue(*this, variable, kQVEmptyString, line, column);
            break;
        }
        QVStringRef chunk;
        if (!QVStringCopySubstring(iterator->GetString(), iterator->GetChunk(), chunk)) {
            Throw(kQVExecErrorRepeatWithVariable);
            break;
        }
        bool stored = StoreLoopValue(*this, variable, chunk, line, column);
        if (stored) RunPass(*this, body, line, column, stop);
        bool last = iterator->IsLastChunk();
        if (stored && !stop && last) StoreLoopValue(*this, variable, chunk, line, column);
        QVValueRelease(chunk);
        if (!stored || stop || last) break;
    }
    delete iterator;
    QVValueRelease(text);
}

// ---- Switch -----------------------------------------------------------------------------------

void QVExecContext::ExecSwitch(QVExpression* switch_expression, QVExpression* const* cases,
                               uint16_t case_count, int16_t default_index,
                               const uint16_t* case_indices, QVStatement* statements, uint16_t line,
                               uint16_t column) {
    SetLineAndColumn(line, column);
    QVStringRef value;
    if (switch_expression == nullptr)
        value = static_cast<QVStringRef>(QVValueRetain(kQVTrueString));
    else if (!EvalExprAsStringRef(switch_expression, kQVExecErrorSwitchValue, value))
        return;
    int32_t start = default_index;
    for (uint16_t i = 0; i < case_count; ++i) {
        QVStringRef label;
        if (!EvalExprAsStringRef(cases[i], kQVExecErrorSwitchCase, label)) {
            QVValueRelease(value);
            return;
        }
        bool equal = QVStringIsEqualTo(value, label, compare_options_);
        QVValueRelease(label);
        if (equal) {
            start = case_indices[i];
            break;
        }
    }
    QVValueRelease(value);
    if (start < 0) return;
    uint32_t status =
        RunStatementList(StatementAt(statements, uint32_t(start)), kQVExecErrorSwitchStatement);
    status_ = status == kQVExecStatusExitSwitch ? kQVExecStatusNormal : status;
}

// ---- Try --------------------------------------------------------------------------------------

void QVExecContext::ExecTry(QVStatement* try_list, QVStatement* catch_list,
                            QVStatement* finally_list, QVVariableReference* catch_variable,
                            uint16_t line, uint16_t column) {
    SetLineAndColumn(line, column);
    QVStatement* failed;
    // Failures of the try-list are caught, never offered to the debugger.
    gQVTryDepth += 1;
    uint32_t status = RunList(*this, try_list, 0, failed);
    gQVTryDepth -= 1;
    if (gQVExitAll) {
        status_ = kQVExecStatusNormal;
        return;
    }

    if (IsFailure(status)) {
        QVStringRef caught = nullptr;
        if (!gQVExecErrors->CopyText(caught)) caught = nullptr;
        if (catch_variable != nullptr) {
            catch_variable->ClearLiteralMark();
            catch_variable->SetContainerValue(*this, caught != nullptr ? caught : kQVEmptyString,
                                              kQVPutModeReplace);
            status_ = kQVExecStatusNormal;
        }
        gQVExecErrors->Clear();
        gQVParseErrors->Clear();
        status = RunList(*this, catch_list, kQVExecErrorTryStatement, failed);
        if (gQVExitAll) {
            QVValueRelease(caught);
            status_ = kQVExecStatusNormal;
            return;
        }
        if (status == kQVExecStatusNormal) {
            gQVExecErrors->Clear();
        } else if (status == kQVExecStatusPass) {
            // Rethrow: the catch variable's text (the caught text without one) with 603 on top.
            QVStringRef text = nullptr;
            if (catch_variable != nullptr) {
                QVExecValue value = QVExecValueEmpty();
                catch_variable->Eval(*this, value);
                if (HasError() || !ConvertExecValue(value, kQVExecValueKindStringRef, &text)) {
                    QVExecValueRelease(value);
                    text = nullptr;
                }
                status_ = kQVExecStatusNormal;
            } else {
                text = static_cast<QVStringRef>(QVValueRetain(caught));
            }
            gQVExecErrors->Clear();
            if (text != nullptr) gQVExecErrors->SetText(text, false);
            gQVExecErrors->Add(kQVExecErrorTryStatement, line, column);
            QVValueRelease(text);
            status = kQVExecStatusError;
        } else if (IsFailure(status)) {
            // A failure inside the catch-list is a new error: its entries stay, finally still
            // runs, and the try fails.
            status = kQVExecStatusError;
        }
        QVValueRelease(caught);
    } else if (status == kQVExecStatusNormal) {
        gQVExecErrors->Clear();
    }

    uint32_t finally_status = RunList(*this, finally_list, kQVExecErrorTryStatement, failed);
    if (gQVExitAll) {
        status_ = kQVExecStatusNormal;
    } else if (IsFailure(finally_status)) {
        status_ = kQVExecStatusError;
    } else if (finally_status != kQVExecStatusNormal) {
        // A flow word in the finally-list ends the try at once; an error still pending stands.
        if (status == kQVExecStatusError) {
            status_ = kQVExecStatusError;
        } else {
            gQVExecErrors->Clear();
            status_ = kQVExecStatusNormal;
        }
    } else {
        status_ = status;
    }
}
