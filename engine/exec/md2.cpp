// MD2 (RFC 1319).
#include "engine/exec/md2.h"

#include <cstring>

#include "foundation/value.h"

namespace {

// The substitution built from the digits of pi.
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20,
};

// Mixes one full block into the state and then into the checksum. QVMd2Update calls it each time
// the buffer fills, so the padding and the appended checksum pass through here too.
void Transform(QVMd2Context& context, const uint8_t block[16]) {
    uint8_t* x = context.state;
    // The first 16 state bytes carry over from block to block. The other 32 are rebuilt here from
    // the block and from the block XORed with the carried bytes.
    for (uint32_t i = 0; i < 16; ++i) {
        x[16 + i] = block[i];
        x[32 + i] = uint8_t(x[16 + i] ^ x[i]);
    }
    uint32_t t = 0;
    for (uint32_t round = 0; round < 18; ++round) {
        // Each substituted byte picks the table entry for the next one, so a change early in the
        // state spreads through the rest.
        for (uint32_t k = 0; k < 48; ++k)
            t = x[k] ^= kPiSubst[t];
        // The mask keeps the index inside the 256 entries: 250 in round 10 gives 260, which wraps
        // to 4.
        t = (t + round) & 0xFF;
    }
    uint8_t last = context.checksum[15];
    // The chain starts from the last checksum byte of the previous block, which makes the checksum
    // depend on the order of the blocks.
    for (uint32_t i = 0; i < 16; ++i)
        last = context.checksum[i] ^= kPiSubst[block[i] ^ last];
}

}  // namespace

extern "C" {

void QVMd2Init(QVMd2Context& context) {
    std::memset(&context, 0, sizeof context);
}

void QVMd2Update(QVMd2Context& context, const void* bytes, uint32_t count) {
    auto in = static_cast<const uint8_t*>(bytes);
    while (count != 0) {
        // Takes what still fits: with 10 bytes buffered and 20 coming, 6 complete the block and
        // the next pass buffers the other 14.
        uint32_t taken = 16 - context.fill < count ? 16 - context.fill : count;
        std::memcpy(context.buffer + context.fill, in, taken);
        context.fill += taken;
        in += taken;
        count -= taken;
        if (context.fill == 16) {
            Transform(context, context.buffer);
            context.fill = 0;
        }
    }
}

void QVMd2Final(QVMd2Context& context, uint8_t r_digest[16]) {
    // Update leaves fill between 0 and 15, so the pad is 1 to 16 bytes, each holding the pad
    // length. A fill of 13 adds three bytes of 3; a fill of 0 adds a whole block of 16s.
    uint8_t pad = uint8_t(16 - context.fill);
    uint8_t padding[16];
    std::memset(padding, pad, sizeof padding);
    QVMd2Update(context, padding, pad);
    uint8_t checksum[16];
    std::memcpy(checksum, context.checksum, 16);
    // The padding has emptied the buffer, so these 16 bytes make exactly one last block.
    QVMd2Update(context, checksum, 16);
    // The digest must be copied out before the context is cleared below.
    std::memcpy(r_digest, context.state, 16);
    QVMemoryClearSecure(checksum, sizeof checksum);
    QVMemoryClearSecure(&context, sizeof context);
}

void QVMd2Digest(const void* bytes, uint32_t count, uint8_t r_digest[16]) {
    QVMd2Context context;
    QVMd2Init(context);
    QVMd2Update(context, bytes, count);
    QVMd2Final(context, r_digest);
}

}  // extern "C"
