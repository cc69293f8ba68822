/* The interface header compiled as C, as an external written in C sees it: its layout, for the
 * C++ side to compare. */
#include <stddef.h>

#include "engine/vm/external_interface.h"

size_t ExternalInterfaceSlotOffsetInC(int slot) {
    switch (slot) {
        case 0:
            return offsetof(QVExternalInterface, version);
        case 1:
            return offsetof(QVExternalInterface, dispatch_callback);
        case 17:
            return offsetof(QVExternalInterface, variable_lookup_key);
        case 31:
            return offsetof(QVExternalInterface, context_query);
        default:
            return sizeof(QVExternalInterface);
    }
}

size_t ExternalHandlerRowSizeInC(void) { return sizeof(QVExternalHandler); }
