// The stacks layer's entries in the tables of upward calls.
#include "engine/stacks/register_calls.h"

#include "engine/exec/dialogs.h"

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/redraw.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/platform/font_files.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/object_pickle.h"
#include "engine/stacks/platform_clients.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/stack_loading.h"
#include "engine/stacks/tooltip.h"

namespace {

// Hosts and tests may give objects of kind 41 of their own.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? dynamic_cast<QVStack*>(object)
               : nullptr;
}

// Chunk resolution's questions go to the stack base, so that any stack class answers them.
bool CopyFileName(QVObject* object, QVStringRef& r_name) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr && stack->CopyFileName(r_name);
}

QVObject* FindControlById(QVObject* object, uint32_t kind, uint32_t id, bool inside_groups) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindControlById(kind, id, inside_groups) : nullptr;
}

QVObject* GetCurrentCard(QVObject* object) {
    return QVStackCurrentCard(object);
}

QVObject* FindCardById(QVObject* object, uint32_t id) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindCardById(id) : nullptr;
}

QVObject* FindSubstackById(QVObject* object, uint32_t id) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindSubstackById(id) : nullptr;
}

QVObject* FindSubstack(QVObject* object, QVStringRef name) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindSubstack(name) : nullptr;
}

QVObject* FindCard(QVObject* object, uint32_t type, QVStringRef text, bool marked,
                   QVObject* background) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindCardFiltered(type, text, marked, background) : nullptr;
}

QVObject* FindBackground(QVObject* object, uint32_t type, QVStringRef text) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindBackgroundGroup(type, text) : nullptr;
}

QVObject* FindClip(QVObject* object, uint32_t kind, uint32_t type, QVStringRef text) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->FindClipAnywhere(kind, type, text) : nullptr;
}

uint32_t CountObjects(QVObject* object, uint32_t kind, uint32_t layer, bool marked,
                      QVObject* background) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr ? stack->CountObjectsFiltered(kind, layer, marked, background) : 0;
}

bool IsUnlocked(QVObject* object) {
    QVStackBase* stack = QVAsStack(object);
    return stack == nullptr || stack->IsUnlocked();
}

bool IsEditingBackground(QVObject* object) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr && stack->IsEditingBackground();
}

bool SortCards(QVObject* object, QVExecContext& context, uint32_t direction, uint32_t type,
               QVExpression* key, bool marked_only) {
    QVStackBase* stack = QVAsStack(object);
    return stack != nullptr && stack->SortCards(context, direction, type, key, marked_only);
}

bool PlayVisualEffects(QVObject* object, QVRectangle area) {
    QVStack* stack = AsStack(object);
    return stack == nullptr || stack->PlayVisualEffects(area);
}

QVPoint WindowToStack(QVObject* object, QVPoint point) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->WindowToStackPoint(point) : point;
}

QVPoint StackToWindow(QVObject* object, QVPoint point) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->StackToWindowPoint(point) : point;
}

}  // namespace

namespace {

class EngineClient final : public QVObjectsEngineClient {
public:
    // A font file loaded or unloaded: every font asks again and the stacks are laid out anew.
    void FontFilesChanged() override {
        QVFontRecreateAll();
        if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->RecomputeFonts(nullptr, true);
        QVRedrawAllStacks();
    }
};

constinit EngineClient sEngineClient;
constinit QVStacksDisplayClient sDisplayClient;

}  // namespace

QVPoint QVStacksDisplayClient::WindowToStack(QVObject* stack, QVPoint point) {
    return ::WindowToStack(stack, point);
}

QVPoint QVStacksDisplayClient::StackToWindow(QVObject* stack, QVPoint point) {
    return ::StackToWindow(stack, point);
}

extern "C" {

void QVStacksRegisterCalls(void) {
    gQVPlatformClients.engine = &sEngineClient;
    gQVVisualEffectsPlayer = PlayVisualEffects;
    QVStacksRegisterWindowInputCalls();
    // The display's points between a window and its stack.
    gQVPlatformClients.display = &sDisplayClient;
    gQVStackCalls = {CopyFileName,
                     FindControlById,
                     GetCurrentCard,
                     FindCardById,
                     QVStackFindByNameFrom,
                     FindSubstackById,
                     QVStackFindByIdFrom,
                     FindSubstack,
                     FindCard,
                     FindBackground,
                     FindClip,
                     CountObjects,
                     IsUnlocked,
                     IsEditingBackground,
                     SortCards,
                     QVStackResetCursor};
}

}  // extern "C"
