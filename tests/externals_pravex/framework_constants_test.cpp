// The media external's name tables against the framework's own constants, as the mingw-w64
// headers define them: the attribute keys and the GUID of every name, row by row.
#include <initguid.h>
// The framework's headers build on the COM headers that initguid.h turns into definitions.
#include <mfapi.h>
#include <mfidl.h>

#include <gtest/gtest.h>

#include <cstring>

#include "externals/pravex/media_tables.h"

namespace {

// The comparison is of raw bytes, so MediaGuid has to match the framework's 16-byte GUID field for
// field, in the same order and byte order. The length is taken from the framework's type.
bool Same(const pravex::MediaGuid& ours, const GUID& theirs) {
    return std::memcmp(&ours, &theirs, sizeof theirs) == 0;
}

// The # operator takes the name as written, without expanding it, while the second use gives the
// constant's value. Text and value therefore come from one spelling and cannot drift apart.
#define ROW(NAME) \
    { #NAME, NAME }
// The GUID is what the tests compare. The name serves the failure message, to show which framework
// constant the row was held against.
struct Constant {
    const char* name;
    GUID guid;
};

// Rows are matched by position: row i here is held against pravex::kAttributes[i]. A key added to,
// removed from or moved within the external's table needs the same change here.
const Constant kAttributeKeys[] = {
    ROW(MF_MT_MAJOR_TYPE),
    ROW(MF_MT_SUBTYPE),
    ROW(MF_MT_ALL_SAMPLES_INDEPENDENT),
    ROW(MF_MT_FIXED_SIZE_SAMPLES),
    ROW(MF_MT_COMPRESSED),
    ROW(MF_MT_SAMPLE_SIZE),
    ROW(MF_MT_AUDIO_NUM_CHANNELS),
    ROW(MF_MT_AUDIO_SAMPLES_PER_SECOND),
    ROW(MF_MT_AUDIO_AVG_BYTES_PER_SECOND),
    ROW(MF_MT_AUDIO_BLOCK_ALIGNMENT),
    ROW(MF_MT_AUDIO_BITS_PER_SAMPLE),
    ROW(MF_MT_AUDIO_VALID_BITS_PER_SAMPLE),
    ROW(MF_MT_AUDIO_SAMPLES_PER_BLOCK),
    ROW(MF_MT_AUDIO_CHANNEL_MASK),
    ROW(MF_MT_FRAME_SIZE),
    ROW(MF_MT_FRAME_RATE),
    ROW(MF_MT_PIXEL_ASPECT_RATIO),
    ROW(MF_MT_AVG_BITRATE),
    ROW(MF_MT_INTERLACE_MODE),
};

// This list runs parallel to pravex::kGuidNames in the same way, with major types first, then
// video formats, then audio formats. A row inserted in the middle of one table only shifts all
// later pairs.
const Constant kGuidValues[] = {
    ROW(MFMediaType_Default),
    ROW(MFMediaType_Audio),
    ROW(MFMediaType_Video),
    ROW(MFMediaType_Protected),
    ROW(MFMediaType_SAMI),
    ROW(MFMediaType_Script),
    ROW(MFMediaType_Image),
    ROW(MFMediaType_HTML),
    ROW(MFMediaType_Binary),
    ROW(MFMediaType_FileTransfer),
    ROW(MFMediaType_Stream),
    ROW(MFVideoFormat_RGB32),
    ROW(MFVideoFormat_ARGB32),
    ROW(MFVideoFormat_RGB24),
    ROW(MFVideoFormat_RGB555),
    ROW(MFVideoFormat_RGB565),
    ROW(MFVideoFormat_RGB8),
    ROW(MFVideoFormat_AI44),
    ROW(MFVideoFormat_AYUV),
    ROW(MFVideoFormat_YUY2),
    ROW(MFVideoFormat_YVYU),
    ROW(MFVideoFormat_YVU9),
    ROW(MFVideoFormat_UYVY),
    ROW(MFVideoFormat_NV11),
    ROW(MFVideoFormat_NV12),
    ROW(MFVideoFormat_YV12),
    ROW(MFVideoFormat_I420),
    ROW(MFVideoFormat_IYUV),
    ROW(MFVideoFormat_Y210),
    ROW(MFVideoFormat_Y216),
    ROW(MFVideoFormat_Y410),
    ROW(MFVideoFormat_Y416),
    ROW(MFVideoFormat_Y41P),
    ROW(MFVideoFormat_Y41T),
    ROW(MFVideoFormat_Y42T),
    ROW(MFVideoFormat_P210),
    ROW(MFVideoFormat_P216),
    ROW(MFVideoFormat_P010),
    ROW(MFVideoFormat_P016),
    ROW(MFVideoFormat_v210),
    ROW(MFVideoFormat_v216),
    ROW(MFVideoFormat_v410),
    ROW(MFVideoFormat_MP43),
    ROW(MFVideoFormat_MP4S),
    ROW(MFVideoFormat_M4S2),
    ROW(MFVideoFormat_MP4V),
    ROW(MFVideoFormat_WMV1),
    ROW(MFVideoFormat_WMV2),
    ROW(MFVideoFormat_WMV3),
    ROW(MFVideoFormat_WVC1),
    ROW(MFVideoFormat_MSS1),
    ROW(MFVideoFormat_MSS2),
    ROW(MFVideoFormat_MPG1),
    ROW(MFVideoFormat_DVSL),
    ROW(MFVideoFormat_DVSD),
    ROW(MFVideoFormat_DVHD),
    ROW(MFVideoFormat_DV25),
    ROW(MFVideoFormat_DV50),
    ROW(MFVideoFormat_DVH1),
    ROW(MFVideoFormat_DVC),
    ROW(MFVideoFormat_H264),
    ROW(MFVideoFormat_MJPG),
    ROW(MFVideoFormat_420O),
    ROW(MFVideoFormat_HEVC),
    ROW(MFVideoFormat_HEVC_ES),
    ROW(MFVideoFormat_MPEG2),
    ROW(MFVideoFormat_H264_ES),
    ROW(MFAudioFormat_PCM),
    ROW(MFAudioFormat_Float),
    ROW(MFAudioFormat_DTS),
    ROW(MFAudioFormat_Dolby_AC3_SPDIF),
    ROW(MFAudioFormat_DRM),
    ROW(MFAudioFormat_WMAudioV8),
    ROW(MFAudioFormat_WMAudioV9),
    ROW(MFAudioFormat_WMAudio_Lossless),
    ROW(MFAudioFormat_WMASPDIF),
    ROW(MFAudioFormat_MSP1),
    ROW(MFAudioFormat_MP3),
    ROW(MFAudioFormat_MPEG),
    ROW(MFAudioFormat_AAC),
    ROW(MFAudioFormat_ADTS),
    ROW(MFAudioFormat_AMR_NB),
    ROW(MFAudioFormat_AMR_WB),
    ROW(MFAudioFormat_AMR_WP),
    ROW(MFAudioFormat_Dolby_AC3),
    ROW(MFAudioFormat_Dolby_DDPlus),
};

TEST(PravexFrameworkConstants, AttributeKeysAreTheFrameworks) {
    // The counts must agree before the loop, since one index walks both tables and a shorter one
    // would be read past its end. ASSERT leaves the test at that point.
    ASSERT_EQ(pravex::kAttributeCount, sizeof kAttributeKeys / sizeof kAttributeKeys[0]);
    // Only the GUIDs decide the result; the two names are printed side by side. Two neighbouring
    // rows swapped in one table give two failures, each naming both sides.
    for (size_t i = 0; i < pravex::kAttributeCount; ++i)
        EXPECT_TRUE(Same(pravex::kAttributes[i].key, kAttributeKeys[i].guid))
            << pravex::kAttributes[i].name << " against " << kAttributeKeys[i].name;
}

TEST(PravexFrameworkConstants, GuidNamesStandForTheFrameworksGuids) {
    // A name added to the external without a row here stops the test at the count, before rows are
    // paired wrongly.
    ASSERT_EQ(pravex::kGuidNameCount, sizeof kGuidValues / sizeof kGuidValues[0]);
    for (size_t i = 0; i < pravex::kGuidNameCount; ++i)
        EXPECT_TRUE(Same(pravex::kGuidNames[i].guid, kGuidValues[i].guid))
            << pravex::kGuidNames[i].name << " against " << kGuidValues[i].name;
}

}  // namespace
