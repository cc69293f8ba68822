// Script core tests run between foundation start-up and shut-down, with every layer's upward
// calls registered and both error lists made.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/error_list.h"
#include "engine/startup/engine.h"
#include "tests/foundation/foundation_fixture.h"

class ScriptTest : public FoundationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FoundationTest::SetUp());
        QVEngineRegisterLayers();
        ASSERT_TRUE(QVScriptErrorListsCreate());
        gQVSuppressErrors = 0;
    }
    void TearDown() override {
        QVScriptErrorListsDestroy();
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }
};

// A string made from native text, owned by the caller; when memory runs out the test fails and
// goes on with the empty string.
inline QVStringRef Text(const char* text) {
    QVStringRef string = nullptr;
    if (QVStringCreateWithCString(text, string)) return string;
    ADD_FAILURE() << "no memory for \"" << text << "\"";
    return static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// The native text of a string.
inline std::string Native(QVStringRef string) {
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, QVRange{0, uint32_t(text.size())}, text.data());
    return text;
}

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

// The codes of an error list's text ("code,line,column" lines), separated by spaces.
inline std::string ErrorCodesOf(const std::string& errors) {
    std::string codes;
    for (size_t at = 0; at < errors.size();) {
        size_t end = errors.find('\n', at);
        if (end == std::string::npos) end = errors.size();
        if (!codes.empty()) codes += " ";
        codes += errors.substr(at, errors.find(',', at) - at);
        at = end + 1;
    }
    return codes;
}
