// The environment array, its "$" globals, and the command line.
#include "engine/exec/environment.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The name reads as exactly one token whose text is the whole name.
bool IsOneToken(QVStringRef name) {
    QVTokenizer tokenizer;
    if (!tokenizer.InitWithString(name)) return false;
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) return false;
    QVStringRef token = tokenizer.GetTokenString();
    if (token == nullptr || !QVStringIsEqualTo(token, name, kQVStringCompareExact)) return false;
    return tokenizer.NextToken(token_class) == kQVTokenStatusEndOfScript;
}

bool IsWordUnit(char16_t c, bool first) {
    bool letter = uint16_t((c | 0x20) - u'a') < 26 || c == u'_';
    return letter || (!first && uint16_t(c - u'0') < 10);
}

// Letters, underscores and digits after the first: what nearly every environment name is,
// and always one word token of the same text, without starting a tokenizer for each.
bool IsPlainWord(const char* chars, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!IsWordUnit(char16_t(uint8_t(chars[i])), i == 0)) return false;
    return count > 0;
}

bool IsPlainWord(QVStringRef name) {
    uint32_t length = QVStringGetLength(name);
    // Environment names are stored native: their bytes are read without a call for each.
    if (const char* native = QVStringGetNativeCharPtr(name)) return IsPlainWord(native, length);
    for (uint32_t i = 0; i < length; ++i)
        if (!IsWordUnit(QVStringGetCharAtIndex(name, i), i == 0)) return false;
    return length > 0;
}

bool MayNameAGlobal(QVStringRef name) {
    if (QVStringIsEmpty(name)) return false;
    char16_t first = QVStringGetCharAtIndex(name, 0);
    if (first == u'#' || (first >= u'0' && first <= u'9')) return false;
    return IsPlainWord(name) || IsOneToken(name);
}

// The same for a name given as native characters, whose name value holds the same text.
bool MayNameAGlobal(const char* chars, size_t count, QVNameRef key) {
    if (IsPlainWord(chars, count)) return true;
    if (count == 0 || chars[0] == '#' || uint8_t(chars[0] - '0') < 10) return false;
    return IsOneToken(QVNameGetString(key));
}

// The "$" global of the name: its text is made on the stack and interned without a string
// of its own, unless it is too long for the buffer.
bool MakeGlobalName(QVNameRef key, const char* chars, size_t count, QVNameRef& r_name) {
    if (count > 254) {
        QVAutoStringRef text;
        return QVStringFormat(text.Out(), "$%@", QVNameGetString(key)) &&
               QVNameCreate(text, r_name);
    }
    char text[256];
    text[0] = '$';
    std::memcpy(text + 1, chars, count);
    return QVNameCreateWithNativeChars(text, count + 1, r_name);
}

template <typename T>
void ReleaseIfAny(T& x_value) {
    if (x_value != nullptr) QVValueRelease(x_value);
    x_value = nullptr;
}

// A "$" global made here is known new when no "$" global existed before the load: the array
// keeps one entry for each caseless name, and "$" names of caselessly distinct names differ.
// The name arrives as native characters, interned without a string of its own; the value
// text is made only once the name is known to be the first of its caseless kind.
bool StoreNative(QVArrayRef array, const char* chars, size_t count, const char* value_text,
                 bool make_global, bool global_is_new) {
    QVAutoNameRef key;
    if (!QVNameCreateWithNativeChars(chars, count, key.Out())) return false;
    QVValueRef existing = nullptr;
    if (QVArrayFetchValue(array, false, key, existing) && existing != nullptr) return true;
    QVAutoStringRef value;
    if (value_text != nullptr && !QVStringCreateWithCString(value_text, value.Out())) return false;
    QVStringRef stored = value_text != nullptr ? value.Get() : kQVEmptyString;
    if (!QVArrayStoreValue(array, false, key, stored)) return false;
    if (!make_global || !MayNameAGlobal(chars, count, key)) return true;
    QVAutoNameRef global_name;
    QVVariable* global;
    if (!MakeGlobalName(key, chars, count, global_name.Out())) return false;
    return global_is_new ? QVVariableAddGlobalWithValue(global_name, stored, global)
                         : QVVariableEnsureGlobalWithValue(global_name, stored, global);
}

bool AnyEnvironmentGlobal(void) {
    for (QVVariable* global = QVVariableGetFirstGlobal(); global != nullptr; global = global->next)
        if (global->IsEnvironment()) return true;
    return false;
}

}  // namespace

extern "C" {

QVArrayRef gQVEnvironment = nullptr;
QVStringRef gQVCommandName = nullptr;
QVArrayRef gQVArguments = nullptr;

bool QVEnvironmentStoreVariable(QVArrayRef array, QVStringRef name, QVStringRef value,
                                bool make_global) {
    QVAutoNameRef key;
    if (!QVNameCreate(name, key.Out())) return false;
    QVValueRef existing = nullptr;
    if (QVArrayFetchValue(array, false, key, existing) && existing != nullptr) return true;
    if (!QVArrayStoreValue(array, false, key, value)) return false;
    if (!make_global || !MayNameAGlobal(name)) return true;
    QVAutoStringRef global_text;
    QVAutoNameRef global_name;
    QVVariable* global;
    return QVStringFormat(global_text.Out(), "$%@", name) &&
           QVNameCreate(global_text, global_name.Out()) &&
           QVVariableEnsureGlobalWithValue(global_name, value, global);
}

bool QVEngineLoadEnvironment(const char* const* strings) {
    ReleaseIfAny(gQVEnvironment);
    if (strings == nullptr) return true;
    // Room for every string given: caseless duplicates only leave some of it unused.
    uint32_t count = 0;
    for (const char* const* at = strings; *at != nullptr && count < UINT32_MAX; ++at)
        count += 1;
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutableWithCapacity(count, array.Out())) return false;
    std::vector<const char*> without_value;
    bool globals_are_new = !AnyEnvironmentGlobal();
    for (const char* const* at = strings; *at != nullptr; ++at) {
        const char* equals = std::strchr(*at, '=');
        if (equals == nullptr) {
            without_value.push_back(*at);
            continue;
        }
        if (!StoreNative(array, *at, size_t(equals - *at), equals + 1, true, globals_are_new))
            return false;
    }
    for (const char* text : without_value) {
        if (!StoreNative(array, text, std::strlen(text), nullptr, false, false)) return false;
    }
    gQVEnvironment = array.Take();
    return true;
}

bool QVEngineStoreArguments(int32_t count, const char* const* arguments) {
    ReleaseIfAny(gQVCommandName);
    ReleaseIfAny(gQVArguments);
    if (count > 0 && arguments != nullptr && arguments[0] != nullptr &&
        !QVStringCreateWithCString(arguments[0], gQVCommandName))
        return false;
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    for (int32_t i = 1; i < count && arguments != nullptr; ++i) {
        QVAutoStringRef argument;
        if (!QVStringCreateWithCString(arguments[i] != nullptr ? arguments[i] : "",
                                       argument.Out()) ||
            !QVArrayStoreValueAtIndex(array, i, argument))
            return false;
    }
    gQVArguments = array.Take();
    return true;
}

void QVEngineReleaseEnvironment(void) {
    ReleaseIfAny(gQVEnvironment);
    ReleaseIfAny(gQVCommandName);
    ReleaseIfAny(gQVArguments);
}

}  // extern "C"
