// The run setters behind the character chunk properties, which the styled-text builders and
// the stack importer use as well.
#include "engine/exec/named_color.h"
#include "engine/objects/text_style.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/text/block.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"

namespace {

// The colour a value stands for: none for an empty name, else the parsed name or the
// channels. False for a name that is no colour.
bool ColorOf(const QVNamedColor& value, QVColor& r_color, bool& r_present) {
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

bool QVBlock::SetTextFontAttribute(QVExecContext&, QVStringRef font) {
    if (font == nullptr || QVStringIsEmpty(font)) return SetTextFont(nullptr);
    QVAutoRef<QVNameRef> name;
    return QVNameCreate(font, name.Out()) && SetTextFont(name);
}

bool QVBlock::SetTextSizeAttribute(QVExecContext&, std::optional<uint16_t> size) {
    return SetTextSize(size.value_or(0));
}

bool QVBlock::SetTextStyleAttribute(QVExecContext&, uint16_t style) {
    return SetTextStyle(style, style != 0);
}

bool QVBlock::SetTextShiftAttribute(QVExecContext&, std::optional<int16_t> shift) {
    if (!shift.has_value()) return SetTextShift(0);
    if (*shift != 0) return SetTextShift(*shift);
    // A shift of 0 set on purpose is kept as the run's own.
    if (!EnsureAttributes()) return false;
    attributes_->shift = 0;
    flags_ |= kQVBlockFlagTextShift;
    return true;
}

bool QVBlock::SetTextColorFromValue(QVExecContext&, const QVNamedColor& value) {
    QVColor color{};
    bool present = false;
    if (!ColorOf(value, color, present)) return true;
    return SetTextColor(present ? &color : nullptr);
}

bool QVBlock::SetBackgroundColorFromValue(QVExecContext&, const QVNamedColor& value) {
    QVColor color{};
    bool present = false;
    if (!ColorOf(value, color, present)) return true;
    return SetBackgroundColor(present ? &color : nullptr);
}

bool QVBlock::SetLinkTextAttribute(QVExecContext&, QVStringRef text) {
    return SetLinkText(text);
}

bool QVBlock::SetMetadataAttribute(QVExecContext&, QVStringRef text) {
    return SetMetadata(text);
}

bool QVBlock::SetImageSourceAttribute(QVExecContext&, QVStringRef source) {
    // An open run lets its image go and resolves the new source's.
    if (open_count_ > 0) CloseImage();
    if (!SetImageSource(source)) return false;
    if (open_count_ > 0) ResolveImage();
    return true;
}

bool QVBlock::SetFlaggedAttribute(QVExecContext&, bool on) {
    SetFlagged(on);
    return true;
}

bool QVBlock::SetVisitedAttribute(QVExecContext&, bool on) {
    SetVisited(on);
    return true;
}

bool QVBlock::SetTextStyleCode(QVExecContext& context, QVStringRef word, bool on) {
    uint32_t code;
    if (!QVTextStyleParseWord(context, word, code)) return false;
    uint16_t style = kQVTextStylePlain;
    if (!GetTextStyle(style)) {
        QVField* field = paragraph_ == nullptr ? nullptr : paragraph_->GetParent();
        style = field != nullptr ? field->GetEffectiveTextStyle() : uint16_t(kQVTextStylePlain);
    }
    QVTextStyleSetCode(style, code, on);
    return SetTextStyle(style, true);
}

std::optional<bool> QVBlock::HasTextStyleCode(QVStringRef word) const {
    uint16_t style;
    uint32_t code = QVTextStyleCodeOfWord(word);
    if (code == kQVTextStyleWordNone || !GetTextStyle(style)) return std::nullopt;
    return QVTextStyleHasCode(style, code);
}
