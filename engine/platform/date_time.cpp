/*
 * Converts between calendar fields, seconds since 1970 and local or universal time, and supplies
 * the texts and format strings for showing dates. Conversions go through a 64-bit count of
 * seconds: MakeLocal and SecondsOfUniversal lead into it, Local and Universal lead out. The
 * functions that change a QVDateTime in place work on a Fields copy and write back only after each
 * step has succeeded. The system locale is built on first use and then kept.
 */
#include "engine/platform/date_time.h"

#include <cmath>
#include <ctime>

#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"

using qv_date_time::Fields;

namespace {

void ToFields(const QVDateTime& time, Fields& r_fields) {
    r_fields = {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

void FromFields(const Fields& fields, int32_t offset, QVDateTime& r_time) {
    r_time.year = fields.year;
    r_time.month = fields.month;
    r_time.day = fields.day;
    r_time.hour = fields.hour;
    r_time.minute = fields.minute;
    r_time.second = fields.second;
    r_time.offset = offset;
}

// A picture letter repeated exactly length times, and the format directive that replaces it.
struct Run {
    char16_t letter;
    uint32_t length;
    const char* text;
};

const Run kDateRuns[] = {
    {u'd', 1, "%#d"}, {u'd', 2, "%d"}, {u'd', 3, "%a"}, {u'd', 4, "%A"},
    {u'M', 1, "%#m"}, {u'M', 2, "%m"}, {u'M', 3, "%b"}, {u'M', 4, "%B"},
    {u'y', 1, "%#y"}, {u'y', 2, "%y"}, {u'y', 4, "%Y"},
};

const Run kTimeRuns[] = {
    {u'H', 1, "%#H"}, {u'H', 2, "%H"},  {u'h', 1, "%#I"}, {u'h', 2, "%I"}, {u'm', 1, "%#M"},
    {u'm', 2, "%M"},  {u's', 1, "%#S"}, {u's', 2, "%S"},  {u't', 1, "%p"}, {u't', 2, "%p"},
};

// Quoted text is copied without its quotes; a run of a picture letter becomes its directive,
// or nothing when the run has no directive; every other character is copied.
template <size_t N>
bool ConvertPicture(QVStringRef picture, const Run (&runs)[N], QVStringRef& r_format) {
    std::u16string in;
    if (!qv_system::Units(picture, in)) return false;
    return qv_system::Guarded([&] {
        std::u16string out;
        for (size_t i = 0; i < in.size();) {
            char16_t unit = in[i];
            if (unit == u'\'') {
                // A quote that is never closed runs to the end of the picture; i then ends up past
                // the size, which stops the loop.
                size_t end = in.find(u'\'', i + 1);
                if (end == std::u16string::npos) end = in.size();
                out.append(in, i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            bool is_letter = false;
            for (const Run& run : runs)
                is_letter = is_letter || run.letter == unit;
            if (!is_letter) {
                out += unit;
                i += 1;
                continue;
            }
            size_t length = 1;
            while (i + length < in.size() && in[i + length] == unit)
                ++length;
            // The length must match exactly: dd/MM/yyyy becomes %d/%m/%Y, while yyy has no entry
            // and adds nothing.
            for (const Run& run : runs) {
                if (run.letter == unit && run.length == length) {
                    for (const char* p = run.text; *p != 0; ++p)
                        out += char16_t(*p);
                    break;
                }
            }
            i += length;
        }
        return qv_system::FromUnits(out, r_format);
    });
}

}  // namespace

namespace qv_date_time {

// The civil calendar from a day count, so that times before 1970 convert on every system.
bool Universal(int64_t seconds, Fields& r_fields) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates towards 0, so a negative remainder borrows a day: -1 second becomes day
    // -1 with 86399 seconds, 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Counts days from 1 March of year 0, which makes a leap day the last day of its year. An era
    // is 400 years, or 146097 days. For 0 seconds this gives day 719468, era 4 and day of era
    // 135080.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t day_of_era = days - era * 146097;
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March, 153 days to each five. Continuing the example, year of era 369 and
    // day of year 306 give shifted month 10, so 1 January, and the year is 369 + 1600 + 1 = 1970.
    int64_t shifted_month = (5 * day_of_year + 2) / 153;
    int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    // r_fields is untouched on failure; QVDateTimeFromSeconds relies on that to keep its preset
    // epoch.
    if (year < INT32_MIN || year > INT32_MAX) return false;
    r_fields = {int32_t(year),        int32_t(month),          int32_t(day),
                int32_t(rest / 3600), int32_t(rest / 60 % 60), int32_t(rest % 60)};
    return true;
}

int64_t SecondsOfUniversal(const Fields& fields) {
    int64_t year = fields.year;
    // Months outside 1 to 12 carry into the year: month 14 of 1999 is February 2000, and month 0
    // of 2000 is December 1999.
    int64_t month = fields.month - 1;
    year += month / 12;
    month %= 12;
    if (month < 0) {
        month += 12;
        year -= 1;
    }
    month += 1;
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + fields.day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    int64_t days = era * 146097 + day_of_era - 719468;
    // Days, hours, minutes and seconds need no range check, since any excess simply adds to the
    // total.
    return days * 86400 + int64_t(fields.hour) * 3600 + int64_t(fields.minute) * 60 + fields.second;
}

bool FillEnglishLocale(QVDateTimeLocale& x_locale) {
    // Walks the record as one array of string references, so it may hold nothing else. Each old
    // string is released, so the record must be initialised first; after a failure the strings
    // already replaced stay English.
    QVStringRef* strings = &x_locale.weekday_names[0];
    for (size_t i = 0; i < sizeof x_locale / sizeof(QVStringRef); ++i) {
        QVStringRef text;
        if (!QVStringCreateWithCString(kQVDateTimeEnglishTexts[i], text)) return false;
        QVValueRelease(strings[i]);
        strings[i] = text;
    }
    return true;
}

}  // namespace qv_date_time

// In the order of the record's members, because FillEnglishLocale pairs them by index.
const char* const kQVDateTimeEnglishTexts[47] = {
    "Sunday",
    "Monday",
    "Tuesday",
    "Wednesday",
    "Thursday",
    "Friday",
    "Saturday",
    "Sun",
    "Mon",
    "Tue",
    "Wed",
    "Thu",
    "Fri",
    "Sat",
    "January",
    "February",
    "March",
    "April",
    "May",
    "June",
    "July",
    "August",
    "September",
    "October",
    "November",
    "December",
    "Jan",
    "Feb",
    "Mar",
    "Apr",
    "May",
    "Jun",
    "Jul",
    "Aug",
    "Sep",
    "Oct",
    "Nov",
    "Dec",
    "^%#m/%#d/%y",
    "%a, %b %#d, %#Y",
    "%A, %B %#d, %#Y",
    "!%#I:%M %p",
    "!%#I:%M:%S %p",
    "!%H:%M",
    "!%H:%M:%S",
    "AM",
    "PM",
};
static_assert(sizeof(QVDateTimeLocale) ==
                  sizeof kQVDateTimeEnglishTexts / sizeof(const char*) * sizeof(QVStringRef),
              "one English text per string of the record");

namespace {

QVDateTimeLocale s_system_locale;
bool s_system_locale_built = false;

}  // namespace

extern "C" {

bool QVDateTimeGetLocalNow(QVDateTime& r_now) {
    Fields fields;
    int32_t offset;
    if (!qv_date_time::Local(int64_t(std::time(nullptr)), fields, offset)) return false;
    FromFields(fields, offset, r_now);
    return true;
}

bool QVDateTimeLocalToUniversal(QVDateTime& x_time) {
    Fields fields;
    ToFields(x_time, fields);
    int64_t seconds;
    if (!qv_date_time::MakeLocal(fields, -1, seconds) || !qv_date_time::Universal(seconds, fields))
        return false;
    FromFields(fields, 0, x_time);
    return true;
}

bool QVDateTimeNormalizeLocal(QVDateTime& x_time) {
    Fields fields;
    ToFields(x_time, fields);
    int64_t seconds;
    int32_t offset;
    // Going to seconds and back yields the fields and offset of that instant; the offset passed in
    // is ignored.
    if (!qv_date_time::MakeLocal(fields, 0, seconds) ||
        !qv_date_time::Local(seconds, fields, offset))
        return false;
    FromFields(fields, offset, x_time);
    return true;
}

bool QVDateTimeToSeconds(const QVDateTime& time, double& r_seconds) {
    Fields fields;
    ToFields(time, fields);
    int64_t seconds;
    if (!qv_date_time::MakeLocal(fields, 0, seconds)) return false;
    r_seconds = double(seconds);
    return true;
}

bool QVDateTimeFromSeconds(double seconds, QVDateTime& r_time) {
    // Floor, not truncation: -0.7 s is 23:59:59 on the last day of 1969.
    double rounded = std::floor(seconds + 0.5);
    // NaN, infinities and values beyond 64 bits would make the cast undefined, so they become 0,
    // the epoch.
    if (!(rounded > -9.2e18 && rounded < 9.2e18)) rounded = 0;
    Fields fields = {1970, 1, 1, 0, 0, 0};
    (void)qv_date_time::Universal(int64_t(rounded), fields);  // out of range: the epoch
    FromFields(fields, 0, r_time);
    return true;
}

bool QVDateTimeUniversalToLocal(QVDateTime& x_time) {
    Fields fields;
    ToFields(x_time, fields);
    int32_t offset;
    if (!qv_date_time::Local(qv_date_time::SecondsOfUniversal(fields), fields, offset))
        return false;
    FromFields(fields, offset, x_time);
    return true;
}

bool QVDateTimeUniversalToSeconds(const QVDateTime& time, double& r_seconds) {
    Fields fields;
    ToFields(time, fields);
    r_seconds = double(qv_date_time::SecondsOfUniversal(fields));
    return true;
}

const QVDateTimeLocale& QVDateTimeGetSystemLocale(void) {
    if (!s_system_locale_built) {
        // Set before the filling, so a failure is not tried again: later calls return whatever was
        // filled, with empty strings for the rest.
        s_system_locale_built = true;
        QVStringRef* strings = &s_system_locale.weekday_names[0];
        for (size_t i = 0; i < sizeof s_system_locale / sizeof(QVStringRef); ++i)
            strings[i] = QVValueRetain(kQVEmptyString);
        if (!qv_date_time::FillSystemLocale(s_system_locale)) QVErrorReset();
    }
    return s_system_locale;
}

bool QVDateTimeConvertDatePicture(QVStringRef picture, QVStringRef& r_format) {
    // Only the date letters count here, so an H or m in a date picture is copied as plain text.
    return ConvertPicture(picture, kDateRuns, r_format);
}

bool QVDateTimeConvertTimePicture(QVStringRef picture, QVStringRef& r_format) {
    return ConvertPicture(picture, kTimeRuns, r_format);
}

}  // extern "C"
