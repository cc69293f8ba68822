// What only the Windows form of the system layer does. Where Wine, which runs these tests on
// Linux, does otherwise than Windows, the cases say so in a column of their own.
#if defined(_WIN32)

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

// Wine's ntdll exports its version; Windows' does not.
bool RunningUnderWine() {
    Owned<QVStringRef> path(NewString("ntdll.dll"));
    Owned<QVSLibraryRef> ntdll;
    if (!QVSLibraryCreateWithPath(path, ntdll.out())) return false;
    Owned<QVStringRef> symbol(NewString("wine_get_version"));
    return QVSLibraryLookupSymbol(ntdll, symbol) != nullptr;
}

QVDataRef NewData(const std::string& bytes) {
    QVDataRef data = nullptr;
    EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

bool SetContents(QVStringRef path, const std::string& bytes) {
    Owned<QVDataRef> data(NewData(bytes));
    return QVSFileSetContents(path, data);
}

bool SetContents(const std::string& path, const std::string& bytes) {
    Owned<QVStringRef> target(NewString(path));
    return SetContents(target, bytes);
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The layer's own listing of a folder, as UTF-16 names.
std::vector<std::u16string> Entries(const std::string& folder) {
    Owned<QVStringRef> path(NewString(folder));
    Owned<QVProperListRef> list;
    EXPECT_TRUE(QVSFileGetDirectoryEntries(path, list.out())) << PendingMessage();
    std::vector<std::u16string> names;
    for (uint32_t i = 0; list.get() != nullptr && i < QVProperListGetLength(list); ++i) {
        auto entry = static_cast<QVStringRef>(QVProperListFetchElementAtIndex(list, i));
        std::u16string units(QVStringGetLength(entry), u'\0');
        QVStringGetChars(entry, {0, uint32_t(units.size())}, units.data());
        names.push_back(units);
    }
    return names;
}

bool PendingMessageStartsWith(const std::string& start) {
    return PendingMessage().compare(0, start.size(), start) == 0;
}

uint32_t PendingCode() {
    QVValueRef code = PendingInfo("error_code");
    if (code == nullptr || QVValueGetTypeCode(code) != kQVValueTypeCodeNumber) return 0xFFFFFFFFu;
    return uint32_t(QVNumberFetchAsInteger(static_cast<QVNumberRef>(code)));
}

const uint32_t kAccessDenied = 5;
const uint32_t kFileNotFound = 2;

class WindowsFileTest : public SystemTest {
protected:
    ScratchFolder scratch;
};

TEST_F(WindowsFileTest, ReadOnlyTargetIsNotReplaced) {
    // Wine would replace it; the layer refuses as Windows does.
    fs::path target = scratch.path() / "read-only";
    WriteFile(target, "original");
    fs::permissions(target, fs::perms::owner_read);
    std::string path = scratch / "read-only";
    EXPECT_FALSE(SetContents(path, "replaced"));
    EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
    std::string temporary = PendingInfoText("temp_path");
    std::string expected = "Failed to rename file '" + temporary + "' to '" + path +
                           "': " + PendingInfoText("description");
    EXPECT_EQ(PendingMessage(), expected);
    EXPECT_EQ(PendingCode(), kAccessDenied);
    EXPECT_EQ(temporary.substr(0, scratch.str().size() + 1), scratch.str() + "/");
    QVErrorReset();
    EXPECT_EQ(Contents(target), "original");
    EXPECT_EQ(scratch.Listing(), "read-only");

    // Once writable again, it is replaced whole.
    fs::permissions(target, fs::perms::owner_all);
    ASSERT_TRUE(SetContents(path, "replaced")) << PendingMessage();
    EXPECT_EQ(Contents(target), "replaced");
    EXPECT_EQ(scratch.Listing(), "read-only");
}

TEST_F(WindowsFileTest, RelativeTargetsAreWrittenWhereTheyLie) {
    // The temporary file goes beside the target: in the current folder for a bare name, and in
    // the drive's current folder for "X:name".
    std::string drive = scratch.str().substr(0, 2);
    ASSERT_EQ(drive[1], ':') << scratch.str();
    fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    bool bare = SetContents("bare", "one");
    std::string bare_error = PendingMessage();
    QVErrorReset();
    bool drive_relative = SetContents(drive + "drive-relative", "two");
    std::string drive_error = PendingMessage();
    fs::current_path(previous);
    EXPECT_TRUE(bare) << bare_error;
    EXPECT_TRUE(drive_relative) << drive_error;
    EXPECT_EQ(scratch.Listing(), "bare,drive-relative");
    EXPECT_EQ(Contents(scratch.path() / "bare"), "one");
    EXPECT_EQ(Contents(scratch.path() / "drive-relative"), "two");
}

TEST_F(WindowsFileTest, DriveRootsList) {
    // The one trailing separator of a root is dropped before the pattern is added.
    std::string root = scratch.str().substr(0, 3);
    ASSERT_EQ(root.substr(1), ":/") << scratch.str();
    std::vector<std::u16string> entries = Entries(root);
    EXPECT_FALSE(entries.empty());
    for (const std::u16string& entry : entries) {
        EXPECT_NE(entry, u".");
        EXPECT_NE(entry, u"..");
        EXPECT_EQ(entry.find_first_of(u"/\\"), std::u16string::npos);
    }
}

TEST_F(WindowsFileTest, NamesWithLoneSurrogates) {
    // UTF-16 names need not be well formed on Windows. Wine keeps names as UTF-8, which cannot
    // hold a lone surrogate, so there the file cannot be made.
    const bool wine = RunningUnderWine();
    const std::u16string name = {u'a', char16_t(0xD800), u'b'};
    std::u16string full;
    for (char c : scratch.str() + "/")
        full.push_back(char16_t(static_cast<unsigned char>(c)));
    ASSERT_EQ(full.size(), scratch.str().size() + 1) << "the scratch folder's path is ASCII";
    full += name;
    Owned<QVStringRef> path;
    ASSERT_TRUE(QVStringCreateWithChars(full.data(), full.size(), path.out()));
    bool written = SetContents(path, "x");
    if (wine) {
        EXPECT_FALSE(written);
        EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo);
        EXPECT_TRUE(PendingMessageStartsWith("Failed to rename file '")) << PendingMessage();
        QVErrorReset();
        EXPECT_TRUE(Entries(scratch.str()).empty());
        return;
    }
    ASSERT_TRUE(written) << PendingMessage();
    EXPECT_EQ(Entries(scratch.str()), std::vector<std::u16string>{name});
    Owned<QVDataRef> read;
    ASSERT_TRUE(QVSFileGetContents(path, read.out()));
    EXPECT_EQ(QVDataGetLength(read), 1u);
    EXPECT_TRUE(QVSFileDelete(path));
    EXPECT_TRUE(Entries(scratch.str()).empty());
}

TEST_F(WindowsFileTest, ReadingIsNeverInTextMode) {
    // Line ends and a Ctrl-Z come back as they are.
    const std::string bytes =
        "a\r\nb\x1A"
        "c\n";
    WriteFile(scratch.path() / "text", bytes);
    Owned<QVStringRef> path(NewString(scratch / "text"));
    FILE* opened = nullptr;
    ASSERT_TRUE(QVSFileOpenCFile(path, kQVSFileOpenModeRead, opened)) << PendingMessage();
    QVSStdioFile file = {opened, false};
    std::string read(bytes.size(), '?');
    EXPECT_TRUE(QVSStdioFileRead(file, read.data(), read.size())) << PendingMessage();
    EXPECT_EQ(read, bytes);
    QVSStdioFileClose(file);

    // Writing, too, keeps every byte.
    ASSERT_TRUE(QVSFileOpenCFile(path, kQVSFileOpenModeWrite | kQVSFileOpenModeAppend, opened));
    file = {opened, false};
    EXPECT_TRUE(QVSStdioFileWrite(file, "\n\r\n", 3));
    QVSStdioFileClose(file);
    EXPECT_EQ(Contents(scratch.path() / "text"), bytes + "\n\r\n");
}

// Readers share a file with readers only: a second reader gets in, a writer does not, and
// nobody reads a file while it is being written.
TEST_F(WindowsFileTest, OpenFilesAreSharedOnlyByReaders) {
    struct Case {
        const char* name;
        uint32_t held;
        uint32_t second;
        bool opens;
    };
    const uint32_t read = kQVSFileOpenModeRead, write = kQVSFileOpenModeWrite;
    const Case cases[] = {
        {"read while read", read, read, true},
        {"write while read", read, write | kQVSFileOpenModeAppend, false},
        {"read and write while read", read, read | write, false},
        {"read while written", write | kQVSFileOpenModeAppend, read, false},
    };
    WriteFile(scratch.path() / "busy", "x");
    Owned<QVStringRef> path(NewString(scratch / "busy"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* opened = nullptr;
        ASSERT_TRUE(QVSFileOpenCFile(path, c.held, opened)) << PendingMessage();
        QVSStdioFile file = {opened, false};
        FILE* second = nullptr;
        EXPECT_EQ(QVSFileOpenCFile(path, c.second, second), c.opens);
        if (second != nullptr) {
            QVSStdioFile other = {second, false};
            QVSStdioFileClose(other);
        }
        if (!c.opens) {
            EXPECT_TRUE(PendingMessageStartsWith("Failed to open file '")) << PendingMessage();
            QVErrorReset();
        }
        Owned<QVDataRef> data;
        EXPECT_EQ(QVSFileGetContents(path, data.out()), c.held == read);
        QVErrorReset();
        QVSStdioFileClose(file);
        EXPECT_TRUE(QVSFileGetContents(path, data.out())) << PendingMessage();
    }
}

// Symbolic links: Windows makes them only for the privileged or in developer mode, and Wine's
// CreateSymbolicLinkW answers success without making one. Under Wine the links of the host's
// file system show through instead; the build makes some for this test.
TEST_F(WindowsFileTest, SymbolicLinks) {
    const bool wine = RunningUnderWine();
    struct Case {
        const char* name;
        bool unfollowed_ok;
        QVSFileType unfollowed;
        bool followed_ok;
        QVSFileType followed;
    };
    std::string folder;
    std::vector<Case> cases;
    if (wine) {
#if defined(ZQ_HOST_LINKS_DIR)
        folder = ZQ_HOST_LINKS_DIR;
        // Wine shows a link to a file as the file itself, and a dangling link as nothing.
        cases = {
            {"to-file", true, kQVSFileTypeRegular, true, kQVSFileTypeRegular},
            {"to-folder", true, kQVSFileTypeSymbolicLink, true, kQVSFileTypeDirectory},
            {"dangling", false, QVSFileType(0), false, QVSFileType(0)},
        };
#endif
    } else {
        using CreateLink = unsigned char (*)(const wchar_t*, const wchar_t*, uint32_t);
        Owned<QVStringRef> kernel_path(NewString("kernel32.dll"));
        Owned<QVSLibraryRef> kernel;
        ASSERT_TRUE(QVSLibraryCreateWithPath(kernel_path, kernel.out()));
        Owned<QVStringRef> symbol(NewString("CreateSymbolicLinkW"));
        auto create = reinterpret_cast<CreateLink>(QVSLibraryLookupSymbol(kernel, symbol));
        ASSERT_NE(create, nullptr);
        fs::create_directory(scratch.path() / "folder");
        WriteFile(scratch.path() / "file", "x");
        const uint32_t kDirectory = 1, kUnprivileged = 2;
        auto make = [&](const char* link, const char* target, uint32_t flags) {
            std::wstring from = (scratch.path() / link).wstring();
            std::wstring to = (scratch.path() / target).wstring();
            return create(from.c_str(), to.c_str(), flags | kUnprivileged) != 0;
        };
        if (make("to-file", "file", 0) && make("to-folder", "folder", kDirectory) &&
            make("dangling", "missing", 0)) {
            folder = scratch.str();
            cases = {
                {"to-file", true, kQVSFileTypeSymbolicLink, true, kQVSFileTypeRegular},
                {"to-folder", true, kQVSFileTypeSymbolicLink, true, kQVSFileTypeDirectory},
                {"dangling", true, kQVSFileTypeSymbolicLink, false, QVSFileType(0)},
            };
        }
    }
    if (cases.empty()) GTEST_SKIP() << "no symbolic links can be made here";
    for (const Case& c : cases) {
        std::string path = folder + "/" + c.name;
        Owned<QVStringRef> string(NewString(path));
        for (bool follow : {false, true}) {
            QVSFileType type = QVSFileType(0);
            bool ok = QVSFileGetType(string, follow, type);
            EXPECT_EQ(ok, follow ? c.followed_ok : c.unfollowed_ok) << c.name << " " << follow;
            if (ok) {
                EXPECT_EQ(type, follow ? c.followed : c.unfollowed) << c.name << " " << follow;
            } else {
                EXPECT_EQ(PendingType(), kQVSFileIOErrorTypeInfo) << c.name;
                EXPECT_TRUE(PendingMessageStartsWith("Failed to get attributes from file '" + path))
                    << c.name << ": " << PendingMessage();
                EXPECT_EQ(PendingInfoText("path"), path);
            }
            QVErrorReset();
        }
    }
}

using WindowsSystemErrorTest = SystemTest;

TEST_F(WindowsSystemErrorTest, DescriptionOfTheLastError) {
    struct Case {
        uint32_t code;
        bool has_text;
    };
    const Case cases[] = {
        {kFileNotFound, true},
        {kAccessDenied, true},
        // A code the system's table has no text for.
        {0x2FFFFu, false},
    };
    for (const Case& c : cases) {
        QVSPlatformSetLastError(c.code);
        EXPECT_EQ(QVSErrorGetCode(), c.code);
        Owned<QVStringRef> description;
        // The argument is not consulted: the thread's last error is.
        ASSERT_TRUE(QVSErrorGetDescription(12345, description.out()));
        std::string text = Utf8(description);
        if (c.has_text) {
            // The system's text as it gives it, line break and all.
            ASSERT_GT(text.size(), 2u) << c.code;
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.code;
        } else {
            EXPECT_EQ(text, "") << c.code;
        }
        // Describing the error left it the last error.
        EXPECT_EQ(QVSErrorGetCode(), c.code);
    }
    QVSErrorReset();
    EXPECT_EQ(QVSErrorGetCode(), 0u);
}

TEST_F(WindowsSystemErrorTest, FailedCallsLeaveTheirErrorLast) {
    ScratchFolder scratch;
    Owned<QVStringRef> missing(NewString(scratch / "missing"));
    QVSErrorReset();
    EXPECT_FALSE(QVSFileDelete(missing));
    EXPECT_EQ(QVSErrorGetCode(), kFileNotFound);
    EXPECT_EQ(PendingCode(), kFileNotFound);
}

using WindowsLibraryTest = SystemTest;

TEST_F(WindowsLibraryTest, NativePathsUseBackslashes) {
    Owned<QVSLibraryRef> program;
    ASSERT_TRUE(
        QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&QVSInitialize), program.out()));
    Owned<QVStringRef> native, path;
    ASSERT_TRUE(QVSLibraryCopyNativePath(program, native.out()));
    ASSERT_TRUE(QVSLibraryCopyPath(program, path.out()));
    std::string native_text = Utf8(native), text = Utf8(path);
    EXPECT_NE(native_text.find('\\'), std::string::npos) << native_text;
    EXPECT_EQ(native_text.find('/'), std::string::npos) << native_text;
    std::string slashed = native_text;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    EXPECT_EQ(text, slashed);
    EXPECT_EQ(text.substr(text.size() - 20), "foundation_tests.exe") << text;
    EXPECT_TRUE(QVSFilePathIsAbsolute(path)) << text;
}

TEST_F(WindowsLibraryTest, SystemLibrariesBindByName) {
    // A function of the system, called through the bound address, sees the same last error as
    // the layer.
    Owned<QVStringRef> kernel_path(NewString("kernel32.dll"));
    Owned<QVSLibraryRef> kernel;
    ASSERT_TRUE(QVSLibraryCreateWithPath(kernel_path, kernel.out()));
    Owned<QVStringRef> symbol(NewString("GetLastError"));
    auto get_last_error = reinterpret_cast<uint32_t (*)()>(QVSLibraryLookupSymbol(kernel, symbol));
    ASSERT_NE(get_last_error, nullptr);
    QVSPlatformSetLastError(kAccessDenied);
    EXPECT_EQ(get_last_error(), kAccessDenied);
    // Loading by a path that is not there fails quietly; so does a device name, on the way in.
    Owned<QVStringRef> missing(NewString("C:/x/missing.dll"));
    Owned<QVSLibraryRef> none;
    EXPECT_FALSE(QVSLibraryCreateWithPath(missing, none.out()));
    EXPECT_FALSE(QVErrorIsPending());
    Owned<QVStringRef> device(NewString("C:/x/nul.dll"));
    EXPECT_FALSE(QVSLibraryCreateWithPath(device, none.out()));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}

// What other threads post to this one is taken by the next dispatch, every message of it.
TEST(WindowsThreadMessagesTest, PostedMessagesAreTakenByTheNextDispatch) {
    // The first look makes the thread's queue; whatever waited there goes.
    (void)QVSDispatchThreadMessages();
    DWORD self = GetCurrentThreadId();
    for (uint32_t count : {1u, 5u, 0u}) {
        SCOPED_TRACE(count);
        std::thread poster([self, count] {
            for (uint32_t index = 0; index < count; ++index)
                PostThreadMessageW(self, WM_USER, index, 0);
        });
        poster.join();
        EXPECT_EQ(QVSDispatchThreadMessages(), count);
        EXPECT_EQ(QVSDispatchThreadMessages(), 0u);
    }
}

}  // namespace

#endif  // defined(_WIN32)
