// The stand-in answers of the printing host, and the one installed.
#include "engine/script/printing_host.h"

#include "engine/script/script_host.h"

void QVPrintingHost::OpenPrinting(QVExecContext&) {}
void QVPrintingHost::ClosePrinting(QVExecContext&) {}
void QVPrintingHost::CancelPrinting(QVExecContext&) {}
void QVPrintingHost::ResetPrinting(QVExecContext&) {}

namespace {

constinit QVPrintingHost sNothingPrints;

}  // namespace

QVPrintingHost& QVPrinting() {
    return gQVScriptLinks.printing != nullptr ? *gQVScriptLinks.printing : sNothingPrints;
}

void QVPrintingHostInstall(QVPrintingHost* host) {
    gQVScriptLinks.printing = host;
}
