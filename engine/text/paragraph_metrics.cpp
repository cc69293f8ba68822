// What a paragraph's layout takes from its attributes: the effective values, its own where it
// has them and else the field's, and the insets and borders of its box.
#include <algorithm>
#include <cstdlib>

#include "engine/objects/font.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"

namespace {

// A paragraph without a field has none of the flags, so callers needn't test for null first.
bool FieldHas(const QVField* field, uint32_t flag) {
    return field != nullptr && (field->GetFlags() & flag) != 0;
}

}  // namespace

uint32_t QVParagraph::GetEffectiveTextAlign() const {
    if (HasAttribute(kQVParagraphAttrTextAlign)) return attributes_->GetTextAlign();
    // The field keeps its alignment inside the flags word; the shift brings it down to the small
    // codes that the layout compares with 1 and 2.
    return field_ == nullptr ? 0 : (field_->GetFlags() & kQVObjectFlagTextAlign) >> 9;
}

bool QVParagraph::GetEffectiveHGrid() const {
    if (HasAttribute(kQVParagraphAttrHGrid))
        return (attributes_->switches & kQVParagraphSwitchHGrid) != 0;
    return FieldHas(field_, kQVFieldFlagHGrid);
}

bool QVParagraph::GetEffectiveVGrid() const {
    // A list style switches grid mode off, whatever the paragraph or field says. The wrapping, the
    // first indent and the table width all follow from this answer.
    if (GetListStyle() != kQVListStyleNone) return false;
    if (HasAttribute(kQVParagraphAttrVGrid))
        return (attributes_->switches & kQVParagraphSwitchVGrid) != 0;
    return FieldHas(field_, kQVFieldFlagVGrid);
}

bool QVParagraph::GetEffectiveDontWrap() const {
    // Grid mode implies unwrapped lines, even where dontWrap is explicitly off.
    if (GetEffectiveVGrid()) return true;
    if (HasAttribute(kQVParagraphAttrDontWrap))
        return (attributes_->switches & kQVParagraphSwitchDontWrap) != 0;
    return FieldHas(field_, kQVFieldFlagDontWrap);
}

int32_t QVParagraph::GetEffectiveFirstIndent() const {
    if (GetEffectiveVGrid()) return 0;
    if (HasAttribute(kQVParagraphAttrFirstIndent)) return attributes_->indent;
    return field_ == nullptr ? 0 : field_->GetFirstIndent();
}

int32_t QVParagraph::GetEffectiveListIndent() const {
    // The first indent and the list indent share one stored number; the attribute flag tells which
    // is meant. The sign is ignored here.
    if (HasAttribute(kQVParagraphAttrListIndent)) return std::abs(int32_t(attributes_->indent));
    QVFont* font = GetFieldFont();
    if (font == nullptr) return 0;
    QVAutoRef<QVStringRef> space;
    if (!QVStringCreateWithNativeChars(" ", 1, space.Out())) return 0;
    float width =
        QVFontMeasureTextFloat(font, space, QVStackDeviceTransform(QVRedrawStackOf(field_)));
    // Without an indent of its own a list moves in by eight spaces of the field's font, with the
    // fraction cut off: a space of 3.3 gives 26. A missing font or a failed string gives 0.
    return int32_t(8 * width);
}

int32_t QVParagraph::GetListHangingIndent() const {
    // An own first indent replaces the list indent: -20 hangs by 20, and a positive one doesn't
    // hang at all.
    if (HasAttribute(kQVParagraphAttrFirstIndent))
        return attributes_->indent < 0 ? -int32_t(attributes_->indent) : 0;
    return GetEffectiveListIndent();
}

int32_t QVParagraph::GetEffectivePadding() const {
    if (HasAttribute(kQVParagraphAttrPadding)) return attributes_->padding;
    // The grid's padding applies only when the grid comes from the field; a paragraph with its own
    // grid setting, on or off, gets none. A left margin of 8 gives 5, and one of 2 gives 0.
    if (HasAttribute(kQVParagraphAttrVGrid) || !FieldHas(field_, kQVFieldFlagVGrid)) return 0;
    return std::max(field_->GetLeftMargin() - 3, 0);
}

// The array belongs to the attributes or the field and must not be freed by the caller. When the
// field has no stops the answer is null and the count 0.
const uint16_t* QVParagraph::GetEffectiveTabStops(uint16_t& r_count, bool& r_grid) const {
    r_grid = GetListStyle() == kQVListStyleNone && GetEffectiveVGrid();
    if (HasAttribute(kQVParagraphAttrTabStops)) {
        r_count = attributes_->tab_count;
        return attributes_->tabs;
    }
    r_count = field_ == nullptr ? 0 : field_->CountTabStops();
    return r_count == 0 ? nullptr : field_->GetTabStops();
}

const uint32_t* QVParagraph::GetEffectiveTabAlignments(uint16_t& r_count) const {
    if (HasAttribute(kQVParagraphAttrTabAlign)) {
        r_count = attributes_->tab_alignment_count;
        return attributes_->tab_alignments;
    }
    r_count = field_ == nullptr ? 0 : field_->CountTabAlignments();
    // The codes are never negative; the two arrays differ only in signedness.
    return r_count == 0 ? nullptr : reinterpret_cast<const uint32_t*>(field_->GetTabAlignments());
}

int32_t QVParagraph::GetTableWidth() const {
    uint16_t count = 0;
    bool grid = false;
    const uint16_t* stops = GetEffectiveTabStops(count, grid);
    // A table is marked by its last two stops being equal: 50, 120, 120 gives a width of 119. The
    // count is tested before the stops are read, which also covers the null array.
    if (!GetEffectiveVGrid() || count < 2 || stops[count - 1] != stops[count - 2]) return 0;
    return int32_t(stops[count - 1]) - 1;
}

bool QVParagraph::JoinsBorderAbove() const {
    const QVParagraph* above = Prev();
    // The paragraphs form a ring, so the first one's Prev is the last. Without this test the first
    // would join a paragraph that isn't above it.
    bool first = field_ == nullptr ? above == this : field_->GetParagraphs() == this;
    return GetSpaceAbove() == 0 && !first && above->GetSpaceBelow() == 0 &&
           above->GetBorderWidth() == GetBorderWidth() && above->GetEffectiveHGrid();
}

bool QVParagraph::JoinsBorderBelow() const {
    const QVParagraph* below = Next();
    bool last = field_ == nullptr ? below == this : field_->GetParagraphs() == below;
    // A field with HGrid on rules out joining below, a condition JoinsBorderAbove doesn't have, so
    // the two tests aren't mirror images for the same pair.
    return GetSpaceBelow() == 0 && !last && below->GetSpaceAbove() == 0 &&
           below->GetBorderWidth() == GetBorderWidth() && below->GetEffectiveHGrid() &&
           !FieldHas(field_, kQVFieldFlagHGrid);
}

int32_t QVParagraph::GetTopBorderWidth() const {
    int32_t own = int32_t(GetBorderWidth());
    if (!GetEffectiveHGrid()) return own;
    bool fixed = FieldHas(field_, kQVFieldFlagFixedLineHeight);
    if (JoinsBorderAbove()) return fixed ? 0 : 1;
    // The grid draws a line of at least 1. With a fixed line height the own width stands even at
    // 0, so the grid adds nothing to the height.
    return own > 1 || fixed ? own : 1;
}

int32_t QVParagraph::GetBottomBorderWidth() const {
    int32_t own = int32_t(GetBorderWidth());
    if (!GetEffectiveHGrid()) return own;
    // Where two boxes join, the upper one gives up its bottom border.
    if (JoinsBorderBelow()) return 0;
    return own > 1 || FieldHas(field_, kQVFieldFlagFixedLineHeight) ? own : 1;
}

int32_t QVParagraph::GetLeftInset() const {
    int32_t base;
    if (GetListStyle() != kQVListStyleNone) {
        // An own negative indent pulls the text left, and GetListHangingIndent moves it back by
        // the same amount. Otherwise each list level adds one indent: 24 at depth 2 gives 48.
        base = HasAttribute(kQVParagraphAttrFirstIndent)
                   ? std::min(int32_t(attributes_->indent), 0)
                   : GetEffectiveListIndent() * int32_t(GetListDepth());
        base += GetLeftIndent();
    } else {
        // A left indent of 30 with a first indent of -20 gives 10: the first line starts there,
        // and GetLineOffset puts the others back at 30.
        base = GetLeftIndent() + std::min(GetEffectiveFirstIndent(), 0);
    }
    return base + int32_t(GetBorderWidth()) + GetEffectivePadding();
}

int32_t QVParagraph::GetRightInset() const {
    return GetRightIndent() + int32_t(GetBorderWidth()) + GetEffectivePadding();
}

// The vertical insets take the own padding only, never the grid's.
int32_t QVParagraph::GetTopInset() const {
    return GetSpaceAbove() + int32_t(GetPadding()) + GetTopBorderWidth();
}

int32_t QVParagraph::GetBottomInset() const {
    return GetSpaceBelow() + int32_t(GetPadding()) + GetBottomBorderWidth();
}

void QVParagraph::GetContentSpan(int32_t& r_left, int32_t& r_width) const {
    QVRectangle border, text;
    int32_t available = field_ == nullptr ? 65535 : field_->GetLayoutWidth();
    // Only the horizontal values are used, so a height of 0 will do; ComputeBoxes holds the text
    // height at 0 when the insets exceed it.
    ComputeBoxes(0, 0, available, GetWidth(), 0, border, text);
    r_left = text.x;
    r_width = text.width;
}

int32_t QVParagraph::GetAlignmentOffset(int32_t& r_width) const {
    // r_width is set on every path, even when the offset is 0.
    r_width = GetWidth();
    // A list paragraph is never in grid mode, so only its dontWrap counts.
    if (!GetEffectiveVGrid() && !GetEffectiveDontWrap()) return 0;
    int32_t available = field_ == nullptr ? 65535 : field_->GetLayoutWidth();
    switch (GetEffectiveTextAlign()) {
        case 1:
            // A paragraph wider than the field gives a negative offset: 260 in 200 starts at -30
            // when centred and at -60 when aligned right.
            return (available - r_width) / 2;
        case 2:
            return available - r_width;
        default:
            return 0;
    }
}
