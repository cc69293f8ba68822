/*
 * Plays the engine's side of the external interface in memory, so that tests can call an external
 * and then look at what it did. The MiniHost constructor fills the table with the free functions
 * here; they get no host argument and find it through one global pointer, so a host must exist
 * before a slot is called. Variables are handles on shared value cells, and the slots convert
 * their contents and answer 0 or an error code. Callbacks wait in two queues until a serving or
 * waiting call runs them, and shutdown cancels the rest. The mutex covers the queues and their
 * flags, not the values or objects.
 */
#include "tests/externals/mini_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set by the constructor and cleared by the destructor, so tests keep one host at a time: a second
// one would take over the pointer, and the end of either would clear it.
MiniHost* gHost = nullptr;

MiniHost& H() {
    return *gHost;
}

// Needs a variable that still has its cell. VariableRelease drops the cell with the last
// reference, so a released handle must not come here.
HostValue& ValueOf(__QVVariable* variable) {
    return *variable->cell;
}

// The format is a two-bit number: 0 takes the host's own format, 1 to 3 a fixed one. 2.5 becomes
// "2.500000" with 1, "2.500000e+00" with 2 and "2.5" with 3. Output longer than 63 characters is
// cut to fit the buffer.
std::string FormatNumber(double number, uint32_t engine_format) {
    static const char* const kFormats[4] = {nullptr, "%f", "%e", "%0.16g"};
    const char* format = engine_format == 0 ? H().number_format.c_str() : kFormats[engine_format];
    char text[64];
    snprintf(text, sizeof text, format, number);
    return text;
}

// 12 for an array.
uint32_t ToText(const HostValue& value, uint32_t option, std::string& r_text) {
    switch (value.kind) {
        case HostValue::kEmpty:
            r_text.clear();
            return 0;
        case HostValue::kBoolean:
            r_text = value.boolean ? "true" : "false";
            return 0;
        case HostValue::kNumber:
            // Bits 26 and 27 of the option carry the number format; the mask keeps the index
            // inside the four-entry table of FormatNumber.
            r_text = FormatNumber(value.number, (option >> 26) & 3);
            return 0;
        case HostValue::kText:
            r_text = value.text;
            return 0;
        case HostValue::kArray:
            return kQVExternalNotAString;
    }
    return kQVExternalNotAString;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads a number from text as the fetch slot does: 0, or 10, 11 or 16.
uint32_t ParseNumber(const std::string& text, uint32_t option, bool integer, bool is_signed,
                     double& r_number) {
    size_t start = 0, end = text.size();
    while (start < end && IsSpace(text[start]))
        ++start;
    while (end > start && IsSpace(text[end - 1]))
        --end;
    std::string body = text.substr(start, end - start);
    if (body.empty()) return kQVExternalNotANumber;
    bool negative = false;
    size_t i = 0;
    if (body[i] == '+' || body[i] == '-') {
        negative = body[i] == '-';
        ++i;
    }
    // A minus sign is out of range for an unsigned target whatever follows it, so "-5" and even
    // "-0" give 16 before a digit is read.
    if (negative && integer && !is_signed) return kQVExternalNumericOverflow;
    // Bits 28 and 29 choose how a leading zero reads: 0 leaves it to the host setting, 1 asks for
    // octal, 2 and 3 mean decimal. "010" is 8 in octal and 10 otherwise.
    uint32_t octals = (option >> 28) & 3;
    bool octal = octals == 1 || (octals == 0 && H().convert_octals);
    double number = 0;
    // Hexadecimal is tried before octal because both start with a zero. "0x1F" gives 1 * 16 + 15 =
    // 31, while "0x" alone is not a number. Summing in a double lets long input grow past 32 bits
    // without wrapping, so ToInteger can still see that it is too large.
    if (body.size() > i + 1 && body[i] == '0' && (body[i + 1] == 'x' || body[i + 1] == 'X')) {
        i += 2;
        if (i == body.size()) return kQVExternalNotANumber;
        for (; i < body.size(); ++i) {
            char c = body[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return kQVExternalNotANumber;
            number = number * 16 + digit;
        }
    } else if (octal && body.size() > i + 1 && body[i] == '0') {
        for (; i < body.size(); ++i) {
            if (body[i] < '0' || body[i] > '7') return kQVExternalNotANumber;
            number = number * 8 + (body[i] - '0');
        }
    } else {
        char* stop = nullptr;
        std::string rest = body.substr(i);
        // strtod would also take leading spaces, a second sign, "inf" or "nan". Requiring a digit
        // or a point first keeps "+-5" and "inf" out.
        if (rest.empty() || !(rest[0] == '.' || (rest[0] >= '0' && rest[0] <= '9')))
            return kQVExternalNotANumber;
        number = strtod(rest.c_str(), &stop);
        // Anything left after the number refuses the whole text, so "12abc" is not read as 12.
        if (*stop != '\0') return kQVExternalNotANumber;
        // An integer may be written with a fraction of zero: "2.0" passes, "2.5" gives 11.
        if (integer && number != std::floor(number)) return kQVExternalNotAnInteger;
    }
    r_number = negative ? -number : number;
    return 0;
}

uint32_t ToInteger(const HostValue& value, uint32_t option, bool is_signed, double& r_number) {
    double number = 0;
    if (value.kind == HostValue::kNumber) {
        number = value.number;
        // A stored number may miss a whole one by a few units of rounding error and is then
        // rounded; 2.5 is refused with 11. Text gets no such tolerance, since ParseNumber compares
        // exactly.
        if (std::fabs(number - std::round(number)) > 2.220446049250313e-15)
            return kQVExternalNotAnInteger;
        number = std::round(number);
    } else {
        std::string text;
        // An array has no text, and here that is reported as not a number (10) instead of ToText's
        // 12. Empty values and booleans do have text and fail in ParseNumber with the same 10.
        if (ToText(value, option, text) != 0) return kQVExternalNotANumber;
        uint32_t code = ParseNumber(text, option, true, is_signed, number);
        if (code != 0) return code;
    }
    // Checked while still a double, because converting an out-of-range double to a 32-bit integer
    // is undefined. 4294967295 passes as unsigned and gives 16 as signed.
    if (is_signed ? (number < -2147483648.0 || number > 2147483647.0)
                  : (number < 0 || number > 4294967295.0))
        return kQVExternalNumericOverflow;
    r_number = number;
    return 0;
}

// Takes each native byte as the code point of the same number, so two UTF-8 bytes are enough for
// any of them: 0xE9 becomes 0xC3 0xA9.
std::string Utf8FromNative(const std::string& native) {
    std::string out;
    for (unsigned char c : native) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The reverse of Utf8FromNative: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9. A two-byte character
// above 0xFF becomes one '?'. Longer sequences are not decoded, so a three-byte character yields
// three '?', and a lead byte cut off at the end yields one.
std::string NativeFromUtf8(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < length) {
            unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            out += code < 0x100 ? static_cast<char>(code) : '?';
        } else {
            out += '?';
        }
    }
    return out;
}

// Gives the form under which VariableLookupKey indexes keys. It must fold case just as KeysEqual
// does, or a key could land in a bucket where the lookup doesn't search. The cast to unsigned char
// matters because tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Bits 30 and 31 choose the comparison: 0 follows the host's case setting, 1 is exact, 2 and 3
// ignore case. "Name" and "NAME" thus differ with 1 and match with 2.
bool KeysEqual(const std::string& a, const std::string& b, uint32_t option) {
    uint32_t comparison = (option >> 30) & 3;
    bool sensitive = comparison == 1 || (comparison == 0 && H().case_sensitive);
    if (sensitive) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The key text of slots 16 and 17 (the address of the string's pointer); 8 for another type.
uint32_t KeyText(uint32_t option, const void* key, std::string& r_key) {
    // The caller passes the address of its char pointer, hence the extra dereference. UTF-8 keys
    // are turned into native text so that stored keys share one encoding and can be compared byte
    // by byte.
    const char* text = *static_cast<const char* const*>(key);
    if ((option & 0xFF) == kQVExternalTypeNativeCString)
        r_key = text;
    else if ((option & 0xFF) == kQVExternalTypeUtf8CString)
        r_key = NativeFromUtf8(text, strlen(text));
    else
        return kQVExternalUnsupportedOption;
    return 0;
}

// ---- The slots ----

uint32_t DispatchCallback(QVExternalCallback callback, void* context, uint32_t flags) {
    return H().Dispatch(callback, context, flags);
}

// Declared ahead because the older form below passes on to it what it doesn't answer itself.
uint32_t ContextQuery(uint32_t variable, uint32_t options, void* r_value);

// Takes no option, so r_value must fit the variable asked for: a single char for the four
// delimiters, otherwise what ContextQuery writes with option 0. A delimiter of several characters
// gives its first, an empty one gives NUL.
uint32_t ContextQueryLegacy(uint32_t variable, void* r_value) {
    const std::string* delimiter = nullptr;
    switch (variable) {
        case kQVExternalContextItemDelimiter:
            delimiter = &H().item_delimiter;
            break;
        case kQVExternalContextLineDelimiter:
            delimiter = &H().line_delimiter;
            break;
        case kQVExternalContextColumnDelimiter:
            delimiter = &H().column_delimiter;
            break;
        case kQVExternalContextRowDelimiter:
            delimiter = &H().row_delimiter;
            break;
        default:
            return ContextQuery(variable, 0, r_value);
    }
    *static_cast<char*>(r_value) = delimiter->empty() ? '\0' : (*delimiter)[0];
    return 0;
}

// The new variable is marked temporary: LiveVariables counts it until it is released, and
// DropVariables leaves it alone, so one that an external forgets to release stays visible to the
// test.
uint32_t VariableCreate(__QVVariable** r_variable) {
    if (r_variable == nullptr) return kQVExternalNoVariable;
    *r_variable = H().NewVariable(true, H().NewCell());
    return 0;
}

uint32_t VariableRetain(__QVVariable* variable) {
    if (variable == nullptr) return kQVExternalNoVariable;
    ++variable->references;
    return 0;
}

// Releasing a lent variable, or one already at zero, still returns 0; the mistake shows in
// over_releases, where a test can look. The handle itself stays in the host's list at zero, so a
// further release finds a valid object to count against.
uint32_t VariableRelease(__QVVariable* variable) {
    if (variable == nullptr) return kQVExternalNoVariable;
    bool lent = std::any_of(H().lent_.begin(), H().lent_.end(),
                            [&](const auto& held) { return held.get() == variable; });
    if (lent || variable->references == 0) {
        ++H().over_releases;
        return 0;
    }
    // Drops this handle's share of the cell. The value lives on if an array element or another
    // handle still holds it.
    if (--variable->references == 0) variable->cell.reset();
    return 0;
}

uint32_t VariableQuery(__QVVariable* variable, uint32_t question, void* r_answer) {
    if (variable == nullptr) return kQVExternalNoVariable;
    const HostValue& value = ValueOf(variable);
    // What r_answer must point to depends on the question: the format and the retain count write a
    // uint32_t, the others a bool. An unknown question writes nothing.
    bool* answer = static_cast<bool*>(r_answer);
    switch (question) {
        case kQVExternalQueryIsTemporary:
            *answer = variable->temporary;
            return 0;
        case kQVExternalQueryIsTransient:
            *answer = true;
            return 0;
        case kQVExternalQueryFormat:
            *static_cast<uint32_t*>(r_answer) = value.kind;
            return 0;
        // Variables the host made for itself report 0, whatever their internal count; temporaries
        // report the references held.
        case kQVExternalQueryRetainCount:
            *static_cast<uint32_t*>(r_answer) = variable->temporary ? variable->references : 0;
            return 0;
        // An empty value counts as an array without elements, in line with the key slots, which
        // accept it too.
        case kQVExternalQueryIsAnArray:
            *answer = value.kind == HostValue::kArray || value.kind == HostValue::kEmpty;
            return 0;
        // A sequence has the keys 1 to n in any order. Each number up to the element count is
        // looked for, so "2","1" passes and "1","3" fails at 2. Keys compare as text, so "01" is
        // not 1. An array without elements passes.
        case kQVExternalQueryIsASequence: {
            bool sequence = value.kind == HostValue::kEmpty;
            if (value.kind == HostValue::kArray) {
                sequence = true;
                for (size_t n = 1; n <= value.elements.size() && sequence; ++n)
                    sequence = std::any_of(
                        value.elements.begin(), value.elements.end(),
                        [&](const auto& element) { return element.first == std::to_string(n); });
            }
            *answer = sequence;
            return 0;
        }
        case kQVExternalQueryIsEmpty:
            *answer = value.kind == HostValue::kEmpty;
            return 0;
        default:
            return kQVExternalUnknownQuery;
    }
}

uint32_t VariableClear(__QVVariable* variable) {
    if (variable == nullptr) return kQVExternalNoVariable;
    // Assigns into the cell instead of giving the handle a new one, so each other handle on the
    // same cell sees the change.
    ValueOf(variable) = HostValue();
    return 0;
}

uint32_t VariableExchange(__QVVariable* variable, __QVVariable* other) {
    if (variable == nullptr || other == nullptr) return kQVExternalNoVariable;
    // Swaps the contents, not the cells, so references to either variable follow the new values.
    // Exchanging a variable with itself changes nothing.
    std::swap(ValueOf(variable), ValueOf(other));
    return 0;
}

// The low byte of the option says how to read value: scalars are pointed to directly, C strings
// through the address of a char pointer, counted text through a record of buffer and length. The
// result is built apart and moved in at the end, so a refused store leaves the variable as it was.
uint32_t VariableStore(__QVVariable* variable, uint32_t option, const void* value) {
    if (variable == nullptr) return kQVExternalNoVariable;
    if (value == nullptr) return kQVExternalNoValue;
    // Recorded before the type is looked at, so tests also see options that are then refused;
    // calls with a null variable or value leave no entry.
    H().store_options.push_back(option);
    HostValue stored;
    switch (option & 0xFF) {
        case kQVExternalTypeVariable:
            // A deep copy, so later changes to the source's elements don't show up here.
            stored = ValueOf(static_cast<__QVVariable*>(const_cast<void*>(value))).Copy();
            break;
        case kQVExternalTypeBoolean:
            stored = HostValue::Boolean(*static_cast<const bool*>(value));
            break;
        case kQVExternalTypeInteger:
            stored = HostValue::Number(*static_cast<const int32_t*>(value));
            break;
        case kQVExternalTypeCardinal:
            stored = HostValue::Number(*static_cast<const uint32_t*>(value));
            break;
        case kQVExternalTypeReal:
            stored = HostValue::Number(*static_cast<const double*>(value));
            break;
        case kQVExternalTypeNativeChars: {
            auto* chars = static_cast<const QVExternalChars*>(value);
            stored = HostValue::Text(std::string(chars->buffer, chars->length));
            break;
        }
        case kQVExternalTypeNativeCString:
            stored = HostValue::Text(*static_cast<const char* const*>(value));
            break;
        case kQVExternalTypeUtf8Chars: {
            auto* chars = static_cast<const QVExternalChars*>(value);
            stored = HostValue::Text(NativeFromUtf8(chars->buffer, chars->length));
            break;
        }
        case kQVExternalTypeUtf8CString: {
            const char* text = *static_cast<const char* const*>(value);
            stored = HostValue::Text(NativeFromUtf8(text, strlen(text)));
            break;
        }
        case kQVExternalTypeUtf16Chars:
        case kQVExternalTypeUtf16CString: {
            const uint16_t* units;
            size_t length;
            if ((option & 0xFF) == kQVExternalTypeUtf16Chars) {
                auto* chars = static_cast<const QVExternalUniChars*>(value);
                units = chars->buffer;
                length = chars->length;
            } else {
                units = *static_cast<const uint16_t* const*>(value);
                // The C string form carries no length, so the units are counted up to the first
                // zero.
                for (length = 0; units[length] != 0;)
                    ++length;
            }
            std::string text;
            // Each unit is judged alone: up to 0xFF it becomes the byte of that number, above that
            // a '?'. A surrogate pair therefore turns into two.
            for (size_t i = 0; i < length; ++i)
                text += units[i] < 0x100 ? static_cast<char>(units[i]) : '?';
            stored = HostValue::Text(text);
            break;
        }
        case kQVExternalTypeNativeChar:
            stored = HostValue::Text(std::string(1, *static_cast<const char*>(value)));
            break;
        default:
            return kQVExternalUnsupportedOption;
    }
    ValueOf(variable) = std::move(stored);
    return 0;
}

// Who owns the result depends on the type. Native text points into the handle's buffer and lasts
// until the next native text fetch from the same handle; UTF-8 and UTF-16 text is allocated with
// malloc and belongs to the caller, who must free it.
uint32_t VariableFetch(__QVVariable* variable, uint32_t option, void* r_value) {
    if (variable == nullptr) return kQVExternalNoVariable;
    if (r_value == nullptr) return kQVExternalNoValue;
    H().fetch_options.push_back(option);
    const HostValue& value = ValueOf(variable);
    uint32_t type = option & 0xFF;
    switch (type) {
        case kQVExternalTypeVariable:
            // For this type r_value is itself a variable the caller made beforehand, not the
            // address of a pointer; its old contents are replaced.
            ValueOf(static_cast<__QVVariable*>(r_value)) = value.Copy();
            return 0;
        case kQVExternalTypeBoolean: {
            if (value.kind == HostValue::kBoolean) {
                *static_cast<bool*>(r_value) = value.boolean;
                return 0;
            }
            std::string text;
            // Only a boolean or the text "true" or "false", in any case, will do. Numbers, arrays
            // and empty values give 9.
            if (value.kind != HostValue::kText) return kQVExternalNotABoolean;
            for (char& c : text = value.text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (text != "true" && text != "false") return kQVExternalNotABoolean;
            *static_cast<bool*>(r_value) = text == "true";
            return 0;
        }
        case kQVExternalTypeInteger:
        case kQVExternalTypeCardinal: {
            double number = 0;
            uint32_t code = ToInteger(value, option, type == kQVExternalTypeInteger, number);
            if (code != 0) return code;
            if (type == kQVExternalTypeInteger)
                *static_cast<int32_t*>(r_value) = static_cast<int32_t>(number);
            else
                *static_cast<uint32_t*>(r_value) = static_cast<uint32_t>(number);
            return 0;
        }
        case kQVExternalTypeReal: {
            double number = value.number;
            if (value.kind != HostValue::kNumber) {
                std::string text;
                if (ToText(value, option, text) != 0) return kQVExternalNotANumber;
                // Asked for neither an integer nor an unsigned value, so fractions and minus signs
                // pass: "-2.5" gives -2.5. Empty text gives 10.
                uint32_t code = ParseNumber(text, option, false, true, number);
                if (code != 0) return code;
            }
            *static_cast<double*>(r_value) = number;
            return 0;
        }
        default:
            break;
    }
    std::string text;
    // The types left all need text, so the value is converted before the type is examined. An
    // array thus gives 12 even when the type is one the switch below would refuse with 8.
    uint32_t code = ToText(value, option, text);
    if (code != 0) return code;
    switch (type) {
        case kQVExternalTypeNativeChars:
            variable->buffer = text;
            *static_cast<QVExternalChars*>(r_value) =
                QVExternalChars{variable->buffer.data(), static_cast<uint32_t>(text.size())};
            return 0;
        case kQVExternalTypeNativeCString:
            // A C string ends at its first NUL, so text with one inside would reach the caller cut
            // short; it is refused with 13. The counted form hands the same text out whole.
            if (text.find('\0') != std::string::npos) return kQVExternalNotACString;
            variable->buffer = text;
            *static_cast<const char**>(r_value) = variable->buffer.c_str();
            return 0;
        case kQVExternalTypeUtf8Chars:
        case kQVExternalTypeUtf8CString: {
            std::string utf8 = Utf8FromNative(text);
            // The extra byte holds the terminator, which is copied for the counted form as well,
            // though its length leaves it out.
            char* copy = static_cast<char*>(malloc(utf8.size() + 1));
            memcpy(copy, utf8.c_str(), utf8.size() + 1);
            if (type == kQVExternalTypeUtf8Chars)
                *static_cast<QVExternalChars*>(r_value) =
                    QVExternalChars{copy, static_cast<uint32_t>(utf8.size())};
            else
                *static_cast<char**>(r_value) = copy;
            return 0;
        }
        case kQVExternalTypeUtf16Chars:
        case kQVExternalTypeUtf16CString: {
            auto* units = static_cast<uint16_t*>(malloc((text.size() + 1) * sizeof(uint16_t)));
            for (size_t i = 0; i < text.size(); ++i)
                units[i] = static_cast<unsigned char>(text[i]);
            units[text.size()] = 0;
            if (type == kQVExternalTypeUtf16Chars)
                *static_cast<QVExternalUniChars*>(r_value) =
                    QVExternalUniChars{units, static_cast<uint32_t>(text.size())};
            else
                *static_cast<uint16_t**>(r_value) = units;
            return 0;
        }
        case kQVExternalTypeNativeChar:
            *static_cast<char*>(r_value) = text.empty() ? '\0' : text[0];
            return 0;
        default:
            return kQVExternalUnsupportedOption;
    }
}

uint32_t VariableAppend(__QVVariable* variable, uint32_t option, const void* value) {
    // Storing into a temporary first lets the addition be in any type VariableStore accepts. The
    // target is written after both sides have become text, so an array on either side gives 12 and
    // changes nothing. Appending "x" to the number 5 gives the text "5x" when the host formats 5
    // as "5".
    __QVVariable* temporary = nullptr;
    (void)VariableCreate(&temporary);
    uint32_t code = VariableStore(temporary, option, value);
    std::string before, after;
    if (code == 0) code = ToText(ValueOf(variable), 0, before);
    if (code == 0) code = ToText(ValueOf(temporary), 0, after);
    if (code == 0) ValueOf(variable) = HostValue::Text(before + after);
    (void)VariableRelease(temporary);
    return code;
}

// Fills the two reserved slots, 12 and 13, so that calling one gives code 2 instead of jumping
// through a null pointer.
uint32_t NotProvided() {
    return kQVExternalNotProvided;
}

uint32_t VariableCountKeys(__QVVariable* variable, uint32_t* r_count) {
    if (variable == nullptr) return kQVExternalNoVariable;
    if (r_count == nullptr) return kQVExternalNoValue;
    const HostValue& value = ValueOf(variable);
    if (value.kind != HostValue::kArray && value.kind != HostValue::kEmpty)
        return kQVExternalNotAnArray;
    *r_count = static_cast<uint32_t>(value.elements.size());
    return 0;
}

// The older kind of result goes to the lent list: the host discards it in DropVariables, and an
// external that releases it is counted in over_releases.
__QVVariable* HandBack(HostCell cell) {
    // Version 6 on, the caller owns what it is handed; before, it borrows it.
    if (H().Version() >= 6) return H().NewVariable(true, std::move(cell));
    return H().Lend(std::move(cell));
}

// The iterator is a position in the element list and starts at 0. The end is not an error: the
// call returns 0 and leaves the iterator and both results untouched, so the caller must notice
// that the iterator did not move. Removing keys between steps shifts the positions after them.
uint32_t VariableIterateKeys(__QVVariable* variable, uintptr_t* x_iterator, uint32_t key_option,
                             void* r_key, __QVVariable** r_element) {
    if (variable == nullptr) return kQVExternalNoVariable;
    if (x_iterator == nullptr) return kQVExternalNoIterator;
    const HostValue& value = ValueOf(variable);
    if (value.kind != HostValue::kArray && value.kind != HostValue::kEmpty)
        return kQVExternalNotAnArray;
    if (*x_iterator >= value.elements.size()) return 0;
    const auto& [key, cell] = value.elements[*x_iterator];
    uint32_t type = key_option & 0xFF;
    if (type != kQVExternalTypeNativeCString && type != kQVExternalTypeUtf8CString)
        return kQVExternalUnsupportedOption;
    std::string text = type == kQVExternalTypeUtf8CString ? Utf8FromNative(key) : key;
    // From version 6 the key is a fresh strdup copy for the caller to free. Before that it sits in
    // the variable's key buffer, where the next step through this handle overwrites it.
    if (H().Version() >= 6) {
        *static_cast<char**>(r_key) = strdup(text.c_str());
    } else {
        variable->key_buffer = text;
        *static_cast<const char**>(r_key) = variable->key_buffer.c_str();
    }
    // The element is handed out as a copy, so storing into it doesn't change the array;
    // VariableLookupKey is the way to reach the element itself.
    if (r_element != nullptr) *r_element = HandBack(std::make_shared<HostValue>(cell->Copy()));
    ++*x_iterator;
    return 0;
}

uint32_t VariableRemoveKey(__QVVariable* variable, uint32_t key_option, const void* key) {
    if (variable == nullptr) return kQVExternalNoVariable;
    std::string name;
    uint32_t code = KeyText(key_option, key, name);
    if (code != 0) return code;
    HostValue& value = ValueOf(variable);
    if (value.kind != HostValue::kArray && value.kind != HostValue::kEmpty)
        return kQVExternalNotAnArray;
    // Takes out each key that matches, so with case ignored "Name" and "NAME" both go. A key that
    // isn't there is no error.
    std::erase_if(value.elements,
                  [&](const auto& element) { return KeysEqual(element.first, name, key_option); });
    // Removal shifts later positions, so the index must not be used again. No element count equals
    // this value, which makes the next lookup rebuild it; comparing sizes alone could miss a
    // removal followed by an addition.
    value.indexed = static_cast<size_t>(-1);
    return 0;
}

// Finds an element by key and, if asked, makes a missing one. Without create a missing key returns
// 0 with a null element, so callers must check the pointer as well as the code. An unsupported key
// type returns before r_element is written.
uint32_t VariableLookupKey(__QVVariable* variable, uint32_t key_option, const void* key,
                           bool create, __QVVariable** r_element) {
    if (variable == nullptr) return kQVExternalNoVariable;
    std::string name;
    uint32_t code = KeyText(key_option, key, name);
    if (code != 0) return code;
    HostValue& value = ValueOf(variable);
    *r_element = nullptr;
    if (value.kind != HostValue::kArray && value.kind != HostValue::kEmpty)
        return kQVExternalNotAnArray;
    if (value.kind == HostValue::kEmpty) {
        // Looking something up in an empty value must leave it empty; it becomes an array just
        // when a key is to be made.
        if (!create) return 0;
        value = HostValue();
        value.kind = HostValue::kArray;
    }
    // The index maps a lowercased key to the positions of the elements that share it, and indexed
    // is the element count it was built for. An array filled in another way, such as by
    // HostValue::Array, is indexed at its first lookup.
    if (value.indexed != value.elements.size()) {
        value.index.clear();
        for (size_t i = 0; i < value.elements.size(); ++i)
            value.index[Lower(value.elements[i].first)].push_back(i);
        value.indexed = value.elements.size();
    }
    auto candidates = value.index.find(Lower(name));
    if (candidates != value.index.end()) {
        // One bucket can hold both "Key" and "KEY"; KeysEqual picks by the option. With case
        // ignored, the element added first wins.
        for (size_t position : candidates->second) {
            auto& [element_key, cell] = value.elements[position];
            if (KeysEqual(element_key, name, key_option)) {
                *r_element =
                    HandBack(H().copy_lookups ? std::make_shared<HostValue>(cell->Copy()) : cell);
                return 0;
            }
        }
    }
    if (!create) return 0;
    // The position is noted before the element is added, when the size is still the new element's
    // index. Raising indexed afterwards keeps the index current, so making many keys in a row
    // doesn't rebuild it each time.
    value.index[Lower(name)].push_back(value.elements.size());
    value.elements.emplace_back(name, std::make_shared<HostValue>(HostValue::Text("")));
    ++value.indexed;
    HostCell& cell = value.elements.back().second;
    *r_element =
        HandBack(H().copy_lookups ? std::make_shared<HostValue>(HostValue::Text("")) : cell);
    return 0;
}

// Matches the whole chunk against the names given to AddObject; nothing is parsed except " and ",
// which stands for several objects and gives 27. An unknown name gives 18, a deleted object 1.
// With a null r_object the call returns 0 without looking anything up. Each success adds a
// reference the caller must release.
uint32_t ObjectResolve(const char* chunk, QVExternalObject** r_object) {
    if (chunk == nullptr) return kQVExternalNoObjectChunk;
    if (r_object == nullptr) return 0;
    if (strstr(chunk, " and ") != nullptr) return kQVExternalNotAnObjectChunk;
    auto found = H().objects_.find(chunk);
    if (found == H().objects_.end()) return kQVExternalNotAnObject;
    if (!found->second->exists) return kQVExternalOutOfMemory;
    ++found->second->references;
    *r_object = found->second.get();
    return 0;
}

// Works for deleted objects too, because DeleteObject clears a flag and leaves the object in
// place.
uint32_t ObjectExists(QVExternalObject* object, bool* r_exists) {
    if (object == nullptr) return kQVExternalNoObject;
    *r_exists = object->exists;
    return 0;
}

uint32_t ObjectRetain(QVExternalObject* object) {
    if (object == nullptr) return kQVExternalNoObject;
    ++object->references;
    return 0;
}

uint32_t ObjectRelease(QVExternalObject* object) {
    if (object == nullptr) return kQVExternalNoObject;
    // As with variables, one release too many is counted and otherwise ignored. Reaching zero
    // doesn't free the object, which the host owns.
    if (object->references == 0)
        ++H().over_releases;
    else
        --object->references;
    return 0;
}

uint32_t ObjectDispatch(QVExternalObject* object, uint32_t, const char* message,
                        __QVVariable** arguments, uint32_t count, uint32_t* r_status) {
    if (object == nullptr) return kQVExternalNoObject;
    if (message == nullptr) return kQVExternalNoMessage;
    if (arguments == nullptr && count != 0) return kQVExternalNoArguments;
    if (!object->exists) return kQVExternalObjectDeleted;
    HostMessage sent{object->name, message, {}};
    for (uint32_t i = 0; i < count; ++i)
        sent.arguments.push_back(ShowVariable(arguments[i]));
    H().delivered.push_back(std::move(sent));
    *r_status = object->send_status;
    return 0;
}

uint32_t WaitRun(void*, uint32_t options) {
    return H().WaitRun(options);
}
uint32_t WaitBreak(void*) {
    return H().WaitBreak();
}

// Serves both reading and writing, so the two slots refuse the same things in the same order: null
// object, name, value, then a deleted object.
uint32_t ObjectProperty(QVExternalObject* object, const char* name, const char* key,
                        __QVVariable* value, bool set) {
    if (object == nullptr) return kQVExternalNoObject;
    if (name == nullptr) return kQVExternalNoPropertyName;
    if (value == nullptr) return kQVExternalNoPropertyValue;
    if (!object->exists) return kQVExternalObjectDeleted;
    if (strcmp(name, "short name") == 0 && key == nullptr) {
        // Changes the name the object reports, but not the key it is filed under, so ObjectResolve
        // still finds it by the name it was added with.
        if (set) return ToText(ValueOf(value), 0, object->name) == 0 ? 0 : kQVExternalFailed;
        ValueOf(value) = HostValue::Text(object->name);
        return 0;
    }
    // A property by this name gives 33 for reading and writing alike, so a test can bring about
    // the exit-all code at will.
    if (strcmp(name, "exit") == 0) return kQVExternalExitAll;
    // Indexing creates what is missing, so reading a property that was never set gives an empty
    // value and not an error. Properties with a key live in a separate map from those without.
    std::string& slot =
        key == nullptr ? object->properties[name] : object->property_sets[name][key];
    if (set) {
        std::string text;
        // Converted apart from the slot; an array gives 32 and the property keeps its old text.
        if (ToText(ValueOf(value), 0, text) != 0) return kQVExternalFailed;
        slot = text;
    } else {
        ValueOf(value) = HostValue::Text(slot);
    }
    return 0;
}

uint32_t ObjectGet(QVExternalObject* object, uint32_t, const char* name, const char* key,
                   __QVVariable* value) {
    return ObjectProperty(object, name, key, value, false);
}

uint32_t ObjectSet(QVExternalObject* object, uint32_t, const char* name, const char* key,
                   __QVVariable* value) {
    return ObjectProperty(object, name, key, value, true);
}

uint32_t InterfaceQuery(uint32_t question, void* r_answer) {
    if (question != kQVExternalInterfaceQueryViewScale) return kQVExternalUnknownInterfaceQuery;
    *static_cast<double*>(r_answer) = H().view_scale;
    return 0;
}

// Checks the object and does no drawing; the rectangle is ignored.
uint32_t ObjectUpdate(QVExternalObject* object, uint32_t, const QVExternalRectangle*) {
    if (object == nullptr) return kQVExternalNoObject;
    return object->exists ? 0 : kQVExternalObjectDeleted;
}

uint32_t ContextEvaluate(const char* expression, uint32_t, uint32_t, uint32_t,
                         __QVVariable* r_value) {
    // Expressions are not evaluated but looked up by their exact text among those the test
    // registered; any other text, even one differing by a space, gives 32.
    auto found = H().expressions.find(expression);
    if (found == H().expressions.end()) return kQVExternalFailed;
    ValueOf(r_value) = found->second.Copy();
    return 0;
}

uint32_t ContextExecute(const char* statements, uint32_t, uint32_t, uint32_t) {
    // Statements containing "fail" anywhere give 32 and are left out of the executed list. All
    // others are recorded and count as successful.
    if (strstr(statements, "fail") != nullptr) return kQVExternalFailed;
    H().executed.push_back(statements);
    return 0;
}

// Hands out an object with a reference added, which the caller must release. The code for an
// absent or deleted object differs by query, so the caller passes it in: 1 for me, 23 for the
// target, 30 for the default stack or card.
uint32_t HandObject(QVExternalObject* object, void* r_value, uint32_t missing) {
    if (object == nullptr || !object->exists) return missing;
    ++object->references;
    *static_cast<QVExternalObject**>(r_value) = object;
    return 0;
}

uint32_t ContextQuery(uint32_t variable, uint32_t options, void* r_value) {
    MiniHost& host = H();
    const std::string* delimiter = nullptr;
    switch (variable) {
        case kQVExternalContextMe:
            return HandObject(host.me, r_value, kQVExternalOutOfMemory);
        case kQVExternalContextTarget:
            return HandObject(host.target, r_value, kQVExternalNoObject);
        case kQVExternalContextResult:
            *static_cast<__QVVariable**>(r_value) = host.NewVariable(false, host.result);
            return 0;
        case kQVExternalContextIt:
            *static_cast<__QVVariable**>(r_value) = host.NewVariable(false, host.it);
            return 0;
        case kQVExternalContextCaseSensitive:
            *static_cast<bool*>(r_value) = host.case_sensitive;
            return 0;
        case kQVExternalContextConvertOctals:
            *static_cast<bool*>(r_value) = host.convert_octals;
            return 0;
        case kQVExternalContextWholeMatches:
            *static_cast<bool*>(r_value) = host.whole_matches;
            return 0;
        case kQVExternalContextDefaultStack:
            return HandObject(host.default_stack, r_value, kQVExternalNoDefaultStack);
        case kQVExternalContextDefaultCard:
            return HandObject(host.default_card, r_value, kQVExternalNoDefaultStack);
        case kQVExternalContextItemDelimiter:
            delimiter = &host.item_delimiter;
            break;
        case kQVExternalContextLineDelimiter:
            delimiter = &host.line_delimiter;
            break;
        case kQVExternalContextColumnDelimiter:
            delimiter = &host.column_delimiter;
            break;
        case kQVExternalContextRowDelimiter:
            delimiter = &host.row_delimiter;
            break;
        default:
            return kQVExternalUnknownContextVariable;
    }
    // Passing the delimiter through VariableFetch lets the options choose any text type. Native
    // text points into the temporary's buffer and still holds after the release, because the host
    // keeps released handles and drops just their cell. The fetch is recorded in fetch_options
    // like any other.
    __QVVariable* temporary = host.NewVariable(true, host.NewCell(HostValue::Text(*delimiter)));
    uint32_t code = VariableFetch(temporary, options, r_value);
    (void)VariableRelease(temporary);
    return code;
}

}  // namespace

HostValue HostValue::Text(std::string text) {
    // The empty string is the empty value, which becomes an array when a key is made in it.
    HostValue value;
    value.kind = text.empty() ? kEmpty : kText;
    value.text = std::move(text);
    return value;
}

HostValue HostValue::Number(double number) {
    HostValue value;
    value.kind = kNumber;
    value.number = number;
    return value;
}

HostValue HostValue::Boolean(bool boolean) {
    HostValue value;
    value.kind = kBoolean;
    value.boolean = boolean;
    return value;
}

// Keeps the pairs in the order given. A pair with empty text becomes an empty element, and a list
// without pairs still makes an array, not an empty value.
HostValue HostValue::Array(std::vector<std::pair<std::string, std::string>> pairs) {
    HostValue value;
    value.kind = kArray;
    for (auto& [key, text] : pairs)
        value.elements.emplace_back(key, std::make_shared<HostValue>(Text(text)));
    return value;
}

HostValue HostValue::Copy() const {
    // The plain copy shares its element cells with the original; the loop gives each element a
    // cell of its own, down through nested arrays. The copied index stays good because the
    // positions are the same.
    HostValue copy = *this;
    for (auto& element : copy.elements)
        element.second = std::make_shared<HostValue>(element.second->Copy());
    return copy;
}

// Text for tests to compare. Arrays are sorted by key as plain text, so the order of insertion
// doesn't matter: b=2 and a=1 show as "{a:1,b:2}", and "10" comes before "2". Numbers use the
// host's format, so a host must exist.
std::string HostValue::Show() const {
    if (kind != kArray) {
        std::string text;
        return ToText(*this, 0, text) == 0 ? text : "";
    }
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& [key, cell] : elements)
        shown.emplace_back(key, cell->Show());
    std::sort(shown.begin(), shown.end());
    std::string text = "{";
    for (size_t i = 0; i < shown.size(); ++i)
        text += (i > 0 ? "," : "") + shown[i].first + ":" + shown[i].second;
    return text + "}";
}

std::string ShowVariable(__QVVariable* variable) {
    return ValueOf(variable).Show();
}

// The thread that builds the host becomes the engine thread, which Dispatch compares callers with.
MiniHost::MiniHost(uint32_t version) {
    gHost = this;
    engine_thread = std::this_thread::get_id();
    it = NewCell();
    result = NewCell();
    // Filled by position: the nth entry after the version is slot n, so the order must match the
    // header. The two wait functions need the leading colons because inside the class their names
    // mean the members.
    table_ = QVExternalInterface{
        version,           DispatchCallback,  ContextQueryLegacy, VariableCreate,
        VariableRetain,    VariableRelease,   VariableQuery,      VariableClear,
        VariableExchange,  VariableStore,     VariableFetch,      VariableAppend,
        NotProvided,       NotProvided,       VariableCountKeys,  VariableIterateKeys,
        VariableRemoveKey, VariableLookupKey, ObjectResolve,      ObjectExists,
        ObjectRetain,      ObjectRelease,     ObjectDispatch,     ::WaitRun,
        ::WaitBreak,       ObjectGet,         ObjectSet,          InterfaceQuery,
        ObjectUpdate,      ContextEvaluate,   ContextExecute,     ContextQuery};
}

// Shutdown comes first, while the global pointer is still set, because cancelled callbacks may
// call slots that need it.
MiniHost::~MiniHost() {
    if (!shut_down_) Shutdown();
    gHost = nullptr;
}

MiniHost& MiniHost::Current() {
    return H();
}

HostCell MiniHost::NewCell(HostValue value) {
    return std::make_shared<HostValue>(std::move(value));
}

// The host owns each variable until it is destroyed. They are held by unique_ptr, so pointers
// given out stay valid when the vector grows.
__QVVariable* MiniHost::NewVariable(bool temporary, HostCell cell) {
    auto variable = std::make_unique<__QVVariable>();
    variable->temporary = temporary;
    variable->cell = std::move(cell);
    variables_.push_back(std::move(variable));
    return variables_.back().get();
}

// Kept in a list of its own, which is how VariableRelease recognises a variable the external
// doesn't own.
__QVVariable* MiniHost::Lend(HostCell cell) {
    auto variable = std::make_unique<__QVVariable>();
    variable->cell = std::move(cell);
    lent_.push_back(std::move(variable));
    return lent_.back().get();
}

__QVVariable* MiniHost::MakeValue(HostValue value) {
    return NewVariable(false, NewCell(std::move(value)));
}

// Shares the caller's cell, so what an external stores through the variable can be read from that
// cell; MakeValue starts a fresh one.
__QVVariable* MiniHost::MakeReference(HostCell cell) {
    return NewVariable(false, std::move(cell));
}

// Ends the host's own variables and the lent ones, whose pointers become invalid. Temporaries are
// spared so that LiveVariables can still report those not released. A release after this counts as
// one too many.
void MiniHost::DropVariables() {
    for (auto& variable : variables_)
        if (!variable->temporary && variable->references > 0) variable->references = 0;
    lent_.clear();
}

size_t MiniHost::LiveVariables() const {
    return static_cast<size_t>(
        std::count_if(variables_.begin(), variables_.end(),
                      [](const auto& v) { return v->temporary && v->references > 0; }));
}

// The pointer lasts until the host ends or the same name is added again, which destroys the
// earlier object.
QVExternalObject* MiniHost::AddObject(const std::string& name) {
    auto object = std::make_unique<QVExternalObject>();
    object->name = name;
    QVExternalObject* added = object.get();
    objects_[name] = std::move(object);
    return added;
}

// Marks the object as gone but keeps it in memory, so handles held by an external can still ask
// about it. An unknown name throws.
void MiniHost::DeleteObject(const std::string& name) {
    objects_.at(name)->exists = false;
}

uint32_t MiniHost::Dispatch(QVExternalCallback callback, void* context, uint32_t flags) {
    // The two immediate flags run the callback at once on the calling thread, without the lock or
    // a queue. Combined with any other flag they are refused with 2: 32 runs, 32 + 1 does not.
    if ((flags & (kQVExternalDispatchSystemThreadNow | kQVExternalDispatchNow)) != 0) {
        if ((flags & ~(kQVExternalDispatchSystemThreadNow | kQVExternalDispatchNow)) != 0)
            return kQVExternalNotProvided;
        if ((flags & kQVExternalDispatchSystemThreadNow) != 0) ++system_thread_runs;
        callback(context);
        return 0;
    }
    if ((flags & (kQVExternalDispatchPost | kQVExternalDispatchOrdinaryQueue)) == 0)
        return kQVExternalNotProvided;
    // The ordinary flag picks the ordinary queue, with or without post; post without it picks the
    // safe-point queue. Post also means the caller doesn't wait for the callback.
    bool ordinary = (flags & kQVExternalDispatchOrdinaryQueue) != 0;
    bool post = (flags & kQVExternalDispatchPost) != 0;
    bool on_engine = std::this_thread::get_id() == engine_thread;
    std::unique_lock<std::mutex> lock(mutex_);
    if (shut_down_) return 1;
    if (!post && on_engine) {
        if (!ordinary) return 1;
        // The engine thread can't wait for a queue it has to serve itself, so the callback runs
        // right here. The lock is let go first because the callback may dispatch or break a wait,
        // and the mutex can't be taken twice.
        lock.unlock();
        callback(context);
        return 0;
    }
    // Lives on the waiting caller's stack, and RunQueue sets it through the pointer in the
    // request. A posted request carries a null pointer, since its caller returns at once.
    bool done = false;
    (ordinary ? ordinary_ : safe_point_)
        .push_back({callback, context, flags, post ? nullptr : &done});
    changed_.notify_all();
    if (!post) changed_.wait(lock, [&] { return done || shut_down_; });
    // A posted request answers 0 once queued. A waiting caller gets 0 if its callback ran, and 1
    // if shutdown ended the wait first.
    return done || post ? 0 : 1;
}

// Expects the lock held and returns with it held, but drops it around each callback so that
// callbacks can use the host. The request is copied and taken off first, since other threads may
// change the queue meanwhile. Requests that callbacks add to the same queue run in this call too.
void MiniHost::RunQueue(std::deque<Request>& queue, std::unique_lock<std::mutex>& lock) {
    while (!queue.empty()) {
        Request request = queue.front();
        queue.pop_front();
        lock.unlock();
        if ((request.flags & kQVExternalDispatchTakesFlags) != 0)
            reinterpret_cast<QVExternalFlaggedCallback>(
                reinterpret_cast<void (*)()>(request.callback))(request.context, 0);
        else
            request.callback(request.context);
        lock.lock();
        // Set with the lock held again, so a thread waiting in Dispatch can't miss the change
        // between its check and its sleep.
        if (request.done != nullptr) {
            *request.done = true;
            changed_.notify_all();
        }
    }
}

void MiniHost::ServeOrdinary() {
    std::unique_lock<std::mutex> lock(mutex_);
    RunQueue(ordinary_, lock);
}

// The ordinary queue goes first. Ordinary requests made by safe-point callbacks stay queued for
// the next call.
void MiniHost::RunPending() {
    std::unique_lock<std::mutex> lock(mutex_);
    RunQueue(ordinary_, lock);
    RunQueue(safe_point_, lock);
}

// As the engine's: with bit 0 the safe-point queue runs and the first event ends the wait;
// without it the ordinary queue runs until a break.
uint32_t MiniHost::WaitRun(uint32_t options) {
    bool pending = (options & kQVExternalWaitDispatchPending) != 0;
    std::unique_lock<std::mutex> lock(mutex_);
    ++wait_runs;
    // One limit for the whole call, set before the loop, so a break that never comes ends the wait
    // after about a minute instead of hanging the test.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        bool event = changed_.wait_until(lock, limit, [&] {
            return wake_ || !ordinary_.empty() || (pending && !safe_point_.empty());
        });
        RunQueue(ordinary_, lock);
        if (pending) RunQueue(safe_point_, lock);
        // Read after the queues have run, so a callback that calls WaitBreak ends this very wait.
        // Clearing it keeps one break from ending the next wait as well. A break made before the
        // wait began is remembered and ends it at once.
        bool broken = wake_;
        wake_ = false;
        // Timing out returns 0 just like a break, so the caller can't tell them apart from the
        // code.
        if (pending || broken || !event) return 0;
    }
}

uint32_t MiniHost::WaitBreak() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    changed_.notify_all();
    return 0;
}

void MiniHost::Shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before the queues are emptied: the lock is dropped during each cancelled callback, and
    // Dispatch must refuse new queued requests with 1 in those gaps.
    shut_down_ = true;
    for (auto* queue : {&ordinary_, &safe_point_}) {
        while (!queue->empty()) {
            Request request = queue->front();
            queue->pop_front();
            // A callback that takes no flags couldn't tell cancelling from running, so it is
            // dropped without a call. One that does is called with the cancelled flag and can let
            // go of its context.
            if ((request.flags & kQVExternalDispatchTakesFlags) == 0) continue;
            lock.unlock();
            reinterpret_cast<QVExternalFlaggedCallback>(reinterpret_cast<void (*)()>(
                request.callback))(request.context, kQVExternalDispatchCancelled);
            lock.lock();
        }
    }
    // Wakes callers still waiting in Dispatch; they see the shutdown flag and return 1 if their
    // callback had not run.
    changed_.notify_all();
}

// Counts the requests not yet taken up. A callback that is running has already left its queue and
// is not included.
size_t MiniHost::QueuedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ordinary_.size() + safe_point_.size();
}
