// The system layer's text services on Windows: the console's own output code page, and BSTRs
// from the COM allocator so COM can free them.
#include <windows.h>

#include "foundation/string_convert.h"

extern "C" {

uint32_t QVSGetConsoleOutputCodePage(void) {
    return uint32_t(GetConsoleOutputCP());
}

char16_t* QVSBSTRAllocate(const char16_t* wstring) {
    return reinterpret_cast<char16_t*>(
        SysAllocString(reinterpret_cast<const OLECHAR*>(wstring != nullptr ? wstring : u"")));
}

void QVSBSTRFree(char16_t* bstr) {
    SysFreeString(reinterpret_cast<BSTR>(bstr));
}

}  // extern "C"
