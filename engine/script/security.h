// Secure mode: categories of access that can be forbidden for the rest of the run, never given
// back. Commands ask before they touch the disk, the network, processes and the rest.
#pragma once

#include <cstdint>

#include "engine/script/exec_context.h"

extern "C" {

// The forbidden categories (kQVSecurity... bits); 0 when everything is allowed.
extern uint32_t gQVSecureModeMask;
// Set when every category was forbidden at once ("securemode", "-f", QVNOFILES).
extern bool gQVNoFiles;

// Forbids every category and sets the secure flag.
void QVSecurityForbidAll(void);
// Forbids every category missing from the allowed set.
void QVSecurityRestrictTo(uint32_t allowed);

// True when the category is allowed; otherwise its execution error is added at the position.
[[nodiscard]] bool QVSecurityEnsureDisk(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsureNetwork(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsureProcess(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsurePrinting(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsurePrivacy(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsureAppleScript(uint16_t line, uint16_t column);
[[nodiscard]] bool QVSecurityEnsureDoAlternate(uint16_t line, uint16_t column);

// Whether the category is allowed, without an error.
[[nodiscard]] bool QVSecurityCanAccessDisk(void);
[[nodiscard]] bool QVSecurityCanAccessNetwork(void);
[[nodiscard]] bool QVSecurityCanPrint(void);
[[nodiscard]] bool QVSecurityCanUseAppleScript(void);
[[nodiscard]] bool QVSecurityCanDoAlternate(void);
[[nodiscard]] bool QVSecurityCanLoadExternals(void);
[[nodiscard]] bool QVSecurityCanLoadModules(void);

}  // extern "C"
