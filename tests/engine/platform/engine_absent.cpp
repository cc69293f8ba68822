// The platform's tests run it without the layers above: the base clients answer on purpose.
#include "engine/platform/clipboard.h"
#include "engine/platform/platform_clients.h"

namespace {

[[maybe_unused]] const bool kEngineAbsent = (gQVPlatformClients.engine_absent = true);
[[maybe_unused]] const bool kConvertersAbsent = (gQVClipboardConverters.absent = true);

}  // namespace
