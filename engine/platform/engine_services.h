// The platform services engine open sets up: the crypto globals and pixel scaling.
#pragma once

extern "C" {

// Whether the platform scales logical pixels, and the scale in use.
extern bool gQVUsePixelScaling;
extern double gQVPixelScale;

// The crypto globals at engine open (false when they cannot be set up) and their release.
[[nodiscard]] bool QVCryptoGlobalsInitialize(void);
void QVCryptoGlobalsRelease(void);

// Asks the platform whether it scales pixels; the scale starts at 1.
void QVPixelScalingInitialize(void);

}  // extern "C"
