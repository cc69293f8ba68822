// The custom printer over a library and back end that log every call: which names make one,
// what it takes from the current printer, and its jobs through the printing commands.
#include "engine/media/printing/custom_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/objects/globals.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/printing_host.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// The output path the tests open, as the back end receives it: in the system's own form.
#ifdef _WIN32
constexpr char kNativeOut[] = "\\tmp\\out.pdf";
#else
constexpr char kNativeOut[] = "/tmp/out.pdf";
#endif

// Gives the script result as plain text for comparison. No variable or no value reads as "", and a
// value that cannot be converted reads as "?", so a failed conversion cannot pass for an empty
// result. Each character is cut down to one char, which suits the ASCII messages compared here.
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

// Cuts the fraction off towards zero, so 841.9 is logged as 841; the logs compare whole units
// only.
std::string Number(double value) {
    return std::to_string(int(value));
}

// Writes the calls worth checking into one string, each entry ending in a space, so a test can
// compare a whole job, order included, with a single literal. Every operation succeeds, so a
// failed job in these tests comes from the printer's side and not from here.
class LogBackend final : public QVCustomPrinterBackend {
public:
    explicit LogBackend(std::string& log) : log_(log) {}
    // The object frees itself, so it must come from new and must not be touched after this call.
    // The entry survives because the string belongs to the library.
    void Destroy() override {
        log_ += "destroy ";
        delete this;
    }
    bool CanPaint(const QVCustomPrinterPaint&) override { return true; }
    bool CanDrawImage(const QVCustomPrinterImage&) override { return true; }
    bool CanGroup(const QVCustomPrinterGroup&) override { return true; }
    // No operation here returns false, so there is no message to give.
    const char* GetError() override { return nullptr; }
    // Options follow the file in the order they arrive: title Main with the option author=me gives
    // "document(Main,/tmp/out.pdf,author=me) " where paths use forward slashes. A null file is
    // logged as "none", since adding a null pointer to a string is undefined.
    bool BeginDocument(const QVCustomPrinterDocument& document) override {
        log_ += std::string("document(") + document.title + "," +
                (document.output_file != nullptr ? document.output_file : "none");
        for (uint32_t i = 0; i < document.option_count; ++i)
            log_ += std::string(",") + document.option_keys[i] + "=" + document.option_values[i];
        log_ += ") ";
        return true;
    }
    void AbandonDocument() override { log_ += "abandon "; }
    bool EndDocument() override {
        log_ += "end-document ";
        return true;
    }
    bool BeginPage(const QVCustomPrinterPage& page) override {
        log_ += "page(" + Number(page.width) + "," + Number(page.height) + ") ";
        return true;
    }
    bool EndPage() override {
        log_ += "end-page ";
        return true;
    }
    bool BeginGroup(const QVCustomPrinterGroup&) override { return true; }
    bool EndGroup() override { return true; }
    // Only the red part and the offset are logged. Red is a fraction of one, so it is scaled by
    // 255 to match the numbers a script gives; the path and the clip are ignored.
    bool FillPath(const QVCustomPrinterPath&, bool, const QVCustomPrinterPaint& paint,
                  const QVCustomPrinterTransform& transform,
                  const QVCustomPrinterRectangle&) override {
        log_ += "fill(" + Number(paint.solid.red * 255) + "," + Number(transform.tx) + "," +
                Number(transform.ty) + ") ";
        return true;
    }
    // Strokes, images, glyphs and groups are accepted without an entry, so a change in how they
    // are sent does not show in the expected logs.
    bool StrokePath(const QVCustomPrinterPath&, const QVCustomPrinterStroke&,
                    const QVCustomPrinterPaint&, const QVCustomPrinterTransform&,
                    const QVCustomPrinterRectangle&) override {
        return true;
    }
    bool DrawImage(const QVCustomPrinterImage&, const QVCustomPrinterTransform&,
                   const QVCustomPrinterRectangle&) override {
        return true;
    }
    bool DrawGlyphs(const QVCustomPrinterGlyph*, uint32_t, const char*, uint32_t, const uint32_t*,
                    const QVCustomPrinterFont&, const QVCustomPrinterPaint&,
                    const QVCustomPrinterTransform&, const QVCustomPrinterRectangle&) override {
        return true;
    }
    bool MakeAnchor(const QVCustomPrinterPoint& point, const char* name) override {
        log_ +=
            std::string("anchor(") + name + "," + Number(point.x) + "," + Number(point.y) + ") ";
        return true;
    }
    // Of the area only the right edge is logged: a link over {0, 0, 10, 5} gives 0 + 10 = 10.
    bool MakeLink(const QVCustomPrinterRectangle& area, const char* target,
                  uint32_t kind) override {
        log_ += std::string("link(") + target + "," + Number(area.right) + "," +
                std::to_string(kind) + ") ";
        return true;
    }
    // The point is left out, and the closed flag is printed as a number, so a closed bookmark at
    // depth 1 ends in ",1,1)".
    bool MakeBookmark(const QVCustomPrinterPoint&, const char* title, uint32_t depth,
                      uint8_t closed) override {
        log_ += std::string("bookmark(") + title + "," + std::to_string(depth) + "," +
                std::to_string(closed) + ") ";
        return true;
    }

private:
    // Refers to the library's string, so the library must outlive every back end it makes.
    std::string& log_;
};

// Hands out logging back ends and keeps their common log, which can therefore still be read after
// a back end is destroyed. The receiver must end each one with Destroy.
class LogLibrary : public QVCustomPrinterLibrary {
public:
    QVCustomPrinterBackend* CreateBackend() override {
        log += "create ";
        // A refused request still leaves "create " in the log, so being asked and being refused
        // can be told apart from never being asked.
        return refuse ? nullptr : new LogBackend(log);
    }
    std::string log;
    bool refuse = false;
};

// Puts the logging library behind the printing commands for the length of one test, so jobs opened
// by a command or by a script both end up in its log.
class CustomPrinterTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        QVPrintingSetCustomPrinterLibrary(&library);
    }
    void TearDown() override {
        // The global pointer is cleared first, because the library is a member of the fixture and
        // goes away with it.
        QVPrintingSetCustomPrinterLibrary(nullptr);
        CardTest::TearDown();
    }
    static QVAutoStringRef Text(const char* text) {
        QVAutoStringRef made;
        // EXPECT is used because a fatal ASSERT needs a function that returns void.
        EXPECT_TRUE(QVStringCreateWithCString(text, made.Out()));
        return made;
    }
    // "open printing to" the name, as the statement does; the error it raised, or 0.
    uint32_t OpenTo(const char* name, QVArrayRef options = nullptr) {
        QVExecContext context;
        // Clearing first makes sure that the code read below was raised by this call and not by an
        // earlier one.
        gQVExecErrors->Clear();
        QVPrinting().OpenPrintingToCustomPrinter(context, Text(name), Text("/tmp/out.pdf"),
                                                 options);
        // The code has to be read before the list is cleared again; a last code counts only if the
        // context really ended in an error.
        uint32_t code =
            context.GetStatus() == kQVExecStatusError ? gQVExecErrors->GetLastCode() : 0;
        gQVExecErrors->Clear();
        return code;
    }
    // Stores the value under the key.
    static void Store(QVArrayRef array, const char* key, QVValueRef value) {
        QVAutoNameRef name;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QVNameCreateWithNativeChars(key, std::strlen(key), name.Out()));
        ASSERT_TRUE(QVArrayStoreValue(array, false, name, value));
    }
    // The status of the context is not looked at; tests judge the close by Result(), the current
    // printer and the log.
    void Close() {
        QVExecContext context;
        QVPrinting().ClosePrinting(context);
    }
    LogLibrary library;
};

TEST_F(CustomPrinterTest, OnlyThePdfNameWithABackEndMakesOne) {
    struct Case {
        const char* name;
        bool refuse;
        bool made;
    };
    // The name is matched whole and without regard to case: "Pdf" passes, while "pdfx" and the
    // empty name do not. The last row has the right name but a library that refuses, which must
    // fail as well.
    const Case cases[] = {
        {"pdf", false, true},  {"PDF", false, true}, {"Pdf", false, true}, {"pdfx", false, false},
        {"xps", false, false}, {"", false, false},   {"pdf", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.refuse = c.refuse;
        QVCustomPrinter* printer = nullptr;
        EXPECT_EQ(QVCustomPrinterFindAndCreate(&library, Text(c.name), Text("/tmp/a.pdf"), nullptr,
                                               printer),
                  c.made);
        EXPECT_EQ(printer != nullptr, c.made);
        // The cases that fail leave a null pointer, which delete accepts.
        delete printer;
    }
    // Without a library nothing is asked for.
    library.log.clear();
    QVCustomPrinter* printer = nullptr;
    EXPECT_FALSE(
        QVCustomPrinterFindAndCreate(nullptr, Text("pdf"), Text("/tmp/a.pdf"), nullptr, printer));
    EXPECT_EQ(library.log, "");
}

TEST_F(CustomPrinterTest, TakesThePageSettingsOfTheCurrentPrinter) {
    ASSERT_NE(gQVPrinter, nullptr);
    // Each value is one that can be recognised afterwards in the new printer's settings, and the
    // four margins all differ, so swapped ones would show.
    gQVPrinter->SetPaperSize(595, 842);
    gQVPrinter->SetOrientation(2);
    gQVPrinter->SetMargins(10, 20, 30, 40);
    gQVPrinter->SetPaperScale(2.0);
    gQVPrinter->SetCardBorders(true);
    gQVPrinter->SetGutters(5, 6);
    gQVPrinter->SetRowsFirst(false);
    gQVPrinter->SetCardScale(0.5);
    // Three copies and no colours differ from the defaults checked below, so the check would
    // notice if they were carried over.
    gQVPrinter->SetCopies(3);
    gQVPrinter->SetColors(false);
    QVCustomPrinter* printer = nullptr;
    ASSERT_TRUE(
        QVCustomPrinterFindAndCreate(&library, Text("PDF"), Text("/tmp/a.pdf"), nullptr, printer));
    // A reference into the printer, valid only until it is deleted at the end of the test.
    const QVPrinter::Settings& s = printer->GetSettings();
    EXPECT_EQ(s.paper_width, 595);
    EXPECT_EQ(s.paper_height, 842);
    EXPECT_EQ(s.orientation, 2);
    EXPECT_EQ(s.margin_left, 10);
    EXPECT_EQ(s.margin_bottom, 40);
    EXPECT_EQ(s.paper_scale, 2.0);
    EXPECT_TRUE(s.card_borders);
    EXPECT_EQ(s.row_spacing, 5);
    EXPECT_EQ(s.column_spacing, 6);
    EXPECT_FALSE(s.rows_first);
    EXPECT_EQ(s.card_scale, 0.5);
    // Copies and colours keep their defaults; the page is the paper, turned and scaled.
    EXPECT_EQ(s.copies, 1);
    EXPECT_TRUE(s.colors);
    // Orientation 2 swaps the sides to 842 x 595, and the scale of 2 halves them: 842 / 2 = 421
    // and 595 / 2 = 297.5, which is rounded up to 298.
    EXPECT_EQ(s.device_rect.width, 421u);
    EXPECT_EQ(s.device_rect.height, 298u);
    EXPECT_EQ(s.output_kind, 2);
    // The path is handed over in the system's own form.
#ifdef _WIN32
    EXPECT_STREQ(printer->GetOutputFile(), "\\tmp\\a.pdf");
#else
    EXPECT_STREQ(printer->GetOutputFile(), "/tmp/a.pdf");
#endif
    // The name comes as an array the caller must free, hence the array form of the smart pointer.
    std::unique_ptr<char[]> name(printer->DeviceName());
    EXPECT_STREQ(name.get(), "PDF");
    EXPECT_TRUE(printer->ChooseDevice("pdf"));
    EXPECT_FALSE(printer->ChooseDevice("pdfx"));
    EXPECT_TRUE(printer->LoadDeviceSettings(nullptr, 0));
    delete printer;
    // The back end is made with the printer and destroyed with it; asking for settings or choosing
    // a device starts no document.
    EXPECT_EQ(library.log, "create destroy ");
}

TEST_F(CustomPrinterTest, AJobGoesToTheBackEndAndTheSystemPrinterComesBack) {
    QVPrinter* system = gQVSystemPrinter;
    // The job title stays the system printer's: the job takes the default stack's name.
    ASSERT_TRUE(gQVPrinter->SetJobTitle("Report"));
    // The default stack is named Main, which is the title expected in the document entry instead
    // of "Report".
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVAutoArrayRef options;
    ASSERT_TRUE(QVArrayCreateMutable(options.Out()));
    Store(options, "author", Text("me"));
    ASSERT_EQ(OpenTo("pdf", options), 0u);
    ASSERT_NE(gQVPrinter, system);
    EXPECT_EQ(Result(), "");
    {
        QVExecContext context;
        QVPrinting().PrintAnchor(context, Text("top"), QVPoint{3, 4});
        QVPrinting().PrintLink(context, 2, Text("http://example.com/"), {0, 0, 10, 5});
        QVPrinting().PrintBookmark(context, Text("Chapter"), 1, QVPoint{0, 0}, true);
        // The break comes last and nothing is printed after it, so the log shows one page only: a
        // trailing break adds no empty one.
        QVPrinting().PrintBreak(context);
    }
    // Another custom job waits for this one to end.
    EXPECT_EQ(OpenTo("pdf"), 709u);
    // Closing ends the page and the document, destroys the back end and puts the system printer
    // back.
    Close();
    EXPECT_EQ(gQVPrinter, system);
    EXPECT_EQ(Result(), "");
    // The single "create " also shows that the second open was turned away before the library was
    // asked for a back end.
    EXPECT_EQ(library.log,
              "create document(Main," + std::string(kNativeOut) +
                  ",author=me) page(612,792) anchor(top,3,4) "
                  "link(http://example.com/,10,2) bookmark(Chapter,1,1) end-page end-document "
                  "destroy ");

    // A cancelled job abandons the document and sends nothing after it.
    library.log.clear();
    ASSERT_EQ(OpenTo("Pdf"), 0u);
    {
        QVExecContext context;
        QVPrinting().OpenPrinting(context);
        QVPrinting().CancelPrinting(context);
    }
    // The result tells a cancelled job from a finished one, which leaves it empty.
    EXPECT_EQ(Result(), "Cancel");
    EXPECT_EQ(gQVPrinter, system);
    // Nothing was printed before the cancel, so no page was begun, and "abandon" stands where
    // "end-document" would be.
    EXPECT_EQ(library.log,
              "create document(Main," + std::string(kNativeOut) + ") abandon destroy ");

    // Other names, and a library that gives no back end, raise 709 and leave the printer.
    library.refuse = true;
    EXPECT_EQ(OpenTo("pdf"), 709u);
    EXPECT_EQ(OpenTo("xps"), 709u);
    EXPECT_EQ(gQVPrinter, system);
}

// An option value must convert to text, and an array does not. The open raises no script error, so
// OpenTo gives 0; the failure is reported through the result instead.
TEST_F(CustomPrinterTest, AnOptionThatIsNoTextFailsTheDocument) {
    QVAutoArrayRef options, inner;
    ASSERT_TRUE(QVArrayCreateMutable(options.Out()));
    ASSERT_TRUE(QVArrayCreateMutable(inner.Out()));
    Store(options, "nested", inner);
    ASSERT_EQ(OpenTo("pdf", options), 0u);
    EXPECT_EQ(Result(), "printing failed");
    Close();
    // Closing must not wipe the failure, since a script may look at the result only then.
    EXPECT_EQ(Result(), "printing failed");
    EXPECT_EQ(gQVPrinter, gQVSystemPrinter);
    // The options are refused before the document begins, so the back end sees neither a document
    // nor an abandon.
    EXPECT_EQ(library.log, "create destroy ");
}

// Pages follow the orientation, and only the pages of the ranges reach the library.
TEST_F(CustomPrinterTest, PagesTurnForLandscapeAndFollowTheRanges) {
    QVObjectHandleAssign(gQVDefaultStack, stack);
    // Set on the system printer, from which the next custom job takes its settings: the 612 x 792
    // page becomes 792 x 612.
    gQVPrinter->SetOrientation(2);
    ASSERT_EQ(OpenTo("pdf"), 0u);
    {
        QVExecContext context;
        QVPrinting().PrintAnchor(context, Text("top"), QVPoint{3, 4});
    }
    Close();
    EXPECT_EQ(library.log, "create document(Main," + std::string(kNativeOut) +
                               ") page(792,612) anchor(top,3,4) end-page end-document destroy ");
    // The system printer keeps its settings between jobs, so without this the pages of the next
    // job would be turned too.
    gQVPrinter->SetOrientation(1);

    // Four cards a page apart, each of its own colour; the ranges keep the second and third.
    library.log.clear();
    QVCard* card = AddCard(stack, "One");
    ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
    QVObjectHandleAssign(gQVDefaultStack, stack);
    // An empty string means that the script raised no errors. The ranges are set after the job is
    // opened and still apply to it.
    EXPECT_EQ(RunForErrorCodes(card,
                               "go stack \"Main\"\n"
                               "set the rect of this stack to 100,100,300,200\n"
                               "open printing to pdf \"/tmp/out.pdf\"\n"
                               "set the printRanges to \"2-3\"\n"
                               "repeat with i = 1 to 4\n"
                               "   set the backColor of this card to (i * 50) & \",0,0\"\n"
                               "   print this card\n"
                               "   print break\n"
                               "end repeat\n"
                               "close printing\n"),
              "");
    // The cards have reds of 50, 100, 150 and 200; pages 2 and 3 keep 100 and 150. The pages left
    // out do not even produce a page entry.
    EXPECT_EQ(library.log, "create document(Main," + std::string(kNativeOut) +
                               ") page(612,792) fill(100,72,72) end-page page(612,792) "
                               "fill(150,72,72) end-page end-document destroy ");
}

}  // namespace

namespace {

// The real PDF printer library, found beside the test program as beside any program.
class PdfLibraryTest : public CustomPrinterTest {
protected:
    void SetUp() override {
        CustomPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // The base fixture is set up before the system layer, and TearDown undoes the two in
        // reverse.
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        QVSFinalize();
        CustomPrinterTest::TearDown();
    }
    // A new folder in the system's temporary folder.
    static std::filesystem::path TemporaryFolder(const char* prefix) {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (;;) {
            std::filesystem::path folder =
                base / (std::string(prefix) + "-" + std::to_string(random()));
            // False means that the folder already exists, so another number is tried; other errors
            // throw. The caller gets a folder that was not there before and may delete it whole.
            if (std::filesystem::create_directory(folder)) return folder;
        }
    }
};

TEST_F(PdfLibraryTest, BindsTheLibraryBesideTheProgram) {
#ifndef ZQ_PDF_PRINTER_LIBRARY
    // A build without the library skips the test, so its absence does not count as a failure.
    GTEST_SKIP() << "no PDF printer library is built";
#else
    // Two back ends are alive at once to show that each call makes a separate one. They are ended
    // by Destroy and not by delete, so the library frees what it allocated.
    QVCustomPrinterBackend* first = QVCustomPrinterPdfLibrary().CreateBackend();
    ASSERT_NE(first, nullptr);
    QVCustomPrinterBackend* second = QVCustomPrinterPdfLibrary().CreateBackend();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->Destroy();
    second->Destroy();

    std::filesystem::path folder = TemporaryFolder("zq-custom-printer");
    std::string path = (folder / "job.pdf").generic_string();
    QVCustomPrinter* printer = nullptr;
    ASSERT_TRUE(QVCustomPrinterFindAndCreate(&QVCustomPrinterPdfLibrary(), Text("pdf"),
                                             Text(path.c_str()), nullptr, printer));
    // Takes ownership at once, so a failed ASSERT further down still deletes the printer.
    std::unique_ptr<QVCustomPrinter> owned(printer);
    QVPrintingDevice* device = nullptr;
    // Zero means success for the printer's calls. The device set here draws the page and is handed
    // back to FinishDocument.
    ASSERT_EQ(printer->StartDocument("Job", device), 0);
    EXPECT_EQ(device->Anchor("top", 72, 72), 0);
    EXPECT_EQ(printer->FinishDocument(device), 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Five zeroed bytes with only four read leave a terminator, so the head can be compared as a
    // string.
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(head, "%PDF");
    std::filesystem::remove_all(folder);
#endif
}

// A library missing at the first job is looked for again at the next, so one installed in
// between is found.
TEST_F(PdfLibraryTest, LooksAgainAfterAFailedLoad) {
#ifndef ZQ_PDF_PRINTER_LIBRARY
    GTEST_SKIP() << "no PDF printer library is built";
#else
    std::filesystem::path folder = TemporaryFolder("zq-pdf-library");
    std::unique_ptr<QVCustomPrinterLibrary> library =
        QVCustomPrinterPdfLibraryIn(Text(folder.generic_string().c_str()));
    // The folder is still empty, so this first load must fail, and it must leave no pending error
    // for later code to trip over.
    EXPECT_EQ(library->CreateBackend(), nullptr);
    EXPECT_FALSE(QVErrorIsPending());
    std::filesystem::path library_file(ZQ_PDF_PRINTER_LIBRARY);
    // The copy keeps its file name, because the library is looked for by name in the folder.
    std::filesystem::copy_file(library_file, folder / library_file.filename());
    QVCustomPrinterBackend* backend = library->CreateBackend();
    ASSERT_NE(backend, nullptr);
    // The order matters: the back end goes before the library it came from, and both before the
    // folder, because Windows does not delete a library file that is still loaded.
    backend->Destroy();
    library.reset();
    std::filesystem::remove_all(folder);
#endif
}

}  // namespace
