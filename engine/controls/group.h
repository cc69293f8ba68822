// A group: a control that holds a ring of child controls. A background group (its
// backgroundBehavior on) gets the background messages of the cards that show it.
#pragma once

#include <cstdint>

#include "engine/objects/group_base.h"
#include "foundation/auto_ref.h"

class QVButton;

// The group keeps its rectangle while its children change.
constexpr uint32_t kQVGroupFlagKeepsRect = 0x1;
// The upper bits of a group's flags word.
constexpr uint32_t kQVGroupFlagRadioBehavior = 0x4000;
constexpr uint32_t kQVGroupFlagTabGroupBehavior = 0x8000;
constexpr uint32_t kQVGroupFlagCantDelete = 0x10000;
constexpr uint32_t kQVGroupFlagShowName = 0x40000;
// The margins differ from 4, and the group has a label: both are then written.
constexpr uint32_t kQVGroupFlagMargins = 0x80000;
constexpr uint32_t kQVGroupFlagLabel = 0x200000;
// Group flags of scrolling: its own bars, and offsets taken as given without a bar.
constexpr uint32_t kQVGroupFlagHScrollbar = 0x400000;
constexpr uint32_t kQVGroupFlagVScrollbar = 0x800000;
constexpr uint32_t kQVGroupFlagRectLocked = 0x2000000;
constexpr uint32_t kQVGroupFlagUnboundedHScroll = 0x10000000;
constexpr uint32_t kQVGroupFlagUnboundedVScroll = 0x20000000;

class QVGroup : public QVGroupBase {
public:
    // A plain group (its backgroundBehavior off) without children: no border, not opaque,
    // traversalOn and radioBehavior on.
    QVGroup();
    // Copies the children too, with their ids.
    QVGroup(const QVGroup& source);
    // Deletes the children.
    ~QVGroup() override;

    const QVPropertyTable* GetPropertyTable() const override;
    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    uint32_t Open() override;
    void Close() override;

    bool IsOrContains(QVObject* object) override;
    // Not while it is, or holds, the background its stack edits.
    bool IsDeletable() override;
    QVControl* Clone(QVObject* owner) override;
    QVControl* FindByNumber(uint32_t kind, uint32_t& x_counter) override;
    QVControl* FindByName(uint32_t kind, QVStringRef name) override;
    QVControl* FindById(uint32_t kind, uint32_t id, bool alternate) override;
    bool CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) override;
    void PurgeCardData() override;
    // Tag 5, the common record, the label, margins and locked rectangle when the flags say so,
    // the property sets, each child's record and the end byte 6.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;

    // The first child, or none.
    QVControl* GetControls() const override { return controls_; }
    // Makes the ring (or none) the children, the group owning each.
    void SetControls(QVControl* ring) override;
    void AdoptControls(QVControl* ring, QVObject* owner) override;
    // The control joins on top; it opens as often as the group is open.
    void AppendControl(QVControl* control);
    // The control joins just above the child after, or first for none.
    void InsertControl(QVControl* control, QVControl* after) override;
    // The control leaves; the group's owner becomes its owner.
    void RemoveControl(QVControl* control, bool deleting) override;
    // The rectangle becomes the bounding box of the children (unless it is kept).
    void ComputeMinRect(bool forced) override;
    // Nothing while lockUpdates holds the rectangle; a child moved or resized by hand in a
    // group that keeps its rectangle scrolls the content toward the mouse.
    void FollowChild(const QVControl& child) override;
    // A copy whose children (at any depth) keep their ids, or have none; placed, it joins
    // the current card of the owner's stack with new ids and its "new" messages.
    QVGroup* Duplicate(QVObject* owner, bool keep_ids, bool place, uint32_t mode);
    // Every control inside, at any depth, whose id is 0 takes a new id from the stack.
    void AssignMissingIds();
    // The open (pre) and close messages of the nested groups, outermost first when opening and
    // innermost first when closing; false when one failed.
    [[nodiscard]] bool OpenNestedGroups(bool pre) override;
    [[nodiscard]] bool CloseNestedGroups() override;
    // By id the text must be a whole number; by name a whole number is a number.
    QVControl* FindChild(uint32_t kind, uint32_t type, QVStringRef text) override;
    // ---- Passed down to the children (group_tree.cpp) ----
    void ClearReferences() override;
    void Recompute() override;
    void ToolChanged(uint32_t tool) override;
    void ViewTransformChanged() override;
    void StackWindowCreated() override;
    void StackWindowDestroyed() override;
    // The children take the group's font; true too when a label or name shows.
    bool RecomputeFonts(QVFont* parent_font, bool force) override;
    void InstallAccelerator(QVObject* stack) override;
    void RemoveAccelerator(QVObject* stack) override;
    void CollapseCardData() override;
    // The children's entries for the card as one list, each kept with its child's id; set
    // again, each child takes its own back.
    void* GetCardData(uint32_t card_id, bool take) override;
    void SetCardData(uint32_t card_id, void* data) override;
    // The rectangle, cut to what the groups holding it show.
    QVRectangle GetVisibleRect() const;
    // The children's native layers show only inside the group: a change of the group's place
    // gives each child the group's visible part as its viewport.
    void GeometryChanged(const QVRectangle& rectangle) override;
    void ViewportChanged(const QVRectangle& viewport) override;

    // ---- The keyboard focus among the children (group_focus.cpp) ----
    // The child that holds the focus inside the group, or none.
    QVControl* GetFocusedChild() override;
    // The next child (the previous) that takes the focus, from the focused one or the first
    // (the last), never wrapping round; false once a tab group holds it, or when none takes it.
    bool FocusNext(bool restart) override;
    bool FocusPrevious(bool restart) override;
    // The focus comes back to the child that had it last.
    void KeyFocusIn() override;
    void KeyFocusOut() override;
    // To the focused child; in a tab group Tab leaves the group and the arrows walk it.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    bool KeyUp(QVStringRef text, uint32_t key) override;

    // ---- The mouse among the children (group_input.cpp) ----
    // The child under the mouse, which presses and releases go to; none.
    QVControl* GetMouseChild() override;
    [[nodiscard]] bool HitChildHandles(int16_t x, int16_t y) override;
    void MouseLeft() override { ClearMouseChild(); }
    // Forgets the mouse child without telling it, and the press the group held for it.
    void ClearMouseChild();
    // The move goes to the top-most child that takes it (with descend, nested groups' children
    // first); a child that gains the mouse gets "mouseEnter". False when none took it.
    bool MoveMouseToChildren(int16_t x, int16_t y, bool descend);
    // A drag over a child starts from it; over the group alone, from the group.
    void DragStart() override;
    // The top-most child under the point, else the group when it is opaque.
    QVControl* FindControlAt(int16_t x, int16_t y) override;
    // Every reference the group keeps to the child goes, in the groups above it too.
    void ForgetChild(QVControl* child);

    // The children of the kind, their own children counted in and the group not: by first to
    // tenth, last, middle or any (chunk ordinals 11 to 25), by number from 1, by id (the
    // alternate id too) or by name (a whole number is a number); none when absent.
    QVControl* FindChildByOrdinal(uint32_t ordinal, uint32_t kind);
    QVControl* FindChildByNumber(uint32_t number, uint32_t kind);
    QVControl* FindChildById(uint32_t id, uint32_t kind);
    QVControl* FindChildByName(QVStringRef name, uint32_t kind);
    uint32_t CountChildren(uint32_t kind);

    // With radioBehavior: a radio button child that is hilited for the card, or pressed with
    // the mouse still inside it, unhilites the other radio button children.
    void UpdateRadioHilites(uint32_t part_id, QVControl* control);
    // The first button child hilited for the card, the one a press holds left out; none.
    QVButton* FindHilitedButton(uint32_t part_id);

    // ---- Scrolling behind its own scroll bars (group_scrolling.cpp) ----
    // A move goes to the mouse child or the child under it; in the pointer tool the group is
    // one object unless selectGroupedControls lets its children take presses.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    void LoseMouseFocus() override;
    // A point on one of its bars hits the group; elsewhere only its children do (an empty
    // group is hit outside the browse tool).
    bool HitTest(const QVRectangle& rectangle) override;
    // The bars follow the rectangle and the border.
    void SetRect(const QVRectangle& rectangle) override;
    void SetShowBorder(QVExecContext& context, bool value) override;
    void SetBorderWidth(QVExecContext& context, uint16_t value) override;
    // The bars look the same as the group: threeD, opaque and disabled.
    void SetDisabled(QVExecContext& context, bool value) override;
    // The margins are written once one differs from 4; the rectangle follows them.
    void SetLeftMargin(QVExecContext& context, int16_t value) override;
    void SetRightMargin(QVExecContext& context, int16_t value) override;
    void SetTopMargin(QVExecContext& context, int16_t value) override;
    void SetBottomMargin(QVExecContext& context, int16_t value) override;
    void SetMargins(QVExecContext& context, const QVMarginsValue& value) override;
    // The offset changes by the amount, kept between 0 and what the content leaves over the
    // visible area (unbounded without a bar when asked); the children move the other way and
    // "scrollbarDrag" tells the new offset.
    bool ScrollHorizontally(int32_t amount, bool redraw) override;
    bool ScrollVertically(int32_t amount, bool redraw) override;
    // Scrolls to where the bars' thumbs are.
    void ApplyScrollbars() override;
    // The horizontal bar along the bottom and the vertical along the right of the area inside
    // the border, sharing the corner pixel when both show.
    void LayoutScrollbars() override;
    // The thumbs show the offsets and the visible part of the content.
    void UpdateScrollbarRanges() override;
    // The children clipped to the visible area, then the bars.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // The handles of the open, shown children that are selected, then the group's own.
    void DrawSelection(QVContext& context) override;

    // Where the children show: the rectangle less the bars and the border.
    QVRectangle GetViewRect() const;
    // The children's box grown by the margins, or the rectangle a script locked.
    QVRectangle GetBoundingRect() const;
    QVRectangle GetContentBounds() const override { return GetBoundingRect(); }
    // The label, shown in the top border with showName; setting one marks it to be written.
    QVStringRef GetLabel() const { return label_; }
    void SetLabel(QVStringRef label);
    QVControl* GetHScrollbar() const { return bars_.h; }
    QVControl* GetVScrollbar() const { return bars_.v; }
    int32_t GetHScroll() const { return hscroll_; }
    int32_t GetVScroll() const { return vscroll_; }
    uint16_t GetScrollbarWidth() const { return scrollbar_width_; }

private:
    // The accessors of the group property table.
    friend struct QVGroupPropertyAccess;
    // Whether the group's name is its stack's menubar, caselessly.
    bool IsStackMenubar();
    // The border, open round the label (or the name) with showName.
    void DrawBorderAndLabel(QVContext& context);
    // With showName the label, else the name; none without showName or either. False when
    // memory ran out.
    [[nodiscard]] bool CopyShownText(QVAutoStringRef& r_text);
    // A 3-D border of 2 drawn by the platform's styles as a group box: in the background pass
    // the frame of an opaque group, in the label pass the frame of another and the label.
    // False when the styles draw none, and the group draws its own.
    [[nodiscard]] bool DrawThemedBorder(QVContext& context, const QVRectangle& clip,
                                        bool label_pass);
    // The focus walk of FocusNext and FocusPrevious.
    bool MoveFocus(bool restart, bool forward);
    // Scrolls one way: the offset, the extents of the content and the visible area along it.
    bool Scroll(bool horizontal, int32_t amount, bool redraw);
    // ComputeMinRect; with keep_scroll a group that keeps its rectangle scrolls toward the
    // mouse.
    void RecomputeRect(bool forced, bool keep_scroll);
    // Content that moved inside the top-left corner of the group moves back to it.
    void ClampContentOrigin();
    // Opens a bar as the group opens, taking its thickness; makes it first when the flag asks
    // for one.
    void OpenScrollbar(QVControl*& bar, bool horizontal);
    // After a margin changed: the flag that writes them, the rectangle and the bars' ranges.
    void MarginsChanged();

    QVOwnScrollbars bars_;
    int32_t hscroll_ = 0;
    int32_t vscroll_ = 0;
    uint16_t scrollbar_width_ = gQVScrollbarWidth;

    QVControl* controls_ = nullptr;
    // Kept so that a group read is written the same: its label, the rectangle a script locked
    // and whether it clips its children to it.
    QVStringRef label_ = nullptr;
    QVRectangle bounding_rect_ = {0, 0, 0, 0};
    bool clips_to_rect_ = false;
    // Scripts change the children without the rectangle following them.
    bool lock_updates_ = false;

    // The child under the mouse, and whether a press on it is held.
    QVObjectHandle* mouse_child_ = nullptr;
    bool mouse_grabbed_ = false;
    // The child holding the focus inside the group, the one that held it last, and the one a
    // key or release is being delivered to; none of them owned.
    QVControl* focused_child_ = nullptr;
    QVControl* previous_focused_ = nullptr;
    QVControl* pending_focused_ = nullptr;
    bool focus_inside_ = false;
    // Raised by every edit of the ring, so that a walk a handler changed starts again.
    uint32_t ring_edits_ = 0;
};

// The group class in the registry of record classes.
void QVGroupRegisterRecordClass();

extern "C" {

// The group table: the scrolling rows, parent the control table.
extern const QVPropertyTable kQVGroupPropertyTable;

}  // extern "C"
