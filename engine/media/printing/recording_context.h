// The printing context: a card draws into it as into any context, and it keeps every drawing
// operation as a mark with the stroke, paint and clip that applied, for a printing back end to
// replay. Marks the back end cannot render are drawn into a raster image that it places instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/images/context.h"

struct QVMarkStroke {
    int16_t style = 0;
    int16_t width = 0;
    int16_t cap = 1;
    int16_t join = 2;
    uint8_t* dashes = nullptr;
    uint16_t dash_count = 0;
    int16_t dash_offset = 0;
    double miter_limit = 10.0;
};

struct QVMarkPaint {
    int16_t fill_style = 0;
    QVColor color = {0, 0, 0};
    QVPatternRef pattern = nullptr;  // retained
    int16_t pattern_x = 0, pattern_y = 0;
    const QVGradientFill* gradient = nullptr;  // not owned
    QVMarkPaint* next = nullptr;               // the older record
};

enum : uint32_t {
    kQVMarkLine = 1,
    kQVMarkPolygon = 2,
    kQVMarkText = 3,
    kQVMarkRectangle = 4,
    kQVMarkRoundRectangle = 5,
    kQVMarkArc = 6,
    kQVMarkImage = 7,
    kQVMarkPicture = 8,
    kQVMarkTheme = 10,
    kQVMarkGroup = 11,
    kQVMarkLink = 12,
    kQVMarkPath = 13,
};

struct QVMark {
    uint32_t kind;
    QVMark* next;
    QVMark* previous;
    QVRectangle clip;
    QVMarkStroke* stroke;  // outlined shapes only
    QVMarkPaint* paint;
};

struct QVLineMark : QVMark {
    int16_t x1, y1, x2, y2;
};
struct QVPolygonMark : QVMark {
    QVPoint* points;
    uint16_t count;
    bool closed;
};
struct QVTextMark : QVMark {
    QVMarkPaint* background;
    const QVFont* font;
    int16_t x, y;
    char16_t* characters;
    uint16_t length;
    bool right_to_left;
};
struct QVRectangleMark : QVMark {
    QVRectangle rectangle;
    int16_t inset;
};
struct QVRoundRectangleMark : QVMark {
    QVRectangle rectangle;
    uint16_t radius;
    int16_t inset;
};
struct QVArcMark : QVMark {
    QVRectangle rectangle;
    uint16_t start, angle;
    uint8_t flags;  // bit 0: a pie, closed through the centre
    int16_t inset;
};
struct QVImageMark : QVMark {
    QVImageDescriptor descriptor;  // its image retained
    int16_t sx, sy, sw, sh, dx, dy;
    QVImageMark* previous_image;
};
struct QVPictureMark : QVMark {
    bool copied;
    const uint8_t* data;
    uint32_t length;
    QVRectangle source, destination;
};
struct QVGroupMark : QVMark {
    QVMark* first;
    QVMark* last;
    uint8_t opacity;
    uint8_t ink;
    const QVBitmapEffects* effects;  // a copy in the context's storage, or none
    QVRectangle shape;
};
struct QVLinkMark : QVMark {
    char* target;  // UTF-8
    QVRectangle area;
};
struct QVPathMark : QVMark {
    uint32_t command_count;
    uint8_t* commands;
    uint32_t point_count;
    int32_t* points;  // pairs in 1/256 pixel
    bool even_odd;
};

class QVRecordingFonts;

class QVRecordingContext : public QVContext {
public:
    // The page area becomes the clip; the root group is begun at once.
    explicit QVRecordingContext(const QVRectangle& area);
    ~QVRecordingContext() override;

    // Plays the marks of the root group into the back end.
    void Replay();
    // The marks of one group, first to last; back ends replay a group's children through it.
    void ReplayGroup(const QVGroupMark& group);
    const QVGroupMark* GetRoot() const { return root_; }

    // What a back end supplies.
    [[nodiscard]] virtual bool RendersMark(const QVMark& mark) = 0;
    virtual void RenderMark(const QVMark& mark) = 0;
    // A graphics context over the area (card coordinates); false when none can be made.
    [[nodiscard]] virtual bool BeginRasterFallback(const QVRectangle& area,
                                                   QVGContextRef& r_context) = 0;
    // Places what was drawn since BeginRasterFallback; the region is none here.
    virtual void EndRasterFallback(void* region) = 0;

    void Begin(bool force) override;
    [[nodiscard]] bool BeginWithEffects(const QVBitmapEffects& effects,
                                        const QVRectangle& shape) override;
    void End() override;
    uint32_t GetKind() const override { return kQVContextKindPrinting; }
    [[nodiscard]] bool SetOpaqueHint(bool) override { return false; }
    void PrepareForPrinting() override {}
    void Save() override;
    void Restore() override;
    void ClipToRect(const QVRectangle& rectangle) override;
    void SetClipToRect(const QVRectangle& rectangle) override;
    QVRectangle GetClip() const override { return clip_; }
    void ResetClip() override;
    void SetOrigin(int32_t, int32_t) override {}
    void ClearOrigin() override {}
    void SetQuality(uint8_t) override {}
    void SetFunction(uint32_t ink) override { ink_ = uint8_t(ink); }
    uint32_t GetFunction() const override { return ink_; }
    void SetOpacity(uint8_t opacity) override { opacity_ = opacity; }
    uint8_t GetOpacity() const override { return opacity_; }
    void SetForeground(const QVColor& color) override;
    void SetBackground(const QVColor& color) override;
    void SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) override;
    void SetFillStyle(uint32_t style, QVPatternRef pattern, int32_t origin_x,
                      int32_t origin_y) override;
    void GetFillStyle(uint32_t& r_style, QVPatternRef& r_pattern, int32_t& r_x,
                      int32_t& r_y) const override;
    void SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) override;
    void GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                           uint32_t& r_join) const override;
    void SetMiterLimit(double limit) override;
    double GetMiterLimit() const override { return stroke_ != nullptr ? stroke_->miter_limit : 0; }
    void SetGradientFill(const QVGradientFill* gradient) override;
    void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void DrawLines(const QVPoint* points, uint32_t count, bool closed) override;
    void DrawSegments(const QVLineSegment* segments, uint32_t count) override;
    void DrawTextSubstring(float x, int16_t y, QVStringRef text, uint32_t start, uint32_t length,
                           const QVFont* font, bool image, uint32_t breaking,
                           uint32_t direction) override;
    void DrawRect(const QVRectangle& rectangle, bool inside) override;
    void FillRect(const QVRectangle& rectangle, bool inside = false) override;
    void FillRects(const QVRectangle* rectangles, uint32_t count) override;
    void FillPolygon(const QVPoint* points, uint32_t count) override;
    void DrawRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) override;
    void FillRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) override;
    void DrawArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                 bool inside) override;
    void DrawSegment(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                     bool inside) override;
    void FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                 bool inside = false) override;
    void DrawPath(const QVPath* path) override;
    void FillPath(const QVPath* path, bool even_odd) override;
    void DrawPictureData(const uint8_t* data, uint32_t length, bool embed,
                         const QVRectangle& destination, const QVRectangle& clip) override;
    void DrawImage(const QVImageDescriptor& image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                   int16_t dx, int16_t dy) override;
    void AddLinkArea(QVStringRef text, const QVRectangle& area) override;
    // No theme reaches paper: the caller draws its own look.
    [[nodiscard]] bool DrawTheme(uint32_t, const QVThemePartRecord*) override { return false; }
    [[nodiscard]] bool LockGContext(QVGContextRef& r_context) override;
    void UnlockGContext(QVGContextRef context) override;
    QVGAffineTransform GetDeviceTransform() const override { return {1, 0, 0, 1, 0, 0}; }
    void* TakePrintMask() override { return nullptr; }
    void ClearPrintArea(const QVRectangle*) override {}
    uint32_t GetDepth() const override { return 32; }
    QVColor GetLightGrayColor() const override;

    // For tests and back ends: the paint records made so far, newest first.
    const QVMarkPaint* GetPaints() const { return paint_; }
    const QVMarkStroke* GetStroke() const { return stroke_; }
    // A text mark for the whole text, as the font layer is asked to draw it.
    void RecordText(float x, float y, QVStringRef text, uint32_t start, uint32_t length,
                    const QVFont* font, bool right_to_left, bool image);

private:
    struct Block {
        Block* previous;
        uint8_t* free;
        size_t left;
    };
    struct GroupNode {
        GroupNode* next;
        uint32_t nesting;
        QVGroupMark* group;
    };

    // Zeroed storage rounded to 4 bytes; null when memory runs out.
    void* Allocate(size_t size);
    template <typename Mark>
    Mark* NewMark(uint32_t kind, bool stroked, bool painted);
    QVMarkStroke* TakeStroke();
    QVMarkPaint* TakePaint(QVMarkPaint*& r_head, bool& r_used, bool background);
    // The current stroke ready to change: a fresh one when the current one was used.
    QVMarkStroke* StrokeToChange();
    QVMarkPaint* PaintToChange();
    QVMarkPaint* NewPaint(QVMarkPaint*& r_head, bool background);
    void RecordRectangle(const QVRectangle& rectangle, int16_t inset, bool stroked);
    void RecordArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle, uint8_t flags,
                   bool inside, bool stroked);
    void RecordPath(const QVPath* path, bool even_odd, bool stroked);
    // Answers whether the stop mark was reached.
    bool RasterReplay(QVContext& context, const QVMark& mark, const QVRectangle& area,
                      const QVMark* stop);

    uint8_t ink_ = kQVInkSrcCopy;
    uint8_t opacity_ = 255;
    QVRectangle clip_;
    QVMarkStroke* stroke_ = nullptr;
    QVMarkPaint* paint_ = nullptr;
    QVMarkPaint* background_ = nullptr;
    QVImageMark* images_ = nullptr;
    bool stroke_used_ = false, paint_used_ = false, background_used_ = false;
    GroupNode* groups_ = nullptr;
    QVGroupMark* root_ = nullptr;
    QVRectangle* clips_ = nullptr;
    int32_t clip_capacity_ = 0, clip_count_ = 0;
    Block* blocks_ = nullptr;
    // The font layer as this context sees it while it lives: whole texts drawn through it come
    // here as marks.
    QVRecordingFonts* fonts_ = nullptr;
};

// The intersection of two rectangles; empty (at the first's corner) when they do not meet.
QVRectangle QVRecordingIntersect(const QVRectangle& a, const QVRectangle& b);
