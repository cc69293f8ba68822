// The declaration statements: names declared while the script is parsed.
#include "engine/script/declarations.h"

#include "engine/script/container.h"
#include "engine/script/engine_names.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Declares the names listed by the global, local and constant statements while the script is
// parsed; the Exec methods are empty. Each Parse loops over a comma-separated list: it reads a
// word, refuses keywords and constants, registers the name and lets NextName decide whether
// another follows. Names go to the handler being parsed if there is one, else to the handler list.
// Parse returns 1 at the end of the list and 0 on failure, and names declared before a failing one
// are not withdrawn here.
bool IsFactorKeyword(const QVTokenizer& tokenizer) {
    const QVKeywordEntry* entry;
    return tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken;
}

// Tests the current token without consuming it. The lookup may hand over a new expression that
// belongs to the caller; only the status matters here, so it is deleted at once, which is harmless
// when it stayed null.
bool IsConstant(QVTokenizer& tokenizer) {
    QVExpression* literal = nullptr;
    bool found = tokenizer.LookupConstant(literal) == kQVTokenStatusToken;
    delete literal;
    return found;
}

// After a declared name: a comma goes on (true), the end of the line or script ends the list
// (false with r_done), anything else is error 399.
bool NextName(QVTokenizer& tokenizer, bool& r_done) {
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    r_done = status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript;
    // The end of the list returns true as well, with r_done set. Callers therefore test the result
    // first and r_done second; false means an error has been added.
    if (r_done) return true;
    if (status == kQVTokenStatusToken && token_class == kQVTokenClassComma) return true;
    gQVParseErrors->AddAtToken(kQVParseErrorAfterStatementParameter, tokenizer);
    return false;
}

// The text of the token after "=" as a declared value: a number, a signed number, a quoted
// literal or one word (a constant's own word, not its value). None when it is unusable.
QVValueRef ReadInitialValue(QVTokenizer& tokenizer) {
    // The result carries a reference that the caller must release.
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) return nullptr;
    switch (token_class) {
        case kQVTokenClassNumber:
        case kQVTokenClassLiteral:
            return QVValueRetain(tokenizer.GetTokenString());
        case kQVTokenClassMinus:
        case kQVTokenClassOperator: {
            bool minus = token_class == kQVTokenClassMinus;
            // Minus has a token class of its own, while plus arrives as a general operator, so any
            // other operator is refused here. "+5" yields the text "5" and "-5" yields "-5".
            if (!minus && !tokenizer.TokenIs("+")) return nullptr;
            if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
                token_class != kQVTokenClassNumber)
                return nullptr;
            if (!minus) return QVValueRetain(tokenizer.GetTokenString());
            // The formatted string is new and passes to the caller as it is, unlike the token
            // strings, which need a retain.
            QVStringRef text;
            if (!QVStringFormat(text, "-%@", tokenizer.GetTokenString())) return nullptr;
            return text;
        }
        case kQVTokenClassWord:
            // With explicit variables only a constant's word is allowed.
            if (gQVExplicitVariables && !IsConstant(tokenizer)) return nullptr;
            return QVValueRetain(tokenizer.GetTokenString());
        default:
            return nullptr;
    }
}

}  // namespace

uint32_t QVGlobalStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    for (;;) {
        uint32_t token_class;
        // The order matters: the keyword and constant tests look at the current token, so
        // NextToken must have succeeded before they run.
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassWord || IsFactorKeyword(tokenizer) ||
            IsConstant(tokenizer)) {
            gQVParseErrors->AddAtToken(kQVParseErrorBadGlobalName, tokenizer);
            return 0;
        }
        QVNameRef name = tokenizer.GetTokenName();
        QVHandler* handler = tokenizer.GetHandler();
        QVHandlerList* handler_list = tokenizer.GetHandlerList();
        // Inside a handler only the handler is asked, outside only the handler list. With neither,
        // nothing shadows the name and the declaration below yields false.
        bool shadows = handler != nullptr
                           ? handler->HasVariable(name)
                           : handler_list != nullptr && handler_list->HasVariable(name);
        // Without explicit variables a global may share its name with an existing variable; only
        // the strict mode refuses it.
        if (gQVExplicitVariables && shadows) {
            gQVParseErrors->AddAtToken(kQVParseErrorGlobalShadowsVariable, tokenizer);
            return 0;
        }
        bool declared = handler != nullptr
                            ? handler->NewGlobal(name)
                            : handler_list != nullptr && handler_list->NewGlobal(name);
        if (!declared) return 0;
        bool done;
        if (!NextName(tokenizer, done)) return 0;
        if (done) return 1;
    }
}

void QVGlobalStatement::Exec(QVExecContext&) {}

uint32_t QVLocalStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVHandler* handler = tokenizer.GetHandler();
    QVHandlerList* handler_list = tokenizer.GetHandlerList();
    // Reports at the token current at the time of the call and returns 0, so a failing path can
    // end in one statement. Paths that hold the name must release it first.
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    for (;;) {
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassWord || IsFactorKeyword(tokenizer) || IsConstant(tokenizer))
            return fail(kQVParseErrorBadLocalName);
        // Retained because the tokenizer reads past this token before the name is declared. Each
        // way out of the loop body from here on releases it once.
        QVNameRef name = static_cast<QVNameRef>(QVValueRetain(tokenizer.GetTokenName()));
        // Every handler has its "it" already.
        bool is_it = QVEngineNameIs(name, kQVEngineNameIt);
        bool exists;
        if (constant_)
            exists = handler != nullptr
                         ? handler->HasConstant(name)
                         : handler_list != nullptr && handler_list->HasConstant(name);
        else
            exists = handler != nullptr
                         ? handler->HasVariable(name)
                         : handler_list != nullptr && handler_list->HasVariable(name);
        // Tested before the next token is read, so the error points at the repeated name itself.
        if (exists && !is_it) {
            QVValueRelease(name);
            return fail(kQVParseErrorDuplicateLocal);
        }

        QVValueRef value = nullptr;
        uint32_t status = tokenizer.NextToken(token_class);
        // Remembered because the end may be met while looking for "=". The check after the
        // declaration then returns without asking NextName for a token beyond the end.
        bool done = status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript;
        if (status == kQVTokenStatusToken && token_class == kQVTokenClassOperator &&
            tokenizer.TokenIs("=")) {
            value = ReadInitialValue(tokenizer);
            if (value == nullptr) {
                QVValueRelease(name);
                return fail(constant_ ? kQVParseErrorBadConstantValue : kQVParseErrorBadLocalValue);
            }
        } else if (status == kQVTokenStatusToken) {
            // Not an initial value, so the token is put back for NextName. In "local a, b" the
            // comma after a is read here, returned, and read again there.
            tokenizer.Backup();
        }
        // Reached when no "=" followed the name; an "=" with an unusable value has already failed
        // above with the other error.
        if (constant_ && value == nullptr) {
            QVValueRelease(name);
            return fail(kQVParseErrorNoConstantValue);
        }

        bool declared;
        if (constant_) {
            declared = handler != nullptr
                           ? handler->NewConstant(name, value)
                           : handler_list != nullptr && handler_list->NewConstant(name, value);
        } else if (is_it && exists) {
            // The existing variable serves, so no second one is made.
            declared = true;
        } else {
            // The declaration may also produce a reference expression for the variable. Nothing
            // here uses it, so it is deleted whatever the outcome.
            QVVariableReference* reference = nullptr;
            uint32_t made =
                handler != nullptr ? handler->NewLocal(name, value, reference)
                : handler_list != nullptr
                    ? handler_list->NewScriptLocal(name, value, reference, value != nullptr)
                    : 0;
            delete reference;
            declared = made == kQVHandlerFound;
        }
        // Both holds are dropped before the result is tested, so success and failure release
        // alike.
        QVValueRelease(name);
        if (value != nullptr) QVValueRelease(value);
        if (!declared) return fail(kQVParseErrorBadLocalName);
        if (done) return 1;
        if (!NextName(tokenizer, done)) return 0;
        if (done) return 1;
    }
}

void QVLocalStatement::Exec(QVExecContext&) {}
