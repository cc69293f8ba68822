// GIF files over giflib: decoded with every image drawn on a canvas of the logical screen by the
// previous image's disposal, each frame a copy of the whole canvas; encoded as one image.
#include "engine/images/codecs/gif_codec.h"

#include <gif_lib.h>

#include <cstring>

#include "engine/images/image_codecs.h"
#include "engine/images/paint/palette.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

namespace {

// The read position that giflib carries through its UserData pointer. The bytes are borrowed, and
// at stays at or below length because ReadInput moves it by no more than what is left.
struct MemoryInput {
    const uint8_t* bytes;
    uint32_t length;
    uint32_t at;
};

// giflib's reads: the bytes asked for as far as there are any, 0 at the end.
int ReadInput(GifFileType* file, GifByteType* buffer, int wanted) {
    auto* input = static_cast<MemoryInput*>(file->UserData);
    // A count of 0 or less is answered before the cast to unsigned, which would turn a negative
    // one into a huge request.
    if (wanted <= 0) return 0;
    uint32_t left = input->length - input->at;
    uint32_t count = uint32_t(wanted) < left ? uint32_t(wanted) : left;
    std::memcpy(buffer, input->bytes + input->at, count);
    input->at += count;
    return int(count);
}

struct Rect {
    int32_t left, top;
    uint32_t width, height;
};

// The sums are taken in 64 bits so that a large offset plus a large width cannot wrap round and
// pass. The sign tests come first because the casts would turn a negative edge into a huge value.
// SaveRegion, Clear and both canvas drawing functions rely on this test before they form row
// pointers.
bool Inside(const Rect& rect, const QVImageBitmap* canvas) {
    return rect.left >= 0 && rect.top >= 0 && uint64_t(rect.left) + rect.width <= canvas->width &&
           uint64_t(rect.top) + rect.height <= canvas->height;
}

// The stride is in bytes, so the row is found on a byte pointer and only then taken as 32-bit
// pixels.
uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// The pixels of a region of the canvas, kept for a disposal that restores them.
bool SaveRegion(const QVImageBitmap* canvas, const Rect& rect, QVImageBitmap*& r_saved) {
    // The earlier copy goes first, so r_saved holds either the region asked for or nullptr. A
    // region that is empty or partly outside counts as success with nothing kept, and the disposal
    // then tests for nullptr.
    QVImageBitmapDestroy(r_saved);
    r_saved = nullptr;
    if (!Inside(rect, canvas) || rect.width == 0 || rect.height == 0) return true;
    if (!QVImageBitmapCreate(rect.width, rect.height, r_saved)) return false;
    for (uint32_t y = 0; y < rect.height; ++y)
        std::memcpy(Row(r_saved, y), Row(canvas, uint32_t(rect.top) + y) + rect.left,
                    size_t{rect.width} * 4);
    return true;
}

// Sets the region to 0, which is fully transparent, rather than to the background colour index of
// the file.
void Clear(QVImageBitmap* canvas, const Rect& rect) {
    if (!Inside(rect, canvas)) return;
    for (uint32_t y = 0; y < rect.height; ++y)
        std::memset(Row(canvas, uint32_t(rect.top) + y) + rect.left, 0, size_t{rect.width} * 4);
}

bool CopyCanvas(const QVImageBitmap* canvas, QVImageBitmap*& r_copy) {
    if (!QVImageBitmapCreate(canvas->width, canvas->height, r_copy)) return false;
    // One copy of the whole block, which relies on two bitmaps of the same width and height having
    // the same stride.
    std::memcpy(r_copy->data, canvas->data, size_t{canvas->stride} * canvas->height);
    QVImageBitmapCheckTransparency(r_copy);
    return true;
}

// Fills one frame for each image in file order, since each canvas builds on the one before. On
// failure the frames already made stay in the array for the caller to free, and the later entries
// keep the zeros the caller put there.
bool ComposeFrames(GifFileType* file, QVImageFrame* frames) {
    QVImageBitmap* canvas = nullptr;
    if (file->SWidth <= 0 || file->SHeight <= 0) return false;  // an empty screen shows nothing
    if (!QVImageBitmapCreate(uint32_t(file->SWidth), uint32_t(file->SHeight), canvas)) return false;
    QVImageBitmap* saved = nullptr;
    // Disposal belongs to the image before, so it is carried to the next round and applied just
    // before the next image is drawn. The frame copied in between still shows the image that is to
    // be disposed of.
    int last_disposal = 0;
    Rect last_rect = {0, 0, 0, 0};
    bool overlay = false;
    bool made = true;
    for (int i = 0; made && i < file->ImageCount; ++i) {
        // The overlay flag is set by "do not dispose" and cleared by an unspecified disposal. The
        // background and previous cases change the canvas but leave the flag as the earlier images
        // set it.
        switch (last_disposal) {
            case DISPOSE_DO_NOT:
                overlay = true;
                break;
            case DISPOSE_BACKGROUND:
                Clear(canvas, last_rect);
                break;
            case DISPOSE_PREVIOUS:
                // Nothing is kept when the region was empty or outside the canvas, and then there
                // is nothing to put back.
                if (saved != nullptr)
                    QVImageBitmapCopyIn(canvas, saved, last_rect.left, last_rect.top);
                break;
            default:
                overlay = false;
        }
        const SavedImage& image = file->SavedImages[i];
        const GifImageDesc& description = image.ImageDesc;
        // The casts bring giflib's ints to 16 bits, the offsets as signed: a Left of 65535 becomes
        // -1, Inside refuses the rectangle and the image draws nothing.
        Rect rect = {int16_t(description.Left), int16_t(description.Top),
                     uint16_t(description.Width), uint16_t(description.Height)};
        // An image's own colour map wins over the global one. With neither, the pointer is null
        // and the image is drawn with a colour count of 0.
        const ColorMapObject* colours =
            description.ColorMap != nullptr ? description.ColorMap : file->SColorMap;
        // These defaults stand for an image without a graphic control extension, because the call
        // below then leaves the block untouched.
        GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(file, i, &control);
        // The region under an image that restores it, unless the canvas there was just put
        // back to the copy already kept.
        if (control.DisposalMode == DISPOSE_PREVIOUS &&
            !(last_disposal == DISPOSE_PREVIOUS &&
              std::memcmp(&rect, &last_rect, sizeof rect) == 0))
            made = SaveRegion(canvas, rect, saved);
        // The raster holds width × height indexes only when giflib read the whole image.
        // giflib's colours are packed red, green, blue bytes.
        static_assert(sizeof(GifColorType) == 3);
        if (image.RasterBits != nullptr)
            QVImageBitmapDrawGIFFrame(
                canvas, image.RasterBits, rect.left, rect.top, rect.width, rect.height,
                colours != nullptr ? reinterpret_cast<const uint8_t*>(colours->Colors) : nullptr,
                colours != nullptr ? uint32_t(colours->ColorCount) : 0, control.TransparentColor,
                overlay);
        QVImageBitmap* copy = nullptr;
        // A failed SaveRegion also ends here: no copy is made, made stays false and the loop
        // stops.
        if (made && CopyCanvas(canvas, copy)) {
            uint32_t delay = control.DelayTime > 0 ? uint32_t(control.DelayTime) : 0;
            // GIF delays are in hundredths of a second and the frame takes milliseconds, so a
            // delay of 7 becomes 70.
            frames[i] = {copy, delay * 10, 1, 1};
        } else {
            made = false;
        }
        last_disposal = control.DisposalMode;
        last_rect = rect;
    }
    QVImageBitmapDestroy(saved);
    QVImageBitmapDestroy(canvas);
    return made;
}

// What giflib will allocate while reading: every image's declared raster, one byte a pixel, walked
// from the blocks before giflib reads them, since it allocates each image at the size its
// descriptor declares. False for data whose rasters, with the frames made from the canvas, would
// pass the decode limit; blocks cut short are left to giflib to refuse.
bool DeclaredSizesFit(const uint8_t* bytes, uint32_t length) {
    // The signature takes 6 bytes and the screen descriptor 7. Shorter data declares no image to
    // count.
    if (length < 13) return true;
    // The canvas at four bytes a pixel. A screen of 100 × 50 gives 20000, and each image of that
    // size then adds 5000 for its raster and 20000 for its frame.
    uint64_t screen = uint64_t(bytes[6] | bytes[7] << 8) * uint64_t(bytes[8] | bytes[9] << 8) * 4;
    uint64_t total = screen;
    uint64_t at = 13;
    // Bit 7 says that a colour table follows, and the low three bits give its size: 7 gives 3 <<
    // 8, or 768 bytes for 256 colours.
    if (bytes[10] & 0x80) at += 3u << ((bytes[10] & 7) + 1);
    // Steps over length-prefixed blocks up to and past the zero length that ends them. The
    // position may land beyond the data, which the loop conditions take as the end, and 64 bits
    // keep it from wrapping.
    auto skip_sub_blocks = [&] {
        while (at < length && bytes[at] != 0)
            at += uint64_t(bytes[at]) + 1;
        ++at;
    };
    while (at < length) {
        uint8_t introducer = bytes[at++];
        if (introducer == 0x21) {
            // The label byte after an extension introducer; its sub-blocks follow whatever the
            // label is.
            ++at;
            skip_sub_blocks();
        } else if (introducer == 0x2C) {
            // The nine bytes are position, size and flags, all of which must be present before any
            // is read.
            if (at + 9 > length) return true;
            uint64_t width = bytes[at + 4] | bytes[at + 5] << 8;
            uint64_t height = bytes[at + 6] | bytes[at + 7] << 8;
            uint8_t flags = bytes[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            // The byte before the raster data that gives the LZW code size.
            ++at;
            skip_sub_blocks();
            // The raster, and the frame that copies the canvas.
            total += width * height + screen;
            // Tested after each image, so the sum stays far below the 64-bit range however many
            // images the data declares.
            if (total > kQVImageDecodeByteLimit) return false;
        } else {
            // The trailer, or a byte that starts no known block, ends the walk with what has been
            // counted so far.
            break;
        }
    }
    return total <= kQVImageDecodeByteLimit;
}

}  // namespace

extern "C" {

void QVImageBitmapCopyIn(QVImageBitmap* canvas, const QVImageBitmap* region, int32_t left,
                         int32_t top) {
    // The size comes from the region itself, so only the position can put the rectangle outside
    // the canvas.
    Rect rect = {left, top, region->width, region->height};
    if (!Inside(rect, canvas)) return;
    for (uint32_t y = 0; y < region->height; ++y)
        std::memcpy(Row(canvas, uint32_t(top) + y) + left, Row(region, y),
                    size_t{region->width} * 4);
}

void QVImageBitmapDrawGIFFrame(QVImageBitmap* canvas, const uint8_t* raster, int32_t left,
                               int32_t top, uint32_t width, uint32_t height, const uint8_t* colours,
                               uint32_t colour_count, int32_t transparent, bool overlay) {
    Rect rect = {left, top, width, height};
    if (!Inside(rect, canvas)) return;
    // Without colours each index counts as beyond the table, so the pointer is not read.
    if (colours == nullptr) colour_count = 0;
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = Row(canvas, uint32_t(top) + y) + left;
        // The raster has no padding between rows, unlike the canvas with its stride.
        const uint8_t* indexes = raster + size_t{y} * width;
        for (uint32_t x = 0; x < width; ++x) {
            // Held as signed so that it compares with giflib's "no transparent colour" value of
            // -1, which no index from 0 to 255 equals.
            int32_t index = indexes[x];
            if (overlay && index == transparent) continue;
            if (index == transparent || uint32_t(index) >= colour_count) {
                row[x] = 0;
                continue;
            }
            const uint8_t* colour = colours + size_t(index) * 3;
            // Opaque, with red above green above blue: the bytes 12, 34, 56 in hex give
            // 0xFF123456.
            row[x] = 0xFF000000u | uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
        }
    }
}

bool QVImageGIFReadScreen(const uint8_t* bytes, uint32_t length, uint32_t& r_width,
                          uint32_t& r_height) {
    MemoryInput input = {bytes, length, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&input, ReadInput, &error);
    if (file == nullptr) return false;
    r_width = uint32_t(file->SWidth);
    r_height = uint32_t(file->SHeight);
    DGifCloseFile(file, &error);
    return true;
}

bool QVImageDecodeGIF(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                      uint32_t& r_count) {
    if (!DeclaredSizesFit(bytes, length)) return false;
    // The file keeps a pointer to this local, so the file has to be closed before the function
    // returns.
    MemoryInput input = {bytes, length, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&input, ReadInput, &error);
    if (file == nullptr) return false;
    // The limit is tested again with the screen size and image count that giflib itself arrived
    // at, before any frame is allocated.
    bool decoded = DGifSlurp(file) == GIF_OK && file->ImageCount > 0 &&
                   uint64_t(uint32_t(file->SWidth)) * uint32_t(file->SHeight) * 4 *
                           uint32_t(file->ImageCount) <=
                       kQVImageDecodeByteLimit;
    void* block = nullptr;
    decoded =
        decoded && QVMemoryNewArrayNoCount(uint32_t(file->ImageCount), sizeof(QVImageFrame), block);
    auto* frames = static_cast<QVImageFrame*>(block);
    uint32_t count = decoded ? uint32_t(file->ImageCount) : 0;
    if (decoded) {
        // Zeroed so that after a failure halfway QVImageFramesFree finds empty entries, not
        // garbage, in the part ComposeFrames did not reach.
        std::memset(frames, 0, size_t{count} * sizeof(QVImageFrame));
        decoded = ComposeFrames(file, frames);
        if (!decoded) QVImageFramesFree(frames, count);
    }
    // The rasters and colour maps belong to the file, so it stays open until the frames, which
    // hold copies, are made.
    DGifCloseFile(file, &error);
    if (!decoded) return false;
    // The outputs are set only here, so a failed decode leaves the caller's values alone. The
    // caller then owns the array and its bitmaps.
    r_frames = frames;
    r_count = count;
    return true;
}

}  // extern "C"

namespace {

struct Output {
    QVIOHandle* stream;
    uint32_t total;
};

// giflib's writes: the count written, 0 when the stream refuses them.
int WriteOutput(GifFileType* file, const GifByteType* bytes, int count) {
    auto* output = static_cast<Output*>(file->UserData);
    // The total is tested before writing, so a write that would carry the 32-bit count past its
    // range is refused with no bytes sent.
    if (count < 0 || uint32_t(count) > UINT32_MAX - output->total ||
        !output->stream->Write(bytes, uint32_t(count)))
        return 0;
    output->total += uint32_t(count);
    return count;
}

bool PutImage(GifFileType* gif, const QVImageIndexedBitmap* indexed, ColorMapObject* map,
              uint32_t bits) {
    bool transparent = QVImageIndexedBitmapHasTransparentIndex(indexed);
    // The version is chosen before the screen descriptor, because giflib writes the signature
    // along with it. The control extension used for transparency needs the 89a form.
    EGifSetGifVersion(gif, transparent);
    if (EGifPutScreenDesc(gif, int(indexed->width), int(indexed->height), int(bits), 0, map) !=
        GIF_OK)
        return false;
    if (transparent) {
        // Disposal 0, no user input, delay 0, the transparent index.
        GifByteType control[4] = {0x01, 0, 0, GifByteType(indexed->transparent_index)};
        // A graphic control extension applies to the image that follows, so it goes ahead of the
        // image descriptor.
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
    }
    if (EGifPutImageDesc(gif, 0, 0, int(indexed->width), int(indexed->height), false, nullptr) !=
        GIF_OK)
        return false;
    // Rows go one at a time because the stride may be wider than the image. giflib needs exactly
    // width × height indexes to finish the raster.
    for (uint32_t y = 0; y < indexed->height; ++y)
        if (EGifPutLine(gif, indexed->data + size_t{y} * indexed->stride, int(indexed->width)) !=
            GIF_OK)
            return false;
    return true;
}

}  // namespace

extern "C" {

bool QVImageIndexedBitmapExportGIF(const QVImageIndexedBitmap* indexed, QVIOHandle* stream,
                                   uint32_t& r_count) {
    // GIF stores width and height in 16 bits.
    if (indexed == nullptr || indexed->width > 65535 || indexed->height > 65535) return false;
    uint32_t count = indexed->palette_count > 256 ? 256 : indexed->palette_count;
    // The smallest power of two that holds the palette, as the format requires: 5 entries give 3
    // bits and a map of 8, while 0 or 1 entries still give a map of 2.
    uint32_t bits = 1;
    while ((1u << bits) < count)
        ++bits;
    GifColorType colours[256];
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        if (i >= count)
            colours[i] = {0, 0, 0};
        else if (i == indexed->transparent_index)
            colours[i] = {255, 255, 255};
        else
            colours[i] = {GifByteType(indexed->palette[i].red >> 8),
                          GifByteType(indexed->palette[i].green >> 8),
                          GifByteType(indexed->palette[i].blue >> 8)};
    }
    // giflib copies the colours into the map, and copies the map again for the screen descriptor,
    // so this one is freed here whether or not the writing worked.
    ColorMapObject* map = GifMakeMapObject(int(1u << bits), colours);
    if (map == nullptr) return false;
    Output output = {stream, 0};
    int error = 0;
    GifFileType* gif = EGifOpen(&output, WriteOutput, &error);
    bool written = gif != nullptr && PutImage(gif, indexed, map, bits);
    // Closing writes the trailer and frees the file whatever happened before.
    if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK) written = false;
    GifFreeMapObject(map);
    // Bytes sent before a failure stay in the stream; only the count is withheld.
    if (!written) return false;
    r_count = output.total;
    return true;
}

bool QVImageBitmapExportGIF(const QVImageBitmap* bitmap, bool dither, QVIOHandle* stream,
                            uint32_t& r_count) {
    QVImageIndexedBitmap* indexed = nullptr;
    if (bitmap == nullptr || !QVImageBitmapToIndexedForExport(bitmap, dither, indexed))
        return false;
    // The indexed bitmap is a temporary owned here, so the result is held until it has been
    // destroyed.
    bool written = QVImageIndexedBitmapExportGIF(indexed, stream, r_count);
    QVImageIndexedBitmapDestroy(indexed);
    return written;
}

}  // extern "C"
