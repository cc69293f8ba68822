// Objects of any kind for the object model's tests: a kind, a type name, children walked in
// order, and a fake stack layer answering the stack questions from fields of the object.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/script/error_list.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/startup/engine.h"
#include "tests/engine/objects/test_object.h"
#include "tests/foundation/foundation_fixture.h"

class KindObject : public QVTestObject {
public:
    KindObject(uint32_t kind, const char* name = nullptr, uint32_t id = 0,
               KindObject* owner = nullptr)
        : kind_(kind) {
        if (name != nullptr) SetNameCString(name);
        id_ = id;
        if (owner != nullptr) {
            SetOwner(owner);
            owner->children.push_back(this);
        }
    }

    uint32_t GetType() const override { return kind_; }
    const char* GetTypeName() const override {
        switch (kind_) {
            case kQVObjectKindStack:
                return "stack";
            case kQVObjectKindCard:
                return "card";
            case kQVObjectKindGroup:
                return "group";
            case kQVObjectKindButton:
                return "button";
            case kQVObjectKindField:
                return "field";
            default:
                return QVObject::GetTypeName();
        }
    }
    QVObjectHandle* GetStackHandle() override {
        if (kind_ != kQVObjectKindStack) return QVObject::GetStackHandle();
        QVObjectHandle* handle = GetHandle();
        handle->Retain();
        return handle;
    }
    bool VisitSelf(QVObjectVisitor& visitor) override {
        switch (kind_) {
            case kQVObjectKindStack:
                return visitor.OnStack(this);
            case kQVObjectKindCard:
                return visitor.OnCard(this);
            case kQVObjectKindGroup:
                return visitor.OnGroup(this);
            case kQVObjectKindButton:
                return visitor.OnButton(this);
            case kQVObjectKindField:
                return visitor.OnField(this);
            default:
                return visitor.OnObject(this);
        }
    }
    // Every child in order, the last answer kept (a group's walk).
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override {
        bool result = true;
        for (KindObject* child : children)
            if (!(result = child->Visit(options, part_id, visitor))) break;
        return result;
    }
    uint32_t GetMinimumFileVersion() const override { return version; }
    // Whether an object below this one has the id.
    bool HoldsId(uint32_t id) const {
        for (KindObject* child : children)
            if (child->GetId() == id || child->HoldsId(id)) return true;
        return false;
    }

    void NativeLayerOpen() override { native_opens += 1; }
    void NativeLayerClose() override { native_closes += 1; }

    // What the fake stack layer answers for this object as a stack.
    bool hc_addressing = false;
    bool main_stack = false;
    const char* file_name = nullptr;
    uint32_t next_id = 0;
    bool scripts_locked = false;
    bool editing_background = false;

    std::vector<KindObject*> children;
    uint32_t version = kQVFileVersionOldest;
    int native_opens = 0;
    int native_closes = 0;

private:
    uint32_t kind_;
};

class ObjectModelTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        gQVStackCalls.uses_hc_addressing = [](QVObject* stack) {
            return static_cast<KindObject*>(stack)->hc_addressing;
        };
        gQVStackCalls.copy_file_name = [](QVObject* stack, QVStringRef& r_name) {
            const char* name = static_cast<KindObject*>(stack)->file_name;
            return name != nullptr &&
                   QVStringCreateWithNativeChars(name, std::strlen(name), r_name);
        };
        gQVStackCalls.is_main_stack = [](QVObject* stack) {
            return static_cast<KindObject*>(stack)->main_stack;
        };
        gQVStackCalls.allocate_object_id = [](QVObject* stack) {
            return ++static_cast<KindObject*>(stack)->next_id;
        };
        gQVStackCalls.shows_invisible_objects = [](QVObject*) { return false; };
        // These stacks show no cards.
        gQVStackCalls.get_current_card = [](QVObject*) -> QVObject* { return nullptr; };
        gQVStackCalls.find_card_by_id = [](QVObject*, uint32_t) -> QVObject* { return nullptr; };
        gQVStackCalls.is_unlocked = [](QVObject* stack) {
            return !static_cast<KindObject*>(stack)->scripts_locked;
        };
        gQVStackCalls.show_object_script = [](QVObject*, QVObject*, bool) {};
        // Scripts come from the objects themselves.
        gQVStackCalls.copy_object_script = [](QVObject*, QVObject*, QVDataRef&) { return false; };
        gQVStackCalls.is_editing_background = [](QVObject* stack) {
            return static_cast<KindObject*>(stack)->editing_background;
        };
        gQVStackCalls.claim_object_id = [](QVObject* stack, uint32_t id) {
            auto owner = static_cast<KindObject*>(stack);
            if (owner->next_id < id) {
                owner->next_id = id;
                return true;
            }
            return !owner->HoldsId(id);
        };
    }
    void TearDown() override {
        QVEngineClose();
        QVLayerCallsReset();
        // A reported error keeps later errors quiet until the next event; no event comes
        // between tests.
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }

public:
    static std::string Text(QVStringRef string) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            out += char(QVStringGetCharAtIndex(string, i));
        return out;
    }
};
