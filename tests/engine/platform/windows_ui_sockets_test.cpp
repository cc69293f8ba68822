// The socket layer with a user interface under Wine, served by the Windows display's wait: on a
// screen every socket reports its readiness to the hidden "QVsocket" window, whose window
// procedure hands each report to the layer, and nothing polls the sockets; without one (a
// headless Wine makes no windows) the wait polls them itself. The on-screen run must have the
// window.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/platform/socket_system.h"
#include "engine/platform/windows/display.h"
#include "tests/engine/platform/socket_fixture.h"

namespace {

class WindowsUISocketTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        if (HasFatalFailure()) return;
        // The messages go through the Windows display's wait instead of the neutral one.
        delete display_;
        display_ = windows_display_ = new (std::nothrow) QVWindowsDisplay;
        ASSERT_NE(windows_display_, nullptr);
        ASSERT_TRUE(windows_display_->Open());
        gQVNoUserInterface = false;
        ASSERT_TRUE(QVSocketLayerStart()) << sResult;
        if (!QVSocketSystemHasWindow()) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
        }
    }
    void TearDown() override {
        QVOpenSocketsDestroyAll();
        if (windows_display_ != nullptr) windows_display_->Close();
        SocketTest::TearDown();
    }

    std::string ReadLine(QVSocket* socket) {
        QVAutoStringRef end(Str("\n"));
        QVAutoDataRef data(socket->Read(nullptr, 0, end, nullptr));
        return data ? Bytes(data) : "<none: " + sResult + ">";
    }
    void ReadLineWithMessage(QVSocket* socket, QVObject* object, const char* message) {
        QVAutoStringRef end(Str("\n"));
        QVAutoDataRef none(socket->Read(object, 0, end, QVNAME(message)));
        EXPECT_FALSE(none);
    }
    static void WriteText(QVSocket* socket, const std::string& text, QVObject* object = nullptr,
                          const char* message = nullptr) {
        QVAutoStringRef string(Str(text));
        socket->Write(string, object, message != nullptr ? QVNAME(message) : nullptr);
    }
    static QVSocket* Find(const std::string& name) {
        QVAutoStringRef text(Str(name));
        uint32_t index = 0;
        return QVOpenSocketsFind(text, index) ? gQVOpenSockets[index] : nullptr;
    }

    QVWindowsDisplay* windows_display_ = nullptr;
};

TEST_F(WindowsUISocketTest, AClientExchangesLinesWithAnEchoServer) {
    HWND window = FindWindowA("QVWinClass", "QVsocket");
    EXPECT_EQ(window != nullptr, QVSocketSystemHasWindow());
    if (window != nullptr) {
        EXPECT_FALSE(IsWindowVisible(window));
    }
    // Opened with a message: the name is looked up on a thread, the connection made meanwhile.
    QVSocket* socket = OpenTo("echo", object_, "connected");
    ASSERT_NE(socket, nullptr) << sResult;
    ASSERT_TRUE(RunUntil([] { return Named("connected").size() == 1; }));
    EXPECT_EQ(Named("connected")[0].parameters, (std::vector<std::string>{NameOf(socket)}));
    WriteText(socket, "first line\nsecond ", object_, "written");
    EXPECT_EQ(ReadLine(socket), "first line\n");
    EXPECT_EQ(sResult, "");
    ReadLineWithMessage(socket, other_, "gotLine");
    RunFor(0.2);
    EXPECT_TRUE(Named("gotLine").empty());
    WriteText(socket, "half\n");
    ASSERT_TRUE(RunUntil([] { return Named("gotLine").size() == 1; }));
    EXPECT_EQ(Named("gotLine")[0].parameters,
              (std::vector<std::string>{NameOf(socket), "second half\n"}));
    EXPECT_EQ(Named("gotLine")[0].object, other_);
    EXPECT_EQ(Named("written").size(), 1u);
    // Opened without one: connected inside the open, then blocking reads and writes.
    QVSocket* plain = OpenTo("echo", object_);
    ASSERT_NE(plain, nullptr) << sResult;
    std::string block(200000, 'w');
    WriteText(plain, block + "\n");
    EXPECT_EQ(sResult, "");
    EXPECT_EQ(ReadLine(plain), block + "\n");
}

TEST_F(WindowsUISocketTest, AListenerAndItsClientsExchangeLines) {
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("newConnection"), false, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    std::string port = NameOf(listener);
    // Two python clients, each under a name of its own.
    EXPECT_EQ(Control("connect " + port + " 2 hello"), "done\n");
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 2; }));
    std::vector<ReceivedMessage> accepted = Named("newConnection");
    EXPECT_NE(accepted[0].parameters[0], accepted[1].parameters[0]);
    for (const ReceivedMessage& connection : accepted) {
        EXPECT_EQ(connection.parameters[1], port);
        QVSocket* peer = Find(connection.parameters[0]);
        ASSERT_NE(peer, nullptr) << connection.parameters[0];
        QVAutoDataRef hello(peer->Read(nullptr, 5, nullptr, nullptr));
        ASSERT_TRUE(hello) << sResult;
        EXPECT_EQ(Bytes(hello), "hello");
    }
    // A client of the layer itself: lines both ways, one side reading by message.
    QVAutoStringRef name(Str("127.0.0.1:" + port));
    QVSocket* client = QVSocketOpen(name, nullptr, false, other_, nullptr, false, false, nullptr);
    ASSERT_TRUE(client != nullptr && QVOpenSocketsAdd(client)) << sResult;
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 3; }));
    QVSocket* server = Find(Named("newConnection")[2].parameters[0]);
    ASSERT_NE(server, nullptr);
    ReadLineWithMessage(client, other_, "gotReply");
    WriteText(client, "question\n");
    EXPECT_EQ(ReadLine(server), "question\n");
    WriteText(server, "answer\n", object_, "written");
    ASSERT_TRUE(RunUntil([] { return Named("gotReply").size() == 1; }));
    EXPECT_EQ(Named("gotReply")[0].parameters,
              (std::vector<std::string>{NameOf(client), "answer\n"}));
    EXPECT_EQ(Named("written").size(), 1u);
}

TEST_F(WindowsUISocketTest, ClosesReachTheScriptOnce) {
    // The peer closes with bytes unread: "socketClosed" only once they are read, and once. (A
    // socket window hears of the close only once what the peer sent is read.)
    QVSocket* socket = OpenTo("closer", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    std::string name = NameOf(socket);
    ReadLineWithMessage(socket, object_, "gotLine");
    ASSERT_TRUE(RunUntil([] { return Named("gotLine").size() == 1; }));
    EXPECT_EQ(Named("gotLine")[0].parameters[1], "first\n");
    RunFor(0.2);
    EXPECT_TRUE(Named("socketClosed").empty());
    QVAutoDataRef none(socket->Read(object_, 0, nullptr, QVNAME("gotRest")));
    ASSERT_TRUE(RunUntil([] { return Named("gotRest").size() == 1; }));
    EXPECT_EQ(Named("gotRest")[0].parameters[1], "second");
    ASSERT_TRUE(RunUntil([] { return !Named("socketClosed").empty(); }));
    RunFor(0.1);
    ASSERT_EQ(Named("socketClosed").size(), 1u);
    EXPECT_EQ(Named("socketClosed")[0].parameters, (std::vector<std::string>{name}));
    EXPECT_EQ(Find(name), nullptr);
    // The script closes with writes queued: they are still sent, and its object hears nothing.
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("newConnection"), false, false);
    ASSERT_TRUE(listener != nullptr && QVOpenSocketsAdd(listener)) << sResult;
    QVAutoStringRef to(Str("127.0.0.1:" + NameOf(listener)));
    QVSocket* client = QVSocketOpen(to, nullptr, false, other_, nullptr, false, false, nullptr);
    ASSERT_TRUE(client != nullptr && QVOpenSocketsAdd(client)) << sResult;
    std::string big(300000, 'z');
    WriteText(client, big, other_, "written");
    client->Close();
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 1; }));
    QVSocket* server = Find(Named("newConnection")[0].parameters[0]);
    ASSERT_NE(server, nullptr);
    QVAutoStringRef end(Str("\x04"));
    QVAutoDataRef all(server->Read(nullptr, 0, end, nullptr));
    ASSERT_TRUE(all) << sResult;
    EXPECT_EQ(Bytes(all), big);
    EXPECT_EQ(sResult, "eof");
    // Held back while the read waited without running scripts.
    ASSERT_TRUE(RunUntil([] { return Named("written").size() == 1; }));
    for (const ReceivedMessage& received : sReceived) {
        if (received.message == "socketClosed" || received.message == "socketError") {
            EXPECT_NE(received.object, other_) << received.message;
        }
    }
}

TEST_F(WindowsUISocketTest, ErrorsAndTimeOutsReachTheScript) {
    // A connection refused: the window's report carries the error word; a poll sees the
    // failure alone.
    QVSocket* gone = QVSocketListen(0, nullptr, nullptr, false, false);
    ASSERT_NE(gone, nullptr) << sResult;
    std::string port = NameOf(gone);
    QVSocketDestroy(gone);
    QVAutoStringRef refused(Str("127.0.0.1:" + port));
    QVSocket* socket =
        QVSocketOpen(refused, nullptr, false, object_, QVNAME("connected"), false, false, nullptr);
    ASSERT_TRUE(socket != nullptr && QVOpenSocketsAdd(socket)) << sResult;
    ASSERT_TRUE(RunUntil([] { return !Named("socketError").empty(); }, 10));
    EXPECT_EQ(Named("socketError")[0].parameters,
              (std::vector<std::string>{"127.0.0.1:" + port, QVSocketSystemHasWindow()
                                                                 ? "Error 10061 on socket"
                                                                 : "select error"}));
    EXPECT_TRUE(Named("connected").empty());
    // A silent peer: a blocking read ends with "timeout" by itself, a read with a message is
    // reported once per interval and the socket stays.
    sSettings.timeout = 0.2;
    QVSocket* silent = OpenTo("silent", object_);
    ASSERT_NE(silent, nullptr) << sResult;
    QVAutoDataRef nothing(silent->Read(nullptr, 10, nullptr, nullptr));
    EXPECT_FALSE(nothing);
    EXPECT_EQ(sResult, "timeout");
    RunFor(0.05);
    EXPECT_TRUE(Named("socketTimeout").empty());
    QVAutoDataRef none(silent->Read(object_, 10, nullptr, QVNAME("never")));
    ASSERT_TRUE(RunUntil([] { return Named("socketTimeout").size() >= 2; }));
    EXPECT_EQ(Named("socketTimeout")[0].parameters, (std::vector<std::string>{NameOf(silent)}));
    EXPECT_TRUE(silent->HasHandle());
    EXPECT_TRUE(Named("never").empty());
}

}  // namespace

#endif  // _WIN32
