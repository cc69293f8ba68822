// The FTP external's two commands against the small host, with a plain FTP client of the
// test's own on the loopback and the platform's log captured.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "externals/sdk/platform/encodings.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

// Runs the FTP external's server in the test process and checks the replies a client gets and the
// lines the server logs. The fixture makes a scratch folder, picks a port, passes both on through
// environment variables and installs the simulator, and then SetUp initialises the external. Tests
// call handlers by name through the external's table, wait for a log line when the server's thread
// has to reach some point first, and then connect. The captured log is where the threads meet, so
// a mutex guards it.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

namespace fs = std::filesystem;

// Only a guard against a hang.
constexpr auto kPatience = std::chrono::seconds(20);

// Time stands still and callbacks given to After are dropped, so work scheduled through this
// source never runs. The waits in Captured use the real clock instead.
class StillTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return 0; }
    void After(uint64_t, std::function<void()>) override {}
};

// The log lines as the server's threads write them.
class Captured final : public ZPSimulatorOutput {
public:
    // Keeps lines that start with "log ", without that prefix: "log Server started" is stored as
    // "Server started". Other records are dropped; the wake-up they still cause is harmless,
    // because WaitFor checks its condition again.
    void Record(const std::string& line) override {
        std::lock_guard<std::mutex> hold(mutex_);
        if (line.rfind("log ", 0) == 0) lines_.push_back(line.substr(4));
        changed_.notify_all();
    }
    void Complain(const std::string&) override {}

    // Waits until a line holding `part` has come (after `from` lines); its index, or -1.
    int32_t WaitFor(const std::string& part, size_t from = 0) {
        std::unique_lock<std::mutex> hold(mutex_);
        int32_t found = -1;
        changed_.wait_for(hold, kPatience, [&] {
            for (size_t i = from; i < lines_.size(); ++i)
                if (lines_[i].find(part) != std::string::npos) return (found = int32_t(i)) >= 0;
            return false;
        });
        return found;
    }
    // Returns a copy, so a caller can walk it while the server's threads go on appending.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }
    size_t Count(const std::string& line) {
        std::lock_guard<std::mutex> hold(mutex_);
        return size_t(std::count(lines_.begin(), lines_.end(), line));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Binding to port 0 makes the system choose a free port, which getsockname then reads back. The
// probe is closed before returning, since the server has to bind the same number.
uint16_t FreePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A control connection only: what the external decides needs no data connection.
class Client {
public:
    explicit Client(uint16_t port) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // A refused connection is recorded and not asserted, because one test expects it.
        connected_ =
            ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The greeting is read here so that the first Send does not take it for the answer to its
        // own command.
        if (connected_) greeting_ = Reply();
    }
    ~Client() { ::close(descriptor_); }
    bool Connected() const { return connected_; }
    const std::string& Greeting() const { return greeting_; }

    std::string Send(const std::string& command) {
        std::string line = command + "\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test program.
        if (::send(descriptor_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return "";
        return Reply();
    }
    // The last line of a reply, without its CR LF.
    std::string Reply() {
        for (;;) {
            size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                // A reply's last line has a space after its three-digit code, while earlier lines
                // have a hyphen: "230-Hello" is skipped and "230 Done" is returned.
                if (line.size() >= 4 && line[3] == ' ') return line;
                continue;
            }
            char buffer[512];
            ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
            // Zero means that the server closed the connection and a negative value is an error;
            // both come back as an empty reply.
            if (got <= 0) return "";
            pending_.append(buffer, size_t(got));
        }
    }
    // The answer to USER is dropped, so the result is the answer to PASS: 230 when accepted, 530
    // when refused.
    std::string Login(const std::string& user, const std::string& password) {
        Send("USER " + user);
        return Send("PASS " + password);
    }

private:
    int descriptor_ = -1;
    bool connected_ = false;
    std::string greeting_;
    // Bytes received but not yet used. One recv may end in the middle of a line or bring several
    // lines, so the rest waits here for the next Reply.
    std::string pending_;
};

class FtpdExternalTest : public ::testing::Test {
protected:
    FtpdExternalTest()
        : simulator_(ZPScenario::Parse(""), time_, log_),
          scratch_(fs::temp_directory_path() /
                   ("tambftpd-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "first");
        fs::create_directories(scratch_ / "second");
        // Both files are six bytes long, hence the "213 6" that tests expect from SIZE. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // server starts.
        std::ofstream(scratch_ / "first" / "one.txt") << "first!";
        std::ofstream(scratch_ / "second" / "two.txt") << "second";
        port_ = FreePort();
        ::setenv("ZQ_FTPD_BIND", ("127.0.0.1," + std::to_string(port_)).c_str(), 1);
        ::setenv("HOME", scratch_.c_str(), 1);
        ZPSimulatorUse(&simulator_);
        host_.me = host_.AddObject("button \"Serve\"");
    }
    // Runs after TearDown, so the external is already finalised when the simulator is detached and
    // the folders are deleted.
    ~FtpdExternalTest() override {
        ZPSimulatorUse(nullptr);
        fs::remove_all(scratch_);
    }
    void SetUp() override { ASSERT_TRUE(QVExternalInitialize(host_.Table())); }
    void TearDown() override {
        if (!finalized_) QVExternalFinalize();
    }

    std::string Call(const char* name, std::vector<std::string> arguments) {
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        // A row whose kind is 0 ends the table.
        while (row->kind != 0 && strcmp(row->name, name) != 0)
            ++row;
        EXPECT_NE(row->kind, 0u) << name;
        std::vector<__QVVariable*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(host_.MakeValue(HostValue::Text(argument)));
        // The result starts as empty text, so a command that succeeds without setting one shows as
        // "". A refusal shows its message after "failed: ".
        __QVVariable* result = host_.MakeValue(HostValue::Text(""));
        bool ok = row->handler(argv.data(), uint32_t(argv.size()), result);
        return ok ? ShowVariable(result) : "failed: " + ShowVariable(result);
    }
    // Starts and waits until the server listens.
    void Start(const std::string& root) {
        // Counted before the start, so that the "Listening on port" line of an earlier start in
        // the same test cannot satisfy the wait.
        size_t from = log_.Lines().size();
        ASSERT_EQ(Call("tambFTPDStart", {"zorq", "s3cret", root}), "");
        ASSERT_GE(log_.WaitFor("Listening on port", from), 0) << Show();
    }
    std::string Show() {
        std::string text;
        for (const std::string& line : log_.Lines())
            text += line + "\n";
        return text;
    }

    MiniHost host_;
    StillTime time_;
    Captured log_;
    // Built from time_ and log_, so it must stay declared after them: members are constructed in
    // declaration order and destroyed in reverse.
    ZPSimulator simulator_;
    fs::path scratch_;
    uint16_t port_ = 0;
    // Set by a test that finalises the external itself, so that TearDown does not do it a second
    // time.
    bool finalized_ = false;
};

// First: the served folder is the process's, kept from one start to the next.
TEST_F(FtpdExternalTest, WithoutARootTheDocumentsFolderIsChosen) {
    std::string documents = (scratch_ / "Documents").string();
    // The root is left out and the Documents folder does not exist yet. Further down the same path
    // is a plain file, which gives a different message, and then a real folder, which is served.
    ASSERT_EQ(Call("tambFTPDStart", {"zorq", "s3cret"}), "");
    EXPECT_GE(log_.WaitFor("[" + documents + "] is not an option"), 0) << Show();
    // With no folder the kit cannot serve: it is started again, a second apart.
    EXPECT_GE(log_.WaitFor("Server immediately restarted"), 0) << Show();
    ASSERT_EQ(Call("tambFTPDStop", {}), "");

    std::ofstream(documents) << "a file";
    size_t from = log_.Lines().size();
    ASSERT_EQ(Call("tambFTPDStart", {"zorq", "s3cret"}), "");
    EXPECT_GE(log_.WaitFor("[" + documents + "] is not a directory", from), 0) << Show();
    ASSERT_EQ(Call("tambFTPDStop", {}), "");

    fs::remove(documents);
    fs::create_directory(documents);
    std::ofstream(scratch_ / "Documents" / "doc.txt") << "doc";
    Start("");
    Client client(port_);
    ASSERT_EQ(client.Login("zorq", "s3cret").substr(0, 3), "230");
    EXPECT_EQ(client.Send("SIZE doc.txt"), "213 3");
}

TEST_F(FtpdExternalTest, StartAndStopRefuseWhatTheStateForbids) {
    EXPECT_EQ(Call("tambFTPDStop", {}), "failed: ftpd not started");
    EXPECT_EQ(Call("tambFTPDStart", {"zorq"}), "failed: invalid number of parameters");
    EXPECT_EQ(Call("tambFTPDStart", {"a", "b", "c", "d"}), "failed: invalid number of parameters");
    uint32_t references = host_.me->references;
    Start((scratch_ / "first").string());
    // The server holds the object that started it until it stops.
    EXPECT_EQ(host_.me->references, references + 1);
    EXPECT_EQ(Call("tambFTPDStart", {"zorq", "s3cret", (scratch_ / "second").string()}),
              "failed: ftpd already started");
    // The refused stop leaves the server running, as the successful stop on the next line shows.
    EXPECT_EQ(Call("tambFTPDStop", {"extra"}), "failed: invalid number of parameters");
    EXPECT_EQ(Call("tambFTPDStop", {}), "");
    EXPECT_EQ(host_.me->references, references);
    EXPECT_EQ(host_.over_releases, 0u);
    EXPECT_EQ(Call("tambFTPDStop", {}), "failed: ftpd not started");
    std::vector<std::string> lines = log_.Lines();
    // Lines starting with "LOG(" are left out and the rest must match exactly and in order. The
    // refused calls therefore add no such line, and "Listening on port", which Start waited for,
    // must be one of those left out.
    std::vector<std::string> ours;
    for (const std::string& line : lines)
        if (line.rfind("LOG(", 0) != 0) ours.push_back(line);
    EXPECT_EQ(ours, (std::vector<std::string>{"Turning FTP server ON...", "Server started",
                                              "Turning FTP server OFF", "Server stopped"}))
        << Show();
}

TEST_F(FtpdExternalTest, ClientsLogInWithTheScriptsCredentialsAndPing) {
    Start((scratch_ / "first").string());
    {
        Client client(port_);
        ASSERT_TRUE(client.Connected());
        // All four logins use one control connection, so a refusal must not end it. "Zorq" shows
        // that the user name is case-sensitive.
        EXPECT_EQ(client.Login("zorq", "wrong").substr(0, 3), "530");
        EXPECT_GE(log_.WaitFor("authentication failed"), 0);
        EXPECT_EQ(client.Login("anonymous", "me@example").substr(0, 3), "530");
        EXPECT_EQ(client.Login("Zorq", "s3cret").substr(0, 3), "530");
        EXPECT_EQ(client.Login("zorq", "s3cret").substr(0, 3), "230");
        EXPECT_GE(log_.WaitFor("A client just logged in"), 0);
        EXPECT_EQ(client.Send("SITE PING hello"), "200 PONG! [hello]");
        EXPECT_EQ(client.Send("SIZE one.txt"), "213 6");
        EXPECT_EQ(client.Send("QUIT").substr(0, 3), "221");
    }
    EXPECT_GE(log_.WaitFor("A client just logged out"), 0);
    int32_t called = log_.WaitFor("SITE PING command called with argument [hello]");
    ASSERT_GE(called, 0) << Show();
    // Comparing the two indexes proves the order: the release is logged after the call.
    EXPECT_GT(log_.WaitFor("SITE PING command done - releasing allocated data"), called);
    EXPECT_EQ(Call("tambFTPDStop", {}), "");
}

// A client's bytes are Mac OS Roman, the script's text the engine's native encoding.
TEST_F(FtpdExternalTest, ClientsCredentialsAreReadAsMacRoman) {
    ASSERT_EQ(Call("tambFTPDStart", {"zorq\xe4", "p\xe9", (scratch_ / "first").string()}), "");
    ASSERT_GE(log_.WaitFor("Listening on port"), 0) << Show();
    Client client(port_);
    // The very bytes the script gave are refused; the Mac Roman codes for the same letters, on the
    // next line, are accepted.
    EXPECT_EQ(client.Login("zorq\xe4", "p\xe9").substr(0, 3), "530");
    EXPECT_EQ(client.Login("zorq\x8a", "p\x8e").substr(0, 3), "230");
}

TEST(MacRomanTest, EveryByteDecodesAsPythonsCodecSays) {
    FILE* python = ::popen(
        "python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(256))"
        ".decode('mac_roman').encode('utf-16-le'))\"",
        "r");
    ASSERT_NE(python, nullptr);
    std::string reference;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof buffer, python))
        reference.append(buffer, got);
    ASSERT_EQ(::pclose(python), 0);
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(char(byte));
    std::u16string decoded = ZPDecodeMacRoman(all);
    // Two bytes for each of 256 characters. This is asserted first because the loop indexes up to
    // byte 511.
    ASSERT_EQ(reference.size(), 512u);
    for (int byte = 0; byte < 256; ++byte) {
        // The cast to unsigned char prevents sign extension from spoiling the sum. For byte 65 the
        // reference holds 0x41 at 130 and 0 at 131, which gives 0x0041.
        auto low = static_cast<unsigned char>(reference[size_t(2 * byte)]);
        auto high = static_cast<unsigned char>(reference[size_t(2 * byte + 1)]);
        EXPECT_EQ(decoded[size_t(byte)], char16_t(low | high << 8)) << byte;
    }
}

TEST_F(FtpdExternalTest, AnEmptyRootServesTheFolderOfTheLastStart) {
    Start((scratch_ / "first").string());
    ASSERT_EQ(Call("tambFTPDStop", {}), "");
    Start("");
    Client client(port_);
    ASSERT_EQ(client.Login("zorq", "s3cret").substr(0, 3), "230");
    EXPECT_EQ(client.Send("SIZE one.txt"), "213 6");
    // This file exists only in the second folder, so 550 shows that the first one is still being
    // served.
    EXPECT_EQ(client.Send("SIZE two.txt").substr(0, 3), "550");
    ASSERT_EQ(Call("tambFTPDStop", {}), "");
    // A root given again replaces it.
    Start((scratch_ / "second").string());
    Client again(port_);
    ASSERT_EQ(again.Login("zorq", "s3cret").substr(0, 3), "230");
    EXPECT_EQ(again.Send("SIZE two.txt"), "213 6");
}

TEST_F(FtpdExternalTest, ATakenPortIsRetriedAndStillStops) {
    int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(Call("tambFTPDStart", {"zorq", "s3cret", (scratch_ / "first").string()}), "");
    int32_t failed = log_.WaitFor("Unable to listen");
    ASSERT_GE(failed, 0) << Show();
    // Searching from the failure's index makes sure that the restart follows it.
    int32_t restarted = log_.WaitFor("Server immediately restarted", size_t(failed));
    ASSERT_GE(restarted, 0) << Show();
    // The stop comes while the thread waits before its next run.
    ASSERT_EQ(Call("tambFTPDStop", {}), "");
    // Read without waiting: the server's last line must already be there when the stop returns.
    EXPECT_EQ(log_.Lines().back(), "Server stopped") << Show();
    ::close(taken);
}

TEST_F(FtpdExternalTest, FinalisingStopsARunningServer) {
    Start((scratch_ / "first").string());
    Client client(port_);
    ASSERT_EQ(client.Login("zorq", "s3cret").substr(0, 3), "230");
    QVExternalFinalize();
    finalized_ = true;
    EXPECT_EQ(log_.Lines().back(), "Server stopped") << Show();
    // The server's sockets are gone with its thread: the connection ends, the port is free.
    EXPECT_EQ(client.Send("NOOP"), "");
    Client refused(port_);
    EXPECT_FALSE(refused.Connected());
}

}  // namespace
