// The interface routines: what chunk expressions, statements and functions ask of objects,
// stacks and the screen once an object part or a whole object is involved (the engine's special
// objects, stack data, marking, relayering, creating objects, the screen and stack queries).
// They are members of the script host, which the controls layer answers; the stand-in host
// answers as if there were no objects (no such object, nothing made).
#pragma once

#include <cstdint>

#include "engine/script/edit_calls.h"
#include "foundation/value.h"

class QVExecContext;
class QVExpression;
class QVObject;
struct QVObjectRef;
struct QVPoint;
struct QVRectangle32;

// The relations of relayer: before or after a control, to the front or back of an owner.
enum : uint32_t {
    kQVRelayerNone = 0,
    kQVRelayerBefore = 1,
    kQVRelayerAfter = 2,
    kQVRelayerFront = 3,
    kQVRelayerBack = 4,
};
// The layer argument of relayer when the target is not given by its layer.
constexpr uint32_t kQVRelayerNoLayer = 0xFFFFFFFF;

// The execution errors of the interface routines.
enum : uint32_t {
    kQVExecErrorMarkNotCard = 297,
    kQVExecErrorMarkCondition = 298,
    kQVExecErrorCreateContainer = 131,
    kQVExecErrorCreateCantModify = 134,
    kQVExecErrorRelayerNotOwner = 767,
    kQVExecErrorRelayerNoLayer = 768,
    kQVExecErrorRelayerNoObject = 769,
    kQVExecErrorRelayerNotControl = 770,
    kQVExecErrorRelayerNotSameCard = 771,
    kQVExecErrorRelayerLayer = 773,
    kQVExecErrorRelayerTargetNotControl = 774,
    kQVExecErrorRelayerIntoItself = 775,
    kQVExecErrorRelayerGone = 776,
    kQVExecErrorResolveValue = 813,
    kQVExecErrorValueOfObject = 618,
    kQVExecErrorIntersectThreshold = 748,
    kQVExecErrorClickInterrupted = 98,
    kQVExecErrorClickNoWindow = 102,
    kQVExecErrorDragInterrupted = 171,
    kQVExecErrorSelectionOfObject = 525,
};

// Function ids of the text queries that eval_text_query answers.
enum : uint32_t {
    kQVInterfaceQueryClickChar = 26,
    kQVInterfaceQueryClickCharChunk = 27,
    kQVInterfaceQueryClickChunk = 28,
    kQVInterfaceQueryClickField = 29,
    kQVInterfaceQueryClickLine = 31,
    kQVInterfaceQueryClickText = 34,
    kQVInterfaceQueryFoundChunk = 79,
    kQVInterfaceQueryFoundLine = 81,
    kQVInterfaceQueryFoundLoc = 82,
    kQVInterfaceQueryFoundText = 83,
    kQVInterfaceQueryMouseChar = 133,
    kQVInterfaceQueryMouseCharChunk = 134,
    kQVInterfaceQueryMouseChunk = 135,
    kQVInterfaceQueryMouseLine = 140,
    kQVInterfaceQueryMouseText = 143,
    kQVInterfaceQueryClickStack = 33,
    kQVInterfaceQueryColorNames = 39,
    kQVInterfaceQueryDragDestination = 57,
    kQVInterfaceQueryDragSource = 58,
    kQVInterfaceQueryDropChunk = 61,
    kQVInterfaceQueryFocusedObject = 73,
    kQVInterfaceQueryFoundField = 80,
    kQVInterfaceQueryMainStacks = 117,
    kQVInterfaceQueryMenuButton = 126,
    kQVInterfaceQueryMouseControl = 138,
    kQVInterfaceQueryMouseStack = 142,
    kQVInterfaceQueryMovingControls = 146,
    kQVInterfaceQueryOpenStacks = 157,
    kQVInterfaceQueryScreenLoc = 185,
    kQVInterfaceQueryScreenName = 186,
    kQVInterfaceQueryScreenRect = 187,
    kQVInterfaceQueryScreenRects = 188,
    kQVInterfaceQuerySelectedField = 195,
    kQVInterfaceQuerySelectedImage = 196,
    kQVInterfaceQuerySelectedObjects = 200,
    kQVInterfaceQueryStacks = 213,
    kQVInterfaceQuerySound = 210,
};

// One chain of bases, so that the host has one table of virtual members.
class QVInterfaceHost : public QVEditHost {
public:
    // ---- Steps of object references ----
    // The special object of a chunk source (top, click or mouse stack, selected object, menu
    // object, a template, an object-valued text function by its id); false with 92 raised when
    // there is none.
    [[nodiscard]] virtual bool ResolveSpecial(QVExecContext& context, uint32_t source,
                                              uint32_t function_id, QVObjectRef& r_ref) = 0;
    // The owner of a resolved object with its part; false with 92 raised for a main stack.
    [[nodiscard]] virtual bool ResolveOwner(QVExecContext& context, const QVObjectRef& object,
                                            QVObjectRef& r_ref) = 0;
    // The previous card of the recent list in the stack, or none.
    virtual QVObject* RecentCard(QVObject* stack) = 0;
    // The menubar group in use, or none.
    virtual QVObject* Menubar() = 0;
    // The menubar group of the stack in front alone, not the default one; none.
    virtual QVObject* CurrentMenubar() = 0;
    // A clip of the kind (43 audio, 44 video) by name that the stack does not hold: the one
    // playing, or a player of that name; none otherwise.
    virtual QVObject* PlayingClip(uint32_t kind, QVStringRef name) = 0;
    // Stack data loaded as a new stack, or none.
    virtual QVObject* LoadStackFromText(QVStringRef text) = 0;

    // ---- Statements ----
    // Sets the card's mark; 297 for anything but a card.
    virtual void MarkCard(QVExecContext& context, const QVObjectRef& card, bool mark) = 0;
    // Every card of the default stack, or those for which the condition is true.
    virtual void MarkCards(QVExecContext& context, QVExpression* condition, bool mark) = 0;
    // The cards of the default stack that hold the text (find modes 1 to 5), in the field the
    // expression names when one is given.
    virtual void MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                    QVExpression* field, bool mark) = 0;
    // Finds the text (find modes 1 to 5) in the default stack's cards from the current one on,
    // in the field the expression names when one is given, going to the card where it is; "not
    // found" in the result when it is not there, and for an empty text, which forgets the text
    // found before.
    virtual void Find(QVExecContext& context, uint32_t mode, QVStringRef text,
                      QVExpression* field) = 0;
    // A press and release of the mouse button (1 to 3) at the point of the default stack, 0.2
    // seconds apart, as simulated input with the modifiers; 102 when the stack has no window,
    // 98 when the wait was interrupted.
    virtual void Click(QVExecContext& context, uint32_t button, QVPoint point,
                       uint16_t modifiers) = 0;
    // A press at the start, moves to the end (at once with a drag speed of 0, else at the drag
    // speed in steps of the sync rate) and a release, as simulated input; 171 when a wait was
    // interrupted.
    virtual void Drag(QVExecContext& context, uint32_t button, QVPoint start, QVPoint end,
                      uint16_t modifiers) = 0;
    // Runs the script of a known menu item in the context's object; for another item the
    // result tells that it is not implemented.
    virtual void DoMenu(QVExecContext& context, QVStringRef item) = 0;
    // The control before or after the target or to the front or back of it (relation), the
    // target given as an object, as the control of that layer (kQVRelayerNoLayer: not so), or
    // (neither) the control's own owner.
    virtual void Relayer(QVExecContext& context, uint32_t relation, const QVObjectRef& control,
                         const QVObjectRef* target, uint32_t layer) = 0;
    // "it" becomes the long id of the image found for the object, or empty.
    virtual void ResolveImage(QVExecContext& context, QVObject* object, bool by_id, uint32_t id,
                              QVStringRef name) = 0;
    // Each leaves the long id of what it made in "it".
    virtual void CreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                             bool invisible) = 0;
    virtual void CreateScriptOnlyStack(QVExecContext& context, QVStringRef name) = 0;
    virtual void CreateCard(QVExecContext& context, QVStringRef name, QVObject* stack) = 0;
    virtual void CreateControl(QVExecContext& context, QVStringRef name, uint32_t kind,
                               QVObject* container, bool invisible) = 0;
    // A widget control bound to the module the kind names, placed as a new control.
    virtual void CreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind,
                              QVObject* container, bool invisible) = 0;
    // The handler of the widget control's module with the text as its one argument, or with
    // none; a failure is the widget's error.
    virtual void CallWidgetHandler(QVExecContext& context, QVObject* widget, QVNameRef handler,
                                   QVStringRef argument) = 0;

    // ---- Functions ----
    // The text evaluated as an expression with the object as "me"; false with 618 raised.
    [[nodiscard]] virtual bool EvalValueOfObject(QVExecContext& context, QVStringRef text,
                                                 QVObject* object, QVValueRef& r_value) = 0;
    // The selectedChunk, selectedLine or selectedText (by its function id) of the object, else
    // of the field that holds the text selection: a combo box answers from its entry field.
    // Empty when nothing is selected; false when memory runs out.
    [[nodiscard]] virtual bool EvalSelection(QVExecContext& context, uint32_t function_id,
                                             const QVObjectRef* object, QVStringRef& r_text) = 0;
    // The code-unit range of the object's text that the chunk function (its id) names: a
    // field's selected or found range; false when the object holds none.
    [[nodiscard]] virtual bool GetChunkFunctionRange(QVObject* object, uint32_t function_id,
                                                     uint32_t& r_start, uint32_t& r_finish) = 0;
    // "card button %d" or "bkgnd button %d" for the hilited button of the family on the card
    // (a stack: its current card; none: the default stack's), or empty; 527 for any other
    // object.
    [[nodiscard]] virtual bool SelectedButton(QVExecContext& context, int32_t family,
                                              bool background, const QVObjectRef* object,
                                              QVStringRef& r_text) = 0;
    // A query without arguments that answers text, by its function id; false when it failed.
    [[nodiscard]] virtual bool EvalTextQuery(QVExecContext& context, uint32_t function_id,
                                             QVStringRef& r_text) = 0;
    // The screen's depth in bits and the number of waits running.
    virtual uint32_t ScreenDepth() = 0;
    // The controls' native theme. Asked for, a current theme stays, else the platform's is made
    // and loaded and the look and feel becomes the one it draws; false, nothing changed, when
    // none loads. Not asked for, the current theme is let go (the look is left to the caller).
    [[nodiscard]] virtual bool ChangeNativeTheme(bool native) = 0;
    virtual uint32_t WaitDepth() = 0;
    // The viewports, or with working the working areas, of the first screen or (all) of every
    // screen, from the effective layout when asked; "%d,%d,%d,%d" lines.
    [[nodiscard]] virtual bool ScreenRects(QVExecContext& context, bool all, bool working,
                                           bool effective, QVStringRef& r_text) = 0;
    // The long name of the top stack, or of that entry of the open stacks (0: the top one).
    [[nodiscard]] virtual bool EvalTopStack(QVExecContext& context, uint32_t number,
                                            QVStringRef& r_text) = 0;
    // Flushes pending events of the kind named (one of ten names; others do nothing).
    virtual void FlushEvents(QVStringRef name) = 0;
    // A point of the default stack on the screen (to the screen) or back.
    [[nodiscard]] virtual bool MapPoint(QVExecContext& context, bool to_screen,
                                        QVPoint& x_point) = 0;
    // Whether the objects overlap (threshold 0 to 255) and whether the point lies in one.
    [[nodiscard]] virtual bool Intersects(QVObject* first, QVObject* second,
                                          uint32_t threshold) = 0;
    [[nodiscard]] virtual bool Within(QVObject* object, int16_t x, int16_t y) = 0;
    // {0, -ascent, width, ascent + descent} of the text in the object's effective font under
    // its stack's transform.
    virtual void MeasureText(QVObject* object, QVStringRef text, QVRectangle32& r_bounds) = 0;
    // The control at a point of the default stack's current card ("control %d", or empty), or
    // at a screen point (its long id, the card's, or empty).
    [[nodiscard]] virtual bool ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y,
                                         QVStringRef& r_text) = 0;

protected:
    ~QVInterfaceHost() = default;
};

extern "C" {

// Whether the text holds stack-file data: the legacy header's marker inside the "#!" header
// that begins it, a "ZORQ" text longer than 8 characters, or a script-only stack's text (with
// or without its byte-order mark).
[[nodiscard]] bool QVInterfaceTextIsStackFile(QVStringRef text);

}  // extern "C"
