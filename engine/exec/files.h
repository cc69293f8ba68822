// What scripts open: files, drivers, child processes and the standard streams. Soft failures
// go to the result as text, hard ones through the context's Throw.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVExecContext;

// The open modes of the open statement.
enum : uint32_t {
    kQVFileModeAppend = 0,
    kQVFileModeNeither = 1,
    kQVFileModeRead = 3,
    kQVFileModeWrite = 4,
    kQVFileModeUpdate = 5,
};

// File encodings beyond those of the byte-order mark: decided by the mark, and binary.
enum : uint32_t {
    kQVFileEncodingDecide = 0,
    kQVFileEncodingBinary = 9,
};

// The units of read and write.
enum : uint32_t {
    kQVFileUnitByte = 1,
    kQVFileUnitChar = 2,
    kQVFileUnitCodepoint = 3,
    kQVFileUnitCodeunit = 4,
    kQVFileUnitInt1 = 5,
    kQVFileUnitInt2 = 6,
    kQVFileUnitInt4 = 7,
    kQVFileUnitInt8 = 8,
    kQVFileUnitItem = 9,
    kQVFileUnitLine = 10,
    kQVFileUnitReal4 = 12,
    kQVFileUnitReal8 = 13,
    kQVFileUnitWord = 16,
    kQVFileUnitUInt1 = 18,
    kQVFileUnitUInt2 = 19,
    kQVFileUnitUInt4 = 20,
    kQVFileUnitUInt8 = 21,
};

// Where a read or write of a file starts.
enum : uint32_t {
    kQVFilePositionCurrent = 0,
    kQVFilePositionAbsolute = 1,  // offset from the start
    kQVFilePositionFromEnd = 2,   // offset (0 or negative) from the end
};

// The statuses of the readers.
enum : uint32_t {
    kQVReadStatusOk = 0,
    kQVReadStatusError = 2,
    kQVReadStatusEnd = 3,
    kQVReadStatusTimedOut = 4,
};

enum : uint32_t {
    kQVExecErrorBadBinaryNumber = 222,
    kQVExecErrorReadAborted = 470,
    kQVExecErrorSeekFailed = 522,
    kQVExecErrorSeekNotOpen = 523,
    kQVExecErrorProcessWaitAborted = 538,
};

struct QVOpenFileEntry {
    QVNameRef name;
    uint32_t mode;
    uint32_t encoding;
    QVIOHandle* read_handle;
    QVIOHandle* write_handle;  // the read handle itself in update mode
    QVDataRef held;            // bytes read ahead, given back to the next read
};

// The display wait of readers and kill: true when an abort ended it.
typedef bool (*QVExecWaitFunction)(double seconds);
extern QVExecWaitFunction gQVExecWait;

extern "C" {

extern QVOpenFileEntry* gQVOpenFiles;
extern uint16_t gQVOpenFileCount;

// The file encoding a name of "open ... for" stands for: false with 842 for an unknown name,
// 843 for one no file can have.
[[nodiscard]] bool QVExecFileEncodingFromName(QVExecContext& context, QVStringRef name,
                                              uint32_t& r_encoding);

void QVExecOpenFile(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding);
void QVExecOpenDriver(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding);
void QVExecOpenProcess(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding);
void QVExecOpenElevatedProcess(QVExecContext& context, QVNameRef name, uint32_t mode,
                               uint32_t encoding);
void QVExecCloseFile(QVExecContext& context, QVNameRef name);
void QVExecCloseDriver(QVExecContext& context, QVNameRef name);
void QVExecCloseProcess(QVExecContext& context, QVNameRef name);
// Closes every open file (engine close).
void QVOpenFilesClose(void);

// Time-outs are in the time unit of the delay clause (0 seconds).
void QVExecReadFromFileFor(QVExecContext& context, QVNameRef name, uint32_t position_kind,
                           int64_t offset, uint32_t count, uint32_t unit, double timeout,
                           uint16_t time_unit);
// A null sentinel reads until "end".
void QVExecReadFromFileUntil(QVExecContext& context, QVNameRef name, uint32_t position_kind,
                             int64_t offset, QVStringRef sentinel, uint32_t unit, double timeout,
                             uint16_t time_unit);
void QVExecReadFromProcessFor(QVExecContext& context, QVNameRef name, uint32_t count, uint32_t unit,
                              double timeout, uint16_t time_unit);
void QVExecReadFromProcessUntil(QVExecContext& context, QVNameRef name, QVStringRef sentinel,
                                uint32_t unit, double timeout, uint16_t time_unit);
void QVExecReadFromStdinFor(QVExecContext& context, uint32_t count, uint32_t unit, double timeout,
                            uint16_t time_unit);
void QVExecReadFromStdinUntil(QVExecContext& context, QVStringRef sentinel, uint32_t unit,
                              double timeout, uint16_t time_unit);

void QVExecWriteToFile(QVExecContext& context, QVNameRef name, QVStringRef text, uint32_t unit,
                       uint32_t position_kind, int64_t offset);
void QVExecWriteToProcess(QVExecContext& context, QVNameRef name, QVStringRef text, uint32_t unit);
void QVExecWriteToStandardOutput(QVExecContext& context, QVStringRef text, uint32_t unit);
void QVExecWriteToStandardError(QVExecContext& context, QVStringRef text, uint32_t unit);
// The bytes the text is written as: false after raising 222 for a bad number.
[[nodiscard]] bool QVWriteUnits(QVExecContext& context, QVStringRef text, uint32_t unit,
                                uint32_t encoding, QVDataRef& r_bytes);

void QVExecSeekToEof(QVExecContext& context, QVNameRef name);
void QVExecSeekAbsolute(QVExecContext& context, QVNameRef name, int64_t position);
void QVExecSeekRelative(QVExecContext& context, QVNameRef name, int64_t offset);

// A null signal is 15.
void QVExecKillProcess(QVExecContext& context, QVStringRef signal, QVStringRef name);

[[nodiscard]] bool QVExecEvalOpenFiles(QVExecContext& context, QVStringRef& r_list);
[[nodiscard]] bool QVExecEvalOpenProcesses(QVExecContext& context, QVStringRef& r_list);
[[nodiscard]] bool QVExecEvalOpenProcessIds(QVExecContext& context, QVStringRef& r_list);
// False after raising 681 when processes are forbidden.
[[nodiscard]] bool QVExecThereIsProcess(QVExecContext& context, QVStringRef name, bool& r_found);

}  // extern "C"
