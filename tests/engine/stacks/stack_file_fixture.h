// An open engine with a folder of its own for each test's files, and the text of "the result".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/script/variable.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/card_fixture.h"

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// UTF-8 text of a string, "(none)" for none.
inline std::string Utf8Text(QVStringRef string) {
    if (string == nullptr) return "(none)";
    char* bytes = nullptr;
    size_t length = 0;
    EXPECT_TRUE(QVStringConvertToUTF8(string, bytes, length));
    std::string out(bytes != nullptr ? bytes : "", length);
    QVMemoryDeallocate(bytes);
    return out;
}

class StackFileFixture : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        root_ = std::filesystem::temp_directory_path() /
                ("zq-stackfile-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        paths_.clear();
        CardTest::TearDown();
        std::filesystem::remove_all(root_);
    }

    // The path of the leaf in the test's folder.
    QVStringRef Path(const std::string& leaf) {
        paths_.emplace_back();
        EXPECT_TRUE(
            QVStringCreateWithCString((root_ / leaf).string().c_str(), paths_.back().Out()));
        return paths_.back();
    }

    static std::string Result() {
        QVExecContext context;
        QVAutoStringRef text;
        if (gQVResultVariable->HasNoValue()) return "";
        if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out())) return "?";
        return Utf8Text(text);
    }

    std::filesystem::path root_;
    std::vector<QVAutoStringRef> paths_;
};
