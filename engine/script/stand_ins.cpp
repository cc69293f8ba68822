// Stand-ins for parts not built yet (see stand_ins.h): each answers "nothing here" honestly.
#include "engine/script/stand_ins.h"

#include <new>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/convert.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

// ---- Handlers, handler lists and behaviour uses ---------------------------------------------

QVNameRef QVHandler::GetName() const {
    return kQVEmptyName;
}

QVVariableReference* QVHandler::GetItReference() {
    return nullptr;
}

uint32_t QVHandler::FindVariable(QVNameRef, QVVariableReference*&) {
    return kQVTokenStatusNoMatch;
}

uint32_t QVHandler::NewLocal(QVNameRef, QVValueRef, QVVariableReference*&) {
    return kQVTokenStatusError;
}

uint32_t QVHandler::FindConstant(QVNameRef, QVExpression*&) {
    return kQVTokenStatusNoMatch;
}

QVVariable* QVHandler::GetRunningLocal(uint16_t) {
    return nullptr;
}

QVContainer* QVHandler::GetRunningParameter(uint16_t) {
    return nullptr;
}

uint32_t QVHandlerList::FindVariable(QVNameRef, bool, QVVariableReference*&) {
    return kQVTokenStatusNoMatch;
}

uint32_t QVHandlerList::NewScriptLocal(QVNameRef, QVValueRef, QVVariableReference*&, bool) {
    return kQVTokenStatusError;
}

uint32_t QVHandlerList::FindConstant(QVNameRef, QVExpression*&) {
    return kQVTokenStatusNoMatch;
}

QVVariable* QVParentScriptUse::GetScriptLocal(uint16_t) {
    return nullptr;
}

// ---- The debugger ---------------------------------------------------------------------------

extern "C" {
const QVWatchedVariable* gQVWatchedVariables = nullptr;
uint16_t gQVWatchedVariableCount = 0;
void (*gQVWatchReportObserver)(QVExecContext&, QVNameRef, QVValueRef) = nullptr;
void (*gQVMessageBoxObserver)(QVExecContext&, QVStringRef) = nullptr;

bool QVDebuggerTakesErrors(void) {
    return false;
}
}  // extern "C"

bool QVExecContext::ReportErrorToDebugger(uint16_t, uint16_t, uint32_t) {
    return false;
}

void QVExecContext::ReportWatchedVariable(QVNameRef name, QVValueRef value) {
    if (gQVWatchReportObserver != nullptr) gQVWatchReportObserver(*this, name, value);
}

void QVExecContext::ReportMessageBoxChange(QVStringRef text) {
    if (gQVMessageBoxObserver != nullptr) gQVMessageBoxObserver(*this, text);
}

// ---- Evaluating script text -----------------------------------------------------------------

// Needs the full expression parser: the text is not evaluated and the status becomes error.
bool QVExecContext::EvalExpressionText(QVStringRef, QVValueRef&) {
    SetStatus(kQVExecStatusError);
    return false;
}

bool QVExecContext::EvalExpressionTextToExecValue(QVStringRef, QVExecValue&) {
    SetStatus(kQVExecStatusError);
    return false;
}

// ---- The expression parser ------------------------------------------------------------------

namespace {

// Whether the token after a complete operand would carry the expression on in the full parser.
bool ContinuesExpression(const QVTokenizer& tokenizer, uint32_t token_class, bool comma_allowed) {
    switch (token_class) {
        case kQVTokenClassOperator:
        case kQVTokenClassMinus:
        case kQVTokenClassCloseParenthesis:
            return true;
        case kQVTokenClassComma:
            return comma_allowed;
        case kQVTokenClassWord: {
            const QVKeywordEntry* entry;
            return tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
                   (entry->keyword_class == kQVKeywordClassUnaryOperator ||
                    entry->keyword_class == kQVKeywordClassBinaryOperator);
        }
        default:
            return false;
    }
}

}  // namespace

// Reads only an expression that is one number, one quoted literal or one constant, as the
// full parser would read it. Anything longer or of another form fails with no error of its
// own, so that the caller's error is the one reported.
uint32_t QVTokenizer::ParseExpression(bool, bool comma_allowed, QVExpression*& r_root) {
    r_root = nullptr;
    uint32_t token_class;
    uint32_t status = NextToken(token_class);
    if (status != kQVTokenStatusToken) {
        if (status != kQVTokenStatusError && gQVParseErrors != nullptr)
            gQVParseErrors->AddAtToken(114, *this);
        return 0;
    }
    QVExpression* operand = nullptr;
    switch (token_class) {
        case kQVTokenClassNumber: {
            QVNameRef name = GetTokenName();
            double real;
            if (!QVTypeConvertStringToReal(QVNameGetString(name), real, false)) {
                if (gQVParseErrors != nullptr) gQVParseErrors->AddAtToken(118, *this);
                return 0;
            }
            QVStringSetNumericValue(QVNameGetString(name), real);
            operand = new (std::nothrow) QVLiteral(name);
            break;
        }
        case kQVTokenClassLiteral:
            operand = new (std::nothrow) QVLiteral(GetTokenName());
            break;
        case kQVTokenClassWord:
            if (LookupConstant(operand) == kQVTokenStatusToken) break;
            return 0;
        default:
            return 0;
    }
    if (operand == nullptr) return 0;
    operand->Parse(*this, false);
    status = NextToken(token_class);
    if (status == kQVTokenStatusToken) {
        bool continues = ContinuesExpression(*this, token_class, comma_allowed);
        Backup();
        if (continues) {
            delete operand;
            return 0;
        }
    } else if (status == kQVTokenStatusError) {
        delete operand;
        return 0;
    }
    r_root = operand;
    return 1;
}

// ---- Display and path services --------------------------------------------------------------

extern "C" {

bool QVDisplayParseColor(QVStringRef, QVColor&) {
    return false;
}

bool QVPathResolve(QVStringRef, QVStringRef&) {
    return false;
}

bool QVFolderGetCurrent(QVStringRef& r_path) {
    bool pending = QVErrorIsPending();
    if (QVSFileGetCurrentDirectory(r_path)) return true;
    if (!pending) QVErrorReset();
    return false;
}

bool QVPathExists(QVStringRef path, bool is_file) {
    bool pending = QVErrorIsPending();
    QVSFileType type;
    if (!QVSFileGetType(path, true, type)) {
        if (!pending) QVErrorReset();
        return false;
    }
    return is_file ? type != kQVSFileTypeDirectory : type == kQVSFileTypeDirectory;
}

bool QVSystemGetTempFileName(QVStringRef&) {
    return false;
}

bool QVSystemGetEnvironmentVariable(QVStringRef, QVStringRef&) {
    return false;
}

bool QVSystemSetEnvironmentVariable(QVStringRef, QVStringRef) {
    return false;
}

}  // extern "C"
