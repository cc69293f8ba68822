// The files that servers run by externals offer their clients: folder listings, reading and
// writing whole files in pieces, and making and removing files and folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

struct ZPFileInfo {
    std::string name;
    bool folder = false;
    bool link = false;
    uint64_t size = 0;
    // Seconds since 1970, UTC.
    int64_t modified = 0;
    // The permission bits (0777).
    uint32_t permissions = 0;
    uint32_t links = 1;
};

class ZP_EXPORT ZPFiles {
public:
    // The file itself, a link not followed; false when there is none.
    [[nodiscard]] static bool Info(const std::string& path, ZPFileInfo& r_info);
    // The entries of a folder, "." and ".." left out, sorted by name.
    [[nodiscard]] static bool List(const std::string& folder, std::vector<ZPFileInfo>& r_entries);
    [[nodiscard]] static bool RemoveFile(const std::string& path);
    [[nodiscard]] static bool MakeFolder(const std::string& path);
    [[nodiscard]] static bool RemoveFolder(const std::string& path);
    // Whether this process may write into the file or folder.
    [[nodiscard]] static bool Writable(const std::string& path);
    // The user's documents folders, "~" expanded: the simulated application's sandbox is the
    // user's home, so its one documents folder is $HOME/Documents.
    static std::vector<std::string> DocumentFolders();
};

class ZP_EXPORT ZPFile {
public:
    // A regular file opened for reading, or created (or emptied) for writing; a symbolic link
    // as the last part is not opened. None when it cannot be.
    static std::unique_ptr<ZPFile> OpenForReading(const std::string& path);
    static std::unique_ptr<ZPFile> OpenForWriting(const std::string& path);
    ~ZPFile();
    ZPFile(const ZPFile&) = delete;
    ZPFile& operator=(const ZPFile&) = delete;

    // 0 at the end or on an error.
    size_t Read(char* buffer, size_t size);
    [[nodiscard]] bool Write(const char* bytes, size_t size);

private:
    explicit ZPFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};
