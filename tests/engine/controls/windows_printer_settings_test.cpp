// The Windows printer's settings blob and its unit conversions, which every platform builds:
// checksums against Python's zlib.adler32, the blob's layout byte by byte, the blobs a printer
// must refuse, and the paper, page-setup, device-rectangle and page-range arithmetic.
#include "engine/media/printing/windows_printer_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/tagged_records.h"
#include "foundation/value.h"

namespace {

// A DEVMODEW of the given size whose leading part announces size - extra and extra bytes.
std::vector<uint8_t> DeviceMode(size_t size, uint16_t extra, uint8_t step) {
    std::vector<uint8_t> mode(size);
    // The fill runs first because the size fields below overwrite part of it. The step varies the
    // pattern, so two blocks built with different steps differ in content as well as in length.
    for (size_t i = 0; i < size; ++i)
        mode[i] = uint8_t(i * step + 3);
    // For size 228 and extra 8 the leading part is 220, stored low byte first as DC 00. The extra
    // must not exceed the size, or this subtraction wraps.
    uint16_t leading = uint16_t(size - extra);
    mode[kQVDevModeSizeOffset] = uint8_t(leading);
    mode[kQVDevModeSizeOffset + 1] = uint8_t(leading >> 8);
    mode[kQVDevModeExtraOffset] = uint8_t(extra);
    mode[kQVDevModeExtraOffset + 1] = uint8_t(extra >> 8);
    return mode;
}

// Reads four bytes, most significant first, so 00 00 00 FC gives 252. The casts come before the
// shifts because a bare uint8_t would be promoted to a signed int. There is no bounds check: at +
// 4 must lie within the blob.
uint32_t Big32(const std::vector<uint8_t>& blob, size_t at) {
    return uint32_t(blob[at]) << 24 | uint32_t(blob[at + 1]) << 16 | uint32_t(blob[at + 2]) << 8 |
           uint32_t(blob[at + 3]);
}

// The counterpart of Big32: i = 0 stores the top byte (shift 24) and i = 3 the lowest (shift 0).
// It overwrites in place, so the four bytes must already exist; Blob grows its vector before
// calling it.
void SetBig32(std::vector<uint8_t>& blob, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        blob[at + i] = uint8_t(value >> (24 - 8 * i));
}

// A blob of the given records in order, with a sound header.
std::vector<uint8_t> Blob(const std::vector<std::pair<std::string, std::string>>& records) {
    // Twelve header bytes: the tag, then the total length and the checksum, both left zero until
    // the records are in place.
    std::vector<uint8_t> blob = {'Q', 'D', 'C', 'T', 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& record : records) {
        blob.insert(blob.end(), record.first.begin(), record.first.end());
        blob.resize(blob.size() + 4);
        // The length counts the record's own bytes, without the key, the length field or the
        // padding that follows.
        SetBig32(blob, blob.size() - 4, uint32_t(record.second.size()));
        blob.insert(blob.end(), record.second.begin(), record.second.end());
        // Rounds the size up to a multiple of four with zero bytes. A one-byte name that starts a
        // record at 240 ends at 249, and the blob grows to 252.
        blob.resize((blob.size() + 3) & ~size_t(3));
    }
    // The length covers the whole blob, header included, while the checksum covers only what
    // follows byte 12. A test can therefore alter the header without disturbing the checksum, but
    // must recompute it after touching a record.
    SetBig32(blob, 4, uint32_t(blob.size()));
    SetBig32(blob, 8, QVAdler32(blob.data() + 12, blob.size() - 12));
    return blob;
}

// Copies by range and not as a C string, so NUL bytes survive. The tests depend on this when they
// pass binary settings around as strings.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool Decodes(const std::vector<uint8_t>& blob) {
    std::string name;
    std::vector<uint8_t> mode;
    return QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), name, mode);
}

// The bytes i * 131 + 7 and runs of 0xFF against Python's zlib.adler32, across the lengths where
// the sums must be reduced (5552) and where a sum kept in 32 bits would wrap (about 5800).
TEST(WindowsPrinterSettingsTest, Adler32MatchesZlib) {
    // The one-byte case can be done by hand: the byte is 7, so the low sum is 1 + 7 = 8 and the
    // high sum 0 + 8 = 8, giving 0x80008. For 5552 bytes of 0xFF the low sum is 1 + 5552 * 255 =
    // 1415761, which modulo 65521 leaves 39820, or 0x9b8c, the low half of the expected value.
    const struct {
        size_t length;
        bool ones;
        uint32_t checksum;
    } cases[] = {
        {0, false, 0x1},
        {1, false, 0x80008},
        {256, false, 0xc5a27f81},
        {5552, false, 0xf13fcd5f},
        {5553, false, 0xbec4cd76},
        {6000, false, 0x8c35ab0e},
        {100000, false, 0x2eab96cf},
        {5552, true, 0xf18f9b8c},
        {5553, true, 0x8e299c8b},
        {6000, true, 0xa49759ea},
        {100000, true, 0x149a302c},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.length);
        // The multiplier is odd, so 256 consecutive bytes take on every value once before the
        // pattern repeats.
        for (size_t i = 0; i < c.length; ++i)
            bytes[i] = c.ones ? 0xFF : uint8_t(i * 131 + 7);
        EXPECT_EQ(QVAdler32(bytes.data(), bytes.size()), c.checksum)
            << c.length << (c.ones ? " ones" : "");
    }
}

// A printer named P with a 220-byte DEVMODEW: the header, "W32A" with 8 + 220 bytes, then
// "NMEA" with 8 + 1 bytes and three of padding; the checksum is zlib's.
TEST(WindowsPrinterSettingsTest, SettingsBlobLayout) {
    const std::vector<uint8_t> mode = DeviceMode(220, 0, 7);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(QVWindowsPrinterSettingsEncode("P", mode, blob));
    // 12 + (8 + 220) + (8 + 1 + 3) = 252. This is an ASSERT because the checks below index the
    // blob at fixed offsets and would read outside a shorter one.
    ASSERT_EQ(blob.size(), 252u);
    EXPECT_EQ(Text({blob.begin(), blob.begin() + 4}), "QDCT");
    EXPECT_EQ(Big32(blob, 4), 252u);
    EXPECT_EQ(Big32(blob, 8), 0x18bf6dccu);
    EXPECT_EQ(Text({blob.begin() + 12, blob.begin() + 16}), "W32A");
    EXPECT_EQ(Big32(blob, 16), 220u);
    // The settings start at 20, after the header and the record's key and length. As 220 is a
    // multiple of four, the next key follows at 240 with no padding.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 20, blob.begin() + 240), mode);
    EXPECT_EQ(Text({blob.begin() + 240, blob.begin() + 244}), "NMEA");
    // The stored length is 1 although the record takes up four bytes of data; a reader has to
    // round up by itself to find the next record.
    EXPECT_EQ(Big32(blob, 244), 1u);
    // The explicit length of 4 keeps the three padding NULs in the expected string; without it the
    // literal would end at the first one.
    EXPECT_EQ(Text({blob.begin() + 248, blob.end()}), std::string("P\0\0\0", 4));

    std::string name;
    std::vector<uint8_t> read;
    ASSERT_TRUE(QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), name, read));
    EXPECT_EQ(name, "P");
    EXPECT_EQ(read, mode);
}

// Driver private bytes push the body past the length where the older blob checksum parts from
// Adler-32; the blob still carries zlib's value and reads back whole.
TEST(WindowsPrinterSettingsTest, LongDriverSettingsKeepTheZlibChecksum) {
    // The leading part is again 12000 - 11780 = 220 bytes. The extra count, 11780 or 0x2E04, needs
    // both of its bytes, unlike the smaller blocks in the other tests.
    const std::vector<uint8_t> mode = DeviceMode(12000, 11780, 13);
    // The last byte lies outside ASCII and has to come back unchanged, so the name is handled here
    // as plain bytes.
    const std::string name = "qvtest\xe9";
    std::vector<uint8_t> blob;
    ASSERT_TRUE(QVWindowsPrinterSettingsEncode(name, mode, blob));
    // 12 + 8 + 12000 + 8 + 7 = 12035, padded by one byte to 12036.
    ASSERT_EQ(blob.size(), 12036u);
    EXPECT_EQ(Big32(blob, 8), 0xaa085cf1u);
    // Confirms that this body is long enough for the two checksums to differ. If they agreed, the
    // refused decode further down would show nothing about which one was used.
    EXPECT_NE(Big32(blob, 8), QVBlobChecksum(blob.data() + 12, blob.size() - 12));
    std::string read_name;
    std::vector<uint8_t> read;
    ASSERT_TRUE(QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), read_name, read));
    EXPECT_EQ(read_name, name);
    EXPECT_EQ(read, mode);

    // The blob's own routines keep working with either checksum.
    QVTaggedRecords list;
    QVTaggedRecordsInit(list);
    // The checksum function is passed in by the caller, so the same bytes are refused with one
    // function and accepted with the other. The list is freed after the refusal too, and
    // initialised again before the second attempt.
    EXPECT_FALSE(QVTaggedBlobDecode(list, blob.data(), blob.size(), QVBlobChecksum));
    QVTaggedBlobFree(list);
    QVTaggedRecordsInit(list);
    EXPECT_TRUE(QVTaggedBlobDecode(list, blob.data(), blob.size(), QVAdler32));
    QVTaggedBlobFree(list);
}

// Later records replace earlier ones, other keys are ignored, and the DEVMODEW handed on is the
// bytes its leading part announces.
TEST(WindowsPrinterSettingsTest, RecordsReadFromABlob) {
    // 220 leading bytes and 8 extra, 228 in total. The longer record below holds 232 bytes, and
    // decoding must cut it back to these 228.
    const std::string mode = Text(DeviceMode(228, 8, 5));
    // A complete block in its own right, but of a different length and pattern, so keeping the
    // first W32A record in place of the last would show.
    const std::string other = Text(DeviceMode(100, 0, 9));
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> records;
        std::string name;
        std::string mode;
    } cases[] = {
        {"in order", {{"W32A", mode}, {"NMEA", "qvtest"}}, "qvtest", mode},
        {"name first", {{"NMEA", "qvtest"}, {"W32A", mode}}, "qvtest", mode},
        {"later replaces",
         {{"W32A", other}, {"NMEA", "old"}, {"W32A", mode}, {"NMEA", "qvtest"}},
         "qvtest",
         mode},
        {"unknown keys", {{"ABCD", "x"}, {"W32A", mode}, {"zzzz", ""}, {"NMEA", "P"}}, "P", mode},
        {"longer record", {{"W32A", mode + "tail"}, {"NMEA", "P"}}, "P", mode},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> blob = Blob(c.records);
        std::string name;
        std::vector<uint8_t> read;
        ASSERT_TRUE(QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), name, read)) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_EQ(Text(read), c.mode) << c.what;
    }
}

// Starts from one blob that decodes and spoils a single property in each variant. Where a change
// would also upset the length or the checksum, those are recomputed, so that the intended check is
// the one that refuses the blob.
TEST(WindowsPrinterSettingsTest, UnsoundBlobsAreRefused) {
    const std::string mode = Text(DeviceMode(228, 8, 5));
    const std::vector<uint8_t> sound = Blob({{"W32A", mode}, {"NMEA", "qvtest"}});
    // The control: if the unspoiled blob did not decode, the refusals below could pass for an
    // unrelated reason.
    ASSERT_TRUE(Decodes(sound));

    std::vector<uint8_t> longer_field = sound;
    // The length field lies outside the checksummed bytes, so the checksum stays correct and only
    // the size comparison can object.
    SetBig32(longer_field, 4, uint32_t(sound.size() + 1));
    std::vector<uint8_t> checksum = sound;
    checksum[8] ^= 1;
    std::vector<uint8_t> body = sound;
    // Byte 40 falls inside the settings data, which starts at 20. The checksum is deliberately
    // left as it was.
    body[40] ^= 0x10;
    std::vector<uint8_t> tag = sound;
    tag[3] = 'X';
    std::vector<uint8_t> overrun = sound;
    // The blob is 12 + 236 + 14 = 262 bytes, padded to 264. A record of 228 + 20 = 248 bytes
    // starting at 20 would end at 268, four bytes past the end.
    SetBig32(overrun, 16, uint32_t(mode.size() + 4 + 8 + 8));
    // Without a fresh checksum the blob would be refused for that reason, and the record bound
    // would go untested.
    SetBig32(overrun, 8, QVAdler32(overrun.data() + 12, overrun.size() - 12));
    std::vector<uint8_t> trailing = sound;
    // Four bytes cannot hold a record's key and length, which take eight. The total length and
    // checksum are then brought up to date, leaving the stray bytes as the only fault.
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    SetBig32(trailing, 4, uint32_t(trailing.size()));
    SetBig32(trailing, 8, QVAdler32(trailing.data() + 12, trailing.size() - 12));

    // The block still announces 220 + 8 = 228 bytes but has only 227 left.
    std::string short_mode = Text(DeviceMode(228, 8, 5));
    short_mode.resize(227);
    std::string tiny_leading = Text(DeviceMode(80, 0, 5));
    // Replaces the low byte of 80; the high byte is already zero, so the block announces a 60-byte
    // leading part. It still holds 80 bytes, so it is not refused for being shorter than
    // announced.
    tiny_leading[kQVDevModeSizeOffset] = 60;
    // The 71-byte settings end in the middle of a DEVMODEW's extra-bytes field, which occupies
    // bytes 70 and 71, so the announced size cannot even be read in full.
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"length field one more than the size", longer_field},
        {"checksum", checksum},
        {"a changed body byte", body},
        {"tag", tag},
        {"header only", {sound.begin(), sound.begin() + 11}},
        {"record running past the end", overrun},
        {"bytes too few for a record", trailing},
        {"no name", Blob({{"W32A", mode}})},
        {"no settings", Blob({{"NMEA", "qvtest"}})},
        {"no records", Blob({})},
        {"empty name", Blob({{"W32A", mode}, {"NMEA", ""}})},
        {"name with a NUL", Blob({{"W32A", mode}, {"NMEA", std::string("qv\0x", 4)}})},
        {"settings shorter than they announce", Blob({{"W32A", short_mode}, {"NMEA", "P"}})},
        {"settings without their leading part",
         Blob({{"W32A", mode.substr(0, 71)}, {"NMEA", "P"}})},
        {"leading part announcing less than itself", Blob({{"W32A", tiny_leading}, {"NMEA", "P"}})},
    };
    for (const auto& c : cases) {
        // Both outputs start with recognisable values, since a refused blob must leave the
        // caller's name and settings untouched, with no half-finished result.
        std::string name = "kept";
        std::vector<uint8_t> read = {1, 2};
        EXPECT_FALSE(QVWindowsPrinterSettingsDecode(c.blob.data(), c.blob.size(), name, read))
            << c.what;
        EXPECT_EQ(name, "kept") << c.what;
        EXPECT_EQ(read, std::vector<uint8_t>({1, 2})) << c.what;
    }
}

// Paper in tenths of a millimetre and points, both ways, with the listed paper chosen only for
// an exact match.
TEST(WindowsPrinterSettingsTest, PaperConversions) {
    // A point is 254 / 72 tenths of a millimetre, and results round to the nearest: 1 * 72 / 254 =
    // 0.28 gives 0, 2 * 72 / 254 = 0.57 gives 1.
    const struct {
        int32_t tenths;
        int32_t points;
    } to_points[] = {
        {2159, 612}, {2794, 792}, {2100, 595}, {2970, 842}, {0, 0}, {1, 0}, {2, 1}, {32767, 9288},
    };
    for (const auto& c : to_points)
        EXPECT_EQ(QVWindowsPointsFromTenths(c.tenths), c.points) << c.tenths;

    // 600 * 254 / 72 = 2116.67 rounds to 2117. 9290 points would be 32773 tenths, more than an
    // int16_t holds, so the result stops at 32767 and does not wrap.
    const struct {
        int32_t points;
        int16_t tenths;
    } to_tenths[] = {
        {600, 2117}, {800, 2822}, {612, 2159}, {792, 2794}, {0, 0}, {9290, 32767}, {100000, 32767},
    };
    for (const auto& c : to_tenths)
        EXPECT_EQ(QVWindowsTenthsFromPoints(c.points), c.tenths) << c.points;

    // The last two entries are equal on purpose: the search must return the first of them, index
    // 2.
    const QVWindowsPaperSize papers[] = {{2100, 2970}, {2159, 3556}, {2159, 2794}, {2159, 2794}};
    EXPECT_EQ(QVWindowsFindPaper(papers, std::size(papers), 612, 792), 2);
    // The comparison has to be made in points. 2100 by 2970 tenths rounds to 595 by 842 points,
    // whereas 595 points converted back is 2099 tenths and would miss the entry.
    EXPECT_EQ(QVWindowsFindPaper(papers, std::size(papers), 595, 842), 0);
    EXPECT_EQ(QVWindowsFindPaper(papers, std::size(papers), 600, 800), -1);
    // Width and height are compared in order; a sheet turned on its side is not taken as a match.
    EXPECT_EQ(QVWindowsFindPaper(papers, std::size(papers), 792, 612), -1);
    EXPECT_EQ(QVWindowsFindPaper(papers, 0, 612, 792), -1);
}

// Points and thousandths of an inch for the page-setup dialog: there and back.
TEST(WindowsPrinterSettingsTest, PageSetupConversions) {
    // 595 * 1000 / 72 = 8263.89 rounds to 8264. The negative row follows from adding a half and
    // truncating toward zero: -1000 + 0.5 gives -999, and on the way back -71.93 + 0.5 gives -71,
    // so negative values do not survive the round trip.
    const struct {
        int32_t points;
        int32_t thousandths;
        int32_t back;
    } cases[] = {
        {612, 8500, 612}, {792, 11000, 792}, {72, 1000, 72},   {36, 500, 36},
        {1, 14, 1},       {0, 0, 0},         {595, 8264, 595}, {-72, -999, -71},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVWindowsThousandthsFromPoints(c.points), c.thousandths) << c.points;
        EXPECT_EQ(QVWindowsPointsFromThousandths(c.thousandths), c.back) << c.thousandths;
    }
    EXPECT_EQ(QVWindowsPointsFromThousandths(7000), 504);
    // The step from 0 to 1 lies between these two: 6 * 72 / 1000 = 0.432 and 7 * 72 / 1000 =
    // 0.504.
    EXPECT_EQ(QVWindowsPointsFromThousandths(6), 0);
    EXPECT_EQ(QVWindowsPointsFromThousandths(7), 1);
}

// Device pixels become points as pixels * 72 / dpi, divided by the scale, with fractions dropped:
// 3358 * 72 / 300 = 805.92 gives 805. At half scale an offset of 50 is 12 points on paper and 24
// on the page. One missing resolution empties the whole rectangle, including the axis whose
// resolution is known.
TEST(WindowsPrinterSettingsTest, DeviceRectangle) {
    const struct {
        const char* what;
        int32_t offset_x, offset_y, width, height, dpi_x, dpi_y, scale;
        QVRectangle rectangle;
    } cases[] = {
        // A4 at 300 dpi with quarter-inch margins.
        {"a4", 75, 75, 2330, 3358, 300, 300, 100, {18, 18, 559, 805}},
        {"scale 0 is 100", 75, 75, 2330, 3358, 300, 300, 0, {18, 18, 559, 805}},
        {"half scale", 50, 50, 2450, 3200, 300, 300, 50, {24, 24, 1176, 1536}},
        {"unequal resolutions", 100, 50, 5000, 2500, 600, 300, 100, {12, 12, 600, 600}},
        {"no resolution", 75, 75, 2330, 3358, 0, 300, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        QVRectangle r = QVWindowsDeviceRectangle(c.offset_x, c.offset_y, c.width, c.height, c.dpi_x,
                                                 c.dpi_y, c.scale);
        EXPECT_EQ(r.x, c.rectangle.x) << c.what;
        EXPECT_EQ(r.y, c.rectangle.y) << c.what;
        EXPECT_EQ(r.width, c.rectangle.width) << c.what;
        EXPECT_EQ(r.height, c.rectangle.height) << c.what;
    }
}

// The print dialog's ranges joined into the printer's list; reversed or empty ranges dropped.
TEST(WindowsPrinterSettingsTest, DialogRanges) {
    // Ranges that merely adjoin are joined too: 1-2 and 3-3 become 1-3. The list comes out sorted
    // whatever the input order. A range ending at 0x80000000 does not fit the list's int32_t and
    // is dropped whole, not cut short.
    const struct {
        const char* what;
        std::vector<QVWindowsDialogRange> ranges;
        std::vector<std::pair<int32_t, int32_t>> list;
    } cases[] = {
        {"overlapping", {{3, 5}, {4, 7}}, {{3, 7}}},
        {"touching", {{1, 2}, {3, 3}}, {{1, 3}}},
        {"apart and unordered", {{9, 12}, {2, 4}}, {{2, 4}, {9, 12}}},
        {"reversed and zero dropped", {{5, 3}, {0, 0}, {6, 6}}, {{6, 6}}},
        {"none", {}, {}},
        {"past what a list holds", {{1, 0x80000000u}, {2, 2}}, {{2, 2}}},
    };
    for (const auto& c : cases) {
        QVPageRange* list = nullptr;
        // Starts at a wrong value so that the empty case shows the function writes the count
        // itself. Having no ranges is a success with count 0, not a failure.
        uint32_t count = 7;
        ASSERT_TRUE(
            QVWindowsRangesFromDialog(c.ranges.data(), uint32_t(c.ranges.size()), list, count))
            << c.what;
        std::vector<std::pair<int32_t, int32_t>> got;
        for (uint32_t i = 0; i < count; ++i)
            got.emplace_back(list[i].first, list[i].last);
        EXPECT_EQ(got, c.list) << c.what;
        // The list belongs to the caller, who releases it after every successful call.
        QVMemoryDeallocate(list);
    }

    // Only the dialog's 64 entries are read.
    std::vector<QVWindowsDialogRange> many(80);
    for (uint32_t i = 0; i < many.size(); ++i)
        many[i] = {3 * i + 1, 3 * i + 1};
    QVPageRange* list = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVWindowsRangesFromDialog(many.data(), uint32_t(many.size()), list, count));
    EXPECT_EQ(count, 64u);
    QVMemoryDeallocate(list);
}

// The driver's codes for orientation, duplex and scale and the printer object's, both ways.
TEST(WindowsPrinterSettingsTest, DeviceCodes) {
    // Only device code 1 maps to 0; the other codes tested, unknown ones included, map to 2. The
    // reverse is not one to one either: printer values 0 and 1 both become 1, so a 1 comes back as
    // 0.
    const struct { int32_t device, printer; } from_orientation[] = {{1, 0}, {2, 2}, {0, 2}, {7, 2}};
    for (const auto& c : from_orientation)
        EXPECT_EQ(QVWindowsOrientationFromDevice(c.device), c.printer) << c.device;
    const struct {
        int32_t printer;
        int16_t device;
    } to_orientation[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}};
    for (const auto& c : to_orientation)
        EXPECT_EQ(QVWindowsOrientationToDevice(c.printer), c.device) << c.printer;

    // The numbering is not a plain shift: 1 pairs with 0, 3 with 1, and 2 with itself. A device
    // code of 0 falls back to 2.
    const struct { int32_t device, printer; } from_duplex[] = {{1, 0}, {3, 1}, {2, 2}, {0, 2}};
    for (const auto& c : from_duplex)
        EXPECT_EQ(QVWindowsDuplexFromDevice(c.device), c.printer) << c.device;
    const struct {
        int32_t printer;
        int16_t device;
    } to_duplex[] = {{0, 1}, {1, 3}, {2, 2}};
    for (const auto& c : to_duplex)
        EXPECT_EQ(QVWindowsDuplexToDevice(c.printer), c.device) << c.printer;

    // Percentages are cut off, not rounded: 0.999 gives 99 and 1.255 gives 125. A huge scale stops
    // at the int16_t maximum.
    const struct {
        double scale;
        int16_t percent;
    } scales[] = {{1.0, 100}, {0.5, 50}, {0.999, 99}, {1.255, 125}, {0, 0}, {1e9, 32767}};
    for (const auto& c : scales)
        EXPECT_EQ(QVWindowsScaleToDevice(c.scale), c.percent) << c.scale;
}

// The block opens with four 16-bit values: the offsets of driver, device and output, counted in
// characters from the start, and a flags word. The strings follow, and building and reading must
// agree on these positions.
TEST(WindowsPrinterSettingsTest, DevNamesBlock) {
    std::vector<char16_t> block;
    ASSERT_TRUE(QVWindowsDevNamesBuild(u"qvtest", false, block));
    // Offsets, "qvtest", NUL, "FILE:", NUL, the final NUL.
    const std::u16string device_output =
        std::u16string(u"\x11\x04\x11\x00qvtest", 10) + std::u16string(u"\0FILE:\0\0", 8);
    EXPECT_EQ(std::u16string(block.begin(), block.end()), device_output);
    std::u16string device;
    // Set to the opposite of the expected answer, so that a reader which never writes the flag is
    // caught.
    bool file = true;
    QVWindowsDevNamesRead(block.data(), block.size(), device, file);
    EXPECT_EQ(device, u"qvtest");
    EXPECT_FALSE(file);

    ASSERT_TRUE(QVWindowsDevNamesBuild(u"P", true, block));
    // With a one-character name "FILE:" starts at 4 + 1 + 1 = 6 and the final NUL lands at 12.
    // Output to a file points the third value at "FILE:" and leaves the driver on the empty
    // string.
    EXPECT_EQ(block[0], 12u);
    EXPECT_EQ(block[2], 6u);
    QVWindowsDevNamesRead(block.data(), block.size(), device, file);
    EXPECT_EQ(device, u"P");
    EXPECT_TRUE(file);

    // The final NUL's offset must fit 16 bits.
    EXPECT_TRUE(QVWindowsDevNamesBuild(std::u16string(0xFFF4, u'x'), false, block));
    EXPECT_EQ(block[0], 0xFFFFu);
    EXPECT_FALSE(QVWindowsDevNamesBuild(std::u16string(0xFFF5, u'x'), false, block));

    // Blocks a dialog hands back are read within their size.
    const struct {
        const char* what;
        std::u16string block;
        std::u16string device;
        bool file;
    } cases[] = {
        {"unterminated",
         std::u16string(u"\x04\x04\x04\x00"
                        u"abc",
                        7),
         u"abc", false},
        {"offsets outside",
         std::u16string(u"\x40\x30\x50\x00"
                        u"abc",
                        7),
         u"", false},
        {"too short", std::u16string(u"\x04\x04", 2), u"", false},
        {"file output",
         std::u16string(u"\x0A\x04\x05\x00"
                        u"\0FILE:\0",
                        11),
         u"", true},
    };
    for (const auto& c : cases) {
        // The outputs carry over from the previous case, so the reader must set both even for a
        // bad block: "offsets outside" has to clear the "abc" left by the case before it.
        QVWindowsDevNamesRead(c.block.data(), c.block.size(), device, file);
        EXPECT_EQ(device, c.device) << c.what;
        EXPECT_EQ(file, c.file) << c.what;
    }
}

// The adopted paper: a listed paper the settings name, else their own size, else letter.
TEST(WindowsPrinterSettingsTest, PaperFromDeviceSettings) {
    // Parallel arrays: a paper number's position gives its size, so 9 is at index 1 and means 2100
    // by 2970 tenths.
    const int16_t numbers[] = {1, 9, 5};
    const QVWindowsPaperSize sizes[] = {{2159, 2794}, {2100, 2970}, {2159, 3556}};
    // The first case gives a size that disagrees with its paper number, and the listed paper wins.
    // A number counts only when the flag is set, so 9 without it is ignored and 1000 by 2000
    // tenths becomes 283 by 567 points.
    const struct {
        const char* what;
        int32_t width, length;
        bool has_paper;
        int32_t paper;
        int32_t points_width, points_height;
    } cases[] = {
        {"listed a4", 2159, 2794, true, 9, 595, 842},
        {"listed legal", 0, 0, true, 5, 612, 1008},
        {"paper 0 takes the size", 2100, 2970, true, 0, 595, 842},
        {"flag missing takes the size", 1000, 2000, false, 9, 283, 567},
        {"unlisted paper takes the size", 1000, 2000, true, 70, 283, 567},
        {"nothing is letter", 0, 0, true, 70, 612, 792},
        {"no paper flag and no size", 0, 0, false, 0, 612, 792},
    };
    for (const auto& c : cases) {
        QVWindowsPaperPoints points = QVWindowsPaperFromDevice(
            c.width, c.length, c.has_paper, c.paper, numbers, sizes, std::size(numbers));
        EXPECT_EQ(points.width, c.points_width) << c.what;
        EXPECT_EQ(points.height, c.points_height) << c.what;
    }
}

// A card's window in card units and its viewport in pixels, less the unprintable offsets.
TEST(WindowsPrinterSettingsTest, CardMapping) {
    // Source and destination are left, top, right and bottom. Window edges are rounded down before
    // subtracting: -2.25 becomes -3, so the height is 98 + 3 = 101. Viewport positions are points
    // * dpi / 72 less the offset, 18 * 300 / 72 - 50 = 25, while the size ignores the offset and
    // drops its fraction: 200 * 600 / 72 = 1666.67 gives 1666.
    const struct {
        const char* what;
        double source[4], destination[4];
        int32_t dpi_x, dpi_y, offset_x, offset_y;
        QVWindowsCardMapping mapping;
    } cases[] = {
        {"whole points at 300 dpi",
         {0, 0, 400, 300},
         {72, 72, 472, 372},
         300,
         300,
         75,
         75,
         {0, 0, 400, 300, 225, 225, 1666, 1250}},
        {"fractional source and unequal resolutions",
         {10.5, -2.25, 210.75, 98},
         {36, 18, 236, 118},
         600,
         300,
         0,
         50,
         {10, -3, 200, 101, 300, 25, 1666, 416}},
    };
    for (const auto& c : cases) {
        QVWindowsCardMapping m = QVWindowsMapCard(
            c.source[0], c.source[1], c.source[2], c.source[3], c.destination[0], c.destination[1],
            c.destination[2], c.destination[3], c.dpi_x, c.dpi_y, c.offset_x, c.offset_y);
        // Both mappings are flattened in the same field order, so the index in a failure message
        // identifies the field that differs.
        const int32_t got[] = {m.window_x,   m.window_y,   m.window_width,   m.window_height,
                               m.viewport_x, m.viewport_y, m.viewport_width, m.viewport_height};
        const QVWindowsCardMapping& e = c.mapping;
        const int32_t expected[] = {e.window_x,       e.window_y,       e.window_width,
                                    e.window_height,  e.viewport_x,     e.viewport_y,
                                    e.viewport_width, e.viewport_height};
        for (size_t i = 0; i < std::size(got); ++i)
            EXPECT_EQ(got[i], expected[i]) << c.what << " value " << i;
    }
}

// The tile is the smallest whole multiple of the side that reaches 32, rounded up to a whole
// number: 5 needs seven repeats for 35, and 2.5 needs thirteen, 32.5, which becomes 33. A side of
// zero or less yields 0, as no number of repeats would reach 32.
TEST(WindowsPrinterSettingsTest, TileSides) {
    const struct {
        double side;
        int32_t tile;
    } cases[] = {{8, 32}, {32, 32}, {5, 35}, {40, 40}, {0.3, 33}, {2.5, 33}, {0, 0}, {-4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(QVWindowsTileSide(c.side), c.tile) << c.side;
}

}  // namespace
