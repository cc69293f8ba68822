// Dates and times: templates matched and rendered over code units, parsing and formatting by
// format codes, and the date functions, "convert" and "is a date" over them.
#include "engine/exec/dates.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "engine/exec/engine_statements.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

using Units = std::u16string;

// The last second of the year 3000: recognised numbers above it are no dates.
constexpr double kLastRecognisedSecond = 32535244799.0;
// Seconds whose years still fit in 32 bits.
constexpr double kSecondsLimit = 6.7e16;

// The leading "!" makes every match strict, whatever the caller asks for. RenderingLocale
// recognises this template by its address, not its text, so pass this very array and not a copy.
const char16_t kInternetTemplate[] = u"!%a, %#d %b %Y %H:%M:%S %z";
// "#" drops the zero padding on output and is passed over on input, so 5 March 2024, 14:07:00 is
// written as "2024,3,5,14,7,0,3". All seven numbers must be there to match.
const char16_t kDateItemsTemplate[] = u"!%#Y,%#m,%#d,%#H,%#M,%#S,%#w";

// Made on the first call of QVDateGetSystemLocale and kept until QVDateLocalesDestroy. A change of
// the platform's settings in between is not picked up.
QVDateLocale* s_system_locale = nullptr;

bool IsWhite(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Caseless for ASCII and Latin-1 letters, which the names of both records use.
char16_t Fold(char16_t unit) {
    // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but has no small
    // form. Elsewhere the small letter is 32 above, as 0xC9 and 0xE9 for E acute.
    if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
        return char16_t(unit + 32);
    return unit;
}

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table. IsValid tests the month first for that
// reason.
int32_t DaysInMonth(int64_t year, int32_t month) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

// Rounds towards minus infinity for a positive divisor, where "/" rounds towards zero: -30 / 60 is
// 0 with remainder -30, so the result is -1. Normalize needs this to borrow from the next larger
// unit.
int64_t FloorDivide(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// A record made for its texts: the strings retained from the source and their code units.
bool FillLocale(QVDateLocale& x_locale, const QVStringRef* strings) {
    for (uint32_t i = 0; i < kQVDateSlotCount; ++i) {
        QVValueRelease(x_locale.strings[i]);
        // A null text becomes the empty string, so readers of the slots need no null test. An
        // empty name is then passed over in matching.
        x_locale.strings[i] = static_cast<QVStringRef>(
            QVValueRetain(strings[i] != nullptr ? strings[i] : kQVEmptyString));
        if (!qv_system::Units(x_locale.strings[i], x_locale.units[i])) return false;
    }
    return true;
}

// Clears the caller's pointer as well, so a second call does nothing and the getters see that the
// record has to be made again.
void DeleteLocale(QVDateLocale*& x_locale) {
    if (x_locale == nullptr) return;
    for (QVStringRef& string : x_locale->strings) {
        QVValueRelease(string);
        string = nullptr;
    }
    delete x_locale;
    x_locale = nullptr;
}

bool MakeLocale(const QVDateTimeLocale& source, QVDateLocale*& r_locale) {
    // The platform's record is read below as one flat array that starts at its first weekday name.
    // The slot numbers and the order of its members must therefore agree; this checks only the
    // total size.
    static_assert(sizeof(QVDateTimeLocale) == kQVDateSlotCount * sizeof(QVStringRef),
                  "the platform's record holds the 47 strings");
    auto locale = new (std::nothrow) QVDateLocale;
    if (locale == nullptr) return QVErrorThrowOutOfMemory();
    // A failure part of the way leaves some slots filled, so the whole record is deleted and
    // r_locale is not touched.
    if (!FillLocale(*locale, &source.weekday_names[0])) {
        DeleteLocale(locale);
        return false;
    }
    r_locale = locale;
    return true;
}

// ---- Matching -------------------------------------------------------------------------------

class Matcher {
public:
    // Format and text are held by reference and must outlive the matcher. The object serves one
    // Run, since its fields, flags and afternoon mark are not reset afterwards.
    Matcher(const QVDateLocale& locale, int32_t century_cutoff, bool lenient, const Units& format,
            const Units& text)
        : locale_(locale),
          cutoff_(century_cutoff),
          lenient_(lenient),
          format_(format),
          text_(text) {}

    // Works on its own position, fields and flags and writes to the caller's only on success. A
    // failed template leaves no trace, which is what lets callers try several templates in turn on
    // the same record.
    bool Run(size_t& x_position, QVDateTimeRecord& x_record, uint32_t& x_present) {
        position_ = x_position;
        size_t i = 0;
        bool caret = false;
        // "!" turns leniency off even if the caller asked for it. "^" leaves it as it was but
        // narrows which mismatches may be skipped further down. Neither is compared with the text.
        if (!format_.empty() && format_[0] == u'!') {
            lenient_ = false;
            i = 1;
        } else if (!format_.empty() && format_[0] == u'^') {
            caret = true;
            i = 1;
        }
        while (i < format_.size()) {
            char16_t unit = format_[i];
            if (unit == u'%') {
                ++i;
                // "#" matters to Render only; a number is read the same way with or without
                // padding.
                if (i < format_.size() && format_[i] == u'#') ++i;
                if (i >= format_.size()) return false;
                char16_t directive = format_[i++];
                // White space before a directive is passed over in strict mode too, so padding in
                // the text such as " 5" for a day does no harm.
                SkipWhite();
                uint32_t outcome = Directive(directive);
                if (outcome == kFailed) return false;
                // A lenient match forgives a missing weekday or year and drops the literal text
                // after it. With "%A, %d %B" and "5 March", %A misses, the ", " is skipped and
                // matching goes on at %d. Any other missing item, and any kFailed, ends the match.
                if (outcome == kMissed) {
                    if (!lenient_ || (directive != u'A' && directive != u'a' && directive != u'Y' &&
                                      directive != u'y'))
                        return false;
                    i = NextPercent(i);
                    SkipWhite();
                }
                continue;
            }
            // A run of white space in the template stands for any amount in the text, including
            // none.
            if (IsWhite(unit)) {
                SkipWhite();
                while (i < format_.size() && IsWhite(format_[i]))
                    ++i;
                continue;
            }
            if (position_ < text_.size() && text_[position_] == unit) {
                ++position_;
                ++i;
                continue;
            }
            // A literal that differs, or a text that has run out, ends a strict match. A lenient
            // one skips the template ahead to its next directive while the text stays where it is.
            if (!lenient_) return false;
            size_t next = NextPercent(i);
            // Under "^" the skip is allowed only if nothing is left of the template, or exactly
            // one directive: two characters as in "%p", three with a "#". In "^%I:%M:%S %p" a
            // mismatch at the second colon leaves five characters, so the match fails.
            if (caret) {
                size_t rest = format_.size() - next;
                if (rest != 0 && rest != 2 && rest != 3) return false;
            }
            i = next;
            SkipWhite();
        }
        // A consistent date: a year needs a month, month and day come together, seconds need
        // minutes, hour and minute come together.
        auto has = [&](uint32_t flag) { return (present_ & flag) != 0; };
        if (has(kQVDatePresentYear) && !has(kQVDatePresentMonth)) return false;
        if (has(kQVDatePresentMonth) != has(kQVDatePresentDay)) return false;
        if (has(kQVDatePresentSecond) && !has(kQVDatePresentMinute)) return false;
        if (has(kQVDatePresentHour) != has(kQVDatePresentMinute)) return false;
        if (afternoon_ && has(kQVDatePresentHour)) fields_[3] += 12;
        int32_t* targets[6] = {&x_record.year, &x_record.month,  &x_record.day,
                               &x_record.hour, &x_record.minute, &x_record.second};
        // Field numbers run from 0 for the year to 5 for the second, and field n owns bit n. The
        // kQVDatePresent flags must keep that order. Fields that were not read keep the caller's
        // values.
        for (uint32_t field = 0; field < 6; ++field)
            if ((present_ & (1u << field)) != 0) *targets[field] = fields_[field];
        // Written on each success, so a template without %z sets the offset to 0.
        x_record.offset = offset_;
        x_position = position_;
        // Added to the flags already there, so that a date template and a time template run one
        // after the other build up one set.
        x_present |= present_;
        return true;
    }

private:
    // kMissed means the text does not hold the item, which a lenient match may forgive. kFailed,
    // for a number out of range or an unusable directive, is never forgiven.
    enum : uint32_t { kMatched, kMissed, kFailed };

    void SkipWhite() {
        while (position_ < text_.size() && IsWhite(text_[position_]))
            ++position_;
    }

    size_t NextPercent(size_t from) const {
        size_t next = format_.find(u'%', from);
        return next == Units::npos ? format_.size() : next;
    }

    // An optional sign and at least one digit, within 32 bits.
    uint32_t Number(int32_t& r_value) {
        size_t at = position_;
        bool negative = false;
        if (at < text_.size() && (text_[at] == u'+' || text_[at] == u'-')) {
            negative = text_[at] == u'-';
            ++at;
        }
        if (at >= text_.size() || text_[at] < u'0' || text_[at] > u'9') return kMissed;
        int64_t value = 0;
        while (at < text_.size() && text_[at] >= u'0' && text_[at] <= u'9') {
            value = value * 10 + (text_[at] - u'0');
            // The limit is one above INT32_MAX so that the digits of -2147483648 get through; the
            // test after the sign is applied rejects the positive 2147483648. Stopping here also
            // keeps the 64-bit sum from overflowing on long runs of digits.
            if (value > int64_t(INT32_MAX) + 1) return kFailed;
            ++at;
        }
        if (negative) value = -value;
        if (value > INT32_MAX) return kFailed;
        r_value = int32_t(value);
        // The position moves only now, so a number that is missed or fails consumes nothing, not
        // even its sign.
        position_ = at;
        return kMatched;
    }

    // The first name of the list that the text begins with, caselessly.
    bool Name(uint32_t first_slot, uint32_t count, int32_t& r_index) {
        for (uint32_t k = 0; k < count; ++k) {
            const Units& name = locale_.units[first_slot + k];
            // An empty name would match anywhere, so it is passed over. The subtraction is
            // unsigned and counts on position_ being no further than the end of the text.
            if (name.empty() || text_.size() - position_ < name.size()) continue;
            bool equal = true;
            for (size_t j = 0; equal && j < name.size(); ++j)
                equal = Fold(text_[position_ + j]) == Fold(name[j]);
            if (!equal) continue;
            position_ += name.size();
            r_index = int32_t(k);
            return true;
        }
        return false;
    }

    // The list the directive asks for goes first. A lenient match then also tries the other
    // length, so "%b" can read a full month name that does not begin with its short form.
    uint32_t Names(uint32_t slot, uint32_t other_slot, uint32_t count, int32_t& r_index) {
        if (Name(slot, count, r_index)) return kMatched;
        if (lenient_ && Name(other_slot, count, r_index)) return kMatched;
        return kMissed;
    }

    // Hands back kMatched so that Directive can store a value and return in one step.
    uint32_t Field(uint32_t field, int32_t value) {
        fields_[field] = value;
        present_ |= 1u << field;
        return kMatched;
    }

    // Reads one item at the current position. Names and the day-half marker are dealt with in the
    // first switch; the numeric directives leave it, share one call of Number and are stored by
    // the second.
    uint32_t Directive(char16_t directive) {
        size_t start = position_;
        int32_t value = 0;
        uint32_t outcome;
        switch (directive) {
            case u'A':
                // The weekday's index is dropped: the name has to be one of the list but is not
                // checked against the date.
                return Names(kQVDateSlotWeekdays, kQVDateSlotAbbrevWeekdays, 7, value);
            case u'a':
                return Names(kQVDateSlotAbbrevWeekdays, kQVDateSlotWeekdays, 7, value);
            case u'B':
            case u'b':
                outcome = directive == u'B'
                              ? Names(kQVDateSlotMonths, kQVDateSlotAbbrevMonths, 12, value)
                              : Names(kQVDateSlotAbbrevMonths, kQVDateSlotMonths, 12, value);
                // The index counts from 0 and months from 1.
                return outcome == kMatched ? Field(1, value + 1) : outcome;
            case u'p': {
                int32_t index;
                if (Name(kQVDateSlotAfternoon, 1, index)) {
                    afternoon_ = true;
                    return kMatched;
                }
                // A locale without a morning text cannot show one, so finding no afternoon text is
                // then a match that consumes nothing. Otherwise the morning text must be there.
                if (locale_.units[kQVDateSlotMorning].empty() || Name(kQVDateSlotMorning, 1, index))
                    return kMatched;
                return kMissed;
            }
            case u'd':
            case u'm':
            case u'Y':
            case u'y':
            case u'H':
            case u'I':
            case u'J':
            case u'M':
            case u'S':
            case u'w':
            case u'z':
                break;
            default:
                // "%%", other letters and anything else fail the template.
                return kFailed;
        }
        // Spaces passed over before the number count towards the century rule's two characters.
        size_t counted_from = start;
        // Moves back to the first of those spaces, so " 7" counts as two characters and " 24" as
        // three.
        while (counted_from > 0 && IsWhite(text_[counted_from - 1]))
            --counted_from;
        outcome = Number(value);
        if (outcome != kMatched) return outcome;
        switch (directive) {
            case u'd':
                return Field(2, value);
            case u'm':
                return Field(1, value);
            case u'Y':
            case u'y':
                // Only a year written in at most two characters gets a century. With a cutoff of
                // 35, "24" becomes 2024 and "99" becomes 1999, while "024" has three characters
                // and stays the year 24.
                if (value < 100 && position_ - counted_from <= 2)
                    value += value < cutoff_ ? 2000 : 1900;
                return Field(0, value);
            case u'I':
                // Hour 12 of the 12-hour clock is the start of its half of the day; Run adds 12
                // for the afternoon.
                return Field(3, value == 12 ? 0 : value);
            case u'H':
            case u'J':
                return Field(3, value);
            case u'M':
                return Field(4, value);
            case u'S':
                return Field(5, value);
            case u'z':
                // Turns hours and minutes written as one number into minutes: +0530 is 530 - 40 *
                // 5 = 330, and -0800 is -800 + 320 = -480. Division towards zero makes this hold
                // for both signs.
                offset_ = value - 40 * (value / 100);
                return kMatched;
            // %w comes here: its number must be present but its value is not used.
            default:
                return kMatched;
        }
    }

    const QVDateLocale& locale_;
    int32_t cutoff_;
    bool lenient_;
    const Units& format_;
    const Units& text_;
    size_t position_ = 0;
    int32_t fields_[6] = {};
    uint32_t present_ = 0;
    int32_t offset_ = 0;
    bool afternoon_ = false;
};

bool Match(const QVDateLocale& locale, int32_t cutoff, bool lenient, const Units& format,
           const Units& text, size_t& x_position, QVDateTimeRecord& x_record, uint32_t& x_present) {
    // A fresh matcher for each template, so nothing read by a failed attempt carries over.
    Matcher matcher(locale, cutoff, lenient, format, text);
    return matcher.Run(x_position, x_record, x_present);
}

// The English time templates first when the locale is another, then the locale's, long before
// short and 12-hour before 24-hour.
bool MatchTime(const QVDateLocale& locale, int32_t cutoff, const Units& text, size_t& x_position,
               QVDateTimeRecord& x_record, uint32_t& x_present) {
    // The order of slots matters because a shorter template would stop early: a short one would
    // take "3:15" out of "3:15:20", and a 24-hour one "3:15" out of "3:15 PM", leaving a rest that
    // the caller then rejects.
    const QVDateLocale* english = QVDateGetEnglishLocale();
    for (const QVDateLocale* each : {english != &locale ? english : nullptr, &locale}) {
        if (each == nullptr) continue;
        for (uint32_t slot : {kQVDateSlotLongTime12, kQVDateSlotShortTime12, kQVDateSlotLongTime24,
                              kQVDateSlotShortTime24})
            if (Match(*each, cutoff, false, each->units[slot], text, x_position, x_record,
                      x_present))
                return true;
    }
    return false;
}

// ---- Codes ----------------------------------------------------------------------------------

const QVDateLocale* LocaleOf(QVExecContext& context, uint32_t code) {
    // A code is a base format plus an offset for the language, the system's above the English one,
    // so the higher range is tested first. A code below both leaves the choice to the context's
    // useSystemDate flag.
    if (code >= kQVDateFormatSystem) return QVDateGetSystemLocale();
    if (code >= kQVDateFormatEnglish) return QVDateGetEnglishLocale();
    return (context.GetFlags() & kQVExecFlagUseSystemDate) != 0 ? QVDateGetSystemLocale()
                                                                : QVDateGetEnglishLocale();
}

uint32_t BaseOf(uint32_t code) {
    // Drops the language offset, which works as long as the offsets are multiples of 1000 and the
    // bases stay below that.
    return code % 1000;
}

bool IsTimeCode(uint32_t base) {
    // Relies on the time codes being numbered next to each other, from kQVDateFormatTime to
    // kQVDateFormatLongTime.
    return base >= kQVDateFormatTime && base <= kQVDateFormatLongTime;
}

// The template of a convert code; none for seconds.
const char16_t* TemplateOf(const QVDateLocale& locale, uint32_t base) {
    // The result points into the locale's own text or at a constant, so it lives no longer than
    // the locale does. A base that is not listed gets the short date.
    switch (base) {
        case kQVDateFormatInternet:
        case kQVDateFormatInternetDate:
            return kInternetTemplate;
        case kQVDateFormatDateItems:
            return kDateItemsTemplate;
        case kQVDateFormatTime:
        case kQVDateFormatShortTime:
        case kQVDateFormatAbbrevTime:
            // The 12-hour setting is read on each call, so changing it affects the next rendering.
            // Reading times is not bound by it, as MatchTime tries both kinds.
            return locale.units[gQVTwelveHourTime ? kQVDateSlotShortTime12 : kQVDateSlotShortTime24]
                .c_str();
        case kQVDateFormatLongTime:
            return locale.units[gQVTwelveHourTime ? kQVDateSlotLongTime12 : kQVDateSlotLongTime24]
                .c_str();
        case kQVDateFormatAbbreviated:
        case kQVDateFormatAbbrevDate:
            return locale.units[kQVDateSlotAbbrevDate].c_str();
        case kQVDateFormatLong:
        case kQVDateFormatLongDate:
            return locale.units[kQVDateSlotLongDate].c_str();
        case kQVDateFormatSeconds:
            return nullptr;
        default:
            return locale.units[kQVDateSlotShortDate].c_str();
    }
}

// The locale that renders a template: the internet template always takes the English names.
const QVDateLocale* RenderingLocale(const QVDateLocale* locale, const char16_t* format) {
    return format == kInternetTemplate ? QVDateGetEnglishLocale() : locale;
}

bool Now(QVDateTimeRecord& r_local) {
    return QVDateTimeFromSeconds(QVSystemGetCurrentTime(), r_local) &&
           QVDateTimeUniversalToLocal(r_local);
}

// A missing date from the current local date, a missing time as midnight, then local time to
// UTC.
bool Complete(QVDateTimeRecord& x_record, uint32_t present) {
    // Matching ensures that month and day come together, so a date without a year such as "5
    // March" takes just the current year, and a time on its own takes today's whole date.
    if ((present & (kQVDatePresentYear | kQVDatePresentMonth | kQVDatePresentDay)) !=
        (kQVDatePresentYear | kQVDatePresentMonth | kQVDatePresentDay)) {
        QVDateTimeRecord now;
        if (!Now(now)) return false;
        if ((present & kQVDatePresentYear) == 0) x_record.year = now.year;
        if ((present & kQVDatePresentMonth) == 0) x_record.month = now.month;
        if ((present & kQVDatePresentDay) == 0) x_record.day = now.day;
    }
    // Without an hour there is no usable time, so everything below the day is cleared, the offset
    // too. With an hour, the matcher has made sure of a minute, and only the second may be
    // missing.
    if ((present & kQVDatePresentHour) == 0) {
        x_record.hour = x_record.minute = x_record.second = x_record.offset = 0;
    } else if ((present & kQVDatePresentSecond) == 0) {
        x_record.second = 0;
    }
    // Validity is tested after filling in, so "29 February" without a year is accepted only in a
    // leap year, and before the conversion, which takes the record as local time.
    return x_record.IsValid() && QVDateTimeLocalToUniversal(x_record);
}

void SkipWhite(const Units& text, size_t& x_position) {
    while (x_position < text.size() && IsWhite(text[x_position]))
        ++x_position;
}

// The position is passed by value: trailing white space is forgiven without moving the caller's
// position.
bool AllUsed(const Units& text, size_t position) {
    SkipWhite(text, position);
    return position == text.size();
}

bool ParseDateItems(QVExecContext& context, const Units& text, QVDateTimeRecord& r_record) {
    if (text.empty()) return false;
    size_t position = 0;
    uint32_t present = 0;
    QVDateTimeRecord record;
    if (!Match(*QVDateGetEnglishLocale(), context.GetCenturyCutoff(), false, kDateItemsTemplate,
               text, position, record, present) ||
        !AllUsed(text, position) || !record.Normalize() || !QVDateTimeLocalToUniversal(record))
        return false;
    r_record = record;
    return true;
}

bool ParseInternetDate(QVExecContext& context, const Units& text, QVDateTimeRecord& r_record) {
    if (text.empty()) return false;
    size_t position = 0;
    uint32_t present = 0;
    QVDateTimeRecord record;
    // Validity is checked as written, before the offset is taken off, because the minute may then
    // leave 0 to 59.
    if (!Match(*QVDateGetEnglishLocale(), context.GetCenturyCutoff(), false, kInternetTemplate,
               text, position, record, present) ||
        !AllUsed(text, position) || !record.IsValid())
        return false;
    // Takes the offset off to reach UTC, so no local conversion follows. 12:00 +0530 gives minute
    // 0 - 330 = -330, which Normalize turns into 06:30. The sum is made in 64 bits because the
    // offset can be near the ends of 32.
    int64_t minute = int64_t(record.minute) - record.offset;
    if (minute < INT32_MIN || minute > INT32_MAX) return false;
    record.minute = int32_t(minute);
    record.offset = 0;
    if (!record.Normalize()) return false;
    r_record = record;
    return true;
}

bool ParseSeconds(double seconds, QVDateTimeRecord& r_record) {
    // Written as a negated "less than" so that a NaN, for which each comparison is false, is
    // rejected too.
    if (!(std::fabs(seconds) < kSecondsLimit)) return false;
    return QVDateTimeFromSeconds(seconds, r_record);
}

// Recognition: seconds, date items, an internet date, then one date and one time in either
// order.
bool Recognise(QVExecContext& context, const Units& text, QVDateTimeRecord& r_record) {
    if (ParseDateItems(context, text, r_record) || ParseInternetDate(context, text, r_record))
        return true;
    // Code 0 carries no language offset, so the useSystemDate flag chooses the locale.
    const QVDateLocale& locale = *LocaleOf(context, 0);
    int32_t cutoff = context.GetCenturyCutoff();
    QVDateTimeRecord record;
    uint32_t present = 0;
    bool date = false, time = false;
    size_t position = 0;
    // Each round has to find a date or a time that is still wanted and move ahead, so there are at
    // most two rounds that succeed. Anything left after those makes the whole text no date.
    for (SkipWhite(text, position); position < text.size(); SkipWhite(text, position)) {
        size_t before = position;
        bool found = false;
        if (!date) {
            for (uint32_t slot :
                 {kQVDateSlotLongDate, kQVDateSlotAbbrevDate, kQVDateSlotShortDate}) {
                size_t at = position;
                uint32_t flags = 0;
                // The record is shared by all attempts, which works because a failed match does
                // not write to it. A template that matched without reading any date field has
                // flags of 0 and does not count as the date.
                if (Match(locale, cutoff, true, locale.units[slot], text, at, record, flags) &&
                    at > before && flags != 0) {
                    position = at;
                    present |= flags;
                    date = found = true;
                    break;
                }
            }
        }
        if (!found && !time) {
            size_t at = position;
            uint32_t flags = 0;
            if (MatchTime(locale, cutoff, text, at, record, flags) && at > before) {
                position = at;
                present |= flags;
                time = found = true;
            }
        }
        if (!found) return false;
    }
    // Reached with neither when the text is nothing but white space.
    if (!date && !time) return false;
    if (!Complete(record, present)) return false;
    r_record = record;
    return true;
}

bool MatchCode(QVExecContext& context, uint32_t code, const Units& text, size_t& x_position,
               QVDateTimeRecord& x_record, uint32_t& x_present) {
    const QVDateLocale& locale = *LocaleOf(context, code);
    int32_t cutoff = context.GetCenturyCutoff();
    uint32_t base = BaseOf(code);
    // A time code does not insist on its own length or on a 12 or 24-hour clock: any of the time
    // templates will do.
    if (IsTimeCode(base)) return MatchTime(locale, cutoff, text, x_position, x_record, x_present);
    const char16_t* format = TemplateOf(locale, base);
    // The seconds code has no template; QVDateParse deals with it as a number before any text gets
    // here.
    if (format == nullptr) return false;
    // Asks for a lenient match, which the "!" of the internet and date items templates overrides.
    return Match(*RenderingLocale(&locale, format), cutoff, true, format, text, x_position,
                 x_record, x_present);
}

bool ParseText(QVExecContext& context, const Units& text, uint32_t from, uint32_t from2,
               QVDateTimeRecord& r_record) {
    // These two forms hold a whole date and time, so the second code is not looked at.
    switch (BaseOf(from)) {
        case kQVDateFormatDateItems:
            return ParseDateItems(context, text, r_record);
        case kQVDateFormatInternetDate:
            return ParseInternetDate(context, text, r_record);
        default:
            break;
    }
    QVDateTimeRecord record;
    uint32_t present = 0;
    size_t position = 0;
    if (!MatchCode(context, from, text, position, record, present)) return false;
    // The second code goes on where the first stopped and adds to the same record and flags, so a
    // date code and a time code together read "3/5/2024 14:07".
    if (from2 != 0 && !MatchCode(context, from2, text, position, record, present)) return false;
    if (!AllUsed(text, position) || !Complete(record, present)) return false;
    r_record = record;
    return true;
}

// ---- Rendering ------------------------------------------------------------------------------

void AppendNumber(Units& x_out, const char* format, int64_t value) {
    // The format must take a 64-bit integer. The longest such number has 20 characters, which
    // leaves room for the sign and padding used here.
    char buffer[32];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    for (int i = 0; i < length; ++i)
        x_out += char16_t(buffer[i]);
}

void Render(const QVDateLocale& locale, const QVDateTimeRecord& record, const char16_t* format,
            Units& x_out) {
    size_t i = 0;
    // The leading mark steers matching and is not part of the output.
    if (format[0] == u'!' || format[0] == u'^') i = 1;
    auto name = [&](uint32_t slot, int32_t index, int32_t count) {
        // An index outside the list writes nothing, so a month out of range does not read a
        // neighbouring slot.
        if (index >= 0 && index < count) x_out += locale.units[slot + uint32_t(index)];
    };
    for (; format[i] != 0; ++i) {
        if (format[i] != u'%') {
            x_out += format[i];
            continue;
        }
        // A "#" after the percent sign asks for the bare number: day 5 is "05" from %d and "5"
        // from %#d. It makes no difference to names, %w and %z.
        bool plain = format[i + 1] == u'#';
        if (plain) ++i;
        char16_t directive = format[i + 1];
        if (directive == 0) break;
        ++i;
        auto number = [&](int64_t value, const char* padded) {
            AppendNumber(x_out, plain ? "%" PRId64 : padded, value);
        };
        int32_t hour = record.hour;
        switch (directive) {
            case u'A':
                // Weekday counts from 1 and the name slots from 0.
                name(kQVDateSlotWeekdays, record.Weekday() - 1, 7);
                break;
            case u'a':
                name(kQVDateSlotAbbrevWeekdays, record.Weekday() - 1, 7);
                break;
            case u'B':
                name(kQVDateSlotMonths, record.month - 1, 12);
                break;
            case u'b':
                name(kQVDateSlotAbbrevMonths, record.month - 1, 12);
                break;
            case u'd':
                number(record.day, "%02" PRId64);
                break;
            case u'm':
                number(record.month, "%02" PRId64);
                break;
            case u'Y':
                number(record.year, "%04" PRId64);
                break;
            case u'y':
                number(record.year % 100, "%02" PRId64);
                break;
            case u'H':
                number(hour, "%02" PRId64);
                break;
            case u'I':
                // Midnight and noon are both shown as 12 and hour 13 as 1. %J shows those two as 0
                // instead.
                number(hour % 12 == 0 ? 12 : hour % 12, "%02" PRId64);
                break;
            case u'J':
                number(hour % 12, "%02" PRId64);
                break;
            case u'M':
                number(record.minute, "%02" PRId64);
                break;
            case u'S':
                number(record.second, "%02" PRId64);
                break;
            case u'p':
                x_out += locale.units[hour > 11 ? kQVDateSlotAfternoon : kQVDateSlotMorning];
                break;
            case u'w':
                AppendNumber(x_out, "%" PRId64, record.Weekday());
                break;
            case u'z':
                // The sign and four digits, the reverse of what the matcher does: 330 minutes give
                // 5 * 100 + 30 = "+0530", and -330 give -500 - 30 = "-0530", since quotient and
                // remainder both take the sign.
                AppendNumber(x_out, "%+05" PRId64,
                             int64_t(record.offset / 60) * 100 + record.offset % 60);
                break;
            case u'%':
                x_out += u'%';
                break;
            // An unknown directive is dropped without a trace, where the matcher would fail the
            // whole template.
            default:
                break;
        }
    }
}

// One code's rendering of the local record; seconds as their number.
void RenderCode(QVExecContext& context, uint32_t code, const QVDateTimeRecord& universal,
                const QVDateTimeRecord& local, Units& x_out) {
    const QVDateLocale* locale = LocaleOf(context, code);
    const char16_t* format = TemplateOf(*locale, BaseOf(code));
    // Seconds are counted from the UTC record; every other form shows the local one. Both
    // arguments must stand for the same moment.
    if (format == nullptr) {
        double seconds;
        (void)QVDateTimeUniversalToSeconds(universal, seconds);  // never fails
        AppendNumber(x_out, "%" PRId64, int64_t(seconds));
        return;
    }
    Render(*RenderingLocale(locale, format), local, format, x_out);
}

// Without a locale the lines are the numbers 1 to count, which is how the short form of the name
// lists is made. There is no line feed after the last line.
bool Lines(uint32_t first_slot, uint32_t count, const QVDateLocale* names, QVStringRef& r_text) {
    return qv_system::Guarded([&] {
        Units out;
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0) out += u'\n';
            if (names == nullptr)
                AppendNumber(out, "%" PRId64, int64_t(i) + 1);
            else
                out += names->units[first_slot + i];
        }
        return qv_system::FromUnits(out, r_text);
    });
}

// Marks a real failure in the context. Many functions here return false both for "not a date" and
// for an error, and their callers tell the two apart by this status. Returning false allows "done
// || Failed(context)".
bool Failed(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

// The caller picks the format from the same code. The address of the format decides whether
// English names are used, so it must be handed on unchanged.
bool RenderNow(QVExecContext& context, uint32_t code, const char16_t* format, QVStringRef& r_text) {
    QVDateTimeRecord local;
    if (!Now(local)) return Failed(context);
    const QVDateLocale* locale = RenderingLocale(LocaleOf(context, code), format);
    bool done = qv_system::Guarded([&] {
        Units out;
        Render(*locale, local, format, out);
        return qv_system::FromUnits(out, r_text);
    });
    return done || Failed(context);
}

double Clock(uint32_t code, double scale) {
    // Scaled before rounding down, so 1.75 seconds are 1750 milliseconds, 105 ticks and 1 second.
    // The long form keeps the fraction.
    double product = QVSystemGetCurrentTime() * scale;
    return BaseOf(code) == kQVDateFormatLong ? product : std::floor(product);
}

// Function ids of the factor table.
enum : uint16_t {
    kDateId = 50,
    kDateFormatId = 51,
    kMillisecondsId = 129,
    kMonthNamesId = 131,
    kSecondsId = 192,
    kTicksId = 237,
    kTimeId = 238,
    kWeekdayNamesId = 256,
};

}  // namespace

// ---- The record -----------------------------------------------------------------------------

bool QVDateTimeRecord::Normalize() {
    // The work is done on 64-bit copies and written back at the end, so a failure leaves the
    // record as it was and carrying cannot overflow. The offset plays no part.
    int64_t second_value = second, minute_value = minute, hour_value = hour, day_value = day;
    auto carry = [](int64_t& x_low, int64_t& x_high, int64_t base) {
        int64_t carried = FloorDivide(x_low, base);
        x_low -= carried * base;
        x_high += carried;
    };
    // From the smallest unit up, since each step can change the next. Minute -30 of hour 12
    // becomes minute 30 of hour 11.
    carry(second_value, minute_value, 60);
    carry(minute_value, hour_value, 60);
    carry(hour_value, day_value, 24);
    // Counted from 0 so that it divides by 12: month 13 becomes January of the next year and month
    // 0 December of the year before.
    int64_t month_value = int64_t(month) - 1;
    int64_t year_value = int64_t(year) + FloorDivide(month_value, 12);
    month_value -= FloorDivide(month_value, 12) * 12;
    if (year_value < INT32_MIN || year_value > INT32_MAX) return false;
    // Days into months by the calendar: the first of the month plus the days after it.
    qv_date_time::Fields first = {int32_t(year_value), int32_t(month_value + 1), 1, 0, 0, 0};
    int64_t seconds = qv_date_time::SecondsOfUniversal(first) + (day_value - 1) * 86400 +
                      hour_value * 3600 + minute_value * 60 + second_value;
    qv_date_time::Fields fields;
    if (!qv_date_time::Universal(seconds, fields)) return false;
    year = fields.year;
    month = fields.month;
    day = fields.day;
    hour = fields.hour;
    minute = fields.minute;
    second = fields.second;
    return true;
}

bool QVDateTimeRecord::IsValid() const {
    // The month is tested before DaysInMonth uses it as an index. Second 60 is not valid, and
    // neither the year nor the offset is checked.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Gives 1 for Sunday to 7 for Saturday. For 1 January 2000 the month is 13 and the year 1999, the
// sum is 2519, the remainder 6 and the result 7, a Saturday.
int32_t QVDateTimeRecord::Weekday() const {
    int64_t m = month, y = year;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    int64_t sum = day + y + (6 * m + 6) / 10 + y / 400 + 2 * m + y / 4 - y / 100 + 1;
    int64_t weekday = sum % 7;
    // Early years can make the sum negative, and "%" then gives a negative remainder.
    if (weekday < 0) weekday += 7;
    return int32_t(weekday + 1);
}

bool QVDateLocale::FormatDate(const QVDateTimeRecord& local, QVStringRef format,
                              QVStringRef& r_text) const {
    return qv_system::Guarded([&] {
        Units units;
        // A null format is taken as an empty one and gives an empty text. The record must already
        // be in local time, as nothing is converted here.
        if (format != nullptr && !qv_system::Units(format, units)) return false;
        Units out;
        Render(*this, local, units.c_str(), out);
        return qv_system::FromUnits(out, r_text);
    });
}

extern "C" {

bool gQVTwelveHourTime = true;
QVDateLocale* gQVEnglishDateLocale = nullptr;

bool QVDateLocalesCreate(void) {
    // Calling this again is harmless: an existing record is kept, so pointers handed out earlier
    // stay good.
    if (gQVEnglishDateLocale != nullptr) return true;
    auto locale = new (std::nothrow) QVDateLocale;
    if (locale == nullptr) return QVErrorThrowOutOfMemory();
    bool made = qv_system::Guarded([&] {
        for (uint32_t i = 0; i < kQVDateSlotCount; ++i)
            if (!QVStringCreateWithCString(kQVDateTimeEnglishTexts[i], locale->strings[i]) ||
                !qv_system::Units(locale->strings[i], locale->units[i]))
                return false;
        return true;
    });
    if (!made) {
        DeleteLocale(locale);
        return false;
    }
    // Published only once all its texts are there, so other code never sees a half-filled record.
    gQVEnglishDateLocale = locale;
    return true;
}

// Pointers from the two getters are dead after this. A later call of a getter makes the record
// again.
void QVDateLocalesDestroy(void) {
    DeleteLocale(gQVEnglishDateLocale);
    DeleteLocale(s_system_locale);
}

const QVDateLocale* QVDateGetEnglishLocale(void) {
    static QVDateLocale s_empty;
    // Made on demand if nobody has created it. The result is never null, which callers rely on
    // when they dereference it directly: if creation fails, the error is cleared and a record
    // without texts stands in.
    if (gQVEnglishDateLocale == nullptr && !QVDateLocalesCreate()) QVErrorReset();
    return gQVEnglishDateLocale != nullptr ? gQVEnglishDateLocale : &s_empty;
}

const QVDateLocale* QVDateGetSystemLocale(void) {
    // On failure the error is cleared and the English record is used instead. The pointer is still
    // null then, so the next call tries again.
    if (s_system_locale == nullptr && !MakeLocale(QVDateTimeGetSystemLocale(), s_system_locale))
        QVErrorReset();
    return s_system_locale != nullptr ? s_system_locale : QVDateGetEnglishLocale();
}

bool QVDateMatchTemplate(const QVDateLocale& locale, int32_t century_cutoff, bool lenient,
                         QVStringRef format, QVStringRef text, uint32_t& x_position,
                         QVDateTimeRecord& x_record, uint32_t& x_present) {
    return qv_system::Guarded([&] {
        Units format_units, text_units;
        if (!qv_system::Units(format, format_units) || !qv_system::Units(text, text_units))
            return false;
        size_t position = x_position;
        // The match runs on a copy of the position, so after a failure the caller's position,
        // record and flags are as before and another template can be tried from the same place.
        if (!Match(locale, century_cutoff, lenient, format_units, text_units, position, x_record,
                   x_present))
            return false;
        x_position = uint32_t(position);
        return true;
    });
}

// Gives the record in UTC. False means either that the value is no date or that an error occurred;
// only the second sets the context's status.
bool QVDateParse(QVExecContext& context, QVValueRef value, uint32_t from, uint32_t from2,
                 QVDateTimeRecord& r_record) {
    if (value == nullptr) return false;
    QVAutoStringRef string;
    if (!context.ConvertToString(value, string.Out())) return Failed(context);
    if (QVStringIsEmpty(string)) return false;
    uint32_t base = BaseOf(from);
    // A number can be meant when nothing is specified (from is 0) or when seconds are asked for.
    // The seconds code ends here either way and accepts negative values.
    if (from == 0 || base == kQVDateFormatSeconds) {
        bool converted = false;
        double seconds = 0;
        if (!context.TryToConvertToReal(value, converted, seconds)) return Failed(context);
        if (base == kQVDateFormatSeconds) return converted && ParseSeconds(seconds, r_record);
        // With no code given, a number outside the recognised range is no date at all; it does not
        // go on to be tried as text.
        if (converted)
            return seconds >= 0 && seconds <= kLastRecognisedSecond &&
                   ParseSeconds(seconds, r_record);
    }
    // Kept apart from the outcome of the guarded block, so that a text that is simply no date does
    // not count as an error.
    bool parsed = false;
    bool done = qv_system::Guarded([&] {
        Units text;
        if (!qv_system::Units(string, text)) return false;
        parsed = from == 0 ? Recognise(context, text, r_record)
                           : ParseText(context, text, from, from2, r_record);
        return true;
    });
    if (!done) return Failed(context);
    return parsed;
}

bool QVDateFormat(QVExecContext& context, const QVDateTimeRecord& record, uint32_t to, uint32_t to2,
                  QVValueRef& r_value) {
    // Seconds are returned as a number, fraction included, and not as text; the second code is
    // ignored.
    if (BaseOf(to) == kQVDateFormatSeconds) {
        double seconds;
        (void)QVDateTimeUniversalToSeconds(record, seconds);  // never fails
        QVNumberRef number;
        if (!QVNumberCreateWithReal(seconds, number)) return Failed(context);
        r_value = number;
        return true;
    }
    QVDateTimeRecord local = record;
    // Returns false without setting the error status here, so "convert" treats such a moment as an
    // invalid date.
    if (!QVDateTimeUniversalToLocal(local)) return false;
    bool done = qv_system::Guarded([&] {
        Units out;
        RenderCode(context, to, record, local, out);
        // An internet date already holds the time, so nothing is put after it, and date items are
        // not accepted as a second form. Otherwise the two renderings are joined by one space.
        if (to2 != 0 && BaseOf(to) != kQVDateFormatInternetDate &&
            BaseOf(to2) != kQVDateFormatDateItems) {
            out += u' ';
            RenderCode(context, to2, record, local, out);
        }
        QVStringRef text;
        if (!qv_system::FromUnits(out, text)) return false;
        r_value = text;
        return true;
    });
    return done || Failed(context);
}

bool QVDateConvert(QVExecContext& context, QVValueRef value, uint32_t from, uint32_t from2,
                   uint32_t to, uint32_t to2, QVStringRef& r_text) {
    QVDateTimeRecord record;
    if (!QVDateParse(context, value, from, from2, record)) return false;
    QVAutoValueRef formatted;
    if (!QVDateFormat(context, record, to, to2, formatted.Out())) return false;
    if (context.ConvertToString(formatted, r_text)) return true;
    return Failed(context);
}

bool QVDateToSeconds(QVExecContext& context, QVValueRef value, double& r_seconds) {
    QVDateTimeRecord record;
    if (!QVDateParse(context, value, 0, 0, record)) return false;
    return QVDateTimeUniversalToSeconds(record, r_seconds);
}

bool QVDateEvalIsADate(QVExecContext& context, QVValueRef value) {
    double seconds;
    return QVDateToSeconds(context, value, seconds);
}

// Not the plain opposite of QVDateEvalIsADate: after an error both return false, and the error
// status is what counts.
bool QVDateEvalIsNotADate(QVExecContext& context, QVValueRef value) {
    double seconds;
    return !QVDateToSeconds(context, value, seconds) && !context.HasError();
}

bool QVDateExecConvert(QVExecContext& context, QVStringRef text, const uint32_t from[2],
                       const uint32_t to[2], QVStringRef& r_text) {
    if (QVDateConvert(context, text, from[0], from[1], to[0], to[1], r_text)) {
        context.SetTheResultToEmpty();
        return true;
    }
    // An error is passed on as false. A text that is merely no date counts as success: it comes
    // back unchanged and the result says "invalid date".
    if (context.HasError()) return false;
    context.SetTheResultToStaticCString("invalid date");
    // Retained because the caller owns r_text in either case, whether it is a new string or the
    // one passed in.
    r_text = static_cast<QVStringRef>(QVValueRetain(text));
    return true;
}

void QVDateExecConvertIntoIt(QVExecContext& context, QVStringRef text, const uint32_t from[2],
                             const uint32_t to[2]) {
    QVStringRef converted;
    // Stops only on an error. For an invalid date the unchanged text is still handed on below.
    if (!QVDateExecConvert(context, text, from, to, converted)) return;
    QVExecValue value = QVExecValueEmpty();
    value.stringref_value = converted;
    value.kind = kQVExecValueKindStringRef;
    QVEngineExecGet(context, value);
}

// Chooses for itself instead of through TemplateOf, so that a code which is not a date form, such
// as a time code, gives the short date.
bool QVDateEvalDate(QVExecContext& context, uint32_t code, QVStringRef& r_text) {
    const QVDateLocale* locale = LocaleOf(context, code);
    const char16_t* format;
    switch (BaseOf(code)) {
        case kQVDateFormatAbbreviated:
            format = locale->units[kQVDateSlotAbbrevDate].c_str();
            break;
        case kQVDateFormatLong:
            format = locale->units[kQVDateSlotLongDate].c_str();
            break;
        case kQVDateFormatInternet:
            format = kInternetTemplate;
            break;
        default:
            format = locale->units[kQVDateSlotShortDate].c_str();
            break;
    }
    return RenderNow(context, code, format, r_text);
}

bool QVDateEvalTime(QVExecContext& context, uint32_t code, QVStringRef& r_text) {
    const QVDateLocale* locale = LocaleOf(context, code);
    uint32_t base = BaseOf(code);
    // Maps the general long form to the long time and all others except internet to the short
    // time. Handing the base straight to TemplateOf would give a date template.
    const char16_t* format =
        base == kQVDateFormatInternet
            ? kInternetTemplate
            : TemplateOf(*locale, base == kQVDateFormatLong ? kQVDateFormatLongTime
                                                            : kQVDateFormatShortTime);
    return RenderNow(context, code, format, r_text);
}

bool QVDateListMonthNames(QVExecContext& context, uint32_t code, QVStringRef& r_text) {
    uint32_t base = BaseOf(code);
    // The short form asks for numbers, which Lines writes when it gets no locale.
    const QVDateLocale* locale = base == kQVDateFormatShort ? nullptr : LocaleOf(context, code);
    uint32_t slot = base == kQVDateFormatAbbreviated ? kQVDateSlotAbbrevMonths : kQVDateSlotMonths;
    return Lines(slot, 12, locale, r_text) || Failed(context);
}

bool QVDateListWeekdayNames(QVExecContext& context, uint32_t code, QVStringRef& r_text) {
    uint32_t base = BaseOf(code);
    const QVDateLocale* locale = base == kQVDateFormatShort ? nullptr : LocaleOf(context, code);
    uint32_t slot =
        base == kQVDateFormatAbbreviated ? kQVDateSlotAbbrevWeekdays : kQVDateSlotWeekdays;
    return Lines(slot, 7, locale, r_text) || Failed(context);
}

bool QVDateEvalDateFormat(QVExecContext& context, uint32_t code, QVStringRef& r_text) {
    // The useSystemDate flag is not looked at here, unlike in LocaleOf: a code without a language
    // offset takes the system's format.
    const QVDateLocale* locale = code >= kQVDateFormatEnglish && code < kQVDateFormatSystem
                                     ? QVDateGetEnglishLocale()
                                     : QVDateGetSystemLocale();
    uint32_t base = BaseOf(code);
    uint32_t slot = base == kQVDateFormatAbbreviated ? kQVDateSlotAbbrevDate
                    : base == kQVDateFormatLong      ? kQVDateSlotLongDate
                                                     : kQVDateSlotShortDate;
    const std::u16string& format = locale->units[slot];
    // The "!" or "^" is a sign for the matcher, so it is cut off and the returned format starts
    // with its first real character.
    size_t skip = !format.empty() && (format[0] == u'!' || format[0] == u'^') ? 1 : 0;
    bool done =
        qv_system::Guarded([&] { return qv_system::FromUnits(format.substr(skip), r_text); });
    return done || Failed(context);
}

bool QVDateEvalMilliseconds(QVExecContext&, uint32_t code, double& r_value) {
    r_value = Clock(code, 1000);
    return true;
}

bool QVDateEvalSeconds(QVExecContext&, uint32_t code, double& r_value) {
    r_value = Clock(code, 1);
    return true;
}

bool QVDateEvalTicks(QVExecContext&, uint32_t code, double& r_value) {
    // There are sixty ticks to a second.
    r_value = Clock(code, 60);
    return true;
}

// Returns false only for an id it does not handle. If the function itself fails, the result is
// still true, with r_value left empty and the error in the context.
bool QVDateEvalModifiedFunction(QVExecContext& context, uint16_t function_id, uint32_t code,
                                QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    bool (*text)(QVExecContext&, uint32_t, QVStringRef&) = nullptr;
    bool (*number)(QVExecContext&, uint32_t, double&) = nullptr;
    switch (function_id) {
        case kDateId:
            text = QVDateEvalDate;
            break;
        case kTimeId:
            text = QVDateEvalTime;
            break;
        case kMonthNamesId:
            text = QVDateListMonthNames;
            break;
        case kWeekdayNamesId:
            text = QVDateListWeekdayNames;
            break;
        case kDateFormatId:
            text = QVDateEvalDateFormat;
            break;
        case kMillisecondsId:
            number = QVDateEvalMilliseconds;
            break;
        case kSecondsId:
            number = QVDateEvalSeconds;
            break;
        case kTicksId:
            number = QVDateEvalTicks;
            break;
        default:
            return false;
    }
    // After the switch exactly one of the two pointers is set, so without a text function the
    // number function can be called untested.
    if (text != nullptr) {
        QVStringRef result;
        if (text(context, code, result)) {
            // The new string's reference passes to r_value, so it is not released here.
            r_value.stringref_value = result;
            r_value.kind = kQVExecValueKindStringRef;
        }
        return true;
    }
    double result;
    if (number(context, code, result)) {
        r_value.double_value = result;
        r_value.kind = kQVExecValueKindDouble;
    }
    return true;
}

// This and the functions below give the forms without a modifier their own entry points, which
// take no code and pass kQVDateFormatPlain on.
bool QVDateEvalPlainDate(QVExecContext& context, QVStringRef& r_text) {
    return QVDateEvalDate(context, kQVDateFormatPlain, r_text);
}

bool QVDateEvalPlainTime(QVExecContext& context, QVStringRef& r_text) {
    return QVDateEvalTime(context, kQVDateFormatPlain, r_text);
}

bool QVDateEvalPlainMonthNames(QVExecContext& context, QVStringRef& r_text) {
    return QVDateListMonthNames(context, kQVDateFormatPlain, r_text);
}

bool QVDateEvalPlainWeekdayNames(QVExecContext& context, QVStringRef& r_text) {
    return QVDateListWeekdayNames(context, kQVDateFormatPlain, r_text);
}

bool QVDateEvalPlainDateFormat(QVExecContext& context, QVStringRef& r_text) {
    return QVDateEvalDateFormat(context, kQVDateFormatPlain, r_text);
}

bool QVDateEvalPlainMilliseconds(QVExecContext& context, double& r_value) {
    return QVDateEvalMilliseconds(context, kQVDateFormatPlain, r_value);
}

bool QVDateEvalPlainSeconds(QVExecContext& context, double& r_value) {
    return QVDateEvalSeconds(context, kQVDateFormatPlain, r_value);
}

bool QVDateEvalPlainTicks(QVExecContext& context, double& r_value) {
    return QVDateEvalTicks(context, kQVDateFormatPlain, r_value);
}

}  // extern "C"
