// The platform-neutral display's timed messages and wait.
#include "engine/platform/display.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/platform/system.h"

namespace {

QVObjectHandle* NoHandle(QVObject*) {
    return nullptr;
}

void NoCount(QVObjectHandle*) {}

QVObject* NoObject(QVObjectHandle*) {
    return nullptr;
}

void NoDelivery(QVObject*, QVNameRef, QVValueRef, QVValueRef) {}

void NoPool(bool) {}

void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

QVValueRef RetainIfAny(QVValueRef value) {
    return value != nullptr ? QVValueRetain(value) : nullptr;
}

}  // namespace

extern "C" {

QVDisplayObjectCalls gQVDisplayObjectCalls = {NoHandle,   NoCount, NoCount, NoObject,
                                              NoDelivery, NoPool,  NoPool};

}  // extern "C"

QVDisplay::~QVDisplay() {
    while (count_ != 0)
        RemoveAt(count_ - 1);
    delete[] pending_;
}

void QVDisplay::RemoveAt(uint32_t index) {
    QVPendingMessage& entry = pending_[index];
    gQVDisplayObjectCalls.release(entry.object);
    QVValueRelease(entry.message);
    ReleaseIfAny(entry.first);
    ReleaseIfAny(entry.second);
    std::move(pending_ + index + 1, pending_ + count_, pending_ + index);
    count_ -= 1;
}

bool QVDisplay::Insert(const QVPendingMessage& message) {
    if (count_ >= kPendingLimit) return false;
    if (count_ == capacity_) {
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
    std::move_backward(at, pending_ + count_, pending_ + count_ + 1);
    *at = message;
    count_ += 1;
    return true;
}

bool QVDisplay::AddPendingMessage(QVObject* object, QVNameRef message, double delay_ms,
                                  QVValueRef first, QVValueRef second) {
    QVObjectHandle* handle = object != nullptr ? gQVDisplayObjectCalls.get_handle(object) : nullptr;
    if (handle == nullptr || message == nullptr) return false;
    QVPendingMessage entry{QVSystemGetCurrentTime() + std::max(delay_ms, 0.0) / 1000, handle,
                           message, first, second};
    if (!Insert(entry)) return false;
    gQVDisplayObjectCalls.retain(handle);
    QVValueRetain(message);
    RetainIfAny(first);
    RetainIfAny(second);
    return true;
}

bool QVDisplay::QueueMessage(QVObject* object, QVNameRef message, QVValueRef first,
                             QVValueRef second) {
    return AddPendingMessage(object, message, 0, first, second);
}

bool QVDisplay::ReplacePendingMessage(QVObject* object, QVNameRef message, double delay_ms) {
    CancelPendingMessages(object, message);
    return message == nullptr || AddPendingMessage(object, message, delay_ms, nullptr, nullptr);
}

void QVDisplay::CancelPendingMessages(QVObject* object, QVNameRef message) {
    for (uint32_t index = count_; index-- > 0;) {
        const QVPendingMessage& entry = pending_[index];
        QVObject* target = gQVDisplayObjectCalls.get_object(entry.object);
        bool gone = target == nullptr;
        bool named = message == nullptr || QVValueIsEqualTo(entry.message, message);
        if (gone || (target == object && named)) RemoveAt(index);
    }
}

bool QVDisplay::DeliverDue(double now) {
    if (count_ == 0 || pending_[0].due > now) return false;
    // Taken out first: the handler may queue, cancel or wait again.
    QVPendingMessage entry = pending_[0];
    std::move(pending_ + 1, pending_ + count_, pending_);
    count_ -= 1;
    if (QVObject* object = gQVDisplayObjectCalls.get_object(entry.object))
        gQVDisplayObjectCalls.deliver(object, entry.message, entry.first, entry.second);
    gQVDisplayObjectCalls.release(entry.object);
    QVValueRelease(entry.message);
    ReleaseIfAny(entry.first);
    ReleaseIfAny(entry.second);
    return true;
}

bool QVDisplay::Wait(double seconds, bool dispatch, bool any_event) {
    gQVDisplayObjectCalls.push_deletion_pool(dispatch);
    double end = QVSystemGetCurrentTime() + std::max(seconds, 0.0);
    bool aborted = false;
    for (;;) {
        if ((aborted = AbortKeyPressed())) break;
        double now = QVSystemGetCurrentTime();
        bool delivered = false;
        if (dispatch) {
            // Only what is due now: messages a handler queues at once wait for the next turn.
            for (uint32_t due = count_; due != 0 && DeliverDue(now); --due)
                delivered = true;
        }
        if (delivered && any_event) break;
        now = QVSystemGetCurrentTime();
        if (now >= end) break;
        double next = dispatch && count_ != 0 ? std::min(end, pending_[0].due) : end;
        // Short naps, so the abort key is seen while a long wait runs.
        QVSystemSleep(std::min(next - now, 0.05));
    }
    gQVDisplayObjectCalls.pop_deletion_pool(dispatch);
    return aborted;
}

bool QVDisplay::AbortKeyPressed() {
    return false;
}

// The key press is looked for only when the periodic timer has asked for a check.
bool QVWindowsDisplay::AbortKeyPressed() {
    if (!gQVSystemAbortCheck.exchange(false) && !abort_raised_) return false;
    return std::exchange(abort_raised_, false);
}
