// The neutral printer's fixed answers.
#include "engine/platform/printer.h"

// Gives the printer's device calls their constant results; the only state is the settings, which
// Initialize puts back to their defaults, and the name a QVWindowsPrinter holds.
QVPrinter* gQVSystemPrinter = nullptr;
QVPrinter* gQVPrinter = nullptr;

QVPrinter::~QVPrinter() = default;

void QVPrinter::Initialize() {
    settings_ = Settings{};
}

bool QVPrinter::DeviceChoose(bool) {
    return false;
}

bool QVPrinter::DeviceReset(QVStringRef) {
    return false;
}

QVStringRef QVPrinter::DeviceGetName() {
    return nullptr;
}

bool QVPrinter::DeviceListFeatures(QVStringRef& r_list) {
    // Success with an empty list; the reference is retained for the caller.
    r_list = QVValueRetain(kQVEmptyString);
    return true;
}

void QVPrinter::DeviceGetResolution(uint32_t& r_x, uint32_t& r_y) {
    r_x = r_y = 0;
}

uint32_t QVPrinter::DeviceGetOutputKind() {
    return 2;
}

QVWindowsPrinter::QVWindowsPrinter() : name_(QVValueRetain(kQVEmptyString)) {}

QVWindowsPrinter::~QVWindowsPrinter() {
    // Balances the retain in the constructor.
    QVValueRelease(name_);
}
