// What the socket layer's files share: its limits and the helpers over objects, messages and
// the two request rings.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "foundation/name.h"

namespace QVSocketInternal {

constexpr double kLongestSocketWait = 60;
// A read by count reserves no more than this ahead; the buffer grows as bytes arrive.
constexpr uint32_t kReadReserveLimit = 65536;
// The most one receive asks for.
constexpr uint32_t kReceiveLimit = 1u << 20;
// Bytes no read has asked for are buffered up to this; beyond it the socket is not read until a
// read takes some, so a peer cannot fill the memory.
constexpr uint32_t kUnrequestedLimit = 16u << 20;
constexpr uint32_t kDatagramLimit = 65536;

inline double Now() {
    return QVSystemGetCurrentTime();
}

inline QVObject* ObjectOf(QVObjectHandle* handle) {
    return handle != nullptr ? gQVPlatformClients.display->ObjectOf(handle) : nullptr;
}

// A new reference to the object's handle, none without one.
inline QVObjectHandle* HandleOf(QVObject* object) {
    QVObjectHandle* handle =
        object != nullptr ? gQVPlatformClients.display->HandleOf(object) : nullptr;
    if (handle != nullptr) gQVPlatformClients.display->Retain(handle);
    return handle;
}

inline void ReleaseHandle(QVObjectHandle*& x_handle) {
    if (x_handle != nullptr) gQVPlatformClients.display->Release(x_handle);
    x_handle = nullptr;
}

template <typename T>
inline void ReleaseValue(T& x_value) {
    if (x_value != nullptr) QVValueRelease(x_value);
    x_value = nullptr;
}

inline QVStringRef NameText(QVNameRef name) {
    return name != nullptr ? QVNameGetString(name) : kQVEmptyString;
}

// Queued to fire at once, so it is delivered from the display's wait.
inline void Queue(QVObjectHandle* handle, QVNameRef message, QVValueRef first,
                  QVValueRef second = nullptr) {
    QVObject* object = ObjectOf(handle);
    QVDisplay* display = QVDisplay::GetCurrent();
    if (object != nullptr && message != nullptr && display != nullptr)
        // Socket callbacks have nobody to report to; without memory the message is lost.
        (void)display->QueueMessage(object, message, first, second);
}

inline void Pending(QVObjectHandle* handle, QVNameRef message, QVValueRef first,
                    QVValueRef second) {
    QVObject* object = ObjectOf(handle);
    QVDisplay* display = QVDisplay::GetCurrent();
    if (object != nullptr && message != nullptr && display != nullptr)
        (void)display->AddPendingMessage(object, message, Now(), first, second);
}

inline char* CopyBytes(const char* bytes, uint32_t count) {
    char* copy = new (std::nothrow) char[size_t(count) + 1];
    if (copy == nullptr) return nullptr;
    if (count != 0) std::memcpy(copy, bytes, count);
    copy[count] = '\0';
    return copy;
}

// The native 8-bit form of a string, in a block of its own.
inline char* NativeBytes(QVStringRef text, uint32_t& r_count) {
    uint32_t count = text != nullptr ? QVStringGetLength(text) : 0;
    char* bytes = new (std::nothrow) char[size_t(count) + 1];
    if (bytes == nullptr) return nullptr;
    if (count != 0) QVStringGetNativeChars(text, QVRange{0, count}, bytes);
    bytes[count] = '\0';
    r_count = count;
    return bytes;
}

inline void DestroyRead(QVSocketRead* read) {
    delete[] read->end_text;
    ReleaseHandle(read->object);
    ReleaseValue(read->message);
    delete read;
}

inline void DestroyWrite(QVSocketWrite* write) {
    delete[] write->data;
    ReleaseHandle(write->object);
    ReleaseValue(write->message);
    delete write;
}

template <typename Node>
inline void Append(Node*& x_ring, Node* node) {
    Node** link = &x_ring;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
}

template <typename Node>
inline void Unlink(Node*& x_ring, Node* node) {
    for (Node** link = &x_ring; *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            return;
        }
    }
}

// The open socket of the name, without the time-out scan (which may remove sockets).
inline QVSocket* FindByName(QVStringRef name) {
    for (uint32_t i = 0; i < gQVOpenSocketCount; ++i)
        if (QVStringIsEqualTo(NameText(gQVOpenSockets[i]->name), name, kQVStringCompareCaseless))
            return gQVOpenSockets[i];
    return nullptr;
}

[[nodiscard]] inline bool MakeName(const char* text, QVNameRef& r_name) {
    return QVNameCreateWithNativeChars(text, std::strlen(text), r_name);
}

inline QVStringRef MakeText(const char* text) {
    QVStringRef string = nullptr;
    if (!QVStringCreateWithNativeChars(text, std::strlen(text), string)) return nullptr;
    return string;
}

[[nodiscard]] inline bool ListIsFull() {
    return gQVOpenSocketCount >= std::min<uint32_t>(gQVOpenSocketLimit, 65535);
}

inline QVSocket* NewSocket(QVObject* object, QVSocketHandle handle) {
    // The empty name is made on first use, which can fail like any allocation.
    QVNameTag* empty = QVNAME("");
    if (empty == nullptr) return nullptr;
    auto* socket = new (std::nothrow) QVSocket;
    if (socket == nullptr) return nullptr;
    socket->object = HandleOf(object);
    socket->handle = handle;
    socket->connect_deadline = Now() + QVSocketTimeoutInterval();
    socket->endpoint_name = QVValueRetain(empty);
    return socket;
}

}  // namespace QVSocketInternal
