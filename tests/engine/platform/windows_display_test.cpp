// The Windows display under Wine: opening and closing, the simple answers, the wait with its
// saved input and the window procedure against a recording dispatcher. Cases that need windows
// are skipped without a screen (a headless Wine makes none); the display tests run them with one.
#ifdef _WIN32

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"

#include <gtest/gtest.h>
#include <imm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/font_files.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "graphics/library.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

std::string Narrow(QVStringRef text) {
    std::string out;
    if (text == nullptr) return out;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

// The registry value of the test prefix, put back as it was afterwards.
class ColorValue {
public:
    explicit ColorValue(const wchar_t* name) : name_(name) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Colors", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        wchar_t text[64];
        DWORD size = sizeof text;
        DWORD type = 0;
        had_ = RegQueryValueExW(key_, name_, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                &size) == ERROR_SUCCESS;
        if (had_) old_.assign(text, size / sizeof(wchar_t));
    }
    ~ColorValue() {
        if (had_)
            RegSetValueExW(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.data()),
                           DWORD(old_.size() * sizeof(wchar_t)));
        else
            RegDeleteValueW(key_, name_);
        RegCloseKey(key_);
    }
    void Set(const wchar_t* value) {
        RegSetValueExW(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    void Remove() { RegDeleteValueW(key_, name_); }

private:
    const wchar_t* name_;
    HKEY key_ = nullptr;
    bool had_ = false;
    std::wstring old_;
};

class WindowsDisplayTest : public SystemTest {};

TEST_F(WindowsDisplayTest, OpenRegistersTheClassesAndCloseUndoesTheWindows) {
    QVWindowsDisplay display;
    ASSERT_TRUE(display.Open());
    EXPECT_EQ(display.GetOpenCount(), 1u);
    struct Case {
        const char* name;
        UINT style;
    };
    const Case cases[] = {
        {"QVWinClass", CS_DBLCLKS},
        {"QVPopupWinClass", CS_DBLCLKS | CS_SAVEBITS},
        {"QVVideoWinClass", CS_HREDRAW | CS_VREDRAW},
        {"QVSnapshotWinClass", CS_OWNDC | CS_DBLCLKS},
        {"QVBackdropWinClass", CS_OWNDC},
    };
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const Case& c : cases) {
        WNDCLASSEXA info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetClassInfoExA(instance, c.name, &info)) << c.name;
        EXPECT_EQ(info.style, c.style) << c.name;
        EXPECT_EQ(info.cbWndExtra, 4) << c.name;
        EXPECT_EQ(info.hbrBackground, nullptr) << c.name;
        EXPECT_STREQ(info.lpszMenuName, "Tessaly") << c.name;
    }
    WNDCLASSEXA menu = {};
    menu.cbSize = sizeof menu;
    ASSERT_TRUE(GetClassInfoExA(instance, "QVMenuWinClass", &menu));
    // The drop shadow comes with the visual-styles library.
    HMODULE themes = LoadLibraryA("UxTheme.dll");
    EXPECT_EQ(menu.style, CS_DBLCLKS | CS_SAVEBITS | (themes != nullptr ? CS_DROPSHADOW : 0u));
    if (themes != nullptr) FreeLibrary(themes);
    WNDCLASSEXW wide = {};
    wide.cbSize = sizeof wide;
    ASSERT_TRUE(GetClassInfoExW(instance, L"QVWinClassW", &wide));
    EXPECT_EQ(wide.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(wide.cbWndExtra, 4);
    EXPECT_EQ(wide.lpfnWndProc, QVWindowsWindowProc);

    HWND hidden = display.GetHiddenWindow();
    if (hidden != nullptr) {
        char name[16] = {};
        GetWindowTextA(hidden, name, sizeof name);
        EXPECT_STREQ(name, "QVdummy");
        RECT rectangle;
        GetWindowRect(hidden, &rectangle);
        EXPECT_EQ(rectangle.right - rectangle.left, 8);
        EXPECT_FALSE(IsWindowVisible(hidden));
    }
    EXPECT_TRUE(display.Close());
    EXPECT_EQ(display.GetOpenCount(), 0u);
    EXPECT_EQ(display.GetHiddenWindow(), nullptr);
    if (hidden != nullptr) {
        EXPECT_FALSE(IsWindow(hidden));
    }
    // Opening again registers nothing twice and succeeds.
    EXPECT_TRUE(display.Open());
}

TEST_F(WindowsDisplayTest, RegistryColors) {
    ColorValue hilite(L"Hilight");
    ColorValue menu_bar(L"MenuBar");
    struct Case {
        const wchar_t* hilite;
        const wchar_t* menu;
        QVColor hilite_color;
        QVColor menu_color;
    };
    const Case cases[] = {
        {L"0 120 215", L"10 20 30", {0, 120 * 257, 215 * 257}, {10 * 257, 20 * 257, 30 * 257}},
        // Missing values keep grey and light grey; the menu colour is read without a hilite.
        {nullptr, L"1 2 3", {0x8080, 0x8080, 0x8080}, {257, 514, 771}},
        {L"not a colour", nullptr, {0x8080, 0x8080, 0x8080}, {0xC0C0, 0xC0C0, 0xC0C0}},
    };
    for (const Case& c : cases) {
        if (c.hilite != nullptr)
            hilite.Set(c.hilite);
        else
            hilite.Remove();
        if (c.menu != nullptr)
            menu_bar.Set(c.menu);
        else
            menu_bar.Remove();
        QVWindowsDisplay display;
        ASSERT_TRUE(display.Open());
        EXPECT_EQ(gQVHiliteColor.red, c.hilite_color.red);
        EXPECT_EQ(gQVHiliteColor.green, c.hilite_color.green);
        EXPECT_EQ(gQVHiliteColor.blue, c.hilite_color.blue);
        EXPECT_EQ(display.GetMenuColor().red, c.menu_color.red);
        EXPECT_EQ(display.GetMenuColor().green, c.menu_color.green);
        EXPECT_EQ(display.GetMenuColor().blue, c.menu_color.blue);
    }
}

TEST_F(WindowsDisplayTest, SimpleAnswers) {
    QVWindowsDisplay display;
    ASSERT_TRUE(display.Open());
    for (uint32_t feature : {1u, 2u, 3u})
        EXPECT_TRUE(display.HasPlatformFeature(feature));
    EXPECT_FALSE(display.HasPlatformFeature(4));
    EXPECT_EQ(Narrow(QVNameGetString(display.GetDisplayName())), "local Win32");
    EXPECT_EQ(Narrow(QVNameGetString(display.GetVendorName())), "Win32");
    EXPECT_EQ(display.GetMaxPoints(), 3500);
    EXPECT_EQ(display.GetVisualClass(), 5);
    EXPECT_EQ(display.GetDepth(), 32);
    EXPECT_EQ(display.GetImageDepth(), 32);
    EXPECT_GT(display.GetWidthMM(), 0);
    EXPECT_TRUE(display.GetSystemSettings().read);
    EXPECT_EQ(display.GetSystemSettings().double_click_ms, GetDoubleClickTime());

    // Beep: 440 Hz for 100 ms at first; -1 sets the long defaults; loudness always reads 100.
    EXPECT_EQ(display.GetBeepAttribute(38), 440);
    EXPECT_EQ(display.GetBeepAttribute(39), 100);
    display.SetBeepAttribute(38, -1);
    display.SetBeepAttribute(39, -1);
    display.SetBeepAttribute(37, 5);
    EXPECT_EQ(display.GetBeepAttribute(38), 1440);
    EXPECT_EQ(display.GetBeepAttribute(39), 1000);
    EXPECT_EQ(display.GetBeepAttribute(37), 100);
    display.SetBeepAttribute(38, 880);
    EXPECT_EQ(display.GetBeepAttribute(38), 880);
    EXPECT_TRUE(QVWindowsDisplay::BeepPlaysTone(QVSTR("internal"), false));
    EXPECT_FALSE(QVWindowsDisplay::BeepPlaysTone(QVSTR("system"), false));
    EXPECT_FALSE(QVWindowsDisplay::BeepPlaysTone(nullptr, false));
    EXPECT_TRUE(QVWindowsDisplay::BeepPlaysTone(QVSTR("system"), true));

    // Window ids are the native handles.
    EXPECT_EQ(display.GetWindowId(nullptr), 0u);
    EXPECT_EQ(display.GetNativeWindowHandle(nullptr), nullptr);
    QVWindow* made = display.MakeWindowFromId(0x1234);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(display.GetWindowId(made), 0x1234u);
    EXPECT_EQ(display.GetNativeWindowHandle(made), reinterpret_cast<void*>(0x1234));
    display.DeleteWindow(made);
    QVWindow* root = display.GetRootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->native, GetDesktopWindow());
    EXPECT_EQ(display.GetRootWindow(), root);

    QVStringRef printers = display.ListPrinters();
    ASSERT_NE(printers, nullptr);
    QVValueRelease(printers);
}

TEST_F(WindowsDisplayTest, FontFilesMustBeFiles) {
    QVWindowsDisplay display;
    uint32_t before = QVGFontGetFontFileCount();
    WriteFile(folder_ / "not-a-font.ttf", "no font here");
    std::filesystem::create_directories(folder_ / "folder");
    for (const char* path : {"missing.ttf", "folder"}) {
        QVAutoStringRef text(Str((folder_ / path).string()));
        EXPECT_FALSE(display.LoadFont(text, false)) << path;
        EXPECT_FALSE(display.UnloadFont(text, false)) << path;
    }
    // A file that is no font is refused by the system and never listed.
    QVAutoStringRef junk(Str((folder_ / "not-a-font.ttf").string()));
    EXPECT_FALSE(display.LoadFont(junk, false));
    EXPECT_EQ(QVGFontGetFontFileCount(), before);
}

// A font file a script loads for the process reaches the graphics library's private files and
// the loaded list, and leaves both when the system unloads it; one the system refuses to load
// is never listed.
TEST_F(WindowsDisplayTest, LoadedFontFilesAreListed) {
    // The private collection belongs to the graphics library.
    ASSERT_TRUE(QVGInitialize());
    QVScopeExit finalize([] { QVGFinalize(); });
    QVWindowsDisplay display;
    QVFontFilesReset();
    uint32_t before = QVGFontGetFontFileCount();
    // The host's font file as Wine shows it.
    std::string host = ZQ_TEST_FONT_SANS;
    std::replace(host.begin(), host.end(), '/', '\\');
    QVAutoStringRef font(Str("Z:" + host));
    ASSERT_TRUE(QVFontLoadFile(display, font, false));
    ASSERT_NE(gQVLoadedFontList, nullptr);
    EXPECT_TRUE(QVStringIsEqualTo(gQVLoadedFontList->path, font, kQVStringCompareExact));
    EXPECT_FALSE(gQVLoadedFontList->globally);
    EXPECT_EQ(QVGFontGetFontFileCount(), before + 1);
    // Loaded again for the process: nothing more.
    ASSERT_TRUE(QVFontLoadFile(display, font, false));
    EXPECT_EQ(QVGFontGetFontFileCount(), before + 1);
    EXPECT_EQ(gQVLoadedFontList->next, nullptr);
    WriteFile(folder_ / "junk.ttf", "no font here");
    QVAutoStringRef junk(Str((folder_ / "junk.ttf").string()));
    EXPECT_FALSE(QVFontLoadFile(display, junk, false));
    EXPECT_EQ(gQVLoadedFontList->next, nullptr);
    // Wine's RemoveFontResourceExW refuses private fonts: then the file stays listed and in
    // the private collection, as when any system refuses.
    bool unloaded = QVFontUnloadFile(display, font, true);
    EXPECT_EQ(gQVLoadedFontList == nullptr, unloaded);
    EXPECT_EQ(QVGFontGetFontFileCount(), unloaded ? before : before + 1);
    if (!unloaded) {
        EXPECT_TRUE(QVGFontRemoveFontFile(font));
    }
    QVFontFilesReset();
}

// ---- Windows and the window procedure ---------------------------------------------------------

// What the window procedure asked of the dispatcher, one line a call.
std::vector<std::string> sLog;
HWND sTestWindow = nullptr;
// The one stack there is, shown in the test window.
char sStackObject;
QVObject* const kStack = reinterpret_cast<QVObject*>(&sStackObject);
bool sKeyHandled = true;
bool sAllowInterrupts = true;
bool sRelaunchHandled = true;
bool sRelaunchBackground = false;
std::vector<std::string> sRelaunchArguments;

std::string Code(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", unsigned(code));
    return text;
}

void Record(const std::string& line) {
    sLog.push_back(line);
}

// Recording stand-ins of the dispatcher and the stacks.
void InstallRecorder() {
    FakeWindowInput& calls = sInput;
    calls.find_stack = [](void* window) { return window == sTestWindow ? kStack : nullptr; };
    calls.key_down = [](QVWindow*, QVStringRef text, uint32_t code) {
        Record("keyDown " + Narrow(text) + " " + Code(code) + " " +
               std::to_string(gQVModifierState));
        return sKeyHandled;
    };
    calls.key_up = [](QVWindow*, QVStringRef text, uint32_t code) {
        Record("keyUp " + Narrow(text) + " " + Code(code));
        return sKeyHandled;
    };
    calls.mouse_move = [](QVWindow*, int16_t x, int16_t y) {
        Record("move " + std::to_string(x) + "," + std::to_string(y));
    };
    calls.mouse_down = [](QVWindow*, uint16_t b) {
        Record("down " + std::to_string(b) + " " + std::to_string(gQVModifierState));
    };
    calls.mouse_up = [](QVWindow*, uint16_t b) { Record("up " + std::to_string(b)); };
    calls.double_down = [](QVWindow*, uint16_t b) { Record("doubleDown " + std::to_string(b)); };
    calls.double_up = [](QVWindow*, uint16_t b) { Record("doubleUp " + std::to_string(b)); };
    calls.start_drag = [](QVWindow*, uint16_t b) { Record("startDrag " + std::to_string(b)); };
    calls.lose_mouse = [](QVObject*) { Record("loseMouse"); };
    calls.mouse_enter = [](QVObject*) { Record("mouseEnter"); };
    calls.wheel = [](QVObject*, uint32_t code) { Record("wheel " + Code(code)); };
    calls.lock_messages = [](bool locked) {
        Record(locked ? "lock" : "unlock");
        return false;
    };
    calls.read_settings = [](QVWindowInputSettings& r_settings) {
        r_settings = QVWindowInputSettings{};
        r_settings.allow_interrupts = sAllowInterrupts;
    };
    calls.relaunch = [](const QVStringRef* arguments, uint32_t count, bool& r_background) {
        sRelaunchArguments.clear();
        for (uint32_t i = 0; i < count; ++i)
            sRelaunchArguments.push_back(Narrow(arguments[i]));
        r_background = sRelaunchBackground;
        return sRelaunchHandled;
    };
    calls.default_stack_window = []() { return static_cast<void*>(sTestWindow); };
    calls.stack_window = [](QVObject*) { return static_cast<void*>(sTestWindow); };
}

// Only the lines that start with one of the words.
std::vector<std::string> Only(std::initializer_list<const char*> words) {
    std::vector<std::string> kept;
    for (const std::string& line : sLog)
        for (const char* word : words)
            if (line.rfind(word, 0) == 0) {
                kept.push_back(line);
                break;
            }
    return kept;
}

LPARAM KeyParameter(uint32_t count, bool was_down, bool release = false) {
    return LPARAM(count) | (was_down ? LPARAM(1) << 30 : 0) | (release ? LPARAM(3) << 30 : 0);
}

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

class WindowsWindowTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_calls_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            // The screen run must have a screen.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        sTestWindow = CreateWindowExW(0, L"QVWinClassW", L"test", WS_OVERLAPPEDWINDOW, 40, 40, 200,
                                      200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(sTestWindow, nullptr);
        sLog.clear();
        sKeyHandled = true;
        sAllowInterrupts = true;
        gQVModifierState = 0;
        InstallRecorder();
    }
    void TearDown() override {
        if (sTestWindow != nullptr) DestroyWindow(sTestWindow);
        sTestWindow = nullptr;
        gQVPlatformClients.window_input = saved_calls_;
        SystemTest::TearDown();
    }

    // Handles messages, dispatching or not, until none came for a while.
    void Pump(bool dispatch = true, uint32_t quiet_ms = 150) {
        for (DWORD last = GetTickCount(); GetTickCount() - last < quiet_ms;) {
            bool abort = false, input = false;
            MSG peek;
            bool any = PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE) ||
                       (dispatch && display_.GetSavedInput() != nullptr);
            if (any) {
                (void)display_.HandleOneMessage(0, dispatch, false, abort, input);
                last = GetTickCount();
            } else {
                Sleep(5);
            }
        }
    }

    void ShowAndFocus() {
        ShowWindow(sTestWindow, SW_SHOW);
        SetForegroundWindow(sTestWindow);
        SetFocus(sTestWindow);
        Pump();
        sLog.clear();
    }

    static void Send(std::initializer_list<std::pair<WORD, bool>> keys) {
        std::vector<INPUT> inputs;
        for (auto [key, up] : keys) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        }
        SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    }

    QVWindowsDisplay display_;
    QVWindowInputClient* saved_calls_ = nullptr;
};

TEST_F(WindowsWindowTest, PostedKeysRepeatAndRelease) {
    // A held letter key: the first press, two auto-repeats, one counting two, then the release.
    PostMessageW(sTestWindow, WM_KEYDOWN, 'A', KeyParameter(1, false));
    PostMessageW(sTestWindow, WM_KEYDOWN, 'A', KeyParameter(1, true));
    PostMessageW(sTestWindow, WM_KEYDOWN, 'A', KeyParameter(2, true));
    PostMessageW(sTestWindow, WM_KEYUP, 'A', KeyParameter(1, true, true));
    // A key without a character: a first press counting three sends keyUp after all but the
    // last, whose release comes with the key-up message.
    PostMessageW(sTestWindow, WM_KEYDOWN, VK_LEFT, KeyParameter(3, false));
    PostMessageW(sTestWindow, WM_KEYUP, VK_LEFT, KeyParameter(1, true, true));
    // Control alone is no key press.
    PostMessageW(sTestWindow, WM_KEYDOWN, VK_CONTROL, KeyParameter(1, false));
    Pump();
    EXPECT_EQ(Only({"key"}),
              (std::vector<std::string>{
                  "keyDown a 61 0", "keyDown a 61 0", "keyUp a 61", "keyDown a 61 0", "keyUp a 61",
                  "keyDown a 61 0", "keyUp a 61", "keyUp a 61", "keyDown  FF51 0", "keyUp  FF51",
                  "keyDown  FF51 0", "keyUp  FF51", "keyDown  FF51 0", "keyUp  FF51"}));
}

TEST_F(WindowsWindowTest, TypedKeysAndAltAlone) {
    ShowAndFocus();
    Send({{'B', false}, {'B', true}});
    Pump();
    EXPECT_EQ(Only({"key"}), (std::vector<std::string>{"keyDown b 62 0", "keyUp b 62"}));
    // A key released while only Alt is held sends no keyUp; presses wait for a release
    // without Alt alone.
    sLog.clear();
    sKeyHandled = false;
    Send({{VK_MENU, false}, {'F', false}, {'F', true}});
    Pump();
    PostMessageW(sTestWindow, WM_KEYDOWN, VK_LEFT, KeyParameter(1, false));
    Pump();
    Send({{VK_MENU, true}});
    Pump();
    sKeyHandled = true;
    PostMessageW(sTestWindow, WM_KEYDOWN, VK_RIGHT, KeyParameter(1, false));
    Pump();
    std::vector<std::string> keys = Only({"key"});
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "keyUp f 66"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "keyDown  FF51 4"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "keyDown  FF53 0"), 1);
}

TEST_F(WindowsWindowTest, ControlPeriodAborts) {
    ShowAndFocus();
    for (bool allow : {true, false}) {
        sAllowInterrupts = allow;
        gQVInterruptPending = false;
        Send({{VK_CONTROL, false},
              {VK_OEM_PERIOD, false},
              {VK_OEM_PERIOD, true},
              {VK_CONTROL, true}});
        bool aborted = display_.Wait(0.5, true, false);
        EXPECT_EQ(aborted, allow);
        EXPECT_EQ(gQVInterruptPending, !allow);
        Pump();
    }
    // Between statements the keys are found in the input saved by the check.
    sAllowInterrupts = true;
    bool found = false;
    Send({{VK_CONTROL, false}, {VK_OEM_PERIOD, false}, {VK_OEM_PERIOD, true}, {VK_CONTROL, true}});
    for (DWORD start = GetTickCount(); !found && GetTickCount() - start < 2000; Sleep(10)) {
        gQVSystemAbortCheck.store(true);
        found = display_.AbortKeyPressed();
    }
    EXPECT_TRUE(found);
    gQVSystemAbortCheck.store(false);
    display_.ClearSavedInput();
}

TEST_F(WindowsWindowTest, ClicksDragsAndWheels) {
    // Three quick clicks: press, release, double click, release, press.
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        PostMessageW(sTestWindow, message, 0, At(10, 10));
    Pump();
    EXPECT_FALSE(display_.WasDoubleClick());
    PostMessageW(sTestWindow, WM_LBUTTONDOWN, 0, At(11, 12));
    Pump();
    EXPECT_TRUE(display_.WasDoubleClick());
    PostMessageW(sTestWindow, WM_LBUTTONUP, 0, At(11, 12));
    Pump();
    EXPECT_EQ(Only({"down", "up", "double"}),
              (std::vector<std::string>{"down 1 0", "up 1", "doubleDown 1", "doubleUp 1",
                                        "down 1 0", "up 1"}));
    // A press moved 3 pixels is no drag; 4 is one, started once.
    sLog.clear();
    PostMessageW(sTestWindow, WM_RBUTTONDOWN, 0, At(50, 50));
    PostMessageW(sTestWindow, WM_MOUSEMOVE, MK_RBUTTON, At(53, 53));
    Pump();
    EXPECT_EQ(Only({"startDrag"}).size(), 0u);
    PostMessageW(sTestWindow, WM_MOUSEMOVE, MK_RBUTTON, At(54, 50));
    PostMessageW(sTestWindow, WM_MOUSEMOVE, MK_RBUTTON, At(60, 50));
    PostMessageW(sTestWindow, WM_RBUTTONUP, 0, At(60, 50));
    Pump();
    EXPECT_EQ(Only({"startDrag", "down", "up"}),
              (std::vector<std::string>{"down 3 0", "startDrag 3", "up 3"}));
    // One step a message, whatever its size, to the stack under the mouse.
    sLog.clear();
    PostMessageW(sTestWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), At(60, 60));
    PostMessageW(sTestWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(60, 60));
    PostMessageW(sTestWindow, WM_MOUSEHWHEEL, MAKEWPARAM(0, WORD(-120)), At(60, 60));
    PostMessageW(sTestWindow, WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), At(60, 60));
    Pump();
    EXPECT_EQ(Only({"wheel"}),
              (std::vector<std::string>{"wheel FF1C", "wheel FF1D", "wheel FF1E", "wheel FF1F"}));
}

TEST_F(WindowsWindowTest, TheObjectsSeeAPressHeldUntilItsRelease) {
    // What the objects read of the buttons held while each press and release is delivered: a
    // press released at once would end every click, and every drag, before it began.
    static std::vector<std::string> sHeld;
    sHeld.clear();
    FakeWindowInput saved = sInput;
    sInput.mouse_down = [](QVWindow*, uint16_t b) {
        sHeld.push_back("down " + std::to_string(b) + " held " + std::to_string(gQVButtonsDown));
    };
    sInput.mouse_up = [](QVWindow*, uint16_t b) {
        sHeld.push_back("up " + std::to_string(b) + " held " + std::to_string(gQVButtonsDown));
    };
    for (UINT message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP})
        PostMessageW(sTestWindow, message, 0, At(20, 20));
    Pump();
    sInput = saved;
    EXPECT_EQ(sHeld, (std::vector<std::string>{"down 1 held 1", "down 3 held 5", "up 1 held 4",
                                               "up 3 held 0"}));
    EXPECT_EQ(gQVButtonsDown, 0);
}

TEST_F(WindowsWindowTest, CaptureLossWhileTracking) {
    PostMessageW(sTestWindow, WM_LBUTTONDOWN, 0, At(5, 5));
    Pump();
    sLog.clear();
    display_.SetTracking(true);
    SendMessageW(sTestWindow, WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(display_.IsTracking());
    EXPECT_EQ(Only({"up", "key", "lock", "unlock", "loseMouse"}),
              (std::vector<std::string>{"up 1", "lock", "keyDown \x1b FF1B 0", "keyUp \x1b FF1B",
                                        "unlock", "loseMouse"}));
}

TEST_F(WindowsWindowTest, SavedInputKeepsOrderAndModifiers) {
    // Input while nothing dispatches waits, with the modifiers of its moment.
    gQVModifierState = 1;
    PostMessageW(sTestWindow, WM_LBUTTONDOWN, 0, At(1, 1));
    Pump(false);
    gQVModifierState = 2;
    PostMessageW(sTestWindow, WM_RBUTTONDOWN, 0, At(2, 2));
    Pump(false);
    EXPECT_EQ(Only({"down"}).size(), 0u);
    EXPECT_EQ(display_.GetSavedInputCount(), 2u);
    gQVModifierState = 0;
    (void)display_.Wait(0.2, true, false);
    EXPECT_EQ(Only({"down"}), (std::vector<std::string>{"down 1 1", "down 3 2"}));
    EXPECT_EQ(display_.GetSavedInputCount(), 0u);
}

TEST_F(WindowsWindowTest, FlushMouseUpRemovesEveryRelease) {
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_MBUTTONDOWN, WM_KEYUP})
        PostMessageW(sTestWindow, message, 0, At(3, 3));
    display_.FlushEvents(2);
    QVSavedInput* left = display_.GetSavedInput();
    std::vector<uint32_t> messages;
    for (; left != nullptr; left = left->next)
        messages.push_back(left->message);
    EXPECT_EQ(messages, (std::vector<uint32_t>{WM_MBUTTONDOWN, WM_KEYUP}));
    display_.FlushEvents(0);
    EXPECT_EQ(display_.GetSavedInputCount(), 0u);
}

// Timed messages to a stand-in object, whose handle is its own address.
class TimedWindowTest : public WindowsWindowTest {
protected:
    void SetUp() override {
        WindowsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        saved_objects_ = gQVPlatformClients.display;
        gQVPlatformClients.display = &objects_;
        sDelivered = 0;
    }
    void TearDown() override {
        if (saved_objects_ != nullptr) gQVPlatformClients.display = saved_objects_;
        WindowsWindowTest::TearDown();
    }

    static inline std::atomic<uint32_t> sDelivered{0};
    QVObject* const object_ = reinterpret_cast<QVObject*>(&sStackObject);
    // An object is its own handle; what it is sent and delivered is recorded.
    class RecordingObjects final : public QVDisplayClient {
    public:
        QVObjectHandle* HandleOf(QVObject* object) override {
            return reinterpret_cast<QVObjectHandle*>(object);
        }
        QVObject* ObjectOf(QVObjectHandle* handle) override {
            return reinterpret_cast<QVObject*>(handle);
        }
        void Deliver(QVObject*, QVNameRef message, QVValueRef, QVValueRef) override {
            sDelivered += 1;
            if (sDelivered < 3) Record("timer " + Narrow(QVNameGetString(message)));
        }
        QVObject* GetCurrentCard() override { return kStack; }
        uint32_t Send(QVObject*, QVNameRef message, QVValueRef) override {
            Record("send " + Narrow(QVNameGetString(message)));
            return 1;
        }
    } objects_;
    QVDisplayClient* saved_objects_ = nullptr;
};

TEST_F(TimedWindowTest, WindowAndTimedMessagesInTheOrderOfTheirTimes) {
    // The press is older than the timed message: it comes first.
    PostMessageW(sTestWindow, WM_LBUTTONDOWN, 0, At(1, 1));
    Sleep(80);
    ASSERT_TRUE(display_.AddPendingMessage(object_, QVNAME("tick"), QVSystemGetCurrentTime(),
                                           nullptr, nullptr));
    (void)display_.Wait(0.3, true, false);
    EXPECT_EQ(Only({"down", "timer"}), (std::vector<std::string>{"down 1 0", "timer tick"}));
    // A timed message due before the press comes first.
    sLog.clear();
    sDelivered = 0;
    PostMessageW(sTestWindow, WM_LBUTTONUP, 0, At(1, 1));
    Pump();
    sLog.clear();
    ASSERT_TRUE(display_.AddPendingMessage(object_, QVNAME("tock"), QVSystemGetCurrentTime(),
                                           nullptr, nullptr));
    Sleep(80);
    PostMessageW(sTestWindow, WM_LBUTTONDOWN, 0, At(1, 1));
    (void)display_.Wait(0.3, true, false);
    EXPECT_EQ(Only({"down", "timer"}), (std::vector<std::string>{"timer tock", "down 1 0"}));
}

TEST_F(TimedWindowTest, OtherThreadsAddWhileTheWaitDelivers) {
    constexpr uint32_t kThreads = 4, kEach = 200;
    std::vector<std::thread> adders;
    std::atomic<uint32_t> refused{0};
    // Made here: the name table is the engine thread's, so the adders only pass the name on.
    QVNameRef tick = QVNAME("tick");
    for (uint32_t t = 0; t < kThreads; ++t)
        adders.emplace_back([&] {
            for (uint32_t i = 0; i < kEach; ++i)
                if (!display_.AddPendingMessage(object_, tick, 0, nullptr, nullptr)) refused += 1;
        });
    for (DWORD start = GetTickCount();
         sDelivered + refused < kThreads * kEach && GetTickCount() - start < 10000;)
        (void)display_.Wait(0.05, true, false);
    for (std::thread& adder : adders)
        adder.join();
    (void)display_.Wait(0.05, true, false);
    EXPECT_EQ(refused.load(), 0u);
    EXPECT_EQ(sDelivered.load(), kThreads * kEach);
    EXPECT_EQ(display_.GetPendingCount(), 0u);
}

// Windows of other layers (the browsers' message-only windows) get what other threads post to
// them from the engine's waits, dispatching or not, in posting order and on this thread.
std::vector<WPARAM> sPosted;
std::vector<DWORD> sPostedThreads;

LRESULT CALLBACK RecordPosted(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_USER) {
        sPosted.push_back(first);
        sPostedThreads.push_back(GetCurrentThreadId());
    }
    return DefWindowProcA(window, message, first, second);
}

TEST_F(TimedWindowTest, MessagesPostedToOtherWindowsAreDispatchedByTheWait) {
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = RecordPosted;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = "QVTestPostedWindow";
    ASSERT_TRUE(RegisterClassExA(&window_class) != 0 ||
                GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    HWND window = CreateWindowExA(0, "QVTestPostedWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    constexpr WPARAM kCount = 40;
    for (bool dispatch : {true, false}) {
        SCOPED_TRACE(dispatch);
        sPosted.clear();
        sPostedThreads.clear();
        std::thread poster([window] {
            for (WPARAM index = 0; index < kCount; ++index)
                PostMessageA(window, WM_USER, index, 0);
        });
        poster.join();
        for (DWORD start = GetTickCount();
             sPosted.size() < kCount && GetTickCount() - start < 5000;)
            (void)display_.Wait(0.05, dispatch, false);
        ASSERT_EQ(sPosted.size(), kCount);
        for (WPARAM index = 0; index < kCount; ++index) {
            EXPECT_EQ(sPosted[index], index);
            EXPECT_EQ(sPostedThreads[index], GetCurrentThreadId());
        }
    }
    DestroyWindow(window);
}

TEST_F(TimedWindowTest, ActivationSendsSuspendAndResume) {
    // From an active application, whatever the earlier windows left.
    SendMessageW(sTestWindow, WM_ACTIVATEAPP, TRUE, 0);
    sLog.clear();
    for (WPARAM active : {FALSE, FALSE, TRUE, TRUE})
        SendMessageW(sTestWindow, WM_ACTIVATEAPP, active, 0);
    EXPECT_EQ(Only({"send"}), (std::vector<std::string>{"send suspend", "send resume"}));
}

// Notices of the system reach the engine through the hidden window only; a palette another
// program changed redraws the stack; input-method text goes to the active field unless inline
// input is off.
TEST_F(WindowsWindowTest, SystemNoticesPalettesAndInputMethods) {
    FakeWindowInput& calls = sInput;
    calls.theme_changed = []() { Record("theme"); };
    calls.recompute_fonts = []() { Record("fonts"); };
    calls.redraw_stack = [](QVObject* stack) { Record(stack == kStack ? "redraw" : "redraw?"); };
    calls.compose = [](uint32_t cursor, QVStringRef result, QVStringRef composition) {
        Record("compose " + std::to_string(cursor) + " " +
               (result != nullptr ? Narrow(result) : "-") + " " +
               (composition != nullptr ? Narrow(composition) : "-"));
        return true;
    };
    HWND hidden = display_.GetHiddenWindow();
    for (HWND window : {sTestWindow, hidden}) {
        SendMessageW(window, WM_THEMECHANGED, 0, 0);
        SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
        SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
        SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    }
    EXPECT_EQ(Only({"theme", "fonts"}),
              (std::vector<std::string>{"theme", "theme", "fonts", "fonts"}));
    sLog.clear();
    // The stack's own window changing the palette redraws nothing.
    SendMessageW(sTestWindow, WM_PALETTECHANGED, WPARAM(sTestWindow), 0);
    SendMessageW(sTestWindow, WM_PALETTECHANGED, WPARAM(hidden), 0);
    SendMessageW(hidden, WM_PALETTECHANGED, WPARAM(sTestWindow), 0);
    EXPECT_EQ(Only({"redraw"}), (std::vector<std::string>{"redraw"}));
    sLog.clear();
    // Without an input context (no input method) there is nothing to compose.
    HIMC context = ImmGetContext(sTestWindow);
    if (context == nullptr) return;
    ImmReleaseContext(sTestWindow, context);
    SendMessageW(sTestWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_RESULTSTR);
    EXPECT_EQ(Only({"compose"}), (std::vector<std::string>{"compose 0 - -"}));
    sLog.clear();
    calls.read_settings = [](QVWindowInputSettings& r_settings) {
        r_settings = QVWindowInputSettings{};
        r_settings.allow_inline_input = false;
    };
    SendMessageW(sTestWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_RESULTSTR);
    EXPECT_TRUE(Only({"compose"}).empty());
}

class PointerTest : public WindowsWindowTest {
protected:
    // Handles messages for the time, or until a line starting with the word is logged.
    void RunFor(DWORD milliseconds, const char* until = nullptr) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
            if (until != nullptr && !Only({until}).empty()) return;
            bool abort = false, input = false;
            (void)display_.HandleOneMessage(0.02, true, false, abort, input);
        }
    }
};

TEST_F(PointerTest, LeavingTheWindowLosesTheMouse) {
    ShowAndFocus();
    SetCursorPos(700, 600);
    RunFor(800, "loseMouse");
    sLog.clear();
    SetCursorPos(120, 120);
    RunFor(300);
    EXPECT_EQ(Only({"mouseEnter"}).size(), 1u);
    sLog.clear();
    // Nothing tells the window the pointer left: the leave check finds it within about half a
    // second.
    SetCursorPos(700, 600);
    RunFor(1500, "loseMouse");
    EXPECT_EQ(Only({"loseMouse"}).size(), 1u);
}

TEST_F(WindowsWindowTest, RelaunchHandOverFromASecondProcess) {
    const char* sender = std::getenv("ZQ_RELAUNCH_TARGET");
    if (sender != nullptr) GTEST_SKIP();
    // The sender names its own window, none, or one of another program (the desktop's); only
    // its own, a window of this same program file, is taken.
    struct Case {
        const wchar_t* sender;
        bool handled;
        bool background;
        DWORD reply;
        bool received;
    };
    const Case cases[] = {
        {L"own", true, true, 1, true},
        {L"own", false, false, 0, true},
        {L"own", true, false, DWORD(reinterpret_cast<uintptr_t>(sTestWindow)), true},
        {L"none", true, false, 0, false},
        {L"desktop", true, false, 0, false},
    };
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    for (const Case& c : cases) {
        sRelaunchHandled = c.handled;
        sRelaunchBackground = c.background;
        sRelaunchArguments.clear();
        std::wstring command =
            L"\"" + std::wstring(program) + L"\" --gtest_filter=WindowsRelaunchSender.Send";
        std::wstring target =
            std::to_wstring(reinterpret_cast<uintptr_t>(display_.GetHiddenWindow()));
        SetEnvironmentVariableW(L"ZQ_RELAUNCH_TARGET", target.c_str());
        SetEnvironmentVariableW(L"ZQ_RELAUNCH_SENDER", c.sender);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        SetEnvironmentVariableW(L"ZQ_RELAUNCH_TARGET", nullptr);
        SetEnvironmentVariableW(L"ZQ_RELAUNCH_SENDER", nullptr);
        // The hand-over is a sent message: it is handled while this process takes messages.
        while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
            bool abort = false, input = false;
            (void)display_.HandleOneMessage(0.01, true, false, abort, input);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(code, c.reply & 0x7FFFFFFF) << c.sender;
        EXPECT_EQ(sRelaunchArguments,
                  c.received ? (std::vector<std::string>{"C:/My Stacks/one two.qv", "-x", "plain"})
                             : std::vector<std::string>{})
            << c.sender;
    }
}

// The second instance: sends the hand-over to the window named in the environment and exits
// with the reply.
TEST(WindowsRelaunchSender, Send) {
    const char* target = std::getenv("ZQ_RELAUNCH_TARGET");
    if (target == nullptr) GTEST_SKIP();
    auto window = reinterpret_cast<HWND>(uintptr_t(std::strtoull(target, nullptr, 10)));
    const char* sender_kind = std::getenv("ZQ_RELAUNCH_SENDER");
    std::string named = sender_kind != nullptr ? sender_kind : "";
    HWND sender = nullptr;
    if (named == "own")
        sender = CreateWindowExW(0, L"STATIC", L"sender", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                 nullptr, nullptr);
    else if (named == "desktop")
        sender = GetDesktopWindow();
    std::u16string line = u"\"C:\\My Stacks\\one two.qv\" -x plain";
    COPYDATASTRUCT data = {1027, DWORD(line.size() * sizeof(char16_t)), line.data()};
    LRESULT reply = SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                 reinterpret_cast<LPARAM>(&data));
    std::exit(int(reply & 0x7FFFFFFF));
}

}  // namespace

#endif  // _WIN32
