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
#include "engine/stacks/stack_file.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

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
    static constexpr uint32_t kStackTitle = 497;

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

    // Reads the bytes as a file without making the stack a main stack (it belongs to the
    // dispatcher, so it saves as a main stack).
    QVStack* Read(const std::string& bytes, std::string* message = nullptr) {
        MemoryReader in(bytes);
        QVStack* read = nullptr;
        const char* text = nullptr;
        QVIOStatus status =
            QVStackFileReadStack(in.Get(), Path("read.qv"), QVDispatcherGet(), read, text);
        if (message != nullptr) *message = text != nullptr ? text : "";
        EXPECT_EQ(status == kQVIOStatusOk, text == nullptr);
        return read;
    }

    bool SetCustom(QVObject& object, const char* set, const char* property, const char* text) {
        QVExecContext context;
        QVStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = string;
        value.kind = kQVExecValueKindValueRef;
        return object.SetCustomProperty(context, QVNAME(set), QVNAME(property), nullptr, value);
    }

    // A main stack "Saved" of two cards (one scripted, one with custom properties), a title,
    // stack custom properties and a substack of one card.
    QVStack* MakeSaved() {
        QVStack* saved = NewMainStack("Saved");
        QVCard* first = AddCard(saved, "one");
        first->SetScriptString(QVSTR("on mouseUp\n  beep\nend mouseUp\n"));
        QVCard* second = AddCard(saved, "two");
        EXPECT_TRUE(SetCustom(*second, "", "colour", "blue"));
        EXPECT_TRUE(SetCustom(*saved, "prefs", "size", "12"));
        EXPECT_EQ(Set(saved, kStackTitle, "Caf\xE9 list"), "");
        QVStack* sub = nullptr;
        EXPECT_TRUE(QVStackCreate(sub));
        EXPECT_TRUE(sub->SetNameCString("Sub"));
        sub->SetId(saved->AllocateObjectId());
        AddCard(sub, "inner");
        saved->AppendSubstack(sub);
        return saved;
    }

    std::filesystem::path root_;
    std::vector<QVAutoStringRef> paths_;
};
