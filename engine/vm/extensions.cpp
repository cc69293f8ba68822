// The builder extensions: the engine-wide list of loaded modules, loading and unloading them,
// the handler table that routes messages to their handlers, and the conversions between script
// values and the typed values of builder code.
#include "engine/vm/extensions.h"

#include <new>

#include "engine/platform/system.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/number_format.h"
#include "engine/script/parameter.h"
#include "engine/script/security.h"
#include "engine/script/services.h"
#include "engine/script/variable.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/js_object.h"
#include "engine/vm/machine_hosts.h"
#include "engine/vm/widget_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/record.h"

QVExtensionAnswerer gQVExtensionsAnswerer = nullptr;

namespace {

struct QVExtensionRecord {
    QVExtensionRecord* next;
    QVNameRef name;
    QVStringRef resource_path;
    QVScriptModule* module;
    QVScriptInstance* instance;
};

// The engine's extensions; main thread only.
struct QVExtensionState {
    QVExtensionRecord* head = nullptr;
    bool table_changed = false;
    // Handler name (caseless) to a pointer value holding the record; none before the first
    // message.
    QVArrayRef handlers = nullptr;
};

QVExtensionState sExtensions;

void SetResultToValue(QVValueRef value) {
    if (gQVCurrentExecContext != nullptr)
        gQVCurrentExecContext->SetTheResultToValue(value);
    else
        (void)gQVResultVariable->SetValue(value);
}

void SetResult(const char* text) {
    QVAutoStringRef message;
    if (QVStringCreateWithCString(text, message.Out())) SetResultToValue(message);
}

// The pending error's message into the result, else the fallback; the error is dropped.
void SetResultToPendingMessage(const char* fallback) {
    QVErrorRef error = QVErrorPeek();
    if (error != nullptr && QVErrorGetMessage(error) != nullptr)
        SetResultToValue(QVErrorGetMessage(error));
    else
        SetResult(fallback);
    QVErrorReset();
}

void FreeRecord(QVExtensionRecord* record) {
    if (record->instance != nullptr) QVScriptReleaseInstance(record->instance);
    QVScriptReleaseModule(record->module);
    QVValueRelease(record->name);
    if (record->resource_path != nullptr) QVValueRelease(record->resource_path);
    delete record;
}

QVExtensionRecord* FindRecord(QVScriptModule* module) {
    for (QVExtensionRecord* each = sExtensions.head; each != nullptr; each = each->next)
        if (each->module == module) return each;
    return nullptr;
}

void ClearList() {
    while (QVExtensionRecord* record = sExtensions.head) {
        sExtensions.head = record->next;
        FreeRecord(record);
    }
    if (sExtensions.handlers != nullptr) QVValueRelease(sExtensions.handlers);
    sExtensions.handlers = nullptr;
    sExtensions.table_changed = false;
}

bool EnterBuiltin(void*, QVScriptModule* module) {
    if (module == nullptr) return true;
    uint32_t kind = QVScriptGetKindOfModule(module);
    if (kind != kQVScriptModuleKindLibrary && kind != kQVScriptModuleKindWidget) return true;
    return QVExtensionUseModule(module);
}

bool RebuildHandlerTable() {
    QVAutoArrayRef table;
    if (!QVArrayCreateMutable(table.Out())) return false;
    for (QVExtensionRecord* each = sExtensions.head; each != nullptr; each = each->next) {
        if (each->instance == nullptr) continue;
        QVAutoRef<QVProperListRef> names;
        if (!QVScriptListHandlerNamesOfModule(each->module, names.Out())) return false;
        uint32_t count = QVProperListGetLength(names);
        for (uint32_t i = 0; i < count; ++i) {
            auto name = static_cast<QVNameRef>(QVProperListFetchElementAtIndex(names, i));
            QVValueRef present;
            if (QVArrayFetchValue(table, false, name, present)) continue;
            QVAutoRef<QVValueRef> pointer;
            if (!QVForeignValueCreate(kQVPointerTypeInfo, &each, pointer.Out()) ||
                !QVArrayStoreValue(table, false, name, pointer))
                return false;
        }
    }
    QVArrayRef built;
    if (!QVArrayCopyAndRelease(table.Get(), built)) return false;
    (void)table.Take();
    if (sExtensions.handlers != nullptr) QVValueRelease(sExtensions.handlers);
    sExtensions.handlers = built;
    sExtensions.table_changed = false;
    return true;
}

bool NoForm(bool& r_converted) {
    r_converted = false;
    return true;
}

bool Unrepresentable() {
    QVErrorThrowGeneric(QVSTR("unrepresentable value"));
    return false;
}

// The text form of a value; false without an error when it has none.
bool TextForm(QVExecContext& context, QVValueRef value, QVStringRef& r_text, bool& r_has) {
    r_has = true;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            r_text = static_cast<QVStringRef>(QVValueRetain(value));
            return true;
        case kQVValueTypeCodeName:
            r_text = static_cast<QVStringRef>(
                QVValueRetain(QVNameGetString(static_cast<QVNameRef>(value))));
            return true;
        case kQVValueTypeCodeData:
            return QVStringCreateWithNativeChars(
                reinterpret_cast<const char*>(QVDataGetBytePtr(static_cast<QVDataRef>(value))),
                QVDataGetLength(static_cast<QVDataRef>(value)), r_text);
        case kQVValueTypeCodeBoolean:
            r_text = static_cast<QVStringRef>(
                QVValueRetain(value == kQVTrue ? kQVTrueString : kQVFalseString));
            return true;
        case kQVValueTypeCodeNumber: {
            double number = QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
            if (QVNumberIsInteger(static_cast<QVNumberRef>(value)))
                return QVNumberFormatAsString(number, 0, 0, 0, r_text);
            return QVNumberFormatAsString(number, context.GetNumberFormatWidth(),
                                          context.GetNumberFormatDecimals(),
                                          context.GetNumberFormatForcedDecimals(), r_text);
        }
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeArray:
            r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
            return true;
        default:
            r_has = false;
            return true;
    }
}

// Names inside arrays become their strings, recursively.
bool NamesToStrings(QVValueRef& x_value) {
    if (QVValueGetTypeCode(x_value) == kQVValueTypeCodeName) {
        QVValueRef text = QVValueRetain(QVNameGetString(static_cast<QVNameRef>(x_value)));
        QVValueRelease(x_value);
        x_value = text;
        return true;
    }
    if (QVValueGetTypeCode(x_value) != kQVValueTypeCodeArray) return true;
    auto array = static_cast<QVArrayRef>(x_value);
    QVAutoArrayRef copy;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(array, position, key, element)) {
        QVValueRef slot = QVValueRetain(element);
        bool ok = NamesToStrings(slot);
        if (ok && slot != element) {
            ok = (copy.Get() != nullptr || QVArrayMutableCopy(array, copy.Out())) &&
                 QVArrayStoreValue(copy, true, key, slot);
        }
        QVValueRelease(slot);
        if (!ok) return false;
    }
    if (copy.Get() == nullptr) return true;
    QVArrayRef result;
    if (!QVArrayCopyAndRelease(copy.Get(), result)) return false;
    (void)copy.Take();
    QVValueRelease(x_value);
    x_value = result;
    return true;
}

void Replace(QVValueRef& x_value, QVValueRef value) {
    QVValueRelease(x_value);
    x_value = value;
}

// The array rule: an array stays (names inside become strings); any other value with a text
// form becomes the empty array.
bool ToArray(QVExecContext& context, QVValueRef& x_value, bool& r_converted) {
    if (QVValueGetTypeCode(x_value) == kQVValueTypeCodeArray) {
        r_converted = true;
        return NamesToStrings(x_value);
    }
    QVAutoStringRef text;
    bool has = false;
    if (!TextForm(context, x_value, text.Out(), has)) return false;
    if (!has) return NoForm(r_converted);
    Replace(x_value, QVValueRetain(kQVEmptyArray));
    r_converted = true;
    return true;
}

bool ToProperList(QVExecContext& context, QVValueRef& x_value, bool& r_converted) {
    if (QVValueGetTypeCode(x_value) == kQVValueTypeCodeProperList) {
        r_converted = true;
        return true;
    }
    if (!ToArray(context, x_value, r_converted) || !r_converted) return !QVErrorIsPending();
    auto array = static_cast<QVArrayRef>(x_value);
    if (QVArrayIsEmpty(array)) {
        Replace(x_value, QVValueRetain(kQVEmptyProperList));
        return true;
    }
    if (!QVArrayIsSequence(array)) return NoForm(r_converted);
    QVAutoRef<QVProperListRef> list;
    if (!QVProperListCreateMutable(list.Out())) return false;
    uint32_t count = QVArrayGetCount(array);
    for (uint32_t i = 1; i <= count; ++i) {
        QVValueRef element;
        if (!QVArrayFetchValueAtIndex(array, int32_t(i), element)) return NoForm(r_converted);
        if (!QVProperListPushElementOntoBack(list, element)) return false;
    }
    QVProperListRef made;
    if (!QVProperListCopyAndRelease(list.Get(), made)) return false;
    (void)list.Take();
    Replace(x_value, made);
    return true;
}

bool ToRecord(QVExecContext& context, QVTypeInfoRef type, QVValueRef& x_value, bool& r_converted) {
    if (QVValueGetTypeCode(x_value) == kQVValueTypeCodeRecord &&
        QVTypeInfoConforms(QVValueGetTypeInfo(x_value), type)) {
        r_converted = true;
        return true;
    }
    QVErrorReset();
    if (!ToArray(context, x_value, r_converted) || !r_converted) return !QVErrorIsPending();
    auto array = static_cast<QVArrayRef>(x_value);
    uint32_t fields = QVRecordTypeInfoGetFieldCount(type);
    if (QVArrayGetCount(array) != fields) return NoForm(r_converted);
    QVAutoRef<QVRecordRef> record;
    if (!QVRecordCreateMutable(type, record.Out())) return false;
    for (uint32_t i = 0; i < fields; ++i) {
        QVNameRef field = QVRecordTypeInfoGetFieldName(type, i);
        QVValueRef element;
        if (!QVArrayFetchValue(array, false, field, element)) return NoForm(r_converted);
        QVValueRef converted = QVValueRetain(element);
        bool field_converted = false;
        bool ok = QVExtensionConvertToType(context, QVRecordTypeInfoGetFieldType(type, i),
                                           converted, field_converted);
        ok = ok && (!field_converted || QVRecordStoreValue(record, field, converted));
        QVValueRelease(converted);
        if (!ok) return false;
        if (!field_converted) return NoForm(r_converted);
    }
    QVRecordRef made;
    if (!QVRecordCopyAndRelease(record.Get(), made)) return false;
    (void)record.Take();
    Replace(x_value, made);
    return true;
}

// The container that the parameter's argument designates, when it is a variable.
QVContainer* ContainerOf(QVExecContext& context, QVParameter* parameter) {
    QVContainer* container = nullptr;
    if (!parameter->EvalContainer(context, container)) {
        context.SetStatus(kQVExecStatusNormal);
        return nullptr;
    }
    return container;
}

uint32_t CallHandler(QVExecContext& context, QVExtensionRecord* record, QVNameRef name,
                     QVParameter* parameters) {
    QVTypeInfoRef signature;
    if (!QVScriptQueryHandlerSignatureOfModule(record->module, name, signature))
        return kQVExecStatusNotHandled;
    uint32_t count = QVHandlerTypeInfoGetParameterCount(signature);
    QVValueRef* arguments = new (std::nothrow) QVValueRef[count > 0 ? count : 1]();
    if (arguments == nullptr) {
        context.Throw(kQVExecErrorExtensionArgumentType);
        return kQVExecStatusError;
    }
    QVScopeExit release([&] {
        for (uint32_t i = 0; i < count; ++i)
            if (arguments[i] != nullptr) QVValueRelease(arguments[i]);
        delete[] arguments;
    });
    QVParameter* parameter = parameters;
    bool failed = false;
    for (uint32_t i = 0; i < count && !failed; ++i, parameter = parameter->next) {
        if (parameter == nullptr) {
            context.Throw(kQVExecErrorExtensionTooFewArguments);
            return kQVExecStatusError;
        }
        QVHandlerTypeFieldMode mode = QVHandlerTypeInfoGetParameterMode(signature, i);
        if (mode == kQVHandlerTypeFieldModeOut) continue;
        QVValueRef value = nullptr;
        if (!parameter->CopyValue(context, value)) {
            failed = true;
            break;
        }
        bool converted = false;
        if (!QVExtensionConvertToType(context, QVHandlerTypeInfoGetParameterType(signature, i),
                                      value, converted) ||
            !converted) {
            if (!QVErrorIsPending()) QVErrorThrowGeneric(QVSTR("cannot convert value"));
            QVValueRelease(value);
            QVErrorReset();
            context.Throw(kQVExecErrorExtensionArgumentType);
            return kQVExecStatusError;
        }
        arguments[i] = value;
    }
    if (failed) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return kQVExecStatusError;
    }
    if (parameter != nullptr) {
        context.Throw(kQVExecErrorExtensionTooManyArguments);
        return kQVExecStatusError;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (arguments[i] == nullptr) arguments[i] = QVValueRetain(kQVNull);
    QVAutoRef<QVValueRef> result;
    if (!QVScriptCallHandlerOfInstance(record->instance, name, arguments, count, &result.Out())) {
        QVExtensionReportCaughtError(context);
        return kQVExecStatusError;
    }
    parameter = parameters;
    for (uint32_t i = 0; i < count; ++i, parameter = parameter->next) {
        if (QVHandlerTypeInfoGetParameterMode(signature, i) == kQVHandlerTypeFieldModeIn) continue;
        QVValueRef& value = arguments[i];
        if (!QVExtensionConvertToScriptValue(context, value)) {
            QVExtensionReportCaughtError(context);
            return kQVExecStatusError;
        }
        if (QVContainer* container = ContainerOf(context, parameter)) {
            bool put = container->PutValue(context, value, 0);
            delete container;
            if (!put) {
                if (!context.HasError()) context.SetStatus(kQVExecStatusError);
                return kQVExecStatusError;
            }
        } else {
            parameter->SetValueRefInContext(context, value);
        }
    }
    QVValueRef& returned = result.InOut();
    if (returned == nullptr) returned = QVValueRetain(kQVNull);
    if (!QVExtensionConvertToScriptValue(context, returned)) {
        QVExtensionReportCaughtError(context);
        return kQVExecStatusError;
    }
    if (QVValueGetTypeCode(returned) == kQVValueTypeCodeNull)
        gQVResultVariable->ClearValue();
    else
        (void)gQVResultVariable->SetValue(returned);
    return kQVExecStatusNormal;
}

// The program's folder and the name after it.
bool InProgramFolder(QVStringRef name, QVStringRef& r_path) {
    QVAutoStringRef folder;
    if (!QVSystemResolveAndQuery(QVSTR("engine"), folder.Out())) return false;
    uint32_t start = QVStringBeginsWithCString(name, "./", kQVStringCompareExact) ? 2 : 0;
    QVRange rest = {start, QVStringGetLength(name) - start};
    return QVStringFormat(r_path, "%@/%*@", folder.Get(), &rest, name);
}

bool IsAbsolute(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    if (length == 0) return false;
    char16_t first = QVStringGetCharAtIndex(path, 0);
    if (first == u'/' || first == u'\\') return true;
    return length > 1 && QVStringGetCharAtIndex(path, 1) == u':';
}

bool HasSeparator(QVStringRef path) {
    uint32_t index;
    return QVStringFirstIndexOfChar(path, u'/', 0, kQVStringCompareExact, index) ||
           QVStringFirstIndexOfChar(path, u'\\', 0, kQVStringCompareExact, index);
}

}  // namespace

extern "C" {

bool QVExtensionInitialize(void) {
    // The engine module's value types come first: its image names them.
    if (!QVJSObjectTypeInfoInitialize() || !QVEngineScriptObjectTypeInfoInitialize() ||
        !QVWidgetTypeInfoInitialize())
        return false;
    ClearList();
    QVScriptSetLoadLibraryCallback(QVExtensionResolveLibrary);
    return QVScriptForEachBuiltinExtensionModule(EnterBuiltin, nullptr);
}

void QVExtensionFinalize(void) {
    ClearList();
    QVScriptSetLoadLibraryCallback(nullptr);
    QVWidgetTypeInfoFinalize();
    QVEngineScriptObjectTypeInfoFinalize();
    QVJSObjectTypeInfoFinalize();
}

void QVExtensionLoadFromFile(QVExecContext& context, QVStringRef path, QVStringRef resource_path) {
    context.SetTheResultToEmpty();
    QVAutoStringRef resolved;
    QVAutoRef<QVDataRef> data;
    if (!QVPathResolve(path, resolved.Out())) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The read puts "can't open file" or "error reading file" into the result, and gives
    // empty data.
    if (!QVFileReadBinary(resolved, data.Out())) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (!gQVResultVariable->HasNoValue() && !gQVResultVariable->IsEmpty()) return;
    QVExtensionLoadFromData(context, data, resource_path);
}

void QVExtensionLoadFromData(QVExecContext& context, QVDataRef data, QVStringRef resource_path) {
    // What an earlier command left in the result would read as this one's failure.
    context.SetTheResultToEmpty();
    if (!QVSecurityCanLoadModules()) {
        context.SetTheResultToStaticCString("no permission to load module");
        return;
    }
    QVAutoScriptModuleRefArray modules;
    if (!QVScriptCreateModulesFromData(data, modules) || modules.Count() == 0) {
        SetResultToPendingMessage("failed to load module");
        return;
    }
    QVAutoStringRef error;
    if (!QVExtensionLoadModules(modules, resource_path, error.Out()))
        context.SetTheResultToValue(error);
}

bool QVExtensionLoadMainAndSupportModules(QVScriptModule* main, QVScriptModule* const* support,
                                          uint32_t count, QVStringRef resource_path,
                                          QVStringRef& r_error) {
    QVStringRef main_name = QVNameGetString(QVScriptGetNameOfModule(main));
    QVAutoStringRef prefix;
    if (!QVStringFormat(prefix.Out(), "%@.", main_name)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVStringRef name = QVNameGetString(QVScriptGetNameOfModule(support[i]));
        if (QVStringBeginsWith(name, prefix, kQVStringCompareCaseless, nullptr)) continue;
        QVErrorRef error = QVErrorPeek();
        if (error != nullptr && QVErrorGetMessage(error) != nullptr) {
            r_error = static_cast<QVStringRef>(QVValueRetain(QVErrorGetMessage(error)));
            QVErrorReset();
            return false;
        }
        (void)QVStringFormat(r_error,
                             "failed to load modules: support modules' names did not begin "
                             "with '%@'",
                             main_name);
        return false;
    }
    if (!QVExtensionUseModule(main)) {
        // The reason is in the result already.
        QVValueRef result = gQVResultVariable->GetValueRef();
        bool text = result != nullptr && QVValueGetTypeCode(result) == kQVValueTypeCodeString;
        r_error = static_cast<QVStringRef>(QVValueRetain(text ? result : kQVEmptyString));
        return false;
    }
    if (resource_path != nullptr && !QVExtensionSetResourcePath(main, resource_path)) {
        r_error = static_cast<QVStringRef>(QVValueRetain(QVSTR("out of memory")));
        QVErrorReset();
        return false;
    }
    return true;
}

bool QVExtensionLoadModules(const QVAutoScriptModuleRefArray& modules, QVStringRef resource_path,
                            QVStringRef& r_error) {
    if (modules.Count() == 0) {
        (void)QVStringCreateWithCString("failed to load module", r_error);
        return false;
    }
    auto support = reinterpret_cast<QVScriptModule* const*>(modules.Objects() + 1);
    return QVExtensionLoadMainAndSupportModules(modules[0], support, modules.Count() - 1,
                                                resource_path, r_error);
}

bool QVExtensionUseModule(QVScriptModule* module) {
    if (!QVScriptEnsureModuleIsUsable(module)) {
        SetResultToPendingMessage("module is not usable");
        return false;
    }
    QVScriptInstance* instance = nullptr;
    if (QVScriptIsModuleALibrary(module) && !QVScriptCreateInstanceOfModule(module, instance)) {
        QVErrorReset();
        SetResult("could not instantiate module");
        return false;
    }
    auto record = new (std::nothrow) QVExtensionRecord{
        sExtensions.head, static_cast<QVNameRef>(QVValueRetain(QVScriptGetNameOfModule(module))),
        nullptr,          QVScriptRetainModule(module),
        instance,
    };
    if (record == nullptr) {
        if (instance != nullptr) QVScriptReleaseInstance(instance);
        SetResult("could not instantiate module");
        return false;
    }
    sExtensions.head = record;
    sExtensions.table_changed = true;
    return true;
}

void QVExtensionUnload(QVExecContext& context, QVStringRef name) {
    context.SetTheResultToEmpty();
    QVAutoNameRef key;
    if (!QVNameCreate(name, key.Out())) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    QVExtensionRecord** link = &sExtensions.head;
    while (*link != nullptr && !QVNameIsEqualToCaseless((*link)->name, key))
        link = &(*link)->next;
    QVExtensionRecord* record = *link;
    if (record == nullptr) {
        context.SetTheResultToStaticCString("module not loaded");
        return;
    }
    // The list holds one reference, a library's instance another; any more is a user's.
    uint32_t expected = record->instance != nullptr ? 2 : 1;
    if (QVScriptGetRetainCountOfModule(record->module) != expected) {
        context.SetTheResultToStaticCString("module in use");
        return;
    }
    *link = record->next;
    sExtensions.table_changed = true;
    FreeRecord(record);
}

void QVExtensionListLoaded(QVExecContext& context, QVProperListRef& r_list) {
    QVAutoRef<QVProperListRef> list;
    bool ok = QVProperListCreateMutable(list.Out());
    for (QVExtensionRecord* each = sExtensions.head; ok && each != nullptr; each = each->next)
        ok = QVProperListPushElementOntoBack(list, each->name);
    if (!ok || !list.HandTo(QVProperListCopyAndRelease, r_list))
        context.SetStatus(kQVExecStatusError);
}

bool QVExtensionSetResourcePath(QVScriptModule* module, QVStringRef path) {
    QVExtensionRecord* record = FindRecord(module);
    if (record == nullptr) return false;
    QVStringRef copy;
    if (!QVStringCopy(path, copy)) return false;
    if (record->resource_path != nullptr) QVValueRelease(record->resource_path);
    record->resource_path = copy;
    return true;
}

bool QVExtensionGetResourcePath(QVScriptModule* module, QVStringRef& r_path) {
    QVExtensionRecord* record = FindRecord(module);
    if (record == nullptr) return false;
    r_path = static_cast<QVStringRef>(
        QVValueRetain(record->resource_path != nullptr ? record->resource_path : kQVEmptyString));
    return true;
}

uint32_t QVExtensionHandleMessage(QVNameRef name, QVParameter* parameters) {
    if (gQVExtensionsAnswerer != nullptr)
        return gQVExtensionsAnswerer(nullptr, 0, name, parameters);
    if (sExtensions.head == nullptr) return kQVExecStatusNotHandled;
    if ((sExtensions.table_changed || sExtensions.handlers == nullptr) && !RebuildHandlerTable()) {
        QVErrorReset();
        if (gQVCurrentExecContext != nullptr) gQVCurrentExecContext->SetStatus(kQVExecStatusError);
        return kQVExecStatusError;
    }
    QVValueRef found;
    if (!QVArrayFetchValue(sExtensions.handlers, false, name, found))
        return kQVExecStatusNotHandled;
    // A message sent from outside any script still needs a context for its conversions.
    QVExecContext outside;
    QVExecContext& context = gQVCurrentExecContext != nullptr ? *gQVCurrentExecContext : outside;
    auto record = *static_cast<QVExtensionRecord**>(QVForeignValueGetContentsPtr(found));
    uint32_t status = CallHandler(context, record, name, parameters);
    if (status == kQVExecStatusError) {
        QVErrorReset();
        if (context.GetStatus() != kQVExecStatusError) context.SetStatus(kQVExecStatusError);
    }
    return status;
}

bool QVExtensionResolveLibrary(QVScriptModule* module, QVStringRef name, QVSLibraryRef& r_library) {
    QVAutoStringRef qualified, chosen;
    if (!QVStringFormat(qualified.Out(), "%@/%@", QVNameGetString(QVScriptGetNameOfModule(module)),
                        name))
        return false;
    QVExtensionHost* host = gQVMachineHosts.extension;
    if (host == nullptr) return false;
    QVAutoStringRef mapped;
    bool has_mapping = host->FetchLibraryMapping(qualified, mapped.Out()) ||
                       host->FetchLibraryMapping(name, mapped.Out());
    QVStringRef path = has_mapping ? mapped.Get() : name;
    // A mapped or relative name never comes from the current folder, where anyone may plant
    // a library: it comes from the program's own folder.
    if ((has_mapping || HasSeparator(path)) && !IsAbsolute(path)) {
        if (!InProgramFolder(path, chosen.Out())) return false;
    } else if (!QVStringCopy(path, chosen.Out())) {
        return false;
    }
    QVSLibraryRef library = host->LoadLibrary(chosen);
    if (library == nullptr) return false;
    r_library = library;
    return true;
}

bool QVExtensionConvertToScriptValue(QVExecContext& context, QVValueRef& x_value) {
    switch (QVValueGetTypeCode(x_value)) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeBoolean:
        case kQVValueTypeCodeNumber:
        case kQVValueTypeCodeName:
        case kQVValueTypeCodeString:
        case kQVValueTypeCodeData:
            return true;
        case kQVValueTypeCodeArray: {
            auto array = static_cast<QVArrayRef>(x_value);
            QVAutoArrayRef copy;
            uintptr_t position = 0;
            QVNameRef key;
            QVValueRef element;
            while (QVArrayIterate(array, position, key, element)) {
                QVValueRef converted = QVValueRetain(element);
                if (!QVExtensionConvertToScriptValue(context, converted)) {
                    QVValueRelease(converted);
                    return false;
                }
                if (converted != element && copy.Get() == nullptr &&
                    !QVArrayMutableCopy(array, copy.Out())) {
                    QVValueRelease(converted);
                    return false;
                }
                bool stored =
                    copy.Get() == nullptr || QVArrayStoreValue(copy, true, key, converted);
                QVValueRelease(converted);
                if (!stored) return false;
            }
            if (copy.Get() == nullptr) return true;
            QVArrayRef result;
            if (!QVArrayCopyAndRelease(copy.Take(), result)) return false;
            Replace(x_value, result);
            return true;
        }
        case kQVValueTypeCodeProperList:
        case kQVValueTypeCodeRecord: {
            bool is_list = QVValueGetTypeCode(x_value) == kQVValueTypeCodeProperList;
            QVAutoArrayRef array;
            if (!QVArrayCreateMutable(array.Out())) return false;
            uint32_t count = is_list ? QVProperListGetLength(static_cast<QVProperListRef>(x_value))
                                     : QVRecordTypeInfoGetFieldCount(QVValueGetTypeInfo(x_value));
            for (uint32_t i = 0; i < count; ++i) {
                QVValueRef element = nullptr;
                QVNameRef field = nullptr;
                if (is_list) {
                    element = QVValueRetain(
                        QVProperListFetchElementAtIndex(static_cast<QVProperListRef>(x_value), i));
                } else {
                    field = QVRecordTypeInfoGetFieldName(QVValueGetTypeInfo(x_value), i);
                    if (!QVRecordFetchValue(static_cast<QVRecordRef>(x_value), field, element))
                        return false;
                    element = QVValueRetain(element);
                }
                bool stored = QVExtensionConvertToScriptValue(context, element) &&
                              (is_list ? QVArrayStoreValueAtIndex(array, int32_t(i + 1), element)
                                       : QVArrayStoreValue(array, false, field, element));
                QVValueRelease(element);
                if (!stored) return false;
            }
            QVArrayRef result;
            if (!QVArrayCopyAndRelease(array.Take(), result)) return false;
            Replace(x_value, result);
            return true;
        }
        case kQVValueTypeCodeForeignValue: {
            QVTypeInfoRef type = QVValueGetTypeInfo(x_value);
            const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
            if (descriptor == nullptr || descriptor->doimport == nullptr ||
                descriptor->bridgetype == nullptr || descriptor->bridgetype == kQVNullTypeInfo)
                return Unrepresentable();
            QVValueRef bridged = nullptr;
            if (!descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(x_value), false,
                                      bridged))
                return false;
            if (!QVExtensionConvertToScriptValue(context, bridged)) {
                QVValueRelease(bridged);
                return false;
            }
            Replace(x_value, bridged);
            return true;
        }
        default:
            return Unrepresentable();
    }
}

bool QVExtensionConvertFromScriptValue(QVExecContext& context, QVTypeInfoRef type,
                                       QVValueRef& x_value) {
    bool converted = false;
    if (!QVExtensionConvertToType(context, type, x_value, converted)) return false;
    if (converted) return true;
    QVErrorThrowGeneric(QVSTR("cannot convert value"));
    return false;
}

bool QVExtensionConvertToType(QVExecContext& context, QVTypeInfoRef type, QVValueRef& x_value,
                              bool& r_converted) {
    QVResolvedTypeInfo resolved;
    if (!QVTypeInfoResolve(type, resolved)) return false;
    bool optional = (resolved.flags & kQVResolvedTypeInfoFlagOptional) != 0;
    QVTypeInfoRef named = resolved.named_type;
    QVTypeInfoRef concrete = resolved.type;
    // Scripts hand texts over as strings or names.
    auto empty_text = [&] {
        uint32_t code = QVValueGetTypeCode(x_value);
        if (code == kQVValueTypeCodeName)
            return QVStringIsEmpty(QVNameGetString(static_cast<QVNameRef>(x_value)));
        return code == kQVValueTypeCodeString && QVStringIsEmpty(static_cast<QVStringRef>(x_value));
    };
    if (optional && empty_text()) {
        Replace(x_value, QVValueRetain(kQVNull));
        r_converted = true;
        return true;
    }
    if (named == kQVAnyTypeInfo) {
        r_converted = true;
        return NamesToStrings(x_value);
    }
    if (named == kQVBooleanTypeInfo || named == kQVNumberTypeInfo || named == kQVStringTypeInfo ||
        named == kQVDataTypeInfo) {
        uint32_t code = QVValueGetTypeCode(x_value);
        if ((named == kQVBooleanTypeInfo && code == kQVValueTypeCodeBoolean) ||
            (named == kQVNumberTypeInfo && code == kQVValueTypeCodeNumber) ||
            (named == kQVDataTypeInfo && code == kQVValueTypeCodeData)) {
            r_converted = true;
            return true;
        }
        QVAutoStringRef text;
        bool has = false;
        if (!TextForm(context, x_value, text.Out(), has)) return false;
        if (!has) return NoForm(r_converted);
        if (named == kQVStringTypeInfo) {
            Replace(x_value, text.Take());
            r_converted = true;
            return true;
        }
        if (named == kQVDataTypeInfo) {
            QVDataRef data;
            if (!QVDataConvertStringToData(text, data)) return false;
            Replace(x_value, data);
            r_converted = true;
            return true;
        }
        if (named == kQVBooleanTypeInfo) {
            bool flag;
            if (!QVTypeConvertStringToBool(text, flag)) return NoForm(r_converted);
            Replace(x_value, QVValueRetain(flag ? kQVTrue : kQVFalse));
            r_converted = true;
            return true;
        }
        double number;
        if (!QVTypeConvertStringToReal(text, number, context.GetConvertOctals())) {
            QVErrorReset();
            return NoForm(r_converted);
        }
        QVNumberRef made;
        if (!QVNumberCreateWithReal(number, made)) return false;
        Replace(x_value, made);
        r_converted = true;
        return true;
    }
    if (named == kQVArrayTypeInfo) return ToArray(context, x_value, r_converted);
    if (named == kQVProperListTypeInfo) return ToProperList(context, x_value, r_converted);
    if (QVTypeInfoIsRecord(concrete)) return ToRecord(context, type, x_value, r_converted);
    if (QVTypeInfoIsForeign(concrete)) {
        QVTypeInfoRef foreign = named != nullptr ? named : concrete;
        if (QVValueGetTypeCode(x_value) == kQVValueTypeCodeForeignValue &&
            QVTypeInfoConforms(QVValueGetTypeInfo(x_value), foreign)) {
            r_converted = true;
            return true;
        }
        QVErrorReset();
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(concrete);
        if (descriptor == nullptr || descriptor->bridgetype == nullptr ||
            descriptor->bridgetype == kQVNullTypeInfo)
            return NoForm(r_converted);
        bool bridged = false;
        if (!QVExtensionConvertToType(context, descriptor->bridgetype, x_value, bridged))
            return false;
        if (!bridged) return NoForm(r_converted);
        QVValueRef exported = nullptr;
        if (!QVForeignValueExport(foreign, x_value, exported)) {
            if (QVErrorIsPending()) return false;
            return NoForm(r_converted);
        }
        Replace(x_value, exported);
        r_converted = true;
        return true;
    }
    return NoForm(r_converted);
}

void QVExtensionReportCaughtError(QVExecContext& context) {
    QVErrorRef error = nullptr;
    if (!QVErrorCatch(error)) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return;
    }
    uint32_t depth = QVErrorGetDepth(error);
    for (uint32_t level = 0; level < depth; ++level) {
        if (level == 0) {
            context.Throw(kQVExecErrorExtensionDomain, QVErrorGetDomain(error));
            context.Throw(kQVExecErrorExtensionMessage, QVErrorGetMessage(error));
        }
        context.Throw(kQVExecErrorExtensionTarget, QVErrorGetTargetAtLevel(error, level));
        context.ThrowWithNumber(kQVExecErrorExtensionRow, QVErrorGetRowAtLevel(error, level));
        context.ThrowWithNumber(kQVExecErrorExtensionColumn, QVErrorGetColumnAtLevel(error, level));
    }
    QVValueRelease(error);
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

}  // extern "C"
