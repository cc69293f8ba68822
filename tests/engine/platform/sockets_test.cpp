/*
 * Runs stream and datagram sockets against small local servers and checks both the bytes and the
 * reports that come back. Text goes out through Write and returns either as the result of a
 * blocking Read, with its status in sResult, or in a message that arrives while RunUntil or RunFor
 * runs and that Named then picks out. Sockets made with QVSocketOpen or QVSocketListen enter the
 * open-socket list through QVOpenSocketsAdd, and tests find them there by name. A closed socket
 * can stay listed while it holds unread bytes, so handle, name and messages are checked
 * separately.
 */
#include "engine/platform/sockets.h"

#include <gtest/gtest.h>

#include "foundation/memory_testing.h"
#include "tests/engine/platform/socket_fixture.h"

namespace {

// A blocking read as scripts make it; the data as text, "<none>" when it gave none.
std::string ReadBlocking(QVSocket* socket, uint32_t count, const char* end = nullptr) {
    // Left null when no end is given, so Read gets no end text; passing "" hands it a string of
    // length zero, which the echo test covers as a case of its own.
    QVAutoStringRef end_text;
    if (end != nullptr) end_text.Reset(Str(end));
    // The null object and null message make this the blocking form: the bytes come back as the
    // result instead of going out in a message.
    QVAutoDataRef data(socket->Read(nullptr, count, end_text, nullptr));
    if (!data) return "<none>";
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

void WriteText(QVSocket* socket, const std::string& text, QVObject* object = nullptr,
               QVNameRef message = nullptr) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
    socket->Write(string, object, message);
}

void ReadWithMessage(QVSocket* socket, QVObject* object, const char* message, uint32_t count,
                     const char* end = nullptr) {
    QVAutoStringRef end_text;
    if (end != nullptr) end_text.Reset(Str(end));
    QVAutoDataRef none(socket->Read(object, count, end_text, QVNAME(message)));
    // The bytes are handed over only in the message, so the direct result has to be null even when
    // enough of them are already buffered.
    EXPECT_FALSE(none);
}

bool IsOpen(const std::string& name) {
    QVAutoStringRef text(Str(name));
    // Being found means being listed, not being connected: a socket whose handle is gone is still
    // found while it has unread bytes.
    uint32_t index = 0;
    return QVOpenSocketsFind(text, index);
}

TEST_F(SocketTest, BlockingReadsOfTheEchoServer) {
    QVSocket* socket = OpenTo("echo", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    struct Case {
        const char* send;
        uint32_t count;
        const char* end;
        const char* expected;
    };
    // The order of the rows matters, since they share one socket and take up what earlier rows
    // left. After "abcdefgh" a count of 3 gives "abc"; the next row sends nothing and, with count
    // 0 and no end text, gets "defgh".
    const Case cases[] = {
        {"one line\nrest", 0, "\n", "one line\n"},
        // The rest stays buffered for the next read.
        {"", 4, nullptr, "rest"},
        {"abcdefgh", 3, nullptr, "abc"},
        {"", 0, nullptr, "defgh"},
        {"up to END and beyond", 0, "END", "up to END"},
        // An empty end text takes whatever is there.
        {"", 0, "", " and beyond"},
        // A carriage return before a missing line feed is dropped.
        {"crlf line\r\n", 0, "\n", "crlf line\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (*c.send != '\0') WriteText(socket, c.send);
        EXPECT_EQ(ReadBlocking(socket, c.count, c.end), c.expected);
        EXPECT_EQ(sResult, "");
    }
}

TEST_F(SocketTest, AnEndTextSplitAcrossArrivalsIsFoundAndIncluded) {
    QVSocket* socket = OpenTo("echo", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    // The end text comes in two pieces, "<<EN" and "D>>", and neither matches alone. A search of
    // just the newly arrived bytes would leave this read waiting.
    ReadWithMessage(socket, object_, "gotData", 0, "<<END>>");
    WriteText(socket, "first part <<EN");
    // Gives the first piece time to be echoed and buffered; without the pause both pieces could
    // arrive together and the split would go untested.
    RunFor(0.3);
    EXPECT_TRUE(Named("gotData").empty());
    WriteText(socket, "D>> after");
    ASSERT_TRUE(RunUntil([] { return !Named("gotData").empty(); }));
    EXPECT_EQ(Named("gotData")[0].parameters,
              (std::vector<std::string>{NameOf(socket), "first part <<END>>"}));
    EXPECT_EQ(ReadBlocking(socket, 0), " after");
}

TEST_F(SocketTest, ReadsWithMessagesCompleteInOrder) {
    QVSocket* socket = OpenTo("echo", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    ReadWithMessage(socket, object_, "firstRead", 0, "\n");
    // Both reads are pending before any byte is sent, each for its own object. Of
    // "line\n12345tail" the first takes five bytes up to the line feed, the second the next five,
    // and "tail" is left over.
    ReadWithMessage(socket, other_, "secondRead", 5);
    WriteText(socket, "line\n12345tail", object_, QVNAME("written"));
    // Waiting for the later read is enough, because reads complete in order and firstRead must
    // have come by then.
    ASSERT_TRUE(RunUntil([] { return Named("secondRead").size() == 1; }));
    ASSERT_EQ(Named("firstRead").size(), 1u);
    EXPECT_EQ(Named("firstRead")[0].parameters[1], "line\n");
    EXPECT_EQ(Named("secondRead")[0].parameters[1], "12345");
    EXPECT_EQ(Named("secondRead")[0].object, other_);
    ASSERT_EQ(Named("written").size(), 1u);
    EXPECT_EQ(Named("written")[0].parameters, (std::vector<std::string>{NameOf(socket)}));
    // Count 0 with bytes buffered takes them; with none it waits.
    ReadWithMessage(socket, object_, "thirdRead", 0);
    ASSERT_TRUE(RunUntil([] { return Named("thirdRead").size() == 1; }));
    EXPECT_EQ(Named("thirdRead")[0].parameters[1], "tail");
    // Nothing is buffered any more, so the same kind of call that took "tail" has to stay pending
    // until the "x" arrives.
    ReadWithMessage(socket, object_, "fourthRead", 0);
    RunFor(0.2);
    EXPECT_TRUE(Named("fourthRead").empty());
    WriteText(socket, "x");
    ASSERT_TRUE(RunUntil([] { return Named("fourthRead").size() == 1; }));
    EXPECT_EQ(Named("fourthRead")[0].parameters[1], "x");
}

TEST_F(SocketTest, ReadingUntilTheEndWaitsForTheClose) {
    QVSocket* socket = OpenTo("echo", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    // This text makes the echo server close after sending it back. The end text "\x04" lets the
    // read run past both line feeds up to that close, which shows in sResult as "eof" beside the
    // data.
    WriteText(socket, "everything\nclose\n");
    EXPECT_EQ(ReadBlocking(socket, 0, "\x04"), "everything\nclose\n");
    EXPECT_EQ(sResult, "eof");
    // A read by count of a closed socket gives what there is, with "eof".
    QVSocket* second = OpenTo("echo", object_);
    ASSERT_NE(second, nullptr);
    // Only 12 bytes come before the close although 100 are asked for, so the read ends short
    // instead of waiting for the rest.
    WriteText(second, "short close\n");
    EXPECT_EQ(ReadBlocking(second, 100), "short close\n");
    EXPECT_EQ(sResult, "eof");
}

TEST_F(SocketTest, APeerClosingWithUnreadBytesReportsTheCloseOnceTheyAreRead) {
    QVSocket* socket = OpenTo("closer", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    // Copied now because the scan frees the socket later in this test, after which the pointer
    // must not be used.
    std::string name = NameOf(socket);
    // The handle goes once the peer's close is noticed, yet the received bytes remain. The pause
    // that follows leaves time for a premature socketClosed to show up.
    ASSERT_TRUE(RunUntil([&] { return !socket->HasHandle(); }));
    RunFor(0.1);
    EXPECT_TRUE(Named("socketClosed").empty());
    EXPECT_TRUE(IsOpen(name));
    ReadWithMessage(socket, object_, "gotLine", 0, "\n");
    ASSERT_TRUE(RunUntil([] { return Named("gotLine").size() == 1; }));
    EXPECT_TRUE(Named("socketClosed").empty());
    // The remaining text has no line feed. As no more can come, the read completes with "second"
    // alone instead of waiting for its end text.
    ReadWithMessage(socket, object_, "gotLine", 0, "\n");
    ASSERT_TRUE(RunUntil([] { return Named("gotLine").size() == 2; }));
    EXPECT_EQ(Named("gotLine")[1].parameters[1], "second");
    ASSERT_TRUE(RunUntil([] { return !Named("socketClosed").empty(); }));
    // A repeated socketClosed would arrive during this pause and fail the size check.
    RunFor(0.1);
    ASSERT_EQ(Named("socketClosed").size(), 1u);
    EXPECT_EQ(Named("socketClosed")[0].parameters, (std::vector<std::string>{name}));
    // Once empty and closed the scan frees the name.
    EXPECT_FALSE(IsOpen(name));
}

TEST_F(SocketTest, SilentPeersTimeOut) {
    sSettings.timeout = 0.2;
    QVSocket* socket = OpenTo("silent", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    // A blocking read reports the time-out itself; no message is sent meanwhile.
    EXPECT_EQ(ReadBlocking(socket, 10), "<none>");
    EXPECT_EQ(sResult, "timeout");
    RunFor(0.05);
    EXPECT_TRUE(Named("socketTimeout").empty());
    // A read with a message is reported once per interval and stays.
    ReadWithMessage(socket, object_, "never", 10);
    ASSERT_TRUE(RunUntil([] { return Named("socketTimeout").size() >= 2; }));
    EXPECT_EQ(Named("socketTimeout")[0].parameters, (std::vector<std::string>{NameOf(socket)}));
    // A time-out ends nothing by itself: the handle and the list entry remain, and "never" has not
    // been sent.
    EXPECT_TRUE(socket->HasHandle());
    EXPECT_TRUE(IsOpen(NameOf(socket)));
    EXPECT_TRUE(Named("never").empty());
}

TEST_F(SocketTest, AListenerAcceptsConnectionsUnderNamesOfTheirOwn) {
    // Port 0 lets the system choose a free port. The listener's name then holds the number chosen,
    // which the peers need in order to connect.
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("newConnection"), false, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    std::string port = NameOf(listener);
    EXPECT_NE(port, "0");
    EXPECT_EQ(Control("connect " + port + " 2 hello"), "done\n");
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 2; }));
    // Parameter 0 is the new connection's name and parameter 1 the listener's port. Both
    // connections share that port, so their names must differ for a lookup to reach the right one.
    std::vector<ReceivedMessage> accepted = Named("newConnection");
    EXPECT_EQ(accepted[0].parameters[1], port);
    EXPECT_EQ(accepted[1].parameters[1], port);
    EXPECT_NE(accepted[0].parameters[0], accepted[1].parameters[0]);
    for (const ReceivedMessage& connection : accepted) {
        const std::string& name = connection.parameters[0];
        // With start position 0, rfind can match only at the very front, which makes this a prefix
        // test.
        EXPECT_EQ(name.rfind("127.0.0.1:", 0), 0u) << name;
        uint32_t index = 0;
        QVAutoStringRef text(Str(name));
        ASSERT_TRUE(QVOpenSocketsFind(text, index));
        EXPECT_EQ(ReadBlocking(gQVOpenSockets[index], 5), "hello");
    }
    // A listener refuses reads.
    EXPECT_EQ(ReadBlocking(listener, 1), "<none>");
    EXPECT_EQ(sResult, "can't read from this socket");
}

TEST_F(SocketTest, AReusedHandleStillGivesANameOfItsOwn) {
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("newConnection"), false, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    std::string port = NameOf(listener);
    // The first peer sends and closes: its socket stays listed for the unread bytes while its
    // handle number is free again.
    EXPECT_EQ(Control("connectclose " + port + " 1 unread"), "done\n");
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 1; }));
    std::string first = Named("newConnection")[0].parameters[0];
    uint32_t index = 0;
    QVAutoStringRef first_text(Str(first));
    ASSERT_TRUE(QVOpenSocketsFind(first_text, index));
    // The pointer is kept because the test goes on using this socket after its handle is gone and
    // another connection has joined the list.
    QVSocket* closed = gQVOpenSockets[index];
    // The second peer must connect after the first handle is released; before that its number
    // could not be given out again and the case would not arise.
    ASSERT_TRUE(RunUntil([&] { return !closed->HasHandle(); }));
    EXPECT_EQ(Control("connect " + port + " 1 -"), "done\n");
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 2; }));
    std::string second = Named("newConnection")[1].parameters[0];
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsOpen(first));
    EXPECT_EQ(ReadBlocking(closed, 0, "\x04"), "unread");
}

TEST_F(SocketTest, ClosingWithQueuedWritesStillSendsThemSilently) {
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("newConnection"), false, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    QVAutoStringRef name(Str("127.0.0.1:" + NameOf(listener)));
    // The client reports to other_ and the listener to object_, so the loop at the end can tell
    // the client's messages from those of the accepted socket.
    QVSocket* client = QVSocketOpen(name, nullptr, false, other_, nullptr, false, false, nullptr);
    ASSERT_NE(client, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(client));
    std::string big(300000, 'z');
    WriteText(client, big, other_, QVNAME("written"));
    // Close follows Write with no message handled in between, so queued bytes still have to go out
    // afterwards. The accepted side must read all 300000 of them before it sees the close.
    client->Close();
    ASSERT_TRUE(RunUntil([] { return Named("newConnection").size() == 1; }));
    uint32_t index = 0;
    QVAutoStringRef accepted(Str(Named("newConnection")[0].parameters[0]));
    ASSERT_TRUE(QVOpenSocketsFind(accepted, index));
    EXPECT_EQ(ReadBlocking(gQVOpenSockets[index], 0, "\x04"), big);
    // The completion message still arrives after Close; what other_ must not get is a report of
    // the closing or of an error.
    EXPECT_EQ(Named("written").size(), 1u);
    for (const ReceivedMessage& received : sReceived) {
        if (received.message == "socketClosed" || received.message == "socketError") {
            EXPECT_NE(received.object, other_) << received.message;
        }
    }
    EXPECT_FALSE(IsOpen(Utf8Of(name)));
}

TEST_F(SocketTest, DatagramsToAndFromAnEchoServer) {
    QVSocket* socket = OpenTo("udp", object_, "gotDatagram", true);
    ASSERT_NE(socket, nullptr) << sResult;
    EXPECT_TRUE(socket->connected);
    // With a message the name is looked up on a thread first.
    ASSERT_TRUE(RunUntil([&] { return socket->resolve_state == 2; }));
    WriteText(socket, "ping", object_, QVNAME("sent"));
    // The completion message is not sent from inside Write. It comes while RunUntil runs, so the
    // count is 0 here and 1 at the end.
    EXPECT_EQ(Named("sent").size(), 0u);
    ASSERT_TRUE(RunUntil([] { return !Named("gotDatagram").empty(); }));
    std::string server = "127.0.0.1:" + std::to_string(Port("udp"));
    // A datagram message carries the sender's address, the text and the name of the receiving
    // socket, in that order.
    EXPECT_EQ(Named("gotDatagram")[0].parameters,
              (std::vector<std::string>{server, "ping", NameOf(socket)}));
    EXPECT_EQ(Named("sent").size(), 1u);
}

TEST_F(SocketTest, ADatagramListenerRepliesThroughAPeerPerSender) {
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("gotDatagram"), true, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    EXPECT_EQ(Control("udp " + NameOf(listener) + " 2 hello"), "done\n");
    ASSERT_TRUE(RunUntil([] { return Named("gotDatagram").size() == 2; }));
    // The listener plus one peer for each of the two senders.
    ASSERT_EQ(gQVOpenSocketCount, 3u);
    std::set<std::string> senders;
    for (const ReceivedMessage& datagram : Named("gotDatagram")) {
        senders.insert(datagram.parameters[0]);
        EXPECT_EQ(datagram.parameters[2], NameOf(listener));
        uint32_t index = 0;
        QVAutoStringRef sender(Str(datagram.parameters[0]));
        ASSERT_TRUE(QVOpenSocketsFind(sender, index));
        QVSocket* peer = gQVOpenSockets[index];
        EXPECT_TRUE(peer->shared);
        // Cleared so that the check after the write sees this write's result, not text left by an
        // earlier call.
        sResult.clear();
        WriteText(peer, "reply to " + datagram.parameters[1]);
        EXPECT_EQ(sResult, "");
    }
    EXPECT_EQ(senders.size(), 2u);
    // Two first datagrams and one answer to each of the two replies make four.
    ASSERT_TRUE(RunUntil([] { return Named("gotDatagram").size() == 4; }));
    std::set<std::string> replies;
    for (const ReceivedMessage& datagram : Named("gotDatagram"))
        replies.insert(datagram.parameters[1]);
    EXPECT_TRUE(replies.count("got reply to hello 0") && replies.count("got reply to hello 1"));
    // A peer whose name holds no dotted address cannot send.
    QVSocket* peer = gQVOpenSockets[1];
    // The old name is released before the new one is stored over it, since the overwritten
    // reference would otherwise leak.
    QVValueRelease(peer->name);
    EXPECT_TRUE(QVNameCreateWithNativeChars("localhost:9", 11, peer->name));
    WriteText(peer, "nowhere");
    EXPECT_EQ(sResult, "error sending datagram");
}

TEST_F(SocketTest, DatagramPeersStopAtTheListLimit) {
    QVSocket* listener = QVSocketListen(0, object_, QVNAME("gotDatagram"), true, false);
    ASSERT_NE(listener, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(listener));
    gQVOpenSocketLimit = 3;
    EXPECT_EQ(Control("udp " + NameOf(listener) + " 4 many"), "done\n");
    // The control socket is gone before the datagrams come: room for the listener and two
    // peers.
    ASSERT_TRUE(RunUntil([] { return Named("gotDatagram").size() == 4; }));
    // Delivery does not depend on a list entry: all four datagrams arrived, yet the count stops at
    // the limit of 3. With the list full, opening a further socket fails too.
    EXPECT_EQ(gQVOpenSocketCount, 3u);
    QVAutoStringRef name(Str("127.0.0.1:" + NameOf(listener)));
    EXPECT_EQ(QVSocketOpen(name, nullptr, false, object_, nullptr, false, false, nullptr), nullptr);
    EXPECT_EQ(sResult, "can't create socket");
}

TEST_F(SocketTest, AnHttpGetOverASocket) {
    QVSocket* socket = OpenTo("http", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    WriteText(socket, "GET /hello.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(sResult, "");
    // Takes just the status line, so the next read starts at the headers. That one runs to the
    // server's close and must contain the blank line followed by the body.
    std::string status = ReadBlocking(socket, 0, "\n");
    EXPECT_EQ(status.rfind("HTTP/1.0 200", 0), 0u) << status;
    std::string rest = ReadBlocking(socket, 0, "\x04");
    EXPECT_NE(rest.find("\r\n\r\nhello over http\n"), std::string::npos) << rest;
    EXPECT_EQ(sResult, "eof");
}

TEST_F(SocketTest, ManySocketsAreServedByOnePoll) {
    constexpr int kSockets = 200;
    std::vector<QVSocket*> sockets;
    for (int i = 0; i < kSockets; ++i) {
        QVSocket* socket = OpenTo("echo", object_);
        ASSERT_NE(socket, nullptr) << i << " " << sResult;
        sockets.push_back(socket);
    }
    for (int i = 0; i < kSockets; ++i) {
        // Every write and read is set going before the wait begins, so all 200 sockets have work
        // pending at the same time.
        WriteText(sockets[i], "line " + std::to_string(i) + "\n", object_, QVNAME("written"));
        ReadWithMessage(sockets[i], object_, "gotLine", 0, "\n");
    }
    ASSERT_TRUE(RunUntil([] { return Named("gotLine").size() == kSockets; }, 20));
    std::set<std::string> lines;
    for (const ReceivedMessage& line : Named("gotLine"))
        lines.insert(line.parameters[1]);
    // Each line carries its socket's number, so 200 messages with 200 different texts mean that no
    // line came twice in place of another.
    EXPECT_EQ(lines.size(), size_t(kSockets));
}

TEST_F(SocketTest, AHugeReadByCountReservesLittleAhead) {
    QVSocket* socket = OpenTo("echo", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    QVMemoryResetLargestRequest();
    // The count is the largest uint32_t value. Reserving it in full would take about 4 GiB, while
    // the check below allows less than 1 MiB. The ten bytes that came stay buffered with the read
    // unfinished.
    ReadWithMessage(socket, object_, "gotAll", 4294967295u);
    WriteText(socket, "some bytes");
    RunFor(0.2);
    EXPECT_LT(QVMemoryLargestRequest(), size_t(1) << 20);
    EXPECT_TRUE(socket->HasHandle());
    EXPECT_EQ(socket->length, 10u);
    EXPECT_TRUE(Named("socketError").empty());
}

TEST_F(SocketTest, OpeningFailuresSayWhy) {
    struct Case {
        const char* name;
        const char* from;
        const char* result;
    };
    const Case cases[] = {
        {"127.0.0.1:70000", nullptr, "not a valid port"},
        {"127.0.0.1:nosuchservice", nullptr, "not a valid port"},
        {"127.0.0.1:80", "127.0.0.1:notaport", "error parsing the local host and port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows expect the same text, so a result left from the row before would hide a missing
        // report.
        sResult.clear();
        QVAutoStringRef name(Str(c.name));
        QVAutoStringRef from;
        if (c.from != nullptr) from.Reset(Str(c.from));
        EXPECT_EQ(QVSocketOpen(name, from, false, object_, nullptr, false, false, nullptr),
                  nullptr);
        EXPECT_EQ(sResult, c.result);
    }
    // A connection refused is reported to the object.
    QVSocket* listener = QVSocketListen(0, nullptr, nullptr, false, false);
    ASSERT_NE(listener, nullptr);
    std::string port = NameOf(listener);
    QVSocketDestroy(listener);
    QVAutoStringRef closed_port(Str("127.0.0.1:" + port));
    QVSocket* socket = QVSocketOpen(closed_port, nullptr, false, object_, QVNAME("connected"),
                                    false, false, nullptr);
    // With a message given, opening succeeds first and the refusal comes later as a socketError.
    ASSERT_NE(socket, nullptr) << sResult;
    ASSERT_TRUE(QVOpenSocketsAdd(socket));
    ASSERT_TRUE(RunUntil([&] {
        for (const ReceivedMessage& error : Named("socketError"))
            if (error.parameters[0] == "127.0.0.1:" + port) return true;
        return false;
    }));
    EXPECT_TRUE(Named("connected").empty());
}

// The error word of a readiness notification (what the window procedure hands on) reaches
// the socket's object as "Error N on socket"; a handle no socket has is passed over.
TEST_F(SocketTest, ANotificationsErrorWordIsReported) {
    QVSocket* socket = OpenTo("silent", object_);
    ASSERT_NE(socket, nullptr) << sResult;
    ASSERT_TRUE(RunUntil([&] { return socket->connected; }));
    // The high word holds the error, 10054, and the low word is 1. Adding 1000 gives a handle
    // number that no open socket has, so this call must report nothing.
    QVSocketHandleNotification(int32_t(socket->handle) + 1000, (10054u << 16) | 1);
    EXPECT_TRUE(Named("socketError").empty());
    QVSocketHandleNotification(int32_t(socket->handle), (10054u << 16) | 1);
    ASSERT_TRUE(RunUntil([] { return !Named("socketError").empty(); }));
    ASSERT_EQ(Named("socketError")[0].parameters.size(), 2u);
    EXPECT_EQ(Named("socketError")[0].parameters[1], "Error 10054 on socket");
}

TEST_F(SocketTest, DeletingAnObjectClosesItsSockets) {
    QVSocket* mine = OpenTo("silent", object_);
    QVSocket* theirs = OpenTo("silent", other_);
    ASSERT_TRUE(mine != nullptr && theirs != nullptr) << sResult;
    QVOpenSocketsCloseForObject(object_);
    EXPECT_FALSE(mine->HasHandle());
    EXPECT_TRUE(theirs->HasHandle());
    // The object of a socket that is gone counts as deleted too.
    sDeleted.insert(other_);
    // Names object_ again, not other_: the remaining socket closes because its object is now in
    // sDeleted.
    QVOpenSocketsCloseForObject(object_);
    EXPECT_FALSE(theirs->HasHandle());
    // This scan takes the closed sockets off the list, which brings the count to 0.
    QVOpenSocketsCheckTimeouts(QVSystemGetCurrentTime());
    EXPECT_EQ(gQVOpenSocketCount, 0u);
}

}  // namespace
