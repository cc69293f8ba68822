// TLS sockets against `openssl s_server` (tls_servers.py), which answers each line reversed,
// with a test authority and certificates made for the run.
#include <gtest/gtest.h>

#include "engine/platform/security.h"
#include "engine/platform/tls.h"
#include "tests/engine/platform/socket_fixture.h"

namespace {

constexpr const char* kMismatch = "application verification failure";

class TLSTest : public SocketTest {
protected:
    static constexpr const char* kTLSServers =
        ZQ_TEST_DATA_DIR "/../engine/platform/tls_servers.py";

    void SetUp() override {
        SocketTest::SetUp();
        if (!QVSecurityLoad()) GTEST_SKIP() << "no security library beside the test program";
        if (sTLSPorts.empty()) StartTLSServers();
        ASSERT_NE(TLSPort("good"), 0) << "the TLS servers did not start";
        sSettings.authorities = &sAuthorities;
        sAuthorities = Certificate("ca.pem") + "\n" + Certificate("ca2.pem");
    }

    static void TearDownTestSuite() {
        if (sTLSPorts.empty()) return;
        std::ofstream stop(TestPath(sFolder + "/stop"));
    }

    static void StartTLSServers() {
        sFolder = HostFile("tls");
        std::string ports = sFolder + "-ports";
        std::error_code ignored;
        std::filesystem::remove_all(TestPath(sFolder), ignored);
        std::filesystem::remove(TestPath(ports), ignored);
        QVProgramRun run;
        EXPECT_TRUE(QVRunProgram({"/usr/bin/python3", kTLSServers, "serve", sFolder, ports}, run));
        for (int turn = 0; turn < 600 && !std::filesystem::exists(TestPath(ports)); ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(TestPath(ports));
        std::string line;
        while (std::getline(in, line)) {
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                sTLSPorts[line.substr(0, equals)] = uint16_t(std::stoi(line.substr(equals + 1)));
        }
        std::filesystem::remove(TestPath(ports), ignored);
    }

    static uint16_t TLSPort(const std::string& server) {
        auto found = sTLSPorts.find(server);
        return found != sTLSPorts.end() ? found->second : 0;
    }

    // A file of the certificate folder as the engine names it.
    static std::string Certificate(const std::string& file) {
        return TestPath(sFolder + "/" + file).generic_string();
    }

    static std::string SocketName(const std::string& server, const std::string& host,
                                  const std::string& suffix = "") {
        return host + ":" + std::to_string(TLSPort(server)) + suffix;
    }

    // Opens a secure socket, writes a line and reads the answer: the answer, or "error: " and
    // what the result said. The socket goes afterwards: each server serves one at a time.
    std::string Exchange(const std::string& name, bool verify, const char* endpoint = nullptr) {
        QVAutoStringRef name_text(Str(name));
        QVAutoStringRef endpoint_text;
        if (endpoint != nullptr) endpoint_text.Reset(Str(endpoint));
        QVSocket* socket =
            QVSocketOpen(name_text, nullptr, false, object_, nullptr, true, verify, endpoint_text);
        if (socket == nullptr || !QVOpenSocketsAdd(socket)) return "not open: " + sResult;
        std::string outcome = WriteAndRead(socket, "abc\n");
        QVOpenSocketsRemove(gQVOpenSocketCount - 1);
        return outcome;
    }

    std::string WriteAndRead(QVSocket* socket, const std::string& text) {
        sResult.clear();
        QVAutoStringRef line(Str(text));
        socket->Write(line, nullptr, nullptr);
        if (!sResult.empty()) return "error: " + sResult;
        QVAutoStringRef end(Str("\n"));
        QVAutoDataRef answer(socket->Read(nullptr, 0, end, nullptr));
        if (!answer) return "error: " + sResult;
        return Bytes(answer);
    }

    static std::string Report(int depth, const char* issuer, const char* subject, int code,
                              const char* reason) {
        return "error: -Error with certificate at depth: " + std::to_string(depth) +
               "\n  issuer   = " + issuer + "\n  subject  = " + subject + "\n  err " +
               std::to_string(code) + ":" + reason + "\n";
    }

    static inline std::string sFolder;
    static inline std::string sAuthorities;
    static inline std::map<std::string, uint16_t> sTLSPorts;
};

const std::string kAnswer = "cba\n";

TEST_F(TLSTest, VerifiedExchangesAndTheirFailures) {
    struct Case {
        const char* server;
        const char* host;
        const char* endpoint;
        const char* suffix;
        std::string expected;
    };
    const Case cases[] = {
        {"good", "localhost", nullptr, "", kAnswer},
        // An address host is matched against the certificate's addresses.
        {"good", "127.0.0.1", nullptr, "", kAnswer},
        // The socket name's host part, before ":" (a "|" and a name after the port).
        {"good", "localhost", nullptr, "|label", kAnswer},
        // The end-point name is what is checked, not the host connected to.
        {"good", "127.0.0.1", "localhost", "", kAnswer},
        {"good", "127.0.0.1", "other.example.test", "", "error: " + std::string(kMismatch)},
        // Letter case does not matter; a wildcard covers one leftmost label.
        {"mixed", "127.0.0.1", "mixed.EXAMPLE.test", "", kAnswer},
        {"wild", "127.0.0.1", "www.wild.example.test", "", kAnswer},
        {"wild", "127.0.0.1", "wild.example.test", "", "error: " + std::string(kMismatch)},
        {"wild", "127.0.0.1", "a.b.wild.example.test", "", "error: " + std::string(kMismatch)},
        // The commonName counts only without DNS names.
        {"other", "localhost", nullptr, "", "error: " + std::string(kMismatch)},
        {"cnonly", "localhost", nullptr, "", kAnswer},
        // A DNS name spelling an address is no address, and another address is no match.
        {"ipdns", "127.0.0.1", nullptr, "", "error: " + std::string(kMismatch)},
        // The server name chooses the server's second certificate (by the second authority).
        {"sni", "127.0.0.1", "two.example.test", "", kAnswer},
        {"sni", "localhost", nullptr, "", kAnswer},
        {"self", "localhost", nullptr, "",
         Report(0, "/CN=zq self", "/CN=zq self", 18, "self-signed certificate")},
        {"expired", "localhost", nullptr, "",
         Report(0, "/CN=Zorquine Test Authority", "/CN=localhost", 10, "certificate has expired")},
        {"chain", "localhost", nullptr, "",
         Report(1, "/CN=Zorquine Untrusted Root", "/CN=Zorquine Intermediate", 20,
                "unable to get local issuer certificate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " as " + c.host + " " +
                     (c.endpoint != nullptr ? c.endpoint : ""));
        EXPECT_EQ(Exchange(SocketName(c.server, c.host, c.suffix), true, c.endpoint), c.expected);
    }
}

TEST_F(TLSTest, WithoutVerificationAnyCertificateServes) {
    for (const char* server : {"self", "expired", "chain", "other", "ipdns", "wild"}) {
        SCOPED_TRACE(server);
        EXPECT_EQ(Exchange(SocketName(server, "localhost"), false), kAnswer);
    }
}

TEST_F(TLSTest, AServerOfOnlyTLS11IsRefused) {
    for (bool verify : {true, false}) {
        std::string outcome = Exchange(SocketName("tls11", "localhost"), verify);
        EXPECT_EQ(outcome.rfind("error: error:", 0), 0u) << outcome;
    }
}

TEST_F(TLSTest, FailuresReachTheScriptPerSocket) {
    // Two failing at once: each socket reports its own certificate.
    QVAutoStringRef self_name(Str(SocketName("self", "localhost")));
    QVAutoStringRef expired_name(Str(SocketName("expired", "localhost")));
    QVSocket* self =
        QVSocketOpen(self_name, nullptr, false, object_, QVNAME("connected"), true, true, nullptr);
    QVSocket* expired = QVSocketOpen(expired_name, nullptr, false, other_, QVNAME("connected"),
                                     true, true, nullptr);
    ASSERT_TRUE(self != nullptr && QVOpenSocketsAdd(self)) << sResult;
    ASSERT_TRUE(expired != nullptr && QVOpenSocketsAdd(expired)) << sResult;
    ASSERT_TRUE(RunUntil([] { return Named("socketError").size() == 2; }, 10));
    for (const ReceivedMessage& received : Named("socketError")) {
        ASSERT_EQ(received.parameters.size(), 2u);
        bool is_self = received.object == object_;
        EXPECT_EQ(received.parameters[0], Utf8Of(is_self ? self_name.Get() : expired_name.Get()));
        EXPECT_NE(received.parameters[1].find(is_self ? "self-signed certificate"
                                                      : "certificate has expired"),
                  std::string::npos)
            << received.parameters[1];
    }
    EXPECT_TRUE(Named("socketClosed").empty());
}

TEST_F(TLSTest, AServerThatClosesWithoutAWordReadsAsClosed) {
    QVAutoStringRef name(Str(SocketName("drop", "127.0.0.1")));
    QVSocket* socket =
        QVSocketOpen(name, nullptr, false, object_, QVNAME("connected"), true, true, nullptr);
    ASSERT_TRUE(socket != nullptr && QVOpenSocketsAdd(socket)) << sResult;
    ASSERT_TRUE(RunUntil([] { return !Named("socketClosed").empty(); }, 10));
    EXPECT_TRUE(Named("socketError").empty()) << Named("socketError")[0].parameters[1];
}

TEST_F(TLSTest, AMessageReadOverTLS) {
    QVSocket* socket = nullptr;
    {
        QVAutoStringRef name(Str(SocketName("good", "localhost")));
        socket =
            QVSocketOpen(name, nullptr, false, object_, QVNAME("connected"), true, true, nullptr);
        ASSERT_TRUE(socket != nullptr && QVOpenSocketsAdd(socket)) << sResult;
    }
    QVAutoStringRef end(Str("\n"));
    QVAutoDataRef none(socket->Read(object_, 0, end, QVNAME("gotLine")));
    QVAutoStringRef line(Str("hello world\n"));
    socket->Write(line, object_, QVNAME("written"));
    ASSERT_TRUE(RunUntil([] { return !Named("gotLine").empty(); }, 10));
    EXPECT_EQ(Named("gotLine")[0].parameters,
              (std::vector<std::string>{NameOf(socket), "dlrow olleh\n"}));
    EXPECT_EQ(Named("written").size(), 1u);
    EXPECT_EQ(Named("connected").size(), 1u);
}

TEST_F(TLSTest, AnOpenPlainSocketIsSecuredLater) {
    QVAutoStringRef name(Str(SocketName("good", "127.0.0.1")));
    QVSocket* socket =
        QVSocketOpen(name, nullptr, false, object_, QVNAME("connected"), false, false, nullptr);
    ASSERT_TRUE(socket != nullptr && QVOpenSocketsAdd(socket)) << sResult;
    ASSERT_TRUE(RunUntil([] { return !Named("connected").empty(); }, 10));
    QVAutoStringRef endpoint(Str("localhost"));
    socket->Secure(true, endpoint);
    // A second switch changes nothing.
    socket->Secure(false, nullptr);
    EXPECT_TRUE(socket->verify);
    EXPECT_EQ(WriteAndRead(socket, "secured\n"), "deruces\n");
}

// No security library needed: nothing is opened.
TEST_F(SocketTest, ASecureListenerIsRefused) {
    EXPECT_EQ(QVSocketListen(0, object_, QVNAME("newConnection"), false, true), nullptr);
    EXPECT_EQ(sResult, "can't accept secure connections");
    EXPECT_EQ(gQVOpenSocketCount, 0u);
}

TEST_F(TLSTest, CertificateAuthoritiesFromFilesAndFolders) {
    std::filesystem::path folder = TestPath(sFolder + "/authorities");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(TestPath(sFolder + "/ca2.pem"), folder / "a.PEM",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(TestPath(sFolder + "/ca.pem"), folder / "b.pem",
                               std::filesystem::copy_options::overwrite_existing);
    // Not a ".pem" file: never read, so its content does not matter.
    std::ofstream(folder / "c.txt") << "not a certificate";
    std::filesystem::path bad = TestPath(sFolder + "/bad");
    std::filesystem::create_directories(bad);
    std::ofstream(bad / "x.pem") << "not a certificate";
    std::string prefix = "error: Error loading CA file and/or directory ";
    struct Case {
        std::string setting;
        const char* server;
        const char* endpoint;
        std::string expected;
    };
    const Case cases[] = {
        {folder.generic_string(), "good", nullptr, kAnswer},
        {folder.generic_string(), "sni", "two.example.test", kAnswer},
        // A closing line feed names nothing more.
        {Certificate("ca.pem") + "\n", "good", nullptr, kAnswer},
        // Only the authority given: the second authority's server fails.
        {Certificate("ca.pem"), "sni", "two.example.test",
         Report(0, "/CN=Zorquine Second Authority", "/CN=two", 20,
                "unable to get local issuer certificate")},
        {Certificate("missing.pem"), "good", nullptr, prefix + Certificate("missing.pem")},
        {Certificate("ca.pem") + "\n" + bad.generic_string(), "good", nullptr,
         prefix + bad.generic_string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        sAuthorities = c.setting;
        EXPECT_EQ(Exchange(SocketName(c.server, "127.0.0.1"), true, c.endpoint), c.expected);
    }
}

// Sockets share what was loaded only while the files stay the same: a file rewritten between
// two sockets is read again, for the verified and the unverified alike.
TEST_F(TLSTest, AnAuthorityFileRewrittenIsReadAgain) {
    std::filesystem::path trust = TestPath(sFolder + "/trust.pem");
    // Written over in place (the cross build's copy_file cannot overwrite).
    auto trust_only = [&](const char* authority) {
        std::ifstream in(TestPath(sFolder + "/" + authority), std::ios::binary);
        std::ofstream(trust, std::ios::binary | std::ios::trunc) << in.rdbuf();
    };
    sAuthorities = trust.generic_string();
    const std::string untrusted = Report(0, "/CN=Zorquine Test Authority", "/CN=localhost", 20,
                                         "unable to get local issuer certificate");
    struct Case {
        const char* authority;
        bool verify;
        std::string expected;
    };
    const Case cases[] = {
        {"ca2.pem", true, untrusted}, {"ca.pem", true, kAnswer},   {"ca.pem", false, kAnswer},
        {"ca.pem", true, kAnswer},    {"ca2.pem", false, kAnswer}, {"ca2.pem", true, untrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.authority) + (c.verify ? " verified" : " unverified"));
        trust_only(c.authority);
        EXPECT_EQ(Exchange(SocketName("good", "localhost"), c.verify), c.expected);
    }
    // A file gone since is an error, not what was loaded before.
    std::filesystem::remove(trust);
    EXPECT_EQ(Exchange(SocketName("good", "localhost"), true),
              "error: Error loading CA file and/or directory " + trust.generic_string());
}

TEST_F(TLSTest, AnEmptySettingTrustsTheSystemStore) {
    // The system's authorities know nothing of the test authority.
    sAuthorities.clear();
    // Reading the whole system store takes seconds under the sanitizers on a busy machine; the
    // time-out is not what this checks.
    sSettings.timeout = 60;
    std::string outcome = Exchange(SocketName("good", "localhost"), true);
    EXPECT_EQ(outcome.rfind("error: -Error with certificate at depth: 0\n", 0), 0u) << outcome;
}

}  // namespace
