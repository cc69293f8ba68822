// The environment array, its "$" globals, and the command line.
#include "engine/exec/environment.h"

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
    bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    return letter || (!first && c >= u'0' && c <= u'9');
}

// Letters, underscores and digits after the first: what nearly every environment name is,
// and always one word token of the same text, without starting a tokenizer for each.
bool IsPlainWord(QVStringRef name) {
    uint32_t length = QVStringGetLength(name);
    // Environment names are stored native: their bytes are read without a call for each.
    if (const char* native = QVStringGetNativeCharPtr(name)) {
        for (uint32_t i = 0; i < length; ++i)
            if (!IsWordUnit(char16_t(uint8_t(native[i])), i == 0)) return false;
        return length > 0;
    }
    for (uint32_t i = 0; i < length; ++i)
        if (!IsWordUnit(QVStringGetCharAtIndex(name, i), i == 0)) return false;
    return length > 0;
}

// "$" and the name: a native name is copied after the "$" as it stands, without formatting.
bool MakeGlobalText(QVStringRef name, QVStringRef& r_text) {
    const char* native = QVStringGetNativeCharPtr(name);
    uint32_t length = QVStringGetLength(name);
    if (native == nullptr || length > 254) return QVStringFormat(r_text, "$%@", name);
    char text[256];
    text[0] = '$';
    std::memcpy(text + 1, native, length);
    return QVStringCreateWithNativeChars(text, size_t(length) + 1, r_text);
}

bool MayNameAGlobal(QVStringRef name) {
    if (QVStringIsEmpty(name)) return false;
    char16_t first = QVStringGetCharAtIndex(name, 0);
    if (first == u'#' || (first >= u'0' && first <= u'9')) return false;
    return IsPlainWord(name) || IsOneToken(name);
}

template <typename T>
void ReleaseIfAny(T& x_value) {
    if (x_value != nullptr) QVValueRelease(x_value);
    x_value = nullptr;
}

// A "$" global made here is known new when no "$" global existed before the load: the array
// keeps one entry for each caseless name, and "$" names of caselessly distinct names differ.
bool StoreVariable(QVArrayRef array, QVStringRef name, QVStringRef value, bool make_global,
                   bool global_is_new) {
    QVAutoNameRef key;
    if (!QVNameCreate(name, key.Out())) return false;
    QVValueRef existing = nullptr;
    if (QVArrayFetchValue(array, false, key, existing) && existing != nullptr) return true;
    if (!QVArrayStoreValue(array, false, key, value)) return false;
    if (!make_global || !MayNameAGlobal(name)) return true;
    QVAutoStringRef global_text;
    QVAutoNameRef global_name;
    QVVariable* global;
    if (!MakeGlobalText(name, global_text.Out()) || !QVNameCreate(global_text, global_name.Out()))
        return false;
    return global_is_new ? QVVariableAddGlobalWithValue(global_name, value, global)
                         : QVVariableEnsureGlobalWithValue(global_name, value, global);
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
    return StoreVariable(array, name, value, make_global, false);
}

bool QVEngineLoadEnvironment(const char* const* strings) {
    ReleaseIfAny(gQVEnvironment);
    if (strings == nullptr) return true;
    QVAutoRef<QVArrayRef> array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    std::vector<const char*> without_value;
    bool globals_are_new = !AnyEnvironmentGlobal();
    for (const char* const* at = strings; *at != nullptr; ++at) {
        const char* equals = std::strchr(*at, '=');
        if (equals == nullptr) {
            without_value.push_back(*at);
            continue;
        }
        QVAutoStringRef name, value;
        if (!QVStringCreateWithNativeChars(*at, size_t(equals - *at), name.Out()) ||
            !QVStringCreateWithCString(equals + 1, value.Out()) ||
            !StoreVariable(array, name, value, true, globals_are_new))
            return false;
    }
    for (const char* text : without_value) {
        QVAutoStringRef name;
        if (!QVStringCreateWithCString(text, name.Out()) ||
            !QVEnvironmentStoreVariable(array, name, kQVEmptyString, false))
            return false;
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
