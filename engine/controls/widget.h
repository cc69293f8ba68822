// The widget control: a control whose look and behaviour are a builder-language module's. It
// holds the module's name (its kind) and the root of a tree of widget values, each with an
// instance of its module; the engine talks to the module through handlers of fixed names.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/vm/widget_value.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "graphics/geometry.h"
#include "graphics/library.h"

class QVWidget : public QVControl {
public:
    QVWidget() = default;
    // The control base only: binding is the copy's own (Clone).
    QVWidget(const QVWidget& source);
    QVWidget& operator=(const QVWidget&) = delete;
    ~QVWidget() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    const QVPropertyTable* GetPropertyTable() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    // A new control bound with the source's kind and the state the source's "OnSave" gives.
    QVControl* Clone(QVObject* owner) override;
    // Tag 28 from format 8000 on: the common record, the kind, the state, the property sets.
    // An older format cannot hold a widget: that save fails.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    uint32_t GetMinimumFileVersion() const override;

    // The object's own properties keep their rows; any other the module defines is the
    // module's, else a custom property of the control.
    [[nodiscard]] bool GetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                                   QVNameRef key, bool effective, QVExecValue& r_value) override;
    [[nodiscard]] bool SetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                                   QVNameRef key, bool effective, QVExecValue& x_value) override;
    // The default set's properties the module defines, and element access through its
    // Get…OfElement (one parameter) and Set…OfElement (two) handlers; else the control's own.
    [[nodiscard]] bool GetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                         QVProperListRef key_path, QVExecValue& r_value) override;
    [[nodiscard]] bool SetCustomProperty(QVExecContext& context, QVNameRef set, QVNameRef property,
                                         QVProperListRef key_path, QVExecValue& x_value) override;

    // In a layer of the control's blend level and ink (unless isolated): bound, the widget tree
    // paints itself ("OnPaint", then the children in list order); unbound, a placeholder of the
    // back colour over the dirty area.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // "internal" carries a widget of the tree whose timer fell due; other messages are the
    // control's.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // Each tells the root widget after the control's own handling: "OnGeometryChanged",
    // "OnLayerChanged", "OnVisibilityChanged" with the flag, and "OnParentPropertyChanged" to
    // the whole tree.
    void GeometryChanged(const QVRectangle& rectangle) override;
    void LayerOrderChanged() override;
    void VisibilityChanged(bool visible) override;
    void Recompute() override;
    void NativeLayerOpen() override;
    void NativeLayerClose() override;
    void ToolChanged(uint32_t tool) override;
    // The pointer and presses go to the widget event manager in the browse tool; in the
    // editing tools the control is edited as any control.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    void LoseMouseFocus() override;
    // The wheel keys reach the widget under the pointer before the control's key handling.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    // The control when one of its widgets lies under the point.
    QVControl* FindControlAt(int16_t x, int16_t y) override;
    // A change of the name (exact) or of the disabled flag reaches the widgets as a recompute.
    void SetNameProperty(QVExecContext& context, QVStringRef value) override;
    void SetDisabled(QVExecContext& context, bool value) override;
    // The control goes, keeping the state its "OnSave" gives (unless it keeps one already) for
    // an undo; the root widget is let go (its "OnDestroy" runs when no one else holds it). The
    // kind stays.
    [[nodiscard]] bool Delete() override;
    // Undoing a deletion binds the control again with the state kept at the deletion.
    void Undo(QVUndoRecord* record) override;

    // Gives the control its implementation: the root widget of the kind's module, created and
    // given the state. Any failure leaves the control unbound, keeping the state; nothing is
    // reported.
    void Bind(QVNameRef kind, QVValueRef state);
    // The same, the builder error of a failure left pending for the caller to report.
    [[nodiscard]] bool TryBind(QVNameRef kind, QVValueRef state);

    // The root widget (not retained); none while unbound.
    QVValueRef GetWidget() const { return root_; }
    // The kind; the empty name before binding.
    QVNameRef GetKind() const { return kind_ != nullptr ? kind_ : kQVEmptyName; }
    // The tool in effect for the control in its stack.
    uint32_t GetTool() { return GetEffectiveTool(); }
    // The state as a script holds it: the root's "OnSave" result converted, a copy of the kept
    // state when unbound, else the empty array. A failed conversion is reported through the
    // context.
    [[nodiscard]] bool GetStateValue(QVExecContext& context, QVValueRef& r_value);
    // What an unbound control keeps to write back; none when it keeps nothing.
    QVValueRef GetSavedState() const { return saved_state_; }

private:
    // A printing context gets the tree through pixels of its own, drawn back at scale 1.
    void DrawForPrinting(QVGContextRef graphics, const QVRectangle& dirty);
    // The root's "OnSave" result, or the kept state when unbound; null otherwise (a new
    // reference).
    QVValueRef CopyStateToSave();

    QVNameRef kind_ = nullptr;
    QVValueRef saved_state_ = nullptr;
    QVValueRef root_ = nullptr;
};

// The frame as the pixels it touches: left and top floored, right and bottom raised, then
// clamped to the 16-bit ranges.
QVRectangle QVFrameToRect(const QVWidgetFrame& frame);

// "create widget": a widget control bound to the kind's module with no state, owned by the
// container or the default stack's current card, placed as a new control; "it" is its long id.
// A kind that cannot be bound reports the binding's error and leaves no widget.
void QVExecCreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind,
                        QVObject* container, bool invisible);

// The shared end of creating and importing a widget in a stack that may be changed: owned by
// the container or the stack's current card, bound to the kind and loaded with the state when
// one is given, placed and announced as a new control.
void QVWidgetMakeNew(QVExecContext& context, QVObject* stack, QVObject* container, QVStringRef name,
                     QVNameRef kind, QVValueRef state, bool invisible);

// The pending builder error as execution errors, cleared: 863 and 864, then a level's; one
// raised outside any handler (an unknown kind, a malformed popup size) has only the two.
void QVWidgetReportPendingError(QVExecContext& context);

// The widget class in the registry of record classes (tag 28).
void QVWidgetRegisterRecordClass();

extern "C" {

extern const QVPropertyTable kQVWidgetPropertyTable;

// The text of the first property keyword with the id (662 is "url"), a new reference; none
// when no keyword has it.
QVNameRef QVPropertyNameOfId(uint32_t id);

// The handler calls of the widgets of a control. A handler the module does not define counts
// as done with null as its result.

// Without access to script objects; a failure is reported against the host, or discarded
// without one.
[[nodiscard]] bool QVWidgetCallHandlerPlain(QVValueRef widget, QVNameRef handler,
                                            QVValueRef* x_arguments, uint32_t count,
                                            QVValueRef* r_result);
// As a handler of the host control (its stack the default one while it runs); a failure is
// reported against the host, or stays pending without one.
[[nodiscard]] bool QVWidgetCallHandler(QVValueRef widget, QVNameRef handler,
                                       QVValueRef* x_arguments, uint32_t count,
                                       QVValueRef* r_result);
// Paints the widget and its children into the graphics context, the canvas module's current
// canvas made over it, clipped to the widget's frame with its origin at the frame's.
[[nodiscard]] bool QVWidgetPaint(QVValueRef widget, QVGContextRef context);
// The hosted call with the list's elements (at most eight) as the arguments.
[[nodiscard]] bool QVWidgetCallHandlerWithList(QVValueRef widget, QVNameRef handler,
                                               QVProperListRef arguments);
// The hosted call on the widget, then on each child in list order, each in the same way; every
// one is called, false when any failed.
[[nodiscard]] bool QVWidgetDispatchTree(QVValueRef widget, QVNameRef handler);

// "OnLoad" with the state.
[[nodiscard]] bool QVWidgetLoad(QVValueRef widget, QVValueRef state);
// "OnSave": the state its out parameter was given (a new reference), none when it gave none.
[[nodiscard]] bool QVWidgetSave(QVValueRef widget, QVValueRef& r_state);
// One timer per widget, the message "internal" to the host with the widget: scheduled only
// while the host is open, replacing the one pending.
[[nodiscard]] bool QVWidgetScheduleTimer(QVValueRef widget, double seconds);
// A pending timer is taken out of the queue; a deferred one stays.
void QVWidgetCancelTimer(QVValueRef widget);
// "OnTimer" in the browse tool; in another tool the timer waits for browse to return.
[[nodiscard]] bool QVWidgetTimerFired(QVValueRef widget);
// Puts the child into the owner's list: before or after the relative widget, else at the
// bottom (before) or the top; a child of the owner moves. In an open tree the child opens.
[[nodiscard]] bool QVWidgetPlaceChild(QVValueRef owner, QVValueRef child, QVValueRef relative,
                                      bool before);
// Takes the child out of the owner's list; in an open tree it closes first, even when it is
// not the owner's.
[[nodiscard]] bool QVWidgetUnplaceChild(QVValueRef owner, QVValueRef child);
// "OnOpen" to the tree, then "OnAttach" on this widget.
[[nodiscard]] bool QVWidgetOpen(QVValueRef widget);
// "OnDetach", the children from the last to the first, then "OnClose"; a failing "OnDetach"
// stops that widget's close.
[[nodiscard]] bool QVWidgetClose(QVValueRef widget);
// Outside browse, "OnStartEditing" to the tree.
[[nodiscard]] bool QVWidgetToolChanged(QVValueRef widget, uint32_t tool);

// The name of the widget's module.
QVNameRef QVWidgetGetKind(QVValueRef widget);
// "OnAttach"; when it succeeds the host's platform view is attached.
[[nodiscard]] bool QVWidgetAttach(QVValueRef widget);
// A child's frame in its owner's coordinates: a change (a NaN always is one) is stored and
// told to the child with "OnGeometryChanged".
[[nodiscard]] bool QVWidgetSetFrame(QVValueRef widget, float x, float y, float width, float height);
// A child's own disabled flag: a change reaches the child's tree as "OnParentPropertyChanged".
[[nodiscard]] bool QVWidgetSetDisabled(QVValueRef widget, bool disabled);
// The value stored under the name (exact case), null when none; a new reference.
QVValueRef QVWidgetGetAnnotation(QVValueRef widget, QVNameRef name);
[[nodiscard]] bool QVWidgetSetAnnotation(QVValueRef widget, QVNameRef name, QVValueRef value);
// The point moved by the frame origins of the widget and its owners: into the card's
// coordinates, or back.
QVGPoint QVWidgetMapPointToHost(QVValueRef widget, QVGPoint point);
QVGPoint QVWidgetMapPointToLocal(QVValueRef widget, QVGPoint point);
// A copy of the children in stacking order (a new list, empty without children).
[[nodiscard]] bool QVWidgetCopyChildren(QVValueRef widget, QVProperListRef& r_children);
// The host control is marked changed for its widgets' properties.
void QVWidgetTriggerAll(QVValueRef widget);
// The hosted notifications of one widget.
[[nodiscard]] bool QVWidgetGeometryChanged(QVValueRef widget);
[[nodiscard]] bool QVWidgetLayerChanged(QVValueRef widget);
[[nodiscard]] bool QVWidgetParentPropertyChanged(QVValueRef widget);
[[nodiscard]] bool QVWidgetVisibilityChanged(QVValueRef widget, bool visible);
// The pending error becomes a script error of the host, shown in its error dialog; the host is
// the error's object unless a live one is known.
void QVWidgetReportError(QVObject* host);

// The deepest widget whose frame holds the point (in the owner's coordinates; the card's for a
// root), the last child tested first; none outside the frame. Not retained.
QVValueRef QVWidgetHitTest(QVValueRef widget, float x, float y);
// Whether the module defines a handler of that name (caseless).
bool QVWidgetHasHandler(QVValueRef widget, QVNameRef handler);
// A hosted call of an event handler: r_pass is true when the module has no such handler or the
// handler answered true. A failure leaves r_pass unset.
[[nodiscard]] bool QVWidgetDispatchEvent(QVValueRef widget, QVNameRef handler,
                                         QVValueRef* x_arguments, uint32_t count, bool& r_pass);
// Whether a is b or one of b's owners.
bool QVWidgetIsSelfOrAncestorOf(QVValueRef a, QVValueRef b);
// Whether the widget's module, or one of its owners', has any of the touch handlers.
bool QVWidgetHandlesTouch(QVValueRef widget);
// "OnMouseScroll" with the deltas; r_pass as for an event.
[[nodiscard]] bool QVWidgetMouseScroll(QVValueRef widget, double dx, double dy);
// The root's frame is redrawn on its control; a child asks its owner, so any child repaints the
// whole control.
void QVWidgetRedraw(QVValueRef widget);
// The engine's mouse-over control becomes the widget control, or, when it is that control, none.
void QVWidgetSetMouseControl(QVObject* control, bool set);

}  // extern "C"
