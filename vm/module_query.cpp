// What hosts ask a module: its public names, a constant's value, signatures and property types,
// and its interface as indented text.
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/typeinfo.h"
#include "vm/module.h"

namespace {

bool ListExported(QVScriptModule* module, uint32_t kind, QVProperListRef& r_names) {
    QVAutoProperListRef names;
    if (!QVProperListCreateMutable(names.Out())) return false;
    const QVScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.exported_definition_count; ++i) {
        const QVScriptExportedDefinition& entry = record.exported_definitions[i];
        if (entry.index < record.definition_count &&
            record.definitions[entry.index]->kind == kind &&
            !QVProperListPushElementOntoBack(names, entry.name))
            return false;
    }
    return names.HandTo(QVProperListCopyAndRelease, r_names);
}

// The export of that kind in a usable module, found caselessly; nothing is raised.
QVScriptDefinition* UsableExport(QVScriptModule* module, QVNameRef name, uint32_t kind) {
    QVScriptDefinition* definition = nullptr;
    if (!QVScriptIsModuleUsable(module)) return nullptr;
    switch (kind) {
        case kQVScriptDefinitionKindConstant:
            return QVScriptLookupConstantDefinitionInModule(module, name, definition) ? definition
                                                                                      : nullptr;
        case kQVScriptDefinitionKindProperty:
            return QVScriptLookupPropertyDefinitionInModule(module, name, definition) ? definition
                                                                                      : nullptr;
        case kQVScriptDefinitionKindEvent:
            return QVScriptLookupEventDefinitionInModule(module, name, definition) ? definition
                                                                                   : nullptr;
        default:
            return QVScriptLookupHandlerDefinitionInModule(module, name, definition) ? definition
                                                                                     : nullptr;
    }
}

QVTypeInfoRef TypeOf(QVScriptModule* module, uint32_t type) {
    return module->record.types[type]->typeinfo;
}

// A property accessor's type: the variable's, or the getter's result, the setter's first
// parameter.
QVTypeInfoRef AccessorType(QVScriptModule* module, uint32_t accessor, bool getter) {
    if (accessor == 0) return nullptr;
    const QVScriptDefinition& d = *module->record.definitions[accessor - 1];
    if (d.kind == kQVScriptDefinitionKindVariable) return TypeOf(module, d.type);
    QVTypeInfoRef signature = TypeOf(module, d.type);
    if (getter) return QVHandlerTypeInfoGetReturnType(signature);
    if (QVHandlerTypeInfoGetParameterCount(signature) == 0) return nullptr;
    return QVHandlerTypeInfoGetParameterType(signature, 0);
}

// ---- Interface text ----

std::string Utf8(QVStringRef text) {
    char* bytes = nullptr;
    size_t count = 0;
    if (text == nullptr || !QVStringConvertToUTF8(text, bytes, count)) return std::string();
    std::string result(bytes, count);
    QVMemoryDeallocate(bytes);
    return result;
}

std::string Utf8(QVNameRef name) {
    return Utf8(QVNameGetString(name));
}

class InterfaceWriter {
public:
    InterfaceWriter(QVStreamRef stream, QVScriptModule* module)
        : m_stream(stream), m_module(module), m_record(module->record) {}

    void Write() {
        Line(0, "import module " + Utf8(m_record.name));
        for (uint32_t i = 0; i < m_record.dependency_count; ++i)
            if (!QVStringIsEqualToCString(QVNameGetString(m_record.dependencies[i].name),
                                          "__builtin__", kQVStringCompareCaseless))
                Line(1, "use " + Utf8(m_record.dependencies[i].name));
        for (uint32_t i = 0; i < m_record.exported_definition_count; ++i) {
            const QVScriptExportedDefinition& entry = m_record.exported_definitions[i];
            if (entry.index < m_record.definition_count)
                Export(Utf8(entry.name), *m_record.definitions[entry.index]);
        }
        Line(0, "end module");
    }

private:
    void Line(uint32_t level, const std::string& text) {
        std::string line(level * 2 > 10 ? 10 : level * 2, ' ');
        line += text;
        line += '\n';
        (void)QVStreamWrite(m_stream, line.data(), line.size());
    }

    void Export(const std::string& name, const QVScriptDefinition& d) {
        switch (d.kind) {
            case kQVScriptDefinitionKindType:
                TypeDefinition(name, d.type);
                break;
            case kQVScriptDefinitionKindConstant:
                Line(1, "constant " + name);
                break;
            case kQVScriptDefinitionKindVariable:
                Line(1, "variable " + name + " as " + TypeText(d.type));
                break;
            case kQVScriptDefinitionKindHandler:
                Line(1, std::string((d.attributes & kQVScriptHandlerAttributeUnsafe) != 0
                                        ? "unsafe handler "
                                        : "handler ") +
                            name + TypeText(d.type));
                break;
            case kQVScriptDefinitionKindForeignHandler:
                Line(1, "foreign handler " + name + TypeText(d.type));
                break;
            default:
                break;
        }
    }

    void TypeDefinition(const std::string& name, uint32_t type) {
        // A module that is not usable may name a type it does not have.
        if (type >= m_record.type_count) return Line(1, "type " + name + " is any");
        const QVScriptType& t = *m_record.types[type];
        switch (t.kind) {
            case kQVScriptTypeKindForeign:
                Line(1, "foreign type " + name);
                break;
            case kQVScriptTypeKindHandler:
                Line(1, "handler type " + name + TypeText(type));
                break;
            case kQVScriptTypeKindForeignHandler:
                Line(1, "foreign handler type " + name + TypeText(type));
                break;
            case kQVScriptTypeKindRecord:
                Line(1, "record type " + name);
                for (uint32_t i = 0; i < t.field_count; ++i)
                    Line(2, Utf8(t.fields[i].name) + " as " + TypeText(t.fields[i].type));
                Line(1, "end type");
                break;
            default:
                Line(1, "type " + name + " is " + TypeText(type));
                break;
        }
    }

    std::string TypeText(uint32_t type, uint32_t depth = 0) {
        // Indices were checked when the module was made usable; an unusable one may be bad.
        if (type >= m_record.type_count || depth > 64) return "any";
        const QVScriptType& t = *m_record.types[type];
        switch (t.kind) {
            case kQVScriptTypeKindDefined: {
                if (t.index >= m_record.definition_count) return "any";
                const QVScriptDefinition& d = *m_record.definitions[t.index];
                QVNameRef name = QVScriptGetDefinitionName(m_module, t.index);
                if (d.kind == kQVScriptDefinitionKindExternal &&
                    d.index < m_record.imported_definition_count)
                    name = m_record.imported_definitions[d.index].name;
                if (QVStringIsEqualToCString(QVNameGetString(name), "undefined",
                                             kQVStringCompareCaseless))
                    return "nothing";
                return Utf8(name);
            }
            case kQVScriptTypeKindOptional:
                return "optional " + TypeText(t.index, depth + 1);
            case kQVScriptTypeKindHandler:
            case kQVScriptTypeKindForeignHandler: {
                std::string text = "(";
                for (uint32_t i = 0; i < t.parameter_count; ++i) {
                    static const char* const kModes[] = {"in", "out", "inout"};
                    uint32_t mode = t.parameters[i].mode;
                    if (i != 0) text += ", ";
                    text += mode < 3 ? kModes[mode] : "in";
                    text += ' ';
                    if (i < t.parameter_name_count) text += Utf8(t.parameter_names[i]);
                    text += " as " + TypeText(t.parameters[i].type, depth + 1);
                }
                std::string result = TypeText(t.return_type, depth + 1);
                if (result == "nothing" || result == "undefined") return text + ") returns nothing";
                return text + ") returns " + result;
            }
            case kQVScriptTypeKindForeign:
                return Utf8(t.binding);
            default:
                return "record";
        }
    }

    QVStreamRef m_stream;
    QVScriptModule* m_module;
    const QVScriptModuleRecord& m_record;
};

}  // namespace

extern "C" {

const char* QVScriptDescribeDefinitionKind(uint32_t kind) {
    static const char* const kWords[] = {"unknown",  "external", "type",    "constant",
                                         "variable", "handler",  "handler", "property",
                                         "event",    "syntax",   "group"};
    return kind < sizeof kWords / sizeof kWords[0] ? kWords[kind] : "unknown";
}

bool QVScriptListDependencyNamesOfModule(QVScriptModule* module, QVProperListRef& r_names) {
    QVAutoProperListRef names;
    if (!QVProperListCreateMutable(names.Out())) return false;
    for (uint32_t i = 0; i < module->record.dependency_count; ++i)
        if (!QVProperListPushElementOntoBack(names, module->record.dependencies[i].name))
            return false;
    return names.HandTo(QVProperListCopyAndRelease, r_names);
}

bool QVScriptListConstantNamesOfModule(QVScriptModule* module, QVProperListRef& r_names) {
    return ListExported(module, kQVScriptDefinitionKindConstant, r_names);
}

bool QVScriptListPropertyNamesOfModule(QVScriptModule* module, QVProperListRef& r_names) {
    return ListExported(module, kQVScriptDefinitionKindProperty, r_names);
}

bool QVScriptListEventNamesOfModule(QVScriptModule* module, QVProperListRef& r_names) {
    return ListExported(module, kQVScriptDefinitionKindEvent, r_names);
}

bool QVScriptListHandlerNamesOfModule(QVScriptModule* module, QVProperListRef& r_names) {
    return ListExported(module, kQVScriptDefinitionKindHandler, r_names);
}

bool QVScriptQueryConstantOfModule(QVScriptModule* module, QVNameRef name, QVValueRef& r_value) {
    QVScriptDefinition* d = UsableExport(module, name, kQVScriptDefinitionKindConstant);
    if (d == nullptr) return false;
    r_value = module->record.values[d->index];
    return true;
}

bool QVScriptQueryPropertyOfModule(QVScriptModule* module, QVNameRef name, QVTypeInfoRef& r_getter,
                                   QVTypeInfoRef& r_setter) {
    QVScriptDefinition* d = UsableExport(module, name, kQVScriptDefinitionKindProperty);
    if (d == nullptr) return false;
    r_getter = AccessorType(module, d->getter, true);
    r_setter = AccessorType(module, d->setter, false);
    return true;
}

bool QVScriptQueryEventOfModule(QVScriptModule* module, QVNameRef name,
                                QVTypeInfoRef& r_signature) {
    QVScriptDefinition* d = UsableExport(module, name, kQVScriptDefinitionKindEvent);
    if (d == nullptr) return false;
    r_signature = TypeOf(module, d->type);
    return true;
}

bool QVScriptQueryHandlerSignatureOfModule(QVScriptModule* module, QVNameRef name,
                                           QVTypeInfoRef& r_signature) {
    QVScriptDefinition* d = UsableExport(module, name, kQVScriptDefinitionKindHandler);
    if (d == nullptr) return false;
    r_signature = TypeOf(module, d->type);
    return true;
}

bool QVScriptListHandlerParameterNamesOfModule(QVScriptModule* module, QVNameRef name,
                                               QVProperListRef& r_names) {
    QVScriptDefinition* d = UsableExport(module, name, kQVScriptDefinitionKindHandler);
    if (d == nullptr) return false;
    const QVScriptType& signature = *module->record.types[d->type];
    QVAutoProperListRef names;
    if (!QVProperListCreateMutable(names.Out())) return false;
    for (uint32_t i = 0; i < signature.parameter_count; ++i) {
        QVNameRef each =
            i < signature.parameter_name_count ? signature.parameter_names[i] : kQVEmptyName;
        if (!QVProperListPushElementOntoBack(names, each)) return false;
    }
    return names.HandTo(QVProperListCopyAndRelease, r_names);
}

void QVScriptWriteInterfaceOfModule(QVStreamRef stream, QVScriptModule* module) {
    InterfaceWriter(stream, module).Write();
}

}  // extern "C"
