// The transfer forms of clipboard data: HTML blocks, drop lists, BMP files and DIBs, the
// malformed blocks other programs may leave included.
#include "engine/platform/clipboard_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/platform/clipboard_bytes.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// Compares the packing and unpacking functions byte for byte with blocks written out by hand. A
// test packs a small input and checks the block at fixed offsets; tables of odd blocks then go
// through the unpackers. Malformed HTML and file list blocks are expected to succeed with an empty
// or shortened result, while a DIB that is too short makes the unpacker return false.
class ClipboardFormatsTest : public SystemTest {};

TEST_F(ClipboardFormatsTest, HTMLWrapsTheFragmentAtTheOffsetsItsHeaderGives) {
    QVAutoDataRef fragment(MakeData("0123456789")), packed, unpacked;
    ASSERT_TRUE(QVClipboardPackHTML(fragment, packed.Out()));
    std::string bytes = Bytes(packed);
    // The header is 13 + 22 + 20 + 26 + 24 = 105 bytes, and its ten-digit numbers keep that length
    // fixed. The opening tags and the start marker take 33 more, so the fragment begins at 138 and
    // its 10 bytes end at 148.
    EXPECT_EQ(bytes.substr(0, 105),
              "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000181\r\n"
              "StartFragment:0000000138\r\nEndFragment:0000000148\r\n");
    EXPECT_EQ(bytes.size(), 181u);
    EXPECT_EQ(bytes.substr(138, 10), "0123456789");
    ASSERT_TRUE(QVClipboardUnpackHTML(packed, unpacked.Out()));
    // Unpacking cuts from StartHTML to EndHTML, so the tags and fragment markers come back along
    // with the fragment.
    EXPECT_EQ(Bytes(unpacked), bytes.substr(105));
    EXPECT_EQ(Bytes(unpacked).substr(0, 6), "<html>");

    const struct Case {
        const char* what;
        // In the LF and CR case the header lines take 13 + 11 = 24 bytes and xx two more, so 26 to
        // 29 is exactly the tag. In the clamped case the header ends at 27 and the data at 30,
        // which replaces 999.
        std::string block;
        const char* html;
    } cases[] = {
        {"no EndHTML line", "Version:0.9\r\nStartHTML:10\r\n<html>", ""},
        {"no StartHTML line", "EndHTML:5\r\nabcdef", ""},
        {"LF and CR line ends, keys in any case", "starthtml:26\nENDHTML:29\rxx<p>yyy", "<p>"},
        {"an end beyond the data is clamped", "StartHTML:27\r\nEndHTML:999\r\n<p>", "<p>"},
        {"a start beyond the end gives nothing", "StartHTML:30\r\nEndHTML:5\r\n<p>", ""},
        {"a value without a line end ends the header", "StartHTML:0\r\nEndHTML:3", ""},
        {"a value that is no number is skipped", "StartHTML:x\r\nStartHTML:0\r\nEndHTML:5\r\n",
         "Start"},
        {"a header that ends at '<'", "<html>StartHTML:0\r\nEndHTML:3\r\n", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        QVAutoDataRef block(MakeData(c.block)), html;
        ASSERT_TRUE(QVClipboardUnpackHTML(block, html.Out())) << c.what;
        // Bytes gives "(none)" for null, so an expected "" also requires that an empty data object
        // was made.
        EXPECT_EQ(Bytes(html), c.html) << c.what;
    }
}

TEST_F(ClipboardFormatsTest, FileListsPackAsDropListsAndUnpackFromAnyBytes) {
    // The engine's paths go as native ones.
#if defined(_WIN32)
    const char16_t* first = u"C:\\a";
#else
    const char16_t* first = u"C:/a";
#endif
    QVAutoStringRef list(Str("C:/a\nb"));
    QVAutoDataRef packed;
    ASSERT_TRUE(QVClipboardPackFileList(list, packed.Out()));
    // The length is passed because the literal holds NULs. The first field, 0x14 = 20, is where
    // the names begin, and the 1 in the last field marks them as UTF-16.
    std::string header(
        "\x14\0\0\0"
        "\0\0\0\0"
        "\0\0\0\0"
        "\0\0\0\0"
        "\x01\0\0\0",
        20);
    // Each name ends with a two-byte NUL and one more ends the list, hence four zero bytes after
    // the last name.
    EXPECT_EQ(Bytes(packed),
              header + Utf16(first) + std::string(2, '\0') + Utf16(u"b") + std::string(4, '\0'));
    QVAutoStringRef unpacked;
    ASSERT_TRUE(QVClipboardUnpackFileList(packed, unpacked.Out()));
    EXPECT_EQ(Utf8(unpacked), "C:/a\nb");
    // Empty lines name nothing and end nothing early.
    for (const char* lines : {"\nb\n\nc", "b\n\n\nc\n", "b\nc"}) {
        QVAutoStringRef gappy(Str(lines)), back;
        QVAutoDataRef block;
        ASSERT_TRUE(QVClipboardPackFileList(gappy, block.Out()));
        // Written out, an empty line would be an empty name, which ends the list for a reader, so
        // all three inputs must give the same block.
        EXPECT_EQ(Bytes(block),
                  header + Utf16(u"b") + std::string(2, '\0') + Utf16(u"c") + std::string(4, '\0'))
            << lines;
        ASSERT_TRUE(QVClipboardUnpackFileList(block, back.Out()));
        EXPECT_EQ(Utf8(back), "b\nc") << lines;
    }

    std::string narrow(
        "\x14\0\0\0"
        "\0\0\0\0"
        "\0\0\0\0"
        "\0\0\0\0"
        "\0\0\0\0",
        20);
    const struct Case {
        const char* what;
        // A stray byte after u"ab" is half a unit and is dropped. An offset of 20 in a 20-byte
        // block leaves no names to read. In a, NUL, NUL, b the second NUL ends the list before b.
        std::string block;
        const char* paths;
    } cases[] = {
        {"native names", narrow + std::string("x\0y\0\0", 5), "x\ny"},
        {"no terminators: up to the end", header + Utf16(u"ab"), "ab"},
        {"half a character at the end", header + Utf16(u"ab") + "c", "ab"},
        {"an offset beyond the data", std::string("\xFF\0\0\0", 4) + header.substr(4), ""},
        {"an offset at the end", std::string("\x14\0\0\0", 4) + header.substr(4), ""},
        {"shorter than its header", header.substr(0, 19), ""},
        {"a NUL first ends the list", header + Utf16(std::u16string(u"\0ab", 3)), ""},
        {"empty names are skipped", header + Utf16(std::u16string(u"a\0\0b", 4)), "a"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        QVAutoDataRef block(MakeData(c.block));
        QVAutoStringRef paths;
        ASSERT_TRUE(QVClipboardUnpackFileList(block, paths.Out())) << c.what;
        EXPECT_EQ(Utf8(paths), c.paths) << c.what;
    }
    // Native paths become engine paths.
    QVAutoDataRef windows(MakeData(header + Utf16(u"C:\\dir\\f.txt") + std::string(4, '\0')));
    QVAutoStringRef engine;
    ASSERT_TRUE(QVClipboardUnpackFileList(windows, engine.Out()));
#if defined(_WIN32)
    EXPECT_EQ(Utf8(engine), "C:/dir/f.txt");
#else
    EXPECT_EQ(Utf8(engine), "C:\\dir\\f.txt");
#endif
}

TEST_F(ClipboardFormatsTest, BitmapsBetweenBMPFilesAndDIBs) {
    QVAutoDataRef dib;
    // Exactly the 14 bytes of a BMP file header, so no DIB is left: the result is empty, not a
    // failure.
    QVAutoDataRef short_file(MakeData("BM012345678901"));
    ASSERT_TRUE(QVClipboardPackBMP(short_file, dib.Out()));
    EXPECT_EQ(Bytes(dib), "") << "14 bytes";
    QVAutoDataRef file(MakeData("BM012345678901<dib>"));
    ASSERT_TRUE(QVClipboardPackBMP(file, dib.Out()));
    EXPECT_EQ(Bytes(dib), "<dib>");

    const struct Case {
        const char* what;
        std::string dib;
        // Where the pixels begin: 14 bytes of file header, the DIB header, then colours or masks.
        // An 8-bit DIB with a used count of 0 has 256 colours of 4 bytes, 14 + 40 + 1024 = 1078;
        // three bit field masks take 12.
        int64_t offset;  // -1: no BMP file
    } cases[] = {
        {"a version-5 header without colours", DIBHeader(124, 32, 0, 0) + "pixels", 138},
        {"a 40-byte header with 256 colours", DIBHeader(40, 8, 0, 0) + std::string(1024, 'c'),
         1078},
        {"a 40-byte header with 16 colours used", DIBHeader(40, 8, 0, 16), 14 + 40 + 64},
        {"a 40-byte header with bit fields", DIBHeader(40, 32, 3, 0), 14 + 40 + 12},
        {"a 24-bit 40-byte header", DIBHeader(40, 24, 0, 0), 54},
        {"shorter than 40 bytes", DIBHeader(40, 32, 0, 0).substr(0, 39), -1},
        {"shorter than its own header", DIBHeader(124, 32, 0, 0).substr(0, 100), -1},
    };
    for (const Case& c : cases) {
        QVAutoDataRef block(MakeData(c.dib)), bmp;
        bool made = QVClipboardUnpackBMP(block, bmp.Out());
        EXPECT_EQ(made, c.offset >= 0) << c.what;
        if (!made) continue;
        std::string bytes = Bytes(bmp);
        EXPECT_EQ(bytes.substr(0, 2), "BM") << c.what;
        EXPECT_EQ(bytes.substr(2, 4), Le32(uint32_t(c.dib.size() + 14))) << c.what;
        EXPECT_EQ(bytes.substr(6, 4), std::string(4, '\0')) << c.what;
        EXPECT_EQ(bytes.substr(10, 4), Le32(uint32_t(c.offset))) << c.what;
        EXPECT_EQ(bytes.substr(14), c.dib) << c.what;
    }
}

TEST_F(ClipboardFormatsTest, TheVersion5DIBOfAFrameStoresItsRowsBottomUp) {
    // 2 × 3 pixels, each row a colour of its own; the stride leaves a gap after each row.
    const uint32_t pixels[] = {0xFF0000FF, 0xFF0000FF, 0,          0xFF00FF00, 0xFF00FF00,
                               0,          0x80FF0000, 0x80FF0000, 0};
    QVAutoDataRef dib;
    ASSERT_TRUE(QVClipboardMakeDIBV5(2, 3, 12, pixels, dib.Out()));
    std::string bytes = Bytes(dib);
    // The pixels take 2 × 3 × 4 = 24 bytes; the third value of each 12-byte source row is the gap
    // and is not copied.
    ASSERT_EQ(bytes.size(), 124u + 24u);
    EXPECT_EQ(bytes.substr(0, 12), Le32(124) + Le32(2) + Le32(3));
    EXPECT_EQ(bytes.substr(12, 4), std::string("\x01\0\x20\0", 4));
    EXPECT_EQ(bytes.substr(16, 24), std::string(24, '\0'));
    // Masks for red, green, blue and alpha in pixels of the form 0xAARRGGBB, then the colour space
    // tag, low byte first.
    EXPECT_EQ(bytes.substr(40, 20), Le32(0x00FF0000) + Le32(0x0000FF00) + Le32(0x000000FF) +
                                        Le32(0xFF000000) + "\x20niW");
    EXPECT_EQ(bytes.substr(60, 64), std::string(64, '\0'));
    EXPECT_EQ(bytes.substr(124, 8), Le32(0x80FF0000) + Le32(0x80FF0000)) << "the bottom row first";
    // The top row is stored third, at 124 + 2 × 8 = 140.
    EXPECT_EQ(bytes.substr(140, 8), Le32(0xFF0000FF) + Le32(0xFF0000FF));

    EXPECT_FALSE(QVClipboardMakeDIBV5(0, 3, 12, pixels, dib.Out()));
    EXPECT_FALSE(QVClipboardMakeDIBV5(2, 3, 4, pixels, dib.Out())) << "a stride too short";
    // A frame whose pixels pass 32-bit sizes fails before anything is read.
    EXPECT_FALSE(QVClipboardMakeDIBV5(65536, 65536, 65536 * 4, pixels, dib.Out()));
}

}  // namespace
