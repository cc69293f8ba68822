// An EPS object: holds an Encapsulated PostScript document, which this platform does not
// render. It keeps the text, its bounding box, pages and scales, and a preview image, draws a
// placeholder and takes part in the mouse like other controls.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

class QVExecContext;
class QVImage;
class QVIOHandle;

// EPS flags.
// Always set by the constructor.
constexpr uint32_t kQVEPSFlagMade = 0x8000;
// A preview image is stored.
constexpr uint32_t kQVEPSFlagPreview = 0x4000;
// The x and y scales differ; otherwise the x scale serves both.
constexpr uint32_t kQVEPSFlagIndependentScales = 0x10000;

class QVEPS : public QVControl {
public:
    // An empty US-letter box (612 by 792 points) at half scale, on page 1, sized for the
    // display's resolution.
    QVEPS();
    QVEPS(const QVEPS& source);
    QVEPS& operator=(const QVEPS&) = delete;
    ~QVEPS() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // Tag 19: the common record, the text, the prolog, the scales (× 65535), the angle and
    // box, the preview's record, the pages (from format 1301 on) and the property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // Button 1 by tool: browse "mouseDown" 1, pointer an edit-mode press; 2 and 3 always send.
    bool MouseDown(uint16_t button) override;
    // "mouseUp", or "mouseRelease" when released outside or away from the rectangle.
    bool MouseUp(uint16_t button, bool release) override;
    // A new size changes the scales.
    void SetRect(const QVRectangle& rectangle) override;
    // The back colour when opaque, dashed diagonals while moved or resized, the border and
    // the focus border.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;

    // Reads the text: the PostScript section of a DOS binary file, without its preview, then
    // the box and the pages.
    void SetExtents();
    // The scales that fit the box into the rectangle (inside the border).
    void ResizeScales();
    // The whole file as the text, named after the last part of its path; false when it cannot
    // be read.
    [[nodiscard]] bool Import(QVStringRef name, QVIOHandle* handle);
    // Takes a copy of the bytes as the text; false when memory runs out.
    [[nodiscard]] bool SetPostScript(const void* bytes, uint32_t size);

    const char* GetPostScript() const { return postscript_ != nullptr ? postscript_ : ""; }
    uint32_t GetSize() const { return size_; }
    const char* GetProlog() const { return prolog_ != nullptr ? prolog_ : ""; }
    double GetXScale() const { return x_scale_; }
    double GetYScale() const { return y_scale_; }
    int16_t GetBoxX() const { return box_x_; }
    int16_t GetBoxY() const { return box_y_; }
    uint16_t GetBoxWidth() const { return box_width_; }
    uint16_t GetBoxHeight() const { return box_height_; }
    uint16_t GetCurrentPage() const { return current_page_; }
    uint16_t GetPageCount() const { return page_count_; }
    uint32_t GetPageOffset(uint32_t page) const {
        return page < page_count_ ? page_offsets_[page] : 0;
    }
    QVImage* GetPreview() const { return preview_; }
    // Owns the image (none removes it).
    void SetPreview(QVImage* preview);
    // The points a screen pixel holds across and down, as the last new object found them.
    static double GetPointsPerPixelX();
    static double GetPointsPerPixelY();

private:
    // The rectangle from the box, the scales and the border.
    void ApplySize();
    void FreeData();

    uint32_t size_ = 0;
    char* postscript_ = nullptr;
    char* prolog_ = nullptr;
    double x_scale_ = 0.5;
    double y_scale_ = 0.5;
    int16_t angle_ = 0;
    int16_t box_x_ = 0;
    int16_t box_y_ = 0;
    uint16_t box_width_ = 612;
    uint16_t box_height_ = 792;
    uint16_t current_page_ = 1;
    uint16_t page_count_ = 0;
    uint32_t* page_offsets_ = nullptr;
    QVImage* preview_ = nullptr;
};

void QVEPSRegisterRecordClass();

// "import EPS from file": needs disk access (679) and a default stack that may change (264);
// 262 when the file does not open, 263 when it cannot be read.
void QVEngineExecImportEPS(QVExecContext& context, QVStringRef path);
