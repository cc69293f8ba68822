// The file, stream, system and date modules against the system itself: what python3 reads
// and reports is the reference for files, error texts and clocks.
#if !defined(_WIN32)
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/stream.h"
#include "foundation/system/system.h"
#include "tests/vm/routine_kit.h"
#include "vm/modules/system.h"

namespace {

// What the python3 program prints, its last line feed removed.
std::string Python(const std::string& program) {
    // The shell receives the program between single quotes, so the program itself must not contain
    // one. The callers write their Python strings with double quotes for this reason.
    std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "no python3";
    std::string out;
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    // One line feed at most is removed, the one that print adds. Other output stays as it is, so
    // the result can be compared directly with a routine's text.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class SystemModules : public RoutineTest {
protected:
    void SetUp() override {
        RoutineTest::SetUp();
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/zq-system-modules-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + folder_ + "'";
        // The folder is removed before the base class is torn down, the reverse of the order in
        // SetUp, and a failed removal fails the test.
        EXPECT_EQ(std::system(command.c_str()), 0);
        RoutineTest::TearDown();
    }
    std::string In(const std::string& name) const { return folder_ + "/" + name; }
    std::string File(const char* routine, std::vector<QVTestArgument> arguments) {
        return CallRoutine("com.tessaly.file", routine, std::move(arguments));
    }

    std::string folder_;
};

TEST_F(SystemModules, ContentsReadBackByteForByte) {
    // The length is given because the first byte is zero; built from the literal alone the string
    // would end there and be empty.
    std::string bytes("\x00\x01\xff\r\nabc", 8);
    EXPECT_EQ(File("QVFileExecSetContents", {D(bytes), S(In("f"))}), "");
    EXPECT_EQ(Python("print(open(\"" + In("f") + "\", \"rb\").read().hex())"), "0001ff0d0a616263");
    EXPECT_EQ(File("QVFileExecGetContents", {S(In("f"))}), "Contents=<00 01 ff 0d 0a 61 62 63>");
    // A shorter write replaces the file entirely; zero bytes leave it empty.
    EXPECT_EQ(File("QVFileExecSetContents", {D("z"), S(In("f"))}), "");
    // The letter z is 7a in hex, so any byte left over from the longer first write would show
    // after it.
    EXPECT_EQ(Python("print(open(\"" + In("f") + "\", \"rb\").read().hex())"), "7a");
    EXPECT_EQ(File("QVFileExecSetContents", {D(""), S(In("f"))}), "");
    EXPECT_EQ(Python("import os; print(os.path.getsize(\"" + In("f") + "\"))"), "0");
    EXPECT_EQ(File("QVFileExecGetContents", {S(In("f"))}), "Contents=<>");
}

TEST_F(SystemModules, ErrorsCarryTheSystemsText) {
    std::string enoent = Python("import os; print(os.strerror(2))");
    std::string eexist = Python("import os; print(os.strerror(17))");
    // This number differs between systems, so it is looked up by name, while 2 and 17 are written
    // out for a missing file and an existing one.
    std::string enotempty = Python("import os, errno; print(os.strerror(errno.ENOTEMPTY))");
    std::string missing = In("missing");
    struct Case {
        const char* routine;
        std::vector<QVTestArgument> arguments;
        std::string expected;
    };
    // The directory d and the file inside it serve several cases: creating d again finds it there,
    // deleting it finds it not empty, and listing d/x finds a file where a directory is wanted.
    ASSERT_EQ(File("QVFileExecCreateDirectory", {S(In("d"))}), "");
    ASSERT_EQ(File("QVFileExecSetContents", {D("x"), S(In("d/x"))}), "");
    std::vector<Case> cases = {
        {"QVFileExecGetContents",
         {S(missing)},
         "error: Failed to open file '" + missing + "': " + enoent},
        {"QVFileExecDeleteFile",
         {S(missing)},
         "error: Failed to delete file " + missing + ": " + enoent},
        {"QVFileExecCreateDirectory",
         {S(In("d"))},
         "error: Failed to create directory " + In("d") + ": " + eexist},
        {"QVFileExecCreateDirectory",
         {S(In("no/d"))},
         "error: Failed to create directory " + In("no/d") + ": " + enoent},
        {"QVFileExecDeleteDirectory",
         {S(In("d"))},
         "error: Failed to delete directory " + In("d") + ": " + enotempty},
        {"QVFileExecGetDirectoryEntries",
         {S(missing)},
         "error: Failed to get entries of directory " + missing + ": " + enoent},
        {"QVFileExecGetDirectoryEntries",
         {S(In("d/x"))},
         "error: Failed to get entries of directory " + In("d/x") + ": " + In("d/x") +
             " is not a directory"},
        {"QVFileExecGetContents",
         {S("a\\b")},
         "error: No valid native path representation for path 'a\\b'"},
        {"QVFileExecSetContents",
         {D("x"), S("")},
         "error: No valid native path representation for path ''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(File(c.routine, c.arguments), c.expected) << c.routine;
    // The last system error is the file operation's, and reset leaves no text.
    EXPECT_EQ(File("QVFileExecGetContents", {S(missing)}).rfind("error:", 0), 0u);
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemEvalErrorCode", {}), "Code=2");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemEvalErrorDescription", {}),
              "Platform=\"" + enoent + "\"");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSErrorReset", {}), "");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemEvalErrorCode", {}), "Code=0");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemEvalErrorDescription", {}),
              "Platform=\"\"");
}

TEST_F(SystemModules, DirectoriesAndListings) {
    EXPECT_EQ(File("QVFileExecGetDirectoryEntries", {S(folder_)}), "Entries=[]");
    // The names cover a hidden file and one with a space. Each file holds its own name as
    // contents, which this test does not read back.
    for (const char* name : {"b", "a", ".hidden", "c d"})
        ASSERT_EQ(File("QVFileExecSetContents", {D(name), S(In(name))}), "");
    ASSERT_EQ(File("QVFileExecCreateDirectory", {S(In("sub"))}), "");
    std::string listed = File("QVFileExecGetDirectoryEntries", {S(folder_)});
    // The system's order, the same as python3 sees.
    std::string expected = Python(
        "import os; print(\"Entries=[\" + \",\".join(\"\\\"\" + n + "
        "\"\\\"\" for n in os.listdir(\"" +
        folder_ + "\")) + \"]\")");
    // Neither list is sorted, so this also checks that the routine leaves the system's order
    // alone. It depends on nothing changing in the folder between the two readings.
    EXPECT_EQ(listed, expected);
    // The quotes are part of the search, so an entry named just "." is found while .hidden does
    // not match.
    EXPECT_EQ(listed.find("\".\""), std::string::npos);
    EXPECT_EQ(File("QVFileExecDeleteDirectory", {S(In("sub"))}), "");
    EXPECT_EQ(File("QVFileExecDeleteFile", {S(In("a"))}), "");
    EXPECT_EQ(Python("import os; print(\"|\".join(sorted(os.listdir(\"" + folder_ + "\"))))"),
              ".hidden|b|c d");
}

// A write that cannot replace its target leaves the target and no temporary file behind.
TEST_F(SystemModules, AFailedWriteLeavesTheOldFile) {
    ASSERT_EQ(File("QVFileExecCreateDirectory", {S(In("t"))}), "");
    ASSERT_EQ(File("QVFileExecSetContents", {D("old"), S(In("t/inner"))}), "");
    // The target is a directory that is not empty, so a file cannot be renamed over it. The
    // failure thus comes at the last step, after the new contents were written to another file.
    std::string outcome = File("QVFileExecSetContents", {D("new"), S(In("t"))});
    // The name of the temporary file is not known to the test, so the text before it and the text
    // after it are checked apart.
    EXPECT_EQ(outcome.rfind("error: Failed to rename file '", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("' to '" + In("t") + "': "), std::string::npos) << outcome;
    // The folder must hold t and nothing else; a temporary file left behind would appear here as a
    // second name.
    EXPECT_EQ(Python("import os; print(\"|\".join(os.listdir(\"" + folder_ + "\")))"), "t");
    EXPECT_EQ(Python("print(open(\"" + In("t/inner") + "\").read())"), "old");
}

TEST_F(SystemModules, SystemNamesAndTheCommandLine) {
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetOperatingSystem", {}),
              "Platform=\"linux\"");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetArchitecture", {}),
              "Platform=\"" + Python("import platform; print(platform.machine())") + "\"");
    const char* line[] = {"zq-tool", "one", "two words"};
    // The count includes the command name, so three entries give one name and two arguments. The
    // space in the last one must not split it.
    ASSERT_TRUE(QVSCommandLineCapture(3, line));
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetCommandName", {}),
              "Platform=\"zq-tool\"");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetCommandArguments", {}),
              "CommandArguments=[\"one\",\"two words\"]");
    // Capturing an empty line replaces the earlier one, so later readers in this process do not
    // see zq-tool.
    ASSERT_TRUE(QVSCommandLineCapture(0, nullptr));
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetCommandName", {}), "Platform=\"\"");
    EXPECT_EQ(CallRoutine("com.tessaly.system", "QVSystemExecGetCommandArguments", {}),
              "CommandArguments=[]");
}

// The engine exports no "exit": quitting from builder code fails to bind.
TEST_F(SystemModules, QuittingFailsToBind) {
    // Both routines fail when their foreign handler is bound, before anything could end the
    // process, so the test carries on and can read the error.
    for (auto [routine, arguments] :
         std::vector<std::pair<const char*, std::vector<QVTestArgument>>>{
             {"QVSystemExecQuit", {}}, {"QVSystemExecQuitWithStatus", {I(3)}}})
        EXPECT_EQ(CallRoutine("com.tessaly.system", routine, arguments),
                  "error: Unable to bind foreign handler com.tessaly.system.__Exit")
            << routine;
}

class DateModules : public RoutineTest {
protected:
    void SetUp() override {
        RoutineTest::SetUp();
        const char* zone = std::getenv("TZ");
        had_zone_ = zone != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable. The flag keeps an unset zone apart from one set to nothing.
        if (had_zone_) saved_zone_ = zone;
    }
    void TearDown() override {
        if (had_zone_)
            setenv("TZ", saved_zone_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it read earlier, so it is told to read the variable again.
        tzset();
        RoutineTest::TearDown();
    }
    // The date list and python3's reading of the same moment, up to the minute; a reading that
    // straddles a minute is taken again.
    void Compare(const char* routine, const char* conversion, const char* offset) {
        // Year, month, day, hour and minute are printed; the seconds are left out because they
        // move between the readings. The comma after the minute matters: without it minute 4 would
        // also match the start of 45.
        std::string program = std::string("import time; t = time.") + conversion +
                              "(); print(\"rDateTime=[%d,%d,%d,%d,%d,\" % t[:5])";
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string before = Python(program);
            std::string listed = CallRoutine("com.tessaly.date", routine, {});
            std::string after = Python(program);
            // Equal readings on both sides prove that the routine ran within that same minute.
            // Otherwise the round is thrown away, up to three times.
            if (before != after) continue;
            ASSERT_EQ(listed.rfind(before, 0), 0u) << listed << " against " << before;
            // The offset is the last item of the list, so the text after the last comma is the
            // offset and the closing bracket, such as "-3600]".
            EXPECT_EQ(listed.substr(listed.rfind(',') + 1), std::string(offset) + "]");
            return;
        }
        FAIL() << "the minute kept changing";
    }

    bool had_zone_ = false;
    std::string saved_zone_;
};

TEST_F(DateModules, LocalAndUniversalDatesFollowTheZone) {
    struct Case {
        const char* zone;
        const char* offset;  // python3's time.timezone under the zone
    };
    for (const Case& c : {Case{"Europe/Paris", "-3600"}, Case{"UTC", "0"}}) {
        // The variable acts on the routine in this process and on python3, which inherits it, so
        // both read the same zone.
        setenv("TZ", c.zone, 1);
        // Python's time.timezone counts seconds west of UTC without summer time, so Paris gives
        // -3600 all year. The check stops the test if the zone is not known on this system.
        ASSERT_EQ(Python("import time; print(time.timezone)"), c.offset) << c.zone;
        Compare("QVDateExecGetLocalDate", "localtime", c.offset);
        Compare("QVDateExecGetUniversalDate", "gmtime", "0");
    }
}

TEST_F(DateModules, UniversalTimeLiesBetweenTwoReadings) {
    // repr prints enough digits to read back the same double, so the text form adds no error to
    // the bounds.
    double before = std::stod(Python("import time; print(repr(time.time()))"));
    double seconds = 0;
    QVDateExecGetUniversalTime(&seconds);
    double after = std::stod(Python("import time; print(repr(time.time()))"));
    // Kept to the millisecond: it may fall up to one below a finer reading.
    EXPECT_GE(seconds, before - 0.001);
    EXPECT_LE(seconds, after);
    double milliseconds = seconds * 1000;
    // Adding a half and cutting off rounds to the nearest whole millisecond. The small tolerance
    // is for the double: near 1.7e9 seconds neighbouring values lie about 0.0000002 apart, which
    // the factor of 1000 enlarges.
    EXPECT_NEAR(milliseconds, double(int64_t(milliseconds + 0.5)), 0.01);
    EXPECT_EQ(
        CallRoutine("com.tessaly.date", "QVDateExecGetUniversalTime", {}).rfind("rSeconds=", 0),
        0u);
}

TEST_F(SystemModules, StandardErrorReachesAPipeAtOnce) {
    // One pipe carries the byte from the child and the other tells the child that it may end, so
    // the byte must arrive while the writer is still running.
    int output[2], go[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Standard error is pointed at the pipe before the stream is first asked for in the child.
        dup2(output[1], 2);
        close(output[0]);
        close(go[1]);
        QVValueRef stream = nullptr;
        QVStreamExecGetStandardError(&stream);
        QVDataRef byte = nullptr;
        // The exit codes keep the failures apart: 2 for no stream or data, 3 for no signal from
        // the parent. _exit also skips the flushing that a normal exit does, so a byte held in a
        // buffer would not slip out at the end.
        if (stream == nullptr || !QVDataCreateWithBytes("!", 1, byte)) _exit(2);
        QVStreamExecWriteToStream(byte, stream);
        // Waits for the reader, who must have had the byte already.
        char signal;
        _exit(read(go[0], &signal, 1) == 1 ? 0 : 3);
    }
    // The parent gives up its copy of the write end, so if the child dies early the pipe reports
    // its end and the wait does not last the full 20 seconds.
    close(output[1]);
    close(go[0]);
    pollfd ready = {output[0], POLLIN, 0};
    // A guard against a hang, not a measurement.
    ASSERT_EQ(poll(&ready, 1, 20000), 1) << "the byte did not arrive before the writer ended";
    char got = 0;
    EXPECT_EQ(read(output[0], &got, 1), 1);
    EXPECT_EQ(got, '!');
    // Sent after the byte was read, this lets the child's own read return 1 and the child exit
    // with 0.
    EXPECT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(output[0]);
    close(go[1]);
}

TEST_F(SystemModules, OnlyWritableStreamsTakeData) {
    QVValueRef output = nullptr;
    QVStreamExecGetStandardOutput(&output);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(QVStreamIsWritable(static_cast<QVStreamRef>(output)));
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes("x", 1, data));
    // Builder code holding nothing where a stream belongs.
    QVStreamExecWriteToStream(data, kQVNull);
    // The result of the write is not looked at here; the refusal shows in the pending error.
    EXPECT_EQ(PendingMessage(), "stream is not writable");
    QVValueRelease(data);
    QVValueRelease(output);
}

}  // namespace
#endif
