// Stack windows of the Windows display under Wine with a screen: styles, rectangles and size
// limits read back from the system, opacity, titles, hiding a modal window, painting, pixel
// scaling, and the GDI regions and bitmaps they are drawn with. Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/engine_services.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/bitmap_convert.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/native_layers.h"
#include "engine/platform/windows/regions.h"
#include "engine/platform/windows/stack_window.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// What the windows ask of the engine, as each test answers it.
FakeWindowInput sInput;

// Stands for the stacks the windows belong to; only compared, never followed.
int sStacks[2];
// The two array elements have distinct addresses, which is what the callbacks need: find_stack
// returns one of them for a window and successor_window compares its argument with the first.
QVObject* const kStack = reinterpret_cast<QVObject*>(&sStacks[0]);
QVObject* const kParentStack = reinterpret_cast<QVObject*>(&sStacks[1]);
// Tests reach the callbacks in SetUp through these handles. Passing &sWindow or &sParentWindow to
// Make ties that window to kStack or kParentStack; windows made with another handle variable
// belong to no stack. Make fills the variable after creation returns, so a message handled during
// creation finds no stack yet.
HWND sWindow = nullptr;
HWND sParentWindow = nullptr;
// One entry per paint call, in order. Showing a window can add entries too, so tests that count
// paints clear the list just before the update they check.
std::vector<QVGIntegerRectangle> sPainted;

// The caller owns the returned string, so the result goes straight into a QVAutoStringRef. A
// failed creation is reported as a test failure and the null string is still returned.
QVStringRef Text(const std::u16string& text) {
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithChars(text.data(), text.size(), string));
    return string;
}

// Fixture that opens a display for each test, answers the display's questions through sInput and
// deletes the windows made by Make. Client pointer, handles and paint list are globals, so SetUp
// and TearDown have to leave them ready for the next test.
class WindowsWindowStackTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The client in place is remembered before anything can fail or skip, because googletest
        // runs TearDown after a skipped or failed SetUp as well, and TearDown writes this pointer
        // back.
        saved_calls_ = gQVPlatformClients.window_input;
        sInput = FakeWindowInput{};
        gQVPlatformClients.window_input = &sInput;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            // With ZQ_EXPECT_SCREEN set, a missing hidden window fails the test instead of
            // skipping it, so a run that is meant to have a screen cannot pass by skipping
            // everything.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        sPainted.clear();
        FakeWindowInput& calls = sInput;
        calls.find_stack = [](void* window) {
            return window == sWindow ? kStack : window == sParentWindow ? kParentStack : nullptr;
        };
        // Only kStack has a successor. Hiding sWindow can therefore hand activation to
        // sParentWindow, while hiding the parent itself names no window.
        calls.successor_window = [](QVObject* stack) -> void* {
            return stack == kStack ? sParentWindow : nullptr;
        };
        // Red over what is asked, the bounds of each paint kept.
        calls.paint = [](QVObject*, QVGContextRef graphics, QVGRegionRef region) {
            // The bounds are stored as they were asked, before clipping, so a region larger than
            // the target is recorded at its full size.
            sPainted.push_back(QVGRegionGetBounds(region));
            QVGContextSetFillRGBAColor(graphics, 1, 0, 0, 1);
            // The rectangle runs from -1000 to 4000 both ways, beyond the windows made here on
            // every side. Where the red stops is therefore decided by the clipping of the context
            // and not by this fill.
            QVGContextAddRectangle(graphics, {-1000, -1000, 5000, 5000});
            QVGContextFill(graphics);
        };
    }
    // The windows are deleted while the fake client is still installed, because destroying a
    // window sends messages whose handling may ask the client. The old client is put back after
    // that.
    void TearDown() override {
        for (QVWindow*& window : windows_)
            display_.DeleteWindow(window);
        // The system can give a destroyed window's handle value to a new window, so a handle kept
        // here could make find_stack answer for the wrong window in a later test.
        sWindow = sParentWindow = nullptr;
        gQVPlatformClients.window_input = saved_calls_;
        SystemTest::TearDown();
    }

    // The request comes by value, so the name set here does not reach the caller's copy, which
    // tests change and pass again. The name string is held just until this function returns. If
    // creation fails the result is null and r_handle stays untouched, which is why tests check the
    // handle after the call.
    QVWindow* Make(QVStackWindowRequest request, HWND* r_handle = nullptr) {
        QVAutoStringRef name(Text(u"Doc"));
        request.name = name;
        QVWindow* window = display_.CreateStackWindow(request);
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // pointer; the failure is noted here and the null is handled on the next line.
        EXPECT_NE(window, nullptr);
        if (window == nullptr) return nullptr;
        windows_.push_back(window);
        if (r_handle != nullptr) *r_handle = static_cast<HWND>(window->native);
        return window;
    }

    // Empties this thread's message queue 50 times with a pause of at least 2 ms between, so at
    // least 100 ms in all. The pauses leave time for messages that arrive late, such as those
    // following a show or an activation; a single pass over the queue could miss them.
    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 50; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(2);
        }
    }

    QVWindowsDisplay display_;
    QVWindowInputClient* saved_calls_ = nullptr;
    // Kept in order of creation, which tests rely on when they use windows_[0] or windows_[1].
    // DeleteWindow takes the pointer by its slot here.
    std::vector<QVWindow*> windows_;
};

// The expected styles come from QVStackWindowComputeStyles with the same request. The test thus
// shows that the real window carries the computed styles, not that the computation itself is
// right.
TEST_F(WindowsWindowStackTest, StylesAndPlacementReadBack) {
    struct Case {
        const char* name;
        uint32_t mode;
        bool decorations_set;
        uint16_t decorations;
        bool resizable;
    };
    const Case cases[] = {
        {"toplevel", 1, false, 0, false},
        {"resizable toplevel", 1, false, 0, true},
        {"modeless with forcetaskbar and system", 3, true, 1 | 2 | 256 | 1024, false},
        {"resizable palette", 4, false, 0, true},
        {"modal", 5, false, 0, false},
        {"titled, closable sheet", 6, true, 1 | 16, false},
        {"noshadow alone", 1, true, 128, false},
        {"popup", 8, false, 0, false},
    };
    // The bits the system leaves as they were asked.
    const uint32_t style_bits = 0x80CF0000;
    // The masks are applied to both the value read and the value expected, so a bit outside them
    // cannot fail a case whichever way the system sets it.
    const uint32_t ex_bits = 0xC00A9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVStackWindowRequest request;
        request.rect = {120, 140, 200, 100};
        request.mode = c.mode;
        request.decorations_set = c.decorations_set;
        request.decorations = c.decorations;
        request.resizable = c.resizable;
        HWND handle = nullptr;
        QVWindow* window = Make(request, &handle);
        ASSERT_NE(handle, nullptr);
        QVWindowStyles expected = QVStackWindowComputeStyles(request);
        auto style = uint32_t(GetWindowLongPtrW(handle, GWL_STYLE));
        auto ex_style = uint32_t(GetWindowLongPtrW(handle, GWL_EXSTYLE));
        EXPECT_EQ(style & style_bits, expected.style & style_bits) << std::hex << style;
        // These bits are checked on their own because they are expected on each window whatever
        // the request says, and they are taken out again below before the frame is computed.
        EXPECT_EQ(style & 0x6000000, 0x6000000u);
        EXPECT_EQ(ex_style & ex_bits, expected.ex_style & ex_bits) << std::hex << ex_style;
        // The window's user data holds the mode of the request, so code that has nothing but the
        // handle can read it.
        EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_USERDATA), LONG_PTR(c.mode));
        wchar_t text[16] = {};
        GetWindowTextW(handle, text, 16);
        EXPECT_EQ(std::wstring(text), L"Doc");
        // The content covers the rectangle, the frame around it.
        QVRectangle content = {};
        ASSERT_TRUE(display_.GetWindowGeometry(window, content));
        EXPECT_EQ(content.x, 120);
        EXPECT_EQ(content.y, 140);
        EXPECT_EQ(content.width, 200);
        EXPECT_EQ(content.height, 100);
        // A RECT holds edges and not sizes: 120 + 200 gives the right edge 320 and 140 + 100 the
        // bottom edge 240.
        RECT outer = {}, asked = {120, 140, 320, 240};
        GetWindowRect(handle, &outer);
        // The content rectangle is grown by the frame that belongs to the styles read back, so the
        // comparison holds whatever frame thickness the system uses.
        AdjustWindowRectEx(&asked, style & ~0x6000000u, FALSE, ex_style);
        EXPECT_EQ(outer.left, asked.left);
        EXPECT_EQ(outer.bottom, asked.bottom);
        // A window without a system menu gives null and the close check is passed over. FALSE asks
        // for the window's own menu; TRUE would reset it to the default and lose the greyed state.
        HMENU menu = GetSystemMenu(handle, FALSE);
        if (menu != nullptr && c.decorations_set) {
            // Close has to be greyed exactly when decorations were given without bit 16. The sheet
            // with 1 | 16 keeps the command, while 1 | 2 | 256 | 1024 lacks the bit and must have
            // it greyed.
            bool greyed = (GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            EXPECT_EQ(greyed, (c.decorations & 16) == 0);
        }
    }
}

TEST_F(WindowsWindowStackTest, MovingAndSizeLimits) {
    QVStackWindowRequest request;
    request.rect = {100, 100, 200, 150};
    request.resizable = true;
    request.min_width = 50;
    request.min_height = 40;
    request.max_width = 300;
    request.max_height = 250;
    HWND handle = nullptr;
    QVWindow* window = Make(request, &handle);
    ASSERT_NE(handle, nullptr);
    display_.PlaceWindow(window, {150, 130, 220, 160});
    QVRectangle content = {};
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    EXPECT_EQ(content.x, 150);
    EXPECT_EQ(content.width, 220);
    EXPECT_EQ(content.height, 160);
    RECT outer = {};
    GetWindowRect(handle, &outer);
    // The request limits the content, whereas the system limits the outer window. The difference
    // between the outer size and the known content of 220 by 160 is the frame, which has to be
    // added to each limit: a minimum width of 50 becomes 50 + dx.
    int32_t dx = (outer.right - outer.left) - 220;
    int32_t dy = (outer.bottom - outer.top) - 160;
    MINMAXINFO limits = {};
    // The structure starts as zeros, so the values checked below were put there by the window's
    // answer to the message. Sending it directly avoids having to drag or maximize the window.
    SendMessageW(handle, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 50 + dx);
    EXPECT_EQ(limits.ptMinTrackSize.y, 40 + dy);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 300 + dx);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 250 + dy);
    EXPECT_EQ(limits.ptMaxSize.x, 300 + dx);
    // A system move reaches the record; the display's own does not count as one.
    SetWindowPos(handle, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(display_.NoteWindowMoved(handle));
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    // The position 10, 20 was given for the outer corner and the content begins further in by the
    // frame, so the record is compared with the measured content and not with 10 and 20.
    EXPECT_EQ(window->rect.x, content.x);
    EXPECT_EQ(window->rect.y, content.y);
}

TEST_F(WindowsWindowStackTest, OpacityMakesTheWindowLayeredAndBack) {
    QVStackWindowRequest request;
    request.rect = {60, 60, 120, 80};
    HWND first = nullptr;
    QVWindow* window = Make(request, &first);
    ASSERT_NE(first, nullptr);
    HWND above = nullptr;
    Make(request, &above);
    display_.OpenWindow(window, true);
    display_.OpenWindow(windows_[1], true);
    // SetWindowPos puts a window directly behind the one named second. The first call moves one
    // window behind the other and the second reverses them, which leaves them adjacent with
    // "above" in front. That gives a known neighbour to look for once the window has been
    // replaced.
    SetWindowPos(above, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(first, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(first, GW_HWNDPREV), above);
    display_.SetWindowAlpha(window, QVOpacityToAlpha(50));
    // The handle has to be read again from the record after a change of opacity, since the old one
    // may no longer exist. The QVWindow pointer stays the same throughout.
    auto handle = static_cast<HWND>(window->native);
    // Visible, it was made again behind the old one, which is gone.
    EXPECT_NE(handle, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(GetWindow(handle, GW_HWNDPREV), above);
    EXPECT_EQ(QVWindowsStackWindowOf(handle), window);
    EXPECT_NE(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(handle, nullptr, &alpha, &flags));
    // Half of 255 is 127.5 and the expected value is 127, so the fraction is dropped.
    EXPECT_EQ(alpha, 127);
    display_.SetWindowAlpha(window, 255);
    // Going back to full opacity takes the layered style off the existing window. Only the way
    // into the layered state replaces the visible window, so the handle stays valid here.
    EXPECT_EQ(window->native, handle);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    // A window made half opaque is layered from the start.
    request.opacity = 50;
    HWND made = nullptr;
    Make(request, &made);
    ASSERT_TRUE(GetLayeredWindowAttributes(made, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 127);
}

// A window that lets mouse events through is layered and transparent, with an alpha so that it
// still shows; taking mouse events again undoes both unless its opacity keeps it layered.
TEST_F(WindowsWindowStackTest, IgnoringMouseEventsReachesTheWindow) {
    const LONG_PTR both = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    auto Alpha = [](HWND handle) {
        BYTE alpha = 0;
        DWORD flags = 0;
        // The result is -1 when the window has no layered attributes or its alpha is not in use,
        // which keeps that case apart from a real alpha of 0.
        if (!GetLayeredWindowAttributes(handle, nullptr, &alpha, &flags) ||
            (flags & LWA_ALPHA) == 0)
            return -1;
        return int(alpha);
    };
    QVStackWindowRequest request;
    request.rect = {300, 200, 120, 80};
    request.ignore_mouse_events = true;
    HWND handle = nullptr;
    QVWindow* window = Make(request, &handle);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(window->ignores_mouse);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & both, both);
    EXPECT_EQ(Alpha(handle), 255);
    display_.OpenWindow(window, true);
    // Put above ordinary windows, so that the hit test after mouse events are taken again finds
    // this window and not one that happens to cover it.
    SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // The system finds what is below it at its centre, never the window itself.
    POINT centre = {360, 240};
    // The point is the middle of the content: 300 + 120 / 2 and 200 + 80 / 2.
    EXPECT_NE(WindowFromPoint(centre), handle);

    display_.SetWindowIgnoresMouse(window, false);
    EXPECT_FALSE(window->ignores_mouse);
    // Both styles come off in place, so the handle used up to here still names the window.
    EXPECT_EQ(window->native, handle);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & both, 0);
    Pump();
    EXPECT_EQ(WindowFromPoint(centre), handle);

    // Shown, it is made layered again, behind its old self; the record follows it.
    display_.SetWindowIgnoresMouse(window, true);
    // Becoming layered while visible replaces the system window, so the local handle is refreshed
    // before it is used.
    handle = static_cast<HWND>(window->native);
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(QVWindowsStackWindowOf(handle), window);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & both, both);
    EXPECT_EQ(Alpha(handle), 255);

    // Half opaque, it stays layered when it takes mouse events again.
    display_.SetWindowAlpha(window, QVOpacityToAlpha(50));
    handle = static_cast<HWND>(window->native);
    display_.SetWindowIgnoresMouse(window, false);
    // The mask covers both styles, so equality with WS_EX_LAYERED alone also proves that
    // WS_EX_TRANSPARENT is gone.
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & both, WS_EX_LAYERED);
    EXPECT_EQ(Alpha(handle), 127);
    display_.SetWindowIgnoresMouse(window, true);
    EXPECT_EQ(GetWindowLongPtrW(static_cast<HWND>(window->native), GWL_EXSTYLE) & both, both);
    // Letting the mouse through again must keep the alpha of 127 and not fall back to the 255 used
    // for a fully opaque window.
    EXPECT_EQ(Alpha(static_cast<HWND>(window->native)), 127);
}

// A window the system places reports where it went, which the stack then takes.
TEST_F(WindowsWindowStackTest, TheSystemPlacesAWindowWhenAsked) {
    QVStackWindowRequest request;
    request.rect = {700, 500, 120, 80};
    request.system_places = true;
    HWND handle = nullptr;
    QVWindow* window = Make(request, &handle);
    ASSERT_NE(handle, nullptr);
    POINT origin = {0, 0};
    // The client area's own corner is always 0, 0, so it is converted to find the content on the
    // screen. For the same reason the right and bottom of the client rectangle are its width and
    // height.
    ClientToScreen(handle, &origin);
    RECT content = {};
    GetClientRect(handle, &content);
    EXPECT_EQ(window->rect.x, origin.x);
    EXPECT_EQ(window->rect.y, origin.y);
    EXPECT_EQ(window->rect.width, content.right);
    EXPECT_EQ(window->rect.height, content.bottom);
    EXPECT_EQ(content.right, 120);
    EXPECT_EQ(content.bottom, 80);
    EXPECT_NE(origin.x, 700) << "the system's default place, not the rectangle's";
    // Otherwise the rectangle places it.
    request.system_places = false;
    HWND placed = nullptr;
    QVWindow* plain = Make(request, &placed);
    origin = {0, 0};
    ClientToScreen(placed, &origin);
    EXPECT_EQ(origin.x, 700);
    EXPECT_EQ(origin.y, 500);
    EXPECT_EQ(plain->rect.x, 700);
}

// A window made again for its opacity keeps what was handed to the old one: the greyed close
// command, the region shape and the native layers hosted in it.
TEST_F(WindowsWindowStackTest, AWindowMadeAgainKeepsItsShapeLayersAndGreyedClose) {
    // Static because a member function of a local class cannot use the automatic variables around
    // it. It is set by Make below, before the layer is created and can ask for its stack window.
    static QVWindow* sRecord = nullptr;
    // The layers' stack window is the record's.
    class RecordStack final : public QVNativeLayerClient {
    public:
        // The handle is read from the record at the time of the call, so after the window has been
        // made again the layers are given the new window and not the destroyed one.
        void* GetStackWindow(QVObject*) override { return sRecord->native; }
    } stack;
    QVPlatformClientScope<QVNativeLayerClient> client(gQVPlatformClients.native_layer, &stack);
    QVStackWindowRequest request;
    request.rect = {60, 60, 120, 80};
    request.decorations_set = true;
    request.decorations = kQVDecorationTitle | kQVDecorationMenu;
    request.region = CreateRectRgn(0, 0, 50, 40);
    HWND first = nullptr;
    sRecord = Make(request, &first);
    ASSERT_NE(first, nullptr);
    display_.OpenWindow(sRecord, true);
    HWND button = CreateWindowExW(0, L"BUTTON", L"Press", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10,
                                  first, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::unique_ptr<QVNativeLayer> layer(QVNativeLayerCreate(kStack, button));
    // Checked here because the static_cast that fetches the container further down depends on the
    // layer being of this type.
    ASSERT_NE(dynamic_cast<QVNativeLayerWin32*>(layer.get()), nullptr);
    layer->OnOpen();
    layer->OnGeometryChanged({5, 5, 30, 20});
    // The viewport runs from -32768 to -32768 + 65535 = 32767, far beyond the layer's rectangle,
    // so it clips nothing from the button.
    layer->OnViewportGeometryChanged({INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX});
    layer->OnToolChanged();
    layer->OnVisibilityChanged(true);
    HWND container = static_cast<QVNativeLayerWin32*>(layer.get())->GetContainer();
    ASSERT_EQ(GetParent(container), first);
    // IsWindowVisible is true only if the parents are visible as well, so this covers the
    // container and the stack window too.
    ASSERT_TRUE(IsWindowVisible(button));

    display_.SetWindowAlpha(sRecord, QVOpacityToAlpha(50));
    auto handle = static_cast<HWND>(sRecord->native);
    ASSERT_NE(handle, first);
    EXPECT_FALSE(IsWindow(first));
    // Destroying a window destroys its children. The button can only have survived if its
    // container was moved to the new window before the old one went.
    EXPECT_TRUE(IsWindow(button));
    EXPECT_EQ(GetParent(container), handle);
    EXPECT_EQ(GetParent(button), container);
    EXPECT_TRUE(IsWindowVisible(button));
    HMENU menu = GetSystemMenu(handle, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    // The copy belongs to the test and is deleted once its box has been read.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(handle, shape), ERROR);
    RECT box = {};
    GetRgnBox(shape, &box);
    DeleteObject(shape);
    RECT outer = {};
    GetWindowRect(handle, &outer);
    POINT origin = {0, 0};
    ClientToScreen(handle, &origin);
    // Offset to the content, as it was made.
    EXPECT_EQ(box.left, origin.x - outer.left);
    EXPECT_EQ(box.right - box.left, 50);
    EXPECT_EQ(box.bottom - box.top, 40);
    // The layer goes before the button it hosts, and while the client scope that answers its
    // questions is still in force.
    layer.reset();
    DestroyWindow(button);
}

TEST_F(WindowsWindowStackTest, TheOwnerLinkIsWrittenOnceIntoTheExtraBytes) {
    QVStackWindowRequest request;
    request.rect = {60, 60, 120, 80};
    HWND handles[3] = {};
    QVWindow* windows[3] = {};
    for (int i = 0; i < 3; ++i)
        windows[i] = Make(request, &handles[i]);
    ASSERT_NE(handles[2], nullptr);
    display_.SetWindowOwner(windows[0], nullptr);
    // Reads the first four of the window's extra bytes, which stay 0 when the owner is null or the
    // window itself.
    EXPECT_EQ(GetWindowLongW(handles[0], 0), 0);
    display_.SetWindowOwner(windows[0], windows[0]);
    EXPECT_EQ(GetWindowLongW(handles[0], 0), 0);
    display_.SetWindowOwner(windows[0], windows[1]);
    // Window handles have 32 significant bits even in a 64-bit process, so the cast to LONG loses
    // nothing that identifies the window.
    EXPECT_EQ(GetWindowLongW(handles[0], 0), LONG(uintptr_t(handles[1])));
    EXPECT_EQ(windows[0]->owner, windows[1]);
    // Another target later leaves the word as it was; the record follows the stack.
    display_.SetWindowOwner(windows[0], windows[2]);
    EXPECT_EQ(GetWindowLongW(handles[0], 0), LONG(uintptr_t(handles[1])));
    EXPECT_EQ(windows[0]->owner, windows[2]);
}

TEST_F(WindowsWindowStackTest, RightToLeftTitlesAndShowing) {
    QVStackWindowRequest request;
    request.rect = {60, 60, 120, 80};
    HWND handle = nullptr;
    QVWindow* window = Make(request, &handle);
    ASSERT_NE(handle, nullptr);
    QVAutoStringRef hebrew(Text(u"12 \u05E9\u05DC\u05D5\u05DD"));
    display_.SetWindowTitle(window, hebrew);
    wchar_t text[32] = {};
    GetWindowTextW(handle, text, 32);
    // The text starts with digits and still counts as right-to-left because of the Hebrew after
    // them. The title is then given a leading U+202B, which makes the system lay the whole line
    // out from right to left.
    EXPECT_EQ(std::wstring(text), L"\u202B12 \u05E9\u05DC\u05D5\u05DD");
    QVAutoStringRef plain(Text(u"Plain"));
    display_.SetWindowTitle(window, plain);
    GetWindowTextW(handle, text, 32);
    // Setting a left-to-right title afterwards must leave no direction mark behind.
    EXPECT_EQ(std::wstring(text), L"Plain");
    display_.OpenWindow(window, true);
    EXPECT_TRUE(IsWindowVisible(handle));
    display_.IconifyWindow(window);
    EXPECT_TRUE(IsIconic(handle));
    display_.UniconifyWindow(window);
    EXPECT_FALSE(IsIconic(handle));
    display_.HideWindow(window);
    EXPECT_FALSE(IsWindowVisible(handle));
}

TEST_F(WindowsWindowStackTest, HidingTheActiveModalWindowActivatesItsParent) {
    QVStackWindowRequest request;
    request.rect = {60, 60, 300, 200};
    // The parent is made first and so becomes windows_[0]. The same request is then changed into
    // the modal one, which works because Make took a copy.
    Make(request, &sParentWindow);
    request.mode = 5;
    request.rect = {100, 100, 120, 80};
    QVWindow* modal = Make(request, &sWindow);
    ASSERT_NE(sWindow, nullptr);
    display_.OpenWindow(windows_[0], false);
    display_.OpenWindow(modal, false);
    SetForegroundWindow(sWindow);
    SetActiveWindow(sWindow);
    // Activation is carried out partly by messages, so they are handled before the active window
    // is checked. If the modal window were not active, hiding it would prove nothing about its
    // parent.
    Pump();
    ASSERT_EQ(GetActiveWindow(), sWindow);
    // The path tested runs from the handle to kStack by find_stack, and from kStack to
    // sParentWindow by successor_window.
    display_.HideWindow(modal);
    Pump();
    EXPECT_FALSE(IsWindowVisible(sWindow));
    EXPECT_EQ(GetActiveWindow(), sParentWindow);
}

TEST_F(WindowsWindowStackTest, UpdatesPaintAtOnceOnlyWhatWasAsked) {
    QVStackWindowRequest request;
    request.rect = {200, 150, 80, 60};
    request.decorations_set = true;
    request.decorations = 128;
    QVWindow* window = Make(request, &sWindow);
    ASSERT_NE(sWindow, nullptr);
    display_.OpenWindow(window, false);
    // Kept on top so that the pixel read from the screen at the end comes from this window. The
    // pump and the clear that follow drop the paints caused by showing it.
    SetWindowPos(sWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    sPainted.clear();
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionAddRect(region, {10, 12, 5, 4}));
    display_.UpdateWindowRegion(window, region);
    // Painted before the update returned, only the region's bounds.
    ASSERT_EQ(sPainted.size(), 1u);
    EXPECT_EQ(sPainted[0].x, 10);
    EXPECT_EQ(sPainted[0].y, 12);
    EXPECT_EQ(sPainted[0].width, 5u);
    EXPECT_EQ(sPainted[0].height, 4u);
    EXPECT_TRUE(QVGRegionSetRect(region, {0, 0, 80, 60}));
    display_.UpdateWindowRegion(window, region);
    QVGRegionDestroy(region);
    // The screen shows the red at the window's centre.
    HDC screen = GetDC(nullptr);
    // The centre on the screen is 200 + 80 / 2 = 240 and 150 + 60 / 2 = 180. The second update
    // covered the whole window, so this point has been painted.
    COLORREF centre = GetPixel(screen, 240, 180);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(centre, RGB(255, 0, 0));
}

TEST_F(WindowsWindowStackTest, AMaskShapeIsMultipliedIntoTheLayeredBitmap) {
    // 8 by 4: the left half opaque, then half transparent, the last column fully transparent.
    std::vector<uint8_t> mask(8 * 4, 255);
    // Each row holds 255 in columns 0 to 3, 128 in columns 4 to 6 and 0 in column 7. The stride
    // equals the width, so a pixel is found at y * 8 + x.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 4; x < 7; ++x)
            mask[y * 8 + x] = 128;
        mask[y * 8 + 7] = 0;
    }
    QVStackWindowRequest request;
    request.rect = {50, 50, 8, 4};
    request.has_mask = true;
    request.mask = mask.data();
    request.mask_width = request.mask_stride = 8;
    request.mask_height = 4;
    QVWindow* window = Make(request, &sWindow);
    ASSERT_NE(sWindow, nullptr);
    EXPECT_NE(GetWindowLongPtrW(sWindow, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_NE(GetWindowLongPtrW(sWindow, GWL_STYLE) & WS_POPUP, 0);
    display_.OpenWindow(window, true);
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionSetRect(region, {0, 0, 100, 100}));
    display_.SetWindowAlpha(window, QVOpacityToAlpha(50));
    display_.UpdateWindowRegion(window, region);
    QVGRegionDestroy(region);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->layered_bits, nullptr);
    // Drawn only within the bitmap, which is the mask's size.
    ASSERT_EQ(sPainted.size(), 1u);
    // The paint callback is given the region as asked, 100 wide, although the bitmap has only 8
    // columns; the drawing is cut and the region is not.
    EXPECT_EQ(sPainted[0].width, 100u);
    const auto* pixels = static_cast<const uint32_t*>(record->layered_bits);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // Row 1, column 5 lies under mask value 128. Opaque red is scaled in all its channels: alpha
    // 255 and red 255 both become 128, or 0x80, which is the premultiplied form a layered window
    // needs.
    EXPECT_EQ(pixels[8 + 5], 0x80800000u);
    EXPECT_EQ(pixels[3 * 8 + 7], 0u);
    // The window's opacity is kept apart from the bitmap: alpha is 127 here while the first pixel
    // above is still fully opaque.
    EXPECT_EQ(window->alpha, 127);
    // The same size keeps the bitmap.
    HBITMAP kept = record->layered_bitmap;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionSetRect(region, {1, 1, 2, 2}));
    display_.UpdateWindowRegion(window, region);
    QVGRegionDestroy(region);
    // A new bitmap on each update would lose what lies outside the region being painted, so an
    // update of 2 by 2 pixels has to draw into the existing one.
    EXPECT_EQ(record->layered_bitmap, kept);
    ASSERT_EQ(sPainted.size(), 2u);
    EXPECT_EQ(sPainted[1].width, 2u);
}

// A mask given to a window already made turns it into a layered pop-up over the same content
// rectangle, drawn under the mask; taking the mask away gives back the window's own styles.
TEST_F(WindowsWindowStackTest, AMaskGivenAfterCreationAndTakenAway) {
    QVStackWindowRequest request;
    request.rect = {50, 60, 120, 80};
    QVWindow* window = Make(request, &sWindow);
    ASSERT_NE(sWindow, nullptr);
    display_.OpenWindow(window, true);
    // Computed from the request without a mask, as the reference for the styles that must return
    // when the mask is taken away.
    QVWindowStyles plain = QVStackWindowComputeStyles(request);
    std::vector<uint8_t> mask(120 * 80, 255);
    // Only the first pixel is masked out, so pixels 0 and 1 of the bitmap show both results side
    // by side: fully transparent and untouched red.
    mask[0] = 0;
    display_.SetWindowMask(window, mask.data(), 120, 80, 120);
    // The checks go on using sWindow, so they also require that a mask changes the existing window
    // and does not replace it.
    EXPECT_NE(GetWindowLongPtrW(sWindow, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_NE(GetWindowLongPtrW(sWindow, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_EQ(GetWindowLongPtrW(sWindow, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_TRUE(IsWindowVisible(sWindow));
    QVRectangle content = {};
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    // The frame and caption disappear with the change to a pop-up, so the outer rectangle has to
    // be worked out afresh for the content to stay at 50, 60.
    EXPECT_EQ(content.x, 50);
    EXPECT_EQ(content.y, 60);
    QVGRegionRef region = nullptr;
    ASSERT_TRUE(QVGRegionCreate(region));
    EXPECT_TRUE(QVGRegionSetRect(region, {0, 0, 120, 80}));
    display_.UpdateWindowRegion(window, region);
    QVWindowsStackWindow* record = QVWindowsStackWindowOf(window);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->layered_bits, nullptr);
    EXPECT_EQ(static_cast<const uint32_t*>(record->layered_bits)[0], 0u);
    EXPECT_EQ(static_cast<const uint32_t*>(record->layered_bits)[1], 0xFFFF0000u);
    display_.SetWindowMask(window, nullptr, 0, 0, 0);
    // Without a mask there is nothing left to draw through the bitmap, so the record must let go
    // of it.
    EXPECT_EQ(record->layered_bitmap, nullptr);
    EXPECT_EQ(uint32_t(GetWindowLongPtrW(sWindow, GWL_STYLE)) & 0x80CF0000u,
              plain.style & 0x80CF0000u);
    EXPECT_EQ(GetWindowLongPtrW(sWindow, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    ASSERT_TRUE(display_.GetWindowGeometry(window, content));
    EXPECT_EQ(content.x, 50);
    EXPECT_EQ(content.y, 60);
    EXPECT_EQ(content.width, 120);
    // An update paints the window as before.
    sPainted.clear();
    display_.UpdateWindowRegion(window, region);
    QVGRegionDestroy(region);
    EXPECT_EQ(sPainted.size(), 1u);
}

TEST_F(WindowsWindowStackTest, PixelScalingWithAnInjectedDpi) {
    // The switch is global to the process. Its value is saved here and restored before the checks,
    // so an ASSERT that leaves the test early cannot leave scaling changed for later tests.
    bool scaling = QVPixelScalingIsEnabled();
    QVPixelScalingOverride(true);
    display_.SetScreenDpi(144, 144);
    // 144 dpi is a scale of 1.5. To the screen, 1 becomes 1.5 and is expected as 1, and 3 becomes
    // 4.5 and is expected as 4. The other way, 1 / 1.5 is about 0.67 and is expected as 1, while 3
    // / 1.5 is exactly 2. The two directions thus round differently, and a round trip need not
    // give back the same rectangle.
    QVRectangle screen = display_.LogicalToScreenRect({1, 1, 3, 3});
    QVRectangle logical = display_.ScreenToLogicalRect({1, 1, 3, 3});
    display_.SetScreenDpi(120, 96);
    // 120 / 96 is 1.25, so the scale follows the first of the two values when they differ.
    float quarter = QVWindowsGetScreenPixelScale();
    QVPixelScalingOverride(false);
    // With scaling switched off the scale is 1, although 120 dpi is still set, and rectangles pass
    // through unchanged.
    float off = display_.GetScreenPixelScale();
    QVRectangle unscaled = display_.LogicalToScreenRect({1, 1, 3, 3});
    QVPixelScalingOverride(scaling);
    EXPECT_EQ(screen.width, 4);
    EXPECT_EQ(screen.x, 1);
    EXPECT_EQ(logical.width, 2);
    EXPECT_EQ(logical.x, 1);
    EXPECT_FLOAT_EQ(quarter, 1.25f);
    EXPECT_FLOAT_EQ(off, 1);
    EXPECT_EQ(unscaled.width, 3);
    // The monitors: the primary first, its work area within its viewport.
    QVDisplayInfo* displays = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(display_.DeviceListDisplays(false, displays, count));
    ASSERT_GE(count, 1u);
    EXPECT_EQ(displays[0].index, 0u);
    EXPECT_EQ(displays[0].viewport.x, 0);
    EXPECT_EQ(displays[0].viewport.y, 0);
    EXPECT_LE(displays[0].work_area.height, displays[0].viewport.height);
    // Copied because the array is freed on the next line; the list belongs to the caller.
    const QVRectangle work = displays[0].work_area;
    delete[] displays;
    // A palette far off the screen comes back onto the primary work area, below a title.
    QVRectangle palette = {-900, -900, 100, 100};
    display_.BoundRect(palette, 1, 4, false);
    EXPECT_EQ(palette.x, work.x);
    // The result is the corner of the work area moved 16 down, the room left for the title above
    // the content.
    EXPECT_EQ(palette.y, work.y + 16);
}

// ---- GDI regions and bitmaps ----

bool Covers(HRGN region, std::initializer_list<POINT> inside,
            std::initializer_list<POINT> outside) {
    // One wrong point makes the answer false for good, and the remaining points are then not
    // tested. PtInRegion leaves out the right and bottom edges, so a point at a rectangle's width
    // counts as outside.
    bool right = true;
    for (POINT p : inside)
        right = right && PtInRegion(region, p.x, p.y);
    for (POINT p : outside)
        right = right && !PtInRegion(region, p.x, p.y);
    return right;
}

TEST_F(WindowsWindowStackTest, RegionsBothWays) {
    HRGN system = nullptr;
    ASSERT_TRUE(QVWinRegionCreateEmpty(system));
    // The three rectangles have different widths and gaps between them, at rows 10 to 20 and 25 to
    // 30. Nothing can be merged, and the count after conversion must be 3.
    ASSERT_TRUE(QVWinRegionAddRect(system, {0, 0, 10, 10}));
    ASSERT_TRUE(QVWinRegionAddRect(system, {0, 20, 5, 5}));
    ASSERT_TRUE(QVWinRegionAddRect(system, {0, 30, 3, 3}));
    QVGRegionRef graphics = nullptr;
    ASSERT_TRUE(QVWinRegionToGraphicsRegion(system, graphics));
    uint32_t count = 0;
    (void)QVGRegionIterateRects(
        graphics,
        [](void* context, const QVGIntegerRectangle&) {
            *static_cast<uint32_t*>(context) += 1;
            return true;
        },
        &count);
    EXPECT_EQ(count, 3u);
    HRGN back = nullptr;
    ASSERT_TRUE(QVGraphicsRegionToWinRegion(graphics, back));
    EXPECT_TRUE(EqualRgn(system, back));
    // Destroyed before the variable is used for the next conversion, which writes a new region
    // into it.
    QVWinRegionDestroy(back);
    // Far coordinates are clamped to the 16-bit range.
    EXPECT_TRUE(QVGRegionSetRect(graphics, {40000, 5, 10, 10}));
    ASSERT_TRUE(QVGraphicsRegionToWinRegion(graphics, back));
    RECT bounds = {};
    GetRgnBox(back, &bounds);
    // The origin 40000 is limited to 32767 and the width of 10 is then added, so the right edge is
    // 32777. Limiting both edges separately would have left an empty region.
    EXPECT_EQ(bounds.left, 32767);
    EXPECT_EQ(bounds.right, 32777);
    QVWinRegionDestroy(back);
    QVGRegionDestroy(graphics);
    QVWinRegionDestroy(system);
}

TEST_F(WindowsWindowStackTest, RegionsOfAnImagesOpaquePixels) {
    uint32_t pixels[6] = {0xFF000000, 0, 0x10000000, 0x80FFFFFF, 0, 0xFF000000};
    // The rows hold alphas FF, 0, 10 and 80, 0, FF. Even the faint 0x10 belongs to the region, so
    // a pixel is left out only when its alpha is 0.
    HRGN region = QVWinCreateRegionFromImage({kQVGRasterFormatPremultiplied, 3, 2, 12, pixels});
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(Covers(region, {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, {{1, 0}, {1, 1}, {3, 0}}));
    DeleteObject(region);
    // More than one batch of runs still makes one region.
    std::vector<uint32_t> row(4601, 0);
    // Every second pixel is set, from 0 to 4600, which makes 2301 runs of one pixel that cannot be
    // joined. The points tested lie at the start, in the middle and at the very end, so a lost
    // batch would show.
    for (size_t x = 0; x < row.size(); x += 2)
        row[x] = 0xFF000000;
    region = QVWinCreateRegionFromImage({kQVGRasterFormatPremultiplied, uint32_t(row.size()), 1,
                                         uint32_t(row.size() * 4), row.data()});
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(Covers(region, {{0, 0}, {2000, 0}, {4600, 0}}, {{1, 0}, {4599, 0}}));
    DeleteObject(region);
    uint32_t clear[1] = {0};
    // An image with nothing to cover gives null and not an empty region, so callers have to be
    // ready for a null result.
    EXPECT_EQ(QVWinCreateRegionFromImage({kQVGRasterFormatPremultiplied, 1, 1, 4, clear}), nullptr);
}

// A GDI context over a fresh section.
struct Section {
    Section(uint32_t w, uint32_t h) : width(w) {
        context = CreateCompatibleDC(nullptr);
        bitmap = QVBitmapCreateARGBSection(context, w, h, bits);
        // The bitmap selected before is remembered because GDI does not delete a bitmap that is
        // still selected into a context. The destructor puts the old one back first, then deletes
        // the section and lastly the context.
        old = SelectObject(context, bitmap);
    }
    ~Section() {
        SelectObject(context, old);
        DeleteObject(bitmap);
        DeleteDC(context);
    }
    uint32_t At(uint32_t x, uint32_t y) const {
        // Rows lie from top to bottom without padding, as 32-bit pixels need none. The top byte is
        // dropped because ordinary GDI drawing does not keep a meaningful alpha there.
        return static_cast<const uint32_t*>(bits)[y * width + x] & 0xFFFFFF;
    }
    uint32_t width;
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
};

TEST_F(WindowsWindowStackTest, SectionsArcsAndMetafiles) {
    Section section(20, 20);
    ASSERT_NE(section.bitmap, nullptr);
    DIBSECTION description = {};
    ASSERT_NE(GetObjectW(section.bitmap, sizeof description, &description), 0);
    EXPECT_EQ(description.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(description.dsBm.bmWidth, 20);
    // A pie from 0 to 90 degrees covers the upper right quarter.
    SelectObject(section.context, GetStockObject(WHITE_BRUSH));
    SelectObject(section.context, GetStockObject(WHITE_PEN));
    QVDrawArcOrPie(section.context, nullptr, true, 0, 0, 19, 19, 0, 90);
    // GDI may hold drawing calls back in a batch, so they are flushed before the section's memory
    // is read directly.
    GdiFlush();
    // Angles run anticlockwise from the right, so 0 to 90 fills the upper right. One point is
    // tested in each quarter, which would reveal a mirrored or reversed pie.
    EXPECT_EQ(section.At(15, 4), 0xFFFFFFu);
    EXPECT_EQ(section.At(4, 4), 0u);
    EXPECT_EQ(section.At(4, 15), 0u);
    EXPECT_EQ(section.At(15, 15), 0u);

    // An enhanced metafile recorded here, played into the right half of another section.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    RECT all = {0, 0, 10, 10};
    FillRect(recorder, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HENHMETAFILE recorded = CloseEnhMetaFile(recorder);
    // Called without a buffer it returns the size needed; the second call copies the data. The
    // bytes are then independent of the metafile handle, which can be deleted.
    UINT size = GetEnhMetaFileBits(recorded, 0, nullptr);
    std::vector<BYTE> bytes(size);
    GetEnhMetaFileBits(recorded, size, bytes.data());
    DeleteEnhMetaFile(recorded);
    Section played(20, 20);
    Section mask(20, 20);
    // The picture of 10 by 10 is played into columns 10 to 19 over the full height. The mask
    // context receives white where the picture was drawn, so it shows which pixels belong to it.
    QVMetafilePlay(played.context, mask.context, bytes.data(), bytes.size(), {10, 0, 10, 20});
    GdiFlush();
    EXPECT_EQ(played.At(15, 10), 0xFFFFFFu);
    EXPECT_EQ(played.At(5, 10), 0u);
    EXPECT_EQ(mask.At(15, 10), 0xFFFFFFu);
    EXPECT_EQ(mask.At(5, 10), 0u);
    // Bytes that are no metafile play nothing.
    Section untouched(4, 4);
    // The first 30 bytes are less than a metafile header, so the data must be refused. No mask
    // context is given here, which the call accepts.
    QVMetafilePlay(untouched.context, nullptr, bytes.data(), 30, {0, 0, 4, 4});
    EXPECT_EQ(untouched.At(1, 1), 0u);
}

// Copies between off-screen bitmaps combine the pixels by the ink's raster operation.
TEST_F(WindowsWindowStackTest, CopiesBetweenBitmapsFollowTheInk) {
    struct Case {
        const char* name;
        uint32_t ink;
        uint32_t expected;
    };
    // Between them the two colours contain every pairing of source and destination bits: both
    // clear, both set, and one set without the other. The results therefore differ by operation:
    // and gives 0x00F000, or gives 0x0FFFF0 and xor gives 0x0F0FF0.
    constexpr uint32_t kSource = 0x00F0F0, kDestination = 0x0FFF00;
    const Case cases[] = {
        {"clear", 0, 0x000000},
        {"srcAnd", 1, kSource & kDestination},
        {"srcCopy", 3, kSource},
        {"noop", 5, kDestination},
        {"srcXor", 6, kSource ^ kDestination},
        {"srcOr", 7, kSource | kDestination},
        {"notSrcXor as srcXor", 9, kSource ^ kDestination},
        {"notSrcCopy", 12, ~kSource & 0xFFFFFF},
        {"set", 15, 0xFFFFFF},
        {"a blending ink copies", 20, kSource},
    };
    HDC screen = GetDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* from_bits = nullptr;
        void* to_bits = nullptr;
        QVWindowsBitmapRecord from, to;
        from.bitmap = QVBitmapCreateARGBSection(screen, 4, 4, from_bits);
        to.bitmap = QVBitmapCreateARGBSection(screen, 4, 4, to_bits);
        ASSERT_NE(from.bitmap, nullptr);
        ASSERT_NE(to.bitmap, nullptr);
        auto* source = static_cast<uint32_t*>(from_bits);
        auto* destination = static_cast<uint32_t*>(to_bits);
        for (int i = 0; i < 16; ++i) {
            // The alpha byte is filled in, but the comparisons leave it out, as the raster
            // operations act on it as well.
            source[i] = 0xFF000000 | kSource;
            destination[i] = 0xFF000000 | kDestination;
        }
        GdiFlush();
        // The source's top-left 2 x 2 onto the destination at 1, 1.
        display_.CopyArea(&from, &to, {0, 0, 2, 2}, 1, 1, c.ink);
        GdiFlush();
        // The copy covers columns and rows 1 and 2, so these two checks test its first and last
        // pixel, at index 5 and index 10. The checks at index 0 and index 15 lie just outside it.
        EXPECT_EQ(destination[1 * 4 + 1] & 0xFFFFFF, c.expected);
        EXPECT_EQ(destination[2 * 4 + 2] & 0xFFFFFF, c.expected);
        // Outside the copied rectangle nothing changed.
        EXPECT_EQ(destination[0] & 0xFFFFFF, kDestination);
        EXPECT_EQ(destination[3 * 4 + 3] & 0xFFFFFF, kDestination);
        // A missing side copies nothing.
        display_.CopyArea(&from, nullptr, {0, 0, 4, 4}, 0, 0, 3);
        display_.CopyArea(nullptr, &to, {0, 0, 4, 4}, 0, 0, 3);
        GdiFlush();
        EXPECT_EQ(destination[0] & 0xFFFFFF, kDestination);
        DeleteObject(from.bitmap);
        DeleteObject(to.bitmap);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(WindowsWindowStackTest, GdiDrawingsBecomeImagesAndBack) {
    auto draw = [](HDC context, void*) {
        RECT part = {0, 0, 2, 2};
        FillRect(context, &part, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    };
    std::unique_ptr<QVWinImageBitmap> image(QVRenderGDIDrawingToBitmap(4, 4, draw, nullptr));
    ASSERT_NE(image, nullptr);
    // White was drawn on the first pixel and nothing on the fourth. The image tells them apart by
    // alpha: drawn pixels are opaque and untouched ones have alpha 0.
    EXPECT_EQ(image->pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(image->pixels[3] >> 24, 0u);
    EXPECT_TRUE(image->has_transparency);
    // The two flags differ: has_transparency means that some pixel is not opaque, while has_alpha
    // stands for partial values. A GDI drawing yields just 0 or 255 here, so the second flag is
    // false.
    EXPECT_FALSE(image->has_alpha);
    image->pixels[1] = 0x80000000;
    // The flag is set together with the pixel because it is a stored field, and the conversion
    // below is meant to treat the image as having partial alpha.
    image->has_alpha = true;
    HDC context = CreateCompatibleDC(nullptr);
    HBITMAP color = nullptr, mask = nullptr;
    ASSERT_TRUE(QVBitmapToDIBSections(context, *image, color, mask));
    ASSERT_NE(mask, nullptr);
    DIBSECTION colors = {}, bits = {};
    GetObjectW(color, sizeof colors, &colors);
    GetObjectW(mask, sizeof bits, &bits);
    const auto* out = static_cast<const uint32_t*>(colors.dsBm.bmBits);
    // Partly transparent on white, transparent as white.
    EXPECT_EQ(out[1], 0xFF7F7F7Fu);
    EXPECT_EQ(out[3], 0xFFFFFFFFu);
    EXPECT_EQ(bits.dsBm.bmBitsPixel, 1);
    const auto* rows = static_cast<const uint8_t*>(bits.dsBm.bmBits);
    // Bit 1 where the image is transparent: columns 2 and 3 of the first row.
    EXPECT_EQ(rows[0] & 0xF0, 0x30);
    DeleteObject(color);
    DeleteObject(mask);
    DeleteDC(context);
}

// A graphics image's sections: flags from its pixels, whatever its raster format.
TEST_F(WindowsWindowStackTest, GraphicsImagesBecomeSections) {
    struct Case {
        const char* name;
        QVGRasterFormat format;
        uint32_t pixels[2];
        bool mask;
        uint32_t colors[2];
    };
    // An opaque format ignores the top byte, so 0x00102030 comes out as 0xFF102030. With a partial
    // alpha the pixels are blended onto white: 0x80400000 gives red 0x40 + 0x7F = 0xBF and 0x7F
    // for green and blue. With whole alphas alone nothing is blended, so the transparent pixel
    // stays 0 instead of turning white.
    const Case cases[] = {
        {"opaque",
         kQVGRasterFormatOpaque,
         {0x00102030, 0xFF405060},
         false,
         {0xFF102030, 0xFF405060}},
        {"premultiplied, transparent and half",
         kQVGRasterFormatPremultiplied,
         {0x00000000, 0x80400000},
         true,
         {0xFFFFFFFF, 0xFFBF7F7F}},
        {"premultiplied, only whole alphas",
         kQVGRasterFormatPremultiplied,
         {0x00000000, 0xFF112233},
         true,
         {0x00000000, 0xFF112233}},
    };
    HDC context = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t pixels[2] = {c.pixels[0], c.pixels[1]};
        QVGImageRef image = nullptr;
        ASSERT_TRUE(QVGImageCreateWithRaster({c.format, 2, 1, 8, pixels}, image));
        HBITMAP color = nullptr, mask = nullptr;
        ASSERT_TRUE(QVImageToDIBSections(context, image, color, mask));
        // Released before the sections are read, which requires them to hold pixels of their own.
        QVGImageRelease(image);
        // A mask is made only for an image with a transparent pixel, so null is a valid answer
        // that callers have to handle.
        EXPECT_EQ(mask != nullptr, c.mask);
        DIBSECTION colors = {};
        GetObjectW(color, sizeof colors, &colors);
        const auto* out = static_cast<const uint32_t*>(colors.dsBm.bmBits);
        EXPECT_EQ(out[0], c.colors[0]);
        EXPECT_EQ(out[1], c.colors[1]);
        if (mask != nullptr) {
            DIBSECTION bits = {};
            GetObjectW(mask, sizeof bits, &bits);
            // The transparent first pixel is the one bit set.
            EXPECT_EQ(static_cast<const uint8_t*>(bits.dsBm.bmBits)[0] & 0xC0, 0x80);
            DeleteObject(mask);
        }
        DeleteObject(color);
    }
    HBITMAP color = nullptr, mask = nullptr;
    // A null image is refused with false, and no section is made that would need deleting.
    EXPECT_FALSE(QVImageToDIBSections(context, nullptr, color, mask));
    DeleteDC(context);
}

TEST_F(WindowsWindowStackTest, FontHeightsAndUtf8) {
    HFONT font =
        CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    // The first argument scales the font's height in 256ths: 256 gives the full 16 and 128 gives
    // 16 * 128 / 256 = 8. The font was made with height -16, and the result is positive.
    EXPECT_EQ(QVFontHeightScaled(256, font), 16);
    EXPECT_EQ(QVFontHeightScaled(128, font), 8);
    DeleteObject(font);
    // The conversions return arrays made with new[] that the caller owns, hence the array form of
    // unique_ptr.
    std::unique_ptr<wchar_t[]> wide(QVUtf8ToWideString("caf\xC3\xA9"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide.get()), L"caf\u00E9");
    std::unique_ptr<char[]> ansi(QVUtf8ToAnsiString("caf\xC3\xA9"));
    ASSERT_NE(ansi, nullptr);
    // The two UTF-8 bytes become the single byte 0xE9. This expects the system's ANSI code page to
    // be a Western one, because under another page the letter may have a different byte or none.
    EXPECT_EQ(std::string(ansi.get()), "caf\xE9");
    EXPECT_EQ(QVUtf8ToWideString(nullptr), nullptr);
}

}  // namespace

#endif  // _WIN32
