// The words scripts use for a media type's attributes and for GUID values, and the four kinds of
// value an attribute holds, with their text forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "externals/pravex/media_platform.h"

namespace pravex {

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" read at compile time.
constexpr uint32_t HexDigits(const char* text, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[i];
        uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                         : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                                                : static_cast<uint32_t>(c - 'A' + 10);
        value = value << 4 | digit;
    }
    return value;
}
constexpr MediaGuid Guid(const char (&text)[37]) {
    MediaGuid guid{HexDigits(text, 8),
                   static_cast<uint16_t>(HexDigits(text + 9, 4)),
                   static_cast<uint16_t>(HexDigits(text + 14, 4)),
                   {}};
    guid.data4[0] = static_cast<uint8_t>(HexDigits(text + 19, 2));
    guid.data4[1] = static_cast<uint8_t>(HexDigits(text + 21, 2));
    for (size_t i = 0; i < 6; ++i)
        guid.data4[2 + i] = static_cast<uint8_t>(HexDigits(text + 24 + 2 * i, 2));
    return guid;
}

enum class ValueKind : uint8_t { kUnsigned, kBoolean, kGuidName, kPair };

struct AttributeRow {
    const char* name;
    MediaGuid key;
    ValueKind kind;
};

struct GuidNameRow {
    const char* name;
    MediaGuid guid;
};

extern const AttributeRow kAttributes[];
extern const size_t kAttributeCount;
extern const GuidNameRow kGuidNames[];
extern const size_t kGuidNameCount;

// Keys and values the other handlers use by themselves.
constexpr MediaGuid kMajorTypeKey = Guid("48EBA18E-F8C9-4687-BF11-0A74C9F96A8F");
constexpr MediaGuid kSubtypeKey = Guid("F7E34C9A-42E8-4714-B74B-CB29D72C35E5");
constexpr MediaGuid kAllSamplesIndependentKey = Guid("C9173739-5E56-461C-B713-46FB995CB95F");
constexpr MediaGuid kFixedSizeSamplesKey = Guid("B8EBEFAF-B718-4E04-B0A9-116775E3321B");
constexpr MediaGuid kSampleSizeKey = Guid("DAD3AB78-1990-408B-BCE2-EBA673DACC10");
constexpr MediaGuid kChannelsKey = Guid("37E48BF5-645E-4C5B-89DE-ADA9E29B696A");
constexpr MediaGuid kSampleRateKey = Guid("5FAEEAE7-0290-4C31-9E8A-C534F68D9DBA");
constexpr MediaGuid kBytesPerSecondKey = Guid("1AAB75C8-CFEF-451C-AB95-AC034B8E1731");
constexpr MediaGuid kBlockAlignmentKey = Guid("322DE230-9EEB-43BD-AB7A-FF412251541D");
constexpr MediaGuid kBitsPerSampleKey = Guid("F2DEB57F-40FA-4764-AA33-ED4F2D1FF669");
constexpr MediaGuid kFrameSizeKey = Guid("1652C33D-D6B2-4012-B834-72030849A37D");
constexpr MediaGuid kAudioMajorType = FormatGuid(FourCC("auds"));
constexpr MediaGuid kVideoMajorType = FormatGuid(FourCC("vids"));
constexpr MediaGuid kPcmSubtype = FormatGuid(0x1);
constexpr MediaGuid kRgb32Subtype = FormatGuid(0x16);
constexpr MediaGuid kNv12Subtype = FormatGuid(FourCC("NV12"));

// The row of a script's attribute name (ASCII letters compared caselessly), or null.
const AttributeRow* FindAttribute(const char* name);
// The GUID of a name of the table, compared caselessly.
std::optional<MediaGuid> FindGuidByName(const char* name);
// The name of the first row holding the GUID, or null.
const char* FindGuidName(const MediaGuid& guid);

// strtoul's reading with base 10: white space and a sign first, stopping at the first non-digit,
// 0 without digits, 4294967295 past 32 bits (a minus sign negates modulo 2^32).
uint32_t ReadUnsigned(const char* text);
// True when the first four characters are "true" in any case.
bool ReadBoolean(const char* text);
// " %u , %u ": exactly two numbers, the first the high half.
std::optional<uint64_t> ReadPair(const char* text);
std::string WritePair(uint64_t value);

}  // namespace pravex
