// Value conversions of the execution context: values to a wanted form, the tolerant forms,
// conversions between execution values of any two kinds, and sets and enumerations.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_lists.h"
#include "engine/script/services.h"
#include "foundation/array.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Read as a set by ParseSetValue, an entry's number is a bit position, so "disk,process" gives 1 +
// 4 = 5. The set functions go through the table in order, so the order of rows is also the order
// of tags in a text made by QVExecFormatSetValue.
const QVExecEnumEntry kSecurityCategories[] = {
    {"disk", 0, 0},          {"network", 1, 0},  {"process", 2, 0},    {"registryRead", 3, 0},
    {"registryWrite", 4, 0}, {"printing", 5, 0}, {"privacy", 6, 0},    {"applescript", 7, 0},
    {"doalternate", 8, 0},   {"external", 9, 0}, {"extension", 10, 0},
};

// Negative values and a NaN give 0; half up; saturates at 2^32 - 1.
uint32_t RealToUnsigned(double real) {
    // The NaN test has to come first: a NaN compares false with everything, so it would pass both
    // range tests and reach the cast, which is undefined for it. -0.3 gives 0 and 2.5 gives 3.
    if (std::isnan(real) || real < 0) return 0;
    double rounded = std::trunc(real + 0.5);
    // The bound is tested before the cast because converting a double beyond the range of uint32_t
    // is undefined in C++. UINT32_MAX itself is exact as a double.
    if (rounded >= double(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(rounded);
}

// Narrows to the nearest float without the saturation of the unsigned case. Whole numbers above
// 2^24 can lose their last digit: 16777217 comes out as 16777216.
float RealToFloat(double real) {
    return float(real);
}

// Stores a real as one of the numeric kinds.
void StoreReal(double real, uint32_t kind, void* r_storage) {
    // The storage is untyped and must have room for the wanted kind, 4 bytes for all but the
    // double; memcpy avoids assuming its type or alignment. A kind that is not numeric writes
    // nothing and is not reported, so callers check the kind beforehand.
    switch (kind) {
        case kQVExecValueKindUInt: {
            uint32_t value = RealToUnsigned(real);
            std::memcpy(r_storage, &value, sizeof value);
            return;
        }
        case kQVExecValueKindInt: {
            int32_t value = QVExecRealToInteger(real);
            std::memcpy(r_storage, &value, sizeof value);
            return;
        }
        case kQVExecValueKindDouble:
            std::memcpy(r_storage, &real, sizeof real);
            return;
        case kQVExecValueKindFloat: {
            float value = RealToFloat(real);
            std::memcpy(r_storage, &value, sizeof value);
            return;
        }
        default:
            return;
    }
}

// The argument's type alone decides how many bytes are written, so a caller must pass exactly the
// type that belongs to the kind. Passing a double where a float is wanted would write 8 bytes into
// a place meant for 4.
template <typename T>
void Store(void* r_storage, T value) {
    std::memcpy(r_storage, &value, sizeof value);
}

// The whole text must equal one of the two constants, apart from case. On a match the caller owns
// a reference to the boolean; otherwise r_boolean is left untouched and the result is false.
bool TextToBoolean(QVStringRef text, QVBooleanRef& r_boolean) {
    if (QVStringIsEqualTo(text, kQVTrueString, kQVStringCompareCaselessNormalized)) {
        r_boolean = QVValueRetain(kQVTrue);
        return true;
    }
    if (QVStringIsEqualTo(text, kQVFalseString, kQVStringCompareCaselessNormalized)) {
        r_boolean = QVValueRetain(kQVFalse);
        return true;
    }
    return false;
}

// left, top, right and bottom as a rectangle; with a lower bound the sides are at least 1.
QVRectangle MakeRectangle(const int16_t (&sides)[4], bool bounded) {
    // The subtraction is done in 32 bits because the sides can be up to 65535 apart (32767 less
    // -32768), which overflows int16_t but still fits the unsigned 16-bit width. Sides 10, 20,
    // 110, 70 give x 10, y 20, width 100 and height 50.
    int32_t width = int32_t(sides[2]) - int32_t(sides[0]);
    int32_t height = int32_t(sides[3]) - int32_t(sides[1]);
    if (bounded && width < 1) width = 1;
    if (bounded && height < 1) height = 1;
    return QVRectangle{sides[0], sides[1], uint16_t(width), uint16_t(height)};
}

}  // namespace

// Written directly after extern "C", the constant gets external linkage, which a const at
// namespace scope would otherwise lack. The count is computed from the table, so a new row needs
// no second edit here.
extern "C" const QVExecEnumDescriptor kQVSecurityCategoriesDescriptor = {
    "Engine.SecurityCategories", sizeof kSecurityCategories / sizeof kSecurityCategories[0],
    kSecurityCategories};

// ---- Values to a wanted form --------------------------------------------------------------

bool QVExecContext::ConvertToBoolean(QVValueRef value, QVBooleanRef& r_boolean) {
    // Only booleans and texts convert; numbers, null and arrays give false, as there is no detour
    // through ConvertToString. The caller owns the reference in r_boolean. A failure is only
    // returned: status_ is set by the execution value functions further down.
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeBoolean:
            r_boolean = static_cast<QVBooleanRef>(QVValueRetain(value));
            return true;
        case kQVValueTypeCodeName:
            return TextToBoolean(QVNameGetString(static_cast<QVNameRef>(value)), r_boolean);
        case kQVValueTypeCodeString:
            return TextToBoolean(static_cast<QVStringRef>(value), r_boolean);
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            QVStringRef text;
            // Data has no boolean reading of its own, so its bytes are decoded as native text
            // first. That text is a temporary, released whether or not it matched.
            if (!QVStringDecode(data, kQVStringEncodingNative, false, text)) return false;
            bool ok = TextToBoolean(text, r_boolean);
            QVValueRelease(text);
            return ok;
        }
        default:
            return false;
    }
}

// Most of the other conversions fall back on this one, so its choices reach far: null and arrays
// succeed with the empty string instead of failing. On success the caller owns r_string, also
// where it is one of the shared constants.
bool QVExecContext::ConvertToString(QVValueRef value, QVStringRef& r_string) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeArray:
            r_string = QVValueRetain(kQVEmptyString);
            return true;
        case kQVValueTypeCodeBoolean:
            r_string = QVValueRetain(value == kQVTrue ? kQVTrueString : kQVFalseString);
            return true;
        case kQVValueTypeCodeNumber: {
            auto number = static_cast<QVNumberRef>(value);
            if (!QVNumberIsInteger(number))
                return FormatReal(QVNumberFetchAsReal(number), r_string);
            // The number is stored with its new text, so that ConvertTextToReal can later take it
            // back without parsing while octals are off.
            int32_t integer = QVNumberFetchAsInteger(number);
            if (!QVStringFormat(r_string, "%d", int(integer))) return false;
            (void)QVStringSetNumericValue(r_string,
                                          double(integer));  // a hint: a mutable string keeps none
            return true;
        }
        case kQVValueTypeCodeName:
            r_string = QVValueRetain(QVNameGetString(static_cast<QVNameRef>(value)));
            return true;
        case kQVValueTypeCodeString:
            return QVStringCopy(static_cast<QVStringRef>(value), r_string);
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            return QVStringCreateWithNativeChars(
                reinterpret_cast<const char*>(QVDataGetBytePtr(data)), QVDataGetLength(data),
                r_string);
        }
        case kQVValueTypeCodeList:
            return QVListCopyAsString(static_cast<QVListRef>(value), r_string);
        default:
            return false;
    }
}

// Data is shared as it is; every other type goes through its text, so the number 12 becomes the
// data of the text "12" and not of a binary integer. Null and arrays become the data of the empty
// string.
bool QVExecContext::ConvertToData(QVValueRef value, QVDataRef& r_data) {
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeData) {
        r_data = static_cast<QVDataRef>(QVValueRetain(value));
        return true;
    }
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    bool ok = QVDataConvertStringToData(text, r_data);
    QVValueRelease(text);
    return ok;
}

// Names, strings and index numbers take direct ways, and the rest goes through ConvertToString.
// The caller owns the name in r_name.
bool QVExecContext::ConvertToName(QVValueRef value, QVNameRef& r_name) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeName:
            r_name = static_cast<QVNameRef>(QVValueRetain(value));
            return true;
        case kQVValueTypeCodeString:
            return QVNameCreate(static_cast<QVStringRef>(value), r_name);
        case kQVValueTypeCodeNumber: {
            // A number that is strictly an index makes its name without a text in between, which
            // spares array keys a formatting step. Others, such as 1.5, leave the switch and are
            // named by their formatted text.
            uint32_t index;
            if (QVNumberStrictFetchAsIndex(static_cast<QVNumberRef>(value), index))
                return QVNameCreateWithIndex(int32_t(index), r_name);
            break;
        }
        default:
            break;
    }
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    // QVNameCreateAndRelease takes the text over only when it succeeds, so the text has to be
    // released here after a failure, and must not be after a success.
    if (QVNameCreateAndRelease(text, r_name)) return true;
    QVValueRelease(text);
    return false;
}

// The number cache of a string is trusted only while octals are off: it holds what the
// decimal reading (or the formatting that made the text) gives, which a leading zero read as
// octal would contradict. With octals on the text is always parsed and nothing is cached.
bool QVExecContext::ConvertTextToReal(QVStringRef text, double& r_real) {
    // An empty text counts as 0 and is settled before the cache and the parser are asked, whatever
    // the octal setting is.
    if (QVStringIsEmpty(text)) {
        r_real = 0;
        return true;
    }
    bool octals = GetConvertOctals();
    if (!octals && QVStringGetNumericValue(text, r_real)) return true;
    if (!QVTypeConvertStringToReal(text, r_real, octals)) return false;
    if (!octals)
        (void)QVStringSetNumericValue(text, r_real);  // a hint: a mutable string keeps none
    return true;
}

bool QVExecContext::ConvertTextToNumber(QVStringRef text, QVNumberRef& r_number) {
    // The empty text gives the shared zero, retained so that the caller can release the result in
    // the same way as a newly made number.
    if (QVStringIsEmpty(text)) {
        r_number = QVValueRetain(kQVZero);
        return true;
    }
    double real;
    return ConvertTextToReal(text, real) && QVNumberCreateWithReal(real, r_number);
}

// Unlike ConvertToString this refuses arrays, and also booleans. ConvertOtherToNumberOrArray
// depends on the same refusal in ConvertToReal: if an array read as 0 there, its array branch
// would never be reached.
bool QVExecContext::ConvertToNumber(QVValueRef value, QVNumberRef& r_number) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            r_number = QVValueRetain(kQVZero);
            return true;
        case kQVValueTypeCodeNumber:
            r_number = static_cast<QVNumberRef>(QVValueRetain(value));
            return true;
        case kQVValueTypeCodeName:
            return ConvertTextToNumber(QVNameGetString(static_cast<QVNameRef>(value)), r_number);
        case kQVValueTypeCodeString:
            return ConvertTextToNumber(static_cast<QVStringRef>(value), r_number);
        case kQVValueTypeCodeData: {
            double real;
            if (!QVTypeConvertDataToReal(static_cast<QVDataRef>(value), real, GetConvertOctals()))
                return false;
            return QVNumberCreateWithReal(real, r_number);
        }
        default:
            return false;
    }
}

bool QVExecContext::ConvertToArray(QVValueRef value, bool strict, QVArrayRef& r_array) {
    // Emptiness is tested before strict is looked at, so an empty value gives the empty array in
    // both modes. A real array is only retained, not copied.
    if (QVExecValueRefIsEmpty(value)) {
        r_array = QVValueRetain(kQVEmptyArray);
        return true;
    }
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeArray) {
        r_array = static_cast<QVArrayRef>(QVValueRetain(value));
        return true;
    }
    if (strict) return false;
    // The text is made only to learn whether the value has one, and is then dropped. Without
    // strict, "abc" therefore succeeds with the empty array, while a type that ConvertToString
    // refuses still fails.
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    QVValueRelease(text);
    r_array = QVValueRetain(kQVEmptyArray);
    return true;
}

bool QVExecContext::ConvertToBool(QVValueRef value, bool& r_bool) {
    // Booleans are compared by address, which works only because every true value is the one
    // kQVTrue object; ConvertToString relies on the same rule. This shortcut also avoids a retain
    // and release for the value true.
    if (value == kQVTrue) {
        r_bool = true;
        return true;
    }
    QVBooleanRef boolean;
    if (!ConvertToBoolean(value, boolean)) return false;
    r_bool = boolean == kQVTrue;
    QVValueRelease(boolean);
    return true;
}

// Goes through a number value, which is released once the integer is fetched, so texts follow the
// rules of ConvertTextToNumber and the empty text gives 0. r_integer is written only on success.
bool QVExecContext::ConvertToInteger(QVValueRef value, int32_t& r_integer) {
    QVNumberRef number;
    if (!ConvertToNumber(value, number)) return false;
    r_integer = QVNumberFetchAsInteger(number);
    QVValueRelease(number);
    return true;
}

bool QVExecContext::ConvertToUnsignedInteger(QVValueRef value, uint32_t& r_integer) {
    QVNumberRef number;
    if (!ConvertToNumber(value, number)) return false;
    r_integer = QVNumberFetchAsUnsignedInteger(number);
    QVValueRelease(number);
    return true;
}

// The same number as ConvertToNumber gives, without making a number value.
bool QVExecContext::ConvertToReal(QVValueRef value, double& r_real) {
    // The cases must stay in step with those of ConvertToNumber. Double and float targets are
    // converted here and number, integer and unsigned targets there, so a type added to one only
    // would convert for some numeric kinds and fail for others.
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            r_real = 0;
            return true;
        case kQVValueTypeCodeNumber:
            r_real = QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
            return true;
        case kQVValueTypeCodeName:
            return ConvertTextToReal(QVNameGetString(static_cast<QVNameRef>(value)), r_real);
        case kQVValueTypeCodeString:
            return ConvertTextToReal(static_cast<QVStringRef>(value), r_real);
        case kQVValueTypeCodeData:
            return QVTypeConvertDataToReal(static_cast<QVDataRef>(value), r_real,
                                           GetConvertOctals());
        default:
            return false;
    }
}

bool QVExecContext::ConvertToChar(QVValueRef value, char& r_char) {
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    uint32_t length = QVStringGetLength(text);
    bool ok = true;
    // The length counts UTF-16 units, so a character above 0xFFFF has length 2 and is told from
    // two ordinary characters by its code point: "ab" is refused. An empty text succeeds with a
    // zero character.
    if (length == 0) {
        r_char = '\0';
    } else if (length == 1 || (length == 2 && QVStringGetCodepointAtIndex(text, 0) > 0xFFFF)) {
        // One character; one outside the native set becomes "?".
        r_char = length == 1 ? QVStringGetNativeCharAtIndex(text, 0) : '?';
    } else {
        ok = false;
    }
    QVValueRelease(text);
    return ok;
}

// The value is read as text in the form "12,34", giving x 12 and y 34. r_point is written only
// when both numbers were read, so a caller's earlier value survives a failure.
bool QVExecContext::ConvertToPoint(QVValueRef value, QVPoint& r_point) {
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    int16_t x, y;
    bool ok = QVStringToInt16Pair(text, x, y);
    QVValueRelease(text);
    if (ok) r_point = QVPoint{x, y};
    return ok;
}

bool QVExecContext::ConvertToRectangle(QVValueRef value, QVRectangle& r_rectangle) {
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    int16_t sides[4];
    bool ok = QVStringToInt16Quad(text, sides[0], sides[1], sides[2], sides[3]);
    QVValueRelease(text);
    // Sides are bounded here: "10,20,10,50" gives width 1 instead of 0, and height 30.
    // TryToConvertToRectangle leaves such a width at 0.
    if (ok) r_rectangle = MakeRectangle(sides, true);
    return ok;
}

bool QVExecContext::ConvertToColor(QVValueRef value, QVColor& r_color) {
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    bool ok = QVDisplayParseColor(text, r_color);
    QVValueRelease(text);
    return ok;
}

bool QVExecContext::ConvertToMutableString(QVValueRef value, QVStringRef& r_string) {
    QVStringRef text;
    if (!ConvertToString(value, text)) return false;
    // As with QVNameCreateAndRelease, the text is used up only on success, hence the release on
    // the failing path.
    if (QVStringMutableCopyAndRelease(text, r_string)) return true;
    QVValueRelease(text);
    return false;
}

// ---- Tolerant forms -----------------------------------------------------------------------

bool QVExecContext::TryToConvertToUnsignedInteger(QVValueRef value, bool& r_converted,
                                                  uint32_t& r_integer) {
    // In the tolerant forms the return value is true either way, and r_converted tells whether the
    // value could be converted. Callers must test r_converted before using the result, because a
    // failed conversion need not have written it.
    r_converted = ConvertToUnsignedInteger(value, r_integer);
    return true;
}

bool QVExecContext::TryToConvertToReal(QVValueRef value, bool& r_converted, double& r_real) {
    r_converted = ConvertToReal(value, r_real);
    return true;
}

bool QVExecContext::TryToConvertToPoint(QVValueRef value, bool& r_converted, QVPoint& r_point) {
    r_converted = ConvertToPoint(value, r_point);
    return true;
}

bool QVExecContext::TryToConvertToColor(QVValueRef value, bool& r_converted, QVColor& r_color) {
    r_converted = ConvertToColor(value, r_color);
    return true;
}

bool QVExecContext::TryToConvertToRectangle(QVValueRef value, bool& r_converted,
                                            QVRectangle& r_rectangle) {
    // This does not call ConvertToRectangle, because that raises the sides to at least 1. Here
    // "10,20,10,20" keeps width 0 and height 0. r_converted is cleared first so that the early
    // return for a value without a text reports a failed conversion.
    r_converted = false;
    QVStringRef text;
    if (!ConvertToString(value, text)) return true;
    int16_t sides[4];
    r_converted = QVStringToInt16Quad(text, sides[0], sides[1], sides[2], sides[3]);
    QVValueRelease(text);
    if (r_converted) r_rectangle = MakeRectangle(sides, false);
    return true;
}

// ---- Execution values ---------------------------------------------------------------------

bool QVExecContext::ConvertOtherToNumberOrArray(QVExecValue& x_value) {
    // Converts in place, leaving a double or an array. On failure status_ is set and x_value still
    // holds its old value, so the caller remains its owner. Kinds without a case here, such as
    // bool, point and color, fail.
    switch (x_value.kind) {
        case kQVExecValueKindNone:
            QVExecValueRelease(x_value);
            x_value.double_value = 0;
            x_value.kind = kQVExecValueKindDouble;
            return true;
        case kQVExecValueKindValueRef:
        case kQVExecValueKindBooleanRef:
        case kQVExecValueKindStringRef:
        case kQVExecValueKindNameRef:
        case kQVExecValueKindDataRef:
        case kQVExecValueKindNumberRef: {
            QVValueRef value = x_value.valueref_value;
            double real;
            // The number is tried before the array, so null and the empty string become 0 and not
            // an empty array. The old value is released only after a conversion has succeeded,
            // since both attempts read it.
            if (ConvertToReal(value, real)) {
                QVValueRelease(value);
                x_value.bits = 0;
                x_value.double_value = real;
                x_value.kind = kQVExecValueKindDouble;
                return true;
            }
            QVArrayRef array;
            // The strict form is needed: without it a text such as "abc" would turn into an empty
            // array instead of an error. ConvertToArray has retained the array by itself, so
            // releasing the old reference afterwards leaves it alive.
            if (ConvertToArray(value, true, array)) {
                QVValueRelease(value);
                x_value.bits = 0;
                x_value.arrayref_value = array;
                x_value.kind = kQVExecValueKindArrayRef;
                return true;
            }
            break;
        }
        case kQVExecValueKindArrayRef:
        case kQVExecValueKindDouble:
            return true;
        case kQVExecValueKindUInt:
        case kQVExecValueKindInt:
        case kQVExecValueKindFloat: {
            double real = x_value.kind == kQVExecValueKindUInt  ? double(x_value.uint_value)
                          : x_value.kind == kQVExecValueKindInt ? double(x_value.int_value)
                                                                : double(x_value.float_value);
            x_value.bits = 0;
            x_value.double_value = real;
            x_value.kind = kQVExecValueKindDouble;
            return true;
        }
        default:
            break;
    }
    status_ = kQVExecStatusError;
    return false;
}

bool QVExecContext::ExecValueToValueRef(QVExecValue& x_source, QVValueRef& r_value) {
    // The source is moved aside and emptied before anything can fail, so it is used up in either
    // outcome and the caller must not count on it afterwards. On success the caller owns r_value.
    QVExecValue source = x_source;
    x_source = QVExecValueEmpty();
    bool ok = true;
    switch (source.kind) {
        case kQVExecValueKindNone:
            // A value of kind none may still carry a reference, which is then passed on; without
            // one the result is the shared null, retained to give the caller a reference of its
            // own.
            r_value =
                source.valueref_value != nullptr ? source.valueref_value : QVValueRetain(kQVNull);
            break;
        case kQVExecValueKindValueRef:
        case kQVExecValueKindBooleanRef:
        case kQVExecValueKindStringRef:
        case kQVExecValueKindNameRef:
        case kQVExecValueKindDataRef:
        case kQVExecValueKindArrayRef:
        case kQVExecValueKindNumberRef:
            // The reference moves from the source to the result, so there is no retain; adding one
            // would leak the value.
            r_value = source.valueref_value;
            break;
        case kQVExecValueKindUInt: {
            QVNumberRef number;
            ok = QVNumberCreateWithUnsignedInteger(source.uint_value, number);
            if (ok) r_value = number;
            break;
        }
        case kQVExecValueKindInt: {
            QVNumberRef number;
            ok = QVNumberCreateWithInteger(source.int_value, number);
            if (ok) r_value = number;
            break;
        }
        case kQVExecValueKindBool:
            r_value = QVValueRetain(source.bool_value ? kQVTrue : kQVFalse);
            break;
        case kQVExecValueKindDouble:
        case kQVExecValueKindFloat: {
            double real = source.kind == kQVExecValueKindDouble ? source.double_value
                                                                : double(source.float_value);
            QVNumberRef number;
            ok = QVNumberCreateWithReal(real, number);
            if (ok) r_value = number;
            break;
        }
        case kQVExecValueKindChar: {
            QVStringRef text;
            ok = QVStringCreateWithNativeChars(&source.char_value, 1, text);
            if (ok) r_value = text;
            break;
        }
        case kQVExecValueKindPoint: {
            QVStringRef text;
            ok =
                QVStringFormat(text, "%d,%d", int(source.point_value.x), int(source.point_value.y));
            if (ok) r_value = text;
            break;
        }
        case kQVExecValueKindColor: {
            QVStringRef text;
            ok = QVColorFormat(source.color_value, text);
            if (ok) r_value = text;
            break;
        }
        case kQVExecValueKindRectangle: {
            // The rectangle is written as left, top, right and bottom, the form ConvertToRectangle
            // reads: x 10, y 20, width 100 and height 50 give "10,20,110,70". The sums are made in
            // int because the right and bottom sides can exceed 16 bits.
            const QVRectangle& r = source.rectangle_value;
            QVStringRef text;
            ok = QVStringFormat(text, "%d,%d,%d,%d", int(r.x), int(r.y), int(r.x) + int(r.width),
                                int(r.y) + int(r.height));
            if (ok) r_value = text;
            break;
        }
        default:
            ok = false;
            break;
    }
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

// Takes over the reference to value in both outcomes. r_storage must fit the wanted kind and is
// written only on success; for the reference kinds the caller then owns what it holds.
bool QVExecContext::ValueRefToExecValue(QVValueRef value, uint32_t kind, void* r_storage) {
    if (kind == kQVExecValueKindValueRef) {
        // The reference itself is handed to the storage, so this way returns early and skips the
        // release at the end.
        Store(r_storage, value);
        return true;
    }
    bool ok;
    switch (kind) {
        case kQVExecValueKindBooleanRef: {
            QVBooleanRef result;
            ok = ConvertToBoolean(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindStringRef: {
            QVStringRef result;
            ok = ConvertToString(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindNameRef: {
            QVNameRef result;
            ok = ConvertToName(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindDataRef: {
            QVDataRef result;
            ok = ConvertToData(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindArrayRef: {
            QVArrayRef result;
            // The tolerant form is used, so asking for an array from a plain text gives the empty
            // array and no error, in contrast to ConvertOtherToNumberOrArray.
            ok = ConvertToArray(value, false, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindNumberRef: {
            QVNumberRef result;
            ok = ConvertToNumber(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindUInt: {
            uint32_t result;
            ok = ConvertToUnsignedInteger(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindInt: {
            int32_t result;
            ok = ConvertToInteger(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindBool: {
            bool result;
            ok = ConvertToBool(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindDouble:
        case kQVExecValueKindFloat: {
            double result;
            ok = ConvertToReal(value, result);
            if (ok) StoreReal(result, kind, r_storage);
            break;
        }
        case kQVExecValueKindChar: {
            char result;
            ok = ConvertToChar(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindPoint: {
            QVPoint result;
            ok = ConvertToPoint(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindColor: {
            QVColor result;
            ok = ConvertToColor(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        case kQVExecValueKindRectangle: {
            QVRectangle result;
            ok = ConvertToRectangle(value, result);
            if (ok) Store(r_storage, result);
            break;
        }
        default:
            ok = false;
            break;
    }
    // One release serves all cases, even when the result is the same object as value, because the
    // conversions above give a result with a reference of its own.
    QVValueRelease(value);
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

bool QVExecContext::ConvertExecValue(QVExecValue& x_source, uint32_t kind, void* r_storage) {
    // The ways are tried from cheapest to most general: the same kind is moved, numbers and texts
    // are converted directly, and the rest goes through a value reference. The source is used up
    // on all of them, also on failure, so a caller does not release it after the call.
    if (x_source.kind == kind) {
        QVExecValueMove(kind, x_source, r_storage);
        x_source = QVExecValueEmpty();
        return true;
    }
    if (x_source.kind == kQVExecValueKindDouble && kind == kQVExecValueKindInt) {
        // The common index: a number rounded to an integer, as the numeric conversion does.
        Store(r_storage, QVExecRealToInteger(x_source.double_value));
        x_source = QVExecValueEmpty();
        return true;
    }
    if (QVExecValueKindIsNumeric(kind)) {
        if (QVExecValueKindIsNumeric(x_source.kind)) {
            bool ok = ConvertNumericExecValue(x_source, kind, r_storage);
            x_source = QVExecValueEmpty();
            return ok;
        }
        if (x_source.kind == kQVExecValueKindStringRef ||
            x_source.kind == kQVExecValueKindNameRef) {
            // The text of a name is only borrowed from it, so x_source has to stay alive until the
            // conversion is done and is released after it, not before.
            QVStringRef text = x_source.kind == kQVExecValueKindStringRef
                                   ? x_source.stringref_value
                                   : QVNameGetString(x_source.nameref_value);
            bool ok = ConvertStringToNumericExecValue(text, kind, r_storage);
            QVExecValueRelease(x_source);
            return ok;
        }
    }
    QVValueRef value;
    if (!ExecValueToValueRef(x_source, value)) return false;
    // An error already present in the context stops the conversion. The value has left x_source by
    // now, so it must be released here; ValueRefToExecValue, which would otherwise take it, is not
    // reached.
    if (HasError()) {
        QVValueRelease(value);
        return false;
    }
    return ValueRefToExecValue(value, kind, r_storage);
}

bool QVExecContext::ConvertNumericExecValue(const QVExecValue& source, uint32_t kind,
                                            void* r_storage) {
    switch (source.kind) {
        case kQVExecValueKindUInt:
            switch (kind) {
                case kQVExecValueKindUInt:
                // The bits are kept, not clamped: the unsigned 4294967295 becomes the integer -1.
                case kQVExecValueKindInt:
                    // The same 32 bits.
                    Store(r_storage, source.uint_value);
                    return true;
                case kQVExecValueKindDouble:
                    Store(r_storage, double(source.uint_value));
                    return true;
                case kQVExecValueKindFloat:
                    Store(r_storage, float(source.uint_value));
                    return true;
            }
            break;
        case kQVExecValueKindInt:
            switch (kind) {
                // Here too the bits are kept, so the integer -1 becomes the unsigned 4294967295.
                // The real -1 gives 0 instead, because it goes through StoreReal.
                case kQVExecValueKindUInt:
                case kQVExecValueKindInt:
                    Store(r_storage, source.int_value);
                    return true;
                case kQVExecValueKindDouble:
                    Store(r_storage, double(source.int_value));
                    return true;
                case kQVExecValueKindFloat:
                    Store(r_storage, float(source.int_value));
                    return true;
            }
            break;
        case kQVExecValueKindDouble:
        case kQVExecValueKindFloat:
            // StoreReal ignores a kind that is not numeric, so without this test the call would
            // report success with nothing stored. Widening a float to double loses nothing.
            if (!QVExecValueKindIsNumeric(kind)) break;
            StoreReal(source.kind == kQVExecValueKindDouble ? source.double_value
                                                            : double(source.float_value),
                      kind, r_storage);
            return true;
        default:
            break;
    }
    status_ = kQVExecStatusError;
    return false;
}

bool QVExecContext::ConvertStringToNumericExecValue(QVStringRef string, uint32_t kind,
                                                    void* r_storage) {
    // The kind is tested up front because StoreReal would otherwise skip an unsuitable one
    // silently. The string is only borrowed in this method; ConvertExecValue releases its owner.
    if (!QVExecValueKindIsNumeric(kind)) {
        status_ = kQVExecStatusError;
        return false;
    }
    // The cache is keyed to decimal reading, as in ConvertTextToNumber.
    bool octals = GetConvertOctals();
    double real;
    // With octals on, a cached number may not match the reading that is wanted: a text such as
    // "010" can mean 10 or 8. The cache is then passed over both here and when storing below.
    if (!octals && QVStringGetNumericValue(string, real)) {
        StoreReal(real, kind, r_storage);
        return true;
    }
    QVNumberRef number;
    if (!ConvertTextToNumber(string, number)) {
        status_ = kQVExecStatusError;
        return false;
    }
    real = QVNumberFetchAsReal(number);
    if (!octals)
        (void)QVStringSetNumericValue(string, real);  // a hint: a mutable string keeps none
    // Integers are fetched from the number value, while float and double targets use the real
    // already read from it. The number is a temporary and is released after the switch.
    switch (kind) {
        case kQVExecValueKindUInt:
            Store(r_storage, QVNumberFetchAsUnsignedInteger(number));
            break;
        case kQVExecValueKindInt:
            Store(r_storage, QVNumberFetchAsInteger(number));
            break;
        default:
            StoreReal(real, kind, r_storage);
            break;
    }
    QVValueRelease(number);
    return true;
}

// ---- Sets and enumerations ----------------------------------------------------------------

bool QVExecContext::ParseSetValue(const QVExecEnumDescriptor& descriptor, QVExecValue& x_value,
                                  uint32_t& r_bits) {
    // The conversion uses up x_value, also when it fails, and leaves a text owned by this method.
    // Tags that are not in the table are ignored without an error, and an empty text gives 0.
    QVStringRef text;
    if (!ConvertExecValue(x_value, kQVExecValueKindStringRef, &text)) return false;
    uint32_t bits = 0;
    uint32_t length = QVStringGetLength(text);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end;
        // The last item has no comma after it and so ends at the end of the text. Items are not
        // trimmed: in "disk, network" the second one starts with a space, matches nothing, and
        // only bit 0 is set.
        if (!QVStringFirstIndexOfChar(text, ',', start, kQVStringCompareExact, end)) end = length;
        QVRange item{start, end - start};
        for (uint32_t i = 0; i < descriptor.count; ++i) {
            const QVExecEnumEntry& entry = descriptor.entries[i];
            if (QVStringSubstringIsEqualToCString(text, item, entry.tag, kQVStringCompareExact)) {
                // The mask keeps the shift below 32, beyond which it would be undefined.
                // "disk,privacy" gives 1 + 64 = 65, and a repeated tag sets the same bit again
                // without effect.
                bits |= 1u << (entry.value & 31);
                break;
            }
        }
        // Steps over the comma. After the last item start is length + 1, which ends the loop.
        start = end + 1;
    }
    QVValueRelease(text);
    r_bits = bits;
    return true;
}

bool QVExecContext::ParseEnumValue(const QVExecEnumDescriptor& descriptor, QVExecValue& x_value,
                                   uint32_t& r_value) {
    // Uses up x_value like ParseSetValue, but matches the whole text without regard to case and
    // treats an unknown tag as an error. The first matching entry wins, so the order of the table
    // matters when tags differ only in case.
    QVStringRef text;
    if (!ConvertExecValue(x_value, kQVExecValueKindStringRef, &text)) return false;
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        const QVExecEnumEntry& entry = descriptor.entries[i];
        // Hidden entries are not accepted as input, though QVExecFormatEnumValue still writes
        // them, so a value can have a tag that does not read back.
        if (!entry.hidden &&
            QVStringIsEqualToCString(text, entry.tag, kQVStringCompareCaselessNormalized)) {
            QVValueRelease(text);
            r_value = entry.value;
            return true;
        }
    }
    QVValueRelease(text);
    Throw(kQVExecErrorBadEnumValue);
    return false;
}

extern "C" {

bool QVExecFormatSetValue(const QVExecEnumDescriptor& descriptor, uint32_t bits,
                          QVExecValue& r_value) {
    // The reverse of ParseSetValue: bits 5 with the security table gives "disk,process". Tags
    // follow the order of the table, and bits without an entry are left out.
    QVListRef list;
    if (!QVListCreateMutable(',', list)) return false;
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        const QVExecEnumEntry& entry = descriptor.entries[i];
        if ((bits & (1u << (entry.value & 31))) == 0) continue;
        if (!QVListAppendNativeChars(list, entry.tag, std::strlen(entry.tag))) {
            QVValueRelease(list);
            return false;
        }
    }
    QVStringRef text;
    // The list is used up only when the copy succeeds, so the failing path releases it here.
    if (!QVListCopyAsStringAndRelease(list, text)) {
        QVValueRelease(list);
        return false;
    }
    r_value = QVExecValueEmpty();
    r_value.stringref_value = text;
    r_value.kind = kQVExecValueKindStringRef;
    return true;
}

bool QVExecFormatEnumValue(const QVExecEnumDescriptor& descriptor, uint32_t value,
                           QVExecValue& r_value) {
    // The first entry with the value supplies the tag, so where several share a value the earliest
    // is the one written. A value without an entry returns false with r_value untouched; no error
    // is raised, as there is no context here to hold one.
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        const QVExecEnumEntry& entry = descriptor.entries[i];
        if (entry.value != value) continue;
        QVStringRef text;
        if (!QVStringCreateWithCString(entry.tag, text)) return false;
        r_value = QVExecValueEmpty();
        r_value.stringref_value = text;
        r_value.kind = kQVExecValueKindStringRef;
        return true;
    }
    return false;
}

}  // extern "C"
