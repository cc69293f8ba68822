// The engine event queue: window, input and application events that platform code hands to the
// engine, delivered one at a time on the main thread from inside a display wait.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "engine/platform/window_input.h"
#include "foundation/string.h"

class QVObject;
class QVObjectHandle;

// A notification object: run on delivery, destroyed with its event.
class QVNotification {
public:
    virtual ~QVNotification() = default;
    virtual void Run() = 0;
};

enum QVEventKind : uint32_t {
    kQVEventCallback = 0,
    kQVEventQuit = 1,
    kQVEventSuspend = 2,
    kQVEventResume = 3,
    kQVEventMouseDownToObject = 4,
    kQVEventMenuPick = 5,
    kQVEventWindowReshape = 6,
    kQVEventMouseFocus = 7,
    kQVEventMousePress = 8,
    kQVEventMouseScroll = 9,
    kQVEventMousePosition = 10,
    kQVEventKeyFocus = 11,
    kQVEventKeyPress = 12,
    kQVEventImeCompose = 13,
    kQVEventNotify = 20,
};

typedef void (*QVEventCallback)(void* context, bool run);

struct QVEvent {
    QVEvent* next;
    uint32_t kind;
    union {
        struct {
            QVEventCallback function;
            void* context;
        } callback;
        struct {
            QVObjectHandle* object;
            QVStringRef text;
        } object;
        struct {
            QVObjectHandle* stack;
            float scale;
        } reshape;
        struct {
            QVObjectHandle* stack;
            uint32_t time;
            uint32_t modifiers;
            int32_t first;
            int32_t second;
            bool entered;
        } mouse;
        struct {
            QVObjectHandle* stack;
            uint32_t modifiers;
            uint32_t key;
            uint32_t character;
            int32_t state;
            bool gained;
        } key;
        struct {
            QVObjectHandle* stack;
            bool ongoing;
            int32_t cursor;
            uint32_t length;
            char16_t* text;
        } compose;
        QVNotification* notification;
    };

    // The stack of a window event, none for other kinds.
    QVObjectHandle* GetStackHandle() const;
    static void Dispatch(QVEvent* event);
    static void Free(QVEvent* event);
};

extern "C" {

// Delivery state: "doubleclickinterval" (milliseconds) and "doubleclickdelta" (pixels), the
// time of the last input message and the double-click flag; the buttons held down are the
// platform's gQVButtonsDown.
extern uint32_t gQVDoubleClickInterval;
extern uint32_t gQVDoubleClickDelta;
extern uint32_t gQVLastMessageTime;
extern bool gQVWasDoubleClick;

void QVEventQueueInitialize(void);
// Every queued callback is called with false, every event freed.
void QVEventQueueFinalize(void);
// Delivers and frees the head; false on an empty queue.
bool QVEventQueueDispatchNext(void);
QVEvent* QVEventQueueGetHead(void);

[[nodiscard]] bool QVEventQueuePostWindowReshape(QVObject* stack, float scale);
[[nodiscard]] bool QVEventQueuePostMouseFocus(QVObject* stack, uint32_t time, bool entered);
[[nodiscard]] bool QVEventQueuePostMousePress(QVObject* stack, uint32_t time, uint32_t modifiers,
                                              int32_t state, int32_t button);
[[nodiscard]] bool QVEventQueuePostMousePosition(QVObject* stack, uint32_t time, uint32_t modifiers,
                                                 int32_t x, int32_t y);
[[nodiscard]] bool QVEventQueuePostKeyFocus(QVObject* stack, bool gained);
[[nodiscard]] bool QVEventQueuePostKeyPress(QVObject* stack, uint32_t modifiers, uint32_t character,
                                            uint32_t key, int32_t state);
[[nodiscard]] bool QVEventQueuePostImeCompose(QVObject* stack, bool ongoing, int32_t cursor,
                                              const char16_t* text, uint32_t length);

[[nodiscard]] bool QVEventQueuePostCallback(QVEventCallback function, void* context);
[[nodiscard]] bool QVEventQueuePostQuit(void);
[[nodiscard]] bool QVEventQueuePostSuspend(void);
[[nodiscard]] bool QVEventQueuePostResume(void);
// The handle is taken over, also when the post fails.
[[nodiscard]] bool QVEventQueuePostMouseDownToObject(QVObjectHandle* object);
[[nodiscard]] bool QVEventQueuePostMenuPick(QVObjectHandle* object, QVStringRef text);
[[nodiscard]] bool QVEventQueuePostMouseScroll(QVObject* stack, uint32_t time, uint32_t modifiers,
                                               int32_t horizontal, int32_t vertical);
// The notification is taken over, also when the post fails. The copy form goes to the head.
[[nodiscard]] bool QVEventQueuePostNotify(QVNotification* notification);
[[nodiscard]] bool QVEventQueuePostNotifyCopy(QVNotification* notification);

// Removes the window events of the stack and of stacks already gone.
void QVEventQueueRemoveForStack(QVObject* stack);
// Takes a press and its release of the button (1 to 3, 0 any) out of the queue.
bool QVEventQueueTakeClick(uint32_t button);
// Keeps the events the predicate answers true for.
void QVEventQueueRemoveMatching(bool (*predicate)(void* user_data, const QVEvent* event),
                                void* user_data);

}  // extern "C"
