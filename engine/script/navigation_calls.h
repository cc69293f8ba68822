// The interface routines of going to cards and stacks, windows, visibility, the locks, visual
// effects, moves, focus and closing stacks. The statements hand them what they parsed; the
// controls layer answers them as members of the script host. The stand-in host answers as if no
// stack existed: nothing to go to, nothing to show, the locks kept as flags.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "engine/script/interface_calls.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/value.h"

class QVExecContext;
class QVExpression;
class QVObject;
class QVStatement;

// How a go destination names its object.
enum : uint32_t {
    kQVGoNone = 0,
    kQVGoStart = 1,
    kQVGoBack = 2,
    kQVGoForth = 3,
    kQVGoFinish = 4,
    kQVGoHome = 5,
    kQVGoHelp = 7,
    kQVGoRecent = 9,
    kQVGoThis = 10,
    kQVGoFirst = 11,
    kQVGoLast = 21,
    kQVGoNext = 22,
    kQVGoPrevious = 23,
    kQVGoMiddle = 24,
    kQVGoAny = 25,
    kQVGoById = 27,
    kQVGoByExpression = 28,
};

// The window modes of opening a stack.
enum : uint32_t {
    kQVWindowModeToplevel = 1,
    kQVWindowModeToplevelLocked = 2,
    kQVWindowModeModeless = 3,
    kQVWindowModePalette = 4,
    kQVWindowModeModal = 5,
    kQVWindowModeSheet = 6,
    kQVWindowModePulldown = 7,
    kQVWindowModePopup = 8,
    kQVWindowModeOption = 9,
    kQVWindowModeDrawer = 13,
    kQVWindowModeOwn = 16,
};

// The words of lock and unlock.
enum : uint32_t {
    kQVLockColormap = 1,
    kQVLockCursor = 2,
    kQVLockErrorDialogs = 3,
    kQVLockMenus = 4,
    kQVLockMessages = 5,
    kQVLockMoves = 6,
    kQVLockRecent = 7,
    kQVLockScreen = 8,
    kQVLockScreenForEffect = 9,
    kQVLockClipboard = 10,
};

// What hide and show change besides objects.
enum : uint32_t {
    kQVShowGroups = 6,
    kQVShowMenubar = 8,
    kQVShowMessageBox = 9,
    kQVShowTaskbar = 12,
};

// The card walks of show.
enum : uint32_t {
    kQVShowAllCards = 1,
    kQVShowCount = 5,
    kQVShowMarkedCards = 7,
};

// Execution errors of the routines.
enum : uint32_t {
    kQVExecErrorFocusNotTraversable = 213,
    kQVExecErrorGoWindow = 229,
    kQVExecErrorGoMenuMode = 230,
    kQVExecErrorEffectInterrupted = 240,
    kQVExecErrorHideEffect = 245,
    kQVExecErrorMoveInterrupted = 324,
    kQVExecErrorShowCardsAborted = 488,
    kQVExecErrorShowEffect = 543,
    kQVExecErrorEditingCantModify = 569,
    kQVExecErrorWindowParent = 582,
    kQVExecErrorUnlockEffect = 613,
    kQVExecErrorMenuNoTarget = 894,
};

// One destination of go: a stack, background or card named by position, id or expression.
struct QVGoDestination {
    uint32_t how = kQVGoNone;
    // 41 stack, 45 background, 46 card.
    uint32_t kind = 0;
    // The name, number or id; for back and forth the step count.
    QVExpression* expression = nullptr;
    QVGoDestination* next = nullptr;
};

// What a go statement parsed, for the routine that resolves and goes.
struct QVGoRequest {
    // Outermost first; each further one a substack of the one before.
    const QVGoDestination* stacks;
    const QVGoDestination* background;
    const QVGoDestination* card;
    QVExpression* window;
    uint32_t mode;
    // 0 as the stack is, 1 visible, 2 invisible.
    uint32_t visibility;
    bool marked_only;
    bool this_stack_window;
};

// A window-mode command's evaluated request: the stack as an object or a name.
struct QVWindowRequest {
    QVObject* stack;
    QVStringRef name;
    uint32_t mode;
    // A popup point or none.
    const QVPoint* at;
    // Sheets and drawers: the parent's name or none, and "in this stack".
    QVStringRef parent;
    bool this_stack;
    // Drawers: 5 right, 6 left, 7 top, 8 bottom (0 default); alignment 1 left, 3 centre, 5
    // right, 6 top, 10 bottom.
    uint32_t position;
    uint32_t alignment;
};

// One option of a visual effect, its value already formatted.
struct QVVisualEffectParam {
    QVStringRef key;
    QVStringRef value;
};

// The effect a visual-effect statement queues.
struct QVVisualEffectArgs {
    QVStringRef name;
    // The empty string when none.
    QVStringRef sound;
    const QVVisualEffectParam* params;
    uint32_t param_count;
    uint32_t effect;
    uint32_t direction;
    uint32_t speed;
    uint32_t image;
};

// A move of an object along one or more paths (a break between paths is a point of
// kQVMoveBreak), over the duration in the unit (129 ms, 237 ticks, else seconds).
struct QVMoveRequest {
    QVObject* object;
    const QVPoint* points;
    uint32_t count;
    bool relative;
    double duration;
    uint32_t unit;
    bool wait;
    bool messages;
};
constexpr int16_t kQVMoveBreak = INT16_MIN;

class QVNavigationHost : public QVInterfaceHost {
public:
    // ---- Going to cards ----
    virtual void Go(QVExecContext& context, const QVGoRequest& request) = 0;
    // Push the current card of the default stack (none), the recent card or the card given.
    virtual void PushCard(QVExecContext& context, bool recent, QVObject* card) = 0;
    // Pop the last pushed card and go to it; with a destination its long id instead.
    virtual void PopCard(QVExecContext& context, uint32_t preposition) = 0;
    [[nodiscard]] virtual bool PopCardInto(QVExecContext& context, uint32_t preposition,
                                           QVStringRef& r_long_id) = 0;

    // ---- Windows ----
    virtual void OpenStackWindow(QVExecContext& context, const QVWindowRequest& request) = 0;
    // A widget of the kind in a popup window at the point of the target's stack (none: at the
    // pointer), waited for; "it" gets its result.
    virtual void PopupWidget(QVExecContext& context, QVNameRef kind, const QVPoint* at,
                             QVArrayRef properties) = 0;
    // The button's menu as a pop-up, at the point when given (it becomes the mouse position),
    // after the mouse buttons held down are released on the target; 583 without a mouse stack.
    virtual void PopupButton(QVExecContext& context, QVObject* button, const QVPoint* at) = 0;

    // ---- Visibility ----
    // Shows or hides the object, first moving it to the point when given; with the effect
    // statement the change is played through it.
    virtual void SetObjectVisible(QVExecContext& context, QVObject* object, bool visible,
                                  const QVPoint* at, QVStatement* effect) = 0;
    // Groups, the menubar, the taskbar and the message box (kQVShow...).
    virtual void ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) = 0;
    // Moves through the cards of the default stack (kQVShow... cards, the count for
    // kQVShowCount).
    virtual void ShowCards(QVExecContext& context, uint32_t which, uint32_t count) = 0;

    // ---- Locks and effects ----
    virtual void SetLock(QVExecContext& context, uint32_t which, bool locked) = 0;
    [[nodiscard]] virtual bool IsLocked(uint32_t which) = 0;
    // Locks the screen for an effect over the rectangle (none: the default stack's card).
    virtual void LockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle) = 0;
    // Runs the effect statement and, when it queued, unlocks the screen playing it.
    virtual void UnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) = 0;
    // Queues the effect for the next card change or unlock.
    virtual void QueueVisualEffect(QVExecContext& context, const QVVisualEffectArgs& effect) = 0;

    // ---- Moves, focus, editing and closing ----
    virtual void Move(QVExecContext& context, const QVMoveRequest& request) = 0;
    virtual void StopMoving(QVExecContext& context, QVObject* object) = 0;
    // None: the focused stack's card loses the focus.
    virtual void Focus(QVExecContext& context, QVObject* object) = 0;
    virtual void StartEditing(QVExecContext& context, QVObject* group) = 0;
    // None: background editing of the default stack ends.
    virtual void StopEditing(QVExecContext& context, QVObject* object) = 0;
    // None: the default stack.
    virtual void CloseStack(QVExecContext& context, QVObject* stack) = 0;
    // The tool of the number, or with 0 of the name's first three letters (61 when none).
    virtual void ChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) = 0;

protected:
    ~QVNavigationHost() = default;
};
