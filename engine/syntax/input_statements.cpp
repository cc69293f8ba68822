// The simulated mouse commands and domenu: they evaluate their operands and hand them to the
// interface routines (engine/script/interface_calls.h).
#include "engine/syntax/input_statements.h"

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

// Codes raised while a statement runs; the failures found while parsing have their own codes in
// the header.
enum : uint32_t {
    kErrorClickButton = 99,
    kErrorClickPoint = 100,
    kErrorDoMenuItem = 169,
    kErrorDragButton = 172,
    kErrorDragEnd = 173,
    kErrorDragStart = 175,
};

// ["with"] ["button" n]: false with the error added when the button does not parse.
bool ParseButton(QVTokenizer& tokenizer, QVExpression*& r_button, uint32_t code) {
    (void)QVSyntaxSkipWord(tokenizer, "with");
    // When the word "button" is absent this succeeds and leaves r_button as it was. The callers
    // pass members that start null, which EvalButton later reads as button 1.
    if (!QVSyntaxSkipWord(tokenizer, "button") || QVSyntaxParseOperand(tokenizer, false, r_button))
        return true;
    (void)QVSyntaxFail(tokenizer, code);
    return false;
}

// The button, 1 when none is given.
bool EvalButton(QVExecContext& context, QVExpression* button, uint32_t code, uint32_t& r_button) {
    // The default is written before the test, so the caller's variable is set even when no
    // expression was given. False comes back only when a given expression does not evaluate.
    r_button = 1;
    return button == nullptr || context.EvalExprAsUInt(button, code, r_button);
}

}  // namespace

// ---- click --------------------------------------------------------------------------------

QVClick::~QVClick() {
    delete button_;
    delete point_;
}

uint32_t QVClick::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // ParseButton has already added its error, so a plain 0 is enough here.
    if (!ParseButton(tokenizer, button_, kQVParseErrorClickButton)) return 0;
    if (!QVSyntaxSkipWord(tokenizer, "at")) return QVSyntaxFail(tokenizer, kQVParseErrorClickAt);
    if (!QVSyntaxParseListOperand(tokenizer, point_))
        return QVSyntaxFail(tokenizer, kQVParseErrorClickPoint);
    // This "with" comes after the point and introduces modifier keys, unlike the optional one
    // before the button. In "click with button 2 at 10,20 with" followed by keys, both occur.
    // Without the second one modifiers_ stays 0, and any result but 1 from the key parser fails
    // the statement.
    if (QVSyntaxSkipWord(tokenizer, "with") && ParseModifierKeys(tokenizer, modifiers_) != 1)
        return 0;
    return 1;
}

void QVClick::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    uint32_t button;
    QVPoint point;
    // The operands are evaluated from left to right and the first failure stops the chain, so the
    // host is never given a button or point that was not filled in.
    if (!EvalButton(context, button_, kErrorClickButton, button) ||
        !context.EvalExprAsPoint(point_, kErrorClickPoint, point))
        return;
    QVHost().Click(context, button, point, modifiers_);
}

// ---- drag ---------------------------------------------------------------------------------

QVDrag::~QVDrag() {
    delete button_;
    delete start_;
    delete end_;
}

uint32_t QVDrag::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!ParseButton(tokenizer, button_, kQVParseErrorDragButton)) return 0;
    // Both "from" and "to" are required, and each has an error code separate from that of the
    // point behind it, so a missing word and a bad point are told apart.
    if (!QVSyntaxSkipWord(tokenizer, "from")) return QVSyntaxFail(tokenizer, kQVParseErrorDragFrom);
    if (!QVSyntaxParseListOperand(tokenizer, start_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDragStart);
    if (!QVSyntaxSkipWord(tokenizer, "to")) return QVSyntaxFail(tokenizer, kQVParseErrorDragTo);
    if (!QVSyntaxParseListOperand(tokenizer, end_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDragEnd);
    if (QVSyntaxSkipWord(tokenizer, "with") && ParseModifierKeys(tokenizer, modifiers_) != 1)
        return 0;
    return 1;
}

void QVDrag::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    uint32_t button;
    QVPoint start, end;
    // The order is button, start, end. If the start does not evaluate, the end is not evaluated at
    // all, and no part of the drag is carried out.
    if (!EvalButton(context, button_, kErrorDragButton, button) ||
        !context.EvalExprAsPoint(start_, kErrorDragStart, start) ||
        !context.EvalExprAsPoint(end_, kErrorDragEnd, end))
        return;
    QVHost().Drag(context, button, start, end, modifiers_);
}

// ---- domenu -------------------------------------------------------------------------------

QVDoMenu::~QVDoMenu() {
    delete item_;
}

uint32_t QVDoMenu::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // The whole item is one operand; it is evaluated when the statement runs, so it may be an
    // expression as well as a literal.
    if (!QVSyntaxParseOperand(tokenizer, false, item_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDoMenu);
    return 1;
}

void QVDoMenu::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // The auto reference holds the item's text until the host call has returned.
    QVAutoStringRef item;
    if (!context.EvalExprAsStringRef(item_, kErrorDoMenuItem, item.Out())) return;
    QVHost().DoMenu(context, item);
}
