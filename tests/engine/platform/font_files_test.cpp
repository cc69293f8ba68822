// The font files scripts load: the list newest first, what reaches the display, what it may
// refuse, and the refresh after each change.
#include "engine/platform/font_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// A null string gives an empty text, and units are cut to one byte, so paths in these tests must
// be ASCII.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// A display that logs its font calls ("load a", "unload a globally") and refuses paths it is
// told to.
class FontDisplay : public QVDisplay {
public:
    bool LoadFont(QVStringRef path, bool globally) override { return Log("load", path, globally); }
    bool UnloadFont(QVStringRef path, bool globally) override {
        return Log("unload", path, globally);
    }
    // The call is recorded before it is answered, so a refused load or unload still shows up in
    // the log.
    bool Log(const char* what, QVStringRef path, bool globally) {
        std::string name = Plain(path);
        calls.push_back(std::string(what) + " " + name + (globally ? " globally" : ""));
        return name != refused;
    }
    // Swapping empties the log, so each step compares just the calls made since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::string> calls;
    // Compared exactly, letter case included. Left empty, it matches none of the paths used here.
    std::string refused;
};

// Counts the refreshes of the engine client. Tests set it to zero right before the calls they
// measure.
int sRefreshes = 0;

class CountingEngine final : public QVEngineClient {
public:
    void FontFilesChanged() override { sRefreshes += 1; }
};

class FontFilesTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The list of loaded files is global, so files left by an earlier test would change the
        // expected order and calls.
        QVFontFilesReset();
        sRefreshes = 0;
    }
    void TearDown() override {
        QVFontFilesReset();
        SystemTest::TearDown();
    }
    CountingEngine engine_;
    // Declared after engine_ and therefore destroyed before it, so the scope ends while the client
    // it registered still exists.
    QVPlatformClientScope<QVEngineClient> engine_scope_{gQVPlatformClients.engine, &engine_};
    // A failed listing gives a text of its own, so it can't pass for an empty list. Line feeds
    // become bars to keep the expected values on one line.
    static std::string Listed() {
        QVAutoStringRef paths;
        if (!QVFontListLoadedFiles(paths.Out())) return "(failed)";
        std::string text = Plain(paths);
        for (char& c : text)
            if (c == '\n') c = '|';
        return text;
    }
    // EXPECT is used because ASSERT returns without a value, which a function with a result can't
    // do.
    static QVAutoStringRef Path(const char* text) {
        QVAutoStringRef path;
        EXPECT_TRUE(QVStringCreateWithCString(text, path.Out()));
        return path;
    }
    FontDisplay display;

private:
};

TEST_F(FontFilesTest, LoadingAndUnloadingThroughTheDisplay) {
    using Calls = std::vector<std::string>;
    // The steps build on each other: every one starts from the list the one before it left, so
    // their order matters. Loading a file again with the other flag costs two refreshes, one for
    // the unload and one for the load, while a refused call costs none and leaves the list as it
    // was.
    struct Step {
        const char* what;
        bool load;
        const char* path;
        bool globally;
        const char* refused;
        bool answer;
        Calls calls;
        const char* listed;
        int refreshes;
    } steps[] = {
        {"a first file", true, "/f/a.ttf", false, "", true, {"load /f/a.ttf"}, "/f/a.ttf", 1},
        {"a second goes first",
         true,
         "/f/b.ttf",
         true,
         "",
         true,
         {"load /f/b.ttf globally"},
         "/f/b.ttf|/f/a.ttf",
         1},
        {"again with the same flag, in other letter case",
         true,
         "/F/A.TTF",
         false,
         "",
         true,
         {},
         "/f/b.ttf|/f/a.ttf",
         0},
        {"again globally: unloaded first",
         true,
         "/f/a.ttf",
         true,
         "",
         true,
         {"unload /f/a.ttf", "load /f/a.ttf globally"},
         "/f/a.ttf|/f/b.ttf",
         2},
        {"a refused load",
         true,
         "/f/c.ttf",
         false,
         "/f/c.ttf",
         false,
         {"load /f/c.ttf"},
         "/f/a.ttf|/f/b.ttf",
         0},
        {"a refused unload keeps the file",
         false,
         "/f/b.ttf",
         false,
         "/f/b.ttf",
         false,
         {"unload /f/b.ttf globally"},
         "/f/a.ttf|/f/b.ttf",
         0},
        {"a file never loaded", false, "/f/z.ttf", false, "", true, {}, "/f/a.ttf|/f/b.ttf", 0},
        {"unloaded with its own flag",
         false,
         "/f/b.ttf",
         false,
         "",
         true,
         {"unload /f/b.ttf globally"},
         "/f/a.ttf",
         1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        display.refused = step.refused;
        sRefreshes = 0;
        QVAutoStringRef path = Path(step.path);
        // The last argument of the unload suppresses the refresh and is not the global flag. The
        // display is told the flag the file was loaded with, which is why "/f/b.ttf" is unloaded
        // globally.
        bool answer = step.load ? QVFontLoadFile(display, path, step.globally)
                                : QVFontUnloadFile(display, path, false);
        EXPECT_EQ(answer, step.answer);
        EXPECT_EQ(display.Take(), step.calls);
        EXPECT_EQ(Listed(), step.listed);
        EXPECT_EQ(sRefreshes, step.refreshes);
    }
    // Unloading without the refresh, as engine close does.
    display.refused.clear();
    QVAutoStringRef b = Path("/f/b.ttf");
    ASSERT_TRUE(QVFontLoadFile(display, b, false));
    // The load just made has counted a refresh of its own, so the counter starts again for the
    // unload.
    sRefreshes = 0;
    QVAutoStringRef a = Path("/f/a.ttf");
    EXPECT_TRUE(QVFontUnloadFile(display, a, true));
    EXPECT_EQ(sRefreshes, 0);
    EXPECT_EQ(Listed(), "/f/b.ttf");
}

// Engine close unloads every file through the display; engine initialisation only forgets.
TEST_F(FontFilesTest, ClosingUnloadsAndInitialisingForgets) {
    for (const char* text : {"/f/a.ttf", "/f/b.ttf"}) {
        QVAutoStringRef path = Path(text);
        // The fourth character tells the two paths apart, so "/f/b.ttf" is loaded globally and
        // "/f/a.ttf" is not.
        ASSERT_TRUE(QVFontLoadFile(display, path, text[3] == 'b'));
    }
    display.Take();
    sRefreshes = 0;
    QVFontUnloadAllFiles(display);
    // Files go newest first, each with its own flag, so the order is the reverse of loading.
    EXPECT_EQ(display.Take(),
              (std::vector<std::string>{"unload /f/b.ttf globally", "unload /f/a.ttf"}));
    EXPECT_EQ(Listed(), "");
    EXPECT_EQ(gQVLoadedFontList, nullptr);
    EXPECT_EQ(sRefreshes, 0);

    QVAutoStringRef path = Path("/f/c.ttf");
    ASSERT_TRUE(QVFontLoadFile(display, path, false));
    display.Take();
    // The list is dropped without a call to the display, unlike the unloading above.
    QVFontFilesReset();
    EXPECT_TRUE(display.Take().empty());
    EXPECT_EQ(Listed(), "");
    // The neutral display loads nothing.
    QVDisplay neutral;
    // A refused first load must not leave an empty list behind, so the global stays null.
    EXPECT_FALSE(QVFontLoadFile(neutral, path, false));
    EXPECT_EQ(gQVLoadedFontList, nullptr);
}

}  // namespace
