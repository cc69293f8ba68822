// The field's property rows for the whole field: its switches and values, the tab lists, and
// the text forms of a card's text.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/text/field.h"
#include "engine/text/field_property_types.h"
#include "engine/text/field_strings.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Property ids that tie the rows of kFieldEntries to their accessors. The list does not run in
// numeric order, so look for a clash across the whole enum before adding a number.
enum : uint32_t {
    kAutoTabProperty = 550,
    kDontSearchProperty = 551,
    kDontWrapProperty = 552,
    kFixedLineHeightProperty = 553,
    kWideMarginsProperty = 554,
    kFirstIndentProperty = 555,
    kLockTextProperty = 556,
    kSharedTextProperty = 557,
    kShowLinesProperty = 558,
    kFormattedWidthProperty = 561,
    kFormattedHeightProperty = 562,
    kListBehaviorProperty = 571,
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
    kMultipleHilitesProperty = 582,
    kNonContiguousHilitesProperty = 583,
    kTabStopsProperty = 585,
    kToggleHilitesProperty = 586,
    kThreeDHiliteProperty = 587,
    kHGridProperty = 589,
    kVGridProperty = 590,
    kTabAlignProperty = 609,
    kTabWidthsProperty = 610,
    kEncodingProperty = 611,
    kHilitedLinesProperty = 584,
    kTraversalOnProperty = 461,
    kFlaggedRangesProperty = 608,
    kPageHeightsProperty = 591,
    kPageRangesProperty = 592,
    kCursorMovementProperty = 644,
    kTextDirectionProperty = 645,
    kKeyboardTypeProperty = 678,
    kReturnKeyTypeProperty = 680,
    kAutoArmProperty = 463,
    kAutoHiliteProperty = 464,
    kStyleProperty = 460,
    kLabelProperty = 497,
    kTextAlignProperty = 297,
};

// Bits of the field's flag word that this code spells out itself; the other bits used below come
// in under kQVFieldFlag and kQVObjectFlag names. kFlagTextAlign is a two-bit mask holding one of
// four values, not a switch, so it must not go through GetFlag or SetFlag. kFlagNoAutoHilite is
// stored inverted: the bit set means the property is false.
enum : uint32_t {
    kFlagHGrid = 0x2,
    kFlagTextAlign = 0x600,
    kFlagAutoTab = 0x4000,
    kFlagShowLines = 0x80000,
    kFlagMultipleHilites = 0x01000000,
    kFlagNonContiguousHilites = 0x02000000,
    kFlagNoAutoHilite = 0x10000000,
    kFlagToggleHilites = 0x20000000,
    kFlagThreeDHilite = 0x40000000,
    kFlagAutoArm = 0x80000000,
};

// Both the margin that SetWideMargins applies and the threshold GetWideMargins tests against, so
// the two must share this constant for a set to read back as true.
constexpr int16_t kWideMargin = 14;
// Thrown together with the complete list text when an item of a tab list is empty, negative or not
// a whole decimal number.
constexpr uint32_t kErrorTabList = 204;
// End position passed with start 0 when a getter wants the card's entire text, which saves
// measuring the text first.
constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// Codes for the style keywords. No field stores them: GetStyle works the code out from the flags
// and SetStyle turns it back into flags and scroll bars.
enum : uint32_t {
    kStyleScrolling = 0,
    kStyleRectangle = 1,
    kStyleTransparent = 2,
    kStyleShadow = 3,
    kStyleOpaque = 4,
};

// The descriptor below takes its count from std::size of this array, so a new style needs its
// keyword here, a code above, and a branch in both GetStyle and SetStyle.
const QVExecEnumEntry kFieldStyles[] = {{"scrolling", kStyleScrolling, 0},
                                        {"rectangle", kStyleRectangle, 0},
                                        {"transparent", kStyleTransparent, 0},
                                        {"shadow", kStyleShadow, 0},
                                        {"opaque", kStyleOpaque, 0}};
const QVExecEnumDescriptor kFieldStyleType = {"Interface.FieldStyle",
                                              uint32_t(std::size(kFieldStyles)), kFieldStyles};
const QVExecEnumEntry kCursorMovements[] = {{"default", 0, 0}, {"visual", 1, 0}, {"logical", 2, 0}};
const QVExecEnumDescriptor kCursorMovementType = {
    "Interface.CursorMovement", uint32_t(std::size(kCursorMovements)), kCursorMovements};
// The keyword auto is stored as -1. The accessors cast between int32_t and uint32_t, and the entry
// uses the same cast, so -1 survives the trip in both directions.
const QVExecEnumEntry kTextDirections[] = {{"auto", uint32_t(-1), 0}, {"rtl", 1, 0}, {"ltr", 0, 0}};
const QVExecEnumDescriptor kTextDirectionType = {
    "Interface.TextDirection", uint32_t(std::size(kTextDirections)), kTextDirections};
// The empty keyword and default are different values, 0 and 1. The setter narrows the value to
// uint8_t, which the codes 0 to 9 fit.
const QVExecEnumEntry kKeyboardTypes[] = {
    {"", 0, 0},       {"default", 1, 0}, {"alphabet", 2, 0}, {"numeric", 3, 0}, {"decimal", 4, 0},
    {"number", 5, 0}, {"phone", 6, 0},   {"email", 7, 0},    {"url", 8, 0},     {"contact", 9, 0}};
const QVExecEnumDescriptor kKeyboardTypeType = {
    "Interface.KeyboardType", uint32_t(std::size(kKeyboardTypes)), kKeyboardTypes};
// As with the keyboard types, 0 is the empty keyword and 1 is default. Codes must stay below 256
// because SetReturnKeyType narrows them to a byte.
const QVExecEnumEntry kReturnKeyTypes[] = {
    {"", 0, 0},     {"default", 1, 0}, {"go", 2, 0},    {"google", 3, 0},
    {"join", 4, 0}, {"next", 5, 0},    {"route", 6, 0}, {"search", 7, 0},
    {"send", 8, 0}, {"yahoo", 9, 0},   {"done", 10, 0}, {"emergency call", 11, 0}};
const QVExecEnumDescriptor kReturnKeyTypeType = {
    "Interface.ReturnKeyType", uint32_t(std::size(kReturnKeyTypes)), kReturnKeyTypes};
// The values are the alignment bits exactly as they lie in the flag word, so the accessors mask
// with kFlagTextAlign and never shift. Left is both bits clear, which the empty keyword shares;
// justify is the center and right bits together, 0x200 | 0x400 = 0x600.
const QVExecEnumEntry kTextAligns[] = {
    {"left", 0, 0}, {"", 0, 0}, {"center", 0x200, 0}, {"right", 0x400, 0}, {"justify", 0x600, 0}};
}  // namespace

const QVExecEnumDescriptor kQVFieldTextAlignType = {"Interface.TextAlign",
                                                    uint32_t(std::size(kTextAligns)), kTextAligns};

namespace {

// Neither is settable; 2 (paragraphs that differ) has no keyword.
const QVExecEnumEntry kEncodings[] = {{"native", 0, 1}, {"unicode", 1, 1}};
}  // namespace

const QVExecEnumDescriptor kQVFieldEncodingType = {"Interface.Encoding",
                                                   uint32_t(std::size(kEncodings)), kEncodings};

namespace {

// The tab lists as custom values: the stops and their count.
struct TabStops {
    // Absolute positions in a block from QVMemoryAllocate, released by FreeTabs. Widths are never
    // stored here; they exist only in the text form.
    uint16_t* stops;
    uint16_t count;
};
using TabAlignments = QVFieldTabAlignments;

// Reads the text into absolute stops for either property. With kWidths true each number is a
// distance from the stop before it, and the parser adds the distances up, so tabStops and
// tabWidths hand the same kind of value to SetTabs.
template <bool kWidths>
bool ParseTabs(QVExecContext& context, QVStringRef text, void* r_value) {
    auto value = static_cast<TabStops*>(r_value);
    return QVFieldParseTabList(context, kWidths, text, value->stops, value->count);
}
// The inverse of ParseTabs: the stored stops are absolute in both cases, and kWidths decides
// whether they are written as they are or as differences.
template <bool kWidths>
bool FormatTabs(QVExecContext&, const void* value, QVStringRef& r_text) {
    auto tabs = static_cast<const TabStops*>(value);
    return QVFieldFormatTabList(kWidths, tabs->stops, tabs->count, r_text);
}
// Clears the pointer after the release so the value does not keep an address that is no longer
// valid. The count is left as it was, so the stops must not be read afterwards.
void FreeTabs(QVExecContext&, void* value) {
    auto tabs = static_cast<TabStops*>(value);
    QVMemoryDeallocate(tabs->stops);
    tabs->stops = nullptr;
}

const QVPropertyCustomDescriptor kTabStopsType = {"Interface.FieldTabStops", sizeof(TabStops),
                                                  ParseTabs<false>, FormatTabs<false>, FreeTabs};
const QVPropertyCustomDescriptor kTabWidthsType = {"Interface.FieldTabWidths", sizeof(TabStops),
                                                   ParseTabs<true>, FormatTabs<true>, FreeTabs};

// Matching ignores letter case and drops spaces around the words. An unknown word fails the parse
// without throwing an error of its own, unlike the tab list parser, which throws through the
// context.
bool ParseAlignments(QVExecContext&, QVStringRef text, void* r_value) {
    auto value = static_cast<TabAlignments*>(r_value);
    return QVFieldParseTabAlignments(text, value->codes, value->count);
}
bool FormatAlignments(QVExecContext&, const void* value, QVStringRef& r_text) {
    auto alignments = static_cast<const TabAlignments*>(value);
    return QVFieldFormatTabAlignments(alignments->codes, alignments->count, r_text);
}
void FreeAlignments(QVExecContext&, void* value) {
    auto alignments = static_cast<TabAlignments*>(value);
    QVMemoryDeallocate(alignments->codes);
    alignments->codes = nullptr;
}

}  // namespace

const QVPropertyCustomDescriptor kQVFieldTabAlignmentsType = {
    "Interface.FieldTabAlignments", sizeof(TabAlignments), ParseAlignments, FormatAlignments,
    FreeAlignments};

namespace {

// The items of a comma list, spaces around them dropped.
std::vector<std::string> Items(QVStringRef text) {
    std::vector<std::string> items;
    std::string native;
    if (!QVFieldNativeOf(text, native) || native.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t comma = native.find(',', start);
        // At the last item there is no comma, and passing npos as the length takes the rest of the
        // string. The subtraction is therefore made only when a comma was found.
        std::string item = native.substr(start, comma == std::string::npos ? comma : comma - start);
        size_t first = item.find_first_not_of(" \t");
        size_t last = item.find_last_not_of(" \t");
        // An item made only of blanks has no first character to keep and becomes an empty string;
        // calling substr with npos as its start would throw.
        items.push_back(first == std::string::npos ? std::string()
                                                   : item.substr(first, last - first + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// UTF-16 data in host order as a string; an odd length is no UTF-16.
bool StringOfUnicodeData(QVDataRef data, QVStringRef& r_text) {
    uint32_t length = QVDataGetLength(data);
    if (length % 2 != 0) return false;
    std::u16string units(length / 2, u'\0');
    if (length != 0) std::memcpy(units.data(), QVDataGetBytePtr(data), length);
    return QVStringCreateWithChars(units.data(), units.size(), r_text);
}

// Writes the units in host byte order with no byte order mark, which is the form
// StringOfUnicodeData reads back. Each unit takes two bytes, so three units give six bytes of
// data.
bool UnicodeDataOfString(QVStringRef text, QVDataRef& r_data) {
    std::u16string units;
    if (!QVFieldUnitsOf(text, units)) return false;
    return QVDataCreateWithBytes(units.data(), uint32_t(units.size() * 2), r_data);
}

// The formatted form as paragraphs: single line breaks join lines with a space, blank lines
// end paragraphs.
bool JoinFormattedLines(QVStringRef text, QVStringRef& r_text) {
    std::u16string units, joined;
    if (!QVFieldUnitsOf(text, units)) return false;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] != u'\n') {
            joined.push_back(units[i]);
            continue;
        }
        size_t run = 1;
        // Counts the whole run of breaks from i before choosing what to write, since one break and
        // several mean different things.
        while (i + run < units.size() && units[i + run] == u'\n')
            ++run;
        if (run == 1)
            joined.push_back(u' ');
        else
            joined.push_back(u'\n');
        // Steps to the last break of the run; the loop's own increment then moves past it. Without
        // this each break of a run would be looked at again as the start of a shorter run.
        i += run - 1;
    }
    return QVStringCreateWithChars(joined.data(), joined.size(), r_text);
}

}  // namespace

// The outputs are written only after everything has succeeded, so a failure leaves the caller's
// pointer and count untouched. On success the block belongs to the caller; an empty list gives a
// null block and a count of 0, which is a valid value and not an error.
bool QVFieldParseTabList(QVExecContext& context, bool widths, QVStringRef text, uint16_t*& r_stops,
                         uint16_t& r_count) {
    std::vector<std::string> items = Items(text);
    std::vector<uint16_t> stops;
    for (const std::string& item : items) {
        char* end = nullptr;
        // For an empty item strtoll is not called and end stays null. The test below must
        // therefore check item.empty() before it looks at *end.
        long long number = item.empty() ? -1 : std::strtoll(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || number < 0) {
            context.Throw(kErrorTabList, text);
            return false;
        }
        int64_t stop = number;
        // Widths are always added to the stop before: "50,30,20" becomes 50, 80, 100. In a plain
        // stop list only a number smaller than its predecessor is taken as relative: "100,50"
        // becomes 100, 150, while "100,200" stays as written and "100,100" keeps two equal stops.
        // The result never decreases.
        if (!stops.empty() && (widths || stop < stops.back())) stop += stops.back();
        // Checked after the addition because the sum is what gets stored in 16 bits. Widths
        // "65000,1000" pass one by one but add up to 66000, which is out of range.
        if (stop > 65535) {
            context.Throw(kQVExecErrorPropertyRange);
            return false;
        }
        stops.push_back(uint16_t(stop));
    }
    uint16_t* block = nullptr;
    if (!stops.empty()) {
        void* memory = nullptr;
        if (!QVMemoryAllocate(stops.size() * sizeof(uint16_t), memory)) return false;
        block = static_cast<uint16_t*>(memory);
        std::memcpy(block, stops.data(), stops.size() * sizeof(uint16_t));
    }
    r_stops = block;
    r_count = uint16_t(stops.size());
    return true;
}

// For widths each stop is written as its distance from the one before, the first as its own value:
// 50, 80, 100 gives "50,30,20". Parsing that text as widths gives the same stops again. A count of
// 0 gives an empty string and never touches the pointer.
bool QVFieldFormatTabList(bool widths, const uint16_t* stops, uint16_t count, QVStringRef& r_text) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        if (i != 0) out += ",";
        int32_t value = stops[i];
        // The difference is taken from the stored neighbour, not from a running total, so the
        // order of the loop does not matter to the values.
        if (widths && i != 0) value -= stops[i - 1];
        out += std::to_string(value);
    }
    return QVStringCreateWithNativeChars(out.data(), out.size(), r_text);
}

// The code of a word is its index in kWords, and QVFieldFormatTabAlignments relies on the same
// numbering. As with the tab list, the outputs are set only on success and an empty list gives a
// null block with count 0.
bool QVFieldParseTabAlignments(QVStringRef text, int32_t*& r_codes, uint16_t& r_count) {
    static const char* const kWords[] = {"left", "center", "right"};
    std::vector<int32_t> codes;
    // Takes each item by value because it is lowercased in place before the comparison.
    for (std::string item : Items(text)) {
        for (char& c : item)
            c = char(std::tolower(uint8_t(c)));
        int32_t code = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (item == kWords[i]) code = i;
        if (code < 0) return false;
        codes.push_back(code);
    }
    int32_t* block = nullptr;
    if (!codes.empty()) {
        void* memory = nullptr;
        if (!QVMemoryAllocate(codes.size() * sizeof(int32_t), memory)) return false;
        block = static_cast<int32_t*>(memory);
        std::memcpy(block, codes.data(), codes.size() * sizeof(int32_t));
    }
    r_codes = block;
    r_count = uint16_t(codes.size());
    return true;
}

// Writes "left,center" for the codes 0 and 1. A code outside 0 to 3 would index past kWords, so it
// fails the whole call and r_text is not set.
bool QVFieldFormatTabAlignments(const int32_t* codes, uint16_t count, QVStringRef& r_text) {
    static const char* const kWords[] = {"left", "center", "right", "justify"};
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        if (codes[i] < 0 || codes[i] > 3) return false;
        if (i != 0) out += ",";
        out += kWords[codes[i]];
    }
    return QVStringCreateWithNativeChars(out.data(), out.size(), r_text);
}

using FieldRanges = QVFieldRangeList;

namespace {

// Reads one "first,last" line. The split is at the first comma, so "3,5" gives 3 and 5, while
// "3,5,7" fails because the second part "5,7" does not end after its number. r_pair may already
// hold the first number when the second one fails, so it is of use only after a true return.
bool ParseRangeLine(const std::string& line, std::pair<int32_t, int32_t>& r_pair) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) return false;
    auto number = [](const std::string& text, int32_t& r_value) {
        if (text.empty()) return false;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise reject a good number.
        errno = 0;
        long long value = std::strtoll(text.c_str(), &end, 10);
        // The first character must be a digit or a minus, which shuts out the leading blanks and
        // plus sign strtoll would accept. The limits are then checked on the long long, before the
        // narrowing to int32_t could change the value.
        if (*end != '\0' || errno != 0 || !(std::isdigit(uint8_t(text[0])) || text[0] == '-') ||
            value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            return false;
        r_value = int32_t(value);
        return true;
    };
    return number(line.substr(0, comma), r_pair.first) &&
           number(line.substr(comma + 1), r_pair.second);
}

// The value holds a pointer to a heap vector, which FreeRanges deletes. The pointer is cleared
// before anything can fail, so a failed parse leaves null and not an undefined address. Empty text
// succeeds with an empty vector.
bool ParseRanges(QVExecContext&, QVStringRef text, void* r_value) {
    auto value = static_cast<FieldRanges*>(r_value);
    value->pairs = nullptr;
    std::string native;
    if (!QVFieldNativeOf(text, native)) return false;
    auto pairs = new (std::nothrow) std::vector<std::pair<int32_t, int32_t>>;
    if (pairs == nullptr) return false;
    size_t start = 0;
    while (start < native.size()) {
        size_t end = native.find('\n', start);
        std::string line = native.substr(start, end == std::string::npos ? end : end - start);
        // An empty line ends the list, and whatever follows is ignored: "1,2\n\n3,4" gives the
        // single pair 1,2. One newline after the last pair is harmless, since start then equals
        // the size and the loop ends.
        if (line.empty()) break;
        std::pair<int32_t, int32_t> pair;
        if (!ParseRangeLine(line, pair)) {
            // The vector has not been handed to the value yet, so it has to be released here.
            delete pairs;
            return false;
        }
        pairs->push_back(pair);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    value->pairs = pairs;
    return true;
}
// One pair to a line with no newline after the last, which is the form ParseRanges reads. A null
// vector is written like an empty one, as an empty string.
bool FormatRanges(QVExecContext&, const void* value, QVStringRef& r_text) {
    auto ranges = static_cast<const FieldRanges*>(value);
    std::string out;
    if (ranges->pairs != nullptr)
        for (const auto& [first, last] : *ranges->pairs) {
            if (!out.empty()) out += "\n";
            out += std::to_string(first) + "," + std::to_string(last);
        }
    return QVStringCreateWithNativeChars(out.data(), out.size(), r_text);
}
// Deleting null does nothing, so this also serves a value whose parse or getter failed before a
// vector was made.
void FreeRanges(QVExecContext&, void* value) {
    auto ranges = static_cast<FieldRanges*>(value);
    delete ranges->pairs;
    ranges->pairs = nullptr;
}
}  // namespace

const QVPropertyCustomDescriptor kQVFieldRangesType = {"Interface.FieldRanges", sizeof(FieldRanges),
                                                       ParseRanges, FormatRanges, FreeRanges};

// ---- The accessors ------------------------------------------------------------------------

struct QVFieldPropertyAccess {
    // The casts are unchecked: target must point to a QVPropertyTarget whose object really is a
    // QVField. The table is returned by QVField::GetPropertyTable, which is what ties these
    // accessors to fields.
    static QVField* Of(void* target) {
        return static_cast<QVField*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // The part id of the target names the card whose text the text, encoding and flagged range
    // accessors work on. The flag and layout accessors ignore it.
    static uint32_t CardOf(void* target) { return static_cast<QVPropertyTarget*>(target)->part_id; }

    // A layout setting changed: the whole text again, the scroll kept within its limits.
    static void Relayout(QVField* field) { field->RelayoutKeepingScroll(); }
    // A setting that moves no line: the extents of what asks, the scroll clamped.
    static void RelayoutLight(QVField* field) { field->RelayoutIfOpen(false, 0, 0); }

    template <uint32_t kFlag>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlag) != 0;
    }
    // Returns early when nothing changes, which spares a full relayout of the text. Properties
    // that force other flags or touch the scroll bars have setters of their own instead.
    template <uint32_t kFlag>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        if (((field->GetFlags() & kFlag) != 0) == value) return;
        field->SetFlags(value, kFlag);
        // The rules and the hilite frame are drawn over the lines, not laid out with them.
        if constexpr (kFlag == kFlagShowLines || kFlag == kFlagThreeDHilite)
            RelayoutLight(field);
        else
            Relayout(field);
    }
    // On a list or a field with a vertical grid a set to false is quietly turned into true, so the
    // property still reads true afterwards and no error is raised.
    static void SetDontWrap(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        // A list or a vertical grid never wraps.
        if ((field->GetFlags() & (uint32_t(kQVFieldFlagListBehavior) | kQVFieldFlagVGrid)) != 0)
            value = true;
        field->SetFlags(value, kQVFieldFlagDontWrap);
        Relayout(field);
    }
    // Turning the grid on also turns wrapping off, which keeps the rule that SetDontWrap enforces.
    // Turning it off leaves dontWrap set; wrapping must then be restored through its own property.
    static void SetVGrid(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        field->SetFlags(value, kQVFieldFlagVGrid);
        if (value) field->SetFlags(true, kQVFieldFlagDontWrap);
        Relayout(field);
    }
    static void SetLockText(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        bool list = (field->GetFlags() & kQVFieldFlagListBehavior) != 0;
        // A list stays locked whatever the caller asks for. The early return below is skipped for
        // a list, so the steps after it run even when the flag already has the right value.
        if (list) value = true;
        if (((field->GetFlags() & kQVFieldFlagLockText) != 0) == value && !list) return;
        field->SetFlags(value, kQVFieldFlagLockText);
        // Runs after the flag is changed, so LeaveText already sees the new lock state.
        field->LeaveText();
        // Either bar may be absent and its getter then gives null. The flag is cleared for locking
        // and unlocking alike, so the bars never take part in traversal after this call.
        for (QVControl* bar : {field->GetHScrollbar(), field->GetVScrollbar()})
            if (bar != nullptr) bar->SetFlags(false, kQVObjectFlagTraversalOn);
        RelayoutLight(field);
    }
    // Unlike lockText, list behavior does not force the value here; it only makes the rest of the
    // steps run when the flag is unchanged.
    static void SetTraversalOn(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        bool list = (field->GetFlags() & kQVFieldFlagListBehavior) != 0;
        if (((field->GetFlags() & kQVObjectFlagTraversalOn) != 0) == value && !list) return;
        field->SetFlags(value, kQVObjectFlagTraversalOn);
        field->LeaveText();
        // A field that can no longer take the focus gives up its selection.
        if (!value && (field->GetState() & kQVObjectStateFocused) != 0) field->Unselect();
        for (QVControl* bar : {field->GetHScrollbar(), field->GetVScrollbar()})
            if (bar != nullptr) bar->SetFlags(false, kQVObjectFlagTraversalOn);
        RelayoutLight(field);
    }
    // The hilites of an open field are cleared before the comparison, so setting the value it
    // already has still drops the selected lines. Turning the behavior on also locks the text and
    // stops wrapping; turning it off takes back neither of these.
    static void SetListBehavior(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        if (field->GetOpenCount() != 0) (void)field->ClearListHilites();
        if (((field->GetFlags() & kQVFieldFlagListBehavior) != 0) == value) return;
        field->SetFlags(value, kQVFieldFlagListBehavior);
        if (value) field->SetFlags(true, uint32_t(kQVFieldFlagLockText) | kQVFieldFlagDontWrap);
        Relayout(field);
    }
    // The outputs are reset first, so no selection and a failed allocation both leave a null array
    // with count 0; only the failure marks the context. The filled block is passed on to the
    // caller and not freed here.
    static void GetHilitedLines(QVExecContext& context, void* target, uint32_t& r_count,
                                int32_t*& r_array) {
        r_count = 0;
        r_array = nullptr;
        std::vector<uint32_t> lines = Of(target)->GetHilitedLines();
        if (lines.empty()) return;
        void* block;
        if (!QVMemoryAllocate(sizeof(int32_t) * lines.size(), block)) {
            Fail(context);
            return;
        }
        r_array = static_cast<int32_t*>(block);
        for (uint32_t line : lines)
            r_array[r_count++] = int32_t(line);
    }
    // The whole list is checked before the field is touched, so one bad number leaves the old
    // selection in place. Numbers from 0 to 65535 pass; the first one outside is thrown along with
    // the range error, a negative one in its unsigned form.
    static void SetHilitedLines(QVExecContext& context, void* target, uint32_t count,
                                int32_t* values) {
        std::vector<uint32_t> lines;
        for (uint32_t i = 0; i < count; ++i) {
            if (values[i] < 0 || values[i] > 65535) {
                context.ThrowWithNumber(kQVExecErrorPropertyRange, uint32_t(values[i]));
                return;
            }
            lines.push_back(uint32_t(values[i]));
        }
        Of(target)->SetHilitedLines(lines.data(), uint32_t(lines.size()), true);
    }
    // Fetches the ranges into a local vector and builds the value's own vector only after that
    // succeeds. On either failure pairs is null, which FormatRanges and FreeRanges both accept.
    static void GetFlaggedRanges(QVExecContext& context, void* target, void* r_value) {
        auto value = static_cast<FieldRanges*>(r_value);
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        value->pairs = nullptr;
        if (!Of(target)->GetFlaggedRanges(CardOf(target), ranges)) {
            Fail(context);
            return;
        }
        value->pairs = new (std::nothrow) std::vector<std::pair<int32_t, int32_t>>;
        if (value->pairs == nullptr) {
            Fail(context);
            return;
        }
        for (const auto& [first, last] : ranges)
            value->pairs->emplace_back(int32_t(first), int32_t(last));
    }
    // A null vector means no ranges, the same as an empty one. The static empty vector exists so
    // the reference passed on has something to refer to in that case.
    static void SetFlaggedRanges(QVExecContext& context, void* target, const void* value) {
        auto ranges = static_cast<const FieldRanges*>(value);
        static const std::vector<std::pair<int32_t, int32_t>> kNone;
        if (!Of(target)->SetFlaggedRanges(CardOf(target),
                                          ranges->pairs != nullptr ? *ranges->pairs : kNone))
            Fail(context);
    }
    // Paginate yields heights and ranges in one pass; this getter keeps the heights and drops the
    // ranges, and GetPageRanges does the reverse. Both paginate anew on each read, so reading the
    // two properties does the work twice.
    static void GetPageHeights(QVExecContext& context, void* target, uint32_t& r_count,
                               int32_t*& r_array) {
        r_count = 0;
        r_array = nullptr;
        std::vector<int32_t> heights;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        Of(target)->Paginate(heights, ranges);
        if (heights.empty()) return;
        void* block;
        if (!QVMemoryAllocate(sizeof(int32_t) * heights.size(), block)) {
            Fail(context);
            return;
        }
        r_array = static_cast<int32_t*>(block);
        for (int32_t height : heights)
            r_array[r_count++] = height;
    }
    static void GetPageRanges(QVExecContext& context, void* target, void* r_value) {
        auto value = static_cast<FieldRanges*>(r_value);
        value->pairs = new (std::nothrow) std::vector<std::pair<int32_t, int32_t>>;
        if (value->pairs == nullptr) {
            Fail(context);
            return;
        }
        std::vector<int32_t> heights;
        // Fills the value's vector directly, so no copy is needed and the value owns the result at
        // once.
        Of(target)->Paginate(heights, *value->pairs);
    }
    // The flag says that hiliting is off, hence the == 0 here and the negation in the setter. A
    // field with the bit clear reads as true.
    static void GetAutoHilite(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlagNoAutoHilite) == 0;
    }
    static void SetAutoHilite(QVExecContext&, void* target, bool value) {
        Of(target)->SetFlags(!value, kFlagNoAutoHilite);
    }
    // The comparison comes first so that SwitchSharedText is called only for a real change. The
    // text is laid out again afterwards because the switch may change which paragraphs the card
    // shows.
    static void SetSharedText(QVExecContext&, void* target, bool value) {
        QVField* field = Of(target);
        if (field->IsSharedText() == value) return;
        field->SwitchSharedText(value);
        Relayout(field);
    }
    // Judged by the left margin alone, so a field whose left margin was set to 20 by other means
    // also reads as wide.
    static void GetWideMargins(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->GetLeftMargin() >= kWideMargin;
    }
    static void SetWideMargins(QVExecContext& context, void* target, bool value) {
        QVField* field = Of(target);
        int16_t margin = value ? kWideMargin : kQVFieldMargin;
        // Only the left margin is compared. If it already has the target size nothing is done,
        // even when the other three margins differ from it.
        if (field->GetLeftMargin() == margin) return;
        // The qualified call runs QVControl's version, not any override in QVField, and the layout
        // is then refreshed by the light relayout that follows.
        field->QVControl::SetMargins(context, QVMarginsValue{1, margin, margin, margin, margin});
        RelayoutLight(field);
    }

    // The tests run in order of precedence. A vertical scroll bar makes the style scrolling
    // whatever else is set; without one, a field that is not opaque is transparent even if it has
    // a border or shadow. A shadow outranks a border, and an opaque field with neither is opaque.
    static void GetStyle(QVExecContext&, void* target, uint32_t& r_value) {
        uint32_t flags = Of(target)->GetFlags();
        r_value = (flags & kQVFieldFlagVScrollbar) != 0    ? kStyleScrolling
                  : (flags & kQVObjectFlagOpaque) == 0     ? kStyleTransparent
                  : (flags & kQVObjectFlagShadow) != 0     ? kStyleShadow
                  : (flags & kQVObjectFlagShowBorder) != 0 ? kStyleRectangle
                                                           : kStyleOpaque;
    }
    static void SetStyle(QVExecContext&, void* target, uint32_t value) {
        QVField* field = Of(target);
        // Taken before any change and compared at the end, so a set that ends with the same flags
        // costs no relayout even though bits were cleared and set again on the way.
        uint32_t before = field->GetFlags();
        field->SetFlags(false, kQVObjectFlagShowBorder | kQVObjectFlagOpaque | kQVObjectFlagShadow);
        if (value == kStyleScrolling) {
            // A bar that is already there is kept, not made again. The other styles remove both
            // bars, because GetStyle would otherwise go on answering scrolling.
            if ((field->GetFlags() & kQVFieldFlagVScrollbar) == 0)
                field->SetOwnScrollbar(false, true);
            field->SetFlags(true, kQVObjectFlagShowBorder | kQVObjectFlagOpaque);
        } else {
            field->SetOwnScrollbar(true, false);
            field->SetOwnScrollbar(false, false);
            uint32_t set = value == kStyleRectangle ? kQVObjectFlagShowBorder | kQVObjectFlagOpaque
                           : value == kStyleTransparent ? kQVObjectFlagThreeD
                           : value == kStyleShadow
                               ? kQVObjectFlagShowBorder | kQVObjectFlagOpaque | kQVObjectFlagShadow
                               : kQVObjectFlagOpaque;
            field->SetFlags(true, set);
        }
        if (field->GetFlags() != before) Relayout(field);
    }

    static void GetFirstIndent(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->GetFirstIndent();
    }
    // The indent uses the light relayout, so unlike a change of tabs or text direction it does not
    // lay the whole text out again.
    static void SetFirstIndent(QVExecContext&, void* target, int16_t value) {
        Of(target)->SetFirstIndent(value);
        RelayoutLight(Of(target));
    }
    // What the field would measure to show all its text: the laid-out extents with the
    // margins and the frame around the content; a closed field answers 0.
    static void GetFormattedWidth(QVExecContext&, void* target, int16_t& r_value) {
        QVField* field = Of(target);
        r_value = 0;
        if (field->GetOpenCount() == 0) return;
        // Must come before the text width is read, so that the extents match the current layout.
        field->ComputeExtents(false);
        int32_t width = field->GetLeftMargin() + field->GetRightMargin() + field->GetTextWidth() +
                        field->GetRect().width - field->GetContentWidth();
        uint32_t flags = field->GetFlags();
        // In a wrapping field the vertical bar's width is taken off the total: in the example
        // above a bar 16 wide turns 236 into 220. If the flag is set but there is no bar control
        // yet, the field's nominal bar width stands in for it.
        if ((flags & kQVFieldFlagVScrollbar) != 0 && (flags & kQVFieldFlagDontWrap) == 0)
            width -= field->GetVScrollbar() != nullptr ? field->GetVScrollbar()->GetRect().width
                                                       : field->GetScrollbarWidth();
        r_value = int16_t(width);
    }
    // The same sum for the height, less a fixed 12. Margins of 8 and 8, a rectangle 100 high, text
    // 300 high and a content height of 80 give 16 + 100 + 300 - 80 - 12 = 324. No correction is
    // made for a horizontal bar.
    static void GetFormattedHeight(QVExecContext&, void* target, int16_t& r_value) {
        QVField* field = Of(target);
        r_value = 0;
        if (field->GetOpenCount() == 0) return;
        field->ComputeExtents(false);
        r_value =
            int16_t(field->GetTopMargin() + field->GetBottomMargin() + field->GetRect().height +
                    field->GetTextHeight() - field->GetContentHeight() - 12);
    }
    static void GetCursorMovement(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = uint32_t(Of(target)->GetCursorMovement());
    }
    static void SetCursorMovement(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetCursorMovement(int32_t(value));
    }
    static void GetTextDirection(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = uint32_t(Of(target)->GetTextDirection());
    }
    // Direction affects how lines are built, so the full relayout follows. Cursor movement, by
    // contrast, is simply stored.
    static void SetTextDirection(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetTextDirection(int32_t(value));
        Relayout(Of(target));
    }
    // A field with no label answers the shared empty string, so callers get no null. The result is
    // retained in both cases, because the reference is handed to the caller.
    static void GetLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef label = Of(target)->GetLabel();
        r_value = QVValueRetain(label != nullptr ? label : kQVEmptyString);
    }
    static void SetLabel(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetLabel(value);
    }
    // Sorts each paragraph of the card as native or not; one with no text counts as native. All
    // native gives 0, none native gives 1, and a mix gives 2. A card without paragraphs gives 0.
    static void GetEncoding(QVExecContext&, void* target, uint32_t& r_value) {
        bool native = false, wide = false;
        (void)QVRingListEach(Of(target)->GetParagraphsForCard(CardOf(target)),
                             [&](QVParagraph* paragraph) {
                                 QVStringRef text = paragraph->GetText();
                                 if (text == nullptr || QVStringIsNative(text))
                                     native = true;
                                 else
                                     wide = true;
                                 // Returning true keeps the walk going, so it visits the whole
                                 // ring even after both kinds have been seen.
                                 return true;
                             });
        r_value = native && wide ? 2 : wide ? 1 : 0;
    }
    // Both instantiations copy the same absolute stops; kWidths plays no part in the copy. The
    // difference between the two properties arises in FormatTabs, which turns the stops into
    // widths when asked. The copy keeps the value independent of the field's own array.
    template <bool kWidths>
    static void GetTabs(QVExecContext&, void* target, void* r_storage) {
        QVField* field = Of(target);
        auto tabs = static_cast<TabStops*>(r_storage);
        tabs->count = field->CountTabStops();
        if (tabs->count == 0) return;
        void* memory = nullptr;
        if (!QVMemoryAllocate(tabs->count * sizeof(uint16_t), memory)) {
            tabs->count = 0;
            return;
        }
        tabs->stops = static_cast<uint16_t*>(memory);
        std::memcpy(tabs->stops, field->GetTabStops(), tabs->count * sizeof(uint16_t));
    }
    // Serves tabStops and tabWidths alike, because both parsers deliver absolute stops. If the
    // field refuses the list, the error status is set and no relayout takes place.
    static void SetTabs(QVExecContext& context, void* target, const void* storage) {
        auto tabs = static_cast<const TabStops*>(storage);
        if (!Of(target)->SetTabStops(tabs->stops, tabs->count)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        Relayout(Of(target));
    }
    // Copies the field's codes into a block that FreeAlignments releases, so the value stays valid
    // if the field's alignments change later. The size is counted in int32_t, twice that of a tab
    // stop.
    static void GetTabAlign(QVExecContext&, void* target, void* r_storage) {
        QVField* field = Of(target);
        auto alignments = static_cast<TabAlignments*>(r_storage);
        alignments->count = field->CountTabAlignments();
        if (alignments->count == 0) return;
        void* memory = nullptr;
        if (!QVMemoryAllocate(alignments->count * sizeof(int32_t), memory)) {
            alignments->count = 0;
            return;
        }
        alignments->codes = static_cast<int32_t*>(memory);
        std::memcpy(alignments->codes, field->GetTabAlignments(),
                    alignments->count * sizeof(int32_t));
    }
    static void SetTabAlign(QVExecContext& context, void* target, const void* storage) {
        auto alignments = static_cast<const TabAlignments*>(storage);
        if (!Of(target)->SetTabAlignments(alignments->codes, alignments->count)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        // New alignments move every tab: the text starts again from the top.
        Of(target)->RelayoutIfOpen(true, 0, 0);
    }
    static void GetKeyboardType(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetKeyboardType();
    }
    static void SetKeyboardType(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetKeyboardType(uint8_t(value));
    }
    static void GetReturnKeyType(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetReturnKeyType();
    }
    static void SetReturnKeyType(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetReturnKeyType(uint8_t(value));
    }
    // The row is optional in type, but this getter always writes a value and never nulls the
    // pointer: a field with both bits clear answers 0, the code for left. x_value must therefore
    // point to storage on entry.
    static void GetTextAlign(QVExecContext&, void* target, uint32_t*& x_value) {
        *x_value = Of(target)->GetFlags() & kFlagTextAlign;
    }
    static void SetTextAlign(QVExecContext&, void* target, uint32_t* value) {
        QVField* field = Of(target);
        // Both bits are cleared before the new ones are set, as the flag call only switches bits
        // one way. Going from center, 0x200, to right, 0x400, without this step would leave 0x600,
        // which is justify. A null value stops after the clearing and so means left.
        field->SetFlags(false, kFlagTextAlign);
        if (value != nullptr) field->SetFlags(true, *value & kFlagTextAlign);
        Relayout(field);
    }
    static void GetEffectiveTextAlign(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetFlags() & kFlagTextAlign;
    }

    // ---- The text forms of the reference's card ----
    static void Fail(QVExecContext& context) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    // The common end of the setters that build paragraphs. On failure any partly built ring is
    // deleted and the card keeps its old text; on success the ring passes to the field and must
    // not be touched by the caller again. Replacing the text always calls for a full relayout.
    static void Store(QVExecContext& context, void* target, bool made, QVParagraph* ring) {
        if (!made) {
            QVRingListDeleteAll(ring);
            Fail(context);
            return;
        }
        Of(target)->SetParagraphsForCard(CardOf(target), ring);
        Relayout(Of(target));
    }
    static void GetText(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->GetTextOfRange(CardOf(target), 0, kWhole, r_value)) Fail(context);
    }
    // The paragraphs are built completely before Store replaces the old ones. The unicode and
    // formatted text setters also end here, so all of them share this behavior.
    static void SetText(QVExecContext& context, void* target, QVStringRef value) {
        QVParagraph* ring = nullptr;
        bool made = Of(target)->ParagraphsFromText(value, ring);
        Store(context, target, made, ring);
    }
    static void GetUnicodeText(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVAutoStringRef text;
        // The || stops at the first failure, so the conversion never runs on a text that was not
        // fetched. The QVAutoStringRef releases the intermediate string on every path.
        if (!Of(target)->GetTextOfRange(CardOf(target), 0, kWhole, text.Out()) ||
            !UnicodeDataOfString(text.Get(), r_value))
            Fail(context);
    }
    static void SetUnicodeText(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        // Data that is no UTF-16 leaves the text as it was.
        if (!StringOfUnicodeData(value, text.Out())) {
            Fail(context);
            return;
        }
        SetText(context, target, text.Get());
    }
    static void GetPlainText(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->GetPlainTextOfRange(CardOf(target), 0, kWhole, r_value)) Fail(context);
    }
    static void GetUnicodePlainText(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVAutoStringRef text;
        if (!Of(target)->GetPlainTextOfRange(CardOf(target), 0, kWhole, text.Out()) ||
            !UnicodeDataOfString(text.Get(), r_value))
            Fail(context);
    }
    static void GetFormattedText(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->GetFormattedTextOfRange(CardOf(target), 0, kWhole, r_value)) Fail(context);
    }
    // Undoes the line breaks of the formatted form before storing: "one\ntwo\n\nthree" becomes the
    // two paragraphs "one two" and "three" by way of JoinFormattedLines.
    static void SetFormattedText(QVExecContext& context, void* target, QVStringRef value) {
        QVAutoStringRef joined;
        if (!JoinFormattedLines(value, joined.Out())) {
            Fail(context);
            return;
        }
        SetText(context, target, joined.Get());
    }
    static void GetUnicodeFormattedText(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVAutoStringRef text;
        if (!Of(target)->GetFormattedTextOfRange(CardOf(target), 0, kWhole, text.Out()) ||
            !UnicodeDataOfString(text.Get(), r_value))
            Fail(context);
    }
    // Three steps in a chain: bytes to string, formatted lines to paragraphs, then SetText. A
    // failure in either conversion returns before the field is changed.
    static void SetUnicodeFormattedText(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        if (!StringOfUnicodeData(value, text.Out())) {
            Fail(context);
            return;
        }
        SetFormattedText(context, target, text.Get());
    }
    // kEffective is passed on to the export and is the sole difference between the plain and the
    // effective row. The exported bytes become a native string, whose reference goes to r_value
    // without a further retain; the data block is released on return.
    template <bool kEffective>
    static void GetHtmlText(QVExecContext& context, void* target, QVValueRef& r_value) {
        QVAutoDataRef html;
        QVStringRef text = nullptr;
        if (!Of(target)->ExportHtml(CardOf(target), 0, kWhole, kEffective, html.Out()) ||
            !QVStringCreateWithNativeChars(reinterpret_cast<const char*>(QVDataGetBytePtr(html)),
                                           QVDataGetLength(html), text)) {
            Fail(context);
            return;
        }
        r_value = text;
    }
    static void SetHtmlText(QVExecContext& context, void* target, QVValueRef value) {
        QVField* field = Of(target);
        // A set from a handler that runs while the field's HTML import loads its images.
        if (field->IsImporting()) {
            // The refusal is reported through the result and not as an error, so the calling
            // script carries on and the field's text stays as it was.
            context.SetTheResultToStaticCString("can't set HTMLtext while images are loading");
            return;
        }
        QVAutoStringRef html;
        // The property takes any type of value, so it is converted to a string first. This happens
        // before the import scope opens, and a failed conversion leaves the text alone.
        if (!context.ConvertToString(value, html.Out())) {
            Fail(context);
            return;
        }
        // Lives until the end of the method, so it covers the import and also the replacing and
        // relayout done by Store.
        QVField::ImportScope importing(*field);
        QVParagraph* ring = nullptr;
        bool made = field->ImportHTMLText(html.Get(), ring);
        Store(context, target, made, ring);
    }
    static void GetRtfText(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->ExportRtf(CardOf(target), 0, kWhole, r_value)) Fail(context);
    }
    static void SetRtfText(QVExecContext& context, void* target, QVStringRef value) {
        QVField::ImportScope importing(*Of(target));
        QVParagraph* ring = nullptr;
        bool made = Of(target)->ParagraphsFromRTF(value, ring);
        Store(context, target, made, ring);
    }
    // Two switches give the four getters of the table: kFormatted separates formattedStyledText
    // from styledText, and kEffective separates the effective rows from the plain ones. The work
    // is done by a single export call.
    template <bool kFormatted, bool kEffective>
    static void GetStyledText(QVExecContext& context, void* target, QVArrayRef& r_value) {
        if (!Of(target)->ExportStyledArray(CardOf(target), 0, kWhole, kFormatted, kEffective,
                                           r_value))
            Fail(context);
    }
    static void SetStyledText(QVExecContext& context, void* target, QVArrayRef value) {
        QVField* field = Of(target);
        QVField::ImportScope importing(*field);
        QVParagraph* ring = nullptr;
        bool is_list = false;
        bool made = QVStyledArrayToParagraphs(field, value, ring, is_list);
        // What is no styled array gives one empty paragraph.
        if (made && ring == nullptr) made = field->ParagraphsFromText(kQVEmptyString, ring);
        Store(context, target, made, ring);
    }
};

namespace {

using A = QVFieldPropertyAccess;
using namespace QVPropertyRows;

// Ties each id to a value type, a getter and a setter, and for enum and custom types to the
// descriptor that holds their keywords or text conversion. A nullptr setter marks a read-only
// property. Ids whose effective value has a getter of its own appear twice, as a Plain and an
// Effective row. The value type must match the accessor signatures.
const QVPropertyEntry kFieldEntries[] = {
    Row<kQVPropertyTypeBool>(kAutoTabProperty, A::GetFlag<kFlagAutoTab>, A::SetFlag<kFlagAutoTab>),
    Row<kQVPropertyTypeBool>(kDontSearchProperty, A::GetFlag<kQVFieldFlagDontSearch>,
                             A::SetFlag<kQVFieldFlagDontSearch>),
    Row<kQVPropertyTypeBool>(kDontWrapProperty, A::GetFlag<kQVFieldFlagDontWrap>, A::SetDontWrap),
    Row<kQVPropertyTypeBool>(kFixedLineHeightProperty, A::GetFlag<kQVFieldFlagFixedLineHeight>,
                             A::SetFlag<kQVFieldFlagFixedLineHeight>),
    Row<kQVPropertyTypeBool>(kLockTextProperty, A::GetFlag<kQVFieldFlagLockText>, A::SetLockText),
    Row<kQVPropertyTypeBool>(kTraversalOnProperty, A::GetFlag<kQVObjectFlagTraversalOn>,
                             A::SetTraversalOn),
    Row<kQVPropertyTypeBool>(kSharedTextProperty, A::GetFlag<kQVFieldFlagSharedText>,
                             A::SetSharedText),
    Row<kQVPropertyTypeBool>(kShowLinesProperty, A::GetFlag<kFlagShowLines>,
                             A::SetFlag<kFlagShowLines>),
    Row<kQVPropertyTypeBool>(kHGridProperty, A::GetFlag<kFlagHGrid>, A::SetFlag<kFlagHGrid>),
    Row<kQVPropertyTypeBool>(kVGridProperty, A::GetFlag<kQVFieldFlagVGrid>, A::SetVGrid),
    Row<kQVPropertyTypeEnum>(kStyleProperty, A::GetStyle, A::SetStyle, &kFieldStyleType),
    Row<kQVPropertyTypeBool>(kAutoHiliteProperty, A::GetAutoHilite, A::SetAutoHilite),
    Row<kQVPropertyTypeBool>(kAutoArmProperty, A::GetFlag<kFlagAutoArm>, A::SetFlag<kFlagAutoArm>),
    Row<kQVPropertyTypeInt16>(kFirstIndentProperty, A::GetFirstIndent, A::SetFirstIndent),
    Row<kQVPropertyTypeBool>(kWideMarginsProperty, A::GetWideMargins, A::SetWideMargins),
    Row<kQVPropertyTypeInt16>(kFormattedWidthProperty, A::GetFormattedWidth, nullptr),
    Row<kQVPropertyTypeInt16>(kFormattedHeightProperty, A::GetFormattedHeight, nullptr),
    Row<kQVPropertyTypeBool>(kListBehaviorProperty, A::GetFlag<kQVFieldFlagListBehavior>,
                             A::SetListBehavior),
    Row<kQVPropertyTypeBool>(kMultipleHilitesProperty, A::GetFlag<kFlagMultipleHilites>,
                             A::SetFlag<kFlagMultipleHilites>),
    Row<kQVPropertyTypeBool>(kNonContiguousHilitesProperty, A::GetFlag<kFlagNonContiguousHilites>,
                             A::SetFlag<kFlagNonContiguousHilites>),
    Row<kQVPropertyTypeEnum>(kCursorMovementProperty, A::GetCursorMovement, A::SetCursorMovement,
                             &kCursorMovementType),
    Row<kQVPropertyTypeEnum>(kTextDirectionProperty, A::GetTextDirection, A::SetTextDirection,
                             &kTextDirectionType),
    Row<kQVPropertyTypeString>(kTextProperty, A::GetText, A::SetText),
    Row<kQVPropertyTypeData>(kUnicodeTextProperty, A::GetUnicodeText, A::SetUnicodeText),
    Plain<kQVPropertyTypeAny>(kHtmlTextProperty, A::GetHtmlText<false>, A::SetHtmlText),
    Effective<kQVPropertyTypeAny>(kHtmlTextProperty, A::GetHtmlText<true>),
    Row<kQVPropertyTypeString>(kRtfTextProperty, A::GetRtfText, A::SetRtfText),
    Plain<kQVPropertyTypeArray>(kStyledTextProperty, A::GetStyledText<false, false>,
                                A::SetStyledText),
    Effective<kQVPropertyTypeArray>(kStyledTextProperty, A::GetStyledText<false, true>),
    Plain<kQVPropertyTypeArray>(kFormattedStyledTextProperty, A::GetStyledText<true, false>,
                                nullptr),
    Effective<kQVPropertyTypeArray>(kFormattedStyledTextProperty, A::GetStyledText<true, true>),
    Row<kQVPropertyTypeString>(kPlainTextProperty, A::GetPlainText, nullptr),
    Row<kQVPropertyTypeData>(kUnicodePlainTextProperty, A::GetUnicodePlainText, nullptr),
    Row<kQVPropertyTypeString>(kFormattedTextProperty, A::GetFormattedText, A::SetFormattedText),
    Row<kQVPropertyTypeData>(kUnicodeFormattedTextProperty, A::GetUnicodeFormattedText,
                             A::SetUnicodeFormattedText),
    Row<kQVPropertyTypeString>(kLabelProperty, A::GetLabel, A::SetLabel),
    Row<kQVPropertyTypeBool>(kToggleHilitesProperty, A::GetFlag<kFlagToggleHilites>,
                             A::SetFlag<kFlagToggleHilites>),
    Row<kQVPropertyTypeBool>(kThreeDHiliteProperty, A::GetFlag<kFlagThreeDHilite>,
                             A::SetFlag<kFlagThreeDHilite>),
    Row<kQVPropertyTypeEnum>(kEncodingProperty, A::GetEncoding, nullptr, &kQVFieldEncodingType),
    Row<kQVPropertyTypeIntegerListCommas>(kHilitedLinesProperty, A::GetHilitedLines,
                                          A::SetHilitedLines),
    Row<kQVPropertyTypeCustom>(kFlaggedRangesProperty, A::GetFlaggedRanges, A::SetFlaggedRanges,
                               &kQVFieldRangesType),
    Row<kQVPropertyTypeCustom>(kTabStopsProperty, A::GetTabs<false>, A::SetTabs, &kTabStopsType),
    Row<kQVPropertyTypeCustom>(kTabAlignProperty, A::GetTabAlign, A::SetTabAlign,
                               &kQVFieldTabAlignmentsType),
    Row<kQVPropertyTypeCustom>(kTabWidthsProperty, A::GetTabs<true>, A::SetTabs, &kTabWidthsType),
    Row<kQVPropertyTypeIntegerListLines>(kPageHeightsProperty, A::GetPageHeights, nullptr),
    Row<kQVPropertyTypeCustom>(kPageRangesProperty, A::GetPageRanges, nullptr, &kQVFieldRangesType),
    Row<kQVPropertyTypeEnum>(kKeyboardTypeProperty, A::GetKeyboardType, A::SetKeyboardType,
                             &kKeyboardTypeType),
    Row<kQVPropertyTypeEnum>(kReturnKeyTypeProperty, A::GetReturnKeyType, A::SetReturnKeyType,
                             &kReturnKeyTypeType),
    Plain<kQVPropertyTypeOptionalEnum>(kTextAlignProperty, A::GetTextAlign, A::SetTextAlign,
                                       &kQVFieldTextAlignType),
    Effective<kQVPropertyTypeEnum>(kTextAlignProperty, A::GetEffectiveTextAlign, nullptr,
                                   &kQVFieldTextAlignType),
};

}  // namespace

extern "C" {

// Links to the chunk property table through its first member and takes the row count from the
// array, so adding a row above needs no change here.
const QVPropertyTable kQVFieldPropertyTable = {&kQVFieldChunkPropertyTable,
                                               uint32_t(std::size(kFieldEntries)), kFieldEntries};

}  // extern "C"

const QVPropertyTable* QVField::GetPropertyTable() const {
    return &kQVFieldPropertyTable;
}
