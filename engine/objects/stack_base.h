// What the object model asks of a stack it holds, and of the stacks as a whole. The stacks
// layer gives the classes (QVStack, and the service it installs at engine open); the model
// reaches a stack's operations through this base.
#pragma once

#include <cstdint>

#include "engine/objects/object.h"
#include "engine/platform/geometry.h"
#include "graphics/geometry.h"

class QVCard;
class QVControl;
class QVExecContext;
class QVExpression;
class QVObjectPickle;
class QVTileCache;
struct QVWindow;

class QVStackBase : public QVObject {
public:
    QVStackBase* AsStackBase() override { return this; }
    // Whether the stack names its controls with the "card" and "bkgnd" words.
    [[nodiscard]] virtual bool UsesHCAddressing() const = 0;
    // The stack's file name (a new reference), false when it has none.
    [[nodiscard]] virtual bool CopyFileName(QVStringRef& r_name) const = 0;
    // Whether the stack is one of the dispatcher's main stacks.
    [[nodiscard]] virtual bool IsMainStack() const = 0;
    // A new object id; 0 when the stack gives none.
    virtual uint32_t AllocateObjectId() = 0;
    [[nodiscard]] virtual bool ShowsInvisibleObjects() const = 0;
    // The stack's ring of every control: a control joins it at the end or leaves it.
    virtual void AppendControl(QVControl* control) = 0;
    virtual QVControl* RemoveControl(QVControl* control) = 0;
    // A card joins after the current card and is sent "newCard", whose status answers; a card
    // leaves, another becoming current.
    virtual uint32_t AddCard(QVCard* card) = 0;
    virtual void RemoveCard(QVCard* card) = 0;
    // A control by kind (49 any control) and id, or none; with inside groups the children of
    // groups are searched too.
    virtual QVObject* FindControlById(uint32_t kind, uint32_t id, bool inside_groups) = 0;
    // The card the stack shows, or none.
    virtual QVObject* GetCurrentCard() const = 0;
    // The window mode the stack was last opened in (0 closed).
    virtual uint32_t GetMode() const = 0;
    // Takes an id for an object of the stack: false when a control or card of the stack has
    // it; an id above the stack's id counter raises the counter.
    [[nodiscard]] virtual bool ClaimObjectId(uint32_t id) = 0;
    virtual QVObject* FindCardById(uint32_t id) = 0;
    // The object's script as UTF-16 data ending in a zero unit (a protected stack gives hidden
    // scripts this way); false when the stack gives none.
    [[nodiscard]] virtual bool GetObjectScriptData(QVObject* object, QVDataRef& r_data) = 0;
    // The tool in effect for the object in the stack (1 is the browse tool).
    virtual uint32_t GetEffectiveTool(QVObject* object) = 0;
    // The stack of that name: the stack's family, the open stacks, the disk.
    virtual QVStackBase* FindStackByName(QVNameRef name) = 0;
    // The id cache: the live object it knows for the id, or none; entering an object the id
    // lookups found; forgetting an object (before it goes or changes its id).
    virtual QVObject* LookupCachedObject(uint32_t id) = 0;
    virtual void CacheObject(QVObject* object) = 0;
    virtual void UncacheObject(QVObject* object) = 0;
    // The stack of the family whose alternate id it is, or none.
    virtual QVStackBase* FindSubstackById(uint32_t id) = 0;
    // A control (a clip for kinds 43 and 44) of the family by id or by name, or none.
    virtual QVObject* FindObjectByIdInFamily(uint32_t kind, uint32_t id) = 0;
    virtual QVObject* FindObjectByNameInFamily(uint32_t kind, QVStringRef name) = 0;
    // The stack of that id: the family, then the open stacks; none for 0.
    virtual QVStackBase* FindStackById(uint32_t id) = 0;
    // The stack itself or a substack of its family by name or number, or none.
    virtual QVStackBase* FindSubstack(QVStringRef name) = 0;
    // A card by chunk type (10 to 25, 27 id, 28 number or name) and text, among the marked
    // cards only or the cards showing the background when asked; the filters last for this
    // search only.
    virtual QVObject* FindCardFiltered(uint32_t type, QVStringRef text, bool marked,
                                       QVObject* background) = 0;
    // A background group by chunk type and text, or none.
    virtual QVObject* FindBackgroundGroup(uint32_t type, QVStringRef text) = 0;
    // An audio (43) or video (44) clip by chunk type and text; one asked by id that the stack
    // has not is looked for in the other stacks.
    virtual QVObject* FindClipAnywhere(uint32_t kind, uint32_t type, QVStringRef text) = 0;
    // The substacks, clips, cards (marked only, or showing the background, when asked) or
    // groups, else the controls of the kind on the current card in the layer.
    virtual uint32_t CountObjectsFiltered(uint32_t kind, uint32_t layer, bool marked,
                                          QVObject* background) = 0;
    // The stack holds an object that serves as a behaviour (its main stack then too).
    virtual void NoteBehaviorHolder() = 0;
    // The stack or one of its substacks whose window has the native handle, or none.
    virtual QVStackBase* FindStackByNativeWindow(void* handle) = 0;
    // Whether scripts of the stack's objects may be read and set (a locked protected stack
    // refuses).
    [[nodiscard]] virtual bool IsUnlocked() const = 0;
    // The stack shows the object's script in the clear for a read, or hides it again.
    virtual void HideObjectScript(QVObject* object) = 0;
    virtual void RevealObjectScript(QVObject* object) = 0;
    [[nodiscard]] virtual bool IsEditingBackground() const = 0;
    // Sorts the cards by the key (12 ascending, 13 descending); false without a key or when
    // the sort could not be made.
    [[nodiscard]] virtual bool SortCards(QVExecContext& context, uint32_t direction, uint32_t type,
                                         QVExpression* key, bool marked_only) = 0;
    // Applies the tool cursor anew, after forgetting a built-in cursor it shows when the
    // display is making them again.
    virtual void ApplyToolCursor(bool forget_built_in) = 0;
    // The card's position among the cards (1 the first), 0 when it is none of them.
    virtual uint32_t GetCardNumber(QVObject* card) = 0;
    // Moves the card: first for position 1 or less, last past the end.
    virtual void MoveCard(QVCard* card, uint32_t position) = 0;
    // An object of the kind found by id or name (the stack's own, its family's, then the
    // dispatcher's), or none.
    virtual QVObject* FindObjectByName(uint32_t kind, QVStringRef name) = 0;
    // The first substack, a ring through their next links, or none.
    virtual QVStackBase* GetSubstacks() const = 0;

    // ---- What a redraw asks ----
    // The rectangle (stack coordinates) joins the update region; the whole stack is to be
    // redrawn.
    virtual void RequestRedraw(const QVRectangle& rectangle) = 0;
    virtual void RequestRedrawAll() = 0;
    // The tile cache the model draws its layers through, or none.
    virtual QVTileCache* GetRedrawTileCache() const = 0;
    virtual QVGAffineTransform GetStackToDeviceTransform() const = 0;
    // Stack coordinates to window coordinates (the view and the scroll, no pixel scale).
    virtual QVGAffineTransform GetStackToWindowTransform() const = 0;
    // The part of the card the window shows, in stack coordinates.
    virtual QVRectangle GetVisibleCardRect() const = 0;
    // A window change that waited for the screen's unlock is made: true when there was one.
    [[nodiscard]] virtual bool ReshowAfterUnlock() = 0;
    // The pending updates go to the window.
    virtual void PushUpdates() = 0;

    // ---- What window input asks ----
    // The stack or one of its family whose window record is the window, or none.
    virtual QVStackBase* FindFamilyStackByWindow(QVWindow* window) = 0;
    // The stack takes its window's rectangle back, with "resizeStack" and "moveStack".
    virtual void ReadWindowRect() = 0;
    // The window record, or none.
    virtual QVWindow* GetInputWindow() const = 0;
    // Whether a modal stack in front disables the window.
    [[nodiscard]] virtual bool IsWindowDisabled() const = 0;
    // A closed stack that asks for it is queued for destruction.
    virtual void QueueDestroyIfClosed() = 0;
    // An object of the current card takes the keyboard focus (none: nothing has it).
    virtual void FocusObject(QVObject* object) = 0;
    // A point of the stack in the other's coordinates, through the screen.
    virtual QVPoint MapPointToStack(QVStackBase* other, QVPoint point) const = 0;
    // The observers hear of the new tool.
    virtual void NotifyToolChanged() = 0;
    // A menu stack: the key or the release chooses its item; the button registered for a key.
    virtual void ChooseMenuItemByKey(QVStringRef text, uint32_t key) = 0;
    virtual void ChooseMenuItemByRelease(uint16_t button) = 0;
    virtual QVObject* FindMnemonicButton(uint32_t key) const = 0;
    // The image of the id in the family, else in any open stack.
    virtual QVObject* ResolveImageById(uint32_t id) = 0;
    // A stack that is cut is no longer waiting to be destroyed.
    virtual void CancelQueuedDestroy() = 0;
    // A point of the window in stack coordinates.
    virtual QVPoint WindowToStackPoint(QVPoint point) const = 0;
    // The window moved to a screen of another density: the stack takes its scale and reads the
    // window's rectangle again, reporting a change.
    virtual void TakeWindowPixelScale(float scale) = 0;
    // The mouse entered the window: "mouseEnter" to the current card; its status.
    virtual uint32_t MouseEnterWindow() = 0;

    // ---- What externals ask ----
    // The stack gets "idle" messages, the external's function called before each; the next one
    // comes after the idle rate.
    virtual void SetExternalIdleFunction(void (*function)()) = 0;

protected:
    QVStackBase() = default;
    QVStackBase(const QVStackBase& source) = default;
};

// The object as a stack: none for other kinds and for objects of the stack kind that are no
// stack class (hosts and tests make some).
inline QVStackBase* QVAsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack ? object->AsStackBase()
                                                                        : nullptr;
}

// What a field asks of its stack's cursor: the text cursor while the pointer is over editable
// text and the tool's again when it leaves; the arrow over the selection and the text cursor
// beside it.
enum class QVTextPointer : uint8_t { kEnterText, kLeaveText, kOverSelection, kBesideSelection };

// What the model asks of the stacks as a whole, not of one stack; the stacks layer installs
// it in the dispatcher at engine open.
class QVStackService {
public:
    virtual ~QVStackService() = default;
    // The stack of that name among the open stacks, then on the disk, or none.
    virtual QVStackBase* FindStackByName(QVNameRef name) = 0;
    // Reads the stack file found along the search path: 0 with the stack, else 2.
    [[nodiscard]] virtual uint32_t LoadStackFile(QVStringRef path, QVObject*& r_stack) = 0;
    // Hands the engine's tool tip its text.
    virtual void SetTooltipText(QVStringRef text) = 0;
    // The recent cards from the newest, one a line, as their long ids (224) or short names
    // (218).
    [[nodiscard]] virtual bool CopyRecentCards(QVExecContext& context, uint32_t property,
                                               QVStringRef& r_list) = 0;
    // The open stacks front to back: the first after none, none after the last.
    virtual QVObject* NextOpenStack(QVObject* after) = 0;
    // The open stacks' button accelerators: true when one was activated.
    [[nodiscard]] virtual bool HandleAccelerator(uint32_t key) = 0;
    // Every open stack and its current card get their "idle" again.
    virtual void RestartIdle() = 0;
    // The stack that has the keyboard focus, or none.
    virtual QVObject* GetFocusedStack() = 0;
    // New objects from the pickles for the stack, as a ring (none when they cannot be read).
    virtual QVObject* Unpickle(QVDataRef pickles, QVObject* stack) = 0;
    // The engine's tool tip hides, or follows the mouse at the position (card coordinates)
    // over the card.
    virtual void HideTooltip() = 0;
    virtual void SetTooltipPosition(int16_t x, int16_t y, QVObject* card) = 0;
    // The selection's copy: a new pickle (none when memory runs out), the object appended with
    // the per-card content of the card id, and the bytes written (none when nothing was), which
    // frees the pickle.
    virtual QVObjectPickle* CreatePickle(bool old_format) = 0;
    virtual void AddToPickle(QVObjectPickle* pickle, QVObject* object, uint32_t part_id) = 0;
    virtual void FinishPickle(QVObjectPickle* pickle, QVDataRef& r_data) = 0;
    // The stack's cursor over a field's text (nothing for another kind of object).
    virtual void SetTextPointer(QVObject* stack, QVTextPointer pointer) = 0;
};

// The dispatcher's stack service, or none (no dispatcher, or no stacks layer).
QVStackService* QVStackServiceGet();

// The stack of that name found from the stack (its family, the open stacks, the disk); from
// none or another kind, the open stacks and the disk.
QVObject* QVStackFindByNameFrom(QVObject* stack, QVNameRef name);
// The stack of that id found from the stack (its family, then the open stacks); from none or
// another kind, the open stacks alone; none for 0.
QVObject* QVStackFindByIdFrom(QVObject* stack, uint32_t id);
// Whether the object's stack shows invisible objects.
bool QVStackShowsInvisibleObjects(QVObject* object);
// Applies the stack's tool cursor anew (none: the stack under the mouse, else the default
// stack).
void QVStackResetCursor(QVObject* stack, bool forget_built_in);
// The stack's cursor over a field's text (nothing without stacks).
void QVStackSetTextPointer(QVObject* stack, QVTextPointer pointer);
// Hands the engine's tool tip its text (nothing without a tool tip).
void QVStackSetTooltipText(QVStringRef text);
// The open stacks front to back: the first after none, none after the last (none without
// stacks).
QVObject* QVStackNextOpen(QVObject* after);
// The engine's tool tip hides (nothing without stacks).
void QVStackHideTooltip(void);
// The open stacks' button accelerators: true when one was activated.
bool QVStackHandleAccelerator(uint32_t key);

// The card the stack shows; none without a stack.
inline QVObject* QVStackCurrentCard(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->GetCurrentCard() : nullptr;
}
// What a redraw asks of the stack; without a stack nothing is redrawn, there is no tile cache,
// the transform is the identity and nothing is visible.
inline void QVStackRequestRedraw(QVObject* stack, const QVRectangle& rectangle) {
    if (QVStackBase* as_stack = QVAsStack(stack)) as_stack->RequestRedraw(rectangle);
}
inline void QVStackRequestRedrawAll(QVObject* stack) {
    if (QVStackBase* as_stack = QVAsStack(stack)) as_stack->RequestRedrawAll();
}
inline QVTileCache* QVStackTileCache(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->GetRedrawTileCache() : nullptr;
}
inline QVGAffineTransform QVStackDeviceTransform(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->GetStackToDeviceTransform()
                               : QVGAffineTransformMakeIdentity();
}
inline QVRectangle QVStackVisibleCardRect(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->GetVisibleCardRect() : QVRectangle{0, 0, 0, 0};
}

// The tool in effect for the object in the stack; the browse tool (1) without a stack.
inline uint32_t QVStackEffectiveTool(QVObject* stack, QVObject* object) {
    QVStackBase* as_stack = QVAsStack(stack);
    return as_stack != nullptr ? as_stack->GetEffectiveTool(object) : 1;
}
