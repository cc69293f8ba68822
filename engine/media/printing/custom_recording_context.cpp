/*
 * Turns the marks of a card into calls on an outside printer back end, in page coordinates.
 * RendersMark says beforehand whether a mark can go as vector or image data; RenderMark then sends
 * it, while the raster fallback pair draws an area into a bitmap and sends that as one image. Each
 * record passed to the back end points into local vectors, locked images or the mark itself, so
 * these must live until the call returns. The first failure sets error_, after which the drawing
 * entry points send nothing more. Images carry identities from one shared table, so the library
 * can recognise a repeated image.
 */
#include "engine/media/printing/custom_recording_context.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "engine/images/pattern.h"
#include "engine/images/shape_path.h"
#include "engine/media/printing/glyph_layout.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/raster.h"

namespace {

// The blend inks form one unbroken run in the same order as the library's modes 0 to 22, so
// subtracting the first gives the mode. Both ends must move together if the ink numbers change.
constexpr uint32_t kInkBlendSrc = 27;
constexpr uint32_t kInkBlendExclusion = 49;

// Relies on the kinds from line to arc being numbered without a gap. A kind added between them
// would be taken for a shape here and also needs a case in ShapePath, whose default answer of
// false makes RenderMark set the error.
bool IsPainted(uint32_t kind) {
    return (kind >= kQVMarkLine && kind <= kQVMarkArc) || kind == kQVMarkPath;
}

// The library's kind of an engine gradient (linear 3 … sqrtxy 9), or 0.
uint32_t GradientKind(const QVGradientFill& gradient) {
    // The low four bits hold the kind, the higher ones flags such as mirror and wrap. Kind 3 gives
    // 1 (linear) and 9 gives 7 (sqrtxy); anything outside 3 to 9 gives 0, which RendersMark
    // refuses.
    uint32_t kind = gradient.kind & 0xF;
    return kind >= 3 && kind <= 9 ? kind - 2 : 0;
}

// The result applies inner first and outer second, so the order of the arguments matters. Scaling
// by 2 as outer over a move by 5 as inner gives tx = 10; the other way round it stays 5.
QVCustomPrinterTransform Multiply(const QVCustomPrinterTransform& outer,
                                  const QVCustomPrinterTransform& inner) {
    return {outer.xx * inner.xx + outer.xy * inner.yx,
            outer.xx * inner.xy + outer.xy * inner.yy,
            outer.yx * inner.xx + outer.yy * inner.yx,
            outer.yx * inner.xy + outer.yy * inner.yy,
            outer.xx * inner.tx + outer.xy * inner.ty + outer.tx,
            outer.yx * inner.tx + outer.yy * inner.ty + outer.ty};
}

// The graphics library keeps its matrix by columns (x' = a·x + c·y + tx), the printer record by
// rows, hence b and c change places.
QVCustomPrinterTransform FromGraphics(const QVGAffineTransform& t) {
    return {t.a, t.c, t.b, t.d, t.tx, t.ty};
}

// The pixels of an image as the library takes them; false when they cannot be read.
bool DescribePixels(QVGImageRef image, uint32_t identity, QVCustomPrinterImage& r_image) {
    QVGRaster raster;
    // Identity 0 is how QVCustomImageIdentities::Of reports that it ran out of memory, so it
    // counts as a failure here.
    if (identity == 0 || !QVGImageGetRaster(image, raster)) return false;
    r_image.kind = QVGImageIsOpaque(image)                 ? kQVCustomPrinterImageOpaque
                   : QVGImageHasPartialTransparency(image) ? kQVCustomPrinterImageAlpha
                                                           : kQVCustomPrinterImageMasked;
    r_image.identity = identity;
    r_image.width = raster.width;
    r_image.height = raster.height;
    // Only the pointer is taken, so the image must stay alive until the back end has returned.
    r_image.data = raster.pixels;
    // The library finds the row distance as data_size / height, so the full stride is counted,
    // padding included.
    r_image.data_size = raster.stride * raster.height;
    return true;
}

// What the paint record needs beside itself: stops, and a pattern's image to give back.
struct PaintStorage {
    // The paint record points at these elements, so the storage must outlive each use of the
    // record.
    std::vector<QVCustomPrinterGradientStop> stops;
    QVPatternRef pattern = nullptr;
    QVGImageRef image = nullptr;
    ~PaintStorage() {
        // The image is set only by the pattern lock in MakePaint, so this gives the lock back on
        // each way out, including when the pixels could not be read.
        if (image != nullptr) QVPatternUnlockImage(pattern, image);
    }
};

// Fills the record from the first source that applies: gradient, then solid colour, then tiled
// pattern. A null paint, another fill style or a tiled style without a pattern leaves the kind at
// none and still succeeds; false means a pattern could not be locked or read.
bool MakePaint(const QVMarkPaint* paint, QVCustomImageIdentities& identities,
               QVCustomPrinterPaint& r_paint, PaintStorage& storage) {
    r_paint = {};
    r_paint.kind = kQVCustomPrinterPaintNone;
    if (paint == nullptr) return true;
    if (paint->gradient != nullptr) {
        const QVGradientFill& g = *paint->gradient;
        r_paint.kind = kQVCustomPrinterPaintGradient;
        r_paint.gradient.kind = GradientKind(g);
        r_paint.gradient.mirror = (g.kind & (1u << 6)) != 0 ? 1 : 0;
        r_paint.gradient.wrap = (g.kind & (1u << 7)) != 0 ? 1 : 0;
        r_paint.gradient.repeat = g.repeat;
        for (uint32_t i = 0; g.ramp != nullptr && i < g.ramp_length; ++i) {
            // The colour word holds alpha in the top byte, then red, green and blue. 0x80FF0000
            // becomes red 1, green 0, blue 0, alpha 128 / 255, about 0.5. Offsets run from 0 to
            // 65535 and become 0 to 1.
            uint32_t c = g.ramp[i].color;
            storage.stops.push_back({((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                     (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0,
                                     g.ramp[i].offset / 65535.0});
        }
        // Taken after the loop, because push_back may move the elements while the list grows.
        r_paint.gradient.stop_count = uint32_t(storage.stops.size());
        r_paint.gradient.stops = storage.stops.data();
        // Sends (0, 0) to the origin, (1, 0) to the primary point and (0, 1) to the secondary one.
        // With origin (10, 20) and primary (110, 20), xx = 100, yx = 0 and tx = 10, so (1, 0)
        // lands on (110, 20).
        r_paint.gradient.transform = {double(g.primary.x - g.origin.x),
                                      double(g.secondary.x - g.origin.x),
                                      double(g.primary.y - g.origin.y),
                                      double(g.secondary.y - g.origin.y),
                                      double(g.origin.x),
                                      double(g.origin.y)};
        return true;
    }
    if (paint->fill_style == kQVFillStyleSolid) {
        r_paint.kind = kQVCustomPrinterPaintSolid;
        r_paint.solid = {paint->color.red / 65535.0, paint->color.green / 65535.0,
                         paint->color.blue / 65535.0};
        return true;
    }
    if (paint->fill_style == kQVFillStyleTiled && paint->pattern != nullptr) {
        QVGAffineTransform transform;
        if (!QVPatternLockImage(paint->pattern, {1, 0, 0, 1, 0, 0}, storage.image, transform))
            return false;
        // Recorded only once the lock has succeeded; the destructor of the storage needs it to
        // unlock the image.
        storage.pattern = paint->pattern;
        r_paint.kind = kQVCustomPrinterPaintPattern;
        if (!DescribePixels(storage.image, identities.Of(storage.image, false),
                            r_paint.pattern.image))
            return false;
        QVCustomPrinterTransform t = FromGraphics(transform);
        // The pattern offset is in card units, so it is added to the translation after the
        // pattern's own transform rather than multiplied in.
        t.tx += paint->pattern_x;
        t.ty += paint->pattern_y;
        r_paint.pattern.transform = t;
    }
    return true;
}

// The engine's UTF-16 text as UTF-8 with, per byte, the cluster of its character.
void ToUtf8(const QVGlyphRun& run, std::string& r_text, std::vector<uint32_t>& r_clusters) {
    // Appends to both outputs and keeps them equal in length, one cluster entry for each byte, as
    // DrawGlyphs expects.
    for (uint32_t i = 0; i < run.character_count; ++i) {
        uint32_t code = run.characters[i];
        // A surrogate pair takes the cluster of its first half, read before the index moves on.
        // Without a cluster table each byte belongs to glyph 0.
        uint32_t cluster = run.clusters != nullptr ? run.clusters[i] : 0;
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < run.character_count &&
            run.characters[i + 1] >= 0xDC00 && run.characters[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which becomes four
            // bytes and so four cluster entries.
            code = 0x10000 + ((code - 0xD800) << 10) + (run.characters[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            // Half a pair on its own has no UTF-8 form, so the replacement character stands in for
            // it.
            code = 0xFFFD;
        }
        size_t before = r_text.size();
        if (code < 0x80) {
            r_text += char(code);
        } else if (code < 0x800) {
            r_text += char(0xC0 | (code >> 6));
            r_text += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            r_text += char(0xE0 | (code >> 12));
            r_text += char(0x80 | ((code >> 6) & 0x3F));
            r_text += char(0x80 | (code & 0x3F));
        } else {
            r_text += char(0xF0 | (code >> 18));
            r_text += char(0x80 | ((code >> 12) & 0x3F));
            r_text += char(0x80 | ((code >> 6) & 0x3F));
            r_text += char(0x80 | (code & 0x3F));
        }
        r_clusters.insert(r_clusters.end(), r_text.size() - before, cluster);
    }
}

// What stays the same for all glyph runs of one text mark, carried through the layout's user_data
// pointer.
struct TextSending {
    QVCustomPrinterBackend* backend;
    QVCustomPrinterPaint paint;
    QVCustomPrinterTransform transform;
    QVCustomPrinterRectangle clip;
};

// Called by the text layout for a run of glyphs. The text and clusters are local, so the back end
// can use them only during the call.
bool SendRun(void* user_data, const QVGlyphRun& run) {
    auto& sending = *static_cast<TextSending*>(user_data);
    std::string text;
    std::vector<uint32_t> clusters;
    ToUtf8(run, text, clusters);
    QVCustomPrinterFont font{run.size, run.font};
    return sending.backend->DrawGlyphs(run.glyphs, run.glyph_count, text.c_str(),
                                       uint32_t(text.size()), clusters.data(), font, sending.paint,
                                       sending.transform, sending.clip);
}

}  // namespace

// Both plain copy and source over become mode 2. For the blend inks the mode is the distance from
// the first, so ink 39 gives 12, multiply. On false r_mode is left untouched, which SendGroup
// relies on.
bool QVCustomPrinterBlendMode(uint32_t ink, uint32_t& r_mode) {
    if (ink == kQVInkSrcCopy || ink == kQVInkBlendSrcOver) {
        r_mode = 2;
        return true;
    }
    if (ink < kInkBlendSrc || ink > kInkBlendExclusion) return false;
    r_mode = ink - kInkBlendSrc;
    return true;
}

// Gives back the reference that Of took for each entry.
QVCustomImageIdentities::~QVCustomImageIdentities() {
    for (const Entry& entry : entries_)
        QVGImageRelease(entry.image);
}

// The same image has separate identities for its encoded bytes and its pixels, since the library
// receives different data for the two. The search is linear over the images met so far.
uint32_t QVCustomImageIdentities::Of(QVGImageRef image, bool encoded) {
    for (const Entry& entry : entries_)
        if (entry.image == image && entry.encoded == encoded) return entry.identity;
    try {
        // The entry is stored before the image is retained and last_ advanced, so running out of
        // memory changes neither. The number stored here equals the one returned below.
        entries_.push_back({image, encoded, last_ + 1});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Holding the image keeps its address from being reused by a new image, which would otherwise
    // be given the old identity.
    QVGImageRetain(image);
    return ++last_;
}

QVCustomRecordingContext::~QVCustomRecordingContext() {
    // Covers a fallback that was begun but never ended.
    if (fallback_ != nullptr) QVGContextRelease(fallback_);
}

// Scales and moves a card rectangle to the page, then cuts it to the page clip. With sx_ = 0.5 and
// ox_ = 36, a left edge of 100 becomes 86. A rectangle wholly beyond the clip comes out with an
// edge pair reversed, not as zeros.
QVCustomPrinterRectangle QVCustomRecordingContext::Map(const QVRectangle& r) const {
    QVCustomPrinterRectangle page{r.x * sx_ + ox_, r.y * sy_ + oy_, (r.x + r.width) * sx_ + ox_,
                                  (r.y + r.height) * sy_ + oy_};
    page.left = std::max(page.left, page_clip_.left);
    page.top = std::max(page.top, page_clip_.top);
    page.right = std::min(page.right, page_clip_.right);
    page.bottom = std::min(page.bottom, page_clip_.bottom);
    return page;
}

bool QVCustomRecordingContext::RendersMark(const QVMark& mark) {
    // After an error there is no use in preparing a raster fallback; RenderMark then does nothing.
    if (error_) return true;
    if (IsPainted(mark.kind)) {
        const QVMarkPaint* paint = mark.paint;
        if (paint != nullptr && paint->gradient != nullptr) {
            // Only the kinds are filled in for the question; the stops and transform stay zero, so
            // the answer concerns the sort of paint, not this one.
            QVCustomPrinterPaint query{};
            query.kind = kQVCustomPrinterPaintGradient;
            query.gradient.kind = GradientKind(*paint->gradient);
            return query.gradient.kind != 0 && backend_.CanPaint(query);
        }
        if (paint != nullptr && paint->fill_style == kQVFillStyleTiled) {
            QVCustomPrinterPaint query{};
            query.kind = kQVCustomPrinterPaintPattern;
            // Asks about partial transparency, the most demanding pixel kind, without locking the
            // pattern to see what it really holds.
            query.pattern.image.kind = kQVCustomPrinterImageAlpha;
            return backend_.CanPaint(query);
        }
        return true;
    }
    switch (mark.kind) {
        case kQVMarkImage: {
            const QVImageDescriptor& descriptor = static_cast<const QVImageMark&>(mark).descriptor;
            // A nine-part image stretches its centre: the raster context draws it so.
            if ((descriptor.flags & kQVImageDescriptorCentre) != 0) return false;
            QVGImageRef image = descriptor.image;
            // Opaque images are taken as supported without asking the back end.
            if (QVGImageIsOpaque(image)) return true;
            QVCustomPrinterImage query{};
            query.kind = QVGImageHasPartialTransparency(image) ? kQVCustomPrinterImageAlpha
                                                               : kQVCustomPrinterImageMasked;
            return backend_.CanDrawImage(query);
        }
        case kQVMarkGroup: {
            const auto& group = static_cast<const QVGroupMark&>(mark);
            uint32_t mode = 0;
            // Effects have no counterpart in the group record, and neither has an ink outside the
            // known blend modes.
            if (group.effects != nullptr || !QVCustomPrinterBlendMode(group.ink, mode))
                return false;
            QVCustomPrinterGroup query{mode, group.opacity / 255.0, {0, 0, 0, 0}};
            return backend_.CanGroup(query);
        }
        case kQVMarkLink:
            return true;
        default:
            return false;
    }
}

// Makes the outline in card coordinates. On true the caller owns the path and must release it, as
// RenderMark does. A stroked mark asks for a different outline than a filled one, so the stroke
// must be known here.
bool QVCustomRecordingContext::ShapePath(const QVMark& mark, QVPath*& r_path) const {
    bool stroked = mark.stroke != nullptr;
    // Insets move the shape in by half the line on each side.
    auto inset = [](QVRectangle r, int16_t by) {
        // An inset of 5 turns x = 10, width = 20 into x = 12, width = 15: the halving rounds down,
        // so the odd unit comes off the far side. The size stops at 0, as a negative one would
        // wrap in the unsigned field.
        r.x = int16_t(r.x + by / 2);
        r.y = int16_t(r.y + by / 2);
        r.width = uint16_t(std::max(0, r.width - by));
        r.height = uint16_t(std::max(0, r.height - by));
        return r;
    };
    switch (mark.kind) {
        case kQVMarkLine: {
            const auto& m = static_cast<const QVLineMark&>(mark);
            return QVPathCreateLine(m.x1, m.y1, m.x2, m.y2, true, r_path);
        }
        case kQVMarkPolygon: {
            const auto& m = static_cast<const QVPolygonMark&>(mark);
            return m.closed ? QVPathCreatePolygon(m.points, m.count, stroked, r_path)
                            : QVPathCreatePolyline(m.points, m.count, true, r_path);
        }
        case kQVMarkRectangle: {
            const auto& m = static_cast<const QVRectangleMark&>(mark);
            QVRectangle r = inset(m.rectangle, m.inset);
            if (!stroked) return QVRectToPath(r, false, r_path);
            // A stroked rectangle one unit high or wide is drawn as a single line instead of an
            // outline folded onto itself. The line ends on the last unit: x = 10, width = 5 runs
            // from 10 to 14.
            if (r.height == 1)
                return QVPathCreateLine(r.x, r.y, int16_t(r.x + r.width - 1), r.y, true, r_path);
            if (r.width == 1)
                return QVPathCreateLine(r.x, r.y, r.x, int16_t(r.y + r.height - 1), true, r_path);
            return QVRectToPath(r, true, r_path);
        }
        case kQVMarkRoundRectangle: {
            const auto& m = static_cast<const QVRoundRectangleMark&>(mark);
            return QVRectToRoundRectPath(inset(m.rectangle, m.inset), m.radius / 2, stroked,
                                         r_path);
        }
        case kQVMarkArc: {
            const auto& m = static_cast<const QVArcMark&>(mark);
            QVRectangle r = inset(m.rectangle, m.inset);
            // The lowest flag bit chooses the segment path over the plain arc.
            return (m.flags & 1) != 0 ? QVRectToSegmentPath(r, m.start, m.angle, stroked, r_path)
                                      : QVRectToArcPath(r, m.start, m.angle, stroked, r_path);
        }
        case kQVMarkPath: {
            const auto& m = static_cast<const QVPathMark&>(mark);
            return QVPathCreateFromLists(m.commands, m.command_count, m.points, m.point_count,
                                         r_path);
        }
        default:
            return false;
    }
}

// Builds the path, paint and stroke records and makes one back end call. The path stays the
// caller's. Running into an unknown command or an unreadable paint sets the error before anything
// is sent.
void QVCustomRecordingContext::SendPath(const QVMark& mark, const QVPath& path, bool even_odd) {
    uint32_t command_count = 0, point_count = 0;
    path.GetLengths(command_count, point_count);
    std::vector<int32_t> commands;
    std::vector<QVCustomPrinterPoint> points;
    for (uint32_t i = 0; i < point_count; ++i)
        points.push_back({path.coordinates[2 * i] / 256.0, path.coordinates[2 * i + 1] / 256.0});
    for (uint32_t i = 0; i < command_count; ++i) {
        // Indexed by the engine's path command, whose numbering differs from the library's: close
        // is last here but 1 there. The bound check below must come before the lookup.
        static constexpr int32_t kCommands[] = {
            kQVCustomPrinterPathEnd,         kQVCustomPrinterPathMoveTo,
            kQVCustomPrinterPathLineTo,      kQVCustomPrinterPathCubicTo,
            kQVCustomPrinterPathQuadraticTo, kQVCustomPrinterPathClose};
        uint8_t command = path.commands[i];
        if (command > kQVPathClose) {
            error_ = true;
            return;
        }
        commands.push_back(kCommands[command]);
        if (command == kQVPathEnd) break;
    }
    // The record carries no command count, so the end command is the only thing that stops the
    // library's reading; it is added when the path lacks one.
    if (commands.empty() || commands.back() != kQVCustomPrinterPathEnd)
        commands.push_back(kQVCustomPrinterPathEnd);
    QVCustomPrinterPath record{commands.data(), points.data()};
    QVCustomPrinterPaint paint;
    PaintStorage storage;
    if (!MakePaint(mark.paint, identities_, paint, storage)) {
        error_ = true;
        return;
    }
    QVCustomPrinterRectangle clip = Map(mark.clip);
    if (mark.stroke == nullptr) {
        Check(backend_.FillPath(record, even_odd, paint, CardToPage(), clip));
        return;
    }
    const QVMarkStroke& s = *mark.stroke;
    QVCustomPrinterStroke stroke{};
    // Width 0 is drawn as a line one unit wide, with butt caps, mitred joins and a miter limit of
    // 10 whatever the stroke says.
    stroke.width = s.width == 0 ? 1.0 : double(s.width);
    stroke.cap = s.width == 0 ? kQVCustomPrinterCapButt
                 : s.cap == 1 ? kQVCustomPrinterCapButt
                 : s.cap == 2 ? kQVCustomPrinterCapRound
                              : kQVCustomPrinterCapSquare;
    stroke.join = s.width == 0  ? kQVCustomPrinterJoinMiter
                  : s.join == 2 ? kQVCustomPrinterJoinBevel
                  : s.join == 0 ? kQVCustomPrinterJoinRound
                                : kQVCustomPrinterJoinMiter;
    // Copied because the record takes doubles; the copy must last until StrokePath returns.
    std::vector<double> dashes(s.dashes != nullptr ? s.dashes : nullptr,
                               s.dashes != nullptr ? s.dashes + s.dash_count : nullptr);
    stroke.dash_count = uint32_t(dashes.size());
    stroke.dash_offset = s.dash_offset;
    stroke.dashes = dashes.empty() ? nullptr : dashes.data();
    stroke.miter_limit = s.width == 0 ? 10.0 : s.miter_limit;
    Check(backend_.StrokePath(record, stroke, paint, CardToPage(), clip));
}

void QVCustomRecordingContext::SendText(const QVTextMark& mark) {
    // The transform puts the run's origin at the mark's position on the page and scales the glyph
    // offsets about it. With x = 100, sx_ = 0.5 and ox_ = 36, the origin lies at 86.
    TextSending sending{
        &backend_, {}, {sx_, 0, 0, sy_, mark.x * sx_ + ox_, mark.y * sy_ + oy_}, Map(mark.clip)};
    sending.paint.kind = kQVCustomPrinterPaintSolid;
    // Text goes out in one solid colour; a gradient or pattern in its paint is not looked at.
    QVColor color = mark.paint != nullptr ? mark.paint->color : GetBlackColor();
    sending.paint.solid = {color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0};
    Check(QVTextLayoutGlyphRuns(mark.characters, mark.length, mark.font, SendRun, &sending));
}

void QVCustomRecordingContext::SendImage(const QVImageMark& mark) {
    const QVImageDescriptor& d = mark.descriptor;
    QVCustomPrinterImage image{};
    // The encoded bytes when the library takes them, else the pixels.
    static constexpr uint32_t kEncoded[] = {0, kQVCustomPrinterImagePng, kQVCustomPrinterImageGif,
                                            kQVCustomPrinterImageJpeg};
    bool encoded = false;
    if (d.data_kind >= 1 && d.data_kind <= 3 && d.data != nullptr && d.data_length > 0) {
        QVCustomPrinterImage query{};
        query.kind = kEncoded[d.data_kind];
        if (backend_.CanDrawImage(query)) {
            image = {query.kind,
                     identities_.Of(d.image, true),
                     QVGImageGetWidth(d.image),
                     QVGImageGetHeight(d.image),
                     d.data,
                     d.data_length};
            // If no identity could be had for the encoded bytes, the pixel way below is tried, and
            // it replaces the whole record.
            encoded = image.identity != 0;
        }
    }
    if (!encoded && !DescribePixels(d.image, identities_.Of(d.image, false), image)) {
        error_ = true;
        return;
    }
    // Image pixels to card: its own scale and transform about its corner, then to the corner.
    double x0 = double(mark.dx - mark.sx), y0 = double(mark.dy - mark.sy);
    // A scale of 0 means none was given and counts as 1, which also avoids dividing by zero.
    double xs = d.x_scale == 0 ? 1 : d.x_scale, ys = d.y_scale == 0 ? 1 : d.y_scale;
    QVCustomPrinterTransform transform{1 / xs, 0, 0, 1 / ys, 0, 0};
    if ((d.flags & kQVImageDescriptorTransform) != 0)
        transform = Multiply(FromGraphics(d.transform), transform);
    // The corner is set so that source point (sx, sy) falls on (dx, dy). With dx = 100, sx = 20
    // and an x scale of 2, the corner is at 80 and pixel 40 lands at 40 / 2 + 80 = 100. The mark's
    // clip cuts off what lies outside the part shown.
    transform = Multiply({1, 0, 0, 1, x0, y0}, transform);
    transform = Multiply(CardToPage(), transform);
    Check(backend_.DrawImage(image, transform, Map(mark.clip)));
}

void QVCustomRecordingContext::SendGroup(const QVGroupMark& mark) {
    // Starts as source over, because an ink with no mode leaves the value alone.
    uint32_t mode = 2;
    (void)QVCustomPrinterBlendMode(mark.ink, mode);
    // Full opacity with source over needs no compositing of its own, so the contents go straight
    // to the page without a back end group.
    if (mark.opacity == 255 && mode == 2) {
        ReplayGroup(mark);
        return;
    }
    QVCustomPrinterGroup group{mode, mark.opacity / 255.0, Map(mark.clip)};
    Check(backend_.BeginGroup(group));
    // A group that failed to begin must be neither filled nor ended.
    if (error_) return;
    ReplayGroup(mark);
    Check(backend_.EndGroup());
}

void QVCustomRecordingContext::RenderMark(const QVMark& mark) {
    if (error_) return;
    if (mark.kind == kQVMarkText) {
        SendText(static_cast<const QVTextMark&>(mark));
        return;
    }
    if (IsPainted(mark.kind)) {
        QVPath* path = nullptr;
        if (!ShapePath(mark, path)) {
            error_ = true;
            return;
        }
        bool even_odd = mark.kind == kQVMarkPath && static_cast<const QVPathMark&>(mark).even_odd;
        SendPath(mark, *path, even_odd);
        // Reached whether or not SendPath met an error, so the path is not leaked.
        QVPathRelease(path);
        return;
    }
    switch (mark.kind) {
        case kQVMarkImage:
            SendImage(static_cast<const QVImageMark&>(mark));
            break;
        case kQVMarkGroup:
            SendGroup(static_cast<const QVGroupMark&>(mark));
            break;
        case kQVMarkLink: {
            const auto& link = static_cast<const QVLinkMark&>(mark);
            Check(backend_.MakeLink(Map(link.area), link.target, 0));
            break;
        }
        default:
            break;
    }
    // Picks up an error the back end noted without answering false, after an image, group or link.
    if (!error_ && backend_.GetError() != nullptr) error_ = true;
}

// Opens a bitmap for the area, fallback_factor_ pixels to the card unit. The context stays owned
// here and is released by EndRasterFallback, so the caller only draws into it. On false r_context
// is null.
bool QVCustomRecordingContext::BeginRasterFallback(const QVRectangle& area,
                                                   QVGContextRef& r_context) {
    r_context = nullptr;
    if (error_) return false;
    if (fallback_ != nullptr) QVGContextRelease(fallback_);
    fallback_ = nullptr;
    if (!QVGContextCreate(area.width * fallback_factor_, area.height * fallback_factor_, true,
                          fallback_)) {
        fallback_ = nullptr;
        error_ = true;
        return false;
    }
    // The scale comes first so that the move is in card units, and marks can then be drawn at
    // their card positions. With a factor of 4 and area.x = 50, card x = 60 falls on pixel 40.
    QVGContextScaleCTM(fallback_, float(fallback_factor_), float(fallback_factor_));
    QVGContextTranslateCTM(fallback_, -float(area.x), -float(area.y));
    fallback_area_ = area;
    r_context = fallback_;
    return true;
}

// Does nothing without an open fallback. The picture is taken before the context is released, and
// the context goes even when making the picture fails.
void QVCustomRecordingContext::EndRasterFallback(void*) {
    if (fallback_ == nullptr) return;
    QVGImageRef image = nullptr;
    bool made = QVGContextCreateImage(fallback_, image);
    QVGContextRelease(fallback_);
    fallback_ = nullptr;
    if (!made) {
        error_ = true;
        return;
    }
    QVCustomPrinterImage record{};
    // The image is released at the end of this method, so it gets a number of its own instead of
    // an entry in the table, which would hold the bitmap for as long as the table lives.
    if (!error_ && DescribePixels(image, identities_.Fresh(), record)) {
        double f = fallback_factor_;
        // Undoes the enlargement and moves the bitmap to its area on the page. With f = 4, sx_ =
        // 0.5, area x = 50 and ox_ = 36, pixel 40 lands at 40 · 0.125 + 61 = 66, the same place as
        // card x = 60.
        QVCustomPrinterTransform transform{
            sx_ / f, 0, 0, sy_ / f, fallback_area_.x * sx_ + ox_, fallback_area_.y * sy_ + oy_};
        Check(backend_.DrawImage(record, transform, Map(fallback_area_)));
    } else {
        error_ = true;
    }
    QVGImageRelease(image);
}
