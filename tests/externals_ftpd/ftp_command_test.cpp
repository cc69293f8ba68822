// The FTP kit's reading of command lines and of the paths clients name: a path never leaves
// the served folder's root, however it climbs.
#include "externals/service/tambFTPD/kit/ftp_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        SCOPED_TRACE(test.line.substr(0, 24));
        ZFCommand command = ZFParseCommand(test.line);
        EXPECT_EQ(command.status, test.status);
        EXPECT_EQ(command.verb, test.verb);
        if (test.argument != nullptr) {
            EXPECT_EQ(command.argument, test.argument);
        }
    }
}

TEST(FtpCommandTest, PathsStayInsideTheRoot) {
    struct Case {
        const char* current;
        std::string path;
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

}  // namespace
