// Local time through the C library, and the locale texts from its LC_TIME data.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "engine/platform/date_time.h"
#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"

namespace {

// struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 2 becomes year 2024,
// month 3. MakeLocal takes the same amounts off again.
void FromTm(const tm& time, qv_date_time::Fields& r_fields) {
    r_fields = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour,        time.tm_min,     time.tm_sec};
}

// A text of the locale, which the C library gives in the locale's own encoding (UTF-8 in
// practice; native text otherwise).
bool LocaleText(const char* bytes, QVStringRef& r_string) {
    size_t length = std::strlen(bytes);
    if (QVStringCreateWithBytes(bytes, length, kQVStringEncodingUTF8, false, r_string)) return true;
    QVErrorReset();
    return QVStringCreateWithNativeChars(bytes, length, r_string);
}

// The C library's date directives as the engine's: "%e" is the day without padding, and the
// composite directives are spelled out. Modifiers E and O are dropped.
bool ConvertFormat(const char* format, const char* prefix, QVStringRef& r_string) {
    // The prefix goes in front as given ("^" for dates, "!" for times), then the format is copied
    // with its directives translated: "%e.%m.%Y" with "^" becomes "^%#d.%m.%Y".
    return qv_system::Guarded([&] {
        std::string out = prefix;
        for (const char* p = format; *p != 0; ++p) {
            if (*p != '%' || p[1] == 0) {
                out += *p;
                continue;
            }
            ++p;
            bool unpadded = false;
            // Either flag becomes the engine's "#" in the default case: "%-d" gives "%#d". The
            // cases with a fixed text ignore it.
            if (*p == '-' || *p == '_') {
                unpadded = true;
                ++p;
            }
            while (*p == 'E' || *p == 'O')
                ++p;
            switch (*p) {
                case 'e':
                    out += "%#d";
                    break;
                case 'k':
                    out += "%#H";
                    break;
                case 'l':
                    out += "%#I";
                    break;
                case 'h':
                    out += "%b";
                    break;
                case 'D':
                    out += "%m/%d/%y";
                    break;
                case 'T':
                    out += "%H:%M:%S";
                    break;
                case 'R':
                    out += "%H:%M";
                    break;
                case 'r':
                    out += "%I:%M:%S %p";
                    break;
                case 'F':
                    out += "%Y-%m-%d";
                    break;
                case 'P':
                    out += "%p";
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                // Flags or modifiers ran to the end of the text, as in "%E". Stepping back lets
                // the loop's own increment land on the terminator again; without it the loop would
                // read past the end.
                case 0:
                    --p;
                    break;
                default:
                    out += unpadded ? "%#" : "%";
                    out += *p;
            }
        }
        return LocaleText(out.c_str(), r_string);
    });
}

// The locale the environment names for LC_TIME, as newlocale reads it: the C locale answers the
// engine's English texts.
bool TimeLocaleIsC() {
    const char* name = nullptr;
    // The first variable that is set and not empty decides. With LC_ALL empty, LC_TIME unset and
    // LANG "de_DE.UTF-8" the answer is false; with none of them set the name stays null and the
    // answer is true.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = std::getenv(variable);
        if (name != nullptr && *name != 0) break;
        name = nullptr;
    }
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

namespace qv_date_time {

bool Local(int64_t seconds, Fields& r_fields, int32_t& r_offset) {
    time_t value = time_t(seconds);
    tm local;
    if (localtime_r(&value, &local) == nullptr) return false;
    FromTm(local, r_fields);
    // tm_gmtoff is in seconds east of UTC, the offset in minutes: 19800 becomes 330, and -12600
    // becomes -210.
    r_offset = int32_t(local.tm_gmtoff / 60);
    return true;
}

// mktime brings fields into range, so 32 January is taken as 1 February. A positive is_dst means
// summer time, zero standard time, and a negative value lets the C library find out.
bool MakeLocal(const Fields& fields, int32_t is_dst, int64_t& r_seconds) {
    tm local = {};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = is_dst;
    // -1 is also a valid time (the last second of 1969): the day of the week tells them apart.
    local.tm_wday = -1;
    time_t value = mktime(&local);
    // In UTC the last second of 1969 falls on a Wednesday, so mktime sets tm_wday to 3 and the -1
    // is accepted; on failure tm_wday keeps its -1.
    if (value == time_t(-1) && local.tm_wday == -1) return false;
    r_seconds = int64_t(value);
    return true;
}

bool FillSystemLocale(QVDateTimeLocale& x_locale) {
    if (TimeLocaleIsC()) return FillEnglishLocale(x_locale);
    locale_t time_locale = newlocale(LC_TIME_MASK, "", nullptr);
    // The environment can name a locale that is not installed; the C locale's data then stands in.
    if (time_locale == nullptr) time_locale = newlocale(LC_TIME_MASK, "C", nullptr);
    if (time_locale == nullptr) return false;
    auto text = [&](nl_item item) { return nl_langinfo_l(item, time_locale); };
    // The slot takes over the caller's reference. Its old value is released first, so the slot
    // must be initialized before this function is called.
    auto set = [](QVStringRef& x_slot, QVStringRef value) {
        QVValueRelease(x_slot);
        x_slot = value;
    };
    bool ok = true;
    for (int i = 0; ok && i < 7; ++i) {
        QVStringRef name = nullptr, abbrev = nullptr;
        ok = LocaleText(text(nl_item(DAY_1 + i)), name) &&
             LocaleText(text(nl_item(ABDAY_1 + i)), abbrev);
        // A name made before its abbreviation failed is still stored, so that its reference is not
        // lost.
        if (name != nullptr) set(x_locale.weekday_names[i], name);
        if (abbrev != nullptr) set(x_locale.abbrev_weekday_names[i], abbrev);
    }
    for (int i = 0; ok && i < 12; ++i) {
        QVStringRef name = nullptr, abbrev = nullptr;
        ok = LocaleText(text(nl_item(MON_1 + i)), name) &&
             LocaleText(text(nl_item(ABMON_1 + i)), abbrev);
        if (name != nullptr) set(x_locale.month_names[i], name);
        if (abbrev != nullptr) set(x_locale.abbrev_month_names[i], abbrev);
    }
    // The C library's data has no long date: these are the engine's.
    QVStringRef formats[9] = {};
    // A locale without a 12-hour form gives an empty T_FMT_AMPM and uses T_FMT instead. If that is
    // "%T", all four time formats become "!%H:%M:%S".
    const char* full_time = *text(T_FMT_AMPM) != 0 ? text(T_FMT_AMPM) : text(T_FMT);
    // Slots 0 to 2 are date formats, 3 to 6 time formats, 7 and 8 the AM and PM texts. The chain
    // stops at the first failure; where a slot is still null, x_locale keeps its old text, so a
    // false return can leave new and old texts mixed.
    ok = ok && ConvertFormat(text(D_FMT), "^", formats[0]) &&
         LocaleText("%a, %b %d, %Y", formats[1]) && LocaleText("%A, %B %d, %Y", formats[2]) &&
         ConvertFormat(text(T_FMT), "!", formats[3]) && ConvertFormat(full_time, "!", formats[4]) &&
         ConvertFormat(full_time, "!", formats[5]) && ConvertFormat(full_time, "!", formats[6]) &&
         LocaleText(text(AM_STR), formats[7]) && LocaleText(text(PM_STR), formats[8]);
    for (int i = 0; i < 3; ++i)
        if (formats[i] != nullptr) set(x_locale.date_formats[i], formats[i]);
    for (int i = 0; i < 4; ++i)
        if (formats[3 + i] != nullptr) set(x_locale.time_formats[i], formats[3 + i]);
    for (int i = 0; i < 2; ++i)
        if (formats[7 + i] != nullptr) set(x_locale.time_suffixes[i], formats[7 + i]);
    // The texts from nl_langinfo_l belong to time_locale, so it is freed only after the last
    // conversion.
    freelocale(time_locale);
    return ok;
}

}  // namespace qv_date_time

extern "C" {

QVLocale* QVSystemLocaleCreateForUser(void) {
    QVLocale* locale = nullptr;
    return QVLocaleCreateSystem(locale) ? locale : nullptr;
}

}  // extern "C"
