// Objects of any kind for the object model's tests: a kind, a type name, children walked in
// order, and, as a stack, a fake stack answering the model's questions from fields of the
// object.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/dispatcher.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/startup/engine.h"
#include "tests/engine/objects/test_object.h"
#include "tests/foundation/foundation_fixture.h"
#include "tests/support/native_theme_aside.h"

// Only an object of the stack kind is asked the stack's questions (QVAsStack).
class KindObject : public QVStackBase {
public:
    // The kind is set before the body runs, so the naming and owner calls below already meet an
    // object of the right type. The owner's list gets a plain pointer that nothing here takes out
    // again: keep children alive for as long as their owner is walked.
    KindObject(uint32_t kind, const char* name = nullptr, uint32_t id = 0,
               KindObject* owner = nullptr)
        : kind_(kind) {
        // A null name leaves the object unnamed. A name that can't be set is recorded as a test
        // failure, but construction goes on.
        if (name != nullptr) {
            EXPECT_TRUE(SetNameCString(name));
        }
        // Written straight to the field, so neither ClaimObjectId nor the owner's next_id hears of
        // it. With a child built as id 1 and next_id still 0, AllocateObjectId on the owner hands
        // out 1 as well; set next_id first in a test that mixes the two.
        id_ = id;
        if (owner != nullptr) {
            // Both links are made together: the owner for walks upward, the child list for
            // VisitChildren and HoldsId.
            SetOwner(owner);
            owner->children.push_back(this);
        }
    }

    uint32_t GetType() const override { return kind_; }
    // Names the same five kinds that VisitSelf tells apart; a kind added to one switch belongs in
    // the other too.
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
    // The handle goes out with a reference of its own, which the caller has to release. GetHandle
    // alone only lends the one the object holds.
    QVObjectHandle* GetStackHandle() override {
        if (kind_ != kQVObjectKindStack) return QVObject::GetStackHandle();
        QVObjectHandle* handle = GetHandle();
        handle->Retain();
        return handle;
    }
    // The kind given at construction picks the callback, not the C++ class. Even OnCard or
    // OnButton gets a KindObject here, so a visitor used with these objects must not cast to the
    // real card or button class.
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
        // An object without children answers true. The first false stops the walk and is returned:
        // with answers true, false, true the third child is not visited.
        bool result = true;
        for (KindObject* child : children)
            if (!(result = child->Visit(options, part_id, visitor))) break;
        return result;
    }
    uint32_t GetMinimumFileVersion() const override { return version; }
    // Whether an object below this one has the id.
    bool HoldsId(uint32_t id) const {
        // Searches depth first through all levels below. The object's own id is not compared, and
        // children built without an id match 0.
        for (KindObject* child : children)
            if (child->GetId() == id || child->HoldsId(id)) return true;
        return false;
    }

    // Only counted, without calling the base, so that a test can compare how often the layer was
    // opened and closed.
    void NativeLayerOpen() override { native_opens += 1; }
    void NativeLayerClose() override { native_closes += 1; }

    // ---- As a stack: its own answers from the fields below, and those of a stack that is no
    // stack of the stacks layer for the rest ----
    bool UsesHCAddressing() const override { return hc_addressing; }
    bool CopyFileName(QVStringRef& r_name) const override {
        // Without a file name the answer is false and r_name is left as it was; otherwise the
        // result is whether the string could be made.
        return file_name != nullptr &&
               QVStringCreateWithNativeChars(file_name, std::strlen(file_name), r_name);
    }
    bool IsMainStack() const override { return main_stack; }
    // Counts up before answering: a fresh stack gives 1 first, and one with next_id 10 gives 11.
    uint32_t AllocateObjectId() override { return ++next_id; }
    bool ShowsInvisibleObjects() const override { return false; }
    void AppendControl(QVControl*) override {}
    QVControl* RemoveControl(QVControl*) override { return nullptr; }
    // Refuses the card and leaves children alone; only the constructor fills that list.
    uint32_t AddCard(QVCard*) override { return kQVExecStatusNotHandled; }
    void RemoveCard(QVCard*) override {}
    QVObject* FindControlById(uint32_t, uint32_t, bool) override { return nullptr; }
    QVObject* GetCurrentCard() const override { return current_card; }
    uint32_t GetMode() const override { return 0; }
    // An id above the counter is taken without a search and raises it: with next_id 5, claiming 8
    // succeeds and the next allocated id is 9. An id at or below the counter, such as 3, is
    // granted only if no object below this one holds it.
    bool ClaimObjectId(uint32_t id) override {
        if (next_id < id) {
            next_id = id;
            return true;
        }
        return !HoldsId(id);
    }
    QVObject* FindCardById(uint32_t) override { return nullptr; }
    // Scripts come from the objects themselves.
    bool GetObjectScriptData(QVObject*, QVDataRef&) override { return false; }
    uint32_t GetEffectiveTool(QVObject*) override { return 1; }
    QVStackBase* FindStackByName(QVNameRef name) override {
        return QVAsStack(QVStackFindByNameFrom(nullptr, name));
    }
    QVObject* LookupCachedObject(uint32_t) override { return nullptr; }
    void CacheObject(QVObject*) override {}
    void UncacheObject(QVObject*) override {}
    QVStackBase* FindSubstackById(uint32_t) override { return nullptr; }
    QVObject* FindObjectByIdInFamily(uint32_t, uint32_t) override { return nullptr; }
    QVObject* FindObjectByNameInFamily(uint32_t, QVStringRef) override { return nullptr; }
    QVStackBase* FindStackById(uint32_t id) override {
        return QVAsStack(QVStackFindByIdFrom(nullptr, id));
    }
    QVStackBase* FindSubstack(QVStringRef) override { return nullptr; }
    QVObject* FindCardFiltered(uint32_t, QVStringRef, bool, QVObject*) override { return nullptr; }
    QVObject* FindBackgroundGroup(uint32_t, QVStringRef) override { return nullptr; }
    QVObject* FindClipAnywhere(uint32_t, uint32_t, QVStringRef) override { return nullptr; }
    uint32_t CountObjectsFiltered(uint32_t, uint32_t, bool, QVObject*) override { return 0; }
    void NoteBehaviorHolder() override {}
    QVStackBase* FindStackByNativeWindow(void*) override { return nullptr; }
    // The reverse of the field, so a stack counts as unlocked until a test sets scripts_locked.
    bool IsUnlocked() const override { return !scripts_locked; }
    void HideObjectScript(QVObject*) override {}
    void RevealObjectScript(QVObject*) override {}
    bool IsEditingBackground() const override { return editing_background; }
    bool SortCards(QVExecContext&, uint32_t, uint32_t, QVExpression*, bool) override {
        return false;
    }
    void ApplyToolCursor(bool) override {}
    uint32_t GetCardNumber(QVObject*) override { return 0; }
    void MoveCard(QVCard*, uint32_t) override {}
    QVObject* FindObjectByName(uint32_t, QVStringRef) override { return nullptr; }
    QVStackBase* GetSubstacks() const override { return nullptr; }
    // A stack without a window: nothing to redraw or show.
    void RequestRedraw(const QVRectangle&) override {}
    void RequestRedrawAll() override {}
    QVTileCache* GetRedrawTileCache() const override { return nullptr; }
    // Stack, window and device coordinates are all the same here. The point conversions below
    // return their input for the same reason, so change them together.
    QVGAffineTransform GetStackToDeviceTransform() const override {
        return QVGAffineTransformMakeIdentity();
    }
    QVGAffineTransform GetStackToWindowTransform() const override {
        return QVGAffineTransformMakeIdentity();
    }
    QVRectangle GetVisibleCardRect() const override { return {0, 0, 0, 0}; }
    bool ReshowAfterUnlock() override { return false; }
    void PushUpdates() override {}
    QVStackBase* FindFamilyStackByWindow(QVWindow*) override { return nullptr; }
    void ReadWindowRect() override {}
    QVWindow* GetInputWindow() const override { return nullptr; }
    bool IsWindowDisabled() const override { return false; }
    void QueueDestroyIfClosed() override {}
    void FocusObject(QVObject*) override {}
    QVPoint MapPointToStack(QVStackBase*, QVPoint point) const override { return point; }
    void NotifyToolChanged() override {}
    void ChooseMenuItemByKey(QVStringRef, uint32_t) override {}
    void ChooseMenuItemByRelease(uint16_t) override {}
    QVObject* FindMnemonicButton(uint32_t) const override { return nullptr; }
    QVObject* ResolveImageById(uint32_t) override { return nullptr; }
    void CancelQueuedDestroy() override {}
    QVPoint WindowToStackPoint(QVPoint point) const override { return point; }
    void TakeWindowPixelScale(float) override {}
    uint32_t MouseEnterWindow() override { return kQVExecStatusNotHandled; }
    void SetExternalIdleFunction(void (*)()) override {}

    // What this object answers as a stack.
    bool hc_addressing = false;
    bool main_stack = false;
    // Borrowed, not copied: the text must be null-terminated and outlive its use through
    // CopyFileName.
    const char* file_name = nullptr;
    // The highest id allocated or claimed so far, not the next free one.
    uint32_t next_id = 0;
    bool scripts_locked = false;
    bool editing_background = false;
    // These stacks show no cards unless a test gives one.
    QVObject* current_card = nullptr;

    // Not owned; the order of construction is the order of the walk.
    std::vector<KindObject*> children;
    // What GetMinimumFileVersion answers; raise it on one object to make that object need a newer
    // format.
    uint32_t version = kQVFileVersionOldest;
    int native_opens = 0;
    int native_closes = 0;

private:
    // Fixed for the object's life, since GetType, GetTypeName, VisitSelf and GetStackHandle all
    // branch on it.
    uint32_t kind_;
};

// Runs each test with the engine open, inside the foundation's own set-up and tear-down.
class ObjectModelTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        // A fatal assertion in the base's SetUp returns only from that function, so the failure
        // has to be asked for here before the engine is opened.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        SetNativeThemeAside();
    }
    void TearDown() override {
        // The reverse of SetUp: the engine closes while the foundation is still up. GoogleTest
        // also calls TearDown after a fatal failure in SetUp, so this can run when the engine did
        // not open.
        QVEngineClose();
        QVLayerCallsReset();
        // A reported error keeps later errors quiet until the next event; no event comes
        // between tests.
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }

public:
    // Narrows each character to one byte, so it suits ASCII text only: a code of 0x141 would come
    // out as "A".
    static std::string Text(QVStringRef string) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            out += char(QVStringGetCharAtIndex(string, i));
        return out;
    }
};
