// Image representations: where an image's pixels come from (encoded bytes or a file decoded on
// demand, a compiled vector drawing, raw pixels in one of four byte orders, another
// representation resampled), handing out straight bitmaps and graphics images of a frame. The
// decoded frames kept as graphics images are held to one byte budget by a most-recently-used
// list with a purge cursor.
#pragma once

#include <cstdint>

#include "engine/images/codecs/image_loader.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/paint/paint_tools.h"
#include "foundation/value.h"
#include "graphics/context.h"

// A frame locked for drawing at a scale.
struct QVGImageFrame {
    QVGImageRef image;
    float x_scale;
    float y_scale;
};

// Kinds of representation (GetType).
enum : uint32_t {
    kQVImageRepEditable = 1,
    kQVImageRepPath = 2,
    kQVImageRepBytes = 3,
    kQVImageRepDrawing = 4,
    kQVImageRepLegacy = 5,
    kQVImageRepPixels = 6,
    kQVImageRepResampled = 8,
};

class QVImageRep {
public:
    QVImageRep() = default;
    virtual ~QVImageRep();
    QVImageRep(const QVImageRep&) = delete;
    QVImageRep& operator=(const QVImageRep&) = delete;
    QVImageRep* Retain();
    void Release();

    virtual uint32_t GetType() = 0;
    // The stored kind of the encoded form (kQVImageCompression*), 0 without one.
    virtual uint32_t GetCompression() { return 0; }
    // 0 when the header cannot be read.
    virtual uint32_t GetFrameCount() { return 1; }
    [[nodiscard]] virtual bool GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds);
    // A straight bitmap, valid until its unlock.
    [[nodiscard]] virtual bool LockBitmap(uint32_t frame, float density, QVImageBitmap*& r_bitmap);
    virtual void UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap);
    // The frame's image, retained for the caller.
    [[nodiscard]] virtual bool LockImageFrame(uint32_t frame, float density,
                                              QVGImageFrame& r_frame);
    virtual void UnlockImageFrame(uint32_t frame, QVGImageFrame& x_frame);
    // The size in logical pixels; false when it cannot tell.
    [[nodiscard]] virtual bool GetGeometry(uint32_t& r_width, uint32_t& r_height) = 0;
    [[nodiscard]] virtual bool GetMetadata(QVImageMetadata& r_metadata);
    [[nodiscard]] virtual bool IsLocked() { return false; }
    // The encoded bytes it was made over (data and drawings); false for other kinds.
    [[nodiscard]] virtual bool GetEncodedBytes(const uint8_t*& r_bytes, uint32_t& r_length);
    // The stored record of legacy run-length data, none for other kinds.
    virtual const QVImageCompressedBitmap* GetRecord() { return nullptr; }

    // Draws the source rectangle of the frame into the destination at the density of the
    // context's device transform.
    [[nodiscard]] bool Render(QVGContextRef context, uint32_t frame, QVGRectangle source,
                              QVGRectangle destination, QVGImageFilter filter, QVGPaintRef paint);

protected:
    QVImageMetadata m_metadata = {0, 0};

private:
    uint32_t m_references = 1;
};
typedef QVImageRep* QVImageRepRef;

// A representation on the cache list: made at its head, unlinked when it goes.
class QVPurgeableImageRep : public QVImageRep {
public:
    QVPurgeableImageRep();
    ~QVPurgeableImageRep() override;
    // The key the list finds it by, or none.
    virtual QVStringRef GetSearchKey() { return nullptr; }
    // The bytes its cached images take.
    virtual uint64_t GetFrameByteCount() = 0;
    // Frees the cached images, unless they must stay.
    virtual void ReleaseFrames() = 0;
    // Moves it to the head of the list.
    void Touch();
    // The neighbour towards less recently used entries.
    QVPurgeableImageRep* GetOlder() const { return m_older; }

private:
    friend struct QVImageRepCache;
    QVPurgeableImageRep* m_older = nullptr;
    QVPurgeableImageRep* m_newer = nullptr;
};

// Header and frames loaded on demand; frames kept as straight bitmaps while they are lent
// out, as graphics images (counted against the cache) otherwise.
class QVFramedImageRep : public QVPurgeableImageRep {
public:
    ~QVFramedImageRep() override;
    uint32_t GetFrameCount() override;
    [[nodiscard]] bool GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) override;
    [[nodiscard]] bool LockBitmap(uint32_t frame, float density, QVImageBitmap*& r_bitmap) override;
    void UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap) override;
    [[nodiscard]] bool LockImageFrame(uint32_t frame, float density,
                                      QVGImageFrame& r_frame) override;
    void UnlockImageFrame(uint32_t frame, QVGImageFrame& x_frame) override;
    [[nodiscard]] bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override;
    [[nodiscard]] bool GetMetadata(QVImageMetadata& r_metadata) override;
    uint64_t GetFrameByteCount() override;
    void ReleaseFrames() override;

protected:
    [[nodiscard]] virtual bool LoadHeader(uint32_t& r_width, uint32_t& r_height,
                                          uint32_t& r_frame_count) = 0;
    // New frames, and whether their pixels are premultiplied.
    [[nodiscard]] virtual bool LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count,
                                          bool& r_premultiplied) = 0;

private:
    [[nodiscard]] bool EnsureHeader();
    [[nodiscard]] bool EnsureFrames();
    [[nodiscard]] bool EnsureImageFrames();
    [[nodiscard]] bool EnsureBitmapFrames();
    [[nodiscard]] bool ConvertFramesToImages(QVImageFrame* frames, uint32_t count,
                                             bool premultiplied);
    void FreeBitmapFrames();

    bool m_header_loaded = false;
    bool m_durations_known = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t* m_durations = nullptr;
    // Non-zero while converting its own frames: a purge it starts spares it.
    uint32_t m_purge_locks = 0;
    // Bitmaps and images lent out: a purge started by another spares it too.
    uint32_t m_bitmap_locks = 0;
    uint32_t m_image_locks = 0;
    QVImageFrame* m_bitmap_frames = nullptr;
    QVGImageFrame* m_image_frames = nullptr;
    uint32_t m_frame_count = 0;
    bool m_premultiplied = false;
};

// The engine's list of representations and its byte budget.
struct QVImageRepCache {
    QVPurgeableImageRep* head = nullptr;    // most recently used
    QVPurgeableImageRep* cursor = nullptr;  // everything older has been purged
    uint64_t total = 0;
    uint32_t limit = 268435456;

    void Push(QVPurgeableImageRep* rep);
    void Unlink(QVPurgeableImageRep* rep);
    // The frames from the cursor towards the head, stopping at the limit when asked.
    void Purge(bool to_limit);
};

class QVContext;
class QVObject;
struct QVPattern;

// Paint tool numbers, the engine's own.
enum : uint32_t {
    kQVPaintToolBrowse = 1,
    kQVPaintToolBrush = 2,
    kQVPaintToolBucket = 3,
    kQVPaintToolCurve = 5,
    kQVPaintToolEraser = 7,
    kQVPaintToolHelp = 10,
    kQVPaintToolImage = 11,
    kQVPaintToolLine = 13,
    kQVPaintToolOval = 14,
    kQVPaintToolPencil = 15,
    kQVPaintToolPointer = 16,
    kQVPaintToolPolygon = 17,
    kQVPaintToolRectangle = 18,
    kQVPaintToolRegular = 19,
    kQVPaintToolRounded = 20,
    kQVPaintToolSelect = 24,
    kQVPaintToolSpray = 25,
};

// What the paint tools ask of the image whose bitmap they edit.
class QVPaintClient {
public:
    virtual ~QVPaintClient() = default;
    virtual uint32_t GetPaintTool() = 0;
    // The stamp of the brush, eraser or spray, lent for the step; false when the tool has none.
    [[nodiscard]] virtual bool GetPaintStamp(uint32_t tool, QVPaintStamp& r_stamp) = 0;
    // The engine's undo list starts again with a paint step of the image.
    virtual void PushPaintUndo() = 0;
    // A card rectangle whose pixels changed.
    virtual void RedrawPaintArea(const QVRectangle& area) = 0;
    // A card point onto the grid, when the grid is on.
    virtual void SnapPaintPoint(int16_t& x, int16_t& y) = 0;
    // The pattern of "brushpattern" or "penpattern", none while the colour paints; not retained.
    virtual QVPattern* GetPaintPattern(bool) { return nullptr; }
    // The tool in use before a selection made by select all or paste comes back.
    virtual void RestorePaintTool(uint32_t) {}
    // A new selection: its frame starts marching.
    virtual void HoldPaintSelection() {}
    // The watch cursor shown or hidden around a long step.
    virtual void ShowPaintWatch(bool) {}
    // The pointer held for the stack's window while a polygon gathers its points, and let go.
    virtual void GrabPaintPointer(bool) {}
    // A drag of the script's drag command runs: no preview is drawn on the way.
    virtual bool IsScriptDragging() { return false; }
};

// The bitmap of an image being edited: premultiplied and owned, never on the cache list. Its
// one frame is lent straight as a fresh copy, or premultiplied as a graphics image over the
// pixels themselves.
class QVImageRepMutable : public QVImageRep {
public:
    explicit QVImageRepMutable(QVObject* owner) : m_owner(owner) {}
    ~QVImageRepMutable() override;
    // Copies the premultiplied bitmap.
    [[nodiscard]] bool Init(const QVImageBitmap* bitmap);
    uint32_t GetType() override { return kQVImageRepEditable; }
    uint32_t GetFrameCount() override { return 1; }
    [[nodiscard]] bool GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) override;
    [[nodiscard]] bool LockBitmap(uint32_t frame, float density, QVImageBitmap*& r_bitmap) override;
    void UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap) override;
    [[nodiscard]] bool LockImageFrame(uint32_t frame, float density,
                                      QVGImageFrame& r_frame) override;
    void UnlockImageFrame(uint32_t frame, QVGImageFrame& x_frame) override;
    [[nodiscard]] bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override;
    // Locked while the paint tools push an undo record.
    [[nodiscard]] bool IsLocked() override { return m_recording_undo; }

    // The premultiplied pixels the paint tools work on.
    QVImageBitmap* GetBitmap() const { return m_bitmap; }
    QVObject* GetOwner() const { return m_owner; }
    void SetRecordingUndo(bool recording) { m_recording_undo = recording; }

    // ---- The selection: a rectangle of the bitmap, its pixels maybe lifted into a floating
    // bitmap (premultiplied) ----
    [[nodiscard]] bool HasSelection() const { return m_has_selection; }
    [[nodiscard]] bool IsFloating() const { return m_floating != nullptr; }
    const QVRectangle& GetSelection() const { return m_selection; }
    const QVImageBitmap* GetFloatingBitmap() const { return m_floating; }
    // Clipped to the bitmap (a selection of nothing when none of it lies there). A floating
    // selection is dropped first.
    void SetSelection(const QVRectangle& area);
    // The whole bitmap, after dropping any selection.
    void SelectAll();
    // A copy of the straight pixels floats, centred in the old selection (dropped) or the bitmap.
    [[nodiscard]] bool PasteBitmap(const QVImageBitmap* straight);
    // The floating pixels composited into the bitmap (source over); the selection ends.
    void DropSelection();
    // The floating pixels, else the selected area, else every pixel become transparent.
    void ClearSelectionArea();
    // A new premultiplied copy of the floating pixels, the selected area or the whole bitmap.
    [[nodiscard]] bool CopyCurrentBitmap(QVImageBitmap*& r_bitmap) const;
    // Mirrored (horizontal) or upside down: the floating pixels, selected area or whole bitmap.
    [[nodiscard]] bool FlipSelection(bool horizontal);
    // Turns the floating pixels, the lifted selection or the whole bitmap by whole degrees and
    // trims them to their visible bounds. A floating result, or a whole bitmap when the size is
    // kept, stays within the bitmap's size; otherwise the bitmap takes the bounds' size, told in
    // r_width × r_height (the old size when it keeps it).
    [[nodiscard]] bool RotateSelection(int32_t angle, bool bilinear, bool keep_size,
                                       uint32_t& r_width, uint32_t& r_height);

    // ---- The paint tools, driven by the image's mouse (card coordinates) ----
    // The image's rectangle on its card.
    void SetRect(const QVRectangle& rectangle) { m_rect = rectangle; }
    // Buttons 1 and 3 only; button 3 starts an action in erase mode.
    bool MouseDown(QVPaintClient& client, uint16_t button);
    bool MouseMove(QVPaintClient& client, int16_t x, int16_t y);
    bool MouseUp(QVPaintClient& client, uint16_t button);
    // A double press finishes a polygon in progress.
    bool DoubleDown(QVPaintClient& client, uint16_t button);
    bool DoubleUp(QVPaintClient& client, uint16_t button);
    // Finishes an action in progress (the tool changes).
    void EndToolIfTracking(QVPaintClient& client);
    // A step that undo can take back begins: the engine's undo list starts again with this
    // image and the bitmap before the step is kept.
    void BeginUndoStep(QVPaintClient& client);
    [[nodiscard]] bool IsTracking() const { return m_tracking; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    // The bitmap and the one before the last action change places, so a second undo redoes.
    // False while an action is tracked or when there is nothing to undo.
    bool Undo();
    void FreeUndo();
    // Select all and paste remember the tool a press outside their selection brings back.
    static void SetToolToRestore(uint32_t tool);
    static uint32_t GetToolToRestore();
    // The floating pixels at the selection's place and the frame around it, for the image at
    // (x, y) of the card; the frame's dashes start at the phase.
    void Draw(QVContext& context, int32_t x, int32_t y, uint16_t phase);
    [[nodiscard]] bool HasUndo() const { return m_undo != nullptr; }

private:
    void BeginTool(QVPaintClient& client, uint32_t tool);
    QVRectangle ContinueTool(QVPaintClient& client, uint32_t tool);
    void EndTool(QVPaintClient& client, uint32_t tool);
    // Brush, eraser and spray: stamps into the stroke mask, the mask onto the bitmap; the
    // changed area relative to the image.
    QVRectangle StrokeStamps(QVPaintClient& client, uint32_t tool);
    void BucketFill(QVPaintClient& client);
    void BeginShape(QVPaintClient& client);
    // The shape of the tool between the anchor and the pointer, its last preview erased; the
    // changed area relative to the image. The polygon's rubber band is a line from its last
    // vertex.
    // The last drawing, at the release, is drawn also while a scripted drag runs.
    QVRectangle DrawShape(QVPaintClient& client, uint32_t tool, bool polygon_band,
                          bool last = false);
    QVRectangle PencilSegment();
    // The select tool: a press inside the selection drags it (lifting its pixels, or copying
    // them with Control), outside starts a new one; moves drag or size it.
    void BeginSelect(QVPaintClient& client);
    QVRectangle ContinueSelect(QVPaintClient& client);
    void EndSelect(QVPaintClient& client);
    // The curve's or polygon's points as one path, filled when asked, and stroked.
    void FinishPoints(QVPaintClient& client);
    void RedrawRelative(QVPaintClient& client, const QVRectangle& area);
    void RestorePreview(const QVRectangle& area);
    void FreePaintBuffers();

    // The selected area moves into the floating bitmap and is cleared in the bitmap.
    [[nodiscard]] bool LiftSelection();
    void FreeFloating();
    // A copy of the floating pixels composited into the bitmap where they float.
    void StampSelection();

    QVObject* m_owner;
    QVImageBitmap* m_bitmap = nullptr;
    QVImageBitmap* m_straight = nullptr;
    QVImageBitmap* m_floating = nullptr;
    // The state before the last action, and the picture a shape's preview is erased with.
    QVImageBitmap* m_undo = nullptr;
    QVImageBitmap* m_preview = nullptr;
    // The stroke's coverage (none between strokes).
    QVPaintMask m_mask;
    QVRectangle m_rect = {0, 0, 0, 0};
    int16_t m_x = 0;
    int16_t m_y = 0;
    int16_t m_anchor_x = 0;
    int16_t m_anchor_y = 0;
    uint32_t m_tool = 0;
    bool m_tracking = false;
    bool m_modified = false;
    bool m_dragging = false;
    QVRectangle m_selection = {0, 0, 0, 0};
    bool m_has_selection = false;
    bool m_recording_undo = false;
};

// The engine's list.
QVImageRepCache& QVImageRepCacheGet();

extern "C" {

// Empties the list and sets the limit back at engine start.
[[nodiscard]] bool QVImageRepListsInit(void);
// The newest listed representation whose key equals the key exactly, or none.
QVImageRepRef QVImageRepFind(QVStringRef key);
// The bytes of one graphics image as the cache counts them.
uint64_t QVImageByteCount(QVGImageRef image);

// A private copy of encoded bytes (GIF, PNG, JPEG ...).
[[nodiscard]] bool QVImageRepCreateWithBytes(const uint8_t* bytes, uint32_t length,
                                             QVImageRepRef& r_rep);
// A deep copy of a stored record, decoded by the legacy decoder.
[[nodiscard]] bool QVImageRepCreateWithLegacy(const QVImageCompressedBitmap* record,
                                              QVImageRepRef& r_rep);
// The editable representation of the owner over a copy of the premultiplied bitmap.
[[nodiscard]] bool QVImageRepCreateMutable(QVObject* owner, const QVImageBitmap* bitmap,
                                           QVImageRepRef& r_rep);
[[nodiscard]] bool QVImageRepCreateWithDrawing(const uint8_t* bytes, uint32_t length,
                                               QVImageRepRef& r_rep);
// 'X', 'J', 'D' first: a compiled vector drawing; any other data: encoded image data.
[[nodiscard]] bool QVImageRepCreateWithData(QVDataRef data, QVImageRepRef& r_rep);
// A 32-bit word of pixel layout 0 to 3 (bytes b0 lowest to b3) as the native 0xAARRGGBB
// pixel: 0 is native, 1 takes R, G, B from b0, b1, b2, 2 and 3 take A from b0 with R, G, B from
// b3, b2, b1 or b1, b2, b3; any other layout gives 0.
uint32_t QVPixelLayoutToNative(uint32_t layout, uint32_t word);
// Raw pixels by byte order in memory: 0 blue, green, red, alpha; 1 red, green, blue, alpha; 2
// alpha, blue, green, red; 3 alpha, red, green, blue; any other format transparent black.
// Pixels beyond the data are 0x01000000. Widths or heights of 0 or below, and sizes whose bytes
// overflow, are refused.
[[nodiscard]] bool QVImageRepCreateWithPixels(QVDataRef data, int32_t width, int32_t height,
                                              int32_t format, bool premultiplied,
                                              QVImageRepRef& r_rep);
// The source scaled to the size (quality 2) and flipped as asked.
[[nodiscard]] bool QVImageRepCreateResampled(uint32_t width, uint32_t height,
                                             bool flip_horizontally, bool flip_vertically,
                                             QVImageRepRef source, QVImageRepRef& r_rep);
[[nodiscard]] bool QVResampledImageRepMatches(QVImageRepRef rep, uint32_t width, uint32_t height,
                                              bool flip_horizontally, bool flip_vertically,
                                              QVImageRepRef source);
// The image file at the path: an absolute path as it stands; a relative one in the folder of the
// stack's file when such a file exists, else from the current folder. The file is read at the
// first lock.
[[nodiscard]] bool QVImageRepCreateWithStackPath(QVStringRef path, QVObject* stack,
                                                 QVImageRepRef& r_rep);
// A file, or a url fetched once when no file opens, found in the cache list by the key.
[[nodiscard]] bool QVImageRepCreateWithPathAndKey(QVStringRef path, QVStringRef key,
                                                  QVImageRepRef& r_rep);
// The path a file representation reads (not retained); false for other kinds.
[[nodiscard]] bool QVImageRepGetPath(QVImageRepRef rep, QVStringRef& r_path);
// The image file at the path resolved as QVImageRepResolveResourcePath does; false when there
// is no folder.
[[nodiscard]] bool QVImageRepCreateWithResourcePath(QVStringRef path, QVImageRepRef& r_rep);
QVImageRepRef QVImageRepRetain(QVImageRepRef rep);
void QVImageRepRelease(QVImageRepRef rep);
[[nodiscard]] bool QVImageRepGetGeometry(QVImageRepRef rep, uint32_t& r_width, uint32_t& r_height);
[[nodiscard]] bool QVImageRepGetFrameDuration(QVImageRepRef rep, uint32_t frame,
                                              uint32_t& r_milliseconds);
// The density the data gives, else 72.
[[nodiscard]] bool QVImageRepGetDensity(QVImageRepRef rep, float& r_density);
// A new array with the key "density" when the data gives one.
[[nodiscard]] bool QVImageRepGetMetadataArray(QVImageRepRef rep, QVArrayRef& r_array);
[[nodiscard]] bool QVImageRepLockBitmap(QVImageRepRef rep, uint32_t frame, float density,
                                        QVImageBitmap*& r_bitmap);
void QVImageRepUnlockBitmap(QVImageRepRef rep, uint32_t frame, QVImageBitmap* bitmap);
[[nodiscard]] bool QVImageRepLockImageFrame(QVImageRepRef rep, uint32_t frame, float density,
                                            QVGImageFrame& r_frame);
void QVImageRepUnlockImageFrame(QVImageRepRef rep, uint32_t frame, QVGImageFrame& x_frame);
[[nodiscard]] bool QVImageRepRender(QVImageRepRef rep, QVGContextRef context, uint32_t frame,
                                    QVGRectangle source, QVGRectangle destination,
                                    QVGImageFilter filter, QVGPaintRef paint);

// Frees the curve's and polygon's point buffer (engine close).
void QVPaintFreePoints(void);

}  // extern "C"
