// The operator nodes: their own parses (is, there is, begins with, ends with) and their
// evaluation. Operands are evaluated left before right, each with its own error code; the
// result is stored only when the context shows no failure.
#include "engine/syntax/operators.h"

#include <new>

#include "engine/exec/arithmetic.h"
#include "engine/exec/comparison.h"
#include "engine/exec/dates.h"
#include "engine/exec/files.h"
#include "engine/exec/folders.h"
#include "engine/exec/strings.h"
#include "engine/exec/transfer_data.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/functions_interface.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Binding rank of each operator id; 0 marks an id that is no operator.
constexpr uint8_t kOperatorRanks[30] = {
    0,
    1,   // grouping parenthesis
    13,  // not
    13,  // bitnot
    12,  // power
    13,  // there is
    11,  // times
    11,  // divide
    11,  // div
    11,  // mod
    10,  // plus
    10,  // minus
    9,   // concatenate
    9,   // concatenate with space
    8,   // less than
    8,   // less than or equal
    8,   // greater than or equal
    8,   // greater than
    8,   // contains
    7,   // not equal
    7,   // equal
    7,   // is
    6,   // bitand
    5,   // bitxor
    4,   // bitor
    3,   // and
    2,   // or
    11,  // wrap
    8,   // begins with
    8,   // ends with
};

// Returned by a Parse after which no right operand is left to read, as after "is a number" or
// "there is a file" with its path. A result of 1 leaves the right operand to the caller, and 0 is
// a reported error.
constexpr uint32_t kParseTookOperand = 5;

// Like the setters below, this clears the payload before storing the smaller member, and
// overwrites r_value without releasing what it held. The caller must pass a value that owns
// nothing.
void SetBool(QVExecValue& r_value, bool answer) {
    r_value.bits = 0;
    r_value.bool_value = answer;
    r_value.kind = kQVExecValueKindBool;
}

void SetUnsigned(QVExecValue& r_value, uint32_t number) {
    r_value.bits = 0;
    r_value.uint_value = number;
    r_value.kind = kQVExecValueKindUInt;
}

void SetDouble(QVExecValue& r_value, double number) {
    r_value.bits = 0;
    r_value.double_value = number;
    r_value.kind = kQVExecValueKindDouble;
}

// Hands the caller's reference over to r_value without retaining it: the caller must own it and
// must not release it afterwards.
void SetReference(QVExecValue& r_value, QVValueRef value, uint32_t kind) {
    r_value.bits = 0;
    r_value.valueref_value = value;
    r_value.kind = kind;
}

// Kept out of line so that throwing adds nothing to the frames of the evaluators, which pile up as
// expressions nest.
[[gnu::noinline, gnu::cold]] void RecursionLimitReached(QVExecContext& context) {
    context.Throw(kQVExecErrorRecursionLimit);
}

// Evaluating nests as deep as an expression is long: the native stack is watched as for
// handler calls.
bool HasRoom(QVExecContext& context) {
    if (QVRecursionHasRoomHere(kQVRecursionRunMargin)) return true;
    RecursionLimitReached(context);
    return false;
}

// Whether evaluating the operand nests no further: none, a literal, or a variable named
// without keys.
bool IsLeaf(QVExpression* operand) {
    // A null operand occurs with a prefix sign, which has no left side.
    if (operand == nullptr || dynamic_cast<QVLiteral*>(operand) != nullptr) return true;
    auto reference = dynamic_cast<QVVariableReference*>(operand);
    // A reference with keys is no leaf, as its key expressions have to be evaluated too.
    return reference != nullptr && reference->GetKeyCount() == 0;
}

// HasRoom for an operator, which needs no check when both its operands are leaves: what checked
// before it leaves room for one more small frame. The operands are looked at once, at the first
// use.
class QVRoomCheck {
public:
    // The leaf test comes first, so an operator on two leaves never pays for the stack check.
    bool Has(QVExecContext& context, QVExpression* left, QVExpression* right) {
        return Leaves(left, right) || HasRoom(context);
    }
    // Known to have an operand that is no leaf.
    bool Nested() const { return state_ == kNested; }
    // Whether both operands are leaves, which run no handler call.
    bool Leaves(QVExpression* left, QVExpression* right) {
        // The answer is settled by the first pair of operands and kept; later calls ignore their
        // arguments. A node's operands must therefore not be replaced after its first evaluation.
        if (state_ == kUnknown) state_ = IsLeaf(left) && IsLeaf(right) ? kLeaves : kNested;
        return state_ == kLeaves;
    }

private:
    enum : uint8_t { kUnknown, kLeaves, kNested };
    uint8_t state_ = kUnknown;
};

// The two operands of an operator whose operands may run handler calls, kept in a shared store
// while they are evaluated: the operator's own frame then holds only this record's address, so
// a call in an operand nests through little native stack. `due` is the operand being evaluated
// and `into` where its value goes.
struct QVPendingOperands {
    // The pointers are borrowed: the context, the result slot and the node must outlive the
    // evaluation, which they do because the operator's Eval does not return before its record is
    // dropped.
    QVExecContext* context;
    QVExecValue* result;
    QVOperatorNode* node;
    QVExpression* due;
    // Points at `left` or `right` of this same record, so a record must not be copied or moved
    // while in use.
    QVExecValue* into;
    // What follows the due operand's evaluation: the record when another operand is due, else
    // none (the record given back).
    QVPendingOperands* (*step)(QVPendingOperands* pending);
    // These slots keep stale contents between uses. Each is emptied by Due or given a number by a
    // step before it is read or released.
    QVExecValue left;
    QVExecValue right;
};

// The records of the operators being evaluated, innermost last; operators nested deeper than
// the store evaluate their operands in their own frames.
constexpr uint32_t kPendingOperandsCount = 8192;
// The store and its count are plain globals without a lock, so evaluation has to stay on one
// thread.
QVPendingOperands gPendingOperands[kPendingOperandsCount];
// Also the index of the next free record. An operator nested in an operand takes and drops its
// record before the outer one goes on, so taking and dropping keep stack order and a count is
// enough.
uint32_t gPendingOperandsInUse = 0;

// Whether the store has room for one more record.
inline bool PendingOperandsHasRoom() {
    return gPendingOperandsInUse < kPendingOperandsCount;
}

// A record for the node's operands; none (the error thrown) when the stack has no room.
[[gnu::always_inline]] inline QVPendingOperands* TakePendingOperands(QVExecContext& context,
                                                                     QVOperatorNode* node,
                                                                     QVExecValue& r_value) {
    // The store itself is not bounds-checked here: callers ask PendingOperandsHasRoom first. The
    // native stack is tested before the count moves, so a refusal leaves nothing to give back.
    if (!QVRecursionHasRoomHere(kQVRecursionRunMargin)) {
        RecursionLimitReached(context);
        return nullptr;
    }
    // Only the context, the result and the node are set. The operand fields still belong to the
    // previous use until Due or the node's Start fills them.
    QVPendingOperands* pending = &gPendingOperands[gPendingOperandsInUse++];
    pending->context = &context;
    pending->result = &r_value;
    pending->node = node;
    return pending;
}

// The operand is due next, into the value given, and the step after it.
inline QVPendingOperands* Due(QVPendingOperands* pending, QVExpression* operand, QVExecValue& into,
                              QVPendingOperands* (*step)(QVPendingOperands*)) {
    pending->due = operand;
    pending->into = &into;
    pending->step = step;
    // Emptying the slot matters when the evaluation fails and stores nothing: the step then
    // releases the slot, and a leftover from an earlier use would be released a second time.
    into = QVExecValueEmpty();
    return pending;
}

// Gives the innermost record back.
inline void DropPendingOperands() {
    // Comes after the last read of the record, since the next operator to start evaluating reuses
    // the same slot.
    --gPendingOperandsInUse;
}

// Evaluates the operands the record has due, one after another, each step deciding what is due
// next; the frame keeps only the record across an operand's evaluation.
[[gnu::noinline]] void RunPendingOperands(QVPendingOperands* pending) {
    // For f(1) + f(2), Start makes the left operand due; its step makes the right one due; the
    // step after that combines both, drops the record and returns null. A null record on entry
    // means the stack check in Start has already thrown, and nothing runs. Once a step has
    // returned null the record must not be touched.
    while (pending != nullptr) {
        pending->due->Eval(*pending->context, *pending->into);
        pending = pending->step(pending);
    }
}

// Consumes the next token when it is this word, and otherwise puts it back, so alternatives can be
// tried one after another. A token with the same text but another class does not count.
bool SkipWord(QVTokenizer& tokenizer, const char* word) {
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) return false;
    if (token_class == kQVTokenClassWord && tokenizer.TokenIs(word)) return true;
    tokenizer.Backup();
    return false;
}

// "not" is matched by its entry in the factor table, as the unary operator, and not by its
// spelling.
bool SkipNot(QVTokenizer& tokenizer) {
    return tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassUnaryOperator,
                               kQVOperatorNot) == kQVTokenStatusToken;
}

// ---- Grouping, logic and bits ---------------------------------------------------------------

class QVGroupingOperator : public QVOperatorNode {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        // With nothing between the parentheses the node has no operand; that is an error at
        // evaluation.
        if (right == nullptr) {
            context.Throw(239);
            return;
        }
        // Evaluated into a local first, so that r_value is written only on success.
        QVExecValue value;
        if (HasRoom(context) && context.EvalExpr(right, 239, value)) r_value = value;
    }
};

class QVNotOperator : public QVOperatorNode {
public:
    // The operand is converted by the non-strict boolean rule, as in "and" and "or"; a failed
    // conversion throws 339 and stores nothing.
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        bool operand;
        if (!HasRoom(context) || !context.EvalExprAsBoolNonStrict(right, 339, operand)) return;
        SetBool(r_value, QVEvalNot(context, operand));
    }
};

class QVBitNotOperator : public QVOperatorNode {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        uint32_t operand;
        if (!HasRoom(context) || !context.EvalExprAsUInt(right, 340, operand)) return;
        SetUnsigned(r_value, QVEvalBitNot(context, operand));
    }
};

class QVAndOperator : public QVOperatorNode {
public:
    // The right operand is evaluated only when the left one is true. In "false and f()" f is not
    // called: `second` keeps its false and the answer is false. Errors and side effects of the
    // right side are skipped with it.
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        bool first, second = false;
        if (!HasRoom(context) || !context.EvalExprAsBoolNonStrict(left, 14, first)) return;
        if (first && !context.EvalExprAsBoolNonStrict(right, 15, second)) return;
        SetBool(r_value, QVEvalAnd(context, first, second));
    }
};

class QVOrOperator : public QVOperatorNode {
public:
    // The mirror of "and": a true left side settles the answer. "true or f()" leaves `second`
    // false without calling f, and the result is still true.
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        bool first, second = false;
        if (!HasRoom(context) || !context.EvalExprAsBoolNonStrict(left, 370, first)) return;
        if (!first && !context.EvalExprAsBoolNonStrict(right, 371, second)) return;
        SetBool(r_value, QVEvalOr(context, first, second));
    }
};

// Shared evaluation of the bit operators. A subclass supplies the routine and the error codes for
// a left and a right operand that is no unsigned integer.
class QVBitwiseOperator : public QVOperatorNode {
public:
    typedef uint32_t (*Routine)(QVExecContext&, uint32_t, uint32_t);
    QVBitwiseOperator(Routine routine, uint32_t left_code, uint32_t right_code)
        : routine_(routine), left_code_(left_code), right_code_(right_code) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        uint32_t a, b;
        // The chain of tests keeps the order left before right, and returns before `a` or `b`
        // could be used unset.
        if (!HasRoom(context) || !context.EvalExprAsUInt(left, left_code_, a) ||
            !context.EvalExprAsUInt(right, right_code_, b))
            return;
        SetUnsigned(r_value, routine_(context, a, b));
    }

private:
    Routine routine_;
    uint32_t left_code_, right_code_;
};

class QVBitAndOperator : public QVBitwiseOperator {
public:
    QVBitAndOperator() : QVBitwiseOperator(QVEvalBitAnd, 16, 17) {}
};
class QVBitXorOperator : public QVBitwiseOperator {
public:
    QVBitXorOperator() : QVBitwiseOperator(QVEvalBitXor, 630, 631) {}
};
class QVBitOrOperator : public QVBitwiseOperator {
public:
    QVBitOrOperator() : QVBitwiseOperator(QVEvalBitOr, 372, 373) {}
};

// ---- Arithmetic -----------------------------------------------------------------------------

class QVArithmeticOperatorNode : public QVOperatorNode {
public:
    struct Codes {
        // `left` and `right` report an operand that fails or is neither number nor array.
        // number_with_array is thrown for a number on the left of an array when the operator does
        // not commute, so plus and times leave it 0.
        uint32_t left, right, number_with_array, array_with_array;
    };
    QVArithmeticOperatorNode(uint32_t op, const Codes& codes) : op_(op), codes_(codes) {}

    // Tries the cheap ways first: a pending record for operands known to nest, then a variable
    // with a written number, and then EvalHere. It is EvalHere that resolves left_variable_ and
    // settles room_, which the first two ways depend on, so a node's first evaluation has to be
    // able to reach it.
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        // Known nested operands are evaluated through a record while the store has room; the
        // first evaluation finds out.
        if (room_.Nested() && PendingOperandsHasRoom())
            return RunPendingOperands(Start(context, r_value));
        if (CombineHeldNumber(context, r_value)) return;
        EvalHere(context, r_value);
    }

private:
    // A variable holding a number with a number written in the script, as n - 1, combined
    // without evaluating either. Out of line, so that its numbers take no room in the frame of
    // Eval, through which calls in the operands nest (unoptimised builds keep every local).
    [[gnu::noinline]] bool CombineHeldNumber(QVExecContext& context, QVExecValue& r_value) {
        double a, b, result;
        // Both shortcuts must apply: the right side a written number and the left a variable that
        // holds a number now. With n at 5, n - 1 gives a = 5 and b = 1 and stores 4. If either is
        // missing, false sends Eval on to the ordinary way with nothing changed.
        if (!right_number_.Get(context.GetConvertOctals(), right, b) || !left_variable_.Get(a))
            return false;
        // The quick routine declines for other operators and for results outside the finite range;
        // CombineNumbers then does the general calculation, which may throw.
        if (!QVEvalFiniteSumOrDifference(op_, a, b, result))
            CombineNumbers(context, a, b, r_value);
        else
            SetDouble(r_value, result);
        // True means the operator has been dealt with, even when the calculation threw, so that
        // Eval does not evaluate it again.
        return true;
    }

    // Two numbers but a sum or difference in the finite range, out of line.
    [[gnu::noinline]] void CombineNumbers(QVExecContext& context, double a, double b,
                                          QVExecValue& r_value) {
        double result;
        // Nothing is stored when the calculation reports failure.
        if (QVEvalArithmetic(context, op_, a, b, result)) SetDouble(r_value, result);
    }

    // Operands that run no handler call, or any when the store is full, evaluated in this frame.
    [[gnu::noinline]] void EvalHere(QVExecContext& context, QVExecValue& r_value) {
        left_variable_.Resolve(left);
        // The first evaluation of a nested node arrives here and switches to a record. With the
        // store full it carries on below, in this frame.
        if (!room_.Leaves(left, right) && PendingOperandsHasRoom())
            return RunPendingOperands(Start(context, r_value));
        // For two leaves this passes without a check; for nested operands it is the stack check
        // that stops runaway recursion once the store is full.
        if (!room_.Has(context, left, right)) return;
        // Both start empty, so Operand never finds an old value in its result.
        QVExecValue a = QVExecValueEmpty(), b = QVExecValueEmpty();
        // A prefix "+" or "-" has no left operand: it counts from 0.
        if (left == nullptr) {
            SetDouble(a, 0);
        } else if (!Operand(context, left, codes_.left, left_number_, a)) {
            return;
        }
        // Operand has released its own value when it fails, which leaves the left value to be
        // released here.
        if (!Operand(context, right, codes_.right, right_number_, b)) {
            QVExecValueRelease(a);
            return;
        }
        Combine(context, a, b, r_value);
    }

    // The operands of the other nodes, through a pending record: the left one first, unless it
    // is none or a number written in the script.
    [[gnu::noinline]] QVPendingOperands* Start(QVExecContext& context, QVExecValue& r_value) {
        QVPendingOperands* pending = TakePendingOperands(context, this, r_value);
        if (pending == nullptr) return nullptr;
        if (left == nullptr) {
            SetDouble(pending->left, 0);
        } else if (left_number_.Get(context.GetConvertOctals(), left, pending->left.double_value)) {
            pending->left.kind = kQVExecValueKindDouble;
        } else {
            // The right operand is not looked at yet: AfterLeft goes on to it, which keeps the
            // order left before right.
            return Due(pending, left, pending->left, AfterLeft);
        }
        return Right(pending);
    }

    // With the left operand settled: the right one is due, or the value is made.
    static QVPendingOperands* Right(QVPendingOperands* pending) {
        // A step is a plain function pointer and gets nothing but the record. The cast is valid
        // because the node that took the record also chose its steps.
        auto node = static_cast<QVArithmeticOperatorNode*>(pending->node);
        if (!node->right_number_.Get(pending->context->GetConvertOctals(), node->right,
                                     pending->right.double_value))
            return Due(pending, node->right, pending->right, AfterRight);
        pending->right.kind = kQVExecValueKindDouble;
        // With a written number on the right nothing is left to evaluate, so the last step runs at
        // once and returns null to end the loop.
        return AfterRight(pending);
    }

    [[gnu::noinline]] static QVPendingOperands* AfterLeft(QVPendingOperands* pending) {
        QVExecContext& context = *pending->context;
        auto node = static_cast<QVArithmeticOperatorNode*>(pending->node);
        // Eval returns no success flag, so a failure shows in the context alone. It is tested
        // before the conversion, so that the leftover of a failed evaluation is not converted.
        if (!context.HasError() && context.ConvertToNumberOrArray(pending->left))
            return Right(pending);
        QVExecValueRelease(pending->left);
        // Thrown in addition to whatever error the operand raised. The code is read through the
        // node before the record is dropped.
        context.Throw(node->codes_.left);
        DropPendingOperands();
        return nullptr;
    }

    [[gnu::noinline]] static QVPendingOperands* AfterRight(QVPendingOperands* pending) {
        QVExecContext& context = *pending->context;
        auto node = static_cast<QVArithmeticOperatorNode*>(pending->node);
        // Combine releases both operands, and the other branch does so itself, so each is released
        // exactly once before the record goes back.
        if (!context.HasError() && context.ConvertToNumberOrArray(pending->right)) {
            node->Combine(context, pending->left, pending->right, *pending->result);
        } else {
            QVExecValueRelease(pending->left);
            QVExecValueRelease(pending->right);
            context.Throw(node->codes_.right);
        }
        DropPendingOperands();
        return nullptr;
    }

    // The value of two settled operands, which it releases; two numbers need nothing released.
    [[gnu::always_inline]] void Combine(QVExecContext& context, QVExecValue& a, QVExecValue& b,
                                        QVExecValue& r_value) {
        double result;
        // Both values have passed ConvertToNumberOrArray or were set as doubles, so a kind other
        // than double means an array.
        if (a.kind != kQVExecValueKindDouble || b.kind != kQVExecValueKindDouble) {
            CombineArrays(context, a, b, r_value);
            return;
        }
        // The general routine runs only if the quick one declined. For 2 * 3 the quick one, which
        // covers sums and differences, passes, and QVEvalArithmetic supplies the 6. If both fail
        // nothing is stored.
        if (QVEvalFiniteSumOrDifference(op_, a.double_value, b.double_value, result) ||
            QVEvalArithmetic(context, op_, a.double_value, b.double_value, result))
            SetDouble(r_value, result);
    }

    // An array with a number or an array.
    [[gnu::noinline]] void CombineArrays(QVExecContext& context, QVExecValue& a, QVExecValue& b,
                                         QVExecValue& r_value) {
        // Two numbers never get here. That leaves array with number, array with array, and number
        // with array.
        bool a_number = a.kind == kQVExecValueKindDouble;
        bool b_number = b.kind == kQVExecValueKindDouble;
        bool commutes = op_ == kQVArithmeticPlus || op_ == kQVArithmeticTimes;
        if (!a_number && b_number) {
            QVArrayRef result;
            if (QVEvalArrayOpNumber(context, a.arrayref_value, op_, b.double_value, result))
                SetReference(r_value, result, kQVExecValueKindArrayRef);
        } else if (!a_number) {
            QVArrayRef result;
            if (QVEvalArrayOpArray(context, a.arrayref_value, op_, b.arrayref_value,
                                   codes_.array_with_array, result))
                SetReference(r_value, result, kQVExecValueKindArrayRef);
        } else if (commutes) {
            QVArrayRef result;
            if (QVEvalArrayOpNumber(context, b.arrayref_value, op_, a.double_value, result))
                SetReference(r_value, result, kQVExecValueKindArrayRef);
        } else {
            context.Throw(codes_.number_with_array);
        }
        // Every branch comes through here, including the one that throws, so callers never release
        // the operands after calling Combine.
        QVExecValueRelease(a);
        QVExecValueRelease(b);
    }

    // Leaves a double or an array in r_value and returns true. On false the code has been thrown
    // and r_value holds nothing the caller must release.
    static bool Operand(QVExecContext& context, QVExpression* operand, uint32_t code,
                        QVNumberLiteralOperand& x_number, QVExecValue& r_value) {
        if (x_number.Get(context.GetConvertOctals(), operand, r_value.double_value)) {
            r_value.kind = kQVExecValueKindDouble;
            return true;
        }
        // EvalExpr is given the code and reports its own failure. A failed conversion below has
        // not reported this code yet, hence the explicit Throw there.
        if (!context.EvalExpr(operand, code, r_value)) return false;
        if (context.ConvertToNumberOrArray(r_value)) return true;
        QVExecValueRelease(r_value);
        context.Throw(code);
        return false;
    }

    uint32_t op_;
    Codes codes_;
    QVNumberLiteralOperand left_number_, right_number_;
    // Only the left side has a variable shortcut: n - 1 can use it, 1 - n is evaluated in the
    // ordinary way.
    QVNumberVariableOperand left_variable_;
    // Kept in the node, so that the operands are classified once and not at every evaluation.
    QVRoomCheck room_;
};

class QVPlusOperator : public QVArithmeticOperatorNode {
public:
    QVPlusOperator() : QVArithmeticOperatorNode(kQVArithmeticPlus, {394, 395, 0, 8}) {}
};
class QVMinusOperator : public QVArithmeticOperatorNode {
public:
    QVMinusOperator() : QVArithmeticOperatorNode(kQVArithmeticMinus, {312, 313, 314, 311}) {}
};
class QVTimesOperator : public QVArithmeticOperatorNode {
public:
    QVTimesOperator() : QVArithmeticOperatorNode(kQVArithmeticTimes, {594, 595, 0, 332}) {}
};
class QVOverOperator : public QVArithmeticOperatorNode {
public:
    QVOverOperator() : QVArithmeticOperatorNode(kQVArithmeticOver, {375, 376, 377, 374}) {}
};
class QVDivOperator : public QVArithmeticOperatorNode {
public:
    QVDivOperator() : QVArithmeticOperatorNode(kQVArithmeticDiv, {155, 156, 157, 147}) {}
};
class QVModOperator : public QVArithmeticOperatorNode {
public:
    QVModOperator() : QVArithmeticOperatorNode(kQVArithmeticMod, {318, 319, 320, 593}) {}
};
class QVWrapOperator : public QVArithmeticOperatorNode {
public:
    QVWrapOperator() : QVArithmeticOperatorNode(kQVArithmeticWrap, {643, 644, 645, 642}) {}
};

// Stands apart from the other arithmetic: both operands are converted to doubles, so it has no
// array forms and uses neither shortcuts nor records.
class QVPowerOperator : public QVOperatorNode {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        double a, b, result;
        if (!HasRoom(context) || !context.EvalExprAsDouble(left, 400, a) ||
            !context.EvalExprAsDouble(right, 401, b))
            return;
        if (QVEvalPower(context, a, b, result)) SetDouble(r_value, result);
    }
};

// ---- Text -----------------------------------------------------------------------------------

// "&". A chain of them (a & b & c nests to the left) makes one string, with every operand
// evaluated, converted and each failure reported as the nested operators would.
class QVConcatOperator : public QVOperatorNode {
public:
    // Without a taker nothing can be taken, so `taken` comes back false and needs no look.
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        bool taken;
        EvalOffering(context, nullptr, r_value, taken);
    }

    // Flattens a left-nested chain, gathers the operands as pieces, joins leading data, turns the
    // rest into text, and then offers the pieces to the taker or joins them. In (a & b) & c,
    // nodes[0] is the outer operator and nodes[1] the inner one; the pieces are nodes[1]->left,
    // nodes[1]->right and nodes[0]->right, that is a, b, c. When the taker accepts, r_taken is
    // true and r_value is left as it was.
    void EvalOffering(QVExecContext& context, QVConcatPiecesTaker* taker, QVExecValue& r_value,
                      bool& r_taken) {
        r_taken = false;
        // One check serves the whole chain, as its nodes are walked in a loop instead of nesting.
        if (!HasRoom(context)) return;
        // nodes[0] is this one, nodes[depth - 1] the innermost: its left operand is the first
        // piece, then come the right operands from the innermost node out.
        QVConcatOperator* nodes[kMostPieces - 1];
        uint32_t depth = 0;
        // A longer chain is cut, not refused: of 20 nested operators the outer 15 are gathered
        // here, and the remaining 5 are evaluated as the first piece, flattening themselves in
        // turn.
        for (QVConcatOperator* node = this; node != nullptr && depth < kMostPieces - 1;
             node = node->Chained())
            nodes[depth++] = node;
        // A piece whose value is null is a number written into `digits`.
        QVValueRef values[kMostPieces];
        QVStringPiece pieces[kMostPieces];
        char digits[kDigitRoom];
        // `count` covers the settled pieces only, and `used` is how much of `digits` is filled.
        uint32_t count = 0, used = 0;
        // A failure in node k is reported by it, then by each node outside it as its left
        // operand's failure.
        auto release = [&]() {
            // Entries are null for numbers written into `digits` and for references already joined
            // or handed over.
            for (uint32_t i = 0; i < count; ++i)
                if (values[i] != nullptr) QVValueRelease(values[i]);
        };
        // A code of 0 means that the failing call has thrown its own error. If b fails in a & b &
        // c, the inner node k = 1 has reported 119, and the loop then adds one 118 for the outer
        // node.
        auto fail = [&](uint32_t k, uint32_t code) {
            release();
            if (code != 0) context.Throw(code);
            while (k-- > 0)
                context.Throw(118);
        };
        // Writes at index `count`, which advances only after success, so `release` never meets a
        // half-made entry.
        auto piece = [&](QVExpression* operand, uint32_t code) {
            return Piece(context, operand, code, values[count], pieces[count], digits, used);
        };
        if (!piece(nodes[depth - 1]->left, 118)) return fail(depth - 1, 0);
        count = 1;
        // Runs from depth - 1 down to 0, from the innermost node outwards, which is the order in
        // which the operands are written.
        for (uint32_t k = depth; k-- > 0;) {
            if (!piece(nodes[k]->right, 119)) return fail(k, 0);
            ++count;
        }
        // Piece i (from 1) joins the ones before it in node depth - i.
        auto node_of = [depth](uint32_t i) { return depth - (i > 0 ? i : 1); };
        auto is_data = [&](uint32_t i) {
            return values[i] != nullptr && QVValueGetTypeCode(values[i]) == kQVValueTypeCodeData;
        };
        // Data joined to data stays data, up to the first piece that is not.
        uint32_t first = 0;
        // With data in a and b and text in c, the first pass puts a & b into slot 1 and `first`
        // becomes 1; the loop stops there, and the joined data is converted to text with c. If c
        // is data as well, `first` ends at 2.
        while (first + 1 < count && is_data(first) && is_data(first + 1)) {
            QVDataRef joined;
            // Joined into a separate variable, so that on failure both inputs are still in
            // `values` and are released by `fail`.
            if (!QVStringsEvalConcatenateData(context, static_cast<QVDataRef>(values[first]),
                                              static_cast<QVDataRef>(values[first + 1]), joined))
                return fail(node_of(first + 1), 0);
            QVValueRelease(values[first]);
            QVValueRelease(values[first + 1]);
            values[first] = nullptr;
            // The result takes the slot of its right-hand input, so the pieces from `first` on
            // stay contiguous.
            values[++first] = joined;
        }
        // There are at least two pieces, so this holds only when all of them were data and have
        // been joined into the last slot.
        if (first + 1 == count) {
            SetReference(r_value, values[first], kQVExecValueKindDataRef);
            // The reference now belongs to r_value; without this, `release` would drop it as well.
            values[first] = nullptr;
            release();
            return;
        }
        // Texts and names are read as they are; other pieces are converted.
        uint32_t owned = 0;
        auto drop_texts = [&]() {
            for (uint32_t i = first; i < count; ++i)
                if ((owned & (1u << i)) != 0) QVValueRelease(pieces[i].string);
        };
        for (uint32_t i = first; i < count; ++i) {
            QVValueRef value = values[i];
            // A number in `digits` already has its piece filled in by Piece.
            if (value == nullptr) continue;
            uint32_t type = QVValueGetTypeCode(value);
            QVStringRef text;
            // Strings and names lend their text without a new reference, so `values` has to be
            // kept until the pieces have been taken or joined.
            if (type == kQVValueTypeCodeString) {
                text = static_cast<QVStringRef>(value);
            } else if (type == kQVValueTypeCodeName) {
                text = QVNameGetString(static_cast<QVNameRef>(value));
            } else if (context.ConvertToString(value, text)) {
                owned |= 1u << i;
            } else {
                // Frees the strings converted so far; the bit of the failed piece was never set.
                drop_texts();
                return fail(node_of(i), kQVExecErrorNoMemory);
            }
            pieces[i] = QVStringPiece{text, nullptr, 0};
        }
        // The pieces are freed right after this call, so a taker that accepts has to copy what it
        // keeps. One that refuses leaves the joining to the code below.
        if (taker != nullptr && taker->Take(context, pieces + first, count - first)) {
            drop_texts();
            release();
            r_taken = true;
            return;
        }
        QVStringRef result;
        bool joined = QVStringCreateWithPieces(pieces + first, count - first, result);
        drop_texts();
        if (!joined) {
            // Reported once and without the 118 of the nested operators: the joining belongs to
            // node 0, which has no node outside it.
            context.Throw(kQVExecErrorNoMemory);
            return fail(0, 0);
        }
        SetReference(r_value, result, kQVExecValueKindStringRef);
        // Comes after the join, since the pieces pointed into these values.
        release();
    }

private:
    // Must not exceed 32, as EvalOffering keeps one bit per piece in a uint32_t.
    static constexpr uint32_t kMostPieces = 16;
    // Room for the text of the whole numbers among the pieces; a number that does not fit
    // becomes a string of its own.
    static constexpr uint32_t kDigitRoom = 128;

    // An operand as a value, failing with the code as an operand of a "&"; a number becomes
    // its text at once, as it would when joined: a whole one written into `digits` at `x_used`
    // (with no value), any other as a string.
    static bool Piece(QVExecContext& context, QVExpression* operand, uint32_t code,
                      QVValueRef& r_value, QVStringPiece& r_piece, char* digits, uint32_t& x_used) {
        QVExecValue value;
        if (!context.EvalExpr(operand, code, value)) return false;
        if (value.kind == kQVExecValueKindDouble) {
            // For 12 & 345 the first number is written at offset 0 and the second at offset 2, and
            // x_used ends at 5. A negative length means that the number did not go in as a whole
            // one, and it is formatted as a string below.
            int length =
                context.FormatWholeInto(value.double_value, digits + x_used, kDigitRoom - x_used);
            if (length >= 0) {
                r_value = nullptr;
                // Points into the array in EvalOffering's frame, so the piece is valid during that
                // call only.
                r_piece = QVStringPiece{nullptr, digits + x_used, uint32_t(length)};
                x_used += uint32_t(length);
                return true;
            }
            QVStringRef text;
            if (!context.FormatReal(value.double_value, text)) {
                context.Throw(code);
                return false;
            }
            r_value = text;
            return true;
        }
        // Relies on the reference kinds lying between ValueRef and NumberRef in the enumeration; a
        // new kind placed between them must be a reference as well.
        if (value.kind >= kQVExecValueKindValueRef && value.kind <= kQVExecValueKindNumberRef) {
            // A reference, what literals and variables mostly give, is taken as it is.
            r_value = value.valueref_value;
            return true;
        }
        QVValueRef converted;
        if (!context.ExecValueToValueRef(value, converted)) {
            context.Throw(code);
            return false;
        }
        // The conversion may return a value and still leave an error in the context; the value is
        // then given up.
        if (context.HasError()) {
            QVValueRelease(converted);
            context.Throw(code);
            return false;
        }
        r_value = converted;
        return true;
    }

    // The left operand when it is a "&" too.
    QVConcatOperator* Chained() {
        // The cast is made once. chain_known_ is separate because a null chained_ is a valid
        // answer too, and `left` must not be replaced afterwards.
        if (!chain_known_) {
            chained_ = dynamic_cast<QVConcatOperator*>(left);
            chain_known_ = true;
        }
        return chained_;
    }

    QVConcatOperator* chained_ = nullptr;
    bool chain_known_ = false;
};

// Both operands as strings, each with its code.
class QVTextOperator : public QVOperatorNode {
protected:
    QVTextOperator(uint32_t left_code, uint32_t right_code)
        : left_code_(left_code), right_code_(right_code) {}
    // On true the caller owns both strings and must release them. On false neither is held: a left
    // string already made is released here when the right one fails.
    bool Operands(QVExecContext& context, QVStringRef& r_left, QVStringRef& r_right) {
        if (!HasRoom(context) || !context.EvalExprAsStringRef(left, left_code_, r_left))
            return false;
        if (context.EvalExprAsStringRef(right, right_code_, r_right)) return true;
        QVValueRelease(r_left);
        return false;
    }

private:
    uint32_t left_code_, right_code_;
};

class QVConcatSpaceOperator : public QVTextOperator {
public:
    QVConcatSpaceOperator() : QVTextOperator(116, 117) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        QVStringRef a, b, result;
        if (!Operands(context, a, b)) return;
        if (QVStringsEvalConcatenateWithSpace(context, a, b, result))
            SetReference(r_value, result, kQVExecValueKindStringRef);
        // Both operands are released whether or not a result was made.
        QVValueRelease(a);
        QVValueRelease(b);
    }
};

class QVTextTestOperator : public QVTextOperator {
public:
    typedef bool (*Routine)(QVExecContext&, QVStringRef, QVStringRef);
    // The routine receives the left operand first. A subclass chooses it together with the two
    // error codes.
    QVTextTestOperator(Routine routine, uint32_t left_code, uint32_t right_code)
        : QVTextOperator(left_code, right_code), routine_(routine) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        QVStringRef a, b;
        if (!Operands(context, a, b)) return;
        bool answer = routine_(context, a, b);
        QVValueRelease(a);
        QVValueRelease(b);
        // The routine returns nothing but its answer, so a failure inside it is seen in the
        // context, and the answer is then not stored.
        if (!context.HasError()) SetBool(r_value, answer);
    }

private:
    Routine routine_;
};

class QVContainsOperator : public QVTextTestOperator {
public:
    QVContainsOperator() : QVTextTestOperator(QVStringsEvalContains, 120, 121) {}
};

// "begins" and "ends" take the "with" that must follow them.
class QVWithOperator : public QVTextTestOperator {
public:
    using QVTextTestOperator::QVTextTestOperator;
    // Takes "with" and returns 1, which leaves the right operand to the caller. If the word is
    // missing, an error is recorded at the current token and 0 returned.
    uint32_t Parse(QVTokenizer& tokenizer, bool) override {
        SetPosition(tokenizer);
        if (tokenizer.SkipToken(kQVKeywordTableRepeat, kQVKeywordClassPlain, 7) ==
            kQVTokenStatusToken)
            return 1;
        gQVParseErrors->AddAtToken(kQVParseErrorNoWith, tokenizer);
        return 0;
    }
};

class QVBeginsWithOperator : public QVWithOperator {
public:
    QVBeginsWithOperator() : QVWithOperator(QVStringsEvalBeginsWith, 649, 648) {}
};
class QVEndsWithOperator : public QVWithOperator {
public:
    QVEndsWithOperator() : QVWithOperator(QVStringsEvalEndsWith, 649, 648) {}
};

// ---- Comparisons ----------------------------------------------------------------------------

class QVComparisonOperator : public QVOperatorNode {
public:
    typedef bool (*Routine)(QVExecContext&, QVValueRef, QVValueRef);
    // `routine` compares general values and `test` names the same relation for the number
    // shortcuts. The two must agree, or the answer would depend on which path was taken.
    QVComparisonOperator(Routine routine, uint32_t test) : routine_(routine), test_(test) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        // Known nested operands are evaluated through a record while the store has room; the
        // first evaluation finds out.
        if (room_.Nested() && PendingOperandsHasRoom())
            return RunPendingOperands(Start(context, r_value));
        if (CompareHeldNumber(context, r_value)) return;
        EvalHere(context, r_value);
    }

private:
    // A variable holding a number compared with a number written in the script, as n < 2,
    // answered without evaluating either; out of line for the same reason as the arithmetic's.
    [[gnu::noinline]] bool CompareHeldNumber(QVExecContext& context, QVExecValue& r_value) {
        // With n at 1, n < 2 gives a = 1 and b = 2 and stores true. If the inline comparison
        // declines, false sends Eval on to the full evaluation.
        double a, b;
        bool answer;
        if (!right_number_.Get(context.GetConvertOctals(), right, b) || !left_variable_.Get(a) ||
            !QVCompareRealsInline(test_, a, b, answer))
            return false;
        SetBool(r_value, answer);
        return true;
    }

    // Operands that run no handler call, or any when the store is full, evaluated in this frame.
    [[gnu::noinline]] void EvalHere(QVExecContext& context, QVExecValue& r_value) {
        // Prepares the variable shortcut for later evaluations, before the operands are known to
        // be leaves or not.
        left_variable_.Resolve(left);
        if (!room_.Leaves(left, right) && PendingOperandsHasRoom())
            return RunPendingOperands(Start(context, r_value));
        if (!room_.Has(context, left, right)) return;
        QVExecValue a;
        if (!context.EvalExpr(left, 198, a)) return;
        // True can only follow a left value that is a double, so there is nothing to release. The
        // right operand is then not evaluated at all.
        if (Literal(context, a, r_value)) return;
        QVExecValue b;
        if (!context.EvalExpr(right, 199, b)) {
            // The right operand's failure is already reported; the left value is still held here.
            QVExecValueRelease(a);
            return;
        }
        Compare(context, a, b, r_value);
    }

    // The other nodes' operands go through a pending record, the left one first.
    [[gnu::noinline]] QVPendingOperands* Start(QVExecContext& context, QVExecValue& r_value) {
        QVPendingOperands* pending = TakePendingOperands(context, this, r_value);
        if (pending == nullptr) return nullptr;
        pending->right = QVExecValueEmpty();
        // The left operand always goes through an evaluation here; a written number on the right
        // is recognised afterwards, by Literal.
        return Due(pending, left, pending->left, AfterLeft);
    }

    static QVPendingOperands* AfterLeft(QVPendingOperands* pending) {
        QVExecContext& context = *pending->context;
        auto node = static_cast<QVComparisonOperator*>(pending->node);
        // Three ways on: an error ends the comparison with 198, a written number on the right
        // answers it at once, and otherwise the right operand becomes due and the record stays in
        // use.
        if (context.HasError()) {
            QVExecValueRelease(pending->left);
            context.Throw(198);
        } else if (!node->Literal(context, pending->left, *pending->result)) {
            return Due(pending, node->right, pending->right, AfterRight);
        }
        DropPendingOperands();
        return nullptr;
    }

    static QVPendingOperands* AfterRight(QVPendingOperands* pending) {
        QVExecContext& context = *pending->context;
        auto node = static_cast<QVComparisonOperator*>(pending->node);
        // On an error both values are released here; otherwise Compare releases them. The record
        // is dropped after either.
        if (context.HasError()) {
            QVExecValueRelease(pending->left);
            QVExecValueRelease(pending->right);
            context.Throw(199);
        } else {
            node->Compare(context, pending->left, pending->right, *pending->result);
        }
        DropPendingOperands();
        return nullptr;
    }

    // A number compared with a number written in the script needs nothing of the text: true
    // when that answered (the left value released).
    bool Literal(QVExecContext& context, QVExecValue& a, QVExecValue& r_value) {
        bool answer;
        double literal;
        // A false return leaves `a` untouched for the full comparison. For a left value of 3 in "x
        // > 2" the answer true is stored without making values of either side.
        if (a.kind != kQVExecValueKindDouble ||
            !right_number_.Get(context.GetConvertOctals(), right, literal) ||
            !QVCompareRealsInline(test_, a.double_value, literal, answer))
            return false;
        SetBool(r_value, answer);
        return true;
    }

    // The answer for two evaluated operands, which it releases.
    void Compare(QVExecContext& context, QVExecValue& a, QVExecValue& b, QVExecValue& r_value) {
        // Numbers are tried first; other values are converted to references that x and y release
        // on each way out.
        bool answer;
        // Two numbers are compared as they are, without making values of them.
        if (QVEvalCompareNumbers(context, test_, a, b, answer)) {
            QVExecValueRelease(a);
            QVExecValueRelease(b);
            SetBool(r_value, answer);
            return;
        }
        QVAutoValueRef x, y;
        if (!context.ExecValueToValueRef(a, x.Out())) {
            // Only `b` is released here: the conversion has taken `a` over, whether or not it
            // succeeded.
            QVExecValueRelease(b);
            context.Throw(198);
            return;
        }
        if (!context.ExecValueToValueRef(b, y.Out())) {
            context.Throw(199);
            return;
        }
        // The routine may raise an error of its own, in which case its answer is not stored.
        answer = routine_(context, x, y);
        if (!context.HasError()) SetBool(r_value, answer);
    }

private:
    Routine routine_;
    uint32_t test_;
    QVNumberLiteralOperand right_number_;
    QVNumberVariableOperand left_variable_;
    QVRoomCheck room_;
};

class QVEqualOperator : public QVComparisonOperator {
public:
    QVEqualOperator() : QVComparisonOperator(QVEvalEqual, kQVComparisonEqual) {}
};
class QVNotEqualOperator : public QVComparisonOperator {
public:
    QVNotEqualOperator() : QVComparisonOperator(QVEvalNotEqual, kQVComparisonNotEqual) {}
};
class QVLessOperator : public QVComparisonOperator {
public:
    QVLessOperator() : QVComparisonOperator(QVEvalLess, kQVComparisonLess) {}
};
class QVLessOrEqualOperator : public QVComparisonOperator {
public:
    QVLessOrEqualOperator() : QVComparisonOperator(QVEvalLessOrEqual, kQVComparisonLessOrEqual) {}
};
class QVGreaterOperator : public QVComparisonOperator {
public:
    QVGreaterOperator() : QVComparisonOperator(QVEvalGreater, kQVComparisonGreater) {}
};
class QVGreaterOrEqualOperator : public QVComparisonOperator {
public:
    QVGreaterOrEqualOperator()
        : QVComparisonOperator(QVEvalGreaterOrEqual, kQVComparisonGreaterOrEqual) {}
};

}  // namespace

// ---- is -------------------------------------------------------------------------------------

namespace {

// Type words of "is a" (the ids of their table).
enum : uint32_t {
    // The article and "among" steer the parse. In type_ a 0 means no type test for the plain "is",
    // and "nothing" for the strict test.
    kTypeArticle = 0,
    kTypeAmong = 1,
    kTypeColor = 2,
    kTypeDate = 3,
    kTypeInteger = 4,
    kTypeBoolean = 5,
    kTypeNumber = 6,
    kTypePoint = 7,
    kTypeRect = 8,
    kTypeArray = 9,
    kTypeAscii = 10,
    kTypeString = 11,
    kTypeBinaryString = 12,
    kTypeReal = 13,
};

// Ids in the factor table. "in" and "within" are compared together with their keyword class; the
// elements id is a plural chunk that "among" refuses.
constexpr uint16_t kInId = 6;
constexpr uint16_t kWithinId = 258;
constexpr uint16_t kElementsId = 72;

// The transfer data whose keys "is among the keys of the ..." tests, with the odd form.
const struct {
    const char* word;
    // The form one higher is the negated test: "is not among the keys of the clipboarddata"
    // becomes 12. Eval tells the two apart by even and odd, so each `form` here has to stay odd.
    uint32_t form;
} kTransferData[] = {
    {"dragdata", 9},     {"clipboarddata", 11},     {"rawclipboarddata", 13},
    {"rawdragdata", 15}, {"fullclipboarddata", 17}, {"fulldragdata", 19},
};

// An array, a value that does not convert to a string and an empty string all give false.
// Otherwise each character must be below 128, and the loop stops at the first that is not.
bool IsAsciiString(QVExecContext& context, QVValueRef value) {
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeArray) return false;
    QVStringRef text;
    if (!context.ConvertToString(value, text)) return false;
    uint32_t length = QVStringGetLength(text);
    bool ascii = length > 0;
    for (uint32_t i = 0; i < length && ascii; ++i)
        ascii = QVStringGetCharAtIndex(text, i) < 128;
    QVValueRelease(text);
    return ascii;
}

}  // namespace

QVIsOperator::QVIsOperator() {
    // The rank of the plain "is"; Parse raises it when the operator turns out to be "is in".
    rank = kOperatorRanks[kQVOperatorIs];
}

// Reads what follows "is": an optional "not", then "strictly", "in", "within", an article with a
// type, or "among" with a chunk kind. Whatever fits none of these is put back and left as the
// right operand of a plain comparison. Returns 0 after a reported error, 1 when a right operand
// must follow, and kParseTookOperand when none does.
uint32_t QVIsOperator::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    bool negated = SkipNot(tokenizer);
    // The default; the branches below replace it once they have recognised a longer form.
    form_ = negated ? kIsNot : kIs;

    if (SkipWord(tokenizer, "strictly")) {
        // "strictly nothing" works without an article, while every other strict type needs "a" or
        // "an".
        if (SkipWord(tokenizer, "nothing")) {
            type_ = 0;
        } else {
            if (!SkipWord(tokenizer, "a") && !SkipWord(tokenizer, "an"))
                return fail(kQVParseErrorStrictlyNoArticle);
            if (SkipWord(tokenizer, "binary")) {
                if (!SkipWord(tokenizer, "string")) return fail(kQVParseErrorStrictlyBinary);
                type_ = kTypeBinaryString;
            } else if (SkipWord(tokenizer, "nothing")) {
                type_ = 0;
            } else if (SkipWord(tokenizer, "boolean") || SkipWord(tokenizer, "logical")) {
                type_ = kTypeBoolean;
            } else if (SkipWord(tokenizer, "array")) {
                type_ = kTypeArray;
            } else if (SkipWord(tokenizer, "string")) {
                type_ = kTypeString;
            } else if (SkipWord(tokenizer, "integer")) {
                type_ = kTypeInteger;
            } else if (SkipWord(tokenizer, "real")) {
                type_ = kTypeReal;
            } else {
                return fail(kQVParseErrorStrictlyType);
            }
        }
        // The type says what to test and the form says how, so Eval can tell "strictly nothing"
        // from a plain "is", both of which have type 0.
        form_ = negated ? kNotStrictly : kStrictly;
        return kParseTookOperand;
    }

    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return fail(kQVParseErrorIsNothing);
    // A token that is no word, such as the 5 in "x is 5", begins the right operand and is put back
    // for the caller.
    if (token_class != kQVTokenClassWord) {
        tokenizer.Backup();
        return 1;
    }
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken) {
        if (entry->keyword_class == kQVKeywordClassIn && entry->id == kInId) {
            form_ = negated ? kNotIn : kIn;
            // "is in" binds like "contains", rank 8 instead of 7. The caller must therefore read
            // the rank after this parse, not before.
            rank = kOperatorRanks[kQVOperatorLess];
            return 1;
        }
        if (entry->keyword_class == kQVKeywordClassFunction && entry->id == kWithinId) {
            form_ = negated ? kNotWithin : kWithin;
            return 1;
        }
        // Any other factor word belongs to the operand of a plain comparison.
        tokenizer.Backup();
        return 1;
    }
    if (tokenizer.LookupKeyword(kQVKeywordTableIsA, entry) != kQVTokenStatusToken) {
        tokenizer.Backup();
        return 1;
    }
    if (entry->id == kTypeArticle) {
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
            return fail(kQVParseErrorIsIncomplete);
        if (tokenizer.LookupKeyword(kQVKeywordTableIsA, entry) != kQVTokenStatusToken)
            return fail(kQVParseErrorIsNoType);
        type_ = entry->id;
        if (type_ == kTypeAscii && !SkipWord(tokenizer, "string"))
            return fail(kQVParseErrorIsNoType);
        // The value to be tested stands before "is", yet the evaluation reads it from `right`; the
        // caller has to place it there.
        return kParseTookOperand;
    }
    // A type word without an article before it is an error, not an operand.
    if (entry->id != kTypeAmong) return fail(kQVParseErrorIsIncomplete);

    // "among" [the] chunks [of].
    tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassThe, 0);
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return fail(kQVParseErrorIsIncomplete);
    // "keys" is tested by its text; other words must be plural chunks in the factor table, with
    // the elements id excluded.
    bool keys = tokenizer.TokenIs("keys");
    if (!keys && (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
                  entry->keyword_class != kQVKeywordClassPluralChunk || entry->id == kElementsId))
        return fail(kQVParseErrorIsNoChunk);
    chunk_kind_ = keys ? uint32_t(kQVChunkKindKey) : uint32_t(entry->id);
    // "among the chars of" uses the forms of "is in", so it is answered as a search for the text.
    if (chunk_kind_ == kQVChunkKindChar)
        form_ = negated ? kNotIn : kIn;
    else
        form_ = negated ? kNotAmong : kAmong;
    tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0);

    if (keys) {
        QVTokenizer before;
        // Kept because "the" may also begin an ordinary operand.
        before.Assign(tokenizer);
        if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassThe, 0) ==
            kQVTokenStatusToken) {
            for (const auto& data : kTransferData) {
                if (SkipWord(tokenizer, data.word)) {
                    // 11 for "among the keys of the clipboarddata", 12 with "not". The operand has
                    // been consumed with the word.
                    form_ = negated ? data.form + 1 : data.form;
                    return kParseTookOperand;
                }
            }
            // None of the transfer words followed, so "the" is given back for the caller to parse
            // with the operand.
            tokenizer.Assign(before);
        }
    }
    return 1;
}

// Answers "is a" and "is not a" for the value in `right`. False means an error was thrown and
// r_answer was not written.
bool QVIsOperator::EvalTypeTest(QVExecContext& context, bool& r_answer) {
    QVValueRef value;
    if (!context.EvalExprAsValueRef(right, 268, value)) return false;
    bool answer = false, converted = true;
    switch (type_) {
        case kTypeColor:
            // The color, point and rectangle tests return whether they could run and put the
            // answer in `answer`; most of the others return the answer itself.
            converted = QVEvalIsAColor(context, value, answer);
            break;
        case kTypePoint:
            converted = QVEvalIsAPoint(context, value, answer);
            break;
        case kTypeRect:
            converted = QVEvalIsARectangle(context, value, answer);
            break;
        case kTypeInteger:
            answer = QVEvalIsInteger(context, value);
            break;
        case kTypeBoolean:
            answer = QVEvalIsBoolean(context, value);
            break;
        case kTypeNumber:
            answer = QVEvalIsNumber(context, value);
            break;
        case kTypeArray:
            answer = QVEvalIsArray(value);
            break;
        case kTypeAscii:
            answer = IsAsciiString(context, value);
            break;
        case kTypeDate:
            // The date test returns its answer directly, so an error shows in the context; it then
            // falls through to be treated as a conversion that could not run.
            answer = QVDateEvalIsADate(context, value);
            if (!context.HasError()) break;
            [[fallthrough]];
        default:
            converted = false;
            break;
    }
    // Released before the outcome is examined, so that both ways out have freed it.
    QVValueRelease(value);
    // Only a conversion that could not run (no memory) is an error; another type is false.
    if (!converted) {
        context.Throw(268);
        return false;
    }
    // The tests above are written for "is a" alone; the negation is applied once, here.
    r_answer = form_ == kIsNot ? !answer : answer;
    return true;
}

// Looks at the type the value has, without converting it: a string holding 5 is not strictly an
// integer, though "is an integer" may accept it.
bool QVIsOperator::EvalStrictly(QVExecContext& context, bool& r_answer) {
    QVValueRef value;
    if (!context.EvalExprAsValueRef(right, 268, value)) return false;
    uint32_t type = QVValueGetTypeCode(value);
    bool answer;
    switch (type_) {
        case kTypeBoolean:
            answer = type == kQVValueTypeCodeBoolean;
            break;
        case kTypeInteger:
            // The type code is tested before the cast, as only a number may be asked whether it is
            // an integer.
            answer = type == kQVValueTypeCodeNumber &&
                     QVNumberIsInteger(static_cast<QVNumberRef>(value));
            break;
        case kTypeReal:
            answer =
                type == kQVValueTypeCodeNumber && QVNumberIsReal(static_cast<QVNumberRef>(value));
            break;
        case kTypeString:
            // Names count as strings, since they are text held in another form.
            answer = type == kQVValueTypeCodeString || type == kQVValueTypeCodeName;
            break;
        case kTypeBinaryString:
            answer = type == kQVValueTypeCodeData;
            break;
        case kTypeArray:
            answer = type == kQVValueTypeCodeArray;
            break;
        default:
            // type_ 0, "strictly nothing", matches the null value.
            answer = type == kQVValueTypeCodeNull;
            break;
    }
    QVValueRelease(value);
    r_answer = form_ == kNotStrictly ? !answer : answer;
    return true;
}

// form_, set by the parse, picks the case, and a case that fails returns without storing. The type
// and transfer data tests read their value from `right`; the two-operand forms read `left` first.
void QVIsOperator::Eval(QVExecContext& context, QVExecValue& r_value) {
    if (!HasRoom(context)) return;
    bool answer = false;
    switch (form_) {
        case kIs:
        case kIsNot: {
            // A type other than 0 marks "is a"; otherwise the two operands are compared.
            if (type_ != 0) {
                if (!EvalTypeTest(context, answer)) return;
                break;
            }
            QVValueRef a, b;
            if (!context.EvalExprAsValueRef(left, 198, a)) return;
            if (!context.EvalExprAsValueRef(right, 199, b)) {
                QVValueRelease(a);
                return;
            }
            answer = form_ == kIs ? QVEvalEqual(context, a, b) : QVEvalNotEqual(context, a, b);
            QVValueRelease(a);
            QVValueRelease(b);
            break;
        }
        case kIn:
        case kNotIn: {
            QVStringRef needle, text;
            if (!context.EvalExprAsStringRef(left, 268, needle)) return;
            if (!context.EvalExprAsStringRef(right, 269, text)) {
                QVValueRelease(needle);
                return;
            }
            // The operands trade places: in "a is in b" the left one is the text sought, while the
            // routine wants the text to be searched first.
            answer = form_ == kIn ? QVStringsEvalContains(context, text, needle)
                                  : QVStringsEvalDoesNotContain(context, text, needle);
            QVValueRelease(needle);
            QVValueRelease(text);
            break;
        }
        case kAmong:
        case kNotAmong: {
            // The chunk kind decides how the operands are read: keys as a name and an array, bytes
            // as data, and everything else as strings.
            if (chunk_kind_ == kQVChunkKindKey) {
                QVNameRef key;
                QVArrayRef array;
                if (!context.EvalExprAsNameRef(left, 268, key)) return;
                (void)context.EvalExprAsArrayRefOrEmpty(right, 269, array);  // never fails
                answer = QVEvalIsAmongKeys(context, key, array);
                QVValueRelease(key);
                QVValueRelease(array);
            } else if (chunk_kind_ == kQVChunkKindByte) {
                QVDataRef needle, data;
                if (!context.EvalExprAsDataRef(left, 268, needle)) return;
                if (!context.EvalExprAsDataRef(right, 269, data)) {
                    QVValueRelease(needle);
                    return;
                }
                answer = QVStringsEvalIsAmongTheBytesOf(context, needle, data);
                QVValueRelease(needle);
                QVValueRelease(data);
            } else {
                QVStringRef needle, text;
                if (!context.EvalExprAsStringRef(left, 268, needle)) return;
                if (!context.EvalExprAsStringRef(right, 269, text)) {
                    QVValueRelease(needle);
                    return;
                }
                answer = QVStringsEvalIsAmongChunks(context, chunk_kind_, needle, text);
                QVValueRelease(needle);
                QVValueRelease(text);
                // The chunk search may fail by itself; 269 is then added to its error.
                if (context.HasError()) {
                    context.Throw(269);
                    return;
                }
            }
            // One negation serves all three kinds, whose routines answer the positive question.
            if (form_ == kNotAmong) answer = !answer;
            break;
        }
        case kWithin:
        case kNotWithin: {
            QVPoint point;
            QVRectangle rectangle;
            if (!context.EvalExprAsPoint(left, 268, point) ||
                !context.EvalExprAsRectangle(right, 269, rectangle))
                return;
            // Each form has its own routine, so the answer arrives already negated; a false return
            // is a failure, not a "no".
            if (!(form_ == kNotWithin ? QVEvalIsNotWithin(context, point, rectangle, answer)
                                      : QVEvalIsWithin(context, point, rectangle, answer)))
                return;
            break;
        }
        case kStrictly:
        case kNotStrictly:
            if (!EvalStrictly(context, answer)) return;
            break;
        default: {
            // The key tests on transfer data: the odd form asks whether the key is among them.
            QVAutoNameRef key;
            if (!context.EvalExprAsNameRef(right, 268, key.Out())) return;
            // The store is asked by the odd form. For 12, the negated clipboarddata test, `data`
            // becomes 11 and the answer is turned round below.
            uint32_t data = form_ % 2 == 0 ? form_ - 1 : form_;
            if (!QVExecTransferDataHasKey(context, data, key, answer)) return;
            if (form_ % 2 == 0) answer = !answer;
            break;
        }
    }
    // Several routines above return only their answer, so this last test keeps back an answer that
    // came with an error.
    if (!context.HasError()) SetBool(r_value, answer);
}

// ---- there is -------------------------------------------------------------------------------

QVThereIsOperator::QVThereIsOperator() {
    rank = kOperatorRanks[kQVOperatorThereIs];
}

// Requires "is", then takes an optional "not" or "no" and an optional article, and then a kind
// word with its operand or an object reference. The operand is parsed here and stored in `right`,
// so success is reported as kParseTookOperand.
uint32_t QVThereIsOperator::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassBinaryOperator, kQVOperatorIs) !=
        kQVTokenStatusToken)
        return fail(kQVParseErrorThereNoIs);
    // Eval compares negation_ with this same 5, so the two places must change together.
    if (SkipNot(tokenizer) || SkipWord(tokenizer, "no")) negation_ = 5;
    if (!SkipWord(tokenizer, "a")) SkipWord(tokenizer, "an");
    QVTokenizer before;
    // The next token may be the first word of an object reference, which has to be parsed from its
    // start.
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return fail(kQVParseErrorThereNothing);
    static const struct {
        const char* word;
        // "folder" and "directory" share one kind. Eval compares against these numbers directly.
        uint32_t kind;
    } kinds[] = {{"folder", 1}, {"directory", 1}, {"file", 2}, {"process", 3}, {"url", 4}};
    for (const auto& entry : kinds) {
        if (token_class != kQVTokenClassWord || !tokenizer.TokenIs(entry.word)) continue;
        kind_ = entry.kind;
        QVExpression* operand = nullptr;
        if (tokenizer.ParseExpression(true, false, operand) != kQVTokenStatusToken) {
            // A failed parse may have left a partial node behind; deleting a null one does
            // nothing.
            delete operand;
            return fail(kQVParseErrorThereOperand);
        }
        right = operand;
        // Links the operand back to this node, which holds it as its right side from here on.
        operand->root = this;
        return kParseTookOperand;
    }
    // Otherwise an object reference.
    tokenizer.Assign(before);
    auto chunk = new (std::nothrow) QVChunk(false);
    if (chunk == nullptr) return fail(kQVParseErrorThereNothing);
    if (chunk->Parse(tokenizer, false) != 1) {
        // The chunk is not attached to the node yet, so it has to be deleted here.
        delete chunk;
        return fail(kQVParseErrorThereOperand);
    }
    kind_ = kObjectKind;
    right = chunk;
    chunk->root = this;
    return kParseTookOperand;
}

// The reference form tests an object; the others evaluate `right` as a string and test it. In
// each, a negation_ of 5 turns the answer round.
void QVThereIsOperator::Eval(QVExecContext& context, QVExecValue& r_value) {
    if (kind_ == kObjectKind) {
        bool found = false;
        (void)QVEvalThereIs(context, right, found);  // an error leaves the status at error
        SetBool(r_value, negation_ == 5 ? !found : found);
        return;
    }
    QVStringRef path;
    if (!context.EvalExprAsStringRef(right, 591, path)) return;
    if (kind_ == 3) {
        bool found = false;
        bool ok = QVExecThereIsProcess(context, path, found);
        QVValueRelease(path);
        // Nothing is stored when the test itself failed, as a false `found` would read as a real
        // answer.
        if (ok) SetBool(r_value, negation_ == 5 ? !found : found);
        return;
    }
    bool exists = false;
    // The third argument is true for the "file" kind, which sets it apart from a folder of the
    // same name.
    bool ok = QVExecThereIsFile(context, path, kind_ == 2, exists);
    QVValueRelease(path);
    if (ok) SetBool(r_value, negation_ == 5 ? !exists : exists);
}

// ---- The nodes by id ------------------------------------------------------------------------

uint32_t QVOperatorRank(uint16_t id) {
    // The entries are one byte each, so sizeof is also their number, 30. Id 30 and above get 0,
    // the rank of no operator.
    return id < sizeof kOperatorRanks ? kOperatorRanks[id] : 0;
}

// The question to ask before QVConcatEvalOffering, which does not check its node.
bool QVOperatorIsConcat(QVExpression* node) {
    return dynamic_cast<QVConcatOperator*>(node) != nullptr;
}

void QVConcatEvalOffering(QVExpression* node, QVExecContext& context, QVConcatPiecesTaker& taker,
                          QVExecValue& r_value, bool& r_taken) {
    // Emptied first, so the caller finds an empty value both when the taker accepts the pieces and
    // when the evaluation fails.
    r_value = QVExecValueEmpty();
    // An unchecked cast: the node must be one for which QVOperatorIsConcat gives true.
    static_cast<QVConcatOperator*>(node)->EvalOffering(context, &taker, r_value, r_taken);
}

// Makes the node for an operator id, with its id and rank set and its operands still to be
// attached. The caller owns it. Null means that memory ran out.
QVExpression* QVOperatorNodeCreate(uint16_t id) {
    QVOperatorNode* node;
    switch (id) {
        case kQVOperatorGrouping:
            node = new (std::nothrow) QVGroupingOperator;
            break;
        case kQVOperatorNot:
            node = new (std::nothrow) QVNotOperator;
            break;
        case kQVOperatorBitNot:
            node = new (std::nothrow) QVBitNotOperator;
            break;
        case kQVOperatorPower:
            node = new (std::nothrow) QVPowerOperator;
            break;
        case kQVOperatorThereIs:
            node = new (std::nothrow) QVThereIsOperator;
            break;
        case kQVOperatorTimes:
            node = new (std::nothrow) QVTimesOperator;
            break;
        case kQVOperatorOver:
            node = new (std::nothrow) QVOverOperator;
            break;
        case kQVOperatorDiv:
            node = new (std::nothrow) QVDivOperator;
            break;
        case kQVOperatorMod:
            node = new (std::nothrow) QVModOperator;
            break;
        case kQVOperatorPlus:
            node = new (std::nothrow) QVPlusOperator;
            break;
        case kQVOperatorMinus:
            node = new (std::nothrow) QVMinusOperator;
            break;
        case kQVOperatorConcat:
            node = new (std::nothrow) QVConcatOperator;
            break;
        case kQVOperatorConcatSpace:
            node = new (std::nothrow) QVConcatSpaceOperator;
            break;
        case kQVOperatorLess:
            node = new (std::nothrow) QVLessOperator;
            break;
        case kQVOperatorLessOrEqual:
            node = new (std::nothrow) QVLessOrEqualOperator;
            break;
        case kQVOperatorGreaterOrEqual:
            node = new (std::nothrow) QVGreaterOrEqualOperator;
            break;
        case kQVOperatorGreater:
            node = new (std::nothrow) QVGreaterOperator;
            break;
        case kQVOperatorContains:
            node = new (std::nothrow) QVContainsOperator;
            break;
        case kQVOperatorNotEqual:
            node = new (std::nothrow) QVNotEqualOperator;
            break;
        case kQVOperatorEqual:
            node = new (std::nothrow) QVEqualOperator;
            break;
        case kQVOperatorIs:
            node = new (std::nothrow) QVIsOperator;
            break;
        case kQVOperatorBitAnd:
            node = new (std::nothrow) QVBitAndOperator;
            break;
        case kQVOperatorBitXor:
            node = new (std::nothrow) QVBitXorOperator;
            break;
        case kQVOperatorBitOr:
            node = new (std::nothrow) QVBitOrOperator;
            break;
        case kQVOperatorAnd:
            node = new (std::nothrow) QVAndOperator;
            break;
        case kQVOperatorOr:
            node = new (std::nothrow) QVOrOperator;
            break;
        case kQVOperatorWrap:
            node = new (std::nothrow) QVWrapOperator;
            break;
        case kQVOperatorBeginsWith:
            node = new (std::nothrow) QVBeginsWithOperator;
            break;
        case kQVOperatorEndsWith:
            node = new (std::nothrow) QVEndsWithOperator;
            break;
        default:
            // An id without an operator gives a bare expression. It returns from here because it
            // is no operator node and can take neither an id nor a table rank.
            return new (std::nothrow) QVExpression;
    }
    // The allocations do not throw, so one test after the switch covers all of them.
    if (node == nullptr) return nullptr;
    node->SetOperatorId(id);
    // For "is" and "there is" this repeats the rank their constructors set. It has to happen
    // before the parse, which may raise the rank for "is in".
    node->rank = QVOperatorRank(id);
    return node;
}
