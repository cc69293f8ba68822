// The media external's name tables and value kinds against the published tables of the
// framework: every attribute and GUID name with its GUID, in the order they are searched.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "externals/pravex/media_tables.h"

namespace {

using pravex::MediaGuid;

std::string Text(const MediaGuid& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

const Rows kExpectedAttributes = {
    {"major type", "48EBA18E-F8C9-4687-BF11-0A74C9F96A8F"},
    {"subtype", "F7E34C9A-42E8-4714-B74B-CB29D72C35E5"},
    {"all samples independent", "C9173739-5E56-461C-B713-46FB995CB95F"},
    {"fixed size samples", "B8EBEFAF-B718-4E04-B0A9-116775E3321B"},
    {"compressed", "3AFD0CEE-18F2-4BA5-A110-8BEA502E1F92"},
    {"sample size", "DAD3AB78-1990-408B-BCE2-EBA673DACC10"},
    {"audio num channels", "37E48BF5-645E-4C5B-89DE-ADA9E29B696A"},
    {"audio samples per second", "5FAEEAE7-0290-4C31-9E8A-C534F68D9DBA"},
    {"audio avg bytes per second", "1AAB75C8-CFEF-451C-AB95-AC034B8E1731"},
    {"audio block alignment", "322DE230-9EEB-43BD-AB7A-FF412251541D"},
    {"audio bits per sample", "F2DEB57F-40FA-4764-AA33-ED4F2D1FF669"},
    {"audio valid bits per sample", "D9BF8D6A-9530-4B7C-9DDF-FF6FD58BBD06"},
    {"audio samples per block", "AAB15AAC-E13A-4995-9222-501EA15C6877"},
    {"audio channel mask", "55FB5765-644A-4CAF-8479-938983BB1588"},
    {"video frame size", "1652C33D-D6B2-4012-B834-72030849A37D"},
    {"video frame rate", "C459A2E8-3D2C-4E44-B132-FEE5156C7BB0"},
    {"video aspect ratio", "C6376A1E-8D0A-4027-BE45-6D9A0AD39BB6"},
    {"video avg bitrate", "20332624-FB0D-4D9E-BD0D-CBF6786C102E"},
    {"video interlace mode", "E2724BB8-E676-4806-B4B2-A8D6EFB44CCD"},
};

// Four-character codes written out as the base GUIDs they stand for.
const Rows kExpectedGuidNames = {
    {"media type default", "81A412E6-8103-4B06-857F-1862781024AC"},
    {"media type audio", "73647561-0000-0010-8000-00AA00389B71"},
    {"media type video", "73646976-0000-0010-8000-00AA00389B71"},
    {"media type protected", "7B4B6FE6-9D04-4494-BE14-7E0BD076C8E4"},
    {"media type sami", "E69669A0-3DCD-40CB-9E2E-3708387C0616"},
    {"media type script", "72178C22-E45B-11D5-BC2A-00B0D0F3F4AB"},
    {"media type image", "72178C23-E45B-11D5-BC2A-00B0D0F3F4AB"},
    {"media type html", "72178C24-E45B-11D5-BC2A-00B0D0F3F4AB"},
    {"media type binary", "72178C25-E45B-11D5-BC2A-00B0D0F3F4AB"},
    {"media type file transfer", "72178C26-E45B-11D5-BC2A-00B0D0F3F4AB"},
    {"media type stream", "E436EB83-524F-11CE-9F53-0020AF0BA770"},
    {"video format RGB32", "00000016-0000-0010-8000-00AA00389B71"},
    {"video format ARGB32", "00000015-0000-0010-8000-00AA00389B71"},
    {"video format RGB24", "00000014-0000-0010-8000-00AA00389B71"},
    {"video format RGB555", "00000018-0000-0010-8000-00AA00389B71"},
    {"video format RGB565", "00000017-0000-0010-8000-00AA00389B71"},
    {"video format RGB8", "00000029-0000-0010-8000-00AA00389B71"},
    {"video format AI44", "34344941-0000-0010-8000-00AA00389B71"},
    {"video format AYUV", "56555941-0000-0010-8000-00AA00389B71"},
    {"video format YUY2", "32595559-0000-0010-8000-00AA00389B71"},
    {"video format YVYU", "55595659-0000-0010-8000-00AA00389B71"},
    {"video format YVU9", "39555659-0000-0010-8000-00AA00389B71"},
    {"video format UYVY", "59565955-0000-0010-8000-00AA00389B71"},
    {"video format NV11", "3131564E-0000-0010-8000-00AA00389B71"},
    {"video format NV12", "3231564E-0000-0010-8000-00AA00389B71"},
    {"video format YV12", "32315659-0000-0010-8000-00AA00389B71"},
    {"video format I420", "30323449-0000-0010-8000-00AA00389B71"},
    {"video format IYUV", "56555949-0000-0010-8000-00AA00389B71"},
    {"video format Y210", "30313259-0000-0010-8000-00AA00389B71"},
    {"video format Y216", "36313259-0000-0010-8000-00AA00389B71"},
    {"video format Y410", "30313459-0000-0010-8000-00AA00389B71"},
    {"video format Y416", "36313459-0000-0010-8000-00AA00389B71"},
    {"video format Y41P", "50313459-0000-0010-8000-00AA00389B71"},
    {"video format Y41T", "54313459-0000-0010-8000-00AA00389B71"},
    {"video format Y42T", "54323459-0000-0010-8000-00AA00389B71"},
    {"video format P210", "30313250-0000-0010-8000-00AA00389B71"},
    {"video format P216", "36313250-0000-0010-8000-00AA00389B71"},
    {"video format P010", "30313050-0000-0010-8000-00AA00389B71"},
    {"video format P016", "36313050-0000-0010-8000-00AA00389B71"},
    {"video format v210", "30313276-0000-0010-8000-00AA00389B71"},
    {"video format v216", "36313276-0000-0010-8000-00AA00389B71"},
    {"video format v410", "30313476-0000-0010-8000-00AA00389B71"},
    {"video format MP43", "3334504D-0000-0010-8000-00AA00389B71"},
    {"video format MP4S", "5334504D-0000-0010-8000-00AA00389B71"},
    {"video format M4S2", "3253344D-0000-0010-8000-00AA00389B71"},
    {"video format MP4V", "5634504D-0000-0010-8000-00AA00389B71"},
    {"video format WMV1", "31564D57-0000-0010-8000-00AA00389B71"},
    {"video format WMV2", "32564D57-0000-0010-8000-00AA00389B71"},
    {"video format WMV3", "33564D57-0000-0010-8000-00AA00389B71"},
    {"video format WVC1", "31435657-0000-0010-8000-00AA00389B71"},
    {"video format MSS1", "3153534D-0000-0010-8000-00AA00389B71"},
    {"video format MSS2", "3253534D-0000-0010-8000-00AA00389B71"},
    {"video format MPG1", "3147504D-0000-0010-8000-00AA00389B71"},
    {"video format DVSL", "6C737664-0000-0010-8000-00AA00389B71"},
    {"video format DVSD", "64737664-0000-0010-8000-00AA00389B71"},
    {"video format DVHD", "64687664-0000-0010-8000-00AA00389B71"},
    {"video format DV25", "35327664-0000-0010-8000-00AA00389B71"},
    {"video format DV50", "30357664-0000-0010-8000-00AA00389B71"},
    {"video format DVH1", "31687664-0000-0010-8000-00AA00389B71"},
    {"video format DVC", "20637664-0000-0010-8000-00AA00389B71"},
    {"video format H264", "34363248-0000-0010-8000-00AA00389B71"},
    {"video format MJPG", "47504A4D-0000-0010-8000-00AA00389B71"},
    {"video format 4200", "4F303234-0000-0010-8000-00AA00389B71"},
    {"video format HEVC", "43564548-0000-0010-8000-00AA00389B71"},
    {"video format HEVC ES", "53564548-0000-0010-8000-00AA00389B71"},
    {"video format MPEG2", "E06D8026-DB46-11CF-B4D1-00805F6CBBEA"},
    {"video format H264 ES", "3F40F4F0-5622-4FF8-B6D8-A17A584BEE5E"},
    {"audio format PCM", "00000001-0000-0010-8000-00AA00389B71"},
    {"audio format Float", "00000003-0000-0010-8000-00AA00389B71"},
    {"audio format DTS", "00000008-0000-0010-8000-00AA00389B71"},
    {"audio format Dolby AC3 SPDIF", "00000092-0000-0010-8000-00AA00389B71"},
    {"audio format DRM", "00000009-0000-0010-8000-00AA00389B71"},
    {"audio format WMAudioV8", "00000161-0000-0010-8000-00AA00389B71"},
    {"audio format WMAudioV9", "00000162-0000-0010-8000-00AA00389B71"},
    {"audio format WMAudio Lossless", "00000163-0000-0010-8000-00AA00389B71"},
    {"audio format WMASPDIF", "00000164-0000-0010-8000-00AA00389B71"},
    {"audio format MSP1", "0000000A-0000-0010-8000-00AA00389B71"},
    {"audio format MP3", "00000055-0000-0010-8000-00AA00389B71"},
    {"audio format MPEG", "00000050-0000-0010-8000-00AA00389B71"},
    {"audio format AAC", "00001610-0000-0010-8000-00AA00389B71"},
    {"audio format ADTS", "00001600-0000-0010-8000-00AA00389B71"},
    {"audio format AMR NB", "00007361-0000-0010-8000-00AA00389B71"},
    {"audio format AMR WB", "00007362-0000-0010-8000-00AA00389B71"},
    {"audio format AMR WP", "00007363-0000-0010-8000-00AA00389B71"},
    {"audio format Dolby AC3", "E06D802C-DB46-11CF-B4D1-00805F6CBBEA"},
    {"audio format Dolby DDPlus", "A7FB87AF-2D02-42FB-A4D4-05CD93843BDD"},
};

TEST(PravexTables, AttributesAndGuidNamesInTheirOrder) {
    Rows attributes;
    for (size_t i = 0; i < pravex::kAttributeCount; ++i)
        attributes.emplace_back(pravex::kAttributes[i].name, Text(pravex::kAttributes[i].key));
    EXPECT_EQ(attributes, kExpectedAttributes);
    Rows names;
    for (size_t i = 0; i < pravex::kGuidNameCount; ++i)
        names.emplace_back(pravex::kGuidNames[i].name, Text(pravex::kGuidNames[i].guid));
    EXPECT_EQ(names, kExpectedGuidNames);
}

TEST(PravexTables, EveryNameGivesBackItsGuidAndEveryGuidItsName) {
    for (size_t i = 0; i < pravex::kGuidNameCount; ++i) {
        const pravex::GuidNameRow& row = pravex::kGuidNames[i];
        ASSERT_TRUE(pravex::FindGuidByName(row.name).has_value()) << row.name;
        EXPECT_EQ(Text(*pravex::FindGuidByName(row.name)), Text(row.guid)) << row.name;
        EXPECT_STREQ(pravex::FindGuidName(row.guid), row.name);
    }
}

TEST(PravexTables, NamesAreFoundWithoutRegardToCaseOnly) {
    struct Case {
        const char* name;
        const char* attribute;  // null: not found
    };
    const Case cases[] = {
        {"Major Type", "major type"},
        {"MAJOR TYPE", "major type"},
        {"major  type", nullptr},
        {"major type ", nullptr},
        {"VIDEO FRAME SIZE", "video frame size"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const pravex::AttributeRow* row = pravex::FindAttribute(c.name);
        if (c.attribute == nullptr)
            EXPECT_EQ(row, nullptr) << c.name;
        else
            EXPECT_STREQ(row != nullptr ? row->name : "", c.attribute) << c.name;
    }
    EXPECT_EQ(Text(*pravex::FindGuidByName("VIDEO FORMAT nv12")),
              "3231564E-0000-0010-8000-00AA00389B71");
    EXPECT_FALSE(pravex::FindGuidByName("video format NV12 ").has_value());
    EXPECT_EQ(pravex::FindGuidName(pravex::FormatGuid(0x12345678)), nullptr);
}

TEST(PravexTables, UnsignedNumbersReadAsStrtoulOfThirtyTwoBits) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"48000", 48000},
        {"  12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-1", 4294967295u},
        {"-2", 4294967294u},
        {"+7", 7},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999", 4294967295u},
        {"-99999999999", 4294967295u},
        {"\t\n 3", 3},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(pravex::ReadUnsigned(text), value) << text;
}

TEST(PravexTables, TruthIsTheFirstFourCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true}, {"True!", true}, {"trueish", true}, {"yes", false},
        {"1", false},   {"tru", false},  {"", false},       {" true", false},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(pravex::ReadBoolean(text), value) << text;
}

TEST(PravexTables, PairsAreTwoNumbersAroundAComma) {
    struct Case {
        const char* text;
        bool read;
        uint64_t value;
        const char* written;
    };
    const Case cases[] = {
        {"1920,1080", true, 1920ull * 4294967296ull + 1080, "1920,1080"},
        {"30000 , 1001", true, 30000ull * 4294967296ull + 1001, "30000,1001"},
        {" 4 ,3 ", true, 4ull * 4294967296ull + 3, "4,3"},
        {"640x480", false, 0, nullptr},
        {"25", false, 0, nullptr},
        {",5", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::optional<uint64_t> pair = pravex::ReadPair(c.text);
        EXPECT_EQ(pair.has_value(), c.read) << c.text;
        if (!pair || !c.read) continue;
        EXPECT_EQ(*pair, c.value) << c.text;
        EXPECT_EQ(pravex::WritePair(*pair), c.written);
    }
}

}  // namespace
