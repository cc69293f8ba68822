/* A test external of the old form. With ZQ_OLD_FORM 1 it also describes itself in the new form
 * (which wins); with 2 it gives no free function (and must be refused). */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#define ZQ_EXPORT __declspec(dllexport)
#else
#define ZQ_EXPORT __attribute__((visibility("default")))
#endif

/* Table entries are called through this one shape. What the three pointers mean depends on the
   entry, unused ones are passed as NULL, and the outcome comes back through r_status, where the
   handlers below take 0 as success. */
typedef void* (*Callback)(void* first, void* second, void* third, int32_t* r_status);
typedef void (*FreeFunction)(void* block);
typedef void (*Handler)(char** arguments, int32_t count, char** r_result, int32_t* r_pass,
                        int32_t* r_error);
typedef int32_t (*SecurityQuestion)(const char* subject);

/* One line of the table given to the engine. The end is marked by a row with empty strings and a
   null handler, so new rows must go before it. */
typedef struct Row {
    const char* name;
    const char* kind;
    void* unused_2;
    Handler handler;
    void* unused_4;
} Row;

/* The text goes with its length, so readers here print it with a precision and do not count on a
   NUL. */
typedef struct TextRecord {
    char* chars;
    uint32_t length;
} TextRecord;

/* Used in both directions: Fill passes three texts in, while Array passes room for results and
   reads count again after the call. The arrays belong to the caller. */
typedef struct ArrayRecord {
    uint32_t count;
    TextRecord* texts;
    char** keys;
} ArrayRecord;

/* Set by getXtable. The handlers index it without a check, so getXtable must have run before any
   handler that uses an entry. */
static const Callback* s_callbacks = NULL;
/* For blocks that the engine's entries return. Blocks made by Copy go the other way and are
   released through OwnFree. */
static FreeFunction s_engine_free = NULL;
static int s_version = 0;
/* Each answer stays -1 until configureSecurity has asked its question, so Facts shows whether that
   call took place. */
static int32_t s_secure[6] = {-1, -1, -1, -1, -1, -1};

/* The block comes from this library's malloc and so pairs with OwnFree. When malloc fails the
   result is NULL. */
static char* Copy(const char* text) {
    char* copy = malloc(strlen(text) + 1);
    if (copy != NULL) strcpy(copy, text);
    return copy;
}

/* Hands over a fresh copy, so a caller may pass a literal or a stack buffer, or free an engine
   block right afterwards. A NULL text gives no result. Both flags are cleared, so a handler that
   wants one set must do so after this call. */
static void Answer(char** r_result, int32_t* r_pass, int32_t* r_error, const char* text) {
    *r_result = text != NULL ? Copy(text) : NULL;
    *r_pass = 0;
    *r_error = 0;
}

static void Native(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    (void)argv;
    (void)argc;
    Answer(r_result, r_pass, r_error, "native");
}

static void Utf8(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    (void)argv;
    (void)argc;
    /* The last two bytes are one character in UTF-8, which shows whether the result is decoded as
       UTF-8 or byte by byte. */
    Answer(r_result, r_pass, r_error, "utf8 \xC3\xA9");
}

/* zqOldJoin(...): the arguments joined with "+", as they arrived. */
static void Join(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    /* Must start empty because strncat looks for the end of what is already there. */
    char text[512] = "";
    for (int32_t i = 0; i < argc; ++i) {
        /* strncat's limit leaves out the NUL it adds, hence the extra 1. With "a" and "b" the text
           grows to "a", "a+" and "a+b"; a longer join is cut at 511 bytes. */
        if (i != 0) strncat(text, "+", sizeof text - strlen(text) - 1);
        strncat(text, argv[i], sizeof text - strlen(text) - 1);
    }
    Answer(r_result, r_pass, r_error, text);
}

/* Sets a result, the pass flag and the error flag together. It writes them itself because Answer
   would clear the flags. */
static void Both(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    (void)argv;
    (void)argc;
    *r_result = Copy("both");
    *r_pass = 1;
    *r_error = 1;
}

/* Neither a result nor a flag: this differs from Pass only in r_pass staying 0. */
static void Nothing(char** argv, int32_t argc, char** r_result, int32_t* r_pass,
                    int32_t* r_error) {
    (void)argv;
    (void)argc;
    Answer(r_result, r_pass, r_error, NULL);
}

static void Pass(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    (void)argv;
    (void)argc;
    /* Must come before the flag is set, since Answer writes 0 to it. */
    Answer(r_result, r_pass, r_error, NULL);
    *r_pass = 1;
}

/* zqOldArray name: "count with 0:count with 2:the two keys" through entry 21. */
static void Array(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    /* A count of 0 with null arrays offers no room, so the first call can report only a count. */
    ArrayRecord record = {0, NULL, NULL};
    int32_t status = 0;
    char text[256];
    char* keys[2] = {NULL, NULL};
    TextRecord texts[2];
    uint32_t all = 0;
    if (argc < 1) return Answer(r_result, r_pass, r_error, "no name");
    s_callbacks[21](argv[0], NULL, &record, &status);
    /* Kept aside because the same record is reused, and its count overwritten, for the second
       call. */
    all = record.count;
    record.count = 2;
    /* Both arrays have two slots, matching the count of 2 just set. A larger count would let the
       entry write past them. */
    record.texts = texts;
    record.keys = keys;
    s_callbacks[21](argv[0], NULL, &record, &status);
    /* The array's own order is not the test's: the two come sorted. */
    if (record.count == 2 && strcmp(keys[0], keys[1]) > 0) {
        /* Key and text are swapped together so that each text stays with its key. */
        char* key = keys[0];
        TextRecord element = texts[0];
        keys[0] = keys[1];
        texts[0] = texts[1];
        keys[1] = key;
        texts[1] = element;
    }
    /* Each text is printed by its length. A null key marks a slot that was not filled; its text
       record is uninitialized, so it must not be read. Counts of 3 and 2 with 1 under a and 2
       under b give "3:2:a=1,b=2". */
    snprintf(text, sizeof text, "%u:%u:%s=%.*s,%s=%.*s", all, record.count,
             keys[0] != NULL ? keys[0] : "", keys[0] != NULL ? (int)texts[0].length : 0,
             keys[0] != NULL ? texts[0].chars : "", keys[1] != NULL ? keys[1] : "",
             keys[1] != NULL ? (int)texts[1].length : 0, keys[1] != NULL ? texts[1].chars : "");
    Answer(r_result, r_pass, r_error, status == 0 ? text : "failed");
}

/* zqOldFill name: the variable becomes the array 1 a, 2 b, 3 c through entry 22. */
static void Fill(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    TextRecord texts[3] = {{"a", 1}, {"b", 1}, {"c", 1}};
    /* No keys are given, only three texts with their lengths. */
    ArrayRecord record = {3, texts, NULL};
    /* Starts as a failure, so a missing argument answers "failed" without a call. */
    int32_t status = 1;
    if (argc >= 1) s_callbacks[22](argv[0], NULL, &record, &status);
    Answer(r_result, r_pass, r_error, status == 0 ? "filled" : "failed");
}

/* zqOldFacts(): the version set, the six security answers and entry 54's status. */
static void Facts(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    char text[128];
    void* handle = NULL;
    int32_t status = 0;
    (void)argv;
    (void)argc;
    /* Only the third pointer is passed, as a place for a handle. The handle is not used; the
       status is what gets reported. */
    s_callbacks[54](NULL, NULL, &handle, &status);
    /* A version of 2, six answers of 1 and a status of 0 would read "2:111111:0". */
    snprintf(text, sizeof text, "%d:%d%d%d%d%d%d:%d", s_version, s_secure[0], s_secure[1],
             s_secure[2], s_secure[3], s_secure[4], s_secure[5], status);
    Answer(r_result, r_pass, r_error, text);
}

/* zqOldEval(expression): entry 5. */
static void Eval(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    int32_t status = 0;
    /* Without an argument the entry is not called and value stays NULL, which leads to "failed"
       below. */
    char* value = argc >= 1 ? s_callbacks[5](argv[0], NULL, NULL, &status) : NULL;
    Answer(r_result, r_pass, r_error, status == 0 && value != NULL ? value : "failed");
    /* The block is the engine's, so it goes back through the engine's free function, and only
       after Answer has copied it. */
    if (value != NULL) s_engine_free(value);
}

/* zqOldGlobal name, value: entry 7 then entry 6. */
static void Global(char** argv, int32_t argc, char** r_result, int32_t* r_pass,
                   int32_t* r_error) {
    int32_t status = 0;
    char* value = NULL;
    if (argc < 2) return Answer(r_result, r_pass, r_error, "no name");
    s_callbacks[7](argv[0], argv[1], NULL, &status);
    /* Reads the global back only when setting it succeeded. Otherwise value stays NULL and there
       is nothing to free. */
    if (status == 0) value = s_callbacks[6](argv[0], NULL, NULL, &status);
    Answer(r_result, r_pass, r_error, status == 0 && value != NULL ? value : "failed");
    if (value != NULL) s_engine_free(value);
}

/* zqOldVar name: entry 17 reads it, entry 18 appends "!" and entry 19 reads it again. */
static void Var(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    int32_t status = 0;
    char text[256];
    char* value = NULL;
    TextRecord record = {NULL, 0};
    if (argc < 1) return Answer(r_result, r_pass, r_error, "no name");
    value = s_callbacks[17](argv[0], NULL, NULL, &status);
    if (status != 0 || value == NULL) return Answer(r_result, r_pass, r_error, "failed");
    /* The new text is built in a local buffer first, because value may not be used once it is
       freed on the next line. */
    snprintf(text, sizeof text, "%s!", value);
    s_engine_free(value);
    s_callbacks[18](argv[0], text, NULL, &status);
    /* A failed write skips the second read. The record then keeps its NULL and 0, which the next
       line turns into an empty text. */
    if (status == 0) s_callbacks[19](argv[0], "", &record, &status);
    snprintf(text, sizeof text, "%.*s", (int)record.length, record.chars != NULL ? record.chars : "");
    Answer(r_result, r_pass, r_error, status == 0 ? text : "failed");
}

/* zqOldSend script: entry 3 runs it in the current card; "status N". */
static void Send(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    /* The value -1 survives when no argument was given, so "status -1" tells that case from a
       status of 0. */
    int32_t status = -1;
    char text[32];
    if (argc >= 1) s_callbacks[3](argv[0], NULL, NULL, &status);
    snprintf(text, sizeof text, "status %d", status);
    Answer(r_result, r_pass, r_error, text);
}

/* zqOldField name, text: entry 11 sets the field's text, entry 8 reads it back; "status N" when
 * either fails. */
static void Field(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    int32_t status = -1;
    char text[64];
    char* value = NULL;
    if (argc < 2) return Answer(r_result, r_pass, r_error, "no name");
    s_callbacks[11](argv[0], "", argv[1], &status);
    /* Reading back depends on the write. If either leaves a non-zero status, the answer is that
       status instead of the field's text. */
    if (status == 0) value = s_callbacks[8](argv[0], "", NULL, &status);
    snprintf(text, sizeof text, "status %d", status);
    Answer(r_result, r_pass, r_error, status == 0 && value != NULL ? value : text);
    if (value != NULL) s_engine_free(value);
}

static int s_idle_calls = 0;

/* Takes no arguments and only counts, so a test can compare zqtest_idle_calls before and after. */
static void Idle(void) {
    s_idle_calls += 1;
}

/* How often the engine called the idle function given to entry 0. */
ZQ_EXPORT int zqtest_idle_calls(void) {
    return s_idle_calls;
}

/* zqOldEntry entry, window, x, y, width, height: calls entry 0 (with the idle function above),
 * 1, 26 or 27 (the window a decimal handle, the rectangle rewritten in place);
 * "status:x,y,width,height". */
static void Entry(char** argv, int32_t argc, char** r_result, int32_t* r_pass, int32_t* r_error) {
    int32_t status = -1;
    int32_t rectangle[4] = {0, 0, 0, 0};
    void (*idle)(void) = Idle;
    void* function = NULL;
    void* window = NULL;
    char text[96];
    /* With no arguments the entry is -1, which matches none of the tests below, so nothing is
       called and the status stays -1. */
    int entry = argc >= 1 ? atoi(argv[0]) : -1;
    if (argc >= 2) window = (void*)(uintptr_t)strtoull(argv[1], NULL, 10);
    /* Arguments 2 to 5 become x, y, width and height, and missing ones stay 0. For example "26 5
       10 20" gives the rectangle 10,20,0,0 for window 5. */
    for (int32_t i = 0; i < 4 && i + 2 < argc; ++i)
        rectangle[i] = (int32_t)strtol(argv[i + 2], NULL, 10);
    /* A function handed over as a data pointer, as the table's entries take it. */
    memcpy(&function, &idle, sizeof function);
    if (entry == 0) s_callbacks[0](function, NULL, NULL, &status);
    if (entry == 1) s_callbacks[1](NULL, NULL, NULL, &status);
    /* The same four numbers serve as input and output, so the text below shows the rectangle as
       the entry left it. */
    if (entry == 26 || entry == 27) s_callbacks[entry](window, rectangle, NULL, &status);
    snprintf(text, sizeof text, "%d:%d,%d,%d,%d", status, rectangle[0], rectangle[1],
             rectangle[2], rectangle[3]);
    Answer(r_result, r_pass, r_error, text);
}

/* zqOldFieldEntry entry, which, selector[, text]: entries 8-10 and 32-34 read the field's
 * text, 11-13 and 35-37 set it; "status:text". */
static void FieldEntry(char** argv, int32_t argc, char** r_result, int32_t* r_pass,
                       int32_t* r_error) {
    int32_t status = -1;
    char text[256];
    char* value = NULL;
    /* Entry, which and selector are all required. With fewer, -1 falls in none of the ranges and
       no entry is called. */
    int entry = argc >= 3 ? atoi(argv[0]) : -1;
    int reads = (entry >= 8 && entry <= 10) || (entry >= 32 && entry <= 34);
    int sets = (entry >= 11 && entry <= 13) || (entry >= 35 && entry <= 37);
    if (reads) value = s_callbacks[entry](argv[1], argv[2], NULL, &status);
    /* Setting without a fourth argument stores an empty text. value stays NULL here, so the answer
       ends after the colon. */
    if (sets) s_callbacks[entry](argv[1], argv[2], argc >= 4 ? argv[3] : "", &status);
    /* Copies value into text before the free below; text holds at most 255 bytes. */
    snprintf(text, sizeof text, "%d:%s", status, value != NULL ? value : "");
    if (value != NULL) s_engine_free(value);
    Answer(r_result, r_pass, r_error, text);
}

/* The name zqOld appears twice, with kinds that differ only in letter case, and leads to Native or
   Utf8. The table is static, so the pointer given out by getXtable stays valid while the library
   is loaded. */
static const Row kRows[] = {
    {"zqOld", "C", NULL, Native, NULL},
    {"zqOld", "c", NULL, Utf8, NULL},
    {"zqOldJoin", "F", NULL, Join, NULL},
    {"zqOldBoth", "C", NULL, Both, NULL},
    {"zqOldNothing", "C", NULL, Nothing, NULL},
    {"zqOldPass", "C", NULL, Pass, NULL},
    {"zqOldArray", "C", NULL, Array, NULL},
    {"zqOldFill", "C", NULL, Fill, NULL},
    {"zqOldFacts", "F", NULL, Facts, NULL},
    {"zqOldEval", "F", NULL, Eval, NULL},
    {"zqOldGlobal", "C", NULL, Global, NULL},
    {"zqOldVar", "C", NULL, Var, NULL},
    {"zqOldSend", "C", NULL, Send, NULL},
    {"zqOldField", "C", NULL, Field, NULL},
    {"zqOldEntry", "F", NULL, Entry, NULL},
    {"zqOldFieldEntry", "F", NULL, FieldEntry, NULL},
    {"", "", NULL, NULL, NULL},
};

/* Wraps this library's own free, so a block is released by the same C runtime that Copy allocated
   it from. */
static void OwnFree(void* block) {
    free(block);
}

ZQ_EXPORT void setExternalInterfaceVersion(int32_t version) {
    s_version = version;
}

/* The exchange between the two sides: the engine's entries and free function are stored for the
   handlers, and this library's name, rows and free function are returned. */
ZQ_EXPORT void getXtable(const Callback* callbacks, FreeFunction engine_free, const char** r_name,
                         const Row** r_table, FreeFunction* r_free) {
    s_callbacks = callbacks;
    s_engine_free = engine_free;
    *r_name = "old";
    *r_table = kRows;
#if ZQ_OLD_FORM == 2
    *r_free = NULL;
#else
    *r_free = OwnFree;
#endif
}

/* Calls six questions in order and stores each answer at the same index. Questions 1 and 4 are
   asked about a host name and the others about a path, so the array must hold at least six
   functions. */
ZQ_EXPORT void configureSecurity(const SecurityQuestion* questions) {
    for (int i = 0; i < 6; ++i)
        s_secure[i] = questions[i](i == 1 || i == 4 ? "example.com" : "/tmp");
}

/* Nothing to release: the state is static, and no allocated block is kept between calls. */
ZQ_EXPORT void shutdownXtable(void) {
}

#if ZQ_OLD_FORM == 1
#include "engine/vm/external_interface.h"

/* Leaves the result untouched, while Native answers "native". That difference shows which form of
   zqOld was chosen. */
static bool NewForm(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    (void)argv;
    (void)argc;
    (void)result;
    return true;
}

static const QVExternalHandler kNewRows[] = {
    {kQVExternalHandlerCommand, "zqOld", NewForm},
    {kQVExternalHandlerEnd, NULL, NULL},
};
static const QVExternalInfo kInfo = {1, "both", kNewRows};

ZQ_EXPORT const QVExternalInfo* QVExternalDescribe(void) {
    return &kInfo;
}
#endif
