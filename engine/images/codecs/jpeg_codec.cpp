// JPEG files over libjpeg: decoded to RGB or CMYK pixels, the colours of an embedded ICC profile
// through the display where it can transform them, and the EXIF orientation applied; encoded as
// baseline RGB.
#include "engine/images/codecs/jpeg_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/exec/engine_settings.h"
#include "engine/images/image_codecs.h"
#include "engine/platform/color_space.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

namespace {

// The TIFF tag number of the orientation entry in an EXIF directory, 0x0112 in hexadecimal.
constexpr uint16_t kOrientationTag = 274;

// The stride counts bytes, so the row's address is worked out on a byte pointer before the cast
// back to pixels. The result is writable even through a const bitmap, and y is not checked against
// the height.
uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// The standard part must stay the first member: the library knows only its address, and ErrorExit
// casts that address back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf recovery;
};

// The library requires that its error handler never returns. The jump lands at the latest setjmp
// on this manager and runs no destructors on the way, so whatever needs freeing has to hang off
// the state object that the caller of the setjmp function owns.
[[noreturn]] void ErrorExit(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<ErrorManager*>(decoder->err)->recovery, 1);
}

// Warnings (such as a short file given its end marker) are not shown.
void Quiet(j_common_ptr) {}

constexpr uint32_t kStreamBufferSize = 4096;

// The library reads the stream through a buffer of its own.
struct StreamSource {
    // First member for the same reason as in ErrorManager: the callbacks get decoder->src and cast
    // it to StreamSource.
    jpeg_source_mgr manager;
    QVIOHandle* stream;
    JOCTET buffer[kStreamBufferSize];
};

// An empty buffer makes the library call FillSource for its first byte.
void InitSource(j_decompress_ptr decoder) {
    decoder->src->bytes_in_buffer = 0;
}

// A stream with no bytes left fails the decode: the library is never handed an empty buffer.
boolean FillSource(j_decompress_ptr decoder) {
    auto* source = reinterpret_cast<StreamSource*>(decoder->src);
    uint32_t read = 0;
    // A short read is accepted and its real size passed on; only a failed read or zero bytes ends
    // the decode. ERREXIT does not return.
    if (!source->stream->Read(source->buffer, kStreamBufferSize, read) || read == 0)
        ERREXIT(decoder, JERR_FILE_READ);
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = read;
    return TRUE;
}

// Skips within the buffer where it can and moves the stream for the rest. With 100 bytes buffered,
// a skip of 5000 empties the buffer and seeks 4900 bytes forward. A count of zero or less is
// ignored.
void SkipSource(j_decompress_ptr decoder, long count) {
    auto* source = reinterpret_cast<StreamSource*>(decoder->src);
    if (count <= 0) return;
    size_t skip = size_t(count);
    if (skip <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += skip;
        source->manager.bytes_in_buffer -= skip;
        return;
    }
    int64_t rest = int64_t(skip - source->manager.bytes_in_buffer);
    // With nothing left in the buffer the next read goes through FillSource, which also resets
    // next_input_byte, so the old pointer is not used again.
    source->manager.bytes_in_buffer = 0;
    if (QVIOSeekRelative(rest, source->stream) != kQVIOStatusOk) ERREXIT(decoder, JERR_FILE_READ);
}

// Nothing is given back: bytes read ahead into the buffer stay consumed, so the stream may end up
// past the end of the picture.
void TermSource(j_decompress_ptr) {}

// The writing counterpart of StreamSource, with the manager first for the same cast. The total
// adds up the bytes of every flush and becomes the count that the export reports.
struct StreamDestination {
    jpeg_destination_mgr manager;
    QVIOHandle* stream;
    uint32_t total;
    JOCTET buffer[kStreamBufferSize];
};

void InitDestination(j_compress_ptr encoder) {
    auto* destination = reinterpret_cast<StreamDestination*>(encoder->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kStreamBufferSize;
}

// Writes the first count bytes of the buffer. The total is tested before the addition so that it
// cannot wrap past 32 bits; that case and a failed write both jump back to Encode.
void Flush(j_compress_ptr encoder, uint32_t count) {
    auto* destination = reinterpret_cast<StreamDestination*>(encoder->dest);
    if (count == 0) return;
    if (count > UINT32_MAX - destination->total ||
        !destination->stream->Write(destination->buffer, count))
        ERREXIT(encoder, JERR_FILE_WRITE);
    destination->total += count;
}

// The library calls this when the buffer is full, so the whole buffer is written without looking
// at free_in_buffer, and the pointers are then set back to its start.
boolean EmptyDestination(j_compress_ptr encoder) {
    Flush(encoder, kStreamBufferSize);
    InitDestination(encoder);
    return TRUE;
}

// Writes the part of the buffer in use: with 4000 of the 4096 bytes free, 96 are written. It runs
// from within jpeg_finish_compress.
void TermDestination(j_compress_ptr encoder) {
    Flush(encoder, uint32_t(kStreamBufferSize - encoder->dest->free_in_buffer));
}

// The bytes 01 12 read as 0x0112 when big and as 0x1201 otherwise. The caller makes sure that two
// bytes are there.
uint16_t Read16(const uint8_t* at, bool big) {
    return big ? uint16_t(at[0] << 8 | at[1]) : uint16_t(at[1] << 8 | at[0]);
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t Read32(const uint8_t* at, bool big) {
    return big ? uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3]
               : uint32_t{at[3]} << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0];
}

// Swaps pixels in place from both ends towards the middle; the middle column of an odd width
// stays. Doing it twice restores the picture, which the undo steps in
// QVImageBitmapApplyExifOrientation rely on.
void FlipHorizontally(QVImageBitmap* bitmap) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width / 2; ++x) {
            uint32_t pixel = row[x];
            row[x] = row[bitmap->width - 1 - x];
            row[bitmap->width - 1 - x] = pixel;
        }
    }
}

// Swaps whole rows in place, and is its own inverse too.
void FlipVertically(QVImageBitmap* bitmap) {
    for (uint32_t y = 0; y < bitmap->height / 2; ++y) {
        uint32_t* top = Row(bitmap, y);
        uint32_t* bottom = Row(bitmap, bitmap->height - 1 - y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t pixel = top[x];
            top[x] = bottom[x];
            bottom[x] = pixel;
        }
    }
}

// Moves the pixel at (x, y) to (y, x) in a new buffer. A 3 by 2 picture becomes 2 by 3, and its
// pixel at x 2, y 1 goes to index 2 * 2 + 1 = 5, the last. The buffer is replaced, so the bitmap
// must own its data. On false the bitmap is unchanged.
bool Transpose(QVImageBitmap* bitmap) {
    if (!bitmap->owns_data) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t{bitmap->width} * 4 * bitmap->height, block)) return false;
    auto* pixels = static_cast<uint32_t*>(block);
    uint32_t width = bitmap->height, height = bitmap->width;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            pixels[size_t{x} * width + y] = row[x];
    }
    // The old pixels go only after all are copied. The new rows are packed, so the stride is set
    // anew from the new width.
    QVMemoryDeallocate(bitmap->data);
    bitmap->data = pixels;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width * 4;
    return true;
}

// The colours of the file's profile as the display shows them; false when it cannot.
bool TransformColours(const uint8_t* profile, uint32_t length, QVImageBitmap* bitmap) {
    // Without a current display there is no transform, and LoadFrames falls back to the
    // untransformed colours.
    QVDisplay* display = QVDisplay::GetCurrent();
    if (display == nullptr) return false;
    QVColorSpaceInfo space = {};
    space.kind = kQVColorSpaceEmbeddedProfile;
    space.profile = profile;
    space.profile_size = length;
    QVColorTransform* transform = display->CreateColorTransform(&space);
    if (transform == nullptr) return false;
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
    bool applied = display->TransformImageColors(transform, &raster);
    display->DestroyColorTransform(transform);
    return applied;
}

}  // namespace

// The decoder's state kept out of the frame that setjmp returns to.
struct QVJPEGDecoding {
    // The decoder keeps pointers to errors and source, which lie in this same object, so the
    // object must stay at one address from ReadHeader until it is destroyed.
    jpeg_decompress_struct decoder;
    ErrorManager errors;
    // Owned here until LoadFrames hands it over in a frame; a failure at any earlier step leaves
    // it to the destructor.
    QVImageBitmap* bitmap = nullptr;
    uint8_t* row = nullptr;
    // The joined ICC profile, a copy owned here; null when the file has none that is complete.
    uint8_t* profile = nullptr;
    uint32_t profile_length = 0;
    // 0 when no orientation was found; otherwise the number as the file gives it, not checked for
    // range.
    uint16_t orientation = 0;
    bool cmyk = false;
    // Dots per inch, or 0 when the file gives no unit.
    double density = 0;
    StreamSource source;

    // Destroying a decoder never created does nothing.
    QVJPEGDecoding() { std::memset(&decoder, 0, sizeof decoder); }
    ~QVJPEGDecoding() {
        jpeg_destroy_decompress(&decoder);
        QVImageBitmapDestroy(bitmap);
        QVMemoryDeallocate(row);
        QVMemoryDeallocate(profile);
    }
};

namespace {

// Only the first APP1 marker is asked for an orientation, whatever it holds. APP2 markers are
// gathered up to the array's 256 and sorted out by QVJPEGJoinICCProfile. The gathered entries
// point into the library's saved markers, which live as long as the decoder.
void ReadMarkers(QVJPEGDecoding& state) {
    QVJPEGMarker chunks[256];
    uint32_t count = 0;
    bool first_app1 = true;
    for (jpeg_saved_marker_ptr marker = state.decoder.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && first_app1) {
            first_app1 = false;
            if (!QVJPEGExifOrientation(marker->data, marker->data_length, state.orientation))
                state.orientation = 0;
        } else if (marker->marker == JPEG_APP0 + 2 && count < 256) {
            chunks[count++] = {marker->data, marker->data_length};
        }
    }
    // A broken or missing profile is no error: the picture is decoded without one.
    if (!QVJPEGJoinICCProfile(chunks, count, state.profile, state.profile_length)) {
        state.profile = nullptr;
        state.profile_length = 0;
    }
}

// Kept out of the function that sets the recovery point, where the compiler keeps values in
// memory across every call.
[[gnu::noinline]] void ConvertRow(const uint8_t* in, uint32_t* pixels, uint32_t width, bool cmyk,
                                  uint32_t flip) {
    // Cyan goes in the lowest byte and black in the highest, the order that CMYKToRGB unpacks. The
    // bytes 10 20 30 40 in hexadecimal give 0x40302010, and with all bits of flip set the inverse,
    // 0xBFCFDFEF.
    if (cmyk) {
        for (uint32_t x = 0; x < width; ++x, in += 4)
            pixels[x] =
                (uint32_t{in[3]} << 24 | uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0]) ^
                flip;
    } else {
        // Opaque pixels with red above green above blue: the bytes 10 20 30 in hexadecimal give
        // 0xFF102030.
        for (uint32_t x = 0; x < width; ++x, in += 3)
            pixels[x] = 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    }
}

// The header, the markers and the output size: everything here may jump back on an error, with
// no object that needs destroying in between.
bool ReadHeader(QVJPEGDecoding& state, QVIOHandle* stream) {
    jpeg_decompress_struct& decoder = state.decoder;
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // an error.
    decoder.err = jpeg_std_error(&state.errors.standard);
    state.errors.standard.error_exit = ErrorExit;
    state.errors.standard.output_message = Quiet;
    // Set before the first call that may fail. This recovery point is good only while this
    // function runs, which is why ReadPixels sets its own.
    if (setjmp(state.errors.recovery) != 0) return false;
    // Creation clears the struct apart from the error manager and sets up its memory manager, so
    // the memory limit, the source and the markers to save can only be set after it.
    jpeg_create_decompress(&decoder);
    decoder.mem->max_memory_to_use = long(kQVImageDecodeByteLimit);
    state.source.manager = {
        nullptr, 0, InitSource, FillSource, SkipSource, jpeg_resync_to_restart, TermSource};
    state.source.stream = stream;
    decoder.src = &state.source.manager;
    // Markers are kept only if asked for before the header is read. The limit of 0xFFFF takes in a
    // marker of the greatest length whole.
    jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decoder, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) return false;
    // Dots per inch as they are; per centimetre converted.
    if (decoder.density_unit != 0) {
        // Only the horizontal density is used. 118 dots per centimetre give 299.72, which rounds
        // to 300 per inch. Unit 0 means a mere aspect ratio and leaves the density at 0.
        state.density = decoder.X_density;
        if (decoder.density_unit != 1) state.density = std::floor(decoder.X_density * 2.54 + 0.5);
    }
    // The library turns YCCK into CMYK but not into RGB, so both kinds come out as CMYK and are
    // converted in LoadFrames.
    state.cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = state.cmyk ? JCS_CMYK : JCS_RGB;
    ReadMarkers(state);
    // Gives the output width and height without starting the decompression, so that LoadHeader can
    // report them.
    jpeg_calc_output_dimensions(&decoder);
    return true;
}

// The rows into a new bitmap.
bool ReadPixels(QVJPEGDecoding& state) {
    // The bitmap and the row are stored in the state as soon as they exist, so that a jump out of
    // a library call leaves them to its destructor.
    jpeg_decompress_struct& decoder = state.decoder;
    if (setjmp(state.errors.recovery) != 0) return false;
    if (!jpeg_start_decompress(&decoder)) return false;
    uint32_t width = decoder.output_width, height = decoder.output_height;
    uint32_t components = uint32_t(decoder.output_components);
    // ConvertRow steps through the row by 4 or 3 bytes a pixel, so the library's output has to
    // match.
    if (components != (state.cmyk ? 4u : 3u)) return false;
    // Multiplied in 64 bits: 65500 by 65500 pixels take 17161000000 bytes, which would wrap in 32.
    if (uint64_t{width} * height * 4 > kQVImageDecodeByteLimit) return false;
    if (!QVImageBitmapCreate(width, height, state.bitmap)) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t{width} * components, block)) return false;
    state.row = static_cast<uint8_t*>(block);
    // Adobe's CMYK is stored inverted.
    uint32_t flip = state.cmyk && decoder.saw_Adobe_marker ? 0xFFFFFFFF : 0;
    uint8_t* row = state.row;
    QVImageBitmap* bitmap = state.bitmap;
    bool cmyk = state.cmyk;
    while (decoder.output_scanline < height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
        uint32_t y = decoder.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&decoder, rows, 1) != 1) return false;
        ConvertRow(row, Row(bitmap, y), width, cmyk, flip);
    }
    jpeg_finish_decompress(&decoder);
    return true;
}

// Plain arithmetic for when no profile was applied. The black byte is turned into the light it
// leaves, which scales each colour. For c 0, m 128, yellow 255 and a black of 51, k is 204 and the
// pixel is red 204, green 101, blue 0. All pixels become opaque.
void CMYKToRGB(QVImageBitmap* bitmap) {
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            uint32_t pixel = row[x];
            uint32_t c = pixel & 0xFF, m = (pixel >> 8) & 0xFF, yellow = (pixel >> 16) & 0xFF;
            uint32_t k = 255 - (pixel >> 24);
            row[x] = 0xFF000000u | ((255 - c) * k / 255) << 16 | ((255 - m) * k / 255) << 8 |
                     (255 - yellow) * k / 255;
        }
    }
}

}  // namespace

extern "C" {

// Looks through the first directory of the TIFF data that follows the 6-byte prefix. At least 14
// bytes are needed: the prefix and the 8-byte TIFF header. On false r_orientation is left alone.
bool QVJPEGExifOrientation(const uint8_t* marker, uint32_t length, uint16_t& r_orientation) {
    if (marker == nullptr || length <= 13 || std::memcmp(marker, "Exif\0\0", 6) != 0) return false;
    const uint8_t* tiff = marker + 6;
    uint32_t size = length - 6;
    bool big;
    if (std::memcmp(tiff, "II", 2) == 0)
        big = false;
    else if (std::memcmp(tiff, "MM", 2) == 0)
        big = true;
    else
        return false;
    if (Read16(tiff + 2, big) != 42) return false;
    uint32_t directory = Read32(tiff + 4, big);
    // Offsets count from the TIFF header. The first test keeps the subtraction in the second from
    // wrapping.
    if (directory > size || size - directory < 2) return false;
    uint32_t entries = Read16(tiff + directory, big);
    // All entries of 12 bytes must fit after the 2-byte count, so the loop needs no further check.
    // With size 40 and directory 8, (40 - 8 - 2) / 12 allows 2 entries.
    if ((size - directory - 2) / 12 < entries) return false;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = tiff + directory + 2 + 12 * i;
        if (Read16(entry, big) != kOrientationTag) continue;
        // An entry's value begins at its byte 8, and a 16-bit value fills the first two bytes
        // there in either byte order.
        r_orientation = Read16(entry + 8, big);
        return true;
    }
    return false;
}

// Puts the chunks together by their sequence numbers, whatever order they come in. Each has the
// 12-byte prefix, its number counted from 1, the count of chunks, and data from byte 14. Chunks of
// 114 and 64 bytes make a profile of 100 + 50 = 150. The caller frees the result; on false neither
// output is written.
bool QVJPEGJoinICCProfile(const QVJPEGMarker* markers, uint32_t count, uint8_t*& r_profile,
                          uint32_t& r_length) {
    static const uint8_t kPrefix[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    const QVJPEGMarker* chunks[256] = {};
    uint32_t total_chunks = 0, found = 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const QVJPEGMarker& marker = markers[i];
        // Other users of APP2 are skipped. The length test keeps bytes 12 and 13 readable and the
        // later length - 14 from wrapping.
        if (marker.data == nullptr || marker.length <= 13 ||
            std::memcmp(marker.data, kPrefix, sizeof kPrefix) != 0)
            continue;
        uint32_t sequence = marker.data[12], chunk_count = marker.data[13];
        if (found == 0) total_chunks = chunk_count;
        // All chunks must agree on the count, and none may lie outside it or come twice. The count
        // is a byte, so the index stays within the 256 slots.
        if (chunk_count != total_chunks || sequence == 0 || sequence > chunk_count ||
            chunks[sequence - 1] != nullptr)
            return false;
        chunks[sequence - 1] = &marker;
        found += 1;
        total += marker.length - 14;
    }
    // As duplicates are refused, found equal to total_chunks means that each slot up to the count
    // is filled, and the copy below meets no null.
    if (found == 0 || found != total_chunks || total == 0 || total > UINT32_MAX) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(total), block)) return false;
    auto* profile = static_cast<uint8_t*>(block);
    size_t at = 0;
    for (uint32_t i = 0; i < total_chunks; ++i) {
        std::memcpy(profile + at, chunks[i]->data + 14, chunks[i]->length - 14);
        at += chunks[i]->length - 14;
    }
    r_profile = profile;
    r_length = uint32_t(total);
    return true;
}

// Builds each orientation from flips and a transpose. The flips come first because they work in
// place and can be undone: if Transpose fails, the picture is put back as it was. Values 5 to 8
// swap width and height.
bool QVImageBitmapApplyExifOrientation(uint32_t orientation, QVImageBitmap* bitmap) {
    if (bitmap == nullptr) return false;
    switch (orientation) {
        case 2:
            FlipHorizontally(bitmap);
            return true;
        case 3:
            FlipHorizontally(bitmap);
            FlipVertically(bitmap);
            return true;
        case 4:
            FlipVertically(bitmap);
            return true;
        case 5:
            return Transpose(bitmap);
        // The flip and the transpose take (x, y) to (height - 1 - y, x), so the top left pixel
        // ends at the top right.
        case 6:
            // A quarter turn clockwise.
            FlipVertically(bitmap);
            if (Transpose(bitmap)) return true;
            // Transpose changed nothing, so flipping again restores the original.
            FlipVertically(bitmap);
            return false;
        case 7:
            FlipHorizontally(bitmap);
            FlipVertically(bitmap);
            // After the half turn made by the two flips, this mirrors the picture across its other
            // diagonal.
            if (Transpose(bitmap)) return true;
            FlipVertically(bitmap);
            FlipHorizontally(bitmap);
            return false;
        case 8:
            // A quarter turn anticlockwise.
            FlipHorizontally(bitmap);
            if (Transpose(bitmap)) return true;
            FlipHorizontally(bitmap);
            return false;
        // Orientation 1 and numbers out of range leave the pixels as they are and count as
        // success.
        default:
            return true;
    }
}

bool QVImageDecodeJPEG(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                       uint32_t& r_count) {
    QVImageMetadata metadata = {0, 0};
    return QVImageDecodeJPEGWithMetadata(bytes, length, r_frames, r_count, metadata);
}

bool QVImageDecodeJPEGWithMetadata(const uint8_t* bytes, uint32_t length, QVImageFrame*& r_frames,
                                   uint32_t& r_count, QVImageMetadata& r_metadata) {
    if (bytes == nullptr || length == 0) return false;
    QVMemoryIOHandle stream(bytes, length);
    QVJPEGImageLoader loader(&stream);
    QVImageMetadata metadata = {0, 0};
    // Taking the frames makes them the caller's, so they outlive the loader and the stream, which
    // both end with this function. The metadata is passed on only once both steps have succeeded.
    if (!loader.GetMetadata(metadata) || !loader.TakeFrames(r_frames, r_count)) return false;
    r_metadata = metadata;
    return true;
}

}  // extern "C"

// The state was built by placement new in a block from QVMemoryNew, so its destructor is called by
// hand before the block is returned. There is none if the header was never asked for.
QVJPEGImageLoader::~QVJPEGImageLoader() {
    if (m_decoding == nullptr) return;
    m_decoding->~QVJPEGDecoding();
    QVMemoryDelete(m_decoding);
}

bool QVJPEGImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                   int32_t& r_hot_y, QVStringRef&, uint32_t& r_frame_count,
                                   QVImageMetadata& r_metadata) {
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVJPEGDecoding), block)) return false;
    // Kept in the member before anything is read, so that the loader's destructor frees it after a
    // failure. LoadFrames goes on with the same decoder where the header ended.
    m_decoding = new (block) QVJPEGDecoding();
    if (!ReadHeader(*m_decoding, GetStream())) return false;
    const jpeg_decompress_struct& decoder = m_decoding->decoder;
    // These orientations include a transpose, so the sides are swapped here to agree with the
    // frame made later: a 400 by 300 file with orientation 6 is reported as 300 by 400.
    bool turned = m_decoding->orientation >= 5 && m_decoding->orientation <= 8;
    r_width = turned ? decoder.output_height : decoder.output_width;
    r_height = turned ? decoder.output_width : decoder.output_height;
    r_hot_x = 0;
    r_hot_y = 0;
    r_frame_count = 1;
    if (m_decoding->density > 0) r_metadata = {kQVImageMetadataHasDensity, m_decoding->density};
    return true;
}

// Needs the state that LoadHeader made. The colours are settled before the orientation is applied,
// and the bitmap stays in the state until nothing can fail any more.
bool QVJPEGImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    QVJPEGDecoding& state = *m_decoding;
    if (!ReadPixels(state)) return false;
    QVImageBitmap* bitmap = state.bitmap;
    if (state.profile == nullptr ||
        !TransformColours(state.profile, state.profile_length, bitmap)) {
        // With no profile, or none the display can apply, RGB pixels stay as decoded, while CMYK
        // still has to become RGB.
        if (state.cmyk) CMYKToRGB(bitmap);
    } else if (state.cmyk) {
        // A transform of CMYK data gives RGB pixels; their alpha byte is not the transform's.
        QVImageBitmapSetAlpha(bitmap, 255);
    }
    if (state.orientation != 0 && !QVImageBitmapApplyExifOrientation(state.orientation, bitmap))
        return false;
    void* block = nullptr;
    if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) return false;
    auto* frames = static_cast<QVImageFrame*>(block);
    bitmap->has_transparency = false;
    bitmap->has_alpha = false;
    frames[0] = {bitmap, 0, 1, 1};
    // The frame owns the bitmap now; left here, it would be destroyed a second time with the
    // state.
    state.bitmap = nullptr;
    r_frames = frames;
    r_count = 1;
    return true;
}

namespace {

// As with decoding, the encoder points to the error manager and the destination beside it, so the
// object must not move while in use.
struct Encoding {
    jpeg_compress_struct encoder;
    ErrorManager errors;
    StreamDestination destination;
    uint8_t* row = nullptr;

    Encoding() { std::memset(&encoder, 0, sizeof encoder); }
    ~Encoding() {
        jpeg_destroy_compress(&encoder);
        QVMemoryDeallocate(row);
    }
};

// Runs apart from the function that owns the state, so a jump back to the setjmp here skips no
// destructor. The alpha of the pixels is not written.
bool Encode(Encoding& state, const QVImageBitmap* bitmap, const QVImageMetadata* metadata,
            QVIOHandle* stream) {
    jpeg_compress_struct& encoder = state.encoder;
    encoder.err = jpeg_std_error(&state.errors.standard);
    state.errors.standard.error_exit = ErrorExit;
    if (setjmp(state.errors.recovery) != 0) return false;
    jpeg_create_compress(&encoder);
    state.destination.manager = {nullptr, 0, InitDestination, EmptyDestination, TermDestination};
    state.destination.stream = stream;
    state.destination.total = 0;
    encoder.dest = &state.destination.manager;
    encoder.image_width = bitmap->width;
    encoder.image_height = bitmap->height;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // Needs the input colour space set before it, and resets the quality and density, so both are
    // set after it.
    jpeg_set_defaults(&encoder);
    // A setting above 100 counts as 100. TRUE keeps the quantisation values within 8 bits, as
    // baseline JPEG needs.
    jpeg_set_quality(&encoder, gQVJpegQuality > 100 ? 100 : int(gQVJpegQuality), TRUE);
    if (metadata != nullptr && (metadata->flags & kQVImageMetadataHasDensity) != 0) {
        // Truncated to 16 bits; the double is bounded first, since a cast beyond the target's
        // range is undefined.
        double bounded = metadata->density > 0 ? std::min(metadata->density, 4294967295.0) : 0;
        auto density = uint16_t(uint32_t(bounded));
        // Zero, as from a density below 1, leaves the library's default in place.
        if (density != 0) {
            encoder.density_unit = 1;  // dots per inch
            encoder.X_density = density;
            encoder.Y_density = density;
        }
    }
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t{bitmap->width} * 3 + 1, block)) return false;
    state.row = static_cast<uint8_t*>(block);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        const uint32_t* pixels = Row(bitmap, encoder.next_scanline);
        uint8_t* out = state.row;
        for (uint32_t x = 0; x < bitmap->width; ++x, out += 3) {
            // Red, green and blue in the order JCS_RGB expects; the casts cut off the higher
            // bytes.
            out[0] = uint8_t(pixels[x] >> 16);
            out[1] = uint8_t(pixels[x] >> 8);
            out[2] = uint8_t(pixels[x]);
        }
        JSAMPROW rows[1] = {state.row};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    // Flushes the last partial buffer through TermDestination, so the total is complete only after
    // this call.
    jpeg_finish_compress(&encoder);
    return true;
}

}  // namespace

extern "C" {

// Refuses empty pictures and sides beyond the library's limit. r_count is written on success only;
// after a failure part of the file may already be in the stream.
bool QVImageBitmapExportJPEG(const QVImageBitmap* bitmap, const QVImageMetadata* metadata,
                             QVIOHandle* stream, uint32_t& r_count) {
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0 ||
        bitmap->width > JPEG_MAX_DIMENSION || bitmap->height > JPEG_MAX_DIMENSION)
        return false;
    Encoding state;
    if (!Encode(state, bitmap, metadata, stream)) return false;
    r_count = state.destination.total;
    return true;
}

}  // extern "C"
