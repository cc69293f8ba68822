// The script tokenizer. Tokens are never copied: a token is a place and a length in the shared
// text, and its name is made only when a parser asks for it.
#include "engine/script/tokenizer.h"

#include <array>
#include <cstring>

#include "engine/script/error_list.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// Gives units_ something to point at while there is no text, so it is not null in an empty
// tokenizer.
const char16_t kNoText[1] = {0};

// Starts with all entries 0, which means "no class here, look further" to ClassOf. A later
// assignment wins over an earlier one, so ranges and single characters must not overlap by
// accident.
constexpr std::array<uint8_t, 256> MakeCharClasses() {
    std::array<uint8_t, 256> t{};
    auto range = [&t](unsigned first, unsigned last, uint8_t c) {
        // Both ends are included: range(0x01, 0x08, c) sets eight entries.
        for (unsigned i = first; i <= last; ++i)
            t[i] = c;
    };
    range(0x01, 0x08, kQVCharClassWord);
    // CodepointAt answers 0 past the end of the text, and this entry turns that into the end
    // class. A zero unit inside the text has the same class, so NextToken reports the end of the
    // script there too.
    t[0x00] = kQVCharClassEnd;
    t[0x09] = kQVCharClassSpace;
    t[0x0A] = t[0x0D] = kQVCharClassLineEnd;
    range(0x0B, 0x0C, kQVCharClassWord);
    range(0x0E, 0x1F, kQVCharClassWord);
    t[0x20] = kQVCharClassSpace;
    for (char c : {'!', '%', '&', '*', '+', '/', ':', '<', '=', '>', '^', '|', '~'})
        t[uint8_t(c)] = kQVCharClassOperator;
    t['"'] = kQVCharClassQuote;
    t['#'] = kQVCharClassComment;
    t['$'] = t['\''] = kQVCharClassWord;
    t['('] = kQVCharClassOpenParenthesis;
    t[')'] = kQVCharClassCloseParenthesis;
    t[','] = kQVCharClassComma;
    t['-'] = kQVCharClassMinus;
    // The point counts as a digit, so ".5" starts a number and "1.2.3" is read as one number
    // token.
    t['.'] = kQVCharClassNumber;
    range('0', '9', kQVCharClassNumber);
    t[';'] = kQVCharClassSeparator;
    t['?'] = kQVCharClassQuestion;
    // Takes in '@' at 0x40 together with the letters 'A' to 'Z'.
    range(0x40, 0x5A, kQVCharClassWord);
    t['['] = kQVCharClassOpenBracket;
    t['\\'] = kQVCharClassContinuation;
    t[']'] = kQVCharClassCloseBracket;
    // Takes in '_' and the backquote together with the letters 'a' to 'z'.
    range(0x5F, 0x7A, kQVCharClassWord);
    t['{'] = kQVCharClassOpenBrace;
    t['}'] = kQVCharClassCloseBrace;
    t[0x7F] = kQVCharClassWord;
    // 0x80-0x9F, 0xA4, 0xA6, 0xAD, 0xB2-0xB3, 0xB9, 0xBC-0xBE, 0xD0, 0xD7, 0xDD-0xDE, 0xF0 and
    // 0xFD-0xFE stay 0: the identifier properties decide.
    t[0xA0] = kQVCharClassSpace;
    range(0xA1, 0xA3, kQVCharClassWord);
    t[0xA5] = t[0xA7] = kQVCharClassWord;
    t[0xA8] = t[0xAC] = kQVCharClassContinuation;
    range(0xA9, 0xAB, kQVCharClassWord);
    range(0xAE, 0xB1, kQVCharClassWord);
    range(0xB4, 0xB8, kQVCharClassWord);
    range(0xBA, 0xBB, kQVCharClassWord);
    range(0xBF, 0xCF, kQVCharClassWord);
    range(0xD1, 0xD6, kQVCharClassWord);
    range(0xD8, 0xDC, kQVCharClassWord);
    range(0xDF, 0xEF, kQVCharClassWord);
    range(0xF1, 0xFC, kQVCharClassWord);
    t[0xFF] = kQVCharClassWord;
    return t;
}

constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

// A row of the table below. The code point has 16 bits, so characters above U+FFFF cannot be
// listed.
struct WideCharClass {
    uint16_t codepoint;
    uint8_t char_class;
};

// Characters above U+00FF with a class of their own, sorted by code point.
constexpr WideCharClass kWideCharClasses[] = {
    {0x0131, 15}, {0x0152, 15}, {0x0153, 15}, {0x0178, 15}, {0x0192, 15}, {0x02C6, 15},
    {0x02C7, 15}, {0x02D8, 15}, {0x02D9, 15}, {0x02DA, 15}, {0x02DB, 15}, {0x02DC, 15},
    {0x02DD, 15}, {0x03A9, 15}, {0x03C0, 15}, {0x2013, 15}, {0x2014, 15}, {0x2018, 15},
    {0x2019, 15}, {0x201A, 15}, {0x201C, 15}, {0x201D, 15}, {0x201E, 15}, {0x2020, 15},
    {0x2021, 15}, {0x2022, 15}, {0x2026, 15}, {0x2030, 15}, {0x2039, 15}, {0x203A, 15},
    {0x2044, 15}, {0x20AC, 15}, {0x2122, 15}, {0x2202, 15}, {0x2206, 15}, {0x220F, 15},
    {0x2211, 15}, {0x221A, 15}, {0x221E, 15}, {0x222B, 15}, {0x2248, 15}, {0x2260, 6},
    {0x2264, 6},  {0x2265, 6},  {0x25CA, 15}, {0xF8FF, 15}, {0xFB01, 15}, {0xFB02, 15},
};

// The binary search in WideCharClass depends on this order. The test is strict, so a code point
// listed twice fails the build as well.
constexpr bool WideTableIsSorted() {
    for (size_t i = 1; i < std::size(kWideCharClasses); ++i)
        if (kWideCharClasses[i - 1].codepoint >= kWideCharClasses[i].codepoint) return false;
    return true;
}
static_assert(std::size(kWideCharClasses) == 48 && WideTableIsSorted());

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at an offset and its width; a lone or broken surrogate reads as itself.
uint32_t CodepointAt(const char16_t* units, uint32_t length, uint32_t offset, uint8_t& r_width) {
    // Set before any return, so a caller that moves on by the width still gets 1 at or past the
    // end.
    r_width = 1;
    if (offset >= length) return 0;
    char16_t unit = units[offset];
    // The second unit must lie inside the text; a high surrogate in the last place is returned
    // alone.
    if (IsHighSurrogate(unit) && offset + 1 < length && IsLowSurrogate(units[offset + 1])) {
        r_width = 2;
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(units[offset + 1]) - 0xDC00);
    }
    return unit;
}

bool IsAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Declared early because ClassOf calls it before its definition. From here on the plain name
// WideCharClass means this function; the struct of the same name would have to be written with the
// word struct.
uint8_t WideCharClass(uint32_t codepoint);

// Does the same as QVTokenizerGetCharClass, for use inside this file. Keep the two alike:
// CurrentClass asks this one and IsIdentifierChar the other.
inline uint8_t ClassOf(uint32_t codepoint) {
    if (codepoint <= 0xFF && kCharClasses[codepoint] != 0) return kCharClasses[codepoint];
    return WideCharClass(codepoint);
}

// ASCII characters that continue a word: word characters, digits, "." and "?".
constexpr std::array<bool, 128> MakeAsciiWordContinue() {
    std::array<bool, 128> t{};
    for (unsigned c = 0; c < 128; ++c) {
        uint8_t k = kCharClasses[c];
        // The point gets in through the number class and "?" through the question class. "-" is in
        // none of the three, so "a-b" makes three tokens.
        t[c] = k == kQVCharClassWord || k == kQVCharClassNumber || k == kQVCharClassQuestion;
    }
    return t;
}
constexpr std::array<bool, 128> kAsciiWordContinue = MakeAsciiWordContinue();

uint32_t FoldCase(uint32_t c) {
    // ASCII letters are folded here without a look into the Unicode properties; anything from 0x80
    // up needs that lookup.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return uint32_t(QVUnicodeGetCodepointProperty(c, kQVUnicodePropertySimpleCaseFolding));
}

}  // namespace

uint8_t QVTokenizerGetCharClass(uint32_t codepoint) {
    if (codepoint <= 0xFF && kCharClasses[codepoint] != 0) return kCharClasses[codepoint];
    return WideCharClass(codepoint);
}

namespace {

uint8_t WideCharClass(uint32_t codepoint) {
    // The rows still to be searched are those from low up to, but not including, high. With 48
    // rows the first one tried is row 24, and the search ends when low meets high.
    size_t low = 0, high = std::size(kWideCharClasses);
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        uint32_t c = kWideCharClasses[middle].codepoint;
        if (c == codepoint) return kWideCharClasses[middle].char_class;
        if (c < codepoint)
            low = middle + 1;
        else
            high = middle;
    }
    // No row of its own: the caller has to ask the Unicode identifier properties what the
    // character may do.
    return kQVCharClassUnicode;
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------

QVTokenizer::QVTokenizer() : units_(kNoText) {}

QVTokenizer::~QVTokenizer() {
    Reset();
}

// Brings every field back to the state of an empty tokenizer, after letting go of the token name
// and the text it holds. The Init methods call it first, so one that fails leaves an empty
// tokenizer and not half of the old one.
void QVTokenizer::Reset() {
    ResetTokenName();
    QVValueRelease(text_);
    text_ = nullptr;
    units_ = kNoText;
    length_ = 0;
    object_ = nullptr;
    handler_list_ = nullptr;
    handler_ = nullptr;
    position_ = 0;
    line_ = column_ = 0;
    token_start_ = previous_token_start_ = Mark{};
    token_offset_ = token_length_ = 0;
    last_token_class_ = 0;
    char_ = 0;
    char_width_ = 1;
    backslash_mode_ = false;
    tag_mode_ = false;
    literal_next_ = false;
    // Not 0: position_ is 0 at the start of a text, and NextToken would take an equal literal_end_
    // for the end of a literal text.
    literal_start_ = literal_end_ = kNoOffset;
    out_of_memory_ = false;
}

// Takes over the data, whose bytes are UTF-16 units ending in one zero unit.
void QVTokenizer::Start(QVDataRef text, uint16_t line, uint16_t column) {
    // The reference passes to the tokenizer without another retain, and Reset releases it. An
    // earlier text must already be gone, or its reference would be lost.
    text_ = text;
    units_ = reinterpret_cast<const char16_t*>(QVDataGetBytePtr(text));
    // The terminating zero is not counted: 12 bytes are 6 units, so length_ is 5. With no unit at
    // all the subtraction would wrap, so the data must hold at least the zero.
    length_ = QVDataGetLength(text) / uint32_t(sizeof(char16_t)) - 1;
    line_ = line;
    column_ = column;
    token_start_ = previous_token_start_ = Mark{0, line, column};
    // The current character has to be loaded before anything asks for its class.
    ReadChar();
}

// A block for length units and a terminating zero; the caller fills the units.
bool QVTokenizer::AllocateText(uint32_t length, char16_t*& r_units) {
    // Keeps the size in bytes within 32 bits, which AdoptText relies on. The longest length let
    // through is 2147483646, and with the zero that makes 2147483647 units or 4294967294 bytes.
    if (length > UINT32_MAX / sizeof(char16_t) - 1) return QVErrorThrowOutOfMemory();
    void* block;
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), block)) return false;
    r_units = static_cast<char16_t*>(block);
    r_units[length] = 0;
    return true;
}

// Wraps a block of AllocateText in a data value; the block is freed on failure.
bool QVTokenizer::AdoptText(char16_t* units, uint32_t length, QVDataRef& r_text) {
    uint32_t size = (length + 1) * uint32_t(sizeof(char16_t));
    // On success the data value owns the block and the caller must not free it.
    if (QVDataCreateWithBytesAndRelease(units, size, r_text)) return true;
    QVMemoryDeallocate(units);
    return false;
}

bool QVTokenizer::InitWithData(QVDataRef data, QVObject* object, QVHandlerList* handler_list) {
    Reset();
    // The bytes must not change under the tokenizer: an immutable copy shares them.
    QVDataRef text;
    if (!QVDataCopy(data, text)) return false;
    uint32_t size = QVDataGetLength(text);
    const uint8_t* bytes = QVDataGetBytePtr(text);
    // The order of the tests matters: the size is known to be at least 2 before size - 1 and size
    // - 2 are used as indexes. The last two bytes must both be 0 to form the terminating unit.
    bool usable = size >= sizeof(char16_t) && size % sizeof(char16_t) == 0 &&
                  reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0 &&
                  bytes[size - 1] == 0 && bytes[size - 2] == 0;
    if (!usable) {
        // Not terminated (or odd or unaligned): read a terminated copy rather than past it.
        uint32_t length = size / uint32_t(sizeof(char16_t));
        // With 7 bytes the length is 3: six bytes are copied, the odd one is dropped, and
        // AllocateText has already put the zero after the third unit.
        char16_t* units = nullptr;
        bool made = AllocateText(length, units);
        if (made) {
            if (length != 0) std::memcpy(units, bytes, size_t(length) * sizeof(char16_t));
            // Released only now, because bytes points into this value and the copy above still
            // needed it.
            QVValueRelease(text);
            made = AdoptText(units, length, text);
        } else {
            QVValueRelease(text);
        }
        if (!made) return false;
    }
    Start(text, 1, 1);
    // Set after Start and not before, so that a failed call leaves no object or handler list
    // behind in the tokenizer.
    object_ = object;
    handler_list_ = handler_list;
    return true;
}

bool QVTokenizer::InitWithUnits(QVStringRef string, uint16_t line, uint16_t column) {
    Reset();
    // A null string is read as an empty text, which still gets its terminating zero.
    uint32_t length = string == nullptr ? 0 : QVStringGetLength(string);
    char16_t* units = nullptr;
    if (!AllocateText(length, units)) return false;
    // Where the string can hand out native characters they are widened straight into the block;
    // otherwise its units are copied. Both ways fill exactly length units.
    const char* native = length != 0 ? QVStringGetNativeCharPtr(string) : nullptr;
    if (native != nullptr) {
        QVNativeCharsToUnicode(native, length, units);
    } else if (length != 0) {
        QVStringGetChars(string, QVRange{0, length}, units);
    }
    QVDataRef text;
    if (!AdoptText(units, length, text)) return false;
    Start(text, line, column);
    return true;
}

bool QVTokenizer::InitWithObjectAndString(QVObject* object, QVHandlerList* handler_list,
                                          QVStringRef string) {
    if (!InitWithUnits(string, 1, 1)) return false;
    object_ = object;
    handler_list_ = handler_list;
    return true;
}

// Line and column begin at 0 here, where the Init methods that are given an object begin at 1.
bool QVTokenizer::InitWithString(QVStringRef string) {
    return InitWithUnits(string, 0, 0);
}

void QVTokenizer::CopyState(const QVTokenizer& other) {
    // Retained before Reset, so the text has a reference for this tokenizer when its old one goes.
    // The two must be different tokenizers: Reset on the source itself would wipe the fields
    // before they are copied. Both callers check this.
    QVDataRef text = other.text_ != nullptr ? QVValueRetain(other.text_) : nullptr;
    // A failure noted on either side survives the copy. It is saved here because Reset clears the
    // flag, and NextToken goes on answering an error while it is set.
    bool out_of_memory = out_of_memory_ || other.out_of_memory_;
    Reset();
    out_of_memory_ = out_of_memory;
    text_ = text;
    units_ = other.units_;
    length_ = other.length_;
    object_ = other.object_;
    handler_list_ = other.handler_list_;
    handler_ = other.handler_;
    position_ = other.position_;
    line_ = other.line_;
    column_ = other.column_;
    token_start_ = other.token_start_;
    previous_token_start_ = other.previous_token_start_;
    token_offset_ = other.token_offset_;
    token_length_ = other.token_length_;
    char_ = other.char_;
    char_width_ = other.char_width_;
    backslash_mode_ = other.backslash_mode_;
    tag_mode_ = other.tag_mode_;
    literal_next_ = other.literal_next_;
    literal_start_ = other.literal_start_;
    literal_end_ = other.literal_end_;
}

// The copy stands at the same place as the other tokenizer but has no token class and no token
// name, unlike after Assign.
void QVTokenizer::InitCopy(const QVTokenizer& other) {
    if (&other == this) return;
    CopyState(other);
    last_token_class_ = 0;
}

void QVTokenizer::Assign(const QVTokenizer& other) {
    if (&other == this) return;
    // The name gets its own reference before CopyState, whose Reset releases the one this
    // tokenizer held.
    QVNameRef name = other.token_name_ != nullptr ? QVValueRetain(other.token_name_) : nullptr;
    CopyState(other);
    last_token_class_ = other.last_token_class_;
    token_name_ = name;
}

// ---- Position primitives ------------------------------------------------------------------

void QVTokenizer::ReadSurrogate() {
    // Character and width are set together; a width left over from another character would send
    // the next step to the wrong unit.
    char_ = CodepointAt(units_, length_, position_, char_width_);
}

uint8_t QVTokenizer::CurrentClass() const {
    return ClassOf(char_);
}

// Forward over ASCII characters of one line up to an offset the caller has checked.
void QVTokenizer::SkipAscii(uint32_t end) {
    // Each unit of the stretch counts as one column, which holds because the caller has found only
    // ASCII in it. The sum is made in 64 bits so that it cannot wrap before it is saturated.
    column_ = QVScriptPositionSaturate(uint64_t(column_) + (end - position_));
    position_ = end;
    ReadChar();
}

void QVTokenizer::NewLine() {
    // Called after the characters of the line end have been passed, and once for a carriage return
    // and line feed together.
    line_ = QVScriptPositionSaturate(uint32_t(line_) + 1);
    column_ = 1;
}

void QVTokenizer::Advance(uint32_t count) {
    while (count-- > 0 && position_ < length_)
        Step();
}

// An offset past the end is brought back to the end. line_ and column_ are not touched, so a
// caller that moves backwards has to set them itself.
void QVTokenizer::SetPosition(uint32_t offset) {
    position_ = offset < length_ ? offset : length_;
    ReadChar();
}

uint32_t QVTokenizer::PeekChar() const {
    return PeekChar(1);
}

// Counts characters and not units, so a surrogate pair is one step. 0 gives the current character,
// and past the end the answer is 0. The position of the tokenizer does not change.
uint32_t QVTokenizer::PeekChar(uint32_t ahead) const {
    uint32_t offset = position_;
    uint8_t width = char_width_;
    for (uint32_t i = 0; i < ahead; ++i) {
        if (offset >= length_) return 0;
        offset += width;
        // Called for the width alone, which the next pass needs to get over this character.
        CodepointAt(units_, length_, offset, width);
    }
    uint8_t ignored;
    return CodepointAt(units_, length_, offset, ignored);
}

// "?" falls to the default and is refused, although ReadWordCharacters takes it into a word.
// Digits and the point are accepted after the first place only.
bool QVTokenizer::IsIdentifierChar(uint32_t codepoint, bool first) {
    switch (QVTokenizerGetCharClass(codepoint)) {
        case kQVCharClassUnicode:
            return first ? QVUnicodeIsIdentifierStart(codepoint)
                         : QVUnicodeIsIdentifierPart(codepoint);
        case kQVCharClassWord:
            return true;
        case kQVCharClassNumber:
            return !first;
        default:
            return false;
    }
}

void QVTokenizer::GetRecordedPosition(uint16_t& r_line, uint16_t& r_column) const {
    // Goes back from the current column by the units read since the previous token began. At
    // column 12 and position 20, with that token at offset 15, the column is 12 - 5 = 7. The sum
    // is signed because it can fall below 1, where 1 is answered.
    int64_t column =
        int64_t(column_) - (int64_t(position_) - int64_t(previous_token_start_.offset));
    r_line = line_;
    r_column = column < 1 ? 1 : uint16_t(column);
}

// ---- Reading ------------------------------------------------------------------------------

void QVTokenizer::ResetTokenName() {
    QVValueRelease(token_name_);
    token_name_ = nullptr;
}

// Leaves the token's offset as it is, while NoToken moves that to the current position.
void QVTokenizer::ClearToken() {
    token_length_ = 0;
    ResetTokenName();
}

// token_start_ is left alone, so after a line end or the end of the script Backup still leads to
// the start of the last token.
uint32_t QVTokenizer::NoToken(uint32_t status, uint32_t& r_token_class) {
    token_offset_ = position_;
    token_length_ = 0;
    r_token_class = kQVTokenClassOther;
    return status;
}

void QVTokenizer::SkipToLineEnd() {
    // A comment ends at the close tag too.
    if (tag_mode_) {
        while (!AtEnd() && CurrentClass() != kQVCharClassLineEnd && !AtCloseTag())
            Step();
        return;
    }
    for (;;) {
        // Runs of ASCII are jumped over in one go; the loop below steps over other characters
        // singly. The position stays on the line end and does not pass it, since the callers still
        // have to see it.
        uint32_t end = position_;
        while (end < length_ && units_[end] < 0x80 && units_[end] != '\n' && units_[end] != '\r' &&
               units_[end] != 0)
            ++end;
        if (end != position_) SkipAscii(end);
        uint8_t c = CurrentClass();
        if (c == kQVCharClassEnd || c == kQVCharClassLineEnd) return;
        Step();
    }
}

// Past "/*" to the matching "*/"; at the end of the script the position returns to the comment.
bool QVTokenizer::SkipBlockComment() {
    Mark start{position_, line_, column_};
    Advance(2);
    for (;;) {
        if (AtEnd()) {
            // Line and column are put back by hand because SetPosition changes only the offset.
            line_ = start.line;
            column_ = start.column;
            SetPosition(start.offset);
            return false;
        }
        if (char_ == '*' && PeekChar() == '/') {
            Advance(2);
            return true;
        }
        if (char_ == '\r' || char_ == '\n') {
            // Noted before the step, which replaces char_; a line feed that follows belongs to the
            // same line end.
            bool carriage_return = char_ == '\r';
            Step();
            if (carriage_return && char_ == '\n') Step();
            NewLine();
            continue;
        }
        Step();
    }
}

// Takes digits, points, the letters a to f and x, and a sign straight after an e. "0x1F" and
// "1e-5" are one token each, while "12px" gives "12" and leaves "px" for the next call. Whether
// the text is a proper number is not checked here.
void QVTokenizer::ReadNumber() {
    for (;;) {
        uint32_t c = char_;
        if (ClassOf(c) == kQVCharClassNumber) {
            Step();
            continue;
        }
        if (!IsAsciiLetter(c)) return;
        // Setting this bit turns an upper-case ASCII letter into its lower-case form; the test
        // above has made sure that it is a letter.
        uint32_t folded = c | 0x20;
        if (!((folded >= 'a' && folded <= 'f') || folded == 'x')) return;
        uint32_t next = PeekChar();
        Step();
        if (folded == 'e' && (next == '+' || next == '-')) Step();
    }
}

void QVTokenizer::ReadWord() {
    // "$#" is a token by itself: in "$#x" the x is left for the next call.
    if (char_ == '$' && PeekChar() == '#') {
        Advance(2);
        return;
    }
    ReadWordCharacters();
    // "?" is a word character, but the "?" of a close tag is not part of the word.
    if (!tag_mode_) return;
    // In tag mode "name?>" is first read as "name?", because only ">" stops the word. The search
    // finds "?" followed by ">" and cuts the token back to "name". Looking at units_[at + 1] stays
    // within the block even at the end of the text, where the terminating zero is read.
    for (uint32_t at = token_offset_ + 1; at < position_; ++at) {
        if (units_[at] == '?' && units_[at + 1] == '>') {
            column_ = uint16_t(column_ - (position_ - at));
            SetPosition(at);
            return;
        }
    }
}

void QVTokenizer::ReadWordCharacters() {
    // The first character is taken without a test: NextToken has already settled that it starts a
    // word.
    Step();
    for (;;) {
        uint32_t end = position_;
        while (end < length_ && units_[end] < 0x80 && kAsciiWordContinue[units_[end]])
            ++end;
        if (end != position_) SkipAscii(end);
        // An ASCII character here is one that SkipAscii stopped before, so it ends the word; the 0
        // at the end of the text does too.
        if (char_ < 0x80) return;
        switch (CurrentClass()) {
            case kQVCharClassWord:
            case kQVCharClassNumber:
            case kQVCharClassQuestion:
                Step();
                continue;
            case kQVCharClassUnicode:
                if (QVUnicodeIsIdentifierPart(char_)) {
                    Step();
                    continue;
                }
                return;
            default:
                return;
        }
    }
}

// The characters up to the closing quote; false when a line end or the end of the script
// comes first, with the partial text as the token.
bool QVTokenizer::ReadLiteral() {
    Step();
    // The token begins after the opening quote and its length stops before the closing one, while
    // the position goes past both. For "abc" in quotes at offset 0 the token has offset 1 and
    // length 3, and the position is 5.
    token_offset_ = position_;
    for (;;) {
        uint8_t c = CurrentClass();
        if (c == kQVCharClassQuote) {
            token_length_ = position_ - token_offset_;
            Step();
            return true;
        }
        if (c == kQVCharClassLineEnd || c == kQVCharClassEnd) {
            token_length_ = position_ - token_offset_;
            return false;
        }
        // In backslash mode the character after a backslash belongs to the literal, so an
        // escaped quote does not end it; the backslash stays for the routine to read.
        if (backslash_mode_ && char_ == '\\') {
            Step();
            uint8_t next = CurrentClass();
            // A backslash does not carry the literal over a line end: the loop goes round without
            // a step and reports the literal as unclosed.
            if (next == kQVCharClassLineEnd || next == kQVCharClassEnd) continue;
        }
        Step();
    }
}

// The text up to the next "<?" (or the end), line ends counted; the "<?" is passed over. An
// empty text makes no token: the script goes on after the tags.
uint32_t QVTokenizer::ReadLiteralText(uint32_t& r_token_class) {
    // Cleared before anything else, because an empty text goes on to NextToken, which would
    // otherwise come straight back here.
    literal_next_ = false;
    Mark start{position_, line_, column_};
    // Compares the position with the length and not the character class, so a zero unit does not
    // end the text early.
    while (position_ < length_ && !(char_ == '<' && PeekChar() == '?')) {
        if (char_ == '\r' || char_ == '\n') {
            bool carriage_return = char_ == '\r';
            Step();
            if (carriage_return && char_ == '\n') Step();
            NewLine();
            continue;
        }
        Step();
    }
    uint32_t length = position_ - start.offset;
    if (position_ < length_) Advance(2);
    if (length == 0) return NextToken(r_token_class);
    // The marks move as they do in NextToken, so Backup works for a literal text too.
    previous_token_start_ = token_start_;
    token_start_ = start;
    token_offset_ = start.offset;
    token_length_ = length;
    // The start lets Backup recognise the literal text. The end lies after the "<?", where the
    // next call of NextToken answers a line end. For "Hi <?" at offset 0 the length is 3 and
    // literal_end_ is 5.
    literal_start_ = start.offset;
    literal_end_ = position_;
    r_token_class = last_token_class_ = kQVTokenClassLiteralText;
    return kQVTokenStatusToken;
}

// Works in two parts: the loop passes spaces, block comments and continued lines, then the
// character reached decides which token is read. A line end is reported but not passed, so further
// calls report it again until SkipLineEnd is called.
uint32_t QVTokenizer::NextToken(uint32_t& r_token_class) {
    ResetTokenName();
    if (out_of_memory_) return NoToken(kQVTokenStatusError, r_token_class);
    if (tag_mode_) {
        // Asked before literal_end_ and before the loop, since text outside the tags must not be
        // read as spaces, comments or words.
        if (literal_next_) return ReadLiteralText(r_token_class);
        // A literal text ends its statement.
        if (position_ == literal_end_) return NoToken(kQVTokenStatusLineEnd, r_token_class);
    }
    for (;;) {
        if (AtCloseTag()) return NoToken(kQVTokenStatusLineEnd, r_token_class);
        switch (CurrentClass()) {
            case kQVCharClassSpace:
                Step();
                continue;
            case kQVCharClassEnd:
                return NoToken(kQVTokenStatusEndOfScript, r_token_class);
            case kQVCharClassLineEnd:
            case kQVCharClassSeparator:
                return NoToken(kQVTokenStatusLineEnd, r_token_class);
            case kQVCharClassComment:
                SkipToLineEnd();
                return NoToken(AtEnd() ? kQVTokenStatusEndOfScript : kQVTokenStatusLineEnd,
                               r_token_class);
            case kQVCharClassMinus:
                // Two minus signs start a comment; a single one leaves the switch and becomes a
                // token of one character.
                if (PeekChar() == '-') {
                    SkipToLineEnd();
                    return NoToken(AtEnd() ? kQVTokenStatusEndOfScript : kQVTokenStatusLineEnd,
                                   r_token_class);
                }
                break;
            case kQVCharClassOperator:
                if (char_ == '/' && PeekChar() == '/') {
                    SkipToLineEnd();
                    return NoToken(AtEnd() ? kQVTokenStatusEndOfScript : kQVTokenStatusLineEnd,
                                   r_token_class);
                }
                if (char_ == '/' && PeekChar() == '*') {
                    if (SkipBlockComment()) continue;
                    if (gQVParseErrors != nullptr)
                        gQVParseErrors->AddAtToken(kQVParseErrorUnclosedComment, *this);
                    return NoToken(kQVTokenStatusError, r_token_class);
                }
                break;
            case kQVCharClassContinuation: {
                // Whatever follows the continuation sign on its line is passed over, and then the
                // line end itself, so the statement goes on in the next line.
                SkipToLineEnd();
                if (AtEnd()) return NoToken(kQVTokenStatusEndOfScript, r_token_class);
                // The close tag was reached before the line end: the test at the top of the loop
                // will answer the line end.
                if (AtCloseTag()) continue;
                bool carriage_return = char_ == '\r';
                Step();
                if (carriage_return && char_ == '\n') Step();
                NewLine();
                continue;
            }
            default:
                break;
        }
        // Reached only through a break in the switch, which means that a token starts here;
        // everything passed over has gone round with continue.
        break;
    }

    // The character class serves directly as the token class, so the two sets of constants must
    // keep the same values for the classes used here.
    uint32_t token_class = CurrentClass();
    // A character without a class of its own makes a word only if Unicode lets it start an
    // identifier; otherwise it becomes a token of one character.
    if (token_class == kQVCharClassUnicode && QVUnicodeIsIdentifierStart(char_))
        token_class = kQVTokenClassWord;
    else if (token_class == kQVCharClassQuestion)
        token_class = kQVTokenClassWord;
    // The older mark is kept as well, which is what lets Backup go back over a second token.
    previous_token_start_ = token_start_;
    token_start_ = Mark{position_, line_, column_};
    token_offset_ = position_;
    switch (token_class) {
        case kQVCharClassOperator:
            // Adjoining operator characters form one token, so "<=" is read whole. "-" has its own
            // class and ends the run: "<=-1" gives "<=", "-" and "1".
            while (CurrentClass() == kQVCharClassOperator)
                Step();
            break;
        case kQVCharClassNumber:
            ReadNumber();
            break;
        case kQVCharClassWord:
            ReadWord();
            break;
        case kQVCharClassQuote:
            if (!ReadLiteral()) {
                if (gQVParseErrors != nullptr)
                    gQVParseErrors->AddAtToken(kQVParseErrorUnclosedLiteral, *this);
                // token_start_ already stands at the opening quote, so Backup returns there.
                return NoToken(kQVTokenStatusError, r_token_class);
            }
            // Returns from here because ReadLiteral has set offset and length; the sum after the
            // switch would count the closing quote in the length.
            r_token_class = last_token_class_ = kQVTokenClassLiteral;
            return kQVTokenStatusToken;
        default:
            Step();
            break;
    }
    token_length_ = position_ - token_offset_;
    r_token_class = last_token_class_ = token_class;
    return kQVTokenStatusToken;
}

// The status of SkipLineEnd need not be looked at: at the end of the script the next NextToken
// reports the end, which leaves the loop. Errors leave it too.
uint32_t QVTokenizer::NextTokenSkippingLineEnds(uint32_t& r_token_class) {
    uint32_t status = NextToken(r_token_class);
    while (status == kQVTokenStatusLineEnd) {
        SkipLineEnd();
        status = NextToken(r_token_class);
    }
    return status;
}

uint32_t QVTokenizer::SkipLineEnd() {
    // The statement end around a literal text has no characters to pass. Clearing literal_end_ is
    // enough to let the next NextToken go on from the same position.
    if (tag_mode_ && (literal_next_ || position_ == literal_end_)) {
        literal_end_ = kNoOffset;
        token_start_ = Mark{position_, line_, column_};
        return kQVTokenStatusToken;
    }
    // While this is set, ";" and the close tag are taken as part of a literal; a line end stops
    // the search regardless.
    bool in_quotes = false;
    for (;;) {
        uint8_t c = CurrentClass();
        if (c == kQVCharClassEnd) return kQVTokenStatusEndOfScript;
        if (!in_quotes && AtCloseTag()) {
            Advance(2);
            // What follows a close tag is text again, which NextToken reads through
            // ReadLiteralText.
            literal_next_ = true;
            token_start_ = Mark{position_, line_, column_};
            return kQVTokenStatusToken;
        }
        if (c == kQVCharClassQuote) in_quotes = !in_quotes;
        if (c == kQVCharClassLineEnd) {
            bool carriage_return = char_ == '\r';
            Step();
            if (carriage_return && char_ == '\n') Step();
            NewLine();
            token_start_ = Mark{position_, line_, column_};
            return kQVTokenStatusToken;
        }
        Step();
        // c was taken before the step, so the separator has already been passed when the method
        // returns.
        if (c == kQVCharClassSeparator && !in_quotes) return kQVTokenStatusToken;
    }
}

void QVTokenizer::Backup() {
    // If the position is already at the last mark, the older one is taken. With tokens at offsets
    // 0 and 4 and the position at 5, one call goes to 4 and a second to 0. No further mark is
    // kept, so two steps are the limit.
    const Mark& target = position_ == token_start_.offset ? previous_token_start_ : token_start_;
    line_ = target.line;
    column_ = target.column;
    // Back at a literal text, it is read as one again.
    if (tag_mode_ && target.offset == literal_start_) {
        literal_next_ = true;
        literal_end_ = kNoOffset;
    }
    SetPosition(target.offset);
    ClearToken();
}

// ---- Questions about the token ------------------------------------------------------------

bool QVTokenizer::TokenIs(const char* native) const {
    size_t count = std::strlen(native);
    // One native character stands against one unit, so the lengths must be equal; this also keeps
    // the loop inside the token. The token's class is not asked: a literal in quotes can match as
    // a word does.
    if (count != token_length_) return false;
    const char16_t* units = GetTokenChars();
    for (size_t i = 0; i < count; ++i) {
        uint32_t a = units[i];
        uint32_t b = QVNativeCharToUnicode(native[i]);
        // Equal units need no folding, which saves the property lookup in the common case.
        if (a != b && FoldCase(a) != FoldCase(b)) return false;
    }
    return true;
}

bool QVTokenizer::NativeToken(char* r_bytes, uint32_t& r_length) const {
    // Literals are ruled out because their text is data: the word end in quotes must not be found
    // as a keyword. The limit on the length keeps the text within the caller's buffer.
    if (last_token_class_ == kQVTokenClassLiteral ||
        last_token_class_ == kQVTokenClassLiteralText || token_length_ == 0 ||
        token_length_ > kQVKeywordLongestText)
        return false;
    const char16_t* units = GetTokenChars();
    uint32_t length = 0;
    for (uint32_t i = 0; i < token_length_; ++i) {
        char16_t unit = units[i];
        // The signs of the comparisons have no native character: they stand for their
        // two-character spellings.
        const char* sign = unit == 0x2264   ? "<="
                           : unit == 0x2265 ? ">="
                           : unit == 0x2260 ? "<>"
                                            : nullptr;
        if (sign != nullptr) {
            // A sign takes two bytes for one unit, so the length of the token alone does not bound
            // the bytes: U+2264 has length 1 and gives "<=".
            if (length + 2 > kQVKeywordLongestText) return false;
            r_bytes[length++] = sign[0];
            r_bytes[length++] = sign[1];
            continue;
        }
        char native = unit < 0x80 ? char(unit) : QVNativeCharFromUnicodeLossy(unit);
        // Folded here because the lookups that receive these bytes are the Folded ones.
        r_bytes[length++] = QVKeywordFoldChar(native);
    }
    r_length = length;
    return true;
}

uint32_t QVTokenizer::LookupKeyword(uint16_t table, const QVKeywordEntry*& r_entry) const {
    // Filled without a terminating zero; the length goes to the lookup beside it.
    char bytes[256];
    uint32_t length;
    if (!NativeToken(bytes, length)) return kQVTokenStatusNoMatch;
    const QVKeywordEntry* entry = QVKeywordTableLookupFolded(table, bytes, length);
    if (entry == nullptr) return kQVTokenStatusNoMatch;
    // Written only on a match, so callers must look at the status before they use the entry.
    r_entry = entry;
    return kQVTokenStatusToken;
}

uint32_t QVTokenizer::SkipToken(uint16_t table, uint32_t keyword_class, uint16_t id) {
    uint32_t token_class;
    uint32_t status = NextToken(token_class);
    // No token was taken at a line end, the end of the script or an error, so there is nothing to
    // back up over and the status goes to the caller.
    if (status != kQVTokenStatusToken) return status;
    switch (token_class) {
        case kQVTokenClassOperator:
        case kQVTokenClassMinus:
        case kQVTokenClassOpenParenthesis:
        case kQVTokenClassCloseParenthesis:
        case kQVTokenClassWord: {
            const QVKeywordEntry* entry;
            // An id of 0 accepts any entry of the class; another value must match exactly.
            if (LookupKeyword(table, entry) == kQVTokenStatusToken &&
                entry->keyword_class == keyword_class && (id == 0 || entry->id == id))
                return kQVTokenStatusToken;
            break;
        }
        default:
            break;
    }
    // The token was read but is not the one asked for, so it is given back and the caller can try
    // something else at the same place.
    Backup();
    return kQVTokenStatusNoMatch;
}

bool QVTokenizer::IsLiteralConstant() const {
    char bytes[256];
    uint32_t length;
    if (!NativeToken(bytes, length)) return false;
    const QVConstantEntry* entry = QVConstantTableLookupFolded(bytes, length);
    if (entry == nullptr) return false;
    const char* text;
    // A string constant is compared with its value, the other accepted kinds with the name in the
    // table. Constants of further kinds do not count.
    switch (entry->kind) {
        case kQVConstantKindString:
            text = entry->value.string;
            break;
        case kQVConstantKindTrue:
        case kQVConstantKindFalse:
        case kQVConstantKindInfinity:
            text = entry->name;
            break;
        default:
            return false;
    }
    // Exactly as written: the lookup folded case, this comparison does not.
    const char16_t* units = GetTokenChars();
    // The lengths are compared first, so the loop cannot run past the end of text.
    if (std::strlen(text) != token_length_) return false;
    for (uint32_t i = 0; i < token_length_; ++i)
        if (units[i] != QVNativeCharToUnicode(text[i])) return false;
    return true;
}
