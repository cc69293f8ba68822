// A printer whose device writes every document, page, card and mark it is given as one line,
// the drawing of each card included, so that printing can be followed where no printing system
// is reached.
#pragma once

#include <cstdint>
#include <string>

#include "engine/media/printing/printer.h"

// Receives one line, without its line end.
typedef void (*QVPrintRecorder)(void* user_data, const char* line);

class QVRecordingPrinter : public QVPrinter {
public:
    QVRecordingPrinter(QVPrintRecorder recorder, void* user_data)
        : recorder_(recorder), user_data_(user_data) {}

    void Record(const std::string& line) const { recorder_(user_data_, line.c_str()); }

    // One device, "recorder", whose settings blob is its name.
    void DeviceInitialize() override {}
    void DeviceFinalize() override {}
    bool ChooseDevice(const char* name) override;
    bool LoadDeviceSettings(const uint8_t* data, uint32_t length) override;
    char* DeviceName() override;
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override;
    void SyncFromDevice() override;
    int32_t RunPrintDialog(bool, void*) override { return 2; }
    int32_t RunPageSetupDialog(bool, void*) override { return 2; }
    int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) override;
    int32_t FinishDocument(QVPrintingDevice* device) override;

private:
    QVPrintRecorder recorder_;
    void* user_data_;
};

// Makes a recording printer the system printer in place of the one the display made; false
// when memory runs out or a job is open.
[[nodiscard]] bool QVPrintingRecordInto(QVPrintRecorder recorder, void* user_data);
