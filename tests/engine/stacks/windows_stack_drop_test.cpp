// Drops from elsewhere onto an open stack's window under Wine with a screen: the control under
// the drop accepts it and its script reads the drag board, also once the window was made again.
// Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/platform/clipboard.h"
#include "engine/platform/windows/clipboard.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/ole_drag_drop.h"
#include "engine/platform/windows/stack_window.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// Plays the part of OLE for a stack's window: the test calls the window's own IDropTarget by hand,
// with a data object taken from a second clipboard that stands for the other program. SetUp starts
// OLE, adds a scripted button and opens the stack. DropText then enters, moves and drops over that
// button, and the script leaves what it read in a global for Dropped to fetch. The test repeats
// this after two changes that replace the native window, so Record is asked afresh for the current
// one.
class WindowsStackDropTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        QVWindowsDisplay* display = QVWindowsDisplay::Get();
        if (display == nullptr || display->GetHiddenWindow() == nullptr) {
            // With the variable set, a missing screen is a failure, so a run meant to have one
            // cannot pass by skipping.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        // The program's entry starts OLE; the test runs without it.
        ole_ = SUCCEEDED(OleInitialize(nullptr));
        target = Add("target", {20, 30, 100, 40});
        target->SetScriptString(
            QVSTR("on dragEnter\n  set the acceptDrop to true\nend dragEnter\n"
                  "on dragDrop\n  global gDropped\n"
                  "  put the dragData[\"text\"] into gDropped\nend dragDrop\n"));
        ASSERT_EQ(stack->OpenInMode({0, 0, 0, 0}, 1, nullptr, 0, 0), 1u);
        Pump();
    }
    // Also runs after a skipped SetUp, when source_ is still null. The data source and the window
    // go before OLE does.
    void TearDown() override {
        if (source_ != nullptr) source_->Release();
        stack->Close();
        ControlTest::TearDown();
        if (ole_) OleUninitialize();
    }

    // Drains the queue twenty times with 5 ms between, about 100 ms in all, so messages that
    // arrive a little late are handled too.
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

    // Another program's drag of the text entering the window, moving to the target and dropping
    // there; the effects of the move and of the drop.
    std::pair<DWORD, DWORD> DropText(const char* text) {
        if (source_ == nullptr) source_ = QVClipboard::CreateSelectionClipboard();
        (void)source_->Clear();
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithNativeChars(text, std::strlen(text), string.Out()));
        EXPECT_TRUE(source_->AddText(string));
        IDataObject* object = static_cast<QVWinPlatformClipboard*>(source_->GetPlatformClipboard())
                                  ->GetOwnDataObject();
        QVWindowsStackWindow* record = Record();
        // 0xFF is not DROPEFFECT_COPY, so a window without a drop target fails the caller's
        // comparisons instead of crashing here.
        if (record == nullptr || record->drop_target == nullptr) return {0xFF, 0xFF};
        IDropTarget* drop_target = record->drop_target;
        // Inside the target, which spans x 20 to 120 and y 30 to 70. IDropTarget takes screen
        // coordinates, hence the conversion.
        POINT at = {60, 50};
        ClientToScreen(static_cast<HWND>(record->native), &at);
        POINTL point = {at.x, at.y};
        // The effect goes in as what the source allows and comes out as what the target chose, so
        // it is set anew for each call.
        DWORD entered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        drop_target->DragEnter(object, MK_LBUTTON, point, &entered);
        // Entering answers none even though the script accepts in dragEnter; the acceptance is
        // first seen in the answer to DragOver.
        EXPECT_EQ(entered, DWORD(DROPEFFECT_NONE));
        DWORD moved = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        drop_target->DragOver(MK_LBUTTON, point, &moved);
        DWORD dropped = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        drop_target->Drop(object, 0, point, &dropped);
        return {moved, dropped};
    }

    static std::string Dropped() {
        QVVariable* global = QVVariableFindGlobal(QVNAME("gDropped"));
        QVValueRef value = global != nullptr ? global->GetValueRef() : nullptr;
        // The type is checked before the cast, since the global may be missing or hold something
        // other than a string.
        if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString)
            return "(none)";
        return PlainText(static_cast<QVStringRef>(value));
    }

    Recorded<QVButton>* target = nullptr;

private:
    QVClipboard* source_ = nullptr;
    // True for S_FALSE as well, because each successful OleInitialize needs its own
    // OleUninitialize.
    bool ole_ = false;
};

// Each case drops a different text, so a value left in gDropped by the case before cannot pass.
// The cases build on one another: the stack stays layered when its window is made again.
TEST_F(WindowsStackDropTest, TheControlUnderTheDropReadsTheDragBoard) {
    struct Case {
        const char* what;
        const char* change;
        const char* text;
    } cases[] = {
        {"as opened", nullptr, "from afar"},
        {"made layered while shown", "set the blendLevel of this stack to 50", "layered"},
        {"made again for its style", "recreate", "again"},
    };
    for (const Case& c : cases) {
        HWND before = Record() != nullptr ? static_cast<HWND>(Record()->native) : nullptr;
        // "recreate" is a marker for a direct call; other changes are run as script.
        if (c.change != nullptr && std::string(c.change) == "recreate") {
            stack->RecreateWindow();
        } else if (c.change != nullptr) {
            EXPECT_EQ(RunForErrorCodes(stack, c.change), "") << c.what;
        }
        Pump();
        ASSERT_NE(Record(), nullptr) << c.what;
        if (c.change != nullptr) {
            EXPECT_NE(static_cast<HWND>(Record()->native), before) << c.what;
        }
        // One target means the replaced window gave up its own and the new window has one.
        EXPECT_EQ(gQVWinDropTargetCount, 1u) << c.what;
        log.clear();
        auto [moved, dropped] = DropText(c.text);
        EXPECT_EQ(moved, DWORD(DROPEFFECT_COPY)) << "accepted as a copy: " << c.what;
        EXPECT_EQ(dropped, DWORD(DROPEFFECT_COPY)) << c.what;
        EXPECT_EQ(Dropped(), c.text) << c.what;
        EXPECT_TRUE(gQVDragboard->IsEmpty()) << "the drop empties the board: " << c.what;
        // Guards front and back, which need a log that is not empty. Other messages may stand
        // between the two.
        ASSERT_GE(log.size(), 2u) << c.what;
        EXPECT_EQ(log.front(), "target:dragEnter") << c.what;
        EXPECT_EQ(log.back(), "target:dragDrop") << c.what;
        // The mouse leaves the window for the next drag's source.
        stack->LoseMouseFocus();
    }
}

}  // namespace

#endif  // _WIN32
