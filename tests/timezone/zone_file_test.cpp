// Reading zone files: the checks of the header and blocks, the footer's rule, the flags of
// repeating tables, the default type and the names the library takes.
#include <cstring>
#include <functional>

#include "tests/timezone/zone_fixture.h"

namespace {

TEST_F(ZoneTest, ReadsAWellFormedZone) {
    Write("Test/Zone", SimpleZone().Bytes());
    m_library->SetLocalZone("Test/Zone");
    const QVTzZone& zone = m_library->LocalZone();
    ASSERT_EQ(zone.time_count, 4);
    EXPECT_EQ(zone.type_count, 2);
    // SimpleZone() starts with a change to daylight time, so the second before it takes the
    // default type, here the standard one at +1 h.
    QVTzTm before = Local(1600000000 - 1);
    EXPECT_EQ(before.tm_gmtoff, 3600);
    EXPECT_STREQ(before.tm_zone, "STD");
    QVTzTm after = Local(1600000000);
    EXPECT_EQ(after.tm_gmtoff, 7200);
    EXPECT_EQ(after.tm_isdst, 1);
    EXPECT_STREQ(after.tm_zone, "DST");
}

struct Malformed {
    const char* name;
    // Alters a fresh SimpleZone() before Bytes() writes it; fields left alone keep their valid
    // values, so the load fails for the one thing that was changed.
    std::function<void(TzifFile&)> spoil;
};

// Each case breaks one rule of the format; the zone then falls back to UT.
TEST_F(ZoneTest, MalformedFilesFallBackToUniversalTime) {
    const Malformed cases[] = {
        {"fewer than 44 bytes",
         [](TzifFile& f) {
             // A zero version gives a single block with no footer. With the vectors empty only the
             // 44-byte header is left, and truncate takes it to 43.
             f.version = '\0';
             f.types.clear();
             f.chars.clear();
             f.times.clear();
             f.time_types.clear();
             f.truncate = 1;
         }},
        {"50 leap records", [](TzifFile& f) { f.leap_count = 50; }},
        {"no type", [](TzifFile& f) { f.type_count = 0; }},
        {"256 types", [](TzifFile& f) { f.type_count = 256; }},
        {"2000 transitions", [](TzifFile& f) { f.time_count = 2000; }},
        {"50 abbreviation bytes", [](TzifFile& f) { f.char_count = 50; }},
        {"standard indicators not one a type", [](TzifFile& f) { f.isstd = {0}; }},
        {"UT indicators not one a type",
         [](TzifFile& f) {
             // Three indicators for two types; the accepted counts are none or one for each type.
             f.isut = {1, 1, 1};
         }},
        {"data shorter than the counts",
         [](TzifFile& f) {
             // With no leap seconds or indicators the block ends in the abbreviations, so the lost
             // byte is their last: the header says 8 and 7 are there.
             f.version = '\0';
             f.truncate = 1;
         }},
        {"second block shorter than its counts",
         [](TzifFile& f) {
             // With an empty footer the data ends in two line feeds. Dropping three bytes removes
             // both of them and the last abbreviation byte of the second block.
             f.footer.clear();
             f.truncate = 3;
         }},
        {"a decreasing transition", [](TzifFile& f) { f.times[2] = f.times[1] - 1; }},
        {"a type index past the types", [](TzifFile& f) { f.time_types[1] = 2; }},
        {"a DST flag of 2", [](TzifFile& f) { f.types[1].isdst = 2; }},
        {"an abbreviation index past the bytes", [](TzifFile& f) { f.types[0].abbr = 8; }},
        {"leap seconds 28 days apart",
         [](TzifFile& f) {
             // 28 days are 2419200 seconds and the smallest accepted gap is one less, 2419199, so
             // this gap is short by a single second. LeapSecondsAtTheirLimitsAreRead covers the
             // accepted side.
             f.leaps = {{78796800, 1}, {78796800 + 2419198, 2}};
         }},
        {"a leap correction stepping by two",
         [](TzifFile& f) {
             // The gap of 15897601 seconds is long enough, which leaves the step from 1 to 3 as
             // the only broken rule.
             f.leaps = {{78796800, 1}, {94694401, 3}};
         }},
        {"a first leap correction of two",
         [](TzifFile& f) {
             f.leaps = {{78796800, 2}};
         }},
        {"a bad second block under a good first",
         [](TzifFile& f) {
             // Only block 2 gets the zero count; block 1 stays valid, so this shows that the
             // loader does not settle for the first block when the second is bad.
             f.type_count = 0;
             f.override_blocks = 2;
         }},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        TzifFile file = SimpleZone();
        c.spoil(file);
        // The same bytes are tried twice: straight from memory, where the load must report
        // failure, and by name through the folder, where the caller must end up in UT.
        std::string path = Write("Bad/Zone", file.Bytes());
        std::string bytes = file.Bytes();
        QVTzZone zone;
        EXPECT_FALSE(m_library->LoadZoneBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size(), true, zone));
        m_library->SetLocalZone("Test/Other");  // so the next setting loads again
        m_library->SetLocalZone("Bad/Zone");
        ExpectUniversal();
        // In an unspoiled SimpleZone() this moment is the first second of "DST", so a table that
        // was partly kept would show here.
        EXPECT_STREQ(Local(1600000000).tm_zone, "GMT");
    }
}

TEST_F(ZoneTest, LeapSecondsAtTheirLimitsAreRead) {
    TzifFile file = SimpleZone();
    // Both gaps are exactly the minimum, and the corrections go 1, 2, 1: a step may go down as
    // well as up, as long as it is by one.
    file.leaps = {{78796800, 1}, {78796800 + 2419199, 2}, {78796800 + 2 * 2419199, 1}};
    Write("Leaps", file.Bytes());
    m_library->SetLocalZone("Leaps");
    EXPECT_EQ(m_library->LocalZone().leap_count, 3);
}

TEST_F(ZoneTest, EqualTransitionTimesKeepTheLater) {
    TzifFile file = SimpleZone();
    // The first two entries now share a time, with types 1 and 0. One of them is dropped, leaving
    // three, and the survivor must carry type 0, the later entry's.
    file.times[1] = file.times[0];
    Write("Equal", file.Bytes());
    m_library->SetLocalZone("Equal");
    const QVTzZone& zone = m_library->LocalZone();
    ASSERT_EQ(zone.time_count, 3);
    EXPECT_EQ(zone.times[0], file.times[0]);
    EXPECT_EQ(zone.time_types[0], file.time_types[1]);
}

TEST_F(ZoneTest, VersionOneFilesUseTheirOnlyBlock) {
    TzifFile file = SimpleZone();
    // Bytes() then writes only the block with 4-byte times, so the four transitions and the offset
    // can come from nowhere else.
    file.version = '\0';
    file.footer = "ignored";
    Write("One", file.Bytes());
    m_library->SetLocalZone("One");
    EXPECT_EQ(m_library->LocalZone().time_count, 4);
    EXPECT_EQ(Local(1600000000).tm_gmtoff, 7200);
}

TEST_F(ZoneTest, TheSecondBlockReplacesTheFirst) {
    TzifFile file = SimpleZone();
    // Builds a lone first block whose offsets are -1 h and 0. Its counts match those of the full
    // file and the four times fit 32 bits, so it has exactly the length of the block it will
    // overwrite.
    std::string first = [&] {
        TzifFile v1 = file;
        v1.version = '\0';
        v1.types = {{-3600, 0, 0}, {0, 1, 4}};
        return v1.Bytes();
    }();
    std::string second = file.Bytes();
    // The first block of the written file with other offsets, the second as made.
    std::string first_block_only = SimpleZone().Bytes();
    first_block_only.replace(0, first.size(), first);
    // The pasted header carries version zero. Byte 4, just after "TZif", has to be '2' again or
    // the second block would not be looked for.
    first_block_only[4] = '2';
    Write("Two", first_block_only);
    m_library->SetLocalZone("Two");
    // The pasted first block would give 0 here; 7200 proves that the second was used.
    EXPECT_EQ(Local(1600000000).tm_gmtoff, 7200);
}

// A footer rule that continues the table: New York's rules after the file's last change.
TzifFile ZoneWithFooter() {
    TzifFile file;
    file.types = {{-18000, 0, 0}, {-14400, 1, 4}};
    file.chars = std::string("EST\0EDT\0", 8);
    // 2020's two changes, then a repeat of the last type that the footer drops.
    file.times = {1583650800, 1604210400, 1604210400 + 86400};
    // The third entry changes nothing, since type 0 is already in force. It lets the tests tell a
    // table joined with the footer's rule (entry dropped) from the file's own table (entry kept).
    file.time_types = {1, 0, 0};
    file.footer = "EST5EDT,M3.2.0,M11.1.0";
    return file;
}

TEST_F(ZoneTest, TheFooterRuleExtendsTheTable) {
    Write("Footer", ZoneWithFooter().Bytes());
    m_library->SetLocalZone("Footer");
    const QVTzZone& zone = m_library->LocalZone();
    // The rule's changes from 1770 (999 years) that follow the file's last.
    EXPECT_EQ(zone.time_count, 2 + (2768 - 2020) * 2);
    // The rule's two types are appended after the file's two even though their offsets are equal.
    EXPECT_EQ(zone.type_count, 4);
    // The rule's abbreviations are found among the file's, not added.
    EXPECT_EQ(zone.char_count, 8);
    EXPECT_EQ(zone.times[1], 1604210400);
    // The entry one day after the last real change must be gone, so the next one is the rule's
    // first change of 2021.
    EXPECT_GT(zone.times[2], zone.times[1] + 86400);
    // 2021-03-14 07:00 UT: New York's change to daylight time.
    EXPECT_EQ(Local(1615705200 - 1).tm_gmtoff, -18000);
    QVTzTm summer = Local(1615705200);
    EXPECT_EQ(summer.tm_gmtoff, -14400);
    EXPECT_STREQ(summer.tm_zone, "EDT");
    // The joined table spans more than 400 years, enough for later times to be mapped back into
    // it.
    EXPECT_TRUE(zone.go_ahead);
}

TEST_F(ZoneTest, FootersThatDoNotFitAreIgnored) {
    struct Case {
        const char* name;
        std::function<void(TzifFile&)> change;
        // Types expected after loading: the file's own number when the rule is left out, or 4 when
        // the rule's two are added, as the last case expects.
        int32_t types;
    };
    const Case cases[] = {
        // 255 types leave no room for the rule's two (the table holds 256).
        {"255 types",
         [](TzifFile& f) {
             // Keeps the file's two types and adds 253 more; with the rule's two there would be
             // 257.
             f.types.resize(255, TzifFile::Type{-18000, 0, 0});
         },
         255},
        {"the abbreviations would reach 50 bytes",
         [](TzifFile& f) {
             // The file's bytes come to 8 + 38 + 1 = 47. "XXX" is not among them, and adding its
             // three letters reaches 50. The names must be new ones, since a name found in the
             // file needs no room.
             f.chars = std::string("EST\0EDT\0", 8) + std::string(38, 'A') + std::string(1, '\0');
             f.footer = "XXX5YYY,M3.2.0,M11.1.0";
         },
         2},
        {"a rule without daylight time", [](TzifFile& f) { f.footer = "EST5"; }, 2},
        {"a malformed rule", [](TzifFile& f) { f.footer = "EST5EDT,M13.2.0,M11.1.0"; }, 2},
        {"text after the rule's line feed", [](TzifFile& f) { f.footer = "EST5EDT\nx"; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzifFile file = ZoneWithFooter();
        c.change(file);
        std::string bytes = file.Bytes();
        QVTzZone zone;
        // A footer that is not used does not fail the load: the file's own table still counts.
        ASSERT_TRUE(m_library->LoadZoneBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), true, zone));
        EXPECT_EQ(zone.type_count, c.types);
        if (c.types < 4) {
            // Without the rule the table is the file's own, including the repeated last type that
            // joining would drop.
            EXPECT_EQ(zone.time_count, 3);
        }
    }
}

TEST_F(ZoneTest, RepeatingTablesConvertThroughTheCycle) {
    // Changes every year from 2000 to 2400 inclusive, the last 400 years after the first.
    TzifFile file;
    file.types = {{0, 0, 0}, {3600, 1, 4}};
    file.chars = std::string("WIN\0SUM\0", 8);
    int64_t year_start = 946684800;  // 2000-01-01
    for (int year = 2000; year <= 2400; ++year) {
        bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        file.times.push_back(year_start + 100 * 86400);
        file.time_types.push_back(1);
        file.times.push_back(year_start + 200 * 86400);
        file.time_types.push_back(0);
        // Real year lengths matter: 400 Gregorian years are exactly 146097 days, so the changes of
        // 2400 fall exactly one cycle after those of 2000.
        year_start += (leap ? 366 : 365) * int64_t{86400};
        if (file.times.size() >= 1998) break;
    }
    // 401 years need 802 transitions: the table holds them.
    ASSERT_EQ(file.times.size(), 802u);
    // The 32-bit block keeps only the 76 changes of 2000 to 2037; the full cycle is in the second
    // block.
    Write("Cycle", file.Bytes());
    m_library->SetLocalZone("Cycle");
    const QVTzZone& zone = m_library->LocalZone();
    EXPECT_TRUE(zone.go_back);
    EXPECT_TRUE(zone.go_ahead);
    // Day 150 of 3000 (a summer day) is summer time, day 250 winter, centuries past the table.
    // 3000-01-01 00:00 UT:
    int64_t y3000 = 32503680000;
    QVTzTm summer = Local(y3000 + 150 * 86400);
    EXPECT_EQ(summer.tm_year, 3000 - 1900);
    EXPECT_EQ(summer.tm_isdst, 1);
    EXPECT_EQ(summer.tm_yday, 150);
    // Midnight UT shown at +1 h. The day number stays 150 because tm_yday counts from 0.
    EXPECT_EQ(summer.tm_hour, 1);
    QVTzTm winter = Local(y3000 + 250 * 86400);
    EXPECT_EQ(winter.tm_isdst, 0);
    EXPECT_EQ(winter.tm_year, 3000 - 1900);
    // And before it: 1200-01-01 00:00 UT plus 150 days.
    int64_t y1200 = -24298876800;
    QVTzTm early = Local(y1200 + 150 * 86400);
    EXPECT_EQ(early.tm_year, 1200 - 1900);
    EXPECT_EQ(early.tm_isdst, 1);
    // 1200 is a leap year, so January to April take 121 days; day 150, counted from 0, is then May
    // 30, and May is month 4.
    EXPECT_EQ(early.tm_mday, 30);
    EXPECT_EQ(early.tm_mon, 4);
}

TEST_F(ZoneTest, TheDefaultTypeFollowsItsRule) {
    struct Case {
        const char* name;
        std::vector<TzifFile::Type> types;
        std::vector<uint8_t> time_types;
        int32_t expected;
    };
    // A type 0 that no transition uses wins, even if it is daylight time. Otherwise a daylight
    // first transition searches downward from its own type: in the third case it starts at type 2
    // and stops at 1, although 0 is standard too. If nothing is found below, the lowest standard
    // type is taken, and 0 if there is none.
    const Case cases[] = {
        {"no transition", {{100, 1, 0}, {200, 0, 0}}, {}, 0},
        {"type 0 unused", {{100, 1, 0}, {200, 0, 0}, {300, 1, 0}}, {1, 2}, 0},
        {"first is DST: the standard type below it",
         {{100, 0, 0}, {200, 0, 0}, {300, 1, 0}},
         {2, 0},
         1},
        {"first is DST with no standard below: the first standard",
         {{100, 1, 0}, {200, 0, 0}, {300, 0, 0}},
         {0, 2},
         1},
        {"first is standard: the first standard", {{100, 1, 0}, {200, 0, 0}}, {1, 0}, 1},
        {"every type DST", {{100, 1, 0}, {200, 1, 0}}, {1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzifFile file;
        file.version = '\0';
        file.types = c.types;
        file.chars = std::string("ABC\0", 4);
        for (size_t i = 0; i < c.time_types.size(); ++i) {
            file.times.push_back(int64_t(i) * 1000);
            file.time_types.push_back(c.time_types[i]);
        }
        std::string bytes = file.Bytes();
        QVTzZone zone;
        ASSERT_TRUE(m_library->LoadZoneBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), true, zone));
        EXPECT_EQ(zone.default_type, c.expected);
    }
}

TEST_F(ZoneTest, AbbreviationsAreCleanedUp) {
    struct Case {
        std::string chars;
        const char* expected;
    };
    // Bytes outside the accepted set become "_", while "+" and digits stay. Names are cut to 16
    // characters, so the 17 letters lose their Q. The long zic message is the exception, keeping
    // its spaces and all 48 characters. The first literal is split so that B is not read as part
    // of the hex escape.
    const Case cases[] = {
        {std::string("A\xe9"
                     "B\0",
                     4),
         "A_B"},
        {std::string("<+01>\0", 6), "_+01_"},
        {std::string("ABCDEFGHIJKLMNOPQ\0", 18), "ABCDEFGHIJKLMNOP"},
        {std::string("Local time zone must be set--see zic manual page\0", 49),
         "Local time zone must be set--see zic manual page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TzifFile file;
        file.types = {{0, 0, 0}};
        file.chars = c.chars;
        Write("Abbr", file.Bytes());
        // The cases reuse one file name, and a name equal to the current one is not loaded again,
        // so another has to come between.
        m_library->SetLocalZone("Other");
        m_library->SetLocalZone("Abbr");
        EXPECT_STREQ(Local(0).tm_zone, c.expected);
        EXPECT_STREQ(m_library->TzName()[0], c.expected);
    }
}

TEST_F(ZoneTest, NamesThatLoadNoFileAreUniversalTime) {
    Write("Zone", SimpleZone().Bytes());
    // A sibling of the test's folder, holding a valid zone. "../zq-timezone-outside" therefore
    // falls back because of its form, not because the file is absent.
    const std::string outside = (m_folder.parent_path() / "zq-timezone-outside").string();
    {
        std::FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string bytes = SimpleZone().Bytes();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string long_name(kQVTzPathBuffer, 'a');
    const char* const names[] = {"No.Such.Zone",
                                 "Missing/Zone",
                                 ":Zone,M3.2.0,M11.1.0",
                                 "../zq-timezone-outside",
                                 "Sub/../../zq-timezone-outside",
                                 long_name.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(std::string(name).substr(0, 40));
        // Starts each case from a loaded zone with four transitions, so the UT found afterwards is
        // the work of the tested name and not left over.
        m_library->SetLocalZone("Zone");
        ASSERT_EQ(m_library->LocalZone().time_count, 4);
        m_library->SetLocalZone(name);
        ExpectUniversal();
    }
    // An absolute name and a name after ":" are read.
    m_library->SetLocalZone(outside.c_str());
    EXPECT_EQ(m_library->LocalZone().time_count, 4);
    m_library->SetLocalZone(":Zone");
    EXPECT_EQ(m_library->LocalZone().time_count, 4);
    // TearDown() removes only the test's own folder, and this file lies beside it.
    std::remove(outside.c_str());
}

TEST_F(ZoneTest, TheDatabaseNameTest) {
    EXPECT_TRUE(QVTzIsDatabaseName("Europe/Paris"));
    // Two dots count only as a whole path component; inside or at the end of a longer one they are
    // ordinary characters.
    EXPECT_TRUE(QVTzIsDatabaseName("a..b/c."));
    EXPECT_FALSE(QVTzIsDatabaseName("/etc/passwd"));
    // A leading ":" is skipped before the test for an absolute path.
    EXPECT_FALSE(QVTzIsDatabaseName(":/etc/passwd"));
    EXPECT_FALSE(QVTzIsDatabaseName("../x"));
    EXPECT_FALSE(QVTzIsDatabaseName("Europe/../../x"));
    EXPECT_FALSE(QVTzIsDatabaseName("Europe/.."));
    EXPECT_FALSE(QVTzIsDatabaseName(nullptr));
}

TEST_F(ZoneTest, TheSameZoneIsNotLoadedTwice) {
    Write("Zone", SimpleZone().Bytes());
    m_library->SetLocalZone("Zone");
    int32_t opens = m_library->Hooks().file_opens;
    m_library->SetLocalZone("Zone");
    EXPECT_EQ(m_library->Hooks().file_opens, opens);
    // The state word is 1 while a name is kept for comparison, 0 when the name was too long to
    // keep, and -1 for the default zone chosen by a null name.
    EXPECT_EQ(m_library->StateWord(), 1);
    // A name of 256 bytes or more is not kept, so it loads each time.
    const std::string long_name(300, 'x');
    m_library->SetLocalZone(long_name.c_str());
    EXPECT_EQ(m_library->StateWord(), 0);
    opens = m_library->Hooks().file_opens;
    m_library->SetLocalZone(long_name.c_str());
    // The long name has no file, yet each setting tries to open one again, which is what the
    // counter shows.
    EXPECT_GT(m_library->Hooks().file_opens, opens);
}

TEST_F(ZoneTest, TheDefaultZoneLoadsOnce) {
    m_library->SetLocalZone(nullptr);
    EXPECT_EQ(m_library->StateWord(), -1);
    int32_t opens = m_library->Hooks().file_opens;
    m_library->SetLocalZone(nullptr);
    EXPECT_EQ(m_library->Hooks().file_opens, opens);
}

TEST_F(ZoneTest, TheEmptyNameIsUniversalTime) {
    // A decoy with four transitions: reading it would fail the checks of ExpectUniversal().
    Write("GMT", SimpleZone().Bytes());
    m_library->SetLocalZone("");
    // Not the folder's "GMT" file: the built-in zone.
    ExpectUniversal();
}

TEST_F(ZoneTest, NamesOfTheLocalZoneAreRewritten) {
    TzifFile file = SimpleZone();
    // Index 8 is where "OLD" starts, right after the 8 bytes of "STD" and "DST". No transition
    // uses this type.
    file.types.push_back({-3600, 0, 8});
    file.chars += std::string("OLD\0", 4);
    Write("Zone", file.Bytes());
    m_library->SetLocalZone("Zone");
    // The types give "OLD" last, the transitions "STD" (and daylight time).
    EXPECT_STREQ(m_library->TzName()[0], "STD");
    EXPECT_STREQ(m_library->TzName()[1], "DST");
    // Timezone() counts seconds west of UT, so its sign is the opposite of utoff: +3600 gives
    // -3600.
    EXPECT_EQ(m_library->Timezone(), -3600);
    EXPECT_EQ(m_library->Daylight(), 1);
    m_library->SetLocalZone("JST-9");
    EXPECT_STREQ(m_library->TzName()[0], "JST");
    // A zone without daylight time gets three spaces as its second name, which also replaces the
    // "DST" of the zone before.
    EXPECT_STREQ(m_library->TzName()[1], "   ");
    EXPECT_EQ(m_library->Timezone(), -32400);
    EXPECT_EQ(m_library->Daylight(), 0);
}

TEST_F(ZoneTest, TheDataFolderCopyCanFail) {
    // fail_allocation is the number of the allocation to fail; the current count picks the very
    // next one.
    m_library->Hooks().fail_allocation = m_library->Hooks().allocations;
    EXPECT_FALSE(m_library->SetDataFolder("/somewhere"));
    // SetUp() had chosen the test's folder, so a failed copy goes back to the default folder and
    // does not keep the previous one.
    EXPECT_STREQ(m_library->DataFolder(), "/usr/share/zoneinfo/");
    ASSERT_TRUE(m_library->SetDataFolder("/somewhere"));
    // The stored folder ends in a slash, added when the caller gave none.
    EXPECT_STREQ(m_library->DataFolder(), "/somewhere/");
    ASSERT_TRUE(m_library->SetDataFolder(nullptr));
    EXPECT_STREQ(m_library->DataFolder(), "/usr/share/zoneinfo/");
}

}  // namespace

namespace {

// Every allocation of a load failing in turn (and every one after it): the zone is whole, is
// the file without its footer's rule, or is UT; nothing leaks.
TEST_F(ZoneTest, LoadingUnderAllocationFailures) {
    Write("Footer", ZoneWithFooter().Bytes());
    const int32_t before = m_library->Hooks().allocations;
    m_library->SetLocalZone("Footer");
    const int32_t whole = m_library->LocalZone().time_count;
    // Counts the allocations of one complete load, so the loop below can fail each of them in
    // turn.
    const int32_t needed = m_library->Hooks().allocations - before;
    ASSERT_GT(needed, 2);
    for (bool later : {false, true}) {
        for (int32_t n = 0; n < needed; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << (later ? " and later" : ""));
            // A new library for each round, so no zone, name or failure setting carries over.
            QVTzLibrary library;
            ASSERT_TRUE(library.SetDataFolder(m_folder.c_str()));
            // Set after SetDataFolder(), whose own allocations must succeed; n then counts from
            // the first allocation of the load.
            library.Hooks().fail_allocation = library.Hooks().allocations + n;
            library.Hooks().fail_later = later;
            library.SetLocalZone("Footer");
            const QVTzZone& zone = library.LocalZone();
            if (zone.time_count == 0) {
                EXPECT_STREQ(zone.chars + zone.types[0].abbr_index, "GMT");
            } else {
                // Either all 1498 transitions or the file's own 3; any number between would be a
                // half-joined table.
                EXPECT_TRUE(zone.time_count == whole || zone.time_count == 3) << zone.time_count;
            }
        }
    }
}

}  // namespace
