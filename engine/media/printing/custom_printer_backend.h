// The operations and records shared by the engine and an outside printer library (the "pdf"
// one). Both sides are built by the same compiler, so the virtual table and the record layouts
// agree: little-endian, natural alignment, 8-byte pointers. It includes nothing of the engine,
// so the library can build against it alone. The caller owns every record it passes.
#pragma once

#include <cstddef>
#include <cstdint>

struct QVCustomPrinterDocument {
    const char* title;
    const char* output_file;  // UTF-8, or null
    uint32_t option_count;
    const char* const* option_keys;
    const char* const* option_values;
};

// Width and height in points, swapped for the landscape orientations.
struct QVCustomPrinterPage {
    double width, height, scale;
};

struct QVCustomPrinterPoint {
    double x, y;
};

struct QVCustomPrinterRectangle {
    double left, top, right, bottom;
};

// x' = xx·x + xy·y + tx, y' = yx·x + yy·y + ty.
struct QVCustomPrinterTransform {
    double xx, xy, yx, yy, tx, ty;
};

enum : int32_t {
    kQVCustomPrinterPathEnd = 0,
    kQVCustomPrinterPathClose = 1,
    kQVCustomPrinterPathMoveTo = 2,
    kQVCustomPrinterPathLineTo = 3,
    kQVCustomPrinterPathCubicTo = 4,
    kQVCustomPrinterPathQuadraticTo = 5,
};

// The commands end with kQVCustomPrinterPathEnd; move and line take one point, quadratic two,
// cubic three, close none.
struct QVCustomPrinterPath {
    const int32_t* commands;
    const QVCustomPrinterPoint* points;
};

enum : uint32_t {
    kQVCustomPrinterImageOpaque = 1,
    kQVCustomPrinterImageMasked = 2,  // alpha only on or off
    kQVCustomPrinterImageAlpha = 3,
    kQVCustomPrinterImageGif = 4,
    kQVCustomPrinterImageJpeg = 5,
    kQVCustomPrinterImagePng = 6,
};

// Pixels are the graphics library's premultiplied 32-bit words, rows data_size / height bytes
// apart; the other kinds carry the encoded bytes.
struct QVCustomPrinterImage {
    uint32_t kind;
    uint32_t identity;  // the same for the same image within a document
    uint32_t width, height;
    const void* data;
    uint32_t data_size;
};

enum : uint32_t {
    kQVCustomPrinterPaintNone = 0,
    kQVCustomPrinterPaintSolid = 1,
    kQVCustomPrinterPaintPattern = 2,
    kQVCustomPrinterPaintGradient = 3,
};

enum : uint32_t {
    kQVCustomPrinterGradientLinear = 1,
    kQVCustomPrinterGradientRadial = 2,
    kQVCustomPrinterGradientConical = 3,
    kQVCustomPrinterGradientDiamond = 4,
    kQVCustomPrinterGradientSpiral = 5,
    kQVCustomPrinterGradientXY = 6,
    kQVCustomPrinterGradientSqrtXY = 7,
};

struct QVCustomPrinterGradientStop {
    double red, green, blue, alpha, offset;  // 0 to 1
};

struct QVCustomPrinterPaint {
    struct Solid {
        double red, green, blue;  // 0 to 1
    };
    struct Pattern {
        QVCustomPrinterImage image;
        QVCustomPrinterTransform transform;  // pattern space to card space
    };
    // Gradient space: the ramp runs from (0, 0) to (1, 0); a radial one has radius 1.
    struct Gradient {
        uint32_t kind;
        uint8_t mirror, wrap;
        uint32_t repeat;
        uint32_t stop_count;
        const QVCustomPrinterGradientStop* stops;
        QVCustomPrinterTransform transform;  // gradient space to card space
    };

    uint32_t kind;
    union {
        Solid solid;
        Pattern pattern;
        Gradient gradient;
    };
};

enum : uint32_t {
    kQVCustomPrinterCapButt = 0,
    kQVCustomPrinterCapRound = 1,
    kQVCustomPrinterCapSquare = 2,
    kQVCustomPrinterJoinBevel = 0,
    kQVCustomPrinterJoinRound = 1,
    kQVCustomPrinterJoinMiter = 2,
};

struct QVCustomPrinterStroke {
    double width;
    uint32_t cap, join;
    uint32_t dash_count;
    double dash_offset;
    const double* dashes;  // null without dashes
    double miter_limit;
};

// Blend modes: 0 source, 1 destination, 2 source over, 3 destination over, 4 source in,
// 5 destination in, 6 source out, 7 destination out, 8 source atop, 9 destination atop, 10 xor,
// 11 plus, 12 multiply, 13 screen, 14 overlay, 15 darken, 16 lighten, 17 dodge, 18 burn,
// 19 hard light, 20 soft light, 21 difference, 22 exclusion.
struct QVCustomPrinterGroup {
    uint32_t blend_mode;
    double opacity;  // 0 to 1
    QVCustomPrinterRectangle region;
};

struct QVCustomPrinterFont {
    double size;   // points
    void* handle;  // the platform font the glyphs come from, made at 256 units per em
};

// Points from the run's origin.
struct QVCustomPrinterGlyph {
    uint32_t index;
    double x, y;
};

static_assert(sizeof(void*) == 8, "the library's records carry 8-byte pointers");
static_assert(offsetof(QVCustomPrinterDocument, option_values) == 32);
static_assert(sizeof(QVCustomPrinterImage) == 32 && offsetof(QVCustomPrinterImage, data) == 16);
static_assert(offsetof(QVCustomPrinterPaint, solid) == 8);
static_assert(offsetof(QVCustomPrinterPaint::Pattern, transform) == 32);
static_assert(offsetof(QVCustomPrinterPaint::Gradient, wrap) == 5);
static_assert(offsetof(QVCustomPrinterPaint::Gradient, repeat) == 8);
static_assert(offsetof(QVCustomPrinterPaint::Gradient, stops) == 16);
static_assert(offsetof(QVCustomPrinterPaint::Gradient, transform) == 24);
static_assert(offsetof(QVCustomPrinterStroke, dash_offset) == 24);
static_assert(offsetof(QVCustomPrinterStroke, miter_limit) == 40);
static_assert(offsetof(QVCustomPrinterGroup, region) == 16);
static_assert(offsetof(QVCustomPrinterGlyph, x) == 8);

// The library's printer object; a true answer means success (or yes).
class QVCustomPrinterBackend {
public:
    virtual void Destroy() = 0;
    virtual bool CanPaint(const QVCustomPrinterPaint& paint) = 0;
    virtual bool CanDrawImage(const QVCustomPrinterImage& image) = 0;
    virtual bool CanGroup(const QVCustomPrinterGroup& group) = 0;
    // Null while no error occurred.
    virtual const char* GetError() = 0;
    virtual bool BeginDocument(const QVCustomPrinterDocument& document) = 0;
    virtual void AbandonDocument() = 0;
    virtual bool EndDocument() = 0;
    virtual bool BeginPage(const QVCustomPrinterPage& page) = 0;
    virtual bool EndPage() = 0;
    virtual bool BeginGroup(const QVCustomPrinterGroup& group) = 0;
    virtual bool EndGroup() = 0;
    virtual bool FillPath(const QVCustomPrinterPath& path, bool even_odd,
                          const QVCustomPrinterPaint& paint,
                          const QVCustomPrinterTransform& transform,
                          const QVCustomPrinterRectangle& clip) = 0;
    virtual bool StrokePath(const QVCustomPrinterPath& path, const QVCustomPrinterStroke& stroke,
                            const QVCustomPrinterPaint& paint,
                            const QVCustomPrinterTransform& transform,
                            const QVCustomPrinterRectangle& clip) = 0;
    virtual bool DrawImage(const QVCustomPrinterImage& image,
                           const QVCustomPrinterTransform& transform,
                           const QVCustomPrinterRectangle& clip) = 0;
    // clusters: one entry per byte of the text, the index of its cluster's first glyph.
    virtual bool DrawGlyphs(const QVCustomPrinterGlyph* glyphs, uint32_t glyph_count,
                            const char* text, uint32_t text_length, const uint32_t* clusters,
                            const QVCustomPrinterFont& font, const QVCustomPrinterPaint& paint,
                            const QVCustomPrinterTransform& transform,
                            const QVCustomPrinterRectangle& clip) = 0;
    virtual bool MakeAnchor(const QVCustomPrinterPoint& point, const char* name) = 0;
    // kind 0 none given, 1 anchor, 2 url.
    virtual bool MakeLink(const QVCustomPrinterRectangle& area, const char* target,
                          uint32_t kind) = 0;
    virtual bool MakeBookmark(const QVCustomPrinterPoint& point, const char* title, uint32_t depth,
                              uint8_t closed) = 0;

protected:
    // Only Destroy ends a back end: the library frees what it made.
    ~QVCustomPrinterBackend() = default;
};

// The library's one entry point.
using QVCustomPrinterCreateFunction = QVCustomPrinterBackend* (*)();
