// The engine's digests against the published vectors of RFC 1321, FIPS 180-4 and FIPS 202, fed
// whole and in odd pieces from unaligned addresses; the digest lookup by name; UUIDs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/exec/digests.h"
#include "engine/exec/engine_statements.h"
#include "foundation/auto_ref.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Writes two lower-case digits a byte, high half first, so 0x9a becomes "9a". The tables below are
// lower case and compared as plain strings, so the case of kDigits matters.
std::string Hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// One streaming digest: a fresh context fed the pieces, then finished.
using Streamer =
    std::function<std::vector<uint8_t>(const std::vector<std::pair<const uint8_t*, uint32_t>>&)>;

// Context stands first because no argument mentions it: callers name it, and the three callables
// are deduced. The closure copies them and the length, so a Streamer outlives this call, and each
// run builds its own context, so runs share no state.
template <typename Context, typename Init, typename Update, typename Final>
Streamer MakeStreamer(uint32_t length, Init init, Update update, Final final) {
    return [=](const std::vector<std::pair<const uint8_t*, uint32_t>>& pieces) {
        Context context;
        init(context);
        for (const auto& [bytes, count] : pieces)
            update(context, bytes, count);
        // final gets a bare pointer and no size, so length has to be the digest size of the
        // algorithm that init chose: 28 for sha-224, though its context type is the one sha-256
        // uses.
        std::vector<uint8_t> digest(length);
        final(context, digest.data());
        return digest;
    };
}

// Ties a row of the engine's digest table to the streaming functions of the same algorithm, so
// that both ways to a digest can be checked against each other and against the published values.
struct Algorithm {
    const char* name;  // of the digest table
    Streamer stream;
    // The digests of "", "abc", the 56-byte abcdbcde...nopq and a million "a".
    const char* vectors[4];
};

// Built on the first call and kept, so the reference stays valid for the whole run. Rows are
// matched to the engine's table by name, so their order is free, but the four vectors of a row
// must keep the order of VectorInputs. The rows sha-224 and sha-256 share update and final and
// differ just in init; the same holds for sha-384 with sha-512 and for the four sha3 rows.
const std::vector<Algorithm>& Algorithms() {
    static const std::vector<Algorithm> algorithms = {
        {"md5",
         MakeStreamer<QVMd5Context>(16, QVMd5Init, QVMd5Update,
                                    [](QVMd5Context& c, uint8_t* d) { QVMd5Final(c, d); }),
         {"d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
          "8215ef0796a20bcaaae116d3876c664a", "7707d6ae4e027c70eea2a935c2296f21"}},
        {"sha-1",
         MakeStreamer<QVSha1Context>(20, QVSha1Init, QVSha1Update,
                                     [](QVSha1Context& c, uint8_t* d) { QVSha1Final(c, d); }),
         {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d",
          "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}},
        {"sha-224",
         MakeStreamer<QVSha256Context>(28, QVSha224Init, QVSha256Update, QVSha256Final),
         {"d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
          "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
          "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525",
          "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"}},
        {"sha-256",
         MakeStreamer<QVSha256Context>(32, QVSha256Init, QVSha256Update, QVSha256Final),
         {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
        {"sha-384",
         MakeStreamer<QVSha512Context>(48, QVSha384Init, QVSha512Update, QVSha512Final),
         {"38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2"
          "f14898b95b",
          "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
          "a134c825a7",
          "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b"
          "1fe3c8452b",
          "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97dd"
          "d87f3d8985"}},
        {"sha-512",
         MakeStreamer<QVSha512Context>(64, QVSha512Init, QVSha512Update, QVSha512Final),
         {"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff831"
          "8d2877eec2f63b931bd47417a81a538327af927da3e",
          "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3"
          "c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
          "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3"
          "bea57789ca031ad85c7a71dd70354ec631238ca3445",
          "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb04"
          "32ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"}},
        {"sha3-224",
         MakeStreamer<QVSha3Context>(28, QVSha3Init224, QVSha3Update, QVSha3Final),
         {"6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
          "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
          "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33",
          "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c"}},
        {"sha3-256",
         MakeStreamer<QVSha3Context>(32, QVSha3Init256, QVSha3Update, QVSha3Final),
         {"a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
          "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
          "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376",
          "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"}},
        {"sha3-384",
         MakeStreamer<QVSha3Context>(48, QVSha3Init384, QVSha3Update, QVSha3Final),
         {"0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd"
          "1e058d5f004",
          "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1e"
          "df228376d25",
          "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef5"
          "1acd0657c22",
          "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2"
          "c558b4b8340"}},
        {"sha3-512",
         MakeStreamer<QVSha3Context>(64, QVSha3Init512, QVSha3Update, QVSha3Final),
         {"a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e"
          "9402c3ac558f500199d95b6d3e301758586281dcd26",
          "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec"
          "57647e3934057340b4cf408d5a56592f8274eec53f0",
          "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0"
          "d8dc78c086346b533b49c030d99a27daf1139d6e75e",
          "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c"
          "66ee689b266a8aa18ace8282a0e0db596c90b0a7b87"}},
    };
    return algorithms;
}

// The index of an input is the index of its digest in Algorithm::vectors. The 56-byte text is the
// shortest whose padding spills over a 64-byte block, as 56 + 1 + 8 is 65. The million bytes fill
// exactly 15625 such blocks, so there the padding gets a block of its own.
std::vector<std::string> VectorInputs() {
    return {"", "abc", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            std::string(1000000, 'a')};
}

// Compares with case and gives null for an unknown name. The loop variable has to be a reference:
// the address returned is that of the table's row, and a copy would end with its iteration.
const QVMessageDigestEntry* Entry(const char* name) {
    for (const QVMessageDigestEntry& entry : QVMessageDigestTable)
        if (std::string(entry.name) == name) return &entry;
    return nullptr;
}

// Runs the one-call routine of the table and returns its digest in hex. The name must be one that
// Entry finds, because the row is used without a check.
std::string TableDigest(const char* name, const std::string& input) {
    const QVMessageDigestEntry* entry = Entry(name);
    QVAutoDataRef data, digest;
    EXPECT_TRUE(QVDataCreateWithBytes(input.data(), uint32_t(input.size()), data.Out()));
    EXPECT_TRUE(entry->routine(data, digest.Out()));
    // Holds the length the table states against the size the routine really produced, so a row
    // with a wrong length fails even when the digest is right.
    EXPECT_EQ(QVDataGetLength(digest), entry->length);
    return Hex(QVDataGetBytePtr(digest), QVDataGetLength(digest));
}

// Adds nothing to the fixture, which supplies the context and Errors() for the lookup by name.
// Several tests below declare a local called context, which hides the fixture's.
class DigestsTest : public ExecTest {};

// Bytes i * 131 + 7 modulo 256: 7, 138, 13 and so on. As 131 is odd, 256 neighbouring bytes are
// all different, so bytes lost, doubled or swapped within a block change the digest. The zero byte
// at index 211 (27648 is 108 * 256) is kept, since the string is made by length.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = char(uint8_t(i * 131 + 7));
    return bytes;
}

TEST_F(DigestsTest, PublishedVectorsThroughTheTable) {
    std::vector<std::string> inputs = VectorInputs();
    // Equal sizes, together with the lookup of each name below, mean that every row of the
    // engine's table is covered: a row added there without vectors here stops the test.
    ASSERT_EQ(Algorithms().size(), std::size(QVMessageDigestTable));
    for (const Algorithm& algorithm : Algorithms()) {
        // An ASSERT, not an EXPECT, because TableDigest would go on to use the null entry.
        ASSERT_NE(Entry(algorithm.name), nullptr) << algorithm.name;
        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(TableDigest(algorithm.name, inputs[i]), algorithm.vectors[i])
                << algorithm.name << " of input " << i;
    }
}

// Every block-boundary length, fed whole and then in pieces of 1, 3, 7, 64 and 129 bytes read
// from odd addresses, gives one digest.
TEST_F(DigestsTest, PiecesFromUnalignedAddressesGiveTheWholeDigest) {
    // The lengths sit on both sides of the points where padding changes. With 64-byte blocks 55 +
    // 1 + 8 just fits and 56 needs another block; with 128-byte blocks 111 + 1 + 16 just fits and
    // 112 does not. 135 to 137 surround the 136-byte rate of SHA3-256, and 1000 spans several
    // blocks of each algorithm.
    const uint32_t lengths[] = {55, 56, 63, 64, 65, 111, 112, 127, 128, 135, 136, 137, 1000};
    // Must hold the longest input plus the one byte of offset, 1001 bytes. The contents follow the
    // same formula as Pattern.
    std::vector<uint8_t> storage(1100);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = uint8_t(i * 131 + 7);
    // The vector's storage is aligned, so one byte further on is an odd address. With step 3 the
    // pieces start at offsets 1, 4, 7 of the storage and the alignment keeps changing; with step
    // 64 they all start one byte past a multiple of 64.
    const uint8_t* odd = storage.data() + 1;
    for (const Algorithm& algorithm : Algorithms()) {
        for (uint32_t length : lengths) {
            std::vector<uint8_t> whole = algorithm.stream({{odd, length}});
            // The table's routine gets a copy of the same bytes. Comparing with it ties the
            // streamed digest to a second path; otherwise the pieces would be checked only against
            // the stream itself.
            std::string input(reinterpret_cast<const char*>(odd), length);
            EXPECT_EQ(Hex(whole.data(), whole.size()), TableDigest(algorithm.name, input));
            // 1 byte forces each block to be put together from parts, 64 is a whole block of MD5,
            // SHA-1 and SHA-256, and 129 is one more than a block of SHA-512, so a single piece
            // can both fill a block and leave a rest.
            for (uint32_t step : {1u, 3u, 7u, 64u, 129u}) {
                std::vector<std::pair<const uint8_t*, uint32_t>> pieces;
                // The last piece is cut to what is left: length 55 in steps of 7 gives seven
                // pieces of 7 and one of 6. A step above the length gives one piece, the whole
                // input.
                for (uint32_t at = 0; at < length; at += step)
                    pieces.emplace_back(odd + at, std::min(step, length - at));
                EXPECT_EQ(algorithm.stream(pieces), whole)
                    << algorithm.name << " length " << length << " step " << step;
            }
        }
    }
}

// SHA-1 of the bytes i * 131 + 7 against sha1sum over files of those lengths, and of the
// 896-bit FIPS 180-4 message, each fed whole and byte by byte.
TEST_F(DigestsTest, Sha1AgainstSha1sumWholeAndByteByByte) {
    // The input is a std::string so that its length counts, not a terminating zero. The last text
    // is 112 bytes, the 896 bits named above.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {Pattern(0), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {Pattern(55), "9e5a20c2604688df0b1eecf4474b58bfe7227881"},
        {Pattern(56), "bd367cf3b85dc2cac8f6b4827cb850e4c83c521c"},
        {Pattern(64), "1abec92bfbde4197236cfba30b6b61c69d605d88"},
        {Pattern(1000000), "9ac67a03b7f2f4f9118e3b6092f2232db93a02f7"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
    };
    for (const auto& c : cases) {
        auto bytes = reinterpret_cast<const uint8_t*>(c.input.data());
        uint8_t digest[20];
        QVSha1Context whole;
        QVSha1Init(whole);
        // For Pattern(0) this is an update with a count of 0, while the loop further down makes no
        // update call at all; both must give the digest of the empty input.
        QVSha1Update(whole, bytes, uint32_t(c.input.size()));
        QVSha1Final(whole, digest);
        EXPECT_EQ(Hex(digest, 20), c.digest) << c.input.size() << " bytes whole";
        QVSha1Context single;
        QVSha1Init(single);
        // No call brings a full block, so a block is complete only with its 64th byte and each one
        // has to be gathered inside the context.
        for (size_t i = 0; i < c.input.size(); ++i)
            QVSha1Update(single, bytes + i, 1);
        QVSha1Final(single, digest);
        EXPECT_EQ(Hex(digest, 20), c.digest) << c.input.size() << " bytes one by one";
    }
}

TEST_F(DigestsTest, Md5PeekLeavesTheContextGoing) {
    QVMd5Context context;
    QVMd5Init(context);
    QVMd5Update(context, "ab", 2);
    uint8_t peeked[16], whole[16], one_shot[16];
    // Taken between "ab" and "c". Had the peek left its padding or the length in the context, the
    // final digest would no longer be that of "abc".
    QVMd5PeekDigest(context, peeked);
    QVMd5Update(context, "c", 1);
    QVMd5Final(context, whole);
    EXPECT_EQ(Hex(whole, 16), "900150983cd24fb0d6963f7d28e17f72");
    // The peeked value is checked against a separate one-shot digest of "ab", so the peek must be
    // a real digest of the bytes so far and not merely harmless to the context.
    QVMd5Digest("ab", 2, one_shot);
    EXPECT_EQ(Hex(peeked, 16), Hex(one_shot, 16));
}

// The stream form snapshots as it goes and takes no bytes for a count of 0 or less.
TEST_F(DigestsTest, Md5SnapshotsOfAStream) {
    // The same context type as above, but QVMD5Init, QVMD5Update and QVMD5Snapshot are functions
    // of their own, told from the QVMd5 ones by the capital D.
    QVMd5Context context;
    QVMD5Init(context);
    uint8_t snapshot[16];
    // A snapshot before any input must already be the digest of the empty message.
    QVMD5Snapshot(context, snapshot);
    EXPECT_EQ(Hex(snapshot, 16), "d41d8cd98f00b204e9800998ecf8427e");
    QVMD5Update(context, "ab", 2);
    QVMD5Update(context, "zz", 0);
    // The count is signed. Taken as unsigned, -1 would mean 4294967295 bytes, and any "z" let in
    // here or by the call before would spoil the digest of "abc" below.
    QVMD5Update(context, "zz", -1);
    QVMD5Update(context, "c", 1);
    QVMD5Snapshot(context, snapshot);
    EXPECT_EQ(Hex(snapshot, 16), "900150983cd24fb0d6963f7d28e17f72");
    // A second snapshot with no input in between gives the same digest, so taking one does not
    // change what the next sees.
    QVMD5Snapshot(context, snapshot);
    EXPECT_EQ(Hex(snapshot, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(DigestsTest, FinishedSha3RefusesInput) {
    QVSha3Context context;
    QVSha3Init256(context);
    EXPECT_TRUE(QVSha3Update(context, "abc", 3));
    uint8_t digest[32];
    QVSha3Final(context, digest);
    // The return value is the only sign that the bytes were refused; before the finish the same
    // call returned true.
    EXPECT_FALSE(QVSha3Update(context, "d", 1));
}

// Case is folded, so "MD5" finds "md5", but nothing else is forgiven: a missing hyphen, a trailing
// space and an empty name all fail.
TEST_F(DigestsTest, MessageDigestMatchesLoweredNamesExactly) {
    QVAutoDataRef empty;
    ASSERT_TRUE(QVDataCreateWithBytes(nullptr, 0, empty.Out()));
    struct Case {
        const char* type;
        const char* digest;  // none: the call fails
    } cases[] = {
        {"MD5", "d41d8cd98f00b204e9800998ecf8427e"},
        {"SHA-1", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"Sha3-224", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {"sha256", nullptr},
        {"sha-256 ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        QVAutoStringRef type;
        ASSERT_TRUE(QVStringCreateWithCString(c.type, type.Out()));
        // Clears what the previous round left. Without it the error status of "sha256" would still
        // stand for "sha-256 ", and HasError below would prove nothing about the later case.
        context->SetStatus(kQVExecStatusNormal);
        QVAutoDataRef digest;
        bool ok = QVEvalMessageDigest(*context, empty, type, digest.Out());
        EXPECT_EQ(ok, c.digest != nullptr) << c.type;
        if (ok) {
            EXPECT_EQ(Hex(QVDataGetBytePtr(digest), QVDataGetLength(digest)), c.digest);
        } else {
            // The failure shows in the context's status alone; the error list must stay empty.
            EXPECT_TRUE(context->HasError());
            EXPECT_EQ(Errors(), "") << "status only";
        }
    }
}

// ---- UUIDs -------------------------------------------------------------------------------------

class UuidTest : public ExecTest {
protected:
    // Returns the UUID's text or, on failure, the text of the error list, so one expected string
    // covers both outcomes. A null argument leaves its holder empty and reaches the engine as a
    // missing value, which is not the same as "": an empty name with sha1 gives a UUID.
    std::string Eval(const char* kind, const char* name_space, const char* name) {
        QVAutoStringRef k, s, n, text;
        if (kind) {
            EXPECT_TRUE(QVStringCreateWithCString(kind, k.Out()));
        }
        if (name_space) {
            EXPECT_TRUE(QVStringCreateWithCString(name_space, s.Out()));
        }
        if (name) {
            EXPECT_TRUE(QVStringCreateWithCString(name, n.Out()));
        }
        // The list is shared between calls, so an entry from an earlier case would otherwise be
        // returned as this one's error.
        gQVExecErrors->Clear();
        if (!QVEngineEvalUuid(*context, k.Get(), s.Get(), n.Get(), text.Out())) return Errors();
        char* owned = nullptr;
        // The characters may lie in the buffer handed out through owned, so they are copied into
        // out before that buffer is released.
        std::string out = QVStringGetCString(text, owned);
        QVMemoryDeallocate(owned);
        return out;
    }
};

// Expected values from Python's uuid.uuid3 and uuid.uuid5.
TEST_F(UuidTest, NameBasedAgainstReference) {
    // The two namespaces differ in a single digit, the last of the first group, which is enough to
    // change the whole result.
    const char* dns = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    const char* url = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";
    // The third group begins with the version, 3 for md5 and 5 for sha1. Kind and namespace ignore
    // case. A namespace without hyphens, with a "g" or with "+" for a hyphen gives 787; md5 with
    // neither namespace nor name, or random with both, gives 784; an unknown kind gives 785.
    struct Case {
        const char *kind, *name_space, *name, *expected;
    } cases[] = {
        {"md5", dns, "www.example.com", "5df41881-3aed-3515-88a7-2f4a814cf09e"},
        {"sha1", dns, "www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
        {"MD5", "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "www.example.com",
         "5df41881-3aed-3515-88a7-2f4a814cf09e"},
        {"md5", url, "http://example.com/", "773536a8-4b7b-383d-9106-697d4d366254"},
        {"sha1", url, "http://example.com/", "0a300ee9-f9e4-5697-a51a-efc7fafaba67"},
        {"sha1", dns, "", "4ebd0208-8328-5d69-8c44-ec50939c0967"},
        {"md5", "6ba7b8109dad11d180b400c04fd430c8", "x", "787,0,0"},
        {"md5", "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "x", "787,0,0"},
        {"md5", "6ba7b810+9dad-11d1-80b4-00c04fd430c8", "x", "787,0,0"},
        {"md5", nullptr, nullptr, "784,0,0"},
        {"random", dns, "x", "784,0,0"},
        {"sha256", dns, "x", "785,0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.kind, c.name_space, c.name), c.expected) << c.kind << " " << c.name;
}

TEST_F(UuidTest, RandomOnesHaveVersion4AndTheVariantBits) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        // Even rounds leave the kind out and odd ones name it, so the default has to behave as
        // "random" does.
        std::string text = Eval(i % 2 ? "random" : nullptr, nullptr, nullptr);
        // 32 digits and 4 hyphens. It must stop the test, since the next lines index into the
        // text.
        ASSERT_EQ(text.size(), 36u) << text;
        // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version; index 19 opens the
        // fourth and holds the variant, whose top bits 10 leave the digits 8, 9, a and b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        QVAutoStringRef parsed_text;
        ASSERT_TRUE(QVStringCreateWithCString(text.c_str(), parsed_text.Out()));
        QVUuid uuid;
        ASSERT_TRUE(QVUuidParse(parsed_text, uuid));
        QVAutoStringRef again;
        ASSERT_TRUE(QVUuidFormat(uuid, again.Out()));
        // The exact comparison also fixes the case of the digits: parsing and formatting must give
        // back the text as Eval produced it.
        EXPECT_TRUE(QVStringIsEqualTo(again, parsed_text, kQVStringCompareExact));
        seen.insert(text);
    }
    // A version 4 UUID has 122 random bits, so a repeat among a thousand points to the generator,
    // not to chance.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(UuidTest, BytesAreInNetworkOrder) {
    // Each byte has its own value, so any swap shows. The first three fields are wider than a byte
    // and must go out high byte first: 0x01020304 as 01 02 03 04, whatever the machine's own
    // order.
    QVUuid uuid = {0x01020304, 0x0506, 0x0708, 0x09, 0x0a, {0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10}};
    uint8_t bytes[16];
    QVUuidToBytes(uuid, bytes);
    EXPECT_EQ(Hex(bytes, 16), "0102030405060708090a0b0c0d0e0f10");
    QVUuid back;
    QVUuidFromBytes(bytes, back);
    // back starts uninitialised and is compared as raw memory, so every field has to be set from
    // the 16 bytes.
    EXPECT_EQ(std::memcmp(&back, &uuid, sizeof uuid), 0);
}

}  // namespace
