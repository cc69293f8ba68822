// The file, stream, system and date routines over the foundation's system layer.
#include "vm/modules/system.h"

#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/stream.h"
#include "foundation/system/system.h"
#include "vm/modules/routine_support.h"

namespace {

// False for null and for values of other types. The order of the tests matters: type info is asked
// for only once the type code says the value is custom.
bool IsStream(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeCustom &&
           QVValueGetTypeInfo(value) == kQVStreamTypeInfo;
}

// Shared by the two date routines; the flag picks local or universal time. The output is written
// only when all seven numbers and the list could be made.
void Calendar(bool local, QVProperListRef* r_date_time) {
    int32_t fields[7];
    if (!QVSTimeGetCalendar(local, fields)) return;
    // Starts as nulls because the loop below stops at the first failure: if the third number
    // cannot be made, slots 3 to 6 are still null, not indeterminate, when all seven are released.
    QVValueRef numbers[7] = {};
    bool made = true;
    for (int i = 0; i < 7 && made; ++i) {
        QVNumberRef number = nullptr;
        made = QVNumberCreateWithInteger(fields[i], number);
        numbers[i] = number;
    }
    QVProperListRef list;
    if (made && QVProperListCreate(numbers, 7, list)) *r_date_time = list;
    // Runs on success and failure alike, dropping the references made here, so the list must hold
    // its own.
    for (QVValueRef number : numbers)
        QVValueRelease(number);
}

}  // namespace

extern "C" {

// ---- com.tessaly.file ----

void QVFileExecGetContents(QVStringRef file, QVDataRef* r_contents) {
    QVDataRef contents;
    // The reference obtained passes straight to the caller, with no retain or release here.
    if (QVSFileGetContents(QVRoutineString(file), contents)) *r_contents = contents;
}

// Contents that hold nothing read as empty data, so the file is still written, with no bytes.
void QVFileExecSetContents(QVDataRef contents, QVStringRef file) {
    (void)QVSFileSetContents(QVRoutineString(file), QVRoutineData(contents));
}

void QVFileExecDeleteFile(QVStringRef file) {
    (void)QVSFileDelete(QVRoutineString(file));
}

void QVFileExecCreateDirectory(QVStringRef file) {
    (void)QVSFileCreateDirectory(QVRoutineString(file));
}

void QVFileExecDeleteDirectory(QVStringRef file) {
    (void)QVSFileDeleteDirectory(QVRoutineString(file));
}

void QVFileExecGetDirectoryEntries(QVStringRef directory, QVProperListRef* r_entries) {
    QVProperListRef entries;
    if (QVSFileGetDirectoryEntries(QVRoutineString(directory), entries)) *r_entries = entries;
}

// ---- com.tessaly.stream ----

void QVStreamExecGetStandardOutput(QVValueRef* r_stdout) {
    QVStreamRef stream;
    if (QVSStreamGetStandardOutput(stream)) *r_stdout = stream;
}

void QVStreamExecGetStandardError(QVValueRef* r_stdout) {
    QVStreamRef stream;
    if (QVSStreamGetStandardError(stream)) *r_stdout = stream;
}

void QVStreamExecWriteToStream(QVDataRef buffer, QVValueRef destination) {
    // IsStream must come first, since it guards the cast. Null, a non-stream and an unwritable
    // stream all end in the same error.
    if (!IsStream(destination) || !QVStreamIsWritable(static_cast<QVStreamRef>(destination))) {
        QVErrorThrowGeneric(QVSTR("stream is not writable"));
        return;
    }
    QVDataRef data = QVRoutineData(buffer);
    (void)QVStreamWrite(static_cast<QVStreamRef>(destination), QVDataGetBytePtr(data),
                        QVDataGetLength(data));
}

// ---- com.tessaly.system ----

void QVSystemExecGetOperatingSystem(QVStringRef* r_platform) {
#if defined(_WIN32)
    QVStringRef name = QVSTR("windows");
#else
    QVStringRef name = QVSTR("linux");
#endif
    // The out argument needs a reference of its own, hence the retain.
    if (name != nullptr) *r_platform = static_cast<QVStringRef>(QVValueRetain(name));
}

void QVSystemExecGetArchitecture(QVStringRef* r_platform) {
    QVStringRef name;
    if (QVSInfoGetArchitecture(name)) *r_platform = name;
}

void QVSystemExecGetCommandName(QVStringRef* r_platform) {
    QVStringRef name;
    if (QVSCommandLineGetName(name)) *r_platform = name;
}

void QVSystemExecGetCommandArguments(QVProperListRef* r_arguments) {
    QVProperListRef arguments;
    if (QVSCommandLineGetArguments(arguments)) *r_arguments = arguments;
}

void QVSystemEvalErrorCode(uint32_t* r_code) {
    *r_code = QVSErrorGetCode();
}

// Fetches the code afresh, so the text describes the code at this call, not one read earlier
// through QVSystemEvalErrorCode.
void QVSystemEvalErrorDescription(QVStringRef* r_platform) {
    QVStringRef description;
    if (QVSErrorGetDescription(QVSErrorGetCode(), description)) *r_platform = description;
}

// ---- com.tessaly.date ----

void QVDateExecGetLocalDate(QVProperListRef* r_date_time) {
    Calendar(true, r_date_time);
}

void QVDateExecGetUniversalDate(QVProperListRef* r_date_time) {
    Calendar(false, r_date_time);
}

// Has no failure path, unlike the calendar routines: the output is written on every call.
void QVDateExecGetUniversalTime(double* r_seconds) {
    *r_seconds = QVSTimeGetUniversal();
}

}  // extern "C"
