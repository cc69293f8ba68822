/* The table of engine services an external library is handed, its describe record and handler
 * rows, and every flag and code that crosses between them. One C header that the engine and the
 * externals' support layer both include, so that neither side can drift from the other. */
#ifndef ZQ_EXTERNAL_INTERFACE_H
#define ZQ_EXTERNAL_INTERFACE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An engine variable (an array is a variable); externals only hold it. */
typedef struct __QVVariable __QVVariable;
/* One of the engine's reference-counted object handles. */
typedef struct QVExternalObject QVExternalObject;

enum { kQVExternalInterfaceVersion = 7 };

/* The answers of the slots. */
enum {
    kQVExternalOk = 0,
    kQVExternalOutOfMemory = 1,
    kQVExternalNotProvided = 2,
    kQVExternalNoVariable = 3,
    kQVExternalNoValue = 4,
    kQVExternalNoIterator = 5,
    kQVExternalUnsupportedOption = 8,
    kQVExternalNotABoolean = 9,
    kQVExternalNotANumber = 10,
    kQVExternalNotAnInteger = 11,
    kQVExternalNotAString = 12,
    kQVExternalNotACString = 13,
    kQVExternalNotAnArray = 14,
    kQVExternalNumericOverflow = 16,
    kQVExternalNotAnObject = 18,
    kQVExternalUnknownQuery = 19,
    kQVExternalUnknownContextVariable = 20,
    kQVExternalNoObject = 23,
    kQVExternalNoObjectChunk = 24,
    kQVExternalNoMessage = 25,
    kQVExternalNoArguments = 26,
    kQVExternalNotAnObjectChunk = 27,
    kQVExternalObjectDeleted = 29,
    kQVExternalNoDefaultStack = 30,
    kQVExternalAborted = 31,
    kQVExternalFailed = 32,
    kQVExternalExitAll = 33,
    kQVExternalNoPropertyName = 34,
    kQVExternalNoPropertyValue = 35,
    kQVExternalUnknownInterfaceQuery = 36
};

/* The engine's value option: the type in the low byte, the number format in bits 26-27, the
 * reading of numbers from text in bits 28-29, the key comparison in bits 30-31. */
enum {
    kQVExternalTypeVariable = 0,
    kQVExternalTypeBoolean = 1,
    kQVExternalTypeInteger = 2,
    kQVExternalTypeCardinal = 3,
    kQVExternalTypeReal = 4,
    kQVExternalTypeNativeChars = 5,
    kQVExternalTypeNativeCString = 6,
    kQVExternalTypeUtf8Chars = 7,
    kQVExternalTypeUtf8CString = 8,
    kQVExternalTypeUtf16Chars = 9,
    kQVExternalTypeUtf16CString = 10,
    kQVExternalTypeNativeChar = 22,
    kQVExternalNumberFormatShift = 26,
    kQVExternalConvertOctalsShift = 28,
    kQVExternalCaseSensitiveShift = 30
};

/* The questions of slot 6. */
enum {
    kQVExternalQueryIsTemporary = 1,
    kQVExternalQueryIsTransient = 2,
    kQVExternalQueryFormat = 3,
    kQVExternalQueryRetainCount = 4,
    kQVExternalQueryIsAnArray = 5,
    kQVExternalQueryIsASequence = 6,
    kQVExternalQueryIsEmpty = 7
};

/* The context variables of slots 2 and 31. */
enum {
    kQVExternalContextMe = 1,
    kQVExternalContextTarget = 2,
    kQVExternalContextResult = 3,
    kQVExternalContextIt = 4,
    kQVExternalContextCaseSensitive = 5,
    kQVExternalContextConvertOctals = 6,
    kQVExternalContextItemDelimiter = 8,
    kQVExternalContextLineDelimiter = 9,
    kQVExternalContextColumnDelimiter = 10,
    kQVExternalContextRowDelimiter = 11,
    kQVExternalContextDefaultStack = 12,
    kQVExternalContextDefaultCard = 13,
    kQVExternalContextWholeMatches = 14
};

/* The flags of slot 1. */
enum {
    kQVExternalDispatchPost = 1,
    kQVExternalDispatchTakesFlags = 2,
    kQVExternalDispatchOrdinaryQueue = 4,
    kQVExternalDispatchMainThread = 8,
    kQVExternalDispatchSystemThreadNow = 16,
    kQVExternalDispatchNow = 32,
    /* The flags argument a callback given flag 2 receives. */
    kQVExternalDispatchCancelled = 1
};

/* The statuses slot 22 gives. */
enum {
    kQVExternalSendHandled = 0,
    kQVExternalSendNotHandled = 1,
    kQVExternalSendPassed = 2,
    kQVExternalSendError = 3,
    kQVExternalSendExitAll = 4,
    kQVExternalSendAborted = 5
};

/* Bit 0 of slot 23's options runs the safe-point queue inside the wait and lets any event end
 * it; without it only a break (slot 24) ends the wait before its limit. */
enum { kQVExternalWaitDispatchPending = 1 };

/* The question of slot 27 that writes the view scale as a double. */
enum { kQVExternalInterfaceQueryViewScale = 2 };

/* Text with its length: {pointer, length}; UTF-16 lengths count code units. */
typedef struct QVExternalChars {
    const char* buffer;
    uint32_t length;
} QVExternalChars;
typedef struct QVExternalUniChars {
    const uint16_t* buffer;
    uint32_t length;
} QVExternalUniChars;

typedef struct QVExternalRectangle {
    int32_t left, top, right, bottom;
} QVExternalRectangle;

/* A callback of slot 1 takes its context, and with flag 2 a flags word too. */
typedef void (*QVExternalCallback)(void* context);
typedef void (*QVExternalFlaggedCallback)(void* context, uint32_t flags);

/* Slot n sits at offset 8 x n in 64-bit builds. Keys of slots 16 and 17 are given as a store
 * takes a C string: the address of the string's pointer. */
typedef struct QVExternalInterface {
    uint32_t version;
    uint32_t (*dispatch_callback)(QVExternalCallback callback, void* context, uint32_t flags);
    uint32_t (*context_query_legacy)(uint32_t variable, void* r_value);
    uint32_t (*variable_create)(__QVVariable** r_variable);
    uint32_t (*variable_retain)(__QVVariable* variable);
    uint32_t (*variable_release)(__QVVariable* variable);
    uint32_t (*variable_query)(__QVVariable* variable, uint32_t question, void* r_answer);
    uint32_t (*variable_clear)(__QVVariable* variable);
    uint32_t (*variable_exchange)(__QVVariable* variable, __QVVariable* other);
    uint32_t (*variable_store)(__QVVariable* variable, uint32_t option, const void* value);
    uint32_t (*variable_fetch)(__QVVariable* variable, uint32_t option, void* r_value);
    uint32_t (*variable_append)(__QVVariable* variable, uint32_t option, const void* value);
    uint32_t (*reserved_12)(void);
    uint32_t (*reserved_13)(void);
    uint32_t (*variable_count_keys)(__QVVariable* variable, uint32_t* r_count);
    uint32_t (*variable_iterate_keys)(__QVVariable* variable, uintptr_t* x_iterator,
                                      uint32_t key_option, void* r_key, __QVVariable** r_element);
    uint32_t (*variable_remove_key)(__QVVariable* variable, uint32_t key_option, const void* key);
    uint32_t (*variable_lookup_key)(__QVVariable* variable, uint32_t key_option, const void* key,
                                    bool create, __QVVariable** r_element);
    uint32_t (*object_resolve)(const char* chunk, QVExternalObject** r_object);
    uint32_t (*object_exists)(QVExternalObject* object, bool* r_exists);
    uint32_t (*object_retain)(QVExternalObject* object);
    uint32_t (*object_release)(QVExternalObject* object);
    uint32_t (*object_dispatch)(QVExternalObject* object, uint32_t kind, const char* message,
                                __QVVariable** arguments, uint32_t count, uint32_t* r_status);
    uint32_t (*wait_run)(void* unused, uint32_t options);
    uint32_t (*wait_break)(void* unused);
    uint32_t (*object_get)(QVExternalObject* object, uint32_t options, const char* name,
                           const char* key, __QVVariable* value);
    uint32_t (*object_set)(QVExternalObject* object, uint32_t options, const char* name,
                           const char* key, __QVVariable* value);
    uint32_t (*interface_query)(uint32_t question, void* r_answer);
    uint32_t (*object_update)(QVExternalObject* object, uint32_t options,
                              const QVExternalRectangle* rectangle);
    uint32_t (*context_evaluate)(const char* expression, uint32_t unused_1, uint32_t unused_2,
                                 uint32_t unused_3, __QVVariable* r_value);
    uint32_t (*context_execute)(const char* statements, uint32_t unused_1, uint32_t unused_2,
                                uint32_t unused_3);
    uint32_t (*context_query)(uint32_t variable, uint32_t options, void* r_value);
} QVExternalInterface;

/* A handler stub: (parameters, count, result) -> whether it succeeded. */
typedef bool (*QVExternalHandlerFunction)(__QVVariable** argv, uint32_t argc, __QVVariable* result);

enum { kQVExternalHandlerEnd = 0, kQVExternalHandlerCommand = 1, kQVExternalHandlerFunction = 2 };

/* A row of the handler table; a row of kind 0 ends it. */
typedef struct QVExternalHandler {
    uint32_t kind;
    const char* name;
    QVExternalHandlerFunction handler;
} QVExternalHandler;

/* The describe record, version 1. */
typedef struct QVExternalInfo {
    uint32_t version;
    const char* name;
    const QVExternalHandler* handlers;
} QVExternalInfo;

#ifdef __cplusplus
}
#endif

#endif
