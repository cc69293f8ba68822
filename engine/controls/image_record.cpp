// The image's stack-file record: the name of the file it shows or its stored pixels, never
// decoded ones, with the legacy data's colour table in the common record.
#include <bit>
#include <cstring>
#include <new>

#include "engine/controls/image.h"
#include "engine/images/image_codecs.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "engine/platform/io_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kExtendedVersion = 2700;
constexpr uint32_t kNoBlackVersion = 1400;
constexpr uint8_t kBlendInk = 29;
constexpr uint8_t kOldBlendInk = 18;
// Flags an image showing a file name does not write.
constexpr uint32_t kStoredKindFlags =
    kQVImageFlagNoColorTable | kQVImageFlagKindMask | kQVImageFlagNoBlack | kQVImageFlagDrawing;
// Parts of the extended data.
constexpr uint32_t kPartColors = 4;
constexpr uint32_t kPartCenter = 8;
// Index is a count of colours, value is a mask with that many low bits set, so 3 gives 7. Counts
// above 7 have no entry, which is why Save clamps the index to 7.
constexpr uint16_t kMaskOfCount[8] = {0, 1, 3, 7, 15, 31, 63, 127};

// A block of the size the stream holds next; the caller frees it. Nothing is allocated for more
// than the stream holds (when it knows its length) or the decode limit.
QVIOStatus ReadBlock(QVIOHandle* stream, uint32_t size, uint8_t*& r_bytes) {
    r_bytes = nullptr;
    if (size == 0) return kQVIOStatusOk;
    if (size > kQVImageDecodeByteLimit) return kQVIOStatusError;
    uint64_t length = QVIOGetLength(stream), at = QVIOTell(stream);
    // Testing the position first keeps the unsigned subtraction from wrapping. At 90 in a stream
    // of 100, a size of 10 passes and 11 fails. A length of 0 counts as unknown and skips the
    // test.
    if (length != 0 && (at > length || size > length - at)) return kQVIOStatusError;
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return kQVIOStatusError;
    QVIOStatus status = QVIOReadExact(block, size, stream);
    if (status != kQVIOStatusOk) {
        QVMemoryDeallocate(block);
        return status;
    }
    r_bytes = static_cast<uint8_t*>(block);
    return kQVIOStatusOk;
}

// An empty block is just its zero size, so bytes may be null when size is 0.
QVIOStatus WriteBlock(QVIOHandle* stream, const uint8_t* bytes, uint32_t size) {
    QV_TRY_IO(QVIOWriteUInt32(size, stream));
    return size != 0 ? QVIOWrite(bytes, 1, size, stream) : kQVIOStatusOk;
}

// A size, then a block of it.
QVIOStatus ReadSizedBlock(QVIOHandle* stream, uint8_t*& r_bytes, uint32_t& r_size) {
    QV_TRY_IO(QVIOReadUInt32(r_size, stream));
    return ReadBlock(stream, r_size, r_bytes);
}

}  // namespace

// Takes ownership of colors, which must come from new[] because FreeRecordColorTable uses
// delete[]. The table held before is freed first, so it must not be passed in again.
void QVImage::TakeRecordColorTable(QVColor* colors, uint32_t count) {
    FreeRecordColorTable();
    m_record_colors = colors;
    m_record_color_count = count;
}

// Only an exact 0, 0, 0 counts as black. An empty table lacks it as well and gives true.
bool QVImage::ColorTableLacksBlack() const {
    for (uint32_t i = 0; i < m_record_color_count; ++i) {
        const QVColor& color = m_record_colors[i];
        if (color.red == 0 && color.green == 0 && color.blue == 0) return false;
    }
    return true;
}

// Clears the pointer and the count together, so it can be called again or with no table held.
void QVImage::FreeRecordColorTable() {
    delete[] m_record_colors;
    m_record_colors = nullptr;
    m_record_color_count = 0;
}

// Must agree byte for byte with what SaveExtendedData writes for the moved colours: count and
// mask, 6 bytes a colour, the names, the pattern count, 4 bytes a pattern. Two colours and one
// pattern make 4 + 12 + 2 + 4 = 22 bytes plus the names. m_moved must be set.
uint32_t QVImage::MeasureMovedAppearance(uint32_t version) const {
    bool unicode = version >= kUnicodeVersion;
    uint32_t length =
        2 + 2 + 6 * uint32_t{m_moved->count} + 2 + 4 * uint32_t{m_moved->pattern_count};
    for (uint32_t i = 0; i < m_moved->count; ++i) {
        QVStringRef name = m_moved->names[i] != nullptr ? m_moved->names[i] : kQVEmptyString;
        length += QVObjectOutputStream::MeasureString(name, unicode);
    }
    return length;
}

// Writes the tag, the common record, then the file name or pixel blocks, the hot spot, the angle
// if flagged and the property sets. Load reads them back in this order, so a change here needs its
// match there. The common record is written with some members swapped for the moment, and these
// are put back before any later return.
QVIOStatus QVImage::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                         uint32_t version, QVStackWriteState& x_state) {
    // Edited pixels are stored first, open or not, so that none is lost; so are the pixels of
    // encoded data no stored kind names (a pasted BMP).
    if (IsEditable()) {
        (void)StoreEditedBitmap();
    } else if (m_rep != nullptr && (flags_ & kQVImageFlagFileName) == 0 &&
               m_rep->GetRecord() == nullptr && GetCompression() == 0) {
        QVImageBitmap* straight = nullptr;
        if (QVImageRepLockBitmap(m_rep, 0, 1, straight)) {
            // The unlock below goes through this reference and not m_rep, so it reaches the
            // representation that was locked even if storing the compressed pixels replaces m_rep.
            QVImageRepRef shown = QVImageRepRetain(m_rep);
            QVImageCompressedBitmap* stored = nullptr;
            if (QVImageBitmapCompress(straight, (flags_ & kQVImageFlagDontDither) == 0, stored))
                (void)SetCompressedBitmap(stored);
            QVImageCompressedBitmapDestroy(stored);
            QVImageRepUnlockBitmap(shown, 0, straight);
            QVImageRepRelease(shown);
        }
    }
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagImage, stream));
    bool file = (flags_ & kQVImageFlagFileName) != 0;
    // Fetched only now, since the storing above may have given the image a record it did not have
    // before.
    const QVImageCompressedBitmap* record = m_rep != nullptr ? m_rep->GetRecord() : nullptr;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool encoded = !file && record == nullptr && m_rep != nullptr && GetCompression() != 0 &&
                   m_rep->GetEncodedBytes(bytes, length);
    // The flag tells Load that a width and height follow the mask. It must be set before the
    // common record is written, and before flags_ is copied below, so it also stays on the image
    // after the save.
    if (record != nullptr && (record->width != rect_.width || record->height != rect_.height))
        flags_ |= kQVImageFlagStoredSize;

    // The legacy colour table takes the place of the object's colours, which move into the
    // extended data.
    MovedAppearance own = {colors_,     color_names_, patterns_,
                           color_mask_, color_count_, pattern_count_};
    // A record forces the swap even when the object has no colours of its own. m_moved then stays
    // null and no colours go to the extended data.
    bool move = own.count != 0 || own.pattern_count != 0 || record != nullptr;
    uint32_t table_count = record != nullptr ? record->color_count : 0;
    QVStringRef* empty_names = nullptr;
    if (move) {
        if (table_count != 0) {
            // The table's colours have no names, but the common record expects a name array beside
            // them. Running out of memory here returns before any member has been swapped.
            empty_names = new (std::nothrow) QVStringRef[table_count];
            if (empty_names == nullptr) return kQVIOStatusError;
            for (uint32_t i = 0; i < table_count; ++i)
                empty_names[i] = kQVEmptyString;
        }
        // The table is only lent to the object and still belongs to the record, so the pointer
        // must be put back after the common record is written.
        colors_ = table_count != 0 ? record->colors : nullptr;
        color_names_ = empty_names;
        color_count_ = uint16_t(table_count);
        color_mask_ = kMaskOfCount[table_count < 7 ? table_count : 7];
        patterns_ = nullptr;
        pattern_count_ = 0;
        // Points at a local, so it has to be null again before this function returns. Until then
        // it is how SaveExtendedData finds the object's real colours.
        if (own.count != 0 || own.pattern_count != 0) m_moved = &own;
    }
    // The flags and ink are changed below for the written record only. These copies restore them.
    uint32_t flags = flags_;
    uint8_t ink = ink_;
    if (file) flags_ &= ~kStoredKindFlags;
    if (version < kExtendedVersion && ink_ == kBlendInk) {
        uint32_t opacity = opacity_;
        // Older versions keep the opacity in the ink byte. Opacity 30 gives 228 - 30 = 198, whose
        // low seven bits are 70, and Load gets 100 - 70 = 30 back.
        ink_ = opacity == 50 ? kOldBlendInk : uint8_t((228 - opacity) | 0x80);
    }
    // An x of -32768 stands for no centre rectangle. Extended data is written if there is a
    // centre, moved colours or a resize quality, or if the caller asks for it.
    bool extended =
        m_center.x != -32768 || m_moved != nullptr || m_resize_quality != 0 || force_extended;
    // The status is held and not returned at once, because the swapped members must be restored on
    // failure too.
    QVIOStatus status = QVObject::Save(stream, part_id, extended, version, x_state);
    flags_ = flags;
    ink_ = ink;
    if (move) {
        colors_ = own.colors;
        color_names_ = own.names;
        patterns_ = own.patterns;
        color_mask_ = own.mask;
        color_count_ = own.count;
        pattern_count_ = own.pattern_count;
        m_moved = nullptr;
        delete[] empty_names;
    }
    QV_TRY_IO(status);

    if (file) {
        QV_TRY_IO(QVIOWriteString(GetFileName(), stream, version >= kUnicodeVersion, 2));
    } else if (record != nullptr || encoded) {
        // Encoded data, and records with no table or more than 8 colours, are one block. Other
        // records are one block per colour: 4 colours make four blocks, 16 make one. Load repeats
        // the test on the count, so the two limits must stay equal.
        bool blob = encoded || record->color_count == 0 || record->color_count > 8;
        if (blob) {
            if ((flags_ & kQVImageFlagRepeatCount) != 0)
                QV_TRY_IO(QVIOWriteInt16(m_repeat_count, stream));
            QV_TRY_IO(encoded ? WriteBlock(stream, bytes, length)
                              : WriteBlock(stream, record->data, record->size));
        } else {
            // Missing planes are written as empty blocks, so the reader still finds as many blocks
            // as there are colours.
            for (uint32_t i = 0; i < record->color_count; ++i)
                QV_TRY_IO(WriteBlock(stream,
                                     record->planes != nullptr ? record->planes[i] : nullptr,
                                     record->planes != nullptr ? record->plane_sizes[i] : 0));
        }
        // The mask block is written even when there is no mask, as an empty one, because Load
        // reads it without asking any flag.
        QV_TRY_IO(record != nullptr ? WriteBlock(stream, record->mask, record->mask_size)
                                    : WriteBlock(stream, nullptr, 0));
        if ((flags_ & kQVImageFlagStoredSize) != 0) {
            // Only legacy data carries its size.
            QV_TRY_IO(QVIOWriteInt16(int16_t(record != nullptr ? record->width : 0), stream));
            QV_TRY_IO(QVIOWriteInt16(int16_t(record != nullptr ? record->height : 0), stream));
        }
    }
    QV_TRY_IO(QVIOWriteInt16(int16_t(m_hot_x), stream));
    QV_TRY_IO(QVIOWriteInt16(int16_t(m_hot_y), stream));
    if ((flags_ & kQVImageFlagAngle) != 0) QV_TRY_IO(QVIOWriteInt16(int16_t(m_angle), stream));
    return SavePropertySets(stream, version);
}

// Writes the resize quality, one tag with the part bits and their total length, then the parts,
// colours before centre. The tag is written even with no parts. The length is worked out
// beforehand and must be exact, since the reader uses it to find the data of the base class.
QVIOStatus QVImage::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                     uint32_t version) {
    bool unicode = version >= kUnicodeVersion;
    QV_TRY_IO(stream.WriteUInt8(m_resize_quality));
    uint32_t parts = 0, length = 0;
    if (m_moved != nullptr) {
        parts |= kPartColors;
        length += MeasureMovedAppearance(version);
    }
    if (m_center.x != -32768) {
        parts |= kPartCenter;
        // Four 16-bit values: x, y, width and height.
        length += 8;
    }
    QV_TRY_IO(stream.WriteTag(parts, length));
    if (m_moved != nullptr) {
        QV_TRY_IO(stream.WriteUInt16(m_moved->count));
        QV_TRY_IO(stream.WriteUInt16(m_moved->mask));
        for (uint32_t i = 0; i < m_moved->count; ++i)
            QV_TRY_IO(stream.WriteColor(m_moved->colors[i]));
        // The names follow after all the colours, not each beside its own. A colour without a name
        // still writes an empty string, which LoadExtendedData turns back into null.
        for (uint32_t i = 0; i < m_moved->count; ++i)
            QV_TRY_IO(stream.WriteString(
                m_moved->names[i] != nullptr ? m_moved->names[i] : kQVEmptyString, unicode));
        QV_TRY_IO(stream.WriteUInt16(m_moved->pattern_count));
        for (uint32_t i = 0; i < m_moved->pattern_count; ++i)
            QV_TRY_IO(stream.WriteUInt32(m_moved->patterns[i].image_id));
    }
    if (m_center.x != -32768) {
        QV_TRY_IO(stream.WriteUInt16(uint16_t(m_center.x)));
        QV_TRY_IO(stream.WriteUInt16(uint16_t(m_center.y)));
        QV_TRY_IO(stream.WriteUInt16(m_center.width));
        QV_TRY_IO(stream.WriteUInt16(m_center.height));
    }
    return QVObject::SaveExtendedData(stream, part_id, version);
}

// Length is what remains of the extended data, and is lowered by what the image reads before the
// rest is handed to QVObject. Data may end after the quality byte, and with none at all the base
// class is called straight away.
QVIOStatus QVImage::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                     uint32_t length) {
    if (length == 0) return QVObject::LoadExtendedData(stream, version, length);
    uint8_t quality;
    QV_TRY_IO(stream.ReadUInt8(quality));
    SetResizeQuality(quality);
    length -= 1;
    if (length == 0) return kQVIOStatusOk;
    uint32_t parts, size, header;
    QV_TRY_IO(stream.ReadTag(parts, size, header));
    // Added in 64 bits so that a huge size cannot wrap and pass. The check also keeps the
    // subtraction in the last line from going below zero.
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    stream.Mark();
    if ((parts & kPartColors) != 0) {
        // The object's own colours, by the bits of their mask as the common record has them.
        bool unicode = version >= kUnicodeVersion;
        uint16_t count, mask;
        QV_TRY_IO(stream.ReadUInt16(count));
        QV_TRY_IO(stream.ReadUInt16(mask));
        // The low byte has a bit for each colour present, so this also limits count to the 8 slots
        // of the array. A mask of 0x05 needs a count of 2, and its colours go to indexes 0 and 2.
        if (count != std::popcount(uint32_t(mask & 0xFF))) return kQVIOStatusError;
        QVColor colors[8];
        for (uint32_t i = 0; i < count; ++i)
            QV_TRY_IO(stream.ReadColor(colors[i]));
        // index walks the mask bits while i moves on only for a set bit, as the stream holds just
        // the colours present.
        for (uint32_t index = 0, i = 0; index < 8; ++index) {
            if ((mask & (1u << index)) == 0) continue;
            QVAutoStringRef name;
            QV_TRY_IO(stream.ReadString(name.Out(), unicode));
            if (!SetColor(index, colors[i++], QVStringIsEmpty(name) ? nullptr : name.Get()))
                return kQVIOStatusError;
        }
        uint16_t patterns;
        QV_TRY_IO(stream.ReadUInt16(patterns));
        // The high byte marks the patterns in the same way: 0x0100 is pattern 0.
        if (patterns != std::popcount(uint32_t(mask >> 8))) return kQVIOStatusError;
        for (uint32_t index = 0; index < 8; ++index) {
            if ((mask & (0x100u << index)) == 0) continue;
            uint32_t image_id;
            QV_TRY_IO(stream.ReadUInt32(image_id));
            if (!SetPatternId(index, image_id)) return kQVIOStatusError;
        }
    }
    if ((parts & kPartCenter) != 0) {
        uint16_t left, top;
        QV_TRY_IO(stream.ReadUInt16(left));
        QV_TRY_IO(stream.ReadUInt16(top));
        QV_TRY_IO(stream.ReadUInt16(m_center.width));
        QV_TRY_IO(stream.ReadUInt16(m_center.height));
        // The values were written as unsigned 16-bit, so the cast brings negative positions back.
        m_center.x = int16_t(left);
        m_center.y = int16_t(top);
    }
    // Moves past anything in the parts that was not read above, so the base class starts at its
    // own data.
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

QVIOStatus QVImage::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    SetResizeQuality(0);
    // Drops any table left from an earlier load, so that the count tested after the common record
    // is read belongs to this record alone.
    FreeRecordColorTable();
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    // Undoes the ink byte written by Save for older versions: 0xC6 has 70 in its low seven bits,
    // which gives opacity 30.
    if (version < kExtendedVersion && (ink_ & 0x80) != 0) {
        opacity_ = uint8_t(100 - (ink_ & 0x7F));
        ink_ = kBlendInk;
    }
    bool unicode = version >= kUnicodeVersion;
    QVIOStatus status = kQVIOStatusOk;
    // With any of these flags the pixels are a single block, whatever the number of colours.
    constexpr uint32_t kBlobFlags =
        kQVImageFlagNoColorTable | 0x20000 | 0x40000 | kQVImageFlagDrawing;
    if ((flags_ & kQVImageFlagFileName) != 0) {
        QVAutoStringRef name;
        status = QVIOReadString(name.Out(), stream, unicode, 2, x_state.translate_from_mac);
        // A file that is not found is no load error; the first open looks again, once the stack
        // has its file.
        if (status == kQVIOStatusOk) m_name_pending = !SetFileName(name);
    } else if (m_record_color_count != 0 || (flags_ & kBlobFlags) != 0) {
        // Stays null if the creation fails. The status then keeps the steps below from touching
        // it.
        QVImageCompressedBitmap* record = nullptr;
        if (!QVImageCompressedBitmapCreate(flags_ & (kQVImageFlagKindMask | kQVImageFlagDrawing),
                                           record))
            status = kQVIOStatusError;
        uint32_t count = m_record_color_count;
        if (status == kQVIOStatusOk && (count > 8 || (flags_ & kBlobFlags) != 0)) {
            // The value kept when the record has no repeat count.
            int16_t repeat = -1;
            if ((flags_ & kQVImageFlagRepeatCount) != 0) status = QVIOReadInt16(repeat, stream);
            m_repeat_count = repeat;
            if (status == kQVIOStatusOk)
                status = ReadSizedBlock(stream, record->data, record->size);
        } else if (status == kQVIOStatusOk) {
            void* planes = nullptr;
            void* sizes = nullptr;
            // If only the second array fails, the first is freed here, as the record does not own
            // it yet.
            if (!QVMemoryNewArrayNoCount(count, sizeof(uint8_t*), planes) ||
                !QVMemoryNewArrayNoCount(count, sizeof(uint32_t), sizes)) {
                QVMemoryDeleteArray(planes);
                status = kQVIOStatusError;
            } else {
                record->planes = static_cast<uint8_t**>(planes);
                record->plane_sizes = static_cast<uint32_t*>(sizes);
                // Zeroed before the reads, so that if one fails midway the planes not reached are
                // null when the record is destroyed.
                std::memset(planes, 0, sizeof(uint8_t*) * count);
                std::memset(sizes, 0, sizeof(uint32_t) * count);
                record->color_count = count;
                for (uint32_t i = 0; i < count && status == kQVIOStatusOk; ++i)
                    status = ReadSizedBlock(stream, record->planes[i], record->plane_sizes[i]);
            }
        }
        if (status == kQVIOStatusOk && record->kind == kQVImageCompressionRunLength && count != 0 &&
            (flags_ & kQVImageFlagNoColorTable) == 0) {
            // Files of 1400 lack black in their tables: one is appended, the count kept.
            if (version == kNoBlackVersion && ColorTableLacksBlack() &&
                (count == 16 || count == 256))
                flags_ |= kQVImageFlagNoBlack;
            void* table = nullptr;
            // One entry more than the count makes room for the black. A table of 16 gets black at
            // index 16 while color_count stays 16.
            if (!QVMemoryAllocate(sizeof(QVColor) * (count + 1), table)) {
                status = kQVIOStatusError;
            } else {
                record->colors = static_cast<QVColor*>(table);
                std::memcpy(table, m_record_colors, sizeof(QVColor) * count);
                record->colors[count] = {0, 0, 0};
                record->color_count = count;
            }
        }
        if (status == kQVIOStatusOk)
            status = ReadSizedBlock(stream, record->mask, record->mask_size);
        if (status == kQVIOStatusOk) {
            // The pixels have the size of the rectangle unless the record states its own.
            record->width = rect_.width;
            record->height = rect_.height;
            if ((flags_ & kQVImageFlagStoredSize) != 0) {
                uint16_t width = 0, height = 0;
                status = QVIOReadUInt16(width, stream);
                if (status == kQVIOStatusOk) status = QVIOReadUInt16(height, stream);
                record->width = width;
                record->height = height;
            }
        }
        if (status == kQVIOStatusOk) {
            // The flags are the image's again once the record is taken.
            uint32_t kept = flags_ & (kQVImageFlagNoBlack | kQVImageFlagStoredSize);
            if (!SetCompressedBitmap(record)) status = kQVIOStatusError;
            flags_ |= kept;
        }
        QVImageCompressedBitmapDestroy(record);
    }
    // The record has its own copy of the colours by now. Freeing comes before the status is
    // returned, so a failed load keeps no table either.
    FreeRecordColorTable();
    QV_TRY_IO(status);
    int16_t x, y;
    QV_TRY_IO(QVIOReadInt16(x, stream));
    QV_TRY_IO(QVIOReadInt16(y, stream));
    m_hot_x = x;
    m_hot_y = y;
    if ((flags_ & kQVImageFlagAngle) != 0) {
        uint16_t angle;
        QV_TRY_IO(QVIOReadUInt16(angle, stream));
        // Brings the angle below a full turn: 725 becomes 5.
        m_angle = uint16_t(angle % 360);
    }
    return LoadPropertySets(stream, version, x_state);
}

void QVImageRegisterRecordClass() {
    // The factory gives null when memory runs out.
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagImage, []() -> QVControl* { return new (std::nothrow) QVImage; }, nullptr, 0});
}
