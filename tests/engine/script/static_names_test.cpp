// The static names: made in table order, each its text, and released again.
#include "engine/script/static_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

using StaticNamesTest = FoundationTest;

std::string Text(QVNameRef name) {
    std::string text;
    QVStringRef string = QVNameGetString(name);
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

TEST_F(StaticNamesTest, MadeInOrderAndReleased) {
    ASSERT_EQ(kQVStaticNameCount, 315u);
    QVScopeExit release([] { QVEngineReleaseStaticNames(); });
    ASSERT_TRUE(QVEngineCreateStaticNames());
    // Landmarks of the order: the first names, the version, the messages and the last.
    struct Case {
        uint32_t index;
        QVNameRef* name;
        const char* text;
    } cases[] = {
        {0, &gQVNameMsg, "msg"},
        {5, &gQVNameWin32, "Win32"},
        {6, &gQVNameVersionText, kQVEngineVersionText},
        {72, &gQVNameBoldItalic, "bold-italic"},
        {80, &gQVNamePlatformWin32, "Win32"},
        {132, &gQVNameAppleEvent, "appleEvent"},
        {214, &gQVNameMouseDown, "mouseDown"},
        {314, &gQVNameBracketedSystem, "(System)"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(kQVStaticNames[test.index].name, test.name) << test.text;
        ASSERT_NE(*test.name, nullptr) << test.text;
        EXPECT_EQ(Text(*test.name), test.text);
    }
    // Two names of one text are one interned name in two variables.
    EXPECT_EQ(gQVNameWin32, gQVNamePlatformWin32);
    for (uint32_t i = 0; i < kQVStaticNameCount; ++i)
        EXPECT_EQ(Text(*kQVStaticNames[i].name), kQVStaticNames[i].text) << i;
    // The length and hash the table was built with are the text's own: a name made from the
    // text at run time is the same name.
    for (uint32_t i = 0; i < kQVStaticNameCount; ++i) {
        const QVStaticNameEntry& entry = kQVStaticNames[i];
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(entry.length, std::strlen(entry.text));
        EXPECT_EQ(entry.hash, QVNativeCharsHash(entry.text, std::strlen(entry.text),
                                                kQVStringCompareCaselessNormalized));
        QVAutoNameRef again;
        ASSERT_TRUE(QVNameCreateWithNativeChars(entry.text, std::strlen(entry.text), again.Out()));
        EXPECT_EQ(again.Get(), *entry.name);
    }
    release.Dismiss();
    QVEngineReleaseStaticNames();
    for (uint32_t i = 0; i < kQVStaticNameCount; ++i)
        EXPECT_EQ(*kQVStaticNames[i].name, nullptr) << i;
}

}  // namespace
