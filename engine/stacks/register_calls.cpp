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
}

}  // extern "C"
