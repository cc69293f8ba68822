// The web engine's cache folder on every system: made new under the system's temporary folder,
// removed with everything in it.
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/system/child_process.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

namespace fs = std::filesystem;

using TemporaryFolderTest = SystemTest;

// Asking twice with one prefix must give two folders, so the name carries something more than the
// prefix. The size check shows that, and rfind from position 0 tests that the name begins with the
// prefix.
TEST_F(TemporaryFolderTest, EachFolderIsNewAndNamedByItsPrefix) {
    std::string first, second;
    uint32_t error = 0;
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", first, error)) << error;
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", second, error)) << error;
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        fs::path path(folder);
        EXPECT_TRUE(fs::is_directory(path)) << folder;
        EXPECT_TRUE(fs::is_empty(path)) << folder;
        EXPECT_EQ(path.filename().string().rfind("scoped_dir", 0), 0u) << folder;
        EXPECT_GT(path.filename().string().size(), std::string("scoped_dir").size());
        EXPECT_TRUE(fs::is_directory(path.parent_path())) << folder;
#if !defined(_WIN32)
        // Where TMPDIR says, as the C library's own temporary files.
        EXPECT_TRUE(fs::equivalent(path.parent_path(), fs::temp_directory_path())) << folder;
#endif
    }
    EXPECT_TRUE(QVSFolderDeleteTree(first));
    EXPECT_TRUE(QVSFolderDeleteTree(second));
}

TEST_F(TemporaryFolderTest, ATreeIsRemovedWithReadOnlyFilesButNotWhatALinkReaches) {
    ScratchFolder outside;
    // The stream is a temporary, closed at the end of the statement, so no open file stands in the
    // way of the deletion.
    std::ofstream(outside.path() / "keep") << "kept";
    std::string folder;
    uint32_t error = 0;
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", folder, error)) << error;
    fs::path root(folder);
    fs::create_directories(root / "a" / "b" / "c");
    std::ofstream(root / "a" / "b" / "c" / "deep") << "x";
    std::ofstream(root / "a" / "locked") << "y";
    // Windows does not normally delete a file marked read-only, so this one makes the deletion
    // deal with the mark.
    fs::permissions(root / "a" / "locked", fs::perms::owner_read);
    // A link where the system lets this user make one.
    std::error_code refused;
    // Where the link is refused the test carries on and still covers the nested and read-only
    // files.
    fs::create_directory_symlink(outside.path(), root / "link", refused);
    EXPECT_TRUE(QVSFolderDeleteTree(folder));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside.path() / "keep")) << "a link was followed";
}

TEST_F(TemporaryFolderTest, RemovingWhatIsGoneSucceedsAndNoPathFails) {
    std::string folder;
    uint32_t error = 0;
    ASSERT_TRUE(QVSTemporaryFolderCreate("scoped_dir", folder, error)) << error;
    struct Case {
        std::string path;
        bool removed;
    };
    // Order matters: the first row removes the folder, and the second and third then name paths
    // that no longer exist, the third without even a parent. The result tells whether the path is
    // gone, not whether this call removed it; an empty path is the one refused.
    const Case cases[] = {
        {folder, true},
        // Gone already is no failure.
        {folder, true},
        {folder + "/never/made", true},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVSFolderDeleteTree(c.path), c.removed) << "'" << c.path << "'";
}

}  // namespace
