// A field: a control that holds text.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/objects/field_base.h"
#include "engine/platform/geometry.h"
#include "engine/text/block.h"
#include "engine/text/field_card_data.h"
#include "engine/text/paragraph.h"
#include "engine/text/paragraph_attributes.h"
#include "foundation/value.h"

// Flags of QVField::WalkText: which events it reports and what it fills in.
enum : uint32_t {
    kQVWalkParagraphs = 1,   // paragraph begin and end
    kQVWalkLineEnds = 2,     // the end of each wrapped line
    kQVWalkText = 4,         // pieces of text
    kQVWalkListNumbers = 8,  // list numbers
    kQVWalkParagraphStyle = 16,
    kQVWalkCharacterStyle = 32,  // and pieces cut where the style changes
    kQVWalkEffective = 64,       // styles start from the field's effective settings
};

// A field's own flags that its paragraphs fall back on.
enum : uint32_t {
    kQVFieldFlagVGrid = 0x1,
    kQVFieldFlagHGrid = 0x2,
    kQVFieldFlagDontWrap = 0x10000,
    kQVFieldFlagFixedLineHeight = 0x20000,
};
// The colour index of a field's border, which paragraph borders fall back on.
constexpr uint32_t kQVFieldBorderColorIndex = 3;

// The field's saved flags beyond those paragraphs fall back on.
enum : uint32_t {
    kQVFieldFlagTraversalOn = 0x2000,
    kQVFieldFlagDontSearch = 0x8000,
    kQVFieldFlagLockText = 0x40000,
    kQVFieldFlagSharedText = 0x100000,
    kQVFieldFlagListBehavior = 0x200000,
    kQVFieldFlagHScrollbar = 0x400000,
    kQVFieldFlagVScrollbar = 0x800000,
    // The record carries the field's own tab stops.
    kQVFieldFlagTabStops = 0x04000000,
    // A new field: the object's defaults, traversalOn and fixedLineHeight.
    kQVFieldFlagsNew = 0x00022960,
};
// The field's run-time state bits.
enum : uint32_t {
    kQVFieldStateSaving = 0x1,
    kQVFieldStateSendingTextChanged = 0x04000000,
    // The field is the list a button shows as its menu.
    kQVFieldStateMenuList = 0x01000000,
    // A mouse selection or a shift-extension is in progress.
    kQVFieldStateSelecting = 0x2000,
    // The text changed since the field took the focus.
    kQVFieldStateChanged = 0x00020000,
    // A click is giving the field the focus.
    kQVFieldStateFocusingByClick = 0x00400000,
    // The pointer is over the text and shows the text cursor.
    kQVFieldStatePointerInText = 0x00800000,
};
// Flags of the field's behaviour with keys and the mouse.
enum : uint32_t {
    kQVFieldFlagAutoTab = 0x4000,
    kQVFieldFlagMultipleHilites = 0x01000000,
    kQVFieldFlagNonContiguousHilites = 0x02000000,
    kQVFieldFlagNoAutoHilite = 0x10000000,
    kQVFieldFlagToggleHilites = 0x20000000,
    kQVFieldFlagAutoArm = 0x80000000,
};
constexpr int16_t kQVFieldMargin = 8;

// Events of the walk.
enum : uint32_t {
    kQVWalkEventParagraphBegin = 0,
    kQVWalkEventParagraphEnd = 1,
    kQVWalkEventLineEnd = 2,
    kQVWalkEventNativeText = 3,
    kQVWalkEventUnicodeText = 4,
};

struct QVFieldWalkEvent {
    bool has_paragraph_style = false;
    QVParagraphAttributeSet paragraph_style;
    bool has_character_style = false;
    QVCharacterAttributeSet character_style;
    QVStringRef text = nullptr;  // the paragraph's, lent
    uint32_t piece_offset = 0;
    uint32_t piece_length = 0;
    bool first_paragraph = false;
    // The paragraph where the range ends: no line break after it.
    bool last_paragraph = false;
    int32_t list_number = 0;
};

// What a walk reports to; false stops the walk.
class QVFieldWalkCallback {
public:
    virtual ~QVFieldWalkCallback() = default;
    virtual bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) = 0;
};

struct QVRtfParagraphEvent;
struct QVFieldRangeUpdate;
struct QVRectangle32;

// The measures of a chunk of a field's text.
enum class QVFieldChunkMeasure : uint8_t {
    kCharIndex,
    kLineIndex,
    kTop,
    kLeft,
    kWidth,
    kHeight,
    kRect,
};
struct QVParagraphMark;
struct QVRtfRunEvent;
enum QVRtfError : int;

class QVField : public QVFieldBase {
public:
    // A field starts without per-card text; the first read of its text makes one empty
    // paragraph.
    QVField();
    // Copies of the per-card texts (the shown one as shown), the margins, tab settings and
    // label; no scroll positions, found range or bars (the copy makes its own bars).
    QVField(const QVField& source);
    QVField& operator=(const QVField&) = delete;
    // Closes the field until it is closed, storing the shown text.
    ~QVField() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // The paragraphs of the selected per-card texts: with sharedText the shared one, with a
    // card id that card's, else every card's.
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    // list 8, label 6 (locked, not opaque), else inputfield 7, unless the object names one.
    uint32_t GetThemeControlType() const override;
    void FillThemeInfo(QVThemeDrawInfo& x_info) override;

    // ---- The record (field_record.cpp) ----
    // Tag 10: the common record, margins, first indent, tab stops, property sets, the per-card
    // records (with a card id only that card's, as card 0) and the own bars' records.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    // The field's sub-record (text direction, tab alignments, keyboard and return-key types)
    // in front of the object's extended data.
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;

    // ---- Per-card text (field_cards.cpp) ----
    // A node for the caller: a copy of the card's, or the card's own taken out (a new empty
    // one for card 0 or a card without one). None when memory runs out.
    void* GetCardData(uint32_t card_id, bool take) override;
    // The node becomes the card's text (card 0 with sharedText), the one before deleted.
    void SetCardData(uint32_t card_id, void* data) override;
    // Drops the texts of cards that no longer show the field's outermost group (all but the
    // shared one with sharedText).
    void PurgeCardData() override;
    // Keeps the first text only, as the current card's.
    void CollapseCardData() override;
    // The node of a card (0 with sharedText) in the list, made and appended when asked.
    QVCardData* FindCardData(QVCardData*& x_list, uint32_t card_id, bool create);
    // The card's paragraphs (0: the shown text, or the current card's); none only when
    // memory runs out.
    QVParagraph* GetParagraphsForCard(uint32_t card_id);
    // The shown paragraphs become the field's and take its font; the text state starts over.
    void AttachParagraphs();
    static void DetachParagraphs(QVParagraph* ring);
    // Marks the text changed and sends "textChanged" (not again while it is being sent).
    void SendTextChanged();
    QVCardData* GetCardDataList() const { return card_data_; }
    QVCardData* GetScrollPositions() const { return scroll_positions_; }
    bool IsSharedText() const { return (flags_ & kQVFieldFlagSharedText) != 0; }
    int16_t GetFirstIndent() const { return first_indent_; }
    int32_t GetTextDirection() const { return text_direction_; }
    uint8_t GetKeyboardType() const { return uint8_t(keyboard_types_ & 0xF); }
    uint8_t GetReturnKeyType() const { return uint8_t((keyboard_types_ >> 4) & 0xF); }
    uint16_t CountTabStops() const { return tabs_ != nullptr ? tabs_->stop_count : 0; }
    const uint16_t* GetTabStops() const { return tabs_ != nullptr ? tabs_->stops : nullptr; }
    uint16_t CountTabAlignments() const { return tabs_ != nullptr ? tabs_->alignment_count : 0; }
    const int32_t* GetTabAlignments() const {
        return tabs_ != nullptr ? tabs_->alignments : nullptr;
    }
    // False when memory runs out (the stops as they were).
    [[nodiscard]] bool SetTabStops(const uint16_t* stops, uint16_t count);
    [[nodiscard]] bool SetTabAlignments(const int32_t* alignments, uint16_t count);
    void SetTextDirection(int32_t direction) { text_direction_ = direction; }
    void SetKeyboardType(uint8_t type) {
        keyboard_types_ = (keyboard_types_ & ~0xFu) | (type & 0xFu);
    }
    void SetReturnKeyType(uint8_t type) {
        keyboard_types_ = (keyboard_types_ & ~0xF0u) | uint32_t(type & 0xF) << 4;
    }
    void SetFirstIndent(int16_t indent) { first_indent_ = indent; }
    int32_t GetCursorMovement() const { return cursor_movement_; }
    void SetCursorMovement(int32_t movement) { cursor_movement_ = movement; }
    // None when there is none.
    QVStringRef GetLabel() const { return label_; }
    void SetLabel(QVStringRef label);
    // The ring becomes the card's text (0: the shown text); the one before goes.
    void SetParagraphsForCard(uint32_t card_id, QVParagraph* ring);
    // The shown text stays and is kept from now on as the shared text (or the current card's);
    // the text kept there before goes to the node that was shown.
    void SwitchSharedText(bool shared);
    int32_t GetFoundOffset() const { return found_offset_; }
    int32_t GetFoundLength() const { return found_length_; }

    [[nodiscard]] bool Find(QVExecContext& context, uint32_t card_id, uint32_t mode,
                            QVStringRef text, uint32_t options) override;
    void ClearFound() override;
    // [start, end) of the card's text in code units (a start of the largest integer: the end)
    // replaced by the text, whose line feeds make paragraphs. The runs around keep their
    // styles; the new text takes those of the run it joins (the deleted text's with the styled
    // delete mode). False when memory runs out.
    [[nodiscard]] bool FindLines(uint32_t card_id, uint32_t first, uint32_t last, uint32_t& r_start,
                                 uint32_t& r_end) override;
    [[nodiscard]] bool ReplaceText(uint32_t card_id, int32_t start, int32_t end, QVStringRef text,
                                   uint32_t delete_mode) override;
    // Lines and paragraphs move whole, keeping their styles, an empty last one staying last;
    // other chunk kinds sort the plain text, which loses the styles.
    [[nodiscard]] bool SortLines(QVExecContext& context, uint32_t card_id, uint32_t chunk_kind,
                                 uint32_t direction, uint32_t type, QVExpression* key) override;
    void ShowFound() override;
    // The ring (taken over) replaces [start, end) of the card's text, its first and last
    // paragraphs joined to the text before and after the range (keeping the attributes of the
    // paragraph that comes first when asked); both the smallest integer: the whole text.
    void ReplaceParagraphs(QVParagraph* ring, uint32_t card_id, int32_t start, int32_t end,
                           bool keep_attributes);
    // Brackets a change of the runs or paragraphs of a range of the card's text: the paragraph
    // that holds the start, start and end made relative to it. With relayout_all the shown
    // text starts over (selection kept aside, scrolled to the top) and comes back laid out
    // with its scroll and selection; otherwise the band the caller changed is redrawn.
    QVParagraph* BeginRangeUpdate(bool relayout_all, uint32_t card_id, int32_t& x_start,
                                  int32_t& x_end, QVFieldRangeUpdate& r_update);
    void EndRangeUpdate(QVFieldRangeUpdate& x_update);
    // A structured import (HTML, RTF, a styled array) replaces the text: a second HTML set is
    // refused meanwhile.
    bool IsImporting() const { return importing_; }
    class ImportScope {
    public:
        explicit ImportScope(QVField& field) : field_(field), was_(field.importing_) {
            field.importing_ = true;
        }
        ~ImportScope() { field_.importing_ = was_; }
        ImportScope(const ImportScope&) = delete;
        ImportScope& operator=(const ImportScope&) = delete;

    private:
        QVField& field_;
        bool was_;
    };
    // ---- Hilited lines and flagged stretches (field_properties_ranges.cpp) ----
    // An open list field's hilited lines, from 1 in order; none for any other field.
    std::vector<uint32_t> GetHilitedLines() const;
    // In an open list field only: the lines named (from 1; those past the text left out) are
    // hilited and no others. The first line named, when it exists, takes the list's focus
    // frame, scrolled into view with show; the goal x of Up and Down stays unless this field
    // shows the cursor.
    void SetHilitedLines(const uint32_t* lines, uint32_t count, bool show = false);
    // Unhilites every line; how many were hilited.
    uint16_t ClearListHilites();
    // The flagged stretches of the card's text: first and last character numbers from 1.
    [[nodiscard]] bool GetFlaggedRanges(uint32_t card_id,
                                        std::vector<std::pair<uint32_t, uint32_t>>& r_ranges);
    // Unflags the card's whole text, then flags each stretch (first and last character numbers
    // from 1, both included). False when memory runs out.
    [[nodiscard]] bool SetFlaggedRanges(uint32_t card_id,
                                        const std::vector<std::pair<int32_t, int32_t>>& ranges);
    void Unselect() override;
    [[nodiscard]] bool CopySelectedText(QVStringRef& r_text) const override;
    uint32_t GetFirstHilitedLine() const override;
    // The runs that show the image keep it, or forget it when it is going; whether any did.
    bool ImageSourceChanged(QVObject* image, bool going_away) override;

    // ---- The inherited setters (field_properties_setters.cpp): each lays the text out again;
    // threeD, opaque and enabled pass the flags on to the own bars first ----
    void SetTextHeight(QVExecContext& context, const uint16_t* value) override;
    void SetTextFont(QVExecContext& context, const QVStringRef* value) override;
    void SetTextSize(QVExecContext& context, const uint16_t* value) override;
    void SetTextStyle(QVExecContext& context, uint16_t value) override;
    void SetOpaque(QVExecContext& context, bool value) override;
    void SetShadow(QVExecContext& context, const QVShadowValue& value) override;
    void SetThreeD(QVExecContext& context, bool value) override;
    void SetEnabled(QVExecContext& context, bool value) override;
    void SetWidth(QVExecContext& context, uint16_t value) override;
    void SetEffectiveWidth(QVExecContext& context, uint16_t value) override;
    void SetHeight(QVExecContext& context, uint16_t value) override;
    void SetEffectiveHeight(QVExecContext& context, uint16_t value) override;
    void SetRectProperty(QVExecContext& context, QVRectangle value) override;
    void SetEffectiveRectProperty(QVExecContext& context, QVRectangle value) override;
    void SetLeftMargin(QVExecContext& context, int16_t value) override;
    void SetRightMargin(QVExecContext& context, int16_t value) override;
    void SetTopMargin(QVExecContext& context, int16_t value) override;
    void SetBottomMargin(QVExecContext& context, int16_t value) override;
    void SetMargins(QVExecContext& context, const QVMarginsValue& value) override;
    // The own bars take the field's threeD, opaque and disabled flags.
    void SyncScrollbarFlags();
    // The object's fonts, then the shown paragraphs' when they changed; whether any did.
    bool RecomputeFonts(QVFont* parent_font, bool force) override;
    // The full relayout after a setter, while the field is open.
    void RelayoutAfterSetter();

    // ---- Keys and the focus (field_keys.cpp) ----
    // Focus in sends "openField" (a locked or list field "focusIn") and starts the blink; a
    // focus taken by keys selects the whole text with autoTab.
    void KeyFocusIn() override;
    // "closeField" after a change, else "exitField" (a locked or list field "focusOut").
    void KeyFocusOut() override;
    // Keys are not the field's while a structured import replaces its text; the key tables
    // give the action of the others.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    uint16_t GetFocusBorderWidth() const override;
    // Carries out a key action; false when the key is not the field's.
    bool DoKeyAction(uint8_t action, QVStringRef text, uint32_t key);
    // Typed text at the cursor over the selection, joined to the typing undo record it
    // continues; "textChanged" after it.
    void TypeText(QVStringRef text);
    // Actions 1 to 9: the selection, else a unit around the cursor (joining paragraphs at
    // their edges), with a deletion undo record.
    void DeleteKey(uint8_t action);
    // Text that came without key presses (the transient selection): under 32 characters each
    // goes through "keyDown" and "keyUp" as if typed.
    void InsertTypedText(QVStringRef text);
    bool IsVisualCursorMovement() const { return cursor_movement_ == 1; }
    void TabKey(QVStringRef text);
    void FocusKey(uint8_t action);
    // Splits the paragraph at the cursor; with autoTab on the last visible line the focus
    // moves on instead.
    void ReturnKey();
    void CentreCursorLine();
    // Actions 23 to 46: moves of the cursor, extending the selection with shift.
    void MoveKey(uint8_t action);
    // Actions 49 to 52: the wheel, 15 per cent of the visible text, "scrollbarDrag" after.
    void ScrollKey(uint8_t action);
    // Gives up the selection: with clear_always the field stops being the active one.
    void Unselect(bool clear_always, bool give_up_clipboard);

    // ---- The pointer (field_pointer.cpp): what the field does after its own bars ----
    bool PointerMove(int16_t x, int16_t y);
    bool PointerDown(uint16_t button);
    bool PointerUp(uint16_t button, bool release);
    bool PointerDoubleDown(uint16_t button);
    bool PointerDoubleUp(uint16_t button);
    // "internal" blinks the cursor, "internal2" scrolls a mouse selection outside the text.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // Starts a mouse selection at a point of the card (by words with word), extending it with
    // shift; a list hilites the line.
    void PressAt(int32_t x, int32_t y, bool word);
    void MoveSelectionTo(int32_t x, int32_t y);
    void DragSelectTo(int32_t x, int32_t y);
    void EndMouseSelection();
    // The stack's cursor: the arrow over the selection, the text cursor beside it.
    void UpdatePointerShape();
    // Each run of the pressed link gets the link hilite or loses it (then visited with
    // visit), and the link is redrawn.
    void HiliteLink(bool on, bool visit);
    // Whether the runs of the pressed link are still in the text (forgotten when not).
    bool HoldsPressedLink();
    // The pointer left: no selection, pressed link or press flags go on.
    void EndPointerTracking();
    // The pointer no longer over the text: the stack's cursor is the tool's again.
    void LeaveText();

    // ---- Undo records and drops (field_edit.cpp) ----
    // Reverts a text record (kinds 4 to 7) so that the next undo reverts that again.
    void Undo(QVUndoRecord* record) override;
    // Copies of the ring at the selection, as one typing record with what they replaced;
    // nothing in a locked field, a cantModify stack or a closed field. The ring is freed
    // with free_ring, else handed back.
    QVParagraph* PasteParagraphs(QVParagraph* ring, bool free_ring);
    // Text dropped inside its own field: the selection moves to the drop offset, one record.
    void MoveDroppedParagraphs(QVParagraph* ring, int32_t offset);
    // The source side of a move to another object, recorded without clearing the list.
    void DeleteRangeWithUndo(int32_t start, int32_t end);
    // The length of a ring's text, a line break between paragraphs.
    static int32_t RingLength(const QVRingListNode* ring);
    // A drag from the field: "dragStart" for a locked field or a press inside the selection,
    // which unless handled puts the selection on the drag board to be copied or moved.
    void DragStart() override;
    // Only while the field is the active one.
    void UnselectIfActive() override;
    // Styled text that cannot be read leaves the selection alone.
    void ReplaceSelection(QVDataRef styled_text) override;
    // A move into the selection itself changes nothing; the moved text stays selected.
    void MoveSelection(int32_t index) override;
    void DeleteRange(int32_t start, int32_t end) override;
    // The offset in the text nearest the mouse (field_cursor.cpp); 0 while closed.
    int32_t GetIndexAtMouse() override;
    // The press inside the selection is over; the cursor a hovering drop showed goes from a
    // field without the focus (field_edit.cpp).
    void EndTextDrag() override;
    void ShowDropPosition(bool show) override;
    // The cursor at the selection's end, scrolled into view (field_cursor.cpp).
    void ShowSelection() override;
    void ComposeText(bool ongoing, int32_t cursor, QVStringRef text) override;

    // The HTML of [start, end) of a ring (field_html.cpp), pure ASCII; effective writes what
    // paragraphs and runs leave to the field. False only when the data cannot be made.
    [[nodiscard]] bool ExportHtmlOf(QVParagraph* paragraphs, int32_t start, int32_t end,
                                    bool effective, QVDataRef& r_html);
    // The same of the field's text on a card.
    [[nodiscard]] bool ExportHtml(uint32_t card_id, int32_t start, int32_t end, bool effective,
                                  QVDataRef& r_html);
    // The RTF of [start, end) of a ring (field_rtf.cpp), native text, with the effective
    // attributes; false when memory runs out.
    [[nodiscard]] bool ExportRtfOf(QVParagraph* paragraphs, int32_t start, int32_t end,
                                   QVStringRef& r_rtf);
    // The same of the field's text on a card.
    [[nodiscard]] bool ExportRtf(uint32_t card_id, int32_t start, int32_t end, QVStringRef& r_rtf);
    // Paragraphs from HTML; false when memory runs out.
    [[nodiscard]] bool ImportHTMLText(QVStringRef html, QVParagraph*& r_ring);

    // ---- Fields that serve a button (field_menu.cpp) ----
    // The list a button shows as its menu: a locked list of the text's lines in the line
    // height, with a vertical bar when it scrolls, margins of 6 above and below, no border.
    void SetupAsMenuList(QVStringRef text, uint16_t line_height, bool scrollbar);
    // The entry field of a combo box: owned by the button and named and numbered as it, no
    // border, its margins by the look, holding the text.
    void SetupAsComboEntry(QVControl& button, QVStringRef text);
    // The text as plain lines, one paragraph a line; without memory the text stays.
    void SetTextForMenu(QVStringRef text);

    // ---- The text and its selection ----
    // A place in the text: a paragraph (from 0) and a UTF-16 offset inside it.
    struct TextPosition {
        int32_t paragraph = 0;
        int32_t offset = 0;
    };

    // The ring of the shown text (the current card's while closed): a field without text holds
    // one empty paragraph (none only when memory ran out).
    QVParagraph* GetParagraphs() const;
    // Takes the ring over as the text (none for an empty text); any composition ends and the
    // selection becomes a cursor at the start.
    void SetParagraphs(QVParagraph* ring);
    // The length of the text, one line break counted after every paragraph.
    int32_t CountChars() const;
    // Selects the code units from start to end of the text (both clamped, in order) and
    // becomes the field that holds the selection; the cursor is at the end. An open list
    // field hilites the lines of the range whole, and no others.
    void SelectRange(int32_t start, int32_t end) override;
    // As scripts select: nothing while closed or with traversalOn off. With take_focus the
    // field first takes the keyboard focus from its stack and selects nothing without it;
    // with take_focus or show the range is redrawn and the cursor scrolled into view.
    void SelectRange(int32_t start, int32_t end, bool take_focus, bool show);
    // The selection's offsets; start and end are the cursor's for a bare cursor.
    void GetSelectedRange(int32_t& r_start, int32_t& r_end) const override;
    // The selection as scripts see it, in characters with in_chars: a list's first stretch of
    // adjacent hilited lines without its last line break (false without one); another field's
    // selection only while it is the active field, unless any_field.
    [[nodiscard]] bool GetSelectedRange(bool in_chars, int32_t& r_start, int32_t& r_end,
                                        bool any_field) const;
    // The characters before a code-unit offset of the shown text, each line break one.
    int32_t CharsBefore(int32_t offset) const;
    // The characters (grapheme clusters, each paragraph end one) of [start, end) of the card's
    // text in code units (0: the shown text).
    int32_t CountCharsInRange(uint32_t card_id, int32_t start, int32_t end);
    // Code units in, character numbers out: start the characters before it, end start plus
    // those of the range.
    void UnitsToChars(uint32_t card_id, int32_t& x_start, int32_t& x_end);
    // Characters in, code units out: count characters from character first (from 0) of the
    // card's text become the units from r_start to r_end, each paragraph end one; both 0 for
    // a card without text, and clamped at the text's end.
    void MapCharRange(uint32_t card_id, int32_t first, int32_t count, int32_t& r_start,
                      int32_t& r_end);
    // The end of the selection that stays while it is extended goes to its other end.
    void SwapSelectionAnchors();
    // While a drop hovers: the cursor shows where the text would go, and the drag action
    // becomes move or copy by the modifiers and the actions the source allows.
    void ShowDropCursor();
    TextPosition GetSelectionStart() const { return selection_start_; }
    TextPosition GetSelectionEnd() const { return selection_end_; }
    bool HasSelection() const;
    // Copies of the pieces of the paragraphs a range covers, in a ring the caller owns: a
    // range ending on a line break ends with an empty paragraph. False when memory runs out.
    [[nodiscard]] bool CopyRangeAsParagraphs(int32_t start, int32_t end,
                                             QVParagraph*& r_ring) const;
    // None without a selection.
    [[nodiscard]] bool CopySelectedParagraphs(QVParagraph*& r_ring) const;
    // Deletes the selected text, leaving the cursor where it began, as the one deletion record
    // of the undo list; false when none was (or memory ran out, the text then as it was).
    bool DeleteSelection();
    // The field's text laid out again after an edit and redrawn while open.
    void RelayoutEdited();
    // Only the paragraph an edit changed laid out again, its old height given; the text's
    // extents follow it.
    void RelayoutParagraph(int32_t index, int32_t old_height);
    // The code-unit offset of the text at a point of the card (the nearest line).
    int32_t OffsetAtPoint(int32_t x, int32_t y) const;
    // Replaces the selection by copies of the ring's paragraphs; the cursor goes after them.
    // False when memory runs out.
    [[nodiscard]] bool InsertParagraphs(const QVParagraph* ring);

    // ---- Typed and composed text ----
    // Inserts the text at the selection as typed text (nothing for an empty text, or while
    // importing); while composing it becomes the composition, replacing the one before.
    void InsertText(QVStringRef text);
    void StartComposition();
    // Ends a composition: optionally the stack window's too, and optionally without the text
    // composed so far.
    void StopComposition(bool remove, bool cancel_window);
    void SetCompositionCursor(int32_t offset);
    // The rectangle of the composition at an offset into it (-1: the composition cursor), in
    // the stack's coordinates; false when not composing or past the composition's end.
    [[nodiscard]] bool GetCompositionRect(QVRectangle& r_rect, int32_t offset) const;
    // Removes the composed text that was not committed.
    void DeleteComposition();

    // ---- The clipboard ----
    // The packed styled text of the selection; false without a selection or memory.
    [[nodiscard]] bool GetSelectionAsStyledData(QVDataRef& r_data) const;
    // Clears the system clipboard and puts the selection there as styled text; true also when
    // nothing is selected.
    [[nodiscard]] bool CopySelection();
    // Copies, then deletes the selection.
    [[nodiscard]] bool CutSelection();
    // Selects the range of the card's text (0: the current card) and copies or cuts it; the
    // text of a card not shown is copied or cut where it lies, leaving the selection.
    [[nodiscard]] bool CopyTextRange(uint32_t part_id, int32_t start, int32_t end);
    [[nodiscard]] bool CutTextRange(uint32_t part_id, int32_t start, int32_t end);

    // "char 3 to 5 of field 1": start and end are code units of the text unless in_chars.
    [[nodiscard]] bool DescribeCharRange(int32_t start, int32_t end, QVStringRef& r_text,
                                         bool in_chars);
    // The field's number in descriptions; whether they say "card field".
    bool DescriptionNumber(uint32_t& r_number);

    // "line 2 of field 1" or "line 2 to 3 of field 1" for code units start to end of the text.
    [[nodiscard]] bool DescribeLineRange(int32_t start, int32_t end, QVStringRef& r_text);
    // "x,y" on the card of an offset of the shown text; empty while closed.
    [[nodiscard]] bool DescribeLocation(int32_t offset, QVStringRef& r_text);
    // The selection as scripts see it (field_descriptions.cpp): only the active field shows
    // one, a list field its first stretch of adjacent hilited lines (its text: every hilited
    // line). Empty without one.
    [[nodiscard]] bool GetSelectedChunk(QVStringRef& r_text);
    [[nodiscard]] bool GetSelectedLine(QVStringRef& r_text);
    [[nodiscard]] bool GetSelectedText(QVStringRef& r_text);
    [[nodiscard]] bool GetSelectedLoc(QVStringRef& r_text);

    // ---- What lies at a point and the found range (field_lookups.cpp) ----
    // The range of the text at a point of the card: the whole paragraph with whole_line (or
    // word in a list), the line break only with include_break and not in a list or the last
    // paragraph; else the character or word clicked. on_text: a point below the paragraph under
    // it finds nothing. Whether a range (or a whole line) was found; never while closed.
    [[nodiscard]] bool LocateAtPoint(QVPoint point, bool whole_line, bool word, bool on_text,
                                     bool include_break, int32_t& r_start, int32_t& r_end);
    // The same at the click position (use_click) or the mouse position.
    [[nodiscard]] bool LocateAtMouse(bool whole_line, bool word, bool use_click, bool on_text,
                                     bool include_break, int32_t& r_start, int32_t& r_end);
    // The character, word or line at the click or mouse position and their descriptions;
    // empty when nothing lies there. False only when memory runs out.
    [[nodiscard]] bool GetCharTextAt(bool use_click, QVStringRef& r_text);
    [[nodiscard]] bool GetCharChunkAt(bool use_click, QVStringRef& r_text);
    [[nodiscard]] bool GetWordTextAt(bool use_click, QVStringRef& r_text);
    [[nodiscard]] bool GetWordChunkAt(bool use_click, QVStringRef& r_text);
    [[nodiscard]] bool GetLineChunkAt(bool use_click, QVStringRef& r_text);
    // The link under the click: its first and last run and the card rectangle of its start's
    // line from its left to its right. False without one.
    [[nodiscard]] bool FindLinkAt(QVRectangle& r_rect, QVBlock*& r_first, QVBlock*& r_last);
    // The found range, or with whole_line the paragraph that holds its start (its line break
    // only with include_break and not for the last paragraph); false without one.
    [[nodiscard]] bool GetFoundRange(bool whole_line, bool include_break, int32_t& r_start,
                                     int32_t& r_end);
    // The found range's text, char and line descriptions and location; empty without one.
    [[nodiscard]] bool GetFoundText(QVStringRef& r_text);
    [[nodiscard]] bool GetFoundChunk(QVStringRef& r_text);
    [[nodiscard]] bool GetFoundLine(QVStringRef& r_text);
    [[nodiscard]] bool GetFoundLoc(QVStringRef& r_text);

    // ---- Ranges of a card's text for the chunk properties (field_ranges.cpp) ----
    // The paragraph that holds start, start and finish made relative to it (past the text: the
    // last paragraph, both at its end); found from the paragraph found last, not the first.
    // None only when memory runs out.
    QVParagraph* LocateRange(uint32_t card_id, int32_t& x_start, int32_t& x_finish,
                             int32_t* r_index = nullptr);
    // Where [start, finish) of the card's text lies: the measure asked for (formattedRect
    // fills the rectangle of left, top, width and height). The layout measures are 0 while
    // the field is closed.
    int32_t MeasureChunk(QVFieldChunkMeasure measure, uint32_t card_id, int32_t start,
                         int32_t finish, QVRectangle32& r_rect);
    // The flagged stretches inside [start, finish): first and last character numbers counted
    // from 1 at the start of the text. False when memory runs out.
    [[nodiscard]] bool GetFlaggedRangesOfRange(uint32_t card_id, int32_t start, int32_t finish,
                                               std::vector<std::pair<uint32_t, uint32_t>>& r_pairs);
    // Unflags [start, finish), then flags each stretch (character numbers of the whole text,
    // both ends included) where it meets the range.
    [[nodiscard]] bool SetFlaggedRangesOfRange(
        QVExecContext& context, uint32_t card_id, int32_t start, int32_t finish,
        const std::vector<std::pair<int32_t, int32_t>>& pairs);

    // ---- The text walker and the import builders (field_walk.cpp) ----
    // Walks [start, end) of a paragraph ring (code units, one break after each paragraph; an
    // end past the text means its end). False when the callback stopped it.
    bool WalkText(uint32_t flags, QVParagraph* first, int32_t start, int32_t end,
                  QVFieldWalkCallback& callback);
    // The text of [start, end) of a ring, a line feed between paragraphs.
    [[nodiscard]] bool GetTextOfParagraphs(QVParagraph* first, int32_t start, int32_t end,
                                           QVStringRef& r_text);
    // The same of the field's text on a card: plain, with list labels, and with list labels
    // and a line feed (and the depth in tabs inside a list) at each wrapped line's end.
    [[nodiscard]] bool GetTextOfRange(uint32_t card_id, int32_t start, int32_t end,
                                      QVStringRef& r_text);
    [[nodiscard]] bool GetPlainTextOfRange(uint32_t card_id, int32_t start, int32_t end,
                                           QVStringRef& r_text);
    [[nodiscard]] bool GetFormattedTextOfRange(uint32_t card_id, int32_t start, int32_t end,
                                               QVStringRef& r_text);
    // The text with list labels: depth - 1 tabs, the label and a tab before each list item.
    [[nodiscard]] bool GetPlainTextOfParagraphs(QVParagraph* first, int32_t start, int32_t end,
                                                QVStringRef& r_text);
    // The styled array of [start, end) of the field's text on a card.
    [[nodiscard]] bool ExportStyledArray(uint32_t card_id, int32_t start, int32_t end,
                                         bool formatted, bool effective, QVArrayRef& r_array);
    // The styled array of [start, end) of a paragraph ring (styled_array.cpp): formatted marks
    // the ends of wrapped lines, effective fills in what paragraphs and runs leave to the field.
    [[nodiscard]] bool ExportStyledArrayOf(QVParagraph* first, int32_t start, int32_t end,
                                           bool formatted, bool effective, QVArrayRef& r_array);
    // A ring of the paragraphs of an RTF text (its native bytes), the field theirs; false when
    // memory runs out. An error in the RTF stops the read with what came before it.
    [[nodiscard]] bool ParagraphsFromRTF(QVStringRef rtf, QVParagraph*& r_ring);
    [[nodiscard]] bool ParagraphsFromRTFBytes(const uint8_t* bytes, size_t length,
                                              QVParagraph*& r_ring, QVRtfError* r_error);
    // The RTF reader's sink, on the ring's last paragraph: a paragraph event appends a
    // paragraph with the attributes it sets, a run event appends its text as a run with its
    // formatting. False when memory runs out.
    [[nodiscard]] bool ImportEvent(QVParagraph*& x_ring, const QVRtfParagraphEvent* paragraph,
                                   const QVRtfRunEvent* run);
    // A ring of plain paragraphs, one per line of the text (an empty text gives one).
    [[nodiscard]] bool ParagraphsFromText(QVStringRef text, QVParagraph*& r_ring);
    // A paragraph with one empty run and the style (none for none), at the end of the ring.
    [[nodiscard]] bool AppendParagraph(QVParagraph*& x_ring, const QVParagraphAttributeSet* style);
    // A run of the bytes (UTF-16 in host order or native) with the style; nothing when empty.
    [[nodiscard]] bool AppendRun(QVParagraph& paragraph, const QVCharacterAttributeSet& style,
                                 const void* bytes, uint32_t length, bool unicode);

private:
    [[nodiscard]] bool ImportRunPiece(QVParagraph& x_paragraph, const QVRtfRunEvent& run,
                                      size_t start, size_t length);
    // Whether the composition in progress is this field's.
    bool IsComposing() const;
    TextPosition PositionOf(int32_t offset) const;
    // The selection of SelectRange, the hilites left as they are.
    void SetSelection(int32_t start, int32_t end);
    // An open list's lines from the first to the last paragraph of the selection hilited
    // whole, and no others.
    void HiliteSelectedLines();
    // The lines named (from 1; those past the text left out) become the hilited ones.
    void StoreHilites(const uint32_t* lines, uint32_t count);
    int32_t OffsetOf(TextPosition position) const;
    // The paragraph of a position (from 0); the last one past the end.
    QVParagraph* ParagraphAt(int32_t index) const;
    void EnsureText();
    // Deletes [start, end) of the text, joining the paragraphs on either side.
    [[nodiscard]] bool DeleteTextRange(int32_t start, int32_t end);
    // The id of the card the field's stack shows, 0 without one.
    uint32_t CurrentCardId() const;
    // Whether the field's text is the card's (0: the current card) as it shows.
    bool ShowsCardText(uint32_t card_id) const;
    // The card whose text shows: 0 with sharedText, else the current card.
    uint32_t ShownCardId() const { return IsSharedText() ? 0 : CurrentCardId(); }
    // An open shows the current card's text; a close of the card being left gives it back.
    void OpenText(uint32_t count);
    void CloseText();
    // The vertical scroll kept for the node's card, while the field has a vertical bar.
    void RecordScroll(const QVCardData* node);
    void RecordScrollFor(uint32_t card_id);
    // After the shown node changed or went: the current card's ring shows again.
    void ShowCurrentText();
    void DeleteCardData();

    // Ordered by width, so that no padding falls between members: every field carries these.
    // The stored texts, the head the one shown last; the shown ring while open stays its
    // node's, so saving and copying find it there.
    QVCardData* card_data_ = nullptr;
    // During a card change: the node and the ring of the text being left.
    QVCardData* previous_card_data_ = nullptr;
    QVParagraph* previous_paragraphs_ = nullptr;
    // Each card's vertical scroll in the data word, while the field has a vertical bar.
    QVCardData* scroll_positions_ = nullptr;
    // The ring shown while open (the head node's), none while closed.
    QVParagraph* paragraphs_ = nullptr;
    // The field's own tab stops and their alignments, which few fields have: made when the
    // first is set.
    struct Tabs {
        Tabs() = default;
        Tabs(const Tabs&) = delete;
        Tabs& operator=(const Tabs&) = delete;
        ~Tabs() {
            delete[] stops;
            delete[] alignments;
        }
        uint16_t* stops = nullptr;
        int32_t* alignments = nullptr;
        uint16_t stop_count = 0;
        uint16_t alignment_count = 0;
    };
    std::unique_ptr<Tabs> tabs_;
    // Take over a new[] array (none for none), or free it and answer false when memory runs out
    // (the ones before kept).
    [[nodiscard]] bool AdoptTabStops(uint16_t* stops, uint16_t count);
    [[nodiscard]] bool AdoptTabAlignments(int32_t* alignments, uint16_t count);
    QVStringRef label_ = nullptr;
    // The paragraph an offset was last found in (the ring it is in, its first code unit and its
    // number from 0), so that edits walking through the text go on from there; any edit that
    // may move or delete it forgets it.
    struct PositionCache {
        const QVParagraph* ring = nullptr;
        QVParagraph* paragraph = nullptr;
        int64_t base = 0;
        int32_t index = 0;
    };
    // What only a field whose text is edited or walked, or a list with hilited lines, needs:
    // made on first use, so that the many fields a stack reads carry one pointer for it.
    struct UseState {
        PositionCache positions;
        // A list field's hilited lines from 1, ascending; the shown text changing clears them.
        std::vector<uint32_t> hilited_lines;
    };
    std::unique_ptr<UseState> use_state_;
    // The state, made when absent; none when memory runs out.
    UseState* EnsureUseState();
    const std::vector<uint32_t>& HilitedLines() const;
    void ClearHilitedLines() {
        if (use_state_ != nullptr) use_state_->hilited_lines.clear();
    }
    // Where the paragraph found last lies, or none; keeping one is skipped when memory runs out.
    const PositionCache* FoundPosition() const {
        return use_state_ != nullptr ? &use_state_->positions : nullptr;
    }
    void RememberPosition(const PositionCache& position) {
        if (UseState* state = EnsureUseState()) state->positions = position;
    }
    int32_t found_offset_ = 0;
    int32_t found_length_ = 0;
    int32_t text_direction_ = -1;
    int32_t cursor_movement_ = 0;
    // The keyboard type in bits 0-3, the return-key type in bits 4-7.
    uint32_t keyboard_types_ = 0;
    // In text order; equal for a bare cursor.
    TextPosition selection_start_;
    TextPosition selection_end_;
    int16_t first_indent_ = 0;
    // Keys extend the selection from its end unless it was extended backwards.
    bool selection_backward_ = false;
    bool importing_ = false;
    // The typing record's offset a typed text continues, after a push of its own.
    void RecordTyping(int32_t start, int32_t added);
    void ForgetPositions() {
        if (use_state_ != nullptr) use_state_->positions = PositionCache{};
    }
    // The paragraph of the ring that holds the offset (the largest integer: the end of the
    // text; the last paragraph past it), with its first code unit and number.
    QVParagraph* FindParagraphAt(QVParagraph* ring, int64_t offset, int64_t& r_base,
                                 int32_t& r_index);
    // The paragraph of the ring with the number (from 0), with its first code unit; none past
    // the last.
    QVParagraph* FindParagraphNumbered(QVParagraph* ring, int32_t index, int64_t& r_base);

public:
    // ---- Own scroll bars and scrolling (field_scrollbars.cpp) ----
    // The field's rows (field_properties.cpp), over the scrolling rows: hScroll, vScroll,
    // hScrollbar, vScrollbar, scrollbarWidth.
    const QVPropertyTable* GetPropertyTable() const override;
    // The bars the flags ask for open with the field (a copy makes its own).
    uint32_t Open() override;
    void Close() override;
    // The bars take the mouse first, in the browse tool only.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    void LoseMouseFocus() override;
    // The bars follow the rectangle and the border.
    void SetRect(const QVRectangle& rectangle) override;
    void SetShowBorder(QVExecContext& context, bool value) override;
    void SetBorderWidth(QVExecContext& context, uint16_t value) override;
    // The bars are disabled with the field.
    void SetDisabled(QVExecContext& context, bool value) override;
    // The offset changes by the amount, kept between 0 and what the text leaves over the
    // visible part; "scrollbarDrag" tells the new offset and its answer is the result.
    bool ScrollHorizontally(int32_t amount, bool redraw) override;
    bool ScrollVertically(int32_t amount, bool redraw) override;
    void ApplyScrollbars() override;
    // The bars inside the border along the bottom and the right, sharing a corner pixel.
    void LayoutScrollbars() override;
    void UpdateScrollbarRanges() override;
    // Makes or deletes an own bar with its flag; the scrolling is laid out again.
    void SetOwnScrollbar(bool horizontal, bool on);
    // A bar that goes is no longer the field's.
    void ForgetObject(QVObject* object) override;
    // The frame, the interior and the shadow; the layers and the focus border are not drawn
    // here yet.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // The background, the paragraphs that meet the dirty area, then the own bars.
    void DrawContent(QVContext& context, const QVRectangle& dirty);
    // For tests of the geometry and scrolling: extents that ComputeExtents then answers instead
    // of measuring the paragraphs, so that limits do not hang on a font's metrics.
    void SetTextExtent(int32_t width, int32_t height) {
        text_width_ = given_extent_.width = width;
        text_height_ = given_extent_.height = height;
        given_extent_.set = true;
    }
    // Position-only sets the thumbs' positions alone.
    void UpdateScrollbarRanges(bool position_only);

    // ---- Geometry (field_geometry.cpp) ----
    // Where the text shows: inside the border, less the shadow and the bars.
    QVRectangle GetContentRect() const;
    // The width and height the text may take; 0 when nothing, or more than 65534, is left.
    int32_t GetContentWidth() const;
    int32_t GetContentHeight() const;
    // The width paragraphs lay out to: the content width less the margins, at least 1.
    int32_t GetLayoutWidth() const;
    // Where the text's origin lies on the card, the scroll taken off.
    int32_t GetTextOriginX() const;
    int32_t GetTextOriginY() const;
    // The own tab stops, or one stop of 8 space widths of the field's font (64 while closed or
    // for a font without a space width); grid is vGrid. Valid until the next call.
    const uint16_t* GetTabStops(uint16_t& r_count, bool& r_grid) const;
    // The first stop and the position after it: the first two stops, else s and 2s.
    void GetTabInterval(int32_t& r_first, int32_t& r_second) const;
    // showLines, or an edit-mode resize in progress.
    bool ShowsLines() const;
    // Lays out every shown paragraph (forced, or only those that ask) and takes the extents of
    // the text from them: the widest line, the largest ascent and descent, the total height.
    void ComputeExtents(bool force);
    // Scrolling back to the top and the kept paragraph positions forgotten; the hilited lines
    // of a list, and the selection of the active field, are taken again.
    void ResetTextState();
    // The extents again (forced: every paragraph, from the top), then the scroll moved by the
    // amounts within the new limits and the bars' positions set; no redraw.
    void Relayout(bool force, int32_t h_amount, int32_t v_amount);
    // Relayout and a redraw of the whole field, while it is open.
    void RelayoutIfOpen(bool force, int32_t h_amount, int32_t v_amount);
    // The pages the open text falls into at the content height, lines never split: each
    // page's used height, and its first and last character (from 1, both included). Empty for
    // a closed field.
    void Paginate(std::vector<int32_t>& r_heights,
                  std::vector<std::pair<int32_t, int32_t>>& r_ranges);
    // After a setting changed: everything laid out again, the scroll kept within what the
    // text leaves.
    void RelayoutKeepingScroll();
    // The context's fill pattern origin, when the field has its own pattern for the index,
    // moves with the scroll and the y offset, kept within one tile.
    void SetBackgroundPatternOrigin(QVContext& context, uint32_t index, int32_t y_offset) const;
    // With threeDHilite, a 3-D border of the border width around a selected line's rectangle;
    // the foreground becomes the text colour of the field's owner.
    void DrawHiliteFrame(QVContext& context, const QVRectangle& rectangle) const;
    int32_t GetFixedAscent() const { return fixed_ascent_; }
    int32_t GetMaxDescent() const { return max_descent_; }
    int32_t GetLineHeight() const { return line_height_; }
    QVControl* GetHScrollbar() const { return scroll_bars_.h; }
    QVControl* GetVScrollbar() const { return scroll_bars_.v; }
    int32_t GetHScroll() const { return hscroll_; }
    int32_t GetVScroll() const { return vscroll_; }
    uint16_t GetScrollbarWidth() const { return scrollbar_width_; }
    int32_t GetTextWidth() const { return text_width_; }
    bool IsRelayoutPending() const { return relayout_pending_; }
    int32_t GetTextHeight() const { return text_height_; }

private:
    friend struct QVFieldScrollPropertyAccess;
    // After a save: the text laid out again (reset first when the save did not) and scrolled
    // back by the amounts, without messages.
    void RestoreAfterSave(bool reset, int32_t h, int32_t v);
    // The ring put into the card's text in place of the range; the offset after it, or -1
    // (the ring deleted) when memory ran out.
    [[nodiscard]] int32_t SpliceParagraphs(QVParagraph* ring, uint32_t card_id, int32_t start,
                                           int32_t end, bool keep_attributes);
    bool Scroll(bool horizontal, int32_t amount, bool redraw);
    // The paragraph pass from the first paragraph, stopping below the clip.
    void DrawParagraphs(QVContext& context, const QVRectangle& content, const QVRectangle& clip);
    // The offsets clamped, the bars' ranges and a redraw, as after a change of the bars.
    void RelayoutScrolling();

    int32_t hscroll_ = 0;
    int32_t vscroll_ = 0;
    int32_t text_width_ = 0;
    int32_t text_height_ = 0;
    struct {
        bool set = false;
        int32_t width = 0;
        int32_t height = 0;
    } given_extent_;
    // The largest ascent and descent of the laid-out lines, and the line height fixedLineHeight
    // gives (0 without it).
    int32_t fixed_ascent_ = 0;
    int32_t max_descent_ = 0;
    int32_t line_height_ = 0;
    QVOwnScrollbars scroll_bars_;
    uint16_t scrollbar_width_ = gQVScrollbarWidth;
    // The stop GetTabStops answers for a field without its own.
    mutable uint16_t default_tab_stop_ = 64;
    // Moved or resized in edit mode: the next draw lays the text out again.
    bool relayout_pending_ = false;

public:
    // ---- The text cursor and where paragraphs lie (field_cursor.cpp) ----
    // The cursor goes from the screen (both rectangles redrawn) when it is this field's.
    void HideCursor();
    // The cursor placed at the selection's end (a list field: the focus frame of its line);
    // with scroll the text scrolls to show it, with remember_x its x is the goal of Up and Down.
    void UpdateCursor(bool scroll, bool remember_x);
    // A cursor rectangle of the paragraph whose top (from the text origin) is given, made the
    // primary or the secondary one.
    void PlaceCursor(bool scroll, bool remember_x, QVRectangle rectangle, int32_t paragraph_top,
                     bool primary);
    void DrawCursor(QVContext& context);
    // The top of a paragraph (from 0) from the text origin: the top margin less vScroll, plus
    // the heights above it. Kept from the last query, so that neighbours cost little.
    int32_t GetParagraphTop(int32_t index) const;
    // The first paragraph whose bottom lies below a height from the top of the text (0 at the
    // first paragraph's top), its index, and the height of the paragraphs above it.
    QVParagraph* FindParagraphAtHeight(int32_t height, int32_t& r_index, int32_t& r_above) const;
    // The offset of the first code unit of the paragraph at a height from the top of the
    // text (the last paragraph below them all); 0 without text.
    int32_t GetOffsetAtScroll(int32_t height) const;
    // The kept paragraph positions go: heights or paragraphs changed.
    void ForgetParagraphTops() const;

private:
    // This field's mark, made (in the oldest slot) when it has none or its ring changed.
    QVParagraphMark& GetParagraphMark() const;
    // The mark moved to the paragraph of the index (forward or back from where it was).
    const QVParagraphMark& MarkParagraph(int32_t index) const;
    // A paragraph of the pass drawn with its part of the field's selection, or hilited as a
    // list's line (field_draw.cpp).
    void DrawParagraphSelected(QVContext& context, QVParagraph& paragraph, int32_t index,
                               const QVParagraphDrawing& drawing);
    // The dotted rules of showLines at every fixed line, within the clip (field_draw.cpp).
    void DrawRules(QVContext& context, const QVRectangle& content, const QVRectangle& text_area,
                   const QVRectangle& clip);
    // hGrid lines below the last paragraph the pass reached, at its pitch; vGrid lines at the
    // tab stops when the text ends above the content's bottom.
    void DrawGrid(QVContext& context, const QVRectangle& content, int32_t last_end, int32_t pitch,
                  int32_t text_end);
};

// The blinking text cursor, one for the engine: the field it shows in (at most one), whether it
// is on the screen, and its two rectangles (card coordinates): the primary one and the part
// split off at a direction change (a list field's focus frame).
struct QVTextCursor {
    const QVField* field = nullptr;
    bool shown = false;
    QVRectangle rectangles[2] = {};
    // The x Up and Down moves keep to.
    int16_t goal_x = 0;
    // The press of a mouse selection: it extends the selection, selects words or (the third
    // click) lines, or toggles a list's line (normal_press false); where it began.
    bool extend = false;
    bool word = false;
    bool triple = false;
    bool normal_press = true;
    int32_t anchor_start = 0;
    int32_t anchor_end = 0;
    // The link a press in a locked field went down on: its first and last run and where it
    // lies on the card; none when no link is pressed.
    QVBlock* link_first = nullptr;
    QVBlock* link_last = nullptr;
    QVRectangle link_rect{};
    int32_t click_start = 0;
    int32_t click_end = 0;
};

extern QVTextCursor gQVTextCursor;

// Where a field's paragraphs lie, as a query last found them: the ring's head, a paragraph, its
// index and the height of the text above it. The engine keeps a few, apart from their fields,
// so that a paragraph whose lines go (laid out again, or deleted) drops the mark that names it
// without reaching a field that may be gone.
struct QVParagraphMark {
    const QVField* field = nullptr;
    QVParagraph* head = nullptr;
    QVParagraph* paragraph = nullptr;
    int32_t index = 0;
    int32_t above = 0;
};
struct QVParagraphMarks {
    QVParagraphMark marks[8];
    uint32_t next = 0;
};
extern QVParagraphMarks gQVParagraphMarks;
void QVFieldForgetParagraph(const QVParagraph* paragraph);

// What a range update keeps between its two brackets (QVField::BeginRangeUpdate).
struct QVFieldRangeUpdate {
    int32_t hscroll = 0;
    int32_t vscroll = 0;
    bool had_selection = false;
    int32_t selection_start = 0;
    int32_t selection_end = 0;
    // The band to redraw: the caller adds the heights of the paragraphs it changes.
    QVRectangle redraw{};
    bool height_changed = false;
    bool shows_text = false;
    bool relayout_all = false;
};

// The input-method composition of the active field: the field, its start in the field's text,
// its length and its cursor, in code units.
struct QVComposition {
    bool active = false;
    const QVField* field = nullptr;
    int32_t start = 0;
    int32_t length = 0;
    int32_t cursor = 0;
};

extern QVComposition gQVComposition;

extern "C" {

// The field's rows over the control table: the scrolling rows, then the field's own.
extern const QVPropertyTable kQVFieldScrollPropertyTable;
extern const QVPropertyTable kQVFieldPropertyTable;

}  // extern "C"

// "10,20,5" as tab stops (10, 20, 25: a number below the stop before it is added to it) or
// as widths (10, 30, 35); an item that is no integer or is negative adds error 204 and fails,
// a stop above 65535 error 453. The stops are a QVMemoryAllocate block.
[[nodiscard]] bool QVFieldParseTabList(QVExecContext& context, bool widths, QVStringRef text,
                                       uint16_t*& r_stops, uint16_t& r_count);
// The stops, or the widths between them (the first stop first), joined by commas.
[[nodiscard]] bool QVFieldFormatTabList(bool widths, const uint16_t* stops, uint16_t count,
                                        QVStringRef& r_text);
// "left", "center" and "right" (any case) by commas as 0, 1 and 2; anything else fails.
[[nodiscard]] bool QVFieldParseTabAlignments(QVStringRef text, int32_t*& r_codes,
                                             uint16_t& r_count);
// 0 to 3 as "left", "center", "right" and "justify"; another code fails.
[[nodiscard]] bool QVFieldFormatTabAlignments(const int32_t* codes, uint16_t count,
                                              QVStringRef& r_text);

// The field class in the registry of record classes (tag 10).
void QVFieldRegisterRecordClass();

// The paragraphs of a styled array, the field theirs (none for none); r_is_list false and no
// paragraphs for what is no list. False only when memory runs out (nothing is made then).
[[nodiscard]] bool QVStyledArrayToParagraphs(QVField* field, QVValueRef array, QVParagraph*& r_ring,
                                             bool& r_is_list);
