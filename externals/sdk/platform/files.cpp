/*
 * Wraps the POSIX file calls, reporting failure as false, null or a zero count instead of throwing
 * the system's error. Entries are described without following symbolic links, so a link appears as
 * itself. An open ZPFile owns its descriptor from the moment it is made until its destructor
 * closes it.
 */
#include "externals/sdk/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Expects a status taken without following links, or link would never be set. The mask keeps only
// the permission bits: mode 0100644 becomes 0644.
ZPFileInfo FromStatus(const std::string& name, const struct stat& status) {
    ZPFileInfo info;
    info.name = name;
    info.folder = S_ISDIR(status.st_mode);
    info.link = S_ISLNK(status.st_mode);
    info.size = uint64_t(status.st_size);
    info.modified = int64_t(status.st_mtime);
    info.permissions = uint32_t(status.st_mode & 0777);
    info.links = uint32_t(status.st_nlink);
    return info;
}

}  // namespace

// The name is what follows the last slash, "b.txt" for "/a/b.txt". On failure r_info is left as it
// was.
bool ZPFiles::Info(const std::string& path, ZPFileInfo& r_info) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return false;
    size_t slash = path.find_last_of('/');
    r_info = FromStatus(slash == std::string::npos ? path : path.substr(slash + 1), status);
    return true;
}

bool ZPFiles::List(const std::string& folder, std::vector<ZPFileInfo>& r_entries) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return false;
    // Cleared only once the folder is open, so a failed call leaves the caller's list alone.
    r_entries.clear();
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        // Looks the name up relative to the open folder, so no path has to be joined. An entry
        // that can't be examined, perhaps removed since it was read, is left out and the listing
        // goes on.
        if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        r_entries.push_back(FromStatus(name, status));
    }
    ::closedir(directory);
    // readdir promises no order; sorting by bytes makes the result repeatable, with "B" before
    // "a".
    std::sort(r_entries.begin(), r_entries.end(),
              [](const ZPFileInfo& a, const ZPFileInfo& b) { return a.name < b.name; });
    return true;
}

// Given a symbolic link, this removes the link and leaves its target.
bool ZPFiles::RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// Makes one level only: it fails if the parent is missing or the path already exists. The
// process's umask may narrow 0755.
bool ZPFiles::MakeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

// Succeeds only on an empty folder, so the contents must be removed first.
bool ZPFiles::RemoveFolder(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

bool ZPFiles::Writable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

// With HOME set to "/home/u" this gives "/home/u/Documents"; the folder is neither created nor
// checked.
std::vector<std::string> ZPFiles::DocumentFolders() {
    const char* home = std::getenv("HOME");
    std::string folder = std::string(home != nullptr ? home : "~") + "/Documents";
    return {folder};
}

// A link as the last part of the path is refused, though links among its folders are followed.
std::unique_ptr<ZPFile> ZPFile::OpenForReading(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return nullptr;
    struct stat status;
    // A folder can also be opened read-only, so the type must be checked. Asking the descriptor,
    // not the path, examines the very file that was opened.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<ZPFile>(new ZPFile(descriptor));
}

// An existing file is emptied here, before any Write; 0644, less the umask, applies only to a file
// this call creates.
std::unique_ptr<ZPFile> ZPFile::OpenForWriting(const std::string& path) {
    int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) return nullptr;
    return std::unique_ptr<ZPFile>(new ZPFile(descriptor));
}

ZPFile::~ZPFile() {
    ::close(descriptor_);
}

// May give fewer bytes than asked. Zero means the end or an error alike; only an interrupted call
// is tried again.
size_t ZPFile::Read(char* buffer, size_t size) {
    for (;;) {
        ssize_t got = ::read(descriptor_, buffer, size);
        if (got >= 0) return size_t(got);
        if (errno != EINTR) return 0;
    }
}

// One call may take only part of the bytes: if 4 of 10 are written, the loop goes on with the
// remaining 6. After false, some of the bytes may already be in the file.
bool ZPFile::Write(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t wrote = ::write(descriptor_, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += wrote;
        size -= size_t(wrote);
    }
    return true;
}
