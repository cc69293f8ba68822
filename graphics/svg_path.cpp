/*
 * Parses SVG path data into a path object, one command per pass of a single loop. Each pass takes
 * a command letter or infers a repeat, reads as many numbers as kCommands lists, makes coordinates
 * absolute and appends the segment. The current point, the subpath's start, the last control point
 * and the previous code carry over between passes, because relative, smooth and close commands
 * depend on them. Parsing stops at the first error, and the path is handed out only once the text
 * is used up.
 */
#include "graphics/svg_path.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Steps of two leave the low bit free to mark relative forms, so code & ~1u gives the kind. Each
// curve sits next to its smooth form because the parser tests for both with one range.
enum : uint32_t {
    kMove = 0,
    kLine = 2,
    kHorizontal = 4,
    kVertical = 6,
    kCubic = 8,
    kSmoothCubic = 10,
    kQuadratic = 12,
    kSmoothQuadratic = 14,
    kArc = 16,
    kClose = 18,
};

struct Command {
    char letter;
    uint32_t code;
    uint32_t numbers;
};

// Searched in this order; odd codes are the relative forms.
constexpr Command kCommands[] = {
    {'M', 0, 2},  {'m', 1, 2},  {'Z', 18, 0}, {'z', 18, 0}, {'L', 2, 2},
    {'l', 3, 2},  {'H', 4, 1},  {'h', 5, 1},  {'V', 6, 1},  {'v', 7, 1},
    {'C', 8, 6},  {'c', 9, 6},  {'S', 10, 4}, {'s', 11, 4}, {'Q', 12, 4},
    {'q', 13, 4}, {'T', 14, 2}, {'t', 15, 2}, {'A', 16, 7}, {'a', 17, 7},
};

// Null means c is no command letter; after the first command the parser then expects more numbers
// for the last one.
const Command* FindCommand(char c) {
    for (const Command& command : kCommands)
        if (command.letter == c) return &command;
    return nullptr;
}

// Works from the code because a repeated command has no letter of its own.
uint32_t NumbersOf(uint32_t code) {
    for (const Command& command : kCommands)
        if (command.code == code) return command.numbers;
    return 0;
}

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Refers to the text without copying it, so the string must outlive the reader.
struct Reader {
    const std::string& text;
    uint32_t position = 0;

    void SkipBlanks() {
        while (position < text.size() && IsBlank(text[position]))
            position += 1;
    }
    bool AtEnd() const { return position >= text.size(); }
};

// A number as the C library reads one in the "C" locale, whatever the user's locale: leading
// white space, a sign, decimals, an exponent, infinities and NaNs; end is from when nothing
// reads, errno ERANGE when the number overflows or underflows.
double ReadNumber(const char* from, const char* last, char*& r_end) {
    const char* at = from;
    // Covers the blanks between a command letter and its first number, which the parser itself
    // does not skip.
    while (at < last && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        at += 1;
    bool plus = at < last && *at == '+';
    if (plus) at += 1;
    double value = 0;
    std::from_chars_result read = std::from_chars(at, last, value);
    // "+-1" is no number; from_chars takes no plus sign itself.
    if (read.ptr == at || (plus && at < last && *at == '-')) {
        r_end = const_cast<char*>(from);
        return 0;
    }
    // On a range error from_chars leaves value at 0 and still moves past the number, so only errno
    // tells this from a real zero.
    if (read.ec == std::errc::result_out_of_range) errno = ERANGE;
    r_end = const_cast<char*>(read.ptr);
    return value;
}

QVGPoint Add(QVGPoint a, QVGPoint b) {
    return QVGPoint{a.x + b.x, a.y + b.y};
}

// Mirrors control through current: (8, 6) through (10, 10) gives (12, 14).
QVGPoint Reflect(QVGPoint current, QVGPoint control) {
    return QVGPoint{2 * current.x - control.x, 2 * current.y - control.y};
}

}  // namespace

extern "C" {

bool QVGPathCreateWithSvgData(const char* text, uint32_t length, QVGPathRef& r_path,
                              QVGSvgPathError& r_error) {
    // Failures of the path object return false with this null reason; errors in the text set a
    // reason and a position counted from 1.
    r_error = QVGSvgPathError{nullptr, 0};
    uint32_t used = 0;
    while (used < length && text[used] != '\0')
        used += 1;
    // The number reader needs the text to end in a NUL.
    const std::string data(text, used);
    QVGPathRef path;
    if (!QVGPathCreateMutable(path)) return false;
    auto fail = [&](const char* reason, uint32_t position) {
        QVGPathRelease(path);
        r_error = QVGSvgPathError{reason, position + 1};
        return false;
    };
    Reader reader{data};
    QVGPoint start = {0, 0}, current = {0, 0}, control = {0, 0};
    uint32_t previous = 0;
    bool first = true;
    // Empty text skips the loop and yields an empty path, while blanks alone enter it and fail for
    // want of a moveto.
    while (!data.empty()) {
        reader.SkipBlanks();
        const Command* command = reader.AtEnd() ? nullptr : FindCommand(data[reader.position]);
        uint32_t code = 0;
        if (command != nullptr) {
            code = command->code;
            reader.position += 1;
        }
        if (first) {
            if (command == nullptr || code > 1)
                return fail("Path must begin with moveto command", reader.position);
        } else if (command == nullptr) {
            if (previous == kClose) return fail("Path command character expected", reader.position);
            // Numbers without a letter repeat the last command, except that a moveto goes on as a
            // lineto of the same form: "m1 1 2 0" moves to (1, 1), then draws to (3, 1).
            code = previous == 0 ? 2 : previous == 1 ? 3 : previous;
        }
        float n[7] = {};
        uint32_t count = NumbersOf(code);
        for (uint32_t i = 0; i < count; ++i) {
            // At the end of the text this points at the string's closing NUL, so *from can still
            // be read, and a missing number fails in ReadNumber.
            const char* from = data.c_str() + reader.position;
            char* end = nullptr;
            // ReadNumber sets errno but does not clear it, so a stale ERANGE would reject a good
            // number.
            errno = 0;
            double value;
            // An arc's flags are one character each, so "10" is two flags, as the grammar of
            // path data has them; anything else is read as a number.
            if ((code & ~1u) == kArc && (i == 3 || i == 4) && (*from == '0' || *from == '1')) {
                value = *from - '0';
                end = const_cast<char*>(from) + 1;
            } else {
                value = ReadNumber(from, data.c_str() + data.size(), end);
            }
            // Paths hold floats: a number beyond their range is no value a path can take.
            if (end == from || errno == ERANGE || std::fabs(value) > FLT_MAX)
                return fail("Expected number value", reader.position);
            reader.position += uint32_t(end - from);
            if (reader.position > data.size()) reader.position = uint32_t(data.size());
            reader.SkipBlanks();
            // One comma at most may follow a number, with blanks on either side; in "1,,2" the
            // second comma fails as the next number.
            if (!reader.AtEnd() && data[reader.position] == ',') reader.position += 1;
            reader.SkipBlanks();
            n[i] = float(value);
        }
        // Copied before current moves, so all points of one relative command are measured from
        // where that command began.
        QVGPoint offset = code % 2 == 1 ? current : QVGPoint{0, 0};
        switch (code & ~1u) {
            case kMove:
                start = current = Add(QVGPoint{n[0], n[1]}, offset);
                QVGPathMoveTo(path, current);
                break;
            case kLine:
                current = Add(QVGPoint{n[0], n[1]}, offset);
                QVGPathLineTo(path, current);
                break;
            case kHorizontal:
                current.x = n[0] + offset.x;
                QVGPathLineTo(path, current);
                break;
            case kVertical:
                current.y = n[0] + offset.y;
                QVGPathLineTo(path, current);
                break;
            case kCubic: {
                QVGPoint c1 = Add(QVGPoint{n[0], n[1]}, offset);
                control = Add(QVGPoint{n[2], n[3]}, offset);
                current = Add(QVGPoint{n[4], n[5]}, offset);
                QVGPathCubicTo(path, c1, control, current);
                break;
            }
            case kSmoothCubic: {
                // The reflection needs the old control and current, so it comes before both are
                // overwritten. After anything but a cubic, control is stale or of the wrong kind,
                // and the current point stands in.
                QVGPoint c1 = previous >= kCubic && previous <= kSmoothCubic + 1
                                  ? Reflect(current, control)
                                  : current;
                control = Add(QVGPoint{n[0], n[1]}, offset);
                current = Add(QVGPoint{n[2], n[3]}, offset);
                QVGPathCubicTo(path, c1, control, current);
                break;
            }
            case kQuadratic:
                control = Add(QVGPoint{n[0], n[1]}, offset);
                current = Add(QVGPoint{n[2], n[3]}, offset);
                QVGPathQuadraticTo(path, control, current);
                break;
            case kSmoothQuadratic:
                // The reflected point is stored back in control, so a run of smooth quadratics
                // keeps reflecting from one to the next.
                control = previous >= kQuadratic && previous <= kSmoothQuadratic + 1
                              ? Reflect(current, control)
                              : current;
                current = Add(QVGPoint{n[0], n[1]}, offset);
                QVGPathQuadraticTo(path, control, current);
                break;
            case kArc:
                current = Add(QVGPoint{n[5], n[6]}, offset);
                QVGPathEllipticArcTo(path, QVGSize{n[0], n[1]}, n[2], n[3] != 0, n[4] != 0,
                                     current);
                break;
            default:
                QVGPathCloseSubpath(path);
                // Closing returns to the last moveto, and a relative command that follows is
                // measured from there.
                current = start;
                break;
        }
        if (!QVGPathIsValid(path)) {
            QVGPathRelease(path);
            return false;
        }
        // Holds the code in effect, not the letter read, so pairs after a moveto's second pair go
        // on as lines.
        previous = code;
        first = false;
        reader.SkipBlanks();
        if (reader.AtEnd()) break;
    }
    r_path = path;
    return true;
}

}  // extern "C"
