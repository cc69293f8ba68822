// tzdump: shows the rules of zones through the zone rule library, line for line as the system's
// zone dumper shows them.
//
//     tzdump [-d FOLDER] -c Y1,Y2 ZONE...          the changes inside the years [Y1, Y2)
//     tzdump [-d FOLDER] -t SECONDS ZONE...        one moment
//     tzdump [-d FOLDER] -m "YYYY-MM-DD hh:mm:ss" ZONE...   the time of a wall-clock reading
//     tzdump -z                                    the zone names the module lists
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "apps/tzdump/zone_library.h"

// The names of the zone database (generated at build time).
extern const char* const kQVTzZoneNames[];
extern const size_t kQVTzZoneNameCount;

namespace {

// Changes samples the local time at steps of at most this many seconds, so Hunt never gets a gap
// wider than 43200 and closes it in about 16 halvings.
constexpr int64_t kHalfDay = 43200;

// Filled by main through QVTzBindEntryPoints. Show, Hunt and Changes call through these pointers
// without a test, so the binding must come first.
QVTzEntryPoints gEntries;

// Ends with status 2, which sets a wrong command line apart from the status 1 of a failed run.
// Callers rely on its not returning and carry on without an else.
[[noreturn]] void Usage(const char* message) {
    std::fprintf(stderr, "tzdump: %s\n", message);
    std::exit(2);
}

// Takes the whole text or nothing: "12x" stops at the x and fails, and r_value is then left as it
// was. errno is cleared first because strtoll sets it on overflow but does not reset it on
// success.
bool ParseInteger(const char* text, int64_t& r_value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0) return false;
    r_value = value;
    return true;
}

bool IsLeap(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Seconds at the start of a year, UT, as the dumper counts them (no leap seconds).
int64_t YearStart(int64_t year) {
    // Days from 1970 to January 1 of the year, by whole 400-year cycles of 146097 days.
    int64_t y = year - 1;
    // Division rounds towards zero, so years before 1 are shifted to round down: for year 0, y is
    // -1, era is -1 and in_era is 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t in_era = y - era * 400;
    // For 1970, y is 1969, era 4 and in_era 369: 584388 + 134685 + 92 - 3 + 366 - 719528 gives 0.
    int64_t days = era * 146097 + in_era * 365 + in_era / 4 - in_era / 100 + 366 - 719528;
    return days * 86400;
}

void PrintTime(const QVTzTm* record) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (record == nullptr) {
        std::fputs("NULL", stdout);
        return;
    }
    const char* day = record->tm_wday >= 0 && record->tm_wday < 7 ? kDays[record->tm_wday] : "???";
    const char* month =
        record->tm_mon >= 0 && record->tm_mon < 12 ? kMonths[record->tm_mon] : "???";
    // The year is widened before 1900 is added, so a very large tm_year does not overflow.
    std::printf("%.3s %.3s%3d %.2d:%.2d:%.2d %" PRId64, day, month, record->tm_mday,
                record->tm_hour, record->tm_min, record->tm_sec, int64_t{record->tm_year} + 1900);
}

void Show(const std::string& zone, int width, int64_t t) {
    std::printf("%-*s  ", width, zone.c_str());
    QVTzTm universal{};
    QVTzTm* ut = gEntries.universal_time(&t, &universal);
    // A moment with no UT reading is shown as its bare seconds. A missing local reading prints as
    // NULL, without the zone name and offset.
    if (ut == nullptr)
        std::printf("%" PRId64, t);
    else {
        PrintTime(ut);
        std::fputs(" UT", stdout);
    }
    std::fputs(" = ", stdout);
    QVTzTm local{};
    QVTzTm* lt = gEntries.local_time(&t, &local);
    PrintTime(lt);
    if (lt != nullptr) {
        if (lt->tm_zone != nullptr && *lt->tm_zone != '\0') std::printf(" %s", lt->tm_zone);
        std::printf(" isdst=%d gmtoff=%" PRId64, lt->tm_isdst, lt->tm_gmtoff);
    }
    std::fputc('\n', stdout);
}

// Wall-clock seconds between two readings, as the dumper reckons them.
int64_t Delta(const QVTzTm& later, const QVTzTm& earlier) {
    // Swapping the two keeps the loop over years running forwards. Within one year the differences
    // below may be negative, and the sums carry that.
    if (later.tm_year < earlier.tm_year) return -Delta(earlier, later);
    int64_t result = 0;
    for (int64_t y = earlier.tm_year; y < later.tm_year; ++y)
        result += IsLeap(y + 1900) ? 366 : 365;
    result += later.tm_yday - earlier.tm_yday;
    // From December 31, 2023, 23:59:59 to the next second: 365 - 364 is 1 day, 24 - 23 is 1 hour,
    // 60 - 59 is 1 minute, and 60 - 59 is 1 second.
    result = result * 24 + (later.tm_hour - earlier.tm_hour);
    result = result * 60 + (later.tm_min - earlier.tm_min);
    result = result * 60 + (later.tm_sec - earlier.tm_sec);
    return result;
}

// True when no change lies between the readings: the wall clock moved by exactly the elapsed
// seconds, and the daylight flag and zone name agree. Two failed conversions count as the same,
// one alone as a change.
bool Same(const QVTzTm* a, const QVTzTm* b, int64_t seconds) {
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a == nullptr) return true;
    return Delta(*b, *a) == seconds && a->tm_isdst == b->tm_isdst &&
           std::strcmp(a->tm_zone, b->tm_zone) == 0;
}

// Bisects to the first second of the change between lot and hit and shows it.
int64_t Hunt(const std::string& zone, int width, int64_t lot, int64_t hit) {
    QVTzTm low_record{};
    QVTzTm* low = gEntries.local_time(&lot, &low_record);
    for (;;) {
        int64_t diff = hit - lot;
        if (diff < 2) break;
        // Half the gap is added to lot, so no large sum is formed. With a gap of 2 or more, t
        // falls strictly between the ends and the loop must finish: lot 10 and hit 13 give 11.
        int64_t t = lot + diff / 2;
        if (t <= lot)
            ++t;
        else if (t >= hit)
            --t;
        QVTzTm record{};
        QVTzTm* at = gEntries.local_time(&t, &record);
        // The moment still follows the rules at lot, so lot moves up together with its record; the
        // next comparison measures from there. low has to point at low_record, as record ends with
        // this round.
        if (Same(low, at, t - lot)) {
            lot = t;
            low_record = record;
            low = at == nullptr ? nullptr : &low_record;
        } else {
            hit = t;
        }
    }
    // The gap is now one second, so these are the last reading before the change and the first one
    // after it.
    Show(zone, width, hit - 1);
    Show(zone, width, hit);
    return hit;
}

void Changes(const std::string& zone, int width, int64_t low_year, int64_t high_year) {
    // From the second before Y1 to the second before Y2, so that a change at either start is
    // seen once.
    int64_t t = YearStart(low_year) - 1;
    int64_t end = YearStart(high_year) - 1;
    QVTzTm record{};
    QVTzTm* tm = gEntries.local_time(&t, &record);
    while (t < end) {
        // The last step is cut short at the end. The year limits checked in main keep this sum far
        // inside 64 bits.
        int64_t next = t + kHalfDay < end ? t + kHalfDay : end;
        QVTzTm next_record{};
        QVTzTm* next_tm = gEntries.local_time(&next, &next_record);
        if (!Same(tm, next_tm, next - t)) {
            next = Hunt(zone, width, t, next);
            // Hunt moved next back to the change, so its record is read again. The scan resumes
            // there, and a second change in the same half day can still be found.
            next_tm = gEntries.local_time(&next, &next_record);
        }
        t = next;
        record = next_record;
        tm = next_tm == nullptr ? nullptr : &record;
    }
}

bool ParseReading(const char* text, QVTzTm& r_record) {
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, used = 0;
    // %n stores how many characters were read and is not counted among the six, so text after the
    // seconds is refused.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &year, &month, &day, &hours, &minutes, &seconds,
                    &used) != 6 ||
        text[used] != '\0')
        return false;
    r_record = QVTzTm{};
    // The record counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    r_record.tm_year = year - 1900;
    r_record.tm_mon = month - 1;
    r_record.tm_mday = day;
    r_record.tm_hour = hours;
    r_record.tm_min = minutes;
    r_record.tm_sec = seconds;
    // A negative flag leaves it to the library to work out whether daylight time applies.
    r_record.tm_isdst = -1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = nullptr;
    char mode = 0;
    const char* value = nullptr;
    int i = 1;
    // Options end at the first word without a dash, or at a lone dash; the words from there on are
    // zones.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "-z") == 0) {
            if (mode != 0) Usage("one of -c, -t, -m or -z");
            mode = 'z';
        } else if (std::strcmp(option, "-d") == 0 || std::strcmp(option, "-c") == 0 ||
                   std::strcmp(option, "-t") == 0 || std::strcmp(option, "-m") == 0) {
            if (i + 1 >= argc) Usage((std::string(option) + " needs a value").c_str());
            // -d is no mode, so it skips the test for a second mode and may stand before or after
            // one.
            if (option[1] == 'd') {
                folder = argv[++i];
                continue;
            }
            if (mode != 0) Usage("one of -c, -t, -m or -z");
            mode = option[1];
            value = argv[++i];
        } else {
            Usage((std::string("unknown option ") + option).c_str());
        }
    }
    if (mode == 0)
        Usage(
            "usage: tzdump [-d FOLDER] (-c Y1,Y2 | -t SECONDS | -m \"YYYY-MM-DD hh:mm:ss\") "
            "ZONE... | tzdump -z");
    if (mode == 'z') {
        if (i < argc || folder != nullptr) Usage("-z takes no zones");
        for (size_t n = 0; n < kQVTzZoneNameCount; ++n)
            std::puts(kQVTzZoneNames[n]);
        return 0;
    }
    if (i >= argc) Usage("no zone given");
    int64_t low = 0, high = 0, moment = 0;
    QVTzTm reading{};
    if (mode == 'c') {
        // "2000,2010" splits at the comma into low 2000 and high 2010. Equal years pass and print
        // nothing, since the scan then starts at its end.
        std::string text = value;
        size_t comma = text.find(',');
        if (comma == std::string::npos || !ParseInteger(text.substr(0, comma).c_str(), low) ||
            !ParseInteger(text.substr(comma + 1).c_str(), high) || low < -100000000 ||
            high > 100000000 || low > high)
            Usage("-c takes two years Y1,Y2 with Y1 <= Y2");
    } else if (mode == 't') {
        if (!ParseInteger(value, moment)) Usage("-t takes a number of seconds");
    } else if (!ParseReading(value, reading)) {
        Usage("-m takes a reading \"YYYY-MM-DD hh:mm:ss\"");
    }
    const char* reason = nullptr;
    if (!QVTzBindEntryPoints(gEntries, reason)) {
        std::fprintf(stderr, "tzdump: cannot open the zone library %s: %s\n", QVTzModulePath(),
                     reason);
        return 1;
    }
    // The folder is set before the first set_local call, which selects the zone that the later
    // conversions use.
    if (folder != nullptr && gEntries.set_dir(folder) == 0) {
        std::fputs("tzdump: out of memory\n", stderr);
        return 1;
    }
    int width = 0;
    for (int n = i; n < argc; ++n)
        width = std::max<int>(width, int(std::strlen(argv[n])));
    for (; i < argc; ++i) {
        std::string zone = argv[i];
        gEntries.set_local(zone.c_str());
        if (mode == 'c') {
            Changes(zone, width, low, high);
        } else if (mode == 't') {
            Show(zone, width, moment);
        } else {
            // Each zone gets a fresh copy, because make_time takes a writable record and may
            // change it.
            QVTzTm record = reading;
            std::printf("%-*s  %" PRId64 "\n", width, zone.c_str(), gEntries.make_time(&record));
        }
    }
    // Flushing here turns a failed write, such as one to a full disk, into a failing exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
