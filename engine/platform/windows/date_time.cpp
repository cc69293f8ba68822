// Local time through the C runtime, and the locale texts from the user's Windows locale.
#include <windows.h>

#include <ctime>
#include <string>

#include "engine/platform/date_time.h"
#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"

namespace {

void FromTm(const tm& time, qv_date_time::Fields& r_fields) {
    r_fields = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour,        time.tm_min,     time.tm_sec};
}

// A setting of the user's default locale, without its terminating zero; empty when Windows
// gives nothing.
bool LocaleInfo(LCTYPE type, QVStringRef& r_string) {
    wchar_t buffer[256];
    int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 256);
    if (length <= 0) return QVStringCreateWithChars(nullptr, 0, r_string);
    return QVStringCreateWithChars(reinterpret_cast<const char16_t*>(buffer), size_t(length - 1),
                                   r_string);
}

void Set(QVStringRef& x_slot, QVStringRef value) {
    QVValueRelease(x_slot);
    x_slot = value;
}

bool Prefixed(const char* prefix, QVStringRef format, QVStringRef& r_string) {
    return QVStringFormat(r_string, "%s%@", prefix, format);
}

}  // namespace

namespace qv_date_time {

bool Local(int64_t seconds, Fields& r_fields, int32_t& r_offset) {
    __time64_t value = seconds;
    tm local;
    if (_localtime64_s(&local, &value) != 0) return false;
    FromTm(local, r_fields);
    long zone = _timezone;
    long bias = _dstbias;
    r_offset = int32_t(-zone / 60);
    if (local.tm_isdst > 0) r_offset += int32_t(-bias / 60);
    return true;
}

bool MakeLocal(const Fields& fields, int32_t is_dst, int64_t& r_seconds) {
    tm local = {};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = is_dst;
    __time64_t value = _mktime64(&local);
    if (value == -1) return false;
    r_seconds = int64_t(value);
    return true;
}

bool FillSystemLocale(QVDateTimeLocale& x_locale) {
    bool ok = true;
    for (int i = 0; ok && i < 7; ++i) {
        // Sunday is the seventh day of the Windows settings.
        int day = i == 0 ? 6 : i - 1;
        QVStringRef name = nullptr, abbrev = nullptr;
        ok = LocaleInfo(LOCALE_SDAYNAME1 + day, name) &&
             LocaleInfo(LOCALE_SABBREVDAYNAME1 + day, abbrev);
        if (name != nullptr) Set(x_locale.weekday_names[i], name);
        if (abbrev != nullptr) Set(x_locale.abbrev_weekday_names[i], abbrev);
    }
    for (int i = 0; ok && i < 12; ++i) {
        QVStringRef name = nullptr, abbrev = nullptr;
        ok = LocaleInfo(LOCALE_SMONTHNAME1 + i, name) &&
             LocaleInfo(LOCALE_SABBREVMONTHNAME1 + i, abbrev);
        if (name != nullptr) Set(x_locale.month_names[i], name);
        if (abbrev != nullptr) Set(x_locale.abbrev_month_names[i], abbrev);
    }
    if (!ok) return false;
    QVAutoStringRef short_date, long_date, short_time, full_time;
    QVAutoStringRef short_format, long_format, short_time_format, full_time_format;
    if (!LocaleInfo(LOCALE_SSHORTDATE, short_date.Out()) ||
        !LocaleInfo(LOCALE_SLONGDATE, long_date.Out()) ||
        !LocaleInfo(LOCALE_SSHORTTIME, short_time.Out()) ||
        !LocaleInfo(LOCALE_STIMEFORMAT, full_time.Out()) ||
        !QVDateTimeConvertDatePicture(short_date, short_format.Out()) ||
        !QVDateTimeConvertDatePicture(long_date, long_format.Out()) ||
        !QVDateTimeConvertTimePicture(full_time, full_time_format.Out()))
        return false;
    // Windows before 6.1 has no short time picture.
    if (QVStringIsEmpty(short_time)) short_time = QVAutoStringRef::Retained(full_time);
    if (!QVDateTimeConvertTimePicture(short_time, short_time_format.Out())) return false;
    std::u16string abbreviated;
    if (!qv_system::Units(long_format, abbreviated)) return false;
    for (char16_t& unit : abbreviated) {
        if (unit == u'A') unit = u'a';
        if (unit == u'B') unit = u'b';
    }
    QVStringRef strings[9] = {};
    ok = Prefixed("^", short_format, strings[0]) && qv_system::FromUnits(abbreviated, strings[1]) &&
         (strings[2] = QVValueRetain(long_format.Get())) != nullptr &&
         Prefixed("!", short_time_format, strings[3]) &&
         Prefixed("!", full_time_format, strings[4]) &&
         Prefixed("!", full_time_format, strings[5]) &&
         Prefixed("!", full_time_format, strings[6]) && LocaleInfo(LOCALE_S1159, strings[7]) &&
         LocaleInfo(LOCALE_S2359, strings[8]);
    for (int i = 0; i < 3; ++i)
        if (strings[i] != nullptr) Set(x_locale.date_formats[i], strings[i]);
    for (int i = 0; i < 4; ++i)
        if (strings[3 + i] != nullptr) Set(x_locale.time_formats[i], strings[3 + i]);
    for (int i = 0; i < 2; ++i)
        if (strings[7 + i] != nullptr) Set(x_locale.time_suffixes[i], strings[7 + i]);
    return ok;
}

}  // namespace qv_date_time

extern "C" {

QVLocale* QVSystemLocaleCreateForUser(void) {
    QVLocale* locale = nullptr;
    return QVLocaleCreateWithLCID(GetUserDefaultLCID(), locale) ? locale : nullptr;
}

}  // extern "C"
