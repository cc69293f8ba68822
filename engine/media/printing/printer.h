// The printer object: every script-visible print setting, the nesting of print jobs, the card
// layout on pages and the outcome of each printing operation in "the result". A subclass says
// where the output goes by the printing device it makes for each job.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/objects/engine_routines.h"
#include "engine/platform/geometry.h"

class QVCard;
class QVContext;
class QVStack;

// The outcome of a document or device operation.
enum : int32_t {
    kQVPrintSuccess = 0,
    kQVPrintCancelled = 2,
    kQVPrintFailed = 3,
};

// An area as left, top, right, bottom.
struct QVPrintArea {
    double left, top, right, bottom;
};

// The per-job object that receives pages.
class QVPrintingDevice {
public:
    QVPrintingDevice() = default;
    virtual ~QVPrintingDevice();
    QVPrintingDevice(const QVPrintingDevice&) = delete;
    QVPrintingDevice& operator=(const QVPrintingDevice&) = delete;

    // The last error text, or null; the printer reports its own text instead.
    virtual const char* ErrorText() = 0;
    virtual int32_t Cancel() = 0;
    virtual int32_t ShowPage() = 0;
    // Hands out the context one card is drawn into, source in card and destination in page
    // coordinates.
    virtual int32_t Begin(const QVPrintArea& source, const QVPrintArea& destination,
                          QVContext*& r_context) = 0;
    // Puts what was drawn into the context onto the page and destroys the context.
    virtual int32_t End(QVContext* context) = 0;
    virtual int32_t Anchor(const char* name, double x, double y) = 0;
    // kind 0 none, 1 anchor, 2 url.
    virtual int32_t Link(const char* target, const QVPrintArea& area, int32_t kind) = 0;
    virtual int32_t Bookmark(const char* title, double x, double y, uint32_t depth,
                             bool closed) = 0;
};

// An owned C text that may be none.
class QVPrintText {
public:
    const char* Get() const { return text_.get(); }
    bool IsNone() const { return text_ == nullptr; }
    // Copies the text (null gives none); false, unchanged, when memory runs out.
    [[nodiscard]] bool Set(const char* text);
    void Clear() { text_.reset(); }

private:
    std::unique_ptr<char[]> text_;
};

class QVPrinter {
public:
    QVPrinter() = default;
    virtual ~QVPrinter();
    QVPrinter(const QVPrinter&) = delete;
    QVPrinter& operator=(const QVPrinter&) = delete;

    // The settings a fresh printer starts with: letter paper in points with inch margins.
    struct Settings {
        bool settings_changed = true;
        int32_t output_kind = 1;  // 0 preview, 1 device, 2 file, 4 system
        QVRectangle device_rect{0, 0, 612, 792};
        int32_t device_features = 0;  // bit 0 collate, 1 copies, 2 color, 3 duplex
        int32_t paper_width = 612;
        int32_t paper_height = 792;
        int32_t orientation = 0;  // portrait, reverse portrait, landscape, reverse landscape
        int32_t margin_left = 72, margin_top = 72, margin_right = 72, margin_bottom = 72;
        double paper_scale = 1.0;
        int32_t copies = 1;
        bool collate = false;
        int32_t duplex = 0;  // none, short edge, long edge
        bool colors = true;
        bool card_borders = false;
        int32_t row_spacing = 36;
        int32_t column_spacing = 36;
        double card_scale = 1.0;
        bool rows_first = true;
    };
    const Settings& GetSettings() const { return settings_; }

    // Every field back to its default, then the subclass's own start.
    void Initialize();
    void Finalize();

    // The setters that mark the settings changed when the value differs.
    void SetPaperSize(int32_t width, int32_t height);
    void SetOrientation(int32_t orientation);
    void SetPaperScale(double scale);
    void SetCopies(int32_t copies);
    void SetCollate(bool collate);
    void SetDuplex(int32_t duplex);
    // The rest store the value as it is.
    void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetColors(bool colors) { settings_.colors = colors; }
    void SetCardBorders(bool borders) { settings_.card_borders = borders; }
    void SetGutters(int32_t rows, int32_t columns);
    void SetRowsFirst(bool rows_first) { settings_.rows_first = rows_first; }
    // Negative scales are ignored.
    void SetCardScale(double scale);
    bool IsRotated() const { return settings_.orientation == 2 || settings_.orientation == 3; }
    void SetRotated(bool rotated) { SetOrientation(rotated ? 2 : 0); }
    // The paper at the paper scale, turned for the landscape orientations.
    QVRectangle GetPaperRect() const;
    // The device's printable area and features, brought up to date first when settings changed.
    QVRectangle GetDeviceRect();
    int32_t GetDeviceFeatures();

    // kind 2 takes the file's path; the others store none.
    [[nodiscard]] bool SetOutput(int32_t kind, const char* file);
    int32_t GetOutputKind() const { return settings_.output_kind; }
    const char* GetOutputFile() const { return output_file_.Get(); }
    // An empty command stores none.
    [[nodiscard]] bool SetPrintCommand(const char* command);
    const char* GetPrintCommand() const { return print_command_.Get(); }
    [[nodiscard]] bool SetFontTable(const char* table) { return font_table_.Set(table); }
    const char* GetFontTable() const { return font_table_.Get(); }
    [[nodiscard]] bool SetJobTitle(const char* title) { return job_title_.Set(title); }
    const char* GetJobTitle() const { return job_title_.Get(); }

    // count 0 all pages, -1 "current", -2 "selection", above 0 that many ranges.
    [[nodiscard]] bool SetRanges(int32_t count, const QVPageRange* ranges);
    int32_t GetRangeCount() const { return range_count_; }
    const QVPageRange* GetRanges() const { return ranges_.get(); }

    // The page being filled while a job is open; 0 outside one.
    bool IsJobOpen() const { return job_depth_ > 0; }
    int32_t GetPageNumber() const { return page_number_; }

    // The device chosen by name or settings blob; "unknown printer" in the result when refused.
    void SetDeviceByName(const char* name);
    void SetDeviceBySettings(const uint8_t* data, uint32_t length);

    // Jobs: each reports its status in "the result" afterwards.
    void BeginJob();
    void EndJob();
    void CancelJob();
    void ResetJob();
    void PageBreak();
    void PlaceAnchor(const char* name, int16_t x, int16_t y);
    void PlaceLink(const char* target, const QVRectangle& area, int32_t kind);
    void PlaceBookmark(const char* title, int16_t x, int16_t y, uint32_t depth, bool closed);
    // Prints every card (or every marked card) of a stack from its current card, a number of
    // cards from the current one, or one card; area null lays each out at its own size.
    void PrintCards(QVStack* stack, bool marked_only, const QVRectangle* area);
    void PrintCardsFromCurrent(QVStack* stack, uint32_t count, const QVRectangle* area);
    void PrintCard(QVCard* card, const QVRectangle* area);
    // An area of a card into an area of the current page, outside the layout.
    void PrintCardArea(QVCard* card, const QVRectangle& source, const QVRectangle& destination);
    // The destination of the next card of the automatic layout, and whether a new page comes
    // first.
    void NextCardPosition(const QVRectangle& source, QVRectangle& r_destination, bool& r_new_page);
    bool CanPrint() const { return job_depth_ > 0 && job_status_ == 0; }
    bool IsPageSelected() const;

    // The dialogs, owned by the default stack's window: null when done, else the text for "the
    // result".
    [[nodiscard]] bool ShowPrintDialog(bool sheet, const char*& r_result);
    [[nodiscard]] bool ShowPageSetupDialog(bool sheet, const char*& r_result);

    // The device operations, slots 1 to 11.
    virtual void DeviceInitialize() = 0;
    virtual void DeviceFinalize() = 0;
    [[nodiscard]] virtual bool ChooseDevice(const char* name) = 0;
    [[nodiscard]] virtual bool LoadDeviceSettings(const uint8_t* data, uint32_t length) = 0;
    // A new[] text the caller frees.
    virtual char* DeviceName() = 0;
    // A new[] blob the caller frees; null and 0 when there is none.
    virtual void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) = 0;
    virtual void SyncFromDevice() = 0;
    virtual int32_t RunPrintDialog(bool sheet, void* owner) = 0;
    virtual int32_t RunPageSetupDialog(bool sheet, void* owner) = 0;
    virtual int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) = 0;
    virtual int32_t FinishDocument(QVPrintingDevice* device) = 0;

protected:
    // For the subclass's SyncFromDevice.
    Settings& MutableSettings() { return settings_; }

private:
    void ResetLayout();
    void TurnPage();
    void DrawCardArea(QVCard* card, const QVRectangle& source, const QVRectangle& destination);
    void PrintRun(QVStack* stack, QVCard* first, uint32_t count, const QVRectangle* area,
                  bool marked_only);
    void ApplyCode(int32_t code);
    void ReportStatus();
    [[nodiscard]] bool RunDialog(bool page_setup, bool sheet, const char*& r_result);

    Settings settings_;
    QVPrintText output_file_;
    QVPrintText print_command_;
    QVPrintText font_table_;
    QVPrintText job_title_;
    int32_t range_count_ = 0;
    std::unique_ptr<QVPageRange[]> ranges_;
    uint32_t job_depth_ = 0;
    int32_t layout_x_ = 0, layout_y_ = 0, layout_extent_ = 0;
    QVPrintText error_text_;
    int32_t job_status_ = 0;  // none, cancelled, error
    int32_t page_number_ = 0;
    QVPrintingDevice* device_ = nullptr;
};

// The printer where no printing system is reached: no device, every job fails.
class QVNeutralPrinter : public QVPrinter {
public:
    void DeviceInitialize() override {}
    void DeviceFinalize() override {}
    bool ChooseDevice(const char*) override { return false; }
    bool LoadDeviceSettings(const uint8_t*, uint32_t) override { return false; }
    char* DeviceName() override;
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override;
    void SyncFromDevice() override {}
    int32_t RunPrintDialog(bool, void*) override { return 2; }
    int32_t RunPageSetupDialog(bool, void*) override { return 2; }
    int32_t StartDocument(const char*, QVPrintingDevice*& r_device) override;
    int32_t FinishDocument(QVPrintingDevice* device) override;
};

// The printer the display made at engine open, and the one printing uses (the same one until a
// job prints to another).
extern QVPrinter* gQVSystemPrinter;
extern QVPrinter* gQVPrinter;

// Installs the media layer's printer maker as the platform's printer client.
void QVPrintingRegisterCalls();

// Where "open printing to pdf" takes its printer library from; none makes no custom printer.
class QVCustomPrinterLibrary;
void QVPrintingSetCustomPrinterLibrary(QVCustomPrinterLibrary* library);
