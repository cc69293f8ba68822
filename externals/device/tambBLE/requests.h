// How tambBLE's local characteristics answer remote centrals, and the permissions its flags give
// them.
#pragma once

#include <cstdint>

#include "externals/sdk/platform/bluetooth.h"

namespace tamb_ble {

// Readable with read; writeable with either kind of write; with an encryption flag also the
// encrypted forms of read and of the write with response.
inline uint32_t Permissions(bool read, bool write_without_response, bool write, bool encrypted) {
    uint32_t permissions = 0;
    if (read) permissions |= kZPBTPermissionReadable;
    if (write || write_without_response) permissions |= kZPBTPermissionWriteable;
    if (encrypted && read) permissions |= kZPBTPermissionReadEncryptionRequired;
    if (encrypted && write) permissions |= kZPBTPermissionWriteEncryptionRequired;
    return permissions;
}

// A read of the characteristic (none: not found): the value from the offset on is put in the
// request on success.
inline int32_t AnswerRead(ZPBTCharacteristic* characteristic, ZPBTATTRequest& request) {
    if (characteristic == nullptr) return kZPBTAttributeNotFound;
    if (request.offset > characteristic->value.size()) return kZPBTInvalidOffset;
    request.value = characteristic->value.substr(request.offset);
    return kZPBTSuccess;
}

// A write keeps the value's first offset bytes and puts the written ones after them. One that
// begins beyond the end is refused as a read there is, the value unchanged.
inline int32_t AnswerWrite(ZPBTCharacteristic* characteristic, const ZPBTATTRequest& request) {
    if (characteristic == nullptr) return kZPBTAttributeNotFound;
    if (!characteristic->has_value) {
        characteristic->value = request.value;
    } else {
        if (request.offset > characteristic->value.size()) return kZPBTInvalidOffset;
        characteristic->value = characteristic->value.substr(0, request.offset) + request.value;
    }
    characteristic->has_value = true;
    return kZPBTSuccess;
}

}  // namespace tamb_ble
