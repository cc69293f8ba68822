// The library's C entry points over the one state the shared object keeps for the process.
//
// Only the fixed-width types are seen here: the C library's time header declares localtime_r
// and gmtime_r with its own record, which this object's entries replace inside the object alone.
#include "modules/timezone/timezone.h"

#if defined(_WIN32)
#define QV_TZ_EXPORT __declspec(dllexport)
#else
#define QV_TZ_EXPORT [[gnu::visibility("default")]]
#endif

namespace {

// The entry points take no context, so the object keeps the process's state; it is made on the
// first call, not at load, and lives until the object is closed.
QVTzLibrary& ProcessLibrary() {
    static QVTzLibrary library;
    return library;
}

}  // namespace

extern "C" {

QV_TZ_EXPORT int tzsetdir(const char* path) {
    return ProcessLibrary().SetDataFolder(path) ? 1 : 0;
}

QV_TZ_EXPORT void tzsetlcl(const char* name) {
    ProcessLibrary().SetLocalZone(name);
}

QV_TZ_EXPORT QVTzTm* localtime_r(const int64_t* time, QVTzTm* record) {
    return ProcessLibrary().LocalTime(*time, *record);
}

QV_TZ_EXPORT QVTzTm* gmtime_r(const int64_t* time, QVTzTm* record) {
    return ProcessLibrary().UniversalTime(*time, *record);
}

QV_TZ_EXPORT int64_t mktime_tz(QVTzTm* record) {
    return ProcessLibrary().MakeTime(*record);
}

// For the tests: the state behind the entry points (its hooks and tzname, timezone, daylight).
QV_TZ_EXPORT QVTzLibrary* QVTzProcessLibrary() {
    return &ProcessLibrary();
}

}  // extern "C"
