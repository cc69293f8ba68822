#include "externals/sdk/platform/peers.h"

void ZPPeerSessionEvent(const ZPEvent&) {}
