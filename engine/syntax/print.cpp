/*
 * Turns a print statement into a form number and a set of operand expressions, then evaluates
 * those operands and hands the work to the printing host. Parse settles which_ and fills just the
 * operands of that form; the others stay null, and a null operand later means that its clause was
 * not given. Exec sends anchors, links and bookmarks to ExecMark and deals with cards, stacks and
 * page breaks itself. The card forms share ParseArea and EvalArea for the "from ... to ..."
 * corners. Exec relies on a successful Parse, since it evaluates required operands such as the
 * count without testing them for null.
 */
#include "engine/syntax/print.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/object_kinds.h"
#include "engine/script/printing_host.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// The numbering carries meaning: Exec takes each value from kAnchor (6) up as a mark and passes it
// to ExecMark, so a new card form can't simply be given the next free number. ExecMark in turn
// treats whatever isn't an anchor or a link as a bookmark.
enum : uint32_t {
    kAllCards = 1,
    kBreak = 2,
    kObject = 3,
    kMarkedCards = 4,
    kCount = 5,
    kAnchor = 6,
    kLink = 7,
    kBookmark = 8,
    kUnicodeBookmark = 9,
    kLinkToAnchor = 10,
    kLinkToUrl = 11,
};

}  // namespace

// The statement owns its operands. A Parse that failed halfway leaves some of them null, which
// delete accepts.
QVPrint::~QVPrint() {
    delete object_;
    delete value_;
    delete level_;
    delete from_;
    delete to_;
    delete rect_;
    delete initially_;
}

// The leading words are tried one after another and the first that matches settles the form, so
// the order of the tests is part of the grammar. Operands already stored when a later word fails
// are left for the destructor.
uint32_t QVPrint::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) { return QVSyntaxFail(tokenizer, code); };
    if (QVSyntaxSkipWord(tokenizer, "anchor")) {
        which_ = kAnchor;
        if (!QVSyntaxParseOperand(tokenizer, false, value_))
            return fail(kQVParseErrorPrintAnchorName);
        if (!QVSyntaxSkipWord(tokenizer, "at")) return fail(kQVParseErrorPrintAnchorNoAt);
        if (!QVSyntaxParseListOperand(tokenizer, rect_)) return fail(kQVParseErrorPrintAnchorAt);
        return 1;
    }
    // The form starts as the plain kLink and is narrowed when "anchor" or "url" follows "to". With
    // neither word the target operand is read at once and the link keeps its general form.
    if (QVSyntaxSkipWord(tokenizer, "link")) {
        which_ = kLink;
        if (!QVSyntaxSkipWord(tokenizer, "to")) return fail(kQVParseErrorPrintLinkNoTo);
        if (QVSyntaxSkipWord(tokenizer, "anchor"))
            which_ = kLinkToAnchor;
        else if (QVSyntaxSkipWord(tokenizer, "url"))
            which_ = kLinkToUrl;
        if (!QVSyntaxParseOperand(tokenizer, false, value_))
            return fail(kQVParseErrorPrintLinkTarget);
        if (!QVSyntaxSkipWord(tokenizer, "with") || !QVSyntaxSkipWord(tokenizer, "rect"))
            return fail(kQVParseErrorPrintLinkNoRect);
        if (!QVSyntaxParseListOperand(tokenizer, rect_)) return fail(kQVParseErrorPrintLinkRect);
        return 1;
    }
    // The word is taken before it is known whether "bookmark" follows; if it doesn't, the test
    // after the bookmark branch rejects the statement.
    bool unicode = QVSyntaxSkipWord(tokenizer, "unicode");
    if (QVSyntaxSkipWord(tokenizer, "bookmark")) {
        which_ = unicode ? kUnicodeBookmark : kBookmark;
        if (!QVSyntaxParseOperand(tokenizer, false, value_))
            return fail(kQVParseErrorPrintBookmarkTitle);
        if (QVSyntaxSkipWord(tokenizer, "with")) {
            if (!QVSyntaxSkipWord(tokenizer, "level"))
                return fail(kQVParseErrorPrintBookmarkNoLevel);
            if (!QVSyntaxParseOperand(tokenizer, false, level_))
                return fail(kQVParseErrorPrintBookmarkLevel);
        }
        // Without "at", rect_ stays null and ExecMark uses the point 0,0.
        if (QVSyntaxSkipWord(tokenizer, "at") && !QVSyntaxParseListOperand(tokenizer, rect_))
            return fail(kQVParseErrorPrintBookmarkAt);
        // The words "open" and "closed" are settled here and leave initially_ null. Anything else
        // is kept as an expression, whose text ExecMark compares with the same two words at run
        // time.
        if (QVSyntaxSkipWord(tokenizer, "initially")) {
            if (QVSyntaxSkipWord(tokenizer, "open"))
                initially_closed_ = false;
            else if (QVSyntaxSkipWord(tokenizer, "closed"))
                initially_closed_ = true;
            else if (!QVSyntaxParseOperand(tokenizer, false, initially_))
                return fail(kQVParseErrorPrintBookmarkState);
        }
        return 1;
    }
    if (unicode) return fail(kQVParseErrorPrintUnicodeNoBookmark);
    if (QVSyntaxSkipWord(tokenizer, "break")) {
        which_ = kBreak;
        return 1;
    }
    // This position is kept for two retreats: "page" without "break" after it, and a "card" or an
    // expression that turns out to begin a chunk.
    QVTokenizer start;
    start.Assign(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "page")) {
        if (QVSyntaxSkipWord(tokenizer, "break")) {
            which_ = kBreak;
            return 1;
        }
        tokenizer.Assign(start);
    }
    // "marked" is tried only when "all" was not there, so all alone is enough to choose the form
    // below.
    bool all = QVSyntaxSkipWord(tokenizer, "all");
    if (all || QVSyntaxSkipWord(tokenizer, "marked")) {
        which_ = all ? kAllCards : kMarkedCards;
        if (!QVSyntaxSkipWord(tokenizer, "cards")) return fail(kQVParseErrorPrintObject);
        // Without "of", object_ stays null and the host is handed a null object instead of a named
        // stack.
        if (QVSyntaxSkipWord(tokenizer, "of") && !QVSyntaxParseChunk(tokenizer, object_))
            return fail(kQVParseErrorPrintObject);
        return ParseArea(tokenizer);
    }
    which_ = kObject;
    // "card" alone is the current card.
    if (QVSyntaxSkipWord(tokenizer, "card")) {
        // The look ahead runs on a copy, so that a "from" or "into" it finds is still unread for
        // ParseArea. In "print card 3" neither word follows, so the tokenizer goes back and "card
        // 3" is read as a chunk.
        QVTokenizer after;
        after.Assign(tokenizer);
        if (!QVSyntaxTokenFollows(tokenizer) || QVSyntaxSkipWord(after, "from", "into"))
            return ParseArea(tokenizer);
        tokenizer.Assign(start);
    }
    // A count of cards, else a chunk naming a card or a stack.
    if (QVSyntaxParseOptionalExpression(tokenizer, value_)) {
        // In "print 3 cards" value_ holds the 3 and the word makes it a count.
        if (QVSyntaxSkipWord(tokenizer, "cards")) {
            which_ = kCount;
            return ParseArea(tokenizer);
        }
        // The expression was not a count, so it is dropped and the same words are read again as a
        // chunk. The pointer has to be cleared, as the destructor deletes it too.
        delete value_;
        value_ = nullptr;
        tokenizer.Assign(start);
    }
    if (!QVSyntaxParseChunk(tokenizer, object_)) return fail(kQVParseErrorPrintObject);
    return ParseArea(tokenizer);
}

// Reads the clauses that may end a card form. Both are optional, but "from" demands a "to", so
// from_ and to_ are either both set or both null once this succeeds; Exec tests from_ alone.
uint32_t QVPrint::ParseArea(QVTokenizer& tokenizer) {
    if (QVSyntaxSkipWord(tokenizer, "from")) {
        if (!QVSyntaxParseListOperand(tokenizer, from_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPrintFrom);
        if (!QVSyntaxSkipWord(tokenizer, "to"))
            return QVSyntaxFail(tokenizer, kQVParseErrorPrintNoTo);
        if (!QVSyntaxParseListOperand(tokenizer, to_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPrintTo);
    }
    if (QVSyntaxSkipWord(tokenizer, "into")) {
        // The word is optional: "into rect" and "into" read the same.
        QVSyntaxSkipWord(tokenizer, "rect");
        if (!QVSyntaxParseListOperand(tokenizer, rect_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPrintInto);
    }
    return 1;
}

bool QVPrint::EvalArea(QVExecContext& context, QVRectangle& r_area) {
    QVPoint from, to;
    if (!context.EvalExprAsPoint(from_, kQVExecErrorPrintPoints, from) ||
        !context.EvalExprAsPoint(to_, kQVExecErrorPrintPoints, to))
        return false;
    // The corners become a position and a size: from 10,20 to 110,70 gives 10,20 with 100 by 50. A
    // "to" left of or above "from" gives a size of 0 in that direction, where the unsigned cast
    // would otherwise turn a negative difference into a large one.
    r_area = {from.x, from.y, uint16_t(std::max(0, to.x - from.x)),
              uint16_t(std::max(0, to.y - from.y))};
    return true;
}

void QVPrint::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (which_ >= kAnchor) {
        ExecMark(context);
        return;
    }
    if (which_ == kBreak) {
        QVPrinting().PrintBreak(context);
        return;
    }
    // With no object named, object.object is what a fresh QVObjectRef holds and kind stays 0, so
    // the kind tests below look at object_ first.
    QVObjectRef object;
    uint32_t kind = 0;
    if (object_ != nullptr) {
        if (!object_->GetObjectRef(context, object, true) || object.object == nullptr) {
            context.Throw(kQVExecErrorPrintObject);
            return;
        }
        kind = QVHost().GetKind(object.object);
    }
    QVRectangle area;
    bool has_area = from_ != nullptr;
    if (has_area && !EvalArea(context, area)) return;
    // The host is told of a missing area by a null pointer, not by an empty rectangle.
    const QVRectangle* area_or_none = has_area ? &area : nullptr;
    switch (which_) {
        case kAllCards:
        case kMarkedCards:
            // A named object must be a stack here, since "all cards of" a card has no meaning.
            if (object_ != nullptr && kind != kQVObjectKindStack) {
                context.Throw(kQVExecErrorPrintObject);
                return;
            }
            QVPrinting().PrintStack(context, object.object, which_ == kMarkedCards, area_or_none);
            return;
        case kCount: {
            uint32_t count = 0;
            if (!context.EvalExprAsUInt(value_, kQVExecErrorPrintCount, count)) return;
            QVPrinting().PrintCards(context, count, area_or_none);
            return;
        }
        default:
            break;
    }
    if (object_ != nullptr && kind != kQVObjectKindCard && kind != kQVObjectKindStack) {
        context.Throw(kQVExecErrorPrintNotCardOrStack);
        return;
    }
    // A stack named on its own prints like "all cards of" it: the marked flag is false.
    if (kind == kQVObjectKindStack) {
        QVPrinting().PrintStack(context, object.object, false, area_or_none);
        return;
    }
    if (rect_ != nullptr) {
        QVRectangle destination;
        if (!context.EvalExprAsRectangle(rect_, kQVExecErrorPrintInto, destination)) return;
        QVPrinting().PrintCardIntoRect(context, object.object, area_or_none, destination);
        return;
    }
    QVPrinting().PrintCard(context, object.object, area_or_none);
}

// Anchors and links finish inside the switch. Both bookmark forms leave it by the default case and
// share the code after it, differing just in how the title is read.
void QVPrint::ExecMark(QVExecContext& context) {
    QVAutoStringRef text;
    QVPoint point{0, 0};
    switch (which_) {
        case kAnchor:
            if (!context.EvalExprAsStringRef(value_, kQVExecErrorPrintAnchorName, text.Out()) ||
                !context.EvalExprAsPoint(rect_, kQVExecErrorPrintAnchorAt, point))
                return;
            QVPrinting().PrintAnchor(context, text, point);
            return;
        case kLink:
        case kLinkToAnchor:
        case kLinkToUrl: {
            QVRectangle area;
            if (!context.EvalExprAsStringRef(value_, kQVExecErrorPrintLinkTarget, text.Out()) ||
                !context.EvalExprAsRectangle(rect_, kQVExecErrorPrintLinkRect, area))
                return;
            // The host's link kinds are 0 for a plain link, 1 for an anchor and 2 for a url.
            int32_t kind = which_ == kLinkToAnchor ? 1 : which_ == kLinkToUrl ? 2 : 0;
            QVPrinting().PrintLink(context, kind, text, area);
            return;
        }
        default:
            break;
    }
    if (which_ == kUnicodeBookmark) {
        // The title's bytes are UTF-16 in the host's order.
        QVAutoDataRef data;
        if (!context.EvalExprAsDataRef(value_, kQVExecErrorPrintBookmarkTitle, data.Out())) return;
        uint32_t size = QVDataGetLength(data);
        // The extra unit keeps the block from being empty for an empty title and gives an odd
        // length room: 5 bytes go into 3 units, that is 6 bytes, before the odd length is refused
        // below.
        std::unique_ptr<char16_t[]> units(new (std::nothrow) char16_t[size / 2 + 1]);
        if (units != nullptr && size != 0) std::memcpy(units.get(), QVDataGetBytePtr(data), size);
        // An odd number of bytes can't be whole UTF-16 units. This case, a failed allocation and a
        // failed string creation set the error status without throwing a code of their own.
        if (size % 2 != 0 || units == nullptr ||
            !QVStringCreateWithChars(units.get(), size / 2, text.Out())) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
    } else if (!context.EvalExprAsStringRef(value_, kQVExecErrorPrintBookmarkTitle, text.Out())) {
        return;
    }
    uint32_t level = 0;
    if (level_ != nullptr && !context.EvalExprAsUInt(level_, kQVExecErrorPrintBookmarkLevel, level))
        return;
    if (rect_ != nullptr && !context.EvalExprAsPoint(rect_, kQVExecErrorPrintBookmarkAt, point))
        return;
    // The state chosen by Parse holds unless an expression was given, which must then yield
    // exactly "open" or "closed"; other text, the empty string included, is an error.
    bool closed = initially_closed_;
    if (initially_ != nullptr) {
        QVAutoStringRef state;
        if (!context.EvalExprAsStringRef(initially_, kQVExecErrorPrintBookmarkState, state.Out()))
            return;
        if (QVStringIsEqualToCString(state, "closed", kQVStringCompareExact)) {
            closed = true;
        } else if (QVStringIsEqualToCString(state, "open", kQVStringCompareExact)) {
            closed = false;
        } else {
            context.Throw(kQVExecErrorPrintBookmarkState);
            return;
        }
    }
    QVPrinting().PrintBookmark(context, text, level, point, closed);
}
