// Reads, writes and datagrams of the socket layer: the receive buffer, when a read is complete,
// the blocking waits and the messages that report completion.
#include <cstdio>
#include <cstring>

#include "engine/platform/notify.h"
#include "engine/platform/socket_layer.h"
#include "engine/platform/sockets.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/proper_list.h"

using namespace QVSocketInternal;

namespace {

// The bytes before a missing line feed lose their carriage return: a blocking read from one
// byte on, a read with a message from two.
constexpr uint32_t kBlockingDropFrom = 1;
constexpr uint32_t kMessageDropFrom = 2;

bool IsLineFeedEnd(const QVSocketRead* read) {
    return read->has_end && read->end_length == 1 && read->end_text[0] == '\n';
}

QVSocketRead* NewRead(uint32_t count, QVStringRef end_text, QVObject* object, QVNameRef message) {
    auto* read = new (std::nothrow) QVSocketRead;
    if (read == nullptr) return nullptr;
    read->count = count;
    if (end_text != nullptr) {
        read->end_text = NativeBytes(end_text, read->end_length);
        if (read->end_text == nullptr) {
            delete read;
            return nullptr;
        }
        read->has_end = true;
    }
    read->deadline = Now() + QVSocketTimeoutInterval();
    read->object = HandleOf(object);
    if (message != nullptr) read->message = QVValueRetain(message);
    return read;
}

// A shared peer's name holds the dotted address and the decimal port it sends to.
bool ParsePeerName(QVNameRef name, QVSocketAddress& r_address) {
    uint32_t count = 0;
    char* text = NativeBytes(NameText(name), count);
    if (text == nullptr) return false;
    const char* colon = std::strchr(text, ':');
    bool ok = colon != nullptr;
    QVSocketAddress address{};
    address.family = kQVAddressFamilyInet;
    if (ok) ok = QVNetworkParseDottedAddress(text, uint32_t(colon - text), address.address);
    uint32_t port = 0, digits = 0;
    for (const char* at = ok ? colon + 1 : text; ok && *at != '\0'; ++at, ++digits) {
        if (*at < '0' || *at > '9' || digits >= 5) ok = false;
        port = port * 10 + uint32_t(*at - '0');
    }
    delete[] text;
    if (!ok || digits == 0 || port > 65535) return false;
    address.port_network = uint16_t((port >> 8) | (port << 8));
    r_address = address;
    return true;
}

}  // namespace

bool QVSocket::Reserve(uint32_t extra) {
    if (extra > UINT32_MAX - length) return false;
    uint32_t needed = length + extra;
    if (offset != 0 && uint64_t(offset) + needed > capacity) {
        std::memmove(buffer, buffer + offset, length);
        offset = 0;
    }
    if (uint64_t(offset) + needed <= capacity) return true;
    uint64_t grown = std::max<uint64_t>(uint64_t(needed) + 4096, uint64_t(capacity) + capacity / 2);
    grown = std::min<uint64_t>(grown, UINT32_MAX);
    void* block = nullptr;
    if (!QVMemoryReallocate(buffer, size_t(grown), block)) return false;
    buffer = static_cast<uint8_t*>(block);
    capacity = uint32_t(grown);
    return true;
}

bool QVSocket::IsReadComplete() {
    QVSocketRead* read = reads;
    read_eof = false;
    if (read == nullptr) return false;
    bool closed = !HasHandle();
    auto take_all = [&](bool eof) {
        read->count = length;
        read_eof = eof;
        return true;
    };
    if (read->has_end && read->end_length == 0) return take_all(closed);
    if (read->has_end && read->end_text[0] == 4) {
        if (closed && error == nullptr) return take_all(true);
        return false;
    }
    if (read->has_end) {
        const uint8_t* held = buffer + offset;
        uint32_t from = read->scanned > read->end_length ? read->scanned - read->end_length + 1 : 0;
        if (length >= read->end_length) {
            const auto* end = reinterpret_cast<const uint8_t*>(read->end_text);
            for (uint32_t at = from; at + read->end_length <= length; ++at) {
                if (held[at] == end[0] && std::memcmp(held + at, end, read->end_length) == 0) {
                    read->count = at + read->end_length;
                    return true;
                }
            }
        }
        read->scanned = length;
        if (!closed || error != nullptr) return false;
        return take_all(true);
    }
    if (read->count > 0) {
        if (length >= read->count) return true;
        if (!closed || error != nullptr) return false;
        return take_all(true);
    }
    if (length == 0) return false;
    return take_all(closed);
}

bool QVSocket::TakeRead(QVSocketRead* read, uint32_t drop_return_from, QVDataRef& r_data) {
    uint32_t count = std::min(read->count, length);
    uint32_t kept = count;
    if (IsLineFeedEnd(read) && count >= drop_return_from && count != 0 &&
        buffer[offset + count - 1] == '\r')
        kept -= 1;
    if (!QVDataCreateWithBytes(buffer + offset, kept, r_data)) return false;
    offset += count;
    length -= count;
    if (length == 0) offset = 0;
    return true;
}

void QVSocket::DeliverReads() {
    if (blocking) return;
    while (reads != nullptr && IsReadComplete()) {
        QVSocketRead* read = reads;
        QVAutoDataRef data;
        if (!TakeRead(read, kMessageDropFrom, data.Out())) {
            SetError("Out of memory");
            NotifyErrorOrClosed();
            return;
        }
        reads = read->next;
        Pending(read->object, read->message, NameText(name), data);
        DestroyRead(read);
        if (length == 0 && !HasHandle() && !closed_reported) {
            closed_reported = true;
            Queue(object, QVNAME("socketClosed"), NameText(name));
        }
        activity = true;
    }
}

QVDataRef QVSocket::Read(QVObject* script_object, uint32_t count, QVStringRef end_text,
                         QVNameRef read_message) {
    if (datagram) {
        if (read_message != nullptr &&
            (message == nullptr || !QVNameIsEqualToCaseless(message, read_message))) {
            ReleaseValue(message);
            message = QVValueRetain(read_message);
        }
        if (QVObjectHandle* handle_of_script = HandleOf(script_object)) {
            ReleaseHandle(object);
            object = handle_of_script;
        }
        return nullptr;
    }
    if (listening) {
        QVSystemSetResultText("can't read from this socket");
        return nullptr;
    }
    QVSocketRead* read = NewRead(count, end_text, script_object, read_message);
    if (read == nullptr) {
        QVSystemSetResultText("Out of memory");
        return nullptr;
    }
    Append(reads, read);
    SelectEvents();
    // A large count is not reserved at once: the buffer grows as the bytes come.
    if (end_text == nullptr && count > 0 && count > length)
        (void)Reserve(std::min(count - length, kReadReserveLimit));  // else grown as they come
    if (read_message != nullptr) {
        if (QVSocketSystemHasWindow() && HasHandle()) {
            QVSocketSystemPostNotification(handle, kQVSocketEventOutOfBand);
        } else {
            read_wanted = true;
            QVNotifyWake();
        }
        DeliverReads();
        QVSystemSetResultText(nullptr);
        return nullptr;
    }
    blocking = true;
    ReadReady();
    const char* outcome = nullptr;
    QVDataRef data = nullptr;
    if (QVSocketWaitTurn(0)) {
        outcome = "interrupted";
    } else {
        for (;;) {
            // Reads with messages queued before this one go first, in order.
            while (reads != read && reads != nullptr && IsReadComplete()) {
                QVSocketRead* earlier = reads;
                QVAutoDataRef earlier_data;
                if (!TakeRead(earlier, kMessageDropFrom, earlier_data.Out())) break;
                reads = earlier->next;
                Pending(earlier->object, earlier->message, NameText(name), earlier_data);
                DestroyRead(earlier);
            }
            if (reads == read && IsReadComplete()) {
                bool eof = read_eof;
                if (!TakeRead(read, kBlockingDropFrom, data)) {
                    outcome = "Out of memory";
                    data = nullptr;
                } else {
                    QVSystemSetResultText(eof ? "eof" : nullptr);
                }
                break;
            }
            if (error != nullptr) {
                outcome = error;
                break;
            }
            if (!HasHandle()) {
                outcome = "eof";
                break;
            }
            if (Now() > read->deadline) {
                outcome = "timeout";
                break;
            }
            if (QVSocketWaitTurn(0.25)) {
                outcome = "interrupted";
                break;
            }
        }
    }
    if (outcome != nullptr) QVSystemSetResultText(outcome);
    Unlink(reads, read);
    DestroyRead(read);
    blocking = false;
    SelectEvents();
    return data;
}

void QVSocket::Write(QVStringRef text, QVObject* script_object, QVNameRef write_message) {
    uint32_t count = 0;
    char* bytes = NativeBytes(text, count);
    if (bytes == nullptr) {
        QVSystemSetResultText("Out of memory");
        return;
    }
    if (datagram) {
        int64_t sent = -1;
        if (shared) {
            QVSocketAddress to{};
            if (HasHandle() && ParsePeerName(name, to))
                sent = QVSocketSystemSendTo(handle, bytes, count, to);
        } else if (HasHandle()) {
            sent = QVSocketSystemSend(handle, bytes, count);
        }
        delete[] bytes;
        if (sent < 0) {
            QVSystemSetResultText("error sending datagram");
            return;
        }
        QVObjectHandle* to = HandleOf(script_object);
        Queue(to, write_message, NameText(name));
        ReleaseHandle(to);
        activity = true;
        return;
    }
    auto* write = new (std::nothrow) QVSocketWrite;
    if (write == nullptr) {
        delete[] bytes;
        QVSystemSetResultText("Out of memory");
        return;
    }
    write->deadline = Now() + QVSocketTimeoutInterval();
    write->object = HandleOf(script_object);
    if (write_message != nullptr) write->message = QVValueRetain(write_message);
    write->data = bytes;
    write->size = count;
    write->secure = secure;
    Append(writes, write);
    SelectEvents();
    if (write_message != nullptr) {
        if (connected) WriteReady();
        return;
    }
    blocking = true;
    if (connected) WriteReady();
    const char* outcome = nullptr;
    for (;;) {
        if (error != nullptr) {
            outcome = error;
            break;
        }
        if (!HasHandle()) {
            outcome = "socket closed";
            break;
        }
        if (Now() > write->deadline) {
            outcome = "timeout";
            break;
        }
        if (writes == write && write->sent == write->size) break;
        if (QVSocketWaitTurn(0.25)) {
            outcome = "interrupted";
            break;
        }
    }
    if (outcome != nullptr) QVSystemSetResultText(outcome);
    // A failure dropped every queued write already.
    for (QVSocketWrite* queued = writes; queued != nullptr; queued = queued->next) {
        if (queued == write) {
            Unlink(writes, write);
            DestroyWrite(write);
            break;
        }
    }
    blocking = false;
    if (HasHandle()) WriteReady();
}

void QVSocket::ReadReady() {
    if (datagram) {
        if (HasHandle()) {
            uint32_t size =
                std::min(std::max<uint32_t>(QVSocketSystemGetAvailable(handle), 1), kDatagramLimit);
            auto* bytes = new (std::nothrow) uint8_t[size + 1];
            QVSocketAddress sender{};
            int64_t received =
                bytes != nullptr ? QVSocketSystemReceiveFrom(handle, bytes, size + 1, sender) : -1;
            int32_t failure = received < 0 ? QVSocketSystemGetError() : 0;
            if (bytes == nullptr) {
                SetError("Out of memory");
                NotifyErrorOrClosed();
            } else if (received < 0 && !QVSocketSystemIsWouldBlock(failure) &&
                       !QVSocketSystemIsInterrupted(failure)) {
                SetError("Error %d on socket", failure);
                NotifyErrorOrClosed();
            } else if (received >= 0 && message != nullptr && ObjectOf(object) != nullptr) {
                char address_text[16];
                QVNetworkFormatAddress(sender, address_text);
                char sender_name[32];
                std::snprintf(
                    sender_name, sizeof sender_name, "%s:%u", address_text,
                    unsigned(uint16_t((sender.port_network >> 8) | (sender.port_network << 8))));
                QVAutoStringRef sender_text(MakeText(sender_name));
                // A new sender gets a peer socket to reply through, while the list has room;
                // its datagram reaches the listener's message either way.
                if (listening && sender_text && FindByName(sender_text) == nullptr &&
                    !ListIsFull()) {
                    QVSocket* peer = NewSocket(ObjectOf(object), handle);
                    if (peer != nullptr) {
                        peer->datagram = true;
                        peer->connected = true;
                        peer->shared = true;
                        peer->address = sender;
                        if (!MakeName(sender_name, peer->name) || !QVOpenSocketsAdd(peer))
                            QVSocketDestroy(peer);
                    }
                }
                QVAutoDataRef data;
                QVAutoProperListRef values;
                if (sender_text && QVDataCreateWithBytes(bytes, uint32_t(received), data.Out())) {
                    QVValueRef parts[3] = {sender_text.Get(), data.Get(), NameText(name)};
                    if (QVProperListCreate(parts, 3, values.Out()))
                        Pending(object, message, values, nullptr);
                }
            }
            delete[] bytes;
        }
        read_wanted = false;
        activity = true;
        return;
    }
    if (listening) {
        Accept();
        read_wanted = false;
        activity = true;
        return;
    }
    if (HasHandle()) {
        uint32_t available = QVSocketSystemGetAvailable(handle);
        uint32_t size = secure ? 65536 : std::min(std::max<uint32_t>(available, 1), kReceiveLimit);
        if (!Reserve(size)) {
            SetError("Out of memory");
            NotifyErrorOrClosed();
            return;
        }
        QVSocketSystemSetError(0);
        int64_t received = Receive(buffer + offset + length, size, secure);
        if (received > 0) {
            length += uint32_t(received);
            if (reads != nullptr) reads->deadline = Now() + QVSocketTimeoutInterval();
        } else {
            int32_t failure = received < 0 ? QVSocketSystemGetError() : 0;
            bool retry = read_wanted || QVSocketSystemIsWouldBlock(failure) ||
                         QVSocketSystemIsNotConnected(failure) ||
                         QVSocketSystemIsInterrupted(failure);
            if (!retry) {
                if (failure != 0) {
                    SetError("Error %d reading socket", failure);
                    NotifyErrorOrClosed();
                    return;
                }
                // A receive of nothing: the peer closed.
                NotifyErrorOrClosed();
            }
        }
    }
    read_wanted = false;
    DeliverReads();
}

void QVSocket::WriteReady() {
    if (!connected) {
        if (message != nullptr && ObjectOf(object) != nullptr) {
            Queue(object, message, NameText(name));
            activity = true;
            ReleaseValue(message);
        }
        connected = true;
    }
    if (secure) {
        StepTLS();
        if (!HasHandle()) return;
    }
    while (QVSocketWrite* write = writes) {
        int64_t sent = Send(write->data + write->sent, write->size - write->sent, write->secure);
        if (sent < 0) {
            int32_t failure = QVSocketSystemGetError();
            if (QVSocketSystemIsWouldBlock(failure) || QVSocketSystemIsNotConnected(failure) ||
                QVSocketSystemIsInterrupted(failure))
                break;
            if (error == nullptr) SetError("Error %d on socket", failure);
            NotifyErrorOrClosed();
            return;
        }
        write->sent += uint32_t(sent);
        write->deadline = Now() + QVSocketTimeoutInterval();
        if (write->sent < write->size || write->message == nullptr) break;
        writes = write->next;
        Queue(write->object, write->message, NameText(name));
        activity = true;
        DestroyWrite(write);
    }
    if (closing && writes == nullptr && HasHandle()) {
        // The last queued write of a closed socket went out: the handle goes, unreported.
        CloseHandle();
        return;
    }
    SelectEvents();
}

int64_t QVSocket::Send(const void* bytes, uint32_t count, bool secure_send) {
    if (secure_send) return SendTLS(bytes, count);
    return QVSocketSystemSend(handle, bytes, count);
}

int64_t QVSocket::Receive(void* into, uint32_t size, bool secure_receive) {
    if (secure_receive) return ReceiveTLS(into, size);
    return QVSocketSystemReceive(handle, into, size);
}
