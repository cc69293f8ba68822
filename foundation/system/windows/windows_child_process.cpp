// The Windows build embeds its web engine in the process and starts no piped child: every
// operation answers that the system does not support it.
#include "foundation/system/child_process.h"

namespace {

// ERROR_NOT_SUPPORTED.
constexpr uint32_t kNotSupported = 50;

}  // namespace

bool QVSPipedChildStart(const std::string&, const std::vector<std::string>&, QVSPipedChild&,
                        uint32_t& r_error) {
    r_error = kNotSupported;
    return false;
}

bool QVSPipedChildWait(QVSPipedChild& child, uint32_t) {
    return child.id < 0;
}

void QVSPipedChildKill(QVSPipedChild& child) {
    child.id = -1;
}

void QVSPipedChildClosePipes(QVSPipedChild& child) {
    child.to_child = -1;
    child.from_child = -1;
}

bool QVSPipeWriteAll(intptr_t, const void*, size_t, uint32_t& r_error) {
    r_error = kNotSupported;
    return false;
}

int QVSPipeWaitReadable(intptr_t, uint32_t) {
    return -1;
}

int64_t QVSPipeRead(intptr_t, void*, size_t) {
    return -1;
}

bool QVSProcessIsSuperuser(void) {
    return false;
}

bool QVSProgramFolder(std::string&) {
    return false;
}

bool QVSFileIsExecutable(const std::string&) {
    return false;
}

bool QVSExecutableFindOnPath(const std::string&, std::string&) {
    return false;
}

bool QVSTemporaryFolderCreate(const char*, std::string&, uint32_t& r_error) {
    r_error = kNotSupported;
    return false;
}

bool QVSFolderDeleteTree(const std::string&) {
    return false;
}
