// tambMK: one native map view over the engine's view: shown, placed, centred and zoomed by
// scripts, with pin and image annotations, polyline, polygon and circle overlays, and route
// directions kept by id; the map's events come back as messages to the script that made it.
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/maps.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Coordinates are read in double precision: a single-precision read would move a longitude by
// up to 1.7 m before anything is computed from it.
[[nodiscard]] bool ReadCoordinate(const std::string& text, ZPCoordinate& r_coordinate) {
    // Blanks before a number are accepted, a blank before the comma is not, and text after the
    // second number is ignored: "51.5, -0.12" reads, "51.5 ,-0.12" does not. On failure
    // r_coordinate keeps what it had, so callers must test the result.
    double latitude = 0, longitude = 0;
    if (sscanf(text.c_str(), "%lf,%lf", &latitude, &longitude) != 2) return false;
    r_coordinate = {latitude, longitude};
    return true;
}

std::string CoordinateText(ZPCoordinate coordinate) {
    char text[96];
    snprintf(text, sizeof text, "%f,%f", coordinate.latitude, coordinate.longitude);
    return text;
}

// The blanks in the pattern let spaces stand on both sides of the comma, so "10 , 20" reads here
// although the same spacing fails in ReadCoordinate. r_point is written only when both numbers
// were found.
[[nodiscard]] bool ReadPoint(const std::string& text, ZPPoint& r_point) {
    float x = 0, y = 0;
    if (sscanf(text.c_str(), " %f , %f ", &x, &y) != 2) return false;
    r_point = {x, y};
    return true;
}

const char* Truth(bool value) {
    return value ? "true" : "false";
}

// Pixels per map view unit. tambMKSet divides by it, so a failed query or a scale of zero or less
// falls back to 1.0 and no caller has to guard the division.
double Scale() {
    double scale = 1.0;
    if (XJInterfaceQueryViewScale(&scale) != kXJErrorNone || scale <= 0) scale = 1.0;
    return scale;
}

// The string is autoreleased: callers pass it straight on, as the Post calls do, and must neither
// release it nor keep it without a Retain of their own.
ZPString* Native(const std::string& text) {
    return static_cast<ZPString*>(ZPString::MakeNative(text.data(), text.size())->Autorelease());
}

// A colour of four numbers (the last the opacity) or three, on the 0 to 255 scale; none
// otherwise.
ZPColor* ColorFrom(const std::string& text) {
    // The four-number pattern goes first because the three-number one would also match the start
    // of four numbers and lose the opacity. "255,0,0,128" gives red at about 0.5 opacity;
    // "255,0,0" fails the first test with three numbers read and comes out fully opaque.
    float r = 0, g = 0, b = 0, a = 0;
    if (sscanf(text.c_str(), "%f,%f,%f,%f", &r, &g, &b, &a) == 4)
        return static_cast<ZPColor*>(
            ZPColor::MakeRgb(r / 255.0, g / 255.0, b / 255.0, a / 255.0)->Autorelease());
    if (sscanf(text.c_str(), "%f,%f,%f", &r, &g, &b) == 3)
        return static_cast<ZPColor*>(
            ZPColor::MakeRgb(r / 255.0, g / 255.0, b / 255.0, 1.0)->Autorelease());
    return nullptr;
}

// ---- Annotations ----

class com_tamb_MK_Annotation final : public ZPMapAnnotation {
public:
    com_tamb_MK_Annotation(ZPCoordinate coordinate, const std::string& title,
                           const std::string& subtitle, int32_t id)
        : annotationID(id), coordinate(coordinate), title(title), subtitle(subtitle) {}
    ZPCoordinate Coordinate() const override { return coordinate; }
    void SetCoordinate(ZPCoordinate to) override { coordinate = to; }
    // The annotation keeps its own reference, which the destructor gives back, so callers release
    // theirs after the call. A null takes the picture away, and the next view made for the
    // annotation is then a pin.
    void setImage(ZPImage* to) { ZPAssign(image, to); }
    void setCalloutImage(ZPImage* to) { ZPAssign(calloutImage, to); }

    // The number scripts use, matched by FindAnnotation and sent with the map's messages. Add
    // takes it from the counter in MapState.
    int32_t annotationID;
    ZPCoordinate coordinate;
    std::string title, subtitle;
    // Read only when there is no image, as picture views have no pin to colour.
    uint32_t pinColor = kZPPinColorRed;
    // animateDrop is also written by ViewForAnnotation, which turns it off when the annotation
    // lies outside the visible part of the map. Nothing after Add turns it on again.
    bool showCallout = true, animateDrop = true, draggable = false, showCalloutButton = true;
    ZPImage* image = nullptr;
    ZPImage* calloutImage = nullptr;
    ZPPoint centerOffset;

protected:
    // Protected, so an annotation can't be deleted directly or put on the stack: it goes when its
    // last reference is released.
    ~com_tamb_MK_Annotation() override {
        if (image != nullptr) image->Release();
        if (calloutImage != nullptr) calloutImage->Release();
    }
};

// Null for an annotation of another class, such as the map's own mark for the user's location. The
// delegate methods rely on that null to pass over what scripts did not add.
com_tamb_MK_Annotation* AsOurs(ZPMapAnnotation* annotation) {
    return dynamic_cast<com_tamb_MK_Annotation*>(annotation);
}

// The bounce at the end of a drop or a drag: squashed, then back (the simulated views have no
// transform, so only the timing is kept).
void Bounce(std::function<void(bool)> done) {
    // Two stages of 0.05 and 0.1 seconds. If the first is interrupted the second is not started
    // and done gets false at once; otherwise the second stage hands its own flag to done. Callers
    // release references in done, so it must be called once on either path.
    ZPAnimate(0.05, 0, 0, {}, [done = std::move(done)](bool finished) {
        if (!finished) {
            if (done) done(false);
            return;
        }
        ZPAnimate(0.1, 0, 0, {}, done);
    });
}

class com_tamb_MK_AnnotationView final : public ZPAnnotationView {
public:
    // The name passed to the base is the one ViewForAnnotation asks for when it looks for a view
    // to reuse. Change both together, or picture views will not be found again.
    com_tamb_MK_AnnotationView() : ZPAnnotationView("image") {}
    std::string ClassName() const override { return "com_tamb_MK_AnnotationView"; }

    // The delegate is told first, while drag_state_ still holds the old state. drag_state_ itself
    // moves on only when an animation completes: to dragging after the lift, to none through End
    // after a drop or a cancel.
    void SetDragState(int32_t state, bool animated) override {
        if (mapView != nullptr && mapView->delegate != nullptr)
            mapView->delegate->DidChangeDragState(*mapView, this, state, drag_state_);
        if (!animated) return;
        // How far the view moves to sit 20 above the finger; y grows downwards, so a negative
        // value is up. With the finger at 30 and a view 40 high the lift is 30 - 40 - 20 = -30,
        // and a frame at y 100 goes to 70.
        double lift = fingerPoint.y - Frame().height - 20;
        ZPRect frame = Frame();
        // The frame is copied once, so each stage is measured from where the view stood when this
        // call began and not from where the last stage left it. That is why move(0) sets the view
        // down again after a lift.
        auto move = [this, frame](double by) {
            return [this, frame, by] {
                SetFrame({frame.x, frame.y + by, frame.width, frame.height});
            };
        };
        // Keeps the view alive while animations that capture this are pending. Each path below
        // must give the reference back exactly once: in the completion of the lift, in End, or in
        // the default case.
        Retain();
        switch (state) {
            case kZPDragStateStarting:
                ZPAnimate(0.2, 0, 0, move(lift), [this](bool) {
                    drag_state_ = kZPDragStateDragging;
                    Release();
                });
                return;
            case kZPDragStateEnding:
                ZPAnimate(0.2, 0, 0, move(lift), [this, move, lift](bool) {
                    // The outer completion ignores its flag, so the way down starts even if the
                    // lift was cut short. If the way down is interrupted the bounce is skipped and
                    // End runs straight away.
                    ZPAnimate(0.1, 0.04, 0x30000, move(0), [this](bool finished) {
                        if (!finished) return End();
                        Bounce([this](bool) { End(); });
                    });
                    (void)lift;
                });
                return;
            case kZPDragStateCanceling:
                // A cancel moves by the opposite of the lift and then bounces twice. Each
                // completion that reports an interruption goes directly to End, so no path runs it
                // twice.
                ZPAnimate(0.1, 0.04, 0x30000, move(-lift), [this](bool finished) {
                    if (!finished) return End();
                    Bounce([this](bool again) {
                        if (!again) return End();
                        Bounce([this](bool) { End(); });
                    });
                });
                return;
            default:
                // No animation is started for other states, so no completion will release the view
                // and it has to be done here.
                Release();
                return;
        }
    }

    // A plain pointer without a reference, set by ViewForAnnotation when it makes the view.
    // SetDragState tests it, and the delegate behind it, before use.
    ZPMapView* mapView = nullptr;
    ZPPoint fingerPoint;

private:
    // The release comes last because it may destroy the view; a member touched after it could be
    // gone.
    void End() {
        drag_state_ = kZPDragStateNone;
        Release();
    }
};

// ---- The controller ----

class com_tamb_MK_MapViewController final : public ZPMapViewDelegate {
public:
    // The script object whose handler is running becomes the target of all later messages. If it
    // can't be had, target stays null and Post drops the messages while the map itself still
    // works.
    com_tamb_MK_MapViewController() {
        map = ZPMapView::Make({0, 0, 0, 0});
        base = ZPViewController::Make();
        if (XJContextMe(&target) != kXJErrorNone) target = nullptr;
        map->delegate = this;
    }
    ~com_tamb_MK_MapViewController() override { cleanup(); }
    com_tamb_MK_MapViewController(const com_tamb_MK_MapViewController&) = delete;
    com_tamb_MK_MapViewController& operator=(const com_tamb_MK_MapViewController&) = delete;

    // Can be called more than once: each pointer is set to null after its release and the overlay
    // table is emptied, so a second call finds nothing to give back. The destructor depends on
    // this for all of its work.
    void cleanup() {
        for (auto& [id, shape] : overlays)
            shape->Release();
        overlays.clear();
        if (target != nullptr) (void)XJObjectRelease(target);
        target = nullptr;
        if (map != nullptr) {
            // Cleared before the release because a parent view may hold its own reference to the
            // map. The map would then live on and call a controller that has been deleted.
            map->delegate = nullptr;
            map->Release();
        }
        map = nullptr;
        if (base != nullptr) base->Release();
        base = nullptr;
    }

    // The view tree is touched only when the flag differs from mapVisible, so showing a shown map
    // does not add it twice and hiding a hidden one does not remove it.
    void showMap(bool flag) {
        ZPView* view = nullptr;
        if (XJInterfaceQueryView(&view) != kXJErrorNone) view = nullptr;
        if (flag && !mapVisible && view != nullptr)
            view->AddSubview(map);
        else if (!flag && mapVisible)
            map->RemoveFromSuperview();
        mapVisible = flag;
    }

    // Takes a reference of its own for the table, so the caller still has to release the one it
    // came with. The count goes up before use: the first id is 1, which leaves 0 free for the
    // handlers to return on failure.
    int32_t addOverlay(ZPMapShape* shape) {
        ++overlaySequence;
        shape->Retain();
        overlays[overlaySequence] = shape;
        map->AddOverlay(shape);
        return overlaySequence;
    }

    // The shape leaves the map first, while the table's reference still keeps it alive, then that
    // reference goes, and the entry is erased last because found is used until then. The id is not
    // given out again by this controller.
    void deleteOverlay(int32_t id) {
        auto found = overlays.find(id);
        if (found == overlays.end()) {
            XJExceptionRaise("overlay does not exist");
            return;
        }
        map->RemoveOverlay(found->second);
        found->second->Release();
        overlays.erase(found);
    }

    // "east-west,north-south" metres of the visible rectangle, along its middle lines.
    static std::string RegionText(const ZPMapView* view) {
        // A null view gives an empty rectangle, and so two measurements of one point against
        // itself. For a rectangle at 0,0 of 100 by 60 the points measured are 0,30 to 100,30 and
        // then 50,0 to 50,60. The result is rounded to whole metres.
        ZPMapRect rect = view != nullptr ? view->VisibleMapRect() : ZPMapRect{};
        double east_west = zp_map::MetersBetweenPoints(
            {rect.x, rect.y + rect.height / 2}, {rect.x + rect.width, rect.y + rect.height / 2});
        double north_south = zp_map::MetersBetweenPoints(
            {rect.x + rect.width / 2, rect.y}, {rect.x + rect.width / 2, rect.y + rect.height});
        char text[96];
        snprintf(text, sizeof text, "%.0f,%.0f", east_west, north_south);
        return text;
    }

    // ---- The map view's delegate ----

    void DidFinishLoadingMap(ZPMapView&) override { Post("tambMKMapLoaded", ""); }
    void DidUpdateUserLocation(ZPMapView&, ZPCoordinate coordinate) override {
        Post("tambMKUserLocationChanged", "S", Native(CoordinateText(coordinate)));
    }
    void DidChangeUserTrackingMode(ZPMapView&, int32_t mode, bool) override {
        // The same three words tambMKSet accepts for modes 0, 1 and 2, so a script can compare the
        // message with what it set.
        const char* word = mode == 0   ? "none"
                           : mode == 1 ? "follow"
                           : mode == 2 ? "follow with heading"
                                       : "unknown";
        Post("tambMKUserTrackingModeChanged", "S", Native(word));
    }
    void RegionDidChange(ZPMapView& view, bool animated) override {
        Post("tambMKRegionChanged", "Sb", Native(RegionText(&view)), animated);
    }

    // Null means no view of ours. Otherwise the kind follows the image: a picture view if the
    // annotation has one, a pin if not. tambMKAnnotationSet takes an annotation off and adds it
    // again so that this runs with the new values.
    ZPAnnotationView* ViewForAnnotation(ZPMapView& view, ZPMapAnnotation* annotation) override {
        com_tamb_MK_Annotation* ours = AsOurs(annotation);
        if (ours == nullptr || annotation->IsUserLocation()) return nullptr;
        // A drop is kept only for annotations that can be seen landing. The answer is stored
        // because DidAddAnnotationViews reads the same field afterwards to pick the views it
        // moves.
        if (ours->animateDrop)
            ours->animateDrop =
                view.VisibleMapRect().Contains(zp_map::PointForCoordinate(ours->coordinate));
        ZPAnnotationView* shown = nullptr;
        if (ours->image != nullptr) {
            shown = view.DequeueReusableView("image");
            if (shown == nullptr) {
                auto* made = new com_tamb_MK_AnnotationView;
                made->mapView = &view;
                shown = made;
            }
            shown->SetImage(ours->image);
            shown->center_offset = ours->centerOffset;
        } else {
            shown = view.DequeueReusableView("pin");
            if (shown == nullptr) shown = new ZPPinAnnotationView("pin");
            // The reuse queue hands back the base class, so the pin's own fields are reached
            // through a checked cast.
            if (auto* pin = dynamic_cast<ZPPinAnnotationView*>(shown)) {
                pin->pin_color = ours->pinColor;
                pin->animates_drop = ours->animateDrop;
            }
        }
        // Set on reused views as well as new ones, since a view from the queue still has the
        // settings of the annotation it last showed.
        shown->can_show_callout = ours->showCallout;
        shown->draggable = ours->draggable;
        // A reused view keeps the accessories it had: nothing clears them.
        if (ours->showCalloutButton) {
            // The view holds the button once it is set, so the reference from Make is given back
            // straight after; the callout picture below is handled the same way.
            ZPButton* button = ZPButton::Make(2);
            shown->SetRightAccessory(button);
            button->Release();
        }
        if (ours->calloutImage != nullptr) {
            auto* image_view = static_cast<ZPImageView*>(new ZPImageView);
            image_view->SetImage(ours->calloutImage);
            shown->SetLeftAccessory(image_view);
            image_view->Release();
        }
        return shown;
    }

    // Pins are passed over because ViewForAnnotation has already given them the built-in drop
    // through animates_drop. Picture views have none, so their fall is animated here by moving the
    // frame.
    void DidAddAnnotationViews(ZPMapView& view,
                               const std::vector<ZPAnnotationView*>& views) override {
        for (size_t index = 0; index < views.size(); ++index) {
            ZPAnnotationView* added = views[index];
            com_tamb_MK_Annotation* ours = AsOurs(added->Annotation());
            if (ours == nullptr || !ours->animateDrop ||
                dynamic_cast<ZPPinAnnotationView*>(added) != nullptr ||
                !view.VisibleMapRect().Contains(zp_map::PointForCoordinate(ours->coordinate)))
                continue;
            // The frame the map chose is the landing place, and the start is one height of the
            // base view above it. With a landing y of 200 and a height of 480 the fall begins at
            // -280.
            ZPRect end = added->Frame();
            ZPRect start = end;
            start.y -= base->View()->Frame().height;
            added->SetFrame(start);
            added->Retain();
            // Views start 0.04 seconds apart by their index, so the third begins after 0.08
            // seconds; skipped views still use up their slot. The reference taken above is held
            // through the fall and the bounce and given back when the bounce reports.
            ZPAnimate(
                0.5, 0.04 * static_cast<double>(index), 0x30000,
                [added, end] { added->SetFrame(end); },
                [added](bool) { Bounce([added](bool) { added->Release(); }); });
        }
    }

    void DidSelectAnnotationView(ZPMapView&, ZPAnnotationView* view) override {
        if (auto* ours = AsOurs(view->Annotation()))
            Post("tambMKAnnotationSelected", "i", ours->annotationID);
    }
    void DidDeselectAnnotationView(ZPMapView&, ZPAnnotationView* view) override {
        if (auto* ours = AsOurs(view->Annotation()))
            Post("tambMKAnnotationDeselected", "i", ours->annotationID);
    }
    void CalloutAccessoryTapped(ZPMapView&, ZPAnnotationView* view) override {
        if (auto* ours = AsOurs(view->Annotation()))
            Post("tambMKAnnotationCalloutTapped", "i", ours->annotationID);
    }
    // Scripts hear only of the drop, not of the start, the move or a cancel. The message goes out
    // as the ending state is entered, so it comes before the landing animation and carries the
    // coordinate held at that moment.
    void DidChangeDragState(ZPMapView&, ZPAnnotationView* view, int32_t state, int32_t) override {
        auto* ours = AsOurs(view->Annotation());
        if (ours == nullptr || state != kZPDragStateEnding) return;
        Post("tambMKAnnotationDropped", "iS", ours->annotationID,
             Native(CoordinateText(ours->coordinate)));
    }

    // Stroke and line width apply to the three kinds alike; a polyline encloses nothing, so its
    // fill is not passed on. The values are those AddShape stored on the shape before adding it.
    bool RendererForOverlay(ZPMapView&, ZPMapShape* shape, ZPOverlayRenderer& renderer) override {
        const ZPShapeProperties& properties = shape->Properties();
        switch (shape->Shape()) {
            case ZPShapeKind::kPolyline:
                renderer.kind = "PolylineRenderer";
                break;
            case ZPShapeKind::kPolygon:
                renderer.kind = "PolygonRenderer";
                renderer.fill = properties.fill;
                break;
            case ZPShapeKind::kCircle:
                renderer.kind = "CircleRenderer";
                renderer.fill = properties.fill;
                break;
        }
        renderer.stroke = properties.stroke;
        renderer.line_width = static_cast<float>(properties.line_width);
        return true;
    }

    // The object that made the map, held by a reference until cleanup.
    XJObjectRef target = nullptr;
    ZPMapView* map = nullptr;
    bool mapVisible = false;
    // One reference per entry, given back by deleteOverlay or cleanup.
    std::map<int32_t, ZPMapShape*> overlays;
    // The last id given. It belongs to the controller, so the ids of a new map start at 1 again.
    int32_t overlaySequence = 0;
    // The view controller's own view, whose height the drop starts above.
    ZPViewController* base = nullptr;

private:
    template <typename... Args>
    void Post(const char* message, const char* signature, Args... args) {
        // The signature has one letter for each argument, in order: S for a ZPString, i for an
        // int32_t, b for a bool. "Sb" goes with the region text and the animated flag. A message
        // with another argument needs both changed together.
        if (target != nullptr) (void)XJObjectPost(target, message, signature, args...);
    }
};

// What lasts between handler calls. The controller is owned here by plain pointer and deleted by
// tambMKDelete; the directions do not depend on it and outlive a deleted map.
struct MapState {
    com_tamb_MK_MapViewController* controller = nullptr;
    // Starts at 1 so that 0 from Add can mean that nothing was added.
    int32_t annotation_counter = 1;
    bool has_directions = false;
    std::map<int32_t, ZPDirectionsResponse*> directions;
    int32_t directions_counter = 1;
};

// Built on the first call and kept for the life of the process, so the handlers and the directions
// callback share one state without any set-up in tambMKStartup.
MapState& State() {
    static MapState state;
    return state;
}

// The gate for handlers that need a map: without one it raises the error and returns null, so the
// caller only has to leave with an empty result and must not raise again.
com_tamb_MK_MapViewController* Controller() {
    com_tamb_MK_MapViewController* controller = State().controller;
    if (controller == nullptr) XJExceptionRaise("map not created yet");
    return controller;
}

// ---- Map handlers ----

enum MapProperty : int32_t {
    // Numbering starts at 1 here and at 0 for annotation properties. The word tables refer to
    // these names, so the numbers matter only in being distinct.
    kRect = 1,
    kVisible,
    kCenterCoordinate,
    kRegion,
    kShowsUserLocation,
    kScrollEnabled,
    kUserTrackingMode,
    kZoomEnabled,
    kMapType
};

// One map at a time: a second create raises an error and leaves the first map as it was.
void tambMKCreate() {
    MapState& state = State();
    if (state.controller != nullptr) {
        XJExceptionRaise("map already created");
        return;
    }
    state.controller = new com_tamb_MK_MapViewController;
}

// The map is hidden while the controller still has it, so it is out of its parent view before the
// destructor releases it. Annotation ids start at 1 again for the next map, so an id from the old
// map can come to name a new annotation.
void tambMKDelete() {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return;
    controller->showMap(false);
    controller->map->delegate = nullptr;
    delete controller;
    State().controller = nullptr;
    State().annotation_counter = 1;
}

// Values arrive as text. Only the exact word "true" counts as true, anything else as false. A
// rectangle, centre or region that can't be read leaves the map unchanged and raises no error.
void tambMKSet(int32_t pProperty, const char* pValue, bool pAnimated) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return;
    ZPMapView* map = controller->map;
    std::string value = pValue;
    bool truth = value == "true";
    switch (pProperty) {
        case kRect: {
            float left = 0, top = 0, right = 0, bottom = 0;
            if (sscanf(pValue, " %f , %f , %f , %f ", &left, &top, &right, &bottom) != 4) return;
            // Scripts give edges in their own pixels, the view takes origin and size in its units.
            // At scale 2, "20,40,340,520" becomes left 10, top 20, width 160 and height 240.
            float width = right - left, height = bottom - top;
            double scale = Scale();
            map->SetFrame({left / scale, top / scale, width / scale, height / scale});
            return;
        }
        case kVisible:
            return controller->showMap(truth);
        case kCenterCoordinate: {
            ZPCoordinate center;
            if (ReadCoordinate(value, center)) map->SetCenterCoordinate(center, pAnimated);
            return;
        }
        case kRegion: {
            // The region is laid around the current centre, so a script that wants both sets the
            // centre first and the region after it.
            ZPCoordinate center = map->CenterCoordinate();
            float north_south = 0, east_west = 0;
            if (sscanf(pValue, "%f,%f", &north_south, &east_west) != 2) return;
            map->SetRegion(zp_map::RegionWithDistance(center, north_south, east_west), pAnimated);
            return;
        }
        case kShowsUserLocation:
            map->shows_user_location = truth;
            return;
        case kScrollEnabled:
            map->scroll_enabled = truth;
            return;
        case kZoomEnabled:
            map->zoom_enabled = truth;
            return;
        case kUserTrackingMode:
            if (!ZPDevice::VersionAtLeast("5.0")) {
                XJExceptionRaise("unsupported on this OS");
                return;
            }
            // Any word other than the two tested, "none" included, turns tracking off.
            map->SetUserTrackingMode(value == "follow"                ? 1
                                     : value == "follow with heading" ? 2
                                                                      : 0,
                                     pAnimated);
            return;
        case kMapType:
            ZPLog("map type: " + value);
            // The three tests are separate and there is no fallback, so an unknown word keeps the
            // present map type.
            if (value == "standard") map->map_type = 0;
            if (value == "hybrid") map->map_type = 2;
            if (value == "satellite") map->map_type = 1;
            return;
        default:
            return;
    }
}

// Each path returns heap memory from strdup, the empty results after an error included, so the
// receiver can treat them alike.
char* tambMKGet(int32_t pProperty) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return strdup("");
    ZPMapView* map = controller->map;
    char text[160];
    switch (pProperty) {
        case kRect: {
            double scale = Scale();
            ZPRect frame = map != nullptr ? map->Frame() : ZPRect{};
            // The reverse of the conversion in tambMKSet: origin and size back to edges. A frame
            // of 10,20 with 160 by 240 at scale 2 gives "20,40,340,520". Values are rounded to
            // whole pixels, so an odd pixel set at a fractional scale may come back slightly
            // moved.
            snprintf(text, sizeof text, "%1.0f,%1.0f,%1.0f,%1.0f", frame.x * scale, frame.y * scale,
                     (frame.x + frame.width) * scale, (frame.y + frame.height) * scale);
            return strdup(text);
        }
        case kVisible:
            return strdup(Truth(controller->mapVisible));
        case kCenterCoordinate:
            return strdup(CoordinateText(map->CenterCoordinate()).c_str());
        case kRegion:
            return strdup(com_tamb_MK_MapViewController::RegionText(map).c_str());
        case kShowsUserLocation:
            return strdup(Truth(map->shows_user_location));
        case kScrollEnabled:
            return strdup(Truth(map->scroll_enabled));
        case kZoomEnabled:
            return strdup(Truth(map->zoom_enabled));
        case kUserTrackingMode: {
            if (!ZPDevice::VersionAtLeast("5.0")) {
                XJExceptionRaise("unsupported on this version of iOS");
                return strdup("");
            }
            int32_t mode = map->UserTrackingMode();
            return strdup(mode == 0   ? "none"
                          : mode == 1 ? "follow"
                          : mode == 2 ? "follow with heading"
                                      : "unknown");
        }
        case kMapType:
            return strdup(map->map_type == 1   ? "satellite"
                          : map->map_type == 2 ? "hybrid"
                                               : "standard");
        default:
            return strdup("");
    }
}

// ---- Annotation handlers ----

enum AnnotationProperty : int32_t {
    kCoordinate,
    kTitle,
    kImage,
    kPinColor,
    kSubtitle,
    kShowCallout,
    kDraggable,
    kCenterOffset,
    kCalloutImage,
    kShowCalloutButton,
    kSelected
};

// The pin words' values as the stubs' enumeration gives them.
uint32_t PinColor(int32_t word) {
    return word == 3 ? kZPPinColorGreen : word == 2 ? kZPPinColorPurple : kZPPinColorRed;
}

// No bytes means no picture, which is how a script clears one. Otherwise the caller owns the
// result and releases it after handing it to an annotation.
ZPImage* ImageOf(const std::string& bytes) {
    return bytes.empty() ? nullptr
                         : static_cast<ZPImage*>(ZPImage::MakeWithData(bytes.data(), bytes.size()));
}

// The map's own list is searched, as no other table of annotations is kept. The pointer is
// borrowed: it is good only while the map holds the annotation, so retain it before taking it off.
com_tamb_MK_Annotation* FindAnnotation(ZPMapView* map, int32_t id) {
    for (ZPMapAnnotation* annotation : map->Annotations())
        if (com_tamb_MK_Annotation* ours = AsOurs(annotation);
            ours != nullptr && ours->annotationID == id)
            return ours;
    return nullptr;
}

// The settings both add handlers share. The defaults repeat those in the parameter tables, though
// Options fills in all but pin and callout_image on each call.
struct AddOptions {
    std::string subtitle;
    bool show_callout = true, animate_drop = true, draggable = false, show_callout_button = true;
    int32_t pin = 1;
    std::string callout_image;
};

// Serves both add handlers: image_bytes and offset_text are null for a pin. Both texts are checked
// before anything is made, so a failed call returns 0, leaves the map unchanged and uses up no id.
int32_t Add(const char* coordinate_text, const char* title, const AddOptions& options,
            const std::string* image_bytes, const char* offset_text) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return 0;
    ZPCoordinate coordinate;
    if (!ReadCoordinate(coordinate_text, coordinate)) {
        XJExceptionRaise("not a coordinate");
        return 0;
    }
    ZPPoint offset;
    if (offset_text != nullptr && !ReadPoint(offset_text, offset)) {
        XJExceptionRaise("center offset not a point");
        return 0;
    }
    MapState& state = State();
    auto* annotation =
        new com_tamb_MK_Annotation(coordinate, title, options.subtitle, state.annotation_counter);
    annotation->showCallout = options.show_callout;
    annotation->showCalloutButton = options.show_callout_button;
    annotation->animateDrop = options.animate_drop;
    annotation->draggable = options.draggable;
    // A picture annotation keeps the default red. If its image bytes are empty it ends up with no
    // image, and ViewForAnnotation then shows it as a red pin.
    if (image_bytes == nullptr) annotation->pinColor = PinColor(options.pin);
    if (image_bytes != nullptr) {
        ZPImage* image = ImageOf(*image_bytes);
        annotation->setImage(image);
        if (image != nullptr) image->Release();
    }
    if (ZPImage* callout = ImageOf(options.callout_image)) {
        annotation->setCalloutImage(callout);
        callout->Release();
    }
    annotation->centerOffset = offset;
    // Adding comes after all fields are set, because the map may ask for the view at once and
    // ViewForAnnotation reads them. After the release below, the map's reference is what keeps the
    // annotation alive.
    controller->map->AddAnnotation(annotation);
    annotation->Release();
    // Returns the id the annotation was made with and then moves on: the first call gives 1, the
    // second 2.
    return state.annotation_counter++;
}

void tambMKDeleteAnnotation(int32_t pAnnotationID) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return;
    // The search starts afresh after each removal, so the list is never changed while it is being
    // walked. An unknown id removes nothing and raises no error, unlike in tambMKAnnotationSet.
    while (com_tamb_MK_Annotation* annotation = FindAnnotation(controller->map, pAnnotationID))
        controller->map->RemoveAnnotation(annotation);
}

std::string Text(const ZPString* text) {
    std::string native;
    if (text != nullptr) (void)text->Native(native);
    return native;
}

// Changes one property and then has the map show the annotation anew. Cases that break go on to
// that last step; a bad value returns before it, with the annotation as it was.
void tambMKAnnotationSet(int32_t pAnnotationID, int32_t pProperty, const std::string& pValue) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return;
    ZPMapView* map = controller->map;
    com_tamb_MK_Annotation* annotation = FindAnnotation(map, pAnnotationID);
    if (annotation == nullptr) {
        XJExceptionRaise("unable to find an annotation with an id of %d", pAnnotationID);
        return;
    }
    // Texts cross in the native 8-bit encoding both ways.
    std::string text = Text(Native(pValue));
    bool truth = text == "true";
    switch (pProperty) {
        case kCoordinate: {
            ZPCoordinate coordinate;
            if (!ReadCoordinate(text, coordinate)) {
                XJExceptionRaise("not a coordinate");
                return;
            }
            annotation->coordinate = coordinate;
            break;
        }
        case kTitle:
            annotation->title = text;
            break;
        case kSubtitle:
            annotation->subtitle = text;
            break;
        case kImage:
        case kCalloutImage: {
            // Pictures are taken from pValue and not from text, since putting binary data through
            // a text encoding could change it. An empty value clears the picture.
            ZPImage* image = ImageOf(pValue);
            if (pProperty == kImage)
                annotation->setImage(image);
            else
                annotation->setCalloutImage(image);
            if (image != nullptr) image->Release();
            break;
        }
        case kPinColor:
            // Unlike a bad coordinate, an unknown colour word is not an error: it gives red.
            annotation->pinColor = text == "green"    ? kZPPinColorGreen
                                   : text == "purple" ? kZPPinColorPurple
                                                      : kZPPinColorRed;
            break;
        case kShowCallout:
            annotation->showCallout = truth;
            break;
        case kDraggable:
            annotation->draggable = truth;
            break;
        case kShowCalloutButton:
            annotation->showCalloutButton = truth;
            break;
        case kCenterOffset: {
            ZPPoint offset;
            if (!ReadPoint(text, offset)) {
                XJExceptionRaise("center offset not a point");
                return;
            }
            annotation->centerOffset = offset;
            break;
        }
        // Selection belongs to the map and not to the annotation, so there is nothing to redraw
        // and the case returns before the annotation is taken off and put back.
        case kSelected:
            if (truth)
                map->SelectAnnotation(annotation, true);
            else
                map->DeselectAnnotation(annotation, true);
            return;
        default:
            return;
    }
    // Taken off and put back, so that the map asks for a fresh view.
    annotation->Retain();
    // The map's reference may be the only one, so the Retain above must come before this removal;
    // otherwise the annotation could be destroyed here and the next line would add a dead object.
    map->RemoveAnnotation(annotation);
    map->AddAnnotation(annotation);
    annotation->Release();
}

// Returns a std::string and not a C string because picture properties are binary and may contain
// zero bytes. The stub stores it by length for the same reason.
std::string tambMKAnnotationGet(int32_t pAnnotationID, int32_t pProperty) {
    com_tamb_MK_MapViewController* controller = Controller();
    if (controller == nullptr) return "";
    com_tamb_MK_Annotation* annotation = FindAnnotation(controller->map, pAnnotationID);
    if (annotation == nullptr) {
        XJExceptionRaise("unable to find an annotation with an id of %d", pAnnotationID);
        return "";
    }
    char text[96];
    switch (pProperty) {
        case kCoordinate:
            return CoordinateText(annotation->coordinate);
        case kTitle:
            return annotation->title;
        case kSubtitle:
            return annotation->subtitle;
        case kImage:
            // The picture is encoded as PNG from the loaded image, so the bytes need not equal
            // those the script supplied. Without a picture the result is empty.
            return annotation->image != nullptr ? annotation->image->PngRepresentation() : "";
        case kCalloutImage:
            return annotation->calloutImage != nullptr
                       ? annotation->calloutImage->PngRepresentation()
                       : "";
        case kPinColor:
            return annotation->pinColor == kZPPinColorRed      ? "red"
                   : annotation->pinColor == kZPPinColorGreen  ? "green"
                   : annotation->pinColor == kZPPinColorPurple ? "purple"
                                                               : "";
        case kShowCallout:
            return Truth(annotation->showCallout);
        case kDraggable:
            return Truth(annotation->draggable);
        case kShowCalloutButton:
            return Truth(annotation->showCalloutButton);
        case kCenterOffset:
            snprintf(text, sizeof text, "%f,%f", annotation->centerOffset.x,
                     annotation->centerOffset.y);
            return text;
        case kSelected: {
            // The map may have no view for the annotation at the moment, in which case it counts
            // as not selected.
            ZPAnnotationView* view = controller->map->ViewFor(annotation);
            return Truth(view != nullptr && view->selected);
        }
        default:
            return "";
    }
}

// ---- Overlays and directions ----

double NumberOr(const void* number, double fallback) {
    // Null is an optional number the script left out. Anything else must really be a ZPNumber, as
    // the cast from void* checks nothing; only pass arguments declared with NUMBER.
    return number != nullptr ? static_cast<const ZPNumber*>(number)->Real() : fallback;
}

// One coordinate to a line. The first line that can't be read raises the error and stops; r_points
// then holds the lines before it, and callers drop the lot.
[[nodiscard]] bool ReadCoordinates(const char* list, std::vector<ZPCoordinate>& r_points) {
    for (const std::string& line : XJSplitText(list, '\n')) {
        ZPCoordinate coordinate;
        if (!ReadCoordinate(line, coordinate)) {
            XJExceptionRaise("not a coordinate");
            return false;
        }
        r_points.push_back(coordinate);
    }
    return true;
}

// Takes over one reference to the shape and releases it after the table has its own. It uses the
// controller without a test, so callers must have gone through Controller() first.
int32_t AddShape(ZPMapShape* shape, const char* stroke, const char* fill, double width) {
    // Set before the overlay is added, as RendererForOverlay reads these properties when the map
    // asks for a renderer. A null fill is passed for lines, and a colour text that can't be read
    // also arrives as null.
    shape->SetProperties(ColorFrom(stroke), fill != nullptr ? ColorFrom(fill) : nullptr, width);
    int32_t id = State().controller->addOverlay(shape);
    shape->Release();
    return id;
}

int32_t tambMKAddPolylineOverlay(const char* pCoordinates, const void* pLineWidth,
                                 const char* pLineColor) {
    if (Controller() == nullptr) return 0;
    std::vector<ZPCoordinate> points;
    if (!ReadCoordinates(pCoordinates, points)) return 0;
    // The points are moved into the shape, so the local list is not to be used after this. A line
    // width left out becomes 3, here and for the other overlays.
    return AddShape(ZPMapShape::MakePolyline(std::move(points)), pLineColor, nullptr,
                    NumberOr(pLineWidth, 3.0));
}

int32_t tambMKAddPolygonOverlay(const char* pCoordinates, const void* pLineWidth,
                                const char* pLineColor, const char* pFillColor) {
    if (Controller() == nullptr) return 0;
    std::vector<ZPCoordinate> points;
    if (!ReadCoordinates(pCoordinates, points)) return 0;
    return AddShape(ZPMapShape::MakePolygon(std::move(points)), pLineColor, pFillColor,
                    NumberOr(pLineWidth, 3.0));
}

int32_t tambMKAddCircleOverlay(const char* pCoordinate, const void* pRadius, const void* pLineWidth,
                               const char* pLineColor, const char* pFillColor) {
    if (Controller() == nullptr) return 0;
    ZPCoordinate center;
    if (!ReadCoordinate(pCoordinate, center)) {
        XJExceptionRaise("not a coordinate");
        return 0;
    }
    return AddShape(ZPMapShape::MakeCircle(center, NumberOr(pRadius, 0)), pLineColor, pFillColor,
                    NumberOr(pLineWidth, 3.0));
}

void tambMKDeleteOverlay(int32_t pOverlayID) {
    if (com_tamb_MK_MapViewController* controller = Controller())
        controller->deleteOverlay(pOverlayID);
}

// Who asked for directions, kept until the answer comes.
class Requester {
public:
    // Must be built while the handler is running, as it asks the engine which object is calling;
    // by the time the answer comes that could be another object or none.
    Requester() {
        if (XJContextMe(&object_) != kXJErrorNone) object_ = nullptr;
    }
    ~Requester() {
        if (object_ != nullptr) (void)XJObjectRelease(object_);
    }
    // A copy would release the same object reference twice, so the callback shares one instance
    // through a shared_ptr instead.
    Requester(const Requester&) = delete;
    Requester& operator=(const Requester&) = delete;
    XJObjectRef Object() const { return object_; }

private:
    XJObjectRef object_ = nullptr;
};

// Needs no map: directions can be asked for and read before one is created. The answer comes later
// as a message, so the handler itself returns nothing.
void tambMKGetDirections(const char* pFromCoordinate, const char* pToCoordinate) {
    MapState& state = State();
    state.has_directions = true;
    auto requester = std::make_shared<Requester>();
    ZPCoordinate from, to;
    if (!ReadCoordinate(pFromCoordinate, from) || !ReadCoordinate(pToCoordinate, to)) {
        XJExceptionRaise("not a coordinate");
        return;
    }
    // Copied because the parameter texts belong to this call, while the callback sends them back
    // with the answer so that the script can tell which request it was.
    std::string from_text = pFromCoordinate, to_text = pToCoordinate;
    ZPCalculateDirections(
        from, to,
        [requester, from_text, to_text](ZPDirectionsResponse* response, const std::string& error) {
            // If no object could be recorded no message is sent, but a response is still stored
            // below and still takes an id.
            XJObjectRef object = requester->Object();
            if (response == nullptr) {
                if (object != nullptr)
                    (void)XJObjectPost(object, "tambMKDirectionsError", "SSS", Native(from_text),
                                       Native(to_text), Native(error));
                return;
            }
            MapState& current = State();
            // The table keeps its own reference, given back by tambMKDirectionsDelete or at
            // shutdown. Ids follow the order of the answers and not of the requests: if the second
            // request is answered first, it gets the lower id.
            response->Retain();
            int32_t id = current.directions_counter;
            current.directions[id] = response;
            if (object != nullptr)
                (void)XJObjectPost(object, "tambMKDirections", "SSii", Native(from_text),
                                   Native(to_text), id,
                                   static_cast<int32_t>(response->Routes().size()));
            ++current.directions_counter;
        });
}

// The response kept under the number, which names one only when it is a whole number the
// counter could have given.
std::map<int32_t, ZPDirectionsResponse*>::iterator FindDirections(const void* id) {
    auto& directions = State().directions;
    double number = NumberOr(id, 0);
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // too. It must precede the cast, since converting a double outside the int32_t range is
    // undefined. 2.0 finds entry 2; 2.5, 0 and -1 find nothing.
    if (!(number >= 1 && number <= INT32_MAX) || number != std::floor(number))
        return directions.end();
    return directions.find(static_cast<int32_t>(number));
}

// An unknown id is passed over without an error. Overlays drawn from one of the routes hold their
// own reference to the line and stay on the map.
void tambMKDirectionsDelete(const void* pDirectionID) {
    auto& directions = State().directions;
    auto found = FindDirections(pDirectionID);
    if (found == directions.end()) return;
    found->second->Release();
    directions.erase(found);
}

// The response and the route (from 0), checked; none with the error raised.
ZPDirectionsResponse* FindRoute(const void* id, int32_t route, size_t& r_route) {
    auto& directions = State().directions;
    auto found = FindDirections(id);
    if (found == directions.end()) {
        XJExceptionRaise("not a directions id");
        return nullptr;
    }
    // Scripts count routes from 1. The test for less than 1 comes first, so a negative number
    // never reaches the cast, where it would turn into a huge size. With two routes, 1 and 2 pass
    // and become 0 and 1; 3 raises the error.
    if (route < 1 || static_cast<size_t>(route) > found->second->Routes().size()) {
        XJExceptionRaise("not a route number");
        return nullptr;
    }
    r_route = static_cast<size_t>(route - 1);
    // Borrowed from the table: good until the id is deleted, so it must not be kept past the
    // handler.
    return found->second;
}

// Checks only; the number stays counted from 1, and tambMKDirectionsRouteStepGet subtracts 1
// itself. A route without steps refuses every number.
[[nodiscard]] bool CheckStep(const ZPRoute& route, int32_t step) {
    if (step >= 1 && static_cast<size_t>(step) <= route.steps.size()) return true;
    XJExceptionRaise("not a step number");
    return false;
}

int32_t tambMKDirectionsAddPolylineOverlay(const void* pDirectionID, int32_t pRouteNumber,
                                           int32_t pStepNumber, const void* pLineWidth,
                                           const char* pLineColor) {
    if (Controller() == nullptr) return 0;
    size_t route = 0;
    ZPDirectionsResponse* response = FindRoute(pDirectionID, pRouteNumber, route);
    if (response == nullptr) return 0;
    // 0, the default when the script gives no step, skips the check and goes to Polyline as it is.
    // Other numbers must name a step of this route.
    if (pStepNumber != 0 && !CheckStep(response->Routes()[route], pStepNumber)) return 0;
    ZPMapShape* line = response->Polyline(route, static_cast<size_t>(pStepNumber));
    // AddShape releases one reference, which suits the shapes fresh from the Make functions. This
    // line still belongs to the response, so a reference is taken first to balance that release.
    line->Retain();
    return AddShape(line, pLineColor, nullptr, NumberOr(pLineWidth, 3.0));
}

const char* TransportWord(int64_t type) {
    // Compared for equality, not bit by bit: a value of 3 is neither of the two tested and so
    // gives "automobile".
    return type == 268435455 ? "any" : type == 2 ? "walking" : "automobile";
}

std::string Real(double value) {
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    return text;
}

char* tambMKDirectionsRouteGet(const void* pDirectionID, int32_t pRouteNumber, int32_t pProperty) {
    size_t number = 0;
    ZPDirectionsResponse* response = FindRoute(pDirectionID, pRouteNumber, number);
    if (response == nullptr) return strdup("");
    const ZPRoute& route = response->Routes()[number];
    std::string text;
    switch (pProperty) {
        case 0:
            text = route.name;
            break;
        case 1:
            text = Real(route.distance);
            break;
        case 2:
            text = std::to_string(route.steps.size());
            break;
        case 3:
            text = TransportWord(route.transport);
            break;
        case 4:
            text = Real(route.seconds);
            break;
        case 5:
            // A line break goes before each notice but the first, so two notices "a" and "b" make
            // two lines with no empty one after them. No notices give an empty string.
            for (size_t i = 0; i < route.notices.size(); ++i)
                text += (i > 0 ? "\n" : "") + route.notices[i];
            break;
        default:
            break;
    }
    return strdup(text.c_str());
}

char* tambMKDirectionsRouteStepGet(const void* pDirectionID, int32_t pRouteNumber,
                                   int32_t pStepNumber, int32_t pProperty) {
    size_t number = 0;
    ZPDirectionsResponse* response = FindRoute(pDirectionID, pRouteNumber, number);
    if (response == nullptr) return strdup("");
    const ZPRoute& route = response->Routes()[number];
    // The check must come before the index below: step 1 is element 0, and 0 would wrap round to
    // the largest size_t.
    if (!CheckStep(route, pStepNumber)) return strdup("");
    const ZPRouteStep& step = route.steps[static_cast<size_t>(pStepNumber - 1)];
    switch (pProperty) {
        case 0:
            return strdup(step.instructions.c_str());
        case 1:
            return strdup(step.notice.c_str());
        case 2:
            return strdup(Real(step.distance).c_str());
        case 3:
            return strdup(TransportWord(step.transport));
        default:
            return strdup("");
    }
}

// ---- The stubs ----

const XJEnumWord kMapPropertyWords[] = {
    {"rect", kRect},
    {"visible", kVisible},
    {"center coordinate", kCenterCoordinate},
    {"region", kRegion},
    {"shows user location", kShowsUserLocation},
    {"scroll enabled", kScrollEnabled},
    {"user tracking mode", kUserTrackingMode},
    {"zoom enabled", kZoomEnabled},
    {"map type", kMapType},
};
// The count is written by hand, here and for the other enumerations, and has to follow the number
// of rows in its table.
const XJEnum kMapProperties = {kMapPropertyWords, 9};
const XJEnumWord kAnnotationPropertyWords[] = {
    {"coordinate", kCoordinate},
    {"title", kTitle},
    {"image", kImage},
    {"pin color", kPinColor},
    {"subtitle", kSubtitle},
    {"show callout", kShowCallout},
    {"draggable", kDraggable},
    {"center offset", kCenterOffset},
    {"callout image", kCalloutImage},
    {"show callout button", kShowCalloutButton},
    {"selected", kSelected},
};
const XJEnum kAnnotationProperties = {kAnnotationPropertyWords, 11};
const XJEnumWord kTruthWords[] = {{"false", 0}, {"true", 1}};
const XJEnum kTruth = {kTruthWords, 2};
// The values are those PinColor turns into the map's own pin constants.
const XJEnumWord kPinWords[] = {{"red", 1}, {"purple", 2}, {"green", 3}};
const XJEnum kPins = {kPinWords, 3};
// These numbers are the case labels in tambMKDirectionsRouteGet; kStepWords matches
// tambMKDirectionsRouteStepGet in the same way. Change a table and its switch together.
const XJEnumWord kRouteWords[] = {{"name", 0},
                                  {"distance", 1},
                                  {"steps", 2},
                                  {"transport type", 3},
                                  {"expected travel time", 4},
                                  {"advisory notices", 5}};
const XJEnum kRouteProperties = {kRouteWords, 6};
const XJEnumWord kStepWords[] = {
    {"instructions", 0}, {"notice", 1}, {"distance", 2}, {"transport type", 3}};
const XJEnum kStepProperties = {kStepWords, 4};

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
// The third field marks the parameter as optional. A text default goes in the fifth field, while
// INT_OR and TRUTH_OR put a number in the fourth.
#define TEXT_OR(name, fallback) \
    { name, XJParamType::kCString, true, 0, fallback, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define INT_OR(name, fallback) \
    { name, XJParamType::kInt, true, fallback, nullptr, nullptr }
// Has no place for a default, so an optional number left out reaches the handler as null and
// NumberOr supplies the value.
#define NUMBER(name, optional) \
    { name, XJParamType::kObjcNumber, optional, 0, nullptr, nullptr }
#define TRUTH_OR(name, fallback) \
    { name, XJParamType::kEnum, true, fallback, nullptr, &kTruth }
// Passed as a raw variable so that the handler can fetch bytes with their length. One left out is
// null, which Bytes turns into an empty string.
#define BINARY(name, optional) \
    { name, XJParamType::kVariable, optional, 0, nullptr, nullptr }

const XJParam kSetParams[] = {{"pProperty", XJParamType::kEnum, false, 0, nullptr, &kMapProperties},
                              TEXT("pValue"),
                              TRUTH_OR("pAnimated", 0)};
const XJParam kGetParams[] = {
    {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kMapProperties}};
// The stub addresses parameters by position, so this order is fixed by the indexes in
// do_handler__tambMKAddAnnotation: 5 is the pin colour, 7 the callout image, 8 the callout button.
const XJParam kAddParams[] = {TEXT("pCoordinate"),
                              TEXT("pTitle"),
                              TEXT_OR("pSubtitle", ""),
                              TRUTH_OR("pShowCallout", 1),
                              TRUTH_OR("pAnimateDrop", 1),
                              {"pPinColor", XJParamType::kEnum, true, 1, nullptr, &kPins},
                              TRUTH_OR("pDraggable", 0),
                              BINARY("pCalloutImage", true),
                              TRUTH_OR("pShowCalloutButton", 1)};
// The image stands third, which moves the shared settings one place on from kAddParams; the
// handler passes Options other indexes for that reason.
const XJParam kAddImageParams[] = {
    TEXT("pCoordinate"),           TEXT("pTitle"),
    BINARY("pImage", false),       TEXT_OR("pSubtitle", ""),
    TRUTH_OR("pShowCallout", 1),   TRUTH_OR("pAnimateDrop", 1),
    TRUTH_OR("pDraggable", 0),     TEXT_OR("pImageCenterOffset", "0,0"),
    BINARY("pCalloutImage", true), TRUTH_OR("pShowCalloutButton", 1)};
const XJParam kIdParams[] = {INT("pAnnotationID")};
const XJParam kAnnotationSetParams[] = {
    INT("pAnnotationID"),
    {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kAnnotationProperties},
    BINARY("pValue", false)};
const XJParam kAnnotationGetParams[] = {
    INT("pAnnotationID"),
    {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kAnnotationProperties}};
// By ColorFrom the default line colour has opacity 0, so a line drawn without a colour can't be
// seen.
const XJParam kPolylineParams[] = {TEXT("pCoordinates"), NUMBER("pLineWidth", true),
                                   TEXT_OR("pLineColor", "0,0,0,0")};
// The default fill is black with opacity 255 / 255 = 1, so a shape drawn without a fill colour
// covers the map beneath it.
const XJParam kPolygonParams[] = {TEXT("pCoordinates"), NUMBER("pLineWidth", true),
                                  TEXT_OR("pLineColor", "0,0,0,0"),
                                  TEXT_OR("pFillColor", "0,0,0,255")};
const XJParam kCircleParams[] = {TEXT("pCoordinate"), NUMBER("pRadius", false),
                                 NUMBER("pLineWidth", true), TEXT_OR("pLineColor", "0,0,0,0"),
                                 TEXT_OR("pFillColor", "0,0,0,255")};
const XJParam kOverlayIdParams[] = {INT("pOverlayID")};
const XJParam kDirectionsParams[] = {TEXT("pFromCoordinate"), TEXT("pToCoordinate")};
const XJParam kDirectionIdParams[] = {NUMBER("pDirectionID", false)};
const XJParam kRoutePolylineParams[] = {NUMBER("pDirectionID", false), INT("pRouteNumber"),
                                        INT_OR("pStepNumber", 0), NUMBER("pLineWidth", true),
                                        TEXT_OR("pLineColor", "0,0,0,0")};
const XJParam kRouteGetParams[] = {
    NUMBER("pDirectionID", false),
    INT("pRouteNumber"),
    {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kRouteProperties}};
const XJParam kStepGetParams[] = {
    NUMBER("pDirectionID", false),
    INT("pRouteNumber"),
    INT("pStepNumber"),
    {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kStepProperties}};

const XJHandlerDecl kNoneDecl = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kSetDecl = {kSetParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetDecl = {kGetParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kAddDecl = {kAddParams, 9, XJResultType::kInt, nullptr};
const XJHandlerDecl kAddImageDecl = {kAddImageParams, 10, XJResultType::kInt, nullptr};
const XJHandlerDecl kDeleteAnnotationDecl = {kIdParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kAnnotationSetDecl = {kAnnotationSetParams, 3, XJResultType::kNone, nullptr};
// Declared without a result although a value is returned: do_handler__tambMKAnnotationGet stores
// the bytes itself, since a C string would end at the first zero byte.
const XJHandlerDecl kAnnotationGetDecl = {kAnnotationGetParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kPolylineDecl = {kPolylineParams, 3, XJResultType::kInt, nullptr};
const XJHandlerDecl kPolygonDecl = {kPolygonParams, 4, XJResultType::kInt, nullptr};
const XJHandlerDecl kCircleDecl = {kCircleParams, 5, XJResultType::kInt, nullptr};
const XJHandlerDecl kDeleteOverlayDecl = {kOverlayIdParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kDirectionsDecl = {kDirectionsParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kDirectionsDeleteDecl = {kDirectionIdParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kRoutePolylineDecl = {kRoutePolylineParams, 5, XJResultType::kInt, nullptr};
const XJHandlerDecl kRouteGetDecl = {kRouteGetParams, 3, XJResultType::kCString, nullptr};
const XJHandlerDecl kStepGetDecl = {kStepGetParams, 4, XJResultType::kCString, nullptr};

// A binary parameter's bytes; false, with the error set, when it is not a binary string.
[[nodiscard]] bool Bytes(__QVVariable* variable, const char* name, std::string& r_bytes) {
    // Emptied first, so a parameter left out counts as a success with no bytes. On a failed fetch
    // the string stays empty and the caller must skip the handler's work.
    r_bytes.clear();
    if (variable == nullptr) return true;
    QVExternalChars chars = {nullptr, 0};
    if (XJValueFetch(variable, kXJTypeNativeChars, &chars) != kXJErrorNone) {
        error__format("parameter '%s' is not a binary string", name);
        return false;
    }
    r_bytes.assign(chars.buffer, chars.length);
    // The fetched buffer is ours to free once its bytes are copied.
    free(const_cast<char*>(chars.buffer));
    return true;
}

// These make the do_handler__ functions that STUB refers to by name further down. The number is
// the parameter count and must agree with the declaration, and the indexes into args follow the
// order of its table. Handlers with binary values are written out by hand below.
XJ_STUB_COMMAND(tambMKCreate, kNoneDecl, 0, tambMKCreate())
XJ_STUB_COMMAND(tambMKDelete, kNoneDecl, 0, tambMKDelete())
XJ_STUB_COMMAND(tambMKSet, kSetDecl, 3,
                tambMKSet(args[0].integer, args[1].text, args[2].integer != 0))
XJ_STUB_BODY(tambMKGet, kGetDecl, 1, text, tambMKGet(args[0].integer))
XJ_STUB_COMMAND(tambMKDeleteAnnotation, kDeleteAnnotationDecl, 1,
                tambMKDeleteAnnotation(args[0].integer))
XJ_STUB_BODY(tambMKAddPolylineOverlay, kPolylineDecl, 3, integer,
             tambMKAddPolylineOverlay(args[0].text, args[1].object, args[2].text))
XJ_STUB_BODY(tambMKAddPolygonOverlay, kPolygonDecl, 4, integer,
             tambMKAddPolygonOverlay(args[0].text, args[1].object, args[2].text, args[3].text))
XJ_STUB_BODY(tambMKAddCircleOverlay, kCircleDecl, 5, integer,
             tambMKAddCircleOverlay(args[0].text, args[1].object, args[2].object, args[3].text,
                                    args[4].text))
XJ_STUB_COMMAND(tambMKDeleteOverlay, kDeleteOverlayDecl, 1, tambMKDeleteOverlay(args[0].integer))
XJ_STUB_COMMAND(tambMKGetDirections, kDirectionsDecl, 2,
                tambMKGetDirections(args[0].text, args[1].text))
XJ_STUB_COMMAND(tambMKDirectionsDelete, kDirectionsDeleteDecl, 1,
                tambMKDirectionsDelete(args[0].object))
XJ_STUB_BODY(tambMKDirectionsAddPolylineOverlay, kRoutePolylineDecl, 5, integer,
             tambMKDirectionsAddPolylineOverlay(args[0].object, args[1].integer, args[2].integer,
                                                args[3].object, args[4].text))
XJ_STUB_BODY(tambMKDirectionsRouteGet, kRouteGetDecl, 3, text,
             tambMKDirectionsRouteGet(args[0].object, args[1].integer, args[2].integer))
XJ_STUB_BODY(tambMKDirectionsRouteStepGet, kStepGetDecl, 4, text,
             tambMKDirectionsRouteStepGet(args[0].object, args[1].integer, args[2].integer,
                                          args[3].integer))

AddOptions Options(const XJArg* args, size_t subtitle, size_t show_callout, size_t animate_drop,
                   size_t draggable, size_t show_button) {
    // The two add handlers hold these settings at different places, so the positions are passed
    // in. The pin colour and the pictures are left to the callers.
    AddOptions options;
    options.subtitle = args[subtitle].text;
    options.show_callout = args[show_callout].integer != 0;
    options.animate_drop = args[animate_drop].integer != 0;
    options.draggable = args[draggable].integer != 0;
    options.show_callout_button = args[show_button].integer != 0;
    return options;
}

void do_handler__tambMKAddAnnotation(XJStubCall* call) {
    XJArg args[10];
    if (!XJStubBegin(*call, kAddDecl, args)) return;
    XJArg value;
    // The result when the callout image can't be read, as Add is then not called. The stub is
    // ended on that path too, because it was begun.
    value.integer = 0;
    AddOptions options = Options(args, 2, 3, 4, 6, 8);
    options.pin = args[5].integer;
    if (Bytes(args[7].variable, "pCalloutImage", options.callout_image))
        value.integer = Add(args[0].text, args[1].text, options, nullptr, nullptr);
    XJStubEnd(*call, kAddDecl, args, &value);
}

void do_handler__tambMKAddAnnotationWithImage(XJStubCall* call) {
    XJArg args[11];
    if (!XJStubBegin(*call, kAddImageDecl, args)) return;
    XJArg value;
    value.integer = 0;
    AddOptions options = Options(args, 3, 4, 5, 6, 9);
    std::string image;
    // The second read is skipped when the first fails, so only one error is set. An empty but
    // valid image still goes to Add, which gets a pointer to an empty string and not null.
    if (Bytes(args[2].variable, "pImage", image) &&
        Bytes(args[8].variable, "pCalloutImage", options.callout_image))
        value.integer = Add(args[0].text, args[1].text, options, &image, args[7].text);
    XJStubEnd(*call, kAddImageDecl, args, &value);
}

void do_handler__tambMKAnnotationSet(XJStubCall* call) {
    XJArg args[4];
    if (!XJStubBegin(*call, kAnnotationSetDecl, args)) return;
    std::string bytes;
    if (Bytes(args[2].variable, "pValue", bytes))
        tambMKAnnotationSet(args[0].integer, args[1].integer, bytes);
    XJStubEnd(*call, kAnnotationSetDecl, args, nullptr);
}

// A binary result: the bytes stored once the handler has not failed.
void do_handler__tambMKAnnotationGet(XJStubCall* call) {
    XJArg args[3];
    if (!XJStubBegin(*call, kAnnotationGetDecl, args)) return;
    std::string bytes = tambMKAnnotationGet(args[0].integer, args[1].integer);
    XJStubEnd(*call, kAnnotationGetDecl, args, nullptr);
    // An unknown annotation raises an error inside the call above, and its empty string must then
    // not be stored as if it were the value.
    if (!call->ok) return;
    // Points into bytes without copying, so bytes has to stay alive and unchanged until the store
    // is done.
    QVExternalChars chars = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    if (s_interface->variable_store(call->result, kQVExternalTypeNativeChars, &chars) !=
        kQVExternalOk)
        call->ok = false;
}

// Joins the three names by pasting: NAME needs a do_handler__ function of the same name above and
// a ROW below, or scripts can't reach it.
#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambMKCreate)
STUB(tambMKDelete)
STUB(tambMKSet)
STUB(tambMKGet)
STUB(tambMKAddAnnotation)
STUB(tambMKAddAnnotationWithImage)
STUB(tambMKDeleteAnnotation)
STUB(tambMKAnnotationSet)
STUB(tambMKAnnotationGet)
STUB(tambMKAddPolylineOverlay)
STUB(tambMKAddPolygonOverlay)
STUB(tambMKAddCircleOverlay)
STUB(tambMKDeleteOverlay)
STUB(tambMKGetDirections)
STUB(tambMKDirectionsDelete)
STUB(tambMKDirectionsAddPolylineOverlay)
STUB(tambMKDirectionsRouteGet)
STUB(tambMKDirectionsRouteStepGet)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Command, tambMKCreate),
    ROW(Command, tambMKDelete),
    ROW(Command, tambMKSet),
    ROW(Function, tambMKGet),
    ROW(Function, tambMKAddAnnotation),
    ROW(Function, tambMKAddAnnotationWithImage),
    ROW(Command, tambMKDeleteAnnotation),
    ROW(Command, tambMKAnnotationSet),
    ROW(Function, tambMKAnnotationGet),
    ROW(Function, tambMKAddPolylineOverlay),
    ROW(Function, tambMKAddPolygonOverlay),
    ROW(Function, tambMKAddCircleOverlay),
    ROW(Command, tambMKDeleteOverlay),
    ROW(Command, tambMKGetDirections),
    ROW(Command, tambMKDirectionsDelete),
    ROW(Command, tambMKDirectionsAddPolylineOverlay),
    ROW(Function, tambMKDirectionsRouteGet),
    ROW(Function, tambMKDirectionsRouteStepGet),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambMKStartup(void) {
    return true;
}

// The controller stays at finalisation, as the map view it holds may still be on screen; the
// directions are the external's own.
void tambMKShutdown(void) {
    // Releases the references taken as the answers came in. The table is cleared afterwards, so no
    // released pointer stays behind and a second shutdown would find nothing to do.
    for (auto& [id, response] : State().directions)
        response->Release();
    State().directions.clear();
}

XJ_DEFINE_EXTERNAL(tambMK, kQVExternalHandlers)
