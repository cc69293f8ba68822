// Gradients of graphics: default, copy, stream form, ramp text and the array properties.
#include "engine/controls/gradient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <new>

#include "engine/objects/io_primitives.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/number_scan.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// FlagsByte keeps the kind in four bits, so its codes have to stay below 16. Two names, "none" and
// "0", share one code.
const QVExecEnumEntry kKinds[] = {
    {"linear", kQVGradientKindLinear, 0},   {"radial", kQVGradientKindRadial, 0},
    {"conical", kQVGradientKindConical, 0}, {"diamond", kQVGradientKindDiamond, 0},
    {"spiral", kQVGradientKindSpiral, 0},   {"xy", kQVGradientKindXY, 0},
    {"sqrtxy", kQVGradientKindSqrtXY, 0},   {"none", kQVGradientKindNone, 0},
    {"0", kQVGradientKindNone, 0},
};
// Stored in two bits by FlagsByte, which leaves room for codes 0 to 3.
const QVExecEnumEntry kQualities[] = {{"normal", 0, 0}, {"good", 1, 0}};

// The values are indexes into kKeyNames, so both lists must keep the same order.
enum Key : uint32_t { kType, kRamp, kFrom, kTo, kVia, kQuality, kMirror, kRepeat, kWrap };
const char* const kKeyNames[] = {"type",    "ramp",   "from",   "to",  "via",
                                 "quality", "mirror", "repeat", "wrap"};
// The order a whole array is applied in: the ramp and the kind last.
const Key kArrayOrder[] = {kWrap, kRepeat, kMirror, kQuality, kVia, kTo, kFrom, kRamp, kType};

bool FindKey(QVNameRef name, uint32_t& r_key) {
    for (uint32_t key = 0; key < std::size(kKeyNames); ++key) {
        if (QVStringIsEqualToCString(QVNameGetString(name), kKeyNames[key],
                                     kQVStringCompareCaseless)) {
            r_key = key;
            return true;
        }
    }
    return false;
}

// Keeps an error that has already been raised and sets the plain error status only when there is
// none. Returning false lets callers leave with it in one statement.
bool Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    return false;
}

QVExecValue Point(QVPoint point) {
    QVExecValue value = QVExecValueEmpty();
    value.kind = kQVExecValueKindPoint;
    value.point_value = point;
    return value;
}
QVExecValue Bool(bool flag) {
    QVExecValue value = QVExecValueEmpty();
    value.kind = kQVExecValueKindBool;
    value.bool_value = flag;
    return value;
}

bool GetKey(QVExecContext& context, const QVGradient& gradient, uint32_t key,
            QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    switch (key) {
        case kType:
            return QVExecFormatEnumValue(kQVGradientKindType, gradient.kind, r_value) ||
                   Fail(context);
        case kQuality:
            return QVExecFormatEnumValue(kQVGradientQualityType, gradient.quality, r_value) ||
                   Fail(context);
        case kRamp: {
            QVStringRef text;
            if (!QVGradientFormatRamp(gradient.ramp, gradient.stop_count, text))
                return Fail(context);
            // The new string's reference passes to r_value, and the caller has to release it
            // there.
            r_value.kind = kQVExecValueKindStringRef;
            r_value.stringref_value = text;
            return true;
        }
        case kFrom:
            r_value = Point(gradient.from);
            return true;
        case kTo:
            r_value = Point(gradient.to);
            return true;
        case kVia:
            r_value = Point(gradient.via);
            return true;
        case kMirror:
            r_value = Bool(gradient.mirror);
            return true;
        case kWrap:
            r_value = Bool(gradient.wrap);
            return true;
        case kRepeat:
            r_value.kind = kQVExecValueKindUInt;
            r_value.uint_value = gradient.repeat;
            return true;
    }
    return Fail(context);
}

// One key applied to the record; false with the error raised. Changed tells whether the record
// differs (a ramp always does).
bool SetKey(QVExecContext& context, QVGradient& x_gradient, uint32_t key, const QVExecValue& value,
            bool& r_changed) {
    // The conversions are given a copy, so the caller's value stays its own. r_changed is set to
    // true but not reset here, which lets it gather the changes of several keys.
    QVAutoExecValue owner;
    QVExecValue& copy = owner.Out();
    if (!QVExecValueCopy(value, copy)) return Fail(context);
    switch (key) {
        case kType:
        case kQuality: {
            uint32_t code;
            if (!context.ParseEnumValue(key == kType ? kQVGradientKindType : kQVGradientQualityType,
                                        copy, code))
                return false;
            uint8_t& field = key == kType ? x_gradient.kind : x_gradient.quality;
            // Setting the value already there does not count as a change.
            if (field != code) field = uint8_t(code), r_changed = true;
            return true;
        }
        case kRamp: {
            QVStringRef text;
            if (!context.ConvertExecValue(copy, kQVExecValueKindStringRef, &text)) return false;
            QVAutoStringRef owned(text);
            QVGradientStop* ramp;
            uint32_t count;
            bool parsed;
            if (!QVGradientParseRamp(text, ramp, count, parsed)) return Fail(context);
            // The new ramp replaces the old one even when the text was malformed: the error is
            // raised afterwards, with the stops that could be read already in place. A lack of
            // memory returns earlier and leaves the old ramp.
            delete[] x_gradient.ramp;
            x_gradient.ramp = ramp;
            x_gradient.stop_count = uint8_t(count);
            r_changed = true;
            if (!parsed) {
                context.Throw(kQVExecErrorGradientRamp);
                return false;
            }
            return true;
        }
        case kFrom:
        case kTo:
        case kVia: {
            QVPoint point;
            if (!context.ConvertExecValue(copy, kQVExecValueKindPoint, &point)) return false;
            QVPoint& field = key == kFrom ? x_gradient.from
                             : key == kTo ? x_gradient.to
                                          : x_gradient.via;
            if (field.x != point.x || field.y != point.y) field = point, r_changed = true;
            // The next resize captures the offsets from the new points.
            x_gradient.relative[0] = x_gradient.relative[1] = kQVGradientNotCaptured;
            return true;
        }
        case kMirror:
        case kWrap: {
            bool flag;
            if (!context.ConvertExecValue(copy, kQVExecValueKindBool, &flag)) return false;
            bool& field = key == kMirror ? x_gradient.mirror : x_gradient.wrap;
            if (field != flag) field = flag, r_changed = true;
            return true;
        }
        case kRepeat: {
            int32_t number;
            if (!context.ConvertExecValue(copy, kQVExecValueKindInt, &number)) return false;
            // Brought into 1 to 255 without an error: 0 becomes 1, while -1 and 300 both become
            // 255.
            uint8_t repeat = number == 0 ? 1 : number < 0 || number > 255 ? 255 : uint8_t(number);
            if (x_gradient.repeat != repeat) x_gradient.repeat = repeat, r_changed = true;
            return true;
        }
    }
    return Fail(context);
}

// The array may come directly or wrapped in a general value. The result is borrowed, not retained,
// so it lasts only as long as the value does.
QVArrayRef ArrayOf(const QVExecValue& value) {
    if (value.kind == kQVExecValueKindArrayRef) return value.arrayref_value;
    if (value.kind == kQVExecValueKindValueRef && value.valueref_value != nullptr &&
        QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeArray)
        return QVArrayRef(value.valueref_value);
    return nullptr;
}

bool IsBlank(char c) {
    // The cast matters because isspace is undefined for negative values, which a char above 127
    // can be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Blanks, line feeds among them, and at most one comma.
void SkipSeparator(const char*& x_text, uint32_t& x_length) {
    while (x_length != 0 && IsBlank(*x_text))
        ++x_text, --x_length;
    if (x_length != 0 && *x_text == ',') ++x_text, --x_length;
}

// Clamps instead of failing on a number out of range, so 300 reads as 255. Success is only ever
// lowered, so one bad number marks the whole ramp.
int32_t ScanInteger(const char*& x_text, uint32_t& x_length, bool& x_success) {
    bool ok = false;
    int32_t value = QVTextScanInteger(x_text, x_length, ',', false, false, ok);
    SkipSeparator(x_text, x_length);
    if (!ok) x_success = false;
    return std::clamp(value, 0, 255);
}

// High byte first; moves the position on by two.
uint32_t Read16(const uint8_t*& x_at) {
    uint32_t value = (uint32_t(x_at[0]) << 8) | x_at[1];
    x_at += 2;
    return value;
}

uint8_t FlagsByte(const QVGradient& gradient) {
    // Four bits of kind, two of quality, then mirror and wrap: kind 2, quality 1, mirrored and not
    // wrapped gives 0x20 + 0x04 + 0x02 = 0x26. Unpack takes the byte apart with the same shifts.
    return uint8_t((gradient.kind & 15) << 4 | (gradient.quality & 3) << 2 |
                   (gradient.mirror ? 2 : 0) | (gradient.wrap ? 1 : 0));
}

// The header and stops already read into bytes: the record rebuilt from them.
bool Unpack(QVGradient* gradient, const uint8_t* bytes, uint32_t count) {
    // Allocating comes first, so running out of memory leaves the gradient untouched. The bytes
    // are 15 of header (flags, repeat, count and three points of four bytes) followed by six for
    // each stop.
    auto* ramp = count != 0 ? new (std::nothrow) QVGradientStop[count] : nullptr;
    if (count != 0 && ramp == nullptr) return false;
    const uint8_t* at = bytes + 15;
    for (uint32_t i = 0; i < count; ++i) {
        ramp[i].offset = Read16(at);
        // Read in a statement of its own, because the order in which the two operands of | are
        // evaluated is not fixed and both halves move the position.
        uint32_t high = Read16(at);
        ramp[i].color = ramp[i].device_color = (high << 16) | Read16(at);
        // The steps are not in the stream. They start at 0 because QVGradientComputeSteps skips
        // the last stop and stops that share an offset with the next.
        ramp[i].step = 0;
    }
    QVGradientComputeSteps(ramp, count);
    gradient->kind = bytes[0] >> 4;
    gradient->quality = (bytes[0] >> 2) & 3;
    gradient->mirror = (bytes[0] & 2) != 0;
    gradient->wrap = (bytes[0] & 1) != 0;
    gradient->repeat = bytes[1];
    at = bytes + 3;
    for (QVPoint* point : {&gradient->from, &gradient->to, &gradient->via}) {
        point->x = int16_t(Read16(at));
        point->y = int16_t(Read16(at));
    }
    // Offsets captured for the former points no longer apply; the mark has them captured anew.
    gradient->relative[0] = gradient->relative[1] = kQVGradientNotCaptured;
    delete[] gradient->ramp;
    gradient->ramp = ramp;
    gradient->stop_count = uint8_t(count);
    return true;
}

}  // namespace

void QVGradientComputeSteps(QVGradientStop* ramp, uint32_t count) {
    // A step is 255 in the top byte divided by the distance to the next stop: from 0 to 65535 it
    // is 0xff000000 / 65535 = 65280, or 0xff00. Equal offsets are passed over to avoid dividing by
    // zero. Writing i + 1 < count also keeps a count of 0 from wrapping.
    for (uint32_t i = 0; i + 1 < count; ++i)
        if (ramp[i + 1].offset != ramp[i].offset)
            ramp[i].step = 0xff000000u / (ramp[i + 1].offset - ramp[i].offset);
}

extern "C" {

const QVExecEnumDescriptor kQVGradientKindType = {"Interface.GradientKind",
                                                  uint32_t(std::size(kKinds)), kKinds};
const QVExecEnumDescriptor kQVGradientQualityType = {"Interface.GradientQuality",
                                                     uint32_t(std::size(kQualities)), kQualities};

QVGradient* QVGradientCreateDefault(const QVRectangle& rectangle) {
    auto* gradient = new (std::nothrow) QVGradient;
    if (gradient == nullptr) return nullptr;
    gradient->ramp = new (std::nothrow) QVGradientStop[2];
    if (gradient->ramp == nullptr) {
        delete gradient;
        return nullptr;
    }
    int32_t x = rectangle.x, y = rectangle.y, w = rectangle.width, h = rectangle.height;
    // Runs from the centre towards the right, with the third point below it: a rectangle at 0,0 of
    // 80 by 40 gives from 40,20, to 70,20 and via 40,35.
    gradient->from = QVPoint{int16_t(x + w / 2), int16_t(y + h / 2)};
    gradient->to = QVPoint{int16_t(x + w * 7 / 8), int16_t(y + h / 2)};
    gradient->via = QVPoint{int16_t(x + w / 2), int16_t(y + h * 7 / 8)};
    // Opaque black to opaque white. The step 0xff00 is what QVGradientComputeSteps would give for
    // this span.
    gradient->ramp[0] = QVGradientStop{0, 0xff000000u, 0xff000000u, 0xff00};
    gradient->ramp[1] = QVGradientStop{65535, 0xffffffffu, 0xffffffffu, 0};
    gradient->stop_count = 2;
    return gradient;
}

// The copy gets a ramp of its own, or none when there are no stops. The captured relative offsets
// are not carried over; it keeps those of a new record.
QVGradient* QVGradientCopy(const QVGradient* gradient) {
    if (gradient == nullptr) return nullptr;
    auto* copy = new (std::nothrow) QVGradient;
    if (copy == nullptr) return nullptr;
    if (gradient->stop_count != 0) {
        copy->ramp = new (std::nothrow) QVGradientStop[gradient->stop_count];
        if (copy->ramp == nullptr) {
            delete copy;
            return nullptr;
        }
        std::copy_n(gradient->ramp, gradient->stop_count, copy->ramp);
    }
    copy->kind = gradient->kind;
    copy->quality = gradient->quality;
    copy->mirror = gradient->mirror;
    copy->wrap = gradient->wrap;
    copy->repeat = gradient->repeat;
    copy->stop_count = gradient->stop_count;
    copy->from = gradient->from;
    copy->to = gradient->to;
    copy->via = gradient->via;
    return copy;
}

void QVGradientFree(QVGradient* gradient) {
    delete gradient;
}

// Must agree with what QVGradientWrite puts out: two stops take 15 + 12 = 27 bytes.
uint32_t QVGradientStreamSize(const QVGradient* gradient) {
    return 15 + 6 * uint32_t(gradient->stop_count);
}

// Writes the layout that Unpack reads. Steps and device colours are left out, since Unpack derives
// them from the offsets and colours.
QVIOStatus QVGradientWrite(const QVGradient* gradient, QVObjectOutputStream& stream) {
    QV_TRY_IO(stream.WriteUInt8(FlagsByte(*gradient)));
    QV_TRY_IO(stream.WriteUInt8(gradient->repeat));
    QV_TRY_IO(stream.WriteUInt8(gradient->stop_count));
    for (const QVPoint& point : {gradient->from, gradient->to, gradient->via}) {
        QV_TRY_IO(stream.WriteUInt16(uint16_t(point.x)));
        QV_TRY_IO(stream.WriteUInt16(uint16_t(point.y)));
    }
    for (uint32_t i = 0; i < gradient->stop_count; ++i) {
        QV_TRY_IO(stream.WriteUInt16(uint16_t(gradient->ramp[i].offset)));
        QV_TRY_IO(stream.WriteUInt32(gradient->ramp[i].color));
    }
    return kQVIOStatusOk;
}

QVIOStatus QVGradientRead(QVGradient* gradient, QVObjectInputStream& stream) {
    uint8_t bytes[15 + 6 * kQVGradientMaximumStops];
    // The header is read by itself first, because its third byte tells how many stops follow. The
    // gradient is not touched until both reads have succeeded.
    QV_TRY_IO(stream.ReadBytes(bytes, 15));
    QV_TRY_IO(stream.ReadBytes(bytes + 15, 6 * uint32_t(bytes[2])));
    return Unpack(gradient, bytes, bytes[2]) ? kQVIOStatusOk : kQVIOStatusError;
}

int32_t QVGradientReadBuffer(QVGradient* gradient, const uint8_t* bytes, uint32_t length) {
    // A buffer too short for the stops it counts is refused before anything changes.
    if (length < 15 || length - 15 < 6 * uint32_t(bytes[2])) return -1;
    uint32_t size = 15 + 6 * uint32_t(bytes[2]);
    if (!Unpack(gradient, bytes, bytes[2])) return -1;
    // Returns the bytes left over, so the caller can find what follows: 40 bytes holding two stops
    // leave 13. A failure is -1, which no remainder can be.
    return int32_t(length - size);
}

// Returns false only when the characters or the memory cannot be had. Malformed numbers return
// true with r_success false and a ramp made of what could be read, so callers have to look at
// both.
bool QVGradientParseRamp(QVStringRef text, QVGradientStop*& r_ramp, uint32_t& r_count,
                         bool& r_success) {
    r_ramp = nullptr;
    r_count = 0;
    r_success = true;
    char* owned = nullptr;
    uint32_t length = 0;
    // When owned comes back set, the characters are in a buffer that has to be released here, on
    // the error path as well.
    const char* chars = QVStringGetNativeCharPtrAndLength(text, length, owned);
    if (chars == nullptr) return false;
    auto* ramp = new (std::nothrow) QVGradientStop[kQVGradientMaximumStops];
    if (ramp == nullptr) {
        if (owned != nullptr) QVMemoryDeallocate(owned);
        return false;
    }
    const char* at = chars;
    uint32_t count = 0;
    bool unsorted = false;
    // Text beyond the largest number of stops is ignored without an error.
    while (length != 0 && count < kQVGradientMaximumStops) {
        bool ok = false;
        double unit = QVTextScanReal(at, length, ',', false, ok);
        SkipSeparator(at, length);
        if (!ok) r_success = false;
        unit = std::clamp(unit, 0.0, 1.0);
        // The small addition makes up for decimals that fall just short, and is too small to push
        // 1.0 past the end: 1.000005 * 65535 is still cut to 65535. A position of 0.5 becomes
        // 32767.
        auto offset = uint32_t((unit + 0.000005) * 65535);
        uint32_t red = uint32_t(ScanInteger(at, length, r_success));
        uint32_t green = uint32_t(ScanInteger(at, length, r_success));
        uint32_t blue = uint32_t(ScanInteger(at, length, r_success));
        uint32_t alpha = 255;
        // A line that ends after blue keeps the stop opaque; nothing read yet ends no line.
        if (length != 0 && (at == chars || at[-1] != '\n'))
            alpha = uint32_t(ScanInteger(at, length, r_success));
        // Passes over whatever cannot begin the next stop, such as line ends or stray words, up to
        // a digit or a sign.
        while (length != 0 &&
               !(std::isdigit(static_cast<unsigned char>(*at)) || *at == '+' || *at == '-'))
            ++at, --length;
        uint32_t color = alpha << 24 | red << 16 | green << 8 | blue;
        ramp[count] = QVGradientStop{offset, color, color, 0};
        if (count != 0) {
            // The step is worked out while scanning, for the usual case of ascending offsets. For
            // a pair out of order the unsigned difference wraps and the step means nothing, but
            // the sort below leads to new ones.
            if (offset < ramp[count - 1].offset) unsorted = true;
            if (offset != ramp[count - 1].offset)
                ramp[count - 1].step = 0xff000000u / (offset - ramp[count - 1].offset);
        }
        ++count;
    }
    if (owned != nullptr) QVMemoryDeallocate(owned);
    if (unsorted) {
        // A stable sort keeps stops of equal offset in the order of the text, so a hard edge
        // between two colours does not swap its sides.
        std::stable_sort(ramp, ramp + count, [](const QVGradientStop& a, const QVGradientStop& b) {
            return a.offset < b.offset;
        });
        // The old steps belong to the old neighbours, and QVGradientComputeSteps leaves some
        // entries alone, so they are cleared first.
        for (uint32_t i = 0; i < count; ++i)
            ramp[i].step = 0;
        QVGradientComputeSteps(ramp, count);
    }
    // Empty text is not an error: it gives no ramp and a count of 0.
    if (count == 0) {
        delete[] ramp;
        ramp = nullptr;
    }
    r_ramp = ramp;
    r_count = count;
    return true;
}

bool QVGradientFormatRamp(const QVGradientStop* ramp, uint32_t count, QVStringRef& r_text) {
    // 16 characters a stop at most: "1.00000,255,255,255,255\n" is 24.
    auto* buffer = static_cast<char*>(nullptr);
    void* block;
    // The extra byte takes the 0 that snprintf writes after the last stop.
    size_t room = size_t(count) * 24 + 1;
    if (!QVMemoryAllocate(room, block)) return false;
    buffer = static_cast<char*>(block);
    size_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Cut, not rounded, to five decimals so 0 and 65535 read 0.00000 and 1.00000.
        auto fifth = uint32_t((ramp[i].offset / 65535.0 + 0.000005) * 100000);
        uint32_t color = ramp[i].color;
        uint32_t alpha = color >> 24;
        // fifth counts hundred-thousandths: offset 16384 gives 25000, written as 0.25000. An
        // opaque stop leaves its alpha out, and QVGradientParseRamp supplies 255 for it when
        // reading.
        int written =
            alpha == 255
                ? std::snprintf(buffer + used, room - used, "%s%u.%05u,%u,%u,%u",
                                i != 0 ? "\n" : "", fifth / 100000, fifth % 100000,
                                (color >> 16) & 255, (color >> 8) & 255, color & 255)
                : std::snprintf(buffer + used, room - used, "%s%u.%05u,%u,%u,%u,%u",
                                i != 0 ? "\n" : "", fifth / 100000, fifth % 100000,
                                (color >> 16) & 255, (color >> 8) & 255, color & 255, alpha);
        used += size_t(written);
    }
    // A string that cannot be made leaves the buffer with us.
    if (QVStringCreateWithNativeCharsAndRelease(buffer, used, r_text)) return true;
    QVMemoryDeallocate(buffer);
    return false;
}

bool QVGradientGetProperty(QVExecContext& context, const QVGradient* gradient, QVNameRef key,
                           QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    auto empty = [&] {
        r_value.kind = kQVExecValueKindStringRef;
        // Retained because the caller releases the value like any other string.
        r_value.stringref_value = QVValueRetain(kQVEmptyString);
        return true;
    };
    // No key asks for the whole gradient as an array with one element for each name in kKeyNames.
    if (key == nullptr || QVNameIsEmpty(key)) {
        if (gradient == nullptr) return empty();
        QVAutoRef<QVArrayRef> array;
        if (!QVArrayCreateMutable(array.Out())) return Fail(context);
        for (uint32_t row = 0; row < std::size(kKeyNames); ++row) {
            QVExecValue value;
            QVAutoValueRef element;
            QVNameRef name = QVNAME(kKeyNames[row]);
            if (!GetKey(context, *gradient, row, value)) return false;
            if (!context.ExecValueToValueRef(value, element.Out()) || name == nullptr ||
                !QVArrayStoreValue(array, false, name, element))
                return Fail(context);
        }
        QVArrayRef result;
        if (!array.HandTo(QVArrayCopyAndRelease, result)) return Fail(context);
        r_value.kind = kQVExecValueKindArrayRef;
        r_value.arrayref_value = result;
        return true;
    }
    uint32_t row;
    // Checked before the gradient is looked at, so an unknown key is an error even where there is
    // no gradient.
    if (!FindKey(key, row)) {
        context.Throw(kQVExecErrorGradientKey, QVNameGetString(key));
        return false;
    }
    if (gradient == nullptr) return empty();
    return GetKey(context, *gradient, row, r_value);
}

bool QVGradientSetProperty(QVExecContext& context, QVGradient*& x_slot, QVNameRef key,
                           const QVExecValue& value, const QVRectangle& rectangle,
                           bool& r_changed) {
    r_changed = false;
    bool whole = key == nullptr || QVNameIsEmpty(key);
    uint32_t row = 0;
    // An unknown key is refused before anything is created or freed, so the slot stays as it was.
    if (!whole && !FindKey(key, row)) {
        context.Throw(kQVExecErrorGradientKey, QVNameGetString(key));
        return false;
    }
    QVArrayRef array = whole ? ArrayOf(value) : nullptr;
    // Setting the whole property to something that is not an array, or to an empty one, removes
    // the gradient. It is reported as a change even if there was none to remove.
    if (whole && (array == nullptr || QVArrayIsEmpty(array))) {
        QVGradientFree(x_slot);
        x_slot = nullptr;
        r_changed = true;
        return true;
    }
    QVGradient* work = x_slot;
    bool created = work == nullptr;
    // A single key set where there is no gradient starts from the default one for the rectangle,
    // with that key changed.
    if (created && (work = QVGradientCreateDefault(rectangle)) == nullptr) return Fail(context);
    bool changed = created;
    bool stored = true;
    if (whole) {
        // Keys missing from the array are skipped, so an existing gradient keeps its values for
        // them.
        for (Key element_key : kArrayOrder) {
            QVValueRef element = nullptr;
            QVNameRef name = QVNAME(kKeyNames[element_key]);
            if (name == nullptr) {
                stored = Fail(context);
                break;
            }
            if (!QVArrayFetchValue(array, false, name, element)) continue;
            QVExecValue element_value;
            // The array goes on owning its element; the extra reference is the one released at the
            // end of the pass.
            QVExecValueAdoptValueRef(element_value, QVValueRetain(element));
            // An element that fails is passed over.
            if (!SetKey(context, *work, element_key, element_value, changed)) {
                // The error is cleared from both the context and the shared error list, so that a
                // bad element neither stops the rest nor surfaces later.
                context.IgnoreErrors();
                if (gQVExecErrors != nullptr) gQVExecErrors->Clear();
            }
            QVExecValueRelease(element_value);
        }
    } else {
        stored = SetKey(context, *work, row, value, changed);
    }
    // A new record that could not be set is thrown away, leaving the slot null and r_changed
    // false.
    if (created && (!stored || !changed)) {
        QVGradientFree(work);
        return stored;
    }
    // An existing gradient was edited in place, so r_changed can be true even when the result is
    // false, as after a malformed ramp.
    x_slot = work;
    r_changed = changed;
    return stored;
}

}  // extern "C"
