// The Windows display's wait: one message at a time in the order of its time against the timed
// messages, the input saved while nothing dispatches, and the operations that look at the
// thread's queue.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/socket_system.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/windows/display.h"
#include "foundation/list.h"
#include "foundation/string.h"

namespace {

// Handed out by CurrentContext while no message is being handled. It is one shared object, so what
// is written to it then stays for the next reader.
QVMessageContext sDefaultContext;
// Points at the local context of the innermost HandleOneMessage. Calls can nest, because a handler
// may wait again, so each call puts the outer pointer back before it returns.
QVMessageContext* sContext = nullptr;

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// Takes the character messages the press made into the press's own record.
void TakeCharacter(MSG& x_message) {
    // The peek is bounded to two message numbers, the character and the dead character, of the
    // plain or the system kind. When one is found, x_message loses its virtual key, so the caller
    // must read the key code before this. When none is found, the key message stays as it was.
    MSG character;
    bool system = x_message.message == WM_SYSKEYDOWN;
    UINT first = system ? WM_SYSCHAR : WM_CHAR;
    UINT last = system ? WM_SYSDEADCHAR : WM_DEADCHAR;
    if (PeekMessageW(&character, x_message.hwnd, first, last, PM_REMOVE)) x_message = character;
}

// Sockets whose reports have no window to go to (a headless Wine makes none) signal the layer's
// event instead, and the wait polls them itself.
bool SocketsWithoutWindow() {
    // With no socket open, or with a window for the reports, this is false and the wait neither
    // polls the sockets nor waits on their event.
    return gQVOpenSocketCount != 0 && !QVSocketSystemHasWindow();
}

}  // namespace

// The tick count of the message being handled (the window procedure's last message time).
uint32_t gQVWindowsMessageTime = 0;

QVMessageContext& QVWindowsDisplay::CurrentContext() {
    return sContext != nullptr ? *sContext : sDefaultContext;
}

void QVWindowsDisplay::SaveInput(HWND window, uint32_t message, uint64_t first, uint64_t second,
                                 uint32_t key_code) {
    auto* entry = new (std::nothrow) QVSavedInput;
    // Input that cannot be kept is dropped, as a full queue would drop it.
    if (entry == nullptr) return;
    entry->window = window;
    entry->message = message;
    entry->first = first;
    entry->second = second;
    // Modifiers and time are stored with the entry because the dispatch may come much later.
    // PopSaved puts both back, so the handler sees the keys as they were held at the input.
    entry->modifiers = uint16_t(gQVModifierState);
    entry->time = gQVWindowsMessageTime;
    entry->key_code = key_code;
    *saved_input_end_ = entry;
    // The end is the address of the last entry's next field, or of saved_input_ when the list is
    // empty, so appending needs no case for the first entry.
    saved_input_end_ = &entry->next;
}

uint32_t QVWindowsDisplay::GetSavedInputCount() const {
    uint32_t count = 0;
    for (QVSavedInput* entry = saved_input_; entry != nullptr; entry = entry->next)
        count += 1;
    return count;
}

void QVWindowsDisplay::ClearSavedInput() {
    while (QVSavedInput* entry = saved_input_) {
        saved_input_ = entry->next;
        delete entry;
    }
    // The end pointed into an entry that is now deleted; the next SaveInput would write through
    // it.
    saved_input_end_ = &saved_input_;
}

bool QVWindowsDisplay::PopSaved(MSG& r_message) {
    QVSavedInput* entry = saved_input_;
    if (entry == nullptr) return false;
    saved_input_ = entry->next;
    // Taking the last entry would leave the end pointing into the entry deleted below.
    if (saved_input_ == nullptr) saved_input_end_ = &saved_input_;
    r_message = {};
    r_message.hwnd = entry->window;
    r_message.message = entry->message;
    r_message.wParam = WPARAM(entry->first);
    r_message.lParam = LPARAM(entry->second);
    r_message.time = entry->time;
    // This replaces the global modifier state with that of the saved input. The key code goes into
    // the current context, so HandleOneMessage must set its context before it calls here.
    gQVModifierState = entry->modifiers;
    CurrentContext().key_code = entry->key_code;
    delete entry;
    return true;
}

bool QVWindowsDisplay::HandleOneMessage(double seconds, bool dispatch, bool, bool& r_abort,
                                        bool& r_input) {
    // The results are not computed here: handled, abort and input_handled keep their defaults
    // unless the code that handles the message sets them through CurrentContext.
    QVMessageContext context;
    context.dispatch = dispatch;
    QVMessageContext* outer = sContext;
    sContext = &context;
    MSG message;
    bool have = false;
    if (dispatch && saved_input_ != nullptr) {
        // A saved message is not live: its key was translated when it first came, so it is not
        // translated again, and it never goes to DispatchMessageW.
        context.live = false;
        have = PopSaved(message);
    } else {
        have = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        if (!have && seconds > 0) {
            // Besides messages, the wait ends for the notification wake handle and, when the
            // sockets have no window, for their event. Either may be absent, and with no handle
            // the wait is for messages alone.
            HANDLE handles[2];
            DWORD used = 0;
            if (HANDLE wake = static_cast<HANDLE>(QVNotifyGetWakeHandle())) handles[used++] = wake;
            if (SocketsWithoutWindow())
                if (HANDLE sockets = static_cast<HANDLE>(QVSocketSystemGetReadinessEvent()))
                    handles[used++] = sockets;
            // 0.25 seconds become 250. The cap is one below INFINITE (4294967295), so a huge wait
            // still times out, and Wait goes round again if its deadline is not reached.
            auto milliseconds = DWORD(std::min(seconds * 1000, 4294967294.0));
            DWORD woke = MsgWaitForMultipleObjects(used, handles, FALSE, milliseconds, QS_ALLINPUT);
            // A wake by a handle may bring no message. Then nothing is handled here, and the next
            // round of Wait dispatches the notification or polls the sockets.
            if (woke != WAIT_TIMEOUT) have = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        }
    }
    if (have) {
        // Set before the message is handled, since SaveInput stamps its entry with this time.
        gQVWindowsMessageTime = message.time;
        if (context.live && IsKeyMessage(message.message)) {
            // Must come before TakeCharacter, which may replace wParam, the virtual key, with a
            // character.
            context.key_code = QVWindowsKeyTranslate(uint32_t(message.wParam), message.lParam);
            bool press = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
            context.key_transition = press ? 0 : 1;
        }
        QVObject* stack = gQVPlatformClients.window_input->FindStack(message.hwnd);
        if (context.live && IsKeyMessage(message.message)) {
            // TranslateMessage posts the character to the thread's queue. For a stack window it is
            // taken back at once, so key and character are handled as one message; other windows
            // get theirs as a later message.
            TranslateMessage(&message);
            if (stack != nullptr) TakeCharacter(message);
        }
        // A saved message whose stack has gone since is dropped.
        if (dispatch && stack != nullptr)
            QVWindowsWindowProc(message.hwnd, message.message, message.wParam, message.lParam);
        else if (context.live)
            DispatchMessageW(&message);
    }
    r_abort = context.abort;
    r_input = context.input_handled;
    // The context is a local of this call, so the pointer must not outlive it.
    sContext = outer;
    return context.handled;
}

// Message ticks as engine time, from a reference pair taken again when the ticks went back.
uint32_t QVWindowsDisplay::ConvertMessageTime(uint32_t tick, double& x_time) {
    // The reference tick starts at the largest value, so the first call normally takes the pair.
    // With the pair 10000 and 50.0, tick 10250 gives 50.25. A tick older than a fresh reference
    // gives a slightly earlier time, which is why the difference is signed.
    if (reference_tick_ > tick) {
        reference_time_ = QVSystemGetCurrentTime();
        reference_tick_ = GetTickCount();
    }
    x_time = double(int64_t(tick) - int64_t(reference_tick_)) / 1000 + reference_time_;
    return tick;
}

bool QVWindowsDisplay::Wait(double seconds, bool dispatch, bool any_event) {
    gQVPlatformClients.display->PushDeletionPool(dispatch);
    EnterWait();
    double now = QVSystemGetCurrentTime();
    // Negative seconds count as 0. The loop still runs once, so such a wait handles what is
    // already there without sleeping.
    double deadline = now + std::max(seconds, 0.0);
    bool aborted = false;
    for (;;) {
        RunRunloopActions();
        // Without any_event, events do not end the wait; it goes on to the deadline, an abort or a
        // quit.
        if (QVNotifyDispatch(AllowsSafePoints(dispatch)) && any_event) break;
        if (SocketsWithoutWindow() && QVSocketPoll(0) && any_event) break;
        double next = deadline;
        if (GetPendingCount() != 0) next = GetPending(0).due;
        MSG peeked;
        // With an empty queue the message counts as infinitely late, so the timed messages get
        // their turn.
        double message_time = std::numeric_limits<double>::max();
        if (PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE))
            ConvertMessageTime(peeked.time, message_time);
        bool delivered = false;
        double timeout;
        // The earlier one goes first. With a timed message due at 12.0, a window message of 11.9
        // is handled before it, and one of 12.1 lets the timed one be delivered first.
        if (message_time > next) {
            double wake = deadline;
            delivered = DeliverDueMessage(now, wake, dispatch);
            // After a delivery the queue is looked at without sleeping, so that the wait can end
            // at once or compute its times afresh.
            timeout = delivered ? 0 : wake - now;
        } else {
            timeout = next - now;
        }
        timeout = std::max(timeout, 0.0);
        if (gQVQuitting != 0) {
            aborted = true;
            break;
        }
        if (dispatch && gQVPlatformClients.display->DispatchNextEvent()) {
            if (any_event) break;
        } else {
            bool input = false;
            bool handled = HandleOneMessage(timeout, dispatch, any_event, aborted, input);
            if ((handled || delivered) && any_event) break;
        }
        if (aborted) break;
        // Tested again because handling the event may itself have started the quit.
        if (gQVQuitting != 0) {
            aborted = true;
            break;
        }
        gQVPlatformClients.display->RunDeferredRedraw();
        now = QVSystemGetCurrentTime();
        if (!(deadline > now)) break;
    }
    // Every way out of the loop is a break, so the steps that pair with EnterWait and
    // PushDeletionPool run on an abort too.
    LeaveWait();
    gQVPlatformClients.display->RunDeferredRedraw();
    gQVPlatformClients.display->PopDeletionPool(dispatch);
    return aborted;
}

bool QVWindowsDisplay::AddPendingMessage(QVObject* object, QVNameRef message, double fire_time,
                                         QVValueRef first, QVValueRef second) {
    // The base list takes its own lock around every operation, so the wait for it is short and
    // never timed out (the list is never changed without it).
    bool added = QVDisplay::AddPendingMessage(object, message, fire_time, first, second);
    // A wait already asleep chose its timeout without this message. The posted message, or the
    // ping when there is no hidden window, wakes it to look at the pending list again.
    if (hidden_window_ != nullptr)
        PostMessageW(hidden_window_, WM_USER, 0, 0);
    else
        PingWait();
    return added;
}

void QVWindowsDisplay::ProcessPendingPaints() {
    MSG message;
    // PM_REMOVE does not take a WM_PAINT off the queue; it comes back until its window's update
    // region is validated, so the loop ends when the window procedures have painted.
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

bool QVWindowsDisplay::AbortKeyPressed() {
    if (gQVAbortRequested.load() || TakeSimulatedAbortKeyPress()) return true;
    // The exchange clears the request, so the queue is searched once for each time the flag is set
    // and other calls return quickly.
    if (!gQVSystemAbortCheck.exchange(false)) return false;
    MSG message;
    // The peek tests for a key press, but HandleOneMessage takes the next message of any kind, so
    // messages ahead of the press are handled on the way.
    while (PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) {
        bool abort = false, input = false;
        (void)HandleOneMessage(0, false, false, abort, input);  // only emptying the queue
    }
    bool found = false;
    for (QVSavedInput** link = &saved_input_; *link != nullptr;) {
        QVSavedInput* entry = *link;
        bool control = (entry->modifiers & 2) != 0;
        bool press = entry->message == WM_KEYDOWN || entry->message == WM_SYSKEYDOWN;
        // Control+Break arrives as VK_CANCEL. Other modifiers do not matter: shift with control is
        // 3, and 3 & 2 is still set. All matching presses are removed, so several of them make one
        // abort.
        if (press && control && (entry->first == VK_CANCEL || entry->first == VK_OEM_PERIOD)) {
            *link = entry->next;
            delete entry;
            found = true;
            link = &saved_input_;
            continue;
        }
        link = &entry->next;
    }
    // The last entry may have been removed, so the end is found again by walking the list.
    saved_input_end_ = &saved_input_;
    while (*saved_input_end_ != nullptr)
        saved_input_end_ = &(*saved_input_end_)->next;
    if (!found) return false;
    QVWindowInputSettings settings;
    gQVPlatformClients.window_input->ReadSettings(settings);
    // The press is already gone from the saved input; the pending flag keeps the interrupt known
    // while the script may not be aborted.
    if (!settings.allow_interrupts || settings.cant_abort) {
        gQVInterruptPending = true;
        return false;
    }
    return true;
}

void QVWindowsDisplay::FlushEvents(uint32_t kind) {
    MSG message;
    // The queue is emptied first so that input still in it reaches the saved list, where the kind
    // is tested. Other messages are handled, not discarded.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        bool abort = false, input = false;
        (void)HandleOneMessage(0, false, false, abort, input);  // only emptying the queue
    }
    for (QVSavedInput** link = &saved_input_; *link != nullptr;) {
        QVSavedInput* entry = *link;
        if (QVFlushKindRemoves(kind, entry->message)) {
            *link = entry->next;
            delete entry;
            link = &saved_input_;
            continue;
        }
        link = &entry->next;
    }
    saved_input_end_ = &saved_input_;
    while (*saved_input_end_ != nullptr)
        saved_input_end_ = &(*saved_input_end_)->next;
}

QVStringRef QVWindowsDisplay::GetKeysDown() {
    BYTE keys[256];
    // The fallback for each failure below, holding its own reference. It is released on success,
    // so the caller gets one reference either way.
    auto empty = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    if (!GetKeyboardState(keys)) return empty;
    gQVModifierState = QVWindowsReadModifiers();
    // Shift or caps lock alone is enough, and both together still count as shifted.
    bool shifted = (gQVModifierState & (1 | 128)) != 0;
    QVListRef list = nullptr;
    if (!QVListCreateMutable(',', list)) return empty;
    for (uint32_t key = 1; key < 256; ++key) {
        // The high bit means held down. The low bit is the toggle, so a caps lock that is on but
        // not pressed is left out.
        if ((keys[key] & 0x80) == 0) continue;
        uint32_t code = QVVirtualKeyCode(key, shifted);
        if (code == 0) continue;
        if (!QVListAppendFormat(list, "%u", unsigned(code))) {
            QVValueRelease(list);
            return empty;
        }
    }
    QVStringRef text = nullptr;
    bool made = QVListCopyAsString(list, text);
    QVValueRelease(list);
    if (!made) return empty;
    QVValueRelease(empty);
    return text;
}
