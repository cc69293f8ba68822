// The time-zone module's shim table: what its decimal bindings "0" to "4" call.
//
// A shim receives the result slot and the argument pointers of a foreign call; an out or inout
// argument's pointer addresses a pointer slot that holds the address of the argument's slot.
// The module's TimeStruct is the nine integer fields alone, so the conversions work on a full
// record of their own and copy only those fields.
#include <cstdint>

#include "modules/timezone/timezone.h"

extern "C" {
int tzsetdir(const char* path);
void tzsetlcl(const char* name);
QVTzTm* localtime_r(const int64_t* time, QVTzTm* record);
QVTzTm* gmtime_r(const int64_t* time, QVTzTm* record);
int64_t mktime_tz(QVTzTm* record);
}

namespace {

// The module's record: seconds, minutes, hours, day of month, month, year minus 1900, weekday,
// day of year, DST flag.
struct TimeStruct {
    int32_t fields[9];
};

void ToRecord(const TimeStruct& from, QVTzTm& r_record) {
    r_record = {};
    r_record.tm_sec = from.fields[0];
    r_record.tm_min = from.fields[1];
    r_record.tm_hour = from.fields[2];
    r_record.tm_mday = from.fields[3];
    r_record.tm_mon = from.fields[4];
    r_record.tm_year = from.fields[5];
    r_record.tm_wday = from.fields[6];
    r_record.tm_yday = from.fields[7];
    r_record.tm_isdst = from.fields[8];
}

void FromRecord(const QVTzTm& record, TimeStruct& r_to) {
    r_to.fields[0] = record.tm_sec;
    r_to.fields[1] = record.tm_min;
    r_to.fields[2] = record.tm_hour;
    r_to.fields[3] = record.tm_mday;
    r_to.fields[4] = record.tm_mon;
    r_to.fields[5] = record.tm_year;
    r_to.fields[6] = record.tm_wday;
    r_to.fields[7] = record.tm_yday;
    r_to.fields[8] = record.tm_isdst;
}

template <typename T>
T& In(void** arguments, int index) {
    return *static_cast<T*>(arguments[index]);
}

template <typename T>
T& Out(void** arguments, int index) {
    return **static_cast<T**>(arguments[index]);
}

// TimeZoneSetLocale (in pName: ZStringNative). Names come from scripts: one that leaves the
// database (absolute, or with a ".." component) is universal time, as an unknown one is.
void SetLocale(void*, void** arguments) {
    const char* name = In<const char*>(arguments, 0);
    tzsetlcl(name != nullptr && QVTzIsDatabaseName(name) ? name : "");
}

// TimeFromLocalTimeStruct (inout pStruct: TimeStruct) returns Time.
void MakeTime(void* result, void** arguments) {
    TimeStruct& time = Out<TimeStruct>(arguments, 0);
    QVTzTm record;
    ToRecord(time, record);
    int64_t seconds = mktime_tz(&record);
    // A match rewrites the record with the normalised fields.
    if (seconds != -1) FromRecord(record, time);
    *static_cast<uint64_t*>(result) = uint64_t(seconds);
}

// GMTimeStruct and LocalTimeStruct (inout pTime: Time, out pStruct: TimeStruct) return
// Pointer: the module's record, or null when the time has no broken-down form.
template <QVTzTm* (*kConvert)(const int64_t*, QVTzTm*)>
void Convert(void* result, void** arguments) {
    int64_t seconds = int64_t(Out<uint64_t>(arguments, 0));
    TimeStruct& time = Out<TimeStruct>(arguments, 1);
    QVTzTm record = {};
    bool converted = kConvert(&seconds, &record) != nullptr;
    if (converted) FromRecord(record, time);
    *static_cast<void**>(result) = converted ? &time : nullptr;
}

// SetTZDataDir (in pDir: ZStringNative) returns CBool.
void SetDataDir(void* result, void** arguments) {
    *static_cast<bool*>(result) = tzsetdir(In<const char*>(arguments, 0)) != 0;
}

}  // namespace

using QVTzModuleShim = void (*)(void* result, void** arguments);

// In the module's binding order, ended by a null entry that tells the machine its length.
extern const QVTzModuleShim kQVTzModuleShims[];
const QVTzModuleShim kQVTzModuleShims[] = {
    SetLocale, MakeTime, Convert<gmtime_r>, Convert<localtime_r>, SetDataDir, nullptr,
};
