// The field's chunk rows: the text forms, the metrics and the character attributes of any range
// of a card's text (kind 1), and the paragraph attributes of its lines (kind 2).
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/exec/named_color.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/text_style.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/text/field.h"
#include "engine/text/field_property_types.h"
#include "engine/text/field_ranges.h"
#include "engine/text/field_strings.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/value.h"

namespace {

// Ids that the rows of kChunkEntries are listed under. One id can stand in several rows that
// differ by chunk kind, effective form or key: kMetadataProperty and kBackColorProperty have rows
// for characters and for lines, and kTextStyleProperty has four rows for characters. The numbers
// are explicit and do not follow the order of the lines, so a new id needs its own number.
enum : uint32_t {
    kTextProperty = 572,
    kUnicodeTextProperty = 573,
    kHtmlTextProperty = 574,
    kRtfTextProperty = 575,
    kStyledTextProperty = 576,
    kFormattedStyledTextProperty = 577,
    kPlainTextProperty = 578,
    kUnicodePlainTextProperty = 579,
    kFormattedTextProperty = 580,
    kUnicodeFormattedTextProperty = 581,
    kCharIndexProperty = 596,
    kLineIndexProperty = 597,
    kFormattedTopProperty = 560,
    kFormattedLeftProperty = 559,
    kFormattedWidthProperty = 561,
    kFormattedHeightProperty = 562,
    kFormattedRectProperty = 563,
    kLinkTextProperty = 593,
    kImageSourceProperty = 594,
    kMetadataProperty = 595,
    kVisitedProperty = 500,
    kEncodingProperty = 611,
    kFlaggedProperty = 607,
    kFlaggedRangesProperty = 608,
    kForeColorProperty = 239,
    kBackColorProperty = 240,
    kBorderColorProperty = 242,
    kTextFontProperty = 298,
    kTextSizeProperty = 300,
    kTextShiftProperty = 301,
    kTextStyleProperty = 661,
    kListStyleProperty = 598,
    kListDepthProperty = 599,
    kListIndentProperty = 600,
    kListIndexProperty = 601,
    kFirstIndentProperty = 555,
    kLeftIndentProperty = 604,
    kRightIndentProperty = 605,
    kTextAlignProperty = 297,
    kSpaceAboveProperty = 602,
    kSpaceBelowProperty = 603,
    kTabStopsProperty = 585,
    kTabAlignProperty = 609,
    kBorderWidthProperty = 275,
    kHGridProperty = 589,
    kVGridProperty = 590,
    kDontWrapProperty = 552,
    kPaddingProperty = 606,
    kTabWidthsProperty = 610,
    kHiddenProperty = 272,
    kVisibleProperty = 273,
};

// These two choose the foreground or background branch when GetColor and SetColor are
// instantiated. GetColor also passes the same number to the field's CopyEffectiveColor, so the
// values must agree with the index that call takes.
constexpr uint32_t kForegroundIndex = 0;
constexpr uint32_t kBackgroundIndex = 1;
// The largest position an int32_t holds stands for the end of the text. Resolve cuts larger chunk
// positions down to it, and giving it as both start and finish to ReplaceText appends.
constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// GetListStyle returns the paragraph's style code as a plain number and SetListStyle passes the
// chosen number straight to the paragraph. The numbers here must therefore stay equal to the
// paragraph's own codes: "decimal" is 4 in both directions.
const QVExecEnumEntry kListStyles[] = {{"", 0, 0},
                                       {"disc", 1, 0},
                                       {"circle", 2, 0},
                                       {"square", 3, 0},
                                       {"decimal", 4, 0},
                                       {"lower latin", 5, 0},
                                       {"upper latin", 6, 0},
                                       {"lower roman", 7, 0},
                                       {"upper roman", 8, 0},
                                       {"skip", 9, 0}};
// The count is taken from the array, so a style added to kListStyles needs no second edit here.
const QVExecEnumDescriptor kListStyleType = {"Interface.ListStyle",
                                             uint32_t(std::size(kListStyles)), kListStyles};

// ---- Values the walks compare ----

template <typename T>
void ReleaseNothing(T&) {}
// A QVNamedColor may hold a string reference, so the walks over colours get this as their release
// step. ReleaseNothing serves values that own nothing: numbers, lists, and the names and strings
// that the readers hand out without retaining.
void ReleaseColor(QVNamedColor& x_color) {
    QVNamedColorFree(x_color);
}

// Two colours agree when both are named alike or neither is named and the channels agree; no
// colour (an empty name) agrees only with no colour.
bool SameColor(const QVNamedColor& a, const QVNamedColor& b) {
    // A null name and an empty name mean different things: null is a colour given by its channels,
    // empty is no colour. NoColor() and a black run both have channels 0, 0, 0, yet they must
    // differ, and the name alone tells them apart.
    bool a_none = a.name != nullptr && QVStringIsEmpty(a.name);
    bool b_none = b.name != nullptr && QVStringIsEmpty(b.name);
    if (a_none || b_none) return a_none == b_none;
    // Names are not turned into channels for the comparison. A named and an unnamed colour differ
    // here even if they would look the same, and the range then reads as mixed.
    if ((a.name == nullptr) != (b.name == nullptr)) return false;
    if (a.name != nullptr) return QVStringIsEqualTo(a.name, b.name, kQVStringCompareExact);
    return a.color.red == b.color.red && a.color.green == b.color.green &&
           a.color.blue == b.color.blue;
}

// The empty string is retained, so whoever receives the colour owns a reference. GetColor releases
// it with QVNamedColorFree, while GetParagraphColor hands it to a walk that was given
// ReleaseColor.
QVNamedColor NoColor() {
    return QVNamedColor{QVValueRetain(kQVEmptyString), {0, 0, 0}};
}

// Stored texts are uniqued, so equal texts are one value; none and empty are alike.
bool SameText(QVStringRef a, QVStringRef b) {
    // Null is folded into empty before the identity test. Otherwise a run with no link text beside
    // a run with an empty one would differ by pointer and make the range mixed.
    bool a_empty = a == nullptr || QVStringIsEmpty(a);
    bool b_empty = b == nullptr || QVStringIsEmpty(b);
    if (a_empty || b_empty) return a_empty == b_empty;
    return a == b;
}

// Plain equality for the walks. For a std::optional it keeps absent apart from zero: nullopt
// equals nullopt but not 0, so in the plain form a run without a shift beside a run whose own
// shift is 0 makes the range mixed.
template <typename T>
bool Same(const T& a, const T& b) {
    return a == b;
}

// A list of 16-bit stops or alignment codes as the walks hold them.
struct NumberList {
    // Order and length both count when two paragraphs are compared: {50, 100} differs from {100,
    // 50} and from {50}. A paragraph without own stops gives an empty list in the plain form, so
    // it agrees with one whose own list is empty.
    std::vector<int32_t> items;
    bool operator==(const NumberList& other) const { return items == other.items; }
};

// Copies the numbers into a block from QVMemoryAllocate that the caller then owns. The element
// type follows from the pointer passed in, so one body fills both the int32_t items of GetTabs and
// the codes of GetTabAlign. A false return means that the allocation failed.
template <typename T>
bool CopyToBlock(const std::vector<int32_t>& items, T*& r_block, uint32_t& r_count) {
    // Both outputs are cleared first, so an empty list or a failed allocation leaves a null block
    // with count 0. An empty list counts as success and asks for no memory.
    r_block = nullptr;
    r_count = 0;
    if (items.empty()) return true;
    void* memory = nullptr;
    if (!QVMemoryAllocate(items.size() * sizeof(T), memory)) return false;
    r_block = static_cast<T*>(memory);
    for (size_t i = 0; i < items.size(); ++i)
        r_block[i] = T(items[i]);
    r_count = uint32_t(items.size());
    return true;
}

}  // namespace

// ---- The accessors -------------------------------------------------------------------------

struct QVFieldChunkPropertyAccessor {
    using Mode = QVRangeUpdateMode;

    // The range a chunk target names; characters the chunk added to reach a line beyond the
    // last go onto the end of the card's text first.
    struct Range {
        // Borrowed from the chunk target and not retained, so a Range should not outlive the
        // accessor call that made it. A start at or past the finish is an empty range, which is
        // how SetImageSource tests for one.
        QVField* field = nullptr;
        uint32_t card = 0;
        int32_t start = 0;
        int32_t finish = kWhole;
    };
    // The accessors call this, directly or through a helper, before they touch the field. When it
    // returns false it has already failed the context and the caller just returns. Call it once
    // per access: added is not cleared, so a second call on the same target would append the same
    // characters again.
    static bool Resolve(QVExecContext& context, void* target, Range& r_range) {
        auto* chunk = static_cast<QVChunkTarget*>(target);
        r_range.field = static_cast<QVField*>(chunk->object);
        r_range.card = chunk->part_id;
        if (chunk->added != 0) {
            QVAutoStringRef text;
            if (chunk->text == nullptr || !context.ConvertToString(chunk->text, text.Out())) {
                QVFieldRanges::Fail(context);
                return false;
            }
            // The added characters are the last ones of the chunk's text. With a text of 12
            // characters and added 2, the piece copied starts at 10 and has length 2. Taking the
            // smaller of added and length keeps the unsigned subtraction from wrapping when added
            // is the larger.
            uint32_t length = QVStringGetLength(text);
            uint32_t added = std::min(chunk->added, length);
            // This must come before the range is used, because start and finish may name positions
            // inside the added characters, which the field does not hold until the tail is
            // appended.
            QVAutoRef<QVStringRef> tail;
            if (!QVStringCopySubstring(text, QVRange{length - added, added}, tail.Out()) ||
                !r_range.field->ReplaceText(chunk->part_id, kWhole, kWhole, tail, 0)) {
                QVFieldRanges::Fail(context);
                return false;
            }
        }
        // The target's positions are unsigned and the field's are signed. Cutting them down before
        // the cast matters: 4294967295 cast directly would turn into -1, while here it becomes
        // 2147483647, which is kWhole.
        r_range.start = int32_t(std::min<uint32_t>(chunk->start, uint32_t(kWhole)));
        r_range.finish = int32_t(std::min<uint32_t>(chunk->finish, uint32_t(kWhole)));
        return true;
    }
    // The key may be null. KeyCode and SetStyleCode both test for that and use the empty string
    // instead.
    static QVNameRef KeyOf(void* target) { return static_cast<QVChunkTarget*>(target)->key; }

    // ---- Reading and writing runs ----
    template <typename T, typename Read, typename Compare, typename Release>
    static bool Runs(QVExecContext& context, const Range& range, bool skip_empty, Read read,
                     Compare same, Release release, bool& r_mixed, T& r_value) {
        // A true return can still come with r_mixed set, so getters look at both before they use
        // r_value. The type T is taken from r_value, and the reader, comparer and releaser must
        // all work on that same type.
        return QVFieldRanges::ReadRuns(context, *range.field, range.card, range.start, range.finish,
                                       skip_empty, read, same, release, r_mixed, r_value);
    }
    // For run setters that need nothing from the range after the write. The mode belongs to the
    // attribute and is passed on unchanged: font, size and shift use kFull, while style, link
    // text, metadata and the two switches use kLocal. The walk's result is dropped because
    // property setters return nothing.
    template <typename Setter>
    static void WriteRuns(QVExecContext& context, void* target, Mode mode, Setter setter) {
        Range range;
        if (!Resolve(context, target, range)) return;
        (void)QVFieldRanges::WriteRuns(context, *range.field, range.card, range.start, range.finish,
                                       mode, setter);
    }

    // textFont: the own font by identity; the effective form falls back on the field's.
    template <bool kEffective>
    static void GetTextFont(QVExecContext& context, void* target, bool& r_mixed,
                            QVStringRef*& x_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The name is compared by identity and is not retained during the walk, hence
        // ReleaseNothing. A reference is taken for the string that is finally returned.
        QVNameRef font = nullptr;
        auto read = [](const QVBlock& run, QVNameRef& r_font) {
            if (!run.GetTextFont(r_font)) r_font = nullptr;
        };
        if (!Runs(context, range, true, read, Same<QVNameRef>, ReleaseNothing<QVNameRef>, r_mixed,
                  font) ||
            r_mixed)
            return;
        // The field's font comes in after the walk, not inside the reader, so own fonts are
        // compared even in the effective form. A run without a font beside a run whose own font
        // happens to be the field's still reads as mixed.
        if (font == nullptr && kEffective) {
            // The field call fills font, size and style together, so size and style are here just
            // to receive values that this getter ignores.
            uint16_t size = 0, style = 0;
            (void)range.field->GetEffectiveTextAttributes(font, size, style);
        }
        // Setting the pointer to null reports that there is no value. Otherwise the value is
        // written through the pointer, which must therefore point at storage on entry. The other
        // optional getters follow the same convention.
        if (font == nullptr) {
            x_value = nullptr;
            return;
        }
        *x_value = QVValueRetain(QVNameGetString(font));
    }
    static void SetTextFont(QVExecContext& context, void* target, QVStringRef value) {
        WriteRuns(context, target, Mode::kFull,
                  [&](QVBlock& run) { return run.SetTextFontAttribute(context, value); });
    }

    // textSize: own sizes compared as present or not in both forms.
    static bool ReadSize(QVExecContext& context, void* target, bool& r_mixed, Range& r_range,
                         std::optional<uint16_t>& r_size) {
        if (!Resolve(context, target, r_range)) return false;
        // The reader assigns only when the run has its own size and otherwise leaves the optional
        // alone, so it relies on being handed an empty one.
        auto read = [](const QVBlock& run, std::optional<uint16_t>& r_value) {
            uint16_t size;
            if (run.GetTextSize(size)) r_value = size;
        };
        // The resolved range goes back to the caller along with the size, because
        // GetEffectiveTextSize needs the field after the walk and must not resolve the target a
        // second time.
        return Runs(context, r_range, true, read, Same<std::optional<uint16_t>>,
                    ReleaseNothing<std::optional<uint16_t>>, r_mixed, r_size);
    }
    static void GetTextSize(QVExecContext& context, void* target, bool& r_mixed,
                            uint16_t*& x_value) {
        Range range;
        std::optional<uint16_t> size;
        if (!ReadSize(context, target, r_mixed, range, size) || r_mixed) return;
        if (!size.has_value())
            x_value = nullptr;
        else
            *x_value = *size;
    }
    // The field's size is looked up once the walk has found the runs alike and without own sizes.
    // In a field of size 12, a run with its own 12 beside a run with none is therefore mixed, even
    // though both show as 12. When mixed or failed, r_value is left as it was.
    static void GetEffectiveTextSize(QVExecContext& context, void* target, bool& r_mixed,
                                     uint16_t& r_value) {
        Range range;
        std::optional<uint16_t> size;
        if (!ReadSize(context, target, r_mixed, range, size) || r_mixed) return;
        if (size.has_value()) {
            r_value = *size;
            return;
        }
        QVNameRef font = nullptr;
        uint16_t style = 0;
        (void)range.field->GetEffectiveTextAttributes(font, r_value, style);
    }
    static void SetTextSize(QVExecContext& context, void* target, uint16_t* value) {
        std::optional<uint16_t> size;
        // Zero is not kept as a size. A null value and 0 both reach the runs as an empty optional,
        // while 14 reaches them as 14.
        if (value != nullptr && *value != 0) size = *value;
        WriteRuns(context, target, Mode::kFull,
                  [&](QVBlock& run) { return run.SetTextSizeAttribute(context, size); });
    }

    // textStyle: 0 is no own style; the effective form reads that as the field's.
    template <bool kEffective>
    static void GetTextStyle(QVExecContext& context, void* target, bool& r_mixed, void* r_storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // Unlike font and size, the field's style is put in by the reader, so the effective form
        // compares the styles that apply: a run without its own style agrees with a run whose own
        // style equals the field's. In the plain form the fallback is 0, the same as a stored 0.
        uint16_t fallback = kEffective ? range.field->GetEffectiveTextStyle() : uint16_t(0);
        auto read = [&](const QVBlock& run, uint16_t& r_style) {
            if (!run.GetTextStyle(r_style) || r_style == 0) r_style = fallback;
        };
        uint16_t style = 0;
        if (!Runs(context, range, true, read, Same<uint16_t>, ReleaseNothing<uint16_t>, r_mixed,
                  style) ||
            r_mixed)
            return;
        // The row has a custom type, so the value travels through untyped storage that must have
        // room for 16 bits. It is written only when the runs agree.
        std::memcpy(r_storage, &style, sizeof style);
    }
    static void SetTextStyle(QVExecContext& context, void* target, const void* storage) {
        uint16_t style;
        std::memcpy(&style, storage, sizeof style);
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetTextStyleAttribute(context, style); });
    }

    // The keyed textStyle: whether the own style has the key's style word (346 for a key that
    // is not one style word).
    static bool KeyCode(QVExecContext& context, void* target, uint32_t& r_code) {
        // The key's word is turned into a style code. When the parse returns false, ReadStyleCode
        // stops before its walk and leaves the result empty.
        QVNameRef key = KeyOf(target);
        return QVTextStyleParseWord(context, key != nullptr ? QVNameGetString(key) : kQVEmptyString,
                                    r_code);
    }
    template <bool kEffective>
    static void ReadStyleCode(QVExecContext& context, void* target, bool& r_mixed,
                              std::optional<bool>& r_value) {
        Range range;
        uint32_t code;
        // This method returns nothing, so a failure here shows only in the context. An empty
        // r_value alone does not tell a failure from runs that have no own style.
        if (!Resolve(context, target, range) || !KeyCode(context, target, code)) return;
        std::optional<bool> fallback;
        // The question is asked of the field's style once, before the walk. In the plain form the
        // fallback stays empty, so a run without its own style reads as no value and not as false.
        if (kEffective) fallback = QVTextStyleHasCode(range.field->GetEffectiveTextStyle(), code);
        auto read = [&](const QVBlock& run, std::optional<bool>& r_on) {
            uint16_t style;
            // A stored style of 0 counts as no own style, as in GetTextStyle. Since only the key's
            // code is compared, two runs whose styles differ elsewhere still agree when both have
            // the code, although the property without a key would be mixed for them.
            if (run.GetTextStyle(style) && style != 0)
                r_on = QVTextStyleHasCode(style, code);
            else
                r_on = fallback;
        };
        (void)Runs(context, range, false, read, Same<std::optional<bool>>,
                   ReleaseNothing<std::optional<bool>>, r_mixed, r_value);
    }
    static void GetStyleCode(QVExecContext& context, void* target, bool& r_mixed, bool*& x_value) {
        std::optional<bool> on;
        ReadStyleCode<false>(context, target, r_mixed, on);
        // The error test has to come before the empty optional is read as an answer, because
        // ReadStyleCode leaves the optional empty after a failure too.
        if (context.HasError() || r_mixed) return;
        if (!on.has_value())
            x_value = nullptr;
        else
            *x_value = *on;
    }
    static void GetEffectiveStyleCode(QVExecContext& context, void* target, bool& r_mixed,
                                      bool& r_value) {
        std::optional<bool> on;
        ReadStyleCode<true>(context, target, r_mixed, on);
        // In the effective form the fallback is set before the walk, so a run without its own
        // style still gives true or false. The default of false covers a target or key that could
        // not be used.
        r_value = on.value_or(false);
    }
    static void SetStyleCode(QVExecContext& context, void* target, bool* value) {
        QVNameRef key = KeyOf(target);
        QVStringRef word = key != nullptr ? QVNameGetString(key) : kQVEmptyString;
        uint32_t code;
        // The parse is here to refuse words that are not accepted, and it runs before the target
        // is resolved, so a refused key changes neither text nor runs. The code itself goes
        // unused, since the runs are given the word.
        if (!QVTextStyleParseWord(context, word, code)) return;
        // Removing the value and setting it to false have the same effect: a null pointer turns
        // the style off.
        bool on = value != nullptr && *value;
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetTextStyleCode(context, word, on); });
    }

    // textShift: present or not in the plain form; none is 0 in the effective one.
    template <bool kEffective>
    static bool ReadShift(QVExecContext& context, void* target, bool& r_mixed,
                          std::optional<int16_t>& r_shift) {
        Range range;
        if (!Resolve(context, target, range)) return false;
        // In the plain form a run without a shift leaves the optional empty, so none and 0 are two
        // different values. In the effective form the reader itself supplies 0, so a run without a
        // shift agrees with a run whose own shift is 0, and the range reads as 0 instead of mixed.
        auto read = [](const QVBlock& run, std::optional<int16_t>& r_value) {
            int16_t shift;
            if (run.GetTextShift(shift))
                r_value = shift;
            else if (kEffective)
                r_value = int16_t(0);
        };
        return Runs(context, range, true, read, Same<std::optional<int16_t>>,
                    ReleaseNothing<std::optional<int16_t>>, r_mixed, r_shift);
    }
    static void GetTextShift(QVExecContext& context, void* target, bool& r_mixed,
                             int16_t*& x_value) {
        std::optional<int16_t> shift;
        if (!ReadShift<false>(context, target, r_mixed, shift) || r_mixed) return;
        if (!shift.has_value())
            x_value = nullptr;
        else
            *x_value = *shift;
    }
    static void GetEffectiveTextShift(QVExecContext& context, void* target, bool& r_mixed,
                                      int16_t& r_value) {
        std::optional<int16_t> shift;
        if (!ReadShift<true>(context, target, r_mixed, shift) || r_mixed) return;
        r_value = shift.value_or(0);
    }
    static void SetTextShift(QVExecContext& context, void* target, int16_t* value) {
        // Null clears the own shift, but 0 is a real value and is passed on as such, which is
        // where this differs from SetTextSize.
        std::optional<int16_t> shift;
        if (value != nullptr) shift = *value;
        WriteRuns(context, target, Mode::kFull,
                  [&](QVBlock& run) { return run.SetTextShiftAttribute(context, shift); });
    }

    // The run colours; the effective form stands the field's colour in for none.
    template <uint32_t kIndex, bool kEffective>
    static void GetColor(QVExecContext& context, void* target, bool& r_mixed, void* r_storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVNamedColor fallback = NoColor();
        if (kEffective) {
            // The first NoColor() holds a reference, so it is released before the field's colour
            // is written over it. If the copy fails a new one is made, and so the single
            // QVNamedColorFree after the walk fits both outcomes.
            QVNamedColorFree(fallback);
            if (!range.field->CopyEffectiveColor(kIndex, fallback)) fallback = NoColor();
        }
        auto read = [&](const QVBlock& run, QVNamedColor& r_color) {
            QVColor color;
            // Whether the run has its own colour is decided by the getter's return value, not by
            // the channels, so a run coloured black is not mistaken for a run without a colour.
            bool own = kIndex == kForegroundIndex ? run.GetTextColor(color)
                                                  : run.GetBackgroundColor(color);
            if (own) {
                // The null name marks a colour given by channels, which is the form SameColor
                // compares channel by channel.
                r_color = QVNamedColor{nullptr, color};
            } else {
                // The walk releases the values it is given, so a run without a colour gets one
                // split off from fallback and not fallback itself, which stays with this method
                // until the walk ends.
                QVColor channels;
                QVStringRef name;
                QVNamedColorSplit(fallback, channels, name);
                r_color = QVNamedColor{name, channels};
            }
        };
        QVNamedColor color{};
        bool read_ok = Runs(context, range, true, read, SameColor, ReleaseColor, r_mixed, color);
        // Released ahead of the checks below, so that the early return for a failed or mixed walk
        // does not leave the fallback's name behind.
        QVNamedColorFree(fallback);
        if (!read_ok || r_mixed) return;
        // The bytes are handed over together with whatever reference the name holds. The storage
        // owns the colour from here on, and it must not be freed in this method as well.
        std::memcpy(r_storage, &color, sizeof color);
    }
    template <uint32_t kIndex>
    static void SetColor(QVExecContext& context, void* target, const void* storage) {
        // A bitwise copy that takes no reference: the name still belongs to the caller's storage,
        // so nothing is freed at the end.
        QVNamedColor color;
        std::memcpy(&color, storage, sizeof color);
        // Written out and not sent through WriteRuns, because the resolved field is needed again
        // for the redraw after the walk.
        Range range;
        if (!Resolve(context, target, range)) return;
        (void)QVFieldRanges::WriteRuns(
            context, *range.field, range.card, range.start, range.finish, Mode::kLocal,
            [&](QVBlock& run) {
                return kIndex == kForegroundIndex ? run.SetTextColorFromValue(context, color)
                                                  : run.SetBackgroundColorFromValue(context, color);
            });
        // The redraw covers the whole field and is skipped while its open count is 0. The walk's
        // result is not looked at, so runs changed before a walk stopped are redrawn too.
        if (range.field->GetOpenCount() != 0) range.field->RedrawAll();
    }

    // The run strings: link text, image source and metadata, by identity.
    static QVStringRef LinkTextOf(const QVBlock& run) { return run.GetLinkText(); }
    static QVStringRef ImageSourceOf(const QVBlock& run) { return run.GetImageSource(); }
    static QVStringRef MetadataOf(const QVBlock& run) { return run.GetMetadata(); }
    // The run's getter is a template argument, so the reader captures nothing and one body serves
    // link text, image source and metadata. The strings are compared as borrowed pointers, and
    // just the one returned is retained for the caller.
    template <QVStringRef (*kOf)(const QVBlock&)>
    static void GetRunString(QVExecContext& context, void* target, QVStringRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVStringRef text = nullptr;
        bool mixed = false;
        auto read = [](const QVBlock& run, QVStringRef& r_text) { r_text = kOf(run); };
        if (!Runs(context, range, true, read, SameText, ReleaseNothing<QVStringRef>, mixed, text))
            return;
        // The row has no mixed form: runs that differ read as empty.
        r_value = QVValueRetain(!mixed && text != nullptr ? text : kQVEmptyString);
    }
    static void SetLinkText(QVExecContext& context, void* target, QVStringRef value) {
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetLinkTextAttribute(context, value); });
    }
    // Resolves for itself so that the range can be tested before the walk: start 5 with finish 5
    // writes nothing. It also uses kFull, where the link text and metadata setters use kLocal.
    static void SetImageSource(QVExecContext& context, void* target, QVStringRef value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // An empty range shows no image.
        if (range.start >= range.finish) return;
        (void)QVFieldRanges::WriteRuns(
            context, *range.field, range.card, range.start, range.finish, Mode::kFull,
            [&](QVBlock& run) { return run.SetImageSourceAttribute(context, value); });
    }
    static void SetRunMetadata(QVExecContext& context, void* target, QVStringRef value) {
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetMetadataAttribute(context, value); });
    }

    // The switches.
    static void GetFlagged(QVExecContext& context, void* target, bool& r_mixed, bool& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The reader gives a definite true or false for each run it is shown, so no optional is
        // needed, and r_mixed alone says whether the answer holds for the whole range.
        auto read = [](const QVBlock& run, bool& r_on) { r_on = run.IsFlagged(); };
        (void)Runs(context, range, true, read, Same<bool>, ReleaseNothing<bool>, r_mixed, r_value);
    }
    static void SetFlagged(QVExecContext& context, void* target, bool value) {
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetFlaggedAttribute(context, value); });
    }
    // The row has no mixed form: runs that differ read as the first run's switch.
    static void GetVisited(QVExecContext& context, void* target, bool& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The walk needs a place to report mixed runs, but this getter has no such output, so the
        // flag stays local and is dropped.
        bool mixed = false;
        bool first = false;
        bool seen = false;
        // The reader notes the first switch it sees, so the result does not depend on what the
        // walk leaves in r_value for a mixed range. For a visited run followed by an unvisited one
        // the answer is true. If no run is read, it is false.
        auto read = [&](const QVBlock& run, bool& r_on) {
            r_on = run.IsVisited();
            if (!seen) first = r_on, seen = true;
        };
        if (!Runs(context, range, true, read, Same<bool>, ReleaseNothing<bool>, mixed, r_value))
            return;
        r_value = first;
    }
    static void SetVisited(QVExecContext& context, void* target, bool value) {
        WriteRuns(context, target, Mode::kLocal,
                  [&](QVBlock& run) { return run.SetVisitedAttribute(context, value); });
    }

    // encoding: unicode when the range's text cannot be native characters.
    static void GetEncoding(QVExecContext& context, void* target, uint32_t& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVAutoStringRef text;
        if (!range.field->GetPlainTextOfRange(range.card, range.start, range.finish, text.Out())) {
            QVFieldRanges::Fail(context);
            return;
        }
        // The answer is worked out from the characters and not from a stored setting. One
        // character that has no native form makes the whole range read as 1, otherwise it is 0.
        r_value = QVStringCanBeNative(text) ? 0 : 1;
    }

    // flaggedRanges of a chunk: character numbers from the start of the text, as the whole
    // field's.
    static void GetFlaggedRanges(QVExecContext& context, void* target, void* r_storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        auto* value = static_cast<QVFieldRangeList*>(r_storage);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        if (!range.field->GetFlaggedRangesOfRange(range.card, range.start, range.finish, pairs)) {
            QVFieldRanges::Fail(context);
            return;
        }
        // The vector is made with new and left in the storage, whose owner has to delete it. A
        // range without flagged characters still gets a vector, an empty one, and nothrow lets a
        // failed allocation of the vector be reported through the context.
        value->pairs = new (std::nothrow) std::vector<std::pair<int32_t, int32_t>>;
        if (value->pairs == nullptr) {
            QVFieldRanges::Fail(context);
            return;
        }
        for (const auto& [first, last] : pairs)
            value->pairs->emplace_back(int32_t(first), int32_t(last));
    }
    static void SetFlaggedRanges(QVExecContext& context, void* target, const void* storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        auto* value = static_cast<const QVFieldRangeList*>(storage);
        // A null list is accepted and means no ranges. The static empty vector gives the call
        // something to refer to in that case.
        static const std::vector<std::pair<int32_t, int32_t>> kNone;
        if (!range.field->SetFlaggedRangesOfRange(context, range.card, range.start, range.finish,
                                                  value->pairs != nullptr ? *value->pairs : kNone))
            QVFieldRanges::Fail(context);
    }

    // ---- The text forms of the range ----
    static void GetText(QVExecContext& context, void* target, QVStringRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        if (!range.field->GetTextOfRange(range.card, range.start, range.finish, r_value))
            QVFieldRanges::Fail(context);
    }
    static void SetText(QVExecContext& context, void* target, QVStringRef value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        if (!range.field->ReplaceText(range.card, range.start, range.finish, value, 0))
            QVFieldRanges::Fail(context);
    }
    // The data holds two bytes per 16-bit unit in the machine's byte order, so a text of 3 units
    // becomes 6 bytes. SetUnicodeText reads the same layout. A false return covers both a failed
    // conversion and failed data creation.
    static bool UnitsData(QVStringRef text, QVDataRef& r_data) {
        std::u16string units;
        return QVFieldUnitsOf(text, units) &&
               QVDataCreateWithBytes(units.data(), uint32_t(units.size() * 2), r_data);
    }
    // Form 0 is the plain text and any other form is the formatted text. The rows use 0 and 1
    // here, while form 2 belongs to GetUnicodeForm and is sent to GetText there.
    template <uint32_t kForm>
    static void GetTextForm(QVExecContext& context, void* target, QVStringRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        bool ok = kForm == 0 ? range.field->GetPlainTextOfRange(range.card, range.start,
                                                                range.finish, r_value)
                             : range.field->GetFormattedTextOfRange(range.card, range.start,
                                                                    range.finish, r_value);
        if (!ok) QVFieldRanges::Fail(context);
    }
    template <uint32_t kForm>
    static void GetUnicodeForm(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVAutoStringRef text;
        // This is an ordinary if, so both branches are compiled for each form. GetTextForm<2>
        // exists for that reason alone and is not called.
        if (kForm == 2)
            GetText(context, target, text.Out());
        else
            GetTextForm<kForm>(context, target, text.Out());
        // The text getters return nothing, so the context is the one place where their failure
        // shows. Without this test a text that was never filled in would go on to the conversion.
        if (context.HasError()) return;
        if (!UnitsData(text, r_value)) QVFieldRanges::Fail(context);
    }
    static void SetUnicodeText(QVExecContext& context, void* target, QVDataRef value) {
        uint32_t length = QVDataGetLength(value);
        // An odd byte count cannot be whole 16-bit units. Data of 5 bytes fails here, before the
        // target is resolved, so the field stays as it was.
        if (length % 2 != 0) return QVFieldRanges::Fail(context);
        std::u16string units(length / 2, u'\0');
        // Empty data skips the copy, so its byte pointer is not used at all. Copying into a string
        // of units also avoids reading the bytes through a pointer that may not be aligned for 16
        // bits.
        if (length != 0) std::memcpy(units.data(), QVDataGetBytePtr(value), length);
        QVAutoStringRef text;
        if (!QVStringCreateWithChars(units.data(), units.size(), text.Out()))
            return QVFieldRanges::Fail(context);
        // SetText resolves the target, so this method does not do so itself. Resolving in both
        // places would append a chunk's added characters twice.
        SetText(context, target, text);
    }
    // The ring replaces the range, or is deleted when it could not be made.
    static void Replace(QVExecContext& context, const Range& range, bool made, QVParagraph* ring) {
        // A failed import may have built part of a ring, which has no other owner, so it is
        // deleted here before the failure is reported.
        if (!made) {
            QVRingListDeleteAll(ring);
            return QVFieldRanges::Fail(context);
        }
        // A successful import that gave no paragraphs leaves the range as it is and does not empty
        // it. SetStyledText makes a ring of empty text beforehand for this reason.
        if (ring == nullptr) return;
        // The ring is handed to the field here and is not deleted afterwards by this class.
        range.field->ReplaceParagraphs(ring, range.card, range.start, range.finish, false);
    }
    static void GetRtfText(QVExecContext& context, void* target, QVStringRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        if (!range.field->ExportRtf(range.card, range.start, range.finish, r_value))
            QVFieldRanges::Fail(context);
    }
    static void SetRtfText(QVExecContext& context, void* target, QVStringRef value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The scope object lives until the method returns, so it covers both the reading of the
        // RTF and the replacement of the range.
        QVField::ImportScope importing(*range.field);
        QVParagraph* ring = nullptr;
        bool made = range.field->ParagraphsFromRTF(value, ring);
        Replace(context, range, made, ring);
    }
    template <bool kEffective>
    static void GetHtmlText(QVExecContext& context, void* target, QVValueRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVAutoDataRef html;
        QVStringRef text = nullptr;
        // The exporter yields bytes, which are then read as native characters to make the string.
        // The bytes are released on return, while the new string's reference goes to r_value. If
        // either step fails, r_value is not written.
        if (!range.field->ExportHtml(range.card, range.start, range.finish, kEffective,
                                     html.Out()) ||
            !QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(html)),
                                           QVDataGetLength(html), text))
            return QVFieldRanges::Fail(context);
        r_value = text;
    }
    static void SetHtmlText(QVExecContext& context, void* target, QVValueRef value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The refusal is put in the result and the setter returns without failing the context, so
        // a script finds out by looking at the result and not through an error.
        if (range.field->IsImporting()) {
            context.SetTheResultToStaticCString("can't set HTMLtext while images are loading");
            return;
        }
        QVAutoStringRef html;
        if (!context.ConvertToString(value, html.Out())) return QVFieldRanges::Fail(context);
        // Opened after the conversion to a string, so a value that cannot be converted fails
        // without the import ever starting. It then holds through both the import and the
        // replacement.
        QVField::ImportScope importing(*range.field);
        QVParagraph* ring = nullptr;
        bool made = range.field->ImportHTMLText(html.Get(), ring);
        Replace(context, range, made, ring);
    }
    template <bool kFormatted, bool kEffective>
    static void GetStyledText(QVExecContext& context, void* target, QVArrayRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The two switches go straight to the exporter, and the four rows for styled and formatted
        // styled text cover their four combinations.
        if (!range.field->ExportStyledArray(range.card, range.start, range.finish, kFormatted,
                                            kEffective, r_value))
            QVFieldRanges::Fail(context);
    }
    static void SetStyledText(QVExecContext& context, void* target, QVArrayRef value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVField::ImportScope importing(*range.field);
        QVParagraph* ring = nullptr;
        bool is_list = false;
        bool made = QVStyledArrayToParagraphs(range.field, value, ring, is_list);
        // An array can succeed without giving a ring, and Replace would take that as nothing to
        // do. With a ring made from empty text, setting such an array replaces the range with
        // empty text and does not leave the old text in place.
        if (made && ring == nullptr) made = range.field->ParagraphsFromText(kQVEmptyString, ring);
        Replace(context, range, made, ring);
    }

    // ---- Metrics of the range ----
    template <QVFieldChunkMeasure kMeasure>
    static void GetMeasure(QVExecContext& context, void* target, int32_t& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // MeasureChunk always takes a rectangle to fill. Here it is scratch space, since the
        // single number comes back as the return value, while GetFormattedRect uses the rectangle
        // and ignores the number.
        QVRectangle32 rect{};
        r_value = range.field->MeasureChunk(kMeasure, range.card, range.start, range.finish, rect);
    }
    template <QVFieldChunkMeasure kMeasure>
    static void GetIndex(QVExecContext& context, void* target, uint32_t& r_value) {
        // GetMeasure leaves its output alone when the target cannot be resolved, so starting from
        // 0 gives the index a defined value in that case.
        int32_t value = 0;
        GetMeasure<kMeasure>(context, target, value);
        r_value = uint32_t(value);
    }
    static void GetFormattedRect(QVExecContext& context, void* target, QVRectangle& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVRectangle32 rect{};
        (void)range.field->MeasureChunk(QVFieldChunkMeasure::kRect, range.card, range.start,
                                        range.finish, rect);
        // The row's rectangle has 16-bit members and the measured one has 32-bit members. An x of
        // 40000 becomes 32767 where a bare cast would wrap to -25536, a width of 70000 becomes
        // 65535, and a negative width becomes 0.
        auto clamp16 = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
        auto clampu16 = [](int32_t v) { return uint16_t(std::clamp(v, 0, 65535)); };
        r_value = QVRectangle{clamp16(rect.x), clamp16(rect.y), clampu16(rect.width),
                              clampu16(rect.height)};
    }

    // ---- Paragraph attributes of the lines of the range ----
    template <typename T, typename Read, typename Compare, typename Release>
    static bool Paragraphs(QVExecContext& context, const Range& range, Read read, Compare same,
                           Release release, bool& r_mixed, T& r_value) {
        // Follows the same contract as Runs: look at both the return value and r_mixed before
        // using r_value. Paragraph walks have no switch for skipping empty ones.
        return QVFieldRanges::ReadParagraphs(context, *range.field, range.card, range.start,
                                             range.finish, read, same, release, r_mixed, r_value);
    }
    // The paragraph counterpart of WriteRuns. Most of the setters below pass kFull; the metadata
    // passes kLocal, and the background colour, which makes its own walk, does too.
    template <typename Setter>
    static void WriteParagraphs(QVExecContext& context, void* target, Mode mode, Setter setter) {
        Range range;
        if (!Resolve(context, target, range)) return;
        (void)QVFieldRanges::WriteParagraphs(context, *range.field, range.card, range.start,
                                             range.finish, mode, setter);
    }
    // An optional number of the paragraph: the plain reader, and the effective one with its
    // default.
    template <typename T, std::optional<int32_t> (*kRead)(const QVParagraph&)>
    static void GetOptional(QVExecContext& context, void* target, bool& r_mixed, T*& x_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // The walk compares int32_t values whatever the row's type is, and the one agreed value is
        // narrowed to T at the end. Absent stays separate from 0, so a paragraph with no own
        // indent beside one with an own indent of 0 is mixed.
        std::optional<int32_t> value;
        auto read = [](const QVParagraph& paragraph, std::optional<int32_t>& r_number) {
            r_number = kRead(paragraph);
        };
        if (!Paragraphs(context, range, read, Same<std::optional<int32_t>>,
                        ReleaseNothing<std::optional<int32_t>>, r_mixed, value) ||
            r_mixed)
            return;
        if (!value.has_value())
            x_value = nullptr;
        else
            *x_value = T(*value);
    }
    template <typename T, int32_t (*kRead)(const QVParagraph&)>
    static void GetNumber(QVExecContext& context, void* target, bool& r_mixed, T& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // Here there is no absent value: the reader has to supply the default itself, as
        // OwnOrZeroOf does. A paragraph without the attribute then agrees with one that stores the
        // default. When mixed or failed, r_value is not written.
        int32_t value = 0;
        auto read = [](const QVParagraph& paragraph, int32_t& r_number) {
            r_number = kRead(paragraph);
        };
        if (!Paragraphs(context, range, read, Same<int32_t>, ReleaseNothing<int32_t>, r_mixed,
                        value) ||
            r_mixed)
            return;
        r_value = T(value);
    }
    template <typename T, int32_t (*kRead)(const QVParagraph&)>
    static void GetPlainNumber(QVExecContext& context, void* target, bool& r_mixed, T& r_value) {
        GetNumber<T, kRead>(context, target, r_mixed, r_value);
    }
    template <bool (*kRead)(const QVParagraph&)>
    static void GetSwitch(QVExecContext& context, void* target, bool& r_mixed, bool& r_value) {
        // The switch travels as 0 or 1 so that the number walk can be reused. Starting from 0
        // means that a mixed or failed read leaves r_value false, with r_mixed telling the two
        // paths apart from a real false.
        int32_t value = 0;
        GetNumber<int32_t, Switch<kRead>>(context, target, r_mixed, value);
        r_value = value != 0;
    }
    template <bool (*kRead)(const QVParagraph&)>
    static int32_t Switch(const QVParagraph& paragraph) {
        return kRead(paragraph) ? 1 : 0;
    }

    // The paragraph setters by their value shapes.
    template <bool (QVParagraph::*kSet)(QVExecContext&, std::optional<int16_t>)>
    static void SetShort(QVExecContext& context, void* target, int16_t* value) {
        // Null becomes an empty optional while a pointer to 0 becomes the number 0, so clearing an
        // attribute and setting it to zero stay different. The member pointer picks the attribute,
        // and the sibling setters below differ from this one in value type.
        std::optional<int16_t> number;
        if (value != nullptr) number = *value;
        WriteParagraphs(context, target, Mode::kFull,
                        [&](QVParagraph& paragraph) { return (paragraph.*kSet)(context, number); });
    }
    template <bool (QVParagraph::*kSet)(QVExecContext&, std::optional<int16_t>)>
    static void SetUnsignedShort(QVExecContext& context, void* target, uint16_t* value) {
        std::optional<int16_t> number;
        if (value != nullptr) number = int16_t(*value);
        WriteParagraphs(context, target, Mode::kFull,
                        [&](QVParagraph& paragraph) { return (paragraph.*kSet)(context, number); });
    }
    template <bool (QVParagraph::*kSet)(QVExecContext&, std::optional<uint8_t>)>
    static void SetByte(QVExecContext& context, void* target, uint8_t* value) {
        std::optional<uint8_t> number;
        if (value != nullptr) number = *value;
        WriteParagraphs(context, target, Mode::kFull,
                        [&](QVParagraph& paragraph) { return (paragraph.*kSet)(context, number); });
    }
    // Takes the row's 16-bit value but passes a 32-bit optional, because that is the type the list
    // index setter of the paragraph accepts. Widening cannot lose anything.
    template <bool (QVParagraph::*kSet)(QVExecContext&, std::optional<uint32_t>)>
    static void SetUnsigned(QVExecContext& context, void* target, uint16_t* value) {
        std::optional<uint32_t> number;
        if (value != nullptr) number = *value;
        WriteParagraphs(context, target, Mode::kFull,
                        [&](QVParagraph& paragraph) { return (paragraph.*kSet)(context, number); });
    }
    template <bool (QVParagraph::*kSet)(QVExecContext&, std::optional<bool>)>
    static void SetOptionalSwitch(QVExecContext& context, void* target, bool* value) {
        std::optional<bool> on;
        if (value != nullptr) on = *value;
        WriteParagraphs(context, target, Mode::kFull,
                        [&](QVParagraph& paragraph) { return (paragraph.*kSet)(context, on); });
    }
    static void GetListStyle(QVExecContext& context, void* target, bool& r_mixed,
                             uint32_t& r_value) {
        GetNumber<uint32_t, ListStyleOf>(context, target, r_mixed, r_value);
    }
    static int32_t ListStyleOf(const QVParagraph& paragraph) {
        return int32_t(paragraph.GetListStyle());
    }
    static void SetListStyle(QVExecContext& context, void* target, uint32_t value) {
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return paragraph.SetListStyleAttribute(context, value);
        });
    }
    static void SetListDepth(QVExecContext& context, void* target, uint16_t* value) {
        // Null skips the range test below and goes to the paragraphs as an empty optional. Depths
        // count from 1 here, as ListDepthOf reports them, so 0 is refused along with anything
        // above kQVListMaximumDepth.
        std::optional<uint32_t> depth;
        if (value != nullptr) depth = *value;
        // A depth no list takes changes no paragraph.
        if (depth.has_value() && (*depth < 1 || *depth > kQVListMaximumDepth)) {
            Range range;
            // Resolve fails the context itself when it returns false, so the failure for the bad
            // depth is added only when the target was good.
            if (Resolve(context, target, range)) QVFieldRanges::Fail(context);
            return;
        }
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return paragraph.SetListDepthAttribute(context, depth);
        });
    }
    template <bool kEffective>
    static void GetTextAlign(QVExecContext& context, void* target, bool& r_mixed,
                             uint32_t*& x_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        std::optional<int32_t> value;
        // The paragraph's alignment code times 512 is the number the row's enumeration uses: a
        // code of 2 reads as 1024. The setter passes the enumeration's number on unscaled. The
        // effective form skips the test for an own attribute, so each paragraph gives a value.
        auto read = [](const QVParagraph& paragraph, std::optional<int32_t>& r_align) {
            if (kEffective || paragraph.HasAttribute(kQVParagraphAttrTextAlign))
                r_align = int32_t(paragraph.GetEffectiveTextAlign() * 512);
        };
        if (!Paragraphs(context, range, read, Same<std::optional<int32_t>>,
                        ReleaseNothing<std::optional<int32_t>>, r_mixed, value) ||
            r_mixed)
            return;
        if (!value.has_value())
            x_value = nullptr;
        else
            *x_value = uint32_t(*value);
    }
    static void GetEffectiveTextAlign(QVExecContext& context, void* target, bool& r_mixed,
                                      uint32_t& r_value) {
        uint32_t storage = 0;
        // Lends the optional getter a local to write to, so that one body serves both forms. If
        // the paragraphs differ or the read fails, the local is still 0 and that is what r_value
        // gets.
        uint32_t* pointer = &storage;
        GetTextAlign<true>(context, target, r_mixed, pointer);
        r_value = pointer != nullptr ? *pointer : 0;
    }
    static void SetTextAlign(QVExecContext& context, void* target, uint32_t* value) {
        std::optional<uint32_t> align;
        if (value != nullptr) align = *value;
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return paragraph.SetTextAlignAttribute(context, align);
        });
    }

    // Tab stops, widths and alignments as lists.
    template <bool kWidths, bool kEffective>
    static void GetTabs(QVExecContext& context, void* target, bool& r_mixed, uint32_t& r_count,
                        int32_t*& r_items) {
        Range range;
        if (!Resolve(context, target, range)) return;
        // Stops are positions and widths are the gaps between them. Stops of 50, 120 and 200 read
        // as the widths 50, 70 and 80, the first being measured from 0. The call also reports a
        // grid flag, which neither form uses.
        auto read = [](const QVParagraph& paragraph, NumberList& r_list) {
            if (!kEffective && !paragraph.HasAttribute(kQVParagraphAttrTabStops)) return;
            uint16_t count = 0;
            bool grid = false;
            const uint16_t* stops = paragraph.GetEffectiveTabStops(count, grid);
            for (uint16_t i = 0; i < count; ++i)
                r_list.items.push_back(kWidths && i > 0 ? stops[i] - stops[i - 1] : stops[i]);
        };
        NumberList list;
        if (!Paragraphs(context, range, read, Same<NumberList>, ReleaseNothing<NumberList>, r_mixed,
                        list) ||
            r_mixed)
            return;
        // The block now belongs to the caller. Paragraphs that agree on having no stops give a
        // null block with count 0, which is not a failure.
        if (!CopyToBlock(list.items, r_items, r_count)) QVFieldRanges::Fail(context);
    }
    template <bool kWidths>
    static void SetTabs(QVExecContext& context, void* target, uint32_t count, int32_t* items) {
        std::vector<uint32_t> numbers;
        // The whole list is checked before the target is resolved or a paragraph is written, so
        // {50, 70000} throws and leaves the field unchanged. The accepted range, 0 to 65535, is
        // what a 16-bit stop can hold.
        for (uint32_t i = 0; i < count; ++i) {
            if (items[i] < 0 || items[i] > 65535) {
                context.Throw(kQVExecErrorPropertyRange);
                return;
            }
            numbers.push_back(uint32_t(items[i]));
        }
        // Widths are passed on as widths, and adding them up into positions is left to the
        // paragraph. The vector has to live until the walk is over, because each paragraph is
        // given a pointer into it.
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return kWidths ? paragraph.SetTabWidthsAttribute(context, numbers.data(), count)
                           : paragraph.SetTabStopsAttribute(context, numbers.data(), count);
        });
    }
    template <bool kEffective>
    static void GetTabAlign(QVExecContext& context, void* target, bool& r_mixed, void* r_storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        auto read = [](const QVParagraph& paragraph, NumberList& r_list) {
            // In the plain form a paragraph without its own alignments leaves the list empty. In
            // the effective form the codes are taken whether or not the attribute is set.
            if (!kEffective && !paragraph.HasAttribute(kQVParagraphAttrTabAlign)) return;
            uint16_t count = 0;
            const uint32_t* codes = paragraph.GetEffectiveTabAlignments(count);
            for (uint16_t i = 0; i < count; ++i)
                r_list.items.push_back(int32_t(codes[i]));
        };
        NumberList list;
        if (!Paragraphs(context, range, read, Same<NumberList>, ReleaseNothing<NumberList>, r_mixed,
                        list) ||
            r_mixed)
            return;
        auto* value = static_cast<QVFieldTabAlignments*>(r_storage);
        // CopyToBlock counts in 32 bits and the stored count has 16. The cast below loses nothing,
        // because the list was filled from a 16-bit count. The count is stored only once the block
        // exists.
        uint32_t count = 0;
        if (!CopyToBlock(list.items, value->codes, count)) return QVFieldRanges::Fail(context);
        value->count = uint16_t(count);
    }
    static void SetTabAlign(QVExecContext& context, void* target, const void* storage) {
        auto* value = static_cast<const QVFieldTabAlignments*>(storage);
        // The codes are copied into a vector of uint32_t, the element type the paragraph's setter
        // reads, and the walk then uses that copy. A count of 0 sends an empty list.
        std::vector<uint32_t> codes;
        for (uint16_t i = 0; i < value->count; ++i)
            codes.push_back(uint32_t(value->codes[i]));
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return paragraph.SetTabAlignAttribute(context, codes.data(), uint32_t(codes.size()));
        });
    }

    // Paragraph colours carry no name: their channels, or no colour.
    template <uint32_t kFlag>
    static void GetParagraphColor(QVExecContext& context, void* target, bool& r_mixed,
                                  void* r_storage) {
        Range range;
        if (!Resolve(context, target, range)) return;
        auto read = [](const QVParagraph& paragraph, QVNamedColor& r_color) {
            // The flag has to be tested before the record is used: GetAttributes returns a pointer
            // that is read below without a test for null. A paragraph without the attribute reads
            // as no colour, which SameColor keeps apart from black.
            if (!paragraph.HasAttribute(kFlag)) {
                r_color = NoColor();
                return;
            }
            const QVParagraphAttributes* record = paragraph.GetAttributes();
            uint32_t packed = kFlag == kQVParagraphAttrBackgroundColor ? record->background_color
                                                                       : record->border_color;
            // The packed value holds red, green and blue in one byte each, with blue lowest.
            // Multiplying by 257 repeats the byte in both halves of 16 bits: 128 (0x80) becomes
            // 32896 (0x8080) and 255 becomes 65535, so full intensity stays full.
            QVColor color{uint16_t(((packed >> 16) & 0xFF) * 257),
                          uint16_t(((packed >> 8) & 0xFF) * 257), uint16_t((packed & 0xFF) * 257)};
            r_color = QVNamedColor{nullptr, color};
        };
        QVNamedColor color{};
        if (!Paragraphs(context, range, read, SameColor, ReleaseColor, r_mixed, color) || r_mixed)
            return;
        // As in GetColor, the storage takes over the colour with any reference in its name, so it
        // is not freed here.
        std::memcpy(r_storage, &color, sizeof color);
    }
    template <uint32_t kFlag>
    static void SetParagraphColor(QVExecContext& context, void* target, const void* storage) {
        QVNamedColor color;
        std::memcpy(&color, storage, sizeof color);
        // The two attributes are written differently: the background uses kLocal and is followed
        // by a redraw of an open field, while the border uses kFull and asks for no redraw here.
        bool back = kFlag == kQVParagraphAttrBackgroundColor;
        Range range;
        if (!Resolve(context, target, range)) return;
        (void)QVFieldRanges::WriteParagraphs(
            context, *range.field, range.card, range.start, range.finish,
            back ? Mode::kLocal : Mode::kFull, [&](QVParagraph& paragraph) {
                return back ? paragraph.SetBackgroundColorAttribute(context, color)
                            : paragraph.SetBorderColorAttribute(context, color);
            });
        if (back && range.field->GetOpenCount() != 0) range.field->RedrawAll();
    }

    static void SetHidden(QVExecContext& context, void* target, bool value) {
        WriteParagraphs(context, target, Mode::kFull, [&](QVParagraph& paragraph) {
            return paragraph.SetHiddenAttribute(context, value);
        });
    }
    static void SetVisible(QVExecContext& context, void* target, bool value) {
        // Visible is the inverse of hidden and has no attribute of its own, so both properties
        // write the same switch and VisibleOf turns it round again when reading.
        SetHidden(context, target, !value);
    }

    static void GetParagraphMetadata(QVExecContext& context, void* target, QVStringRef& r_value) {
        Range range;
        if (!Resolve(context, target, range)) return;
        QVStringRef text = nullptr;
        // This row has no mixed form either, so the flag stays local, and paragraphs whose
        // metadata differ read as empty, just as runs do in GetRunString.
        bool mixed = false;
        auto read = [](const QVParagraph& paragraph, QVStringRef& r_text) {
            r_text = paragraph.GetMetadata();
        };
        if (!Paragraphs(context, range, read, SameText, ReleaseNothing<QVStringRef>, mixed, text))
            return;
        r_value = QVValueRetain(!mixed && text != nullptr ? text : kQVEmptyString);
    }
    static void SetParagraphMetadata(QVExecContext& context, void* target, QVStringRef value) {
        // A null value is replaced by the empty string, so the paragraph's setter is not given
        // null by this method.
        WriteParagraphs(context, target, Mode::kLocal, [&](QVParagraph& paragraph) {
            return paragraph.SetMetadataAttribute(context,
                                                  value != nullptr ? value : kQVEmptyString);
        });
    }

    // ---- What each paragraph reader takes ----
    static std::optional<int32_t> ListDepthOf(const QVParagraph& paragraph) {
        // Depth has a meaning only in a list, so a paragraph without a list style reports none.
        // The stored depth counts from 0 and the reported one from 1: a stored 0 reads as 1.
        if (paragraph.GetListStyle() == kQVListStyleNone) return std::nullopt;
        return int32_t(paragraph.GetListDepth() + 1);
    }
    static std::optional<int32_t> ListIndentOf(const QVParagraph& paragraph) {
        // The flag decides whether the paragraph has its own indent, and the number then comes
        // from the effective getter. The same pairing is used in FirstIndentOf.
        if (!paragraph.HasAttribute(kQVParagraphAttrListIndent)) return std::nullopt;
        return paragraph.GetEffectiveListIndent();
    }
    static std::optional<int32_t> ListIndexOf(const QVParagraph& paragraph) {
        if (!paragraph.HasAttribute(kQVParagraphAttrListIndex)) return std::nullopt;
        return int32_t(paragraph.GetListIndex());
    }
    // A paragraph without its own list index reads as 0 in the effective form, so it agrees with
    // one whose own index is 0.
    static int32_t EffectiveListIndexOf(const QVParagraph& paragraph) {
        return ListIndexOf(paragraph).value_or(0);
    }
    static std::optional<int32_t> FirstIndentOf(const QVParagraph& paragraph) {
        if (!paragraph.HasAttribute(kQVParagraphAttrFirstIndent)) return std::nullopt;
        return paragraph.GetEffectiveFirstIndent();
    }
    // There is no test of the flag here: a paragraph without its own first indent still gets a
    // number, and the paragraph decides which one.
    static int32_t EffectiveFirstIndentOf(const QVParagraph& paragraph) {
        return paragraph.GetEffectiveFirstIndent();
    }
    // Serves the attributes whose default is simply none: the flag says whether there is an own
    // value, and the member pointer says where to read it. Flag and getter are given separately,
    // so a row must name a matching pair.
    template <uint32_t kFlag, int32_t (QVParagraph::*kGet)() const>
    static std::optional<int32_t> OwnOf(const QVParagraph& paragraph) {
        if (!paragraph.HasAttribute(kFlag)) return std::nullopt;
        return (paragraph.*kGet)();
    }
    template <uint32_t kFlag, int32_t (QVParagraph::*kGet)() const>
    static int32_t OwnOrZeroOf(const QVParagraph& paragraph) {
        return OwnOf<kFlag, kGet>(paragraph).value_or(0);
    }
    // The return type is part of the member pointer's type, so getters that return uint32_t need
    // this twin of OwnOf. The border width and the padding use it.
    template <uint32_t kFlag, uint32_t (QVParagraph::*kGet)() const>
    static std::optional<int32_t> OwnUnsignedOf(const QVParagraph& paragraph) {
        if (!paragraph.HasAttribute(kFlag)) return std::nullopt;
        return int32_t((paragraph.*kGet)());
    }
    template <uint32_t kFlag, uint32_t (QVParagraph::*kGet)() const>
    static int32_t OwnUnsignedOrZeroOf(const QVParagraph& paragraph) {
        return OwnUnsignedOf<kFlag, kGet>(paragraph).value_or(0);
    }
    template <uint32_t kFlag, bool (QVParagraph::*kGet)() const>
    static void GetOptionalSwitch(QVExecContext& context, void* target, bool& r_mixed,
                                  bool*& x_value) {
        // GetOptional works on int32_t here, so a local takes the 0 or 1 and the bool is written
        // afterwards. Absence shows as the pointer set to null. For mixed paragraphs the local is
        // still 0, so false is written and r_mixed tells the caller to disregard it.
        int32_t storage = 0;
        int32_t* pointer = &storage;
        GetOptional<int32_t, OptionalSwitchOf<kFlag, kGet>>(context, target, r_mixed, pointer);
        if (pointer == nullptr)
            x_value = nullptr;
        else
            *x_value = storage != 0;
    }
    template <uint32_t kFlag, bool (QVParagraph::*kGet)() const>
    static std::optional<int32_t> OptionalSwitchOf(const QVParagraph& paragraph) {
        if (!paragraph.HasAttribute(kFlag)) return std::nullopt;
        return (paragraph.*kGet)() ? 1 : 0;
    }
    // Gives a member function the shape of a plain function, which is what GetSwitch takes as its
    // argument. There is no flag test, so paragraphs without an own value still answer.
    template <bool (QVParagraph::*kGet)() const>
    static bool EffectiveSwitchOf(const QVParagraph& paragraph) {
        return (paragraph.*kGet)();
    }
    static bool HiddenOf(const QVParagraph& paragraph) { return paragraph.IsHidden(); }
    static bool VisibleOf(const QVParagraph& paragraph) { return !paragraph.IsHidden(); }
};

namespace {

using C = QVFieldChunkPropertyAccessor;

// The row forms come in two families, one per chunk kind. This one is for character properties
// with a single form, neither keyed nor paired with an effective row.
constexpr QVPropertyRowForm kChars{.chunk_kind = kQVPropertyChunkText};
// The plain row of a pair. It and the effective row both have has_effective set, and effective
// tells them apart, so the two forms have to be used together for one id.
constexpr QVPropertyRowForm kCharsPlain{.has_effective = true, .chunk_kind = kQVPropertyChunkText};
constexpr QVPropertyRowForm kCharsEffective{
    .effective = true, .has_effective = true, .chunk_kind = kQVPropertyChunkText};
// The keyed pair, used for textStyle with a style word as its key. The key arrives in the chunk
// target and is read through KeyOf.
constexpr QVPropertyRowForm kCharsKeyed{
    .has_effective = true, .arrayed = true, .chunk_kind = kQVPropertyChunkText};
constexpr QVPropertyRowForm kCharsKeyedEffective{
    .effective = true, .has_effective = true, .arrayed = true, .chunk_kind = kQVPropertyChunkText};
// The same three forms for the line properties. A keyed form is not needed, as no line row takes a
// key.
constexpr QVPropertyRowForm kLines{.chunk_kind = kQVPropertyChunkLines};
constexpr QVPropertyRowForm kLinesPlain{.has_effective = true, .chunk_kind = kQVPropertyChunkLines};
constexpr QVPropertyRowForm kLinesEffective{
    .effective = true, .has_effective = true, .chunk_kind = kQVPropertyChunkLines};

// Builds a character row. The property type fixes the signatures of getter and setter, so a
// function whose value type does not fit the row is refused when compiling. A null setter is given
// for the rows that can just be read.
template <QVPropertyType kType>
constexpr QVPropertyEntry Chars(uint32_t id, QVPropertyGetterOf<kType> getter,
                                QVPropertySetterOf<kType> setter,
                                QVPropertyDescriptorOf<kType> descriptor = nullptr,
                                QVPropertyRowForm form = kChars) {
    return QVPropertyRow<kType>(id, getter, setter, descriptor, form);
}
// The line counterpart of Chars, differing in the default form. A row that passes its own form
// must pass one of the kLines forms, or it would be listed under the wrong chunk kind.
template <QVPropertyType kType>
constexpr QVPropertyEntry Lines(uint32_t id, QVPropertyGetterOf<kType> getter,
                                QVPropertySetterOf<kType> setter,
                                QVPropertyDescriptorOf<kType> descriptor = nullptr,
                                QVPropertyRowForm form = kLines) {
    return QVPropertyRow<kType>(id, getter, setter, descriptor, form);
}

using P = QVParagraph;

// Each row ties an id, type and form to its accessors. An attribute with an effective form takes
// two rows, and the setter sits in the plain one. Both paragraph colours use one getter for the
// two forms, so there a paragraph without a colour reads as none in the effective form as well.
// Border width and padding are 8-bit in the plain form and 32-bit in the effective one.
const QVPropertyEntry kChunkEntries[] = {
    // The text forms of the range.
    Chars<kQVPropertyTypeString>(kTextProperty, C::GetText, C::SetText),
    Chars<kQVPropertyTypeData>(kUnicodeTextProperty, C::GetUnicodeForm<2>, C::SetUnicodeText),
    Chars<kQVPropertyTypeString>(kPlainTextProperty, C::GetTextForm<0>, nullptr),
    Chars<kQVPropertyTypeData>(kUnicodePlainTextProperty, C::GetUnicodeForm<0>, nullptr),
    Chars<kQVPropertyTypeString>(kFormattedTextProperty, C::GetTextForm<1>, nullptr),
    Chars<kQVPropertyTypeData>(kUnicodeFormattedTextProperty, C::GetUnicodeForm<1>, nullptr),
    Chars<kQVPropertyTypeString>(kRtfTextProperty, C::GetRtfText, C::SetRtfText),
    Chars<kQVPropertyTypeAny>(kHtmlTextProperty, C::GetHtmlText<false>, C::SetHtmlText, nullptr,
                              kCharsPlain),
    Chars<kQVPropertyTypeAny>(kHtmlTextProperty, C::GetHtmlText<true>, nullptr, nullptr,
                              kCharsEffective),
    Chars<kQVPropertyTypeArray>(kStyledTextProperty, C::GetStyledText<false, false>,
                                C::SetStyledText, nullptr, kCharsPlain),
    Chars<kQVPropertyTypeArray>(kStyledTextProperty, C::GetStyledText<false, true>, nullptr,
                                nullptr, kCharsEffective),
    Chars<kQVPropertyTypeArray>(kFormattedStyledTextProperty, C::GetStyledText<true, false>,
                                nullptr, nullptr, kCharsPlain),
    Chars<kQVPropertyTypeArray>(kFormattedStyledTextProperty, C::GetStyledText<true, true>, nullptr,
                                nullptr, kCharsEffective),
    // Where the range lies.
    Chars<kQVPropertyTypeUInt>(kCharIndexProperty, C::GetIndex<QVFieldChunkMeasure::kCharIndex>,
                               nullptr),
    Chars<kQVPropertyTypeUInt>(kLineIndexProperty, C::GetIndex<QVFieldChunkMeasure::kLineIndex>,
                               nullptr),
    Chars<kQVPropertyTypeInt32>(kFormattedTopProperty, C::GetMeasure<QVFieldChunkMeasure::kTop>,
                                nullptr),
    Chars<kQVPropertyTypeInt32>(kFormattedLeftProperty, C::GetMeasure<QVFieldChunkMeasure::kLeft>,
                                nullptr),
    Chars<kQVPropertyTypeInt32>(kFormattedWidthProperty, C::GetMeasure<QVFieldChunkMeasure::kWidth>,
                                nullptr),
    Chars<kQVPropertyTypeInt32>(kFormattedHeightProperty,
                                C::GetMeasure<QVFieldChunkMeasure::kHeight>, nullptr),
    Chars<kQVPropertyTypeRectangle>(kFormattedRectProperty, C::GetFormattedRect, nullptr),
    // The runs' attributes.
    Chars<kQVPropertyTypeString>(kLinkTextProperty, C::GetRunString<C::LinkTextOf>, C::SetLinkText),
    Chars<kQVPropertyTypeString>(kImageSourceProperty, C::GetRunString<C::ImageSourceOf>,
                                 C::SetImageSource),
    Chars<kQVPropertyTypeString>(kMetadataProperty, C::GetRunString<C::MetadataOf>,
                                 C::SetRunMetadata),
    // The paragraphs' metadata.
    Lines<kQVPropertyTypeString>(kMetadataProperty, C::GetParagraphMetadata,
                                 C::SetParagraphMetadata),
    Chars<kQVPropertyTypeBool>(kVisitedProperty, C::GetVisited, C::SetVisited),
    Chars<kQVPropertyTypeEnum>(kEncodingProperty, C::GetEncoding, nullptr, &kQVFieldEncodingType),
    Chars<kQVPropertyTypeMixedBool>(kFlaggedProperty, C::GetFlagged, C::SetFlagged),
    Chars<kQVPropertyTypeCustom>(kFlaggedRangesProperty, C::GetFlaggedRanges, C::SetFlaggedRanges,
                                 &kQVFieldRangesType),
    // The paragraphs' attributes.
    Lines<kQVPropertyTypeMixedEnum>(kListStyleProperty, C::GetListStyle, C::SetListStyle,
                                    &kListStyleType),
    Lines<kQVPropertyTypeMixedOptionalUInt16>(
        kListDepthProperty, C::GetOptional<uint16_t, C::ListDepthOf>, C::SetListDepth),
    Lines<kQVPropertyTypeMixedOptionalInt16>(kListIndentProperty,
                                             C::GetOptional<int16_t, C::ListIndentOf>,
                                             C::SetShort<&P::SetListIndentAttribute>),
    Lines<kQVPropertyTypeMixedOptionalUInt16>(
        kListIndexProperty, C::GetOptional<uint16_t, C::ListIndexOf>,
        C::SetUnsigned<&P::SetListIndexAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedUInt16>(kListIndexProperty,
                                      C::GetPlainNumber<uint16_t, C::EffectiveListIndexOf>, nullptr,
                                      nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalInt16>(
        kFirstIndentProperty, C::GetOptional<int16_t, C::FirstIndentOf>,
        C::SetShort<&P::SetFirstIndentAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedInt16>(kFirstIndentProperty,
                                     C::GetPlainNumber<int16_t, C::EffectiveFirstIndentOf>, nullptr,
                                     nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalInt16>(
        kLeftIndentProperty,
        C::GetOptional<int16_t, C::OwnOf<kQVParagraphAttrLeftIndent, &P::GetLeftIndent>>,
        C::SetShort<&P::SetLeftIndentAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedInt16>(
        kLeftIndentProperty,
        C::GetPlainNumber<int16_t, C::OwnOrZeroOf<kQVParagraphAttrLeftIndent, &P::GetLeftIndent>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalInt16>(
        kRightIndentProperty,
        C::GetOptional<int16_t, C::OwnOf<kQVParagraphAttrRightIndent, &P::GetRightIndent>>,
        C::SetShort<&P::SetRightIndentAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedInt16>(
        kRightIndentProperty,
        C::GetPlainNumber<int16_t, C::OwnOrZeroOf<kQVParagraphAttrRightIndent, &P::GetRightIndent>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalEnum>(kTextAlignProperty, C::GetTextAlign<false>,
                                            C::SetTextAlign, &kQVFieldTextAlignType, kLinesPlain),
    Lines<kQVPropertyTypeMixedEnum>(kTextAlignProperty, C::GetEffectiveTextAlign, nullptr,
                                    &kQVFieldTextAlignType, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalUInt16>(
        kSpaceAboveProperty,
        C::GetOptional<uint16_t, C::OwnOf<kQVParagraphAttrSpaceAbove, &P::GetSpaceAbove>>,
        C::SetUnsignedShort<&P::SetSpaceAboveAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedUInt16>(
        kSpaceAboveProperty,
        C::GetPlainNumber<uint16_t, C::OwnOrZeroOf<kQVParagraphAttrSpaceAbove, &P::GetSpaceAbove>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalUInt16>(
        kSpaceBelowProperty,
        C::GetOptional<uint16_t, C::OwnOf<kQVParagraphAttrSpaceBelow, &P::GetSpaceBelow>>,
        C::SetUnsignedShort<&P::SetSpaceBelowAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedUInt16>(
        kSpaceBelowProperty,
        C::GetPlainNumber<uint16_t, C::OwnOrZeroOf<kQVParagraphAttrSpaceBelow, &P::GetSpaceBelow>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedIntegerListCommas>(kTabStopsProperty, C::GetTabs<false, false>,
                                                 C::SetTabs<false>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedIntegerListCommas>(kTabStopsProperty, C::GetTabs<false, true>,
                                                 nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedCustom>(kTabAlignProperty, C::GetTabAlign<false>, C::SetTabAlign,
                                      &kQVFieldTabAlignmentsType, kLinesPlain),
    Lines<kQVPropertyTypeMixedCustom>(kTabAlignProperty, C::GetTabAlign<true>, nullptr,
                                      &kQVFieldTabAlignmentsType, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalUInt8>(
        kBorderWidthProperty,
        C::GetOptional<uint8_t, C::OwnUnsignedOf<kQVParagraphAttrBorderWidth, &P::GetBorderWidth>>,
        C::SetByte<&P::SetBorderWidthAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedUInt32>(
        kBorderWidthProperty,
        C::GetPlainNumber<uint32_t,
                          C::OwnUnsignedOrZeroOf<kQVParagraphAttrBorderWidth, &P::GetBorderWidth>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedCustom>(
        kBackColorProperty, C::GetParagraphColor<kQVParagraphAttrBackgroundColor>,
        C::SetParagraphColor<kQVParagraphAttrBackgroundColor>, &kQVNamedColorType, kLinesPlain),
    Lines<kQVPropertyTypeMixedCustom>(kBackColorProperty,
                                      C::GetParagraphColor<kQVParagraphAttrBackgroundColor>,
                                      nullptr, &kQVNamedColorType, kLinesEffective),
    Lines<kQVPropertyTypeMixedCustom>(
        kBorderColorProperty, C::GetParagraphColor<kQVParagraphAttrBorderColor>,
        C::SetParagraphColor<kQVParagraphAttrBorderColor>, &kQVNamedColorType, kLinesPlain),
    Lines<kQVPropertyTypeMixedCustom>(kBorderColorProperty,
                                      C::GetParagraphColor<kQVParagraphAttrBorderColor>, nullptr,
                                      &kQVNamedColorType, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalBool>(
        kHGridProperty, C::GetOptionalSwitch<kQVParagraphAttrHGrid, &P::GetEffectiveHGrid>,
        C::SetOptionalSwitch<&P::SetHGridAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedBool>(kHGridProperty,
                                    C::GetSwitch<C::EffectiveSwitchOf<&P::GetEffectiveHGrid>>,
                                    nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalBool>(
        kVGridProperty, C::GetOptionalSwitch<kQVParagraphAttrVGrid, &P::GetEffectiveVGrid>,
        C::SetOptionalSwitch<&P::SetVGridAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedBool>(kVGridProperty,
                                    C::GetSwitch<C::EffectiveSwitchOf<&P::GetEffectiveVGrid>>,
                                    nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalBool>(
        kDontWrapProperty, C::GetOptionalSwitch<kQVParagraphAttrDontWrap, &P::GetEffectiveDontWrap>,
        C::SetOptionalSwitch<&P::SetDontWrapAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedBool>(kDontWrapProperty,
                                    C::GetSwitch<C::EffectiveSwitchOf<&P::GetEffectiveDontWrap>>,
                                    nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedOptionalUInt8>(
        kPaddingProperty,
        C::GetOptional<uint8_t, C::OwnUnsignedOf<kQVParagraphAttrPadding, &P::GetPadding>>,
        C::SetByte<&P::SetPaddingAttribute>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedUInt32>(
        kPaddingProperty,
        C::GetPlainNumber<uint32_t,
                          C::OwnUnsignedOrZeroOf<kQVParagraphAttrPadding, &P::GetPadding>>,
        nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedIntegerListCommas>(kTabWidthsProperty, C::GetTabs<true, false>,
                                                 C::SetTabs<true>, nullptr, kLinesPlain),
    Lines<kQVPropertyTypeMixedIntegerListCommas>(kTabWidthsProperty, C::GetTabs<true, true>,
                                                 nullptr, nullptr, kLinesEffective),
    Lines<kQVPropertyTypeMixedBool>(kHiddenProperty, C::GetSwitch<C::HiddenOf>, C::SetHidden),
    Lines<kQVPropertyTypeMixedBool>(kVisibleProperty, C::GetSwitch<C::VisibleOf>, C::SetVisible),
    // The runs' colours, fonts and styles.
    Chars<kQVPropertyTypeMixedCustom>(kForeColorProperty, C::GetColor<kForegroundIndex, false>,
                                      C::SetColor<kForegroundIndex>, &kQVNamedColorType,
                                      kCharsPlain),
    Chars<kQVPropertyTypeMixedCustom>(kForeColorProperty, C::GetColor<kForegroundIndex, true>,
                                      nullptr, &kQVNamedColorType, kCharsEffective),
    Chars<kQVPropertyTypeMixedCustom>(kBackColorProperty, C::GetColor<kBackgroundIndex, false>,
                                      C::SetColor<kBackgroundIndex>, &kQVNamedColorType,
                                      kCharsPlain),
    Chars<kQVPropertyTypeMixedCustom>(kBackColorProperty, C::GetColor<kBackgroundIndex, true>,
                                      nullptr, &kQVNamedColorType, kCharsEffective),
    Chars<kQVPropertyTypeMixedString>(kTextFontProperty, C::GetTextFont<false>, C::SetTextFont,
                                      nullptr, kCharsPlain),
    Chars<kQVPropertyTypeMixedString>(kTextFontProperty, C::GetTextFont<true>, nullptr, nullptr,
                                      kCharsEffective),
    Chars<kQVPropertyTypeMixedOptionalUInt16>(kTextSizeProperty, C::GetTextSize, C::SetTextSize,
                                              nullptr, kCharsPlain),
    Chars<kQVPropertyTypeMixedUInt16>(kTextSizeProperty, C::GetEffectiveTextSize, nullptr, nullptr,
                                      kCharsEffective),
    Chars<kQVPropertyTypeMixedCustom>(kTextStyleProperty, C::GetTextStyle<false>, C::SetTextStyle,
                                      &kQVTextStyleType, kCharsPlain),
    Chars<kQVPropertyTypeMixedCustom>(kTextStyleProperty, C::GetTextStyle<true>, nullptr,
                                      &kQVTextStyleType, kCharsEffective),
    Chars<kQVPropertyTypeMixedOptionalInt16>(kTextShiftProperty, C::GetTextShift, C::SetTextShift,
                                             nullptr, kCharsPlain),
    Chars<kQVPropertyTypeMixedInt16>(kTextShiftProperty, C::GetEffectiveTextShift, nullptr, nullptr,
                                     kCharsEffective),
    Chars<kQVPropertyTypeMixedOptionalBool>(kTextStyleProperty, C::GetStyleCode, C::SetStyleCode,
                                            nullptr, kCharsKeyed),
    Chars<kQVPropertyTypeMixedBool>(kTextStyleProperty, C::GetEffectiveStyleCode, nullptr, nullptr,
                                    kCharsKeyedEffective),
};

}  // namespace

extern "C" {

// The row count comes from the array itself, so rows can be added to kChunkEntries without a
// change here.
const QVPropertyTable kQVFieldChunkPropertyTable = {
    &kQVFieldScrollPropertyTable, uint32_t(std::size(kChunkEntries)), kChunkEntries};

}  // extern "C"
