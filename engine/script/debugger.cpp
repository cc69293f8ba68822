// The debugger hooks: the per-statement check, the debugger's messages with the modal wait, and
// the breakpoint and watch lists with their text forms.
#include "engine/script/debugger.h"

#include <cstdio>
#include <new>

#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Stands for "no depth set" in gQVTraceUntil. The context stack records at most 100 entries, so no
// real depth can equal it.
constexpr uint32_t kAnyDepth = 65535;
constexpr double kWaitSeconds = 10.0;
constexpr uint32_t kObjectNameError = 353;

// A handle can outlive its object, so a non-null pointer is not enough: test with this before
// Get().
bool IsLive(QVObjectHandle* handle) {
    return handle != nullptr && handle->IsValid();
}

// The text between two offsets, or the empty string.
bool Substring(QVStringRef text, uint32_t from, uint32_t to, QVStringRef& r_part) {
    // Also catches to below from, where the unsigned to - from would wrap to a huge length. The
    // empty string is retained because the caller gets a reference it must release, as with a
    // copied part.
    if (to <= from) {
        r_part = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    return QVStringCopySubstring(text, QVRange{from, to - from}, r_part);
}

// Calls the visitor with each line of the text (line feeds between); false when it fails.
template <typename Visit>
bool ForEachLine(QVStringRef text, Visit visit) {
    // An empty text makes no visit and succeeds. "a\n\nb" gives "a", "" and "b", while the line
    // feed ending "a\n" adds no further line: start becomes 2, the length. A visitor returns true
    // to go on, even past a line it skips; false ends the walk.
    uint32_t length = QVStringGetLength(text);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != '\n')
            end += 1;
        QVAutoStringRef line;
        if (!Substring(text, start, end, line.Out()) || !visit(line.Get())) return false;
        start = end + 1;
    }
    return true;
}

// The offset of the next comma from the start, or the length.
uint32_t NextComma(QVStringRef text, uint32_t start) {
    uint32_t length = QVStringGetLength(text);
    while (start < length && QVStringGetCharAtIndex(text, start) != ',')
        start += 1;
    return start;
}

// Releases what the slot owns and nulls it, so freeing the same slot twice does nothing the second
// time. QVClearBreakpoints relies on this, since its full clear also passes over slots emptied
// earlier for one object.
void FreeBreakpoint(QVBreakpoint& breakpoint) {
    if (breakpoint.object != nullptr) breakpoint.object->Release();
    if (breakpoint.condition != nullptr) QVValueRelease(breakpoint.condition);
    breakpoint = QVBreakpoint{nullptr, 0, nullptr};
}

// Takes a partly filled watch too: each field is tested by itself, which lets SetWatchedVariables
// hand over an entry whose making failed midway.
void FreeWatch(QVWatchedVariable& watch) {
    if (watch.object != nullptr) watch.object->Release();
    for (QVValueRef value :
         {static_cast<QVValueRef>(watch.handler_name), static_cast<QVValueRef>(watch.variable_name),
          static_cast<QVValueRef>(watch.condition)})
        if (value != nullptr) QVValueRelease(value);
    watch = QVWatchedVariable{nullptr, nullptr, nullptr, nullptr};
}

// Grows the array by one slot; false when memory runs out or the 16-bit count is full.
template <typename Entry>
bool GrowByOne(Entry*& x_entries, uint16_t count) {
    void* grown;
    // The count is tested first, so the caller's later increment can't wrap from 65535 to 0. On
    // failure x_entries keeps its old value and the existing entries stay reachable. The new slot
    // is uninitialized, and the caller fills it and raises the count.
    if (count == UINT16_MAX || !QVMemoryReallocate(x_entries, sizeof(Entry) * (count + 1u), grown))
        return false;
    x_entries = static_cast<Entry*>(grown);
    return true;
}

// Resolves an object reference as a script writes one, the running context untouched.
QVObject* ResolveReference(QVExecContext& context, QVStringRef reference) {
    // The copy takes whatever resolving changes in a context. A null return means the reference
    // did not resolve, which the list setters treat as a line to skip.
    QVExecContext resolver(context);
    QVObjectRef ref;
    if (!QVChunkResolveObjectReference(resolver, reference, ref)) return nullptr;
    return ref.object;
}

// The running handler's name, or empty without one.
QVValueRef HandlerName(const QVExecContext& context) {
    // The name is not retained for the caller.
    QVHandler* handler = context.GetHandler();
    return handler != nullptr ? static_cast<QVValueRef>(handler->GetName()) : kQVEmptyString;
}

// The native text on the standard output, ending in exactly one line feed.
void PrintMessageBox(QVStringRef text) {
    char* owned = nullptr;
    uint32_t length = 0;
    const char* bytes = QVStringGetNativeCharPtrAndLength(text, length, owned);
    if (bytes == nullptr) return;
    std::fwrite(bytes, 1, length, stdout);
    // The length is tested first, because bytes[length - 1] would lie outside the text when it is
    // empty. An empty text thus prints a bare line feed.
    if (length == 0 || bytes[length - 1] != '\n') std::fputc('\n', stdout);
    // Standard output may be buffered, so without the flush the text could appear long after the
    // script put it.
    std::fflush(stdout);
    QVMemoryDeallocate(owned);
}

}  // namespace

extern "C" {

uint8_t gQVTracing = 0;
uint32_t gQVTraceUntil = kAnyDepth;
uint16_t gQVTraceDelay = 0;
QVObjectHandle* gQVTraceStack = nullptr;
QVObjectHandle* gQVTraceWindow = nullptr;
uint8_t gQVInTraceError = 0;
QVBreakpoint* gQVBreakpoints = nullptr;
uint16_t gQVBreakpointCount = 0;
QVWatchedVariable* gQVWatchedVariables = nullptr;
uint16_t gQVWatchedVariableCount = 0;
void (*gQVMessageBoxObserver)(QVExecContext&, QVStringRef) = nullptr;

// Puts the debugger back to its starting state: both lists are freed, the handles are set to null
// and tracing is off with no depth awaited. gQVMessageBoxObserver and the context stack are left
// as they are.
void QVDebuggerReset(void) {
    QVClearBreakpoints(nullptr);
    QVClearWatchedVariables();
    for (QVObjectHandle** handle :
         {&gQVTraceStack, &gQVTraceWindow, &gQVDebugObject, &gQVTraceTarget})
        QVObjectHandleAssign(*handle, nullptr);
    gQVTracing = 0;
    gQVTraceUntil = kAnyDepth;
    gQVTraceDelay = 0;
    gQVInTraceError = 0;
    gQVDebugContinue = false;
    gQVDebugAbort = false;
}

bool QVDebuggerTakesErrors(void) {
    return QVDebuggerIsActive() && QVHost().ErrorsAllowed();
}

// Goes straight to SendDebuggerMessage, so it carries no handler name or position and records no
// context, unlike the messages of SendTraceMessage.
uint32_t QVSendTraceDone(QVExecContext& context) {
    return context.SendDebuggerMessage(gQVNameTraceDone, nullptr);
}

// Splits reference,line[,condition]. The line button "a,b",12,x > 3 gives button "a,b", then 12,
// then x > 3. The condition runs to the end of the line, further commas included. The results are
// set only when all three parts were made, and the caller then owns them.
bool QVDebuggerSplitBreakpointLine(QVStringRef line, QVStringRef& r_reference,
                                   QVStringRef& r_number, QVStringRef& r_condition) {
    uint32_t length = QVStringGetLength(line);
    uint32_t comma = 0;
    bool quoted = false;
    // Finds the first comma outside quotes, since an object's name may hold commas. A line without
    // such a comma, or with a quote left open before it, is refused below.
    for (; comma < length; ++comma) {
        char16_t unit = QVStringGetCharAtIndex(line, comma);
        if (unit == '"') quoted = !quoted;
        if (unit == ',' && !quoted) break;
    }
    if (comma == length) return false;
    uint32_t second = NextComma(line, comma + 1);
    QVAutoStringRef reference, number, condition;
    // Without a second comma, second equals the length and the condition is empty: in card 1,5 the
    // commas search ends at 8, the number is the text from 7 to 8, and the condition runs from 8
    // to 8.
    if (!Substring(line, 0, comma, reference.Out()) ||
        !Substring(line, comma + 1, second, number.Out()) ||
        !Substring(line, second + 1 < length ? second + 1 : length, length, condition.Out()))
        return false;
    r_reference = reference.Take();
    r_number = number.Take();
    r_condition = condition.Take();
    return true;
}

// Writes one line per live breakpoint in the form SetBreakpoints reads. Emptied slots and
// breakpoints whose object is gone are left out, so the text can have fewer lines than
// gQVBreakpointCount.
bool QVGetBreakpoints(QVStringRef& r_text) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    for (uint16_t i = 0; i < gQVBreakpointCount; ++i) {
        const QVBreakpoint& breakpoint = gQVBreakpoints[i];
        if (!IsLive(breakpoint.object)) continue;
        QVAutoStringRef id;
        if (!QVHost().CopyLongId(breakpoint.object->Get(), id.Out())) return false;
        // SetBreakpoints stores an empty string when a line had no condition, so both null and
        // empty must give the short form, such as id,12 instead of id,12,x > 3.
        bool appended = breakpoint.condition != nullptr && !QVStringIsEmpty(breakpoint.condition)
                            ? QVListAppendFormat(list, "%@,%u,%@", id.Get(), breakpoint.line,
                                                 breakpoint.condition)
                            : QVListAppendFormat(list, "%@,%u", id.Get(), breakpoint.line);
        if (!appended) return false;
    }
    return QVListCopyAsString(list, r_text);
}

// Null clears the whole list and frees the array. With an object, its breakpoints are emptied in
// place and the count stays, so no entry moves under a loop that is walking the list. Readers skip
// the empty slots through IsLive.
void QVClearBreakpoints(QVObject* object) {
    if (object == nullptr) {
        for (uint16_t i = 0; i < gQVBreakpointCount; ++i)
            FreeBreakpoint(gQVBreakpoints[i]);
        QVMemoryDeallocate(gQVBreakpoints);
        // The pointer and the count must be reset together: GrowByOne sizes the next array from
        // the count, and the loops index by it.
        gQVBreakpoints = nullptr;
        gQVBreakpointCount = 0;
        return;
    }
    for (uint16_t i = 0; i < gQVBreakpointCount; ++i) {
        QVBreakpoint& breakpoint = gQVBreakpoints[i];
        // Handles whose object no longer exists are released on the way, whichever object was
        // asked for.
        if (breakpoint.object != nullptr &&
            (!breakpoint.object->IsValid() || breakpoint.object->Get() == object))
            FreeBreakpoint(breakpoint);
    }
}

// Writes all four fields of each watch, with the empty string for a missing one. A watch on the
// variable x alone becomes ,,x, and SetWatchedVariables reads that back as the same watch.
bool QVGetWatchedVariables(QVStringRef& r_text) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    for (uint16_t i = 0; i < gQVWatchedVariableCount; ++i) {
        const QVWatchedVariable& watch = gQVWatchedVariables[i];
        // Starts as the empty string, which stays when the watch has no object or its object is
        // gone. Unlike a breakpoint, such a watch is still listed.
        QVAutoStringRef id = QVAutoStringRef::Retained(kQVEmptyString);
        if (IsLive(watch.object) && !QVHost().CopyLongId(watch.object->Get(), id.Out()))
            return false;
        QVValueRef handler = watch.handler_name != nullptr
                                 ? static_cast<QVValueRef>(watch.handler_name)
                                 : kQVEmptyString;
        QVValueRef variable = watch.variable_name != nullptr
                                  ? static_cast<QVValueRef>(watch.variable_name)
                                  : kQVEmptyString;
        QVValueRef condition = watch.condition != nullptr ? watch.condition : kQVEmptyString;
        if (!QVListAppendFormat(list, "%@,%@,%@,%@", id.Get(), handler, variable, condition))
            return false;
    }
    return QVListCopyAsString(list, r_text);
}

void QVClearWatchedVariables(void) {
    for (uint16_t i = 0; i < gQVWatchedVariableCount; ++i)
        FreeWatch(gQVWatchedVariables[i]);
    QVMemoryDeallocate(gQVWatchedVariables);
    gQVWatchedVariables = nullptr;
    gQVWatchedVariableCount = 0;
}

}  // extern "C"

// ---- Sending ------------------------------------------------------------------------------

uint32_t QVExecContext::SendDebuggerMessage(QVNameRef message, QVParameter* parameters) {
    // 1.
    bool exit_all = gQVExitAll;
    // From here on each way out must restore these globals, as the failure just below does.
    // Nothing has been changed yet if saving them fails.
    void* saved = QVHost().SaveExecutionGlobals();
    if (saved == nullptr) return kQVExecStatusError;
    QVVariable* temporary = nullptr;
    if (!QVVariableCreateWithName(QVNAME("QVdebugresult"), temporary)) {
        QVHost().RestoreExecutionGlobals(saved);
        return kQVExecStatusError;
    }
    // 2.
    QVObject* debugger = IsLive(gQVTraceStack) ? gQVTraceStack->Get() : nullptr;
    QVObject* object = GetObject();
    // Names the debugger's own stack if it is live, otherwise the stack of the stopped object. It
    // holds only for this send and is set to null again at the end.
    QVObjectHandleAssign(gQVTraceWindow, debugger != nullptr ? debugger
                                         : object != nullptr ? QVHost().GetStack(object)
                                                             : nullptr);
    // Off while the debugger's own handlers run, as CheckTraceAndBreakpoints would otherwise stop
    // in them too. It comes on again only after a handled message that did not end in an abort,
    // and only with a live gQVTraceStack.
    gQVTracing = 0;
    // 3. The debugger's handlers leave "the result" of the debugged script alone.
    QVVariable* result = gQVResultVariable;
    gQVResultVariable = temporary;
    uint32_t result_mode = gQVResultMode;
    // Both flags are cleared before the send, so a handler that sets gQVDebugContinue during it
    // makes the wait below end before it starts.
    gQVDebugContinue = false;
    gQVDebugAbort = false;
    // 4.
    uint32_t status = object != nullptr ? QVHost().SendDebuggerMessage(object, message, parameters)
                                        : uint32_t(kQVExecStatusNotHandled);
    // 5. The debugger runs nested in the wait until it lets the script go on.
    if (status == kQVExecStatusNormal) {
        // A wait that returns false is started again, so kWaitSeconds does not limit how long the
        // script stays stopped. A true return ends the stop even if gQVDebugContinue was not set.
        while (!gQVDebugContinue) {
            QVHost().ResetExecutionGlobals();
            if (QVHost().WaitForDebugger(kWaitSeconds)) break;
        }
        // Objects the debugger chose itself are kept while they live; the stopped object only
        // fills in for a missing or dead one.
        if (!IsLive(gQVDebugObject)) QVObjectHandleAssign(gQVDebugObject, GetObject());
        if (!IsLive(gQVTraceTarget)) QVObjectHandleAssign(gQVTraceTarget, GetObject());
        // An abort is used up here and turned into exit_all, which becomes gQVExitAll at the end
        // and unwinds the script.
        if (gQVDebugAbort) {
            gQVDebugAbort = false;
            exit_all = true;
        } else if (IsLive(gQVTraceStack)) {
            gQVTracing = 1;
        }
    }
    // 6.
    QVObjectHandleAssign(gQVTraceWindow, nullptr);
    // The pointer goes back before the temporary is deleted, or gQVResultVariable would point at
    // freed memory.
    gQVResultVariable = result;
    delete temporary;
    QVHost().RestoreExecutionGlobals(saved);
    // Set after the restore, so that the exit-all decided above, including one from an abort, is
    // what the script sees whatever the restore wrote.
    gQVExitAll = exit_all;
    gQVResultMode = result_mode;
    return status;
}

// Sends the handler name, line and column, plus a fourth parameter if there is one: the error text
// when code is not 0, otherwise a non-empty info. An error code takes precedence, and info is then
// ignored.
uint32_t QVExecContext::SendTraceMessage(QVNameRef message, uint16_t line, uint16_t column,
                                         uint32_t code, QVStringRef info) {
    // Tested before the scope below adds this context. With 100 contexts recorded, neither the
    // position nor the context is noted, but the message is still sent.
    if (gQVExecContextStack.count < QVExecContextStack::kCapacity) SetLineAndColumn(line, column);
    QVExecContextStackScope recorded(*this);
    QVParameterList parameters;
    if (!parameters.AddValue(HandlerName(*this)) || !parameters.AddNumber(line) ||
        !parameters.AddNumber(column))
        return kQVExecStatusError;
    if (code != 0) {
        gQVExecErrors->Add(code, line, column);
        QVAutoStringRef id;
        QVObject* object = GetObject();
        // The object's id goes into the error list as a hint, so the debugger can tell where the
        // error arose. Without an object or an id, the entry is added bare.
        if (object != nullptr && QVHost().CopyLongId(object, id.Out()))
            gQVExecErrors->AddWithHint(kObjectNameError, 0, 0, id);
        else
            gQVExecErrors->Add(kObjectNameError, 0, 0);
        QVAutoStringRef errors;
        if (!gQVExecErrors->CopyText(errors.Out()) || !parameters.AddValue(errors))
            return kQVExecStatusError;
    } else if (info != nullptr && !QVStringIsEmpty(info) && !parameters.AddValue(info)) {
        return kQVExecStatusError;
    }
    // The send can last as long as the debugger's wait. No return may be put between this call and
    // the resume.
    QVHost().SuspendDeletionPools();
    uint32_t status = SendDebuggerMessage(message, parameters.Get());
    QVHost().ResumeDeletionPools();
    if (code != 0) gQVExecErrors->Clear();
    return status;
}

void QVExecContext::BreakToDebugger(uint16_t line, uint16_t column) {
    QVHost().BreakModalLoops();
    (void)SendTraceMessage(gQVNameTraceBreak, line, column, 0, nullptr);  // the script goes on
}

// Decides whether to stop at the statement on this line. While tracing is on, only the trace depth
// counts and the breakpoint list is not looked at.
void QVExecContext::CheckTraceAndBreakpoints(uint16_t line, uint16_t column) {
    // 1. The wrapper that runs typed-in scripts is never traced.
    if (handler_ != nullptr && QVNameIsEqualToCaseless(handler_->GetName(), gQVNameMessage)) return;
    // 2.
    if (gQVTracing) {
        // With gQVTraceUntil at 3, statements run on without a stop while 5 contexts are recorded,
        // and the first one reached with 3 recorded stops.
        if (gQVTraceUntil == kAnyDepth || gQVTraceUntil == gQVExecContextStack.count) {
            // Reset before the send, since the debugger may set a new depth while it has control
            // and a later reset would wipe it.
            gQVTraceUntil = kAnyDepth;
            (void)SendTraceMessage(gQVNameTrace, line, column, 0, nullptr);  // as a break
        }
        return;
    }
    // 3. The debugger may replace the list while it handles a break: it is read afresh.
    QVObject* behaviour =
        behaviour_use_ != nullptr ? QVHost().BehaviorObject(behaviour_use_) : nullptr;
    for (uint16_t i = 0; i < gQVBreakpointCount; ++i) {
        const QVBreakpoint& breakpoint = gQVBreakpoints[i];
        if (breakpoint.line != line || !IsLive(breakpoint.object)) continue;
        QVObject* object = breakpoint.object->Get();
        // A breakpoint counts for the context's own object and for the behavior it is using, so
        // one set in a behavior stops for the objects that use it.
        if (object != GetObject() && (behaviour == nullptr || object != behaviour)) continue;
        // The send may free the list and this entry with it, so the condition needs its own
        // reference to last through the call. It is handed to the debugger as information and not
        // evaluated here.
        QVAutoStringRef condition = QVAutoStringRef::Retained(breakpoint.condition);
        (void)SendTraceMessage(gQVNameTraceBreak, line, column, 0, condition);  // as a break
    }
}

// Returns true only if the debugger handled the error message.
bool QVExecContext::ReportErrorToDebugger(uint16_t line, uint16_t column, uint32_t code) {
    QVHost().BreakModalLoops();
    // An error raised while the debugger is handling an earlier one is not sent again, which would
    // nest without end if its handler kept failing.
    if (gQVInTraceError) return false;
    gQVInTraceError = 1;
    uint32_t status = SendTraceMessage(gQVNameTraceError, line, column, code, nullptr);
    gQVInTraceError = 0;
    // Raised whether or not the debugger handled the message; QVResetExecutionGlobals sets it back
    // to 0.
    gQVSuppressErrors += 1;
    return status == kQVExecStatusNormal;
}

void QVExecContext::ReportWatchedVariable(QVNameRef name, QVValueRef value) {
    QVExecContextStackScope recorded(*this);
    QVParameterList parameters;
    if (!parameters.AddNumber(GetLine()) || !parameters.AddValue(name) ||
        !parameters.AddValue(value))
        return;
    (void)SendDebuggerMessage(gQVNameUpdateVariable, parameters.Get());  // only a notice
}

// Offers the change to the scripts first and shows the text only if they pass the message or don't
// handle it. With no target object at all, the status stays "not handled" and the text is shown.
void QVExecContext::ReportMessageBoxChange(QVStringRef text) {
    QVObject* target = GetObject();
    if (target == nullptr) target = QVHost().GetDefaultStack();
    uint32_t status = kQVExecStatusNotHandled;
    if (target != nullptr) {
        QVParameterList parameters;
        if (!parameters.AddValue(HandlerName(*this)) || !parameters.AddNumber(GetLine())) return;
        // Messages are unlocked so this one gets through, and the former state is put back after
        // the send.
        bool locked = QVHost().SetMessagesLocked(false);
        QVExecContextStackScope recorded(*this);
        // The send clears "the result" as any the engine makes; the script that put the text
        // goes on with its own.
        QVAutoValueRef result;
        // If the copy fails, the result counts as empty and is cleared after the send.
        if (gQVResultVariable != nullptr && !gQVResultVariable->CopyValue(result.Out()))
            result.Reset();
        status = QVHost().SendDebuggerMessage(target, gQVNameMsgchanged, parameters.Get());
        if (gQVResultVariable != nullptr) {
            if (result)
                gQVResultVariable->SetValue(result);
            else
                gQVResultVariable->ClearValue();
        }
        (void)QVHost().SetMessagesLocked(locked);
    }
    if (status != kQVExecStatusPass && status != kQVExecStatusNotHandled) return;
    // An observer takes the text in place of both outputs. Standard output is used only without a
    // user interface.
    if (gQVMessageBoxObserver != nullptr)
        gQVMessageBoxObserver(*this, text);
    else if (gQVNoUserInterface)
        PrintMessageBox(text);
    else
        QVHost().ShowMessageBox(text);
}

// ---- The lists from text ------------------------------------------------------------------

bool QVExecContext::SetBreakpoints(QVStringRef text) {
    // The old list goes first, so the text replaces it and is not added to it. If memory runs out
    // partway, the lines already read stay set.
    QVClearBreakpoints(nullptr);
    return ForEachLine(text, [&](QVStringRef line) {
        QVAutoStringRef reference, number, condition;
        if (!QVDebuggerSplitBreakpointLine(line, reference.Out(), number.Out(), condition.Out()))
            return true;
        QVObject* object = ResolveReference(*this, reference);
        QVExecContext converter(*this);
        int32_t line_number;
        // Lines that name no object or no positive number are skipped, and the rest are still
        // read. Zero and negative numbers must stop here, because the line is stored unsigned.
        if (object == nullptr || !converter.ConvertToInteger(number, line_number) ||
            line_number <= 0)
            return true;
        QVObjectHandle* handle = nullptr;
        QVObjectHandleAssign(handle, object);
        if (handle == nullptr || !GrowByOne(gQVBreakpoints, gQVBreakpointCount)) {
            // The array has not taken the handle yet, so it is released here. On success the slot
            // owns both the handle and the condition.
            if (handle != nullptr) handle->Release();
            return false;
        }
        gQVBreakpoints[gQVBreakpointCount++] =
            QVBreakpoint{handle, uint32_t(line_number), condition.Take()};
        return true;
    });
}

// Reads reference,handler,variable,condition and replaces the old list. Missing trailing fields
// are empty, and the condition keeps any further commas.
bool QVExecContext::SetWatchedVariables(QVStringRef text) {
    QVClearWatchedVariables();
    return ForEachLine(text, [&](QVStringRef line) {
        uint32_t length = QVStringGetLength(line);
        uint32_t first = NextComma(line, 0);
        uint32_t second = first < length ? NextComma(line, first + 1) : length;
        uint32_t third = second < length ? NextComma(line, second + 1) : length;
        // Keeps a missing comma from giving an offset past the end. For ,,x of length 3 the commas
        // are at 0, 1 and 3, so the variable is the text from 2 to 3 and the condition is empty.
        auto after = [length](uint32_t comma) { return comma < length ? comma + 1 : length; };
        QVAutoStringRef reference, handler, variable, condition;
        if (!Substring(line, 0, first, reference.Out()) ||
            !Substring(line, after(first), second, handler.Out()) ||
            !Substring(line, after(second), third, variable.Out()) ||
            !Substring(line, after(third), length, condition.Out()))
            return false;
        // With neither an object nor a handler the watch is kept without a handle. Otherwise the
        // reference must resolve, or the line is skipped.
        bool unowned = QVStringIsEmpty(reference) && QVStringIsEmpty(handler);
        QVObject* object = unowned ? nullptr : ResolveReference(*this, reference);
        if (!unowned && object == nullptr) return true;
        QVWatchedVariable watch{nullptr, nullptr, nullptr, nullptr};
        if (object != nullptr) {
            QVObjectHandleAssign(watch.object, object);
            if (watch.object == nullptr) return false;
        }
        bool made = (QVStringIsEmpty(handler) || QVNameCreate(handler, watch.handler_name)) &&
                    QVNameCreate(variable, watch.variable_name);
        // Taken before the check below, so that watch owns everything made so far and FreeWatch
        // releases it all on failure.
        watch.condition = condition.Take();
        if (!made || !GrowByOne(gQVWatchedVariables, gQVWatchedVariableCount)) {
            FreeWatch(watch);
            return false;
        }
        // The plain copy passes ownership to the array, so watch must not be freed after this.
        gQVWatchedVariables[gQVWatchedVariableCount++] = watch;
        return true;
    });
}
