// The FTP kit's reading of command lines and of the paths clients name: a path never leaves
// the served folder's root, however it climbs or whichever links it follows.
#include "externals/service/tambFTPD/kit/ftp_command.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Checks, mostly through tables of cases, the three steps from a client's text to a file on disk.
// ZFParseCommand splits a line into verb and argument, ZFResolvePath joins a path to the current
// folder and gives a path that counts the served folder as "/", and ZFFileInsideRoot turns that
// into a real file name or refuses it. The first two are given only strings, while the third has
// to follow links, so its tests use a fixture that builds a real folder tree.
TEST(FtpCommandTest, LinesSplitIntoVerbAndArgument) {
    struct Case {
        std::string line;
        ZFCommandStatus status;
        const char* verb;
        const char* argument;
    } cases[] = {
        {"USER anna\r\n", ZFCommandStatus::kOk, "USER", "anna"},
        {"user anna\n", ZFCommandStatus::kOk, "USER", "anna"},
        {"PASS two words \r\n", ZFCommandStatus::kOk, "PASS", "two words "},
        {"SITE PING hello\r\n", ZFCommandStatus::kOk, "SITE", "PING hello"},
        {"PWD\r\n", ZFCommandStatus::kOk, "PWD", ""},
        {"CWD \r\n", ZFCommandStatus::kOk, "CWD", ""},
        {"\r\n", ZFCommandStatus::kEmpty, "", ""},
        {"", ZFCommandStatus::kEmpty, "", ""},
        {"X\r\n", ZFCommandStatus::kBadVerb, "", ""},
        {"RETRX a\r\n", ZFCommandStatus::kBadVerb, "", ""},
        {"RE1R a\r\n", ZFCommandStatus::kBadVerb, "", ""},
        {" USER a\r\n", ZFCommandStatus::kBadVerb, "", ""},
        {"US\xC3\x89R a\r\n", ZFCommandStatus::kBadVerb, "", ""},
        // The longest line kept, and one byte more.
        {"STOR " + std::string(kZFMaxCommandLine - 5, 'a'), ZFCommandStatus::kOk, "STOR", nullptr},
        {"STOR " + std::string(kZFMaxCommandLine - 4, 'a'), ZFCommandStatus::kTooLong, "", ""},
    };
    for (const Case& test : cases) {
        // Cut to 24 bytes so that the cases near the length limit do not flood the failure output.
        SCOPED_TRACE(test.line.substr(0, 24));
        ZFCommand command = ZFParseCommand(test.line);
        EXPECT_EQ(command.status, test.status);
        EXPECT_EQ(command.verb, test.verb);
        // The longest accepted line has a null here: its argument is a run of kZFMaxCommandLine -
        // 5 letters, the verb and space taking the other 5, and only status and verb are compared.
        if (test.argument != nullptr) {
            EXPECT_EQ(command.argument, test.argument);
        }
    }
}

// Climbing at the top stays at the top. From "/a", the path "b/../../../c" goes to /a/b, /a, /,
// stays at /, and ends at /c. So "/etc/passwd" as a result means a file of that name under the
// served folder.
TEST(FtpCommandTest, PathsStayInsideTheRoot) {
    struct Case {
        const char* current;
        // A std::string, because the last case holds a NUL and needs its length of 3; a C string
        // would shrink it to "a".
        std::string path;
        // Empty stands for a refusal; accepted paths here begin with a slash.
        const char* resolved;
    } cases[] = {
        {"/", "", "/"},
        {"/", ".", "/"},
        {"/", "..", "/"},
        {"/", "../x", "/x"},
        {"/", "../../../etc/passwd", "/etc/passwd"},
        {"/", "/..", "/"},
        {"/a/b", "..", "/a"},
        {"/a/b", "../../..", "/"},
        {"/a/b", "c/./d//e/", "/a/b/c/d/e"},
        {"/a/b", "/c", "/c"},
        {"/a/b", "./", "/a/b"},
        {"/a", "b/../../../c", "/c"},
        // "..." and ".x" are names like any other.
        {"/", ".../.x", "/.../.x"},
        {"/", std::string("a\0b", 3), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.current) + " " + test.path);
        EXPECT_EQ(ZFResolvePath(test.current, test.path), test.resolved);
    }
}

// A served folder with a file, a folder, and links pointing in and out.
class FtpRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id keeps test processes running at the same time apart; the removal below
        // clears what an earlier run with the same id may have left.
        scratch_ = fs::temp_directory_path() / ("zq-ftp-root-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "root" / "sub");
        fs::create_directories(scratch_ / "outside");
        std::FILE* file = std::fopen((scratch_ / "outside" / "secret").c_str(), "w");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // half-built tree.
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        fs::create_directory_symlink(scratch_ / "outside", scratch_ / "root" / "out");
        // A relative target is read from the link's own folder, so this leads to root/sub.
        fs::create_directory_symlink("sub", scratch_ / "root" / "in");
        root_ = (scratch_ / "root").string();
    }
    // Removes links themselves without following them.
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    std::filesystem::path scratch_;
    std::string root_;
};

TEST_F(FtpRootTest, LinksDoNotLeadOutOfTheRoot) {
    struct Case {
        const char* resolved;
        bool inside;
        const char* file;  // under the root
    } cases[] = {
        {"/", true, ""},
        {"/sub", true, "/sub"},
        {"/new-file", true, "/new-file"},
        {"/sub/new/deeper", true, "/sub/new/deeper"},
        {"/in", true, "/sub"},
        {"/in/x", true, "/sub/x"},
        {"/out", false, nullptr},
        {"/out/secret", false, nullptr},
        {"/out/not-there", false, nullptr},
        {"relative", false, nullptr},
        {"", false, nullptr},
    };
    // Expected names start from the canonical root because the temporary folder may itself be
    // reached through a link. For example "/in/x" must give this root plus "/sub/x", with the link
    // replaced.
    std::string canonical = std::filesystem::canonical(root_).string();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.resolved);
        std::string file;
        // Names that do not exist yet are accepted, as with "/sub/new/deeper", but
        // "/out/not-there" is refused because the link above it leads outside.
        ASSERT_EQ(ZFFileInsideRoot(root_, test.resolved, file), test.inside);
        if (test.inside) {
            EXPECT_EQ(file, canonical + test.file);
        }
    }
    std::string file;
    EXPECT_FALSE(ZFFileInsideRoot((scratch_ / "missing").string(), "/", file));
}

}  // namespace
