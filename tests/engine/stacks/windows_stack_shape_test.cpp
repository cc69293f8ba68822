// An open stack's window under Wine with a screen: shaped by its windowShape image (a region
// of the opaque pixels read back from the window, or the mask multiplied into the layered
// bitmap), and locked by cantModify. Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/controls/image.h"
#include "engine/images/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/stack_window.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

class WindowsStackWindowFixture : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        QVWindowsDisplay* display = QVWindowsDisplay::Get();
        if (display == nullptr || display->GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
    }
    void TearDown() override {
        stack->Close();
        ControlTest::TearDown();
    }

    // An image of the id, 60 by 40: its left half of the pixel, its right half opaque black.
    void AddImage(uint32_t id, uint32_t left) {
        auto* image = Place(card, new QVImage, "shape");
        image->SetId(id);
        image->ApplyRect({0, 0, 60, 40});
        QVImageBitmap* bitmap = nullptr;
        Made(QVImageBitmapCreate(60, 40, bitmap));
        for (uint32_t i = 0; i < 60 * 40; ++i)
            bitmap->data[i] = i % 60 < 30 ? left : 0xFF000000;
        QVImageBitmapCheckTransparency(bitmap);
        EXPECT_TRUE(image->SetBitmap(bitmap, true));
        QVImageBitmapDestroy(bitmap);
    }

    void OpenShaped(uint32_t id) {
        EXPECT_EQ(
            RunForErrorCodes(
                stack, ("set the windowShape of this stack to " + std::to_string(id)).c_str()),
            "");
        ASSERT_EQ(stack->OpenInMode({100, 100, 200, 150}, 1, nullptr, 0, 0), 1u);
        QVRedrawUpdateStacks();
        Pump();
    }

    static void Pump() {
        MSG message;
        for (int turn = 0; turn < 20; ++turn) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(5);
        }
    }

    QVWindowsStackWindow* Record() {
        return QVWindowsStackWindowOf(static_cast<QVWindow*>(stack->GetWindowRecord()));
    }
};

class WindowsStackShapeTest : public WindowsStackWindowFixture {};
class WindowsStackLockTest : public WindowsStackWindowFixture {};

// Transparent and opaque pixels only: the window's region holds the opaque half, in the outer
// window's pixels; taking the shape away leaves no region.
TEST_F(WindowsStackShapeTest, WholeTransparencyIsTheWindowsRegion) {
    AddImage(70, 0x00000000);
    OpenShaped(70);
    QVWindowsStackWindow* record = Record();
    ASSERT_NE(record, nullptr);
    HWND window = static_cast<HWND>(record->native);
    ASSERT_NE(stack->GetWindowShape(), nullptr);
    EXPECT_EQ(stack->GetWindowShape()->flags, kQVWindowShapeIsRegion);
    EXPECT_FALSE(record->request.has_mask);
    RECT outer = {};
    GetWindowRect(window, &outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    int dx = origin.x - outer.left, dy = origin.y - outer.top;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    RECT box = {};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, dx + 30);
    EXPECT_EQ(box.top, dy);
    EXPECT_EQ(box.right, dx + 60);
    EXPECT_EQ(box.bottom, dy + 40);
    EXPECT_TRUE(PtInRegion(region, dx + 45, dy + 20));
    EXPECT_FALSE(PtInRegion(region, dx + 10, dy + 20));
    DeleteObject(region);

    EXPECT_EQ(RunForErrorCodes(stack, "set the windowShape of this stack to 0"), "");
    Pump();
    record = Record();
    ASSERT_NE(record, nullptr);
    region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(static_cast<HWND>(record->native), region), ERROR)
        << "no region is left";
    DeleteObject(region);
}

// Partial alpha: a layered pop-up whose pushed bitmap carries the image's alpha.
TEST_F(WindowsStackShapeTest, PartialAlphaIsMultipliedIntoTheLayeredBitmap) {
    AddImage(71, 0x80000000);
    OpenShaped(71);
    QVWindowsStackWindow* record = Record();
    ASSERT_NE(record, nullptr);
    HWND window = static_cast<HWND>(record->native);
    EXPECT_TRUE(record->request.has_mask);
    EXPECT_EQ(record->request.mask_width, 60u);
    EXPECT_EQ(record->request.mask_stride, 60u);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, 0);
    stack->DirtyAll();
    QVRedrawUpdateStacks();
    Pump();
    ASSERT_NE(record->layered_bits, nullptr);
    EXPECT_EQ(record->layered_width, 60u);
    EXPECT_EQ(record->layered_height, 40u);
    const auto* pixels = static_cast<const uint32_t*>(record->layered_bits);
    EXPECT_EQ(pixels[0] >> 24, 0x80u);
    EXPECT_EQ(pixels[59] >> 24, 0xFFu);
    EXPECT_EQ(pixels[39 * 60 + 29] >> 24, 0x80u);
}

// Locking an open top-level stack: the window's user data holds the new mode and its text
// loses the editing mark; unlocking brings both back.
TEST_F(WindowsStackLockTest, CantModifyReachesTheWindow) {
    ASSERT_EQ(stack->OpenInMode({100, 100, 200, 150}, 1, nullptr, 0, 0), 1u);
    QVRedrawUpdateStacks();
    Pump();
    QVWindowsStackWindow* record = Record();
    ASSERT_NE(record, nullptr);
    HWND window = static_cast<HWND>(record->native);
    auto text = [window] {
        wchar_t buffer[64] = {};
        GetWindowTextW(window, buffer, 64);
        return std::wstring(buffer);
    };
    std::wstring editable = text();
    ASSERT_EQ(editable.substr(editable.size() - 2), L" *");
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 1);
    EXPECT_EQ(RunForErrorCodes(stack, "set the cantModify of this stack to true"), "");
    QVRedrawUpdateStacks();
    Pump();
    EXPECT_EQ(static_cast<HWND>(Record()->native), window) << "the same window";
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 2);
    EXPECT_EQ(text(), editable.substr(0, editable.size() - 2));
    EXPECT_EQ(RunForErrorCodes(stack, "set the cantModify of this stack to false"), "");
    QVRedrawUpdateStacks();
    Pump();
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 1);
    EXPECT_EQ(text(), editable);
}

}  // namespace

#endif  // _WIN32
