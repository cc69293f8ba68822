// A field's stack-file record: margins, tab stops, the per-card texts and the own bars, and the
// sub-record of its extended data.
#include <new>

#include "engine/exec/rectangles.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "engine/text/field.h"

namespace {

// The presence bits of the sub-record.
enum : uint32_t {
    // Each bit says that its value is present in the sub-record. The values follow the tag in the
    // order of these bits, and both SaveExtendedData and LoadExtendedData depend on that order.
    kHasTextDirection = 1,
    kHasTabAlignments = 2,
    kHasKeyboardType = 4,
    kHasReturnKeyType = 8,
};
// Files this old measured a field's rectangle inside a 2-pixel frame.
constexpr uint32_t kOldFrameVersion = 2000;
constexpr int16_t kOldFrameInset = 2;

}  // namespace

// Writes the record in the order Load reads it: tag, common object record, five 16-bit margins,
// tab stops, property sets, per-card texts, then the bars. There are no separators between the
// fixed parts, so a change to the order here needs the same change in Load.
QVIOStatus QVField::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                         uint32_t version, QVStackWriteState& x_state) {
    // True as soon as one value is present that SaveExtendedData would write, so the four tests
    // here must stay in step with the four presence bits. A text direction of -1 means none was
    // set.
    bool extended = text_direction_ != -1 || CountTabAlignments() != 0 || GetKeyboardType() != 0 ||
                    GetReturnKeyType() != 0;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagField, stream));
    // The flag is brought in line with the real number of stops before the common record goes out,
    // because Load decides from flags_ whether a count follows the margins.
    SetFlags(CountTabStops() != 0, kQVFieldFlagTabStops);
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended || extended, version, x_state));
    const uint16_t margins[5] = {uint16_t(left_margin_), uint16_t(right_margin_),
                                 uint16_t(top_margin_), uint16_t(bottom_margin_),
                                 uint16_t(first_indent_)};
    QV_TRY_IO(QVIOWriteUInt16Run(margins, 5, stream));
    if ((flags_ & kQVFieldFlagTabStops) != 0) {
        uint16_t count = CountTabStops();
        const uint16_t* stops = GetTabStops();
        QV_TRY_IO(QVIOWriteUInt16(count, stream));
        for (uint16_t i = 0; i < count; ++i)
            QV_TRY_IO(QVIOWriteUInt16(stops[i], stream));
    }
    QV_TRY_IO(SavePropertySets(stream, version));
    // The text is saved scrolled to the top, and laid out and scrolled back after, whether the
    // save ends well or not.
    const bool open = open_count_ != 0;
    // The offsets are taken before ResetTextState can change them. The destructor of restore hands
    // them back on each way out from here, including the early returns inside QV_TRY_IO.
    const int32_t h = hscroll_, v = vscroll_;
    if (open && card_data_ != nullptr) ResetTextState();
    struct RestoreScroll {
        QVField& field;
        bool open;
        bool reset;
        int32_t h;
        int32_t v;
        ~RestoreScroll() {
            if (open) field.RestoreAfterSave(reset, h, v);
        }
    } restore{*this, open, card_data_ == nullptr, h, v};
    // The shown ring is its node's own, so the head node already holds the shown text.
    if (IsSharedText()) {
        // Shared text lives in the node of card 0 whichever part is being saved. Without such a
        // node no text record is written.
        if (QVCardData* node = QVCardDataFind(card_data_, 0))
            QV_TRY_IO(node->Save(stream, this, false, nullptr, version, x_state));
    } else if (part_id != 0) {
        // Saving one part writes just that card's node, and this is the one branch that passes
        // node->Save the address of an id, here 0, where the others pass null.
        const uint32_t card_zero = 0;
        if (QVCardData* node = QVCardDataFind(card_data_, part_id))
            QV_TRY_IO(node->Save(stream, this, false, &card_zero, version, x_state));
    } else {
        // The walk ends at the first node that fails. Its own result is dropped, so status carries
        // the failure out of the lambda, and an empty ring leaves it at kQVIOStatusOk.
        QVIOStatus status = kQVIOStatusOk;
        (void)QVRingListEach(card_data_, [&](QVCardData* node) {
            status = node->Save(stream, this, false, nullptr, version, x_state);
            return status == kQVIOStatusOk;
        });
        QV_TRY_IO(status);
    }
    // The vertical bar must go first: Load gives the first scrollbar record to the vertical slot
    // when the field's flags ask for a vertical bar.
    for (QVControl* bar : {scroll_bars_.v, scroll_bars_.h})
        if (bar != nullptr) QV_TRY_IO(bar->Save(stream, 0, false, version, x_state));
    return kQVIOStatusOk;
}

// Puts the text back after Save. With reset true the text state is still to be reset, because Save
// had no card data to do it for. The scrolls are given as distances, so an offset saved as 120
// with vscroll_ now 0 scrolls by 120.
void QVField::RestoreAfterSave(bool reset, int32_t h, int32_t v) {
    // Nothing hears the scrolls that only put the text back where it was.
    const bool quiet = (state_ & kQVFieldStateSaving) != 0;
    // The saving state may already be set by a caller, so it is cleared at the end only when this
    // call was the one to set it.
    state_ |= kQVFieldStateSaving;
    if (reset) ResetTextState();
    ComputeExtents(false);
    (void)ScrollHorizontally(h - hscroll_, false);
    (void)ScrollVertically(v - vscroll_, false);
    UpdateScrollbarRanges(true);
    if (!quiet) state_ &= ~kQVFieldStateSaving;
}

// Works in two passes over the same four conditions: the first adds up the kinds and the byte
// length, the second writes the values. Length must equal what is written after the tag, since the
// reader finds the end of the sub-record by it.
QVIOStatus QVField::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                     uint32_t version) {
    uint32_t kinds = 0;
    uint32_t length = 0;
    if (text_direction_ != -1) {
        kinds |= kHasTextDirection;
        length += 1;
    }
    if (CountTabAlignments() != 0) {
        kinds |= kHasTabAlignments;
        // Two bytes of count and one byte per alignment. A text direction with three alignments
        // gives 1 + 2 + 3 = 6.
        length += 2 + uint32_t(CountTabAlignments());
    }
    if (GetKeyboardType() != 0) {
        kinds |= kHasKeyboardType;
        length += 1;
    }
    if (GetReturnKeyType() != 0) {
        kinds |= kHasReturnKeyType;
        length += 1;
    }
    // The tag is written even when no kind is present, with a length of 0, because
    // LoadExtendedData expects one whenever there is extended data at all.
    QV_TRY_IO(stream.WriteTag(kinds, length));
    if ((kinds & kHasTextDirection) != 0) QV_TRY_IO(stream.WriteUInt8(uint8_t(text_direction_)));
    if ((kinds & kHasTabAlignments) != 0) {
        uint16_t count = CountTabAlignments();
        const int32_t* alignments = GetTabAlignments();
        QV_TRY_IO(stream.WriteUInt16(count));
        for (uint16_t i = 0; i < count; ++i)
            QV_TRY_IO(stream.WriteUInt8(uint8_t(int8_t(alignments[i]))));
    }
    if ((kinds & kHasKeyboardType) != 0) QV_TRY_IO(stream.WriteUInt8(GetKeyboardType()));
    if ((kinds & kHasReturnKeyType) != 0) QV_TRY_IO(stream.WriteUInt8(GetReturnKeyType()));
    return QVObject::SaveExtendedData(stream, part_id, version);
}

QVIOStatus QVField::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                     uint32_t length) {
    if (length == 0) return kQVIOStatusOk;
    uint32_t kinds, size, header;
    QV_TRY_IO(stream.ReadTag(kinds, size, header));
    // The sum is made in 64 bits so that a huge size from the stream cannot wrap round and pass
    // the test.
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    stream.Mark();
    uint32_t used = 0;
    // Charges bytes against the size the tag announced. It is called before each read, so a value
    // that would run past the sub-record fails without being read.
    auto take = [&](uint32_t count) {
        used += count;
        return used <= size;
    };
    if ((kinds & kHasTextDirection) != 0) {
        uint8_t direction;
        if (!take(1)) return kQVIOStatusError;
        QV_TRY_IO(stream.ReadUInt8(direction));
        text_direction_ = direction;
    }
    if ((kinds & kHasTabAlignments) != 0) {
        uint16_t count;
        if (!take(2)) return kQVIOStatusError;
        QV_TRY_IO(stream.ReadUInt16(count));
        if (!take(count)) return kQVIOStatusError;
        // A count of 0 allocates nothing and passes a null array on.
        int32_t* alignments = count != 0 ? new (std::nothrow) int32_t[count] : nullptr;
        if (count != 0 && alignments == nullptr) return kQVIOStatusError;
        for (uint16_t i = 0; i < count; ++i) {
            int8_t alignment = 0;
            QVIOStatus status = stream.ReadInt8(alignment);
            if (status != kQVIOStatusOk) {
                delete[] alignments;
                return status;
            }
            alignments[i] = alignment;
        }
        // Up to here a failed read frees the array. From this call on it is no longer freed here,
        // not even when the answer is false.
        if (!AdoptTabAlignments(alignments, count)) return kQVIOStatusError;
    }
    for (uint32_t bit : {kHasKeyboardType, kHasReturnKeyType}) {
        if ((kinds & bit) == 0) continue;
        uint8_t type;
        if (!take(1)) return kQVIOStatusError;
        QV_TRY_IO(stream.ReadUInt8(type));
        if (bit == kHasKeyboardType)
            SetKeyboardType(type);
        else
            SetReturnKeyType(type);
    }
    // Passes over whatever the sub-record holds beyond the known kinds. The base class then gets
    // the bytes left after the tag and the sub-record.
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

QVIOStatus QVField::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // One reader across the common record and the field's own fields.
    QVIORecordReader record(stream);
    QV_TRY_IO(LoadRecord(record, version, x_state));
    for (int16_t* margin : {&left_margin_, &right_margin_, &top_margin_, &bottom_margin_}) {
        uint16_t value;
        QV_TRY_IO(record.Read(value));
        *margin = int16_t(value);
    }
    uint16_t indent;
    QV_TRY_IO(record.Read(indent));
    first_indent_ = int16_t(indent);
    if ((flags_ & kQVFieldFlagTabStops) != 0) {
        uint16_t count;
        QV_TRY_IO(record.Read(count));
        // Never more stops than the record has bytes for.
        QVIOHandle* handle = record.Handle();
        // The product is made in 64 bits and tested before the allocation, so a false count costs
        // no memory.
        if (uint64_t(count) * 2 > handle->GetLength() - QVIOTell(handle)) return kQVIOStatusError;
        uint16_t* stops = count != 0 ? new (std::nothrow) uint16_t[count] : nullptr;
        if (count != 0 && stops == nullptr) return kQVIOStatusError;
        for (uint16_t i = 0; i < count; ++i) {
            QVIOStatus status = record.Read(stops[i]);
            if (status != kQVIOStatusOk) {
                delete[] stops;
                return status;
            }
        }
        if (!AdoptTabStops(stops, count)) return kQVIOStatusError;
    }
    if (version <= kOldFrameVersion) {
        rect_ = QVRectInset(rect_, kOldFrameInset);
        if ((flags_ & kQVFieldFlagListBehavior) != 0) flags_ |= kQVFieldFlagTraversalOn;
    }
    // A vertical grid implies unwrapped lines, in files of every version.
    if ((flags_ & kQVFieldFlagVGrid) != 0) flags_ |= kQVFieldFlagDontWrap;
    QV_TRY_IO(LoadPropertySets(record, version, x_state));
    // Card texts the field already had are removed first, as the nodes read below are appended to
    // the same ring.
    DeleteCardData();
    // The rest of the record has no count: tagged card texts and bars are taken until the stream
    // ends or a tag turns up that is not this field's, which is put back for the next reader.
    for (;;) {
        uint8_t tag;
        QVIOStatus status = record.Read(tag);
        // A record that ends its stream ends with its last per-card text or bar.
        if (status == kQVIOStatusEndOfStream ||
            (status != kQVIOStatusOk && record.Handle()->IsAtEnd()))
            return kQVIOStatusOk;
        QV_TRY_IO(status);
        if (tag == kQVRecordTagFieldCardData) {
            auto node = new (std::nothrow) QVCardData;
            if (node == nullptr) return kQVIOStatusError;
            status = node->Load(record.Handle(), this, false, version, x_state);
            if (status != kQVIOStatusOk) {
                delete node;
                return status;
            }
            QVRingListAppend(node, card_data_);
            continue;
        }
        // With both bar flags set, the first scrollbar record fills the vertical slot and the
        // second the horizontal one. A third finds neither slot open and its tag is put back.
        bool vertical = (flags_ & kQVFieldFlagVScrollbar) != 0 && scroll_bars_.v == nullptr;
        bool horizontal =
            !vertical && (flags_ & kQVFieldFlagHScrollbar) != 0 && scroll_bars_.h == nullptr;
        if (tag != kQVRecordTagScrollbar || (!vertical && !horizontal) ||
            QVObjectRecordFindClass(kQVRecordTagScrollbar) == nullptr)
            return record.PutBack(tag);
        QVControl* bar = nullptr;
        QV_TRY_IO(QVObjectRecordLoadControl(tag, record.Handle(), version, x_state, bar));
        bar->SetOwner(this);
        bar->SetFlags((flags_ & kQVObjectFlagDisabled) != 0, kQVObjectFlagDisabled);
        bar->SetReceivesMessages(false);
        (vertical ? scroll_bars_.v : scroll_bars_.h) = bar;
        // One slot was filled just above, so without a vertical bar the horizontal one is there to
        // be measured, by its height.
        scrollbar_width_ = scroll_bars_.v != nullptr ? scroll_bars_.v->GetRect().width
                                                     : scroll_bars_.h->GetRect().height;
    }
}

void QVFieldRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagField, []() -> QVControl* { return new (std::nothrow) QVField; }, nullptr, 0});
}
