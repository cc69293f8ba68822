// The stand-in answers of the printing host, and the one installed.
#include "engine/script/printing_host.h"

#include "engine/script/script_host.h"

// Gives the printing requests do-nothing bodies and decides which host answers them. Callers come
// in through QVPrinting, which picks the installed host or else a fallback object of this base
// class. A derived host overrides what it supports; what it leaves alone keeps the body here. The
// shared state is one pointer in gQVScriptLinks, written by QVPrintingHostInstall.
void QVPrintingHost::OpenPrinting(QVExecContext&) {}
void QVPrintingHost::OpenPrintingWithDialog(QVExecContext&, bool) {}
void QVPrintingHost::OpenPrintingToCustomPrinter(QVExecContext&, QVStringRef, QVStringRef,
                                                 QVArrayRef) {}
void QVPrintingHost::ClosePrinting(QVExecContext&) {}
void QVPrintingHost::CancelPrinting(QVExecContext&) {}
void QVPrintingHost::ResetPrinting(QVExecContext&) {}
void QVPrintingHost::PrintBreak(QVExecContext&) {}
void QVPrintingHost::PrintStack(QVExecContext&, QVObject*, bool, const QVRectangle*) {}
void QVPrintingHost::PrintCard(QVExecContext&, QVObject*, const QVRectangle*) {}
void QVPrintingHost::PrintCards(QVExecContext&, uint32_t, const QVRectangle*) {}
void QVPrintingHost::PrintCardIntoRect(QVExecContext&, QVObject*, const QVRectangle*,
                                       const QVRectangle&) {}
void QVPrintingHost::PrintAnchor(QVExecContext&, QVStringRef, QVPoint) {}
void QVPrintingHost::PrintLink(QVExecContext&, int32_t, QVStringRef, const QVRectangle&) {}
void QVPrintingHost::PrintBookmark(QVExecContext&, QVStringRef, uint32_t, QVPoint, bool) {}
void QVPrintingHost::AnswerPrintDialog(QVExecContext&, bool, bool) {}
// The reference stays unwritten on false, as in the other getters here, so test the result before
// reading the value.
bool QVPrintingHost::GetPrintNumber(uint32_t, double&) {
    return false;
}
void QVPrintingHost::SetPrintNumber(QVExecContext&, uint32_t, double) {}
bool QVPrintingHost::GetPrintFlag(uint32_t, bool&) {
    return false;
}
void QVPrintingHost::SetPrintFlag(QVExecContext&, uint32_t, bool) {}
bool QVPrintingHost::GetPrintIntegers(uint32_t, int32_t (&)[4], uint32_t&) {
    return false;
}
void QVPrintingHost::SetPrintIntegers(QVExecContext&, uint32_t, const int32_t*, uint32_t) {}
bool QVPrintingHost::GetPrintRectangle(uint32_t, QVRectangle&) {
    return false;
}
bool QVPrintingHost::GetPrintText(QVExecContext&, uint32_t, QVStringRef&) {
    return false;
}
void QVPrintingHost::SetPrintText(QVExecContext&, uint32_t, QVStringRef) {}
bool QVPrintingHost::GetPrintData(uint32_t, QVDataRef&) {
    return false;
}
void QVPrintingHost::SetPrintData(QVExecContext&, uint32_t, QVDataRef) {}

namespace {

// Constant initialisation makes the fallback usable even from another file's static constructors.
constinit QVPrintingHost sNothingPrints;

}  // namespace

// The pointer is read afresh on each call, so a reference kept across an install still names the
// earlier host.
QVPrintingHost& QVPrinting() {
    return gQVScriptLinks.printing != nullptr ? *gQVScriptLinks.printing : sNothingPrints;
}

// Stores the bare pointer without taking ownership: the host must outlive its installation, and
// the one replaced is not deleted.
void QVPrintingHostInstall(QVPrintingHost* host) {
    gQVScriptLinks.printing = host;
}
