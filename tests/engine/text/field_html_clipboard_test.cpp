// Styled text through the clipboard's chain: the engine puts RTF and HTML beside its own
// styled-text data, and reads RTF or HTML that is there alone back as styled text.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/clipboard.h"
#include "engine/startup/engine.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "tests/engine/text/paragraph_text.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Gives each test an engine opened for it alone and a cleared selection clipboard, so nothing one
// test puts there reaches the next.
class FieldClipboardTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone, so its failure has to be
        // asked for before the engine is opened.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        // The selection clipboard is in-process in both builds.
        clipboard = gQVSelectionClipboard;
        ASSERT_NE(clipboard, nullptr);
        EXPECT_TRUE(clipboard->Clear());
    }
    void TearDown() override {
        // Closes the engine while the foundation still stands, the reverse of the order in SetUp.
        QVEngineClose();
        FoundationTest::TearDown();
    }

    static std::string Bytes(QVDataRef data) {
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                           QVDataGetLength(data));
    }
    static std::string Utf8(QVStringRef string) {
        QVAutoDataRef bytes;
        return QVStringEncode(string, kQVStringEncodingUTF8, false, bytes.Out()) ? Bytes(bytes)
                                                                                 : "(fails)";
    }

    // What the clipboard reads back as styled text, described.
    std::string StyledBack() {
        // Two failures give two different strings, so a failed comparison shows whether the
        // clipboard had no styled text to give or gave data that did not unpack.
        QVAutoDataRef styled;
        if (!clipboard->CopyAsStyledText(styled.Out())) return "(fails)";
        QVParagraph* ring = nullptr;
        if (!QVStyledTextUnpickle(styled, nullptr, ring)) return "(no unpack)";
        return Describe(ParagraphsOf(ring));
    }

    QVClipboard* clipboard = nullptr;
};

// One paragraph with a plain and a bold run (style word 0x57, where plain is 0x55), then a disc
// list item. Its é fits a one-byte RTF escape, while U+4E2D needs the numeric one.
TextParagraphs Sample() {
    TextParagraph first;
    AddRun(first, "plain ");
    TextRun bold;
    bold.text_style = 0x57;
    AddRun(first, "bold", bold);
    TextParagraph item = Plain("item \u00E9\u4E2D");
    item.list_style = 1;
    item.list_depth = 1;
    return {first, item};
}

TEST_F(FieldClipboardTest, StyledTextGoesOnWithItsRtfAndHtml) {
    QVAutoDataRef styled;
    ASSERT_TRUE(QVStyledTextPickle(TestRing(Sample()).Get(), styled.Out()));
    ASSERT_TRUE(clipboard->AddStyledText(styled));

    QVAutoDataRef rtf;
    ASSERT_TRUE(clipboard->CopyAsRTF(rtf.Out()));
    std::string rtf_bytes = Bytes(rtf);
    // rfind with position 0 can match at the start alone, so this asks whether the data begins
    // with the RTF header.
    EXPECT_EQ(rtf_bytes.rfind("{\\rtf1\\ansi ", 0), 0u) << rtf_bytes;
    EXPECT_NE(rtf_bytes.find("\\b "), std::string::npos) << rtf_bytes;
    // é goes out as the byte escape E9; U+4E2D goes out as its decimal value 20013, followed by
    // "?" for readers that don't know the Unicode escape.
    EXPECT_NE(rtf_bytes.find("item \\'E9\\u20013?"), std::string::npos) << rtf_bytes;

    QVAutoStringRef html;
    ASSERT_TRUE(clipboard->CopyAsHTML(html.Out()));
    // The platform wraps the fragment into a document of its own.
    const std::string fragment =
        "<p>plain <b>bold</b></p>\n<ul type=\"disc\">\n<li>\n<p>item "
        "&eacute;&#20013;</p>\n</li>\n</ul>";
    EXPECT_NE(Utf8(html).find(fragment), std::string::npos) << Utf8(html);

    QVAutoStringRef text;
    ASSERT_TRUE(clipboard->CopyAsText(text.Out()));
    // Looks for the first paragraph's text alone, so the check does not depend on how paragraphs
    // are separated.
    EXPECT_NE(Utf8(text).find("plain bold"), std::string::npos);

    // The converted forms read through the chain again.
    QVAutoDataRef rtf_again;
    ASSERT_TRUE(clipboard->CopyAsRTFText(rtf_again.Out()));
    EXPECT_EQ(Bytes(rtf_again), rtf_bytes);
    QVAutoStringRef html_again;
    ASSERT_TRUE(clipboard->CopyAsHTMLText(html_again.Out()));
    EXPECT_EQ(Utf8(html_again), fragment);
}

TEST_F(FieldClipboardTest, RtfOrHtmlAloneReadsBackAsStyledText) {
    QVAutoDataRef rtf;
    // The colour table opens with an empty entry, so \cf1 picks the red one. Colour outlasts \par,
    // which is why "café" is still red, while \b0 has ended bold (57 back to 55) and \qc centres
    // just the second paragraph (align=1).
    const std::string source =
        "{\\rtf1\\ansi {\\colortbl;\\red255\\green0\\blue0;}\\b bold\\b0 \\cf1 red\\par "
        "\\qc caf\\'e9}";
    ASSERT_TRUE(QVDataCreateWithBytes(source.data(), uint32_t(source.size()), rtf.Out()));
    ASSERT_TRUE(clipboard->AddRTF(rtf));
    EXPECT_EQ(
        StyledBack(),
        "(bold|style=57)(red|style=55 color=FF0000) / [align=1](caf\u00E9|style=55 color=FF0000)");

    // Without this the RTF from above would still be there, and the HTML would not be read alone.
    EXPECT_TRUE(clipboard->Clear());
    std::u16string units =
        U16("<p>a <i>slanted</i> &amp; <a href=\"u\">linked</a></p><p>\u4E2D</p>");
    QVAutoStringRef html;
    ASSERT_TRUE(QVStringCreateWithChars(units.data(), units.size(), html.Out()));
    ASSERT_TRUE(clipboard->AddHTML(html));
    EXPECT_EQ(StyledBack(), "a (slanted|style=155) & (linked|style=4055 link=u) / \u4E2D");
}

// RTF and HTML handed over as text are converted on the way in, so the other forms can be had from
// them: HTML from the RTF, then RTF from the HTML.
TEST_F(FieldClipboardTest, RtfAndHtmlTextGoOnAsStyledText) {
    QVAutoDataRef rtf;
    const std::string source = "{\\rtf1 {\\i x}y}";
    ASSERT_TRUE(QVDataCreateWithBytes(source.data(), uint32_t(source.size()), rtf.Out()));
    ASSERT_TRUE(clipboard->AddRTFText(rtf));
    EXPECT_EQ(StyledBack(), "(x|style=155)(y|style=55)");
    QVAutoStringRef html;
    ASSERT_TRUE(clipboard->CopyAsHTML(html.Out()));
    // The run "y" carries the plain style word 55, which adds no tag.
    EXPECT_NE(Utf8(html).find("<p><i>x</i>y</p>"), std::string::npos) << Utf8(html);

    EXPECT_TRUE(clipboard->Clear());
    QVAutoStringRef markup;
    ASSERT_TRUE(QVStringCreateWithCString("<b>z</b>", markup.Out()));
    ASSERT_TRUE(clipboard->AddHTMLText(markup));
    EXPECT_EQ(StyledBack(), "(z|style=57)");
    QVAutoDataRef rtf_back;
    ASSERT_TRUE(clipboard->CopyAsRTF(rtf_back.Out()));
    EXPECT_NE(Bytes(rtf_back).find("\\b "), std::string::npos) << Bytes(rtf_back);
}

// Adding the data succeeds even though it can't be unpacked; what is missing afterwards is the RTF
// and HTML that would have been made from it.
TEST_F(FieldClipboardTest, StyledDataThatDoesNotUnpackGoesOnAlone) {
    QVAutoDataRef garbage;
    ASSERT_TRUE(QVDataCreateWithBytes("not styled", 10, garbage.Out()));
    ASSERT_TRUE(clipboard->AddStyledText(garbage));
    QVAutoDataRef rtf;
    EXPECT_FALSE(clipboard->CopyAsRTF(rtf.Out()));
    QVAutoStringRef html;
    EXPECT_FALSE(clipboard->CopyAsHTML(html.Out()));
}

}  // namespace
