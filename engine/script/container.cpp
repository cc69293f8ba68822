// Containers, variable references and the container operations of expressions.
#include "engine/script/container.h"

#include <cstring>
#include <new>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/services.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"

namespace {

// The integer a numeric execution value holds when a number of it would be an index
// (QVNumberStrictFetchAsIndex): an integer, or a real without fraction within 32 bits.
[[gnu::always_inline]] inline bool ExecValueIndex(const QVExecValue& value, int32_t& r_index) {
    // Both real kinds leave the switch through this variable, so they share one range and fraction
    // test below. The other kinds return from inside it.
    double real;
    switch (value.kind) {
        case kQVExecValueKindInt:
            r_index = value.int_value;
            return true;
        case kQVExecValueKindUInt:
            // Unsigned 2147483647 passes; 2147483648 is refused, since the cast would turn it into
            // a negative index.
            if (value.uint_value > uint32_t(INT32_MAX)) return false;
            r_index = int32_t(value.uint_value);
            return true;
        case kQVExecValueKindDouble:
            real = value.double_value;
            break;
        case kQVExecValueKindFloat:
            real = double(value.float_value);
            break;
        case kQVExecValueKindNumberRef: {
            uint32_t index;
            if (!QVNumberStrictFetchAsIndex(value.numberref_value, index)) return false;
            // The cast keeps the bit pattern, so an index of -1 carried as 0xFFFFFFFF comes back
            // as -1.
            r_index = int32_t(index);
            return true;
        }
        default:
            return false;
    }
    // The range test comes first: converting a NaN or an out-of-range real is undefined.
    if (!(real >= -2147483648.0 && real <= 2147483647.0)) return false;
    // The round trip finds fractions: 3.0 gives 3 and compares equal, while 3.5 gives 3 and is
    // refused. Negative zero equals 0 and is accepted as index 0.
    int32_t truncated = int32_t(real);
    if (double(truncated) != real) return false;
    r_index = truncated;
    return true;
}

}  // namespace

// ---- Containers ---------------------------------------------------------------------------

QVContainer::~QVContainer() {
    // Each key was retained by AppendKey and is released once here, whichever array holds it. This
    // must come before the heap array is deleted, because the path may point into that array. The
    // variable is not released.
    QVSpan path = GetPath();
    auto keys = static_cast<const QVNameRef*>(path.pointer);
    for (uint32_t i = 0; i < count_; ++i)
        QVValueRelease(keys[i]);
    delete[] heap_keys_;
}

// The container takes its own reference, so callers still release the name they passed. When
// memory runs out the path stays as it was.
bool QVContainer::AppendKey(QVNameRef key) {
    if (heap_keys_ == nullptr && count_ < kInlineKeys) {
        inline_keys_[count_++] = QVValueRetain(key);
        return true;
    }
    if (heap_keys_ == nullptr || count_ == heap_capacity_) {
        // The seventh key moves the path to the heap; a full heap array grows by eight.
        uint32_t capacity = heap_keys_ == nullptr ? kHeapGrowth : heap_capacity_ + kHeapGrowth;
        // The sum is unsigned and can wrap; a result below the old capacity shows that it did, and
        // the copy below would then overrun a small array.
        if (capacity < heap_capacity_) return QVErrorThrowOutOfMemory();
        QVNameRef* keys = new (std::nothrow) QVNameRef[capacity];
        if (keys == nullptr) return QVErrorThrowOutOfMemory();
        const QVNameRef* old = heap_keys_ != nullptr ? heap_keys_ : inline_keys_;
        // The references move as raw pointers without a new retain, so deleting the old array must
        // not release the names. After the first move the inline copies are stale, and GetPath and
        // the destructor ignore them because heap_keys_ is set.
        std::memcpy(keys, old, count_ * sizeof(QVNameRef));
        delete[] heap_keys_;
        heap_keys_ = keys;
        heap_capacity_ = capacity;
    }
    heap_keys_[count_++] = QVValueRetain(key);
    return true;
}

// The span borrows the container's storage. It is valid only until the container is destroyed or
// AppendKey moves the path to a larger array.
QVSpan QVContainer::GetPath() const {
    return QVSpan{heap_keys_ != nullptr ? heap_keys_ : inline_keys_, count_};
}

// A container without a variable reports failure here and in the operations below, and r_value is
// then left untouched.
bool QVContainer::CopyValue(QVExecContext& context, QVValueRef& r_value) {
    return variable_ != nullptr &&
           variable_->CopyValueOnPath(GetPath(), context.IsCaseSensitive(), r_value);
}

bool QVContainer::EvalValue(QVExecContext& context, QVExecValue& r_value) {
    return variable_ != nullptr &&
           variable_->EvalOnPath(context.GetCompareOptions(), GetPath(), r_value);
}

// This one has no failure result: without a variable the answer is the empty string, so callers
// cannot tell that case from an empty value.
QVValueRef QVContainer::GetValueRef() {
    return variable_ != nullptr ? variable_->GetValueRefOnPath(GetPath(), false) : kQVEmptyString;
}

bool QVContainer::PutValue(QVExecContext& context, QVValueRef value, uint32_t mode) {
    return variable_ != nullptr && variable_->PutValueOnPath(context, value, GetPath(), mode);
}

bool QVContainer::PutExecValue(QVExecContext& context, QVExecValue& x_value, uint32_t mode) {
    if (variable_ == nullptr) {
        // Callers such as SetContainerExecValue return this result directly and do not release
        // x_value themselves, so the value has to be released here when there is no variable to
        // hand it to.
        QVExecValueRelease(x_value);
        return false;
    }
    return variable_->PutExecValueOnPath(context, x_value, GetPath(), mode);
}

bool QVContainer::SetValue(QVValueRef value) {
    if (variable_ == nullptr) return false;
    // The mark is cleared first and stays cleared even if the store then fails.
    variable_->ClearLiteralMark();
    return variable_->StoreValueOnPath(GetPath(), false, value);
}

bool QVContainer::SetEmpty() {
    return SetValue(kQVEmptyString);
}

bool QVContainer::SetReal(double number) {
    if (variable_ == nullptr) return false;
    // Only an element needs a number object, because values are stored on a path as value
    // references. With no keys the variable takes the double directly and nothing is allocated.
    if (count_ != 0) {
        QVNumberRef value;
        if (!QVNumberCreateWithReal(number, value)) return false;
        bool ok = SetValue(value);
        // The reference made above is given back whether or not the store worked.
        QVValueRelease(value);
        return ok;
    }
    variable_->ClearLiteralMark();
    variable_->SetReal(number);
    return true;
}

bool QVContainer::ReplaceRange(QVExecContext& context, QVValueRef value, QVRange range) {
    return variable_ != nullptr && variable_->ReplaceRangeOnPath(context, value, range, GetPath());
}

bool QVContainer::DeleteRange(QVExecContext& context, QVRange range) {
    return variable_ != nullptr && variable_->DeleteRangeOnPath(context, range, GetPath());
}

bool QVContainer::Remove(QVExecContext& context) {
    return variable_ != nullptr && variable_->RemoveOnPath(context, GetPath());
}

// ---- Variable references ------------------------------------------------------------------

QVVariableReference::QVVariableReference(QVVariable* variable) : variable_(variable) {
    key_ = nullptr;
}

QVVariableReference::~QVVariableReference() {
    // key_count_ decides which member is in use: with one key key_ points to the expression
    // itself, with more keys_ points to an array of them. Reading the wrong one would treat an
    // expression as an array or the reverse.
    if (key_count_ == 1) {
        delete key_;
    } else if (key_count_ > 1) {
        for (uint32_t i = key_count_; i > 0; --i)
            delete keys_[i - 1];
        delete[] keys_;
    }
}

// The index must be below the key count. With a single key it is not looked at, and with no keys
// the function must not be called.
QVExpression* QVVariableReference::KeyAt(uint32_t index) const {
    return key_count_ == 1 ? key_ : keys_[index];
}

// The reference owns the key only when this returns true; after false the caller must still delete
// it, as ParseKeys does.
bool QVVariableReference::AddKey(QVExpression* key) {
    if (key_count_ == 255) return false;
    if (key_count_ == 0) {
        key_ = key;
        key_count_ = 1;
        // This runs only as the count goes from 0 to 1, the moment when the reference stops naming
        // its variable whole.
        NoteWholeParameter();
        return true;
    }
    // The array is always exactly as long as the key count, so each key after the first allocates
    // a new one. The members change only after the allocation succeeded, so a failure leaves the
    // earlier keys intact.
    QVExpression** keys = new (std::nothrow) QVExpression*[key_count_ + 1];
    if (keys == nullptr) return QVErrorThrowOutOfMemory();
    if (key_count_ == 1) {
        keys[0] = key_;
    } else {
        std::memcpy(keys, keys_, key_count_ * sizeof(QVExpression*));
        delete[] keys_;
    }
    keys[key_count_] = key;
    keys_ = keys;
    key_count_ += 1;
    return true;
}

// Reads bracketed keys until something else follows, and returns 1 at the end or 0 on an error.
// For x[1][2] + 3 it adds two keys, meets the plus sign, gives it back and returns 1. No keys at
// all is also a success.
uint32_t QVVariableReference::ParseKeys(QVTokenizer& tokenizer) {
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusError) return 0;
        if (status != kQVTokenStatusToken) return 1;
        if (token_class != kQVTokenClassOpenBracket) {
            // The token belongs to whatever follows the reference, so it is handed back for the
            // caller to read.
            tokenizer.Backup();
            return 1;
        }
        QVExpression* key = nullptr;
        // The count is tested first, so a 256th key is reported as a bad key without being parsed;
        // key is then still null and deleting it does nothing. A failed parse may have left an
        // expression in key, which is deleted here.
        if (key_count_ == 255 || tokenizer.ParseExpression(false, false, key) != 1) {
            delete key;
            if (gQVParseErrors != nullptr)
                gQVParseErrors->AddAtToken(kQVParseErrorBadKey, tokenizer);
            return 0;
        }
        status = tokenizer.NextToken(token_class);
        if (status != kQVTokenStatusToken || token_class != kQVTokenClassCloseBracket) {
            delete key;
            if (gQVParseErrors != nullptr)
                gQVParseErrors->AddAtToken(kQVParseErrorNoClosingBracket, tokenizer);
            return 0;
        }
        if (!AddKey(key)) {
            // AddKey refused ownership, so this key is freed here. Keys added in earlier rounds
            // stay with the reference and go with its destructor.
            delete key;
            return 0;
        }
    }
}

QVVariable* QVVariableReference::GetWholeBoundVariable(QVExecContext& context) {
    // A by-reference parameter is read from its slot, except when the name is a behaviour's local
    // and a behaviour is in use. The same test appears in EvalContainer and GetBoundVariable, and
    // the three must agree on which variable a name means.
    if (by_reference_scope_ != 0 && !(IsBehaviourLocal() && context.GetBehaviourUse() != nullptr))
        return WholeParameter(GetParameterSlot());
    return GetVariable(context);
}

void QVNumberVariableOperand::ResolveOnce(QVExpression* operand) {
    reference_ = dynamic_cast<QVVariableReference*>(operand);
    // Only a variable without keys qualifies; for x[1] or any other expression the pointer becomes
    // null. resolved_ is set regardless, which tells a null answer from a question not yet asked.
    if (reference_ != nullptr && reference_->GetKeyCount() != 0) reference_ = nullptr;
    resolved_ = true;
}

void QVVariableReference::Eval(QVExecContext& context, QVExecValue& r_value) {
    // A variable named whole is read here, a number held inline as it is; the rest, with its
    // container, out of line so that this path keeps a small frame.
    QVVariable* variable = GetOwnWholeParameter();
    if (variable != nullptr || (variable = GetWholeVariable(context)) != nullptr) {
        // A double owns no reference, so the whole record can be copied without a retain. An
        // unquoted literal is excluded and goes through EvalOnPath even when it holds a double.
        if (variable->GetExecValue().kind == kQVExecValueKindDouble &&
            !variable->IsUnquotedLiteral()) {
            r_value = variable->GetExecValue();
            return;
        }
        r_value = QVExecValueEmpty();
        if (!variable->EvalOnPath(context.GetCompareOptions(), kQVEmptyKeyPath, r_value)) {
            QVExecValueRelease(r_value);
            context.SetStatus(kQVExecStatusError);
        }
        return;
    }
    // The record must be empty before the keyed paths run, since their error branches release
    // whatever it holds.
    r_value = QVExecValueEmpty();
    EvalThroughKeys(context, r_value);
}

void QVVariableReference::EvalThroughKeys(QVExecContext& context, QVExecValue& r_value) {
    if (HasOneOwnKey()) {
        EvalAtOneKey(context, r_value);
        return;
    }
    QVContainer container;
    if (!EvalContainer(context, container) || !container.EvalValue(context, r_value)) {
        QVExecValueRelease(r_value);
        context.SetStatus(kQVExecStatusError);
    }
}

// How many elements ahead a walk asks for: one element's work is shorter than a miss of main
// memory, so the element just after would still be on its way when it is reached.
constexpr int64_t kPrefetchElements = 4;

// The step is the distance from the index this reference used last. After 10, index 11 gives step
// 1 and asks for element 15; going down from 11 to 10 asks for 6. A jump from 10 to 500 asks for
// nothing, but 500 is remembered, so a walk starting there is noticed at 501. The arithmetic is
// 64-bit because the difference of two 32-bit indexes can overflow.
void QVVariableReference::PrefetchAfter(QVVariable* variable, int32_t index) {
    int64_t step = int64_t(index) - last_index_;
    last_index_ = index;
    int64_t next = int64_t(index) + kPrefetchElements * step;
    if ((step == 1 || step == -1) && next >= INT32_MIN && next <= INT32_MAX && variable->IsArray())
        QVArrayPrefetchIndex(variable->GetExecValue().arrayref_value, int32_t(next));
}

void QVVariableReference::EvalAtOneKey(QVExecContext& context, QVExecValue& r_value) {
    QVExecValue key = QVExecValueEmpty();
    KeyAt(0)->Eval(context, key);
    int32_t index;
    // The key was evaluated before the variable is looked up, so the lookup sees anything the
    // evaluation changed. An error or a key that is no index falls through to the general route
    // below, which also releases the key.
    if (!context.HasError() && ExecValueIndex(key, index)) {
        QVExecValueRelease(key);
        QVVariable* variable = GetVariable(context);
        if (variable == nullptr) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        PrefetchAfter(variable, index);
        // No element has a key whose name was never made: such a read makes none.
        QVNameRef name = QVNameLookupIndex(index);
        if (name == nullptr) {
            // The record owns what it holds, so even the shared empty string is retained. Reading
            // a missing element is therefore no error.
            r_value.valueref_value = QVValueRetain(kQVEmptyString);
            r_value.kind = kQVExecValueKindValueRef;
            return;
        }
        // The path is a one-element view of the local name, so no container is built.
        if (!variable->EvalOnPath(context.GetCompareOptions(), QVKeyPath(&name, 1), r_value)) {
            QVExecValueRelease(r_value);
            context.SetStatus(kQVExecStatusError);
        }
        return;
    }
    QVContainer container;
    QVVariable* variable = nullptr;
    // AppendEvaluatedKey takes over the key on success and failure alike, so it is not released
    // here. It also turns a pending evaluation error into the bad key error.
    if (!AppendEvaluatedKey(context, container, key) ||
        (variable = GetVariable(context)) == nullptr) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    container.SetVariable(variable);
    if (!container.EvalValue(context, r_value)) {
        QVExecValueRelease(r_value);
        context.SetStatus(kQVExecStatusError);
    }
}

// The counterpart of EvalAtOneKey for storing. It releases x_value itself on each failure before
// the store, so the caller must not release it again.
bool QVVariableReference::PutExecValueAtOneKey(QVExecContext& context, QVExecValue& x_value,
                                               uint32_t mode) {
    QVExecValue key = QVExecValueEmpty();
    KeyAt(0)->Eval(context, key);
    int32_t index;
    if (!context.HasError() && ExecValueIndex(key, index)) {
        QVExecValueRelease(key);
        QVVariable* variable = GetVariable(context);
        if (variable != nullptr) PrefetchAfter(variable, index);
        QVNameRef name;
        // Unlike a read, a store may add an element, so the name is created if needed and its
        // reference released after the store. A missing variable fails without an error thrown
        // here; only a failed name throws.
        if (variable == nullptr || !QVNameCreateWithIndex(index, name)) {
            if (variable != nullptr) context.Throw(kQVExecErrorBadKey);
            QVExecValueRelease(x_value);
            return false;
        }
        bool ok = variable->PutExecValueOnPath(context, x_value, QVKeyPath(&name, 1), mode);
        QVValueRelease(name);
        return ok;
    }
    QVContainer container;
    QVVariable* variable = nullptr;
    if (!AppendEvaluatedKey(context, container, key) ||
        (variable = GetVariable(context)) == nullptr) {
        QVExecValueRelease(x_value);
        return false;
    }
    container.SetVariable(variable);
    return container.PutExecValue(context, x_value, mode);
}

// Appends a key's value to the path: a name as it is, a non-empty sequence element by element
// (nested sequences flatten), anything else as a name.
bool QVVariableReference::AppendKeyValue(QVExecContext& context, QVContainer& container,
                                         QVValueRef key) {
    // A sequence holding a, then a sequence of b and c, appends a, b, c, the same path as three
    // separate keys. On failure the keys already appended stay in the container, so it must be
    // discarded.
    uint32_t type = QVValueGetTypeCode(key);
    if (type == kQVValueTypeCodeName) {
        if (container.AppendKey(static_cast<QVNameRef>(key))) return true;
        context.Throw(kQVExecErrorBadKey);
        return false;
    }
    auto array = static_cast<QVArrayRef>(key);
    // The cast above proves nothing by itself; the type is tested first here, so array functions
    // only see real arrays. An empty array is converted to a name like any plain value.
    if (type != kQVValueTypeCodeArray || QVArrayIsEmpty(array)) {
        QVNameRef name;
        if (!context.ConvertToName(key, name)) {
            context.Throw(kQVExecErrorBadKey);
            return false;
        }
        bool ok = container.AppendKey(name);
        QVValueRelease(name);
        if (!ok) context.Throw(kQVExecErrorBadKey);
        return ok;
    }
    if (!QVArrayIsSequence(array)) {
        context.Throw(kQVExecErrorBadKey);
        return false;
    }
    uint32_t count = QVArrayGetCount(array);
    // Sequence elements are numbered from 1, so the loop includes count. The fetched element is
    // not released, as it remains the array's.
    for (uint32_t index = 1; index <= count; ++index) {
        QVValueRef element;
        if (!QVArrayFetchValueAtIndex(array, int32_t(index), element) ||
            !AppendKeyValue(context, container, element))
            return false;
    }
    return true;
}

bool QVVariableReference::AppendKeyOf(QVExecContext& context, QVContainer& container,
                                      QVExpression* expression) {
    QVExecValue value = QVExecValueEmpty();
    expression->Eval(context, value);
    return AppendEvaluatedKey(context, container, value);
}

// Takes over the evaluated value: callers pass it on and never release it, whatever the result.
bool QVVariableReference::AppendEvaluatedKey(QVExecContext& context, QVContainer& container,
                                             QVExecValue& value) {
    if (context.HasError()) {
        QVExecValueRelease(value);
        context.Throw(kQVExecErrorBadKey);
        return false;
    }
    // A number that is an index names its element directly, as the number value would.
    int32_t index;
    // The integer 2 and the real 2.0 both take this branch and yield the same name, so they reach
    // the same element.
    if (ExecValueIndex(value, index)) {
        QVExecValueRelease(value);
        QVNameRef name;
        bool ok = QVNameCreateWithIndex(index, name);
        if (ok) {
            ok = container.AppendKey(name);
            QVValueRelease(name);
        }
        if (!ok) context.Throw(kQVExecErrorBadKey);
        return ok;
    }
    QVValueRef key;
    if (!context.ConvertExecValue(value, kQVExecValueKindValueRef, &key)) {
        context.SetStatus(kQVExecStatusError);
        context.Throw(kQVExecErrorBadKey);
        return false;
    }
    bool ok = AppendKeyValue(context, container, key);
    QVValueRelease(key);
    return ok;
}

// Builds the full path, then sets the variable last. If parameter p stands for a[1], the reference
// p[2] yields variable a with the path 1, 2. On false the container may hold part of a path and
// has no variable.
bool QVVariableReference::EvalContainer(QVExecContext& context, QVContainer& r_container) {
    QVVariable* variable = nullptr;
    bool by_reference =
        by_reference_scope_ != 0 && !(IsBehaviourLocal() && context.GetBehaviourUse() != nullptr);
    if (by_reference) {
        const QVHandlerFrame::Slot* parameter = GetParameterSlot();
        if (parameter == nullptr) return false;
        if (parameter->container != nullptr) {
            QVSpan path = parameter->container->GetPath();
            auto keys = static_cast<const QVNameRef*>(path.pointer);
            // The parameter's own path must come before this reference's keys, because the
            // outermost key stands first.
            for (uint32_t i = 0; i < path.length; ++i)
                if (!r_container.AppendKey(keys[i])) return false;
        }
        variable = parameter->variable;
    }
    for (uint32_t i = 0; i < key_count_; ++i)
        if (!AppendKeyOf(context, r_container, KeyAt(i))) return false;
    // Without a by-reference parameter, the variable is looked up only after all keys were
    // evaluated.
    if (!by_reference) variable = GetVariable(context);
    if (variable == nullptr) return false;
    r_container.SetVariable(variable);
    return true;
}

// The choice runs in a fixed order: by-reference parameter, behaviour's copy, variable bound
// directly, then the running handler's slot. For a parameter that stands for an element this gives
// the variable underneath, without the element's path.
QVVariable* QVVariableReference::GetBoundVariable(QVExecContext& context) {
    if (by_reference_scope_ != 0 && !(IsBehaviourLocal() && context.GetBehaviourUse() != nullptr)) {
        const QVHandlerFrame::Slot* parameter = GetParameterSlot();
        return parameter != nullptr ? parameter->variable : nullptr;
    }
    if (IsBehaviourLocal() && context.GetBehaviourUse() != nullptr)
        return QVHost().BehaviorVariable(context.GetBehaviourUse(), index_);
    if (variable_ != nullptr) return variable_;
    return GetSlotLocal();
}

QVVariable* QVVariableReference::GetSlotLocal() const {
    if (handler_ == nullptr) return nullptr;
    // The flag selects the call that makes the local when it is first used; otherwise the slot is
    // only read. Without a handler the result is null, which callers must expect.
    return (bound_ & kMadeOnUse) != 0 ? handler_->MakeRunningLocal(index_)
                                      : handler_->GetRunningLocal(index_);
}

bool QVVariableReference::SetNativeText(QVExecContext& context, const char* chars,
                                        uint32_t length) {
    // Keys are not considered here or in ClearValue: both act on the variable as a whole.
    QVVariable* variable = GetVariable(context);
    return variable != nullptr && variable->SetNativeChars(chars, length);
}

void QVVariableReference::ClearValue(QVExecContext& context) {
    QVVariable* variable = GetVariable(context);
    if (variable != nullptr) variable->ClearValue();
}

bool QVVariableReference::Remove(QVExecContext& context) {
    QVContainer container;
    return EvalContainer(context, container) && container.Remove(context);
}

QVVariable* QVVariableReference::ClearLiteralMarkOfWhole(QVExecContext& context) {
    // A behaviour's local is read in the object's own copy, while the mark is cleared on the
    // script's.
    if (!(IsBehaviourLocal() && context.GetBehaviourUse() != nullptr)) {
        // When the whole variable is found, its mark is cleared and the same pointer returned,
        // which saves a second lookup. Otherwise the mark is cleared by the slower route and the
        // variable looked up afterwards.
        if (QVVariable* whole = GetWholeVariable(context)) {
            whole->ClearLiteralMark();
            return whole;
        }
    }
    ClearLiteralMark();
    return GetWholeVariable(context);
}

void QVVariableReference::ClearLiteralMark() {
    QVVariable* variable = variable_;
    // No behaviour in use is consulted, unlike in GetBoundVariable, so the mark is cleared on the
    // script's own variable.
    if (by_reference_scope_ != 0) {
        const QVHandlerFrame::Slot* parameter = GetParameterSlot();
        variable = parameter != nullptr ? parameter->variable : nullptr;
    } else if (variable == nullptr) {
        variable = GetSlotLocal();
    }
    if (variable != nullptr) variable->ClearLiteralMark();
}

// ---- Container operations of expressions --------------------------------------------------

bool QVExpression::SetContainerValue(QVExecContext& context, QVValueRef value, uint32_t mode) {
    QVContainer container;
    return EvalContainer(context, container) && container.PutValue(context, value, mode);
}

bool QVExpression::SetContainerExecValue(QVExecContext& context, QVExecValue& x_value,
                                         uint32_t mode) {
    QVVariableReference* root = GetRootVariable();
    // The shortcuts apply only when this expression is itself the variable reference. When the
    // root is another expression, writing to it directly would replace more than the part named,
    // so the container route is taken.
    if (root == this) {
        if (QVVariable* variable = root->GetWholeVariable(context))
            return variable->PutExecValueOnPath(context, x_value, kQVEmptyKeyPath, mode);
        if (root->HasOneOwnKey()) return root->PutExecValueAtOneKey(context, x_value, mode);
    }
    QVContainer container;
    if (!EvalContainer(context, container)) {
        // EvalContainer knows nothing of x_value, so a failure there leaves it to be released
        // here. From the next call on, PutExecValue is responsible for it.
        QVExecValueRelease(x_value);
        return false;
    }
    return container.PutExecValue(context, x_value, mode);
}

bool QVExpression::ReplaceRangeInContainer(QVExecContext& context, QVValueRef value,
                                           QVRange range) {
    QVContainer container;
    return EvalContainer(context, container) && container.ReplaceRange(context, value, range);
}

bool QVExpression::DeleteRangeInContainer(QVExecContext& context, QVRange range) {
    // The local container releases its keys on return, and a failed EvalContainer stops the
    // deletion before it starts.
    QVContainer container;
    return EvalContainer(context, container) && container.DeleteRange(context, range);
}
