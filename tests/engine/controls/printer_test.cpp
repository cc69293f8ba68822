// The printer object over a printer and device that log every call: settings, job nesting,
// page selection, the card layout and the outcomes in "the result".
#include "engine/media/printing/printer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/exec/engine_settings.h"
#include "engine/media/printing/windows_printer.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Reads "the result" back as plain text. An unset or valueless variable gives "", the same as a
// result holding empty text, and a value that won't convert gives "?". Each character is cut to
// one char, which is enough for the ASCII messages compared here.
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

// Writes the four edges, not a position and size, each truncated to an integer. A 400 by 600 card
// placed at 72,72 therefore logs as 72,72,472,672.
std::string Area(const QVPrintArea& area) {
    return std::to_string(int(area.left)) + "," + std::to_string(int(area.top)) + "," +
           std::to_string(int(area.right)) + "," + std::to_string(int(area.bottom));
}

// Appends to the log of the printer that created it, so job calls and device calls appear in one
// string in the order they happened. It holds that log by reference and must be deleted before the
// printer goes away.
class LogDevice : public QVPrintingDevice {
public:
    explicit LogDevice(std::string& log) : log_(log) {}
    // Logging the destruction lets a test tell a device that was finished and freed from one that
    // was merely finished.
    ~LogDevice() override { log_ += "~device "; }
    const char* ErrorText() override { return nullptr; }
    int32_t Cancel() override {
        log_ += "cancel ";
        return kQVPrintCancelled;
    }
    int32_t ShowPage() override {
        log_ += "page ";
        return show_page_code;
    }
    int32_t Begin(const QVPrintArea&, const QVPrintArea& destination,
                  QVContext*& r_context) override {
        // The destination is what gets logged; the source area is ignored, so the tests see where
        // a card lands and not which part of it was taken.
        log_ += "begin(" + Area(destination) + ") ";
        // The tests need no pixels: a null context goes back, and the log carries what they check.
        r_context = nullptr;
        // Sampled here because Begin runs in the middle of printing a card. By the time PrintCard
        // returns to the test, the flag has been put back.
        locked_while_drawing = gQVLockMessages;
        return begin_code;
    }
    int32_t End(QVContext*) override {
        log_ += "end ";
        return 0;
    }
    int32_t Anchor(const char* name, double x, double y) override {
        log_ += std::string("anchor(") + name + "," + std::to_string(int(x)) + "," +
                std::to_string(int(y)) + ") ";
        return 0;
    }
    int32_t Link(const char* target, const QVPrintArea& area, int32_t kind) override {
        log_ +=
            std::string("link(") + target + "," + Area(area) + "," + std::to_string(kind) + ") ";
        return 0;
    }
    int32_t Bookmark(const char* title, double, double, uint32_t depth, bool) override {
        log_ += std::string("bookmark(") + title + "," + std::to_string(depth) + ") ";
        return 0;
    }
    // The answer ShowPage gives. A test sets it to kQVPrintCancelled to make the device cancel the
    // job at a page break.
    int32_t show_page_code = 0;
    int32_t begin_code = 0;
    bool locked_while_drawing = false;

private:
    std::string& log_;
};

// Stands in for the platform half of a printer, while the job, layout and settings logic under
// test stays in the QVPrinter base. A test steers it through start_code and dialog_code and reads
// back the log.
class LogPrinter : public QVPrinter {
public:
    void DeviceInitialize() override { log += "init "; }
    void DeviceFinalize() override { log += "final "; }
    bool ChooseDevice(const char* name) override { return std::string(name) == "known"; }
    bool LoadDeviceSettings(const uint8_t*, uint32_t) override { return false; }
    char* DeviceName() override { return new char[1]{}; }
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override {
        r_bytes = nullptr;
        r_length = 0;
    }
    void SyncFromDevice() override {
        log += "sync ";
        // Clearing the flag is what stops the next read from syncing again. Without it, reading
        // the device rectangle and then the features would log "sync " twice.
        MutableSettings().settings_changed = false;
    }
    int32_t RunPrintDialog(bool, void*) override { return dialog_code; }
    int32_t RunPageSetupDialog(bool, void*) override { return dialog_code; }
    int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) override {
        log += std::string("start(") + title + ") ";
        // The attempt is logged before the failure is returned, and on failure no device is made
        // and r_device is left as it came.
        if (start_code != 0) return start_code;
        device = new LogDevice(log);
        r_device = device;
        return 0;
    }
    int32_t FinishDocument(QVPrintingDevice* finished) override {
        log += "finish ";
        // The device logs from its destructor, so a closed document reads "finish ~device ". Its
        // log must still exist at this point.
        delete finished;
        // Tests reach the device through this pointer, and it is null again once the document is
        // finished. They must set up device answers after BeginJob and not touch them after a
        // cancel.
        device = nullptr;
        return 0;
    }
    std::string log;
    int32_t start_code = 0;
    int32_t dialog_code = 0;
    // Not an owner: it is the same pointer StartDocument hands out, kept so that a test can reach
    // the device, and FinishDocument deletes it.
    LogDevice* device = nullptr;
};

class PrinterTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the check is
        // needed to keep from going on without a working fixture.
        if (HasFatalFailure()) return;
        printer.Initialize();
        // Initialization may log device calls of its own. Emptying the log lets tests compare the
        // whole string with what they did themselves.
        printer.log.clear();
    }
    void TearDown() override {
        // The printer is finalized while the fixture's engine state still stands, the reverse of
        // the order in SetUp.
        printer.Finalize();
        CardTest::TearDown();
    }
    LogPrinter printer;
};

TEST_F(PrinterTest, FreshDefaultsAndTheEnginesOwnPrinter) {
    const QVPrinter::Settings& s = printer.GetSettings();
    EXPECT_EQ(s.paper_width, 612);
    EXPECT_EQ(s.paper_height, 792);
    EXPECT_EQ(s.margin_left, 72);
    EXPECT_EQ(s.margin_top, 72);
    EXPECT_EQ(s.margin_right, 72);
    EXPECT_EQ(s.margin_bottom, 72);
    EXPECT_EQ(s.device_rect.width, 612u);
    EXPECT_EQ(s.device_rect.height, 792u);
    EXPECT_EQ(s.copies, 1);
    EXPECT_TRUE(s.colors);
    EXPECT_FALSE(s.collate);
    EXPECT_TRUE(s.rows_first);
    EXPECT_EQ(s.row_spacing, 36);
    EXPECT_EQ(s.column_spacing, 36);
    EXPECT_EQ(s.paper_scale, 1.0);
    EXPECT_EQ(s.card_scale, 1.0);
    EXPECT_EQ(s.output_kind, 1);
    // A fresh printer counts as changed, so its first read of the printable area syncs with the
    // device. Tests that count syncs must use up that first one.
    EXPECT_TRUE(s.settings_changed);
    EXPECT_EQ(printer.GetPageNumber(), 0);

    // Here the display has no printing device (Windows has its printer, with none installed):
    // every job of its printer fails.
    ASSERT_NE(gQVPrinter, nullptr);
#ifdef _WIN32
    EXPECT_NE(dynamic_cast<QVWindowsPrinter*>(gQVPrinter), nullptr);
#else
    EXPECT_NE(dynamic_cast<QVNeutralPrinter*>(gQVPrinter), nullptr);
#endif
    gQVPrinter->BeginJob();
    EXPECT_EQ(Result(), "printing failed");
    gQVPrinter->PageBreak();
    EXPECT_EQ(Result(), "printing failed");
    gQVPrinter->EndJob();
    EXPECT_EQ(Result(), "printing failed");
    // EndJob has just left the failure text standing; ResetJob is what empties the result.
    gQVPrinter->ResetJob();
    EXPECT_EQ(Result(), "");
}

TEST_F(PrinterTest, OnlyTheNamedSettersMarkTheSettingsChanged) {
    struct Case {
        const char* what;
        void (*set)(QVPrinter&);
        bool changed;
    };
    // Each setter is judged against fresh defaults. Setting 612 by 792 again is no change because
    // that is the default paper, while 595 by 842 is one.
    const Case cases[] = {
        {"paper size", [](QVPrinter& p) { p.SetPaperSize(595, 842); }, true},
        {"same paper size", [](QVPrinter& p) { p.SetPaperSize(612, 792); }, false},
        {"orientation", [](QVPrinter& p) { p.SetOrientation(2); }, true},
        {"rotated", [](QVPrinter& p) { p.SetRotated(true); }, true},
        {"paper scale", [](QVPrinter& p) { p.SetPaperScale(2.0); }, true},
        {"copies", [](QVPrinter& p) { p.SetCopies(3); }, true},
        {"collate", [](QVPrinter& p) { p.SetCollate(true); }, true},
        {"duplex", [](QVPrinter& p) { p.SetDuplex(2); }, true},
        {"margins", [](QVPrinter& p) { p.SetMargins(1, 2, 3, 4); }, false},
        {"colors", [](QVPrinter& p) { p.SetColors(false); }, false},
        {"gutters", [](QVPrinter& p) { p.SetGutters(1, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings are marked changed, so the read that follows syncs once and clears the
        // mark. Without that read, the cases expecting no change would find the flag already set.
        printer.Initialize();
        (void)printer.GetDeviceRect();
        printer.log.clear();
        c.set(printer);
        // This has to be checked before the reads below, since the sync they cause clears the
        // flag.
        EXPECT_EQ(printer.GetSettings().settings_changed, c.changed);
        // Reading the printable area brings the device up to date only after a change.
        (void)printer.GetDeviceRect();
        (void)printer.GetDeviceFeatures();
        EXPECT_EQ(printer.log, c.changed ? "sync " : "");
    }
}

TEST_F(PrinterTest, PaperRectRotationScaleAndCommand) {
    // The paper is divided by the scale, not multiplied: 612 / 0.5 = 1224 and 792 / 0.5 = 1584.
    printer.SetPaperScale(0.5);
    QVRectangle paper = printer.GetPaperRect();
    EXPECT_EQ(paper.width, 1224u);
    EXPECT_EQ(paper.height, 1584u);
    printer.SetPaperScale(7.0);
    // Orientation 3 counts as rotated, so width and height swap after scaling. The unturned width
    // gives 612 / 7 = 87.4, rounded up to 88, which becomes the height.
    printer.SetOrientation(3);
    EXPECT_TRUE(printer.IsRotated());
    paper = printer.GetPaperRect();
    EXPECT_EQ(paper.width, 114u);  // ceiling(792 / 7), turned
    EXPECT_EQ(paper.height, 88u);
    printer.SetRotated(false);
    EXPECT_EQ(printer.GetSettings().orientation, 0);
    // A negative scale is not taken over: 1.0 stays in force.
    printer.SetCardScale(-1);
    EXPECT_EQ(printer.GetSettings().card_scale, 1.0);
    // An empty print command reads back as null, whereas an empty font table below stays an empty
    // string. Callers have to tell the two apart.
    ASSERT_TRUE(printer.SetPrintCommand(""));
    EXPECT_EQ(printer.GetPrintCommand(), nullptr);
    ASSERT_TRUE(printer.SetFontTable(""));
    ASSERT_NE(printer.GetFontTable(), nullptr);
    EXPECT_STREQ(printer.GetFontTable(), "");
    ASSERT_TRUE(printer.SetOutput(2, "/tmp/out.pdf"));
    EXPECT_STREQ(printer.GetOutputFile(), "/tmp/out.pdf");
    // The file name does not survive output kind 0, even when one is passed along with it; with
    // kind 2 above it was kept.
    ASSERT_TRUE(printer.SetOutput(0, "/tmp/out.pdf"));
    EXPECT_EQ(printer.GetOutputFile(), nullptr);
    // The printer's ChooseDevice accepts the name "known" and no other, and the refusal surfaces
    // as text in the result.
    printer.SetDeviceByName("nowhere");
    EXPECT_EQ(Result(), "unknown printer");
}

TEST_F(PrinterTest, LayoutRowsFirstColumnsFirstAndScale) {
    struct Case {
        const char* what;
        bool rows_first;
        double scale;
        uint16_t width, height;
        // Destinations of three cards as x,y,w,h, and whether each needed a new page.
        const char* expected;
    };
    // With the default paper and margins, cards must end by 612 - 72 = 540 across and 792 - 72 =
    // 720 down. Columns first: the second card starts at 72 + 300 + 36 = 408 and ends at 708,
    // which fits; a third would start at 744, so it opens a column at 72 + 100 + 36 = 208.
    const Case cases[] = {
        // 72 + 200 + 36 + 200 = 508 fits under 540; the third starts a row 36 below.
        {"rows first", true, 1.0, 200, 100, "72,72,200,100 308,72,200,100 72,208,200,100 "},
        // A card ending exactly on the right limit still fits: 72 + 216 + 36 + 216 = 540.
        {"on the limit", true, 1.0, 216, 100, "72,72,216,100 324,72,216,100 72,208,216,100 "},
        {"columns first", false, 1.0, 100, 300, "72,72,100,300 72,408,100,300 208,72,100,300 "},
        {"half scale", true, 0.5, 400, 300, "72,72,200,150 308,72,200,150 72,258,200,150 "},
        // Cards that fill a page each, and one larger than the page at the margin corner.
        {"page each", true, 1.0, 400, 600, "72,72,400,600 72,72,400,600! 72,72,400,600! "},
        {"too large", true, 1.0, 900, 900, "72,72,900,900 72,72,900,900! 72,72,900,900! "},
        // Past the 16-bit fields the extent is clamped, not wrapped.
        {"huge scale", true, 1000.0, 400, 300,
         "72,72,65535,65535 72,72,65535,65535! 72,72,65535,65535! "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the spacing, margins and scales back to their defaults, so that no case inherits
        // the settings of the one before.
        printer.Initialize();
        printer.SetRowsFirst(c.rows_first);
        printer.SetCardScale(c.scale);
        printer.BeginJob();
        std::string got;
        for (int i = 0; i < 3; ++i) {
            QVRectangle destination;
            // The first card of a job reports no new page even when it is larger than the page,
            // since nothing has been placed yet. Later cards that don't fit report one, shown as
            // "!" in the expected text.
            bool new_page = false;
            printer.NextCardPosition({0, 0, c.width, c.height}, destination, new_page);
            got += std::to_string(destination.x) + "," + std::to_string(destination.y) + "," +
                   std::to_string(destination.width) + "," + std::to_string(destination.height) +
                   (new_page ? "! " : " ");
        }
        EXPECT_EQ(got, c.expected);
        printer.EndJob();
    }
}

TEST_F(PrinterTest, PageRangesSelectPagesButEveryPageCounts) {
    QVCard* cards[4];
    for (QVCard*& card : cards)
        card = AddCard(stack);
    // The first card is made current so that the loop can check that printing any of the four
    // leaves it current.
    ASSERT_TRUE(stack->SetCurrentCard(cards[0], false, false));
    // Both ends are included. The range is passed in every case but takes effect for the count of
    // 1 alone; 0, -1 and -2 print all the pages.
    const QVPageRange two_to_three{2, 3};
    // Each card fills a page: pN is page N shown, cN card N drawn.
    struct Case {
        const char* what;
        int32_t count;
        const char* expected;
    };
    const Case cases[] = {
        {"all", 0, "c1 p1 c2 p2 c3 p3 c4 "},
        {"current", -1, "c1 p1 c2 p2 c3 p3 c4 "},
        {"selection", -2, "c1 p1 c2 p2 c3 p3 c4 "},
        {"2 to 3", 1, "c2 p2 c3 p3 "},
    };
    // At 400 by 600 a second card fits neither beside nor below the first within 540 by 720, so
    // each card takes its own page.
    const QVRectangle area{0, 0, 400, 600};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printer.Initialize();
        ASSERT_TRUE(printer.SetRanges(c.count, &two_to_three));
        printer.BeginJob();
        ASSERT_NE(printer.device, nullptr);
        std::string got;
        for (int page = 1; page <= 4; ++page) {
            printer.log.clear();
            printer.PrintCard(cards[page - 1], &area);
            // A page is shown when the next card needs a new one, so a "page" logged while card N
            // prints belongs to page N - 1. For the range 2 to 3, card 2 logs none because page 1
            // was not selected, while card 4 still shows page 3 but is not drawn.
            if (printer.log.find("page") != std::string::npos)
                got += "p" + std::to_string(page - 1) + " ";
            // The match covers the begin and the end together, so a card counts as drawn when its
            // drawing was also closed. Its edges are 72 + 400 = 472 and 72 + 600 = 672.
            if (printer.log.find("begin(72,72,472,672) end") != std::string::npos)
                got += "c" + std::to_string(page) + " ";
            // The number advances for skipped pages too; otherwise the range 2 to 3 would be
            // counted from the first page that prints.
            EXPECT_EQ(printer.GetPageNumber(), page);
            // The printed card is current only while it prints.
            EXPECT_EQ(stack->GetCurrentCard(), cards[0]);
        }
        EXPECT_EQ(got, c.expected);
        printer.EndJob();
        EXPECT_EQ(Result(), "");
    }
}

TEST_F(PrinterTest, CardsPrintWithMessagesLockedAndTheCurrentCardBack) {
    QVCard* first = AddCard(stack);
    QVCard* second = AddCard(stack);
    ASSERT_TRUE(stack->SetCurrentCard(first, false, false));
    // Starting from a known false lets the check after PrintCard show that the lock was undone,
    // and not that it was set all along.
    gQVLockMessages = false;
    printer.BeginJob();
    ASSERT_NE(printer.device, nullptr);
    printer.PrintCard(second, nullptr);
    EXPECT_TRUE(printer.device->locked_while_drawing);
    EXPECT_FALSE(gQVLockMessages);
    EXPECT_EQ(stack->GetCurrentCard(), first);
    // A card drawn into a rectangle of the page stays out of the layout: the next card goes
    // where the first left off (the fixture's cards are empty, so one gutter along).
    printer.log.clear();
    printer.PrintCardArea(second, {10, 20, 100, 50}, {0, 0, 50, 25});
    printer.PrintCard(first, nullptr);
    // The rectangle card logs its own destination as given. The next one starts at 72 + 0 + 36 =
    // 108, the width of the earlier empty card plus one gutter, with no trace of the 50 by 25
    // area.
    EXPECT_EQ(printer.log, "begin(0,0,50,25) end begin(108,72,108,72) end ");
    printer.EndJob();
}

TEST_F(PrinterTest, NestedJobsKeepTheDocumentOpen) {
    ASSERT_TRUE(printer.SetJobTitle("Report"));
    printer.BeginJob();
    printer.BeginJob();
    printer.EndJob();
    // Two BeginJob calls start one document, and the inner EndJob logs nothing; the document is
    // finished by the EndJob that matches the first BeginJob.
    EXPECT_EQ(printer.log, "start(Report) ");
    EXPECT_TRUE(printer.IsJobOpen());
    printer.EndJob();
    EXPECT_EQ(printer.log, "start(Report) finish ~device ");
    EXPECT_FALSE(printer.IsJobOpen());
    // Without a title the default stack's name names the job.
    printer.log.clear();
    QVObjectHandleAssign(gQVDefaultStack, stack);
    ASSERT_TRUE(printer.SetJobTitle(nullptr));
    printer.BeginJob();
    printer.EndJob();
    EXPECT_EQ(printer.log, "start(Main) finish ~device ");
}

TEST_F(PrinterTest, FailuresAndCancelsHoldUntilTheJobCloses) {
    // A document that fails to start leaves the job open in error until its closing EndJob.
    printer.start_code = kQVPrintFailed;
    printer.BeginJob();
    EXPECT_EQ(Result(), "printing failed");
    // Nesting still counts while the job is in error, so two EndJob calls are needed below before
    // it closes. The anchor in between meets no device and leaves the failure text in place.
    printer.BeginJob();
    printer.PlaceAnchor("a", 0, 0);
    EXPECT_EQ(Result(), "printing failed");
    printer.EndJob();
    EXPECT_EQ(Result(), "printing failed");
    printer.EndJob();
    EXPECT_EQ(Result(), "printing failed");
    EXPECT_FALSE(printer.IsJobOpen());
    printer.start_code = 0;
    // Opening a new job after the failed one has closed clears the old error. This job stays open
    // for the cancel checks that follow.
    printer.BeginJob();
    EXPECT_EQ(Result(), "");

    // A device answering 2 cancels the job and is finished at once.
    printer.log.clear();
    printer.device->show_page_code = kQVPrintCancelled;
    printer.PageBreak();
    EXPECT_EQ(Result(), "Cancel");
    EXPECT_EQ(printer.log, "page finish ~device ");
    // The device is already gone here, so a further page break must get by without one and keep
    // reporting the cancel.
    printer.PageBreak();
    EXPECT_EQ(Result(), "Cancel");
    printer.EndJob();

    // Cancelling asks the device, then forgets it.
    printer.BeginJob();
    printer.log.clear();
    printer.CancelJob();
    EXPECT_EQ(Result(), "Cancel");
    EXPECT_EQ(printer.log, "cancel finish ~device ");
    // Resetting ends every level and starts afresh.
    printer.BeginJob();
    // No EndJob was called between the cancel and the latest BeginJob, so the reset has to clear
    // whatever the cancelled job left as well as the new level.
    printer.ResetJob();
    EXPECT_FALSE(printer.IsJobOpen());
    EXPECT_EQ(Result(), "");
}

// A display whose platform has its own print dialogs.
class DialogDisplay : public QVDisplay {
public:
    // Feature 3 is the one the dialog code has to find before it will run the platform's dialogs;
    // any other query is answered with no.
    bool HasPlatformFeature(uint32_t feature) override { return feature == 3; }
};

TEST_F(PrinterTest, DialogCodesBecomeTheResultTexts) {
    DialogDisplay display;
    QVDisplay* saved_display = gQVDisplay;
    const bool saved = gQVSystemFileSelector;
    // The display lives on this test's stack, so the global must be pointed back before returning.
    // The loop uses EXPECT throughout, as a failing ASSERT would leave the function before the
    // restore.
    gQVDisplay = &display;
    gQVSystemFileSelector = true;
    struct Case {
        int32_t code;
        bool shown;
        const char* text;  // null for done
    };
    const Case cases[] = {
        {0, true, nullptr},
        {1, true, "cancel"},
        {2, true, "unable to open dialog"},
        {7, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        printer.dialog_code = c.code;
        for (bool page_setup : {false, true}) {
            // A text that is not null to begin with shows that code 0 really writes null: a value
            // left untouched would fail the comparison.
            const char* text = "untouched";
            bool shown = page_setup ? printer.ShowPageSetupDialog(false, text)
                                    : printer.ShowPrintDialog(true, text);
            EXPECT_EQ(shown, c.shown);
            if (c.shown) {
                EXPECT_STREQ(text, c.text);
            }
        }
    }
    gQVDisplay = saved_display;
    gQVSystemFileSelector = saved;
}

TEST_F(PrinterTest, DialogsNeedTheSystemSelector) {
    const bool saved = gQVSystemFileSelector;
    gQVSystemFileSelector = false;
    const char* text = nullptr;
    // The call returns true even though no dialog ran, and the text carries the reason. The
    // fixture's dialog_code is 0 here, so a dialog that did run would have given a null text.
    ASSERT_TRUE(printer.ShowPrintDialog(false, text));
    EXPECT_STREQ(text, "non-system page setup dialogs not supported");
    ASSERT_TRUE(printer.ShowPageSetupDialog(true, text));
    EXPECT_STREQ(text, "non-system page setup dialogs not supported");
    gQVSystemFileSelector = saved;
}

}  // namespace
