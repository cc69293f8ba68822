// Whether this build runs under AddressSanitizer: GCC says so with a macro, Clang with a
// feature test.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_ADDRESS_SANITIZER 1
#endif
#endif
