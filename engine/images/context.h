// The control drawing context: what cards and controls draw through. It wraps a graphics
// context, keeps the ink, opacity and colour the drawing set, and can tell a recorder each call
// with its arguments, one line a call, so that a drawing can be checked without pixels.
#pragma once

#include <cstdint>

#include "engine/images/bitmap_effects.h"
#include "engine/images/pattern_cache.h"
#include "engine/platform/geometry.h"
#include "graphics/context.h"

// The engine's font records belong to the object model, which draws text for the contexts.
struct QVFont;
typedef void (*QVContextTextDrawer)(QVGContextRef context, float x, float y, QVStringRef text,
                                    const QVFont* font, bool right_to_left);
extern "C" {
extern QVContextTextDrawer gQVContextTextDrawer;
}

// Kinds of drawing contexts.
enum : uint32_t {
    kQVContextKindOrdinary = 0,
    kQVContextKindSnapshot = 1,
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
    // Nothing to fill with: an unresolved pattern.
    kQVFillStyleNone = 2,
};

// Receives one line for each call, such as "FillRect 0,0,10,10".
typedef void (*QVContextRecorder)(void* user_data, const char* line);

class QVContext {
public:
    // Takes a reference to the graphics context; none draws nowhere.
    explicit QVContext(QVGContextRef context);
    // Draws nowhere and tells the recorder every call.
    QVContext(QVContextRecorder recorder, void* user_data);
    ~QVContext();
    QVContext(const QVContext&) = delete;
    QVContext& operator=(const QVContext&) = delete;

    QVGContextRef GetGraphicsContext() const { return m_context; }
    void SetRecorder(QVContextRecorder recorder, void* user_data) {
        m_recorder = recorder;
        m_recorder_data = user_data;
    }
    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    // 32 for every context the engine draws into; a recording context may stand for another.
    uint32_t GetDepth() const { return m_depth; }
    void SetDepth(uint32_t depth) { m_depth = depth; }

    // Saves and restores the clip, the origin, the ink, the opacity, the colour and the lines.
    void Save();
    void Restore();
    // A layer on the graphics context: a real one only when forced or when the opacity or the
    // blend asks for one; with effects, one covering the shape grown by them. Always paired with
    // End.
    void Begin(bool force);
    [[nodiscard]] bool BeginWithEffects(const QVBitmapEffects& effects, const QVRectangle& shape);
    void End();
    void SetFunction(uint32_t ink);
    uint32_t GetFunction() const { return m_state.function; }
    // 0 to 255: the graphics context draws at opacity / 255.
    void SetOpacity(uint8_t opacity);
    uint8_t GetOpacity() const { return m_state.opacity; }
    void SetForeground(const QVColor& color);
    const QVColor& GetForeground() const { return m_state.foreground; }
    // A tiled style fills with the pattern placed at the origin.
    void SetFillStyle(uint32_t style, QVPatternRef pattern = nullptr, int32_t origin_x = 0,
                      int32_t origin_y = 0);
    uint32_t GetFillStyle() const { return m_state.fill_style; }
    QVPatternRef GetFillPattern() const { return m_state.pattern; }
    int32_t GetFillPatternOriginX() const { return m_state.pattern_x; }
    int32_t GetFillPatternOriginY() const { return m_state.pattern_y; }
    // Width in pixels; style, cap and join as the line properties number them.
    void SetLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join);
    void GetLineAttributes(uint16_t& r_width, uint32_t& r_style, uint32_t& r_cap,
                           uint32_t& r_join) const;
    float GetMiterLimit() const { return m_state.miter_limit; }
    void SetMiterLimit(float limit);
    // No lengths draw solid lines.
    void SetDashes(uint16_t offset, const uint8_t* lengths, uint32_t count);
    // Narrows the clip to the rectangle, or replaces it.
    void ClipToRect(const QVRectangle& rectangle);
    void SetClipToRect(const QVRectangle& rectangle);
    // What is drawn at (0, 0) lands at (x, y).
    void SetOrigin(int32_t x, int32_t y);
    // The outline at the line width; inset keeps it inside the rectangle.
    void DrawRect(const QVRectangle& rectangle, bool inset);
    void FillRect(const QVRectangle& rectangle);
    void FillPolygon(const QVPoint* points, uint32_t count);
    // The arc of the ellipse inscribed in the rectangle from the start angle through the angle
    // (degrees, counter-clockwise from three o'clock), filled as a pie.
    void FillArc(const QVRectangle& rectangle, uint16_t start, uint16_t angle);
    void SetAntialias(bool antialias);
    // The lines through the points, back to the first when closed.
    void DrawLines(const QVPoint* points, uint32_t count, bool closed);
    // The whole text with its baseline origin at (x, y) in the font, in the foreground colour
    // and without a background box.
    void DrawText(int32_t x, int32_t y, QVStringRef text, const QVFont* font, bool right_to_left);
    // A link over a rectangle: a printing context makes a link of it; the others only tell
    // the recorder.
    void AddLink(QVStringRef text, const QVRectangle& rectangle);
    // The display's colours.
    static QVColor GetBlackColor() { return {0, 0, 0}; }
    static QVColor GetWhiteColor() { return {0xFFFF, 0xFFFF, 0xFFFF}; }
    static QVColor GetGrayColor() { return {0x8080, 0x8080, 0x8080}; }

private:
    struct State {
        uint32_t function = 0;
        uint8_t opacity = 255;
        QVColor foreground = {0, 0, 0};
        uint32_t fill_style = kQVFillStyleSolid;
        uint16_t line_width = 0;
        uint32_t line_style = 0;
        uint32_t line_cap = 0;
        uint32_t line_join = 0;
        float miter_limit = 10.0f;
        // Held with a reference of the state's own.
        QVPatternRef pattern = nullptr;
        int32_t pattern_x = 0;
        int32_t pattern_y = 0;
    };
    struct SavedState {
        SavedState* next;
        State state;
    };

    // Tells the recorder one formatted line, when there is a recorder.
    void Record(const char* format, ...);
    void ApplyColor();
    // Makes a tiled pattern the fill and stroke paint of the graphics context.
    void ApplyPattern();

    QVGContextRef m_context;
    QVContextRecorder m_recorder = nullptr;
    void* m_recorder_data = nullptr;
    uint32_t m_kind = kQVContextKindOrdinary;
    uint32_t m_depth = 32;
    State m_state;
    SavedState* m_saved = nullptr;
    // Saves whose state could not be kept (memory ran out); their restores change nothing.
    uint32_t m_unkept_saves = 0;
};
