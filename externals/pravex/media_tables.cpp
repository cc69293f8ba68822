// The attribute and GUID name tables, in the order they are searched.
#include "externals/pravex/media_tables.h"

#include <cstdio>

namespace pravex {

namespace {

// Turns the names and value texts that scripts use into GUIDs and attribute values, and back
// again. The lookups walk two constant tables from the top and stop at the first match, so row
// order would settle a tie. An attribute's row gives its key and its kind of value, and the four
// kinds pair with ReadUnsigned, ReadBoolean, FindGuidByName and ReadPair. No state is kept between
// calls, and a failed lookup comes back as null or an empty optional.
constexpr MediaGuid F(const char (&code)[5]) {
    return FormatGuid(FourCC(code));
}

// Shifts only ASCII capitals, 'A' (65) to 'a' (97), whatever the locale; every other byte passes
// unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Neither pointer may be null, as both are read at once.
bool EqualCaseless(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    // The loop ends when either text does, so this holds only if both ended together: "compress"
    // does not match "compressed".
    return *a == *b;
}

}  // namespace

// Each name must stay unique when letter case is ignored, or the later row can't be reached by
// name. The kind belongs to the key: a frame size is a pair packed in 64 bits, while a sample rate
// is a plain unsigned number.
const AttributeRow kAttributes[] = {
    {"major type", kMajorTypeKey, ValueKind::kGuidName},
    {"subtype", kSubtypeKey, ValueKind::kGuidName},
    {"all samples independent", kAllSamplesIndependentKey, ValueKind::kBoolean},
    {"fixed size samples", kFixedSizeSamplesKey, ValueKind::kBoolean},
    {"compressed", Guid("3AFD0CEE-18F2-4BA5-A110-8BEA502E1F92"), ValueKind::kBoolean},
    {"sample size", kSampleSizeKey, ValueKind::kUnsigned},
    {"audio num channels", kChannelsKey, ValueKind::kUnsigned},
    {"audio samples per second", kSampleRateKey, ValueKind::kUnsigned},
    {"audio avg bytes per second", kBytesPerSecondKey, ValueKind::kUnsigned},
    {"audio block alignment", kBlockAlignmentKey, ValueKind::kUnsigned},
    {"audio bits per sample", kBitsPerSampleKey, ValueKind::kUnsigned},
    {"audio valid bits per sample", Guid("D9BF8D6A-9530-4B7C-9DDF-FF6FD58BBD06"),
     ValueKind::kUnsigned},
    {"audio samples per block", Guid("AAB15AAC-E13A-4995-9222-501EA15C6877"), ValueKind::kUnsigned},
    {"audio channel mask", Guid("55FB5765-644A-4CAF-8479-938983BB1588"), ValueKind::kUnsigned},
    {"video frame size", kFrameSizeKey, ValueKind::kPair},
    {"video frame rate", Guid("C459A2E8-3D2C-4E44-B132-FEE5156C7BB0"), ValueKind::kPair},
    {"video aspect ratio", Guid("C6376A1E-8D0A-4027-BE45-6D9A0AD39BB6"), ValueKind::kPair},
    {"video avg bitrate", Guid("20332624-FB0D-4D9E-BD0D-CBF6786C102E"), ValueKind::kUnsigned},
    {"video interlace mode", Guid("E2724BB8-E676-4806-B4B2-A8D6EFB44CCD"), ValueKind::kUnsigned},
};
// Counted here because the header declares the array without a bound, so other files can't apply
// sizeof to it.
const size_t kAttributeCount = sizeof kAttributes / sizeof kAttributes[0];

// Major types and formats share this one table, so a name that is found need not suit the
// attribute it is meant for. The codes are case-sensitive although the names are not: "DVSL"
// stands for the code "dvsl". A code needs exactly four characters, hence the trailing space in
// "dvc ". F("NV12") puts 0x3231564E in data1, with 'N' (0x4E) in the low byte.
const GuidNameRow kGuidNames[] = {
    {"media type default", Guid("81A412E6-8103-4B06-857F-1862781024AC")},
    {"media type audio", kAudioMajorType},
    {"media type video", kVideoMajorType},
    {"media type protected", Guid("7B4B6FE6-9D04-4494-BE14-7E0BD076C8E4")},
    {"media type sami", Guid("E69669A0-3DCD-40CB-9E2E-3708387C0616")},
    {"media type script", Guid("72178C22-E45B-11D5-BC2A-00B0D0F3F4AB")},
    {"media type image", Guid("72178C23-E45B-11D5-BC2A-00B0D0F3F4AB")},
    {"media type html", Guid("72178C24-E45B-11D5-BC2A-00B0D0F3F4AB")},
    {"media type binary", Guid("72178C25-E45B-11D5-BC2A-00B0D0F3F4AB")},
    {"media type file transfer", Guid("72178C26-E45B-11D5-BC2A-00B0D0F3F4AB")},
    {"media type stream", Guid("E436EB83-524F-11CE-9F53-0020AF0BA770")},
    {"video format RGB32", FormatGuid(0x16)},
    {"video format ARGB32", FormatGuid(0x15)},
    {"video format RGB24", FormatGuid(0x14)},
    {"video format RGB555", FormatGuid(0x18)},
    {"video format RGB565", FormatGuid(0x17)},
    {"video format RGB8", FormatGuid(0x29)},
    {"video format AI44", F("AI44")},
    {"video format AYUV", F("AYUV")},
    {"video format YUY2", F("YUY2")},
    {"video format YVYU", F("YVYU")},
    {"video format YVU9", F("YVU9")},
    {"video format UYVY", F("UYVY")},
    {"video format NV11", F("NV11")},
    {"video format NV12", F("NV12")},
    {"video format YV12", F("YV12")},
    {"video format I420", F("I420")},
    {"video format IYUV", F("IYUV")},
    {"video format Y210", F("Y210")},
    {"video format Y216", F("Y216")},
    {"video format Y410", F("Y410")},
    {"video format Y416", F("Y416")},
    {"video format Y41P", F("Y41P")},
    {"video format Y41T", F("Y41T")},
    {"video format Y42T", F("Y42T")},
    {"video format P210", F("P210")},
    {"video format P216", F("P216")},
    {"video format P010", F("P010")},
    {"video format P016", F("P016")},
    {"video format v210", F("v210")},
    {"video format v216", F("v216")},
    {"video format v410", F("v410")},
    {"video format MP43", F("MP43")},
    {"video format MP4S", F("MP4S")},
    {"video format M4S2", F("M4S2")},
    {"video format MP4V", F("MP4V")},
    {"video format WMV1", F("WMV1")},
    {"video format WMV2", F("WMV2")},
    {"video format WMV3", F("WMV3")},
    {"video format WVC1", F("WVC1")},
    {"video format MSS1", F("MSS1")},
    {"video format MSS2", F("MSS2")},
    {"video format MPG1", F("MPG1")},
    {"video format DVSL", F("dvsl")},
    {"video format DVSD", F("dvsd")},
    {"video format DVHD", F("dvhd")},
    {"video format DV25", F("dv25")},
    {"video format DV50", F("dv50")},
    {"video format DVH1", F("dvh1")},
    {"video format DVC", F("dvc ")},
    {"video format H264", F("H264")},
    {"video format MJPG", F("MJPG")},
    {"video format 4200", F("420O")},
    {"video format HEVC", F("HEVC")},
    {"video format HEVC ES", F("HEVS")},
    {"video format MPEG2", Guid("E06D8026-DB46-11CF-B4D1-00805F6CBBEA")},
    {"video format H264 ES", Guid("3F40F4F0-5622-4FF8-B6D8-A17A584BEE5E")},
    {"audio format PCM", FormatGuid(0x1)},
    {"audio format Float", FormatGuid(0x3)},
    {"audio format DTS", FormatGuid(0x8)},
    {"audio format Dolby AC3 SPDIF", FormatGuid(0x92)},
    {"audio format DRM", FormatGuid(0x9)},
    {"audio format WMAudioV8", FormatGuid(0x161)},
    {"audio format WMAudioV9", FormatGuid(0x162)},
    {"audio format WMAudio Lossless", FormatGuid(0x163)},
    {"audio format WMASPDIF", FormatGuid(0x164)},
    {"audio format MSP1", FormatGuid(0xA)},
    {"audio format MP3", FormatGuid(0x55)},
    {"audio format MPEG", FormatGuid(0x50)},
    {"audio format AAC", FormatGuid(0x1610)},
    {"audio format ADTS", FormatGuid(0x1600)},
    {"audio format AMR NB", FormatGuid(0x7361)},
    {"audio format AMR WB", FormatGuid(0x7362)},
    {"audio format AMR WP", FormatGuid(0x7363)},
    {"audio format Dolby AC3", Guid("E06D802C-DB46-11CF-B4D1-00805F6CBBEA")},
    {"audio format Dolby DDPlus", Guid("A7FB87AF-2D02-42FB-A4D4-05CD93843BDD")},
};
const size_t kGuidNameCount = sizeof kGuidNames / sizeof kGuidNames[0];

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const AttributeRow* FindAttribute(const char* name) {
    for (const AttributeRow& row : kAttributes)
        if (EqualCaseless(row.name, name)) return &row;
    return nullptr;
}

// The whole name is needed, prefix included: "Video Format nv12" is found, "NV12" alone is not.
// GUIDs written out as hex digits are not parsed here.
std::optional<MediaGuid> FindGuidByName(const char* name) {
    for (const GuidNameRow& row : kGuidNames)
        if (EqualCaseless(row.name, name)) return row.guid;
    return std::nullopt;
}

// Compares all 16 bytes, so formats with the same base still differ by their code in data1.
const char* FindGuidName(const MediaGuid& guid) {
    for (const GuidNameRow& row : kGuidNames)
        if (row.guid == guid) return row.name;
    return nullptr;
}

// Bad text is not reported: "abc" and "0" both give 0. " 42abc" gives 42 and "-1" gives
// 4294967295.
uint32_t ReadUnsigned(const char* text) {
    const char* at = text;
    // The range from '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage
    // return.
    while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
        ++at;
    bool negative = false;
    // Takes one sign at most and steps past it in the same expression; "+-5" then finds no digit
    // and gives 0.
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    uint64_t value = 0;
    bool overflow = false;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        // Clamping after each digit keeps the next value * 10 + 9 well inside 64 bits, however
        // long the run of digits is.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    // Comes before the negation, so a sign has no effect on an overflow: "-4294967296" gives
    // 4294967295, while "-4294967295" still fits and gives 1.
    if (overflow) return 0xFFFFFFFFu;
    uint32_t low = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - low) : low;
}

// The test for the terminator stops the loop before it can read past a short text. "TRUE" and
// "truest" are true; "1", "yes" and " true" are false.
bool ReadBoolean(const char* text) {
    const char* word = "true";
    for (int i = 0; i < 4; ++i)
        if (text[i] == '\0' || Lower(text[i]) != word[i]) return false;
    return true;
}

// "1920,1080" becomes 1920 * 2^32 + 1080, or 0x0000078000000438. The cast to 64 bits has to come
// before the shift, since shifting a 32-bit value by 32 is undefined.
std::optional<uint64_t> ReadPair(const char* text) {
    unsigned int high = 0;
    unsigned int low = 0;
    // sscanf returns the number of conversions made: "1920x1080" stops at the missing comma with 1
    // and is refused. Text after the second number doesn't change the count.
    if (std::sscanf(text, " %u , %u ", &high, &low) != 2) return std::nullopt;
    return static_cast<uint64_t>(high) << 32 | low;
}

// Writes a form that ReadPair takes back. The longest result is two ten-digit numbers, a comma and
// the terminator, 22 bytes of the 32.
std::string WritePair(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%u,%u", static_cast<unsigned int>(value >> 32),
                  static_cast<unsigned int>(value & 0xFFFFFFFFu));
    return text;
}

}  // namespace pravex
