// The tokenizer's answers that make values: the token as a name, and constants as literals.
#include <cmath>
#include <cstring>
#include <new>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

// The name is built from the token's characters once and kept in token_name_, so repeated requests
// for the same token return the same object. A failure leaves token_name_ null and hands back the
// shared empty name, which is not stored.
QVNameRef QVTokenizer::GetTokenName() {
    if (token_name_ == nullptr) {
        QVNameRef name;
        if (!QVNameCreateWithChars(GetTokenChars(), token_length_, name)) {
            out_of_memory_ = true;
            return kQVEmptyName;
        }
        token_name_ = name;
    }
    return token_name_;
}

QVStringRef QVTokenizer::GetTokenString() {
    return QVNameGetString(GetTokenName());
}

namespace {

// On success the caller owns one reference in r_value, whichever kind the entry has; on false
// r_value is left unset and there is nothing to release.
bool CreateConstantValue(const QVConstantEntry& entry, QVValueRef& r_value) {
    switch (entry.kind) {
        case kQVConstantKindReal: {
            QVNumberRef number;
            if (!QVNumberCreateWithReal(entry.value.real, number)) return false;
            r_value = number;
            return true;
        }
        case kQVConstantKindInteger: {
            QVNumberRef number;
            if (!QVNumberCreateWithInteger(entry.value.integer, number)) return false;
            r_value = number;
            return true;
        }
        case kQVConstantKindString:
        case kQVConstantKindNul: {
            const char* text = entry.kind == kQVConstantKindNul ? "" : entry.value.string;
            // A nul constant counts the terminating zero of "" as its content: count 1 gives a
            // string of one zero character, where strlen would give 0 and an empty string.
            size_t count = entry.kind == kQVConstantKindNul ? 1 : std::strlen(text);
            QVNameRef name;
            if (!QVNameCreateWithNativeChars(text, count, name)) return false;
            r_value = name;
            return true;
        }
        case kQVConstantKindEmpty:
            // The shared values are retained so that the caller can release every result alike,
            // new or shared.
            r_value = QVValueRetain(kQVEmptyString);
            return true;
        case kQVConstantKindTrue:
            r_value = QVValueRetain(kQVTrue);
            return true;
        case kQVConstantKindFalse:
            r_value = QVValueRetain(kQVFalse);
            return true;
        case kQVConstantKindInfinity: {
            QVNumberRef number;
            if (!QVNumberCreateWithReal(INFINITY, number)) return false;
            r_value = number;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Constants the handler being parsed (or its script) declares come first; the table of
// built-in constants answers the rest.
uint32_t QVTokenizer::LookupConstant(QVExpression*& r_expression) {
    if (last_token_class_ == kQVTokenClassLiteral || last_token_class_ == kQVTokenClassLiteralText)
        return kQVTokenStatusNoMatch;
    // An empty token is kept from the handler, so no name is made for it.
    if (handler_ != nullptr && token_length_ != 0 &&
        handler_->FindConstant(GetTokenName(), r_expression) == kQVTokenStatusToken)
        return kQVTokenStatusToken;
    char bytes[256];
    uint32_t length;
    if (!NativeToken(bytes, length)) return kQVTokenStatusNoMatch;
    const QVConstantEntry* entry = QVConstantTableLookupFolded(bytes, length);
    if (entry == nullptr) return kQVTokenStatusNoMatch;
    QVValueRef value, interned;
    // Failure from here on answers 0 rather than 4, so running out of memory is not mistaken for a
    // word that names no constant.
    if (!CreateConstantValue(*entry, value)) return kQVTokenStatusError;
    if (!QVValueInterAndRelease(value, interned)) {
        // Interning takes over the reference to value only when it succeeds; after a failure it is
        // still held here.
        QVValueRelease(value);
        return kQVTokenStatusError;
    }
    auto literal = new (std::nothrow) QVLiteral(interned);
    // Released before the null test, so this reference is dropped whether or not the node was
    // allocated.
    QVValueRelease(interned);
    if (literal == nullptr) return kQVTokenStatusError;
    r_expression = literal;
    return kQVTokenStatusToken;
}
