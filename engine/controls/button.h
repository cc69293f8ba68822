// A button.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/objects/button_base.h"
#include "engine/objects/io_primitives.h"
#include "engine/text/field_card_data.h"

// The button's flags: its style, its looks, one hilite for every card, and which parts its
// record holds.
enum : uint32_t {
    kQVButtonFlagStyle = 0x7,
    kQVButtonFlagStyleLook = 0x200,
    kQVButtonFlagStyleChanged = 0x400,
    kQVButtonFlagAutoArm = 0x4000,
    kQVButtonFlagAutoHilite = 0x8000,
    kQVButtonFlagSharedHilite = 0x10000,
    kQVButtonFlagShowIcon = 0x20000,
    kQVButtonFlagShowName = 0x40000,
    kQVButtonFlagDefault = 0x80000,
    kQVButtonFlagShowHilite = 0x100000,
    kQVButtonFlagHasLabel = 0x200000,
    kQVButtonFlagDefaultMargins = 0x400000,
    kQVButtonFlagHasMenuText = 0x800000,
    kQVButtonFlagHasLabelWidth = 0x1000000,
    kQVButtonFlagHasIcons = 0x2000000,
    kQVButtonFlagHasMenuLines = 0x4000000,
    kQVButtonFlagArmFill = 0x10000000,
    kQVButtonFlagArmBorder = 0x20000000,
    kQVButtonFlagHiliteFill = 0x40000000,
    kQVButtonFlagHiliteBorder = 0x80000000,
    // What a new button has over the control's flags: the standard style.
    kQVButtonDefaultFlags = 0xE005A200,
    // A button made as a menu by the create command, and the items of a built menu.
    kQVButtonMenuObjectFlags = 0x20142947,
    kQVButtonMenuItemFlags = 0x20156947,
};

// The style codes; 8 to 11 are read from the flags, never stored.
enum : uint32_t {
    kQVButtonStyleStandard = 0,
    kQVButtonStyleRoundRect = 1,
    kQVButtonStyleCheckBox = 3,
    kQVButtonStyleRadioButton = 4,
    kQVButtonStyleMenu = 5,
    kQVButtonStyleOval = 6,
    kQVButtonStyleRectangle = 7,
    kQVButtonStylePopup = 8,
    kQVButtonStyleTransparent = 9,
    kQVButtonStyleShadow = 10,
    kQVButtonStyleOpaque = 11,
};

// The button's run-time state bits.
enum : uint32_t {
    kQVButtonStateHilited = 0x40,
    kQVButtonStateArmed = 0x2000,
    kQVButtonStateMenuOpen = 0x4000,
    // The press went to the menu stack.
    kQVButtonStatePressInMenu = 0x20000,
    // The list menu scrolls: the text has more lines than menuLines.
    kQVButtonStateListScrolls = 0x40000,
    // A pick of a cascade below is being reported.
    kQVButtonStateCascadeReport = 0x80000,
    // A pulldown stays open after a click on its button.
    kQVButtonStateKeptOpen = 0x200000,
    kQVButtonStateDefault = 0x10000,
    kQVButtonStateMixed = 0x100000,
    kQVButtonStateVisited = 0x400000,
};

// The icons by index: armed, disabled, hilited, icon, visited, hover.
enum : uint32_t {
    kQVButtonIconArmed = 0,
    kQVButtonIconDisabled = 1,
    kQVButtonIconHilited = 2,
    kQVButtonIconIcon = 3,
    kQVButtonIconVisited = 4,
    kQVButtonIconHover = 5,
    kQVButtonIconCount = 6,
};

class QVButton;
class QVField;
class QVImage;

// Hears of a button's picks before "menuPick" is sent (a widget's pop-up menu sets one on a
// button of its own).
class QVMenuPickObserver {
public:
    virtual ~QVMenuPickObserver() = default;
    // True when the pick is taken care of and no "menuPick" is sent.
    virtual bool MenuPicked(QVButton& button, QVStringRef pick, QVStringRef previous) = 0;
};

// The icon ids of a button, made when the first is set and freed when all six are 0, and the
// image shown of them (the button is among its referrers).
struct QVButtonIcons {
    QVObjectHandle* shown = nullptr;  // one reference, or none
    uint32_t shown_id = 0;
    uint32_t ids[kQVButtonIconCount] = {};
};

class QVButton : public QVButtonBase {
public:
    QVButton();
    QVButton(const QVButton& source);
    ~QVButton() override;
    QVButton& operator=(const QVButton&) = delete;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    const QVPropertyTable* GetPropertyTable() const override;
    // Tag 8, the common record with the button's own block, its parts, the property sets and
    // a hilite record per card (with a card id only that card's, as card 0).
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // The node of the card (0 with sharedHilite) as a new node the caller owns: the node
    // itself, unlinked, when taking; a fresh one when there is none. None when memory runs out.
    void* GetCardData(uint32_t card_id, bool take) override;
    // The node takes the place of the card's, keyed to that card.
    void SetCardData(uint32_t card_id, void* data) override;
    void PurgeCardData() override;
    void CollapseCardData() override;

    [[nodiscard]] bool Activate(QVStringRef key) override;
    // The first opening registers the accelerator and prepares a pulldown's menu; the state
    // follows the current card's hilite on every opening. The last closing undoes it.
    uint32_t Open() override;
    void Close() override;
    // Presses and releases in the browse tool hilite and arm the button by its style and the
    // look; the other tools get the control's handling.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    // An autoArm button arms while the pointer is inside; a button with a hover icon shows it.
    bool MouseMove(int16_t x, int16_t y) override;
    // The pointer left: disarmed, hover off, and a press loses its hilite.
    void LoseMouseFocus() override;
    // In the browse tool a double click on a combo box's entry field, or on the open menu's
    // stack, goes there, and its release after it; otherwise the control's handling.
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    // Outside the Macintosh look (unless default, autoArm or a combo box) a button with
    // traversalOn takes the focus, arms, and a standard bordered one is drawn as the card's
    // default for the time; "focusIn" and "focusOut".
    void KeyFocusIn() override;
    void KeyFocusOut() override;
    bool FocusNext(bool restart) override;
    bool FocusPrevious(bool restart) override;
    // The base setter; a new name is a new label when none is set, so the mnemonic moves.
    void SetNameProperty(QVExecContext& context, QVStringRef value) override;
    // A prepared menu is made again for the new size.
    void SetRect(const QVRectangle& rectangle) override;
    // The base setters; a prepared menu is made again in the new text attributes, and the
    // entry field takes them.
    void SetTextHeight(QVExecContext& context, const uint16_t* value) override;
    void SetTextFont(QVExecContext& context, const QVStringRef* value) override;
    void SetTextSize(QVExecContext& context, const uint16_t* value) override;
    void SetTextStyle(QVExecContext& context, uint16_t value) override;
    // The base setters, then the icon of the new state; the entry field is told too.
    void SetEnabled(QVExecContext& context, bool value) override;
    void SetDisabled(QVExecContext& context, bool value) override;
    // The base setters; a combo box's entry field takes the same setting.
    void SetCantSelect(QVExecContext& context, bool value) override;
    void SetMargins(QVExecContext& context, const QVMarginsValue& value) override;
    // Its own when set; else check box 2, radio button 3, other buttons 1, menus by mode.
    uint32_t GetThemeControlType() const override;
    // Plus 0x40 when default and 0x20 while pressed with the pointer on it.
    uint32_t GetThemeState() const override;
    // A pulldown menu button also answers for the kind menu.
    QVControl* FindByNumber(uint32_t kind, uint32_t& x_counter) override;
    QVControl* FindByName(uint32_t kind, QVStringRef name) override;
    bool CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) override;
    // A tabbed button outside the pointer tool is hit only on its row of tabs.
    bool HitTest(const QVRectangle& rectangle) override;
    bool IsHilitedInFamily(uint16_t family, uint32_t card_id) const override {
        return family_ == family && IsHilited(card_id);
    }
    // The card shows the button as its default one, or stops; drawn with the focus margin.
    void SetDefaultState(bool shown) override;
    void ForgetMenuStack(QVObject* stack) override;
    // The `default` flag; an open button becomes or stops being the card's default button.
    void SetDefault(bool value);
    // While drawn as default 1 (Windows 95) or 4; in the Motif look the focus border of a
    // focused button that is not tabbed is added.
    uint16_t GetFocusBorderWidth() const override;
    // Space activates the button, and Return or Enter while it is armed or the default; not
    // with alt held.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    uint16_t GetFamily() const { return family_; }
    // A stack being built sets these without a message or a redraw.
    void SetFamily(uint16_t family) { family_ = family; }
    void SetLabelWidth(uint16_t width) {
        label_width_ = width;
        SetFlags(width != 0, kQVButtonFlagHasLabelWidth);
    }
    // Whether the button is hilited on the card (0: the current card).
    bool IsHilited(uint32_t card_id) const;
    // 0 off, 1 on, 2 mixed (kept as on) on the card (0: the current card); with a family the
    // other buttons of the family on the current card go off.
    void SetHilite(uint32_t card_id, uint8_t value);
    // The label when one is set, else the name, as a new reference; false when memory runs out.
    [[nodiscard]] bool GetLabel(QVStringRef& r_label) const;
    // The label as set (empty when none). Lent.
    QVStringRef GetOwnLabel() const { return label_ != nullptr ? label_ : kQVEmptyString; }
    // Stores the label when it differs (exactly), with the has-label flag when not empty.
    void SetLabel(QVStringRef label);
    // The stack the button's menu shows (built from the text or named), or none.
    QVObject* GetMenuStack() const;
    // Prepares the menu when there is none: the named stack, or a stack of item buttons built
    // from the text (with stacks of their own for cascades). Whether a menu stack is there.
    [[nodiscard]] bool EnsureMenu(bool force) override;
    // Drops the menu: a built one (with text, or when forced) is deleted with its accelerators.
    void FreeMenu(bool force);
    // Opens the menu stack against the button (a cascade's beside it): the pointer grabbed when
    // opened by a press, an option menu placed over its current item.
    void OpenMenu(bool by_press);
    // Closes the open menu stack, a pop-up menu of the object as the base does; with disarm
    // the button is disarmed too.
    void CloseMenu(bool from_choice, bool disarm) override;
    // The menu stack is there and open.
    bool HasOpenMenuStack() const;
    // The field a combo box edits its label in, or none.
    QVField* GetEntryField() const { return entry_; }
    // The field of a list menu (a combo box's, an option menu's in the Windows 95 look), or none.
    QVField* GetListMenuField() const;
    // Combo boxes, and option menus in the Windows 95 look, show their lines as a list field.
    bool UsesListMenu() const;
    // What the menu stack chose (empty for nothing) and its number: the new menuHistory, the
    // label of an option menu or a combo box, and the report; without a choice "mouseRelease".
    // False when memory runs out.
    [[nodiscard]] bool TakeMenuChoice(QVStringRef pick, uint16_t number, uint16_t mouse_button);
    // Reports the pick: an item of a built cascade queues the path of labels joined by "|" for
    // the top menu button; any other sends "menuPick", then "mouseUp" when that was not
    // handled. False when memory runs out.
    [[nodiscard]] bool SendMenuPick(QVStringRef pick);
    // The observer, else "menuPick" with the pick and the previous one (when given); the
    // status of the message, handled for the observer.
    uint32_t NotifyMenuPick(QVStringRef pick, QVStringRef previous);
    void SetPickObserver(QVMenuPickObserver* observer) { pick_observer_ = observer; }
    // 0 an ordinary button, 1 an item of a menu built from text, 2 a separator of one.
    uint8_t GetMenuItemKind() const { return menu_item_kind_; }
    bool GetNamesForPicks() const { return names_for_picks_; }
    // What a menu stack asks of its items.
    [[nodiscard]] bool GetMenuItem(QVButtonMenuItem& r_item) const override;

    // ---- Drawing (button_draw.cpp, button_parts.cpp, button_tabs.cpp) ----
    // The button in its style, menu mode, state and the look: background, border, default
    // ring, icon, label lines, focus mark and glyphs, the theme drawing what it supports.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // An icon-only button is hit on its icon's pixels; any other on its rectangle.
    [[nodiscard]] bool GetShape(QVObjectShape& r_shape) override;
    void ReleaseShape(QVObjectShape& x_shape) override;
    // The control's record, pressed only where the press counts, and hilite, hover, focus.
    void FillThemeInfo(QVThemeDrawInfo& x_info) override;
    // After the mouse handling changed hilite, arm or hover: redrawn unless an icon-only button
    // shows nothing new.
    void RedrawState();
    static constexpr int32_t GetCheckWidth() { return 13; }
    // The part drawers, each offered to the theme first when it draws the widget.
    void DrawCheckBox(QVContext& context, const QVRectangle& r, bool show_armed);
    void DrawRadioButton(QVContext& context, const QVRectangle& r, bool show_armed);
    // The label area loses the indicator's width.
    void DrawOptionIndicator(QVContext& context, const QVRectangle& r, QVRectangle& r_label);
    void DrawPulldownFrame(QVContext& context, const QVRectangle& r);
    void DrawCascadeArrow(QVContext& context, const QVRectangle& r);
    void DrawComboArrow(QVContext& context, const QVRectangle& r);
    void DrawPushButton(QVContext& context, const QVRectangle& r);
    void DrawRoundedFrame(QVContext& context, const QVRectangle& r);
    // Around the rectangle grown by 3.
    void DrawRoundedDefaultRing(QVContext& context, const QVRectangle& r);
    void DrawPopupArrows(QVContext& context, const QVRectangle& f);
    // Every tab of the menu lines with its label, then the pane's frame.
    void DrawTabs(QVContext& context, const QVRectangle& r);
    // One label line at its baseline with the accelerator text, underline, strikeout and the
    // mnemonic's underline (0: none; from 1 in the line).
    void DrawLabelLine(QVContext& context, int32_t x, int32_t y, int32_t width,
                       const QVRectangle& area, QVStringRef text, uint16_t style,
                       uint32_t mnemonic);
    // The tab where the press started (-1 none).
    int32_t GetPressTab() const { return press_tab_; }

    // The menu text, one item a line: the button's text as a container. Lent.
    QVStringRef GetMenuText() const { return menu_text_ != nullptr ? menu_text_ : kQVEmptyString; }
    // Keeps the text when it differs, starts the history again at 1 and takes the label from
    // it (option and combo box menus); the same text only takes the label again.
    void SetMenuText(QVStringRef text);

    // The label's widest line in the button's font with the margins and the room the style
    // takes; 0 while closed.
    int16_t GetFormattedWidth();
    // The font's ascent and descent with the top and bottom margins; 0 while closed.
    int16_t GetFormattedHeight();
    // The width of the tabs of a tabbed button, each line of the text one tab.
    int32_t GetTabsWidth();
    // The 0-based tab at the point's x from the left edge (the count past the last one),
    // 0xFFFF outside the button.
    uint32_t TabAtPoint(int16_t x, int16_t y);
    // Makes the tab at the point current unless it is already or is disabled, reporting
    // "menuPick" with its line and the old one. False when memory runs out.
    [[nodiscard]] bool SwitchTabAt(int16_t x, int16_t y);
    // The range of line menuHistory of the text; {0, 0} when there is no such line.
    QVRange GetMenuHistoryRange() const;
    // The chunk and the line of a combo box that menuHistory selects, for the selection
    // functions: "char 5 to 7 of button 1", "line 2 of button 1". False when memory runs out.
    [[nodiscard]] bool DescribeSelectedChunk(uint32_t number, QVStringRef& r_text) const;
    [[nodiscard]] bool DescribeSelectedLine(uint32_t number, QVStringRef& r_text) const;
    // The entry field's text, or without one line menuHistory of the text.
    [[nodiscard]] bool GetSelectedText(QVStringRef& r_text) const;
    // The flags of a button the create command makes as a menu of the menubar.
    void SetMenuDefaultFlags() { flags_ = kQVButtonMenuObjectFlags; }
    // The style code as read (8 to 11 derived from the flags).
    uint32_t GetStyle() const;
    // Clears the style bits and sets those of the code.
    void SetStyle(uint32_t style);
    uint8_t GetMenuMode() const { return menu_mode_; }
    // A new mode frees the menu; option menus and combo boxes take their label from the text.
    void SetMenuMode(uint8_t mode);
    uint16_t GetMenuHistory() const { return menu_history_; }
    // The line (or item) of the menu text that is current, limited to the lines there are;
    // reports "menuPick" when it changed, with the new line and the old one (a pulldown,
    // popup or cascade menu: the path of tags down to the item, joined by "|"). Nothing
    // without menu text. False when memory runs out.
    [[nodiscard]] bool SetMenuHistory(uint32_t number);
    // Option menus and combo boxes show line menuHistory of the text as their label; whether
    // the label changed.
    bool UpdateLabelFromHistory();
    // The id of the icon of the index (0 without icons).
    uint32_t GetIcon(uint32_t index) const { return icons_ != nullptr ? icons_->ids[index] : 0; }
    // Stores the id; has-icons and showIcon follow whether any id is set, and the record goes
    // with the last one.
    void SetIcon(uint32_t index, uint32_t id);
    // The icon the state asks for shows, when open and with icons: disabled, armed (hilited
    // while a mouse button is down, else hover or armed), hilited, hover, visited or icon; an id
    // of 0 stands for icon.
    void UpdateIcon();
    // The id of the image shown (0 none).
    uint32_t GetShownIcon() const { return icons_ != nullptr ? icons_->shown_id : 0; }
    bool ImageSourceChanged(QVObject* image, bool going_away) override;
    void SetVisited(bool visited);
    uint8_t GetMnemonic() const { return mnemonic_; }
    // The position (from 1) of the mnemonic character in the effective label, 0 none; entered
    // again in the key tables.
    void SetMnemonic(uint8_t position);
    uint16_t GetAcceleratorKey() const { return accelerator_key_; }
    uint8_t GetAcceleratorModifiers() const { return accelerator_modifiers_; }
    // The key from its text: a character, or the code of a key name; empty clears it.
    void SetAcceleratorKey(QVStringRef key);
    // Modifier bits as the enumeration gives them: "command" is control and "option" alt.
    void SetAcceleratorModifiers(uint32_t bits);

private:
    friend struct QVButtonPropertyAccess;
    friend class QVButtonMenuBuilder;

    // Whether the hilite follows presses directly: in the Motif look, with icons, or for
    // styles other than the boxes.
    bool HilitesOnPress() const;
    bool IsBox() const;
    // Sets the hilite of the current card and unhilites the family when on.
    void StoreHilite(bool hilited);
    // What files of 2000 and older mean: rectangles without the focus border, menu names.
    void UpgradeOldLayout();
    // The width of the tab of the line (from 1) with its padding.
    int32_t TabWidth(uint32_t line);
    // An open, enabled button enters the character of its mnemonic in its stack's key table and,
    // with a menu, in the open-stacks list; Unregister takes it out of both.
    void RegisterMnemonic();
    void UnregisterMnemonic();
    // The press, move and release while the menu is open.
    bool MenuMouseDown(uint16_t button);
    bool MenuMouseMove(int16_t x, int16_t y);
    bool MenuMouseUp(uint16_t button);
    bool MenuKeyDown(QVStringRef text, uint32_t key);
    // A pulldown menu gives way to another pulldown button under the point beside it, which is
    // pressed and opens its menu; false when there is none.
    bool SwitchPulldownAt(int16_t x, int16_t y);
    // The cascade item of the open menu whose submenu (or one of its own) is under the point of
    // this button's stack, with the point in the menu's coordinates; none otherwise.
    QVButton* GetOpenCascade(int16_t x, int16_t y, QVPoint& r_at) const;
    // The visible, enabled pulldown buttons of this one's group or card with its menu mouse
    // button, this one among them, in layer order.
    std::vector<QVButton*> PulldownsBeside();
    // This menu closes and the other button, given "mouseDown", opens its own.
    bool MoveMenuTo(QVButton* other, bool by_press);
    // The list menu: a field of the text's lines in a menu stack as wide as the button.
    [[nodiscard]] bool BuildListMenu();
    // The line under the point of the menu stack hilites; a press beside the list scrolls it.
    void TrackListMenu(QVField& list, QVPoint at);
    // The hilited line of the list menu and its number; empty for none.
    [[nodiscard]] bool ListMenuChoice(QVStringRef& r_pick, uint16_t& r_number) const;
    // The combo box's entry field: made holding the label, opened and placed with the button;
    // deleted keeping its text as the label.
    void MakeEntryField();
    void DeleteEntryField();
    void PlaceEntryField();
    // The label takes the entry field's text.
    void TakeLabelFromEntry();
    // A combo box gives a key to its entry field, which takes every key.
    bool EntryKeyDown(QVStringRef text, uint32_t key);
    // A radio button in a group that is now hilited on the card has the group unhilite its
    // other radio buttons.
    void TellGroupOfHilite(uint32_t card_id);
    // The current menu button is no longer this one.
    void ForgetAsCurrentMenuButton();
    // Registers the accelerator again with the open-stacks list when the button is open.
    void UpdateAccelerator();
    // The number of the lines of the menu text.
    uint32_t CountMenuLines() const;
    // Line `number` (from 1) of the menu text; empty past the last.
    [[nodiscard]] bool CopyMenuLine(uint32_t number, QVStringRef& r_line) const;
    // The card the hilite of the card id is kept for.
    uint32_t HiliteCardId(uint32_t card_id) const;
    QVCardData* FindCardData(uint32_t card_id) const;
    void UnhiliteFamily();
    void FreeCardData();
    // The card the button is on (through its groups), else its stack's current card.
    QVCard* CardOfButton();
    // The card takes the button as its default button, drawn so, or lets go of it.
    void BecomeDefault(bool becomes);
    // The icon, and a built menu made again, after a change of the text attributes or size.
    void FontsChanged();
    // Whether the look lets the button take the keyboard focus.
    bool TakesFocusInLook() const;
    bool IsTabbed() const;
    // The kind, with menu (51) for a pulldown menu button.
    bool AnswersForKind(uint32_t kind) const;
    // Drawing helpers: the look, whether the theme draws the widget type, and the widget drawn
    // by it (the record filled for the type, the extra state bits added).
    bool ThemeSupports(uint32_t type) const;
    [[nodiscard]] bool DrawThemeWidget(QVContext& context, uint32_t type, const QVRectangle& rect,
                                       uint32_t extra_state, uint32_t attributes);
    // Pressed: a press in the button with the pointer still inside its rectangle.
    bool IsPressedInside() const;
    bool HasOwnColorOrPattern(uint32_t index) const;
    // The image the icon record shows, or none.
    QVImage* GetShownIconImage() const;
    // What follows the border: the text colour, the icon, the label lines, the focus mark and
    // the glyph (the press offset is 0 or 1).
    void DrawContent(QVContext& context, const QVRectangle& dirty, const QVRectangle& r, int32_t cx,
                     int32_t cy, bool native_push, bool show_armed, int32_t press_offset,
                     bool theme_drawn, const QVRectangle& label_area);
    // The icon the state asks for, without the fallback.
    uint32_t WantedIconIndex() const;
    // The record of icons, made when absent; none when memory runs out.
    QVButtonIcons* EnsureIcons();
    // Closes the image shown and forgets it.
    void CloseShownIcon();
    void FreeIcons();

    // Ordered by width, so that no padding falls between members: every button carries these.
    QVObjectHandle* menu_ = nullptr;   // one reference, or none
    QVStringRef menu_text_ = nullptr;  // none until set
    // The hilite on each card (card id 0: every card, with sharedHilite), in a ring.
    QVCardData* card_data_ = nullptr;
    // What the record holds beyond the menu text, kept so that a button read is written the
    // same: icons, label, menu and accelerator settings.
    QVButtonIcons* icons_ = nullptr;  // owned, or none
    QVStringRef label_ = nullptr;
    QVNameRef menu_name_ = nullptr;
    QVStringRef accelerator_text_ = nullptr;
    QVMenuPickObserver* pick_observer_ = nullptr;  // not owned
    QVField* entry_ = nullptr;                     // owned, or none
    // When the press opened the menu (system clock), and where.
    double menu_press_time_ = 0;
    QVPoint menu_press_point_ = {0, 0};
    int32_t press_tab_ = -1;
    uint16_t family_ = 0;
    uint16_t label_width_ = 0;
    uint16_t menu_history_ = 1;
    uint16_t menu_lines_ = 5;
    uint16_t accelerator_key_ = 0;
    uint8_t menu_item_kind_ = 0;
    bool names_for_picks_ = false;
    // Whether the press turned the hilite on (or, for boxes drawn pressed, is inside).
    bool press_hilite_ = false;
    uint8_t menu_mode_ = 0;
    uint8_t menu_mouse_button_ = 1;
    uint8_t accelerator_modifiers_ = 0;
    uint8_t mnemonic_ = 0;
    uint8_t gravity_ = 0;
    // The pointer is over the button (run time only).
    bool hover_ = false;
    // Depth of open menus when this one opened.
    uint8_t menu_depth_ = 0;
    // While the base handles the pointer leaving, the hilite no longer follows it.
    bool losing_mouse_ = false;
};

// The button class in the registry of record classes.
void QVButtonRegisterRecordClass();

// The button whose menu opened while no other was recorded, until its menu closes; none.
QVButton* QVButtonGetCurrentMenuButton();

// The radio marks of the Macintosh look, 16 x 16 each.
enum : uint32_t {
    kQVRadioMarkOff = 0,
    kQVRadioMarkOffPressed = 1,
    kQVRadioMarkOn = 2,
    kQVRadioMarkOnPressed = 3,
    kQVRadioMarkCount = 4,
};
class QVImage;
// The invisible image of a mark, made with the others on the first call in the Macintosh look
// without a native theme and kept for the engine; none otherwise or when memory runs out.
QVImage* QVButtonGetRadioMark(uint32_t which);
// Deletes the marks (engine close).
void QVButtonFreeRadioMarks();

extern "C" {

extern const QVPropertyTable kQVButtonPropertyTable;

}  // extern "C"
