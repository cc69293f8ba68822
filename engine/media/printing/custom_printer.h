// The printer that stands for an outside printer library (the "pdf" one) while a job to a file
// is open. The library hands out a back end with a fixed table of virtual operations.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/media/printing/custom_printer_backend.h"
#include "engine/media/printing/printer.h"
#include "foundation/value.h"

// Where the back ends come from: the printer library beside the program, bound once.
class QVCustomPrinterLibrary {
public:
    virtual ~QVCustomPrinterLibrary() = default;
    // A new back end, or null when the library or its entry point is missing or refuses.
    virtual QVCustomPrinterBackend* CreateBackend() = 0;
};

class QVCustomPrinter : public QVPrinter {
public:
    // Takes the back end; the name and options are retained.
    QVCustomPrinter(QVStringRef name, QVCustomPrinterBackend* backend, QVArrayRef options);
    ~QVCustomPrinter() override;

    QVCustomPrinterBackend& GetBackend() { return *backend_; }

    void DeviceInitialize() override {}
    void DeviceFinalize() override {}
    bool ChooseDevice(const char* name) override;
    bool LoadDeviceSettings(const uint8_t*, uint32_t length) override { return length == 0; }
    char* DeviceName() override;
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override;
    void SyncFromDevice() override {}
    int32_t RunPrintDialog(bool, void*) override { return 2; }
    int32_t RunPageSetupDialog(bool, void*) override { return 2; }
    int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) override;
    int32_t FinishDocument(QVPrintingDevice* device) override;

    // The page settings of another printer: paper, orientation, margins, paper scale, borders,
    // gutters, rows first and card scale; the device's area becomes the page.
    void CopyPageSettings(const QVPrinter& from);

private:
    QVStringRef name_;
    QVCustomPrinterBackend* backend_;
    QVArrayRef options_;
};

// A custom printer for the name ("pdf", caselessly) writing to the path, with the options;
// false when the name is another or the library gives no back end.
[[nodiscard]] bool QVCustomPrinterFindAndCreate(QVCustomPrinterLibrary* library, QVStringRef name,
                                                QVStringRef path, QVArrayRef options,
                                                QVCustomPrinter*& r_printer);

// The library of the "pdf" printer, zrqpdfprinter in the program's own folder.
QVCustomPrinterLibrary& QVCustomPrinterPdfLibrary();
// The same library bound from another folder, for tests.
std::unique_ptr<QVCustomPrinterLibrary> QVCustomPrinterPdfLibraryIn(QVStringRef folder);
