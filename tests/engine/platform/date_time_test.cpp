/*
 * Checks how date and time pictures become strftime-style formats, how seconds and calendar fields
 * turn into each other, and what the system's locale record holds. Times are compared as text
 * through Fields, so a mismatch shows the whole date and its offset at once. Outside Windows, the
 * local conversions run under a fixture that sets TZ to Europe/Berlin and puts the old value back,
 * because the time zone is state of the whole process.
 */
#include "engine/platform/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <string>

#include "foundation/auto_ref.h"
#include "system_fixture.h"

namespace {

// The last number is the offset from universal time in minutes, with its sign, so Berlin's summer
// time ends in +120.
std::string Fields(const QVDateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %+d", int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second), int(t.offset));
    return text;
}

}  // namespace

TEST_F(SystemTest, PictureConversions) {
    // The # flag drops a leading zero, so M gives %#m and MM would keep it. Quoted text is copied,
    // an unclosed quote runs to the end, and an empty pair adds nothing. Letters that mean nothing
    // in a picture stay, as ww does, but a run of a known letter with an unsupported length
    // disappears: yyy.y leaves .%#y.
    struct Case {
        bool date;
        const char* picture;
        const char* format;
    } cases[] = {
        {true, "dddd, MMMM dd, yyyy", "%A, %B %d, %Y"},
        {true, "M/d/yyyy", "%#m/%#d/%Y"},
        {true, "ddd d MMM yy", "%a %#d %b %y"},
        {true, "'Week' ww", "Week ww"},
        {true, "yyy.y", ".%#y"},
        {true, "d''M", "%#d%#m"},
        {true, "'open", "open"},
        {false, "h:mm:ss tt", "%#I:%M:%S %p"},
        {false, "HH:mm t", "%H:%M %p"},
        {false, "H:m:s", "%#H:%#M:%#S"},
        {false, "hhh:sss", ":"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef picture(Str(c.picture)), format;
        // The two converters read different letters: M in a date is the month, %m, while m in a
        // time is the minute, %M.
        ASSERT_TRUE(c.date ? QVDateTimeConvertDatePicture(picture, format.Out())
                           : QVDateTimeConvertTimePicture(picture, format.Out()));
        EXPECT_EQ(Utf8Of(format), c.format) << c.picture;
    }
}

TEST_F(SystemTest, UniversalFromSecondsRoundsHalvesUp) {
    struct Case {
        double seconds;
        const char* fields;
    } cases[] = {
        {59.5, "1970-01-01 00:01:00 +0"},       {59.4, "1970-01-01 00:00:59 +0"},
        {-0.7, "1969-12-31 23:59:59 +0"},       {-0.5, "1970-01-01 00:00:00 +0"},
        {1721046605, "2024-07-15 12:30:05 +0"},
    };
    // Rounding is floor(seconds + 0.5), also below zero: -0.5 gives 0, but -0.7 gives -1, the last
    // second of 1969.
    for (const Case& c : cases) {
        QVDateTime time;
        ASSERT_TRUE(QVDateTimeFromSeconds(c.seconds, time));
        EXPECT_EQ(Fields(time), c.fields) << c.seconds;
    }
}

TEST_F(SystemTest, SystemLocaleRecord) {
    const QVDateTimeLocale& locale = QVDateTimeGetSystemLocale();
    // Both calls must return the same object, so callers share one record.
    EXPECT_EQ(&locale, &QVDateTimeGetSystemLocale());
    for (QVStringRef name : locale.weekday_names)
        EXPECT_FALSE(QVStringIsEmpty(name));
    for (QVStringRef name : locale.month_names)
        EXPECT_FALSE(QVStringIsEmpty(name));
    // A date format starts with ^ and a time format with !, ahead of the strftime text.
    EXPECT_EQ(Utf8Of(locale.date_formats[0]).substr(0, 1), "^");
    for (QVStringRef format : locale.time_formats)
        EXPECT_EQ(Utf8Of(format).substr(0, 1), "!");
#if defined(_WIN32)
    // Wine's en-US pictures.
    EXPECT_EQ(Utf8Of(locale.weekday_names[0]), "Sunday");
    EXPECT_EQ(Utf8Of(locale.date_formats[0]), "^%#m/%#d/%Y");
    EXPECT_EQ(Utf8Of(locale.time_formats[1]), "!%#I:%M:%S %p");
    EXPECT_EQ(Utf8Of(locale.time_suffixes[0]), "AM");
#else
    // The first variable that is set and not empty names the locale, in the order of precedence
    // POSIX gives them.
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (name == nullptr && std::getenv(variable) != nullptr && *std::getenv(variable) != 0)
            name = std::getenv(variable);
    if (name == nullptr || std::string(name) == "C" || std::string(name) == "POSIX" ||
        std::string(name).rfind("C.", 0) == 0) {
        // The C locale is the engine's English record.
        const QVStringRef* strings = &locale.weekday_names[0];
        // Walks on from the first weekday name through the record's strings as one array, so their
        // order in QVDateTimeLocale has to match that of kQVDateTimeEnglishTexts.
        for (size_t i = 0; i < std::size(kQVDateTimeEnglishTexts); ++i)
            EXPECT_EQ(Utf8Of(strings[i]), kQVDateTimeEnglishTexts[i]) << i;
    } else {
        // The C library's data has no long date.
        EXPECT_EQ(Utf8Of(locale.date_formats[1]), "%a, %b %d, %Y");
        EXPECT_EQ(Utf8Of(locale.date_formats[2]), "%A, %B %d, %Y");
    }
#endif
    QVLocale* user = QVSystemLocaleCreateForUser();
    EXPECT_NE(user, nullptr);
    QVLocaleRelease(user);
}

#if !defined(_WIN32)
// Fields may be out of range, such as an hour of 25, and the offset is not set.
QVDateTime Make(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                int32_t second) {
    QVDateTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// The expected values are what python3's time.mktime, time.localtime and zoneinfo give with
// TZ=Europe/Berlin.
class BerlinTimeTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        const char* zone = std::getenv("TZ");
        saved_zone_ = zone != nullptr ? zone : "";
        // Tells an unset TZ from an empty one, which saved_zone_ alone cannot; TearDown needs this
        // to choose between setenv and unsetenv.
        had_zone_ = zone != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read the changed TZ before any conversion runs.
        tzset();
    }
    void TearDown() override {
        if (had_zone_)
            setenv("TZ", saved_zone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        SystemTest::TearDown();
    }

private:
    std::string saved_zone_;
    bool had_zone_ = false;
};

TEST_F(BerlinTimeTest, LocalConversions) {
    struct Case {
        QVDateTime local;
        const char* normalized;
        const char* universal;
        double seconds;
    } cases[] = {
        {Make(2024, 7, 15, 14, 30, 5), "2024-07-15 15:30:05 +120", "2024-07-15 12:30:05 +0",
         1721050205},
        {Make(2024, 1, 15, 14, 30, 5), "2024-01-15 14:30:05 +60", "2024-01-15 13:30:05 +0",
         1705325405},
        {Make(2024, 7, 31, 25, 61, 70), "2024-08-01 03:02:10 +120", "2024-08-01 00:02:10 +0",
         1722474130},
        {Make(2024, 1, 31, 25, 61, 70), "2024-02-01 02:02:10 +60", "2024-02-01 01:02:10 +0",
         1706749330},
    };
    // Normalising and counting seconds take the fields as standard time, UTC+1: 14:30:05 in July
    // is 13:30:05 universal, shown as 15:30:05 at +120. LocalToUniversal applies the summer offset
    // instead and gives 12:30:05. Overflow carries upwards: 25:61:70 on 31 July is 02:02:10 on 1
    // August before any offset.
    for (const Case& c : cases) {
        // The conversions rewrite their argument, so each gets its own copy.
        QVDateTime normalized = c.local, universal = c.local;
        ASSERT_TRUE(QVDateTimeNormalizeLocal(normalized));
        EXPECT_EQ(Fields(normalized), c.normalized);
        ASSERT_TRUE(QVDateTimeLocalToUniversal(universal));
        EXPECT_EQ(Fields(universal), c.universal);
        double seconds = 0;
        ASSERT_TRUE(QVDateTimeToSeconds(c.local, seconds));
        EXPECT_EQ(seconds, c.seconds) << Fields(c.local);
    }
    QVDateTime now;
    ASSERT_TRUE(QVDateTimeGetLocalNow(now));
    // Either offset is right, depending on the season in which the test runs.
    EXPECT_TRUE(now.offset == 60 || now.offset == 120) << now.offset;
}
#endif
