// Stream values over C-runtime files: files opened by path, and the cached streams over the
// process's standard input, output and error.
#include <cstdio>

#include "foundation/stream.h"
#include "foundation/system/system.h"
#include "foundation/system/system_private.h"

namespace {

QVSStdioFile& FileOf(QVStreamRef stream) {
    return *static_cast<QVSStdioFile*>(QVStreamGetExtraBytesPtr(stream));
}

bool FileDestroy(QVStreamRef stream) {
    QVSStdioFileClose(FileOf(stream));
    return true;
}

// The process's standard files outlive their streams: output written after shut-down, and the
// streams made again by the next start-up, still need them.
bool StandardDestroy(QVStreamRef stream) {
    FileOf(stream).file = nullptr;
    return true;
}

bool FileIsFinished(QVStreamRef stream, bool& r_finished) {
    return QVSStdioFileIsFinished(FileOf(stream), r_finished);
}

bool FileRead(QVStreamRef stream, void* buffer, size_t count) {
    return QVSStdioFileRead(FileOf(stream), buffer, count);
}

bool FileWrite(QVStreamRef stream, const void* bytes, size_t count) {
    return QVSStdioFileWrite(FileOf(stream), bytes, count);
}

bool FileTell(QVStreamRef stream, uint64_t& r_position) {
    return QVSStdioFileTell(FileOf(stream), r_position);
}

bool FileSeek(QVStreamRef stream, uint64_t position) {
    return QVSStdioFileSeek(FileOf(stream), position);
}

const QVStreamCallbacks kFileCallbacks = {
    FileDestroy, FileIsFinished, nullptr, FileRead, nullptr,  FileWrite,
    nullptr,     nullptr,        nullptr, FileTell, FileSeek,
};

const QVStreamCallbacks kStandardCallbacks = {
    StandardDestroy, FileIsFinished, nullptr, FileRead, nullptr,  FileWrite,
    nullptr,         nullptr,        nullptr, FileTell, FileSeek,
};

// Wraps the file in a new stream; the caller still owns the file when this fails.
bool CreateWithFile(const QVStreamCallbacks* callbacks, FILE* file, QVStreamRef& r_stream) {
    QVStreamRef stream;
    if (!QVStreamCreate(callbacks, sizeof(QVSStdioFile), stream)) return false;
    FileOf(stream) = QVSStdioFile{file, false};
    r_stream = stream;
    return true;
}

enum StandardSlot { kStandardInput, kStandardOutput, kStandardError, kStandardSlots };

QVStreamRef s_standard[kStandardSlots] = {};

bool GetStandard(StandardSlot slot, FILE* current, QVStreamRef& r_stream) {
    QVStreamRef& cached = s_standard[slot];
    if (cached == nullptr || FileOf(cached).file != current) {
        // Output written through the buffer so far goes out before later unbuffered writes.
        if (slot != kStandardInput) std::fflush(current);
        std::setvbuf(current, nullptr, _IONBF, 0);
        QVStreamRef stream;
        if (!CreateWithFile(&kStandardCallbacks, current, stream)) return false;
        QVValueRelease(cached);
        cached = stream;
    }
    r_stream = QVValueRetain(cached);
    return true;
}

}  // namespace

void QVSStandardStreamsFinalize(void) {
    for (QVStreamRef& cached : s_standard) {
        QVValueRelease(cached);
        cached = nullptr;
    }
}

extern "C" {

bool QVSFileCreateStream(QVStringRef path, uint32_t mode, QVStreamRef& r_stream) {
    FILE* file;
    if (!QVSFileOpenCFile(path, mode, file)) return false;
    if (!CreateWithFile(&kFileCallbacks, file, r_stream)) {
        std::fclose(file);
        return false;
    }
    return true;
}

bool QVSStreamGetStandardInput(QVStreamRef& r_stream) {
    return GetStandard(kStandardInput, stdin, r_stream);
}

bool QVSStreamGetStandardOutput(QVStreamRef& r_stream) {
    return GetStandard(kStandardOutput, stdout, r_stream);
}

bool QVSStreamGetStandardError(QVStreamRef& r_stream) {
    return GetStandard(kStandardError, stderr, r_stream);
}

}  // extern "C"
