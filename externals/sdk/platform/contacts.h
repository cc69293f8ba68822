// STAND-IN(phone-platform): the address book's people and their pictures, from the scenario's
// "set contact ID|FILE" (the file read when asked, relative to the working folder).
#pragma once

#include <cstdint>
#include <string>

#include "externals/sdk/platform/objects.h"

enum : int32_t { kZPPersonImageFormatThumbnail = 0, kZPPersonImageFormatOriginalSize = 2 };

class ZP_EXPORT ZPAddressBook final : public ZPObject {
public:
    static ZPAddressBook* Create();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<AddressBook>"; }
    // False when no person has the record id.
    bool HasPerson(int32_t record_id) const;
    bool PersonHasImageData(int32_t record_id) const;
    // The original: the file's bytes; the thumbnail: a PNG of it scaled to fit 48 by 48. None
    // when the person has no picture (or the file is no image, for a thumbnail).
    ZPData* CopyImageData(int32_t record_id, int32_t format) const;

    static constexpr uint32_t kThumbnailSize = 48;
};
