// The classic external interface: a library exporting getXtable (and configureSecurity) whose
// handlers take and return C strings, and the wrappers it calls the engine's numbered entries
// through. Plain C declarations, so that classic externals written in C include it too.
#ifndef ZQ_EXTERNALS_SDK_CLASSIC_XJ_CLASSIC_H
#define ZQ_EXTERNALS_SDK_CLASSIC_XJ_CLASSIC_H

#include <stdint.h>

#if defined(_WIN32)
#define XJ_CLASSIC_EXPORT __declspec(dllexport)
#else
#define XJ_CLASSIC_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void* (*XJClassicEntry)(void* first, void* second, void* third, int32_t* r_status);
typedef void (*XJClassicFree)(void* block);
typedef void (*XJClassicHandler)(char** arguments, int32_t count, char** r_result, int32_t* r_pass,
                                 int32_t* r_error);
typedef int32_t (*XJClassicSecurityQuestion)(const char* subject);

// One row of the handler table, every field pointer-sized; the table ends at an empty name.
typedef struct XJClassicHandlerRow {
    const char* name;
    const char* type;  // "C" command, "F" function
    void* reserved_1;
    XJClassicHandler handler;
    void* reserved_2;
} XJClassicHandlerRow;

// Entries 19 and 20: one element's text, not zero-terminated.
typedef struct XJClassicTextRecord {
    char* chars;
    uint32_t length;
} XJClassicTextRecord;

// Entries 21 and 22: a whole array, the texts and their keys side by side.
typedef struct XJClassicArrayRecord {
    uint32_t count;
    XJClassicTextRecord* texts;
    char** keys;
} XJClassicArrayRecord;

// What the external itself gives: its name, its rows, and what it must have before any handler
// runs (null for nothing; a false answer makes the engine refuse the external). Every classic
// external defines it.
typedef struct XJClassicExternal {
    const char* name;
    const XJClassicHandlerRow* rows;
    int (*prepare)(void);
} XJClassicExternal;
extern const XJClassicExternal kXJClassicExternal;

XJ_CLASSIC_EXPORT void getXtable(const XJClassicEntry* entries, XJClassicFree engine_free,
                                 const char** r_name, const XJClassicHandlerRow** r_table,
                                 XJClassicFree* r_free);
XJ_CLASSIC_EXPORT void configureSecurity(const XJClassicSecurityQuestion* questions);

// A heap copy of a text for a handler's result, which the engine frees with the C library's
// free; null when it cannot be made.
char* XJClassicCopy(const char* text);

void XJClassicSendToCard(const char* message, int32_t* r_status);
char* XJClassicEvaluate(const char* expression, int32_t* r_status);
char* XJClassicGetGlobal(const char* name, int32_t* r_status);
void XJClassicSetGlobal(const char* name, const char* value, int32_t* r_status);
char* XJClassicGetFieldByName(const char* card, const char* name, int32_t* r_status);
char* XJClassicGetFieldByNumber(const char* card, int number, int32_t* r_status);
char* XJClassicGetFieldById(const char* card, long id, int32_t* r_status);
void XJClassicSetFieldByName(const char* card, const char* name, const char* text,
                             int32_t* r_status);
void XJClassicSetFieldByNumber(const char* card, int number, const char* text, int32_t* r_status);
void XJClassicSetFieldById(const char* card, long id, const char* text, int32_t* r_status);
void XJClassicRedrawImageByName(const char* card, const char* name, int32_t* r_status);
void XJClassicRedrawImageByNumber(const char* card, int number, int32_t* r_status);
void XJClassicRedrawImageById(const char* card, long id, int32_t* r_status);
void XJClassicRedrawImageByChunk(const char* chunk, int32_t* r_status);
char* XJClassicGetVariable(const char* name, int32_t* r_status);
void XJClassicSetVariable(const char* name, const char* value, int32_t* r_status);
void XJClassicGetVariableElement(const char* name, const char* key, XJClassicTextRecord* r_record,
                                 int32_t* r_status);
void XJClassicSetVariableElement(const char* name, const char* key,
                                 const XJClassicTextRecord* record, int32_t* r_status);
void XJClassicGetArray(const char* name, uint32_t* x_count, XJClassicTextRecord* texts, char** keys,
                       int32_t* r_status);
void XJClassicSetArray(const char* name, uint32_t count, XJClassicTextRecord* texts, char** keys,
                       int32_t* r_status);
int32_t XJClassicMayUseFiles(const char* path);
int32_t XJClassicMayUseHost(const char* host);
int32_t XJClassicMayUseLibrary(const char* path);

#ifdef __cplusplus
}
#endif

#endif
