// The platform services of engine open.
#include "engine/platform/engine_services.h"

#include "engine/platform/dpi.h"
#include "engine/platform/security.h"

extern "C" {

bool gQVUsePixelScaling = false;
double gQVPixelScale = 1;

// Each engine binds the security library afresh on first use, so what was cached from an
// earlier binding (the system's certificate authorities) is made again.
bool QVCryptoGlobalsInitialize(void) {
    QVSecurityReset();
    return true;
}

void QVCryptoGlobalsRelease(void) {
    QVSecurityUnload();
}

void QVPixelScalingInitialize(void) {
    // Only a process its manifest declares DPI-aware, and the system takes as such, scales;
    // elsewhere one logical pixel is one device pixel.
    gQVUsePixelScaling = QVEngineIsDpiAware();
    gQVPixelScale = 1;
}

}  // extern "C"
