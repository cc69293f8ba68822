// The shared object's C entry points, opened privately as the programs open it: they answer
// for the library's own zone and leave the C library's conversions alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "apps/tzdump/zone_library.h"

namespace {

TEST(TimezoneExports, EntryPointsConvertThroughTheProcessState) {
    QVTzEntryPoints entries;
    const char* reason = nullptr;
    ASSERT_TRUE(QVTzBindEntryPoints(entries, reason)) << reason;
    ASSERT_EQ(entries.set_dir("/usr/share/zoneinfo"), 1);
    entries.set_local("Asia/Tokyo");
    int64_t t = 0;
    QVTzTm record{};
    ASSERT_EQ(entries.local_time(&t, &record), &record);
    EXPECT_EQ(record.tm_hour, 9);
    EXPECT_STREQ(record.tm_zone, "JST");
    ASSERT_EQ(entries.universal_time(&t, &record), &record);
    EXPECT_EQ(record.tm_hour, 0);
    EXPECT_STREQ(record.tm_zone, "GMT");
    record.tm_isdst = -1;
    record.tm_hour = 9;
    EXPECT_EQ(entries.make_time(&record), 0);
    QVTzLibrary* state = entries.state();
    EXPECT_STREQ(state->TzName()[0], "JST");
    EXPECT_EQ(state->Timezone(), -32400);
    // The C library's own localtime_r still follows TZ, not the library's zone.
    setenv("TZ", "UTC0", 1);
    tzset();
    std::time_t zero = 0;
    std::tm c_record{};
    ASSERT_NE(::localtime_r(&zero, &c_record), nullptr);
    EXPECT_EQ(c_record.tm_hour, 0);
}

}  // namespace
