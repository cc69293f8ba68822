// The clipboard's conversions of styled text to and from RTF and HTML, made by the template
// field from the paragraphs the styled-text data packs.
#include <climits>

#include "engine/objects/templates.h"
#include "engine/platform/clipboard.h"
#include "engine/text/field.h"
#include "engine/text/field_html.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// The template field, or a scratch one when the engine has no templates.
class ConvertingField {
public:
    QVField* operator->() {
        QVObject* field = QVTemplateGet(kQVTemplateField);
        return field != nullptr && field->GetType() == kQVObjectKindField
                   ? static_cast<QVField*>(field)
                   : &scratch_;
    }

private:
    QVField scratch_;
};

// Styled data that does not unpack converts to nothing.
bool StyledToRTF(QVDataRef styled, QVDataRef& r_rtf) {
    r_rtf = nullptr;
    QVParagraphList paragraphs;
    if (!QVStyledTextUnpack(styled, paragraphs)) return true;
    ConvertingField field;
    QVAutoStringRef rtf;
    if (!field->ExportRTFText(paragraphs, 0, INT32_MAX, rtf.Out())) return false;
    uint32_t length = 0;
    char* owned = nullptr;
    const char* chars = QVStringGetNativeCharPtrAndLength(rtf, length, owned);
    bool made = chars != nullptr && QVDataCreateWithBytes(chars, length, r_rtf);
    if (owned != nullptr) QVMemoryDeallocate(owned);
    return made;
}

bool StyledToHTML(QVDataRef styled, QVStringRef& r_html) {
    r_html = nullptr;
    QVParagraphList paragraphs;
    if (!QVStyledTextUnpack(styled, paragraphs)) return true;
    ConvertingField field;
    QVAutoDataRef html;
    if (!field->ExportHTMLText(paragraphs, 0, INT32_MAX, false, html.Out())) return false;
    return QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(html)),
                                         QVDataGetLength(html), r_html);
}

// Paragraphs packed as styled-text data.
bool Pack(const QVParagraphList& paragraphs, QVDataRef& r_styled) {
    return QVStyledTextPack(paragraphs, r_styled);
}

bool StyledFromRTF(QVDataRef rtf, QVDataRef& r_styled) {
    ConvertingField field;
    QVAutoStringRef text;
    QVParagraphList paragraphs;
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(rtf)),
                                       QVDataGetLength(rtf), text.Out()) ||
        !field->ImportRTFText(text, paragraphs))
        return false;
    return Pack(paragraphs, r_styled);
}

bool StyledFromHTML(QVStringRef html, QVDataRef& r_styled) {
    ConvertingField field;
    QVParagraphList paragraphs;
    return field->ImportHTMLText(html, paragraphs) && Pack(paragraphs, r_styled);
}

}  // namespace

void QVFieldRegisterClipboardConversions() {
    gQVClipboardStyledTextCalls.to_rtf = StyledToRTF;
    gQVClipboardStyledTextCalls.to_html = StyledToHTML;
    gQVClipboardStyledTextCalls.from_rtf = StyledFromRTF;
    gQVClipboardStyledTextCalls.from_html = StyledFromHTML;
}
