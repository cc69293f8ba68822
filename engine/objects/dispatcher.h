// The root dispatcher: the one root object, which owns the main stacks and stands at the end of
// every message path. Stacks are object-model objects to it; the stacks layer knows them as
// stacks.
#pragma once

#include "engine/objects/object.h"

class QVExternalRegistry;

class QVDispatcher : public QVObject {
public:
    // Named "dispatch", with no flag set.
    QVDispatcher();
    // Deletes every main stack; the internal and menu stacks only leave their rings.
    ~QVDispatcher() override;

    bool VisitSelf(QVObjectVisitor& visitor) override;
    // The end of every path: library stacks, back scripts, the engine's externals and the
    // builder extensions.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override;

    // ---- Externals loaded for the whole engine ----
    // Loads the external (making the registry on the first load); a registry left without
    // handlers goes again.
    bool LoadExternal(QVStringRef name);
    QVExternalRegistry* GetExternals() const { return externals_; }
    // Takes over a registry (a host's own answerer); none drops it.
    void SetExternals(QVExternalRegistry* externals);

    // ---- The main stacks, in order ----
    void AppendStack(QVObject* stack);
    // Unlinks the stack (the head moves on when it was the head); answers it.
    QVObject* RemoveStack(QVObject* stack);
    // The first main stack, or none.
    QVObject* GetStacks() const { return main_stacks_; }
    bool IsMainStack(const QVObject* object) const;
    // The open stacks in main-stack order, each main stack with its family; id 0 finds no
    // stack.
    QVObject* FindStackById(uint32_t id) const;
    QVObject* FindObjectById(uint32_t kind, uint32_t id) const;
    QVObject* FindObjectByName(uint32_t kind, QVStringRef name) const;

    // ---- Stacks the engine owns outside the main stacks ----
    void AppendInternalStack(QVObject* stack);
    QVObject* RemoveInternalStack(QVObject* stack);
    QVObject* GetInternalStacks() const { return internal_stacks_; }
    bool IsInternalStack(const QVObject* object) const;

    // ---- Stacks that serve as menus ----
    void AppendMenuStack(QVObject* stack);
    QVObject* RemoveMenuStack(QVObject* stack);
    QVObject* GetMenuStacks() const { return menu_stacks_; }
    bool IsMenuStack(const QVObject* object) const;

private:
    // The first answer of a main stack, in ring order.
    template <typename Find>
    QVObject* FindInMainStacks(Find find) const;

    QVObject* main_stacks_ = nullptr;
    QVObject* menu_stacks_ = nullptr;
    QVObject* internal_stacks_ = nullptr;
    QVExternalRegistry* externals_ = nullptr;
};

// The engine's dispatcher, or none before engine open and after engine close.
QVDispatcher* QVDispatcherGet();
// Whether the object is one of the nodes of the ring whose head is given.
bool QVRingContains(const QVObject* head, const QVObject* object);
