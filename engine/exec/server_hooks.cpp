/*
 * Answers each server setting with a constant and drops what a setter is given, so there is no
 * state here and the calls may come in any order.
 */
#include "engine/exec/server_hooks.h"

namespace {

enum : uint32_t {
    kErrorModeNone = 0,
    kLineEndingsCRLF = 2,
    kTextEncodingWindows1252 = 0,
};

// Retains the shared empty string on each call, so a getter's caller has a reference of its own to
// release.
QVStringRef Empty() {
    return static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

}  // namespace

extern "C" {

uint32_t QVServerGetErrorMode(QVExecContext&) {
    return kErrorModeNone;
}
void QVServerSetErrorMode(QVExecContext&, uint32_t) {}
uint32_t QVServerGetOutputLineEndings(QVExecContext&) {
    return kLineEndingsCRLF;
}
void QVServerSetOutputLineEndings(QVExecContext&, uint32_t) {}
uint32_t QVServerGetOutputTextEncoding(QVExecContext&) {
    return kTextEncodingWindows1252;
}
void QVServerSetOutputTextEncoding(QVExecContext&, uint32_t) {}
int32_t QVServerGetSessionLifetime(QVExecContext&) {
    return 0;
}
void QVServerSetSessionLifetime(QVExecContext&, int32_t) {}
QVStringRef QVServerGetSessionSavePath(QVExecContext&) {
    return Empty();
}
// Takes no reference to the path: a get after this still gives the empty string.
bool QVServerSetSessionSavePath(QVExecContext&, QVStringRef) {
    return true;
}
QVStringRef QVServerGetSessionCookieName(QVExecContext&) {
    return Empty();
}
bool QVServerSetSessionCookieName(QVExecContext&, QVStringRef) {
    return true;
}
QVStringRef QVServerGetSessionId(QVExecContext&) {
    return Empty();
}
bool QVServerSetSessionId(QVExecContext&, QVStringRef) {
    return true;
}
// Leaves the data and the context untouched, so only the result tells the caller that nothing was
// put.
bool QVServerPutOutput(QVExecContext&, uint32_t, QVValueRef) {
    return false;
}

}  // extern "C"
