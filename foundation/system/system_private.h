// Helpers shared by the platform-neutral files of the system layer, and what its tests look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

// The UTF-16 units of a string in an owned, zero-terminated buffer.
class QVSStringUnits {
public:
    QVSStringUnits() = default;
    QVSStringUnits(const QVSStringUnits&) = delete;
    QVSStringUnits& operator=(const QVSStringUnits&) = delete;
    ~QVSStringUnits();

    // False when memory runs out (the error pending).
    [[nodiscard]] bool Fetch(QVStringRef string);
    const char16_t* units() const { return units_; }
    char16_t* units() { return units_; }
    uint32_t length() const { return length_; }

private:
    char16_t* units_ = nullptr;
    uint32_t length_ = 0;
};

// The "/" form of a path for messages: the system's separators made "/", without the checks of
// QVSFilePathFromNative.
[[nodiscard]] bool QVSFilePathCopyForMessage(QVStringRef native, QVStringRef& r_path);

// The real that a draw of 64 random bits gives: the bits as a double's, which must be finite;
// the mantissa of its magnitude in [0.5, 1), doubled less one. A zero draw gives 0.
double QVSRandomRealFromBits(uint64_t bits);

// ---- Files of the C runtime under streams --------------------------------------------------

// Opens the file by the mode flags of QVSFileCreateStream. Neither read nor write fails
// without an error.
[[nodiscard]] bool QVSFileOpenCFile(QVStringRef path, uint32_t mode, FILE*& r_file);

// What a stream over a C-runtime file holds. The C runtime needs a positioning call between a
// write and a read; `wrote` remembers that one is due.
struct QVSStdioFile {
    FILE* file;
    bool wrote;
};

// The stream operations over such a file; failures raise the stream errors.
[[nodiscard]] bool QVSStdioFileIsFinished(QVSStdioFile& file, bool& r_finished);
// Exactly count bytes from the current position; the buffer is left alone on failure.
[[nodiscard]] bool QVSStdioFileRead(QVSStdioFile& file, void* buffer, size_t count);
// All count bytes, at the end of the file.
[[nodiscard]] bool QVSStdioFileWrite(QVSStdioFile& file, const void* bytes, size_t count);
[[nodiscard]] bool QVSStdioFileTell(QVSStdioFile& file, uint64_t& r_position);
// From the start of the file.
[[nodiscard]] bool QVSStdioFileSeek(QVSStdioFile& file, uint64_t position);
// Closes the file when there is one and forgets it.
void QVSStdioFileClose(QVSStdioFile& file);

// Start-up and shut-down steps of the parts of the layer, in the order QVSInitialize runs them.
[[nodiscard]] bool QVSCommandLineInitialize(void);
void QVSCommandLineFinalize(void);
[[nodiscard]] bool QVSFileInitialize(void);
void QVSFileFinalize(void);
[[nodiscard]] bool QVSStreamsInitialize(void);
void QVSStreamsFinalize(void);
// Releases the cached standard streams (the process's files stay open).
void QVSStandardStreamsFinalize(void);
[[nodiscard]] bool QVSLibraryInitialize(void);
void QVSLibraryFinalize(void);
