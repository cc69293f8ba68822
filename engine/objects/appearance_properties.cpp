// The base object's appearance rows: pixels, colours and patterns, looked up after the base
// table's own rows; with the virtual setters behind them.
#include <iterator>

#include "engine/exec/named_color.h"
#include "engine/objects/control.h"
#include "engine/objects/object.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/text_style.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_scan.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Connects numbered properties to an object's colours, patterns, text attributes and geometry.
// Each table row names a getter and a setter adapter; the adapter takes the object out of the
// untyped target and calls it. Colours, pixels and patterns share eight slots, 0 to 7: fore, back,
// hilite, border, top, bottom, shadow and focus. Writes to a single slot go through the object's
// setter for that slot, and the definitions at the end store the value and then ask for a redraw.
// Failures are reported through the execution context, not through return values.
constexpr uint32_t kIndexCount = 8;
// The id of a slot's property is the first id plus the slot, so the blocks must stay consecutive:
// pixels take 231 to 238, colours 239 to 246 and patterns 248 to 255. The ids 247 and 256 stand
// for all eight slots at once, as lines of text.
constexpr uint32_t kFirstPixel = 231;
constexpr uint32_t kFirstColor = 239;
constexpr uint32_t kColors = 247;
constexpr uint32_t kFirstPattern = 248;
constexpr uint32_t kPatterns = 256;
// The pen ids are second names for slot 0 and the brush ids for slot 1: their rows use the same
// adapters as the fore and back rows, so a value set under one name is read under the other.
constexpr uint32_t kPenColor = 289;
constexpr uint32_t kBrushColor = 278;
constexpr uint32_t kPenPattern = 290;
constexpr uint32_t kBrushPattern = 279;
// The two back ids are accepted but have no effect: their rows read as empty and ignore what is
// set.
constexpr uint32_t kPenBack = 291;
constexpr uint32_t kFillBack = 280;

enum : uint32_t {
    kBottom = 228,
    kBottomLeft = 229,
    kBottomRight = 230,
    kHeight = 257,
    kLeft = 258,
    // Bound to the centre of the rectangle, not to its top left corner.
    kLocation = 259,
    kLockLocation = 260,
    kRectangle = 264,
    kRight = 265,
    kTop = 269,
    kTopLeft = 270,
    kTopRight = 271,
    kWidth = 274,
};

enum : uint32_t {
    kTextAlign = 297,
    kTextFont = 298,
    kTextHeight = 299,
    kTextSize = 300,
    // This id has three rows in the table: the plain style, the effective style, and a boolean row
    // that asks about the one style named by the key.
    kTextStyle = 661,
};

// The alignment bits of the flags word.
constexpr uint32_t kTextAlignBits = 0x600;

// The order is also the order of the values array in GetEdge, which is indexed by these constants;
// change both together.
enum Edge { kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom };
// Indexes the points array in GetCorner, so the order must match there, with the centre last.
enum Corner { kCornerTopLeft, kCornerTopRight, kCornerBottomLeft, kCornerBottomRight, kCentre };

// Built-in patterns 1 to 164 are stored after the 136 ids before them.
constexpr uint32_t kBuiltInPatternOffset = 136;
// With the offset, built-in patterns take the stored ids 137 to 300.
constexpr uint32_t kBuiltInPatternCount = 164;

// Keeps an error that is already raised, so the more exact report of a called function is not
// replaced by the general status.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// Keeps the high byte of each 16-bit channel, with red on top: red 0xFFFF, green 0x8080 and blue 0
// give 0xFF8000. SetPixelOf widens bytes so that this gets the same bytes back.
uint32_t PixelOf(const QVColor& color) {
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

// Pattern 1 is stored as 137 and 164 as 300; a larger id is stored as it is. SetPatternOf handles
// 0 before it calls this, since 0 means no pattern there.
uint32_t StoredPatternId(uint32_t id) {
    return id <= kBuiltInPatternCount ? id + kBuiltInPatternOffset : id;
}

// Undoes StoredPatternId for the built-in patterns: 137 reads as 1 and 300 as 164, while 301 comes
// back unchanged.
uint32_t ReadPatternId(uint32_t stored) {
    return stored >= kBuiltInPatternOffset && stored <= kBuiltInPatternOffset + kBuiltInPatternCount
               ? stored - kBuiltInPatternOffset
               : stored;
}

// Calls the line's action with each of the first eight lines of the text, split at line feeds;
// stops when the action answers false.
template <typename Action>
bool EachLine(QVStringRef text, Action action) {
    uint32_t length = QVStringGetLength(text);
    uint32_t start = 0;
    // A last line without a line feed leaves start at length + 1, which ends the loop. A text with
    // fewer than eight lines gives fewer calls, so the slots after its last line are not visited.
    for (uint32_t index = 0; index < kIndexCount && start <= length; ++index) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != '\n')
            ++end;
        // A line feed at the very end does not open another line: "a\n" gives one call. An empty
        // text still gives one call, with an empty line for index 0.
        if (start == length && index > 0) break;
        QVAutoStringRef line;
        if (!QVStringCopySubstring(text, QVRange{start, end - start}, line.Out())) return false;
        // Stopping early still counts as a complete read; false is kept for a substring that could
        // not be made. An action that stops because of an error must therefore record that itself.
        if (!action(index, line.Get())) return true;
        start = end + 1;
    }
    return true;
}

// A whole 32-bit integer, blanks after it allowed.
bool ParseWholeInteger(QVStringRef line, int32_t& r_value) {
    uint32_t length = QVStringGetLength(line);
    while (length > 0) {
        char16_t last = QVStringGetCharAtIndex(line, length - 1);
        if (last != ' ' && last != '\t') break;
        --length;
    }
    // A line of blanks alone is refused here and so is not taken for 0.
    if (length == 0) return false;
    QVAutoStringRef trimmed;
    if (!QVStringCopySubstring(line, QVRange{0, length}, trimmed.Out())) return false;
    return QVStringToInt32(trimmed, r_value);
}

}  // namespace

// The adapters of the appearance rows.
struct QVObjectAppearanceAccess {
    // The adapters receive the target untyped, because the rows hold plain function pointers. It
    // must point to a QVPropertyTarget; with any other type this cast would read the wrong memory.
    static QVObject* Of(void* target) { return static_cast<QVPropertyTarget*>(target)->object; }

    // ---- Pixels ----
    template <uint32_t kIndex>
    static void GetPixel(QVExecContext&, void* target, uint32_t*& x_value) {
        // A slot without a colour reads as 0, the same as black. The pointer is not set to null,
        // so this optional row answers with a number in both cases.
        QVColor color;
        *x_value = Of(target)->GetColor(kIndex, color) ? PixelOf(color) : 0;
    }
    template <uint32_t kIndex>
    static void GetEffectivePixel(QVExecContext&, void* target, uint32_t& r_value) {
        // The colour is a copy that this adapter has to free. The pixel is worked out before that,
        // and the name in the copy is not used.
        QVNamedColor color;
        Of(target)->CopyEffectiveColor(kIndex, color);
        r_value = PixelOf(color.color);
        QVNamedColorFree(color);
    }
    template <uint32_t kIndex>
    static void SetPixel(QVExecContext& context, void* target, uint32_t* value) {
        // The slot is a template argument, so each instance has one fixed branch, and the default
        // is slot 7. Going through the setter named for the slot, and not straight to SetPixelOf,
        // lets an override of that virtual setter take effect.
        QVObject* object = Of(target);
        switch (kIndex) {
            case 0:
                return object->SetForePixel(context, value);
            case 1:
                return object->SetBackPixel(context, value);
            case 2:
                return object->SetHilitePixel(context, value);
            case 3:
                return object->SetBorderPixel(context, value);
            case 4:
                return object->SetTopPixel(context, value);
            case 5:
                return object->SetBottomPixel(context, value);
            case 6:
                return object->SetShadowPixel(context, value);
            default:
                return object->SetFocusPixel(context, value);
        }
    }

    // ---- Colours ----
    template <uint32_t kIndex>
    static void GetColor(QVExecContext&, void* target, void* r_storage) {
        // The storage is a QVNamedColor because the colour rows pass kQVNamedColorType; the cast
        // depends on that pairing.
        Of(target)->CopyOwnColor(kIndex, *static_cast<QVNamedColor*>(r_storage));
    }
    template <uint32_t kIndex>
    static void GetEffectiveColor(QVExecContext&, void* target, void* r_storage) {
        Of(target)->CopyEffectiveColor(kIndex, *static_cast<QVNamedColor*>(r_storage));
    }
    template <uint32_t kIndex>
    static void SetColor(QVExecContext& context, void* target, const void* value) {
        // The value is passed on untyped. SetColorOf casts it back to QVNamedColor, and takes null
        // or an empty colour as a request to remove the slot's own colour.
        QVObject* object = Of(target);
        switch (kIndex) {
            case 0:
                return object->SetForeColor(context, value);
            case 1:
                return object->SetBackColor(context, value);
            case 2:
                return object->SetHiliteColor(context, value);
            case 3:
                return object->SetBorderColor(context, value);
            case 4:
                return object->SetTopColor(context, value);
            case 5:
                return object->SetBottomColor(context, value);
            case 6:
                return object->SetShadowColor(context, value);
            default:
                return object->SetFocusColor(context, value);
        }
    }

    // ---- Patterns ----
    template <uint32_t kIndex>
    static void GetPattern(QVExecContext&, void* target, uint32_t*& x_value) {
        // An optional getter is given a pointer to storage. It either writes through the pointer
        // or sets the pointer itself to null to say that there is no value. The stored id is
        // translated back, so scripts see 1 to 164 for the built-in patterns.
        uint32_t stored;
        if (Of(target)->GetPatternId(kIndex, stored))
            *x_value = ReadPatternId(stored);
        else
            x_value = nullptr;
    }
    template <uint32_t kIndex>
    static void GetEffectivePattern(QVExecContext&, void* target, uint32_t*& x_value) {
        // The effective pattern can be missing as well, which is why its row has an optional type
        // where the effective pixel's row has a plain one.
        uint32_t stored;
        if (Of(target)->GetEffectivePatternId(kIndex, stored))
            *x_value = ReadPatternId(stored);
        else
            x_value = nullptr;
    }
    template <uint32_t kIndex>
    static void SetPattern(QVExecContext& context, void* target, uint32_t* value) {
        // Handed to a function that takes the slot at run time, because SetPatterns needs the same
        // choice with a slot that it knows only from the line number.
        SetPatternOf(context, Of(target), kIndex, value);
    }
    static void SetPatternOf(QVExecContext& context, QVObject* object, uint32_t index,
                             uint32_t* value) {
        // This member only picks the setter. The storing is done by the namespace function of the
        // same name near the end, which takes the object first and which the picked setters call.
        switch (index) {
            case 0:
                return object->SetForePattern(context, value);
            case 1:
                return object->SetBackPattern(context, value);
            case 2:
                return object->SetHilitePattern(context, value);
            case 3:
                return object->SetBorderPattern(context, value);
            case 4:
                return object->SetTopPattern(context, value);
            case 5:
                return object->SetBottomPattern(context, value);
            case 6:
                return object->SetShadowPattern(context, value);
            default:
                return object->SetFocusPattern(context, value);
        }
    }

    static void Ignore(QVExecContext&, void*, QVValueRef) {}
    // The empty string is retained because the caller receives a reference of its own, as with the
    // other getters that answer a string.
    static void GetNothing(QVExecContext&, void*, QVValueRef& r_value) {
        r_value = QVValueRetain(kQVEmptyString);
    }

    // ---- The eight colours and patterns as lines ----
    // Eight lines, line i the text the line function makes for index i.
    template <typename LineText>
    static void GetEightLines(QVExecContext& context, QVStringRef& r_value, LineText line_text) {
        // Null from the start, so that each early return through Fail leaves the caller without a
        // half-made string.
        r_value = nullptr;
        QVAutoStringRef lines;
        if (!QVStringMutableCopy(kQVEmptyString, lines.Out())) return Fail(context);
        for (uint32_t i = 0; i < kIndexCount; ++i) {
            QVAutoStringRef text;
            // The text is made first, then the line feed for every line but the first, then the
            // text is added. Eight lines thus have seven line feeds, and a slot without a value
            // still takes up its line, which keeps line numbers and slots in step.
            if (!line_text(i, text) || (i > 0 && !QVStringAppendChar(lines, '\n')) ||
                !QVStringAppend(lines, text))
                return Fail(context);
        }
        // The buffer's reference is handed over to the conversion, so it is not used afterwards.
        // On failure the result is set to null again before the error is reported.
        if (!lines.HandTo(QVStringCopyAndRelease, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void GetColorLines(QVExecContext& context, void* target, QVStringRef& r_value,
                              bool effective) {
        QVObject* object = Of(target);
        GetEightLines(context, r_value, [&](uint32_t i, QVAutoStringRef& text) {
            QVNamedColor color;
            bool own =
                effective ? object->CopyEffectiveColor(i, color) : object->CopyOwnColor(i, color);
            // A slot without a colour, or with an empty one, gives an empty line and counts as
            // success; the comma expression supplies the true. Only a colour that cannot be
            // formatted makes the whole list fail.
            bool made = !own || QVNamedColorIsEmpty(color)
                            ? (text.Reset(QVValueRetain(kQVEmptyString)), true)
                            : QVNamedColorFormat(color, text.Out());
            // Freed on every path, after the text has been made from it.
            QVNamedColorFree(color);
            return made;
        });
    }
    static void GetColors(QVExecContext& context, void* target, QVStringRef& r_value) {
        GetColorLines(context, target, r_value, false);
    }
    static void GetEffectiveColors(QVExecContext& context, void* target, QVStringRef& r_value) {
        GetColorLines(context, target, r_value, true);
    }
    static void SetColors(QVExecContext& context, void* target, QVStringRef value) {
        QVObject* object = Of(target);
        // Needed next to the result of EachLine, which is also true when the action stops it
        // early.
        bool failed = false;
        bool read = EachLine(value, [&](uint32_t index, QVStringRef line) {
            // An empty line removes the slot's own colour, so the text "\nred" clears slot 0 and
            // sets slot 1. Slots beyond the last line keep what they have.
            if (QVStringIsEmpty(line)) {
                object->RemoveOwnColor(index);
                return true;
            }
            QVNamedColor color;
            if (!QVNamedColorParse(context, line, color)) {
                failed = true;
                return false;
            }
            // Stored directly, not through the setter for the slot, so there is no redraw for each
            // line. The parsed colour is freed afterwards whether or not it was stored.
            bool stored = object->SetOwnColor(index, color.color, color.name);
            QVNamedColorFree(color);
            if (!stored) failed = true;
            return stored;
        });
        // Lines before the failing one stay applied, and this path returns without asking for a
        // redraw.
        if (!read || failed) return Fail(context);
        // One redraw covers all the changed slots.
        object->RedrawAllIfControl();
    }

    static void GetPatternLines(QVExecContext& context, void* target, QVStringRef& r_value,
                                bool effective) {
        QVObject* object = Of(target);
        GetEightLines(context, r_value, [&](uint32_t i, QVAutoStringRef& text) {
            uint32_t stored;
            // Stored ids are translated before they are written, so pattern 5, stored as 141,
            // appears as "5". A slot without a pattern gives an empty line.
            bool has = effective ? object->GetEffectivePatternId(i, stored)
                                 : object->GetPatternId(i, stored);
            return !has ? (text.Reset(QVValueRetain(kQVEmptyString)), true)
                        : QVStringFormat(text.Out(), "%d", int32_t(ReadPatternId(stored)));
        });
    }
    static void GetPatterns(QVExecContext& context, void* target, QVStringRef& r_value) {
        GetPatternLines(context, target, r_value, false);
    }
    static void GetEffectivePatterns(QVExecContext& context, void* target, QVStringRef& r_value) {
        GetPatternLines(context, target, r_value, true);
    }
    static void SetPatterns(QVExecContext& context, void* target, QVStringRef value) {
        QVObject* object = Of(target);
        bool last_was_number = true;
        bool read = EachLine(value, [&](uint32_t index, QVStringRef line) {
            // An empty line leaves the pattern of its slot alone, unlike SetColors, where it
            // removes the colour. A pattern is removed with 0.
            if (QVStringIsEmpty(line)) return true;
            int32_t id;
            // A line that is no number is skipped, and the last non-empty line decides the
            // outcome: "5\nx\n7" sets slots 0 and 2 and succeeds, while "5\nx" sets slot 0 and
            // then fails.
            last_was_number = ParseWholeInteger(line, id);
            if (!last_was_number) return true;
            uint32_t unsigned_id = uint32_t(id);
            // The setter gets the address of a local variable, which is valid only during the
            // call. Null stands for 0 and removes the slot's pattern.
            SetPatternOf(context, object, index, id == 0 ? nullptr : &unsigned_id);
            // Stops at the first setter that raises an error. That error is already in the
            // context, so it needs no flag here.
            return !context.HasError();
        });
        if (!read || !last_was_number) return Fail(context);
        object->RedrawAllIfControl();
    }

    // ---- Text attributes ----
    static void GetTextFont(QVExecContext&, void* target, QVStringRef*& x_value) {
        const QVObjectTextAttributes* own = Of(target)->GetTextAttributes();
        // The attribute block may be there for another attribute's sake, so the bit has to say
        // that the font is the object's own. Only with the bit, the block and a name is there a
        // value; otherwise the pointer is set to null.
        if ((Of(target)->GetTextAttributeBits() & kQVObjectTextOwnFont) == 0 || own == nullptr ||
            own->font_name == nullptr) {
            x_value = nullptr;
            return;
        }
        *x_value = QVValueRetain(QVNameGetString(own->font_name));
    }
    static void GetEffectiveTextFont(QVExecContext&, void* target, QVStringRef& r_value) {
        // The object answers font, size and style in one call; the size and style are only there
        // to receive the parts not wanted.
        QVNameRef name;
        uint16_t size, style;
        Of(target)->GetEffectiveTextAttributes(name, size, style);
        r_value = QVValueRetain(QVNameGetString(name));
    }
    static void SetTextFont(QVExecContext& context, void* target, QVStringRef* value) {
        Of(target)->SetTextFont(context, value);
    }
    static void GetTextSize(QVExecContext&, void* target, uint16_t*& x_value) {
        const QVObjectTextAttributes* own = Of(target)->GetTextAttributes();
        // The same rule as for the font: a size in the block counts only when its bit marks it as
        // the object's own.
        if ((Of(target)->GetTextAttributeBits() & kQVObjectTextOwnSize) == 0 || own == nullptr)
            x_value = nullptr;
        else
            *x_value = own->text_size;
    }
    static void GetEffectiveTextSize(QVExecContext&, void* target, uint16_t& r_value) {
        QVNameRef name;
        uint16_t style;
        // The result doubles as the size argument, and the other two answers are dropped.
        Of(target)->GetEffectiveTextAttributes(name, r_value, style);
    }
    static void SetTextSize(QVExecContext& context, void* target, uint16_t* value) {
        Of(target)->SetTextSize(context, value);
    }
    static void GetTextHeight(QVExecContext&, void* target, uint16_t*& x_value) {
        uint16_t height = Of(target)->GetTextHeight();
        // A height of 0 means that the object has none of its own, so it reads as no value.
        if (height == 0)
            x_value = nullptr;
        else
            *x_value = height;
    }
    static void GetEffectiveTextHeight(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetEffectiveTextHeight();
    }
    static void SetTextHeight(QVExecContext& context, void* target, uint16_t* value) {
        Of(target)->SetTextHeight(context, value);
    }
    static void GetTextStyle(QVExecContext&, void* target, void* r_storage) {
        const QVObjectTextAttributes* own = Of(target)->GetTextAttributes();
        // This getter has no pointer to set to null, so a style that is not the object's own reads
        // as 0.
        bool has =
            (Of(target)->GetTextAttributeBits() & kQVObjectTextOwnStyle) != 0 && own != nullptr;
        *static_cast<uint16_t*>(r_storage) = has ? own->text_style : 0;
    }
    static void GetEffectiveTextStyle(QVExecContext&, void* target, void* r_storage) {
        *static_cast<uint16_t*>(r_storage) = Of(target)->GetEffectiveTextStyle();
    }
    static void SetTextStyle(QVExecContext& context, void* target, const void* storage) {
        Of(target)->SetTextStyle(context, *static_cast<const uint16_t*>(storage));
    }
    // The style word of the key: 0, with 346 raised, for a key that is none.
    static uint32_t StyleWordOfKey(QVExecContext& context, void* target) {
        // The word comes from the key given with the property, not from the value. Null is passed
        // on when there is no key, and the parser then decides whether that is an error.
        QVNameRef key = static_cast<QVPropertyTarget*>(target)->key;
        uint32_t word = kQVTextStyleWordNone;
        if (!QVTextStyleParseWord(context, key != nullptr ? QVNameGetString(key) : nullptr, word))
            return kQVTextStyleWordNone;
        return word;
    }
    // Asks whether the object has a style of its own, and takes plain otherwise. An inherited
    // style is deliberately not consulted: turning on one word for an object without its own style
    // starts from plain, and does not copy the inherited words into it.
    static uint16_t OwnOrPlainStyle(QVObject* object) {
        return (object->GetTextAttributeBits() & kQVObjectTextOwnStyle) != 0
                   ? object->GetEffectiveTextStyle()
                   : uint16_t(kQVTextStylePlain);
    }
    static void GetTextStyleWord(QVExecContext& context, void* target, bool& r_value) {
        // Set first, so that a key which is no style word reads as false besides raising the
        // error.
        r_value = false;
        uint32_t word = StyleWordOfKey(context, target);
        if (word != kQVTextStyleWordNone)
            r_value = QVTextStyleHasCode(OwnOrPlainStyle(Of(target)), word);
    }
    static void SetTextStyleWord(QVExecContext& context, void* target, bool value) {
        uint32_t word = StyleWordOfKey(context, target);
        // The error was raised while the key was parsed; the style is left as it was.
        if (word == kQVTextStyleWordNone) return;
        // Reads the whole style, changes one word and writes it back through the object's setter,
        // so the other words of the object's own style survive.
        uint16_t style = OwnOrPlainStyle(Of(target));
        QVTextStyleSetCode(style, word, value);
        Of(target)->SetTextStyle(context, style);
    }
    static void GetTextAlign(QVExecContext&, void* target, uint32_t*& x_value) {
        *x_value = Of(target)->GetFlags() & kTextAlignBits;
    }
    static void SetTextAlign(QVExecContext&, void* target, uint32_t* value) {
        QVObject* object = Of(target);
        // Both bits are cleared before the new ones are set, because alignment is a two-bit value:
        // going from 0x200 to 0x400 without the clearing would leave 0x600. A null value stops
        // after the clearing, and the mask keeps a value from touching other flags.
        object->ChangeFlags(false, kTextAlignBits);
        if (value != nullptr) object->ChangeFlags(true, *value & kTextAlignBits);
        object->RedrawAllIfControl();
    }

    // ---- Geometry ----
    template <Edge kEdge, bool kEffective>
    static void GetEdge(QVExecContext&, void* target, int16_t& r_value) {
        // The right and bottom edges are position plus size: x 10 and width 100 give a right edge
        // of 110. The sums are made in 32 bits and narrowed to 16 only at the end.
        QVRectangle r = Of(target)->GetGeometryRect(kEffective);
        int32_t values[] = {r.x, r.x + int32_t(r.width), r.y, r.y + int32_t(r.height)};
        r_value = int16_t(values[kEdge]);
    }
    template <Edge kEdge, bool kEffective>
    static void SetEdge(QVExecContext& context, void* target, int16_t value) {
        // Setting an edge moves the object and keeps its size. With a width of 100, setting the
        // right edge to 250 puts x at 150.
        QVObject* object = Of(target);
        QVRectangle r = object->GetGeometryRect(kEffective);
        int32_t x = r.x, y = r.y;
        switch (kEdge) {
            case kEdgeLeft:
                x = value;
                break;
            case kEdgeRight:
                x = value - int32_t(r.width);
                break;
            case kEdgeTop:
                y = value;
                break;
            case kEdgeBottom:
                y = value - int32_t(r.height);
                break;
        }
        // The one path for edges and corners; the flag says whether the position is meant for the
        // effective rectangle, the same one that was read above.
        object->SetRectFromProperty(context, kEffective, x, y, r.width, r.height);
    }
    template <Corner kCorner, bool kEffective>
    static void GetCorner(QVExecContext&, void* target, QVPoint& r_value) {
        QVRectangle r = Of(target)->GetGeometryRect(kEffective);
        int32_t right = r.x + int32_t(r.width), bottom = r.y + int32_t(r.height);
        // The order follows the Corner constants. The centre uses whole-number halves: x 10 and
        // width 101 give 10 + 50 = 60.
        int32_t points[][2] = {{r.x, r.y},
                               {right, r.y},
                               {r.x, bottom},
                               {right, bottom},
                               {r.x + int32_t(r.width) / 2, r.y + int32_t(r.height) / 2}};
        r_value = QVPoint{int16_t(points[kCorner][0]), int16_t(points[kCorner][1])};
    }
    template <Corner kCorner, bool kEffective>
    static void SetCorner(QVExecContext& context, void* target, QVPoint value) {
        // Works back from the given point to the top left corner and keeps the size, so this too
        // only moves the object.
        QVObject* object = Of(target);
        QVRectangle r = object->GetGeometryRect(kEffective);
        int32_t w = r.width, h = r.height;
        int32_t x = value.x, y = value.y;
        switch (kCorner) {
            case kCornerTopLeft:
                break;
            case kCornerTopRight:
                x -= w;
                break;
            case kCornerBottomLeft:
                y -= h;
                break;
            case kCornerBottomRight:
                x -= w, y -= h;
                break;
            case kCentre:
                // Halves in the same way as GetCorner, so writing back a centre that was just read
                // does not shift the object: 60 - 50 is 10 again for a width of 101.
                x -= w / 2, y -= h / 2;
                break;
        }
        object->SetRectFromProperty(context, kEffective, x, y, w, h);
    }
    template <bool kEffective>
    static void GetWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetGeometryRect(kEffective).width;
    }
    template <bool kEffective>
    static void GetHeight(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetGeometryRect(kEffective).height;
    }
    template <bool kEffective>
    static void GetRect(QVExecContext&, void* target, QVRectangle& r_value) {
        r_value = Of(target)->GetGeometryRect(kEffective);
    }
    // Width, height and rectangle have object setters of their own, one for the plain and one for
    // the effective value, while edges and corners share SetRectFromProperty.
    static void SetWidth(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetWidth(context, value);
    }
    static void SetEffectiveWidth(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetEffectiveWidth(context, value);
    }
    static void SetHeight(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetHeight(context, value);
    }
    static void SetEffectiveHeight(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetEffectiveHeight(context, value);
    }
    static void SetRect(QVExecContext& context, void* target, QVRectangle value) {
        Of(target)->SetRectProperty(context, value);
    }
    static void SetEffectiveRect(QVExecContext& context, void* target, QVRectangle value) {
        Of(target)->SetEffectiveRectProperty(context, value);
    }
    static void GetLockLocation(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVObjectFlagLockLocation) != 0;
    }
    static void SetLockLocation(QVExecContext&, void* target, bool value) {
        QVObject* object = Of(target);
        // The redraw depends on the answer of ChangeFlags, where SetTextAlign redraws each time.
        if (object->ChangeFlags(value, kQVObjectFlagLockLocation)) object->RedrawAllIfControl();
    }
};

// The plain and effective rows of the geometry, which the card's table shares for reading.
#define QV_GEOMETRY_ROWS(GETTER_ONLY)                                                             \
    QV_GEOMETRY_PAIR(kLeft, kQVPropertyTypeInt16, (A::GetEdge<kEdgeLeft, false>),                 \
                     (A::GetEdge<kEdgeLeft, true>), (A::SetEdge<kEdgeLeft, false>),               \
                     (A::SetEdge<kEdgeLeft, true>), GETTER_ONLY)                                  \
    QV_GEOMETRY_PAIR(kRight, kQVPropertyTypeInt16, (A::GetEdge<kEdgeRight, false>),               \
                     (A::GetEdge<kEdgeRight, true>), (A::SetEdge<kEdgeRight, false>),             \
                     (A::SetEdge<kEdgeRight, true>), GETTER_ONLY)                                 \
    QV_GEOMETRY_PAIR(kTop, kQVPropertyTypeInt16, (A::GetEdge<kEdgeTop, false>),                   \
                     (A::GetEdge<kEdgeTop, true>), (A::SetEdge<kEdgeTop, false>),                 \
                     (A::SetEdge<kEdgeTop, true>), GETTER_ONLY)                                   \
    QV_GEOMETRY_PAIR(kBottom, kQVPropertyTypeInt16, (A::GetEdge<kEdgeBottom, false>),             \
                     (A::GetEdge<kEdgeBottom, true>), (A::SetEdge<kEdgeBottom, false>),           \
                     (A::SetEdge<kEdgeBottom, true>), GETTER_ONLY)                                \
    QV_GEOMETRY_PAIR(kTopLeft, kQVPropertyTypePoint, (A::GetCorner<kCornerTopLeft, false>),       \
                     (A::GetCorner<kCornerTopLeft, true>), (A::SetCorner<kCornerTopLeft, false>), \
                     (A::SetCorner<kCornerTopLeft, true>), GETTER_ONLY)                           \
    QV_GEOMETRY_PAIR(kTopRight, kQVPropertyTypePoint, (A::GetCorner<kCornerTopRight, false>),     \
                     (A::GetCorner<kCornerTopRight, true>),                                       \
                     (A::SetCorner<kCornerTopRight, false>),                                      \
                     (A::SetCorner<kCornerTopRight, true>), GETTER_ONLY)                          \
    QV_GEOMETRY_PAIR(kBottomLeft, kQVPropertyTypePoint, (A::GetCorner<kCornerBottomLeft, false>), \
                     (A::GetCorner<kCornerBottomLeft, true>),                                     \
                     (A::SetCorner<kCornerBottomLeft, false>),                                    \
                     (A::SetCorner<kCornerBottomLeft, true>), GETTER_ONLY)                        \
    QV_GEOMETRY_PAIR(                                                                             \
        kBottomRight, kQVPropertyTypePoint, (A::GetCorner<kCornerBottomRight, false>),            \
        (A::GetCorner<kCornerBottomRight, true>), (A::SetCorner<kCornerBottomRight, false>),      \
        (A::SetCorner<kCornerBottomRight, true>), GETTER_ONLY)                                    \
    QV_GEOMETRY_PAIR(kWidth, kQVPropertyTypeUInt16, (A::GetWidth<false>), (A::GetWidth<true>),    \
                     (A::SetWidth), (A::SetEffectiveWidth), GETTER_ONLY)                          \
    QV_GEOMETRY_PAIR(kHeight, kQVPropertyTypeUInt16, (A::GetHeight<false>), (A::GetHeight<true>), \
                     (A::SetHeight), (A::SetEffectiveHeight), GETTER_ONLY)                        \
    QV_GEOMETRY_PAIR(kRectangle, kQVPropertyTypeRectangle, (A::GetRect<false>),                   \
                     (A::GetRect<true>), (A::SetRect), (A::SetEffectiveRect), GETTER_ONLY)

namespace {

using A = QVObjectAppearanceAccess;
using namespace QVPropertyRows;

// The effective rows store a plain value through the own value's setter.
template <typename T, void (*kSetter)(QVExecContext&, void*, T*)>
void SetThrough(QVExecContext& context, void* target, T value) {
    // The own setters take a pointer, so the address of the parameter is passed, which lasts only
    // for this call. As it is not null, an effective row can give the object a value but cannot
    // clear one.
    kSetter(context, target, &value);
}

// Each use makes two rows with one id, plain and effective. The plain type is optional and its
// setter takes a pointer, while the effective type is a bare number and therefore needs
// SetThrough.
#define QV_PIXEL_ROWS(I)                                                                   \
    Plain<kQVPropertyTypeOptionalUInt32>(kFirstPixel + I, A::GetPixel<I>, A::SetPixel<I>), \
        Effective<kQVPropertyTypeUInt32>(kFirstPixel + I, A::GetEffectivePixel<I>,         \
                                         SetThrough<uint32_t, A::SetPixel<I>>)
// The id is given apart from the slot because the pen and brush colours reach slots 0 and 1 under
// ids outside the colour block. Both rows share one setter, so writing the effective colour sets
// the object's own.
#define QV_COLOR_ROWS(ID, I)                                                              \
    Plain<kQVPropertyTypeCustom>(ID, A::GetColor<I>, A::SetColor<I>, &kQVNamedColorType), \
        Effective<kQVPropertyTypeCustom>(ID, A::GetEffectiveColor<I>, A::SetColor<I>,     \
                                         &kQVNamedColorType)
// Both rows are optional here, so the setter fits the effective row without SetThrough.
#define QV_PATTERN_ROWS(I)                                                                       \
    Plain<kQVPropertyTypeOptionalUInt32>(kFirstPattern + I, A::GetPattern<I>, A::SetPattern<I>), \
        Effective<kQVPropertyTypeOptionalUInt32>(kFirstPattern + I, A::GetEffectivePattern<I>,   \
                                                 A::SetPattern<I>)

// Kept out of QV_GEOMETRY_ROWS because the card's table expands that list too, and has no row for
// the location.
#define QV_GEOMETRY_PAIR_CENTRE                                                 \
    Plain<kQVPropertyTypePoint>(kLocation, A::GetCorner<kCentre, false>,        \
                                A::SetCorner<kCentre, false>),                  \
        Effective<kQVPropertyTypePoint>(kLocation, A::GetCorner<kCentre, true>, \
                                        A::SetCorner<kCentre, true>)

// An id may occur more than once, with rows that differ in being plain, effective or keyed.
// QV_GEOMETRY_PAIR is defined inside the list for this expansion, with setters, and undefined
// again so that the card's table can expand the same list with null in their place. A new slot
// property needs its id, its adapters and its row here to agree on the slot number.
const QVPropertyEntry kAppearanceEntries[] = {
    QV_PIXEL_ROWS(0),
    QV_PIXEL_ROWS(1),
    QV_PIXEL_ROWS(2),
    QV_PIXEL_ROWS(3),
    QV_PIXEL_ROWS(4),
    QV_PIXEL_ROWS(5),
    QV_PIXEL_ROWS(6),
    QV_PIXEL_ROWS(7),
    Row<kQVPropertyTypeAny>(kPenBack, A::GetNothing, A::Ignore),
    Row<kQVPropertyTypeAny>(kFillBack, A::GetNothing, A::Ignore),
    Row<kQVPropertyTypeOptionalUInt32>(kPenPattern, A::GetPattern<0>, A::SetPattern<0>),
    Row<kQVPropertyTypeOptionalUInt32>(kBrushPattern, A::GetPattern<1>, A::SetPattern<1>),
    QV_COLOR_ROWS(kPenColor, 0),
    QV_COLOR_ROWS(kBrushColor, 1),
    QV_COLOR_ROWS(kFirstColor + 0, 0),
    QV_COLOR_ROWS(kFirstColor + 1, 1),
    QV_COLOR_ROWS(kFirstColor + 2, 2),
    QV_COLOR_ROWS(kFirstColor + 3, 3),
    QV_COLOR_ROWS(kFirstColor + 4, 4),
    QV_COLOR_ROWS(kFirstColor + 5, 5),
    QV_COLOR_ROWS(kFirstColor + 6, 6),
    QV_COLOR_ROWS(kFirstColor + 7, 7),
    QV_PATTERN_ROWS(0),
    QV_PATTERN_ROWS(1),
    QV_PATTERN_ROWS(2),
    QV_PATTERN_ROWS(3),
    QV_PATTERN_ROWS(4),
    QV_PATTERN_ROWS(5),
    QV_PATTERN_ROWS(6),
    QV_PATTERN_ROWS(7),
    Plain<kQVPropertyTypeString>(kColors, A::GetColors, A::SetColors),
    Effective<kQVPropertyTypeString>(kColors, A::GetEffectiveColors, A::SetColors),
    Plain<kQVPropertyTypeString>(kPatterns, A::GetPatterns, A::SetPatterns),
    Effective<kQVPropertyTypeString>(kPatterns, A::GetEffectivePatterns, A::SetPatterns),
#define QV_GEOMETRY_PAIR(ID, TYPE, GET, GET_EFFECTIVE, SET, SET_EFFECTIVE, GETTER_ONLY) \
    Plain<TYPE>(ID, GET, SET), Effective<TYPE>(ID, GET_EFFECTIVE, SET_EFFECTIVE),
    QV_GEOMETRY_ROWS(false)
#undef QV_GEOMETRY_PAIR
        QV_GEOMETRY_PAIR_CENTRE,
    Row<kQVPropertyTypeBool>(kLockLocation, A::GetLockLocation, A::SetLockLocation),
    Plain<kQVPropertyTypeOptionalUInt16>(kTextHeight, A::GetTextHeight, A::SetTextHeight),
    Effective<kQVPropertyTypeUInt16>(kTextHeight, A::GetEffectiveTextHeight,
                                     SetThrough<uint16_t, A::SetTextHeight>),
    Row<kQVPropertyTypeOptionalEnum>(kTextAlign, A::GetTextAlign, A::SetTextAlign,
                                     &kQVTextAlignType),
    Plain<kQVPropertyTypeOptionalString>(kTextFont, A::GetTextFont, A::SetTextFont),
    Effective<kQVPropertyTypeString>(kTextFont, A::GetEffectiveTextFont,
                                     SetThrough<QVStringRef, A::SetTextFont>),
    Plain<kQVPropertyTypeOptionalUInt16>(kTextSize, A::GetTextSize, A::SetTextSize),
    Effective<kQVPropertyTypeUInt16>(kTextSize, A::GetEffectiveTextSize,
                                     SetThrough<uint16_t, A::SetTextSize>),
    Plain<kQVPropertyTypeCustom>(kTextStyle, A::GetTextStyle, A::SetTextStyle, &kQVTextStyleType),
    Effective<kQVPropertyTypeCustom>(kTextStyle, A::GetEffectiveTextStyle, A::SetTextStyle,
                                     &kQVTextStyleType),
    Row<kQVPropertyTypeBool>(kTextStyle, A::GetTextStyleWord, A::SetTextStyleWord, nullptr, true),
};

#undef QV_GEOMETRY_PAIR_CENTRE
#undef QV_PIXEL_ROWS
#undef QV_COLOR_ROWS
#undef QV_PATTERN_ROWS

// A card's geometry reads as any object's and cannot be set.
const QVPropertyEntry kCardGeometryEntries[] = {
#define QV_GEOMETRY_PAIR(ID, TYPE, GET, GET_EFFECTIVE, SET, SET_EFFECTIVE, GETTER_ONLY) \
    Plain<TYPE>(ID, GET, nullptr), Effective<TYPE>(ID, GET_EFFECTIVE, nullptr),
    QV_GEOMETRY_ROWS(true)
#undef QV_GEOMETRY_PAIR
};
#undef QV_GEOMETRY_ROWS

}  // namespace

extern "C" {

// The count is taken from the array, so rows can be added without changing it here.
const QVPropertyTable kQVObjectAppearancePropertyTable = {
    nullptr, uint32_t(std::size(kAppearanceEntries)), kAppearanceEntries};
// Names the base object's table in its first field, where the appearance table has null, and adds
// only the geometry rows without setters.
const QVPropertyTable kQVCardGeometryPropertyTable = {
    &kQVObjectPropertyTable, uint32_t(std::size(kCardGeometryEntries)), kCardGeometryEntries};

}  // extern "C"

// ---- The virtual setters of these rows --------------------------------------------------------

namespace {

// Null leaves the colour as it is, whereas a null colour or pattern removes the slot's own value
// in the two functions below.
void SetPixelOf(QVObject& object, QVExecContext& context, uint32_t index, const uint32_t* value) {
    if (value == nullptr) return;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0x80 becomes
    // 0x8080 and 0xFF becomes 0xFFFF, so full brightness stays full. The top eight bits of the
    // pixel are not used.
    auto channel = [&](uint32_t shift) { return uint16_t(((*value >> shift) & 0xFF) * 257); };
    // The colour is stored with a null name, since a pixel value carries none.
    if (!object.SetColor(index, QVColor{channel(16), channel(8), channel(0)}, nullptr))
        return Fail(context);
    object.RedrawAllIfControl();
}

// Null and an empty colour both remove the slot's own colour; any other is stored together with
// its name. A failed store returns before the redraw.
void SetColorOf(QVObject& object, QVExecContext& context, uint32_t index, const void* value) {
    auto color = static_cast<const QVNamedColor*>(value);
    if (color == nullptr || QVNamedColorIsEmpty(*color)) {
        object.RemoveOwnColor(index);
    } else if (!object.SetOwnColor(index, color->color, color->name)) {
        return Fail(context);
    }
    object.RedrawAllIfControl();
}

// The test for 0 has to come before StoredPatternId, which would turn it into 136 and store that
// as a pattern. Pattern 5 is stored as 141.
void SetPatternOf(QVObject& object, QVExecContext& context, uint32_t index, const uint32_t* value) {
    if (value == nullptr || *value == 0) {
        object.RemoveOwnPattern(index);
    } else if (!object.SetOwnPattern(index, StoredPatternId(*value))) {
        return Fail(context);
    }
    object.RedrawAllIfControl();
}

}  // namespace

// Defines one setter of QVObject that passes its fixed slot to the shared function, so a derived
// class can replace the handling of a single slot.
#define QV_APPEARANCE_SETTER(name, function, index, type)     \
    void QVObject::name(QVExecContext& context, type value) { \
        function(*this, context, index, value);               \
    }
// The slot numbers must match the cases in SetPixel, SetColor and the adapter's SetPatternOf;
// otherwise a property would be written to one slot and read from another.
QV_APPEARANCE_SETTER(SetForePixel, SetPixelOf, 0, const uint32_t*)
QV_APPEARANCE_SETTER(SetBackPixel, SetPixelOf, 1, const uint32_t*)
QV_APPEARANCE_SETTER(SetHilitePixel, SetPixelOf, 2, const uint32_t*)
QV_APPEARANCE_SETTER(SetBorderPixel, SetPixelOf, 3, const uint32_t*)
QV_APPEARANCE_SETTER(SetTopPixel, SetPixelOf, 4, const uint32_t*)
QV_APPEARANCE_SETTER(SetBottomPixel, SetPixelOf, 5, const uint32_t*)
QV_APPEARANCE_SETTER(SetShadowPixel, SetPixelOf, 6, const uint32_t*)
QV_APPEARANCE_SETTER(SetFocusPixel, SetPixelOf, 7, const uint32_t*)
QV_APPEARANCE_SETTER(SetForeColor, SetColorOf, 0, const void*)
QV_APPEARANCE_SETTER(SetBackColor, SetColorOf, 1, const void*)
QV_APPEARANCE_SETTER(SetHiliteColor, SetColorOf, 2, const void*)
QV_APPEARANCE_SETTER(SetBorderColor, SetColorOf, 3, const void*)
QV_APPEARANCE_SETTER(SetTopColor, SetColorOf, 4, const void*)
QV_APPEARANCE_SETTER(SetBottomColor, SetColorOf, 5, const void*)
QV_APPEARANCE_SETTER(SetShadowColor, SetColorOf, 6, const void*)
QV_APPEARANCE_SETTER(SetFocusColor, SetColorOf, 7, const void*)
QV_APPEARANCE_SETTER(SetForePattern, SetPatternOf, 0, const uint32_t*)
QV_APPEARANCE_SETTER(SetBackPattern, SetPatternOf, 1, const uint32_t*)
QV_APPEARANCE_SETTER(SetHilitePattern, SetPatternOf, 2, const uint32_t*)
QV_APPEARANCE_SETTER(SetBorderPattern, SetPatternOf, 3, const uint32_t*)
QV_APPEARANCE_SETTER(SetTopPattern, SetPatternOf, 4, const uint32_t*)
QV_APPEARANCE_SETTER(SetBottomPattern, SetPatternOf, 5, const uint32_t*)
QV_APPEARANCE_SETTER(SetShadowPattern, SetPatternOf, 6, const uint32_t*)
QV_APPEARANCE_SETTER(SetFocusPattern, SetPatternOf, 7, const uint32_t*)
#undef QV_APPEARANCE_SETTER
