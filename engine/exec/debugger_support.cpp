// The debugger's script side: contexts, debugdo, assert and edit; the refused forms of do and
// include.
#include "engine/exec/debugger_support.h"

#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/debug_state.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "engine/script/security.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

bool StackIsUnlocked(QVObject* object) {
    QVObject* stack = object != nullptr ? QVHost().GetStack(object) : nullptr;
    return stack == nullptr || QVHost().IsUnlocked(stack);
}

// "long id,handler,line[,behaviour]" of one context, "long id,<protected>,0" in a locked
// stack.
bool DescribeContext(QVExecContext& context, bool with_behaviour, QVStringRef& r_text) {
    QVObject* object = context.GetObject();
    QVAutoStringRef long_id;
    if (object == nullptr || !QVHost().CopyLongId(object, long_id.Out())) return false;
    if (!StackIsUnlocked(object)) return QVStringFormat(r_text, "%@,<protected>,0", long_id.Get());
    QVHandler* handler = context.GetHandler();
    QVAutoStringRef text;
    if (handler != nullptr) {
        if (!QVStringFormat(text.Out(), "%@,%@,%d", long_id.Get(),
                            QVNameGetString(handler->GetName()), int(context.GetLine())))
            return false;
    } else if (!QVStringFormat(text.Out(), "%@,%d", long_id.Get(), int(context.GetLine()))) {
        return false;
    }
    QVObject* behaviour = with_behaviour && context.GetBehaviourUse() != nullptr
                              ? QVHost().BehaviorObject(context.GetBehaviourUse())
                              : nullptr;
    QVAutoStringRef behaviour_id;
    if (behaviour != nullptr && QVHost().CopyLongId(behaviour, behaviour_id.Out()))
        return QVStringFormat(r_text, "%@,%@", text.Get(), behaviour_id.Get());
    r_text = text.Take();
    return true;
}

bool EmptyText(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

}  // namespace

extern "C" {

uint16_t gQVDebugContextIndex = kQVNoDebugContext;

bool QVExecGetDebugContext(QVExecContext&, QVStringRef& r_text) {
    if (gQVDebugContextIndex >= gQVExecContextStack.count) return EmptyText(r_text);
    QVExecContext* selected = gQVExecContextStack.contexts[gQVDebugContextIndex];
    if (!DescribeContext(*selected, false, r_text)) return EmptyText(r_text);
    return true;
}

void QVExecSetDebugContext(QVExecContext& context, QVStringRef text) {
    context.SetStatus(kQVExecStatusNormal);
    uint32_t comma;
    if (!QVStringLastIndexOfChar(text, ',', QVStringGetLength(text), kQVStringCompareExact,
                                 comma)) {
        double number;
        bool numeric = QVStringIsEmpty(text) ? false : context.ConvertToReal(text, number);
        context.IgnoreErrors();
        gQVDebugContextIndex = numeric && number >= 1 && number <= gQVExecContextStack.count
                                   ? uint16_t(number - 1)
                                   : kQVNoDebugContext;
        return;
    }
    QVAutoStringRef reference, line_text;
    QVObjectRef object;
    int32_t line;
    if (!QVStringCopySubstring(text, QVRange{0, comma}, reference.Out()) ||
        !QVStringCopySubstring(text, QVRange{comma + 1, QVStringGetLength(text) - comma - 1},
                               line_text.Out()) ||
        !QVChunkResolveObjectReference(context, reference, object) || object.object == nullptr ||
        !context.ConvertToInteger(line_text, line)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (!StackIsUnlocked(object.object)) {
        context.Throw(kQVExecErrorDebugLocked);
        return;
    }
    for (uint16_t i = 0; i < gQVExecContextStack.count; ++i) {
        QVExecContext* candidate = gQVExecContextStack.contexts[i];
        if (candidate->GetObject() == object.object && candidate->GetLine() == line) {
            gQVDebugContextIndex = i;
            return;
        }
    }
}

bool QVExecGetExecutionContexts(QVExecContext& context, QVStringRef& r_text) {
    QVExecContextStackScope recorded(context);
    QVListRef lines = nullptr;
    if (!QVListCreateMutable('\n', lines)) return EmptyText(r_text);
    QVScopeExit release([&] { QVValueRelease(lines); });
    for (uint16_t i = 0; i < gQVExecContextStack.count; ++i) {
        QVAutoStringRef line;
        if (!DescribeContext(*gQVExecContextStack.contexts[i], true, line.Out()) ||
            !QVListAppend(lines, line))
            return EmptyText(r_text);
    }
    if (!QVListCopyAsString(lines, r_text)) return EmptyText(r_text);
    return true;
}

void QVExecDebugDo(QVExecContext& context, QVStringRef text, uint16_t line, uint16_t column) {
    context.SetLineAndColumn(line, column);
    QVExecContextStackScope recorded(context);
    if (gQVExecContextStack.count == 0) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (gQVDebugContextIndex >= gQVExecContextStack.count)
        gQVDebugContextIndex = uint16_t(gQVExecContextStack.count - 1);
    QVExecContext* selected = gQVExecContextStack.contexts[gQVDebugContextIndex];
    if (!StackIsUnlocked(selected->GetObject())) {
        context.Throw(kQVExecErrorDebugLocked);
        return;
    }
    selected->DoStatementsText(text, line, column);
    selected->SetStatus(kQVExecStatusNormal);
    context.SetStatus(kQVExecStatusNormal);
}

void QVExecDoInCaller(QVExecContext& context, QVStringRef text, uint16_t line, uint16_t column) {
    context.SetLineAndColumn(line, column);
    QVExecContextStackScope recorded(context);
    uint16_t count = gQVExecContextStack.count;
    if (count < 2 || gQVExecContextStack.contexts[count - 1] != &context) {
        context.Throw(kQVExecErrorNoCaller);
        return;
    }
    QVExecContext* caller = gQVExecContextStack.contexts[count - 2];
    caller->DoStatementsText(text, line, column);
    // The caller's failure is this statement's.
    context.SetStatus(caller->GetStatus() == kQVExecStatusError ? uint32_t(kQVExecStatusError)
                                                                : uint32_t(kQVExecStatusNormal));
    caller->SetStatus(kQVExecStatusNormal);
}

void QVExecDoInBrowser(QVExecContext& context) {
    gQVExecErrors->Add(kQVExecErrorDoInBrowser, 0, 0);
    context.SetStatus(kQVExecStatusError);
}

void QVScriptingExecDoAs(QVExecContext& context, QVStringRef script, QVStringRef language) {
    if (!context.EnsureDoAlternateIsAllowed()) return;
    QVSystemDoAlternateLanguage(script, language);
    context.SetStatus(kQVExecStatusNormal);
}

// Nothing is listed where alternate languages are forbidden.
bool QVScriptingEvalAlternateLanguages(QVExecContext&, QVStringRef& r_text) {
    if (!QVSecurityCanDoAlternate() || !QVSystemListAlternateLanguages(r_text)) {
        QVErrorReset();
        return EmptyText(r_text);
    }
    return true;
}

void QVExecAssertFailed(QVExecContext& context, uint32_t kind, bool evaluated, bool value) {
    bool passed;
    switch (kind) {
        case kQVAssertPlain:
        case kQVAssertTrue:
        case kQVAssertFalse:
            if (!evaluated) {
                context.SetStatus(kQVExecStatusError);
                return;
            }
            passed = kind == kQVAssertFalse ? !value : value;
            break;
        case kQVAssertSuccess:
            passed = evaluated;
            break;
        default:
            passed = !evaluated;
            break;
    }
    context.SetStatus(kQVExecStatusNormal);
    if (passed) return;
    gQVExecErrors->Clear();
    QVObject* object = context.GetObject();
    if (object == nullptr) return;
    QVAutoStringRef long_id;
    if (!QVHost().CopyLongId(object, long_id.Out())) long_id.Reset();
    QVHandler* handler = context.GetHandler();
    QVParameterList parameters;
    if (!parameters.AddValue(handler != nullptr ? QVNameGetString(handler->GetName()) : nullptr) ||
        !parameters.AddNumber(context.GetLine()) || !parameters.AddNumber(context.GetColumn()) ||
        !parameters.AddValue(long_id.Get()))
        return;
    QVHost().SendDebuggerMessage(object, QVNAME("assertError"), parameters.Get());
    context.SetStatus(kQVExecStatusNormal);
}

void QVExecEditScript(QVExecContext& context, QVObject* object, QVStringRef position) {
    context.SetStatus(kQVExecStatusNormal);
    QVObject* stack = QVHost().GetStack(object);
    QVObject* card = stack != nullptr ? QVHost().GetCurrentCard(stack) : nullptr;
    QVAutoStringRef long_id;
    if (card == nullptr || !QVHost().CopyLongId(object, long_id.Out())) return;
    QVParameterList parameters;
    if (!parameters.AddValue(long_id) || (position != nullptr && !parameters.AddValue(position))) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    bool locked = QVHost().SetMessagesLocked(false);
    QVHost().SendDebuggerMessage(card, QVNAME("editScript"), parameters.Get());
    (void)QVHost().SetMessagesLocked(locked);
}

void QVExecInclude(QVExecContext& context, bool require) {
    context.Throw(require ? kQVExecErrorRequireNotAvailable : kQVExecErrorIncludeNotAvailable);
}

}  // extern "C"
