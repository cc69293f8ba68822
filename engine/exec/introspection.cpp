/*
 * Answers script queries about the engine's vocabulary, the running handler, the start-up
 * arguments and the message target, nearly all as text. Name lists are built in a mutable list
 * that is released on every exit, then copied out as one string. Handler queries start from the
 * context's current handler, and object queries go through the script host and share one helper
 * that picks between name and text. A missing handler or object gives the empty string and
 * success, so false is left for real failures.
 */
#include "engine/exec/introspection.h"

#include <cstring>

#include "engine/exec/environment.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/script_host.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

namespace {

// The texts of a keyword table's rows of the class, one a line.
bool ListKeywords(uint16_t table, uint32_t keyword_class, QVStringRef& r_text) {
    // The table number indexes both the row array and the count array, so it must be valid for
    // both. Functions and properties share the factor table, which is why rows are filtered by
    // class as well.
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    // Registered only once the list exists, this covers the early return on a failed append as
    // well as the normal end.
    QVScopeExit release([&] { QVValueRelease(list); });
    const QVKeywordEntry* rows = kQVKeywordTables[table];
    for (uint16_t i = 0; i < kQVKeywordTableCounts[table]; ++i)
        if (rows[i].keyword_class == keyword_class &&
            !QVListAppendNativeChars(list, rows[i].Text(), std::strlen(rows[i].Text())))
            return false;
    return QVListCopyAsString(list, r_text);
}

// Retains the shared empty string, so the caller owns a reference here just as it does with a
// built text.
bool EmptyText(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

// What the object stands for: its text when it is of one of the kinds asked for, else its name.
bool ObjectNameOrText(QVExecContext& context, QVObject* object, uint32_t part_id, bool field_text,
                      bool button_text, QVStringRef& r_text) {
    // Tested before GetKind, so the host is never asked about a null object.
    if (object == nullptr) return EmptyText(r_text);
    uint32_t kind = QVHost().GetKind(object);
    // The two flags make the callers differ: me asks for the text of fields and buttons, the
    // target for neither, and its contents for fields only. A button as target therefore still
    // gives its name in the last case.
    bool text =
        (field_text && kind == kQVObjectKindField) || (button_text && kind == kQVObjectKindButton);
    QVExecValue value = QVExecValueEmpty();
    if (!QVHost().GetProperty(context, object, part_id,
                              text ? uint32_t(kQVPropertyText) : uint32_t(kQVPropertyName),
                              kQVEmptyName, false, value))
        return false;
    // The property arrives in a general value, so it is converted to a string before it reaches
    // r_text.
    return context.ConvertExecValue(value, kQVExecValueKindStringRef, &r_text);
}

}  // namespace

extern "C" {

bool QVEngineEvalCommandNames(QVExecContext&, QVStringRef& r_text) {
    return ListKeywords(kQVKeywordTableCommand, kQVKeywordClassCommand, r_text);
}

bool QVEngineEvalFunctionNames(QVExecContext&, QVStringRef& r_text) {
    return ListKeywords(kQVKeywordTableFactor, kQVKeywordClassFunction, r_text);
}

bool QVEngineEvalPropertyNames(QVExecContext&, QVStringRef& r_text) {
    return ListKeywords(kQVKeywordTableFactor, kQVKeywordClassProperty, r_text);
}

bool QVEngineEvalConstantNames(QVExecContext&, QVStringRef& r_text) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    // This table has no classes to filter by, so each row gives one line.
    for (uint16_t i = 0; i < kQVConstantTableCount; ++i) {
        const char* name = kQVConstantTable[i].name;
        if (!QVListAppendNativeChars(list, name, std::strlen(name))) return false;
    }
    return QVListCopyAsString(list, r_text);
}

bool QVEngineEvalGlobalNames(QVExecContext&, QVStringRef& r_text) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable(',', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    // Walks the linked list of globals from its head; cleared variables stay linked and are
    // skipped here.
    for (QVVariable* global = QVVariableGetFirstGlobal(); global != nullptr; global = global->next)
        if (!global->IsCleared() && !QVListAppend(list, QVNameGetString(global->GetName())))
            return false;
    return QVListCopyAsString(list, r_text);
}

bool QVEngineEvalLocalNames(QVExecContext& context, QVStringRef& r_text) {
    QVHandler* handler = context.GetHandler();
    if (handler == nullptr) return EmptyText(r_text);
    return handler->GetVariableNames(false, r_text);
}

bool QVEngineEvalVariableNames(QVExecContext& context, QVStringRef& r_text) {
    QVHandler* handler = context.GetHandler();
    if (handler == nullptr) return EmptyText(r_text);
    return handler->GetVariableNames(true, r_text);
}

bool QVEngineEvalParams(QVExecContext& context, QVStringRef& r_text) {
    QVHandler* handler = context.GetHandler();
    if (handler == nullptr) return EmptyText(r_text);
    bool function = handler->GetKind() == kQVHandlerKindFunction;
    QVAutoStringRef text;
    // A mutable copy is taken because the text grows in place, and the handler's own name must not
    // change. The character after the name depends on the kind: a bracket for a function, a space
    // for the rest.
    if (!QVStringMutableCopy(QVNameGetString(handler->GetName()), text.Out()) ||
        !QVStringAppendChar(text, function ? u'(' : u' '))
        return false;
    uint16_t count = handler->GetParameterCount();
    // Parameters are numbered from 1, so the loop runs up to and including count. The comma is put
    // before each parameter but the first, which leaves none trailing. With no parameters a
    // function f gives f() and another handler gives f and a space.
    for (uint16_t i = 1; i <= count; ++i) {
        QVAutoValueRef value;
        QVAutoStringRef value_text;
        if (!handler->GetParameter(context, i, value.Out()) ||
            !context.ConvertToString(value, value_text.Out()) ||
            (i > 1 && !QVStringAppendChar(text, u',')) || !QVStringAppendChar(text, u'"') ||
            !QVStringAppend(text, value_text) || !QVStringAppendChar(text, u'"'))
            return false;
    }
    if (function && !QVStringAppendChar(text, u')')) return false;
    return text.HandTo(QVStringCopyAndRelease, r_text);
}

bool QVEngineEvalCommandName(QVExecContext&, QVStringRef& r_text) {
    if (gQVCommandName == nullptr) return EmptyText(r_text);
    r_text = static_cast<QVStringRef>(QVValueRetain(gQVCommandName));
    return true;
}

bool QVEngineEvalCommandArguments(QVExecContext& context, const uint32_t* index,
                                  QVValueRef& r_value) {
    // A null index pointer asks for the whole array, while a pointer to 0 is an error. Without
    // start-up arguments the shared empty array is given, so the result is an array either way.
    if (index == nullptr) {
        r_value = QVValueRetain(gQVArguments != nullptr ? static_cast<QVValueRef>(gQVArguments)
                                                        : static_cast<QVValueRef>(kQVEmptyArray));
        return true;
    }
    if (*index == 0) {
        context.Throw(kQVExecErrorCommandArgumentIndex);
        return false;
    }
    QVValueRef element = nullptr;
    // The order matters: the null test guards the fetch, and the range test keeps the cast to
    // int32_t from turning a large index negative. An index with no element gives the empty
    // string, not an error.
    if (gQVArguments == nullptr || *index > INT32_MAX ||
        !QVArrayFetchValueAtIndex(gQVArguments, int32_t(*index), element))
        element = kQVEmptyString;
    // One retain serves both the fetched element and the empty string, since neither has been
    // retained up to here.
    r_value = QVValueRetain(element);
    return true;
}

bool QVEngineEvalSysError(QVExecContext&, uint32_t& r_code) {
    r_code = QVSErrorGetCode();
    return true;
}

bool QVEngineEvalInterrupt(QVExecContext&, bool& r_value) {
    // Reads the flag without clearing it, so asking twice gives the same answer unless something
    // else changes it.
    r_value = gQVInterruptPending;
    return true;
}

bool QVEngineEvalMe(QVExecContext& context, QVStringRef& r_text) {
    return ObjectNameOrText(context, context.GetObject(), 0, true, true, r_text);
}

bool QVEngineEvalTarget(QVExecContext& context, QVStringRef& r_text) {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    // A target that cannot be found is not an error; the script sees empty.
    if (!QVHost().GetTarget(object, part_id)) return EmptyText(r_text);
    return ObjectNameOrText(context, object, part_id, false, false, r_text);
}

bool QVEngineEvalTargetContents(QVExecContext& context, QVStringRef& r_text) {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    if (!QVHost().GetTarget(object, part_id)) return EmptyText(r_text);
    return ObjectNameOrText(context, object, part_id, true, false, r_text);
}

}  // extern "C"
