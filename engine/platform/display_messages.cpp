// The display's timed messages, run-loop actions, signals and the platform-neutral wait.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"

// Keeps a list of messages sorted by due time and drives the loop that waits, delivers them and
// runs everything else that must happen on each turn. Wait is the centre: each turn it runs the
// run-loop actions, lets DeliverDueMessage send at most one due message, then handles events,
// signals and notifications before it sleeps until the next due time. The pending list is shared
// between threads under pending_lock_, which is not recursive, so messages go to their objects
// with the lock released. The run-loop actions take no lock here. An entry with a non-zero id
// counts as a script's message, and it stays queued while the wait may not run scripts.
struct QVRunloopAction {
    QVRunloopCallback callback;
    void* context;
    // Add calls not yet matched by a remove; the node is unlinked and deleted when the last one is
    // removed.
    uint32_t references;
    QVRunloopAction* next;
};

namespace {

void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

QVValueRef RetainIfAny(QVValueRef value) {
    return value != nullptr ? QVValueRetain(value) : nullptr;
}

// The entry's object, none when its handle is empty or the object is gone.
QVObject* TargetOf(const QVPendingMessage& entry) {
    return entry.object != nullptr ? gQVPlatformClients.display->ObjectOf(entry.object) : nullptr;
}

}  // namespace

// ---- The pending list (callers hold the lock) -------------------------------------------------

void QVDisplay::FreeEntry(const QVPendingMessage& entry) {
    // Gives back what InsertPendingMessage retained. The message name needs no null check because
    // an entry without a name is refused there.
    if (entry.object != nullptr) gQVPlatformClients.display->Release(entry.object);
    QVValueRelease(entry.message);
    ReleaseIfAny(entry.first);
    ReleaseIfAny(entry.second);
}

// Closes the gap so the order holds, but releases nothing: the references pass to the returned
// copy, and the caller must end with FreeEntry. The index must be below count_.
QVPendingMessage QVDisplay::TakeAt(uint32_t index) {
    QVPendingMessage entry = pending_[index];
    std::move(pending_ + index + 1, pending_ + count_, pending_ + index);
    count_ -= 1;
    return entry;
}

void QVDisplay::RemoveAt(uint32_t index) {
    FreeEntry(TakeAt(index));
}

// Stores the entry without retaining anything, so a false return leaves the caller with nothing to
// undo. It fails at the limit or when memory runs out, and the old array stays intact in both
// cases.
bool QVDisplay::InsertLocked(const QVPendingMessage& message) {
    if (count_ >= kPendingLimit) return false;
    if (count_ == capacity_) {
        // Capacity goes 8, 16, 32 and so on, cut off at kPendingLimit.
        uint32_t capacity = std::min<uint32_t>(kPendingLimit, capacity_ == 0 ? 8 : capacity_ * 2);
        auto* grown = new (std::nothrow) QVPendingMessage[capacity];
        if (grown == nullptr) return false;
        std::copy(pending_, pending_ + count_, grown);
        delete[] pending_;
        pending_ = grown;
        capacity_ = capacity;
    }
    // After every entry due at the same time, so equal times keep their order.
    QVPendingMessage* at =
        std::upper_bound(pending_, pending_ + count_, message.due,
                         [](double due, const QVPendingMessage& entry) { return due < entry.due; });
    // With due times 1, 2, 2, 3 and a new 2, the insertion point is index 3: the entry due at 3
    // moves up one slot and the new one lands behind its equals. The growth step above guarantees
    // the free slot at the end.
    std::move_backward(at, pending_ + count_, pending_ + count_ + 1);
    *at = message;
    count_ += 1;
    return true;
}

bool QVDisplay::InsertPendingMessage(QVObject* object, QVNameRef message, double fire_time,
                                     uint32_t id, QVValueRef first, QVValueRef second) {
    // The entry holds a handle, not the object, so a queued message does not keep its object
    // alive. TargetOf finds out later whether it still exists.
    QVObjectHandle* handle =
        object != nullptr ? gQVPlatformClients.display->HandleOf(object) : nullptr;
    if (handle == nullptr || message == nullptr) return false;
    std::lock_guard<std::mutex> guard(pending_lock_);
    if (!InsertLocked(QVPendingMessage{fire_time, handle, message, first, second, id}))
        return false;
    // Retained only once the entry is in, so a refused message changes no counts. The same lock is
    // still held, so no other thread can take the entry out and release it first.
    gQVPlatformClients.display->Retain(handle);
    QVValueRetain(message);
    RetainIfAny(first);
    RetainIfAny(second);
    return true;
}

bool QVDisplay::AddPendingMessage(QVObject* object, QVNameRef message, double fire_time,
                                  QVValueRef first, QVValueRef second) {
    uint32_t id;
    {
        // The lock covers only the id and is dropped before InsertPendingMessage, which locks the
        // same mutex itself. An insert that then fails still uses up the id.
        std::lock_guard<std::mutex> guard(pending_lock_);
        id = ++next_id_;
    }
    return InsertPendingMessage(object, message, fire_time, id, first, second);
}

// Due now, so it goes behind entries with an earlier or equal due time. A second value without a
// first is dropped.
bool QVDisplay::QueueMessage(QVObject* object, QVNameRef message, QVValueRef first,
                             QVValueRef second) {
    return AddPendingMessage(object, message, QVSystemGetCurrentTime(), first,
                             first != nullptr ? second : nullptr);
}

bool QVDisplay::AddTimedMessage(QVObject* object, QVNameRef message, double fire_time,
                                QVValueRef first, QVValueRef second) {
    if (GetPendingCount() >= kPendingLimit) return false;
    if (!AddPendingMessage(object, message, fire_time, first, second)) return false;
    uint32_t id;
    {
        std::lock_guard<std::mutex> guard(pending_lock_);
        id = next_id_;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu32, id);
    QVSystemSetResultText(text);
    return true;
}

// Moves an entry towards the end only, sliding earlier ones down and passing those with an equal
// due time. With due times 1, 2, 3, moving index 0 to 2.5 gives 2, 2.5, 3 and returns 1. An index
// out of range comes back unchanged.
uint32_t QVDisplay::RepositionPendingMessage(uint32_t index, double fire_time) {
    std::lock_guard<std::mutex> guard(pending_lock_);
    if (index >= count_) return index;
    QVPendingMessage entry = pending_[index];
    entry.due = fire_time;
    uint32_t at = index;
    while (at + 1 < count_ && pending_[at + 1].due <= fire_time) {
        pending_[at] = pending_[at + 1];
        at += 1;
    }
    pending_[at] = entry;
    return at;
}

void QVDisplay::CancelPendingMessageById(uint32_t id) {
    std::lock_guard<std::mutex> guard(pending_lock_);
    for (uint32_t index = 0; index < count_; ++index) {
        if (pending_[index].id == id) {
            RemoveAt(index);
            return;
        }
    }
}

void QVDisplay::CancelPendingMessages(QVObject* object, QVNameRef message, QVValueRef value) {
    std::lock_guard<std::mutex> guard(pending_lock_);
    // Runs backwards because RemoveAt shifts only later entries, which have already been checked.
    for (uint32_t index = count_; index-- > 0;) {
        const QVPendingMessage& entry = pending_[index];
        QVObject* target = TargetOf(entry);
        // Entries whose object is gone are cleared out here, whichever object the caller asked
        // about.
        if (target == nullptr) {
            RemoveAt(index);
            continue;
        }
        if (target != object) continue;
        // A null message matches any name and a null value any first value. Values are compared by
        // reference, not by content.
        bool named = message == nullptr || QVNameIsEqualToCaseless(entry.message, message);
        bool valued = value == nullptr || entry.first == value;
        if (named && valued) RemoveAt(index);
    }
}

// Cancels the object's entries of that name before queueing one anew, so repeated calls leave a
// single entry. A null message cancels everything for the object and queues nothing. The new entry
// has id 0, which keeps it out of ListPendingMessages and lets it go during waits that run no
// scripts.
bool QVDisplay::ReplacePendingMessage(QVObject* object, QVNameRef message, double delay_ms) {
    CancelPendingMessages(object, message);
    if (message == nullptr) return true;
    return InsertPendingMessage(object, message, QVSystemGetCurrentTime() + delay_ms / 1000, 0,
                                nullptr, nullptr);
}

// Cancels only entries that carry this same value, so one object can have the same message pending
// for several values at once.
bool QVDisplay::ReplacePendingMessageWithValue(QVObject* object, QVValueRef value,
                                               QVNameRef message, double delay_ms) {
    CancelPendingMessages(object, message, value);
    return InsertPendingMessage(object, message, QVSystemGetCurrentTime() + delay_ms / 1000, 0,
                                value, nullptr);
}

bool QVDisplay::ListPendingMessages(QVExecContext* context, QVStringRef& r_list) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    std::lock_guard<std::mutex> guard(pending_lock_);
    for (uint32_t index = 0; index < count_; ++index) {
        const QVPendingMessage& entry = pending_[index];
        QVObject* target = TargetOf(entry);
        // Entries with id 0 and those whose object is gone are left out of the list.
        if (entry.id == 0 || target == nullptr) continue;
        QVAutoStringRef time, long_id;
        if (!gQVPlatformClients.display->FormatNumber(context, entry.due, time.Out()) ||
            !gQVPlatformClients.display->CopyLongId(target, long_id.Out()) ||
            !QVListAppendFormat(list, "%" PRIu32 ",%@,%@,%@", entry.id, time.Get(),
                                QVNameGetString(entry.message), long_id.Get()))
            return false;
    }
    return QVListCopyAsString(list, r_list);
}

bool QVDisplay::IsFirstMessageDue() {
    std::lock_guard<std::mutex> guard(pending_lock_);
    // The list is sorted, so the first entry answers for all of them.
    return count_ != 0 && pending_[0].due <= QVSystemGetCurrentTime();
}

uint32_t QVDisplay::GetPendingCount() {
    std::lock_guard<std::mutex> guard(pending_lock_);
    return count_;
}

// The index must be below the count. The copy adds no references, so its values last only as long
// as the entry stays queued.
QVPendingMessage QVDisplay::GetPending(uint32_t index) {
    std::lock_guard<std::mutex> guard(pending_lock_);
    return pending_[index];
}

// Takes the entry out and hands it to its object, when that still exists.
bool QVDisplay::Deliver(uint32_t index) {
    QVPendingMessage entry;
    {
        std::lock_guard<std::mutex> guard(pending_lock_);
        if (index >= count_) return false;
        // Once taken out, the entry can't be cancelled or delivered twice, and its references keep
        // the name and values alive through the call. The lock is released before that call so the
        // handler can add or cancel messages itself.
        entry = TakeAt(index);
    }
    if (QVObject* object = TargetOf(entry))
        gQVPlatformClients.display->Deliver(object, entry.message, entry.first, entry.second);
    // Under the lock like every other release: another thread adding the same message name
    // retains it under the lock, and the counts are not atomic.
    std::lock_guard<std::mutex> guard(pending_lock_);
    FreeEntry(entry);
    return true;
}

// Sends at most one message due by x_now and lowers x_next to the time the caller must wake again.
// After a delivery x_now is read afresh, since the handler may have taken a while.
bool QVDisplay::DeliverDueMessage(double& x_now, double& x_next, bool dispatch) {
    bool delivered = false;
    for (uint32_t index = 0;;) {
        bool idle = false;
        {
            std::lock_guard<std::mutex> guard(pending_lock_);
            if (index >= count_ || pending_[index].due > x_now) break;
            const QVPendingMessage& entry = pending_[index];
            if (!dispatch && entry.id != 0) {
                // A script's message waits for a wait that may run scripts.
                index += 1;
                continue;
            }
            QVNameRef idle_name = gQVDisplayMessageNames.idle;
            idle =
                !dispatch && QVNameIsEqualToCaseless(
                                 entry.message, idle_name != nullptr ? idle_name : QVNAME("idle"));
        }
        if (idle) {
            // Idle messages are put off instead of sent when scripts may not run. The index stays
            // put because the next entry has slid into this slot; with a positive rate the moved
            // entry is no longer due, so the loop ends.
            RepositionPendingMessage(index, x_now + gQVIdleRate / 1000.0);
            continue;
        }
        delivered = Deliver(index);
        x_now = QVSystemGetCurrentTime();
        break;
    }
    if (movers_ != nullptr) StepMovers(x_now, x_next);
    x_next = std::min(x_next, QVOpenSocketsCheckTimeouts(x_now));
    std::lock_guard<std::mutex> guard(pending_lock_);
    // A script's message at the head must not lower x_next while it can't be sent. If it were
    // overdue, x_next would fall to or below the current time and the wait would spin without
    // sleeping.
    if (count_ != 0 && (dispatch || pending_[0].id == 0))
        x_next = std::min(x_next, pending_[0].due);
    return delivered;
}

// ---- Run-loop actions ---------------------------------------------------------------------------

QVRunloopAction* QVDisplay::FindRunloopAction(QVRunloopCallback callback, void* context) {
    for (QVRunloopAction* action = runloop_actions_; action != nullptr; action = action->next)
        if (action->callback == callback && action->context == context) return action;
    return nullptr;
}

// The same callback and context share one node, so each add needs its own remove. Returns null
// when memory runs out.
QVRunloopAction* QVDisplay::AddRunloopAction(QVRunloopCallback callback, void* context) {
    if (QVRunloopAction* action = FindRunloopAction(callback, context)) {
        action->references += 1;
        return action;
    }
    // New nodes go to the front, so one added by a running callback is first called on the next
    // turn.
    auto* action = new (std::nothrow) QVRunloopAction{callback, context, 1, runloop_actions_};
    if (action != nullptr) runloop_actions_ = action;
    return action;
}

void QVDisplay::RemoveRunloopAction(QVRunloopAction* action) {
    if (action == nullptr) return;
    if (action->references >= 2) {
        action->references -= 1;
        return;
    }
    for (QVRunloopAction** link = &runloop_actions_; *link != nullptr; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            delete action;
            return;
        }
    }
}

void QVDisplay::RunRunloopActions() {
    for (QVRunloopAction* action = runloop_actions_; action != nullptr;) {
        // Read first: the callback may remove its own node.
        QVRunloopAction* next = action->next;
        action->callback(action->context);
        action = next;
    }
}

void QVDisplay::DeliverPendingSignals() {
    static const char* const kKinds[2] = {"1", "2"};
    for (uint32_t kind = 0; kind < 2; ++kind) {
        std::atomic<uint32_t>& counter = gQVPendingSignals[kind];
        for (uint32_t pending = counter.load(); pending != 0; pending = counter.load()) {
            // Takes one signal off before sending it, so signals that arrive during the send stay
            // counted. A count of 2 goes to 1, sends, then to 0 and sends again. If the counter
            // changed in between, the exchange fails and the loop reloads it, so it can't drop
            // below zero.
            if (!counter.compare_exchange_weak(pending, pending - 1)) continue;
            QVNameRef name = gQVDisplayMessageNames.signal;
            // Without a current card the signal is already counted off and is simply dropped.
            if (QVObject* card = gQVPlatformClients.display->GetCurrentCard())
                (void)gQVPlatformClients.display->Send(
                    card, name != nullptr ? name : QVNAME("signal"), QVSTR(kKinds[kind]));
        }
    }
}

// ---- The wait -----------------------------------------------------------------------------------

bool QVDisplay::Wait(double seconds, bool dispatch, bool any_event) {
    wait_depth_ += 1;
    gQVPlatformClients.display->PushDeletionPool(dispatch);
    double now = QVSystemGetCurrentTime();
    // A zero or negative time still gives one full turn, since the deadline is checked only at the
    // end.
    double deadline = now + std::max(seconds, 0.0);
    bool aborted = false;
    for (;;) {
        if ((aborted = AbortKeyPressed())) break;
        // Zero means no wake-up is set. A wake-up that has passed is cleared here, before the
        // actions run, so they can set a new one.
        if (runloop_wake_ != 0 && runloop_wake_ <= now) runloop_wake_ = 0;
        RunRunloopActions();
        double next = deadline;
        // An action may have just asked for a time already past; it counts as now, and the turn
        // then skips the sleep.
        if (runloop_wake_ != 0 && runloop_wake_ < next) next = std::max(runloop_wake_, now);
        bool handled = DeliverDueMessage(now, next, dispatch);
        // Events are fetched only when no message went out this turn and scripts may run.
        if (!handled && dispatch) handled = gQVPlatformClients.display->DispatchNextEvent();
        DeliverPendingSignals();
        bool ran = QVNotifyDispatch(AllowsSafePoints(dispatch));
        if ((ran || handled) && any_event) break;
        if (gQVQuitting != 0) break;
        // With now at 10, a deadline of 12 and a message due at 10.5, the poll sleeps for at most
        // 0.5 seconds. After a handled message or event it only checks the sockets, so the next
        // one follows without delay.
        bool activity = false;
        // A notification that ran may have queued a message due now: no sleep before it goes.
        if (next > now && !ran) {
            // One sleep on the sockets and the wake-up object: a post ends it at once.
            activity = QVSocketPoll(handled ? 0 : next - now);
        }
        // Read again however the turn went, so a wake-up already past cannot hold the wait.
        now = QVSystemGetCurrentTime();
        if (now >= deadline) break;
        if (any_event && (activity || handled)) break;
    }
    // Every way out of the loop is a break, so the pool and the depth are always restored here. A
    // return inside the loop would leave both unbalanced.
    gQVPlatformClients.display->PopDeletionPool(dispatch);
    wait_depth_ -= 1;
    return aborted || gQVQuitting != 0;
}
