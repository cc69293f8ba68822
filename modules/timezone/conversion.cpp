// The library's state and its conversions between times and broken-down records.
#include "modules/timezone/timezone.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/assert.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// 146097 days of 86400 seconds shared over 400 years, which divides exactly.
constexpr int64_t kSecondsPerYear = 31556952;  // the mean Gregorian year
// The Gregorian calendar repeats after 400 years, weekdays included, since 146097 days are exactly
// 20871 weeks. LocalSub relies on this to move times by whole cycles.
constexpr int64_t kYearsPerRepeat = 400;
constexpr int64_t kTimeMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kTimeMax = std::numeric_limits<int64_t>::max();
constexpr const char* kDefaultFolder = "/usr/share/zoneinfo/";
constexpr const char* kDefaultZoneFile = "/etc/localtime";
// What both zone names show until RewriteNames finds a type to name them after.
constexpr const char* kUnsetName = "   ";

// The first index is IsLeap as 0 or 1, the second the month from 0.
constexpr int kMonthLengths[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

bool IsLeap(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Rounds down where C++ division rounds towards zero, so -1 second falls on day -1, 1969-12-31,
// and not on day 0. The quotient must fit 64 bits, as it does for a time divided into days.
int64_t FloorDivide(__int128 a, int64_t b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int64_t(q);
}

// The Gregorian date of a day counted from 1970-01-01.
void CivilFromDays(int64_t days, int64_t& r_year, int32_t& r_month, int32_t& r_day) {
    // Counts from 0000-03-01 instead. Years that start in March have the leap day at their end, so
    // it does not disturb the month arithmetic.
    int64_t z = days + 719468;
    // One era is 400 years, or 146097 days; the adjustment rounds down for days before the start.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01, doe is 135080 and yoe is
    // 369, which with era 4 gives 1969, the year that began in March 1969.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0. Continuing the example, doy 306 gives mp 10, which becomes
    // month 1, day 1.
    int64_t mp = (5 * doy + 2) / 153;
    r_day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    r_month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the following calendar year, so 1969 becomes 1970.
    r_year = y + (r_month <= 2 ? 1 : 0);
}

// Fills the record for a time at a UT offset, with the zone's leap seconds.
QVTzTm* BreakDown(int64_t time, int32_t offset, const QVTzZone* zone, QVTzTm& r_record) {
    int64_t correction = 0;
    int32_t hit = 0;
    // Searches from the latest leap second back; a null zone has none.
    int32_t i = zone == nullptr ? 0 : zone->leap_count;
    while (--i >= 0) {
        const QVTzLeap& leap = zone->leaps[i];
        if (time >= leap.time) {
            if (time == leap.time) {
                // The time is a leap second being inserted when the correction grows exactly
                // there. With a first leap of correction 1 at 78796800, that time is corrected to
                // 23:59:59 and the hit added below makes it 23:59:60.
                hit = (i == 0 && leap.correction > 0) ||
                      (i > 0 && leap.correction > zone->leaps[i - 1].correction);
                if (hit) {
                    while (i > 0 && zone->leaps[i].time == zone->leaps[i - 1].time + 1 &&
                           zone->leaps[i].correction == zone->leaps[i - 1].correction + 1) {
                        ++hit;
                        --i;
                    }
                }
            }
            correction = zone->leaps[i].correction;
            break;
        }
    }
    // Widened to 128 bits because a time near the 64-bit limits would overflow when the offset is
    // added.
    __int128 local = __int128{time} + offset - correction;
    int64_t days = FloorDivide(local, kSecondsPerDay);
    int64_t seconds = int64_t(local - __int128{days} * kSecondsPerDay);
    int64_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    CivilFromDays(days, year, month, day);
    int64_t year_field = year - 1900;
    // Checked before any field is written, so a year that does not fit leaves the record
    // untouched.
    if (year_field < std::numeric_limits<int32_t>::min() ||
        year_field > std::numeric_limits<int32_t>::max())
        return nullptr;
    r_record.tm_hour = int32_t(seconds / 3600);
    r_record.tm_min = int32_t(seconds % 3600 / 60);
    r_record.tm_sec = int32_t(seconds % 60) + hit;
    r_record.tm_mday = day;
    r_record.tm_mon = month - 1;
    r_record.tm_year = int32_t(year_field);
    // For day -5 the remainder is -1, which wraps to 6: 1969-12-27 was a Saturday.
    int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
    r_record.tm_wday = int32_t(weekday < 0 ? weekday + 7 : weekday);
    int32_t yday = day - 1;
    // Adds up the months before this one: 1 March of a leap year is 0 + 31 + 29 = 60, counting
    // from 0.
    for (int32_t m = 0; m < month - 1; ++m)
        yday += kMonthLengths[IsLeap(year)][m];
    r_record.tm_yday = yday;
    r_record.tm_gmtoff = offset;
    return &r_record;
}

// Moves x_value's overflow above base into x_tens (tens per unit of base); false on overflow.
bool Normalise(int32_t& x_tens, int32_t& x_units, int32_t base) {
    // Rounds down for negative units and widens first, so the least int32 is handled too. With
    // base 60, -1 gives delta -1 and leaves 59; -61 gives -2 and also leaves 59.
    int64_t delta = x_units >= 0 ? x_units / base : -1 - (-1 - int64_t{x_units}) / base;
    int64_t tens = int64_t{x_tens} + delta;
    if (tens < std::numeric_limits<int32_t>::min() || tens > std::numeric_limits<int32_t>::max())
        return false;
    x_tens = int32_t(tens);
    x_units = int32_t(int64_t{x_units} - delta * base);
    return true;
}

// Allows 3800 years beyond the int32 range on either side, because SearchTime passes years with
// and without the 1900 offset. SearchTime makes the exact check once the year is final.
bool AddYears(int64_t& x_year, int64_t delta) {
    int64_t year = x_year + delta;
    if (year < std::numeric_limits<int32_t>::min() - int64_t{1900} * 2 ||
        year > std::numeric_limits<int32_t>::max() + int64_t{1900} * 2)
        return false;
    x_year = year;
    return true;
}

int Compare(int64_t a, int64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Compares from year down to second and stops at the first difference. Weekday, day of year and
// the daylight flag take no part.
int CompareRecords(const QVTzTm& a, const QVTzTm& b) {
    int result = Compare(a.tm_year, b.tm_year);
    if (result == 0) result = Compare(a.tm_mon, b.tm_mon);
    if (result == 0) result = Compare(a.tm_mday, b.tm_mday);
    if (result == 0) result = Compare(a.tm_hour, b.tm_hour);
    if (result == 0) result = Compare(a.tm_min, b.tm_min);
    if (result == 0) result = Compare(a.tm_sec, b.tm_sec);
    return result;
}

}  // namespace

QVTzLibrary::QVTzLibrary() {
    // Until a zone is set, local time is UT, so LocalTime works on a new library.
    LoadUniversal(m_local);
    m_tzname[0] = m_tzname[1] = kUnsetName;
}

QVTzLibrary::~QVTzLibrary() {
    std::free(m_data_folder);
}

// The old folder is freed first, so path must not point into it, and a failed allocation leaves
// the default folder in force.
bool QVTzLibrary::SetDataFolder(const char* path) {
    std::free(m_data_folder);
    m_data_folder = nullptr;
    // No path: the default folder again.
    if (path == nullptr) return true;
    size_t length = std::strlen(path);
    if (!MayAllocate()) return false;
    // Room for the added slash and the NUL: "/z" is stored as "/z/".
    m_data_folder = static_cast<char*>(std::malloc(length + 2));
    if (m_data_folder == nullptr) return false;
    std::memcpy(m_data_folder, path, length);
    m_data_folder[length] = '/';
    m_data_folder[length + 1] = '\0';
    return true;
}

// Counts each request and lets the hooks refuse some. With fail_allocation 2, the third request is
// refused, and with fail_later every one after it as well; a negative value refuses none.
bool QVTzLibrary::MayAllocate() {
    int32_t count = m_hooks.allocations++;
    if (m_hooks.fail_allocation < 0) return true;
    return m_hooks.fail_later ? count < m_hooks.fail_allocation : count != m_hooks.fail_allocation;
}

const char* QVTzLibrary::DataFolder() {
    return m_data_folder != nullptr ? m_data_folder : kDefaultFolder;
}

// m_state_word remembers what m_local was set from: -1 for the default file, 1 for the name in
// m_name, 0 for something that cannot be matched again.
void QVTzLibrary::SetLocalZone(const char* name) {
    if (name == nullptr) {
        if (m_state_word < 0) return;
        m_state_word = -1;
        if (!LoadZone(kDefaultZoneFile, m_local)) {
            EnsureUniversal();
            m_local = m_universal;
        }
        RewriteNames();
        return;
    }
    // The same name again keeps the loaded zone without reading it anew, even if it had fallen
    // back to UT.
    if (m_state_word > 0 && std::strcmp(name, m_name) == 0) return;
    size_t length = std::strlen(name);
    // A name too long for m_name is still loaded but not remembered, so asking for it again loads
    // it again.
    m_state_word = length < sizeof m_name ? 1 : 0;
    if (m_state_word == 1) std::memcpy(m_name, name, length + 1);
    if (!LoadZone(name, m_local)) {
        // Whatever fails to load is UT.
        EnsureUniversal();
        m_local = m_universal;
    }
    RewriteNames();
}

void QVTzLibrary::SetLocalZoneBytes(const unsigned char* bytes, size_t length) {
    // Zone bytes have no name, so this makes the next SetLocalZone load afresh.
    m_state_word = 0;
    if (!LoadZoneBytes(bytes, length, true, m_local)) {
        EnsureUniversal();
        m_local = m_universal;
    }
    CleanAbbreviations(m_local);
    RewriteNames();
}

// Must run after every change of m_local, because m_tzname points into that zone's own characters.
void QVTzLibrary::RewriteNames() {
    const QVTzZone& zone = m_local;
    m_tzname[0] = m_tzname[1] = kUnsetName;
    m_daylight = 0;
    m_timezone = 0;
    // First pass: any type may supply a name, so a zone without transitions still gets one.
    for (int32_t i = 0; i < zone.type_count; ++i) {
        const QVTzType& type = zone.types[i];
        m_tzname[type.isdst ? 1 : 0] = zone.chars + type.abbr_index;
        if (!type.isdst) m_timezone = -int64_t{type.utoff};
    }
    // Second pass: the transitions in order, so the types used last win. An offset of 3600 east
    // becomes m_timezone -3600, and m_daylight is set only if some transition leads to daylight
    // time.
    for (int32_t i = 0; i < zone.time_count; ++i) {
        const QVTzType& type = zone.types[zone.time_types[i]];
        m_tzname[type.isdst ? 1 : 0] = zone.chars + type.abbr_index;
        if (type.isdst)
            m_daylight = 1;
        else
            m_timezone = -int64_t{type.utoff};
    }
}

QVTzTm* QVTzLibrary::LocalSub(const QVTzZone& zone, int64_t time, QVTzTm& r_record) {
    int32_t n = zone.time_count;
    if (n > 0 &&
        ((zone.go_back && time < zone.times[0]) || (zone.go_ahead && time > zone.times[n - 1]))) {
        // Whole 400-year cycles towards the table.
        bool before = time < zone.times[0];
        __int128 distance =
            before ? __int128{zone.times[0]} - time : __int128{time} - zone.times[n - 1];
        // Rounded up to whole cycles: one second past the table already moves 400 years.
        __int128 years = ((distance - 1) / kQVTzSecondsPerRepeat + 1) * kYearsPerRepeat;
        __int128 shifted = before ? time + years * kSecondsPerYear : time - years * kSecondsPerYear;
        if (shifted < zone.times[0] || shifted > zone.times[n - 1]) return nullptr;
        // The shifted time lies inside the table, so this call cannot recurse again. The years are
        // added back to the result afterwards.
        QVTzTm* result = LocalSub(zone, int64_t(shifted), r_record);
        if (result == nullptr) return nullptr;
        __int128 year = before ? __int128{result->tm_year} - years : result->tm_year + years;
        if (year < std::numeric_limits<int32_t>::min() ||
            year > std::numeric_limits<int32_t>::max())
            return nullptr;
        result->tm_year = int32_t(year);
        return result;
    }
    int32_t type_index = zone.default_type;
    if (n > 0 && time >= zone.times[0]) {
        // Finds the first transition later than the time; the one before it is in force. With
        // times 10, 20, 30 and time 20, lo ends at 2 and entry 1 is used, so a transition counts
        // from its own second. Times before the first entry keep the default type.
        int32_t lo = 1;
        int32_t hi = n;
        while (lo < hi) {
            int32_t mid = (lo + hi) / 2;
            if (time < zone.times[mid])
                hi = mid;
            else
                lo = mid + 1;
        }
        type_index = zone.time_types[lo - 1];
    }
    // The reader let no type index past the types.
    QV_ASSERT(type_index < zone.type_count);
    const QVTzType& type = zone.types[type_index];
    QVTzTm* result = BreakDown(time, type.utoff, &zone, r_record);
    if (result == nullptr) return nullptr;
    result->tm_isdst = type.isdst ? 1 : 0;
    // Points into the zone's characters, so the name is good only while that zone stays loaded.
    result->tm_zone = zone.chars + type.abbr_index;
    return result;
}

QVTzTm* QVTzLibrary::LocalTime(int64_t time, QVTzTm& r_record) {
    return LocalSub(m_local, time, r_record);
}

QVTzTm* QVTzLibrary::UniversalTime(int64_t time, QVTzTm& r_record) {
    EnsureUniversal();
    QVTzTm* result = BreakDown(time, 0, &m_universal, r_record);
    if (result == nullptr) return nullptr;
    result->tm_isdst = 0;
    result->tm_zone = m_universal.chars;
    return result;
}

// Turns a broken-down local time into a time by bisecting the whole 64-bit range, with LocalTime
// as the yardstick. r_okay carries the outcome because -1 is also a valid time. Work is done on a
// copy; x_record is filled only at the end.
int64_t QVTzLibrary::SearchTime(QVTzTm& x_record, bool normalise_seconds, bool& r_okay) {
    r_okay = false;
    QVTzTm want = x_record;
    if (normalise_seconds && !Normalise(want.tm_min, want.tm_sec, 60)) return -1;
    if (!Normalise(want.tm_hour, want.tm_min, 60) || !Normalise(want.tm_mday, want.tm_hour, 24))
        return -1;
    int64_t year = want.tm_year;
    {
        int32_t month = want.tm_mon;
        // Rounds down, so month -1 becomes December of the year before.
        int64_t delta = month >= 0 ? month / 12 : -1 - (-1 - int64_t{month}) / 12;
        if (!AddYears(year, delta)) return -1;
        want.tm_mon = int32_t(month - delta * 12);
    }
    year += 1900;
    while (want.tm_mday <= 0) {
        if (!AddYears(year, -1)) return -1;
        // A step of one year crosses the February of this year for January and February, and of
        // the next for later months. Day 0 of January 2001 becomes day 366 counted from January
        // 2000, which the month loop below turns into 31 December.
        int64_t counted = year + (want.tm_mon > 1 ? 1 : 0);
        want.tm_mday += IsLeap(counted) ? 366 : 365;
    }
    while (want.tm_mday > 366) {
        int64_t counted = year + (want.tm_mon > 1 ? 1 : 0);
        want.tm_mday -= IsLeap(counted) ? 366 : 365;
        if (!AddYears(year, 1)) return -1;
    }
    for (;;) {
        int32_t length = kMonthLengths[IsLeap(year)][want.tm_mon];
        if (want.tm_mday <= length) break;
        want.tm_mday -= length;
        if (++want.tm_mon >= 12) {
            want.tm_mon = 0;
            if (!AddYears(year, 1)) return -1;
        }
    }
    year -= 1900;
    if (year < std::numeric_limits<int32_t>::min() || year > std::numeric_limits<int32_t>::max())
        return -1;
    want.tm_year = int32_t(year);
    int32_t saved_seconds = 0;
    if (want.tm_sec >= 0 && want.tm_sec < 60) {
        saved_seconds = 0;
    } else if (year + 1900 < 1970) {
        // Not 0: that could push the time below the least one; 59 assumes no leap second was
        // taken from the least minute.
        saved_seconds = want.tm_sec - 59;
        // The excess is set aside and added after the search: second 75 in 1960 is searched as 59
        // with 16 saved, while from 1970 on it is searched as 0 with 75 saved.
        want.tm_sec = 59;
    } else {
        saved_seconds = want.tm_sec;
        want.tm_sec = 0;
    }
    int64_t lo = kTimeMin;
    int64_t hi = kTimeMax;
    int64_t t = 0;
    QVTzTm mine{};
    for (;;) {
        // Halving first avoids overflow, but may land outside the range: for lo and hi both 3 it
        // gives 2, hence the clamps.
        t = lo / 2 + hi / 2;
        if (t < lo)
            t = lo;
        else if (t > hi)
            t = hi;
        int direction = 0;
        // No record means the year did not fit, so a positive time counts as too late and any
        // other as too early.
        if (LocalTime(t, mine) == nullptr)
            direction = t > 0 ? 1 : -1;
        else
            direction = CompareRecords(mine, want);
        if (direction != 0) {
            // Stepping past a limit already tried keeps the range shrinking. When the limits
            // cross, no such local time exists, as in the hour skipped when clocks go forward.
            if (t == lo) {
                if (t == kTimeMax) return -1;
                ++t;
                ++lo;
            } else if (t == hi) {
                if (t == kTimeMin) return -1;
                --t;
                --hi;
            }
            if (lo > hi) return -1;
            if (direction > 0)
                hi = t;
            else
                lo = t;
            continue;
        }
        // A negative flag accepts whichever reading the search met first.
        if (want.tm_isdst < 0 || mine.tm_isdst == want.tm_isdst) break;
        // The right reading of the wrong kind: try the other offsets.
        const QVTzZone& zone = m_local;
        bool found = false;
        for (int32_t i = zone.type_count - 1; i >= 0 && !found; --i) {
            if (int32_t(zone.types[i].isdst) != want.tm_isdst) continue;
            for (int32_t j = zone.type_count - 1; j >= 0; --j) {
                if (int32_t(zone.types[j].isdst) == want.tm_isdst) continue;
                // The same clock reading under the other offset. If clocks go back from 7200 to
                // 3600 and the daylight reading was found, the standard one is 3600 seconds later.
                // It is accepted only after converting back and comparing.
                __int128 moved = __int128{t} + zone.types[j].utoff - zone.types[i].utoff;
                if (moved < kTimeMin || moved > kTimeMax) continue;
                if (LocalTime(int64_t(moved), mine) == nullptr) continue;
                if (CompareRecords(mine, want) != 0 || mine.tm_isdst != want.tm_isdst) continue;
                t = int64_t(moved);
                found = true;
                break;
            }
        }
        if (!found) return -1;
        break;
    }
    __int128 result = __int128{t} + saved_seconds;
    if (result < kTimeMin || result > kTimeMax) return -1;
    t = int64_t(result);
    // Converting the final time fills the caller's record with normalised fields, weekday and zone
    // included.
    if (LocalTime(t, x_record) != nullptr) r_okay = true;
    return t;
}

// Tries with surplus seconds carried into minutes first, and only if that finds nothing with the
// seconds kept apart.
int64_t QVTzLibrary::SearchBothSeconds(QVTzTm& x_record, bool& r_okay) {
    int64_t t = SearchTime(x_record, true, r_okay);
    return r_okay ? t : SearchTime(x_record, false, r_okay);
}

int64_t QVTzLibrary::MakeTime(QVTzTm& x_record) {
    if (x_record.tm_isdst > 1) x_record.tm_isdst = 1;
    bool okay = false;
    int64_t t = SearchBothSeconds(x_record, okay);
    if (okay) return t;
    // With the daylight flag left open there is no other kind of time to try.
    if (x_record.tm_isdst < 0) return -1;
    // The zone's types from the last transition back, each once.
    const QVTzZone& zone = m_local;
    bool seen[kQVTzMaxTypes] = {};
    int32_t order[kQVTzMaxTypes];
    int32_t count = 0;
    // Collected from the newest transition back, so the offsets in latest use are tried first.
    for (int32_t i = zone.time_count - 1; i >= 0; --i) {
        int32_t type = zone.time_types[i];
        if (!seen[type]) {
            seen[type] = true;
            order[count++] = type;
        }
    }
    for (int32_t a = 0; a < count; ++a) {
        const QVTzType& same = zone.types[order[a]];
        if (int32_t(same.isdst) != x_record.tm_isdst) continue;
        for (int32_t b = 0; b < count; ++b) {
            const QVTzType& other = zone.types[order[b]];
            if (int32_t(other.isdst) == x_record.tm_isdst) continue;
            // Restates the request in the other kind of time. Noon daylight at offset 7200, in a
            // period that has only standard time at 3600, shifts by -3600 and is searched as 11:00
            // standard.
            int64_t shift = int64_t{other.utoff} - same.utoff;
            int64_t seconds = x_record.tm_sec + shift;
            if (seconds < std::numeric_limits<int32_t>::min() ||
                seconds > std::numeric_limits<int32_t>::max())
                continue;
            int32_t saved = x_record.tm_sec;
            int32_t saved_dst = x_record.tm_isdst;
            x_record.tm_sec = int32_t(seconds);
            x_record.tm_isdst = !x_record.tm_isdst;
            t = SearchBothSeconds(x_record, okay);
            if (okay) return t;
            // Undone before the next pair, so each shift starts from the caller's own values.
            x_record.tm_sec = saved;
            x_record.tm_isdst = saved_dst;
        }
    }
    return -1;
}
