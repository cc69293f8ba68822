/*
 * Carries out byte input and output on a descriptor or a mapped file, and opens paths as one or
 * the other. QVPosixOpenFile maps a non-empty regular file when it may, and otherwise makes a
 * descriptor handle, marked as a pipe or not by what fstat says. That mark sends Read to ReadPipe,
 * which takes only what is waiting, or to ReadFile, which goes on to the count or the end. Both
 * hand out the byte kept by PutBack first, while Seek drops it and Tell allows for it. Handles
 * delete themselves in Close, so they must come from new and not be used afterwards.
 */
#include "engine/platform/posix/file_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "engine/platform/system.h"

namespace {

// Reads of plain files go to the system in pieces of at most this many bytes.
constexpr uint32_t kReadPiece = 4194304;

}  // namespace

QVPosixFileHandle::QVPosixFileHandle(int descriptor, bool is_pipe, bool is_standard_input,
                                     bool owns)
    : descriptor_(descriptor),
      is_pipe_(is_pipe),
      is_standard_input_(is_standard_input),
      owns_(owns) {}

void QVPosixFileHandle::Close() {
    if (owns_ && descriptor_ >= 0) close(descriptor_);
    delete this;
}

bool QVPosixFileHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    r_read = 0;
    if (descriptor_ < 0) {
        QVSystemSetErrno(EBADF);
        return false;
    }
    auto bytes = static_cast<uint8_t*>(buffer);
    return is_pipe_ ? ReadPipe(bytes, count, r_read) : ReadFile(bytes, count, r_read);
}

// Asks read for no more than FIONREAD reports, so that it has no need to wait. With 3 bytes
// waiting, one kept and a count of 10, wanted is 4: the kept byte fills buffer[0] and read is
// asked for 3.
bool QVPosixFileHandle::ReadPipe(uint8_t* buffer, uint32_t count, uint32_t& r_read) {
    int waiting = 0;
    if (ioctl(descriptor_, FIONREAD, &waiting) != 0) {
        at_end_ = false;
        QVSystemSetErrno(errno);
        return false;
    }
    uint32_t held = kept_byte_ >= 0 ? 1 : 0;
    if (waiting == 0 && held == 0) {
        // Nothing waiting: the writer may be gone for good.
        pollfd state = {descriptor_, POLLIN, 0};
        at_end_ = poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
        // An idle pipe answers true with nothing read; one whose writer has gone answers false
        // with at_end_ set.
        return !at_end_;
    }
    uint64_t available = uint64_t(waiting) + held;
    uint32_t wanted = available < count ? uint32_t(available) : count;
    uint32_t done = 0;
    if (held != 0 && wanted != 0) {
        buffer[0] = uint8_t(kept_byte_);
        kept_byte_ = -1;
        done = 1;
    }
    while (done < wanted) {
        ssize_t got = read(descriptor_, buffer + done, wanted - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            r_read = done;
            at_end_ = got == 0;
            if (got < 0) QVSystemSetErrno(errno);
            return false;
        }
        done += uint32_t(got);
    }
    r_read = done;
    at_end_ = false;
    return true;
}

// Unlike ReadPipe, this takes the end of the file as success. A 10-byte file read with a count of
// 16 gives true, r_read 10 and at_end_ set; with a count of 10, at_end_ is clear until a further
// read finds nothing.
bool QVPosixFileHandle::ReadFile(uint8_t* buffer, uint32_t count, uint32_t& r_read) {
    uint32_t done = 0;
    if (kept_byte_ >= 0 && count != 0) {
        buffer[0] = uint8_t(kept_byte_);
        kept_byte_ = -1;
        done = 1;
    }
    while (done < count) {
        uint32_t piece = count - done < kReadPiece ? count - done : kReadPiece;
        ssize_t got = read(descriptor_, buffer + done, piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            QVSystemSetErrno(errno);
            r_read = done;
            return false;
        }
        if (got == 0) {
            at_end_ = true;
            r_read = done;
            return true;
        }
        done += uint32_t(got);
    }
    at_end_ = false;
    r_read = done;
    return true;
}

// The system can take fewer bytes than asked, so the loop goes on with the rest. A false return
// can follow a partial write.
bool QVPosixFileHandle::Write(const void* bytes, uint32_t count) {
    if (is_standard_input_) return true;
    if (descriptor_ < 0) return false;
    auto data = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = write(descriptor_, data + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            QVSystemSetErrno(errno);
            return false;
        }
        done += uint32_t(put);
    }
    return true;
}

bool QVPosixFileHandle::Seek(int64_t offset, int32_t origin) {
    int whence = origin > 0 ? SEEK_SET : origin == 0 ? SEEK_CUR : SEEK_END;
    // The kept byte belongs to the old position and would otherwise be read first at the new one.
    kept_byte_ = -1;
    return lseek(descriptor_, off_t(offset), whence) >= 0;
}

// The current position becomes the length: at 100, 100 bytes remain, and a position past the end
// lengthens the file with zeros.
bool QVPosixFileHandle::Truncate() {
    off_t here = lseek(descriptor_, 0, SEEK_CUR);
    return here >= 0 && ftruncate(descriptor_, here) == 0;
}

// Only seeks to where the descriptor already is; fsync is left to Flush.
bool QVPosixFileHandle::Sync() {
    off_t here = lseek(descriptor_, 0, SEEK_CUR);
    return here >= 0 && lseek(descriptor_, here, SEEK_SET) >= 0;
}

bool QVPosixFileHandle::Flush() {
    // Pipes and terminals have nothing to write back.
    return fsync(descriptor_) == 0 || errno == EINVAL || errno == EROFS;
}

bool QVPosixFileHandle::PutBack(uint8_t byte) {
    if (kept_byte_ >= 0) return false;
    // -1 marks that no byte is kept, so the field is wider than a byte and any value from 0 to 255
    // can be kept.
    kept_byte_ = byte;
    return true;
}

uint64_t QVPosixFileHandle::Tell() {
    off_t here = lseek(descriptor_, 0, SEEK_CUR);
    if (here < 0) return 0;
    // A byte given back counts as not read yet.
    return uint64_t(here) - (kept_byte_ >= 0 && here > 0 ? 1 : 0);
}

void* QVPosixFileHandle::GetBuffer() {
    // The descriptor number itself travels as the pointer, so the result must not be dereferenced.
    return reinterpret_cast<void*>(intptr_t(descriptor_));
}

uint64_t QVPosixFileHandle::GetLength() {
    struct stat info;
    return fstat(descriptor_, &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool QVPosixFileHandle::TakeBuffer(void*&, uint64_t&) {
    return false;
}

QVPosixMappedFileHandle::QVPosixMappedFileHandle(void* view, uint64_t length)
    : QVMemoryIOHandle(view, length) {
    AllowInlineFields();
}

void QVPosixMappedFileHandle::Close() {
    if (buffer_ != nullptr) munmap(buffer_, size_t(length_));
    buffer_ = nullptr;
    delete this;
}

QVIOHandle* QVPosixOpenFile(const char* path, uint32_t mode, bool may_map, bool is_device) {
    static const int kFlags[] = {
        O_RDONLY,                      // read: must exist
        O_WRONLY | O_CREAT | O_TRUNC,  // write: created or emptied
        O_RDWR | O_CREAT,              // update
        O_WRONLY | O_CREAT,            // append: the caller goes to the end
        O_RDWR | O_CREAT | O_TRUNC,    // read and write, new
    };
    // The mode indexes kFlags, so this test must come before the lookup, and the table must keep
    // the order of the mode values.
    if (mode > kQVOpenModeReadWriteNew) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = kFlags[mode] | O_CLOEXEC;
    // A device must exist already and does not become the controlling terminal.
    if (is_device) flags = (flags & ~(O_CREAT | O_TRUNC)) | O_NOCTTY | O_NONBLOCK;
    int descriptor;
    do {
        descriptor = open(path, flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr;
    // O_NONBLOCK was there only so that open would not wait for the device; later reads and writes
    // may wait again.
    if (is_device) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        // close can change errno, and the caller is to see the error of fstat.
        int error = errno;
        close(descriptor);
        errno = error;
        return nullptr;
    }
    // A whole file of 4 GiB or more is not mapped: its length would not fit the view's reads.
    if (may_map && mode == kQVOpenModeRead && S_ISREG(info.st_mode) && info.st_size > 0 &&
        uint64_t(info.st_size) < (uint64_t(1) << 32)) {
        void* view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (view != MAP_FAILED) {
            auto handle = new (std::nothrow) QVPosixMappedFileHandle(view, uint64_t(info.st_size));
            if (handle != nullptr) {
                // A mapping outlives its descriptor. If there is no memory for the handle, the
                // view is undone and the file goes on to a descriptor handle.
                close(descriptor);
                return handle;
            }
            munmap(view, size_t(info.st_size));
        }
    }
    bool is_pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    auto handle = new (std::nothrow) QVPosixFileHandle(descriptor, is_pipe, false, true);
    if (handle == nullptr) {
        close(descriptor);
        errno = ENOMEM;
    }
    return handle;
}

QVIOHandle* QVPosixCreateFile(const char* path, uint16_t permissions, bool& r_created) {
    r_created = false;
    int descriptor;
    do {
        // O_EXCL makes the check and the creation one step, so r_created is true only if this call
        // made the file. The mask drops bits above the permissions: 04755 becomes 0755.
        descriptor =
            open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(permissions & 0777));
    } while (descriptor < 0 && errno == EINTR);
    // Anything there already (a file, a link, a device) is opened as the write mode opens it.
    if (descriptor < 0) {
        if (errno != EEXIST) return nullptr;
        return QVPosixOpenFile(path, kQVOpenModeWrite, false, false);
    }
    r_created = true;
    // What this open made is a regular file: nothing to ask of it.
    auto handle = new (std::nothrow) QVPosixFileHandle(descriptor, false, false, true);
    if (handle == nullptr) {
        close(descriptor);
        errno = ENOMEM;
    }
    return handle;
}
