/*
 * Turns the text of a message into a name and a list of evaluated parameters, and hands sending
 * and dispatching on to the script host. Parsing walks the text once, cutting out each piece and
 * evaluating it through the context, so script code can run while a parse is under way. Callers
 * receive the name and the list only when the whole parse succeeds.
 */
#include "engine/exec/message_send.h"

#include <cctype>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/parameter.h"
#include "engine/script/script_host.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// std::isspace is defined only for values that fit an unsigned char, so larger units are ruled out
// first and count as part of the name.
bool IsSpace(char16_t unit) {
    return unit <= 255 && std::isspace(int(unit)) != 0;
}

// One parameter from the piece [start, finish): its value, or the piece's own text.
bool AddPiece(QVExecContext& context, QVStringRef text, uint32_t start, uint32_t finish,
              QVParameterList& x_list) {
    QVAutoStringRef piece;
    if (!QVStringCopySubstring(text, QVRange{start, finish - start}, piece.Out())) return false;
    QVAutoRef<QVValueRef> value;
    {
        // A piece that does not evaluate is no error: its text is the parameter.
        gQVSuppressErrors += 1;
        bool evaluated = context.EvalExpressionText(piece, value.Out());
        gQVSuppressErrors -= 1;
        if (!evaluated) {
            // Drops whatever the failed evaluation left, so that the test below falls back to the
            // piece's text.
            value.Reset();
            context.SetStatus(kQVExecStatusNormal);
        }
    }
    return x_list.AddValue(value != nullptr ? static_cast<QVValueRef>(value.Get())
                                            : static_cast<QVValueRef>(piece.Get()));
}

}  // namespace

extern "C" {

uint32_t gQVMessageParseDepth = 0;

bool QVMessageParse(QVExecContext& context, QVStringRef text, QVNameRef& r_name,
                    QVParameter*& r_parameters) {
    uint32_t length = QVStringGetLength(text);
    // A text that starts with white space gives an empty name.
    uint32_t end_of_name = 0;
    while (end_of_name < length && !IsSpace(QVStringGetCharAtIndex(text, end_of_name)))
        ++end_of_name;
    QVAutoStringRef name_text;
    QVAutoNameRef name;
    if (!QVStringCopySubstring(text, QVRange{0, end_of_name}, name_text.Out()) ||
        !QVNameCreate(name_text, name.Out()))
        return false;
    QVParameterList list;
    // A text that is only a name has no parameters.
    if (end_of_name < length) {
        // A count rather than a flag, since evaluating a parameter may lead to another parse.
        gQVMessageParseDepth += 1;
        bool made = true;
        // Skips one white space unit; further ones stay in the first piece. A name followed by a
        // single space and nothing else still gives one parameter, from an empty piece.
        uint32_t start = end_of_name + 1;
        bool quoted = false;
        for (uint32_t at = start; made && at <= length; ++at) {
            // An imagined comma past the end closes the last piece, even when a quote is still
            // open. In foo 1,"a,b" the pieces are 1 and "a,b", quotes included.
            char16_t unit = at < length ? QVStringGetCharAtIndex(text, at) : u',';
            if (unit == u'"') quoted = !quoted;
            if (at < length && (unit != u',' || quoted)) continue;
            made = AddPiece(context, text, start, at, list);
            start = at + 1;
        }
        // Lowered before the failure check, so both outcomes leave the count balanced.
        gQVMessageParseDepth -= 1;
        if (!made) return false;
    }
    context.SetStatus(kQVExecStatusNormal);
    // Both results are given up to the caller, who must then release the name and delete the
    // parameter list.
    r_name = name.Take();
    r_parameters = list.Take();
    return true;
}

void QVMessageSend(QVExecContext& context, QVStringRef text, QVObject* target, bool retarget) {
    QVHost().SendText(context, text, target, retarget);
}

uint32_t QVMessageDispatch(QVExecContext& context, uint32_t kind, QVNameRef name, QVObject* target,
                           uint32_t part_id, QVParameter* parameters) {
    return QVHost().Dispatch(context, kind, name, target, part_id, parameters);
}

}  // extern "C"
