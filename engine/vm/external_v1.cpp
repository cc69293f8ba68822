// Externals of the new form: the describe record, the handler call, the variables handed to
// them and the table of engine services they call.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "engine/platform/display.h"
#include "engine/platform/engine_services.h"
#include "engine/platform/notify.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_format.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/services.h"
#include "engine/script/variable.h"
#include "engine/vm/external_forms.h"
#include "engine/vm/external_interface.h"
#include "engine/vm/external_variable.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/array.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Runs libraries that describe their handlers in a record and reach values through a table of
// engine functions. Prepare fetches the record, Initialize notes the engine thread and passes
// kInterface to the library, and Handle wraps the parameters, the result and the it variable for
// one handler call. The table's functions test their arguments, convert between engine values and
// C forms, and answer with a code; settings come from CallingContext, the running handler's or a
// shared default. Strings go out as blocks for the external to free, except native text fetched
// from a variable, which the variable keeps.
constexpr uint32_t kExecErrorExternalFailed = 634;
// How far a number may lie from a whole one and still be taken as it. 2.9999999999999996 is about
// 4.4e-16 below 3 and counts as 3; 2.999999 does not.
constexpr double kIntegerTolerance = 2.220446049250313e-15;

// ---- The engine thread ------------------------------------------------------------------------

std::thread::id s_engine_thread;

// Every slot but 1 and 24 belongs to the engine thread.
void AssertEngineThread() {
    // A default thread id means that no external has been initialised yet, so the check passes
    // until Initialize records the thread.
    QV_ASSERT(s_engine_thread == std::thread::id() ||
              s_engine_thread == std::this_thread::get_id());
}

// ---- Values and text ------------------------------------------------------------------------

QVExternalVariable* Of(__QVVariable* variable) {
    // The external holds an opaque pointer to what is a QVExternalVariable. Handed takes the base
    // class pointer, so a derived object is converted to its base first and this cast gets the
    // same address back.
    return reinterpret_cast<QVExternalVariable*>(variable);
}
__QVVariable* Handed(QVExternalVariable* variable) {
    return reinterpret_cast<__QVVariable*>(variable);
}

QVExecContext& CallingContext() {
    // The running handler's context is used itself, not a copy, so its case rule, number format
    // and delimiters govern what an external asks for during a call.
    if (gQVCurrentExecContext != nullptr) return *gQVCurrentExecContext;
    // Outside any handler the default settings hold, in a context that engine close drops.
    if (gQVExternals.default_context == nullptr)
        gQVExternals.default_context = new (std::nothrow) QVExecContext;
    QV_ASSERT(gQVExternals.default_context != nullptr);
    return *gQVExternals.default_context;
}

// An array without elements is empty too, which lets the key functions treat it and the empty
// string alike. Numbers, booleans and data are not empty, whatever they hold.
bool IsEmptyValue(QVValueRef value) {
    if (value == nullptr) return true;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return true;
        case kQVValueTypeCodeString:
            return QVStringGetLength(static_cast<QVStringRef>(value)) == 0;
        case kQVValueTypeCodeName:
            return QVStringGetLength(QVNameGetString(static_cast<QVNameRef>(value))) == 0;
        case kQVValueTypeCodeArray:
            return QVArrayIsEmpty(static_cast<QVArrayRef>(value));
        default:
            return false;
    }
}

bool IsArray(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeArray;
}

uint32_t NumberFormatOf(uint32_t option) {
    // Two bits of the option word: 0 leaves the format to the calling context, and 1 to 3 pick a
    // fixed one in FormatNumber.
    return (option >> kQVExternalNumberFormatShift) & 3;
}

// Whether a text starting "0" (not "0x") reads as octal.
bool OctalsOf(uint32_t option) {
    // 0 follows the calling context, 1 forces octal reading on, and 2 and 3 force it off.
    // CaseSensitiveOf reads its own two bits by the same scheme.
    switch ((option >> kQVExternalConvertOctalsShift) & 3) {
        case 0:
            return CallingContext().GetConvertOctals();
        case 1:
            return true;
        default:
            return false;
    }
}

bool CaseSensitiveOf(uint32_t option) {
    switch ((option >> kQVExternalCaseSensitiveShift) & 3) {
        case 0:
            return CallingContext().IsCaseSensitive();
        case 1:
            return true;
        default:
            return false;
    }
}

bool FormatNumber(double number, uint32_t option, QVStringRef& r_text) {
    // For 0.5, format 1 gives "0.500000", format 2 "5.000000e-01" and format 3 "0.5"; format 0
    // goes by the context's width and decimals.
    switch (NumberFormatOf(option)) {
        case 1:
            return QVStringFormat(r_text, "%f", number);
        case 2:
            return QVStringFormat(r_text, "%e", number);
        case 3:
            return QVStringFormat(r_text, "%0.16g", number);
        default: {
            QVExecContext& context = CallingContext();
            return QVNumberFormatAsString(number, context.GetNumberFormatWidth(),
                                          context.GetNumberFormatDecimals(),
                                          context.GetNumberFormatForcedDecimals(), r_text);
        }
    }
}

// The text form of a value: 0, 12 for an array, 1 when memory runs out.
uint32_t TextOf(QVValueRef value, uint32_t option, QVStringRef& r_text) {
    // A success leaves the caller one reference in r_text, whether the string is new or the
    // value's own, so it is released the same way in either case. A null pointer reads as empty,
    // like the null value.
    if (value == nullptr) {
        r_text = QVValueRetain(kQVEmptyString);
        return kQVExternalOk;
    }
    bool made = false;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            r_text = QVValueRetain(kQVEmptyString);
            return kQVExternalOk;
        case kQVValueTypeCodeBoolean:
            made = QVStringCreateWithNativeChars(value == kQVTrue ? "true" : "false",
                                                 value == kQVTrue ? 4 : 5, r_text);
            break;
        case kQVValueTypeCodeNumber:
            // Numbers are the one case in which the option has a say.
            made =
                FormatNumber(QVNumberFetchAsReal(static_cast<QVNumberRef>(value)), option, r_text);
            break;
        case kQVValueTypeCodeName:
            r_text = QVValueRetain(QVNameGetString(static_cast<QVNameRef>(value)));
            return kQVExternalOk;
        case kQVValueTypeCodeString:
            r_text = QVValueRetain(static_cast<QVStringRef>(value));
            return kQVExternalOk;
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            made =
                QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                                              QVDataGetLength(data), r_text);
            break;
        }
        default:
            // Reached by arrays and by other types that have no text form.
            return kQVExternalNotAString;
    }
    return made ? kQVExternalOk : kQVExternalOutOfMemory;
}

// The text as native bytes (a copy the caller frees with QVMemoryDeallocate), NFC first.
uint32_t NativeBytesOf(QVStringRef text, bool normalise, char*& r_bytes, uint32_t& r_length) {
    QVAutoStringRef normal;
    if (normalise) {
        if (!QVStringNormalizedCopyNFC(text, normal.Out())) return kQVExternalOutOfMemory;
    } else {
        normal = QVAutoStringRef::Retained(text);
    }
    QVAutoDataRef bytes;
    if (!QVStringEncode(normal, kQVStringEncodingNative, false, bytes.Out()))
        return kQVExternalOutOfMemory;
    uint32_t length = QVDataGetLength(bytes);
    void* block = nullptr;
    // The extra byte holds a terminator that the length does not count. It also lets callers read
    // the first byte of an empty text, where they get 0.
    if (!QVMemoryAllocate(length + 1, block)) return kQVExternalOutOfMemory;
    if (length != 0) std::memcpy(block, QVDataGetBytePtr(bytes), length);
    static_cast<char*>(block)[length] = '\0';
    // The outputs are set on success alone, so after a failure the caller has nothing to free.
    r_bytes = static_cast<char*>(block);
    r_length = length;
    return kQVExternalOk;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The integer rules over native text.
uint32_t IntegerFromChars(const char* text, uint32_t length, bool octals, bool is_signed,
                          int64_t& r_value) {
    // Accepts space, a sign, digits and space again, and writes r_value on success alone. "0x1F"
    // gives 31, "010" gives 8 with octals and 10 without, "12.00" gives 12, "12.5" is not an
    // integer and "." is not a number.
    uint32_t at = 0;
    while (at < length && IsSpace(text[at]))
        at += 1;
    if (at == length) return kQVExternalNotANumber;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        at += 1;
        if (at == length) return kQVExternalNotANumber;
    }
    uint64_t value = 0;
    // The value is tested after each digit. Before a step it is at most 0xFFFFFFFF, and that times
    // 16 plus 15 still fits in 64 bits, so the test sees the true value: 4294967296 is refused at
    // its last digit.
    auto add = [&](uint32_t base, uint32_t digit) {
        value = value * base + digit;
        return value <= 0xFFFFFFFFu;
    };
    if (at + 1 < length + 1 && text[at] == '0' && at + 1 < length &&
        (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
        // The first character that is no hex digit ends the loop and is left to the check for
        // trailing space, so "0x1G" fails there as not a number.
        for (; at < length; ++at) {
            char c = text[at];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = uint32_t(c - 'A' + 10);
            else
                break;
            if (!add(16, digit)) return kQVExternalNumericOverflow;
        }
    } else {
        bool octal = false;
        bool digits = false;
        // The leading 0 is itself a digit, so "0" alone is a number. With octals on, "08" stops at
        // the 8 and fails the check for trailing space; with octals off it gives 8.
        if (text[at] == '0') {
            at += 1;
            digits = true;
            octal = octals;
        }
        if (octal) {
            for (; at < length && text[at] >= '0' && text[at] <= '7'; ++at)
                if (!add(8, uint32_t(text[at] - '0'))) return kQVExternalNumericOverflow;
        } else {
            for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
                digits = true;
                if (!add(10, uint32_t(text[at] - '0'))) return kQVExternalNumericOverflow;
            }
            // A fraction is accepted as long as it consists of zeros. Digits on one side of the
            // point are enough, so "5." gives 5 and ".0" gives 0.
            if (at < length && text[at] == '.') {
                at += 1;
                bool fraction = false;
                for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
                    fraction = true;
                    if (text[at] != '0') return kQVExternalNotAnInteger;
                }
                if (!digits && !fraction) return kQVExternalNotANumber;
                digits = true;
            }
            if (!digits) return kQVExternalNotANumber;
        }
    }
    for (; at < length; ++at)
        if (!IsSpace(text[at])) return kQVExternalNotANumber;
    // The digit loops have already held the value to 32 bits, so for an unsigned reading a minus
    // sign is the one thing left to refuse.
    if (!is_signed) {
        if (negative) return kQVExternalNumericOverflow;
        r_value = int64_t(value);
        return kQVExternalOk;
    }
    // Negating in 64 bits lets -2147483648 through, although its digits alone are one more than
    // INT32_MAX.
    int64_t signed_value = negative ? -int64_t(value) : int64_t(value);
    if (signed_value < INT32_MIN || signed_value > INT32_MAX) return kQVExternalNumericOverflow;
    r_value = signed_value;
    return kQVExternalOk;
}

uint32_t IntegerFromNumber(double number, bool is_signed, int64_t& r_value) {
    if (std::isnan(number)) return kQVExternalNotAnInteger;
    bool negative = number < 0;
    // The rounding works on the magnitude, so it is the same on both sides of zero:
    // -2.9999999999999996 becomes -3.
    double magnitude = std::fabs(number);
    double whole = std::floor(magnitude);
    // For infinity this difference is not a number, the tolerance test below is then false, and
    // the range test answers overflow.
    double fraction = magnitude - whole;
    if (fraction >= kIntegerTolerance) {
        if (1.0 - fraction < kIntegerTolerance)
            whole += 1;
        else
            return kQVExternalNotAnInteger;
    }
    // The range is tested while the value is still a double, because converting a double that does
    // not fit to an integer is undefined.
    if (!is_signed) {
        if (negative || whole > 4294967295.0) return kQVExternalNumericOverflow;
        r_value = int64_t(whole);
        return kQVExternalOk;
    }
    double value = negative ? -whole : whole;
    if (value < -2147483648.0 || value > 2147483647.0) return kQVExternalNumericOverflow;
    r_value = int64_t(value);
    return kQVExternalOk;
}

uint32_t IntegerOf(QVValueRef value, uint32_t option, bool is_signed, int64_t& r_value) {
    // A number is judged as a number and not by its text, so a number format with few decimals
    // cannot hide a fraction. Other values are read by their text, and an empty text is not a
    // number.
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeNumber)
        return IntegerFromNumber(QVNumberFetchAsReal(static_cast<QVNumberRef>(value)), is_signed,
                                 r_value);
    QVAutoStringRef text;
    if (uint32_t code = TextOf(value, option, text.Out())) return code;
    char* bytes = nullptr;
    uint32_t length = 0;
    if (uint32_t code = NativeBytesOf(text, false, bytes, length)) return code;
    uint32_t code = IntegerFromChars(bytes, length, OctalsOf(option), is_signed, r_value);
    QVMemoryDeallocate(bytes);
    return code;
}

uint32_t RealOf(QVValueRef value, uint32_t option, double& r_value) {
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeNumber) {
        r_value = QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
        return kQVExternalOk;
    }
    QVAutoStringRef text;
    if (uint32_t code = TextOf(value, option, text.Out())) return code;
    char* bytes = nullptr;
    uint32_t length = 0;
    if (uint32_t code = NativeBytesOf(text, false, bytes, length)) return code;
    // Several paths return from here on, and this frees the copy on each of them.
    QVScopeExit free_bytes([&] { QVMemoryDeallocate(bytes); });
    uint32_t at = 0;
    while (at < length && IsSpace(bytes[at]))
        at += 1;
    if (at == length) return kQVExternalNotANumber;
    bool negative = false;
    if (bytes[at] == '+' || bytes[at] == '-') {
        negative = bytes[at] == '-';
        at += 1;
        if (at == length) return kQVExternalNotANumber;
    }
    bool hex =
        bytes[at] == '0' && at + 1 < length && (bytes[at + 1] == 'x' || bytes[at + 1] == 'X');
    // These texts go through the integer rules, with octals on since that question is settled
    // here, and unsigned because the sign is held apart: "-0x10" gives 16 and then -16. They are
    // bound to 32 bits, which decimal texts are not.
    if (hex || (bytes[at] == '0' && OctalsOf(option))) {
        int64_t whole = 0;
        if (uint32_t code = IntegerFromChars(bytes + at, length - at, true, false, whole))
            return code;
        r_value = negative ? -double(whole) : double(whole);
        return kQVExternalOk;
    }
    // The C library reads at most the first 383 characters.
    char window[384];
    // 383 characters and a terminator of its own fill the window.
    uint32_t count = length - at < 383 ? length - at : 383;
    std::memcpy(window, bytes + at, count);
    window[count] = '\0';
    char* end = nullptr;
    double number = std::strtod(window, &end);
    if (end == window) return kQVExternalNotANumber;
    // What follows the number must be space, first inside the window and then in the text beyond
    // it. A number whose digits run past the window is therefore refused, while trailing space of
    // any length is accepted.
    for (uint32_t i = uint32_t(end - window); i < count; ++i)
        if (!IsSpace(window[i])) return kQVExternalNotANumber;
    if (count < length - at)
        for (uint32_t i = at + count; i < length; ++i)
            if (!IsSpace(bytes[i])) return kQVExternalNotANumber;
    r_value = negative ? -number : number;
    return kQVExternalOk;
}

uint32_t BooleanOf(QVValueRef value, uint32_t option, bool& r_value) {
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeBoolean) {
        r_value = value == kQVTrue;
        return kQVExternalOk;
    }
    QVAutoStringRef text;
    // An array has no text form. Asked for as a boolean it answers that it is not a boolean, the
    // same code as a text that is neither word.
    if (uint32_t code = TextOf(value, option, text.Out()))
        return code == kQVExternalNotAString ? uint32_t(kQVExternalNotABoolean) : code;
    // "TRUE" and "True" count as well; "1", "yes" and the empty text do not.
    if (QVStringIsEqualToNativeChars(text, "true", 4, kQVStringCompareCaseless)) {
        r_value = true;
    } else if (QVStringIsEqualToNativeChars(text, "false", 5, kQVStringCompareCaseless)) {
        r_value = false;
    } else {
        return kQVExternalNotABoolean;
    }
    return kQVExternalOk;
}

// A value from the C form of the option's type; 8 for a type it has none of.
uint32_t ValueFromC(uint32_t option, const void* source, QVValueRef& r_value) {
    // The source is the address of the C value: of an int32_t for an integer, of the char pointer
    // for a C string. The variable type is the exception, where it is the variable itself. On
    // success the caller owns one reference in r_value.
    if (source == nullptr) return kQVExternalNoValue;
    bool made = false;
    switch (option & 0xFF) {
        case kQVExternalTypeVariable: {
            QVExternalVariable* other =
                Of(const_cast<__QVVariable*>(static_cast<const __QVVariable*>(source)));
            // The other variable's value is shared by adding a reference; one that has no value
            // gives the empty string.
            QVValueRef value = other->GetValue();
            r_value = QVValueRetain(value != nullptr ? value : kQVEmptyString);
            return kQVExternalOk;
        }
        case kQVExternalTypeBoolean:
            r_value = QVValueRetain(*static_cast<const bool*>(source) ? kQVTrue : kQVFalse);
            return kQVExternalOk;
        case kQVExternalTypeInteger: {
            QVNumberRef number = nullptr;
            made = QVNumberCreateWithInteger(*static_cast<const int32_t*>(source), number);
            r_value = number;
            break;
        }
        case kQVExternalTypeCardinal: {
            QVNumberRef number = nullptr;
            made = QVNumberCreateWithUnsignedInteger(*static_cast<const uint32_t*>(source), number);
            r_value = number;
            break;
        }
        case kQVExternalTypeReal: {
            QVNumberRef number = nullptr;
            made = QVNumberCreateWithReal(*static_cast<const double*>(source), number);
            r_value = number;
            break;
        }
        case kQVExternalTypeNativeChars:
        case kQVExternalTypeUtf8Chars: {
            auto chars = static_cast<const QVExternalChars*>(source);
            QVStringRef text = nullptr;
            made = (option & 0xFF) == kQVExternalTypeNativeChars
                       ? QVStringCreateWithNativeChars(chars->buffer, chars->length, text)
                       : QVStringCreateWithBytes(chars->buffer, chars->length,
                                                 kQVStringEncodingUTF8, false, text);
            r_value = text;
            break;
        }
        case kQVExternalTypeNativeCString:
        case kQVExternalTypeUtf8CString: {
            const char* chars = *static_cast<const char* const*>(source);
            // A null pointer behind a valid source reads as the empty string; a null source was
            // refused above.
            size_t length = chars != nullptr ? std::strlen(chars) : 0;
            QVStringRef text = nullptr;
            made = (option & 0xFF) == kQVExternalTypeNativeCString
                       ? QVStringCreateWithNativeChars(chars, length, text)
                       : QVStringCreateWithBytes(chars, length, kQVStringEncodingUTF8, false, text);
            r_value = text;
            break;
        }
        case kQVExternalTypeUtf16Chars: {
            auto chars = static_cast<const QVExternalUniChars*>(source);
            QVStringRef text = nullptr;
            made = QVStringCreateWithChars(reinterpret_cast<const char16_t*>(chars->buffer),
                                           chars->length, text);
            r_value = text;
            break;
        }
        case kQVExternalTypeUtf16CString: {
            auto units = *static_cast<const char16_t* const*>(source);
            size_t length = 0;
            // Counts 16-bit units up to the first zero, so a character stored as a surrogate pair
            // adds 2.
            while (units != nullptr && units[length] != 0)
                length += 1;
            QVStringRef text = nullptr;
            made = QVStringCreateWithChars(units, length, text);
            r_value = text;
            break;
        }
        case kQVExternalTypeNativeChar: {
            QVStringRef text = nullptr;
            made = QVStringCreateWithNativeChars(static_cast<const char*>(source), 1, text);
            r_value = text;
            break;
        }
        default:
            return kQVExternalUnsupportedOption;
    }
    return made ? kQVExternalOk : kQVExternalOutOfMemory;
}

// A new malloc block holding the bytes and a terminator, as externals free them.
template <typename Unit>
Unit* HandOver(const Unit* units, size_t count) {
    // One unit more than the count, so the block ends with a zero of its own width, also for the
    // forms that carry a length. Text that sits in a QVMemoryAllocate block is copied into such a
    // block before an external may own it.
    auto block = static_cast<Unit*>(std::malloc((count + 1) * sizeof(Unit)));
    if (block == nullptr) return nullptr;
    if (count != 0) std::memcpy(block, units, count * sizeof(Unit));
    block[count] = 0;
    return block;
}

// Who frees the text depends on its form. Native strings stay with the variable, valid until its
// next native fetch, and the external must not free them; UTF-8 and UTF-16 strings come from
// HandOver and are the external's. The variable may be null except for the two native string
// types.
uint32_t FetchText(QVExternalVariable* variable, QVStringRef text, uint32_t type, void* out) {
    switch (type) {
        case kQVExternalTypeNativeChars:
        case kQVExternalTypeNativeCString: {
            char* bytes = nullptr;
            uint32_t length = 0;
            if (uint32_t code = NativeBytesOf(text, true, bytes, length)) return code;
            // A C string ends at its first zero byte, so a text with one inside would arrive cut
            // short. It is refused here, while the form with a length delivers it whole.
            if (type == kQVExternalTypeNativeCString && std::memchr(bytes, 0, length) != nullptr) {
                QVMemoryDeallocate(bytes);
                return kQVExternalNotACString;
            }
            // The last native fetch's buffer goes.
            variable->ReplaceBuffer(bytes);
            if (type == kQVExternalTypeNativeChars)
                *static_cast<QVExternalChars*>(out) = QVExternalChars{bytes, length};
            else
                *static_cast<const char**>(out) = bytes;
            return kQVExternalOk;
        }
        case kQVExternalTypeUtf8Chars:
        case kQVExternalTypeUtf8CString: {
            QVAutoDataRef bytes;
            if (!QVStringEncode(text, kQVStringEncodingUTF8, false, bytes.Out()))
                return kQVExternalOutOfMemory;
            char* block = HandOver(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)),
                                   QVDataGetLength(bytes));
            if (block == nullptr) return kQVExternalOutOfMemory;
            if (type == kQVExternalTypeUtf8Chars)
                *static_cast<QVExternalChars*>(out) =
                    QVExternalChars{block, QVDataGetLength(bytes)};
            else
                *static_cast<const char**>(out) = block;
            return kQVExternalOk;
        }
        case kQVExternalTypeUtf16Chars:
        case kQVExternalTypeUtf16CString: {
            char16_t* owned = nullptr;
            // The string may have to make a copy to give out its units, which then comes back in
            // owned. It is freed once HandOver has run, also when HandOver found no memory.
            const char16_t* units = QVStringGetCharPtr(text, owned);
            if (units == nullptr) return kQVExternalOutOfMemory;
            uint32_t count = QVStringGetLength(text);
            char16_t* block = HandOver(units, count);
            if (owned != nullptr) QVMemoryDeallocate(owned);
            if (block == nullptr) return kQVExternalOutOfMemory;
            if (type == kQVExternalTypeUtf16Chars)
                *static_cast<QVExternalUniChars*>(out) =
                    QVExternalUniChars{reinterpret_cast<const uint16_t*>(block), count};
            else
                *static_cast<const uint16_t**>(out) = reinterpret_cast<const uint16_t*>(block);
            return kQVExternalOk;
        }
        case kQVExternalTypeNativeChar: {
            char* bytes = nullptr;
            uint32_t length = 0;
            // An empty text delivers 0 here, the terminator that NativeBytesOf adds.
            if (uint32_t code = NativeBytesOf(text, false, bytes, length)) return code;
            *static_cast<char*>(out) = bytes[0];
            QVMemoryDeallocate(bytes);
            return kQVExternalOk;
        }
        default:
            return kQVExternalUnsupportedOption;
    }
}

uint32_t FetchValue(QVExternalVariable* variable, QVValueRef value, uint32_t option, void* out) {
    uint32_t type = option & 0xFF;
    switch (type) {
        case kQVExternalTypeVariable: {
            // For the variable type the output is a variable itself, not the address of one. It
            // takes the value as it is, so an array or a number arrives without conversion.
            QVExternalVariable* other = Of(static_cast<__QVVariable*>(out));
            return other->SetValue(value != nullptr ? value : kQVEmptyString)
                       ? kQVExternalOk
                       : kQVExternalOutOfMemory;
        }
        case kQVExternalTypeBoolean:
            return BooleanOf(value, option, *static_cast<bool*>(out));
        case kQVExternalTypeInteger:
        case kQVExternalTypeCardinal: {
            int64_t whole = 0;
            // IntegerOf has kept the number within the 32 bits of the type asked for, so the
            // narrowing below loses nothing. After a failure the output keeps what it held.
            if (uint32_t code = IntegerOf(value, option, type == kQVExternalTypeInteger, whole))
                return code;
            if (type == kQVExternalTypeInteger)
                *static_cast<int32_t*>(out) = int32_t(whole);
            else
                *static_cast<uint32_t*>(out) = uint32_t(whole);
            return kQVExternalOk;
        }
        case kQVExternalTypeReal:
            return RealOf(value, option, *static_cast<double*>(out));
        case kQVExternalTypeNativeChars:
        case kQVExternalTypeNativeCString:
        case kQVExternalTypeUtf8Chars:
        case kQVExternalTypeUtf8CString:
        case kQVExternalTypeUtf16Chars:
        case kQVExternalTypeUtf16CString:
        case kQVExternalTypeNativeChar: {
            QVAutoStringRef text;
            if (uint32_t code = TextOf(value, option, text.Out())) return code;
            return FetchText(variable, text, type, out);
        }
        default:
            return kQVExternalUnsupportedOption;
    }
}

// The key of slots 16 and 17: the address of a native or UTF-8 C string.
uint32_t KeyOf(uint32_t option, const void* key, QVNameRef& r_key) {
    uint32_t type = option & 0xFF;
    // Keys are given as text: element 3 of a list is asked for with the string "3", not with an
    // integer.
    if (type != kQVExternalTypeNativeCString && type != kQVExternalTypeUtf8CString)
        return kQVExternalUnsupportedOption;
    // The key is the address of a char pointer, as ValueFromC has it for C strings, so both levels
    // are tested before strlen reads the text.
    if (key == nullptr || *static_cast<const char* const*>(key) == nullptr)
        return kQVExternalNoValue;
    const char* chars = *static_cast<const char* const*>(key);
    QVAutoStringRef text;
    bool made = type == kQVExternalTypeNativeCString
                    ? QVStringCreateWithNativeChars(chars, std::strlen(chars), text.Out())
                    : QVStringCreateWithBytes(chars, std::strlen(chars), kQVStringEncodingUTF8,
                                              false, text.Out());
    return made && QVNameCreate(text, r_key) ? kQVExternalOk : kQVExternalOutOfMemory;
}

// ---- The slots ------------------------------------------------------------------------------

// Runs a callback that takes a flags word through the queue's boolean form.
struct FlaggedCall {
    QVExternalFlaggedCallback callback;
    void* context;
    bool owned;
};

void RunFlagged(void* data, bool cancelled) {
    auto call = static_cast<FlaggedCall*>(data);
    // A cancelled request still calls back, with the flag set, so the external gets the chance to
    // let go of its context. The record is not touched again until that call has returned.
    call->callback(call->context, cancelled ? uint32_t(kQVExternalDispatchCancelled) : 0u);
    if (call->owned) delete call;
}

// The two flags for running now call back on the spot, on the calling thread, and combine with no
// others. Otherwise a queue flag is needed: Post alone does not wait and uses the safe-point
// queue, OrdinaryQueue alone waits and uses the ordinary queue, and both together do not wait and
// use the ordinary queue.
uint32_t DispatchCallback(QVExternalCallback callback, void* context, uint32_t flags) {
    bool takes_flags = (flags & kQVExternalDispatchTakesFlags) != 0;
    if ((flags & (kQVExternalDispatchSystemThreadNow | kQVExternalDispatchNow)) != 0) {
        if ((flags & ~uint32_t(kQVExternalDispatchSystemThreadNow | kQVExternalDispatchNow)) != 0)
            return kQVExternalNotProvided;
        callback(context);
        return kQVExternalOk;
    }
    if ((flags & (kQVExternalDispatchPost | kQVExternalDispatchOrdinaryQueue)) == 0)
        return kQVExternalNotProvided;
    bool blocking = (flags & kQVExternalDispatchPost) == 0;
    bool safe_point = (flags & kQVExternalDispatchOrdinaryQueue) == 0;
    if (!takes_flags)
        return QVNotifyPush(callback, context, blocking, safe_point, false)
                   ? kQVExternalOk
                   : kQVExternalOutOfMemory;
    // A callback that takes flags arrives under the plain callback type. It is cast back here,
    // since calling a function through a type that is not its own is undefined.
    auto flagged =
        reinterpret_cast<QVExternalFlaggedCallback>(reinterpret_cast<void (*)()>(callback));
    // A waiting request's record lives until it ran; a posted one frees itself.
    FlaggedCall local{flagged, context, false};
    FlaggedCall* call = &local;
    if (!blocking) {
        call = new (std::nothrow) FlaggedCall{flagged, context, true};
        if (call == nullptr) return kQVExternalOutOfMemory;
    }
    if (!QVNotifyPush(QVNotifyFlagCallbackCast(RunFlagged), call, blocking, safe_point, true)) {
        // A request that was not queued does not reach RunFlagged, so a posted record has to be
        // deleted here; the one on the stack needs nothing.
        if (!blocking) delete call;
        return kQVExternalOutOfMemory;
    }
    return kQVExternalOk;
}

uint32_t VariableCreate(__QVVariable** r_variable) {
    AssertEngineThread();
    if (r_variable == nullptr) return kQVExternalNoVariable;
    // The variable starts out empty and belongs to the external, which gives it up through
    // VariableRelease.
    auto variable = new (std::nothrow) QVExternalTemporaryVariable(kQVEmptyString);
    if (variable == nullptr) return kQVExternalOutOfMemory;
    *r_variable = Handed(variable);
    return kQVExternalOk;
}

uint32_t VariableRetain(__QVVariable* variable) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    Of(variable)->Retain();
    return kQVExternalOk;
}

uint32_t VariableRelease(__QVVariable* variable) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    Of(variable)->Release();
    return kQVExternalOk;
}

uint32_t VariableQuery(__QVVariable* handed, uint32_t question, void* r_answer) {
    AssertEngineThread();
    if (handed == nullptr) return kQVExternalNoVariable;
    if (r_answer == nullptr) return kQVExternalNoValue;
    QVExternalVariable* variable = Of(handed);
    QVValueRef value = variable->GetValue();
    // The type behind r_answer follows from the question: uint32_t for the format and the retain
    // count, bool for the others.
    switch (question) {
        case kQVExternalQueryIsTemporary:
            *static_cast<bool*>(r_answer) = variable->IsTemporary();
            return kQVExternalOk;
        case kQVExternalQueryIsTransient:
            *static_cast<bool*>(r_answer) = variable->IsTransient();
            return kQVExternalOk;
        case kQVExternalQueryFormat: {
            // 1 covers what reads as text, a missing value included, 2 is a number and 4 an array;
            // 0 is left for any other type.
            uint32_t kind = 0;
            switch (value != nullptr ? QVValueGetTypeCode(value) : kQVValueTypeCodeNull) {
                case kQVValueTypeCodeNumber:
                    kind = 2;
                    break;
                case kQVValueTypeCodeArray:
                    kind = 4;
                    break;
                case kQVValueTypeCodeNull:
                case kQVValueTypeCodeBoolean:
                case kQVValueTypeCodeName:
                case kQVValueTypeCodeString:
                case kQVValueTypeCodeData:
                    kind = 1;
                    break;
                default:
                    break;
            }
            *static_cast<uint32_t*>(r_answer) = kind;
            return kQVExternalOk;
        }
        // A count is reported for temporary variables alone; for the others the answer is 0.
        case kQVExternalQueryRetainCount:
            *static_cast<uint32_t*>(r_answer) =
                variable->IsTemporary() ? variable->GetReferences() : 0;
            return kQVExternalOk;
        // An empty value counts as an array and as a sequence, in line with VariableCountKeys and
        // VariableLookupKey, which take it for an array without elements.
        case kQVExternalQueryIsAnArray:
            *static_cast<bool*>(r_answer) = IsArray(value) || IsEmptyValue(value);
            return kQVExternalOk;
        case kQVExternalQueryIsASequence:
            *static_cast<bool*>(r_answer) =
                IsEmptyValue(value) ||
                (IsArray(value) && QVArrayIsSequence(static_cast<QVArrayRef>(value)));
            return kQVExternalOk;
        case kQVExternalQueryIsEmpty:
            *static_cast<bool*>(r_answer) = IsEmptyValue(value);
            return kQVExternalOk;
        default:
            return kQVExternalUnknownQuery;
    }
}

uint32_t VariableClear(__QVVariable* variable) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    return Of(variable)->SetValue(kQVEmptyString) ? kQVExternalOk : kQVExternalOutOfMemory;
}

uint32_t VariableExchange(__QVVariable* left, __QVVariable* right) {
    AssertEngineThread();
    if (left == nullptr || right == nullptr) return kQVExternalNoVariable;
    // The left value is retained because the first SetValue replaces it and the variable may have
    // held its last reference. The right value needs no such hold, since its variable keeps it
    // until the second SetValue.
    QVAutoRef<QVValueRef> held = QVAutoRef<QVValueRef>::Retained(Of(left)->GetValue());
    QVValueRef other = Of(right)->GetValue();
    if (!Of(left)->SetValue(other != nullptr ? other : kQVEmptyString) ||
        !Of(right)->SetValue(held.Get() != nullptr ? held.Get() : kQVEmptyString))
        return kQVExternalOutOfMemory;
    return kQVExternalOk;
}

uint32_t VariableStore(__QVVariable* variable, uint32_t option, const void* value) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    QVAutoRef<QVValueRef> made;
    // The conversion comes first, so a null source or an unsupported type leaves the variable as
    // it was.
    if (uint32_t code = ValueFromC(option, value, made.Out())) return code;
    return Of(variable)->SetValue(made) ? kQVExternalOk : kQVExternalOutOfMemory;
}

uint32_t VariableFetch(__QVVariable* variable, uint32_t option, void* r_value) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    if (r_value == nullptr) return kQVExternalNoValue;
    // The variable goes along beside its own value because it has to keep the buffer of a native
    // fetch.
    return FetchValue(Of(variable), Of(variable)->GetValue(), option, r_value);
}

uint32_t VariableAppend(__QVVariable* variable, uint32_t option, const void* value) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    if (value == nullptr) return kQVExternalNoValue;
    QVAutoStringRef own, joined;
    // Both sides are joined as text: a variable holding "12" that is given the integer 3 becomes
    // "123". The joining is done on a copy and the variable is set last, so a failure on the way
    // leaves it unchanged. An array has no text and is refused.
    if (uint32_t code = TextOf(Of(variable)->GetValue(), option, own.Out())) return code;
    if (!QVStringMutableCopy(own, joined.Out())) return kQVExternalOutOfMemory;
    bool appended = false;
    switch (option & 0xFF) {
        case kQVExternalTypeBoolean:
            appended = QVStringAppendFormat(joined, "%s",
                                            *static_cast<const bool*>(value) ? "true" : "false");
            break;
        case kQVExternalTypeInteger:
            appended = QVStringAppendFormat(joined, "%d", *static_cast<const int32_t*>(value));
            break;
        case kQVExternalTypeCardinal:
            appended = QVStringAppendFormat(joined, "%u", *static_cast<const uint32_t*>(value));
            break;
        case kQVExternalTypeReal: {
            QVAutoStringRef text;
            // A real follows the number format of the option, or that of the context, while the
            // integers above have one fixed form.
            appended = FormatNumber(*static_cast<const double*>(value), option, text.Out()) &&
                       QVStringAppend(joined, text);
            break;
        }
        default: {
            QVAutoRef<QVValueRef> made;
            // Strings and other variables become a value first and then text; a type that
            // ValueFromC does not know ends the call here.
            if (uint32_t code = ValueFromC(option, value, made.Out())) return code;
            QVAutoStringRef text;
            if (uint32_t code = TextOf(made, option, text.Out())) return code;
            appended = QVStringAppend(joined, text);
            break;
        }
    }
    QVAutoStringRef fixed;
    // joined gives up its reference to QVStringCopyAndRelease, which returns the fixed string that
    // the variable then holds. The string that was being built is thus not left open to change
    // behind the variable.
    if (!appended || !joined.HandTo(QVStringCopyAndRelease, fixed.Out()))
        return kQVExternalOutOfMemory;
    return Of(variable)->SetValue(fixed) ? kQVExternalOk : kQVExternalOutOfMemory;
}

uint32_t NotProvided(void) {
    // Stands in slots 12 and 13, so the entries after them keep the positions at which externals
    // look for them.
    return kQVExternalNotProvided;
}

uint32_t VariableCountKeys(__QVVariable* variable, uint32_t* r_count) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    if (r_count == nullptr) return kQVExternalNoValue;
    QVValueRef value = Of(variable)->GetValue();
    // An empty value has 0 keys. A text such as "abc" is an error and leaves r_count unwritten.
    if (IsArray(value)) {
        *r_count = QVArrayGetCount(static_cast<QVArrayRef>(value));
    } else if (IsEmptyValue(value)) {
        *r_count = 0;
    } else {
        return kQVExternalNotAnArray;
    }
    return kQVExternalOk;
}

uint32_t DeliverKey(QVNameRef key, uint32_t option, void* r_key) {
    uint32_t type = option & 0xFF;
    // Keys are names, so a key is converted by its text: the key "3" can be asked for as the
    // integer 3, the key "name" cannot.
    QVStringRef text = QVNameGetString(key);
    switch (type) {
        case kQVExternalTypeVariable:
            return Of(static_cast<__QVVariable*>(r_key))->SetValue(key) ? kQVExternalOk
                                                                        : kQVExternalOutOfMemory;
        case kQVExternalTypeBoolean:
            return BooleanOf(text, option, *static_cast<bool*>(r_key));
        case kQVExternalTypeInteger:
        case kQVExternalTypeCardinal: {
            int64_t whole = 0;
            if (uint32_t code = IntegerOf(text, option, type == kQVExternalTypeInteger, whole))
                return code;
            if (type == kQVExternalTypeInteger)
                *static_cast<int32_t*>(r_key) = int32_t(whole);
            else
                *static_cast<uint32_t*>(r_key) = uint32_t(whole);
            return kQVExternalOk;
        }
        case kQVExternalTypeReal:
            return RealOf(text, option, *static_cast<double*>(r_key));
        case kQVExternalTypeNativeChars:
        case kQVExternalTypeNativeCString: {
            // No variable stands behind a key to keep its native bytes, so they are copied into a
            // block that the external frees, unlike a native fetch of a value.
            char* bytes = nullptr;
            uint32_t length = 0;
            if (uint32_t code = NativeBytesOf(text, true, bytes, length)) return code;
            char* block = HandOver(bytes, length);
            QVMemoryDeallocate(bytes);
            if (block == nullptr) return kQVExternalOutOfMemory;
            if (type == kQVExternalTypeNativeChars)
                *static_cast<QVExternalChars*>(r_key) = QVExternalChars{block, length};
            else
                *static_cast<const char**>(r_key) = block;
            return kQVExternalOk;
        }
        case kQVExternalTypeUtf8CString:
            // A null variable is allowed because the UTF-8 branch of FetchText does not use it;
            // the native string branch would call through it.
            return FetchText(nullptr, text, type, r_key);
        default:
            return kQVExternalUnsupportedOption;
    }
}

uint32_t VariableIterateKeys(__QVVariable* variable, uintptr_t* x_iterator, uint32_t key_option,
                             void* r_key, __QVVariable** r_element) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    if (x_iterator == nullptr) return kQVExternalNoIterator;
    QVValueRef value = Of(variable)->GetValue();
    // An empty value behaves as an array without elements: the iterator goes back to 0 and the
    // call succeeds.
    if (!IsArray(value)) {
        *x_iterator = 0;
        return IsEmptyValue(value) ? kQVExternalOk : kQVExternalNotAnArray;
    }
    if (r_key == nullptr) return r_element != nullptr ? kQVExternalNoVariable : kQVExternalOk;
    uintptr_t position = *x_iterator;
    QVNameRef key = nullptr;
    QVValueRef element = nullptr;
    // The end of the array is no error: the code is ok, and the iterator, key and element keep
    // what they held.
    if (!QVArrayIterate(static_cast<QVArrayRef>(value), position, key, element))
        return kQVExternalOk;
    // The step is taken even when its key does not convert, so a caller that goes on is not
    // held at that key; the element is handed out only with its key, or it would be lost.
    *x_iterator = position;
    // The element's variable is made before the key is delivered, so nothing can fail once the
    // external holds the key. It is a temporary that holds the element's value, whereas
    // VariableLookupKey gives access to the place in the array.
    QVExternalTemporaryVariable* made = nullptr;
    if (r_element != nullptr &&
        (made = new (std::nothrow) QVExternalTemporaryVariable(element)) == nullptr)
        return kQVExternalOutOfMemory;
    if (uint32_t code = DeliverKey(key, key_option, r_key)) {
        // The variable has not been handed out yet, so its reference has to be dropped here.
        if (made != nullptr) made->Release();
        return code;
    }
    if (made != nullptr) *r_element = Handed(made);
    return kQVExternalOk;
}

uint32_t VariableRemoveKey(__QVVariable* variable, uint32_t key_option, const void* key) {
    AssertEngineThread();
    if (variable == nullptr) return kQVExternalNoVariable;
    QVAutoRef<QVNameRef> name;
    if (uint32_t code = KeyOf(key_option, key, name.Out())) return code;
    QVValueRef value = Of(variable)->GetValue();
    if (!IsArray(value)) return kQVExternalNotAnArray;
    // The array may be shared with other holders, so the key is taken out of a copy, which then
    // becomes the variable's value.
    QVAutoRef<QVArrayRef> copy;
    if (!QVArrayMutableCopy(static_cast<QVArrayRef>(value), copy.Out()) ||
        !QVArrayRemoveValue(copy, CaseSensitiveOf(key_option), name))
        return kQVExternalFailed;
    return Of(variable)->SetValue(copy) ? kQVExternalOk : kQVExternalOutOfMemory;
}

uint32_t VariableLookupKey(__QVVariable* handed, uint32_t key_option, const void* key, bool create,
                           __QVVariable** r_element) {
    AssertEngineThread();
    if (handed == nullptr) return kQVExternalNoVariable;
    if (r_element == nullptr) return kQVExternalNoValue;
    QVAutoRef<QVNameRef> name;
    if (uint32_t code = KeyOf(key_option, key, name.Out())) return code;
    QVExternalVariable* variable = Of(handed);
    QVValueRef value = variable->GetValue();
    bool case_sensitive = CaseSensitiveOf(key_option);
    if (!IsArray(value) && !IsEmptyValue(value)) return kQVExternalNotAnArray;
    QVValueRef element = nullptr;
    bool found = IsArray(value) &&
                 QVArrayFetchValue(static_cast<QVArrayRef>(value), case_sensitive, name, element);
    // An absent key without create is an answer and not a failure: the code is ok and the element
    // null.
    if (!found && !create) {
        *r_element = nullptr;
        return kQVExternalOk;
    }
    if (!found) {
        // A missing element is made empty, the empty value first becoming an array.
        QVAutoRef<QVArrayRef> copy;
        // Creating the key "a" in an empty variable leaves it with an array of one element, "a",
        // holding the empty string. An existing array is copied first, since others may share it.
        bool made = IsArray(value) ? QVArrayMutableCopy(static_cast<QVArrayRef>(value), copy.Out())
                                   : QVArrayCreateMutable(copy.Out());
        if (!made || !QVArrayStoreValue(copy, case_sensitive, name, kQVEmptyString) ||
            !variable->SetValue(copy))
            return kQVExternalOutOfMemory;
    }
    // The element itself, so that what an external stores through it lands in the array.
    auto made = new (std::nothrow) QVExternalElementVariable(variable, name, case_sensitive);
    if (made == nullptr) return kQVExternalOutOfMemory;
    *r_element = Handed(made);
    return kQVExternalOk;
}

uint32_t ObjectResolve(const char* chunk, QVExternalObject** r_object) {
    AssertEngineThread();
    if (chunk == nullptr) return kQVExternalNoObjectChunk;
    // Without a place for the handle the chunk is not resolved at all, so ok then says nothing
    // about whether the object exists.
    if (r_object == nullptr) return kQVExternalOk;
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr) return kQVExternalNotAnObject;
    QVAutoStringRef text;
    if (!QVStringCreateWithBytes(chunk, std::strlen(chunk), kQVStringEncodingUTF8, false,
                                 text.Out()))
        return kQVExternalOutOfMemory;
    // The handle the host returns is passed to the external, which gives it up through
    // ObjectRelease. With any other code than ok r_object is not written.
    QVObjectHandle* handle = nullptr;
    uint32_t code = host->ResolveObject(CallingContext(), text, handle);
    if (code == kQVExternalOk) *r_object = reinterpret_cast<QVExternalObject*>(handle);
    return code;
}

QVObjectHandle* HandleOf(QVExternalObject* object) {
    // What the external holds is a counted handle and not the object, so it can outlast the
    // object. Functions that need the object ask the handle for it on each call and test for null.
    return reinterpret_cast<QVObjectHandle*>(object);
}

uint32_t ObjectExists(QVExternalObject* object, bool* r_exists) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    // A handle whose object is gone is still a good argument here: the answer is false with code
    // ok, where dispatch, get, set and update answer that the object is deleted.
    if (r_exists != nullptr) *r_exists = HandleOf(object)->IsValid();
    return kQVExternalOk;
}

uint32_t ObjectRetain(QVExternalObject* object) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    HandleOf(object)->Retain();
    return kQVExternalOk;
}

uint32_t ObjectRelease(QVExternalObject* object) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    HandleOf(object)->Release();
    return kQVExternalOk;
}

uint32_t ObjectDispatch(QVExternalObject* object, uint32_t kind, const char* message,
                        __QVVariable** arguments, uint32_t count, uint32_t* r_status) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    if (message == nullptr) return kQVExternalNoMessage;
    if (count != 0 && arguments == nullptr) return kQVExternalNoArguments;
    QVObject* target = HandleOf(object)->Get();
    if (target == nullptr) return kQVExternalObjectDeleted;
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr) return kQVExternalFailed;
    QVAutoRef<QVNameRef> name;
    // The message name is read as native text, while ObjectProperty reads its names as UTF-8.
    if (!QVNameCreateWithNativeChars(message, std::strlen(message), name.Out()))
        return kQVExternalOutOfMemory;
    QVParameterList list;
    for (uint32_t i = 0; i < count; ++i) {
        // Arguments go by value. A null entry is sent as the empty string instead of being left
        // out, so the arguments after it keep their positions.
        QVValueRef value = arguments[i] != nullptr ? Of(arguments[i])->GetValue() : nullptr;
        if (!list.AddValue(value != nullptr ? value : kQVEmptyString))
            return kQVExternalOutOfMemory;
    }
    bool exiting = false;
    uint32_t status = host->Dispatch(target, kind != 0, name, list.Get(), exiting);
    // The code returned tells whether the message was sent; how it ended goes to r_status. A
    // handler that fails thus gives ok with kQVExternalSendError, and a normal end is reported as
    // kQVExternalSendExitAll when the host says that the script is exiting.
    if (r_status != nullptr) {
        switch (status) {
            case kQVExecStatusNormal:
                *r_status = exiting ? kQVExternalSendExitAll : kQVExternalSendHandled;
                break;
            case kQVExecStatusNotHandled:
                *r_status = kQVExternalSendNotHandled;
                break;
            case kQVExecStatusPass:
                *r_status = kQVExternalSendPassed;
                break;
            case kQVExecStatusError:
                *r_status = kQVExternalSendError;
                break;
            default:
                break;
        }
    }
    return kQVExternalOk;
}

// The one bit both asks for the safe-point queue inside the wait and lets any event end it;
// without it only a break, the limit or quitting ends the wait.
uint32_t WaitRun(void*, uint32_t options) {
    AssertEngineThread();
    QVExternalHost* host = gQVMachineHosts.external;
    bool any_event = (options & kQVExternalWaitDispatchPending) != 0;
    // Without a host there is nothing to wait in, and the call returns ok at once.
    if (host != nullptr) host->Wait(any_event, any_event);
    return kQVExternalOk;
}

// Called from any thread.
uint32_t WaitBreak(void*) {
    // No thread assertion here, since another thread must be able to end a wait that the engine
    // thread is sitting in. Without a host the notification queue is woken instead.
    QVExternalHost* host = gQVMachineHosts.external;
    if (host != nullptr)
        host->BreakWait();
    else
        QVNotifyWake();
    return kQVExternalOk;
}

uint32_t ObjectProperty(QVExternalObject* object, const char* name, const char* key,
                        __QVVariable* value, bool set) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    if (name == nullptr) return kQVExternalNoPropertyName;
    if (value == nullptr) return kQVExternalNoPropertyValue;
    QVObject* target = HandleOf(object)->Get();
    if (target == nullptr) return kQVExternalObjectDeleted;
    QVExternalHost* host = gQVMachineHosts.external;
    if (host == nullptr) return kQVExternalFailed;
    // A null key leaves element unset, while an empty key becomes an empty string, so the host can
    // tell the two apart.
    QVAutoStringRef property, element;
    if (!QVStringCreateWithBytes(name, std::strlen(name), kQVStringEncodingUTF8, false,
                                 property.Out()) ||
        (key != nullptr && !QVStringCreateWithBytes(key, std::strlen(key), kQVStringEncodingUTF8,
                                                    false, element.Out())))
        return kQVExternalOutOfMemory;
    if (set) {
        QVValueRef given = Of(value)->GetValue();
        return host->SetProperty(CallingContext(), target, property, element,
                                 given != nullptr ? given : kQVEmptyString);
    }
    QVAutoRef<QVValueRef> answer;
    // The variable is changed only after the host has answered; on an error code it keeps what it
    // held.
    if (uint32_t code =
            host->GetProperty(CallingContext(), target, property, element, answer.Out()))
        return code;
    return Of(value)->SetValue(answer) ? kQVExternalOk : kQVExternalOutOfMemory;
}

uint32_t ObjectGet(QVExternalObject* object, uint32_t, const char* name, const char* key,
                   __QVVariable* value) {
    // The options word is not read, so the name and key are taken as UTF-8 whatever it says.
    // ObjectSet does the same.
    return ObjectProperty(object, name, key, value, false);
}

uint32_t ObjectSet(QVExternalObject* object, uint32_t, const char* name, const char* key,
                   __QVVariable* value) {
    return ObjectProperty(object, name, key, value, true);
}

uint32_t InterfaceQuery(uint32_t question, void* r_answer) {
    AssertEngineThread();
    if (question != kQVExternalInterfaceQueryViewScale) return kQVExternalUnknownInterfaceQuery;
    if (r_answer == nullptr) return kQVExternalNoValue;
    // The answer is the inverse of the pixel scale, 0.5 for a scale of 2. A scale of 0 or less is
    // answered as 1, which keeps the division away from zero.
    double scale = QVPixelScaleGet();
    *static_cast<double*>(r_answer) = scale > 0 ? 1.0 / scale : 1.0;
    return kQVExternalOk;
}

uint32_t ObjectUpdate(QVExternalObject* object, uint32_t options,
                      const QVExternalRectangle* rectangle) {
    AssertEngineThread();
    if (object == nullptr) return kQVExternalNoObject;
    QVObject* target = HandleOf(object)->Get();
    if (target == nullptr) return kQVExternalObjectDeleted;
    QVExternalHost* host = gQVMachineHosts.external;
    // The rectangle counts only when the lowest bit of options is set; otherwise the host gets
    // null even if one was passed. Without a host nothing is drawn and the code is still ok.
    if (host != nullptr) host->Redraw(target, (options & 1) != 0 ? rectangle : nullptr);
    return kQVExternalOk;
}

uint32_t ContextEvaluate(const char* expression, uint32_t, uint32_t, uint32_t,
                         __QVVariable* r_value) {
    AssertEngineThread();
    QVAutoStringRef text;
    if (expression == nullptr || !QVStringCreateWithBytes(expression, std::strlen(expression),
                                                          kQVStringEncodingUTF8, false, text.Out()))
        return kQVExternalOutOfMemory;
    // The expression is evaluated in the calling context, under the running handler's settings.
    // The three words after the text are not read, and a null r_value evaluates without keeping
    // the answer.
    QVExecContext& context = CallingContext();
    QVAutoRef<QVValueRef> value;
    if (!context.EvalExpressionText(text, value.Out()) || context.HasError())
        return kQVExternalFailed;
    if (r_value != nullptr && !Of(r_value)->SetValue(value)) return kQVExternalOutOfMemory;
    return kQVExternalOk;
}

uint32_t ContextExecute(const char* statements, uint32_t, uint32_t, uint32_t) {
    AssertEngineThread();
    QVAutoStringRef text;
    if (statements == nullptr || !QVStringCreateWithBytes(statements, std::strlen(statements),
                                                          kQVStringEncodingUTF8, false, text.Out()))
        return kQVExternalOutOfMemory;
    QVExecContext& context = CallingContext();
    // The statements give no result that is looked at here, so HasError on the context is what
    // tells success from failure.
    context.DoStatementsText(text, 0, 0);
    return context.HasError() ? kQVExternalFailed : kQVExternalOk;
}

uint32_t HandOverHandle(QVObjectHandle* handle, uint32_t missing, void* r_value) {
    // Passes on a reference that the caller already owns, without adding one. Null becomes the
    // code the caller chose, because a missing target and a missing default stack are different
    // answers.
    if (handle == nullptr) return missing;
    *static_cast<QVExternalObject**>(r_value) = reinterpret_cast<QVExternalObject*>(handle);
    return kQVExternalOk;
}

// Serves both query slots. The option and legacy matter for the four delimiters alone; each other
// answer has one C form, an object, a variable or a bool, and r_value must point to room for it.
uint32_t ContextQueryWith(uint32_t variable, uint32_t option, void* r_value, bool legacy) {
    AssertEngineThread();
    if (r_value == nullptr) return kQVExternalNoValue;
    QVExecContext& context = CallingContext();
    QVExternalHost* host = gQVMachineHosts.external;
    QVStringRef delimiter = nullptr;
    switch (variable) {
        case kQVExternalContextMe: {
            QVObjectHandle* handle = context.GetObjectHandle();
            if (handle == nullptr) return kQVExternalOutOfMemory;
            // The context keeps using its own handle, so a reference is added for the external.
            // The handles from the host's Copy functions are passed on without another one.
            handle->Retain();
            return HandOverHandle(handle, kQVExternalOutOfMemory, r_value);
        }
        case kQVExternalContextTarget:
            return HandOverHandle(host != nullptr ? host->CopyTarget() : nullptr,
                                  kQVExternalNoObject, r_value);
        case kQVExternalContextResult: {
            // Gives out the variable itself, not a copy, and adds no reference for the external.
            QVExternalVariable* result = QVExternalVariable::GetResultVariable();
            if (result == nullptr) return kQVExternalOutOfMemory;
            *static_cast<__QVVariable**>(r_value) = Handed(result);
            return kQVExternalOk;
        }
        // The it variable is the one that Handle swapped in for the innermost handler call, so the
        // answer holds for the length of that call.
        case kQVExternalContextIt:
            *static_cast<__QVVariable**>(r_value) = Handed(QVExternalVariable::GetItVariable());
            return kQVExternalOk;
        case kQVExternalContextCaseSensitive:
            *static_cast<bool*>(r_value) = context.IsCaseSensitive();
            return kQVExternalOk;
        case kQVExternalContextConvertOctals:
            *static_cast<bool*>(r_value) = context.GetConvertOctals();
            return kQVExternalOk;
        case kQVExternalContextItemDelimiter:
            delimiter = context.GetItemDelimiter();
            break;
        case kQVExternalContextLineDelimiter:
            delimiter = context.GetLineDelimiter();
            break;
        case kQVExternalContextColumnDelimiter:
            delimiter = context.GetColumnDelimiter();
            break;
        case kQVExternalContextRowDelimiter:
            delimiter = context.GetRowDelimiter();
            break;
        case kQVExternalContextDefaultStack:
            return HandOverHandle(host != nullptr ? host->CopyDefaultStack() : nullptr,
                                  kQVExternalNoDefaultStack, r_value);
        case kQVExternalContextDefaultCard:
            return HandOverHandle(host != nullptr ? host->CopyDefaultCard() : nullptr,
                                  kQVExternalNoDefaultStack, r_value);
        case kQVExternalContextWholeMatches:
            *static_cast<bool*>(r_value) = (context.GetFlags() & kQVExecFlagWholeMatches) != 0;
            return kQVExternalOk;
        case 19:
            *static_cast<bool*>(r_value) = true;
            return kQVExternalOk;
        default:
            return kQVExternalUnknownContextVariable;
    }
    // Just the delimiter cases get here; the others have returned. A context without the delimiter
    // asked for gives the empty string.
    if (delimiter == nullptr) delimiter = kQVEmptyString;
    if (legacy) {
        // One native byte: the delimiter's first character.
        char* bytes = nullptr;
        uint32_t length = 0;
        // A longer delimiter is cut to its first native byte, and an empty one gives 0 from the
        // terminator.
        if (uint32_t code = NativeBytesOf(delimiter, false, bytes, length)) return code;
        *static_cast<char*>(r_value) = bytes[0];
        QVMemoryDeallocate(bytes);
        return kQVExternalOk;
    }
    uint32_t type = option & 0xFF;
    switch (type) {
        case kQVExternalTypeVariable:
            // The given variable takes the delimiter, as the support layer asks for it.
            return Of(static_cast<__QVVariable*>(r_value))->SetValue(delimiter)
                       ? kQVExternalOk
                       : kQVExternalOutOfMemory;
        case kQVExternalTypeNativeChars:
        case kQVExternalTypeNativeCString: {
            char* bytes = nullptr;
            uint32_t length = 0;
            if (uint32_t code = NativeBytesOf(delimiter, true, bytes, length)) return code;
            char* block = HandOver(bytes, length);
            QVMemoryDeallocate(bytes);
            if (block == nullptr) return kQVExternalOutOfMemory;
            *static_cast<const char**>(r_value) = block;
            return kQVExternalOk;
        }
        case kQVExternalTypeUtf8Chars:
        case kQVExternalTypeUtf8CString:
        case kQVExternalTypeUtf16Chars:
        case kQVExternalTypeUtf16CString:
        case kQVExternalTypeNativeChar:
            // None of these types makes FetchText touch the variable, so null will do. Native
            // strings are handled in the branch above because a variable would have to keep their
            // buffer.
            return FetchText(nullptr, delimiter, type, r_value);
        default:
            return kQVExternalUnsupportedOption;
    }
}

uint32_t ContextQueryLegacy(uint32_t variable, void* r_value) {
    // This slot has no option word, so a delimiter comes back as one native byte and r_value needs
    // room for a single char.
    return ContextQueryWith(variable, 0, r_value, true);
}

uint32_t ContextQuery(uint32_t variable, uint32_t option, void* r_value) {
    return ContextQueryWith(variable, option, r_value, false);
}

// Constant data: no external can rewrite the engine's services for the others.
constexpr QVExternalInterface kInterface = {
    kQVExternalInterfaceVersion,
    DispatchCallback,
    ContextQueryLegacy,
    VariableCreate,
    VariableRetain,
    VariableRelease,
    VariableQuery,
    VariableClear,
    VariableExchange,
    VariableStore,
    VariableFetch,
    VariableAppend,
    NotProvided,
    NotProvided,
    VariableCountKeys,
    VariableIterateKeys,
    VariableRemoveKey,
    VariableLookupKey,
    ObjectResolve,
    ObjectExists,
    ObjectRetain,
    ObjectRelease,
    ObjectDispatch,
    WaitRun,
    WaitBreak,
    ObjectGet,
    ObjectSet,
    InterfaceQuery,
    ObjectUpdate,
    ContextEvaluate,
    ContextExecute,
    ContextQuery,
};

// ---- The library ----------------------------------------------------------------------------

class QVExternalV1 : public QVExternal {
public:
    explicit QVExternalV1(QVSLibraryRef library) : QVExternal(library) {}

    const char* GetName() const override {
        // Before Prepare, or when the record carries no name, the answer is the empty string, so
        // callers do not meet a null.
        return description_ != nullptr && description_->name != nullptr ? description_->name : "";
    }
    uint32_t GetHandlerType(uint32_t index) const override {
        // The same numbers as in the old form: 1 for a command, 2 for any other kind.
        return Row(index).kind == kQVExternalHandlerCommand ? 1u : 2u;
    }
    bool ListHandlers(HandlerVisitor visitor, void* context) const override {
        if (description_ == nullptr || description_->handlers == nullptr) return true;
        // A row of the end kind closes the list, and its other fields are not read. The index
        // given to the visitor is the one that Handle expects back; a visitor that returns false
        // ends the walk.
        for (uint32_t i = 0; description_->handlers[i].kind != kQVExternalHandlerEnd; ++i)
            if (!visitor(context, GetHandlerType(i), description_->handlers[i].name, i))
                return false;
        return true;
    }
    uint32_t Handle(QVObject* object, uint32_t type, uint32_t index,
                    QVParameter* parameters) override;
    bool Prepare() override {
        auto describe = reinterpret_cast<const QVExternalInfo* (*)()>(
            QVSLibraryLookupSymbol(GetLibrary(), QVSTR("QVExternalDescribe")));
        // The record belongs to the library and is not copied, so it must stay as it is while the
        // library is in use. A library without the describe function, or whose function returns
        // null, is refused.
        description_ = describe != nullptr ? describe() : nullptr;
        return description_ != nullptr;
    }
    bool Initialize() override {
        auto initialize = reinterpret_cast<bool (*)(const QVExternalInterface*)>(
            QVSLibraryLookupSymbol(GetLibrary(), QVSTR("QVExternalInitialize")));
        // The first external to be initialised fixes the engine thread for those that follow. This
        // is done before the library's own code runs, so slots called from inside its start
        // function are checked as well.
        if (s_engine_thread == std::thread::id()) s_engine_thread = std::this_thread::get_id();
        // The start function is optional, and leaving it out counts as success. One that returns
        // false makes Initialize fail.
        return initialize == nullptr || initialize(&kInterface);
    }
    void Finalize() override {
        auto finalize = reinterpret_cast<void (*)()>(
            QVSLibraryLookupSymbol(GetLibrary(), QVSTR("QVExternalFinalize")));
        if (finalize != nullptr) finalize();
    }

private:
    // Needs a prepared object and an index that came from ListHandlers.
    const QVExternalHandler& Row(uint32_t index) const { return description_->handlers[index]; }

    const QVExternalInfo* description_ = nullptr;
};

uint32_t QVExternalV1::Handle(QVObject*, uint32_t type, uint32_t index, QVParameter* parameters) {
    const QVExternalHandler& row = Row(index);
    // The type has to match as well as the index: a command asked for as a function is not
    // handled, and nothing has been allocated by then.
    if (GetHandlerType(index) != type || row.handler == nullptr) return kQVExecStatusNotHandled;
    uint32_t count = 0;
    for (QVParameter* parameter = parameters; parameter != nullptr; parameter = parameter->next)
        count += 1;
    auto variables = new (std::nothrow) QVExternalVariable*[count == 0 ? 1 : count];
    if (variables == nullptr) return kQVExecStatusError;
    // Counts the wrappers that exist, so drop_parameters can clean up after a failure half way.
    uint32_t made = 0;
    bool failed = false;
    for (QVParameter* parameter = parameters; parameter != nullptr; parameter = parameter->next) {
        QVExternalVariable* variable = nullptr;
        // A parameter passed by reference carries a container, and what the external stores goes
        // to the place it names. Any other parameter is wrapped as a plain value.
        if (QVContainer* container = parameter->GetContainer())
            variable = new (std::nothrow) QVExternalReferenceVariable(container, false);
        else
            variable = new (std::nothrow) QVExternalValueVariable(parameter->GetValueRefDefault());
        if (variable == nullptr) {
            failed = true;
            break;
        }
        variables[made++] = variable;
    }
    // Whatever an external still holds of a parameter stays valid but reads as empty.
    auto drop_parameters = [&] {
        for (uint32_t i = 0; i < made; ++i)
            variables[i]->Abandon();
        // The array of pointers goes at once, unlike the wrappers, which the external may have
        // retained. A handler must therefore not keep the argument list itself.
        delete[] variables;
    };
    if (failed) {
        drop_parameters();
        return kQVExecStatusError;
    }
    QVExecContext& context = CallingContext();
    auto result = new (std::nothrow) QVExternalValueVariable(kQVEmptyString);
    QVContainer it_container;
    // The calling context may have no it variable. No wrapper is made then, and null is swapped in
    // below, so that an outer call's variable does not show through.
    QVVariableReference* it_reference = context.GetItVariable();
    QVVariable* it_variable =
        it_reference != nullptr ? it_reference->GetVariable(context) : nullptr;
    it_container.SetVariable(it_variable);
    QVExternalReferenceVariable* it = it_variable != nullptr
                                          ? new (std::nothrow)
                                                QVExternalReferenceVariable(&it_container, false)
                                          : nullptr;
    // A missing it wrapper is a failure only when there was a variable to wrap. Whatever was made
    // before that point is dropped again.
    if (result == nullptr || (it_variable != nullptr && it == nullptr)) {
        if (result != nullptr) result->Abandon();
        if (it != nullptr) it->Abandon();
        drop_parameters();
        return kQVExecStatusError;
    }
    // While the handler runs, a query for it finds this call's variable. The previous one is put
    // back straight after, so a handler that caused another external call gets its own it back.
    QVExternalReferenceVariable* outer_it = QVExternalVariable::SwapItVariable(it);
    // The whole array goes out under the opaque type, the same cast that Handed makes for a single
    // variable.
    bool handled = row.handler(reinterpret_cast<__QVVariable**>(variables), count, Handed(result));
    QVExternalVariable::SwapItVariable(outer_it);
    uint32_t status = kQVExecStatusNormal;
    // Read from result without a reference of its own, so it has to be used before result is
    // abandoned below.
    QVValueRef answer = result->GetValue();
    if (handled) {
        if (gQVResultVariable != nullptr)
            (void)gQVResultVariable->SetValue(answer != nullptr ? answer : kQVEmptyString);
    } else {
        // When the handler returns false, what it left in the result becomes the error's hint, and
        // the script's result variable stays as it was.
        gQVExecErrors->AddWithHint(kExecErrorExternalFailed, 0, 0, answer);
        status = kQVExecStatusError;
    }
    // The wrapper refers to it_container on this stack frame, so it has to be abandoned before the
    // function returns.
    if (it != nullptr) it->Abandon();
    result->Abandon();
    drop_parameters();
    return status;
}

}  // namespace

QVExternal* QVExternalV1Create(QVSLibraryRef library) {
    // Null when memory runs out. Prepare has to succeed before the object can list or run
    // handlers, and Initialize is what gives the library the engine's table.
    return new (std::nothrow) QVExternalV1(library);
}

const QVExternalInterface* QVExternalGetInterface(void) {
    // The same constant table that Initialize passes to libraries, shared by its users and not to
    // be freed.
    return &kInterface;
}
