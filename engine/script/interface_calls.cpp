// The stand-in host's interface routines and the test for stack data, which needs only the
// tokenizer.
#include "engine/script/interface_calls.h"

#include "engine/script/absent_host.h"

#include <cstdio>

#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/script/property_value.h"
#include "engine/script/tokenizer.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Compared with the id of the keyword entry found for a text's first token. IsScriptOnlyText tests
// it together with the property class, and both must match.
constexpr uint16_t kScriptProperty = 319;
// Files older than version 2700 begin with a shell header of this many characters at most.
constexpr uint32_t kLegacyHeaderLength = 255;

// Empties the reference before raising the error, so a caller that reads it after false finds no
// object left from an earlier step.
bool NoSpecial(QVExecContext& context, uint32_t, uint32_t, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    context.Throw(kQVExecErrorChunkNoSpecialObject);
    return false;
}

bool NoOwner(QVExecContext& context, const QVObjectRef&, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    context.Throw(kQVExecErrorChunkNoSpecialObject);
    return false;
}

QVObject* NoStackObject(QVObject*) {
    return nullptr;
}

QVObject* NoObject() {
    return nullptr;
}

QVObject* NoClip(uint32_t, QVStringRef) {
    return nullptr;
}

QVObject* NoStackFromText(QVStringRef) {
    return nullptr;
}

// Fails through the context's status alone, with no error code, unlike the routines here that call
// Throw. The statements that would have to make or mark something end here.
void Unbuilt(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

void NoMarkCard(QVExecContext& context, const QVObjectRef&, bool) {
    context.Throw(kQVExecErrorMarkNotCard);
}

void NoMarkCards(QVExecContext& context, QVExpression*, bool) {
    Unbuilt(context);
}

void NoMarkByFinding(QVExecContext& context, uint32_t, QVStringRef, QVExpression*, bool) {
    Unbuilt(context);
}

void NoRelayer(QVExecContext& context, uint32_t, const QVObjectRef&, const QVObjectRef*, uint32_t) {
    context.Throw(kQVExecErrorRelayerNotControl);
}

// An image that is not found is an ordinary answer: "it" becomes empty and no error is raised, so
// the context's status is left alone.
void NoImage(QVExecContext& context, QVObject*, bool, uint32_t, QVStringRef) {
    context.SetItToEmpty();
}

void NoStackMade(QVExecContext& context, QVObject*, QVStringRef, bool) {
    Unbuilt(context);
}

void NoScriptOnlyStack(QVExecContext& context, QVStringRef) {
    Unbuilt(context);
}

void NoCard(QVExecContext& context, QVStringRef, QVObject*) {
    Unbuilt(context);
}

void NoControl(QVExecContext& context, QVStringRef, uint32_t, QVObject*, bool) {
    Unbuilt(context);
}

// Raises the error with the text that was to be evaluated. The value is not written, so a caller
// may read it only after true.
bool NoValue(QVExecContext& context, QVStringRef text, QVObject*, QVValueRef&) {
    context.Throw(kQVExecErrorValueOfObject, text);
    return false;
}

bool NoQuery(QVExecContext& context, uint32_t, QVStringRef& r_text) {
    // An empty answer counts as success. The shared empty string is retained because the caller
    // receives a reference of its own to release.
    r_text = QVValueRetain(kQVEmptyString);
    (void)context;
    return true;
}

// As a node without its evaluator fails.
bool NoScreenRects(QVExecContext& context, bool, bool, bool, QVStringRef&) {
    // The text result stays unwritten on this path; the caller has only false and the error status
    // to go by.
    std::fputs("ERROR: eval method for function screenRect not implemented properly\n", stderr);
    context.SetStatus(kQVExecStatusError);
    return false;
}

// Answers for both the screen's depth and the number of running waits: zero bits, zero waits.
uint32_t NoDepth() {
    return 0;
}

bool NoTopStack(QVExecContext&, uint32_t, QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

void NoFlush(QVStringRef) {}

// Leaves the point as it came and reports success, so mapping is the identity in both directions:
// (10, 20) stays (10, 20).
bool NoMapping(QVExecContext&, bool, QVPoint&) {
    return true;
}

// The threshold plays no part, so 0 and 255 give the same answer and no range error is raised.
bool NoOverlap(QVObject*, QVObject*, uint32_t) {
    return false;
}

bool NotWithin(QVObject*, int16_t, int16_t) {
    return false;
}

bool NoControlAt(QVExecContext&, bool, int16_t, int16_t, QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

// The text's first token is the property word "script", the second a quoted literal, and
// nothing but a line end or the end of the text follows.
bool IsScriptOnlyText(QVStringRef text) {
    QVTokenizer tokenizer;
    // A tokenizer that cannot be set up makes the text count as not script-only; no error is
    // reported.
    if (!tokenizer.InitWithString(text)) return false;
    uint32_t token_class;
    const QVKeywordEntry* entry;
    // Blank lines before the first word are allowed. The order of the tests matters: the lookup
    // works on the token just read, and the entry pointer has no value until the lookup succeeds,
    // so it may be read only after that.
    if (tokenizer.NextTokenSkippingLineEnds(token_class) != kQVTokenStatusToken ||
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
        entry->keyword_class != kQVKeywordClassProperty || entry->id != kScriptProperty)
        return false;
    // Line ends are not skipped here, so the name must stand on the same line as the property
    // word: script "A" passes, while a line break between the two fails.
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
        token_class != kQVTokenClassLiteral)
        return false;
    // One more token decides. With script "A" put the next token is a word, so the text is
    // refused; after a line end, whatever follows is not examined.
    uint32_t status = tokenizer.NextToken(token_class);
    return status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript;
}

}  // namespace

extern "C" {

// Compares fixed beginnings first and runs the tokenizer only when none of them matched. A "#!"
// text without the marker is not refused at once but falls through to the later tests.
bool QVInterfaceTextIsStackFile(QVStringRef text) {
    uint32_t length = QVStringGetLength(text);
    // The legacy marker counts only inside the "#!" header those files begin with: anywhere
    // else it is ordinary text that must not be loaded and run as a stack.
    if (QVStringBeginsWithCString(text, "#!", kQVStringCompareExact)) {
        QVAutoStringRef marker;
        uint32_t at;
        // Keeps the search range inside the text: 40 characters give a range of 40, while 1000
        // give 255, so a marker further down is not seen.
        uint32_t header = length < kLegacyHeaderLength ? length : kLegacyHeaderLength;
        // The search runs only once the marker string exists. If creating it fails, this test is
        // skipped and the others still decide.
        if (QVStringCreateWithCString("# Quovane ", marker.Out()) &&
            QVStringFirstIndexOfStringInRange(text, marker, QVRange{0, header},
                                              kQVStringCompareExact, at))
            return true;
    }
    // The four letters alone are not enough: a text of 8 characters fails and one of 9 passes.
    if (length > 8 && QVStringBeginsWithCString(text, "ZORQ", kQVStringCompareExact)) return true;
    // The prefix takes 11 characters: 3 for the mark, 6 for the word, a space and a quote. The
    // shortest text with a name, script "A" after the mark, has 13; an empty name gives 12 and
    // fails here. The closing quote itself is not checked. The last hex escape ends before the
    // "s", which is no hex digit.
    if (length >= 13 &&
        QVStringBeginsWithCString(text, "\xEF\xBB\xBFscript \"", kQVStringCompareExact))
        return true;
    return IsScriptOnlyText(text);
}

}  // extern "C"

// The members from here on share one shape: QVAbsentCall comes first, then the answer, mostly from
// the matching routine above. A new member should keep that order.
bool QVAbsentScriptHost::ResolveSpecial(QVExecContext& context, uint32_t source,
                                        uint32_t function_id, QVObjectRef& r_ref) {
    QVAbsentCall();
    return NoSpecial(context, source, function_id, r_ref);
}

bool QVAbsentScriptHost::ResolveOwner(QVExecContext& context, const QVObjectRef& object,
                                      QVObjectRef& r_ref) {
    QVAbsentCall();
    return NoOwner(context, object, r_ref);
}

// Null means "none" and comes without an error, as it does for the menubar, clip and stack-loading
// members below.
QVObject* QVAbsentScriptHost::RecentCard(QVObject* stack) {
    QVAbsentCall();
    return NoStackObject(stack);
}

QVObject* QVAbsentScriptHost::Menubar() {
    QVAbsentCall();
    return NoObject();
}

QVObject* QVAbsentScriptHost::CurrentMenubar() {
    QVAbsentCall();
    return NoObject();
}

QVObject* QVAbsentScriptHost::PlayingClip(uint32_t kind, QVStringRef name) {
    QVAbsentCall();
    return NoClip(kind, name);
}

// The answer is null even for text that QVInterfaceTextIsStackFile accepts, so recognising stack
// data does not promise a stack.
QVObject* QVAbsentScriptHost::LoadStackFromText(QVStringRef text) {
    QVAbsentCall();
    return NoStackFromText(text);
}

void QVAbsentScriptHost::MarkCard(QVExecContext& context, const QVObjectRef& card, bool mark) {
    QVAbsentCall();
    NoMarkCard(context, card, mark);
}

// The condition is never evaluated, so nothing it would do when evaluated happens.
void QVAbsentScriptHost::MarkCards(QVExecContext& context, QVExpression* condition, bool mark) {
    QVAbsentCall();
    NoMarkCards(context, condition, mark);
}

void QVAbsentScriptHost::MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                            QVExpression* field, bool mark) {
    QVAbsentCall();
    NoMarkByFinding(context, mode, text, field, mark);
}

// Raises 770 whatever the relation, target or layer; none of the arguments is looked at.
void QVAbsentScriptHost::Relayer(QVExecContext& context, uint32_t relation,
                                 const QVObjectRef& control, const QVObjectRef* target,
                                 uint32_t layer) {
    QVAbsentCall();
    NoRelayer(context, relation, control, target, layer);
}

void QVAbsentScriptHost::ResolveImage(QVExecContext& context, QVObject* object, bool by_id,
                                      uint32_t id, QVStringRef name) {
    QVAbsentCall();
    NoImage(context, object, by_id, id, name);
}

// Nothing here puts an id in "it", so callers must check the context's status before relying on
// it. The other creating members behave alike.
void QVAbsentScriptHost::CreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                                     bool invisible) {
    QVAbsentCall();
    NoStackMade(context, container, name, invisible);
}

void QVAbsentScriptHost::CreateScriptOnlyStack(QVExecContext& context, QVStringRef name) {
    QVAbsentCall();
    NoScriptOnlyStack(context, name);
}

void QVAbsentScriptHost::CreateCard(QVExecContext& context, QVStringRef name, QVObject* stack) {
    QVAbsentCall();
    NoCard(context, name, stack);
}

void QVAbsentScriptHost::CreateControl(QVExecContext& context, QVStringRef name, uint32_t kind,
                                       QVObject* container, bool invisible) {
    QVAbsentCall();
    NoControl(context, name, kind, container, invisible);
}

void QVAbsentScriptHost::CreateWidget(QVExecContext& context, QVStringRef, QVNameRef, QVObject*,
                                      bool) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::CallWidgetHandler(QVExecContext& context, QVObject*, QVNameRef,
                                           QVStringRef) {
    QVAbsentCall();
    Unbuilt(context);
}

bool QVAbsentScriptHost::EvalValueOfObject(QVExecContext& context, QVStringRef text,
                                           QVObject* object, QVValueRef& r_value) {
    QVAbsentCall();
    return NoValue(context, text, object, r_value);
}

// Without objects no button is hilited.
bool QVAbsentScriptHost::SelectedButton(QVExecContext& context, int32_t, bool, const QVObjectRef*,
                                        QVStringRef& r_text) {
    QVAbsentCall();
    // The 0 is only a filler, since NoQuery ignores the function id.
    return NoQuery(context, 0, r_text);
}

// Each function id gets an empty text and true. This includes kQVInterfaceQueryScreenRects,
// although the ScreenRects member fails.
bool QVAbsentScriptHost::EvalTextQuery(QVExecContext& context, uint32_t function_id,
                                       QVStringRef& r_text) {
    QVAbsentCall();
    return NoQuery(context, function_id, r_text);
}

uint32_t QVAbsentScriptHost::ScreenDepth() {
    QVAbsentCall();
    return NoDepth();
}

// Without controls there is no theme to make.
bool QVAbsentScriptHost::ChangeNativeTheme(bool) {
    QVAbsentCall();
    // False in both cases, whether a native theme is asked for or let go.
    return false;
}

uint32_t QVAbsentScriptHost::WaitDepth() {
    QVAbsentCall();
    return NoDepth();
}

bool QVAbsentScriptHost::ScreenRects(QVExecContext& context, bool all, bool working, bool effective,
                                     QVStringRef& r_text) {
    QVAbsentCall();
    return NoScreenRects(context, all, working, effective, r_text);
}

bool QVAbsentScriptHost::EvalTopStack(QVExecContext& context, uint32_t number,
                                      QVStringRef& r_text) {
    QVAbsentCall();
    return NoTopStack(context, number, r_text);
}

void QVAbsentScriptHost::FlushEvents(QVStringRef name) {
    QVAbsentCall();
    NoFlush(name);
}

bool QVAbsentScriptHost::MapPoint(QVExecContext& context, bool to_screen, QVPoint& x_point) {
    QVAbsentCall();
    return NoMapping(context, to_screen, x_point);
}

bool QVAbsentScriptHost::Intersects(QVObject* first, QVObject* second, uint32_t threshold) {
    QVAbsentCall();
    return NoOverlap(first, second, threshold);
}

bool QVAbsentScriptHost::Within(QVObject* object, int16_t x, int16_t y) {
    QVAbsentCall();
    return NotWithin(object, x, y);
}

void QVAbsentScriptHost::MeasureText(QVObject*, QVStringRef, QVRectangle32& r_bounds) {
    QVAbsentCall();
    // The bounds are always written, so a caller can use them unchecked: every text, long or
    // empty, measures zero wide and zero high.
    r_bounds = QVRectangle32{0, 0, 0, 0};
}

// A card point and a screen point get the same empty text with true, meaning that no control is
// there.
bool QVAbsentScriptHost::ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y,
                                   QVStringRef& r_text) {
    QVAbsentCall();
    return NoControlAt(context, screen, x, y, r_text);
}
