// The styled-text container.
#include "engine/text/styled_text.h"

#include "engine/objects/globals.h"
#include "engine/script/object_handle.h"

QVStyledText::QVStyledText(QVObject* parent) {
    SetParent(parent);
}

QVStyledText::~QVStyledText() {
    QVObjectHandleClear(parent_);
}

QVObject* QVStyledText::GetParent() const {
    return parent_ != nullptr ? parent_->Get() : nullptr;
}

void QVStyledText::SetParent(QVObject* parent) {
    QVObjectHandleAssignObject(parent_, parent);
}

void QVStyledText::SetParagraphs(QVParagraphList paragraphs) {
    paragraphs_ = std::move(paragraphs);
}

QVParagraphList QVStyledText::TakeParagraphs(QVField*) {
    // Paragraphs keep no owner of their own: the field that holds the list is theirs.
    QVParagraphList taken = std::move(paragraphs_);
    paragraphs_.clear();
    return taken;
}
