// measureText through its routine: the object's font measured in each mode, the unicode form,
// an unknown mode, and, where a platform font system measures, the widths themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/exec/fonts.h"
#include "engine/objects/font.h"
#include "engine/platform/font_list.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

class MeasureTextTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        QVCard* card = AddCard(stack, "one");
        button = Place(card, new QVButton, "b");
        QVExecContext context;
        QVAutoStringRef face;
        Made(QVStringCreateWithCString("DejaVu Sans Mono", face.Out()));
        QVStringRef face_ref = face;
        button->SetTextFont(context, &face_ref);
        uint16_t size = 12;
        button->SetTextSize(context, &size);
        target.object = button;
    }
    // The routine's answer, or "(failed)" with the status and errors it left.
    std::string Measure(const char* text, const char* mode, bool unicode = false) {
        QVExecContext context;
        gQVExecErrors->Clear();
        QVAutoStringRef string, mode_string, measured;
        Made(QVStringCreateWithCString(text, string.Out()));
        if (mode != nullptr) Made(QVStringCreateWithCString(mode, mode_string.Out()));
        bool done =
            unicode ? QVFontsEvalMeasureUnicodeText(context, string, &target, mode_string,
                                                    measured.Out())
                    : QVFontsEvalMeasureText(context, string, &target, mode_string, measured.Out());
        if (!done) {
            QVAutoStringRef errors;
            EXPECT_TRUE(gQVExecErrors->CopyText(errors.Out()));
            return "(failed" + std::string(context.HasError() ? ", status" : "") +
                   (QVStringIsEmpty(errors) ? "" : ", raised") + ")";
        }
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(measured); ++i)
            out += char(QVStringGetCharAtIndex(measured, i));
        return out;
    }
    // What the modes should give for a width in the button's font.
    std::string Expected(const char* mode, int32_t width) {
        // The button holds no font; measuring resolves one for the call.
        EXPECT_TRUE(button->EnsureFont(false));
        QVFont* font = button->GetFont();
        int32_t ascent = int32_t(QVFontGetAscent(font));
        int32_t height = int32_t(QVFontGetAscent(font) + QVFontGetDescent(font));
        button->ReleaseFont();
        std::string w = std::to_string(width);
        if (std::string(mode) == "size") return w + "," + std::to_string(height);
        if (std::string(mode) == "bounds")
            return "0," + std::to_string(-ascent) + "," + w + "," + std::to_string(height - ascent);
        return w;
    }
    QVButton* button = nullptr;
    QVObjectRef target;
};

TEST_F(MeasureTextTest, ModesAndFailures) {
    int32_t width = std::stoi(Measure("mmmm", nullptr));
    EXPECT_GE(width, 0);
    struct Case {
        const char* text;
        const char* mode;
        std::string measured;
    };
    const Case cases[] = {
        {"mmmm", "width", std::to_string(width)},
        {"mmmm", "WIDTH", std::to_string(width)},
        {"mmmm", "size", Expected("size", width)},
        {"mmmm", "Bounds", Expected("bounds", width)},
        {"", nullptr, "0"},
        {"", "size", Expected("size", 0)},
        // Any other mode fails the statement without a code of its own.
        {"mmmm", "height", "(failed, status)"},
        {"mmmm", "", "(failed, status)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Measure(c.text, c.mode), c.measured) << c.text << " " << (c.mode ? c.mode : "-");
    // The unicode form reads UTF-16 in host order: "mm" as four bytes.
    const char16_t units[] = u"mm";
    std::string bytes(reinterpret_cast<const char*>(units), 4);
    QVExecContext context;
    QVAutoStringRef data, measured;
    Made(QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingNative, false,
                                 data.Out()));
    ASSERT_TRUE(QVFontsEvalMeasureUnicodeText(context, data, &target, nullptr, measured.Out()));
    EXPECT_TRUE(
        QVStringIsEqualTo(measured, QVSTR(Measure("mm", nullptr).c_str()), kQVStringCompareExact));
}

TEST_F(MeasureTextTest, WidthsOfAMeasuringFontSystem) {
    if (Measure("m", nullptr) == "0")
        GTEST_SKIP() << "text measures 0 without a platform font system";
    ASSERT_TRUE(button->EnsureFont(false));
    float m =
        QVFontMeasureTextFloat(button->GetFont(), QVSTR("m"), QVGAffineTransformMakeIdentity());
    button->ReleaseFont();
    // Every character of the monospaced face advances alike, and the chunks of a long text add
    // up to its characters' advances (rounded down, so within one pixel).
    EXPECT_EQ(Measure("mmmm", nullptr), Measure("iiii", nullptr));
    EXPECT_NEAR(std::stoi(Measure("mmmm", nullptr)), 4 * m, 1);
    std::string hundred(100, 'm');
    EXPECT_NEAR(std::stoi(Measure(hundred.c_str(), nullptr)), 100 * m, 1);
    EXPECT_EQ(Measure("mmmm", "bounds"), Expected("bounds", std::stoi(Measure("mmmm", nullptr))));
    // A proportional face gives "m" more room than "i".
    QVExecContext context;
    QVStringRef sans = QVSTR("DejaVu Sans");
    button->SetTextFont(context, &sans);
    EXPECT_GT(std::stoi(Measure("mmmm", nullptr)), std::stoi(Measure("iiii", nullptr)));
}

#ifndef _WIN32
// The tables of a TrueType file that fix a face's metrics in the platform font layer.
struct FaceTables {
    uint32_t units_per_em = 0;
    uint32_t win_ascent = 0;
    uint32_t win_descent = 0;
    uint32_t first_advance = 0;  // of the first horizontal metric
};

bool ReadFaceTables(const char* path, FaceTables& r_tables) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return uint32_t(bytes[at] << 8 | bytes[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (bytes.size() < 12) return false;
    size_t head = 0, os2 = 0, hmtx = 0;
    for (uint32_t i = 0, count = u16(4); i < count && 28 + 16 * i <= bytes.size(); ++i) {
        size_t record = 12 + 16 * i;
        std::string tag(bytes.begin() + record, bytes.begin() + record + 4);
        size_t offset = u32(record + 8);
        if (tag == "head") head = offset;
        if (tag == "OS/2") os2 = offset;
        if (tag == "hmtx") hmtx = offset;
    }
    if (head == 0 || os2 == 0 || hmtx == 0 || os2 + 78 > bytes.size()) return false;
    r_tables = FaceTables{u16(head + 18), u16(os2 + 74), u16(os2 + 76), u16(hmtx)};
    return true;
}

// Exact widths and metrics of DejaVu Sans Mono, worked out from its own tables as the platform
// font layer makes them: the metrics from the cell height of the size over the Windows ascent
// and descent, the internal leading shared out as the font list does; every advance the same at
// the size in pixels per em, unhinted, as the Windows text layout measures (under Wine 100 "m"
// at 10 points measure 602 pixels there too).
TEST_F(MeasureTextTest, ExactWidthsOfAMonospacedFace) {
    if (Measure("m", nullptr) == "0")
        GTEST_SKIP() << "text measures 0 without a platform font system";
    FaceTables face;
    if (!ReadFaceTables("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", face))
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    for (uint16_t size : {uint16_t(10), uint16_t(12), uint16_t(24)}) {
        SCOPED_TRACE(size);
        QVExecContext context;
        button->SetTextSize(context, &size);
        int32_t cell = QVFontListCellHeight(size);
        double scale = double(cell) / (face.win_ascent + face.win_descent);
        int32_t ascent = int32_t(std::lround(face.win_ascent * scale));
        int32_t internal = cell - int32_t(std::lround(face.units_per_em * scale));
        QVPlatformFont metrics{};
        QVFontListSetMetrics(metrics, ascent, cell - ascent, internal, 0, 0);
        double advance = face.first_advance * double(size) / face.units_per_em;
        for (uint32_t count : {1u, 4u, 100u}) {
            std::string text(count, 'm');
            int32_t width = std::stoi(Measure(text.c_str(), nullptr));
            // Shapers keep advances to a 64th of a pixel.
            EXPECT_NEAR(width, count * advance, 1 + count / 64.0) << count;
            EXPECT_EQ(Measure(text.c_str(), nullptr),
                      Measure(std::string(count, 'i').c_str(), nullptr));
            std::string w = std::to_string(width);
            EXPECT_EQ(Measure(text.c_str(), "size"),
                      w + "," + std::to_string(int32_t(metrics.ascent + metrics.descent)));
            EXPECT_EQ(Measure(text.c_str(), "bounds"),
                      "0," + std::to_string(-int32_t(metrics.ascent)) + "," + w + "," +
                          std::to_string(int32_t(metrics.descent)));
        }
    }
}
#endif

}  // namespace
