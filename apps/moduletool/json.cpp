/*
 * Turns JSON text into engine values and engine values back into JSON text. Reading is a recursive
 * descent over one string: a single position moves forward through it, and lists and objects call
 * back into the value parser one depth further down. Data bytes, which JSON has no form for,
 * travel as an object whose sole key is "$data", and the reader turns that object back into data.
 * A syntax error leaves no error pending while a failed creation does, and the argument parser
 * depends on that difference to choose between falling back to a plain string and giving up.
 * Writing walks the value the same way and falls back to a tagged description for whatever it has
 * no JSON form for.
 */
#include "apps/moduletool/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "externals/sdk/json_quote.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/typeinfo.h"

namespace {

// Each parsing method starts with the position on the first character of its construct and, on
// success, leaves it just past the last one. After a failure the position may be anywhere, so the
// caller has to abandon the reader.
class Reader {
public:
    // The text is held by reference, so it must outlive the reader.
    Reader(const std::string& text, size_t at) : m_text(text), m_at(at) {}

    size_t At() const { return m_at; }
    bool OutOfMemory() const { return m_out_of_memory; }

    // On success the caller owns one reference to r_value; on failure r_value is not set and there
    // is nothing to release. The outermost value has depth 0, and the depth limit bounds the
    // recursion through lists and objects.
    bool Value(QVValueRef& r_value, int depth) {
        Skip();
        if (m_at >= m_text.size() || depth > kModuleToolJsonDepth) return false;
        char c = m_text[m_at];
        if (c == '"') {
            std::string bytes;
            QVStringRef string;
            if (!String(bytes) ||
                !Made(QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingUTF8,
                                              false, string)))
                return false;
            r_value = string;
            return true;
        }
        if (c == '[') return List(r_value, depth);
        if (c == '{') return Object(r_value, depth);
        if (Word("true")) return Give(kQVTrue, r_value);
        if (Word("false")) return Give(kQVFalse, r_value);
        if (Word("null")) return Give(kQVNull, r_value);
        // Anything not recognised above ends up here, so a stray character such as "]" or a letter
        // is refused by the number parser for want of digits.
        return Number(r_value);
    }

private:
    void Skip() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            m_at += 1;
    }

    // Wraps each call that creates something, so that its failure can be told from bad syntax once
    // parsing has unwound.
    bool Made(bool made) {
        if (!made) m_out_of_memory = true;
        return made;
    }

    // The constants are retained so that the caller can release them like any freshly made value.
    static bool Give(QVValueRef constant, QVValueRef& r_value) {
        r_value = QVValueRetain(constant);
        return true;
    }

    // Near the end of the text compare() sees a shorter piece, which never equals the word. What
    // follows the word is not looked at: "trueish" reads as true with the position left on "ish",
    // and it is for the caller to object to the rest.
    bool Word(const char* word) {
        size_t length = std::strlen(word);
        if (m_text.compare(m_at, length, word) != 0) return false;
        m_at += length;
        return true;
    }

    // Appends one code point in one to four bytes. For example U+20AC takes the three-byte branch
    // and gives E2 82 AC.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool Hex4(uint32_t& r_unit) {
        if (m_at + 4 > m_text.size()) return false;
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = uint32_t(c - 'A' + 10);
            else
                return false;
            unit = unit * 16 + digit;
        }
        r_unit = unit;
        return true;
    }

    // The UTF-8 bytes of a JSON string; a lone surrogate escape becomes U+FFFD.
    bool String(std::string& r_bytes) {
        // The caller has already seen the opening quote, so it is stepped over unchecked.
        m_at += 1;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"') return true;
            // Raw control characters must be escaped in JSON. The cast matters where char is
            // signed: without it, UTF-8 bytes from 0x80 up would be negative and refused here.
            if (uint8_t(c) < 0x20) return false;
            if (c != '\\') {
                r_bytes += c;
                continue;
            }
            if (m_at >= m_text.size()) return false;
            char e = m_text[m_at++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    r_bytes += e;
                    break;
                case 'b':
                    r_bytes += '\b';
                    break;
                case 'f':
                    r_bytes += '\f';
                    break;
                case 'n':
                    r_bytes += '\n';
                    break;
                case 'r':
                    r_bytes += '\r';
                    break;
                case 't':
                    r_bytes += '\t';
                    break;
                case 'u': {
                    uint32_t unit;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && m_text.compare(m_at, 2, "\\u") == 0) {
                        size_t back = m_at;
                        m_at += 2;
                        uint32_t low;
                        if (Hex4(low) && low >= 0xDC00 && low < 0xE000) {
                            PutUtf8(r_bytes, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                            break;
                        }
                        m_at = back;
                    }
                    PutUtf8(r_bytes, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // Checks the literal against the JSON grammar by hand, because strtod alone would also take
    // forms such as "0x10" or "inf". A literal without fraction or exponent that fits 32 bits
    // becomes an integer, and any other a real, so 1 is an integer but 1.0 and 1e0 are reals.
    bool Number(QVValueRef& r_value) {
        size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-') m_at += 1;
        size_t digits = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            m_at += 1;
        if (m_at == digits) return false;
        // "0" and "-0.5" pass, "01" does not.
        if (m_text[digits] == '0' && m_at - digits > 1) return false;
        bool integral = true;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            integral = false;
            size_t fraction = ++m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                m_at += 1;
            if (m_at == fraction) return false;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            integral = false;
            m_at += 1;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) m_at += 1;
            size_t exponent = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                m_at += 1;
            if (m_at == exponent) return false;
        }
        std::string literal = m_text.substr(start, m_at - start);
        QVNumberRef number;
        // Eleven characters is the length of "-2147483648", the longest literal that can fit. The
        // limit also keeps strtoll clear of overflow; 2147483648 passes it with ten characters,
        // fails the range test below and becomes a real.
        if (integral && literal.size() <= 11) {
            long long whole = std::strtoll(literal.c_str(), nullptr, 10);
            if (whole >= INT32_MIN && whole <= INT32_MAX) {
                if (!Made(QVNumberCreateWithInteger(int32_t(whole), number))) return false;
                r_value = number;
                return true;
            }
        }
        if (!Made(QVNumberCreateWithReal(std::strtod(literal.c_str(), nullptr), number)))
            return false;
        r_value = number;
        return true;
    }

    bool List(QVValueRef& r_value, int depth) {
        m_at += 1;
        std::vector<QVValueRef> elements;
        // Releases every element read so far, and returns false so that an error path can end with
        // "return drop()".
        auto drop = [&elements] {
            for (QVValueRef element : elements)
                QVValueRelease(element);
            return false;
        };
        Skip();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            m_at += 1;
        } else {
            for (;;) {
                QVValueRef element;
                // After a comma a value is required, so "[1,]" fails here on the bracket.
                if (!Value(element, depth + 1)) return drop();
                elements.push_back(element);
                Skip();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    m_at += 1;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == ']') {
                    m_at += 1;
                    break;
                }
                return drop();
            }
        }
        QVProperListRef list;
        bool made = Made(QVProperListCreate(elements.data(), uint32_t(elements.size()), list));
        // The vector's references are given up whether or not the list was made; the list is
        // relied on to hold its own.
        drop();
        if (!made) return false;
        r_value = list;
        return true;
    }

    // Builds a mutable array key by key and finishes it as an immutable one. The auto reference
    // releases the partial array on each early return.
    bool Object(QVValueRef& r_value, int depth) {
        m_at += 1;
        QVAutoArrayRef array;
        if (!Made(QVArrayCreateMutable(array.Out()))) return false;
        Skip();
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            m_at += 1;
        } else {
            for (;;) {
                Skip();
                // This is also what refuses a trailing comma, as in {"a":1,}.
                if (m_at >= m_text.size() || m_text[m_at] != '"') return false;
                std::string key;
                if (!String(key)) return false;
                Skip();
                if (m_at >= m_text.size() || m_text[m_at] != ':') return false;
                m_at += 1;
                QVValueRef element;
                if (!Value(element, depth + 1)) return false;
                // Takes over the reference that Value handed out, so the element is released at
                // the end of each turn and on each failure below. The array keeps its own.
                QVAutoValueRef held(element);
                QVAutoStringRef text;
                QVAutoNameRef name;
                if (!Made(QVStringCreateWithBytes(key.data(), key.size(), kQVStringEncodingUTF8,
                                                  false, text.Out())) ||
                    !Made(QVNameCreate(text, name.Out())) ||
                    !Made(QVArrayStoreValue(array, false, name, element)))
                    return false;
                Skip();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    m_at += 1;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == '}') {
                    m_at += 1;
                    break;
                }
                return false;
            }
        }
        // The form data is written in.
        QVValueRef hex;
        // {"$data":"00ff"} becomes the two bytes 0 and 255. With a second key, or a value that is
        // not a string, the object stays an ordinary array; a string that is not hexadecimal pairs
        // fails the whole reading. The fetched string is not released here, and it is used while
        // the array is still alive.
        if (QVArrayGetCount(array) == 1 && QVArrayFetchValue(array, true, QVNAME("$data"), hex) &&
            QVValueGetTypeCode(hex) == kQVValueTypeCodeString)
            return Data(static_cast<QVStringRef>(hex), r_value);
        QVArrayRef finished;
        // On success the call has consumed the array's reference, so the auto reference must let
        // go of it below or it would be released twice. On failure the auto reference still owns
        // it.
        if (!Made(QVArrayCopyAndRelease(array.Get(), finished))) return false;
        (void)array.Take();
        r_value = finished;
        return true;
    }

    // Pairs of hexadecimal digits as data; false for any other text.
    bool Data(QVStringRef hex, QVValueRef& r_value) {
        uint32_t length = QVStringGetLength(hex);
        // An odd length would leave the last digit without a partner, and the loop would read past
        // the end for it.
        if (length % 2 != 0) return false;
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < length; i += 2) {
            int high = HexDigit(QVStringGetCharAtIndex(hex, i));
            int low = HexDigit(QVStringGetCharAtIndex(hex, i + 1));
            if (high < 0 || low < 0) return false;
            bytes.push_back(uint8_t(high * 16 + low));
        }
        QVDataRef data;
        if (!Made(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data))) return false;
        r_value = data;
        return true;
    }

    // The value of one digit in either case, or -1, which the caller tests before combining two of
    // them.
    static int HexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    const std::string& m_text;
    size_t m_at;
    bool m_out_of_memory = false;
};

// The converted bytes are copied by count and then freed here. A failed conversion gives an empty
// string, which the caller cannot tell from an empty value.
std::string Utf8Of(QVStringRef string) {
    char* bytes = nullptr;
    size_t count = 0;
    if (!QVStringConvertToUTF8(string, bytes, count)) return "";
    std::string text(bytes, count);
    QVMemoryDeallocate(bytes);
    return text;
}

std::string Description(QVValueRef value) {
    QVAutoStringRef text;
    if (!QVValueCopyDescription(value, text.Out())) return "";
    return Utf8Of(text);
}

// The shortest text that reads back the same double, with ".0" when it would look whole.
std::string Real(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char text[40];
    // Seventeen significant digits are enough to identify any double, so the last turn always
    // reads back exactly. 0.1 stops at the first turn with "0.1".
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    std::string out = text;
    // Without the suffix 3.0 would be written "3" and read back as an integer. A text with an
    // exponent, such as "1e+02" for 100, already reads as a real and is left alone.
    if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
    return out;
}

void Write(std::string& out, QVValueRef value, int depth);

// Writes an object with one key, such as {"$data":"00ff"}. The tag is not escaped, so it must be
// plain text. Only "$data" is recognised by the reader; the other tags would come back as ordinary
// arrays.
void WriteTagged(std::string& out, const char* tag, const std::string& text) {
    out += "{\"";
    out += tag;
    out += "\":";
    XJJsonQuote(out, text);
    out += '}';
}

// Appends to out and returns nothing: a value without a JSON form still produces valid-looking
// text through the tagged description at the end.
void Write(std::string& out, QVValueRef value, int depth) {
    if (value == nullptr) {
        out += "null";
        return;
    }
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            out += "null";
            return;
        case kQVValueTypeCodeBoolean:
            // Compares identity, relying on there being a single true value.
            out += value == kQVTrue ? "true" : "false";
            return;
        case kQVValueTypeCodeNumber: {
            auto number = static_cast<QVNumberRef>(value);
            if (QVNumberIsInteger(number))
                out += std::to_string(QVNumberFetchAsInteger(number));
            else
                out += Real(QVNumberFetchAsReal(number));
            return;
        }
        case kQVValueTypeCodeString:
            XJJsonQuote(out, Utf8Of(static_cast<QVStringRef>(value)));
            return;
        case kQVValueTypeCodeName:
            XJJsonQuote(out, Utf8Of(QVNameGetString(static_cast<QVNameRef>(value))));
            return;
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            std::string hex;
            static const char kDigits[] = "0123456789abcdef";
            const uint8_t* bytes = QVDataGetBytePtr(data);
            for (uint32_t i = 0; i < QVDataGetLength(data); ++i) {
                hex += kDigits[bytes[i] >> 4];
                hex += kDigits[bytes[i] & 15];
            }
            WriteTagged(out, "$data", hex);
            return;
        }
        case kQVValueTypeCodeProperList: {
            // Too deep a list or array leaves the switch and is written as a "$value" description,
            // which ends the recursion.
            if (depth > kModuleToolJsonDepth) break;
            auto list = static_cast<QVProperListRef>(value);
            out += '[';
            for (uint32_t i = 0; i < QVProperListGetLength(list); ++i) {
                if (i != 0) out += ',';
                Write(out, QVProperListFetchElementAtIndex(list, i), depth + 1);
            }
            out += ']';
            return;
        }
        case kQVValueTypeCodeArray: {
            if (depth > kModuleToolJsonDepth) break;
            auto array = static_cast<QVArrayRef>(value);
            out += '{';
            uintptr_t position = 0;
            QVNameRef key;
            QVValueRef element;
            bool first = true;
            // The position must start at 0 and is advanced by the iteration itself; keys come out
            // in the order it yields them.
            while (QVArrayIterate(array, position, key, element)) {
                if (!first) out += ',';
                first = false;
                XJJsonQuote(out, Utf8Of(QVNameGetString(key)));
                out += ':';
                Write(out, element, depth + 1);
            }
            out += '}';
            return;
        }
        case kQVValueTypeCodeForeignValue: {
            QVTypeInfoRef type = QVValueGetTypeInfo(value);
            QVResolvedTypeInfo resolved;
            if (QVTypeInfoResolve(type, resolved)) {
                const QVForeignTypeDescriptor* descriptor =
                    QVForeignTypeInfoGetDescriptor(resolved.type);
                QVValueRef imported = nullptr;
                // A foreign value is written through the type it bridges to, when it has one and
                // the import succeeds. The import makes a new value, which is released once
                // written.
                if (descriptor->doimport != nullptr && descriptor->bridgetype != kQVNullTypeInfo &&
                    descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(value), false,
                                         imported)) {
                    Write(out, imported, depth + 1);
                    QVValueRelease(imported);
                    return;
                }
            }
            // Resolving or importing may have left an error pending. It is cleared because the
            // value can still be described, and a stale error would mislead later checks.
            QVErrorReset();
            WriteTagged(out, "$foreign", Description(type));
            return;
        }
        case kQVValueTypeCodeHandler:
            WriteTagged(out, "$handler", Description(value));
            return;
        default:
            break;
    }
    WriteTagged(out, "$value", Description(value));
}

}  // namespace

// Reads one value starting at x_at and moves x_at past it, so a caller can go on from there. On
// failure neither x_at nor r_value changes. Text after the value is not examined.
bool ModuleToolReadJson(const std::string& text, size_t& x_at, QVValueRef& r_value) {
    Reader reader(text, x_at);
    QVValueRef value;
    if (!reader.Value(value, 0)) {
        if (!reader.OutOfMemory()) QVErrorReset();
        return false;
    }
    x_at = reader.At();
    r_value = value;
    return true;
}

// Takes an argument as JSON if the whole of it is one value, and otherwise as a literal string: 12
// gives a number, while hello and "12 px" without the quotes give strings. Only spaces and tabs
// may follow the value.
bool ModuleToolArgument(const std::string& text, QVValueRef& r_value) {
    size_t at = 0;
    QVValueRef value;
    if (ModuleToolReadJson(text, at, value)) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            at += 1;
        if (at == text.size()) {
            r_value = value;
            return true;
        }
        // A value was read but more text follows, so it is dropped and the entire argument is used
        // as a string.
        QVValueRelease(value);
    }
    // A pending error here means a creation failed rather than that the text was not JSON, so the
    // string fallback is not tried.
    if (QVErrorIsPending()) return false;
    QVStringRef string;
    if (!QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false, string))
        return false;
    r_value = string;
    return true;
}

std::string ModuleToolJson(QVValueRef value) {
    std::string out;
    Write(out, value, 0);
    return out;
}
