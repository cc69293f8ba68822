// Script core tests run between foundation start-up and shut-down, with both error lists made.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/error_list.h"
#include "tests/foundation/foundation_fixture.h"

class ScriptTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVScriptErrorListsCreate());
        gQVSuppressErrors = 0;
    }
    void TearDown() override {
        QVScriptErrorListsDestroy();
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }
};

// The text of a string as UTF-8, for readable failures.
inline std::string Utf8(QVStringRef string) {
    std::u16string units;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        units += QVStringGetCharAtIndex(string, i);
    std::string bytes(units.size() * 3, '\0');
    bytes.resize(QVUTF16UnitsToUTF8(units.data(), units.size(), bytes.data(), bytes.size()));
    return bytes;
}

// The text of an error list as UTF-8.
inline std::string ErrorText(const QVScriptErrorList& list) {
    Owned<QVStringRef> text;
    if (!list.CopyText(text.out())) return "<copy failed>";
    return Utf8(text);
}
