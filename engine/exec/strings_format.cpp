// The "format" function: backslash escapes and printf directives over the script's values.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/exec/strings.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Returns -1 for anything but a hexadecimal digit, so one call can both test and convert: "b"
// gives 11 and "g" gives -1.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Walks one format text; every read is bounded by its length.
class Formatter {
public:
    // Keeps the references and pointers as given and retains none of them, so the format, the
    // arguments and the output must outlive the formatter. The length is read once, so the format
    // must not change during Run.
    Formatter(QVExecContext& context, QVStringRef format, const QVValueRef* arguments,
              uint32_t count, QVStringRef output)
        : context_(context),
          format_(format),
          length_(QVStringGetLength(format)),
          arguments_(arguments),
          count_(count),
          output_(output) {}

    // Hands each position to one handler. A handler that returns true must have moved position_
    // forward, or this loop would never end. The first false stops the run, with the error already
    // thrown by the handler.
    bool Run() {
        while (position_ < length_) {
            char16_t c = At(position_);
            bool ok;
            if (c == u'\\')
                ok = Escape();
            else if (c == u'%')
                ok = Directive();
            else
                ok = Plain();
            if (!ok) return false;
        }
        return true;
    }

private:
    char16_t At(uint32_t index) const { return QVStringGetCharAtIndex(format_, index); }

    // A run of plain characters, copied at once.
    bool Plain() {
        uint32_t end = position_ + 1;
        while (end < length_ && At(end) != u'\\' && At(end) != u'%')
            ++end;
        // Both arguments are computed before Append moves position_, so the range and the advance
        // are measured from the same start.
        return Append(
            QVStringAppendSubstring(output_, format_, QVRange{position_, end - position_}),
            end - position_);
    }

    // The C library's text of one numeric directive, the directive written out in full.
    template <typename T>
    bool Print(const char* spec, T value) {
        // The type of value must match the letter in spec: double for the real directives, a
        // 32-bit integer for the others. Callers pass an advance of 0 because Directive has
        // already moved position_.
        char small[256];
        int length = std::snprintf(small, sizeof small, spec, value);
        if (length < 0) return Append(false, 0);
        // snprintf returns the length it needed without the ending zero, so 255 fits this buffer
        // and 256 does not. "%300d" returns 300 and is printed again into 301 bytes.
        if (size_t(length) < sizeof small)
            return Append(QVStringAppendNativeChars(output_, small, size_t(length)), 0);
        std::string large(size_t(length) + 1, '\0');
        std::snprintf(large.data(), large.size(), spec, value);
        return Append(QVStringAppendNativeChars(output_, large.data(), size_t(length)), 0);
    }

    // The common end of the handlers: it moves the position and turns a failed append into the
    // memory error. Moving it on failure too does no harm, because Run stops there.
    bool Append(bool made, uint32_t advance) {
        position_ += advance;
        if (made) return true;
        context_.Throw(kQVExecErrorNoMemory);
        return false;
    }

    bool Escape() {
        // A backslash that ends the text stays a backslash.
        if (position_ + 1 >= length_) return Append(QVStringAppendChar(output_, u'\\'), 1);
        // Run has checked only the backslash. The test above proves that a character follows it,
        // so this read stays within the text.
        char16_t c = At(position_ + 1);
        uint32_t advance = 2;
        uint32_t value;
        switch (c) {
            case u'"':
            case u'\'':
            case u'?':
            case u'\\':
                return Append(QVStringAppendChar(output_, c), 2);
            case u'a':
                value = 7;
                break;
            case u'b':
                value = 8;
                break;
            case u'f':
                value = 12;
                break;
            case u'n':
                value = 10;
                break;
            case u'r':
                value = 13;
                break;
            case u't':
                value = 9;
                break;
            case u'v':
                value = 11;
                break;
            default:
                // Starting value for what the cases above do not name. A letter with no meaning,
                // or "\x" without a hexadecimal digit, keeps 0 and uses up two characters.
                value = 0;
                if (c == u'x' && position_ + 2 < length_ && HexValue(At(position_ + 2)) >= 0) {
                    // Up to two hexadecimal digits, one when the text ends or the next is none.
                    value = static_cast<uint32_t>(HexValue(At(position_ + 2)));
                    advance = 3;
                    if (position_ + 3 < length_ && HexValue(At(position_ + 3)) >= 0) {
                        // The first digit moves up by one hexadecimal place: "\x41" gives 4 * 16 +
                        // 1 = 65.
                        value = value * 16 + static_cast<uint32_t>(HexValue(At(position_ + 3)));
                        advance = 4;
                    }
                } else if (IsDigit(c)) {
                    // Up to three digits read as octal, 8 and 9 at face value.
                    advance = 1;
                    while (advance < 4 && position_ + advance < length_ &&
                           IsDigit(At(position_ + advance))) {
                        // "\101" gives 1, 8, then 65. With digits beyond octal, "\189" gives 1,
                        // 16, then 137.
                        value = value * 8 + (At(position_ + advance) - u'0');
                        ++advance;
                    }
                }
                break;
        }
        // Three digits can exceed one byte, so only the low eight bits are kept: "\777" is 511 and
        // gives 255.
        return Append(QVStringAppendNativeChar(output_, static_cast<char>(value & 0xFF)), advance);
    }

    // The argument goes along with the error as the value to blame. It is null when there is none,
    // as for a missing argument or a malformed directive.
    bool Fail(QVValueRef argument) {
        context_.Throw(kQVExecErrorFormatArgument, argument);
        return false;
    }

    // Arguments are used strictly in order, and the reference handed out is not retained. "%*.*f"
    // takes three of them: width, precision, then the number. Arguments left over at the end are
    // ignored.
    bool NextArgument(QVValueRef& r_argument) {
        if (next_ >= count_) return Fail(nullptr);
        r_argument = arguments_[next_++];
        return true;
    }

    bool NextInteger(int32_t& r_value) {
        QVValueRef argument;
        if (!NextArgument(argument)) return false;
        if (!context_.ConvertToInteger(argument, r_value)) return Fail(argument);
        return true;
    }

    // Reads digits into a number that stops growing at the largest int.
    uint32_t Digits(uint32_t& x_index, int32_t& r_value) const {
        uint32_t start = x_index;
        int64_t value = 0;
        while (x_index < length_ && IsDigit(At(x_index))) {
            value = value * 10 + (At(x_index) - u'0');
            // Capping at each step keeps the 64-bit value from overflowing, however many digits
            // the script writes.
            if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
            ++x_index;
        }
        r_value = static_cast<int32_t>(value);
        // The count lets the caller tell a missing number from one written as 0, which r_value
        // alone cannot show.
        return x_index - start;
    }

    // Parses with a local index and leaves position_ on the percent sign until the letter is
    // known. The order is fixed: flags, width, precision, size letter, conversion letter.
    bool Directive() {
        uint32_t index = position_ + 1;
        if (index < length_ && At(index) == u'%')
            return Append(QVStringAppendChar(output_, u'%'), 2);
        std::string flags;
        char last_flag = 0;
        // The test below 128 comes before the cast, which would otherwise turn U+0130 into "0".
        // The test for 0 is needed because strchr also finds the zero that ends its string.
        while (index < length_ && At(index) < 128 && At(index) != 0 &&
               std::strchr("0 #+-", static_cast<char>(At(index))) != nullptr) {
            last_flag = static_cast<char>(At(index));
            flags += last_flag;
            ++index;
        }
        bool has_width = false, width_in_digits = false;
        int32_t width = 0;
        if (index < length_ && At(index) == u'*') {
            ++index;
            if (!NextInteger(width)) return false;
            has_width = true;
        } else if (Digits(index, width) > 0) {
            // The flag loop has already taken any leading zeros, so "%05d" arrives here with flag
            // "0" and width 5.
            has_width = width_in_digits = true;
        }
        bool has_precision = false;
        int32_t precision = 0;
        if (index < length_ && At(index) == u'.') {
            ++index;
            // A dot without digits still counts as a precision, of 0: "%.f" is written out as
            // "%.0f".
            has_precision = true;
            if (index < length_ && At(index) == u'*') {
                ++index;
                QVValueRef argument;
                uint32_t value;
                if (!NextArgument(argument)) return false;
                if (!context_.ConvertToUnsignedInteger(argument, value)) return Fail(argument);
                precision = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
            } else {
                Digits(index, precision);
            }
        }
        bool is_short = false;
        // At most one size letter is read. "l" changes nothing because the integers are 32 bits
        // wide; "h" narrows the value later. In "%lld" the second "l" becomes the conversion
        // letter and fails.
        if (index < length_ && (At(index) == u'l' || At(index) == u'h')) {
            is_short = At(index) == u'h';
            ++index;
        }
        if (index >= length_) return Fail(nullptr);
        char16_t letter = At(index);
        // From here on the directive is consumed, so the appends that follow advance by 0.
        position_ = index + 1;
        // The directive with its numbers written out, for the foundation's printf.
        std::string spec = "%" + flags;
        // A negative "*" width is written with its sign, which printf reads as the left flag: -5
        // in "%*d" gives "%-5d".
        if (has_width) spec += std::to_string(width);
        if (has_precision) spec += "." + std::to_string(precision);
        switch (letter) {
            case u'e':
            case u'E':
            case u'f':
            case u'g':
            case u'G': {
                QVValueRef argument;
                double real;
                if (!NextArgument(argument)) return false;
                if (!context_.ConvertToReal(argument, real)) return Fail(argument);
                spec += static_cast<char>(letter);
                return Print(spec.c_str(), real);
            }
            case u'd':
            case u'i':
            case u'o':
            case u'u':
            case u'x':
            case u'X':
            case u'c': {
                int32_t integer;
                if (!NextInteger(integer)) return false;
                bool is_signed = letter == u'd' || letter == u'i';
                // Narrows as a C short would: 70000 prints as 4464 with "%hd", and -1 as 65535
                // with "%hu".
                if (is_short)
                    integer =
                        is_signed ? static_cast<int16_t>(integer) : static_cast<uint16_t>(integer);
                spec += letter == u'i' ? 'd' : static_cast<char>(letter);
                if (letter == u'c') {
                    // One native character, padded as printf pads it.
                    char text[2] = {static_cast<char>(integer & 0xFF), 0};
                    // Character 0 would make an empty C string, so its one byte is built
                    // explicitly and still reaches the output.
                    std::string padded = text[0] == 0 ? std::string(1, '\0') : std::string(text);
                    if (has_width) {
                        // The character itself takes one column, so "%5c" adds four spaces, before
                        // it or, with the "-" flag, after it.
                        uint32_t pad = width > 1 ? static_cast<uint32_t>(width) - 1 : 0;
                        bool left = flags.find('-') != std::string::npos;
                        padded =
                            left ? padded + std::string(pad, ' ') : std::string(pad, ' ') + padded;
                    }
                    return Append(QVStringAppendNativeChars(output_, padded.data(), padded.size()),
                                  0);
                }
                if (is_signed) return Print(spec.c_str(), integer);
                // These letters print the same bits without a sign, so -1 with "%x" gives
                // ffffffff.
                return Print(spec.c_str(), static_cast<uint32_t>(integer));
            }
            case u's':
                return Text(flags, last_flag, has_width, width_in_digits, width);
            default:
                return Fail(nullptr);
        }
    }

    bool Text(const std::string& flags, char last_flag, bool has_width, bool width_in_digits,
              int32_t width) {
        QVValueRef argument;
        if (!NextArgument(argument)) return false;
        QVAutoStringRef text;
        if (!context_.ConvertToString(argument, text.Out())) return Fail(argument);
        bool left = flags.find('-') != std::string::npos;
        if (width < 0) {
            // A negative "*" width asks for the text on the left, as printf takes it.
            left = true;
            // INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow, so
            // the largest width stands in for it.
            width = width == INT32_MIN ? INT32_MAX : -width;
        }
        uint32_t length = QVStringGetLength(text);
        // The width counts characters as a reader sees them, not units: "e" followed by a
        // combining accent is one, and "%5s" pads it with four.
        uint32_t characters = QVStringCountGraphemes(text, QVRange{0, length});
        uint32_t pad = 0;
        if (has_width && static_cast<uint32_t>(width) > characters)
            pad = static_cast<uint32_t>(width) - characters;
        // Zeros fill the text only when the width is written in digits and "0" is the last flag.
        // "%05s" pads with zeros, while "%0*s" pads with spaces.
        bool zeros = width_in_digits && last_flag == '0';
        // With zeros chosen and the text on the left there is no padding at all, as in "%-05s". In
        // "%0-5s" the last flag is "-", so spaces follow the text.
        if (zeros && left) pad = 0;
        if (pad == 0) return Append(QVStringAppend(output_, text), 0);
        static const char kSpaces[] = "                                ";
        // sizeof counts the ending zero too, so the strict comparison keeps pad within the spaces
        // the array holds. Longer padding takes the general path below.
        if (left && !zeros && pad < sizeof kSpaces) {
            // A few spaces after the text, appended in place.
            return Append(
                QVStringAppend(output_, text) && QVStringAppendNativeChars(output_, kSpaces, pad),
                0);
        }
        QVAutoStringRef filler;
        if (!QVStringCreateWithNativeChars(zeros ? "0" : " ", 1, filler.Out()))
            return Append(false, 0);
        // Remembers where the text will begin, before it is appended. With "ab" already in the
        // output and "cd" under "%5s", at is 2 and three spaces go in there, giving "ab   cd".
        uint32_t at = QVStringGetLength(output_);
        if (!QVStringAppend(output_, text)) return Append(false, 0);
        return Append(
            QVStringPad(output_, left && !zeros ? QVStringGetLength(output_) : at, pad, filler), 0);
    }

    QVExecContext& context_;
    QVStringRef format_;
    uint32_t length_;
    const QVValueRef* arguments_;
    uint32_t count_;
    // Borrowed from QVStringsEvalFormat, which owns it and turns it into the result after a
    // complete run.
    QVStringRef output_;
    // Index of the first format character not yet handled.
    uint32_t position_ = 0;
    // Index of the next unused argument, shared by widths, precisions and values.
    uint32_t next_ = 0;
};

}  // namespace

extern "C" {

bool QVStringsEvalFormat(QVExecContext& context, QVStringRef format, const QVValueRef* arguments,
                         uint32_t count, QVStringRef& r_result) {
    QVAutoStringRef output;
    // The format's length is only a starting size; the output may end up shorter or longer.
    if (!QVStringCreateMutable(QVStringGetLength(format), output.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    Formatter formatter(context, format, arguments, count, output.Get());
    // The failing handler has already thrown its error, so nothing is thrown here. The partial
    // output is dropped and r_result stays untouched.
    if (!formatter.Run()) return false;
    // On success this call uses up the mutable output, and the Take below makes the auto ref
    // forget it. On failure the auto ref keeps it.
    if (!QVStringCopyAndRelease(output.Get(), r_result)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    (void)output.Take();
    return true;
}

}  // extern "C"
