// The stored text records' byte table (text_vectors.txt, made by text_vectors.py beside it) and
// a fixture with the font table its cases index: 0 Helvetica 14 plain, 1 Arial 18 bold.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/objects/font_table.h"
#include "engine/objects/record_state.h"
#include "engine/objects/text_style.h"
#include "engine/text/paragraph.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

inline std::string TextVector(const std::string& name) {
    static const std::map<std::string, std::string> vectors = [] {
        std::string here = __FILE__;
        return ReadByteVectors(here.substr(0, here.find_last_of("/\\") + 1) + "text_vectors.txt");
    }();
    auto found = vectors.find(name);
    EXPECT_NE(found, vectors.end()) << name;
    return found == vectors.end() ? std::string() : found->second;
}

constexpr uint16_t kTestBold = 0x57;

class TextRecordTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        arial = NativeName("Arial");
        for (QVFontTable* fonts : {&write.fonts, &read.fonts}) {
            uint16_t index;
            Made(fonts->Add(QVFontTableDefaultName(), kQVTextStylePlain, 14, true, true, index));
            Made(fonts->Add(arial, kTestBold, 18, true, true, index));
        }
    }
    void TearDown() override {
        // The tables hold names, which go with the engine.
        write.fonts.Clear();
        read.fonts.Clear();
        arial.Reset();
        CardTest::TearDown();
    }

    // Native text, or UTF-16 text when the string holds a character outside the native set.
    QVAutoStringRef Text(const std::u16string& units) {
        QVAutoStringRef text;
        Made(QVStringCreateWithChars(units.data(), units.size(), text.Out()));
        return text;
    }

    // Every run attribute, as text_vectors.py's FULL has them.
    void SetFull(QVBlock& run) {
        QVColor red{0xFFFF, 0, 0x8080}, dark{0x1010, 0x2020, 0x3030};
        Made(run.SetTextFont(arial));
        Made(run.SetTextSize(18));
        Made(run.SetTextStyle(kTestBold, true));
        Made(run.SetTextColor(&red));
        Made(run.SetBackgroundColor(&dark));
        Made(run.SetTextShift(-3));
        Made(run.SetLinkText(NativeString("go")));
        Made(run.SetMetadata(Text(u"m\u00e9ta")));
    }

    QVStackWriteState write;
    QVStackReadState read;
    QVAutoNameRef arial;
};
