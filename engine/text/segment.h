// A tab segment of a laid-out line: consecutive runs between two tabs, placed between two tab
// stops and put in visual order by their bidirectional levels.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"

class QVBlock;
class QVContext;
class QVLine;
class QVParagraph;

// Alignments of a segment between its tab stops.
enum : uint8_t {
    kQVSegmentAlignLeft = 0,
    kQVSegmentAlignCenter = 1,
    kQVSegmentAlignRight = 2,
    kQVSegmentAlignJustify = 3,  // laid out as left
};

class QVSegment : public QVRingListNode {
public:
    // Empty; in grid mode the paragraph's padding pads the cell.
    explicit QVSegment(QVLine* line);
    QVSegment(const QVSegment&) = delete;
    QVSegment& operator=(const QVSegment&) = delete;

    QVSegment* Next() const { return static_cast<QVSegment*>(next); }
    QVSegment* Prev() const { return static_cast<QVSegment*>(prev); }
    QVLine* GetLine() const { return line_; }
    void SetLine(QVLine* line) { line_ = line; }
    QVParagraph* GetParagraph() const;

    QVBlock* GetFirstBlock() const { return first_; }
    QVBlock* GetLastBlock() const { return last_; }
    QVBlock* GetVisualFirst() const { return visual_first_; }
    QVBlock* GetVisualLast() const { return visual_last_; }
    // Points every run from first to last at the segment.
    void SetBlocks(QVBlock* first, QVBlock* last);
    bool EndsWithTab() const;

    int16_t GetLeft() const { return left_; }
    int16_t GetRight() const { return right_; }
    void SetLeft(int16_t left) { left_ = left; }
    void SetRight(int16_t right) { right_ = right; }
    uint16_t GetPadding() const { return padding_; }
    uint8_t GetAlignment() const { return alignment_; }
    void SetAlignment(uint8_t alignment) { alignment_ = alignment; }
    // The sum of its runs' widths, computed once.
    float GetWidth();
    void ClearWidth() { width_ = 0; }
    float GetContentLeft();
    float GetContentRight();

    // Breaks the line inside the segment when its runs do not fit the available width: r_rest
    // is then the new line holding the rest (the paragraph puts it after this line), else none.
    // False when memory runs out.
    [[nodiscard]] bool Fit(float available, QVLine*& r_rest);
    // Orders the runs by rule L2 over their levels, gives each its x and raises the line's
    // metrics.
    void ResolveVisualOrder();
    // Draws the runs from the line's origin x, and red dashes under flagged ones.
    void Draw(QVContext& context, int32_t x, int32_t baseline, int32_t selection_start,
              int32_t selection_end, uint16_t paragraph_style);

private:
    QVLine* line_;
    QVBlock* first_ = nullptr;
    QVBlock* last_ = nullptr;
    QVBlock* visual_first_ = nullptr;
    QVBlock* visual_last_ = nullptr;
    int16_t left_ = 0;
    int16_t right_ = 0;
    float width_ = 0;
    uint16_t padding_ = 0;
    uint8_t alignment_ = kQVSegmentAlignLeft;
};
