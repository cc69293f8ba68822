// The script-running targets: the engine open once for the process in secure mode (a fuzzed
// script touches no file, process or network), one object holding the compiled script, and a
// watchdog that raises the abort request when a run outlasts its time, so loops end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/security.h"
#include "engine/script/statement.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/system/system.h"
#include "fuzz/fuzz_input.h"

inline void FuzzStartEngine() {
    FuzzStartFoundation();
    static const bool started =
        QVSInitialize() && QVSystemServicesStart() && QVEngineOpen(0, nullptr, nullptr);
    if (!started) std::abort();
    QVSecurityForbidAll();
}

// Raises the abort request once a run has taken its time; the run's end disarms it.
class FuzzWatchdog {
public:
    FuzzWatchdog() : thread_([this] { Watch(); }) {}
    ~FuzzWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void Arm(std::chrono::milliseconds limit) {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + limit;
        armed_ = true;
        wake_.notify_one();
    }
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (!armed_) {
                wake_.wait(lock);
            } else if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_) {
                QVExecRequestAbort();
                armed_ = false;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class FuzzScriptObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        QVHandler* handler;
        if (handlers->FindHandler(kind, name, handler) != kQVExecStatusNormal ||
            handler->IsPrivate())
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }

    QVHandlerList* handlers = new QVHandlerList;
    ~FuzzScriptObject() override { handlers->Release(); }
};

// Compiles the script and sends the handler's message with the texts as parameters, under the
// watchdog: as a function call when the script defines the name as a function only, as
// scriptrun does.
inline void FuzzRunScript(const std::u16string& script, const std::u16string& handler_name,
                          const std::vector<std::u16string>& arguments) {
    static FuzzWatchdog watchdog;
    gQVParseErrors->Clear();
    gQVExecErrors->Clear();
    FuzzScriptObject object;
    QVAutoStringRef text, name_text;
    QVAutoNameRef name;
    if (QVStringCreateWithChars(script.data(), script.size(), text.Out()) &&
        object.handlers->ParseString(&object, text) &&
        QVStringCreateWithChars(handler_name.data(), handler_name.size(), name_text.Out()) &&
        QVNameCreate(name_text, name.Out())) {
        QVParameter* first = nullptr;
        QVParameter** tail = &first;
        for (const std::u16string& argument : arguments) {
            QVAutoStringRef value;
            if (!QVStringCreateWithChars(argument.data(), argument.size(), value.Out())) break;
            auto parameter = new QVParameter;
            parameter->SetValueRef(value);
            *tail = parameter;
            tail = &parameter->next;
        }
        QVHandler* handler;
        bool is_function = object.handlers->FindHandler(kQVHandlerKindFunction, name, handler) ==
                               kQVExecStatusNormal &&
                           !object.handlers->HasHandler(kQVHandlerKindMessage, name);
        watchdog.Arm(std::chrono::milliseconds(250));
        object.HandleMessage(is_function ? kQVHandlerKindFunction : kQVHandlerKindMessage, name,
                             first, &object);
        watchdog.Disarm();
        QVParameterListDelete(first);
    }
    QVExecClearAbort();
    gQVParseErrors->Clear();
    gQVExecErrors->Clear();
    QVErrorReset();
}
