/*
 * Two small pop-up stacks let the user set a player's loudness and its play rate with a sliding
 * knob. One pop-up of each kind is shared by all players, and opening it stores the player and the
 * pop-up's size, from which every part rectangle is then computed. Mouse moves record the pointer
 * in the pop-up's own coordinates, and presses and drags use that record to find the part hit and
 * the new value. The value is set on the player and applied, then both player and pop-up are
 * redrawn. Closing gives up the menu ownership taken at opening.
 */
#include "engine/media/player_popups.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/media/media.h"
#include "engine/media/player_draw.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

using namespace qv_player_draw;

namespace {

constexpr uint32_t kModePopup = 8;
constexpr uint32_t kPlaceAtRectangle = 1;
constexpr uint32_t kKeyEscape = 65307;
constexpr uint32_t kPopupDark = 0x2222;
constexpr float kTrackGrey = 0.21960784f;
constexpr QVGColor kTrackShadow = 0x38000000u;
constexpr int32_t kRateGrabNone = -1;

// The slots hold handles, not object pointers, so a pop-up deleted elsewhere is noticed through
// IsValid instead of leaving a dangling pointer.
struct Popups {
    QVObjectHandle* volume = nullptr;
    QVObjectHandle* rate = nullptr;
};

Popups& PopupsGet() {
    static Popups popups;
    return popups;
}

// The shared pop-up of the slot, made again when it went away.
template <typename Popup>
Popup* Shared(QVObjectHandle*& slot) {
    // The cast is unchecked, so a slot must always be used with the same Popup type.
    if (slot != nullptr && slot->IsValid()) return static_cast<Popup*>(slot->Get());
    auto* popup = new (std::nothrow) Popup();
    if (popup == nullptr) return nullptr;
    QVObjectHandle::AssignFromObject(slot, popup);
    return popup;
}

// The shadow's offset of a distance at 235 degrees, each component rounded down after adding
// a half.
void ShadowOffset(float distance, float& r_dx, float& r_dy) {
    // Both components are negative at this angle, which puts the shadow left and up. A distance of
    // 1 gives -0.57 and -0.82, which become -1 and -1; a distance of 8 gives -4.59 and -6.55,
    // which become -5 and -7.
    constexpr double kAngle = 235.0 * 3.14159265358979323846 / 180.0;
    r_dx = float(std::floor(double(distance) * std::cos(kAngle) + 0.5));
    r_dy = float(std::floor(double(distance) * std::sin(kAngle) + 0.5));
}

// A colour set on the player wins; with no player, or none set, the global highlight colour is
// used.
Rgb HiliteOf(QVPlayer* player) {
    QVColor colour;
    if (player != nullptr && player->GetColor(2, colour)) return RgbOf(colour);
    return RgbOf(gQVHiliteColor);
}

// The thumb's circle: 0.7 of the box's width around its centre.
void FillKnobOf(Painter& p, const Box& k) {
    // The circle is larger than its box: a 13 wide box gives a radius of 9.1. Hit tests use the
    // box, so the rim of the drawn knob does not count as the knob.
    QVGPoint centre{float(k.x) + float(k.w) / 2, float(k.y) + float(k.h) / 2};
    float radius = 0.7f * float(k.w);
    p.FillKnob(centre, QVGSize{radius, radius}, centre.x, float(k.y + k.h), float(k.y));
}

}  // namespace

// ---- Both ------------------------------------------------------------------------------------

QVPlayerPopup::QVPlayerPopup(const char* name) {
    (void)SetNameCString(name);
    SetStateFlags(true, kQVObjectStateNoMessages);
    if (QVCard* card = NewCardFromTemplate()) {
        card->SetStateFlags(true, kQVObjectStateNoMessages);
        AppendCard(card);
    }
    SetOwner(nullptr);
    if (QVDispatcher* dispatcher = QVDispatcherGet()) {
        SetOwner(dispatcher);
        dispatcher->AppendInternalStack(this);
    }
}

QVPlayerPopup::~QVPlayerPopup() {
    if (player_ != nullptr) player_->Release();
}

// Null until the first OpenAt, so callers test the result before using it.
QVPlayer* QVPlayerPopup::GetPlayer() const {
    return player_ != nullptr ? static_cast<QVPlayer*>(player_->Get()) : nullptr;
}

void QVPlayerPopup::Close() {
    // Closing the stack may destroy this object, so no member may be touched afterwards until the
    // handle shows it is still live.
    QVHeldObjectHandle held(GetHandle());
    QVStack::Close();
    if (!held.IsLive()) return;
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ClearMenuOwner();
    QVPlayer* player = GetPlayer();
    // The rate pop-up closes through here too, so the flag is tested first and the player is
    // redrawn only if it was set.
    if (player != nullptr && (player->GetControllerState() & kQVPlayerControllerVolumeShown) != 0) {
        player->ClearControllerState(kQVPlayerControllerVolumeShown);
        player->RedrawAll();
    }
}

bool QVPlayerPopup::KeyDown(QVStringRef, uint32_t key) {
    if (key != kKeyEscape) return false;
    Close();
    return true;
}

// The rectangle arrives in the coordinates of the player's stack and is converted to the screen's;
// without a live stack it is used unchanged.
void QVPlayerPopup::OpenAt(QVPlayer* player, const QVRectangle& card_rect) {
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(player->GetStackHandle());
    QVRectangle screen = card_rect;
    if (stack.IsLive()) screen = static_cast<QVStack*>(stack.Get())->StackToScreenRect(card_rect);
    // Only the size is kept, with the origin at zero, because parts, hit tests and drawing all
    // work in the pop-up's own coordinates. This and player_ are set before the stack opens, since
    // Render reads both.
    area_ = QVRectangle{0, 0, screen.width, screen.height};
    QVObjectHandle::AssignFromObject(player_, player);
    if (QVDispatcher* dispatcher = QVDispatcherGet()) (void)dispatcher->SetMenuOwner(this);
    (void)OpenInMode(screen, kModePopup, nullptr, kPlaceAtRectangle, 0);
}

void QVPlayerPopup::RecordMouse(int16_t x, int16_t y) {
    // As the menu owner the pop-up also gets the moves over other stacks' windows, in those
    // stacks' coordinates: they are taken to its own so that a press lands where the pointer is.
    QVPoint at{x, y};
    QVPoint window;
    QVObject* over = gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(window) : nullptr;
    if (over != nullptr && over != this && over->GetType() == GetType())
        at = ScreenToStackPoint(static_cast<QVStack*>(over)->StackToScreenPoint(at));
    // MouseDown receives no position, so it relies on the one stored here by the latest move.
    mouse_x_ = at.x;
    mouse_y_ = at.y;
}

void QVPlayerPopup::RedrawPlayerAndSelf() {
    // Redrawing the player comes first and could end this object's life, hence the check before
    // DirtyAll.
    QVHeldObjectHandle held(GetHandle());
    if (QVPlayer* player = GetPlayer()) player->RedrawAll();
    if (held.IsLive()) DirtyAll();
}

// ---- Volume ----------------------------------------------------------------------------------

QVPlayerVolumePopup::QVPlayerVolumePopup() : QVPlayerPopup("Player Volume") {}

void QVPlayerVolumePopup::OpenFor(QVPlayer* player) {
    QVRectangle r = player->GetRect();
    if ((player->GetFlags() & kQVObjectFlagShowBorder) != 0)
        r = QVRectInset(r, player->GetBorderWidth());
    // The pop-up is 80 high and starts 107 above the player's inner bottom edge, so it ends 27
    // above that edge. With an inner bottom of 300 it spans 193 to 273.
    OpenAt(player, QVRectangle{r.x, int16_t(r.y + r.height - 107), 26, 80});
}

QVRectangle QVPlayerVolumePopup::GetPartRect(int32_t part) {
    const int32_t w = area_.width, h = area_.height;
    const int32_t a = (w - 5) / 2;
    const Box track{a, a, 5, h - 2 * a};
    QVPlayer* player = GetPlayer();
    const int32_t loudness = player != nullptr ? player->GetLoudness() : 0;
    // The knob's travel is the track's height less the knob's own, so it stays within the track's
    // ends. At 26 by 80 the track runs from 10 to 70 and the knob is 13 high: loudness 0 puts its
    // top at 57, 50 at 34 and 100 at 10. Multiplying before dividing keeps the integer division
    // from losing the fraction early.
    const Box knob{w / 4, track.y + track.h - loudness * (track.h - w / 2) / 100 - w / 2, w / 2,
                   w / 2};
    switch (part) {
        case kQVPlayerPopupVolumeArea:
            return RectOf(Box{0, 0, w, h});
        case kQVPlayerPopupVolumeTrack:
            return RectOf(track);
        case kQVPlayerPopupVolumeKnob:
            return RectOf(knob);
        case kQVPlayerPopupVolumeLevel:
            return RectOf(Box{track.x, knob.y + 2, track.w, track.y + track.h - knob.y - 4});
        default:
            return QVRectangle{};
    }
}

int32_t QVPlayerVolumePopup::HitTest(int16_t x, int16_t y) {
    // The parts overlap, so the order decides: the knob lies over the track, and both lie inside
    // the area. Zero means the point is outside them all.
    for (int32_t part :
         {kQVPlayerPopupVolumeKnob, kQVPlayerPopupVolumeTrack, kQVPlayerPopupVolumeArea})
        if (Inside(GetPartRect(part), x, y)) return part;
    return 0;
}

void QVPlayerVolumePopup::TakeLoudness(int16_t y) {
    QVPlayer* player = GetPlayer();
    if (player == nullptr) return;
    QVRectangle track = GetPartRect(kQVPlayerPopupVolumeTrack);
    // Loudness grows upwards while y grows downwards, so the distance is measured from the track's
    // bottom. With the track from 10 to 70, y 40 gives 50 and y 5 gives 108, which is clamped to
    // 100. The divisor is at least 1, so an empty track cannot divide by zero.
    int32_t level = (track.y + track.height - y) * 100 / std::max<int32_t>(1, track.height);
    QVHeldObjectHandle held(player->GetHandle());
    player->SetLoudnessValue(uint16_t(std::clamp(level, 0, 100)));
    player->ApplyLoudness();
    // Applying the value may make the player go away, in which case nothing is redrawn.
    if (held.IsLive()) RedrawPlayerAndSelf();
}

bool QVPlayerVolumePopup::MouseMove(int16_t x, int16_t y) {
    RecordMouse(x, y);
    if (grabbed_ == kQVPlayerPopupVolumeKnob) TakeLoudness(mouse_y_);
    return true;
}

bool QVPlayerVolumePopup::MouseDown(uint16_t) {
    switch (HitTest(mouse_x_, mouse_y_)) {
        case kQVPlayerPopupVolumeArea:
        case kQVPlayerPopupVolumeTrack:
            // A press beside the knob moves the level at once but starts no drag; only a press on
            // the knob sets grabbed_.
            TakeLoudness(mouse_y_);
            break;
        case kQVPlayerPopupVolumeKnob:
            grabbed_ = kQVPlayerPopupVolumeKnob;
            break;
        default:
            Close();
            break;
    }
    return true;
}

bool QVPlayerVolumePopup::MouseUp(uint16_t, bool) {
    grabbed_ = 0;
    return true;
}

void QVPlayerVolumePopup::Render(QVContext* context, const QVRectangle&) {
    QVGContextRef g = nullptr;
    // After a successful lock there must be no early return, as the unlock is at the very end.
    if (context == nullptr || !context->LockGContext(g)) return;
    if (g != nullptr) QVGContextSetShouldAntialias(g, true);
    Painter p(*context, g);
    const Box area = BoxOf(area_);
    const Box track = BoxOf(GetPartRect(kQVPlayerPopupVolumeTrack));
    const Box knob = BoxOf(GetPartRect(kQVPlayerPopupVolumeKnob));
    // 255 times 257 is 65535, so this scales a 16-bit grey to the range 0 to 1; 0x2222 becomes
    // about 0.133.
    p.Grey(float(kPopupDark) / 255.0f / 257.0f);
    p.FillRect(0, 0, float(area.w), float(area.h));
    float dx = 0, dy = 0;
    ShadowOffset(1.0f, dx, dy);
    p.BeginShadowLayer(track, kTrackShadow, dx, dy);
    p.Grey(0.0f);
    p.FillRoundRect(float(track.x), float(track.y), float(track.w), float(track.h), 30);
    p.Grey(kTrackGrey);
    p.FillRoundRect(float(track.x + 3), float(track.y + 1), 2, float(track.h - 2), 10);
    p.EndLayer();
    p.Colour(HiliteOf(GetPlayer()));
    // This repeats the level rectangle of GetPartRect, one unit narrower on each side, so the two
    // must change together. The knob is painted last to cover the level's upper end.
    p.FillRoundRect(float(track.x + 1), float(knob.y + 2), float(track.w - 2),
                    float(track.y + track.h - knob.y - 4), 30);
    FillKnobOf(p, knob);
    context->UnlockGContext(g);
}

// ---- Rate ------------------------------------------------------------------------------------

QVPlayerRatePopup::QVPlayerRatePopup() : QVPlayerPopup("Player Rate") {
    grabbed_ = kRateGrabNone;
}

void QVPlayerRatePopup::OpenFor(QVPlayer* player) {
    QVRectangle r = player->GetRect();
    if ((player->GetFlags() & kQVObjectFlagShowBorder) != 0)
        r = QVRectInset(r, player->GetBorderWidth());
    // Placed flush in the bottom right corner of the player, inside any border.
    OpenAt(player, QVRectangle{int16_t(r.x + r.width - 52), int16_t(r.y + r.height - 26), 52, 26});
}

QVRectangle QVPlayerRatePopup::GetPartRect(int32_t part) {
    const int32_t w = area_.width, h = area_.height;
    const Box track{5, 10, w - 10, h - 20};
    switch (part) {
        case kQVPlayerPopupRateTrack:
            return RectOf(track);
        case kQVPlayerPopupRateKnob: {
            QVPlayer* player = GetPlayer();
            double rate = std::clamp(player != nullptr ? player->GetPlayRate() : 0.0, -3.0, 3.0);
            // NaN is the one value unequal to itself; it is shown as rate 0, because converting it
            // to an integer below would be undefined.
            if (!(rate == rate)) rate = 0.0;
            // Rate 0 centres the knob, and a rate of 3 either way moves it by half the track less
            // an eighth of the height. At 52 by 26 the left edge is 20 for rate 0, 26 for 1, 38
            // for 3 and 2 for -3.
            double left =
                double(track.x + track.w / 2 - h / 4) + double(track.w / 2 - h / 8) * rate / 3.0;
            return RectOf(Box{int32_t(left), h / 4, h / 2, h / 2});
        }
        case kQVPlayerPopupRateArea:
            return RectOf(Box{0, 0, w, h});
        default:
            return QVRectangle{};
    }
}

int32_t QVPlayerRatePopup::HitTest(int16_t x, int16_t y) {
    for (int32_t part : {kQVPlayerPopupRateKnob, kQVPlayerPopupRateTrack, kQVPlayerPopupRateArea})
        if (Inside(GetPartRect(part), x, y)) return part;
    return 0;
}

void QVPlayerRatePopup::TakeRate(int16_t x) {
    QVPlayer* player = GetPlayer();
    if (player == nullptr) return;
    const int32_t w = area_.width;
    const int32_t divisor = std::max<int32_t>(1, w / 2 - 5);
    // The track's middle is rate 0 and its ends are -3 and 3. At width 52, x 26 gives 0, x 33
    // gives 1 and x 47 gives 3; positions beyond the ends are clamped.
    double rate = double(x - (w - 10) / 2 - 5) * 3.0 / double(divisor);
    QVHeldObjectHandle held(player->GetHandle());
    player->SetPlayRateValue(std::clamp(rate, -3.0, 3.0));
    player->ApplyPlayRate();
    if (held.IsLive()) RedrawPlayerAndSelf();
}

bool QVPlayerRatePopup::MouseMove(int16_t x, int16_t y) {
    RecordMouse(x, y);
    if (grabbed_ == kQVPlayerPopupRateKnob) TakeRate(mouse_x_);
    return true;
}

bool QVPlayerRatePopup::MouseDown(uint16_t) {
    switch (HitTest(mouse_x_, mouse_y_)) {
        case kQVPlayerPopupRateTrack:
        case kQVPlayerPopupRateArea:
            TakeRate(mouse_x_);
            break;
        case kQVPlayerPopupRateKnob:
            grabbed_ = kQVPlayerPopupRateKnob;
            break;
        // Unlike in the volume pop-up, a press outside the parts does not close this one.
        default:
            break;
    }
    return true;
}

bool QVPlayerRatePopup::MouseUp(uint16_t, bool) {
    // The release of the press that opened the pop-up is not a change of rate.
    bool report = grabbed_ != kRateGrabNone;
    QVHeldObjectHandle held(GetHandle());
    if (report && gQVNamePlayRateChanged != nullptr)
        if (QVPlayer* player = GetPlayer()) player->Timer(gQVNamePlayRateChanged, nullptr);
    // The player's Timer call may destroy the pop-up, so grabbed_ is written only if it is still
    // live.
    if (held.IsLive()) grabbed_ = 0;
    return true;
}

void QVPlayerRatePopup::Render(QVContext* context, const QVRectangle&) {
    QVGContextRef g = nullptr;
    if (context == nullptr || !context->LockGContext(g)) return;
    if (g != nullptr) QVGContextSetShouldAntialias(g, true);
    Painter p(*context, g);
    const Box area = BoxOf(area_);
    const Box track = BoxOf(GetPartRect(kQVPlayerPopupRateTrack));
    p.Colour(HiliteOf(GetPlayer()));
    p.FillRect(0, 0, float(area.w), float(area.h));
    float dx = 0, dy = 0;
    // The shadow's distance is a fifth of the track's width, but at least 1 so that a very narrow
    // track still gets one. A 42 wide track gives 8.
    ShadowOffset(float(track.w / 5 != 0 ? track.w / 5 : 1), dx, dy);
    p.BeginShadowLayer(track, kTrackShadow, dx, dy);
    p.Grey(0.0f);
    p.FillRoundRect(float(track.x), float(track.y), float(track.w), float(track.h), 30);
    p.Grey(kTrackGrey);
    p.FillRoundRect(float(track.x + 1), float(track.y + track.h - 2), float(track.w - 2), 2, 10);
    p.EndLayer();
    FillKnobOf(p, BoxOf(GetPartRect(kQVPlayerPopupRateKnob)));
    context->UnlockGContext(g);
}

// ---- The shared ones -------------------------------------------------------------------------

QVPlayerVolumePopup* QVPlayerVolumePopupGet() {
    return Shared<QVPlayerVolumePopup>(PopupsGet().volume);
}

QVPlayerRatePopup* QVPlayerRatePopupGet() {
    return Shared<QVPlayerRatePopup>(PopupsGet().rate);
}

// Looks at the slot directly, because QVPlayerVolumePopupGet would create a pop-up just to find it
// closed.
void QVPlayerVolumePopupCloseIfOpen() {
    QVObjectHandle* slot = PopupsGet().volume;
    if (slot == nullptr || !slot->IsValid()) return;
    auto* popup = static_cast<QVPlayerVolumePopup*>(slot->Get());
    if (popup->GetOpenCount() != 0) popup->Close();
}
