// The compiled-drawing player: operands are read in place from the caller's bytes, each read
// bounded by its array, and an instruction acts only once all of its operands were read.
#include "graphics/drawing.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

uint32_t Word(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float Float(const uint8_t* at) {
    return std::bit_cast<float>(Word(at));
}

// Counts past this stand for "more than any array can hold": a long run of continuation bytes
// saturates here instead of wrapping.
constexpr uint64_t kCountLimit = uint64_t(1) << 40;

// Operands held on the stack up to this many; longer dash lists and ramps, rare, take the heap.
constexpr uint32_t kInlineScalars = 64;

enum : uint8_t { kSegmentNone = 0, kSegmentCubic = 5, kSegmentQuadratic = 7 };

// A paint operand as read, acted on only once complete.
struct PaintOperand {
    uint8_t kind = 0;
    float color[4] = {};
    QVGGradientSpread spread = 0;
    QVGAffineTransform transform{};
    uint32_t ramp_at = 0;  // scalar index of the stops' colours
    uint32_t stops = 0;
    QVGPoint focus{};
    float focal_radius = 0;
};

class Player {
public:
    Player(QVGContextRef context, const QVGDrawingHeader& header, QVGPaintRef default_paint)
        : m_context(context), m_header(header), m_default_paint(default_paint) {}

    QVGDrawingStatus Run() {
        while (m_status == kQVGDrawingStatusNone) {
            uint8_t opcode = 0;
            if (!Byte(opcode)) break;
            if (opcode == 0) break;
            Step(opcode);
        }
        return m_status;
    }

private:
    bool Fail(QVGDrawingStatus status) {
        if (m_status == kQVGDrawingStatusNone) m_status = status;
        return false;
    }

    bool Byte(uint8_t& r_byte) {
        if (m_opcode_at >= m_header.opcode_count) return Fail(kQVGDrawingStatusNoOpcodeLeft);
        r_byte = m_header.opcodes[m_opcode_at++];
        return true;
    }

    bool Scalar(float& r_scalar) {
        if (m_scalar_at >= m_header.scalar_count) return Fail(kQVGDrawingStatusNoScalarLeft);
        r_scalar = Float(m_header.scalars + size_t(m_scalar_at++) * 4);
        return true;
    }

    template <size_t kCount>
    bool Scalars(float (&r_scalars)[kCount]) {
        for (float& scalar : r_scalars)
            if (!Scalar(scalar)) return false;
        return true;
    }

    bool Point(QVGPoint& r_point) { return Scalar(r_point.x) && Scalar(r_point.y); }

    // Eight bits a byte, the low seven kept, bit 6 both value and continuation mark. The
    // parity of the whole is the last byte's, kept apart from the saturated value.
    bool Count(uint64_t& r_count, bool& r_odd) {
        uint64_t count = 0;
        uint8_t byte = 0;
        do {
            if (!Byte(byte)) return false;
            count = count >= kCountLimit ? kCountLimit : count << 8 | (byte & 0x7F);
        } while ((byte & 0x40) != 0);
        r_count = count;
        r_odd = (byte & 1) != 0;
        return true;
    }

    // Skips n scalars that the instruction reads later in place, when they are all there.
    bool Reserve(uint64_t count, uint32_t& r_at) {
        if (count > m_header.scalar_count - m_scalar_at) return Fail(kQVGDrawingStatusNoScalarLeft);
        r_at = m_scalar_at;
        m_scalar_at += uint32_t(count);
        return true;
    }

    float ScalarAt(uint32_t index) const { return Float(m_header.scalars + size_t(index) * 4); }

    bool Transform(QVGAffineTransform& r_transform) {
        uint8_t kind = 0;
        if (!Byte(kind)) return false;
        if (kind == 0) {
            r_transform = QVGAffineTransformMakeIdentity();
            return true;
        }
        if (kind != 1) return Fail(kQVGDrawingStatusUnknownTransformKind);
        float t[6];
        if (!Scalars(t)) return false;
        r_transform = {t[0], t[1], t[2], t[3], t[4], t[5]};
        return true;
    }

    bool Paint(PaintOperand& r_paint) {
        if (!Byte(r_paint.kind)) return false;
        switch (r_paint.kind) {
            case 0:
            case 5:
                return true;
            case 1:
                return Scalars(r_paint.color);
            case 2:
            case 3:
            case 4: {
                uint8_t spread = 0;
                if (!Byte(spread)) return false;
                if (spread > 2) return Fail(kQVGDrawingStatusBadSpread);
                r_paint.spread = spread;
                if (!Transform(r_paint.transform)) return false;
                uint64_t stops = 0;
                bool odd = false;
                if (!Count(stops, odd)) return false;
                // Four colour scalars and an offset a stop, in 64 bits: no product wraps.
                if (!Reserve(stops >= kCountLimit ? kCountLimit : stops * 5, r_paint.ramp_at))
                    return false;
                r_paint.stops = uint32_t(stops);
                if (r_paint.kind == 4) return Point(r_paint.focus) && Scalar(r_paint.focal_radius);
                return true;
            }
            default:
                return Fail(kQVGDrawingStatusUnknownPaintKind);
        }
    }

    // The gradient of a complete paint operand, or none when the paint layer could not make it.
    QVGPaintRef MakeGradient(const PaintOperand& paint) const {
        float inline_scalars[kInlineScalars];
        std::vector<float> heap_scalars;
        float* scalars = inline_scalars;
        size_t needed = size_t(paint.stops) * 5;
        if (needed > kInlineScalars) {
            heap_scalars.resize(needed);
            scalars = heap_scalars.data();
        }
        for (size_t i = 0; i < needed; ++i)
            scalars[i] = ScalarAt(paint.ramp_at + uint32_t(i));
        float* colors = scalars;
        float* offsets = scalars + size_t(paint.stops) * 4;
        QVGGradientRampRef ramp = nullptr;
        if (!QVGGradientRampCreateWithFloatColors(offsets, colors, paint.stops, ramp))
            return nullptr;
        QVGPaintRef gradient = nullptr;
        bool made = false;
        switch (paint.kind) {
            case 2:
                made = QVGLinearGradientPaintCreate({0, 0}, {1, 0}, ramp, paint.spread,
                                                    paint.transform, gradient);
                break;
            case 3:
                made = QVGRadialGradientPaintCreate({0, 0}, 1, ramp, paint.spread, paint.transform,
                                                    gradient);
                break;
            default:
                // From the focal circle (offset 0) out to the unit circle (offset 1).
                made = QVGConicalGradientPaintCreate(paint.focus, paint.focal_radius, {0, 0}, 1,
                                                     ramp, paint.spread, paint.transform, gradient);
                break;
        }
        ramp->Release();
        return made ? gradient : nullptr;
    }

    void ApplyPaint(const PaintOperand& paint, bool fill) {
        switch (paint.kind) {
            case 0:
                fill ? QVGContextSetFillNone(m_context) : QVGContextSetStrokeNone(m_context);
                return;
            case 1:
                if (fill)
                    QVGContextSetFillRGBAColor(m_context, paint.color[0], paint.color[1],
                                               paint.color[2], paint.color[3]);
                else
                    QVGContextSetStrokeRGBAColor(m_context, paint.color[0], paint.color[1],
                                                 paint.color[2], paint.color[3]);
                return;
            case 5:
                if (m_default_paint == nullptr)
                    fill ? QVGContextSetFillNone(m_context) : QVGContextSetStrokeNone(m_context);
                else if (fill)
                    QVGContextSetFillPaint(m_context, m_default_paint);
                else
                    QVGContextSetStrokePaint(m_context, m_default_paint);
                return;
            default: {
                QVGPaintRef gradient = MakeGradient(paint);
                if (gradient == nullptr) return;
                fill ? QVGContextSetFillPaint(m_context, gradient)
                     : QVGContextSetStrokePaint(m_context, gradient);
                QVGPaintRelease(gradient);
                return;
            }
        }
    }

    // A byte operand that names one of limit + 1 codes.
    bool Code(uint8_t limit, QVGDrawingStatus fault, int32_t& r_code) {
        uint8_t byte = 0;
        if (!Byte(byte)) return false;
        if (byte > limit) return Fail(fault);
        r_code = byte;
        return true;
    }

    // A point list's count and where its scalars begin.
    bool PointList(uint32_t& r_at, uint32_t& r_points) {
        uint64_t count = 0;
        bool odd = false;
        if (!Count(count, odd)) return false;
        if (odd) return Fail(kQVGDrawingStatusOddPointCount);
        if (!Reserve(count, r_at)) return false;
        r_points = uint32_t(count / 2);
        return true;
    }

    // Through move and line: the polyline the context would add, without a copy of the points.
    void AddPoints(uint32_t at, uint32_t points, bool closed) {
        if (points == 0) return;
        QVGContextMoveTo(m_context, {ScalarAt(at), ScalarAt(at + 1)});
        for (uint32_t i = 1; i < points; ++i)
            QVGContextLineTo(m_context, {ScalarAt(at + 2 * i), ScalarAt(at + 2 * i + 1)});
        if (closed) QVGContextCloseSubpath(m_context);
    }

    void Step(uint8_t opcode) {
        switch (opcode) {
            case 1: {
                QVGAffineTransform transform;
                if (Transform(transform)) QVGContextSetTransform(m_context, transform);
                return;
            }
            case 2:
            case 5: {
                PaintOperand paint;
                if (Paint(paint)) ApplyPaint(paint, opcode == 2);
                return;
            }
            case 3:
            case 6:
            case 7:
            case 11:
            case 12: {
                float value = 0;
                if (!Scalar(value)) return;
                if (opcode == 3) QVGContextSetFillOpacity(m_context, value);
                if (opcode == 6) QVGContextSetStrokeOpacity(m_context, value);
                if (opcode == 7) QVGContextSetStrokeWidth(m_context, value);
                if (opcode == 11) QVGContextSetStrokeDashPhase(m_context, value);
                if (opcode == 12) QVGContextSetStrokeMiterLimit(m_context, value);
                return;
            }
            case 4: {
                int32_t rule = 0;
                if (Code(1, kQVGDrawingStatusBadFillRule, rule))
                    QVGContextSetFillRule(m_context, rule);
                return;
            }
            case 8: {
                int32_t join = 0;
                if (Code(2, kQVGDrawingStatusBadJoin, join))
                    QVGContextSetStrokeJoinStyle(m_context, join);
                return;
            }
            case 9: {
                int32_t cap = 0;
                if (Code(2, kQVGDrawingStatusBadCap, cap))
                    QVGContextSetStrokeCapStyle(m_context, cap);
                return;
            }
            case 10: {
                uint64_t count = 0;
                bool odd = false;
                uint32_t at = 0;
                if (!Count(count, odd) || !Reserve(count, at)) return;
                float inline_lengths[kInlineScalars];
                std::vector<float> heap_lengths;
                float* lengths = inline_lengths;
                if (count > kInlineScalars) {
                    heap_lengths.resize(size_t(count));
                    lengths = heap_lengths.data();
                }
                for (uint32_t i = 0; i < uint32_t(count); ++i)
                    lengths[i] = ScalarAt(at + i);
                QVGContextSetStrokeDashLengths(m_context, lengths, uint32_t(count));
                return;
            }
            case 13: {
                float r[4];
                if (!Scalars(r)) return;
                QVGContextAddRectangle(m_context, {r[0], r[1], r[2], r[3]});
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 14: {
                float r[6];
                if (!Scalars(r)) return;
                QVGContextAddRoundedRectangle(m_context, {r[0], r[1], r[2], r[3]}, {r[4], r[5]});
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 15: {
                float c[3];
                if (!Scalars(c)) return;
                QVGContextAddEllipse(m_context, {c[0], c[1]}, {c[2], c[2]}, 0);
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 16: {
                float c[4];
                if (!Scalars(c)) return;
                QVGContextAddEllipse(m_context, {c[0], c[1]}, {c[2], c[3]}, 0);
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 17: {
                float l[4];
                if (!Scalars(l)) return;
                QVGContextAddLine(m_context, {l[0], l[1]}, {l[2], l[3]});
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 18:
            case 19: {
                uint32_t at = 0, points = 0;
                if (!PointList(at, points)) return;
                AddPoints(at, points, opcode == 19);
                QVGContextFillAndStroke(m_context);
                return;
            }
            case 20:
                RunPath();
                return;
            default:
                Fail(kQVGDrawingStatusUnknownOpcode);
                return;
        }
    }

    void MoveTo(QVGPoint point) {
        QVGContextMoveTo(m_context, point);
        m_start = m_current = point;
        m_last_kind = kSegmentNone;
    }

    void LineTo(QVGPoint point) {
        QVGContextLineTo(m_context, point);
        m_current = point;
        m_last_kind = kSegmentNone;
    }

    void CubicTo(QVGPoint control_1, QVGPoint control_2, QVGPoint end) {
        QVGContextCubicTo(m_context, control_1, control_2, end);
        m_last_control = control_2;
        m_current = end;
        m_last_kind = kSegmentCubic;
    }

    void QuadraticTo(QVGPoint control, QVGPoint end) {
        QVGContextQuadraticTo(m_context, control, end);
        m_last_control = control;
        m_current = end;
        m_last_kind = kSegmentQuadratic;
    }

    // The last control point mirrored through the current point, after a segment of that kind.
    QVGPoint Reflection(uint8_t kind) const {
        if (m_last_kind != kind) return m_current;
        return {2 * m_current.x - m_last_control.x, 2 * m_current.y - m_last_control.y};
    }

    // Path opcodes until 0; false when the program stopped inside.
    bool PathStep(uint8_t opcode) {
        switch (opcode) {
            case 1:
            case 2: {
                QVGPoint point;
                if (!Point(point)) return false;
                opcode == 1 ? MoveTo(point) : LineTo(point);
                return true;
            }
            case 3: {
                float x = 0;
                if (!Scalar(x)) return false;
                LineTo({x, m_current.y});
                return true;
            }
            case 4: {
                float y = 0;
                if (!Scalar(y)) return false;
                LineTo({m_current.x, y});
                return true;
            }
            case 5: {
                QVGPoint c1, c2, end;
                if (!Point(c1) || !Point(c2) || !Point(end)) return false;
                CubicTo(c1, c2, end);
                return true;
            }
            case 6: {
                QVGPoint c2, end;
                if (!Point(c2) || !Point(end)) return false;
                CubicTo(Reflection(kSegmentCubic), c2, end);
                return true;
            }
            case 7: {
                QVGPoint control, end;
                if (!Point(control) || !Point(end)) return false;
                QuadraticTo(control, end);
                return true;
            }
            case 8: {
                QVGPoint end;
                if (!Point(end)) return false;
                QuadraticTo(Reflection(kSegmentQuadratic), end);
                return true;
            }
            case 9:
            case 10:
            case 11:
            case 12: {
                float a[5];
                if (!Scalars(a)) return false;
                QVGPoint end = {a[3], a[4]};
                QVGContextEllipticArcTo(m_context, {a[0], a[1]}, a[2], opcode == 10 || opcode == 12,
                                        opcode >= 11, end);
                m_current = end;
                m_last_kind = kSegmentNone;
                return true;
            }
            case 13:
                QVGContextCloseSubpath(m_context);
                m_current = m_start;
                return true;
            default:
                return Fail(kQVGDrawingStatusUnknownPathOpcode);
        }
    }

    void RunPath() {
        QVGContextBeginPath(m_context);
        m_start = m_current = {0, 0};
        m_last_kind = kSegmentNone;
        for (;;) {
            uint8_t opcode = 0;
            if (!Byte(opcode)) break;
            if (opcode == 0) {
                QVGContextFillAndStroke(m_context);
                return;
            }
            if (!PathStep(opcode)) break;
        }
        // Stopped inside: the path is dropped, neither filled nor stroked (beginning another
        // over it would spoil the context), by filling and stroking it with no paints.
        QVGContextSave(m_context);
        QVGContextSetFillNone(m_context);
        QVGContextSetStrokeNone(m_context);
        QVGContextFillAndStroke(m_context);
        QVGContextRestore(m_context);
    }

    QVGContextRef m_context;
    const QVGDrawingHeader m_header;
    QVGPaintRef m_default_paint;
    QVGDrawingStatus m_status = kQVGDrawingStatusNone;
    uint32_t m_opcode_at = 0;
    uint32_t m_scalar_at = 0;
    QVGPoint m_start{};
    QVGPoint m_current{};
    QVGPoint m_last_control{};
    uint8_t m_last_kind = kSegmentNone;
};

bool Finite(QVGRectangle r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

}  // namespace

QVGDrawingStatus QVGDrawingReadHeader(const void* bytes, size_t length,
                                      QVGDrawingHeader& r_header) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    r_header = {};
    // Sizes in 64 bits: a count near 2^32 cannot wrap the sum below the length.
    uint64_t size = length;
    if (at == nullptr || size < 16) return kQVGDrawingStatusBadLength;
    uint64_t scalars = Word(at + 12);
    uint64_t opcodes_at = 16 + scalars * 4;
    if (opcodes_at + 4 > size) return kQVGDrawingStatusBadLength;
    uint64_t opcodes = Word(at + opcodes_at);
    if (opcodes_at + 4 + opcodes != size) return kQVGDrawingStatusBadLength;
    if (std::memcmp(at, "XJD", 3) != 0) return kQVGDrawingStatusBadMagic;
    if (at[3] != 0) return kQVGDrawingStatusBadVersion;
    r_header.width = Float(at + 4);
    r_header.height = Float(at + 8);
    if (r_header.width < 0) return kQVGDrawingStatusNegativeWidth;
    if (r_header.height < 0) return kQVGDrawingStatusNegativeHeight;
    r_header.scalars = at + 16;
    r_header.scalar_count = uint32_t(scalars);
    r_header.opcodes = at + opcodes_at + 4;
    r_header.opcode_count = uint32_t(opcodes);
    return kQVGDrawingStatusNone;
}

QVGDrawingStatus QVGDrawingPlay(QVGContextRef context, const void* bytes, size_t length,
                                QVGRectangle source, QVGRectangle destination,
                                QVGPaintRef default_paint) {
    QVGDrawingHeader header;
    QVGDrawingStatus status = QVGDrawingReadHeader(bytes, length, header);
    // A header in error draws nothing, and leaves the context as untouched as a size of 0 does.
    if (status != kQVGDrawingStatusNone || header.width == 0 || header.height == 0) return status;
    // A source of no extent would scale by infinity: nothing is drawn of it.
    if (!Finite(source) || source.width == 0 || source.height == 0) return status;
    QVGContextSave(context);
    QVGContextTranslateCTM(context, destination.x, destination.y);
    QVGContextScaleCTM(context, destination.width / source.width,
                       destination.height / source.height);
    QVGContextTranslateCTM(context, -source.x, -source.y);
    QVGContextSetShouldAntialias(context, true);
    QVGContextSave(context);
    status = Player(context, header, default_paint).Run();
    QVGContextRestore(context);
    QVGContextRestore(context);
    return status;
}

void QVGDrawingRender(QVGContextRef context, const void* bytes, uint32_t length,
                      QVGRectangle source, QVGRectangle destination, QVGPaintRef default_paint) {
    (void)QVGDrawingPlay(context, bytes, length, source, destination, default_paint);
}
