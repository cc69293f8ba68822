// Socket tests run a neutral display whose messages go to stand-in objects (a handle is its
// object's address), with the python3 loopback servers of socket_servers.py started once per
// test program. Every wait is bounded: a case that misses what it waits for fails, never hangs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/run_program.h"
#include "engine/platform/sockets.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "tests/engine/platform/system_fixture.h"

// One message a stand-in object received, its parameters as text.
struct ReceivedMessage {
    QVObject* object;
    std::string message;
    std::vector<std::string> parameters;
};

// The settings of the tests: their time-out, else the base answers; a test that sets
// authorities gets them as the certificate setting.
class TestSocketSettings final : public QVSocketSettingsClient {
public:
    double timeout = 10;
    const std::string* authorities = nullptr;

    double GetTimeout() override { return timeout; }
    bool CopySslCertificates(QVStringRef& r_text) override {
        if (authorities == nullptr) return QVSocketSettingsClient::CopySslCertificates(r_text);
        return QVStringCreateWithCString(authorities->c_str(), r_text);
    }
};

// The result the layer sets is kept.
class ResultRecorder final : public QVEngineClient {
public:
    std::string* result = nullptr;
    void SetResult(const char* text) override { *result = text != nullptr ? text : ""; }
};

class SocketTest : public SystemTest {
protected:
    // A handle is its object's address; an object is gone once the test deletes it.
    class StandInObjects final : public QVDisplayClient {
    public:
        QVObjectHandle* HandleOf(QVObject* object) override {
            return reinterpret_cast<QVObjectHandle*>(object);
        }
        void Retain(QVObjectHandle*) override {}
        void Release(QVObjectHandle*) override {}
        QVObject* ObjectOf(QVObjectHandle* handle) override {
            auto* object = reinterpret_cast<QVObject*>(handle);
            return sDeleted.count(object) != 0 ? nullptr : object;
        }
        void Deliver(QVObject* object, QVNameRef message, QVValueRef first,
                     QVValueRef second) override {
            SocketTest::Deliver(object, message, first, second);
        }
        void PushDeletionPool(bool) override {}
        void PopDeletionPool(bool) override {}
        bool DispatchNextEvent() override { return false; }
        QVObject* GetCurrentCard() override { return nullptr; }
    };

    static constexpr const char* kServers =
        ZQ_TEST_DATA_DIR "/../engine/platform/socket_servers.py";

    // A file both python3 (a host program even under Wine) and the test can name.
    static std::string HostFile(const std::string& stem) {
        return "/tmp/zq-socket-" + stem + "-" + std::to_string(QVSystemGetProcessId());
    }
    static std::filesystem::path TestPath(const std::string& host_file) {
#ifdef _WIN32
        return std::filesystem::path("Z:" + host_file);
#else
        return std::filesystem::path(host_file);
#endif
    }

    void SetUp() override {
        SystemTest::SetUp();
        saved_display_ = gQVPlatformClients.display;
        gQVPlatformClients.display = &sObjectsStandIn;
        saved_settings_ = gQVPlatformClients.socket_settings;
        gQVPlatformClients.socket_settings = &sSettings;
        sSettings = TestSocketSettings{};
        saved_engine_ = gQVPlatformClients.engine;
        sRecorder.result = &sResult;
        gQVPlatformClients.engine = &sRecorder;
        saved_no_ui_ = gQVNoUserInterface;
        gQVNoUserInterface = true;
        sResult.clear();
        sReceived.clear();
        sDeleted.clear();
        display_ = new (std::nothrow) QVDisplay;
        ASSERT_NE(display_, nullptr);
    }

    void TearDown() override {
        QVOpenSocketsDestroyAll();
        gQVOpenSocketLimit = 65535;
        delete display_;
        gQVPlatformClients.display = saved_display_;
        gQVPlatformClients.socket_settings = saved_settings_;
        gQVPlatformClients.engine = saved_engine_;
        gQVNoUserInterface = saved_no_ui_;
        SystemTest::TearDown();
    }

    // The servers' ports by name, the servers started on first use.
    static uint16_t Port(const std::string& server) {
        if (sPorts.empty()) StartServers();
        auto found = sPorts.find(server);
        return found != sPorts.end() ? found->second : 0;
    }

    static void StartServers() {
        std::string host_file = HostFile("ports");
        std::filesystem::path file = TestPath(host_file);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        QVProgramRun run;
        EXPECT_TRUE(QVRunProgram({"/usr/bin/python3", kServers, "serve", host_file}, run));
        for (int turn = 0; turn < 200 && !std::filesystem::exists(file); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                size_t equals = line.find('=');
                if (equals != std::string::npos)
                    sPorts[line.substr(0, equals)] = uint16_t(std::stoi(line.substr(equals + 1)));
            }
        }
        std::filesystem::remove(file, ignored);
    }

    // Runs a helper command of the server script and answers what it wrote.
    static std::string Helper(const std::string& command, const std::string& argument) {
        std::string host_file = HostFile("helper");
        std::filesystem::path file = TestPath(host_file);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        QVProgramRun run;
        EXPECT_TRUE(
            QVRunProgram({"/usr/bin/python3", kServers, command, argument, host_file}, run));
        // Under Wine the helper runs on beside the test: its file is whole once it exists.
        for (int turn = 0; turn < 200 && !std::filesystem::exists(file); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string text = ReadFile(file);
        std::filesystem::remove(file, ignored);
        return text;
    }

    // Sends a command to the control server and waits for its answer, through the layer itself.
    std::string Control(const std::string& command) {
        QVAutoStringRef name(Str("127.0.0.1:" + std::to_string(Port("control"))));
        QVSocket* socket =
            QVSocketOpen(name, nullptr, false, nullptr, nullptr, false, false, nullptr);
        if (socket == nullptr || !QVOpenSocketsAdd(socket)) return "not open";
        QVAutoStringRef text(Str(command + "\n"));
        socket->Write(text, nullptr, nullptr);
        QVAutoStringRef end(Str("\n"));
        QVAutoDataRef answer(socket->Read(nullptr, 0, end, nullptr));
        socket->Close();
        return answer ? Bytes(answer) : "no answer: " + sResult;
    }

    // Opens a socket to the server and lists it; none on failure.
    QVSocket* OpenTo(const std::string& server, QVObject* object = nullptr,
                     const char* message = nullptr, bool datagram = false) {
        QVAutoStringRef name(Str("127.0.0.1:" + std::to_string(Port(server))));
        QVAutoNameRef message_name;
        if (message != nullptr) {
            EXPECT_TRUE(QVNameCreateWithNativeChars(message, strlen(message), message_name.Out()));
        }
        QVSocket* socket =
            QVSocketOpen(name, nullptr, datagram, object, message_name, false, false, nullptr);
        if (socket != nullptr && !QVOpenSocketsAdd(socket)) {
            QVSocketDestroy(socket);
            return nullptr;
        }
        return socket;
    }

    // Runs the dispatching wait in short turns until the condition holds or the seconds pass.
    bool RunUntil(const std::function<bool()>& condition, double seconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            EXPECT_FALSE(display_->Wait(0.02, true, false));
        }
        return true;
    }
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    static std::vector<ReceivedMessage> Named(const std::string& message) {
        std::vector<ReceivedMessage> found;
        for (const ReceivedMessage& received : sReceived)
            if (received.message == message) found.push_back(received);
        return found;
    }

    static std::string Bytes(QVDataRef data) {
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                           QVDataGetLength(data));
    }

    static std::string NameOf(const QVSocket* socket) {
        return Utf8Of(QVNameGetString(socket->name));
    }

    static QVNameRef Name(const char* text) {
        return QVNAME(text);
    }

    static inline TestSocketSettings sSettings;
    static inline std::string sResult;
    static inline ResultRecorder sRecorder;
    static inline StandInObjects sObjectsStandIn;
    static inline std::vector<ReceivedMessage> sReceived;
    static inline std::set<QVObject*> sDeleted;
    static inline std::map<std::string, uint16_t> sPorts;

    // Stand-in objects.
    QVObject* const object_ = reinterpret_cast<QVObject*>(&sObjects[0]);
    QVObject* const other_ = reinterpret_cast<QVObject*>(&sObjects[1]);
    QVDisplay* display_ = nullptr;

private:
    static std::string Text(QVValueRef value) {
        if (value == nullptr) return "<none>";
        switch (QVValueGetTypeCode(value)) {
            case kQVValueTypeCodeString:
                return Utf8Of(static_cast<QVStringRef>(value));
            case kQVValueTypeCodeName:
                return Utf8Of(QVNameGetString(static_cast<QVNameRef>(value)));
            case kQVValueTypeCodeData:
                return Bytes(static_cast<QVDataRef>(value));
            default:
                return "<other>";
        }
    }

    static void Deliver(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) {
        ReceivedMessage received{object, Utf8Of(QVNameGetString(message)), {}};
        if (first != nullptr && second == nullptr &&
            QVValueGetTypeCode(first) == kQVValueTypeCodeProperList) {
            uintptr_t position = 0;
            QVValueRef element;
            while (QVProperListIterate(static_cast<QVProperListRef>(first), position, element))
                received.parameters.push_back(Text(element));
        } else {
            if (first != nullptr) received.parameters.push_back(Text(first));
            if (second != nullptr) received.parameters.push_back(Text(second));
        }
        sReceived.push_back(received);
    }

    static inline int sObjects[2];
    QVDisplayClient* saved_display_ = nullptr;
    QVSocketSettingsClient* saved_settings_ = nullptr;
    QVEngineClient* saved_engine_ = nullptr;
    bool saved_no_ui_ = false;
};
