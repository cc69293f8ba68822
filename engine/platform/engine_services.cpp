// The platform services of engine open.
#include "engine/platform/engine_services.h"

#include "engine/platform/dpi.h"

extern "C" {

bool gQVUsePixelScaling = false;
double gQVPixelScale = 1;

bool QVCryptoGlobalsInitialize(void) {
    // STAND-IN(platform): the ciphers keep no globals of their own yet.
    return true;
}

void QVCryptoGlobalsRelease(void) {}

void QVPixelScalingInitialize(void) {
    // Only a process its manifest declares DPI-aware, and the system takes as such, scales;
    // elsewhere one logical pixel is one device pixel.
    gQVUsePixelScaling = QVEngineIsDpiAware();
    gQVPixelScale = 1;
}

}  // extern "C"
