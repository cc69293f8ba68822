// The RTF form of a field's text: a writer in two passes (the tables, then the document) and a
// tokenizer with a group-state machine that reads RTF back into paragraphs.
#include "engine/text/field_rtf.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/system.h"
#include "engine/platform/text_convert.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/codepage.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// A list style beside the eight drawn ones: the paragraph belongs to a list but shows no label.
// The writer leaves the list descriptor alone for it, and the reader sets it when a label group
// turns out empty.
constexpr uint8_t kListSkip = 9;

// The format must hold exactly one %lld, as value is passed as a long long. The result is cut at
// 255 characters, which the short control words used here stay below.
void AppendFormat(std::string& x_out, const char* format, int64_t value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value));
    x_out += buffer;
}

// What a piece of native text must escape beside the backslash and the braces: a font name its
// ";", which would end its entry in the font table, an instruction's argument its '"'.
enum class Escape { kText, kFontName, kArgument };

// Native bytes: printable ASCII as it is, a vertical tab as a line break, the rest escaped.
void AppendNativeEscaped(std::string& x_out, const char* bytes, size_t length,
                         Escape escape = Escape::kText) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(bytes[i]);
        // The special characters become hexadecimal escapes, so ";" in a font name is written
        // \'3B. The reader marks such a byte as escaped and does not take it for the end of the
        // font entry.
        bool special =
            (escape == Escape::kFontName && c == ';') || (escape == Escape::kArgument && c == '"');
        if (c >= 32 && c <= 126 && c != '\\' && c != '{' && c != '}' && !special) {
            x_out += char(c);
        } else if (c == 11) {
            x_out += "\\line ";
        } else {
            char buffer[8];
            // Two hexadecimal digits are written even for small values, since the reader takes
            // exactly two: byte 9 becomes \'09.
            std::snprintf(buffer, sizeof buffer, "\\'%02X", unsigned(c));
            x_out += buffer;
        }
    }
}

void AppendNativeEscaped(std::string& x_out, const std::string& bytes,
                         Escape escape = Escape::kText) {
    AppendNativeEscaped(x_out, bytes.data(), bytes.size(), escape);
}

// ---- Writer ---------------------------------------------------------------------------------

struct CharacterState {
    uint8_t flags = 0;  // 1 italic, 2 bold, 4 strikeout, 8 underline, 0x10 lowered, 0x20 raised
    // An index into the writer's font table. The initial -1 matches no index StateOf can give, so
    // the first run writes its font.
    int64_t font = -1;
    // In half-points. A text size of 12 gives (12 * 24 + 8) / 16 = 18, and the reader turns that
    // back with (18 * 96 + 72) / 144 = 12.
    int64_t size = 0;
    // An index into the colour table, without the 1 that is added when it is written. Like font,
    // it starts at a value StateOf does not give.
    int64_t color = -1;
    int64_t background = 0;
    std::optional<std::string> link;
    // Tells the two kinds of link apart: set, the link is written as HYPERLINK, otherwise as
    // XJANCHOR.
    bool link_style = false;
    std::optional<std::string> metadata;
};

// A level of open groups, and what its opening wrote, so that closing it writes as much.
struct GroupLevel {
    CharacterState state;
    bool opened_link = false;
    bool opened_metadata = false;
    bool opened_background = false;
};

// The document's level and at most one group each for a link, metadata and a background.
constexpr size_t kMaximumGroupLevels = 4;

// A null string gives an empty result. The buffer has one native byte for each character of the
// string.
std::string NativeOf(QVStringRef string) {
    std::string native(string != nullptr ? QVStringGetLength(string) : 0, '\0');
    if (!native.empty())
        QVStringGetNativeChars(string, QVRange{0, uint32_t(native.size())}, native.data());
    return native;
}

// The styles of a walk's event in the form the passes read: the attributes the sets hold.
QVTextParagraphStyle ParagraphStyleOf(const QVParagraphAttributeSet& set) {
    // The presence bits are spread over several bytes, so each test names its byte as well as its
    // bit.
    auto has = [&](uint32_t byte, uint8_t bit) { return (set.present[byte] & bit) != 0; };
    QVTextParagraphStyle style;
    // Packed holds the alignment in bits 0 and 1, the list style in bits 2 to 5 and the depth less
    // one in bits 6 to 9. Alignment 1, style 4 and depth 2 make 1 + 16 + 64 = 81. ImportEvent
    // packs the same layout.
    if (has(0, kQVParagraphSetTextAlign)) style.text_align = uint8_t(set.packed & 0x3);
    // Style 0 is treated as no list at all, so neither style nor depth is set for it.
    if (has(0, kQVParagraphSetListStyle) && ((set.packed >> 2) & 0xF) != 0) {
        style.list_style = uint8_t((set.packed >> 2) & 0xF);
        style.list_depth = uint8_t(((set.packed >> 6) & 0xF) + 1);
    }
    if (has(0, kQVParagraphSetFirstIndent)) style.first_indent = set.first_indent;
    if (has(1, kQVParagraphSetListIndent)) style.list_indent = set.list_indent;
    if (has(0, kQVParagraphSetLeftIndent)) style.left_indent = set.left_indent;
    if (has(0, kQVParagraphSetRightIndent)) style.right_indent = set.right_indent;
    if (has(0, kQVParagraphSetSpaceAbove)) style.space_above = set.space_above;
    if (has(0, kQVParagraphSetSpaceBelow)) style.space_below = set.space_below;
    // The top byte is masked off so that equal colours compare equal in the colour table, which
    // holds 24-bit values.
    if (has(1, kQVParagraphSetBackgroundColor))
        style.background_color = set.background_color & 0xFFFFFF;
    if (has(1, kQVParagraphSetBorderWidth)) style.border_width = set.border_width;
    if (has(1, kQVParagraphSetBorderColor)) style.border_color = set.border_color & 0xFFFFFF;
    if (has(2, kQVParagraphSetPadding)) style.padding = set.padding;
    if (has(2, kQVParagraphSetListIndex)) style.list_index = set.list_index;
    return style;
}

QVTextRunStyle RunStyleOf(const QVCharacterAttributeSet& set) {
    auto has = [&](uint8_t bit) { return (set.present & bit) != 0; };
    QVTextRunStyle style;
    if (has(kQVCharacterAttributeTextFont) && set.text_font != nullptr)
        style.text_font = NativeOf(QVNameGetString(set.text_font));
    if (has(kQVCharacterAttributeTextSize)) style.text_size = set.text_size;
    if (has(kQVCharacterAttributeTextStyle)) style.text_style = set.text_style;
    if (has(kQVCharacterAttributeTextColor)) style.text_color = set.text_color & 0xFFFFFF;
    if (has(kQVCharacterAttributeBackgroundColor))
        style.background_color = set.background_color & 0xFFFFFF;
    // The text shift has its presence bit in the second byte, unlike the other attributes read
    // here.
    if ((set.present2 & kQVCharacterAttributeTextShift) != 0) style.text_shift = set.text_shift;
    if (has(kQVCharacterAttributeLinkText)) style.link_text = NativeOf(set.link_text);
    if (has(kQVCharacterAttributeImageSource)) style.image_source = NativeOf(set.image_source);
    // Empty metadata counts as absent, so it opens no metadata group.
    if (has(kQVCharacterAttributeMetadata) && set.metadata != nullptr &&
        QVStringGetLength(set.metadata) != 0)
        style.metadata = NativeOf(set.metadata);
    return style;
}

// A pass of the writer over the field's walk.
class WalkPass final : public QVFieldWalkCallback {
public:
    // Turns the walk's events into the calls of a QVFieldTextWalker, so that both writer passes
    // see the text through the same conversion. The walker is borrowed and must outlive this
    // object.
    explicit WalkPass(QVFieldTextWalker& pass) : pass_(pass) {}

    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        switch (event) {
            case kQVWalkEventParagraphBegin:
                return pass_.BeginParagraph(ParagraphStyleOf(record.paragraph_style),
                                            record.has_paragraph_style, record.first_paragraph,
                                            record.last_paragraph, record.list_number);
            case kQVWalkEventParagraphEnd:
                return pass_.EndParagraph(record.last_paragraph);
            case kQVWalkEventNativeText:
            case kQVWalkEventUnicodeText: {
                // One buffer serves all pieces, so the characters handed to Piece hold only until
                // the next text event.
                units_.resize(record.piece_length);
                if (record.piece_length != 0)
                    QVStringGetChars(record.text, QVRange{record.piece_offset, record.piece_length},
                                     units_.data());
                return pass_.Piece(units_.data(), units_.size(), RunStyleOf(record.character_style),
                                   record.has_character_style);
            }
            default:
                return true;
        }
    }

private:
    QVFieldTextWalker& pass_;
    std::u16string units_;
};

class RtfWriter {
public:
    // The field's defaults are read once here. Header later turns them into base_, the format the
    // list labels are written in.
    explicit RtfWriter(QVField& field) : field_(field) { QVFieldTextGetDefaults(field, defaults_); }

    // Runs the same walk twice. The tables must stand before the text that refers to them by
    // index, so the first pass fills fonts, colours and lists and the second writes the document.
    // Tables and output gather in the object and are not cleared, so a writer serves one call.
    [[nodiscard]] bool Write(QVParagraph* paragraphs, int32_t start, int32_t end,
                             std::string& r_out) {
        // Both passes see the effective styles; the second also the list numbers.
        const uint32_t flags = kQVWalkParagraphs | kQVWalkText | kQVWalkParagraphStyle |
                               kQVWalkCharacterStyle | kQVWalkEffective;
        Collector collector(*this);
        WalkPass collecting(collector);
        if (!field_.WalkText(flags, paragraphs, start, end, collecting)) return false;
        // A list that runs to the last paragraph has no later paragraph to close it, so it is
        // added here. Its paragraphs already carry the number it gets now.
        if (descriptor_ != 0) lists_.push_back(descriptor_);
        Emitter emitter(*this);
        WalkPass emitting(emitter);
        if (!field_.WalkText(flags | kQVWalkListNumbers, paragraphs, start, end, emitting))
            return false;
        // The header is normally written by the first paragraph. A walk that gave none still needs
        // it, so that the closing brace below has its partner.
        if (!started_) Header();
        out_ += "\n}";
        r_out = std::move(out_);
        return true;
    }

private:
    static int64_t IndexOf(const std::vector<std::string>& table, const std::string& name) {
        auto found = std::find(table.begin(), table.end(), name);
        return found == table.end() ? -1 : int64_t(found - table.begin());
    }
    static int64_t IndexOf(const std::vector<uint32_t>& table, uint32_t color) {
        auto found = std::find(table.begin(), table.end(), color);
        return found == table.end() ? -1 : int64_t(found - table.begin());
    }
    // Colours keep the order of their first use and appear once. An index handed out in the second
    // pass is valid because nothing is added after the first.
    void AddColor(uint32_t color) {
        if (IndexOf(colors_, color) < 0) colors_.push_back(color);
    }

    // The first pass. It writes no output and just gathers what the header needs: fonts, colours,
    // list descriptors and the list number of each paragraph.
    class Collector : public QVFieldTextWalker {
    public:
        explicit Collector(RtfWriter& writer) : w_(writer) {}
        bool BeginParagraph(const QVTextParagraphStyle& style, bool, bool, bool, int32_t) override {
            // Only a border that is drawn uses its colour (the field gives every paragraph one).
            if (style.border_color && style.border_width.value_or(0) != 0)
                w_.AddColor(*style.border_color);
            if (style.background_color) w_.AddColor(*style.background_color);
            uint8_t s = style.list_style.value_or(0);
            // The level index runs from 0 to 8, as an RTF list has nine levels. Deeper items share
            // the last one.
            int m = std::min(std::max<int>(style.list_depth.value_or(1), 1) - 1, 8);
            if (s == kListSkip) {
            } else if (s == 0) {
                // A paragraph outside a list ends the open one, so a list that resumes after it
                // becomes a new entry.
                if (w_.descriptor_ != 0) w_.lists_.push_back(w_.descriptor_);
                w_.descriptor_ = 0;
            } else {
                // A descriptor packs a list into 32 bits: the number of levels in the low 4, then
                // 3 bits per level with its style less one. Style 1 at depth 1 gives 1. Style 4 at
                // depth 2 after it makes the level count 2 and adds 3 << 7, giving 386.
                uint32_t levels = w_.descriptor_ & 0xF;
                uint32_t shift = 4 + 3 * uint32_t(m);
                uint32_t bits = uint32_t(s - 1) & 7;
                if (levels < uint32_t(m) + 1) {
                    // A level deeper than those seen so far extends the open list. Levels jumped
                    // over keep zero bits, which stand for style 1.
                    w_.descriptor_ = (w_.descriptor_ & ~0xFu) | uint32_t(m + 1);
                    w_.descriptor_ = (w_.descriptor_ & ~(7u << shift)) | bits << shift;
                } else if (((w_.descriptor_ >> shift) & 7) != bits) {
                    // A known level that now wants another style cannot share the list, so the old
                    // one is stored and a new one starts with this level.
                    w_.lists_.push_back(w_.descriptor_);
                    w_.descriptor_ = uint32_t(m + 1) | bits << shift;
                }
            }
            // Numbers count from 1, with 0 for no list. The open list is not yet in lists_, so the
            // number it will have is the present size plus one.
            w_.list_numbers_.push_back(s != 0 ? int64_t(w_.lists_.size()) + 1 : 0);
            return true;
        }
        bool Piece(const char16_t*, size_t, const QVTextRunStyle& style, bool) override {
            // A run without a font is entered under the empty name and one without a colour under
            // 0. StateOf looks up the same substitutes, so the two must stay alike.
            std::string font = style.text_font.value_or(std::string());
            if (IndexOf(w_.fonts_, font) < 0) w_.fonts_.push_back(font);
            w_.AddColor(style.text_color.value_or(0));
            if (style.background_color) w_.AddColor(*style.background_color);
            return true;
        }
        bool EndParagraph(bool) override { return true; }

    private:
        RtfWriter& w_;
    };

    class Emitter : public QVFieldTextWalker {
    public:
        // The second pass. It writes through the writer's own methods and relies on the tables
        // being complete.
        explicit Emitter(RtfWriter& writer) : w_(writer) {}
        bool BeginParagraph(const QVTextParagraphStyle& style, bool, bool first, bool,
                            int32_t number) override {
            if (first) {
                w_.Header();
            } else {
                // \par is written between paragraphs, before each one but the first, so the last
                // paragraph has no break after it.
                w_.out_ += "\\par ";
            }
            // The list numbers were stored one per paragraph in the first pass and are fetched by
            // counting paragraphs here, so both walks must cover the same range.
            w_.ParagraphStart(
                style,
                w_.paragraph_ < w_.list_numbers_.size() ? w_.list_numbers_[w_.paragraph_] : 0,
                number);
            ++w_.paragraph_;
            return true;
        }
        bool Piece(const char16_t* text, size_t length, const QVTextRunStyle& style,
                   bool) override {
            w_.Run(text, length, style);
            return true;
        }
        bool EndParagraph(bool last) override {
            w_.CloseGroups();
            if (!last) w_.out_ += "\n";
            return true;
        }

    private:
        RtfWriter& w_;
    };

    // Turns a run's style into table indexes and flags that can be compared with the state already
    // written. A missing value gets a substitute, so two runs that differ only in leaving it out
    // compare equal.
    CharacterState StateOf(const QVTextRunStyle& style) const {
        CharacterState state;
        // 0x55 is the word of plain text. The bits tested here are those FormatOf sets on reading:
        // 0x100 italic, a low digit of 7 bold, 0x1000 underline, 0x2000 strikeout and 0x4000 link
        // style.
        uint16_t word = style.text_style.value_or(0x55);
        if ((word & 0x300) != 0) state.flags |= 0x1;
        if ((word & 0xF) == 7) state.flags |= 0x2;
        if ((word & 0x2000) != 0) state.flags |= 0x4;
        if ((word & 0x1000) != 0) state.flags |= 0x8;
        // Positive shifts lower the text and negative ones raise it. Just the direction is
        // written, so the reader gives back a fixed distance.
        int32_t shift = style.text_shift.value_or(0);
        if (shift > 0) state.flags |= 0x10;
        if (shift < 0) state.flags |= 0x20;
        state.link_style = (word & 0x4000) != 0;
        state.font = std::max<int64_t>(IndexOf(fonts_, style.text_font.value_or(std::string())), 0);
        // Half-points rounded half up, so that a size read back (rounded too) stays as it was.
        state.size = (int64_t(style.text_size.value_or(0)) * 24 + 8) / 16;
        state.color = std::max<int64_t>(IndexOf(colors_, style.text_color.value_or(0)), 0);
        // Unlike the text colour, a missing background stays -1, meaning none.
        state.background = style.background_color ? IndexOf(colors_, *style.background_color) : -1;
        state.link = style.link_text;
        state.metadata = style.metadata;
        return state;
    }

    // Writes the control words that lead from state a to state b and nothing for what is equal.
    // The caller must then record b as the current state, or the next difference is taken from the
    // wrong place.
    void Changes(const CharacterState& a, const CharacterState& b) {
        auto flag = [&](uint8_t bit, const char* on, const char* off) {
            if ((a.flags & bit) != (b.flags & bit)) out_ += (b.flags & bit) != 0 ? on : off;
        };
        flag(0x1, "\\i ", "\\i0 ");
        flag(0x2, "\\b ", "\\b0 ");
        flag(0x4, "\\strike ", "\\strike0 ");
        flag(0x8, "\\ul ", "\\ul0 ");
        // Lowered and raised are handled together because \sub and \super replace each other and
        // one word, \nosupersub, ends both.
        if ((a.flags & 0x30) != (b.flags & 0x30))
            out_ += (b.flags & 0x10) != 0   ? "\\sub "
                    : (b.flags & 0x20) != 0 ? "\\super "
                                            : "\\nosupersub ";
        if (a.font != b.font) AppendFormat(out_, "\\f%lld ", b.font);
        if (a.size != b.size) AppendFormat(out_, "\\fs%lld ", b.size);
        // One is added because entry 0 of the written colour table is the empty one: index 0 here
        // is \cf1.
        if (a.color != b.color) AppendFormat(out_, "\\cf%lld ", b.color + 1);
        // Nothing is written when the background goes away. That is done by closing the group that
        // was opened for it.
        if (a.background != b.background && b.background != -1) {
            // The background is given in both the \cb and the \chcbpat form, with the same index.
            // The reader here takes either.
            AppendFormat(out_, "\\cb%lld", b.background + 1);
            AppendFormat(out_, "\\chcbpat%lld ", b.background + 1);
        }
    }

    void Header() {
        started_ = true;
        out_ += "{\\rtf1\\ansi ";
        if (!fonts_.empty()) {
            out_ += "{\\fonttbl";
            for (size_t i = 0; i < fonts_.size(); ++i) {
                AppendFormat(out_, "{\\f%lld\\fnil \\fcharset0 ", int64_t(i));
                AppendNativeEscaped(out_, fonts_[i], Escape::kFontName);
                out_ += ";}";
            }
            out_ += "}\n";
        }
        if (!colors_.empty()) {
            // The ";" straight after the table's name makes an entry 0 without a colour, which
            // shifts the collected colours up by one.
            out_ += "{\\colortbl;";
            for (uint32_t color : colors_) {
                AppendFormat(out_, "\\red%lld", (color >> 16) & 0xFF);
                AppendFormat(out_, "\\green%lld", (color >> 8) & 0xFF);
                AppendFormat(out_, "\\blue%lld;", color & 0xFF);
            }
            out_ += "}\n";
        }
        // This must come after the collecting pass, since StateOf looks the default font and
        // colours up in the tables.
        base_ = StateOf(defaults_.block);
        if (lists_.empty()) return;
        static const struct {
            const char* name;
            int codepoint;
        } kBullets[] = {{"disc", 8226}, {"circle", 9702}, {"square", 9642}};
        // Indexed by style less 4. The reader maps the same numbers back, so the two tables belong
        // together: format 4 is style 5 and format 1 is style 8.
        static const int kFormats[] = {0, 4, 3, 2, 1};  // decimal, a, A, i, I
        out_ += "{\\*\\listtable";
        for (size_t i = 0; i < lists_.size(); ++i) {
            out_ += "{\\list\n";
            uint32_t levels = std::clamp<uint32_t>(lists_[i] & 0xF, 1, 9);
            for (uint32_t j = 0; j < levels; ++j) {
                // Undoes the packing of the descriptor: the 3 bits of level j start at bit 4 + 3 *
                // j and hold the style less one.
                uint32_t style = ((lists_[i] >> (4 + 3 * j)) & 7) + 1;
                if (style <= 3) {
                    out_ +=
                        "{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0{\\*"
                        "\\levelmarker \\{";
                    out_ += kBullets[style - 1].name;
                    AppendFormat(out_, "\\}}{\\leveltext\\'01\\u%lld.;}{\\levelnumbers;}",
                                 kBullets[style - 1].codepoint);
                } else {
                    AppendFormat(out_, "{\\listlevel\\levelnfc%lld", kFormats[style - 4]);
                    // A numbered level's text has length 2: a placeholder byte naming the level
                    // itself, then a dot. The second length byte in \levelnumbers gives the
                    // placeholder's position.
                    AppendFormat(out_,
                                 "\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'0%lld."
                                 ";}{\\levelnumbers\\'01;}",
                                 j);
                }
                // No run has been written yet when the header is, so levels_[0] is still the
                // initial state and the default font, size and colour are written where they
                // differ from it.
                Changes(levels_[0].state, base_);
                out_ += "}\n";
            }
            AppendFormat(out_, "\\listid%lld}\n", int64_t(i) + 1);
        }
        out_ += "}\n{\\*\\listoverridetable";
        for (size_t n = 1; n <= lists_.size(); ++n) {
            // Paragraphs name an override, not a list. Each list gets one override with its own
            // number, so \ls2 leads to the list with id 2.
            AppendFormat(out_, "{\\listoverride\\listid%lld", int64_t(n));
            AppendFormat(out_, "\\listoverridecount0\\ls%lld}\n", int64_t(n));
        }
        out_ += "}\n";
    }

    // Starts with \pard, which clears the attributes of the paragraph before. Only values that
    // differ from the cleared state are written after it.
    void ParagraphStart(const QVTextParagraphStyle& style, int64_t list, int32_t number) {
        out_ += "\\pard ";
        if (style.background_color)
            AppendFormat(out_, "\\cbpat%lld ",
                         std::max<int64_t>(IndexOf(colors_, *style.background_color), 0) + 1);
        if (style.border_width.value_or(0) != 0) {
            int64_t color = style.border_color
                                ? std::max<int64_t>(IndexOf(colors_, *style.border_color), 0)
                                : 0;
            // Distances are written in twentieths: a border width of 2 becomes \brdrw40. The
            // reader divides by 20 again.
            AppendFormat(out_, "\\box\\brdrw%lld", int64_t(*style.border_width) * 20);
            AppendFormat(out_, "\\brdrcf%lld", color + 1);
            AppendFormat(out_, "\\brdsp%lld ", int64_t(style.padding.value_or(0)) * 20);
        }
        uint8_t list_style = style.list_style.value_or(0);
        int64_t first = style.first_indent.value_or(0), left = style.left_indent.value_or(0);
        if (list_style != 0 && style.list_indent) {
            // The label hangs by the list indent, and each depth indents by it.
            first = -std::abs(int64_t(*style.list_indent));
            // With a list indent of 20, depth 2 and no left indent, first becomes -20 and left 40,
            // written as \fi-400 and \li800.
            left += int64_t(*style.list_indent) * style.list_depth.value_or(1);
        } else if (list_style != 0) {
            // Without a list indent the first indent is made negative, so the label still hangs to
            // the left of the text.
            first = -std::abs(first);
        }
        int64_t right = style.right_indent.value_or(0);
        if (first != 0) AppendFormat(out_, "\\fi%lld ", first * 20);
        if (left != 0) AppendFormat(out_, "\\li%lld ", left * 20);
        if (right != 0) AppendFormat(out_, "\\ri%lld ", right * 20);
        if (list != 0) {
            int depth = std::max<int>(style.list_depth.value_or(1), 1);
            // The tab stop stands at the width of the hanging part, where the text after the label
            // begins. The level written after it counts from 0 and is held at 8.
            AppendFormat(out_, "\\tx%lld", -first * 20);
            AppendFormat(out_, "\\ls%lld", list);
            AppendFormat(out_, "\\ilvl%lld", std::min(depth - 1, 8));
            // The label is also written as plain text. The reader here does not keep it but looks
            // whether it has any character other than a space.
            out_ += "{\\listtext\\tab";
            Changes(levels_.back().state, base_);
            if (list_style >= 1 && list_style <= 3) {
                static const int kBullets[] = {8226, 9702, 9642};
                AppendFormat(out_, "\\u%lld.\\tab}", kBullets[list_style - 1]);
            } else if (list_style >= 4 && list_style <= 8) {
                out_ += ' ';
                out_ += QVFieldListLabel(list_style, number);
                out_ += "\\tab}";
            } else {
                // The label of a skipped item holds just a tab. On reading, label_empty_ then
                // stays true and the paragraph gets kListSkip back.
                out_ += "\\tab}";
            }
        }
        // Left alignment needs no word, because \pard has already set it.
        uint8_t align = style.text_align.value_or(0);
        if (align == 1) out_ += "\\qc ";
        if (align == 2) out_ += "\\qr ";
        if (style.space_above.value_or(0) != 0)
            AppendFormat(out_, "\\sb%lld ", int64_t(*style.space_above) * 20);
        if (style.space_below.value_or(0) != 0)
            AppendFormat(out_, "\\sa%lld ", int64_t(*style.space_below) * 20);
    }

    // Ends the open groups from the innermost outwards. A link or metadata level closes two
    // braces, the result and the field, and a background one. Level 0, the document's own, stays,
    // and its state is again the current one, just as RTF restores the outer format at a closing
    // brace.
    void CloseGroups() {
        while (levels_.size() > 1) {
            if (levels_.back().opened_metadata) out_ += "}}";
            if (levels_.back().opened_link) out_ += "}}";
            if (levels_.back().opened_background) out_ += "}";
            levels_.pop_back();
        }
    }

    // The new level starts with a copy of the current state, because an RTF group inherits the
    // format around it.
    void PushLevel(bool link, bool metadata, bool background) {
        GroupLevel level = levels_.back();
        level.opened_link = link;
        level.opened_metadata = metadata;
        level.opened_background = background;
        levels_.push_back(level);
    }

    // Writes one piece of text in its format: groups that no longer fit are closed, new ones
    // opened, then the remaining differences are written, and last the characters.
    void Run(const char16_t* text, size_t length, const QVTextRunStyle& style) {
        CharacterState b = StateOf(style);
        // This refers into levels_, and CloseGroups may remove the level it names. The code after
        // that call therefore asks levels_.back() anew.
        const CharacterState& top = levels_.back().state;
        // A change in one of these closes all groups, not just its own. They nest in the fixed
        // order link, metadata, background, so an outer one cannot be ended alone, and the tests
        // below open again what the run still needs.
        if (b.link != top.link || b.link_style != top.link_style || b.metadata != top.metadata ||
            b.background != top.background)
            CloseGroups();
        if (b.link && (b.link != levels_.back().state.link ||
                       b.link_style != levels_.back().state.link_style)) {
            out_ += "{\\field{\\*\\fldinst ";
            out_ += b.link_style ? "HYPERLINK" : "XJANCHOR";
            out_ += " \"";
            AppendNativeEscaped(out_, *b.link, Escape::kArgument);
            out_ += "\"}{\\fldrslt ";
            PushLevel(true, false, false);
        }
        // A metadata group opens inside the link group when a run has both. Since the level copies
        // the link, the state stays true for the text within.
        if (b.metadata && b.metadata != levels_.back().state.metadata) {
            out_ += "{\\field{\\*\\fldinst XJMETADATA \"";
            AppendNativeEscaped(out_, *b.metadata, Escape::kArgument);
            out_ += "\"}{\\fldrslt ";
            PushLevel(false, true, false);
        }
        // The group is what lets the background end, as Changes writes nothing for going back to
        // none.
        if (b.background != levels_.back().state.background && b.background != -1 &&
            levels_.size() < kMaximumGroupLevels) {
            out_ += "{";
            PushLevel(false, false, true);
        }
        Changes(levels_.back().state, b);
        // The level now holds what has been written, so the next run in the same groups is
        // compared with this one.
        levels_.back().state = b;
        // Piece by piece: native bytes where the code page has the characters, else each
        // UTF-16 unit.
        std::string native(length, '\0');
        for (size_t at = 0; at < length;) {
            uint32_t piece = uint32_t(std::min<size_t>(length - at, UINT32_MAX));
            uint32_t consumed = 0, produced = 0;
            QVUnicodeToNativeRun(text + at, piece, native.data(), consumed, produced);
            if (produced != 0) {
                AppendNativeEscaped(out_, native.data(), produced);
            } else {
                // The parameter is a signed 16-bit number.
                for (uint32_t i = 0; i < consumed; ++i)
                    AppendFormat(out_, "\\u%lld?", int64_t(int16_t(text[at + i])));
            }
            // Moves on by at least one unit, so the loop ends even when a call consumes nothing.
            at += std::max<uint32_t>(consumed, 1);
        }
    }

    QVField& field_;
    QVFieldTextDefaults defaults_;
    std::vector<std::string> fonts_;
    std::vector<uint32_t> colors_;
    std::vector<uint32_t> lists_;
    // One entry per paragraph of the first pass, in walk order: the number of its list, or 0.
    std::vector<int64_t> list_numbers_;
    // The list that is still open in the first pass. 0 means none, which no real list can be,
    // since its level count is at least 1.
    uint32_t descriptor_ = 0;
    std::string out_;
    // Begins with the document's level, which is never popped, so back() always has an element.
    std::vector<GroupLevel> levels_ = std::vector<GroupLevel>(1);
    CharacterState base_;
    // Counts the paragraphs of the second pass, as the index into list_numbers_.
    size_t paragraph_ = 0;
    bool started_ = false;
};

}  // namespace

// ---- Reader ---------------------------------------------------------------------------------

namespace {

// The ids are repeated as bare numbers in kWords, so a changed value must be changed there too.
enum Word : int {
    kWordNone = 0,
    kWordBin = 4,
    kWordSkip = 7,
    kWordBreak = 8,
    kWordTab = 9,
    kWordUnicode = 10,
    kWordPar = 11,
    kWordPard = 12,
    kWordUc = 13,
    kWordDeff = 14,
    kWordFontTable = 15,
    kWordFont = 16,
    kWordCharset = 17,
    kWordFontSize = 18,
    kWordCodePageIgnored = 19,
    kWordFontName = 20,
    kWordColorTable = 21,
    kWordRed = 22,
    kWordBlue = 23,
    kWordGreen = 24,
    kWordBold = 25,
    kWordLowered = 26,
    kWordItalic = 27,
    kWordPlain = 28,
    kWordStrike = 29,
    kWordUnderline = 30,
    kWordUnderlineNone = 31,
    kWordRaised = 32,
    kWordNoSuperSub = 33,
    kWordColor = 34,
    kWordBackground = 35,
    kWordAnsi = 36,
    kWordMac = 37,
    kWordPc = 38,
    kWordPca = 39,
    kWordAnsiCodePage = 40,
    kWordCell = 41,
    kWordRow = 42,
    kWordBullet = 43,
    kWordLeftQuote = 44,
    kWordRightQuote = 45,
    kWordLeftDoubleQuote = 46,
    kWordRightDoubleQuote = 47,
    kWordNumbering = 48,
    kWordNumberingLevel = 50,
    kWordNumberingBullet = 51,
    kWordNumberingBody = 52,
    kWordNumberingDecimal = 53,
    kWordNumberingLowerLetter = 54,
    kWordNumberingLowerRoman = 55,
    kWordNumberingUpperLetter = 56,
    kWordNumberingUpperRoman = 57,
    kWordNumberingTextBefore = 58,
    kWordNumberingTextAfter = 59,
    kWordListTable = 60,
    kWordList = 61,
    kWordListId = 62,
    kWordListLevel = 63,
    kWordListText = 64,
    kWordLevelFormat = 65,
    kWordLevelText = 66,
    kWordOverrideTable = 67,
    kWordOverride = 68,
    kWordListOverride = 69,
    kWordListLevelIndex = 70,
    kWordParagraphBackground = 71,
    kWordBorderWidth = 72,
    kWordBorderColor = 73,
    kWordBorderSpacing = 74,
    kWordFirstIndent = 75,
    kWordLeftIndent = 76,
    kWordRightIndent = 77,
    kWordSpaceBefore = 78,
    kWordSpaceAfter = 79,
    kWordAlignLeft = 80,
    kWordAlignCenter = 81,
    kWordAlignRight = 82,
    kWordTabStop = 83,
    kWordField = 84,
    kWordFieldInstruction = 85,
};

// Words with the same effect share an id, such as "up" and "super". The "\n" entry is a backslash
// at the end of a line, which counts as a break, and "*" is the symbol that marks a destination a
// reader may skip.
const struct {
    const char* name;
    int id;
} kWords[] = {
    {"\n", 8},
    {"line", 8},
    {"par", 11},
    {"bin", 4},
    {"tab", 9},
    {"u", 10},
    {"pard", 12},
    {"uc", 13},
    {"*", 7},
    {"header", 7},
    {"stylesheet", 7},
    {"stylesheet", 7},
    {"info", 7},
    {"object", 7},
    {"pict", 7},
    {"pntext", 7},
    {"deff", 14},
    {"fonttbl", 15},
    {"f", 16},
    {"fcharset", 17},
    {"fs", 18},
    {"cpg", 19},
    {"fname", 20},
    {"colortbl", 21},
    {"red", 22},
    {"blue", 23},
    {"green", 24},
    {"b", 25},
    {"dn", 26},
    {"sub", 26},
    {"i", 27},
    {"plain", 28},
    {"strike", 29},
    {"ul", 30},
    {"ulnone", 31},
    {"up", 32},
    {"super", 32},
    {"nosupersub", 33},
    {"cf", 34},
    {"cb", 35},
    {"chcbpat", 35},
    {"highlight", 35},
    {"ansi", 36},
    {"mac", 37},
    {"pc", 38},
    {"pca", 39},
    {"ansicpg", 40},
    {"cell", 41},
    {"row", 42},
    {"bullet", 43},
    {"lquote", 44},
    {"rquote", 45},
    {"ldblquote", 46},
    {"rdblquote", 47},
    {"pn", 48},
    {"pnlvl", 50},
    {"pnlvlblt", 51},
    {"pnlvlbody", 52},
    {"pndec", 53},
    {"pnlcltr", 54},
    {"pnlcrm", 55},
    {"pnucltr", 56},
    {"pnucrm", 57},
    {"pntxtb", 58},
    {"pntxta", 59},
    {"listtable", 60},
    {"list", 61},
    {"listid", 62},
    {"listlevel", 63},
    {"listtext", 64},
    {"levelnfc", 65},
    {"leveltext", 66},
    {"listoverridetable", 67},
    {"listoverride", 68},
    {"ls", 69},
    {"ilvl", 70},
    {"cbpat", 71},
    {"brdrw", 72},
    {"brdrcf", 73},
    {"brdsp", 74},
    {"fi", 75},
    {"li", 76},
    {"ri", 77},
    {"sb", 78},
    {"sa", 79},
    {"ql", 80},
    {"qc", 81},
    {"qr", 82},
    {"tx", 83},
    {"field", 84},
    {"fldinst", 85},
};

// Compares the length before the bytes, so "b" does not match "bullet". Upper and lower case
// differ, and an unknown word gives kWordNone, which the destinations ignore.
int WordId(const char* name, size_t length) {
    for (const auto& word : kWords)
        if (std::strlen(word.name) == length && std::memcmp(word.name, name, length) == 0)
            return word.id;
    return kWordNone;
}

// Where the characters of a group go. The destination is part of GroupState, so it reaches into
// nested groups and ends with the group that set it.
enum Destination : int {
    kDestinationSkipped = 0,
    kDestinationText = 1,
    kDestinationFontTable = 2,
    kDestinationColorTable = 3,
    kDestinationNumbering = 4,
    kDestinationNumberingText = 5,
    kDestinationListTable = 7,
    kDestinationLevelText = 8,
    kDestinationOverrideTable = 9,
    kDestinationListText = 10,
    kDestinationFieldInstruction = 12,
};

// Code pages the reader converts through; below 1024 stands for text without characters.
constexpr int32_t kCodePageNative = 1252;
constexpr int32_t kCodePageMacRoman = 10000;
// Text in this encoding is dropped by AppendBytes, since its bytes stand for signs in a symbol
// font and not for characters.
constexpr int32_t kCodePageSymbol = 6;

constexpr size_t kMaximumWordLength = 32;

// Hostile input could open groups without end: deeper ones stop the read.
constexpr size_t kMaximumGroupDepth = 512;

// All that a closing brace undoes. A group starts as a copy of the one around it and its state is
// thrown away at its end, so a value meant to outlast a group must be passed on in GroupEnd or
// kept in the reader itself.
struct GroupState {
    int destination = kDestinationText;
    // 0 means that no font has set an encoding, and EncodingOf then answers with the document's.
    int32_t encoding = 0;
    int64_t skip_count = 1;
    std::string font;
    // The bits are not in the order of the writer's CharacterState, so the two sets of flags must
    // not be mixed.
    uint8_t flags =
        0;  // 1 italic, 2 bold, 4 underline, 8 raised, 0x10 lowered, 0x20 strike, 0x40 link
    int64_t size = 0;
    // The colour itself, already looked up, with red in the low byte. -1 means none, here and in
    // the other colours of the group.
    int64_t color = -1;
    int64_t background = -1;
    int64_t list_level = 0;
    int64_t list_override = 0;
    uint8_t list_style = 0;
    uint8_t align = 0;
    // From here on distances are kept as they stand in the RTF. They are divided by 20 when the
    // paragraph is sent.
    int64_t border_width = 0;
    int64_t border_spacing = 0;
    int64_t first_indent = 0;
    int64_t left_indent = 0;
    int64_t right_indent = 0;
    int64_t space_before = 0;
    int64_t space_after = 0;
    int64_t paragraph_background = -1;
    int64_t border_color = -1;
    std::optional<std::string> link;
    std::optional<std::string> metadata;
    std::optional<std::string> paragraph_metadata;

    // Compares only what belongs to a paragraph. GroupEnd uses it to see whether closing the group
    // would take attributes away from text that is still buffered.
    bool SameParagraph(const GroupState& other) const {
        return list_style == other.list_style && list_level == other.list_level &&
               list_override == other.list_override && align == other.align &&
               border_width == other.border_width && border_spacing == other.border_spacing &&
               first_indent == other.first_indent && left_indent == other.left_indent &&
               right_indent == other.right_indent && space_before == other.space_before &&
               space_after == other.space_after &&
               paragraph_background == other.paragraph_background &&
               border_color == other.border_color && paragraph_metadata == other.paragraph_metadata;
    }
    // The effect of \pard. The character format is left alone.
    void ResetParagraph() {
        list_style = 0, list_level = 0, list_override = 0, border_width = 0, border_spacing = 0;
        first_indent = left_indent = right_indent = space_before = space_after = 0;
        paragraph_background = border_color = -1;
        align = 0;
    }
};

// The format of a run as the receiver gets it, with the size converted and the flags turned into a
// style word. Two group states that lead to equal values here make one run.
struct RunFormat {
    int64_t color = -1;
    int64_t background = -1;
    std::string font;
    int64_t size = 0;
    uint16_t style = 0x55;
    int16_t shift = 0;
    std::optional<std::string> link;
    std::optional<std::string> metadata;

    bool operator==(const RunFormat& other) const = default;
};

enum TokenKind { kTokenEnd, kTokenGroupStart, kTokenGroupEnd, kTokenBin, kTokenChar, kTokenWord };

struct Token {
    TokenKind kind = kTokenEnd;
    uint8_t byte = 0;
    // Set also for the bytes of \bin. The font table uses it to tell a ";" in a name from the one
    // that ends the entry.
    bool escaped = false;  // a character written as a hexadecimal or symbol escape
    int id = kWordNone;
    bool has_parameter = false;
    int64_t parameter = 0;
};

struct FontEntry {
    int64_t number;
    std::string name;
    int64_t charset;
};

// Gives the code page for a font's \fcharset number. Charset 1 takes the document's encoding, and
// an unknown one gives 0, which EncodingOf also resolves to the document's.
int32_t EncodingOfCharset(int64_t charset, int32_t document) {
    switch (charset) {
        case 0:
            return 1252;
        case 1:
            return document;
        case 2:
            return kCodePageSymbol;
        case 77:
            return kCodePageMacRoman;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        default:
            return 0;
    }
}

class RtfReader {
public:
    // The bytes are not copied, so they must stay in place until Run has returned.
    RtfReader(const uint8_t* bytes, size_t length, QVRtfReceiver& receiver)
        : at_(bytes), end_(bytes + length), receiver_(receiver) {}

    // Closing the outermost group already sends the last text. The flush here serves input that
    // ends with groups still open or with text after them. After an error the buffered text is not
    // sent.
    QVRtfError Run() {
        QVRtfError error = Loop();
        if (error == kQVRtfErrorNone) {
            FlushText(true);
            // A paragraph begun after the last break exists even without text.
            if (paragraph_pending_ && pard_since_break_ && breaks_ > 0) {
                SendParagraph();
                paragraph_pending_ = false;
            }
        }
        return error;
    }

private:
    // Text outside all groups works on outer_, so the callers need no special case for an empty
    // stack. The reference is good until the stack changes.
    GroupState& State() { return groups_.empty() ? outer_ : groups_.back(); }
    int32_t EncodingOf(const GroupState& state) const {
        return state.encoding != 0 ? state.encoding : document_encoding_;
    }

    // ---- Tokens ----
    QVRtfError NextToken(Token& r_token) {
        // Reads one token and moves past it. At the end of the input the answer is no error and a
        // token still at its initial kind, kTokenEnd.
        r_token = Token();
        // Line ends between tokens have no meaning in RTF. Real breaks come as control words.
        while (at_ < end_ && (*at_ == '\r' || *at_ == '\n'))
            ++at_;
        if (at_ >= end_) return kQVRtfErrorNone;
        if (bin_count_ > 0) {
            --bin_count_;
            r_token.kind = kTokenChar;
            r_token.byte = *at_++;
            r_token.escaped = true;
            return kQVRtfErrorNone;
        }
        uint8_t c = *at_++;
        if (c == '{') {
            r_token.kind = kTokenGroupStart;
            return kQVRtfErrorNone;
        }
        if (c == '}') {
            r_token.kind = kTokenGroupEnd;
            return kQVRtfErrorNone;
        }
        if (c != '\\') {
            r_token.kind = kTokenChar;
            r_token.byte = c;
            return kQVRtfErrorNone;
        }
        // A backslash needs a character after it, so one at the very end, or before a zero byte,
        // ends the read with an error.
        if (at_ >= end_ || *at_ == 0) return kQVRtfErrorEndOfInput;
        c = *at_++;
        if (c == '\'') {
            int value = 0;
            for (int i = 0; i < 2; ++i) {
                if (at_ >= end_) return kQVRtfErrorBadHex;
                uint8_t d = *at_++;
                int digit = d >= '0' && d <= '9'   ? d - '0'
                            : d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                   : -1;
                if (digit < 0) return kQVRtfErrorBadHex;
                value = value * 16 + digit;
            }
            r_token.kind = kTokenChar;
            r_token.byte = uint8_t(value);
            r_token.escaped = true;
            return kQVRtfErrorNone;
        }
        if (c == '\\' || c == '{' || c == '}') {
            r_token.kind = kTokenChar;
            r_token.byte = c;
            r_token.escaped = true;
            return kQVRtfErrorNone;
        }
        r_token.kind = kTokenWord;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            // A symbol is a word of one character without a parameter. A carriage return is looked
            // up as a line feed, and a line feed that follows it is skipped by the next call.
            char symbol = c == '\r' ? '\n' : char(c);
            r_token.id = WordId(&symbol, 1);
            return kQVRtfErrorNone;
        }
        // A word of 32 letters is still one; the error comes beyond.
        char name[kMaximumWordLength];
        size_t length = 0;
        name[length++] = char(c);
        while (at_ < end_ && ((*at_ >= 'a' && *at_ <= 'z') || (*at_ >= 'A' && *at_ <= 'Z'))) {
            if (length == kMaximumWordLength) return kQVRtfErrorLongWord;
            name[length++] = char(*at_++);
        }
        if (at_ < end_ && *at_ == 0) return kQVRtfErrorEndOfInput;
        // A minus sign without digits still counts as a parameter, with the value 0.
        if (at_ < end_ && (*at_ == '-' || (*at_ >= '0' && *at_ <= '9'))) {
            bool negative = *at_ == '-';
            size_t count = 0;
            // Nineteen digits fit in 64 unsigned bits; the value is held at the signed limit.
            uint64_t value = 0;
            if (negative) ++at_, ++count;
            while (at_ < end_ && *at_ >= '0' && *at_ <= '9') {
                // The sign is counted too, so a negative number may have 18 digits.
                if (++count > 19) return kQVRtfErrorLongParameter;
                value = value * 10 + uint64_t(*at_++ - '0');
            }
            int64_t held = value > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(value);
            r_token.has_parameter = true;
            r_token.parameter = negative ? -held : held;
        }
        // One space after a word belongs to the word. A second one is text: in "\b  x" the bold
        // text starts with a space.
        if (at_ < end_ && *at_ == ' ') ++at_;
        r_token.id = WordId(name, length);
        return kQVRtfErrorNone;
    }

    QVRtfError Loop() {
        Token token;
        for (;;) {
            if (QVRtfError error = NextToken(token)) return error;
            if (unicode_skip_ > 0) {
                if (token.kind != kTokenGroupStart && token.kind != kTokenGroupEnd &&
                    token.kind != kTokenEnd) {
                    --unicode_skip_;
                    if (token.kind == kTokenWord && token.id == kWordBin && token.has_parameter)
                        JumpBin(token.parameter);
                    continue;
                }
                // The token that ended the skipping is not part of the replacement and is handled
                // below as usual.
                unicode_skip_ = 0;
            }
            switch (token.kind) {
                case kTokenEnd:
                    return kQVRtfErrorNone;
                case kTokenGroupStart:
                    if (groups_.size() >= kMaximumGroupDepth) return kQVRtfErrorGroupDepth;
                    // The new group inherits the whole state, its destination included.
                    groups_.push_back(State());
                    break;
                case kTokenGroupEnd:
                    if (QVRtfError error = GroupEnd()) return error;
                    break;
                default:
                    Handle(token);
                    break;
            }
        }
    }

    // Held to the bytes that are left, so a count larger than the input ends at its end, and a
    // negative one does nothing.
    void JumpBin(int64_t count) {
        size_t left = size_t(end_ - at_);
        at_ += count <= 0 ? 0 : std::min<size_t>(size_t(count), left);
    }

    // Text and paragraph are sent before the group is popped, because SendParagraph reads its
    // attributes from the current group.
    QVRtfError GroupEnd() {
        if (groups_.empty()) return kQVRtfErrorUnbalancedGroup;
        // The state that will be current after the pop.
        const GroupState& under = groups_.size() > 1 ? groups_[groups_.size() - 2] : outer_;
        if (!groups_.back().SameParagraph(under)) FlushText(true);
        if (groups_.size() == 1) {
            // The document ends here: its last paragraph takes the attributes inside it.
            FlushText(true);
            if (paragraph_pending_ && pard_since_break_ && breaks_ > 0) {
                SendParagraph();
                paragraph_pending_ = false;
            }
        }
        GroupState popped = std::move(groups_.back());
        groups_.pop_back();
        GroupState& current = State();
        // What the numbering group found is handed to the group around it, which holds the
        // paragraph's text. Levels count from 1 there and from 0 in list_level.
        if (popped.destination == kDestinationNumbering) {
            current.list_style = numbering_style_;
            current.list_level = numbering_level_ - 1;
        } else if (popped.destination == kDestinationListText && label_empty_) {
            current.list_style = kListSkip;
        } else if (popped.destination == kDestinationFieldInstruction &&
                   current.destination != kDestinationFieldInstruction) {
            // Runs once, when the outermost group with this destination ends, as nested groups
            // inherit it. The link lands in the enclosing field group, and the result group that
            // opens next copies it from there.
            Instruction(current);
        }
        // The state popped back to may have another format. The flag makes the next character
        // compare, so a group that changed nothing does not split a run.
        format_changed_ = true;
        return kQVRtfErrorNone;
    }

    // ---- Destinations ----
    void Handle(const Token& token) {
        // Sends a token to the destination of the current group. \bin comes before the rest
        // because its bytes must not be read as RTF syntax in any destination.
        GroupState& state = State();
        if (token.kind == kTokenWord && token.id == kWordBin) {
            // In skipped text the bytes are jumped over; elsewhere they are characters.
            if (state.destination == kDestinationSkipped)
                JumpBin(token.parameter);
            else
                bin_count_ = token.has_parameter ? std::max<int64_t>(token.parameter, 0) : 0;
            return;
        }
        // A skipped group can still turn into a known one, because these words usually follow \*,
        // which has just set the group to skipped. Other words and all characters are dropped.
        if (state.destination == kDestinationSkipped) {
            if (token.kind != kTokenWord) return;
            // Old-style numbering is ignored once a list table has been seen, since the paragraphs
            // then get their style through the table.
            if (token.id == kWordNumbering && !list_table_read_) {
                state.destination = kDestinationNumbering;
                numbering_style_ = 0;
                numbering_level_ = 1;
            } else if (token.id == kWordListTable) {
                state.destination = kDestinationListTable;
                list_table_read_ = true;
            } else if (token.id == kWordOverrideTable) {
                state.destination = kDestinationOverrideTable;
            } else if (token.id == kWordFieldInstruction) {
                state.destination = kDestinationFieldInstruction;
                instruction_.clear();
            }
            return;
        }
        if (token.kind == kTokenWord) {
            Word(token, state);
            return;
        }
        switch (state.destination) {
            case kDestinationText:
                TextChar(token.byte);
                break;
            case kDestinationFontTable:
                // An entry runs from \f to the first ";" that is not escaped. The bytes between
                // gather as its name.
                if (font_pending_ && token.byte == ';' && !token.escaped) {
                    fonts_.push_back({font_number_, font_name_, font_charset_});
                    font_pending_ = false;
                } else if (font_pending_) {
                    font_name_ += char(token.byte);
                }
                break;
            case kDestinationColorTable:
                if (token.byte == ';') {
                    // An entry with no component given is stored as -1, which is how entry 0 of
                    // the usual table comes to mean no colour.
                    colors_.push_back(color_given_ ? int64_t(color_) : -1);
                    color_given_ = false;
                }
                break;
            case kDestinationNumberingText: {
                uint32_t value = Converted(token.byte, state);
                if (value != 0) numbering_style_ = BulletStyle(value);
                break;
            }
            case kDestinationLevelText: {
                uint32_t value = Converted(token.byte, state);
                // Passes over the ";" that ends the text and over the length and placeholder
                // bytes, which are below 32.
                if (value != ';' && value >= 32) SetLevelStyle(BulletStyle(value));
                break;
            }
            case kDestinationListText:
                // A single character other than a space is enough to make it a real label.
                if (Converted(token.byte, state) != ' ') label_empty_ = false;
                break;
            case kDestinationFieldInstruction:
                // The text is capped at 65536 bytes, and what comes after is dropped.
                if (instruction_.size() < 65536) instruction_ += char(token.byte);
                break;
            default:
                break;
        }
    }

    static uint8_t BulletStyle(uint32_t codepoint) {
        // U+25AA gives style 3, U+25E6 style 2 and any other character style 1, so an unfamiliar
        // bullet still makes a bulleted list.
        return codepoint == 0x25AA ? 3 : codepoint == 0x25E6 ? 2 : 1;
    }

    // The first style a level gets stays. A numbered level has its style from \levelnfc before its
    // text is read, so the "." in that text, which alone would count as a bullet, changes nothing.
    // Levels beyond the ninth are ignored.
    void SetLevelStyle(uint8_t style) {
        if (lists_.empty()) return;
        int64_t level = std::clamp<int64_t>(level_counter_, 1, 9);
        if (level_counter_ > 9) return;
        uint8_t& slot = lists_.back().styles[level - 1];
        if (slot == 0) slot = style;
    }

    // Converts a single byte on its own, for labels where only one character matters. 0 means that
    // it gave no character.
    uint32_t Converted(uint8_t byte, const GroupState& state) const {
        std::u16string units;
        AppendBytes(EncodingOf(state), reinterpret_cast<const char*>(&byte), 1, units);
        return units.empty() ? 0 : units[0];
    }

    static void AppendBytes(int32_t code_page, const char* bytes, size_t count,
                            std::u16string& x_units) {
        // Symbol text vanishes here, so a run in such a font adds nothing to the units.
        if (count == 0 || code_page == kCodePageSymbol) return;
        if (code_page == kCodePageNative) {
            for (size_t i = 0; i < count; ++i)
                x_units += QVNativeCharToUnicode(bytes[i]);
            return;
        }
        if (code_page == kCodePageMacRoman) {
            for (size_t i = 0; i < count; ++i)
                x_units += char16_t(QVUnicodeMapFromMacRomanChar(bytes[i]));
            return;
        }
        // The system converts by encoding identifier (65536 + the code page); a byte never
        // makes more than one UTF-16 unit. Without a system (no engine) the foundation's
        // tables do.
        if (gQVSystem != nullptr && count <= UINT32_MAX / 4) {
            std::u16string converted(count, u'\0');
            // Capacity and written are counted in bytes, two per unit, which is why written is
            // halved below.
            uint32_t capacity = uint32_t(count) * 2, written = 0;
            if (gQVSystem->ConvertToUnicode(65536 + uint32_t(code_page), bytes, uint32_t(count),
                                            converted.data(), capacity, written)) {
                converted.resize(std::min<size_t>(written / 2, count));
                x_units += converted;
                return;
            }
        }
        uint32_t needed = 0;
        // The first call, without a buffer, finds the number of units, and the second fills a
        // buffer of that size. If either fails, the native reading below is used.
        if (count <= UINT32_MAX / 2 &&
            QVCodePageBytesToUnicode(uint32_t(code_page), bytes, uint32_t(count), nullptr, 0,
                                     needed)) {
            std::u16string converted(needed, u'\0');
            uint32_t made = 0;
            if (QVCodePageBytesToUnicode(uint32_t(code_page), bytes, uint32_t(count),
                                         converted.data(), needed, made)) {
                converted.resize(std::min(made, needed));
                x_units += converted;
                return;
            }
        }
        // Without a converter the bytes are read as native ones.
        for (size_t i = 0; i < count; ++i)
            x_units += QVNativeCharToUnicode(bytes[i]);
    }

    // ---- Text ----
    void ConvertBytes() {
        // The bytes are gathered and converted together because a character of a double-byte code
        // page such as 932 may come as two separate \'xx tokens, which mean nothing one by one.
        AppendBytes(bytes_encoding_, bytes_.data(), bytes_.size(), units_);
        bytes_.clear();
    }

    // A format change is acted on only when the next character comes. Several control words in a
    // row then cost one comparison, and changes without text between them leave no empty runs.
    void CheckFormat() {
        if (format_changed_) {
            FlushText(false);
            format_changed_ = false;
        }
    }

    // The tab between cells is held back until more content follows. "a\cell b\cell\row" therefore
    // becomes a, tab, b: the tab owed after the last cell is cancelled by \row.
    void InsertCellSeparator() {
        if (cell_pending_) {
            cell_pending_ = false;
            ConvertBytes();
            units_ += u'\t';
        }
    }

    void TextChar(uint8_t byte) {
        // The owed tab goes in before the format check, so it belongs to the text before it.
        InsertCellSeparator();
        CheckFormat();
        int32_t encoding = EncodingOf(State());
        // Bytes gathered under another encoding must be converted before the encoding changes, or
        // they would be read in the wrong code page.
        if (!bytes_.empty() && encoding != bytes_encoding_) ConvertBytes();
        bytes_encoding_ = encoding;
        bytes_ += char(byte);
    }

    void TextUnit(char16_t unit) {
        InsertCellSeparator();
        CheckFormat();
        // Waiting bytes come before this unit in the text, so they have to be converted first to
        // keep the order.
        ConvertBytes();
        units_ += unit;
    }

    // Ends the current paragraph. If it had text, FlushText has already announced it. If it is
    // still pending it was empty and is sent now, so "a\par\par b" gives an empty paragraph
    // between the two.
    void Break() {
        FlushText(true);
        if (paragraph_pending_) SendParagraph();
        paragraph_pending_ = true;
        pard_since_break_ = false;
        ++breaks_;
    }

    // Translates the group's state for the receiver. The size goes from half-points to pixels: 18
    // gives (18 * 96 + 72) / 144 = 12.
    RunFormat FormatOf(const GroupState& state) const {
        RunFormat format;
        format.color = state.color;
        format.background = state.background;
        format.font = state.font;
        // Half-points to pixels, rounded so that a size written from pixels reads back.
        format.size = (std::clamp<int64_t>(state.size, 0, INT32_MAX) * 96 + 72) / 144;
        uint16_t word = (state.flags & 0x1) != 0 ? 0x155 : 0x55;
        // Bold replaces the low digit 5 of the plain word by 7, so bold italic is 0x157.
        if ((state.flags & 0x2) != 0) word = uint16_t((word & 0xFFF0) | 0x7);
        if ((state.flags & 0x4) != 0) word |= 0x1000;
        if ((state.flags & 0x20) != 0) word |= 0x2000;
        if ((state.flags & 0x40) != 0) word |= 0x4000;
        format.style = word;
        format.shift = (state.flags & 0x8) != 0 ? -4 : (state.flags & 0x10) != 0 ? 4 : 0;
        // An empty link or empty metadata counts as none, so it cannot split a run.
        if (state.link && !state.link->empty()) format.link = state.link;
        if (state.metadata && !state.metadata->empty()) format.metadata = state.metadata;
        return format;
    }

    // The buffered units belong to run_format_, not to the present state. They are sent in that
    // old format when the state now differs, or when forced, and only afterwards is the new format
    // taken over.
    void FlushText(bool forced) {
        ConvertBytes();
        RunFormat format = FormatOf(State());
        bool changed = !(format == run_format_);
        if (!units_.empty() && (changed || forced)) {
            // A paragraph is announced just before its first run, which gives its attributes time
            // to arrive after the break.
            if (paragraph_pending_) {
                SendParagraph();
                paragraph_pending_ = false;
            }
            SendRun();
            units_.clear();
        }
        if (changed) run_format_ = format;
    }

    // The event points into run_format_ and units_, so its strings and text hold only during the
    // call. The receiver must copy what it wants to keep.
    void SendRun() {
        QVRtfRunEvent run;
        run.text_color = run_format_.color;
        run.background_color = run_format_.background;
        run.font_name = run_format_.font.empty() ? nullptr : &run_format_.font;
        // Held at 65535, because the receiver stores the size in 16 bits.
        run.size = uint32_t(std::min<int64_t>(run_format_.size, UINT16_MAX));
        run.style = run_format_.style;
        run.shift = run_format_.shift;
        run.link_text = run_format_.link ? &*run_format_.link : nullptr;
        run.metadata = run_format_.metadata ? &*run_format_.metadata : nullptr;
        run.text = units_.data();
        run.length = units_.size();
        receiver_.OnRtfRun(run);
    }

    void SendParagraph() {
        const GroupState& state = State();
        QVRtfParagraphEvent event;
        event.alignment = state.align;
        uint8_t list_style = 0;
        int64_t depth = 0;
        // With a list table the style is found in steps: \ls names an override, the override a
        // list id, and the list has a style per level. \ls1\ilvl1 leads through override 1 to
        // styles[1], at depth 2. A broken step leaves the paragraph without a list.
        if (list_table_read_ && state.list_style != kListSkip) {
            if (state.list_override != 0) {
                for (const auto& override : overrides_) {
                    if (override.number != state.list_override) continue;
                    for (const auto& list : lists_) {
                        if (list.id != override.list_id) continue;
                        int64_t level = std::clamp<int64_t>(state.list_level + 1, 1, 9);
                        list_style = list.styles[level - 1];
                        depth = list_style != 0 ? level : 0;
                        break;
                    }
                    break;
                }
            }
        } else {
            // Without a list table the style comes from old-style numbering. A paragraph with an
            // empty label also comes here, keeping kListSkip as its style.
            list_style = state.list_style;
            depth = std::clamp<int64_t>(state.list_level + 1, 1, 16);
        }
        if (list_style != 0) {
            event.list_style = list_style;
            event.list_depth = uint32_t(depth);
        }
        // Twentieths back to whole units. The division drops the fraction towards zero, so -400
        // gives -20 and -410 does too.
        event.border_width = state.border_width / 20;
        event.padding = state.border_spacing / 20;
        event.first_indent = state.first_indent / 20;
        event.left_indent = state.left_indent / 20;
        event.right_indent = state.right_indent / 20;
        event.space_above = state.space_before / 20;
        event.space_below = state.space_after / 20;
        event.background_color = state.paragraph_background;
        event.border_color = state.border_color;
        event.metadata = state.paragraph_metadata ? &*state.paragraph_metadata : nullptr;
        receiver_.OnRtfParagraph(event);
    }

    // An index outside the table gives -1, the same as an entry without a colour, so a wrong index
    // cannot read past the table.
    int64_t ColorEntry(int64_t index) const {
        return index >= 0 && index < int64_t(colors_.size()) ? colors_[size_t(index)] : -1;
    }

    // Takes a field instruction apart into a keyword and an argument in quotes. For HYPERLINK
    // "abc" the quotes are at 10 and 14, which leaves 14 - 10 - 1 = 3 characters. Whatever does
    // not fit this form is ignored.
    void Instruction(GroupState& x_state) {
        size_t at = instruction_.find_first_not_of(" \t");
        if (at == std::string::npos) return;
        size_t space = instruction_.find(' ', at);
        std::string keyword =
            instruction_.substr(at, space == std::string::npos ? std::string::npos : space - at);
        for (char& c : keyword)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (space == std::string::npos) return;
        size_t open = instruction_.find_first_not_of(' ', space);
        size_t close = instruction_.rfind('"');
        // Only spaces may stand between keyword and quote. A lone quote is both the first and the
        // last, so close <= open turns it away.
        if (open == std::string::npos || instruction_[open] != '"' || close <= open) return;
        std::string argument = instruction_.substr(open + 1, close - open - 1);
        if (keyword == "HYPERLINK") {
            x_state.link = argument;
            // The link style bit is what tells HYPERLINK from XJANCHOR later on, matching the
            // choice the writer makes from link_style.
            x_state.flags |= 0x40;
        } else if (keyword == "XJANCHOR") {
            x_state.link = argument;
            x_state.flags &= uint8_t(~0x40);
        } else if (keyword == "XJMETADATA") {
            x_state.metadata = argument;
        } else if (keyword == "XJLINEMETADATA") {
            x_state.paragraph_metadata = argument;
        }
    }

    void Word(const Token& token, GroupState& state) {
        int64_t n = token.parameter;
        bool has = token.has_parameter;
        // A switch such as \b is on without a parameter or with one that is not 0, so \b0 turns it
        // off.
        bool on = !has || n != 0;
        auto flag = [&](uint8_t bit, bool set) {
            state.flags = set ? uint8_t(state.flags | bit) : uint8_t(state.flags & ~bit);
            format_changed_ = true;
        };
        auto twips = [&](int64_t& r_value) {
            // A distance without a parameter leaves the old value as it was.
            if (has) r_value = n;
        };
        switch (token.id) {
            case kWordSkip:
                if (state.destination == kDestinationFontTable) {
                    // In the font table \* does not skip at once. The next word decides: \f,
                    // \fcharset and \fname go on being read, and any other word turns the group
                    // into a skipped one.
                    font_star_ = true;
                } else {
                    state.destination = kDestinationSkipped;
                }
                return;
            default:
                break;
        }
        if (font_star_ && state.destination == kDestinationFontTable && token.id != kWordFont &&
            token.id != kWordCharset && token.id != kWordFontName) {
            font_star_ = false;
            state.destination = kDestinationSkipped;
            return;
        }
        if (token.id == kWordFontName) font_star_ = false;
        switch (state.destination) {
            case kDestinationFontTable:
                if (token.id == kWordFont && has) {
                    // Opens a new entry. The charset starts at 0 again, so one left from the
                    // previous font is not carried over.
                    font_pending_ = true;
                    font_number_ = n;
                    font_name_.clear();
                    font_charset_ = 0;
                } else if (token.id == kWordCharset && has) {
                    font_charset_ = n;
                }
                return;
            case kDestinationColorTable:
                if (token.id == kWordRed || token.id == kWordGreen || token.id == kWordBlue) {
                    // Red goes into the low byte, green into the middle and blue above.
                    // PackedColor and ColorOf expect this order.
                    uint32_t shift = token.id == kWordRed ? 0 : token.id == kWordGreen ? 8 : 16;
                    color_ = (color_ & ~(0xFFu << shift)) | (uint32_t(n) & 0xFF) << shift;
                    color_given_ = true;
                }
                return;
            case kDestinationNumbering:
                switch (token.id) {
                    case kWordNumberingLevel:
                        // Numbering levels count from 1. A missing or smaller parameter is read as
                        // 1.
                        numbering_level_ = std::clamp<int64_t>(n, 1, 9);
                        break;
                    case kWordNumberingBullet:
                        numbering_style_ = 1, numbering_level_ = 1;
                        break;
                    case kWordNumberingBody:
                        numbering_style_ = 4, numbering_level_ = 1;
                        break;
                    case kWordNumberingDecimal:
                        numbering_style_ = 4;
                        break;
                    case kWordNumberingLowerLetter:
                        numbering_style_ = 5;
                        break;
                    case kWordNumberingLowerRoman:
                        numbering_style_ = 7;
                        break;
                    case kWordNumberingUpperLetter:
                        numbering_style_ = 6;
                        break;
                    case kWordNumberingUpperRoman:
                        numbering_style_ = 8;
                        break;
                    case kWordNumberingTextBefore:
                        state.destination = kDestinationNumberingText;
                        break;
                    case kWordNumberingTextAfter:
                        state.destination = kDestinationSkipped;
                        break;
                    default:
                        break;
                }
                return;
            case kDestinationListTable:
                switch (token.id) {
                    case kWordList:
                        // The id is -1 until \listid gives it, which usually comes after the
                        // levels. The styles start at 0, meaning not yet known.
                        lists_.push_back({-1, {}});
                        level_counter_ = 0;
                        break;
                    case kWordListId:
                        if (!lists_.empty() && has) lists_.back().id = n;
                        break;
                    case kWordListLevel:
                        // Counts the levels of the current list from 1, in the order they appear,
                        // as \listlevel carries no number.
                        ++level_counter_;
                        break;
                    case kWordLevelFormat: {
                        if (lists_.empty() || level_counter_ > 9 || !has) break;
                        // The inverse of the writer's kFormats. A format that is not listed, such
                        // as 23 for bullets, gives 0 and leaves the level open for the character
                        // in its text to decide.
                        uint8_t style = n == 0 || n == 22 ? 4
                                        : n == 1          ? 8
                                        : n == 2          ? 7
                                        : n == 3          ? 6
                                        : n == 4          ? 5
                                                          : 0;
                        if (style != 0) SetLevelStyle(style);
                        break;
                    }
                    case kWordLevelText:
                        state.destination = kDestinationLevelText;
                        break;
                    default:
                        break;
                }
                return;
            case kDestinationLevelText:
                if (token.id == kWordUnicode && has) {
                    // The cast undoes the signed form of the parameter, so a code above 32767
                    // written as a negative number is recognised.
                    SetLevelStyle(BulletStyle(uint16_t(n)));
                    unicode_skip_ = state.skip_count;
                }
                return;
            case kDestinationOverrideTable:
                if (token.id == kWordOverride) {
                    // Number and list id may come in either order inside the override. Both are -1
                    // until they are given.
                    overrides_.push_back({-1, -1});
                } else if (token.id == kWordListId && !overrides_.empty() && has) {
                    overrides_.back().list_id = n;
                } else if (token.id == kWordListOverride && !overrides_.empty() && has) {
                    overrides_.back().number = n;
                }
                return;
            case kDestinationNumberingText:
                if (token.id == kWordUnicode && has) {
                    if (uint16_t(n) != 0) numbering_style_ = BulletStyle(uint16_t(n));
                    unicode_skip_ = state.skip_count;
                }
                return;
            case kDestinationListText:
                if (token.id == kWordUnicode && has) {
                    // Only a space, code 32, leaves the label empty.
                    if (uint16_t(n) != 32) label_empty_ = false;
                    unicode_skip_ = state.skip_count;
                }
                return;
            case kDestinationFieldInstruction:
                if (token.id == kWordUnicode && has) unicode_skip_ = state.skip_count;
                return;
            default:
                break;
        }
        // The text destination.
        switch (token.id) {
            // \line breaks the paragraph just as \par does, so a line break inside a paragraph
            // comes in as a new paragraph.
            case kWordBreak:
            case kWordPar:
                Break();
                break;
            case kWordTab:
                TextUnit(u'\t');
                break;
            case kWordUnicode:
                if (!has) break;
                // The line and paragraph separators of Unicode are breaks here and not characters.
                // Their replacement is still skipped.
                if (uint16_t(n) == 0x2028 || uint16_t(n) == 0x2029)
                    Break();
                else
                    TextUnit(char16_t(uint16_t(n)));
                unicode_skip_ = state.skip_count;
                break;
            case kWordPard:
                state.ResetParagraph();
                // Remembered so that a paragraph begun with \pard after the last break is sent
                // even when no text follows.
                pard_since_break_ = true;
                break;
            case kWordUc:
                if (has) state.skip_count = std::max<int64_t>(n, 0);
                break;
            case kWordFontTable:
                state.destination = kDestinationFontTable;
                break;
            case kWordFont:
                if (!has) break;
                {
                    // The search does not stop at the first match, so the last entry wins when a
                    // number was defined twice.
                    const FontEntry* entry = nullptr;
                    for (const FontEntry& font : fonts_)
                        if (font.number == n) entry = &font;
                    state.font = entry != nullptr ? entry->name : std::string();
                    // A number that is not in the font table clears the font name and is read as
                    // charset 0, code page 1252.
                    state.encoding = EncodingOfCharset(entry != nullptr ? entry->charset : 0,
                                                       document_encoding_);
                }
                format_changed_ = true;
                break;
            case kWordFontSize:
                if (has) state.size = n, format_changed_ = true;
                break;
            case kWordColorTable:
                state.destination = kDestinationColorTable;
                color_ = 0;
                color_given_ = false;
                break;
            case kWordBold:
                flag(0x2, on);
                break;
            case kWordLowered:
                flag(0x10, on);
                break;
            case kWordItalic:
                flag(0x1, on);
                break;
            case kWordStrike:
                flag(0x20, on);
                break;
            case kWordUnderline:
                flag(0x4, on);
                break;
            case kWordUnderlineNone:
                flag(0x4, false);
                break;
            case kWordRaised:
                flag(0x8, on);
                break;
            case kWordNoSuperSub:
                // 0x18 covers the raised and the lowered bit together.
                flag(0x18, false);
                break;
            case kWordPlain:
                state.font.clear();
                state.flags = 0;
                state.size = 0;
                format_changed_ = true;
                break;
            case kWordColor:
                // The index is resolved at once, so the colour table has to come before the text,
                // as it does in an RTF header.
                if (has) state.color = ColorEntry(n), format_changed_ = true;
                break;
            case kWordBackground:
                if (has) state.background = ColorEntry(n), format_changed_ = true;
                break;
            case kWordAnsi:
                document_encoding_ = 1252;
                break;
            case kWordMac:
                document_encoding_ = kCodePageMacRoman;
                break;
            case kWordPc:
                document_encoding_ = 437;
                break;
            case kWordPca:
                document_encoding_ = 850;
                break;
            case kWordAnsiCodePage:
                // The parameter may have been written as a signed 16-bit number, so -535 is taken
                // as 65001. The result is held between 0 and 65535.
                if (has)
                    document_encoding_ =
                        int32_t(std::clamp<int64_t>(n < 0 ? n + 65536 : n, 0, 65535));
                break;
            case kWordCell:
                InsertCellSeparator();
                CheckFormat();
                // Just notes that a tab is owed. InsertCellSeparator writes it when the row goes
                // on.
                cell_pending_ = true;
                break;
            case kWordRow:
                cell_pending_ = false;
                Break();
                break;
            case kWordBullet:
                ConvertBytes(), units_ += u'\u2022';
                break;
            case kWordLeftQuote:
                ConvertBytes(), units_ += u'\u2018';
                break;
            case kWordRightQuote:
                ConvertBytes(), units_ += u'\u2019';
                break;
            case kWordLeftDoubleQuote:
                ConvertBytes(), units_ += u'\u201C';
                break;
            case kWordRightDoubleQuote:
                ConvertBytes(), units_ += u'\u201D';
                break;
            case kWordListText:
                state.destination = kDestinationListText;
                label_empty_ = true;
                break;
            case kWordListTable:
                state.destination = kDestinationListTable;
                list_table_read_ = true;
                break;
            case kWordOverrideTable:
                state.destination = kDestinationOverrideTable;
                break;
            case kWordFieldInstruction:
                state.destination = kDestinationFieldInstruction;
                instruction_.clear();
                break;
            case kWordListOverride:
                if (has) state.list_override = n;
                break;
            case kWordListLevelIndex:
                // A level outside 0 to 8 is ignored and the one set before stays.
                if (has && n >= 0 && n <= 8) state.list_level = n;
                break;
            case kWordParagraphBackground:
                if (has) state.paragraph_background = ColorEntry(n);
                break;
            case kWordBorderWidth:
                twips(state.border_width);
                break;
            case kWordBorderColor:
                if (has) state.border_color = ColorEntry(n);
                break;
            case kWordBorderSpacing:
                twips(state.border_spacing);
                break;
            case kWordFirstIndent:
                twips(state.first_indent);
                break;
            case kWordLeftIndent:
                twips(state.left_indent);
                break;
            case kWordRightIndent:
                twips(state.right_indent);
                break;
            case kWordSpaceBefore:
                twips(state.space_before);
                break;
            case kWordSpaceAfter:
                twips(state.space_after);
                break;
            case kWordAlignLeft:
                state.align = 0;
                break;
            case kWordAlignCenter:
                state.align = 1;
                break;
            case kWordAlignRight:
                state.align = 2;
                break;
            default:
                break;
        }
    }

    struct ListEntry {
        int64_t id;
        // One style per level, with 0 for a level whose style was not found.
        uint8_t styles[9];
    };
    struct OverrideEntry {
        int64_t number;
        int64_t list_id;
    };

    const uint8_t* at_;
    const uint8_t* end_;
    // The bytes of a \bin that are still to be delivered as characters.
    int64_t bin_count_ = 0;
    int64_t unicode_skip_ = 0;
    int32_t document_encoding_ = kCodePageNative;
    GroupState outer_;
    std::vector<GroupState> groups_;
    // Bytes not yet converted, all in bytes_encoding_. They come after units_ in the text.
    std::string bytes_;
    int32_t bytes_encoding_ = kCodePageNative;
    std::u16string units_;
    std::vector<FontEntry> fonts_;
    std::vector<int64_t> colors_;
    std::vector<ListEntry> lists_;
    std::vector<OverrideEntry> overrides_;
    bool list_table_read_ = false;
    // The level being read in the last entry of lists_, counted from 1, or 0 before its first.
    int64_t level_counter_ = 0;
    bool font_pending_ = false;
    bool font_star_ = false;
    int64_t font_number_ = 0;
    int64_t font_charset_ = 0;
    std::string font_name_;
    uint32_t color_ = 0;
    bool color_given_ = false;
    bool cell_pending_ = false;
    // The format of the text waiting in units_ and bytes_.
    RunFormat run_format_;
    bool format_changed_ = false;
    // True while the current paragraph has not been announced. It starts true because the first
    // paragraph also needs its event before its first run.
    bool paragraph_pending_ = true;
    bool pard_since_break_ = false;
    // The closing paragraph is sent without text only after at least one break, so a document with
    // no text and no breaks gives no paragraph event.
    int64_t breaks_ = 0;
    uint8_t numbering_style_ = 0;
    int64_t numbering_level_ = 1;
    bool label_empty_ = true;
    std::string instruction_;
    QVRtfReceiver& receiver_;
};

}  // namespace

// The receiver is called while the bytes are read, so it may already have had events by the time
// an error is returned.
QVRtfError QVRtfRead(const uint8_t* bytes, size_t length, QVRtfReceiver& receiver) {
    RtfReader reader(bytes, length, receiver);
    return reader.Run();
}

// ---- The import builder ---------------------------------------------------------------------

namespace {

// The reader's colour (red in the low byte) as a run's or paragraph's 0xFFRRGGBB.
uint32_t PackedColor(int64_t color) {
    uint32_t value = uint32_t(color);
    // Swaps red and blue and makes the top byte full: 0x332211 becomes 0xFF112233.
    return 0xFF000000u | (value & 0xFF) << 16 | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

QVColor ColorOf(int64_t color) {
    uint32_t value = uint32_t(color);
    // Multiplying by 257 spreads 8 bits over 16, so that 0 stays 0 and 255 becomes 65535.
    return QVColor{uint16_t((value & 0xFF) * 257), uint16_t(((value >> 8) & 0xFF) * 257),
                   uint16_t(((value >> 16) & 0xFF) * 257)};
}

bool StringOf(const std::string& native, QVAutoStringRef& r_string) {
    return QVStringCreateWithNativeChars(native.data(), native.size(), r_string.Out());
}

// The events of a read into a ring of the field's paragraphs.
class RingReceiver final : public QVRtfReceiver {
public:
    RingReceiver(QVField& field, QVParagraph*& x_ring) : field_(field), ring_(x_ring) {}

    void OnRtfParagraph(const QVRtfParagraphEvent& paragraph) override {
        // After a failure later events are ignored. The read itself runs to its end, and the
        // caller then asks Failed().
        if (!failed_) failed_ = !field_.ImportEvent(ring_, &paragraph, nullptr);
    }
    void OnRtfRun(const QVRtfRunEvent& run) override {
        if (!failed_) failed_ = !field_.ImportEvent(ring_, nullptr, &run);
    }
    bool Failed() const { return failed_; }

private:
    QVField& field_;
    QVParagraph*& ring_;
    bool failed_ = false;
};

}  // namespace

// Takes one event of the reader, with either paragraph or run given. A paragraph event adds a
// paragraph at the end of the ring, and a run is appended to the last one. False means that
// something could not be created, and the ring then holds what was added so far.
bool QVField::ImportEvent(QVParagraph*& x_ring, const QVRtfParagraphEvent* paragraph,
                          const QVRtfRunEvent* run) {
    if (x_ring == nullptr && !AppendParagraph(x_ring, nullptr)) return false;
    QVParagraph* last = x_ring->Prev();
    if (run == nullptr) {
        // The previous paragraph gets no more runs, so its blocks are coalesced now.
        last->CoalesceBlocks();
        QVParagraphAttributeSet set;
        QVAutoStringRef metadata;
        if (paragraph != nullptr) {
            auto short_of = [](int64_t value) {
                // The events carry 64-bit values from the document. They are clamped, not cut, so
                // 40000 becomes 32767 and does not turn negative.
                return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
            };
            auto byte_of = [](int64_t value) {
                return uint8_t(std::clamp<int64_t>(value, 0, UINT8_MAX));
            };
            if (paragraph->alignment != 0) {
                set.present[0] |= kQVParagraphSetTextAlign;
                set.packed |= paragraph->alignment & 0x3;
            }
            if (paragraph->list_style != kQVListStyleNone) {
                set.present[0] |= kQVParagraphSetListStyle;
                uint32_t depth = std::clamp<uint32_t>(paragraph->list_depth, 1, 16);
                // The same layout ParagraphStyleOf unpacks: style from bit 2, depth less one from
                // bit 6. The clamp to 16 makes the depth fit its four bits.
                set.packed |= (paragraph->list_style & 0xF) << 2 | (depth - 1) << 6;
            }
            const struct {
                int64_t value;
                uint8_t bit;
                int16_t QVParagraphAttributeSet::*slot;
            } shorts[] = {
                {paragraph->first_indent, kQVParagraphSetFirstIndent,
                 &QVParagraphAttributeSet::first_indent},
                {paragraph->left_indent, kQVParagraphSetLeftIndent,
                 &QVParagraphAttributeSet::left_indent},
                {paragraph->right_indent, kQVParagraphSetRightIndent,
                 &QVParagraphAttributeSet::right_indent},
                {paragraph->space_above, kQVParagraphSetSpaceAbove,
                 &QVParagraphAttributeSet::space_above},
                {paragraph->space_below, kQVParagraphSetSpaceBelow,
                 &QVParagraphAttributeSet::space_below},
            };
            for (const auto& number : shorts) {
                // Zero is taken as not set, so the paragraph gets no attribute of its own for it.
                if (number.value == 0) continue;
                set.present[0] |= number.bit;
                set.*number.slot = short_of(number.value);
            }
            if (paragraph->border_width != 0) {
                set.present[1] |= kQVParagraphSetBorderWidth;
                set.border_width = byte_of(paragraph->border_width);
            }
            if (paragraph->padding != 0) {
                set.present[2] |= kQVParagraphSetPadding;
                set.padding = byte_of(paragraph->padding);
            }
            if (paragraph->background_color != -1) {
                set.present[1] |= kQVParagraphSetBackgroundColor;
                set.background_color = PackedColor(paragraph->background_color);
            }
            if (paragraph->border_color != -1) {
                set.present[1] |= kQVParagraphSetBorderColor;
                set.border_color = PackedColor(paragraph->border_color);
            }
            if (paragraph->metadata != nullptr && !paragraph->metadata->empty()) {
                if (!StringOf(*paragraph->metadata, metadata)) return false;
                set.present[2] |= kQVParagraphSetMetadata;
                set.metadata = metadata;
            }
        }
        // Without a single attribute null is passed, and the paragraph is made without a set.
        bool any = set.present[0] != 0 || set.present[1] != 0 || set.present[2] != 0;
        return AppendParagraph(x_ring, any ? &set : nullptr);
    }
    // A line feed or paragraph separator in the text (an escape can name one) ends the
    // paragraph, as everywhere in a field's text, and the next one goes on in its attributes.
    size_t start = 0;
    // The loop goes one step past the end so that the last piece is added too. For "ab", line
    // feed, "cd" the pieces are 0 to 2 and 3 to 5.
    for (size_t i = 0; i <= run->length; ++i) {
        bool split = i < run->length && (run->text[i] == u'\n' || run->text[i] == u'\u2029');
        if (i < run->length && !split) continue;
        if (!ImportRunPiece(*x_ring->Prev(), *run, start, i - start)) return false;
        if (split) {
            QVParagraph* before = x_ring->Prev();
            QVParagraphAttributeSet same;
            // The attributes are taken from the finished paragraph before the next one is added,
            // so that both halves of the split look alike.
            before->ExportAttributes(same);
            before->CoalesceBlocks();
            if (!AppendParagraph(x_ring, before->HasAttributes() ? &same : nullptr)) return false;
        }
        start = i + 1;
    }
    return true;
}

bool QVField::ImportRunPiece(QVParagraph& x_paragraph, const QVRtfRunEvent& run, size_t start,
                             size_t length) {
    // Past the longest text a paragraph holds, further text is dropped.
    length = std::min(length, size_t(kQVParagraphMaximumLength - x_paragraph.GetLength()));
    // An empty piece, as between two line feeds, or one for which there is no room left, is a
    // success that adds nothing.
    if (length == 0) return true;
    QVAutoStringRef text;
    if (!QVStringCreateWithChars(run.text + start, length, text.Out())) return false;
    // The attributes below are set on the block this returns, so they apply to the new text and
    // leave earlier runs alone.
    QVBlock* block = x_paragraph.AppendText(text);
    if (block == nullptr) return false;
    QVExecContext context;
    // -1 means that the document gave no colour, so the block gets none of its own.
    if (run.text_color != -1) {
        QVColor color = ColorOf(run.text_color);
        if (!block->SetTextColor(&color)) return false;
    }
    if (run.background_color != -1) {
        QVColor color = ColorOf(run.background_color);
        if (!block->SetBackgroundColor(&color)) return false;
    }
    if (run.shift != 0 && !block->SetTextShiftAttribute(context, run.shift)) return false;
    // The one reference serves the link first and the metadata after it.
    QVAutoStringRef string;
    if (run.link_text != nullptr &&
        (!StringOf(*run.link_text, string) || !block->SetLinkText(string)))
        return false;
    if (run.metadata != nullptr &&
        (!StringOf(*run.metadata, string) || !block->SetMetadata(string)))
        return false;
    QVAutoRef<QVNameRef> name;
    if (run.font_name != nullptr &&
        !QVNameCreateWithNativeChars(run.font_name->data(), run.font_name->size(), name.Out()))
        return false;
    // Called without a condition: a run that names no font passes a null name.
    if (!block->SetTextFont(name.Get())) return false;
    if (run.size != 0 && !block->SetTextSize(uint16_t(run.size))) return false;
    return run.style == 0 || block->SetTextStyle(run.style, true);
}

bool QVField::ParagraphsFromRTFBytes(const uint8_t* bytes, size_t length, QVParagraph*& r_ring,
                                     QVRtfError* r_error) {
    // The reader starts every paragraph with an event: a first paragraph holds what came
    // before the first, and goes when another came.
    QVParagraph* ring = nullptr;
    // Captures ring by reference, so each early return below deletes the paragraphs gathered up to
    // that point. Dismiss comes just before the ring is handed to the caller, who owns it from
    // then on.
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    if (!AppendParagraph(ring, nullptr)) return false;
    RingReceiver receiver(*this, ring);
    QVRtfError error = QVRtfRead(bytes, length, receiver);
    // The error is reported even when false is returned.
    if (r_error != nullptr) *r_error = error;
    // Only a lack of memory or a failed event makes the import fail. After a syntax error the
    // paragraphs read before it are kept, and r_error tells the caller why the text ends early.
    if (receiver.Failed() || error == kQVRtfErrorMemory) return false;
    // A ring of more than one paragraph means that an event came, so the empty one made at the
    // start goes. A document without events keeps it, and the result is never an empty ring.
    if (ring->Next() != ring) delete QVRingListRemove(ring, ring);
    (void)QVRingListEach(ring, [](QVParagraph* paragraph) {
        paragraph->CoalesceBlocks();
        return true;
    });
    free_ring.Dismiss();
    r_ring = ring;
    return true;
}

bool QVField::ParagraphsFromRTF(QVStringRef rtf, QVParagraph*& r_ring) {
    if (rtf == nullptr) rtf = kQVEmptyString;
    uint32_t length = 0;
    // Set when the characters had to be put in a buffer made for this call. The reader works
    // directly on those bytes, so the buffer is freed only after the read.
    char* owned = nullptr;
    const char* chars = QVStringGetNativeCharPtrAndLength(rtf, length, owned);
    if (chars == nullptr) return false;
    bool read =
        ParagraphsFromRTFBytes(reinterpret_cast<const uint8_t*>(chars), length, r_ring, nullptr);
    if (owned != nullptr) QVMemoryDeallocate(owned);
    return read;
}

// ---- The field's operations -----------------------------------------------------------------

bool QVField::ExportRtfOf(QVParagraph* paragraphs, int32_t start, int32_t end, QVStringRef& r_rtf) {
    // A fresh writer for each export, because its tables and output are not reset between uses. No
    // string is created when the walk fails.
    RtfWriter writer(*this);
    std::string rtf;
    return writer.Write(paragraphs, start, end, rtf) &&
           QVStringCreateWithNativeChars(rtf.data(), rtf.size(), r_rtf);
}

bool QVField::ExportRtf(uint32_t card_id, int32_t start, int32_t end, QVStringRef& r_rtf) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    // A card without paragraphs for this field gives false, and r_rtf is not touched.
    return ring != nullptr && ExportRtfOf(ring, start, end, r_rtf);
}
