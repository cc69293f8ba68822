// Reading sound files into audio clips, the conversion for the sound device, and the record of
// a clip that played.
#include "engine/media/sound_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/media/media.h"
#include "engine/objects/record_state.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Binary mode keeps the bytes as stored. A file that can't be opened is only noted as a failure
// and gives an empty string, so the table of cases is still built and the case that needed the
// file fails on its own.
std::string ReadSound(const char* leaf) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/sounds/" + leaf, std::ios::binary);
    EXPECT_TRUE(in.good()) << leaf;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The braces build the string from exactly four characters, so zero bytes are kept: 44100 is
// 0xAC44 and gives 00 00 AC 44.
std::string Big32(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// Same four bytes with the lowest first: 400 is 0x190 and gives 90 01 00 00.
std::string Little32(uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string Little16(uint16_t value) {
    return {char(value), char(value >> 8)};
}

// The header is 24 bytes: the four-letter mark and five 4-byte fields, of which the second, the
// data length, is left 0. The offset counts from the start of the file, so 24 means the samples
// follow at once and 28 leaves room for four bytes of text before them.
std::string Snd(uint32_t offset, uint32_t encoding, uint32_t rate, uint32_t channels) {
    return ".snd" + Big32(offset) + Big32(0) + Big32(encoding) + Big32(rate) + Big32(channels);
}

// The fields fill 16 bytes, with the bits per sample last. The byte rate and block size are left
// 0, so a case built on this also shows that the import doesn't need them.
std::string WaveFmt(uint32_t length, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string body = Little16(1) + Little16(channels) + Little32(rate) + Little32(0) +
                       Little16(0) + Little16(bits);
    // A length of 12 cuts off the block size and the bits, while 18 adds two zero bytes. The chunk
    // states the length it was cut to, so the chunks after it are still found.
    body.resize(length, '\0');
    return "fmt " + Little32(length) + body;
}

// The stated size covers the four letters of the kind and the chunks, but not the eight bytes
// before them; with four bytes of chunks it is 8.
std::string Riff(const std::string& kind, const std::string& chunks) {
    return "RIFF" + Little32(uint32_t(chunks.size() + 4)) + kind + chunks;
}

std::string Aiff(const std::string& chunks) {
    return "FORM" + Big32(uint32_t(chunks.size() + 4)) + "AIFF" + chunks;
}

// A COMM chunk of the given length: channels, frames, bits, then 44100 as an 80-bit number.
std::string Comm(uint32_t length, uint16_t channels, uint16_t bits) {
    // The frame count is 1 whatever samples follow. The padded AIFF case has four one-byte frames
    // and expects all four, so the samples must come from the size of the SSND chunk and not from
    // this count.
    std::string body = {char(channels >> 8), char(channels), 0, 0, 0, 1,
                        char(bits >> 8),     char(bits)};
    // The length is given because the literal holds zero bytes. The exponent 0x400E is 16383 + 15,
    // which puts the binary point just after the top 16 bits of the mantissa, 0xAC44, or 44100.
    body += std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    // The full body is 8 + 10 = 18 bytes; a length of 16 cuts the last two bytes off the rate.
    body.resize(length, '\0');
    return "COMM" + Big32(length) + body;
}

// The state a clip should have after an import. Format 0 is signed with the high byte first, 1 is
// mu-law and 2 is what the device takes: unsigned 8-bit, or 16-bit with the low byte first. The
// sample size is in bytes, not bits.
struct Layout {
    uint32_t format;
    uint16_t channels;
    uint16_t sample_size;
    uint32_t rate;
    std::string samples;
};

// The layout is compared only when the import is accepted, so refused cases leave it empty.
struct ImportCase {
    const char* name;
    std::string bytes;
    bool accepted;
    Layout layout;
};

// Each value is cut to one byte: Ramp(0, 16, 16) runs 00, 10, 20 up to F0, and Ramp(1, 1, 12) runs
// 01 to 0C.
std::string Ramp(int from, int step, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += char(from + i * step);
    return out;
}

// The rows separate two outcomes that are easy to confuse: bytes with no known header are taken
// whole as raw 8-bit mono at 11000, while a known header with missing or impossible fields is
// refused and never falls back to raw. A rate must fit 16 bits, so 96000 is refused. A chunk of
// odd length is followed by one padding byte that its length doesn't count, and an SSND length
// includes its two 4-byte offsets, so four samples make 12.
std::vector<ImportCase> ImportCases() {
    std::string tail = "\x10\x20\x30\x40";
    std::string data4 = "data" + Little32(4) + tail;
    return {
        {"python wave, 8-bit mono", ReadSound("mono8.wav"), true, {2, 1, 1, 8000, Ramp(0, 16, 16)}},
        {"python wave, 16-bit stereo",
         ReadSound("stereo16.wav"),
         true,
         {2, 2, 2, 44100, Ramp(1, 1, 16)}},
        {"python wave, 96000 Hz does not fit the record", ReadSound("fast.wav"), false, {}},
        {"python aiff, 16-bit mono",
         ReadSound("mono16.aiff"),
         true,
         {0, 1, 2, 22050, Ramp(1, 1, 12)}},
        {"python aiff, 8-bit stereo",
         ReadSound("stereo8.aiff"),
         true,
         {0, 2, 1, 11025, Ramp(0, 16, 16)}},
        {"snd mu-law", ReadSound("ulaw.snd"), true, {1, 1, 1, 8000, Ramp(0, 16, 16)}},
        {"snd encoding 0 is mu-law too", Snd(24, 0, 8000, 1) + tail, true, {1, 1, 1, 8000, tail}},
        {"snd encoding 2", Snd(24, 2, 22050, 2) + tail, true, {0, 2, 1, 22050, tail}},
        {"snd encoding 3", Snd(24, 3, 22050, 1) + tail, true, {0, 1, 2, 22050, tail}},
        {"snd encoding 4", Snd(24, 4, 22050, 1) + tail, true, {0, 1, 3, 22050, tail}},
        {"snd encoding 5", Snd(24, 5, 22050, 1) + tail, true, {0, 1, 4, 22050, tail}},
        {"snd other encoding keeps the defaults",
         Snd(24, 27, 8000, 1) + tail,
         true,
         {0, 1, 1, 8000, tail}},
        {"snd data after a longer header",
         Snd(28, 2, 8000, 1) + "note" + tail,
         true,
         {0, 1, 1, 8000, tail}},
        {"snd offset at the end: no samples", Snd(24, 2, 8000, 1), true, {0, 1, 1, 8000, ""}},
        {"snd offset beyond the end", Snd(40, 2, 8000, 1) + tail, false, {}},
        {"snd shorter than its header", Snd(24, 2, 8000, 1).substr(0, 20), false, {}},
        {"snd rate beyond 16 bits", Snd(24, 2, 96000, 1) + tail, false, {}},
        {"snd no channels", Snd(24, 2, 8000, 0) + tail, false, {}},
        {"wave with a chunk before fmt",
         Riff("WAVE", "LIST" + Little32(3) + "abc" + std::string(1, '\0') +
                          WaveFmt(16, 1, 8000, 8) + data4),
         true,
         {2, 1, 1, 8000, tail}},
        {"wave with a longer fmt",
         Riff("WAVE", WaveFmt(18, 2, 11025, 16) + data4),
         true,
         {2, 2, 2, 11025, tail}},
        {"wave fmt shorter than its fields",
         Riff("WAVE", WaveFmt(12, 1, 8000, 8) + data4),
         false,
         {}},
        {"wave data longer than the file",
         Riff("WAVE", WaveFmt(16, 1, 8000, 8) + "data" + Little32(400) + tail),
         false,
         {}},
        {"wave without data", Riff("WAVE", WaveFmt(16, 1, 8000, 8)), false, {}},
        {"wave fmt past the end", Riff("WAVE", WaveFmt(16, 1, 8000, 8)).substr(0, 30), false, {}},
        {"wave of 4-bit samples", Riff("WAVE", WaveFmt(16, 1, 8000, 4) + data4), false, {}},
        {"riff that is not wave is raw",
         Riff("AVI ", tail),
         true,
         {0, 1, 1, 11000, Riff("AVI ", tail)}},
        {"anything else is raw", "plain bytes", true, {0, 1, 1, 11000, "plain bytes"}},
        {"empty", "", false, {}},
        {"aiff",
         Aiff(Comm(18, 2, 16) + "SSND" + Big32(12) + Big32(0) + Big32(0) + tail),
         true,
         {0, 2, 2, 44100, tail}},
        {"aiff odd chunk padded",
         Aiff("NAME" + Big32(3) + "abc" + std::string(1, '\0') + Comm(18, 1, 8) + "SSND" +
              Big32(8 + 4) + Big32(0) + Big32(0) + tail),
         true,
         {0, 1, 1, 44100, tail}},
        {"aiff comm shorter than its fields",
         Aiff(Comm(16, 1, 8) + "SSND" + Big32(12) + Big32(0) + Big32(0) + tail),
         false,
         {}},
        {"aiff ssnd shorter than its offsets",
         Aiff(Comm(18, 1, 8) + "SSND" + Big32(4) + "abcd"),
         false,
         {}},
        {"aiff ssnd past the end",
         Aiff(Comm(18, 1, 8) + "SSND" + Big32(100) + Big32(0) + Big32(0) + tail),
         false,
         {}},
        {"aiff without ssnd", Aiff(Comm(18, 1, 8)), false, {}},
    };
}

using SoundFileTest = CardTest;

TEST_F(SoundFileTest, ImportsEachFormatAndRefusesWhatLies) {
    for (const ImportCase& c : ImportCases()) {
        SCOPED_TRACE(c.name);
        QVAudioClip clip;
        // The clip starts with known samples, so that a refused import can be shown to leave them
        // alone.
        ASSERT_TRUE(clip.SetSamples("old", 3, 0, 1, 1, 8000));
        MemoryReader in(c.bytes);
        QVAutoStringRef path;
        ASSERT_TRUE(QVStringCreateWithCString("/sounds/x/bell.wav", path.Out()));
        // A wrong answer ends the test here, since the checks below would then compare the old
        // samples with the new layout.
        ASSERT_EQ(clip.ImportFromStream(path, in.Get()), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.GetSamples()), 3), "old");
            continue;
        }
        EXPECT_EQ(clip.GetFormat(), c.layout.format);
        EXPECT_EQ(clip.GetChannels(), c.layout.channels);
        EXPECT_EQ(clip.GetSampleSize(), c.layout.sample_size);
        EXPECT_EQ(clip.GetRate(), c.layout.rate);
        // Built with an explicit size, because samples such as the ramps from 0 hold zero bytes
        // that would end a C string.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.GetSamples()), clip.GetSize()),
                  c.layout.samples);
        // The path ends in .wav for every case, AIFF and raw ones included, so the format must be
        // found from the bytes and not from the name.
        EXPECT_EQ(Name(&clip), "bell.wav");
    }
}

TEST_F(SoundFileTest, TheNameIsWhatFollowsTheLastSlash) {
    for (auto [path, name] : {std::pair{"ding", "ding"}, {"a/b/c.snd", "c.snd"}, {"dir/", ""}}) {
        QVAudioClip clip;
        // These bytes match no known header and are accepted as raw, which leaves the name as the
        // only thing that varies. A path ending in a slash still imports, with an empty name.
        MemoryReader in("raw");
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(path, text.Out()));
        ASSERT_TRUE(clip.ImportFromStream(text, in.Get())) << path;
        EXPECT_EQ(Name(&clip), name) << path;
    }
}

// Every mu-law byte against python's own G.711 expansion, and its 8-bit unsigned form.
TEST_F(SoundFileTest, MuLawExpandsAsG711) {
    std::string reference = ReadSound("ulaw_linear.bin");
    // Two bytes for each of the 256 codes; the loop below indexes up to 511.
    ASSERT_EQ(reference.size(), 512u);
    uint8_t all[256], unsigned8[256];
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    QVSoundMuLawToUnsigned8(all, 256, unsigned8);
    for (int i = 0; i < 256; ++i) {
        // The low byte comes first. Both bytes go through uint8_t because a negative char would be
        // sign-extended and overwrite the high byte.
        auto expected = int16_t(uint8_t(reference[2 * i]) | uint8_t(reference[2 * i + 1]) << 8);
        EXPECT_EQ(QVSoundMuLawToLinear(uint8_t(i)), expected) << i;
        // The 8-bit form is the high byte moved from signed to unsigned: code 0 expands to -32124,
        // which is 0x8284, and 0x82 + 128 wraps to 0x02.
        EXPECT_EQ(unsigned8[i], uint8_t((uint16_t(expected) >> 8) + 128)) << i;
    }
}

// Signed bytes have their top bit flipped, 16-bit samples have their bytes swapped in pairs, and
// mu-law becomes unsigned 8-bit. The size stays the same throughout.
TEST_F(SoundFileTest, ConvertsForTheDevice) {
    struct Case {
        const char* name;
        uint32_t format;
        uint16_t sample_size;
        std::string samples;
        std::string converted;
    } cases[] = {
        {"signed 8-bit", 0, 1, std::string("\x00\x7F\x80\xFF", 4),
         std::string("\x80\xFF\x00\x7F", 4)},
        {"big-endian 16-bit", 0, 2, "\x01\x02\x03\x04", "\x02\x01\x04\x03"},
        {"odd last byte stays", 0, 2, "\x01\x02\x03", "\x02\x01\x03"},
        {"already the device's", 2, 2, "\x01\x02", "\x01\x02"},
        {"mu-law", 1, 1, std::string("\xFF\x00\x80\x7F", 4), std::string("\x80\x02\xFD\x80", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVAudioClip clip;
        ASSERT_TRUE(clip.SetSamples(c.samples.data(), uint32_t(c.samples.size()), c.format, 1,
                                    c.sample_size, 8000));
        ASSERT_TRUE(clip.ConvertForPlayback());
        EXPECT_EQ(clip.GetFormat(), 2u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.GetSamples()), clip.GetSize()),
                  c.converted);
    }
}

// A mu-law clip that played is saved as imported; a linear one as converted, with format 2.
TEST_F(SoundFileTest, APlayedClipIsSavedAsImported) {
    for (uint32_t format : {1u, 0u}) {
        SCOPED_TRACE(format);
        QVAudioClip clip;
        // The two bytes tell the outcomes apart: kept as they are they read 01 82, and converted
        // from signed they read 81 02.
        ASSERT_TRUE(clip.SetSamples("\x01\x82", 2, format, 1, 1, 8000));
        ASSERT_TRUE(clip.ConvertForPlayback());
        MemoryWriter out;
        QVStackWriteState write;
        ASSERT_EQ(clip.Save(out.Get(), 0, false, 8100, write), kQVIOStatusOk);
        // The tag is the stack reader's; the byte after stands for the next record.
        MemoryReader in(out.Bytes().substr(1) + '\0');
        QVAudioClip read;
        QVStackReadState state;
        ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
        EXPECT_EQ(read.GetFormat(), format == 1 ? 1u : 2u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetSamples()), read.GetSize()),
                  format == 1 ? "\x01\x82" : "\x81\x02");
        // The clip itself holds the imported bytes again.
        EXPECT_EQ(clip.GetFormat(), read.GetFormat());
    }
}

}  // namespace
