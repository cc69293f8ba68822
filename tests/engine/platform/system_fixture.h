// Platform tests run with the foundation, its system layer and the engine's system services
// started, in a fresh temporary folder that is also the current folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "foundation/system/system.h"
#include "tests/foundation/foundation_fixture.h"

// TearDown undoes SetUp in reverse: the services need the system layer, which needs the
// foundation, so a new step in one needs its mirror in the other.
class SystemTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVSystemServicesStart());
        saved_ = std::filesystem::current_path();
        // The process id keeps test programs running side by side apart, and the serial keeps
        // tests within one apart: process 42's second test gets "zq-platform-42-2".
        folder_ = std::filesystem::temp_directory_path() /
                  ("zq-platform-" + std::to_string(QVSystemGetProcessId()) + "-" +
                   std::to_string(++serial_));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // The current folder moves back first, because Windows won't remove a folder that a
        // process is standing in. The error_code overload keeps a failed removal from throwing, so
        // the shutdown below still runs.
        std::filesystem::current_path(saved_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        QVSystemShutdown();
        QVSFinalize();
        FoundationTest::TearDown();
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder_;

private:
    std::filesystem::path saved_;
    static inline int serial_ = 0;
};

// A string from UTF-8 text, owned by the caller's holder.
inline QVStringRef Str(const std::string& text) {
    QVStringRef string = nullptr;
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(
        QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false, string));
    return string;
}

// A string as UTF-8.
inline std::string Utf8Of(QVStringRef string) {
    if (string == nullptr) return "<null>";
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    // Three bytes a unit always suffice: a lone unit takes at most three, and a surrogate pair
    // takes four for its two.
    std::string bytes(units.size() * 3, '\0');
    bytes.resize(QVUTF16UnitsToUTF8(units.data(), units.size(), bytes.data(), bytes.size()));
    return bytes;
}
