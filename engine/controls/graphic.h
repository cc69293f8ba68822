// A graphic: the vector-shape control. Its points live in card coordinates, a point
// {-32768, -32768} separating one run from the next, and are rescaled from one kept copy when
// the rectangle changes size.
#pragma once

#include <cstdint>

#include "engine/controls/gradient.h"
#include "engine/controls/graphic_edit_tools.h"
#include "engine/objects/control.h"
#include "engine/objects/io_primitives.h"

// Graphic flags.
enum : uint32_t {
    kQVGraphicFlagStyle = 0x7,
    kQVGraphicFlagRoundEnds = 0x4000,
    kQVGraphicFlagJoinRound = 0x8000,
    kQVGraphicFlagJoinMiter = 0x10000,
    kQVGraphicFlagMarkerDrawn = 0x20000,
    kQVGraphicFlagMarkerFilled = 0x40000,
    kQVGraphicFlagDontResize = 0x80000,
    kQVGraphicFlagDashes = 0x100000,
    kQVGraphicFlagStartArrow = 0x200000,
    kQVGraphicFlagEndArrow = 0x400000,
    kQVGraphicFlagShowName = 0x800000,
    kQVGraphicFlagAntialiased = 0x1000000,
    kQVGraphicFlagHasLabel = 0x2000000,
    kQVGraphicFlagSquareCap = 0x4000000,
    kQVGraphicFlagFillRuleNone = 0x10000000,
    kQVGraphicFlagFillRuleNonZero = 0x20000000,
    kQVGraphicFlagFillRule = 0x30000000,
};

// Style codes; "text" and "arc" are only property values.
enum : uint32_t {
    kQVGraphicStyleRectangle = 0,
    kQVGraphicStyleRoundRect = 1,
    kQVGraphicStylePolygon = 2,
    kQVGraphicStyleCurve = 3,
    kQVGraphicStyleOval = 4,
    kQVGraphicStyleRegular = 5,
    kQVGraphicStyleLine = 6,
    kQVGraphicStyleText = 7,
    kQVGraphicStyleArc = 8,
};

// Cap, join and fill rule codes.
enum : uint32_t {
    kQVGraphicCapButt = 1,
    kQVGraphicCapRound = 2,
    kQVGraphicCapSquare = 3,
    kQVGraphicJoinRound = 0,
    kQVGraphicJoinMiter = 1,
    kQVGraphicJoinBevel = 2,
    kQVGraphicFillRuleNone = 0,
    kQVGraphicFillRuleNonZero = 1,
    kQVGraphicFillRuleEvenOdd = 2,
};

// Run-time state bits of a graphic.
enum : uint32_t {
    kQVGraphicStateCreating = 0x4,
    kQVGraphicStateSelected = 0x8,
    kQVGraphicStatePressed = 0x20,
    kQVGraphicStateCreatingPoints = 0x2000,
};

// The most points a list holds.
constexpr uint32_t kQVGraphicMaximumPoints = 65535;
// The execution errors of point and dash lists.
constexpr uint32_t kQVExecErrorGraphicPoints = 896;
constexpr uint32_t kQVExecErrorGraphicDashes = 233;

// What the list setters answer: done, refused by their limits (the graphic unchanged), or out
// of memory.
enum class QVGraphicListResult : uint8_t { kDone, kRefused, kNoMemory };

inline bool QVPointIsSeparator(const QVPoint& point) {
    return point.x == -32768 && point.y == -32768;
}

// A list of points owned by its holder, with room for more than it holds while points are
// created with the mouse.
struct QVGraphicPoints {
    QVGraphicPoints() = default;
    QVGraphicPoints(const QVGraphicPoints&) = delete;
    QVGraphicPoints& operator=(const QVGraphicPoints&) = delete;
    ~QVGraphicPoints() { delete[] items; }

    // The list takes a copy of the points; false when memory runs out (the list unchanged).
    [[nodiscard]] bool Assign(const QVPoint* points, uint32_t count);
    // Room for at least the count, the points kept; false when memory runs out.
    [[nodiscard]] bool Reserve(uint32_t count);
    void Clear();
    // The runs whose last point differs from their first get it appended, a trailing
    // separator kept last; false when the list would exceed the maximum or memory runs out
    // (the list unchanged). Closed tells whether anything was added.
    [[nodiscard]] bool CloseRuns(bool& r_closed);

    QVPoint* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

class QVGraphic : public QVControl {
public:
    // A rectangle without border, fill or traversal; antialiased, with round ends, its label
    // centred and no fill rule.
    QVGraphic();
    // The settings, points, markers, dashes and label; the vertex cache, the scale source and
    // the edit state start afresh.
    QVGraphic(const QVGraphic& source);
    ~QVGraphic() override;
    QVGraphic& operator=(const QVGraphic&) = delete;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    const QVPropertyTable* GetPropertyTable() const override;

    // Tag 18: the common record (antialiased cleared below 2700), the angle and line size, the
    // fields of the style, the dashes, the label and the property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    // A tag whose bits say what follows: 1 the miter limit, 8 the margins.
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;

    // Points follow a move; a new size rescales them from the scale source.
    void SetRect(const QVRectangle& rectangle) override;
    // Mirror the scale source inside its box.
    void FlipHorizontally() override;
    void FlipVertically() override;
    // A fill turned on closes a polygon's runs first (error 896 when they cannot be).
    void SetOpaque(QVExecContext& context, bool value) override;
    // A colour or pattern set deletes the gradient it stands for: the fore ones the stroke
    // gradient, the back ones the fill gradient.
    void SetForeColor(QVExecContext& context, const void* value) override;
    void SetBackColor(QVExecContext& context, const void* value) override;
    void SetForePattern(QVExecContext& context, const uint32_t* value) override;
    void SetBackPattern(QVExecContext& context, const uint32_t* value) override;

    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // The selection handles, then the edit tool's.
    void DrawSelection(QVContext& context) override;
    // The actual shape: a frame, a ring, the line within its width, or the filled inside.
    bool HitTest(const QVRectangle& rectangle) override;
    // While the graphic is made with a drawing tool, its points follow the mouse.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    // A double click ends a polygon being drawn.
    bool DoubleUp(uint16_t button) override;

    // ---- Geometry ----
    uint32_t GetStyle() const { return flags_ & kQVGraphicFlagStyle; }
    bool HasPointStyle() const;
    uint32_t GetCapStyle() const;
    void SetCapStyle(uint32_t code);
    uint32_t GetJoinStyle() const;
    void SetJoinStyle(uint32_t code);
    uint32_t GetFillRule() const;
    void SetFillRule(uint32_t code);
    int32_t GetArrowExtent() const;
    // The box the points lie in for the rectangle, and the rectangle for a box of points.
    QVRectangle GetPointsBox(const QVRectangle& rectangle) const;
    QVRectangle GetRectForPoints(const QVRectangle& box) const;
    // Point styles without dontresize take the rectangle of their points' bounding box.
    void ComputeRectFromPoints();
    void ClearVertexCache();
    // For a polygon, every run ends on its first point; false when the list would be too long.
    [[nodiscard]] bool ClosePolygons();
    // One point replaced; with recompute a filled polygon is closed and the rectangle follows.
    void SetPoint(uint32_t index, int16_t x, int16_t y, bool recompute);
    const QVPoint* GetPoints() const { return points_.items; }
    uint32_t GetPointCount() const { return points_.count; }
    const QVPoint* GetMarkerPoints() const { return markers_.items; }
    uint32_t GetMarkerPointCount() const { return markers_.count; }
    // The points a style outlines: the rectangle's corners, the rounded outline, the oval's arc,
    // the regular polygon's vertices (first repeated), or the points; a copy the caller frees
    // with delete[]; false when memory runs out.
    [[nodiscard]] bool GetEffectivePoints(QVPoint*& r_points, uint32_t& r_count);
    // The regular polygon's vertices for the current geometry, computed once.
    const QVPoint* GetRegularVertices(uint32_t& r_count);
    // The label, or the name when it is empty; one reference.
    QVStringRef GetLabelOrName() const;

    // ---- Settings ----
    uint16_t GetLineSize() const { return line_size_; }
    uint16_t GetAngle() const { return angle_; }
    uint16_t GetStartAngle() const { return start_angle_; }
    uint16_t GetArcAngle() const { return arc_angle_; }
    uint16_t GetRoundRadius() const { return round_radius_; }
    uint16_t GetArrowSize() const { return arrow_size_; }
    uint16_t GetPolySides() const { return poly_sides_; }
    uint16_t GetMarkerLineSize() const { return marker_line_size_; }
    float GetMiterLimit() const { return miter_limit_; }
    const uint8_t* GetDashes() const { return dashes_; }
    uint16_t GetDashCount() const { return dash_count_; }
    QVStringRef GetLabel() const { return label_; }
    const QVPoint* GetScaleSource() const { return scale_source_.items; }
    const QVRectangle& GetScaleBox() const { return scale_box_; }
    const QVGradient* GetFillGradient() const { return fill_gradient_; }
    // The gradient an editor drags the points of.
    QVGradient* GetGradientForEdit(bool fill) { return fill ? fill_gradient_ : stroke_gradient_; }
    // The edit tool's mode, 0 without one; a new mode replaces the tool (a gradient mode
    // only for a gradient the graphic has).
    uint32_t GetEditMode() const;
    void SetEditMode(uint32_t mode);
    QVGraphicEditTool* GetEditTool() const { return edit_tool_; }
    // An edit tool's move of one point; finish recomputes the rectangle.
    void MovePoint(uint32_t index, int16_t x, int16_t y, bool finish) {
        SetPoint(index, x, y, finish);
    }
    const QVGradient* GetStrokeGradient() const { return stroke_gradient_; }
    // A gradient of the fill (stroke) set as a whole or by key; on success a gradient left in
    // the slot clears the back (fore) colour and pattern. False with the error raised.
    [[nodiscard]] bool SetGradient(QVExecContext& context, bool fill, QVNameRef key,
                                   const QVExecValue& value);

    // The setters of the property rows; each redraws and reports the rectangle to the group.
    void SetStyleCode(uint32_t code);
    void SetLineSize(uint16_t size);
    void SetPolySides(int32_t sides);
    void SetAngleValue(int32_t angle);
    void SetStartAngle(int32_t angle);
    void SetArcAngle(int32_t angle);
    void SetRoundRadius(uint16_t radius);
    void SetArrowSize(uint16_t size);
    void SetMarkerLineSize(uint16_t size);
    void SetMiterLimit(double limit);
    // Flags that change the rectangle (arrows, markers) recompute it; the others redraw.
    void ChangeFlag(uint32_t bit, bool value);
    void SetLabel(QVStringRef label);
    // Refused when a length is above 255 (the dashes kept); all zeros remove them.
    [[nodiscard]] QVGraphicListResult SetDashes(const int32_t* lengths, uint32_t count);
    // Refused when the list is longer than the maximum or a filled polygon's runs cannot be
    // closed (error 896), the points kept; relative points are moved by the points box first.
    [[nodiscard]] QVGraphicListResult SetPoints(const QVPoint* points, uint32_t count,
                                                bool relative);
    // The same, with a polygon editor's handles redrawn around the change.
    [[nodiscard]] QVGraphicListResult SetPointsForScript(const QVPoint* points, uint32_t count,
                                                         bool relative);
    [[nodiscard]] QVGraphicListResult SetMarkerPoints(const QVPoint* points, uint32_t count);
    // Turning markerfilled on closes the marker runs first; false when they cannot be.
    [[nodiscard]] bool SetMarkerFilled(bool value);

private:
    friend struct QVGraphicPropertyAccess;

    // The outset of the stroke and arrows on every side of the points box.
    int32_t GetStrokeOutset() const;
    // The marker offsets' extent: min x, min y, max x, max y; false without markers.
    bool GetMarkerExtent(int32_t& r_min_x, int32_t& r_min_y, int32_t& r_max_x,
                         int32_t& r_max_y) const;
    bool HasDrawnMarkers() const;
    // The rectangle changed under the graphic: redraw both areas, tell the group.
    void FinishGeometryChange(const QVRectangle& old_drawn);
    void FinishChange();
    void DropGradient(QVGradient*& x_slot);
    // The edit tool's handles redrawn.
    void RedrawEditHandles();
    void RescalePoints(const QVRectangle& old_rect, const QVRectangle& new_rect);
    // The gradient's points follow a move; a new size rescales them from relative points
    // captured in the old points box.
    void RescaleGradient(QVGradient* gradient, const QVRectangle& old_rect,
                         const QVRectangle& new_rect);

    // ---- Drawing (graphic_drawing.cpp) ----
    void DrawPolylines(QVContext& context, const QVPoint* points, uint32_t count, uint32_t cap);
    void FillPolygons(QVContext& context, const QVPoint* points, uint32_t count);
    void DrawArrowHead(QVContext& context, QVPoint from, QVPoint to);
    void DrawMarkers(QVContext& context);
    // The gradient, when there is one, replaces the paint just set.
    void PaintGradient(QVContext& context, const QVGradient* gradient);
    void DrawLabel(QVContext& context, const QVRectangle& shape);
    bool HitShape(int16_t x, int16_t y);
    // Ends a polygon being drawn.
    void EndCreation(bool drop_last);

    uint16_t line_size_ = 1;
    uint16_t angle_ = 0;
    uint16_t start_angle_ = 0;
    uint16_t arc_angle_ = 360;
    uint16_t round_radius_ = 15;
    uint16_t arrow_size_ = 3;
    uint16_t poly_sides_ = 4;
    uint16_t dash_count_ = 0;
    uint16_t marker_line_size_ = 1;
    uint8_t* dashes_ = nullptr;
    QVGraphicPoints vertices_;
    QVGraphicPoints points_;
    QVGraphicPoints markers_;
    QVGraphicPoints scale_source_;
    QVRectangle scale_box_ = {0, 0, 0, 0};
    QVStringRef label_ = nullptr;
    float miter_limit_ = 10.0f;
    QVGradient* fill_gradient_ = nullptr;
    QVGradient* stroke_gradient_ = nullptr;
    QVGraphicEditTool* edit_tool_ = nullptr;
    // The edit tool took the press that is down.
    bool tool_press_ = false;
    // Where the point being drawn started (the grid-snapped press, then each added point).
    QVPoint anchor_ = {0, 0};
};

extern "C" {

extern const QVPropertyTable kQVGraphicPropertyTable;

}  // extern "C"

// Joins the record registry under tag 18.
void QVGraphicRegisterRecordClass();
