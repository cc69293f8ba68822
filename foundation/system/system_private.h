// Helpers shared by the platform-neutral files of the system layer, and what its tests look at.
#pragma once

#include <cstddef>
#include <cstdint>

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
    bool Fetch(QVStringRef string);
    const char16_t* units() const { return units_; }
    char16_t* units() { return units_; }
    uint32_t length() const { return length_; }

private:
    char16_t* units_ = nullptr;
    uint32_t length_ = 0;
};

// The "/" form of a path for messages: the system's separators made "/", without the checks of
// QVSFilePathFromNative.
bool QVSFilePathCopyForMessage(QVStringRef native, QVStringRef& r_path);

// The real that a draw of 64 random bits gives: the bits as a double's, which must be finite;
// the mantissa of its magnitude in [0.5, 1), doubled less one. A zero draw gives 0.
double QVSRandomRealFromBits(uint64_t bits);

// Start-up and shut-down steps of the parts of the layer, in the order QVSInitialize runs them.
bool QVSCommandLineInitialize(void);
void QVSCommandLineFinalize(void);
bool QVSFileInitialize(void);
void QVSFileFinalize(void);
bool QVSStreamsInitialize(void);
void QVSStreamsFinalize(void);
bool QVSLibraryInitialize(void);
void QVSLibraryFinalize(void);
