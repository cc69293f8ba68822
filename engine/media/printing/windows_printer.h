// The printer of the Windows display: one system printer chosen by name with its driver
// settings, those settings and the printer object's properties kept in step, the system's
// print and page-setup dialogs, and jobs printed through a printer device context whose cards
// are replayed as device calls. The system is reached only through a QVPrintSpooler, so the
// logic is the same wherever it is tested.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/printing/printer.h"
#include "engine/media/printing/recording_context.h"
#include "engine/platform/print_spooler.h"

class QVWindowsPrinter : public QVPrinter {
public:
    explicit QVWindowsPrinter(std::unique_ptr<QVPrintSpooler> spooler);
    ~QVWindowsPrinter() override;

    void DeviceInitialize() override;
    void DeviceFinalize() override;
    [[nodiscard]] bool ChooseDevice(const char* name) override;
    [[nodiscard]] bool LoadDeviceSettings(const uint8_t* data, uint32_t length) override;
    char* DeviceName() override;
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override;
    void SyncFromDevice() override;
    int32_t RunPrintDialog(bool sheet, void* owner) override;
    int32_t RunPageSetupDialog(bool sheet, void* owner) override;
    int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) override;
    int32_t FinishDocument(QVPrintingDevice* device) override;

    // For tests: the adopted driver settings and name.
    const std::vector<uint8_t>& GetDeviceSettings() const { return device_settings_; }
    const std::u16string& GetDeviceName() const { return device_name_; }
    bool HasDC() const { return dc_ != nullptr; }

private:
    void AdoptDevice(const std::u16string& name, const std::vector<uint8_t>& settings);
    void RefreshDevice();
    // Drops the DC, or marks it for a reset while a job uses it.
    void DropDC();
    QVSpoolerDC* GetPrinterDC(bool force);
    [[nodiscard]] bool PrepareDialogMemory(std::vector<uint8_t>& r_mode,
                                           std::vector<char16_t>& r_names);
    void AdoptDialogMemory(std::vector<uint8_t> mode, const std::vector<char16_t>& names);

    std::unique_ptr<QVPrintSpooler> spooler_;
    bool valid_ = false;
    std::u16string device_name_;
    std::vector<uint8_t> device_settings_;
    std::unique_ptr<QVSpoolerDC> dc_;
    bool dc_in_use_ = false;
    bool dc_reset_pending_ = false;
};

// The per-job device: pages opened lazily, each card replayed into the printer DC.
class QVWindowsPrintingDevice : public QVPrintingDevice {
public:
    const char* ErrorText() override { return error_.Get(); }
    int32_t Cancel() override;
    int32_t ShowPage() override;
    int32_t Begin(const QVPrintArea& source, const QVPrintArea& destination,
                  QVContext*& r_context) override;
    int32_t End(QVContext* context) override;
    int32_t Anchor(const char*, double, double) override { return 0; }
    int32_t Link(const char*, const QVPrintArea&, int32_t) override { return 0; }
    int32_t Bookmark(const char*, double, double, uint32_t, bool) override { return 0; }

private:
    friend class QVWindowsPrinter;
    // Answers 3 with the error text when the page does not start.
    int32_t OpenPage();
    int32_t Fail(const char* text);

    QVSpoolerDC* dc_ = nullptr;
    QVPrintText error_;
    bool page_open_ = false;
    QVPrintArea source_{}, destination_{};
};

// Replays a card's marks as device-context calls; groups with effects, blending or inks, rotated
// images and gradients are drawn into pixels at four times the resolution.
class QVGDIRecordingContext : public QVRecordingContext {
public:
    QVGDIRecordingContext(const QVRectangle& area, QVSpoolerDC& dc);
    ~QVGDIRecordingContext() override;

    [[nodiscard]] bool RendersMark(const QVMark& mark) override;
    void RenderMark(const QVMark& mark) override;
    [[nodiscard]] bool BeginRasterFallback(const QVRectangle& area,
                                           QVGContextRef& r_context) override;
    void EndRasterFallback(void* region) override;

private:
    void RenderImage(const QVImageMark& mark);
    // Ends the shape's path and covers it with tiles of the pattern at least 32 units across.
    void FillWithTiles(const QVMarkPaint& paint, bool stroked);

    QVSpoolerDC& dc_;
    QVRectangle fallback_area_{};
    std::vector<uint32_t> fallback_pixels_;
    QVGContextRef fallback_ = nullptr;
};
