/*
 * Parses and runs the statements that open a stack in a window mode, pop up a button or widget,
 * move an object, and set the focus. Parsing only stores expressions, which the statement owns and
 * deletes; their values are worked out afresh on each run. Exec relies on a successful Parse,
 * since it uses the required expressions without testing them. It resets the status, evaluates
 * what it needs, returns early on an error, and leaves the visible work to the host. Strings and
 * points given to the host live in locals or in an array freed after the call.
 */
#include "engine/syntax/windows.h"

#include <new>
#include <vector>

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/number_lists.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

enum : uint32_t {
    kExecErrorFocusNotControl = 213,
    // Both ends are included: kinds 48 to 60 can take the focus.
    kFirstControlKind = 48,
    kLastControlKind = 60,
    kWithoutMessages = 1,
    kWithoutWaiting = 2,
};

// The words of a drawer's position and alignment, caselessly.
uint32_t WordCode(QVStringRef text,
                  const std::initializer_list<std::pair<const char*, uint32_t>>& words,
                  uint32_t otherwise) {
    // The first match wins. A literal that cannot be created is passed over, so a lack of memory
    // ends in the fallback code rather than an error.
    for (const auto& [word, code] : words) {
        QVStringRef literal = nullptr;
        if (!QVStringCreateWithCString(word, literal)) continue;
        bool equal = QVStringIsEqualTo(text, literal, kQVStringCompareCaseless);
        QVValueRelease(literal);
        if (equal) return code;
    }
    return otherwise;
}

bool ParseOptionalClause(QVTokenizer& tokenizer, const char* word, QVExpression*& r_expression,
                         bool& r_failed) {
    // The result tells whether the word was there, even if its operand was bad. r_failed is only
    // ever set, never cleared, so the caller must start it at false.
    if (!QVSyntaxSkipWord(tokenizer, word)) return false;
    if (!QVSyntaxParseListOperand(tokenizer, r_expression)) r_failed = true;
    return true;
}

}  // namespace

// ---- window modes ---------------------------------------------------------------------------

QVSubwindow::~QVSubwindow() {
    delete target_;
    delete widget_kind_;
    delete at_;
    delete parent_;
    delete aligned_;
    delete properties_;
}

uint32_t QVSubwindow::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&] { return QVSyntaxFail(tokenizer, kQVParseErrorWindowMode); };
    // Exactly one of widget_kind_ and target_ is set by a successful parse, and Exec picks its
    // path by testing widget_kind_.
    if (QVSyntaxSkipWord(tokenizer, "widget")) {
        if (!QVSyntaxParseOperand(tokenizer, false, widget_kind_)) return fail();
    } else if (!QVSyntaxParseChunk(tokenizer, target_)) {
        return fail();
    }
    bool failed = false;
    ParseOptionalClause(tokenizer, "at", at_, failed);
    if (failed) return fail();
    if (QVSyntaxSkipWord(tokenizer, "in")) {
        // "in this stack" ends the statement at once; the clauses below are looked for only when
        // it is absent.
        if (QVSyntaxSkipWord(tokenizer, "this")) {
            QVSyntaxSkipWord(tokenizer, "stack");
            this_stack_ = true;
            return 1;
        }
        // One of "window" or "stack" is required here, while the "of" and "stack" after it may be
        // left out, so both "in window of stack x" and "in stack x" reach the operand.
        if (!QVSyntaxSkipWord(tokenizer, "window", "stack")) return fail();
        QVSyntaxSkipWord(tokenizer, "of");
        QVSyntaxSkipWord(tokenizer, "stack");
        if (!QVSyntaxParseOperand(tokenizer, false, parent_)) return fail();
    }
    if (QVSyntaxSkipWord(tokenizer, "aligned")) {
        QVSyntaxSkipWord(tokenizer, "to");
        if (!QVSyntaxParseOperand(tokenizer, false, aligned_)) return fail();
    }
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        QVSyntaxSkipWord(tokenizer, "properties");
        if (!QVSyntaxParseOperand(tokenizer, false, properties_)) return fail();
    }
    return 1;
}

void QVSubwindow::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (widget_kind_ != nullptr) {
        QVAutoNameRef kind;
        QVAutoArrayRef properties;
        QVPoint point;
        if (!context.EvalExprAsNameRef(widget_kind_, kQVExecErrorWindowParent, kind.Out()) ||
            (at_ != nullptr && !context.EvalExprAsPoint(at_, kQVExecErrorWindowParent, point)) ||
            (properties_ != nullptr &&
             !context.EvalExprAsArrayRef(properties_, kQVExecErrorWindowParent, properties.Out())))
            return;
        // The host gets an array even without "with properties". The shared empty array is
        // retained because properties releases its reference on leaving the block.
        if (properties.Get() == nullptr)
            properties.Reset(static_cast<QVArrayRef>(QVValueRetain(kQVEmptyArray)));
        QVHost().PopupWidget(context, kind, at_ != nullptr ? &point : nullptr, properties);
        return;
    }
    context.SetTheResultToEmpty();
    // The target is tried as an object without reporting; else it names a stack.
    QVObjectRef target;
    // A failed lookup is expected when the target is a plain stack name, so the status is put back
    // afterwards and kind stays 0.
    uint32_t status = context.GetStatus();
    ++gQVSuppressErrors;
    bool resolved = target_->GetObjectRef(context, target, false) && target.object != nullptr;
    --gQVSuppressErrors;
    context.SetStatus(status);
    uint32_t kind = resolved ? QVHost().GetKind(target.object) : 0;
    // A button can only be popped up. In another mode it is an error, not a name to look up as a
    // stack.
    if (kind == kQVObjectKindButton) {
        if (mode_ != kQVWindowModePopup) {
            context.Throw(kQVExecErrorWindowButton);
            return;
        }
        QVPoint at;
        if (at_ != nullptr && !context.EvalExprAsPoint(at_, kQVExecErrorWindowParent, at)) return;
        QVHost().PopupButton(context, target.object, at_ != nullptr ? &at : nullptr);
        return;
    }
    QVWindowRequest request = {};
    request.mode = mode_;
    request.this_stack = this_stack_;
    // 3 is the code for "center" in the alignment list below, and holds unless a drawer is given
    // another.
    request.alignment = 3;
    // These and the point below are declared outside the switch because the request refers to them
    // until OpenStackWindow returns.
    QVAutoStringRef name, parent, at_text, aligned;
    if (kind == kQVObjectKindStack) {
        request.stack = target.object;
    } else {
        // Reached for a target that did not resolve and also for an object that is neither button
        // nor stack; its text is then taken as the stack's name.
        if (!context.EvalExprAsStringRef(target_, kQVExecErrorWindowParent, name.Out())) return;
        request.name = name;
    }
    QVPoint point;
    switch (mode_) {
        case kQVWindowModeSheet:
        case kQVWindowModeDrawer:
            if (parent_ != nullptr &&
                !context.EvalExprAsStringRef(parent_, kQVExecErrorWindowParent, parent.Out()))
                return;
            request.parent = parent;
            // A sheet uses only the parent; position and alignment belong to drawers.
            if (mode_ == kQVWindowModeSheet) break;
            // For a drawer "at" is read as words such as "left", not as a point as in the
            // pulldown, popup and option modes.
            if (at_ != nullptr &&
                !context.EvalExprAsStringRef(at_, kQVExecErrorWindowParent, at_text.Out()))
                return;
            if (aligned_ != nullptr &&
                !context.EvalExprAsStringRef(aligned_, kQVExecErrorWindowParent, aligned.Out()))
                return;
            if (at_text) {
                // "left,top" gives the position and, without "aligned", the alignment.
                uint32_t comma;
                QVAutoStringRef position;
                if (aligned_ == nullptr &&
                    QVStringFirstIndexOfChar(at_text, u',', 0, kQVStringCompareExact, comma)) {
                    // A range is an offset and a length. For "left,top" the comma is at 4 and the
                    // length is 8, so the position is {0, 4}, "left", and the alignment is {5, 3},
                    // "top".
                    uint32_t length = QVStringGetLength(at_text);
                    if (!QVStringCopySubstring(at_text, QVRange{0, comma}, position.Out()) ||
                        !QVStringCopySubstring(at_text, QVRange{comma + 1, length - comma - 1},
                                               aligned.Out())) {
                        context.SetStatus(kQVExecStatusError);
                        return;
                    }
                } else {
                    position.Reset(static_cast<QVStringRef>(QVValueRetain(at_text.Get())));
                }
                // Position and alignment have separate codes for the same word: "left" is 6 here
                // but 1 as an alignment. An unknown position gives 0, the same as no "at" at all.
                request.position = WordCode(
                    position.Get(), {{"right", 5}, {"left", 6}, {"top", 7}, {"bottom", 8}}, 0);
            }
            if (aligned)
                request.alignment = WordCode(
                    aligned.Get(),
                    {{"left", 1}, {"center", 3}, {"right", 5}, {"top", 6}, {"bottom", 10}}, 3);
            break;
        case kQVWindowModePulldown:
        case kQVWindowModePopup:
        case kQVWindowModeOption:
            if (at_ != nullptr) {
                if (!context.EvalExprAsPoint(at_, kQVExecErrorWindowParent, point)) return;
                // Left null without "at", so the host can tell that no point was given.
                request.at = &point;
            }
            break;
        default:
            break;
    }
    QVHost().OpenStackWindow(context, request);
}

// ---- move -----------------------------------------------------------------------------------

bool QVMoveParsePoints(QVStringRef text, QVPoint*& r_points, uint32_t& r_count) {
    // Reads one "x,y" per line. On success the caller owns the array and must free it with
    // delete[]; on failure neither output is touched.
    std::vector<QVPoint> points;
    uint32_t length = QVStringGetLength(text);
    // The test includes length so that the text after the last newline is visited, even when it is
    // empty.
    for (uint32_t start = 0; start <= length;) {
        uint32_t end;
        if (!QVStringFirstIndexOfChar(text, u'\n', start, kQVStringCompareExact, end)) end = length;
        // Trailing spaces and carriage returns are cut off, so lines ending in CR LF parse, and a
        // line holding nothing else counts as blank.
        uint32_t last = end;
        while (last > start && (QVStringGetCharAtIndex(text, last - 1) == u'\r' ||
                                QVStringGetCharAtIndex(text, last - 1) == u' '))
            last -= 1;
        if (last == start) {
            // A blank line becomes a break marker, but not at the very end, so a final newline
            // adds nothing. "10,20", a blank line and "30,40" give three entries: the point 10,20,
            // a break and the point 30,40.
            if (end < length) points.push_back(QVPoint{kQVMoveBreak, kQVMoveBreak});
        } else {
            QVAutoStringRef line;
            int16_t x, y;
            // A real x equal to the marker is refused, since it could not be told from a break.
            if (!QVStringCopySubstring(text, QVRange{start, last - start}, line.Out()) ||
                !QVStringToInt16Pair(line, x, y) || x == kQVMoveBreak)
                return false;
            points.push_back(QVPoint{x, y});
        }
        start = end + 1;
    }
    // Empty text still succeeds, with a count of 0 and a one-element array, so the caller has a
    // pointer to free either way.
    auto copy = new (std::nothrow) QVPoint[points.empty() ? 1 : points.size()];
    if (copy == nullptr) return false;
    for (size_t i = 0; i < points.size(); ++i)
        copy[i] = points[i];
    r_points = copy;
    r_count = uint32_t(points.size());
    return true;
}

QVMove::~QVMove() {
    delete object_;
    delete from_;
    delete to_;
    delete duration_;
}

uint32_t QVMove::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseChunk(tokenizer, object_))
        return QVSyntaxFail(tokenizer, kQVParseErrorMoveObject);
    // "from" is optional, and whether from_ is set decides in Exec between a single segment and a
    // list of points.
    if (QVSyntaxSkipWord(tokenizer, "from") && !QVSyntaxParseListOperand(tokenizer, from_))
        return QVSyntaxFail(tokenizer, kQVParseErrorMoveStart);
    // "relative" stands in place of "to", so the destination follows it directly.
    if (QVSyntaxSkipWord(tokenizer, "rel", "relative"))
        relative_ = true;
    else if (!QVSyntaxSkipWord(tokenizer, "to"))
        return QVSyntaxFail(tokenizer, kQVParseErrorMoveTo);
    if (!QVSyntaxParseListOperand(tokenizer, to_))
        return QVSyntaxFail(tokenizer, kQVParseErrorMoveDestination);
    if (ParseDelayClause(tokenizer, duration_, unit_) != 1) return 0;
    // Each exception needs its own "without", as in "without messages without waiting", and they
    // may come in either order.
    while (QVSyntaxSkipWord(tokenizer, "without")) {
        uint16_t word;
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableWait, word))
            return QVSyntaxFail(tokenizer, kQVParseErrorMoveWithout);
        if (word == kWithoutMessages) messages_ = false;
        if (word == kWithoutWaiting) wait_ = false;
    }
    return 1;
}

void QVMove::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef object;
    if (!object_->GetObjectRef(context, object, false) || object.object == nullptr) {
        context.Throw(kQVExecErrorMoveObject);
        return;
    }
    double duration = 0;
    if (duration_ != nullptr &&
        !context.EvalExprAsDouble(duration_, kQVExecErrorMoveDuration, duration))
        return;
    // The points are filled in below by whichever form applies. A move without a duration passes
    // 0.
    QVMoveRequest request = {object.object, nullptr, 0,     relative_,
                             duration,      unit_,   wait_, messages_};
    if (from_ != nullptr) {
        QVPoint points[2];
        if (!context.EvalExprAsPoint(from_, kQVExecErrorMovePoints, points[0]) ||
            !context.EvalExprAsPoint(to_, kQVExecErrorMoveEnd, points[1]))
            return;
        // The offset is added to the start here, so the flag is cleared to keep the host from
        // adding it again. From 10,20 relative 5,-3 ends at 15,17.
        if (relative_) {
            points[1].x = int16_t(points[1].x + points[0].x);
            points[1].y = int16_t(points[1].y + points[0].y);
            request.relative = false;
        }
        request.points = points;
        request.count = 2;
        QVHost().Move(context, request);
        return;
    }
    // Without "from" the destination may be a whole path, one point to a line, so it is evaluated
    // as text. Here relative stays in the request for the host to apply.
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(to_, kQVExecErrorMovePoints, text.Out())) return;
    QVPoint* points = nullptr;
    uint32_t count = 0;
    if (!QVMoveParsePoints(text, points, count)) {
        context.Throw(kQVExecErrorMoveList);
        return;
    }
    request.points = points;
    request.count = count;
    // The array is freed as soon as this returns, so a move that continues without waiting cannot
    // depend on this pointer.
    QVHost().Move(context, request);
    delete[] points;
}

// ---- focus ----------------------------------------------------------------------------------

QVFocus::~QVFocus() {
    delete object_;
}

uint32_t QVFocus::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVSyntaxSkipWord(tokenizer, "on");
    // object_ stays null for "nothing", which Exec passes to the host as a null object.
    if (QVSyntaxSkipWord(tokenizer, "nothing")) return 1;
    if (!QVSyntaxParseChunk(tokenizer, object_)) return QVSyntaxFail(tokenizer, kQVParseErrorFocus);
    return 1;
}

void QVFocus::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (object_ == nullptr) {
        QVHost().Focus(context, nullptr);
        return;
    }
    QVObjectRef object;
    uint32_t kind = 0;
    if (object_->GetObjectRef(context, object, false) && object.object != nullptr)
        kind = QVHost().GetKind(object.object);
    // An object that did not resolve has kind 0, below the range, so this one test reports both a
    // missing object and one that is not a control.
    if (kind < kFirstControlKind || kind > kLastControlKind) {
        context.Throw(kExecErrorFocusNotControl);
        return;
    }
    QVHost().Focus(context, object.object);
}
