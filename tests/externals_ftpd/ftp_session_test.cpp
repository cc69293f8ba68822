// One client's conversation with the FTP kit: logging in through the host's check, the folders
// it may move to inside the served folder, and the site command through the host.
#include "externals/service/tambFTPD/kit/ftp_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs scripted conversations and compares the last reply of each. Talk creates a new ZFSession
// over a scratch folder, so every script starts logged out and at "/", and the session calls back
// into Host to check passwords and to answer site commands. Host accepts one account and notes
// each check in asked. That list grows across Talk calls within a test, so it has to be cleared
// before its contents are judged.
class Host final : public ZFSessionHost {
public:
    int32_t Authenticate(const std::string& account, const std::string& password) override {
        // Noted before the decision, so refused attempts are listed too.
        asked.push_back(account + ":" + password);
        return account == "anna" && password == "secret" ? 1 : -1;
    }
    bool Site(const std::string& word, const std::string& argument, int32_t& r_code,
              std::string& r_text) override {
        // The comparison is case-sensitive, yet "site ping two words" gets a PONG, so the session
        // must pass the word in upper case. Returning false leaves the reply to the session, which
        // answers "500 SITE: Unknown command".
        if (word != "PING") return false;
        r_code = 200;
        r_text = "PONG! [" + argument + "]";
        return true;
    }
    std::vector<std::string> asked;
};

class FtpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        scratch_ = fs::temp_directory_path() / ("zq-ftp-session-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "root" / "sub" / "deeper");
        fs::create_directories(scratch_ / "outside");
        // The link sits inside the served folder but leads outside it, so "CWD out" must fail
        // although the name exists.
        fs::create_directory_symlink(scratch_ / "outside", scratch_ / "root" / "out");
    }
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    // The replies' first lines to the lines, in order, on one session.
    std::vector<std::string> Talk(const std::vector<std::string>& lines, bool no_anonymous) {
        ZFSessionOptions options;
        options.no_anonymous = no_anonymous;
        ZFSession session(host_, (scratch_ / "root").string(), options);
        std::vector<std::string> replies;
        for (const std::string& line : lines) {
            // The line ending is added here, so the tables give bare commands.
            std::string reply = session.Answer(line + "\r\n");
            // Keeps only the first line of a reply that has several. If a reply had no line
            // ending, find would return npos and the whole text would be kept.
            replies.push_back(reply.substr(0, reply.find("\r\n")));
        }
        return replies;
    }

    Host host_;
    std::filesystem::path scratch_;
};

const std::vector<std::string> kLogin = {"USER anna", "PASS secret"};

// Takes the list by value, so it can be extended without touching the caller's: After({"PWD"})
// gives USER anna, PASS secret, PWD.
std::vector<std::string> After(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kLogin.begin(), kLogin.end());
    return lines;
}

// SYST, NOOP and QUIT are answered before login, while PWD and CWD are not. In the last case the
// carriage return inside the name is dropped from the reply, "a\rb" coming back as "ab", so a
// client's text cannot split the reply line.
TEST_F(FtpSessionTest, LoginsAreTheHostsToAccept) {
    struct Case {
        std::vector<std::string> lines;
        bool no_anonymous;
        const char* last;
    } cases[] = {
        {kLogin, true, "230 OK. Current directory is /"},
        {{"USER anna", "PASS wrong"}, true, "530 Login authentication failed"},
        {{"USER anna", "PASS wrong", "PWD"}, true, "530 You aren't logged in"},
        {{"PASS secret"}, true, "503 Login with USER first"},
        // The account is the host's to accept, unless anonymous ones are refused first.
        {{"USER anonymous", "PASS x"}, true, "530 Login authentication failed"},
        {{"USER ftp", "PASS x"}, true, "530 Login authentication failed"},
        {{"PWD"}, true, "530 You aren't logged in"},
        {{"CWD sub"}, true, "530 You aren't logged in"},
        {{"SYST"}, true, "215 UNIX Type: L8"},
        {{"noop"}, true, "200 Zzz..."},
        {{"QUIT"}, true, "221 Goodbye"},
        {{"XYZZY"}, true, "500 Unknown command"},
        {{"user anna", "pass secret"}, true, "230 OK. Current directory is /"},
        // A new USER ends the login before.
        {After({"USER anna", "PWD"}), true, "530 You aren't logged in"},
        {{"USER a\rb"}, true, "331 User ab OK. Password required"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines.back());
        // Only the final reply is compared, so an earlier step that goes wrong shows up just
        // through its effect on the last one.
        EXPECT_EQ(Talk(test.lines, test.no_anonymous).back(), test.last);
    }
    // The anonymous accounts never reach the host's check.
    host_.asked.clear();
    // The reply cannot show who refused, because Host turns this account down as well and the
    // client reads the same 530 text. The list of checks can: it stays empty when the session
    // refuses first, and holds "anonymous:x" when the option is off.
    Talk({"USER anonymous", "PASS x"}, true);
    EXPECT_TRUE(host_.asked.empty());
    Talk({"USER anonymous", "PASS x"}, false);
    EXPECT_EQ(host_.asked, std::vector<std::string>{"anonymous:x"});
}

// A refused CWD must leave the current folder as it was, which is why "CWD out" is also followed
// by PWD. CDUP removes one level, from /sub/deeper to /sub, and at "/" it stays there.
TEST_F(FtpSessionTest, FoldersStayInsideTheRoot) {
    struct Case {
        std::vector<std::string> lines;
        const char* last;
    } cases[] = {
        {After({"PWD"}), "257 \"/\" is your current location"},
        {After({"CWD sub", "PWD"}), "257 \"/sub\" is your current location"},
        {After({"CWD sub/deeper", "CDUP", "PWD"}), "257 \"/sub\" is your current location"},
        {After({"CWD ..", "PWD"}), "257 \"/\" is your current location"},
        {After({"CWD ../../..", "PWD"}), "257 \"/\" is your current location"},
        {After({"CDUP", "PWD"}), "257 \"/\" is your current location"},
        {After({"CWD sub", "CWD /", "PWD"}), "257 \"/\" is your current location"},
        {After({"CWD missing"}), "550 No such directory"},
        {After({"CWD out"}), "550 No such directory"},
        {After({"CWD out", "PWD"}), "257 \"/\" is your current location"},
        {After({"TYPE I"}), "200 TYPE is now I"},
        {After({"TYPE X"}), "504 Unknown TYPE: X"},
        {After({"SITE PING hello"}), "200 PONG! [hello]"},
        {After({"site ping two words"}), "200 PONG! [two words]"},
        {After({"SITE PING"}), "200 PONG! []"},
        {After({"SITE OTHER x"}), "500 SITE: Unknown command"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.lines.back());
        EXPECT_EQ(Talk(test.lines, true).back(), test.last);
    }
}

}  // namespace
