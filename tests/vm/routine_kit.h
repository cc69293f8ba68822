// Calls the routines of the built-in modules as builder code does: a module made for the call
// imports the routine by name from its module and passes its own parameters on, and the
// outcome shows what the routine wrote to its out and inout parameters.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/typeinfo.h"
#include "tests/vm/module_kit.h"

// An argument of a call, made when the call runs.
struct QVTestArgument {
    // The kind decides which field counts: number holds booleans as 1 or 0, integers and reals,
    // text holds both texts and raw bytes, and elements holds list items or keys and values in
    // turn. A double holds each 32-bit integer exactly, so nothing is lost on the way back.
    enum Kind { kNull, kBoolean, kInteger, kReal, kText, kBytes, kList, kArray } kind = kNull;
    double number = 0;
    std::string text;
    std::vector<QVTestArgument> elements;

    // These builders fill the fields by position, so the order kind, number, text, elements must
    // not change without changing them all.
    static QVTestArgument Boolean(bool b) { return {kBoolean, b ? 1.0 : 0.0, "", {}}; }
    static QVTestArgument Int(int32_t n) { return {kInteger, double(n), "", {}}; }
    static QVTestArgument Real(double d) { return {kReal, d, "", {}}; }
    static QVTestArgument Text(std::string s) { return {kText, 0, std::move(s), {}}; }
    static QVTestArgument Bytes(std::string b) { return {kBytes, 0, std::move(b), {}}; }
    static QVTestArgument List(std::vector<QVTestArgument> e) {
        return {kList, 0, "", std::move(e)};
    }
    static QVTestArgument Null() { return {}; }
    // Keys and values in turn; the keys are texts.
    static QVTestArgument Array(std::vector<QVTestArgument> e) {
        return {kArray, 0, "", std::move(e)};
    }

    // Hands the caller a reference to release, or null when the value could not be made.
    QVValueRef Make() const {
        switch (kind) {
            case kBoolean:
                return QVValueRetain(number != 0 ? kQVTrue : kQVFalse);
            case kInteger: {
                QVNumberRef n = nullptr;
                return QVNumberCreateWithInteger(int32_t(number), n) ? n : nullptr;
            }
            case kReal: {
                QVNumberRef n = nullptr;
                return QVNumberCreateWithReal(number, n) ? n : nullptr;
            }
            case kText: {
                QVStringRef s = nullptr;
                return QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8,
                                               false, s)
                           ? s
                           : nullptr;
            }
            case kBytes: {
                QVDataRef d = nullptr;
                // Pointer and size are passed apart, so zero bytes within the text are kept.
                return QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(text.data()),
                                             uint32_t(text.size()), d)
                           ? d
                           : nullptr;
            }
            case kList: {
                std::vector<QVValueRef> values;
                for (const QVTestArgument& e : elements)
                    values.push_back(e.Make());
                QVProperListRef list = nullptr;
                bool made = QVProperListCreate(values.data(), uint32_t(values.size()), list);
                // The references made for the elements are given up here whether or not the list
                // was made.
                for (QVValueRef v : values)
                    QVValueRelease(v);
                return made ? list : nullptr;
            }
            case kArray: {
                QVArrayRef array = nullptr;
                if (!QVArrayCreateMutable(array)) return nullptr;
                // Takes the elements two at a time; the bound leaves out a last key without a
                // value. With three elements the loop runs once, for the pair at 0 and 1.
                for (size_t i = 0; i + 1 < elements.size(); i += 2) {
                    QVNameRef key = nullptr;
                    QVValueRef text = elements[i].Make();
                    QVValueRef value = elements[i + 1].Make();
                    bool stored = QVNameCreate(static_cast<QVStringRef>(text), key) &&
                                  QVArrayStoreValue(array, true, key, value);
                    QVValueRelease(key);
                    QVValueRelease(text);
                    QVValueRelease(value);
                    if (!stored) break;
                }
                QVArrayRef finished = nullptr;
                // The array is built in its mutable form and returned as a finished copy; this
                // call also gives up the mutable one.
                return QVArrayCopyAndRelease(array, finished) ? finished : nullptr;
            }
            case kNull:
                break;
        }
        return QVValueRetain(kQVNull);
    }
};

class RoutineTest : public RunTest {
protected:
    // The routine's outcome: "NAME=VALUE" for each out and inout parameter and "result=VALUE"
    // for a result, separated by spaces; or "error: MESSAGE".
    // Parameters the arguments leave out (the out parameters, usually) hold nothing.
    std::string CallRoutine(const char* module_name, const char* routine,
                            std::vector<QVTestArgument> arguments) {
        QVScriptModule* owner = nullptr;
        QVScriptDefinition* definition = nullptr;
        if (!QVScriptLookupModule(Name(module_name), owner) ||
            !QVScriptLookupDefinitionInModule(owner, Name(routine), definition))
            return "no routine";
        const QVScriptType& type = *owner->record.types[definition->type];
        QVTypeInfoRef signature = type.typeinfo;
        // Fills up to the routine's own parameter count, so a routine with one in and one out
        // parameter, called with one argument, gets null for the second.
        while (arguments.size() < QVHandlerTypeInfoGetParameterCount(signature))
            arguments.push_back(QVTestArgument::Null());
        uint32_t count = uint32_t(arguments.size());
        // The machine refuses a module whose name is already loaded, so the call counter makes the
        // name differ from those of earlier calls in the same test.
        QVTestKit kit("com.example.routine" + std::to_string(calls_++));
        uint32_t dependency = kit.b.Dependency(module_name);
        uint32_t imported =
            kit.b.External(kit.b.Import(dependency, kQVTestDefHandler, routine), routine);
        std::vector<QVTestParameter> parameters;
        // The called handler comes first, then the register for the result, then the arguments.
        // The parameters take registers 0 to count - 1 and the result the next one, so two
        // arguments give imported, 2, 0, 1 and the handler returns register 2.
        std::vector<uint32_t> operands = {imported, count};
        for (uint32_t i = 0; i < count; ++i) {
            // All parameters are declared inout, whatever their mode in the routine, so that what
            // the routine writes travels back through this handler into values.
            parameters.push_back({kInOut, kit.opt, "p" + std::to_string(i)});
            operands.push_back(i);
        }
        QVTestCode code;
        std::vector<QVTestCode::Operand> list;
        for (uint32_t o : operands)
            list.push_back({o, false});
        code.Op(6, list).Return(count);
        kit.Handler("Run", parameters, kit.opt, code);
        QVScriptInstance* instance = InstanceOf(Load(kit));
        if (instance == nullptr) return "not loaded";
        std::vector<QVValueRef> values;
        for (const QVTestArgument& a : arguments)
            values.push_back(a.Make());
        QVValueRef result = nullptr;
        // The call may replace entries of values with what the routine wrote. The loop at the end
        // therefore releases the entries as they stand after the call.
        bool ok =
            QVScriptCallHandlerOfInstance(instance, Name("Run"), values.data(), count, &result);
        std::string shown;
        if (!ok) {
            shown = "error: " + PendingMessage();
        } else {
            for (uint32_t i = 0; i < count && i < QVHandlerTypeInfoGetParameterCount(signature);
                 ++i) {
                // An in parameter cannot carry anything back, so it is left out of the text. A
                // routine without out or inout parameters that returns nothing thus gives an empty
                // string, which tests take as plain success.
                if (QVHandlerTypeInfoGetParameterMode(signature, i) == kQVHandlerTypeFieldModeIn)
                    continue;
                if (!shown.empty()) shown += " ";
                std::string name =
                    i < type.parameter_name_count ? Text(type.parameter_names[i]) : "";
                shown += name + "=" + Plain(values[i]);
            }
            // A missing result and the null value both count as no result.
            if (result != nullptr && result != kQVNull) {
                if (!shown.empty()) shown += " ";
                shown += "result=" + Plain(result);
            }
        }
        QVValueRelease(result);
        for (QVValueRef v : values)
            QVValueRelease(v);
        return shown;
    }

    // The shortest text that reads back as the double, with ".0" when it looks whole.
    static std::string RealText(double value) {
        if (std::isnan(value)) return "NaN";
        if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
        char text[40];
        // Whole numbers below 1e16 are printed in full, so 3 gives 3.0 and not 3, which would look
        // like an integer.
        if (value == std::trunc(value) && std::fabs(value) < 1e16) {
            std::snprintf(text, sizeof text, "%.1f", value);
            return text;
        }
        // Tries more digits until the text reads back as the same double; 17 are enough for any
        // double. For 0.1 the first try already fits.
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(text, sizeof text, "%.*g", precision, value);
            if (std::strtod(text, nullptr) == value) break;
        }
        std::string out = text;
        // A large whole number can still come out as bare digits: 12345678901234568 needs all 17
        // and is printed without an exponent, so the point is added here.
        if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
        return out;
    }

    // A value as short text, a foreign one as the plain value it stands for: integers plain,
    // reals with a point, strings quoted, data as hex in angle brackets.
    static std::string Plain(QVValueRef value) {
        // A null pointer means nothing was assigned, which is kept apart from the null value that
        // Show prints.
        if (value == nullptr) return "unassigned";
        switch (QVValueGetTypeCode(value)) {
            case kQVValueTypeCodeNumber: {
                auto number = static_cast<QVNumberRef>(value);
                if (QVNumberIsInteger(number))
                    return std::to_string(QVNumberFetchAsInteger(number));
                return RealText(QVNumberFetchAsReal(number));
            }
            case kQVValueTypeCodeData: {
                auto data = static_cast<QVDataRef>(value);
                std::string hex = "<";
                // Room for a space, two hex digits and the ending zero.
                char byte[4];
                for (uint32_t i = 0; i < QVDataGetLength(data); ++i) {
                    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : " %02x",
                                  QVDataGetBytePtr(data)[i]);
                    hex += byte;
                }
                return hex + ">";
            }
            case kQVValueTypeCodeArray: {
                auto array = static_cast<QVArrayRef>(value);
                std::string out = "{";
                uintptr_t position = 0;
                QVNameRef key;
                QVValueRef element;
                // While out holds just the opening brace its size is 1, so no comma is put before
                // the first element.
                while (QVArrayIterate(array, position, key, element))
                    out += (out.size() == 1 ? "" : ",") + Text(QVNameGetString(key)) + ":" +
                           Plain(element);
                return out + "}";
            }
            case kQVValueTypeCodeProperList: {
                auto list = static_cast<QVProperListRef>(value);
                std::string out = "[";
                for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
                    out += (i == 0 ? "" : ",") + Plain(QVProperListFetchElementAtIndex(list, i));
                return out + "]";
            }
            case kQVValueTypeCodeForeignValue: {
                QVResolvedTypeInfo resolved;
                if (!QVTypeInfoResolve(QVValueGetTypeInfo(value), resolved)) break;
                const QVForeignTypeDescriptor* d = QVForeignTypeInfoGetDescriptor(resolved.type);
                QVValueRef imported = nullptr;
                // A foreign value is turned into a plain one by its type's import function and
                // then shown by the same rules, so a foreign integer reads like an ordinary one. A
                // type without that function falls through to the question mark.
                if (d->doimport == nullptr ||
                    !d->doimport(d, QVForeignValueGetContentsPtr(value), false, imported))
                    break;
                std::string out = Plain(imported);
                QVValueRelease(imported);
                return out;
            }
            default:
                return Show(value);
        }
        // Reached when a foreign value could not be imported. The error is cleared so that it is
        // not taken for one raised by a later call.
        QVErrorReset();
        return "?";
    }

    // Googletest makes a new fixture object for each test, so the count starts at 0 again in every
    // test.
    uint32_t calls_ = 0;
};

// A case of a table: the routine, its arguments and what it gave.
struct QVRoutineCase {
    // The expected text has the form that CallRoutine returns, for example "Contents=<7a>" or a
    // text that begins with "error: ".
    const char* routine;
    std::vector<QVTestArgument> arguments;
    std::string expected;
};

// Short names keep tables of cases readable. They are inline because this header may be included
// by more than one source file of the same program.
inline QVTestArgument B(bool b) {
    return QVTestArgument::Boolean(b);
}
inline QVTestArgument I(int32_t n) {
    return QVTestArgument::Int(n);
}
inline QVTestArgument R(double d) {
    return QVTestArgument::Real(d);
}
inline QVTestArgument S(std::string s) {
    return QVTestArgument::Text(std::move(s));
}
inline QVTestArgument D(std::string bytes) {
    return QVTestArgument::Bytes(std::move(bytes));
}
inline QVTestArgument L(std::vector<QVTestArgument> elements) {
    return QVTestArgument::List(std::move(elements));
}
// Takes keys and values in turn, so A({S("k"), I(1)}) makes an array with the one key k.
inline QVTestArgument A(std::vector<QVTestArgument> keys_and_values) {
    return QVTestArgument::Array(std::move(keys_and_values));
}
inline QVTestArgument Nothing() {
    return QVTestArgument::Null();
}
