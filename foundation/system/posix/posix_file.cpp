// Files and folders on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

namespace {

// Carries out file and folder operations with POSIX calls on paths already encoded for the system.
// Failing calls are turned into thrown errors that carry their errno, mostly through Throw, and
// Descriptor closes files on early returns. Replacing a file takes the most steps:
// QVSPlatformFileWrite fills a temporary file beside the target, gives it the target's
// permissions, flushes and closes it, and then renames it over the target. Anyone opening the
// target thus finds the old contents or the new, not a mixture.
bool Throw(const QVSSystemPath& path, int number, const char* message) {
    return QVSFileThrowIOErrorWithTemplate(path.path, QVSSystemError(number), message);
}

// Closes a descriptor on every path out, keeping errno as the failing call left it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // Two copies would close the same descriptor, and by the second time its number might belong
    // to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            int saved = errno;
            close(fd_);
            errno = saved;
        }
    }
    int get() const { return fd_; }
    // Gives up ownership: the -1 left behind makes the destructor do nothing.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Folders open for reading here, but a file operation on one is an error everywhere.
bool RefuseDirectory(const QVSSystemPath& path, int fd) {
    // Asking the descriptor rather than the path means the answer concerns the very file that was
    // opened. If fstat itself fails, the file is let through and later calls report the trouble.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
        return Throw(path, EISDIR, "Failed to open file '%{path}': %{description}");
    return true;
}

bool WriteAll(int fd, const void* bytes, size_t count) {
    auto next = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t written = write(fd, next, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may accept fewer bytes than asked, so the loop goes on with the rest.
        next += written;
        count -= size_t(written);
    }
    return true;
}

// The mode a new file gets from open(): everyone may read and write, less the umask.
mode_t NewFileMode() {
    // The umask can be read only by setting it, so it is zeroed and put back at once. With a umask
    // of 022 the result is 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary file that replaces a target, beside it: "<folder>/.tmp-XXXXXX", the X's made
// by mkstemp. The buffer is a QVMemoryAllocate block.
bool MakeTemporaryTemplate(const QVSSystemPath& target, char*& r_template) {
    const char* slash = std::strrchr(target.chars, '/');
    // The length includes the slash: "docs/a.txt" gives 5 and "docs/.tmp-XXXXXX", while a bare
    // name gives 0. Staying in the same folder keeps the later rename within one file system,
    // which it requires.
    size_t folder = slash == nullptr ? 0 : size_t(slash - target.chars) + 1;
    static const char kName[] = ".tmp-XXXXXX";
    void* block;
    if (!QVMemoryAllocate(folder + sizeof kName, block)) return false;
    r_template = static_cast<char*>(block);
    std::memcpy(r_template, target.chars, folder);
    // sizeof counts the terminating NUL, so this copy also ends the string.
    std::memcpy(r_template + folder, kName, sizeof kName);
    return true;
}

}  // namespace

bool QVSPlatformFileRead(const QVSSystemPath& path, void*& r_bytes, uint32_t& r_count) {
    Descriptor fd(open(path.chars, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Throw(path, errno, "Failed to open file '%{path}': %{description}");
    if (!RefuseDirectory(path, fd.get())) return false;
    struct stat status;
    if (fstat(fd.get(), &status) != 0)
        return Throw(path, errno, "Failed to read from '%{path}'; fstat() failed: %{description}");
    // Data values hold at most 2^32 - 1 bytes.
    if (status.st_size < 0 || uint64_t(status.st_size) > 0xFFFFFFFFu)
        return Throw(path, 0, "File '%{path}' is too large");
    size_t size = size_t(status.st_size);
    void* block;
    if (!QVMemoryAllocate(size, block)) return false;
    auto bytes = static_cast<char*>(block);
    size_t total = 0;
    while (total < size) {
        ssize_t got = read(fd.get(), bytes + total, size - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Freeing the block might change errno, so it is saved first.
            int number = errno;
            QVMemoryDeallocate(block);
            return Throw(path, number, "Failed to read from file '%{path}': %{description}");
        }
        // The file became shorter after fstat. That is accepted, and r_count therefore takes
        // total, not size; bytes added since then are not read.
        if (got == 0) break;
        total += size_t(got);
    }
    r_bytes = block;
    r_count = uint32_t(total);
    return true;
}

bool QVSPlatformFileWrite(const QVSSystemPath& path, const void* bytes, size_t count) {
    char* temporary;
    if (!MakeTemporaryTemplate(path, temporary)) return false;
    // The X's are replaced in the buffer itself, so from here on temporary is the real name that
    // rename and unlink need.
    Descriptor fd(mkostemp(temporary, O_CLOEXEC));
    if (fd.get() < 0) {
        int number = errno;
        QVMemoryDeallocate(temporary);
        return Throw(path, number,
                     "Failed to create temporary file; mkstemp() failed: %{description}");
    }

    // The new contents keep the permissions and (where allowed) the owner of the file they
    // replace; mkstemp alone would leave them private to this user.
    struct stat target;
    if (stat(path.chars, &target) == 0 && S_ISREG(target.st_mode)) {
        // The owner is changed before the mode, because changing the owner can clear the
        // set-user-ID and set-group-ID bits that fchmod then sets again.
        if (fchown(fd.get(), target.st_uid, target.st_gid) != 0) {
            // Only a privileged process may give a file away; the permissions still carry over.
        }
        fchmod(fd.get(), target.st_mode & 07777);
    } else {
        fchmod(fd.get(), NewFileMode());
    }

    // The target is replaced only when all the contents reached the disk.
    bool written = WriteAll(fd.get(), bytes, count) && fsync(fd.get()) == 0;
    // close can report a write error as well, so it is called here and not left to the destructor;
    // release prevents a second close. After a failed write the close is skipped, and the
    // destructor does it.
    if (!written || close(fd.release()) != 0) {
        QVSStreamThrowIOError("Failed to write to stream: %{description}", errno);
        unlink(temporary);
        QVMemoryDeallocate(temporary);
        return false;
    }
    // Replacing a file that may not be written would defeat its protection.
    bool replaced = (faccessat(AT_FDCWD, path.chars, W_OK, AT_EACCESS) == 0 || errno == ENOENT) &&
                    rename(temporary, path.chars) == 0;
    if (!replaced) {
        // Saved before the conversions below, which may change errno. If one of them fails, the
        // rename error is not thrown, but the result is still false.
        int number = errno;
        QVStringRef native = nullptr, shown = nullptr;
        if (QVSPlatformPathDecode(temporary, std::strlen(temporary), native) &&
            QVSFilePathCopyForMessage(native, shown))
            QVSFileThrowIOErrorWithTemplate(
                path.path, QVSSystemError(number),
                "Failed to rename file '%{temp_path}' to '%{path}': %{description}", shown);
        QVValueRelease(native);
        QVValueRelease(shown);
        unlink(temporary);
    }
    QVMemoryDeallocate(temporary);
    return replaced;
}

bool QVSPlatformFileDelete(const QVSSystemPath& path) {
    if (unlink(path.chars) == 0) return true;
    return Throw(path, errno, "Failed to delete file %{path}: %{description}");
}

bool QVSPlatformFileCreateDirectory(const QVSSystemPath& path) {
    if (mkdir(path.chars, 0777) == 0) return true;
    return Throw(path, errno, "Failed to create directory %{path}: %{description}");
}

bool QVSPlatformFileDeleteDirectory(const QVSSystemPath& path) {
    if (rmdir(path.chars) == 0) return true;
    return Throw(path, errno, "Failed to delete directory %{path}: %{description}");
}

// Only lstat can report a symbolic link; with follow_links the type is that of its target, and a
// dangling link is an error. Devices, sockets and pipes count as regular files.
bool QVSPlatformFileGetType(const QVSSystemPath& path, bool follow_links, QVSFileType& r_type) {
    struct stat status;
    int result = follow_links ? stat(path.chars, &status) : lstat(path.chars, &status);
    if (result != 0)
        return Throw(path, errno, "Failed to get attributes from file '%{path}': %{description}");
    if (S_ISLNK(status.st_mode))
        r_type = kQVSFileTypeSymbolicLink;
    else if (S_ISDIR(status.st_mode))
        r_type = kQVSFileTypeDirectory;
    else
        r_type = kQVSFileTypeRegular;
    return true;
}

bool QVSPlatformFileListDirectory(const QVSSystemPath& path, QVSPlatformDirectoryEntryCallback add,
                                  void* context) {
    DIR* folder = opendir(path.chars);
    if (folder == nullptr) {
        if (errno == ENOTDIR)
            return Throw(path, ENOTDIR,
                         "Failed to get entries of directory %{path}: %{path} is not a directory");
        return Throw(path, errno, "Failed to get entries of directory %{path}: %{description}");
    }
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only an error sets errno, so
        // it must be cleared before each call.
        errno = 0;
        struct dirent* entry = readdir(folder);
        if (entry == nullptr) {
            if (errno != 0)
                ok = Throw(path, errno,
                           "Failed to get entries of directory %{path}: %{description}");
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // The name lies in storage that the next readdir may overwrite, so the callback must copy
        // what it keeps. Its false ends the listing, and no further error is thrown here.
        if (!add(context, name, std::strlen(name))) {
            ok = false;
            break;
        }
    }
    closedir(folder);
    return ok;
}

bool QVSPlatformFileGetCurrentDirectory(QVStringRef& r_native) {
    size_t size = 256;
    for (;;) {
        void* block;
        if (!QVMemoryAllocate(size, block)) return false;
        auto buffer = static_cast<char*>(block);
        if (getcwd(buffer, size) != nullptr) {
            bool made = QVSPlatformPathDecode(buffer, std::strlen(buffer), r_native);
            QVMemoryDeallocate(block);
            return made;
        }
        int number = errno;
        QVMemoryDeallocate(block);
        // ERANGE means the buffer was too small, so 512 bytes follow 256, and so on. The last
        // attempt is made with 2^31 bytes; other errors end the loop at once.
        if (number != ERANGE || size > (size_t(1) << 30))
            return QVSFileThrowIOErrorWithTemplate(
                kQVEmptyString, QVSSystemError(number),
                "Failed to get current working directory: %{description}");
        size *= 2;
    }
}

bool QVSPlatformFileOpen(const QVSSystemPath& path, uint32_t mode, FILE*& r_file) {
    bool read = (mode & kQVSFileOpenModeRead) != 0;
    bool write = (mode & kQVSFileOpenModeWrite) != 0;
    bool append = (mode & kQVSFileOpenModeAppend) != 0;
    bool create_only = (mode & kQVSFileOpenModeCreateOnly) != 0;
    int flags = O_CLOEXEC;
    const char* stdio_mode;
    if (read && write) {
        // Reading and writing keeps the existing contents: the file is created if missing but not
        // truncated, which is why the stdio mode is "rb+" and not "wb+".
        flags |= O_RDWR | O_CREAT | (create_only ? O_EXCL : 0) | (append ? O_APPEND : 0);
        stdio_mode = append ? "ab+" : "rb+";
    } else if (read) {
        flags |= O_RDONLY;
        stdio_mode = "rb";
    } else {
        // A mode with neither the read nor the write flag also arrives here and opens for writing.
        // Truncation is left out for appending, and for create_only, where O_EXCL already ensures
        // a new file.
        flags |= O_WRONLY | O_CREAT;
        if (create_only)
            flags |= O_EXCL;
        else if (!append)
            flags |= O_TRUNC;
        if (append) flags |= O_APPEND;
        stdio_mode = append ? "ab" : "wb";
    }
    Descriptor fd(open(path.chars, flags, 0666));
    if (fd.get() < 0) return Throw(path, errno, "Failed to open file '%{path}': %{description}");
    if (!RefuseDirectory(path, fd.get())) return false;
    // fdopen neither creates nor truncates, so the flags above alone decide that, even for "wb".
    FILE* file = fdopen(fd.get(), stdio_mode);
    if (file == nullptr) return Throw(path, errno, "Failed to open file '%{path}': %{description}");
    // The FILE now owns the descriptor; without this the destructor would close it underneath the
    // stream.
    fd.release();
    r_file = file;
    return true;
}

// off_t serves here because a long may be too narrow for large files.
int64_t QVSPlatformCFileTell(FILE* file) {
    return int64_t(ftello(file));
}

int QVSPlatformCFileSeek(FILE* file, int64_t offset, int whence) {
    return fseeko(file, off_t(offset), whence);
}
