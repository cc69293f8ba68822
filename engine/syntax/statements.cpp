// put, get, set, return, the arithmetic commands and the handler keywords.
#include "engine/syntax/statements.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "engine/exec/arithmetic.h"
#include "engine/exec/engine_statements.h"
#include "engine/exec/messages.h"
#include "engine/exec/network.h"
#include "engine/exec/server_hooks.h"
#include "engine/script/chunk.h"
#include "engine/script/chunk_variables.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/property.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/syntax/operators.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Preposition ids of the factor table.
enum : uint16_t {
    // QVPut::Parse compares these with the id of the looked-up entry, so they have to change
    // together with the table.
    kAfterId = 1,
    kBeforeId = 4,
    kIntoId = 7,
};

// Reads the next token when it is the word; otherwise leaves the tokenizer where it was.
bool SkipWord(QVTokenizer& tokenizer, const char* word) {
    // Backup is called only after a token was really read; at a line end or on a tokenizer error
    // there is none to hand back. An unread word lets callers try one alternative after another.
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status != kQVTokenStatusToken) return false;
    if (token_class == kQVTokenClassWord && tokenizer.TokenIs(word)) return true;
    tokenizer.Backup();
    return false;
}

// True at a line end or at the end of the script. A token that shows the statement goes on is
// handed back for the caller to read.
bool AtStatementEnd(QVTokenizer& tokenizer) {
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript) return true;
    if (status == kQVTokenStatusToken) tokenizer.Backup();
    return false;
}

// "else" ends a statement that a one-line "if" holds.
bool AtElse(QVTokenizer& tokenizer) {
    if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassElse, 0) != kQVTokenStatusToken)
        return false;
    // SkipToken has consumed the "else", so it is given back for the "if" that holds this
    // statement.
    tokenizer.Backup();
    return true;
}

// The values of put, get, set and return take comma lists, "1,2" joined as one text, as the
// scripts of the language are written; the cookie form's names and the url result do not.
uint32_t ParseInto(QVTokenizer& tokenizer, QVExpression*& r_expression, uint32_t code,
                   bool comma_list = false) {
    // Parsing goes into a local first, so a failure leaves r_expression as it was. On success the
    // old expression is deleted and the caller's field owns the new one. A code of 0 means that
    // this function adds no error of its own.
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(false, comma_list, expression) != kQVTokenStatusToken) {
        delete expression;
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
        return 0;
    }
    delete r_expression;
    r_expression = expression;
    return 1;
}

// Data read as UTF-16 code units, its length halved.
bool StringFromUnicodeData(QVDataRef data, QVStringRef& r_string) {
    // The division drops an odd last byte: 5 bytes give 2 units.
    uint32_t count = QVDataGetLength(data) / 2;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    void* block;
    // One unit more than needed is asked for, so the size is not 0 for empty data.
    if (!QVMemoryAllocate((size_t(count) + 1) * sizeof(char16_t), block)) return false;
    auto units = static_cast<char16_t*>(block);
    // Each pair is read low byte first, whatever the host's order: the bytes 0x41 0x00 give
    // 0x0041.
    for (uint32_t i = 0; i < count; ++i)
        units[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // On success the new string has taken over the block; on failure it is still ours and is freed
    // below.
    if (QVStringCreateWithCharsAndRelease(units, count, r_string)) return true;
    QVMemoryDeallocate(units);
    return false;
}

// After ConvertToNumberOrArray has succeeded, a value that is not a number is treated as an array
// by the arithmetic below.
bool IsNumber(const QVExecValue& value) {
    return value.kind == kQVExecValueKindDouble;
}

}  // namespace

// Returns 1 with a new expression that the caller owns, or 0 with r_destination untouched. It adds
// no error itself; ParseDestination adds the one that suits its command.
uint32_t QVParseContainerDestination(QVTokenizer& tokenizer, QVExpression*& r_destination) {
    // A word naming a visible variable is that variable; anything else a chunk in its
    // destination form.
    QVTokenizer before;
    // The test for a variable consumes a token even when it finds none, so the chunk has to start
    // again from this copy.
    before.Assign(tokenizer);
    uint32_t token_class;
    QVVariableReference* reference = nullptr;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class == kQVTokenClassWord &&
        tokenizer.FindVariableReference(tokenizer.GetTokenName(), reference) ==
            kQVTokenStatusToken) {
        // The name is already known to be a variable here, so keys that don't parse fail the whole
        // destination instead of trying it as a chunk.
        if (reference->ParseKeys(tokenizer) != 1) {
            delete reference;
            return 0;
        }
        r_destination = reference;
        return 1;
    }
    tokenizer.Assign(before);
    // The chunk must also rest on a variable: one that parses but has no root variable is refused
    // and deleted.
    auto chunk = new (std::nothrow) QVChunk(true);
    if (chunk == nullptr || chunk->Parse(tokenizer, false) != 1 ||
        chunk->GetRootVariable() == nullptr) {
        delete chunk;
        return 0;
    }
    r_destination = chunk;
    return 1;
}

// ---- put ------------------------------------------------------------------------------------

QVPut::~QVPut() {
    // append_text_ and whole_variable_ are not released here: the first is borrowed from the
    // literal in value_, the second was obtained from the destination.
    delete value_;
    delete destination_;
    delete cookie_name_;
    delete cookie_for_;
    delete cookie_on_;
    delete cookie_until_;
}

// The order is fixed: name, "for", "on", value, "until". Just the name and the value are required,
// and the word "with" before the value may be left out because the result of skipping it is
// ignored. An optional operand that isn't given stays null.
uint32_t QVPut::ParseCookie(QVTokenizer& tokenizer) {
    kind_ = kQVPutKindCookie;
    if (ParseInto(tokenizer, cookie_name_, kQVParseErrorPutValue) != 1) return 0;
    if (SkipWord(tokenizer, "for") && ParseInto(tokenizer, cookie_for_, kQVParseErrorPutValue) != 1)
        return 0;
    if (SkipWord(tokenizer, "on") && ParseInto(tokenizer, cookie_on_, kQVParseErrorPutValue) != 1)
        return 0;
    SkipWord(tokenizer, "with");
    if (ParseInto(tokenizer, value_, kQVParseErrorPutValue) != 1) return 0;
    if (SkipWord(tokenizer, "until") &&
        ParseInto(tokenizer, cookie_until_, kQVParseErrorPutValue) != 1)
        return 0;
    return 1;
}

uint32_t QVPut::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    // The two words are accepted in this order only, and just before "cookie"; the test after the
    // cookie form rejects them anywhere else.
    secure_ = SkipWord(tokenizer, "secure");
    httponly_ = SkipWord(tokenizer, "httponly");
    if (SkipWord(tokenizer, "cookie")) return ParseCookie(tokenizer);
    if (secure_ || httponly_) return fail(kQVParseErrorPutWord);

    QVTokenizer before_new;
    // The position is kept because "new" without "header" after it belongs to the value
    // expression.
    before_new.Assign(tokenizer);
    if (SkipWord(tokenizer, "new")) {
        if (SkipWord(tokenizer, "header")) {
            kind_ = kQVPutKindNewHeader;
            return ParseInto(tokenizer, value_, kQVParseErrorPutValue, true);
        }
        // "new" is then part of the value.
        tokenizer.Assign(before_new);
    }
    // Bit 0 of flags_ marks the unicode form. It rules out the quick append routes below and makes
    // Deliver convert the value as data.
    if (SkipWord(tokenizer, "unicode")) flags_ |= 1;
    // with_unicode tells which outputs may follow "unicode": "put unicode content x" parses, while
    // "put unicode binary x" fails with the word error.
    static const struct {
        const char* word;
        uint8_t kind;
        bool with_unicode;
    } outputs[] = {
        {"header", kQVPutKindHeader, false},
        {"content", kQVPutKindContent, true},
        {"markup", kQVPutKindMarkup, true},
        {"binary", kQVPutKindBinary, false},
    };
    for (const auto& output : outputs) {
        if (!SkipWord(tokenizer, output.word)) continue;
        if ((flags_ & 1) != 0 && !output.with_unicode) return fail(kQVParseErrorPutWord);
        kind_ = output.kind;
        return ParseInto(tokenizer, value_, kQVParseErrorPutValue, true);
    }

    if (ParseInto(tokenizer, value_, kQVParseErrorPutValue, true) != 1) return 0;
    // A value with nothing after it is complete. destination_ stays null and kind_ keeps its
    // initial value, so Deliver handles it without a chunk.
    if (AtStatementEnd(tokenizer) || AtElse(tokenizer)) return 1;
    uint32_t token_class;
    (void)tokenizer.NextToken(token_class);  // not at the end: a token follows
    const QVKeywordEntry* entry;
    // The class alone is not enough: the id is tested too, so that only "into", "before" and
    // "after" pass and another preposition fails as a wrong word.
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
        entry->keyword_class != kQVKeywordClassPreposition ||
        (entry->id != kAfterId && entry->id != kBeforeId && entry->id != kIntoId))
        return fail(kQVParseErrorPutWord);
    kind_ = entry->id == kAfterId    ? kQVPutKindAfter
            : entry->id == kBeforeId ? kQVPutKindBefore
                                     : kQVPutKindInto;

    // The message box, as "message", "msg" or "box", perhaps with "box" after.
    if (SkipWord(tokenizer, "message") || SkipWord(tokenizer, "msg") ||
        SkipWord(tokenizer, "box")) {
        // A second "box" is optional, as in "message box". destination_ stays null, which is how
        // Deliver knows that "into", "before" and "after" mean the message box.
        SkipWord(tokenizer, "box");
        return 1;
    }
    auto destination = new (std::nothrow) QVChunk(true);
    if (destination == nullptr) return 0;
    if (destination->Parse(tokenizer, false) != 1) {
        delete destination;
        return fail(kQVParseErrorPutDestination);
    }
    destination_ = destination;
    // The route is chosen once, at parse time, so that Exec needs a single test. It applies to
    // "put a & b after x": kind after, no unicode and a concatenation at the top of the value.
    join_after_ = kind_ == kQVPutKindAfter && flags_ == 0 && QVOperatorIsConcat(value_);
    // This is null unless the destination is a whole variable; Exec then bypasses the chunk and
    // uses put_mode_, worked out here from kind_.
    whole_variable_ = destination->GetPutVariable();
    put_mode_ = uint8_t(QVChunkPutMode(kind_));
    if (kind_ == kQVPutKindAfter && flags_ == 0 && whole_variable_ != nullptr)
        if (auto* literal = dynamic_cast<QVLiteral*>(value_)) {
            // No reference is taken: append_text_ points into the literal, so it is valid as long
            // as value_ is. A literal that is neither a string nor a name leaves append_text_ null
            // and goes the general way.
            QVValueRef held = literal->GetValue();
            uint32_t code = QVValueGetTypeCode(held);
            if (code == kQVValueTypeCodeString)
                append_text_ = static_cast<QVStringRef>(held);
            else if (code == kQVValueTypeCodeName)
                append_text_ = QVNameGetString(static_cast<QVNameRef>(held));
        }
    return 1;
}

QVLiteralText::~QVLiteralText() {
    // Parse may have failed before a text was kept, hence the test.
    if (text_ != nullptr) QVValueRelease(text_);
}

uint32_t QVLiteralText::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVStringRef text = tokenizer.GetTokenString();
    if (text == nullptr) return 0;
    // The statement keeps its own reference, released in the destructor, as the text is needed
    // long after the tokenizer has moved on.
    text_ = QVValueRetain(text);
    return 1;
}

void QVLiteralText::Exec(QVExecContext& context) {
    // The text goes out as a page's text does; a box that takes nothing ends the whole run.
    if (!QVExecPutIntoMessageBox(context, kQVMessageBoxPut, text_)) gQVExitAll = true;
}

namespace {

// The values that put, get and return statements are evaluating, innermost last: kept here rather
// than in each statement's native frame, so that a call in the value nests through a smaller
// frame. Statements nested deeper keep theirs on the native stack.
constexpr uint32_t kValueSlotCount = 8192;
// A slot belongs to one running statement at a time. If "put f(1) into x" starts with 0 slots in
// use it evaluates in slot 0, and a return inside f takes slot 1.
QVExecValue gValueSlots[kValueSlotCount];
// The count is also the index of the next free slot. It must go up before the value is evaluated,
// or a nested statement would write over the same slot, and it must come down on each way out.
uint32_t gValueSlotsInUse = 0;

}  // namespace

namespace {

// A variable named alone takes the pieces of a "&" put after it onto its text, without the
// joined string.
class VariableAppender final : public QVConcatPiecesTaker {
public:
    explicit VariableAppender(QVChunk* chunk) : chunk_(chunk) {}
    // Returning false declines the pieces, and nothing has been appended then. Returning true
    // means the put has been dealt with, even when the append failed, so the caller must not try
    // it again.
    bool Take(QVExecContext& context, const QVStringPiece* pieces, uint32_t count) override {
        QVVariable* variable = chunk_->ClearLiteralMarkOfWholeVariable(context);
        if (variable == nullptr) return false;
        // As a failed put into the variable reports it.
        if (!variable->AppendTextPieces(context, pieces, count)) {
            // An error already thrown is kept as the cause and just the status is set; the general
            // put error is thrown when there is none.
            if (!context.HasError())
                context.Throw(kQVExecErrorPutFailed);
            else
                context.SetStatus(kQVExecStatusError);
        }
        return true;
    }

private:
    // Borrowed from the put statement; the appender lives no longer than one ExecJoinAfter call.
    QVChunk* chunk_;
};

}  // namespace

// The cast holds because Parse sets join_after_ only after it has stored a QVChunk in
// destination_.
void QVPut::ExecJoinAfter(QVExecContext& context) {
    VariableAppender appender(static_cast<QVChunk*>(destination_));
    QVExecValue value;
    bool taken;
    QVConcatEvalOffering(value_, context, appender, value, taken);
    // The pieces went straight onto the variable, or failed with the error set by Take, so value
    // is not to be used.
    if (taken) return;
    // An evaluation error has to be caught before PutValue, which would otherwise store a value
    // that was not produced.
    if (context.HasError()) {
        context.EvalExprFailed(kQVExecErrorPutValue, value);
        return;
    }
    // A failed put leaves the status at error.
    (void)static_cast<QVChunk*>(destination_)->PutValue(context, kind_, value, false);
}

// The quick routes come first: a concatenation offered piece by piece, then a literal text
// appended to a whole variable. Neither needs a value slot. The rest evaluate value_ and then
// store it according to the destination.
void QVPut::Exec(QVExecContext& context) {
    if (join_after_) return ExecJoinAfter(context);
    if (append_text_ != nullptr)
        return QVEngineExecAppendTextToVariable(context, append_text_, whole_variable_);
    // With all 8192 slots taken the value goes onto the native stack, so deep nesting goes on
    // instead of running past the array.
    if (gValueSlotsInUse == kValueSlotCount) return ExecOnStack(context);
    QVExecValue& value = gValueSlots[gValueSlotsInUse++];
    if (context.EvalExpr(value_, kQVExecErrorPutValue, value)) {
        // Into a chunk at once, as Deliver would; a variable named alone takes it straight.
        if (whole_variable_ != nullptr)
            QVEngineExecPutExecValueIntoVariable(context, value, put_mode_, whole_variable_);
        else if (destination_ != nullptr)  // a failed put leaves the status at error
            (void)static_cast<QVChunk*>(destination_)
                ->PutValue(context, kind_, value, (flags_ & 1) != 0);
        else
            Deliver(context, value);
    }
    // This is reached after a failed evaluation as well; an early return added above would lose
    // the slot for good.
    --gValueSlotsInUse;
}

void QVPut::ExecOnStack(QVExecContext& context) {
    QVExecValue value;
    if (context.EvalExpr(value_, kQVExecErrorPutValue, value)) Deliver(context, value);
}

// Handles what is left once the value is known: a chunk destination, or else the message box, the
// cookie form and the outputs. For the last three the value is first turned into one owned text,
// which is released at the end.
void QVPut::Deliver(QVExecContext& context, QVExecValue& value) {
    if (destination_ != nullptr) {
        // The chunk writes into the variable, or the text of the object, it names; a failed
        // put leaves the status at error.
        (void)static_cast<QVChunk*>(destination_)
            ->PutValue(context, kind_, value, (flags_ & 1) != 0);
        return;
    }

    // The value as text, or as data for the unicode forms.
    bool as_data = (flags_ & 1) != 0 && (kind_ == kQVPutKindNone || kind_ == kQVPutKindContent ||
                                         kind_ == kQVPutKindMarkup);
    // This holds a single reference from here to the end of the function. The returns before it is
    // set have already released what they made.
    QVValueRef text = nullptr;
    if (as_data) {
        QVDataRef data;
        if (!context.ConvertExecValue(value, kQVExecValueKindDataRef, &data)) {
            context.Throw(kQVExecErrorPutFailed);
            return;
        }
        QVStringRef string;
        bool made = StringFromUnicodeData(data, string);
        // The data is released before the result is tested, so success and failure both drop it.
        QVValueRelease(data);
        if (!made) {
            context.Throw(kQVExecErrorMessageBox);
            return;
        }
        text = string;
    } else {
        QVStringRef string;
        if (!context.ConvertExecValue(value, kQVExecValueKindStringRef, &string)) {
            context.Throw(kQVExecErrorPutFailed);
            return;
        }
        text = string;
    }

    // No destination chunk exists at this point, so the into, after and before kinds all refer to
    // the message box.
    switch (kind_) {
        case kQVPutKindInto:
            QVEngineExecPutIntoMessage(context, text, kQVMessageBoxInto);
            break;
        case kQVPutKindAfter:
            QVEngineExecPutIntoMessage(context, text, kQVMessageBoxAfter);
            break;
        case kQVPutKindBefore:
            QVEngineExecPutIntoMessage(context, text, kQVMessageBoxBefore);
            break;
        case kQVPutKindNone:
            QVEngineExecPutIntoMessage(context, text, kQVMessageBoxPut);
            break;
        case kQVPutKindCookie: {
            // The set-cookie operation belongs to a server run mode this runtime lacks: the
            // operands are checked and nothing is set.
            QVStringRef name = nullptr, path = nullptr, domain = nullptr;
            uint32_t until = 0;
            // The chain stops at the first operand that fails, so later strings may not have been
            // made; they start as null and the loop below releases just those that are set.
            bool checked =
                context.EvalExprAsStringRef(cookie_name_, kQVExecErrorMessageBox, name) &&
                context.EvalOptionalExprAsUInt(cookie_until_, 0, kQVExecErrorMessageBox, until) &&
                context.EvalOptionalExprAsStringRef(cookie_for_, kQVEmptyString,
                                                    kQVExecErrorMessageBox, path) &&
                context.EvalOptionalExprAsStringRef(cookie_on_, kQVEmptyString,
                                                    kQVExecErrorMessageBox, domain);
            (void)checked;
            for (QVStringRef string : {name, path, domain})
                if (string != nullptr) QVValueRelease(string);
            break;
        }
        default:
            // Headers, content, markup and binary are outputs of a server run mode.
            if (!QVServerPutOutput(context, kind_, text)) context.Throw(kQVExecErrorMessageBox);
            break;
    }
    QVValueRelease(text);
}

// ---- get ------------------------------------------------------------------------------------

QVGet::~QVGet() {
    delete value_;
}

// The comma list form is allowed, so "get 1,2" is read as one value.
uint32_t QVGet::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    return ParseInto(tokenizer, value_, kQVParseErrorGetValue, true);
}

void QVGet::Exec(QVExecContext& context) {
    // The same slot scheme as in QVPut::Exec: the slot is taken before the evaluation and given
    // back whether or not it succeeds.
    if (gValueSlotsInUse == kValueSlotCount) return ExecOnStack(context);
    QVExecValue& value = gValueSlots[gValueSlotsInUse++];
    if (context.EvalExpr(value_, kQVExecErrorGetValue, value)) QVEngineExecGet(context, value);
    --gValueSlotsInUse;
}

void QVGet::ExecOnStack(QVExecContext& context) {
    QVExecValue value = QVExecValueEmpty();
    if (!context.EvalExpr(value_, kQVExecErrorGetValue, value)) return;
    QVEngineExecGet(context, value);
}

// ---- set ------------------------------------------------------------------------------------

QVSet::~QVSet() {
    delete property_;
    delete value_;
}

uint32_t QVSet::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    QVTokenizer before;
    // The first token has to be read to see whether it is "the"; when it is another word, it
    // belongs to the property and the tokenizer goes back to it.
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return fail(kQVParseErrorSetNoToken);
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
        entry->keyword_class != kQVKeywordClassThe)
        tokenizer.Assign(before);
    // With or without "the", the reference reads as if it had been there.
    auto property = new (std::nothrow) QVProperty;
    if (property == nullptr) return 0;
    // The field takes ownership before the parse, so a property that fails to parse is freed by
    // the destructor.
    property_ = property;
    if (property->Parse(tokenizer, true) != 1) return fail(kQVParseErrorSetProperty);
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassTo, 0) != kQVTokenStatusToken)
        return fail(kQVParseErrorSetNoTo);
    return ParseInto(tokenizer, value_, kQVParseErrorSetValue, true);
}

void QVSet::Exec(QVExecContext& context) {
    QVExecValue value = QVExecValueEmpty();
    if (!context.EvalExpr(value_, kQVExecErrorSetValue, value)) return;
    // The result is emptied after the value has been evaluated, so that "set the x of y to the
    // result" still sees the old result, and before the property is set, so that a result left by
    // the setting is kept.
    context.SetTheResultToEmpty();
    property_->Set(context, value);
    if (context.HasError()) {
        // The value or the property may have moved the reported position while running; the error
        // is placed at this statement again.
        context.SetLineAndColumn(line, column);
        context.Throw(kQVExecErrorSetProperty);
    }
}

// ---- return ---------------------------------------------------------------------------------

QVReturn::~QVReturn() {
    delete value_;
    delete url_result_;
}

uint32_t QVReturn::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    if (ParseInto(tokenizer, value_, kQVParseErrorReturnValue, true) != 1) return 0;
    if (SkipWord(tokenizer, "for")) {
        if (SkipWord(tokenizer, "value"))
            form_ = kForValue;
        else if (SkipWord(tokenizer, "error"))
            form_ = kForError;
        else
            return fail(kQVParseErrorReturnFor);
        // "for value" and "for error" are allowed in message and function handlers alone. With no
        // handler known to the tokenizer the test is passed over.
        QVHandler* handler = tokenizer.GetHandler();
        if (handler != nullptr && handler->GetKind() != kQVHandlerKindMessage &&
            handler->GetKind() != kQVHandlerKindFunction)
            return fail(kQVParseErrorReturnForm);
        return 1;
    }
    if (SkipWord(tokenizer, "with")) {
        if (!SkipWord(tokenizer, "urlresult")) return fail(kQVParseErrorReturnValue);
        form_ = kWithUrlResult;
        // Unlike the returned value, this operand takes no comma list.
        return ParseInto(tokenizer, url_result_, kQVParseErrorReturnValue);
    }
    return 1;
}

void QVReturn::Exec(QVExecContext& context) {
    // Only the plain form may take this shortcut, since the other forms need the value for a
    // different call. Resolve comes after it, so it is run just when the shortcut did not apply.
    if (form_ == kPlain && ReturnHeldNumber(context)) return;
    value_variable_.Resolve(value_);
    if (gValueSlotsInUse == kValueSlotCount) return ExecOnStack(context);
    QVExecValue& returned = gValueSlots[gValueSlotsInUse++];
    if (context.EvalExpr(value_, kQVExecErrorReturnValue, returned)) Deliver(context, returned);
    --gValueSlotsInUse;
}

// False means that no number was found and the context was left alone, so Exec can go on to
// evaluate the expression.
bool QVReturn::ReturnHeldNumber(QVExecContext& context) {
    // A variable holding a number is returned as Deliver returns one, without a copy of it.
    const double* number = value_variable_.Find();
    if (number == nullptr) return false;
    context.SetTheResultToReal(*number);
    context.SetStatus(kQVExecStatusReturnHandler);
    return true;
}

void QVReturn::ExecOnStack(QVExecContext& context) {
    QVExecValue returned;
    if (!context.EvalExpr(value_, kQVExecErrorReturnValue, returned)) return;
    Deliver(context, returned);
}

// Plain numbers leave early. The other values become a QVValueRef that is owned here and released
// after the call chosen by form_, on the failing path of the url result too.
void QVReturn::Deliver(QVExecContext& context, QVExecValue& returned) {
    // A number is returned as it is, without a value made of it.
    if (form_ == kPlain && returned.kind == kQVExecValueKindDouble) {
        context.SetTheResultToReal(returned.double_value);
        context.SetStatus(kQVExecStatusReturnHandler);
        return;
    }
    QVValueRef value;
    if (!context.ExecValueToValueRef(returned, value) || context.HasError()) {
        context.Throw(kQVExecErrorReturnValue);
        return;
    }
    switch (form_) {
        case kForValue:
            QVEngineExecReturnValue(context, value);
            break;
        case kForError:
            QVEngineExecReturnError(context, value);
            break;
        case kWithUrlResult: {
            QVValueRef url_result;
            // The second operand is evaluated after the value, so a failure here has to release
            // the value before leaving.
            if (!context.EvalExprAsValueRef(url_result_, kQVExecErrorReturnValue, url_result)) {
                QVValueRelease(value);
                return;
            }
            QVNetworkSetUrlResult(context, value, url_result);
            QVValueRelease(url_result);
            break;
        }
        default:
            QVEngineExecReturn(context, value);
            break;
    }
    QVValueRelease(value);
    // The status that ends the handler is set only without an error; it would otherwise write over
    // the error status.
    if (!context.HasError()) context.SetStatus(kQVExecStatusReturnHandler);
}

// ---- add, subtract, multiply, divide --------------------------------------------------------

QVArithmeticStatement::~QVArithmeticStatement() {
    delete source_;
    delete destination_;
}

uint32_t QVArithmeticStatement::ParseSource(QVTokenizer& tokenizer) {
    // No comma list is allowed here, so "add 1,2 to x" is not read as adding one joined text.
    return ParseInto(tokenizer, source_, codes_.parse_source);
}

uint32_t QVArithmeticStatement::ParseDestination(QVTokenizer& tokenizer) {
    if (QVParseContainerDestination(tokenizer, destination_) == 1) {
        // Null for a variable reference and set for a chunk. Exec uses it to choose between
        // storing into the variable and putting into the chunk. It is a second view of
        // destination_, not a second owner.
        chunk_destination_ = dynamic_cast<QVChunk*>(destination_);
        return 1;
    }
    gQVParseErrors->AddAtToken(codes_.parse_destination, tokenizer);
    return 0;
}

uint32_t QVArithmeticStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Add and subtract read the source first, as in "add 3 to x"; multiply and divide read the
    // destination first, as in "multiply x by 3". The word between them is checked in the same way
    // for both.
    if ((destination_first_ ? ParseDestination(tokenizer) : ParseSource(tokenizer)) != 1) return 0;
    if (tokenizer.SkipToken(kQVKeywordTableFactor, preposition_, 0) != kQVTokenStatusToken) {
        gQVParseErrors->AddAtToken(codes_.parse_preposition, tokenizer);
        return 0;
    }
    return destination_first_ ? ParseSource(tokenizer) : ParseDestination(tokenizer);
}

// Works out destination op source and stores it back in the destination. The source is evaluated
// first, then the destination is read. Numbers and arrays mix in three ways: number with number,
// array with number, and array with array; an array into a number is refused. From the moment a
// value has been evaluated, each early exit has to release it.
void QVArithmeticStatement::Exec(QVExecContext& context) {
    QVExecValue source = QVExecValueEmpty();
    // A source that yields a number at once skips the general evaluation and the conversion.
    if (source_number_.Get(context.GetConvertOctals(), source_, source.double_value)) {
        source.kind = kQVExecValueKindDouble;
    } else if (!context.EvalExpr(source_, codes_.source, source)) {
        return;
    } else if (!context.ConvertToNumberOrArray(source)) {
        QVExecValueRelease(source);
        context.Throw(codes_.source);
        return;
    }
    // A variable that still holds its own name counts as empty. A whole variable is read and
    // stored without looking for it again.
    QVVariableReference* root = destination_->GetRootVariable();
    QVVariable* whole = nullptr;
    if (root != nullptr && static_cast<QVExpression*>(root) == destination_ &&
        chunk_destination_ == nullptr)
        whole = root->ClearLiteralMarkOfWhole(context);
    else if (root != nullptr)
        root->ClearLiteralMark();
    // Indexed by op_, so the order and number of entries must match the operator numbering.
    static const uint32_t kArrayErrors[] = {332, 374, 147, 593, 8, 311, 642};
    QVExecValue result = QVExecValueEmpty();
    bool computed;
    if (whole != nullptr && source.kind == kQVExecValueKindDouble && whole->HoldsInlineNumber()) {
        // A number into a variable holding a number: read and stored in place.
        double a = whole->GetExecValue().double_value, b = source.double_value;
        // A sum is worked out with the source first, the other operators with the destination
        // first. With x at 10, "add 3 to x" computes 3 + 10, while "subtract 3 from x" leaves the
        // order alone and computes 10 - 3 = 7.
        if (op_ == kQVArithmeticPlus) std::swap(a, b);
        // The general routine runs when the quick one gives false. If it fails as well, nothing is
        // stored and the variable keeps its number.
        if (QVEvalFiniteSumOrDifference(op_, a, b, result.double_value) ||
            QVEvalArithmetic(context, op_, a, b, result.double_value))
            whole->SetInlineNumber(context, result.double_value);
        return;
    }
    QVExecValue destination = QVExecValueEmpty();
    if (whole != nullptr) {
        if (!whole->EvalOnPath(context.GetCompareOptions(), kQVEmptyKeyPath, destination)) {
            QVExecValueRelease(destination);
            QVExecValueRelease(source);
            context.Throw(codes_.destination);
            return;
        }
    } else if (!context.EvalExpr(destination_, codes_.destination, destination)) {
        QVExecValueRelease(source);
        return;
    }
    // From here on both operands are held, and each way out calls this exactly once.
    auto release = [&]() {
        QVExecValueRelease(source);
        QVExecValueRelease(destination);
    };
    if (!context.ConvertToNumberOrArray(destination)) {
        release();
        context.Throw(codes_.destination);
        return;
    }
    // The destination can't become an array through arithmetic: a number with an array source is
    // refused, though an array destination accepts a number.
    if (!IsNumber(source) && IsNumber(destination)) {
        release();
        context.Throw(codes_.mixed);
        return;
    }
    if (IsNumber(source) && IsNumber(destination)) {
        double a = destination.double_value, b = source.double_value;
        // The same order of operands as in the quick path above, so both give the same result.
        if (op_ == kQVArithmeticPlus) a = source.double_value, b = destination.double_value;
        computed = QVEvalFiniteSumOrDifference(op_, a, b, result.double_value) ||
                   QVEvalArithmetic(context, op_, a, b, result.double_value);
        result.kind = kQVExecValueKindDouble;
    } else if (IsNumber(source)) {
        computed = QVEvalArrayOpNumber(context, destination.arrayref_value, op_,
                                       source.double_value, result.arrayref_value);
        result.kind = kQVExecValueKindArrayRef;
    } else {
        QVArrayRef first = destination.arrayref_value, second = source.arrayref_value;
        // The sum takes the source's keys.
        if (op_ == kQVArithmeticPlus)
            first = source.arrayref_value, second = destination.arrayref_value;
        computed = QVEvalArrayOpArray(context, first, op_, second, kArrayErrors[op_],
                                      result.arrayref_value);
        result.kind = kQVExecValueKindArrayRef;
    }
    // The operands are released before the store, whether or not the calculation worked; the
    // result is held separately.
    release();
    // After a failed calculation result holds nothing to store, and the destination keeps its old
    // value.
    if (!computed) return;
    if (QVChunk* chunk = chunk_destination_) {
        // Into the chunk, as put does.
        if (!chunk->PutValue(context, kQVPutKindInto, result, false)) context.Throw(codes_.store);
        return;
    }
    // A whole variable already found is written directly; a reference with a longer path is stored
    // through its container.
    if (whole != nullptr
            ? !whole->SetExecValue(context, result, kQVPutModeReplace)
            : !destination_->SetContainerExecValue(context, result, kQVPutModeReplace)) {
        // After a failed store the result is still held here and has to be released before the
        // error is thrown.
        QVExecValueRelease(result);
        context.Throw(codes_.store);
    }
}

// The flag false makes the source come first, with "to" between. The list fills codes_ in the
// order of its fields, so the numbers can't be rearranged on their own.
QVAddStatement::QVAddStatement()
    : QVArithmeticStatement(kQVArithmeticPlus, kQVKeywordClassTo, false, {7, 8, 6, 10, 9, 12, 11}) {
}

// "subtract 3 from x": the source is read first, yet it is the right-hand operand in Exec.
QVSubtractStatement::QVSubtractStatement()
    : QVArithmeticStatement(kQVArithmeticMinus, kQVKeywordClassFrom, false,
                            {405, 406, 404, 579, 578, 581, 580}) {}

// The flag true makes the destination come first. The word between is matched by its class, with 0
// passed for the id.
QVMultiplyStatement::QVMultiplyStatement()
    : QVArithmeticStatement(kQVArithmeticTimes, kQVKeywordClassPreposition, true,
                            {253, 254, 252, 334, 333, 336, 335}) {}

// The destination is the dividend: with x at 20, "divide x by 4" computes 20 / 4 and stores 5.
QVDivideStatement::QVDivideStatement()
    : QVArithmeticStatement(kQVArithmeticOver, kQVKeywordClassPreposition, true,
                            {81, 82, 80, 149, 148, 151, 150}) {}

// ---- handler keywords -----------------------------------------------------------------------

uint32_t QVHandlerKeyword::Parse(QVTokenizer& tokenizer) {
    // The position is recorded, but the parse then always reports failure, without adding an
    // error: such a keyword doesn't stand as a statement of its own.
    SetPosition(tokenizer);
    return 0;
}
