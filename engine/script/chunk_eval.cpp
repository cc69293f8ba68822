// Running chunk expressions: resolving the object parts, marking the text parts, and the
// evaluate, put and count operations built on them. Objects, urls and the text-chunk
// functions need the object model, the platform layer and fields: until those exist, a chunk
// that names one fails with the error of the lookup that cannot find it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "engine/script/chunk.h"

#include "engine/script/chunk_variables.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_split.h"

namespace {

// Preposition ids of the factor table.
enum : uint32_t {
    // A preposition that is none of these three replaces, as into does, in QVChunkPutMode and
    // EditMarkedText, but PutValue does not send it to PutWholeUrl.
    kAfterId = 1,
    kBeforeId = 4,
    kIntoId = 7,
};

// Null is not data, so code that goes on to cast the value to a string has to test for null
// itself, as EditMarkedText and MarkDelimitedRangeFromCache do.
bool IsData(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeData;
}

// Kinds 61 to 66, line to trueword, decide for themselves in MarkWithParts whether they take a
// delimiter; token (67) and the finer kinds follow the part around them.
bool IsTextKindTakingDelimiter(uint32_t kind) {
    return kind >= kQVChunkKindLine && kind <= kQVChunkKindTrueword;
}

// Functions whose value is the text they name (rather than the field holding it).
bool IsTextValueFunction(uint32_t id) {
    // Three callers branch on this answer: EvalBase copies the function's range instead of the
    // object's whole text, MarkObjectText marks inside that range, and GetObjectForCustomProperty
    // refuses the chunk as text. An id added or dropped here changes reading, putting and custom
    // properties together.
    switch (id) {
        case 27:
        case 28:
        case 31:
        case 34:
        case 79:
        case 81:
        case 83:
        case 134:
        case 135:
        case 140:
        case 143:
        case 194:
        case 197:
        case 199:
            return true;
        default:
            return false;
    }
}

// The "text" property of the objects that hold text.
constexpr uint32_t kTextProperty = 572;
// Set by PutIntoFieldChunk when data goes into a whole field. Data put before or after a field, or
// into a chunk of it, is decoded and put as text instead.
constexpr uint32_t kUnicodeTextProperty = 573;
// A put into a field's chunk: the new text takes the style of the text it replaces.
constexpr uint32_t kPutDeleteMode = 2;

// Adds the general put error just when no error is recorded yet, so the first cause stays the
// reported one. The false it returns lets a put end in a single expression.
bool FailPut(QVExecContext& context) {
    if (!context.HasError()) context.Throw(kQVExecErrorChunkPut);
    return false;
}

// Used in both directions: GetObjectText reads text from these kinds and PutValue writes text to
// them. A kind added here must therefore answer both a get and a set of the text property.
bool HoldsText(uint32_t kind) {
    switch (kind) {
        case kQVObjectKindField:
        case kQVObjectKindButton:
        case kQVObjectKindAudioClip:
        case kQVObjectKindVideoClip:
        case kQVObjectKindImage:
            return true;
        default:
            return false;
    }
}

// The whole text of an object: a field's or button's text on the reference's card, a clip's
// or image's text; anything else has none (94).
bool GetObjectText(QVExecContext& context, const QVObjectRef& ref, QVMarkedText& r_mark) {
    // The mark gets the empty string before the first check, so after a failure it holds a string
    // and the range 0 to 0 instead of what an earlier use left in it.
    r_mark.Reset();
    r_mark.SetText(kQVEmptyString);
    if (!HoldsText(QVHost().GetKind(ref.object))) {
        context.Throw(kQVExecErrorChunkNoText);
        return false;
    }
    QVExecValue value = QVExecValueEmpty();
    QVAutoStringRef text;
    if (!QVHost().GetProperty(context, ref.object, ref.part_id, kTextProperty, kQVEmptyName, false,
                              value) ||
        !context.ConvertExecValue(value, kQVExecValueKindStringRef, &text.Out())) {
        context.Throw(kQVExecErrorChunkNoText);
        return false;
    }
    r_mark.SetText(text);
    r_mark.finish = QVStringGetLength(text);
    return true;
}

// The range of the object's text a chunk function names (the selected line widened to its
// whole line); a field without one gives the empty range at its start.
bool MarkFunctionRange(QVExecContext& context, const QVObjectRef& ref, uint32_t function_id,
                       QVMarkedText& r_mark) {
    if (!GetObjectText(context, ref, r_mark)) return false;
    uint32_t start, finish;
    if (!QVHost().GetChunkFunctionRange(ref.object, function_id, start, finish)) start = finish = 0;
    QVStringRef text = static_cast<QVStringRef>(r_mark.text);
    uint32_t length = QVStringGetLength(text);
    // The finish is cut to the text first and the start to the finish after that, which keeps the
    // range inside the text and in order: 9 to 12 in a text of 5 units becomes 5 to 5.
    if (finish > length) finish = length;
    if (start > finish) start = finish;
    constexpr uint32_t kSelectedLine = 197;
    // Both ends move outwards until a line feed or an end of the text stops them. In "ab", "cd",
    // "ef" on three lines the range 4 to 4 grows to 3 to 5, which is "cd" without its line feed.
    if (function_id == kSelectedLine) {
        while (start > 0 && QVStringGetCharAtIndex(text, start - 1) != u'\n')
            --start;
        while (finish < length && QVStringGetCharAtIndex(text, finish) != u'\n')
            ++finish;
    }
    r_mark.start = start;
    r_mark.finish = finish;
    return true;
}

// The content of a url; failures of the file and the fetch are in "the result".
bool GetUrlText(QVExecContext& context, QVStringRef url, QVValueRef& r_text, uint32_t code) {
    // On failure the value the fetch left is released and the output nulled, so a caller owns
    // r_text only after true. The code is the caller's, since the same fetch serves reading,
    // marking and putting.
    if (context.GetUrl(url, r_text)) return true;
    QVValueRelease(r_text);
    r_text = nullptr;
    context.Throw(code);
    return false;
}

// The text parsed as one chunk expression with a tokenizer bound to the context, no error
// recorded; none unless the chunk takes the whole text.
QVChunk* ParseObjectReference(QVExecContext& context, QVStringRef text) {
    // A new node on each call, which the caller deletes. Null covers lack of memory, text that
    // does not parse and text with words left over alike.
    auto chunk = new (std::nothrow) QVChunk(false);
    QVTokenizer tokenizer;
    if (chunk == nullptr || !tokenizer.InitForContext(context, text)) {
        delete chunk;
        return nullptr;
    }
    // The suppression is a counter, so quiet parses can nest. No return may come between raising
    // and lowering it, or later parse errors would go unrecorded.
    gQVSuppressErrors += 1;
    bool parsed = chunk->Parse(tokenizer, false) == 1;
    uint32_t token_class;
    // Line ends after the chunk are passed over, so a reference with a trailing line feed is still
    // accepted, while "field 1 and more" is refused.
    if (parsed)
        parsed = tokenizer.NextTokenSkippingLineEnds(token_class) == kQVTokenStatusEndOfScript;
    gQVSuppressErrors -= 1;
    if (parsed) return chunk;
    delete chunk;
    return nullptr;
}

}  // namespace

uint32_t QVChunkPutMode(uint32_t preposition) {
    switch (preposition) {
        case kAfterId:
            return kQVPutModeAppend;
        case kBeforeId:
            return kQVPutModePrepend;
        default:
            return kQVPutModeReplace;
    }
}

// ---- Resolution -------------------------------------------------------------------------------

bool QVChunk::ResolveSpecial(QVExecContext& context, QVObjectRef& r_ref, bool recursion,
                             QVChunk** r_adopted, bool& r_done) {
    // Done tells Resolve that the answer is final: the chunk names no object, which is true with
    // an empty reference, or a reference read from text has settled it. While done stays false,
    // the reference is the object from which the chunk's own parts are looked up.
    r_done = false;
    switch (source_kind_) {
        case kQVChunkSourceParts:
        case kQVChunkSourceDestination:
            // Without object parts there is no object and no error. The caller decides what that
            // means: Count turns to the default stack, MarkObjectText throws 77.
            if (!HasObjectPart()) {
                r_done = true;
                return true;
            }
            if (Lists().url != nullptr) {
                // STAND-IN(internet): no stack is read from a url yet, so none starts there.
                QVAutoStringRef url;
                if (Lists().stacks != nullptr && Lists().stacks->form == kQVChunkFormByExpression &&
                    !context.EvalExprAsStringRef(Lists().url->start, kQVExecErrorChunkStack,
                                                 url.Out()))
                    return false;
                context.Throw(kQVExecErrorChunkNoStack);
                return false;
            }
            // Parts without an outer source, such as *card 3*, start from the default stack. A
            // stack part then replaces it in ResolveObjectParts.
            r_ref.object = QVHost().GetDefaultStack();
            if (r_ref.object == nullptr) {
                context.Throw(kQVExecErrorChunkNoStack);
                return false;
            }
            return true;
        case kQVChunkSourceVariable:
        case kQVChunkSourceExpression: {
            r_done = true;
            // Without the recursion flag the source is not evaluated and the reference stays
            // empty. This also ends chains of references: the inner resolve below passes false, so
            // a text that again names just a variable finds no object and fails with 69.
            if (!recursion) return true;
            QVStringRef text;
            QVExpression* expression = variable_ != nullptr ? variable_ : source_;
            if (!context.EvalExprAsStringRef(expression, kQVExecErrorChunkObjectReference, text))
                return false;
            // The text is read as an object reference on its own, with its own text parts.
            QVChunk* inner = ParseObjectReference(context, text);
            QVObjectRef found;
            bool resolved = inner != nullptr && inner->Resolve(context, found, false, nullptr) &&
                            found.object != nullptr;
            if (!resolved) {
                delete inner;
                // The error takes the text along, so the release has to come after the throw.
                context.Throw(kQVExecErrorChunkObjectReference, text);
                QVValueRelease(text);
                return false;
            }
            QVValueRelease(text);
            r_ref = found;
            // The reference found is made of plain values and does not depend on the inner chunk.
            // That chunk is of use for its text parts alone, so it goes to a caller that asked for
            // them and is deleted otherwise.
            if (r_adopted != nullptr)
                *r_adopted = inner;
            else
                delete inner;
            return true;
        }
        case kQVChunkSourceMe:
            // While the context has a behaviour use, or when the chunk has no handle, "me" is the
            // context's object. Otherwise it is the object of the handle, which is null once that
            // object is deleted and then fails below with 92.
            r_ref.object = context.GetBehaviourUse() != nullptr || me_ == nullptr
                               ? context.GetObject()
                               : me_->Get();
            r_ref.part_id = 0;
            break;
        case kQVChunkSourceThisMe:
            // Here the handle wins even while the context has a behaviour use, so this source and
            // the one above can name different objects in the same handler.
            r_ref.object = me_ != nullptr ? me_->Get() : context.GetObject();
            r_ref.part_id = 0;
            break;
        case kQVChunkSourceOwner: {
            // An owner chunk keeps the chunk it asks about as its source, hence the cast. It is
            // resolved with recursion on, so the owner of an object whose reference sits in a
            // variable can be found too.
            auto inner = static_cast<QVChunk*>(source_);
            QVObjectRef owned;
            if (!inner->Resolve(context, owned, true, nullptr)) return false;
            if (owned.object == nullptr) {
                context.Throw(kQVExecErrorChunkObjectReference);
                return false;
            }
            if (!QVHost().ResolveOwner(context, owned, r_ref)) return false;
            break;
        }
        case kQVChunkSourceTarget:
            // Clearing the reference sends a missing target into the null check below, which
            // reports it with 92.
            if (!QVHost().GetTarget(r_ref.object, r_ref.part_id)) r_ref = QVObjectRef{};
            break;
        default:
            // The engine's special objects: the stacks, the selected object, the menu object,
            // the templates and the objects of the text functions.
            if (!QVHost().ResolveSpecial(context, source_kind_, function_id_, r_ref)) return false;
            break;
    }
    // The sources that arrive here each stand for one particular object, so finding none is an
    // error, unlike in the parts and variable cases, which have returned above.
    if (r_ref.object == nullptr) {
        context.Throw(kQVExecErrorChunkNoSpecialObject);
        return false;
    }
    return true;
}

namespace {

// The any-control kind is the lower bound and is itself left out. Resolve asks this to decide
// whether the object needs a card beside it.
bool IsControlKind(uint32_t kind) {
    return kind > kQVObjectKindAnyControl && kind <= kQVObjectKindField;
}

// The card a control is meant on: the card of the part id, else its stack's current card.
QVObject* CardOf(QVObject* object, uint32_t part_id) {
    // A control without a stack gives null, which Resolve turns into a reference that names
    // nothing.
    QVObject* stack = QVHost().GetStack(object);
    if (stack == nullptr) return nullptr;
    return part_id == 0 ? QVHost().GetCurrentCard(stack) : QVHost().FindCardById(stack, part_id);
}

// What a part names an object by: nothing for an ordinal, the id (also as text) for form 27,
// else its text.
struct PartKey {
    QVAutoStringRef text;
    uint32_t id = 0;
};

bool EvalPartKey(QVExecContext& context, const QVChunkPart& part, uint32_t code, PartKey& r_key) {
    // An id is kept twice: as a number for the stack lookups and as decimal text, 1003 becoming
    // "1003", for the lookups that take text. For an ordinal the key stays untouched with a null
    // text and the lookup goes by the form, so whoever reads the text has to allow for null.
    if (part.form == kQVChunkFormById) {
        if (!context.EvalExprAsNonEmptyUInt(part.start, code, r_key.id)) return false;
        if (QVStringFormat(r_key.text.Out(), "%u", r_key.id)) return true;
        context.Throw(code);
        return false;
    }
    if (part.form != kQVChunkFormByExpression || part.start == nullptr) return true;
    return context.EvalExprAsStringRef(part.start, code, r_key.text.Out());
}

// The stack a stack part names from the stack: the outermost part any stack, the next one a
// substack of that stack.
bool FindStackPart(QVExecContext& context, const QVChunkPart& part, bool outermost,
                   QVObject*& x_stack) {
    // *This stack* keeps the stack passed in. An ordinal such as *first* is refused with 72, since
    // stacks are found here by id or by text alone.
    if (part.form == kQVChunkFormThis) return true;
    if (part.form != kQVChunkFormById && part.form != kQVChunkFormByExpression) {
        context.Throw(kQVExecErrorChunkStack);
        return false;
    }
    PartKey key;
    if (!EvalPartKey(context, part, kQVExecErrorChunkStack, key)) return false;
    QVObject* found;
    if (part.form == kQVChunkFormById) {
        found = outermost ? QVHost().FindStackById(x_stack, key.id)
                          : QVHost().FindSubstackById(x_stack, key.id);
    } else if (outermost && QVInterfaceTextIsStackFile(key.text)) {
        // Stack data rather than a name: it loads as a new stack.
        found = QVHost().LoadStackFromText(key.text);
    } else if (outermost) {
        QVAutoNameRef name;
        if (!QVNameCreate(key.text, name.Out())) {
            context.Throw(kQVExecErrorChunkStack);
            return false;
        }
        found = QVHost().FindStackByName(x_stack, name);
    } else {
        found = QVHost().FindSubstack(x_stack, key.text);
    }
    // The caller's stack is written after this check, so a stack that is not found leaves it as it
    // was.
    if (found == nullptr) {
        context.Throw(kQVExecErrorChunkNoStack);
        return false;
    }
    x_stack = found;
    return true;
}

// A group or control part inside the card or group found so far; with the stack fallback a
// control asked by id that the card does not show may be any control of the stack.
bool FindChildPart(QVExecContext& context, const QVChunkPart& part, bool is_group,
                   bool stack_fallback, QVObject* stack, QVObjectRef& x_ref) {
    // Replaces the object in the reference by the child found, so that calling this part after
    // part walks inwards. The card in part_id is kept on the way, and a control inside a group
    // still has the card it was reached on.
    uint32_t not_found = is_group ? kQVExecErrorChunkNoGroup : kQVExecErrorChunkNoControl;
    if (part.kind == kQVChunkKindMenu) {
        // A menu is a button of the menubar group in use.
        QVObject* menubar = QVHost().Menubar();
        if (menubar == nullptr) {
            context.Throw(kQVExecErrorChunkNoGroup);
            return false;
        }
        PartKey key;
        if (!EvalPartKey(context, part, kQVExecErrorChunkObjectReference, key)) return false;
        QVObject* menu = QVHost().FindGroupChild(menubar, kQVChunkKindButton, part.form, key.text);
        if (menu == nullptr) {
            context.Throw(kQVExecErrorChunkNoControl);
            return false;
        }
        // The container found so far plays no role for a menu, and neither does its card: the
        // reference starts anew with part id 0.
        x_ref = QVObjectRef{menu, 0};
        return true;
    }
    // Children are looked up in cards and groups. In any other container a group part fails with
    // 87 and a control part with 94.
    uint32_t container = QVHost().GetKind(x_ref.object);
    if (container != kQVObjectKindCard && container != kQVObjectKindGroup) {
        context.Throw(is_group ? not_found : kQVExecErrorChunkNoText);
        return false;
    }
    PartKey key;
    if (!EvalPartKey(context, part,
                     is_group ? kQVExecErrorChunkBackground : kQVExecErrorChunkObjectReference,
                     key))
        return false;
    QVObject* child =
        QVHost().FindChild(x_ref.object, part.kind, part.outer_kind, part.form, key.text);
    // The fallback serves ids looked up directly on a card, not inside a group. What it finds is
    // not on that card, so the card's id is dropped and 0, the current card, takes its place.
    if (child == nullptr && stack_fallback && container == kQVObjectKindCard &&
        part.form == kQVChunkFormById) {
        child = QVHost().FindControlById(stack, part.kind, key.id, true);
        if (child != nullptr) x_ref.part_id = 0;
    }
    if (child == nullptr) {
        context.Throw(not_found);
        return false;
    }
    x_ref.object = child;
    return true;
}

}  // namespace

bool QVChunk::ResolveObjectParts(QVExecContext& context, QVObjectRef& x_ref) {
    // Works from the outside in: stacks, then a clip or a background, then the card, the groups
    // and the controls. Later steps look inside what earlier ones left in the reference, so their
    // order cannot change. The stack is that of the starting object until a stack part names
    // another.
    QVObject* stack = QVHost().GetStack(x_ref.object);
    if (stack == nullptr) {
        context.Throw(kQVExecErrorChunkNoStack);
        return false;
    }
    // Stack parts: a stack, then a substack of it.
    if (Lists().stacks != nullptr) {
        if (!FindStackPart(context, *Lists().stacks, true, stack)) return false;
        if (Lists().stacks->next != nullptr &&
            !FindStackPart(context, *Lists().stacks->next, false, stack))
            return false;
        // Naming a stack drops the object and card found before, so the remaining parts start from
        // the stack itself.
        x_ref = QVObjectRef{stack, 0};
    }
    // A clip ends the lookup.
    if (Lists().objects != nullptr && (Lists().objects->kind == kQVChunkKindAudioClip ||
                                       Lists().objects->kind == kQVChunkKindVideoClip)) {
        // Clips are looked up in the stack, so background, card and group parts are not consulted
        // and the reference carries no card.
        PartKey key;
        if (!EvalPartKey(context, *Lists().objects, kQVExecErrorChunkObjectReference, key))
            return false;
        QVObject* clip =
            QVHost().FindClip(stack, Lists().objects->kind, Lists().objects->form, key.text);
        // A clip named by text that the stack does not have may still be one that is playing, so
        // that is asked before 89 is thrown.
        if (clip == nullptr && Lists().objects->form == kQVChunkFormByExpression)
            clip = QVHost().PlayingClip(Lists().objects->kind, key.text);
        if (clip == nullptr) {
            context.Throw(kQVExecErrorChunkNoControl);
            return false;
        }
        x_ref = QVObjectRef{clip, 0};
        return true;
    }
    // A background, or with a card part the background the card must show.
    QVObject* background = nullptr;
    if (Lists().background != nullptr) {
        PartKey key;
        if (!EvalPartKey(context, *Lists().background, kQVExecErrorChunkBackground, key))
            return false;
        background = QVHost().FindBackground(stack, Lists().background->form, key.text);
        if (Lists().card == nullptr) {
            if (background == nullptr) {
                context.Throw(kQVExecErrorChunkNoGroup);
                return false;
            }
            x_ref = QVObjectRef{background, 0};
        }
    }
    // Read after the stack and background steps, since either may have put another object into the
    // reference.
    uint32_t kind = QVHost().GetKind(x_ref.object);
    QVObject* card = nullptr;
    if (Lists().card != nullptr) {
        // A group found so far is the background the card must show.
        if (background == nullptr && kind == kQVObjectKindGroup) background = x_ref.object;
        if (Lists().card->form == kQVChunkFormRecent) {
            card = QVHost().RecentCard(stack);
        } else {
            PartKey key;
            // EvalPartKey leaves the text null when the part has no expression, so it is tested
            // before the comparison with "window". That comparison ignores case, so "Window"
            // matches as well.
            if (!EvalPartKey(context, *Lists().card, kQVExecErrorChunkCard, key)) return false;
            // The card named "window" is the one the stack shows.
            if (Lists().card->form == kQVChunkFormByExpression && key.text.Get() != nullptr &&
                QVStringIsEqualToCString(key.text, "window", kQVStringCompareCaseless))
                card = QVHost().GetCurrentCard(stack);
            else
                card = QVHost().FindCard(stack, Lists().card->form, key.text,
                                         (flags_ & kQVChunkFlagMarked) != 0, background);
        }
    } else if (Lists().groups != nullptr || Lists().objects != nullptr) {
        // Without a card part the children are looked up in the card or group at hand, so this
        // variable can hold a group. From an object of another kind, such as the stack, the search
        // goes to the current card.
        card = kind == kQVObjectKindCard || kind == kQVObjectKindGroup
                   ? x_ref.object
                   : QVHost().GetCurrentCard(stack);
    }
    if (Lists().card != nullptr || Lists().groups != nullptr || Lists().objects != nullptr) {
        if (card == nullptr) {
            context.Throw(kQVExecErrorChunkNoCard);
            return false;
        }
        x_ref.object = card;
        // The card's id is recorded for a real card alone; for a group the part id found earlier
        // stays.
        if (QVHost().GetKind(card) == kQVObjectKindCard) x_ref.part_id = QVHost().GetId(card);
    }
    // Groups, then controls, outermost first.
    for (const QVChunkPart* part = Lists().groups; part != nullptr; part = part->next)
        if (!FindChildPart(context, *part, true, true, stack, x_ref)) return false;
    // Controls may fall back to the whole stack just when no card was named. With a card part, an
    // id that this card lacks has to fail with 89 instead of finding a control elsewhere in the
    // stack.
    for (const QVChunkPart* part = Lists().objects; part != nullptr; part = part->next)
        if (!FindChildPart(context, *part, false, Lists().card == nullptr, stack, x_ref))
            return false;
    return true;
}

bool QVChunk::Resolve(QVExecContext& context, QVObjectRef& r_ref, bool recursion,
                      QVChunk** r_adopted) {
    // Both outputs are cleared first, so a caller can delete the adopted chunk without asking
    // whether there is one.
    r_ref = QVObjectRef{};
    if (r_adopted != nullptr) *r_adopted = nullptr;
    bool done;
    if (!ResolveSpecial(context, r_ref, recursion, r_adopted, done)) {
        r_ref = QVObjectRef{};
        return false;
    }
    // A done answer can be true without an object, so callers have to test the object as well as
    // the result.
    if (done) return !context.HasError();
    // A control is meant on a card: the part's, else the current card of its stack.
    if (IsControlKind(QVHost().GetKind(r_ref.object))) {
        QVObject* card = CardOf(r_ref.object, r_ref.part_id);
        // The part id becomes the id of an actual card: a control that came with 0 gets the id of
        // its stack's current card. A control for which no card is found becomes an empty
        // reference, not an error.
        r_ref = card != nullptr ? QVObjectRef{r_ref.object, QVHost().GetId(card)} : QVObjectRef{};
        return !context.HasError();
    }
    if (HasObjectPart() && !ResolveObjectParts(context, r_ref)) {
        r_ref = QVObjectRef{};
        return false;
    }
    if (context.HasError()) {
        r_ref = QVObjectRef{};
        return false;
    }
    return true;
}

bool QVChunk::GetObjectRef(QVExecContext& context, QVObjectRef& r_ref, bool recursion) {
    // Unlike in Resolve, naming no object is a failure here, with the status at error but no code
    // recorded. A caller that wants a code has to throw one.
    if (!Resolve(context, r_ref, recursion, nullptr)) return false;
    if (r_ref.object != nullptr) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool QVChunk::GetObjectAndPartId(QVExecContext& context, QVObject*& r_object, uint32_t& r_part_id,
                                 bool recursion) {
    QVObjectRef ref;
    bool ok = GetObjectRef(context, ref, recursion);
    r_object = ref.object;
    r_part_id = ref.part_id;
    return ok;
}

bool QVChunk::GetObjectQuietly(QVExecContext& context, QVObject*& r_object, uint32_t& r_part_id,
                               bool recursion) {
    QVObjectRef ref;
    bool ok = Resolve(context, ref, recursion, nullptr) && ref.object != nullptr;
    // The status goes back to normal whatever it was, so an error pending before the call would be
    // lost as well. Call this with a normal status.
    context.SetStatus(kQVExecStatusNormal);
    r_object = ref.object;
    r_part_id = ref.part_id;
    return ok;
}

// ---- Marking text parts -----------------------------------------------------------------------

namespace {

// Extends the cache's marks until mark `wanted` is known or the last chunk lies before the
// next mark. False only when the search fails.
bool ExtendMarks(QVChunkPartCache& cache, uint32_t start, uint32_t end, uint32_t wanted) {
    // Mark k is the offset of chunk 32k, with mark 0 at the start of the range. A pass of the loop
    // skips 32 chunks from the last mark, so reaching mark 3 from mark 0 takes three searches, and
    // later calls reuse the result.
    if (cache.mark_count == 0) cache.AddMark(start);
    while (cache.mark_count != 0 && cache.mark_count <= wanted && !cache.marks_complete) {
        uint32_t from = cache.marks[cache.mark_count - 1];
        QVRange region;
        if (!QVStringForwardDelimitedRegion(cache.text, QVRange{from, end - from}, cache.delimiter,
                                            QVRange{kQVChunkMarkStride, 1},
                                            QVStringCompareOption(cache.option), region))
            return false;
        // An empty region at the end says that no chunk lies that far on. Remembering this keeps
        // later calls from running the same search again.
        if (region.offset >= end && region.length == 0) {
            cache.marks_complete = true;
        } else {
            uint32_t count = cache.mark_count;
            cache.AddMark(region.offset);
            // AddMark drops a mark it has no memory for. Without this exit the loop would search
            // for that mark forever.
            if (cache.mark_count == count) break;
        }
    }
    return true;
}

// The part's cache at its first walk, out of the walk's way.
[[gnu::noinline]] QVChunkPartCache* MakeCache(const QVChunkPart& part) {
    // The member is mutable, so a const part can gain its cache while it is evaluated. It stays
    // null when memory runs out, and the caller then marks without one.
    part.cache = new (std::nothrow) QVChunkPartCache;
    return part.cache;
}

// Lines and items with bounds of 0 or more, walking on from where the part found its chunk
// the last time, or from the nearest mark, when the text is the same.
bool MarkDelimitedRangeFromCache(QVExecContext& context, const QVChunkPart& part, int32_t first,
                                 int32_t last, QVMarkedText& x_mark) {
    auto text = static_cast<QVStringRef>(x_mark.text);
    if (first == 0) first = 1;
    // A mutable string can change behind the same pointer, which would make remembered offsets
    // wrong, so it is marked from the start every time. Null text, data and bounds in the wrong
    // order take the same way out.
    if (text == nullptr || IsData(x_mark.text) || QVStringIsMutable(text) || last < first)
        return context.MarkDelimitedRange(part.kind, first, last, x_mark);
    uint32_t length = QVStringGetLength(text);
    // The finish may lie past the text, so both ends are cut to it; otherwise end - start could
    // wrap around.
    uint32_t end = x_mark.finish < length ? x_mark.finish : length;
    uint32_t start = x_mark.start < end ? x_mark.start : end;
    QVRange range{start, end - start};
    QVStringRef delimiter =
        part.kind == kQVChunkKindLine ? context.GetLineDelimiter() : context.GetItemDelimiter();
    uint32_t option = context.GetCompareOptions();
    uint32_t skip = uint32_t(first - 1), count = uint32_t(last - first) + 1;
    QVChunkPartCache* made = part.cache;
    // Without memory for it the walk starts from the beginning.
    if (made == nullptr && (made = MakeCache(part)) == nullptr)
        return context.MarkDelimitedRange(part.kind, first, last, x_mark);
    QVChunkPartCache& cache = *made;
    if (!cache.Holds(text, delimiter, option, range)) cache.Reset(text, delimiter, option, range);
    uint32_t from_index = 0, from_offset = start;
    if (cache.found && cache.index <= skip) {
        from_index = cache.index;
        from_offset = cache.offset;
        if (cache.next_known && cache.index < skip) {
            from_index = cache.index + 1;
            from_offset = cache.next_offset;
        }
    }
    if (skip - from_index >= kQVChunkMarkStride) {
        if (!ExtendMarks(cache, start, end, skip / kQVChunkMarkStride)) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        if (cache.mark_count != 0) {
            uint32_t mark = skip / kQVChunkMarkStride;
            // There are fewer marks than wanted when the text ends early or a mark could not be
            // stored. The last one is still a valid starting point, and it is taken when it lies
            // further on than the remembered chunk.
            if (mark >= cache.mark_count) mark = cache.mark_count - 1;
            if (mark * kQVChunkMarkStride > from_index) {
                from_index = mark * kQVChunkMarkStride;
                from_offset = cache.marks[mark];
            }
        }
    }
    QVRange region;
    if (!QVStringForwardDelimitedRegion(text, QVRange{from_offset, end - from_offset}, delimiter,
                                        QVRange{skip - from_index, count},
                                        QVStringCompareOption(option), region)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    x_mark.start = region.offset;
    x_mark.finish = region.offset + region.length;
    // A chunk that exists starts where it was found; past the last one nothing is kept.
    if (region.offset < end || region.length != 0) {
        cache.index = skip;
        cache.offset = region.offset;
        cache.found = true;
        // A single chunk that ends at its delimiter has the next one start just past it.
        uint32_t region_end = region.offset + region.length;
        // Stepping one unit past the end is right for a delimiter of one byte alone. A range of
        // several chunks would put the next one at a number other than index + 1, and a chunk that
        // reaches the end has no delimiter to step over.
        cache.next_known = cache.byte_delimited && count == 1 && region_end < end;
        cache.next_offset = region_end + 1;
    }
    return true;
}

// The marked text with the value put into, before or after the marked part; consumes the value.
bool EditMarkedText(QVExecContext& context, QVExecValue& x_value, uint32_t preposition,
                    const QVMarkedText& mark, QVStringRef& r_edited) {
    QVAutoStringRef addition, edited;
    if (!context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &addition.Out()))
        return false;
    // With the mark 1 to 2 in "abc", after inserts at 2, before inserts at 1 and into replaces the
    // "b". A finish before the start is raised to the start, so the length cannot wrap.
    uint32_t start = mark.start, finish = std::max(mark.start, mark.finish);
    QVRange range = preposition == kAfterId    ? QVRange{finish, 0}
                    : preposition == kBeforeId ? QVRange{start, 0}
                                               : QVRange{start, finish - start};
    // The edit is made in a mutable copy, so other holders of the marked text do not see it
    // change. A mark without text, or with data, fails without a code, and the callers add the put
    // error.
    if (mark.text == nullptr || IsData(mark.text) ||
        !QVStringMutableCopy(static_cast<QVStringRef>(mark.text), edited.Out()) ||
        !QVStringReplace(edited, range, addition))
        return false;
    r_edited = edited.Take();
    return true;
}

}  // namespace

bool QVExecContext::MarkTextChunkForEval(const QVChunkPart& part, QVMarkedText& x_mark) {
    // Narrows the mark to one chunk for reading. Reading adds no delimiters and takes none along,
    // hence the false flags passed on below.
    uint32_t kind = part.kind;
    int32_t first, last;
    switch (part.form) {
        case kQVChunkFormByExpression:
        case kQVChunkFormRange:
            if (!EvalExprAsInt(part.start, kQVExecErrorChunkStart, first)) return false;
            last = first;
            if (part.form == kQVChunkFormRange &&
                !EvalExprAsInt(part.end, kQVExecErrorChunkEnd, last))
                return false;
            break;
        case kQVChunkFormLast:
            // -1 counts from the end, so the last chunk needs no count beforehand.
            first = last = -1;
            break;
        case kQVChunkFormMiddle:
        case kQVChunkFormAny:
            // Which chunk *middle* or *any* means depends on how many there are, so these cannot
            // be turned into a fixed number here.
            return MarkTextChunkByOrdinal(kind, part.form, false, false, false, x_mark);
        default:
            if (part.form >= kQVChunkFormFirst && part.form <= kQVChunkFormTenth) {
                // Forms 11 to 20 stand for first to tenth: form 13 gives 13 - 11 + 1 = 3.
                first = last = int32_t(part.form - kQVChunkFormFirst + 1);
                break;
            }
            Throw(kQVExecErrorChunkBadOrdinal);
            return false;
    }
    // The cache walks forward from known places, so bounds that count from the end go to the
    // general marking, as do the kinds other than line and item.
    if ((kind == kQVChunkKindLine || kind == kQVChunkKindItem) && first >= 0 && last >= 0)
        return MarkDelimitedRangeFromCache(*this, part, first, last, x_mark);
    return MarkTextChunkByRange(kind, first, last, false, false, false, x_mark);
}

bool QVChunk::MarkWithPartsForEval(QVExecContext& context, const QVChunkTextParts& parts,
                                   QVMarkedText& x_mark) {
    for (const QVChunkPart* part : parts.parts) {
        if (part == nullptr) continue;
        // Marking evaluates script expressions, which can leave an error in the context, so the
        // status is asked as well as the result.
        if (!context.MarkTextChunkForEval(*part, x_mark) || context.HasError()) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    return true;
}

bool QVChunk::MarkWithParts(QVExecContext& context, const QVChunkTextParts& parts,
                            bool add_delimiters, bool take_delimiter, QVMarkedText& x_mark) {
    // Carries the decision of the last delimited part on to a token or character part inside it.
    bool enclosing_take = false;
    for (uint32_t i = 0; i < kQVChunkTextKindCount; ++i) {
        const QVChunkPart* part = parts.parts[i];
        if (part == nullptr) continue;
        uint32_t kind = kQVChunkFirstTextKind + i;
        bool more_follows = false, inner_text = false;
        for (uint32_t j = i + 1; j < kQVChunkTextKindCount; ++j) {
            if (parts.parts[j] == nullptr) continue;
            more_follows = true;
            if (kQVChunkFirstTextKind + j != kQVChunkKindToken) inner_text = true;
        }
        // Only the innermost delimited part gives up its delimiter; tokens and characters
        // inside it follow it.
        bool take;
        if (IsTextKindTakingDelimiter(kind)) {
            take = take_delimiter && !inner_text;
            enclosing_take = take;
        } else {
            take = enclosing_take;
        }
        bool ok;
        if (part->form == kQVChunkFormByExpression || part->form == kQVChunkFormRange) {
            int32_t first, last;
            if (!context.EvalExprAsInt(part->start, kQVExecErrorChunkStart, first)) return false;
            last = first;
            if (part->form == kQVChunkFormRange &&
                !context.EvalExprAsInt(part->end, kQVExecErrorChunkEnd, last))
                return false;
            // more_follows tells the marking that a finer part will narrow this range further.
            ok = context.MarkTextChunkByRange(kind, first, last, add_delimiters, take, more_follows,
                                              x_mark);
        } else {
            ok = context.MarkTextChunkByOrdinal(kind, part->form, add_delimiters, take,
                                                more_follows, x_mark);
        }
        if (!ok || context.HasError()) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    return true;
}

bool QVChunk::MarkTextParts(QVExecContext& context, bool add_delimiters, bool take_delimiter,
                            QVMarkedText& x_mark) {
    return MarkWithParts(context, GetTextParts(), add_delimiters, take_delimiter, x_mark);
}

bool QVChunk::MarkTextPartsForEval(QVExecContext& context, QVMarkedText& x_mark) {
    return MarkWithPartsForEval(context, GetTextParts(), x_mark);
}

bool QVChunk::MarkVariableText(QVExecContext& context, bool take_delimiter, bool add_delimiters,
                               QVVariableChunk& r_chunk) {
    r_chunk.variable = variable_;
    r_chunk.kind = GetInnermostTextKind();
    r_chunk.mark.Reset();
    QVChunkTextParts parts = GetTextParts();
    // Without text parts the variable is meant as a whole: the kind is 0, the mark has no text and
    // the variable is not read.
    if (!parts.Any()) return true;
    // Bytes alone read the data; bytes inside other parts are taken from their text.
    bool bytes_only = parts.InnermostKind() == kQVChunkKindByte;
    // The loop stops short of the last slot, which is byte, so a part in any earlier slot means
    // that the variable has to be read as text.
    for (uint32_t i = 0; i + 1 < kQVChunkTextKindCount; ++i)
        if (parts.parts[i] != nullptr) bytes_only = false;
    if (!context.FetchVariableText(variable_, bytes_only, r_chunk.mark) ||
        !MarkWithParts(context, parts, add_delimiters, take_delimiter, r_chunk.mark)) {
        context.Throw(kQVExecErrorChunkMark);
        return false;
    }
    return true;
}

QVChunkTextParts QVChunk::GetTextPartsWith(const QVChunk* adopted) const {
    QVChunkTextParts parts = GetTextParts();
    // The adopted parts win over the node's parts of the same kind and leave the others: a line
    // part from the reference replaces the node's line but keeps its word. The array borrows its
    // parts, so the adopted chunk has to live until marking is done.
    if (adopted != nullptr)
        for (const QVChunkPart* part = adopted->texts_; part != nullptr; part = part->next)
            parts.parts[part->kind - kQVChunkFirstTextKind] = part;
    return parts;
}

namespace {

// The line part of parts holding a line by number or a range of lines and nothing else.
const QVChunkPart* OnlyLinePart(const QVChunkTextParts& parts) {
    // MarkFieldLines needs numbers from the start and end expressions, so a line named by an
    // ordinal goes through the whole text instead.
    const QVChunkPart* line = parts.parts[kQVChunkKindLine - kQVChunkFirstTextKind];
    if (line == nullptr ||
        (line->form != kQVChunkFormByExpression && line->form != kQVChunkFormRange))
        return nullptr;
    for (const QVChunkPart* part : parts.parts)
        if (part != nullptr && part != line) return nullptr;
    return line;
}

// A field's paragraphs can stand for lines only while the line delimiter is a single line feed.
// With another delimiter the lines have to be searched for in the text.
bool IsLineFeed(QVStringRef delimiter) {
    return delimiter != nullptr && QVStringGetLength(delimiter) == 1 &&
           QVStringGetCharAtIndex(delimiter, 0) == u'\n';
}

// Lines of a field marked from its paragraphs, leaving the mark without text; a chunk the
// field cannot find that way (lines from the end, none, or past the end with its padding)
// is marked in the whole text as any other.
bool MarkFieldLines(QVExecContext& context, const QVObjectRef& ref, const QVChunkPart& part,
                    bool add_delimiters, bool take_delimiter, QVMarkedText& r_mark) {
    int32_t first, last;
    // The bounds are evaluated once, before a way is chosen, and the fallback uses the same
    // numbers. Evaluating them again there would run a function called in them twice.
    if (!context.EvalExprAsInt(part.start, kQVExecErrorChunkStart, first)) return false;
    last = first;
    if (part.form == kQVChunkFormRange &&
        !context.EvalExprAsInt(part.end, kQVExecErrorChunkEnd, last))
        return false;
    uint32_t start, end;
    if (!take_delimiter && first >= 1 && last >= first &&
        QVHost().FindFieldLines(ref.object, ref.part_id, uint32_t(first), uint32_t(last), start,
                                end)) {
        // After the reset the mark has no text and added is 0, so PutIntoFieldChunk sees that
        // there are no delimiters to insert first.
        r_mark.Reset();
        r_mark.start = start;
        r_mark.finish = end;
        return true;
    }
    if (!GetObjectText(context, ref, r_mark)) return false;
    if (!context.MarkTextChunkByRange(kQVChunkKindLine, first, last, add_delimiters, take_delimiter,
                                      false, r_mark) ||
        context.HasError()) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return true;
}

}  // namespace

bool QVChunk::MarkObjectText(QVExecContext& context, bool take_delimiter, bool add_delimiters,
                             QVObjectChunk& r_chunk, bool text_unneeded) {
    r_chunk.mark.Reset();
    QVObjectRef ref;
    QVChunk* adopted = nullptr;
    if (!Resolve(context, ref, true, &adopted)) return false;
    if (ref.object == nullptr) {
        context.Throw(kQVExecErrorChunkNoObject);
        return false;
    }
    r_chunk.object = ref.object;
    r_chunk.part_id = ref.part_id;
    // The text parts of this run: the node's own, with those of an object reference read
    // from a variable in their place. Nothing of that reference stays in the node.
    QVChunkTextParts parts = GetTextPartsWith(adopted);
    bool ok = true;
    // The kind is char here even without text parts, since kind 0 would make the callers act on
    // the whole object instead of the function's range.
    if (source_kind_ == kQVChunkSourceTextFunction && IsTextValueFunction(function_id_)) {
        // The function's own range of the field's text, the parts inside it.
        r_chunk.kind = kQVChunkKindChar;
        ok = MarkFunctionRange(context, ref, function_id_, r_chunk.mark) &&
             (!parts.Any() ||
              MarkWithParts(context, parts, add_delimiters, take_delimiter, r_chunk.mark));
        if (!ok && !context.HasError()) context.Throw(kQVExecErrorChunkMark);
        delete adopted;
        return ok;
    }
    if (!parts.Any()) {
        // Kind 0 stands for the whole object. Its mark has no text and a finish that means the
        // end, so users have to ask for the kind before they read the mark.
        r_chunk.kind = 0;
        r_chunk.mark.start = 0;
        r_chunk.mark.finish = kQVMarkToEnd;
    } else {
        r_chunk.kind =
            source_kind_ == kQVChunkSourceTextFunction ? kQVChunkKindChar : parts.InnermostKind();
        // The way through the paragraphs yields a range without its text, so it is open just to
        // callers that passed text_unneeded, for a field, with nothing but a line part to mark.
        const QVChunkPart* lines = text_unneeded && source_kind_ != kQVChunkSourceTextFunction
                                       ? OnlyLinePart(parts)
                                       : nullptr;
        if (lines != nullptr && QVHost().GetKind(ref.object) == kQVObjectKindField &&
            IsLineFeed(context.GetLineDelimiter()))
            ok = MarkFieldLines(context, ref, *lines, add_delimiters, take_delimiter, r_chunk.mark);
        else
            ok = GetObjectText(context, ref, r_chunk.mark) &&
                 MarkWithParts(context, parts, add_delimiters, take_delimiter, r_chunk.mark);
        if (!ok) context.Throw(kQVExecErrorChunkMark);
    }
    // This has to follow the marking, since the parts may point into the adopted chunk. The
    // function branch above deletes it on its own way out.
    delete adopted;
    return ok;
}

bool QVChunk::MarkUrlText(QVExecContext& context, bool take_delimiter, bool add_delimiters,
                          uint32_t preposition, QVUrlChunk& r_chunk) {
    r_chunk.mark.Reset();
    r_chunk.kind = GetInnermostTextKind();
    if (Lists().url == nullptr ||
        !context.EvalExprAsStringRef(Lists().url->start, kQVExecErrorChunkCount, r_chunk.url))
        return false;
    QVChunkTextParts parts = GetTextParts();
    // A put into the whole url needs none of the old content, so nothing is fetched and the mark
    // stays without text.
    if (preposition == kIntoId && !parts.Any()) return true;
    QVValueRef content;
    if (!GetUrlText(context, r_chunk.url, content, kQVExecErrorChunkMark)) return false;
    QVStringRef text;
    bool converted = context.ConvertToString(content, text);
    // The converted text is a value of its own, so the content can go before the result is
    // checked, which covers both outcomes.
    QVValueRelease(content);
    if (!converted) {
        context.Throw(kQVExecErrorChunkMark);
        return false;
    }
    r_chunk.mark.SetText(text);
    r_chunk.mark.finish = QVStringGetLength(static_cast<QVStringRef>(text));
    // The mark retained the text in SetText, so the reference that came from the conversion is
    // given back.
    QVValueRelease(text);
    if (!MarkWithParts(context, parts, add_delimiters, take_delimiter, r_chunk.mark)) {
        context.Throw(kQVExecErrorChunkMark);
        return false;
    }
    return true;
}

// ---- Evaluating -------------------------------------------------------------------------------

bool QVChunk::EvalBase(QVExecContext& context, QVExecValue& r_base, bool& r_has_base) {
    // The variable comes first, then the url and the objects, for a chunk without a source
    // expression or with url or object parts; otherwise the owner or the source expression gives
    // the base. The value is emptied at once because the callers release it after a failure.
    r_base = QVExecValueEmpty();
    r_has_base = false;
    if (source_ == nullptr || Lists().url != nullptr || HasObjectPart()) {
        if (variable_ != nullptr) {
            if (!context.EvalExpr(variable_, kQVExecErrorChunkVariable, r_base)) return false;
            r_has_base = true;
            return true;
        }
        // The content is fetched before the object is resolved and is owned from then on, so each
        // way out below either releases it or hands it to the base value.
        QVValueRef url_text = nullptr;
        if (Lists().url != nullptr) {
            QVStringRef url;
            if (!context.EvalExprAsStringRef(Lists().url->start, kQVExecErrorChunkVariable, url))
                return false;
            bool fetched = GetUrlText(context, url, url_text, kQVExecErrorChunkVariable);
            QVValueRelease(url);
            if (!fetched) return false;
        }
        QVObjectRef ref;
        if (!Resolve(context, ref, true, nullptr)) {
            if (url_text != nullptr) QVValueRelease(url_text);
            return false;
        }
        if (ref.object != nullptr) {
            if (url_text != nullptr) QVValueRelease(url_text);
            if (source_kind_ == kQVChunkSourceTextFunction && IsTextValueFunction(function_id_)) {
                QVMarkedText range;
                if (!MarkFunctionRange(context, ref, function_id_, range)) return false;
                QVAutoStringRef part;
                // The substring needs no further bounds check, because MarkFunctionRange has
                // already cut the range to the text.
                if (!QVStringCopySubstring(static_cast<QVStringRef>(range.text),
                                           QVRange{range.start, range.finish - range.start},
                                           part.Out())) {
                    context.Throw(kQVExecErrorNoMemory);
                    return false;
                }
                // The local reference ends with this scope, so the value is given a reference of
                // its own.
                QVExecValueAdoptValueRef(r_base, QVValueRetain(part.Get()));
                r_has_base = true;
                return true;
            }
            QVMarkedText mark;
            if (!GetObjectText(context, ref, mark)) return false;
            QVExecValueAdoptValueRef(r_base, QVValueRetain(mark.text));
            r_has_base = true;
            return true;
        }
        // No object was found, so the content itself is the base, unless a control part was to be
        // looked up; that ends in 77 below.
        if (url_text != nullptr && Lists().objects == nullptr) {
            QVExecValueAdoptValueRef(r_base, url_text);
            r_has_base = true;
            return true;
        }
        if (url_text != nullptr) QVValueRelease(url_text);
        context.Throw(kQVExecErrorChunkNoObject);
        return false;
    }
    if (source_kind_ == kQVChunkSourceOwner) {
        QVObjectRef ref;
        if (!static_cast<QVChunk*>(source_)->Resolve(context, ref, true, nullptr)) return false;
        if (ref.object == nullptr) {
            context.Throw(kQVExecErrorChunkObjectReference);
            return false;
        }
        // The owner as a value is the owner's name.
        if (!QVHost().GetProperty(context, ref.object, ref.part_id, kQVPropertyOwner, kQVEmptyName,
                                  false, r_base))
            return false;
        r_has_base = true;
        return true;
    }
    if (!context.EvalExpr(source_, kQVExecErrorChunkSource, r_base)) return false;
    r_has_base = true;
    return true;
}

bool QVChunk::CopyVariableText(QVExecContext& context, QVStringRef& r_text) {
    // False is no error here: MarkForReading then takes the longer way through EvalBase.
    QVVariableReference* reference;
    if (source_ == nullptr || Lists().url != nullptr || HasObjectPart()) {
        reference = variable_;
    } else {
        // An expression that is a variable named alone.
        if (source_kind_ == kQVChunkSourceOwner) return false;
        // An expression can have a root variable without being that variable, so the two pointers
        // are compared. They are equal only when the source is the variable reference itself.
        reference = source_->GetRootVariable();
        if (static_cast<QVExpression*>(reference) != source_) return false;
    }
    if (reference == nullptr) return false;
    QVVariable* variable = reference->GetWholeVariable(context);
    // A variable marked as an unquoted literal, and one that holds a number or an array, is left
    // to the full evaluation.
    if (variable == nullptr || variable->IsUnquotedLiteral()) return false;
    const QVExecValue& held = variable->GetExecValue();
    return held.kind == kQVExecValueKindStringRef && QVStringCopy(held.stringref_value, r_text);
}

bool QVChunk::MarkForReading(QVExecContext& context, QVMarkedText& r_mark) {
    // Expects a mark that was just made or reset: the start is not written here, so a leftover
    // would shift the first part.
    QVStringRef string = nullptr;
    if (!CopyVariableText(context, string)) {
        QVExecValue base;
        bool has_base;
        if (!EvalBase(context, base, has_base)) {
            QVExecValueRelease(base);
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        if (!has_base) {
            r_mark.SetText(kQVEmptyString);
            return true;
        }
        if (!context.ConvertExecValue(base, kQVExecValueKindStringRef, &string)) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    // The string already belongs to this method and moves into the mark. SetText would retain it a
    // second time, and that reference would leak.
    if (r_mark.text != nullptr) QVValueRelease(r_mark.text);
    r_mark.text = string;
    r_mark.finish = QVStringGetLength(string);
    // The parts held, outermost first, as MarkWithPartsForEval takes them.
    for (const QVChunkPart* part = texts_; part != nullptr; part = part->next) {
        if (!context.MarkTextChunkForEval(*part, r_mark) || context.HasError()) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    return true;
}

bool QVChunk::EvalMarkedText(QVExecContext& context, QVMarkedText& r_mark) {
    // False says that this way does not apply and that nothing was evaluated. True says that it
    // ran, even when the marking failed, so the caller has to look at the status afterwards.
    if (Lists().elements != nullptr || !HasTextPart()) return false;
    r_mark.Reset();
    (void)MarkForReading(context, r_mark);  // a failure leaves the status at error
    return true;
}

bool QVChunk::CopyMarked(QVExecContext& context, const QVMarkedText& mark, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    // The result has the type of the marked text: data for bytes marked in data, a string for
    // everything else. It stays empty when the copy fails.
    if (IsData(mark.text)) {
        QVDataRef data;
        if (!context.CopyMarkedData(mark, data)) return false;
        QVExecValueAdoptValueRef(r_value, data);
    } else {
        QVStringRef string;
        if (!context.CopyMarkedString(mark, string)) return false;
        QVExecValueAdoptValueRef(r_value, string);
    }
    return true;
}

void QVChunk::Eval(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    if (Lists().elements != nullptr) {
        context.Throw(kQVExecErrorChunkNoText);
        return;
    }
    QVMarkedText mark;
    // A part other than byte makes the chunk work on text. A chunk with bytes alone goes on to the
    // data conversion below, so its bytes are not counted in converted characters.
    if (HasTextPart()) {
        // A failed copy leaves the status at error.
        if (MarkForReading(context, mark)) (void)CopyMarked(context, mark, r_value);
        return;
    }
    QVExecValue base;
    bool has_base;
    if (!EvalBase(context, base, has_base)) {
        QVExecValueRelease(base);
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (!has_base) {
        QVExecValueAdoptValueRef(r_value, QVValueRetain(kQVEmptyString));
        return;
    }
    QVChunkTextParts parts = GetTextParts();
    if (!parts.Any()) {
        // The base moves to the result as it is, unconverted, so a number or an array keeps its
        // type and nothing is released here.
        r_value = base;
        return;
    }
    // Bytes alone read the data.
    QVDataRef data;
    if (!context.ConvertExecValue(base, kQVExecValueKindDataRef, &data)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    mark.SetText(data);
    mark.finish = QVDataGetLength(data);
    // The mark holds its own reference since SetText, so the one from the conversion is dropped.
    QVValueRelease(data);
    // A failed copy leaves the status at error.
    if (MarkWithPartsForEval(context, parts, mark)) (void)CopyMarked(context, mark, r_value);
}

// ---- Put --------------------------------------------------------------------------------------

QVVariable* QVChunk::ClearLiteralMarkOfWholeVariable(QVExecContext& context) {
    // As PutValue and the put into a variable find the variable they edit whole.
    if (Lists().elements != nullptr || variable_ == nullptr || HasAnyTextPart() ||
        variable_->HasOneOwnKey())
        return nullptr;
    return variable_->ClearLiteralMarkOfWhole(context);
}

bool QVChunk::PutValue(QVExecContext& context, uint32_t preposition, QVExecValue& x_value,
                       bool as_data) {
    // The caller has given the value away, so a branch that fails before passing it on has to
    // release it. The tests run from the variable to the url to the object, and the first that
    // fits takes the put.
    if (Lists().elements != nullptr) {
        QVExecValueRelease(x_value);
        context.Throw(kQVExecErrorChunkPutNoText);
        return false;
    }
    if (QVVariableReference* whole = GetPutVariable()) {
        QVEngineExecPutExecValueIntoVariable(context, x_value, QVChunkPutMode(preposition), whole);
        return !context.HasError();
    }
    if (variable_ != nullptr) {
        // A variable that still holds its own name is empty to whoever stores into it.
        variable_->ClearLiteralMark();
        QVVariableChunk chunk;
        if (!MarkVariableText(context, false, true, chunk)) {
            QVExecValueRelease(x_value);
            return false;
        }
        context.PutIntoVariableChunk(x_value, preposition, chunk);
        return !context.HasError();
    }
    // A whole url takes a way of its own because MarkUrlText turns the content into text, while
    // PutWholeUrl can join and write data as bytes.
    if (Lists().url != nullptr && !HasObjectPart() && !HasAnyTextPart() &&
        (preposition == kIntoId || preposition == kAfterId || preposition == kBeforeId))
        return PutWholeUrl(context, preposition, x_value);
    if (Lists().url != nullptr && !HasObjectPart()) {
        // The url's whole text is read, the chunk replaced in it, and the text written back.
        QVUrlChunk chunk;
        if (!MarkUrlText(context, false, true, preposition, chunk)) {
            QVExecValueRelease(x_value);
            return false;
        }
        QVAutoStringRef edited;
        if (!EditMarkedText(context, x_value, preposition, chunk.mark, edited.Out()) ||
            !context.PutUrl(chunk.url, edited)) {
            if (!context.HasError()) context.Throw(kQVExecErrorChunkPut);
            return false;
        }
        return true;
    }
    QVObjectChunk chunk;
    // A put into a field needs no more of its text than the range of the chunk.
    if (!MarkObjectText(context, false, true, chunk, true)) {
        QVExecValueRelease(x_value);
        return false;
    }
    // A field gets the change as a replaced range and accepts data. The other objects refuse data
    // with 766, those without text fail with 97, and the rest have their entire text set anew.
    uint32_t kind = QVHost().GetKind(chunk.object);
    if (kind == kQVObjectKindField)
        return context.PutIntoFieldChunk(x_value, preposition, as_data, chunk);
    if (as_data || !HoldsText(kind)) {
        QVExecValueRelease(x_value);
        context.Throw(as_data ? kQVExecErrorChunkPutData : kQVExecErrorChunkPutNoText);
        return false;
    }
    return context.PutIntoObjectText(x_value, preposition, chunk);
}

bool QVExecContext::PutIntoObjectText(QVExecValue& x_value, uint32_t preposition,
                                      QVObjectChunk& x_chunk) {
    auto fail = [&]() {
        if (!HasError()) Throw(kQVExecErrorChunkPut);
        return false;
    };
    // Replacing the whole text needs none of the old one, so the value goes to the object without
    // a read or a conversion here.
    if (x_chunk.kind == 0 && preposition == kIntoId)
        return QVHost().SetProperty(*this, x_chunk.object, x_chunk.part_id, kTextProperty,
                                    kQVEmptyName, false, x_value) ||
               fail();
    QVMarkedText& mark = x_chunk.mark;
    // Before or after the whole object: its whole text.
    if (x_chunk.kind == 0 &&
        !GetObjectText(*this, QVObjectRef{x_chunk.object, x_chunk.part_id}, mark)) {
        QVExecValueRelease(x_value);
        return false;
    }
    QVAutoStringRef edited;
    // For the whole text "ab" the mark is 0 to 2, so after inserts at 2 and before at 0. The
    // object is then given the full edited text, not just the change.
    if (!EditMarkedText(*this, x_value, preposition, mark, edited.Out())) return fail();
    mark.Reset();
    QVExecValue value = QVExecValueEmpty();
    QVExecValueAdoptValueRef(value, edited.Take());
    return QVHost().SetProperty(*this, x_chunk.object, x_chunk.part_id, kTextProperty, kQVEmptyName,
                                false, value) ||
           fail();
}

bool QVExecContext::PutIntoFieldChunk(QVExecValue& x_value, uint32_t preposition, bool as_data,
                                      QVObjectChunk& x_chunk) {
    bool whole = x_chunk.kind == 0;
    if (as_data) {
        // Data that replaces the whole field goes to the field undecoded, through the property
        // meant for it.
        if (whole && preposition == kIntoId)
            return QVHost().SetProperty(*this, x_chunk.object, x_chunk.part_id,
                                        kUnicodeTextProperty, kQVEmptyName, false, x_value) ||
                   FailPut(*this);
        // The data is UTF-16 in host order, put as text; an odd length is none.
        QVAutoDataRef data;
        QVAutoStringRef decoded;
        bool converted = ConvertExecValue(x_value, kQVExecValueKindDataRef, &data.Out()) &&
                         QVDataGetLength(data) % 2 == 0;
        // Four bytes give two code units. They are copied into the string's own buffer instead of
        // being read through a cast pointer, so the data needs no alignment, and memcpy is left
        // out when there are no bytes.
        if (converted) {
            std::u16string units(QVDataGetLength(data) / 2, u'\0');
            if (!units.empty()) std::memcpy(units.data(), QVDataGetBytePtr(data), units.size() * 2);
            converted = QVStringCreateWithChars(units.data(), units.size(), decoded.Out());
        }
        if (!converted) {
            // An odd length raises no error of its own, so the status is put at error here without
            // a code.
            if (!HasError()) status_ = kQVExecStatusError;
            return false;
        }
        QVExecValue value = QVExecValueEmpty();
        QVExecValueAdoptValueRef(value, decoded.Take());
        // The decoded text takes this same method once more with as_data false, so data and text
        // share the range handling below.
        return PutIntoFieldChunk(value, preposition, false, x_chunk);
    }
    if (whole && preposition == kIntoId)
        return QVHost().SetProperty(*this, x_chunk.object, x_chunk.part_id, kTextProperty,
                                    kQVEmptyName, false, x_value) ||
               FailPut(*this);
    QVAutoStringRef addition;
    if (!ConvertExecValue(x_value, kQVExecValueKindStringRef, &addition.Out()))
        return FailPut(*this);
    QVMarkedText& mark = x_chunk.mark;
    // The whole field runs from its start to its end, whatever its length.
    int32_t start = whole ? 0 : int32_t(mark.start);
    // After a whole field both ends are 2147483647, the value that stands for the end of the text;
    // before it both are 0.
    int32_t finish = whole ? int32_t(kQVMarkToEnd) : int32_t(mark.finish);
    // An end before the start is an empty range at the end.
    if (preposition == kAfterId || (preposition == kIntoId && finish < start))
        start = finish;
    else if (preposition == kBeforeId)
        finish = start;
    // Line or item delimiters the mark added to reach the chunk go in first, where the text
    // ended.
    if (!whole && mark.added != 0 && mark.text != nullptr && !IsData(mark.text)) {
        uint32_t at = mark.start >= mark.added ? mark.start - mark.added : 0;
        QVAutoStringRef pad;
        if (!QVStringCopySubstring(static_cast<QVStringRef>(mark.text), QVRange{at, mark.added},
                                   pad.Out()) ||
            !QVHost().ReplaceFieldText(x_chunk.object, x_chunk.part_id, int32_t(at), int32_t(at),
                                       pad, kPutDeleteMode))
            return FailPut(*this);
    }
    mark.Reset();
    return QVHost().ReplaceFieldText(x_chunk.object, x_chunk.part_id, start, finish, addition,
                                     kPutDeleteMode) ||
           FailPut(*this);
}

bool QVChunk::PutWholeUrl(QVExecContext& context, uint32_t preposition, QVExecValue& x_value) {
    QVAutoStringRef url;
    QVValueRef value = nullptr;
    if (!context.EvalExprAsStringRef(Lists().url->start, kQVExecErrorChunkPut, url.Out()) ||
        !context.ExecValueToValueRef(x_value, value)) {
        QVExecValueRelease(x_value);
        return false;
    }
    // Takes over the value, so the returns below release it. For before and after it is swapped
    // for the joined value.
    QVAutoValueRef held(value);
    if (preposition != kIntoId) {
        // Before and after join the new value to what the url holds now: as bytes when either
        // is data (a "binfile:" url), else as text.
        QVAutoValueRef old;
        if (!GetUrlText(context, url, old.Out(), kQVExecErrorChunkPut)) {
            context.Throw(kQVExecErrorChunkPut);
            return false;
        }
        // The old content comes first for after: "ab" and a new "c" give "abc", while before gives
        // "cab". Both sides are converted to one type, so a string joined to data becomes data.
        bool after = preposition == kAfterId;
        bool joined_ok;
        if (QVValueGetTypeCode(old) == kQVValueTypeCodeData ||
            QVValueGetTypeCode(held) == kQVValueTypeCodeData) {
            QVAutoDataRef old_data, new_data, joined;
            joined_ok = context.ConvertToData(old, old_data.Out()) &&
                        context.ConvertToData(held, new_data.Out()) &&
                        QVDataCreateWithData(joined.Out(), after ? old_data.Get() : new_data.Get(),
                                             after ? new_data.Get() : old_data.Get());
            if (joined_ok) held.Reset(joined.Take());
        } else {
            QVAutoStringRef old_text, new_text, joined;
            joined_ok =
                context.ConvertToString(old, old_text.Out()) &&
                context.ConvertToString(held, new_text.Out()) &&
                QVStringFormat(joined.Out(), "%@%@", after ? old_text.Get() : new_text.Get(),
                               after ? new_text.Get() : old_text.Get());
            if (joined_ok) held.Reset(joined.Take());
        }
        if (!joined_ok) {
            context.Throw(kQVExecErrorChunkPut);
            return false;
        }
        // Clears what reading the old content may have left in "the result", so that it does not
        // pass for an outcome of the write below.
        context.SetTheResultToEmpty();
    }
    if (context.PutUrl(url, held)) return true;
    context.Throw(kQVExecErrorChunkPut);
    return false;
}

bool QVChunk::PutString(QVExecContext& context, uint32_t preposition, QVStringRef value,
                        bool as_data) {
    QVExecValue execvalue = QVExecValueEmpty();
    // PutValue uses up the value it is given, so it gets a reference of its own and the caller's
    // string stays with the caller.
    QVExecValueAdoptValueRef(execvalue, QVValueRetain(value));
    return PutValue(context, preposition, execvalue, as_data);
}

// ---- Counting and element keys ----------------------------------------------------------------

bool QVChunk::Count(QVExecContext& context, uint32_t kind, uint32_t outer_kind, uint32_t& r_count) {
    // Elements are counted in the chunk's value, text chunks in its text or data, and objects
    // below whatever it resolves to. The count stays 0 when the call fails.
    r_count = 0;
    if (kind == kQVChunkKindElement) {
        QVExecValue value;
        Eval(context, value);
        if (context.HasError()) {
            QVExecValueRelease(value);
            context.Throw(kQVExecErrorChunkCount);
            return false;
        }
        // An array can arrive under its own value kind or as a general value, so both are tested.
        // Anything else has no elements and counts 0 without an error.
        if (value.kind == kQVExecValueKindArrayRef)
            r_count = QVArrayGetCount(value.arrayref_value);
        else if (value.kind == kQVExecValueKindValueRef &&
                 QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeArray)
            r_count = QVArrayGetCount(static_cast<QVArrayRef>(value.valueref_value));
        QVExecValueRelease(value);
        return true;
    }
    if (kind == kQVChunkKindByte) {
        QVDataRef data;
        // The chunk evaluates itself here, so its own text parts apply first: the bytes of *word 2
        // of x* are those of that word.
        if (!context.EvalExprAsDataRef(this, kQVExecErrorChunkCount, data)) return false;
        r_count = QVDataGetLength(data);
        QVValueRelease(data);
        return true;
    }
    if (QVChunkKindIsText(kind)) {
        QVStringRef string;
        if (!context.EvalExprAsStringRef(this, kQVExecErrorChunkCount, string)) return false;
        r_count = context.CountTextChunks(kind, string);
        QVValueRelease(string);
        return true;
    }
    QVObjectRef ref;
    if (!Resolve(context, ref, true, nullptr)) return false;
    if (ref.object == nullptr) {
        // Stack parts that lead to no object are an error. A chunk that names nothing, such as the
        // target made for "the number of cards", counts in the default stack.
        if (Lists().stacks != nullptr) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        ref.object = QVHost().GetDefaultStack();
        if (ref.object == nullptr) {
            context.Throw(kQVExecErrorChunkNoStack);
            return false;
        }
    }
    uint32_t container = QVHost().GetKind(ref.object);
    if (kind == kQVChunkKindMarkedCards) {
        // The marked cards of the stack, or those that show the group.
        QVObject* stack = QVHost().GetStack(ref.object);
        // The group is handed on to limit the count to its cards; for another container null
        // leaves the stack's marked cards unlimited.
        QVObject* group = container == kQVObjectKindGroup ? ref.object : nullptr;
        if (stack != nullptr)
            r_count = QVHost().CountObjects(stack, kQVChunkKindCard, 0, true, group);
        return true;
    }
    // Below a stack the objects are counted across the stack, below a card or group among its
    // children.
    if (container == kQVObjectKindStack)
        r_count = QVHost().CountObjects(ref.object, kind, outer_kind, false, nullptr);
    else
        r_count = QVHost().CountChildren(ref.object, kind, outer_kind);
    return true;
}

// ---- Properties -------------------------------------------------------------------------------

namespace {

void ThrowAt(QVExecContext& context, uint32_t code, uint16_t line, uint16_t column) {
    // The error is recorded at the chunk's own position, and the old one is put back so that later
    // errors are placed as before.
    uint16_t saved_line = context.GetLine(), saved_column = context.GetColumn();
    context.SetLineAndColumn(line, column);
    context.Throw(code);
    context.SetLineAndColumn(saved_line, saved_column);
}

}  // namespace

bool QVChunk::GetOrSetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                               bool effective, bool setting, QVExecValue& x_value) {
    // Only a set may add delimiters to reach the chunk it changes.
    QVObjectChunk chunk;
    // On a get the value is the output and still empty, so the failing paths release it for a set
    // alone.
    if (!MarkObjectText(context, false, setting, chunk)) {
        if (setting) QVExecValueRelease(x_value);
        return false;
    }
    // A kind other than 0 means a marked range of text. Whole objects go on to the plain property
    // calls at the end.
    if (chunk.kind != 0) {
        // The object's own chunk rows: a button's lines, a field's runs and paragraphs.
        if (!QVHost().TakesChunkProperties(chunk.object)) {
            if (setting) QVExecValueRelease(x_value);
            ThrowAt(context, kQVExecErrorChunkNoTextProperty, line, column);
            return false;
        }
        // Whole lines: a line part with nothing finer, or the line a function names (the
        // selected, click, found or mouse line).
        bool whole_lines = chunk.kind == kQVChunkKindLine ||
                           (source_kind_ == kQVChunkSourceTextFunction && IsLineChunk());
        if (setting)
            return QVHost().SetChunkProperty(context, chunk, whole_lines, property_id, key,
                                             effective, x_value);
        return QVHost().GetChunkProperty(context, chunk, whole_lines, property_id, key, effective,
                                         x_value);
    }
    if (setting)
        return QVHost().SetProperty(context, chunk.object, chunk.part_id, property_id, key,
                                    effective, x_value);
    return QVHost().GetProperty(context, chunk.object, chunk.part_id, property_id, key, effective,
                                x_value);
}

bool QVChunk::GetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                          bool effective, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    return GetOrSetProperty(context, property_id, key, effective, false, r_value);
}

bool QVChunk::SetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                          bool effective, QVExecValue& x_value) {
    return GetOrSetProperty(context, property_id, key, effective, true, x_value);
}

bool QVChunk::GetObjectForCustomProperty(QVExecContext& context, QVObject*& r_object,
                                         uint32_t& r_part_id) {
    r_object = nullptr;
    r_part_id = 0;
    QVObjectRef ref;
    QVChunk* adopted = nullptr;
    if (!Resolve(context, ref, true, &adopted)) return false;
    // Asked before the delete, since the parts may point into the adopted chunk.
    bool text = GetTextPartsWith(adopted).Any();
    delete adopted;
    if (ref.object == nullptr) {
        context.Throw(kQVExecErrorChunkNoObject);
        return false;
    }
    // A text function that stands for the object holding the text passes even with text parts,
    // because its result is taken as the object.
    bool names_object =
        !text || (source_kind_ == kQVChunkSourceTextFunction && !IsTextValueFunction(function_id_));
    if (!names_object) {
        ThrowAt(context, kQVExecErrorChunkCustomPropertyOfText, line, column);
        return false;
    }
    r_object = ref.object;
    r_part_id = ref.part_id;
    return true;
}

bool QVChunk::GetOrSetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                     bool setting, QVExecValue& x_value) {
    // Releases the value for a set, which has taken it over; a get has put nothing in it yet.
    auto fail = [&]() {
        if (setting) QVExecValueRelease(x_value);
        return false;
    };
    QVObject* object;
    uint32_t part_id;
    if (!GetObjectForCustomProperty(context, object, part_id)) return fail();
    // Element parts name a path of keys inside the property's array value.
    QVAutoProperListRef path;
    if (Lists().elements != nullptr && !EvalElementKeys(context, path.Out())) return fail();
    // With a key the name is the set's and the key the property's; without one the property
    // is in the current set.
    bool keyed = key != nullptr && !QVNameIsEmpty(key);
    QVNameRef set = keyed ? name : QVHost().GetCustomPropertySetName(object);
    QVNameRef property = keyed ? key : name;
    if (setting) return QVHost().SetCustomProperty(context, object, set, property, path, x_value);
    return QVHost().GetCustomProperty(context, object, set, property, path, x_value);
}

bool QVChunk::GetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    return GetOrSetCustomProperty(context, name, key, false, r_value);
}

bool QVChunk::SetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                QVExecValue& x_value) {
    return GetOrSetCustomProperty(context, name, key, true, x_value);
}

bool QVChunk::EvalElementKeys(QVExecContext& context, QVProperListRef& r_keys) {
    // The keys are gathered in the order of the element parts. The output is written at the very
    // end, so a failing call hands over no list, and after success the list belongs to the caller.
    QVProperListRef keys;
    if (!QVProperListCreateMutable(keys)) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    for (const QVChunkPart* part = Lists().elements; part != nullptr; part = part->next) {
        QVValueRef value;
        if (!context.EvalExprAsValueRef(part->start, kQVExecErrorChunkCount, value)) {
            QVValueRelease(keys);
            return false;
        }
        bool ok;
        // An array stands for several keys at once: one that converts to the list a, b, followed
        // by a part with the key c, gives the path a, b, c.
        if (QVValueGetTypeCode(value) == kQVValueTypeCodeArray) {
            QVProperListRef list;
            ok = QVArrayConvertToProperList(static_cast<QVArrayRef>(value), list);
            if (ok) {
                ok = QVProperListAppendList(keys, list);
                QVValueRelease(list);
            }
        } else {
            QVStringRef string;
            ok = context.ConvertToString(value, string);
            if (ok) {
                ok = QVProperListPushElementOntoBack(keys, string);
                QVValueRelease(string);
            }
        }
        // The list has taken what it needs by now, so the value is released ahead of the check for
        // both outcomes.
        QVValueRelease(value);
        if (!ok) {
            QVValueRelease(keys);
            context.Throw(kQVExecErrorChunkCount);
            return false;
        }
    }
    r_keys = keys;
    return true;
}

extern "C" {

bool QVChunkResolveObjectReference(QVExecContext& context, QVStringRef text, QVObjectRef& r_ref) {
    r_ref = QVObjectRef{};
    QVChunk* chunk = ParseObjectReference(context, text);
    if (chunk == nullptr) return false;
    // Recursion is on, unlike for a reference read from a variable in ResolveSpecial, so this text
    // may itself name a variable that holds a reference. The reference found does not point into
    // the chunk, which can then be deleted.
    bool resolved = chunk->GetObjectRef(context, r_ref, true);
    delete chunk;
    return resolved;
}

}  // extern "C"
