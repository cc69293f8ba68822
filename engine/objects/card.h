// A card of a stack. It owns no controls: the stack holds them all, and the card holds a ring
// of object pointers naming, in layer order (the head lowest), the controls it shows.
#pragma once

#include <cstdint>

#include "engine/objects/object.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

class QVContext;
class QVControl;
class QVObjectPointer;
class QVTileCache;

// Layers of the card lookups: both, the background groups, the card layer.
enum : uint32_t {
    kQVCardLayerBoth = 0,
    kQVCardLayerBackground = 45,
    kQVCardLayerCard = 46,
};

// Chunk selectors of QVCard::GetChild: the ordinals first to tenth, then these.
enum : uint32_t {
    kQVChunkOrdinalFirst = 11,
    kQVChunkOrdinalTenth = 20,
    kQVChunkOrdinalLast = 21,
    kQVChunkOrdinalMiddle = 24,
    kQVChunkOrdinalAny = 25,
    kQVChunkSelectorId = 27,
    kQVChunkSelectorName = 28,
};

// Card flags.
enum : uint32_t {
    kQVCardFlagCantDelete = 0x4000,
    kQVCardFlagMarked = 0x8000,
    kQVCardFlagDontSearch = 0x10000,
};

// The setters a card overrides to redraw its whole stack after the base object's work.
#define QV_CARD_REDRAWING_SETTERS(X)  \
    QV_OBJECT_COLOR_SETTERS(X)        \
    X(SetTextHeight, const uint16_t*) \
    X(SetTextSize, const uint16_t*)   \
    X(SetTextStyle, uint16_t)         \
    X(SetTheme, uint32_t)

class QVCard : public QVObject {
public:
    QVCard();
    // One unbound pointer per pointer of the source, naming the same ids; the controls are
    // not copied (Clone does that).
    QVCard(const QVCard& source);
    ~QVCard() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    uint32_t Open() override;
    void Close() override;
    [[nodiscard]] bool Delete() override;
    void Paste() override;
    void Recompute() override;
    void ToolChanged(uint32_t tool) override;
    void ViewTransformChanged() override;
    void StackWindowCreated() override;
    void StackWindowDestroyed() override;
    [[nodiscard]] bool GetShape(QVObjectShape& r_shape) override;
    void ReleaseShape(QVObjectShape& x_shape) override;
    bool RecomputeFonts(QVFont* parent_font, bool force) override;
    void RelayerChild(QVObject* child, QVObject* before) override;
    void RemoveChild(QVObject* child) override;
    void InsertChild(QVObject* child, QVObject* before) override;
    bool IsDeletable() override;

    // ---- The flag properties: one bit each, no redraw ----
    bool GetCantDelete() const { return (GetFlags() & kQVCardFlagCantDelete) != 0; }
    void SetCantDelete(bool value) { ChangeFlags(value, kQVCardFlagCantDelete); }
    bool GetDontSearch() const { return (GetFlags() & kQVCardFlagDontSearch) != 0; }
    void SetDontSearch(bool value) { ChangeFlags(value, kQVCardFlagDontSearch); }
    bool GetMark() const { return (GetFlags() & kQVCardFlagMarked) != 0; }
    void SetMark(bool value) { ChangeFlags(value, kQVCardFlagMarked); }
    // ---- Input (card_input.cpp) ----
    // The card picks the control that gets each event and sends the card's own messages when
    // none takes it.
    void KeyFocusIn() override;
    bool FocusNext(bool restart) override;
    bool FocusPrevious(bool restart) override;
    void KeyFocusOut() override;
    bool KeyDown(QVStringRef text, uint32_t key) override;
    bool KeyUp(QVStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void TakeMouseFocus() override;
    void LoseMouseFocus() override;
    void DragStart() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // The first control (in ring order) that is or holds the object takes the focus.
    void SetFocus(QVObject* object);
    // The innermost control with the focus, or under the mouse, down through groups.
    QVControl* GetFocusedControl();
    // What a key goes to: the focused group routing it, or the focused control; none.
    QVControl* GetKeyControl();
    QVControl* GetMouseControl();
    // The control takes the mouse: true when its move took it.
    bool TakeMouseFocusOf(QVControl* control);
    // Which control is under the point, the selection handles first in the handles pass.
    bool FindMouseControl(int16_t x, int16_t y, bool handles_pass);
    // The control joins or leaves the selection as the rubber band moves over it.
    void SelectInRect(QVControl* control, const QVRectangle& old_band, const QVRectangle& new_band,
                      QVRectangle& x_changed);
    // A new image the size of the card, on top of it and under the mouse.
    QVControl* CreatePaintImage();
    // The card record: the tag byte 4, the common record, the property sets and a pointer
    // record for each control shown. Load starts after the tag byte.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // Its own script, then the background groups it shows, then the stack.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override;
    uint32_t HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                             QVObject* passing, uint32_t status) override;
    // An open card's handlers run directly; a closed one binds its pointers around the path.
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override;
    uint32_t GetThemeControlType() const override;
    uint32_t GetThemeControlPart() const override;
    const QVPropertyTable* GetPropertyTable() const override;
#define QV_CARD_SETTER(name, type) void name(QVExecContext& context, type value) override;
    QV_CARD_REDRAWING_SETTERS(QV_CARD_SETTER)
#undef QV_CARD_SETTER
    // Redraws only when the font was set.
    void SetTextFont(QVExecContext& context, const QVStringRef* value) override;

    // ---- Properties (card_properties.cpp) ----
    // The smallest rectangle holding every visible control, or the empty one at the centre.
    QVRectangle GetFormattedRect();
    // The ids or short names of the controls of a list (0 backgrounds, 1 shared groups, 2
    // groups, 3 the card's own, 4 all with the groups' descendants), one a line.
    [[nodiscard]] bool CopyControlList(uint32_t list, bool names, QVStringRef& r_lines);

    // The records of the controls the pointers name, in ring order, after the card's (a card
    // pickled with its controls). Loading makes a control of the registered class for each
    // pointer and binds the pointer to it; the caller takes the controls over.
    [[nodiscard]] QVIOStatus SaveControls(QVIOHandle* stream, uint32_t version,
                                          QVStackWriteState& x_state);
    [[nodiscard]] QVIOStatus LoadControls(QVIOHandle* stream, uint32_t version,
                                          QVStackReadState& x_state);

    // ---- Object pointers ----
    QVObjectPointer* GetObjectPointers() const {
        return pointers_;
    }
    // Shows the control on top of the card (the card becomes its owner); answers the new
    // pointer, none when memory runs out.
    QVObjectPointer* AppendControl(QVControl* control);
    // Takes the control's pointer out; false when the card does not show it. Without deleting,
    // the focus references wait for the node that replaces it (ReplaceObjectPointer).
    bool RemoveControl(QVControl* control, bool deleting);
    // Clears the focus references to the control's pointer, keeping the pointer.
    void ForgetControl(QVControl* control);
    void ReplaceObjectPointer(QVObjectPointer* old_node, QVObjectPointer* new_node);
    // The first pointer with the old id names the new one.
    void RenumberControl(uint32_t old_id, uint32_t new_id);
    bool HasControlId(uint32_t id) const;
    QVObjectPointer* FindObjectPointer(QVControl* control) const;
    // Binds every pointer; answers the head.
    QVObjectPointer* ResolveObjectPointers();
    // Drops the pointers whose control no longer exists; the rest are bound afterwards.
    void PurgeObjectPointers();
    // A closed card keeps no control handles.
    void UnbindObjectPointers();
    // Kept by the pointers as they bind and unbind, so that a walk of a closed card that stops
    // early knows whether nodes past it still hold handles.
    void CountBoundPointer(bool bound) {
        if (bound)
            bound_pointers_ += 1;
        else if (bound_pointers_ != 0)
            bound_pointers_ -= 1;
    }

    // ---- Lookups (kind 49 any control; layer 0 both, 45 background, 46 card) ----
    QVControl* GetChild(uint32_t selector, QVStringRef expression, uint32_t kind, uint32_t layer);
    QVControl* GetChildByOrdinal(uint32_t ordinal, uint32_t kind, uint32_t layer);
    QVControl* GetChildById(uint32_t id, uint32_t kind, uint32_t layer);
    // A name that reads as a whole number is a number.
    QVControl* GetChildByName(QVStringRef name, uint32_t kind, uint32_t layer);
    QVControl* FindControlByNumber(uint32_t number, uint32_t kind, uint32_t layer);
    // Counts the controls of the kind up to and including the stop object; true when it was
    // met.
    bool CountObjects(uint32_t kind, uint32_t layer, QVObject* stop, uint32_t& r_count,
                      bool hc_default);
    // The control at layer n (1 to 65535, counted through groups), or none.
    QVControl* GetControlByLayer(uint32_t layer);
    // The topmost control at the point, or the card.
    QVObject* FindControlAt(int16_t x, int16_t y);
    QVCard* MatchesName(uint32_t kind, QVStringRef name);
    QVCard* MatchesId(uint32_t kind, uint32_t id, bool alternate);
    // False for an unmarked card when only marked ones count; true for id 0.
    bool HasObjectId(uint32_t id, bool marked_only) const;
    // "card button N" or "bkgnd button N" for the hilited button of the family; empty for none.
    [[nodiscard]] bool GetHilitedButtonName(uint16_t family, bool background, QVStringRef& r_name);

    // ---- Opening, closing and the background messages ----
    // Each answers false at the first message or group step that failed.
    [[nodiscard]] bool OpenBackgrounds(bool pre, QVCard* other);
    [[nodiscard]] bool CloseBackgrounds(QVCard* other);
    [[nodiscard]] bool OpenControlGroups(bool pre);
    [[nodiscard]] bool CloseControlGroups();

    // ---- Layers ----
    // Moves the control to the layer; false when it cannot be moved there.
    [[nodiscard]] bool SetControlLayer(QVControl* control, uint32_t layer);

    // ---- Layering and drawing ----
    // After the control joined or left the layer order, between the controls painted just
    // before and after it (taken before it left).
    void LayerInserted(QVControl* control, QVControl* below, QVControl* above);
    void LayerRemoved(QVControl* control, QVControl* below, QVControl* above);
    // The card rectangle becomes {0, 0, width, height}; only what it uncovers is redrawn.
    void SetSizeAndRedraw(uint16_t width, uint16_t height);
    // The control's layer attributes, and those of every control inside it, start again.
    void ResetControlLayers(QVControl* control);
    // Hands every layer of the card to its stack's tile cache, front to back.
    void RenderLayers();
    void RenderControlLayer(QVTileCache* cache, QVControl* control, const QVRectangle& parent_clip,
                            const QVGAffineTransform& transform, bool visible);
    // The card and its controls for the dirty area: background, controls, border, selection.
    void Draw(QVContext& context, const QVRectangle& dirty);
    void DrawBackground(QVContext& context, const QVRectangle& dirty);
    // A card of a stack shown as a menu panel has its background and frame drawn by a native
    // theme that draws menus; false when no theme drew them.
    bool ThemeDrawsMenuBackground() const;
    bool DrawThemedMenuBackground(QVContext& context, const QVRectangle& dirty);
    void DrawBorder(QVContext& context, const QVRectangle& dirty);
    void DrawSelection(QVContext& context, const QVRectangle& dirty);
    bool DrawForegroundLayer(QVContext& context, const QVRectangle& dirty);
    bool DrawBackgroundLayer(QVContext& context, const QVRectangle& dirty);
    static bool ForegroundLayerCallback(void* context, QVGContextRef graphics,
                                        const QVGIntegerRectangle& region);
    static bool BackgroundLayerCallback(void* context, QVGContextRef graphics,
                                        const QVGIntegerRectangle& region);
    uint32_t GetForegroundLayerId() const {
        return foreground_layer_id_;
    }
    uint32_t GetBackgroundLayerId() const {
        return background_layer_id_;
    }

    // ---- Copies, deletion, search ----
    // A copy owned by the target stack (the default stack for none); with insert it joins the
    // stack with a new id, with controls it shows copies of the card's controls.
    QVCard* Clone(bool insert, bool with_controls, QVObject* target_stack);
    // False, with error 347 naming the card, while it cannot go.
    bool IsDeletableHonouring(bool honour_cant_delete);
    // Searches the card's fields for the text; true when found.
    bool FindText(QVExecContext& context, uint32_t mode, QVStringRef text, bool continuing,
                  uint32_t options);
    void SetSize(uint16_t width, uint16_t height);
    // The button no longer shows the default look on the card.
    void ForgetDefaultButton(QVObject* button);
    QVObject* GetDefaultButton() const;
    QVObject* GetRememberedDefaultButton() const;
    void SetDefaultButton(QVObject* button);
    QVObjectPointer* GetFocusedPointer() const {
        return focused_;
    }
    QVObjectPointer* GetPreviousFocusedPointer() const {
        return previous_focused_;
    }
    QVObjectPointer* GetMousePointer() const {
        return mouse_pointer_;
    }
    void SetFocusPointers(QVObjectPointer* focused, QVObjectPointer* previous,
                          QVObjectPointer* mouse);
    bool IsPressed() const {
        return pressed_ != 0;
    }
    void SetPressed(bool pressed) {
        pressed_ = pressed ? 1 : 0;
    }

private:
    // The stack the card belongs to (its owner), or none.
    QVObject* GetStack() const;
    // With a passing object, what travels on from the card's own script goes to the groups
    // with backgroundBehavior it shows, each alone; the status after them.
    uint32_t PassToGroups(uint32_t kind, QVNameRef name, QVParameter* parameters, QVObject* passing,
                          uint32_t status);
    // The layer the lookups use: HyperCard's when none is given and the stack addresses so.
    uint32_t EffectiveLayer(uint32_t kind, uint32_t layer) const;
    // The stack's cached control of the id when it is of the kind, on this card and in the
    // layer; none otherwise.
    QVControl* CachedChild(uint32_t id, uint32_t kind, uint32_t layer);
    // Asks each control that passes the layer filter, in ring order, until one answers.
    template <typename Ask>
    QVControl* WalkPassing(uint32_t kind, uint32_t layer, Ask ask);
    // Takes the live controls of a closed card in ring order until the step answers false,
    // dropping the dead nodes met and leaving the nodes met unbound.
    template <typename Step>
    void WalkPurging(Step step);
    // Clears the focus references that are the node.
    void ForgetNode(QVObjectPointer* node);
    // Shows the control at the node's place: before it, or on top for none.
    QVObjectPointer* LinkControl(QVControl* control, QVObjectPointer* before);
    // The controls painted just before and just after the node's control, when the stack
    // renders through a tile cache (none otherwise).
    void PaintNeighbours(QVObjectPointer* node, QVControl*& r_below, QVControl*& r_above);

    // The bytes first: they fill what the object's members leave of their last word.
    // Set by a message walk that found no pointer that is or may be a group, so that the next
    // messages pass by the controls at once; every change of the pointers or of what one
    // names clears it.
    bool no_group_pointers_ = false;
    uint8_t pressed_ = 0;
    // The rubber band began a selection that has not ended.
    bool selection_started_ = false;
    // The pointers holding a control handle (an estimate only when a pointer changed rings
    // without changing its owner).
    uint32_t bound_pointers_ = 0;
    QVObjectPointer* pointers_ = nullptr;
    QVObjectPointer* focused_ = nullptr;
    QVObjectPointer* previous_focused_ = nullptr;
    QVObjectPointer* mouse_pointer_ = nullptr;
    QVObjectHandle* default_button_ = nullptr;
    QVObjectHandle* remembered_default_button_ = nullptr;
    uint32_t foreground_layer_id_ = 0;
    uint32_t background_layer_id_ = 0;
};

// The ids of a card ring's cards in ring order, every card or only those holding the group id,
// into a new array of the foundation's heap that the caller frees; false when memory runs out.
[[nodiscard]] bool QVCardListGetIds(QVCard* cards, bool holding_only, uint32_t group_id,
                                    uint32_t& r_count, uint32_t*& r_ids);
// The same with each card's short name; stops at the first name that cannot be made, with the
// context's error status.
[[nodiscard]] bool QVCardListGetNames(QVExecContext& context, QVCard* cards, bool holding_only,
                                      uint32_t group_id, uint32_t& r_count, QVStringRef*& r_names);

// Whether the control is a group that is a background (its not-a-background flag clear).
bool QVControlIsBackgroundGroup(const QVObject* control);
