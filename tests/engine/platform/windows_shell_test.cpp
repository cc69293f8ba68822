// The Windows display against a real shell: the taskbar hidden and shown, the status icon in the
// notification area (its tooltip read back from the shell's process, a click on it), its menu
// tracked and chosen from, and the mouse buttons as the user swapped them. They need a taskbar,
// which Wine gives in a virtual desktop named "shell": without one they are skipped, and
// the shell test of the display runs them in one (with the buttons swapped in its prefix).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which these headers need.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the stand-in of the current card received, one line a message.
std::vector<std::string> sSent;
char sCardObject;
QVObject* const kCard = reinterpret_cast<QVObject*>(&sCardObject);
std::vector<uint32_t> sIconPixels(32 * 32, 0xFF2040C0);

std::string Text(QVValueRef value) {
    if (value == nullptr) return "";
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeNumber)
        return std::to_string(int(QVNumberFetchAsReal(static_cast<QVNumberRef>(value))));
    std::string out;
    auto string = static_cast<QVStringRef>(value);
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += char(QVStringGetCharAtIndex(string, i));
    return out;
}

uint32_t RecordSent(QVObject* object, QVNameRef message, QVValueRef value) {
    std::string line = object == kCard ? "" : "(no card) ";
    line += Text(QVNameGetString(message));
    if (value != nullptr) line += " " + Text(value);
    sSent.push_back(line);
    return 0;
}

bool AnswerIcon(uint32_t id, void (*use)(const QVGRaster&, int32_t, int32_t, void*),
                void* context) {
    if (id != 7) return false;
    QVGRaster raster = {kQVGRasterFormatPremultiplied, 32, 32, 32 * 4, sIconPixels.data()};
    use(raster, 0, 0, context);
    return true;
}

QVStringRef Units(const std::u16string& text) {
    QVStringRef made = nullptr;
    if (!QVStringCreateWithChars(text.data(), uint32_t(text.size()), made)) return nullptr;
    return made;
}

// Whether the notification area holds the hidden window's icon: a change of nothing is taken
// only for an icon it has.
bool IconInTray(HWND hidden) {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = hidden;
    data.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// A tool of a tooltip window of the shell: its text, and the place on the screen it answers for.
struct TrayTool {
    std::u16string text;
    RECT on_screen;
};

// The tools of the shell's tooltip windows, read in its own process: their messages carry
// pointers, which only mean something there.
std::vector<TrayTool> TrayTools(HWND tray) {
    std::vector<TrayTool> tools;
    DWORD shell = 0;
    GetWindowThreadProcessId(tray, &shell);
    struct Found {
        DWORD process;
        std::vector<HWND> windows;
    } found = {shell, {}};
    EnumWindows(
        [](HWND window, LPARAM into) {
            auto* found = reinterpret_cast<Found*>(into);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == found->process && lstrcmpiA(name, TOOLTIPS_CLASSA) == 0)
                found->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, shell);
    if (process == nullptr) return tools;
    constexpr size_t kUnits = 1024;
    auto* remote =
        static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(TTTOOLINFOW) + kUnits * 2,
                                          MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote != nullptr) {
        const std::u16string blank(kUnits, u'\0');
        for (HWND window : found.windows) {
            auto count = uint32_t(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0));
            for (uint32_t i = 0; i < count; ++i) {
                TTTOOLINFOW info = {};
                info.cbSize = sizeof info;
                WriteProcessMemory(process, remote, &info, sizeof info, nullptr);
                if (!SendMessageW(window, TTM_ENUMTOOLSW, i, LPARAM(remote))) continue;
                ReadProcessMemory(process, remote, &info, sizeof info, nullptr);
                info.lpszText = reinterpret_cast<LPWSTR>(remote + sizeof info);
                WriteProcessMemory(process, remote, &info, sizeof info, nullptr);
                WriteProcessMemory(process, remote + sizeof info, blank.data(), kUnits * 2,
                                   nullptr);
                SendMessageW(window, TTM_GETTEXTW, kUnits, LPARAM(remote));
                std::u16string text(kUnits, u'\0');
                ReadProcessMemory(process, remote + sizeof info, text.data(), kUnits * 2, nullptr);
                text.resize(text.find(u'\0'));
                RECT rect = info.rect;
                MapWindowPoints(info.hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
                tools.push_back({text, rect});
            }
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return tools;
}

void SendButton(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

class WindowsShellTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_client_ = gQVPlatformClients.display;
        gQVPlatformClients.display = &card_;
        sSent.clear();
        ASSERT_TRUE(display_.Open());
        tray_ = FindWindowA("Shell_traywnd", "");
        if (display_.GetHiddenWindow() == nullptr || tray_ == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SHELL"), nullptr) << "no taskbar in the shell";
            GTEST_SKIP() << "no taskbar: Wine's virtual desktop \"shell\" has one";
        }
    }
    void TearDown() override {
        display_.ConfigureStatusIcon(0, nullptr, nullptr);
        gQVPlatformClients.display = saved_client_;
        SystemTest::TearDown();
    }

    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 20; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
    }

    // The tooltip texts the shell holds, after it took in what it was sent.
    std::vector<std::u16string> TrayTexts() const {
        Pump();
        std::vector<std::u16string> texts;
        for (const TrayTool& tool : TrayTools(tray_))
            texts.push_back(tool.text);
        return texts;
    }

    // Where the shell shows the icon of the tooltip.
    bool IconOnScreen(const std::u16string& tip, RECT& r_place) const {
        Pump();
        for (const TrayTool& tool : TrayTools(tray_))
            if (tool.text == tip) {
                r_place = tool.on_screen;
                return true;
            }
        return false;
    }

    QVWindowsDisplay display_;
    // The card the messages are sent to, and the icon images.
    class CardAndIcons final : public QVDisplayClient {
    public:
        QVObject* GetCurrentCard() override { return kCard; }
        uint32_t Send(QVObject* object, QVNameRef message, QVValueRef value) override {
            return RecordSent(object, message, value);
        }
        bool WithImageRaster(uint32_t id, void (*use)(const QVGRaster&, int32_t, int32_t, void*),
                             void* context) override {
            return AnswerIcon(id, use, context);
        }
    } card_;
    QVDisplayClient* saved_client_ = nullptr;
    HWND tray_ = nullptr;
};

bool Contains(const std::vector<std::u16string>& texts, const std::u16string& text) {
    for (const std::u16string& one : texts)
        if (one == text) return true;
    return false;
}

TEST_F(WindowsShellTest, TaskbarHiddenAndShown) {
    // Later systems keep the Start button in a window of its own; Wine's lies inside the
    // taskbar, so a stand-in of that window is made here.
    HWND start = CreateWindowExA(0, "Button", "Start", WS_POPUP | WS_VISIBLE, 0, 700, 60, 30,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(IsWindowVisible(tray_));
    // The display's first work area as the system now gives it, both as text.
    auto WorkAreas = [&] {
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        std::string system = std::to_string(work.left) + "," + std::to_string(work.top) + "," +
                             std::to_string(work.right - work.left) + "," +
                             std::to_string(work.bottom - work.top);
        const QVDisplayInfo* displays = nullptr;
        if (display_.GetDisplays(displays, false) == 0)
            return std::make_pair(system, std::string());
        const QVRectangle& area = displays[0].work_area;
        return std::make_pair(system, std::to_string(area.x) + "," + std::to_string(area.y) + "," +
                                          std::to_string(area.width) + "," +
                                          std::to_string(area.height));
    };

    display_.HideTaskbar();
    EXPECT_TRUE(display_.IsTaskbarHidden());
    EXPECT_FALSE(IsWindowVisible(tray_));
    EXPECT_FALSE(IsWindowVisible(start));
    Pump();
    auto hidden_areas = WorkAreas();
    EXPECT_EQ(hidden_areas.first, hidden_areas.second);
    display_.ShowTaskbar();
    EXPECT_FALSE(display_.IsTaskbarHidden());
    EXPECT_TRUE(IsWindowVisible(tray_));
    EXPECT_TRUE(IsWindowVisible(start));
    // The shell gives the taskbar its room again in its own time; a system shell then tells every
    // window, which Wine's does not, so the test does once the room is taken.
    RECT before = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &before, 0);
    for (int turn = 0; turn < 50 && before.bottom == GetSystemMetrics(SM_CYSCREEN); ++turn) {
        Sleep(20);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &before, 0);
    }
    SendMessageW(display_.GetHiddenWindow(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    auto shown_areas = WorkAreas();
    EXPECT_EQ(shown_areas.first, shown_areas.second);

    // A display that ends shows the taskbar it hid.
    {
        QVWindowsDisplay other;
        other.HideTaskbar();
        EXPECT_FALSE(IsWindowVisible(tray_));
    }
    EXPECT_TRUE(IsWindowVisible(tray_));
    DestroyWindow(start);
}

TEST_F(WindowsShellTest, StatusIconAddedChangedAndRemoved) {
    HWND hidden = display_.GetHiddenWindow();
    std::u16string long_tip;
    for (int i = 0; i < 200; ++i)
        long_tip += char16_t(u'a' + i % 26);
    // 126 units, then a pair that would be cut in half.
    std::u16string split_tip = std::u16string(126, u'x') + u"\U0001F600yz";
    struct Case {
        const char* name;
        std::u16string tip;
        std::u16string shown;
    };
    const Case cases[] = {
        {"200 characters", long_tip, long_tip.substr(0, 127)},
        {"a pair at the cut", split_tip, split_tip.substr(0, 126)},
        {"short", u"short", u"short"},
    };
    bool first = true;
    for (const Case& c : cases) {
        QVStringRef tip = Units(c.tip);
        ASSERT_NE(tip, nullptr);
        display_.ConfigureStatusIcon(7, nullptr, tip);
        QVValueRelease(tip);
        EXPECT_TRUE(display_.GetStatusIconAnswer()) << c.name << (first ? " (added)" : "");
        EXPECT_TRUE(display_.IsStatusIconShown()) << c.name;
        EXPECT_TRUE(IconInTray(hidden)) << c.name;
        EXPECT_EQ(display_.GetStatusIconTooltip(), c.shown) << c.name;
        EXPECT_TRUE(Contains(TrayTexts(), c.shown)) << c.name;
        first = false;
    }

    // The area lost the icon behind the display's back, as when the shell restarts: the next
    // change adds it again.
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = hidden;
    data.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    QVStringRef again = Units(u"again");
    display_.ConfigureStatusIcon(7, nullptr, again);
    QVValueRelease(again);
    EXPECT_TRUE(display_.GetStatusIconAnswer());
    EXPECT_TRUE(IconInTray(hidden));
    EXPECT_TRUE(Contains(TrayTexts(), u"again"));

    // No image removes it.
    display_.ConfigureStatusIcon(99, nullptr, nullptr);
    EXPECT_TRUE(display_.GetStatusIconAnswer());
    EXPECT_FALSE(display_.IsStatusIconShown());
    // The shell keeps the tooltip window of a removed icon, so only the icon is asked for.
    EXPECT_FALSE(IconInTray(hidden));
}

// Undoes a swap of the mouse buttons when the test ends.
class ButtonsSwapped {
public:
    explicit ButtonsSwapped(bool swapped) : before_(GetSystemMetrics(SM_SWAPBUTTON) != 0) {
        SwapMouseButton(swapped);
    }
    ~ButtonsSwapped() { SwapMouseButton(before_); }

private:
    bool before_;
};

TEST_F(WindowsShellTest, AClickOnTheIconReachesTheScript) {
    QVStringRef tip = Units(u"click me");
    display_.ConfigureStatusIcon(7, nullptr, tip);
    QVValueRelease(tip);
    RECT icon = {};
    ASSERT_TRUE(IconOnScreen(u"click me", icon)) << "the shell keeps no tooltip for the icon";
    ButtonsSwapped plain(false);
    SetCursorPos((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    Pump();
    sSent.clear();
    SendButton(MOUSEEVENTF_LEFTDOWN);
    SendButton(MOUSEEVENTF_LEFTUP);
    for (int turn = 0; turn < 50 && sSent.empty(); ++turn)
        Pump();
    EXPECT_EQ(sSent, std::vector<std::string>{"statusIconClick 1"});
}

// Presses keys in the status icon's menu once it is open, after reading its items.
std::thread DriveMenu(std::vector<WPARAM> keys, std::vector<std::u16string>* items) {
    return std::thread([keys, items] {
        HWND menu = nullptr;
        for (int turn = 0; turn < 500 && menu == nullptr; ++turn) {
            menu = FindWindowA("#32768", nullptr);
            if (menu != nullptr && !IsWindowVisible(menu)) menu = nullptr;
            if (menu == nullptr) Sleep(10);
        }
        if (menu == nullptr) return;
        auto root = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        // Each item as its label, a submenu's items after it indented.
        auto Read = [items](auto& self, HMENU from, const std::u16string& indent) -> void {
            for (int i = 0; i < GetMenuItemCount(from); ++i) {
                wchar_t label[64] = {};
                GetMenuStringW(from, UINT(i), label, 64, MF_BYPOSITION);
                UINT state = GetMenuState(from, UINT(i), MF_BYPOSITION);
                std::u16string line = indent + reinterpret_cast<const char16_t*>(label);
                if (state & MF_SEPARATOR)
                    line = indent + u"-";
                else if (state & MF_GRAYED)
                    line += u" (grey)";
                items->push_back(line);
                if (HMENU sub = GetSubMenu(from, i)) self(self, sub, indent + u"\t");
            }
        };
        if (root != nullptr) Read(Read, root, u"");
        for (WPARAM key : keys)
            PostMessageW(menu, WM_KEYDOWN, key, 0);
    });
}

TEST_F(WindowsShellTest, TheMenuOpensAndItsChoiceIsPicked) {
    QVStringRef menu = Str("File|f\n\tOpen|o\n\t(Gone\n-\nQuit");
    QVStringRef tip = Units(u"menu");
    display_.ConfigureStatusIcon(7, menu, tip);
    QVValueRelease(menu);
    QVValueRelease(tip);
    HWND hidden = display_.GetHiddenWindow();
    const std::vector<std::u16string> tree = {u"File", u"\tOpen", u"\t(Gone (grey)", u"-", u"Quit"};
    struct Case {
        const char* name;
        std::vector<WPARAM> keys;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"into the submenu",
         {VK_DOWN, VK_RIGHT, VK_RETURN},
         {"statusIconMenuOpening", "statusIconMenuPick f|o"}},
        // The separator is passed over.
        {"the last item",
         {VK_DOWN, VK_DOWN, VK_RETURN},
         {"statusIconMenuOpening", "statusIconMenuPick Quit"}},
        {"closed", {VK_ESCAPE}, {"statusIconMenuOpening"}},
    };
    for (const Case& c : cases) {
        sSent.clear();
        std::vector<std::u16string> items;
        std::thread driver = DriveMenu(c.keys, &items);
        SendMessageW(hidden, WM_USER + 1, 1, LPARAM(WM_RBUTTONDOWN));
        driver.join();
        EXPECT_EQ(items, tree) << c.name;
        EXPECT_EQ(sSent, c.sent) << c.name;
        // No menu stays open.
        HWND left = FindWindowA("#32768", nullptr);
        EXPECT_TRUE(left == nullptr || !IsWindowVisible(left)) << c.name;
    }
}

// A press of the right button on the icon, through the shell, opens the menu.
TEST_F(WindowsShellTest, ThePressOnTheIconOpensTheMenu) {
    QVStringRef menu = Str("File|f\n\tOpen|o\nQuit");
    QVStringRef tip = Units(u"press me");
    display_.ConfigureStatusIcon(7, menu, tip);
    QVValueRelease(menu);
    QVValueRelease(tip);
    RECT icon = {};
    ASSERT_TRUE(IconOnScreen(u"press me", icon)) << "the shell keeps no tooltip for the icon";
    ButtonsSwapped plain(false);
    SetCursorPos((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    Pump();
    sSent.clear();
    std::vector<std::u16string> items;
    std::thread driver = DriveMenu({VK_DOWN, VK_RIGHT, VK_RETURN}, &items);
    SendButton(MOUSEEVENTF_RIGHTDOWN);
    SendButton(MOUSEEVENTF_RIGHTUP);
    auto Picked = [] {
        return std::find(sSent.begin(), sSent.end(), "statusIconMenuPick f|o") != sSent.end();
    };
    for (int turn = 0; turn < 50 && !Picked(); ++turn)
        Pump();
    driver.join();
    EXPECT_EQ(items, (std::vector<std::u16string>{u"File", u"\tOpen", u"Quit"}));
    // The release reaches the icon while the menu is open: a click of its own, before or after
    // the choice as the shell's notice and the keys come.
    ASSERT_EQ(sSent.size(), 3u);
    EXPECT_EQ(sSent[0], "statusIconMenuOpening");
    std::vector<std::string> rest(sSent.begin() + 1, sSent.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"statusIconClick 2", "statusIconMenuPick f|o"}));
}

TEST_F(WindowsShellTest, SwappedButtonsAreHonoured) {
    // The shell test's prefix has the buttons swapped.
    ASSERT_NE(GetSystemMetrics(SM_SWAPBUTTON), 0);
    HWND under = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 200, 200,
                                 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(under, nullptr);
    SetCursorPos(250, 250);
    struct Case {
        bool swapped;
        DWORD down, up;
        bool buttons[3];  // what buttons 1, 2 and 3 read while it is held
    };
    const Case cases[] = {
        {true, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, {false, false, true}},
        {true, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, {true, false, false}},
        {true, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, {false, true, false}},
        {false, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, {true, false, false}},
        {false, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, {false, false, true}},
    };
    for (const Case& c : cases) {
        ButtonsSwapped swap(c.swapped);
        SendButton(c.down);
        bool aborted = true;
        for (uint16_t button = 1; button <= 3; ++button) {
            EXPECT_EQ(display_.GetMouseButtonState(button, aborted), c.buttons[button - 1])
                << "button " << button << (c.swapped ? " swapped" : "") << " pressing " << c.down;
            EXPECT_FALSE(aborted);
        }
        // Any button.
        EXPECT_TRUE(display_.GetMouseButtonState(0, aborted));
        SendButton(c.up);
        EXPECT_FALSE(display_.GetMouseButtonState(0, aborted));
    }
    Pump();
    DestroyWindow(under);
}

}  // namespace

#endif  // _WIN32
