// The player's controller strip: its parts, their hit test, presses, drags, releases, the repeat
// of a held step button and the drawing, all by the engine.
#include <algorithm>
#include <cstdio>

#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/media/media.h"
#include "engine/media/player_draw.h"
#include "engine/media/player_popups.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "graphics/context.h"

using namespace qv_player_draw;

// ---- Geometry --------------------------------------------------------------------------------

QVRectangle QVPlayer::GetControllerRect() const {
    QVRectangle area = rect_;
    if ((flags_ & kQVObjectFlagShowBorder) != 0) area = QVRectInset(area, border_width_);
    Box b = BoxOf(area);
    // The strip is the bottom kStripHeight rows of the area left inside the border. A player
    // shorter than that gets a strip that starts above its own top edge, because the height is
    // fixed and nothing is clamped here.
    b.y = b.y + b.h - kStripHeight;
    b.h = kStripHeight;
    return QVRectangle{int16_t(b.x), int16_t(b.y), area.width, uint16_t(kStripHeight)};
}

// Works out a part's rectangle from the strip and the player's present state, so nothing is cached
// and a rectangle goes stale once time, loudness or selection changes. The time-based parts call
// GetDuration and GetCurrentTime, so callers check that the player is still live afterwards. An
// unknown part gives an empty rectangle.
QVRectangle QVPlayer::GetControllerPartRect(const QVRectangle& strip, uint32_t part) {
    const Box s = BoxOf(strip);
    auto well = [&]() {
        // Two 26-wide buttons come before the well, so below 78 there is no room for it and its
        // width is 0. From 156 on, the two step buttons take another 52 from its right: a strip of
        // 155 has a well of 103, one of 156 a well of 52.
        if (s.w < 78) return Box{s.x + 52, s.y, 0, 0};
        return Box{s.x + 52, s.y, s.w >= 156 ? s.w - 104 : s.w - 52, s.h};
    };
    auto bar = [&]() {
        // The volume area stands on top of the strip, outside it. The bar is centred in it with
        // margins of 10, which leaves it 6 wide and 58 high.
        Box a{s.x, s.y - 78, 26, 78};
        return Box{a.x + 10, a.y + 10, 6, a.h - 20};
    };
    auto knob = [&]() {
        Box b = bar();
        // The knob is 13 high, so its top travels 58 - 13 = 45 pixels. Loudness 100 puts it at the
        // bar's top, 0 puts it 45 lower, and 50 gives 45 * 50 / 100 = 22, so 23 below the top.
        return Box{s.x + 6, b.y + b.h - 13 - (b.h - 13) * int32_t(loudness_) / 100, 13, 13};
    };
    // The offset of a time along the well, with the thumb's width kept clear.
    auto along = [&](const Box& w, uint64_t time, uint64_t duration, int64_t at_zero) {
        // A duration of 0 can't be divided by, so the caller names the place to use instead: the
        // left end for the thumb and the selection's start, the right end for the selection's end.
        if (duration == 0) return at_zero;
        return Scale(w.w - 13, time, duration);
    };
    switch (part) {
        case kQVPlayerPartVolumeButton:
            return RectOf(Box{s.x, s.y, 26, 26});
        case kQVPlayerPartVolumeArea:
            return RectOf(Box{s.x, s.y - 78, 26, 78});
        case kQVPlayerPartVolumeBar:
            return RectOf(bar());
        case kQVPlayerPartVolumeKnob:
            return RectOf(knob());
        case kQVPlayerPartPlay:
            return RectOf(Box{s.x + 26, s.y, 26, 26});
        case kQVPlayerPartStepBack:
            // The limit of 156 must stay the same as in the well's width above, or the step
            // buttons and the well would overlap or leave a gap.
            return s.w >= 156 ? RectOf(Box{s.x + s.w - 52, s.y, 26, 26}) : QVRectangle{};
        case kQVPlayerPartStepForward:
            return s.w >= 156 ? RectOf(Box{s.x + s.w - 26, s.y, 26, 26}) : QVRectangle{};
        case kQVPlayerPartWell:
            return RectOf(well());
        case kQVPlayerPartThumb: {
            if (platform_ == nullptr) return QVRectangle{};
            Box w = well();
            uint64_t duration = GetDuration();
            // Clamped so that a current time past the duration leaves the thumb at the well's
            // right end instead of beyond it.
            uint64_t now = std::min(GetCurrentTime(), duration);
            int64_t d = along(w, now, duration, 0);
            return RectOf(Box{w.x + 2 + int32_t(d), w.y, 13, w.h});
        }
        case kQVPlayerPartSelectionStart:
        case kQVPlayerPartSelectionEnd: {
            Box w = well();
            uint64_t duration = GetDuration();
            bool start = part == kQVPlayerPartSelectionStart;
            int64_t d =
                along(w, start ? selection_start_ : selection_end_, duration, start ? 0 : w.w - 13);
            return RectOf(Box{w.x + int32_t(d), w.y, 13, w.h});
        }
        case kQVPlayerPartSelectedBand: {
            Box w = well();
            uint64_t duration = GetDuration();
            int64_t d1 = along(w, selection_start_, duration, 0);
            int64_t d2 = along(w, selection_end_, duration, w.w - 13);
            // The handles are 13 wide, so the band runs from the middle of one to the middle of
            // the other. With offsets 20 and 60 it starts at 20 + 6 from the well's left and is 40
            // wide.
            return RectOf(Box{w.x + 13 / 2 + int32_t(d1), w.y, int32_t(d2 - d1), w.h});
        }
        case kQVPlayerPartVolumeLevel: {
            Box b = bar(), k = knob();
            return RectOf(Box{b.x, k.y + 2, b.w, b.y + b.h - k.y});
        }
        case kQVPlayerPartPlayedBand: {
            Box w = well();
            uint64_t duration = GetDuration();
            if (duration == 0) return RectOf(Box{w.x + 13 / 2, w.y, 0, w.h});
            uint64_t lo = 0, hi = duration;
            // With a selection shown, the played band is confined to it. For a selection of 200 to
            // 600, a time of 100 gives an empty band at 200, 400 fills half the selection and 700
            // stops at 600.
            if ((flags_ & kQVPlayerFlagShowSelection) != 0 && selection_start_ != selection_end_) {
                lo = selection_start_;
                hi = selection_end_;
            }
            uint64_t now = GetCurrentTime();
            uint64_t p = now == 0 ? lo : now;
            p = std::max(lo, std::min(p, hi));
            int64_t from = Scale(w.w - 13, lo, duration);
            int64_t to = Scale(w.w - 13, p, duration);
            return RectOf(Box{w.x + 13 / 2 + int32_t(from), w.y, int32_t(to - from), w.h});
        }
        case kQVPlayerPartLoadedBand: {
            Box w = well();
            uint64_t duration = GetDuration();
            int64_t loaded = duration == 0 ? 0 : Scale(w.w - 13, GetLoadedTime(), duration);
            return RectOf(Box{w.x + 13 / 2, w.y, int32_t(loaded), w.h});
        }
        default:
            return QVRectangle{};
    }
}

// Returns the part under the point, or 0 for none or a hidden controller. Finding the thumb and
// the handles asks for times, so the caller has to check that the player is still live before it
// uses the answer.
uint32_t QVPlayer::HitTestController(int16_t x, int16_t y) {
    if ((flags_ & kQVPlayerFlagShowController) == 0) return 0;
    QVRectangle strip = GetControllerRect();
    QVRectangle thumb = GetControllerPartRect(strip, kQVPlayerPartThumb);
    if (Inside(thumb, x, y)) {
        // Where the thumb covers a handle, only its knob grabs it.
        QVRectangle knob{thumb.x, int16_t(thumb.y + 7), 8, 11};
        // The start handle is tried first, so it wins where both handles lie under the point, as
        // they do when the selection is empty.
        for (uint32_t handle : {kQVPlayerPartSelectionStart, kQVPlayerPartSelectionEnd})
            if (Inside(GetControllerPartRect(strip, handle), x, y))
                return Inside(knob, x, y) ? kQVPlayerPartThumb : handle;
    }
    // The first match wins, so a part must come before whatever it lies on: the thumb and handles
    // before the well, the volume knob before its bar, and the bar before the area around it.
    static const uint32_t kOrder[] = {
        kQVPlayerPartPlay,         kQVPlayerPartVolumeButton, kQVPlayerPartStepBack,
        kQVPlayerPartStepForward,  kQVPlayerPartThumb,        kQVPlayerPartSelectionStart,
        kQVPlayerPartSelectionEnd, kQVPlayerPartWell,         kQVPlayerPartVolumeKnob,
        kQVPlayerPartVolumeBar,    kQVPlayerPartVolumeArea};
    for (uint32_t part : kOrder)
        if (Inside(GetControllerPartRect(strip, part), x, y)) return part;
    return 0;
}

// ---- Presses -----------------------------------------------------------------------------------

void QVPlayer::ControllerMouseDown() {
    if ((flags_ & kQVPlayerFlagShowController) == 0) return;
    // The calls below can end the player's life. Members are touched again after such a call only
    // once held.IsLive() has confirmed that the player is still there.
    QVHeldObjectHandle held(GetHandle());
    // A press starts inside its button. ControllerMouseMove updates this bit as the mouse leaves
    // and returns, and ControllerAutoRepeat reads it.
    controller_state_ |= kQVPlayerControllerInStep;
    QVRectangle strip = GetControllerRect();
    uint32_t part = HitTestController(mouse_x_, mouse_y_);
    if (!held.IsLive()) return;
    auto redraw_part = [&](uint32_t which) {
        if (held.IsLive()) RedrawRect(GetControllerPartRect(strip, which));
    };
    switch (part) {
        case kQVPlayerPartVolumeButton:
            // Each press flips the volume between shown and hidden; the popup is opened on the way
            // to shown.
            controller_state_ ^= kQVPlayerControllerVolumeShown;
            if ((controller_state_ & kQVPlayerControllerVolumeShown) != 0)
                if (QVPlayerVolumePopup* popup = QVPlayerVolumePopupGet()) popup->OpenFor(this);
            if (!held.IsLive()) return;
            redraw_part(kQVPlayerPartVolumeArea);
            redraw_part(kQVPlayerPartVolumeButton);
            if (held.IsLive()) RedrawAll();
            return;
        case kQVPlayerPartVolumeArea:
        case kQVPlayerPartVolumeBar: {
            // The volume area lies above the strip, over the picture, so while it is hidden a
            // press there must not change the loudness.
            if ((controller_state_ & kQVPlayerControllerVolumeShown) == 0) return;
            QVRectangle bar = GetControllerPartRect(strip, kQVPlayerPartVolumeBar);
            // The height above the bar's bottom as a percentage: 29 pixels up a 58-pixel bar gives
            // 50. The max keeps an empty bar from dividing by zero, and the clamp takes care of a
            // press above or below the bar.
            int32_t level =
                (bar.y + bar.height - mouse_y_) * 100 / std::max<int32_t>(1, bar.height);
            loudness_ = uint16_t(std::clamp(level, 0, 100));
            ApplyLoudness();
            if (held.IsLive()) RedrawAll();
            return;
        }
        case kQVPlayerPartPlay:
            // The rate goes back to normal when this press is about to start the movie. One that
            // is playing, and so about to pause, keeps its rate.
            if (!movie_open_ || IsPaused()) play_rate_ = 1.0;
            if (!held.IsLive()) return;
            // PlayPause takes the paused state wanted, so passing the opposite of the present one
            // toggles. A movie that isn't open yet has to go through Start.
            if (movie_open_)
                (void)PlayPause(!IsPaused());
            else
                (void)Start();
            redraw_part(kQVPlayerPartPlay);
            return;
        case kQVPlayerPartStepBack:
        case kQVPlayerPartStepForward: {
            bool back = part == kQVPlayerPartStepBack;
            // Done before anything below changes the rate, since ControllerMouseUp puts
            // saved_rate_ back when a held step button is released.
            SaveRate();
            if (!held.IsLive()) return;
            bool has_file = !QVStringIsEmpty(GetFileName());
            // Control plays on at normal speed in the button's direction. It returns without
            // setting pressed_part_, so the release doesn't undo the rate and no repeat begins.
            // Control is tested before Alt and wins when both are down.
            if (has_file && (gQVModifierState & kControlModifier) != 0) {
                (void)SetPlatformRate(back ? -1.0 : 1.0);
                return;
            }
            if (has_file && (gQVModifierState & kAltModifier) != 0) {
                // Alt jumps to the beginning or the end, again without a held button to release.
                SetCurrentTime(back ? 0 : GetDuration(), true);
                return;
            }
            controller_state_ |=
                back ? kQVPlayerControllerStepBackHeld : kQVPlayerControllerStepForwardHeld;
            // Read before StepBy and the pause below can change it. ControllerMouseUp uses the
            // remembered bit to decide whether the movie goes on playing.
            bool paused = IsPaused();
            if (!held.IsLive()) return;
            if (paused)
                controller_state_ |= kQVPlayerControllerPausedAtPress;
            else
                controller_state_ &= ~kQVPlayerControllerPausedAtPress;
            (void)StepBy(back ? -1 : 1);
            // A movie that was playing is paused while the button is held; the release starts it
            // again.
            if (held.IsLive() && !paused) (void)PlayPause(true);
            if (!held.IsLive()) return;
            // From here on ControllerAutoRepeat and ControllerMouseMove treat the button as held.
            pressed_part_ = part;
            redraw_part(part);
            return;
        }
        case kQVPlayerPartWell: {
            // A plain press in the well collapses the selection to its start before the time
            // moves.
            selection_end_ = selection_start_;
            ApplySelection(true);
            if (!held.IsLive()) return;
            QVRectangle well = GetControllerPartRect(strip, kQVPlayerPartWell);
            uint64_t time = TimeAt(GetDuration(), mouse_x_ - well.x, well.width);
            if (!held.IsLive()) return;
            bool playing = !IsPaused();
            if (!held.IsLive()) return;
            // While a selection is being played, the time may not land before its start: with a
            // start of 200, a press at 150 goes to 200.
            if (playing && (flags_ & kQVPlayerFlagPlaySelection) != 0 && time < selection_start_)
                time = selection_start_;
            SetCurrentTime(time, true);
            if (held.IsLive()) RedrawAll();
            redraw_part(kQVPlayerPartThumb);
            return;
        }
        case kQVPlayerPartVolumeKnob:
        case kQVPlayerPartThumb:
        case kQVPlayerPartSelectionStart:
        case kQVPlayerPartSelectionEnd:
            // Nothing moves on the press itself. ControllerMouseMove does the dragging for the
            // part remembered here, and ControllerMouseUp clears it.
            pressed_part_ = part;
            return;
        default:
            return;
    }
}

void QVPlayer::ControllerShiftMouseDown() {
    if ((flags_ & kQVPlayerFlagShowController) == 0) return;
    QVHeldObjectHandle held(GetHandle());
    QVRectangle strip = GetControllerRect();
    uint32_t part = HitTestController(mouse_x_, mouse_y_);
    if (!held.IsLive()) return;
    bool show_selection = (flags_ & kQVPlayerFlagShowSelection) != 0;
    switch (part) {
        case kQVPlayerPartPlay:
            // Without a visible selection, Shift has nothing to record or extend, so the press
            // counts as a plain one. The thumb and the well below follow the same rule.
            if (show_selection)
                StartSelectionRecording();
            else
                ControllerMouseDown();
            return;
        case kQVPlayerPartStepBack:
        case kQVPlayerPartStepForward:
            if (QVPlayerRatePopup* popup = QVPlayerRatePopupGet()) popup->OpenFor(this);
            if (held.IsLive()) RedrawAll();
            return;
        case kQVPlayerPartThumb:
        case kQVPlayerPartWell: {
            if (!show_selection) {
                ControllerMouseDown();
                return;
            }
            // With no usable selection, both ends begin at the current time, which gives the code
            // below an end to move and another to measure from.
            if (selection_start_ == kQVPlayerTimeUnset || selection_end_ == kQVPlayerTimeUnset ||
                selection_start_ == selection_end_) {
                uint64_t now = GetCurrentTime();
                if (!held.IsLive()) return;
                selection_start_ = selection_end_ = now;
            }
            if (part == kQVPlayerPartThumb) {
                QVRectangle thumb = GetControllerPartRect(strip, kQVPlayerPartThumb);
                // The thumb's left half takes hold of the start, the right half of the end. For a
                // thumb 13 wide, offsets 0 to 5 mean the start and 6 to 12 the end.
                pressed_part_ = mouse_x_ < thumb.x + thumb.width / 2 ? kQVPlayerPartSelectionStart
                                                                     : kQVPlayerPartSelectionEnd;
            } else {
                QVRectangle well = GetControllerPartRect(strip, kQVPlayerPartWell);
                uint64_t time = TimeAt(GetDuration(), mouse_x_ - well.x, well.width);
                if (!held.IsLive()) return;
                // The end nearer to the press moves, and a tie moves the start. The midpoint is
                // summed from halves so that two large times can't overflow; the remainders
                // restore the lost unit: 101 and 201 give 50 + 100 + 1 = 151, so 151 moves the
                // start and 152 the end.
                if (selection_start_ / 2 + selection_end_ / 2 +
                        (selection_start_ % 2 + selection_end_ % 2) / 2 >=
                    time) {
                    selection_start_ = time;
                    pressed_part_ = kQVPlayerPartSelectionStart;
                } else {
                    selection_end_ = time;
                    pressed_part_ = kQVPlayerPartSelectionEnd;
                }
            }
            if (!QVStringIsEmpty(GetFileName())) ApplySelection(true);
            if (held.IsLive()) RedrawRect(strip);
            return;
        }
        default:
            return;
    }
}

void QVPlayer::StartSelectionRecording() {
    QVHeldObjectHandle held(GetHandle());
    selection_recording_ = true;
    // An empty or unset selection begins at the current time; an existing one keeps its start and
    // end for now.
    if (selection_start_ == selection_end_ || selection_start_ == kQVPlayerTimeUnset ||
        selection_end_ == kQVPlayerTimeUnset) {
        uint64_t now = GetCurrentTime();
        if (!held.IsLive()) return;
        selection_start_ = selection_end_ = now;
    }
    // Without a file there is nothing to play, but the recording mark and the new start stay set.
    if (QVStringIsEmpty(GetFileName())) return;
    if (!movie_open_ || IsPaused()) play_rate_ = 1.0;
    if (!held.IsLive()) return;
    if (movie_open_)
        (void)PlayPause(!IsPaused());
    else
        (void)Start();
    if (!held.IsLive()) return;
    RedrawRect(GetControllerPartRect(GetControllerRect(), kQVPlayerPartPlay));
    // Asked again after the toggle, because the results of PlayPause and Start are dropped and the
    // movie may not have changed state.
    bool paused = IsPaused();
    if (!held.IsLive()) return;
    // If the toggle left the movie paused, the selection ends where it stopped.
    if (paused) {
        selection_end_ = GetCurrentTime();
        if (!held.IsLive()) return;
    }
    ApplySelection(true);
}

void QVPlayer::ControllerMouseMove(int16_t x, int16_t y) {
    // Moves count while the control is pressed; plain hovering changes nothing.
    if ((state_ & kQVControlStatePressed) == 0) return;
    QVHeldObjectHandle held(GetHandle());
    QVRectangle strip = GetControllerRect();
    QVRectangle well = GetControllerPartRect(strip, kQVPlayerPartWell);
    auto time_at = [&]() {
        // A drag may leave the well, so the position is held between its ends: far to the left
        // means offset 0, far to the right the full width.
        int32_t at = std::clamp<int32_t>(x, well.x, well.x + well.width);
        return TimeAt(GetDuration(), at - well.x, well.width);
    };
    switch (pressed_part_) {
        case kQVPlayerPartVolumeKnob: {
            QVRectangle bar = GetControllerPartRect(strip, kQVPlayerPartVolumeBar);
            // The same sum as for a press on the bar, but a drag often runs past the ends, where
            // the loudness stays at 0 or 100.
            int32_t level = (bar.y + bar.height - y) * 100 / std::max<int32_t>(1, bar.height);
            loudness_ = uint16_t(std::clamp(level, 0, 100));
            ApplyLoudness();
            if (held.IsLive()) RedrawAll();
            return;
        }
        case kQVPlayerPartStepBack:
        case kQVPlayerPartStepForward:
            // Sliding off the button doesn't release it: the repeat drops to rate 0 and picks up
            // again when the mouse comes back.
            if (Inside(GetControllerPartRect(strip, pressed_part_), x, y))
                controller_state_ |= kQVPlayerControllerInStep;
            else
                controller_state_ &= ~kQVPlayerControllerInStep;
            return;
        case kQVPlayerPartThumb:
            SetCurrentTime(time_at(), true);
            if (held.IsLive()) RedrawAll();
            if (held.IsLive()) RedrawRect(GetControllerPartRect(strip, kQVPlayerPartThumb));
            return;
        case kQVPlayerPartSelectionStart: {
            uint64_t time = time_at();
            uint64_t duration = GetDuration();
            if (!held.IsLive()) return;
            // The start may meet the end but not pass it. With an end of 500 and a duration of
            // 1000, dragging to 700 gives 500.
            selection_start_ = std::min({time, selection_end_, duration});
            ApplySelection(true);
            return;
        }
        case kQVPlayerPartSelectionEnd: {
            uint64_t time = time_at();
            uint64_t duration = GetDuration();
            if (!held.IsLive()) return;
            // The end is kept at or after the start first and within the duration last, so the
            // duration wins if they conflict. With a start of 300, dragging to 100 gives 300.
            selection_end_ = std::min(std::max(time, selection_start_), duration);
            ApplySelection(true);
            return;
        }
        default:
            return;
    }
}

void QVPlayer::ControllerMouseUp() {
    QVHeldObjectHandle held(GetHandle());
    uint32_t part = pressed_part_;
    if (part == kQVPlayerPartStepBack || part == kQVPlayerPartStepForward) {
        // Clears the bit that makes DrawController paint the button highlighted.
        controller_state_ &= ~(part == kQVPlayerPartStepBack ? kQVPlayerControllerStepBackHeld
                                                             : kQVPlayerControllerStepForwardHeld);
        if (!SetPlatformRate(saved_rate_)) return;
        // A movie that played before the press plays again.
        (void)PlayPause((controller_state_ & kQVPlayerControllerPausedAtPress) != 0);
        if (held.IsLive()) RedrawAll();
    } else if (part == kQVPlayerPartSelectionStart || part == kQVPlayerPartSelectionEnd) {
        ApplySelection(true);
        if (held.IsLive()) RedrawRect(GetControllerRect());
    }
    // Ends the drag or the hold. For the thumb and the volume knob this is all a release does, as
    // each move has already been applied.
    if (held.IsLive()) pressed_part_ = 0;
}

void QVPlayer::ControllerAutoRepeat() {
    double rate;
    // Holding a step button winds at twice normal speed, backwards or forwards, and stands still
    // while the mouse is off the button. The rate lasts until ControllerMouseUp restores the saved
    // one.
    bool in_step = (controller_state_ & kQVPlayerControllerInStep) != 0;
    if (pressed_part_ == kQVPlayerPartStepBack)
        rate = in_step ? -2.0 : 0.0;
    else if (pressed_part_ == kQVPlayerPartStepForward)
        rate = in_step ? 2.0 : 0.0;
    else
        return;
    if (!QVStringIsEmpty(GetFileName())) (void)SetPlatformRate(rate);
}

// ---- Drawing ---------------------------------------------------------------------------------

void QVPlayer::DrawController(QVContext& context) {
    QVHeldObjectHandle held(GetHandle());
    QVRectangle strip = GetControllerRect();
    Box s = BoxOf(strip);
    // The parts first: the platform player may be asked for times, and nothing is drawn yet.
    QVRectangle parts[19];
    // Part numbers index the array directly. 0 means no part, so slot 0 stays unused and 18 parts
    // need 19 slots.
    for (uint32_t part = 1; part <= 18; ++part) {
        parts[part] = GetControllerPartRect(strip, part);
        if (!held.IsLive()) return;
    }
    bool paused = IsPaused();
    if (!held.IsLive()) return;
    bool with_platform = platform_ != nullptr;

    QVColor colour;
    // A colour that isn't set falls back to white here, to the global highlight colour for hilite
    // and to black for fore.
    Rgb back = GetColor(1, colour) ? RgbOf(colour) : Rgb{1, 1, 1};
    Rgb hilite = GetColor(2, colour) ? RgbOf(colour) : RgbOf(gQVHiliteColor);
    Rgb fore = GetColor(0, colour) ? RgbOf(colour) : Rgb{0, 0, 0};
    bool selection = (flags_ & kQVPlayerFlagShowSelection) != 0 &&
                     selection_start_ != selection_end_ && selection_start_ != kQVPlayerTimeUnset &&
                     selection_end_ != kQVPlayerTimeUnset;

    context.Save();
    // One pixel wider on the left and higher at the top, ending level with the strip's right edge.
    // The volume area lies above this clip, so nothing drawn here can reach it.
    QVRectangle clip = RectOf(Box{s.x - 1, s.y - 1, s.w + 1, 27});
    context.ClipToRect(clip);
    QVGContextRef g = nullptr;
    // The early way out must still undo the Save above.
    if (!context.LockGContext(g)) {
        context.Restore();
        return;
    }
    if (g != nullptr) QVGContextSetShouldAntialias(g, true);
    Painter p(context, g);
    // A 16-bit grey level brought to the range 0 to 1: 255 * 257 is 65535, and 0x2222 is 8738,
    // which gives about 0.133.
    p.Grey(float(0x2222) / 255.0f / 257.0f);
    p.FillRect(float(clip.x), float(clip.y), float(clip.width), float(clip.height));

    // 1. The volume button: the speaker and a wave for each step of loudness.
    Box r = BoxOf(parts[kQVPlayerPartVolumeButton]);
    if ((controller_state_ & kQVPlayerControllerVolumeShown) != 0) {
        p.Colour(hilite);
        p.FillRect(float(r.x), float(r.y), float(r.w), float(r.h));
    }
    p.Colour(back);
    const QVGPoint speaker[] = {At(r, .28f, .4f), At(r, .28f, .6f), At(r, .4f, .6f),
                                At(r, .5f, .7f),  At(r, .5f, .3f),  At(r, .4f, .4f)};
    p.FillPolygon(speaker, 6);
    float wave = float(r.w) / 20.0f;
    // No wave up to 30, one from 31, two from 61 and three from 96.
    if (loudness_ > 30) p.StrokeLine(At(r, .6f, .4f), At(r, .6f, .6f), wave);
    if (loudness_ > 60) p.StrokeLine(At(r, .7f, .35f), At(r, .7f, .65f), wave);
    if (loudness_ >= 96) p.StrokeLine(At(r, .8f, .3f), At(r, .8f, .7f), wave);

    // 2. Play or pause.
    r = BoxOf(parts[kQVPlayerPartPlay]);
    // The button shows what a press will do: a triangle while paused, two bars while playing.
    if (paused) {
        const QVGPoint triangle[] = {At(r, .35f, .3f), At(r, .35f, .7f), At(r, .68f, .5f)};
        p.FillPolygon(triangle, 3);
    } else {
        FillBar(p, r, .3f, .3f, .15f, .4f);
        FillBar(p, r, .55f, .3f, .15f, .4f);
    }

    // 3. The well, sunk by an inner shadow.
    Box w = BoxOf(parts[kQVPlayerPartWell]);
    // A strip under 78 wide has no well, so its bands, handles and thumb are left out too.
    if (w.w > 0) {
        p.BeginShadowLayer(w, 0x38383838u, 0.0f, -1.0f);
        p.Grey(0.0f);
        p.FillRoundRect(float(w.x + 4), float(w.y + 10), float(w.w - 10), 5, 10);
        p.Grey(56.0f / 255.0f);
        p.FillRoundRect(float(w.x + 5), float(w.y + 13), float(w.w - 12), 2, 10);
        p.EndLayer();

        // 4. and 5. What is loaded, and the selection.
        r = BoxOf(parts[kQVPlayerPartLoadedBand]);
        p.Grey(0.24124514f);
        // The bands are 3 high at an offset of 11, which centres them in the 5-high slot drawn at
        // offset 10. The selection, the played band, the handles and the thumb are painted later
        // and cover this one.
        p.FillRoundRect(float(r.x - 1), float(r.y + 11), float(r.w), 3, 30);
        if (selection) {
            r = BoxOf(parts[kQVPlayerPartSelectedBand]);
            p.Colour(fore);
            p.FillRect(float(r.x), float(r.y + 11), float(r.w), 3);
        }
    }

    // 6. and 7. The step buttons, on wide players only.
    r = BoxOf(parts[kQVPlayerPartStepForward]);
    // The width is 0 on strips narrower than 156, where GetControllerPartRect gives the step
    // buttons an empty rectangle.
    if (r.w > 0) {
        if ((controller_state_ & kQVPlayerControllerStepForwardHeld) != 0) {
            p.Colour(hilite);
            p.FillRect(float(r.x), float(r.y), float(r.w), float(r.h));
        }
        p.Colour(back);
        FillBar(p, r, .3f, .3f, .15f, .4f);
        const QVGPoint triangle[] = {At(r, .55f, .3f), At(r, .55f, .7f), At(r, .75f, .5f)};
        p.FillPolygon(triangle, 3);
    }
    r = BoxOf(parts[kQVPlayerPartStepBack]);
    if (r.w > 0) {
        if ((controller_state_ & kQVPlayerControllerStepBackHeld) != 0) {
            p.Colour(hilite);
            p.FillRect(float(r.x), float(r.y), float(r.w), float(r.h));
        }
        p.Colour(back);
        const QVGPoint triangle[] = {At(r, .2f, .5f), At(r, .4f, .3f), At(r, .4f, .7f)};
        p.FillPolygon(triangle, 3);
        FillBar(p, r, .5f, .3f, .15f, .4f);
    }

    if (w.w > 0) {
        // 8. What has played.
        r = BoxOf(parts[kQVPlayerPartPlayedBand]);
        p.Colour(hilite);
        p.FillRoundRect(float(r.x - 1), float(r.y + 11), float(r.w), 3, 30);

        // 9. The selection's handles.
        if (selection) {
            p.Colour(back);
            for (uint32_t handle : {kQVPlayerPartSelectionStart, kQVPlayerPartSelectionEnd}) {
                r = BoxOf(parts[handle]);
                const QVGPoint top[] = {At(r, .3f, .05f), At(r, .7f, .05f), At(r, .7f, .1f),
                                        At(r, .5f, .25f), At(r, .3f, .1f)};
                const QVGPoint bottom[] = {At(r, .3f, .93f), At(r, .7f, .93f), At(r, .7f, .88f),
                                           At(r, .5f, .73f), At(r, .3f, .88f)};
                p.FillPolygon(top, 5);
                p.FillPolygon(bottom, 5);
            }
        }

        // 10. The thumb.
        r = BoxOf(parts[kQVPlayerPartThumb]);
        if (with_platform && r.w > 0) {
            // The same 8 by 11 box that HitTestController uses to tell the thumb from a handle
            // beneath it; the two must change together, or the visible knob and the place that
            // grabs it drift apart.
            Box knob{r.x, r.y + 7, 8, 11};
            QVGPoint centre{float(knob.x) + float(knob.w) / 2, float(knob.y) + float(knob.h) / 2};
            p.FillKnob(centre, QVGSize{9.6f, 8.8f}, float(r.x + 4), float(knob.y + knob.h),
                       float(knob.y));
        }
    }
    // Undone in reverse order: the lock was taken after Save, so it is given back before Restore.
    context.UnlockGContext(g);
    context.Restore();
}
