// The classic entry points and the wrappers over the engine's numbered entries.
#include "externals/sdk/classic/xj_classic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What getXtable and configureSecurity were given; null until then.
const XJClassicEntry* s_operations = nullptr;
XJClassicFree s_delete = nullptr;
const XJClassicSecurityQuestion* s_security = nullptr;

// These values are indices into the table given to getXtable, so they must keep the engine's
// numbering: kGetFieldByName makes Call run s_operations[8].
enum : int {
    kSendToCard = 3,
    kEvaluate = 5,
    kGetGlobal = 6,
    kSetGlobal = 7,
    kGetFieldByName = 8,
    kGetFieldByNumber = 9,
    kGetFieldById = 10,
    kSetFieldByName = 11,
    kSetFieldByNumber = 12,
    kSetFieldById = 13,
    kRedrawImageByName = 14,
    kRedrawImageByNumber = 15,
    kRedrawImageById = 16,
    kGetVariable = 17,
    kSetVariable = 18,
    kGetVariableElement = 19,
    kSetVariableElement = 20,
    kGetArray = 21,
    kSetArray = 22,
};

// The engine's entries take their texts as untyped, writable pointers; they do not write them.
void* Arg(const char* text) {
    return const_cast<char*>(text);
}

// A missing table or a null entry gives status 1 and a null result, with nothing called. Otherwise
// r_status goes to the entry as it came. A result still belongs to the engine, so each wrapper
// hands it on to Take or Drop.
void* Call(int entry, void* first, void* second, void* third, int32_t* r_status) {
    if (s_operations == nullptr || s_operations[entry] == nullptr) {
        if (r_status != nullptr) *r_status = 1;
        return nullptr;
    }
    return s_operations[entry](first, second, third, r_status);
}

// The engine's text becomes the caller's own copy; the engine's is freed with its function.
char* Take(void* text) {
    // Null stays null, so a wrapper's null means that no text came back or that the copy could not
    // be made.
    if (text == nullptr) return nullptr;
    char* copy = XJClassicCopy(static_cast<const char*>(text));
    // Freed only once the copy has been read from it, and also when that copy failed.
    if (s_delete != nullptr) s_delete(text);
    return copy;
}

// For entries whose answer the wrapper does not pass on: a text that comes back anyway still has
// to be freed.
void Drop(void* text) {
    if (text != nullptr && s_delete != nullptr) s_delete(text);
}

// Room for any 64-bit value: -9223372036854775808 is 20 characters, 21 bytes with the zero.
struct Number {
    char text[24];
};

// Returned by value, so no heap is needed. The caller must keep it in a named local across Call,
// because the entry receives a pointer into it.
Number Format(int number) {
    Number formatted;
    std::snprintf(formatted.text, sizeof formatted.text, "%d", number);
    return formatted;
}

Number Format(long id) {
    Number formatted;
    std::snprintf(formatted.text, sizeof formatted.text, "%ld", id);
    return formatted;
}

// The index picks the question: 0 for files, 1 for hosts, 2 for libraries. Without a table, or
// with a null slot, the answer is 1.
int32_t Ask(int entry, const char* subject) {
    if (s_security == nullptr || s_security[entry] == nullptr) return 1;
    return s_security[entry](subject);
}

// Stands in this library so that blocks from XJClassicCopy's malloc go back to the same C
// library's heap, even if the engine is linked with another.
void LibraryFree(void* block) {
    std::free(block);
}

}  // namespace

extern "C" {

void getXtable(const XJClassicEntry* entries, XJClassicFree engine_free, const char** r_name,
               const XJClassicHandlerRow** r_table, XJClassicFree* r_free) {
    // Stored before prepare runs, so prepare can already use the wrappers. Only the pointer is
    // kept, so the engine's table must outlive every call made through it.
    s_operations = entries;
    s_delete = engine_free;
    *r_name = kXJClassicExternal.name;
    *r_table = kXJClassicExternal.rows;
    // The engine refuses an external that gives no free function.
    bool ready = kXJClassicExternal.prepare == nullptr || kXJClassicExternal.prepare() != 0;
    *r_free = ready ? LibraryFree : nullptr;
}

// Keeps the pointer, not a copy, so the table must stay valid while questions are asked. Passing
// null brings back Ask's answer of 1.
void configureSecurity(const XJClassicSecurityQuestion* questions) {
    s_security = questions;
}

// The text must not be null. The ending zero is copied too, so "abc" takes 4 bytes and an empty
// text takes 1.
char* XJClassicCopy(const char* text) {
    size_t length = std::strlen(text);
    auto copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

void XJClassicSendToCard(const char* message, int32_t* r_status) {
    Drop(Call(kSendToCard, Arg(message), nullptr, nullptr, r_status));
}

// The returned text is the caller's own heap block: free it with the C library's free or give it
// to the engine as a handler's result.
char* XJClassicEvaluate(const char* expression, int32_t* r_status) {
    return Take(Call(kEvaluate, Arg(expression), nullptr, nullptr, r_status));
}

char* XJClassicGetGlobal(const char* name, int32_t* r_status) {
    return Take(Call(kGetGlobal, Arg(name), nullptr, nullptr, r_status));
}

void XJClassicSetGlobal(const char* name, const char* value, int32_t* r_status) {
    Drop(Call(kSetGlobal, Arg(name), Arg(value), nullptr, r_status));
}

// The entry takes the name first and the card second, the reverse of this function's parameters.
char* XJClassicGetFieldByName(const char* card, const char* name, int32_t* r_status) {
    return Take(Call(kGetFieldByName, Arg(name), Arg(card), nullptr, r_status));
}

// Numbers travel as decimal text, so 12 reaches the entry as "12".
char* XJClassicGetFieldByNumber(const char* card, int number, int32_t* r_status) {
    Number text = Format(number);
    return Take(Call(kGetFieldByNumber, text.text, Arg(card), nullptr, r_status));
}

char* XJClassicGetFieldById(const char* card, long id, int32_t* r_status) {
    Number text = Format(id);
    return Take(Call(kGetFieldById, text.text, Arg(card), nullptr, r_status));
}

void XJClassicSetFieldByName(const char* card, const char* name, const char* text,
                             int32_t* r_status) {
    Drop(Call(kSetFieldByName, Arg(name), Arg(card), Arg(text), r_status));
}

void XJClassicSetFieldByNumber(const char* card, int number, const char* text, int32_t* r_status) {
    Number formatted = Format(number);
    Drop(Call(kSetFieldByNumber, formatted.text, Arg(card), Arg(text), r_status));
}

void XJClassicSetFieldById(const char* card, long id, const char* text, int32_t* r_status) {
    Number formatted = Format(id);
    Drop(Call(kSetFieldById, formatted.text, Arg(card), Arg(text), r_status));
}

void XJClassicRedrawImageByName(const char* card, const char* name, int32_t* r_status) {
    Drop(Call(kRedrawImageByName, Arg(name), Arg(card), nullptr, r_status));
}

void XJClassicRedrawImageByNumber(const char* card, int number, int32_t* r_status) {
    Number text = Format(number);
    Drop(Call(kRedrawImageByNumber, text.text, Arg(card), nullptr, r_status));
}

// A non-negative id formats to a text that begins with a digit, which is what makes entry 16 read
// it as an id.
void XJClassicRedrawImageById(const char* card, long id, int32_t* r_status) {
    Number text = Format(id);
    Drop(Call(kRedrawImageById, text.text, Arg(card), nullptr, r_status));
}

// Entry 16 takes a text that does not begin with a digit as an image chunk.
void XJClassicRedrawImageByChunk(const char* chunk, int32_t* r_status) {
    // The chunk must not begin with a digit, or the entry would read it as an id.
    Drop(Call(kRedrawImageById, Arg(chunk), Arg("false"), nullptr, r_status));
}

char* XJClassicGetVariable(const char* name, int32_t* r_status) {
    return Take(Call(kGetVariable, Arg(name), nullptr, nullptr, r_status));
}

void XJClassicSetVariable(const char* name, const char* value, int32_t* r_status) {
    Drop(Call(kSetVariable, Arg(name), Arg(value), nullptr, r_status));
}

// The answer comes back through r_record, which the entry gets as its third argument; the returned
// pointer is only dropped.
void XJClassicGetVariableElement(const char* name, const char* key, XJClassicTextRecord* r_record,
                                 int32_t* r_status) {
    Drop(Call(kGetVariableElement, Arg(name), Arg(key), r_record, r_status));
}

void XJClassicSetVariableElement(const char* name, const char* key,
                                 const XJClassicTextRecord* record, int32_t* r_status) {
    Drop(Call(kSetVariableElement, Arg(name), Arg(key), const_cast<XJClassicTextRecord*>(record),
              r_status));
}

// The caller's count goes in with the record and is replaced by the engine's only on status 0;
// after a failure it stands unchanged. Since the status is read back here, r_status must not be
// null.
void XJClassicGetArray(const char* name, uint32_t* x_count, XJClassicTextRecord* texts, char** keys,
                       int32_t* r_status) {
    XJClassicArrayRecord record = {*x_count, texts, keys};
    Drop(Call(kGetArray, Arg(name), nullptr, &record, r_status));
    if (*r_status == 0) *x_count = record.count;
}

void XJClassicSetArray(const char* name, uint32_t count, XJClassicTextRecord* texts, char** keys,
                       int32_t* r_status) {
    // The record lives on the stack for this one call and only points at the caller's arrays,
    // which must both hold count elements.
    XJClassicArrayRecord record = {count, texts, keys};
    Drop(Call(kSetArray, Arg(name), nullptr, &record, r_status));
}

int32_t XJClassicMayUseFiles(const char* path) {
    return Ask(0, path);
}

int32_t XJClassicMayUseHost(const char* host) {
    return Ask(1, host);
}

int32_t XJClassicMayUseLibrary(const char* path) {
    return Ask(2, path);
}

}  // extern "C"
