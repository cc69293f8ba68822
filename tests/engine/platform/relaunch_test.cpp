// The single-instance hand-over's pid-file names, record layout and hand-over arguments.
#include "engine/platform/relaunch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Pins down the hand-over record's field offsets, the pid-file names built from a record and the
// splitting of argument text.
TEST(RelaunchTest, RecordLayoutAndPidFileNames) {
    EXPECT_EQ(offsetof(QVInstanceRecord, application), 16u);
    EXPECT_EQ(offsetof(QVInstanceRecord, time), 32u);
    EXPECT_EQ(offsetof(QVInstanceRecord, process_id), 36u);
    EXPECT_EQ(offsetof(QVInstanceRecord, window), 40u);
    EXPECT_EQ(offsetof(QVInstanceRecord, process), 48u);
    // The time, 99, appears in neither file name.
    QVInstanceRecord record = {{0x1, 0xABCDEF01, 0x10, 0}, {0xFFFFFFFF, 2, 3, 4}, 99, 0x4D2, 7, 0};
    EXPECT_EQ(QVRelaunchPidFileName(record),
              "._00000001abcdef010000001000000000ffffffff000000020000000300000004_000004d2.pid");
    // Eight question marks replace the process id, so the pattern fits any process with the same
    // two ids.
    EXPECT_EQ(QVRelaunchPidFilePattern(record),
              "._00000001abcdef010000001000000000ffffffff000000020000000300000004_????????.pid");
}

TEST(RelaunchTest, HandOverArguments) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> arguments;
    };
    // Quotes group only at an argument's start: a"b"c keeps them. An empty pair yields no
    // argument, and an unclosed run goes to the end.
    const Case cases[] = {
        {u"", {}},
        {u"  one  two\tthree ", {u"one", u"two", u"three"}},
        {u"\"with blanks\" plain", {u"with blanks", u"plain"}},
        {u"C:\\Users\\a\\file.txt", {u"C:/Users/a/file.txt"}},
        {u"\"\" \"unclosed run", {u"unclosed run"}},
        {u"a\"b\"c", {u"a\"b\"c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVRelaunchSplitArguments(c.text), c.arguments);
}

}  // namespace
