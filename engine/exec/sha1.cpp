/*
 * Computes a 160-bit digest from bytes fed in pieces of any size. Init loads the starting state,
 * Update gathers bytes in the context's block and runs Transform on each full one, and Final pads
 * through Update itself before it writes the state out. The bit count serves twice: it is the
 * length that ends the padding, and its low part tells how full the block is. A context needs Init
 * before its first Update, and again after Final before a new message.
 */
#include "engine/exec/sha1.h"

#include <cstring>

namespace {

// n must lie from 1 to 31; at 0 the right shift would be by 32, which is undefined here.
uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBigEndian32(uint8_t* p, uint32_t x) {
    p[0] = uint8_t(x >> 24);
    p[1] = uint8_t(x >> 16);
    p[2] = uint8_t(x >> 8);
    p[3] = uint8_t(x);
}

}  // namespace

extern "C" {

void QVSha1Init(QVSha1Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xEFCDAB89;
    context.state[2] = 0x98BADCFE;
    context.state[3] = 0x10325476;
    context.state[4] = 0xC3D2E1F0;
    context.bit_count_low = 0;
    context.bit_count_high = 0;
}

void QVSha1Transform(QVSha1Context& context, const uint8_t block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = BigEndian32(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3],
             e = context.state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
    context.state[4] += e;
}

void QVSha1Update(QVSha1Context& context, const void* bytes, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Bytes waiting in the block: 560 bits are 70 bytes, so 6 wait.
    uint32_t used = (context.bit_count_low >> 3) & 63;
    uint32_t low = context.bit_count_low + (count << 3);
    // A sum below the old count has wrapped, hence the carry; the three bits that the shift by 3
    // drops are added as count >> 29.
    if (low < context.bit_count_low) ++context.bit_count_high;
    context.bit_count_low = low;
    context.bit_count_high += count >> 29;
    if (used != 0) {
        uint32_t take = 64 - used < count ? 64 - used : count;
        std::memcpy(context.block + used, p, take);
        p += take;
        count -= take;
        used += take;
        if (used < 64) return;
        QVSha1Transform(context, context.block);
    }
    for (; count >= 64; p += 64, count -= 64) {
        std::memcpy(context.block, p, 64);
        QVSha1Transform(context, context.block);
    }
    std::memcpy(context.block, p, count);
}

void QVSha1Final(QVSha1Context& context, uint8_t r_digest[20]) {
    // Saved before the padding, whose own updates move the bit count.
    uint8_t length[8];
    PutBigEndian32(length, context.bit_count_high);
    PutBigEndian32(length + 4, context.bit_count_low);
    static const uint8_t kPadding[64] = {0x80};
    uint32_t used = (context.bit_count_low >> 3) & 63;
    // Pads to 56 bytes past a block boundary, leaving 8 for the length: 3 used take 53 more, 60
    // used take 60 and spill into another block.
    QVSha1Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
    QVSha1Update(context, length, 8);
    for (int i = 0; i < 5; ++i)
        PutBigEndian32(r_digest + 4 * i, context.state[i]);
}

}  // extern "C"
