// The Windows common dialogs under Wine: a second thread finds each dialog this thread shows
// and cancels it, or types a name and confirms. Skipped without a screen; the display tests run
// them with one.
#ifdef _WIN32

#include "engine/platform/windows/common_dialogs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/file_dialogs.h"
#include "foundation/auto_ref.h"
#include "tests/engine/platform/system_fixture.h"
#include "tests/engine/platform/windows_dialog_driver.h"

namespace {

using namespace zq_dialog_driver;

// Assigned to gQVDialogSystemVersion by the tests that run their dialogs twice, so that the second
// pass sees an older system's version. It must keep the signature of that function pointer.
uint32_t OlderSystem() {
    return 0x50001;
}

class WindowsCommonDialogTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // A throwaway window, made without WS_VISIBLE and so never shown, tells whether this Wine
        // can make windows at all.
        HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                     nullptr, nullptr);
        if (probe == nullptr) {
            // With ZQ_EXPECT_SCREEN set, a missing window is a failure, and the assertion returns
            // before the skip below. Without this a display run could skip every case and still
            // look passed.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        DestroyWindow(probe);
        // The generic form has forward slashes, which the expected paths are built with.
        folder_engine_ = folder_.generic_string();
    }
    void TearDown() override {
        // The version function is global to the process, so a test that left OlderSystem in place
        // would change the tests after it. GoogleTest also calls TearDown after a skip in SetUp.
        gQVDialogSystemVersion = saved_version_;
        SystemTest::TearDown();
    }

    // The dialog run while the driver acts on it: its two outputs.
    void Run(const std::function<bool(QVStringRef&, QVStringRef&)>& show,
             const std::function<void(HWND)>& act, std::string& r_paths, std::string& r_second) {
        // The driver must exist before the dialog is shown: show blocks until the dialog closes,
        // and only the driver's thread can close it. The driver keeps the id of the thread that
        // makes it, so both belong on this thread.
        DialogDriver driver(act);
        QVAutoStringRef paths, second;
        // Cancelling counts as success here too. On false only Run returns, with r_paths and
        // r_second untouched, and the driver's destructor still joins its thread.
        ASSERT_TRUE(show(paths.Out(), second.Out()));
        // When no dialog appears, the join takes about 30 seconds: 600 looks, 50 ms apart.
        EXPECT_TRUE(driver.Join()) << "no dialog was shown";
        // Null and empty strings both become "", so callers can't tell them apart.
        r_paths = paths != nullptr ? Utf8Of(paths) : "";
        r_second = second != nullptr ? Utf8Of(second) : "";
    }

    std::string folder_engine_;
    uint32_t (*saved_version_)(void) = gQVDialogSystemVersion;
};

TEST_F(WindowsCommonDialogTest, CancellingGivesNoPathsAndCancel) {
    QVAutoStringRef title(Str("Pick")), initial(Str(folder_engine_));
    // The part before the bar is the description that comes back as the second result when a file
    // is chosen.
    const QVStringRef types[] = {QVSTR("Images|png,jpg"), QVSTR("Text|txt")};
    using Show = std::function<bool(QVStringRef&, QVStringRef&)>;
    const std::pair<const char*, Show> dialogs[] = {
        {"answer file",
         [&](QVStringRef& p, QVStringRef& s) {
             return QVDialogAnswerFile(nullptr, title, nullptr, initial, 0, p, s);
         }},
        {"ask file",
         [&](QVStringRef& p, QVStringRef& s) {
             return QVDialogAskFile(nullptr, title, QVSTR("*.txt"), initial, 0, p, s);
         }},
        {"answer file with types",
         [&](QVStringRef& p, QVStringRef& s) {
             return QVDialogAnswerFileWithTypes(nullptr, title, types, 2, initial, 2, p, s);
         }},
        {"answer folder",
         [&](QVStringRef& p, QVStringRef& s) {
             return QVDialogAnswerFolder(nullptr, title, initial, 0, p, s);
         }},
    };
    for (bool older : {false, true}) {
        gQVDialogSystemVersion = older ? OlderSystem : saved_version_;
        for (const auto& [name, show] : dialogs) {
            // The marker shows that Run really wrote the result: if it stopped early, "unset"
            // would remain and the comparison with "" would fail.
            std::string paths = "unset", second;
            Run(show, Cancel, paths, second);
            EXPECT_EQ(paths, "") << name << (older ? " (older)" : "");
            EXPECT_EQ(second, "Cancel") << name << (older ? " (older)" : "");
        }
    }
}

TEST_F(WindowsCommonDialogTest, ANameTypedAndConfirmed) {
    // Only the file to be opened is made; new.txt is just a name for the save dialog.
    WriteFile(folder_ / "old.txt", "x");
    QVAutoStringRef title(Str("Save")), proposed(Str(folder_engine_ + "/new.txt")),
        existing(Str(folder_engine_ + "/old.txt"));
    for (bool older : {false, true}) {
        gQVDialogSystemVersion = older ? OlderSystem : saved_version_;
        const char* form = older ? " (older)" : "";
        std::string paths, second;
        // The save dialog starts in the initial path's folder with its name proposed.
        Run(
            [&](QVStringRef& p, QVStringRef& s) {
                return QVDialogAskFile(nullptr, title, nullptr, proposed, 0, p, s);
            },
            TypeAndConfirm(L"new.txt"), paths, second);
        EXPECT_EQ(paths, folder_engine_ + "/new.txt") << form;
        EXPECT_EQ(second, "") << form;
        // With types, the chosen type's description comes back.
        const QVStringRef types[] = {QVSTR("Text|txt"), QVSTR("Images|png,jpg")};
        Run(
            [&](QVStringRef& p, QVStringRef& s) {
                return QVDialogAnswerFileWithTypes(nullptr, title, types, 2, existing, 0, p, s);
            },
            TypeAndConfirm(L"old.txt"), paths, second);
        EXPECT_EQ(paths, folder_engine_ + "/old.txt") << form;
        EXPECT_EQ(second, "Text") << form;
        // Choosing the second type reports it (Wine's older dialog keeps the first index).
        if (older) continue;
        Run(
            [&](QVStringRef& p, QVStringRef& s) {
                return QVDialogAnswerFileWithTypes(nullptr, title, types, 2, existing, 0, p, s);
            },
            SecondTypeAndConfirm(L"old.txt"), paths, second);
        EXPECT_EQ(second, "Images");
    }
}

TEST_F(WindowsCommonDialogTest, ThreeFilesChosenGiveThreeLines) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(folder_ / name, "x");
    QVAutoStringRef title(Str("Open")), initial(Str(folder_engine_));
    std::string paths, second;
    Run(
        [&](QVStringRef& p, QVStringRef& s) {
            return QVDialogAnswerFile(nullptr, title, nullptr, initial, kQVDialogOptionMultiple, p,
                                      s);
        },
        TypeAndConfirm(L"\"a.txt\" \"b.txt\" \"c.txt\""), paths, second);
    // The names were typed without a folder, yet each comes back as a full path, in typed order,
    // with no line break after the last.
    EXPECT_EQ(paths, folder_engine_ + "/a.txt\n" + folder_engine_ + "/b.txt\n" + folder_engine_ +
                         "/c.txt");
}

TEST_F(WindowsCommonDialogTest, TheColourChooserConfirmedGivesItsInitialColour) {
    QVColor custom[16] = {};
    // The low bytes are zero, so only the high byte carries the value: 0x1100 set here is read
    // back at the end as 0x11.
    custom[3] = {0x1100, 0x2200, 0x3300};
    QVDialogSetCustomColors(custom);
    struct Case {
        QVColor initial;
        QVColor chosen;
    };
    // The chooser holds 8 bits a component, and the result repeats that byte in both halves:
    // 0x80ff is cut to 0x80 and returns as 0x8080, while 65535 survives unchanged.
    const Case cases[] = {
        {{65535, 0, 0}, {65535, 0, 0}},
        {{0x80ff, 0x4000, 0x20aa}, {0x8080, 0x4040, 0x2020}},
    };
    for (const Case& c : cases) {
        DialogDriver driver([](HWND dialog) { Press(dialog, IDOK); });
        // Starts as the opposite of the expected answer, so the call has to set it; the cancelled
        // case below starts from true for the same reason.
        bool chosen = false;
        QVColor colour = {};
        ASSERT_TRUE(QVDialogAnswerColor(c.initial, chosen, colour));
        EXPECT_TRUE(driver.Join());
        EXPECT_TRUE(chosen);
        EXPECT_EQ(colour.red, c.chosen.red);
        EXPECT_EQ(colour.green, c.chosen.green);
        EXPECT_EQ(colour.blue, c.chosen.blue);
    }
    // Nothing joins this driver by hand; its destructor does so when the test ends.
    DialogDriver driver(Cancel);
    bool chosen = true;
    QVColor colour = {};
    ASSERT_TRUE(QVDialogAnswerColor({0, 0, 0}, chosen, colour));
    EXPECT_FALSE(chosen);
    // The custom colours stay for the process, 8 bits a component.
    QVColor kept[16];
    QVDialogGetCustomColors(kept);
    EXPECT_EQ(kept[3].red, 0x11);
    EXPECT_EQ(kept[3].green, 0x22);
    EXPECT_EQ(kept[3].blue, 0x33);
}

}  // namespace

#endif  // _WIN32
