// The platform-neutral display, used without a user interface: it keeps the pending timed
// messages and runs the event loop of a wait. The messages' objects are opaque here; the object
// model fills gQVDisplayObjectCalls so the display can hold their handles and deliver to them.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVObject;
class QVObjectHandle;

// Filled by the object model.
struct QVDisplayObjectCalls {
    // The object's own handle, no new reference; none when it has none.
    QVObjectHandle* (*get_handle)(QVObject* object);
    void (*retain)(QVObjectHandle* handle);
    void (*release)(QVObjectHandle* handle);
    // The handle's object, none once it is gone.
    QVObject* (*get_object)(QVObjectHandle* handle);
    // Hands a due message with its parameters (either may be none) to the object.
    void (*deliver)(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second);
    // A wait that dispatches brackets itself in a deletion pool.
    void (*push_deletion_pool)(bool enabled);
    void (*pop_deletion_pool)(bool enabled);
};

extern "C" {

extern QVDisplayObjectCalls gQVDisplayObjectCalls;

}  // extern "C"

// One timed message.
struct QVPendingMessage {
    double due;
    QVObjectHandle* object;
    QVNameRef message;
    QVValueRef first;
    QVValueRef second;
};

class QVDisplay {
public:
    // The most messages pending at once.
    static constexpr uint32_t kPendingLimit = 65535;

    QVDisplay() = default;
    virtual ~QVDisplay();
    QVDisplay(const QVDisplay&) = delete;
    QVDisplay& operator=(const QVDisplay&) = delete;

    // Queues the message to be delivered at once. False when the list is full or memory runs out.
    bool QueueMessage(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second);
    // Queues the message to be delivered after the delay in milliseconds.
    bool AddPendingMessage(QVObject* object, QVNameRef message, double delay_ms, QVValueRef first,
                           QVValueRef second);
    // Cancels the object's messages of that name (all of them for none) and adds the message
    // again after the delay.
    bool ReplacePendingMessage(QVObject* object, QVNameRef message, double delay_ms);
    // Removes the object's messages, only those of the name when one is given, and every
    // message whose object is gone.
    void CancelPendingMessages(QVObject* object, QVNameRef message);
    // Runs the event loop for the seconds: each message as it falls due goes to its object.
    // With any event the wait ends after the first delivery. True when the abort key ended it.
    virtual bool Wait(double seconds, bool dispatch, bool any_event);
    // The abort key (Control-Break or Control-period) was pressed; none exists here.
    virtual bool AbortKeyPressed();

    uint32_t GetPendingCount() const { return count_; }
    const QVPendingMessage& GetPending(uint32_t index) const { return pending_[index]; }

protected:
    // Delivers the first message if it is due; false when none is.
    bool DeliverDue(double now);

private:
    void RemoveAt(uint32_t index);
    bool Insert(const QVPendingMessage& message);

    // Sorted by due time, the earliest first.
    QVPendingMessage* pending_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

// The Windows display's neutral part: the abort key is raised by hand (tests) until a window
// layer reads the keyboard.
class QVWindowsDisplay : public QVDisplay {
public:
    bool AbortKeyPressed() override;
    void RaiseAbortKey() { abort_raised_ = true; }

private:
    bool abort_raised_ = false;
};
