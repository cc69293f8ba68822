// The built-in function nodes: the parsers of the forms and the one evaluation they share.
#include "engine/syntax/functions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/exec/engine_statements.h"
#include "engine/exec/introspection.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Chunk words of "selectedbutton" and the data properties "keys" lists.
enum : uint16_t {
    kBackgroundId = 45,
    kCardId = 46,
    kFamilyId = 499,
};
// Zero must stay out of this list, because QVKeysFunction::Parse takes a data_property_ of 0 to
// mean that no entry matched.
constexpr uint16_t kDataProperties[] = {118, 123, 736, 737, 738, 739};

bool SkipFactor(QVTokenizer& tokenizer, uint32_t keyword_class, uint16_t id = 0) {
    return tokenizer.SkipToken(kQVKeywordTableFactor, keyword_class, id) == kQVTokenStatusToken;
}

bool SkipOpen(QVTokenizer& tokenizer) {
    return SkipFactor(tokenizer, kQVKeywordClassOpenParenthesis);
}

bool SkipClose(QVTokenizer& tokenizer) {
    return SkipFactor(tokenizer, kQVKeywordClassCloseParenthesis);
}

// A comma has a token class of its own, so the token is read and, when it turns out to be
// something else, put back. With any status but a token there is nothing to put back.
bool SkipComma(QVTokenizer& tokenizer) {
    uint32_t token_class;
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusToken && token_class == kQVTokenClassComma) return true;
    if (status == kQVTokenStatusToken) tokenizer.Backup();
    return false;
}

// One factor (a single operand) or a whole expression into the slot; false leaves it empty.
bool ParseOperand(QVTokenizer& tokenizer, bool single, QVExpression*& r_slot) {
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(single, false, expression) != kQVTokenStatusToken) {
        delete expression;
        return false;
    }
    r_slot = expression;
    return true;
}

// Maps an argument kind to the value kind it is evaluated as. Kinds with no plain value, such as
// number lists and containers, map to none, and EvalArgument relies on that to pass their
// expression on unevaluated.
uint32_t ExecKindOf(uint8_t kind) {
    switch (kind) {
        case kQVFunctionArgumentAny:
            return kQVExecValueKindValueRef;
        case kQVFunctionArgumentString:
        case kQVFunctionArgumentNonEmptyString:
            return kQVExecValueKindStringRef;
        case kQVFunctionArgumentName:
            return kQVExecValueKindNameRef;
        case kQVFunctionArgumentData:
            return kQVExecValueKindDataRef;
        case kQVFunctionArgumentArray:
        case kQVFunctionArgumentArrayOrEmpty:
            return kQVExecValueKindArrayRef;
        case kQVFunctionArgumentUInt:
        case kQVFunctionArgumentNonEmptyUInt:
            return kQVExecValueKindUInt;
        case kQVFunctionArgumentInt:
            return kQVExecValueKindInt;
        case kQVFunctionArgumentBool:
            return kQVExecValueKindBool;
        case kQVFunctionArgumentDouble:
            return kQVExecValueKindDouble;
        case kQVFunctionArgumentPoint:
            return kQVExecValueKindPoint;
        case kQVFunctionArgumentColor:
            return kQVExecValueKindColor;
        default:
            return kQVExecValueKindNone;
    }
}

// The value of an absent argument with a default.
bool StoreDefault(const QVFunctionArgument& argument, QVExecValue& r_slot) {
    // All bits are cleared first, so a kind that takes no default below is left zeroed.
    // r_slot.kind is set only once a default is stored; until then it keeps the empty kind from
    // the constructor, and the destructor has nothing to release.
    r_slot.bits = 0;
    uint32_t kind = ExecKindOf(argument.kind);
    if (argument.default_text != nullptr) {
        if (kind == kQVExecValueKindNameRef) {
            QVNameRef name;
            if (!QVNameCreateWithNativeChars(argument.default_text,
                                             std::strlen(argument.default_text), name))
                return false;
            r_slot.nameref_value = name;
        } else {
            QVStringRef text;
            if (!QVStringCreateWithCString(argument.default_text, text)) return false;
            r_slot.stringref_value = text;
        }
        r_slot.kind = kind;
        return true;
    }
    switch (kind) {
        case kQVExecValueKindUInt:
            r_slot.uint_value = uint32_t(argument.default_number);
            break;
        case kQVExecValueKindInt:
            r_slot.int_value = int32_t(argument.default_number);
            break;
        case kQVExecValueKindDouble:
            r_slot.double_value = argument.default_number;
            break;
        default:
            return true;  // none: references stay null
    }
    r_slot.kind = kind;
    return true;
}

// Grows a number list by one; false when memory runs out.
bool AppendNumber(QVFunctionArguments& x_arguments, uint32_t& x_capacity, double number) {
    // A capacity of 0 means no block yet, and growth goes 16, 32, 64, so adding the 17th number
    // reallocates to 32. numbers and x_capacity change only after the reallocation succeeds, which
    // keeps them in step with each other on failure.
    if (x_arguments.number_count == x_capacity) {
        uint32_t grown = x_capacity != 0 ? x_capacity * 2 : 16;
        void* block;
        if (!QVMemoryReallocate(x_arguments.numbers, size_t(grown) * sizeof(double), block))
            return false;
        x_arguments.numbers = static_cast<double*>(block);
        x_capacity = grown;
    }
    x_arguments.numbers[x_arguments.number_count++] = number;
    return true;
}

}  // namespace

QVFunctionArguments::QVFunctionArguments() {
    // Each slot starts empty because the destructor releases all six, whether or not evaluation
    // got as far as filling them.
    for (QVExecValue& value : values)
        value = QVExecValueEmpty();
}

QVFunctionArguments::~QVFunctionArguments() {
    for (QVExecValue& value : values)
        QVExecValueRelease(value);
    // The object references and the number list belong to the call and go with it. The entries of
    // expressions are borrowed from the node, which deletes them itself, so they are left alone
    // here.
    for (QVObjectRef* object : objects)
        delete object;
    QVMemoryDeallocate(numbers);
}

// ---- The shared base --------------------------------------------------------------------------

QVFunction::~QVFunction() {
    for (QVExpression*& argument : arguments_) {
        delete argument;
        argument = nullptr;
    }
}

uint32_t QVFunction::Fail(QVTokenizer& tokenizer, uint32_t code) {
    // The more specific code goes in first and the row's own parse code follows it, so one failure
    // can add two errors. A code of 0 adds only the row's. The 0 returned is the result of a
    // failed parse, so a caller can return this call directly.
    if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
    if (row_.parse_code != 0) {
        if (row_.code_at_node)
            gQVParseErrors->Add(row_.parse_code, line, column);
        else
            gQVParseErrors->AddAtToken(row_.parse_code, tokenizer);
    }
    return 0;
}

uint32_t QVFunction::ParseObjectReference(QVTokenizer& tokenizer, uint32_t position,
                                          uint32_t code) {
    auto chunk = new (std::nothrow) QVChunk(false);
    if (chunk == nullptr) return 0;
    if (chunk->Parse(tokenizer, false) != 1) {
        delete chunk;
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
        return 0;
    }
    // EvalArgument turns the expression of an object argument into a QVChunk with a static_cast,
    // so such a position has to be filled here and not by ParseOperand.
    arguments_[position] = chunk;
    return 1;
}

void QVFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    if (row_.call == nullptr) {
        // Only rows whose grammar has a class of its own lack a routine, and their classes
        // evaluate themselves; a row left without either fails cleanly.
        std::fprintf(stderr, "ERROR: eval method for function %s not implemented properly\n",
                     row_.name);
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The arguments live for the length of the call, so what was evaluated is released on leaving,
    // both after a failed argument and after the routine returns. A routine therefore has to
    // retain whatever it keeps.
    QVFunctionArguments arguments;
    if (!EvalArguments(context, arguments)) return;
    row_.call(context, arguments, r_value);
}

bool QVFunction::EvalArguments(QVExecContext& context, QVFunctionArguments& r_arguments) {
    // The order is that of the table row, which can differ from the written order, since each
    // entry carries its own position. It decides which side effects come first and which error is
    // raised when several arguments would fail.
    for (uint32_t i = 0; i < row_.argument_count; ++i)
        if (!EvalArgument(context, row_.arguments[i], r_arguments)) return false;
    return true;
}

bool QVFunction::EvalArgument(QVExecContext& context, const QVFunctionArgument& argument,
                              QVFunctionArguments& r_arguments) {
    uint32_t position = argument.position;
    QVExpression* expression = arguments_[position];
    QVExecValue& slot = r_arguments.values[position];
    // No expression means the argument was left out: present is false, so the Optional accessors
    // answer null, and the default goes into the slot. StoreDefault fails only when a name or text
    // cannot be created, hence the memory error.
    if (expression == nullptr) {
        r_arguments.present[position] = false;
        if (StoreDefault(argument, slot)) return true;
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    r_arguments.present[position] = true;
    uint32_t code = argument.code;
    slot.bits = 0;
    bool evaluated;
    switch (argument.kind) {
        case kQVFunctionArgumentObject:
        case kQVFunctionArgumentObjectPart: {
            auto chunk = static_cast<QVChunk*>(expression);
            auto object = new (std::nothrow) QVObjectRef;
            if (object == nullptr) {
                context.Throw(kQVExecErrorNoMemory);
                return false;
            }
            // Stored before it is resolved, so that the destructor of the arguments deletes it if
            // GetObjectRef fails.
            r_arguments.objects[position] = object;
            if (chunk->GetObjectRef(context, *object, false)) return true;
            if (code != 0) context.Throw(code);
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        case kQVFunctionArgumentArrayOrEmpty:
            evaluated = context.EvalExprAsArrayRefOrEmpty(expression, code, slot.arrayref_value);
            break;
        case kQVFunctionArgumentNonEmptyUInt:
            evaluated = context.EvalExprAsNonEmptyUInt(expression, code, slot.uint_value);
            break;
        default: {
            uint32_t kind = ExecKindOf(argument.kind);
            if (kind == kQVExecValueKindNone) {
                // Evaluated by the node, or a container the routine stores into.
                r_arguments.expressions[position] = expression;
                return true;
            }
            evaluated = context.EvalExprAsKind(expression, code, kind, &slot.bits);
            break;
        }
    }
    if (!evaluated) return false;
    // The kind is set only after success, so a failed slot stays empty and is not released. It is
    // set before the test for an empty string, because that string exists by then and has to be
    // released with the arguments.
    slot.kind = ExecKindOf(argument.kind);
    if (argument.kind == kQVFunctionArgumentNonEmptyString &&
        QVStringIsEmpty(slot.stringref_value)) {
        context.Throw(code);
        return false;
    }
    return true;
}

// ---- Forms ------------------------------------------------------------------------------------

uint32_t QVNoArgumentFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) return 1;
    if (ParseNoArgument(tokenizer) == 1) return 1;
    return FailWithOwnCode(tokenizer);
}

uint32_t QVOneArgumentFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    uint32_t token_class;
    // Peeks at the next token and puts it back, only to tell two failures apart: a line or script
    // that stops here adds kQVParseErrorNoOf, while an argument that fails to parse does not.
    uint32_t status = tokenizer.NextToken(token_class);
    if (status == kQVTokenStatusToken) tokenizer.Backup();
    if (status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript)
        return Fail(tokenizer, kQVParseErrorNoOf);
    if (status == kQVTokenStatusToken && ParseOneArgument(tokenizer, the, arguments_[0]) == 1)
        return 1;
    return FailWithOwnCode(tokenizer);
}

uint32_t QVFixedArityFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    uint32_t minimum, maximum;
    // Each form becomes a range of argument counts for ParseArgumentRange. The one-or-two form is
    // special after "the", where it takes a single "of" clause and so just one argument. Six is
    // the default case.
    switch (row_.form) {
        case kQVFunctionFormOneTwo:
            if (the) {
                if (ParseOfClause(tokenizer, true, arguments_[0]) == 1) return 1;
                return FailWithOwnCode(tokenizer);
            }
            minimum = 1, maximum = 2;
            break;
        case kQVFunctionFormTwo:
            minimum = maximum = 2;
            break;
        case kQVFunctionFormThree:
        case kQVFunctionFormTwoThree:
            minimum = 2, maximum = 3;
            break;
        case kQVFunctionFormFourFive:
            minimum = 4, maximum = 5;
            break;
        default:
            minimum = maximum = 6;
            break;
    }
    if (ParseArgumentRange(tokenizer, minimum, maximum, arguments_) != 1)
        return FailWithOwnCode(tokenizer);
    // Read by the two-or-three parser, but the third is required.
    if (row_.form == kQVFunctionFormThree && arguments_[2] == nullptr) {
        DeleteArgumentList(arguments_, 2);
        return FailWithOwnCode(tokenizer);
    }
    return 1;
}

uint32_t QVOptionalArgumentFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    uint32_t parsed;
    // With "the", only the OptionalOf form reads an argument and the other two succeed with none,
    // even OptionalOne. Without it, OptionalOne needs exactly one argument, as both bounds are 1,
    // and the others take none or one.
    if (the) {
        if (row_.form != kQVFunctionFormOptionalOf) return 1;
        parsed = ParseOfClause(tokenizer, false, arguments_[0]);
    } else {
        uint32_t minimum = row_.form == kQVFunctionFormOptionalOne ? 1 : 0;
        parsed = ParseArgumentRange(tokenizer, minimum, 1, arguments_);
    }
    return parsed == 1 ? 1 : FailWithOwnCode(tokenizer);
}

QVParameterListFunction::~QVParameterListFunction() {
    QVParameterListDelete(parameters_);
}

uint32_t QVParameterListFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    // The literals of format patterns and match patterns keep their escaped quotes.
    bool backslashes = row_.form == kQVFunctionFormFormat || row_.form == kQVFunctionFormMatch;
    // The mode belongs to the tokenizer and outlives this node, so the old one is put back
    // straight after the list, before the result is looked at; otherwise a failed parse would
    // leave it on for whatever is read next.
    bool was = tokenizer.GetBackslashMode();
    if (backslashes) tokenizer.SetBackslashMode(true);
    uint32_t parsed = ParseParameterList(tokenizer, parameters_);
    if (backslashes) tokenizer.SetBackslashMode(was);
    if (parsed != 1) return FailWithOwnCode(tokenizer);
    uint32_t count = 0;
    for (QVParameter* p = parameters_; p != nullptr; p = p->next)
        ++count;
    bool nonempty = row_.form == kQVFunctionFormListNonEmpty || row_.form == kQVFunctionFormBinary;
    // A list that parsed can still be too short: the non-empty and binary forms need one parameter
    // and match needs two, so a match with one parameter fails here.
    if ((nonempty && count == 0) || (row_.form == kQVFunctionFormMatch && count < 2)) {
        QVParameterListDelete(parameters_);
        // The destructor deletes parameters_ too, so it has to be null once the list is gone.
        parameters_ = nullptr;
        return FailWithOwnCode(tokenizer);
    }
    return 1;
}

// Replaces the row's argument loop, since any number of parameters has to end up in one list of
// doubles that the routine reads through Numbers and NumberCount. A failure at any point raises
// the statistics error first and the row's code after it.
bool QVStatisticsFunction::EvalArguments(QVExecContext& context, QVFunctionArguments& r_arguments) {
    if (CollectNumbers(context, r_arguments)) return true;
    context.Throw(kQVExecErrorStatisticsNumber);
    context.Throw(row_.arguments[0].code);
    return false;
}

bool QVStatisticsFunction::CollectNumbers(QVExecContext& context,
                                          QVFunctionArguments& r_arguments) {
    uint32_t capacity = 0;
    // No parameters is a success with a count of 0 and a null numbers pointer, so the routine has
    // to expect an empty list.
    if (parameters_ == nullptr) return true;
    // The number of parameters decides how a text is read. With two, "1,2" and 3, each must
    // convert to one number as a whole; with one, "1,2" is split into 1 and 2.
    if (parameters_->next != nullptr) {
        // Several: each one number; arrays are not expanded.
        for (QVParameter* p = parameters_; p != nullptr; p = p->next) {
            QVExecValue value = QVExecValueEmpty();
            if (!p->EvalExpression(context, value)) return false;
            double number;
            if (!context.ConvertExecValue(value, kQVExecValueKindDouble, &number)) return false;
            if (!AppendNumber(r_arguments, capacity, number)) return false;
        }
        return true;
    }
    // One: an array's elements, or the comma items of a text, an empty item counting as 0.
    QVAutoExecValue evaluated;
    if (!parameters_->EvalExpression(context, evaluated.Out())) return false;
    QVExecValue taken = evaluated.Take();
    QVValueRef value;
    if (!context.ExecValueToValueRef(taken, value)) return false;
    QVAutoValueRef held(value);
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeArray) {
        // position is the state of the iteration and has to start at 0. Keys are ignored, and one
        // element that is not a number fails the whole call.
        uintptr_t position = 0;
        QVNameRef key;
        QVValueRef element;
        while (QVArrayIterate(static_cast<QVArrayRef>(value), position, key, element)) {
            double number;
            if (!context.ConvertToReal(element, number)) return false;
            if (!AppendNumber(r_arguments, capacity, number)) return false;
        }
        return true;
    }
    QVStringRef text;
    if (!context.ConvertToString(value, text)) return false;
    QVAutoStringRef held_text(text);
    uint32_t length = QVStringGetLength(text);
    uint32_t start = 0;
    // Walks the text comma by comma. For "4,,6," the length is 5 and the commas are at 1, 2 and 4:
    // the first pass appends 4, the second finds end equal to start and appends 0, the third
    // appends 6 and, because its comma is the last character, one more 0. That gives 4, 0, 6, 0.
    // An empty text does not enter the loop and gives no numbers.
    while (start < length) {
        uint32_t end;
        if (!QVStringFirstIndexOfChar(text, ',', start, kQVStringCompareExact, end)) end = length;
        double number = 0;
        if (end != start) {
            QVStringRef item;
            if (!QVStringCopySubstring(text, QVRange{start, end - start}, item)) return false;
            bool converted = context.ConvertToReal(item, number);
            QVValueRelease(item);
            if (!converted) return false;
        }
        if (!AppendNumber(r_arguments, capacity, number)) return false;
        start = end + 1;
        // A final comma leaves one empty item.
        if (end + 1 == length && !AppendNumber(r_arguments, capacity, 0)) return false;
    }
    return true;
}

uint32_t QVObjectReferenceFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    // Accepts "of" with an object, or an object in parentheses. When the object is optional, the
    // name after "the" can stand alone and the parentheses can be empty; in both cases
    // arguments_[0] stays null and EvalArgument treats it as absent. "of" is tested first, so it
    // is honoured with or without "the".
    bool required = row_.form == kQVFunctionFormObject;
    if (SkipFactor(tokenizer, kQVKeywordClassOf))
        return ParseObjectReference(tokenizer, 0, kQVParseErrorBadObjectReference);
    if (!required && the) return 1;
    if (!SkipOpen(tokenizer)) return Fail(tokenizer, kQVParseErrorNoOpenParenthesis);
    if (!required && SkipClose(tokenizer)) return 1;
    if (ParseObjectReference(tokenizer, 0, kQVParseErrorBadObjectReference) != 1)
        return FailWithOwnCode(tokenizer);
    if (!SkipClose(tokenizer)) return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
    return 1;
}

uint32_t QVChunkOffsetFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    if (ParseArgumentRange(tokenizer, 2, 3, arguments_) == 1) return 1;
    return FailWithOwnCode(tokenizer);
}

// ---- Grammars of their own -------------------------------------------------------------------

uint32_t QVMeFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) return Fail(tokenizer, kQVParseErrorMe);
    return 1;
}

uint32_t QVTargetFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) return 1;
    // Only the name with neither "the" nor parentheses sets bare_. The other two spellings leave
    // it false, and Eval sends them through the row's routine instead of
    // QVEngineEvalTargetContents.
    if (!SkipOpen(tokenizer)) {
        bare_ = true;
        return 1;
    }
    if (SkipClose(tokenizer)) return 1;
    return FailWithOwnCode(tokenizer);
}

void QVTargetFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    if (!bare_) {
        QVFunction::Eval(context, r_value);
        return;
    }
    QVStringRef text;
    if (!QVEngineEvalTargetContents(context, text)) {
        // Makes sure a failure is visible to the caller even if the callee raised no error of its
        // own.
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return;
    }
    QVExecValueAdoptValueRef(r_value, text);
}

uint32_t QVKeysFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    bool parenthesis = !the && SkipOpen(tokenizer);
    if (!parenthesis && !SkipFactor(tokenizer, kQVKeywordClassOf))
        return Fail(tokenizer, kQVParseErrorNoOf);
    if (SkipFactor(tokenizer, kQVKeywordClassThe)) {
        uint32_t token_class;
        const QVKeywordEntry* entry;
        // The token after "the" is looked up as a factor keyword and must be a property. A
        // property outside kDataProperties leaves data_property_ at 0 and is refused. Without
        // "the", the operand goes to arguments_[0] as a single factor.
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
            entry->keyword_class != kQVKeywordClassProperty)
            return Fail(tokenizer, kQVParseErrorKeys);
        for (uint16_t id : kDataProperties)
            if (entry->id == id) data_property_ = id;
        if (data_property_ == 0) return Fail(tokenizer, kQVParseErrorKeys);
    } else if (!ParseOperand(tokenizer, true, arguments_[0])) {
        return Fail(tokenizer, kQVParseErrorKeys);
    }
    // The closing parenthesis may be left out.
    if (parenthesis) SkipClose(tokenizer);
    return 1;
}

uint32_t QVValueFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) {
        if (ParseOfClause(tokenizer, true, arguments_[0]) == 1) return 1;
        return Fail(tokenizer, kQVParseErrorValue);
    }
    if (!SkipOpen(tokenizer)) return Fail(tokenizer, kQVParseErrorNoOpenParenthesis);
    if (!ParseOperand(tokenizer, false, arguments_[0])) return Fail(tokenizer, kQVParseErrorValue);
    if (SkipClose(tokenizer)) return 1;
    if (!SkipComma(tokenizer)) return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
    if (ParseObjectReference(tokenizer, 1, kQVParseErrorValueObject) != 1)
        return FailWithOwnCode(tokenizer);
    if (SkipClose(tokenizer) || SkipComma(tokenizer)) return 1;
    return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
}

uint32_t QVSelectedButtonFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    if (!SkipFactor(tokenizer, kQVKeywordClassOf)) return Fail(tokenizer, kQVParseErrorNoOf);
    // The layer word is optional. Background sets background_; card, in the singular or plural
    // class, is consumed and changes nothing, so leaving the word out means the same as card.
    if (SkipFactor(tokenizer, kQVKeywordClassChunk, kBackgroundId))
        background_ = true;
    else if (!SkipFactor(tokenizer, kQVKeywordClassChunk, kCardId))
        SkipFactor(tokenizer, kQVKeywordClassPluralChunk, kCardId);
    if (!SkipFactor(tokenizer, kQVKeywordClassProperty, kFamilyId))
        return Fail(tokenizer, kQVParseErrorSelectedButtonFamily);
    if (!ParseOperand(tokenizer, true, arguments_[0]))
        return Fail(tokenizer, kQVParseErrorBadArgument);
    // The owner is optional: without a second "of", slot 1 stays null and Eval hands the host a
    // null object.
    if (SkipFactor(tokenizer, kQVKeywordClassOf) &&
        ParseObjectReference(tokenizer, 1, kQVParseErrorSelectedButtonObject) != 1)
        return FailWithOwnCode(tokenizer);
    return 1;
}

void QVSelectedButtonFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVFunctionArguments arguments;
    if (!EvalArguments(context, arguments)) return;
    QVStringRef text = nullptr;
    // The node calls the host itself because background_ is parsed state, and a table routine,
    // which gets only the context and the arguments, has no place for it.
    if (!QVHost().SelectedButton(context, arguments.Int(0), background_, arguments.Object(1),
                                 text)) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return;
    }
    QVExecValueAdoptValueRef(r_value, text);
}

uint32_t QVIntersectFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    if (!SkipOpen(tokenizer)) return Fail(tokenizer, kQVParseErrorNoOpenParenthesis);
    if (ParseObjectReference(tokenizer, 0, kQVParseErrorIntersect) != 1)
        return FailWithOwnCode(tokenizer);
    if (!SkipComma(tokenizer)) return Fail(tokenizer, kQVParseErrorIntersect);
    if (ParseObjectReference(tokenizer, 1, kQVParseErrorIntersect) != 1)
        return FailWithOwnCode(tokenizer);
    // The comma decides: without one the third argument is absent, but once it has been read an
    // operand must follow.
    if (SkipComma(tokenizer) && !ParseOperand(tokenizer, false, arguments_[2]))
        return Fail(tokenizer, kQVParseErrorIntersect);
    if (!SkipClose(tokenizer)) return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
    return 1;
}

uint32_t QVWithinFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    if (!SkipOpen(tokenizer)) return Fail(tokenizer, kQVParseErrorNoOpenParenthesis);
    if (ParseObjectReference(tokenizer, 0, kQVParseErrorWithinObject) != 1)
        return FailWithOwnCode(tokenizer);
    if (!SkipComma(tokenizer) || !ParseOperand(tokenizer, true, arguments_[1]))
        return Fail(tokenizer, kQVParseErrorWithinPoint);
    if (!SkipClose(tokenizer)) return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
    return 1;
}

uint32_t QVMeasureTextFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    if (!SkipOpen(tokenizer)) return Fail(tokenizer, kQVParseErrorNoOpenParenthesis);
    if (!ParseOperand(tokenizer, true, arguments_[0]))
        return Fail(tokenizer, kQVParseErrorMeasureText);
    if (!SkipComma(tokenizer)) return Fail(tokenizer, kQVParseErrorMeasureTextObject);
    if (ParseObjectReference(tokenizer, 1, kQVParseErrorMeasureTextObject) != 1)
        return FailWithOwnCode(tokenizer);
    if (SkipClose(tokenizer)) return 1;
    if (!SkipComma(tokenizer)) return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
    if (!ParseOperand(tokenizer, true, arguments_[2]))
        return Fail(tokenizer, kQVParseErrorMeasureTextMode);
    if (SkipClose(tokenizer) || SkipComma(tokenizer)) return 1;
    return Fail(tokenizer, kQVParseErrorNoCloseParenthesis);
}

uint32_t QVFilesFunction::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    if (the) return 1;
    if (ParseArgumentRange(tokenizer, 0, 2, arguments_) == 1) return 1;
    return FailWithOwnCode(tokenizer);
}

uint32_t QVUuidFunction::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    // The arguments are read into a local array because the permitted counts of 0, 1 and 3 do not
    // form one range that ParseArgumentRange could check. A list of 2, or of more than 3, is
    // deleted and refused before arguments_ is touched.
    QVExpression* read[kQVArgumentListLimit] = {};
    uint32_t count;
    if (ParseArgumentList(tokenizer, read, count) != 1) return FailWithOwnCode(tokenizer);
    if (count == 2 || count > 3) {
        DeleteArgumentList(read, count);
        return FailWithOwnCode(tokenizer);
    }
    for (uint32_t i = 0; i < count; ++i)
        arguments_[i] = read[i];
    return 1;
}

// ---- The length of a chunk ------------------------------------------------------------------

namespace {

constexpr uint16_t kLengthId = 105;

// "the length of" a chunk reads the chunk's range where it lies instead of copying it out:
// in a text whose every code unit is a character, the characters of a range are its width.
class QVLengthFunction : public QVOneArgumentFunction {
public:
    using QVOneArgumentFunction::QVOneArgumentFunction;

    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        // Tries the marked range first and falls back to the ordinary evaluation when the argument
        // cannot give one. EvalMarkedText returning true with an error pending is a failure, and
        // the row's code is added to it.
        QVMarkedText mark;
        if (row_.argument_count != 1 || arguments_[0] == nullptr ||
            !arguments_[0]->EvalMarkedText(context, mark)) {
            QVFunction::Eval(context, r_value);
            return;
        }
        uint32_t code = row_.arguments[0].code;
        if (context.HasError()) {
            context.Throw(code);
            return;
        }
        auto text = static_cast<QVStringRef>(mark.text);
        // Only a string whose code units are all characters can be measured by subtraction; a null
        // text, another value type or any other string goes on to the copy below.
        if (text != nullptr && QVValueGetTypeCode(text) == kQVValueTypeCodeString &&
            QVStringIsTrivial(text)) {
            uint32_t length = QVStringGetLength(text);
            // Both ends are cut to the length, as a range may reach past the text. With a length
            // of 10, a mark from 4 to 20 gives 10 - 4 = 6, and one from 12 to 20 gives 0.
            uint32_t start = mark.start < length ? mark.start : length;
            uint32_t finish = mark.finish < length ? mark.finish : length;
            // The ends are compared before subtracting because they are unsigned, and a finish
            // below start would wrap round to a huge number.
            QVFunctionResult<kQVExecValueKindInt>::Store(
                r_value, int32_t(finish > start ? finish - start : 0));
            return;
        }
        // Anything else is measured on the copy Eval makes, by the row's own routine.
        QVFunctionArguments arguments;
        QVExecValue& slot = arguments.values[0];
        QVExecValue copy;
        if (!QVChunk::CopyMarked(context, mark, copy) || context.HasError() ||
            !context.ConvertExecValue(copy, kQVExecValueKindStringRef, &slot.stringref_value) ||
            context.HasError()) {
            context.Throw(code);
            return;
        }
        // Set only now, when the conversion has filled the slot, so that the arguments release the
        // string after the call and leave the slot alone if the copy failed.
        slot.kind = kQVExecValueKindStringRef;
        arguments.present[0] = true;
        row_.call(context, arguments, r_value);
    }
};

}  // namespace

// ---- The factory and routines of the nodes -------------------------------------------------

extern "C" {

// Picks the node class from the row's form and hands the new node to the caller. The answer is
// null both for a form with no class and when memory runs out, so the pointer alone does not tell
// the two apart.
QVFunction* QVFunctionCreate(const QVFunctionRow& row) {
    switch (row.form) {
        case kQVFunctionFormNone:
            return new (std::nothrow) QVNoArgumentFunction(row);
        case kQVFunctionFormOne:
            // The length shares the common one-argument grammar but has an evaluation of its own,
            // so it is told apart by its id rather than by a form.
            if (row.id == kLengthId) return new (std::nothrow) QVLengthFunction(row);
            return new (std::nothrow) QVOneArgumentFunction(row);
        case kQVFunctionFormTwo:
        case kQVFunctionFormThree:
        case kQVFunctionFormTwoThree:
        case kQVFunctionFormFourFive:
        case kQVFunctionFormSix:
        case kQVFunctionFormOneTwo:
            return new (std::nothrow) QVFixedArityFunction(row);
        case kQVFunctionFormOptional:
        case kQVFunctionFormOptionalOf:
        case kQVFunctionFormOptionalOne:
            return new (std::nothrow) QVOptionalArgumentFunction(row);
        case kQVFunctionFormStatistics:
            return new (std::nothrow) QVStatisticsFunction(row);
        case kQVFunctionFormList:
        case kQVFunctionFormListNonEmpty:
        case kQVFunctionFormFormat:
            return new (std::nothrow) QVFormatFunction(row);
        case kQVFunctionFormMatch:
            return new (std::nothrow) QVMatchFunction(row);
        case kQVFunctionFormObject:
        case kQVFunctionFormObjectOptional:
            return new (std::nothrow) QVObjectReferenceFunction(row);
        case kQVFunctionFormOffset:
            return new (std::nothrow) QVChunkOffsetFunction(row);
        case kQVFunctionFormMe:
            return new (std::nothrow) QVMeFunction(row);
        case kQVFunctionFormTarget:
            return new (std::nothrow) QVTargetFunction(row);
        case kQVFunctionFormKeys:
            return new (std::nothrow) QVKeysFunction(row);
        case kQVFunctionFormValue:
            return new (std::nothrow) QVValueFunction(row);
        case kQVFunctionFormSelectedButton:
            return new (std::nothrow) QVSelectedButtonFunction(row);
        case kQVFunctionFormIntersect:
            return new (std::nothrow) QVIntersectFunction(row);
        case kQVFunctionFormWithin:
            return new (std::nothrow) QVWithinFunction(row);
        case kQVFunctionFormMeasureText:
            return new (std::nothrow) QVMeasureTextFunction(row);
        case kQVFunctionFormFiles:
            return new (std::nothrow) QVFilesFunction(row);
        case kQVFunctionFormUuid:
            return new (std::nothrow) QVUuidFunction(row);
        case kQVFunctionFormBinary:
            // Both directions share a form, and mode tells them apart: 0 encodes and any other
            // value decodes.
            if (row.mode != 0) return new (std::nothrow) QVBinaryDecodeFunction(row);
            return new (std::nothrow) QVBinaryEncodeFunction(row);
        default:
            return nullptr;
    }
}

bool QVFunctionEvalValue(QVExecContext& context, QVStringRef text, const QVObjectRef* object,
                         QVValueRef& r_value) {
    // An object sends the text to the host, to be evaluated for that object; without one the
    // engine evaluates it in the given context.
    if (object != nullptr)
        return QVHost().EvalValueOfObject(context, text, object->object, r_value);
    return QVEngineEvalValue(context, text, r_value);
}

}  // extern "C"
