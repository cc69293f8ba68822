// A script object stand-in for running handlers before the object model exists: it holds a
// compiled script and an owner, runs the handler a message names and passes what it does not
// handle to its owner. The fixture compiles scripts into such objects, sends them messages and
// collects what the scripts put into the message box.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/objects/object.h"
#include "engine/script/debugger.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "exec_fixture.h"
#include "tests/engine/objects/test_object.h"

class ScriptObject : public QVTestObject {
public:
    explicit ScriptObject(QVObject* owner = nullptr) : owner_(owner) {}

    bool Compile(const char* script, bool tag_mode = false) {
        QVStringRef text = nullptr;
        if (!QVStringCreateWithBytes(script, std::char_traits<char>::length(script),
                                     kQVStringEncodingUTF8, false, text))
            return false;
        bool parsed = handlers.ParseString(this, text, tag_mode);
        QVValueRelease(text);
        return parsed;
    }

    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override {
        ++messages;
        uint32_t status = kQVExecStatusNotHandled;
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) == kQVExecStatusNormal &&
            !handler->IsPrivate())
            status = RunHandler(handler, parameters);
        if (passing != nullptr && owner_ != nullptr &&
            (status == kQVExecStatusPass || status == kQVExecStatusNotHandled)) {
            uint32_t owner_status = owner_->HandleMessage(kind, name, parameters, passing);
            // A pass followed by nobody handling stays a pass.
            status = status == kQVExecStatusPass && owner_status == kQVExecStatusNotHandled
                         ? uint32_t(kQVExecStatusPass)
                         : owner_status;
        }
        return status;
    }

    QVHandlerList handlers;
    int messages = 0;

private:
    QVObject* owner_;
};

class ScriptRunTest : public ExecTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        s_output.clear();
        gQVMessageBoxObserver = [](QVExecContext&, QVStringRef text) {
            s_output += Utf8(text);
            s_output += '\n';
        };
        gQVExitAll = false;
    }
    void TearDown() override {
        gQVMessageBoxObserver = nullptr;
        ExecTest::TearDown();
    }

    // Compiles the script into the object, failing the test with the parse errors.
    void Compile(ScriptObject& object, const char* script) {
        ASSERT_TRUE(object.Compile(script)) << ErrorText(*gQVParseErrors);
    }

    // A parameter list of texts; the caller deletes it.
    static QVParameter* Parameters(std::initializer_list<const char*> values) {
        QVParameter* first = nullptr;
        QVParameter** tail = &first;
        for (const char* value : values) {
            auto parameter = new QVParameter;
            Owned<QVStringRef> text;
            EXPECT_TRUE(QVStringCreateWithCString(value, text.out()));
            parameter->SetValueRef(text);
            *tail = parameter;
            tail = &parameter->next;
        }
        return first;
    }

    // Sends a message (or a function call) with text parameters and answers its status.
    static uint32_t Send(QVObject& object, const char* name,
                         std::initializer_list<const char*> values = {},
                         uint32_t kind = kQVHandlerKindMessage) {
        QVParameter* parameters = Parameters(values);
        uint32_t status = object.HandleMessage(kind, QVNAME(name), parameters, &object);
        QVParameterListDelete(parameters);
        return status;
    }

    // The text of "the result".
    static std::string Result() {
        QVExecContext context;
        Owned<QVStringRef> text;
        if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.out()))
            return "<no text>";
        return Utf8(text);
    }

    // Compiles a script with one handler "test" around the lines and runs it; answers the
    // message-box output, or the errors after "error:".
    std::string Run(const std::string& lines) {
        ScriptObject object;
        std::string script = "on test\n" + lines + "\nend test\n";
        if (!object.Compile(script.c_str())) return "parse:" + ErrorText(*gQVParseErrors);
        s_output.clear();
        gQVExecErrors->Clear();
        if (Send(object, "test") != kQVExecStatusNormal) return "error:" + Errors();
        return s_output;
    }

    static std::string Output() { return s_output; }

    static inline std::string s_output;
};
