// The print command: cards, stacks, a number of cards, page breaks, and the anchors, links and
// bookmarks that a printer such as the PDF one records.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "engine/script/statement.h"

class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorPrintObject = 285,
    kQVParseErrorPrintFrom = 286,
    kQVParseErrorPrintInto = 287,
    kQVParseErrorPrintNoTo = 288,
    kQVParseErrorPrintTo = 289,
    kQVParseErrorPrintAnchorName = 486,
    kQVParseErrorPrintAnchorNoAt = 487,
    kQVParseErrorPrintAnchorAt = 488,
    kQVParseErrorPrintLinkNoTo = 489,
    kQVParseErrorPrintLinkTarget = 490,
    kQVParseErrorPrintLinkNoRect = 491,
    kQVParseErrorPrintLinkRect = 492,
    kQVParseErrorPrintBookmarkTitle = 499,
    kQVParseErrorPrintBookmarkNoLevel = 500,
    kQVParseErrorPrintBookmarkLevel = 501,
    kQVParseErrorPrintBookmarkAt = 502,
    kQVParseErrorPrintUnicodeNoBookmark = 503,
    kQVParseErrorPrintBookmarkState = 504,
    kQVExecErrorPrintAnchorName = 163,
    kQVExecErrorPrintPoints = 403,
    kQVExecErrorPrintCount = 404,
    kQVExecErrorPrintInto = 405,
    kQVExecErrorPrintNotCardOrStack = 410,
    kQVExecErrorPrintObject = 412,
    kQVExecErrorPrintAnchorAt = 712,
    kQVExecErrorPrintLinkTarget = 714,
    kQVExecErrorPrintLinkRect = 715,
    kQVExecErrorPrintBookmarkTitle = 724,
    kQVExecErrorPrintBookmarkLevel = 725,
    kQVExecErrorPrintBookmarkAt = 726,
    kQVExecErrorPrintBookmarkState = 727,
};

class QVPrint final : public QVStatement {
public:
    ~QVPrint() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t ParseArea(QVTokenizer& tokenizer);
    // The from/to area as a rectangle; false (with the error thrown) when a point is bad.
    [[nodiscard]] bool EvalArea(QVExecContext& context, QVRectangle& r_area);
    void ExecMark(QVExecContext& context);

    // 1 all cards, 2 a page break, 3 a card or stack, 4 marked cards, 5 a number of cards,
    // 6 an anchor, 7 a link (10 to an anchor, 11 to a url), 8 a bookmark (9 with a unicode
    // title).
    uint32_t which_ = 3;
    QVChunk* object_ = nullptr;
    // The count, the anchor name, the link target or the bookmark title.
    QVExpression* value_ = nullptr;
    QVExpression* level_ = nullptr;
    // The corners of the card area printed.
    QVExpression* from_ = nullptr;
    QVExpression* to_ = nullptr;
    // The rectangle printed into or the link's rectangle, or the anchor's or bookmark's point.
    QVExpression* rect_ = nullptr;
    QVExpression* initially_ = nullptr;
    bool initially_closed_ = false;
};
