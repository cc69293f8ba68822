// The screen and stack queries: the display's screens, depth and name, the main and open
// stacks, the focus, the moving objects, flushing events, mapping points and the hit tests.
#include "engine/controls/interface.h"

#include <vector>

#include "engine/controls/script_host.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/property_value.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Answers script queries about the display, the stacks and the objects under the pointer, mostly
// as text. The script host's methods at the end forward to the local functions; EvalTextQuery
// reaches TextQuery, which picks a helper by the function id. The helpers read global handles and
// the display, which may be null, and an absent object gives an empty text with a true return,
// while false means the text could not be made. Points come in two systems, screen and stack,
// which differ by the origin of the stack's rectangle.
QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

// Null when no default stack is set, when its handle no longer gives an object, or when that
// object is not a stack.
QVStack* DefaultStack() {
    return AsStack(gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr);
}

// The retain gives the caller a reference of its own to release, as with a newly made string.
// Returning true makes "nothing there" a success, so no error is thrown for it.
bool Empty(QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

// Turns position and size into left, top, right and bottom: x 10, y 20, width 100 and height 50
// give "10,20,110,70".
bool FormatRect(const QVRectangle& rect, QVStringRef& r_text) {
    return QVStringFormat(r_text, "%d,%d,%d,%d", int(rect.x), int(rect.y),
                          int(rect.x) + int(rect.width), int(rect.y) + int(rect.height));
}

bool LongId(QVExecContext& context, QVObject* object, QVStringRef& r_text) {
    return object->GetPropertyString(context, 0, kQVPropertyLongId, false, r_text);
}

// The display's screens; without any, the one neutral screen.
uint32_t Screens(const QVDisplayInfo*& r_displays, bool effective = false) {
    // Static because r_displays still points at it after the return.
    static const QVDisplayInfo kNeutral = {0, kQVNeutralScreenRect, kQVNeutralScreenRect, 1.0f};
    // A missing display and a display that reports no screens both count as 0 and fall through to
    // the neutral screen. The count returned is therefore at least 1, and callers may read entry 0
    // unchecked.
    uint32_t count = gQVDisplay != nullptr ? gQVDisplay->GetDisplays(r_displays, effective) : 0;
    if (count != 0) return count;
    r_displays = &kNeutral;
    return 1;
}

}  // namespace

bool QVInterfaceGetScreenRect(uint32_t index, bool working, QVRectangle& r_rect) {
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = Screens(displays);
    // Indexes start at 0, so one screen accepts only index 0. On false r_rect is left as it was.
    if (index >= count) return false;
    r_rect = working ? displays[index].work_area : displays[index].viewport;
    return true;
}

uint32_t QVInterfaceGetScreenRects(bool working, bool effective, QVRectangle* r_rects,
                                   uint32_t capacity) {
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = Screens(displays, effective);
    // Writes no more than capacity entries but returns the full count: three screens with a
    // capacity of 2 fill two entries and return 3. With a capacity of 0 r_rects is not touched and
    // may be null, which lets a caller ask for the size first.
    for (uint32_t i = 0; i < count && i < capacity; ++i)
        r_rects[i] = working ? displays[i].work_area : displays[i].viewport;
    return count;
}

namespace {

// The viewport (or working area) of the first screen, or of every screen one a line.
bool ScreenRects(bool all, bool working, bool effective, QVStringRef& r_text) {
    // The single-screen form does not use effective; that choice applies only to the list of
    // screens.
    if (!all) {
        QVRectangle first = {0, 0, 0, 0};
        return QVInterfaceGetScreenRect(0, working, first) && FormatRect(first, r_text);
    }
    // The first call only counts, the second fills. Passing the same count as capacity keeps the
    // second within the vector even if the number of screens has changed in between.
    uint32_t count = QVInterfaceGetScreenRects(working, effective, nullptr, 0);
    std::vector<QVRectangle> rects(count);
    QVInterfaceGetScreenRects(working, effective, rects.data(), count);
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    // The line break goes in front of each line but the first, so the list has none at its end. An
    // early return releases both the line and the unfinished list through their auto references.
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoStringRef line;
        if (!FormatRect(rects[i], line.Out()) ||
            (i != 0 && !QVStringAppendNativeChar(list, '\n')) || !QVStringAppend(list, line))
            return false;
    }
    // Take gives up the list, so the auto reference does not release it a second time.
    return QVStringCopyAndRelease(list.Take(), r_text);
}

// The centre of the first screen's viewport, with halves dropped: a viewport at 0,0 of 1025 by 768
// gives "512,384".
bool ScreenLoc(QVStringRef& r_text) {
    const QVDisplayInfo* displays = nullptr;
    Screens(displays);
    const QVRectangle& rect = displays[0].viewport;
    return QVStringFormat(r_text, "%d,%d", int(rect.x) + rect.width / 2,
                          int(rect.y) + rect.height / 2);
}

bool FocusedObject(QVExecContext& context, QVStringRef& r_text) {
    QVStack* stack = AsStack(gQVFocusedStack != nullptr ? gQVFocusedStack->Get() : nullptr);
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    // Covers a missing focused stack as well as a stack without a current card.
    if (card == nullptr) return Empty(r_text);
    QVObjectPointer* focused = card->GetFocusedPointer();
    QVObject* control = focused != nullptr ? focused->Get() : nullptr;
    // With no control focused, the card itself is the answer.
    return LongId(context, control != nullptr ? control : card, r_text);
}

// The object a function names as "<kind> <number>", by its "number" (or for a control under
// the mouse its "layer"); empty when there is none.
bool NumberedObject(QVExecContext& context, uint32_t function_id, const char* kind,
                    uint32_t property, QVStringRef& r_text) {
    QVObject* object = QVInterfaceFunctionObject(function_id);
    // Tested before the property is read, so a missing object is an empty answer and not an error.
    if (object == nullptr) return Empty(r_text);
    QVAutoStringRef number;
    if (!object->GetPropertyString(context, 0, property, false, number.Out())) return false;
    // A kind of "field" and a number of 3 give "field 3".
    return QVStringFormat(r_text, "%s %@", kind, number.Get());
}

// A click field directly on a card of a stack with HyperCard addressing is a card field.
const char* ClickFieldKind() {
    // Runs before NumberedObject has checked that there is a click field, since its result is an
    // argument of that call. Each step therefore allows for a null field.
    QVObject* field = QVInterfaceFunctionObject(kQVInterfaceQueryClickField);
    QVObject* owner = field != nullptr ? field->GetOwner() : nullptr;
    QVStack* stack = field != nullptr ? AsStack(QVHost().GetStack(field)) : nullptr;
    // Only the direct owner counts: a field inside a group has the group as its owner and stays a
    // plain "field".
    bool on_card = owner != nullptr && owner->GetType() == kQVObjectKindCard;
    return on_card && stack != nullptr && stack->GetHcAddressing() ? "card field" : "field";
}

// What the click, mouse and found functions read of their field (empty without one): the
// character, word or line at the click or the mouse, or the found range.
bool FieldText(uint32_t function_id, QVStringRef& r_text) {
    QVObject* object = QVInterfaceFunctionObject(function_id);
    // The type must be checked before the cast, because the object found may be another kind of
    // control.
    if (object == nullptr || object->GetType() != kQVObjectKindField) return Empty(r_text);
    auto* field = static_cast<QVField*>(object);
    // Rests on the order of the query ids: those of the click must lie below
    // kQVInterfaceQueryFoundChunk and those of the mouse must not. Click and mouse queries share
    // the cases below and differ only by this flag, so an id added out of order would read the
    // wrong position.
    bool click = function_id < kQVInterfaceQueryFoundChunk;
    switch (function_id) {
        case kQVInterfaceQueryClickChar:
        case kQVInterfaceQueryMouseChar:
            return field->GetCharTextAt(click, r_text);
        case kQVInterfaceQueryClickCharChunk:
        case kQVInterfaceQueryMouseCharChunk:
            return field->GetCharChunkAt(click, r_text);
        case kQVInterfaceQueryClickChunk:
        case kQVInterfaceQueryMouseChunk:
            return field->GetWordChunkAt(click, r_text);
        case kQVInterfaceQueryClickText:
        case kQVInterfaceQueryMouseText:
            return field->GetWordTextAt(click, r_text);
        case kQVInterfaceQueryClickLine:
        case kQVInterfaceQueryMouseLine:
            return field->GetLineChunkAt(click, r_text);
        case kQVInterfaceQueryFoundChunk:
            return field->GetFoundChunk(r_text);
        case kQVInterfaceQueryFoundLine:
            return field->GetFoundLine(r_text);
        case kQVInterfaceQueryFoundLoc:
            return field->GetFoundLoc(r_text);
        // Takes the found text, and would also take an id that has no case here; TextQuery must
        // pass on only ids meant for a field.
        default:
            return field->GetFoundText(r_text);
    }
}

// The name of the click or mouse stack, empty without one.
bool StackUnderPointer(QVExecContext& context, bool click, QVStringRef& r_text) {
    // The display calls need somewhere to put the location, but only the stack is used here.
    QVPoint where;
    QVObject* stack = nullptr;
    if (gQVDisplay != nullptr)
        stack = click ? gQVDisplay->GetClickStackAndLocation(where)
                      : gQVDisplay->GetMouseStackAndLocation(where);
    if (stack == nullptr) return Empty(r_text);
    // The two queries differ in form: the click stack is given by its long name, the mouse stack
    // by its short name.
    return stack->GetPropertyString(context, 0, click ? kQVPropertyLongName : kQVPropertyShortName,
                                    false, r_text);
}

// The long id of the object a drag started from or is over, empty without one.
bool DragObject(QVExecContext& context, bool source, QVStringRef& r_text) {
    QVObjectHandle* handle = source ? gQVDragSource : gQVDropTarget;
    // There may be no handle at all, or one whose object is gone; both give the empty answer.
    QVObject* object = handle != nullptr ? handle->Get() : nullptr;
    if (object == nullptr) return Empty(r_text);
    return object->GetPropertyString(context, 0, kQVPropertyLongId, false, r_text);
}

// The name of the audio clip now playing, once a finished one has ended; "done" for none.
bool PlayingSound(QVStringRef& r_text) {
    // Has to run before the current clip is read, or a clip that has finished could still be named
    // as playing.
    if (gQVAudioClipCheck != nullptr) gQVAudioClipCheck();
    QVObject* clip = gQVCurrentAudioClip != nullptr ? gQVCurrentAudioClip->Get() : nullptr;
    if (clip == nullptr) return QVStringCreateWithCString("done", r_text);
    // The string belongs to the clip's name, so it is retained before the caller receives it.
    r_text = QVStringRef(QVValueRetain(QVNameGetString(clip->GetName())));
    return true;
}

// Each case sets ok and breaks instead of returning, so that failures meet at the one check after
// the switch.
bool TextQuery(QVExecContext& context, uint32_t function_id, QVStringRef& r_text) {
    bool ok;
    switch (function_id) {
        case kQVInterfaceQueryScreenRect:
        case kQVInterfaceQueryScreenRects:
            // Both queries read the viewport, not the working area; the plural one lists the
            // screens one a line.
            ok = ScreenRects(function_id == kQVInterfaceQueryScreenRects, false, false, r_text);
            break;
        case kQVInterfaceQueryScreenLoc:
            ok = ScreenLoc(r_text);
            break;
        case kQVInterfaceQueryScreenName:
            r_text =
                QVValueRetain(gQVDisplay != nullptr ? QVNameGetString(gQVDisplay->GetDisplayName())
                                                    : kQVEmptyString);
            ok = true;
            break;
        case kQVInterfaceQueryMainStacks:
            ok = QVDispatcherGet() != nullptr ? QVDispatcherGet()->ListMainStackNames(r_text)
                                              : Empty(r_text);
            break;
        case kQVInterfaceQueryOpenStacks:
        case kQVInterfaceQueryStacks:
            // One list serves two queries: the stacks query reads file names from it, the open
            // stacks query short names.
            ok = gQVOpenStacks != nullptr
                     ? gQVOpenStacks->GetPropertyList(context,
                                                      function_id == kQVInterfaceQueryStacks
                                                          ? kQVPropertyFileName
                                                          : kQVPropertyShortName,
                                                      r_text)
                     : Empty(r_text);
            break;
        case kQVInterfaceQueryFocusedObject:
            ok = FocusedObject(context, r_text);
            break;
        case kQVInterfaceQueryMenuButton:
            ok = QVExecMenuButton(context, r_text);
            break;
        case kQVInterfaceQueryColorNames:
            ok = QVDisplayListColorNames(r_text);
            break;
        case kQVInterfaceQueryClickField:
            // The kind is worked out here because a click field may be a card field, while the
            // other numbered queries use a fixed word.
            ok = NumberedObject(context, function_id, ClickFieldKind(), kQVPropertyNumber, r_text);
            break;
        case kQVInterfaceQueryClickChar:
        case kQVInterfaceQueryClickCharChunk:
        case kQVInterfaceQueryClickChunk:
        case kQVInterfaceQueryClickLine:
        case kQVInterfaceQueryClickText:
        case kQVInterfaceQueryMouseChar:
        case kQVInterfaceQueryMouseCharChunk:
        case kQVInterfaceQueryMouseChunk:
        case kQVInterfaceQueryMouseLine:
        case kQVInterfaceQueryMouseText:
        case kQVInterfaceQueryFoundChunk:
        case kQVInterfaceQueryFoundLine:
        case kQVInterfaceQueryFoundLoc:
        case kQVInterfaceQueryFoundText:
            ok = FieldText(function_id, r_text);
            break;
        case kQVInterfaceQueryFoundField:
        case kQVInterfaceQuerySelectedField:
            ok = NumberedObject(context, function_id, "field", kQVPropertyNumber, r_text);
            break;
        case kQVInterfaceQuerySelectedImage:
            ok = NumberedObject(context, function_id, "image", kQVPropertyNumber, r_text);
            break;
        case kQVInterfaceQueryMouseControl:
            ok = NumberedObject(context, function_id, "control", kQVPropertyLayer, r_text);
            break;
        case kQVInterfaceQueryClickStack:
        case kQVInterfaceQueryMouseStack:
            ok = StackUnderPointer(context, function_id == kQVInterfaceQueryClickStack, r_text);
            break;
        case kQVInterfaceQueryDragSource:
        case kQVInterfaceQueryDragDestination:
            ok = DragObject(context, function_id == kQVInterfaceQueryDragSource, r_text);
            break;
        case kQVInterfaceQuerySelectedObjects:
            ok = gQVSelection.GetIdList(r_text);
            break;
        case kQVInterfaceQueryMovingControls:
            ok = gQVDisplay != nullptr ? gQVDisplay->ListMovingObjects(r_text) : Empty(r_text);
            break;
        case kQVInterfaceQuerySound:
            ok = PlayingSound(r_text);
            break;
        default:
            ok = Empty(r_text);
            break;
    }
    // Many helpers return false without throwing, so lack of memory is reported for them here. An
    // error already set by a property read is kept, as it says more.
    if (!ok && !context.HasError()) context.Throw(kQVExecErrorNoMemory);
    return ok;
}

bool ScreenRectsOf(QVExecContext& context, bool all, bool working, bool effective,
                   QVStringRef& r_text) {
    if (ScreenRects(all, working, effective, r_text)) return true;
    // This path does not go through TextQuery, so it must throw for itself. ScreenRects is given
    // no context and cannot have set an error already, so none needs to be checked for.
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Without a display the depth is 0.
uint32_t ScreenDepth() {
    return gQVDisplay != nullptr ? gQVDisplay->GetDepth() : 0;
}

uint32_t WaitDepth() {
    return gQVDisplay != nullptr ? gQVDisplay->GetWaitDepth() : 0;
}

bool TopStack(QVExecContext& context, uint32_t number, QVStringRef& r_text) {
    QVObject* stack = nullptr;
    // Number 0 means the top stack; other numbers are looked up in the list of open stacks.
    if (number == 0)
        stack = gQVTopStack != nullptr ? gQVTopStack->Get() : nullptr;
    else if (gQVOpenStacks != nullptr)
        stack = gQVOpenStacks->GetStackByNumber(number);
    if (stack == nullptr) return Empty(r_text);
    return stack->GetPropertyString(context, 0, kQVPropertyLongName, false, r_text);
}

void FlushEvents(QVStringRef name) {
    // The position in this table is the code handed to the display, so the order must not change:
    // "mouseDown" sends 1 and "keyUp" sends 4.
    static const char* const kNames[] = {"all",     "mouseDown", "mouseUp",  "keyDown",   "keyUp",
                                         "autokey", "disk",      "activate", "highlevel", "system"};
    // Case is ignored, and a name not in the table flushes nothing and reports nothing.
    for (uint32_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (QVStringIsEqualToCString(name, kNames[i], kQVStringCompareCaseless)) {
            if (gQVDisplay != nullptr) gQVDisplay->FlushEvents(i);
            return;
        }
}

// Stack points are window points; the window's place on the screen is the stack's rectangle.
bool MapPoint(QVExecContext&, bool to_screen, QVPoint& x_point) {
    QVStack* stack = DefaultStack();
    // With no default stack the point stays as it is, and the call still succeeds.
    if (stack == nullptr) return true;
    const QVRectangle& rect = stack->GetRect();
    // For a stack at 100,50 the stack point 10,20 becomes 110,70 on the screen; with the sign
    // turned, 110,70 leads back to 10,20.
    int32_t sign = to_screen ? 1 : -1;
    x_point.x = int16_t(x_point.x + sign * rect.x);
    x_point.y = int16_t(x_point.y + sign * rect.y);
    return true;
}

bool Intersects(QVObject* first, QVObject* second, uint32_t threshold) {
    return QVObject::Intersects(first, second, threshold);
}

bool Within(QVObject* object, int16_t x, int16_t y) {
    if (object == nullptr) return false;
    // Relies on the order of the object kinds: those from kQVObjectKindGroup upward are cast to
    // controls, so a kind that is no control must be numbered below it. A control judges the point
    // by its own hit test, as a rectangle of one by one.
    if (object->GetType() >= kQVObjectKindGroup)
        return static_cast<QVControl*>(object)->HitTest(QVRectangle{x, y, 1, 1});
    const QVRectangle& rect = object->GetRect();
    // The left and top edges are inside, the right and bottom ones outside: x 10 with width 5
    // holds 10 to 14.
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

// The two forms differ in more than the point. With screen set, the stack is the one at that point
// and the answer is a long id, of the card if no control is hit. Otherwise the default stack is
// searched and the answer is "control" with a layer, or empty over the bare card.
bool ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y, QVStringRef& r_text) {
    QVStack* stack = nullptr;
    if (screen) {
        stack = AsStack(gQVDisplay != nullptr ? gQVDisplay->GetStackAtPoint(x, y) : nullptr);
        if (stack == nullptr) return Empty(r_text);
        // FindControlAt is given stack points in both forms, so a screen point first loses the
        // stack's origin: 110 on a stack at 100 becomes 10.
        x = int16_t(x - stack->GetRect().x);
        y = int16_t(y - stack->GetRect().y);
    } else {
        stack = DefaultStack();
    }
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr) return Empty(r_text);
    QVObject* found = card->FindControlAt(x, y);
    if (screen) return LongId(context, found != nullptr ? found : card, r_text);
    // The search may return the card itself, which is not a control and counts as nothing found.
    if (found == nullptr || found == card) return Empty(r_text);
    uint32_t layer = 0;
    // The card's id goes along with the request, so the layer is read for the card that was
    // searched.
    if (!found->GetPropertyUnsigned(context, card->GetId(), kQVPropertyLayer, false, layer))
        return false;
    return QVStringFormat(r_text, "control %u", layer);
}

}  // namespace

bool QVEngineScriptHost::EvalTextQuery(QVExecContext& context, uint32_t function_id,
                                       QVStringRef& r_text) {
    // The leading :: matters in this and the following methods: ScreenDepth, for one, would
    // otherwise call itself without end.
    return ::TextQuery(context, function_id, r_text);
}

uint32_t QVEngineScriptHost::ScreenDepth() {
    return ::ScreenDepth();
}

uint32_t QVEngineScriptHost::WaitDepth() {
    return ::WaitDepth();
}

bool QVEngineScriptHost::ScreenRects(QVExecContext& context, bool all, bool working, bool effective,
                                     QVStringRef& r_text) {
    return ::ScreenRectsOf(context, all, working, effective, r_text);
}

bool QVEngineScriptHost::EvalTopStack(QVExecContext& context, uint32_t number,
                                      QVStringRef& r_text) {
    return ::TopStack(context, number, r_text);
}

void QVEngineScriptHost::FlushEvents(QVStringRef name) {
    ::FlushEvents(name);
}

bool QVEngineScriptHost::MapPoint(QVExecContext& context, bool to_screen, QVPoint& x_point) {
    return ::MapPoint(context, to_screen, x_point);
}

bool QVEngineScriptHost::Intersects(QVObject* first, QVObject* second, uint32_t threshold) {
    return ::Intersects(first, second, threshold);
}

bool QVEngineScriptHost::Within(QVObject* object, int16_t x, int16_t y) {
    return ::Within(object, x, y);
}

void QVEngineScriptHost::MeasureText(QVObject* object, QVStringRef text, QVRectangle32& r_bounds) {
    // Without an object the bounds are all zero, so the caller has a defined value to read.
    r_bounds = object != nullptr ? object->MeasureText(text) : QVRectangle32{0, 0, 0, 0};
}

bool QVEngineScriptHost::ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y,
                                   QVStringRef& r_text) {
    return ::ControlAt(context, screen, x, y, r_text);
}
