// The styled-text container: a paragraph list carried on its own for a conversion or a
// clipboard transfer, with the object it came from or goes to.
#pragma once

#include "engine/text/paragraph_list.h"

class QVField;
class QVObject;
class QVObjectHandle;

class QVStyledText {
public:
    QVStyledText() = default;
    explicit QVStyledText(QVObject* parent);
    ~QVStyledText();
    QVStyledText(const QVStyledText&) = delete;
    QVStyledText& operator=(const QVStyledText&) = delete;

    // The parent while it lives; none once it is gone.
    QVObject* GetParent() const;
    void SetParent(QVObject* parent);

    // Takes the list over; the paragraphs held before go.
    void SetParagraphs(QVParagraphList paragraphs);
    const QVParagraphList& GetParagraphs() const { return paragraphs_; }
    // Gives the paragraphs up to the field they now belong to; the container is empty after.
    QVParagraphList TakeParagraphs(QVField* field);

    // The packed form of the paragraphs and back; an unpack that fails changes nothing.
    [[nodiscard]] bool Pack(QVDataRef& r_data) const {
        return QVStyledTextPack(paragraphs_, r_data);
    }
    [[nodiscard]] bool Unpack(QVDataRef data) { return QVStyledTextUnpack(data, paragraphs_); }

private:
    QVObjectHandle* parent_ = nullptr;
    QVParagraphList paragraphs_;
};
