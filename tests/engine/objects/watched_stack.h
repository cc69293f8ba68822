// A stack whose answers to the model's redraw requests a test can watch or replace, and a stack
// service that forwards to the stacks layer's unless a test replaces a member.
#pragma once

#include <functional>

#include "engine/objects/stack_base.h"
#include "engine/stacks/protected_stack.h"
#include "engine/stacks/stack_service.h"

class WatchedStack : public QVProtectedStack {
public:
    // What every watched stack does: the watcher is told and the stack answers as ever, or the
    // replacement answers instead. Reset puts back the stack's own answers.
    static inline std::function<void(const QVRectangle&)> watch_redraw;
    static inline std::function<void(QVObject*)> replace_redraw_all;
    static inline std::function<QVTileCache*()> replace_tile_cache;
    static inline std::function<bool(QVObject*)> replace_reshow;
    static inline std::function<void(QVObject*)> replace_push;
    static void Reset() {
        watch_redraw = nullptr;
        replace_redraw_all = nullptr;
        replace_tile_cache = nullptr;
        replace_reshow = nullptr;
        replace_push = nullptr;
    }

    void RequestRedraw(const QVRectangle& rectangle) override {
        if (watch_redraw) watch_redraw(rectangle);
        QVProtectedStack::RequestRedraw(rectangle);
    }
    void RequestRedrawAll() override {
        if (replace_redraw_all) return replace_redraw_all(this);
        QVProtectedStack::RequestRedrawAll();
    }
    QVTileCache* GetRedrawTileCache() const override {
        return replace_tile_cache ? replace_tile_cache() : QVProtectedStack::GetRedrawTileCache();
    }
    bool ReshowAfterUnlock() override {
        return replace_reshow ? replace_reshow(this) : QVProtectedStack::ReshowAfterUnlock();
    }
    void PushUpdates() override {
        if (replace_push) return replace_push(this);
        QVProtectedStack::PushUpdates();
    }
};

class ForwardingStackService : public QVStackService {
public:
    QVStackBase* FindStackByName(QVNameRef name) override {
        return QVStacksGetService()->FindStackByName(name);
    }
    uint32_t LoadStackFile(QVStringRef path, QVObject*& r_stack) override {
        return QVStacksGetService()->LoadStackFile(path, r_stack);
    }
    void SetTooltipText(QVStringRef text) override { QVStacksGetService()->SetTooltipText(text); }
    bool CopyRecentCards(QVExecContext& context, uint32_t property, QVStringRef& r_list) override {
        return QVStacksGetService()->CopyRecentCards(context, property, r_list);
    }
    QVObject* NextOpenStack(QVObject* after) override {
        return QVStacksGetService()->NextOpenStack(after);
    }
    bool HandleAccelerator(uint32_t key) override {
        return QVStacksGetService()->HandleAccelerator(key);
    }
    void RestartIdle() override { QVStacksGetService()->RestartIdle(); }
    QVObject* GetFocusedStack() override { return QVStacksGetService()->GetFocusedStack(); }
    QVObject* Unpickle(QVDataRef pickles, QVObject* stack) override {
        return QVStacksGetService()->Unpickle(pickles, stack);
    }
    void HideTooltip() override { QVStacksGetService()->HideTooltip(); }
    void SetTooltipPosition(int16_t x, int16_t y, QVObject* card) override {
        QVStacksGetService()->SetTooltipPosition(x, y, card);
    }
    QVObjectPickle* CreatePickle(bool old_format) override {
        return QVStacksGetService()->CreatePickle(old_format);
    }
    void AddToPickle(QVObjectPickle* pickle, QVObject* object, uint32_t part_id) override {
        QVStacksGetService()->AddToPickle(pickle, object, part_id);
    }
    void FinishPickle(QVObjectPickle* pickle, QVDataRef& r_data) override {
        QVStacksGetService()->FinishPickle(pickle, r_data);
    }
    void SetTextPointer(QVObject* stack, QVTextPointer pointer) override {
        QVStacksGetService()->SetTextPointer(stack, pointer);
    }
};
