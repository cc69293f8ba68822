// answer and ask under Wine with a screen: a script's file, save, folder and colour choosers
// show the Windows common dialogs, which a second thread cancels or fills in and confirms, and
// what was chosen comes back in "it" and the result. Skipped without a screen.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/exec/engine_settings.h"
#include "engine/platform/windows/display.h"
#include "syntax_fixture.h"
#include "tests/engine/platform/windows_dialog_driver.h"

namespace {

using namespace zq_dialog_driver;

class WindowsScriptDialogTest : public SyntaxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SyntaxTest::SetUp());
        QVWindowsDisplay* display = QVWindowsDisplay::Get();
        if (display == nullptr || display->GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        folder_ = std::filesystem::temp_directory_path() /
                  ("zq-script-dialogs-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "sub");
        std::ofstream(folder_ / "old.txt") << "x";
        folder_engine_ = folder_.generic_string();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
        SyntaxTest::TearDown();
    }

    // The lines with each "@" the test folder, run while the driver acts on the dialog.
    std::string RunWithDialog(const std::string& lines, const std::function<void(HWND)>& act,
                              bool& r_shown) {
        std::string filled;
        for (char c : lines)
            filled += c == '@' ? folder_engine_ : std::string(1, c);
        DialogDriver driver(act);
        std::string outcome = Outcome(filled + "\n put it & \"|\" & the result");
        r_shown = driver.Join();
        return outcome;
    }

    std::filesystem::path folder_;
    std::string folder_engine_;
};

TEST_F(WindowsScriptDialogTest, TheChoosersShowTheCommonDialogs) {
    // The Windows display offers its dialogs, so engine open turned both selectors on.
    EXPECT_TRUE(gQVSystemFileSelector);
    EXPECT_TRUE(gQVSystemColorSelector);
    struct Case {
        const char* lines;
        std::function<void(HWND)> act;
        // With "@" for the test folder.
        const char* outcome;
    };
    const Case cases[] = {
        {" answer file \"Pick\" with \"@\" titled \"Open\"", TypeAndConfirm(L"old.txt"),
         "@/old.txt|\n"},
        {" answer file \"Pick\" with \"@\" with type \"Text|txt\" or type \"Images|png\"",
         TypeAndConfirm(L"old.txt"), "@/old.txt|Text\n"},
        {" ask file \"Save as\" with \"@/new.txt\" as sheet", TypeAndConfirm(L"new.txt"),
         "@/new.txt|\n"},
        {" ask file \"Save as\" with \"@/new.png\" with type \"Images|png\" or type \"Text|txt\"",
         TypeAndConfirm(L"new.png"), "@/new.png|Images\n"},
        {" answer file \"Pick\" with \"@\"", Cancel, "|Cancel\n"},
        {" ask file \"Save as\" with \"@/new.txt\"", Cancel, "|Cancel\n"},
        {" answer folder \"Where?\" with \"@\"", Cancel, "|Cancel\n"},
        // The chooser starts with the colour given, so confirming gives it back.
        {" answer color with \"255,0,128\"", [](HWND dialog) { Press(dialog, IDOK); },
         "255,0,128|\n"},
        {" set the penColor to \"10,20,30\"\n answer color",
         [](HWND dialog) { Press(dialog, IDOK); }, "10,20,30|\n"},
        {" answer color", Cancel, "|Cancel\n"},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const char* p = c.outcome; *p != 0; ++p)
            expected += *p == '@' ? folder_engine_ : std::string(1, *p);
        bool shown = false;
        EXPECT_EQ(RunWithDialog(c.lines, c.act, shown), expected) << c.lines;
        EXPECT_TRUE(shown) << "no dialog was shown: " << c.lines;
    }
}

TEST_F(WindowsScriptDialogTest, AFolderChosenByName) {
    bool shown = false;
    EXPECT_EQ(RunWithDialog(" answer folder \"Where?\" with \"@\"", TypeAndConfirm(L"sub"), shown),
              folder_engine_ + "/sub|\n");
    EXPECT_TRUE(shown);
}

}  // namespace

#endif  // _WIN32
