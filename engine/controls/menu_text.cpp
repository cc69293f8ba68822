// The menu-text parser and the key names.
#include "engine/controls/menu_text.h"

#include <cstring>
#include <iterator>

#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// Turns menu text into items for a builder, and key names into codes and back. QVMenuParse copies
// the text once, cuts it at line ends and runs a LineParser over each line. Within a line the
// prefix step takes tabs and marks, the body step the label, and the accelerator step what follows
// the slash. The first two advance one read position and fill one label buffer, so their order is
// fixed, and text kept by the prefix becomes the front of the label. Both lookups scan the same
// table of names in order.
struct KeyName {
    uint32_t code;
    const char* name;
};

// Searched in order, so a code shared by two names gives the first ("f11" before "l1", but
// "r13" before "f33").
const KeyName kKeyNames[] = {
    {0xFFBE, "f1"},           {0xFFBF, "f2"},          {0xFFC0, "f3"},
    {0xFFC1, "f4"},           {0xFFC2, "f5"},          {0xFFC3, "f6"},
    {0xFFC4, "f7"},           {0xFFC5, "f8"},          {0xFFC6, "f9"},
    {0xFFC7, "f10"},          {0xFFC8, "f11"},         {0xFFC8, "l1"},
    {0xFFC9, "f12"},          {0xFFC9, "l2"},          {0xFFCA, "f13"},
    {0xFFCA, "l3"},           {0xFFCB, "f14"},         {0xFFCB, "l4"},
    {0xFFCC, "f15"},          {0xFFCC, "l5"},          {0xFFCD, "f16"},
    {0xFFCD, "l6"},           {0xFFCE, "f17"},         {0xFFCE, "l7"},
    {0xFFCF, "f18"},          {0xFFCF, "l8"},          {0xFFD0, "f19"},
    {0xFFD0, "l9"},           {0xFFD1, "f20"},         {0xFFD1, "l10"},
    {0xFFD2, "f21"},          {0xFFD2, "r1"},          {0xFFD3, "f22"},
    {0xFFD3, "r2"},           {0xFFD4, "f23"},         {0xFFD4, "r3"},
    {0xFFD5, "f24"},          {0xFFD5, "r4"},          {0xFFD6, "f25"},
    {0xFFD6, "r5"},           {0xFFD7, "f26"},         {0xFFD7, "r6"},
    {0xFFD8, "f27"},          {0xFFD8, "r7"},          {0xFFD9, "f28"},
    {0xFFD9, "r8"},           {0xFFDA, "f29"},         {0xFFDA, "r9"},
    {0xFFDB, "f30"},          {0xFFDB, "r10"},         {0xFFDC, "f31"},
    {0xFFDC, "r11"},          {0xFFDD, "f32"},         {0xFFDD, "r12"},
    {0xFFDE, "r13"},          {0xFFDE, "f33"},         {0xFFDF, "f34"},
    {0xFFDF, "r14"},          {0xFFE0, "f35"},         {0xFFE0, "r15"},
    {0xFF08, "backspace"},    {0xFF09, "tab"},         {0xFF0A, "linefeed"},
    {0xFF0B, "clear"},        {0xFF0D, "return"},      {0xFF13, "pause"},
    {0xFF14, "scroll_lock"},  {0xFF15, "sys_req"},     {0xFF1B, "escape"},
    {0xFFFF, "delete"},       {0xFF50, "home"},        {0xFF51, "left"},
    {0xFF52, "up"},           {0xFF53, "right"},       {0xFF54, "down"},
    {0xFF57, "end"},          {0xFF55, "page_up"},     {0xFF55, "pgup"},
    {0xFF56, "page_down"},    {0xFF56, "pgdown"},      {0xFF58, "begin"},
    {0xFF60, "select"},       {0xFF61, "print"},       {0xFF62, "execute"},
    {0xFF63, "insert"},       {0xFF65, "undo"},        {0xFF66, "redo"},
    {0xFF67, "menu"},         {0xFF68, "find"},        {0xFF69, "cancel"},
    {0xFF6B, "break"},        {0xFF7E, "mode_switch"}, {0xFF7E, "script_switch"},
    {0xFF7F, "num_lock"},     {0x1004FF6A, "help"},    {0xFF80, "kp_space"},
    {0xFF89, "kp_tab"},       {0xFF8D, "kp_enter"},    {0xFF8D, "enter"},
    {0xFF91, "kp_f1"},        {0xFF92, "kp_f2"},       {0xFF93, "kp_f3"},
    {0xFF94, "kp_f4"},        {0xFF9D, "kp_begin"},    {0xFF95, "kp_home"},
    {0xFF96, "kp_left"},      {0xFF97, "kp_up"},       {0xFF98, "kp_right"},
    {0xFF99, "kp_down"},      {0xFF9C, "kp_end"},      {0xFF9E, "kp_insert"},
    {0xFF9F, "kp_delete"},    {0xFF9A, "kp_page_up"},  {0xFF9B, "kp_page_down"},
    {0xFFBD, "kp_equal"},     {0xFFAA, "kp_multiply"}, {0xFFAB, "kp_add"},
    {0xFFAC, "kp_separator"}, {0xFFAD, "kp_subtract"}, {0xFFAE, "kp_decimal"},
    {0xFFAF, "kp_divide"},    {0xFFB0, "kp_0"},        {0xFFB1, "kp_1"},
    {0xFFB2, "kp_2"},         {0xFFB3, "kp_3"},        {0xFFB4, "kp_4"},
    {0xFFB5, "kp_5"},         {0xFFB6, "kp_6"},        {0xFFB7, "kp_7"},
    {0xFFB8, "kp_8"},         {0xFFB9, "kp_9"},        {0x20, "space"},
};

// The names are in lower case because MatchesCaseless folds the text and leaves the name as it is.
struct ModifierName {
    uint8_t bit;
    const char* name;
};

// In order: "option" must be tried before "opt".
const ModifierName kModifierNames[] = {
    {kQVMenuModifierShift, "shift"},     {kQVMenuModifierShift, "@"},
    {kQVMenuModifierAlt, "option"},      {kQVMenuModifierAlt, "opt"},
    {kQVMenuModifierAlt, "alt"},         {kQVMenuModifierAlt, "#"},
    {kQVMenuModifierControl, "control"}, {kQVMenuModifierControl, "ctrl"},
    {kQVMenuModifierControl, "%"},       {kQVMenuModifierControl, "command"},
    {kQVMenuModifierControl, "cmd"},     {kQVMenuModifierControl, "^"},
};

// Units outside A to Z come back unchanged, so an accented letter has to match exactly.
char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Whether the units begin with the ASCII name, ignoring case.
bool MatchesCaseless(const char16_t* units, uint32_t count, const char* name) {
    // This is a prefix test: text may go on after the name, which lets "cmd S" match "cmd". A
    // caller that needs the whole text to match must compare lengths itself.
    size_t length = std::strlen(name);
    if (length > count) return false;
    for (size_t i = 0; i < length; ++i)
        if (FoldAscii(units[i]) != char16_t(name[i])) return false;
    return true;
}

// The lengths must agree as well, because a prefix match alone would take "f10" for "f1" and
// return 0xFFBE instead of 0xFFC7.
uint32_t LookupKeyName(const char16_t* units, uint32_t count) {
    if (count == 0) return 0;
    for (const KeyName& row : kKeyNames)
        if (std::strlen(row.name) == count && MatchesCaseless(units, count, row.name))
            return row.code;
    return 0;
}

// A backslash makes whatever follows literal, and "((" is an escape in every mode, while the
// doubled "!!", "&&" and "//" count outside option menus. The last unit of a line has nothing to
// protect, so a trailing backslash stays as text.
bool IsEscapedAt(const char16_t* line, uint32_t length, uint32_t index, uint8_t mode) {
    if (length < 2 || index + 1 >= length) return false;
    char16_t c = line[index];
    char16_t next = line[index + 1];
    if (c == u'\\') return true;
    if (c == u'(') return next == u'(';
    return mode != kQVMenuModeOption && (c == u'!' || c == u'&' || c == u'/') && next == c;
}

// Takes over the caller's reference to the new value and releases the one the slot held. A string
// that is merely lent must therefore be retained before it is passed in.
void Replace(QVStringRef& x_slot, QVStringRef value) {
    if (x_slot != nullptr) QVValueRelease(x_slot);
    x_slot = value;
}

// One line's parse over a label buffer at least as long as the line.
class LineParser {
public:
    // The item must be freshly reset: the prefix step reads its depth and flags as its own state,
    // and Run fills in a tag only where none was set.
    LineParser(const char16_t* line, uint32_t length, char16_t* buffer, QVMenuItem& item)
        : line_(line), length_(length), buffer_(buffer), item_(item) {}

    // Returns false when a string could not be made; the item may then be partly filled.
    [[nodiscard]] bool Run() {
        ParsePrefix();
        if (!ParseBody()) return false;
        // Runs last, because the accelerator step may have set a tag: "Open/O|open" keeps "open",
        // while "Open/O" gets "Open". The retain gives the tag its own reference, so label and tag
        // can share one string and still be released separately.
        if (item_.tag == nullptr || QVStringIsEmpty(item_.tag)) {
            Replace(item_.tag, QVValueRetain(item_.GetLabel()));
        }
        return true;
    }

private:
    // Each unit appended uses up at least one unit of the line, so used_ stays at or below pos_
    // and a buffer as long as the line is enough.
    void Append(char16_t c) { buffer_[used_++] = c; }

    // Takes marks until the first unit that is not one and leaves pos_ there. "(!cBold" sets
    // disabled and hilited, and the body starts at "Bold".
    void ParsePrefix() {
        uint8_t mode = item_.menu_mode;
        while (pos_ < length_) {
            char16_t c = line_[pos_];
            if (c == u'\t') {
                // One run of tabs sets the depth. A tab met later, as after the mark in "\t(\tX",
                // finds the depth already set and goes into the label.
                if (item_.depth == 0 && mode != kQVMenuModeOption && mode != kQVMenuModeComboBox) {
                    while (pos_ < length_ && line_[pos_] == u'\t') {
                        ++item_.depth;
                        ++pos_;
                    }
                } else {
                    Append(c);
                    ++pos_;
                }
            } else if (c == u'(') {
                // Read before the flag can be set below, so the first "(" lets the loop go on and
                // one met on an already disabled item ends the prefix. A doubled one is text:
                // "((Draft)" gives the label "(Draft)" and leaves the item enabled.
                bool was_disabled = (item_.flags & kQVMenuItemDisabled) != 0;
                ++pos_;
                if (pos_ < length_ && line_[pos_] == u'(') {
                    ++pos_;
                    Append(u'(');
                } else {
                    item_.flags |= kQVMenuItemDisabled;
                }
                if (was_disabled) return;
            } else if (c == u'!') {
                // A mark needs its letter and something after it, so "!c" alone is a label;
                // a lone "!" at the end is kept as text too.
                if ((item_.flags & (kQVMenuItemRadio | kQVMenuItemHilited)) != 0 ||
                    mode == kQVMenuModeOption || length_ - pos_ <= 2)
                    return;
                char16_t letter = line_[pos_ + 1];
                // "!!" puts one mark into the label and sets no flag, so another mark may follow.
                // "!n" is used up without effect, and a letter other than c, r or n gives a radio
                // item that is not chosen.
                if (letter == u'!')
                    Append(u'!');
                else if (letter == u'c')
                    item_.flags |= kQVMenuItemHilited;
                else if (letter == u'r')
                    item_.flags |= kQVMenuItemRadio | kQVMenuItemHilited;
                else if (letter != u'n')
                    item_.flags |= kQVMenuItemRadio;
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    // Copies the rest of the line into the label up to an unescaped slash, dropping the "&" that
    // marks the mnemonic.
    [[nodiscard]] bool ParseBody() {
        uint8_t mode = item_.menu_mode;
        bool mnemonic_taken = false;
        while (pos_ < length_) {
            char16_t c = line_[pos_];
            // Tested before the single marks, so that "R&&D" gives "R&D" with no mnemonic and "//"
            // does not start an accelerator.
            if (IsEscapedAt(line_, length_, pos_, mode)) {
                Append(line_[pos_ + 1]);
                pos_ += 2;
            } else if (mode != kQVMenuModeOption && c == u'&' && !mnemonic_taken &&
                       pos_ + 1 < length_) {
                mnemonic_taken = true;
                // Counts from 1 and names the next unit to be appended: in "Save &As" five units
                // are in the buffer, so the mnemonic is 6, the "A". Later single "&" marks are
                // plain text.
                item_.mnemonic = used_ + 1;
                ++pos_;
            } else if (mode != kQVMenuModeOption && c == u'/') {
                // The label is complete at the slash. What follows is read straight from the line,
                // without escapes and without the buffer.
                if (!TakeLabel()) return false;
                return ParseAccelerator(pos_ + 1);
            } else {
                Append(c);
                ++pos_;
            }
        }
        return TakeLabel();
    }

    [[nodiscard]] bool TakeLabel() {
        QVStringRef label;
        if (!QVStringCreateWithChars(buffer_, used_, label)) return false;
        Replace(item_.label, label);
        return true;
    }

    // Reads modifiers and a key up to the bar, and the tag after it. "Save As/shift cmd S|saveas"
    // gives Shift and Control, the key "S" and the tag "saveas".
    [[nodiscard]] bool ParseAccelerator(uint32_t start) {
        uint32_t end = length_;
        uint32_t bar = length_;
        // Searched from the end over the whole line, so the last bar wins and may even lie in the
        // label: "A|B/C" has the tag "B/C" and no key.
        for (uint32_t i = length_; i > 0; --i)
            if (line_[i - 1] == u'|') {
                bar = i - 1;
                break;
            }
        if (bar + 1 < length_) {
            QVStringRef tag;
            if (!QVStringCreateWithChars(line_ + bar + 1, length_ - bar - 1, tag)) return false;
            Replace(item_.tag, tag);
            // A bar before the slash leaves no accelerator part.
            end = bar < start ? start : bar;
        }
        uint8_t mode = item_.menu_mode;
        // The tag is taken in every mode, but the key only in these two; for the others the text
        // before the bar is passed over.
        if (mode != kQVMenuModePulldown && mode != kQVMenuModeTabbed) return true;
        const char16_t* part = line_ + start;
        uint32_t count = end - start;
        uint8_t modifiers = 0;
        uint32_t key = 0;
        // A single unit stands for Control with that unit, so "Open/O" is Control and "O". An
        // empty part goes to the other branch and ends with key 0 and no modifiers.
        if (count == 1) {
            modifiers = kQVMenuModifierControl;
            key = part[0];
        } else {
            uint32_t i = 0;
            // Stops with one unit left, since that unit is the key even if it is also a modifier
            // sign: "^#" is Control with "#", not Control and Alt.
            while (count - i >= 2) {
                if (part[i] == u' ') {
                    ++i;
                    continue;
                }
                const ModifierName* match = nullptr;
                for (const ModifierName& row : kModifierNames)
                    if (MatchesCaseless(part + i, count - i, row.name)) {
                        match = &row;
                        break;
                    }
                // Text that begins with no modifier name must be the key, so it is left for the
                // code below.
                if (match == nullptr) break;
                modifiers |= match->bit;
                i += uint32_t(std::strlen(match->name));
            }
            uint32_t rest = count - i;
            if (rest == 1) {
                key = part[i];
            } else if (rest >= 2) {
                uint32_t code = LookupKeyName(part + i, rest);
                // The item keeps 16 bits of the code, so "help", 0x1004FF6A in the table, is
                // stored as 0xFF6A.
                if ((code & 0xFFFF) != 0) {
                    key = code & 0xFFFF;
                    QVStringRef name;
                    if (!QVStringCreateWithChars(part + i, rest, name)) return false;
                    Replace(item_.accelerator_name, name);
                    // A named key never carries Shift.
                    modifiers &= ~kQVMenuModifierShift;
                } else {
                    // An unknown key name leaves the key at 0, and the modifiers read before it
                    // are dropped with it.
                    modifiers = 0;
                }
            }
        }
        // Shift is kept just for letters: "shift S" keeps it, "shift 5" becomes the bare "5".
        if (item_.accelerator_name == nullptr && !QVUnicodeIsAlphabetic(key))
            modifiers &= ~kQVMenuModifierShift;
        item_.accelerator_key = key;
        item_.modifiers = modifiers;
        return true;
    }

    const char16_t* line_;
    uint32_t length_;
    char16_t* buffer_;
    QVMenuItem& item_;
    // The next unit to read; the body goes on where the prefix stopped.
    uint32_t pos_ = 0;
    // Units in the label buffer so far, carried from the prefix into the body and also the base of
    // the mnemonic's position.
    uint32_t used_ = 0;
};

// The units of the string in a block the caller frees, and a label buffer as long.
bool CopyUnits(QVStringRef text, char16_t*& r_units, char16_t*& r_buffer, uint32_t& r_length) {
    uint32_t length = QVStringGetLength(text);
    void* units;
    // One block holds both halves, the text first and the label buffer behind it, so freeing the
    // units frees the buffer too. The cast comes first so that the product is worked out in
    // size_t.
    if (!QVMemoryAllocate(size_t(length) * 2 * sizeof(char16_t), units)) return false;
    r_units = static_cast<char16_t*>(units);
    r_buffer = r_units + length;
    r_length = QVStringGetChars(text, QVRange{0, length}, r_units);
    return true;
}

}  // namespace

// Also does the destructor's work. The mode comes by value, so an item may be reset with its own
// menu_mode.
void QVMenuItem::Reset(uint8_t mode) {
    Replace(label, nullptr);
    Replace(accelerator_name, nullptr);
    Replace(tag, nullptr);
    depth = 0;
    flags = 0;
    accelerator_key = 0;
    modifiers = 0;
    mnemonic = 0;
    menu_mode = mode;
}

void QVMenuItem::Assign(const QVMenuItem& other) {
    if (this == &other) return;
    // Null stays null; any other string gains a reference for this item, which Replace then takes
    // over.
    auto retain = [](QVStringRef value) {
        return value != nullptr ? static_cast<QVStringRef>(QVValueRetain(value)) : nullptr;
    };
    // The retain happens before Replace releases the old value, so a string that both items share
    // is not lost in between.
    Replace(label, retain(other.label));
    Replace(accelerator_name, retain(other.accelerator_name));
    Replace(tag, retain(other.tag));
    depth = other.depth;
    flags = other.flags;
    accelerator_key = other.accelerator_key;
    modifiers = other.modifiers;
    mnemonic = other.mnemonic;
    menu_mode = other.menu_mode;
}

bool QVMenuIsEscapedAt(QVStringRef line, uint32_t index, uint8_t menu_mode) {
    uint32_t length = QVStringGetLength(line);
    if (index + 1 >= length) return false;
    // Two units are all the test looks at, so the pair is passed as a line of its own with index
    // 0.
    char16_t pair[2] = {QVStringGetCharAtIndex(line, index),
                        QVStringGetCharAtIndex(line, index + 1)};
    return IsEscapedAt(pair, 2, 0, menu_mode);
}

bool QVMenuParseLine(QVStringRef line, QVMenuItem& r_item) {
    r_item.Reset(r_item.menu_mode);
    char16_t* units;
    char16_t* buffer;
    uint32_t length;
    if (!CopyUnits(line, units, buffer, length)) return false;
    // The text is not cut here, so a line end inside it becomes part of the label.
    bool ok = LineParser(units, length, buffer, r_item).Run();
    QVMemoryDeallocate(units);
    return ok;
}

bool QVMenuParse(QVStringRef text, QVMenuBuilder& builder, uint8_t menu_mode) {
    char16_t* units;
    char16_t* buffer;
    uint32_t length;
    if (!CopyUnits(text, units, buffer, length)) return false;
    // Lines are cut at a single unit, the first of the line-end string.
    char16_t line_end = QVStringGetCharAtIndex(kQVLineEndString, 0);
    bool any_tagged = false;
    bool ok = true;
    // Comes after the copy, so a builder that gets no Start was not touched at all.
    builder.Start();
    // One item serves all the lines and is reset for each, so a builder that wants to keep an item
    // has to copy it, as with Assign.
    QVMenuItem item(menu_mode);
    // A line end at the very end starts no further line.
    for (uint32_t start = 0; ok && start < length;) {
        // Two line ends in a row give an empty item between them: "A", two line ends and "B" make
        // three items.
        uint32_t end = start;
        while (end < length && units[end] != line_end)
            ++end;
        item.Reset(menu_mode);
        ok = LineParser(units + start, end - start, buffer, item).Run() && builder.AddItem(item);
        if (ok && !QVStringIsEmpty(item.GetTag())) any_tagged = true;
        start = end + 1;
    }
    QVMemoryDeallocate(units);
    if (ok) builder.End(any_tagged);
    return ok;
}

uint32_t QVLookupKeyName(QVStringRef name) {
    uint32_t length = QVStringGetLength(name);
    // No key name is longer than this, so longer text is not read.
    constexpr uint32_t kLongestName = 16;
    // This check also keeps the copy below within the array.
    if (length == 0 || length > kLongestName) return 0;
    char16_t units[kLongestName];
    length = QVStringGetChars(name, QVRange{0, length}, units);
    return LookupKeyName(units, length);
}

const char* QVLookupKeyCode(uint32_t code) {
    // Compares the whole code, so the 16 bits stored in an item for "help" do not find its name.
    // The result points into the table and is not to be freed.
    for (const KeyName& row : kKeyNames)
        if (row.code == code) return row.name;
    return nullptr;
}
