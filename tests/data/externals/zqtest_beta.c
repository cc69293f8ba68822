/* A second test external of the new form: a handler name it shares with the first (in other
 * case), and one of its own. */
#include <stdbool.h>
#include <stddef.h>

#include "engine/vm/external_interface.h"

#if defined(_WIN32)
#define ZQ_EXPORT __declspec(dllexport)
#else
#define ZQ_EXPORT __attribute__((visibility("default")))
#endif

static const QVExternalInterface* s_table = NULL;

static bool Answer(__QVVariable* result, const char* text) {
    return s_table->variable_store(result, kQVExternalTypeNativeCString, &text) == 0;
}

static bool Shared(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    (void)argv;
    (void)argc;
    return Answer(result, "beta");
}

static bool Beta(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    (void)argv;
    (void)argc;
    return Answer(result, "beta command");
}

static const QVExternalHandler kHandlers[] = {
    {kQVExternalHandlerFunction, "ZQSHARED", Shared},
    {kQVExternalHandlerCommand, "zqBeta", Beta},
    {kQVExternalHandlerEnd, NULL, NULL},
};

static const QVExternalInfo kInfo = {1, "beta", kHandlers};

ZQ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {
    return &kInfo;
}

ZQ_EXPORT bool QVExternalInitialize(const QVExternalInterface* table) {
    s_table = table;
    return true;
}
