// Error values and the pending slot. Until the full error kind exists the only error made is
// the out-of-memory error, which is preallocated so that reporting exhaustion needs no memory.
#include <cstdio>
#include <cstdlib>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
QVTypeInfoRef kQVOutOfMemoryErrorTypeInfo = nullptr;
}

namespace {

struct ErrorRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    QVStringRef message;
    QVArrayRef info;
    void* backtrace;
};

QVErrorRef s_pending = nullptr;
QVErrorRef s_out_of_memory = nullptr;

void Destroy(QVValueRef value) {
    auto record = QVValueRecord<ErrorRecord>(value);
    QVValueRelease(record->type);
    QVValueRelease(record->message);
    QVValueRelease(record->info);
}

bool Equal(QVValueRef left, QVValueRef right) {
    QVTypeInfoRef a = QVValueRecord<ErrorRecord>(left)->type;
    QVTypeInfoRef b = QVValueRecord<ErrorRecord>(right)->type;
    if (a == nullptr || b == nullptr) return a == b;
    return QVValueIsEqualTo(a, b);
}

uint32_t Hash(QVValueRef) {
    return 0;
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    r_description = QVValueRetain(QVValueRecord<ErrorRecord>(value)->message);
    return true;
}

}  // namespace

const QVValueKindOperations kQVErrorKindOperations = {Destroy, nullptr, Equal, Hash, Describe};

extern "C" {

bool QVErrorInitialize(void) {
    QVValueRef record;
    if (!QVValueAllocate(kQVValueTypeCodeError, sizeof(ErrorRecord), record)) return false;
    auto error = QVValueRecord<ErrorRecord>(record);
    if (!QVStringCreateWithCString("out of memory", error->message)) {
        QVValueRelease(record);
        return false;
    }
    error->type =
        kQVOutOfMemoryErrorTypeInfo ? QVValueRetain(kQVOutOfMemoryErrorTypeInfo) : nullptr;
    s_out_of_memory = static_cast<QVErrorRef>(record);
    return true;
}

void QVErrorFinalize(void) {
    QVErrorReset();
    QVValueRelease(s_out_of_memory);
    s_out_of_memory = nullptr;
}

bool QVErrorThrow(QVErrorRef error) {
    QVValueRetain(error);
    QVValueRelease(s_pending);
    s_pending = error;
    return false;
}

bool QVErrorThrowOutOfMemory(void) {
    if (s_out_of_memory == nullptr) {
        std::fputs("out of memory before the foundation started\n", stderr);
        std::abort();
    }
    return QVErrorThrow(s_out_of_memory);
}

bool QVErrorCatch(QVErrorRef& r_error) {
    if (s_pending == nullptr) return false;
    r_error = s_pending;
    s_pending = nullptr;
    return true;
}

void QVErrorReset(void) {
    QVValueRelease(s_pending);
    s_pending = nullptr;
}

bool QVErrorIsPending(void) {
    return s_pending != nullptr;
}

QVErrorRef QVErrorPeek(void) {
    return s_pending;
}

QVStringRef QVErrorGetMessage(QVErrorRef error) {
    return QVValueRecord<ErrorRecord>(error)->message;
}

}  // extern "C"
