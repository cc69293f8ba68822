#include "externals/sdk/platform/gamecenter.h"

void ZPGameCenterEvent(const ZPEvent&) {}
void ZPGameCenterReset() {}
