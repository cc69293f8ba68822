// The clipboard's conversions of styled text to and from RTF and HTML, made by the template
// field from the paragraphs the styled-text pickle holds.
#include <climits>

#include "engine/objects/templates.h"
#include "engine/platform/clipboard.h"
#include "engine/text/field.h"
#include "engine/text/field_html.h"
#include "engine/text/styled_conversions.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// The template field, or a scratch one when the engine has no templates.
class ConvertingField {
public:
    // The template is looked up again on every arrow, so nothing is cached between calls. A null
    // lookup or an object of another kind falls through to scratch_, so the result is never null.
    QVField* operator->() {
        QVObject* field = QVTemplateGet(kQVTemplateField);
        return field != nullptr && field->GetType() == kQVObjectKindField
                   ? static_cast<QVField*>(field)
                   : &scratch_;
    }

private:
    // Built with each ConvertingField, even when the template ends up being used. A pointer from
    // the arrow may point here, so it must not outlive this object.
    QVField scratch_;
};

// Styled data that does not unpickle converts to nothing.
bool StyledToRTF(QVDataRef styled, QVDataRef& r_rtf) {
    // Cleared first because an unpickling failure returns true: callers tell "nothing to convert"
    // (true, null) from a failed conversion (false).
    r_rtf = nullptr;
    ConvertingField field;
    QVParagraph* ring = nullptr;
    if (!QVStyledTextUnpickle(styled, field.operator->(), ring)) return true;
    QVParagraphRing paragraphs(ring);
    QVAutoStringRef rtf;
    // The range 0 to INT32_MAX stands for the whole text, so no length has to be worked out first.
    if (!field->ExportRtfOf(paragraphs.Get(), 0, INT32_MAX, rtf.Out())) return false;
    uint32_t length = 0;
    char* owned = nullptr;
    // The characters may lie in a buffer handed back through owned, so that buffer is released
    // only after the bytes have gone into r_rtf.
    const char* chars = QVStringGetNativeCharPtrAndLength(rtf, length, owned);
    bool made = chars != nullptr && QVDataCreateWithBytes(chars, length, r_rtf);
    if (owned != nullptr) QVMemoryDeallocate(owned);
    return made;
}

// Same contract as StyledToRTF, but the types run the other way: the export yields data, which is
// then turned into a native string.
bool StyledToHTML(QVDataRef styled, QVStringRef& r_html) {
    r_html = nullptr;
    ConvertingField field;
    QVParagraph* ring = nullptr;
    if (!QVStyledTextUnpickle(styled, field.operator->(), ring)) return true;
    QVParagraphRing paragraphs(ring);
    QVAutoDataRef html;
    if (!field->ExportHtmlOf(paragraphs.Get(), 0, INT32_MAX, false, html.Out())) return false;
    return QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(html)),
                                         QVDataGetLength(html), r_html);
}

// r_styled is not cleared here, so when the string or the parse fails it keeps the value the
// caller passed in.
bool StyledFromRTF(QVDataRef rtf, QVDataRef& r_styled) {
    ConvertingField field;
    QVAutoStringRef text;
    QVParagraph* ring = nullptr;
    // The || order matters: the parser reads text, which is set only once the string has been
    // created.
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(rtf)),
                                       QVDataGetLength(rtf), text.Out()) ||
        !field->ParagraphsFromRTF(text, ring))
        return false;
    QVParagraphRing paragraphs(ring);
    return QVStyledTextPickle(paragraphs.Get(), r_styled);
}

bool StyledFromHTML(QVStringRef html, QVDataRef& r_styled) {
    ConvertingField field;
    QVParagraph* ring = nullptr;
    // The HTML already arrives as a string, so it needs no byte conversion before the import.
    if (!field->ImportHTMLText(html, ring)) return false;
    QVParagraphRing paragraphs(ring);
    return QVStyledTextPickle(paragraphs.Get(), r_styled);
}

// The fields' conversions of styled text for the clipboards.
class StyledTextConverter final : public QVStyledTextConverter {
public:
    // Plain text and arrays, in both directions, go straight to the field helpers without a
    // ConvertingField.
    bool ToText(QVDataRef styled, QVStringRef& r_text) override {
        return QVFieldStyledDataToText(styled, r_text);
    }
    bool ToRTF(QVDataRef styled, QVDataRef& r_rtf) override { return StyledToRTF(styled, r_rtf); }
    bool ToHTML(QVDataRef styled, QVStringRef& r_html) override {
        return StyledToHTML(styled, r_html);
    }
    bool ToArray(QVDataRef styled, QVArrayRef& r_array) override {
        return QVFieldStyledDataToArray(styled, r_array);
    }
    bool FromRTF(QVDataRef rtf, QVDataRef& r_styled) override {
        return StyledFromRTF(rtf, r_styled);
    }
    bool FromHTML(QVStringRef html, QVDataRef& r_styled) override {
        return StyledFromHTML(html, r_styled);
    }
    bool FromArray(QVArrayRef array, QVDataRef& r_styled) override {
        return QVFieldStyledDataFromArray(array, r_styled);
    }
    bool FromText(QVStringRef text, QVDataRef& r_styled) override {
        return QVFieldStyledDataFromText(text, r_styled);
    }
};

// constinit has this initialised at compile time, so its address can be registered even during
// static start-up.
constinit StyledTextConverter sStyledTextConverter;

}  // namespace

void QVFieldRegisterClipboardConversions() {
    // Only the address is stored, which stays valid because the converter has static storage;
    // calling this again stores the same pointer.
    gQVClipboardConverters.styled_text = &sStyledTextConverter;
}
