// Property forwarding of widget controls: the object's own properties stay the object's, every
// other property the module defines is the module's, and element access goes to the module's
// Get…OfElement and Set…OfElement handlers.
#include <iterator>

#include "engine/controls/widget.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/vm/extensions.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "vm/script.h"

namespace {

// Decides, for each property read or written on a widget, whether the widget's module or the base
// control answers. Access by id first passes the kept-id test, then turns the id into a name and
// joins the access by name with an empty set name and no key path. Access by name asks the module
// behind root_ for a property or, with a one-key path, for an element handler, and falls back to
// QVControl when there is none. Values are converted between script and module types on the way,
// and failures are reported through the execution context.
constexpr uint32_t kUrlProperty = 662;

// The property ids that keep the object's handling whatever the module defines: name, id,
// number, the geometry, colours and patterns, the flags, the script and the sets.
struct IdRange {
    // Both ends belong to the range, so a single id is written with first equal to last.
    uint16_t first, last;
};
// The gaps matter: 227 and 263 lie between ranges, so those ids are looked up by name and may
// reach the module.
constexpr IdRange kKeptIds[] = {
    {217, 226}, {228, 262}, {264, 265}, {269, 274}, {276, 276}, {278, 278}, {289, 289}, {292, 292},
    {298, 298}, {300, 300}, {316, 316}, {319, 319}, {357, 360}, {363, 367}, {459, 459}, {461, 461},
    {520, 520}, {620, 620}, {624, 624}, {651, 652}, {661, 661}, {734, 734}, {741, 741}, {747, 747},
};
// Kept for reading only: the handlers and variables the object offers.
constexpr uint16_t kKeptForReading[] = {615, 653};

// An id such as 615 is kept when reading is true but not when it is false, so reads of it stay
// with the control while writes can go to the module.
bool IsKept(uint32_t id, bool reading) {
    for (const IdRange& range : kKeptIds)
        if (id >= range.first && id <= range.last) return true;
    if (reading)
        for (uint16_t kept : kKeptForReading)
            if (id == kept) return true;
    return false;
}

// Execution errors of a value the module's type refuses, by the type it must become.
enum : uint32_t {
    kErrorNotABoolean = 452,
    kErrorNotANumber = 453,
    kErrorNotAString = 849,
    kErrorNotAnArray = 857,
    kErrorNotData = 910,
};

// Returns 0 when no listed type matches, which the caller takes as nothing further to throw.
uint32_t ConversionErrorOf(QVTypeInfoRef type) {
    QVResolvedTypeInfo resolved;
    if (!QVTypeInfoResolve(type, resolved)) {
        // A failed resolution only means that no specific code is known, so its error is cleared
        // rather than left pending.
        QVErrorReset();
        return 0;
    }
    // The built-in types are named ones: the name or what it is bound to says which.
    for (QVTypeInfoRef type : {resolved.named_type, resolved.type}) {
        if (type == nullptr) continue;
        if (type == kQVBooleanTypeInfo) return kErrorNotABoolean;
        if (type == kQVNumberTypeInfo) return kErrorNotANumber;
        if (type == kQVStringTypeInfo) return kErrorNotAString;
        if (type == kQVArrayTypeInfo || type == kQVProperListTypeInfo) return kErrorNotAnArray;
        if (type == kQVDataTypeInfo) return kErrorNotData;
    }
    return 0;
}

// Reads through the widget's implementation without a null test, so callers check root_ first. The
// instance itself may be null, which ModuleOf handles.
QVScriptInstance* InstanceOf(QVValueRef widget) {
    return static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
}

QVScriptModule* ModuleOf(QVValueRef widget) {
    QVScriptInstance* instance = InstanceOf(widget);
    return instance != nullptr ? QVScriptGetModuleOfInstance(instance) : nullptr;
}

// "Get" or "Set", the property, "Of", the element name and "Element".
bool ElementHandlerName(const char* verb, QVNameRef property, QVAutoNameRef& r_name) {
    // With the verb "Get" and a property named items this builds "GetitemsOfElement".
    QVAutoStringRef text;
    if (!QVStringFormat(text.Out(), "%s%@Of%@", verb, QVNameGetString(property), QVSTR("Element")))
        return false;
    return QVNameCreate(text, r_name.Out());
}

// The handler's signature when the module defines it with exactly that many parameters.
QVTypeInfoRef ElementSignature(QVValueRef widget, const char* verb, QVNameRef property,
                               uint32_t parameters) {
    // Null covers every way of not having a usable handler: no module, no name built, no such
    // handler, or another parameter count. Callers then treat the access as the control's own.
    QVScriptModule* module = ModuleOf(widget);
    QVAutoNameRef handler;
    if (module == nullptr || !ElementHandlerName(verb, property, handler)) return nullptr;
    QVTypeInfoRef signature = nullptr;
    if (!QVScriptQueryHandlerSignatureOfModule(module, handler, signature)) return nullptr;
    return QVHandlerTypeInfoGetParameterCount(signature) == parameters ? signature : nullptr;
}

// The one key of an element access; none without a key path or with a longer one.
QVValueRef KeyOf(QVProperListRef key_path) {
    // The key is borrowed from the path and must not be released by the caller. Null stands both
    // for no path and for a path of another length, so callers test key_path again to tell a plain
    // property from a deeper access.
    if (key_path == nullptr || QVProperListGetLength(key_path) != 1) return nullptr;
    return QVProperListFetchElementAtIndex(key_path, 0);
}

// r_setter may be null when only existence matters. It is written only on success, and may then
// receive a null type.
bool ModuleDefinesProperty(QVValueRef widget, QVNameRef property, QVTypeInfoRef* r_setter) {
    QVScriptModule* module = ModuleOf(widget);
    QVTypeInfoRef getter = nullptr, setter = nullptr;
    if (module == nullptr || !QVScriptQueryPropertyOfModule(module, property, getter, setter))
        return false;
    if (r_setter != nullptr) *r_setter = setter;
    return true;
}

// Hands over the caller's reference without retaining, so the caller must not release the value
// afterwards.
void TakeValue(QVValueRef value, QVExecValue& r_value) {
    r_value.kind = kQVExecValueKindValueRef;
    r_value.valueref_value = value;
}

}  // namespace

extern "C" {

// The caller owns the returned name and must release it. That is why the constant url name is
// retained here, matching the newly created names below.
QVNameRef QVPropertyNameOfId(uint32_t id) {
    if (id == kUrlProperty) return static_cast<QVNameRef>(QVValueRetain(QVNAME("url")));
    const QVKeywordEntry* table = kQVKeywordTables[kQVKeywordTableFactor];
    for (uint16_t i = 0; i < kQVKeywordTableCounts[kQVKeywordTableFactor]; ++i) {
        // Ids are compared only within the property class, and the first matching entry gives the
        // name when several share an id.
        if (table[i].keyword_class != kQVKeywordClassProperty || table[i].id != id) continue;
        QVNameRef name = nullptr;
        if (!QVNameCreateWithNativeChars(table[i].Text(),
                                         std::char_traits<char>::length(table[i].Text()), name))
            return nullptr;
        return name;
    }
    return nullptr;
}

}  // extern "C"

bool QVWidget::GetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                           QVNameRef key, bool effective, QVExecValue& r_value) {
    // A null name means either a kept id or one without a property keyword. Both go to the control
    // with all arguments unchanged.
    QVAutoNameRef name(IsKept(property, true) ? nullptr : QVPropertyNameOfId(property));
    if (name.Get() == nullptr)
        return QVControl::GetProperty(context, part_id, property, key, effective, r_value);
    return GetCustomProperty(context, kQVEmptyName, name, nullptr, r_value);
}

bool QVWidget::SetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                           QVNameRef key, bool effective, QVExecValue& x_value) {
    // Passing false leaves out the ids kept for reading only, so writing 653 is not held back
    // here.
    QVAutoNameRef name(IsKept(property, false) ? nullptr : QVPropertyNameOfId(property));
    if (name.Get() == nullptr)
        return QVControl::SetProperty(context, part_id, property, key, effective, x_value);
    return SetCustomProperty(context, kQVEmptyName, name, nullptr, x_value);
}

bool QVWidget::GetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                 QVProperListRef key_path, QVExecValue& r_value) {
    QVValueRef key = KeyOf(key_path);
    // A non-empty set name always goes to the control. Otherwise one key needs a Get handler with
    // one parameter, no path needs a module property, and a path of two keys matches neither and
    // falls through to the control.
    bool module =
        root_ != nullptr && QVNameIsEmpty(set) &&
        (key != nullptr ? ElementSignature(root_, "Get", property, 1) != nullptr
                        : key_path == nullptr && ModuleDefinesProperty(root_, property, nullptr));
    if (!module) return QVControl::GetCustomProperty(context, set, property, key_path, r_value);
    QVValueRef value = nullptr;
    bool done;
    if (key != nullptr) {
        QVAutoNameRef handler;
        // The call receives the address of this slot, so the slot holds its own reference and the
        // slot, not key, is released afterwards.
        QVValueRef argument = QVValueRetain(key);
        done = ElementHandlerName("Get", property, handler) &&
               QVWidgetCallPlainKeepingError(root_, handler, &argument, 1, &value);
        QVValueRelease(argument);
    } else {
        done = QVScriptGetPropertyOfInstance(InstanceOf(root_), property, value);
    }
    // Conversion runs only after a successful fetch and works on value in place, so what is
    // released or handed over below is whatever value holds by then.
    if (!done || !QVExtensionConvertToScriptValue(context, value)) {
        // A failure before anything was produced leaves value null, hence the test.
        if (value != nullptr) QVValueRelease(value);
        QVExtensionReportCaughtError(context);
        return false;
    }
    TakeValue(value, r_value);
    return true;
}

bool QVWidget::SetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                 QVProperListRef key_path, QVExecValue& x_value) {
    QVValueRef key = KeyOf(key_path);
    QVTypeInfoRef target = nullptr;
    bool module = false;
    if (root_ != nullptr && QVNameIsEmpty(set)) {
        if (key != nullptr) {
            QVTypeInfoRef signature = ElementSignature(root_, "Set", property, 2);
            if (signature != nullptr) {
                module = true;
                // Parameter 0 is the key and parameter 1 the new value, so the value is converted
                // to the type of the second.
                target = QVHandlerTypeInfoGetParameterType(signature, 1);
            }
        } else if (key_path == nullptr) {
            module = ModuleDefinesProperty(root_, property, &target);
        }
    }
    if (!module) return QVControl::SetCustomProperty(context, set, property, key_path, x_value);
    QVValueRef value = nullptr;
    if (!context.ExecValueToValueRef(x_value, value)) return false;
    // From here the reference is released on every return path, including the failed conversion
    // and the failed call.
    QVAutoRef<QVValueRef> held(value);
    if (target == nullptr) return false;
    // Conversion may replace the held value, so later code reads held.Get() and not value.
    if (!QVExtensionConvertFromScriptValue(context, target, held.InOut())) {
        QVExtensionReportCaughtError(context);
        // The code follows the reported error and depends on the target: a value refused by a
        // number property throws 453, while a type without a code adds nothing.
        if (uint32_t code = ConversionErrorOf(target)) context.Throw(code);
        return false;
    }
    bool done;
    if (key != nullptr) {
        QVAutoNameRef handler;
        // Each argument slot has a reference of its own, apart from the one in held, and both are
        // released whether or not the call succeeded.
        QVValueRef arguments[2] = {QVValueRetain(key), QVValueRetain(held.Get())};
        done = ElementHandlerName("Set", property, handler) &&
               QVWidgetCallPlainKeepingError(root_, handler, arguments, 2, nullptr);
        QVValueRelease(arguments[0]);
        QVValueRelease(arguments[1]);
    } else {
        done = QVScriptSetPropertyOfInstance(InstanceOf(root_), property, held.Get());
    }
    if (!done) {
        QVExtensionReportCaughtError(context);
        return false;
    }
    return true;
}
