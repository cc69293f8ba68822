// Number values, their parser and their answers to the value core.
//
// Number text is read and written without the C library's locale-dependent conversions: the
// engine may set any locale, and number text is always in the C locale.
#include <cfloat>
#include <charconv>
#include <cmath>

#include "foundation/assert.h"
#include "foundation/init_steps.h"
#include "foundation/native.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
QVNumberRef kQVZero = nullptr;
QVNumberRef kQVOne = nullptr;
QVNumberRef kQVMinusOne = nullptr;
}

namespace {

constexpr uint32_t kFlagReal = 0x1;

struct NumberRecord {
    QVValueHeader header;
    union {
        int32_t integer;
        double real;
    };
};

const NumberRecord* Record(QVNumberRef number) {
    return QVValueRecord<NumberRecord>(number);
}

bool IsNaN(QVNumberRef number) {
    return QVNumberIsReal(number) && std::isnan(Record(number)->real);
}

bool Equal(QVValueRef left, QVValueRef right) {
    return QVNumberCompareTo(static_cast<QVNumberRef>(left), static_cast<QVNumberRef>(right)) == 0;
}

uint32_t Hash(QVValueRef value) {
    auto number = static_cast<QVNumberRef>(value);
    // QVHashDouble gives every NaN the same hash, as equality requires.
    return QVNumberIsReal(number) ? QVHashDouble(Record(number)->real)
                                  : QVHashInteger(Record(number)->integer);
}

// "%d" of an integer and "%lf" of a real, as the C locale writes them.
bool Describe(QVValueRef value, QVStringRef& r_description) {
    auto number = static_cast<QVNumberRef>(value);
    // DBL_MAX in fixed notation takes 309 digits, the sign and seven more.
    char text[330];
    std::to_chars_result result;
    if (QVNumberIsReal(number)) {
        double real = Record(number)->real;
        if (std::isnan(real)) {
            const char* nan = std::signbit(real) ? "-nan" : "nan";
            return QVStringCreateWithCString(nan, r_description);
        }
        result = std::to_chars(text, text + sizeof text, real, std::chars_format::fixed, 6);
    } else {
        result = std::to_chars(text, text + sizeof text, Record(number)->integer);
    }
    return QVStringCreateWithNativeChars(text, size_t(result.ptr - text), r_description);
}

bool Create(uint32_t flags, QVNumberRef& r_number, auto&& fill) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeNumber, sizeof(NumberRecord), value)) return false;
    auto record = QVValueRecord<NumberRecord>(value);
    record->header.flags |= flags;
    fill(*record);
    r_number = static_cast<QVNumberRef>(value);
    return true;
}

// ---- Parsing ------------------------------------------------------------------------------
// Both scanners read the text [p, p + n) and never past it. Each reports where its conversion
// ended as an offset from p; 0 when it converted nothing, white space included, as the C
// library's conversions do.

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool IsHexDigit(char c) {
    return DigitValue(c) < 16;
}

// The grammar of strtol from `start`: white space, a sign, "0x" in base 16, digits. With no
// digits nothing is converted: the value is 0 and the end is `start`. The value is gathered in
// 64 bits and saturates; `in_range` says whether it is a signed 32-bit value.
struct IntegerScan {
    size_t end;
    bool in_range;
    int32_t value;
};

IntegerScan ScanInteger(const char* p, size_t n, size_t start, int base) {
    size_t i = start;
    while (i < n && IsSpace(p[i]))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    if (base == 16 && i + 2 < n && p[i] == '0' && (p[i + 1] | 0x20) == 'x' && IsHexDigit(p[i + 2]))
        i += 2;
    size_t digits = i;
    uint64_t magnitude = 0;
    constexpr uint64_t kSaturated = uint64_t(1) << 40;
    while (i < n && DigitValue(p[i]) < base) {
        if (magnitude < kSaturated) magnitude = magnitude * uint64_t(base) + DigitValue(p[i]);
        ++i;
    }
    if (i == digits) return IntegerScan{start, true, 0};
    uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (magnitude > limit) return IntegerScan{i, false, 0};
    int64_t value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return IntegerScan{i, true, int32_t(value)};
}

// The grammar of strtod: white space, a sign, then a hexadecimal real after "0x", a decimal
// real, or an infinity or NaN. Overflow and underflow (a result too small to be normal) are
// range errors.
struct RealScan {
    size_t end;
    bool in_range;
    double value;
};

RealScan ScanReal(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && IsSpace(p[i]))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    if (i >= n) return RealScan{0, false, 0};
    const char* first = p + i;
    const char* last = p + n;
    std::from_chars_result result;
    double value = 0;
    bool hex = i + 1 < n && p[i] == '0' && (p[i + 1] | 0x20) == 'x' &&
               ((i + 2 < n && IsHexDigit(p[i + 2])) ||
                (i + 3 < n && p[i + 2] == '.' && IsHexDigit(p[i + 3])));
    if (hex) {
        result = std::from_chars(first + 2, last, value, std::chars_format::hex);
    } else {
        // from_chars takes a minus sign of its own; a second sign is not a number.
        if (*first == '-' || *first == '+') return RealScan{0, false, 0};
        result = std::from_chars(first, last, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument) return RealScan{0, false, 0};
    size_t end = size_t(result.ptr - p);
    if (result.ec == std::errc::result_out_of_range) return RealScan{end, false, 0};
    if (value != 0 && std::isfinite(value) && std::fabs(value) < DBL_MIN)
        return RealScan{end, false, 0};
    return RealScan{end, true, negative ? -value : value};
}

enum class Mode { kWhole, kPartial };

bool Convert(const char* p, size_t n, Mode mode, bool integer_only, uint32_t& r_count,
             QVNumberRef& r_number) {
    int base = 10;
    size_t digits = 0;
    if (!integer_only && n >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        digits = 2;
    }
    IntegerScan integer = ScanInteger(p, n, digits, base);
    bool integer_counts =
        integer.in_range && (mode == Mode::kWhole ? integer.end == n : integer.end > digits);
    bool real_allowed = !integer_only && base == 10;
    if (integer_counts && (mode == Mode::kWhole || !real_allowed)) {
        r_count = uint32_t(integer.end);
        return QVNumberCreateWithInteger(integer.value, r_number);
    }
    if (!real_allowed) return false;
    RealScan real = ScanReal(p, n);
    // A partial parse takes the longer reading; a real that reads further but is out of
    // range means the text there is no number.
    if (integer_counts && real.end <= integer.end) {
        r_count = uint32_t(integer.end);
        return QVNumberCreateWithInteger(integer.value, r_number);
    }
    if (!real.in_range || (mode == Mode::kWhole ? real.end != n : real.end == 0)) return false;
    r_count = uint32_t(real.end);
    return QVNumberCreateWithReal(real.value, r_number);
}

// Runs the conversion over native text: the bytes of an immutable native string in place,
// otherwise a native copy of the range ("?" for a character without a native form), which
// leaves a mutable string's storage as it is.
bool ConvertString(QVStringRef string, uint32_t offset, uint32_t length, Mode mode,
                   bool integer_only, uint32_t& r_count, QVNumberRef& r_number) {
    uint32_t size = QVStringGetLength(string);
    uint32_t start = offset < size ? offset : size;
    uint32_t count = length < size - start ? length : size - start;
    if (!QVStringIsMutable(string) && QVStringIsNative(string))
        return Convert(QVStringGetNativeCharPtr(string) + start, count, mode, integer_only, r_count,
                       r_number);
    char buffer[64];
    void* block = nullptr;
    char* chars = buffer;
    if (count > sizeof buffer) {
        if (!QVMemoryAllocate(count, block)) return false;
        chars = static_cast<char*>(block);
    }
    QVStringGetNativeChars(string, QVRange{start, count}, chars);
    bool parsed = Convert(chars, count, mode, integer_only, r_count, r_number);
    QVMemoryDeallocate(block);
    return parsed;
}

}  // namespace

const QVValueKindOperations kQVNumberKindOperations = {nullptr, nullptr, Equal, Hash, Describe};

extern "C" {

bool QVNumberInitialize(void) {
    return QVNumberCreateWithInteger(0, kQVZero) && QVNumberCreateWithInteger(1, kQVOne) &&
           QVNumberCreateWithInteger(-1, kQVMinusOne);
}

void QVNumberFinalize(void) {
    QVValueRelease(kQVMinusOne);
    QVValueRelease(kQVOne);
    QVValueRelease(kQVZero);
    kQVZero = kQVOne = kQVMinusOne = nullptr;
}

bool QVNumberCreateWithInteger(int32_t value, QVNumberRef& r_number) {
    return Create(0, r_number, [value](NumberRecord& record) { record.integer = value; });
}

bool QVNumberCreateWithUnsignedInteger(uint32_t value, QVNumberRef& r_number) {
    if (value < 0x80000000u) return QVNumberCreateWithInteger(int32_t(value), r_number);
    return QVNumberCreateWithReal(double(value), r_number);
}

bool QVNumberCreateWithReal(double value, QVNumberRef& r_number) {
    return Create(kFlagReal, r_number, [value](NumberRecord& record) { record.real = value; });
}

bool QVNumberTryOverwriteWithReal(QVNumberRef number, double value) {
    auto record = QVValueRecord<NumberRecord>(number);
    if (record->header.references != 1 || (record->header.flags & kQVValueFlagInterned) != 0)
        return false;
    QV_ASSERT(!QVValueIsUnique(number));
    record->header.flags |= kFlagReal;
    record->real = value;
    return true;
}

bool QVNumberIsInteger(QVNumberRef number) {
    return !QVNumberIsReal(number);
}

bool QVNumberIsReal(QVNumberRef number) {
    return (Record(number)->header.flags & kFlagReal) != 0;
}

int32_t QVNumberFetchAsInteger(QVNumberRef number) {
    if (QVNumberIsInteger(number)) return Record(number)->integer;
    double x = Record(number)->real;
    if (std::isnan(x)) return 0;
    double rounded = x < 0 ? std::trunc(x - 0.5) : std::trunc(x + 0.5);
    if (rounded >= 2147483647.0) return INT32_MAX;
    if (rounded <= -2147483648.0) return INT32_MIN;
    return int32_t(rounded);
}

uint32_t QVNumberFetchAsUnsignedInteger(QVNumberRef number) {
    if (QVNumberIsInteger(number)) {
        int32_t value = Record(number)->integer;
        return value < 0 ? 0 : uint32_t(value);
    }
    double x = Record(number)->real;
    if (!(x >= 0)) return 0;
    double rounded = std::trunc(x + 0.5);
    if (rounded >= 4294967295.0) return UINT32_MAX;
    return uint32_t(rounded);
}

double QVNumberFetchAsReal(QVNumberRef number) {
    return QVNumberIsReal(number) ? Record(number)->real : double(Record(number)->integer);
}

bool QVNumberTryFetchBothAsReals(QVValueRef first, QVValueRef second, double& r_first,
                                 double& r_second) {
    if (first == nullptr || second == nullptr ||
        QVValueTypeCodeOf(first) != kQVValueTypeCodeNumber ||
        QVValueTypeCodeOf(second) != kQVValueTypeCodeNumber)
        return false;
    const NumberRecord* a = Record(static_cast<QVNumberRef>(first));
    const NumberRecord* b = Record(static_cast<QVNumberRef>(second));
    r_first = (a->header.flags & kFlagReal) != 0 ? a->real : double(a->integer);
    r_second = (b->header.flags & kFlagReal) != 0 ? b->real : double(b->integer);
    return true;
}

bool QVNumberStrictFetchAsIndex(QVNumberRef number, uint32_t& r_index) {
    if (QVNumberIsInteger(number)) {
        r_index = uint32_t(Record(number)->integer);
        return true;
    }
    double x = Record(number)->real;
    // The range test comes first: converting a NaN or an out-of-range real is undefined.
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return false;
    int32_t truncated = int32_t(x);
    if (double(truncated) != x) return false;
    r_index = uint32_t(truncated);
    return true;
}

int32_t QVNumberCompareTo(QVNumberRef left, QVNumberRef right) {
    if (QVNumberIsInteger(left) && QVNumberIsInteger(right)) {
        int32_t a = Record(left)->integer, b = Record(right)->integer;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    bool left_nan = IsNaN(left), right_nan = IsNaN(right);
    if (left_nan || right_nan) return left_nan == right_nan ? 0 : left_nan ? 1 : -1;
    double a = QVNumberFetchAsReal(left), b = QVNumberFetchAsReal(right);
    return a < b ? -1 : a > b ? 1 : 0;
}

bool QVNumberParse(QVStringRef string, QVNumberRef& r_number) {
    uint32_t count;
    return ConvertString(string, 0, UINT32_MAX, Mode::kWhole, false, count, r_number);
}

bool QVNumberParseInteger(QVStringRef string, QVNumberRef& r_number) {
    uint32_t count;
    return ConvertString(string, 0, UINT32_MAX, Mode::kWhole, true, count, r_number);
}

bool QVNumberParseOffset(QVStringRef string, uint32_t offset, uint32_t length,
                         QVNumberRef& r_number) {
    uint32_t count;
    return ConvertString(string, offset, length, Mode::kWhole, false, count, r_number);
}

bool QVNumberParseOffsetPartial(QVStringRef string, uint32_t offset, uint32_t& r_count,
                                QVNumberRef& r_number) {
    uint32_t count;
    if (!ConvertString(string, offset, UINT32_MAX, Mode::kPartial, false, count, r_number))
        return false;
    r_count = count;
    return true;
}

bool QVNumberParseUnicodeChars(const char16_t* chars, size_t count, QVNumberRef& r_number) {
    char buffer[64];
    void* block = nullptr;
    char* native = buffer;
    if (count > sizeof buffer) {
        if (!QVMemoryAllocate(count, block)) return false;
        native = static_cast<char*>(block);
    }
    for (size_t i = 0; i < count; ++i)
        native[i] = QVNativeCharFromUnicodeLossy(chars[i]);
    uint32_t used;
    bool parsed = Convert(native, count, Mode::kWhole, false, used, r_number);
    QVMemoryDeallocate(block);
    return parsed;
}

}  // extern "C"
