/* A classic external over the support layer's classic wrappers: each handler calls one wrapper
 * with its arguments and answers "STATUS:TEXT". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "externals/sdk/classic/xj_classic.h"

/* Lets a script call the classic wrappers one at a time by name and see both the status and the
   text each gives back. Classic picks the wrapper from its first argument, turns the remaining
   text arguments into the types that wrapper takes, and gathers its output either in an allocated
   text or in a local buffer. Answer then joins status and output into one new allocation that is
   left to the caller, and clears the pass and error flags whatever the status was. The handler
   table at the end is what makes Classic reachable. */
static void Answer(char** r_result, int32_t* r_pass, int32_t* r_error, int32_t status,
                   const char* text) {
    /* The longest status, "-2147483648:", takes 12 characters and a NUL, so 16 bytes are enough. */
    char head[16];
    snprintf(head, sizeof head, "%d:", (int)status);
    *r_result = malloc(strlen(head) + strlen(text != NULL ? text : "") + 1);
    /* If the allocation fails the result stays NULL, and the flags are still set below. */
    if (*r_result != NULL) {
        strcpy(*r_result, head);
        strcat(*r_result, text != NULL ? text : "");
    }
    *r_pass = 0;
    *r_error = 0;
}

/* A missing argument reads as "", so the string functions in Classic have something to work on and
   atoi gives 0 for it. */
static const char* Arg(char** argv, int32_t argc, int32_t index) {
    return index < argc ? argv[index] : "";
}

/* zqClassic(wrapper, arguments...): the wrapper named without its prefix. */
static void Classic(char** argv, int32_t argc, char** r_result, int32_t* r_pass,
                    int32_t* r_error) {
    const char* which = Arg(argv, argc, 0);
    const char* a = Arg(argv, argc, 1);
    const char* b = Arg(argv, argc, 2);
    const char* c = Arg(argv, argc, 3);
    /* A name that matches no wrapper leaves this untouched, and the answer is "-1:". */
    int32_t status = -1;
    char* text = NULL;
    char buffer[512] = "";
    /* The tests are not chained with else, but the names all differ, so at most one of them runs.
       Case matters. */
    if (strcmp(which, "SendToCard") == 0) XJClassicSendToCard(a, &status);
    if (strcmp(which, "Evaluate") == 0) text = XJClassicEvaluate(a, &status);
    if (strcmp(which, "GetGlobal") == 0) text = XJClassicGetGlobal(a, &status);
    if (strcmp(which, "SetGlobal") == 0) XJClassicSetGlobal(a, b, &status);
    if (strcmp(which, "GetFieldByName") == 0) text = XJClassicGetFieldByName(a, b, &status);
    if (strcmp(which, "GetFieldByNumber") == 0)
        text = XJClassicGetFieldByNumber(a, atoi(b), &status);
    if (strcmp(which, "GetFieldById") == 0) text = XJClassicGetFieldById(a, atol(b), &status);
    if (strcmp(which, "SetFieldByName") == 0) XJClassicSetFieldByName(a, b, c, &status);
    if (strcmp(which, "SetFieldByNumber") == 0) XJClassicSetFieldByNumber(a, atoi(b), c, &status);
    if (strcmp(which, "SetFieldById") == 0) XJClassicSetFieldById(a, atol(b), c, &status);
    if (strcmp(which, "RedrawImageByName") == 0) XJClassicRedrawImageByName(a, b, &status);
    if (strcmp(which, "RedrawImageByNumber") == 0)
        XJClassicRedrawImageByNumber(a, atoi(b), &status);
    if (strcmp(which, "RedrawImageById") == 0) XJClassicRedrawImageById(a, atol(b), &status);
    if (strcmp(which, "RedrawImageByChunk") == 0) XJClassicRedrawImageByChunk(a, &status);
    if (strcmp(which, "GetVariable") == 0) text = XJClassicGetVariable(a, &status);
    if (strcmp(which, "SetVariable") == 0) XJClassicSetVariable(a, b, &status);
    if (strcmp(which, "GetVariableElement") == 0) {
        /* Starts empty, so a call that fills in nothing prints as empty text. */
        XJClassicTextRecord record = {NULL, 0};
        XJClassicGetVariableElement(a, b, &record, &status);
        /* The length limits the print, so the characters need no NUL at their end. Text beyond 511
           bytes is cut. */
        snprintf(buffer, sizeof buffer, "%.*s", (int)record.length,
                 record.chars != NULL ? record.chars : "");
    }
    if (strcmp(which, "SetVariableElement") == 0) {
        /* The record borrows the argument's bytes without copying them; the cast only drops const
           to fit the field. */
        XJClassicTextRecord record = {(char*)c, (uint32_t)strlen(c)};
        XJClassicSetVariableElement(a, b, &record, &status);
    }
    /* GetArray name, asked: the count asked for (the count in and out), then the elements
     * sorted by key as "count|key=text,...". */
    if (strcmp(which, "GetArray") == 0) {
        XJClassicTextRecord texts[4];
        char* keys[4] = {NULL, NULL, NULL, NULL};
        uint32_t count = (uint32_t)atoi(b);
        /* Keeps the request within the four slots. A negative number is caught too: "-1" becomes
           4294967295 and then 4. */
        if (count > 4) count = 4;
        /* Asking for 0 passes no arrays, so only the count comes back. */
        XJClassicGetArray(a, &count, count != 0 ? texts : NULL, count != 0 ? keys : NULL,
                          &status);
        snprintf(buffer, sizeof buffer, "%u", count);
        /* The count may come back larger than 4, hence the second limit. With no keys filled in,
           the loop is skipped and the answer is the count alone. */
        for (uint32_t i = 0; i < count && i < 4 && keys[0] != NULL; ++i) {
            /* A selection sort that moves each key together with its text and prints a pair once
               it is in place. Elements b=2 and a=1 give "2|a=1,b=2". Keys compare as text, so "10"
               comes before "2". */
            uint32_t least = i;
            for (uint32_t j = i + 1; j < count && j < 4; ++j)
                if (strcmp(keys[j], keys[least]) < 0) least = j;
            char* key = keys[i];
            XJClassicTextRecord element = texts[i];
            keys[i] = keys[least];
            texts[i] = texts[least];
            keys[least] = key;
            texts[least] = element;
            size_t used = strlen(buffer);
            /* The space left shrinks with what is already written, so long elements are cut at the
               end of the buffer instead of running past it. */
            snprintf(buffer + used, sizeof buffer - used, "%s%s=%.*s", i == 0 ? "|" : ",",
                     keys[i], (int)texts[i].length, texts[i].chars);
        }
    }
    /* SetArray name, texts...: the arguments after the name become elements 1 to n. */
    if (strcmp(which, "SetArray") == 0) {
        XJClassicTextRecord texts[8];
        uint32_t count = 0;
        /* Starts at 2 because the wrapper's name and the array's name come first. Arguments after
           the eighth text are left out. */
        for (int32_t i = 2; i < argc && count < 8; ++i, ++count) {
            texts[count].chars = argv[i];
            texts[count].length = (uint32_t)strlen(argv[i]);
        }
        XJClassicSetArray(a, count, texts, NULL, &status);
    }
    if (strcmp(which, "MayUse") == 0) {
        snprintf(buffer, sizeof buffer, "%d%d%d", (int)XJClassicMayUseFiles("/tmp"),
                 (int)XJClassicMayUseHost("example.com"),
                 (int)XJClassicMayUseLibrary("/tmp/x"));
        /* These three wrappers report through their return values and set no status, so it is set
           here; the answer looks like "0:101". */
        status = 0;
    }
    /* A wrapper's text wins over the buffer, which is still "" for wrappers that only set a
       status. Answer copies the text, so it can be freed right after, and freeing NULL does
       nothing. */
    Answer(r_result, r_pass, r_error, status, text != NULL ? text : buffer);
    free(text);
}

/* The row with empty names and no handler closes the table, which carries no count. */
static const XJClassicHandlerRow kRows[] = {
    {"zqClassic", "F", NULL, Classic, NULL},
    {"", "", NULL, NULL, NULL},
};

/* The only name in this file visible to the linker; everything else is static and reached through
   it. */
const XJClassicExternal kXJClassicExternal = {"classic", kRows, NULL};
