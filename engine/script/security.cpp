#include "engine/script/security.h"

#include "engine/script/error_list.h"

namespace {

bool Ensure(uint32_t category, uint32_t code, uint16_t line, uint16_t column) {
    if ((gQVSecureModeMask & category) == 0) return true;
    if (gQVExecErrors != nullptr) gQVExecErrors->Add(code, line, column);
    return false;
}

bool Allowed(uint32_t category) {
    return (gQVSecureModeMask & category) == 0;
}

}  // namespace

extern "C" {

uint32_t gQVSecureModeMask = 0;
bool gQVNoFiles = false;

void QVSecurityForbidAll(void) {
    gQVSecureModeMask = kQVSecurityAll;
    gQVNoFiles = true;
}

void QVSecurityRestrictTo(uint32_t allowed) {
    gQVSecureModeMask |= ~allowed & kQVSecurityAll;
}

bool QVSecurityEnsureDisk(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityDisk, kQVExecErrorDiskForbidden, line, column);
}

bool QVSecurityEnsureNetwork(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityNetwork, kQVExecErrorNetworkForbidden, line, column);
}

bool QVSecurityEnsureProcess(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityProcess, kQVExecErrorProcessForbidden, line, column);
}

bool QVSecurityEnsurePrinting(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityPrinting, kQVExecErrorPrintingForbidden, line, column);
}

bool QVSecurityEnsurePrivacy(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityPrivacy, kQVExecErrorPrivacyForbidden, line, column);
}

bool QVSecurityEnsureAppleScript(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityAppleScript, kQVExecErrorAppleScriptForbidden, line, column);
}

bool QVSecurityEnsureDoAlternate(uint16_t line, uint16_t column) {
    return Ensure(kQVSecurityDoAlternate, kQVExecErrorDoAlternateForbidden, line, column);
}

bool QVSecurityCanAccessDisk(void) {
    return Allowed(kQVSecurityDisk);
}

bool QVSecurityCanAccessNetwork(void) {
    return Allowed(kQVSecurityNetwork);
}

bool QVSecurityCanPrint(void) {
    return Allowed(kQVSecurityPrinting);
}

bool QVSecurityCanUseAppleScript(void) {
    return Allowed(kQVSecurityAppleScript);
}

bool QVSecurityCanDoAlternate(void) {
    return Allowed(kQVSecurityDoAlternate);
}

bool QVSecurityCanLoadExternals(void) {
    return Allowed(kQVSecurityExternal);
}

bool QVSecurityCanLoadModules(void) {
    return Allowed(kQVSecurityExtension);
}

}  // extern "C"
