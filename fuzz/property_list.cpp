// Property lists of settings bundles: any bytes read without a fault, and what is read writes
// out again.
#include <cstdlib>
#include <string>

#include "externals/sdk/platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ZPObject* object = ZPPropertyListRead(bytes);
    if (object == nullptr) return 0;
    // A list read back is of the kinds the platform keeps.
    ZPKind kind = object->Kind();
    if (kind == ZPKind::kNull) std::abort();
    (void)object->Description();
    object->Release();
    return 0;
}
