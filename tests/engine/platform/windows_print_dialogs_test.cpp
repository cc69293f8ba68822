// The Windows spooler's print and page-setup dialogs with the system's dialogs replaced by fakes
// that read and answer the structures: the flags, the page ranges, the settings and DEVNAMES in
// movable global blocks, and how the answers come back.
#ifdef _WIN32

#include "engine/platform/windows/print_spooler.h"

#include <gtest/gtest.h>

#include <cderr.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/windows/display.h"

namespace {

// Each test puts a lambda into the fake, which runs in place of the system dialog when the spooler
// opens one. The lambda checks the structure the spooler filled in, then writes the user's answer
// into it, and the test reads the result from the spooler's return value and the request object.
// The fixture has to install the fake before a test runs and put the previous calls back
// afterwards, because the setting outlives the test.
class FakeDialogs : public QVWindowsPrintDialogCalls {
public:
    HRESULT PrintDialog(PRINTDLGEXW& x_dialog) override { return print(x_dialog); }
    bool PageSetupDialog(PAGESETUPDLGW& x_dialog) override { return page_setup(x_dialog); }
    DWORD ExtendedError() override { return error; }

    // Both start empty, and calling an empty std::function throws, so a test sets the one it needs
    // before it runs that dialog.
    std::function<HRESULT(PRINTDLGEXW&)> print;
    std::function<bool(PAGESETUPDLGW&)> page_setup;
    // Zero means no error, which after a false page setup result stands for a cancel.
    DWORD error = 0;
};

// Copies a global block out as whole units, dropping any remainder; a block that can't be locked
// reads as zeros. The block is neither changed nor freed, so a lambda can call this on handles the
// spooler still uses.
template <typename Unit>
std::vector<Unit> Read(HGLOBAL block) {
    std::vector<Unit> units(GlobalSize(block) / sizeof(Unit));
    void* locked = GlobalLock(block);
    if (locked != nullptr) std::memcpy(units.data(), locked, units.size() * sizeof(Unit));
    GlobalUnlock(block);
    return units;
}

class WindowsPrintDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QVWindowsUsePrintDialogs(&fakes);
        spooler.reset(QVWindowsPrintSpoolerCreate());
        ASSERT_NE(spooler, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the installed pointer never outlasts the
    // fake it points to.
    void TearDown() override { QVWindowsUsePrintDialogs(previous_); }

    FakeDialogs fakes;
    std::unique_ptr<QVPrintSpooler> spooler;

private:
    QVWindowsPrintDialogCalls* previous_ = nullptr;
};

TEST_F(WindowsPrintDialogsTest, ThePrintDialogGetsTheBlocksAndRangesAndAnswers) {
    QVSpoolerPrintDialog dialog;
    dialog.device_mode = {1, 2, 3, 4, 5, 6};
    // The second entry is the device name's offset, counted in characters from the start of the
    // block: 4 leads to the 'P' that the lambda looks up as names[4].
    dialog.device_names = {u'\x0b', 4, u'\x0b', 0, u'P', u'r', 0, u'F', u'I', u'L', u'E'};
    dialog.page_numbers = true;
    // Ranges are stored flat as from/to pairs, so 128 entries give room for the 64 ranges expected
    // in nMaxPageRanges. The two set here are pages 3 to 5 and page 9 alone.
    dialog.ranges.assign(128, 0);
    dialog.ranges[0] = 3;
    dialog.ranges[1] = 5;
    dialog.ranges[2] = 9;
    dialog.ranges[3] = 9;
    dialog.range_count = 2;
    fakes.print = [](PRINTDLGEXW& d) {
        EXPECT_EQ(d.lStructSize, sizeof(PRINTDLGEXW));
        EXPECT_EQ(d.Flags, DWORD(PD_USEDEVMODECOPIESANDCOLLATE | PD_PAGENUMS));
        EXPECT_EQ(d.nMaxPageRanges, 64u);
        EXPECT_EQ(d.nPageRanges, 2u);
        EXPECT_EQ(d.lpPageRanges[0].nFromPage, 3u);
        EXPECT_EQ(d.lpPageRanges[1].nToPage, 9u);
        EXPECT_EQ(d.nMinPage, 0u);
        EXPECT_EQ(d.nMaxPage, 65535u);
        EXPECT_EQ(d.nStartPage, DWORD(START_PAGE_GENERAL));
        EXPECT_EQ(Read<uint8_t>(d.hDevMode), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
        std::vector<char16_t> names = Read<char16_t>(d.hDevNames);
        EXPECT_EQ(names.size(), 11u);
        EXPECT_EQ(names[4], u'P');
        // The user picks the current page and applies a changed setting.
        *static_cast<uint8_t*>(GlobalLock(d.hDevMode)) = 7;
        GlobalUnlock(d.hDevMode);
        // Assigning the whole field also clears PD_PAGENUMS, which is why page_numbers, true on
        // the way in, must come back false.
        d.Flags = PD_CURRENTPAGE;
        d.dwResultAction = PD_RESULT_APPLY;
        return S_OK;
    };
    ASSERT_TRUE(spooler->RunPrintDialog(dialog));
    EXPECT_EQ(dialog.outcome, 2u);
    EXPECT_TRUE(dialog.current_page);
    EXPECT_FALSE(dialog.page_numbers);
    EXPECT_EQ(dialog.device_mode[0], 7);
    EXPECT_EQ(dialog.device_names.size(), 11u);

    struct Case {
        DWORD action;
        uint32_t outcome;
    };
    // The same request is reused, so these answers must overwrite those of the apply run. Ranges
    // come back even on a cancel: the pair {4, 7} lands in ranges[0] and ranges[1].
    for (Case c : {Case{PD_RESULT_PRINT, 0}, Case{PD_RESULT_CANCEL, 1}}) {
        fakes.print = [&](PRINTDLGEXW& d) {
            d.dwResultAction = c.action;
            d.Flags = PD_PAGENUMS;
            d.nPageRanges = 1;
            d.lpPageRanges[0] = {4, 7};
            return S_OK;
        };
        ASSERT_TRUE(spooler->RunPrintDialog(dialog));
        EXPECT_EQ(dialog.outcome, c.outcome);
        EXPECT_TRUE(dialog.page_numbers);
        EXPECT_EQ(dialog.range_count, 1u);
        EXPECT_EQ(dialog.ranges[0], 4u);
        EXPECT_EQ(dialog.ranges[1], 7u);
    }
    // A failed HRESULT makes the call itself return false, unlike a cancel, which returns true
    // with outcome 1.
    fakes.print = [](PRINTDLGEXW&) { return E_FAIL; };
    EXPECT_FALSE(spooler->RunPrintDialog(dialog));
}

TEST_F(WindowsPrintDialogsTest, TheOwnerIsTheStackWindowsHandle) {
    // A message-only window is never shown but still has a real handle to compare.
    HWND stack_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(stack_window, nullptr);
    QVWindow with_handle;
    with_handle.native = stack_window;
    // With its native handle left unset, this window must give the same owner as no window at all:
    // the desktop.
    QVWindow without_handle;
    struct Case {
        QVWindow* owner;
        HWND expected;
    };
    for (Case c : {Case{&with_handle, stack_window}, Case{&without_handle, GetDesktopWindow()},
                   Case{nullptr, GetDesktopWindow()}}) {
        HWND seen = nullptr;
        fakes.print = [&](PRINTDLGEXW& d) {
            seen = d.hwndOwner;
            // Failing at once is enough, since the owner has already been recorded.
            return E_FAIL;
        };
        QVSpoolerPrintDialog dialog;
        dialog.owner = c.owner;
        dialog.device_mode = {0};
        dialog.device_names = {0};
        EXPECT_FALSE(spooler->RunPrintDialog(dialog));
        EXPECT_EQ(seen, c.expected);
        fakes.page_setup = [&](PAGESETUPDLGW& d) {
            seen = d.hwndOwner;
            return false;
        };
        QVSpoolerPageSetupDialog setup;
        setup.owner = c.owner;
        setup.device_mode = {0};
        setup.device_names = {0};
        // The fake's error is still 0 here, so the false result counts as a cancel, code 1.
        EXPECT_EQ(spooler->RunPageSetupDialog(setup), 1);
        EXPECT_EQ(seen, c.expected);
    }
    DestroyWindow(stack_window);
}

TEST_F(WindowsPrintDialogsTest, PageSetupTakesThousandthsAndTellsCancelFromFailure) {
    QVSpoolerPageSetupDialog dialog;
    dialog.device_mode = {9, 9};
    dialog.device_names = {5, 4, 5, 0, u'P', 0};
    // Sizes and margins are in thousandths of an inch, so 8500 by 11000 is 8.5 by 11 inches.
    dialog.paper_width = 8500;
    dialog.paper_height = 11000;
    dialog.margin_left = 1000;
    dialog.margin_top = 500;
    fakes.page_setup = [](PAGESETUPDLGW& d) {
        EXPECT_EQ(d.Flags, DWORD(PSD_MINMARGINS | PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES));
        EXPECT_EQ(d.ptPaperSize.x, 8500);
        EXPECT_EQ(d.ptPaperSize.y, 11000);
        EXPECT_EQ(d.rtMargin.left, 1000);
        EXPECT_EQ(d.rtMargin.top, 500);
        EXPECT_EQ(d.rtMinMargin.left, 0);
        EXPECT_EQ(Read<uint8_t>(d.hDevMode), (std::vector<uint8_t>{9, 9}));
        // RECT runs left, top, right, bottom, so 1250 is the bottom margin. The new paper, 8.268
        // by 11.693 inches, is A4.
        d.rtMargin = {250, 250, 750, 1250};
        d.ptPaperSize = {8268, 11693};
        return true;
    };
    EXPECT_EQ(spooler->RunPageSetupDialog(dialog), 0);
    EXPECT_EQ(dialog.paper_width, 8268);
    EXPECT_EQ(dialog.margin_bottom, 1250);
    EXPECT_EQ(dialog.device_mode, (std::vector<uint8_t>{9, 9}));

    struct Case {
        DWORD error;
        int32_t code;
    };
    // The dialog returns false in both cases, so only the extended error separates them: 0 gives
    // code 1 for a cancel, CDERR_INITIALIZATION gives code 2 for a failure.
    for (Case c : {Case{0, 1}, Case{CDERR_INITIALIZATION, 2}}) {
        fakes.error = c.error;
        fakes.page_setup = [](PAGESETUPDLGW&) { return false; };
        EXPECT_EQ(spooler->RunPageSetupDialog(dialog), c.code);
    }
}

}  // namespace

#endif  // _WIN32
