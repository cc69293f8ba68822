// A laid-out line of a paragraph: the runs it shows, cut at tabs into segments placed at tab
// stops, with its metrics, its alignment offset and the width it needs redrawn.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"

class QVBlock;
class QVContext;
class QVParagraph;
class QVSegment;

class QVLine : public QVRingListNode {
public:
    explicit QVLine(QVParagraph* paragraph) : paragraph_(paragraph) {}
    QVLine(const QVLine&) = delete;
    QVLine& operator=(const QVLine&) = delete;

    QVLine* Next() const { return static_cast<QVLine*>(next); }
    QVLine* Prev() const { return static_cast<QVLine*>(prev); }
    QVParagraph* GetParagraph() const { return paragraph_; }
    QVBlock* GetFirstBlock() const { return first_block_; }
    QVBlock* GetLastBlock() const { return last_block_; }
    QVSegment* GetFirstSegment() const { return first_segment_; }
    QVSegment* GetLastSegment() const { return last_segment_; }

    // Spans the paragraph's whole ring of runs and cuts it into segments at tabs (in visual
    // order at once when unwrapped). False when memory runs out.
    [[nodiscard]] bool SetBlocks(QVBlock* first, bool unwrapped);
    // Places the segments at their tab stops; with wrap, breaks at the width and r_rest is the
    // new line with the rest (none when all fits). False when memory runs out.
    [[nodiscard]] bool Layout(bool wrap, int32_t width, QVLine*& r_rest);
    // Makes a line of segments cut from a broken line; its metrics start at 0.
    void SetSegments(QVSegment* first, QVSegment* last);
    // Ends the line at a segment and a run, after breaking.
    void SetEnd(QVSegment* last_segment, QVBlock* last_block) {
        last_segment_ = last_segment;
        last_block_ = last_block;
    }

    void GetRange(int32_t& r_index, int32_t& r_length) const;
    int32_t GetWidth() const;
    float GetExactWidth() const { return width_; }
    void SetWidth(int16_t width) { width_ = width; }
    int16_t GetOffset() const { return offset_; }
    float GetAscent() const { return ascent_; }
    float GetDescent() const { return descent_; }
    float GetLeading() const { return leading_; }
    float GetHeight() const { return ascent_ + descent_ + leading_; }
    void AddBlockMetrics(const QVBlock& block);

    // The offset under x (relative to the line's start).
    int32_t GetIndexAtX(int32_t x, bool trailing, bool skip_zero_width);
    // The x of an offset; at a run boundary the next run's side when asked.
    float GetXOfIndex(int32_t offset, bool next_run_side);

    // Draws every segment from the line's origin on the baseline.
    void Draw(QVContext& context, int32_t x, int32_t baseline, int32_t selection_start,
              int32_t selection_end, uint16_t paragraph_style);

    void MarkForRedraw();
    void MarkClean() { redraw_width_ = 0; }
    float GetRedrawWidth() const { return redraw_width_; }
    // After a layout: the larger width of the two when the line it replaces was another width.
    void TakeRedrawFrom(const QVLine& old);

    // Where segment n starts after a position, by the paragraph's or the field's stops.
    int32_t GetTabStop(uint32_t n, int32_t position) const;
    uint8_t GetTabAlignment(uint32_t n) const;

private:
    [[nodiscard]] bool SplitIntoSegments();
    bool IsRightToLeft() const;

    QVParagraph* paragraph_;
    QVBlock* first_block_ = nullptr;
    QVBlock* last_block_ = nullptr;
    QVSegment* first_segment_ = nullptr;
    QVSegment* last_segment_ = nullptr;
    float width_ = 0;
    float redraw_width_ = 0;
    float ascent_ = 0;
    float descent_ = 0;
    float leading_ = 0;
    int16_t offset_ = 0;
};
