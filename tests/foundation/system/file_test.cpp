/*
 * Checks the file functions of the system layer by performing each operation through the layer and
 * confirming its effect with std::filesystem, or the other way round. Small helpers turn
 * std::string into the layer's string and data values and release them again, leaving a failure's
 * error pending for the test to inspect. Failing calls are judged by the pending error's type,
 * message and info entries, and then by what is left on disk, including temporary files. Some
 * cases depend on the platform or on the privileges of the process, and these are chosen at run
 * time.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Being a constant and not a macro, this lets the tests use a plain if, so both platforms'
// branches are compiled everywhere.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class FileTest : public SystemTest {
protected:
    ScratchFolder scratch;
};

// The caller owns the result, which is null if creation fails. EXPECT is used because ASSERT
// returns without a value and cannot stand in a function that returns one. The length is narrowed
// to 32 bits, far above the 10 MB used here.
QVDataRef NewData(const std::string& bytes) {
    QVDataRef data = nullptr;
    EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

// Builds the string from pointer and length, so NUL bytes inside the data are kept. The data stays
// owned by the caller.
std::string Bytes(QVDataRef data) {
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

bool SetContents(const std::string& path, const std::string& bytes) {
    Owned<QVStringRef> target(NewString(path));
    Owned<QVDataRef> data(NewData(bytes));
    return QVSFileSetContents(target, data);
}

// On failure r_bytes is left as it was and the layer's error stays pending.
bool GetContents(const std::string& path, std::string& r_bytes) {
    Owned<QVStringRef> source(NewString(path));
    Owned<QVDataRef> data;
    if (!QVSFileGetContents(source, data.out())) return false;
    r_bytes = Bytes(data);
    return true;
}

// A set makes the comparison independent of the order in which the system lists a folder. It also
// merges duplicates, so a test that cares about them has to check the list's length as well.
std::set<std::string> Entries(QVProperListRef list) {
    std::set<std::string> names;
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i) {
        QVValueRef entry = QVProperListFetchElementAtIndex(list, i);
        EXPECT_EQ(QVValueGetTypeCode(entry), kQVValueTypeCodeString);
        names.insert(Utf8(static_cast<QVStringRef>(entry)));
    }
    return names;
}

// Whether file permissions stop this process: a privileged one writes into read-only folders.
bool PermissionsStopUs(const ScratchFolder& scratch) {
    // Tries it out instead of asking for the user's identity: a folder without write permission is
    // made, and a file is attempted in it.
    fs::path probe = scratch.path() / "probe";
    fs::create_directory(probe);
    fs::permissions(probe, fs::perms::owner_read | fs::perms::owner_exec);
    bool stopped = !std::ofstream(probe / "x").is_open();
    // Write permission is given back so the folder can be emptied and removed. Leaving it behind
    // would add "probe" to the listings the caller compares later.
    fs::permissions(probe, fs::perms::owner_all);
    fs::remove_all(probe);
    return stopped;
}

TEST_F(FileTest, ContentsRoundTrip) {
    // Every byte value twice and then five NULs, 2 * 256 + 5 = 517 bytes. This covers line breaks
    // and 0x1A in the middle, and trailing zeros that C string handling would cut off.
    std::string binary;
    for (int round = 0; round < 2; ++round)
        for (int byte = 0; byte < 256; ++byte)
            binary.push_back(char(byte));
    binary.append(5, '\0');
    std::string large(10 * 1024 * 1024, '\0');
    // The bytes vary so that a lost or shifted stretch can show, which a block of zeros would
    // hide. For example, i = 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The sizes run 0, 517, 10485760 and 2, so the file both grows and shrinks. In the last step
    // any bytes left from the large contents would show up in the size.
    const Case cases[] = {{"empty", ""}, {"binary", binary}, {"10 MB", large}, {"short", "ok"}};
    // Each case replaces the one before, longer and shorter, in the same file.
    std::string path = scratch / "file.bin";
    for (const Case& c : cases) {
        ASSERT_TRUE(SetContents(path, c.bytes)) << c.name << ": " << PendingMessage();
        EXPECT_EQ(fs::file_size(path), c.bytes.size()) << c.name;
        std::string read;
        ASSERT_TRUE(GetContents(path, read)) << c.name << ": " << PendingMessage();
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, up
        // to 10 MB each.
        EXPECT_TRUE(read == c.bytes) << c.name;
        // The temporary file went away with the rename.
        EXPECT_EQ(scratch.Listing(), "file.bin") << c.name;
    }
}

TEST_F(FileTest, ReadingAFileMadeElsewhere) {
    WriteFile(scratch.path() / "empty", "");
    // Text mode on Windows would turn the CR LF pair into LF and take 0x1A as the end of the file,
    // so these bytes only survive a binary read.
    WriteFile(scratch.path() / "text", "line\r\nend\x1A");
    // Starts out non-empty so that the empty file has to overwrite it. An untouched result would
    // fail the check.
    std::string read = "x";
    ASSERT_TRUE(GetContents(scratch / "empty", read));
    EXPECT_EQ(read, "");
    ASSERT_TRUE(GetContents(scratch / "text", read));
    EXPECT_EQ(read, "line\r\nend\x1A");
    Owned<QVStringRef> path(NewString(scratch / "text"));
    Owned<QVDataRef> data;
    ASSERT_TRUE(QVSFileGetContents(path, data.out()));
    EXPECT_FALSE(QVDataIsMutable(data));
}

TEST_F(FileTest, UnicodeNames) {
    // The name holds characters of two, three and four bytes in UTF-8, the last outside the 16-bit
    // range and so a surrogate pair in UTF-16. It is checked both through the standard library and
    // through the layer's own listing.
    std::string name = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.txt";
    ASSERT_TRUE(SetContents(scratch / name, "x")) << PendingMessage();
    EXPECT_EQ(scratch.Listing(), name);
    Owned<QVStringRef> folder(NewString(scratch.str()));
    Owned<QVProperListRef> entries;
    ASSERT_TRUE(QVSFileGetDirectoryEntries(folder, entries.out()));
    EXPECT_EQ(Entries(entries), std::set<std::string>{name});
}

#if !defined(_WIN32)
TEST_F(FileTest, ReplacingKeepsPermissions) {
    fs::path path = scratch.path() / "kept";
    WriteFile(path, "old");
    // This is mode 0640. A file from mkstemp starts as 0600, so the group's read bit survives the
    // replacement only if it is copied from the old file.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    ASSERT_TRUE(SetContents(SlashPath(path), "new")) << PendingMessage();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, mode);
}
#endif

TEST_F(FileTest, Failures) {
    fs::create_directory(scratch.path() / "folder");
    fs::create_directory(scratch.path() / "full");
    WriteFile(scratch.path() / "full" / "f", "x");
    WriteFile(scratch.path() / "file", "x");
    using Operation = std::function<bool(QVStringRef)>;
    // The operations with results are wrapped to share the signature of QVSFileDelete, so one
    // table can hold them all. Whatever they hand out is released on return, as only success and
    // the error matter here.
    const Operation read = [](QVStringRef path) {
        Owned<QVDataRef> data;
        return QVSFileGetContents(path, data.out());
    };
    const Operation write = [](QVStringRef path) {
        Owned<QVDataRef> data(NewData("contents"));
        return QVSFileSetContents(path, data);
    };
    const Operation list = [](QVStringRef path) {
        Owned<QVProperListRef> entries;
        return QVSFileGetDirectoryEntries(path, entries.out());
    };
    const Operation type = [](QVStringRef path) {
        QVSFileType type;
        return QVSFileGetType(path, true, type);
    };
    struct Case {
        const char* what;
        Operation operation;
        const char* name;
        // The message up to the description, "%s" standing for the path.
        const char* message;
        // Null means that the common message holds on Windows too.
        const char* windows_message;
        // Left at 0 where POSIX systems may differ: removing a folder that is not empty may give
        // ENOTEMPTY or EEXIST, for example.
        int posix_code;    // 0: not checked
        int windows_code;  // the system's error code there
    };
    // Writing onto a folder gets further than writing into a missing one. Its temporary file can
    // be created beside the target, so the failure comes only at the rename.
    const Case cases[] = {
        {"read a missing file", read, "missing/x", "Failed to open file '%s': ", nullptr, ENOENT,
         3},
        {"read a folder", read, "folder", "Failed to open file '%s': ", nullptr, EISDIR, 5},
        {"write into a missing folder", write, "missing/x",
         "Failed to create temporary file; mkstemp() failed: ",
         "Failed to create temporary file; GetTempFileNameW() failed: ", ENOENT, 267},
        {"write onto a folder", write, "folder", "Failed to rename file '", nullptr, 0, 5},
        {"delete a missing file", QVSFileDelete, "missing", "Failed to delete file %s: ", nullptr,
         ENOENT, 2},
        {"delete a folder as a file", QVSFileDelete, "folder",
         "Failed to delete file %s: ", nullptr, 0, 5},
        {"create a folder in a missing one", QVSFileCreateDirectory, "missing/x",
         "Failed to create directory %s: ", nullptr, ENOENT, 3},
        {"create an existing folder", QVSFileCreateDirectory, "folder",
         "Failed to create directory %s: ", nullptr, EEXIST, 183},
        {"delete a folder that is not empty", QVSFileDeleteDirectory, "full",
         "Failed to delete directory %s: ", nullptr, 0, 145},
        {"delete a missing folder", QVSFileDeleteDirectory, "missing",
         "Failed to delete directory %s: ", nullptr, ENOENT, 2},
        {"type of a missing file", type, "missing",
         "Failed to get attributes from file '%s': ", nullptr, ENOENT, 2},
        {"list a missing folder", list, "missing",
         "Failed to get entries of directory %s: ", nullptr, ENOENT, 3},
    };
    for (const Case& c : cases) {
        std::string path = scratch / c.name;
        Owned<QVStringRef> string(NewString(path));
        EXPECT_FALSE(c.operation(string)) << c.what;
        // Stops the test here, since the checks below all read the pending error.
        ASSERT_TRUE(QVErrorIsPending()) << c.what;
        EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo) << c.what;
        std::string expected = kWindows && c.windows_message ? c.windows_message : c.message;
        // A message holds at most one "%s", so a single replacement of two characters is enough.
        // The rename message has none and is compared as it stands.
        if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        std::string message = PendingMessage();
        EXPECT_EQ(message.substr(0, expected.size()), expected) << c.what;
        EXPECT_EQ(PendingInfoText("path"), path) << c.what;
        std::string description = PendingInfoText("description");
        EXPECT_FALSE(description.empty()) << c.what;
        // The message must end with the description. The sizes are compared first because the
        // unsigned subtraction would wrap around if the description were the longer one.
        EXPECT_TRUE(message.size() >= description.size() &&
                    message.compare(message.size() - description.size(), std::string::npos,
                                    description) == 0)
            << c.what << ": " << message;
        QVValueRef code = PendingInfo("error_code");
        // The type code is read from this value next, so a missing entry has to end the test
        // first.
        ASSERT_NE(code, nullptr) << c.what;
        ASSERT_EQ(QVValueGetTypeCode(code), kQVValueTypeCodeNumber) << c.what;
        if (!kWindows && c.posix_code != 0) {
            EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(code)), c.posix_code)
                << c.what;
            EXPECT_EQ(description, std::strerror(c.posix_code)) << c.what;
        }
        if (kWindows) {
            EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(code)), c.windows_code)
                << c.what;
            // The system's text closes with a line break, which the one-line message drops.
            EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << c.what;
        }
        QVErrorReset();
    }
    // No failed write left a temporary file behind, nor touched what was there.
    EXPECT_EQ(scratch.Listing(), "file,folder,full");
    EXPECT_EQ(scratch.Listing("folder"), "");
}

TEST_F(FileTest, FailedRenameNamesBothPaths) {
    // A folder as the target lets the temporary file be written and makes only the rename fail,
    // which is the one step whose error has two paths to name.
    fs::create_directory(scratch.path() / "folder");
    std::string path = scratch / "folder";
    ASSERT_FALSE(SetContents(path, "x"));
    std::string temporary = PendingInfoText("temp_path");
    ASSERT_NE(temporary, "(none)");
    std::string expected = "Failed to rename file '" + temporary + "' to '" + path + "': ";
    EXPECT_EQ(PendingMessage().substr(0, expected.size()), expected);
    // The temporary file was made beside the target.
    EXPECT_EQ(temporary.substr(0, scratch.str().size() + 1), scratch.str() + "/");
    // The info text is UTF-8. u8path reads it as such, whereas a plain path on Windows would take
    // it in the native narrow encoding.
    EXPECT_FALSE(fs::exists(fs::u8path(temporary)));
}

TEST_F(FileTest, PermissionDenied) {
    // Has to be known before the checks, because a privileged process gets past the permissions
    // set below and would see different results.
    bool stopped = PermissionsStopUs(scratch);
    fs::path locked = scratch.path() / "locked";
    fs::create_directory(locked);
    WriteFile(locked / "secret", "x");
    WriteFile(scratch.path() / "read-only", "original");
    // Permissions are taken away only after the files are written, and the folder is locked last,
    // since nothing can be created in it afterwards.
    fs::permissions(locked / "secret", fs::perms::none);
    fs::permissions(scratch.path() / "read-only", fs::perms::owner_read);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

    // A folder no one may create files in: ours, or where even privileges do not help.
    std::string unwritable_folder = scratch / "locked";
    if (!stopped) {
#if defined(__linux__)
        // On Linux /sys is a virtual file system that refuses new ordinary files even to a
        // privileged process.
        if (fs::exists("/sys/kernel")) unwritable_folder = "/sys";
#endif
    }
    // The folder's name still being the scratch one means no substitute was found. A privileged
    // process could then create the file, so this part is left out.
    if (stopped || unwritable_folder != scratch / "locked") {
        std::string path = unwritable_folder + "/new";
        EXPECT_FALSE(SetContents(path, "x"));
        EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo) << PendingMessage();
        EXPECT_EQ(PendingInfoText("path"), path);
        // The exact text is checked only when permissions are the cause, as /sys may refuse for
        // another reason and with another code.
        if (stopped && !kWindows) {
            EXPECT_EQ(PendingInfoText("description"), std::strerror(EACCES));
        }
        QVErrorReset();
        EXPECT_FALSE(fs::exists(fs::u8path(path)));
    }
    if (stopped) {
        EXPECT_EQ(scratch.Listing("locked"), "secret");
        std::string read;
        EXPECT_FALSE(GetContents(scratch / "locked/secret", read));
        EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
        EXPECT_EQ(PendingMessage().substr(0, 20), "Failed to open file ");
        QVErrorReset();

        // A read-only target stays as it was.
        std::string target = scratch / "read-only";
        // A POSIX rename needs write permission on the folder, not on the file it replaces, and
        // this folder is writable. The layer itself therefore has to respect a read-only target.
        EXPECT_FALSE(SetContents(target, "replaced"));
        EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
        std::string temporary = PendingInfoText("temp_path");
        EXPECT_EQ(PendingMessage().substr(0, 23), "Failed to rename file '");
        EXPECT_NE(PendingMessage().find("' to '" + target + "': "), std::string::npos);
        EXPECT_FALSE(fs::exists(fs::u8path(temporary)));
        ASSERT_TRUE(GetContents(target, read));
        EXPECT_EQ(read, "original");
        EXPECT_EQ(scratch.Listing(), "locked,read-only");
    }
    // The skip is reported at the end because GTEST_SKIP returns at once, and the part using /sys
    // should still have its turn.
    if (!stopped)
        GTEST_SKIP() << "this process is privileged past file permissions, so reading an "
                        "unreadable file and replacing a read-only one were not tried";
}

TEST_F(FileTest, DirectoryEntries) {
    fs::create_directory(scratch.path() / "two");
    WriteFile(scratch.path() / "two" / "x", "");
    fs::create_directory(scratch.path() / "two" / "y");
    fs::create_directory(scratch.path() / "empty");
    Owned<QVStringRef> two(NewString(scratch / "two"));
    Owned<QVProperListRef> entries;
    ASSERT_TRUE(QVSFileGetDirectoryEntries(two, entries.out()));
    // Only the direct entries are expected, as bare names: no "." or "..", no folder in front, and
    // files alongside folders.
    EXPECT_EQ(Entries(entries), (std::set<std::string>{"x", "y"}));
    // Entries merges duplicates, so the count is what shows that each name came once.
    EXPECT_EQ(QVProperListGetLength(entries), 2u);
    EXPECT_FALSE(QVProperListIsMutable(entries));

    Owned<QVStringRef> empty(NewString(scratch / "empty"));
    Owned<QVProperListRef> none;
    ASSERT_TRUE(QVSFileGetDirectoryEntries(empty, none.out()));
    EXPECT_TRUE(QVProperListIsEmpty(none));

    std::string file = scratch / "two/x";
    Owned<QVStringRef> not_folder(NewString(file));
    Owned<QVProperListRef> refused;
    EXPECT_FALSE(QVSFileGetDirectoryEntries(not_folder, refused.out()));
    EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
    // The whole message can be compared because its description is the layer's own wording and not
    // the system's text.
    EXPECT_EQ(PendingMessage(),
              "Failed to get entries of directory " + file + ": " + file + " is not a directory");
}

#if !defined(_WIN32)
TEST_F(FileTest, NamesWithoutAPathForm) {
    // A backslash is part of a name here: it is listed as it is, but cannot be named back.
    WriteFile(scratch.path() / "a\\b", "");
    Owned<QVStringRef> folder(NewString(scratch.str()));
    Owned<QVProperListRef> entries;
    ASSERT_TRUE(QVSFileGetDirectoryEntries(folder, entries.out()));
    EXPECT_EQ(Entries(entries), std::set<std::string>{"a\\b"});
    std::string read;
    // The listing returned this very name, yet a path holding a backslash is refused before it can
    // refer to the file.
    EXPECT_FALSE(GetContents(scratch / "a\\b", read));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
    QVErrorReset();

    // A name that is not UTF-8 has no string form at all.
    WriteFile(scratch.path() / "bad\xFFname", "");
    Owned<QVProperListRef> refused;
    // One unreadable name fails the whole listing. It is not skipped and no partial list is
    // accepted, although the other entry alone was listed before.
    EXPECT_FALSE(QVSFileGetDirectoryEntries(folder, refused.out()));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}
#endif

TEST_F(FileTest, Types) {
    fs::create_directory(scratch.path() / "folder");
    WriteFile(scratch.path() / "file", "x");
    struct Case {
        const char* name;
        // The type of the link itself, against the type of what it points to in the next field.
        // For plain files and folders the two are equal.
        QVSFileType unfollowed;
        QVSFileType followed;
    };
    std::vector<Case> cases = {
        {"file", kQVSFileTypeRegular, kQVSFileTypeRegular},
        {"folder", kQVSFileTypeDirectory, kQVSFileTypeDirectory},
    };
    // Making links may need a privilege, as on Windows. The error code keeps a refusal from
    // throwing, and the file and folder cases still run before the test reports itself skipped.
    std::error_code failed;
    fs::create_symlink(scratch.path() / "file", scratch.path() / "to-file", failed);
    if (!failed) {
        fs::create_directory_symlink(scratch.path() / "folder", scratch.path() / "to-folder");
        cases.push_back({"to-file", kQVSFileTypeSymbolicLink, kQVSFileTypeRegular});
        cases.push_back({"to-folder", kQVSFileTypeSymbolicLink, kQVSFileTypeDirectory});
    }
    for (const Case& c : cases) {
        Owned<QVStringRef> path(NewString(scratch / c.name));
        QVSFileType type = QVSFileType(0);
        ASSERT_TRUE(QVSFileGetType(path, false, type)) << c.name;
        EXPECT_EQ(type, c.unfollowed) << c.name;
        ASSERT_TRUE(QVSFileGetType(path, true, type)) << c.name;
        EXPECT_EQ(type, c.followed) << c.name;
    }
    if (failed) GTEST_SKIP() << "symbolic links cannot be made here: " << failed.message();
}

TEST_F(FileTest, FoldersAndFilesComeAndGo) {
    Owned<QVStringRef> folder(NewString(scratch / "new"));
    ASSERT_TRUE(QVSFileCreateDirectory(folder));
    EXPECT_TRUE(fs::is_directory(scratch.path() / "new"));
    ASSERT_TRUE(SetContents(scratch / "new/file", "x"));
    Owned<QVStringRef> file(NewString(scratch / "new/file"));
    // The file goes first because QVSFileDeleteDirectory refuses a folder that still has something
    // in it.
    ASSERT_TRUE(QVSFileDelete(file));
    EXPECT_FALSE(fs::exists(scratch.path() / "new" / "file"));
    ASSERT_TRUE(QVSFileDeleteDirectory(folder));
    EXPECT_FALSE(fs::exists(scratch.path() / "new"));
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(FileTest, CurrentDirectory) {
    // The current folder belongs to the whole process. It is put back before any ASSERT, since a
    // failing one returns at once and would leave later tests running in the scratch folder.
    fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    Owned<QVStringRef> current;
    bool fetched = QVSFileGetCurrentDirectory(current.out());
    fs::current_path(previous);
    ASSERT_TRUE(fetched) << PendingMessage();
    // The scratch path may lead through symbolic links, which the system resolves when it reports
    // the current folder, so the expected path is made canonical as well.
    EXPECT_EQ(Utf8(current), SlashPath(fs::canonical(scratch.path())));
    // A relative path is read from the current folder.
    WriteFile(scratch.path() / "here", "relative");
    fs::current_path(scratch.path());
    std::string read;
    bool got = GetContents("here", read);
    fs::current_path(previous);
    ASSERT_TRUE(got);
    EXPECT_EQ(read, "relative");
}

TEST_F(FileTest, InvalidPathsFailEveryOperation) {
    // An empty path, one with backslashes and one with a control character: each is refused for
    // its form, whatever is on disk.
    const char* paths[] = {"", "C:\\Temp", "a\tb"};
    for (const char* text : paths) {
        Owned<QVStringRef> path(NewString(text));
        Owned<QVDataRef> data(NewData("x"));
        Owned<QVDataRef> read;
        Owned<QVProperListRef> entries;
        QVSFileType type;
        // The initialisers run from left to right, so all seven operations are tried on the same
        // path before the results and the pending error are looked at.
        const bool results[] = {
            QVSFileGetContents(path, read.out()),
            QVSFileSetContents(path, data),
            QVSFileDelete(path),
            QVSFileCreateDirectory(path),
            QVSFileDeleteDirectory(path),
            QVSFileGetDirectoryEntries(path, entries.out()),
            QVSFileGetType(path, false, type),
        };
        for (bool result : results)
            EXPECT_FALSE(result) << text;
        EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo) << text;
        QVErrorReset();
    }
}

TEST_F(FileTest, ThrowingFileErrors) {
    Owned<QVStringRef> path(NewString("a/b"));
    // Raises the error and returns false, so a failing function can return this call directly. The
    // null message selects the default wording, and code 0 yields "Unknown error" in place of a
    // system text.
    EXPECT_FALSE(QVSFileThrowIOError(path, 0, nullptr));
    EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
    EXPECT_EQ(PendingMessage(), "File input/output error for 'a/b': Unknown error");
    EXPECT_EQ(PendingInfo("error_code"), static_cast<QVValueRef>(kQVZero));
    QVErrorReset();

    // Each %{name} is filled from the error's info entries, so code 2 on a POSIX system gives "a/b
    // gave 2: " and then the text of strerror(2).
    Owned<QVStringRef> message(NewString("%{path} gave %{error_code}: %{description}"));
    EXPECT_FALSE(QVSFileThrowIOError(path, 2, message));
    if (!kWindows) {
        EXPECT_EQ(PendingMessage(), std::string("a/b gave 2: ") + std::strerror(2));
    } else {
        EXPECT_EQ(PendingMessage(), "a/b gave 2: " + PendingInfoText("description"));
        EXPECT_EQ(PendingMessage().find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_EQ(PendingInfoText("path"), "a/b");
}

}  // namespace
