// Printing: a card of 10,000 rectangles of one colour recorded and replayed into a back end that
// does nothing (one paint record for all of them), and 100 cards printed into a PDF file by the
// printer library beside the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_check.h"
#include "engine/media/printing/custom_printer.h"
#include "engine/media/printing/custom_recording_context.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "graphics/library.h"

namespace {

// Fills the 200 by 100 card exactly: 100 columns of rectangles 2 wide, in 100 rows 1 high.
constexpr int kMarks = 10000;

// Brings the layers up in order and takes them down in reverse, so the graphics library is
// finalised while the system and foundation layers are still up.
struct Library {
    Library() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVSystemServicesStart());
        ZQ_BENCH_CHECK(QVGInitialize());
    }
    ~Library() {
        QVGFinalize();
        QVSystemShutdown();
        QVSFinalize();
        QVFinalize();
    }
};

// Answers yes to every capability query and reports success for every operation, so the time is
// that of recording and replaying. Only FillPath keeps a trace, the count checked after the loop.
class NullBackend final : public QVCustomPrinterBackend {
public:
    // Nothing to free: the benchmark holds the back end as a local variable.
    void Destroy() override {}
    bool CanPaint(const QVCustomPrinterPaint&) override { return true; }
    bool CanDrawImage(const QVCustomPrinterImage&) override { return true; }
    bool CanGroup(const QVCustomPrinterGroup&) override { return true; }
    const char* GetError() override { return nullptr; }
    bool BeginDocument(const QVCustomPrinterDocument&) override { return true; }
    void AbandonDocument() override {}
    bool EndDocument() override { return true; }
    bool BeginPage(const QVCustomPrinterPage&) override { return true; }
    bool EndPage() override { return true; }
    bool BeginGroup(const QVCustomPrinterGroup&) override { return true; }
    bool EndGroup() override { return true; }
    bool FillPath(const QVCustomPrinterPath&, bool, const QVCustomPrinterPaint&,
                  const QVCustomPrinterTransform&, const QVCustomPrinterRectangle&) override {
        ++fills;
        return true;
    }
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
    bool MakeAnchor(const QVCustomPrinterPoint&, const char*) override { return true; }
    bool MakeLink(const QVCustomPrinterRectangle&, const char*, uint32_t) override { return true; }
    bool MakeBookmark(const QVCustomPrinterPoint&, const char*, uint32_t, uint8_t) override {
        return true;
    }
    // Runs on over all iterations and is not reset between them.
    long fills = 0;
};

// Lays the marks out row by row without overlap: mark 205 lands at x 10, y 2. The position wraps
// after 10,000 marks, and 200 marks fill just the top two rows.
void DrawCard(QVContext& context, int marks) {
    context.SetForeground({0xFFFF, 0x8000, 0});
    for (int i = 0; i < marks; ++i)
        context.FillRect({int16_t(i % 100 * 2), int16_t(i / 100 % 100), 2, 1});
}

void BM_RecordAndReplayRectangles(benchmark::State& state) {
    Library library;
    // The back end and the image identities are declared outside the loop and outlive each context
    // that refers to them.
    NullBackend backend;
    QVCustomImageIdentities identities;
    for (auto _ : state) {
        // A new context for each iteration, so every replay holds just the marks recorded in that
        // iteration.
        QVCustomRecordingContext context({0, 0, 200, 100}, backend, identities);
        DrawCard(context, kMarks);
        // One colour: one paint record shared by every mark.
        ZQ_BENCH_CHECK(context.GetPaints() != nullptr && context.GetPaints()->next == nullptr);
        context.SetMapping(1, 1, 72, 72, {0, 0, 612, 792});
        context.Replay();
        ZQ_BENCH_CHECK(!context.InError());
    }
    // Each rectangle must have reached the back end as a fill of its own; sharing a paint record
    // doesn't merge the marks.
    ZQ_BENCH_CHECK(backend.fills == long(state.iterations()) * kMarks);
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_RecordAndReplayRectangles)->Unit(benchmark::kMillisecond);

// 100 cards of 200 rectangles each, eight to a letter page, into a PDF file.
void BM_PrintCardsToPdf(benchmark::State& state) {
#ifdef _WIN32
    state.SkipWithError("the PDF printer library is built for Linux only");
    return;
#endif
    Library library;
    QVAutoStringRef folder, name, path;
    ZQ_BENCH_CHECK(QVSystemResolveAndQuery(QVSTR("engine"), folder.Out()));
    // Declared outside the loop, so the library outlives every printer created from it.
    std::unique_ptr<QVCustomPrinterLibrary> pdf = QVCustomPrinterPdfLibraryIn(folder);
    ZQ_BENCH_CHECK(QVStringCreateWithCString("pdf", name.Out()));
    std::string file = (std::filesystem::temp_directory_path() / "zq-printing-bench.pdf").string();
    ZQ_BENCH_CHECK(QVStringCreateWithCString(file.c_str(), path.Out()));
    for (auto _ : state) {
        QVCustomPrinter* printer = nullptr;
        ZQ_BENCH_CHECK(QVCustomPrinterFindAndCreate(pdf.get(), name, path, nullptr, printer));
        // Takes ownership of the raw pointer at once, so the printer is destroyed at the end of
        // the iteration. The device is not freed here.
        std::unique_ptr<QVCustomPrinter> owned(printer);
        QVPrintingDevice* device = nullptr;
        // The device calls and the document calls return 0 for success, unlike the functions
        // around them that return true.
        ZQ_BENCH_CHECK(printer->StartDocument("Bench", device) == 0);
        for (int card = 0; card < 100; ++card) {
            // Two columns and four rows, with 36 between neighbouring cards (236 less the width of
            // 200, 136 less the height of 100). Card 5 goes to column 1, row 2: x 308, y 344. Card
            // 8 has row 4 % 4, so it starts again at the top left.
            double x = 72 + card % 2 * 236, y = 72 + card / 2 % 4 * 136;
            QVContext* context = nullptr;
            // The context comes from Begin and is handed back to End, so each card is drawn
            // between the two.
            ZQ_BENCH_CHECK(device->Begin({0, 0, 200, 100}, {x, y, x + 200, y + 100}, context) == 0);
            DrawCard(*context, 200);
            ZQ_BENCH_CHECK(device->End(context) == 0);
            // Cards 7, 15 and so on up to 95 end a page, twelve pages in all; the last four cards
            // are followed by FinishDocument instead.
            if (card % 8 == 7) ZQ_BENCH_CHECK(device->ShowPage() == 0);
        }
        ZQ_BENCH_CHECK(printer->FinishDocument(device) == 0);
    }
    // Every iteration prints to the same path, so one removal after the loop is enough.
    std::remove(file.c_str());
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PrintCardsToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
