// The colour palette control: its grid at each display depth, the cell a press picks over the
// full rectangle, the frame of the selected colour, its messages, and its record read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/color_palette.h"
#include "engine/images/context.h"
#include "engine/objects/custom_properties.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/script/object_kinds.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

class ColorPaletteTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        palette = Add<QVColorPalette>("P", {10, 10, 160, 160});
        card->Open();
        log.clear();
    }
    std::vector<std::string> Draw() {
        std::vector<std::string> lines;
        QVContext context(RecordCall, &lines);
        palette->Draw(context, palette->GetRect(), false, false);
        return lines;
    }

    Recorded<QVColorPalette>* palette = nullptr;
};

// The grid by depth; the cells share the inside out to its last pixel, and a press picks by the
// full rectangle, border included.
TEST(ColorPaletteGridTest, CellsByDepth) {
    struct Case {
        uint32_t depth;
        uint32_t columns;
        uint32_t rows;
        // A press at (60, 30) on {0, 0, 100, 50}.
        uint32_t entry;
    } cases[] = {
        {1, 2, 1, 1},  {2, 2, 2, 3},     {4, 4, 4, 10},
        {6, 8, 8, 36}, {8, 16, 16, 153}, {32, 16, 16, 153},
    };
    const QVRectangle full{0, 0, 100, 50};
    const QVRectangle inside{2, 2, 96, 46};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        QVColorPaletteGrid grid = QVColorPaletteGridOfDepth(c.depth);
        ASSERT_EQ(grid.columns, c.columns);
        ASSERT_EQ(grid.rows, c.rows);
        for (uint32_t i = 0; i < grid.rows; ++i) {
            int32_t x = inside.x;
            for (uint32_t j = 0; j < grid.columns; ++j) {
                QVRectangle cell = QVColorPaletteCellRect(inside, grid, i, j);
                EXPECT_EQ(cell.x, x) << i << "," << j;
                EXPECT_EQ(cell.y, QVColorPaletteCellRect(inside, grid, i, 0).y);
                x += cell.width;
            }
            EXPECT_EQ(x, inside.x + inside.width) << "row " << i;
        }
        QVRectangle last = QVColorPaletteCellRect(inside, grid, grid.rows - 1, grid.columns - 1);
        EXPECT_EQ(last.y + last.height, inside.y + inside.height);

        uint32_t entry = 0;
        ASSERT_TRUE(QVColorPaletteEntryAt(full, grid, 60, 30, entry));
        EXPECT_EQ(entry, c.entry);
        // The border's pixels pick the cells next to them.
        ASSERT_TRUE(QVColorPaletteEntryAt(full, grid, 0, 0, entry));
        EXPECT_EQ(entry, 0u);
        ASSERT_TRUE(QVColorPaletteEntryAt(full, grid, 99, 49, entry));
        EXPECT_EQ(entry, c.columns * c.rows - 1);
        EXPECT_FALSE(QVColorPaletteEntryAt(full, grid, 100, 10, entry));
        EXPECT_FALSE(QVColorPaletteEntryAt(full, grid, 10, -1, entry));
    }
    uint32_t entry = 0;
    EXPECT_FALSE(QVColorPaletteEntryAt({5, 5, 0, 0}, QVColorPaletteGridOfDepth(32), 5, 5, entry));
}

// A press in browse picks the colour under the last point, the border counting, and sends
// "mouseDown"; the release sends "mouseUp" even outside. The other buttons only send.
TEST_F(ColorPaletteTest, APressPicksTheColourAndSendsItsMessages) {
    struct Case {
        int16_t x, y;
        uint16_t button;
        bool outside;
        uint32_t selected;
        std::vector<std::string> messages;
    } cases[] = {
        // Entry 8 of the 16 x 16 grid.
        {90, 10, 1, false, 0xFFC0DCC0, {"P:mouseDown 1", "P:mouseUp 1"}},
        // On the border at the bottom left: entry 240, a grey of 16 + 12 x 14.
        {10, 169, 1, true, 0xFFB8B8B8, {"P:mouseDown 1", "P:mouseUp 1"}},
        {90, 10, 3, false, 0xFFB8B8B8, {"P:mouseDown 3", "P:mouseUp 3"}},
        {90, 10, 2, true, 0xFFB8B8B8, {"P:mouseDown 2", "P:mouseUp 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.button));
        log.clear();
        EXPECT_TRUE(palette->MouseMove(c.x, c.y));
        EXPECT_TRUE(palette->MouseDown(c.button));
        // A second press before the release is not the palette's.
        EXPECT_FALSE(palette->MouseDown(c.button));
        EXPECT_EQ(palette->GetSelectedColor(), c.selected);
        if (c.outside) {
            EXPECT_TRUE(palette->MouseMove(300, 300));
        }
        EXPECT_TRUE(palette->MouseUp(c.button, c.outside));
        EXPECT_FALSE(palette->MouseUp(c.button, c.outside));
        std::vector<std::string> sent;
        for (const std::string& line : log)
            if (line.find("mouseDown") != std::string::npos ||
                line.find("mouseUp") != std::string::npos ||
                line.find("mouseRelease") != std::string::npos)
                sent.push_back(line);
        EXPECT_EQ(sent, c.messages);
    }
    // Not pressed, the point outside is not the palette's.
    EXPECT_FALSE(palette->MouseMove(300, 300));
    // A copy starts with no colour chosen.
    QVColorPalette copy(*palette);
    EXPECT_EQ(copy.GetSelectedColor(), 0u);
}

// Every cell is filled inside the border; the chosen one gets a frame.
TEST_F(ColorPaletteTest, TheSelectedCellIsFramed) {
    palette->SetFlags(false, kQVObjectFlagShowBorder);
    std::vector<std::string> plain = Draw();
    auto fills = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.compare(0, 9, "FillRect ") == 0;
        });
    };
    EXPECT_EQ(fills(plain), 256);
    // Cell 8 of the first row inside the border of 2: x = 12 + 156 x 8 / 16, width 9.
    QVRectangle cell =
        QVColorPaletteCellRect({12, 12, 156, 156}, QVColorPaletteGridOfDepth(32), 0, 8);
    EXPECT_EQ(RectText(cell), "90,12,9,9");
    EXPECT_NE(std::find(plain.begin(), plain.end(), "FillRect 90,12,9,9"), plain.end());

    ASSERT_TRUE(palette->MouseMove(90, 10));
    ASSERT_TRUE(palette->MouseDown(1));
    ASSERT_TRUE(palette->MouseUp(1, false));
    std::vector<std::string> framed = Draw();
    EXPECT_GT(framed.size(), plain.size());
}

TEST_F(ColorPaletteTest, ItCountsAsAPaletteAndAsAControl) {
    struct Case {
        uint32_t kind;
        uint32_t counted;
    } cases[] = {
        {kQVObjectKindColorPalette, 1},
        {kQVObjectKindAnyControl, 1},
        {kQVObjectKindButton, 0},
    };
    for (const Case& c : cases) {
        uint32_t counter = 0;
        EXPECT_TRUE(palette->CountOfType(c.kind, palette, counter));
        EXPECT_EQ(counter, c.counted) << c.kind;
    }
    uint32_t counter = 0;
    EXPECT_FALSE(palette->CountOfType(kQVObjectKindColorPalette, nullptr, counter));
}

// Tag 17 with the common record and the property sets: read back through the registry; a
// short record is refused.
TEST_F(ColorPaletteTest, TheRecordIsReadBackAndATruncatedOneRefused) {
    QVCustomPropertySet* set = nullptr;
    ASSERT_TRUE(palette->FindOrCreateCustomPropertySet(QVNAME("s"), false, set));
    ASSERT_TRUE(QVCustomPropertySetStore(set, true, QVNAME("a"), QVSTR("1")));
    ASSERT_TRUE(palette->MouseMove(90, 10));
    ASSERT_TRUE(palette->MouseDown(1));
    ASSERT_TRUE(palette->MouseUp(1, false));
    MemoryWriter out;
    QVStackWriteState writing;
    ASSERT_EQ(palette->Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk);
    std::string bytes = out.Bytes();
    ASSERT_EQ(uint8_t(bytes[0]), kQVRecordTagColorPalette);
    bytes = bytes.substr(1);
    {
        MemoryReader in(bytes + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagColorPalette, in.Get(), 8100, reading, control),
            kQVIOStatusOk);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), uint32_t(kQVObjectKindColorPalette));
        EXPECT_STREQ(control->GetTypeName(), "colorPalette");
        EXPECT_EQ(RectText(control->GetRect()), "10,10,160,160");
        EXPECT_EQ(control->GetId(), palette->GetId());
        QVCustomPropertySet* read_set = nullptr;
        ASSERT_TRUE(control->FindCustomPropertySet(QVNAME("s"), false, read_set));
        ASSERT_NE(read_set, nullptr);
        QVValueRef value = nullptr;
        ASSERT_TRUE(QVCustomPropertySetFetch(read_set, true, QVNAME("a"), value));
        EXPECT_TRUE(
            QVStringIsEqualTo(static_cast<QVStringRef>(value), QVSTR("1"), kQVStringCompareExact));
        QVValueRelease(value);
        // The colour chosen is not kept.
        EXPECT_EQ(static_cast<QVColorPalette*>(control)->GetSelectedColor(), 0u);
        delete control;
    }
    for (size_t cut : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        MemoryReader in(bytes.substr(0, cut));
        QVStackReadState reading;
        QVControl* control = nullptr;
        EXPECT_NE(
            QVObjectRecordLoadControl(kQVRecordTagColorPalette, in.Get(), 8100, reading, control),
            kQVIOStatusOk);
        delete control;
    }
}

}  // namespace
