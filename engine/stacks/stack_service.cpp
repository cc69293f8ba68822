// The stack service: the open-stack and disk lookups, the tool tip and the recent cards.
#include "engine/stacks/stack_service.h"

#include "engine/objects/globals.h"
#include "engine/objects/stack_base.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/stack_loading.h"
#include "engine/stacks/tooltip.h"

namespace {

// Adapts the QVStackService interface to the functions and globals of the stacks code, mostly by
// forwarding one call. The open-stack list, the recent cards, the focused-stack handle and the
// tool tip may each be absent, so those calls test for null first and answer with null, false, an
// empty string or no action. Pickling takes several calls: CreatePickle gives the pickle that
// AddToPickle fills and FinishPickle turns into data. QVStacksGetService hands out the single
// instance.
class StacksService final : public QVStackService {
public:
    QVStackBase* FindStackByName(QVNameRef name) override { return QVStackFindByName(name); }
    [[nodiscard]] uint32_t LoadStackFile(QVStringRef path, QVObject*& r_stack) override {
        // Starts as null and is copied out whatever the status, so r_stack never keeps the
        // caller's old value. The local is needed because a QVStack* cannot bind to a QVObject*&
        // parameter.
        QVStack* stack = nullptr;
        uint32_t status = QVStackLoadFile(path, stack);
        r_stack = stack;
        return status;
    }
    void SetTooltipText(QVStringRef text) override {
        if (QVTooltip* tooltip = QVTooltipGet()) tooltip->SetText(text);
    }
    bool CopyRecentCards(QVExecContext& context, uint32_t property, QVStringRef& r_list) override {
        if (gQVRecentCards == nullptr) return QVStringCopy(kQVEmptyString, r_list);
        return gQVRecentCards->GetList(context, nullptr, property, r_list);
    }
    // Steps through the circular node list: null asks for the first stack, and a stack asks for
    // the one after it. With A, B, C open, the calls give A, B, C and then null, because C's next
    // node is the head again. A stack that is not in the list also gives null, so closing the
    // current stack during a walk ends it early.
    QVObject* NextOpenStack(QVObject* after) override {
        if (gQVOpenStacks == nullptr) return nullptr;
        QVStackListNode* head = gQVOpenStacks->GetNodes();
        if (head == nullptr) return nullptr;
        if (after == nullptr) return head->stack;
        QVStackListNode* node = head;
        do {
            auto next = static_cast<QVStackListNode*>(node->next);
            if (node->stack == after) return next != head ? next->stack : nullptr;
            node = next;
        } while (node != head);
        return nullptr;
    }
    bool HandleAccelerator(uint32_t key) override {
        return gQVOpenStacks != nullptr && gQVOpenStacks->HandleAccelerator(key);
    }
    void RestartIdle() override {
        if (gQVOpenStacks != nullptr) gQVOpenStacks->RestartIdle();
    }
    QVObject* GetFocusedStack() override {
        return gQVFocusedStack != nullptr ? gQVFocusedStack->Get() : nullptr;
    }
    QVObject* Unpickle(QVDataRef pickles, QVObject* stack) override {
        return QVObjectUnpickle(pickles, stack);
    }
    void HideTooltip() override {
        if (QVTooltip* tooltip = QVTooltipGet()) tooltip->Hide();
    }
    void SetTooltipPosition(int16_t x, int16_t y, QVObject* card) override {
        if (QVTooltip* tooltip = QVTooltipGet()) tooltip->SetPosition(x, y, card);
    }
    QVObjectPickle* CreatePickle(bool old_format) override {
        return QVObjectPickleCreate(old_format);
    }
    void AddToPickle(QVObjectPickle* pickle, QVObject* object, uint32_t part_id) override {
        QVObjectPickleAddObject(pickle, object, part_id);
    }
    void FinishPickle(QVObjectPickle* pickle, QVDataRef& r_data) override {
        QVObjectPickleFinish(pickle, r_data);
    }
    void SetTextPointer(QVObject* object, QVTextPointer pointer) override {
        // The kind test must come before the static_cast, which checks nothing itself; other
        // objects are ignored.
        if (object == nullptr || object->GetType() != kQVObjectKindStack) return;
        static_cast<QVStack*>(object)->SetTextPointer(pointer);
    }
};

StacksService sService;

}  // namespace

QVStackService* QVStacksGetService() {
    return &sService;
}
