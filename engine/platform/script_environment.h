// A script environment of another installed scripting language (the display's
// CreateScriptEnvironment): text runs in it, and the functions the engine defines are global
// functions of its scripts. Everything crosses as text.
#pragma once

#include <cstdint>

#include "foundation/string.h"

// A host function: the arguments as UTF-8 texts in source order, their count and the function's
// index; its answer is a UTF-8 text made with QVMemoryAllocate, or null for none.
typedef char* (*QVScriptHostCallback)(const char* const* arguments, uint32_t count, uint32_t index);

struct QVScriptEnvironment {
    // ---- Virtual operations, in slot order ----
    virtual void Destroy() = 0;
    virtual void Retain() = 0;
    // The last release closes the language's engine.
    virtual void Release() = 0;
    // False only when memory runs out.
    [[nodiscard]] virtual bool DefineFunction(const char* name, QVScriptHostCallback callback) = 0;
    // The text value of the script's global "result" after the text ran; the empty string on any
    // failure (null only when no string could be made).
    virtual void Run(QVStringRef script, QVStringRef& r_result) = 0;
    // The function's answer as UTF-8 text made with QVMemoryAllocate; null for none. The
    // arguments are UTF-8, in source order.
    virtual char* CallFunction(const char* name, const char* const* arguments, uint32_t count) = 0;

protected:
    virtual ~QVScriptEnvironment() = default;
};

extern "C" {

// The environment of the language named by its program id, made with one reference; null when
// there is no such language (always, where the system has none).
QVScriptEnvironment* QVPlatformCreateScriptEnvironment(QVStringRef language);
// The same for text nobody vouches for (a downloaded proxy script): the language's engine runs
// under its safety options, safe for untrusted callers and data, so the text can make no
// objects; null as well when the language does not take those options.
QVScriptEnvironment* QVPlatformCreateUntrustedScriptEnvironment(QVStringRef language);

}  // extern "C"
