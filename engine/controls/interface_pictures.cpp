// Importing pictures and snapshots as new images, and exporting images and snapshots in the
// picture formats, with palettes and masks.
#include <cstring>
#include <new>

#include "engine/controls/eps.h"
#include "engine/controls/image.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/images/codecs/image_export.h"
#include "engine/images/palette_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/selection.h"
#include "engine/objects/templates.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/colors.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property_ids.h"
#include "engine/script/security.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Codes this code throws itself; lack of memory, disk access and privacy use the shared
// kQVExecError values instead.
enum : uint32_t {
    kErrorExportFile = 189,
    kErrorExportEncode = 190,
    kErrorExportNothing = 191,
    kErrorExportNotImage = 192,
    kErrorImportWindow = 261,
    kErrorImportOpen = 262,
    kErrorImportRead = 263,
    kErrorImportCantModify = 264,
    kErrorExportObject = 635,
    kErrorImportObject = 636,
    kErrorPaletteColors = 705,
    kErrorPaletteCount = 706,
    kErrorNoSnapshot = 903,
};

constexpr uint32_t kPlaceCentred = 3;
// Size of the colour table that ParsePaletteColors allocates, and the upper bound and default for
// an optimised palette.
constexpr uint32_t kMaxPaletteColors = 256;

QVStack* DefaultStack() {
    return QVInterfaceAsStack(QVInterfaceDefaultStack());
}

// No stack at all counts as modifiable here, so a missing default stack has to be caught later, as
// NewImage does when it finds no owner.
bool CantModify(QVStack* stack) {
    return stack != nullptr && (stack->GetFlags() & kQVStackFlagCantModify) != 0;
}

// A whole number of text; false for anything else.
bool ParseWindowId(QVStringRef text, uint32_t& r_id) {
    // Screen requests pass null text and get id 0, which DisplaySnapshot turns into a null window.
    // Text that is present must parse as a number of 0 or more, so "12" gives 12 while "-1" and
    // "abc" fail.
    if (text == nullptr) {
        r_id = 0;
        return true;
    }
    int32_t number = 0;
    if (!QVStringToInt32(text, number) || number < 0) return false;
    r_id = uint32_t(number);
    return true;
}

// A straight bitmap of the screen or of a window, none when the display gives none.
QVImageBitmap* DisplaySnapshot(const QVPictureRequest& request, uint32_t window_id) {
    if (gQVDisplay == nullptr) return nullptr;
    // Without a rectangle the area starts with zero width and height. The size test further down
    // reads the same variable after the call, so a bitmap results only when Snapshot has filled in
    // the real size.
    QVRectangle area =
        request.has_rectangle ? request.rectangle : QVRectangle{-32768, -32768, 0, 0};
    QVWindow* window = window_id != 0 ? gQVDisplay->MakeWindowFromId(window_id) : nullptr;
    uint32_t* raster = gQVDisplay->Snapshot(area, window, request.display,
                                            request.has_size ? request.size : QVPoint{0, 0});
    if (raster == nullptr) return nullptr;
    QVImageBitmap* bitmap = nullptr;
    if (area.width != 0 && area.height != 0 &&
        QVImageBitmapCreate(area.width, area.height, bitmap)) {
        // The pixels are copied as one block of 4 bytes each, so both buffers must hold their rows
        // without padding: 640 by 480 is 1,228,800 bytes. Widening to size_t first keeps the
        // product out of narrower arithmetic.
        std::memcpy(bitmap->data, raster, size_t{area.width} * area.height * 4);
        QVImageBitmapCheckTransparency(bitmap);
    }
    // The raster belongs to this function once Snapshot returns it, so it is freed whether or not
    // a bitmap was made from it. An empty area or a failed creation then returns null.
    delete[] raster;
    return bitmap;
}

// The object drawn into a new straight bitmap, none when it cannot be.
QVImageBitmap* ObjectSnapshot(const QVPictureRequest& request) {
    // Negative sizes are clamped before the conversion, since -5 cast straight to uint32_t would
    // become 4294967291.
    QVSnapshotSize size = {uint32_t(request.size.x > 0 ? request.size.x : 0),
                           uint32_t(request.size.y > 0 ? request.size.y : 0)};
    QVImageBitmap* bitmap =
        request.object->Snapshot(request.has_rectangle ? &request.rectangle : nullptr,
                                 request.has_size ? &size : nullptr, 1, request.effects);
    // The object is drawn with premultiplied alpha, while the callers work with straight bitmaps
    // as DisplaySnapshot returns, so the colours are converted in place.
    if (bitmap != nullptr) QVImageBitmapUnpremultiply(bitmap);
    return bitmap;
}

// The template image serves two ends here: new images are cloned from it, and its flags decide
// dithering when a snapshot is exported.
QVImage* TemplateImage() {
    QVObject* object = QVTemplateGet(kQVTemplateImage);
    return object != nullptr ? static_cast<QVImage*>(QVToImage(object)) : nullptr;
}

// A clone of the template image owned by the container (none: the current card), not placed.
QVImage* NewImage(QVExecContext& context, QVObject* container) {
    QVImage* source = TemplateImage();
    QVStack* stack = DefaultStack();
    QVObject* owner = container;
    if (owner == nullptr && stack != nullptr) owner = stack->GetCurrentCard();
    // No template and no card to hold the image both end in the same error as a stack that can't
    // be modified. Callers get null with the error already thrown and need only return.
    if (source == nullptr || owner == nullptr) {
        context.Throw(kErrorImportCantModify);
        return nullptr;
    }
    // The template is given the owner just for the duration of the clone. It is set back to null
    // before the result is tested, so a failed clone doesn't leave the template attached to a card
    // or group.
    source->SetOwner(owner);
    QVControl* made = source->Clone(owner);
    source->SetOwner(nullptr);
    if (made == nullptr) context.Throw(kQVExecErrorNoMemory);
    return made != nullptr ? static_cast<QVImage*>(made) : nullptr;
}

// Placed centred on its card; its long id into "it".
void PlaceImage(QVExecContext& context, QVImage* image) {
    // The handle is taken before placing because the image may no longer exist once PlaceNew
    // returns. The raw pointer is used again only if the handle is still live.
    QVHeldObjectHandle held(image->GetHandle());
    image->SetId(0);
    image->PlaceNew(kPlaceCentred, false);
    if (held.IsLive()) QVInterfaceFinishNew(context, image, nullptr, true);
}

// The bitmap stays the caller's: it is not destroyed here on success or failure, and
// QVExecImportPicture frees it after the call.
void ImportBitmap(QVExecContext& context, const QVPictureRequest& request, QVImageBitmap* bitmap) {
    QVImage* image = NewImage(context, request.container);
    if (image == nullptr) return;
    if (!image->SetBitmap(bitmap, true)) {
        // The clone has not been placed yet, so deleting it is enough to undo the import.
        delete image;
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    PlaceImage(context, image);
}

void ImportFile(QVExecContext& context, const QVPictureRequest& request) {
    if (!QVSecurityCanAccessDisk()) {
        context.Throw(kQVExecErrorDiskForbidden);
        return;
    }
    if (CantModify(DefaultStack())) {
        context.Throw(kErrorImportCantModify);
        return;
    }
    // Both files are opened before any image is made, so a file that can't be opened leaves no new
    // object behind.
    QVIOHandle* file = request.file != nullptr
                           ? QVIOOpenFile(request.file, kQVOpenModeRead, true, false, 0)
                           : nullptr;
    QVIOHandle* mask = request.mask != nullptr
                           ? QVIOOpenFile(request.mask, kQVOpenModeRead, true, false, 0)
                           : nullptr;
    // A missing mask is an error only when one was asked for. Whichever of the two did open is
    // closed before the error is thrown.
    if (file == nullptr || (request.mask != nullptr && mask == nullptr)) {
        if (file != nullptr) file->Close();
        if (mask != nullptr) mask->Close();
        context.Throw(kErrorImportOpen);
        return;
    }
    QVImage* image = NewImage(context, request.container);
    QVIOStatus read = kQVIOStatusError;
    if (image != nullptr) {
        image->SetFlags(true, kQVImageFlagAlwaysBuffer);
        read = image->Import(request.file, file, mask);
    }
    // The files are closed before either failure is looked at, so this one place covers a missing
    // image, a failed read and success.
    file->Close();
    if (mask != nullptr) mask->Close();
    // NewImage has already thrown its own error, so nothing is added here.
    if (image == nullptr) return;
    if (read != kQVIOStatusOk) {
        delete image;
        context.Throw(kErrorImportRead);
        return;
    }
    PlaceImage(context, image);
}

// ---- Export ---------------------------------------------------------------------------------

// The bitmap to export, lent from an image or made for the call.
struct ExportBitmap {
    QVImageBitmap* bitmap = nullptr;
    QVImage* locked_from = nullptr;
    bool dither = true;

    ~ExportBitmap() {
        if (locked_from != nullptr)
            locked_from->UnlockBitmap(bitmap);
        else
            QVImageBitmapDestroy(bitmap);
    }
};

// The image named, else the first selected object, else the first image of the card.
QVObject* ImageToExport(QVObject* named) {
    if (named != nullptr) return named;
    // GetFirst hands over a reference to the handle, which is released as soon as the object has
    // been read from it. A handle whose object is gone yields null, and the search then falls
    // through to the current card.
    if (QVObjectHandle* first = gQVSelection.GetFirst()) {
        QVObject* object = first->Get();
        first->Release();
        if (object != nullptr) return object;
    }
    QVStack* stack = DefaultStack();
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    return card != nullptr ? card->GetChildByOrdinal(1, kQVObjectKindImage, 0) : nullptr;
}

// Fills r_out from the requested source, or throws and returns false. The result may be a bitmap
// with zero width and height, which the caller has to handle.
bool GatherBitmap(QVExecContext& context, const QVPictureRequest& request, ExportBitmap& r_out) {
    QVImage* templ = TemplateImage();
    // Snapshots take their dither setting from the template image, and dither when there is no
    // template. An existing image replaces this below with its own flag.
    r_out.dither = templ == nullptr || (templ->GetFlags() & kQVImageFlagDontDither) == 0;
    switch (request.source) {
        case kQVPictureSourceScreen:
        case kQVPictureSourceWindow: {
            uint32_t window = 0;
            // A window id that doesn't parse and a snapshot that fails give the same error here,
            // whereas import reports them separately. The || also ensures that no snapshot is
            // tried with a bad id.
            if (!ParseWindowId(request.source == kQVPictureSourceWindow ? request.window : nullptr,
                               window) ||
                (r_out.bitmap = DisplaySnapshot(request, window)) == nullptr) {
                context.Throw(kErrorExportNothing);
                return false;
            }
            return true;
        }
        case kQVPictureSourceObject:
            if ((r_out.bitmap = ObjectSnapshot(request)) == nullptr) {
                context.Throw(kErrorExportObject);
                return false;
            }
            return true;
        default:
            break;
    }
    // An image found for the statement must be open; one it names need not be.
    QVObject* object = ImageToExport(request.object);
    if (object == nullptr || (request.object == nullptr && object->GetOpenCount() == 0)) {
        context.Throw(kErrorExportNothing);
        return false;
    }
    // The kind is checked before the cast because a named or selected object can be anything: with
    // a button selected first, the export stops here and does not go on to look for an image on
    // the card.
    if (object->GetType() != kQVObjectKindImage) {
        context.Throw(kErrorExportNotImage);
        return false;
    }
    auto image = static_cast<QVImage*>(QVToImage(object));
    r_out.dither = (image->GetFlags() & kQVImageFlagDontDither) == 0;
    if (!image->LockBitmap(false, true, r_out.bitmap)) {
        // Nothing to show: an image without pixels exports as an empty one.
        r_out.bitmap = nullptr;
        if (!QVImageBitmapCreate(0, 0, r_out.bitmap)) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        return true;
    }
    // Set last, once the lock is known to have succeeded, so that the destructor unlocks instead
    // of destroying.
    r_out.locked_from = image;
    return true;
}

// One colour a line, empty lines skipped; false without any or with one that is no colour.
bool ParsePaletteColors(QVStringRef text, QVImagePaletteSettings& r_palette) {
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    uint32_t lines = 0;
    auto* colors = static_cast<QVPaletteColor*>(nullptr);
    void* block = nullptr;
    if (length == 0 || !QVMemoryAllocate(sizeof(QVPaletteColor) * kMaxPaletteColors, block))
        return false;
    colors = static_cast<QVPaletteColor*>(block);
    uint32_t start = 0;
    // For "red", an empty line and "blue" the length is 9: start 0 reads up to 3, start 4 finds a
    // newline at once and stores nothing, start 5 reads up to 9, and start 10 ends the loop with
    // two colours. After 256 colours the loop stops, and later lines are neither stored nor
    // checked.
    while (start <= length && lines < kMaxPaletteColors) {
        uint32_t end = length;
        uint32_t found = 0;
        if (QVStringFirstIndexOfChar(text, '\n', start, kQVStringCompareExact, found)) end = found;
        QVAutoStringRef line;
        QVColor color;
        if (end > start) {
            if (!QVStringCopySubstring(text, QVRange{start, end - start}, line.Out()) ||
                !QVDisplayParseColor(line, color)) {
                QVMemoryDeallocate(block);
                return false;
            }
            colors[lines++] = {color.red, color.green, color.blue};
        }
        start = end + 1;
    }
    // Text made up of newlines alone gets here with no colour stored.
    if (lines == 0) {
        QVMemoryDeallocate(block);
        return false;
    }
    r_palette.kind = kQVImagePaletteCustom;
    r_palette.colors = colors;
    r_palette.color_count = lines;
    return true;
}

// Writes the bytes over the file, beside it first so that a failure leaves the old one.
bool WriteFile(QVStringRef path, QVIOHandle* memory) {
    void* bytes = nullptr;
    uint32_t length = 0;
    // Taking the contents uses up the memory stream, so callers must not close it afterwards, even
    // when this returns false. The bytes then belong to this function and are freed after the
    // write.
    if (QVIOTakeMemoryContents32(memory, bytes, length) != kQVIOStatusOk) return false;
    bool written = QVFileReplaceContents(path, bytes, length);
    QVMemoryDeallocate(bytes);
    return written;
}

}  // namespace

// On success the palette holds a table from QVMemoryAllocate, which the caller must free with
// QVMemoryDeallocate.
void QVExecSetExportPalette(QVExecContext& context, QVStringRef colors,
                            QVImagePaletteSettings& r_palette) {
    if (!ParsePaletteColors(colors, r_palette)) context.Throw(kErrorPaletteColors);
}

void QVExecSetOptimizedPalette(QVExecContext& context, const uint32_t* count,
                               QVImagePaletteSettings& r_palette) {
    // A null count means the full 256. A given count must lie in 1 to 256, so 0 and 257 both throw
    // and leave the palette as it was.
    uint32_t colors = count != nullptr ? *count : kMaxPaletteColors;
    if (colors < 1 || colors > kMaxPaletteColors) {
        context.Throw(kErrorPaletteCount);
        return;
    }
    r_palette.kind = kQVImagePaletteOptimal;
    r_palette.optimised_count = colors;
    r_palette.color_count = colors;
}

void QVExecSetStandardPalette(QVImagePaletteSettings& r_palette) {
    r_palette.kind = kQVImagePaletteNone;
    r_palette.color_count = 0;
}

// Files go to ImportFile, which checks disk access; every other source is a snapshot and is
// checked for privacy instead. Snapshots are turned into a bitmap first, so a failed one creates
// no image.
void QVExecImportPicture(QVExecContext& context, const QVPictureRequest& request) {
    if (request.source == kQVPictureSourceFile) return ImportFile(context, request);
    if ((gQVSecureModeMask & kQVSecurityPrivacy) != 0) {
        context.Throw(kQVExecErrorPrivacyForbidden);
        return;
    }
    if (CantModify(DefaultStack())) {
        context.Throw(kErrorImportCantModify);
        return;
    }
    QVImageBitmap* bitmap = nullptr;
    if (request.source == kQVPictureSourceObject) {
        bitmap = ObjectSnapshot(request);
        if (bitmap == nullptr) {
            context.Throw(kErrorImportObject);
            return;
        }
    } else {
        uint32_t window = 0;
        if (!ParseWindowId(request.source == kQVPictureSourceWindow ? request.window : nullptr,
                           window)) {
            context.Throw(kErrorImportWindow);
            return;
        }
        bitmap = DisplaySnapshot(request, window);
        if (bitmap == nullptr) {
            context.Throw(kErrorNoSnapshot);
            return;
        }
    }
    ImportBitmap(context, request, bitmap);
    // ImportBitmap doesn't take the bitmap, so it is freed here whether or not the import
    // succeeded.
    QVImageBitmapDestroy(bitmap);
}

// Works in order: palette, bitmap, metadata, encoding into memory, then delivery to a file or to
// r_data. r_data is set only when the request names no file.
void QVExecExportPicture(QVExecContext& context, const QVPictureRequest& request,
                         QVDataRef& r_data) {
    QVImagePaletteSettings palette = {};
    palette.kind = kQVImagePaletteNone;
    // A palette value of 1 ends the same as any value other than 2 or 3: kind none with no
    // colours.
    if (request.palette == 3)
        QVExecSetExportPalette(context, request.colors, palette);
    else if (request.palette == 2)
        QVExecSetOptimizedPalette(context, request.has_color_count ? &request.color_count : nullptr,
                                  palette);
    else if (request.palette == 1)
        QVExecSetStandardPalette(palette);
    if (context.HasError()) return;
    if (request.file != nullptr && !QVSecurityCanAccessDisk()) {
        context.Throw(kQVExecErrorDiskForbidden);
        return;
    }
    // Holds the bitmap, and any lock on the image, until the function returns, so the pixels stay
    // valid while they are encoded.
    ExportBitmap source;
    QVImageExportMetadata metadata = {0, 0};
    // Metadata is parsed only once there is a bitmap. Both calls take the context so that they can
    // report their own errors, and ready simply skips the rest.
    bool ready = GatherBitmap(context, request, source) &&
                 QVImageExportMetadataParse(context, request.metadata, metadata);
    // Only exports to data take this way out; with a file named, a bitmap without a size still
    // goes to the encoder.
    if (ready && request.file == nullptr &&
        (source.bitmap->width == 0 || source.bitmap->height == 0)) {
        // An image without a size gives empty data.
        if (!QVDataCreateWithBytes(nullptr, 0, r_data)) context.Throw(kQVExecErrorNoMemory);
        ready = false;
    }
    if (ready) {
        // Picture and mask are encoded in memory first, so an encoder failure leaves the files on
        // disk untouched.
        QVIOHandle* stream = QVIOCreateMemoryWriter();
        QVIOHandle* mask = request.mask != nullptr ? QVIOCreateMemoryWriter() : nullptr;
        bool encoded = stream != nullptr && (request.mask == nullptr || mask != nullptr) &&
                       QVImageExport(source.bitmap, request.format, &palette, source.dither,
                                     metadata, stream, mask);
        if (!encoded) {
            context.Throw(kErrorExportEncode);
        } else if (request.file == nullptr) {
            void* bytes = nullptr;
            uint32_t length = 0;
            if (QVIOTakeMemoryContents32(stream, bytes, length) != kQVIOStatusOk ||
                !QVDataCreateWithBytesAndRelease(bytes, length, r_data)) {
                QVMemoryDeallocate(bytes);
                context.Throw(kErrorExportEncode);
            }
            // The contents were taken above, so clearing the pointer keeps the shared cleanup from
            // closing the stream a second time. A mask writer made for a data export is still
            // closed there.
            stream = nullptr;
        } else {
            // Each write takes its stream, whether or not it gets to the disk.
            bool mask_written = mask == nullptr || WriteFile(request.mask, mask);
            // WriteFile must stand before mask_written: the other way round, a failed mask would
            // skip the call and the picture stream would be neither taken nor closed. It also
            // means the picture is still written when the mask fails, though the error is thrown.
            bool written = WriteFile(request.file, stream) && mask_written;
            mask = stream = nullptr;
            if (!written) context.Throw(kErrorExportFile);
        }
        if (stream != nullptr) stream->Close();
        if (mask != nullptr) mask->Close();
    }
    // The kind becomes custom only when ParsePaletteColors has handed over its table, so the other
    // kinds have nothing to free.
    if (palette.kind == kQVImagePaletteCustom) QVMemoryDeallocate(palette.colors);
}

void QVEngineScriptHost::ImportPicture(QVExecContext& context, const QVPictureRequest& request) {
    QVExecImportPicture(context, request);
}

// EPS files go to their own importer and do not pass through QVExecImportPicture.
void QVEngineScriptHost::ImportEPS(QVExecContext& context, QVStringRef path) {
    QVEngineExecImportEPS(context, path);
}

void QVEngineScriptHost::ExportPicture(QVExecContext& context, const QVPictureRequest& request,
                                       QVDataRef& r_data) {
    QVExecExportPicture(context, request, r_data);
}
