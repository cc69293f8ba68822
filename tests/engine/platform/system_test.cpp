/*
 * Checks the engine's system layer against the real platform: path conversion, normalizing and
 * splitting, special and temporary folders, listings, the clock, the default font and the periodic
 * timer. Most path tests are tables whose rows go through a call, come back as UTF-8 text and are
 * compared with the text expected on the platform. The fixture's temporary folder is the current
 * one, so relative paths and listings see just what a test put there. The tick clock is tested
 * without the fixture, on a tick and a wall time the test sets by hand.
 */
#include "engine/platform/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>

#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"
#include "foundation/native.h"
#include "system_fixture.h"

namespace {

#if defined(_WIN32)
// A constant rather than #if lets one table hold the expectations of both platforms and keeps both
// branches compiled everywhere.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

enum class Op { ToNative, FromNative, Resolve, LongPath };

// "{cwd}" stands for the current folder in native form, "{drive}" for its drive letter.
struct PathCase {
    // The input is the same on both platforms; posix and windows hold the output expected on each,
    // and only the running platform's column is read.
    Op op;
    std::string input;
    std::string posix;
    std::string windows;
};

// Each loop runs until its mark is gone, so a mark may occur more than once. With the current
// folder C:\t, "{drive}:\data" becomes "C:\data".
std::string Expand(std::string text, const std::string& cwd) {
    for (size_t at; (at = text.find("{cwd}")) != std::string::npos;)
        text.replace(at, 5, cwd);
    for (size_t at; (at = text.find("{drive}")) != std::string::npos;)
        text.replace(at, 7, cwd.substr(0, 1));
    return text;
}

// A failed call comes back as "<failed>", so a table row or a check can expect failure in the same
// way as any other text.
std::string Apply(Op op, const std::string& input) {
    QVAutoStringRef in(Str(input)), out;
    bool ok = false;
    switch (op) {
        case Op::ToNative:
            ok = gQVSystem->PathToNative(in, out.Out());
            break;
        case Op::FromNative:
            ok = gQVSystem->PathFromNative(in, out.Out());
            break;
        case Op::Resolve:
            ok = gQVSystem->ResolveNativePath(in, out.Out());
            break;
        case Op::LongPath:
            ok = gQVSystem->LongFilePath(in, out.Out());
            break;
    }
    return ok ? Utf8Of(out) : "<failed>";
}

}  // namespace

TEST_F(SystemTest, PathRules) {
    const std::string x255(255, 'x');
    const std::string x256(256, 'x');
    const std::string bs_x255 = "C:\\" + x255;
    const std::string bs_x256 = "C:\\" + x256;
    // On Windows the two separators trade places, so "a/b\c" becomes "a\b/c" and converting back
    // restores it; elsewhere text passes unchanged. Resolving leaves Windows device names alone
    // only in their exact form: "COM3:" and "nul:" stay, while "COM:" lacks its digit and "CON1:"
    // has one too many, so both land under the current folder.
    const PathCase cases[] = {
        {Op::ToNative, "", "", ""},
        {Op::ToNative, "a/b\\c", "a/b\\c", "a\\b/c"},
        // 258 characters stay as they are, 259 get the long-path prefix.
        {Op::ToNative, "C:/" + x255, "C:/" + x255, bs_x255},
        {Op::ToNative, "C:/" + x256, "C:/" + x256, "\\\\?\\" + bs_x256},
        {Op::ToNative, "//srv/" + x256, "//srv/" + x256, "\\\\?\\UNC\\srv\\" + x256},
        {Op::FromNative, "\\\\?\\C:\\a", "\\\\?\\C:\\a", "C:/a"},
        {Op::FromNative, "\\\\?\\unc\\srv\\s", "\\\\?\\unc\\srv\\s", "//srv/s"},
        {Op::FromNative, "C:\\a/b", "C:\\a/b", "C:/a\\b"},
        {Op::Resolve, "", "{cwd}", "{cwd}"},
        {Op::Resolve, "a.txt", "{cwd}/a.txt", "{cwd}\\a.txt"},
        {Op::Resolve, "\\data\\a.txt", "{cwd}/\\data\\a.txt", "{drive}:\\data\\a.txt"},
        {Op::Resolve, "/abs/x", "/abs/x", "{drive}:/abs/x"},
        {Op::Resolve, "COM3:", "{cwd}/COM3:", "COM3:"},
        {Op::Resolve, "nul:", "{cwd}/nul:", "nul:"},
        {Op::Resolve, "\\\\server\\share", "{cwd}/\\\\server\\share", "\\\\server\\share"},
        {Op::Resolve, "COM:", "{cwd}/COM:", "{cwd}\\COM:"},
        {Op::Resolve, "CON1:", "{cwd}/CON1:", "{cwd}\\CON1:"},
        {Op::Resolve, "D:x", "{cwd}/D:x", "D:x"},
    };
    // The folder is asked of the system under test and not taken from folder_, as the two may
    // spell one place differently, for instance through a symbolic link.
    QVAutoStringRef cwd_string;
    ASSERT_TRUE(gQVSystem->GetCurrentFolder(cwd_string.Out()));
    std::string cwd = Utf8Of(cwd_string);
    for (const PathCase& c : cases) {
        std::string expected = Expand(kWindows ? c.windows : c.posix, cwd);
        EXPECT_EQ(Apply(c.op, c.input), expected) << "input " << c.input;
    }
}

TEST_F(SystemTest, ExistenceAndLongPaths) {
    std::filesystem::create_directory(folder_ / "work");
    WriteFile(folder_ / "work" / "a.txt", "a");
    const char* sep = kWindows ? "\\" : "/";
    QVAutoStringRef cwd;
    ASSERT_TRUE(gQVSystem->GetCurrentFolder(cwd.Out()));
    std::string work = Utf8Of(cwd) + sep + "work";
    // On Windows the root is the first three characters of the current folder, such as "C:\".
    std::string root = kWindows ? Utf8Of(cwd).substr(0, 3) : "/";
    // A separator at the end changes nothing, even after a file's name: "a.txt/" still counts as a
    // file. The empty path is neither file nor folder.
    struct Case {
        std::string path;
        bool file, folder;
    } cases[] = {
        {work, false, true},
        {work + sep, false, true},
        {work + sep + "a.txt", true, false},
        {work + sep + "a.txt" + sep, true, false},
        {work + sep + "missing", false, false},
        {root, false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        QVAutoStringRef path(Str(c.path));
        EXPECT_EQ(gQVSystem->FileExists(path), c.file) << c.path;
        EXPECT_EQ(gQVSystem->FolderExists(path), c.folder) << c.path;
    }
    // Besides expanding names, LongFilePath drops the separator at the end, and it fails when
    // nothing exists at the path.
    EXPECT_EQ(Apply(Op::LongPath, work + sep), work);
    EXPECT_EQ(Apply(Op::LongPath, work + sep + "missing"), "<failed>");
}

TEST_F(SystemTest, EngineWrappersResolveAndNormalize) {
    // Normalizing works on the text alone. In "a/b/../../.." the first two ".." cancel b and a,
    // and the last stays because no slash follows it. A ".." with nothing left to cancel is kept
    // in a relative path but dropped at a root or a drive.
    struct Case {
        const char* input;
        const char* normal;
    } cases[] = {
        {"a/./b/../c", "a/c"},
        {"/x//y/", "/x/y/"},
        {"//srv/share/../s", "//srv/s"},
        {"../a", "../a"},
        {"/../a", "/a"},
        {"a/b/../../..", ".."},
        {"C:/../a", "C:/a"},
        {"../../a/../b", "../../b"},
        // "." and ".." count only with a "/" after them.
        {"/..", "/.."},
        {"C:/x/..", "C:/x/.."},
        {"a/b/..", "a/b/.."},
        {"a/.", "a/."},
        {"a/../", ""},
        {"/a/../", "/"},
        {"a/..b/c", "a/..b/c"},
        {"x/.../y", "x/.../y"},
        {"///a//b", "//a/b"},
        {"", ""},
        {"./a/./b", "./a/b"},
        {"/a/b/./", "/a/b/"},
    };
    for (const auto& c : cases) {
        QVAutoStringRef in(Str(c.input)), out;
        ASSERT_TRUE(QVPathNormalize(in, out.Out()));
        EXPECT_EQ(Utf8Of(out), c.normal) << c.input;
    }
    std::filesystem::create_directory(folder_ / "data");
    WriteFile(folder_ / "data" / "x.txt", "x");
    // There is no folder "sub", so the file is found only if "sub/.." is taken out of the text
    // before the disk is asked.
    QVAutoStringRef relative(Str("data/./sub/../x.txt")), resolved, current;
    ASSERT_TRUE(QVPathResolve(relative, resolved.Out()));
    ASSERT_TRUE(QVFolderGetCurrent(current.Out()));
    EXPECT_EQ(Utf8Of(resolved), Utf8Of(current) + "/data/x.txt");
    // The second argument picks the kind looked for: true for a file, false for a folder.
    EXPECT_TRUE(QVPathExists(relative, true));
    EXPECT_FALSE(QVPathExists(relative, false));
}

TEST_F(SystemTest, PathSplitKeepsRoots) {
    // The Windows rules are chosen by an argument and not by the build, so both sets are tested on
    // every platform. They differ in what counts as a root: "C:/leaf" keeps "C:/" under Windows
    // rules but gives plain "C:" otherwise. A run of slashes at the cut goes as one, and a path
    // that ends in a slash has an empty leaf.
    struct Case {
        const char* path;
        bool windows;
        const char* folder;
        const char* leaf;
    } cases[] = {
        {"a/b/c", false, "a/b", "c"},
        {"leaf", false, "", "leaf"},
        {"/leaf", false, "/", "leaf"},
        {"a//b", false, "a", "b"},
        {"a/b/", false, "a/b", ""},
        {"//leaf", false, "/", "leaf"},
        {"//srv/share/leaf", false, "//srv/share", "leaf"},
        {"//srv/share//leaf", true, "//srv/share", "leaf"},
        {"//srv/share/leaf", true, "//srv/share", "leaf"},
        {"//srv/share/dir/leaf", true, "//srv/share/dir", "leaf"},
        {"//srv/share", true, "//srv", "share"},
        {"C:/leaf", true, "C:/", "leaf"},
        {"C:leaf", true, "C:", "leaf"},
        {"C://leaf", true, "C:/", "leaf"},
        {"C:/a//b", true, "C:/a", "b"},
        {"C:/leaf", false, "C:", "leaf"},
        {"C:leaf", false, "", "C:leaf"},
    };
    for (const auto& c : cases) {
        QVAutoStringRef in(Str(c.path)), folder, leaf;
        ASSERT_TRUE(QVPathSplit(in, &folder.Out(), &leaf.Out(), c.windows)) << c.path;
        EXPECT_EQ(Utf8Of(folder), c.folder) << c.path << " " << c.windows;
        EXPECT_EQ(Utf8Of(leaf), c.leaf) << c.path << " " << c.windows;
    }
    QVAutoStringRef in(Str("x/y")), leaf;
    // A caller that wants just one half passes null for the other.
    ASSERT_TRUE(QVPathSplit(in, nullptr, &leaf.Out(), false));
    EXPECT_EQ(Utf8Of(leaf), "y");
}

TEST_F(SystemTest, SpecialFolders) {
    // An unknown name isn't a failure: the call succeeds with an empty string. The check inside
    // therefore holds for every name, and callers must test for the empty result.
    auto folder = [](const char* name) {
        QVAutoStringRef in(Str(name)), out;
        EXPECT_TRUE(gQVSystem->GetSpecialFolder(in, out.Out())) << name;
        return Utf8Of(out);
    };
    // A folder can be asked for by name or by number, and both must lead to the same place.
    EXPECT_EQ(folder("support"), folder("26"));
    EXPECT_EQ(folder("HOME"), folder("40"));
    EXPECT_EQ(folder("no such folder"), "");
    std::string temporary = folder("temporary");
    // This has to stop the test on failure, because back() on an empty string is undefined.
    ASSERT_FALSE(temporary.empty());
    EXPECT_NE(temporary.back(), kWindows ? '\\' : '/');
    EXPECT_FALSE(folder("engine").empty());
    EXPECT_EQ(folder("engine"), folder("resources"));
#if !defined(_WIN32)
    EXPECT_EQ(folder("home"), std::getenv("HOME"));
    EXPECT_EQ(folder("start"), "");
#endif
}

TEST_F(SystemTest, TemporaryNamesAreDistinctEmptyFiles) {
    QVAutoStringRef first, second;
    ASSERT_TRUE(QVSystemGetTempFileName(first.Out()));
    ASSERT_TRUE(QVSystemGetTempFileName(second.Out()));
    ASSERT_FALSE(QVStringIsEmpty(first));
    EXPECT_NE(Utf8Of(first), Utf8Of(second));
    // The names come in the engine's form, so they are made native before the standard library
    // sees them. The call has already created the files, and the test removes them itself since
    // TearDown clears only folder_.
    for (QVStringRef name : {first.Get(), second.Get()}) {
        EXPECT_TRUE(QVPathExists(name, true)) << Utf8Of(name);
        QVAutoStringRef native;
        ASSERT_TRUE(QVPathToNative(name, native.Out()));
        std::filesystem::path path(Utf8Of(native));
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        std::filesystem::remove(path);
    }
}

TEST_F(SystemTest, FolderListing) {
    std::filesystem::create_directory(folder_ / "sub");
    WriteFile(folder_ / "b.txt", "12345");
    WriteFile(folder_ / "a.txt", "");
    auto list = [](bool files, bool detailed) {
        QVAutoStringRef text;
        EXPECT_TRUE(QVFolderList(nullptr, files, detailed, 0, text.Out()));
        // A directory is read in no fixed order, so the lines are sorted for comparing. A multiset
        // and not a set, so that an entry listed twice would show.
        std::multiset<std::string> lines;
        std::string all = Utf8Of(text), line;
        // Without a further newline, end becomes the text's size and start goes one past it, which
        // ends the loop. For "a\nb" the pieces start at 0 and 2, and then start is 4, beyond the
        // size of 3.
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            if (end > start) lines.insert(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    };
    EXPECT_EQ(list(true, false), (std::multiset<std::string>{"a.txt", "b.txt"}));
    // The parent is listed among the folders, but "." is not.
    EXPECT_EQ(list(false, false), (std::multiset<std::string>{"..", "sub"}));
    std::multiset<std::string> detailed = list(true, true);
    ASSERT_EQ(detailed.size(), 2u);
    // Sorting puts the line of a.txt first, so the last one is b.txt's.
    std::string b = *detailed.rbegin();
    EXPECT_EQ(b.rfind("b.txt,5,,", 0), 0u) << b;
    if (kWindows) {
        EXPECT_EQ(b.substr(b.size() - 5), ",777,");
    }
    // Ten commas make eleven fields. A field without a value stays as an empty one, so a reader
    // can count on the positions.
    EXPECT_EQ(std::count(b.begin(), b.end(), ','), 10) << b;
}

TEST(SystemClockTest, FallsBackToTheWallClockOnceWhenTheTickWraps) {
    // Static, because the lambdas below capture nothing and can still read these two.
    static uint32_t tick;
    static double wall;
    qv_system::Clock clock;
    tick = 4000000000u;
    wall = 100.0;
    qv_system::ClockReset(
        clock, [] { return tick; }, [] { return wall; });
    // 1500 ticks are 1.5 seconds, and 100 + 1.5 gives 101.5. The new tick, 4000001500, is still
    // below 2^32, so nothing has wrapped yet.
    tick += 1500;
    wall = 999.0;  // not consulted while the tick counts
    EXPECT_DOUBLE_EQ(qv_system::ClockRead(
                         clock, [] { return tick; }, [] { return wall; }),
                     101.5);
    EXPECT_DOUBLE_EQ(gQVSystemLastTime, 101.5);
    // The tick is now lower than at the last read, so the elapsed time can't be told from it. The
    // clock takes the wall time, 200, and counts on from tick 10.
    tick = 10;  // wrapped
    wall = 200.0;
    EXPECT_DOUBLE_EQ(qv_system::ClockRead(
                         clock, [] { return tick; }, [] { return wall; }),
                     200.0);
    // The read that fell back to the wall clock leaves the last time as it was.
    EXPECT_DOUBLE_EQ(gQVSystemLastTime, 101.5);
    // 2010 - 10 is 2000 ticks, so two seconds on top of 200. A wall time of 999 would show if the
    // clock were still reading it.
    tick = 2010;
    wall = 999.0;
    EXPECT_DOUBLE_EQ(qv_system::ClockRead(
                         clock, [] { return tick; }, [] { return wall; }),
                     202.0);
}

TEST_F(SystemTest, ClockAndServices) {
    double now = QVSystemGetCurrentTime();
    EXPECT_NEAR(now, double(std::time(nullptr)), 5.0);
    EXPECT_GE(QVSystemGetCurrentTime(), now);
    EXPECT_EQ(gQVSystem->QueryService(kQVSystemServiceResources), nullptr);
    EXPECT_EQ(gQVSystem->QueryService(kQVSystemServiceWindows) != nullptr, kWindows);
    QVAutoStringRef version;
    ASSERT_TRUE(QVSystemGetVersion(version.Out()));
    EXPECT_EQ(Utf8Of(version).rfind(kWindows ? "NT " : "Linux ", 0), 0u) << Utf8Of(version);
    // The query succeeds even when it finds nothing and puts the reason in error, so its return
    // value alone doesn't say that there is a value.
    QVValueRef value = nullptr;
    QVStringRef type = nullptr, error = nullptr;
    ASSERT_TRUE(QVSystemQueryRegistry(QVSTR("HKEY_CURRENT_USER\\x"), value, type, error));
    // Only Windows has a registry; there a missing value is reported as such.
    EXPECT_EQ(Utf8Of(error), kWindows ? "can't find key" : "not supported");
    QVValueRelease(value);
    QVValueRelease(type);
    QVValueRelease(error);
}

TEST_F(SystemTest, TheDefaultTextFontIsTheSystemsWhileItRuns) {
    // Windows names its own from 5.0 on, which every Wine reports.
    EXPECT_STREQ(gQVDefaultTextFontName, kWindows ? "Tahoma" : "Helvetica");
    EXPECT_EQ(gQVDefaultTextFontSize, kWindows ? 11 : 12);
    QVSystemShutdown();
    EXPECT_STREQ(gQVDefaultTextFontName, "Helvetica");
    EXPECT_EQ(gQVDefaultTextFontSize, 12);
    // TearDown shuts the services down again, so they are started once more to leave things as it
    // expects.
    ASSERT_TRUE(QVSystemServicesStart());
}

TEST_F(SystemTest, PeriodicTimerRaisesTheAbortCheck) {
    gQVSystemAbortCheck.store(false);
    QVSystemSetPeriodicTimer(0.01);
    // If the period of 100 seconds were taken, the loop below would give up first: it waits at
    // most 500 times 0.01, about five seconds.
    QVSystemSetPeriodicTimer(100);  // keeps the first period
    for (int i = 0; i < 500 && !gQVSystemAbortCheck.load(); ++i)
        QVSystemSleep(0.01);
    EXPECT_TRUE(gQVSystemAbortCheck.load());
    // The timer stops before the flag is cleared, or a late tick could raise it again and spoil
    // the second half.
    QVSystemSetPeriodicTimer(0);
    gQVSystemAbortCheck.store(false);
    // Without a user interface the timer must leave the flag alone, though the sleep spans about
    // ten periods. The global is put back at the end because later tests in this process share it.
    gQVNoUserInterface = true;
    QVSystemSetPeriodicTimer(0.01);
    QVSystemSleep(0.1);
    EXPECT_FALSE(gQVSystemAbortCheck.load());
    gQVNoUserInterface = false;
}
