// The platform services of engine open.
#include "engine/platform/engine_services.h"

extern "C" {

bool gQVUsePixelScaling = false;
double gQVPixelScale = 1;

bool QVCryptoGlobalsInitialize(void) {
    // STAND-IN(platform): the ciphers keep no globals of their own yet.
    return true;
}

void QVCryptoGlobalsRelease(void) {}

void QVPixelScalingInitialize(void) {
    // The neutral platform draws one logical pixel to one device pixel.
    gQVUsePixelScaling = false;
    gQVPixelScale = 1;
}

}  // extern "C"
