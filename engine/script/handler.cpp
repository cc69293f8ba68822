// Handlers: parsing one handler, its declarations, and the interpreter loop that runs a call.
#include "engine/script/handler.h"

#include <cassert>
#include <new>

#include "engine/script/container.h"
#include "engine/script/debugger.h"
#include "engine/script/engine_names.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler_call.h"
#include "engine/script/handler_call_record.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/script_arrays.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

extern "C" {
uintptr_t gQVRecursionBase = 0;
uintptr_t gQVStackBase = 0;
uint32_t gQVRecursionNesting = 0;
uint8_t gQVMessagePassed = 0;
bool gQVExitAll = false;
uint64_t gQVScriptGeneration = 1;
uint32_t gQVRecursionLimit = 400000;
uint8_t gQVRecursionCheck = 1;
}

namespace {

constexpr uint16_t kLogCommandId = 64;

// Handler calls and nested parses recurse on the native stack: the guard measures the stack
// used since the outermost of them began (gQVRecursionBase).
// However little stack each level takes, they never nest deeper than this.
constexpr uint32_t kDepthLimit = 10000;

// A statement left an error, or a next or exit repeat outside any repeat.
bool IsFailure(uint32_t status) {
    return status == kQVExecStatusError || status == kQVExecStatusNextRepeat ||
           status == kQVExecStatusExitRepeat;
}

inline uintptr_t StackPosition() {
    return QVRecursionStackPosition();
}

bool NameStartsWithDollar(QVNameRef name) {
    QVStringRef text = QVNameGetString(name);
    return QVStringGetLength(text) > 0 && QVStringGetCharAtIndex(text, 0) == u'$';
}

// Joins names with a separator into a new string.
bool AppendName(QVStringRef names, QVNameRef name, bool& x_first) {
    if (!x_first && !QVStringAppendChar(names, u',')) return false;
    x_first = false;
    return QVStringAppend(names, QVNameGetString(name));
}

// A proper list of count names, each taken by the accessor.
template <typename NameAt>
bool ListOfNames(size_t count, NameAt name_at, QVProperListRef& r_list) {
    QVAutoProperListRef list;
    if (!QVProperListCreateMutable(list.Out())) return false;
    for (size_t i = 0; i < count; ++i)
        if (!QVProperListPushElementOntoBack(list, name_at(i))) return false;
    return list.HandTo(QVProperListCopyAndRelease, r_list);
}

// A local starts with its declared value, or holds its own name as an unquoted literal.
bool InitializeLocal(QVVariable* variable, QVValueRef initial_value) {
    return initial_value != nullptr ? variable->SetValue(initial_value)
                                    : variable->SetUnquotedLiteral();
}

QVVariable* NewLocalVariable(QVNameRef name, QVValueRef initial_value) {
    QVVariable* variable;
    if (!QVVariableCreateWithName(name, variable)) return nullptr;
    InitializeLocal(variable, initial_value);
    return variable;
}

// Drops the declarations from count on: those made while a call ran.
void TruncateNamedValues(QVNamedValue* items, uint16_t& x_count, uint16_t count) {
    for (uint16_t i = count; i < x_count; ++i) {
        QVValueRelease(items[i].name);
        if (items[i].value != nullptr) QVValueRelease(items[i].value);
    }
    x_count = count;
}

QVVariableReference* SlotReference(QVHandler* handler, uint16_t index, bool parameter) {
    auto reference = new (std::nothrow) QVVariableReference(nullptr);
    if (reference == nullptr) return nullptr;
    reference->SetSlot(handler, index);
    if (parameter) reference->SetByReferenceScope(1);
    if (!parameter && index == handler->GetMadeOnUseLocal()) reference->SetMadeOnUse(true);
    return reference;
}

}  // namespace

extern "C" {

uintptr_t QVRecursionStackInUse(void) {
    if (gQVRecursionNesting == 0) return 0;
    uintptr_t here = StackPosition();
    return here > gQVRecursionBase ? here - gQVRecursionBase : gQVRecursionBase - here;
}

uintptr_t QVRecursionStackAvailable(void) {
    uintptr_t low, high;
    if (!QVSThreadStackBounds(low, high)) return 0;
    uintptr_t base = gQVRecursionNesting == 0 ? StackPosition() : gQVRecursionBase;
    // Stacks grow down on every host the engine runs on.
    return base > low && base <= high ? base - low : 0;
}

bool QVRecursionHasRoom(uint32_t margin) {
    return QVRecursionHasRoomHere(margin);
}

bool QVRecursionEnter(void) {
    if (gQVRecursionNesting == 0) {
        uintptr_t here = StackPosition();
        bool above = gQVStackBase >= here && gQVStackBase - here < gQVRecursionLimit;
        gQVRecursionBase = above ? gQVStackBase : here;
    } else if (gQVRecursionCheck &&
               (gQVRecursionNesting >= kDepthLimit || !QVRecursionHasRoom(0))) {
        return false;
    }
    ++gQVRecursionNesting;
    return true;
}

bool QVRecursionWouldEnter(uintptr_t reserve) {
    if (gQVRecursionNesting == 0 || !gQVRecursionCheck) return true;
    return gQVRecursionNesting < kDepthLimit &&
           QVRecursionStackInUse() + reserve <= uintptr_t(gQVRecursionLimit);
}

void QVRecursionLeave(void) {
    --gQVRecursionNesting;
}

}  // extern "C"

QVHandler::QVHandler(uint32_t kind, bool is_private) : kind_(kind), is_private_(is_private) {}

QVHandler::~QVHandler() {
    QVStatementListDelete(statements_);
    delete it_reference_;
    for (uint16_t i = 0; i < local_count_; ++i) {
        QVValueRelease(locals_[i].name);
        if (locals_[i].value != nullptr) QVValueRelease(locals_[i].value);
    }
    QVScriptArrayFree(locals_);
    for (uint16_t i = 0; i < parameter_count_; ++i)
        QVValueRelease(parameters_[i].name);
    QVScriptArrayFree(parameters_);
    for (uint16_t i = 0; i < constant_count_; ++i) {
        QVValueRelease(constants_[i].name);
        QVValueRelease(constants_[i].value);
    }
    QVScriptArrayFree(constants_);
    QVScriptArrayFree(globals_);
    if (name_ != nullptr) QVValueRelease(name_);
}

// ---- Parsing --------------------------------------------------------------------------------

uint32_t QVHandler::Parse(QVTokenizer& tokenizer, bool property_handler) {
    first_line_ = tokenizer.GetLine();
    handler_list_ = tokenizer.GetHandlerList();
    is_property_handler_ = property_handler;
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };

    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return fail(kQVParseErrorNoHandlerName);
    const QVKeywordEntry* entry;
    if (token_class != kQVTokenClassWord ||
        (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken &&
         !(entry->keyword_class == kQVKeywordClassCommand && entry->id == kLogCommandId)) ||
        (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
         entry->keyword_class == kQVKeywordClassFunction))
        return fail(kQVParseErrorBadHandlerName);
    name_ = static_cast<QVNameRef>(QVValueRetain(tokenizer.GetTokenName()));

    // A property handler may name its key parameter in brackets.
    uint32_t status = tokenizer.NextToken(token_class);
    if (property_handler && status == kQVTokenStatusToken &&
        token_class == kQVTokenClassOpenBracket) {
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassWord)
            return fail(kQVParseErrorBadParameterList);
        if (!AppendParameter(tokenizer.GetTokenName(), false)) return fail(0);
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassCloseBracket)
            return fail(kQVParseErrorBadParameterList);
        has_key_parameter_ = true;
        status = tokenizer.NextToken(token_class);
    }

    // The parameters, up to the end of the line.
    while (status == kQVTokenStatusToken) {
        if (token_class != kQVTokenClassComma) {
            QVExpression* constant = nullptr;
            bool is_keyword =
                tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken;
            bool is_constant =
                !is_keyword && tokenizer.LookupConstant(constant) == kQVTokenStatusToken;
            delete constant;
            if (token_class != kQVTokenClassWord || is_keyword || is_constant)
                return fail(kQVParseErrorBadParameterList);
            if (AddParameter(tokenizer) != 1) return 0;
        }
        status = tokenizer.NextToken(token_class);
    }
    if (status == kQVTokenStatusError) return 0;

    // "it" is a local unless a parameter has that name.
    QVNameRef it = QVEngineName(kQVEngineNameIt);
    if (it == nullptr) return fail(0);
    for (uint16_t i = 0; i < parameter_count_; ++i)
        if (QVNameIsEqualToCaseless(parameters_[i].name, it))
            it_reference_ = SlotReference(this, i, true);
    if (it_reference_ == nullptr) {
        if (NewLocal(it, nullptr, it_reference_) != kQVHandlerFound) return fail(0);
        made_on_use_local_ = uint16_t(local_count_ - 1);
        it_reference_->SetMadeOnUse(true);
    }

    if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) return fail(kQVParseErrorAfterParameters);
    tokenizer.SetHandler(this);
    return ParseStatements(tokenizer);
}

uint32_t QVHandler::ParseStatements(QVTokenizer& tokenizer) {
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    QVStatement** tail = &statements_;
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusEndOfScript) return fail(kQVParseErrorNoEnd);
        if (status == kQVTokenStatusError) return 0;
        if (status == kQVTokenStatusLineEnd) {
            if (tokenizer.SkipLineEnd() != kQVTokenStatusToken)
                return fail(kQVParseErrorBadHandlerLineEnd);
            continue;
        }
        QVStatement* statement = nullptr;
        const QVKeywordEntry* entry;
        if (token_class == kQVTokenClassLiteralText) {
            statement = gQVSyntaxCalls.new_statement(kQVCommandLiteralText);
        } else if (token_class != kQVTokenClassWord) {
            return fail(kQVParseErrorNoEnd);
        } else if (tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken) {
            switch (entry->keyword_class) {
                case kQVKeywordClassCommand:
                    statement = gQVSyntaxCalls.new_statement(entry->id);
                    break;
                case kQVKeywordClassEnd: {
                    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
                        return fail(kQVParseErrorEndWithoutName);
                    if (!QVNameIsEqualToCaseless(tokenizer.GetTokenName(), name_))
                        return fail(kQVParseErrorWrongEnd);
                    end_line_ = tokenizer.GetLine();
                    tokenizer.SkipLineEnd();
                    return 1;
                }
                default:
                    return fail(kQVParseErrorMisplacedKeyword);
            }
        } else {
            statement = new (std::nothrow) QVHandlerCallStatement(tokenizer.GetTokenName());
        }
        if (statement == nullptr) return fail(0);
        if (statement->Parse(tokenizer) != 1) {
            delete statement;
            return fail(kQVParseErrorBadStatement);
        }
        *tail = statement;
        tail = &statement->next;
    }
}

bool QVHandler::AppendParameter(QVNameRef name, bool by_reference) {
    if (!QVScriptArrayGrow(parameters_, parameter_count_)) return false;
    parameters_[parameter_count_].name = static_cast<QVNameRef>(QVValueRetain(name));
    parameters_[parameter_count_].flags = by_reference ? 1 : 0;
    ++parameter_count_;
    if (by_reference) ++by_reference_count_;
    return true;
}

uint32_t QVHandler::AddParameter(QVTokenizer& tokenizer) {
    QVNameRef token = tokenizer.GetTokenName();
    QVStringRef text = QVNameGetString(token);
    bool by_reference = QVStringGetLength(text) > 0 && QVStringGetCharAtIndex(text, 0) == u'@';
    QVAutoNameRef name;
    if (by_reference) {
        QVAutoStringRef rest;
        if (!QVStringCopySubstring(text, QVRange{1, QVStringGetLength(text) - 1}, rest.Out()) ||
            !QVNameCreate(rest, name.Out()))
            return 0;
        if (QVNameIsEmpty(name)) {
            gQVParseErrors->AddAtToken(kQVParseErrorBadParameterList, tokenizer);
            return 0;
        }
    } else {
        name = QVAutoNameRef::Retained(token);
    }
    for (uint16_t i = 0; i < parameter_count_; ++i) {
        if (QVNameIsEqualToCaseless(parameters_[i].name, name)) {
            gQVParseErrors->AddAtToken(kQVParseErrorDuplicateParameter, tokenizer);
            return 0;
        }
    }
    return AppendParameter(name, by_reference) ? 1 : 0;
}

// ---- Declarations ---------------------------------------------------------------------------

bool QVHandler::HasLocal(QVNameRef name) const {
    for (uint16_t i = 0; i < local_count_; ++i)
        if (QVNameIsEqualToCaseless(locals_[i].name, name)) return true;
    return false;
}

bool QVHandler::HasConstant(QVNameRef name) const {
    for (uint16_t i = 0; i < constant_count_; ++i)
        if (QVNameIsEqualToCaseless(constants_[i].name, name)) return true;
    return false;
}

bool QVHandler::HasVariable(QVNameRef name) const {
    if (HasLocal(name)) return true;
    for (uint16_t i = 0; i < parameter_count_; ++i)
        if (QVNameIsEqualToCaseless(parameters_[i].name, name)) return true;
    for (uint16_t i = 0; i < global_count_; ++i)
        if (QVNameIsEqualToCaseless(globals_[i]->GetName(), name)) return true;
    return false;
}

uint32_t QVHandler::FindVariable(QVNameRef name, QVVariableReference*& r_reference) {
    QVVariableReference* reference = nullptr;
    for (uint16_t i = 0; i < local_count_ && reference == nullptr; ++i)
        if (QVNameIsEqualToCaseless(locals_[i].name, name))
            if ((reference = SlotReference(this, i, false)) == nullptr) return 0;
    for (uint16_t i = 0; i < parameter_count_ && reference == nullptr; ++i)
        if (QVNameIsEqualToCaseless(parameters_[i].name, name))
            if ((reference = SlotReference(this, i, true)) == nullptr) return 0;
    for (uint16_t i = 0; i < global_count_ && reference == nullptr; ++i)
        if (QVNameIsEqualToCaseless(globals_[i]->GetName(), name))
            if ((reference = globals_[i]->CreateReference()) == nullptr) return 0;
    if (reference == nullptr && NameStartsWithDollar(name)) {
        QVVariable* global;
        if (!QVVariableEnsureGlobal(name, global) ||
            (reference = global->CreateReference()) == nullptr)
            return 0;
    }
    if (reference != nullptr) {
        r_reference = reference;
        return kQVHandlerFound;
    }
    if (handler_list_ != nullptr) return handler_list_->FindVariable(name, true, r_reference);
    return kQVHandlerNotFound;
}

// Room for one more local in a running call; the array leaves the frame arena for the heap.
bool QVHandler::GrowFrameLocals(QVHandlerFrame& x_frame) {
    if (x_frame.locals_on_heap_) return QVScriptArrayGrow(x_frame.locals_, x_frame.local_count_);
    QVVariable** locals = nullptr;
    if (!QVScriptArrayGrow(locals, x_frame.local_count_)) return false;
    for (uint16_t i = 0; i < x_frame.local_count_; ++i)
        locals[i] = x_frame.locals_[i];
    x_frame.locals_ = locals;
    x_frame.locals_on_heap_ = true;
    return true;
}

uint32_t QVHandler::NewLocal(QVNameRef name, QVValueRef initial_value,
                             QVVariableReference*& r_reference) {
    QVVariableReference* reference = SlotReference(this, local_count_, false);
    if (reference == nullptr || !QVScriptArrayGrow(locals_, local_count_)) {
        delete reference;
        return 0;
    }
    // The running call gets the new local at once.
    if (frame_ != nullptr) {
        QVVariable* variable;
        if (!GrowFrameLocals(*frame_) ||
            (variable = NewLocalVariable(name, initial_value)) == nullptr) {
            delete reference;
            return 0;
        }
        frame_->locals_[frame_->local_count_++] = variable;
    }
    locals_[local_count_].name = static_cast<QVNameRef>(QVValueRetain(name));
    locals_[local_count_].value = initial_value != nullptr ? QVValueRetain(initial_value) : nullptr;
    ++local_count_;
    r_reference = reference;
    return kQVHandlerFound;
}

uint32_t QVHandler::FindConstant(QVNameRef name, QVExpression*& r_literal) {
    for (uint16_t i = 0; i < constant_count_; ++i) {
        if (QVNameIsEqualToCaseless(constants_[i].name, name)) {
            auto literal = new (std::nothrow) QVLiteral(constants_[i].value);
            if (literal == nullptr) return 0;
            r_literal = literal;
            return kQVHandlerFound;
        }
    }
    if (handler_list_ != nullptr) return handler_list_->FindConstant(name, r_literal);
    return kQVHandlerNotFound;
}

bool QVNamedValueListAppend(QVNamedValue*& x_items, uint16_t& x_count, QVNameRef name,
                            QVValueRef value) {
    if (!QVScriptArrayGrow(x_items, x_count)) return false;
    x_items[x_count].name = static_cast<QVNameRef>(QVValueRetain(name));
    x_items[x_count].value = QVValueRetain(value);
    ++x_count;
    return true;
}

bool QVGlobalListAddOnce(QVVariable**& x_items, uint16_t& x_count, QVNameRef name) {
    QVVariable* global;
    if (!QVVariableEnsureGlobal(name, global)) return false;
    for (uint16_t i = 0; i < x_count; ++i)
        if (x_items[i] == global) return true;
    if (!QVScriptArrayGrow(x_items, x_count)) return false;
    x_items[x_count++] = global;
    return true;
}

bool QVHandler::NewConstant(QVNameRef name, QVValueRef value) {
    return QVNamedValueListAppend(constants_, constant_count_, name, value);
}

bool QVHandler::NewGlobal(QVNameRef name) {
    return QVGlobalListAddOnce(globals_, global_count_, name);
}

// ---- Running --------------------------------------------------------------------------------

void QVHandler::EnterFrame(QVHandlerFrame& x_frame) {
    x_frame.handler_ = this;
    x_frame.outer_ = frame_;
    x_frame.declared_locals_ = local_count_;
    x_frame.declared_constants_ = constant_count_;
    frame_ = &x_frame;
    ++execution_depth_;
}

void QVHandler::LeaveFrame(QVHandlerFrame& x_frame) {
    --execution_depth_;
    frame_ = x_frame.outer_;
    // Declarations made while the call ran are rare: the counts are compared first.
    if (local_count_ != x_frame.declared_locals_)
        TruncateNamedValues(locals_, local_count_, x_frame.declared_locals_);
    if (constant_count_ != x_frame.declared_constants_)
        TruncateNamedValues(constants_, constant_count_, x_frame.declared_constants_);
    x_frame.handler_ = nullptr;
}

QVHandlerFrame::~QVHandlerFrame() {
    if (handler_ != nullptr) handler_->LeaveFrame(*this);
    for (uint16_t i = 0; i < slot_count_; ++i)
        if (slots_[i].container == nullptr) slots_[i].variable->~QVVariable();
    // Most calls have "it" alone among their locals, and leave it unmade.
    if (local_count_ == 1 && arena_local_count_ == 1) {
        if (locals_[0] != nullptr) locals_[0]->~QVVariable();
    } else {
        for (uint16_t i = 0; i < local_count_; ++i) {
            if (i >= arena_local_count_)
                delete locals_[i];
            else if (locals_[i] != nullptr)
                locals_[i]->~QVVariable();
        }
    }
    if (locals_on_heap_) QVMemoryDeallocate(locals_);
    // The frame of a handler a call runs directly lies above the call's record, whose release
    // as the call ends takes the frame with it.
    if (call_ != nullptr) return;
    // The mark lives in the frame, which the release may free.
    QVFrameArena::Mark mark = mark_;
    gQVFrameArena.Release(mark);
}

bool QVHandler::MakeLocals(QVHandlerFrame& x_frame, void* place) {
    if (local_count_ == 0) return true;
    x_frame.locals_ = static_cast<QVVariable**>(place);
    x_frame.arena_variables_ = reinterpret_cast<QVVariable*>(x_frame.locals_ + local_count_);
    x_frame.arena_local_count_ = local_count_;
    // Most handlers declare no local of their own: "it" alone waits for its first use.
    if (local_count_ == 1 && made_on_use_local_ == 0) {
        x_frame.locals_[0] = nullptr;
        x_frame.local_count_ = 1;
        return true;
    }
    // The frame counts each local once it is in place, so that a failure part way leaves it
    // only real locals to free. "it" waits for its first use.
    for (uint16_t i = 0; i < local_count_; ++i) {
        QVVariable* variable = nullptr;
        if (i != made_on_use_local_)
            variable = new (&x_frame.arena_variables_[i])
                QVVariable(locals_[i].name, QVVariable::BorrowedName{});
        x_frame.locals_[i] = variable;
        x_frame.local_count_ = uint16_t(i + 1);
        if (variable != nullptr && !InitializeLocal(variable, locals_[i].value)) return false;
    }
    return true;
}

QVVariable* QVHandlerFrame::MakeLocal(uint16_t index) {
    // Locals declared while the call runs are made at once, on the heap.
    if (index >= arena_local_count_ || handler_ == nullptr) return nullptr;
    const QVNamedValue& declared = handler_->locals_[index];
    QVVariable* variable = new (&arena_variables_[index]) QVVariable(declared.name);
    if (!InitializeLocal(variable, declared.value)) {
        variable->~QVVariable();
        return nullptr;
    }
    locals_[index] = variable;
    return variable;
}

bool QVHandler::BindParameters(QVExecContext& context, QVParameter* parameters,
                               QVHandlerFrame& x_frame, uint16_t count, void* place) {
    // A property handler without a key parameter does not bind the key it is passed first.
    QVParameter* binding = parameters;
    if (is_property_handler_ && !has_key_parameter_ && binding != nullptr) binding = binding->next;
    if (count == 0) return true;
    // The slots, then a variable for each parameter not passed by reference.
    x_frame.slots_ = static_cast<QVHandlerFrame::Slot*>(place);
    auto variables = reinterpret_cast<QVVariable*>(x_frame.slots_ + count);

    // One slot per parameter: the caller's container for a parameter passed by reference,
    // else a new variable of the parameter's name holding its value.
    QVParameter* p = binding;
    for (uint16_t i = 0; i < count; ++i) {
        QVHandlerFrame::Slot& slot = x_frame.slots_[i];
        if (by_reference_count_ != 0 && i < parameter_count_ && (parameters_[i].flags & 1) != 0) {
            QVContainer* container = p != nullptr ? p->GetContainer() : nullptr;
            if (container == nullptr) return false;
            slot = {container->GetVariable(), container};
            ++x_frame.slot_count_;
            p = p->next;
            continue;
        }
        QVNameRef name = i < parameter_count_ ? parameters_[i].name : kQVEmptyName;
        QVVariable* variable = new (variables++) QVVariable(name, QVVariable::BorrowedName{});
        slot = {variable, nullptr};
        ++x_frame.slot_count_;
        if (p != nullptr) {
            QVExecValue value = QVExecValueEmpty();
            if (!p->EvalValue(context, value)) {
                QVExecValueRelease(value);
                return false;
            }
            if (!variable->TakeParameterValue(context, value)) return false;
            p = p->next;
        }
    }
    return true;
}

namespace {

// What StatementEnded answers when the walk goes on to the next statement.
constexpr uint32_t kWalkGoesOn = UINT32_MAX;
// What AfterStatement answers when a statement left the status normal but the exit-all flag
// stops the walk.
constexpr uint32_t kWalkStops = UINT32_MAX - 1;

}  // namespace

QVHandlerFrame* QVHandler::BeginCall(QVExecContext& context, QVParameter* parameters,
                                     QVHandlerCallRecord* call) {
    // The guard: a call that would nest too deep fails before it runs. Inside a level, which
    // is where calls nest, it is checked here without a call of its own.
    if (gQVRecursionNesting == 0 || !QVRecursionHasRoomHere(0) ||
        gQVRecursionNesting >= kDepthLimit) {
        if (!QVRecursionEnter()) {
            gQVExecErrors->Add(kQVExecErrorRecursionLimit, 0, 0);
            return nullptr;
        }
    } else {
        ++gQVRecursionNesting;
    }
    // The list, and with it this handler and its statements, lives until the call ends even
    // when its script is replaced meanwhile. Its release is the last thing the call does.
    QVHandlerList* handler_list = handler_list_;
    if (handler_list != nullptr) {
        handler_list->Retain();
        ++handler_list->running_calls_;
    }
    // 1. to 4. The call's frame, in the arena: its parameters bound and its locals made.
    // Whatever ends the call, the frame takes them down.
    // The frame, its slots (one per parameter declared or passed, whichever are more), the
    // variables of the parameters passed by value and the locals, in one block.
    // A call that runs the handler directly passes its own parameter list, counted once.
    uint32_t passed = 0;
    if (call != nullptr) {
        passed = call->call->GetParameterCount();
#ifndef NDEBUG
        uint32_t listed = 0;
        for (QVParameter* p = parameters; p != nullptr && listed < UINT16_MAX; p = p->next)
            ++listed;
        assert(listed == passed);
#endif
    } else {
        for (QVParameter* p = parameters; p != nullptr; p = p->next)
            ++passed;
        if (passed > UINT16_MAX) passed = UINT16_MAX;
    }
    uint16_t count = parameter_count_ > passed ? parameter_count_ : uint16_t(passed);
    static_assert(sizeof(QVHandlerFrame) % alignof(QVVariable) == 0 &&
                  sizeof(QVHandlerFrame::Slot) % alignof(QVVariable) == 0 &&
                  sizeof(QVVariable) % alignof(QVVariable*) == 0);
    QVFrameArena::Mark mark = gQVFrameArena.GetMark();
    // A call that bound the parameters itself made the block with its record, every parameter
    // by value.
    bool prepared = call != nullptr && call->frame_place != nullptr;
    size_t binding;
    void* block;
    if (prepared) {
        binding = count * (sizeof(QVHandlerFrame::Slot) + sizeof(QVVariable));
        block = call->frame_place;
    } else {
        binding = count == 0 ? 0
                             : count * sizeof(QVHandlerFrame::Slot) +
                                   size_t(count - by_reference_count_) * sizeof(QVVariable);
        block = gQVFrameArena.Take(sizeof(QVHandlerFrame) + binding +
                                   local_count_ * (sizeof(QVVariable*) + sizeof(QVVariable)));
    }
    QVHandlerFrame* frame = block != nullptr ? new (block) QVHandlerFrame(mark) : nullptr;
    if (frame != nullptr) {
        frame->handler_list_ = handler_list;
        frame->call_ = call;
        frame->passed_count_ = uint16_t(passed);
        auto place = reinterpret_cast<unsigned char*>(frame + 1);
        bool bound;
        if (prepared) {
            // The variables become the frame's, one slot each.
            assert(by_reference_count_ == 0 && call->prepared == count &&
                   reinterpret_cast<unsigned char*>(call->prepared_variables) ==
                       place + count * sizeof(QVHandlerFrame::Slot));
            if (count != 0) {
                frame->slots_ = reinterpret_cast<QVHandlerFrame::Slot*>(place);
                for (uint16_t i = 0; i < count; ++i)
                    frame->slots_[i] = {&call->prepared_variables[i], nullptr};
                frame->slot_count_ = count;
            }
            call->prepared = 0;
            bound = !call->bind_failed;
        } else {
            bound = BindParameters(context, parameters, *frame, count, place);
        }
        if (!bound) {
            uint16_t line = first_line_ > 0 ? uint16_t(first_line_ - 1) : 0;
            gQVExecErrors->AddWithHint(kQVExecErrorBinding, line, 1, name_);
        } else if (MakeLocals(*frame, place + binding)) {
            EnterFrame(*frame);
            // 5. and 6.
            context.SetTheResultToEmpty();
            context.SetStatus(kQVExecStatusNormal);
            // The debugger's check at the first line.
            if (statements_ != nullptr && QVDebuggerIsActive()) {
                context.CheckTraceAndBreakpoints(first_line_, 0);
                frame->exited_ = gQVExitAll;
            }
            return frame;
        }
        frame->~QVHandlerFrame();
    }
    if (handler_list != nullptr) {
        --handler_list->running_calls_;
        handler_list->Release();
    }
    QVRecursionLeave();
    return nullptr;
}

uint32_t QVHandler::EndCall(QVExecContext& context, uint32_t result) {
    // The innermost call of the handler is this one again once the calls it made are over.
    QVHandlerFrame* frame = frame_;
    // 8. The debugger's check at the end line.
    if (!gQVExitAll && QVDebuggerIsActive()) context.CheckTraceAndBreakpoints(end_line_, 0);
    // 9. happens as the frame goes. 10.
    if (result == kQVExecStatusPass) gQVMessagePassed = 1;
    QVHandlerList* handler_list = frame->handler_list_;
    QVHandlerCallRecord* call = frame->call_;
    frame->~QVHandlerFrame();
    if (handler_list != nullptr) {
        --handler_list->running_calls_;
        handler_list->Release();
    }
    QVRecursionLeave();
    // The call that ran the handler ends here, not in a routine of its own.
    if (call != nullptr) QVHandlerCall::End(call, result);
    return result;
}

uint32_t QVHandler::AfterStatement(QVExecContext& context, QVStatement* statement) {
    context.SettlePendingError(statement->line, statement->column);
    QVEngineRunPendingActions();
    uint32_t status = context.GetStatus();
    return status == kQVExecStatusNormal && gQVExitAll ? kWalkStops : status;
}

bool QVHandler::BeforeStatement(QVExecContext& context, QVStatement* statement) {
    if (QVDebuggerIsActive()) {
        context.CheckTraceAndBreakpoints(statement->line, statement->column);
        if (gQVExitAll) return true;
    }
    context.SetLineAndColumn(statement->line, statement->column);
    return false;
}

uint32_t QVHandler::StatementEnded(QVExecContext& context, QVStatement* statement,
                                   uint32_t status) {
    // A failure offered to the debugger runs again while the debugger handles it; once tracing
    // is off the first failure stands.
    if (IsFailure(status) && QVDebuggerTakesErrors()) {
        while (context.ReportErrorToDebugger(statement->line, statement->column,
                                             kQVExecErrorStatement)) {
            context.SetStatus(kQVExecStatusNormal);
            statement->Exec(context);
            context.SettlePendingError(statement->line, statement->column);
            if (!gQVTracing || !IsFailure(context.GetStatus())) break;
        }
        if (gQVTracing && !IsFailure(context.GetStatus())) status = context.GetStatus();
    }
    // Normal here only when the debugger's run made it so: the walk goes on.
    if (status == kQVExecStatusNormal) return kWalkGoesOn;
    if (status > kQVExecStatusReturnHandler) return status;
    if (status == kQVExecStatusExitHandler || status == kQVExecStatusExitSwitch ||
        status == kQVExecStatusReturnHandler)
        return kQVExecStatusNormal;
    if (status == kQVExecStatusExitAll) return kQVExecStatusExitAll;
    // An error, or a next or exit repeat outside any repeat.
    gQVExecErrors->AddWithHint(kQVExecErrorStatement, statement->line, statement->column, name_);
    return gQVExitAll ? kQVExecStatusNormal : kQVExecStatusError;
}

// The walk of a call's statements, inlined into both entries: what begins and ends the call is
// out of line and its state in the frame arena, so that a script call nests through little
// native stack.
[[gnu::always_inline]] inline uint32_t QVHandler::Walk(QVExecContext& context,
                                                       QVParameter* parameters,
                                                       QVHandlerCallRecord* call) {
    QVHandlerFrame* frame = BeginCall(context, parameters, call);
    if (frame == nullptr) {
        if (call != nullptr) QVHandlerCall::Finish(call, kQVExecStatusError);
        return kQVExecStatusError;
    }
    // 6. and 7. The statements, one after another, each checked by the debugger first when
    // it traces or has breakpoints.
    uint32_t result = kQVExecStatusNormal;
    for (QVStatement* statement = frame->exited_ ? nullptr : statements_; statement != nullptr;
         statement = statement->next) {
        // The checks around a statement stay here while there is nothing to do for them; the
        // debugger, a pending error and deferred actions go out of line, which keeps this
        // frame small.
        if (!QVDebuggerIsActive())
            context.SetLineAndColumn(statement->line, statement->column);
        else if (BeforeStatement(context, statement))
            break;
        statement->Exec(context);
        uint32_t status;
        if (gQVPendingError != nullptr || *gQVScriptLinks.pending_actions != 0) {
            status = AfterStatement(context, statement);
        } else {
            status = context.GetStatus();
            if (status == kQVExecStatusNormal && gQVExitAll) status = kWalkStops;
        }
        if (status == kQVExecStatusNormal) continue;
        if (status == kWalkStops) break;
        // A return ends the handler normally.
        if (status == kQVExecStatusReturnHandler) break;
        result = StatementEnded(context, statement, status);
        if (result != kWalkGoesOn) break;
        result = kQVExecStatusNormal;
        if (gQVExitAll) break;
    }
    return EndCall(context, result);
}

QV_NESTED_WALK uint32_t QVHandler::Exec(QVExecContext& context, QVParameter* parameters) {
    return Walk(context, parameters, nullptr);
}

QV_NESTED_WALK void QVHandler::ExecCall(QVExecContext& context, QVParameter* parameters,
                                        QVHandlerCallRecord* call) {
    (void)Walk(context, parameters, call);  // the call record is given the status
}

bool QVHandler::GetParameter(QVExecContext& context, uint32_t index, QVValueRef& r_value) {
    if (index == 0) {
        r_value = QVValueRetain(name_);
        return true;
    }
    const QVHandlerFrame::Slot* slot =
        index <= UINT16_MAX ? GetRunningParameter(uint16_t(index - 1)) : nullptr;
    if (slot == nullptr) {
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (slot->container != nullptr) return slot->container->CopyValue(context, r_value);
    return slot->variable->CopyValueOnPath(kQVEmptyKeyPath, context.IsCaseSensitive(), r_value);
}

// ---- Descriptions ---------------------------------------------------------------------------

bool QVHandler::GetLocalNames(QVStringRef& r_names) const {
    QVAutoStringRef names;
    if (!QVStringCreateMutable(0, names.Out())) return false;
    bool first = true;
    for (uint16_t i = 0; i < local_count_; ++i)
        if (!AppendName(names, locals_[i].name, first)) return false;
    return names.HandTo(QVStringCopyAndRelease, r_names);
}

bool QVHandler::GetGlobalNames(QVStringRef& r_names) const {
    QVAutoStringRef names;
    if (!QVStringCreateMutable(0, names.Out())) return false;
    bool first = true;
    bool ok = true;
    for (uint16_t i = 0; i < global_count_ && ok; ++i)
        ok = AppendName(names, globals_[i]->GetName(), first);
    if (handler_list_ != nullptr) {
        for (uint16_t i = 0; i < handler_list_->GetScriptGlobalCount() && ok; ++i) {
            QVVariable* global = handler_list_->GetScriptGlobal(i);
            bool own = false;
            for (uint16_t j = 0; j < global_count_; ++j)
                own = own || globals_[j] == global;
            if (!own) ok = AppendName(names, global->GetName(), first);
        }
    }
    return ok && names.HandTo(QVStringCopyAndRelease, r_names);
}

bool QVHandler::GetVariableNames(bool with_globals, QVStringRef& r_names) const {
    QVAutoStringRef names;
    if (!QVStringCreateMutable(0, names.Out())) return false;
    bool ok = true;
    bool first = true;
    for (uint16_t i = 0; i < parameter_count_ && ok; ++i)
        ok = AppendName(names, parameters_[i].name, first);
    QVAutoStringRef part;
    ok = ok && QVStringAppendChar(names, u'\n') && GetLocalNames(part.Out()) &&
         QVStringAppend(names, part);
    ok = ok && QVStringAppendChar(names, u'\n');
    if (ok && handler_list_ != nullptr)
        ok = handler_list_->GetScriptLocalNames(part.Out()) && QVStringAppend(names, part);
    if (ok && with_globals)
        ok = QVStringAppendChar(names, u'\n') && GetGlobalNames(part.Out()) &&
             QVStringAppend(names, part);
    return ok && names.HandTo(QVStringCopyAndRelease, r_names);
}

bool QVHandler::GetParameterNamesList(QVProperListRef& r_list) const {
    return ListOfNames(
        parameter_count_, [&](size_t i) { return parameters_[i].name; }, r_list);
}

bool QVHandler::GetLocalNamesList(QVProperListRef& r_list) const {
    return ListOfNames(
        local_count_, [&](size_t i) { return locals_[i].name; }, r_list);
}

bool QVHandler::GetGlobalNamesList(QVProperListRef& r_list) const {
    return ListOfNames(
        global_count_, [&](size_t i) { return globals_[i]->GetName(); }, r_list);
}

bool QVHandler::GetConstantNamesList(QVProperListRef& r_list) const {
    return ListOfNames(
        constant_count_, [&](size_t i) { return constants_[i].name; }, r_list);
}
