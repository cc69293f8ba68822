/* Test externals that must not load, by ZQ_ODD_FORM: 1 describes nothing (its preparation
 * fails), 2 has no handlers, 3 exports no known entry point. */
#include <stdbool.h>
#include <stddef.h>

#include "engine/vm/external_interface.h"

#if defined(_WIN32)
#define ZQ_EXPORT __declspec(dllexport)
#else
#define ZQ_EXPORT __attribute__((visibility("default")))
#endif

#if ZQ_ODD_FORM == 1
static int s_initialized = 0;

ZQ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {
    return NULL;
}

ZQ_EXPORT bool QVExternalInitialize(const QVExternalInterface* table) {
    (void)table;
    s_initialized += 1;
    return true;
}

ZQ_EXPORT int zqtest_initialized(void) {
    return s_initialized;
}
#elif ZQ_ODD_FORM == 2
static const QVExternalHandler kHandlers[] = {{kQVExternalHandlerEnd, NULL, NULL}};
static const QVExternalInfo kInfo = {1, "empty", kHandlers};

ZQ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {
    return &kInfo;
}
#else
ZQ_EXPORT int zqtest_nothing(void) {
    return 0;
}
#endif
