// The base of every object that sits on a card: margins, graphic effects, the layer attributes
// the tile cache uses and the last mouse position it saw; the browse-tool mouse protocol, focus
// messages, idle polling, grabbing, deletion, paste, placing and undo that all controls share;
// and the lookups by number, name and id that groups extend to their children.
#pragma once

#include <cstdint>

#include "engine/objects/object.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

class QVBitmapEffects;
class QVCard;
class QVContext;
class QVControl;

// Group flags the object model reads (the group class gives them meaning).
enum : uint32_t {
    kQVGroupFlagDontSearch = 0x20000,
    // The rubber band leaves the group's children alone.
    kQVGroupFlagNoGroupedSelection = 0x4000000,
    kQVGroupFlagShared = 0x40000000,
};

// Run-time state bits the control base gives meaning to.
enum : uint32_t {
    kQVControlStateJustDrawn = 0x4,
    kQVControlStatePressed = 0x20,
    kQVControlStateMovingSelection = 0x80,
    kQVControlStateResizing = 0xF00,
    kQVControlStateTextDrop = 0x100000,
    // A field's selected text is being dragged.
    kQVControlStateTextDrag = 0x200000,
    // Keeps the layer attributes on the next first open.
    kQVControlStateKeepLayer = 0x20000000,
    kQVControlStateGrabbed = 0x40000000,
};

// Tools the control base tells apart.
enum : uint32_t {
    kQVToolBrowse = 1,
    kQVToolButton = 4,
    kQVToolField = 8,
    kQVToolGraphic = 9,
    kQVToolHelp = 10,
    kQVToolImage = 11,
    kQVToolPointer = 16,
    kQVToolScrollbar = 21,
    kQVToolPlayer = 22,
};

// The side of a square selection handle.
constexpr int32_t kQVSelectionHandleSize = 8;

// Layer modes: the hint a script asks for and the mode a control is rendered with.
enum : uint8_t {
    kQVLayerModeStatic = 0,
    kQVLayerModeDynamic = 1,
    kQVLayerModeScrolling = 2,
    kQVLayerModeContainer = 3,
};

// What a control tells the native theme about the part to draw.
struct QVThemeDrawInfo {
    uint32_t type;
    // 1 disabled, 2 pressed, 4 hilited, 8 default button, 0x10 hot part, 0x20 focused, 0x40 hot.
    uint32_t state;
    uint32_t attributes;
    uint32_t part;
    uint32_t data_kind;
    void* data;
    QVObject* control;
};

// A control's margins as the margins property takes them: one number for all four, or four.
struct QVMarginsValue {
    uint32_t form;  // 0 one number (left), 1 four
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// What a scrollbar shows: the range, the thumb and the steps the arrows and the track take.
struct QVScrollbarValues {
    double thumb_position;
    double thumb_size;
    double line_increment;
    double page_increment;
    double start_value;
    double end_value;
};

// Parts of a scroll bar, from the start of its length (the top or the left) to the end.
enum : uint32_t {
    kQVScrollbarPartNone = 0,
    kQVScrollbarPartStartArrow = 1,
    kQVScrollbarPartStartTrack = 2,
    kQVScrollbarPartThumb = 3,
    kQVScrollbarPartEndTrack = 4,
    kQVScrollbarPartEndArrow = 5,
};

// The own scroll bars of a field or group, deleted with it. A copy starts without bars: the
// control copies or makes its own for the new owner.
struct QVOwnScrollbars {
    QVOwnScrollbars() = default;
    QVOwnScrollbars(const QVOwnScrollbars&) {}
    QVOwnScrollbars& operator=(const QVOwnScrollbars&) = delete;
    ~QVOwnScrollbars();

    QVControl* h = nullptr;
    QVControl* v = nullptr;
};

class QVControl : public QVObject {
public:
    // Unplaced (left and top -1), 128 by 32, margins 4, no effects, layer hint static.
    QVControl();
    // The copy keeps the margins, effects, the layer mode hint and the layer clip; the focus,
    // the mouse position and the layer attributes start afresh.
    QVControl(const QVControl& source);
    // Clears the hover handle when it names the control and stops a running move.
    ~QVControl() override;

    const QVPropertyTable* GetPropertyTable() const override;
    QVControl* AsControl() override { return this; }
    const QVControl* AsControl() const override { return this; }
    // Controls take the base path: their own script, then their owners.
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override {
        return GetOwnDirectHandler(kind, name, r_finish);
    }
    uint32_t Open() override;
    void Close() override;
    // Only with traversalOn: the focus bit, a redraw and "focusIn".
    void KeyFocusIn() override;
    void KeyFocusOut() override;
    // After the base key handling: space, Return and keypad Enter send "mouseUp" with 1.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    // Whether the control takes the mouse: grabbed, moving or resizing, or hit by the point.
    bool MouseMove(int16_t x, int16_t y) override;
    // A press held on the hovered control ends with "mouseRelease"; otherwise the hover ends.
    void LoseMouseFocus() override;
    // In the editing tools a press selects and a release ends the edit; in browse the press is
    // the control's "mouseDown" and the release its "mouseUp" or "mouseRelease".
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    // "idle": "mouseWithin", "mouseStillDown" and the script's "idle", re-armed while wanted.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // 2 while focused with lookAndFeel 2 and showFocusBorder, else 0.
    uint16_t GetFocusBorderWidth() const override;
    void Select() override;
    void Deselect() override;
    // The kind's delete message, then out of the card or group and the stack's controls.
    [[nodiscard]] bool Delete() override;
    // Onto the current card of the default stack when it is open as an editable window.
    void Paste() override;
    // Onto the card with a new id, centred when its centre lies off the card, and selected in
    // the pointer tool.
    void PasteOnto(QVCard* card);
    // Moves, resizes, deletions and re-creations (kinds 0 to 3) undone and redone in turn.
    void Undo(QVUndoRecord* record) override;
    // The base setters, and the layer attributes are worked out again.
    void SetShowBorder(QVExecContext& context, bool value) override;
    void SetShowFocusBorder(QVExecContext& context, bool value) override;
    void SetOpaque(QVExecContext& context, bool value) override;
    void SetShadow(QVExecContext& context, const QVShadowValue& value) override;
    void SetInk(QVExecContext& context, uint32_t value) override;

    // ---- Control operations, in slot order ----
    // Whether the control is the object (a group: or holds it).
    virtual bool IsOrContains(QVObject* object);
    // A copy for the new owner, or none: the base refuses with a message on the standard error
    // stream, since each control class copies itself.
    virtual QVControl* Clone(QVObject* owner);
    // Counts the counter down for each control of the kind (49 any); answers the control at
    // which the counter was 0.
    virtual QVControl* FindByNumber(uint32_t kind, uint32_t& x_counter);
    virtual QVControl* FindByName(uint32_t kind, QVStringRef name);
    // With alternate, the alternate id matches too.
    virtual QVControl* FindById(uint32_t kind, uint32_t id, bool alternate);
    // Raises the counter for each control of the kind; true when the stop object was met.
    virtual bool CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter);
    // Whether the control shows in the rectangle.
    virtual bool HitTest(const QVRectangle& rectangle);
    // Buttons register their accelerator keys with the stack.
    virtual void InstallAccelerator(QVObject* stack);
    virtual void RemoveAccelerator(QVObject* stack);
    // Per-card data (buttons and fields keep some): the base keeps none.
    virtual void* GetCardData(uint32_t card_id, bool take);
    virtual void SetCardData(uint32_t card_id, void* data);
    // The control's per-card data goes.
    virtual void PurgeCardData();
    virtual void CollapseCardData();
    // Nothing scrolls in the base; true.
    virtual bool ScrollHorizontally(int32_t amount, bool redraw);
    virtual bool ScrollVertically(int32_t amount, bool redraw);
    virtual void ApplyScrollbars();
    virtual void LayoutScrollbars();
    virtual void UpdateScrollbarRanges();
    virtual void FlipHorizontally();
    virtual void FlipVertically();
    // State 1 disabled, 2 pressed inside while not selected, else 0; the part fields 0.
    virtual void FillThemeInfo(QVThemeDrawInfo& x_info);
    // A field forgets its own scroll bars.
    virtual void ForgetObject(QVObject* object);
    // The control under the point, or none.
    virtual QVControl* FindControlAt(int16_t x, int16_t y);
    // ---- Own scroll bars of fields and groups (control_scrollbars.cpp) ----
    // Each answers whether the event belonged to one of the two bars (either may be none).
    bool ScrollbarsMouseMove(int16_t x, int16_t y, QVControl* h, QVControl* v);
    bool ScrollbarsMouseDown(uint16_t button, QVControl* h, QVControl* v);
    bool ScrollbarsMouseUp(uint16_t button, QVControl* h, QVControl* v);
    bool ScrollbarsDoubleDown(uint16_t button, QVControl* h, QVControl* v);
    bool ScrollbarsDoubleUp(uint16_t button, QVControl* h, QVControl* v);
    // Switches hScrollbar (566) or vScrollbar (567), making or deleting the bar; always true.
    bool SetScrollbarFlag(uint32_t property, bool on, uint16_t& x_width, QVControl*& x_h,
                          QVControl*& x_v, bool& r_changed);
    // The bar made or deleted after the flag changed.
    void UpdateHScrollbar(uint32_t& x_status, QVControl*& x_bar, uint16_t& x_width);
    void UpdateVScrollbar(uint32_t& x_status, QVControl*& x_bar, uint16_t& x_width);
    // An open control scrolls to the new offset (a refused scroll makes the status 0); a closed
    // one leaves it to the field or group.
    void SetHScroll(uint32_t& x_status, int32_t current, int32_t wanted);
    void SetVScroll(uint32_t& x_status, int32_t current, int32_t wanted);
    void SetScrollbarWidth(uint32_t& x_status, uint16_t& x_slot, uint16_t width);
    void RedrawIfOpen();
    // A scrollbar's values (false for any other control); setting them moves its thumb, and
    // thumb_only sets the thumb position alone.
    [[nodiscard]] virtual bool GetScrollbarValues(QVScrollbarValues& r_values) const;
    virtual void SetScrollbarValues(const QVScrollbarValues& values, bool thumb_only);

    // The rectangle grown by the focus border and the graphic effects.
    virtual QVRectangle GetDrawnRect();
    // Store the margin and redraw an open control.
    virtual void SetLeftMargin(QVExecContext& context, int16_t value);
    virtual void SetRightMargin(QVExecContext& context, int16_t value);
    virtual void SetTopMargin(QVExecContext& context, int16_t value);
    virtual void SetBottomMargin(QVExecContext& context, int16_t value);
    virtual void SetMargins(QVExecContext& context, const QVMarginsValue& value);

    // ---- The hover protocol, grabbing, placing ----
    // The mouse now hovers the control: the previous hover ends, "mouseEnter" (or "dragEnter"),
    // idle polling for "mouseWithin", the tool tip.
    void Enter();
    // The hovered control gets "mouseLeave" (or "dragLeave"); the hover handle is cleared.
    void Leave();
    // While a press is held the control follows the mouse.
    void StartGrab();
    void EndGrab(uint16_t button);
    // Mode 3 centres an unplaced control on the card, mode 11 offsets it by 32; the control
    // gets ids, joins its group or its stack and card, and is sent its "new" messages.
    void PlaceNew(uint32_t mode, bool invisible);
    // "new" and the kind name ("newButton"); a group also "newBackground".
    void SendNewMessage();
    // Every child (a group's controls, down the whole tree) gets its parent as owner.
    void ReownChildren();
    // The owning group's rectangle follows its children.
    void ResizeParentGroup();
    // False while lockLocation is set.
    bool CanMove() const { return (flags_ & kQVObjectFlagLockLocation) == 0; }

    // ---- Pointer-tool entry points ----
    // Which selection handle lies under the point (0 none).
    uint32_t HitTestHandles(int16_t x, int16_t y);
    // One step of a resize with the pointer tool.
    void DragResize(int16_t x, int16_t y);
    // A press on the control in an editing tool: selects it and begins a move or resize.
    void EditMouseDown(bool start_drag);
    // Ends a move or resize in progress; with send_message "mouseUp" or "mouseRelease" follows.
    void EditMouseUp(bool send_message, bool released_outside);
    // A control just made by a creation tool is drawn out from the point.
    void StartNewControl(int16_t x, int16_t y);

    // ---- Redraw requests ----
    // Each does nothing for a closed control, or an open one neither shown nor a sprite; the
    // areas end in the update region of the control's stack and in its tile cache.
    void RedrawAll();
    // A rectangle of the control (stack coordinates).
    void RedrawRect(const QVRectangle& rectangle);
    // The rectangle grown by the margin, as when a focus border comes or goes.
    void RedrawWithMargin(uint16_t margin);
    // Sets the rectangle and redraws the old and the new area.
    void SetRectAndRedraw(const QVRectangle& rectangle, bool size_changed);
    // The arrow glyph (direction 0 up, 1 down, 2 left, 3 right) in the s x s box at x, y, in the
    // control's colours and the look and feel in effect; boxed, the box is filled and bordered.
    void DrawArrow(QVContext& context, int32_t x, int32_t y, uint32_t size, uint32_t direction,
                   bool boxed, bool pressed);
    // A rectangle a geometry property set: redrawn, and the owning group following.
    void SetRectFromGeometry(const QVRectangle& rectangle);
    // Before the caller sets the rectangle: the current and the coming area.
    void RedrawForNewRect(const QVRectangle& rectangle, bool size_changed);
    // After a change of the drawn area: the former area and the current one.
    void RedrawOldRect(const QVRectangle& old_drawn);
    // After the visible flag changed; the former drawn area counts when now hidden.
    void RedrawAfterVisibilityChange(const QVRectangle& former_drawn);
    // The content changed: a scrolling group's sprite stays valid.
    void RedrawContent();
    // A scrolling group's content moves by the amount (stack units).
    void ScrollLayer(int32_t dx, int32_t dy);
    // Invalidates a rectangle on the layer that holds the control; dirty also marks it in the
    // stack's update region.
    void InvalidateLayerRect(QVRectangle rectangle, bool dirty);
    void InvalidateScrollingLayerRect(const QVRectangle& rectangle, bool dirty);
    void RedrawOldAndNew(const QVRectangle& old_drawn, bool size_changed, bool dirty);
    // Before a new rectangle of a shown control: whether its size counts as changed (a
    // scrolling layer's never does), and the selection handles' tiles at both places.
    bool PrepareForNewRect(const QVRectangle& rectangle, bool size_changed);
    // The area of the selection handles around the rectangle on the card.
    void UpdateTileCacheLayer(QVCard* card, const QVRectangle& rectangle);
    // The area of a selected open control's handles on the current card of its stack.
    void RedrawSelectionHandles();
    // Visible with its groups, or its stack shows invisible objects.
    bool IsShownForRedraw();
    // What a scrolling group's sprite holds.
    QVRectangle GetContentRect();

    // ---- Layers ----
    // Works out the effective mode, opaque and sprite bits when they changed; commit stores
    // them. Answers the stored effective mode.
    uint8_t ComputeLayerAttributes(bool commit);
    // The controls painted just before and just after, or none.
    QVControl* PreviousInPaintOrder();
    QVControl* NextInPaintOrder();
    // The last child of the last child ... of a group; the control itself otherwise.
    QVControl* GetTopmostDescendant();
    void SetLayerId(uint32_t id) { layer_id_ = id; }

    // ---- Drawing ----
    // The control's look for the dirty area (stack coordinates); isolated draws it alone, sprite
    // into its own surface. Each control class draws itself; the base draws nothing.
    virtual void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite);
    // Draw clipped to the dirty part of the drawn area, at full opacity with "srcCopy".
    void DrawClipped(QVContext& context, const QVRectangle& dirty);
    void DrawFocusBorder(QVContext& context, const QVRectangle& dirty);
    // The selection handles of a selected control (a group: of its selected children too).
    virtual void DrawSelection(QVContext& context);
    // The eight handles around the rectangle: the corners and side middles, top-left first.
    static void GetSelectionHandles(const QVRectangle& rectangle, QVRectangle r_handles[8]);
    // The layer callbacks a tile cache calls to draw a control's scenery or sprite layer.
    static bool SceneryLayerCallback(void* context, QVGContextRef graphics,
                                     const QVGIntegerRectangle& region);
    static bool SpriteLayerCallback(void* context, QVGContextRef graphics,
                                    const QVGIntegerRectangle& region);
    bool DrawSceneryLayer(QVContext& context, const QVRectangle& dirty);
    bool DrawSpriteLayer(QVContext& context, const QVRectangle& dirty);

    // ---- Fields ----
    int16_t GetMouseX() const { return mouse_x_; }
    int16_t GetMouseY() const { return mouse_y_; }
    void SetMousePosition(int16_t x, int16_t y) {
        mouse_x_ = x;
        mouse_y_ = y;
    }
    int16_t GetLeftMargin() const { return left_margin_; }
    int16_t GetRightMargin() const { return right_margin_; }
    int16_t GetTopMargin() const { return top_margin_; }
    int16_t GetBottomMargin() const { return bottom_margin_; }
    QVBitmapEffects* GetEffects() const { return effects_; }
    // Takes the record (none for none) in place of the one it had.
    void AdoptEffects(QVBitmapEffects* effects);
    uint8_t GetLayerModeHint() const { return layer_mode_hint_; }
    // The layer mode asked for (static 0, dynamic 1, scrolling 2, container 3), as a record
    // stores it; the control's layer is worked out again.
    void SetLayerModeHint(uint8_t mode) {
        layer_mode_hint_ = uint8_t(mode & 7);
        layer_changed_ = true;
    }
    uint8_t GetLayerMode() const { return layer_mode_; }
    bool HasLayerChanged() const { return layer_changed_; }
    bool IsLayerOpaque() const { return layer_opaque_; }
    bool IsLayerSprite() const { return layer_sprite_; }
    uint32_t GetLayerId() const { return layer_id_; }
    bool HasLayerClip() const { return has_layer_clip_; }
    const QVRectangle& GetLayerClipRect() const { return layer_clip_rect_; }
    // The effective mode, opaque and sprite bits and the layer id start again; the hint and the
    // clip stay.
    void ResetLayer();

protected:
    // The current card of the stack, or none.
    static QVCard* AsCurrentCard(QVObject* stack);
    // A scrollbar copied from the template, owned by the control and outside the message path.
    QVControl* MakeOwnScrollbar();
    void SetUpOwnScrollbar(bool horizontal, QVControl*& x_bar, uint16_t& x_width);
    void RemoveOwnScrollbar(QVControl*& x_bar);
    bool ScrollbarsPress(uint16_t button, QVControl* h, QVControl* v, bool twice);
    bool ScrollbarsRelease(uint16_t button, QVControl* h, QVControl* v, bool twice);

    // The old area and the new one, as RedrawOldAndNew does once both are known.
    void InvalidateOldAndNew(const QVRectangle& old_drawn, const QVRectangle& now,
                             bool size_changed, bool dirty);
    // Whether the kind asked for is the control's kind or any control.
    bool IsOfKind(uint32_t kind) const;
    // The tool in effect for the control in its stack (browse without one).
    uint32_t GetEffectiveTool();
    // Visible, or its stack shows invisible objects.
    bool IsShownForHitTest();

    // The bytes first: they fill what the object's members leave of their last word.
    uint8_t layer_mode_hint_ = kQVLayerModeStatic;
    uint8_t layer_mode_ = kQVLayerModeStatic;
    bool layer_changed_ = true;
    bool layer_opaque_ = false;
    bool layer_sprite_ = false;
    bool has_layer_clip_ = false;
    int16_t mouse_x_ = 0;
    int16_t mouse_y_ = 0;
    int16_t left_margin_ = 4;
    int16_t right_margin_ = 4;
    int16_t top_margin_ = 4;
    int16_t bottom_margin_ = 4;
    QVRectangle layer_clip_rect_ = {0, 0, 0, 0};
    uint32_t layer_id_ = 0;
    QVBitmapEffects* effects_ = nullptr;

private:
    // The accessors of the control property table.
    friend struct QVControlPropertyAccess;
};

// The thickness new own scroll bars of groups start with.
extern uint16_t gQVScrollbarWidth;

extern "C" {

// The control table: the rows of every control, parent of the control classes' tables.
extern const QVPropertyTable kQVControlPropertyTable;

}  // extern "C"
