#include "externals/sdk/platform/media.h"

void ZPMediaLibraryReset() {}
