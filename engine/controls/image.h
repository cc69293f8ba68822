// An image on a card: a control over one image representation (encoded bytes, a drawing,
// legacy run-length data, or the bitmap being edited), whose stored form and pixels scripts
// read and set through its properties.
#pragma once

#include <cstdint>

#include "engine/images/image.h"
#include "engine/images/image_rep.h"
#include "engine/objects/image_base.h"

class QVContext;
class QVDisplay;
struct QVCursor;

// Bits of the object flags the image uses.
enum : uint32_t {
    kQVImageFlagDontDither = 0x4000,
    kQVImageFlagNoColorTable = 0x8000,
    kQVImageFlagFileName = 0x10000,
    kQVImageFlagKindMask = 0x60000,
    kQVImageFlagNoBlack = 0x80000,
    kQVImageFlagRepeatCount = 0x100000,
    kQVImageFlagPalindrome = 0x200000,
    kQVImageFlagDrawing = 0x400000,
    kQVImageFlagStoredSize = 0x800000,
    kQVImageFlagAlwaysBuffer = 0x1000000,
    kQVImageFlagConstantMask = 0x2000000,
    kQVImageFlagAngle = 0x4000000,
    // Cleared together whenever a new representation is taken.
    kQVImageFlagsStorage = 0x8000 | 0x10000 | 0x60000 | 0x80000 | 0x400000,
};

// Run-time state bits of the image (the object's state word, not saved).
enum : uint32_t {
    kQVImageStateMagnify = 0x4000,
    kQVImageStateDraggingArea = 0x10000,
    kQVImageStatePaintSelection = 0x40000,
    kQVImageStateIcon = 0x80000,
    kQVImageStateCropResize = 0x400000,
};

class QVImage : public QVImageBase {
public:
    QVImage();
    // Edited pixels are stored in the copy; any other representation is shared.
    QVImage(const QVImage& source);
    ~QVImage() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    const QVPropertyTable* GetPropertyTable() const override;
    uint32_t Open() override;
    void Close() override;
    void SetVisible(QVExecContext& context, bool value) override;
    // A new size is told to the objects that show the picture.
    void SetRect(const QVRectangle& rectangle) override;
    // The objects that show the image hear of a new ink or blend level.
    void SetInk(QVExecContext& context, uint32_t value) override;
    void SetBlendLevel(QVExecContext& context, uint16_t value) override;
    // "internal" steps the animation and posts itself again with the new frame's duration.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // A point over a fully transparent pixel misses unless the image is selected.
    bool HitTest(const QVRectangle& rectangle) override;
    // Without a border or a focus border shown, the shape of the pixels (not of a drawing).
    [[nodiscard]] bool GetShape(QVObjectShape& r_shape) override;
    void ReleaseShape(QVObjectShape& x_shape) override;
    // With transparency a mask of the premultiplied bitmap, lent until ReleaseShape; else the
    // rectangle, opaque.
    [[nodiscard]] bool GetShapeOfPixels(QVObjectShape& r_shape);
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // The common record's colour table is the legacy data's.
    bool HoldsRecordColorTable() const override { return true; }
    void TakeRecordColorTable(QVColor* colors, uint32_t count) override;
    // No entry of the colour table kept from an old stack file is black (true when it is empty).
    bool ColorTableLacksBlack() const;

    // ---- Representation management ----
    // Retains the new one and releases the old; a nonzero current frame is clamped again.
    void SetRep(QVImageRepRef rep);
    QVImageRepRef GetRep() const { return m_rep; }
    // GIF, JPEG, PNG and drawing bytes stay encoded, legacy run-length data is copied; any
    // other kind fails and the old representation stays.
    [[nodiscard]] bool SetCompressedBitmap(const QVImageCompressedBitmap* record);
    // Straight pixels stored by the paint compression (the bitmap stays the caller's); the
    // angle becomes 0, and asked to take the size an unlocked rectangle takes the picture's.
    [[nodiscard]] bool SetBitmap(const QVImageBitmap* bitmap, bool take_size);
    // Empty text drops the picture; any other shows what the text names (a file, its density
    // variants or a url). The name is kept either way; false when nothing could be shown.
    [[nodiscard]] bool SetFileName(QVStringRef text);
    // The name shown, empty when the image shows no file.
    QVStringRef GetFileName() const;
    [[nodiscard]] bool HasFileRep() const {
        return m_rep != nullptr && m_rep->GetType() == kQVImageRepPath;
    }
    // Encoded bytes (copied), their format told by the representation.
    [[nodiscard]] bool SetEncodedData(const uint8_t* bytes, uint32_t length);
    // Takes the picture of a stream (a NetPBM picture's mask file beside it): its pixels,
    // hot spot and size, and when the image has no name the picture's or the path's last part.
    // Status 2 when the stream holds no picture, the image then unchanged.
    [[nodiscard]] QVIOStatus Import(QVStringRef path, QVIOHandle* stream, QVIOHandle* mask_stream);
    // The stored kind (kQVImageCompression*), 0 for run-length data, edits or nothing.
    uint32_t GetCompression() const;
    // The bytes of a data representation, else empty data.
    [[nodiscard]] bool GetEncodedData(QVDataRef& r_data);
    // Ends editing; the stored encoded bytes or drawing, or the current frame as PNG when
    // nothing encoded is stored; false for anything else.
    [[nodiscard]] bool GetImageData(QVDataRef& r_data) override;
    // The stored bytes: encoded data, a drawing, legacy data's one blob or first plane; empty
    // otherwise.
    [[nodiscard]] bool GetStoredBytes(QVDataRef& r_data);
    uint32_t GetStoredSize();
    [[nodiscard]] bool GetRepGeometry(uint32_t& r_width, uint32_t& r_height);
    // The pixels' size when a crop resize began, else the representation's, else the rectangle's.
    void GetSourceGeometry(uint32_t& r_width, uint32_t& r_height);
    uint32_t GetFrameCount();
    uint32_t GetCurrentFrame() const { return m_frame; }
    // Clamped to the frames there are; 0 for one frame.
    void SetCurrentFrame(uint32_t frame);
    // One step: on to the next frame, or at an end a repetition used up (the last stops the
    // animation there), palindromeFrames turning back.
    void AdvanceFrame();
    int32_t GetRepeatCount() const { return m_repeat_count; }
    int32_t GetRepeatsLeft() const { return m_repeats_left; }
    // A negative count repeats for ever; an open animated image restarts at the next frame.
    void SetRepeatCount(int32_t count);
    // A picture of several frames repeats for ever unless its count is finite, and starts at the
    // next draw.
    void ArmAnimation();
    // What the next draw does when the animation waits to start: posts the first "internal".
    void StartPendingAnimation();
    [[nodiscard]] bool HasContent() const { return m_rep != nullptr; }
    // The representation is in use and must not change.
    [[nodiscard]] bool IsRepLocked() const { return m_rep != nullptr && m_rep->IsLocked(); }
    // Drops the representation and the storage flags.
    void Clear();
    // The rectangle takes the picture's size about its centre.
    void ApplyRepGeometry();

    // An open image closed completely and opened as often again, its pixels opened meanwhile
    // (alwaysBuffer held), optionally without its stored kind and with the location held; its
    // flags and selection are as before afterwards.
    void Reopen(bool clear_storage_kind, bool lock_location);

    // Opened around use of the pixels (nested): the first open fits the rectangle to the
    // picture and, when images are buffered, decodes frame 0 into the cache. False without a
    // representation, counted either way.
    [[nodiscard]] bool OpenRep();
    void CloseRep();
    [[nodiscard]] bool IsRepOpen() const { return m_rep_opens != 0; }

    // ---- Referrers: objects that show this image ----
    // The object first in the list (once), dropping nodes of objects that are gone.
    void AddReferrer(QVObject* object) override;
    // Asks each referrer whether it still shows the image; those that do not, are gone, or
    // hear that the image is going, leave the list.
    void NotifyReferrers(bool going_away);
    [[nodiscard]] bool HasReferrers() const { return m_referrers != nullptr; }

    // ---- Display transform ----
    // Turns the picture by the angle about its centre: the rectangle takes the turned bounds
    // about its centre, or with lockLocation keeps its size and the turned picture is squeezed
    // into it. False, nothing changed, when the turned bounds exceed 65535.
    [[nodiscard]] bool ComputeAngleTransform(uint32_t angle);
    // Maps the pixels onto the rectangle's size, with the flips.
    void ComputeScaleTransform();
    void ComputeFlipTransform();
    // The angle's transform, else the scale's when the sizes differ, else the flips'.
    void UpdateTransform();
    [[nodiscard]] bool HasTransform() const { return m_has_transform; }
    const QVGAffineTransform& GetTransform() const { return m_transform; }
    // What drawing and bitmaps come from: a pure scale at best quality without a centre
    // rectangle uses the pixels resampled to the rectangle (cached while it matches), without a
    // transform; anything else the representation with the display transform. The rep is not
    // retained.
    void GetRepAndTransform(QVImageRepRef& r_rep, bool& r_has_transform,
                            QVGAffineTransform& r_transform);
    uint32_t GetAngle() const { return m_angle; }
    // Normalised into 0..359; false when the turned picture would be too large.
    [[nodiscard]] bool SetAngle(int32_t angle);
    // Bit 0 horizontal, bit 1 vertical.
    uint32_t GetFlips() const { return m_flips; }
    void Flip(bool horizontally);
    // Where the saved pixels of a crop resize are drawn (size saved sw × sh), and the offset into
    // them, for a resize that drags the left or top edge.
    void GetCropDrawRect(uint32_t saved_width, uint32_t saved_height, bool left_edge, bool top_edge,
                         QVRectangle& r_rect, int32_t& r_source_x, int32_t& r_source_y) const;

    // ---- Bitmap access ----
    // The current frame at the size (the rectangle's when 0 × 0), straight or premultiplied:
    // the representation's own bitmap, a graphics image's pixels or one made for the call.
    // One at a time; given back by UnlockBitmap.
    [[nodiscard]] bool LockBitmapAtSize(bool premultiplied, bool update_transform, uint32_t width,
                                        uint32_t height, QVImageBitmap*& r_bitmap);
    [[nodiscard]] bool LockBitmap(bool premultiplied, bool update_transform,
                                  QVImageBitmap*& r_bitmap) {
        return LockBitmapAtSize(premultiplied, update_transform, 0, 0, r_bitmap);
    }
    void UnlockBitmap(QVImageBitmap* bitmap);
    // A bitmap of the caller's of the current frame at the rectangle's size.
    [[nodiscard]] bool CopyBitmap(bool premultiplied, QVImageBitmap*& r_bitmap);

    void SetHotSpot(int32_t x, int32_t y) {
        m_hot_x = x;
        m_hot_y = y;
    }
    int32_t GetHotSpotX() const { return m_hot_x; }
    int32_t GetHotSpotY() const { return m_hot_y; }
    uint32_t GetResizeQuality() const { return m_resize_quality; }
    void SetResizeQuality(uint32_t quality) { m_resize_quality = quality <= 2 ? quality : 0; }
    // Left -32768: unset.
    const QVRectangle& GetCenterRect() const { return m_center; }
    void SetCenterRect(const QVRectangle& centre) { m_center = centre; }

    // ---- Editing ----
    // The representation becomes the editable bitmap, made from the current frame at the
    // rectangle's size (a cleared one without a representation); refused for a file name.
    [[nodiscard]] bool MakeEditable();
    [[nodiscard]] bool IsEditable() const {
        return m_rep != nullptr && m_rep->GetType() == kQVImageRepEditable;
    }
    // An open edited image stores its pixels by the paint compression.
    void EndEditing();
    // The edited pixels compressed and taken as the stored form; false when they could not be.
    [[nodiscard]] bool StoreEditedBitmap();
    // The paint tools edit this image's own bitmap from now on; false when it cannot be made.
    [[nodiscard]] bool StartEditing();
    // The selected area of the edited bitmap (pixels of the image); an image not edited yet
    // keeps it for the bitmap it is edited in, until it takes other pixels.
    void SetSelection(const QVRectangle& area);
    // A floating selection is dropped into the pixels.
    void EndSelection() override;
    [[nodiscard]] bool HasSelection() const;
    // A new premultiplied bitmap of the floating pixels, the selected area, or the whole bitmap
    // without a selection; false when the image is not edited or the selection lies outside it.
    [[nodiscard]] bool CopyCurrentBitmap(QVImageBitmap*& r_bitmap);
    // The selection becomes the whole edited bitmap.
    [[nodiscard]] bool SelectAll();
    // The selection's frame steps with "internal" after the interval, again and again while the
    // selection lasts.
    void MarchSelectionFrame(double interval);
    // The tool becomes the select tool, the one before it remembered for a press outside the
    // selection.
    void ChooseSelectTool();
    // The source's current frame at its displayed size floats in the edited bitmap.
    [[nodiscard]] bool PasteImage(QVImage& source);
    // Turned by whole degrees (1 to 359) through the edited bitmap; bilinear unless the resize
    // quality is normal. Without lockLocation a turned whole picture resizes about its centre.
    [[nodiscard]] bool RotateBitmap(int32_t angle);
    // Mirrored (horizontal) or upside down through the edited bitmap.
    [[nodiscard]] bool FlipBitmap(bool horizontal);
    // To the rectangle (card coordinates, each side at least 1): what lies beyond the pixels is
    // transparent and the image moves to the rectangle's corner.
    [[nodiscard]] bool Crop(const QVRectangle& rectangle);
    // The current frame decoded at the rectangle's size now, so that it waits in the cache.
    void PrepareFrame();
    // An edited image: the selected area (or whole bitmap) encoded as PNG; otherwise the
    // image's encoded data. Onto the clipboard (cleared first); false when it did not get there.
    [[nodiscard]] bool CopySelection();
    // The selected pixels (or every pixel) become transparent; false when the image cannot be
    // edited.
    [[nodiscard]] bool ClearSelection();
    // Copies, then clears only when the copy reached the clipboard.
    [[nodiscard]] bool CutSelection();
    // A change of pixels redraws it.
    [[nodiscard]] bool EditSelection(uint32_t command) override;
    // The first frame of the encoded data floats in the edited bitmap; false when the data
    // holds no picture or the image cannot be edited.
    [[nodiscard]] bool Paste(QVDataRef data) override;

    // ---- What other objects make of it ----
    // Over the representation when there is one, else over a cleared bitmap of the rectangle.
    [[nodiscard]] bool MakePattern(QVPatternRef& r_pattern) override;
    // Frame 0 at scale 1, retained for the caller; false for a drawing or without pixels.
    [[nodiscard]] bool GetFrameZeroImage(QVGImageRef& r_image);
    // Frame 0 and the hot spot become the paint image of "brush" (277), "eraser" (282) or
    // "spray" (295); without a frame the slot keeps no image.
    void SetAsPaintCursor(uint32_t property_id) override;
    uint32_t GetRepKind() const override { return m_rep != nullptr ? m_rep->GetCompression() : 0; }
    // A cursor of the display from the premultiplied bitmap and the hot spot, as the display's
    // cursor settings want it; none without a bitmap.
    QVCursor* CreateCursor(QVDisplay& display);
    QVWindowShape* CreateWindowShape(QVDisplay& display, uint32_t width, uint32_t height) override;
    // The bitmap as the DIB of a drag image for that Windows version.
    [[nodiscard]] bool CopyDragImageDIB(uint32_t windows_version, QVDataRef& r_data);
    void DrawAt(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh, int32_t dx,
                int32_t dy, uint32_t dw, uint32_t dh);
    // The ink and blend level (unless isolated or a sprite), the pixels under the dirty area and
    // the border.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // That part of the current frame (source relative to the image's top-left) at the
    // destination, through the context's image drawing; a file that cannot be shown draws the
    // placeholder.
    void DrawIntoContext(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                         int32_t dx, int32_t dy, uint32_t dw, uint32_t dh);
    // The back colour stippled over white.
    void DrawMissing(QVContext& context, const QVRectangle& destination);
    // The whole picture as an icon, with its own ink and blend level, without border or
    // selection: centred at the point, or placed in the rectangle by an alignment 1 to 12.
    void DrawCentered(QVContext& context, int32_t x, int32_t y, bool icon);
    void DrawAligned(QVContext& context, const QVRectangle& rectangle, uint32_t alignment);

    // ---- Magnify mode: one image of the engine shows an area enlarged in the "Magnify" stack ----
    // Opens the "Magnify" stack over the area centred at the point (image coordinates); nothing
    // when the image's stack finds no such stack.
    void StartMagnify(int32_t x, int32_t y);
    // Optionally closes the "Magnify" stack too.
    void EndMagnify(bool close_stack);
    [[nodiscard]] bool IsMagnified() const { return (state_ & kQVImageStateMagnify) != 0; }
    // Marching ants around the magnified area.
    void DrawMagnifyFrame(QVContext& context);
    // The part of a card rectangle inside the magnified area, redrawn in the magnifier.
    void RedrawMagnified(const QVRectangle& rectangle);
    // The card under the magnified area, each pixel a square of the factor's side; the dirty
    // rectangle is in the magnifier's coordinates.
    void DrawMagnified(QVContext& context, const QVRectangle& dirty);
    // For the paint tools: a card rectangle redrawn, and in magnify mode its part in the
    // magnifier as well.
    void RedrawArea(const QVRectangle& rectangle);
    // "internal2": the ants march, or magnify mode ends when the tool cannot paint.
    void MagnifyTimer();
    // The magnifier's mouse, at points in the magnifier's coordinates.
    bool MagnifyMouseMove(int16_t x, int16_t y);
    bool MagnifyMouseDown(uint16_t button);
    // The dropper in the magnifier: the screen colour under the magnifier's mouse becomes the
    // paint colour, and the image's card hears "colorChanged".
    void PickMagnifiedColor();
    bool MagnifyMouseUp(uint16_t button);
    bool MagnifyDoubleDown(uint16_t button);
    bool MagnifyDoubleUp(uint16_t button);
    // The mouse by tool: browse and the editing tools as a control, the paint tools over the
    // pixels, dragging the magnified area, and Control-clicks toggling magnify mode.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    // A double press or its release finishes a polygon being drawn.
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    // The paint tools over the edited bitmap: a press makes the image the one edited.
    bool PaintMouseMove(int16_t x, int16_t y);
    bool PaintMouseDown(uint16_t button);
    bool PaintMouseUp(uint16_t button);
    void EndPaintAction() override;
    // The edited bitmap as it is now is what undo brings back (select all's step).
    void BeginPaintUndoStep();
    // Paint steps change the bitmap with the one before the last action.
    void Undo(QVUndoRecord* record) override;
    void FreeUndo(QVUndoRecord* record) override;
    // The magnifier shows the selection handles too.
    void Select() override;
    void Deselect() override;
    // A resize that shows more or less of the unscaled pixels, anchored at the edges not
    // dragged; the pixels keep the present size meanwhile.
    void BeginCropResize(bool left_edge, bool top_edge);
    // The pixels cropped to the rectangle the resize gave (when it changed their size).
    void EndCropResize();
    [[nodiscard]] bool IsCropResizing() const { return (state_ & kQVImageStateCropResize) != 0; }

private:
    friend struct QVImagePropertyAccess;
    // The part of the image on its card, in the image's coordinates.
    QVRectangle GetVisibleArea();
    void RedrawMagnifier();
    // The area's frame, widened to whole multiples of 8 columns.
    void RedrawAreaFrame(const QVRectangle& area);
    void DragMagnifiedArea(int16_t x, int16_t y);
    // Drawn as an icon: no border, selection, magnify frame or paint selection (the caller
    // restores the flags and state).
    void HideOverlays();
    // A compiled vector drawing played straight into the context's graphics context, its
    // default paint the back colour.
    void DrawDrawing(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                     int32_t dx, int32_t dy, uint32_t dw, uint32_t dh);
    // The size the pixels had when a crop resize began, and the edges it drags.
    uint32_t m_crop_width = 0;
    uint32_t m_crop_height = 0;
    bool m_crop_left = false;
    bool m_crop_top = false;
    // Where the pixels of a crop resize lie on the card: their rectangle and the offset into them.
    void GetCropPlacement(QVRectangle& r_at, int32_t& r_source_x, int32_t& r_source_y) const {
        GetCropDrawRect(m_crop_width, m_crop_height, m_crop_left, m_crop_top, r_at, r_source_x,
                        r_source_y);
    }
    // The object's own colours and patterns, moved into the extended data while saving.
    struct MovedAppearance {
        QVColor* colors;
        QVStringRef* names;
        QVObjectPattern* patterns;
        uint16_t mask;
        uint16_t count;
        uint16_t pattern_count;
    };
    uint32_t MeasureMovedAppearance(uint32_t version) const;
    void FreeRecordColorTable();
    // Decodes frame 0 once so that its pixels wait in the cache.
    void PrepareRep();
    [[nodiscard]] bool Buffered() const;

    // Shows the file name again when a load found nothing, before the stack had its file.
    void LookUpFileName();

    QVImageRepMutable* Editable() const {
        return IsEditable() ? static_cast<QVImageRepMutable*>(m_rep) : nullptr;
    }

    QVImageRepRef m_rep = nullptr;
    QVStringRef m_file_name = nullptr;
    // A loaded file name found nothing yet; looked up once more when the pixels are wanted.
    bool m_name_pending = false;
    // What is lent out: the representation's own bitmap, a graphics image's pixels, or a bitmap
    // made for the call (neither of the first two set).
    QVImageRepRef m_locked_rep = nullptr;
    QVGImageFrame m_locked_frame = {nullptr, 1, 1};
    // The representation the lent image frame came from (the resampled one or the own).
    QVImageRepRef m_locked_frame_rep = nullptr;
    QVImageBitmap* m_locked_bitmap = nullptr;
    uint32_t m_locked_index = 0;
    uint32_t m_rep_opens = 0;
    int32_t m_hot_x = 1;
    int32_t m_hot_y = 1;
    // The size the display transform gives the pixels: turned by the angle, else their own.
    [[nodiscard]] bool GetDisplaySize(uint32_t& r_width, uint32_t& r_height);
    // The rectangle takes the size about its centre the way a turn moves it.
    void CentreOnSize(uint32_t width, uint32_t height);

    struct Referrer {
        QVObjectHandle* handle;
        Referrer* previous;
        Referrer* next;
    };
    void DropReferrer(Referrer* node);

    // Most recently added first.
    Referrer* m_referrers = nullptr;
    // A selection made before the image was edited.
    bool m_has_pending_selection = false;
    QVRectangle m_pending_selection = {0, 0, 0, 0};
    // Posts "internal" with the current frame's duration; nothing when it cannot be had.
    void PostFrameTimer();
    // This image holds the engine's one selection: another image's is dropped.
    void TakeSelectionFromOthers();
    // After a paste: the image holds the selection, whose frame marches.
    void HoldPastedSelection();

    bool m_has_transform = false;
    // An "internal" message of the animation is pending.
    bool m_timer_posted = false;
    // The next draw starts the animation.
    bool m_start_animation = false;
    bool m_backwards = false;
    QVGAffineTransform m_transform = {1, 0, 0, 1, 0, 0};
    uint8_t m_flips = 0;
    QVImageRepRef m_resampled = nullptr;
    uint16_t m_angle = 0;
    uint32_t m_frame = 0;
    int16_t m_repeat_count = 0;
    int16_t m_repeats_left = 0;
    uint8_t m_resize_quality = 0;
    // Left -32768: unset.
    QVRectangle m_center = {-32768, -32768, 65535, 65535};
    // Read by the common record for the legacy data being loaded.
    QVColor* m_record_colors = nullptr;
    uint32_t m_record_color_count = 0;
    const MovedAppearance* m_moved = nullptr;
};

// An image a paint tool draws with: frame 0 of an image and its hot spot.
struct QVImagePaintImage {
    QVGImageRef image;
    int32_t hot_x;
    int32_t hot_y;
};
// The slot of the brush (tool 2), eraser (7) or spray (25); none for any other tool.
const QVImagePaintImage* QVImageGetPaintImage(uint32_t tool);
// At start-up: brush, eraser and spray from the images 108, 102 and 134 of the open stacks (the
// template image when there is none).
void QVImageLoadPaintImages();
// At engine close: the slots let their images go.
void QVImageReleasePaintImages();

// The graphics library's filter for a resize quality: good medium, best high, else none.
int32_t QVImageFilterForQuality(uint32_t quality);

// Lets stack files hold images.
void QVImageRegisterRecordClass();

// Magnify mode's settings, one set for the engine.
struct QVImageMagnifySettings {
    // The magnified image and the magnifier control of the "Magnify" stack.
    QVObjectHandle* image = nullptr;
    QVObjectHandle* magnifier = nullptr;
    // In the image's coordinates.
    QVRectangle area = {0, 0, 0, 0};
    int16_t drag_x = 0;
    int16_t drag_y = 0;
    uint32_t factor = 8;
    // 0..7, shared with the paint selection's marching ants.
    uint32_t dash_phase = 0;
};
QVImageMagnifySettings& QVImageGetMagnifySettings();
// The image in magnify mode, none when none is.
QVImage* QVImageGetMagnified();
// Set by the magnifier control when it opens and closes.
void QVImageSetMagnifier(QVObject* magnifier);
// Magnify mode ends and the settings return to their defaults.
void QVImageResetMagnify();

// The image the paint tools edit, none when none is.
QVImage* QVImageGetEdited();
