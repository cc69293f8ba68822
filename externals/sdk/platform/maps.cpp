/*
 * Projects coordinates onto a flat Mercator world and runs a simulated map view on it, with
 * annotations, overlays, scripted user events, animations and directions. A change of region goes
 * through RegionChanged and Refresh, which show or hide annotation views by whether their point
 * lies in the visible rectangle, and then tells the delegate. Scenario events enter at ZPMapEvent
 * and reach each live map through Deliver. Directions are read from the scenario's "route" fact
 * and answered later through ZPAfter. Objects are counted by hand, so each Retain or Make here is
 * paired with a Release in a remover, destructor or delayed callback.
 */
#include "externals/sdk/platform/maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "externals/sdk/platform/simulator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Holds plain pointers without a reference: Make adds a map and the destructor takes it out, so an
// entry is valid for as long as it is listed.
std::vector<ZPMapView*>& LiveMaps() {
    static std::vector<ZPMapView*> maps;
    return maps;
}

// %g keeps six significant digits, so 37.774929 is written as 37.7749 in records and descriptions.
std::string Number(double value) {
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string ColorText(const ZPColor* color) {
    if (color == nullptr) return "none";
    char text[96];
    // Components are scaled by 255, alpha included, and are not rounded to whole numbers: a red of
    // 0.5 is written as 127.5.
    snprintf(text, sizeof text, "%g,%g,%g,%g", color->red * 255, color->green * 255,
             color->blue * 255, color->alpha * 255);
    return text;
}

}  // namespace

namespace zp_map {

// Spherical Mercator with x growing to the east and y to the south, so 0,0 falls in the middle of
// the world. The latitude must lie strictly between the poles, where the logarithm has no finite
// value.
ZPMapPoint PointForCoordinate(ZPCoordinate coordinate) {
    double x = (coordinate.longitude + 180.0) / 360.0 * kWorldPoints;
    double sine = std::sin(Radians(coordinate.latitude));
    double y = (0.5 - std::log((1 + sine) / (1 - sine)) / (4 * kPi)) * kWorldPoints;
    return {x, y};
}

// The inverse of PointForCoordinate. A y of half the world gives n = 0 and latitude 0; a y of 0
// gives n = pi and a latitude of about 85.05, the northern edge of the square world.
ZPCoordinate CoordinateForPoint(ZPMapPoint point) {
    double longitude = point.x / kWorldPoints * 360.0 - 180.0;
    double n = kPi - 2.0 * kPi * point.y / kWorldPoints;
    double latitude = 180.0 / kPi * std::atan(std::sinh(n));
    return {latitude, longitude};
}

ZPCoordinateRegion RegionWithDistance(ZPCoordinate center, double north_south, double east_west) {
    double per_degree = kPi * kEarthRadius / 180.0;
    ZPCoordinateRegion region;
    region.center = center;
    region.span.latitude_delta = north_south / per_degree;
    // Meridians draw together by the cosine of the latitude, so at 60 degrees, where it is 0.5,
    // the same metres span twice as many degrees of longitude as at the equator.
    region.span.longitude_delta = east_west / (per_degree * std::cos(Radians(center.latitude)));
    return region;
}

// The corners are projected separately because Mercator stretches latitude unevenly. As y grows to
// the south, the north-west corner is the origin and both sizes come out positive for positive
// spans.
ZPMapRect RectForRegion(const ZPCoordinateRegion& region) {
    ZPMapPoint north_west =
        PointForCoordinate({region.center.latitude + region.span.latitude_delta / 2,
                            region.center.longitude - region.span.longitude_delta / 2});
    ZPMapPoint south_east =
        PointForCoordinate({region.center.latitude - region.span.latitude_delta / 2,
                            region.center.longitude + region.span.longitude_delta / 2});
    return {north_west.x, north_west.y, south_east.x - north_west.x, south_east.y - north_west.y};
}

double MetersBetween(ZPCoordinate a, ZPCoordinate b) {
    // The central angle by the form that stays exact from coincident points to antipodes.
    double phi1 = Radians(a.latitude), phi2 = Radians(b.latitude);
    double lambda = Radians(b.longitude - a.longitude);
    double across = std::cos(phi2) * std::sin(lambda);
    double along =
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(lambda);
    // The cosine of the central angle, while the root of across and along is its sine. From 0,0 to
    // 0,90 across is 1 and both others are 0, so atan2 gives a quarter turn and the result is the
    // radius times pi / 2.
    double up =
        std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda);
    return kEarthRadius * std::atan2(std::sqrt(across * across + along * along), up);
}

double MetersBetweenPoints(ZPMapPoint a, ZPMapPoint b) {
    return MetersBetween(CoordinateForPoint(a), CoordinateForPoint(b));
}

}  // namespace zp_map

// ---- Annotation views ----

ZPAnnotationView::~ZPAnnotationView() {
    if (annotation_ != nullptr) annotation_->Release();
    if (image_ != nullptr) image_->Release();
    if (left_ != nullptr) left_->Release();
    if (right_ != nullptr) right_->Release();
}

void ZPAnnotationView::SetDragState(int32_t state, bool) {
    int32_t old = drag_state_;
    // Stored before the delegate is called, so that a delegate reading the view sees the new
    // state; the old one is passed along. The animation flag is not used.
    drag_state_ = state;
    if (map_view != nullptr && map_view->delegate != nullptr)
        map_view->delegate->DidChangeDragState(*map_view, this, state, old);
}

// ---- Shapes ----

ZPMapShape* ZPMapShape::MakePolyline(std::vector<ZPCoordinate> points) {
    auto* shape = new ZPMapShape;
    shape->points_ = std::move(points);
    return shape;
}

ZPMapShape* ZPMapShape::MakePolygon(std::vector<ZPCoordinate> points) {
    // Polygons and circles start as a polyline and only have their kind changed, so the points are
    // stored in one place.
    ZPMapShape* shape = MakePolyline(std::move(points));
    shape->shape_ = ZPShapeKind::kPolygon;
    return shape;
}

ZPMapShape* ZPMapShape::MakeCircle(ZPCoordinate center, double radius) {
    // The centre is kept as the only point; Description relies on it when it reads points_[0].
    ZPMapShape* shape = MakePolyline({center});
    shape->shape_ = ZPShapeKind::kCircle;
    shape->radius_ = radius;
    return shape;
}

std::string ZPMapShape::Description() const {
    switch (shape_) {
        case ZPShapeKind::kPolyline:
            return "polyline " + std::to_string(points_.size());
        case ZPShapeKind::kPolygon:
            return "polygon " + std::to_string(points_.size());
        case ZPShapeKind::kCircle:
            return "circle " + Number(points_[0].latitude) + "," + Number(points_[0].longitude) +
                   " " + Number(radius_);
    }
    return "shape";
}

// Calling this marks the width as given even when it is 0, which is what has_width tells apart
// from a width that was not set. The destructor releases both colours.
void ZPMapShape::SetProperties(ZPColor* stroke, ZPColor* fill, double line_width) {
    ZPAssign(properties_.stroke, stroke);
    ZPAssign(properties_.fill, fill);
    properties_.has_width = true;
    properties_.line_width = line_width;
}

ZPMapShape::~ZPMapShape() {
    if (properties_.stroke != nullptr) properties_.stroke->Release();
    if (properties_.fill != nullptr) properties_.fill->Release();
}

// ---- The map view ----

bool ZPMapView::IsLive(const ZPMapView* map, uint64_t serial) {
    const auto& maps = LiveMaps();
    // The list is searched first, so a map that is gone is not read through its pointer. The
    // serial then tells the map apart from a later one that was allocated at the same address.
    return std::find(maps.begin(), maps.end(), map) != maps.end() && map->serial_ == serial;
}

ZPMapView* ZPMapView::Make(ZPRect frame) {
    static uint64_t made = 0;
    auto* map = new ZPMapView;
    map->serial_ = ++made;
    // The base class's SetFrame is called by name so that the first frame is not recorded as a
    // "map frame" line, as the map's own SetFrame would do.
    map->ZPView::SetFrame(frame);
    // A fresh map shows a thousand kilometres square around 0,0.
    map->region_ = zp_map::RegionWithDistance({0, 0}, 1e6, 1e6);
    LiveMaps().push_back(map);
    return map;
}

ZPMapView::~ZPMapView() {
    // The map leaves the live list before anything is released, so IsLive already answers false
    // while its contents go.
    auto& maps = LiveMaps();
    maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
    for (auto& [annotation, view] : views_)
        view->Release();
    // Views waiting for reuse still carry the reference they were made with, just as the shown
    // ones in views_ do, so both sets are released here.
    for (auto& [identifier, views] : reusable_)
        for (ZPAnnotationView* view : views)
            view->Release();
    for (ZPMapAnnotation* annotation : annotations_)
        annotation->Release();
    for (ZPMapShape* shape : overlays_)
        shape->Release();
}

void ZPMapView::SetFrame(ZPRect frame) {
    ZPView::SetFrame(frame);
    ZPRecord("map frame " + Number(frame.x) + "," + Number(frame.y) + "," + Number(frame.width) +
             "," + Number(frame.height));
}

ZPMapRect ZPMapView::VisibleMapRect() const {
    return zp_map::RectForRegion(region_);
}

// Views are brought up to date first: the delegate hears DidAddAnnotationViews for new views
// before RegionDidChange, and finds the views of the new region when it does.
void ZPMapView::RegionChanged(bool animated) {
    Refresh();
    if (delegate != nullptr) delegate->RegionDidChange(*this, animated);
}

void ZPMapView::SetCenterCoordinate(ZPCoordinate center, bool animated) {
    region_.center = center;
    RegionChanged(animated);
}

void ZPMapView::SetRegion(ZPCoordinateRegion region, bool animated) {
    region_ = region;
    RegionChanged(animated);
}

void ZPMapView::SetUserTrackingMode(int32_t mode, bool animated) {
    // Setting the current mode again is silent, so a delegate that sets the same mode from its
    // callback does not start a loop.
    if (mode == tracking_) return;
    tracking_ = mode;
    if (delegate != nullptr) delegate->DidChangeUserTrackingMode(*this, mode, animated);
}

// Null for an annotation that is on the map but outside the visible rectangle, as well as for one
// that was not added.
ZPAnnotationView* ZPMapView::ViewFor(const ZPMapAnnotation* annotation) const {
    auto found = views_.find(annotation);
    return found != views_.end() ? found->second : nullptr;
}

ZPAnnotationView* ZPMapView::DequeueReusableView(const std::string& identifier) {
    auto found = reusable_.find(identifier);
    if (found == reusable_.end() || found->second.empty()) return nullptr;
    // The view leaves the queue together with its reference, which passes to the caller. ShowView
    // takes that reference over again when the delegate returns the view.
    ZPAnnotationView* view = found->second.back();
    found->second.pop_back();
    return view;
}

void ZPMapView::ShowView(ZPMapAnnotation* annotation, std::vector<ZPAnnotationView*>& r_added) {
    // An annotation that already has a view keeps it and is not put in r_added, so the delegate is
    // told of a view only when it appears.
    if (views_.count(annotation) != 0) return;
    ZPAnnotationView* view =
        delegate != nullptr ? delegate->ViewForAnnotation(*this, annotation) : nullptr;
    // The default view: a red pin.
    if (view == nullptr) view = new ZPPinAnnotationView("");
    view->SetAnnotation(annotation);
    view->map_view = this;
    // Placed at the coordinate's point of the frame.
    ZPMapRect rect = VisibleMapRect();
    ZPMapPoint point = zp_map::PointForCoordinate(annotation->Coordinate());
    // The share of the visible rectangle times the frame's size: a point 250 into a rectangle 1000
    // wide, in a frame 320 wide, gives x = 80. A 32 wide view then starts at 64, before its centre
    // offset. An empty rectangle gives 0 instead of dividing by zero.
    double x = rect.width > 0 ? (point.x - rect.x) / rect.width * Frame().width : 0;
    double y = rect.height > 0 ? (point.y - rect.y) / rect.height * Frame().height : 0;
    double width = view->Image() != nullptr ? view->Image()->Width() : 32;
    double height = view->Image() != nullptr ? view->Image()->Height() : 39;
    view->SetFrame({x - width / 2 + view->center_offset.x, y - height / 2 + view->center_offset.y,
                    width, height});
    AddSubview(view);
    views_[annotation] = view;
    r_added.push_back(view);
}

// Takes the view off the map and queues it under its reuse identifier. A selected view loses its
// selection here without DidDeselectAnnotationView being called.
void ZPMapView::HideView(ZPMapAnnotation* annotation) {
    auto found = views_.find(annotation);
    if (found == views_.end()) return;
    ZPAnnotationView* view = found->second;
    views_.erase(found);
    view->selected = false;
    view->RemoveFromSuperview();
    view->map_view = nullptr;
    view->SetAnnotation(nullptr);
    // The queue keeps the reference the view was made with.
    reusable_[view->ReuseIdentifier()].push_back(view);
}

void ZPMapView::Refresh() {
    ZPMapRect rect = VisibleMapRect();
    std::vector<ZPAnnotationView*> added;
    // Works on a copy because ShowView calls the delegate, which may add or remove annotations and
    // so change annotations_ during the loop.
    for (ZPMapAnnotation* annotation : std::vector<ZPMapAnnotation*>(annotations_)) {
        if (rect.Contains(zp_map::PointForCoordinate(annotation->Coordinate())))
            ShowView(annotation, added);
        else
            HideView(annotation);
    }
    // One call reports all the views of this pass together, after the last of them was placed.
    if (!added.empty() && delegate != nullptr) delegate->DidAddAnnotationViews(*this, added);
}

void ZPMapView::AddAnnotation(ZPMapAnnotation* annotation) {
    // members_ mirrors annotations_ for quick lookup, and the two must change together. Null and
    // an annotation already on the map are ignored, so each is retained once.
    if (annotation == nullptr || !members_.insert(annotation).second) return;
    annotation->Retain();
    annotations_.push_back(annotation);
    std::vector<ZPAnnotationView*> added;
    // The delegate is asked for a view only if the point is visible now; otherwise Refresh asks
    // when a later region brings it into view.
    if (VisibleMapRect().Contains(zp_map::PointForCoordinate(annotation->Coordinate())))
        ShowView(annotation, added);
    if (!added.empty() && delegate != nullptr) delegate->DidAddAnnotationViews(*this, added);
}

void ZPMapView::RemoveAnnotation(ZPMapAnnotation* annotation) {
    if (members_.erase(annotation) == 0) return;
    HideView(annotation);
    annotations_.erase(std::find(annotations_.begin(), annotations_.end(), annotation));
    // Released last, since this may be the final reference and HideView and the search above still
    // use the annotation.
    annotation->Release();
}

void ZPMapView::SelectAnnotation(ZPMapAnnotation* annotation, bool) {
    ZPAnnotationView* view = ViewFor(annotation);
    if (view == nullptr || view->selected) return;
    // At most one view is selected: the delegate hears of the old one's deselection before the new
    // selection. An annotation without a view cannot be selected, and selecting it twice reports
    // once.
    for (auto& [other, shown] : views_)
        if (shown->selected) DeselectAnnotation(const_cast<ZPMapAnnotation*>(other), false);
    view->selected = true;
    if (delegate != nullptr) delegate->DidSelectAnnotationView(*this, view);
}

void ZPMapView::DeselectAnnotation(ZPMapAnnotation* annotation, bool) {
    ZPAnnotationView* view = ViewFor(annotation);
    if (view == nullptr || !view->selected) return;
    view->selected = false;
    if (delegate != nullptr) delegate->DidDeselectAnnotationView(*this, view);
}

void ZPMapView::AddOverlay(ZPMapShape* shape) {
    // The overlay is kept whether or not the delegate gives a renderer. Nothing checks for
    // duplicates, so a shape added twice is held twice and needs two removals.
    shape->Retain();
    overlays_.push_back(shape);
    ZPOverlayRenderer renderer;
    if (delegate == nullptr || !delegate->RendererForOverlay(*this, shape, renderer)) {
        ZPRecord("map overlay " + shape->Description() + " without a renderer");
        return;
    }
    ZPRecord("map overlay " + shape->Description() + " renderer " + renderer.kind + " stroke " +
             ColorText(renderer.stroke) + " fill " + ColorText(renderer.fill) + " width " +
             Number(renderer.line_width));
}

void ZPMapView::RemoveOverlay(ZPMapShape* shape) {
    auto found = std::find(overlays_.begin(), overlays_.end(), shape);
    if (found == overlays_.end()) return;
    overlays_.erase(found);
    // Recorded before the release, which may destroy the shape whose description is read.
    ZPRecord("map remove overlay " + shape->Description());
    shape->Release();
}

// Counts from 1 in the order of adding and drops any fraction: 1 is the first annotation, 2.9 the
// second. Anything below 1 or above the number of annotations gives null.
ZPMapAnnotation* ZPMapView::AnnotationAt(double number) const {
    if (number < 1 || number > static_cast<double>(annotations_.size())) return nullptr;
    return annotations_[static_cast<size_t>(number) - 1];
}

// Turns one scenario event into what a user or the system would cause. "loaded" and "userlocation"
// concern the whole map; every other word needs the annotation's number as its first number, and
// complains if there is none.
void ZPMapView::Deliver(const ZPEvent& event) {
    const std::string& what = event.words.empty() ? std::string() : event.words[0];
    if (what == "loaded") {
        if (delegate != nullptr) delegate->DidFinishLoadingMap(*this);
        return;
    }
    if (what == "userlocation") {
        if (shows_user_location && delegate != nullptr && event.numbers.size() == 2)
            delegate->DidUpdateUserLocation(*this, {event.numbers[0], event.numbers[1]});
        return;
    }
    ZPMapAnnotation* annotation = event.numbers.empty() ? nullptr : AnnotationAt(event.numbers[0]);
    if (annotation == nullptr) {
        ZPComplain("simulator: map " + what + ": no annotation " +
                   (event.numbers.empty() ? std::string() : Number(event.numbers[0])));
        return;
    }
    ZPAnnotationView* view = ViewFor(annotation);
    if (what == "select") return SelectAnnotation(annotation, true);
    if (what == "deselect") return DeselectAnnotation(annotation, true);
    if (view == nullptr) return;
    if (what == "callout") {
        // A tap on the callout counts only if the callout could be open: the view is selected, may
        // show one and has an accessory on at least one side.
        if (view->selected && view->can_show_callout && delegate != nullptr &&
            (view->LeftAccessory() != nullptr || view->RightAccessory() != nullptr))
            delegate->CalloutAccessoryTapped(*this, view);
        return;
    }
    // The numbers are the annotation and its new coordinate: 2, 48.5, 9.1 drags the second
    // annotation to 48.5,9.1.
    if (what == "drag" && view->draggable && event.numbers.size() == 3) {
        ZPCoordinate to = {event.numbers[1], event.numbers[2]};
        // The map may go, or the annotation be removed, before the finger lifts: the drag then
        // ends with nothing moved.
        view->Retain();
        annotation->Retain();
        view->SetDragState(kZPDragStateStarting, true);
        // The finger moves for a while before it lifts.
        ZPAfter(ZPSimulator::kUserDelay, [this, serial = serial_, view, annotation, to] {
            // IsLive must come first, as the other two tests read members of the map. The last one
            // catches an annotation that was hidden, or shown again with a different view, in the
            // meantime.
            if (IsLive(this, serial) && members_.count(annotation) != 0 &&
                ViewFor(annotation) == view) {
                view->SetDragState(kZPDragStateDragging, false);
                // The coordinate is set before the ending state is reported, so that the delegate
                // can read the new place from the annotation at that moment.
                annotation->SetCoordinate(to);
                view->SetDragState(kZPDragStateEnding, true);
            }
            // Both references taken before the delay are given back whether or not the drag went
            // through.
            annotation->Release();
            view->Release();
        });
    }
}

void ZPMapEvent(const ZPEvent& event) {
    // Runs over a copy of the list, so a map made by a delegate during the event does not disturb
    // the loop and does not receive this event.
    for (ZPMapView* map : std::vector<ZPMapView*>(LiveMaps()))
        map->Deliver(event);
}

// ---- Animations ----

void ZPAnimate(double duration, double delay, uint32_t options,
               const std::function<void()>& changes, std::function<void(bool)> completion) {
    char text[128];
    snprintf(text, sizeof text, "animate %g delay %g options 0x%x", duration, delay, options);
    ZPRecord(text);
    // The changes take effect at once, with no steps in between; only the completion waits.
    if (changes) changes();
    if (!completion) return;
    // Seconds are rounded to whole milliseconds: a duration of 0.3 with a delay of 0.1 completes
    // after 400. The completion is always told that the animation finished.
    ZPAfter(static_cast<uint64_t>(std::llround((duration + delay) * 1000)),
            [completion = std::move(completion)] { completion(true); });
}

// ---- Directions ----

ZPDirectionsResponse::ZPDirectionsResponse(std::vector<ZPRoute> routes)
    : routes_(std::move(routes)) {}

// The polylines belong to the response, so a caller that wants one for longer must retain it.
ZPDirectionsResponse::~ZPDirectionsResponse() {
    for (auto& [key, shape] : polylines_)
        shape->Release();
}

// Step 0 means the whole route and steps count from 1. Each shape is made on first request and
// kept, so asking again gives the same object. The indices are not checked: route must be below
// the number of routes and step at most that route's number of steps.
ZPMapShape* ZPDirectionsResponse::Polyline(size_t route, size_t step) {
    auto found = polylines_.find({route, step});
    if (found != polylines_.end()) return found->second;
    const ZPRoute& chosen = routes_[route];
    std::vector<ZPCoordinate> points;
    if (step == 0) {
        // The whole route is its start followed by the end of each step, so two steps give three
        // points. This needs the points that PlaceSteps has filled in; a route without steps is a
        // line between its two ends.
        points.push_back(chosen.from);
        for (const ZPRouteStep& each : chosen.steps)
            points.push_back(each.points.back());
        if (chosen.steps.empty()) points.push_back(chosen.to);
    } else {
        points = chosen.steps[step - 1].points;
    }
    ZPMapShape* shape = ZPMapShape::MakePolyline(std::move(points));
    polylines_[{route, step}] = shape;
    return shape;
}

namespace {

int64_t TransportType(const std::string& word) {
    if (word == "walking") return 2;
    if (word == "any") return 268435455;
    if (word == "automobile") return 1;
    // Any other word is read as a decimal number; text that does not start with one gives 0.
    return strtoll(word.c_str(), nullptr, 10);
}

[[nodiscard]] bool ReadCoordinate(const std::string& text, ZPCoordinate& r_coordinate) {
    // Both numbers must be read for true; on false the latitude may already have been overwritten,
    // so the result must then be dropped.
    return sscanf(text.c_str(), "%lf,%lf", &r_coordinate.latitude, &r_coordinate.longitude) == 2;
}

// The step ends lie along the straight line between the route's ends, each as far along as the
// distances of the steps before it and its own make of the whole.
void PlaceSteps(ZPRoute& route) {
    double total = 0;
    for (const ZPRouteStep& step : route.steps)
        total += step.distance;
    double done = 0;
    ZPCoordinate start = route.from;
    for (size_t i = 0; i < route.steps.size(); ++i) {
        ZPRouteStep& step = route.steps[i];
        done += step.distance;
        // Distances of 100 and 300 put the step ends at 0.25 and 1 of the way. When all distances
        // are 0 the steps share the line evenly: four of them end at 0.25, 0.5, 0.75 and 1.
        double part = total > 0 ? done / total : static_cast<double>(i + 1) / route.steps.size();
        ZPCoordinate end = {
            route.from.latitude + (route.to.latitude - route.from.latitude) * part,
            route.from.longitude + (route.to.longitude - route.from.longitude) * part};
        // Each step begins where the one before it ended, which keeps the route's line unbroken.
        step.points = {start, end};
        start = end;
    }
}

}  // namespace

// Reads the "route" fact line by line. A route line has seven fields split by bars: from, to,
// name, distance, seconds, transport, and notices split by semicolons. A line starting with "step
// " has four: instructions, notice, distance, transport. Without a simulator the list is empty.
std::vector<ZPRoute> ZPScenarioRoutes() {
    std::vector<ZPRoute> routes;
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return routes;
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::string all = simulator->Fact("route");
             size_t start = 0;
             // A newline at the end gives one more, empty line; it splits into a single field and
             // is passed over like any line with the wrong number of fields.
             while (!all.empty() && start <= all.size()) {
                 size_t end = all.find('\n', start);
                 if (end == std::string::npos) end = all.size();
                 lines.push_back(all.substr(start, end - start));
                 start = end + 1;
             }
             return lines;
         }()) {
        std::vector<std::string> fields;
        bool is_step = line.compare(0, 5, "step ") == 0;
        std::string rest = is_step ? line.substr(5) : line;
        size_t start = 0;
        while (true) {
            size_t bar = rest.find('|', start);
            // For the last field the length is npos, which makes substr take all that is left.
            // Empty fields are kept, so positions stay fixed.
            fields.push_back(rest.substr(start, bar == std::string::npos ? bar : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        if (is_step) {
            // A step belongs to the latest route read, so one that comes before any route is
            // dropped.
            if (routes.empty() || fields.size() != 4) continue;
            ZPRouteStep step;
            step.instructions = fields[0];
            step.notice = fields[1];
            step.distance = strtod(fields[2].c_str(), nullptr);
            step.transport = TransportType(fields[3]);
            routes.back().steps.push_back(std::move(step));
            continue;
        }
        ZPRoute route;
        if (fields.size() != 7 || !ReadCoordinate(fields[0], route.from) ||
            !ReadCoordinate(fields[1], route.to))
            continue;
        route.name = fields[2];
        route.distance = strtod(fields[3].c_str(), nullptr);
        route.seconds = strtod(fields[4].c_str(), nullptr);
        route.transport = TransportType(fields[5]);
        size_t at = 0;
        while (!fields[6].empty() && at <= fields[6].size()) {
            size_t semicolon = fields[6].find(';', at);
            if (semicolon == std::string::npos) semicolon = fields[6].size();
            route.notices.push_back(fields[6].substr(at, semicolon - at));
            at = semicolon + 1;
        }
        routes.push_back(std::move(route));
    }
    // Steps are placed only after all lines are read, because each position depends on the total
    // distance of the route's steps.
    for (ZPRoute& route : routes)
        PlaceSteps(route);
    return routes;
}

void ZPCalculateDirections(
    ZPCoordinate from, ZPCoordinate to,
    std::function<void(ZPDirectionsResponse*, const std::string&)> completion) {
    char text[160];
    snprintf(text, sizeof text, "directions %f,%f %f,%f", from.latitude, from.longitude,
             to.latitude, to.longitude);
    ZPRecord(text);
    std::vector<ZPRoute> found;
    // The scenario is read afresh for each request. A route fits if each of its ends lies within
    // 100 metres of the one asked for, and several may fit; they keep the scenario's order.
    for (ZPRoute& route : ZPScenarioRoutes())
        if (zp_map::MetersBetween(route.from, from) <= 100 &&
            zp_map::MetersBetween(route.to, to) <= 100)
            found.push_back(std::move(route));
    // The service answers a moment later, on the run loop.
    ZPAfter(ZPSimulator::kUserDelay,
            [found = std::move(found), completion = std::move(completion)]() mutable {
                // The completion gets either null with an error text, or a response with an empty
                // one.
                if (found.empty()) return completion(nullptr, "Directions Not Available");
                auto* response = new ZPDirectionsResponse(std::move(found));
                completion(response, "");
                // Drops the reference the response was made with, so a receiver that keeps it
                // beyond the call must retain it.
                response->Release();
            });
}
