// The root dispatcher's rings of stacks.
#include "engine/objects/dispatcher.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/visitor.h"
#include "engine/script/layer_calls.h"
#include "engine/vm/externals.h"

namespace {

void UnlinkAll(QVObject*& x_head) {
    while (x_head != nullptr)
        QVRingListRemove(x_head, x_head);
}

}  // namespace

bool QVRingContains(const QVObject* head, const QVObject* object) {
    if (head == nullptr || object == nullptr) return false;
    const QVRingListNode* node = head;
    do {
        if (node == object) return true;
        node = node->next;
    } while (node != head);
    return false;
}

QVDispatcher* QVDispatcherGet() {
    return static_cast<QVDispatcher*>(gQVDispatcher);
}

QVDispatcher::QVDispatcher() {
    SetNameCString("dispatch");
    flags_ = 0;
    // The root lives from engine open to engine close, never through a deletion pool.
    UnbindFromDeletionPool();
}

QVDispatcher::~QVDispatcher() {
    while (main_stacks_ != nullptr)
        delete QVRingListRemove(main_stacks_, main_stacks_);
    UnlinkAll(menu_stacks_);
    UnlinkAll(internal_stacks_);
    delete externals_;
}

uint32_t QVDispatcher::HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                     QVObject*) {
    return QVMessageSendAtPathEnd(externals_, kind, name, parameters, main_stacks_);
}

bool QVDispatcher::LoadExternal(QVStringRef name) {
    if (externals_ == nullptr && (externals_ = new (std::nothrow) QVExternalRegistry) == nullptr)
        return false;
    bool loaded = externals_->Load(name);
    if (externals_->IsEmpty()) SetExternals(nullptr);
    return loaded;
}

void QVDispatcher::SetExternals(QVExternalRegistry* externals) {
    if (externals == externals_) return;
    delete externals_;
    externals_ = externals;
}

bool QVDispatcher::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnObject(this);
}

void QVDispatcher::AppendStack(QVObject* stack) {
    QVRingListAppend(stack, main_stacks_);
}

QVObject* QVDispatcher::RemoveStack(QVObject* stack) {
    return QVRingListRemove(stack, main_stacks_);
}

bool QVDispatcher::IsMainStack(const QVObject* object) const {
    return QVRingContains(main_stacks_, object);
}

template <typename Find>
QVObject* QVDispatcher::FindInMainStacks(Find find) const {
    QVObject* found = nullptr;
    QVRingListEach(main_stacks_, [&](QVObject* stack) {
        found = find(stack);
        return found == nullptr;
    });
    return found;
}

QVObject* QVDispatcher::FindStackById(uint32_t id) const {
    if (id == 0) return nullptr;
    return FindInMainStacks(
        [&](QVObject* stack) { return gQVStackCalls.find_substack_by_id(stack, id); });
}

QVObject* QVDispatcher::FindObjectById(uint32_t kind, uint32_t id) const {
    return FindInMainStacks([&](QVObject* stack) {
        return gQVStackCalls.find_object_by_id_in_family(stack, kind, id);
    });
}

QVObject* QVDispatcher::FindObjectByName(uint32_t kind, QVStringRef name) const {
    // STAND-IN(objects): images named by a url are made once the url image cache exists.
    return FindInMainStacks([&](QVObject* stack) {
        return gQVStackCalls.find_object_by_name_in_family(stack, kind, name);
    });
}

void QVDispatcher::AppendInternalStack(QVObject* stack) {
    QVRingListAppend(stack, internal_stacks_);
}

QVObject* QVDispatcher::RemoveInternalStack(QVObject* stack) {
    return QVRingListRemove(stack, internal_stacks_);
}

bool QVDispatcher::IsInternalStack(const QVObject* object) const {
    return QVRingContains(internal_stacks_, object);
}

void QVDispatcher::AppendMenuStack(QVObject* stack) {
    QVRingListAppend(stack, menu_stacks_);
}

QVObject* QVDispatcher::RemoveMenuStack(QVObject* stack) {
    return QVRingListRemove(stack, menu_stacks_);
}

bool QVDispatcher::IsMenuStack(const QVObject* object) const {
    return QVRingContains(menu_stacks_, object);
}
