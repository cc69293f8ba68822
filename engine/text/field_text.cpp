// A field's text and selection, and its plain and styled-array forms.
#include <cstdio>
#include <limits>

#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/property_types.h"
#include "engine/objects/text_style.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "engine/text/field_strings.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

// ---- Strings ------------------------------------------------------------------------------

bool QVFieldUnitsOf(QVStringRef string, std::u16string& r_units) {
    if (string == nullptr) {
        r_units.clear();
        return true;
    }
    uint32_t length = QVStringGetLength(string);
    r_units.resize(length);
    if (length != 0) QVStringGetChars(string, QVRange{0, length}, r_units.data());
    return true;
}

bool QVFieldNativeOf(QVStringRef string, std::string& r_native) {
    char* bytes = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(string, bytes, count)) return false;
    r_native.assign(bytes != nullptr ? bytes : "", count);
    QVMemoryDeallocate(bytes);
    return true;
}

// ---- The text and its selection -----------------------------------------------------------

void QVField::EnsureText() {
    if (paragraphs_.empty()) paragraphs_.emplace_back().ResetBlocks();
}

const QVParagraphList& QVField::GetParagraphs() const {
    return paragraphs_;
}

void QVField::SetParagraphs(QVParagraphList paragraphs) {
    StopComposition(false, false);
    paragraphs_ = std::move(paragraphs);
    EnsureText();
    for (QVTextParagraph& paragraph : paragraphs_)
        paragraph.NormalizeBlocks();
    selection_start_ = selection_end_ = TextPosition{};
}

int32_t QVField::CountChars() const {
    return QVParagraphListCountChars(paragraphs_);
}

QVField::TextPosition QVField::PositionOf(int32_t offset) const {
    TextPosition position;
    QVParagraphListLocate(paragraphs_, offset < 0 ? 0 : offset, position.paragraph,
                          position.offset);
    return position;
}

int32_t QVField::OffsetOf(TextPosition position) const {
    return QVParagraphListStartOf(paragraphs_, position.paragraph) + position.offset;
}

void QVField::SelectRange(int32_t start, int32_t end) {
    // A new selection ends a composition, whose text stays as typed: its range would no longer
    // be where the next edit deletes.
    StopComposition(false, true);
    if (end < start) std::swap(start, end);
    selection_start_ = PositionOf(start);
    selection_end_ = PositionOf(end);
    // Another field gives its selection up to this one.
    QVObject* selected = gQVSelectedField != nullptr ? gQVSelectedField->Get() : nullptr;
    if (selected != nullptr && selected != this && selected->GetType() == kQVObjectKindField)
        static_cast<QVField*>(selected)->Unselect();
    QVObjectHandleAssignObject(gQVActiveField, this);
    QVObjectHandleAssignObject(gQVSelectedField, this);
}

void QVField::GetSelectedRange(int32_t& r_start, int32_t& r_end) const {
    r_start = OffsetOf(selection_start_);
    r_end = OffsetOf(selection_end_);
}

bool QVField::HasSelection() const {
    return selection_start_.paragraph != selection_end_.paragraph ||
           selection_start_.offset != selection_end_.offset;
}

QVParagraphList QVField::CopyRangeAsParagraphs(int32_t start, int32_t end) const {
    return QVParagraphListCopyRange(paragraphs_, start, end);
}

QVParagraphList QVField::CopySelectedParagraphs() const {
    if (!HasSelection()) return {};
    int32_t start, end;
    GetSelectedRange(start, end);
    return CopyRangeAsParagraphs(start, end);
}

bool QVField::DeleteSelection() {
    if (!HasSelection()) return false;
    int32_t start, end;
    GetSelectedRange(start, end);
    // STAND-IN(field-editing): no undo record is kept until the engine's undo list takes text
    // edits.
    QVParagraphListDeleteRange(paragraphs_, start, end);
    EnsureText();
    selection_start_ = selection_end_ = PositionOf(start);
    return true;
}

void QVField::InsertParagraphs(const QVParagraphList& paragraphs) {
    DeleteSelection();
    int32_t end = QVParagraphListInsert(paragraphs_, OffsetOf(selection_end_), paragraphs);
    selection_start_ = selection_end_ = PositionOf(end);
}

void QVField::Unselect() {
    selection_start_ = selection_end_;
    if (gQVSelectedField != nullptr && gQVSelectedField->Get() == this)
        QVObjectHandleClear(gQVSelectedField);
}

bool QVField::CopySelectedText(QVStringRef& r_text) const {
    QVParagraphList pieces = CopySelectedParagraphs();
    if (pieces.empty()) {
        r_text = QVValueRetain(kQVEmptyString);
        return true;
    }
    return const_cast<QVField*>(this)->ExportPlainText(pieces, 0,
                                                       std::numeric_limits<int32_t>::max(), r_text);
}

// ---- Plain text ---------------------------------------------------------------------------

bool QVField::ImportPlainText(QVStringRef text, QVParagraphList& r_paragraphs) {
    std::u16string units;
    QVFieldUnitsOf(text, units);
    r_paragraphs = QVParagraphListFromText(units);
    return true;
}

bool QVField::ExportPlainText(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                              QVStringRef& r_text) {
    std::u16string units;
    QVParagraphList pieces = QVParagraphListCopyRange(paragraphs, first, last);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) units += u'\n';
        units += pieces[i].text;
    }
    return QVStringCreateWithChars(units.data(), units.size(), r_text);
}

// ---- Styled arrays ------------------------------------------------------------------------

namespace {

const char* const kAlignWords[] = {"left", "center", "right", "justify"};
const char* const kListStyleNames[] = {"",
                                       "disc",
                                       "circle",
                                       "square",
                                       "decimal",
                                       "lower latin",
                                       "upper latin",
                                       "lower roman",
                                       "upper roman",
                                       "skip"};

bool StoreValue(QVArrayRef array, const char* key, QVValueRef value) {
    return value != nullptr && QVArrayStoreValue(array, false, QVNAME(key), value);
}

bool StoreString(QVArrayRef array, const char* key, QVStringRef string) {
    return StoreValue(array, key, string);
}

bool StoreCString(QVArrayRef array, const char* key, const char* text) {
    QVAutoStringRef string;
    return QVStringCreateWithCString(text, string.Out()) && StoreString(array, key, string);
}

bool StoreNative(QVArrayRef array, const char* key, const std::string& text) {
    QVAutoStringRef string;
    return QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()) &&
           StoreString(array, key, string);
}

bool StoreInteger(QVArrayRef array, const char* key, int32_t value) {
    QVAutoNumberRef number;
    return QVNumberCreateWithInteger(value, number.Out()) && StoreValue(array, key, number);
}

bool StoreColour(QVArrayRef array, const char* key, uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%u,%u,%u", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return StoreCString(array, key, text);
}

bool StoreStyle(QVArrayRef array, const char* key, uint16_t style) {
    QVAutoStringRef text;
    return QVTextStyleFormat(style, text.Out()) && StoreString(array, key, text);
}

// The field's own font attributes stand for what a run leaves to it.
struct Inherited {
    QVNameRef font = nullptr;
    uint16_t size = 0;
    uint16_t style = kQVTextStylePlain;
};

bool CharacterStyle(const QVTextRun& b, bool effective, const Inherited& field,
                    QVArrayRef& r_style) {
    QVAutoArrayRef style;
    if (!QVArrayCreateMutable(style.Out())) return false;
    bool ok = true;
    if (b.text_color) ok = ok && StoreColour(style, "textColor", *b.text_color);
    if (b.background_color) ok = ok && StoreColour(style, "backgroundColor", *b.background_color);
    if (b.link_text) ok = ok && StoreNative(style, "linkText", *b.link_text);
    if (b.image_source) ok = ok && StoreNative(style, "imageSource", *b.image_source);
    if (b.text_font)
        ok = ok && StoreNative(style, "textFont", *b.text_font);
    else if (effective && field.font != nullptr)
        ok = ok && StoreString(style, "textFont", QVNameGetString(field.font));
    if (b.text_style || effective)
        ok = ok && StoreStyle(style, "textStyle", b.text_style ? *b.text_style : field.style);
    if (b.text_size)
        ok = ok && StoreInteger(style, "textSize", *b.text_size);
    else if (effective && field.size != 0)
        ok = ok && StoreInteger(style, "textSize", field.size);
    if (b.text_shift) ok = ok && StoreInteger(style, "textShift", *b.text_shift);
    // STAND-IN(field-text): an effective export has no text colour to fill in until fields resolve
    // their colours.
    return ok && style.HandTo(QVArrayCopyAndRelease, r_style);
}

bool HasCharacterStyle(const QVTextRun& b) {
    return b.text_font || b.text_size || b.text_style || b.text_color || b.background_color ||
           b.text_shift || b.link_text || b.image_source;
}

bool HasParagraphStyle(const QVTextParagraph& p) {
    return p.text_align || p.first_indent || p.left_indent || p.right_indent || p.space_above ||
           p.space_below || p.list_style || p.background_color;
}

bool ParagraphStyle(const QVTextParagraph& p, bool effective, QVArrayRef& r_style) {
    QVAutoArrayRef style;
    if (!QVArrayCreateMutable(style.Out())) return false;
    bool ok = true;
    if (p.text_align || effective)
        ok = ok && StoreCString(style, "textAlign", kAlignWords[p.text_align ? *p.text_align : 0]);
    if (p.list_style && *p.list_style < std::size(kListStyleNames)) {
        ok = ok && StoreCString(style, "listStyle", kListStyleNames[*p.list_style]);
        ok = ok && StoreInteger(style, "listDepth", p.list_depth ? *p.list_depth : 1);
    }
    const std::pair<const char*, const std::optional<int32_t>*> measures[] = {
        {"firstIndent", &p.first_indent},
        {"leftIndent", &p.left_indent},
        {"rightIndent", &p.right_indent},
        {"spaceAbove", &p.space_above},
        {"spaceBelow", &p.space_below}};
    for (const auto& [key, value] : measures)
        if (*value || effective) ok = ok && StoreInteger(style, key, value->value_or(0));
    if (p.background_color) ok = ok && StoreColour(style, "backgroundColor", *p.background_color);
    return ok && style.HandTo(QVArrayCopyAndRelease, r_style);
}

}  // namespace

bool QVField::ExportStyledArray(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                                bool effective, uint32_t, QVArrayRef& r_array) {
    // STAND-IN(field-layout): without line layout a formatted export has no wrapped lines to mark,
    // so the format flags change nothing.
    Inherited field;
    if (effective) GetEffectiveTextAttributes(field.font, field.size, field.style);
    QVAutoArrayRef result;
    if (!QVArrayCreateMutable(result.Out())) return false;
    QVParagraphList pieces = QVParagraphListCopyRange(paragraphs, first, last);
    int32_t number = 0;
    for (QVTextParagraph& piece : pieces) {
        piece.NormalizeBlocks();
        QVAutoArrayRef element, runs;
        if (!QVArrayCreateMutable(element.Out()) || !QVArrayCreateMutable(runs.Out())) return false;
        if (effective || HasParagraphStyle(piece)) {
            QVAutoArrayRef style;
            if (!ParagraphStyle(piece, effective, style.Out()) ||
                !StoreValue(element, "style", style))
                return false;
        }
        int32_t run_number = 0;
        for (const QVTextRun& block : piece.blocks) {
            if (block.size <= 0) continue;
            QVAutoArrayRef run;
            QVAutoStringRef text;
            if (!QVArrayCreateMutable(run.Out()) ||
                !QVStringCreateWithChars(piece.text.data() + block.index, size_t(block.size),
                                         text.Out()) ||
                !StoreString(run, "text", text))
                return false;
            if (effective || HasCharacterStyle(block)) {
                QVAutoArrayRef style;
                if (!CharacterStyle(block, effective, field, style.Out()) ||
                    !StoreValue(run, "style", style))
                    return false;
            }
            QVAutoArrayRef frozen;
            if (!run.HandTo(QVArrayCopyAndRelease, frozen.Out()) ||
                !QVArrayStoreValueAtIndex(runs, ++run_number, frozen))
                return false;
        }
        QVAutoArrayRef frozen_runs, frozen;
        if (!runs.HandTo(QVArrayCopyAndRelease, frozen_runs.Out()) ||
            !StoreValue(element, "runs", frozen_runs) ||
            !element.HandTo(QVArrayCopyAndRelease, frozen.Out()) ||
            !QVArrayStoreValueAtIndex(result, ++number, frozen))
            return false;
    }
    return result.HandTo(QVArrayCopyAndRelease, r_array);
}

namespace {

// Whether the array's keys are exactly 1 to its count.
bool IsSequence(QVArrayRef array) {
    uint32_t count = QVArrayGetCount(array);
    for (uint32_t i = 1; i <= count; ++i) {
        QVValueRef value;
        if (!QVArrayFetchValueAtIndex(array, int32_t(i), value)) return false;
    }
    return true;
}

QVArrayRef AsArray(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeArray
               ? static_cast<QVArrayRef>(value)
               : nullptr;
}

bool IsEmptyValue(QVValueRef value) {
    if (value == nullptr || value == kQVNull) return true;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            return QVStringIsEmpty(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return QVNameIsEmpty(static_cast<QVNameRef>(value));
        case kQVValueTypeCodeArray:
            return QVArrayIsEmpty(static_cast<QVArrayRef>(value));
        default:
            return false;
    }
}

// Any value as text: strings and names as they are, the rest as scripts see them.
bool TextOf(QVValueRef value, QVStringRef& r_text) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            r_text = static_cast<QVStringRef>(QVValueRetain(value));
            return true;
        case kQVValueTypeCodeName:
            r_text = static_cast<QVStringRef>(
                QVValueRetain(QVNameGetString(static_cast<QVNameRef>(value))));
            return true;
        case kQVValueTypeCodeBoolean:
            return QVStringCreateWithCString(value == kQVTrue ? "true" : "false", r_text);
        default:
            return QVStringFormat(r_text, "%@", value);
    }
}

bool Fetch(QVArrayRef array, const char* key, QVValueRef& r_value) {
    return QVArrayFetchValue(array, false, QVNAME(key), r_value) && !IsEmptyValue(r_value);
}

bool ParseColour(QVValueRef value, uint32_t& r_rgb) {
    QVAutoStringRef text;
    QVColor colour{};
    if (!TextOf(value, text.Out()) || !QVDisplayParseColor(text, colour)) return false;
    r_rgb = (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
            uint32_t(colour.blue >> 8);
    return true;
}

bool ParseInteger(QVValueRef value, int32_t& r_integer) {
    QVAutoStringRef text;
    QVAutoNumberRef number;
    if (!TextOf(value, text.Out()) || !QVNumberParse(text, number.Out())) return false;
    r_integer = QVNumberFetchAsInteger(number);
    return true;
}

bool NativeText(QVValueRef value, std::string& r_text) {
    QVAutoStringRef text;
    return TextOf(value, text.Out()) && QVFieldNativeOf(text, r_text);
}

void ApplyParagraphStyle(QVArrayRef style, QVTextParagraph& p) {
    QVValueRef value;
    if (Fetch(style, "textAlign", value)) {
        QVAutoStringRef text;
        if (TextOf(value, text.Out()))
            for (uint8_t i = 0; i < std::size(kAlignWords); ++i)
                if (QVStringIsEqualToCString(text, kAlignWords[i], kQVStringCompareCaseless))
                    p.text_align = i;
    }
    if (Fetch(style, "listStyle", value)) {
        QVAutoStringRef text;
        if (TextOf(value, text.Out()))
            for (uint8_t i = 1; i < std::size(kListStyleNames); ++i)
                if (QVStringIsEqualToCString(text, kListStyleNames[i], kQVStringCompareCaseless))
                    p.list_style = i;
    }
    int32_t integer;
    if (p.list_style && Fetch(style, "listDepth", value) && ParseInteger(value, integer) &&
        integer >= 1 && integer <= 16)
        p.list_depth = uint8_t(integer);
    const std::pair<const char*, std::optional<int32_t>*> measures[] = {
        {"firstIndent", &p.first_indent},
        {"leftIndent", &p.left_indent},
        {"rightIndent", &p.right_indent},
        {"spaceAbove", &p.space_above},
        {"spaceBelow", &p.space_below}};
    for (const auto& [key, slot] : measures)
        if (Fetch(style, key, value) && ParseInteger(value, integer)) *slot = integer;
    uint32_t rgb;
    if (Fetch(style, "backgroundColor", value) && ParseColour(value, rgb)) p.background_color = rgb;
}

void ApplyCharacterStyle(QVArrayRef style, QVTextRun& b) {
    QVValueRef value;
    uint32_t rgb;
    int32_t integer;
    std::string text;
    if (Fetch(style, "textColor", value) && ParseColour(value, rgb)) b.text_color = rgb;
    if (Fetch(style, "backgroundColor", value) && ParseColour(value, rgb)) b.background_color = rgb;
    if (Fetch(style, "textShift", value) && ParseInteger(value, integer))
        b.text_shift = int16_t(integer);
    if (Fetch(style, "textFont", value) && NativeText(value, text))
        b.text_font = text.substr(0, text.find(','));
    if (Fetch(style, "textSize", value) && ParseInteger(value, integer) && integer > 0 &&
        integer <= 0xFFFF)
        b.text_size = uint16_t(integer);
    if (Fetch(style, "textStyle", value)) {
        QVAutoStringRef words;
        QVExecContext context;
        uint16_t parsed;
        if (TextOf(value, words.Out()) && QVTextStyleParse(context, words, parsed))
            b.text_style = parsed;
    }
    if (Fetch(style, "linkText", value) && NativeText(value, text)) b.link_text = text;
    if (Fetch(style, "imageSource", value) && NativeText(value, text)) b.image_source = text;
}

// The reader of styled arrays: runs join the last paragraph, line feeds in run text start new
// ones, and elements that do not fit are passed over.
class StyledArrayReader {
public:
    explicit StyledArrayReader(QVParagraphList& paragraphs) : paragraphs_(paragraphs) {}

    void ReadList(QVArrayRef list, bool new_paragraph) {
        Nesting nesting(depth_);
        if (!nesting.Allowed()) return;
        uint32_t count = QVArrayGetCount(list);
        for (uint32_t i = 1; i <= count; ++i) {
            QVValueRef value;
            QVArrayRef element =
                QVArrayFetchValueAtIndex(list, int32_t(i), value) ? AsArray(value) : nullptr;
            if (element == nullptr) continue;
            if (IsSequence(element)) {
                ReadList(element, new_paragraph);
                continue;
            }
            ReadElement(element, new_paragraph);
        }
    }

private:
    // Lists nest no deeper than stored arrays may: what lies deeper is passed over.
    class Nesting {
    public:
        explicit Nesting(uint32_t& x_depth) : depth_(x_depth) { depth_ += 1; }
        ~Nesting() { depth_ -= 1; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        bool Allowed() const { return depth_ <= kQVIOMaximumNesting; }

    private:
        uint32_t& depth_;
    };

    QVTextParagraph& NewParagraph() {
        QVTextParagraph& paragraph = paragraphs_.emplace_back();
        paragraph.ResetBlocks();
        return paragraph;
    }
    QVTextParagraph& Last() { return paragraphs_.empty() ? NewParagraph() : paragraphs_.back(); }

    void ReadElement(QVArrayRef element, bool& x_new_paragraph) {
        QVValueRef style = nullptr, runs = nullptr;
        if (!QVArrayFetchValue(element, false, QVNAME("style"), style)) style = nullptr;
        if (QVArrayFetchValue(element, false, QVNAME("runs"), runs) && !IsEmptyValue(runs)) {
            QVArrayRef list = AsArray(runs);
            if (list == nullptr || !IsSequence(list)) return;
            QVTextParagraph& paragraph = NewParagraph();
            if (AsArray(style) != nullptr) ApplyParagraphStyle(AsArray(style), paragraph);
            uint32_t count = QVArrayGetCount(list);
            for (uint32_t i = 1; i <= count; ++i) {
                QVValueRef run;
                if (QVArrayFetchValueAtIndex(list, int32_t(i), run) && AsArray(run) != nullptr)
                    ReadRun(AsArray(run));
            }
            x_new_paragraph = true;
            return;
        }
        if (x_new_paragraph) NewParagraph();
        ReadRun(element);
        x_new_paragraph = false;
    }

    void ReadRun(QVArrayRef run) {
        Nesting nesting(depth_);
        if (!nesting.Allowed()) return;
        if (IsSequence(run)) {
            uint32_t count = QVArrayGetCount(run);
            for (uint32_t i = 1; i <= count; ++i) {
                QVValueRef element;
                if (QVArrayFetchValueAtIndex(run, int32_t(i), element) &&
                    AsArray(element) != nullptr)
                    ReadRun(AsArray(element));
            }
            return;
        }
        QVValueRef style = nullptr, value = nullptr;
        if (!Fetch(run, "style", style)) style = nullptr;
        if (!Fetch(run, "text", value) && !Fetch(run, "unicodeText", value)) return;
        if (AsArray(value) != nullptr) return;
        QVAutoStringRef text;
        std::u16string units;
        if (!TextOf(value, text.Out()) || !QVFieldUnitsOf(text, units)) return;
        size_t start = 0;
        for (;;) {
            size_t end = units.find(u'\n', start);
            AppendRun(units.substr(start, end == std::u16string::npos ? end : end - start),
                      AsArray(style));
            if (end == std::u16string::npos) break;
            // The new paragraph copies the attributes of the one before.
            QVTextParagraph copy = Last().CopyRange(0, 0);
            copy.text.clear();
            copy.blocks.clear();
            copy.ResetBlocks();
            paragraphs_.push_back(std::move(copy));
            start = end + 1;
        }
    }

    void AppendRun(const std::u16string& units, QVArrayRef style) {
        if (units.empty()) return;
        QVTextParagraph& paragraph = Last();
        paragraph.ResetBlocks();
        QVTextRun block;
        block.index = paragraph.GetLength();
        block.size = int32_t(units.size());
        if (style != nullptr) ApplyCharacterStyle(style, block);
        paragraph.text += units;
        // An empty plain run ahead of the first text goes.
        if (paragraph.blocks.size() == 1 && paragraph.blocks.front().size == 0 && block.index == 0)
            paragraph.blocks.clear();
        paragraph.blocks.push_back(block);
    }

    QVParagraphList& paragraphs_;
    uint32_t depth_ = 0;
};

}  // namespace

bool QVField::ImportStyledArray(QVValueRef value, QVParagraphList& r_paragraphs) {
    QVArrayRef array = AsArray(value);
    if (array == nullptr || !IsSequence(array)) return false;
    QVParagraphList paragraphs;
    StyledArrayReader(paragraphs).ReadList(array, true);
    for (QVTextParagraph& paragraph : paragraphs)
        paragraph.NormalizeBlocks();
    r_paragraphs = std::move(paragraphs);
    return true;
}
