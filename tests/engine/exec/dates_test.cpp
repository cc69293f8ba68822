// Dates and times: the weekday against Python's calendar, instants around the transitions of
// several zones against Python's zoneinfo and email.utils, the edge cases of parsing and
// formatting, every convert code to and from every other, and the clock functions.
#include "engine/exec/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "tests/engine/exec/zone_scope.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// 2024-06-15 12:00:00.25 UTC, a Saturday.
constexpr double kFixedNow = 1718452800.25;

QVStringRef Text(const std::string& text) {
    QVStringRef string = nullptr;
    EXPECT_TRUE(
        QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false, string));
    return string;
}

class DatesTest : public ExecTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        gQVSystemFixedTime = kFixedNow;
    }
    void TearDown() override {
        gQVSystemFixedTime = 0;
        ExecTest::TearDown();
    }

    // The text converted, or "invalid" when it is no date by the from codes.
    std::string Convert(const std::string& text, uint32_t from, uint32_t to, uint32_t from2 = 0,
                        uint32_t to2 = 0) {
        QVAutoStringRef value(Text(text)), converted;
        if (!QVDateConvert(*context, value, from, from2, to, to2, converted.Out())) {
            EXPECT_FALSE(context->HasError()) << text;
            return "invalid";
        }
        return Utf8(converted);
    }
    std::string Format(const QVDateTimeRecord& record, uint32_t to) {
        QVAutoValueRef value;
        EXPECT_TRUE(QVDateFormat(*context, record, to, 0, value.Out()));
        QVAutoStringRef text;
        EXPECT_TRUE(context->ConvertToString(value, text.Out()));
        return Utf8(text);
    }
    static QVDateTimeRecord FromSeconds(double seconds) {
        QVDateTimeRecord record;
        EXPECT_TRUE(QVDateTimeFromSeconds(seconds, record));
        return record;
    }
};

TEST_F(DatesTest, WeekdayMatchesTheCalendar) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/dates/weekdays.txt");
    ASSERT_TRUE(file.good());
    int years = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int32_t year;
        std::string firsts, lasts;
        fields >> year >> firsts >> lasts;
        ASSERT_EQ(firsts.size(), 12u);
        for (int32_t month = 1; month <= 12; ++month) {
            QVDateTimeRecord record;
            record.year = year;
            record.month = month;
            record.day = 1;
            EXPECT_EQ(record.Weekday(), firsts[month - 1] - '0') << year << "-" << month;
            // The last day: day 0 of the next month.
            record.month = month + 1;
            record.day = 0;
            ASSERT_TRUE(record.Normalize());
            EXPECT_TRUE(record.IsValid());
            int32_t expected = lasts[month - 1] - '0';
            EXPECT_EQ(record.Weekday(), expected) << year << "-" << month << " last";
        }
        ++years;
    }
    EXPECT_EQ(years, 801);
}

// Python's zoneinfo and email.utils.format_datetime (the day without its leading zero); the
// date items are the same local time. An instant just after a clock goes back names a local
// time that also came an hour (or half an hour) earlier, so it is only formatted.
TEST_F(DatesTest, ZonesAroundTheirTransitions) {
    struct Case {
        const char* zone;
        double seconds;
        const char* internet;
        const char* items;
        bool repeated;
    } cases[] = {
        {"UTC", 0, "Thu, 1 Jan 1970 00:00:00 +0000", "1970,1,1,0,0,0,5", false},
        {"UTC", 951782400, "Tue, 29 Feb 2000 00:00:00 +0000", "2000,2,29,0,0,0,3", false},
        {"America/New_York", 0, "Wed, 31 Dec 1969 19:00:00 -0500", "1969,12,31,19,0,0,4", false},
        {"America/New_York", 1710053999, "Sun, 10 Mar 2024 01:59:59 -0500", "2024,3,10,1,59,59,1",
         false},
        {"America/New_York", 1710054000, "Sun, 10 Mar 2024 03:00:00 -0400", "2024,3,10,3,0,0,1",
         false},
        {"America/New_York", 1730613599, "Sun, 3 Nov 2024 01:59:59 -0400", "2024,11,3,1,59,59,1",
         true},
        {"America/New_York", 1730613600, "Sun, 3 Nov 2024 01:00:00 -0500", "2024,11,3,1,0,0,1",
         true},
        {"Europe/Berlin", 951782400, "Tue, 29 Feb 2000 01:00:00 +0100", "2000,2,29,1,0,0,3", false},
        {"Europe/Berlin", 1711846799, "Sun, 31 Mar 2024 01:59:59 +0100", "2024,3,31,1,59,59,1",
         false},
        {"Europe/Berlin", 1711846800, "Sun, 31 Mar 2024 03:00:00 +0200", "2024,3,31,3,0,0,1",
         false},
        {"Europe/Berlin", 1729990799, "Sun, 27 Oct 2024 02:59:59 +0200", "2024,10,27,2,59,59,1",
         true},
        {"Europe/Berlin", 1729990800, "Sun, 27 Oct 2024 02:00:00 +0100", "2024,10,27,2,0,0,1",
         true},
        {"Australia/Lord_Howe", 0, "Thu, 1 Jan 1970 10:00:00 +1000", "1970,1,1,10,0,0,5", false},
        {"Australia/Lord_Howe", 1712415599, "Sun, 7 Apr 2024 01:59:59 +1100", "2024,4,7,1,59,59,1",
         true},
        {"Australia/Lord_Howe", 1712415600, "Sun, 7 Apr 2024 01:30:00 +1030", "2024,4,7,1,30,0,1",
         true},
        {"Australia/Lord_Howe", 1728142199, "Sun, 6 Oct 2024 01:59:59 +1030", "2024,10,6,1,59,59,1",
         false},
        {"Australia/Lord_Howe", 1728142200, "Sun, 6 Oct 2024 02:30:00 +1100", "2024,10,6,2,30,0,1",
         false},
        {"Asia/Kathmandu", 0, "Thu, 1 Jan 1970 05:30:00 +0530", "1970,1,1,5,30,0,5", false},
        {"Asia/Kathmandu", 504921600, "Wed, 1 Jan 1986 05:45:00 +0545", "1986,1,1,5,45,0,4", false},
        {"Asia/Kathmandu", 951782400, "Tue, 29 Feb 2000 05:45:00 +0545", "2000,2,29,5,45,0,3",
         false},
    };
#if defined(_WIN32)
    // The C runtime reads only fixed rules from TZ: the offsets without daylight saving.
    std::vector<Case> usable;
    for (const Case& c : cases)
        if (std::string(c.zone) == "UTC") usable.push_back(c);
    usable.push_back(
        {"XXX-5:45", 951782400, "Tue, 29 Feb 2000 05:45:00 +0545", "2000,2,29,5,45,0,3", false});
    usable.push_back(
        {"XXX+3:30", 1710054000, "Sun, 10 Mar 2024 03:30:00 -0330", "2024,3,10,3,30,0,1", false});
#else
    std::vector<Case> usable(std::begin(cases), std::end(cases));
#endif
    for (const Case& c : usable) {
        ZoneScope zone(c.zone);
        std::string seconds = std::to_string(int64_t(c.seconds));
        EXPECT_EQ(Convert(seconds, kQVDateFormatSeconds, kQVDateFormatInternetDate), c.internet)
            << c.zone << " " << seconds;
        EXPECT_EQ(Convert(seconds, kQVDateFormatSeconds, kQVDateFormatDateItems), c.items)
            << c.zone << " " << seconds;
        EXPECT_EQ(Convert(c.internet, kQVDateFormatInternetDate, kQVDateFormatSeconds), seconds)
            << c.zone << " " << c.internet;
        EXPECT_EQ(Convert(c.internet, 0, kQVDateFormatSeconds), seconds) << c.zone;
        if (!c.repeated) {
            EXPECT_EQ(Convert(c.items, kQVDateFormatDateItems, kQVDateFormatSeconds), seconds)
                << c.zone << " " << c.items;
        }
    }
}

// Recognition in English, with the clock at 2024-06-15 and the zone at UTC.
TEST_F(DatesTest, EdgeCases) {
    ZoneScope zone("UTC0");
    struct Case {
        const char* text;
        uint32_t from;
        const char* seconds;  // or "invalid"
    } cases[] = {
        // The current year at midnight.
        {"3/15", 0, "1710460800"},
        // The century cutoff: 34 is 2034, 35 is 1935.
        {"3/15/34", 0, "2025993600"},
        {"3/15/35", 0, "-1098230400"},
        {"3/15/2024", 0, "1710460800"},
        // Four characters are a year as written.
        {"3/15/0034", kQVDateFormatShortDate, "-61087910400"},
        {"2024,2,30,0,0,0,1", 0, "1709251200"},
        {"2024,3,0,0,0,0,1", kQVDateFormatDateItems, "1709164800"},
        {"Fri, 1 Mar 2024 10:00:00 +0130", 0, "1709281800"},
        {"Fri, 1 Mar 2024 10:00:00 -0000", kQVDateFormatInternetDate, "1709287200"},
        {"Fri, 30 Feb 2024 10:00:00 +0000", kQVDateFormatInternetDate, "invalid"},
        {"13:75", 0, "invalid"},
        {"12:30 PM", 0, "1718454600"},
        {"12:30 AM", 0, "1718411400"},
        {"12:30 pm", kQVDateFormatShortTime, "1718454600"},
        {"23:59:59", 0, "1718495999"},
        {"24:00", 0, "invalid"},
        {"2/29/2023", 0, "invalid"},
        {"2/29/2024", 0, "1709164800"},
        {"2/29/1900", 0, "invalid"},
        {"2/29/2000", 0, "951782400"},
        {"32535244799", 0, "32535244799"},
        {"32535244800", 0, "invalid"},
        {"-1", 0, "invalid"},
        {"-1", kQVDateFormatSeconds, "-1"},
        {"0", 0, "0"},
        {"", 0, "invalid"},
        {"not a date", 0, "invalid"},
        // Names caselessly, full or abbreviated, with a time after or before the date.
        {"FRIDAY, MARCH 1, 2024", 0, "1709251200"},
        {"fri, mar 1, 2024", 0, "1709251200"},
        {"March 1, 2024", 0, "1709251200"},
        {"March 1, 2024 10:00 PM", 0, "1709330400"},
        {"10:00:05 PM March 1, 2024", 0, "1709330405"},
        {"3/1/2024 22:00", 0, "1709330400"},
        {"  3/1/2024   22:00  ", 0, "1709330400"},
        // Two dates, two times, or something left over.
        {"3/1/2024 3/2/2024", 0, "invalid"},
        {"10:00 11:00", 0, "invalid"},
        {"3/1/2024 x", 0, "invalid"},
        {"3/1/2024 x", kQVDateFormatShortDate, "invalid"},
        // A huge field carries by division; years past what the conversion takes fail.
        {"2024,1,1,0,0,2000000000,1", 0, "3704067200"},
        {"2024,1,1,0,0,-2000000000,1", 0, "-295932800"},
        {"2147483647,12,31,23,59,60,1", kQVDateFormatDateItems, "invalid"},
        {"2147483647,12,31,23,59,2147483647,1", kQVDateFormatDateItems, "invalid"},
        // A number that does not fit in 32 bits fails its template.
        {"2024,1,1,0,0,4294967296,1", kQVDateFormatDateItems, "invalid"},
        {"4294967299/1/2024", 0, "invalid"},
    };
    for (const Case& c : cases) {
        std::string expected = c.seconds;
#if defined(_WIN32)
        // The C runtime converts no local time before 1970.
        if (expected[0] == '-' && c.from != kQVDateFormatSeconds) expected = "invalid";
#endif
        EXPECT_EQ(Convert(c.text, c.from, kQVDateFormatSeconds), expected)
            << "\"" << c.text << "\" from " << c.from;
    }

    context->SetCenturyCutoff(50);
    EXPECT_EQ(Convert("3/15/35", 0, kQVDateFormatSeconds), "2057529600");
    EXPECT_EQ(Convert("3/15/49", 0, kQVDateFormatSeconds), "2499379200");
}

TEST_F(DatesTest, TemplatesMatchAndRender) {
    const QVDateLocale& english = *QVDateGetEnglishLocale();
    struct Case {
        const char* format;
        bool lenient;
        const char* text;
        const char* fields;  // "year month day hour minute second offset @end", or "fails"
    } cases[] = {
        {"!%m/%d", false, "3/15", "0 3 15 0 0 0 0 @4"},
        // A year needs a month, month and day come together, seconds need minutes, hour and
        // minute come together.
        {"!%Y", false, "2024", "fails"},
        {"!%m", false, "3", "fails"},
        {"!%M:%S", false, "1:2", "fails"},
        {"!%H", false, "1", "fails"},
        {"!%H:%M", false, " 7 : 05", "fails"},
        {"!%H:%M", false, " 7:05", "0 0 0 7 5 0 0 @5"},
        {"!%H:%M %p", false, "7:05PM", "0 0 0 19 5 0 0 @6"},
        {"!%I:%M %p", false, "12:05 am", "0 0 0 0 5 0 0 @8"},
        {"!%z %H:%M", false, "-0130 1:00", "0 0 0 1 0 0 -90 @10"},
        {"!%z %H:%M", false, "+0545 1:00", "0 0 0 1 0 0 345 @10"},
        {"!%%", false, "%", "fails"},
        {"!%q", false, "q", "fails"},
        // Strict templates take only the full names of %B and %A; lenient ones both.
        {"!%B %d", false, "Mar 1", "fails"},
        {"%B %d", true, "Mar 1", "0 3 1 0 0 0 0 @5"},
        {"!%b %d", false, "March 1", "fails"},
        {"%b %d", true, "mar 1", "0 3 1 0 0 0 0 @5"},
        // The abbreviation is tried first and wins: "march" stops after "mar".
        {"%b %d", true, "march 1", "fails"},
        // Lenient: %A and %Y are passed over when they miss; other literals move on.
        {"%A, %B %d, %Y", true, "March 1", "0 3 1 0 0 0 0 @7"},
        {"%A, %B %d, %Y", false, "March 1", "fails"},
        // "^" passes a mismatch only when two or three characters of template are left.
        {"^%m/%d/%y", true, "3/15", "0 3 15 0 0 0 0 @4"},
        {"^%m/%d/%y", false, "3/15", "fails"},
        {"^%m/%d/%y/%H:%M", true, "3/15", "fails"},
        // The century rule counts spaces passed over before the number.
        {"!%m/%d/%y", false, "3/15/34", "2034 3 15 0 0 0 0 @7"},
        {"!%m/%d/ %y", false, "3/15/ 34", "34 3 15 0 0 0 0 @8"},
        {"!%m/%d/%y", false, "3/15/034", "34 3 15 0 0 0 0 @8"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef format(Text(c.format)), text(Text(c.text));
        QVDateTimeRecord record;
        uint32_t position = 0, present = 0;
        std::string outcome = "fails";
        if (QVDateMatchTemplate(english, 35, c.lenient, format, text, position, record, present)) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d %d %d @%u", int(record.year),
                          int(record.month), int(record.day), int(record.hour), int(record.minute),
                          int(record.second), int(record.offset), unsigned(position));
            outcome = buffer;
        }
        EXPECT_EQ(outcome, c.fields) << c.format << " on \"" << c.text << "\"";
    }

    struct Render {
        QVDateTimeRecord record;
        const char* format;
        const char* text;
    } renders[] = {
        {{{2024, 3, 1, 0, 5, 9, -90}}, "!%z|%I|%#I|%J|%p|%H|%#H", "-0130|12|12|00|AM|00|0"},
        {{{2024, 3, 1, 13, 5, 9, 345}},
         "%z %I %J %p %w %a %A %b %B",
         "+0545 01 01 PM 6 Fri Friday Mar March"},
        {{{2024, 3, 1, 12, 0, 0, 0}}, "^%d.%m.%y %Y %#d %#m %#Y %%%q", "01.03.24 2024 1 3 2024 %"},
        {{{5, 1, 2, 3, 4, 5, -600}}, "%Y %y %#y %M %S %z", "0005 05 5 04 05 -1000"},
    };
    for (const Render& r : renders) {
        QVAutoStringRef format(Text(r.format)), text;
        ASSERT_TRUE(english.FormatDate(r.record, format, text.Out()));
        EXPECT_EQ(Utf8(text), r.text) << r.format;
    }
}

// Each code's text of an instant, converted to every other code, gives that code's text of what
// the first code keeps of the instant: dates lose the time, times the date (today's is taken)
// and short times the seconds.
TEST_F(DatesTest, EveryCodeToEveryOther) {
    const uint32_t codes[] = {
        kQVDateFormatSeconds,
        kQVDateFormatDateItems,
        kQVDateFormatShortTime,
        kQVDateFormatAbbrevTime,
        kQVDateFormatLongTime,
        kQVDateFormatShortDate,
        kQVDateFormatAbbrevDate,
        kQVDateFormatLongDate,
        kQVDateFormatInternetDate,
        kQVDateFormatLongDate + kQVDateFormatEnglish,
        kQVDateFormatLongTime + kQVDateFormatSystem,
    };
    const double instants[] = {2 * 86400, 951782400, 1709330405, 2025993600 + 47262};
    for (const char* zone : {"UTC0", "XXX-5:45"}) {
        ZoneScope scope(zone);
        for (bool twelve : {true, false}) {
            gQVTwelveHourTime = twelve;
            for (double instant : instants) {
                QVDateTimeRecord local = FromSeconds(instant);
                ASSERT_TRUE(QVDateTimeUniversalToLocal(local));
                QVDateTimeRecord today;
                ASSERT_TRUE(QVDateTimeFromSeconds(kFixedNow, today));
                ASSERT_TRUE(QVDateTimeUniversalToLocal(today));
                for (uint32_t from : codes) {
                    QVDateTimeRecord kept = local;
                    uint32_t base = from % 1000;
                    if (base >= kQVDateFormatTime && base <= kQVDateFormatLongTime) {
                        kept.year = today.year;
                        kept.month = today.month;
                        kept.day = today.day;
                        if (base != kQVDateFormatLongTime) kept.second = 0;
                    } else if (base >= kQVDateFormatDate && base <= kQVDateFormatLongDate) {
                        kept.hour = kept.minute = kept.second = 0;
                    }
                    ASSERT_TRUE(QVDateTimeLocalToUniversal(kept));
                    std::string text = Format(FromSeconds(instant), from);
                    for (uint32_t to : codes)
                        EXPECT_EQ(Convert(text, from, to), Format(kept, to))
                            << zone << " " << instant << " \"" << text << "\" " << from << " to "
                            << to << (twelve ? " (12-hour)" : " (24-hour)");
                }
            }
        }
    }
    gQVTwelveHourTime = true;
}

// Seconds survive every form that keeps them, by their code and by recognition.
TEST_F(DatesTest, SecondsRoundTrip) {
    ZoneScope zone("UTC0");
    std::vector<double> instants = {0, 1, 86399, 951782400, 1709330405, 4102444799};
#if !defined(_WIN32)
    // The C runtime's local time ends with the year 3000.
    instants.push_back(32535244799.0);
#endif
    for (double instant : instants) {
        std::string seconds = std::to_string(int64_t(instant));
        for (uint32_t code : {kQVDateFormatDateItems, kQVDateFormatInternetDate}) {
            std::string text = Convert(seconds, kQVDateFormatSeconds, code);
            EXPECT_EQ(Convert(text, code, kQVDateFormatSeconds), seconds) << text;
            EXPECT_EQ(Convert(text, 0, kQVDateFormatSeconds), seconds) << text;
        }
        std::string both =
            Convert(seconds, kQVDateFormatSeconds, kQVDateFormatLongDate, 0, kQVDateFormatLongTime);
        EXPECT_EQ(Convert(both, kQVDateFormatLongDate, kQVDateFormatSeconds, kQVDateFormatLongTime),
                  seconds)
            << both;
        EXPECT_EQ(Convert(both, 0, kQVDateFormatSeconds), seconds) << both;
    }
    // A second code is left out after an internet date and when it is date items.
    EXPECT_EQ(
        Convert("0", kQVDateFormatSeconds, kQVDateFormatInternetDate, 0, kQVDateFormatLongTime),
        "Thu, 1 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(Convert("0", kQVDateFormatSeconds, kQVDateFormatLongDate, 0, kQVDateFormatDateItems),
              "Thursday, January 1, 1970");
    // Half seconds round to the nearest.
    EXPECT_EQ(Convert("59.5", kQVDateFormatSeconds, kQVDateFormatLongTime), "12:01:00 AM");
    EXPECT_EQ(Convert("1e300", kQVDateFormatSeconds, kQVDateFormatLongTime), "invalid");
}

TEST_F(DatesTest, ClockAndNameFunctions) {
    ZoneScope zone("UTC0");
    struct Case {
        bool (*function)(QVExecContext&, uint32_t, QVStringRef&);
        uint32_t code;
        const char* text;
    } cases[] = {
        {QVDateEvalDate, 0, "6/15/24"},
        {QVDateEvalDate, 1, "6/15/24"},
        {QVDateEvalDate, 2, "Sat, Jun 15, 2024"},
        {QVDateEvalDate, 3, "Saturday, June 15, 2024"},
        {QVDateEvalDate, 4, "Sat, 15 Jun 2024 12:00:00 +0000"},
        {QVDateEvalDate, 1003, "Saturday, June 15, 2024"},
        {QVDateEvalTime, 0, "12:00 PM"},
        {QVDateEvalTime, 3, "12:00:00 PM"},
        {QVDateEvalTime, 4, "Sat, 15 Jun 2024 12:00:00 +0000"},
        {QVDateListMonthNames, 1, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
        {QVDateListMonthNames, 2, "Jan\nFeb\nMar\nApr\nMay\nJun\nJul\nAug\nSep\nOct\nNov\nDec"},
        {QVDateListMonthNames, 1006,
         "January\nFebruary\nMarch\nApril\nMay\nJune\nJuly\nAugust\nSeptember\nOctober\n"
         "November\nDecember"},
        {QVDateListWeekdayNames, 1, "1\n2\n3\n4\n5\n6\n7"},
        {QVDateListWeekdayNames, 2, "Sun\nMon\nTue\nWed\nThu\nFri\nSat"},
        {QVDateListWeekdayNames, 3,
         "Sunday\nMonday\nTuesday\nWednesday\nThursday\nFriday\nSaturday"},
        {QVDateEvalDateFormat, 1001, "%#m/%#d/%y"},
        {QVDateEvalDateFormat, 1002, "%a, %b %#d, %#Y"},
        {QVDateEvalDateFormat, 1003, "%A, %B %#d, %#Y"},
        {QVDateEvalDateFormat, 1006, "%#m/%#d/%y"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef text;
        ASSERT_TRUE(c.function(*context, c.code, text.Out())) << c.text;
        EXPECT_EQ(Utf8(text), c.text) << c.code;
    }
    gQVTwelveHourTime = false;
    QVAutoStringRef time;
    ASSERT_TRUE(QVDateEvalTime(*context, 3, time.Out()));
    EXPECT_EQ(Utf8(time), "12:00:00");
    gQVTwelveHourTime = true;

    struct Number {
        bool (*function)(QVExecContext&, uint32_t, double&);
        uint32_t code;
        double value;
    } numbers[] = {
        {QVDateEvalSeconds, 0, 1718452800},         {QVDateEvalSeconds, 3, 1718452800.25},
        {QVDateEvalSeconds, 1003, 1718452800.25},   {QVDateEvalMilliseconds, 0, 1718452800250},
        {QVDateEvalMilliseconds, 1, 1718452800250}, {QVDateEvalTicks, 0, 103107168015},
        {QVDateEvalTicks, 3, 1718452800.25 * 60},
    };
    for (const Number& n : numbers) {
        double value = 0;
        ASSERT_TRUE(n.function(*context, n.code, value));
        EXPECT_EQ(value, n.value) << n.code;
    }
}

// "usesystemdate" makes the plain codes take the system record.
TEST_F(DatesTest, SystemLocaleFollowsTheFlag) {
    ZoneScope zone("UTC0");
    context->SetFlags(context->GetFlags() | kQVExecFlagUseSystemDate);
    QVAutoStringRef text;
    ASSERT_TRUE(QVDateEvalDate(*context, 3, text.Out()));
    const QVDateLocale* system = QVDateGetSystemLocale();
    QVAutoStringRef expected;
    QVDateTimeRecord now = FromSeconds(kFixedNow);
    ASSERT_TRUE(system->FormatDate(now, system->strings[kQVDateSlotLongDate], expected.Out()));
    EXPECT_EQ(Utf8(text), Utf8(expected));
}

}  // namespace
