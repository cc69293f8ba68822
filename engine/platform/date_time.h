// Local time, the conversions between broken-down local time, UTC and seconds, and the system
// locale's names and date and time formats.
#pragma once

#include <cstdint>

#include "foundation/locale.h"
#include "foundation/string.h"

// Broken-down time: the offset from UTC is in minutes, east positive (0 for UTC records).
struct QVDateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t offset = 0;
};

// Names and formats: weekdays from Sunday, abbreviated weekdays, months, abbreviated months,
// the short, abbreviated and long date formats, four time formats and the morning and evening
// suffixes.
struct QVDateTimeLocale {
    QVStringRef weekday_names[7];
    QVStringRef abbrev_weekday_names[7];
    QVStringRef month_names[12];
    QVStringRef abbrev_month_names[12];
    QVStringRef date_formats[3];
    QVStringRef time_formats[4];
    QVStringRef time_suffixes[2];
};

extern "C" {

[[nodiscard]] bool QVDateTimeGetLocalNow(QVDateTime& r_now);
// The local fields (daylight saving as the C library finds it) as UTC fields, offset 0.
[[nodiscard]] bool QVDateTimeLocalToUniversal(QVDateTime& x_time);
// The local standard-time fields brought into range, with their offset.
[[nodiscard]] bool QVDateTimeNormalizeLocal(QVDateTime& x_time);
// The local standard-time fields as seconds since 1970.
[[nodiscard]] bool QVDateTimeToSeconds(const QVDateTime& time, double& r_seconds);
// Rounded to the nearest second, halves upward (also before 1970).
[[nodiscard]] bool QVDateTimeFromSeconds(double seconds, QVDateTime& r_time);
// UTC fields (offset 0) as the local fields with their offset; false outside what the C
// library converts.
[[nodiscard]] bool QVDateTimeUniversalToLocal(QVDateTime& x_time);
// UTC fields (offset ignored) as seconds since 1970, by the civil calendar.
[[nodiscard]] bool QVDateTimeUniversalToSeconds(const QVDateTime& time, double& r_seconds);
// Built on first use and kept for the life of the process.
const QVDateTimeLocale& QVDateTimeGetSystemLocale(void);
// The user's locale; engine start-up stops without one.
QVLocale* QVSystemLocaleCreateForUser(void);

// A Windows date or time picture ("dddd, MMMM dd, yyyy", "h:mm:ss tt") in the engine's
// directives ("%A, %B %d, %Y", "%#I:%M:%S %p").
[[nodiscard]] bool QVDateTimeConvertDatePicture(QVStringRef picture, QVStringRef& r_format);
[[nodiscard]] bool QVDateTimeConvertTimePicture(QVStringRef picture, QVStringRef& r_format);

}  // extern "C"

// The English names and formats, in the order of the locale record's 47 strings.
extern const char* const kQVDateTimeEnglishTexts[47];

// What each system gives: the conversions of its C library and its locale's texts.
namespace qv_date_time {
struct Fields {
    int32_t year, month, day, hour, minute, second;
};
// Local broken-down time of seconds since 1970, with its offset in minutes.
[[nodiscard]] bool Local(int64_t seconds, Fields& r_fields, int32_t& r_offset);
[[nodiscard]] bool Universal(int64_t seconds, Fields& r_fields);
// UTC fields as seconds since 1970 (any field may be out of range).
int64_t SecondsOfUniversal(const Fields& fields);
// Fills the record with the English texts.
[[nodiscard]] bool FillEnglishLocale(QVDateTimeLocale& x_locale);
// Local fields as seconds; is_dst < 0 lets the C library find daylight saving.
[[nodiscard]] bool MakeLocal(const Fields& fields, int32_t is_dst, int64_t& r_seconds);
// Fills the record's 47 strings.
[[nodiscard]] bool FillSystemLocale(QVDateTimeLocale& x_locale);
}  // namespace qv_date_time
