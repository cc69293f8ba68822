// The Windows printer over a spooler of the test's own: the driver settings it adopts and sends
// back, the settings blob, the dialogs' questions and what their answers change, the job's
// pages and the device calls a card's marks become.
#include "engine/media/printing/windows_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/images/pattern.h"
#include "engine/images/shape_path.h"
#include "engine/media/printing/windows_printer_settings.h"
#include "engine/objects/globals.h"
#include "engine/objects/tagged_records.h"
#include "engine/script/exec_context.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

// Reads a little-endian 16-bit field out of a settings blob, so bytes 0x34 0x12 give 0x1234. There
// is no bounds check: the caller must pass an offset with at least two bytes left.
uint16_t Get16(const std::vector<uint8_t>& mode, uint32_t at) {
    return uint16_t(mode[at] | mode[at + 1] << 8);
}

// The low half comes first. The high half is widened to 32 bits before the shift, so a set top bit
// does not pass through a signed int.
uint32_t Get32(const std::vector<uint8_t>& mode, uint32_t at) {
    return Get16(mode, at) | uint32_t(Get16(mode, at + 2)) << 16;
}

// The inverse of Get16. Bits above the lower sixteen are dropped, which lets callers pass plain
// integers.
void Put16(std::vector<uint8_t>& mode, uint32_t at, uint32_t value) {
    mode[at] = uint8_t(value);
    mode[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& mode, uint32_t at, uint32_t value) {
    Put16(mode, at, value & 0xFFFF);
    Put16(mode, at + 2, value >> 16);
}

// A PostScript driver's settings as Wine's makes them: 220 bytes and 8 private ones, A4.
std::vector<uint8_t> DriverDefaults() {
    // The vector starts zeroed, so each field not written below reads as 0. That includes the
    // paper width and length, whose flags are also left out of the fields mask.
    std::vector<uint8_t> mode(228);
    // 220 public bytes and 8 private ones must add up to the vector's 228. The blob tests rely on
    // this sum, and one of them breaks it on purpose.
    Put16(mode, kQVDevModeSizeOffset, 220);
    Put16(mode, kQVDevModeExtraOffset, 8);
    Put32(mode, kQVDevModeFields,
          kQVDevModeHasOrientation | kQVDevModeHasPaperSize | kQVDevModeHasScale |
              kQVDevModeHasCopies | kQVDevModeHasColor | kQVDevModeHasDuplex);
    Put16(mode, kQVDevModeOrientation, 1);
    Put16(mode, kQVDevModePaperSize, 9);
    Put16(mode, kQVDevModeScale, 100);
    Put16(mode, kQVDevModeCopies, 1);
    Put16(mode, kQVDevModeColor, 2);
    Put16(mode, kQVDevModeDuplex, 1);
    // A different value in each private byte shows whether the tail is carried unchanged. The sum
    // wraps to a byte: 0xD0 + 220 is 428, stored as 172, and the last one, for index 227, is 179.
    for (size_t i = 220; i < 228; ++i)
        mode[i] = uint8_t(0xD0 + i);
    return mode;
}

// A device that writes each call down as text. Steps of the job go to the shared log, where they
// mix in order with the spooler's own entries, and marks go to the device's own drawing_ string.
// Tests can so compare a job's sequence and a drawing separately.
class FakeDC : public QVSpoolerDC {
public:
    // Keeps a reference to the caller's string. The string must outlive the device, because the
    // destructor still appends to it.
    explicit FakeDC(std::string& log) : log_(log) {}
    ~FakeDC() override { log_ += "deleteDC "; }
    // The numbers agree with FakeSpooler::DeviceMetrics, so a mapping worked out from either
    // source comes out the same: an offset of 50 by 60 pixels at 300 to the inch.
    QVSpoolerMetrics GetMetrics() override { return {50, 60, 2380, 3388, 300, 300}; }
    int32_t StartDocument(const std::u16string& title, const std::u16string& output) override {
        log_ += "startDoc(" + Plain(title) + "," + Plain(output) + ") ";
        return start_doc;
    }
    int32_t StartPage() override {
        log_ += "startPage ";
        return start_page;
    }
    int32_t EndPage() override {
        log_ += "endPage ";
        return end_page;
    }
    int32_t EndDocument() override {
        log_ += "endDoc ";
        return end_doc;
    }
    void AbortDocument() override { log_ += "abort "; }
    // Goes to the job log and not to drawing_, since the place of a card on the page belongs to
    // the job's sequence. The window's four numbers stand before the semicolon, the viewport's
    // four after it.
    void SetMapping(const QVSpoolerMapping& m) override {
        log_ += "map(" + Join({m.window_x, m.window_y, m.window_width, m.window_height}) + ";" +
                Join({m.viewport_x, m.viewport_y, m.viewport_width, m.viewport_height}) + ") ";
    }
    void SetClip(int32_t x, int32_t y, int32_t w, int32_t h) override {
        drawing_ += "clip(" + Join({x, y, w, h}) + ") ";
    }
    void ClearClip() override {}
    // A null pen leaves no text, so an expected string without "pen(" covers both no call and a
    // call that takes the pen away. Otherwise the order is width, join, cap, the two optional
    // words and then the dash lengths.
    void SetPen(const QVSpoolerPen* pen) override {
        if (pen == nullptr) return;
        std::string dashes;
        for (uint32_t d : pen->dashes)
            dashes += "," + std::to_string(d);
        drawing_ += "pen(" + Join({int32_t(pen->width), int32_t(pen->join), int32_t(pen->cap)}) +
                    (pen->inside_frame ? ",inside" : "") + (pen->stipple ? ",stipple" : "") +
                    dashes + ") ";
    }
    // An empty brush is left out like a null pen. For a stippled brush just the red part of the
    // background is written, which is enough to tell the grey 128 from black or white.
    void SetBrush(const QVSpoolerBrush& brush) override {
        if (brush.none) return;
        drawing_ += "brush(" + Join({brush.red, brush.green, brush.blue}) +
                    (brush.stipple ? ",stipple/" + std::to_string(brush.back_red) : "") + ") ";
    }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        drawing_ += "line(" + Join({x1, y1, x2, y2}) + ") ";
    }
    // The array holds x and y in turn, so count points take 2 * count numbers.
    void Polyline(const int32_t* points, uint32_t count, bool filled) override {
        std::vector<int32_t> list(points, points + 2 * count);
        drawing_ += std::string(filled ? "polygon(" : "polyline(") + Join(list) + ") ";
    }
    // Of the text colour just the first component is written, and of the background just whether
    // there is one. The font and the other unnamed argument are ignored, so this text cannot show
    // a change in them.
    void Text(int32_t x, int32_t y, const char16_t* text, uint32_t length, void*, int32_t,
              const uint8_t* colour, const uint8_t* background) override {
        drawing_ += "text(" + Join({x, y}) + "," + Plain(std::u16string(text, length)) + "," +
                    std::to_string(colour[0]) + (background != nullptr ? ",opaque" : "") + ") ";
    }
    void Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) override {
        drawing_ += "rect(" + Join({x, y, w, h}) + ") ";
    }
    void RoundRectangle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r) override {
        drawing_ += "roundrect(" + Join({x, y, w, h, r}) + ") ";
    }
    void Arc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t angle,
             bool pie) override {
        drawing_ += std::string(pie ? "pie(" : "arc(") + Join({x, y, w, h, start, angle}) + ") ";
    }
    // Coordinates are written three times as large. Raising a quadratic curve to a cubic yields
    // thirds, and the factor turns those into whole numbers that can be compared as text.
    void Path(const QVSpoolerPathStep* steps, uint32_t count, bool fill, bool even_odd) override {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            const char* names[] = {"M", "L", "C", "Z"};
            text += names[steps[i].command];
            // Command 2 is a cubic with three points, 3 closes and has none, and 0 and 1 have one
            // each. The same number indexes names, so a command outside 0 to 3 would read past its
            // end.
            int points = steps[i].command == 2 ? 3 : steps[i].command == 3 ? 0 : 1;
            for (int k = 0; k < points; ++k)
                text += Join({int32_t(steps[i].x[k] * 3), int32_t(steps[i].y[k] * 3)}) + ";";
        }
        drawing_ += std::string(fill ? (even_odd ? "fillEO(" : "fill(") : "stroke(") + text + ") ";
    }
    // Shows the image's own size, the target rectangle and the first pixel. That one pixel stands
    // for the rest, so tests use images of a single colour.
    void Image(const uint32_t* pixels, int32_t width, int32_t height, int32_t dx, int32_t dy,
               int32_t dw, int32_t dh, const uint8_t*, uint32_t) override {
        drawing_ += "image(" + Join({width, height, dx, dy, dw, dh}) + ",";
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%08x", pixels[0]);
        drawing_ += std::string(hex) + ") ";
    }
    void Metafile(const uint8_t*, uint32_t length, int32_t x, int32_t y, int32_t w,
                  int32_t h) override {
        drawing_ += "metafile(" + Join({int32_t(length), x, y, w, h}) + ") ";
    }
    // Opens a brace that FillShapeWithTiles closes. The shape calls made between the two then
    // appear inside it, and a missing or misplaced call shows in the string.
    void BeginShapePath() override { drawing_ += "path{ "; }
    void FillShapeWithTiles(bool stroked, const uint32_t* tile, int32_t width, int32_t height,
                            int32_t x, int32_t y) override {
        // The buffer starts as "none" and keeps that word when no tile is handed over. Otherwise
        // eight hex digits of the first tile pixel replace it.
        char hex[16] = "none";
        if (tile != nullptr) std::snprintf(hex, sizeof(hex), "%08x", tile[0]);
        drawing_ += std::string("} tiles(") + (stroked ? "widened," : "") +
                    Join({width, height, x, y}) + "," + hex + ") ";
    }
    void Raster(const uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                int32_t y) override {
        // The pixel at the raster's middle tells what the fallback drew.
        char hex[16];
        // The middle is row height / 2, column width / 2. For an 80 by 80 raster that is 40 * 80 +
        // 40, or index 3240. The product is taken in size_t so that a large raster does not
        // overflow an int.
        std::snprintf(hex, sizeof(hex), "%08x",
                      pixels[size_t(height / 2) * size_t(width) + size_t(width / 2)]);
        drawing_ += "raster(" + Join({width, height, x, y}) + "," + hex + ") ";
    }

    // Narrows each 16-bit unit to a char, so the tests' titles, file names and labels have to be
    // plain ASCII to come out as written.
    static std::string Plain(const std::u16string& text) {
        return std::string(text.begin(), text.end());
    }
    static std::string Join(const std::vector<int32_t>& values) {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i)
            text += (i > 0 ? "," : "") + std::to_string(values[i]);
        return text;
    }

    // Answers for the four job steps. 1 lets a step succeed, and the failure test sets one of them
    // to 0.
    int32_t start_doc = 1, start_page = 1, end_page = 1, end_doc = 1;
    std::string drawing_;

private:
    std::string& log_;
};

// Stands in for the system's printing with two printers and scripted dialogs. The tests change its
// public fields between calls, and the printer under test sees the change at its next call.
class FakeSpooler : public QVPrintSpooler {
public:
    FakeSpooler() {
        printers[u"qvtest"] = DriverDefaults();
        printers[u"other"] = DriverDefaults();
    }
    std::u16string DefaultPrinter() override { return default_printer; }
    // Without input the printer's defaults come back; with input the same bytes are echoed and
    // remembered. What the printer under test reads back is therefore exactly what it sent. An
    // unknown name fails before any output is touched.
    bool MakeDeviceSettings(const std::u16string& name, const std::vector<uint8_t>* input,
                            std::vector<uint8_t>& r_output) override {
        auto found = printers.find(name);
        if (found == printers.end()) return false;
        made += 1;
        r_output = input != nullptr ? *input : found->second;
        if (input != nullptr) last_input = *input;
        return true;
    }
    std::vector<QVSpoolerPaper> ListPapers(const std::u16string&) override {
        // Each entry is the paper's number and its size in tenths of a millimetre. 2100 by 2970 is
        // A4, which in points is 595.3 by 841.9, hence the 595 by 842 that the tests expect.
        return {{1, 2159, 2794}, {9, 2100, 2970}, {5, 2159, 3556}};
    }
    int32_t DeviceFeatures(const std::u16string&) override { return 1 | 2; }
    bool DeviceMetrics(const std::u16string&, const std::vector<uint8_t>&,
                       QVSpoolerMetrics& r_metrics) override {
        r_metrics = {50, 60, 2380, 3388, 300, 300};
        return true;
    }
    // Copies the answers out of codes at this moment. A test has to set them before the job makes
    // its device, because a later change to codes does not reach a device already made.
    QVSpoolerDC* CreateDC(const std::u16string&, const std::vector<uint8_t>&) override {
        log += "createDC ";
        dc = new FakeDC(log);
        dc->start_doc = codes.start_doc;
        dc->start_page = codes.start_page;
        dc->end_page = codes.end_page;
        dc->end_doc = codes.end_doc;
        return dc;
    }
    // With no handler installed the dialog counts as failed. Tests that expect a dialog to run
    // must install one first.
    bool RunPrintDialog(QVSpoolerPrintDialog& x_dialog) override {
        return print_dialog ? print_dialog(x_dialog) : false;
    }
    int32_t RunPageSetupDialog(QVSpoolerPageSetupDialog& x_dialog) override {
        return page_setup ? page_setup(x_dialog) : 2;
    }

    std::map<std::u16string, std::vector<uint8_t>> printers;
    std::u16string default_printer = u"qvtest";
    std::vector<uint8_t> last_input;
    int made = 0;
    // Must be declared before codes. Members are initialised in order and destroyed in reverse,
    // and codes, itself a FakeDC, binds to this string when built and appends to it when
    // destroyed.
    std::string log;
    // What the DCs it makes answer.
    FakeDC codes{log};
    FakeDC* dc = nullptr;
    std::function<bool(QVSpoolerPrintDialog&)> print_dialog;
    std::function<int32_t(QVSpoolerPageSetupDialog&)> page_setup;
};

// Reads back the script result that the printer leaves behind. No variable and no value both give
// an empty string, which the tests take as success, while "?" marks a value that would not convert
// and so cannot pass for either.
std::string Result() {
    if (gQVResultVariable == nullptr || gQVResultVariable->HasNoValue()) return "";
    QVExecContext context;
    QVAutoStringRef text;
    if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out())) return "?";
    std::string plain;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        plain += char(QVStringGetCharAtIndex(text, i));
    return plain;
}

class WindowsPrinterTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so the base SetUp can fail and
        // still return here. This check stops the printer from being built on a card that was not
        // set up.
        if (HasFatalFailure()) return;
        auto owned = std::make_unique<FakeSpooler>();
        // The raw pointer is taken before ownership moves into the printer. It stays usable for as
        // long as the printer lives, even across Finalize and a second Initialize.
        spooler = owned.get();
        printer = std::make_unique<QVWindowsPrinter>(std::move(owned));
        printer->Initialize();
    }
    // Undoes SetUp in reverse: the printer is finalised and destroyed while the card's environment
    // is still there.
    void TearDown() override {
        printer->Finalize();
        printer.reset();
        CardTest::TearDown();
    }
    // DeviceName hands over an array that the caller must free, which the unique_ptr does. With no
    // printer chosen the name is an empty string.
    std::string Name() {
        std::unique_ptr<char[]> name(printer->DeviceName());
        return name.get();
    }
    // The bytes come back in an array that the caller deletes. The pointer and length start as
    // null and 0, so a printer with nothing to save gives an empty vector, and deleting null does
    // nothing.
    std::vector<uint8_t> Saved() {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        printer->SaveDeviceSettings(bytes, length);
        std::vector<uint8_t> blob(bytes, bytes + length);
        delete[] bytes;
        return blob;
    }
    FakeSpooler* spooler = nullptr;
    std::unique_ptr<QVWindowsPrinter> printer;
};

TEST_F(WindowsPrinterTest, TheDefaultPrinterIsAdoptedWithItsPaperAndArea) {
    EXPECT_EQ(Name(), "qvtest");
    const QVPrinter::Settings& s = printer->GetSettings();
    // The listed A4 paper wins over the settings' own (zero) width and length.
    EXPECT_EQ(s.paper_width, 595);
    EXPECT_EQ(s.paper_height, 842);
    // The driver counts from 1 where the settings count from 0: its orientation 1 and its duplex 1
    // both arrive as 0.
    EXPECT_EQ(s.orientation, 0);
    EXPECT_EQ(s.copies, 1);
    EXPECT_TRUE(s.colors);
    EXPECT_EQ(s.duplex, 0);
    EXPECT_FALSE(s.collate);
    EXPECT_EQ(printer->GetDeviceFeatures(), 3);
    QVRectangle area = printer->GetDeviceRect();
    // Pixels become points by 72 / 300, written with both sides times 100 and cut to whole
    // numbers. So 50 gives 12, 60 gives 14, 2380 gives 571 and 3388 gives 813.
    EXPECT_EQ(area.x, 50 * 7200 / 30000);
    EXPECT_EQ(area.y, 60 * 7200 / 30000);
    EXPECT_EQ(area.width, 2380 * 7200 / 30000);
    EXPECT_EQ(area.height, 3388 * 7200 / 30000);
}

TEST_F(WindowsPrinterTest, WithoutAnyPrinterNoneIsChosen) {
    // The default printer is looked up in Initialize, so the test has to finalise, clear the name
    // and initialise again to see the case without a printer.
    printer->Finalize();
    spooler->default_printer.clear();
    printer->Initialize();
    EXPECT_EQ(Name(), "");
    EXPECT_TRUE(Saved().empty());
    QVPrintingDevice* device = nullptr;
    // Without a printer there is not even a device to ask for an error text. This differs from a
    // start that the driver refuses, where the device is handed back.
    EXPECT_EQ(printer->StartDocument("t", device), kQVPrintFailed);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(printer->RunPrintDialog(false, nullptr), 2);
}

TEST_F(WindowsPrinterTest, AnUnknownNameKeepsTheCurrentPrinter) {
    printer->SetDeviceByName("other");
    EXPECT_EQ(Name(), "other");
    EXPECT_EQ(Result(), "");
    printer->SetDeviceByName("nowhere");
    EXPECT_EQ(Result(), "unknown printer");
    EXPECT_EQ(Name(), "other");
}

TEST_F(WindowsPrinterTest, PaperAndPropertiesReachTheDriverSettings) {
    // Sizes go in as points and come out in tenths of a millimetre, rounded: 600 * 254 / 72 is
    // 2116.7, so 2117, and 843 gives 2974. A listed paper is sent by its number, without width and
    // length flags.
    struct Case {
        int32_t width, height;
        int16_t paper, paper_width, paper_length;
        bool sized;
    };
    const Case cases[] = {
        {612, 792, 1, 0, 0, false},       // letter, listed
        {612, 1008, 5, 0, 0, false},      // legal, listed
        {600, 800, 0, 2117, 2822, true},  // custom
        {595, 843, 0, 2099, 2974, true},  // one point off A4 is no A4
    };
    for (const Case& c : cases) {
        printer->SetPaperSize(c.width, c.height);
        // This call carries the pending properties into the driver settings, so it has to come
        // before they are read. Afterwards settings_changed is down again.
        printer->SyncFromDevice();
        const std::vector<uint8_t>& mode = printer->GetDeviceSettings();
        EXPECT_EQ(int16_t(Get16(mode, kQVDevModePaperSize)), c.paper) << c.width;
        uint32_t fields = Get32(mode, kQVDevModeFields);
        EXPECT_TRUE(fields & kQVDevModeHasPaperSize);
        EXPECT_EQ((fields & kQVDevModeHasPaperWidth) != 0, c.sized) << c.width;
        EXPECT_EQ((fields & kQVDevModeHasPaperLength) != 0, c.sized) << c.width;
        if (c.sized) {
            EXPECT_EQ(int16_t(Get16(mode, kQVDevModePaperWidth)), c.paper_width);
            EXPECT_EQ(int16_t(Get16(mode, kQVDevModePaperLength)), c.paper_length);
        }
        EXPECT_FALSE(printer->GetSettings().settings_changed);
    }
    // The four orientations shrink to the driver's two, so 3 becomes 2, landscape. Reading the
    // settings back would give 2 and not 3.
    printer->SetOrientation(3);
    // The scale is cut and not rounded: 75.7 percent is sent as 75.
    printer->SetPaperScale(0.757);
    printer->SetCopies(4);
    printer->SetDuplex(1);
    printer->SetCollate(true);
    printer->SetColors(false);
    printer->SyncFromDevice();
    const std::vector<uint8_t>& mode = printer->GetDeviceSettings();
    EXPECT_EQ(Get16(mode, kQVDevModeOrientation), 2);
    EXPECT_EQ(Get16(mode, kQVDevModeScale), 75);
    EXPECT_EQ(Get16(mode, kQVDevModeCopies), 4);
    EXPECT_EQ(Get16(mode, kQVDevModeDuplex), 3);
    EXPECT_EQ(Get16(mode, kQVDevModeCollate), 1);
    // The colour setting stays the driver's.
    EXPECT_EQ(Get16(mode, kQVDevModeColor), 2);
}

TEST_F(WindowsPrinterTest, SavedSettingsBringBackThePrinterAndItsSettings) {
    printer->SetPaperSize(612, 792);
    printer->SetRotated(true);
    printer->SetCopies(2);
    std::vector<uint8_t> blob = Saved();
    // 12 bytes of file header, then two records with 8 bytes of header each: the 228 bytes of
    // settings and the 6-letter name in a field of 8. That makes 264.
    ASSERT_EQ(blob.size(), 12u + 8 + 228 + 8 + 8);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "QDCT");
    EXPECT_EQ(std::string(blob.begin() + 12, blob.begin() + 16), "W32A");
    std::string name;
    std::vector<uint8_t> mode;
    ASSERT_TRUE(QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), name, mode));
    EXPECT_EQ(name, "qvtest");
    EXPECT_EQ(Get16(mode, kQVDevModePaperSize), 1);
    EXPECT_EQ(Get16(mode, kQVDevModeOrientation), 2);
    EXPECT_EQ(Get16(mode, kQVDevModeCopies), 2);
    // The driver's private bytes travel too.
    EXPECT_EQ(mode[227], uint8_t(0xD0 + 227));

    // Moves to another printer first. Otherwise the name check after the restore would pass even
    // if the blob had no effect.
    printer->SetDeviceByName("other");
    ASSERT_EQ(Name(), "other");
    printer->SetDeviceBySettings(blob.data(), uint32_t(blob.size()));
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(Name(), "qvtest");
    // The settings in the blob are what the driver is asked to work from. Equality over the whole
    // vector covers the private tail too.
    EXPECT_EQ(spooler->last_input, mode);
    EXPECT_EQ(printer->GetSettings().paper_width, 612);
    EXPECT_EQ(printer->GetSettings().orientation, 2);
    EXPECT_EQ(printer->GetSettings().copies, 2);
    // Saving straight after restoring must give the same bytes, so nothing is lost or rewritten on
    // the way through the driver.
    EXPECT_EQ(Saved(), blob);
}

TEST_F(WindowsPrinterTest, UnsoundBlobsAreRefusedAndThePrinterKept) {
    std::vector<uint8_t> good = Saved();
    auto longer = good;
    longer.push_back(0);
    // The checksum sits in bytes 8 to 11 of the header, highest byte first, and covers everything
    // from byte 12 on. Here the sum is altered and the data left alone.
    auto bad_sum = good;
    bad_sum[8] ^= 1;
    // The settings' own header announcing more private bytes than the record holds.
    auto short_mode = good;
    // With 9 private bytes announced the settings would need 220 + 9 = 229 bytes, one more than
    // the record's 228.
    short_mode[12 + 8 + kQVDevModeExtraOffset] = 9;
    std::vector<uint8_t> fixed = short_mode;
    // The checksum is worked out anew for the changed data. Without that the blob would be refused
    // for its sum, and the check on the announced length would not be reached.
    uint32_t sum = QVAdler32(fixed.data() + 12, fixed.size() - 12);
    for (int i = 0; i < 4; ++i)
        short_mode[8 + i] = uint8_t(sum >> (24 - 8 * i));
    auto unknown = good;
    // "qvtest" becomes "qvtesu", a printer that is not installed.
    unknown[12 + 8 + 228 + 8 + 5] = 'u';
    sum = QVAdler32(unknown.data() + 12, unknown.size() - 12);
    for (int i = 0; i < 4; ++i)
        unknown[8 + i] = uint8_t(sum >> (24 - 8 * i));
    for (const auto& blob : {longer, bad_sum, short_mode, unknown}) {
        // Each round starts on "other", while the blobs were saved for "qvtest" or altered from
        // that. A blob wrongly accepted would thus show as a change of name.
        printer->SetDeviceByName("other");
        // Cleared so that the message checked below must come from this blob and not from the
        // round before.
        gQVResultVariable->ClearValue();
        printer->SetDeviceBySettings(blob.data(), uint32_t(blob.size()));
        EXPECT_EQ(Result(), "unknown printer");
        EXPECT_EQ(Name(), "other");
    }
    // Empty settings choose the default printer.
    printer->SetDeviceBySettings(nullptr, 0);
    EXPECT_EQ(Name(), "qvtest");
}

TEST_F(WindowsPrinterTest, TwoCardsShareOnePageAndTheDocumentEndsIt) {
    ASSERT_TRUE(printer->SetOutput(2, "report.ps"));
    QVPrintingDevice* device = nullptr;
    ASSERT_EQ(printer->StartDocument("Report", device), kQVPrintSuccess);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(printer->HasDC());
    for (int card = 0; card < 2; ++card) {
        QVContext* context = nullptr;
        ASSERT_EQ(device->Begin({10.5, 20, 110.2, 70},
                                {72, 144 + 100.0 * card, 172, 194 + 100.0 * card}, context),
                  kQVPrintSuccess);
        ASSERT_NE(context, nullptr);
        // The clip is rounded outward to whole units: from 10.5 down to 10 and from 110.2 up to
        // 111, a width of 101. No part of a fractional edge is cut off.
        EXPECT_EQ(context->GetClip().x, 10);
        EXPECT_EQ(context->GetClip().width, 101);
        EXPECT_EQ(device->End(context), kQVPrintSuccess);
    }
    EXPECT_EQ(printer->FinishDocument(device), kQVPrintSuccess);
    // Viewport edges are points * 300 / 72 less the device offset, cut to whole pixels, and sizes
    // are differences of edges. The first card's bottom is 748 and its top 540, so 208 high; the
    // second runs from 956 to 1165, so 209, though both are 50 points. There is one startPage for
    // both cards, and the page ends with the document.
    EXPECT_EQ(spooler->log,
              "createDC startDoc(Report,report.ps) startPage "
              "map(10,20,100,50;250,540,416,208) map(10,20,100,50;250,956,416,209) "
              "endPage endDoc ");
}

TEST_F(WindowsPrinterTest, DeviceFailuresNameTheStep) {
    struct Case {
        // Points at the answer that fails in this case, so one loop can break a different step
        // each time.
        int32_t FakeDC::*code;
        bool show_page;
        const char* text;
        // An abort is expected after a failed page step, when the document is already open. It is
        // not expected when the document did not start or when ending it is what failed.
        bool aborted;
    };
    const Case cases[] = {
        {&FakeDC::start_doc, false, "unable to start document", false},
        {&FakeDC::start_page, false, "unable to begin page", true},
        {&FakeDC::end_page, true, "Unable to end page", true},
        {&FakeDC::end_page, false, "unable to end page", true},
        {&FakeDC::end_doc, false, "unable to finish document", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        spooler->log.clear();
        // All four answers return to 1 before one is cleared, so that no failure carries over from
        // the previous case. This happens before StartDocument, since a new device copies the
        // answers when it is made.
        spooler->codes.start_doc = spooler->codes.start_page = 1;
        spooler->codes.end_page = spooler->codes.end_doc = 1;
        spooler->codes.*c.code = 0;
        QVPrintingDevice* device = nullptr;
        int32_t code = printer->StartDocument("a", device);
        ASSERT_NE(device, nullptr);
        if (code == kQVPrintSuccess) {
            QVContext* context = nullptr;
            code = device->Begin({0, 0, 10, 10}, {0, 0, 10, 10}, context);
            // End is called just when Begin gave a context, as there is nothing to end otherwise.
            // Its result replaces Begin's code, so a failure in either call ends up in the same
            // check.
            if (context != nullptr) code = device->End(context);
            if (c.show_page && code == kQVPrintSuccess) code = device->ShowPage();
        }
        if (code != kQVPrintSuccess) {
            EXPECT_EQ(code, kQVPrintFailed);
            EXPECT_STREQ(device->ErrorText(), c.text);
            // A cancelled device draws nothing more.
            QVContext* context = nullptr;
            // After a failure the calls report success but give no context. A caller must test the
            // context and not just the code before it draws.
            EXPECT_EQ(device->Begin({0, 0, 10, 10}, {0, 0, 10, 10}, context), kQVPrintSuccess);
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(device->ShowPage(), kQVPrintSuccess);
            code = printer->FinishDocument(device);
        } else {
            // Reached when the failure shows up only on finishing: a page still open that cannot
            // be ended, or a document that cannot be ended.
            code = printer->FinishDocument(device);
            EXPECT_EQ(code, kQVPrintFailed);
        }
        EXPECT_EQ(spooler->log.find("abort") != std::string::npos, c.aborted) << spooler->log;
    }
}

TEST_F(WindowsPrinterTest, ChoosingAPrinterDuringAJobResetsTheDCAfterIt) {
    QVPrintingDevice* device = nullptr;
    ASSERT_EQ(printer->StartDocument("a", device), kQVPrintSuccess);
    printer->SetDeviceByName("other");
    // The running job keeps its device although another printer has been chosen. The device goes
    // away once the job is finished.
    EXPECT_TRUE(printer->HasDC());
    EXPECT_EQ(spooler->log.find("deleteDC"), std::string::npos);
    EXPECT_EQ(printer->FinishDocument(device), kQVPrintSuccess);
    EXPECT_FALSE(printer->HasDC());
}

TEST_F(WindowsPrinterTest, ThePrintDialogsAnswersChangeRangesAndSettings) {
    // One scripted answer of the dialog and the state expected after it. Outcome 0 prints, 1
    // cancels and 2 keeps the settings without printing, so 2 gives the same code as a cancel but
    // still takes the three copies. A range count of -1 means the current page, -2 the selection
    // and 0 all pages. Overlapping ranges are merged, 3-5 and 4-7 into 3-7, and pairs that are
    // reversed or zero are dropped.
    struct Case {
        const char* name;
        int32_t ranges_before;
        uint32_t outcome;
        bool selection, current;
        std::vector<uint32_t> ranges;  // pairs the dialog hands back with page numbers
        int32_t code;
        int32_t range_count;
        std::vector<QVPageRange> expected;
        int32_t copies;
    };
    const Case cases[] = {
        {"cancel", 0, 1, false, false, {}, 1, 0, {}, 1},
        {"apply then close", 0, 2, false, false, {}, 1, 0, {}, 3},
        {"print the current page", 0, 0, false, true, {}, 0, -1, {}, 3},
        {"print the selection", 0, 0, true, false, {}, 0, -2, {}, 3},
        {"overlapping ranges", 0, 0, false, false, {3, 5, 4, 7}, 0, 1, {{3, 7}}, 3},
        {"ranges without pages", 0, 0, false, false, {5, 2, 0, 0, 9, 9}, 0, 1, {{9, 9}}, 3},
        {"all pages", 2, 0, false, false, {}, 0, 0, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVPageRange before[] = {{1, 2}, {6, 6}};
        ASSERT_TRUE(printer->SetRanges(c.ranges_before, c.ranges_before > 0 ? before : nullptr));
        // Put back to 1 each round, because most cases leave three copies behind and the cancelled
        // one must show that the old number is kept.
        printer->SetCopies(1);
        bool asked = false;
        // Captures this round's locals by reference. The handler may run just within the round,
        // and so each round installs its own and the loop is followed by one without captures.
        spooler->print_dialog = [&](QVSpoolerPrintDialog& d) {
            asked = true;
            EXPECT_EQ(d.page_numbers, c.ranges_before > 0);
            EXPECT_EQ(d.range_count, uint32_t(c.ranges_before));
            EXPECT_EQ(d.ranges.size(), 128u);
            if (c.ranges_before > 0) {
                // Ranges travel as a flat list of first and last page, so index 0 is the first
                // page of the first range and index 3 the last page of the second.
                EXPECT_EQ(d.ranges[0], 1u);
                EXPECT_EQ(d.ranges[3], 6u);
            }
            std::u16string device;
            // Starts as true, the opposite of what is expected, so that a read which leaves it
            // alone fails the check below.
            bool file = true;
            QVWindowsDevNamesRead(d.device_names.data(), d.device_names.size(), device, file);
            EXPECT_TRUE(device == u"qvtest");
            EXPECT_FALSE(file);
            // The user chose three copies.
            Put16(d.device_mode, kQVDevModeCopies, 3);
            d.outcome = c.outcome;
            d.selection = c.selection;
            d.current_page = c.current;
            d.page_numbers = !c.ranges.empty();
            if (c.ranges_before == 0 || !c.ranges.empty()) {
                d.ranges.assign(128, 0);
                std::copy(c.ranges.begin(), c.ranges.end(), d.ranges.begin());
                d.range_count = uint32_t(c.ranges.size() / 2);
            } else {
                // Cleared by the user: the pages read back are all but none.
                d.ranges.assign(128, 0);
                d.range_count = 0;
            }
            return true;
        };
        EXPECT_EQ(printer->RunPrintDialog(false, nullptr), c.code);
        EXPECT_TRUE(asked);
        // A cancelled dialog must leave the earlier ranges as they were, whatever was written into
        // the structure.
        EXPECT_EQ(printer->GetRangeCount(), c.outcome == 1 ? c.ranges_before : c.range_count);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(printer->GetRanges()[i].first, c.expected[i].first);
            EXPECT_EQ(printer->GetRanges()[i].last, c.expected[i].last);
        }
        EXPECT_EQ(printer->GetSettings().copies, c.copies);
    }
    spooler->print_dialog = [](QVSpoolerPrintDialog&) { return false; };
    EXPECT_EQ(printer->RunPrintDialog(false, nullptr), 2);
}

TEST_F(WindowsPrinterTest, TheDialogsOutputToFileMeansFileOutput) {
    ASSERT_TRUE(printer->SetOutput(2, "old.ps"));
    spooler->print_dialog = [](QVSpoolerPrintDialog& d) {
        std::u16string device;
        bool file = false;
        QVWindowsDevNamesRead(d.device_names.data(), d.device_names.size(), device, file);
        EXPECT_TRUE(file);
        // The dialog's answer names another printer and sets the file flag, but carries no file
        // name. The printer changes, the output stays a file, and the old name "old.ps" is
        // emptied.
        EXPECT_TRUE(QVWindowsDevNamesBuild(u"other", true, d.device_names));
        d.device_mode.clear();  // a dialog that handed back no settings
        d.outcome = 0;
        return true;
    };
    EXPECT_EQ(printer->RunPrintDialog(false, nullptr), 0);
    EXPECT_EQ(Name(), "other");
    EXPECT_EQ(printer->GetOutputKind(), 2);
    EXPECT_STREQ(printer->GetOutputFile(), "");
}

TEST_F(WindowsPrinterTest, PageSetupSendsThousandthsAndTakesBackMargins) {
    printer->SetMargins(36, 72, 18, 0);
    spooler->page_setup = [](QVSpoolerPageSetupDialog& d) {
        // Points become thousandths of an inch by 1000 / 72, and adding 36, half of the divisor,
        // rounds to the nearest: 595 gives 8264 and 842 gives 11694.
        EXPECT_EQ(d.paper_width, (595 * 1000 + 36) / 72);
        EXPECT_EQ(d.paper_height, (842 * 1000 + 36) / 72);
        EXPECT_EQ(d.margin_left, 500);
        EXPECT_EQ(d.margin_top, 1000);
        EXPECT_EQ(d.margin_right, 250);
        EXPECT_EQ(d.margin_bottom, 0);
        d.margin_left = 750;
        d.margin_top = 1250;
        // Margins come back in thousandths and are rounded to points: 1007 * 72 / 1000 is 72.5, so
        // 73, and 6 gives 0.4, so 0.
        d.margin_right = 1007;
        d.margin_bottom = 6;
        return 0;
    };
    EXPECT_EQ(printer->RunPageSetupDialog(false, nullptr), 0);
    const QVPrinter::Settings& s = printer->GetSettings();
    EXPECT_EQ(s.margin_left, 54);
    EXPECT_EQ(s.margin_top, 90);
    EXPECT_EQ(s.margin_right, 73);
    EXPECT_EQ(s.margin_bottom, 0);
    // With any result but 0 the dialog's changes are dropped, so the left margin stays at the 54
    // points taken over above.
    for (int32_t code : {1, 2}) {
        spooler->page_setup = [code](QVSpoolerPageSetupDialog& d) {
            d.margin_left = 0;
            return code;
        };
        EXPECT_EQ(printer->RunPageSetupDialog(false, nullptr), code);
        EXPECT_EQ(printer->GetSettings().margin_left, 54);
    }
}

class GDIContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // Marks are recorded first and reach the device at Replay. The device is made before the
    // context and so outlives it, and its text is copied out before it goes. The 200 by 100
    // rectangle is the clip that opens the expected strings.
    std::string Replay(const std::function<void(QVGDIRecordingContext&)>& draw) {
        FakeDC dc(log);
        {
            QVGDIRecordingContext context({0, 0, 200, 100}, dc);
            draw(context);
            context.Replay();
        }
        return dc.drawing_;
    }
    std::string log;
};

TEST_F(GDIContextTest, MarksBecomeTheirDeviceCalls) {
    constexpr QVColor kRed = {0xFFFF, 0, 0};
    const uint8_t dashes[] = {4, 2};
    struct Case {
        const char* name;
        std::function<void(QVGDIRecordingContext&)> draw;
        const char* calls;
    };
    const Case cases[] = {
        {"hairline", [](QVGDIRecordingContext& c) { c.DrawLine(1, 2, 30, 40); },
         "clip(0,0,200,100) pen(1,1,1,inside) line(1,2,30,40) "},
        {"dashed wide line",
         [&](QVGDIRecordingContext& c) {
             c.SetLineAttributes(3, 0, 3, 1);
             c.SetDashes(1, dashes, 2);
             c.DrawLine(0, 0, 10, 0);
         },
         "clip(0,0,200,100) pen(3,1,2,3,2,1) line(0,0,10,0) "},
        {"filled rectangle",
         [&](QVGDIRecordingContext& c) {
             c.SetForeground(kRed);
             c.FillRect({5, 6, 7, 8});
         },
         "clip(0,0,200,100) brush(255,0,0) rect(5,6,7,8) "},
        {"stippled rectangle",
         [&](QVGDIRecordingContext& c) {
             // With no stipple pattern given, the expected brush is black with a background of
             // 128.
             c.SetFillStyle(kQVFillStyleStippled, nullptr, 0, 0);
             c.FillRect({0, 0, 4, 4});
         },
         "clip(0,0,200,100) brush(0,0,0,stipple/128) rect(0,0,4,4) "},
        {"filled polygon",
         [](QVGDIRecordingContext& c) {
             QVPoint points[] = {{0, 0}, {10, 0}, {5, 8}};
             c.FillPolygon(points, 3);
         },
         "clip(0,0,200,100) brush(0,0,0) polygon(0,0,10,0,5,8) "},
        {"pie",
         [](QVGDIRecordingContext& c) {
             c.FillArc({0, 0, 20, 20}, 90, 180);
         },
         "clip(0,0,200,100) brush(0,0,0) pie(0,0,20,20,90,180) "},
        {"even-odd path with a quadratic raised to a cubic",
         [](QVGDIRecordingContext& c) {
             // Move to (0,0), quadratic through (3,3) to (6,0), close; in 256ths.
             const uint8_t commands[] = {kQVPathMoveTo, kQVPathQuadraticTo, kQVPathClose};
             // Coordinates are in 256ths, so 3 * 256 is 3 units. The quadratic's control point
             // (3,3) becomes the cubic's (2,2) and (4,2), two thirds of the way from each end. The
             // device text multiplies by three, giving 6,6 and 12,6, with the end at 18,0.
             const int32_t points[] = {0, 0, 3 * 256, 3 * 256, 6 * 256, 0};
             QVPath* path = nullptr;
             ASSERT_TRUE(QVPathCreateFromLists(commands, 3, points, 3, path));
             c.FillPath(path, true);
             // Released before the replay takes place, so the recording must hold on to the path
             // itself. The same goes for the picture bytes in the next case, which are gone once
             // the lambda returns.
             QVPathRelease(path);
         },
         "clip(0,0,200,100) brush(0,0,0) fillEO(M0,0;C6,6;12,6;18,0;Z) "},
        {"metafile",
         [](QVGDIRecordingContext& c) {
             const uint8_t data[] = {1, 2, 3, 4};
             c.DrawPictureData(data, 4, false, {3, 4, 50, 60}, {0, 0, 200, 100});
         },
         "clip(0,0,200,100) metafile(4,3,4,50,60) "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replay(c.draw), c.calls) << c.name;
}

TEST_F(GDIContextTest, AGroupIsDrawnIntoPixelsAtFourTimesTheResolution) {
    std::string calls = Replay([](QVGDIRecordingContext& c) {
        QVBitmapEffects effects{};
        ASSERT_TRUE(c.BeginWithEffects(effects, {10, 10, 20, 20}));
        c.SetForeground({0, 0xFFFF, 0});
        c.FillRect({10, 10, 20, 20});
        c.End();
    });
    // A group of 20 by 20 units at four times the resolution is 80 by 80 pixels, still placed at
    // (10,10) in the context's units.
    EXPECT_NE(calls.find("raster(80,80,10,10,"), std::string::npos) << calls;
    // The middle of the fallback is the group's green, not the white it starts from.
    EXPECT_EQ(calls.find("ffffffff"), std::string::npos) << calls;
}

TEST_F(GDIContextTest, AGroupWithoutEffectsDrawsItsChildrenAsThemselves) {
    std::string calls = Replay([](QVGDIRecordingContext& c) {
        // Opened without effects, the group needs no pixels of its own, so the rectangle must
        // reach the device as a plain rectangle call.
        c.Begin(true);
        c.FillRect({10, 10, 20, 20});
        c.End();
    });
    EXPECT_EQ(calls.find("raster"), std::string::npos) << calls;
    EXPECT_NE(calls.find("rect(10,10,20,20)"), std::string::npos) << calls;
}

TEST_F(GDIContextTest, TiledPaintsCoverTheShapesPathWithTiles) {
    // A 5 × 3 pattern repeats 7 and 11 times in a tile reaching 32 units.
    std::vector<uint32_t> pixels(15, 0xFF00FF00);
    // The stride is 20 bytes, 5 pixels of 4 bytes each, and 3 rows of 5 account for the 15 pixels
    // above.
    QVGRaster raster{kQVGRasterFormatOpaque, 5, 3, 20, pixels.data()};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(QVPatternCreateWithRaster(raster, 1, 0, pattern));
    struct Case {
        const char* name;
        bool stroked;
        const char* calls;
    };
    // The tile is 5 * 7 = 35 by 3 * 11 = 33, the smallest whole repeats that reach 32 both ways,
    // and 4,6 is the pattern's origin passed through. For a stroke the path is widened, so that
    // the tiles cover the line and not the inside.
    const Case cases[] = {
        {"filled", false, "brush(0,0,0) path{ rect(2,3,40,20) } tiles(35,33,4,6,ff00ff00) "},
        {"stroked", true,
         "pen(3,1,2,inside) path{ rect(2,3,40,20) } tiles(widened,35,33,4,6,ff00ff00) "},
    };
    for (const Case& c : cases) {
        std::string calls = Replay([&](QVGDIRecordingContext& context) {
            context.SetFillStyle(kQVFillStyleTiled, pattern, 4, 6);
            if (c.stroked) {
                context.SetLineAttributes(3, 0, 3, 1);
                context.DrawRect({2, 3, 40, 20}, true);
            } else {
                context.FillRect({2, 3, 40, 20});
            }
        });
        EXPECT_NE(calls.find(c.calls), std::string::npos) << c.name << ": " << calls;
    }
    QVPatternRelease(pattern);
}

TEST_F(GDIContextTest, OnlyRotatedImagesTakeTheFallback) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(8, 4, false, graphics));
    auto* pixels = static_cast<uint32_t*>(QVGContextGetPixels(graphics));
    for (int i = 0; i < 32; ++i)
        pixels[i] = 0xFF0000FF;
    QVGImageRef image = nullptr;
    ASSERT_TRUE(QVGContextCreateImage(graphics, image));
    // The context is released as soon as the image exists. The image is used until the end of the
    // test, so it must not depend on this reference.
    QVGContextRelease(graphics);
    struct Case {
        QVGAffineTransform transform;
        const char* call;
    };
    // The source corner (2,2) goes to (20,30), so the whole 8 by 4 image starts at (18,28). At
    // twice the size it keeps that start and grows to 16 by 8. A transform with off-diagonal parts
    // cannot be given as a target rectangle, so it arrives as a raster.
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, "image(8,4,18,28,8,4,ff0000ff)"},
        {{2, 0, 0, 2, 0, 0}, "image(8,4,18,28,16,8,ff0000ff)"},
        {{0.9f, 0.4f, -0.4f, 0.9f, 0, 0}, "raster("},
    };
    for (const Case& c : cases) {
        std::string calls = Replay([&](QVGDIRecordingContext& context) {
            QVImageDescriptor descriptor;
            descriptor.image = image;
            descriptor.transform = c.transform;
            // The source's corner (2, 2) lands on (20, 30).
            context.DrawImage(descriptor, 2, 2, 6, 2, 20, 30);
        });
        EXPECT_NE(calls.find(c.call), std::string::npos) << calls;
    }
    QVGImageRelease(image);
}
// A button that has not taken its font yet: its label is on the page all the same.
class PrintedButtonTest : public ControlTest {};

TEST_F(PrintedButtonTest, TheLabelOfAButtonWithoutItsFontYetIsPrinted) {
    QVButton* button = Add<QVButton>("Press here", {10, 10, 100, 20});
    button->SetFlags(true, kQVButtonFlagShowName);
    // Guards the premise: if the button already had a font here, the test would pass without
    // covering the case it is for.
    ASSERT_EQ(button->GetFont(), nullptr);
    std::string log;
    FakeDC dc(log);
    {
        QVGDIRecordingContext context({0, 0, 200, 100}, dc);
        button->Draw(context, {0, 0, 400, 300}, false, false);
        context.Replay();
    }
    // The commas on both sides come from the device's text format, so the label must arrive whole,
    // in a single text call.
    EXPECT_NE(dc.drawing_.find(",Press here,"), std::string::npos) << dc.drawing_;
}

}  // namespace
