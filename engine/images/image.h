// The image object as the platform and graphics layers meet it: an id, the current bitmap, the
// encoded data it was made from and a hot spot.
#pragma once

#include <cstdint>

#include "engine/images/pattern.h"

#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "engine/platform/geometry.h"
#include "foundation/value.h"
#include "graphics/context.h"

class QVDisplay;
struct QVCursor;

// A window's shape made from an image: with partial alpha a mask of alpha bytes, one a pixel in
// rows of the stride; otherwise a platform region of the display that made it. Whoever holds
// it frees it (`QVWindowShapeDestroy`).
struct QVWindowShape {
    uint32_t width = 0;
    uint32_t height = 0;
    // kQVWindowShapeIsRegion: a region and no mask.
    uint32_t flags = 0;
    // The width raised to a multiple of 4.
    uint32_t stride = 0;
    uint8_t* mask = nullptr;
    void* region = nullptr;
    // The display the region belongs to, which frees it.
    QVDisplay* display = nullptr;
};

constexpr uint32_t kQVWindowShapeIsRegion = 1;

extern "C" {

// Frees the mask and the region; none does nothing.
void QVWindowShapeDestroy(QVWindowShape* shape);
// The bitmap's premultiplied pixels as PNG data; false when it cannot be encoded.
[[nodiscard]] bool QVImageBitmapEncodePNGData(const QVImageBitmap* bitmap, QVDataRef& r_data);
// The same for pixels that are premultiplied or straight as the caller says.
[[nodiscard]] bool QVImageBitmapEncodePNG(const QVImageBitmap* bitmap, bool premultiplied,
                                          QVDataRef& r_data);

}  // extern "C"

// Windows versions as major × 65536 + minor × 256.
constexpr uint32_t kQVWindowsVersionXP = 0x50100;

class QVImage {
public:
    QVImage(uint32_t id) : m_id(id) {}
    ~QVImage();
    QVImage(const QVImage&) = delete;
    QVImage& operator=(const QVImage&) = delete;

    uint32_t GetId() const { return m_id; }
    // Takes the encoded data (one reference) and decodes its first frame.
    [[nodiscard]] bool SetData(QVDataRef data);
    // Takes the bitmap; the encoded data no longer describes it.
    void SetBitmap(QVImageBitmap* bitmap);
    void SetHotSpot(int32_t x, int32_t y) {
        m_hot_x = x;
        m_hot_y = y;
    }
    int32_t GetHotSpotX() const { return m_hot_x; }
    int32_t GetHotSpotY() const { return m_hot_y; }

    // The stored form: GIF, PNG, JPEG or drawing bytes, or a legacy run-length record
    // (taken); the image shows it from now on. False when no representation can be made.
    [[nodiscard]] bool SetCompressedBitmap(QVImageCompressedBitmap* record);
    // Straight pixels stored by the paint compression (the bitmap stays the caller's).
    [[nodiscard]] bool StoreBitmap(const QVImageBitmap* bitmap);
    // The stored kind (kQVImageCompression*), 0 for run-length data, edits or nothing.
    uint32_t GetCompression() const;
    // The stored bytes: encoded data, a drawing, legacy data's one blob or first plane; empty
    // otherwise.
    [[nodiscard]] bool GetStoredBytes(QVDataRef& r_data) const;
    uint32_t GetStoredSize() const;
    // The pixel size of what it shows; false with nothing.
    [[nodiscard]] bool GetPixelSize(uint32_t& r_width, uint32_t& r_height);
    uint32_t GetFrameCount();
    uint32_t GetCurrentFrame() const { return m_frame; }
    // Clamped to the frames there are.
    void SetCurrentFrame(uint32_t frame);
    // A new straight bitmap of the current frame; false with nothing to show.
    [[nodiscard]] bool CopyBitmap(QVImageBitmap*& r_bitmap);
    // The representation is in use and must not change.
    [[nodiscard]] bool IsRepLocked() const { return m_rep != nullptr && m_rep->IsLocked(); }
    [[nodiscard]] bool HasContent() const { return m_rep != nullptr || m_bitmap != nullptr; }
    // Drops what it shows.
    void Clear();

    // Opened around use of the bitmap.
    [[nodiscard]] bool OpenRep();
    void CloseRep();
    // The current frame's bitmap at the displayed size, and its release.
    [[nodiscard]] bool LockBitmap(bool update, QVImageBitmap*& r_bitmap);
    void UnlockBitmap(QVImageBitmap* bitmap);
    // The stored encoded bytes, or the bitmap encoded as PNG.
    [[nodiscard]] bool GetImageData(QVDataRef& r_data);
    // The fill pattern of an image of the size: over the representation when there is one,
    // else over a cleared bitmap; resize quality 1 filters with 2, 2 with 3, others 0.
    [[nodiscard]] bool MakePattern(uint32_t width, uint32_t height, uint32_t resize_quality,
                                   QVPatternRef& r_pattern);
    // Editing works on a bitmap of the image's own, made from what it shows; false when the
    // image shows nothing.
    [[nodiscard]] bool MakeEditable();
    [[nodiscard]] bool IsEditable() const { return m_editable; }
    // The selected area of the edited bitmap (pixels of the image); none selects the whole.
    void SetSelection(const QVRectangle& area);
    void EndSelection() { m_has_selection = false; }
    [[nodiscard]] bool HasSelection() const { return m_has_selection; }
    // A new bitmap of the selected area, or of the whole bitmap without a selection; false
    // when the image is not edited or the selection lies outside it.
    [[nodiscard]] bool CopyCurrentBitmap(QVImageBitmap*& r_bitmap);
    // An edited image: the selected area (or whole bitmap) encoded as PNG; otherwise the
    // image's encoded data. Onto the clipboard (cleared first); false when it could not be put
    // there.
    [[nodiscard]] bool CopySelection();
    // The selected pixels (or every pixel) become transparent; false when the image cannot be
    // edited.
    [[nodiscard]] bool ClearSelection();
    // Copies, then clears only when the copy reached the clipboard.
    [[nodiscard]] bool CutSelection();
    // A cursor of the display made from the bitmap at its displayed size and the hot spot, as
    // the display's cursor settings want it (scaled down to the size limit, the hot spot with
    // it); none without a bitmap.
    QVCursor* CreateCursor(QVDisplay& display);
    // The shape of a window from the bitmap scaled to the size: a mask with partial alpha, a
    // region of the display with only whole transparency, none for an opaque bitmap, a size of
    // 0 or when the mask or region cannot be made.
    QVWindowShape* CreateWindowShape(QVDisplay& display, uint32_t width, uint32_t height);
    // The bitmap as the DIB of a drag image for that Windows version.
    [[nodiscard]] bool CopyDragImageDIB(uint32_t windows_version, QVDataRef& r_data);
    void DrawAt(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh, int32_t dx,
                int32_t dy, uint32_t dw, uint32_t dh);

private:
    uint32_t m_id;
    QVImageBitmap* m_bitmap = nullptr;
    QVDataRef m_data = nullptr;
    QVImageRepRef m_rep = nullptr;
    uint32_t m_opened = 0;
    int32_t m_hot_x = 0;
    int32_t m_hot_y = 0;
    QVImageCompressedBitmap* m_record = nullptr;
    uint32_t m_frame = 0;
    bool m_editable = false;
    bool m_has_selection = false;
    QVRectangle m_selection = {0, 0, 0, 0};
};

struct QVTileCacheSoftwareCompositorContext {
    uint32_t* solid_row;  // one pixel per tile column, made on the first solid fill of a frame
};

extern "C" {

// The software compositor's destroy callback: frees the solid-colour row and the record.
void QVTileCacheSoftwareCompositorDestroy(void* context);

}  // extern "C"
