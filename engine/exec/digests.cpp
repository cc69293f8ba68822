/*
 * Computes MD5, SHA-2 and SHA-3 digests, offers them and SHA-1 to scripts by name, and makes,
 * parses and formats UUIDs. A digest runs through a context in a fixed order: an Init function,
 * then any number of updates, then a Final that pads the message and writes the bytes. MD5 and
 * SHA-2 share one block feeder, while SHA-3 mixes input straight into its state. The digest table
 * wraps each algorithm as a single call on a data value, and name-based UUIDs reuse the MD5 and
 * SHA-1 contexts.
 */
#include "engine/exec/digests.h"

#include <cstring>

#include "engine/platform/network_adapters.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/locale.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the MD5 shifts run from 4 to 23.
uint32_t Rotl32(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
uint64_t Rotl64(uint64_t x, int n) {
    // The zero case is needed because the Keccak table has a rotation of 0 for lane 0, and
    // shifting by 64 would be undefined.
    return n == 0 ? x : (x << n) | (x >> (64 - n));
}

// Built byte by byte, so it works at any address and on a host of either byte order: 01 02 03 04
// gives 0x04030201. The casts come before the shifts so that a high byte is not shifted into the
// sign of an int.
uint32_t Load32Le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The big-endian counterpart: 01 02 03 04 gives 0x01020304.
uint32_t Load32Be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The second four bytes form the high half, and must be widened before the shift by 32.
uint64_t Load64Le(const uint8_t* p) {
    return uint64_t(Load32Le(p)) | uint64_t(Load32Le(p + 4)) << 32;
}
// Writes the lowest byte first; MD5 uses this order for its length field and its digest.
void Store32Le(uint8_t* p, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(x >> (8 * i));
}
// The shifts run 24, 16, 8, 0, so the highest byte goes first, as UUID fields need.
void Store32Be(uint8_t* p, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(x >> (24 - 8 * i));
}

// Feeds a block-buffered context: fills the partial block, then compresses whole blocks
// copied into the buffer (so input at any address serves), keeping the rest.
template <uint32_t kBlock, typename Compress>
void FeedBlocks(uint8_t* buffer, uint32_t used, const uint8_t* p, uint32_t count,
                Compress compress) {
    // used is the fill before this input and must be below kBlock. With a block of 64, 60 bytes
    // held and 10 coming, 4 complete the block and 6 are left for the buffer's start.
    if (used != 0) {
        uint32_t take = kBlock - used < count ? kBlock - used : count;
        std::memcpy(buffer + used, p, take);
        p += take;
        count -= take;
        // The block is still short, so the input is all stored and there is nothing to compress
        // yet.
        if (used + take < kBlock) return;
        compress(buffer);
    }
    for (; count >= kBlock; p += kBlock, count -= kBlock) {
        std::memcpy(buffer, p, kBlock);
        compress(buffer);
    }
    // Fewer than kBlock bytes remain here. They go to the front, where the next call finds them
    // through its own count of used bytes.
    std::memcpy(buffer, p, count);
}

// ---- MD5 (RFC 1321) --------------------------------------------------------------------------

const uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The row is the round, i / 16, and the column is i % 4, so each row's four shifts repeat four
// times in a round.
const int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// ---- SHA-2 (FIPS 180-4) ----------------------------------------------------------------------

const uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 64 entries carry the SHA-256 constants in their high halves; the tables stay separate
// because the word types differ.
const uint64_t kSha512Rounds[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// n must be above 0 and below the word's width in bits, or one of the shifts is undefined. Word
// must be unsigned, so that the right shift brings in zeros.
template <typename Word>
Word RotateRight(Word x, int n) {
    return (x >> n) | (x << (8 * sizeof(Word) - n));
}
// Takes the highest byte first and reads sizeof(Word) bytes, so the same code serves 32-bit and
// 64-bit words without regard to alignment.
template <typename Word>
Word LoadBe(const uint8_t* p) {
    Word x = 0;
    for (size_t i = 0; i < sizeof(Word); ++i)
        x = Word(x << 8) | p[i];
    return x;
}
// For a 32-bit word the shifts are 24, 16, 8 and 0; for a 64-bit word they start at 56.
template <typename Word>
void StoreBe(uint8_t* p, Word x) {
    for (size_t i = 0; i < sizeof(Word); ++i)
        p[i] = uint8_t(x >> (8 * (sizeof(Word) - 1 - i)));
}

// What sets the two word sizes of SHA-2 apart besides their constants: the rotations (the last
// of a sigma is a shift) of the message schedule's two sigmas and of the rounds' two sums.
struct Sha2Rotations {
    // Each triple is read in order by the two lambdas of Sha2Compress: sum rotates by all three
    // amounts, sigma rotates by two and shifts by the third.
    int sigma0[3], sigma1[3], sum0[3], sum1[3];
};
constexpr Sha2Rotations kSha256Rotations = {{7, 18, 3}, {17, 19, 10}, {2, 13, 22}, {6, 11, 25}};
constexpr Sha2Rotations kSha512Rotations = {{1, 8, 7}, {19, 61, 6}, {28, 34, 39}, {14, 18, 41}};

// One compression for both word sizes. The rotations and constants are template arguments, and
// kRounds must equal the length of the constant table, 64 or 80, or the instantiation does not
// compile.
template <typename Word, int kRounds, const Sha2Rotations& kShape,
          const Word (&kConstants)[kRounds]>
void Sha2Compress(Word state[8], const uint8_t* block) {
    // The last term is a plain shift, so its high bits are zeros; a rotation there would give
    // different digests.
    auto sigma = [](Word x, const int(&r)[3]) {
        return RotateRight(x, r[0]) ^ RotateRight(x, r[1]) ^ (x >> r[2]);
    };
    auto sum = [](Word x, const int(&r)[3]) {
        return RotateRight(x, r[0]) ^ RotateRight(x, r[1]) ^ RotateRight(x, r[2]);
    };
    Word w[kRounds];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBe<Word>(block + sizeof(Word) * i);
    // Each later word depends on words 2, 7, 15 and 16 places back, so the schedule has to be
    // filled in ascending order. Sums wrap at the word size, as the algorithm requires.
    for (int i = 16; i < kRounds; ++i)
        w[i] =
            w[i - 16] + sigma(w[i - 15], kShape.sigma0) + w[i - 7] + sigma(w[i - 2], kShape.sigma1);
    // v[0] to v[7] are the working variables usually called a to h. They are a copy because the
    // old state is needed again at the end.
    Word v[8];
    std::memcpy(v, state, sizeof v);
    for (int i = 0; i < kRounds; ++i) {
        Word ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        Word t1 = v[7] + sum(v[4], kShape.sum1) + ch + kConstants[i] + w[i];
        Word maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // The three sums above must be taken before this move. It pushes every variable one place
        // down, so v[4] now holds the old v[3], which receives t1, and v[1] holds the old v[0],
        // which is why the sum below reads v[1]. The source and target overlap, hence memmove.
        std::memmove(v + 1, v, 7 * sizeof(Word));
        v[4] += t1;
        v[0] = t1 + sum(v[1], kShape.sum0) + maj;
    }
    // Adding the old state back makes the step one-way and chains this block to those before it.
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

// The word, block size and compression of each SHA-2 context.
template <typename Context>
struct Sha2;
template <>
struct Sha2<QVSha256Context> {
    using Word = uint32_t;
    // Block sizes must be powers of two, because Sha2Update and Sha2Final find the fill with a
    // mask of kBlock - 1.
    static constexpr uint32_t kBlock = 64;
    static void Compress(Word state[8], const uint8_t* block) {
        Sha2Compress<Word, 64, kSha256Rotations, kSha256Rounds>(state, block);
    }
};
template <>
struct Sha2<QVSha512Context> {
    using Word = uint64_t;
    static constexpr uint32_t kBlock = 128;
    static void Compress(Word state[8], const uint8_t* block) {
        Sha2Compress<Word, 80, kSha512Rotations, kSha512Rounds>(state, block);
    }
};

// Prepares a context for either variant of a word size. SHA-224 and SHA-256 differ only in the
// initial words and the digest length passed here, as do SHA-384 and SHA-512.
template <typename Context>
void Sha2Start(Context& context, const typename Sha2<Context>::Word (&initial)[8],
               uint32_t digest_length) {
    // initial is a reference to an array, so sizeof gives all eight words and not the size of a
    // pointer.
    std::memcpy(context.state, initial, sizeof initial);
    context.byte_count = 0;
    context.digest_length = digest_length;
}

template <typename Context>
void Sha2Update(Context& context, const void* bytes, uint32_t count) {
    constexpr uint32_t kBlock = Sha2<Context>::kBlock;
    // The fill must be taken before the count is added: with 70 bytes already fed and a block of
    // 64, it is 70 & 63, which is 6.
    uint32_t used = uint32_t(context.byte_count & (kBlock - 1));
    context.byte_count += count;
    FeedBlocks<kBlock>(
        context.block, used, static_cast<const uint8_t*>(bytes), count,
        [&](const uint8_t* block) { Sha2<Context>::Compress(context.state, block); });
}

template <typename Context>
void Sha2Final(Context& context, uint8_t* r_digest) {
    using Word = typename Sha2<Context>::Word;
    // The length must be recorded before the padding is fed, because the padding goes through
    // Sha2Update and raises byte_count itself.
    constexpr uint32_t kBlock = Sha2<Context>::kBlock;
    // The bit count in two words; the high one is 0 below 2^61 bytes.
    constexpr uint32_t kLengthBytes = 2 * sizeof(Word);
    uint8_t length[kLengthBytes] = {};
    // The low 64 bits of the bit count fill the end of the field. Multiplying by 8 pushes the top
    // three bits of the byte count out, and the 16-byte field of SHA-512 picks them up with the
    // shift by 61.
    StoreBe<uint64_t>(length + kLengthBytes - 8, context.byte_count << 3);
    if (kLengthBytes == 16) StoreBe<uint64_t>(length, context.byte_count >> 61);
    // One set bit and then zeros. The longest padding is one whole block, so this array is long
    // enough in every case.
    static const uint8_t kPadding[kBlock] = {0x80};
    uint32_t used = uint32_t(context.byte_count & (kBlock - 1));
    constexpr uint32_t kEnd = kBlock - kLengthBytes;
    // Fills up to where the length field starts. With a block of 64 that is 56: a fill of 3 takes
    // 53 bytes, while a fill of 56 leaves no room for the mark and takes 64, ending in the next
    // block.
    Sha2Update(context, kPadding, used < kEnd ? kEnd - used : kBlock + kEnd - used);
    // This completes a block exactly, so the last compression happens inside this call and the
    // state is final after it.
    Sha2Update(context, length, kLengthBytes);
    // All eight words are written out locally and then cut to digest_length, so the caller needs
    // room only for the digest, such as 28 bytes for SHA-224.
    uint8_t digest[8 * sizeof(Word)];
    for (int i = 0; i < 8; ++i)
        StoreBe<Word>(digest + sizeof(Word) * i, context.state[i]);
    std::memcpy(r_digest, digest, context.digest_length);
}

// ---- SHA-3 (FIPS 202) ------------------------------------------------------------------------

const uint64_t kKeccakRounds[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000,
    0x000000000000808b, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008a, 0x0000000000000088, 0x0000000080008009, 0x000000008000000a,
    0x000000008000808b, 0x800000000000008b, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008};
// Rotation of lane x + 5y.
const int kKeccakRotation[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                 25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

// The 24-round permutation of SHA-3, on 25 lanes where a[x + 5 * y] is column x of row y. It works
// in place and knows nothing of rate or padding, which the callers handle.
void KeccakPermute(uint64_t a[25]) {
    for (int round = 0; round < 24; ++round) {
        uint64_t c[5], d[5];
        // All five column parities are collected before any lane changes, since each column is
        // altered by the parities of its two neighbours.
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x)
            d[x] = c[(x + 4) % 5] ^ Rotl64(c[(x + 1) % 5], 1);
        for (int i = 0; i < 25; ++i)
            a[i] ^= d[i % 5];
        // Rotates each lane and moves it to its new place. A second array is needed because the
        // moves form a permutation: lane 1, with x 1 and y 0, is rotated by 1 and lands in b[10].
        uint64_t b[25];
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = Rotl64(a[x + 5 * y], kKeccakRotation[x + 5 * y]);
        // Reads b and writes a, so a lane already written does not affect its neighbours in the
        // same row.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
        // Only lane 0 takes the round constant; it is what makes the rounds differ from one
        // another.
        a[0] ^= kKeccakRounds[round];
    }
}

void Sha3Start(QVSha3Context& context, uint32_t digest_length) {
    std::memset(context.state, 0, sizeof context.state);
    // The rate is the part of the 200-byte state that takes input: 144, 136, 104 and 72 bytes for
    // digests of 28, 32, 48 and 64. Each is a multiple of 8, on which the lane loop of
    // QVSha3Update relies.
    context.rate = 200 - 2 * digest_length;
    context.count = 0;
    context.finished = false;
}

// Lanes are little-endian: byte i of the state is byte i % 8 of lane i / 8.
void Sha3XorByte(QVSha3Context& context, uint32_t index, uint8_t byte) {
    // Shifting the byte to its place gives the same state on hosts of either byte order. Index 9,
    // for example, is lane 1 shifted by 8 bits.
    context.state[index / 8] ^= uint64_t(byte) << (8 * (index % 8));
}

// ---- The digest table ------------------------------------------------------------------------

template <uint32_t kLength, typename Context, void (*kInit)(Context&), typename Update,
          void (*kFinal)(Context&, uint8_t*)>
bool DigestData(QVDataRef data, QVDataRef& r_digest, Update update) {
    Context context;
    kInit(context);
    update(context, QVDataGetBytePtr(data), QVDataGetLength(data));
    // kLength must match what kFinal writes, because kFinal is not told the size of this array.
    uint8_t digest[kLength];
    kFinal(context, digest);
    return QVDataCreateWithBytes(digest, kLength, r_digest);
}

void Md5FinalBytes(QVMd5Context& context, uint8_t* r_digest) {
    QVMd5Final(context, r_digest);
}
void Sha1FinalBytes(QVSha1Context& context, uint8_t* r_digest) {
    QVSha1Final(context, r_digest);
}
void Sha3UpdateVoid(QVSha3Context& context, const void* bytes, uint32_t count) {
    // A context just started by DigestData is never finished, so the update cannot fail.
    (void)QVSha3Update(context, bytes, count);
}

bool Md5Data(QVDataRef data, QVDataRef& r_digest) {
    return DigestData<16, QVMd5Context, QVMd5Init, decltype(&QVMd5Update), Md5FinalBytes>(
        data, r_digest, QVMd5Update);
}
bool Sha1Data(QVDataRef data, QVDataRef& r_digest) {
    return DigestData<20, QVSha1Context, QVSha1Init, decltype(&QVSha1Update), Sha1FinalBytes>(
        data, r_digest, QVSha1Update);
}
// kLength and kInit must be paired correctly: QVSha256Final writes the length that kInit stored in
// the context, which has to be the size of the buffer in DigestData.
template <uint32_t kLength, void (*kInit)(QVSha256Context&)>
bool Sha256Data(QVDataRef data, QVDataRef& r_digest) {
    return DigestData<kLength, QVSha256Context, kInit, decltype(&QVSha256Update), QVSha256Final>(
        data, r_digest, QVSha256Update);
}
template <uint32_t kLength, void (*kInit)(QVSha512Context&)>
bool Sha512Data(QVDataRef data, QVDataRef& r_digest) {
    return DigestData<kLength, QVSha512Context, kInit, decltype(&QVSha512Update), QVSha512Final>(
        data, r_digest, QVSha512Update);
}
// The same pairing holds here, though QVSha3Final derives its length from the rate that kInit set.
template <uint32_t kLength, void (*kInit)(QVSha3Context&)>
bool Sha3Data(QVDataRef data, QVDataRef& r_digest) {
    return DigestData<kLength, QVSha3Context, kInit, decltype(&Sha3UpdateVoid), QVSha3Final>(
        data, r_digest, Sha3UpdateVoid);
}

// ---- UUIDs -----------------------------------------------------------------------------------

int HexValue(char16_t c) {
    // Accepts digits and both letter cases, so "f" and "F" give 15. The -1 for other characters
    // lets the parser test a pair with a sign check.
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Overwrites the top four bits of time_hi_and_version with the version and the top two bits of the
// clock byte with binary 10, keeping the rest. With version 4, 0x1234 becomes 0x4234, and a clock
// byte of 0xFF becomes 0xBF.
void SetVersion(QVUuid& uuid, uint16_t version) {
    uuid.time_hi_and_version = uint16_t((uuid.time_hi_and_version & 0x0FFF) | (version << 12));
    uuid.clock_seq_hi_and_reserved = uint8_t((uuid.clock_seq_hi_and_reserved & 0x3F) | 0x80);
}

// Hashes the name space followed by the name, so the same pair gives the same UUID each time.
// kLength must be the full digest size and at least 16.
template <typename Context, void (*kInit)(Context&),
          void (*kUpdate)(Context&, const void*, uint32_t), uint32_t kLength,
          void (*kFinal)(Context&, uint8_t*)>
void NameBasedUuid(const QVUuid& name_space, const char* name, uint32_t length, uint16_t version,
                   QVUuid& r_uuid) {
    // The name space is hashed in its big-endian byte form, not as the struct lies in memory, so
    // the outcome does not depend on the host.
    uint8_t bytes[16];
    QVUuidToBytes(name_space, bytes);
    Context context;
    kInit(context);
    kUpdate(context, bytes, 16);
    kUpdate(context, name, length);
    uint8_t digest[kLength];
    kFinal(context, digest);
    // Only the first 16 digest bytes are used; with SHA-1 the last 4 of its 20 are dropped. The
    // version is set afterwards, since this call fills every field from the digest.
    QVUuidFromBytes(digest, r_uuid);
    SetVersion(r_uuid, version);
}

}  // namespace

extern "C" {

// Names are in lower case because QVEvalMessageDigest lowers the requested type before it
// compares. The last column repeats the length given to the routine's template, and the two must
// stay equal.
const QVMessageDigestEntry QVMessageDigestTable[10] = {
    {"md5", Md5Data, 16},
    {"sha-1", Sha1Data, 20},
    {"sha-224", Sha256Data<28, QVSha224Init>, 28},
    {"sha-256", Sha256Data<32, QVSha256Init>, 32},
    {"sha-384", Sha512Data<48, QVSha384Init>, 48},
    {"sha-512", Sha512Data<64, QVSha512Init>, 64},
    {"sha3-224", Sha3Data<28, QVSha3Init224>, 28},
    {"sha3-256", Sha3Data<32, QVSha3Init256>, 32},
    {"sha3-384", Sha3Data<48, QVSha3Init384>, 48},
    {"sha3-512", Sha3Data<64, QVSha3Init512>, 64},
};

// ---- MD5 ---------------------------------------------------------------------------------------

void QVMd5Init(QVMd5Context& context) {
    // The message length is kept in bits as two 32-bit halves, low half first.
    context.bits[0] = context.bits[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

// Mixes one 64-byte block into the state. The block is only read, and QVMd5Update hands it over
// from the context's own buffer.
void QVMd5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Load32Le(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // 64 steps in four rounds of 16; i / 16 picks the mixing function and g the order in which the
    // block's words are used. At step 17, for example, g is (5 * 17 + 1) % 16, which is 6.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        // The variables shift one place round. f was computed above from the old values, b is
        // changed only after c has taken its old value, and a is still the old one in the sum, so
        // a must be assigned last.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl32(a + f + kMd5Sine[i] + x[g], kMd5Shift[i / 16][i % 4]);
        a = t;
    }
    // The block's outcome is added to the earlier state, which links it to the blocks before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void QVMd5Update(QVMd5Context& context, const void* bytes, uint32_t count) {
    // The number of bytes waiting in the buffer, taken from the old count; it has to be read
    // before bits[0] changes.
    uint32_t used = (context.bits[0] >> 3) & 63;
    uint32_t low = context.bits[0] + (count << 3);
    // The sum wraps at 32 bits, and a result below the old value shows that it did. From
    // 0xFFFFFFF8, one more byte adds 8 and gives 0, so 1 is carried into the high half.
    if (low < context.bits[0]) ++context.bits[1];
    context.bits[0] = low;
    // Shifting count left by 3 lost its top three bits; these are the bits that belong in the high
    // half.
    context.bits[1] += count >> 29;
    FeedBlocks<64>(context.buffer, used, static_cast<const uint8_t*>(bytes), count,
                   [&](const uint8_t* block) { QVMd5Transform(context.state, block); });
}

void QVMd5Final(QVMd5Context& context, uint8_t r_digest[16]) {
    // The length is saved before the padding goes in, because QVMd5Update counts padding bytes as
    // well.
    uint8_t length[8];
    Store32Le(length, context.bits[0]);
    Store32Le(length + 4, context.bits[1]);
    static const uint8_t kPadding[64] = {0x80};
    uint32_t used = (context.bits[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving 8 for the length. A fill of 3 takes 53 bytes; a fill of
    // 60 takes 60, which runs on into a second block. At least one byte is added, since the 0x80
    // mark is required.
    QVMd5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
    QVMd5Update(context, length, 8);
    for (int i = 0; i < 4; ++i)
        Store32Le(r_digest + 4 * i, context.state[i]);
}

void QVMd5PeekDigest(const QVMd5Context& context, uint8_t r_digest[16]) {
    // Finishing pads and changes a context, so it is done on a copy. The caller can go on feeding
    // the original and peek again later.
    QVMd5Context copy = context;
    QVMd5Final(copy, r_digest);
}

// The one-call form for bytes that are all at hand; r_digest needs room for 16 bytes.
void QVMd5Digest(const void* bytes, uint32_t count, uint8_t r_digest[16]) {
    QVMd5Context context;
    QVMd5Init(context);
    QVMd5Update(context, bytes, count);
    QVMd5Final(context, r_digest);
}

void QVMD5Init(QVMd5Context& context) {
    QVMd5Init(context);
}

void QVMD5Update(QVMd5Context& context, const void* bytes, int32_t count) {
    // The count is signed here. Zero and negative counts are ignored, as the conversion would turn
    // -1 into a length of 4294967295.
    if (count > 0) QVMd5Update(context, bytes, uint32_t(count));
}

void QVMD5Snapshot(const QVMd5Context& context, uint8_t r_digest[16]) {
    QVMd5PeekDigest(context, r_digest);
}

// ---- SHA-224, SHA-256, SHA-384 and SHA-512 ---------------------------------------------------

void QVSha256Init(QVSha256Context& context) {
    static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // The length stored here decides how many bytes QVSha256Final writes, so its caller needs 32
    // bytes of room.
    Sha2Start(context, kInitial, 32);
}

void QVSha224Init(QVSha256Context& context) {
    static const uint32_t kInitial[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                         0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
    // Same block function as SHA-256, but with its own initial words, so the digest is not merely
    // a shortened SHA-256.
    Sha2Start(context, kInitial, 28);
}

void QVSha256Update(QVSha256Context& context, const void* bytes, uint32_t count) {
    Sha2Update(context, bytes, count);
}

void QVSha256Final(QVSha256Context& context, uint8_t* r_digest) {
    Sha2Final(context, r_digest);
}

void QVSha512Init(QVSha512Context& context) {
    static const uint64_t kInitial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                         0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                         0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    Sha2Start(context, kInitial, 64);
}

void QVSha384Init(QVSha512Context& context) {
    static const uint64_t kInitial[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                         0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                         0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
    // SHA-384 runs on the SHA-512 context and updates; QVSha512Final then writes 48 bytes instead
    // of 64.
    Sha2Start(context, kInitial, 48);
}

void QVSha512Update(QVSha512Context& context, const void* bytes, uint32_t count) {
    Sha2Update(context, bytes, count);
}

void QVSha512Final(QVSha512Context& context, uint8_t* r_digest) {
    Sha2Final(context, r_digest);
}

// ---- SHA-3
// ---------------------------------------------------------------------------------------

void QVSha3Init224(QVSha3Context& context) {
    Sha3Start(context, 28);
}
void QVSha3Init256(QVSha3Context& context) {
    Sha3Start(context, 32);
}
void QVSha3Init384(QVSha3Context& context) {
    Sha3Start(context, 48);
}
void QVSha3Init512(QVSha3Context& context) {
    Sha3Start(context, 64);
}

bool QVSha3Update(QVSha3Context& context, const void* bytes, uint32_t count) {
    // The padding is already in the state after QVSha3Final, so more input is refused until an
    // Init function starts the context again.
    if (context.finished) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // Whole blocks are taken a lane at a time, which is possible only at a block boundary.
        // After a partial block the byte path below runs until count is back at 0, and then this
        // path takes over.
        if (context.count == 0 && count >= context.rate) {
            for (uint32_t lane = 0; lane < context.rate / 8; ++lane)
                context.state[lane] ^= Load64Le(p + 8 * lane);
            KeccakPermute(context.state);
            p += context.rate;
            count -= context.rate;
            continue;
        }
        Sha3XorByte(context, context.count, *p++);
        --count;
        // A full block is permuted at once, so count is below rate whenever this function returns.
        // QVSha3Final relies on that for the place of its first padding byte.
        if (++context.count == context.rate) {
            KeccakPermute(context.state);
            context.count = 0;
        }
    }
    return true;
}

void QVSha3Final(QVSha3Context& context, uint8_t* r_digest) {
    // The padding starts after the last input byte and ends in the last byte of the block. If only
    // one byte is free, both fall on it and combine to 0x86, which works because they are XORed
    // in.
    Sha3XorByte(context, context.count, 0x06);
    Sha3XorByte(context, context.rate - 1, 0x80);
    KeccakPermute(context.state);
    // Reverses the formula of Sha3Start: a rate of 136 gives 100 - 68, which is 32. The longest
    // digest, 64 bytes, is shorter than its rate of 72, so one permutation yields enough output.
    uint32_t length = 100 - context.rate / 2;
    for (uint32_t i = 0; i < length; ++i)
        r_digest[i] = uint8_t(context.state[i / 8] >> (8 * (i % 8)));
    context.finished = true;
}

// ---- The script functions
// ------------------------------------------------------------------------

bool QVEvalMd5Digest(QVExecContext& context, QVDataRef data, QVDataRef& r_digest) {
    // On success the status is left as it was; on failure it is set to error beside the false
    // return.
    if (Md5Data(data, r_digest)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool QVEvalSha1Digest(QVExecContext& context, QVDataRef data, QVDataRef& r_digest) {
    if (Sha1Data(data, r_digest)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool QVEvalMessageDigest(QVExecContext& context, QVDataRef data, QVStringRef type,
                         QVDataRef& r_digest) {
    QVAutoStringRef lowered;
    char* name = nullptr;
    uint32_t length = 0;
    // The type is lowered in a copy, so "SHA-256" finds "sha-256" and the caller's string keeps
    // its case. The comparison then works on the native characters that the conversion puts in
    // name.
    if (QVStringMutableCopy(type, lowered.Out()) &&
        QVStringLowercase(lowered.Get(), QVBasicLocale) &&
        QVStringConvertToNative(lowered, name, length)) {
        // Frees the converted name on each way out of this block: the return on success, the
        // break, and the end of the loop.
        QVScopeExit free_name([&] { QVMemoryDeallocate(name); });
        for (const QVMessageDigestEntry& entry : QVMessageDigestTable) {
            // The lengths are compared first, so memcmp stays within both texts and a prefix such
            // as "sha-25" does not match.
            if (std::strlen(entry.name) == length && std::memcmp(entry.name, name, length) == 0) {
                // A routine that fails leaves the loop, as no other entry has the same name, and
                // ends in the error below just as an unknown type does.
                if (entry.routine(data, r_digest)) return true;
                break;
            }
        }
    }
    context.SetStatus(kQVExecStatusError);
    return false;
}

// ---- UUIDs -------------------------------------------------------------------------------------

bool QVUuidGenerateRandom(QVUuid& r_uuid) {
    QVAutoDataRef random;
    // The length is checked as well as the call, because exactly 16 bytes are copied out below.
    if (!QVSRandomData(16, random.Out()) || QVDataGetLength(random) != 16) return false;
    const uint8_t* p = QVDataGetBytePtr(random);
    QVUuid uuid;
    // The bytes are copied into the integer fields without regard to byte order, which makes no
    // difference to random data. QVUuidFromBytes is needed where the order carries meaning.
    std::memcpy(&uuid.time_low, p, 4);
    std::memcpy(&uuid.time_mid, p + 4, 2);
    std::memcpy(&uuid.time_hi_and_version, p + 6, 2);
    uuid.clock_seq_hi_and_reserved = p[8];
    uuid.clock_seq_low = p[9];
    std::memcpy(uuid.node, p + 10, 6);
    // Must follow the copies, which would overwrite the version bits; of the 128 random bits, 122
    // remain. r_uuid is assigned only after this, so a failure leaves it unchanged.
    SetVersion(uuid, 4);
    r_uuid = uuid;
    return true;
}

void QVUuidGenerateMd5(const QVUuid& name_space, const char* name, uint32_t length,
                       QVUuid& r_uuid) {
    // Version 3 marks a UUID made from an MD5 digest.
    NameBasedUuid<QVMd5Context, QVMd5Init, QVMd5Update, 16, Md5FinalBytes>(name_space, name, length,
                                                                           3, r_uuid);
}

void QVUuidGenerateSha1(const QVUuid& name_space, const char* name, uint32_t length,
                        QVUuid& r_uuid) {
    // Version 5 marks a UUID made from a SHA-1 digest.
    NameBasedUuid<QVSha1Context, QVSha1Init, QVSha1Update, 20, Sha1FinalBytes>(name_space, name,
                                                                               length, 5, r_uuid);
}

bool QVUuidParse(QVStringRef text, QVUuid& r_uuid) {
    // 32 hex digits and 4 hyphens. Braces and the form without hyphens have other lengths and are
    // refused here, and the fixed length also keeps the reads at i + 1 inside the text.
    if (QVStringGetLength(text) != 36) return false;
    uint8_t bytes[16];
    uint32_t count = 0;
    for (uint32_t i = 0; i < 36;) {
        // The groups have 8, 4, 4, 4 and 12 digits, all even, so a pair of digits does not
        // straddle a hyphen. The loop steps by 1 over a hyphen and by 2 over a pair, which fills
        // exactly 16 bytes.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (QVStringGetCharAtIndex(text, i) != u'-') return false;
            ++i;
            continue;
        }
        int high = HexValue(QVStringGetCharAtIndex(text, i));
        int low = HexValue(QVStringGetCharAtIndex(text, i + 1));
        if (high < 0 || low < 0) return false;
        bytes[count++] = uint8_t(high << 4 | low);
        i += 2;
    }
    // Reached only when the whole text was valid, so a failed parse leaves r_uuid alone. The
    // version and variant bits are taken as they stand, without a check.
    QVUuidFromBytes(bytes, r_uuid);
    return true;
}

bool QVUuidFormat(const QVUuid& uuid, QVStringRef& r_text) {
    uint8_t b[16];
    QVUuidToBytes(uuid, b);
    static const char kDigits[] = "0123456789abcdef";
    // Exactly the 36 characters, with no terminator; the length is passed along with them when the
    // string is made.
    char text[36];
    uint32_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which are text positions 8, 13, 18 and 23, the
        // same places where QVUuidParse expects them. Digits are written in lower case.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = kDigits[b[i] >> 4];
        text[at++] = kDigits[b[i] & 15];
    }
    return QVStringCreateWithNativeChars(text, 36, r_text);
}

// Gives the standard byte order, highest byte first in each field, whatever the host's own order.
// Parsing, formatting and name-based hashing all depend on this and QVUuidFromBytes being exact
// inverses.
void QVUuidToBytes(const QVUuid& uuid, uint8_t r_bytes[16]) {
    Store32Be(r_bytes, uuid.time_low);
    r_bytes[4] = uint8_t(uuid.time_mid >> 8);
    r_bytes[5] = uint8_t(uuid.time_mid);
    r_bytes[6] = uint8_t(uuid.time_hi_and_version >> 8);
    r_bytes[7] = uint8_t(uuid.time_hi_and_version);
    r_bytes[8] = uuid.clock_seq_hi_and_reserved;
    r_bytes[9] = uuid.clock_seq_low;
    std::memcpy(r_bytes + 10, uuid.node, 6);
}

void QVUuidFromBytes(const uint8_t bytes[16], QVUuid& r_uuid) {
    r_uuid.time_low = Load32Be(bytes);
    // The two bytes are joined as an int and then narrowed: 0x12 and 0x34 give 0x1234.
    r_uuid.time_mid = uint16_t(bytes[4] << 8 | bytes[5]);
    r_uuid.time_hi_and_version = uint16_t(bytes[6] << 8 | bytes[7]);
    r_uuid.clock_seq_hi_and_reserved = bytes[8];
    r_uuid.clock_seq_low = bytes[9];
    std::memcpy(r_uuid.node, bytes + 10, 6);
}

void QVExecGetNetworkInterfaces(QVExecContext& context, void*, QVStringRef& r_value) {
    // Success returns at once with the adapter text in r_value. On failure r_value is set to null,
    // so the caller does not take up a leftover reference, and the status becomes error.
    if (QVNetworkListAdapterAddresses(r_value)) return;
    r_value = nullptr;
    context.SetStatus(kQVExecStatusError);
}

}  // extern "C"
