// Paragraph lists to rings and back.
#include "engine/text/paragraph_bridge.h"

#include <algorithm>
#include <new>

#include "foundation/auto_ref.h"

namespace {

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0xFF becomes 0xFFFF
// and 0x12 becomes 0x1212. RgbOf keeps the high byte, which gives 0x12 back, so a colour survives
// the trip through a ring unchanged.
QVColor ColorOf(uint32_t rgb) {
    return QVColor{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                   uint16_t((rgb & 0xFF) * 257)};
}

uint32_t RgbOf(const QVColor& color) {
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

// Values outside the 16-bit range stop at its ends instead of wrapping: an indent of 40000 becomes
// 32767, where a bare cast would make it negative.
int16_t Short(int32_t value) {
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

// The characters are copied into r_text before the buffer handed back through owned is released,
// so the result does not depend on it. When the conversion gives no characters, r_text keeps what
// it had.
bool NativeOf(QVStringRef string, std::string& r_text) {
    char* owned = nullptr;
    uint32_t length = 0;
    const char* chars = QVStringGetNativeCharPtrAndLength(string, length, owned);
    if (chars == nullptr) return false;
    r_text.assign(chars, length);
    QVMemoryDeallocate(owned);
    return true;
}

bool StringOf(const std::string& native, QVAutoRef<QVStringRef>& r_string) {
    return QVStringCreateWithNativeChars(native.data(), native.size(), r_string.Out());
}

// Only the attributes the run holds are set; the others stay absent from the block, which is not
// the same as holding zero. The first failure ends the work with the block partly filled, and the
// caller then gives up the whole ring.
bool RunFrom(const QVTextRun& from, QVBlock& to) {
    if (from.text_font) {
        QVAutoRef<QVNameRef> name;
        if (!QVNameCreateWithNativeChars(from.text_font->data(), from.text_font->size(),
                                         name.Out()) ||
            !to.SetTextFont(name))
            return false;
    }
    if (from.text_size && !to.SetTextSize(*from.text_size)) return false;
    if (from.text_style && !to.SetTextStyle(*from.text_style, true)) return false;
    if (from.text_color) {
        QVColor color = ColorOf(*from.text_color);
        if (!to.SetTextColor(&color)) return false;
    }
    if (from.background_color) {
        QVColor color = ColorOf(*from.background_color);
        if (!to.SetBackgroundColor(&color)) return false;
    }
    if (from.text_shift && !to.SetTextShift(*from.text_shift)) return false;
    QVAutoRef<QVStringRef> text;
    if (from.link_text && (!StringOf(*from.link_text, text) || !to.SetLinkText(text))) return false;
    if (from.image_source && (!StringOf(*from.image_source, text) || !to.SetImageSource(text)))
        return false;
    return true;
}

bool ParagraphFrom(const QVTextParagraph& from, QVParagraph& to) {
    QVAutoRef<QVStringRef> text;
    if (!QVStringCreateWithChars(from.text.data(), from.text.size(), text.Out()) ||
        !to.SetText(text))
        return false;
    // ResetBlocks works on a copy because the caller's list is const. The loop below must walk the
    // copy's runs, not those of the paragraph passed in.
    QVTextParagraph whole = from;
    whole.ResetBlocks();
    for (const QVTextRun& run : whole.blocks) {
        auto block = new (std::nothrow) QVBlock;
        if (block == nullptr) return false;
        // The block joins the paragraph before it is filled, so when RunFrom fails it goes away
        // with the ring and needs no cleanup here.
        to.AppendBlock(block);
        block->SetRange(run.index, run.size);
        if (!RunFrom(run, *block)) return false;
    }
    // Attributes are gathered in one set and imported together at the end. A value counts only
    // when its present bit is taken as well, so a new attribute needs both steps.
    QVParagraphAttributeSet set;
    auto take = [&](uint32_t byte, uint8_t bit) { set.present[byte] |= bit; };
    if (from.text_align) {
        take(0, kQVParagraphSetTextAlign);
        set.packed |= *from.text_align & 0x3;
    }
    // Style 0 counts as no list, and its depth is dropped with it. Otherwise a missing depth means
    // 1 and the rest is held to 1 to 16, stored less one to fit four bits. Style 4 at depth 2
    // packs as 4 << 2 | 1 << 6, which is 80.
    if (from.list_style && *from.list_style != 0) {
        take(0, kQVParagraphSetListStyle);
        uint32_t depth = std::clamp<uint32_t>(from.list_depth.value_or(1), 1, 16);
        set.packed |= uint32_t(*from.list_style & 0xF) << 2 | (depth - 1) << 6;
    }
    if (from.first_indent) {
        take(0, kQVParagraphSetFirstIndent);
        set.first_indent = Short(*from.first_indent);
    }
    if (from.left_indent) {
        take(0, kQVParagraphSetLeftIndent);
        set.left_indent = Short(*from.left_indent);
    }
    if (from.right_indent) {
        take(0, kQVParagraphSetRightIndent);
        set.right_indent = Short(*from.right_indent);
    }
    if (from.space_above) {
        take(0, kQVParagraphSetSpaceAbove);
        set.space_above = Short(*from.space_above);
    }
    if (from.space_below) {
        take(0, kQVParagraphSetSpaceBelow);
        set.space_below = Short(*from.space_below);
    }
    if (from.background_color) {
        take(1, kQVParagraphSetBackgroundColor);
        // The record keeps colours as 0xFFRRGGBB while the list has no top byte: 0x336699 goes in
        // as 0xFF336699, and QVParagraphListFromRing masks the top byte off again.
        set.background_color = 0xFF000000u | (*from.background_color & 0xFFFFFF);
    }
    to.SetDirection(from.direction);
    return to.ImportAttributes(set);
}

}  // namespace

// The ring grows in a local variable, and r_ring is written only after the last paragraph
// succeeded. An empty list succeeds with a null ring.
bool QVParagraphRingFromList(const QVParagraphList& list, QVField* parent, QVParagraph*& r_ring) {
    QVParagraph* ring = nullptr;
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    for (const QVTextParagraph& from : list) {
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) return false;
        // Appending comes before filling, so the guard above also frees a paragraph whose
        // conversion fails halfway.
        QVRingListAppend(paragraph, ring);
        paragraph->SetParent(parent);
        if (!ParagraphFrom(from, *paragraph)) return false;
    }
    free_ring.Dismiss();
    r_ring = ring;
    return true;
}

// The list is built aside and moved into r_list at the end, so a failed conversion leaves the
// caller's list as it was.
bool QVParagraphListFromRing(QVParagraph* ring, QVParagraphList& r_list) {
    QVParagraphList list;
    bool made = QVRingListEach(ring, [&](QVParagraph* paragraph) {
        QVTextParagraph& to = list.emplace_back();
        QVStringRef text = paragraph->GetText();
        to.text.resize(QVStringGetLength(text));
        if (!to.text.empty())
            QVStringGetChars(text, QVRange{0, uint32_t(to.text.size())}, to.text.data());
        // A failed conversion inside the inner walk is remembered here, because that walk's own
        // result is not looked at. The outer callback returns it too, which stops both walks and
        // makes the function answer false.
        bool good = true;
        QVRingListEach(paragraph->GetBlocks(), [&](QVBlock* block) {
            QVTextRun& run = to.blocks.emplace_back();
            run.index = block->GetIndex();
            run.size = block->GetSize();
            QVNameRef name;
            uint16_t value;
            int16_t shift;
            QVColor color;
            if (block->GetTextFont(name)) {
                std::string native;
                good = good && NativeOf(QVNameGetString(name), native);
                run.text_font = native;
            }
            if (block->GetTextSize(value)) run.text_size = value;
            if (block->GetTextStyle(value)) run.text_style = value;
            if (block->GetTextColor(color)) run.text_color = RgbOf(color);
            if (block->GetBackgroundColor(color)) run.background_color = RgbOf(color);
            if (block->GetTextShift(shift)) run.text_shift = shift;
            for (auto [string, slot] : {std::pair{block->GetLinkText(), &run.link_text},
                                        std::pair{block->GetImageSource(), &run.image_source}}) {
                if (string == nullptr) continue;
                std::string native;
                good = good && NativeOf(string, native);
                *slot = native;
            }
            return good;
        });
        to.direction = int8_t(paragraph->GetDirection());
        const QVParagraphAttributes* a = paragraph->GetAttributes();
        if (a != nullptr) {
            uint32_t f = a->flags;
            if ((f & kQVParagraphAttrTextAlign) != 0) to.text_align = uint8_t(a->GetTextAlign());
            if ((f & kQVParagraphAttrListStyle) != 0) {
                to.list_style = uint8_t(a->GetListStyle());
                to.list_depth = uint8_t(a->GetListDepth() + 1);
            }
            // The indent slot also serves as the list indent, so the flag decides whether it may
            // be read as a first indent. Without the test a list indent would turn into a first
            // indent in the list.
            if ((f & kQVParagraphAttrFirstIndent) != 0) to.first_indent = a->indent;
            if ((f & kQVParagraphAttrLeftIndent) != 0) to.left_indent = a->left_indent;
            if ((f & kQVParagraphAttrRightIndent) != 0) to.right_indent = a->right_indent;
            if ((f & kQVParagraphAttrSpaceAbove) != 0) to.space_above = a->space_above;
            if ((f & kQVParagraphAttrSpaceBelow) != 0) to.space_below = a->space_below;
            if ((f & kQVParagraphAttrBackgroundColor) != 0)
                to.background_color = a->background_color & 0xFFFFFF;
        }
        return good;
    });
    if (!made) return false;
    r_list = std::move(list);
    return true;
}
