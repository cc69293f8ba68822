// The HTML form of a field's text: its writer on the field's walk and its reader through the
// field's builders; and the run and paragraph styles the RTF passes share.
#include "engine/text/field_html.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/codepage.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

constexpr uint8_t kListSkip = 9;
// The style word that ChangeWord starts from when a run has none of its own. Its low four bits
// hold the weight and the next four the width; 5 in both places is neither the 7 that HtmlWriter
// takes for bold nor the 3 or 7 it takes for condensed and expanded.
constexpr uint16_t kStylePlain = 0x55;

}  // namespace

// ---- Attributes -----------------------------------------------------------------------------

bool QVFieldBlockSameAttributes(const QVTextRunStyle& left, const QVTextRunStyle& right) {
    // Compares optionals, so a missing attribute differs from one that is present with the value 0
    // or an empty string.
    return left.text_font == right.text_font && left.text_size == right.text_size &&
           left.text_style == right.text_style && left.text_color == right.text_color &&
           left.background_color == right.background_color && left.text_shift == right.text_shift &&
           left.link_text == right.link_text && left.image_source == right.image_source &&
           left.metadata == right.metadata;
}

// Tests presence and not value: a shift of 0 or an empty link text still counts as an attribute.
bool QVFieldBlockHasAttributes(const QVTextRunStyle& block) {
    return block.text_font || block.text_size || block.text_style || block.text_color ||
           block.background_color || block.text_shift || block.link_text || block.image_source ||
           block.metadata;
}

// Direction is the one field that is not an optional; -1 stands for "none given" there, so it
// needs its own comparison.
bool QVFieldParagraphHasAttributes(const QVTextParagraphStyle& paragraph) {
    return paragraph.text_align || paragraph.first_indent || paragraph.left_indent ||
           paragraph.right_indent || paragraph.space_above || paragraph.space_below ||
           paragraph.list_style || paragraph.list_depth || paragraph.background_color ||
           paragraph.metadata || paragraph.list_index || paragraph.list_indent ||
           paragraph.border_width || paragraph.padding || paragraph.border_color ||
           paragraph.direction != -1;
}

// Lays one style over another in place: what the upper style gives replaces the lower value, and
// what it leaves out stays. With size 12 and bold below and size 18 above, the result is size 18
// and bold.
void QVFieldBlockOverlay(QVTextRunStyle& x_under, const QVTextRunStyle& over) {
    if (over.text_font) x_under.text_font = over.text_font;
    if (over.text_size) x_under.text_size = over.text_size;
    if (over.text_style) x_under.text_style = over.text_style;
    if (over.text_color) x_under.text_color = over.text_color;
    if (over.background_color) x_under.background_color = over.background_color;
    if (over.text_shift) x_under.text_shift = over.text_shift;
    if (over.link_text) x_under.link_text = over.link_text;
    if (over.image_source) x_under.image_source = over.image_source;
    if (over.metadata) x_under.metadata = over.metadata;
}

// The same rule for paragraphs. An upper value of 0 still replaces the lower one, because presence
// decides; a direction of -1 leaves the lower direction as it was.
void QVFieldParagraphOverlay(QVTextParagraphStyle& x_under, const QVTextParagraphStyle& over) {
    if (over.text_align) x_under.text_align = over.text_align;
    if (over.first_indent) x_under.first_indent = over.first_indent;
    if (over.left_indent) x_under.left_indent = over.left_indent;
    if (over.right_indent) x_under.right_indent = over.right_indent;
    if (over.space_above) x_under.space_above = over.space_above;
    if (over.space_below) x_under.space_below = over.space_below;
    if (over.list_style) x_under.list_style = over.list_style;
    if (over.list_depth) x_under.list_depth = over.list_depth;
    if (over.background_color) x_under.background_color = over.background_color;
    if (over.metadata) x_under.metadata = over.metadata;
    if (over.list_index) x_under.list_index = over.list_index;
    if (over.list_indent) x_under.list_indent = over.list_indent;
    if (over.border_width) x_under.border_width = over.border_width;
    if (over.padding) x_under.padding = over.padding;
    if (over.border_color) x_under.border_color = over.border_color;
    if (over.direction != -1) x_under.direction = over.direction;
}

namespace {

// Copies the string's native characters into a std::string of its own, so the result does not
// depend on how long the reference lives. A null reference gives an empty string, as does a string
// whose characters can't be had.
std::string NativeOf(QVStringRef string) {
    if (string == nullptr) return std::string();
    uint32_t length = 0;
    // Set when the call had to allocate a buffer for the characters; that buffer is ours to free,
    // and only after the copy has been made.
    char* owned = nullptr;
    const char* chars = QVStringGetNativeCharPtrAndLength(string, length, owned);
    std::string result = chars != nullptr ? std::string(chars, length) : std::string();
    if (owned != nullptr) QVMemoryDeallocate(owned);
    return result;
}

}  // namespace

// Fills the style a run has when the text says nothing about it, from the field's effective font,
// size and style and its inherited colour. Both structures are reset first, so attributes not set
// below stay absent whatever the caller passed in.
void QVFieldTextGetDefaults(const QVField& field, QVFieldTextDefaults& r_defaults) {
    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    field.GetEffectiveTextAttributes(name, size, style);
    r_defaults.block = QVTextRunStyle();
    r_defaults.block.text_font = NativeOf(name != nullptr ? QVNameGetString(name) : nullptr);
    r_defaults.block.text_size = size;
    r_defaults.block.text_style = style;
    // Keeps the 24 colour bits alone, the 0xRRGGBB form that RgbOf and ColorOf also use.
    r_defaults.block.text_color = field.GetInheritedColorPixel(0) & 0xFFFFFF;
    r_defaults.block.text_shift = 0;
    r_defaults.paragraph = QVTextParagraphStyle();
    r_defaults.paragraph.text_align = 0;
    r_defaults.paragraph.first_indent = 0;
}

// ---- Styles of rings ------------------------------------------------------------------------

namespace {

// Widens each 8-bit channel to 16 bits. Multiplying by 257 repeats the byte, so 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080, and full intensity stays full.
QVColor ColorOf(uint32_t rgb) {
    return QVColor{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                   uint16_t((rgb & 0xFF) * 257)};
}

// Takes the high byte of each 16-bit channel, which undoes ColorOf exactly: 0x80 becomes 0x8080
// and comes back as 0x80. A colour that did not come from 8-bit channels loses its low bytes.
uint32_t RgbOf(const QVColor& color) {
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, where a plain cast would turn it
// into a negative indent.
int16_t Short(int32_t value) {
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

bool StringOf(const std::string& native, QVAutoRef<QVStringRef>& r_string) {
    return QVStringCreateWithNativeChars(native.data(), native.size(), r_string.Out());
}

}  // namespace

// Reads a block's own attributes into the optional form. A getter that answers false leaves its
// field absent, so the result tells "not set" from "set to 0". QVFieldApplyRunStyle goes the other
// way.
QVTextRunStyle QVFieldRunStyleOf(const QVBlock& block) {
    QVTextRunStyle run;
    QVNameRef name;
    uint16_t value;
    int16_t shift;
    QVColor color;
    if (block.GetTextFont(name)) run.text_font = NativeOf(QVNameGetString(name));
    if (block.GetTextSize(value)) run.text_size = value;
    if (block.GetTextStyle(value)) run.text_style = value;
    if (block.GetTextColor(color)) run.text_color = RgbOf(color);
    if (block.GetBackgroundColor(color)) run.background_color = RgbOf(color);
    if (block.GetTextShift(shift)) run.text_shift = shift;
    // Link text and image source have no true-or-false getter here: a null reference is what says
    // that the block has none.
    if (block.GetLinkText() != nullptr) run.link_text = NativeOf(block.GetLinkText());
    if (block.GetImageSource() != nullptr) run.image_source = NativeOf(block.GetImageSource());
    // A run without metadata answers the empty string.
    if (block.GetMetadata() != nullptr && QVStringGetLength(block.GetMetadata()) != 0)
        run.metadata = NativeOf(block.GetMetadata());
    return run;
}

// Reads a paragraph's own attributes into the optional form; a flag that is not set leaves its
// field absent. QVFieldApplyParagraphStyle goes the other way.
QVTextParagraphStyle QVFieldParagraphStyleOf(const QVParagraph& paragraph) {
    QVTextParagraphStyle to;
    // The direction belongs to the paragraph itself and not to its attribute record, so it is read
    // before the early return for a paragraph without a record.
    to.direction = int8_t(paragraph.GetDirection());
    const QVParagraphAttributes* a = paragraph.GetAttributes();
    if (a == nullptr) return to;
    uint32_t f = a->flags;
    if ((f & kQVParagraphAttrTextAlign) != 0) to.text_align = uint8_t(a->GetTextAlign());
    if ((f & kQVParagraphAttrListStyle) != 0) {
        to.list_style = uint8_t(a->GetListStyle());
        // The paragraph counts depth from 0 and the style from 1, so a first-level list has depth
        // 1 here; QVFieldApplyParagraphStyle takes the 1 off again.
        to.list_depth = uint8_t(a->GetListDepth() + 1);
    }
    if ((f & kQVParagraphAttrFirstIndent) != 0) to.first_indent = a->indent;
    // First indent and list indent share the one stored number, and the flags tell which of them
    // it is. The list indent is given as a magnitude, so a stored -20 reads as 20.
    if ((f & kQVParagraphAttrListIndent) != 0) to.list_indent = std::abs(int32_t(a->indent));
    if ((f & kQVParagraphAttrLeftIndent) != 0) to.left_indent = a->left_indent;
    if ((f & kQVParagraphAttrRightIndent) != 0) to.right_indent = a->right_indent;
    if ((f & kQVParagraphAttrSpaceAbove) != 0) to.space_above = a->space_above;
    if ((f & kQVParagraphAttrSpaceBelow) != 0) to.space_below = a->space_below;
    // The stored colour may carry bits above the 24 of the colour itself; they are masked off here
    // and put back as 0xFF when a style is applied.
    if ((f & kQVParagraphAttrBackgroundColor) != 0)
        to.background_color = a->background_color & 0xFFFFFF;
    if ((f & kQVParagraphAttrMetadata) != 0) to.metadata = NativeOf(a->metadata);
    if ((f & kQVParagraphAttrListIndex) != 0) to.list_index = a->list_index;
    if ((f & kQVParagraphAttrBorderWidth) != 0) to.border_width = a->border_width;
    if ((f & kQVParagraphAttrPadding) != 0) to.padding = a->padding;
    if ((f & kQVParagraphAttrBorderColor) != 0) to.border_color = a->border_color & 0xFFFFFF;
    return to;
}

// Sets on the block what the style gives and leaves the rest of the block as it is. The first
// setter that fails ends the work with false, and the attributes set before it stay on the block.
bool QVFieldApplyRunStyle(const QVTextRunStyle& from, QVBlock& to) {
    if (from.text_font) {
        // Holds the name while SetTextFont runs and lets go of it at the end of this scope.
        QVAutoRef<QVNameRef> name;
        if (!QVNameCreateWithNativeChars(from.text_font->data(), from.text_font->size(),
                                         name.Out()) ||
            !to.SetTextFont(name))
            return false;
    }
    if (from.text_size && !to.SetTextSize(*from.text_size)) return false;
    if (from.text_style && !to.SetTextStyle(*from.text_style, true)) return false;
    if (from.text_color) {
        QVColor color = ColorOf(*from.text_color);
        if (!to.SetTextColor(&color)) return false;
    }
    if (from.background_color) {
        QVColor color = ColorOf(*from.background_color);
        if (!to.SetBackgroundColor(&color)) return false;
    }
    // A shift of 0 the text gives is kept as the run's own.
    QVExecContext context;
    if (from.text_shift && !to.SetTextShiftAttribute(context, *from.text_shift)) return false;
    QVAutoRef<QVStringRef> text;
    if (from.link_text && (!StringOf(*from.link_text, text) || !to.SetLinkText(text))) return false;
    if (from.image_source && (!StringOf(*from.image_source, text) || !to.SetImageSource(text)))
        return false;
    if (from.metadata && (!StringOf(*from.metadata, text) || !to.SetMetadata(text))) return false;
    return true;
}

// Gathers the given attributes in one set and imports them together at the end. A value counts
// only when its bit in one of the three present bytes is marked as well, so each branch does both.
bool QVFieldApplyParagraphStyle(const QVTextParagraphStyle& from, QVParagraph& to) {
    QVParagraphAttributeSet set;
    // Marks an attribute as present. The byte index and the bit go together: the same bit in
    // another byte names a different attribute.
    auto take = [&](uint32_t byte, uint8_t bit) { set.present[byte] |= bit; };
    // The alignment takes the lowest two bits of packed, which leaves room for the four values 0
    // to 3.
    if (from.text_align) {
        take(0, kQVParagraphSetTextAlign);
        set.packed |= *from.text_align & 0x3;
    }
    // A list style of 0 means no list and is not imported as an attribute.
    if (from.list_style && *from.list_style != 0) {
        take(0, kQVParagraphSetListStyle);
        // A style without a depth counts as first level, and depths outside 1 to 16 are pulled in,
        // because depth less one must fit four bits.
        uint32_t depth = std::clamp<uint32_t>(from.list_depth.value_or(1), 1, 16);
        // The style goes into bits 2 to 5 and the depth into bits 6 to 9. Style 4 at depth 2 gives
        // 4 << 2 = 16 plus 1 << 6 = 64, so 80. The bits are ORed in, so the alignment set above
        // survives.
        set.packed |= uint32_t(*from.list_style & 0xF) << 2 | (depth - 1) << 6;
    }
    if (from.list_indent) {
        take(1, kQVParagraphSetListIndent);
        set.list_indent = Short(*from.list_indent);
    }
    // The numbers that share a type and whose bits all lie in byte 0, each with its bit and the
    // place it is stored. An attribute whose bit lies in another byte can't be added here, since
    // the loop marks byte 0.
    const std::pair<const std::optional<int32_t>*, std::pair<uint8_t, int16_t*>> numbers[] = {
        {&from.first_indent, {kQVParagraphSetFirstIndent, &set.first_indent}},
        {&from.left_indent, {kQVParagraphSetLeftIndent, &set.left_indent}},
        {&from.right_indent, {kQVParagraphSetRightIndent, &set.right_indent}},
        {&from.space_above, {kQVParagraphSetSpaceAbove, &set.space_above}},
        {&from.space_below, {kQVParagraphSetSpaceBelow, &set.space_below}},
    };
    for (const auto& [value, slot] : numbers) {
        if (!*value) continue;
        take(0, slot.first);
        *slot.second = Short(**value);
    }
    if (from.background_color) {
        take(1, kQVParagraphSetBackgroundColor);
        // The top byte is set to 0xFF, the same form the HTML reader's colour parser produces,
        // over the style's 24 colour bits.
        set.background_color = 0xFF000000u | (*from.background_color & 0xFFFFFF);
    }
    if (from.border_width) {
        take(1, kQVParagraphSetBorderWidth);
        set.border_width = *from.border_width;
    }
    if (from.padding) {
        take(2, kQVParagraphSetPadding);
        set.padding = *from.padding;
    }
    if (from.border_color) {
        take(1, kQVParagraphSetBorderColor);
        set.border_color = 0xFF000000u | (*from.border_color & 0xFFFFFF);
    }
    // An index of 0 means that no number was given, so it is left out and not imported as a
    // number.
    if (from.list_index && *from.list_index != 0) {
        take(2, kQVParagraphSetListIndex);
        set.list_index = *from.list_index;
    }
    // Declared outside the branch on purpose: the set holds a bare reference to the string, so the
    // string has to live until ImportAttributes has run.
    QVAutoRef<QVStringRef> metadata;
    if (from.metadata && !from.metadata->empty()) {
        if (!StringOf(*from.metadata, metadata)) return false;
        take(2, kQVParagraphSetMetadata);
        set.metadata = metadata.Get();
    }
    // Direction travels outside the set, in step with the way it is read. It is set even when it
    // is -1, and before the import, so it is in place whether or not the import succeeds.
    to.SetDirection(from.direction);
    return to.ImportAttributes(set);
}

// Builds the text of a list item's marker. Styles 4 to 8 number the item and end in a dot; other
// styles give an empty label without one. In the letter and roman styles a number below 1 leaves
// nothing but the dot.
std::string QVFieldListLabel(uint8_t style, int32_t number) {
    std::string label;
    if (style == 4) {
        label = std::to_string(number);
    } else if (style == 5 || style == 6) {
        char base = style == 5 ? 'a' : 'A';
        // Letters count without a zero, so the number is lowered by one before each division. For
        // 28: 27 % 26 = 1 gives "b", 27 / 26 = 1 is left, and 0 % 26 gives "a", so the label is
        // "ab". Digits come lowest first, which is why each goes in at the front.
        for (int64_t n = number; n > 0; n = (n - 1) / 26)
            label.insert(label.begin(), char(base + (n - 1) % 26));
    } else if (style == 7 || style == 8) {
        // Values run from high to low and include the subtractive pairs, so taking the largest
        // that fits is enough: 1994 goes 1000, 900, 90, 4 and gives "mcmxciv".
        static const struct {
            int32_t value;
            const char* text;
        } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                      {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                      {5, "v"},    {4, "iv"},   {1, "i"}};
        // Numerals stop at 4000, "mmmm". Without the limit the label would grow by one "m" for
        // each further thousand.
        int32_t n = std::min(number, 4000);
        for (const auto& step : kRoman)
            for (; n >= step.value; n -= step.value)
                label += step.text;
        // The numeral is built in lower case and holds nothing but the letters of the table, so
        // plain arithmetic on the characters turns it into capitals.
        if (style == 8)
            for (char& c : label)
                c = char(c - 'a' + 'A');
    } else {
        return label;
    }
    return label + ".";
}

// ---- Escaping -------------------------------------------------------------------------------

namespace {

// The name is held in the row (the longest has 8 characters): the table needs no relocation.
struct Entity {
    char name[9];
    uint32_t codepoint;
};

// The HTML 4 character entities and "apos", in code-point order.
const Entity kEntities[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},      {"lt", 60},        {"gt", 62},
    {"nbsp", 160},    {"iexcl", 161},   {"cent", 162},     {"pound", 163},    {"curren", 164},
    {"yen", 165},     {"brvbar", 166},  {"sect", 167},     {"uml", 168},      {"copy", 169},
    {"ordf", 170},    {"laquo", 171},   {"not", 172},      {"shy", 173},      {"reg", 174},
    {"macr", 175},    {"deg", 176},     {"plusmn", 177},   {"sup2", 178},     {"sup3", 179},
    {"acute", 180},   {"micro", 181},   {"para", 182},     {"middot", 183},   {"cedil", 184},
    {"sup1", 185},    {"ordm", 186},    {"raquo", 187},    {"frac14", 188},   {"frac12", 189},
    {"frac34", 190},  {"iquest", 191},  {"Agrave", 192},   {"Aacute", 193},   {"Acirc", 194},
    {"Atilde", 195},  {"Auml", 196},    {"Aring", 197},    {"AElig", 198},    {"Ccedil", 199},
    {"Egrave", 200},  {"Eacute", 201},  {"Ecirc", 202},    {"Euml", 203},     {"Igrave", 204},
    {"Iacute", 205},  {"Icirc", 206},   {"Iuml", 207},     {"ETH", 208},      {"Ntilde", 209},
    {"Ograve", 210},  {"Oacute", 211},  {"Ocirc", 212},    {"Otilde", 213},   {"Ouml", 214},
    {"times", 215},   {"Oslash", 216},  {"Ugrave", 217},   {"Uacute", 218},   {"Ucirc", 219},
    {"Uuml", 220},    {"Yacute", 221},  {"THORN", 222},    {"szlig", 223},    {"agrave", 224},
    {"aacute", 225},  {"acirc", 226},   {"atilde", 227},   {"auml", 228},     {"aring", 229},
    {"aelig", 230},   {"ccedil", 231},  {"egrave", 232},   {"eacute", 233},   {"ecirc", 234},
    {"euml", 235},    {"igrave", 236},  {"iacute", 237},   {"icirc", 238},    {"iuml", 239},
    {"eth", 240},     {"ntilde", 241},  {"ograve", 242},   {"oacute", 243},   {"ocirc", 244},
    {"otilde", 245},  {"ouml", 246},    {"divide", 247},   {"oslash", 248},   {"ugrave", 249},
    {"uacute", 250},  {"ucirc", 251},   {"uuml", 252},     {"yacute", 253},   {"thorn", 254},
    {"yuml", 255},    {"OElig", 338},   {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},
    {"Yuml", 376},    {"fnof", 402},    {"circ", 710},     {"tilde", 732},    {"Alpha", 913},
    {"Beta", 914},    {"Gamma", 915},   {"Delta", 916},    {"Epsilon", 917},  {"Zeta", 918},
    {"Eta", 919},     {"Theta", 920},   {"Iota", 921},     {"Kappa", 922},    {"Lambda", 923},
    {"Mu", 924},      {"Nu", 925},      {"Xi", 926},       {"Omicron", 927},  {"Pi", 928},
    {"Rho", 929},     {"Sigma", 931},   {"Tau", 932},      {"Upsilon", 933},  {"Phi", 934},
    {"Chi", 935},     {"Psi", 936},     {"Omega", 937},    {"alpha", 945},    {"beta", 946},
    {"gamma", 947},   {"delta", 948},   {"epsilon", 949},  {"zeta", 950},     {"eta", 951},
    {"theta", 952},   {"iota", 953},    {"kappa", 954},    {"lambda", 955},   {"mu", 956},
    {"nu", 957},      {"xi", 958},      {"omicron", 959},  {"pi", 960},       {"rho", 961},
    {"sigmaf", 962},  {"sigma", 963},   {"tau", 964},      {"upsilon", 965},  {"phi", 966},
    {"chi", 967},     {"psi", 968},     {"omega", 969},    {"thetasym", 977}, {"upsih", 978},
    {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},
    {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},
    {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},
    {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
    {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},
    {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472},
    {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},
    {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
    {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},
    {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},
    {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
    {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},
    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},
    {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},
    {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
    {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824},
    {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830},
};

// Finds the name of a code point by binary search, so the table has to stay in ascending
// code-point order. For 256 the search lands on 338, which is not equal, and the answer is null.
const char* EntityNameOf(uint32_t codepoint) {
    // Quote, ampersand, apostrophe and angle brackets are in the table for the reader. The writer
    // gets no name for them here, because whether they are escaped depends on the mode.
    if (codepoint < 160) return nullptr;
    const Entity* found = std::lower_bound(
        std::begin(kEntities), std::end(kEntities), codepoint,
        [](const Entity& entity, uint32_t value) { return entity.codepoint < value; });
    return found != std::end(kEntities) && found->codepoint == codepoint ? found->name : nullptr;
}

// The format must hold a single conversion for a long long. The number and the text around it
// together have 31 characters; snprintf cuts off what goes beyond that, so a longer attribute name
// needs a larger buffer.
void AppendNumber(std::string& x_out, const char* format, int64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value));
    x_out += buffer;
}

}  // namespace

// Looks a name up for the reader by going through the table, which is ordered by code point and
// not by name. Case counts, since "Eacute" and "eacute" are different letters. The name need not
// end in a zero byte, and 0 means there is no such entity.
uint32_t QVHtmlEntityCodepoint(const char* name, size_t length) {
    for (const Entity& entity : kEntities)
        if (std::strlen(entity.name) == length && std::memcmp(entity.name, name, length) == 0)
            return entity.codepoint;
    return 0;
}

// Mode 1 is for attribute values, where a double quote would end the value; mode 2 is for text,
// where angle brackets would start or end a tag. The output is plain ASCII in either mode, so it
// reads the same in whatever encoding the reader assumes.
void QVHtmlEscapeCodepoint(std::string& x_out, uint32_t codepoint, int mode) {
    if (const char* name = EntityNameOf(codepoint)) {
        x_out += '&';
        x_out += name;
        // Control characters go out as numbers too. A line feed in the text becomes "&#10;", which
        // the reader takes as a character, while a raw line break in the HTML is folded into a
        // space or dropped.
        x_out += ';';
    } else if (codepoint >= 160 || codepoint < 32 || (codepoint >= 127 && codepoint < 160)) {
        AppendNumber(x_out, "&#%lld;", codepoint);
    } else if (codepoint == '"' && mode == 1) {
        x_out += "&quot;";
    } else if (codepoint == '&') {
        // Also in attribute values, where the reader decodes references too.
        x_out += "&amp;";
    } else if (codepoint == '<' && mode == 2) {
        x_out += "&lt;";
    } else if (codepoint == '>' && mode == 2) {
        x_out += "&gt;";
    } else {
        // Only the codes 32 to 126 come this far, so one byte holds the character.
        x_out += char(codepoint);
    }
}

// Escapes UTF-16 text by code point, joining surrogate pairs first so that a character outside the
// basic plane gives one reference and not two.
void QVHtmlAppendEscaped(std::string& x_out, const char16_t* text, size_t length, int mode) {
    for (size_t i = 0; i < length; ++i) {
        uint32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
            // without its partner skips this branch and goes on as its own number.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        QVHtmlEscapeCodepoint(x_out, unit, mode);
    }
}

void QVHtmlAppendEscapedNative(std::string& x_out, const std::string& text, int mode) {
    for (char c : text)
        QVHtmlEscapeCodepoint(x_out, QVNativeCharToUnicode(c), mode);
}

// The buffer holds "#", six digits and the closing zero exactly. Bits above the 24 colour bits are
// ignored, so 0xFFRRGGBB colours can be passed as they are.
std::string QVHtmlFormatColor(uint32_t color) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%2.2X%2.2X%2.2X", unsigned(color >> 16) & 0xFF,
                  unsigned(color >> 8) & 0xFF, unsigned(color) & 0xFF);
    return buffer;
}

// ---- Writer ---------------------------------------------------------------------------------

namespace {

// Indexed by list style: 1 to 3 are the bullet types and 4 to 8 the numbered ones. The writer
// prints these as the "type" value and ListStyleOf searches the same table, so the two directions
// can't drift apart.
const char* const kListTypeNames[] = {"", "disc", "circle", "square", "1", "a", "A", "i", "I"};
// Indexed by the two-bit alignment value. The writer and the reader share it, for paragraphs and
// for tab stops.
const char* const kAlignWords[] = {"left", "center", "right", "justify"};

// The style slots in the order they open; each open slot is its opening tag's text.
enum Slot {
    // Link and span must stay the first two: Run closes the whole stack for slots up to kSlotSpan.
    // The order also settles how tags nest when several open at one run.
    kSlotLink,
    kSlotSpan,
    kSlotItalic,
    kSlotBold,
    kSlotStrike,
    kSlotUnderline,
    kSlotSup,
    kSlotSub,
    kSlotCondensed,
    kSlotExpanded,
    kSlotThreeDBox,
    kSlotBox,
    kSlotFont,
    kSlotCount
};
// Parallel to Slot: the entry at a slot's number is its tag name, used for the opening and the
// closing tag alike.
const char* const kSlotTags[kSlotCount] = {"a",         "span", "i",   "b",         "strike",
                                           "u",         "sup",  "sub", "condensed", "expanded",
                                           "threedbox", "box",  "font"};

// The HTML of a walk: lists opened and closed by depth and style, each paragraph a "p", each
// run's styles as the slots' tags.
class HtmlWriter final : public QVFieldWalkCallback {
public:
    // The writer appends to the caller's string by reference, so that string has to outlive the
    // walk. With effective set, attributes that are merely inherited are written out as well.
    HtmlWriter(std::string& out, bool effective) : out_(out), effective_(effective) {}

    // Relies on the walk's order: a paragraph's begin, its runs, then its end. Unknown events are
    // passed over, and the answer is true for each event, so the walk goes on to its end.
    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        switch (event) {
            case kQVWalkEventParagraphBegin:
                BeginParagraph(record);
                return true;
            case kQVWalkEventParagraphEnd:
                EndParagraph(record.last_paragraph);
                return true;
            case kQVWalkEventNativeText:
            case kQVWalkEventUnicodeText:
                return Run(record);
            default:
                return true;
        }
    }

private:
    bool Has(const QVParagraphAttributeSet& style, uint32_t byte, uint8_t bit) const {
        return (style.present[byte] & bit) != 0;
    }
    // With effective on, an attribute is written whether or not the paragraph sets it itself.
    // Attributes that have no inherited value to show are tested with Has instead.
    bool Shown(const QVParagraphAttributeSet& style, uint32_t byte, uint8_t bit) const {
        return effective_ || Has(style, byte, bit);
    }

    // First brings the open lists into line with the paragraph's depth and style, then writes its
    // "p" tag with the attributes. EndParagraph leaves an item open, because only the next
    // paragraph tells whether it carries on in the same item.
    void BeginParagraph(const QVFieldWalkEvent& record) {
        const QVParagraphAttributeSet& style = record.paragraph_style;
        uint32_t list_style = 0;
        int depth = 0;
        // The style sits in bits 2 to 5 of packed and the depth less one in bits 6 to 9. Depth 0
        // here means that the paragraph is in no list.
        if (Has(style, 0, kQVParagraphSetListStyle) && ((style.packed >> 2) & 0xF) != 0) {
            list_style = (style.packed >> 2) & 0xF;
            depth = int((style.packed >> 6) & 0xF) + 1;
        }
        // The item stays open in one case only: a skip paragraph at the same depth belongs to the
        // item before it. In all other cases the item ends here, before a deeper list opens too,
        // so nested lists stand between items and CloseList has no item of its own to close.
        if (open_depth_ > 0 && (open_depth_ != depth || list_style != kQVListStyleSkip))
            out_ += "</li>\n";
        while (open_depth_ > depth)
            CloseList();
        if (depth != 0) {
            bool opened = false;
            // Same depth but another style: a list tag has one type, so the list is closed and the
            // loop below opens a new one. After the loop above, open_depth_ can't be greater than
            // depth.
            if (open_depth_ == depth && list_style != kQVListStyleSkip &&
                list_style != open_styles_[depth])
                CloseList();
            // Opens one list for each missing level, all in this paragraph's style. Going from no
            // list to depth 3 writes three list tags in a row, followed by one item.
            while (open_depth_ < depth) {
                // A skip paragraph deeper than the open lists opens bullet lists.
                uint32_t shown = list_style == kQVListStyleSkip ? kQVListStyleDisc : list_style;
                out_ += shown >= kQVListStyleDecimal ? "<ol type=\"" : "<ul type=\"";
                // The index is held to the last name in the table, so a style beyond 8 can't read
                // past its end.
                out_ += kListTypeNames[std::min<uint32_t>(shown, 8)];
                out_ += "\">\n";
                open_styles_[++open_depth_] = shown;
                opened = true;
            }
            // Its text would sit outside any item, so a skip paragraph that opened lists gets one.
            if (list_style != kQVListStyleSkip || opened) {
                // An explicit number is written on the item itself; without one the numbering is
                // left to the list.
                if (Has(style, 2, kQVParagraphSetListIndex))
                    AppendNumber(out_, "<li value=\"%lld\">", style.list_index);
                else
                    out_ += "<li>\n";
            }
        }
        // Nothing of its own to say and nothing inherited asked for: a bare tag is enough. List
        // markup has been written by this point, so it does not depend on this test.
        if (!effective_ && !record.has_paragraph_style) {
            out_ += "<p>";
            return;
        }
        out_ += "<p";
        if (Has(style, 2, kQVParagraphSetMetadata)) {
            out_ += " metadata=\"";
            AppendEscapedString(out_, style.metadata, 1);
            out_ += '"';
        }
        if (Shown(style, 0, kQVParagraphSetTextAlign)) {
            out_ += " align=\"";
            out_ += kAlignWords[style.packed & 3];
            out_ += '"';
        }
        // The two indents share one stored value in a paragraph, so at most one of them is written
        // and the list indent goes first. It is written only when the paragraph has it, while the
        // first indent may be an inherited one.
        if (Has(style, 1, kQVParagraphSetListIndent))
            AppendNumber(out_, " listindent=\"%lld\"", style.list_indent);
        else if (Shown(style, 0, kQVParagraphSetFirstIndent))
            AppendNumber(out_, " firstindent=\"%lld\"", style.first_indent);
        const struct {
            uint8_t bit;
            const char* format;
            int16_t value;
        } numbers[] = {
            {kQVParagraphSetLeftIndent, " leftindent=\"%lld\"", style.left_indent},
            {kQVParagraphSetRightIndent, " rightindent=\"%lld\"", style.right_indent},
            {kQVParagraphSetSpaceAbove, " spaceabove=\"%lld\"", style.space_above},
            {kQVParagraphSetSpaceBelow, " spacebelow=\"%lld\"", style.space_below},
        };
        // These four have their presence bits in byte 0, like the first indent; the table relies
        // on that.
        for (const auto& number : numbers)
            if (Shown(style, 0, number.bit)) AppendNumber(out_, number.format, number.value);
        if (Shown(style, 0, kQVParagraphSetTabStops)) {
            out_ += " tabstops=\"";
            // The array may be null, and then the attribute is written with an empty value.
            for (uint32_t i = 0; i < style.tab_count && style.tabs != nullptr; ++i)
                AppendNumber(out_, i == 0 ? "%lld" : ",%lld", style.tabs[i]);
            out_ += '"';
        }
        if (Shown(style, 1, kQVParagraphSetTabAlign)) {
            out_ += " tabalign=\"";
            for (uint32_t i = 0; i < style.tab_alignment_count && style.tab_alignments != nullptr;
                 ++i) {
                if (i != 0) out_ += ',';
                out_ += kAlignWords[style.tab_alignments[i] & 3];
            }
            out_ += '"';
        }
        // Has and not Shown: a background that was not set is no colour at all, so even the
        // effective form leaves it out.
        if (Has(style, 1, kQVParagraphSetBackgroundColor))
            out_ += " bgcolor=\"" + QVHtmlFormatColor(style.background_color) + "\"";
        if (Shown(style, 1, kQVParagraphSetBorderWidth))
            AppendNumber(out_, " borderwidth=\"%lld\"", style.border_width);
        if (Shown(style, 1, kQVParagraphSetBorderColor))
            out_ += " bordercolor=\"" + QVHtmlFormatColor(style.border_color) + "\"";
        if (Shown(style, 2, kQVParagraphSetPadding))
            AppendNumber(out_, " padding=\"%lld\"", style.padding);
        // The three switches that follow have an "off" word as well as an "on" word. That way a
        // paragraph that turns a switch off itself can be told from one that says nothing.
        if (Shown(style, 1, kQVParagraphSetHGrid))
            out_ += (style.switches & kQVParagraphSwitchHGrid) != 0 ? " hgrid" : " nohgrid";
        if (Shown(style, 1, kQVParagraphSetVGrid))
            out_ += (style.switches & kQVParagraphSwitchVGrid) != 0 ? " vgrid" : " novgrid";
        if (Shown(style, 1, kQVParagraphSetDontWrap))
            out_ += (style.switches & kQVParagraphSwitchDontWrap) != 0 ? " nowrap" : " wrap";
        // Hidden has no presence bit and no "off" word, so it is written when it is on and
        // otherwise left out.
        if ((style.switches & kQVParagraphSwitchHidden) != 0) out_ += " hidden";
        out_ += '>';
    }

    // Writes one run by comparing the tags it wants with those that are open, so neighbouring runs
    // share the tags they have in common. Tags are compared as whole text, attributes included: a
    // change of colour closes one font tag and opens another.
    bool Run(const QVFieldWalkEvent& record) {
        std::optional<std::string> wanted[kSlotCount];
        if (record.has_character_style || effective_) Wanted(record.character_style, wanted);
        // Closes tags that are gone or changed. Tags must nest, so whatever was opened after the
        // one to close is closed with it. With "i" and "b" open and a run that wants bold alone,
        // this writes "</b></i>" and the next loop writes "<b>" again.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (wanted[slot] == open_[slot] || !open_[slot]) continue;
            // A change of link or span closes everything, so the new one opens outside the other
            // styles and encloses them.
            if (slot <= kSlotSpan) {
                PopAll();
            } else {
                while (!stack_.empty() && Pop() != slot) {
                }
            }
        }
        // Opens what is wanted and not open, in slot order. Pop has cleared the slots it closed,
        // so tags that were closed just to keep the nesting come back here.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (wanted[slot] == open_[slot] || !wanted[slot]) continue;
            open_[slot] = wanted[slot];
            stack_.push_back(slot);
            out_ += *wanted[slot];
        }
        std::u16string text(record.piece_length, u'\0');
        if (record.piece_length != 0)
            QVStringGetChars(record.text, QVRange{record.piece_offset, record.piece_length},
                             text.data());
        const QVCharacterAttributeSet& style = record.character_style;
        // An image run writes its text into the "char" attribute and not between tags; the reader
        // takes the run's text back from there.
        if ((style.present & kQVCharacterAttributeImageSource) != 0) {
            out_ += "<img src=\"";
            AppendEscapedString(out_, style.image_source, 1);
            out_ += "\" char=\"";
            QVHtmlAppendEscaped(out_, text.data(), text.size(), 1);
            out_ += "\">";
        } else {
            QVHtmlAppendEscaped(out_, text.data(), text.size(), 2);
        }
        return true;
    }

    // Style tags never reach over a paragraph's end; the next paragraph opens its own.
    void EndParagraph(bool last) {
        PopAll();
        out_ += last && open_depth_ == 0 ? "</p>" : "</p>\n";
        // No later paragraph will close the item and its lists, so the last one does. It leaves
        // out the final line feed when no list is open.
        if (last && open_depth_ > 0) {
            out_ += "</li>\n";
            while (open_depth_ > 0)
                CloseList();
        }
    }

    static void AppendEscapedString(std::string& x_out, QVStringRef string, int mode) {
        uint32_t length = string != nullptr ? QVStringGetLength(string) : 0;
        std::u16string units(length, u'\0');
        if (length != 0) QVStringGetChars(string, QVRange{0, length}, units.data());
        QVHtmlAppendEscaped(x_out, units.data(), units.size(), mode);
    }

    // Works out the opening tag for each slot the run needs and leaves the others empty.
    // Attributes go into the tag's text here, which is what lets Run find a change by comparing
    // strings.
    void Wanted(const QVCharacterAttributeSet& style,
                std::optional<std::string> (&r_wanted)[kSlotCount]) const {
        bool has_style = (style.present & kQVCharacterAttributeTextStyle) != 0;
        if (has_style || effective_) {
            uint16_t word = style.text_style;
            auto simple = [&](Slot slot, bool on) {
                if (on) r_wanted[slot] = std::string("<") + kSlotTags[slot] + ">";
            };
            // Either of the two bits counts as italic.
            simple(kSlotItalic, (word & 0x300) != 0);
            // Weight and width are numbers of four bits and not flags, so they are compared whole.
            // For 0x57 the weight is 7 and the width 5: bold, and neither condensed nor expanded.
            simple(kSlotBold, (word & 0xF) == 7);
            simple(kSlotStrike, (word & 0x2000) != 0);
            simple(kSlotUnderline, (word & 0x1000) != 0);
            simple(kSlotBox, (word & 0x400) != 0);
            simple(kSlotThreeDBox, (word & 0x800) != 0);
            simple(kSlotExpanded, ((word >> 4) & 0xF) == 7);
            simple(kSlotCondensed, ((word >> 4) & 0xF) == 3);
        }
        // The sign picks the tag: 0 and above is "sub", below 0 is "sup". The amount is written
        // along, so the reader does not fall back on its own default.
        if ((style.present2 & kQVCharacterAttributeTextShift) != 0 || effective_) {
            std::string tag = style.text_shift >= 0 ? "<sub" : "<sup";
            AppendNumber(tag, " shift=\"%lld\">", style.text_shift);
            r_wanted[style.text_shift >= 0 ? kSlotSub : kSlotSup] = tag;
        }
        bool color = effective_ || (style.present & kQVCharacterAttributeTextColor) != 0;
        // The background is not widened by effective, for the same reason as the paragraph's:
        // unset means there is none.
        bool background = (style.present & kQVCharacterAttributeBackgroundColor) != 0;
        bool font = effective_ || (style.present & kQVCharacterAttributeTextFont) != 0;
        bool size = effective_ || (style.present & kQVCharacterAttributeTextSize) != 0;
        if (color || background || font || size) {
            std::string tag = "<font";
            QVStringRef name =
                font && style.text_font != nullptr ? QVNameGetString(style.text_font) : nullptr;
            if (name != nullptr && QVStringGetLength(name) != 0) {
                tag += " face=\"";
                AppendEscapedString(tag, name, 1);
                tag += '"';
            }
            if (size && style.text_size != 0) AppendNumber(tag, " size=\"%lld\"", style.text_size);
            if (color) tag += " color=\"" + QVHtmlFormatColor(style.text_color) + "\"";
            if (background) tag += " bgcolor=\"" + QVHtmlFormatColor(style.background_color) + "\"";
            r_wanted[kSlotFont] = tag + ">";
        }
        // The link bit in the style word tells a link from an anchor: with the bit the text goes
        // into "href", without it into "name". The bit alone, without text, gives a bare "<a>",
        // which the reader turns back into the bit.
        bool link_bit = (has_style || effective_) && (style.text_style & 0x4000) != 0;
        bool has_link = (style.present & kQVCharacterAttributeLinkText) != 0;
        if (has_link || link_bit) {
            std::string tag = "<a>";
            if (has_link) {
                tag = link_bit ? "<a href=\"" : "<a name=\"";
                AppendEscapedString(tag, style.link_text, 1);
                tag += "\">";
            }
            r_wanted[kSlotLink] = tag;
        }
        if ((style.present & kQVCharacterAttributeMetadata) != 0) {
            std::string tag = "<span metadata=\"";
            AppendEscapedString(tag, style.metadata, 1);
            r_wanted[kSlotSpan] = tag + "\">";
        }
    }

    // Closes the innermost open tag and tells which it was, so that Run can stop at the one it is
    // after. The stack must not be empty.
    int Pop() {
        int slot = stack_.back();
        stack_.pop_back();
        out_ += "</";
        out_ += kSlotTags[slot];
        out_ += '>';
        open_[slot].reset();
        return slot;
    }
    void PopAll() {
        while (!stack_.empty())
            Pop();
    }
    // The remembered style, and not the current paragraph's, decides which closing tag matches.
    // The caller has written the "</li>" already.
    void CloseList() {
        out_ += open_styles_[open_depth_] >= kQVListStyleDecimal ? "</ol>" : "</ul>";
        --open_depth_;
    }

    std::string& out_;
    bool effective_;
    // Text of each open tag by slot; empty means closed. A slot has a value here exactly while its
    // number is on stack_.
    std::optional<std::string> open_[kSlotCount];
    // Open slots from the outermost to the innermost, in the order their tags were written.
    std::vector<int> stack_;
    int open_depth_ = 0;
    // Style of each open list by depth. Depth runs from 1 to 16 and is used as the index directly,
    // hence 17 places with 0 standing for no list.
    uint32_t open_styles_[17] = {};
};

}  // namespace

// Builds the whole text in memory through the walk and then makes the data from it. Without
// effective, only attributes set on the paragraphs and runs themselves are written.
bool QVField::ExportHtmlOf(QVParagraph* paragraphs, int32_t start, int32_t end, bool effective,
                           QVDataRef& r_html) {
    std::string html;
    HtmlWriter writer(html, effective);
    uint32_t flags =
        kQVWalkParagraphs | kQVWalkText | kQVWalkParagraphStyle | kQVWalkCharacterStyle;
    if (effective) flags |= kQVWalkEffective;
    // The writer never stops the walk.
    (void)WalkText(flags, paragraphs, start, end, writer);
    // The data's length is 32 bits wide, so longer text is refused before the cast could cut its
    // length short.
    if (html.size() > UINT32_MAX) return false;
    return QVDataCreateWithBytes(html.data(), uint32_t(html.size()), r_html);
}

bool QVField::ExportHtml(uint32_t card_id, int32_t start, int32_t end, bool effective,
                         QVDataRef& r_html) {
    // The card decides which paragraphs are read; when there are none for it, the answer is false
    // and r_html is left alone.
    QVParagraph* ring = GetParagraphsForCard(card_id);
    return ring != nullptr && ExportHtmlOf(ring, start, end, effective, r_html);
}

// ---- Reader ---------------------------------------------------------------------------------

namespace {

// The numbers carry meaning: block tags lie below kFirstInlineTag, and the headings are
// consecutive from 3 to 8, because their sizes are looked up by the distance from kTagH1.
enum Tag : int {
    kTagNone = 0,
    kTagP = 1,
    kTagLi = 2,
    kTagH1 = 3,
    kTagH5 = 7,
    kTagH6 = 8,
    kTagBlockquote = 9,
    kTagDt = 10,
    kTagDd = 11,
    kTagBr = 12,
    kTagHr = 13,
    kTagOl = 14,
    kTagUl = 15,
    kTagPre = 16,
    kTagA = 18,
    kTagImg = 19,
    kTagFont = 20,
    kTagB = 21,
    kTagI = 22,
    kTagU = 23,
    kTagStrike = 24,
    kTagCondensed = 25,
    kTagExpanded = 26,
    kTagBox = 27,
    kTagThreeDBox = 28,
    kTagSub = 29,
    kTagSup = 30,
    kTagSpan = 31,
    kTagMeta = 34,
    kTagEm = 43,
    kTagStrong = 45,
};
// The border between the two kinds of style entries. Ending a paragraph drops entries from here up
// and stops at a block entry such as a heading, whose style goes on until its own closing tag.
constexpr int kFirstInlineTag = 17;

// Names are in lower case, since CaselessEqual lowers the input and not the name. A tag with an
// entry here and no case in OpenTag changes no style and starts no paragraph, and the text inside
// it is still read.
const struct {
    const char* name;
    int id;
} kTags[] = {
    {"p", 1},        {"li", 2},         {"h1", 3},       {"h2", 4},         {"h3", 5},
    {"h4", 6},       {"h5", 7},         {"h6", 8},       {"blockquote", 9}, {"dt", 10},
    {"dd", 11},      {"br", 12},        {"hr", 13},      {"ol", 14},        {"ul", 15},
    {"pre", 16},     {"a", 18},         {"img", 19},     {"font", 20},      {"b", 21},
    {"i", 22},       {"u", 23},         {"strike", 24},  {"condensed", 25}, {"expanded", 26},
    {"box", 27},     {"threedbox", 28}, {"sub", 29},     {"sup", 30},       {"span", 31},
    {"title", 32},   {"head", 33},      {"meta", 34},    {"html", 35},      {"body", 36},
    {"address", 37}, {"big", 38},       {"caption", 39}, {"cite", 40},      {"code", 41},
    {"def", 42},     {"em", 43},        {"small", 44},   {"strong", 45},    {"var", 46},
    {"table", 47},   {"td", 48},        {"th", 49},      {"tr", 50},        {"tt", 51},
};

// Each value is an index into kAttributeNames and into the values that ReadTag fills, so all three
// have to change together.
enum Attribute : int {
    kAttrShift = 0,
    kAttrFace = 1,
    kAttrSize = 2,
    kAttrColor = 3,
    kAttrBgColor = 4,
    kAttrHref = 5,
    kAttrName = 6,
    kAttrMetadata = 7,
    kAttrAlign = 8,
    kAttrFirstIndent = 9,
    kAttrListIndent = 10,
    kAttrLeftIndent = 11,
    kAttrRightIndent = 12,
    kAttrSpaceAbove = 13,
    kAttrSpaceBelow = 14,
    kAttrTabStops = 15,
    kAttrTabAlign = 16,
    kAttrBorderWidth = 17,
    kAttrBorderColor = 18,
    kAttrPadding = 19,
    kAttrHGrid = 20,
    kAttrNoHGrid = 21,
    kAttrVGrid = 22,
    kAttrNoVGrid = 23,
    kAttrWrap = 24,
    kAttrNoWrap = 25,
    kAttrHidden = 26,
    kAttrSrc = 27,
    kAttrChar = 28,
    kAttrType = 29,
    kAttrValue = 30,
    kAttrStart = 31,
    kAttrCharset = 32,
    kAttrContent = 33,
    kAttrCount = 34,
};
const char* const kAttributeNames[kAttrCount] = {
    "shift",       "face",       "size",       "color",       "bgcolor",    "href",
    "name",        "metadata",   "align",      "firstindent", "listindent", "leftindent",
    "rightindent", "spaceabove", "spacebelow", "tabstops",    "tabalign",   "borderwidth",
    "bordercolor", "padding",    "hgrid",      "nohgrid",     "vgrid",      "novgrid",
    "wrap",        "nowrap",     "hidden",     "src",         "char",       "type",
    "value",       "start",      "charset",    "content"};

// Nested inline styles past this depth are not taken (hostile input could nest without end).
constexpr size_t kMaximumStyleDepth = 64;
// A paragraph stores its list depth less one in four bits, so 16 levels are as many as can be
// expressed. HtmlWriter's list array is sized to the same depth.
constexpr size_t kMaximumLists = 16;

// Folds ASCII letters of the input only, so the name passed in has to be in lower case already.
bool CaselessEqual(const uint8_t* bytes, size_t length, const char* name) {
    if (std::strlen(name) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
        if (c != uint8_t(name[i])) return false;
    }
    return true;
}

bool IsTagSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The reverse of the joining in QVHtmlAppendEscaped: 0x1F600 less 0x10000 is 0xF600, whose upper
// ten bits give D83D and lower ten DE00. The caller keeps surrogate values and numbers past
// U+10FFFF away.
void AppendCodepointUnits(std::u16string& x_units, uint32_t codepoint) {
    if (codepoint >= 0x10000) {
        codepoint -= 0x10000;
        x_units += char16_t(0xD800 + (codepoint >> 10));
        x_units += char16_t(0xDC00 + (codepoint & 0x3FF));
    } else {
        x_units += char16_t(codepoint);
    }
}

std::u16string Lower(const std::u16string& text) {
    std::u16string lower = text;
    for (char16_t& c : lower)
        if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
    return lower;
}

// Compares without regard to ASCII case. The word has to be in lower case, as it is compared
// unchanged.
bool SameWord(const std::u16string& text, const char* word) {
    return Lower(text) == std::u16string(word, word + std::strlen(word));
}

// A decimal number with an optional sign; text that is no number gives 0.
int64_t NumberOf(const std::u16string& text, bool* r_signed = nullptr) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // The sign is reported apart from the value, because the font size needs to know that one was
    // written: "+2" is relative to the base size and "2" is not.
    bool negative = false, sign = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        sign = true;
        ++at;
    }
    int64_t value = 0;
    // Stops at the first character that is no digit, so "12px" reads as 12. The value is capped
    // after every digit, so a long row of digits stays at INT32_MAX and can't overflow.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    if (r_signed != nullptr) *r_signed = sign;
    return negative ? -value : value;
}

// Values out of range end at the nearest limit, so "99999" becomes 32767.
int16_t ShortOf(const std::u16string& text) {
    return int16_t(std::clamp<int64_t>(NumberOf(text), INT16_MIN, INT16_MAX));
}

// Negative numbers become 0 and those above 255 become 255.
uint8_t ByteOf(const std::u16string& text) {
    return uint8_t(std::clamp<int64_t>(NumberOf(text), 0, UINT8_MAX));
}

// The colour as 0xFFRRGGBB, none for text the colour parser refuses.
std::optional<uint32_t> ColorOf(const std::u16string& text) {
    QVAutoStringRef string;
    if (!QVStringCreateWithChars(text.data(), text.size(), string.Out())) return std::nullopt;
    QVColor color;
    if (!QVDisplayParseColor(string, color)) return std::nullopt;
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           (color.blue >> 8);
}

// The comma-separated items of a value.
std::vector<std::u16string> ItemsOf(const std::u16string& text) {
    // Starts with one item, so an empty text gives one empty item and "10,,20" gives three with an
    // empty one in the middle. Spaces are dropped wherever they stand.
    std::vector<std::u16string> items(1);
    for (char16_t c : text) {
        if (c == u',')
            items.emplace_back();
        else if (c != u' ')
            items.back() += c;
    }
    return items;
}

// Two styles are the same when they have the same attributes and each of those has the same value.
// Values whose presence bit is off are not looked at, as they mean nothing and may differ.
bool SameStyle(const QVCharacterAttributeSet& a, const QVCharacterAttributeSet& b) {
    // Equal references settle it at once. Otherwise the characters are compared, since Keep makes
    // a new string for each tag and two equal links may be two strings.
    auto same_string = [](QVStringRef x, QVStringRef y) {
        return x == y ||
               (x != nullptr && y != nullptr && QVStringIsEqualTo(x, y, kQVStringCompareExact));
    };
    auto has = [&](uint8_t bit) { return (a.present & bit) != 0; };
    return a.present == b.present && a.present2 == b.present2 &&
           (!has(kQVCharacterAttributeTextColor) || a.text_color == b.text_color) &&
           (!has(kQVCharacterAttributeBackgroundColor) ||
            a.background_color == b.background_color) &&
           (!has(kQVCharacterAttributeLinkText) || same_string(a.link_text, b.link_text)) &&
           (!has(kQVCharacterAttributeImageSource) ||
            same_string(a.image_source, b.image_source)) &&
           (!has(kQVCharacterAttributeMetadata) || same_string(a.metadata, b.metadata)) &&
           (!has(kQVCharacterAttributeTextFont) || a.text_font == b.text_font) &&
           (!has(kQVCharacterAttributeTextStyle) || a.text_style == b.text_style) &&
           (!has(kQVCharacterAttributeTextSize) || a.text_size == b.text_size) &&
           ((a.present2 & kQVCharacterAttributeTextShift) == 0 || a.text_shift == b.text_shift);
}

// Reads HTML in one pass from a byte cursor into a ring of paragraphs. Text gathers in pending_
// while its style stays the same, and Flush turns it into a run, starting the paragraph if need
// be. Tags work on the stacks of styles and lists and decide when a paragraph ends. One reader
// serves for one read.
class HtmlReader {
public:
    HtmlReader(QVField& field, const uint8_t* bytes, size_t length, bool utf8, bool meta_decides)
        : field_(field),
          at_(bytes),
          end_(bytes + length),
          utf8_(utf8),
          meta_decides_(meta_decides) {
        // The plain style at the bottom. No pop goes below it, so styles_.back() can be used
        // anywhere without a check.
        styles_.push_back({kTagNone, QVCharacterAttributeSet()});
    }
    // Frees what was built when a read fails. After a success ring_ is null, since Run has given
    // the ring away.
    ~HtmlReader() { QVRingListDeleteAll(ring_); }

    // On success the caller owns the ring. On failure r_ring is not touched.
    [[nodiscard]] bool Run(QVParagraph*& r_ring) {
        while (at_ < end_ && !failed_) {
            uint8_t c = *at_;
            if (c == '\r' || c == '\n') {
                Break();
            } else if (c == '<' && at_ + 1 < end_ && at_[1] != ' ') {
                TagAt();
            } else if (c == '&' && at_ + 1 < end_ && at_[1] != ' ') {
                EntityAt();
                after_open_tag_ = false;
            } else {
                // The first byte is taken without a test, so the loop moves on even when it is a
                // "<" or "&" that counts as text. The run ends only at ASCII bytes, which never
                // occur inside a UTF-8 sequence, so no character is cut in two.
                const uint8_t* from = at_++;
                while (at_ < end_ && *at_ != '\r' && *at_ != '\n' &&
                       !((*at_ == '<' || *at_ == '&') && at_ + 1 < end_ && at_[1] != ' '))
                    ++at_;
                std::u16string units;
                Decode(from, size_t(at_ - from), units);
                AppendText(units);
                after_open_tag_ = false;
            }
        }
        // Text after the last tag is still waiting in pending_ at this point.
        Flush();
        // Input without any text, and even empty input, gives one plain paragraph, so a successful
        // read never answers an empty ring.
        if (ring_ == nullptr && !failed_) failed_ = !field_.AppendParagraph(ring_, nullptr);
        if (failed_) return false;
        (void)QVRingListEach(ring_, [](QVParagraph* paragraph) {
            // The reader may add neighbouring runs of equal style; they are joined once the ring
            // is complete.
            paragraph->CoalesceBlocks();
            return true;
        });
        r_ring = ring_;
        ring_ = nullptr;
        return true;
    }

private:
    // Each entry holds the complete style in force inside its tag and not just the change, so
    // closing a tag means no more than dropping entries.
    struct StyleEntry {
        int tag;
        QVCharacterAttributeSet style;
    };
    // The start number belongs to the list's first paragraph: StartParagraph sets it to 0 once it
    // has been used.
    struct ListEntry {
        int tag;
        uint32_t style;
        int64_t start;
    };
    struct Attributes {
        // An attribute written without a value, such as "hgrid", is present with an empty text;
        // one that was not written is absent.
        std::optional<std::u16string> values[kAttrCount];
        int last_link = -1;  // href or name, whichever came last
    };

    // Strings and names the styles lend, held while the read lasts.
    QVStringRef Keep(const std::u16string& text) {
        QVAutoStringRef string;
        if (!QVStringCreateWithChars(text.data(), text.size(), string.Out())) {
            failed_ = true;
            return kQVEmptyString;
        }
        return kept_strings_.emplace_back(string.Take()).Get();
    }
    // As Keep does, for font names; null stands in after a failure.
    QVNameRef KeepName(const std::u16string& text) {
        QVAutoRef<QVNameRef> name;
        if (!QVNameCreateWithChars(text.data(), text.size(), name.Out())) {
            failed_ = true;
            return nullptr;
        }
        return kept_names_.emplace_back(name.Take()).Get();
    }

    // Bytes to UTF-16: native bytes one by one, or UTF-8 with malformed bytes read as native.
    void Decode(const uint8_t* bytes, size_t length, std::u16string& x_units) const {
        for (size_t i = 0; i < length;) {
            uint8_t c = bytes[i];
            if (!utf8_ || c < 0x80) {
                x_units += QVNativeCharToUnicode(char(c));
                ++i;
                continue;
            }
            // The lead byte gives the length. Continuation bytes and 0xC0 and 0xC1, which could
            // only start overlong forms, give 0. Bytes from 0xF5 up fall under the 3 and are
            // turned away by the test on c below.
            size_t count = c >= 0xF0 && c < 0xF5   ? 4
                           : c >= 0xE0             ? 3
                           : c >= 0xC2 && c < 0xE0 ? 2
                                                   : 0;
            uint32_t codepoint = count == 4 ? c & 0x07 : count == 3 ? c & 0x0F : c & 0x1F;
            // The length test comes first, so the loop never reads beyond the piece. For C3 A9 the
            // count is 2, and 3 << 6 | 0x29 gives 0xE9.
            bool good = count != 0 && count <= length - i && c < 0xF5;
            for (size_t k = 1; good && k < count; ++k) {
                good = (bytes[i + k] & 0xC0) == 0x80;
                codepoint = codepoint << 6 | (bytes[i + k] & 0x3F);
            }
            // Even a well-formed sequence is refused when it is longer than its value needs, names
            // a surrogate, or lies past U+10FFFF.
            good = good && !(count == 3 && codepoint < 0x800) &&
                   !(count == 4 && (codepoint < 0x10000 || codepoint > 0x10FFFF)) &&
                   !(codepoint >= 0xD800 && codepoint < 0xE000);
            // Gives up one byte only and tries again at the next, so a good character right after
            // a broken one is still read.
            if (!good) {
                x_units += QVNativeCharToUnicode(char(c));
                ++i;
                continue;
            }
            AppendCodepointUnits(x_units, codepoint);
            i += count;
        }
    }

    // An entity at the cursor, or false with the cursor unmoved. A numeric reference to 0, to
    // a surrogate, past U+10FFFF or with more digits than fit is none.
    bool ReadEntity(const uint8_t*& x_at, const uint8_t* end, uint32_t& r_codepoint) const {
        const uint8_t* at = x_at + 1;
        uint32_t codepoint = 0;
        if (at < end && *at == '#') {
            ++at;
            bool hex = at < end && (*at == 'x' || *at == 'X');
            if (hex) ++at;
            const uint8_t* digits = at;
            uint64_t value = 0;
            // Nine digits at most, which fit 64 bits even in hexadecimal. A tenth digit stands
            // where the semicolon should be, so the reference is refused.
            for (; at < end && at - digits < 9; ++at) {
                uint8_t d = *at;
                int digit = d >= '0' && d <= '9'          ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                          : -1;
                if (digit < 0) break;
                value = value * (hex ? 16 : 10) + uint64_t(digit);
            }
            if (at == digits || at >= end || *at != ';' || value == 0 || value > 0x10FFFF ||
                (value >= 0xD800 && value < 0xE000))
                return false;
            codepoint = uint32_t(value);
            // References from 128 to 159 are read as native characters and mapped to Unicode, not
            // taken as the control codes of that range.
            if (codepoint >= 128 && codepoint < 160)
                codepoint = QVUnicodeMapFromNativeChar(char(codepoint));
        } else {
            const uint8_t* name = at;
            // Takes up to 17 characters so that the check below can tell a name of 16 from one
            // that is too long.
            while (at < end && at - name <= 16 &&
                   ((*at >= 'a' && *at <= 'z') || (*at >= 'A' && *at <= 'Z') ||
                    (*at >= '0' && *at <= '9')))
                ++at;
            size_t length = size_t(at - name);
            if (length == 0 || length > 16 || at >= end || *at != ';') return false;
            codepoint = QVHtmlEntityCodepoint(reinterpret_cast<const char*>(name), length);
            if (codepoint == 0) return false;
        }
        // The cursor moves only now, past the semicolon. Each refusal above leaves it where it
        // was, and the caller then treats the "&" as text.
        x_at = at + 1;
        r_codepoint = codepoint;
        return true;
    }

    void EntityAt() {
        uint32_t codepoint = 0;
        std::u16string units;
        if (ReadEntity(at_, end_, codepoint)) {
            AppendCodepointUnits(units, codepoint);
        } else {
            // No entity: the "&" itself is text, and stepping over it keeps the main loop moving.
            // What follows it is read as usual.
            units.push_back(u'&');
            ++at_;
        }
        AppendText(units);
    }

    // The one way text gets into pending_, apart from the space that Break adds. Text inside a
    // list but outside any item, such as blanks between "</li>" and "<li>", is dropped.
    void AppendText(const std::u16string& units) {
        if (units.empty() || (!lists_.empty() && !in_item_)) return;
        // Pending text has one style. When the style in force differs, the old text is written out
        // in its own style first and the new style takes over. Tags that change the style and
        // change it back with no text between them cause no split.
        if (!SameStyle(styles_.back().style, pending_style_)) Flush();
        pending_ += units;
    }

    // A new last paragraph of the style, or a plain one.
    void NewParagraph(const QVParagraphAttributeSet* style) {
        // Does nothing once the read has failed, so callers may go on without checking and failed_
        // keeps its value.
        if (!failed_) failed_ = !field_.AppendParagraph(ring_, style);
    }

    // Text onto the last paragraph as a run of the pending style; a line feed or paragraph
    // separator (a reference can name one) starts a paragraph of the last one's attributes.
    void AppendRun(const char16_t* text, size_t length) {
        size_t start = 0;
        // Runs one step past the end so that the last piece is added by the same code. For "a",
        // line feed, "b": at 1 it adds "a" and starts a paragraph, at 3 it adds "b".
        for (size_t i = 0; i <= length && !failed_; ++i) {
            bool split = i < length && (text[i] == u'\n' || text[i] == u'\u2029');
            if (i < length && !split) continue;
            // The ring is circular, so the one before its head is the last. The ring must not be
            // null here; Flush sees to that.
            QVParagraph* last = ring_->Prev();
            // A paragraph has a maximum length, and text beyond the room that is left is not
            // added.
            size_t room = size_t(kQVParagraphMaximumLength - last->GetLength());
            size_t count = std::min(i - start, room);
            if (count != 0)
                failed_ =
                    !field_.AppendRun(*last, pending_style_, text + start, uint32_t(count), true);
            if (split) {
                QVParagraphAttributeSet same;
                // Done before the next paragraph exists, while "last" is still the end of the
                // ring. A paragraph without attributes passes null, so the new one is plain too.
                last->ExportAttributes(same);
                NewParagraph(last->HasAttributes() ? &same : nullptr);
            }
            start = i + 1;
        }
    }

    // Writes the waiting text as a run in pending_style_. A paragraph is started only when there
    // is text for it, so tags with nothing between them leave no empty paragraphs behind.
    void Flush() {
        if (!pending_.empty()) {
            if (paragraph_pending_ || ring_ == nullptr) StartParagraph(nullptr);
            if (!failed_) AppendRun(pending_.data(), pending_.size());
            pending_.clear();
        }
        // Done even when nothing was waiting, so the text that comes next is measured against the
        // style now in force.
        pending_style_ = styles_.back().style;
    }

    // Drops the inline styles above the nearest block entry. A heading's style stays, as does the
    // bottom entry.
    void PopInline() {
        while (styles_.size() > 1 && styles_.back().tag >= kFirstInlineTag)
            styles_.pop_back();
    }

    // Ends the current paragraph. When none has been started and no text waits, it does nothing:
    // "</p><p>" makes no empty paragraph, and in "<b><p>text" the bold that was opened early still
    // reaches the text.
    void FlushAndPop() {
        if (!paragraph_pending_ || !pending_.empty()) {
            Flush();
            PopInline();
            paragraph_pending_ = true;
        }
    }

    // Starts a paragraph with the attributes given, and adds those of the innermost list. "given"
    // may be null, which means no attributes of its own.
    void StartParagraph(const QVParagraphAttributeSet* given) {
        QVParagraphAttributeSet style;
        if (given != nullptr) style = *given;
        if (!lists_.empty()) {
            ListEntry& list = lists_.back();
            // The first paragraph of an item carries the list's style; further ones are skip
            // paragraphs, which belong to the item without a marker of their own.
            uint32_t list_style =
                in_item_ && item_paragraphs_ > 0 ? uint32_t(kQVListStyleSkip) : list.style;
            style.present[0] |= kQVParagraphSetListStyle;
            // Keeps the alignment in the low two bits and puts in the list style from bit 2 and
            // the depth less one from bit 6. An outermost list has size 1 and so stores 0.
            style.packed =
                (style.packed & 0x3) | list_style << 2 | uint32_t(lists_.size() - 1) << 6;
            // An item's own value goes before the list's start, and 0 stands for neither. The
            // result is held to 1 to 65535 to fit the stored index.
            int64_t index = item_value_ != 0 ? item_value_ : list.start;
            if (index != 0) {
                style.present[2] |= kQVParagraphSetListIndex;
                style.list_index = uint16_t(std::clamp<int64_t>(index, 1, UINT16_MAX));
            }
            // The start counts once. Leaving it would give the same number to the items that
            // follow.
            list.start = 0;
            ++item_paragraphs_;
        }
        // With nothing set, null is passed, so the paragraph has no attributes at all. Hidden is
        // tested apart because it has no presence bit.
        bool any = style.present[0] != 0 || style.present[1] != 0 || style.present[2] != 0 ||
                   (style.switches & kQVParagraphSwitchHidden) != 0;
        NewParagraph(any ? &style : nullptr);
        paragraph_pending_ = false;
    }

    // Handles a raw line break in the source. Inside "pre" it starts a new paragraph; elsewhere a
    // row of breaks becomes one space, and none when no text is waiting before it.
    void Break() {
        if (pre_) {
            // CR LF counts as one break. In "pre" each break is taken singly, so blank lines are
            // kept as empty paragraphs.
            if (*at_ == '\r' && at_ + 1 < end_ && at_[1] == '\n') ++at_;
            ++at_;
        } else {
            while (at_ < end_ && (*at_ == '\r' || *at_ == '\n'))
                ++at_;
        }
        // Breaks next to markup lay out the source and are no content: one after an opening tag,
        // before a closing tag or at the end of the input is dropped.
        bool closing_next = end_ - at_ >= 2 && at_[0] == '<' && at_[1] == '/';
        if (after_open_tag_ || closing_next || at_ == end_) return;
        if (pre_) {
            Flush();
            // A line break in "pre" goes back to the plain style at the bottom. pending_style_
            // follows, so it matches the stack again.
            styles_.resize(1);
            pending_style_ = styles_.back().style;
            paragraph_pending_ = true;
            // Started at once and not left to the next text, which is what keeps a blank line as a
            // paragraph.
            StartParagraph(nullptr);
        } else if (!pending_.empty()) {
            pending_ += u' ';
        }
    }

    // Parses the tag at the cursor; false when it does not end before the input does.
    bool ReadTag(bool& r_closing, int& r_tag, Attributes& r_attributes) {
        const uint8_t* at = at_ + 1;
        r_closing = at < end_ && *at == '/';
        if (r_closing) ++at;
        const uint8_t* name = at;
        while (at < end_ && !IsTagSpace(*at) && *at != '>')
            ++at;
        size_t name_length = size_t(at - name);
        // Stays -1 for an unknown name. The attributes are read all the same, as that is the way
        // to find where the tag ends.
        r_tag = -1;
        for (const auto& tag : kTags)
            if (CaselessEqual(name, name_length, tag.name)) r_tag = tag.id;
        for (;;) {
            while (at < end_ && IsTagSpace(*at))
                ++at;
            if (at >= end_) return false;
            if (*at == '>') {
                at_ = at + 1;
                return true;
            }
            if (*at == '/' && at + 1 < end_ && at[1] == '>') {
                at_ = at + 2;
                return true;
            }
            const uint8_t* attribute = at;
            while (at < end_ && !IsTagSpace(*at) && *at != '=' && *at != '>')
                ++at;
            size_t attribute_length = size_t(at - attribute);
            // Without this step the cursor would stand still on the "=" and the loop would not
            // end.
            if (attribute_length == 0 && at < end_ && *at == '=') ++at;  // a stray "="
            while (at < end_ && IsTagSpace(*at))
                ++at;
            std::optional<std::u16string> value;
            if (at < end_ && *at == '=' && attribute_length != 0) {
                ++at;
                while (at < end_ && IsTagSpace(*at))
                    ++at;
                const uint8_t* from = at;
                const uint8_t* to = at;
                // Inside quotes a ">" is part of the value and does not end the tag; either kind
                // of quote closes only with its own kind. A quote that never closes means that the
                // tag has no end.
                if (at < end_ && (*at == '"' || *at == '\'')) {
                    uint8_t quote = *at++;
                    from = at;
                    while (at < end_ && *at != quote)
                        ++at;
                    if (at >= end_) return false;
                    to = at++;
                } else {
                    while (at < end_ && !IsTagSpace(*at) && *at != '>')
                        ++at;
                    to = at;
                }
                value = DecodeValue(from, to);
            }
            // Unknown attributes match nothing and are dropped. When one is written twice, the
            // last value stands.
            for (int id = 0; id < kAttrCount; ++id) {
                if (!CaselessEqual(attribute, attribute_length, kAttributeNames[id])) continue;
                r_attributes.values[id] = value ? *value : std::u16string();
                if (id == kAttrHref || id == kAttrName) r_attributes.last_link = id;
            }
        }
    }

    // Entities decoded, the rest as the text around it is (UTF-8 in UTF-8 mode).
    std::u16string DecodeValue(const uint8_t* from, const uint8_t* to) const {
        std::u16string units;
        while (from < to) {
            uint32_t codepoint = 0;
            // The end passed is the end of the value, so an entity can't take characters from
            // beyond the closing quote.
            if (*from == '&' && ReadEntity(from, to, codepoint)) {
                AppendCodepointUnits(units, codepoint);
                continue;
            }
            // Takes one byte before looking for the next "&", so an "&" that begins no entity is
            // read as itself and the loop moves on.
            const uint8_t* run = from++;
            while (from < to && *from != '&')
                ++from;
            Decode(run, size_t(from - run), units);
        }
        return units;
    }

    void TagAt() {
        bool closing = false;
        int tag = -1;
        Attributes attributes;
        const uint8_t* start = at_;
        if (!ReadTag(closing, tag, attributes)) {
            // A tag that never ends is no tag: its "<" and what follows stay text.
            at_ = start + 1;
            AppendText(u"<");
            after_open_tag_ = false;
            return;
        }
        // Unknown tags are passed over without a trace: no style, no paragraph, and
        // after_open_tag_ stays as it was.
        if (tag < 0) return;
        after_open_tag_ = !closing;
        if (closing)
            CloseTag(tag);
        else
            OpenTag(tag, attributes);
    }

    void PushStyle(int tag, const QVCharacterAttributeSet& style) {
        if (styles_.size() < kMaximumStyleDepth) styles_.push_back({tag, style});
    }

    // Pops entries down to the innermost one of the tag; inline_only stops at a block entry.
    void PopTo(int tag, bool inline_only) {
        // Searches from the top and stops before the bottom entry. Entries above the match go with
        // it, so in "<b>x<i>y</b>z" the z is neither bold nor italic. Without a match nothing is
        // dropped.
        for (size_t i = styles_.size(); i-- > 1;) {
            // Keeps an inline closing tag inside its block: a "</b>" within a heading does not end
            // a bold that was opened before the heading.
            if (inline_only && styles_[i].tag < kFirstInlineTag) return;
            if (styles_[i].tag == tag) {
                styles_.resize(i);
                return;
            }
        }
    }

    // The style word changed by a tag, from the plain word when the style has none yet.
    static void ChangeWord(QVCharacterAttributeSet& x_style, uint16_t keep, uint16_t add) {
        // First masks with keep, then adds. Bold on a plain word: 0x55 & 0xFFF0 | 7 = 0x57, so the
        // weight changes and the width stays.
        uint16_t word = (x_style.present & kQVCharacterAttributeTextStyle) != 0
                            ? x_style.text_style
                            : uint16_t(kStylePlain);
        x_style.present |= kQVCharacterAttributeTextStyle;
        x_style.text_style = uint16_t((word & keep) | add);
    }

    void OpenTag(int tag, const Attributes& attributes) {
        const auto& values = attributes.values;
        // Starts from a copy of the style in force, so nested tags add up, and the new entry is
        // complete on its own.
        QVCharacterAttributeSet style = styles_.back().style;
        switch (tag) {
            case kTagP: {
                // Must come before the new paragraph starts, so that text still waiting ends up in
                // the old one.
                FlushAndPop();
                // A paragraph inside a list but outside an item is not started, in keeping with
                // AppendText, which drops the text there.
                if (!lists_.empty() && !in_item_) break;
                QVParagraphAttributeSet paragraph;
                ParagraphAttributes(attributes, paragraph);
                StartParagraph(&paragraph);
                break;
            }
            // Only notes the item. Its first text or "p" starts the paragraph, and
            // item_paragraphs_ at 0 gives that paragraph the list's marker.
            case kTagLi:
                FlushAndPop();
                in_item_ = true;
                item_value_ = values[kAttrValue] ? NumberOf(*values[kAttrValue]) : 0;
                item_paragraphs_ = 0;
                break;
            case kTagBlockquote:
            case kTagDt:
            case kTagDd:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
            case 8: {
                FlushAndPop();
                StartParagraph(nullptr);
                static const uint16_t kSizes[] = {34, 24, 18, 14, 12, 10};
                if (tag >= kTagH1 && tag <= kTagH6) {
                    // Headings set both the word and the size outright: 0x57 is bold, and h5 adds
                    // the italic bit, 0x157. The size goes by the distance from h1, so h3 takes
                    // entry 2, which is 18.
                    style.present |= kQVCharacterAttributeTextStyle | kQVCharacterAttributeTextSize;
                    style.text_style = tag == kTagH5 ? 0x157 : 0x57;
                    style.text_size = kSizes[tag - kTagH1];
                }
                PushStyle(tag, style);
                break;
            }
            case kTagBr:
            case kTagHr: {
                // Writes the text before the break into its own paragraph. The style stack is left
                // alone, so a bold that is open goes on after the break.
                Flush();
                // A plain paragraph that carries on the previous one's attributes, as a skip
                // paragraph inside a list, without its list index.
                QVParagraphAttributeSet next;
                QVParagraph* last = ring_ != nullptr ? ring_->Prev() : nullptr;
                if (last != nullptr && last->HasAttributes()) {
                    last->ExportAttributes(next);
                    if ((next.present[0] & kQVParagraphSetListStyle) != 0)
                        next.packed = (next.packed & ~(0xFu << 2)) | kQVListStyleSkip << 2;
                    next.present[2] &= uint8_t(~kQVParagraphSetListIndex);
                    NewParagraph(&next);
                } else {
                    NewParagraph(nullptr);
                }
                // The paragraph exists already, so text that follows joins it and does not start
                // another.
                paragraph_pending_ = false;
                break;
            }
            case kTagOl:
            case kTagUl: {
                FlushAndPop();
                uint32_t list_style = tag == kTagUl ? kQVListStyleDisc : kQVListStyleDecimal;
                // An unknown type falls back on the default of the tag: disc for "ul", decimal for
                // "ol".
                if (values[kAttrType]) list_style = ListStyleOf(*values[kAttrType], list_style);
                int64_t start = values[kAttrStart] ? NumberOf(*values[kAttrStart]) : 0;
                // Lists past the limit are not taken; their items then count as items of the
                // innermost list that is open.
                if (lists_.size() < kMaximumLists) lists_.push_back({tag, list_style, start});
                // Text is dropped until the first item of the new list begins.
                in_item_ = false;
                break;
            }
            case kTagPre:
                pre_ = true;
                // The entry adds no style of its own. As a block entry it is a floor that closing
                // inline tags do not reach below.
                PushStyle(tag, style);
                break;
            case kTagImg: {
                style.present |= kQVCharacterAttributeImageSource;
                style.image_source =
                    values[kAttrSrc] ? Keep(*values[kAttrSrc]) : QVStringRef(kQVEmptyString);
                // An image has no closing tag, so its entry is pushed for its one piece of text
                // and taken off right after. With the stack full the image is left out, since its
                // text would otherwise come in without the image.
                size_t depth = styles_.size();
                if (depth >= kMaximumStyleDepth) break;
                PushStyle(tag, style);
                // The image needs a character to hang on: the one given in "char", or else a
                // space.
                AppendText(values[kAttrChar] && !values[kAttrChar]->empty() ? *values[kAttrChar]
                                                                            : u" ");
                styles_.resize(depth);
                break;
            }
            case kTagMeta:
                // A "meta" counts only when the caller left the encoding open. It takes effect
                // from the bytes after the tag; text read before it stays as it was decoded.
                if (meta_decides_) {
                    bool found = false;
                    for (int id : {int(kAttrCharset), int(kAttrContent)})
                        found = found || (values[id] && Lower(*values[id]).find(u"utf-8") !=
                                                            std::u16string::npos);
                    utf8_ = found;
                }
                break;
            case kTagA:
                // When both "href" and "name" are given, the later one supplies the text. A name
                // clears the link bit; an href, or neither of the two, sets it, which matches the
                // three forms that the writer produces.
                if (attributes.last_link >= 0) {
                    style.present |= kQVCharacterAttributeLinkText;
                    style.link_text = Keep(*values[attributes.last_link]);
                }
                if (attributes.last_link == kAttrName)
                    ChangeWord(style, uint16_t(~0x4000), 0);
                else
                    ChangeWord(style, 0xFFFF, 0x4000);
                PushStyle(tag, style);
                break;
            case kTagB:
            case kTagStrong:
                // Only the weight: a width set by "condensed" or "expanded" stays.
                ChangeWord(style, 0xFFF0, 0x7);
                PushStyle(tag, style);
                break;
            case kTagI:
            case kTagEm:
                ChangeWord(style, 0xFFFF, 0x100);
                PushStyle(tag, style);
                break;
            case kTagU:
                ChangeWord(style, 0xFFFF, 0x1000);
                PushStyle(tag, style);
                break;
            case kTagStrike:
                ChangeWord(style, 0xFFFF, 0x2000);
                PushStyle(tag, style);
                break;
            case kTagCondensed:
                // Clears the two upper bits of the width and sets the two lower ones, so the width
                // is 3 whatever it was before: 0x77 becomes 0x37.
                ChangeWord(style, 0xFF3F, 0x30);
                PushStyle(tag, style);
                break;
            case kTagExpanded:
                // Clears the top bit of the width and sets the other three, giving 7: 0x37 becomes
                // 0x77. The weight is not touched.
                ChangeWord(style, 0xFF7F, 0x70);
                PushStyle(tag, style);
                break;
            case kTagBox:
                ChangeWord(style, 0xFFFF, 0x400);
                PushStyle(tag, style);
                break;
            case kTagThreeDBox:
                ChangeWord(style, 0xFFFF, 0x800);
                PushStyle(tag, style);
                break;
            case kTagSub:
            case kTagSup: {
                // Without a number, "sub" shifts by 4 and "sup" by -4. A number given is taken
                // with its own sign, whichever of the two tags it stands on.
                int64_t shift =
                    values[kAttrShift] ? NumberOf(*values[kAttrShift]) : (tag == kTagSub ? 4 : -4);
                style.present2 |= kQVCharacterAttributeTextShift;
                style.text_shift = int16_t(std::clamp<int64_t>(shift, INT16_MIN, INT16_MAX));
                PushStyle(tag, style);
                break;
            }
            case kTagSpan:
                if (values[kAttrMetadata]) {
                    style.present |= kQVCharacterAttributeMetadata;
                    style.metadata = Keep(*values[kAttrMetadata]);
                }
                // Pushed even without metadata, so that its closing tag finds this entry and not
                // that of an outer span.
                PushStyle(tag, style);
                break;
            case kTagFont: {
                if (values[kAttrFace]) {
                    style.present |= kQVCharacterAttributeTextFont;
                    style.text_font = KeepName(*values[kAttrFace]);
                }
                // A colour that can't be parsed leaves the surrounding colour in force.
                if (values[kAttrColor])
                    if (auto color = ColorOf(*values[kAttrColor])) {
                        style.present |= kQVCharacterAttributeTextColor;
                        style.text_color = *color;
                    }
                if (values[kAttrBgColor])
                    if (auto color = ColorOf(*values[kAttrBgColor])) {
                        style.present |= kQVCharacterAttributeBackgroundColor;
                        style.background_color = *color;
                    }
                if (values[kAttrSize]) {
                    bool relative = false;
                    int64_t size = NumberOf(*values[kAttrSize], &relative);
                    // A written sign makes the size relative to 4 on the HTML scale: "+1" gives
                    // entry 5, which is 17, and "-2" gives entry 2, which is 10. Without a sign
                    // the number is the size itself.
                    if (relative) {
                        static const uint16_t kHtmlSizes[] = {14, 8, 10, 12, 14, 17, 20, 25};
                        int64_t html = 4 + size;
                        // Below the smallest HTML size is the smallest.
                        size = html < 0 ? 8 : html <= 7 ? kHtmlSizes[html] : html;
                    }
                    // Zero, which is also what text without a number gives, leaves the size as it
                    // is.
                    if (size > 0) {
                        style.present |= kQVCharacterAttributeTextSize;
                        style.text_size = uint16_t(std::min<int64_t>(size, UINT16_MAX));
                    }
                }
                PushStyle(tag, style);
                break;
            }
            default:
                break;
        }
    }

    void CloseTag(int tag) {
        switch (tag) {
            case kTagP:
                FlushAndPop();
                break;
            case kTagLi:
                // Flushes before in_item_ is cleared: text that still waits may start its
                // paragraph here, and StartParagraph needs to know that it is in the item.
                FlushAndPop();
                in_item_ = false;
                break;
            case kTagBlockquote:
            case kTagDt:
            case kTagDd:
            case 3:
            case 4:
            case 5:
            case 6:
            case 7:
            case 8:
                FlushAndPop();
                // Drops the block's entry and whatever lies above it. Unlike an inline closing
                // tag, it may pass other block entries on the way.
                PopTo(tag, false);
                break;
            case kTagOl:
            case kTagUl:
                in_item_ = false;
                // Ends the innermost open list of this tag together with any lists inside it. A
                // closing tag without such a list leaves the stack as it is.
                for (size_t i = lists_.size(); i-- > 0;) {
                    if (lists_[i].tag == tag) {
                        lists_.resize(i);
                        break;
                    }
                }
                break;
            case kTagPre:
                pre_ = false;
                PopInline();
                break;
            default:
                // Image and meta leave no entries on the stack, so their closing tags have nothing
                // to look for.
                if (tag >= kFirstInlineTag && tag != kTagImg && tag != kTagMeta) PopTo(tag, true);
                break;
        }
    }

    // Tries the exact spelling first, because "a" and "A", like "i" and "I", are different styles.
    // The second pass ignores case and so accepts "DISC". Both start at 1, which leaves out the
    // empty name at 0.
    static uint32_t ListStyleOf(const std::u16string& type, uint32_t fallback) {
        for (uint32_t style = 1; style <= 8; ++style) {
            std::u16string name(kListTypeNames[style],
                                kListTypeNames[style] + std::strlen(kListTypeNames[style]));
            if (type == name) return style;
        }
        std::u16string lower = Lower(type);
        for (uint32_t style = 1; style <= 8; ++style) {
            std::u16string name(kListTypeNames[style],
                                kListTypeNames[style] + std::strlen(kListTypeNames[style]));
            if (lower == Lower(name)) return style;
        }
        return fallback;
    }

    // Turns a tag's attributes into a set, marking presence only for values that could be read.
    // Strings and tab arrays in the set are borrowed from the reader, so the paragraph has to be
    // made before the next one's attributes are read.
    void ParagraphAttributes(const Attributes& attributes, QVParagraphAttributeSet& r_style) {
        const auto& values = attributes.values;
        auto set = [&](uint32_t byte, uint8_t bit) { r_style.present[byte] |= bit; };
        if (values[kAttrBgColor])
            if (auto color = ColorOf(*values[kAttrBgColor])) {
                set(1, kQVParagraphSetBackgroundColor);
                r_style.background_color = *color;
            }
        if (values[kAttrBorderColor])
            if (auto color = ColorOf(*values[kAttrBorderColor])) {
                set(1, kQVParagraphSetBorderColor);
                r_style.border_color = *color;
            }
        if (values[kAttrMetadata] && !values[kAttrMetadata]->empty()) {
            set(2, kQVParagraphSetMetadata);
            r_style.metadata = Keep(*values[kAttrMetadata]);
        }
        if (values[kAttrAlign]) {
            // A word that is not in the table leaves the alignment unset.
            for (uint32_t i = 0; i < 4; ++i) {
                if (!SameWord(*values[kAttrAlign], kAlignWords[i])) continue;
                set(0, kQVParagraphSetTextAlign);
                r_style.packed = (r_style.packed & ~0x3u) | i;
            }
        }
        // Numbers that are all stored as shorts, with the byte and bit that mark them. Here the
        // byte is part of the row, because the list indent has its bit in byte 1 and the others in
        // byte 0.
        const struct {
            int id;
            uint32_t byte;
            uint8_t bit;
            int16_t QVParagraphAttributeSet::*slot;
        } shorts[] = {
            {kAttrFirstIndent, 0, kQVParagraphSetFirstIndent,
             &QVParagraphAttributeSet::first_indent},
            {kAttrListIndent, 1, kQVParagraphSetListIndent, &QVParagraphAttributeSet::list_indent},
            {kAttrLeftIndent, 0, kQVParagraphSetLeftIndent, &QVParagraphAttributeSet::left_indent},
            {kAttrRightIndent, 0, kQVParagraphSetRightIndent,
             &QVParagraphAttributeSet::right_indent},
            {kAttrSpaceAbove, 0, kQVParagraphSetSpaceAbove, &QVParagraphAttributeSet::space_above},
            {kAttrSpaceBelow, 0, kQVParagraphSetSpaceBelow, &QVParagraphAttributeSet::space_below},
        };
        for (const auto& number : shorts) {
            if (!values[number.id]) continue;
            set(number.byte, number.bit);
            r_style.*number.slot = ShortOf(*values[number.id]);
        }
        if (values[kAttrBorderWidth]) {
            set(1, kQVParagraphSetBorderWidth);
            r_style.border_width = ByteOf(*values[kAttrBorderWidth]);
        }
        if (values[kAttrPadding]) {
            set(2, kQVParagraphSetPadding);
            r_style.padding = ByteOf(*values[kAttrPadding]);
        }
        if (values[kAttrTabStops]) TabStops(*values[kAttrTabStops], r_style);
        if (values[kAttrTabAlign]) {
            std::vector<uint32_t> alignments;
            for (const std::u16string& item : ItemsOf(*values[kAttrTabAlign])) {
                // Tab stops take the first three words only. An item that is none of them is left
                // out, and the items after it move up.
                for (uint32_t i = 0; i < 3; ++i)
                    if (SameWord(item, kAlignWords[i])) alignments.push_back(i);
            }
            if (!alignments.empty()) {
                // The set gets a pointer into this member and not into the local vector, which is
                // gone when the function returns.
                tab_alignments_ = alignments;
                set(1, kQVParagraphSetTabAlign);
                r_style.tab_alignment_count = uint32_t(tab_alignments_.size());
                r_style.tab_alignments = tab_alignments_.data();
            }
        }
        const struct {
            int on, off;
            uint8_t bit, flag;
        } switches[] = {
            {kAttrHGrid, kAttrNoHGrid, kQVParagraphSetHGrid, kQVParagraphSwitchHGrid},
            {kAttrVGrid, kAttrNoVGrid, kQVParagraphSetVGrid, kQVParagraphSwitchVGrid},
            {kAttrNoWrap, kAttrWrap, kQVParagraphSetDontWrap, kQVParagraphSwitchDontWrap},
        };
        for (const auto& flag : switches) {
            // Either word marks the switch as given, but only the "on" word sets its flag, so
            // "nohgrid" means given and off. When both are written, "on" wins.
            if (!values[flag.on] && !values[flag.off]) continue;
            set(1, flag.bit);
            if (values[flag.on]) r_style.switches |= flag.flag;
        }
        if (values[kAttrHidden]) r_style.switches |= kQVParagraphSwitchHidden;
    }

    // Tab stops in the text form of the chunk property; none unless the whole text parses.
    void TabStops(const std::u16string& text, QVParagraphAttributeSet& x_style) {
        std::vector<uint32_t> numbers;
        for (const std::u16string& item : ItemsOf(text)) {
            // Nine digits at most keep the number below the limit in NumberOf, so what is read is
            // what was written. One empty or bad item refuses the whole list: "10,,20" sets no tab
            // stops.
            if (item.empty() || item.size() > 9 ||
                item.find_first_not_of(u"0123456789") != std::u16string::npos)
                return;
            numbers.push_back(uint32_t(NumberOf(item)));
        }
        QVExecContext context;
        uint16_t* stops = nullptr;
        uint16_t count = 0;
        if (!context.ConvertTabList(numbers.data(), uint32_t(numbers.size()), false, stops, count))
            return;
        // Copied into the member before the converted array is freed; the set points at the copy.
        tab_stops_.assign(stops, stops + count);
        QVMemoryDeallocate(stops);
        x_style.present[0] |= kQVParagraphSetTabStops;
        x_style.tab_count = count;
        x_style.tabs = tab_stops_.data();
    }

    QVField& field_;
    // Always at the next byte to read; end_ is one past the last.
    const uint8_t* at_;
    const uint8_t* end_;
    // How bytes from 0x80 up are decoded. A "meta" tag may change it during the read when
    // meta_decides_ is set.
    bool utf8_;
    bool meta_decides_;
    bool pre_ = false;
    // True while no paragraph is open for text: the next text, or a block tag, starts one. It is
    // true at the beginning, so an opening "p" does not leave an empty paragraph before it.
    bool paragraph_pending_ = true;
    // Tells Break that nothing but line breaks has come since an opening tag.
    bool after_open_tag_ = false;
    // Set by the first thing that fails and never cleared; the main loop and the steps that build
    // paragraphs stop on it.
    bool failed_ = false;
    std::u16string pending_;
    // The style of the text in pending_, which may lag behind the top of styles_ until the next
    // text arrives.
    QVCharacterAttributeSet pending_style_;
    std::vector<StyleEntry> styles_;
    std::vector<ListEntry> lists_;
    bool in_item_ = false;
    // The number given on the item, or 0 for none.
    int64_t item_value_ = 0;
    // Counts the paragraphs started since the item began; from the second on they are skip
    // paragraphs.
    int32_t item_paragraphs_ = 0;
    // Owned by the reader until Run succeeds.
    QVParagraph* ring_ = nullptr;
    std::vector<QVAutoStringRef> kept_strings_;
    std::vector<QVAutoRef<QVNameRef>> kept_names_;
    // The arrays the paragraph being started lends.
    std::vector<uint16_t> tab_stops_;
    std::vector<uint32_t> tab_alignments_;
};

}  // namespace

bool QVHtmlReadParagraphs(QVField& field, const uint8_t* bytes, size_t length, bool utf8,
                          bool meta_decides, QVParagraph*& r_ring) {
    HtmlReader reader(field, bytes, length, utf8, meta_decides);
    return reader.Run(r_ring);
}

// Reads a name, a string or data; null and any other type count as the empty string. The type
// decides the encoding: data and native strings are read as native bytes unless a "meta" says
// UTF-8, and other strings are converted to UTF-8 first.
bool QVHtmlToParagraphs(QVField& field, QVValueRef value, QVParagraph*& r_ring) {
    QVStringRef html = kQVEmptyString;
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeName)
        html = QVNameGetString(static_cast<QVNameRef>(value));
    else if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString)
        html = static_cast<QVStringRef>(value);
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeData) {
        QVDataRef data = static_cast<QVDataRef>(value);
        return QVHtmlReadParagraphs(field, QVDataGetBytePtr(data), QVDataGetLength(data), false,
                                    true, r_ring);
    }
    // A native string is passed on byte by byte without conversion, so a "meta" inside may still
    // declare those bytes to be UTF-8.
    if (QVStringIsNative(html)) {
        uint32_t length = 0;
        char* owned = nullptr;
        const char* chars = QVStringGetNativeCharPtrAndLength(html, length, owned);
        if (chars == nullptr) return false;
        bool read = QVHtmlReadParagraphs(field, reinterpret_cast<const uint8_t*>(chars), length,
                                         false, true, r_ring);
        // The bytes are needed until the read is over, as the reader works straight from them. The
        // result is held in a variable so that the buffer is freed on failure too.
        if (owned != nullptr) QVMemoryDeallocate(owned);
        return read;
    }
    char* bytes = nullptr;
    size_t count = 0;
    // The conversion has fixed the encoding, so "meta" is not allowed to change it: a document
    // that declares another one is still read as the UTF-8 it now is.
    if (!QVStringConvertToUTF8(html, bytes, count)) return false;
    bool read = QVHtmlReadParagraphs(field, reinterpret_cast<const uint8_t*>(bytes), count, true,
                                     false, r_ring);
    QVMemoryDeallocate(bytes);
    return read;
}

// ---- The field's operations -----------------------------------------------------------------

bool QVField::ImportHTMLText(QVStringRef html, QVParagraph*& r_ring) {
    return QVHtmlToParagraphs(*this, html, r_ring);
}
