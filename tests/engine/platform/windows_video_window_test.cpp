// The window class that holds a player's picture, under Wine with a screen: what reaches the
// player's hook, what the hook's answers do, and the window painting itself black and valid
// for what the hook leaves. Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/platform/windows/display.h"
#include "engine/platform/windows/video_window.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

struct Seen {
    UINT message;
    void* player;
    WPARAM first;
    LPARAM second;
};
std::vector<Seen> sSeen;
// The messages the recording hook takes, with the result it gives.
std::vector<std::pair<UINT, LRESULT>> sTaken;

bool RecordingHook(const QVVideoWindowMessage& message, LRESULT& r_result) {
    sSeen.push_back({message.message, message.player, message.first, message.second});
    for (auto [taken, result] : sTaken)
        if (taken == message.message) {
            r_result = result;
            return true;
        }
    return false;
}

int sPlayer;

class WindowsVideoWindowTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_hook_ = gQVVideoWindowHook;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        sSeen.clear();
        sTaken.clear();
    }
    void TearDown() override {
        if (window_ != nullptr) DestroyWindow(window_);
        gQVVideoWindowHook = saved_hook_;
        sSeen.clear();
        sTaken.clear();
        SystemTest::TearDown();
    }

    HWND Make() {
        window_ =
            CreateWindowExA(WS_EX_TOPMOST, "QVVideoWinClass", "Video", WS_POPUP | WS_VISIBLE, 40,
                            40, 120, 90, nullptr, nullptr, GetModuleHandleW(nullptr), &sPlayer);
        return window_;
    }

    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 30; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(2);
        }
    }

    static size_t Count(UINT message) {
        size_t count = 0;
        for (const Seen& seen : sSeen)
            if (seen.message == message) ++count;
        return count;
    }
    static const Seen* Last(UINT message) {
        for (auto at = sSeen.rbegin(); at != sSeen.rend(); ++at)
            if (at->message == message) return &*at;
        return nullptr;
    }

    QVWindowsDisplay display_;
    QVVideoWindowHook saved_hook_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(WindowsVideoWindowTest, TheHookSeesEveryMessageWithThePlayer) {
    gQVVideoWindowHook = RecordingHook;
    ASSERT_NE(Make(), nullptr);
    // From the first message on, the window's creation parameter is the player.
    ASSERT_FALSE(sSeen.empty());
    EXPECT_EQ(sSeen.front().message, UINT(WM_NCCREATE));
    ASSERT_NE(Last(WM_CREATE), nullptr);
    for (const Seen& seen : sSeen)
        EXPECT_EQ(seen.player, &sPlayer) << seen.message;
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_USERDATA), LONG_PTR(&sPlayer));
    // A new size reaches the player with the client's width and height.
    SetWindowPos(window_, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Seen* size = Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    RECT client = {};
    GetClientRect(window_, &client);
    EXPECT_EQ(LOWORD(size->second), client.right);
    EXPECT_EQ(HIWORD(size->second), client.bottom);
    EXPECT_EQ(client.right, 200);
    // What the hook takes answers with its result; what it leaves goes on to the window.
    sTaken = {{WM_USER + 5, 42}};
    EXPECT_EQ(SendMessageA(window_, WM_USER + 5, 7, 9), 42);
    EXPECT_EQ(Last(WM_USER + 5)->first, WPARAM(7));
    EXPECT_EQ(Last(WM_USER + 5)->second, LPARAM(9));
    EXPECT_EQ(SendMessageA(window_, WM_USER + 6, 0, 0), 0);
    EXPECT_EQ(Count(WM_USER + 6), 1u);
    // The end reaches it too, with the player still known.
    HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
    const Seen* end = Last(WM_NCDESTROY);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->player, &sPlayer);
}

TEST_F(WindowsVideoWindowTest, WhatThePlayerLeavesIsPaintedBlackAndValid) {
    struct Case {
        const char* name;
        bool hook;
    };
    const Case cases[] = {{"no player hook", false}, {"a hook that takes nothing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSeen.clear();
        gQVVideoWindowHook = c.hook ? RecordingHook : nullptr;
        ASSERT_NE(Make(), nullptr);
        Pump();
        InvalidateRect(window_, nullptr, TRUE);
        UpdateWindow(window_);
        EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
        if (c.hook) {
            EXPECT_GE(Count(WM_PAINT), 1u);
            EXPECT_GE(Count(WM_ERASEBKGND), 1u);
        }
        // Erasing answers that it erased, in black.
        HDC context = GetDC(window_);
        SetPixel(context, 5, 5, RGB(255, 255, 255));
        EXPECT_EQ(SendMessageA(window_, WM_ERASEBKGND, WPARAM(context), 0), 1);
        EXPECT_EQ(GetPixel(context, 5, 5), RGB(0, 0, 0));
        ReleaseDC(window_, context);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    // A hook that paints the picture itself keeps the window from painting over it.
    sSeen.clear();
    sTaken = {{WM_ERASEBKGND, 1}};
    gQVVideoWindowHook = RecordingHook;
    ASSERT_NE(Make(), nullptr);
    HDC context = GetDC(window_);
    SetPixel(context, 5, 5, RGB(255, 255, 255));
    EXPECT_EQ(SendMessageA(window_, WM_ERASEBKGND, WPARAM(context), 0), 1);
    EXPECT_EQ(GetPixel(context, 5, 5), RGB(255, 255, 255));
    ReleaseDC(window_, context);
}

}  // namespace

#endif  // _WIN32
