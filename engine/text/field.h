// A field: a control that holds text.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/platform/geometry.h"
#include "engine/text/paragraph.h"

class QVField : public QVControl {
public:
    QVField() = default;
    QVField(const QVField& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;

    // Searches the field's text on the card; true when found.
    bool Find(QVExecContext& context, uint32_t card_id, uint32_t mode, QVStringRef text,
              uint32_t options);
    // Forgets the found text; the engine forgets the field as the one found.
    void ClearFound();
    // Scrolls the found text into view and marks it.
    void ShowFound();
    // Gives up the text selection.
    void Unselect();
    // The selected text (a list field's hilited lines), false when memory runs out.
    bool CopySelectedText(QVStringRef& r_text) const;
    // The first hilited line from 1; the line count when none is.
    uint32_t GetFirstHilitedLine() const;

    // The text forms of a range of paragraphs, from character first to last of their text.
    bool ExportPlainText(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                         QVStringRef& r_text);
    bool ExportHTMLText(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                        bool effective, QVDataRef& r_html);
    bool ExportRTFText(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                       QVStringRef& r_rtf);
    bool ExportStyledArray(const QVParagraphList& paragraphs, int32_t first, int32_t last,
                           bool effective, uint32_t format_flags, QVArrayRef& r_array);
    // Paragraphs from a text form; false when memory runs out or nothing can be read.
    bool ImportPlainText(QVStringRef text, QVParagraphList& r_paragraphs);
    bool ImportHTMLText(QVStringRef html, QVParagraphList& r_paragraphs);
    bool ImportRTFText(QVStringRef rtf, QVParagraphList& r_paragraphs);
    bool ImportStyledArray(QVValueRef value, QVParagraphList& r_paragraphs);
};
