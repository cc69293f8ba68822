// Every machine test runs with the foundation, its system layer and the machine started, and
// reads its modules through the helpers here, which release them before the machine stops. The
// machine starts with the foundation's failing allocation armed, so that its start is among
// what the out-of-memory runs fail.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/string_convert.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/support/module_builder.h"
#include "vm/module.h"
#include "vm/script.h"

class MachineTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVScriptInitialize()) << PendingMessage();
    }
    void TearDown() override {
        modules_.Clear();
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

public:
    static std::string Text(QVStringRef text) {
        char* bytes = nullptr;
        size_t count = 0;
        if (text == nullptr || !QVStringConvertToUTF8(text, bytes, count)) return "";
        std::string result(bytes, count);
        QVMemoryDeallocate(bytes);
        return result;
    }
    static std::string Text(QVNameRef name) { return Text(QVNameGetString(name)); }

    // The pending error's message, which is taken out of the slot; "" when none is pending.
    static std::string PendingMessage() {
        QVAutoErrorRef error;
        if (!QVErrorCatch(error.Out())) return "";
        return Text(QVErrorGetMessage(error));
    }

    static QVNameRef Name(const char* text) { return QVNAME(text); }

protected:
    // Reads every module of the bytes into the test's modules; "" on success, else the message.
    std::string ReadAll(const QVTestBytes& bytes) {
        QVAutoDataRef data;
        if (!QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()))
            return "no memory";
        if (QVScriptCreateModulesFromData(data, modules_)) return "";
        std::string message = PendingMessage();
        return message.empty() ? "failed without an error" : message;
    }

    // Reads one module and answers it (kept until the test ends), or null with the message.
    QVScriptModule* Read(const QVTestBytes& bytes, std::string* r_message = nullptr) {
        uint32_t before = modules_.Count();
        std::string message = ReadAll(bytes);
        if (r_message != nullptr) *r_message = message;
        if (!message.empty() || modules_.Count() == before) return nullptr;
        return modules_[modules_.Count() - 1];
    }

    // "" when the module became usable, else the pending error's message.
    static std::string MakeUsable(QVScriptModule* module) {
        if (QVScriptEnsureModuleIsUsable(module)) return "";
        std::string message = PendingMessage();
        return message.empty() ? "failed without an error" : message;
    }

    QVAutoScriptModuleRefArray modules_;
};
