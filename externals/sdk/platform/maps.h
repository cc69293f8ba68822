// STAND-IN(phone-platform): map views and directions. A map view keeps its centre and spans,
// its annotations in insertion order with the views it asked its delegate for (reused by
// identifier), its overlays with their renderers, the user location and tracking mode and the
// map type. Geometry is on a sphere of 6378137 m; map points on the Web Mercator square of
// 2^28 points. Directions answer from the scenario's routes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "externals/sdk/platform/controls.h"
#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/views.h"

struct ZPCoordinate {
    double latitude = 0, longitude = 0;
};

struct ZPCoordinateSpan {
    double latitude_delta = 0, longitude_delta = 0;
};

struct ZPCoordinateRegion {
    ZPCoordinate center;
    ZPCoordinateSpan span;
};

struct ZPMapPoint {
    double x = 0, y = 0;
};

struct ZPMapRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool Contains(ZPMapPoint point) const {
        return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
    }
};

namespace zp_map {
inline constexpr double kEarthRadius = 6378137.0;
inline constexpr double kWorldPoints = 268435456.0;
// The map point of a coordinate: Web Mercator scaled to the square, y growing southwards.
ZP_EXPORT ZPMapPoint PointForCoordinate(ZPCoordinate coordinate);
ZP_EXPORT ZPCoordinate CoordinateForPoint(ZPMapPoint point);
ZP_EXPORT ZPCoordinateRegion RegionWithDistance(ZPCoordinate center, double north_south,
                                                double east_west);
ZP_EXPORT ZPMapRect RectForRegion(const ZPCoordinateRegion& region);
// The great-circle distance in metres on the sphere.
ZP_EXPORT double MetersBetween(ZPCoordinate a, ZPCoordinate b);
ZP_EXPORT double MetersBetweenPoints(ZPMapPoint a, ZPMapPoint b);
}  // namespace zp_map

// What the map view places: anything with a coordinate.
class ZP_EXPORT ZPMapAnnotation : public ZPObject {
public:
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<annotation>"; }
    virtual ZPCoordinate Coordinate() const = 0;
    virtual void SetCoordinate(ZPCoordinate) {}
    // The map view's own annotation for the user's location.
    virtual bool IsUserLocation() const { return false; }
};

class ZPMapView;

enum : int32_t {
    kZPDragStateNone = 0,
    kZPDragStateStarting = 1,
    kZPDragStateDragging = 2,
    kZPDragStateCanceling = 3,
    kZPDragStateEnding = 4
};

class ZP_EXPORT ZPAnnotationView : public ZPView {
public:
    explicit ZPAnnotationView(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string ClassName() const override { return "AnnotationView"; }
    const std::string& ReuseIdentifier() const { return identifier_; }
    ZPMapAnnotation* Annotation() const { return annotation_; }
    void SetAnnotation(ZPMapAnnotation* annotation) { ZPAssign(annotation_, annotation); }
    ZPImage* Image() const { return image_; }
    void SetImage(ZPImage* image) { ZPAssign(image_, image); }
    ZPView* LeftAccessory() const { return left_; }
    ZPView* RightAccessory() const { return right_; }
    void SetLeftAccessory(ZPView* view) { ZPAssign(left_, view); }
    void SetRightAccessory(ZPView* view) { ZPAssign(right_, view); }
    ZPPoint center_offset;
    bool can_show_callout = false;
    bool draggable = false;
    bool selected = false;
    // The platform moves the state through the drag; a subclass may animate it.
    virtual void SetDragState(int32_t state, bool animated);
    int32_t DragState() const { return drag_state_; }
    // Not retained: the map view showing it.
    ZPMapView* map_view = nullptr;

protected:
    ~ZPAnnotationView() override;
    int32_t drag_state_ = kZPDragStateNone;

private:
    std::string identifier_;
    ZPMapAnnotation* annotation_ = nullptr;
    ZPImage* image_ = nullptr;
    ZPView* left_ = nullptr;
    ZPView* right_ = nullptr;
};

enum : uint32_t { kZPPinColorRed = 0, kZPPinColorGreen = 1, kZPPinColorPurple = 2 };

class ZP_EXPORT ZPPinAnnotationView final : public ZPAnnotationView {
public:
    using ZPAnnotationView::ZPAnnotationView;
    std::string ClassName() const override { return "PinAnnotationView"; }
    uint32_t pin_color = kZPPinColorRed;
    bool animates_drop = false;
};

// The drawing attributes an external hangs on a shape. Colours retained; none is no colour.
struct ZP_EXPORT ZPShapeProperties {
    ZPColor* stroke = nullptr;
    ZPColor* fill = nullptr;
    bool has_width = false;
    double line_width = 0;
};

enum class ZPShapeKind : uint8_t { kPolyline, kPolygon, kCircle };

class ZP_EXPORT ZPMapShape final : public ZPObject {
public:
    static ZPMapShape* MakePolyline(std::vector<ZPCoordinate> points);
    static ZPMapShape* MakePolygon(std::vector<ZPCoordinate> points);
    static ZPMapShape* MakeCircle(ZPCoordinate center, double radius);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override;
    ZPShapeKind Shape() const { return shape_; }
    const std::vector<ZPCoordinate>& Points() const { return points_; }
    double Radius() const { return radius_; }
    ZPShapeProperties& Properties() { return properties_; }
    // Replaces the attributes, retaining the new colours.
    void SetProperties(ZPColor* stroke, ZPColor* fill, double line_width);

protected:
    ~ZPMapShape() override;

private:
    ZPShapeKind shape_ = ZPShapeKind::kPolyline;
    std::vector<ZPCoordinate> points_;
    double radius_ = 0;
    ZPShapeProperties properties_;
};

// How an overlay is drawn; kept by the map view beside its overlay.
struct ZP_EXPORT ZPOverlayRenderer {
    std::string kind;
    ZPColor* stroke = nullptr;
    ZPColor* fill = nullptr;
    float line_width = 0;
};

// What the map view tells and asks its delegate; the defaults do nothing.
class ZP_EXPORT ZPMapViewDelegate {
public:
    virtual ~ZPMapViewDelegate() = default;
    virtual void DidFinishLoadingMap(ZPMapView&) {}
    virtual void DidUpdateUserLocation(ZPMapView&, ZPCoordinate) {}
    virtual void DidChangeUserTrackingMode(ZPMapView&, int32_t, bool) {}
    virtual void RegionDidChange(ZPMapView&, bool) {}
    // A view of the delegate's own (retained for the caller), or none for the default.
    virtual ZPAnnotationView* ViewForAnnotation(ZPMapView&, ZPMapAnnotation*) { return nullptr; }
    virtual void DidAddAnnotationViews(ZPMapView&, const std::vector<ZPAnnotationView*>&) {}
    virtual void DidSelectAnnotationView(ZPMapView&, ZPAnnotationView*) {}
    virtual void DidDeselectAnnotationView(ZPMapView&, ZPAnnotationView*) {}
    virtual void CalloutAccessoryTapped(ZPMapView&, ZPAnnotationView*) {}
    virtual void DidChangeDragState(ZPMapView&, ZPAnnotationView*, int32_t, int32_t) {}
    // False: the overlay gets no renderer.
    virtual bool RendererForOverlay(ZPMapView&, ZPMapShape*, ZPOverlayRenderer&) { return false; }
};

class ZP_EXPORT ZPMapView final : public ZPView {
public:
    static ZPMapView* Make(ZPRect frame);
    std::string ClassName() const override { return "MapView"; }
    void SetFrame(ZPRect frame) override;

    // Not retained.
    ZPMapViewDelegate* delegate = nullptr;

    ZPCoordinate CenterCoordinate() const { return region_.center; }
    void SetCenterCoordinate(ZPCoordinate center, bool animated);
    ZPCoordinateRegion Region() const { return region_; }
    void SetRegion(ZPCoordinateRegion region, bool animated);
    ZPMapRect VisibleMapRect() const;

    bool shows_user_location = false;
    bool scroll_enabled = true;
    bool zoom_enabled = true;
    int32_t map_type = 0;
    int32_t UserTrackingMode() const { return tracking_; }
    void SetUserTrackingMode(int32_t mode, bool animated);

    // In insertion order; each retained.
    const std::vector<ZPMapAnnotation*>& Annotations() const { return annotations_; }
    void AddAnnotation(ZPMapAnnotation* annotation);
    void RemoveAnnotation(ZPMapAnnotation* annotation);
    // The view shown for the annotation; none while it is out of sight.
    ZPAnnotationView* ViewFor(const ZPMapAnnotation* annotation) const;
    void SelectAnnotation(ZPMapAnnotation* annotation, bool animated);
    void DeselectAnnotation(ZPMapAnnotation* annotation, bool animated);
    // A view given back earlier under the identifier (retained for the caller), or none.
    ZPAnnotationView* DequeueReusableView(const std::string& identifier);

    const std::vector<ZPMapShape*>& Overlays() const { return overlays_; }
    void AddOverlay(ZPMapShape* shape);
    void RemoveOverlay(ZPMapShape* shape);

    // The scenario's events for the map, by the annotation's place in the map's order (1 up).
    void Deliver(const ZPEvent& event);

protected:
    ~ZPMapView() override;

private:
    ZPMapView() = default;
    // Views for annotations that came into sight, and back to the reuse queue for those gone.
    void Refresh();
    void ShowView(ZPMapAnnotation* annotation, std::vector<ZPAnnotationView*>& r_added);
    void HideView(ZPMapAnnotation* annotation);
    void RegionChanged(bool animated);
    ZPMapAnnotation* AnnotationAt(double number) const;
    // Whether the map is still there and is the one of that serial number, not a later one
    // made where it was.
    static bool IsLive(const ZPMapView* map, uint64_t serial);

    uint64_t serial_ = 0;
    ZPCoordinateRegion region_;
    int32_t tracking_ = 0;
    std::vector<ZPMapAnnotation*> annotations_;
    // The same annotations, so that adding one stays constant time however many there are.
    std::unordered_set<const ZPMapAnnotation*> members_;
    std::map<const ZPMapAnnotation*, ZPAnnotationView*> views_;
    std::map<std::string, std::vector<ZPAnnotationView*>> reusable_;
    std::vector<ZPMapShape*> overlays_;
};

// The platform's animations: recorded, the changes made at once, the completion called (with
// true) once the duration and delay are over on the simulator's clock.
ZP_EXPORT void ZPAnimate(double duration, double delay, uint32_t options,
                         const std::function<void()>& changes,
                         std::function<void(bool)> completion = {});

struct ZP_EXPORT ZPRouteStep {
    std::string instructions;
    std::string notice;
    double distance = 0;
    int64_t transport = 1;
    std::vector<ZPCoordinate> points;
};

struct ZP_EXPORT ZPRoute {
    ZPCoordinate from, to;
    std::string name;
    double distance = 0;
    double seconds = 0;
    int64_t transport = 1;
    std::vector<std::string> notices;
    std::vector<ZPRouteStep> steps;
};

// A finished request's routes, with their polylines made on first use.
class ZP_EXPORT ZPDirectionsResponse final : public ZPObject {
public:
    explicit ZPDirectionsResponse(std::vector<ZPRoute> routes);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<directions>"; }
    const std::vector<ZPRoute>& Routes() const { return routes_; }
    // Not retained for the caller. Step 0 is the whole route.
    ZPMapShape* Polyline(size_t route, size_t step);

protected:
    ~ZPDirectionsResponse() override;

private:
    std::vector<ZPRoute> routes_;
    std::map<std::pair<size_t, size_t>, ZPMapShape*> polylines_;
};

// Asks for the route between two coordinates: the completion comes on the run loop with the
// response (retained for it) or an error text.
ZP_EXPORT void ZPCalculateDirections(
    ZPCoordinate from, ZPCoordinate to,
    std::function<void(ZPDirectionsResponse*, const std::string&)> completion);
// The scenario's routes ("set route" lines and their "set step" lines, checked as it is read).
ZP_EXPORT std::vector<ZPRoute> ZPScenarioRoutes();

// The scenario's map events, to every live map view.
ZP_EXPORT void ZPMapEvent(const ZPEvent& event);
