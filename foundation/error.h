// Errors and the single pending-error slot through which foundation failures are reported.
// A failing function returns false and leaves one error pending until a caller catches or
// resets it; every throw function returns false so that a failure can be written as the throw.
//
// Information pairs: a zero-terminated native key and a value, repeated, ended by a null key.
// A pair whose value is null is skipped. Keys become names, matched case-sensitively when
// stored; "%{key}" placeholders of a message template find them caselessly.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The built-in error types, alive from start-up to shut-down.
extern QVTypeInfoRef kQVOutOfMemoryErrorTypeInfo;
extern QVTypeInfoRef kQVGenericErrorTypeInfo;
extern QVTypeInfoRef kQVUnboundTypeErrorTypeInfo;
extern QVTypeInfoRef kQVUnimplementedErrorTypeInfo;

// ---- Creation: one reference to a new error ------------------------------------------------

[[nodiscard]] bool QVErrorCreate(QVTypeInfoRef type, QVArrayRef info, QVErrorRef& r_error);
[[nodiscard]] bool QVErrorCreateS(QVErrorRef& r_error, QVTypeInfoRef type, ...);
[[nodiscard]] bool QVErrorCreateV(QVErrorRef& r_error, QVTypeInfoRef type, va_list pairs);
[[nodiscard]] bool QVErrorCreateWithMessage(QVTypeInfoRef type, QVStringRef message,
                                            QVArrayRef info, QVErrorRef& r_error);
[[nodiscard]] bool QVErrorCreateWithMessageS(QVErrorRef& r_error, QVTypeInfoRef type,
                                             QVStringRef message, ...);
[[nodiscard]] bool QVErrorCreateWithMessageV(QVErrorRef& r_error, QVTypeInfoRef type,
                                             QVStringRef message, va_list pairs);
// Appends a backtrace entry (the target retained); false only when memory runs out.
[[nodiscard]] bool QVErrorUnwind(QVErrorRef error, QVValueRef target, uint32_t row,
                                 uint32_t column);

// ---- Reading, without new references --------------------------------------------------------

QVNameRef QVErrorGetDomain(QVErrorRef error);
QVArrayRef QVErrorGetInfo(QVErrorRef error);
QVStringRef QVErrorGetMessage(QVErrorRef error);
uint32_t QVErrorGetDepth(QVErrorRef error);
// Level 0 is the first entry added; beyond the last: null, 0 and 0.
QVValueRef QVErrorGetTargetAtLevel(QVErrorRef error, uint32_t level);
uint32_t QVErrorGetRowAtLevel(QVErrorRef error, uint32_t level);
uint32_t QVErrorGetColumnAtLevel(QVErrorRef error, uint32_t level);

// ---- The pending error ----------------------------------------------------------------------

bool QVErrorThrow(QVErrorRef error);
bool QVErrorCreateAndThrow(QVTypeInfoRef type, ...);
bool QVErrorCreateAndThrowWithMessage(QVTypeInfoRef type, QVStringRef message, ...);
bool QVErrorThrowGeneric(QVValueRef reason);
bool QVErrorThrowGenericWithMessage(QVStringRef message, ...);
bool QVErrorThrowUnimplemented(QVValueRef reason);
bool QVErrorThrowUnboundType(QVTypeInfoRef named_type);
// Needs no memory: the error is made at start-up. Before that (or after shut-down) it leaves
// nothing pending and only answers false.
bool QVErrorThrowOutOfMemory(void);
// Hands the pending error's reference to the caller and clears the slot; false when none.
[[nodiscard]] bool QVErrorCatch(QVErrorRef& r_error);
void QVErrorReset(void);
[[nodiscard]] bool QVErrorIsPending(void);
QVErrorRef QVErrorPeek(void);
// The error pending, none while nothing is: what QVErrorPeek answers, for the checks the
// engine makes after every statement.
extern QVErrorRef gQVPendingError;

}  // extern "C"

// Runs a step whose failure is only housekeeping (a table that could not shrink, a cache that
// could not grow): the error pending before the step stays pending, the step's own is dropped.
template <typename Step>
void QVErrorWithoutNewError(Step&& step) {
    QVErrorRef pending = QVErrorPeek();
    if (pending != nullptr) QVValueRetain(pending);
    if (!step()) {
        if (pending != nullptr)
            QVErrorThrow(pending);
        else
            QVErrorReset();
    }
    QVValueRelease(pending);
}
