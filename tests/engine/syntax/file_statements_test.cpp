// open, close, read, write, seek and kill: every form's parse and its errors, and runs over real
// files and child processes in a folder of their own.
#include <gtest/gtest.h>

#include "temp_folder_fixture.h"

namespace {

// The path of the file "f" quoted, in place of every "@".
class FileStatementTest : public TempFolderTest {
protected:
    // The path goes in with its own quotes, so "open file @" becomes a statement with a complete
    // string expression. A script passed through here can't contain an "@" meant literally, and
    // one that names some other file writes that name's quotes itself.
    std::string With(const std::string& lines) const {
        std::string out;
        // Both arms of the conditional must be strings, so a copied character is wrapped in a
        // string of length one.
        for (char c : lines)
            out += c == '@' ? "\"" + Path("f") + "\"" : std::string(1, c);
        return out;
    }
};

// The codes tell an absent word from an unknown one. After for "utf8", nothing more gives 263 and
// "sideways" gives 260; after read from file "x", nothing more gives 310 and "sideways" gives 312.
// Code that handles both situations in one branch would lose that distinction and fail here.
TEST_F(FileStatementTest, ParseErrors) {
    const Case cases[] = {
        {" open", "parse 264\n"},
        {" open file \"x\" for \"utf8\"", "parse 263\n"},
        {" open file \"x\" for \"utf8\" sideways", "parse 260\n"},
        {" open file \"x\" for \"utf8\" binary read", "parse 547\n"},
        {" open file \"x\" for text", "parse 263\n"},
        {" open file \"x\" for text banana", "parse 260\n"},
        {" open socket \"h:1\" with message \"m\" with trust", "parse 259\n"},
        {" open socket \"h:1\" with verification for hostess \"h\"", "parse 551\n"},
        {" open socket \"h:1\" without trust", "parse 259\n"},
        {" read \"x\"", "parse 311\n"},
        {" read from", "parse 313\n"},
        {" read from nowhere \"x\" for 1", "parse 309\n"},
        {" read from file \"x\"", "parse 310\n"},
        {" read from file \"x\" sideways 1", "parse 312\n"},
        {" write \"x\"", "parse 457\n"},
        {" write \"x\" to", "parse 458\n"},
        {" write \"x\" to nowhere", "parse 456\n"},
        {" seek", "parse 362\n"},
        {" seek past 1 in file \"x\"", "parse 357\n"},
        {" seek to 1 file \"x\"", "parse 361\n"},
        {" seek to 1 in", "parse 363\n"},
        {" seek to 1 in process \"x\"", "parse 359\n"},
        {" kill 9 \"x\"", "parse 211\n"},
        {" close", "parse 52\n"},
    };
    // The outcome is the parse error alone, so no statement runs and names such as "x" and "h:1"
    // need not exist.
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // Every other form parses (what it runs is another layer's for printing and sockets).
    const char* forms[] = {
        " open printing with dialog as sheet",
        " open printing to pdf \"out.pdf\" with options tArray",
        " open secure socket to \"h:1\" with message \"m\" with verification for host \"h\"",
        " open datagram socket from \"0.0.0.0:2\" to \"h:1\" without verification",
        " open elevated process \"p\" for binary update",
        " open driver \"d\" for \"utf16le\" text write",
        " read from socket \"s\" with message \"m\"",
        " read from file \"f\" at -5 until eof in 5 seconds",
        " read from process \"p\" until not message",
        " read from stdin for 3 lines in 10 milliseconds",
        " write \"x\" to socket \"s\" with message \"m\"",
        " write \"1,2\" to file \"f\" at 0 as int4",
        " write \"x\" to stdout",
        " seek relative -10 in file \"f\"",
        " kill process \"p\"",
        " close printing",
        " close file \"f\"",
    };
    // These are parsed but not run, so they may name sockets, drivers and printers that the test
    // does not set up. On failure the form is printed with the parse errors it collected.
    for (const char* form : forms)
        EXPECT_TRUE(Parses(form)) << form << ErrorText(*gQVParseErrors);
}

// Opening a missing file, using a file in the wrong mode or reading past the end does not stop the
// script. Each leaves a text in the result, which is why the scripts put "it" and the result on
// either side of a "|".
TEST_F(FileStatementTest, OpensReadsWritesAndCloses) {
    // Nineteen bytes with three kinds of line ending. "two" starts at offset 5 and is read with
    // "at 6", so positions in a read count from 1. "at -4" counts back from the end to offset 15,
    // where "four" starts, and "at 0" names no byte and gives the seeking error.
    Make("f", "one\r\ntwo\rthree\nfour");
    // In the first case "for 3" takes "one" and stops before the CR LF. "until return" then yields
    // a single return, because the pair is read as one character and the terminator is kept in
    // "it". "2 words" likewise keeps the return after "two".
    const Case cases[] = {
        // Reading with units, sentinels and positions; CR LF and lone CR end lines.
        {" open file @ for read\n read from file @ for 3\n put it & \"|\" & the result\n"
         " read from file @ until return\n put it & \"|\" & the result",
         "one|\n\n|\n"},
        {" open file @ for read\n read from file @ for 2 lines\n put it & \"|\" & the result\n"
         " read from file @ for 1 line\n put it",
         "one\ntwo\n|\nthree\n\n"},
        {" open file @ for read\n read from file @ at 6 for 3 chars\n put it\n"
         " read from file @ at -4 until eof\n put it & \"|\" & the result",
         "two\nfour|eof\n"},
        {" open file @ for read\n read from file @ at 0 for 1\n put the result",
         "error seeking in file\n"},
        {" open file @ for read\n read from file @ for 2 words\n put it & \"|\"", "one\ntwo\n|\n"},
        {" open file @ for read\n read from file @ for 99\n put the result", "eof\n"},
        {" open file @ for write\n read from file @ for 1\n put the result",
         "file is not open for read\n"},
        {" open file @ for read\n write \"x\" to file @\n put the result",
         "file is not open for write\n"},
        {" read from file \"nowhere\" for 1\n put the result", "file is not open\n"},
        {" open file \"/no/such/folder/x\" for read\n put the result", "can't open that file\n"},
    };
    // Order matters: the cases that compare the file's text come before the one that opens it for
    // write, since that mode empties the file. Those after it look only at the result.
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(With(c.lines)), c.outcome) << c.lines;
        // Most cases leave their file open and the next opens the same path. Closing in between
        // gives each case its own mode and a read position at the start.
        QVOpenFilesClose();
    }
    // The same name opened twice keeps one entry.
    EXPECT_EQ(Outcome(With(" open file @ for read\n open file @ for read\n put the openFiles\n"
                           " close file @\n put the openFiles & \"|\" & the result\n close file @\n"
                           " put the result")),
              Path("f") + "\n|\nfile is not open\n");
}

TEST_F(FileStatementTest, WritesAtOffsetsAndSeeks) {
    // Each digit equals its own offset, so a misplaced read or write can be seen directly in the
    // text.
    Make("f", "0123456789");
    // Offsets in write and seek count from 0, unlike those in a read. "ab" covers bytes 1 and 2,
    // and "Z" goes to offset 10. From 2 the read takes "b3" and stops at 4; three back is 1, where
    // "a" stands. A read at the end gives only "eof" in the result.
    EXPECT_EQ(Outcome(With(" open file @ for update\n write \"ab\" to file @ at 1\n"
                           " write \"Z\" to file @ at eof\n seek to 2 in file @\n"
                           " read from file @ for 2\n put it\n seek relative -3 in file @\n"
                           " read from file @ for 1\n put it\n seek to eof in file @\n"
                           " read from file @ for 1\n put the result\n close file @")),
              "b3\na\neof\n");
    // Update mode keeps what was there: "ab" replaced two digits without shifting the others, and
    // the file grew only by the "Z".
    EXPECT_EQ(Bytes("f"), "0ab3456789Z");
    // Append starts after the eleven bytes already present, with no seek. The script has no close
    // of its own before the bytes are compared.
    EXPECT_EQ(Outcome(With(" open file @ for append\n write \"!\" & return & \"?\" to file @")),
              "");
    // Text goes out with the system's own line endings.
#ifdef _WIN32
    EXPECT_EQ(Bytes("f"), "0ab3456789Z!\r\n?");
#else
    EXPECT_EQ(Bytes("f"), "0ab3456789Z!\n?");
#endif
    // Seeking in a file that is not open raises an error, whereas reading from one only sets the
    // result.
    EXPECT_EQ(Outcome(" seek to 1 in file \"nowhere\""), "error 523\n");
    EXPECT_EQ(Outcome(With(" open file @ for read\n seek to \"x\" in file @")), "error 522\n");
}

TEST_F(FileStatementTest, BinaryUnitsAndEncodings) {
    // The length is given because the bytes contain NULs; a string built from the literal alone
    // would end before its first byte.
    Make("f", std::string("\x00\x01\x00\x02\x00\x03", 6));
    // Binary integers are read in host order: on a little-endian machine the bytes 00 01 are
    // 0x0100, or 256, and the next pairs give 512 and 768. Several units come back as one comma
    // list.
    EXPECT_EQ(Outcome(With(" open file @ for binary read\n read from file @ for 3 int2\n put it")),
              "256,512,768\n");
    QVOpenFilesClose();
    // Written big-endian in full: 64-bit values survive a round trip in host order only
    // when read back as bytes.
    EXPECT_EQ(Outcome(With(" open file @ for binary write\n write \"1\" to file @ as int2\n"
                           " write \"-2,1099511627776\" to file @ as int8\n close file @")),
              "");
    // Two bytes for the int2, then eight for each item of the comma list. 1099511627776 is 2 to
    // the power 40, so its 01 stands in the third byte; a value cut to 32 bits would leave only
    // zeros.
    EXPECT_EQ(Bytes("f"), std::string("\x00\x01"
                                      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"
                                      "\x00\x00\x01\x00\x00\x00\x00\x00",
                                      18));
    // The same two int8 values as above, now in little-endian order, followed by the four bytes of
    // the IEEE single 1.0 (0x3F800000).
    Make("f", std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x01\x00\x00"
                          "\x00\x00\x80\x3F",
                          20));
    // The second read continues at byte 16, where the two int8 units ended, and the real is shown
    // with six decimals.
    EXPECT_EQ(Outcome(With(" open file @ for binary read\n read from file @ for 2 int8\n"
                           " put it\n read from file @ for 1 real4\n put it")),
              "-2,1099511627776\n1.000000\n");
    QVOpenFilesClose();
    // A list item that is not a number raises an error instead of setting the result.
    EXPECT_EQ(Outcome(With(" open file @ for binary write\n write \"1,x\" to file @ as int1")),
              "error 222\n");
    QVOpenFilesClose();
    // Text in each encoding; a byte-order mark decides when no encoding is given.
    Make("f", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    // The mark EF BB BF selects UTF-8 and is not counted as a character: the two chars read are C3
    // A9, which is code point 233, and "t".
    EXPECT_EQ(Outcome(With(" open file @ for read\n read from file @ for 2 chars\n"
                           " put it is (numToCodepoint(233) & \"t\")")),
              "true\n");
    QVOpenFilesClose();
    // Five-byte forms and overlong forms are not characters.
    Make("f",
         "\xF8\x88\x80\x80\x80"
         "a\xC0\x80");
    // Each malformed sequence becomes one replacement character, 65533, however many bytes it has:
    // five bytes give the first, "a" stays, and C0 80 gives the third. The literal above is split
    // before "a" because "a" is a hex digit and would otherwise join the escape.
    EXPECT_EQ(Outcome(With(" open file @ for \"UTF-8\" read\n read from file @ for 3 codepoints\n"
                           " put codepointToNum(codepoint 1 of it) & \",\" & char 2 of it & \",\""
                           " & codepointToNum(codepoint 3 of it)")),
              "65533,a,65533\n");
    QVOpenFilesClose();
    EXPECT_EQ(Outcome(With(" open file @ for \"utf-16le\" write\n write \"h\" & numToCodepoint(233)"
                           " to file @\n close file @")),
              "");
    // Two bytes for each character, low byte first, and no byte-order mark in front. The file held
    // eight bytes before, so opening it for write has also emptied it.
    EXPECT_EQ(Bytes("f"), std::string("h\x00\xE9\x00", 4));
    // The encoding is accepted with and without the hyphen after "utf". One codeunit here is two
    // bytes, 68 00.
    EXPECT_EQ(Outcome(With(" open file @ for \"utf16le\" read\n read from file @ for 1 codeunit\n"
                           " put it")),
              "h\n");
    QVOpenFilesClose();
    // "ascii" is refused with a code of its own, apart from the 842 given for a name such as
    // "klingon".
    EXPECT_EQ(Outcome(With(" open file @ for \"ascii\" read")), "error 843\n");
    EXPECT_EQ(Outcome(With(" open file @ for \"klingon\" read")), "error 842\n");
}

TEST_F(FileStatementTest, SecureModeRefuses) {
    // Both bits are set at once, so the codes show which one each statement answers to: 679 for
    // the file, 681 for processes. Even asking whether a process exists is refused.
    gQVSecureModeMask = kQVSecurityDisk | kQVSecurityProcess;
    EXPECT_EQ(Outcome(With(" open file @ for read")), "error 679\n");
    EXPECT_EQ(Outcome(" open process \"cat\""), "error 681\n");
    EXPECT_EQ(Outcome(" kill process \"cat\""), "error 681\n");
    EXPECT_EQ(Outcome(" get there is a process \"cat\""), "error 681\n");
}

#ifndef _WIN32
// A process is known by the whole command line it was opened with, arguments included, so later
// statements must repeat that text exactly, as with "sleep 2" or the variable p.
TEST_F(FileStatementTest, ProcessesRunWithoutAShell) {
    // Double quotes group an argument, while single quotes and "$" are ordinary characters, so
    // printf prints both of them. The child's error output arrives in the same stream as its
    // normal output. A read whose time limit passes before the unit is complete leaves "timed
    // out".
    const Case cases[] = {
        {" open process \"cat\" for update\n write \"ping\" & return to process \"cat\"\n"
         " read from process \"cat\" until return in 5 seconds\n put it & \"|\" & the result\n"
         " put there is a process \"cat\"\n close process \"cat\"",
         "ping\n|\ntrue\n"},
        {" open process \"cat\" for update\n open process \"cat\"\n put the result\n"
         " kill process \"cat\"\n put the result & \"|\" & there is a process \"cat\"",
         "process is already open\nprocess is already open|false\n"},
        // Quoted arguments reach the program as they are, never through a shell.
        {" put \"printf '%s|%s;' \" & quote & \"a b\" & quote & \" $HOME\" into p\n"
         " open process p for read\n read from process p until eof in 5 seconds\n put it",
         "'a b|$HOME;'\n"},
        {" put \"sh -c \" & quote & \"echo out; echo err >&2\" & quote into p\n"
         " open process p for read\n read from process p until eof in 5 seconds\n"
         " put it & the result",
         "out\nerr\neof\n"},
        {" open process \"sleep 2\" for binary read\n"
         " read from process \"sleep 2\" until empty in 0.5 seconds\n"
         " put \"[\" & it & \"]\" & the result\n kill 9 process \"sleep 2\"",
         "[]eof\n"},
        {" open process \"sleep 2\" for read\n read from process \"sleep 2\" for 1 in 1 second\n"
         " put the result\n kill process \"sleep 2\"",
         "timed out\n"},
        {" open process \"no-such-program-here\" for read\n put the result", "not opened\n"},
        {" write \"x\" to process \"cat\"\n put the result", "process is not open\n"},
        {" open process \"cat\" for read\n write \"x\" to process \"cat\"\n put the result\n"
         " kill process \"cat\"",
         "process is not open for write\n"},
        {" kill process \"not a number\"\n put the result", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
        // Several cases open "cat", and opening one that still runs only sets the result to
        // "process is already open", so no child may be carried over into the next case.
        EndProcesses();
    }
    // The character code 4 ends the child's input, and the ended child goes.
    EXPECT_EQ(Outcome(" open process \"cat\" for update\n write \"last\" & numToChar(4) to process"
                      " \"cat\"\n read from process \"cat\" until eof in 5 seconds\n put it\n"
                      " put the openProcesses"),
              "last\n\n");
}
#endif

}  // namespace
