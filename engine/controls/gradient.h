// A graphic's gradient fill or stroke: its kind, axis points, colour ramp, text and stream
// forms, and the script properties that read and set it as an array or by key.
#pragma once

#include <cstdint>

#include "engine/objects/object_stream.h"
#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
struct QVExecValue;

// Gradient kinds and qualities.
enum : uint8_t {
    kQVGradientKindNone = 0,
    kQVGradientKindLinear = 3,
    kQVGradientKindRadial = 4,
    kQVGradientKindConical = 5,
    kQVGradientKindDiamond = 6,
    kQVGradientKindSpiral = 7,
    kQVGradientKindXY = 8,
    kQVGradientKindSqrtXY = 9,
};

// Ramp errors, and the key that names no member of the array.
constexpr uint32_t kQVExecErrorGradientRamp = 661;
constexpr uint32_t kQVExecErrorGradientKey = 664;

constexpr uint32_t kQVGradientMaximumStops = 255;
// The relative offsets' mark for "not captured".
constexpr int16_t kQVGradientNotCaptured = -32768;

struct QVGradientStop {
    uint32_t offset;  // 0..65535 along the axis
    uint32_t color;   // 0xAARRGGBB
    uint32_t device_color;
    uint32_t step;  // 0xff000000 / (next offset - offset)
};

struct QVGradient {
    QVGradient() = default;
    QVGradient(const QVGradient&) = delete;
    QVGradient& operator=(const QVGradient&) = delete;
    ~QVGradient() { delete[] ramp; }

    uint8_t kind = kQVGradientKindLinear;
    uint8_t quality = 0;
    bool mirror = false;
    bool wrap = false;
    uint8_t repeat = 1;
    uint8_t stop_count = 0;
    QVPoint from = {0, 0};
    QVPoint to = {0, 0};
    QVPoint via = {0, 0};
    // From, to and via relative to the reference rectangle's corner.
    int16_t relative[6] = {kQVGradientNotCaptured, kQVGradientNotCaptured, 0, 0, 0, 0};
    QVRectangle reference = {0, 0, 0, 0};
    QVGradientStop* ramp = nullptr;
};

// The step factors of every stop followed by one at another offset.
void QVGradientComputeSteps(QVGradientStop* ramp, uint32_t count);

extern "C" {

extern const struct QVExecEnumDescriptor kQVGradientKindType;
extern const struct QVExecEnumDescriptor kQVGradientQualityType;

// Linear from the centre, to at seven eighths of the width, via at seven eighths of the height,
// black to white; none when memory runs out.
QVGradient* QVGradientCreateDefault(const QVRectangle& rectangle);
// None for none or when memory runs out; the offsets are not captured.
QVGradient* QVGradientCopy(const QVGradient* gradient);
void QVGradientFree(QVGradient* gradient);

uint32_t QVGradientStreamSize(const QVGradient* gradient);
[[nodiscard]] QVIOStatus QVGradientWrite(const QVGradient* gradient, QVObjectOutputStream& stream);
[[nodiscard]] QVIOStatus QVGradientRead(QVGradient* gradient, QVObjectInputStream& stream);
// The stream form from memory: the bytes left after it, or -1 when the buffer is too short for
// its stops (the gradient unchanged).
int32_t QVGradientReadBuffer(QVGradient* gradient, const uint8_t* bytes, uint32_t length);

// The ramp text into a new block of stops (the caller frees it with delete[]); success is false
// when some number did not scan, the stops read still given. Null with count 0 for an empty
// text.
[[nodiscard]] bool QVGradientParseRamp(QVStringRef text, QVGradientStop*& r_ramp, uint32_t& r_count,
                                       bool& r_success);
[[nodiscard]] bool QVGradientFormatRamp(const QVGradientStop* ramp, uint32_t count,
                                        QVStringRef& r_text);

// The whole array for an empty key, else one element; false with the error raised.
[[nodiscard]] bool QVGradientGetProperty(QVExecContext& context, const QVGradient* gradient,
                                         QVNameRef key, QVExecValue& r_value);
// The slot's gradient set as a whole (empty key) or by key; changed tells whether the slot's
// record is new or differs. False with the error raised.
[[nodiscard]] bool QVGradientSetProperty(QVExecContext& context, QVGradient*& x_slot, QVNameRef key,
                                         const QVExecValue& value, const QVRectangle& rectangle,
                                         bool& r_changed);

}  // extern "C"
