// The process's own command line, where the system keeps one: /proc/self/cmdline on Linux.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"

#if defined(__linux__)

namespace {

// The whole file; false, silently, when it cannot be read.
bool ReadCommandLine(char*& r_bytes, size_t& r_length) {
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Files under /proc do not report their size, so the block doubles from 4096 bytes until read
    // returns 0.
    size_t capacity = 4096, length = 0;
    void* block = nullptr;
    bool ok = QVMemoryAllocate(capacity, block);
    while (ok) {
        if (length == capacity) {
            ok = QVMemoryReallocate(block, capacity * 2, block);
            if (!ok) break;
            capacity *= 2;
        }
        ssize_t got = read(fd, static_cast<char*>(block) + length, capacity - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        length += size_t(got);
    }
    close(fd);
    if (!ok) {
        QVMemoryDeallocate(block);
        return false;
    }
    r_bytes = static_cast<char*>(block);
    r_length = length;
    return true;
}

}  // namespace

// Collects the words in a mutable list and hands out the finished copy. r_words is set only on
// success.
bool QVSPlatformCommandLineCopyWords(QVProperListRef& r_words) {
    char* bytes;
    size_t length;
    if (!ReadCommandLine(bytes, length)) return false;
    QVProperListRef words = nullptr;
    bool ok = QVProperListCreateMutable(words);
    // Each word ends with a NUL.
    for (size_t start = 0; ok && start < length;) {
        // An empty argument stays a word: "a", NUL, NUL, "b", NUL gives "a", "" and "b". The
        // length test also ends a last word that lacks its NUL.
        size_t end = start;
        while (end < length && bytes[end] != 0)
            ++end;
        QVStringRef word = nullptr;
        ok = QVStringCreateWithBytes(bytes + start, end - start, kQVStringEncodingUTF8, false,
                                     word) &&
             QVProperListPushElementOntoBack(words, word);
        // The list holds its own reference by now; after a failed creation word is still null.
        QVValueRelease(word);
        start = end + 1;
    }
    QVMemoryDeallocate(bytes);
    // A successful copy has already released words, so only the other ways out reach the release
    // below.
    if (ok && QVProperListCopyAndRelease(words, r_words)) return true;
    QVValueRelease(words);
    return false;
}

#else

// Fails without an error, as the Linux form does when its file cannot be read.
bool QVSPlatformCommandLineCopyWords(QVProperListRef&) {
    return false;
}

#endif
