/* A test external of the new form: the handlers the registry and handler-call tests reach, and
 * the table it was handed, for the tests that call each slot as an external would. */
#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/vm/external_interface.h"

#if defined(_WIN32)
#define ZQ_EXPORT __declspec(dllexport)
#else
#define ZQ_EXPORT __attribute__((visibility("default")))
#endif

static const QVExternalInterface* s_table = NULL;
static int s_initialized = 0;
static int s_finalized = 0;
static __QVVariable* s_kept = NULL;

static void StoreText(__QVVariable* variable, const char* text) {
    (void)s_table->variable_store(variable, kQVExternalTypeNativeCString, &text);
}

/* The first argument's text, or "" (the buffer stays the variable's). */
static const char* TextOf(__QVVariable** argv, uint32_t argc, uint32_t index) {
    const char* text = "";
    if (index < argc && s_table->variable_fetch(argv[index], kQVExternalTypeNativeCString, &text) != 0)
        text = "";
    return text;
}

/* zqHello [name]: the result becomes "hello NAME". */
static bool Hello(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    char text[256];
    snprintf(text, sizeof text, "hello %s", TextOf(argv, argc, 0));
    StoreText(result, text);
    return true;
}

/* zqShared(): which external answered. */
static bool Shared(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    (void)argv;
    (void)argc;
    StoreText(result, "alpha");
    return true;
}

/* zqFail text: fails with the text in the result. */
static bool Fail(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    StoreText(result, TextOf(argv, argc, 0));
    return false;
}

/* zqSet var, text: the caller's variable takes the text; "it" becomes "set". */
static bool Set(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    __QVVariable* it = NULL;
    (void)result;
    if (argc < 2) return false;
    if (s_table->variable_store(argv[0], kQVExternalTypeVariable, argv[1]) != 0) return false;
    if (s_table->context_query(kQVExternalContextIt, 0, &it) == 0 && it != NULL) StoreText(it, "set");
    return true;
}

/* zqKeep var: keeps the parameter past the call. */
static bool Keep(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    (void)result;
    if (argc < 1 || s_kept != NULL) return false;
    s_kept = argv[0];
    return s_table->variable_retain(s_kept) == 0;
}

/* zqKept(): the kept parameter's text now, then lets it go. */
static bool Kept(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    const char* text = "";
    (void)argv;
    (void)argc;
    if (s_kept == NULL) return false;
    if (s_table->variable_fetch(s_kept, kQVExternalTypeNativeCString, &text) != 0) text = "error";
    StoreText(result, text);
    (void)s_table->variable_release(s_kept);
    s_kept = NULL;
    return true;
}

/* zqCounts(): "initialised,finalised". */
static bool Counts(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    char text[64];
    (void)argv;
    (void)argc;
    snprintf(text, sizeof text, "%d,%d", s_initialized, s_finalized);
    StoreText(result, text);
    return true;
}

/* zqStoreKey array, key, value: stores through the element slot 17 hands back. */
static bool StoreKey(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    const char* key = NULL;
    __QVVariable* element = NULL;
    (void)result;
    if (argc < 3) return false;
    key = TextOf(argv, argc, 1);
    if (s_table->variable_lookup_key(argv[0], kQVExternalTypeNativeCString, &key, true,
                                     &element) != 0 ||
        element == NULL)
        return false;
    bool stored = s_table->variable_store(element, kQVExternalTypeVariable, argv[2]) == 0;
    (void)s_table->variable_release(element);
    return stored;
}

static const QVExternalHandler kHandlers[] = {
    {kQVExternalHandlerCommand, "zqHello", Hello},
    {kQVExternalHandlerFunction, "zqShared", Shared},
    {kQVExternalHandlerCommand, "zqFail", Fail},
    {kQVExternalHandlerCommand, "zqSet", Set},
    {kQVExternalHandlerCommand, "zqKeep", Keep},
    {kQVExternalHandlerFunction, "zqKept", Kept},
    {kQVExternalHandlerFunction, "zqCounts", Counts},
    {kQVExternalHandlerCommand, "zqStoreKey", StoreKey},
    /* The first row of a name answers for it. */
    {kQVExternalHandlerFunction, "ZQHELLO", Shared},
    {kQVExternalHandlerEnd, NULL, NULL},
};

static const QVExternalInfo kInfo = {1, "alpha", kHandlers};

ZQ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {
    return &kInfo;
}

ZQ_EXPORT bool QVExternalInitialize(const QVExternalInterface* table) {
    s_table = table;
    s_initialized += 1;
    return true;
}

ZQ_EXPORT void QVExternalFinalize(void) {
    s_finalized += 1;
}

/* For the tests: the table the engine handed over, and how often it started and stopped. */
ZQ_EXPORT const QVExternalInterface* zqtest_table(void) {
    return s_table;
}

ZQ_EXPORT int zqtest_initialized(void) {
    return s_initialized;
}

ZQ_EXPORT int zqtest_finalized(void) {
    return s_finalized;
}
