// Styled arrays: a range of paragraphs as the nested arrays scripts read, made by a walk over
// the range, and paragraph rings built back from such arrays.
#include <cstdio>
#include <new>

#include "engine/exec/named_color.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/text_style.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

const char* const kTabAlignWords[] = {"left", "center", "right", "justify"};

bool StoreValue(QVArrayRef array, const char* key, QVValueRef value) {
    return value != nullptr && QVArrayStoreValue(array, false, QVNAME(key), value);
}

bool StoreCString(QVArrayRef array, const char* key, const char* text) {
    QVAutoStringRef string;
    return QVStringCreateWithCString(text, string.Out()) && StoreValue(array, key, string);
}

bool StoreInteger(QVArrayRef array, const char* key, int32_t value) {
    QVAutoNumberRef number;
    return QVNumberCreateWithInteger(value, number.Out()) && StoreValue(array, key, number);
}

bool StoreBoolean(QVArrayRef array, const char* key, bool value) {
    return StoreValue(array, key, value ? kQVTrue : kQVFalse);
}

// 0xFFRRGGBB as "r,g,b".
bool StoreColor(QVArrayRef array, const char* key, uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "%u,%u,%u", (color >> 16) & 0xFF, (color >> 8) & 0xFF,
                  color & 0xFF);
    return StoreCString(array, key, text);
}

bool StoreAttribute(QVArrayRef array, const char* key, uint32_t property, uint32_t value) {
    QVAutoStringRef text;
    return QVTextAttributeFormat(property, value, text.Out()) && StoreValue(array, key, text);
}

bool StoreFrozen(QVArrayRef array, const char* key, QVAutoArrayRef& x_value) {
    QVAutoArrayRef frozen;
    return x_value.HandTo(QVArrayCopyAndRelease, frozen.Out()) && StoreValue(array, key, frozen);
}

bool StoreFrozenAt(QVArrayRef array, uint32_t index, QVAutoArrayRef& x_value) {
    QVAutoArrayRef frozen;
    return x_value.HandTo(QVArrayCopyAndRelease, frozen.Out()) &&
           QVArrayStoreValueAtIndex(array, int32_t(index), frozen);
}

bool ParagraphStyleToArray(const QVParagraphAttributeSet& set, bool effective,
                           QVArrayRef& r_array) {
    QVAutoArrayRef style;
    if (!QVArrayCreateMutable(style.Out())) return false;
    auto has = [&](uint32_t byte, uint8_t bit) { return (set.present[byte] & bit) != 0; };
    auto wanted = [&](uint32_t byte, uint8_t bit) { return effective || has(byte, bit); };
    bool ok = true;
    if (wanted(0, kQVParagraphSetTextAlign))
        ok = ok && StoreAttribute(style, "textAlign", kQVTextAttributeAlign, (set.packed & 3) << 9);
    bool list = has(0, kQVParagraphSetListStyle);
    if (list) {
        ok = ok && StoreCString(style, "listStyle", QVListStyleName((set.packed >> 2) & 0xF));
        ok = ok && StoreInteger(style, "listDepth", int32_t(((set.packed >> 6) & 0xF) + 1));
        if (has(1, kQVParagraphSetListIndent))
            ok = ok && StoreInteger(style, "listIndent", set.list_indent);
    }
    if (!has(1, kQVParagraphSetListIndent) && wanted(0, kQVParagraphSetFirstIndent))
        ok = ok && StoreInteger(style, "firstIndent", set.first_indent);
    const struct {
        const char* key;
        uint32_t byte;
        uint8_t bit;
        int32_t value;
    } numbers[] = {
        {"leftIndent", 0, kQVParagraphSetLeftIndent, set.left_indent},
        {"rightIndent", 0, kQVParagraphSetRightIndent, set.right_indent},
        {"spaceAbove", 0, kQVParagraphSetSpaceAbove, set.space_above},
        {"spaceBelow", 0, kQVParagraphSetSpaceBelow, set.space_below},
        {"borderWidth", 1, kQVParagraphSetBorderWidth, set.border_width},
        {"padding", 2, kQVParagraphSetPadding, set.padding},
    };
    for (const auto& number : numbers)
        if (wanted(number.byte, number.bit))
            ok = ok && StoreInteger(style, number.key, number.value);
    if (has(2, kQVParagraphSetListIndex))
        ok = ok && StoreInteger(style, "listIndex", set.list_index);
    if (wanted(0, kQVParagraphSetTabStops)) {
        QVAutoStringRef text;
        ok = ok && QVStringCreateMutable(0, text.Out());
        for (uint32_t i = 0; ok && i < set.tab_count; ++i)
            ok = QVStringAppendFormat(text, i == 0 ? "%u" : ",%u", unsigned(set.tabs[i]));
        ok = ok && StoreValue(style, "tabStops", text);
    }
    if (wanted(1, kQVParagraphSetTabAlign)) {
        QVAutoStringRef text;
        ok = ok && QVStringCreateMutable(0, text.Out());
        for (uint32_t i = 0; ok && i < set.tab_alignment_count; ++i)
            ok = QVStringAppendFormat(text, i == 0 ? "%s" : ",%s",
                                      kTabAlignWords[set.tab_alignments[i] & 3]);
        ok = ok && StoreValue(style, "tabAlign", text);
    }
    if (has(1, kQVParagraphSetBackgroundColor))
        ok = ok && StoreColor(style, "backgroundColor", set.background_color);
    if (wanted(1, kQVParagraphSetBorderColor))
        ok = ok && StoreColor(style, "borderColor", set.border_color);
    const struct {
        const char* key;
        bool wanted;
        uint8_t bit;
    } switches[] = {
        {"hGrid", wanted(1, kQVParagraphSetHGrid), kQVParagraphSwitchHGrid},
        {"vGrid", wanted(1, kQVParagraphSetVGrid), kQVParagraphSwitchVGrid},
        {"dontWrap", wanted(1, kQVParagraphSetDontWrap), kQVParagraphSwitchDontWrap},
        // Hidden has no presence bit of its own: its switch is its presence.
        {"hidden", effective || (set.switches & kQVParagraphSwitchHidden) != 0,
         kQVParagraphSwitchHidden},
    };
    for (const auto& item : switches)
        if (item.wanted) ok = ok && StoreBoolean(style, item.key, (set.switches & item.bit) != 0);
    return ok && style.HandTo(QVArrayCopyAndRelease, r_array);
}

bool CharacterStyleToArray(const QVCharacterAttributeSet& set, QVArrayRef& r_array) {
    QVAutoArrayRef style;
    if (!QVArrayCreateMutable(style.Out())) return false;
    // An effective walk has filled in what the export writes for every run.
    bool ok = true;
    if ((set.present & kQVCharacterAttributeTextColor) != 0)
        ok = ok && StoreColor(style, "textColor", set.text_color);
    if ((set.present & kQVCharacterAttributeBackgroundColor) != 0)
        ok = ok && StoreColor(style, "backgroundColor", set.background_color);
    if ((set.present & kQVCharacterAttributeLinkText) != 0)
        ok = ok && StoreValue(style, "linkText", set.link_text);
    if ((set.present & kQVCharacterAttributeImageSource) != 0)
        ok = ok && StoreValue(style, "imageSource", set.image_source);
    if ((set.present & kQVCharacterAttributeTextFont) != 0 && set.text_font != nullptr)
        ok = ok && StoreValue(style, "textFont", QVNameGetString(set.text_font));
    if ((set.present & kQVCharacterAttributeTextStyle) != 0)
        ok = ok && StoreAttribute(style, "textStyle", kQVTextAttributeStyle, set.text_style);
    if ((set.present & kQVCharacterAttributeTextSize) != 0)
        ok = ok && StoreInteger(style, "textSize", set.text_size);
    if ((set.present2 & kQVCharacterAttributeTextShift) != 0)
        ok = ok && StoreInteger(style, "textShift", set.text_shift);
    return ok && style.HandTo(QVArrayCopyAndRelease, r_array);
}

// Builds the array from the walk's events.
class StyledArrayWriter final : public QVFieldWalkCallback {
public:
    StyledArrayWriter(QVArrayRef result, bool effective) : result_(result), effective_(effective) {}

    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        switch (event) {
            case kQVWalkEventParagraphBegin:
                return BeginParagraph(record);
            case kQVWalkEventNativeText:
            case kQVWalkEventUnicodeText:
                return Run(record);
            case kQVWalkEventLineEnd:
                return LineEnd();
            case kQVWalkEventParagraphEnd:
                return EndParagraph();
            default:
                return true;
        }
    }

private:
    bool BeginParagraph(const QVFieldWalkEvent& record) {
        paragraph_number_ += 1;
        run_count_ = 0;
        if (!QVArrayCreateMutable(paragraph_.Out()) || !QVArrayCreateMutable(runs_.Out()))
            return false;
        if (record.has_paragraph_style || effective_) {
            QVAutoArrayRef style;
            if (!ParagraphStyleToArray(record.paragraph_style, effective_, style.Out()) ||
                !StoreValue(paragraph_, "style", style))
                return false;
        }
        if ((record.paragraph_style.present[2] & kQVParagraphSetMetadata) != 0 &&
            !StoreValue(paragraph_, "metadata", record.paragraph_style.metadata))
            return false;
        return true;
    }

    bool Run(const QVFieldWalkEvent& record) {
        if (!StoreRun() || !QVArrayCreateMutable(run_.Out())) return false;
        run_count_ += 1;
        // The text stays mutable until the run is stored: a line end may add to it.
        if (!QVStringCreateMutable(0, run_text_.Out()) ||
            !QVStringAppendSubstring(run_text_, record.text,
                                     QVRange{record.piece_offset, record.piece_length}))
            return false;
        if ((record.character_style.present & kQVCharacterAttributeMetadata) != 0 &&
            !StoreValue(run_, "metadata", record.character_style.metadata))
            return false;
        if (record.has_character_style || effective_) {
            QVAutoArrayRef style;
            if (!CharacterStyleToArray(record.character_style, style.Out()) ||
                !StoreValue(run_, "style", style))
                return false;
        }
        return true;
    }

    bool LineEnd() {
        if (run_ == nullptr) {
            if (!QVArrayCreateMutable(run_.Out()) || !QVStringCreateMutable(0, run_text_.Out()))
                return false;
            run_count_ += 1;
        }
        return QVStringAppendChar(run_text_, u'\v');
    }

    bool EndParagraph() {
        return StoreRun() && StoreFrozen(paragraph_, "runs", runs_) &&
               StoreFrozenAt(result_, paragraph_number_, paragraph_);
    }

    bool StoreRun() {
        if (run_ == nullptr) return true;
        QVAutoStringRef text;
        return run_text_.HandTo(QVStringCopyAndRelease, text.Out()) &&
               StoreValue(run_, "text", text) && StoreFrozenAt(runs_, run_count_, run_);
    }

    QVArrayRef result_;
    bool effective_;
    uint32_t paragraph_number_ = 0;
    uint32_t run_count_ = 0;
    QVAutoArrayRef paragraph_;
    QVAutoArrayRef runs_;
    QVAutoArrayRef run_;
    QVAutoStringRef run_text_;
};

}  // namespace

bool QVField::ExportStyledArray(uint32_t card_id, int32_t start, int32_t end, bool formatted,
                                bool effective, QVArrayRef& r_array) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    return ring != nullptr && ExportStyledArrayOf(ring, start, end, formatted, effective, r_array);
}

bool QVField::ExportStyledArrayOf(QVParagraph* first, int32_t start, int32_t end, bool formatted,
                                  bool effective, QVArrayRef& r_array) {
    QVAutoArrayRef result;
    if (!QVArrayCreateMutable(result.Out())) return false;
    StyledArrayWriter writer(result, effective);
    uint32_t flags = kQVWalkParagraphs | kQVWalkText | kQVWalkParagraphStyle |
                     kQVWalkCharacterStyle | (formatted ? uint32_t(kQVWalkLineEnds) : 0u) |
                     (effective ? uint32_t(kQVWalkEffective) : 0u);
    if (!WalkText(flags, first, start, end, writer)) return false;
    return result.HandTo(QVArrayCopyAndRelease, r_array);
}

// ---- Import -------------------------------------------------------------------------------

namespace {

QVArrayRef AsArray(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeArray
               ? static_cast<QVArrayRef>(value)
               : nullptr;
}

// Whether the array's keys are exactly 1 to its count.
bool IsSequence(QVArrayRef array) {
    uint32_t count = QVArrayGetCount(array);
    for (uint32_t i = 1; i <= count; ++i) {
        QVValueRef value;
        if (!QVArrayFetchValueAtIndex(array, int32_t(i), value)) return false;
    }
    return true;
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

// Present and not empty.
bool Fetch(QVArrayRef array, const char* key, QVValueRef& r_value) {
    return QVArrayFetchValue(array, false, QVNAME(key), r_value) && !IsEmptyValue(r_value);
}

// What a setter's failure means: content the setter refused is passed over; only running out
// of memory (a failure without an error) stops the import.
bool Passed(QVExecContext& context, bool set) {
    return set || context.HasError();
}

bool TextOf(QVValueRef value, QVStringRef& r_text) {
    QVExecContext context;
    return context.ConvertToString(value, r_text);
}

bool ParseColor(QVValueRef value, QVColor& r_color) {
    QVAutoStringRef text;
    return TextOf(value, text.Out()) && QVDisplayParseColor(text, r_color);
}

// The textAlign word's stored value (its code times 512), caselessly.
bool ParseAlign(QVStringRef word, uint32_t& r_align) {
    for (uint32_t i = 0; i < 4; ++i)
        if (QVStringIsEqualToCString(word, kTabAlignWords[i], kQVStringCompareCaseless)) {
            r_align = i * 512;
            return true;
        }
    return false;
}

// Comma-separated numbers or words; r_values (QVMemoryAllocate) is the caller's.
template <typename Item>
bool SplitList(QVStringRef text, Item item, uint32_t*& r_values, uint32_t& r_count) {
    r_values = nullptr;
    r_count = 0;
    uint32_t length = QVStringGetLength(text);
    if (length == 0) return true;
    uint32_t commas = 0;
    for (uint32_t i = 0; i < length; ++i)
        commas += QVStringGetCharAtIndex(text, i) == u',' ? 1 : 0;
    void* memory = nullptr;
    if (!QVMemoryAllocate(sizeof(uint32_t) * (commas + 1), memory)) return false;
    auto values = static_cast<uint32_t*>(memory);
    uint32_t start = 0, count = 0;
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length && QVStringGetCharAtIndex(text, i) != u',') continue;
        QVAutoStringRef piece;
        if (!QVStringCopySubstring(text, QVRange{start, i - start}, piece.Out()) ||
            !item(piece, values[count])) {
            QVMemoryDeallocate(values);
            return false;
        }
        count += 1;
        start = i + 1;
    }
    r_values = values;
    r_count = count;
    return true;
}

}  // namespace

bool QVParagraph::SetAttributesFromArray(QVArrayRef array) {
    QVValueRef value;
    // Each key converts in a scratch context of its own, so one that does not convert leaves
    // the next unharmed.
    auto key = [&](const char* name) {
        return QVArrayFetchValue(array, false, QVNAME(name), value) && value != nullptr;
    };
    {
        QVExecContext context;
        QVAutoStringRef word;
        uint32_t align;
        if (key("textAlign") && context.ConvertToString(value, word.Out()) &&
            ParseAlign(word, align) && !Passed(context, SetTextAlignAttribute(context, align)))
            return false;
    }
    {
        QVExecContext context;
        QVAutoStringRef name;
        uint32_t style;
        if (key("listStyle") && context.ConvertToString(value, name.Out()) &&
            QVListStyleFromName(name, style) &&
            !Passed(context, SetListStyleAttribute(context, style)))
            return false;
    }
    {
        QVExecContext context;
        uint32_t depth;
        if (key("listDepth") && context.ConvertToUnsignedInteger(value, depth) &&
            !Passed(context, SetListDepthAttribute(context, depth)))
            return false;
    }
    using Setter = bool (QVParagraph::*)(QVExecContext&, std::optional<int16_t>);
    const std::pair<const char*, Setter> indents[] = {
        {"listIndent", &QVParagraph::SetListIndentAttribute},
        {"firstIndent", &QVParagraph::SetFirstIndentAttribute},
        {"leftIndent", &QVParagraph::SetLeftIndentAttribute},
        {"rightIndent", &QVParagraph::SetRightIndentAttribute},
    };
    for (const auto& [name, setter] : indents) {
        QVExecContext context;
        int32_t number;
        if (key(name) && context.ConvertToInteger(value, number) &&
            !Passed(context, (this->*setter)(context, int16_t(number))))
            return false;
    }
    const std::pair<const char*, Setter> spaces[] = {
        {"spaceAbove", &QVParagraph::SetSpaceAboveAttribute},
        {"spaceBelow", &QVParagraph::SetSpaceBelowAttribute},
    };
    for (const auto& [name, setter] : spaces) {
        QVExecContext context;
        uint32_t number;
        if (key(name) && context.ConvertToUnsignedInteger(value, number) &&
            !Passed(context, (this->*setter)(context, int16_t(uint16_t(number)))))
            return false;
    }
    {
        QVExecContext context;
        QVAutoStringRef text;
        uint32_t* stops = nullptr;
        uint32_t count = 0;
        auto number = [&](QVStringRef piece, uint32_t& r_value) {
            QVExecContext scratch;
            return scratch.ConvertToUnsignedInteger(piece, r_value);
        };
        if (key("tabStops") && context.ConvertToString(value, text.Out()) &&
            SplitList(text, number, stops, count)) {
            bool set = SetTabStopsAttribute(context, stops, count);
            QVMemoryDeallocate(stops);
            if (!Passed(context, set)) return false;
        }
    }
    {
        QVExecContext context;
        QVAutoStringRef text;
        uint32_t* alignments = nullptr;
        uint32_t count = 0;
        auto word = [](QVStringRef piece, uint32_t& r_value) {
            for (uint32_t i = 0; i < 3; ++i)
                if (QVStringIsEqualToCString(piece, kTabAlignWords[i], kQVStringCompareCaseless)) {
                    r_value = i;
                    return true;
                }
            return false;
        };
        if (key("tabAlign") && context.ConvertToString(value, text.Out()) &&
            SplitList(text, word, alignments, count)) {
            bool set = SetTabAlignAttribute(context, alignments, count);
            QVMemoryDeallocate(alignments);
            if (!Passed(context, set)) return false;
        }
    }
    using ColorSetter = bool (QVParagraph::*)(QVExecContext&, const QVNamedColor&);
    const std::pair<const char*, ColorSetter> colors[] = {
        {"backgroundColor", &QVParagraph::SetBackgroundColorAttribute},
        {"borderColor", &QVParagraph::SetBorderColorAttribute},
    };
    for (const auto& [name, setter] : colors) {
        QVExecContext context;
        QVNamedColor color{nullptr, QVColor{}};
        if (key(name) && ParseColor(value, color.color) &&
            !Passed(context, (this->*setter)(context, color)))
            return false;
    }
    {
        QVExecContext context;
        uint32_t width;
        if (key("borderWidth") && context.ConvertToUnsignedInteger(value, width) &&
            !Passed(context, SetBorderWidthAttribute(context, uint8_t(width))))
            return false;
    }
    using SwitchSetter = bool (QVParagraph::*)(QVExecContext&, std::optional<bool>);
    const std::pair<const char*, SwitchSetter> switches[] = {
        {"hGrid", &QVParagraph::SetHGridAttribute},
        {"vGrid", &QVParagraph::SetVGridAttribute},
        {"dontWrap", &QVParagraph::SetDontWrapAttribute},
    };
    for (const auto& [name, setter] : switches) {
        QVExecContext context;
        bool on;
        if (key(name) && context.ConvertToBool(value, on) &&
            !Passed(context, (this->*setter)(context, on)))
            return false;
    }
    {
        QVExecContext context;
        uint32_t number;
        if (key("padding") && context.ConvertToUnsignedInteger(value, number) &&
            !Passed(context, SetPaddingAttribute(context, uint8_t(number))))
            return false;
    }
    {
        QVExecContext context;
        uint32_t number;
        if (key("listIndex") && context.ConvertToUnsignedInteger(value, number) &&
            !Passed(context, SetListIndexAttribute(context, number)))
            return false;
    }
    {
        QVExecContext context;
        bool on;
        if (key("hidden") && context.ConvertToBool(value, on) &&
            !Passed(context, SetHiddenAttribute(context, on)))
            return false;
    }
    return true;
}

namespace {

// The reader of styled arrays: runs join the last paragraph, line feeds in run text start new
// ones, and elements that do not fit are passed over. False only when memory runs out.
class StyledArrayReader {
public:
    StyledArrayReader(QVField* field, QVParagraph*& x_ring) : field_(field), ring_(x_ring) {}

    bool ReadList(QVArrayRef list, bool new_paragraph) {
        Nesting nesting(depth_);
        if (!nesting.Allowed()) return true;
        uint32_t count = QVArrayGetCount(list);
        for (uint32_t i = 1; i <= count; ++i) {
            QVValueRef value;
            QVArrayRef element =
                QVArrayFetchValueAtIndex(list, int32_t(i), value) ? AsArray(value) : nullptr;
            if (element == nullptr) continue;
            // What a nested list changes of the switch stays inside it.
            bool made = IsSequence(element) ? ReadList(element, new_paragraph)
                                            : ReadElement(element, new_paragraph);
            if (!made) return false;
        }
        return true;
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

    bool NewParagraph() {
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) return false;
        paragraph->SetParent(field_);
        QVRingListAppend(paragraph, ring_);
        return paragraph->ResetBlocks();
    }
    QVParagraph* Last() { return ring_ != nullptr ? ring_->Prev() : nullptr; }

    bool ReadElement(QVArrayRef element, bool& x_new_paragraph) {
        QVValueRef style = nullptr, metadata = nullptr, runs = nullptr;
        if (!QVArrayFetchValue(element, false, QVNAME("style"), style)) style = nullptr;
        if (!Fetch(element, "metadata", metadata)) metadata = nullptr;
        if (QVArrayFetchValue(element, false, QVNAME("runs"), runs)) {
            // An empty list of runs is an empty paragraph of its own (as an empty paragraph is
            // written), never part of the next one.
            QVArrayRef list = IsEmptyValue(runs) ? nullptr : AsArray(runs);
            if (!IsEmptyValue(runs) && (list == nullptr || !IsSequence(list))) return true;
            if (!NewParagraph()) return false;
            if (AsArray(style) != nullptr && !Last()->SetAttributesFromArray(AsArray(style)))
                return false;
            if (metadata != nullptr) {
                QVAutoStringRef text;
                if (TextOf(metadata, text.Out()) && !Last()->SetMetadata(text)) return false;
            }
            uint32_t count = list != nullptr ? QVArrayGetCount(list) : 0;
            for (uint32_t i = 1; i <= count; ++i) {
                QVValueRef run;
                if (QVArrayFetchValueAtIndex(list, int32_t(i), run) && AsArray(run) != nullptr &&
                    !ReadRun(AsArray(run)))
                    return false;
            }
            x_new_paragraph = true;
            return true;
        }
        if ((x_new_paragraph || ring_ == nullptr) && !NewParagraph()) return false;
        x_new_paragraph = false;
        return ReadRun(element);
    }

    bool ReadRun(QVArrayRef run) {
        Nesting nesting(depth_);
        if (!nesting.Allowed()) return true;
        if (IsSequence(run)) {
            uint32_t count = QVArrayGetCount(run);
            for (uint32_t i = 1; i <= count; ++i) {
                QVValueRef element;
                if (QVArrayFetchValueAtIndex(run, int32_t(i), element) &&
                    AsArray(element) != nullptr && !ReadRun(AsArray(element)))
                    return false;
            }
            return true;
        }
        if (ring_ == nullptr && !NewParagraph()) return false;
        QVValueRef style = nullptr, metadata = nullptr, value = nullptr;
        if (!Fetch(run, "style", style)) style = nullptr;
        if (!Fetch(run, "metadata", metadata)) metadata = nullptr;
        if (!Fetch(run, "text", value) && !Fetch(run, "unicodeText", value)) return true;
        if (AsArray(value) != nullptr) return true;
        QVAutoStringRef text;
        if (!TextOf(value, text.Out())) return true;
        uint32_t length = QVStringGetLength(text);
        uint32_t start = 0;
        for (uint32_t i = 0; i <= length; ++i) {
            if (i < length && QVStringGetCharAtIndex(text, i) != u'\n') continue;
            if (!AppendRun(text, QVRange{start, i - start}, AsArray(style), metadata)) return false;
            if (i == length) break;
            // The new paragraph copies the attributes of the one before, less its list index.
            QVParagraph* before = Last();
            if (!NewParagraph() || !Last()->CopyAttributes(*before) || !Last()->SetListIndex(0))
                return false;
            start = i + 1;
        }
        return true;
    }

    bool AppendRun(QVStringRef text, QVRange range, QVArrayRef style, QVValueRef metadata) {
        // An empty piece takes its style with it.
        if (range.length == 0) return true;
        QVAutoStringRef piece;
        if (!QVStringCopySubstring(text, range, piece.Out())) return false;
        QVBlock* run = Last()->AppendText(piece);
        if (run == nullptr) return false;
        if (metadata != nullptr) {
            QVExecContext context;
            QVAutoStringRef string;
            if (TextOf(metadata, string.Out()) &&
                !Passed(context, run->SetMetadataAttribute(context, string)))
                return false;
        }
        return style == nullptr || ApplyCharacterStyle(*run, style);
    }

    static bool ApplyCharacterStyle(QVBlock& run, QVArrayRef style) {
        QVValueRef value;
        QVColor color{};
        if (Fetch(style, "textColor", value) && ParseColor(value, color) &&
            !run.SetTextColor(&color))
            return false;
        if (Fetch(style, "backgroundColor", value) && ParseColor(value, color) &&
            !run.SetBackgroundColor(&color))
            return false;
        {
            QVExecContext context;
            int32_t shift;
            if (Fetch(style, "textShift", value) && context.ConvertToInteger(value, shift) &&
                !run.SetTextShift(int16_t(shift)))
                return false;
        }
        {
            QVExecContext context;
            QVAutoStringRef font;
            if (Fetch(style, "textFont", value) && context.ConvertToString(value, font.Out())) {
                uint32_t comma;
                QVAutoStringRef name;
                if (QVStringFirstIndexOfChar(font, u',', 0, kQVStringCompareExact, comma) &&
                    !QVStringCopySubstring(font, QVRange{0, comma}, name.Out()))
                    return false;
                QVStringRef used = name != nullptr ? name.Get() : font.Get();
                if (!Passed(context, run.SetTextFontAttribute(context, used))) return false;
            }
        }
        {
            QVExecContext context;
            uint32_t size;
            if (Fetch(style, "textSize", value) && context.ConvertToUnsignedInteger(value, size) &&
                size <= 0xFFFF &&
                !Passed(context, run.SetTextSizeAttribute(context, uint16_t(size))))
                return false;
        }
        {
            QVExecContext context;
            QVAutoStringRef words;
            uint16_t parsed;
            if (Fetch(style, "textStyle", value) && context.ConvertToString(value, words.Out()) &&
                QVTextAttributeParse(context, kQVTextAttributeStyle, words, parsed) &&
                !Passed(context, run.SetTextStyleAttribute(context, parsed)))
                return false;
        }
        using Setter = bool (QVBlock::*)(QVExecContext&, QVStringRef);
        const std::pair<const char*, Setter> strings[] = {
            {"linkText", &QVBlock::SetLinkTextAttribute},
            {"imageSource", &QVBlock::SetImageSourceAttribute},
        };
        for (const auto& [key, setter] : strings) {
            QVExecContext context;
            QVAutoStringRef text;
            if (QVArrayFetchValue(style, false, QVNAME(key), value) && value != nullptr &&
                context.ConvertToString(value, text.Out()) &&
                !Passed(context, (run.*setter)(context, text)))
                return false;
        }
        return true;
    }

    QVField* field_;
    QVParagraph*& ring_;
    uint32_t depth_ = 0;
};

}  // namespace

bool QVStyledArrayToParagraphs(QVField* field, QVValueRef array, QVParagraph*& r_ring,
                               bool& r_is_list) {
    r_ring = nullptr;
    r_is_list = AsArray(array) != nullptr && IsSequence(AsArray(array));
    if (!r_is_list) return true;
    QVParagraph* ring = nullptr;
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    if (!StyledArrayReader(field, ring).ReadList(AsArray(array), true)) return false;
    (void)QVRingListEach(ring, [](QVParagraph* paragraph) {
        paragraph->CoalesceBlocks();
        return true;
    });
    free_ring.Dismiss();
    r_ring = ring;
    return true;
}
