// Paragraphs: the text a ring of runs styles.
#include "engine/text/paragraph.h"

QVParagraph::QVParagraph() {
    text_ = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

QVParagraph::~QVParagraph() {
    QVRingListDeleteAll(blocks_);
    FreeAttributes();
    QVValueRelease(text_);
}

bool QVParagraph::SetText(QVStringRef text) {
    QVStringRef copy;
    if (!QVStringMutableCopy(text, copy)) return false;
    QVValueRelease(text_);
    text_ = copy;
    return true;
}

void QVParagraph::AppendBlock(QVBlock* block) {
    block->SetParagraph(this);
    QVRingListAppend(block, blocks_);
}
