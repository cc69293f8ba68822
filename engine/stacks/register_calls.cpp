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

constexpr uint32_t kChunkById = 27;

// Hosts and tests may give objects of kind 41 of their own.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? dynamic_cast<QVStack*>(object)
               : nullptr;
}

bool UsesHCAddressing(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && (stack->GetFlags() & kQVStackFlagHCAddressing) != 0;
}

bool CopyFileName(QVObject* object, QVStringRef& r_name) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr || QVStringIsEmpty(stack->GetFileName())) return false;
    r_name = QVValueRetain(stack->GetFileName());
    return true;
}

bool IsMainStack(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->IsMainStack();
}

uint32_t AllocateObjectId(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->AllocateObjectId() : 0;
}

bool ShowsInvisibleObjects(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    if (handle == nullptr) return false;
    QVStack* stack = AsStack(handle->Get());
    bool shows = stack != nullptr && stack->ShowsInvisibleObjects();
    handle->Release();
    return shows;
}

void AppendControl(QVObject* object, QVObject* control) {
    if (QVStack* stack = AsStack(object)) stack->AppendControl(static_cast<QVControl*>(control));
}

void RemoveControl(QVObject* object, QVObject* control) {
    if (QVStack* stack = AsStack(object)) stack->RemoveControl(static_cast<QVControl*>(control));
}

uint32_t AddCard(QVObject* object, QVObject* card) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->AddCard(static_cast<QVCard*>(card)) : 10;
}

void RemoveCard(QVObject* object, QVObject* card) {
    if (QVStack* stack = AsStack(object)) stack->RemoveCard(static_cast<QVCard*>(card));
}

QVObject* FindControlById(QVObject* object, uint32_t kind, uint32_t id, bool inside_groups) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindControlById(kind, id, inside_groups) : nullptr;
}

QVObject* GetCurrentCard(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

uint32_t GetMode(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetMode() : 0;
}

// The stack's own id is the highest id it gave out.
bool ClaimObjectId(QVObject* object, uint32_t id) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return true;
    if (stack->GetId() < id) {
        stack->SetId(id);
        return true;
    }
    return stack->FindControlById(kQVObjectKindAnyControl, id, false) == nullptr &&
           stack->LookupCardId(id) == nullptr;
}

QVObject* FindCardById(QVObject* object, uint32_t id) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindCardById(id) : nullptr;
}

bool CopyObjectScript(QVObject* object, QVObject* scripted, QVDataRef& r_script) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->GetObjectScriptData(scripted, r_script);
}

uint32_t GetEffectiveTool(QVObject* object, QVObject* target) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetEffectiveTool(target) : 1;
}

QVObject* FindStackByName(QVObject* object, QVNameRef name) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindStackByName(name) : QVStackFindByName(name);
}

QVObject* FindStackByNativeWindow(QVObject* object, void* handle) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindStackByNativeWindow(handle) : nullptr;
}

uint32_t LoadStackFile(QVStringRef path, QVObject*& r_stack) {
    QVStack* stack = nullptr;
    uint32_t status = QVStackLoadFile(path, stack);
    r_stack = stack;
    return status;
}

void TooltipSetText(QVStringRef text) {
    if (QVTooltip* tooltip = QVTooltipGet()) tooltip->SetText(text);
}

QVObject* LookupCachedObject(QVObject* object, uint32_t id) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->LookupCachedObject(id) : nullptr;
}

void CacheObject(QVObject* object, QVObject* found) {
    if (QVStack* stack = AsStack(object)) stack->CacheObject(found);
}

void UncacheObject(QVObject* object, QVObject* gone) {
    if (QVStack* stack = AsStack(object)) stack->UncacheObject(gone);
}

QVObject* FindSubstackById(QVObject* object, uint32_t id) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindSubstackById(id) : nullptr;
}

QVObject* FindObjectByIdInFamily(QVObject* object, uint32_t kind, uint32_t id) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindObjectByIdInFamily(kind, id) : nullptr;
}

QVObject* FindObjectByNameInFamily(QVObject* object, uint32_t kind, QVStringRef name) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindObjectByNameInFamily(kind, name) : nullptr;
}

QVObject* FindStackById(QVObject* object, uint32_t id) {
    if (QVStack* stack = AsStack(object)) return stack->FindStackById(id);
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindStackById(id) : nullptr;
}

QVObject* FindSubstack(QVObject* object, QVStringRef name) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindSubstack(name) : nullptr;
}

// The card filters of one search; those set before come back afterwards.
class SearchFilters {
public:
    SearchFilters(QVStack* stack, bool marked, QVObject* background)
        : stack_(stack),
          marked_((stack->GetState() & kQVStackStateMarkedCardsOnly) != 0),
          background_(stack->GetBackgroundFilter()) {
        if (marked) stack->SetMarkedCardsOnly();
        stack->SetBackgroundFilter(background);
    }
    ~SearchFilters() {
        if (!marked_) stack_->ClearMarkedCardsOnly();
        stack_->SetBackgroundFilterId(background_);
    }
    SearchFilters(const SearchFilters&) = delete;
    SearchFilters& operator=(const SearchFilters&) = delete;

private:
    QVStack* stack_;
    bool marked_;
    uint32_t background_;
};

QVObject* FindCard(QVObject* object, uint32_t type, QVStringRef text, bool marked,
                   QVObject* background) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return nullptr;
    SearchFilters filters(stack, marked, background);
    return stack->FindCard(type, text, kQVObjectKindCard);
}

QVObject* FindBackground(QVObject* object, uint32_t type, QVStringRef text) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindBackground(type, text, kQVObjectKindGroup) : nullptr;
}

QVObject* FindClip(QVObject* object, uint32_t kind, uint32_t type, QVStringRef text) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return nullptr;
    if (QVObject* clip = stack->FindClip(type, text, kind)) return clip;
    int32_t id;
    if (type == kChunkById && text != nullptr && QVStringToInt32(text, id))
        return stack->FindObjectById(kind, uint32_t(id));
    // STAND-IN(playback): no clip plays and no list of video clips is kept yet, so a clip that
    // is not in the stack is not found by name.
    return nullptr;
}

uint32_t CountObjects(QVObject* object, uint32_t kind, uint32_t layer, bool marked,
                      QVObject* background) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return 0;
    SearchFilters filters(stack, marked, background);
    uint32_t count;
    stack->CountObjects(kind, layer, nullptr, count);
    return count;
}

void NoteBehaviorHolder(QVObject* object) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return;
    stack->SetFlags2Bit(kQVStackFlags2RegistersBehavior, true);
    stack->GetMainStack()->SetFlags2Bit(kQVStackFlags2RegistersBehavior, true);
}

bool IsUnlocked(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack == nullptr || stack->IsUnlocked();
}

void ShowObjectScript(QVObject* object, QVObject* scripted, bool shown) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return;
    if (shown)
        stack->RevealObjectScript(scripted);
    else
        stack->HideObjectScript(scripted);
}

bool IsEditingBackground(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->IsEditingBackground();
}

void DirtyRect(QVObject* object, const QVRectangle& rectangle) {
    if (QVStack* stack = AsStack(object)) stack->DirtyRect(rectangle);
}

void DirtyAll(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->DirtyAll();
}

QVTileCache* GetTileCache(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetTileCache() : nullptr;
}

QVGAffineTransform StackToDevice(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetStackToDeviceTransform() : QVGAffineTransformMakeIdentity();
}

QVRectangle VisibleRect(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetVisibleCardRect() : QVRectangle{0, 0, 0, 0};
}

QVObject* NextOpenStack(QVObject* after) {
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

bool ReshowDeferredWindow(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->ReshowDeferredWindow();
}

void ApplyUpdates(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->ApplyUpdates();
}

bool PlayVisualEffects(QVObject* object, QVRectangle area) {
    QVStack* stack = AsStack(object);
    return stack == nullptr || stack->PlayVisualEffects(area);
}

bool SortCards(QVObject* object, QVExecContext& context, uint32_t direction, uint32_t type,
               QVExpression* key, bool marked_only) {
    QVStack* stack = AsStack(object);
    return stack != nullptr && stack->SortCards(context, direction, type, key, marked_only);
}

void ResetCursor(QVObject* object, bool forget_built_in) {
    QVPoint where;
    if (object == nullptr && gQVDisplay != nullptr)
        object = gQVDisplay->GetMouseStackAndLocation(where);
    if (object == nullptr && gQVDefaultStack != nullptr) object = gQVDefaultStack->Get();
    QVStack* stack = AsStack(object);
    if (stack == nullptr) return;
    if (forget_built_in) stack->ForgetStandardCursor();
    stack->ResetCursor(forget_built_in);
}

uint32_t CardNumber(QVObject* object, QVObject* card) {
    QVStack* stack = AsStack(object);
    if (stack == nullptr || card == nullptr || card->GetType() != kQVObjectKindCard) return 0;
    uint32_t count = 0;
    stack->CountObjects(kQVObjectKindCard, 0, card, count);
    return count;
}

QVObject* FindObjectByName(QVObject* object, uint32_t kind, QVStringRef name) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->FindObjectByName(kind, name) : nullptr;
}

bool CopyRecentCards(QVExecContext& context, uint32_t property, QVStringRef& r_list) {
    if (gQVRecentCards == nullptr) return QVStringCopy(kQVEmptyString, r_list);
    return gQVRecentCards->GetList(context, nullptr, property, r_list);
}

void MoveCard(QVObject* object, QVObject* card, uint32_t position) {
    QVStack* stack = AsStack(object);
    if (stack != nullptr && card != nullptr && card->GetType() == kQVObjectKindCard)
        stack->MoveCard(static_cast<QVCard*>(card), position);
}

QVObject* GetSubstacks(QVObject* object) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->GetSubstacks() : nullptr;
}

QVPoint WindowToStack(QVObject* object, QVPoint point) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->WindowToStackPoint(point) : point;
}

QVPoint StackToWindow(QVObject* object, QVPoint point) {
    QVStack* stack = AsStack(object);
    return stack != nullptr ? stack->StackToWindowPoint(point) : point;
}

// A window moved to a screen of another density: the stack takes its scale and reads the
// window's rectangle again, reporting a change.
void SetWindowPixelScale(QVObject* object, float scale) {
    if (QVStack* stack = AsStack(object)) {
        stack->SetPixelScale(scale);
        stack->SyncWindowRect(true);
    }
}

void MouseEnterWindow(QVObject* object) {
    if (QVStack* stack = AsStack(object)) stack->MouseEnterWindow();
}

// A stack that is cut is no longer waiting to be destroyed.
void ForgetStack(QVObject* object) {
    if (QVStack* stack = AsStack(object); stack != nullptr && gQVStacksToDestroy != nullptr)
        gQVStacksToDestroy->Remove(stack);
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
    QVStacksRegisterInputCalls();
    gQVPlatformClients.engine = &sEngineClient;
    gQVVisualEffectsPlayer = PlayVisualEffects;
    QVStacksRegisterWindowInputCalls();
    gQVRedrawStackCalls = {DirtyRect,   DirtyAll,      GetTileCache,         StackToDevice,
                           VisibleRect, NextOpenStack, ReshowDeferredWindow, ApplyUpdates};
    // The display's and the event queue's points between a window and its stack.
    gQVPlatformClients.display = &sDisplayClient;
    gQVEventQueueCalls.window_to_stack = WindowToStack;
    gQVEventQueueCalls.set_window_pixel_scale = SetWindowPixelScale;
    gQVEventQueueCalls.mouse_enter_window = MouseEnterWindow;
    // The selection's copy and cut.
    gQVSelectionCalls.pickle_create = QVObjectPickleCreate;
    gQVSelectionCalls.pickle_add_object = QVObjectPickleAddObject;
    gQVSelectionCalls.pickle_finish = QVObjectPickleFinish;
    gQVSelectionCalls.forget_stack = ForgetStack;
    gQVStackCalls = {UsesHCAddressing,
                     CopyFileName,
                     IsMainStack,
                     AllocateObjectId,
                     ShowsInvisibleObjects,
                     AppendControl,
                     RemoveControl,
                     AddCard,
                     RemoveCard,
                     FindControlById,
                     GetCurrentCard,
                     GetMode,
                     ClaimObjectId,
                     FindCardById,
                     CopyObjectScript,
                     GetEffectiveTool,
                     FindStackByName,
                     TooltipSetText,
                     LookupCachedObject,
                     CacheObject,
                     UncacheObject,
                     FindSubstackById,
                     FindObjectByIdInFamily,
                     FindObjectByNameInFamily,
                     FindStackById,
                     FindSubstack,
                     FindCard,
                     FindBackground,
                     FindClip,
                     CountObjects,
                     NoteBehaviorHolder,
                     FindStackByNativeWindow,
                     LoadStackFile,
                     IsUnlocked,
                     ShowObjectScript,
                     IsEditingBackground,
                     SortCards,
                     ResetCursor,
                     CardNumber,
                     MoveCard,
                     FindObjectByName,
                     CopyRecentCards,
                     GetSubstacks};
}

}  // extern "C"
