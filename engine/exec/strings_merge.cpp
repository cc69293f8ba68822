// merge: the "[[ ]]" expression blocks and "<? ?>" statement blocks of a text replaced by what
// they give.
#include "engine/exec/strings.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Where the block that opens at `start` ends (the index after its closing pair), or false.
bool FindBlockEnd(QVStringRef text, uint32_t start, bool statement, uint32_t& r_end) {
    uint32_t length = QVStringGetLength(text);
    // A statement block ends at the first "?>" after its opener, and nothing inside it is nested
    // or treated as quoted. In "<?a?>" the scan starts at 2 and finds the pair at 3, so the end is
    // 5.
    if (statement) {
        for (uint32_t i = start + 2; i + 1 < length; ++i)
            if (QVStringGetCharAtIndex(text, i) == u'?' &&
                QVStringGetCharAtIndex(text, i + 1) == u'>') {
                r_end = i + 2;
                return true;
            }
        return false;
    }
    // Single brackets inside an expression are counted so that an index does not close the block.
    // In "[[a[1]]]" the bracket at 5 only brings the depth back to 0, and the pair at 6 and 7
    // closes, giving an end of 8.
    uint32_t depth = 0;
    for (uint32_t i = start + 2; i < length; ++i) {
        char16_t c = QVStringGetCharAtIndex(text, i);
        if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (depth == 0 && i + 1 < length && QVStringGetCharAtIndex(text, i + 1) == u']') {
                r_end = i + 2;
                return true;
            }
            if (depth > 0) --depth;
        }
    }
    return false;
}

// The block's text, or false when running it failed. Errors stay out of the lists: a failing
// block is simply left in the text.
bool RunBlock(QVExecContext& context, QVStringRef content, bool statement, QVStringRef& r_text) {
    // The block runs in a copy of the context, so an error it raises is seen on the copy and does
    // not stop the caller's loop.
    QVExecContext copy(context);
    // This must be matched by the decrement below on every path, which is why nothing returns in
    // between.
    ++gQVSuppressErrors;
    bool done;
    QVAutoValueRef value;
    if (statement) {
        copy.DoStatementsText(content, context.GetLine(), context.GetColumn());
        done = !copy.HasError();
        // Statements give their value through the result variable. It is cleared once copied, so
        // that a later block without a result does not pick up this one's.
        if (done && gQVResultVariable != nullptr) {
            done = gQVResultVariable->CopyValue(value.Out());
            gQVResultVariable->ClearValue();
        }
    } else {
        done = copy.EvalExpressionText(content, value.Out());
    }
    --gQVSuppressErrors;
    // A block that ran but gave no value is replaced by empty text, unlike a failed one, which
    // stays as written.
    if (done && value.Get() == nullptr) value.Reset(QVValueRetain(kQVEmptyString));
    return done && copy.ConvertToString(value, r_text);
}

}  // namespace

extern "C" {

bool QVStringsExpandBlocks(QVExecContext& context, QVStringRef text, QVStringRef& r_result) {
    if (QVStringIsEmpty(text)) {
        r_result = QVValueRetain(kQVEmptyString);
        return true;
    }
    QVAutoStringRef work;
    if (!QVStringMutableCopy(text, work.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    uint32_t position = 0;
    // The length is read again each time round because replacements change it. Adding 1 to the
    // position, rather than taking 1 from the length, keeps an empty text from wrapping.
    while (position + 1 < QVStringGetLength(work)) {
        char16_t first = QVStringGetCharAtIndex(work, position);
        char16_t second = QVStringGetCharAtIndex(work, position + 1);
        bool statement = first == u'<' && second == u'?';
        uint32_t end;
        if (!(statement || (first == u'[' && second == u'[')) ||
            !FindBlockEnd(work, position, statement, end)) {
            // An opener without an end moves on by one unit only, since a block may start at its
            // second bracket: "[[[a]]" keeps the first bracket and expands "[[a]]".
            ++position;
            continue;
        }
        QVAutoStringRef content, replacement;
        // The 4 is the two units of the opener and the two of the closer.
        if (!QVStringCopySubstring(work, QVRange{position + 2, end - position - 4},
                                   content.Out())) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        if (QVStringIsEmpty(content)) {
            replacement.Reset(QVValueRetain(kQVEmptyString));
        } else if (!RunBlock(context, content, statement, replacement.Out())) {
            position = end;
            continue;
        }
        if (!QVStringReplace(work, QVRange{position, end - position}, replacement)) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        // The scan goes on after the inserted text, so blocks that a replacement itself contains
        // are not expanded.
        position += QVStringGetLength(replacement);
    }
    if (!QVStringCopyAndRelease(work, r_result)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    (void)work.Take();
    return true;
}

bool QVStringsEvalExpandBlocks(QVExecContext& context, QVStringRef text, QVStringRef& r_result) {
    return QVStringsExpandBlocks(context, text, r_result);
}

}  // extern "C"
