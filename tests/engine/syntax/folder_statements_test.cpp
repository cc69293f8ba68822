// create, delete, rename and launch, the folder, path, shell, registry and resource functions and
// the properties of the shell, the umask and the current folder, run in a folder of their own.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "engine/platform/platform_clients.h"
#include "engine/platform/shell.h"
#include "temp_folder_fixture.h"

namespace {

// The folder can be named in two ways because scripts need it in two places: "@" stands alone as a
// string expression, as in files(@), and "%" goes inside a string the script quotes itself, as in
// "%/d".
class FolderStatementTest : public TempFolderTest {
protected:
    // The lines with "@" replaced by the quoted folder path and "%" by the folder path.
    std::string With(const std::string& lines) const {
        std::string out;
        // Both signs are replaced wherever they occur, so a script that needs a literal "%", such
        // as the registry test's "%x%", must go to Outcome without passing through here.
        for (char c : lines) {
            if (c == '@')
                out += "\"" + Path("") + "\"";
            else if (c == '%')
                out += Path("");
            else
                out += c;
        }
        return out;
    }
};

TEST_F(FolderStatementTest, CreateParsesEveryForm) {
    // Code 67 covers a word that can't follow where it stands as well as a clause the form does
    // not take: "script stack" lacks its "only", and a script only stack accepts no "in card 1".
    const Case cases[] = {
        {" create", "parse 71\n"},
        {" create folder", "parse 69\n"},
        {" create alias \"x\"", "parse 68\n"},
        {" create widget \"w\"", "parse 67\n"},
        {" create script only stack \"s\" in card 1", "parse 67\n"},
        {" create script stack \"s\"", "parse 67\n"},
        {" create line \"x\"", "parse 67\n"},
        {" rename \"a\"", "parse 318\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // A missing operand: the expression parser's own code, then the statement's.
    EXPECT_TRUE(FailsWith(" create alias \"x\" to", "66"));
    EXPECT_TRUE(FailsWith(" launch", "212"));
    const char* forms[] = {
        " create invisible button \"b\" in card 1",
        " new stack \"s\" with group 1",
        " create card",
        " create widget \"w\" as \"com.example.clock\" in card 1",
        " create script only stack \"s\"",
        " create alias \"a\" to file \"b\"",
        " create directory \"d\"",
        " launch url \"http://x\" in widget 1",
        " launch \"doc.txt\" with \"editor\"",
        " launch document \"doc.txt\"",
        " rename folder \"a\" to \"b\"",
    };
    // Only the parse is checked, so the cards, widgets, files and applications named here need not
    // exist.
    for (const char* form : forms)
        EXPECT_TRUE(Parses(form)) << form << ErrorText(*gQVParseErrors);
}

// Creating, renaming and deleting report failure through the result and let the script go on. On
// success the result is empty, so "the result & there is a folder" puts just "true".
TEST_F(FolderStatementTest, CreatesRenamesAndDeletes) {
    Make("f", "text");
    // The cases build on each other and must keep their order: the first makes "d", the second
    // renames it to "e", the third deletes "e". The second half of each of these scripts repeats
    // the action or aims at a missing item to get the failure text.
    const Case cases[] = {
        {" create folder \"%/d\"\n put the result & there is a folder \"%/d\"\n"
         " create folder \"%/d\"\n put the result",
         "true\ncan't create that directory\n"},
        {" rename \"%/d\" to \"%/e\"\n put the result & there is a folder \"%/e\"\n"
         " rename \"%/nothing\" to \"%/x\"\n put the result",
         "true\ncan't rename file\n"},
        {" delete folder \"%/e\"\n put the result & there is no folder \"%/e\"\n"
         " delete file \"%/nothing\"\n put the result",
         "true\ncan't delete that file\n"},
        // An open file is closed before it goes.
        {" open file \"%/f\" for read\n delete file \"%/f\"\n put the openFiles & the result &"
         " there is a file \"%/f\"",
         "false\n"},
        {" create folder \"/no/such/place/d\"\n put the result", "can't create that directory\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(With(c.lines)), c.outcome) << c.lines;
#ifndef _WIN32
    Make("g", "g");
    // aliasReference gives the target of a link and empty for an ordinary file. The last statement
    // shows that an existing link is not replaced: the alias is refused and the result says so.
    EXPECT_EQ(Outcome(With(" create alias \"%/link\" to file \"%/g\"\n put the result &"
                           " aliasReference(\"%/link\")\n put aliasReference(\"%/g\")\n"
                           " create alias \"%/link\" to \"%/g\"\n put the result")),
              Path("g") + "\n\ncan't create that alias\n");
#endif
}

// The plain list gives names as they are, one to a line, while the detailed list separates items
// with commas and therefore has to encode the names.
TEST_F(FolderStatementTest, ListsFilesAndFolders) {
    // The comma in the name would split the first item of a detailed line if it were not encoded,
    // and the five bytes give the size item a known value.
    Make("a,b", "12345");
    Make(std::string("caf\xC3\xA9"), "");
    std::filesystem::create_directories(folder_ / "sub");
    // The folder "sub" is absent here, and the comma in "a,b" is left as it is.
    EXPECT_EQ(Outcome(With(" put files(@)")), std::string("a,b\ncaf\xC3\xA9\n"));
    // The parent entry ".." comes first, and the two files are left out.
    EXPECT_EQ(Outcome(With(" put folders(@)")), "..\nsub\n");
    // An unknown kind of list raises an error, with separate codes for files and folders.
    EXPECT_EQ(Outcome(With(" put files(@, \"sideways\")")), "error 905\n");
    EXPECT_EQ(Outcome(With(" put folders(@, \"sideways\")")), "error 906\n");
#ifndef _WIN32
    struct stat info;
    // An assertion that ends the test, since the expected line below is built from these values
    // and info would otherwise be uninitialised.
    ASSERT_EQ(stat((folder_ / "a,b").c_str(), &info), 0);
    char line[256];
    // "%%" prints one percent sign, so the name becomes "a%2Cb". Size, then the change,
    // modification and access times follow, with empty items kept in their places. The mask leaves
    // the permission bits alone: a regular file of mode 0100644 ends in "644,". The casts match
    // the format whatever the width of the time type.
    std::snprintf(line, sizeof line, "a%%2Cb,5,,%lld,%lld,%lld,,,,%03o,", (long long)info.st_ctime,
                  (long long)info.st_mtime, (long long)info.st_atime,
                  unsigned(info.st_mode & 0777));
    // The accented letter shows the difference between the two kinds: "detailed" encodes it as the
    // single byte E9, "detailed-utf8" as its two UTF-8 bytes C3 A9.
    std::string lines =
        Outcome(With(" put line 1 of files(@, \"detailed\") & return &"
                     " item 1 of line 2 of files(@, \"detailed\") & return &"
                     " item 1 of line 2 of files(@, \"detailed-utf8\")"));
    EXPECT_EQ(lines, std::string(line) + "\ncaf%E9\ncaf%C3%A9\n");
    // The detailed files of the current folder, as the property says.
    EXPECT_EQ(Outcome(With(" set the defaultFolder to @\n put the result & line 1 of the detailed"
                           " files\n put the folders")),
              std::string(line) + "\n..\nsub\n");
#endif
}

TEST_F(FolderStatementTest, PathsAndSpecialFolders) {
    // A lookup that fails gives empty and puts its reason in the result, so the text stands after
    // the "|"; one that succeeds leaves nothing there. tempName gives the name of a file that
    // already exists, not just an unused name.
    const Case cases[] = {
        {" put specialFolderPath(\"nowhere\") & \"|\" & the result", "|folder not found\n"},
        {" put (specialFolderPath(\"temporary\") is empty) & \"|\" & the result", "false|\n"},
        {" put the temporary folder is empty", "false\n"},
        {" put longFilePath(\"/no/such/file\") & \"|\" & the result", "|can't get\n"},
        {" put shortFilePath(\"/no/such/file\") & \"|\" & the result", "|can't get\n"},
        {" put there is a file tempName()", "true\n"},
        {" put processId() > 0", "true\n"},
        {" put the diskSpace > 0", "true\n"},
        {" set the defaultFolder to \"/no/such/folder\"\n put the result",
         "can't open directory\n"},
        {" put getResources(\"x\") & \"|\" & the result", "|not supported\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // The script adds a slash to the folder path, and the answer must come back without one at its
    // end, hence the expected path less its last character.
    EXPECT_EQ(Outcome(With(" put longFilePath(@ & \"/\")")),
              Path("").substr(0, Path("").size() - 1) + "\n");
#ifndef _WIN32
    EXPECT_EQ(Outcome(" put the drives"), "/\n");
    // The property is written and read in decimal: 18 is octal 022. The permissions in a detailed
    // file line are octal.
    EXPECT_EQ(Outcome(" set the umask to 18\n put the umask"), "18\n");
    EXPECT_EQ(Outcome(" put queryRegistry(\"HKEY_CURRENT_USER\\x\", t) & \"|\" & the result"),
              "|not supported\n");
#endif
}

#ifndef _WIN32
TEST_F(FolderStatementTest, ShellAndLaunch) {
    // The cases below depend on this shell, so the test ends here if it can't be set.
    ASSERT_EQ(Outcome(" set the shellCommand to \"/bin/sh\"\n put the shellCommand"), "/bin/sh\n");
    // Output and error output come back together, and CR LF becomes one return. The exit status is
    // put in the result only when it is not zero: "exit 3" gives "a", return, "b|3". A launch that
    // fails sets the result and raises no error.
    const Case cases[] = {
        {" put shell(\"echo hi; echo there >&2\") & \"|\" & the result", "hi\nthere\n|\n"},
        {" put shell(\"printf 'a\\r\\nb'; exit 3\") & \"|\" & the result", "a\nb|3\n"},
        {" launch url \"http://example.invalid/a b\"\n put the result", "no association\n"},
        {" launch \"/no/such/application\"\n put the result", "not opened\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // An empty shell command and one that names no program end in the same error.
    EXPECT_EQ(Outcome(" set the shellCommand to empty\n get shell(\"echo\")"), "error 539\n");
    EXPECT_EQ(Outcome(" set the shellCommand to \"/no/such/shell\"\n get shell(\"echo\")"),
              "error 539\n");
    // The engine quitting during the command ends it with 538.
    class Quitting final : public QVEngineClient {
    public:
        // Keeps the client in use so that the other calls can be passed on to it; only the answer
        // of ShellWait differs.
        explicit Quitting(QVEngineClient* engine) : engine_(engine) {}
        void SetResult(const char* text) override { engine_->SetResult(text); }
        // True on the first call stands for the engine quitting, so the wait ends early and the
        // test does not last the thirty seconds of its sleep.
        bool ShellWait(double) override { return true; }
        void FontFilesChanged() override { engine_->FontFilesChanged(); }

    private:
        // Borrowed, not owned: this class does not delete it.
        QVEngineClient* engine_;
    } quitting(gQVPlatformClients.engine);
    // The real client must be captured by quitting before this line replaces it. Being declared
    // later, the scope is also destroyed first, while quitting still exists.
    QVPlatformClientScope<QVEngineClient> scope(gQVPlatformClients.engine, &quitting);
    EXPECT_EQ(Outcome(" set the shellCommand to \"/bin/sh\"\n get shell(\"sleep 30\")"),
              "error 538\n");
}
#endif

#ifdef _WIN32
// In the registry script a name ending in a backslash means the key's default value, and t
// receives the type of the value read. Setting a value to empty deletes it, so the next query
// answers "can't find key". Four characters fill a dword and eight a qword. The first deletion
// clears what an earlier run may have left.
TEST_F(FolderStatementTest, ShellAndRegistryOfWindows) {
    ASSERT_EQ(Outcome(" set the hideConsoleWindows to true\n set the shellCommand to"
                      " \"cmd.exe\"\n put shell(\"echo hi\") & \"|\" & the result"),
              "hi\n|\n");
    // As with other shells, a status other than zero becomes the result.
    EXPECT_EQ(Outcome(" get shell(\"exit 3\")\n put the result"), "3\n");
    // Every type, a key's default value, a deleted value, and a key deleted with its subkeys.
    EXPECT_EQ(Outcome(" put \"HKEY_CURRENT_USER\\Software\\ZorquineTest\\\" into k\n"
                      " get deleteRegistry(k)\n"
                      " put setRegistry(k & \"sub\\text\", \"hello\") && the result\n"
                      " put queryRegistry(k & \"sub\\text\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\path\", \"%x%\", \"expandsz\")\n"
                      " put queryRegistry(k & \"sub\\path\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\bytes\", \"abcd\", \"binary\")\n"
                      " put queryRegistry(k & \"sub\\bytes\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\number\", \"abcd\", \"dword\")\n"
                      " put queryRegistry(k & \"sub\\number\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\big\", \"abcdefgh\", \"qword\")\n"
                      " put queryRegistry(k & \"sub\\big\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\deep\\x\", \"y\")\n"
                      " put listRegistry(k & \"sub\")\n"
                      " put queryRegistry(k & \"sub\\\", t) & \"|\" & t\n"
                      " get setRegistry(k & \"sub\\text\", empty)\n"
                      " put queryRegistry(k & \"sub\\text\") & \"|\" & the result\n"
                      " put deleteRegistry(k & \"sub\") && the result\n"
                      " put listRegistry(k & \"sub\") & \"|\" & the result\n"
                      " put queryRegistry(\"HKEY_NOWHERE\\x\") & \"|\" & the result\n"
                      " put setRegistry(\"HKEY_CURRENT_USER\\x\", \"v\") && the result\n"
                      " put deleteRegistry(\"HKEY_CURRENT_USER\") && the result"),
              "true \nhello|string\n%x%|expandsz\nabcd|binary\nabcd|dword\nabcdefgh|qword\ndeep\n"
              "|none\n|can't find key\ntrue \n|bad key\n|bad key\nfalse bad key specified\n"
              "false no key\n");
}

// "/C" makes cmd end after its command, which is what lets "until eof" finish before the time
// limit. The CR LF it writes is read as one return.
TEST_F(FolderStatementTest, ProcessesOfWindows) {
    EXPECT_EQ(Outcome(" set the hideConsoleWindows to true\n"
                      " open process \"cmd /C echo hi\" for read\n"
                      " read from process \"cmd /C echo hi\" until eof in 10 seconds\n"
                      " put it & the result"),
              "hi\neof\n");
}
#endif

TEST_F(FolderStatementTest, SecureModeRefuses) {
    // With the disk bit alone, questions are refused like changes: listing files, testing for one
    // and asking for the drives all give 679.
    gQVSecureModeMask = kQVSecurityDisk;
    const Case disk[] = {
        {" get files()", "error 679\n"},
        {" create folder \"x\"", "error 679\n"},
        {" delete file \"x\"", "error 679\n"},
        {" get there is a file \"x\"", "error 679\n"},
        {" get specialFolderPath(\"home\")", "error 679\n"},
        {" get the drives", "error 679\n"},
        {" get getResources(\"x\")", "error 679\n"},
    };
    for (const Case& c : disk)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // This replaces the mask, so the disk bit is gone and the codes below come from the process
    // and registry bits. shell has its own code, 541, while launch shares 681 with the process
    // statements.
    gQVSecureModeMask = kQVSecurityProcess | kQVSecurityRegistryRead | kQVSecurityRegistryWrite;
    const Case others[] = {
        {" get shell(\"echo\")", "error 541\n"},
        {" launch url \"http://x\"", "error 681\n"},
        {" launch \"app\"", "error 681\n"},
        {" get queryRegistry(\"HKEY_CURRENT_USER\\x\")", "error 682\n"},
        {" get deleteRegistry(\"HKEY_CURRENT_USER\\x\")", "error 682\n"},
    };
    for (const Case& c : others)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

}  // namespace
