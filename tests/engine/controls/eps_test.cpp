// EPS objects: the box, preview and pages read from the text, the sizes and scales for the
// display's resolution, the placeholder drawing, the mouse, and the record of each version.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/controls/eps.h"
#include "engine/controls/image.h"
#include "engine/images/context.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/object_kinds.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Drives the EPS object through its own import, sizing, drawing, mouse and record code, and
// compares the results with hand-worked values. PostScript is mostly built in memory and read
// through Import, which sets the box, pages and kept text that the later steps depend on. Sizes
// also depend on the display in place when an object is made, so tests about resolution swap the
// global display for a scope. Records are saved for several versions, loaded back, then cut short
// or altered to see that loading fails with a status.
void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

// Writes the number with its low byte first, as the DOS header needs: 30 becomes 1E 00 00 00. The
// zero bytes stay in the string because it is built a character at a time.
std::string Little32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A DOS binary file: the header, a preview holding a box of its own, then the PostScript
// (whose length may claim more than there is).
std::string DosBinary(const std::string& postscript, uint32_t claimed_length) {
    // The preview's box differs from the ones used in the PostScript, so a reader that looks in
    // the wrong part gives itself away with 0,0,1,1.
    std::string preview = "TIFF\n%%BoundingBox: 0 0 1 1\n";
    // The header takes 30 bytes: 4 of signature, six numbers of 4, and 2 at the end. The preview
    // follows it directly, so the PostScript starts at 30 plus the preview's 28 bytes, which is
    // 58.
    uint32_t offset = 30 + uint32_t(preview.size());
    std::string file = "\xC5\xD0\xD3\xC6" + Little32(offset) + Little32(claimed_length) +
                       Little32(0) + Little32(0) + Little32(30) +
                       Little32(uint32_t(preview.size())) + "\xFF\xFF";
    return file + preview + postscript;
}

// A display of 96 pixels an inch.
class InchDisplay : public QVDisplay {
public:
    // 254 mm is 10 inches, and 960 pixels over 10 inches gives the 96. With 72 points to an inch,
    // a pixel is then 0.75 points.
    uint16_t GetWidthMM() override { return 254; }
    uint16_t GetHeightMM() override { return 254; }
    uint16_t DeviceGetWidth() override { return 960; }
    uint16_t DeviceGetHeight() override { return 960; }
};

// Puts a display in place for its life, whatever a failed assertion skips.
class DisplayScope {
public:
    // Neither display is owned here: the one put in place must outlive the scope. Nested scopes
    // must end in the reverse order of their start, or an inner display would be put back after
    // its end.
    explicit DisplayScope(QVDisplay* display) : saved_(gQVDisplay) { gQVDisplay = display; }
    ~DisplayScope() { gQVDisplay = saved_; }
    // Copying is ruled out because a second scope would put the saved display back again at a time
    // of its own.
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    QVDisplay* saved_;
};

class EPSTest : public ControlTest {
protected:
    // Gives x, y, width and height, while the PostScript comment gives two corners: "10 20 110
    // 220" reads back as 10,20,100,200.
    std::string Box(const QVEPS& eps) {
        return std::to_string(eps.GetBoxX()) + "," + std::to_string(eps.GetBoxY()) + "," +
               std::to_string(eps.GetBoxWidth()) + "," + std::to_string(eps.GetBoxHeight());
    }
    std::string Size(const QVEPS& eps) {
        return std::to_string(eps.GetRect().width) + "x" + std::to_string(eps.GetRect().height);
    }
    // The text through Import from memory.
    bool Import(QVEPS& eps, const std::string& text, const char* name = "/tmp/dir/box.eps") {
        // The reader ends with this call, so what the tests read from the object afterwards can't
        // depend on it.
        MemoryReader in(text);
        return eps.Import(QVSTR(name), in.Get());
    }
};

TEST_F(EPSTest, TheTextGivesTheBoxPreviewAndPages) {
    struct Case {
        const char* what;
        std::string text;
        const char* box;
        // The text kept, or empty for the whole text.
        std::string kept;
        // Byte offsets of the page comments in the kept text. In the "pages" case the first
        // follows the 5 bytes of "%!PS\n", and the second comes 12 + 2 bytes later, at 19.
        std::vector<uint32_t> pages;
    };
    // The box expected when no usable one is found: missing, all zeros, too large or unreadable.
    // The cases keep a pointer into this string, so it must outlive them.
    const std::string letter = "0,0,612,792";
    // The box inside the preview must be passed over, and the whole section from %%BeginPreview to
    // %%EndPreview leaves the kept text. Without an end line nothing is cut, and the box inside
    // counts.
    const std::string with_preview =
        "%!PS\n%%BeginPreview: 1 1 1 1\n%%BoundingBox: 0 0 5 5\n%%EndPreview\n"
        "%%BoundingBox: 1 2 41 32\n";
    const std::string section = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n";
    // In the "fractions" case the size is worked out before the fraction is dropped: 50.2 - 1.7 =
    // 48.5 gives 48, where dropping first would give 50 - 1 = 49. When a DOS header claims 5000
    // bytes that aren't there, the file is kept whole and the preview's box is found first.
    const Case cases[] = {
        {"plain",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 220\n",
         "10,20,100,200",
         "",
         {}},
        {"caseless", "%!PS\n%%boundingbox:1 2 3 4", "1,2,2,2", "", {}},
        {"at the end",
         "%!PS\n%%BoundingBox: (atend)\nx\n%%BoundingBox: -5 -6 45 54\n",
         "-5,-6,50,60",
         "",
         {}},
        {"fractions", "%!PS\n%%BoundingBox: 0.5 1.7 100.9 50.2\n", "0,1,100,48", "", {}},
        {"zeros", "%!PS\n%%BoundingBox: 0 0 0 0\n", letter.c_str(), "", {}},
        {"too wide", "%!PS\n%%BoundingBox: 0 0 70000 10\n", letter.c_str(), "", {}},
        {"past every integer", "%!PS\n%%BoundingBox: -5 -6 4e52 10\n", letter.c_str(), "", {}},
        {"unreadable", "%!PS\n%%BoundingBox: 1 2 x 4\n", letter.c_str(), "", {}},
        {"three numbers", "%!PS\n%%BoundingBox: 1 2 3", letter.c_str(), "", {}},
        {"at the end cut short", "%!PS\n%%BoundingBox: (aten", letter.c_str(), "", {}},
        {"none", "%!PS\n", letter.c_str(), "", {}},
        {"preview", with_preview, "1,2,40,30", "%!PS\n%%BoundingBox: 1 2 41 32\n", {}},
        {"preview without end",
         "%!PS\n%%BeginPreview: 1\n%%BoundingBox: 0 0 5 6\n",
         "0,0,5,6",
         "",
         {}},
        {"pages", "%!PS\n%%Page: 1 1\nA\n%%PAGE: 2 2\n", letter.c_str(), "", {5, 19}},
        {"dos binary", DosBinary(section, uint32_t(section.size())), "0,0,200,100", section, {}},
        {"dos binary beyond the data", DosBinary(section, 5000), "0,0,1,1", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVEPS eps;
        ASSERT_TRUE(Import(eps, c.text));
        EXPECT_EQ(Box(eps), c.box);
        std::string kept = c.kept.empty() ? c.text : c.kept;
        // Built with the size, because the kept text may hold zero bytes, as a DOS file kept whole
        // does.
        EXPECT_EQ(std::string(eps.GetPostScript(), eps.GetSize()), kept);
        // A zero byte follows the text but isn't counted in its size.
        EXPECT_EQ(eps.GetPostScript()[eps.GetSize()], 0);
        std::vector<uint32_t> pages;
        for (uint32_t i = 0; i < eps.GetPageCount(); ++i)
            pages.push_back(eps.GetPageOffset(i));
        EXPECT_EQ(pages, c.pages);
    }
}

// Files Ghostscript wrote: a rectangle's box is its corners, a circle's the square about it.
TEST_F(EPSTest, FilesFromGhostscriptGiveTheirBoxes) {
#if defined(ZQ_GHOSTSCRIPT_EPS_DIR)
    struct Case {
        const char* file;
        const char* box;
        const char* size;
    };
    // The sizes are half the box plus a border of 2 on each side: 200 / 2 + 4 = 104 and 150 / 2 +
    // 4 = 79.
    const Case cases[] = {
        {"rectangle.eps", "100,200,200,150", "104x79"},
        {"circle.eps", "56,146,500,500", "254x254"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(ZQ_GHOSTSCRIPT_EPS_DIR) + "/" + c.file;
        QVAutoStringRef name;
        ASSERT_TRUE(QVStringCreateWithCString(path.c_str(), name.Out()));
        QVIOHandle* file = QVIOOpenFile(name, kQVOpenModeRead, true, false, 0);
        ASSERT_NE(file, nullptr);
        QVEPS eps;
        // The result is held in a variable so that the file is closed before an assertion can
        // leave the test.
        bool imported = eps.Import(name, file);
        file->Close();
        ASSERT_TRUE(imported);
        EXPECT_EQ(Box(eps), c.box);
        EXPECT_EQ(Size(eps), c.size);
        EXPECT_TRUE(QVStringIsEqualTo(QVNameGetString(eps.GetName()), QVSTR(c.file),
                                      kQVStringCompareExact));
        // Must hold before the next line asks for page 0.
        ASSERT_EQ(eps.GetPageCount(), 1);
        // The page offset points at the start of the comment line itself, not at the text after
        // it.
        EXPECT_EQ(std::string(eps.GetPostScript() + eps.GetPageOffset(0), 8), "%%Page: ");
    }
#else
    GTEST_SKIP() << "Ghostscript was not found when this was built";
#endif
}

TEST_F(EPSTest, SizesFollowTheBoxScalesAndResolution) {
    // A display that gives no size, as the neutral one: one point a pixel; the border of 2 on
    // each side.
    QVDisplay sizeless;
    DisplayScope sizeless_scope(&sizeless);
    QVEPS fresh;
    // An object with nothing imported takes the letter box at half scale: 612 / 2 + 4 = 310 and
    // 792 / 2 + 4 = 400.
    EXPECT_EQ(Size(fresh), "310x400");
    QVEPS eps;
    ASSERT_TRUE(Import(eps, "%!PS\n%%BoundingBox: 0 0 200 100\n"));
    EXPECT_TRUE(
        QVStringIsEqualTo(QVNameGetString(eps.GetName()), QVSTR("box.eps"), kQVStringCompareExact));
    EXPECT_EQ(Size(eps), "104x54");
    QVEPS unnamed_path;
    // A path without a slash is used whole as the name.
    ASSERT_TRUE(Import(unnamed_path, "%!PS\n", "plain.eps"));
    EXPECT_TRUE(QVStringIsEqualTo(QVNameGetString(unnamed_path.GetName()), QVSTR("plain.eps"),
                                  kQVStringCompareExact));

    // A new size changes the scales: one for both, fitting the side that fills first.
    eps.SetRect({0, 0, 204, 54});
    EXPECT_DOUBLE_EQ(eps.GetXScale(), 0.5);
    EXPECT_DOUBLE_EQ(eps.GetYScale(), 0.5);
    eps.SetRect({0, 0, 104, 104});
    EXPECT_DOUBLE_EQ(eps.GetXScale(), 0.5);
    // With this flag the sides no longer share a scale: the last size below gives 400 / 200 = 2
    // across and 50 / 100 = 0.5 down.
    eps.SetFlags(true, kQVEPSFlagIndependentScales);
    eps.SetRect({0, 0, 404, 204});
    EXPECT_DOUBLE_EQ(eps.GetXScale(), 2);
    EXPECT_DOUBLE_EQ(eps.GetYScale(), 2);
    eps.SetRect({0, 0, 404, 54});
    EXPECT_DOUBLE_EQ(eps.GetXScale(), 2);
    EXPECT_DOUBLE_EQ(eps.GetYScale(), 0.5);

    // 96 pixels an inch: 0.75 points a pixel.
    InchDisplay inch;
    // Optional, so that the scope can be ended halfway through the test, which puts the sizeless
    // display back.
    std::optional<DisplayScope> inch_scope(&inch);
    QVEPS windows;
    inch_scope.reset();
    // Still 0.75 although the display has gone: the value is shared by the class and was taken
    // when the object above was made. The import below uses it too.
    EXPECT_DOUBLE_EQ(QVEPS::GetPointsPerPixelX(), 0.75);
    EXPECT_EQ(Size(windows), "412x532");
    // Without a border the 4 pixels go: 612 × 0.5 / 0.75 = 408, where the bordered object had 412.
    windows.SetFlags(false, kQVObjectFlagShowBorder);
    ASSERT_TRUE(Import(windows, "%!PS\n"));
    EXPECT_EQ(Size(windows), "408x528");
    // Making another object under the sizeless display is what brings the shared value back to 1.
    QVEPS back;
    EXPECT_DOUBLE_EQ(QVEPS::GetPointsPerPixelX(), 1);
}

TEST_F(EPSTest, ThePlaceholderIsDrawn) {
    auto* eps = Add<QVEPS>("E", {10, 20, 100, 50});
    std::vector<std::string> lines;
    {
        // The context passes its calls to RecordCall as lines of text, so the drawing is checked
        // without any pixels.
        QVContext context(RecordCall, &lines);
        eps->Draw(context, eps->GetRect(), false, false);
    }
    // Captures the lines by reference, so the same helper serves the second drawing after they are
    // cleared.
    auto has = [&](const std::string& part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    // Opaque with a three-D border of 2: the back colour inside the border.
    EXPECT_TRUE(has("FillRect 12,22,96,46"));
    EXPECT_FALSE(has("DrawSegments"));
    lines.clear();
    // While being resized, the object draws two dashed segments, which were absent above. Taking
    // the opaque flag away removes the fill as well.
    eps->SetStateFlags(true, kQVControlStateResizing);
    eps->SetFlags(false, kQVObjectFlagOpaque);
    {
        QVContext context(RecordCall, &lines);
        eps->Draw(context, eps->GetRect(), false, false);
    }
    eps->SetStateFlags(false, kQVControlStateResizing);
    EXPECT_FALSE(has("FillRect 12,22,96,46"));
    EXPECT_TRUE(has("SetDashes 0 4,4"));
    EXPECT_TRUE(has("DrawSegments 2"));
}

TEST_F(EPSTest, TheMouseByTool) {
    auto* eps = Add<QVEPS>("E", {10, 10, 100, 50});
    card->Open();
    // Returns the mouse messages since the last call and empties the log, so each check sees its
    // own step alone.
    auto sent = [&] {
        std::vector<std::string> messages;
        for (const std::string& line : log)
            if (line.find("mouse") != std::string::npos) messages.push_back(line);
        log.clear();
        return messages;
    };
    // Drops whatever opening the card logged.
    log.clear();
    // MouseDown takes a button but no position, so the pointer is moved inside the object first.
    EXPECT_TRUE(eps->MouseMove(20, 20));
    EXPECT_TRUE(eps->MouseDown(1));
    // A second press while the button is down is turned down and sends no message; the same goes
    // for a second release below.
    EXPECT_FALSE(eps->MouseDown(1));
    EXPECT_TRUE(eps->MouseUp(1, false));
    EXPECT_FALSE(eps->MouseUp(1, false));
    EXPECT_EQ(sent(), (std::vector<std::string>{"E:mouseDown 1", "E:mouseUp 1"}));
    EXPECT_TRUE(eps->MouseDown(3));
    // With true as the second argument the release is sent as mouseRelease instead of mouseUp.
    EXPECT_TRUE(eps->MouseUp(3, true));
    EXPECT_EQ(sent(), (std::vector<std::string>{"E:mouseDown 3", "E:mouseRelease 3"}));
    UseTool(kQVToolHelp);
    // Under the help tool the object takes the click, as the true result shows, but sends nothing
    // to the script.
    EXPECT_TRUE(eps->MouseDown(1));
    EXPECT_TRUE(eps->MouseUp(1, false));
    EXPECT_EQ(sent(), (std::vector<std::string>{}));
    UseTool(kQVToolButton);
    // Under the button tool, both the press and the release are left untaken.
    EXPECT_FALSE(eps->MouseDown(1));
    EXPECT_FALSE(eps->MouseUp(1, false));
}

TEST_F(EPSTest, RecordsOfEveryVersionAreReadBack) {
    auto* eps = Add<QVEPS>("E", {10, 10, 100, 50});
    ASSERT_TRUE(Import(*eps, "%!PS\n%%BoundingBox: 3 4 203 104\n%%Page: 1 1\n%%Page: 2 2\n"));
    eps->SetRect({10, 10, 404, 54});
    eps->SetFlags(true, kQVEPSFlagIndependentScales);
    // The size was set while the scales were still tied, so they are worked out again once the
    // flag is on. At one point a pixel that gives 400 / 200 = 2 and 50 / 100 = 0.5.
    eps->ResizeScales();
    // The preview each case copies; the object owns its copy.
    auto* preview = new QVImage;
    preview->ApplyRect({0, 0, 8, 8});
    // The flag and the preview are put on the object before saving, while the page count is what
    // loading must give. Version 1300 gives 0 although the object has two pages, so its record
    // doesn't carry them.
    struct Case {
        uint32_t version;
        bool independent;
        bool preview;
        uint16_t pages;
    };
    const Case cases[] = {
        {1300, false, false, 0},
        {1301, true, false, 2},
        {2700, true, true, 2},
        {8100, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        eps->SetFlags(c.independent, kQVEPSFlagIndependentScales);
        eps->ResizeScales();
        // Each case hands over a new copy, or null to take away the preview left by the case
        // before.
        eps->SetPreview(c.preview ? new QVImage(*preview) : nullptr);
        MemoryWriter out;
        QVStackWriteState writing;
        ASSERT_EQ(eps->Save(out.Get(), 0, false, c.version, writing), kQVIOStatusOk);
        std::string bytes = out.Bytes();
        ASSERT_EQ(uint8_t(bytes[0]), kQVRecordTagEPS);
        // The loader is given the tag as an argument, so the byte holding it is taken off the
        // front.
        bytes = bytes.substr(1);
        {
            MemoryReader in(bytes + std::string(1, '\0'));
            QVStackReadState reading;
            QVControl* control = nullptr;
            ASSERT_EQ(
                QVObjectRecordLoadControl(kQVRecordTagEPS, in.Get(), c.version, reading, control),
                kQVIOStatusOk);
            ASSERT_NE(control, nullptr);
            // Checked before the cast below, which doesn't check the type itself.
            ASSERT_EQ(control->GetType(), uint32_t(kQVObjectKindEPS));
            auto* read = static_cast<QVEPS*>(control);
            EXPECT_EQ(std::string(read->GetPostScript(), read->GetSize()),
                      std::string(eps->GetPostScript(), eps->GetSize()));
            EXPECT_EQ(Box(*read), "3,4,200,100");
            // Scales go through 65535ths.
            EXPECT_NEAR(read->GetXScale(), eps->GetXScale(), 1.0 / 65535);
            EXPECT_NEAR(read->GetYScale(), eps->GetYScale(), 1.0 / 65535);
            EXPECT_EQ(read->GetPageCount(), c.pages);
            if (c.pages != 0) {
                EXPECT_EQ(read->GetPageOffset(1), eps->GetPageOffset(1));
            }
            EXPECT_EQ(read->GetPreview() != nullptr, c.preview);
            if (c.preview) {
                // The loaded preview must belong to the new object and not to the one that was
                // saved.
                EXPECT_EQ(read->GetPreview()->GetOwner(), read);
            }
            // A copy keeps it all.
            QVEPS copy(*read);
            EXPECT_EQ(std::string(copy.GetPostScript(), copy.GetSize()),
                      std::string(eps->GetPostScript(), eps->GetSize()));
            EXPECT_EQ(copy.GetPageCount(), c.pages);
            EXPECT_EQ(copy.GetPreview() != nullptr, c.preview);
            delete control;
        }
        // Cuts the record to nothing, to a third, to a half and to all but its last byte. Loading
        // must report a failure for each one.
        for (size_t cut : {size_t(0), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            SCOPED_TRACE(cut);
            MemoryReader in(bytes.substr(0, cut));
            QVStackReadState reading;
            QVControl* control = nullptr;
            EXPECT_NE(
                QVObjectRecordLoadControl(kQVRecordTagEPS, in.Get(), c.version, reading, control),
                kQVIOStatusOk);
            // A failed load may leave this null or pointing at an object; delete takes either.
            delete control;
        }
    }
    delete preview;
}

// A size beyond what the record holds fails before anything that large is made; a scale too
// large for 32 bits is kept at the largest.
TEST_F(EPSTest, RecordsWithImpossibleFieldsFail) {
    auto* eps = Add<QVEPS>("E", {10, 10, 100, 50});
    ASSERT_TRUE(Import(*eps, "%!PS\n%%BoundingBox: 0 0 1 1\n"));
    MemoryWriter out;
    QVStackWriteState writing;
    ASSERT_EQ(eps->Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk);
    std::string bytes = out.Bytes().substr(1);
    // Finds the text inside the record so that the four bytes before it, which hold its length,
    // can be overwritten whatever fields come earlier.
    size_t at = bytes.find("%!PS\n%%");
    ASSERT_NE(at, std::string::npos);
    // Keeps at - 4 from wrapping round below zero.
    ASSERT_GE(at, 4u);
    std::string huge = bytes;
    // The length of 4 is passed along with the bytes, and in either byte order the number is far
    // larger than the record.
    huge.replace(at - 4, 4, std::string("\xFF\xFF\xFF\xF0", 4));
    MemoryReader in(huge);
    QVStackReadState reading;
    QVControl* control = nullptr;
    EXPECT_NE(QVObjectRecordLoadControl(kQVRecordTagEPS, in.Get(), 8100, reading, control),
              kQVIOStatusOk);
    delete control;

    eps->SetFlags(true, kQVEPSFlagIndependentScales);
    // A box 1 point wide stretched to 60000 pixels gives a scale of 59996 at one point a pixel.
    // Times 65535 that is about 3.9 thousand million, past the 2147483647 a signed 32-bit number
    // can hold.
    eps->SetRect({0, 0, 60000, 1});
    // Makes sure the case really overflows; otherwise the check at the end would say nothing about
    // the limit.
    ASSERT_GT(eps->GetXScale() * 65535, 2147483647.0);
    MemoryWriter big;
    ASSERT_EQ(eps->Save(big.Get(), 0, false, 8100, writing), kQVIOStatusOk);
    MemoryReader back(big.Bytes().substr(1) + std::string(1, '\0'));
    // The old pointer was deleted above, so it is cleared before being passed to the loader again.
    control = nullptr;
    ASSERT_EQ(QVObjectRecordLoadControl(kQVRecordTagEPS, back.Get(), 8100, reading, control),
              kQVIOStatusOk);
    // The largest stored number over 65535 is about 32768.5, so that is what comes back in place
    // of 59996.
    EXPECT_NEAR(static_cast<QVEPS*>(control)->GetXScale(), 2147483647.0 / 65535, 1e-6);
    delete control;
}

}  // namespace
