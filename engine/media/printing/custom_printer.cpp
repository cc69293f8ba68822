/*
 * Prints cards through a replaceable back end, chiefly a PDF library loaded at run time.
 * QVCustomPrinterFindAndCreate gets a back end from the library, gives it to a new printer, and
 * copies the page settings of the current printer if there is one. StartDocument opens the
 * document and hands out a device; for each area drawn, Begin returns a recording context and End
 * replays it into the back end, scaled to its destination. Pages open on demand and close with
 * ShowPage or Finish. FinishDocument ends the job and deletes the device, which refers to its
 * printer and must not outlive it.
 */
#include "engine/media/printing/custom_printer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/media/printing/custom_recording_context.h"
#include "engine/media/printing/glyph_layout.h"
#include "engine/objects/script_access.h"
#include "engine/platform/system.h"
#include "foundation/array.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// A native text as an owned string; false when it cannot be converted.
bool Utf8(QVStringRef text, std::string& r_text) {
    char* bytes = nullptr;
    // On failure r_text keeps its old content. On success the converted bytes belong to this
    // function and are freed once copied.
    if (!QVStringConvertToUTF8String(text, bytes)) return false;
    r_text = bytes;
    QVMemoryDeallocate(bytes);
    return true;
}

// One print job. Its operations go through Run, which turns the back end's answers into job codes,
// and those that draw or mark call EnsurePage first.
class CustomDevice : public QVPrintingDevice {
public:
    explicit CustomDevice(QVCustomPrinter& printer) : printer_(printer) {}
    // The layout's fonts live as long as the device.
    ~CustomDevice() override { QVFontLinksRelease(); }

    bool IsCancelled() const { return cancelled_; }
    bool InError() { return Backend().GetError() != nullptr; }
    // The last page, then the document; a job result code.
    int32_t Finish() {
        if (cancelled_ || InError()) return kQVPrintSuccess;
        // A page is still open here when something was printed after the last ShowPage. It must be
        // ended before the document.
        if (page_open_ && !Backend().EndPage()) return kQVPrintFailed;
        page_open_ = false;
        return Backend().EndDocument() ? kQVPrintSuccess : kQVPrintFailed;
    }

    const char* ErrorText() override { return Backend().GetError(); }
    int32_t Cancel() override {
        Backend().AbandonDocument();
        // From now on Run refuses each operation, so nothing more reaches the abandoned document,
        // and Finish does not try to end it.
        cancelled_ = true;
        return kQVPrintCancelled;
    }
    int32_t ShowPage() override {
        return Run([&] {
            // EnsurePage comes first so that showing a page on which nothing was drawn still
            // yields a blank page. The mark is cleared only after the page has really ended, and
            // the next operation then begins a new one.
            if (!EnsurePage() || !Backend().EndPage()) return false;
            page_open_ = false;
            return true;
        });
    }
    int32_t Begin(const QVPrintArea& source, const QVPrintArea& destination,
                  QVContext*& r_context) override {
        // Null until all has succeeded, which is the value End accepts for an area that never
        // began.
        r_context = nullptr;
        int32_t code = Run([&] { return EnsurePage(); });
        if (code != kQVPrintSuccess) return code;
        // The card's area rounded outward to whole units.
        auto whole = [](double low, double high, int16_t& r_at, uint16_t& r_extent) {
            // From 10.2 to 20.5 gives a start of 10 and an extent of 11, so partly covered units
            // stay inside. The start is held to the 16-bit signed range and the extent to 65535 at
            // most, and a high edge below the start gives an extent of 0.
            double first = std::clamp(std::floor(low), -32768.0, 32767.0);
            double last = std::clamp(std::ceil(high), first, first + 65535.0);
            r_at = int16_t(first);
            r_extent = uint16_t(last - first);
        };
        QVRectangle area;
        whole(source.left, source.right, area.x, area.width);
        whole(source.top, source.bottom, area.y, area.height);
        auto context = new (std::nothrow) QVCustomRecordingContext(area, Backend(), identities_);
        if (context == nullptr) return kQVPrintFailed;
        // The two areas are kept for End, which works out the scale from them. There is one set
        // per device, so each Begin needs its End before the next Begin.
        source_ = source;
        destination_ = destination;
        QVRectangle page = printer_.GetPaperRect();
        page_clip_ = {double(page.x), double(page.y), double(page.x) + page.width,
                      double(page.y) + page.height};
        r_context = context;
        return kQVPrintSuccess;
    }
    int32_t End(QVContext* context) override {
        if (context == nullptr) return cancelled_ ? kQVPrintCancelled : kQVPrintSuccess;
        // The cast below is unchecked; only a context made by Begin may come back here.
        QV_ASSERT(context->GetKind() == kQVContextKindPrinting);
        auto recording = static_cast<QVCustomRecordingContext*>(context);
        int32_t code = Run([&] {
            double width = source_.right - source_.left, height = source_.bottom - source_.top;
            // A source of 100 to 500 printed on 72 to 272 gives a scale of 0.5 and an offset of 72
            // - 50 = 22, so 100 lands on 72 and 500 on 272. An empty source has no scale, and 1
            // avoids the division by zero.
            double sx = width != 0 ? (destination_.right - destination_.left) / width : 1;
            double sy = height != 0 ? (destination_.bottom - destination_.top) / height : 1;
            recording->SetMapping(sx, sy, destination_.left - sx * source_.left,
                                  destination_.top - sy * source_.top, page_clip_);
            recording->Replay();
            return !recording->InError();
        });
        // Deleted whatever the outcome, also when Run refused to replay it, so the caller must not
        // use the context after End.
        delete recording;
        return code;
    }
    int32_t Anchor(const char* name, double x, double y) override {
        return Run([&] { return EnsurePage() && Backend().MakeAnchor({x, y}, name); });
    }
    int32_t Link(const char* target, const QVPrintArea& area, int32_t kind) override {
        return Run([&] {
            return EnsurePage() &&
                   Backend().MakeLink({area.left, area.top, area.right, area.bottom}, target,
                                      uint32_t(kind));
        });
    }
    int32_t Bookmark(const char* title, double x, double y, uint32_t depth, bool closed) override {
        return Run([&] {
            return EnsurePage() && Backend().MakeBookmark({x, y}, title, depth, closed ? 1 : 0);
        });
    }

private:
    QVCustomPrinterBackend& Backend() { return printer_.GetBackend(); }

    // Nothing once cancelled (2); a refusal or an error the library reports is 3.
    template <typename Operation>
    int32_t Run(Operation operation) {
        // An error is looked for before the operation as well as after it: a back end that already
        // reports one is not called again, and an operation that returns true but leaves an error
        // still fails.
        if (cancelled_) return kQVPrintCancelled;
        if (InError()) return kQVPrintFailed;
        return operation() && !InError() ? kQVPrintSuccess : kQVPrintFailed;
    }

    // A page is begun by the first operation that needs one.
    bool EnsurePage() {
        if (page_open_) return true;
        const QVPrinter::Settings& s = printer_.GetSettings();
        QVCustomPrinterPage page{double(s.paper_width), double(s.paper_height), s.paper_scale};
        // The settings hold the paper's size as it is when upright, so width and height change
        // places for a rotated page.
        if (printer_.IsRotated()) std::swap(page.width, page.height);
        // Stays false when the back end refuses the page, so a later operation may try again.
        page_open_ = Backend().BeginPage(page);
        return page_open_;
    }

    QVCustomPrinter& printer_;
    bool cancelled_ = false;
    bool page_open_ = false;
    QVPrintArea source_ = {0, 0, 0, 0};
    QVPrintArea destination_ = {0, 0, 0, 0};
    QVCustomPrinterRectangle page_clip_ = {0, 0, 0, 0};
    // Handed to each recording context of the job, so it spans pages and areas and must live as
    // long as the device.
    QVCustomImageIdentities identities_;
};

}  // namespace

// Takes over the back end, which the destructor destroys; name and options are retained, so the
// caller keeps its own references. Options may be null.
QVCustomPrinter::QVCustomPrinter(QVStringRef name, QVCustomPrinterBackend* backend,
                                 QVArrayRef options)
    : name_(QVValueRetain(name)),
      backend_(backend),
      options_(options != nullptr ? QVValueRetain(options) : nullptr) {}

QVCustomPrinter::~QVCustomPrinter() {
    backend_->Destroy();
    Finalize();
    QVValueRelease(name_);
    if (options_ != nullptr) QVValueRelease(options_);
}

// Accepts only the name the printer was made with, in any mix of case: a printer named pdf also
// answers to PDF.
bool QVCustomPrinter::ChooseDevice(const char* name) {
    QVAutoStringRef text;
    return QVStringCreateWithCString(name, text.Out()) &&
           QVStringIsEqualTo(text, name_, kQVStringCompareCaseless);
}

// The result is a separate array made with new[], with room for the closing zero, and the printer
// keeps no pointer to it. A name that cannot be converted gives an empty text; null means memory
// ran out.
char* QVCustomPrinter::DeviceName() {
    std::string name;
    if (!Utf8(name_, name)) name.clear();
    char* copy = new (std::nothrow) char[name.size() + 1];
    if (copy != nullptr) std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// This kind of printer has no device settings to save, so the result is always a null block of
// length 0.
void QVCustomPrinter::SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) {
    r_bytes = nullptr;
    r_length = 0;
}

int32_t QVCustomPrinter::StartDocument(const char* title, QVPrintingDevice*& r_device) {
    r_device = nullptr;
    // Each option's key and value (a string or a name) as texts, in the array's order.
    std::vector<std::string> keys, values;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (options_ != nullptr && QVArrayIterate(options_, position, key, value)) {
        uint32_t code = QVValueGetTypeCode(value);
        QVStringRef text = code == kQVValueTypeCodeString ? static_cast<QVStringRef>(value)
                           : code == kQVValueTypeCodeName
                               ? QVNameGetString(static_cast<QVNameRef>(value))
                               : nullptr;
        std::string key_text, value_text;
        // One value that is neither a string nor a name, or one text that cannot be converted,
        // fails the job before a device exists or the back end is called.
        if (text == nullptr || !Utf8(QVNameGetString(key), key_text) || !Utf8(text, value_text))
            return kQVPrintFailed;
        keys.push_back(std::move(key_text));
        values.push_back(std::move(value_text));
    }
    // The pointers are gathered only after both lists are complete: adding a string can move the
    // earlier ones and leave pointers to their text dangling. They are good only until this
    // function returns.
    std::vector<const char*> key_texts, value_texts;
    for (size_t i = 0; i < keys.size(); ++i) {
        key_texts.push_back(keys[i].c_str());
        value_texts.push_back(values[i].c_str());
    }
    auto device = new (std::nothrow) CustomDevice(*this);
    if (device == nullptr) return kQVPrintFailed;
    // Paired with the release in the device's destructor, so deleting the device after a refused
    // document balances this call too.
    QVFontLinksLoad();
    QVCustomPrinterDocument document{title, GetOutputFile(), uint32_t(keys.size()),
                                     key_texts.data(), value_texts.data()};
    if (!backend_->BeginDocument(document)) {
        delete device;
        return kQVPrintFailed;
    }
    r_device = device;
    return kQVPrintSuccess;
}

int32_t QVCustomPrinter::FinishDocument(QVPrintingDevice* device) {
    int32_t code = kQVPrintSuccess;
    // A null device counts as a finished job. The cast holds because StartDocument hands out no
    // other kind of device.
    if (device != nullptr) code = static_cast<CustomDevice*>(device)->Finish();
    delete device;
    return code;
}

void QVCustomPrinter::CopyPageSettings(const QVPrinter& from) {
    const Settings& s = from.GetSettings();
    SetPaperSize(s.paper_width, s.paper_height);
    SetOrientation(s.orientation);
    SetMargins(s.margin_left, s.margin_top, s.margin_right, s.margin_bottom);
    SetPaperScale(s.paper_scale);
    SetCardBorders(s.card_borders);
    SetGutters(s.row_spacing, s.column_spacing);
    SetRowsFirst(s.rows_first);
    SetCardScale(s.card_scale);
    // Comes last, because the paper rectangle has to be that of the settings just copied.
    MutableSettings().device_rect = GetPaperRect();
}

bool QVCustomPrinterFindAndCreate(QVCustomPrinterLibrary* library, QVStringRef name,
                                  QVStringRef path, QVArrayRef options,
                                  QVCustomPrinter*& r_printer) {
    r_printer = nullptr;
    // Checked before anything is converted or created; on each failure below r_printer stays null.
    if (!QVStringIsEqualToCString(name, "pdf", kQVStringCompareCaseless) || library == nullptr)
        return false;
    QVAutoStringRef native;
    std::string file;
    QVAutoArrayRef copy;
    if (!QVPathToNative(path, native.Out()) || !Utf8(native, file) ||
        (options != nullptr && !QVArrayCopy(options, copy.Out())))
        return false;
    QVCustomPrinterBackend* backend = library->CreateBackend();
    if (backend == nullptr) return false;
    // The printer gets its own copy of the options, so later changes to the caller's array do not
    // reach the job.
    auto printer = new (std::nothrow) QVCustomPrinter(name, backend, copy);
    if (printer == nullptr) {
        // No printer took over the back end, so it must be destroyed here. Once the printer
        // exists, deleting it does this.
        backend->Destroy();
        return false;
    }
    printer->Initialize();
    (void)printer->ChooseDevice("pdf");
    if (!printer->SetOutput(2, file.c_str())) {
        delete printer;
        return false;
    }
    if (gQVPrinter != nullptr) printer->CopyPageSettings(*gQVPrinter);
    r_printer = printer;
    return true;
}

namespace {

// The PDF printer library beside the program, bound on the first job and kept until the process
// ends; a failed load is tried again, so a library installed after a failure is found.
class PdfPrinterLibrary : public QVCustomPrinterLibrary {
public:
    // Null: the program's own folder.
    explicit PdfPrinterLibrary(QVStringRef folder) : folder_(QVAutoStringRef::Retained(folder)) {}
    // The program's library is never released: back ends made from it may live until the
    // process ends.
    ~PdfPrinterLibrary() override {
        if (folder_ != nullptr) QVLibraryRelease(library_);
    }

    QVCustomPrinterBackend* CreateBackend() override {
        // create_ is the mark of a bound library: Bind sets it only when both the load and the
        // lookup succeeded, so a null here means trying again.
        if (create_ == nullptr) {
            // A library that is missing is no error of the script's.
            bool pending = QVErrorIsPending();
            Bind();
            // Only an error raised by Bind is cleared. One that was pending before the call is the
            // script's own and stays.
            if (create_ == nullptr && !pending) QVErrorReset();
        }
        return create_ != nullptr ? create_() : nullptr;
    }

private:
    void Bind() {
        // The program's own folder only: a library lying where a script runs is never taken.
        QVAutoStringRef folder, path;
        if (folder_ != nullptr)
            folder = QVAutoStringRef::Retained(folder_.Get());
        else if (!QVSystemResolveAndQuery(QVSTR("engine"), folder.Out()))
            return;
        // Without the length check an empty folder would give a path that starts at the root of
        // the file system.
        if (QVStringGetLength(folder) == 0 ||
            !QVStringFormat(path.Out(), "%@/zrqpdfprinter", folder.Get()))
            return;
        QVSLibraryRef library = QVLibraryLoad(path);
        if (library == nullptr) return;
        void* entry = QVLibraryLookupSymbolByCName(library, "QVCustomPrinterCreate");
        if (entry == nullptr) {
            // A library without the entry point is of no use and is let go at once, leaving both
            // members null for the next try.
            QVLibraryRelease(library);
            return;
        }
        library_ = library;
        create_ = reinterpret_cast<QVCustomPrinterCreateFunction>(entry);
    }

    QVAutoStringRef folder_;
    QVSLibraryRef library_ = nullptr;
    QVCustomPrinterCreateFunction create_ = nullptr;
};

}  // namespace

QVCustomPrinterLibrary& QVCustomPrinterPdfLibrary() {
    // Made on the first call and shared by all callers; the null folder selects the program's own.
    static PdfPrinterLibrary library(nullptr);
    return library;
}

// The caller owns the result and must keep it until the printers made from it are gone, since its
// destructor releases the library that holds their back ends' code.
std::unique_ptr<QVCustomPrinterLibrary> QVCustomPrinterPdfLibraryIn(QVStringRef folder) {
    return std::make_unique<PdfPrinterLibrary>(folder);
}
