/*
 * Records a card's drawing as a list of marks instead of painting it, and later plays the list
 * back for printing. A drawing call stores its data in memory blocks owned by the context and
 * appends a mark to the group on top of the group stack; the mark takes the current clip and
 * points to the current stroke and paint. Successive marks share those two records, so a setter
 * replaces a record already in use rather than changing it. Replay walks the root group, gives the
 * marks that RendersMark accepts to RenderMark and draws the others into a raster. Fonts,
 * gradients and picture data that is not embedded are only pointed to and must outlive the replay.
 */
#include "engine/media/printing/recording_context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/images/pattern.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "graphics/image.h"

// Whole texts drawn through the font layer while the card draws (the context's own DrawText
// goes there without passing the virtual operations) become text marks of the context whose
// graphics context they name; every other call goes on to the font layer.
class QVRecordingFonts : public QVContextFonts {
public:
    QVRecordingFonts(QVRecordingContext& owner, QVContextFonts* next)
        : owner_(owner), next_(next) {}
    QVContextFonts* GetNext() const { return next_; }

    void DrawTextSubstring(QVGContextRef context, float x, float y, QVStringRef text,
                           uint32_t start, uint32_t length, const QVFont* font, bool right_to_left,
                           bool breaking) override {
        // The graphics context decides whose text this is: text for another one, such as a raster
        // made during replay, must pass on, or it would be recorded into this context instead of
        // being drawn.
        if (context == owner_.GetGContext())
            owner_.RecordText(x, y, text, start, length, font, right_to_left, false);
        else if (next_ != nullptr)
            next_->DrawTextSubstring(context, x, y, text, start, length, font, right_to_left,
                                     breaking);
    }
    // Measuring does not depend on who draws, so it is handed on whatever the context; with no
    // layer beneath, the answer is 0.
    int32_t MeasureTextSubstring(const QVFont* font, QVStringRef text, uint32_t start,
                                 uint32_t length, const QVGAffineTransform& transform) override {
        return next_ != nullptr ? next_->MeasureTextSubstring(font, text, start, length, transform)
                                : 0;
    }
    float GetAscent(const QVFont* font) override {
        return next_ != nullptr ? next_->GetAscent(font) : 0;
    }
    float GetDescent(const QVFont* font) override {
        return next_ != nullptr ? next_->GetDescent(font) : 0;
    }

private:
    QVRecordingContext& owner_;
    // The layer that was in force when this one was installed. It is not owned here, and the
    // recording context's destructor puts it back.
    QVContextFonts* next_;
};

// The common part of two rectangles. The edges are worked out in 32 bits because x plus width can
// pass the 16-bit range, as 32000 + 1000 does. {0, 0, 100, 100} with {50, 60, 100, 100} gives {50,
// 60, 50, 40}. Rectangles that only touch count as disjoint, and the result is then a zero-sized
// one at a's origin.
QVRectangle QVRecordingIntersect(const QVRectangle& a, const QVRectangle& b) {
    int32_t left = std::max<int32_t>(a.x, b.x), top = std::max<int32_t>(a.y, b.y);
    int32_t right = std::min<int32_t>(a.x + a.width, b.x + b.width);
    int32_t bottom = std::min<int32_t>(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {a.x, a.y, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

namespace {

bool IsEmpty(const QVRectangle& r) {
    return r.width == 0 || r.height == 0;
}

bool SameColor(const QVColor& a, const QVColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// Recording starts at once. The font layer is put in front of the global one, and the forced Begin
// makes the root group, which takes the area as its clip and is linked into no parent because the
// group stack is still empty. Without storage root_ stays null and Replay draws nothing.
QVRecordingContext::QVRecordingContext(const QVRectangle& area)
    : QVContext(1, 1, true), clip_(area) {
    fonts_ = new (std::nothrow) QVRecordingFonts(*this, gQVContextFonts);
    if (fonts_ != nullptr) gQVContextFonts = fonts_;
    Begin(true);
    if (groups_ != nullptr) root_ = groups_->group;
}

QVRecordingContext::~QVRecordingContext() {
    if (fonts_ != nullptr) {
        // Contexts end in the order they began, so the layer seen last is this one's.
        if (gQVContextFonts == fonts_) gQVContextFonts = fonts_->GetNext();
        delete fonts_;
    }
    // Marks and paints lie in raw blocks whose destructors never run, so the references they hold
    // are given back by hand. This has to come before the blocks are freed, since both lists are
    // threaded through them.
    for (QVMarkPaint* list : {paint_, background_})
        for (QVMarkPaint* paint = list; paint != nullptr; paint = paint->next)
            QVPatternRelease(paint->pattern);
    for (QVImageMark* image = images_; image != nullptr; image = image->previous_image)
        QVGImageRelease(image->descriptor.image);
    // The clip stack comes from realloc and is not part of the blocks, so it needs its own free.
    std::free(clips_);
    while (blocks_ != nullptr) {
        Block* previous = blocks_->previous;
        std::free(blocks_);
        blocks_ = previous;
    }
}

// ---- Storage -------------------------------------------------------------------------------

void* QVRecordingContext::Allocate(size_t size) {
    // Hands out zeroed memory that lives until the context ends; nothing is freed singly. Sizes
    // are rounded up to 4, so 10 bytes take 12, and blocks to multiples of 4096. The zeroing
    // matters: marks are not constructed, and their unset links, counts and flags are read as
    // null, 0 and false.
    size = (size + 3) & ~size_t(3);
    if (blocks_ == nullptr || blocks_->left < size) {
        // The header is padded so that what follows it is aligned for doubles and pointers.
        size_t header = (sizeof(Block) + 7) & ~size_t(7);
        // A request larger than a page gets a block of its own size, rounded up: 5000 bytes take a
        // block of 8192.
        size_t total = (size + header + 4095) & ~size_t(4095);
        auto block = static_cast<Block*>(std::malloc(total));
        if (block == nullptr) return nullptr;
        block->previous = blocks_;
        block->free = reinterpret_cast<uint8_t*>(block) + header;
        block->left = total - header;
        blocks_ = block;
    }
    // Records holding doubles or pointers start on 8 bytes.
    uintptr_t at = reinterpret_cast<uintptr_t>(blocks_->free);
    size_t pad = size >= 8 ? ((8 - at % 8) % 8) : 0;
    if (blocks_->left < size + pad) {
        // The data would fit but not with its padding. Marking the block as full sends the
        // repeated call to a new block, whose free space starts aligned and needs no padding, so
        // the call repeats only once.
        blocks_->left = 0;
        return Allocate(size);
    }
    uint8_t* memory = blocks_->free + pad;
    blocks_->free += size + pad;
    blocks_->left -= size + pad;
    std::memset(memory, 0, size);
    return memory;
}

// Makes a mark with the current clip and, where asked, the current stroke and paint, and appends
// it to the current group. Everything that can fail comes before the linking, so a null result
// leaves the group's list as it was. The caller fills in the rest of the fields after the mark is
// already in the list.
template <typename Mark>
Mark* QVRecordingContext::NewMark(uint32_t kind, bool stroked, bool painted) {
    QVMarkStroke* stroke = stroked ? TakeStroke() : nullptr;
    QVMarkPaint* paint = painted ? TakePaint(paint_, paint_used_, false) : nullptr;
    if ((stroked && stroke == nullptr) || (painted && paint == nullptr)) return nullptr;
    auto mark = static_cast<Mark*>(Allocate(sizeof(Mark)));
    if (mark == nullptr) return nullptr;
    mark->kind = kind;
    mark->clip = clip_;
    mark->stroke = stroke;
    mark->paint = paint;
    // From now on a mark points to these records. The flags tell the setters to leave them alone
    // and take new ones.
    if (stroked) stroke_used_ = true;
    if (painted) paint_used_ = true;
    // The root group itself is made while no group exists, so it is the one mark that may have no
    // list to join.
    if (groups_ != nullptr) {
        QVGroupMark* group = groups_->group;
        mark->previous = group->last;
        if (group->last != nullptr)
            group->last->next = mark;
        else
            group->first = mark;
        group->last = mark;
    }
    return mark;
}

// Supplies the current stroke for a mark, making a default one when nothing has set a line
// attribute yet.
QVMarkStroke* QVRecordingContext::TakeStroke() {
    if (stroke_ == nullptr) {
        auto stroke = static_cast<QVMarkStroke*>(Allocate(sizeof(QVMarkStroke)));
        if (stroke == nullptr) return nullptr;
        stroke_ = new (stroke) QVMarkStroke();
        stroke_used_ = false;
    }
    return stroke_;
}

// Puts a new paint at the head of the list, which makes it the current one. The older paints stay
// linked behind it because marks still point to them and the destructor has to release their
// patterns.
QVMarkPaint* QVRecordingContext::NewPaint(QVMarkPaint*& r_head, bool background) {
    auto memory = static_cast<QVMarkPaint*>(Allocate(sizeof(QVMarkPaint)));
    if (memory == nullptr) return nullptr;
    QVMarkPaint* paint = new (memory) QVMarkPaint();
    paint->color = background ? GetWhiteColor() : GetBlackColor();
    paint->next = r_head;
    r_head = paint;
    return paint;
}

QVMarkPaint* QVRecordingContext::TakePaint(QVMarkPaint*& r_head, bool& r_used, bool background) {
    if (r_head == nullptr) {
        if (NewPaint(r_head, background) == nullptr) return nullptr;
        r_used = false;
    }
    return r_head;
}

// Gives the setters a stroke they may write to: the current one while no mark uses it, otherwise a
// new one. Writing to a used stroke would change lines that are already recorded.
QVMarkStroke* QVRecordingContext::StrokeToChange() {
    if (stroke_ != nullptr && !stroke_used_) return stroke_;
    auto stroke = static_cast<QVMarkStroke*>(Allocate(sizeof(QVMarkStroke)));
    if (stroke == nullptr) return nullptr;
    stroke_ = new (stroke) QVMarkStroke();
    stroke_used_ = false;
    return stroke_;
}

// The paint counterpart of StrokeToChange. Setting red, drawing A, setting blue and drawing B
// leaves A pointing to the red paint and B to a second, blue one. Two colours set with no drawing
// between them share one paint.
QVMarkPaint* QVRecordingContext::PaintToChange() {
    if (paint_ != nullptr && !paint_used_) return paint_;
    if (NewPaint(paint_, false) == nullptr) return nullptr;
    paint_used_ = false;
    return paint_;
}

// ---- Groups and clips ----------------------------------------------------------------------

void QVRecordingContext::Begin(bool force) {
    // A group that would change nothing is absorbed: full opacity, a plain ink and no effects on
    // the group around it. It then only raises the nesting count of the current group, which keeps
    // the mark tree shallow.
    const QVGroupMark* current = groups_ != nullptr ? groups_->group : nullptr;
    bool absorbed = !force && opacity_ == 255 &&
                    (ink_ == kQVInkSrcCopy || ink_ == kQVInkBlendSrcOver) &&
                    (current == nullptr || current->effects == nullptr);
    QVGroupMark* group = nullptr;
    auto node = absorbed ? nullptr : static_cast<GroupNode*>(Allocate(sizeof(GroupNode)));
    // The node is taken before the mark because NewMark links the group into its parent at once. A
    // group in the list without a node on the stack could never receive its marks.
    if (node != nullptr) group = NewMark<QVGroupMark>(kQVMarkGroup, false, false);
    if (group == nullptr) {
        // Absorbed, or no storage: End still undoes exactly this Begin.
        if (groups_ != nullptr) groups_->nesting += 1;
        return;
    }
    group->opacity = opacity_;
    group->ink = ink_;
    node->group = group;
    node->nesting = 0;
    node->next = groups_;
    // The group becomes current only now, after NewMark has appended it to the parent. From here
    // new marks go into this group.
    groups_ = node;
}

bool QVRecordingContext::BeginWithEffects(const QVBitmapEffects& effects,
                                          const QVRectangle& shape) {
    // Where the effects reach nothing inside the clip, the answer is false and nothing has begun,
    // so the caller must not call End. After true, End is due even when storage ran out.
    QVRectangle area = QVRecordingIntersect(effects.GetEffectiveRect(shape), clip_);
    if (IsEmpty(area)) return false;
    GroupNode* before = groups_;
    uint32_t nesting = before != nullptr ? before->nesting : 0;
    auto copy = static_cast<QVBitmapEffects*>(Allocate(sizeof(QVBitmapEffects)));
    Begin(true);
    // The forced Begin can be absorbed only for want of storage. It shows as an unchanged stack
    // top with a raised nesting count, or as no group at all. Writing the effects then would put
    // them on the enclosing group.
    bool absorbed = groups_ == before && (before == nullptr || before->nesting != nesting);
    if (!absorbed && copy != nullptr) {
        *copy = effects;
        groups_->group->effects = copy;
        groups_->group->shape = shape;
        clip_ = area;
    }
    return true;
}

// Undoes one Begin: first the absorbed ones counted on the current group, then the group itself.
// The root has no next node and stays, so surplus calls cannot empty the stack. A closed group
// remains in its parent's list, and its node's memory stays in the blocks.
void QVRecordingContext::End() {
    if (groups_ == nullptr) return;
    if (groups_->nesting > 0)
        groups_->nesting -= 1;
    else if (groups_->next != nullptr)
        groups_ = groups_->next;
}

void QVRecordingContext::Save() {
    if (clip_count_ == clip_capacity_) {
        auto grown = static_cast<QVRectangle*>(
            std::realloc(clips_, sizeof(QVRectangle) * size_t(clip_capacity_ + 1)));
        if (grown == nullptr) return;
        clips_ = grown;
        clip_capacity_ += 1;
    }
    clips_[clip_count_++] = clip_;
}

void QVRecordingContext::Restore() {
    // With nothing saved the clip stays as it is.
    if (clip_count_ > 0) clip_ = clips_[--clip_count_];
}

void QVRecordingContext::ClipToRect(const QVRectangle& rectangle) {
    clip_ = QVRecordingIntersect(clip_, rectangle);
}

// Replaces the clip outright, so unlike ClipToRect it can widen it.
void QVRecordingContext::SetClipToRect(const QVRectangle& rectangle) {
    clip_ = rectangle;
}

// Goes back to the clip that was in force when the current group began, which for the root is the
// area given to the constructor.
void QVRecordingContext::ResetClip() {
    if (groups_ != nullptr) clip_ = groups_->group->clip;
}

// ---- Shared state --------------------------------------------------------------------------

void QVRecordingContext::SetForeground(const QVColor& color) {
    // The base keeps the colour its own getter answers.
    QVContext::SetForeground(color);
    // Setting the same colour again keeps the current paint, so runs of equal marks go on sharing
    // one record.
    if (paint_ != nullptr && SameColor(paint_->color, color)) return;
    QVMarkPaint* paint = PaintToChange();
    if (paint != nullptr) paint->color = color;
}

// Backgrounds have their own list and used flag, because only text drawn with its background
// points to them. Changing the colour between other marks therefore reuses one record.
void QVRecordingContext::SetBackground(const QVColor& color) {
    QVContext::SetBackground(color);
    if (background_ != nullptr && SameColor(background_->color, color)) return;
    if (background_ == nullptr || background_used_) {
        if (NewPaint(background_, true) == nullptr) return;
        background_used_ = false;
    }
    background_->color = color;
}

void QVRecordingContext::SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) {
    QVMarkStroke* stroke = StrokeToChange();
    if (stroke == nullptr) return;
    // The count is kept in 16 bits, so longer lists are cut to 65535 entries.
    count = std::min<uint32_t>(count, UINT16_MAX);
    uint8_t* copy = nullptr;
    if (count > 0 && lengths != nullptr) {
        copy = static_cast<uint8_t*>(Allocate(count));
        if (copy == nullptr) return;
        std::memcpy(copy, lengths, count);
    }
    // The offset is stored signed and cast back on replay: 40000 is kept as -25536 and read again
    // as 40000. Null or empty lengths store no dashes.
    stroke->dash_offset = int16_t(offset);
    stroke->dashes = copy;
    stroke->dash_count = copy != nullptr ? uint16_t(count) : 0;
}

void QVRecordingContext::SetFillStyle(uint32_t style, QVPatternRef pattern, int32_t origin_x,
                                      int32_t origin_y) {
    QVContext::SetFillStyle(style, pattern, origin_x, origin_y);
    // The request is brought to one form before the comparison: tiling without a pattern becomes
    // solid at origin 0, and other styles drop their pattern. Otherwise requests with the same
    // effect would each cost a new paint.
    if (style == kQVFillStyleTiled && pattern == nullptr) {
        style = kQVFillStyleSolid;
        origin_x = origin_y = 0;
    }
    if (style != kQVFillStyleTiled) pattern = nullptr;
    if (paint_ != nullptr && paint_->fill_style == int16_t(style) && paint_->pattern == pattern &&
        paint_->pattern_x == int16_t(origin_x) && paint_->pattern_y == int16_t(origin_y))
        return;
    QVMarkPaint* paint = PaintToChange();
    if (paint == nullptr) return;
    paint->fill_style = int16_t(style);
    // The paint holds its own reference to the pattern until the paint changes it or the
    // destructor releases it, so the caller may let go of the pattern after this call.
    if (paint->pattern != pattern) {
        QVPatternRelease(paint->pattern);
        paint->pattern = pattern != nullptr ? QVPatternRetain(pattern) : nullptr;
    }
    paint->pattern_x = int16_t(origin_x);
    paint->pattern_y = int16_t(origin_y);
}

// The pattern is lent without a reference being added. Before any paint exists the answers are 0
// and null.
void QVRecordingContext::GetFillStyle(uint32_t& r_style, QVPatternRef& r_pattern, int32_t& r_x,
                                      int32_t& r_y) const {
    r_style = paint_ != nullptr ? uint32_t(paint_->fill_style) : 0;
    r_pattern = paint_ != nullptr ? paint_->pattern : nullptr;
    r_x = paint_ != nullptr ? paint_->pattern_x : 0;
    r_y = paint_ != nullptr ? paint_->pattern_y : 0;
}

void QVRecordingContext::SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap,
                                           uint32_t join) {
    QVContext::SetLineAttributes(width, style, cap, join);
    if (stroke_ != nullptr && stroke_->width == int16_t(width) &&
        stroke_->style == int16_t(style) && stroke_->cap == int16_t(cap) &&
        stroke_->join == int16_t(join))
        return;
    QVMarkStroke* stroke = StrokeToChange();
    if (stroke == nullptr) return;
    stroke->width = int16_t(width);
    stroke->style = int16_t(style);
    stroke->cap = int16_t(cap);
    stroke->join = int16_t(join);
}

// Answers from the current stroke; the fixed values stand in until a stroke has been made.
void QVRecordingContext::GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                                           uint32_t& r_join) const {
    r_width = stroke_ != nullptr ? uint16_t(stroke_->width) : 0;
    r_style = stroke_ != nullptr ? uint32_t(stroke_->style) : 0;
    r_cap = stroke_ != nullptr ? uint32_t(stroke_->cap) : 1;
    r_join = stroke_ != nullptr ? uint32_t(stroke_->join) : 2;
}

void QVRecordingContext::SetMiterLimit(double limit) {
    if (stroke_ != nullptr && stroke_->miter_limit == limit) return;
    QVMarkStroke* stroke = StrokeToChange();
    if (stroke != nullptr) stroke->miter_limit = limit;
}

// Keeps the pointer and not a copy, and compares by address. The gradient must therefore stay
// alive and unchanged until the last replay.
void QVRecordingContext::SetGradientFill(const QVGradientFill* gradient) {
    if (paint_ != nullptr && paint_->gradient == gradient) return;
    QVMarkPaint* paint = PaintToChange();
    if (paint != nullptr) paint->gradient = gradient;
}

// ---- Marks ---------------------------------------------------------------------------------

void QVRecordingContext::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    auto mark = NewMark<QVLineMark>(kQVMarkLine, true, true);
    if (mark == nullptr) return;
    mark->x1 = x1;
    mark->y1 = y1;
    mark->x2 = x2;
    mark->y2 = y2;
}

void QVRecordingContext::DrawLines(const QVPoint* points, uint32_t count, bool closed) {
    if (points == nullptr || count == 0) return;
    count = std::min<uint32_t>(count, UINT16_MAX);
    // The points are copied before the mark is made. If the copy fails, no mark without points is
    // left in the list. The other calls that carry data follow the same order.
    auto copy = static_cast<QVPoint*>(Allocate(sizeof(QVPoint) * count));
    if (copy == nullptr) return;
    std::memcpy(copy, points, sizeof(QVPoint) * count);
    auto mark = NewMark<QVPolygonMark>(kQVMarkPolygon, true, true);
    if (mark == nullptr) return;
    mark->points = copy;
    mark->count = uint16_t(count);
    mark->closed = closed;
}

void QVRecordingContext::DrawSegments(const QVLineSegment* segments, uint32_t count) {
    for (uint32_t i = 0; segments != nullptr && i < count; ++i)
        DrawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

// Position, range and font go into the mark; of the direction only the value 1 matters and is kept
// as right to left.
void QVRecordingContext::DrawTextSubstring(float x, int16_t y, QVStringRef text, uint32_t start,
                                           uint32_t length, const QVFont* font, bool image,
                                           uint32_t, uint32_t direction) {
    RecordText(x, y, text, start, length, font, direction == 1, image);
}

void QVRecordingContext::RecordText(float x, float y, QVStringRef text, uint32_t start,
                                    uint32_t length, const QVFont* font, bool right_to_left,
                                    bool image) {
    if (text == nullptr || length == 0) return;
    uint32_t whole = QVStringGetLength(text);
    // Written as a subtraction so that it cannot wrap. With 10 characters, start 5 and length
    // 4294967295, the sum start + length would come out as 4 and pass.
    if (start > whole || length > whole - start) return;
    length = std::min<uint32_t>(length, UINT16_MAX);
    auto characters = static_cast<char16_t*>(Allocate(sizeof(char16_t) * length));
    if (characters == nullptr) return;
    for (uint32_t i = 0; i < length; ++i)
        characters[i] = QVStringGetCharAtIndex(text, start + i);
    QVMarkPaint* background = nullptr;
    if (image && background_ != nullptr) background = background_;
    auto mark = NewMark<QVTextMark>(kQVMarkText, false, true);
    if (mark == nullptr) return;
    // The background counts as used only once a mark really points to it; after a failed mark it
    // can still be changed in place.
    if (background != nullptr) background_used_ = true;
    mark->background = background;
    mark->font = font;
    // Positions lose their fraction towards zero: 10.7 is kept as 10.
    mark->x = int16_t(x);
    mark->y = int16_t(y);
    mark->characters = characters;
    mark->length = uint16_t(length);
    mark->right_to_left = right_to_left;
}

// Shared by the rectangle calls: a mark with a stroke is an outline and one without is a fill.
// Replay tells the two apart in the same way.
void QVRecordingContext::RecordRectangle(const QVRectangle& rectangle, int16_t inset,
                                         bool stroked) {
    auto mark = NewMark<QVRectangleMark>(kQVMarkRectangle, stroked, true);
    if (mark == nullptr) return;
    mark->rectangle = rectangle;
    mark->inset = inset;
}

void QVRecordingContext::DrawRect(const QVRectangle& rectangle, bool inside) {
    // For a shape drawn inside its rectangle, the line width is kept as the inset. Replay turns
    // any inset above 0 back into the inside flag, so a width of 0 replays as not inside.
    RecordRectangle(rectangle, inside && stroke_ != nullptr ? stroke_->width : 0, true);
}

void QVRecordingContext::FillRect(const QVRectangle& rectangle, bool inside) {
    RecordRectangle(rectangle, inside && stroke_ != nullptr ? stroke_->width : 0, false);
}

void QVRecordingContext::FillRects(const QVRectangle* rectangles, uint32_t count) {
    for (uint32_t i = 0; rectangles != nullptr && i < count; ++i)
        RecordRectangle(rectangles[i], 0, false);
}

void QVRecordingContext::FillPolygon(const QVPoint* points, uint32_t count) {
    if (points == nullptr || count == 0) return;
    count = std::min<uint32_t>(count, UINT16_MAX);
    auto copy = static_cast<QVPoint*>(Allocate(sizeof(QVPoint) * count));
    if (copy == nullptr) return;
    std::memcpy(copy, points, sizeof(QVPoint) * count);
    auto mark = NewMark<QVPolygonMark>(kQVMarkPolygon, false, true);
    if (mark == nullptr) return;
    mark->points = copy;
    mark->count = uint16_t(count);
    // A filled polygon is a closed area whether or not its last point repeats the first.
    mark->closed = true;
}

void QVRecordingContext::DrawRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) {
    int16_t inset = inside && stroke_ != nullptr ? stroke_->width : 0;
    auto mark = NewMark<QVRoundRectangleMark>(kQVMarkRoundRectangle, true, true);
    if (mark == nullptr) return;
    mark->rectangle = rectangle;
    mark->radius = radius;
    mark->inset = inset;
}

void QVRecordingContext::FillRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) {
    int16_t inset = inside && stroke_ != nullptr ? stroke_->width : 0;
    auto mark = NewMark<QVRoundRectangleMark>(kQVMarkRoundRectangle, false, true);
    if (mark == nullptr) return;
    mark->rectangle = rectangle;
    mark->radius = radius;
    mark->inset = inset;
}

// Bit 0 of the flags separates DrawSegment from DrawArc when the mark is stroked. A fill carries
// the bit too, but replay goes by the missing stroke and calls FillArc.
void QVRecordingContext::RecordArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                                   uint8_t flags, bool inside, bool stroked) {
    int16_t inset = inside && stroke_ != nullptr ? stroke_->width : 0;
    auto mark = NewMark<QVArcMark>(kQVMarkArc, stroked, true);
    if (mark == nullptr) return;
    mark->rectangle = rectangle;
    mark->start = start;
    mark->angle = angle;
    mark->flags = flags;
    mark->inset = inset;
}

void QVRecordingContext::DrawArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                                 bool inside) {
    RecordArc(rectangle, start, angle, 0, inside, true);
}

void QVRecordingContext::DrawSegment(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                                     bool inside) {
    RecordArc(rectangle, start, angle, 1, inside, true);
}

void QVRecordingContext::FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                                 bool inside) {
    RecordArc(rectangle, start, angle, 1, inside, false);
}

// Copies the path's two lists, so the path itself may change or go after the call. Each point is
// two 32-bit numbers, so 3 points take 24 bytes. A null copy is an error only where its list is
// not empty.
void QVRecordingContext::RecordPath(const QVPath* path, bool even_odd, bool stroked) {
    if (path == nullptr) return;
    uint32_t commands = 0, points = 0;
    path->GetLengths(commands, points);
    auto command_copy = static_cast<uint8_t*>(Allocate(commands));
    auto point_copy = static_cast<int32_t*>(Allocate(sizeof(int32_t) * 2 * size_t(points)));
    if ((commands > 0 && command_copy == nullptr) || (points > 0 && point_copy == nullptr)) return;
    if (commands > 0) std::memcpy(command_copy, path->commands, commands);
    if (points > 0) std::memcpy(point_copy, path->coordinates, sizeof(int32_t) * 2 * points);
    auto mark = NewMark<QVPathMark>(kQVMarkPath, stroked, true);
    if (mark == nullptr) return;
    mark->command_count = commands;
    mark->commands = command_copy;
    mark->point_count = points;
    mark->points = point_copy;
    mark->even_odd = even_odd;
}

void QVRecordingContext::DrawPath(const QVPath* path) {
    RecordPath(path, false, true);
}

void QVRecordingContext::FillPath(const QVPath* path, bool even_odd) {
    RecordPath(path, even_odd, false);
}

void QVRecordingContext::DrawPictureData(const uint8_t* data, uint32_t length, bool embed,
                                         const QVRectangle& destination, const QVRectangle& clip) {
    // Without embed the mark points to the caller's bytes, which must then stay in place until the
    // replay is over.
    const uint8_t* kept = data;
    if (embed && data != nullptr && length > 0) {
        auto copy = static_cast<uint8_t*>(Allocate(length));
        if (copy == nullptr) return;
        std::memcpy(copy, data, length);
        kept = copy;
    }
    auto mark = NewMark<QVPictureMark>(kQVMarkPicture, false, false);
    if (mark == nullptr) return;
    mark->copied = embed;
    mark->data = kept;
    mark->length = length;
    mark->source = clip;
    mark->destination = destination;
}

void QVRecordingContext::DrawImage(const QVImageDescriptor& image, int16_t sx, int16_t sy,
                                   uint16_t sw, uint16_t sh, int16_t dx, int16_t dy) {
    if (image.image == nullptr) return;
    // An image mark holds neither ink nor opacity. When these matter, or the image has transparent
    // parts, a group is put around the mark to carry them; only an opaque image copied at full
    // opacity goes in bare.
    bool grouped = !(QVGImageIsOpaque(image.image) && ink_ == kQVInkSrcCopy && opacity_ == 255);
    QVRectangle saved = clip_;
    // The clip is narrowed before Begin, so the group and the image both record the small area.
    // Replay then needs a raster no larger than the visible part of the image.
    clip_ = QVRecordingIntersect({dx, dy, sw, sh}, clip_);
    if (grouped) Begin(true);
    auto mark = NewMark<QVImageMark>(kQVMarkImage, false, false);
    if (mark != nullptr) {
        mark->descriptor = image;
        // The mark keeps its own reference, and the chain through previous_image is how the
        // destructor finds it again.
        mark->descriptor.image = QVGImageRetain(image.image);
        mark->sx = sx;
        mark->sy = sy;
        mark->sw = int16_t(sw);
        mark->sh = int16_t(sh);
        mark->dx = dx;
        mark->dy = dy;
        mark->previous_image = images_;
        images_ = mark;
    }
    if (grouped) End();
    clip_ = saved;
}

void QVRecordingContext::AddLinkArea(QVStringRef text, const QVRectangle& area) {
    if (text == nullptr) return;
    char* bytes = nullptr;
    if (!QVStringConvertToUTF8String(text, bytes)) return;
    size_t size = std::strlen(bytes) + 1;
    auto copy = static_cast<char*>(Allocate(size));
    if (copy != nullptr) std::memcpy(copy, bytes, size);
    // The converted text is only a temporary, freed here whether or not the copy succeeded; the
    // mark uses the copy in the blocks.
    QVMemoryDeallocate(bytes);
    if (copy == nullptr) return;
    auto mark = NewMark<QVLinkMark>(kQVMarkLink, false, false);
    if (mark == nullptr) return;
    mark->target = copy;
    mark->area = area;
}

bool QVRecordingContext::LockGContext(QVGContextRef& r_context) {
    // This Save is matched by the Restore in UnlockGContext, or by the one below when no context
    // can be made, so the clip stack stays balanced.
    Save();
    r_context = nullptr;
    if (IsEmpty(clip_) || !QVGContextCreate(clip_.width, clip_.height, true, r_context)) {
        Restore();
        return false;
    }
    // The raster covers just the clip, so the origin is shifted to keep card coordinates valid.
    // With the clip at (100, 50), a point drawn at (100, 50) lands on the raster's first pixel.
    QVGContextTranslateCTM(r_context, -float(clip_.x), -float(clip_.y));
    return true;
}

void QVRecordingContext::UnlockGContext(QVGContextRef context) {
    // The clip must be back to its value at LockGContext before the image is placed, because its
    // position and size come from the clip.
    Restore();
    if (context == nullptr) return;
    QVGImageRef image = nullptr;
    bool made = QVGContextCreateImage(context, image);
    QVGContextRelease(context);
    if (!made) return;
    QVImageDescriptor descriptor;
    descriptor.image = image;
    DrawImage(descriptor, 0, 0, clip_.width, clip_.height, clip_.x, clip_.y);
    // DrawImage has taken a reference for its mark, so the one from making the image is given up
    // here.
    QVGImageRelease(image);
}

QVColor QVRecordingContext::GetLightGrayColor() const {
    return QVContext::GetLightGrayColor();
}

// ---- Replay --------------------------------------------------------------------------------

void QVRecordingContext::Replay() {
    if (root_ != nullptr) ReplayGroup(*root_);
}

void QVRecordingContext::ReplayGroup(const QVGroupMark& group) {
    // Marks go in drawing order. A group that RendersMark refuses is turned into one raster as a
    // whole and its children are not visited singly.
    for (const QVMark* mark = group.first; mark != nullptr; mark = mark->next) {
        if (RendersMark(*mark)) {
            RenderMark(*mark);
            continue;
        }
        // The raster covers the mark's clip, except for a group with effects, where it covers the
        // area the effects reach around the shape.
        QVRectangle area = mark->clip;
        auto as_group = static_cast<const QVGroupMark*>(mark);
        if (mark->kind == kQVMarkGroup && as_group->effects != nullptr)
            area = as_group->effects->GetEffectiveRect(as_group->shape);
        if (IsEmpty(area)) continue;
        QVGContextRef raster = nullptr;
        if (BeginRasterFallback(area, raster) && raster != nullptr) {
            QVContext context(raster);
            context.PrepareForPrinting();
            // A pass of the mark alone would only find its print mask, which a raster context
            // has none of, and would leave the mark drawn twice where it blends: the drawing
            // beneath the mark up to it is drawn once, so that inks that read the destination
            // see what lies under the mark.
            context.SetFunction(kQVInkSrcCopy);
            context.SetOpacity(255);
            context.ResetClip();
            // Drawing starts at the root's first mark and not at the current group's, and ends
            // with the mark itself. If the root holds A, B, C and D and C is refused, the raster
            // receives A, B and C.
            for (const QVMark* m = root_ != nullptr ? root_->first : nullptr; m != nullptr;
                 m = m->next)
                if (RasterReplay(context, *m, area, mark)) break;
        }
        // Follows every BeginRasterFallback, even one that gave no raster, and comes after the
        // context wrapped around the raster has gone out of scope.
        EndRasterFallback(nullptr);
    }
}

// Draws one mark, with its children, into the raster and answers true once the stop mark has been
// drawn, which ends the loops of all the callers. Marks outside the area are skipped and answer
// false.
bool QVRecordingContext::RasterReplay(QVContext& context, const QVMark& mark,
                                      const QVRectangle& area, const QVMark* stop) {
    QVRectangle clip = QVRecordingIntersect(mark.clip, area);
    if (IsEmpty(clip)) return false;
    if (mark.kind == kQVMarkGroup) {
        const auto& group = static_cast<const QVGroupMark&>(mark);
        // Opacity and ink are set before the group begins because Begin takes them as the group's
        // own.
        context.SetOpacity(group.opacity);
        context.SetFunction(group.ink);
        context.SetClipToRect(clip);
        if (group.effects != nullptr) {
            // A refused BeginWithEffects has begun nothing, so the End below must not be reached.
            if (!context.BeginWithEffects(*group.effects, group.shape)) return &mark == stop;
        } else {
            context.Begin(true);
        }
        // The children are drawn plainly, since the group's opacity and ink apply to the finished
        // group. At opacity 128, applying it to the children as well would leave about 64 of 255.
        context.SetOpacity(255);
        context.SetFunction(kQVInkSrcCopy);
        bool reached = false;
        for (const QVMark* child = group.first; child != nullptr && !reached; child = child->next)
            reached = RasterReplay(context, *child, area, stop);
        // The group is closed even when the stop mark was found inside it; otherwise what was
        // drawn so far would not reach the raster, and the groups around it would be left open.
        context.End();
        return reached || &mark == stop;
    }
    if (mark.stroke != nullptr) {
        const QVMarkStroke& s = *mark.stroke;
        if (s.dash_count > 0) context.SetDashes(uint16_t(s.dash_offset), s.dashes, s.dash_count);
        context.SetLineAttributes(uint16_t(s.width), uint32_t(s.style), uint32_t(s.cap),
                                  uint32_t(s.join));
    }
    if (mark.paint != nullptr) {
        const QVMarkPaint& p = *mark.paint;
        context.SetForeground(p.color);
        context.SetFillStyle(uint32_t(p.fill_style), p.pattern, p.pattern_x, p.pattern_y);
        context.SetGradientFill(p.gradient);
        context.SetAntialias(p.gradient != nullptr);
    }
    // The clip replaces the one left by the previous mark, so marks do not narrow each other's
    // area.
    context.SetClipToRect(clip);
    bool stroked = mark.stroke != nullptr;
    switch (mark.kind) {
        case kQVMarkLine: {
            const auto& m = static_cast<const QVLineMark&>(mark);
            context.DrawLine(m.x1, m.y1, m.x2, m.y2);
            break;
        }
        case kQVMarkPolygon: {
            const auto& m = static_cast<const QVPolygonMark&>(mark);
            if (stroked)
                context.DrawLines(m.points, m.count, false);
            else
                context.FillPolygon(m.points, m.count);
            break;
        }
        case kQVMarkText: {
            const auto& m = static_cast<const QVTextMark&>(mark);
            // A background in the mark stands for the call's image flag: it is present only where
            // the text was drawn with one.
            if (m.background != nullptr) context.SetBackground(m.background->color);
            QVAutoStringRef text;
            if (QVStringCreateWithChars(m.characters, m.length, text.Out()))
                context.DrawText(float(m.x), m.y, text, m.font, m.background != nullptr, 0,
                                 m.right_to_left ? 1 : 0);
            break;
        }
        case kQVMarkRectangle: {
            const auto& m = static_cast<const QVRectangleMark&>(mark);
            if (stroked)
                context.DrawRect(m.rectangle, m.inset > 0);
            else
                context.FillRect(m.rectangle, m.inset > 0);
            break;
        }
        case kQVMarkRoundRectangle: {
            const auto& m = static_cast<const QVRoundRectangleMark&>(mark);
            if (stroked)
                context.DrawRoundRect(m.rectangle, m.radius, m.inset > 0);
            else
                context.FillRoundRect(m.rectangle, m.radius, m.inset > 0);
            break;
        }
        case kQVMarkArc: {
            const auto& m = static_cast<const QVArcMark&>(mark);
            if (!stroked)
                context.FillArc(m.rectangle, m.start, m.angle, m.inset > 0);
            else if ((m.flags & 1) != 0)
                context.DrawSegment(m.rectangle, m.start, m.angle, m.inset > 0);
            else
                context.DrawArc(m.rectangle, m.start, m.angle, m.inset > 0);
            break;
        }
        case kQVMarkImage: {
            const auto& m = static_cast<const QVImageMark&>(mark);
            context.DrawImage(m.descriptor, m.sx, m.sy, uint16_t(m.sw), uint16_t(m.sh), m.dx, m.dy);
            break;
        }
        case kQVMarkPicture: {
            const auto& m = static_cast<const QVPictureMark&>(mark);
            context.DrawPictureData(m.data, m.length, false, m.destination, m.source);
            break;
        }
        case kQVMarkPath: {
            const auto& m = static_cast<const QVPathMark&>(mark);
            // The mark holds only the two lists, so a path is built for this one drawing and
            // released straight after it. If it cannot be built, the mark is left out and replay
            // goes on.
            QVPath* path = nullptr;
            if (QVPathCreateFromLists(m.commands, m.command_count, m.points, m.point_count, path)) {
                if (stroked)
                    context.DrawPath(path);
                else
                    context.FillPath(path, m.even_odd);
                QVPathRelease(path);
            }
            break;
        }
        // Link marks end up here: they have nothing to show in a raster.
        default:
            break;
    }
    return &mark == stop;
}
