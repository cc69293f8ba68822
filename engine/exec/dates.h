// Dates and times: the English and system locale records, matching and rendering "%"
// templates, parsing and formatting by format codes, the "convert" command, the "is a date"
// test and the date, time and clock functions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/date_time.h"
#include "engine/script/exec_value.h"
#include "foundation/value.h"

class QVExecContext;

// Broken-down time; between parsing and formatting it is held in UTC with offset 0.
struct QVDateTimeRecord : QVDateTime {
    // Carries each field out of range into the next (by division, in 64 bits), then months into
    // years and days into months; false when the year leaves 32 bits.
    [[nodiscard]] bool Normalize();
    // Month 1 to 12, the day within the month (Gregorian leap years), hour, minute and second
    // in range.
    [[nodiscard]] bool IsValid() const;
    // 1 for Sunday to 7 for Saturday.
    int32_t Weekday() const;
};

// The 47 strings of a locale record, in the platform record's order.
enum : uint32_t {
    kQVDateSlotWeekdays = 0,
    kQVDateSlotAbbrevWeekdays = 7,
    kQVDateSlotMonths = 14,
    kQVDateSlotAbbrevMonths = 26,
    kQVDateSlotShortDate = 38,
    kQVDateSlotAbbrevDate = 39,
    kQVDateSlotLongDate = 40,
    kQVDateSlotShortTime12 = 41,
    kQVDateSlotLongTime12 = 42,
    kQVDateSlotShortTime24 = 43,
    kQVDateSlotLongTime24 = 44,
    kQVDateSlotMorning = 45,
    kQVDateSlotAfternoon = 46,
    kQVDateSlotCount = 47,
};

struct QVDateLocale {
    QVStringRef strings[kQVDateSlotCount] = {};
    // The same texts as code units, for matching.
    std::u16string units[kQVDateSlotCount];

    // The local record rendered by the template (a leading "!" or "^" passed over).
    [[nodiscard]] bool FormatDate(const QVDateTimeRecord& local, QVStringRef format,
                                  QVStringRef& r_text) const;
};

// Format codes: a base, plus 1000 for the English locale or 2000 for the system one.
enum : uint32_t {
    kQVDateFormatPlain = 0,
    kQVDateFormatShort = 1,
    kQVDateFormatAbbreviated = 2,
    kQVDateFormatLong = 3,
    kQVDateFormatInternet = 4,
    kQVDateFormatSeconds = 5,
    kQVDateFormatDateItems = 6,
    kQVDateFormatTime = 7,
    kQVDateFormatShortTime = 8,
    kQVDateFormatAbbrevTime = 9,
    kQVDateFormatLongTime = 10,
    kQVDateFormatDate = 11,
    kQVDateFormatShortDate = 12,
    kQVDateFormatAbbrevDate = 13,
    kQVDateFormatLongDate = 14,
    kQVDateFormatInternetDate = 15,
    kQVDateFormatEnglish = 1000,
    kQVDateFormatSystem = 2000,
};

// Presence flags of a template match.
enum : uint32_t {
    kQVDatePresentYear = 1,
    kQVDatePresentMonth = 2,
    kQVDatePresentDay = 4,
    kQVDatePresentHour = 8,
    kQVDatePresentMinute = 16,
    kQVDatePresentSecond = 32,
};

// Execution errors of "convert".
enum : uint32_t {
    kQVExecErrorConvertValue = 122,
    kQVExecErrorConvertStore = 123,
};

extern "C" {

// One engine global, true after start.
extern bool gQVTwelveHourTime;
// The English record, built at engine open and released at close.
extern QVDateLocale* gQVEnglishDateLocale;

[[nodiscard]] bool QVDateLocalesCreate(void);
void QVDateLocalesDestroy(void);
// The English record, and the system one (made from the platform's on first use).
const QVDateLocale* QVDateGetEnglishLocale(void);
const QVDateLocale* QVDateGetSystemLocale(void);

// Matches one template at the position; on success the fields found are stored, the offset
// set, the position advanced and the presence flags added to.
[[nodiscard]] bool QVDateMatchTemplate(const QVDateLocale& locale, int32_t century_cutoff,
                                       bool lenient, QVStringRef format, QVStringRef text,
                                       uint32_t& x_position, QVDateTimeRecord& x_record,
                                       uint32_t& x_present);

// The value read by the from codes (0: recognised) into a UTC record. False, with the status
// left alone, when it is no date; false with the error status when memory ran out.
[[nodiscard]] bool QVDateParse(QVExecContext& context, QVValueRef value, uint32_t from,
                               uint32_t from2, QVDateTimeRecord& r_record);
// The UTC record rendered by the to codes: a number for seconds, otherwise text.
[[nodiscard]] bool QVDateFormat(QVExecContext& context, const QVDateTimeRecord& record, uint32_t to,
                                uint32_t to2, QVValueRef& r_value);
[[nodiscard]] bool QVDateConvert(QVExecContext& context, QVValueRef value, uint32_t from,
                                 uint32_t from2, uint32_t to, uint32_t to2, QVStringRef& r_text);
// The value recognised as a date, in seconds since 1970.
[[nodiscard]] bool QVDateToSeconds(QVExecContext& context, QVValueRef value, double& r_seconds);

[[nodiscard]] bool QVDateEvalIsADate(QVExecContext& context, QVValueRef value);
[[nodiscard]] bool QVDateEvalIsNotADate(QVExecContext& context, QVValueRef value);

// "convert": the text converted, or the text itself with the result "invalid date"; success
// clears the result. False only when memory ran out (the error status set).
[[nodiscard]] bool QVDateExecConvert(QVExecContext& context, QVStringRef text,
                                     const uint32_t from[2], const uint32_t to[2],
                                     QVStringRef& r_text);
// The same, put into "it".
void QVDateExecConvertIntoIt(QVExecContext& context, QVStringRef text, const uint32_t from[2],
                             const uint32_t to[2]);

// The functions by their format code (the modified forms: "the long english date").
[[nodiscard]] bool QVDateEvalDate(QVExecContext& context, uint32_t code, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalTime(QVExecContext& context, uint32_t code, QVStringRef& r_text);
[[nodiscard]] bool QVDateListMonthNames(QVExecContext& context, uint32_t code, QVStringRef& r_text);
[[nodiscard]] bool QVDateListWeekdayNames(QVExecContext& context, uint32_t code,
                                          QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalDateFormat(QVExecContext& context, uint32_t code, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalMilliseconds(QVExecContext& context, uint32_t code, double& r_value);
[[nodiscard]] bool QVDateEvalSeconds(QVExecContext& context, uint32_t code, double& r_value);
[[nodiscard]] bool QVDateEvalTicks(QVExecContext& context, uint32_t code, double& r_value);
// A function an adjective modifies, by its function id; false when the id is none of these.
[[nodiscard]] bool QVDateEvalModifiedFunction(QVExecContext& context, uint16_t function_id,
                                              uint32_t code, QVExecValue& r_value);

// The plain forms of the catalogue ("the date", "time()").
[[nodiscard]] bool QVDateEvalPlainDate(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalPlainTime(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalPlainMonthNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalPlainWeekdayNames(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalPlainDateFormat(QVExecContext& context, QVStringRef& r_text);
[[nodiscard]] bool QVDateEvalPlainMilliseconds(QVExecContext& context, double& r_value);
[[nodiscard]] bool QVDateEvalPlainSeconds(QVExecContext& context, double& r_value);
[[nodiscard]] bool QVDateEvalPlainTicks(QVExecContext& context, double& r_value);

}  // extern "C"
