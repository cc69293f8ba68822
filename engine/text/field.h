// A field: a control that holds text.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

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
};
