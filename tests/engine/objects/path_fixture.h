// A small tree of objects for message-path tests: a root standing for the dispatcher (it offers
// what reaches it to the end of the path), a main stack, a card, a group and a button, with
// scripts that log into the global gLog, and stacks that find stacks by name and controls by
// id among the fixture's objects (as does the stack service from no stack).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/parent_script.h"
#include "engine/platform/display.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "engine/vm/extensions.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/watched_stack.h"

// A handler of the message that logs the word, then passes when asked.
inline std::string LogHandler(const char* message, const char* word, bool pass = false,
                              const char* kind = "on") {
    std::string text =
        std::string(kind) + " " + message + "\n  global gLog\n  put \"" + word + " \" after gLog\n";
    if (pass) text += std::string("  pass ") + message + "\n";
    return text + "end " + message + "\n";
}

class RootObject : public KindObject {
public:
    RootObject() : KindObject(kQVObjectKindBase, "dispatch") {}
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        return QVMessageSendAtPathEnd(&externals, kind, name, parameters, first_stack);
    }

    QVExternalRegistry externals;
    QVObject* first_stack = nullptr;
};

// The fixture's objects, which its stacks search.
inline std::vector<KindObject*>* gPathObjects = nullptr;

inline KindObject* FindPathStack(QVNameRef name) {
    for (KindObject* object : *gPathObjects)
        if (object->GetType() == kQVObjectKindStack && object->HasName(name)) return object;
    return nullptr;
}

class PathObject : public KindObject {
public:
    using KindObject::KindObject;
    QVStackBase* FindStackByName(QVNameRef name) override { return FindPathStack(name); }
    QVObject* FindControlById(uint32_t kind, uint32_t id, bool) override {
        for (KindObject* object : *gPathObjects) {
            QVObjectHandle* handle = object->GetStackHandle();
            bool in_stack = handle != nullptr && handle->Get() == this;
            if (handle != nullptr) handle->Release();
            if (in_stack && object->GetId() == id && object->GetType() == kind) return object;
        }
        return nullptr;
    }
};

// The stacks layer's service, but stacks by name are the fixture's.
class PathStackService : public ForwardingStackService {
public:
    QVStackBase* FindStackByName(QVNameRef name) override { return FindPathStack(name); }
};

class PathTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        gPathObjects = &objects_;
        QVDispatcherGet()->SetStackService(&service_);
        root_ = std::make_unique<RootObject>();
        stack_ = Make(kQVObjectKindStack, "Main", 0, root_.get());
        stack_->main_stack = true;
        root_->first_stack = stack_;
        card_ = Make(kQVObjectKindCard, "One", 1002, stack_);
        group_ = Make(kQVObjectKindGroup, "Grp", 1003, card_);
        button_ = Make(kQVObjectKindButton, "Go", 1004, group_);
    }
    void TearDown() override {
        // Objects go while the engine is open.
        for (size_t i = owned_.size(); i-- > 0;)
            owned_[i].reset();
        root_.reset();
        gQVExtensionsAnswerer = nullptr;
        if (QVDispatcherGet() != nullptr) QVDispatcherGet()->SetStackService(QVStacksGetService());
        gPathObjects = nullptr;
        ObjectModelTest::TearDown();
    }

    KindObject* Make(uint32_t kind, const char* name, uint32_t id, KindObject* owner) {
        owned_.push_back(std::make_unique<PathObject>(kind, name, id, owner));
        objects_.push_back(owned_.back().get());
        return owned_.back().get();
    }
    // Deletes an object now, as a stack's destructor deletes its controls.
    void Destroy(KindObject* object) {
        for (auto& owned : owned_)
            if (owned.get() == object) owned.reset();
        std::erase(objects_, object);
    }

    static void SetScript(QVObject* object, const std::string& script) {
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(script.c_str(), text.Out()));
        object->SetScriptString(text);
    }

    static std::string Log() {
        QVVariable* log;
        if (!QVVariableEnsureGlobal(QVNAME("gLog"), log)) return "?";
        QVValueRef value = log->GetValueRef();
        if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "";
        return Text(static_cast<QVStringRef>(value));
    }
    static void ClearLog() {
        QVVariable* log;
        if (QVVariableEnsureGlobal(QVNAME("gLog"), log)) log->ClearValue();
    }
    static std::string ExecErrors() {
        QVAutoStringRef text;
        if (!gQVExecErrors->CopyText(text.Out())) return "?";
        return Text(text);
    }

    PathStackService service_;
    std::unique_ptr<RootObject> root_;
    std::vector<std::unique_ptr<KindObject>> owned_;
    std::vector<KindObject*> objects_;
    KindObject* stack_ = nullptr;
    KindObject* card_ = nullptr;
    KindObject* group_ = nullptr;
    KindObject* button_ = nullptr;
};
