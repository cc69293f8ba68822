// POSIX TZ strings: their syntax, the rule forms and their expansion into transitions.
#include <cstring>

#include "tests/timezone/zone_fixture.h"

namespace {

// Seconds at a UT date and time.
int64_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    int64_t y = year - (month <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

struct Change {
    int64_t time;  // the first second of the new type
    int32_t before;
    int32_t after;
    const char* after_name;
};

struct RuleCase {
    const char* text;
    std::vector<Change> changes;
};

TEST_F(ZoneTest, RuleStringsGiveTheirChanges) {
    const RuleCase cases[] = {
        {"JST-9", {{At(2020, 6, 1), 32400, 32400, "JST"}}},
        {"<+0330>-3:30<+0430>,79/24,263/24",
         // Day 79 counts February 29: 2024-03-20 24:00 local standard time, and 2023's.
         {{At(2024, 3, 20, 20, 30), 12600, 16200, "+0430"},
          {At(2023, 3, 21, 20, 30), 12600, 16200, "+0430"},
          {At(2024, 9, 20, 19, 30), 16200, 12600, "+0330"}}},
        {"CST6CDT,M3.2.0/2:00:00,M11.1.0/2:00:00",
         {{At(2021, 3, 14, 8), -21600, -18000, "CDT"},
          {At(2021, 11, 7, 7), -18000, -21600, "CST"}}},
        // The daylight offset defaults to an hour ahead; ";" may stand for the first comma.
        {"EST5EDT;M3.2.0,M11.1.0", {{At(2021, 3, 14, 7), -18000, -14400, "EDT"}}},
        // Jn never counts February 29: J60 is March 1 in every year.
        {"XST3XDT,J60/-1,J300/25",
         {{At(2024, 3, 1, 2), -10800, -7200, "XDT"},
          {At(2023, 3, 1, 2), -10800, -7200, "XDT"},
          {At(2024, 10, 28, 3), -7200, -10800, "XST"}}},
        // n counts it: day 59 is February 29 in a leap year.
        {"XST3XDT,59/1,300",
         {{At(2024, 2, 29, 4), -10800, -7200, "XDT"}, {At(2023, 3, 1, 4), -10800, -7200, "XDT"}}},
        {"<-167>167<-166>,M1.1.0,M12.5.6", {{At(2020, 1, 12, 1), -601200, -597600, "-166"}}},
        {"A+1:30:15B",
         {{At(2020, 6, 1), -1815, -1815, "B"}, {At(2020, 11, 1, 2, 30, 15), -1815, -5415, "A"}}},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3",
         {{At(2021, 9, 25, 14), 43200, 46800, "NZDT"}, {At(2021, 4, 3, 14), 46800, 43200, "NZST"}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.text);
        m_library->SetLocalZone(c.text);
        for (const Change& change : c.changes) {
            EXPECT_EQ(Local(change.time - 1).tm_gmtoff, change.before) << change.time;
            QVTzTm after = Local(change.time);
            EXPECT_EQ(after.tm_gmtoff, change.after) << change.time;
            EXPECT_STREQ(after.tm_zone, change.after_name);
        }
    }
}

TEST_F(ZoneTest, MalformedRuleStringsAreUniversalTime) {
    const char* const texts[] = {
        "EST",
        "5",
        "<EST5",
        "EST168",
        "EST5:60",
        "EST5:00:61",
        "EST5EDT,M3.2.0",
        "EST5EDT,M0.1.0,M11.1.0",
        "EST5EDT,M3.6.0,M11.1.0",
        "EST5EDT,M3.2.7,M11.1.0",
        "EST5EDT,J0,J100",
        "EST5EDT,J366,J100",
        "EST5EDT,366,100",
        "EST5EDT,M3.2.0/168,M11.1.0",
        "EST5EDT,M3.2.0,M11.1.0x",
        "EST5EDT4x",
        "EST5<EDT",
        "EST5EDT,X1,X2",
        "EST+",
        "EST5EDT,,",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        m_library->SetLocalZone("JST-9");
        m_library->SetLocalZone(text);
        ExpectUniversal();
    }
}

TEST_F(ZoneTest, WithoutARuleFileDaylightZonesTakeTheDefaultRules) {
    m_library->SetLocalZone("EST5EDT");
    // The second Sunday of March and the first of November, at 02:00 local time.
    EXPECT_EQ(Local(At(2021, 3, 14, 7)).tm_gmtoff, -14400);
    EXPECT_EQ(Local(At(2021, 3, 14, 7) - 1).tm_gmtoff, -18000);
    EXPECT_EQ(Local(At(2021, 11, 7, 6)).tm_gmtoff, -18000);
    EXPECT_EQ(Local(At(2021, 11, 7, 6) - 1).tm_gmtoff, -14400);
}

TEST_F(ZoneTest, WithARuleFileDaylightZonesShiftItsChanges) {
    // The rule file: one change to daylight time at 2021-04-01 02:00 in UT+1, back at
    // 2021-10-01 03:00 in UT+2 (wall-clock times), as a zone of its own would have them.
    TzifFile rules;
    rules.types = {{3600, 0, 0}, {7200, 1, 4}};
    rules.chars = std::string("STD\0DST\0", 8);
    rules.times = {At(2021, 4, 1, 1), At(2021, 10, 1, 1)};
    rules.time_types = {1, 0};
    Write("posixrules", rules.Bytes());
    m_library->SetLocalZone("EST5EDT");
    const QVTzZone& zone = m_library->LocalZone();
    ASSERT_EQ(zone.time_count, 2);
    // The same wall-clock moments in UT-5 and UT-4.
    EXPECT_EQ(zone.times[0], At(2021, 4, 1, 7));
    EXPECT_EQ(zone.times[1], At(2021, 10, 1, 7));
    EXPECT_STREQ(Local(At(2021, 5, 1)).tm_zone, "EDT");
    EXPECT_EQ(Local(At(2021, 5, 1)).tm_gmtoff, -14400);
    // Only the file's changes: none after its last.
    EXPECT_EQ(Local(At(2030, 7, 1)).tm_gmtoff, -18000);
}

TEST_F(ZoneTest, RulesExpandFrom1770) {
    m_library->SetLocalZone("EST5EDT,M3.2.0,M11.1.0");
    const QVTzZone& zone = m_library->LocalZone();
    EXPECT_LE(zone.time_count, 1998);
    EXPECT_EQ(zone.time_count % 2, 0);
    // The second Sunday of March 1770 was the 11th.
    EXPECT_EQ(zone.times[0], At(1770, 3, 11, 7));
    EXPECT_TRUE(zone.go_back);
    EXPECT_TRUE(zone.go_ahead);
    // Through the 400-year cycle on both sides of the table.
    QVTzTm early = Local(At(1200, 7, 1));
    EXPECT_EQ(early.tm_year, 1200 - 1900);
    EXPECT_EQ(early.tm_isdst, 1);
    QVTzTm late = Local(At(4321, 12, 25));
    EXPECT_EQ(late.tm_year, 4321 - 1900);
    EXPECT_EQ(late.tm_isdst, 0);
    EXPECT_EQ(late.tm_mday, 24);
}

TEST_F(ZoneTest, RulesThatKeepDaylightTimeAllYearStayInIt) {
    // Daylight time from January 1 00:00 to the end of December 31, 25:00: never standard.
    m_library->SetLocalZone("XST5XDT4,J1/0,J365/25");
    for (int64_t t : {At(2021, 6, 1), At(2021, 1, 1, 5), At(2021, 1, 1, 5) - 1, At(2500, 1, 1)})
        EXPECT_EQ(Local(t).tm_gmtoff, -14400) << t;
}

TEST_F(ZoneTest, TheUniversalZoneHasItsBuiltInRule) {
    QVTzTm record{};
    ASSERT_NE(m_library->UniversalTime(0, record), nullptr);
    EXPECT_STREQ(record.tm_zone, "GMT");
    EXPECT_EQ(record.tm_year, 70);
    EXPECT_EQ(record.tm_wday, 4);
}

TEST_F(ZoneTest, TheUniversalZoneReadsTheFolderFile) {
    TzifFile gmt;
    gmt.types = {{0, 0, 0}};
    gmt.chars = std::string("UTX\0", 4);
    gmt.leaps = {{At(1972, 7, 1), 1}};
    Write("GMT", gmt.Bytes());
    QVTzTm record{};
    ASSERT_NE(m_library->UniversalTime(At(1972, 7, 1) - 1, record), nullptr);
    EXPECT_STREQ(record.tm_zone, "UTX");
    EXPECT_EQ(record.tm_sec, 59);
    ASSERT_NE(m_library->UniversalTime(At(1972, 7, 1), record), nullptr);
    // The positive correction's own second reads as 23:59:60.
    EXPECT_EQ(record.tm_hour, 23);
    EXPECT_EQ(record.tm_sec, 60);
}

}  // namespace
