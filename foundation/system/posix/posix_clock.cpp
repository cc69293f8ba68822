// The system clock and the C library's calendar.
#include <time.h>

#include <cstdint>

#include "foundation/system/system.h"

extern "C" {

// Reads the system clock, as seconds since 1970 cut to whole milliseconds or as seven calendar
// fields in local time or UTC.
double QVSTimeGetUniversal(void) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t milliseconds = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return double(milliseconds) / 1000.0;
}

bool QVSTimeGetCalendar(bool local, int32_t r_fields[7]) {
    time_t now = time(nullptr);
    tm parts{};
    // localtime_r need not load the zone settings, and timezone is read below, so they are loaded
    // first.
    if (local) tzset();
    if ((local ? localtime_r(&now, &parts) : gmtime_r(&now, &parts)) == nullptr) return false;
    r_fields[0] = parts.tm_year + 1900;
    r_fields[1] = parts.tm_mon + 1;
    r_fields[2] = parts.tm_mday;
    r_fields[3] = parts.tm_hour;
    r_fields[4] = parts.tm_min;
    r_fields[5] = parts.tm_sec;
    // timezone counts seconds west of UTC, so a zone one hour east gives -3600.
    r_fields[6] = local ? int32_t(timezone) : 0;
    return true;
}

}  // extern "C"
