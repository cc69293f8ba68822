// A paragraph of a field's text: its characters in one mutable string and the ring of runs that
// style them. Paragraphs form rings of their own (a field's text, a copy, a container's text).
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/text/block.h"
#include "engine/text/paragraph_attributes.h"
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

    // ---- Own attributes (paragraph_attributes.cpp): 0, false or empty when not set ----
    bool HasAttributes() const { return attributes_ != nullptr; }
    const QVParagraphAttributes* GetAttributes() const { return attributes_; }
    bool HasAttribute(uint32_t flag) const {
        return attributes_ != nullptr && (attributes_->flags & flag) != 0;
    }
    bool IsHidden() const { return HasAttribute(kQVParagraphAttrHidden); }
    uint32_t GetListStyle() const;
    // The depth less one.
    uint32_t GetListDepth() const;
    uint32_t GetListIndex() const;
    int32_t GetSpaceAbove() const;
    int32_t GetSpaceBelow() const;
    uint32_t GetBorderWidth() const;
    uint32_t GetPadding() const;
    int32_t GetLeftIndent() const;
    int32_t GetRightIndent() const;
    QVStringRef GetMetadata() const;

    // Style 0 clears style and depth; a first style gives depth 1, a later one keeps it.
    [[nodiscard]] bool SetListStyle(uint32_t style);
    // 0 clears the index.
    [[nodiscard]] bool SetListIndex(uint32_t index);
    // None or empty clears; the string is interned.
    [[nodiscard]] bool SetMetadata(QVStringRef metadata);
    // The record a setter writes into, made on first need; none when memory runs out.
    QVParagraphAttributes* EnsureAttributes();

    // A deep copy of the other's record (none for none); false when memory runs out.
    [[nodiscard]] bool CopyAttributes(const QVParagraph& other);
    void FreeAttributes();
    // Frees a record that holds no attribute.
    void DropEmptyAttributes();
    void ExportAttributes(QVParagraphAttributeSet& r_set) const;
    // Replaces the record by the set's present values; none when nothing is present.
    [[nodiscard]] bool ImportAttributes(const QVParagraphAttributeSet& set);

    // The attribute block of the stored record.
    [[nodiscard]] QVIOStatus SaveAttributes(QVIOHandle* stream, uint32_t version) const;
    [[nodiscard]] QVIOStatus LoadAttributes(QVIOHandle* stream, uint32_t version, bool from_mac);
    // The bytes of the block after its size.
    uint32_t GetAttributesSize(uint32_t version) const;

    // The number of the paragraph's list item, counted back over the ring to first.
    uint32_t GetListNumber(const QVParagraph* first) const;
    // The label of its list style and number; answers its length.
    uint32_t FormatListLabel(const QVParagraph* first, char r_buffer[kQVListLabelBufferSize]) const;

private:
    QVField* field_ = nullptr;
    QVStringRef text_ = nullptr;
    QVBlock* blocks_ = nullptr;
    QVParagraphAttributes* attributes_ = nullptr;
};
