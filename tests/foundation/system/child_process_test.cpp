// Piped children and the folder steps around them (POSIX: the Windows build starts none).
#if !defined(_WIN32)

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/system/child_process.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using ChildProcessTest = SystemTest;

// Everything the child writes to its descriptor 4 until it closes it.
std::string ReadAll(QVSPipedChild& child) {
    // Zero or less from either call ends the loop, so a wait that runs out looks the same to the
    // caller as the end of the pipe: both return whatever text came before. The limit of 5000
    // starts afresh for each chunk, so it bounds the silence between chunks, not the whole read.
    std::string text;
    char buffer[256];
    for (;;) {
        int ready = QVSPipeWaitReadable(child.from_child, 5000);
        if (ready <= 0) break;
        int64_t count = QVSPipeRead(child.from_child, buffer, sizeof buffer);
        if (count <= 0) break;
        // The buffer has no terminator and the data may hold zero bytes, so the count decides how
        // much is taken.
        text.append(buffer, size_t(count));
    }
    return text;
}

// The ASSERT macros need a function that returns void, so a failed start is only recorded here and
// the child is returned anyway. A test that cannot go on without one has to check the id itself.
QVSPipedChild StartShell(const std::string& script) {
    QVSPipedChild child;
    uint32_t error = 0;
    EXPECT_TRUE(QVSPipedChildStart("/bin/sh", {"-c", script}, child, error)) << error;
    return child;
}

TEST_F(ChildProcessTest, TheChildReadsThreeAndWritesFour) {
    QVSPipedChild child = StartShell("cat <&3 >&4");
    ASSERT_GT(child.id, 0);
    uint32_t error = 0;
    // The length is given as 3 + 1 + 3 = 7 because the zero byte in the middle would end a C
    // string after "one".
    ASSERT_TRUE(QVSPipeWriteAll(child.to_child, "one\0two", 7, error));
    // Our end closed is the end of the child's input, so cat ends and closes its output.
    close(int(child.to_child));
    // The closed number may be handed out again by the system, so the later call that closes the
    // pipes must not find it here.
    child.to_child = -1;
    EXPECT_EQ(ReadAll(child), std::string("one\0two", 7));
    EXPECT_TRUE(QVSPipedChildWait(child, 5000));
    EXPECT_EQ(child.id, -1);
    QVSPipedChildClosePipes(child);
}

TEST_F(ChildProcessTest, OnlyThePipesAndTheStandardStreamsReachTheChild) {
    // A descriptor of ours that would survive an exec, placed high.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // A copy made by dup2 never carries the close-on-exec flag. The number 40 is far from 0 to 4,
    // so it stands out in the listing.
    ASSERT_EQ(dup2(leaked, 40), 40);
    close(leaked);
    // The shell first points its standard output at descriptor 4, so each echo lands in the pipe.
    // The expansion cuts up to the last slash: /proc/123/fd/40 becomes 40. This needs a system
    // that provides /proc.
    QVSPipedChild child = StartShell("exec 1>&4; for f in /proc/$$/fd/*; do echo ${f##*/}; done");
    std::string listing = ReadAll(child);
    close(40);
    EXPECT_TRUE(QVSPipedChildWait(child, 5000));
    QVSPipedChildClosePipes(child);
    std::set<std::string> seen;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        seen.insert(line);
    // The shell may hold a descriptor of its own while it lists the folder, so the set is not
    // compared as a whole: the five must be there and 40 must not.
    for (const char* expected : {"0", "1", "2", "3", "4"})
        EXPECT_TRUE(seen.count(expected)) << expected;
    EXPECT_FALSE(seen.count("40")) << listing;
}

TEST_F(ChildProcessTest, AMissingProgramFailsWithItsError) {
    QVSPipedChild child;
    uint32_t error = 0;
    EXPECT_FALSE(QVSPipedChildStart("/nonexistent/chromium", {}, child, error));
    EXPECT_EQ(error, uint32_t(ENOENT));
    // A failed start leaves no process to wait for, and the fields must say so with -1.
    EXPECT_EQ(child.id, -1);
    EXPECT_EQ(child.to_child, -1);
}

TEST_F(ChildProcessTest, WritingToAChildThatEndedAnswersFalse) {
    QVSPipedChild child = StartShell("exit 0");
    // The wait comes first so that the child's reading end is surely gone. A write to a child
    // still running could succeed into the pipe's buffer.
    ASSERT_TRUE(QVSPipedChildWait(child, 5000));
    std::string block(1 << 16, 'x');
    uint32_t error = 0;
    // Without the signal held back, this write would end the test program.
    EXPECT_FALSE(QVSPipeWriteAll(child.to_child, block.data(), block.size(), error));
    EXPECT_EQ(error, uint32_t(EPIPE));
    QVSPipedChildClosePipes(child);
}

TEST_F(ChildProcessTest, AChildThatDoesNotEndIsKilledWithItsOwnChildren) {
    // The shell starts a child of its own; the end of the group takes both, so the pipe closes.
    QVSPipedChild child = StartShell("sleep 30 & sleep 30");
    // A wait of 50 runs out long before the 30 seconds of sleep. It must leave the child recorded,
    // since the kill below still needs it.
    EXPECT_FALSE(QVSPipedChildWait(child, 50));
    QVSPipedChildKill(child);
    EXPECT_EQ(child.id, -1);
    // With the id already -1 there is nothing left to wait for, so even a limit of 0 answers true.
    EXPECT_TRUE(QVSPipedChildWait(child, 0));
    // The end of a pipe counts as readable, hence 1 here and a read of 0 bytes below. Both sleeps
    // inherit the writing end, so a survivor would hold it open and this wait would run out.
    EXPECT_EQ(QVSPipeWaitReadable(child.from_child, 2000), 1);
    char byte;
    EXPECT_EQ(QVSPipeRead(child.from_child, &byte, 1), 0);
    QVSPipedChildClosePipes(child);
}

TEST_F(ChildProcessTest, ExecutablesAreFoundOnThePathOnly) {
    ScratchFolder scratch;
    std::filesystem::path bin = scratch.path() / "bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin / "plain") << "";
    std::ofstream(bin / "tool") << "#!/bin/sh\n";
    chmod((bin / "tool").c_str(), 0755);
    std::filesystem::create_directory(bin / "folder");
    // The folder gets the same mode as the tool, so only its being a folder can rule it out.
    chmod((bin / "folder").c_str(), 0755);
    const char* saved = getenv("PATH");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string old_path = saved == nullptr ? "" : saved;
    // The search has to get past two empty entries and a folder that does not exist before it
    // reaches the one with the tool.
    setenv("PATH", ("::/nonexistent:" + bin.string()).c_str(), 1);
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"tool", true}, {"plain", false},    {"folder", false},
                 {"", false},    {"bin/tool", false}, {"missing", false}};
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(QVSExecutableFindOnPath(c.name, path), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(path, (bin / c.name).string());
        }
    }
    // PATH belongs to the whole process. The checks above are EXPECT, which do not leave the test,
    // so this line is reached even when one fails.
    setenv("PATH", old_path.c_str(), 1);
    std::string folder;
    ASSERT_TRUE(QVSProgramFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

TEST_F(ChildProcessTest, ATemporaryFolderIsRemovedWithoutFollowingLinks) {
    ScratchFolder outside;
    std::ofstream(outside.path() / "keep") << "kept";
    std::string folder;
    uint32_t error = 0;
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", folder, error));
    // Searching backwards from position 0 can only match at the start, so 0 means the name begins
    // with the prefix, whatever follows it.
    EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("scoped_dir", 0), 0u);
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::filesystem::create_directories(std::filesystem::path(folder) / "a" / "b");
    std::ofstream(std::filesystem::path(folder) / "a" / "b" / "file") << "x";
    // One link leads to a folder and the other, a level deeper, to a file. Following either could
    // destroy "keep", which is checked after the removal.
    std::filesystem::create_directory_symlink(outside.path(),
                                              std::filesystem::path(folder) / "link");
    std::filesystem::create_symlink(outside.path() / "keep",
                                    std::filesystem::path(folder) / "a" / "keeplink");
    EXPECT_TRUE(QVSFolderDeleteTree(folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(outside.path() / "keep"));
    // Gone already is no failure; no path is.
    EXPECT_TRUE(QVSFolderDeleteTree(folder));
    EXPECT_FALSE(QVSFolderDeleteTree(""));
}

}  // namespace

#endif
