// The control drawing context: what cards and controls draw through. It wraps a graphics
// context, keeps the ink, opacity and colour the drawing set, and can tell a recorder each call
// with its arguments, one line a call, so that a drawing can be checked without pixels.
#pragma once

#include <cstdint>

#include "engine/images/bitmap_effects.h"
#include "engine/images/pattern_cache.h"
#include "engine/images/shape_path.h"
#include "engine/platform/geometry.h"
#include "graphics/context.h"
#include "graphics/image.h"

// The engine's font records belong to the object model, which draws text for the contexts.
struct QVFont;
// The font layer's drawing and measuring of a range of a string, reached through the object
// model above; a context without them draws no text and measures none.
class QVContextFonts {
public:
    virtual ~QVContextFonts() = default;
    // Breaking draws the text in pieces by the font layer's rules.
    virtual void DrawTextSubstring(QVGContextRef context, float x, float y, QVStringRef text,
                                   uint32_t start, uint32_t length, const QVFont* font,
                                   bool right_to_left, bool breaking) = 0;
    // Whole pixels under the linear part of the transform, rounded down.
    virtual int32_t MeasureTextSubstring(const QVFont* font, QVStringRef text, uint32_t start,
                                         uint32_t length, const QVGAffineTransform& transform) = 0;
    virtual float GetAscent(const QVFont* font) = 0;
    virtual float GetDescent(const QVFont* font) = 0;
};
extern "C" {
extern QVContextFonts* gQVContextFonts;
}

// Kinds of drawing contexts.
enum : uint32_t {
    kQVContextKindOrdinary = 0,
    kQVContextKindSnapshot = 1,
    // The printing layer's recording context.
    kQVContextKindPrinting = 2,
};

// The inks of SetFunction that the engine draws with itself.
enum : uint32_t {
    kQVInkSrcCopy = 3,
    kQVInkBlendSrcOver = 29,
};

// Fill styles of SetFillStyle.
enum : uint32_t {
    kQVFillStyleSolid = 0,
    kQVFillStyleTiled = 1,
    kQVFillStyleStippled = 2,
    kQVFillStyleOpaqueStippled = 3,
    // Nothing to fill with (an unresolved pattern, a locked handle): stippled.
    kQVFillStyleNone = kQVFillStyleStippled,
};

// The blend code of the graphics library that an ink draws with.
QVGBlendMode QVContextInkBlendMode(uint32_t ink);

// What DrawImage draws: the caller fills it and keeps the image alive.
enum : uint8_t {
    kQVImageDescriptorTransform = 1 << 0,
    kQVImageDescriptorCentre = 1 << 1,
};
struct QVImageDescriptor {
    uint8_t flags = 0;
    QVGAffineTransform transform = {1, 0, 0, 1, 0, 0};
    // The stretchable centre of a nine-part image, in logical units.
    QVGRectangle centre = {0, 0, 0, 0};
    int32_t filter = 0;
    // Image pixels per logical unit; 0 counts as 1.
    float x_scale = 1;
    float y_scale = 1;
    QVGImageRef image = nullptr;
    // The file's bytes (kQVImageDescriptorData*), for the printing context only.
    int32_t data_kind = 0;
    const uint8_t* data = nullptr;
    uint32_t data_length = 0;
};
// What the encoded bytes of a descriptor are.
enum : int32_t {
    kQVImageDescriptorDataNone = 0,
    kQVImageDescriptorDataPNG = 1,
    kQVImageDescriptorDataGIF = 2,
    kQVImageDescriptorDataJPEG = 3,
};
class QVImageRep;
// Points the descriptor at the stored file bytes of a representation made over PNG, GIF or
// JPEG data, so that a printing context can embed them unchanged; any other representation
// (a file, pixels, an edited or resampled one) clears them. The bytes live while the
// representation does.
void QVImageDescriptorSetEncodedData(QVImageDescriptor& x_descriptor, QVImageRep* rep);

// A gradient paint: the kind word holds the kind (low four bits), the quality (bits 4 and 5),
// mirror (bit 6) and wrap (bit 7).
struct QVGradientFillStop {
    // 0 at the origin to 65535 at the primary point.
    uint32_t offset;
    uint32_t color;
};
struct QVGradientFill {
    uint32_t kind;
    uint8_t repeat;
    QVPoint origin;
    QVPoint primary;
    QVPoint secondary;
    const QVGradientFillStop* ramp;
    uint32_t ramp_length;
};

// A native theme part; Linux has no theme.
struct QVThemePartRecord;

// Receives one line for each call, such as "FillRect 0,0,10,10".
typedef void (*QVContextRecorder)(void* user_data, const char* line);

// What every card and control draws through. The operations come in this order; those that
// only a printing context needs do nothing elsewhere.
class QVContextInterface {
public:
    virtual ~QVContextInterface() = default;
    // A layer: a real one only when forced or when the opacity or the blend asks for one; with
    // effects, one covering the shape grown by them. Always paired with End.
    virtual void Begin(bool force) = 0;
    [[nodiscard]] virtual bool BeginWithEffects(const QVBitmapEffects& effects,
                                                const QVRectangle& shape) = 0;
    virtual void End() = 0;
    virtual uint32_t GetKind() const = 0;
    [[nodiscard]] virtual bool SetOpaqueHint(bool opaque) = 0;
    virtual void PrepareForPrinting() = 0;
    // The graphics state only: the recorded ink, opacity, fill style, lines and dashes stay.
    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void ClipToRect(const QVRectangle& rectangle) = 0;
    // Replaces the clip by the rectangle grown to whole device pixels.
    virtual void SetClipToRect(const QVRectangle& rectangle) = 0;
    virtual QVRectangle GetClip() const = 0;
    virtual void ResetClip() = 0;
    // What is drawn at (0, 0) lands at (x, y).
    virtual void SetOrigin(int32_t x, int32_t y) = 0;
    virtual void ClearOrigin() = 0;
    // 1 antialiases.
    virtual void SetQuality(uint8_t quality) = 0;
    virtual void SetFunction(uint32_t ink) = 0;
    virtual uint32_t GetFunction() const = 0;
    // 0 to 255: drawing at opacity / 255.
    virtual void SetOpacity(uint8_t opacity) = 0;
    virtual uint8_t GetOpacity() const = 0;
    virtual void SetForeground(const QVColor& color) = 0;
    // The colour of text background boxes.
    virtual void SetBackground(const QVColor& color) = 0;
    // No lengths draw solid lines; a zero length is drawn very short.
    virtual void SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) = 0;
    // A tiled style fills with the pattern placed at the origin.
    virtual void SetFillStyle(uint32_t style, QVPatternRef pattern, int32_t origin_x,
                              int32_t origin_y) = 0;
    virtual void GetFillStyle(uint32_t& r_style, QVPatternRef& r_pattern, int32_t& r_x,
                              int32_t& r_y) const = 0;
    // Cap 1 butt, 2 round, 3 square (flags 4 and 8 are dropped); join 0 round, 1 miter,
    // 2 bevel; style 1 dashes.
    virtual void SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) = 0;
    virtual void GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                                   uint32_t& r_join) const = 0;
    virtual void SetMiterLimit(double limit) = 0;
    virtual double GetMiterLimit() const = 0;
    // None, kind 0 or an empty ramp leave the paints as they are.
    virtual void SetGradientFill(const QVGradientFill* gradient) = 0;
    // Integer points are pixel corners; lines run through pixel centres.
    virtual void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
    // The lines through the points, back to the first when closed; one point is a dot.
    virtual void DrawLines(const QVPoint* points, uint32_t count, bool closed) = 0;
    virtual void DrawSegments(const QVLineSegment* segments, uint32_t count) = 0;
    // The range of the text with its baseline origin at (x, y); image fills a box of the
    // background colour behind it first.
    virtual void DrawTextSubstring(float x, int16_t y, QVStringRef text, uint32_t start,
                                   uint32_t length, const QVFont* font, bool image,
                                   uint32_t breaking, uint32_t direction) = 0;
    // The outline at the line width; inside keeps it inside the rectangle.
    virtual void DrawRect(const QVRectangle& rectangle, bool inside) = 0;
    virtual void FillRect(const QVRectangle& rectangle, bool inside) = 0;
    virtual void FillRects(const QVRectangle* rectangles, uint32_t count) = 0;
    virtual void FillPolygon(const QVPoint* points, uint32_t count) = 0;
    virtual void DrawRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) = 0;
    virtual void FillRoundRect(const QVRectangle& rectangle, uint16_t radius, bool inside) = 0;
    // Arcs of the ellipse inscribed in the rectangle from the start angle through the angle
    // (degrees, counter-clockwise from three o'clock); segments and filled arcs are pies.
    virtual void DrawArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                         bool inside) = 0;
    virtual void DrawSegment(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                             bool inside) = 0;
    virtual void FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle,
                         bool inside) = 0;
    virtual void DrawPath(const QVPath* path) = 0;
    virtual void FillPath(const QVPath* path, bool even_odd) = 0;
    virtual void DrawPictureData(const uint8_t* data, uint32_t length, bool embed,
                                 const QVRectangle& destination, const QVRectangle& clip) = 0;
    // The part (sx, sy, sw, sh) of the image whose top-left lands at (dx - sx, dy - sy).
    virtual void DrawImage(const QVImageDescriptor& image, int16_t sx, int16_t sy, uint16_t sw,
                           uint16_t sh, int16_t dx, int16_t dy) = 0;
    virtual void AddLinkArea(QVStringRef text, const QVRectangle& area) = 0;
    // A native theme part (type 9 widgets, 10 menus); false when there is no theme.
    [[nodiscard]] virtual bool DrawTheme(uint32_t type, const QVThemePartRecord* part) = 0;
    // The graphics context to draw into directly, its state saved until UnlockGContext.
    [[nodiscard]] virtual bool LockGContext(QVGContextRef& r_context) = 0;
    virtual void UnlockGContext(QVGContextRef context) = 0;
    virtual QVGAffineTransform GetDeviceTransform() const = 0;
    virtual void* TakePrintMask() = 0;
    virtual void ClearPrintArea(const QVRectangle* area) = 0;
    virtual uint32_t GetDepth() const = 0;
    virtual QVColor GetLightGrayColor() const = 0;
    // The display's standard colours, the same for every context.
    static QVColor GetBlackColor();
    static QVColor GetWhiteColor();
    static QVColor GetGrayColor();
};

// The drawing context over a graphics context of the graphics library.
class QVContext : public QVContextInterface {
public:
    // Takes a reference to the graphics context; none draws nowhere.
    explicit QVContext(QVGContextRef context);
    // Draws nowhere and tells the recorder every call.
    QVContext(QVContextRecorder recorder, void* user_data);
    // Over a new buffer cleared to 0, with alpha or opaque; nowhere when it cannot be made.
    QVContext(uint32_t width, uint32_t height, bool alpha);
    // Over the caller's 32-bit pixels, which outlive the context.
    QVContext(uint32_t width, uint32_t height, uint32_t stride, void* pixels, bool alpha);
    ~QVContext() override;
    QVContext(const QVContext&) = delete;
    QVContext& operator=(const QVContext&) = delete;

    QVGContextRef GetGraphicsContext() const { return m_context; }
    QVGContextRef GetGContext() const { return m_context; }
    void SetRecorder(QVContextRecorder recorder, void* user_data) {
        m_recorder = recorder;
        m_recorder_data = user_data;
    }
    // Tells the recorder each call made on the graphics context with its float arguments,
    // such as "AddRectangle 10.5,10.5,19,19"; without a graphics context the calls are only
    // told.
    void SetGraphicsRecorder(QVContextRecorder recorder, void* user_data) {
        m_graphics_recorder = recorder;
        m_graphics_recorder_data = user_data;
    }
    // One line for the graphics recorder, for callers drawing on the graphics context itself.
    void RecordGraphicsLine(const char* line) {
        if (m_graphics_recorder != nullptr) m_graphics_recorder(m_graphics_recorder_data, line);
    }
    uint32_t GetKind() const override { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    // 32 for every context the engine draws into; a recording context may stand for another.
    uint32_t GetDepth() const override { return m_depth; }
    void SetDepth(uint32_t depth) { m_depth = depth; }

    void Begin(bool force) override;
    [[nodiscard]] bool BeginWithEffects(const QVBitmapEffects& effects,
                                        const QVRectangle& shape) override;
    void End() override;
    [[nodiscard]] bool SetOpaqueHint(bool) override { return true; }
    void PrepareForPrinting() override {}
    void Save() override;
    void Restore() override;
    void ClipToRect(const QVRectangle& rectangle) override;
    void SetClipToRect(const QVRectangle& rectangle) override;
    QVRectangle GetClip() const override;
    void ResetClip() override {}
    void SetOrigin(int32_t x, int32_t y) override;
    void ClearOrigin() override;
    void SetQuality(uint8_t quality) override;
    void SetFunction(uint32_t ink) override;
    uint32_t GetFunction() const override { return m_state.function; }
    void SetOpacity(uint8_t opacity) override;
    uint8_t GetOpacity() const override { return m_state.opacity; }
    void SetForeground(const QVColor& color) override;
    const QVColor& GetForeground() const { return m_foreground; }
    void SetBackground(const QVColor& color) override;
    const QVColor& GetBackground() const { return m_state.background; }
    void SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count) override;
    void SetFillStyle(uint32_t style, QVPatternRef pattern = nullptr, int32_t origin_x = 0,
                      int32_t origin_y = 0) override;
    void GetFillStyle(uint32_t& r_style, QVPatternRef& r_pattern, int32_t& r_x,
                      int32_t& r_y) const override;
    uint32_t GetFillStyle() const { return m_state.fill_style; }
    QVPatternRef GetFillPattern() const { return m_state.pattern; }
    int32_t GetFillPatternOriginX() const { return m_state.pattern_x; }
    int32_t GetFillPatternOriginY() const { return m_state.pattern_y; }
    void SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) override;
    void GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                           uint32_t& r_join) const override;
    void SetMiterLimit(double limit) override;
    double GetMiterLimit() const override { return m_state.miter_limit; }
    void SetGradientFill(const QVGradientFill* gradient) override;
    // Antialiasing on or off, except where the device transform forces it on.
    void SetAntialias(bool antialias);
    void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void DrawLines(const QVPoint* points, uint32_t count, bool closed) override;
    void DrawSegments(const QVLineSegment* segments, uint32_t count) override;
    // The whole text with its baseline origin at (x, y) in the font, in the foreground colour
    // and without a background box.
    void DrawText(int32_t x, int32_t y, QVStringRef text, const QVFont* font, bool right_to_left);
    void DrawText(float x, int16_t y, QVStringRef text, const QVFont* font, bool image,
                  uint32_t breaking, uint32_t direction);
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
    void DrawPictureData(const uint8_t*, uint32_t, bool, const QVRectangle&,
                         const QVRectangle&) override {}
    void DrawImage(const QVImageDescriptor& image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                   int16_t dx, int16_t dy) override;
    // A link over a rectangle: a printing context makes a link of it; the others only tell
    // the recorder. Drawers hold a QVContext, so this goes through the virtual operation.
    void AddLink(QVStringRef text, const QVRectangle& rectangle) { AddLinkArea(text, rectangle); }
    void AddLinkArea(QVStringRef text, const QVRectangle& area) override;
    [[nodiscard]] bool DrawTheme(uint32_t type, const QVThemePartRecord* part) override;
    [[nodiscard]] bool LockGContext(QVGContextRef& r_context) override;
    void UnlockGContext(QVGContextRef context) override;
    QVGAffineTransform GetDeviceTransform() const override;
    void* TakePrintMask() override { return nullptr; }
    void ClearPrintArea(const QVRectangle*) override {}
    QVColor GetLightGrayColor() const override;
    bool IsAntialiasForced() const { return m_antialias_forced; }

private:
    // What the context records of the drawing; Restore leaves it as it is.
    struct State {
        uint32_t function = kQVInkSrcCopy;
        uint8_t opacity = 255;
        QVColor background = {0, 0, 0};
        uint32_t fill_style = kQVFillStyleSolid;
        uint16_t line_width = 0;
        uint32_t line_style = 0;
        uint32_t line_cap = 1;
        uint32_t line_join = 2;
        double miter_limit = 0;
        // Held with a reference of the state's own.
        QVPatternRef pattern = nullptr;
        int32_t pattern_x = 0;
        int32_t pattern_y = 0;
        float dash_offset = 0;
        float* dashes = nullptr;
        uint32_t dash_count = 0;
    };
    // The foreground follows the library's paint, which Restore brings back.
    struct SavedColor {
        SavedColor* next;
        QVColor foreground;
    };

    void Init();
    // Tells the recorder one formatted line, when there is a recorder.
    void Record(const char* format, ...);
    void RecordGraphics(const char* format, ...);
    // The library calls, each told to the graphics recorder first.
    void GBeginPath();
    void GMoveTo(float x, float y);
    void GLineTo(float x, float y);
    void GCubicTo(float x1, float y1, float x2, float y2, float x, float y);
    void GQuadraticTo(float x1, float y1, float x, float y);
    void GClose();
    void GAddRectangle(const QVGRectangle& rectangle);
    void GStroke();
    void GFill();
    void GDrawRectOfImage(QVGImageRef image, const QVGRectangle& source,
                          const QVGRectangle& destination, int32_t filter);
    void GDrawImage(QVGImageRef image, const QVGRectangle& destination, int32_t filter);
    void GSave();
    void GRestore();
    void GClipToRect(const QVGRectangle& rectangle);
    void GSetClipToRect(const QVGRectangle& rectangle);
    void GTranslate(float x, float y);
    void GScale(float x, float y);
    void GConcat(const QVGAffineTransform& transform);
    void GSetAntialias(bool antialias);
    void GSetDashes(float offset, const float* lengths, uint32_t count);
    void ApplyColor(const QVColor& color);
    // Makes a tiled pattern the fill and stroke paint of the graphics context.
    void ApplyPattern();
    QVGRectangle SnapToDevice(const QVGRectangle& rectangle) const;
    // The rectangle moved in by the inset and never negative.
    QVGRectangle Inset(const QVRectangle& rectangle, double inset) const;
    double StrokeInset(bool inside) const;
    double FillInset(bool inside) const;
    void AddRoundedRect(const QVGRectangle& rectangle, float radius);
    void AddArc(const QVGRectangle& rectangle, uint32_t start, uint32_t angle, bool pie);
    bool AddEnginePath(const QVPath* path);

    QVGContextRef m_context;
    QVContextRecorder m_recorder = nullptr;
    void* m_recorder_data = nullptr;
    QVContextRecorder m_graphics_recorder = nullptr;
    void* m_graphics_recorder_data = nullptr;
    uint32_t m_kind = kQVContextKindOrdinary;
    uint32_t m_depth = 32;
    bool m_antialias_forced = false;
    State m_state;
    QVColor m_foreground = {0, 0, 0};
    SavedColor* m_saved = nullptr;
    // Saves whose colour could not be kept (memory ran out); their restores keep it.
    uint32_t m_unkept_saves = 0;
};

// A context that draws an object into a bitmap.
class QVSnapshotContext : public QVContext {
public:
    explicit QVSnapshotContext(QVGContextRef context) : QVContext(context) {
        SetKind(kQVContextKindSnapshot);
    }
    QVSnapshotContext(uint32_t width, uint32_t height, bool alpha)
        : QVContext(width, height, alpha) {
        SetKind(kQVContextKindSnapshot);
    }
};
