// Externals of the old form, libraries exporting "getXtable": handlers over zero-terminated
// strings, and the callbacks and security questions the engine hands them.
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/platform/display.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/parameter.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/vm/external_forms.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Runs libraries of C handlers that take and return zero-terminated strings. Prepare swaps the
// callback table for the library's handler table, and ListHandlers and Handle work from that
// table, so Prepare has to succeed first. Handle turns each parameter into a malloc string, runs
// the handler, and turns its answer into the result variable or an entry in the error list. A
// running handler can call back through the table, and the callbacks find the running context and
// the engine host through globals. Strings lent for the length of a call are recorded through
// s_call_blocks, which Handle sets and restores.
constexpr uint32_t kExecErrorExternalFailed = 634;

// One shape serves the whole table: three untyped arguments, of which a callback reads those it
// needs, and a status the external may leave out by passing null.
typedef void* (*Callback)(void* first, void* second, void* third, int32_t* r_status);
typedef void (*FreeFunction)(void* block);
// The argument list ends with a null after count strings. The handler sets r_result to a string
// its library's own free function can release, r_pass to let the message go on, and r_error to
// turn the result into an error's hint.
typedef void (*Handler)(char** arguments, int32_t count, char** r_result, int32_t* r_pass,
                        int32_t* r_error);
typedef int32_t (*SecurityQuestion)(const char* subject);

// One row of the library's own table, read in place, so the order and size of the fields are
// fixed, the two unused ones included. A row with an empty name ends the table; kind is read by
// its first letter.
struct Row {
    const char* name;
    const char* kind;
    void* unused_2;
    Handler handler;
    void* unused_4;
};

// Memory shared with the external, read or filled in place. The length counts bytes without the
// terminator, so a text with zero bytes inside survives, which a plain char pointer could not
// carry.
struct TextRecord {
    char* chars;
    uint32_t length;
};

// On the way into GetArray count is the room in texts and keys, on the way out the number of
// elements. Either pointer may be null when that half is not wanted; entry i of texts goes with
// entry i of keys.
struct ArrayRecord {
    uint32_t count;
    TextRecord* texts;
    char** keys;
};

// ---- Text -------------------------------------------------------------------------------------

void FreeBlock(void* block) {
    // The strings come from std::malloc in CopyChars, so this must stay std::free. The library
    // receives this function in Prepare to release the strings that callbacks return to it.
    std::free(block);
}

char* CopyChars(const char* chars, size_t length) {
    // One byte more than the length, so even an empty text gives a real block with its terminator,
    // and null is left to mean that memory ran out.
    auto block = static_cast<char*>(std::malloc(length + 1));
    if (block == nullptr) return nullptr;
    if (length != 0) std::memcpy(block, chars, length);
    block[length] = '\0';
    return block;
}

// A new malloc string of the text: UTF-8, or native (NFC first unless told not to).
char* CStringOf(QVStringRef text, bool utf8, bool normalise, uint32_t* r_length = nullptr) {
    QVAutoStringRef normal;
    // Composition is done for native text alone: an "e" followed by a separate accent becomes one
    // character before it is encoded. UTF-8 keeps the form the text has, whatever normalise says.
    if (!utf8 && normalise) {
        if (!QVStringNormalizedCopyNFC(text, normal.Out())) return nullptr;
    } else {
        normal = QVAutoStringRef::Retained(text);
    }
    QVAutoDataRef bytes;
    if (!QVStringEncode(normal, utf8 ? kQVStringEncodingUTF8 : kQVStringEncodingNative, false,
                        bytes.Out()))
        return nullptr;
    // Bytes of the encoded text, not characters, and without the terminator: a single accented
    // letter can count as 2 in UTF-8.
    if (r_length != nullptr) *r_length = QVDataGetLength(bytes);
    return CopyChars(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)),
                     QVDataGetLength(bytes));
}

bool StringOf(const char* chars, size_t length, bool utf8, QVStringRef& r_text) {
    // Null reads as the empty string in either encoding, whatever the length says. The setters
    // rely on this for a value that is not given.
    if (chars == nullptr) return QVStringCreateWithNativeChars(nullptr, 0, r_text);
    return utf8 ? QVStringCreateWithBytes(chars, length, kQVStringEncodingUTF8, false, r_text)
                : QVStringCreateWithNativeChars(chars, length, r_text);
}

// Measures up to the first zero byte, so this form is for plain C strings; the records carry their
// own length and use the form above. strlen must not be given null, hence the test.
bool StringOf(const char* chars, bool utf8, QVStringRef& r_text) {
    return StringOf(chars, chars != nullptr ? std::strlen(chars) : 0, utf8, r_text);
}

// ---- The per-call allocation list ---------------------------------------------------------

// Strings the callbacks hand out during one handler call, freed when it returns.
struct CallBlocks {
    // The list owns the blocks it records, so it is passed by address: the destructor of a copy
    // would free the same blocks a second time.
    void** blocks = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    ~CallBlocks() {
        for (uint32_t i = 0; i < count; ++i)
            std::free(blocks[i]);
        delete[] blocks;
    }
    // On false the block is not recorded and still belongs to the caller. Room starts at 8 and
    // doubles, so the ninth block moves the list to 16 places; the old list stays in use until the
    // new one exists.
    [[nodiscard]] bool Add(void* block) {
        if (count == capacity) {
            uint32_t grown_capacity = capacity == 0 ? 8 : capacity * 2;
            auto grown = new (std::nothrow) void*[grown_capacity];
            if (grown == nullptr) return false;
            for (uint32_t i = 0; i < count; ++i)
                grown[i] = blocks[i];
            delete[] blocks;
            blocks = grown;
            capacity = grown_capacity;
        }
        blocks[count++] = block;
        return true;
    }
};

// The list of the innermost running handler call, null when none runs. A handler reached from
// inside another one gets a list of its own, so the outer call's strings outlive the inner call.
CallBlocks* s_call_blocks = nullptr;

// Records a block for the end of the call; frees it (and answers none) outside one.
char* ForTheCall(char* block) {
    // The block is taken over in either case, so callers have nothing to free. A null from
    // CStringOf passes straight through, and one test covers both failures.
    if (block == nullptr) return nullptr;
    if (s_call_blocks == nullptr || !s_call_blocks->Add(block)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// ---- The callbacks ----------------------------------------------------------------------------

void* Fail(int32_t* r_status) {
    if (r_status != nullptr) *r_status = 1;
    return nullptr;
}

// Status 0 with a null answer is the normal end of a callback that has nothing to return. Null
// alone therefore does not mean failure; the status decides.
void* Succeed(int32_t* r_status, void* answer = nullptr) {
    if (r_status != nullptr) *r_status = 0;
    return answer;
}

void* SetIdleFunction(void* function, void*, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr || function == nullptr ||
        !host->SetIdleFunction(reinterpret_cast<void (*)()>(function)))
        return Fail(r_status);
    return Succeed(r_status);
}

// The table keeps the place of an entry it no longer has; a call of it does nothing.
void* Empty(void*, void*, void*, int32_t* r_status) {
    return Fail(r_status);
}

// The rectangle is four 32-bit integers {x, y, width, height}, rewritten in place.
template <bool kToScreen>
void* MapRectangle(void* window, void* rectangle, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr || rectangle == nullptr ||
        !host->MapStackRectangle(window, kToScreen, static_cast<int32_t*>(rectangle)))
        return Fail(r_status);
    return Succeed(r_status);
}

template <bool kUtf8>
void* SendCardMessage(void* script, void*, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    QVAutoStringRef text;
    if (host == nullptr || !StringOf(static_cast<const char*>(script), kUtf8, text.Out()))
        return Fail(r_status);
    // The host's status is passed on as it is instead of through Succeed, so values other than 0
    // and 1 can reach the external.
    uint32_t status = host->DoScriptInCurrentCard(text);
    if (r_status != nullptr) *r_status = int32_t(status);
    return nullptr;
}

// "true" the card layer, "false" the background, anything else either.
uint32_t LayerOf(const void* selector) {
    // The comparison is exact, so "True" gives 0, as null does.
    auto text = static_cast<const char*>(selector);
    if (text != nullptr && std::strcmp(text, "true") == 0) return 46;
    if (text != nullptr && std::strcmp(text, "false") == 0) return 45;
    return 0;
}

template <bool kUtf8, bool kById>
void* GetFieldText(void* which, void* selector, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    QVAutoStringRef name, text;
    if (host == nullptr || !StringOf(static_cast<const char*>(which), kUtf8, name.Out()) ||
        !host->GetFieldText(name, kById, LayerOf(selector), text.Out()))
        return Fail(r_status);
    // This block is not on the call's list, so the engine does not free it: the external releases
    // it with the free function it was given. The same holds for the strings that
    // EvaluateExpression, GetGlobal and GetVariable return.
    char* result = CStringOf(text, kUtf8, true);
    return result != nullptr ? Succeed(r_status, result) : Fail(r_status);
}

template <bool kUtf8, bool kById>
void* SetFieldText(void* which, void* selector, void* value, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    QVAutoStringRef name, text;
    // The tests run left to right and stop at the first that fails, so the host is asked to change
    // the field only when both texts were converted.
    if (host == nullptr || !StringOf(static_cast<const char*>(which), kUtf8, name.Out()) ||
        !StringOf(static_cast<const char*>(value), kUtf8, text.Out()) ||
        !host->SetFieldText(name, kById, LayerOf(selector), text))
        return Fail(r_status);
    return Succeed(r_status);
}

template <bool kUtf8, bool kById>
void* RedrawImage(void* which, void* selector, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    QVAutoStringRef text;
    if (host == nullptr || !StringOf(static_cast<const char*>(which), kUtf8, text.Out()) ||
        !host->RedrawImage(text, kById, LayerOf(selector)))
        return Fail(r_status);
    return Succeed(r_status);
}

// Registered again with the same function and data, an action is shared and counted.
void* AddDisplayCallback(void* function, void* data, void* r_handle, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr || function == nullptr || r_handle == nullptr) return Fail(r_status);
    // The handle is written only once the host has taken the action, and it is what
    // RemoveDisplayCallback expects back.
    void* action = host->AddRunloopAction(reinterpret_cast<void (*)(void*)>(function), data);
    if (action == nullptr) return Fail(r_status);
    *static_cast<void**>(r_handle) = action;
    return Succeed(r_status);
}

void* RemoveDisplayCallback(void* handle, void*, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr || handle == nullptr) return Fail(r_status);
    host->RemoveRunloopAction(handle);
    return Succeed(r_status);
}

void* SetIdleRate(void* milliseconds, void*, void*, int32_t* r_status) {
    // The number itself travels in the pointer argument, not the address of one: a pointer value
    // of 200 sets the rate to 200. Bits above the lowest 32 are cut off.
    gQVIdleRate = uint32_t(reinterpret_cast<uintptr_t>(milliseconds));
    return Succeed(r_status);
}

template <bool kUtf8>
void* EvaluateExpression(void* expression, void*, void*, int32_t* r_status) {
    // The expression is evaluated in the context of the handler that is running, so without one
    // the call fails.
    QVExecContext* context = gQVCurrentExecContext;
    QVAutoStringRef text;
    if (context == nullptr || !StringOf(static_cast<const char*>(expression), kUtf8, text.Out()))
        return Fail(r_status);
    QVAutoRef<QVValueRef> value;
    QVAutoStringRef answer;
    if (!context->EvalExpressionText(text, value.Out()) || context->HasError() ||
        !context->ConvertToString(value, answer.Out())) {
        // The failure is reported through the status, so it is cleared from the running context.
        // Left there, it would count against the script that called the external.
        context->IgnoreErrors();
        return Fail(r_status);
    }
    char* result = CStringOf(answer, kUtf8, false);
    return result != nullptr ? Succeed(r_status, result) : Fail(r_status);
}

// With create a missing global is made, holding the empty string; without it a missing global is a
// failure and nothing is made. GetGlobal asks without and SetGlobal with, so a read leaves no new
// variable behind.
bool GlobalNamed(const char* name, bool utf8, bool create, QVVariable*& r_variable) {
    QVAutoStringRef text;
    QVAutoRef<QVNameRef> interned;
    if (name == nullptr || !StringOf(name, utf8, text.Out()) || !QVNameCreate(text, interned.Out()))
        return false;
    if (create) return QVVariableEnsureGlobalWithValue(interned, kQVEmptyString, r_variable);
    r_variable = QVVariableFindGlobal(interned);
    return r_variable != nullptr;
}

template <bool kUtf8>
void* GetGlobal(void* name, void*, void*, int32_t* r_status) {
    QVVariable* variable = nullptr;
    if (!GlobalNamed(static_cast<const char*>(name), kUtf8, false, variable)) return Fail(r_status);
    // A fresh context does the conversion, so a global can be read when no handler is running. It
    // follows a new context's settings, not those of the calling handler.
    QVExecContext context;
    QVAutoStringRef text;
    if (!context.ConvertToString(variable->GetValueRef(), text.Out())) return Fail(r_status);
    char* result = CStringOf(text, kUtf8, true);
    return result != nullptr ? Succeed(r_status, result) : Fail(r_status);
}

template <bool kUtf8>
void* SetGlobal(void* name, void* value, void*, int32_t* r_status) {
    QVVariable* variable = nullptr;
    QVAutoStringRef text;
    if (!GlobalNamed(static_cast<const char*>(name), kUtf8, true, variable) ||
        !StringOf(static_cast<const char*>(value), kUtf8, text.Out()) || !variable->SetValue(text))
        return Fail(r_status);
    return Succeed(r_status);
}

// The container of a variable visible in the running handler, one key further for a key.
bool ContainerOf(QVExecContext& context, const char* name, const char* key, bool utf8,
                 QVContainer& r_container) {
    QVAutoStringRef text;
    QVAutoRef<QVNameRef> interned;
    if (name == nullptr || !StringOf(name, utf8, text.Out()) || !QVNameCreate(text, interned.Out()))
        return false;
    QVVariableReference* reference = nullptr;
    if (!context.FindVariableReference(interned, reference)) return false;
    // The reference belongs to this function once it is found, so it is deleted before either
    // outcome is acted on.
    bool found = reference->EvalContainer(context, r_container);
    delete reference;
    if (!found) return false;
    // An empty key means the same as none and addresses the whole variable. With the key "a" the
    // container names that one element.
    if (key == nullptr || *key == '\0') return true;
    QVAutoStringRef key_text;
    QVAutoRef<QVNameRef> key_name;
    return StringOf(key, utf8, key_text.Out()) && QVNameCreate(key_text, key_name.Out()) &&
           r_container.AppendKey(key_name);
}

template <bool kUtf8>
void* GetVariable(void* name, void*, void*, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    QVContainer container;
    QVAutoRef<QVValueRef> value;
    QVAutoStringRef text;
    if (context == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), nullptr, kUtf8, container) ||
        !container.CopyValue(*context, value.Out()) || !context->ConvertToString(value, text.Out()))
        return Fail(r_status);
    char* result = CStringOf(text, kUtf8, true);
    return result != nullptr ? Succeed(r_status, result) : Fail(r_status);
}

template <bool kUtf8>
void* SetVariable(void* name, void* value, void*, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    QVContainer container;
    QVAutoStringRef text;
    if (context == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), nullptr, kUtf8, container) ||
        !StringOf(static_cast<const char*>(value), kUtf8, text.Out()) ||
        !container.PutValue(*context, text, kQVPutModeReplace))
        return Fail(r_status);
    return Succeed(r_status);
}

// Names and keys in UTF-8 or native; texts in UTF-8 or native apart.
template <bool kUtf8Names, bool kUtf8Texts>
void* GetVariableEx(void* name, void* key, void* record, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    QVContainer container;
    QVAutoRef<QVValueRef> value;
    QVAutoStringRef text;
    if (context == nullptr || record == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), static_cast<const char*>(key),
                     kUtf8Names, container) ||
        !container.CopyValue(*context, value.Out()) || !context->ConvertToString(value, text.Out()))
        return Fail(r_status);
    // The text goes on the call's list, so the external must not free it and has to copy what it
    // wants to keep after its handler returns. The record is written last, so a failure leaves it
    // as it was.
    uint32_t length = 0;
    char* chars = ForTheCall(CStringOf(text, kUtf8Texts, true, &length));
    if (chars == nullptr) return Fail(r_status);
    *static_cast<TextRecord*>(record) = TextRecord{chars, length};
    return Succeed(r_status);
}

template <bool kUtf8Names, bool kUtf8Texts>
void* SetVariableEx(void* name, void* key, void* record, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    QVContainer container;
    QVAutoStringRef text;
    // The record's length decides how much is read, so the text needs no terminator and may hold
    // zero bytes.
    auto given = static_cast<const TextRecord*>(record);
    if (context == nullptr || given == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), static_cast<const char*>(key),
                     kUtf8Names, container) ||
        !StringOf(given->chars, given->length, kUtf8Texts, text.Out()) ||
        !container.PutValue(*context, text, kQVPutModeReplace))
        return Fail(r_status);
    return Succeed(r_status);
}

template <bool kUtf8Names, bool kUtf8Texts>
void* GetArray(void* name, void*, void* record, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    auto array_record = static_cast<ArrayRecord*>(record);
    QVContainer container;
    QVAutoRef<QVValueRef> value;
    if (context == nullptr || array_record == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), nullptr, kUtf8Names, container) ||
        !container.CopyValue(*context, value.Out()))
        return Fail(r_status);
    // A variable that holds no array is not a failure here: it answers with count 0.
    bool is_array = value.Get() != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeArray;
    uint32_t elements = is_array ? QVArrayGetCount(QVArrayRef(value.Get())) : 0;
    // Count 0 asks for the number alone.
    if (array_record->count == 0 || !is_array) {
        array_record->count = elements;
        return Succeed(r_status);
    }
    // The smaller number wins: room for 3 and an array of 5 deliver 3, and so do room for 5 and an
    // array of 3.
    uint32_t wanted = array_record->count < elements ? array_record->count : elements;
    uintptr_t position = 0;
    for (uint32_t i = 0; i < wanted; ++i) {
        QVNameRef key = nullptr;
        QVValueRef element = nullptr;
        if (!QVArrayIterate(QVArrayRef(value.Get()), position, key, element)) break;
        // Each string goes on the call's list at once, so after a failure half way those already
        // handed out are still freed when the handler returns. The count keeps its old value then.
        char* key_text = ForTheCall(CStringOf(QVNameGetString(key), kUtf8Names, true));
        if (key_text == nullptr) return Fail(r_status);
        if (array_record->keys != nullptr) array_record->keys[i] = key_text;
        if (array_record->texts != nullptr) {
            QVAutoStringRef text;
            uint32_t length = 0;
            char* chars = nullptr;
            if (!context->ConvertToString(element, text.Out()) ||
                (chars = ForTheCall(CStringOf(text, kUtf8Texts, true, &length))) == nullptr)
                return Fail(r_status);
            array_record->texts[i] = TextRecord{chars, length};
        }
    }
    array_record->count = wanted;
    return Succeed(r_status);
}

template <bool kUtf8Names, bool kUtf8Texts>
void* SetArray(void* name, void*, void* record, int32_t* r_status) {
    QVExecContext* context = gQVCurrentExecContext;
    auto array_record = static_cast<const ArrayRecord*>(record);
    QVContainer container;
    if (context == nullptr || array_record == nullptr ||
        !ContainerOf(*context, static_cast<const char*>(name), nullptr, kUtf8Names, container))
        return Fail(r_status);
    // The new array is completed before the container is touched, so a key or text that cannot be
    // converted fails the call with the old value still in place.
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return Fail(r_status);
    for (uint32_t i = 0; i < array_record->count; ++i) {
        QVAutoStringRef key_text, text;
        QVAutoRef<QVNameRef> key;
        // Without a key the element's position from 1 names it.
        bool keyed = array_record->keys != nullptr && array_record->keys[i] != nullptr;
        // Without keys three elements are named "1", "2" and "3". Entries with and without a key
        // can be mixed, the number still being the place in the list.
        bool named = keyed ? StringOf(array_record->keys[i], kUtf8Names, key_text.Out())
                           : QVStringFormat(key_text.Out(), "%u", i + 1);
        const TextRecord* given =
            array_record->texts != nullptr ? &array_record->texts[i] : nullptr;
        if (!named || !QVNameCreate(key_text, key.Out()) ||
            !StringOf(given != nullptr ? given->chars : nullptr,
                      given != nullptr ? given->length : 0, kUtf8Texts, text.Out()) ||
            !QVArrayStoreValue(array, false, key, text))
            return Fail(r_status);
    }
    if (!container.Remove(*context) || !container.PutValue(*context, array, kQVPutModeReplace))
        return Fail(r_status);
    return Succeed(r_status);
}

void* RunWait(void*, void*, void*, int32_t* r_status) {
    QVExternalHost* host = gQVMachineHosts.external;
    // Without a host there is nothing to wait in, so the call returns at once and still reports
    // success.
    if (host != nullptr) host->Wait(false, true);
    return Succeed(r_status);
}

void* LoadLibrary(void* path, void* r_library, void*, int32_t* r_status) {
    const char* name = static_cast<const char*>(path);
    QVAutoStringRef text;
    QVSLibraryRef library = nullptr;
    // Paths and symbol names are read as UTF-8, also for an external that otherwise works with
    // native text.
    if (name == nullptr || r_library == nullptr || !StringOf(name, true, text.Out()))
        return Fail(r_status);
    // An absolute path as it is; otherwise the program's folder, never the current one.
    library = QVExternalLoadLibrary(text, nullptr);
    // The external receives the reference that the load returned and gives it back through
    // ReleaseLibrary.
    if (library == nullptr) return Fail(r_status);
    *static_cast<QVSLibraryRef*>(r_library) = library;
    return Succeed(r_status);
}

void* ReleaseLibrary(void* library, void*, void*, int32_t* r_status) {
    QVValueRelease(static_cast<QVSLibraryRef>(library));
    return Succeed(r_status);
}

void* LookupLibrarySymbol(void* library, void* symbol, void* r_address, int32_t* r_status) {
    QVAutoStringRef name;
    if (library == nullptr || symbol == nullptr || r_address == nullptr ||
        !StringOf(static_cast<const char*>(symbol), true, name.Out()))
        return Fail(r_status);
    void* address = QVSLibraryLookupSymbol(static_cast<QVSLibraryRef>(library), name);
    if (address == nullptr) return Fail(r_status);
    *static_cast<void**>(r_address) = address;
    return Succeed(r_status);
}

// This platform has no platform object to give.
void* GetPlatformHandle(void*, void*, void*, int32_t* r_status) {
    return Fail(r_status);
}

template <bool kToUtf8>
void* Convert(void* given, void*, void*, int32_t* r_status) {
    QVAutoStringRef text;
    // The source encoding is the opposite of the target, so one template serves entries 55 and 56.
    // The result goes on the call's list, which means the conversion fails when no handler is
    // running.
    if (given == nullptr || !StringOf(static_cast<const char*>(given), !kToUtf8, text.Out()))
        return Fail(r_status);
    char* converted = ForTheCall(CStringOf(text, kToUtf8, false));
    return converted != nullptr ? Succeed(r_status, converted) : Fail(r_status);
}

void* GetLibraryPath(void* library, void*, void*, int32_t* r_status) {
    QVAutoStringRef path;
    if (library == nullptr ||
        !QVSLibraryCopyNativePath(static_cast<QVSLibraryRef>(library), path.Out()))
        return Fail(r_status);
    char* text = CStringOf(path, true, false);
    return text != nullptr ? Succeed(r_status, text) : Fail(r_status);
}

// Constant data, in entry order.
constexpr Callback kCallbacks[58] = {
    SetIdleFunction,              // 0
    Empty,                        // 1
    SetIdleRate,                  // 2
    SendCardMessage<false>,       // 3
    SendCardMessage<false>,       // 4
    EvaluateExpression<false>,    // 5
    GetGlobal<false>,             // 6
    SetGlobal<false>,             // 7
    GetFieldText<false, false>,   // 8
    GetFieldText<false, false>,   // 9
    GetFieldText<false, true>,    // 10
    SetFieldText<false, false>,   // 11
    SetFieldText<false, false>,   // 12
    SetFieldText<false, true>,    // 13
    RedrawImage<false, false>,    // 14
    RedrawImage<false, false>,    // 15
    RedrawImage<false, true>,     // 16
    GetVariable<false>,           // 17
    SetVariable<false>,           // 18
    GetVariableEx<false, false>,  // 19
    SetVariableEx<false, false>,  // 20
    GetArray<false, false>,       // 21
    SetArray<false, false>,       // 22
    AddDisplayCallback,           // 23
    RemoveDisplayCallback,        // 24
    RunWait,                      // 25
    MapRectangle<true>,           // 26 stack to screen
    MapRectangle<false>,          // 27 screen to stack
    SendCardMessage<true>,        // 28
    EvaluateExpression<true>,     // 29
    GetGlobal<true>,              // 30
    SetGlobal<true>,              // 31
    GetFieldText<true, false>,    // 32
    GetFieldText<true, false>,    // 33
    GetFieldText<true, true>,     // 34
    SetFieldText<true, false>,    // 35
    SetFieldText<true, false>,    // 36
    SetFieldText<true, true>,     // 37
    RedrawImage<true, false>,     // 38
    RedrawImage<true, false>,     // 39
    RedrawImage<true, true>,      // 40
    GetVariable<true>,            // 41
    SetVariable<true>,            // 42
    GetVariableEx<true, true>,    // 43
    GetVariableEx<true, false>,   // 44
    SetVariableEx<true, true>,    // 45
    SetVariableEx<true, false>,   // 46
    GetArray<true, true>,         // 47
    GetArray<true, false>,        // 48
    SetArray<true, true>,         // 49
    SetArray<true, false>,        // 50
    LoadLibrary,                  // 51
    ReleaseLibrary,               // 52
    LookupLibrarySymbol,          // 53
    GetPlatformHandle,            // 54
    Convert<true>,                // 55 native to UTF-8
    Convert<false>,               // 56 UTF-8 to native
    GetLibraryPath,               // 57
};

int32_t CanAccessFile(const char*) {
    // The path makes no difference to the answer, which is the engine's setting for the disk as a
    // whole. CanAccessHost does the same for the network.
    return QVSecurityCanAccessDisk() ? 1 : 0;
}

int32_t CanAccessHost(const char*) {
    return QVSecurityCanAccessNetwork() ? 1 : 0;
}

int32_t CanAccessLibrary(const char*) {
    return 1;
}

// The library gets a bare pointer without a count, so a question is known by its position. The
// last three entries repeat the first three.
constexpr SecurityQuestion kSecurity[6] = {CanAccessFile, CanAccessHost, CanAccessLibrary,
                                           CanAccessFile, CanAccessHost, CanAccessLibrary};

// ---- The library ----------------------------------------------------------------------------

bool IsUtf8Kind(const Row& row) {
    // A lower-case letter marks a handler that takes and returns UTF-8; other letters and a null
    // kind mean native text.
    return row.kind != nullptr && (row.kind[0] == 'c' || row.kind[0] == 'f');
}

uint32_t TypeOf(const Row& row) {
    // "C" and "c" are one type, 1, in two encodings. Whatever else stands there, null included,
    // gives 2.
    return row.kind != nullptr && (row.kind[0] == 'C' || row.kind[0] == 'c') ? 1u : 2u;
}

// The pointers below are filled by Prepare and lead into the library's own data, so they hold as
// long as it stays loaded. An index must be one that ListHandlers gave its visitor: the row's
// place in the table, with skipped rows counted.
class QVExternalV0 : public QVExternal {
public:
    explicit QVExternalV0(QVSLibraryRef library) : QVExternal(library) {}

    const char* GetName() const override { return name_ != nullptr ? name_ : ""; }
    uint32_t GetHandlerType(uint32_t index) const override { return TypeOf(table_[index]); }
    bool ListHandlers(HandlerVisitor visitor, void* context) const override {
        for (uint32_t i = 0; table_[i].name[0] != '\0'; ++i) {
            // A handler offered in both encodings is listed in its UTF-8 form. With row 0 "open"
            // of kind C and row 1 "open" of kind c, row 0 is skipped and row 1 goes out with index
            // 1.
            if (!IsUtf8Kind(table_[i]) && HasUtf8Twin(i)) continue;
            if (!visitor(context, TypeOf(table_[i]), table_[i].name, i)) return false;
        }
        return true;
    }
    uint32_t Handle(QVObject* object, uint32_t type, uint32_t index,
                    QVParameter* parameters) override;
    bool Prepare() override;
    // This form has no separate start step; Prepare has already made the exchange with the
    // library.
    bool Initialize() override { return true; }
    void Finalize() override {
        if (shutdown_ != nullptr) shutdown_();
    }

private:
    bool HasUtf8Twin(uint32_t index) const {
        for (uint32_t i = 0; table_[i].name[0] != '\0'; ++i)
            if (i != index && IsUtf8Kind(table_[i]) &&
                std::strcmp(table_[i].name, table_[index].name) == 0)
                return true;
        return false;
    }
    // Null stands for a symbol the library lacks as well as for a name that could not be made into
    // a string, so callers treat both as absent.
    void* Symbol(const char* name) const {
        QVAutoStringRef text;
        return QVStringCreateWithCString(name, text.Out())
                   ? QVSLibraryLookupSymbol(GetLibrary(), text)
                   : nullptr;
    }

    const char* name_ = nullptr;
    const Row* table_ = nullptr;
    // Handler results come from the library's allocator, which need not be the engine's, so they
    // go back through this function and not through std::free.
    FreeFunction free_ = nullptr;
    void (*shutdown_)() = nullptr;
};

bool QVExternalV0::Prepare() {
    // Optional, and called before getXtable, so the library hears the version before it is asked
    // for its table.
    if (auto set_version =
            reinterpret_cast<void (*)(int32_t)>(Symbol("setExternalInterfaceVersion")))
        set_version(5);
    auto get_table = reinterpret_cast<void (*)(const Callback*, FreeFunction, const char**,
                                               const Row**, FreeFunction*)>(Symbol("getXtable"));
    if (get_table == nullptr) return false;
    // Both sides change hands in one call: the callbacks and FreeBlock go in; the name, the
    // handler table and the library's free function come out. A name left null is answered by
    // GetName as the empty string.
    get_table(kCallbacks, FreeBlock, &name_, &table_, &free_);
    // Without its free function the strings its handlers return could not be freed.
    if (table_ == nullptr || free_ == nullptr) return false;
    if (auto configure =
            reinterpret_cast<void (*)(const SecurityQuestion*)>(Symbol("configureSecurity")))
        configure(kSecurity);
    shutdown_ = reinterpret_cast<void (*)()>(Symbol("shutdownXtable"));
    return true;
}

uint32_t QVExternalV0::Handle(QVObject* object, uint32_t type, uint32_t index,
                              QVParameter* parameters) {
    const Row& row = table_[index];
    // Asking for a command row as a function, or for a row without a handler, ends here before
    // anything is allocated.
    if (TypeOf(row) != type || row.handler == nullptr) return kQVExecStatusNotHandled;
    bool utf8 = IsUtf8Kind(row);
    QVExecContext context(object, nullptr, nullptr);
    uint32_t count = 0;
    for (QVParameter* parameter = parameters; parameter != nullptr; parameter = parameter->next)
        count += 1;
    // One place more than the count, for the null that ends the list; a call without parameters
    // thus still has a list to pass.
    auto arguments = new (std::nothrow) char*[count + 1];
    if (arguments == nullptr) return kQVExecStatusError;
    // Counts the strings that exist so far, so free_arguments can run after a failure half way and
    // releases just those.
    uint32_t made = 0;
    auto free_arguments = [&] {
        for (uint32_t i = 0; i < made; ++i)
            std::free(arguments[i]);
        delete[] arguments;
    };
    for (QVParameter* parameter = parameters; parameter != nullptr; parameter = parameter->next) {
        QVAutoRef<QVValueRef> value;
        QVAutoStringRef text;
        char* argument = nullptr;
        if (!parameter->CopyValue(context, value.Out()) ||
            !context.ConvertToString(value, text.Out()) ||
            (argument = CStringOf(text, utf8, true)) == nullptr) {
            free_arguments();
            return kQVExecStatusError;
        }
        arguments[made++] = argument;
    }
    arguments[made] = nullptr;
    // The list is freed when this function returns, after the result has been read. The outer
    // pointer goes back right after the handler, so an enclosing call goes on recording in its own
    // list.
    CallBlocks blocks;
    CallBlocks* outer = s_call_blocks;
    s_call_blocks = &blocks;
    char* result = nullptr;
    int32_t pass = 0, error = 0;
    row.handler(arguments, int32_t(count), &result, &pass, &error);
    s_call_blocks = outer;
    uint32_t status = kQVExecStatusNormal;
    // On an error the result string becomes the hint, the result variable is not touched and pass
    // is not looked at.
    if (error != 0) {
        QVAutoStringRef hint;
        if (!StringOf(result, utf8, hint.Out())) hint = QVAutoStringRef::Retained(kQVEmptyString);
        gQVExecErrors->AddWithHint(kExecErrorExternalFailed, 0, 0, hint);
        status = kQVExecStatusError;
    } else {
        QVAutoStringRef text;
        // A null result, or one that cannot be decoded, sets the result to empty, so an earlier
        // result is not mistaken for this call's.
        if (result != nullptr && StringOf(result, utf8, text.Out()))
            (void)gQVResultVariable->SetValue(text);
        else
            (void)gQVResultVariable->SetValue(kQVEmptyString);
        if (pass != 0) status = kQVExecStatusPass;
    }
    // By now the text has been copied into an engine string, so the library can have its block
    // back. The arguments are the engine's own and go through std::free.
    if (result != nullptr) free_(result);
    free_arguments();
    return status;
}

}  // namespace

// Null when memory runs out. The object can list and run handlers only after its Prepare has
// returned true.
QVExternal* QVExternalV0Create(QVSLibraryRef library) {
    return new (std::nothrow) QVExternalV0(library);
}
