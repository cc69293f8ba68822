// Zone files written by the tests, and a library of their own for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modules/timezone/timezone.h"

// A TZif file's contents, written out by Bytes(); the counts of the header are those of the
// fields unless a test sets them.
struct TzifFile {
    struct Type {
        int32_t utoff;
        uint8_t isdst;
        uint8_t abbr;
    };
    struct Leap {
        int64_t time;
        int32_t correction;
    };
    char version = '2';
    std::vector<int64_t> times;
    std::vector<uint8_t> time_types;
    std::vector<Type> types;
    std::string chars;
    std::vector<Leap> leaps;
    std::vector<uint8_t> isstd;
    std::vector<uint8_t> isut;
    std::string footer;
    // Header counts to write in place of the real ones (-1: the real one), for each block.
    int64_t ut_count = -1, std_count = -1, leap_count = -1, time_count = -1, type_count = -1,
            char_count = -1;
    // Which block the overridden counts go to: 1, 2 or both (3).
    int override_blocks = 3;
    // Bytes dropped from the end of the data.
    size_t truncate = 0;

    std::string Bytes() const {
        std::string out;
        // The first block of a version 2 or 3 file keeps what 32 bits hold, as zic writes it.
        auto block = [&](int width, int number) {
            bool narrow = width == 4 && version != '\0';
            auto fits = [&](int64_t t) { return !narrow || (t >= INT32_MIN && t <= INT32_MAX); };
            size_t kept_times = 0, kept_leaps = 0;
            for (int64_t t : times)
                kept_times += fits(t);
            for (const Leap& l : leaps)
                kept_leaps += fits(l.time);
            auto put = [&](int64_t value, int bytes) {
                for (int i = bytes - 1; i >= 0; --i)
                    out.push_back(char((uint64_t(value) >> (8 * i)) & 0xff));
            };
            bool over = (override_blocks & number) != 0;
            auto count = [&](int64_t given, size_t real) {
                return over && given >= 0 ? given : int64_t(real);
            };
            out += "TZif";
            out.push_back(version);
            out.append(15, '\0');
            put(count(ut_count, isut.size()), 4);
            put(count(std_count, isstd.size()), 4);
            put(count(leap_count, kept_leaps), 4);
            put(count(time_count, kept_times), 4);
            put(count(type_count, types.size()), 4);
            put(count(char_count, chars.size()), 4);
            for (int64_t t : times)
                if (fits(t)) put(t, width);
            for (size_t i = 0; i < times.size(); ++i)
                if (fits(times[i])) out.push_back(char(time_types[i]));
            for (const Type& t : types) {
                put(t.utoff, 4);
                out.push_back(char(t.isdst));
                out.push_back(char(t.abbr));
            }
            out += chars;
            for (const Leap& l : leaps) {
                if (!fits(l.time)) continue;
                put(l.time, width);
                put(l.correction, 4);
            }
            for (uint8_t b : isstd)
                out.push_back(char(b));
            for (uint8_t b : isut)
                out.push_back(char(b));
        };
        block(4, 1);
        if (version != '\0') {
            block(8, 2);
            out += "\n" + footer + "\n";
        }
        out.resize(out.size() - std::min(truncate, out.size()));
        return out;
    }
};

// A zone with one change a year for a few years: standard "STD" +1 h, daylight "DST" +2 h.
inline TzifFile SimpleZone() {
    TzifFile file;
    file.types = {{3600, 0, 0}, {7200, 1, 4}};
    file.chars = std::string("STD\0DST\0", 8);
    for (int i = 0; i < 4; ++i) {
        file.times.push_back(int64_t{1600000000} + i * 15768000);
        file.time_types.push_back(uint8_t((i + 1) % 2));
    }
    return file;
}

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder =
            std::filesystem::temp_directory_path() /
            ("zq-timezone-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_library = std::make_unique<QVTzLibrary>();
        ASSERT_TRUE(m_library->SetDataFolder(m_folder.c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = m_folder / name;
        std::filesystem::create_directories(path.parent_path());
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path.string();
    }

    QVTzTm Local(int64_t t) {
        QVTzTm record{};
        EXPECT_NE(m_library->LocalTime(t, record), nullptr) << t;
        return record;
    }

    // The local zone is the fallback: UT named "GMT" with nothing else.
    void ExpectUniversal() {
        const QVTzZone& zone = m_library->LocalZone();
        EXPECT_EQ(zone.time_count, 0);
        EXPECT_EQ(zone.type_count, 1);
        EXPECT_EQ(zone.types[0].utoff, 0);
        EXPECT_STREQ(zone.chars + zone.types[0].abbr_index, "GMT");
    }

    std::filesystem::path m_folder;
    std::unique_ptr<QVTzLibrary> m_library;
};
