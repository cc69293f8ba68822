// A font file loaded or unloaded makes every font record ask for its platform font again (the
// records themselves stay), unless the unloading asks for no refresh.
#include <gtest/gtest.h>

#include "engine/objects/dispatcher.h"
#include "engine/objects/font.h"
#include "engine/platform/display.h"
#include "engine/platform/font_files.h"
#include "engine/platform/font_list.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

class AcceptingDisplay final : public QVDisplay {
public:
    bool LoadFont(QVStringRef, bool) override { return true; }
    bool UnloadFont(QVStringRef, bool) override { return true; }
};

class FontRefreshTest : public CardTest {
protected:
    void TearDown() override {
        QVFontFilesReset();
        CardTest::TearDown();
    }
    static uint64_t SerialOf(const QVFont* font) {
        const QVPlatformFont* platform = QVFontGetHandle(font);
        return platform != nullptr ? platform->serial : 0;
    }
    AcceptingDisplay display;
};

TEST_F(FontRefreshTest, LoadingAndUnloadingMakeTheFontsAgain) {
    QVFont* font = nullptr;
    ASSERT_TRUE(QVFontCreate(MadeName("Helvetica"), kQVFontFlagBold, 12, font));
    QVFont* other = nullptr;
    ASSERT_TRUE(QVFontCreate(MadeName("Courier"), 0, 10, other));
    uint64_t first = SerialOf(font), second = SerialOf(other);
    ASSERT_NE(first, 0u);

    QVAutoStringRef path;
    Made(QVStringCreateWithCString("/fonts/a.ttf", path.Out()));
    ASSERT_TRUE(QVFontLoadFile(display, path, false));
    // The same records, each over a platform font made anew for the same request.
    EXPECT_NE(SerialOf(font), first);
    EXPECT_NE(SerialOf(other), second);
    EXPECT_EQ(font->references, 1u);
    EXPECT_EQ(QVFontGetSize(other), 10u);
    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    bool printer = true;
    ASSERT_TRUE(QVFontListDescribe(QVDispatcherGet()->GetFonts(), QVFontGetHandle(font), name, size,
                                   style, printer));
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 0x57);
    EXPECT_FALSE(printer);

    // The same file with the same flag changes nothing; unloading without the refresh leaves
    // the platform fonts, as engine close does.
    uint64_t loaded = SerialOf(font);
    ASSERT_TRUE(QVFontLoadFile(display, path, false));
    EXPECT_EQ(SerialOf(font), loaded);
    ASSERT_TRUE(QVFontUnloadFile(display, path, true));
    EXPECT_EQ(SerialOf(font), loaded);
    ASSERT_TRUE(QVFontLoadFile(display, path, true));
    uint64_t global = SerialOf(font);
    EXPECT_NE(global, loaded);
    ASSERT_TRUE(QVFontUnloadFile(display, path, false));
    EXPECT_NE(SerialOf(font), global);
    QVFontRelease(font);
    QVFontRelease(other);
}

}  // namespace
