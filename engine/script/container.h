// Containers and variable references. A container is a place a statement can store into: a
// variable and a key path into the array it holds. A variable reference is the expression
// node that reads a variable (or an element of it) and fills a container for it.
#pragma once

#include <cstdint>

#include "engine/script/exec_value.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/variable.h"
#include "foundation/string.h"
#include "foundation/value.h"

class QVExecContext;
class QVHandler;
class QVTokenizer;
class QVVariable;

// Parse errors of key lists.
enum : uint32_t {
    kQVParseErrorBadKey = 442,
    kQVParseErrorNoClosingBracket = 443,
};

class QVContainer {
public:
    QVContainer() = default;
    // Releases the keys.
    ~QVContainer();
    QVContainer(const QVContainer&) = delete;
    QVContainer& operator=(const QVContainer&) = delete;

    QVVariable* GetVariable() const { return variable_; }
    void SetVariable(QVVariable* variable) { variable_ = variable; }
    // Retains the key; false when memory runs out.
    [[nodiscard]] bool AppendKey(QVNameRef key);
    QVSpan GetPath() const;
    uint32_t GetKeyCount() const { return count_; }

    // Empty path: a copy of the variable's value; otherwise of the element, or kQVEmptyString
    // when the variable holds no array or the element is missing.
    [[nodiscard]] bool CopyValue(QVExecContext& context, QVValueRef& r_value);
    [[nodiscard]] bool EvalValue(QVExecContext& context, QVExecValue& r_value);
    // Like CopyValue without a copy; keys always match caselessly.
    QVValueRef GetValueRef();

    // Mode 0 stores and sends the change notification; 1 and 2 append and prepend.
    [[nodiscard]] bool PutValue(QVExecContext& context, QVValueRef value, uint32_t mode);
    // The execution value is consumed.
    [[nodiscard]] bool PutExecValue(QVExecContext& context, QVExecValue& x_value, uint32_t mode);
    // Clears the unquoted-literal mark and stores caselessly, without notification.
    bool SetValue(QVValueRef value);
    [[nodiscard]] bool SetEmpty();
    [[nodiscard]] bool SetReal(double number);
    [[nodiscard]] bool ReplaceRange(QVExecContext& context, QVValueRef value, QVRange range);
    [[nodiscard]] bool DeleteRange(QVExecContext& context, QVRange range);
    [[nodiscard]] bool Remove(QVExecContext& context);

private:
    static constexpr uint32_t kInlineKeys = 6;
    static constexpr uint32_t kHeapGrowth = 8;

    uint32_t count_ = 0;
    QVNameRef inline_keys_[kInlineKeys] = {};
    QVNameRef* heap_keys_ = nullptr;  // from the seventh key on, all keys live here
    uint32_t heap_capacity_ = 0;
    QVVariable* variable_ = nullptr;
};

class QVVariableReference : public QVExpression {
public:
    // Bound to a fixed variable (a global or a script local), or to none.
    explicit QVVariableReference(QVVariable* variable);
    ~QVVariableReference() override;

    // After the variable's name: any number of "[" expression "]" keys, at most 255.
    [[nodiscard]] uint32_t ParseKeys(QVTokenizer& tokenizer);
    // Takes over the key expression; false when 255 keys are held or memory runs out.
    [[nodiscard]] bool AddKey(QVExpression* key);
    uint8_t GetKeyCount() const { return key_count_; }

    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    [[nodiscard]] bool EvalContainer(QVExecContext& context, QVContainer& r_container) override;
    QVVariableReference* GetRootVariable() override { return this; }

    [[nodiscard]] bool Remove(QVExecContext& context);
    // Clears the mark of the referenced variable, dropping a value equal to its own name.
    void ClearLiteralMark();

    // The variable chosen as EvalContainer chooses it, ignoring keys. A plain local or fixed
    // variable, nearly every reference, is found inline.
    QVVariable* GetVariable(QVExecContext& context) {
        if (by_reference_scope_ != 0 || bound_ != 0) return GetBoundVariable(context);
        if (variable_ != nullptr) return variable_;
        return handler_ != nullptr ? handler_->GetRunningLocal(index_) : nullptr;
    }
    // The variable itself when the reference names it whole (no keys, and for a parameter a
    // slot whose container has none), which reads and stores without a container; otherwise
    // none. Plain locals and parameters, nearly every reference, are found inline.
    QVVariable* GetWholeVariable(QVExecContext& context) {
        if (key_count_ != 0) return nullptr;
        if (bound_ != 0) return GetWholeBoundVariable(context);
        if (by_reference_scope_ != 0) return WholeParameter(GetParameterSlot());
        if (variable_ != nullptr) return variable_;
        return handler_ != nullptr ? handler_->GetRunningLocal(index_) : nullptr;
    }
    // GetWholeVariable where it needs no lookup out of line: none for a behaviour's script
    // local or a local made on first use, as for anything not named whole.
    QVVariable* GetUnboundWholeVariable() const {
        if (key_count_ != 0 || bound_ != 0) return nullptr;
        if (by_reference_scope_ != 0) return WholeParameter(GetParameterSlot());
        if (variable_ != nullptr) return variable_;
        return handler_ != nullptr ? handler_->GetRunningLocal(index_) : nullptr;
    }
    // GetWholeVariable for a parameter named whole and passed by value, the commonest read of
    // all, behind one test of the reference; none for anything else.
    QVVariable* GetOwnWholeParameter() const {
        if (!whole_parameter_) return nullptr;
        const QVHandlerFrame* frame = handler_->GetRunningFrame();
        return frame != nullptr ? frame->GetOwnParameter(index_) : nullptr;
    }
    // ClearLiteralMark and then GetWholeVariable, finding the variable once where both mean
    // the same one.
    QVVariable* ClearLiteralMarkOfWhole(QVExecContext& context);
    // The parameter's slot in the running call, or none.
    const QVHandlerFrame::Slot* GetParameterSlot() const {
        if (by_reference_scope_ == 0 || handler_ == nullptr) return nullptr;
        return handler_->GetRunningParameter(index_);
    }
    // Whether the reference is one key into a variable of its own (no parameter passed by
    // reference), the form element reads and stores by an index take without a container.
    [[nodiscard]] bool HasOneOwnKey() const { return key_count_ == 1 && by_reference_scope_ == 0; }
    // SetContainerExecValue for that form.
    [[nodiscard]] bool PutExecValueAtOneKey(QVExecContext& context, QVExecValue& x_value,
                                            uint32_t mode);
    [[nodiscard]] bool SetNativeText(QVExecContext& context, const char* chars, uint32_t length);
    void ClearValue(QVExecContext& context);

    // Where a handler's variable lives: the handler whose running call holds it and the slot.
    void SetSlot(QVHandler* handler, uint16_t index) {
        handler_ = handler;
        index_ = index;
        NoteWholeParameter();
    }
    // The slot is a parameter passed by reference, whose container the running call keeps.
    void SetByReferenceScope(uint8_t scope) {
        by_reference_scope_ = scope;
        NoteWholeParameter();
    }
    // A script local of a script that may run as a behaviour.
    void SetBehaviourLocal(bool flag) { SetBound(kBehaviourLocal, flag); }
    // The slot is a local that its call makes on first use.
    void SetMadeOnUse(bool flag) { SetBound(kMadeOnUse, flag); }
    void SetPlain(bool flag) { plain_ = flag; }
    [[nodiscard]] bool IsPlain() const { return plain_; }

private:
    // GetVariable for a parameter passed by reference or a behaviour's script local.
    QVVariable* GetBoundVariable(QVExecContext& context);
    // GetWholeVariable for a behaviour's script local or a local made on first use.
    QVVariable* GetWholeBoundVariable(QVExecContext& context);
    // A parameter is whole unless the caller's container carries keys.
    static QVVariable* WholeParameter(const QVHandlerFrame::Slot* parameter) {
        return parameter != nullptr &&
                       (parameter->container == nullptr || parameter->container->GetKeyCount() == 0)
                   ? parameter->variable
                   : nullptr;
    }
    QVExpression* KeyAt(uint32_t index) const;
    [[nodiscard]] bool AppendKeyValue(QVExecContext& context, QVContainer& container,
                                      QVValueRef key);
    // Evaluates a key expression and appends the key it gives (errors raise the bad-key code).
    [[nodiscard]] bool AppendKeyOf(QVExecContext& context, QVContainer& container,
                                   QVExpression* expression);
    // The same for a key expression just evaluated into x_value (consumed).
    [[nodiscard]] bool AppendEvaluatedKey(QVExecContext& context, QVContainer& container,
                                          QVExecValue& x_value);
    // Eval of a reference that names no variable whole.
    [[gnu::noinline]] void EvalThroughKeys(QVExecContext& context, QVExecValue& r_value);
    // Eval for a reference of one own key.
    void EvalAtOneKey(QVExecContext& context, QVExecValue& r_value);
    // Reads and stores that walk the indexes one by one ask ahead for the next element.
    void PrefetchAfter(QVVariable* variable, int32_t index);

    QVVariable* variable_;
    QVHandler* handler_ = nullptr;
    // None, one expression (key_count_ 1), or an array of key_count_ expressions.
    union {
        QVExpression* key_;
        QVExpression** keys_;
    };
    uint16_t index_ = 0;
    uint8_t key_count_ = 0;
    uint8_t by_reference_scope_ = 0;
    // Why the variable is looked up out of line: a behaviour's script local, or a local made
    // on first use. One byte, so that plain locals pay a single test for both.
    static constexpr uint8_t kBehaviourLocal = 1;
    static constexpr uint8_t kMadeOnUse = 2;
    void SetBound(uint8_t bit, bool flag) {
        bound_ = flag ? bound_ | bit : bound_ & ~bit;
        NoteWholeParameter();
    }
    // Kept by every setter of what it depends on, so that reading a parameter tests one byte.
    void NoteWholeParameter() {
        whole_parameter_ =
            key_count_ == 0 && bound_ == 0 && by_reference_scope_ != 0 && handler_ != nullptr;
    }
    [[nodiscard]] bool IsBehaviourLocal() const { return (bound_ & kBehaviourLocal) != 0; }
    // The running call's local of the slot, made first when the call left it for its first use.
    QVVariable* GetSlotLocal() const;
    uint8_t bound_ = 0;
    uint8_t plain_ = 1;
    // A parameter slot of a handler, named without keys and not bound otherwise.
    bool whole_parameter_ = false;
    // The index of the last read or store at one index key.
    int32_t last_index_ = 0;
};

// An operand that names a variable whole, without keys: the number the variable holds, read in
// place, as its evaluation would copy it. Which operands are so is found once, by Resolve at the
// first evaluation the general way; until then nothing is found.
class QVNumberVariableOperand {
public:
    void Resolve(QVExpression* operand) {
        if (!resolved_) ResolveOnce(operand);
    }
    // False, deciding nothing, unless the operand is such a variable holding a number.
    [[nodiscard, gnu::always_inline]] bool Get(double& r_number) const {
        const double* number = Find();
        if (number == nullptr) return false;
        r_number = *number;
        return true;
    }
    // The same as the variable's own number, valid until the variable changes; none otherwise.
    // Inline without calls, so that the callers' fast ways keep small frames.
    [[nodiscard, gnu::always_inline]] const double* Find() const {
        if (reference_ == nullptr) return nullptr;
        QVVariable* variable = reference_->GetOwnWholeParameter();
        if (variable == nullptr && (variable = reference_->GetUnboundWholeVariable()) == nullptr)
            return nullptr;
        const QVExecValue& value = variable->GetExecValue();
        if (value.kind != kQVExecValueKindDouble || variable->IsUnquotedLiteral()) return nullptr;
        return &value.double_value;
    }

private:
    [[gnu::noinline, gnu::cold]] void ResolveOnce(QVExpression* operand);

    QVVariableReference* reference_ = nullptr;
    bool resolved_ = false;
};
