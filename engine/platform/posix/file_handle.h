// The POSIX handles: a descriptor over a file, device or pipe, and a read-only mapped file.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"

class QVPosixFileHandle : public QVIOHandle {
public:
    // A pipe-kind handle never blocks on read. The engine's standard input takes writes without
    // writing; a handle that does not own its descriptor leaves it open at Close.
    QVPosixFileHandle(int descriptor, bool is_pipe, bool is_standard_input, bool owns);

    void Close() override;
    [[nodiscard]] bool IsExhausted() override { return at_end_; }
    [[nodiscard]] bool Read(void* buffer, uint32_t count, uint32_t& r_read) override;
    [[nodiscard]] bool Write(const void* bytes, uint32_t count) override;
    [[nodiscard]] bool Seek(int64_t offset, int32_t origin) override;
    [[nodiscard]] bool Truncate() override;
    [[nodiscard]] bool Flush() override;
    [[nodiscard]] bool Sync() override;
    [[nodiscard]] bool PutBack(uint8_t byte) override;
    uint64_t Tell() override;
    void* GetBuffer() override;
    uint64_t GetLength() override;
    [[nodiscard]] bool TakeBuffer(void*& r_bytes, uint64_t& r_length) override;

private:
    [[nodiscard]] bool ReadPipe(uint8_t* buffer, uint32_t count, uint32_t& r_read);
    [[nodiscard]] bool ReadFile(uint8_t* buffer, uint32_t count, uint32_t& r_read);

    int descriptor_;
    int32_t kept_byte_ = -1;
    bool is_pipe_;
    bool at_end_ = false;
    bool is_standard_input_;
    bool owns_;
};

// A read-only view of a whole file, read as memory.
class QVPosixMappedFileHandle : public QVMemoryIOHandle {
public:
    QVPosixMappedFileHandle(void* view, uint64_t length);
    void Close() override;
};

// Opens a native path by the open mode. A device must exist and is not shared; a read of a
// regular file below 4 GiB is mapped when allowed. Null with errno set on failure.
QVIOHandle* QVPosixOpenFile(const char* path, uint32_t mode, bool may_map, bool is_device);
// Opens a path for writing as the write mode does. When no file is there it is created with the
// permission bits, less the creation mask, and r_created is set. Null with errno set on failure.
QVIOHandle* QVPosixCreateFile(const char* path, uint16_t permissions, bool& r_created);
