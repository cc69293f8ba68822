// The Windows display's screen services under Wine: snapshots of windows, rectangles, the window
// under a point and dragged-out areas; the backdrop's one window, its paint and its messages;
// the status icon's icon, tooltip, menu and notifications. They need windows, so they are skipped
// without a screen; the display tests run them with one.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/image.h"
#include "tests/engine/platform/fake_window_input.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// Stands for a pattern at its own size. It is also what the tests pass as the transform when there
// is no pattern at all.
const QVGAffineTransform kIdentity = QVGAffineTransformMakeIdentity();

// What the stand-in of the current card received, one line a message.
std::vector<std::string> sSent;
// One byte whose address serves as the card. This file compares the pointer and does not look
// behind it, so no real object is needed.
char sCardObject;
QVObject* const kCard = reinterpret_cast<QVObject*>(&sCardObject);
// A 32 by 32 icon in one colour. Its alpha is 0xFF, so the premultiplied values equal the plain
// ones.
std::vector<uint32_t> sIconPixels(32 * 32, 0xFF2040C0);

// Turns a message's argument into text for comparison. A number loses its fraction, and any other
// type is cast to a string unchecked, so pass nothing but numbers, strings or null. Each character
// is narrowed to a char, so text beyond ASCII would not survive.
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

// Adds one line per message, the name and then the argument if there is one: "mouseUpInBackdrop"
// with the number 2 becomes "mouseUpInBackdrop 2". A message sent to another object than kCard
// gets a prefix, which makes the tests' exact comparison fail.
uint32_t RecordSent(QVObject* object, QVNameRef message, QVValueRef value) {
    std::string line = object == kCard ? "" : "(no card) ";
    line += Text(QVNameGetString(message));
    if (value != nullptr) line += " " + Text(value);
    sSent.push_back(line);
    return 0;
}

// Lends the icon's raster to the callback. Id 7 is the one image there is; any other id, such as
// the 99 of the status icon test, gets false and no callback. The raster struct is a local, so its
// address must not be kept after the callback returns.
bool AnswerIcon(uint32_t id, void (*use)(const QVGRaster&, int32_t, int32_t, void*),
                void* context) {
    if (id != 7) return false;
    QVGRaster raster = {kQVGRasterFormatPremultiplied, 32, 32, 32 * 4, sIconPixels.data()};
    use(raster, 0, 0, context);
    return true;
}

// A plain window filled with one colour.
LRESULT CALLBACK FilledWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    // The class has no background brush, so the fill happens here. RGB(200, 40, 90) is 0xC8, 0x28,
    // 0x5A, which the snapshot tests expect as 0xFFC8285A. Change both together.
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(RGB(200, 40, 90));
        FillRect(reinterpret_cast<HDC>(first), &client, brush);
        DeleteObject(brush);
        // Nonzero tells the system that the background is done.
        return 1;
    }
    return DefWindowProcW(window, message, first, second);
}

class WindowsScreenTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_client_ = gQVPlatformClients.display;
        gQVPlatformClients.display = &card_;
        sSent.clear();
        ASSERT_TRUE(display_.Open());
        // A missing hidden window is taken as having no screen. The test is then skipped, unless
        // ZQ_EXPECT_SCREEN is set: a run that promises a screen must fail here rather than pass by
        // skipping.
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        WNDCLASSW filled = {};
        filled.lpfnWndProc = FilledWindowProc;
        filled.hInstance = GetModuleHandleW(nullptr);
        filled.lpszClassName = L"ZQFilledWindow";
        // The result is not checked because SetUp runs for each test: within one process the
        // second registration fails, and the class from the first one serves.
        RegisterClassW(&filled);
        // The window covers columns 100 to 259 and rows 120 to 209, and without a border its
        // client area is all of it. The points and rectangles in the tests are chosen from these
        // numbers. Being topmost keeps other ordinary windows from covering it.
        window_ = CreateWindowExW(WS_EX_TOPMOST, L"ZQFilledWindow", L"", WS_POPUP, 100, 120, 160,
                                  90, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // Shown without being activated, then painted at once by UpdateWindow, so that the colour
        // is there before a test reads the screen.
        ShowWindow(window_, SW_SHOWNA);
        UpdateWindow(window_);
        Pump();
    }
    void TearDown() override {
        // Still null if SetUp skipped or failed early, as TearDown runs then too.
        if (window_ != nullptr) DestroyWindow(window_);
        // The global must stop pointing at card_ before the fixture's members are destroyed. card_
        // is declared after display_ and so goes first, while the display still has its destructor
        // to run.
        gQVPlatformClients.display = saved_client_;
        SystemTest::TearDown();
    }

    // Dispatches this thread's messages for 20 turns of 10 ms, about 200 ms in all. It goes on
    // when the queue is empty, since paints and the window system's notices may arrive later.
    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 20; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
    }

    // Posts the messages to the selection window once a snapshot has made it.
    static std::thread DriveSelection(std::vector<MSG> messages) {
        // A thread of its own is needed because an interactive Snapshot keeps the test's thread
        // until the selection ends. The messages are captured by copy, so the caller's list may go
        // away. The caller must join the thread before it is destroyed, or the program terminates.
        return std::thread([messages] {
            HWND selection = nullptr;
            // Waits up to 500 turns of 10 ms, about 5 seconds, for the selection window to appear.
            for (int turn = 0; turn < 500 && selection == nullptr; ++turn) {
                selection = FindWindowA("QVSnapshotWinClass", nullptr);
                if (selection == nullptr) Sleep(10);
            }
            for (const MSG& message : messages)
                PostMessageW(selection, message.message, message.wParam, message.lParam);
        });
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
    HWND window_ = nullptr;
};

TEST_F(WindowsScreenTest, SnapshotOfAWindowIsItsOpaquePixels) {
    QVWindow record;
    record.native = window_;
    // The area goes in without a size and comes back as the rectangle of the window in the record.
    // The same area without a record starts the interactive selection in a later test.
    QVRectangle area = {-32768, 0, 0, 0};
    uint32_t* pixels = display_.Snapshot(area, &record, nullptr, QVPoint{0, 0});
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.y, 120);
    // The size is asserted, not just expected, because the loop below reads 160 * 90 pixels and
    // would run past the end of a smaller buffer.
    ASSERT_EQ(area.width, 160);
    ASSERT_EQ(area.height, 90);
    // Counting gives one failure with a number instead of up to 14400 separate ones.
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < 160u * 90u; ++i)
        if (pixels[i] != 0xFFC8285A) wrong += 1;
    EXPECT_EQ(wrong, 0u) << std::hex << pixels[0];
    delete[] pixels;
    // No selection window stays behind.
    EXPECT_EQ(FindWindowA("QVSnapshotWinClass", nullptr), nullptr);
}

TEST_F(WindowsScreenTest, SnapshotOfARectangleAtAnotherSize) {
    // Columns 110 to 209 and rows 130 to 179 lie wholly inside the filled window. Asked for at 50
    // by 25, the picture is halved each way, and scaling a single colour must leave that colour
    // unchanged. The area itself keeps its 100 by 50.
    QVRectangle area = {110, 130, 100, 50};
    uint32_t* pixels = display_.Snapshot(area, nullptr, nullptr, QVPoint{50, 25});
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(area.width, 100);
    EXPECT_EQ(area.height, 50);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < 50u * 25u; ++i)
        if (pixels[i] != 0xFFC8285A) wrong += 1;
    EXPECT_EQ(wrong, 0u);
    delete[] pixels;
}

TEST_F(WindowsScreenTest, SnapshotOfAPointTakesTheWindowUnderIt) {
    // With no width and height the area is just a point. 150,150 lies inside the filled window, so
    // that window's whole rectangle is written back.
    QVRectangle area = {150, 150, 0, 0};
    uint32_t* pixels = display_.Snapshot(area, nullptr, nullptr, QVPoint{0, 0});
    ASSERT_NE(pixels, nullptr);
    delete[] pixels;
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.y, 120);
    EXPECT_EQ(area.width, 160);
    EXPECT_EQ(area.height, 90);
}

TEST_F(WindowsScreenTest, InteractiveSnapshotsThatTakeNothing) {
    struct Case {
        const char* name;
        std::vector<MSG> messages;
    };
    auto Message = [](UINT message, WPARAM first, int x, int y) {
        MSG made = {};
        made.message = message;
        made.wParam = first;
        // Mouse messages carry x in the low word and y in the high word.
        made.lParam = MAKELPARAM(x, y);
        return made;
    };
    // The last case spans 10 to 11 each way. With both corners included that is 2 by 2, which
    // still counts as a click and takes nothing.
    const Case cases[] = {
        {"escape", {Message(WM_KEYDOWN, VK_ESCAPE, 0, 0)}},
        {"escape while dragging",
         {Message(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10), Message(WM_MOUSEMOVE, MK_LBUTTON, 40, 40),
          Message(WM_KEYDOWN, VK_ESCAPE, 0, 0)}},
        {"a 2 by 2 click",
         {Message(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10), Message(WM_MOUSEMOVE, MK_LBUTTON, 11, 11),
          Message(WM_LBUTTONUP, 0, 11, 11)}},
    };
    for (const Case& c : cases) {
        // Started before Snapshot, which does not return until the driver's messages end the
        // selection.
        std::thread driver = DriveSelection(c.messages);
        QVRectangle area = {-32768, 0, 0, 0};
        uint32_t* pixels = display_.Snapshot(area, nullptr, nullptr, QVPoint{0, 0});
        driver.join();
        EXPECT_EQ(pixels, nullptr) << c.name;
        // Deleting null does nothing; this frees the pixels when the expectation above fails.
        delete[] pixels;
        EXPECT_EQ(FindWindowA("QVSnapshotWinClass", nullptr), nullptr) << c.name;
    }
    // A real drag takes the area spanned, both corners included.
    std::thread driver = DriveSelection({Message(WM_LBUTTONDOWN, MK_LBUTTON, 110, 130),
                                         Message(WM_MOUSEMOVE, MK_LBUTTON, 150, 150),
                                         Message(WM_LBUTTONUP, 0, 149, 139)});
    QVRectangle area = {-32768, 0, 0, 0};
    uint32_t* pixels = display_.Snapshot(area, nullptr, nullptr, QVPoint{0, 0});
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable terminates the program.
    driver.join();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFC8285A);
    delete[] pixels;
    EXPECT_EQ(area.x, 110);
    EXPECT_EQ(area.y, 130);
    // From 110 to 149 is 149 - 110 + 1 = 40 columns, and from 130 to 139 is 10 rows. The point of
    // the release counts, not that of the last move: 150,150 would have given 41 by 21.
    EXPECT_EQ(area.width, 40);
    EXPECT_EQ(area.height, 10);
}

// Counts the visible backdrop windows of the calling thread. The callback captures nothing, so
// that it converts to a plain function pointer, and the counter travels through the LPARAM
// instead.
uint32_t BackdropWindows() {
    uint32_t count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM counter) {
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) == "QVBackdropWinClass" && IsWindowVisible(window))
                *reinterpret_cast<uint32_t*>(counter) += 1;
            // TRUE carries the enumeration on to the next window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST_F(WindowsScreenTest, BothBackdropsShareOneWindow) {
    // The argument picks one of two backdrops, true being the one for presentation. Each is
    // enabled and disabled by itself, and the shared window stays until both are off.
    display_.EnableBackdrop(false);
    EXPECT_TRUE(display_.IsBackdropVisible());
    display_.EnableBackdrop(true);
    EXPECT_EQ(BackdropWindows(), 1u);
    display_.DisableBackdrop(true);
    EXPECT_TRUE(display_.IsBackdropVisible());
    // Disabling the one not shown changes nothing.
    display_.DisableBackdrop(true);
    EXPECT_TRUE(display_.IsBackdropVisible());
    display_.DisableBackdrop(false);
    EXPECT_FALSE(display_.IsBackdropVisible());
    EXPECT_EQ(BackdropWindows(), 0u);
}

TEST_F(WindowsScreenTest, BackdropPaintsItsColourAndSendsItsMessages) {
    // Colours have 16 bits a channel and the screen 8: 0x3030, 0xA0A0, 0x5050 shows as 0x30, 0xA0,
    // 0x50.
    display_.ConfigureBackdrop(QVColor{0x3030, 0xA0A0, 0x5050}, nullptr, kIdentity, nullptr);
    display_.EnableBackdrop(false);
    HWND backdrop = display_.GetBackdropWindow();
    ASSERT_NE(backdrop, nullptr);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // A point the test window does not cover.
    QVRectangle area = {600, 500, 4, 4};
    uint32_t* pixels = display_.Snapshot(area, nullptr, nullptr, QVPoint{0, 0});
    ASSERT_NE(pixels, nullptr);
    // In a picture 4 pixels wide, index 5 is the second pixel of the second row, the screen's
    // 601,501.
    EXPECT_EQ(pixels[5], 0xFF30A050) << std::hex << pixels[5];
    delete[] pixels;

    // The right and the middle button are both reported as 2 here, unlike on the status icon,
    // where the middle one is 3. SendMessageW returns after the window has handled the message, so
    // sSent can be read without pumping.
    const UINT presses[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                            WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
    for (UINT message : presses)
        SendMessageW(backdrop, message, 0, MAKELPARAM(5, 5));
    const std::vector<std::string> expected = {"mouseDownInBackdrop 1", "mouseUpInBackdrop 1",
                                               "mouseDownInBackdrop 2", "mouseUpInBackdrop 2",
                                               "mouseDownInBackdrop 2", "mouseUpInBackdrop 2"};
    EXPECT_EQ(sSent, expected);
    display_.DisableBackdrop(false);
}

// A backdrop shown after the windows stays behind them on the screen, in its own window order
// and in the screen's stacking alike; hidden for a deactivation and shown again, too.
HWND sStackWindow = nullptr;

TEST_F(WindowsScreenTest, BackdropShowsBehindTheWindows) {
    // Not topmost, unlike the fixture's window: a topmost one would stay above an ordinary
    // backdrop anyway and prove nothing about the order. It covers columns 300 to 399 and rows 300
    // to 379.
    HWND plain = CreateWindowExW(0, L"ZQFilledWindow", L"", WS_POPUP, 300, 300, 100, 80, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(plain, nullptr);
    // The window is a stack's, which the backdrop goes below.
    auto fake = std::make_unique<FakeWindowInputScope>();
    // Kept at file scope because the hook below captures nothing.
    sStackWindow = plain;
    fake->input.window_order = [](void*, bool, QVWindowOrderEntry* r_entries, uint32_t capacity,
                                  uint32_t& r_own) -> uint32_t {
        r_own = 1;
        // With no room no entry may be written, though r_own has been set by then.
        if (capacity == 0) return 0;
        r_entries[0] = {sStackWindow, false, false, false};
        return 1;
    };
    // The backdrop hides while the application is inactive.
    fake->input.read_settings = [](QVWindowInputSettings& r_settings) {
        r_settings = {};
        r_settings.hide_backdrop = true;
    };
    ShowWindow(plain, SW_SHOWNA);
    UpdateWindow(plain);
    Pump();
    display_.ConfigureBackdrop(QVColor{0x1010, 0x2020, 0xE0E0}, nullptr, kIdentity, nullptr);
    display_.EnableBackdrop(false);
    Pump();
    // Reads the screen itself, so it sees what is really on top at a point. The first two points
    // are near the middle of each window, and 600,500 is outside both.
    auto Colour = [](int32_t x, int32_t y) {
        HDC screen = GetDC(nullptr);
        COLORREF colour = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return colour;
    };
    EXPECT_EQ(Colour(350, 340), RGB(200, 40, 90)) << std::hex << Colour(350, 340);
    EXPECT_EQ(Colour(180, 165), RGB(200, 40, 90)) << "the topmost window";
    EXPECT_EQ(Colour(600, 500), RGB(0x10, 0x20, 0xE0));
    // Above the backdrop in the window order too.
    bool found = false;
    // GW_HWNDPREV steps towards the top, so meeting the window on this walk proves that it is
    // above the backdrop.
    for (HWND window = GetWindow(display_.GetBackdropWindow(), GW_HWNDPREV); window != nullptr;
         window = GetWindow(window, GW_HWNDPREV))
        found = found || window == plain;
    EXPECT_TRUE(found);
    // The window of the deactivation setting's backdrop, shown again, stays behind too.
    display_.ShowBackdropForActivation(true);
    // After this pair of calls the backdrop has to be on the screen again, or the pixel at 600,500
    // would not have its colour.
    display_.ShowBackdropForActivation(false);
    Pump();
    EXPECT_EQ(Colour(350, 340), RGB(200, 40, 90)) << "shown again";
    EXPECT_EQ(Colour(600, 500), RGB(0x10, 0x20, 0xE0)) << "shown again";
    // Ends the fake input while the window its hook lists still exists.
    fake.reset();
    DestroyWindow(plain);
    display_.DisableBackdrop(false);
}

// The backdrop's window rectangle on the screen.
RECT BackdropRect(const QVWindowsDisplay& display) {
    // Stays all zero if GetWindowRect fails, so that the tests compare against a known value.
    RECT rect = {};
    GetWindowRect(display.GetBackdropWindow(), &rect);
    return rect;
}

TEST_F(WindowsScreenTest, BackdropCoversTheWorkAreaOrTheWholeScreen) {
    const QVDisplayInfo* displays = nullptr;
    ASSERT_NE(display_.GetDisplays(displays, false), 0u);
    // Copied, so that the values from before the taskbar is hidden remain for the comparisons at
    // the end.
    QVDisplayInfo first = displays[0];
    display_.ConfigureBackdrop(QVColor{0x1010, 0x2020, 0xE0E0}, nullptr, kIdentity, nullptr);
    display_.EnableBackdrop(false);
    RECT shown = BackdropRect(display_);
    EXPECT_EQ(shown.left, first.work_area.x);
    EXPECT_EQ(shown.top, first.work_area.y);
    EXPECT_EQ(shown.right - shown.left, first.work_area.width);
    // A work area as tall as the screen (Xvfb has no taskbar) leaves the last 2 rows.
    int32_t tall = first.work_area.height == first.viewport.height ? first.work_area.height - 2
                                                                   : first.work_area.height;
    // With a screen and a work area both 768 rows tall, the backdrop is 766.
    EXPECT_EQ(shown.bottom - shown.top, tall);
    // Moving to the bottom also takes away the window's topmost state, so it cannot cover the
    // points read below.
    SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // The screen's pixels: the backdrop's colour down to its last row, not below it.
    HDC screen = GetDC(nullptr);
    COLORREF inside = GetPixel(screen, 700, first.work_area.y + tall - 1);
    COLORREF below = GetPixel(screen, 700, first.work_area.y + tall);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(inside, RGB(0x10, 0x20, 0xE0)) << std::hex << inside;
    // The row below is read as a colour only when it is on the screen; outside it GetPixel returns
    // CLR_INVALID, and the check would say nothing.
    if (tall < first.viewport.height) {
        EXPECT_NE(below, RGB(0x10, 0x20, 0xE0)) << std::hex << below;
    }
    display_.DisableBackdrop(false);

    // With the taskbar hidden it shows again and the backdrop covers the whole screen.
    display_.HideTaskbar();
    ASSERT_TRUE(display_.IsTaskbarHidden());
    display_.EnableBackdrop(false);
    EXPECT_FALSE(display_.IsTaskbarHidden());
    RECT whole = BackdropRect(display_);
    EXPECT_EQ(whole.left, first.viewport.x);
    EXPECT_EQ(whole.top, first.viewport.y);
    EXPECT_EQ(whole.right - whole.left, first.viewport.width);
    EXPECT_EQ(whole.bottom - whole.top, first.viewport.height);
    display_.DisableBackdrop(false);
}

// A 2 by 2 pattern: red at its top left, green elsewhere; and a small blue image.
QVGImageRef MakeImage(uint32_t width, uint32_t height, uint32_t (*colour)(uint32_t, uint32_t)) {
    // The product is taken in size_t so that it does not wrap at 32 bits.
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = colour(x, y);
    QVGRaster raster = {kQVGRasterFormatOpaque, width, height, width * 4, pixels.data()};
    QVGImageRef image = nullptr;
    // Null on failure, which the callers assert against. Otherwise the caller owns the image and
    // releases it.
    if (!QVGImageCreateWithRaster(raster, image)) return nullptr;
    return image;
}

TEST_F(WindowsScreenTest, BackdropPatternAndPresentationImage) {
    // One red pixel among four makes any shift or flip of the pattern visible.
    QVGImageRef pattern = MakeImage(
        2, 2, [](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0xFFFF0000u : 0xFF00FF00u; });
    QVGImageRef image = MakeImage(10, 6, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(image, nullptr);
    display_.ConfigureBackdrop(QVColor{0, 0, 0}, pattern, kIdentity, image);
    // The display holds its own references.
    QVGImageRelease(pattern);
    QVGImageRelease(image);
    display_.EnableBackdrop(false);
    SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    RECT covered = BackdropRect(display_);
    // The image's place: its bottom-left corner 32 pixels in from the backdrop's.
    const int32_t left = covered.left + 32, bottom = covered.bottom - 32;
    auto Colours = [&](int32_t x, int32_t y) {
        HDC screen = GetDC(nullptr);
        COLORREF colour = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return colour;
    };
    struct Point {
        int32_t x, y;
    };
    // Only for presentation is the image drawn: here the pattern shows in its place.
    for (Point at : {Point{left, bottom - 1}, Point{left + 9, bottom - 6}}) {
        bool red = (at.x - covered.left) % 2 == 0 && (at.y - covered.top) % 2 == 0;
        EXPECT_EQ(Colours(at.x, at.y), red ? RGB(255, 0, 0) : RGB(0, 255, 0))
            << at.x << "," << at.y;
    }
    // The pattern repeats from the backdrop's corner.
    for (Point at : {Point{600, 400}, Point{601, 400}, Point{600, 401}, Point{601, 401}}) {
        // Red falls where both distances from the corner are even. With the backdrop at 0,0 that
        // is 600,400 and none of the other three points.
        bool red = (at.x - covered.left) % 2 == 0 && (at.y - covered.top) % 2 == 0;
        EXPECT_EQ(Colours(at.x, at.y), red ? RGB(255, 0, 0) : RGB(0, 255, 0))
            << at.x << "," << at.y;
    }

    display_.EnableBackdrop(true);
    Pump();
    // The image's four corner pixels. The points after them each lie one pixel outside one of its
    // sides.
    const Point inside[] = {
        {left, bottom - 1}, {left + 9, bottom - 1}, {left, bottom - 6}, {left + 9, bottom - 6}};
    for (Point at : inside)
        EXPECT_EQ(Colours(at.x, at.y), RGB(0, 0, 255)) << at.x << "," << at.y;
    // Just outside it, the pattern.
    for (Point at : {Point{left - 1, bottom - 1}, Point{left + 10, bottom - 1}, Point{left, bottom},
                     Point{left, bottom - 7}})
        EXPECT_NE(Colours(at.x, at.y), RGB(0, 0, 255)) << at.x << "," << at.y;

    // Without the pattern the colour fills.
    display_.ConfigureBackdrop(QVColor{0x8080, 0x4040, 0x2020}, nullptr, kIdentity, nullptr);
    Pump();
    EXPECT_EQ(Colours(600, 400), RGB(0x80, 0x40, 0x20));
    // Both were enabled, so both have to be disabled for the window to go.
    display_.DisableBackdrop(true);
    display_.DisableBackdrop(false);
}

// The pattern tiles through its own transform: each pixel of the 2 × 2 pattern covers the
// scaled cells, the period repeating from the backdrop's corner.
TEST_F(WindowsScreenTest, BackdropPatternThroughItsTransform) {
    QVGImageRef pattern = MakeImage(
        2, 2, [](uint32_t x, uint32_t y) { return x == 0 && y == 0 ? 0xFFFF0000u : 0xFF00FF00u; });
    ASSERT_NE(pattern, nullptr);
    struct Case {
        const char* name;
        QVGAffineTransform transform;
        int32_t cell_x, cell_y;  // the size of one pattern pixel on the screen
    };
    const Case cases[] = {
        {"twice the size", QVGAffineTransformMakeScale(2, 2), 2, 2},
        {"three times as wide", QVGAffineTransformMakeScale(3, 1), 3, 1},
    };
    // Enabled before the loop, so each case also checks that a new transform reaches a backdrop
    // already on the screen.
    display_.EnableBackdrop(false);
    SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const Case& c : cases) {
        display_.ConfigureBackdrop(QVColor{0, 0, 0}, pattern, c.transform, nullptr);
        Pump();
        RECT covered = BackdropRect(display_);
        HDC screen = GetDC(nullptr);
        // 12 pixels each way hold whole periods in both cases: 4 by 4 for the first and 6 by 2 for
        // the second.
        for (int32_t y = 400; y < 412; ++y)
            for (int32_t x = 600; x < 612; ++x) {
                int32_t dx = x - covered.left, dy = y - covered.top;
                // A period is two cells, the first of them red. At three times the width, dx % 6
                // from 0 to 2 is red and 3 to 5 green, while the rows still alternate one by one.
                bool red = dx % (2 * c.cell_x) < c.cell_x && dy % (2 * c.cell_y) < c.cell_y;
                EXPECT_EQ(GetPixel(screen, x, y), red ? RGB(255, 0, 0) : RGB(0, 255, 0))
                    << c.name << " at " << x << "," << y;
            }
        ReleaseDC(nullptr, screen);
    }
    QVGImageRelease(pattern);
    display_.DisableBackdrop(false);
    // Leaves the display configured without the pattern.
    display_.ConfigureBackdrop(QVColor{0, 0, 0}, nullptr, kIdentity, nullptr);
}

TEST_F(WindowsScreenTest, StatusIconTooltipMenuAndNotifications) {
    std::u16string long_tip(200, u'x');
    QVStringRef tip = nullptr;
    ASSERT_TRUE(QVStringCreateWithChars(long_tip.data(), long_tip.size(), tip));
    QVStringRef menu = Str("File|f\n\tOpen|o\nQuit");
    display_.ConfigureStatusIcon(7, menu, tip);
    QVValueRelease(tip);
    QVValueRelease(menu);
    EXPECT_TRUE(display_.IsStatusIconShown());
    // The shell's tooltip field has 128 units, the last for the terminating zero, so 127 of the
    // 200 remain.
    EXPECT_EQ(display_.GetStatusIconTooltip().size(), 127u);
    EXPECT_EQ(display_.GetStatusIconMenu().size(), 3u);

    HWND hidden = display_.GetHiddenWindow();
    // Ten notices give seven messages. A release right after a double click belongs to it and
    // sends no click of its own, as the second WM_LBUTTONUP and WM_RBUTTONUP show, and a move
    // sends nothing. WM_USER + 5 is reported as click 3, like the middle button.
    const UINT notifications[] = {WM_LBUTTONUP,     WM_RBUTTONUP, WM_MBUTTONUP,     WM_USER + 5,
                                  WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP,
                                  WM_MBUTTONDBLCLK, WM_MOUSEMOVE};
    for (UINT notification : notifications)
        SendMessageW(hidden, WM_USER + 1, 1, LPARAM(notification));
    // Items are numbered from 1 in reading order: File, Open, Quit. Picking 2 sends the parent's
    // tag and its own, "f|o"; Quit has no tag, so its label is sent.
    display_.SendStatusIconMenuPick(2);
    display_.SendStatusIconMenuPick(3);
    const std::vector<std::string> expected = {
        "statusIconClick 1",       "statusIconClick 2",       "statusIconClick 3",
        "statusIconClick 3",       "statusIconDoubleClick 1", "statusIconDoubleClick 2",
        "statusIconDoubleClick 3", "statusIconMenuPick f|o",  "statusIconMenuPick Quit"};
    EXPECT_EQ(sSent, expected);

    // Without an image the icon goes.
    display_.ConfigureStatusIcon(99, nullptr, nullptr);
    EXPECT_FALSE(display_.IsStatusIconShown());
    EXPECT_TRUE(display_.GetStatusIconMenu().empty());
}

}  // namespace

#endif  // _WIN32
