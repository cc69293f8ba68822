// Text comparison, search, hashing and wildcard matching over code-point chains.
//
// A chain is a source (native bytes or UTF-16 units, forwards or backwards), then for the
// caseless options a folding filter (simple case folding), then for UTF-16 text and the
// normalising options a composing filter (NFC, one segment at a time). Positions reported by a
// chain are in units of its source text; for a backward walk they count from the end.
#include "foundation/textcompare.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/codepage.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

// ---- The filter base --------------------------------------------------------------------------

void QVCodepointFilter::Mark() {
    if (m_upstream != nullptr) m_upstream->Mark();
}

uint32_t QVCodepointFilter::MarkedPosition() {
    return m_upstream != nullptr ? m_upstream->MarkedPosition() : 0;
}

QVCodepointFilter::~QVCodepointFilter() {
    delete m_upstream;
}

bool QVCodepointFilter::AttachDownstream(QVCodepointFilter* filter) {
    return filter != nullptr && filter->AttachUpstream(this);
}

bool QVCodepointFilter::AttachUpstream(QVCodepointFilter* filter) {
    if (filter == nullptr || filter == this || m_upstream != nullptr ||
        filter->m_downstream != nullptr)
        return false;
    m_upstream = filter;
    filter->m_downstream = this;
    return true;
}

namespace {

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
uint32_t JoinSurrogates(uint32_t high, uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
uint32_t UnitsOf(uint32_t codepoint) {
    return codepoint > 0xFFFF ? 2 : 1;
}
// Writes the code point's UTF-16 form; returns the number of units written.
uint32_t PutUnits(uint32_t codepoint, char16_t* r_units) {
    if (codepoint > 0xFFFF) {
        r_units[0] = char16_t((codepoint >> 10) + 0xD7C0);
        r_units[1] = char16_t((codepoint & 0x3FF) | 0xDC00);
        return 2;
    }
    r_units[0] = char16_t(codepoint);
    return 1;
}

bool IsFolding(QVStringCompareOption option) {
    return option == kQVStringCompareCaseless || option == kQVStringCompareCaselessNormalized;
}
bool IsComposing(QVStringCompareOption option) {
    return option == kQVStringCompareNormalized || option == kQVStringCompareCaselessNormalized;
}

uint32_t FoldBeyondLatin1(uint32_t codepoint) {
    int32_t folded = QVUnicodeGetCodepointProperty(codepoint, kQVUnicodePropertySimpleCaseFolding);
    return folded < 0 ? codepoint : uint32_t(folded);
}

// Native bytes stand for themselves except 0x80-0x9F, which go through the code page.
uint32_t NativeCodepoint(char native) {
    uint8_t byte = uint8_t(native);
    return (byte & 0xE0) == 0x80 ? QVUnicodeMapFromNativeChar(native) : byte;
}

// The simple case folding of the first 256 code points and of every native byte, asked of the
// Unicode layer once, since nearly every folded code point is one of them.
struct FoldTables {
    uint32_t latin1[256];
    uint32_t native[256];
    FoldTables() {
        for (uint32_t i = 0; i < 256; ++i)
            latin1[i] = FoldBeyondLatin1(i);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t codepoint = NativeCodepoint(char(i));
            native[i] = codepoint < 256 ? latin1[codepoint] : FoldBeyondLatin1(codepoint);
        }
    }
};

const FoldTables& Folds() {
    static const FoldTables tables;
    return tables;
}

uint32_t FoldCodepoint(uint32_t codepoint, const FoldTables& folds = Folds()) {
    return codepoint < 256 ? folds.latin1[codepoint] : FoldBeyondLatin1(codepoint);
}

enum : int32_t { kQuickCheckNo = 0 };

// True when NFC never joins the code point with anything before it: a starter that no canonical
// decomposition holds after its first character, and whose own decomposition begins with a
// starter. Every code point below U+0300 is one.
bool StartsSegment(uint32_t codepoint) {
    if (codepoint < 0x300) return true;
    return QVUnicodeHasBinaryProperty(codepoint, kQVUnicodePropertySegmentStarter) &&
           QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyLeadCanonicalCombiningClass) ==
               0;
}

// ---- Sources --------------------------------------------------------------------------------

class UTF16Source final : public QVCodepointFilter {
public:
    UTF16Source(const char16_t* chars, uint32_t length, bool reversed, char16_t* owned = nullptr)
        : m_chars(chars), m_length(length), m_reversed(reversed), m_owned(owned) {}
    ~UTF16Source() override {
        if (m_owned != nullptr) QVMemoryDeallocate(m_owned);
    }

    uint32_t Current() override {
        if (m_position >= m_length) {
            m_pair = false;
            return 0xFFFF;
        }
        if (!m_reversed) {
            uint32_t unit = m_chars[m_position];
            m_pair = IsHighSurrogate(unit) && m_position + 1 < m_length &&
                     IsLowSurrogate(m_chars[m_position + 1]);
            return m_pair ? JoinSurrogates(unit, m_chars[m_position + 1]) : unit;
        }
        uint32_t index = m_length - 1 - m_position;
        uint32_t unit = m_chars[index];
        m_pair = IsLowSurrogate(unit) && index > 0 && IsHighSurrogate(m_chars[index - 1]);
        return m_pair ? JoinSurrogates(m_chars[index - 1], unit) : unit;
    }
    bool Advance() override {
        if (m_position >= m_length) return false;
        Current();
        m_position += m_pair ? 2 : 1;
        return m_position < m_length;
    }
    bool HasMore() override { return m_position < m_length; }
    void Mark() override { m_mark = int32_t(m_position); }
    uint32_t MarkedPosition() override { return m_mark < 0 ? 0 : uint32_t(m_mark); }
    bool AttachUpstream(QVCodepointFilter*) override { return false; }
    uint32_t Position() const { return m_position; }

private:
    bool m_pair = false;
    int32_t m_mark = -1;
    uint32_t m_position = 0;
    const char16_t* m_chars;
    uint32_t m_length;
    bool m_reversed;
    char16_t* m_owned;
};

class NativeSource final : public QVCodepointFilter {
public:
    NativeSource(const char* chars, uint32_t length, bool reversed)
        : m_chars(chars), m_length(length), m_reversed(reversed) {}

    uint32_t Current() override {
        if (m_position >= m_length) return 0;
        return NativeCodepoint(m_chars[m_reversed ? m_length - 1 - m_position : m_position]);
    }
    uint32_t CurrentFolded(const FoldTables& folds) {
        if (m_position >= m_length) return 0;
        return folds.native[uint8_t(m_chars[m_reversed ? m_length - 1 - m_position : m_position])];
    }
    bool Advance() override {
        if (m_position >= m_length) return false;
        return ++m_position < m_length;
    }
    bool HasMore() override { return m_position < m_length; }
    void Mark() override { m_mark = int32_t(m_position); }
    uint32_t MarkedPosition() override { return m_mark < 0 ? 0 : uint32_t(m_mark); }
    bool AttachUpstream(QVCodepointFilter*) override { return false; }
    uint32_t Position() const { return m_position; }

private:
    const char* m_chars;
    uint32_t m_length;
    int32_t m_mark = -1;
    uint32_t m_position = 0;
    bool m_reversed;
};

// ---- Filters --------------------------------------------------------------------------------

// A filter that a chain on the stack can unhook from its upstream before both go out of scope.
class Stage : public QVCodepointFilter {
public:
    void Unhook() { m_upstream = nullptr; }
};

class FoldingFilter final : public Stage {
public:
    uint32_t Current() override { return m_upstream ? FoldCodepoint(m_upstream->Current()) : 0; }
    bool Advance() override { return m_upstream != nullptr && m_upstream->Advance(); }
    bool HasMore() override { return m_upstream != nullptr && m_upstream->HasMore(); }
};

// What a composer reads from: any filter through its virtual operations, or a UTF-16 source
// (folded or not) called directly.
struct FilterUpstream {
    QVCodepointFilter* filter;
    bool Valid() const { return filter != nullptr; }
    uint32_t Current() { return filter->Current(); }
    // The composer asks HasMore before each read, so the flag adds nothing here.
    void Advance() { (void)filter->Advance(); }
    bool HasMore() { return filter->HasMore(); }
    uint32_t Position() {
        filter->Mark();
        return filter->MarkedPosition();
    }
};

struct SourceUpstream {
    UTF16Source* source;
    const FoldTables* folds;  // null when not folding
    bool Valid() const { return source != nullptr; }
    uint32_t Current() {
        uint32_t codepoint = source->Current();
        return folds != nullptr ? FoldCodepoint(codepoint, *folds) : codepoint;
    }
    void Advance() { source->Advance(); }
    bool HasMore() { return source->HasMore(); }
    uint32_t Position() { return source->Position(); }
};

// Composes its upstream to NFC a buffer at a time. A buffer holds one segment: a code point
// that starts one, and everything up to the next (so a base and its marks, and conjoining jamo,
// stay together); or a run of code points below U+0300 each of which is a segment NFC leaves
// alone. A segment longer than the buffer is cut at its capacity.
template <typename Upstream>
class Composer {
public:
    explicit Composer(bool reversed) : m_reversed(reversed) {}
    ~Composer() {
        if (m_buffer != m_inline) QVMemoryDeallocate(m_buffer);
    }
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    void Attach(Upstream upstream) { m_upstream = upstream; }

    uint32_t Current() {
        Prime();
        if (m_read >= m_used) {
            m_pair = false;
            return 0xFFFF;
        }
        if (!m_reversed) {
            uint32_t unit = m_buffer[m_read];
            m_pair = IsHighSurrogate(unit) && m_read + 1 < m_used &&
                     IsLowSurrogate(m_buffer[m_read + 1]);
            return m_pair ? JoinSurrogates(unit, m_buffer[m_read + 1]) : unit;
        }
        uint32_t index = m_used - 1 - m_read;
        uint32_t unit = m_buffer[index];
        m_pair = IsLowSurrogate(unit) && index > 0 && IsHighSurrogate(m_buffer[index - 1]);
        return m_pair ? JoinSurrogates(m_buffer[index - 1], unit) : unit;
    }
    bool Advance() {
        Prime();
        if (m_read >= m_used) return false;
        Current();
        m_read += m_pair ? 2 : 1;
        if (m_read >= m_used) Fill();
        return m_read < m_used;
    }
    bool HasMore() {
        Prime();
        return m_read < m_used;
    }
    // Inside a segment whose length NFC changed, positions are spread from its start and never
    // pass its end; they are exact wherever the length is unchanged.
    uint32_t Position() {
        Prime();
        if (m_read >= m_used) return m_segment_end;
        uint32_t position = m_segment_start + m_read;
        return position < m_segment_end ? position : m_segment_end;
    }

private:
    enum : uint32_t { kCapacity = 256 };

    void Prime() {
        if (m_primed) return;
        m_primed = true;
        Fill();
    }

    // Whether the buffer must end before the code point just read from upstream. Runs of plain
    // segments are cut short at first, and longer as the walk goes on, since many walks stop
    // after a few code points.
    bool EndsBefore(uint32_t codepoint, uint32_t count, uint32_t units, bool plain, bool complete) {
        bool fits = units + UnitsOf(codepoint) <= kCapacity;
        bool run_fits = fits && units < m_run_limit;
        if (m_reversed) return !fits || (complete && !(plain && codepoint < 0x300 && run_fits));
        if (codepoint < 0x300) return !run_fits || !plain;
        if (StartsSegment(codepoint)) return true;
        // A mark for the last of a run of plain segments: that one goes to the next buffer.
        if (plain && count > 1) {
            m_carry = m_codepoints[count - 1];
            m_has_carry = true;
            return true;
        }
        return !fits;
    }

    void Fill() {
        m_read = 0;
        m_used = 0;
        if (!m_upstream.Valid()) return;
        uint32_t count = 0, units = 0, last_position = 0;
        bool plain = true, complete = false;
        if (m_has_carry) {
            m_has_carry = false;
            m_segment_start = m_carry_position;
            m_codepoints[count++] = m_carry;
            units = UnitsOf(m_carry);
            plain = m_carry < 0x300;
        } else {
            m_segment_start = m_upstream.Position();
        }
        while (m_upstream.HasMore()) {
            uint32_t codepoint = m_has_peek ? m_peek : m_upstream.Current();
            m_has_peek = false;
            if (count != 0 && EndsBefore(codepoint, count, units, plain, complete)) {
                m_peek = codepoint;
                m_has_peek = true;
                if (m_has_carry) {
                    m_carry_position = last_position;
                    units -= UnitsOf(m_carry);
                    --count;
                }
                break;
            }
            if (!m_reversed) last_position = m_upstream.Position();
            m_codepoints[count++] = codepoint;
            units += UnitsOf(codepoint);
            plain = plain && codepoint < 0x300;
            m_upstream.Advance();
            if (m_reversed) complete = StartsSegment(codepoint);
        }
        m_segment_end = m_has_carry ? m_carry_position : m_upstream.Position();
        if (m_run_limit < kCapacity) m_run_limit *= 2;
        // The buffer in text order.
        if (m_buffer != m_inline) {
            QVMemoryDeallocate(m_buffer);
            m_buffer = m_inline;
        }
        for (uint32_t i = 0; i < count; ++i)
            m_used += PutUnits(m_codepoints[m_reversed ? count - 1 - i : i], m_inline + m_used);
        if (plain) return;
        if (count == 1 && QVUnicodeGetIntegerProperty(
                              m_codepoints[0], kQVUnicodePropertyNFCQuickCheck) != kQuickCheckNo)
            return;
        char16_t* composed;
        uint32_t composed_count;
        // Without memory for the composed form the segment is served as it stands.
        if (!QVUnicodeNormalizeNFC(m_inline, m_used, composed, composed_count)) return;
        if (composed_count > kCapacity) {
            void* grown = nullptr;
            if (!QVMemoryAllocate(composed_count * sizeof(char16_t), grown)) {
                QVMemoryDeallocate(composed);
                return;
            }
            m_buffer = static_cast<char16_t*>(grown);
        }
        if (composed_count != 0) std::memcpy(m_buffer, composed, composed_count * sizeof(char16_t));
        m_used = composed_count;
        QVMemoryDeallocate(composed);
    }

    Upstream m_upstream{};
    char16_t m_inline[kCapacity];
    char16_t* m_buffer = m_inline;
    uint32_t m_used = 0;
    uint32_t m_read = 0;
    uint32_t m_segment_start = 0;
    uint32_t m_segment_end = 0;
    uint32_t m_peek = 0;
    uint32_t m_carry = 0;
    uint32_t m_carry_position = 0;
    uint32_t m_run_limit = 4;
    bool m_has_peek = false;
    bool m_has_carry = false;
    bool m_pair = false;
    bool m_reversed;
    bool m_primed = false;
    uint32_t m_codepoints[kCapacity];
};

class ComposingFilter final : public Stage {
public:
    explicit ComposingFilter(bool reversed) : m_composer(reversed) {}

    uint32_t Current() override { return Bound().Current(); }
    bool Advance() override { return Bound().Advance(); }
    bool HasMore() override { return Bound().HasMore(); }
    void Mark() override { m_mark = Bound().Position(); }
    uint32_t MarkedPosition() override { return m_mark; }

private:
    Composer<FilterUpstream>& Bound() {
        if (!m_bound) {
            m_bound = true;
            m_composer.Attach({m_upstream});
        }
        return m_composer;
    }

    Composer<FilterUpstream> m_composer;
    uint32_t m_mark = 0;
    bool m_bound = false;
};

// ---- Chains ---------------------------------------------------------------------------------

// A chain that lives on the stack for one walk, its stages called directly.
class Chain {
public:
    Chain(const void* chars, uint32_t length, bool native, QVStringCompareOption option,
          bool reversed)
        : m_native(static_cast<const char*>(chars), native ? length : 0, reversed),
          m_utf16(static_cast<const char16_t*>(chars), native ? 0 : length, reversed),
          m_composer(reversed) {
        bool folding = IsFolding(option);
        if (native)
            m_mode = folding ? kNativeFolded : kNative;
        else if (IsComposing(option)) {
            m_mode = kComposed;
            m_composer.Attach({&m_utf16, folding ? m_folds : nullptr});
        } else {
            m_mode = folding ? kUTF16Folded : kUTF16;
        }
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    uint32_t Current() {
        switch (m_mode) {
            case kNative:
                return m_native.Current();
            case kNativeFolded:
                return m_native.CurrentFolded(*m_folds);
            case kUTF16:
                return m_utf16.Current();
            case kUTF16Folded:
                return FoldCodepoint(m_utf16.Current(), *m_folds);
            default:
                return m_composer.Current();
        }
    }
    bool Advance() {
        if (m_mode <= kNativeFolded) return m_native.Advance();
        if (m_mode <= kUTF16Folded) return m_utf16.Advance();
        return m_composer.Advance();
    }
    bool HasMore() {
        if (m_mode <= kNativeFolded) return m_native.HasMore();
        if (m_mode <= kUTF16Folded) return m_utf16.HasMore();
        return m_composer.HasMore();
    }
    uint32_t Position() {
        if (m_mode <= kNativeFolded) return m_native.Position();
        if (m_mode <= kUTF16Folded) return m_utf16.Position();
        return m_composer.Position();
    }

private:
    enum Mode : uint8_t { kNative, kNativeFolded, kUTF16, kUTF16Folded, kComposed };

    NativeSource m_native;
    UTF16Source m_utf16;
    Composer<SourceUpstream> m_composer;
    const FoldTables* m_folds = &Folds();
    Mode m_mode;
};

// A run of text and its kind.
struct Text {
    const void* chars;
    uint32_t length;
    bool native;

    Text From(uint32_t offset) const {
        return {native ? static_cast<const void*>(static_cast<const char*>(chars) + offset)
                       : static_cast<const void*>(static_cast<const char16_t*>(chars) + offset),
                length - offset, native};
    }
    Text Prefix(uint32_t count) const { return {chars, count, native}; }
};

void CommonPrefix(Text a, Text b, QVStringCompareOption option, bool reversed, uint32_t& r_a_length,
                  uint32_t& r_b_length) {
    if (a.length == 0 || b.length == 0) {
        r_a_length = r_b_length = 0;
        return;
    }
    Chain left(a.chars, a.length, a.native, option, reversed);
    Chain right(b.chars, b.length, b.native, option, reversed);
    while (left.HasMore() && right.HasMore() && left.Current() == right.Current()) {
        left.Advance();
        right.Advance();
    }
    r_a_length = left.Position();
    r_b_length = right.Position();
}

bool Matches(Text a, Text b, QVStringCompareOption option, bool reversed, uint32_t& r_a_length) {
    uint32_t b_length;
    CommonPrefix(a, b, option, reversed, r_a_length, b_length);
    return b_length == b.length;
}

// The code points the option's chain makes of a text, when there are at most two.
uint32_t ChainCodepoints(Text text, QVStringCompareOption option, uint32_t (&r_codepoints)[2]) {
    Chain chain(text.chars, text.length, text.native, option, false);
    uint32_t count = 0;
    while (chain.HasMore()) {
        if (count == 2) return 3;
        r_codepoints[count++] = chain.Current();
        chain.Advance();
    }
    return count;
}

// The first or last place where the chain yields the given code point.
bool FindCodepoint(Text a, uint32_t codepoint, QVStringCompareOption option, bool reversed,
                   uint32_t& r_offset) {
    Chain chain(a.chars, a.length, a.native, option, reversed);
    while (chain.HasMore()) {
        if (chain.Current() == codepoint) {
            if (!reversed) {
                r_offset = chain.Position();
            } else {
                chain.Advance();
                r_offset = a.length - chain.Position();
            }
            return true;
        }
        chain.Advance();
    }
    return false;
}

bool FindFirstGeneral(Text a, Text b, QVStringCompareOption option, uint32_t& r_offset) {
    uint32_t first;
    {
        Chain needle(b.chars, b.length, b.native, option, false);
        if (!needle.HasMore()) return false;
        first = needle.Current();
    }
    Chain chain(a.chars, a.length, a.native, option, false);
    while (chain.HasMore()) {
        if (chain.Current() == first) {
            uint32_t offset = chain.Position(), matched;
            if (Matches(a.From(offset), b, option, false, matched)) {
                r_offset = offset;
                return true;
            }
        }
        chain.Advance();
    }
    return false;
}

bool FindLastGeneral(Text a, Text b, QVStringCompareOption option, uint32_t& r_offset) {
    uint32_t last;
    {
        Chain needle(b.chars, b.length, b.native, option, true);
        if (!needle.HasMore()) return false;
        last = needle.Current();
    }
    Chain chain(a.chars, a.length, a.native, option, true);
    while (chain.HasMore()) {
        if (chain.Current() == last) {
            uint32_t end = a.length - chain.Position(), matched;
            if (Matches(a.Prefix(end), b, option, true, matched)) {
                r_offset = end - matched;
                return true;
            }
        }
        chain.Advance();
    }
    return false;
}

// A needle that the chain turns into one code point is sought as that code point. Normalising
// the needle too keeps a literal occurrence findable when NFC changes it (U+212B becomes U+00C5
// in the text, so it must in the needle as well).
bool FindChar(Text a, Text needle, QVStringCompareOption option, bool reversed,
              uint32_t& r_offset) {
    if (a.length == 0 || needle.length == 0) return false;
    uint32_t codepoints[2];
    if (ChainCodepoints(needle, option, codepoints) == 1)
        return FindCodepoint(a, codepoints[0], option, reversed, r_offset);
    return reversed ? FindLastGeneral(a, needle, option, r_offset)
                    : FindFirstGeneral(a, needle, option, r_offset);
}

bool IsShortNeedle(Text b) {
    if (b.length != 1) return false;
    if (b.native) return uint8_t(*static_cast<const char*>(b.chars)) < 0x80;
    return *static_cast<const char16_t*>(b.chars) < 0xD800;
}

bool FindCharInUTF16(const char16_t* chars, uint32_t length, uint32_t codepoint,
                     QVStringCompareOption option, bool reversed, uint32_t& r_offset) {
    if (codepoint > 0x10FFFF) return false;
    char16_t units[2];
    uint32_t count = PutUnits(codepoint, units);
    return FindChar({chars, length, false}, {units, count, false}, option, reversed, r_offset);
}

// ---- Wildcards ------------------------------------------------------------------------------

// A growable array of plain values, with room for a few inline.
template <typename T, uint32_t N>
class SmallArray {
public:
    SmallArray() = default;
    ~SmallArray() {
        if (m_items != m_inline) QVMemoryDeallocate(m_items);
    }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    bool Push(const T& item) {
        if (m_count == m_capacity) {
            if (m_capacity > 0x3FFFFFFF / sizeof(T)) return false;
            uint32_t capacity = m_capacity * 2;
            void* grown = nullptr;
            if (!QVMemoryAllocate(capacity * sizeof(T), grown)) return false;
            std::memcpy(grown, m_items, m_count * sizeof(T));
            if (m_items != m_inline) QVMemoryDeallocate(m_items);
            m_items = static_cast<T*>(grown);
            m_capacity = capacity;
        }
        m_items[m_count++] = item;
        return true;
    }
    // Room for count items, all zero.
    bool Zeroed(uint32_t count) {
        if (count > N) {
            if (count > 0x3FFFFFFF / sizeof(T)) return false;
            void* block = nullptr;
            if (!QVMemoryAllocate(count * sizeof(T), block)) return false;
            std::memset(block, 0, count * sizeof(T));
            m_items = static_cast<T*>(block);
            m_capacity = count;
        } else {
            std::memset(m_inline, 0, sizeof(m_inline));
        }
        m_count = count;
        return true;
    }
    uint32_t Count() const { return m_count; }
    T& operator[](uint32_t index) { return m_items[index]; }
    const T& operator[](uint32_t index) const { return m_items[index]; }

private:
    T m_inline[N];
    T* m_items = m_inline;
    uint32_t m_count = 0;
    uint32_t m_capacity = N;
};

enum class Element : uint8_t { kStar, kAny, kLiteral, kSet, kNegatedSet, kNever };

struct PatternElement {
    Element kind;
    uint32_t value;  // the literal, or the first range of a set
    uint32_t count;  // the number of ranges of a set
};

struct CodepointRange {
    uint32_t first, last;
};

// The pattern as elements: a run of "*" becomes one star; a NUL ends the pattern and asks for a
// NUL in the text, after which anything may follow; a set left open ends the pattern with an
// element that never matches.
bool ParsePattern(const SmallArray<uint32_t, 64>& pattern,
                  SmallArray<PatternElement, 32>& r_elements,
                  SmallArray<CodepointRange, 16>& r_ranges) {
    uint32_t length = pattern.Count();
    for (uint32_t i = 0; i < length;) {
        uint32_t codepoint = pattern[i];
        if (codepoint == '*') {
            while (i < length && pattern[i] == '*')
                ++i;
            if (!r_elements.Push({Element::kStar, 0, 0})) return false;
            continue;
        }
        if (codepoint == 0)
            return r_elements.Push({Element::kLiteral, 0, 0}) &&
                   r_elements.Push({Element::kStar, 0, 0});
        if (codepoint == '?') {
            if (!r_elements.Push({Element::kAny, 0, 0})) return false;
            ++i;
            continue;
        }
        if (codepoint != '[') {
            if (!r_elements.Push({Element::kLiteral, codepoint, 0})) return false;
            ++i;
            continue;
        }
        ++i;
        bool negated = i < length && pattern[i] == '!';
        if (negated) ++i;
        uint32_t first_range = r_ranges.Count();
        bool closed = false;
        for (bool first = true; i < length && pattern[i] != 0; first = false) {
            uint32_t member = pattern[i];
            if (member == ']' && !first) {
                ++i;
                closed = true;
                break;
            }
            if (i + 2 < length && pattern[i + 1] == '-' && pattern[i + 2] != ']' &&
                pattern[i + 2] != 0) {
                if (!r_ranges.Push({member, pattern[i + 2]})) return false;
                i += 3;
            } else {
                if (!r_ranges.Push({member, member})) return false;
                ++i;
            }
        }
        if (!closed) return r_elements.Push({Element::kNever, 0, 0});
        if (!r_elements.Push({negated ? Element::kNegatedSet : Element::kSet, first_range,
                              r_ranges.Count() - first_range}))
            return false;
    }
    return true;
}

bool ElementMatches(const PatternElement& element, const SmallArray<CodepointRange, 16>& ranges,
                    uint32_t codepoint) {
    switch (element.kind) {
        case Element::kAny:
            return true;
        case Element::kLiteral:
            return element.value == codepoint;
        case Element::kSet:
        case Element::kNegatedSet: {
            bool member = false;
            for (uint32_t r = element.value; r < element.value + element.count && !member; ++r)
                member = ranges[r].first <= codepoint && codepoint <= ranges[r].last;
            return member == (element.kind == Element::kSet);
        }
        default:
            return false;
    }
}

// Runs the pattern as a set of states over the text, one code point at a time: state j means
// the first j elements have matched. Time is text length times pattern length, memory the
// pattern's, whatever the stars do.
bool MatchElements(const SmallArray<PatternElement, 32>& elements,
                   const SmallArray<CodepointRange, 16>& ranges, Chain& text) {
    const uint32_t count = elements.Count();
    const uint32_t words = (count + 1 + 63) / 64;
    SmallArray<uint64_t, 8> states, next;
    if (!states.Zeroed(words) || !next.Zeroed(words)) return false;
    auto has = [](SmallArray<uint64_t, 8>& set, uint32_t j) {
        return (set[j / 64] >> (j % 64) & 1) != 0;
    };
    auto add = [](SmallArray<uint64_t, 8>& set, uint32_t j) {
        set[j / 64] |= uint64_t(1) << (j % 64);
    };
    // A star may match nothing, so reaching it reaches what follows it as well.
    auto close = [&](SmallArray<uint64_t, 8>& set) {
        bool any = false;
        for (uint32_t j = 0; j <= count; ++j) {
            if (!has(set, j)) continue;
            any = true;
            if (j < count && elements[j].kind == Element::kStar) add(set, j + 1);
        }
        return any;
    };
    // A star that ends the pattern takes the rest of the text.
    bool trailing_star = count != 0 && elements[count - 1].kind == Element::kStar;
    add(states, 0);
    close(states);
    while (text.HasMore()) {
        if (trailing_star && has(states, count - 1)) return true;
        uint32_t codepoint = text.Current();
        for (uint32_t w = 0; w < words; ++w)
            next[w] = 0;
        for (uint32_t w = 0; w < words; ++w) {
            for (uint64_t bits = states[w]; bits != 0; bits &= bits - 1) {
                uint32_t j = w * 64 + uint32_t(std::countr_zero(bits));
                if (j == count) continue;
                if (elements[j].kind == Element::kStar)
                    add(next, j);
                else if (ElementMatches(elements[j], ranges, codepoint))
                    add(next, j + 1);
            }
        }
        if (!close(next)) return false;
        for (uint32_t w = 0; w < words; ++w)
            states[w] = next[w];
        text.Advance();
    }
    return has(states, count);
}

void HashUnit(uint32_t& hash, uint32_t unit) {
    hash = (hash ^ (unit & 0xFF)) * 16777619u;
    hash = (hash ^ (unit >> 8)) * 16777619u;
}

// Puts the option's filters after a new source, which owns `owned`; null, with everything
// freed, when any allocation failed.
QVCodepointFilter* WithFilters(QVCodepointFilter* source, char16_t* owned, bool native,
                               QVStringCompareOption option, bool reversed) {
    if (source == nullptr) {
        if (owned != nullptr) QVMemoryDeallocate(owned);
        return nullptr;
    }
    QVCodepointFilter* top = source;
    if (IsFolding(option)) {
        QVCodepointFilter* folding = new (std::nothrow) FoldingFilter();
        if (folding == nullptr) {
            delete top;
            return nullptr;
        }
        if (!folding->AttachUpstream(top)) {
            delete folding;
            delete top;
            return nullptr;
        }
        top = folding;
    }
    if (!native && IsComposing(option)) {
        QVCodepointFilter* composing = new (std::nothrow) ComposingFilter(reversed);
        if (composing == nullptr) {
            delete top;
            return nullptr;
        }
        if (!composing->AttachUpstream(top)) {
            delete composing;
            delete top;
            return nullptr;
        }
        top = composing;
    }
    return top;
}

}  // namespace

extern "C" {

QVCodepointFilter* QVCodepointFilterCreate(const void* chars, uint32_t length, bool native,
                                           QVStringCompareOption option, bool reversed) {
    if (native)
        return WithFilters(new (std::nothrow)
                               NativeSource(static_cast<const char*>(chars), length, reversed),
                           nullptr, true, option, reversed);
    return WithFilters(new (std::nothrow)
                           UTF16Source(static_cast<const char16_t*>(chars), length, reversed),
                       nullptr, false, option, reversed);
}

QVCodepointFilter* QVCodepointFilterCreateForString(QVStringRef string,
                                                    QVStringCompareOption option) {
    if (string == nullptr) return nullptr;
    uint32_t length = QVStringGetLength(string);
    if (const char* native = QVStringGetNativeCharPtr(string))
        return QVCodepointFilterCreate(native, length, true, option, false);
    // A view in a buffer of its own goes with the source, which frees it.
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(string, owned);
    if (units == nullptr) return nullptr;
    return WithFilters(new (std::nothrow) UTF16Source(units, length, false, owned), owned, false,
                       option, false);
}

// UTF-16 from a data value is read from its whole pairs of bytes; bytes that lie at an odd
// address are first copied to a buffer of the chain's own.
QVCodepointFilter* QVCodepointFilterCreateForData(QVDataRef data, bool native,
                                                  QVStringCompareOption option) {
    if (data == nullptr) return nullptr;
    uint32_t length = QVDataGetLength(data);
    const uint8_t* bytes = QVDataGetBytePtr(data);
    if (native) return QVCodepointFilterCreate(bytes, length, true, option, false);
    length /= 2;
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0)
        return QVCodepointFilterCreate(bytes, length, false, option, false);
    void* buffer;
    if (!QVMemoryAllocateCopy(bytes, size_t(length) * 2, buffer)) return nullptr;
    auto owned = static_cast<char16_t*>(buffer);
    return WithFilters(new (std::nothrow) UTF16Source(owned, length, false, owned), owned, false,
                       option, false);
}

int32_t QVUnicodeCompareText(const void* a, uint32_t a_length, bool a_native, const void* b,
                             uint32_t b_length, bool b_native, QVStringCompareOption option) {
    Chain left(a, a_length, a_native, option, false);
    Chain right(b, b_length, b_native, option, false);
    while (left.HasMore() && right.HasMore()) {
        uint32_t l = left.Current(), r = right.Current();
        if (l != r) return int32_t(l) - int32_t(r);
        left.Advance();
        right.Advance();
    }
    if (left.HasMore()) return 1;
    if (right.HasMore()) return -1;
    return 0;
}

void QVUnicodeCommonPrefix(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option,
                           uint32_t& r_a_length, uint32_t& r_b_length) {
    CommonPrefix({a, a_length, a_native}, {b, b_length, b_native}, option, false, r_a_length,
                 r_b_length);
}

void QVUnicodeCommonSuffix(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option,
                           uint32_t& r_a_length, uint32_t& r_b_length) {
    CommonPrefix({a, a_length, a_native}, {b, b_length, b_native}, option, true, r_a_length,
                 r_b_length);
}

bool QVUnicodeTextBeginsWith(const void* a, uint32_t a_length, bool a_native, const void* b,
                             uint32_t b_length, bool b_native, QVStringCompareOption option,
                             uint32_t* r_a_length) {
    uint32_t matched;
    if (!Matches({a, a_length, a_native}, {b, b_length, b_native}, option, false, matched))
        return false;
    if (r_a_length != nullptr) *r_a_length = matched;
    return true;
}

bool QVUnicodeTextEndsWith(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option,
                           uint32_t* r_a_length) {
    uint32_t matched;
    if (!Matches({a, a_length, a_native}, {b, b_length, b_native}, option, true, matched))
        return false;
    if (r_a_length != nullptr) *r_a_length = matched;
    return true;
}

bool QVUnicodeFindFirst(const void* a, uint32_t a_length, bool a_native, const void* b,
                        uint32_t b_length, bool b_native, QVStringCompareOption option,
                        uint32_t& r_offset) {
    Text text{a, a_length, a_native}, needle{b, b_length, b_native};
    if (a_length == 0 || b_length == 0) return false;
    if (IsShortNeedle(needle)) return FindChar(text, needle, option, false, r_offset);
    return FindFirstGeneral(text, needle, option, r_offset);
}

bool QVUnicodeTextContains(const void* a, uint32_t a_length, bool a_native, const void* b,
                           uint32_t b_length, bool b_native, QVStringCompareOption option) {
    uint32_t offset;
    return QVUnicodeFindFirst(a, a_length, a_native, b, b_length, b_native, option, offset);
}

bool QVUnicodeFindLast(const void* a, uint32_t a_length, bool a_native, const void* b,
                       uint32_t b_length, bool b_native, QVStringCompareOption option,
                       uint32_t& r_offset) {
    if (a_length == 0 || b_length == 0) return false;
    return FindLastGeneral({a, a_length, a_native}, {b, b_length, b_native}, option, r_offset);
}

bool QVUnicodeFindFirstChar(const char16_t* chars, uint32_t length, uint32_t codepoint,
                            QVStringCompareOption option, uint32_t& r_offset) {
    return FindCharInUTF16(chars, length, codepoint, option, false, r_offset);
}

bool QVUnicodeFindLastChar(const char16_t* chars, uint32_t length, uint32_t codepoint,
                           QVStringCompareOption option, uint32_t& r_offset) {
    return FindCharInUTF16(chars, length, codepoint, option, true, r_offset);
}

bool QVUnicodeFindWithLength(const void* a, uint32_t a_length, bool a_native, const void* b,
                             uint32_t b_length, bool b_native, QVStringCompareOption option,
                             uint32_t& r_offset, uint32_t& r_length) {
    Text text{a, a_length, a_native}, needle{b, b_length, b_native};
    if (a_length == 0 || b_length == 0) return false;
    for (uint32_t offset = 0; offset < a_length; ++offset) {
        uint32_t matched;
        if (Matches(text.From(offset), needle, option, false, matched)) {
            r_offset = offset;
            r_length = matched;
            return true;
        }
    }
    return false;
}

uint32_t QVUnicodeHashText(const char16_t* chars, uint32_t length, QVStringCompareOption option) {
    uint32_t hash = 2166136261u;
    Chain chain(chars, length, false, option, false);
    while (chain.HasMore()) {
        uint32_t codepoint = chain.Current();
        if (codepoint > 0xFFFF) {
            HashUnit(hash, (codepoint >> 10) + 0xD7C0);
            HashUnit(hash, (codepoint & 0x3FF) | 0xDC00);
        } else {
            HashUnit(hash, codepoint);
        }
        chain.Advance();
    }
    return hash;
}

bool QVUnicodeMatchWildcard(const void* text, uint32_t text_length, bool text_native,
                            const void* pattern, uint32_t pattern_length, bool pattern_native,
                            QVStringCompareOption option) {
    SmallArray<uint32_t, 64> codepoints;
    {
        Chain chain(pattern, pattern_length, pattern_native, option, false);
        for (; chain.HasMore(); chain.Advance())
            if (!codepoints.Push(chain.Current())) return false;
    }
    SmallArray<PatternElement, 32> elements;
    SmallArray<CodepointRange, 16> ranges;
    if (!ParsePattern(codepoints, elements, ranges)) return false;
    Chain chain(text, text_length, text_native, option, false);
    return MatchElements(elements, ranges, chain);
}

}  // extern "C"
