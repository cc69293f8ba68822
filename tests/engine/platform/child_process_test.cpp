// Child processes and the shell command through the system object, with a small child program of
// our own so both builds run the same cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/open_processes.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/shell.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "system_fixture.h"

#ifdef _WIN32
#include <windows.h>

#include "engine/platform/windows/processes.h"
#else
#include <unistd.h>
#endif

namespace {

std::string gResult;

bool sQuitting = false;

// The result is kept; a wait answers that the engine quits once a test says so.
class RecordingEngine final : public QVEngineClient {
public:
    void SetResult(const char* text) override { gResult = text != nullptr ? text : ""; }
    bool ShellWait(double seconds) override {
        return sQuitting || QVEngineClient::ShellWait(seconds);
    }
};

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
    wchar_t path[4096];
    DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    return std::filesystem::path(std::wstring(path, length)).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// The child's command line with its arguments.
std::string Child(const std::string& arguments) {
#ifdef _WIN32
    const char* name = "zq_process_child.exe";
#else
    const char* name = "zq_process_child";
#endif
    return (ProgramFolder() / name).string() + " " + arguments;
}

class ChildProcessTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_engine_ = gQVPlatformClients.engine;
        gQVPlatformClients.engine = &engine_;
        sQuitting = false;
        gResult = "unset";
    }
    void TearDown() override {
        gQVSystem->KillAll();
        QVOpenProcessesPurgeFinished();
        gQVPlatformClients.engine = saved_engine_;
        SystemTest::TearDown();
    }

    // Starts the child and gives its entry's index.
    uint32_t Start(const std::string& arguments, uint32_t mode) {
        uint32_t before = gQVOpenProcessCount;
        QVAutoStringRef name(Str(Child(arguments)));
        EXPECT_TRUE(gQVSystem->StartProcess(name, nullptr, mode, false)) << arguments;
        EXPECT_EQ(gResult, "");
        EXPECT_EQ(gQVOpenProcessCount, before + 1);
        return before;
    }

    // Everything the entry's pipe gives until it ends.
    static std::string ReadAll(uint32_t index) {
        std::string text;
        for (int round = 0; round < 2000; ++round) {
            QVIOHandle* pipe = gQVOpenProcesses[index].read_handle;
            char buffer[65536];
            uint32_t got = 0;
            bool read = pipe->Read(buffer, sizeof buffer, got);
            text.append(buffer, got);
            // A pipe answers false at its end, and on a failure, which ends the reading too.
            if (got == 0 && (!read || pipe->IsExhausted())) break;
            if (got == 0) QVSystemSleep(0.01);
        }
        return text;
    }

    static void WaitUntilEnded(uint32_t index) {
        const QVOpenProcess& entry = gQVOpenProcesses[index];
        for (int round = 0; round < 1000 && !QVPlatformChildEnded(entry.process_id, entry.native);
             ++round)
            QVSystemSleep(0.01);
    }

    static std::string Shell(const std::string& command, uint32_t& r_status) {
        QVAutoStringRef text;
        QVAutoStringRef line(Str(command));
        r_status = QVSystemShell(line, text.Out());
        return text != nullptr ? Utf8Of(text) : "";
    }

    RecordingEngine engine_;
    QVEngineClient* saved_engine_ = nullptr;
};

TEST_F(ChildProcessTest, ShellCollectsOutputAndStatus) {
    struct Case {
        std::string command;
        std::string output;
        std::string result;
    };
    const Case cases[] = {
        {"echo hello", "hello\n", ""},
        {Child("exit 3"), "", "3"},
        {Child("write 5"), "aaaaa", ""},
    };
    for (const Case& c : cases) {
        uint32_t status = 99;
        EXPECT_EQ(Shell(c.command, status), c.output) << c.command;
        EXPECT_EQ(status, kQVShellDone);
        EXPECT_EQ(gResult, c.result) << c.command;
        // The entry named "shell" goes with the command.
        EXPECT_EQ(gQVOpenProcessCount, 0u) << c.command;
    }
    // More than any pipe holds, all of it.
    uint32_t status = 99;
    std::string big = Shell(Child("write 10000000"), status);
    EXPECT_EQ(big.size(), 10000000u);
    EXPECT_EQ(big.find_first_not_of('a'), std::string::npos);
}

TEST_F(ChildProcessTest, ShellFailures) {
    // A shell that does not exist does not start.
    QVStringRef shell = gQVShellCommand;
#ifdef _WIN32
    gQVShellCommand = Str("C:\\no\\such\\shell.exe");
#else
    gQVShellCommand = Str("/no/such/shell");
#endif
    uint32_t status = 99;
    Shell("echo", status);
    EXPECT_EQ(status, kQVShellNotStarted);
    EXPECT_EQ(gQVOpenProcessCount, 0u);
    QVValueRelease(gQVShellCommand);
    gQVShellCommand = shell;
    // The engine quitting while the command runs ends it and the child with it.
    sQuitting = true;
    Shell(Child("sleep 30"), status);
    EXPECT_EQ(status, kQVShellQuit);
    EXPECT_EQ(gQVOpenProcessCount, 0u);
}

TEST_F(ChildProcessTest, OpenModesAndReaping) {
    // Neither: no pipes, and the child's input ends at once, so an echo ends by itself.
    uint32_t neither = Start("echo", 1);
    EXPECT_EQ(gQVOpenProcesses[neither].read_handle, nullptr);
    EXPECT_EQ(gQVOpenProcesses[neither].write_handle, nullptr);
    WaitUntilEnded(neither);
    gQVSystem->CheckProcesses();
    EXPECT_TRUE(gQVOpenProcesses[neither].ended);
    QVOpenProcessesPurgeFinished();
    EXPECT_EQ(gQVOpenProcessCount, 0u);

    // Read: input ended at once.
    uint32_t reader = Start("eof", 3);
    EXPECT_EQ(gQVOpenProcesses[reader].write_handle, nullptr);
    EXPECT_EQ(ReadAll(reader), "eof");
    gQVSystem->KillAll();
    QVOpenProcessesPurgeFinished();

    // Update: both ways; closing the input lets the echo end.
    uint32_t both = Start("echo", 5);
    ASSERT_NE(gQVOpenProcesses[both].write_handle, nullptr);
    EXPECT_TRUE(gQVOpenProcesses[both].write_handle->Write("ping", 4));
    QVIOClose(gQVOpenProcesses[both].write_handle);
    EXPECT_EQ(ReadAll(both), "ping");
    WaitUntilEnded(both);
    QVOpenProcessesPurgeFinished();
    EXPECT_EQ(gQVOpenProcessCount, 0u);

    // Write: no read handle.
    uint32_t writer = Start("echo", 4);
    EXPECT_EQ(gQVOpenProcesses[writer].read_handle, nullptr);
    EXPECT_NE(gQVOpenProcesses[writer].write_handle, nullptr);
    gQVSystem->CloseProcess(writer);
    EXPECT_EQ(gQVOpenProcesses[writer].write_handle, nullptr);
    EXPECT_EQ(gQVOpenProcesses[writer].mode, 1u);
    WaitUntilEnded(writer);
    QVOpenProcessesPurgeFinished();
    EXPECT_EQ(gQVOpenProcessCount, 0u);

    QVAutoStringRef missing(Str("no-such-program-anywhere"));
    EXPECT_FALSE(gQVSystem->StartProcess(missing, nullptr, 3, false));
    EXPECT_EQ(gResult, "not opened");
    EXPECT_EQ(gQVOpenProcessCount, 0u);
}

TEST_F(ChildProcessTest, AnEndedChildWithUnreadOutputWaitsAndHoldsTheOnesAfterIt) {
    uint32_t talker = Start("write 1000", 3);
    uint32_t quiet = Start("exit 4", 1);
    WaitUntilEnded(talker);
    WaitUntilEnded(quiet);
    gQVSystem->CheckProcesses();
    EXPECT_FALSE(gQVOpenProcesses[talker].ended);
    EXPECT_FALSE(gQVOpenProcesses[quiet].ended);
    EXPECT_EQ(ReadAll(talker).size(), 1000u);
    gQVSystem->CheckProcesses();
    EXPECT_TRUE(gQVOpenProcesses[talker].ended);
    EXPECT_EQ(gQVOpenProcesses[talker].exit_code, 0);
    EXPECT_TRUE(gQVOpenProcesses[quiet].ended);
    EXPECT_EQ(gQVOpenProcesses[quiet].exit_code, 4);
}

TEST_F(ChildProcessTest, KillTouchesOnlyTheEnginesChildren) {
    // Had it signalled any id, this test program would end here.
    gQVSystem->Kill(int32_t(QVSystemGetProcessId()), 15);
    uint32_t sleeper = Start("sleep 30", 1);
    gQVSystem->Kill(gQVOpenProcesses[sleeper].process_id, 15);
    WaitUntilEnded(sleeper);
    QVOpenProcessesPurgeFinished();
    EXPECT_EQ(gQVOpenProcessCount, 0u);
}

#ifdef _WIN32
TEST_F(ChildProcessTest, ElevatedRunnerHandsOverTheChild) {
    // Without a consent prompt (as under Wine) "runas" starts the runner at once.
    gQVElevatedRunnerProgram = (ProgramFolder() / "standalone.exe").wstring();
    QVAutoStringRef echo(Str(Child("echo")));
    ASSERT_TRUE(gQVSystem->StartProcess(echo, nullptr, 5, true)) << gQVSystem->GetErrno();
    EXPECT_EQ(gResult, "");
    ASSERT_EQ(gQVOpenProcessCount, 1u);
    ASSERT_NE(gQVOpenProcesses[0].write_handle, nullptr);
    EXPECT_TRUE(gQVOpenProcesses[0].write_handle->Write("through the runner", 18));
    QVIOClose(gQVOpenProcesses[0].write_handle);
    EXPECT_EQ(ReadAll(0), "through the runner");
    WaitUntilEnded(0);
    QVOpenProcessesPurgeFinished();
    EXPECT_EQ(gQVOpenProcessCount, 0u);
    // A runner that ends before the exchange is over opens nothing.
    gQVElevatedRunnerProgram = (ProgramFolder() / "zq_process_child.exe").wstring();
    EXPECT_FALSE(gQVSystem->StartProcess(echo, nullptr, 5, true));
    EXPECT_EQ(gResult, "not opened");
    EXPECT_EQ(gQVOpenProcessCount, 0u);
    gQVElevatedRunnerProgram.clear();
}
#endif

}  // namespace
