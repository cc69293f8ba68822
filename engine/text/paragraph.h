// A paragraph of a field's text: its characters in one mutable string and the ring of runs that
// style them. Paragraphs form rings of their own (a field's text, a copy, a container's text).
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/text/block.h"
#include "foundation/string.h"

class QVField;

class QVParagraph : public QVRingListNode {
public:
    QVParagraph();
    QVParagraph(const QVParagraph&) = delete;
    QVParagraph& operator=(const QVParagraph&) = delete;
    ~QVParagraph() override;

    QVParagraph* Next() const { return static_cast<QVParagraph*>(next); }
    QVParagraph* Prev() const { return static_cast<QVParagraph*>(prev); }
    // The field whose fonts and defaults the text uses; none for a paragraph of no field.
    QVField* GetParent() const { return field_; }
    void SetParent(QVField* field) { field_ = field; }

    QVStringRef GetText() const { return text_; }
    int32_t GetLength() const { return int32_t(QVStringGetLength(text_)); }
    // Whether the text is stored as native 8-bit characters.
    bool IsNative() const { return QVStringIsNative(text_); }
    // Replaces the text, keeping the runs as they are: the caller tiles them again.
    [[nodiscard]] bool SetText(QVStringRef text);

    QVBlock* GetBlocks() const { return blocks_; }
    // Puts a run at the end of the ring; the paragraph owns it from then on.
    void AppendBlock(QVBlock* block);

private:
    QVField* field_ = nullptr;
    QVStringRef text_ = nullptr;
    QVBlock* blocks_ = nullptr;
};
