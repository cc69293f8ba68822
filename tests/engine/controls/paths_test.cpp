// The path and url tests and the joining of a folder with a path.
#include "engine/controls/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Runs the path predicates and the join over tables of plain C strings. Make turns each input into
// an engine string, the function under test runs on it, and Plain turns a joined result back into
// a std::string that gtest can compare and print. The inputs are streamed into the checks because
// a failure inside the loop would not otherwise tell which row it came from.
class PathTest : public FoundationTest {
protected:
    // EXPECT rather than ASSERT, since gtest's fatal checks only compile in functions returning
    // void.
    static QVAutoStringRef Make(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        return string;
    }
    // Copies one native char per index, which is enough for the ASCII rows here.
    static std::string Plain(QVStringRef string) {
        std::string text;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += QVStringGetNativeCharAtIndex(string, i);
        return text;
    }
};

TEST_F(PathTest, Tests) {
    struct Case {
        const char* path;
        bool url, slash, drive, absolute, folder_end;
    };
    // In each row absolute equals slash or drive, so a URL is not absolute. A bare drive such as
    // "c:" counts as a folder end without a slash, while "ab:" does not, its colon being third.
    const Case cases[] = {
        {"http://x.org/a", true, false, false, false, false},
        {"HTTP://x", true, false, false, false, false},
        {"hTTps://x/", true, false, false, false, true},
        {"ftp://host", true, false, false, false, false},
        {"file:x", false, false, false, false, false},
        {"http:/x", false, false, false, false, false},
        {"/x", false, true, false, true, false},
        {"/", false, true, false, true, true},
        // The colon test does not look at the first character.
        {"c:x", false, false, true, true, false},
        {"1:", false, false, true, true, true},
        {"c:", false, false, true, true, true},
        {"c:/", false, false, true, true, true},
        {"ab:", false, false, false, false, false},
        {"x", false, false, false, false, false},
        {"a/b/", false, false, false, false, true},
        {"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        QVAutoStringRef path = Make(c.path);
        EXPECT_EQ(QVPathIsURL(path), c.url) << c.path;
        EXPECT_EQ(QVPathBeginsWithSlash(path), c.slash) << c.path;
        EXPECT_EQ(QVPathHasDriveColon(path), c.drive) << c.path;
        EXPECT_EQ(QVPathIsAbsolute(path), c.absolute) << c.path;
        EXPECT_EQ(QVPathIsFolderEnd(path), c.folder_end) << c.path;
    }
}

TEST_F(PathTest, Join) {
    struct Case {
        const char* folder;
        const char* path;
        const char* joined;
    };
    // An empty path adds no separator, so "a" and "" give "a", but "/" still asks for one and
    // gives "a/".
    const Case cases[] = {
        {"a", "b", "a/b"},
        {"a/", "/b", "a/b"},
        {"a", "//b", "a/b"},
        {"a", "/b", "a/b"},
        {"a/", "b", "a/b"},
        // After a folder that ends in "/" every leading slash of the path goes.
        {"a/", "///b", "a/b"},
        // After a bare drive nothing is added.
        {"c:", "b", "c:b"},
        {"c:", "/b", "c:b"},
        {"c:/x", "b", "c:/x/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"/", "/", "/"},
        {"a", "/", "a/"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef folder = Make(c.folder), path = Make(c.path), joined;
        // Fatal, because without a join there is no result for the next checks to read.
        ASSERT_TRUE(QVPathJoin(folder, path, joined.Out())) << c.folder << " + " << c.path;
        EXPECT_EQ(Plain(joined), c.joined) << c.folder << " + " << c.path;
        // Holds for the rows with an empty side too.
        EXPECT_FALSE(QVStringIsMutable(joined)) << c.folder << " + " << c.path;
    }
}

}  // namespace
