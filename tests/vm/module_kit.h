// A module under construction that uses "__builtin__" for its types, and the running of its
// handlers: what the instance and interpreter tests share.
#pragma once

#include <string>
#include <vector>

#include "foundation/number.h"
#include "tests/vm/machine_fixture.h"

enum : uint32_t { kIn = 0, kOut = 1, kInOut = 2 };

struct QVTestKit {
    QVTestModuleBuilder b;
    uint32_t builtin;
    // Type indices of the built-in types.
    uint32_t any, number, string, boolean, undefined, bool_, uint;
    // "optional any": what takes and gives null too (null does not conform to any).
    uint32_t opt;

    explicit QVTestKit(const std::string& name, uint32_t kind = 0) : b(name, kind) {
        builtin = b.Dependency("__builtin__");
        any = Builtin("any");
        number = Builtin("number");
        string = Builtin("string");
        boolean = Builtin("boolean");
        undefined = Builtin("undefined");
        bool_ = Builtin("bool");
        uint = Builtin("uint");
        opt = b.OptionalType(any);
    }

    uint32_t Builtin(const std::string& type) {
        return b.DefinedType(b.External(b.Import(builtin, kQVTestDefType, type), type));
    }

    // An exported handler of that signature and code; locals are typed registers after the
    // parameters.
    uint32_t Handler(const std::string& name, const std::vector<QVTestParameter>& parameters,
                     uint32_t result, const QVTestCode& code,
                     std::vector<std::pair<uint32_t, std::string>> locals = {},
                     bool exported = true) {
        uint32_t handler = b.Handler(b.HandlerType(parameters, result), code.Bytes(), name, locals);
        if (exported) b.Export(name, handler);
        return handler;
    }

    uint32_t Constant(const QVTestValue& value, const std::string& name = "") {
        return b.Constant(b.Value(value), name);
    }
};

class RunTest : public MachineTest {
protected:
    // Reads the module and makes it usable; null after a failed assertion.
    QVScriptModule* Load(const QVTestKit& kit) {
        std::string message;
        QVScriptModule* module = Read(kit.b.Bytes(), &message);
        EXPECT_NE(module, nullptr) << message;
        if (module == nullptr) return nullptr;
        std::string usable = MakeUsable(module);
        EXPECT_EQ(usable, "");
        return usable.empty() ? module : nullptr;
    }

    // The module's instance, released when the test ends.
    QVScriptInstance* InstanceOf(QVScriptModule* module) {
        QVScriptInstance* instance = nullptr;
        if (module == nullptr || !QVScriptCreateInstanceOfModule(module, instance)) return nullptr;
        instances_.push_back(instance);
        return instance;
    }

    void TearDown() override {
        for (QVScriptInstance* instance : instances_)
            QVScriptReleaseInstance(instance);
        instances_.clear();
        MachineTest::TearDown();
    }

    // What a call gave: the result, or the error's message and its trace.
    struct Outcome {
        bool ok = false;
        std::string result;
        std::string error;
        std::vector<std::string> trace;
        std::vector<std::string> arguments;
    };

    // A value as short text: numbers in decimal, strings quoted, and the rest by kind.
    static std::string Show(QVValueRef value) {
        if (value == nullptr) return "unassigned";
        switch (QVValueGetTypeCode(value)) {
            case kQVValueTypeCodeNull:
                return "null";
            case kQVValueTypeCodeBoolean:
                return value == kQVTrue ? "true" : "false";
            case kQVValueTypeCodeNumber: {
                auto number = static_cast<QVNumberRef>(value);
                if (QVNumberIsInteger(number))
                    return std::to_string(QVNumberFetchAsInteger(number));
                return std::to_string(QVNumberFetchAsReal(number));
            }
            case kQVValueTypeCodeString:
                return "\"" + Text(static_cast<QVStringRef>(value)) + "\"";
            case kQVValueTypeCodeName:
                return "'" + Text(static_cast<QVNameRef>(value)) + "'";
            default: {
                QVAutoStringRef text;
                if (!QVValueCopyDescription(value, text.Out())) return "?";
                return "<" + Text(text) + ">";
            }
        }
    }

    static Outcome Finish(bool ok, QVValueRef result, std::vector<QVValueRef>& arguments) {
        Outcome outcome;
        outcome.ok = ok;
        if (ok) {
            outcome.result = Show(result);
        } else {
            QVAutoErrorRef error;
            if (QVErrorCatch(error.Out())) {
                outcome.error = Text(QVErrorGetMessage(error));
                for (uint32_t i = 0; i < QVErrorGetDepth(error); ++i)
                    outcome.trace.push_back(
                        Text(static_cast<QVNameRef>(QVErrorGetTargetAtLevel(error, i))) + ":" +
                        std::to_string(QVErrorGetRowAtLevel(error, i)) + ":" +
                        std::to_string(QVErrorGetColumnAtLevel(error, i)));
            } else {
                outcome.error = "failed without an error";
            }
        }
        QVValueRelease(result);
        for (QVValueRef& argument : arguments) {
            outcome.arguments.push_back(Show(argument));
            QVValueRelease(argument);
        }
        return outcome;
    }

    // Calls the exported handler with the arguments (references taken over).
    Outcome Call(QVScriptInstance* instance, const char* handler,
                 std::vector<QVValueRef> arguments = {}) {
        QVValueRef result = nullptr;
        if (instance == nullptr) return Finish(false, result, arguments);
        bool ok = QVScriptCallHandlerOfInstance(instance, Name(handler), arguments.data(),
                                                uint32_t(arguments.size()), &result);
        return Finish(ok, result, arguments);
    }

    static QVValueRef Number(int32_t n) {
        QVNumberRef number = nullptr;
        if (!QVNumberCreateWithInteger(n, number)) return nullptr;
        return number;
    }
    static QVValueRef String(const char* text) {
        QVStringRef string = nullptr;
        if (!QVStringCreateWithCString(text, string)) return nullptr;
        return string;
    }

    std::vector<QVScriptInstance*> instances_;
};
