// The system clock and the C run-time's calendar.
#include <windows.h>

#include <time.h>

#include <cstdint>

#include "foundation/system/system.h"

extern "C" {

// A FILETIME counts 100-nanosecond intervals since 1601, kept to the millisecond.
double QVSTimeGetUniversal(void) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return double(ticks / 10000) / 1000.0 - 11644473600.0;
}

bool QVSTimeGetCalendar(bool local, int32_t r_fields[7]) {
    __time64_t now = _time64(nullptr);
    tm parts{};
    if (local) _tzset();
    if ((local ? _localtime64_s(&parts, &now) : _gmtime64_s(&parts, &now)) != 0) return false;
    // The C run-time's variable: _get_timezone is missing from older run-times.
    long west = local ? _timezone : 0;
    r_fields[0] = parts.tm_year + 1900;
    r_fields[1] = parts.tm_mon + 1;
    r_fields[2] = parts.tm_mday;
    r_fields[3] = parts.tm_hour;
    r_fields[4] = parts.tm_min;
    r_fields[5] = parts.tm_sec;
    r_fields[6] = int32_t(west);
    return true;
}

}  // extern "C"
