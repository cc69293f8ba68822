/*
 * Builds one string of the IPv4 addresses of the machine's network adapters, separated by
 * newlines, by walking the system's linked list of adapters and each adapter's own list of
 * addresses.
 */
#include "engine/platform/network_adapters.h"

// winsock2.h must come before windows.h, which iphlpapi.h includes.
#include <winsock2.h>

#include <iphlpapi.h>

#include <cstring>

#include "foundation/auto_ref.h"

extern "C" {

bool QVNetworkListAdapterAddresses(QVStringRef& r_list) {
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    // The first buffer holds one adapter; a bigger one when the system asks for it.
    ULONG size = 704;
    void* block;
    if (!QVMemoryAllocate(size, block)) return false;
    // On overflow the call stores the needed size in size, which the second allocation uses.
    DWORD status = GetAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(block), &size);
    if (status == ERROR_BUFFER_OVERFLOW) {
        QVMemoryDeallocate(block);
        if (!QVMemoryAllocate(size, block)) return false;
        status = GetAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(block), &size);
    }
    // Set up only after the possible reallocation, so it frees the final block on each later
    // return.
    QVScopeExit free_block([&] { QVMemoryDeallocate(block); });
    // Any other status leaves the list empty instead of failing.
    if (status == NO_ERROR) {
        for (IP_ADAPTER_INFO* adapter = static_cast<IP_ADAPTER_INFO*>(block); adapter != nullptr;
             adapter = adapter->Next) {
            for (IP_ADDR_STRING* address = &adapter->IpAddressList; address != nullptr;
                 address = address->Next) {
                const char* text = address->IpAddress.String;
                if ((!QVStringIsEmpty(list.Get()) && !QVStringAppendNativeChar(list.Get(), '\n')) ||
                    !QVStringAppendNativeChars(list.Get(), text, std::strlen(text)))
                    return false;
            }
        }
    }
    return list.HandTo(QVStringCopyAndRelease, r_list);
}

}  // extern "C"
