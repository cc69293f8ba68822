// Conversions over the system's zone data and over zones made with the system's zic: local
// time, leap seconds, the calendar's edges and mktime's searches.
#include <cstdlib>
#include <fstream>
#include <limits>

#include "tests/timezone/zone_fixture.h"

namespace {

constexpr const char* kSystemZones = "/usr/share/zoneinfo";

class SystemZoneTest : public ZoneTest {
protected:
    void SetUp() override {
        ZoneTest::SetUp();
        ASSERT_TRUE(m_library->SetDataFolder(kSystemZones));
    }

    int64_t Make(int year, int month, int day, int hour, int minute, int second, int isdst,
                 QVTzTm* r_record = nullptr) {
        QVTzTm record{};
        record.tm_year = year - 1900;
        record.tm_mon = month - 1;
        record.tm_mday = day;
        record.tm_hour = hour;
        record.tm_min = minute;
        record.tm_sec = second;
        record.tm_isdst = isdst;
        int64_t t = m_library->MakeTime(record);
        if (r_record != nullptr) *r_record = record;
        return t;
    }
};

TEST_F(SystemZoneTest, LocalTimeFillsEveryField) {
    m_library->SetLocalZone("Europe/Paris");
    // 2021-07-14 12:34:56 UT, a Wednesday, day 194 of the year.
    QVTzTm record = Local(1626266096);
    EXPECT_EQ(record.tm_year, 121);
    EXPECT_EQ(record.tm_mon, 6);
    EXPECT_EQ(record.tm_mday, 14);
    EXPECT_EQ(record.tm_hour, 14);
    EXPECT_EQ(record.tm_min, 34);
    EXPECT_EQ(record.tm_sec, 56);
    EXPECT_EQ(record.tm_wday, 3);
    EXPECT_EQ(record.tm_yday, 194);
    EXPECT_EQ(record.tm_isdst, 1);
    EXPECT_EQ(record.tm_gmtoff, 7200);
    EXPECT_STREQ(record.tm_zone, "CEST");
}

TEST_F(SystemZoneTest, YearsOutside32BitsAreNotRepresented) {
    m_library->SetLocalZone("Europe/Paris");
    QVTzTm record{};
    EXPECT_EQ(m_library->LocalTime(std::numeric_limits<int64_t>::max(), record), nullptr);
    EXPECT_EQ(m_library->LocalTime(std::numeric_limits<int64_t>::min(), record), nullptr);
    EXPECT_EQ(m_library->UniversalTime(std::numeric_limits<int64_t>::min(), record), nullptr);
    // The last second of the year 2147483647 + 1900 is there; the next is not.
    const int64_t last = 67768036191676799;
    ASSERT_NE(m_library->UniversalTime(last, record), nullptr);
    EXPECT_EQ(record.tm_year, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(record.tm_mon, 11);
    EXPECT_EQ(record.tm_sec, 59);
    EXPECT_EQ(m_library->UniversalTime(last + 1, record), nullptr);
}

TEST_F(SystemZoneTest, LeapSecondsOfTheRightTree) {
    ASSERT_TRUE(m_library->SetDataFolder("/usr/share/zoneinfo/right"));
    m_library->SetLocalZone("UTC");
    // 2016-12-31 23:59:60: 1483228800 plus the 26 corrections before it.
    const int64_t leap = 1483228800 + 26;
    QVTzTm record = Local(leap);
    EXPECT_EQ(record.tm_mday, 31);
    EXPECT_EQ(record.tm_hour, 23);
    EXPECT_EQ(record.tm_sec, 60);
    record = Local(leap + 1);
    EXPECT_EQ(record.tm_year, 117);
    EXPECT_EQ(record.tm_sec, 0);
    // And back: mktime finds the second after the leap for 2017-01-01 00:00:00.
    EXPECT_EQ(Make(2017, 1, 1, 0, 0, 0, -1), leap + 1);
}

TEST_F(SystemZoneTest, MakeTimeInvertsLocalTime) {
    const char* const zones[] = {"Europe/Paris",        "America/New_York", "Asia/Tokyo",
                                 "Australia/Lord_Howe", "Pacific/Chatham",  "America/Sao_Paulo"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        m_library->SetLocalZone(zone);
        for (int64_t t = -2000000000; t < 4000000000; t += 86400 * 37 + 3599) {
            QVTzTm record = Local(t);
            QVTzTm copy = record;
            copy.tm_wday = copy.tm_yday = -5;
            EXPECT_EQ(m_library->MakeTime(copy), t);
            EXPECT_EQ(copy.tm_wday, record.tm_wday);
            EXPECT_EQ(copy.tm_yday, record.tm_yday);
            EXPECT_EQ(copy.tm_gmtoff, record.tm_gmtoff);
        }
    }
}

TEST_F(SystemZoneTest, MakeTimeNormalisesItsFields) {
    m_library->SetLocalZone("Asia/Tokyo");
    struct Case {
        int year, month, day, hour, minute, second;
        int64_t expected;
    };
    const Case cases[] = {
        {2021, 13, 1, 0, 0, 0, 1640962800},        // month 12 is January of the next year
        {2021, 1, 0, 0, 0, 0, 1609340400},         // day 0 is the last of the month before
        {2021, 3, 1, -24, 0, 0, 1614438000},       // a day of hours back
        {2021, 1, 1, 9, 0, 3600, 1609462800},      // an hour of seconds
        {2020, 1, 1, 0, 0, -1, 1577804399},        // a second back across the year
        {2021, 1, 366 + 31, 0, 0, 0, 1643641200},  // days across a year and a month
        {2021, -11, 1, 0, 0, 0, 1577804400},       // months back before January
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QVTzTm record{};
        EXPECT_EQ(Make(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, &record), c.expected);
        EXPECT_GE(record.tm_sec, 0);
        EXPECT_LT(record.tm_sec, 60);
        EXPECT_GE(record.tm_mday, 1);
    }
}

TEST_F(SystemZoneTest, MakeTimeFailsOutsideTheRange) {
    m_library->SetLocalZone("Europe/Paris");
    QVTzTm record{};
    record.tm_year = std::numeric_limits<int32_t>::max();
    record.tm_mon = 12;
    record.tm_mday = 1;
    EXPECT_EQ(m_library->MakeTime(record), -1);
    record = QVTzTm{};
    record.tm_min = std::numeric_limits<int32_t>::max();
    record.tm_sec = std::numeric_limits<int32_t>::max();
    record.tm_hour = std::numeric_limits<int32_t>::max();
    record.tm_mday = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(m_library->MakeTime(record), -1);
}

// The readings a change skips or repeats, with the answers of the search (the bisection finds
// the reading's first time of the matching kind; the type pairs move a reading of the wrong kind
// by the offsets' difference).
TEST_F(SystemZoneTest, MakeTimeAtGapsAndFolds) {
    m_library->SetLocalZone("Europe/Paris");
    struct Case {
        const char* name;
        int hour, minute, isdst;
        int day;  // of March (gap) or October (fold) 2021
        int month;
        int64_t expected;
        int result_isdst;
    };
    const int64_t gap = 1616893200;   // 2021-03-28 01:00 UT: 02:00 CET becomes 03:00 CEST
    const int64_t fold = 1635642000;  // 2021-10-31 01:00 UT: 03:00 CEST becomes 02:00 CET
    const Case cases[] = {
        {"in the gap, kind unknown: no match", 2, 30, -1, 28, 3, -1, -1},
        {"in the gap as standard time: moved an hour on", 2, 30, 0, 28, 3, gap + 1800, 1},
        {"in the gap as daylight time: moved an hour back", 2, 30, 1, 28, 3, gap - 1800, 0},
        {"in the fold as daylight time: the first", 2, 30, 1, 31, 10, fold - 1800, 1},
        {"in the fold as standard time: the second", 2, 30, 0, 31, 10, fold + 1800, 0},
        {"in the fold, kind unknown: the search's pick", 2, 30, -1, 31, 10, fold + 1800, 0},
        {"beside the gap as the wrong kind", 4, 0, 0, 28, 3, gap + 7200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVTzTm record{};
        int64_t t = Make(2021, c.month, c.day, c.hour, c.minute, 0, c.isdst, &record);
        EXPECT_EQ(t, c.expected);
        if (c.expected != -1) {
            EXPECT_EQ(record.tm_isdst, c.result_isdst);
        }
    }
}

TEST_F(SystemZoneTest, ADstFlagAboveOneCountsAsOne) {
    m_library->SetLocalZone("Europe/Paris");
    EXPECT_EQ(Make(2021, 7, 1, 12, 0, 0, 7), Make(2021, 7, 1, 12, 0, 0, 1));
}

// Zones compiled by the system's zic from sources the test writes.
class CompiledZoneTest : public ZoneTest {
protected:
    // Compiles the source into the test's folder; false when zic is not there or fails.
    bool Compile(const std::string& source, const std::string& options) {
        std::string input = (m_folder / "source.zi").string();
        std::ofstream(input) << source;
        std::string command =
            "/usr/sbin/zic " + options + " -d " + m_folder.string() + " " + input + " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
};

constexpr const char* kFarFutureSource =
    "Rule\tFar\t2000\tmax\t-\tMar\tlastSun\t2:00\t1:00\tS\n"
    "Rule\tFar\t2000\tmax\t-\tOct\tlastSun\t3:00\t0\t-\n"
    "Rule\tPast\t1900\t2150\t-\tApr\t1\t0:00\t1:00\tS\n"
    "Rule\tPast\t1900\t2150\t-\tSep\t1\t0:00\t0\t-\n"
    "Zone\tTest/Far\t1:00\tFar\tT%sT\n"
    "Zone\tTest/Past\t-3:00\tPast\t-03/-02\n"
    // Changes at 1:00 UT in a zone of UT-2: a footer rule time of -1, which needs version 3.
    "Rule\tNeg\t2000\tmax\t-\tMar\tlastSun\t1:00u\t1:00\tS\n"
    "Rule\tNeg\t2000\tmax\t-\tOct\tlastSun\t1:00u\t0\t-\n"
    "Zone\tTest/Three\t-2:00\tNeg\t-02/-01\n";

TEST_F(CompiledZoneTest, ZicFilesOfEveryForm) {
    const char* const forms[] = {"-b fat", "-b slim", "-b fat -r @-2000000000",
                                 "-b slim -r @-2000000000"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(Compile(kFarFutureSource, form));
        m_library->SetLocalZone("Other");
        m_library->SetLocalZone("Test/Far");
        // 2021-03-28 01:00 UT and a century later, 2121-03-30 01:00 UT (last Sundays).
        EXPECT_EQ(Local(1616893200 - 1).tm_gmtoff, 3600);
        EXPECT_STREQ(Local(1616893200).tm_zone, "TST");
        EXPECT_EQ(Local(4772739600 - 1).tm_gmtoff, 3600);
        EXPECT_EQ(Local(4772739600).tm_gmtoff, 7200);
        // Past the table, through the cycle: 3021-07-01 is summer time.
        QVTzTm far = Local(33182006400);
        EXPECT_EQ(far.tm_year, 3021 - 1900);
        EXPECT_EQ(far.tm_isdst, 1);
        // Rules that end in 2150 leave standard time after.
        m_library->SetLocalZone("Test/Past");
        EXPECT_EQ(Local(4102444800 + 150 * 86400).tm_gmtoff, -7200);  // 2100 summer
        QVTzTm after = Local(6000000000);                             // 2160
        EXPECT_EQ(after.tm_gmtoff, -10800);
        EXPECT_EQ(after.tm_isdst, 0);
    }
}

// Rules for 1800 to 2300 only: the file's last change (October 2300) begins the type of a change
// exactly 400 years before, so times after the table go through the cycle and keep changing.
TEST_F(CompiledZoneTest, AZoneWhoseLast400YearsRepeat) {
    ASSERT_TRUE(
        Compile("Rule\tRep\t1800\t2300\t-\tApr\tSun>=1\t2:00\t1:00\tS\n"
                "Rule\tRep\t1800\t2300\t-\tOct\tlastSun\t2:00\t0\t-\n"
                "Zone\tTest/Repeat\t2:00\tRep\tR%sT\n",
                "-b fat"));
    m_library->SetLocalZone("Test/Repeat");
    const QVTzZone& zone = m_library->LocalZone();
    EXPECT_GT(zone.time_count, 1000);
    EXPECT_TRUE(zone.go_ahead);
    QVTzTm summer = Local(23052211200);  // 2700-07-01 00:00 UT
    EXPECT_EQ(summer.tm_year, 2700 - 1900);
    EXPECT_EQ(summer.tm_mon, 6);
    EXPECT_EQ(summer.tm_hour, 3);
    EXPECT_STREQ(summer.tm_zone, "RST");
    QVTzTm winter = Local(23065430400);  // 2700-12-01
    EXPECT_EQ(winter.tm_isdst, 0);
    EXPECT_STREQ(winter.tm_zone, "RT");
}

TEST_F(CompiledZoneTest, LeapSecondsFromALeapFile) {
    std::ofstream(m_folder / "leaps") << "Leap\t1972\tJun\t30\t23:59:60\t+\tS\n"
                                         "Leap\t1972\tDec\t31\t23:59:60\t+\tS\n";
    ASSERT_TRUE(
        Compile("Zone\tTest/Leap\t0\t-\tLUT\n", "-b fat -L " + (m_folder / "leaps").string()));
    m_library->SetLocalZone("Test/Leap");
    ASSERT_EQ(m_library->LocalZone().leap_count, 2);
    // 1972-06-30 23:59:60, and the next second, July 1 00:00:00.
    QVTzTm record = Local(78796800);
    EXPECT_EQ(record.tm_hour, 23);
    EXPECT_EQ(record.tm_sec, 60);
    record = Local(78796801);
    EXPECT_EQ(record.tm_mday, 1);
    EXPECT_EQ(record.tm_sec, 0);
    record = Local(94694401);
    EXPECT_EQ(record.tm_sec, 60);
    EXPECT_EQ(record.tm_mon, 11);
}

}  // namespace
