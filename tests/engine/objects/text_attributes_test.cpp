// Text attributes of objects: own and effective values, the style words, the text height, the
// fonts they resolve to and what a text measures in them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/script/object_handle.h"
#include "engine/script/property_value.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

enum : uint32_t {
    kTextAlign = 297,
    kTextFont = 298,
    kTextHeight = 299,
    kTextSize = 300,
    kTextStyle = 661,
};

class TextAttributesTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        button = Place(card, new QVButton, "b1");
        gQVExecErrors->Clear();
    }

    static std::string Effective(QVObject* object, uint32_t property) {
        return Get(object, property, 0, true);
    }

    // The textStyle of the style word, or "error" and the code.
    static std::string Word(QVObject* object, const char* word, const char* value = nullptr) {
        QVExecContext context;
        QVAutoNameRef key;
        EXPECT_TRUE(QVNameCreateWithNativeChars(word, std::strlen(word), key.Out()));
        if (value != nullptr) {
            QVExecValue incoming = QVExecValueEmpty();
            incoming.valueref_value = QVValueRetain(QVSTR(value));
            incoming.kind = kQVExecValueKindValueRef;
            if (!object->SetProperty(context, 0, kTextStyle, key, false, incoming) ||
                context.HasError())
                return "error " + FirstErrorCode();
            return "";
        }
        QVExecValue read;
        if (!object->GetProperty(context, 0, kTextStyle, key, false, read) || context.HasError())
            return "error " + FirstErrorCode();
        bool flag = false;
        EXPECT_TRUE(context.ConvertExecValue(read, kQVExecValueKindBool, &flag));
        return flag ? "true" : "false";
    }

    static std::string Str(QVStringRef text) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
            out += char(QVStringGetCharAtIndex(text, i));
        return out;
    }

    QVCard* card = nullptr;
    QVButton* button = nullptr;
};

TEST_F(TextAttributesTest, OwnAndEffectiveValues) {
    EXPECT_EQ(Get(button, kTextFont), "");
    EXPECT_EQ(Effective(button, kTextFont), "Helvetica");
    EXPECT_EQ(Effective(button, kTextSize), "14");
    EXPECT_EQ(Effective(button, kTextHeight), "18");
    EXPECT_EQ(Get(button, kTextHeight), "");
    // A new button's label is centred.
    EXPECT_EQ(Get(button, kTextAlign), "center");

    // Only the name before the first comma.
    EXPECT_EQ(Set(card, kTextFont, "Courier,Bold"), "");
    EXPECT_EQ(Get(card, kTextFont), "Courier");
    EXPECT_EQ(Effective(button, kTextFont), "Courier");
    EXPECT_EQ(Set(card, kTextFont, ""), "");
    EXPECT_EQ(Get(card, kTextFont), "");

    // A size resets the height, which then follows the size.
    EXPECT_EQ(Set(button, kTextHeight, "30"), "");
    EXPECT_EQ(Effective(button, kTextHeight), "30");
    EXPECT_EQ(Set(button, kTextSize, "12"), "");
    EXPECT_EQ(Get(button, kTextHeight), "");
    EXPECT_EQ(Effective(button, kTextHeight), "16");
    EXPECT_EQ(Set(button, kTextSize, ""), "");
    EXPECT_EQ(Get(button, kTextSize), "");

    EXPECT_EQ(Set(button, kTextAlign, "right"), "");
    EXPECT_EQ(Get(button, kTextAlign), "right");
    EXPECT_EQ(button->GetFlags() & kQVObjectFlagTextAlign, 0x400u);
    EXPECT_EQ(Set(button, kTextAlign, ""), "");
    EXPECT_EQ(Get(button, kTextAlign), "left");
}

TEST_F(TextAttributesTest, StylesAndStyleWords) {
    // The nearest own style counts, whatever else the owners set.
    EXPECT_EQ(Set(card, kTextSize, "20"), "");
    EXPECT_EQ(Set(button, kTextStyle, "bold"), "");
    EXPECT_EQ(Effective(button, kTextStyle), "bold");
    EXPECT_EQ(Get(card, kTextStyle), "");
    EXPECT_EQ(Effective(card, kTextStyle), "plain");

    EXPECT_EQ(Word(button, "bold"), "true");
    EXPECT_EQ(Word(button, "Italic"), "false");
    EXPECT_EQ(Word(button, "italic", "true"), "");
    EXPECT_EQ(Get(button, kTextStyle), "bold,italic");
    EXPECT_EQ(Word(button, "bold", "false"), "");
    EXPECT_EQ(Get(button, kTextStyle), "italic");

    // Without an own style the words start from plain, which becomes the own style.
    EXPECT_EQ(Word(card, "bold", "false"), "");
    EXPECT_EQ(Get(card, kTextStyle), "plain");
    EXPECT_EQ(Word(card, "sideways"), "error 346");
    EXPECT_EQ(Word(card, "sideways", "true"), "error 346");
    EXPECT_EQ(Get(card, kTextStyle), "plain");
}

TEST_F(TextAttributesTest, UpdatingTheRecord) {
    QVAutoNameRef name;
    ASSERT_TRUE(QVNameCreateWithNativeChars("Times", 5, name.Out()));
    ASSERT_TRUE(button->UpdateTextAttributes(kQVObjectTextOwnAny, name, 9, 0x56));
    EXPECT_EQ(button->GetTextAttributeBits() & kQVObjectTextOwnAny, kQVObjectTextOwnAny);
    ASSERT_TRUE(button->UpdateTextAttributes(kQVObjectTextOwnSize, nullptr, 0, 0));
    EXPECT_EQ(button->GetTextAttributeBits() & kQVObjectTextOwnAny,
              kQVObjectTextOwnFont | kQVObjectTextOwnStyle);
    EXPECT_EQ(Effective(button, kTextSize), "14");
    ASSERT_TRUE(button->UpdateTextAttributes(0, nullptr, 0, 0));
    EXPECT_EQ(button->GetTextAttributes(), nullptr);
    EXPECT_EQ(button->GetTextAttributeBits() & kQVObjectTextOwnAny, 0);
}

TEST_F(TextAttributesTest, AnOwnerlessDefaultStackDoesNotAskItself) {
    QVStack* lone = nullptr;
    Made(QVStackCreate(lone));
    if (HasFatalFailure()) return;
    QVScopeExit gone([&] { delete lone; });
    QVObjectHandle* saved = gQVDefaultStack;
    QVScopeExit restored([&] { gQVDefaultStack = saved; });
    gQVDefaultStack = nullptr;
    QVObjectHandleAssign(gQVDefaultStack, lone);
    QVScopeExit released([&] {
        if (gQVDefaultStack != nullptr) gQVDefaultStack->Release();
    });
    EXPECT_EQ(Effective(lone, kTextFont), "Helvetica");
    EXPECT_EQ(Set(lone, kTextSize, "11"), "");
    // An object without an owner takes the default stack's attributes.
    QVButton loose;
    EXPECT_EQ(Effective(&loose, kTextSize), "11");
}

TEST_F(TextAttributesTest, FontsAndMeasuring) {
    // Objects of a native theme resolve their own fonts.
    ASSERT_TRUE(button->EnsureFont(false));
    QVFont* font = button->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Str(QVNameGetString(QVFontGetName(font))), "Helvetica");
    EXPECT_EQ(QVFontGetSize(font), 14u);
    EXPECT_EQ(font->references, 1u);
    // The box of the text stands on the baseline with the font's ascent above it.
    QVRectangle32 measured = button->MeasureText(QVSTR("abcde"));
    float ascent = QVFontGetAscent(font), descent = QVFontGetDescent(font);
    EXPECT_EQ(measured.x, 0);
    EXPECT_EQ(measured.y, -int32_t(ascent));
    EXPECT_EQ(measured.width,
              QVFontMeasureText(font, QVSTR("abcde"), QVGAffineTransformMakeIdentity()));
    EXPECT_EQ(measured.height, int32_t(ascent + descent));
#ifndef _WIN32
    // fontconfig's match for the face measures, with or without a user interface.
    EXPECT_GT(ascent, 0);
    EXPECT_GT(measured.width, 0);
#endif
    EXPECT_EQ(button->MeasureText(kQVEmptyString).width, 0);
    button->ReleaseFont();
    EXPECT_EQ(button->GetFont(), nullptr);

    // "(Default)" is the theme's font, but not inside a nested resolution.
    EXPECT_EQ(Set(card, kTextFont, "(Default)"), "");
    ASSERT_TRUE(card->EnsureFont(false));
    ASSERT_NE(card->GetFont(), nullptr);
    EXPECT_NE(Str(QVNameGetString(QVFontGetName(card->GetFont()))), "(Default)");
    card->ReleaseFont();
    EXPECT_FALSE(card->EnsureFont(true));
    EXPECT_EQ(card->GetFont(), nullptr);

    // A legacy button without attributes shares its card's font.
    EXPECT_EQ(Set(card, kTextFont, "Courier"), "");
    EXPECT_EQ(Set(stack, 740, "legacy"), "");
    EXPECT_TRUE(button->SharesOwnerFont());
    ASSERT_TRUE(card->EnsureFont(false));
    EXPECT_TRUE(button->RecomputeFonts(card->GetFont(), false));
    EXPECT_EQ(button->GetFont(), card->GetFont());
    ASSERT_NE(card->GetFont(), nullptr);
    // Each holder keeps a reference of its own.
    EXPECT_EQ(card->GetFont()->references, 2u);
    EXPECT_FALSE(button->RecomputeFonts(card->GetFont(), false));
    EXPECT_EQ(card->GetFont()->references, 2u);
    EXPECT_EQ(Set(button, kTextSize, "9"), "");
    EXPECT_FALSE(button->SharesOwnerFont());
}

}  // namespace
