// Reading zones: zone files (TZif versions 1 to 3 with their footer) and POSIX TZ strings.
#include "modules/timezone/timezone.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Turns a zone file's bytes or a POSIX TZ string into one QVTzZone: ascending transition times, a
// type index for each, the types and their abbreviations. LoadZone tries the name as a file first
// and then as a rule text. The two readers call each other: LoadZoneBytes hands a file's footer to
// ParseRule and appends the result, while ParseRule loads a rule file for zones that name no
// rules, with the footer turned off so that the calls end. A reader that fails may leave the zone
// half written, so its contents count only after a true result. The universal zone is loaded at
// most once per library object.
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kDefaultRuleTime = 2 * kSecondsPerHour;
constexpr int32_t kFirstRuleYear = 1770;  // 200 years before 1970
constexpr int32_t kYearsPerRepeat = 400;
constexpr const char* kRuleFile = "posixrules";
// Starts with the comma on purpose, so that ParseRule can put it in place of the missing text and
// go on into its rule branch. It means DST from the second Sunday of March to the first Sunday of
// November, both at the default 02:00.
constexpr const char* kDefaultRules = ",M3.2.0,M11.1.0";
constexpr const char* kAbbreviationSet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 :+-._";
constexpr size_t kAbbreviationMax = 16;
// CleanAbbreviations leaves this one text at full length, though it is longer than the limit.
constexpr const char* kGrandparented = "Local time zone must be set--see zic manual page";

constexpr int kMonthLengths[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

bool IsLeap(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Four-byte values are sign-extended: FF FF FF FF gives -1, not 4294967295. ReadBlock relies on
// this both for times before 1970 and to see an oversized count as negative.
int64_t ReadBig(const unsigned char* p, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | p[i];
    if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<int64_t>(value);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// ---- POSIX TZ strings ----

const char* ScanName(const char* p) {
    // ";" too, which may stand for the first comma after the names.
    while (*p != '\0' && !IsDigit(*p) && *p != ',' && *p != ';' && *p != '-' && *p != '+')
        ++p;
    return p;
}

// Returns the position after the digits, or null when there is no digit or the value is out of
// range; r_value is written only on success. Testing against high after each digit also keeps
// value from overflowing on a long run of digits.
const char* ScanNumber(const char* p, int32_t& r_value, int32_t low, int32_t high) {
    if (!IsDigit(*p)) return nullptr;
    int32_t value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > high) return nullptr;
    }
    if (value < low) return nullptr;
    r_value = value;
    return p;
}

// hh[:mm[:ss]], hours up to a week less one.
const char* ScanSeconds(const char* p, int32_t& r_seconds) {
    int32_t hours = 0;
    p = ScanNumber(p, hours, 0, 24 * 7 - 1);
    if (p == nullptr) return nullptr;
    // "5:30" gives 18000 + 1800 = 19800. Minutes and seconds are optional, but a colon must be
    // followed by a number.
    int32_t seconds = hours * kSecondsPerHour;
    if (*p == ':') {
        int32_t minutes = 0;
        p = ScanNumber(p + 1, minutes, 0, 59);
        if (p == nullptr) return nullptr;
        seconds += minutes * 60;
        if (*p == ':') {
            int32_t secs = 0;
            // 60 allows a leap second.
            p = ScanNumber(p + 1, secs, 0, 60);
            if (p == nullptr) return nullptr;
            seconds += secs;
        }
    }
    r_seconds = seconds;
    return p;
}

// The sign covers the whole value: "-3:30" gives -12600. In a TZ string a positive zone offset
// lies west of UT, which is why ParseRule negates it to get utoff.
const char* ScanOffset(const char* p, int32_t& r_offset) {
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    p = ScanSeconds(p, r_offset);
    if (p != nullptr && negative) r_offset = -r_offset;
    return p;
}

enum class RuleKind { kJulian, kDayOfYear, kMonthWeekDay };

// The meaning of day depends on kind: 1 to 365 for kJulian, 0 to 365 for kDayOfYear, and a weekday
// from 0 (Sunday) to 6 for kMonthWeekDay. Only the last kind uses week and month.
struct Rule {
    RuleKind kind = RuleKind::kJulian;
    int32_t day = 0;
    int32_t week = 0;
    int32_t month = 0;
    int32_t time = kDefaultRuleTime;
};

const char* ScanRule(const char* p, Rule& r_rule) {
    if (*p == 'J') {
        r_rule.kind = RuleKind::kJulian;
        p = ScanNumber(p + 1, r_rule.day, 1, 365);
    } else if (*p == 'M') {
        r_rule.kind = RuleKind::kMonthWeekDay;
        p = ScanNumber(p + 1, r_rule.month, 1, 12);
        if (p == nullptr || *p++ != '.') return nullptr;
        p = ScanNumber(p, r_rule.week, 1, 5);
        if (p == nullptr || *p++ != '.') return nullptr;
        p = ScanNumber(p, r_rule.day, 0, 6);
    } else if (IsDigit(*p)) {
        r_rule.kind = RuleKind::kDayOfYear;
        p = ScanNumber(p, r_rule.day, 0, 365);
    } else {
        return nullptr;
    }
    if (p == nullptr) return nullptr;
    // The time goes through ScanOffset, so it may be negative or run past 24 hours and move the
    // change to another day.
    if (*p == '/') return ScanOffset(p + 1, r_rule.time);
    r_rule.time = kDefaultRuleTime;
    return p;
}

// Seconds from the start of the year (local standard time) to the rule's moment in UT, with
// offset the seconds west of UT that are in effect then.
int64_t RuleTime(int64_t year, const Rule& rule, int32_t offset) {
    bool leap = IsLeap(year);
    int64_t value = 0;
    switch (rule.kind) {
        case RuleKind::kJulian:
            value = int64_t{rule.day - 1} * kSecondsPerDay;
            // This form never counts February 29, so day 60 is March 1 in each year and needs one
            // more day in a leap year.
            if (leap && rule.day >= 60) value += kSecondsPerDay;
            break;
        case RuleKind::kDayOfYear:
            // Counted from zero with February 29 included: day 59 is March 1 in a common year and
            // February 29 in a leap year.
            value = int64_t{rule.day} * kSecondsPerDay;
            break;
        case RuleKind::kMonthWeekDay: {
            // The weekday of the month's first day, by Zeller's congruence.
            int64_t m1 = (rule.month + 9) % 12 + 1;
            int64_t yy0 = (rule.month <= 2) ? (year - 1) : year;
            int64_t yy1 = yy0 / 100;
            int64_t yy2 = yy0 % 100;
            int64_t dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
            // The remainder takes the sign of the dividend. For March 2024 the sum is -2, which
            // becomes 5, a Friday.
            if (dow < 0) dow += 7;
            int64_t d = rule.day - dow;
            if (d < 0) d += 7;
            // Here d is the zero-based day of the month's first matching weekday. Week 5 means the
            // last one, so the steps stop before they leave the month. For M3.2.0 in 2024, d goes
            // from 2 to 9, which is March 10.
            for (int32_t i = 1; i < rule.week; ++i) {
                if (d + 7 >= kMonthLengths[leap][rule.month - 1]) break;
                d += 7;
            }
            value = d * kSecondsPerDay;
            for (int32_t i = 0; i < rule.month - 1; ++i)
                value += int64_t{kMonthLengths[leap][i]} * kSecondsPerDay;
            break;
        }
    }
    // The rule's time is wall-clock time, and adding the seconds west gives UT: 02:00 with an
    // offset of 18000 is 7200 + 18000 = 25200, or 07:00 UT.
    return value + rule.time + offset;
}

// Takes a length because the names are slices of a TZ string without a terminator of their own.
// char_count counts the terminator added here, so the next name starts right after it.
bool AddName(QVTzZone& zone, const char* name, size_t length) {
    if (size_t(zone.char_count) + length + 1 > sizeof zone.chars) return false;
    std::memcpy(zone.chars + zone.char_count, name, length);
    zone.chars[zone.char_count + length] = '\0';
    zone.char_count += int32_t(length + 1);
    return true;
}

// Compares contents, not indexes, because a type appended from the footer can equal one of the
// file's own types under another index.
bool SameType(const QVTzZone& zone, int a, int b) {
    const QVTzType& x = zone.types[a];
    const QVTzType& y = zone.types[b];
    return x.utoff == y.utoff && x.isdst == y.isdst && x.isstd == y.isstd && x.isut == y.isut &&
           std::strcmp(zone.chars + x.abbr_index, zone.chars + y.abbr_index) == 0;
}

// Whether later is exactly one 400-year repeat after earlier; times from a file may lie so far
// apart that their difference does not fit.
bool IsOneRepeatApart(int64_t earlier, int64_t later) {
    int64_t difference;
    return !__builtin_sub_overflow(later, earlier, &difference) &&
           difference == kQVTzSecondsPerRepeat;
}

// go_back is set when some later transition lies exactly 400 years after the first and has an
// equal type; go_ahead when some earlier one lies 400 years before the last. This needs the final
// table, so LoadZoneBytes calls it after the footer's transitions are in.
void SetRepeatFlags(QVTzZone& zone) {
    zone.go_back = zone.go_ahead = false;
    int32_t n = zone.time_count;
    if (n <= 1) return;
    for (int32_t i = 1; i < n; ++i) {
        if (SameType(zone, zone.time_types[i], zone.time_types[0]) &&
            IsOneRepeatApart(zone.times[0], zone.times[i])) {
            zone.go_back = true;
            break;
        }
    }
    for (int32_t i = n - 2; i >= 0; --i) {
        if (SameType(zone, zone.time_types[n - 1], zone.time_types[i]) &&
            IsOneRepeatApart(zone.times[i], zone.times[n - 1])) {
            zone.go_ahead = true;
            break;
        }
    }
}

void SetDefaultType(QVTzZone& zone) {
    bool uses_zero = false;
    for (int32_t i = 0; i < zone.time_count; ++i)
        uses_zero = uses_zero || zone.time_types[i] == 0;
    int32_t i = -1;
    // Type 0 is the default when no transition leads to it. Otherwise the search is for a
    // standard-time type.
    if (zone.time_count == 0 || !uses_zero) {
        i = 0;
    } else if (zone.types[zone.time_types[0]].isdst) {
        // With a first transition into DST, the nearest standard type below its index is taken:
        // from type 2, where type 1 is DST and type 0 is standard, the result is 0. If there is
        // none, i ends at -1 and the search below starts from the front.
        i = zone.time_types[0];
        while (--i >= 0)
            if (!zone.types[i].isdst) break;
    }
    if (i < 0) {
        i = 0;
        while (zone.types[i].isdst) {
            // If all the types are DST, type 0 is used.
            if (++i >= zone.type_count) {
                i = 0;
                break;
            }
        }
    }
    zone.default_type = i;
}

}  // namespace

// Abbreviations scripts and programs can show: the bytes of the set, 16 of them at most.
void CleanAbbreviations(QVTzZone& zone) {
    for (int32_t i = 0; i < zone.char_count && i < kQVTzCharArea; ++i) {
        char c = zone.chars[i];
        if (c != '\0' && std::strchr(kAbbreviationSet, c) == nullptr) zone.chars[i] = '_';
    }
    for (int32_t i = 0; i < zone.type_count; ++i) {
        // Needs terminated text, which both ReadBlock and AddName provide. A name of 20 bytes
        // keeps its first 16.
        char* text = zone.chars + zone.types[i].abbr_index;
        if (std::strlen(text) > kAbbreviationMax && std::strcmp(text, kGrandparented) != 0)
            text[kAbbreviationMax] = '\0';
    }
}

namespace {

// One header and block of a zone file, read into the zone; x_bytes and x_length move past it.
bool ReadBlock(const unsigned char*& x_bytes, size_t& x_length, int width, QVTzZone& r_zone) {
    if (x_length < 44) return false;
    const unsigned char* p = x_bytes;
    int64_t ut_count = ReadBig(p + 20, 4);
    int64_t std_count = ReadBig(p + 24, 4);
    int64_t leap_count = ReadBig(p + 28, 4);
    int64_t time_count = ReadBig(p + 32, 4);
    int64_t type_count = ReadBig(p + 36, 4);
    int64_t char_count = ReadBig(p + 40, 4);
    // The limits keep the counts within the zone's arrays, and char_count also leaves room for the
    // terminator added later. At least one type is required, and the two indicator lists are
    // either absent or have one entry per type.
    if (leap_count < 0 || leap_count >= kQVTzMaxLeaps || type_count <= 0 ||
        type_count >= kQVTzMaxTypes || time_count < 0 || time_count >= kQVTzMaxTimes ||
        char_count < 0 || char_count >= kQVTzMaxFileChars ||
        (std_count != 0 && std_count != type_count) || (ut_count != 0 && ut_count != type_count))
        return false;
    // A time takes width bytes plus one for its type index, a type takes 6, and a leap second
    // width + 4. With width 4, one type and 4 abbreviation bytes the block needs 44 + 6 + 4 = 54.
    // The check that follows covers all the reads below, which have no bounds tests of their own.
    size_t need = 44 + size_t(time_count) * (width + 1) + size_t(type_count) * 6 +
                  size_t(char_count) + size_t(leap_count) * (width + 4) + size_t(std_count) +
                  size_t(ut_count);
    if (x_length < need) return false;
    p += 44;
    const unsigned char* type_bytes = p + time_count * width;
    int32_t kept = 0;
    for (int64_t i = 0; i < time_count; ++i) {
        int64_t at = ReadBig(p + i * width, width);
        uint8_t type = type_bytes[i];
        if (type >= type_count) return false;
        // A time that goes backwards refuses the file, so the stored times are strictly ascending
        // once equal ones are merged.
        if (kept > 0 && at < r_zone.times[kept - 1]) return false;
        // Of two equal times the later entry holds.
        if (kept > 0 && at == r_zone.times[kept - 1]) --kept;
        r_zone.times[kept] = at;
        r_zone.time_types[kept] = type;
        ++kept;
    }
    p = type_bytes + time_count;
    for (int64_t i = 0; i < type_count; ++i) {
        QVTzType& type = r_zone.types[i];
        type.utoff = int32_t(ReadBig(p, 4));
        if (p[4] > 1) return false;
        type.isdst = p[4] != 0;
        if (p[5] >= char_count) return false;
        type.abbr_index = p[5];
        type.isstd = type.isut = false;
        p += 6;
    }
    std::memcpy(r_zone.chars, p, size_t(char_count));
    // Ends the last abbreviation even if the file's bytes do not. This byte is not part of
    // char_count.
    r_zone.chars[char_count] = '\0';
    p += char_count;
    for (int64_t i = 0; i < leap_count; ++i) {
        QVTzLeap& leap = r_zone.leaps[i];
        leap.time = ReadBig(p, width);
        leap.correction = int32_t(ReadBig(p + width, 4));
        p += width + 4;
        int64_t previous_time = i == 0 ? 0 : r_zone.leaps[i - 1].time;
        int32_t previous = i == 0 ? 0 : r_zone.leaps[i - 1].correction;
        if (i > 0 && (leap.time - previous_time <= 2419198)) return false;
        // Taken in 64 bits because two 32-bit corrections can differ by more than 32 bits hold.
        // The first correction is compared with 0, so it must itself be 1 or -1.
        int64_t step = int64_t{leap.correction} - previous;
        if (step != 1 && step != -1) return false;
    }
    for (int64_t i = 0; i < type_count; ++i)
        r_zone.types[i].isstd = std_count != 0 && p[i] != 0;
    p += std_count;
    for (int64_t i = 0; i < type_count; ++i)
        r_zone.types[i].isut = ut_count != 0 && p[i] != 0;
    p += ut_count;
    r_zone.leap_count = int32_t(leap_count);
    r_zone.time_count = kept;
    r_zone.type_count = int32_t(type_count);
    r_zone.char_count = int32_t(char_count);
    // The length must be reduced before x_bytes moves, since it is computed from the old position.
    // A failed read leaves both unchanged.
    x_length -= size_t(p - x_bytes);
    x_bytes = p;
    return true;
}

// The footer's two types and their transitions after the file's last, when they fit.
void ExtendWithRule(QVTzZone& x_zone, const QVTzZone& rule) {
    // Two types mean standard time and DST. A footer such as "EST5" gives one type, as does DST
    // all year, and then the file's own table stays as it is.
    if (rule.type_count != 2) return;
    int32_t index[2];
    int32_t char_count = x_zone.char_count;
    // Names are added to a copy, so that a return for lack of room leaves the zone untouched.
    char chars[kQVTzCharArea];
    std::memcpy(chars, x_zone.chars, sizeof chars);
    for (int i = 0; i < 2; ++i) {
        const char* name = rule.chars + rule.types[i].abbr_index;
        int32_t j = 0;
        // Looks at each byte position, not only at the starts of names, so "EST" can share the
        // tail of a stored "AEST".
        for (; j < char_count; ++j)
            if (std::strcmp(chars + j, name) == 0) break;
        if (j == char_count) {
            size_t length = std::strlen(name);
            if (size_t(j) + length >= size_t(kQVTzMaxFileChars)) return;
            std::memcpy(chars + j, name, length + 1);
            char_count = j + int32_t(length) + 1;
        }
        index[i] = j;
    }
    std::memcpy(x_zone.chars, chars, sizeof chars);
    x_zone.char_count = char_count;
    // A last transition that repeats the type before it changes nothing, yet it would hold back
    // the rule's transitions up to its own time. Dropping it lets the rule take over from the last
    // real change.
    while (x_zone.time_count > 1 &&
           x_zone.time_types[x_zone.time_count - 1] == x_zone.time_types[x_zone.time_count - 2])
        --x_zone.time_count;
    int32_t i = 0;
    // The rule's table starts in 1770, so what the file already covers is skipped and the times
    // stay ascending.
    while (i < rule.time_count && x_zone.time_count > 0 &&
           rule.times[i] <= x_zone.times[x_zone.time_count - 1])
        ++i;
    for (; i < rule.time_count && x_zone.time_count < kQVTzMaxTimes; ++i) {
        x_zone.times[x_zone.time_count] = rule.times[i];
        // The rule's types 0 and 1 will sit right after the file's types. type_count must
        // therefore stay unchanged until this loop is done, and the types are appended below.
        x_zone.time_types[x_zone.time_count] = uint8_t(x_zone.type_count + rule.time_types[i]);
        ++x_zone.time_count;
    }
    for (int j = 0; j < 2; ++j) {
        QVTzType type = rule.types[j];
        type.abbr_index = index[j];
        x_zone.types[x_zone.type_count++] = type;
    }
}

}  // namespace

// Only whole components are compared, so "a..b" passes while "../x" and "Europe/../x" do not. One
// leading ":" is skipped, and an empty name passes.
bool QVTzIsDatabaseName(const char* name) {
    if (name == nullptr) return false;
    if (*name == ':') ++name;
    if (*name == '/') return false;
    for (const char* p = name; *p != '\0';) {
        const char* end = std::strchr(p, '/');
        size_t length = end == nullptr ? std::strlen(p) : size_t(end - p);
        if (length == 2 && p[0] == '.' && p[1] == '.') return false;
        if (end == nullptr) break;
        p = end + 1;
    }
    return true;
}

// Returns false only for a bad header or block. A footer that is missing, cannot be parsed or
// finds no memory leaves the zone with the file's own transitions.
bool QVTzLibrary::LoadZoneBytes(const unsigned char* bytes, size_t length, bool extend,
                                QVTzZone& r_zone) {
    if (length < 44) return false;
    r_zone.go_back = r_zone.go_ahead = false;
    int version = bytes[4];
    if (!ReadBlock(bytes, length, 4, r_zone)) return false;
    if (version != 0) {
        // The second block repeats the data with 8-byte times and overwrites what the first one
        // stored. The first still has to be read, because its size tells where the second begins.
        if (!ReadBlock(bytes, length, 8, r_zone)) return false;
        // The footer: a rule between two line feeds.
        if (extend && length > 2 && bytes[0] == '\n' && r_zone.type_count + 2 <= kQVTzMaxTypes) {
            const unsigned char* end =
                static_cast<const unsigned char*>(std::memchr(bytes + 1, '\n', length - 1));
            if (end != nullptr) {
                // The rule file the parse may load reuses nothing of these bytes, but the text
                // is copied out so the parse owns it.
                std::unique_ptr<char[]> text(
                    MayAllocate() ? new (std::nothrow) char[size_t(end - bytes)] : nullptr);
                std::unique_ptr<QVTzZone> rule(MayAllocate() ? new (std::nothrow) QVTzZone
                                                             : nullptr);
                if (text != nullptr && rule != nullptr) {
                    // For a footer holding "EST5EDT", end - bytes is 8: one line feed and 7
                    // characters. The buffer of 8 thus has room for the text and its terminator.
                    size_t text_length = size_t(end - bytes) - 1;
                    std::memcpy(text.get(), bytes + 1, text_length);
                    text[text_length] = '\0';
                    if (ParseRule(text.get(), false, *rule)) ExtendWithRule(r_zone, *rule);
                }
            }
        }
    }
    SetRepeatFlags(r_zone);
    SetDefaultType(r_zone);
    return true;
}

// An absolute name is opened as it stands; any other is put after the data folder. Each allocation
// first asks MayAllocate, so that the hooks can make it fail.
bool QVTzLibrary::LoadFile(const char* name, bool extend, QVTzZone& r_zone) {
    if (name == nullptr) return false;
    if (*name == ':') ++name;
    bool absolute = *name == '/';
    // A relative name stays inside the data folder.
    if (!absolute && !QVTzIsDatabaseName(name)) return false;
    std::unique_ptr<char[]> path(MayAllocate() ? new (std::nothrow) char[kQVTzPathBuffer]
                                               : nullptr);
    if (path == nullptr) return false;
    if (absolute) {
        if (std::strlen(name) + 1 > kQVTzPathBuffer) return false;
        std::strcpy(path.get(), name);
    } else {
        const char* folder = DataFolder();
        size_t folder_length = std::strlen(folder);
        if (folder_length + std::strlen(name) + 1 > kQVTzPathBuffer) return false;
        std::memcpy(path.get(), folder, folder_length);
        std::strcpy(path.get() + folder_length, name);
    }
    // A name with "." must be a readable file; opening for reading is that test.
    ++m_hooks.file_opens;
    std::FILE* file = std::fopen(path.get(), "rb");
    if (file == nullptr) return false;
    std::unique_ptr<unsigned char[]> buffer(
        MayAllocate() ? new (std::nothrow) unsigned char[kQVTzMaxFileBytes] : nullptr);
    size_t length = buffer == nullptr ? 0 : std::fread(buffer.get(), 1, kQVTzMaxFileBytes, file);
    // The file is closed before the buffer is tested, so a failed allocation does not leave it
    // open. A file larger than the buffer is cut off, and ReadBlock checks its counts against the
    // length really read.
    std::fclose(file);
    if (buffer == nullptr) return false;
    return LoadZoneBytes(buffer.get(), length, extend, r_zone);
}

// Reads a standard name and offset, then optionally a DST name, its offset and two rules. Type 0
// becomes standard time and type 1 DST. The names stay pointers into the text until the end, when
// they are copied into the zone.
bool QVTzLibrary::ParseRule(const char* name, bool last_ditch, QVTzZone& r_zone) {
    const char* std_name = name;
    size_t std_length = 0;
    int32_t std_offset = 0;
    if (last_ditch) {
        // The whole text becomes the name, cut to fit, and the offset stays 0. Moving name to the
        // end makes the code below build a single type and return.
        std_length = std::strlen(name);
        if (std_length >= sizeof r_zone.chars) std_length = sizeof r_zone.chars - 1;
        name += std::strlen(name);
    } else {
        // Names in angle brackets may hold digits and signs: "<-03>3" gives the name "-03" and a
        // utoff of -10800.
        if (*name == '<') {
            std_name = ++name;
            while (*name != '\0' && *name != '>')
                ++name;
            if (*name != '>') return false;
            std_length = size_t(name - std_name);
            ++name;
        } else {
            name = ScanName(name);
            std_length = size_t(name - std_name);
        }
        // The standard offset is required, so a bare "EST" is refused here.
        if (std_length == 0 || *name == '\0') return false;
        name = ScanOffset(name, std_offset);
        if (name == nullptr) return false;
    }
    // The rule file first: a DST zone without rules follows its transitions.
    bool rules_loaded = !last_ditch && LoadFile(kRuleFile, false, r_zone);
    // Leap seconds are kept only from a rule file that loaded. A failed load may have written part
    // of the zone, so the counts are set anew on each path from here.
    if (!rules_loaded) r_zone.leap_count = 0;
    r_zone.go_back = r_zone.go_ahead = false;
    r_zone.default_type = 0;
    r_zone.char_count = 0;
    if (*name == '\0') {
        r_zone.time_count = 0;
        r_zone.type_count = 1;
        r_zone.types[0] = QVTzType{-std_offset, false, 0, false, false};
        return AddName(r_zone, std_name, std_length);
    }
    const char* dst_name = name;
    size_t dst_length = 0;
    if (*name == '<') {
        dst_name = ++name;
        while (*name != '\0' && *name != '>')
            ++name;
        if (*name != '>') return false;
        dst_length = size_t(name - dst_name);
        ++name;
    } else {
        name = ScanName(name);
        dst_length = size_t(name - dst_name);
    }
    if (dst_length == 0) return false;
    // Without an offset of its own, DST is one hour ahead: for "EST5EDT" it is 18000 - 3600 =
    // 14400 seconds west.
    int32_t dst_offset = std_offset - kSecondsPerHour;
    if (*name != '\0' && *name != ',' && *name != ';') {
        name = ScanOffset(name, dst_offset);
        if (name == nullptr) return false;
    }
    // The built-in rules serve only when neither the text nor a rule file gives any.
    if (*name == '\0' && !rules_loaded) name = kDefaultRules;
    QVTzType std_type{-std_offset, false, 0, false, false};
    QVTzType dst_type{-dst_offset, true, int32_t(std_length + 1), false, false};
    if (*name == ',' || *name == ';') {
        Rule start;
        Rule end;
        name = ScanRule(name + 1, start);
        if (name == nullptr || *name++ != ',') return false;
        name = ScanRule(name, end);
        if (name == nullptr || *name != '\0') return false;
        r_zone.type_count = 2;
        r_zone.types[0] = std_type;
        r_zone.types[1] = dst_type;
        // Years of transitions from 1770; the end moves on while years add transitions, up to
        // the table's room.
        int32_t count = 0;
        int64_t year_start = 0;
        // Counts back from 1970 to the start of 1770: 73048 days, or -6311347200 seconds.
        for (int64_t year = 1970; year > kFirstRuleYear; --year)
            year_start -= (IsLeap(year - 1) ? 366 : 365) * int64_t{kSecondsPerDay};
        int64_t year_limit = kFirstRuleYear + kYearsPerRepeat + 1;
        int64_t year = kFirstRuleYear;
        for (; year < year_limit; ++year) {
            // Each change is converted with the offset in effect just before it: standard time at
            // the start of DST, DST at its end.
            int64_t start_time = RuleTime(year, start, std_offset);
            int64_t end_time = RuleTime(year, end, dst_offset);
            int64_t year_seconds = (IsLeap(year) ? 366 : 365) * int64_t{kSecondsPerDay};
            bool reversed = end_time < start_time;
            // Where DST runs over the new year, as in the southern hemisphere, its end comes first
            // in the calendar year. The two times are swapped to keep the table ascending, and the
            // types below are swapped to match.
            if (reversed) {
                int64_t swap = start_time;
                start_time = end_time;
                end_time = swap;
            }
            if (reversed || (start_time < end_time &&
                             end_time - start_time < year_seconds + (std_offset - dst_offset))) {
                // Both transitions of a year go in or neither does. With a pair in each year, the
                // table stops at 1998 entries, after the 999 years from 1770 to 2768.
                if (count + 2 > kQVTzMaxTimes - 2) break;
                r_zone.times[count] = year_start + start_time;
                r_zone.time_types[count++] = reversed ? 0 : 1;
                r_zone.times[count] = year_start + end_time;
                r_zone.time_types[count++] = reversed ? 1 : 0;
                year_limit = year + kYearsPerRepeat + 1;
            }
            year_start += year_seconds;
        }
        r_zone.time_count = count;
        if (count == 0) {
            // DST all year.
            r_zone.types[0] = r_zone.types[1];
            r_zone.type_count = 1;
        } else if (year - kFirstRuleYear > kYearsPerRepeat) {
            // The table now covers more than one whole 400-year cycle, so it can stand for times
            // beyond either end.
            r_zone.go_back = r_zone.go_ahead = true;
        }
    } else {
        // Only a text that ends after the DST part may use the rule file; anything left over is an
        // error.
        if (*name != '\0') return false;
        // The rule file's transitions, moved to these offsets.
        int32_t their_std = 0;
        int32_t their_dst = 0;
        for (int32_t i = 0; i < r_zone.time_count; ++i) {
            const QVTzType& type = r_zone.types[r_zone.time_types[i]];
            if (!type.isdst) {
                their_std = -type.utoff;
                break;
            }
        }
        for (int32_t i = 0; i < r_zone.time_count; ++i) {
            const QVTzType& type = r_zone.types[r_zone.time_types[i]];
            if (type.isdst) {
                their_dst = -type.utoff;
                break;
            }
        }
        // Tells whether the previous transition led into DST, and so which time was in effect when
        // this one happened.
        bool in_dst = false;
        for (int32_t i = 0; i < r_zone.time_count; ++i) {
            const QVTzType& type = r_zone.types[r_zone.time_types[i]];
            r_zone.time_types[i] = type.isdst ? 1 : 0;
            // Times given in UT stay put. Others move by the difference between the offsets in
            // effect, or between the standard ones when the time is given in standard time. With a
            // file for 18000 west and a text of "PST8PDT", a change out of standard time moves by
            // 28800 - 18000 = 10800 seconds.
            if (!type.isut) {
                if (in_dst && !type.isstd)
                    r_zone.times[i] += dst_offset - their_dst;
                else
                    r_zone.times[i] += std_offset - their_std;
            }
            // The file's offsets may change over the years, so the next shift must use the latest
            // one.
            if (type.isdst)
                their_dst = -type.utoff;
            else
                their_std = -type.utoff;
            in_dst = type.isdst;
        }
        r_zone.type_count = 2;
        // These may be stored only now, because the loop above still reads the file's types from
        // the same slots.
        r_zone.types[0] = std_type;
        r_zone.types[1] = dst_type;
    }
    // The order matters: char_count was reset to 0, so the standard name lands at index 0 and the
    // DST name at std_length + 1, where dst_type already points.
    if (!AddName(r_zone, std_name, std_length) || !AddName(r_zone, dst_name, dst_length))
        return false;
    return true;
}

// An empty name is UT and touches no file. A name with a leading ":" can only be a file and is
// never parsed as a rule, and a null name fails.
bool QVTzLibrary::LoadZone(const char* name, QVTzZone& r_zone) {
    bool loaded = false;
    if (name != nullptr && *name == '\0') {
        LoadUniversal(r_zone);
        return true;
    }
    if (LoadFile(name, true, r_zone))
        loaded = true;
    else if (name != nullptr && *name != ':' && ParseRule(name, false, r_zone))
        loaded = true;
    if (loaded) CleanAbbreviations(r_zone);
    return loaded;
}

// Needs neither a file nor an allocation, so it can serve when the other ways fail.
void QVTzLibrary::LoadUniversal(QVTzZone& r_zone) {
    r_zone.leap_count = 0;
    r_zone.time_count = 0;
    r_zone.type_count = 1;
    r_zone.char_count = 0;
    r_zone.go_back = r_zone.go_ahead = false;
    r_zone.default_type = 0;
    r_zone.types[0] = QVTzType{};
    (void)AddName(r_zone, "GMT", 3);
}

// The UT zone: the file "GMT", else the built-in rule.
void QVTzLibrary::EnsureUniversal() {
    if (m_universal_loaded) return;
    // Set before loading, so a missing file is not tried again on later calls; the fallbacks below
    // leave a usable zone in any case.
    m_universal_loaded = true;
    if (!LoadFile("GMT", true, m_universal) && !ParseRule("GMT", true, m_universal))
        LoadUniversal(m_universal);
    CleanAbbreviations(m_universal);
}
