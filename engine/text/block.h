// A styled run of a paragraph's text: a range of code units of its paragraph with the character
// attributes that hold there. A run holds no text; its paragraph's ring of runs tiles the text.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/objects/ring_list.h"
#include "engine/objects/styled_text_base.h"
#include "engine/platform/geometry.h"
#include "engine/platform/io_handle.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVContext;
class QVExecContext;
class QVObject;
class QVParagraph;
struct QVNamedColor;
class QVSegment;
class QVObjectVisitor;
struct QVFont;
struct QVStackReadState;
struct QVStackWriteState;

// What fitting a run into a width found: where the line may break, whether any of the run fits
// and whether all of it does.
struct QVBlockFit {
    int32_t break_offset = 0;
    bool something_fits = false;
    bool fits_whole = false;
};

// The flags word of a run: attribute presence, run-time marks and bits of the stored record.
enum : uint32_t {
    kQVBlockFlagFontIndex = 0x00000008,  // stored only: a font-table index follows
    kQVBlockFlagTextColor = 0x00004000,
    kQVBlockFlagMetadata = 0x00008000,
    kQVBlockFlagTextShift = 0x00010000,
    kQVBlockFlagBackgroundColor = 0x00020000,
    kQVBlockFlagTextColorName = 0x00040000,  // old records: a colour name follows, dropped
    kQVBlockFlagManySegments = 0x00080000,
    kQVBlockFlagBackgroundColorName = 0x00100000,
    kQVBlockFlagLinkText = 0x00200000,
    kQVBlockFlagImageSource = 0x00400000,
    kQVBlockFlagFlagged = 0x00800000,
    kQVBlockFlagTextFont = 0x01000000,  // the three font bits are inverted when stored
    kQVBlockFlagTextSize = 0x02000000,
    kQVBlockFlagTextStyle = 0x04000000,
    kQVBlockFlagLinkHilite = 0x08000000,
    kQVBlockFlagVisited = 0x10000000,
    kQVBlockFlagUnicode = 0x20000000,

    kQVBlockFontFlags = kQVBlockFlagTextFont | kQVBlockFlagTextSize | kQVBlockFlagTextStyle,
    // The bits the attribute record backs.
    kQVBlockAttributeFlags = 0x0763C000,
    // What style equality compares, with and without the run-time marks.
    kQVBlockStyleMask = 0x3FA3C000,
    kQVBlockStyleMaskIgnoringMarks = 0x2723C000,
};

// Presence bits of a character attribute set.
enum : uint8_t {
    kQVCharacterAttributeTextColor = 0x01,
    kQVCharacterAttributeBackgroundColor = 0x02,
    kQVCharacterAttributeLinkText = 0x04,
    kQVCharacterAttributeImageSource = 0x08,
    kQVCharacterAttributeMetadata = 0x10,
    kQVCharacterAttributeTextFont = 0x20,
    kQVCharacterAttributeTextStyle = 0x40,
    kQVCharacterAttributeTextSize = 0x80,
    // The second presence byte.
    kQVCharacterAttributeTextShift = 0x01,
};

// A run's own attributes on their way between runs and the chunk operations. Colours are
// 0xFFRRGGBB; the strings and the name are lent.
struct QVCharacterAttributeSet {
    uint8_t present = 0;
    uint8_t present2 = 0;
    uint32_t text_color = 0;
    uint32_t background_color = 0;
    QVStringRef link_text = nullptr;
    QVStringRef image_source = nullptr;
    QVStringRef metadata = nullptr;
    QVNameRef text_font = nullptr;
    uint16_t text_style = 0;
    uint16_t text_size = 0;
    int16_t text_shift = 0;
};

// The attribute record of a run, made with its first attribute. Strings are interned, so that
// style equality compares them by identity.
struct QVBlockAttributes {
    QVBlockAttributes() = default;
    QVBlockAttributes(const QVBlockAttributes&) = delete;
    QVBlockAttributes& operator=(const QVBlockAttributes&) = delete;
    ~QVBlockAttributes();

    QVColor* text_color = nullptr;  // owned; valid with its flag
    QVColor* background_color = nullptr;
    QVStringRef link_text = nullptr;
    QVStringRef image_source = nullptr;
    QVStringRef metadata = nullptr;
    QVObject* image = nullptr;  // the resolved image while the run is open
    int16_t image_x = 0;
    int16_t image_y = 0;
    QVNameRef font_name = nullptr;
    uint16_t size = 0;
    uint16_t style = 0;
    int16_t shift = 0;
};

class QVBlock : public QVBlockBase {
public:
    QVBlock();
    // Same paragraph, flags, range and level; a deep copy of the attributes; neither opened
    // nor measured nor laid out.
    QVBlock(const QVBlock& other);
    QVBlock& operator=(const QVBlock&) = delete;
    ~QVBlock() override;

    QVBlock* Next() const { return static_cast<QVBlock*>(next); }
    QVBlock* Prev() const { return static_cast<QVBlock*>(prev); }
    QVParagraph* GetParagraph() const { return paragraph_; }
    void SetParagraph(QVParagraph* paragraph) { paragraph_ = paragraph; }

    uint32_t GetFlags() const { return flags_; }
    bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    const QVBlockAttributes* GetAttributes() const { return attributes_; }

    // ---- Range ----
    int32_t GetIndex() const { return index_; }
    int32_t GetSize() const { return size_; }
    int32_t GetEnd() const { return index_ + size_; }
    void GetRange(int32_t& r_index, int32_t& r_size) const {
        r_index = index_;
        r_size = size_;
    }
    // An image run left with no text is no image run any more.
    void SetRange(int32_t index, int32_t size);
    void MoveRange(int32_t delta_index, int32_t delta_size);
    // Cuts the run at an offset inside it: a copy after it takes the rest. False when memory
    // runs out (the run is then as it was).
    [[nodiscard]] bool Split(int32_t at);
    uint8_t GetLevel() const { return level_; }
    void SetLevel(uint8_t level) { level_ = level; }

    // ---- Style ----
    // Whether the paragraph may join the two runs into one.
    bool SameStyleAs(const QVBlock& other, bool ignore_marks) const;

    // True and the value only when the run has its own.
    bool GetTextFont(QVNameRef& r_name) const;
    bool GetTextSize(uint16_t& r_size) const;
    bool GetTextStyle(uint16_t& r_style) const;
    bool GetTextColor(QVColor& r_color) const;
    bool GetBackgroundColor(QVColor& r_color) const;
    bool GetTextShift(int16_t& r_shift) const;
    QVStringRef GetLinkText() const;
    QVStringRef GetImageSource() const;
    // The empty string without any.
    QVStringRef GetMetadata() const;
    bool IsImage() const { return (flags_ & kQVBlockFlagImageSource) != 0; }

    // None clears. False only when memory runs out.
    [[nodiscard]] bool SetTextFont(QVNameRef name);
    [[nodiscard]] bool SetTextSize(uint16_t size);
    [[nodiscard]] bool SetTextStyle(uint16_t style, bool present);
    [[nodiscard]] bool SetTextColor(const QVColor* color);
    [[nodiscard]] bool SetBackgroundColor(const QVColor* color);
    [[nodiscard]] bool SetTextShift(int16_t shift);
    // None or an empty string clears; strings are interned.
    [[nodiscard]] bool SetLinkText(QVStringRef text);
    [[nodiscard]] bool SetImageSource(QVStringRef source);
    [[nodiscard]] bool SetMetadata(QVStringRef metadata);
    bool IsFlagged() const { return (flags_ & kQVBlockFlagFlagged) != 0; }
    void SetFlagged(bool on) { SetFlagBit(kQVBlockFlagFlagged, on); }
    void SetLinkHilite(bool on) { SetFlagBit(kQVBlockFlagLinkHilite, on); }
    bool IsVisited() const { return (flags_ & kQVBlockFlagVisited) != 0; }
    void SetVisited(bool on) { SetFlagBit(kQVBlockFlagVisited, on); }

    // ---- The setters of the chunk properties (run_setters.cpp) ----
    // Each answers false when the set failed: memory ran out, or the context was failed.
    [[nodiscard]] bool SetTextFontAttribute(QVExecContext& context, QVStringRef font);
    [[nodiscard]] bool SetTextSizeAttribute(QVExecContext& context, std::optional<uint16_t> size);
    // Style 0 removes the style.
    [[nodiscard]] bool SetTextStyleAttribute(QVExecContext& context, uint16_t style);
    // A shift, 0 included, is stored; none removes it.
    [[nodiscard]] bool SetTextShiftAttribute(QVExecContext& context, std::optional<int16_t> shift);
    // An empty name removes the colour; a name is parsed; no name gives the channels.
    [[nodiscard]] bool SetTextColorFromValue(QVExecContext& context, const QVNamedColor& color);
    [[nodiscard]] bool SetBackgroundColorFromValue(QVExecContext& context,
                                                   const QVNamedColor& color);
    [[nodiscard]] bool SetLinkTextAttribute(QVExecContext& context, QVStringRef text);
    [[nodiscard]] bool SetMetadataAttribute(QVExecContext& context, QVStringRef text);
    [[nodiscard]] bool SetImageSourceAttribute(QVExecContext& context, QVStringRef source);
    [[nodiscard]] bool SetFlaggedAttribute(QVExecContext& context, bool on);
    [[nodiscard]] bool SetVisitedAttribute(QVExecContext& context, bool on);
    // Sets or clears one style word (error 346 for a word that is none); a run without a style
    // starts from its field's effective one.
    [[nodiscard]] bool SetTextStyleCode(QVExecContext& context, QVStringRef word, bool on);
    // Whether the own style has the word's style; none without an own style or for a word
    // that is no style word.
    std::optional<bool> HasTextStyleCode(QVStringRef word) const;

    void ExportAttributes(QVCharacterAttributeSet& r_set) const;
    [[nodiscard]] bool ImportAttributes(const QVCharacterAttributeSet& set);
    // Frees the attribute record once a setter left nothing in it.
    void DropEmptyAttributes() { FreeAttributesIfUnused(); }

    // ---- Text ----
    // The code point at an offset relative to the run, surrogate pairs decoded.
    uint32_t GetCodepointAt(int32_t offset) const;
    // The first vertical tab of the run: the offset after it, and whether it lies inside.
    bool FindLineSeparator(int32_t& r_offset) const;

    // ---- Stored record ----
    // The record with its tag byte (13, or 27 with metadata from 5500).
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t version,
                                  QVStackWriteState& x_state) const;
    // The record after its tag byte; extended for tag 27. Offsets stay as stored (doubled
    // with the Unicode bit); the paragraph halves them.
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version, bool extended,
                                  QVStackReadState& x_state);
    // What the attribute part of the record takes, 0 with no attribute.
    uint32_t GetExtendedSize(uint32_t version) const;
    uint32_t GetRequiredVersion() const override;
    // The font of the font table the record names, when it names one.
    bool GetRecordFont(QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style) const override;
    bool Visit(QVObjectVisitor& visitor);

    // ---- Opening, fonts and widths ----
    // Counted: the first opening resolves the font over the field's, the last lets it go.
    [[nodiscard]] bool Open(QVFont* field_font);
    void Close();
    uint32_t GetOpenCount() const { return open_count_; }
    QVFont* GetFont() const { return font_; }
    // The field's font, or one of the run's own values over the field's effective ones (the
    // printer flag carried). False when memory runs out.
    [[nodiscard]] bool ResolveFont(QVFont* field_font);
    // Resolves again; r_changed when the font record is another.
    [[nodiscard]] bool RecomputeFont(QVFont* field_font, bool& r_changed);
    // The width of a piece of the run (offset relative to the paragraph); a line separator that
    // ends it, and a tab before that or at its end, add nothing. 0 without a font.
    float MeasureRange(int32_t offset, int32_t length) const;
    // The whole run's, cached; a printing measure always measures afresh.
    float GetWidth(bool printing);
    void ClearWidth() { width_ = 0; }
    // ---- Image runs ----
    // Looks the image of the source up for the field (by id, then by name in its stack) and
    // opens it with hidden images buffered; a source that names no image resolves none.
    void ResolveImage();
    // Whether the run shows the image; with clear it forgets it (the image is going).
    bool ForgetImage(QVObject* image, bool clear);
    // Closes the resolved image and forgets it.
    void CloseImage();
    QVObject* GetResolvedImage() const {
        return attributes_ != nullptr ? attributes_->image : nullptr;
    }

    // With the own shift: ascent less it, descent plus it, neither below 0.
    float GetAscent() const;
    float GetDescent() const;
    float GetLeading() const;
    // The next offset one grapheme on, and the non-empty run that holds it (none at the end);
    // and one code point back (none at 0).
    QVBlock* NextNonEmpty(int32_t& x_offset);
    QVBlock* PreviousNonEmpty(int32_t& x_offset);

    // ---- In a laid-out line (block_layout.cpp) ----
    QVSegment* GetSegment() const { return segment_; }
    void SetSegment(QVSegment* segment) { segment_ = segment; }
    // The left edge within the segment's content and the place in its visual order.
    float GetX() const { return x_; }
    void SetX(float x) { x_ = x; }
    uint16_t GetVisualIndex() const { return visual_index_; }
    void SetVisualIndex(uint16_t index) { visual_index_ = index; }
    bool IsRightToLeft() const { return (level_ & 1) != 0; }
    bool IsLastOfParagraph() const;
    // How much of the run fits into the available width, measured from one break
    // opportunity to the next.
    void Fit(float available, QVBlockFit& r_fit) const;
    // The offset under x (relative to the segment's content): in trailing mode the boundary left
    // of x, else the nearer one.
    int32_t GetIndexAtX(float x, bool trailing, bool last_of_line, bool skip_zero_width);
    // The x of an offset of the run, relative to the segment's content.
    float GetXOfIndex(int32_t offset);
    QVBlock* FindVisualPrevious() const;
    QVBlock* FindVisualNext() const;
    // Draws the run at x on the baseline (block_draw.cpp): the selected part in the selected
    // text's colour, box edges 1 (left) and 2 (right) where neighbours do not share the box.
    void Draw(QVContext& context, int32_t x, int32_t segment_left, int32_t segment_right,
              int32_t baseline, int32_t selection_start, int32_t selection_end,
              uint16_t paragraph_style, uint32_t box_edges);
    // One piece of the run with its decorations (underline, strikeout, and the boxes of grid
    // cells).
    void DrawText(QVContext& context, int32_t x, int32_t segment_left, int32_t segment_right,
                  int32_t baseline, int32_t offset, int32_t length, uint32_t decorations);

private:
    void SetFlagBit(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    [[nodiscard]] bool EnsureAttributes();
    // Frees the record once no attribute bit is left.
    void FreeAttributesIfUnused();
    void FreeAttributes();
    [[nodiscard]] bool SetString(QVStringRef QVBlockAttributes::*slot, uint32_t flag,
                                 QVStringRef value);
    [[nodiscard]] bool SetColor(QVColor* QVBlockAttributes::*slot, uint32_t flag,
                                const QVColor* color);
    // The flags word as the record stores it.
    uint32_t StoredFlags(uint32_t version, bool extended) const;
    uint32_t StringsSize(uint32_t version, bool extended) const;
    void GetEffectiveFont(QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style) const;

    QVParagraph* paragraph_ = nullptr;
    uint32_t flags_ = kQVBlockFlagUnicode;
    QVBlockAttributes* attributes_ = nullptr;
    int32_t index_ = 0;
    int32_t size_ = 0;
    float width_ = 0;
    float x_ = 0;
    uint16_t open_count_ = 0;
    uint16_t visual_index_ = 0;
    uint8_t level_ = 0;
    QVSegment* segment_ = nullptr;
    QVFont* font_ = nullptr;
};
