// The setters behind the paragraph chunk properties, and the record operations they share.
#include <cstring>
#include <new>

#include "engine/exec/named_color.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/text/paragraph.h"

namespace {

// Keeps the high byte of each 16-bit channel and sets the top byte to full, so red 0xFF00 with
// green and blue 0 packs to 0xFFFF0000. The low bytes are lost, and a colour read back from a
// record is only as fine as 8 bits a channel.
uint32_t PackColor(const QVColor& color) {
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

// Takes the pointer by reference, so a record made here lands in the caller's own pointer. One
// that exists is kept with its values, and false means that the allocation failed and the pointer
// is still null.
bool EnsureRecord(QVParagraphAttributes*& x_record) {
    if (x_record == nullptr) x_record = new (std::nothrow) QVParagraphAttributes;
    return x_record != nullptr;
}

}  // namespace

// ---- The record -------------------------------------------------------------------------------

bool QVParagraphAttributes::SetByte(QVParagraphAttributes*& x_record, uint32_t flag,
                                    uint8_t QVParagraphAttributes::*slot,
                                    std::optional<uint8_t> value) {
    // No value means unset: the slot goes back to 0 and its flag is dropped, and a missing record
    // is not created just to be cleared. A value of 0 is different, as it takes the path below and
    // raises the flag, so only the flag tells a set 0 from an unset slot.
    if (!value.has_value()) {
        if (x_record != nullptr) {
            x_record->*slot = 0;
            x_record->flags &= ~flag;
        }
        return true;
    }
    if (!EnsureRecord(x_record)) return false;
    x_record->*slot = *value;
    x_record->flags |= flag;
    return true;
}

// Follows the same unset and set paths as SetByte for the signed 16-bit slots. The flag and the
// slot must belong together, since nothing here checks that the caller paired them rightly.
bool QVParagraphAttributes::SetShort(QVParagraphAttributes*& x_record, uint32_t flag,
                                     int16_t QVParagraphAttributes::*slot,
                                     std::optional<int16_t> value) {
    if (!value.has_value()) {
        if (x_record != nullptr) {
            x_record->*slot = 0;
            x_record->flags &= ~flag;
        }
        return true;
    }
    if (!EnsureRecord(x_record)) return false;
    x_record->*slot = *value;
    x_record->flags |= flag;
    return true;
}

bool QVParagraphAttributes::SetListIndex(QVParagraphAttributes*& x_record,
                                         std::optional<uint32_t> value) {
    if (!value.has_value()) {
        if (x_record != nullptr) {
            x_record->list_index = 0;
            x_record->flags &= ~kQVParagraphAttrListIndex;
        }
        return true;
    }
    if (!EnsureRecord(x_record)) return false;
    // Clamps to 1 through 65535 before the cast to 16 bits: 0 becomes 1 and 70000 becomes 65535.
    // Without the upper limit the cast would wrap, and 65536 would be stored as 0, the value of an
    // unset index.
    uint32_t index = *value < 2 ? 1 : (*value > 65535 ? 65535 : *value);
    x_record->list_index = uint16_t(index);
    x_record->flags |= kQVParagraphAttrListIndex;
    return true;
}

bool QVParagraphAttributes::SetColor(QVParagraphAttributes*& x_record, uint32_t flag,
                                     uint32_t QVParagraphAttributes::*slot, const QVColor* color) {
    // A null colour unsets the slot. The packed form of black is 0xFF000000, so a colour that was
    // set never equals the 0 left here.
    if (color == nullptr) {
        if (x_record != nullptr) {
            x_record->*slot = 0;
            x_record->flags &= ~flag;
        }
        return true;
    }
    if (!EnsureRecord(x_record)) return false;
    // The colour is packed by value, so the caller's QVColor may be a local that ends right after
    // the call.
    x_record->*slot = PackColor(*color);
    x_record->flags |= flag;
    return true;
}

// ---- Setters ----------------------------------------------------------------------------------

bool QVParagraph::SetTextAlignAttribute(QVExecContext&, std::optional<uint32_t> align) {
    if (!align.has_value()) {
        if (attributes_ != nullptr) {
            // The alignment is written through SetTextAlign and not through a slot pointer, which
            // is why this setter repeats the unset and set paths of SetByte instead of calling it.
            attributes_->flags &= ~kQVParagraphAttrTextAlign;
            attributes_->SetTextAlign(0);
        }
        return true;
    }
    if (EnsureAttributes() == nullptr) return false;
    // The division is a whole-number one and drops the remainder: 1024 gives 2, and so does 1535.
    attributes_->SetTextAlign(*align / 512);
    attributes_->flags |= kQVParagraphAttrTextAlign;
    return true;
}

bool QVParagraph::SetListStyleAttribute(QVExecContext&, uint32_t style) {
    return SetListStyle(style);
}

bool QVParagraph::SetListDepthAttribute(QVExecContext& context, std::optional<uint32_t> depth) {
    // No depth is accepted but changes nothing: unlike the other setters here, this one does not
    // unset what the record holds.
    if (!depth.has_value()) return true;
    // The range check comes before any change, so a depth of 0 or one above the maximum raises the
    // error status and leaves the paragraph as it was.
    if (*depth < 1 || *depth > kQVListMaximumDepth) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    // A depth needs a list to apply to, so a paragraph without a list style becomes a disc list
    // first. The line after this one uses attributes_ without a check of its own and relies on the
    // record that a list style lives in.
    if (GetListStyle() == kQVListStyleNone && !SetListStyle(kQVListStyleDisc)) return false;
    // Depth counts from 1 outside and from 0 in the record, so depth 1 is stored as 0 and depth 3
    // as 2.
    attributes_->SetListDepthBits(*depth - 1);
    return true;
}

bool QVParagraph::SetListIndentAttribute(QVExecContext&, std::optional<int16_t> indent) {
    if (!indent.has_value()) {
        if (attributes_ != nullptr) {
            attributes_->indent = 0;
            attributes_->flags &= ~kQVParagraphAttrListIndent;
        }
        return true;
    }
    if (EnsureAttributes() == nullptr) return false;
    // As with the depth, an indent for a list turns a plain paragraph into a disc list. If that
    // fails, the indent is not written.
    if (GetListStyle() == kQVListStyleNone && !SetListStyle(kQVListStyleDisc)) return false;
    attributes_->indent = *indent;
    // The list indent and the first indent share the one indent field, and the flags say which of
    // them the number is. Raising one and dropping the other in the same step keeps the new number
    // from being read as a first indent.
    attributes_->flags =
        (attributes_->flags | kQVParagraphAttrListIndent) & ~kQVParagraphAttrFirstIndent;
    return true;
}

bool QVParagraph::SetFirstIndentAttribute(QVExecContext&, std::optional<int16_t> indent) {
    return QVParagraphAttributes::SetShort(attributes_, kQVParagraphAttrFirstIndent,
                                           &QVParagraphAttributes::indent, indent);
}

bool QVParagraph::SetLeftIndentAttribute(QVExecContext&, std::optional<int16_t> value) {
    return QVParagraphAttributes::SetShort(attributes_, kQVParagraphAttrLeftIndent,
                                           &QVParagraphAttributes::left_indent, value);
}

bool QVParagraph::SetRightIndentAttribute(QVExecContext&, std::optional<int16_t> value) {
    return QVParagraphAttributes::SetShort(attributes_, kQVParagraphAttrRightIndent,
                                           &QVParagraphAttributes::right_indent, value);
}

bool QVParagraph::SetSpaceAboveAttribute(QVExecContext&, std::optional<int16_t> value) {
    return QVParagraphAttributes::SetShort(attributes_, kQVParagraphAttrSpaceAbove,
                                           &QVParagraphAttributes::space_above, value);
}

bool QVParagraph::SetSpaceBelowAttribute(QVExecContext&, std::optional<int16_t> value) {
    return QVParagraphAttributes::SetShort(attributes_, kQVParagraphAttrSpaceBelow,
                                           &QVParagraphAttributes::space_below, value);
}

bool QVParagraph::SetListIndexAttribute(QVExecContext&, std::optional<uint32_t> index) {
    return QVParagraphAttributes::SetListIndex(attributes_, index);
}

bool QVParagraph::SetBorderWidthAttribute(QVExecContext&, std::optional<uint8_t> width) {
    return QVParagraphAttributes::SetByte(attributes_, kQVParagraphAttrBorderWidth,
                                          &QVParagraphAttributes::border_width, width);
}

bool QVParagraph::SetPaddingAttribute(QVExecContext&, std::optional<uint8_t> padding) {
    return QVParagraphAttributes::SetByte(attributes_, kQVParagraphAttrPadding,
                                          &QVParagraphAttributes::padding, padding);
}

bool QVParagraph::SetTabs(QVExecContext& context, const uint32_t* numbers, uint32_t count,
                          bool widths) {
    // The converter hands back a block of its own, which is released below with
    // QVMemoryDeallocate. The record's array is released with delete[], so the stops have to be
    // copied into an array from new[]; storing the block itself would mix the two allocators.
    uint16_t* stops = nullptr;
    uint16_t stop_count = 0;
    if (!context.ConvertTabList(numbers, count, widths, stops, stop_count)) return false;
    uint16_t* owned = nullptr;
    if (stop_count != 0) {
        owned = new (std::nothrow) uint16_t[stop_count];
        if (owned != nullptr) std::memcpy(owned, stops, sizeof(uint16_t) * stop_count);
    }
    // Released before the check for a failed copy, so that both outcomes give the block back.
    QVMemoryDeallocate(stops);
    if (stop_count != 0 && owned == nullptr) return false;
    // An empty list clears the tabs and needs no record. With no record there is nothing to clear,
    // and owned is null here, so the early return leaks nothing.
    if (stop_count == 0) {
        if (attributes_ == nullptr) return true;
    } else if (EnsureAttributes() == nullptr) {
        delete[] owned;
        return false;
    }
    // The old array goes only after every step that can fail has succeeded, so a failed call
    // leaves the former tabs in place. Pointer, count and flag then change together; for an empty
    // list they become null, 0 and unset.
    delete[] attributes_->tabs;
    attributes_->tabs = owned;
    attributes_->tab_count = stop_count;
    if (stop_count != 0)
        attributes_->flags |= kQVParagraphAttrTabStops;
    else
        attributes_->flags &= ~kQVParagraphAttrTabStops;
    return true;
}

// Gives the caller a fresh block from QVMemoryAllocate, which the caller has to release. A
// paragraph without stops yields true with a null pointer and a count of 0, so only the return
// value tells a failure from an empty list.
bool QVParagraph::GetTabs(bool widths, uint16_t*& r_tabs, uint16_t& r_count) const {
    r_tabs = nullptr;
    r_count = 0;
    uint16_t count = 0;
    bool grid = false;
    const uint16_t* stops = GetEffectiveTabStops(count, grid);
    if (count == 0) return true;
    void* block = nullptr;
    if (!QVMemoryAllocate(sizeof(uint16_t) * count, block)) return false;
    auto tabs = static_cast<uint16_t*>(block);
    // Widths are the gaps between neighbouring stops, and the first is measured from 0: stops 50,
    // 120, 200 come back as 50, 70, 80. The differences are taken from the untouched stops and not
    // from the values already written.
    for (uint32_t i = 0; i < count; ++i)
        tabs[i] = widths && i > 0 ? uint16_t(stops[i] - stops[i - 1]) : stops[i];
    r_tabs = tabs;
    r_count = count;
    return true;
}

bool QVParagraph::SetTabStopsAttribute(QVExecContext& context, const uint32_t* numbers,
                                       uint32_t count) {
    return SetTabs(context, numbers, count, false);
}

bool QVParagraph::SetTabWidthsAttribute(QVExecContext& context, const uint32_t* numbers,
                                        uint32_t count) {
    return SetTabs(context, numbers, count, true);
}

bool QVParagraph::SetTabAlignAttribute(QVExecContext&, const uint32_t* alignments, uint32_t count) {
    // The count is kept in 16 bits. Cutting it here keeps the array and the stored count in step;
    // 65536 entries would otherwise be recorded as 0.
    if (count > 65535) count = 65535;
    uint32_t* copy = nullptr;
    if (count != 0) {
        copy = new (std::nothrow) uint32_t[count];
        if (copy == nullptr) return false;
        std::memcpy(copy, alignments, sizeof(uint32_t) * count);
    }
    // With a count of 0 no copy was made, so returning here leaves nothing to free.
    if (count == 0 && attributes_ == nullptr) return true;
    if (EnsureAttributes() == nullptr) {
        delete[] copy;
        return false;
    }
    // Replaced last, once both the copy and the record are there, so a failure above keeps the
    // former alignments.
    delete[] attributes_->tab_alignments;
    attributes_->tab_alignments = copy;
    attributes_->tab_alignment_count = uint16_t(count);
    if (count != 0)
        attributes_->flags |= kQVParagraphAttrTabAlign;
    else
        attributes_->flags &= ~kQVParagraphAttrTabAlign;
    return true;
}

namespace {

// The colour a paragraph colour value stands for: none for an empty name.
bool ParagraphColorOf(const QVNamedColor& value, QVColor& r_color, bool& r_present) {
    // Cleared first, so that an empty name and a name that does not parse both leave it false. The
    // return value tells them apart: true asks the caller to unset the colour, false to leave it
    // alone.
    r_present = false;
    if (value.name != nullptr) {
        if (QVStringIsEmpty(value.name)) return true;
        if (!QVDisplayParseColorAndName(value.name, r_color, nullptr)) return false;
    } else {
        r_color = value.color;
    }
    r_present = true;
    return true;
}

}  // namespace

bool QVParagraph::SetBackgroundColorAttribute(QVExecContext&, const QVNamedColor& value) {
    QVColor color{};
    bool present = false;
    // A name that is no colour is passed over: the paragraph keeps its present colour and the
    // setter still reports success. The border colour is treated the same way.
    if (!ParagraphColorOf(value, color, present)) return true;
    return QVParagraphAttributes::SetColor(attributes_, kQVParagraphAttrBackgroundColor,
                                           &QVParagraphAttributes::background_color,
                                           present ? &color : nullptr);
}

bool QVParagraph::SetBorderColorAttribute(QVExecContext&, const QVNamedColor& value) {
    QVColor color{};
    bool present = false;
    if (!ParagraphColorOf(value, color, present)) return true;
    return QVParagraphAttributes::SetColor(attributes_, kQVParagraphAttrBorderColor,
                                           &QVParagraphAttributes::border_color,
                                           present ? &color : nullptr);
}

namespace {

// Keeps a switch in two bits, as it has three states. The flag says that the paragraph has a
// setting of its own, and the switch bit says which: on sets both, off sets the flag alone, and no
// value clears both.
bool SetSwitch(QVParagraph& paragraph, QVParagraphAttributes* record, uint32_t flag, uint8_t bit,
               std::optional<bool> on) {
    if (!on.has_value()) {
        if (record != nullptr) {
            record->flags &= ~flag;
            record->switches &= uint8_t(~bit);
        }
        return true;
    }
    // Fetched again because the pointer passed in may be null; EnsureAttributes makes the record
    // in the paragraph, not in this parameter.
    record = paragraph.EnsureAttributes();
    if (record == nullptr) return false;
    record->flags |= flag;
    record->switches = *on ? uint8_t(record->switches | bit) : uint8_t(record->switches & ~bit);
    return true;
}

}  // namespace

bool QVParagraph::SetHGridAttribute(QVExecContext&, std::optional<bool> on) {
    return SetSwitch(*this, attributes_, kQVParagraphAttrHGrid, kQVParagraphSwitchHGrid, on);
}

bool QVParagraph::SetVGridAttribute(QVExecContext&, std::optional<bool> on) {
    return SetSwitch(*this, attributes_, kQVParagraphAttrVGrid, kQVParagraphSwitchVGrid, on);
}

bool QVParagraph::SetDontWrapAttribute(QVExecContext&, std::optional<bool> on) {
    return SetSwitch(*this, attributes_, kQVParagraphAttrDontWrap, kQVParagraphSwitchDontWrap, on);
}

bool QVParagraph::SetHiddenAttribute(QVExecContext&, bool hidden) {
    // Hidden has two states only. False becomes no value, which removes the setting and creates no
    // record, rather than storing an explicit off.
    return SetSwitch(*this, attributes_, kQVParagraphAttrHidden, kQVParagraphSwitchHidden,
                     hidden ? std::optional<bool>(true) : std::nullopt);
}

bool QVParagraph::SetMetadataAttribute(QVExecContext&, QVStringRef metadata) {
    // Null and text with characters go to SetMetadata; the empty string alone is stored by the
    // lines below.
    if (metadata == nullptr || !QVStringIsEmpty(metadata)) return SetMetadata(metadata);
    // An empty string is kept as the paragraph's own.
    if (EnsureAttributes() == nullptr) return false;
    // The record holds a reference to its metadata, so the old one has to be released before the
    // pointer is overwritten.
    if (attributes_->metadata != nullptr) QVValueRelease(attributes_->metadata);
    attributes_->metadata = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    attributes_->flags |= kQVParagraphAttrMetadata;
    return true;
}

// ---- Runs of a range --------------------------------------------------------------------------

bool QVParagraph::CutRunsForRange(int32_t start, int32_t end, QVBlock*& r_first, QVBlock*& r_last) {
    int32_t length = GetLength();
    // Brings any range inside the text. With a length of 10, the range 4 to 25 becomes 4 to 10, 12
    // to 15 becomes 10 to 10, and one that ends before its start becomes empty at its start.
    if (start > length) start = end = length;
    if (start < 0) start = 0;
    if (end > length) end = length;
    if (end < start) end = start;
    if (blocks_ == nullptr && !ResetBlocks()) return false;
    CoalesceBlocks();
    QVBlock* first = FindBlockAt(start);
    // When the range starts inside a run, that run is cut and the range begins with the second
    // half: a run from 0 to 10 cut at 4 leaves 0 to 4 outside. A start on a run's boundary needs
    // no cut.
    if (first->GetIndex() < start) {
        if (!first->Split(start)) return false;
        first = first->Next();
        state_ |= kQVParagraphStateBlocksChanged;
    }
    QVBlock* last = first;
    // The runs form a ring, so coming back to blocks_ marks the end of the list. Without that test
    // the walk could go round again.
    while (last->GetEnd() < end && last->Next() != blocks_)
        last = last->Next();
    // Cuts off what lies past the end, and last stays the front half. The second condition keeps
    // an empty range from cutting the run that starts at its position.
    if (last->GetEnd() > end && last->GetIndex() < end) {
        if (!last->Split(end)) return false;
        state_ |= kQVParagraphStateBlocksChanged;
    }
    // Set on every success, even if no run had to be cut, while the state flag above is raised by
    // a cut only.
    needs_layout_ = true;
    r_first = first;
    r_last = last;
    return true;
}
