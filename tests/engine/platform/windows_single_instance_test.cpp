// Single instance under Wine: the instance record, the pid files of running instances (stale ones
// removed, forged ones skipped), the launch offered to each and the check of its sender. Cases
// that need windows are skipped without a screen; the display tests run them with one.
#ifdef _WIN32

#include "engine/platform/windows/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/windows/display.h"
#include "foundation/auto_ref.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

std::vector<std::string> sReceived;
bool sHandled = true;

std::wstring ChildLine(const std::wstring& arguments) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::filesystem::path child =
        std::filesystem::path(std::wstring(path, length)).parent_path() / "zq_process_child.exe";
    return L"\"" + child.wstring() + L"\" " + arguments;
}

PROCESS_INFORMATION StartChild(const std::wstring& arguments) {
    std::wstring line = ChildLine(arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    return process;
}

void EndChild(PROCESS_INFORMATION& x_process) {
    TerminateProcess(x_process.hProcess, 0);
    WaitForSingleObject(x_process.hProcess, 10000);
    CloseHandle(x_process.hThread);
    CloseHandle(x_process.hProcess);
}

// A pid file as another process leaves it: closed, or held open by the handle returned.
HANDLE PlacePidFile(const std::string& path, const QVInstanceRecord& record, bool hold) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    DWORD written = 0;
    WriteFile(file, &record, sizeof record, &written, nullptr);
    if (!hold) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

class WindowsSingleInstanceTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_calls_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        sReceived.clear();
        sHandled = true;
        sInput.relaunch = [](const QVStringRef* arguments, uint32_t count, bool& r_background) {
            for (uint32_t i = 0; i < count; ++i)
                sReceived.push_back(Utf8Of(arguments[i]));
            r_background = false;
            return sHandled;
        };
        // No stack window: a taken launch answers 1.
        sInput.default_stack_window = []() -> void* { return nullptr; };
        name_ = QVAutoStringRef(Str("Main"));
        ASSERT_TRUE(QVRelaunchMakeIdentity(own_, name_));
        folder_text_ = folder_.string();
    }
    void TearDown() override {
        QVRelaunchRemovePidFile();
        gQVPlatformClients.window_input = saved_calls_;
        (void)display_.Close();
        SystemTest::TearDown();
    }

    std::string PathOf(const QVInstanceRecord& record) const {
        return folder_text_ + "\\" + QVRelaunchPidFileName(record);
    }

    // Handles messages until the process ends; its exit code.
    DWORD PumpUntilEnded(PROCESS_INFORMATION& x_process) {
        while (WaitForSingleObject(x_process.hProcess, 10) == WAIT_TIMEOUT) {
            bool abort = false, input = false;
            (void)display_.HandleOneMessage(0.01, true, false, abort, input);
        }
        DWORD code = 0;
        GetExitCodeProcess(x_process.hProcess, &code);
        CloseHandle(x_process.hThread);
        CloseHandle(x_process.hProcess);
        return code;
    }

    QVWindowsDisplay display_;
    QVWindowInputClient* saved_calls_ = nullptr;
    QVAutoStringRef name_;
    QVInstanceRecord own_ = {};
    std::string folder_text_;
};

TEST(WindowsSingleInstance, CommandTailAndProgramIdentity) {
    struct Case {
        const wchar_t* line;
        const wchar_t* tail;
    };
    const Case cases[] = {
        {L"\"C:\\My Programs\\app.exe\" one \"two three\"", L"one \"two three\""},
        {L"app.exe  \t-x C:\\a", L"-x C:\\a"},
        {L"app.exe", L""},
        {L"\"C:\\unclosed", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVRelaunchCommandTail(c.line), c.tail) << c.line;
    // A file that cannot be opened is known by the MD5 of its path.
    uint32_t program[4];
    ASSERT_TRUE(QVRelaunchProgramIdentity(L"C:\\missing\\program.exe", program));
    EXPECT_EQ(program[0], 0x89ab81dcu);
    EXPECT_EQ(program[1], 0x3f1d9745u);
    EXPECT_EQ(program[2], 0x6c03d022u);
    EXPECT_EQ(program[3], 0x1f46c54au);
}

TEST_F(WindowsSingleInstanceTest, TheRecordAndItsPidFile) {
    EXPECT_EQ(own_.process_id, GetCurrentProcessId());
    EXPECT_EQ(own_.window, uint64_t(uintptr_t(display_.GetHiddenWindow())));
    // The MD5 of the main stack's name.
    EXPECT_EQ(own_.application[0], 0xa7832ca0u);
    EXPECT_EQ(own_.application[3], 0xdee2bec2u);
    // The program file's identity, not the MD5 of its path.
    EXPECT_EQ(own_.program[3], 0u);
    ASSERT_TRUE(QVRelaunchWritePidFile(folder_text_, own_));
    std::string path = PathOf(own_);
    DWORD attributes = GetFileAttributesA(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Held open while the instance runs: readable, not deletable.
    EXPECT_EQ(ReadFile(path),
              std::string(reinterpret_cast<const char*>(&own_), 48) + std::string(8, '\0'));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    QVRelaunchRemovePidFile();
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsSingleInstanceTest, FindingRunningInstances) {
    ASSERT_TRUE(QVRelaunchWritePidFile(folder_text_, own_));
    // Left by an instance that ended: nobody holds the file.
    PROCESS_INFORMATION ended = StartChild(L"exit 0");
    WaitForSingleObject(ended.hProcess, 10000);
    QVInstanceRecord stale = own_;
    stale.process_id = ended.dwProcessId;
    PlacePidFile(PathOf(stale), stale, false);
    // Held open like a running instance's, but naming a window that is not its process's.
    PROCESS_INFORMATION live = StartChild(L"sleep 30");
    QVInstanceRecord forged = own_;
    forged.process_id = live.dwProcessId;
    HANDLE held = PlacePidFile(PathOf(forged), forged, true);
    // Another main stack's instance is none of these.
    QVInstanceRecord other = own_;
    other.application[0] ^= 1;
    HANDLE other_held = PlacePidFile(PathOf(other), other, true);

    std::vector<QVInstanceRecord> running;
    ASSERT_TRUE(QVRelaunchFindInstances(folder_text_, own_, running));
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].process_id, GetCurrentProcessId());
    EXPECT_NE(running[0].process, 0u);
    QVRelaunchCloseInstances(running);
    EXPECT_TRUE(running.empty());
    EXPECT_EQ(GetFileAttributesA(PathOf(stale).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(PathOf(forged).c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(held);
    CloseHandle(other_held);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);
    EndChild(live);
}

TEST_F(WindowsSingleInstanceTest, TheLaunchIsOfferedToEachInTurn) {
    // An instance whose thread takes no messages holds the launch for the time-out only.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stuck([&] {
        hung = CreateWindowExW(0, L"STATIC", L"hung", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                               nullptr, nullptr);
        SetEvent(made);
        WaitForSingleObject(release, INFINITE);
        DestroyWindow(hung);
    });
    WaitForSingleObject(made, INFINITE);
    QVInstanceRecord first = own_;
    first.window = uint64_t(uintptr_t(hung));
    struct Case {
        bool handled;
        bool taken;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        sHandled = c.handled;
        sReceived.clear();
        const std::vector<QVInstanceRecord> running = {first, own_};
        EXPECT_EQ(QVRelaunchOffer(running, display_.GetHiddenWindow(),
                                  L"\"C:\\My Stacks\\a b.qv\" -x", 200),
                  c.taken);
        EXPECT_EQ(sReceived, (std::vector<std::string>{"C:/My Stacks/a b.qv", "-x"}));
    }
    SetEvent(release);
    stuck.join();
    CloseHandle(release);
    CloseHandle(made);
}

TEST_F(WindowsSingleInstanceTest, OnlyThisProgramsWindowsHandOver) {
    EXPECT_TRUE(QVRelaunchSenderAccepted(display_.GetHiddenWindow()));
    EXPECT_FALSE(QVRelaunchSenderAccepted(nullptr));
    EXPECT_FALSE(QVRelaunchSenderAccepted(GetDesktopWindow()));
    // Another program offering a launch from a window of its own is answered 0 unheard.
    PROCESS_INFORMATION sender =
        StartChild(L"relaunch " + std::to_wstring(uintptr_t(display_.GetHiddenWindow())));
    EXPECT_EQ(PumpUntilEnded(sender), 0u);
    EXPECT_TRUE(sReceived.empty());
}

}  // namespace

#endif  // _WIN32
