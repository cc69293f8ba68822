// The support layer every external carries: its entry, the pending error and the handler stubs,
// script values and arrays, the calling context, objects and messages, waits and threads. Each
// external links its own copy; nothing is shared between two externals.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/vm/external_interface.h"

#if defined(_WIN32)
#define XJ_WINDOWS_FORM 1
#else
#define XJ_WINDOWS_FORM 0
#endif

extern "C" {

typedef uint32_t XJError;
typedef __QVVariable __XJArray;
typedef QVExternalObject* XJObjectRef;
typedef struct XJWait* XJWaitRef;

// The layer's own codes; the engine's pass through.
enum : XJError {
    kXJErrorNone = 0,
    kXJErrorOutOfMemory = 1,
    kXJErrorStringConversion = 0x4000,
    kXJErrorNoWait = 0x4001,
    kXJErrorWaitState = 0x4002,
    kXJErrorBadOption = 0x4003,
    kXJErrorEmptyPath = 0x4004,
    kXJErrorKeyBufferTooSmall = 0x4005,
    kXJErrorNotOneCharacter = 0x4009,
    kXJErrorNotASequence = 0x400A,
    kXJErrorNonStringKey = 0x400B,
};

// The value option as an external writes it: the type in the low byte, the number format in
// bits 26-27, the reading of numbers in bits 28-29, the key comparison in bits 30-31.
enum : uint32_t {
    kXJTypeBoolean = 1,
    kXJTypeInteger = 2,
    kXJTypeCardinal = 3,
    kXJTypeReal = 4,
    kXJTypeNativeChars = 5,
    kXJTypeNativeCString = 6,
    kXJTypeUtf8Chars = 7,
    kXJTypeUtf8CString = 8,
    kXJTypeUtf16Chars = 9,
    kXJTypeUtf16CString = 10,
    kXJTypeArray = 16,
    kXJTypeObjcNumber = 17,
    kXJTypeObjcString = 18,
    kXJTypeObjcData = 19,
    kXJTypeObjcArray = 20,
    kXJTypeObjcDictionary = 21,
    kXJTypeChar = 22,
};

// Module state (one set per external).
extern const QVExternalInterface* s_interface;
extern char* s_error;

// ---- Pending error ----
void XJExceptionRaise(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error__format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fetch__report_error(XJError code, const char* parameter);
void store__report_error(XJError code);

// ---- Values ----
[[nodiscard]] XJError XJValueFetch(__QVVariable* variable, uint32_t option, void* r_value);
[[nodiscard]] XJError XJValueStore(__QVVariable* variable, uint32_t option, const void* value);

// ---- Arrays ----
[[nodiscard]] XJError XJArrayCreate(uint32_t options, __XJArray** r_array);
[[nodiscard]] XJError XJArrayRetain(__XJArray* array);
[[nodiscard]] XJError XJArrayRelease(__XJArray* array);
[[nodiscard]] XJError XJArrayCountKeys(__XJArray* array, uint32_t options, uint32_t* r_count);
[[nodiscard]] XJError XJArrayCountKeysOnPath(__XJArray* array, uint32_t options,
                                             const char* const* path, uint32_t path_count,
                                             uint32_t* r_count);
[[nodiscard]] XJError XJArrayListKeys(__XJArray* array, uint32_t options, char** r_keys,
                                      uint32_t key_count);
[[nodiscard]] XJError XJArrayListKeysOnPath(__XJArray* array, uint32_t options,
                                            const char* const* path, uint32_t path_count,
                                            char** r_keys, uint32_t key_count);
[[nodiscard]] XJError XJArrayRemoveKeys(__XJArray* array, uint32_t options);
[[nodiscard]] XJError XJArrayRemoveKeysOnPath(__XJArray* array, uint32_t options,
                                              const char* const* path, uint32_t path_count);
[[nodiscard]] XJError XJArrayHasKey(__XJArray* array, uint32_t options, const char* key,
                                    bool* r_has);
[[nodiscard]] XJError XJArrayHasKeyOnPath(__XJArray* array, uint32_t options,
                                          const char* const* path, uint32_t path_count,
                                          const char* key, bool* r_has);
[[nodiscard]] XJError XJArrayHasKeyWithPath(__XJArray* array, uint32_t options,
                                            const char* const* path, uint32_t path_count,
                                            bool* r_has);
[[nodiscard]] XJError XJArrayLookupKey(__XJArray* array, uint32_t options, const char* key,
                                       bool* r_found, void* r_value);
[[nodiscard]] XJError XJArrayLookupKeyOnPath(__XJArray* array, uint32_t options,
                                             const char* const* path, uint32_t path_count,
                                             const char* key, bool* r_found, void* r_value);
[[nodiscard]] XJError XJArrayLookupKeyWithPath(__XJArray* array, uint32_t options,
                                               const char* const* path, uint32_t path_count,
                                               bool* r_found, void* r_value);
[[nodiscard]] XJError XJArrayFetchKey(__XJArray* array, uint32_t options, const char* key,
                                      void* r_value);
[[nodiscard]] XJError XJArrayFetchKeyOnPath(__XJArray* array, uint32_t options,
                                            const char* const* path, uint32_t path_count,
                                            const char* key, void* r_value);
[[nodiscard]] XJError XJArrayFetchKeyWithPath(__XJArray* array, uint32_t options,
                                              const char* const* path, uint32_t path_count,
                                              void* r_value);
[[nodiscard]] XJError XJArrayStoreKey(__XJArray* array, uint32_t options, const char* key,
                                      const void* value);
[[nodiscard]] XJError XJArrayStoreKeyOnPath(__XJArray* array, uint32_t options,
                                            const char* const* path, uint32_t path_count,
                                            const char* key, const void* value);
[[nodiscard]] XJError XJArrayStoreKeyWithPath(__XJArray* array, uint32_t options,
                                              const char* const* path, uint32_t path_count,
                                              const void* value);
[[nodiscard]] XJError XJArrayRemoveKey(__XJArray* array, uint32_t options, const char* key);
[[nodiscard]] XJError XJArrayRemoveKeyOnPath(__XJArray* array, uint32_t options,
                                             const char* const* path, uint32_t path_count,
                                             const char* key);
[[nodiscard]] XJError XJArrayRemoveKeyWithPath(__XJArray* array, uint32_t options,
                                               const char* const* path, uint32_t path_count);

// ---- Context ----
[[nodiscard]] XJError XJContextMe(XJObjectRef* r_object);
[[nodiscard]] XJError XJContextTarget(XJObjectRef* r_object);
[[nodiscard]] XJError XJContextDefaultStack(XJObjectRef* r_object);
[[nodiscard]] XJError XJContextDefaultCard(XJObjectRef* r_object);
[[nodiscard]] XJError XJContextCaseSensitive(bool* r_value);
[[nodiscard]] XJError XJContextConvertOctals(bool* r_value);
[[nodiscard]] XJError XJContextWholeMatches(bool* r_value);
[[nodiscard]] XJError XJContextItemDelimiter(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextLineDelimiter(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextColumnDelimiter(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextRowDelimiter(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextIt(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextResult(uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextEvaluate(const char* expression, uint32_t options, void* r_value);
[[nodiscard]] XJError XJContextExecute(const char* statements);

// ---- Objects and messages ----
[[nodiscard]] XJError XJObjectResolve(const char* chunk, XJObjectRef* r_object);
[[nodiscard]] XJError XJObjectRetain(XJObjectRef object);
[[nodiscard]] XJError XJObjectRelease(XJObjectRef object);
[[nodiscard]] XJError XJObjectExists(XJObjectRef object, bool* r_exists);
[[nodiscard]] XJError XJObjectSend(XJObjectRef object, const char* message, const char* signature,
                                   ...);
[[nodiscard]] XJError XJObjectSendV(XJObjectRef object, const char* message, const char* signature,
                                    va_list arguments);
[[nodiscard]] XJError XJObjectPost(XJObjectRef object, const char* message, const char* signature,
                                   ...);
[[nodiscard]] XJError XJObjectPostV(XJObjectRef object, const char* message, const char* signature,
                                    va_list arguments);
[[nodiscard]] XJError XJObjectGet(XJObjectRef object, uint32_t options, const char* name,
                                  const char* key, void* r_value);
[[nodiscard]] XJError XJObjectSet(XJObjectRef object, uint32_t options, const char* name,
                                  const char* key, const void* value);

// ---- Waits and threads ----
[[nodiscard]] XJError XJWaitCreate(uint32_t options, XJWaitRef* r_wait);
[[nodiscard]] XJError XJWaitRetain(XJWaitRef wait);
[[nodiscard]] XJError XJWaitRelease(XJWaitRef wait);
[[nodiscard]] XJError XJWaitIsRunning(XJWaitRef wait, bool* r_running);
[[nodiscard]] XJError XJWaitRun(XJWaitRef wait);
[[nodiscard]] XJError XJWaitBreak(XJWaitRef wait);
[[nodiscard]] XJError XJWaitReset(XJWaitRef wait);

typedef void (*XJCallback)(void* context);
typedef void (*XJFlaggedCallback)(void* context, uint32_t flags);
[[nodiscard]] XJError XJRunOnSystemThread(XJCallback callback, void* context);
[[nodiscard]] XJError XJRunOnMainThread(uint32_t options, XJCallback callback, void* context);
[[nodiscard]] XJError XJPostOnMainThread(uint32_t options, XJFlaggedCallback callback,
                                         void* context);

}  // extern "C"

// The closure of XJRunBlockOnSystemThread: any callable carrying its own context.
class XJBlock {
public:
    virtual ~XJBlock() = default;
    virtual void Invoke() = 0;
};
[[nodiscard]] XJError XJRunBlockOnSystemThread(XJBlock& block);

// A block over a function, for the work an external hands the system thread as a lambda.
class XJFunctionBlock final : public XJBlock {
public:
    explicit XJFunctionBlock(std::function<void()> work) : work_(std::move(work)) {}
    void Invoke() override { work_(); }

private:
    std::function<void()> work_;
};
[[nodiscard]] XJError XJRunFunctionOnSystemThread(std::function<void()> work);

// The pieces of the text between separators; an empty text is one empty piece.
std::vector<std::string> XJSplitText(const std::string& text, char separator);
