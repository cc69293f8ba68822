// Named colours.
#include "engine/exec/named_color.h"

#include <cstring>

#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "foundation/string.h"

namespace {

bool Parse(QVExecContext& context, QVStringRef text, void* r_value) {
    QVNamedColor color;
    if (!QVNamedColorParse(context, text, color)) return false;
    // The value block is filled bytewise, so the reference to the name moves into it without
    // another retain. From then on the block owns the name, and Free must release it.
    std::memcpy(r_value, &color, sizeof color);
    return true;
}

// Works on a bytewise copy that only borrows the name, so the copy must not be freed here.
bool Format(QVExecContext&, const void* value, QVStringRef& r_text) {
    QVNamedColor color;
    std::memcpy(&color, value, sizeof color);
    return QVNamedColorFormat(color, r_text);
}

void Free(QVExecContext&, void* value) {
    QVNamedColorFree(*static_cast<QVNamedColor*>(value));
}

}  // namespace

extern "C" {

const QVPropertyCustomDescriptor kQVNamedColorType = {"Interface.NamedColor", sizeof(QVNamedColor),
                                                      Parse, Format, Free};

bool QVNamedColorParse(QVExecContext& context, QVStringRef text, QVNamedColor& r_color) {
    if (QVStringIsEmpty(text)) {
        // The empty string is retained like any other name, so freeing needs no special case for
        // the empty colour.
        r_color = QVNamedColor{QVValueRetain(kQVEmptyString), {0, 0, 0}};
        return true;
    }
    QVColor channels = {0, 0, 0};
    QVStringRef name = nullptr;
    // The output is written only after the parse succeeds, so on error 415 the caller's colour is
    // unchanged.
    if (!QVDisplayParseColorAndName(text, channels, &name)) {
        context.Throw(kQVExecErrorNotAColor, text);
        return false;
    }
    r_color = QVNamedColor{name, channels};
    return true;
}

bool QVNamedColorFormat(const QVNamedColor& color, QVStringRef& r_text) {
    if (color.name != nullptr) {
        r_text = QVValueRetain(color.name);
        return true;
    }
    // Channels have 16 bits and the text shows their high byte: 65535 gives 255 and 32768 gives
    // 128.
    return QVStringFormat(r_text, "%u,%u,%u", uint32_t(color.color.red >> 8),
                          uint32_t(color.color.green >> 8), uint32_t(color.color.blue >> 8));
}

// Setting the name to null makes a second call harmless. The channels keep their values.
void QVNamedColorFree(QVNamedColor& x_color) {
    if (x_color.name != nullptr) QVValueRelease(x_color.name);
    x_color.name = nullptr;
}

// Leaves black without a name, which formats as "0,0,0" and is not the empty colour, since that
// one has an empty name.
void QVNamedColorClear(QVNamedColor& x_color) {
    QVNamedColorFree(x_color);
    x_color.color = {0, 0, 0};
}

bool QVNamedColorIsEmpty(const QVNamedColor& color) {
    return color.name != nullptr && QVStringIsEmpty(color.name);
}

// An empty name counts as unnamed here. Two named colours are compared by name alone, whatever
// their channels, and a named colour never equals an unnamed one, even with the same channels.
bool QVNamedColorEqual(const QVNamedColor& first, const QVNamedColor& second) {
    bool first_named = first.name != nullptr && !QVStringIsEmpty(first.name);
    bool second_named = second.name != nullptr && !QVStringIsEmpty(second.name);
    if (first_named != second_named) return false;
    if (first_named) return QVStringIsEqualTo(first.name, second.name, kQVStringCompareCaseless);
    return first.color.red == second.color.red && first.color.green == second.color.green &&
           first.color.blue == second.color.blue;
}

void QVNamedColorSplit(const QVNamedColor& color, QVColor& r_color, QVStringRef& r_name) {
    r_color = color.color;
    r_name = color.name != nullptr ? QVValueRetain(color.name) : nullptr;
}

// Overwrites the output without releasing what it held, so a colour that still owns a name must be
// freed first.
void QVNamedColorMake(const QVColor& color, QVStringRef name, QVNamedColor& r_color) {
    r_color = QVNamedColor{name != nullptr ? QVValueRetain(name) : nullptr, color};
}

}  // extern "C"
