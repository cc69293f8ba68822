// The scrambler's tables, strides and fixed values are drawn once from the seed of the build
// settings by a fixed generator, so the same seed always gives the same format.
#include "engine/exec/scrambler.h"

#include <cctype>
#include <cstring>

#include "engine/exec/md2.h"
#include "engine/script/exec_context.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Swap passes in one sequence. A mode has two sequences, so twelve strides share the maximum sum
// of 192, which leaves each one 1 to 16.
constexpr uint32_t kStrides = 6;
// Printable mode works on 0 to 94, the character code less this base; 32 is the space and 126 the
// last character covered.
constexpr uint32_t kPrintableBase = 32;
constexpr uint32_t kPrintableSize = 95;

// The tables and strides of one mode. Each table is a permutation of 0 to size - 1 and its inverse
// maps an entry back to its index; in printable mode the entries from 95 on are not used.
struct Mode {
    uint32_t size;
    uint8_t table[2][256];
    uint8_t inverse[2][256];
    uint32_t strides[2][kStrides];
};

struct Tables {
    Mode keyed;
    Mode printable;
    uint8_t zero_replacements[8];
    uint8_t form_start[2][8];
    uint8_t form_a_factor;
    uint8_t form_b_factors[8];
    uint32_t digest_steps;
    uint8_t lower_step;
};

// A SplitMix64 generator: the state advances by a fixed step and each output is a mixed copy of
// it. The arithmetic wraps at 64 bits by definition, so a seed gives the same sequence on every
// platform.
class Generator {
public:
    explicit Generator(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += UINT64_C(0x9E3779B97F4A7C15));
        z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
        z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
        return z ^ (z >> 31);
    }
    // A value from 0 to limit - 1; the limit must not be 0.
    uint32_t Below(uint32_t limit) { return uint32_t(Next() % limit); }

private:
    uint64_t state_;
};

// Fills one mode from the generator. The number and order of the draws are part of the format: one
// draw more, or two exchanged, changes what follows, and data scrambled earlier could no longer be
// read.
void MakeMode(Generator& generator, uint32_t size, Mode& r_mode) {
    r_mode.size = size;
    for (uint32_t which = 0; which < 2; ++which) {
        uint8_t* table = r_mode.table[which];
        for (uint32_t i = 0; i < size; ++i)
            table[i] = uint8_t(i);
        // A Fisher-Yates shuffle: position i is exchanged with one from 0 to i, so the table stays
        // a permutation and can be inverted.
        for (uint32_t i = size - 1; i > 0; --i) {
            uint32_t j = generator.Below(i + 1);
            uint8_t held = table[i];
            table[i] = table[j];
            table[j] = held;
        }
        for (uint32_t i = 0; i < size; ++i)
            r_mode.inverse[which][table[i]] = uint8_t(i);
    }
    for (uint32_t which = 0; which < 2; ++which)
        for (uint32_t& stride : r_mode.strides[which])
            stride = 1 + generator.Below(kQVScrambleMaximumStrideSum / (2 * kStrides));
}

// Builds the tables on the first call and returns the same ones afterwards; the language makes
// that first initialisation happen once even with several threads.
const Tables& GetTables() {
    static const Tables tables = [] {
        Tables made{};
        Generator generator(kQVScrambleSeed);
        MakeMode(generator, 256, made.keyed);
        MakeMode(generator, kPrintableSize, made.printable);
        for (uint8_t& value : made.zero_replacements)
            value = uint8_t(1 + generator.Below(255));
        for (auto& start : made.form_start)
            for (uint8_t& value : start)
                value = uint8_t(generator.Next());
        // An odd factor maps the 256 byte values one to one when multiplied modulo 256, so
        // different password bytes stay different. An even one would merge some of them.
        made.form_a_factor = uint8_t(generator.Next() | 1);
        for (uint8_t& factor : made.form_b_factors)
            factor = uint8_t(generator.Next() | 1);
        // From 16 to 31 steps, so each of the eight mixing slots is visited at least twice.
        made.digest_steps = 16 + generator.Below(16);
        // Odd, so lowering goes through every byte value and reaches a letter or digit.
        made.lower_step = uint8_t(generator.Below(64) * 2 + 1);
        return made;
    }();
    return tables;
}

// Each byte becomes the table's entry at (position + byte) modulo the size.
void Substitute(uint8_t* bytes, uint32_t count, const Mode& mode, uint32_t which) {
    // The sum is taken in 64 bits so that a large position cannot wrap before the modulo. In keyed
    // mode, byte 254 at position 3 gives 257, so it becomes entry 1 of the table.
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = mode.table[which][(uint64_t(i) + bytes[i]) % mode.size];
}

// Undoes Substitute: the inverse table gives the index, and the position is taken off again. The
// size is added first to keep the difference from going below 0: index 1 at position 3 in keyed
// mode gives (1 + 256 - 3) % 256 = 254.
void Unsubstitute(uint8_t* bytes, uint32_t count, const Mode& mode, uint32_t which) {
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t k = mode.inverse[which][bytes[i] % mode.size];
        uint64_t shift = uint64_t(i) % mode.size;
        bytes[i] = uint8_t((k + mode.size - shift) % mode.size);
    }
}

void Swap(uint8_t* bytes, uint32_t a, uint32_t b) {
    uint8_t held = bytes[a];
    bytes[a] = bytes[b];
    bytes[b] = held;
}

// The swaps within a pass overlap, so their order matters: "abcde" with stride 2 goes through
// "cbade" and "cdabe" to "cdeba". A stride of at least the count moves nothing.
void SwapPasses(uint8_t* bytes, uint32_t count, const uint32_t* strides) {
    for (uint32_t pass = 0; pass < kStrides; ++pass) {
        uint32_t stride = strides[pass];
        for (uint32_t i = 0; i + stride < count; ++i)
            Swap(bytes, i, i + stride);
    }
}

// Runs the passes, and the swaps within each, in the opposite order: "cdeba" with stride 2 goes
// back through "cdabe" and "cbade" to "abcde".
void UnswapPasses(uint8_t* bytes, uint32_t count, const uint32_t* strides) {
    for (uint32_t pass = kStrides; pass-- > 0;) {
        uint32_t stride = strides[pass];
        // Such a pass swapped nothing, and count - stride would wrap below for a longer stride.
        if (stride >= count) continue;
        for (uint32_t i = count - stride; i-- > 0;)
            Swap(bytes, i, i + stride);
    }
}

void KeyFrom(const void* key, uint32_t key_length, uint8_t r_key[8]) {
    std::memset(r_key, 0, 8);
    if (key != nullptr) std::memcpy(r_key, key, key_length < 8 ? key_length : 8);
}

// Exclusive-or is its own inverse, so scrambling and unscrambling share this step.
void Mix(uint8_t* bytes, uint32_t count, const uint8_t key[8]) {
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] ^= key[i % 8];
}

// Adding 3 * 95 before taking off 32 keeps the difference positive without changing the remainder:
// 'A' (65) gives 318 % 95 = 33. A byte outside the range comes back from unscrambling as its
// folded value: 10 gives 73, which is 'i' (105).
void ScramblePrintable(uint8_t* bytes, uint32_t count) {
    const Mode& mode = GetTables().printable;
    // Anything outside the printable range folds into it: the result stays printable.
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((bytes[i] + kPrintableSize * 3 - kPrintableBase) % kPrintableSize);
    Substitute(bytes, count, mode, 0);
    SwapPasses(bytes, count, mode.strides[0]);
    Substitute(bytes, count, mode, 1);
    SwapPasses(bytes, count, mode.strides[1]);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(bytes[i] + kPrintableBase);
}

// The steps of ScramblePrintable from last to first, with the second table and strides undone
// before the first.
void UnscramblePrintable(uint8_t* bytes, uint32_t count) {
    const Mode& mode = GetTables().printable;
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((bytes[i] + kPrintableSize * 3 - kPrintableBase) % kPrintableSize);
    UnswapPasses(bytes, count, mode.strides[1]);
    Unsubstitute(bytes, count, mode, 1);
    UnswapPasses(bytes, count, mode.strides[0]);
    Unsubstitute(bytes, count, mode, 0);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(bytes[i] + kPrintableBase);
}

// Fixed ASCII ranges rather than the C library's tests, so that the derived text does not depend
// on the locale.
bool IsLetterOrDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Mixes the digest text, then the password, into eight bytes that start from the form's own
// values, and lowers each to a letter or digit. A null or empty digest text and an empty password
// each skip their phase.
void DeriveForm(const void* bytes, uint32_t length, QVStringRef digest_text, uint32_t form,
                char r_text[9]) {
    const Tables& tables = GetTables();
    uint8_t mixed[8];
    std::memcpy(mixed, tables.form_start[form], 8);
    char text[9] = {};
    uint32_t text_length = 0;
    if (digest_text != nullptr) {
        text_length = QVStringGetLength(digest_text);
        if (text_length > 9) text_length = 9;
        for (uint32_t i = 0; i < text_length; ++i) {
            text[i] = QVStringGetNativeCharAtIndex(digest_text, i);
        }
    }
    // Counts across both phases, so the password starts at the slot after the last one the digest
    // text changed.
    uint32_t at = 0;
    if (text_length != 0) {
        for (uint32_t step = 0; step < tables.digest_steps; ++step, ++at) {
            uint8_t& slot = mixed[at % 8];
            // The slot is combined with the character and rotated left by one bit; 0x81 would
            // become 0x03. Adding the slot before it, (at + 7) % 8, then carries each change on to
            // the next step.
            slot = uint8_t(((slot ^ uint8_t(text[step % text_length])) << 1) |
                           ((slot ^ uint8_t(text[step % text_length])) >> 7));
            slot = uint8_t(slot + mixed[(at + 7) % 8]);
        }
    }
    auto password = static_cast<const uint8_t*>(bytes);
    if (length != 0) {
        // The product is even, so one step is added: 3 bytes take 25 steps. The 64-bit type keeps
        // a long length from overflowing.
        uint64_t steps = uint64_t(length) * 8;
        if (steps % 2 == 0) ++steps;
        for (uint64_t step = 0; step < steps; ++step, ++at) {
            // Form 0 uses one factor throughout; form 1 goes through eight of them by step.
            uint8_t factor = form == 0 ? tables.form_a_factor : tables.form_b_factors[step % 8];
            uint8_t c = uint8_t(password[step % length] * factor);
            uint8_t& slot = mixed[at % 8];
            slot = uint8_t((slot ^ c) + mixed[(at + 3) % 8]);
        }
    }
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t c = mixed[i];
        // Steps down until a letter or digit is met, wrapping from 0 to 255: with a step of 3, '['
        // (91) becomes 'X' (88).
        while (!IsLetterOrDigit(c))
            c = uint8_t(c - tables.lower_step);
        r_text[i] = char(c);
    }
    r_text[8] = 0;
    // Both buffers hold material derived from the password. A plain memset just before they go out
    // of scope could be optimised away.
    QVMemoryClearSecure(mixed, sizeof mixed);
    QVMemoryClearSecure(text, sizeof text);
}

}  // namespace

extern "C" {

// Two rounds of substitution and swapping with the key mixed in between, so the key bytes also
// pass through the second table and its swaps. The buffer keeps its length.
void QVScrambleWithKey(void* buffer, uint32_t count, const void* key, uint32_t key_length) {
    const Mode& mode = GetTables().keyed;
    auto bytes = static_cast<uint8_t*>(buffer);
    uint8_t mixed_key[8];
    KeyFrom(key, key_length, mixed_key);
    Substitute(bytes, count, mode, 0);
    SwapPasses(bytes, count, mode.strides[0]);
    Mix(bytes, count, mixed_key);
    Substitute(bytes, count, mode, 1);
    SwapPasses(bytes, count, mode.strides[1]);
    QVMemoryClearSecure(mixed_key, sizeof mixed_key);
}

// Each step of QVScrambleWithKey undone in reverse order; the key goes in after the second round
// is off and before the first.
void QVUnscrambleWithKey(void* buffer, uint32_t count, const void* key, uint32_t key_length) {
    const Mode& mode = GetTables().keyed;
    auto bytes = static_cast<uint8_t*>(buffer);
    uint8_t mixed_key[8];
    KeyFrom(key, key_length, mixed_key);
    UnswapPasses(bytes, count, mode.strides[1]);
    Unsubstitute(bytes, count, mode, 1);
    Mix(bytes, count, mixed_key);
    UnswapPasses(bytes, count, mode.strides[0]);
    Unsubstitute(bytes, count, mode, 0);
    QVMemoryClearSecure(mixed_key, sizeof mixed_key);
}

uint32_t QVScrambleKeyedStrideSum(void) {
    uint32_t sum = 0;
    for (const auto& sequence : GetTables().keyed.strides)
        for (uint32_t stride : sequence)
            sum += stride;
    return sum;
}

bool QVScrambleBytes(const void* bytes, uint32_t length, QVDataRef key, void*& r_copy) {
    void* copy = nullptr;
    // An empty input still gets a one-byte block, so success gives the caller a block to free.
    if (!QVMemoryAllocate(length != 0 ? length : 1, copy)) return false;
    if (length != 0) std::memcpy(copy, bytes, length);
    // The mode follows from whether the key is null, not from its length; QVUnscrambleBytes
    // chooses the same way, so both calls must agree on it.
    if (key != nullptr)
        QVScrambleWithKey(copy, length, QVDataGetBytePtr(key), QVDataGetLength(key));
    else
        ScramblePrintable(static_cast<uint8_t*>(copy), length);
    r_copy = copy;
    return true;
}

void QVUnscrambleBytes(void* buffer, QVDataRef key, uint32_t count) {
    if (key != nullptr)
        QVUnscrambleWithKey(buffer, count, QVDataGetBytePtr(key), QVDataGetLength(key));
    else
        UnscramblePrintable(static_cast<uint8_t*>(buffer), count);
}

void QVPasswordDigest(const void* bytes, uint32_t length, char r_text[9]) {
    uint8_t digest[16];
    QVMd2Digest(bytes, length, digest);
    const Tables& tables = GetTables();
    for (uint32_t i = 0; i < 8; ++i) {
        // Two equal digest bytes fold to 0, which would end the text early, so that position takes
        // its fixed replacement of 1 to 255. The other values stay as they are and need not be
        // printable.
        uint8_t folded = uint8_t(digest[2 * i] ^ digest[2 * i + 1]);
        r_text[i] = char(folded != 0 ? folded : tables.zero_replacements[i]);
    }
    r_text[8] = 0;
    QVMemoryClearSecure(digest, sizeof digest);
}

void QVPasswordDeriveFormA(const void* bytes, uint32_t length, QVStringRef digest_text,
                           char r_text[9]) {
    DeriveForm(bytes, length, digest_text, 0, r_text);
}

void QVPasswordDeriveFormB(const void* bytes, uint32_t length, QVStringRef digest_text,
                           char r_text[9]) {
    DeriveForm(bytes, length, digest_text, 1, r_text);
}

bool QVScrambleString(QVStringRef text, QVStringRef& r_result) {
    char* chars = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(text, chars, count)) return false;
    ScramblePrintable(reinterpret_cast<uint8_t*>(chars), count);
    // On success the new string takes over the buffer; on failure it still belongs to this
    // function and is freed below.
    if (QVStringCreateWithNativeCharsAndRelease(chars, count, r_result)) return true;
    QVMemoryDeallocate(chars);
    return false;
}

bool QVExecScramble(QVExecContext& context, QVStringRef text, QVStringRef& r_result) {
    if (QVScrambleString(text, r_result)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

}  // extern "C"
