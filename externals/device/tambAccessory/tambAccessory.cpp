// tambAccessory: sessions with the accessories attached to the phone. Scripts list accessories
// and their protocols, open a session on one protocol, read and write its bytes, and hear when
// accessories come and go. Every message is sent on the engine thread from an operation posted
// there, never from inside a stream or notification callback.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/accessories.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// How much a session keeps of bytes no read has taken; beyond it the session ends.
constexpr size_t kReadBufferLimit = 1 << 20;
constexpr size_t kReadPiece = 4096;

class Accessory;
class SessionManager;

struct AccessoryState {
    std::map<std::string, std::shared_ptr<Accessory>> s_devices;
    std::unique_ptr<SessionManager> s_session_manager;
};

AccessoryState& State() {
    static AccessoryState state;
    return state;
}

ZPString* Text(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string != nullptr) string->Autorelease();
    return string;
}

// Sends the message with the texts (and the bytes, for "SD") to the object.
void Send(XJObjectRef target, const std::string& message, const std::string& text,
          const std::string* bytes = nullptr) {
    if (target == nullptr || message.empty()) return;
    ZPPoolPush();
    if (bytes == nullptr) {
        (void)XJObjectSend(target, message.c_str(), "S", Text(text));
    } else {
        ZPData* data = ZPData::Make(bytes->data(), bytes->size());
        if (data != nullptr) data->Autorelease();
        (void)XJObjectSend(target, message.c_str(), "SD", Text(text), data);
    }
    ZPPoolPop();
}

// An operation on an object, run on the engine thread unless the post is cancelled; the record
// keeps the object alive until then.
template <typename Object>
struct Posted {
    void (Object::*operation)();
    std::shared_ptr<Object> object;
};

template <typename Object>
void RunPosted(void* context, uint32_t flags) {
    auto* posted = static_cast<Posted<Object>*>(context);
    if ((flags & kQVExternalDispatchCancelled) == 0) ((*posted->object).*(posted->operation))();
    delete posted;
}

template <typename Object>
void PostSelectorOnMainThread(void (Object::*operation)(), std::shared_ptr<Object> object) {
    auto* posted = new Posted<Object>{operation, std::move(object)};
    if (XJPostOnMainThread(0, RunPosted<Object>, posted) != kXJErrorNone) delete posted;
}

class Accessory final : public ZPStreamDelegate, public std::enable_shared_from_this<Accessory> {
public:
    Accessory(std::string name, XJObjectRef target) : m_name(std::move(name)), m_target(target) {}
    ~Accessory() override {
        disconnect();
        if (m_target != nullptr) (void)XJObjectRelease(m_target);
    }

    bool isConnected() const { return m_input_connected && m_output_connected; }
    bool hasPendingRead() const { return m_has_read; }
    bool hasPendingWrite() const { return m_has_write; }

    void openSession(const std::string& name, const std::string& protocol,
                     const std::string& message) {
        // The last connected accessory of that name.
        ZPEAAccessoryRef accessory;
        for (const ZPEAAccessoryRef& connected : ZPEAAccessoryManager::ConnectedAccessories())
            if (connected->name == name) accessory = connected;
        if (accessory != nullptr) session = ZPEASession::Make(accessory, protocol);
        if (session != nullptr) {
            for (ZPStream* stream : {&session->OutputStream(), &session->InputStream()}) {
                stream->SetDelegate(this);
                stream->Open();
            }
        }
        m_connect_message = message;
        m_no_events = false;
    }

    void disconnect() {
        m_has_read = false;
        m_read_message.clear();
        m_read_buffer.clear();
        m_read_size = 0;
        m_read_posted = false;
        m_has_write = false;
        m_write_message.clear();
        m_write_buffer.clear();
        m_has_write_data = false;
        m_write_offset = 0;
        m_connect_message.clear();
        if (session != nullptr) {
            for (ZPStream* stream : {&session->OutputStream(), &session->InputStream()}) {
                stream->SetDelegate(nullptr);
                stream->Close();
            }
            session.reset();
        }
        m_no_events = true;
    }

    void read(int32_t size, const std::string& message) {
        m_has_read = true;
        m_read_message = message;
        m_read_size = size;
        updateRead();
    }

    void write(const std::string& data, const std::string& message) {
        m_has_write = true;
        m_write_message = message;
        m_write_buffer = data;
        m_has_write_data = true;
        m_write_offset = 0;
        updateWrite();
    }

    void HandleEvent(ZPStream& stream, ZPStreamEvent event) override {
        switch (event) {
            case ZPStreamEvent::kOpenCompleted:
                (stream.IsInput() ? m_input_connected : m_output_connected) = true;
                if (isConnected()) {
                    PostSelectorOnMainThread(&Accessory::dispatchConnect, shared_from_this());
                    updateWrite();
                }
                break;
            case ZPStreamEvent::kHasBytesAvailable:
                updateRead();
                break;
            case ZPStreamEvent::kHasSpaceAvailable:
                updateWrite();
                break;
            case ZPStreamEvent::kErrorOccurred:
                if (m_error.empty()) {
                    m_error = stream.Error();
                    PostSelectorOnMainThread(&Accessory::dispatchError, shared_from_this());
                }
                break;
            case ZPStreamEvent::kEndEncountered:
                PostSelectorOnMainThread(&Accessory::dispatchClosed, shared_from_this());
                break;
        }
    }

    void updateRead() {
        if (!isConnected() || session == nullptr || !session->InputStream().HasBytesAvailable())
            return;
        ZPStream& input = session->InputStream();
        char piece[kReadPiece];
        while (session != nullptr && input.HasBytesAvailable()) {
            // Bytes no read takes are kept up to the limit; an accessory that sends on past
            // it ends the session rather than growing the buffer.
            if (m_read_buffer.size() >= kReadBufferLimit) {
                if (!m_read_posted && m_error.empty()) {
                    m_error = "the session's read buffer is full";
                    PostSelectorOnMainThread(&Accessory::dispatchError, shared_from_this());
                }
                break;
            }
            size_t room = std::min(kReadPiece, kReadBufferLimit - m_read_buffer.size());
            int64_t count = input.Read(piece, room);
            if (count <= 0) break;
            m_read_buffer.append(piece, static_cast<size_t>(count));
        }
        if (m_has_read && !m_read_posted && !m_read_buffer.empty() &&
            m_read_buffer.size() >= static_cast<size_t>(m_read_size)) {
            m_read_posted = true;
            PostSelectorOnMainThread(&Accessory::dispatchRead, shared_from_this());
        }
    }

    void updateWrite() {
        if (!isConnected() || session == nullptr) {
            ZPLog("not connected");
            return;
        }
        ZPStream& output = session->OutputStream();
        if (!output.HasSpaceAvailable()) {
            ZPLog("no space available");
            return;
        }
        if (!m_has_write_data) {
            ZPLog("no data left");
            return;
        }
        int64_t count = output.Write(m_write_buffer.data() + m_write_offset,
                                     m_write_buffer.size() - static_cast<size_t>(m_write_offset));
        // A refused write stays pending.
        if (count < 0) count = 0;
        m_write_offset += static_cast<int32_t>(count);
        if (static_cast<size_t>(m_write_offset) >= m_write_buffer.size()) {
            m_has_write_data = false;
            m_write_buffer.clear();
            m_write_offset = 0;
            PostSelectorOnMainThread(&Accessory::dispatchWrite, shared_from_this());
        } else {
            ZPLog("not completed yet");
        }
    }

    void dispatchConnect() {
        if (m_no_events) return;
        Send(m_target, m_connect_message, m_name);
    }

    void dispatchRead() {
        if (m_no_events) return;
        m_read_posted = false;
        size_t count = m_read_size == 0 ? m_read_buffer.size() : static_cast<size_t>(m_read_size);
        std::string bytes = m_read_buffer.substr(0, count);
        m_read_buffer.erase(0, count);
        std::string message = m_read_message;
        m_has_read = false;
        m_read_message.clear();
        Send(m_target, message, m_name, &bytes);
    }

    void dispatchWrite() {
        if (m_no_events) return;
        std::string message = m_write_message;
        m_has_write = false;
        m_write_message.clear();
        Send(m_target, message, m_name);
    }

    void dispatchError() {
        if (m_no_events) return;
        std::shared_ptr<Accessory> self = shared_from_this();
        Forget();
        Send(m_target, "tambAccessoryError", m_name);
    }

    void dispatchClosed() {
        if (m_no_events) return;
        std::shared_ptr<Accessory> self = shared_from_this();
        Forget();
        Send(m_target, "tambAccessoryClosed", m_name);
    }

    const std::string m_name;

private:
    // Out of the table: the session goes when the last posted operation has run.
    void Forget() {
        auto& devices = State().s_devices;
        auto found = devices.find(m_name);
        if (found != devices.end() && found->second.get() == this) devices.erase(found);
    }

    XJObjectRef m_target = nullptr;
    std::unique_ptr<ZPEASession> session;
    std::string m_connect_message;
    bool m_has_read = false;
    std::string m_read_message;
    int32_t m_read_size = 0;
    std::string m_read_buffer;
    bool m_has_write = false;
    std::string m_write_message;
    int32_t m_write_offset = 0;
    std::string m_write_buffer;
    // The pending write's bytes are there until all are written.
    bool m_has_write_data = false;
    std::string m_error;
    bool m_input_connected = false;
    bool m_output_connected = false;
    bool m_read_posted = false;
    bool m_no_events = false;
};

std::string Describe(const ZPEAAccessoryRef& accessory) {
    std::string protocols;
    for (const std::string& protocol : accessory->protocols)
        protocols += (protocols.empty() ? "" : ",") + protocol;
    return "<accessory " + accessory->name + " protocols " + protocols + ">";
}

class SessionManager final : public ZPEAAccessoryObserver {
public:
    SessionManager() {
        (void)XJContextMe(&m_target);
        ZPEAAccessoryManager::AddObserver(this);
        ZPEAAccessoryManager::RegisterForLocalNotifications();
    }
    ~SessionManager() override {
        ZPEAAccessoryManager::RemoveObserver(this);
        if (m_target != nullptr) (void)XJObjectRelease(m_target);
    }

    void AccessoryDidConnect(const ZPEAAccessoryRef& connected) override {
        accessory = connected;
        ZPLog("_accessoryDidConnect: " + Describe(connected));
        Post(true, connected->name);
    }
    void AccessoryDidDisconnect(const ZPEAAccessoryRef& disconnected) override {
        accessory = disconnected;
        ZPLog("_accessoryDidDisconnect: " + Describe(disconnected));
        Post(false, disconnected->name);
    }

private:
    // The name goes with the post: a later notification may replace the accessory first.
    struct Notice {
        XJObjectRef target;
        bool connected;
        std::string name;
    };
    static void RunNotice(void* context, uint32_t flags) {
        auto* notice = static_cast<Notice*>(context);
        if ((flags & kQVExternalDispatchCancelled) == 0)
            Send(notice->target,
                 notice->connected ? "tambAccessoryConnected" : "tambAccessoryDisconnected",
                 notice->name);
        if (notice->target != nullptr) (void)XJObjectRelease(notice->target);
        delete notice;
    }
    void Post(bool connected, const std::string& name) {
        if (m_target == nullptr) return;
        (void)XJObjectRetain(m_target);
        auto* notice = new Notice{m_target, connected, name};
        if (XJPostOnMainThread(0, RunNotice, notice) != kXJErrorNone) {
            (void)XJObjectRelease(m_target);
            delete notice;
        }
    }

    ZPEAAccessoryRef accessory;
    XJObjectRef m_target = nullptr;
};

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

// ---- The handlers ----

char* tambAccessoryNames() {
    std::vector<std::string> names;
    for (const ZPEAAccessoryRef& accessory : ZPEAAccessoryManager::ConnectedAccessories())
        names.push_back(accessory->name);
    return strdup(JoinLines(names).c_str());
}

char* tambAccessoryProtocols(const char* pName) {
    std::vector<std::string> protocols;
    for (const ZPEAAccessoryRef& accessory : ZPEAAccessoryManager::ConnectedAccessories())
        if (accessory->name == pName)
            for (const std::string& protocol : accessory->protocols)
                protocols.push_back(protocol);
    return strdup(JoinLines(protocols).c_str());
}

char* tambAccessoryOpenSessions() {
    std::vector<std::string> names;
    for (const auto& [name, session] : State().s_devices)
        names.push_back(name);
    return strdup(JoinLines(names).c_str());
}

void tambAccessoryOpenSession(const char* pNameAndProtocol, const char* pCallbackHandler) {
    if (*pCallbackHandler == '\0') {
        XJExceptionRaise("no connect message");
        return;
    }
    AccessoryState& state = State();
    std::string key = pNameAndProtocol;
    if (state.s_devices.count(key) != 0) {
        XJExceptionRaise("session already open");
        return;
    }
    size_t bar = key.find('|');
    if (bar == std::string::npos) {
        XJExceptionRaise("no protocol in name");
        return;
    }
    std::string name = key.substr(0, bar);
    std::string protocol = key.substr(bar + 1);
    if (name.empty()) {
        XJExceptionRaise("invalid bluetooth device name");
        return;
    }
    bool found = false;
    for (const ZPEAAccessoryRef& accessory : ZPEAAccessoryManager::ConnectedAccessories()) {
        if (accessory->name != name) continue;
        for (const std::string& offered : accessory->protocols)
            found = found || offered == protocol;
        if (found) break;
    }
    if (!found) {
        XJExceptionRaise("device name and protocol not found");
        return;
    }
    XJObjectRef me = nullptr;
    (void)XJContextMe(&me);
    auto session = std::make_shared<Accessory>(key, me);
    state.s_devices[key] = session;
    session->openSession(name, protocol, pCallbackHandler);
}

void tambAccessoryCloseSession(const char* pNameAndProtocol) {
    auto& devices = State().s_devices;
    auto found = devices.find(pNameAndProtocol);
    if (found == devices.end()) {
        XJExceptionRaise("device session not open");
        return;
    }
    std::shared_ptr<Accessory> session = found->second;
    session->disconnect();
    ZPLog("disconnect");
    devices.erase(found);
    ZPLog("removeObjectForKey");
}

void tambAccessoryRead(const char* pNameAndProtocol, int32_t pLength,
                       const char* pCallcackHandler) {
    if (*pCallcackHandler == '\0') {
        XJExceptionRaise("no read message");
        return;
    }
    auto& devices = State().s_devices;
    auto found = devices.find(pNameAndProtocol);
    if (found == devices.end()) {
        XJExceptionRaise("device session not open");
        return;
    }
    if (found->second->hasPendingRead()) {
        XJExceptionRaise("read in progress");
        return;
    }
    // A negative count asks for whatever has arrived, as 0 does.
    found->second->read(pLength > 0 ? pLength : 0, pCallcackHandler);
}

void tambAccessoryWrite(const char* pNameAndProtocol, ZPData* pData, const char* pCallcackHandler) {
    if (*pCallcackHandler == '\0') {
        XJExceptionRaise("no write message");
        return;
    }
    auto& devices = State().s_devices;
    auto found = devices.find(pNameAndProtocol);
    if (found == devices.end()) {
        XJExceptionRaise("device session not open");
        return;
    }
    if (found->second->hasPendingWrite()) {
        XJExceptionRaise("write in progress");
        return;
    }
    found->second->write(pData != nullptr ? pData->Bytes() : "", pCallcackHandler);
}

// A second registration replaces the first, so each notification reaches scripts once.
void tambAccessoryRegisterForNotifications() {
    State().s_session_manager.reset();
    State().s_session_manager = std::make_unique<SessionManager>();
}

// ---- The stubs ----

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }

const XJParam kNameParams[] = {TEXT("pName")};
const XJParam kOpenParams[] = {TEXT("pNameAndProtocol"), TEXT("pCallbackHandler")};
const XJParam kCloseParams[] = {TEXT("pNameAndProtocol")};
const XJParam kReadParams[] = {TEXT("pNameAndProtocol"),
                               {"pLength", XJParamType::kInt, false, 0, nullptr, nullptr},
                               TEXT("pCallcackHandler")};
const XJParam kWriteParams[] = {TEXT("pNameAndProtocol"),
                                {"pData", XJParamType::kObjcData, false, 0, nullptr, nullptr},
                                TEXT("pCallcackHandler")};

const XJHandlerDecl kList = {nullptr, 0, XJResultType::kCString, nullptr};
const XJHandlerDecl kProtocols = {kNameParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kOpen = {kOpenParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kClose = {kCloseParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kRead = {kReadParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kWrite = {kWriteParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kRegister = {nullptr, 0, XJResultType::kNone, nullptr};

XJ_STUB_BODY(tambAccessoryNames, kList, 0, text, tambAccessoryNames())
XJ_STUB_BODY(tambAccessoryProtocols, kProtocols, 1, text, tambAccessoryProtocols(args[0].text))
XJ_STUB_BODY(tambAccessoryOpenSessions, kList, 0, text, tambAccessoryOpenSessions())
XJ_STUB_COMMAND(tambAccessoryOpenSession, kOpen, 2,
                tambAccessoryOpenSession(args[0].text, args[1].text))
XJ_STUB_COMMAND(tambAccessoryCloseSession, kClose, 1, tambAccessoryCloseSession(args[0].text))
XJ_STUB_COMMAND(tambAccessoryRead, kRead, 3,
                tambAccessoryRead(args[0].text, args[1].integer, args[2].text))
XJ_STUB_COMMAND(tambAccessoryWrite, kWrite, 3,
                tambAccessoryWrite(args[0].text, static_cast<ZPData*>(args[1].object),
                                   args[2].text))
XJ_STUB_COMMAND(tambAccessoryRegisterForNotifications, kRegister, 0,
                tambAccessoryRegisterForNotifications())

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambAccessoryNames)
STUB(tambAccessoryProtocols)
STUB(tambAccessoryOpenSessions)
STUB(tambAccessoryOpenSession)
STUB(tambAccessoryCloseSession)
STUB(tambAccessoryRead)
STUB(tambAccessoryWrite)
STUB(tambAccessoryRegisterForNotifications)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambAccessoryNames", handler__tambAccessoryNames},
    {kQVExternalHandlerFunction, "tambAccessoryProtocols", handler__tambAccessoryProtocols},
    {kQVExternalHandlerFunction, "tambAccessoryOpenSessions", handler__tambAccessoryOpenSessions},
    {kQVExternalHandlerCommand, "tambAccessoryOpenSession", handler__tambAccessoryOpenSession},
    {kQVExternalHandlerCommand, "tambAccessoryCloseSession", handler__tambAccessoryCloseSession},
    {kQVExternalHandlerCommand, "tambAccessoryRead", handler__tambAccessoryRead},
    {kQVExternalHandlerCommand, "tambAccessoryWrite", handler__tambAccessoryWrite},
    {kQVExternalHandlerCommand, "tambAccessoryRegisterForNotifications",
     handler__tambAccessoryRegisterForNotifications},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambAccessoryStartup(void) {
    State().s_devices.clear();
    return true;
}

void tambAccessoryShutdown(void) {
    AccessoryState& state = State();
    // Each session goes away and disconnects; the manager stops observing.
    state.s_devices.clear();
    state.s_session_manager.reset();
}

XJ_DEFINE_EXTERNAL(tambAccessory, kQVExternalHandlers)
