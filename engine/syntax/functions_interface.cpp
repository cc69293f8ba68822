/*
 * Answers script functions about the screen, pointer, keys, selection and objects by passing
 * requests to the script host or to the display it owns. Textual questions go through one query
 * helper that differs only by id, while pointer and key questions read the display and fall back
 * to fixed answers when there is none. The exported functions share one shape: the answer is
 * written to r_value, and a false return means that it must not be used. The helpers in the
 * unnamed namespaces hold the shared rules for coordinates, key bits and failures, so a change
 * there reaches many functions at once.
 */
#include "engine/syntax/functions_interface.h"

#include "engine/exec/message_sending.h"
#include "engine/platform/display.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/property.h"
#include "engine/script/script_host.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The id alone decides which question the host answers; its success flag and any error it raised
// pass through unchanged.
bool Query(QVExecContext& context, uint32_t id, QVStringRef& r_value) {
    return QVHost().EvalTextQuery(context, id, r_value);
}

// The engine's display, or none.
QVDisplay* Display() {
    return QVHost().GetDisplay();
}

// Without a display the answer is 0,0, which a caller cannot tell from a click at the origin.
QVPoint ClickPoint() {
    return Display() != nullptr ? Display()->GetClickPosition() : QVPoint{0, 0};
}

// Yields the pointer in the default stack's coordinates. The recorded position is already in them
// and serves as the fallback, so it returns unmapped; a live reading is in screen coordinates and
// must be mapped. Only that mapping can make the call fail.
bool MousePoint(QVExecContext& context, QVPoint& r_point) {
    QVDisplay* display = Display();
    r_point = display != nullptr ? display->GetMousePosition() : QVPoint{0, 0};
    int16_t x, y;
    if (display == nullptr || !display->QueryMouse(x, y)) return true;
    // Replaces the recorded position with the live one, which MapPoint then converts in place;
    // false asks for screen to stack.
    r_point = QVPoint{x, y};
    return QVHost().MapPoint(context, false, r_point);
}

// Writes the point as two integers with a comma and no space, so x 12 and y -3 give "12,-3". A
// failed format is reported as lack of memory.
bool Location(QVExecContext& context, QVPoint point, QVStringRef& r_value) {
    if (QVStringFormat(r_value, "%d,%d", int(point.x), int(point.y))) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Retains the shared name, so the caller owns a reference and must release it. It returns true in
// both cases, which lets callers return its result directly.
bool UpOrDown(bool down, QVNameRef& r_value) {
    r_value = QVValueRetain(down ? QVNAME("down") : QVNAME("up"));
    return true;
}

// The modifier bits: 0 shift, 1 command or control, 2 option or alt, 7 caps lock.
enum : uint32_t { kShiftBit = 0x1, kCommandBit = 0x2, kOptionBit = 0x4, kCapsLockBit = 0x80 };

// Asks the display at the time of the call, and a missing display reads as "up". With shift and
// option held the modifiers are 0x5: masking with 0x4 gives "down", with 0x2 gives "up".
bool KeyNow(uint32_t bit, QVNameRef& r_value) {
    return UpOrDown(Display() != nullptr && (Display()->QueryModifiers() & bit) != 0, r_value);
}

// Reads the global modifier state in place of the display, so the answer does not change if the
// user lets go of the key while the handler is still running, and it needs no display.
bool KeyOfEvent(uint32_t bit, QVNameRef& r_value) {
    return UpOrDown((gQVModifierState & bit) != 0, r_value);
}

}  // namespace

extern "C" {

bool QVEvalScreenColors(QVExecContext&, double& r_value) {
    uint32_t depth = QVHost().ScreenDepth();
    // Two to the power of the depth, so 24 bits give 16777216. Shifting a 64-bit value by 64 or
    // more is undefined in C++, hence the constant, which is 2 to the 64th; a double holds such
    // powers of two exactly.
    r_value = depth >= 64 ? 1.8446744073709552e19 : double(uint64_t(1) << depth);
    return true;
}

bool QVEvalScreenDepth(QVExecContext&, int32_t& r_value) {
    r_value = int32_t(QVHost().ScreenDepth());
    return true;
}

// The host answers with a string but the caller wants a name, so the text is held in an auto
// reference, turned into a name and then released.
bool QVEvalScreenName(QVExecContext& context, QVNameRef& r_value) {
    QVAutoStringRef text;
    if (!Query(context, kQVInterfaceQueryScreenName, text.Out())) return false;
    return QVNameCreate(text, r_value);
}

bool QVEvalScreenRect(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryScreenRect, r_value);
}

bool QVEvalScreenRects(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryScreenRects, r_value);
}

bool QVEvalScreenLoc(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryScreenLoc, r_value);
}

bool QVEvalMainStacks(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMainStacks, r_value);
}

bool QVEvalSound(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQuerySound, r_value);
}

bool QVEvalDragSource(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryDragSource, r_value);
}

bool QVEvalDragDestination(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryDragDestination, r_value);
}

bool QVEvalDropChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryDropChunk, r_value);
}

bool QVEvalOpenStacks(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryOpenStacks, r_value);
}

bool QVEvalStacks(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryStacks, r_value);
}

bool QVEvalTopStack(QVExecContext& context, const uint32_t* number, QVStringRef& r_value) {
    // A missing number is passed as 0, so leaving it out and giving 0 explicitly ask the host the
    // same thing.
    return QVHost().EvalTopStack(context, number != nullptr ? *number : 0, r_value);
}

bool QVEvalFocusedObject(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFocusedObject, r_value);
}

bool QVEvalClickField(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickField, r_value);
}

bool QVEvalClickChar(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickChar, r_value);
}

bool QVEvalClickCharChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickCharChunk, r_value);
}

bool QVEvalClickChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickChunk, r_value);
}

bool QVEvalClickLine(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickLine, r_value);
}

bool QVEvalClickText(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickText, r_value);
}

bool QVEvalFoundChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFoundChunk, r_value);
}

bool QVEvalFoundLine(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFoundLine, r_value);
}

bool QVEvalFoundLoc(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFoundLoc, r_value);
}

bool QVEvalFoundText(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFoundText, r_value);
}

bool QVEvalMouseChar(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseChar, r_value);
}

bool QVEvalMouseCharChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseCharChunk, r_value);
}

bool QVEvalMouseChunk(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseChunk, r_value);
}

bool QVEvalMouseLine(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseLine, r_value);
}

bool QVEvalMouseText(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseText, r_value);
}

bool QVEvalClickStack(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryClickStack, r_value);
}

bool QVEvalFoundField(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryFoundField, r_value);
}

bool QVEvalMouseControl(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseControl, r_value);
}

bool QVEvalMouseStack(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMouseStack, r_value);
}

bool QVEvalSelectedField(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQuerySelectedField, r_value);
}

namespace {

// These ids go to the host's EvalSelection as they are, so they are a contract with it and cannot
// be renumbered here alone.
constexpr uint32_t kSelectedChunkId = 194;
constexpr uint32_t kSelectedLineId = 197;
constexpr uint32_t kSelectedLocId = 198;
constexpr uint32_t kSelectedTextId = 199;

// Shared by the four selection functions below. The object pointer is handed on untested, and null
// stands for no object given.
bool Selection(QVExecContext& context, uint32_t function_id, const QVObjectRef* object,
               QVStringRef& r_value) {
    if (QVHost().EvalSelection(context, function_id, object, r_value)) return true;
    // On failure the caller gets null, not whatever the host left behind. An error already raised
    // is kept; if the host failed without raising one, the status is set here so that the false
    // return is matched by an error state in the context.
    r_value = nullptr;
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    return false;
}

}  // namespace

bool QVEvalSelectedChunk(QVExecContext& context, const QVObjectRef* object, QVStringRef& r_value) {
    return Selection(context, kSelectedChunkId, object, r_value);
}

bool QVEvalSelectedLine(QVExecContext& context, const QVObjectRef* object, QVStringRef& r_value) {
    return Selection(context, kSelectedLineId, object, r_value);
}

bool QVEvalSelectedLoc(QVExecContext& context, const QVObjectRef* object, QVStringRef& r_value) {
    return Selection(context, kSelectedLocId, object, r_value);
}

bool QVEvalSelectedText(QVExecContext& context, const QVObjectRef* object, QVStringRef& r_value) {
    return Selection(context, kSelectedTextId, object, r_value);
}

bool QVEvalSelectedImage(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQuerySelectedImage, r_value);
}

bool QVEvalSelectedObjects(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQuerySelectedObjects, r_value);
}

bool QVEvalColorNames(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryColorNames, r_value);
}

bool QVEvalMovingControls(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMovingControls, r_value);
}

// The host takes the event kind as a string, so the name is unwrapped first. There is nothing to
// report, and the result is the shared empty string, retained because the caller will release it.
bool QVExecFlushEvents(QVExecContext&, QVNameRef name, QVStringRef& r_value) {
    QVHost().FlushEvents(QVNameGetString(name));
    r_value = QVValueRetain(kQVEmptyString);
    return true;
}

bool QVEvalGlobalLoc(QVExecContext& context, QVPoint point, QVPoint& r_value) {
    // MapPoint converts in place, so the input is copied to the result first. True maps from stack
    // to screen; QVEvalLocalLoc passes false for the way back.
    r_value = point;
    return QVHost().MapPoint(context, true, r_value);
}

bool QVEvalLocalLoc(QVExecContext& context, QVPoint point, QVPoint& r_value) {
    r_value = point;
    return QVHost().MapPoint(context, false, r_value);
}

bool QVEvalWaitDepth(QVExecContext&, int32_t& r_value) {
    r_value = int32_t(QVHost().WaitDepth());
    return true;
}

// Turns the threshold into a level, then lets the host compare the two objects. A null or empty
// threshold keeps level 0, the same as "bounds".
bool QVEvalIntersect(QVExecContext& context, const QVObjectRef* first, const QVObjectRef* second,
                     QVStringRef threshold, bool& r_value) {
    uint32_t level = 0;
    if (threshold != nullptr && !QVStringIsEmpty(threshold)) {
        int32_t number;
        // A number is tried before the keywords, and number is read only if the parse succeeded. A
        // negative such as "-1" fails this test, matches no keyword and ends in the throw;
        // "pixels" gives 1 and "opaque pixels" 255, in either letter case.
        if (QVStringToInt32(threshold, number) && number >= 0) {
            level = uint32_t(number);
        } else if (QVStringIsEqualToCString(threshold, "bounds", kQVStringCompareCaseless)) {
            level = 0;
        } else if (QVStringIsEqualToCString(threshold, "pixels", kQVStringCompareCaseless)) {
            level = 1;
        } else if (QVStringIsEqualToCString(threshold, "opaque pixels", kQVStringCompareCaseless)) {
            level = 255;
        } else {
            context.Throw(kQVExecErrorIntersectThreshold, threshold);
            return false;
        }
    }
    // A level of 256 or more gives false without the host being asked, so a threshold of "300"
    // yields false and no error.
    r_value = level < 256 && QVHost().Intersects(first->object, second->object, level);
    return true;
}

bool QVEvalWithin(QVExecContext&, const QVObjectRef* object, QVPoint point, bool& r_value) {
    r_value = QVHost().Within(object->object, point.x, point.y);
    return true;
}

// The expression must be a chunk node, because the cast to QVChunk is not checked at run time. The
// call itself returns true in every case, and a failed lookup shows only in r_value.
bool QVEvalThereIs(QVExecContext& context, QVExpression* chunk, bool& r_value) {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    // A counter, not a flag, so nested lookups keep errors suppressed until the outermost one is
    // done. The matching decrement must be reached on every path, so do not return between the
    // two.
    gQVSuppressErrors += 1;
    // Both tests are needed: the lookup has to succeed and also deliver an object.
    r_value = static_cast<QVChunk*>(chunk)->GetObjectQuietly(context, object, part_id, true) &&
              object != nullptr;
    gQVSuppressErrors -= 1;
    // A failed lookup may leave an error status behind, which would stop the script although "no"
    // is a valid answer here.
    context.SetStatus(kQVExecStatusNormal);
    return true;
}

// Reads the owner property of the object and its part through the host, then converts the value to
// a string. Either step can fail, and its result is what the caller sees.
bool QVEvalOwner(QVExecContext& context, const QVObjectRef* object, QVStringRef& r_value) {
    QVExecValue value = QVExecValueEmpty();
    if (!QVHost().GetProperty(context, object->object, object->part_id, kQVPropertyOwner,
                              kQVEmptyName, false, value))
        return false;
    return context.ConvertExecValue(value, kQVExecValueKindStringRef, &r_value);
}

// The flag given to ControlAt tells how the point is to be read: false here for stack coordinates,
// true in QVEvalControlAtScreenLoc for screen coordinates.
bool QVEvalControlAtLoc(QVExecContext& context, QVPoint point, QVStringRef& r_value) {
    return QVHost().ControlAt(context, false, point.x, point.y, r_value);
}

bool QVEvalControlAtScreenLoc(QVExecContext& context, QVPoint point, QVStringRef& r_value) {
    return QVHost().ControlAt(context, true, point.x, point.y, r_value);
}

bool QVEvalClickH(QVExecContext&, int32_t& r_value) {
    r_value = ClickPoint().x;
    return true;
}

bool QVEvalClickV(QVExecContext&, int32_t& r_value) {
    r_value = ClickPoint().y;
    return true;
}

bool QVEvalClickLoc(QVExecContext& context, QVStringRef& r_value) {
    return Location(context, ClickPoint(), r_value);
}

// Each call takes a new reading, so asking for the horizontal and then the vertical position can
// mix two pointer places. QVEvalMouseLoc takes both from one reading.
bool QVEvalMouseH(QVExecContext& context, int32_t& r_value) {
    QVPoint point;
    if (!MousePoint(context, point)) return false;
    r_value = point.x;
    return true;
}

bool QVEvalMouseV(QVExecContext& context, int32_t& r_value) {
    QVPoint point;
    if (!MousePoint(context, point)) return false;
    r_value = point.y;
    return true;
}

bool QVEvalMouseLoc(QVExecContext& context, QVStringRef& r_value) {
    QVPoint point;
    // The order matters: the point is formatted only once it has been obtained, and a mapping
    // failure skips the formatting.
    return MousePoint(context, point) && Location(context, point, r_value);
}

bool QVEvalMouse(QVExecContext& context, uint32_t button, QVNameRef& r_value) {
    bool aborted = false;
    // Button 0 is turned into 1, so both ask for the first button. Without a display the answer is
    // "up" and aborted stays false.
    bool down = Display() != nullptr &&
                Display()->GetMouseButtonState(uint16_t(button == 0 ? 1 : button), aborted);
    // Checked before the button state is used, as an interrupted query must raise an error and not
    // pass for "up" or "down".
    if (aborted) {
        context.Throw(kQVExecErrorWaitAborted);
        return false;
    }
    return UpOrDown(down, r_value);
}

bool QVEvalMouseClick(QVExecContext& context, bool& r_value) {
    bool aborted = false;
    // Written even when the query is aborted, so the value counts only if the function returns
    // true.
    r_value = Display() != nullptr && Display()->GetMouseClick(1, aborted);
    if (!aborted) return true;
    context.Throw(kQVExecErrorWaitAborted);
    return false;
}

// Needs the pointer in screen coordinates, the reverse of MousePoint: a live reading is used as it
// comes, and the recorded position is what gets mapped.
bool QVEvalMouseColor(QVExecContext& context, QVColor& r_value) {
    // Black is set first, so it is the answer when there is no display and also when the pixel
    // cannot be picked and the display leaves the colour alone.
    r_value = QVColor{0, 0, 0};
    QVDisplay* display = Display();
    if (display == nullptr) return true;
    int16_t x, y;
    if (!display->QueryMouse(x, y)) {
        // The recorded position is the default stack's: its place on the screen.
        QVPoint point = display->GetMousePosition();
        if (!QVHost().MapPoint(context, true, point)) return false;
        x = point.x;
        y = point.y;
    }
    display->PickScreenColor(nullptr, x, y, &r_value);
    return true;
}

// This and the next three functions differ only in the bit they test. They report the keys at this
// moment, while the event variants after them report the stored state.
bool QVEvalCapsLockKey(QVExecContext&, QVNameRef& r_value) {
    return KeyNow(kCapsLockBit, r_value);
}

bool QVEvalCommandKey(QVExecContext&, QVNameRef& r_value) {
    return KeyNow(kCommandBit, r_value);
}

bool QVEvalOptionKey(QVExecContext&, QVNameRef& r_value) {
    return KeyNow(kOptionBit, r_value);
}

bool QVEvalShiftKey(QVExecContext&, QVNameRef& r_value) {
    return KeyNow(kShiftBit, r_value);
}

bool QVEvalEventCapsLockKey(QVExecContext&, QVNameRef& r_value) {
    return KeyOfEvent(kCapsLockBit, r_value);
}

bool QVEvalEventCommandKey(QVExecContext&, QVNameRef& r_value) {
    return KeyOfEvent(kCommandBit, r_value);
}

bool QVEvalEventOptionKey(QVExecContext&, QVNameRef& r_value) {
    return KeyOfEvent(kOptionBit, r_value);
}

bool QVEvalEventShiftKey(QVExecContext&, QVNameRef& r_value) {
    return KeyOfEvent(kShiftBit, r_value);
}

bool QVEvalKeysDown(QVExecContext&, QVStringRef& r_value) {
    // The display's string is passed on without a retain, so GetKeysDown has to hand over a
    // reference of its own; the shared empty string is retained to match. A null string from the
    // display becomes a false return.
    r_value = Display() != nullptr ? Display()->GetKeysDown()
                                   : static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return r_value != nullptr;
}

bool QVEvalScreenType(QVExecContext&, QVNameRef& r_value) {
    // The position in the table is the class number, in the order X11 defines its visual classes,
    // so 4 selects "TrueColor". Reordering the entries would change the answers.
    static const char* const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    // Without a display the class is 0, which selects the first entry and not the empty name.
    uint16_t visual = Display() != nullptr ? Display()->GetVisualClass() : 0;
    // Keeps the index inside the six entries; the bound has to grow with the table.
    if (visual >= 6) {
        r_value = QVValueRetain(kQVEmptyName);
        return true;
    }
    r_value = QVValueRetain(QVNAME(kClasses[visual]));
    return true;
}

bool QVEvalScreenVendor(QVExecContext&, QVNameRef& r_value) {
    // The vendor name is retained here, since GetVendorName only lends it, in contrast to the
    // string from GetKeysDown.
    r_value = QVValueRetain(Display() != nullptr ? Display()->GetVendorName() : kQVEmptyName);
    return true;
}

bool QVEvalMenuButton(QVExecContext& context, QVStringRef& r_value) {
    return Query(context, kQVInterfaceQueryMenuButton, r_value);
}

// Takes the same route as QVEvalOwner, with a property number defined locally and a conversion to
// an integer, so a value that does not convert makes the call fail.
bool QVEvalTextHeightSum(QVExecContext& context, const QVObjectRef* object, int32_t& r_value) {
    constexpr uint32_t kFormattedHeightProperty = 562;
    QVExecValue value = QVExecValueEmpty();
    if (!QVHost().GetProperty(context, object->object, object->part_id, kFormattedHeightProperty,
                              kQVEmptyName, false, value))
        return false;
    return context.ConvertExecValue(value, kQVExecValueKindInt, &r_value);
}

bool QVEvalMenus(QVExecContext&, QVStringRef& r_value) {
    // Answers on its own, without asking host or display; the retain gives the caller a reference
    // to release, as with other string results.
    r_value = QVValueRetain(kQVEmptyString);
    return true;
}

}  // extern "C"
