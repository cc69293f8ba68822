/*
 * Turns each printing call into a line of text handed to the recorder callback. StartDocument
 * creates the device, whose Begin makes a context that reports its drawing through DrawLine, so
 * document, page, card and drawing lines share one stream in call order. FinishDocument deletes
 * that device. QVPrintingRecordInto puts such a printer in place of the present ones and needs
 * every job closed first.
 */
#include "engine/media/printing/recording_printer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/images/context.h"

namespace {

const char kDeviceName[] = "recorder";

std::string Number(double value) {
    // %g keeps six significant digits and drops trailing zeros, so 612.0 gives "612" and 0.5 gives
    // "0.5". Its longest result fits well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string AreaText(const QVPrintArea& area) {
    return Number(area.left) + "," + Number(area.top) + "," + Number(area.right) + "," +
           Number(area.bottom);
}

class RecordingDevice : public QVPrintingDevice {
public:
    explicit RecordingDevice(const QVRecordingPrinter& printer) : printer_(printer) {}
    ~RecordingDevice() override { delete context_; }

    const char* ErrorText() override { return nullptr; }
    int32_t Cancel() override {
        printer_.Record("cancel");
        return kQVPrintCancelled;
    }
    int32_t ShowPage() override {
        printer_.Record("page");
        return kQVPrintSuccess;
    }
    int32_t Begin(const QVPrintArea& source, const QVPrintArea& destination,
                  QVContext*& r_context) override {
        printer_.Record("card " + AreaText(source) + " into " + AreaText(destination));
        // A context that was never ended is dropped here, so the device owns at most one at a
        // time. The caller only borrows it until End or the next Begin.
        delete context_;
        context_ = new (std::nothrow) QVContext(DrawLine, this);
        r_context = context_;
        return context_ != nullptr ? kQVPrintSuccess : kQVPrintFailed;
    }
    int32_t End(QVContext* context) override {
        // A context other than the current one is left alone, so nothing is deleted twice.
        if (context == context_) {
            delete context_;
            context_ = nullptr;
        }
        return kQVPrintSuccess;
    }
    int32_t Anchor(const char* name, double x, double y) override {
        printer_.Record(std::string("anchor ") + name + " at " + Number(x) + "," + Number(y));
        return kQVPrintSuccess;
    }
    int32_t Link(const char* target, const QVPrintArea& area, int32_t kind) override {
        static const char* const kKinds[] = {"link", "link to anchor", "link to url"};
        // A kind outside 0 to 2 is written as plain "link" instead of indexing past the table.
        printer_.Record(std::string(kKinds[kind >= 0 && kind <= 2 ? kind : 0]) + " " + target +
                        " over " + AreaText(area));
        return kQVPrintSuccess;
    }
    int32_t Bookmark(const char* title, double x, double y, uint32_t depth, bool closed) override {
        printer_.Record(std::string("bookmark ") + title + " at " + Number(x) + "," + Number(y) +
                        " level " + std::to_string(depth) + (closed ? " closed" : " open"));
        return kQVPrintSuccess;
    }

private:
    static void DrawLine(void* user_data, const char* line) {
        // The two spaces set a card's drawing lines apart from the device's own lines.
        static_cast<RecordingDevice*>(user_data)->printer_.Record(std::string("  ") + line);
    }

    const QVRecordingPrinter& printer_;
    QVContext* context_ = nullptr;
};

}  // namespace

bool QVRecordingPrinter::ChooseDevice(const char* name) {
    return *name == '\0' || std::strcmp(name, kDeviceName) == 0;
}

bool QVRecordingPrinter::LoadDeviceSettings(const uint8_t* data, uint32_t length) {
    // The length is compared first, so memcmp reads just the 8 bytes of the name, without a
    // terminator.
    return length == sizeof kDeviceName - 1 && std::memcmp(data, kDeviceName, length) == 0;
}

char* QVRecordingPrinter::DeviceName() {
    // The copy includes the terminator, 9 bytes in all, and belongs to the caller. Null means no
    // memory.
    char* name = new (std::nothrow) char[sizeof kDeviceName];
    if (name != nullptr) std::memcpy(name, kDeviceName, sizeof kDeviceName);
    return name;
}

void QVRecordingPrinter::SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) {
    r_length = 0;
    r_bytes = new (std::nothrow) uint8_t[sizeof kDeviceName - 1];
    if (r_bytes == nullptr) return;
    std::memcpy(r_bytes, kDeviceName, sizeof kDeviceName - 1);
    r_length = sizeof kDeviceName - 1;
}

void QVRecordingPrinter::SyncFromDevice() {
    // The whole paper is printable, and every feature is there.
    Settings& settings = MutableSettings();
    QVRectangle paper = GetPaperRect();
    settings.device_rect = paper;
    settings.device_features = 0xF;
    settings.settings_changed = false;
}

int32_t QVRecordingPrinter::StartDocument(const char* title, QVPrintingDevice*& r_device) {
    // The device is made before anything is recorded, so a failed allocation leaves no "start"
    // line.
    r_device = new (std::nothrow) RecordingDevice(*this);
    if (r_device == nullptr) return kQVPrintFailed;
    Record(std::string("start ") + title);
    return kQVPrintSuccess;
}

int32_t QVRecordingPrinter::FinishDocument(QVPrintingDevice* device) {
    delete device;
    Record("finish");
    return kQVPrintSuccess;
}

bool QVPrintingRecordInto(QVPrintRecorder recorder, void* user_data) {
    if (gQVPrinter != nullptr && gQVPrinter->IsJobOpen()) return false;
    // The new printer is allocated before the old ones are torn down, so running out of memory
    // leaves them in place.
    auto printer = new (std::nothrow) QVRecordingPrinter(recorder, user_data);
    if (printer == nullptr) return false;
    // When both globals point to one printer this branch is skipped, and the system branch below
    // deletes it once.
    if (gQVPrinter != nullptr && gQVPrinter != gQVSystemPrinter) {
        gQVPrinter->Finalize();
        delete gQVPrinter;
    }
    if (gQVSystemPrinter != nullptr) {
        gQVSystemPrinter->Finalize();
        delete gQVSystemPrinter;
    }
    printer->Initialize();
    gQVSystemPrinter = gQVPrinter = printer;
    return true;
}
