/*
 * Prints through a spooler by keeping the printer object's settings and a block of driver settings
 * bytes in step. AdoptDevice carries values from the driver's block to the object, and
 * SyncFromDevice carries them back and lets the driver complete them. StartDocument lends the
 * device context to a printing device, which opens pages on demand and gives each card a recording
 * context. End maps the card onto the paper and replays its marks as device calls, while marks
 * that RendersMark refuses are drawn as pixels. While a document runs, DropDC puts off its work
 * until FinishDocument.
 */
#include "engine/media/printing/windows_printer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/images/pattern.h"
#include "engine/images/shape_path.h"
#include "engine/media/printing/windows_printer_settings.h"
#include "engine/objects/font.h"
#include "engine/platform/draw_conversions.h"
#include "engine/platform/font_list.h"
#include "engine/stacks/stack_list.h"
#include "foundation/native.h"
#include "graphics/context.h"
#include "graphics/image.h"

namespace {

uint16_t Read16(const std::vector<uint8_t>& mode, uint32_t at) {
    // The low byte comes first, so bytes 0x34 0x12 read as 0x1234. Nothing checks the index:
    // callers rely on blocks of at least kQVDevModeKnownSize bytes.
    return uint16_t(mode[at] | mode[at + 1] << 8);
}

uint32_t Read32(const std::vector<uint8_t>& mode, uint32_t at) {
    return uint32_t(Read16(mode, at)) | uint32_t(Read16(mode, at + 2)) << 16;
}

void Write16(std::vector<uint8_t>& mode, uint32_t at, int32_t value) {
    // Only the low 16 bits are stored. A negative value survives because readers cast back to
    // int16_t: -1 is written as FF FF and reads as -1.
    mode[at] = uint8_t(value);
    mode[at + 1] = uint8_t(uint32_t(value) >> 8);
}

void Write32(std::vector<uint8_t>& mode, uint32_t at, uint32_t value) {
    Write16(mode, at, int32_t(value & 0xFFFF));
    Write16(mode, at + 2, int32_t(value >> 16));
}

bool Has(const std::vector<uint8_t>& mode, uint32_t flag) {
    // The fields word tells which other members of the block hold a value, so a member is normally
    // tested here before it is believed.
    return (Read32(mode, kQVDevModeFields) & flag) != 0;
}

void AddFlags(std::vector<uint8_t>& mode, uint32_t set, uint32_t clear = 0) {
    // Clearing comes after setting, so a flag given in both arguments ends up clear.
    Write32(mode, kQVDevModeFields, (Read32(mode, kQVDevModeFields) | set) & ~clear);
}

std::u16string FromNative(const char* text, size_t length) {
    // One unit is set aside for each native byte, so the text keeps its length through the
    // conversion.
    std::u16string units(length, u'\0');
    QVNativeCharsToUnicode(text, length, units.data());
    return units;
}

std::string ToNative(const std::u16string& units) {
    std::string text(units.size(), '\0');
    for (size_t i = 0; i < units.size(); ++i)
        text[i] = QVNativeCharFromUnicodeLossy(units[i]);
    return text;
}

// The driver's answer, held to what the printer object reads of it.
bool MakeSettings(QVPrintSpooler& spooler, const std::u16string& name,
                  const std::vector<uint8_t>* input, std::vector<uint8_t>& r_output) {
    std::vector<uint8_t> made;
    // The size check is what lets the unchecked reads and writes elsewhere reach every known
    // field.
    if (!spooler.MakeDeviceSettings(name, input, made) || made.size() < kQVDevModeKnownSize)
        return false;
    // A block without a paper number gets number 0 and the flag, so later readers always find that
    // field present.
    if (!Has(made, kQVDevModeHasPaperSize)) {
        Write16(made, kQVDevModePaperSize, 0);
        AddFlags(made, kQVDevModeHasPaperSize);
    }
    // The output is replaced only on success, so a caller's earlier block survives a refusal by
    // the driver.
    r_output = std::move(made);
    return true;
}

}  // namespace

QVWindowsPrinter::QVWindowsPrinter(std::unique_ptr<QVPrintSpooler> spooler)
    : spooler_(std::move(spooler)) {}

QVWindowsPrinter::~QVWindowsPrinter() = default;

void QVWindowsPrinter::DeviceInitialize() {
    // The state is emptied before a device is chosen, so if no printer can be adopted the object
    // stays invalid, and StartDocument then fails.
    valid_ = false;
    device_name_.clear();
    device_settings_.clear();
    dc_.reset();
    dc_in_use_ = dc_reset_pending_ = false;
    (void)ChooseDevice("");  // with no printer installed none is chosen
}

void QVWindowsPrinter::DeviceFinalize() {
    // The context is released directly and not through DropDC, so open stacks are not asked to
    // measure their fonts again here.
    dc_.reset();
    device_name_.clear();
    device_settings_.clear();
    valid_ = false;
}

bool QVWindowsPrinter::ChooseDevice(const char* name) {
    std::u16string chosen = FromNative(name, std::strlen(name));
    // An empty name stands for the default printer, and if there is none the choice fails.
    if (chosen.empty()) chosen = spooler_->DefaultPrinter();
    if (chosen.empty()) return false;
    std::vector<uint8_t> settings;
    // AdoptDevice runs only once the driver has answered, so on failure the present device and its
    // settings stay as they were.
    if (!MakeSettings(*spooler_, chosen, nullptr, settings)) return false;
    AdoptDevice(chosen, settings);
    return true;
}

bool QVWindowsPrinter::LoadDeviceSettings(const uint8_t* data, uint32_t length) {
    // An empty blob selects the default printer with the driver's own settings.
    if (length == 0) return ChooseDevice("");
    std::string name;
    std::vector<uint8_t> stored;
    if (!QVWindowsPrinterSettingsDecode(data, length, name, stored)) return false;
    std::u16string chosen = FromNative(name.data(), name.size());
    std::vector<uint8_t> settings;
    // The stored block goes through the driver as input and is not adopted directly, so what is
    // kept is the driver's answer for the named printer.
    if (!MakeSettings(*spooler_, chosen, &stored, settings)) return false;
    AdoptDevice(chosen, settings);
    return true;
}

char* QVWindowsPrinter::DeviceName() {
    std::string name = ToNative(device_name_);
    // The array belongs to the caller. With no device chosen it holds just a terminator, while
    // null means that memory ran out.
    auto* text = new (std::nothrow) char[name.size() + 1];
    if (text != nullptr) std::memcpy(text, name.c_str(), name.size() + 1);
    return text;
}

void QVWindowsPrinter::SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) {
    r_bytes = nullptr;
    r_length = 0;
    // Pending changes in the printer object are first written into the block, so the blob carries
    // what is set now. The outputs already hold null and 0, which is what each early return
    // leaves.
    SyncFromDevice();
    if (device_name_.empty() || device_settings_.empty()) return;
    std::vector<uint8_t> blob;
    if (!QVWindowsPrinterSettingsEncode(ToNative(device_name_), device_settings_, blob)) return;
    r_bytes = new (std::nothrow) uint8_t[blob.size()];
    // The length is set only after the copy, so a failed allocation still reports 0 bytes.
    if (r_bytes == nullptr) return;
    std::memcpy(r_bytes, blob.data(), blob.size());
    r_length = uint32_t(blob.size());
}

// Derives the features and the printable rectangle from device_name_ and device_settings_, so both
// must be up to date before the call. Without metrics the rectangle becomes empty instead of
// keeping that of an earlier device.
void QVWindowsPrinter::RefreshDevice() {
    QVPrinter::Settings& s = MutableSettings();
    s.device_features = spooler_->DeviceFeatures(device_name_);
    QVSpoolerMetrics m{};
    if (spooler_->DeviceMetrics(device_name_, device_settings_, m))
        s.device_rect =
            QVWindowsDeviceRectangle(m.offset_x, m.offset_y, m.width, m.height, m.dpi_x, m.dpi_y,
                                     int16_t(Read16(device_settings_, kQVDevModeScale)));
    else
        s.device_rect = {0, 0, 0, 0};
}

// Makes a printer and its settings block current. The block is first decoded into locals, with a
// default for each value whose flag is absent, and then the members and the object's settings are
// replaced together. The block must have at least kQVDevModeKnownSize bytes.
void QVWindowsPrinter::AdoptDevice(const std::u16string& name,
                                   const std::vector<uint8_t>& settings) {
    (void)SetOutput(1, nullptr);  // storing no file cannot run out of memory
    std::vector<QVSpoolerPaper> papers = spooler_->ListPapers(name);
    // The two lists run in parallel: entry i of each describes the same paper, which is how a
    // paper number is matched with its size.
    std::vector<int16_t> numbers;
    std::vector<QVWindowsPaperSize> sizes;
    for (const QVSpoolerPaper& paper : papers) {
        numbers.push_back(paper.number);
        sizes.push_back({paper.width, paper.length});
    }
    QVWindowsPaperPoints paper = QVWindowsPaperFromDevice(
        int16_t(Read16(settings, kQVDevModePaperWidth)),
        int16_t(Read16(settings, kQVDevModePaperLength)), Has(settings, kQVDevModeHasPaperSize),
        int16_t(Read16(settings, kQVDevModePaperSize)), numbers.data(), sizes.data(), sizes.size());
    int32_t orientation =
        Has(settings, kQVDevModeHasOrientation)
            ? QVWindowsOrientationFromDevice(int16_t(Read16(settings, kQVDevModeOrientation)))
            : 0;
    // The block holds a percentage, so 50 becomes 0.5. Without the flag the scale is 1.
    double scale =
        Has(settings, kQVDevModeHasScale) ? int16_t(Read16(settings, kQVDevModeScale)) / 100.0 : 1;
    int32_t copies =
        Has(settings, kQVDevModeHasCopies) ? int16_t(Read16(settings, kQVDevModeCopies)) : 1;
    // A driver that says nothing about colour is taken to print in colour. If it does say, only
    // the value 2 counts as colour.
    bool colors = !Has(settings, kQVDevModeHasColor) || Read16(settings, kQVDevModeColor) == 2;
    int32_t duplex = Has(settings, kQVDevModeHasDuplex)
                         ? QVWindowsDuplexFromDevice(int16_t(Read16(settings, kQVDevModeDuplex)))
                         : 0;
    bool collate = Has(settings, kQVDevModeHasCollate) && Read16(settings, kQVDevModeCollate) == 1;

    // Name and block must be stored before RefreshDevice, which asks the spooler about exactly
    // these members.
    device_name_ = name;
    device_settings_ = settings;
    RefreshDevice();
    SetPaperSize(paper.width, paper.height);
    SetOrientation(orientation);
    SetPaperScale(scale);
    SetCopies(copies);
    SetColors(colors);
    SetDuplex(duplex);
    SetCollate(collate);
    valid_ = true;
    // The old context was made for the former device or settings, so it is dropped now, or after
    // the running document if it is in use.
    DropDC();
}

void QVWindowsPrinter::DropDC() {
    if (dc_ == nullptr) return;
    // A running document's printing device holds a plain pointer to this context. The drop is
    // therefore only noted here, and FinishDocument carries it out.
    if (dc_in_use_) {
        dc_reset_pending_ = true;
        return;
    }
    dc_.reset();
    // The stacks laid out with the printer's font metrics measure again.
    if (gQVOpenStacks != nullptr) gQVOpenStacks->RecomputeAllFonts();
}

// Writes the object's settings into the driver's block. It edits a copy and has the driver
// complete it, and only an accepted answer replaces device_settings_ and refreshes the printable
// rectangle.
void QVWindowsPrinter::SyncFromDevice() {
    QVPrinter::Settings& s = MutableSettings();
    if (valid_ && device_settings_.size() >= kQVDevModeKnownSize) {
        std::vector<uint8_t> mode = device_settings_;
        std::vector<QVSpoolerPaper> papers = spooler_->ListPapers(device_name_);
        std::vector<QVWindowsPaperSize> sizes;
        for (const QVSpoolerPaper& paper : papers)
            sizes.push_back({paper.width, paper.length});
        int32_t found =
            QVWindowsFindPaper(sizes.data(), sizes.size(), s.paper_width, s.paper_height);
        // A paper the driver lists is named by its number, and the width and length flags are
        // cleared so that explicit sizes do not compete with it. Any other size goes out as number
        // 0 with both lengths given.
        if (found >= 0) {
            Write16(mode, kQVDevModePaperSize, papers[size_t(found)].number);
            AddFlags(mode, kQVDevModeHasPaperSize,
                     kQVDevModeHasPaperLength | kQVDevModeHasPaperWidth);
        } else {
            Write16(mode, kQVDevModePaperSize, 0);
            Write16(mode, kQVDevModePaperWidth, QVWindowsTenthsFromPoints(s.paper_width));
            Write16(mode, kQVDevModePaperLength, QVWindowsTenthsFromPoints(s.paper_height));
            AddFlags(mode,
                     kQVDevModeHasPaperSize | kQVDevModeHasPaperLength | kQVDevModeHasPaperWidth);
        }
        Write16(mode, kQVDevModeOrientation, QVWindowsOrientationToDevice(s.orientation));
        Write16(mode, kQVDevModeScale, QVWindowsScaleToDevice(s.paper_scale));
        // The field is read back as a signed 16-bit number, so a larger count has to be cut: 40000
        // would come back as -25536.
        Write16(mode, kQVDevModeCopies, std::clamp(s.copies, 0, 0x7FFF));
        Write16(mode, kQVDevModeDuplex, QVWindowsDuplexToDevice(s.duplex));
        Write16(mode, kQVDevModeCollate, s.collate ? 1 : 0);
        AddFlags(mode, kQVDevModeHasOrientation | kQVDevModeHasScale | kQVDevModeHasCopies |
                           kQVDevModeHasDuplex | kQVDevModeHasCollate);
        std::vector<uint8_t> combined;
        // The driver may adjust the edited fields, so its answer is stored and not the copy sent
        // to it.
        if (MakeSettings(*spooler_, device_name_, &mode, combined)) {
            device_settings_ = std::move(combined);
            RefreshDevice();
        }
    }
    // GetPrinterDC looks at this flag to decide whether its context is out of date, so it is
    // cleared once the settings have been dealt with.
    s.settings_changed = false;
}

QVSpoolerDC* QVWindowsPrinter::GetPrinterDC(bool force) {
    // The flag is read before SyncFromDevice, which clears it, because it is needed again below.
    bool changed = GetSettings().settings_changed;
    // The context is built from device_settings_, so a forced call or a changed setting discards
    // it. The block is then synced before a new one is created. Otherwise the existing context is
    // reused.
    if (force || changed) dc_.reset();
    if (dc_ == nullptr) {
        if (force || changed) SyncFromDevice();
        dc_.reset(spooler_->CreateDC(device_name_, device_settings_));
    }
    // The pointer is borrowed: dc_ keeps ownership. It is null if the spooler could not make a
    // context.
    return dc_.get();
}

bool QVWindowsPrinter::PrepareDialogMemory(std::vector<uint8_t>& r_mode,
                                           std::vector<char16_t>& r_names) {
    // Syncing first lets the dialog open with the settings the object holds now. Without a valid
    // device there is no block to show, and the dialogs report failure.
    SyncFromDevice();
    if (!valid_) return false;
    r_mode = device_settings_;
    return QVWindowsDevNamesBuild(device_name_, GetOutputKind() == 2, r_names);
}

void QVWindowsPrinter::AdoptDialogMemory(std::vector<uint8_t> mode,
                                         const std::vector<char16_t>& names) {
    std::u16string name;
    bool file_output = false;
    // No names block means that the dialog left the choice to the default printer.
    if (names.empty())
        name = spooler_->DefaultPrinter();
    else
        QVWindowsDevNamesRead(names.data(), names.size(), name, file_output);
    if (name.empty()) return;
    // A block too short for the known fields is replaced by the driver's defaults for that
    // printer. If this fails too, nothing is adopted.
    if (mode.size() < kQVDevModeKnownSize && !MakeSettings(*spooler_, name, nullptr, mode)) return;
    // AdoptDevice reads a missing scale as 1. Writing the object's present scale into the block
    // keeps it across the dialog.
    if (!Has(mode, kQVDevModeHasScale)) {
        Write16(mode, kQVDevModeScale, QVWindowsScaleToDevice(GetSettings().paper_scale));
        AddFlags(mode, kQVDevModeHasScale);
    }
    AdoptDevice(name, mode);
    // This has to follow AdoptDevice, which sets the output back to kind 1 and would undo the
    // choice of a file.
    if (file_output) (void)SetOutput(2, "");  // an empty path cannot run out of memory
}

// Answers 0 when the user accepts, 1 when nothing is to be printed and 2 when the dialog or the
// reading of its results fails. Ranges are taken over before the device, so a failure in them
// leaves the device unchanged.
int32_t QVWindowsPrinter::RunPrintDialog(bool, void* owner) {
    QVSpoolerPrintDialog dialog;
    dialog.owner = owner;
    if (!PrepareDialogMemory(dialog.device_mode, dialog.device_names)) return 2;
    // The count doubles as a mode: -2 is the selection, -1 the current page, and a positive number
    // says how many page ranges are listed.
    int32_t ranges = GetRangeCount();
    dialog.selection = ranges == -2;
    dialog.current_page = ranges == -1;
    dialog.page_numbers = ranges > 0;
    uint32_t opened = ranges > 0 ? std::min(uint32_t(ranges), kQVWindowsDialogRangeCapacity) : 0;
    // Ranges lie flat as first and last pairs, so range 1 sits at entries 2 and 3. The whole
    // capacity is set aside, giving the dialog room to return more ranges than it was opened with.
    dialog.ranges.assign(2 * size_t(kQVWindowsDialogRangeCapacity), 0);
    for (uint32_t i = 0; i < opened; ++i) {
        dialog.ranges[2 * i] = uint32_t(GetRanges()[i].first);
        dialog.ranges[2 * i + 1] = uint32_t(GetRanges()[i].last);
    }
    dialog.range_count = opened;
    if (!spooler_->RunPrintDialog(dialog)) return 2;
    // Outcome 1 returns before ranges or device are touched. Other outcomes keep what was chosen,
    // but only outcome 0 is answered with 0.
    if (dialog.outcome == 1) return 1;
    if (dialog.selection || dialog.current_page) {
        (void)SetRanges(dialog.selection ? -2 : -1, nullptr);  // nothing to copy
    } else {
        uint32_t count = dialog.page_numbers ? dialog.range_count : opened;
        // The count comes back from the dialog, so it is held to the capacity and to the pairs the
        // vector really contains before any are read.
        count =
            std::min({count, kQVWindowsDialogRangeCapacity, uint32_t(dialog.ranges.size() / 2)});
        std::vector<QVWindowsDialogRange> read(count);
        for (uint32_t i = 0; i < count; ++i)
            read[i] = {dialog.ranges[2 * i], dialog.ranges[2 * i + 1]};
        QVPageRange* list = nullptr;
        uint32_t listed = 0;
        if (!QVWindowsRangesFromDialog(read.data(), count, list, listed)) return 2;
        bool kept = SetRanges(int32_t(listed), list);
        // The list is freed before the result is looked at, so neither way out leaks it.
        QVMemoryDeallocate(list);
        if (!kept) return 2;
    }
    AdoptDialogMemory(std::move(dialog.device_mode), dialog.device_names);
    return dialog.outcome == 0 ? 0 : 1;
}

// Passes paper and margins to the dialog in thousandths and takes them back in points. Any code
// but 0 returns before a setting is changed, with 1 passed on and everything else reported as 2.
int32_t QVWindowsPrinter::RunPageSetupDialog(bool, void* owner) {
    QVSpoolerPageSetupDialog dialog;
    dialog.owner = owner;
    if (!PrepareDialogMemory(dialog.device_mode, dialog.device_names)) return 2;
    const QVPrinter::Settings& s = GetSettings();
    dialog.paper_width = QVWindowsThousandthsFromPoints(s.paper_width);
    dialog.paper_height = QVWindowsThousandthsFromPoints(s.paper_height);
    dialog.margin_left = QVWindowsThousandthsFromPoints(s.margin_left);
    dialog.margin_top = QVWindowsThousandthsFromPoints(s.margin_top);
    dialog.margin_right = QVWindowsThousandthsFromPoints(s.margin_right);
    dialog.margin_bottom = QVWindowsThousandthsFromPoints(s.margin_bottom);
    int32_t code = spooler_->RunPageSetupDialog(dialog);
    if (code != 0) return code == 1 ? 1 : 2;
    // If AdoptDialogMemory gets as far as AdoptDevice, the paper is set once more from the
    // returned block. The size given here therefore lasts only when that adoption stops early.
    SetPaperSize(QVWindowsPointsFromThousandths(dialog.paper_width),
                 QVWindowsPointsFromThousandths(dialog.paper_height));
    SetMargins(QVWindowsPointsFromThousandths(dialog.margin_left),
               QVWindowsPointsFromThousandths(dialog.margin_top),
               QVWindowsPointsFromThousandths(dialog.margin_right),
               QVWindowsPointsFromThousandths(dialog.margin_bottom));
    AdoptDialogMemory(std::move(dialog.device_mode), dialog.device_names);
    return 0;
}

int32_t QVWindowsPrinter::StartDocument(const char* title, QVPrintingDevice*& r_device) {
    r_device = nullptr;
    if (!valid_) return kQVPrintFailed;
    // From here on DropDC only notes its request, so adopting another device cannot free the
    // context under the document. The two failure paths that return no device must clear the flag
    // themselves.
    dc_in_use_ = true;
    // Forcing a new context makes the document start with the settings as they stand now.
    QVSpoolerDC* dc = GetPrinterDC(true);
    if (dc == nullptr) {
        dc_in_use_ = false;
        return kQVPrintFailed;
    }
    auto* device = new (std::nothrow) QVWindowsPrintingDevice;
    if (device == nullptr) {
        dc_in_use_ = false;
        return kQVPrintFailed;
    }
    r_device = device;
    const char* file = GetOutputKind() == 2 ? GetOutputFile() : nullptr;
    // The output name is empty unless the output kind is 2 and a file is set.
    std::u16string output = file != nullptr ? FromNative(file, std::strlen(file)) : u"";
    // Only a positive result counts as success, as with the page and document calls below.
    if (dc->StartDocument(FromNative(title, std::strlen(title)), output) > 0) {
        device->dc_ = dc;
        return kQVPrintSuccess;
    }
    // The device is still handed back here because it holds the error text. Deleting it and
    // clearing dc_in_use_ is left to FinishDocument.
    return device->Fail("unable to start document");
}

int32_t QVWindowsPrinter::FinishDocument(QVPrintingDevice* device) {
    auto* windows = static_cast<QVWindowsPrintingDevice*>(device);
    int32_t code = kQVPrintSuccess;
    if (windows != nullptr && windows->dc_ != nullptr) {
        // A page opened by a card but never shown is closed here, before the document ends.
        if (windows->page_open_ && windows->dc_->EndPage() <= 0) {
            (void)windows->Cancel();
            code = windows->Fail("unable to end page");
        }
        // Tested again because Cancel above sets dc_ to null, and an aborted document must not be
        // ended as well.
        if (windows->dc_ != nullptr && windows->dc_->EndDocument() <= 0)
            code = windows->Fail("unable to finish document");
    }
    // The flag has to fall before DropDC is called, or DropDC would merely put the request off
    // again.
    dc_in_use_ = false;
    if (dc_reset_pending_) {
        dc_reset_pending_ = false;
        DropDC();
    }
    delete device;
    return code;
}

int32_t QVWindowsPrintingDevice::Fail(const char* text) {
    (void)error_.Set(text);  // without memory for the text the printer reports its own
    return kQVPrintFailed;
}

int32_t QVWindowsPrintingDevice::Cancel() {
    if (dc_ != nullptr) dc_->AbortDocument();
    // The null pointer marks the document as aborted: Begin and ShowPage then succeed without
    // doing anything, and a second Cancel does not abort again.
    dc_ = nullptr;
    return kQVPrintCancelled;
}

// Starts a page unless one is open, so several cards can share it. dc_ must not be null, which
// both callers check first.
int32_t QVWindowsPrintingDevice::OpenPage() {
    if (page_open_) return kQVPrintSuccess;
    if (dc_->StartPage() <= 0) {
        (void)Cancel();
        return Fail("unable to begin page");
    }
    page_open_ = true;
    return kQVPrintSuccess;
}

int32_t QVWindowsPrintingDevice::ShowPage() {
    if (dc_ == nullptr) return kQVPrintSuccess;
    // With no card drawn since the last page this opens one, so an empty page still comes out of
    // the printer.
    if (int32_t code = OpenPage(); code != kQVPrintSuccess) return code;
    if (dc_->EndPage() <= 0) {
        (void)Cancel();
        return Fail("Unable to end page");
    }
    page_open_ = false;
    return kQVPrintSuccess;
}

int32_t QVWindowsPrintingDevice::Begin(const QVPrintArea& source, const QVPrintArea& destination,
                                       QVContext*& r_context) {
    r_context = nullptr;
    // After a cancel the caller gets success with a null context, which End accepts.
    if (dc_ == nullptr) return kQVPrintSuccess;
    if (int32_t code = OpenPage(); code != kQVPrintSuccess) return code;
    // The area grows outward to whole units so that no edge is cut: 10.4 to 20.2 becomes left 10
    // and width 11. The clamp keeps the sizes within 16 bits.
    double left = std::floor(source.left), top = std::floor(source.top);
    QVRectangle area{int16_t(left), int16_t(top),
                     uint16_t(std::clamp(std::ceil(source.right) - left, 0.0, 65535.0)),
                     uint16_t(std::clamp(std::ceil(source.bottom) - top, 0.0, 65535.0))};
    r_context = new (std::nothrow) QVGDIRecordingContext(area, *dc_);
    // The exact areas are kept, not the rounded one, because End computes the mapping from them.
    source_ = source;
    destination_ = destination;
    return kQVPrintSuccess;
}

// Draws the recorded card. The context must be one that Begin made, or null, and it is deleted
// here even if the document was cancelled in between.
int32_t QVWindowsPrintingDevice::End(QVContext* context) {
    auto* recording = static_cast<QVGDIRecordingContext*>(context);
    if (dc_ != nullptr && recording != nullptr) {
        QVSpoolerMetrics m = dc_->GetMetrics();
        QVWindowsCardMapping map =
            QVWindowsMapCard(source_.left, source_.top, source_.right, source_.bottom,
                             destination_.left, destination_.top, destination_.right,
                             destination_.bottom, m.dpi_x, m.dpi_y, m.offset_x, m.offset_y);
        // The mapping must be set before the replay, since the marks are sent in card coordinates
        // and rely on it to land in the destination area.
        dc_->SetMapping({map.window_x, map.window_y, map.window_width, map.window_height,
                         map.viewport_x, map.viewport_y, map.viewport_width, map.viewport_height});
        recording->Replay();
    }
    delete recording;
    return kQVPrintSuccess;
}

namespace {

uint8_t High(uint16_t channel) {
    // Keeps the upper byte of a 16-bit channel, so 0x80FF becomes 0x80.
    return uint8_t(channel >> 8);
}

// True for the marks whose colour comes from their paint. Images, pictures, groups, links and
// themes are excluded, so pen, brush, gradient and tile handling pass them by.
bool IsPainted(uint32_t kind) {
    return kind != kQVMarkImage && kind != kQVMarkPicture && kind != kQVMarkGroup &&
           kind != kQVMarkLink && kind != kQVMarkTheme;
}

}  // namespace

QVGDIRecordingContext::QVGDIRecordingContext(const QVRectangle& area, QVSpoolerDC& dc)
    : QVRecordingContext(area), dc_(dc) {}

QVGDIRecordingContext::~QVGDIRecordingContext() {
    // A fallback that was begun but never ended still holds its context, which is released here.
    if (fallback_ != nullptr) QVGContextRelease(fallback_);
}

// Decides whether RenderMark can express a mark in device calls. A mark answered with false needs
// the raster fallback, which costs it its sharp text and lines.
bool QVGDIRecordingContext::RendersMark(const QVMark& mark) {
    if (mark.kind == kQVMarkGroup) {
        // A group that only gathers its children draws them as they are, so its texts stay
        // text on paper; effects, blending and inks need the pixels beneath.
        const auto& group = static_cast<const QVGroupMark&>(mark);
        return group.effects == nullptr && group.opacity == 255 && group.ink == kQVInkSrcCopy;
    }
    if (mark.kind == kQVMarkTheme) return false;
    if (mark.kind == kQVMarkImage) {
        const QVGAffineTransform& t = static_cast<const QVImageMark&>(mark).descriptor.transform;
        // The device's image call takes only a position, a width and a height, so an image that is
        // rotated or skewed cannot go through it.
        return t.b == 0 && t.c == 0;
    }
    // GDI has no gradients: those paints take the pixels.
    if (IsPainted(mark.kind) && mark.paint != nullptr && mark.paint->gradient != nullptr)
        return false;
    return true;
}

// Sends one mark to the device: clip, pen and brush first, then the shape, then all three are
// reset so that nothing carries over to the next mark. Links draw nothing and groups replay their
// children, and both return before any device state is set.
void QVGDIRecordingContext::RenderMark(const QVMark& mark) {
    if (mark.kind == kQVMarkLink) return;
    if (mark.kind == kQVMarkGroup) {
        ReplayGroup(static_cast<const QVGroupMark&>(mark));
        return;
    }
    dc_.SetClip(mark.clip.x, mark.clip.y, mark.clip.width, mark.clip.height);
    const QVMarkPaint* paint = mark.paint;
    bool stroked = mark.stroke != nullptr;
    bool dashed = stroked && mark.stroke->dash_count > 0;
    int32_t inset = 0;
    if (mark.kind == kQVMarkRectangle) inset = static_cast<const QVRectangleMark&>(mark).inset;
    if (mark.kind == kQVMarkRoundRectangle)
        inset = static_cast<const QVRoundRectangleMark&>(mark).inset;
    if (mark.kind == kQVMarkArc) inset = static_cast<const QVArcMark&>(mark).inset;
    // A stroked shape gets a pen and an empty brush, so only its outline is drawn. Everything else
    // gets no pen, and a brush that paints only for marks with a colour of their own.
    if (stroked && IsPainted(mark.kind) && mark.kind != kQVMarkText) {
        const QVMarkStroke& s = *mark.stroke;
        QVSpoolerPen pen;
        // A stroke of width 0 is still drawn, as a line one unit wide.
        if (s.width == 0) {
            pen.width = 1;
            pen.join = 1;
            pen.cap = 1;
            pen.inside_frame = true;
        } else {
            pen.width = uint32_t(s.width);
            pen.join = s.join == 1 ? 1 : s.join == 2 ? 2 : 0;
            pen.cap = s.cap == 1 ? 1 : s.cap == 3 ? 2 : 0;
            // With an inset, a solid pen is kept inside the frame by this setting, so the
            // rectangle itself is not shrunk further down.
            pen.inside_frame = s.width < 2 || inset != 0;
        }
        if (dashed) {
            // The buffer has two entries more than the dash count for the pattern once its phase
            // is applied, and only as many as the call reports reach the pen.
            std::vector<uint8_t> lengths(size_t(s.dash_count) + 2);
            uint32_t count = QVDashPatternApplyPhase(uint16_t(s.dash_offset), s.dashes,
                                                     s.dash_count, lengths.data());
            pen.dashes.assign(lengths.begin(), lengths.begin() + count);
        }
        if (paint != nullptr) {
            pen.red = High(paint->color.red);
            pen.green = High(paint->color.green);
            pen.blue = High(paint->color.blue);
            pen.stipple = paint->fill_style == kQVFillStyleStippled ||
                          paint->fill_style == kQVFillStyleOpaqueStippled;
        }
        dc_.SetPen(&pen);
        dc_.SetBrush(QVSpoolerBrush{});
    } else {
        dc_.SetPen(nullptr);
        QVSpoolerBrush brush;
        if (paint != nullptr && IsPainted(mark.kind)) {
            brush.none = false;
            brush.red = High(paint->color.red);
            brush.green = High(paint->color.green);
            brush.blue = High(paint->color.blue);
            brush.stipple = paint->fill_style == kQVFillStyleStippled ||
                            paint->fill_style == kQVFillStyleOpaqueStippled;
            // The back colour is mid grey, 0x80 in each channel, for the stippled style and black
            // for the others.
            uint8_t back = paint->fill_style == kQVFillStyleStippled ? 0x80 : 0;
            brush.back_red = brush.back_green = brush.back_blue = back;
            // The pattern's origin goes with the brush so that stipples line up with it and not
            // with the shape.
            brush.origin_x = paint->pattern_x;
            brush.origin_y = paint->pattern_y;
        }
        dc_.SetBrush(brush);
    }
    // Brushes and dashed pens draw inside the frame the inset leaves.
    auto inset_rectangle = [&](const QVRectangle& r, int32_t& x, int32_t& y, int32_t& w,
                               int32_t& h) {
        x = r.x;
        y = r.y;
        w = r.width;
        h = r.height;
        // An inset of 4 turns 10,10 sized 100 by 50 into 12,12 sized 96 by 46. Solid pens are left
        // out because their inside_frame setting already does this, and doing both would shrink
        // the shape twice.
        if (inset != 0 && (!stroked || dashed)) {
            x += inset / 2;
            y += inset / 2;
            w -= inset;
            h -= inset;
        }
    };
    bool tiled = paint != nullptr && paint->fill_style == kQVFillStyleTiled &&
                 paint->pattern != nullptr && IsPainted(mark.kind) && mark.kind != kQVMarkText;
    // For a tiled paint the shape calls below only build a path on the device, which FillWithTiles
    // then fills. The path must be opened before any of them runs.
    if (tiled) dc_.BeginShapePath();
    int32_t x = 0, y = 0, w = 0, h = 0;
    switch (mark.kind) {
        case kQVMarkLine: {
            const auto& m = static_cast<const QVLineMark&>(mark);
            dc_.Line(m.x1, m.y1, m.x2, m.y2);
            break;
        }
        case kQVMarkPolygon: {
            const auto& m = static_cast<const QVPolygonMark&>(mark);
            std::vector<int32_t> points;
            for (uint16_t i = 0; i < m.count; ++i) {
                points.push_back(m.points[i].x);
                points.push_back(m.points[i].y);
            }
            // An outline does not close itself, so the first point is repeated: a stroked closed
            // triangle is sent as four points. A filled polygon needs no such point.
            if (m.closed && stroked && m.count > 0) {
                points.push_back(m.points[0].x);
                points.push_back(m.points[0].y);
            }
            dc_.Polyline(points.data(), uint32_t(points.size() / 2), !stroked);
            break;
        }
        case kQVMarkText: {
            const auto& m = static_cast<const QVTextMark&>(mark);
            // Text without a font is sent with a null handle and size 0.
            QVPlatformFont* font = m.font != nullptr ? QVFontGetHandle(m.font) : nullptr;
            uint8_t background[3];
            // Stays null when the mark has no background, which tells the device to draw the
            // letters alone.
            const uint8_t* back = nullptr;
            if (m.background != nullptr) {
                background[0] = High(m.background->color.red);
                background[1] = High(m.background->color.green);
                background[2] = High(m.background->color.blue);
                back = background;
            }
            uint8_t colour[3] = {0, 0, 0};
            if (paint != nullptr) {
                colour[0] = High(paint->color.red);
                colour[1] = High(paint->color.green);
                colour[2] = High(paint->color.blue);
            }
            dc_.Text(m.x, m.y, m.characters, m.length, font != nullptr ? font->handle : nullptr,
                     m.font != nullptr ? int32_t(m.font->size) : 0, colour, back);
            break;
        }
        case kQVMarkRectangle:
            inset_rectangle(static_cast<const QVRectangleMark&>(mark).rectangle, x, y, w, h);
            dc_.Rectangle(x, y, w, h);
            break;
        case kQVMarkRoundRectangle: {
            const auto& m = static_cast<const QVRoundRectangleMark&>(mark);
            inset_rectangle(m.rectangle, x, y, w, h);
            dc_.RoundRectangle(x, y, w, h, m.radius);
            break;
        }
        case kQVMarkArc: {
            const auto& m = static_cast<const QVArcMark&>(mark);
            inset_rectangle(m.rectangle, x, y, w, h);
            dc_.Arc(x, y, w, h, m.start, m.angle, !stroked || (m.flags & 1) != 0);
            break;
        }
        case kQVMarkImage:
            RenderImage(static_cast<const QVImageMark&>(mark));
            break;
        case kQVMarkPicture: {
            const auto& m = static_cast<const QVPictureMark&>(mark);
            dc_.Metafile(m.data, m.length, m.destination.x, m.destination.y, m.destination.width,
                         m.destination.height);
            break;
        }
        case kQVMarkPath: {
            const auto& m = static_cast<const QVPathMark&>(mark);
            std::vector<QVSpoolerPathStep> steps;
            uint32_t at = 0;
            double last_x = 0, last_y = 0;
            auto point = [&](uint32_t index, double& r_x, double& r_y) {
                // Path coordinates are stored in 256ths of a unit, x before y, so 384 means 1.5.
                r_x = m.points[2 * index] / 256.0;
                r_y = m.points[2 * index + 1] / 256.0;
            };
            for (uint32_t i = 0; i < m.command_count; ++i) {
                uint8_t command = m.commands[i];
                if (command == kQVPathEnd) break;
                QVSpoolerPathStep step{};
                uint32_t needed = command == kQVPathCubicTo       ? 3
                                  : command == kQVPathQuadraticTo ? 2
                                  : command == kQVPathClose       ? 0
                                                                  : 1;
                // An unknown command, or one that needs more points than are left, ends the path
                // here. The steps gathered so far are still drawn.
                if (command > kQVPathClose || at + needed > m.point_count) break;
                if (command == kQVPathQuadraticTo) {
                    // A quadratic segment is the cubic with its control point two thirds along.
                    double cx, cy, ex, ey;
                    point(at, cx, cy);
                    point(at + 1, ex, ey);
                    step.command = 2;
                    // From 0,0 with control 30,60 and end 90,0, the cubic's controls come out as
                    // 20,40 and 50,40. The start is not stored in the step, hence last_x and
                    // last_y.
                    step.x[0] = last_x + 2 * (cx - last_x) / 3;
                    step.y[0] = last_y + 2 * (cy - last_y) / 3;
                    step.x[1] = ex + 2 * (cx - ex) / 3;
                    step.y[1] = ey + 2 * (cy - ey) / 3;
                    step.x[2] = ex;
                    step.y[2] = ey;
                } else {
                    // The device's codes are 0 for move, 1 for line, 2 for cubic and 3 for close.
                    // Quadratics, turned into cubics above, use 2 as well.
                    step.command = command == kQVPathMoveTo    ? 0
                                   : command == kQVPathCubicTo ? 2
                                   : command == kQVPathClose   ? 3
                                                               : 1;
                    for (uint32_t k = 0; k < needed; ++k)
                        point(at + k, step.x[k], step.y[k]);
                }
                at += needed;
                if (needed > 0) {
                    // A cubic ends at its third point, a move or a line at its first. A following
                    // quadratic needs this as its start.
                    last_x = step.x[step.command == 2 ? 2 : 0];
                    last_y = step.y[step.command == 2 ? 2 : 0];
                }
                steps.push_back(step);
            }
            dc_.Path(steps.data(), uint32_t(steps.size()), !stroked, m.even_odd);
            break;
        }
        default:
            break;
    }
    if (tiled) FillWithTiles(*paint, stroked);
    dc_.SetPen(nullptr);
    dc_.SetBrush(QVSpoolerBrush{});
    dc_.ClearClip();
}

// Renders one repeat of the pattern over white and has the device cover the open shape with it.
// Every way through ends in one FillShapeWithTiles call, with no usable tile on failure, so the
// shape begun in RenderMark is always handed over.
void QVGDIRecordingContext::FillWithTiles(const QVMarkPaint& paint, bool stroked) {
    QVGImageRef image = nullptr;
    QVGAffineTransform transform{};
    const QVGAffineTransform identity{1, 0, 0, 1, 0, 0};
    if (!QVPatternLockImage(paint.pattern, identity, image, transform)) {
        dc_.FillShapeWithTiles(stroked, nullptr, 0, 0, 0, 0);
        return;
    }
    // The pattern image's rectangle under its transform gives the side of one repeat.
    double iw = QVGImageGetWidth(image), ih = QVGImageGetHeight(image);
    // These are the x and y positions of the image's four corners, without the translation, which
    // does not alter the extent. A 10 by 20 image turned a quarter way round gives 20 by 10.
    double xs[] = {0, transform.a * iw, transform.c * ih, transform.a * iw + transform.c * ih};
    double ys[] = {0, transform.b * iw, transform.d * ih, transform.b * iw + transform.d * ih};
    double w = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
    double h = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
    int32_t tile_width = QVWindowsTileSide(w), tile_height = QVWindowsTileSide(h);
    std::vector<uint32_t> tile;
    QVGContextRef context = nullptr;
    // The limit keeps the tile to at most 64 MiB of pixels, and an empty tile is refused as well.
    bool drawn = tile_width > 0 && tile_height > 0 && tile_width <= 4096 && tile_height <= 4096;
    if (drawn) {
        tile.assign(size_t(tile_width) * size_t(tile_height), 0xFFFFFFFFu);
        drawn = QVGContextCreateWithPixels(uint32_t(tile_width), uint32_t(tile_height),
                                           uint32_t(tile_width) * 4, tile.data(), false, context);
    }
    if (drawn) {
        QVGContextSetFillPattern(context, image, transform, kQVGImageFilterNone);
        QVGContextAddRectangle(context, {0, 0, float(tile_width), float(tile_height)});
        QVGContextFill(context);
        QVGContextRelease(context);
    }
    // The context that drew the image is released first, and only then is the image given back.
    // The lock is undone whether or not drawing worked.
    QVPatternUnlockImage(paint.pattern, image);
    // Zero sides tell the device that there is no tile, even if the pixel buffer had already been
    // filled.
    if (!drawn) tile_width = tile_height = 0;
    dc_.FillShapeWithTiles(stroked, tile.empty() ? nullptr : tile.data(), tile_width, tile_height,
                           paint.pattern_x, paint.pattern_y);
}

// Flattens the whole image onto white and sends it at its drawn size, leaving the clip to cut out
// the part the mark shows.
void QVGDIRecordingContext::RenderImage(const QVImageMark& mark) {
    const QVImageDescriptor& d = mark.descriptor;
    QVGImageRef image = d.image;
    if (image == nullptr) return;
    int32_t width = int32_t(QVGImageGetWidth(image)), height = int32_t(QVGImageGetHeight(image));
    // A scale of 0 counts as 1, which also avoids dividing by zero. A 200 pixel wide image at
    // scale 2 is drawn 100 units wide.
    double x_scale = d.x_scale != 0 ? d.x_scale : 1, y_scale = d.y_scale != 0 ? d.y_scale : 1;
    double drawn_width = width / x_scale, drawn_height = height / y_scale;
    const QVGAffineTransform& t = d.transform;
    if (t.a != 1 || t.d != 1 || t.b != 0 || t.c != 0) {
        // Only a and d are used, since RendersMark turns away images whose b or c is not 0.
        drawn_width *= t.a;
        drawn_height *= t.d;
    }
    // Empty or very large images are left out before the buffer is sized from their dimensions.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    // The pixels over white paper: the device takes no alpha.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    QVGContextRef context = nullptr;
    if (!QVGContextCreateWithPixels(uint32_t(width), uint32_t(height), uint32_t(width) * 4,
                                    pixels.data(), false, context))
        return;
    QVGContextDrawImage(context, image, {0, 0, float(width), float(height)}, kQVGImageFilterNone);
    QVGContextRelease(context);
    // The image's origin placed so that its source rectangle lands on the destination.
    int32_t origin_x = mark.dx - mark.sx, origin_y = mark.dy - mark.sy;
    // The clip becomes the overlap of the mark's clip and the destination. A clip from 0 to 110
    // and a destination from 100 to 150 leave 10 units from 100.
    dc_.SetClip(std::max<int32_t>(mark.clip.x, mark.dx), std::max<int32_t>(mark.clip.y, mark.dy),
                std::min<int32_t>(mark.clip.x + mark.clip.width, mark.dx + mark.sw) -
                    std::max<int32_t>(mark.clip.x, mark.dx),
                std::min<int32_t>(mark.clip.y + mark.clip.height, mark.dy + mark.sh) -
                    std::max<int32_t>(mark.clip.y, mark.dy));
    bool jpeg = d.data_kind == kQVImageDescriptorDataJPEG && d.data != nullptr;
    // The JPEG data goes along with the pixels, not in their place, and is null for images of any
    // other kind.
    dc_.Image(pixels.data(), width, height, origin_x, origin_y, int32_t(std::lround(drawn_width)),
              int32_t(std::lround(drawn_height)), jpeg ? d.data : nullptr,
              jpeg ? d.data_length : 0);
}

// Opens a bitmap with four pixels to each unit in both directions, so an area of 100 by 50 takes
// 400 by 200 pixels. The caller only borrows the context, and EndRasterFallback releases it.
bool QVGDIRecordingContext::BeginRasterFallback(const QVRectangle& area, QVGContextRef& r_context) {
    r_context = nullptr;
    // An earlier fallback still open is released first, because its context draws into the buffer
    // that is about to be reassigned.
    if (fallback_ != nullptr) QVGContextRelease(fallback_);
    fallback_ = nullptr;
    size_t width = size_t(area.width) * 4, height = size_t(area.height) * 4;
    if (width == 0 || height == 0) return false;
    // White where nothing is drawn, as the paper is.
    fallback_pixels_.assign(width * height, 0xFFFFFFFFu);
    if (!QVGContextCreateWithPixels(uint32_t(width), uint32_t(height), uint32_t(width * 4),
                                    fallback_pixels_.data(), false, fallback_)) {
        fallback_ = nullptr;
        return false;
    }
    // Together the two steps put the area's corner at pixel 0,0, and a point 10 units to its right
    // at pixel 40. The translation is given in units because the scale is already in force.
    QVGContextScaleCTM(fallback_, 4, 4);
    QVGContextTranslateCTM(fallback_, -float(area.x), -float(area.y));
    fallback_area_ = area;
    r_context = fallback_;
    return true;
}

void QVGDIRecordingContext::EndRasterFallback(void*) {
    if (fallback_ == nullptr) return;
    // The context is finished with before its pixels are read, and the buffer is emptied only
    // after the device has received them.
    QVGContextRelease(fallback_);
    fallback_ = nullptr;
    // The bitmap's size is given in pixels but its position in card units, since only the size was
    // multiplied by four.
    dc_.Raster(fallback_pixels_.data(), int32_t(fallback_area_.width) * 4,
               int32_t(fallback_area_.height) * 4, fallback_area_.x, fallback_area_.y);
    fallback_pixels_.clear();
}
