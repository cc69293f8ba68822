// The player's movie: resolving and opening it on the platform player, pushing the stored
// settings, the selection, the callbacks and closing it again; what scripts ask of the platform
// player (loaded time, media types, panoramas, tracks, balances, mirroring).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/media/media.h"
#include "engine/media/player_popups.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/pixel_bitmap.h"
#include "engine/platform/platform_player.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/parameter.h"
#include "engine/script/standalone_mode.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "foundation/number.h"
#include "graphics/context.h"
#include "graphics/image.h"

namespace {

constexpr uint16_t kControllerHeight = 26;
constexpr uint32_t kShiftModifier = 0x1;
// The engine's key codes of the controller's keys.
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 65293;
constexpr uint32_t kKeyLeft = 65361;
constexpr uint32_t kKeyRight = 65363;
const char kCannotOpen[] = "could not create movie reference";

// Puts the text into the result variable. If the string cannot be created, the earlier result
// stays. Prepare passes an empty text after a successful open, which clears an older error.
void SetResult(const char* message) {
    QVAutoStringRef text;
    if (QVStringCreateWithCString(message, text.Out())) (void)gQVResultVariable->SetValue(text);
}

bool BeginsWithAny(QVStringRef text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (QVStringBeginsWithCString(text, prefix, kQVStringCompareCaseless)) return true;
    return false;
}

bool IsSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Runs a call on the platform player and tells whether this player still lives afterwards, since
// such a call may lead to code that closes or deletes it. After false no member may be touched.
// After true, platform_ may still have become null, so callers making another call test it again.
// platform_ must not be null on entry.
template <typename Call>
bool QVPlayer::CallPlatform(Call call) {
    // The local copy and its extra reference keep the platform player valid for the whole call and
    // for the Release below, even if platform_ is cleared or this object goes away meanwhile.
    QVPlatformPlayer* platform = platform_;
    QVHeldObjectHandle held(GetHandle());
    platform->Retain();
    call(*platform);
    platform->Release();
    return held.IsLive();
}

// Says that there is a platform player and a file name, not that the file was opened; movie_open_
// tells that.
bool QVPlayer::HasMovie() const {
    return platform_ != nullptr && !QVStringIsEmpty(GetFileName());
}

QVStringRef QVPlayer::GetResolvedPath() const {
    return resolved_path_.Get() != nullptr ? resolved_path_.Get() : kQVEmptyString;
}

// Turns a file name into the path to open. On true, r_resolved holds a reference the caller must
// release; on false it is null. Absolute paths and URLs pass through without a check that they
// exist. Other names are tried through the stack's relative path first and then from the current
// folder, and the first file that exists wins.
bool QVPlayer::ResolveFileName(QVStringRef name, QVStringRef& r_resolved) {
    r_resolved = nullptr;
    if (QVStringIsEmpty(name)) return false;
    // A leading slash or a colon as the second character makes a name absolute: "/clips/a.mov" and
    // "C:/clips/a.mov" pass, "clips/a.mov" goes on to the lookups.
    bool absolute = QVStringGetCharAtIndex(name, 0) == '/' ||
                    (QVStringGetLength(name) > 1 && QVStringGetCharAtIndex(name, 1) == ':');
    if (absolute || BeginsWithAny(name, {"http://", "https://", "ftp://", "file://"})) {
        r_resolved = QVStringRef(QVValueRetain(name));
        return true;
    }
    QVObjectHandle* stack_handle = GetStackHandle();
    QVStack* stack = nullptr;
    // GetStackHandle hands over a reference that has to be released here; the stack pointer kept
    // after that is only borrowed.
    if (stack_handle != nullptr) {
        stack = static_cast<QVStack*>(stack_handle->Get());
        stack_handle->Release();
    }
    if (stack == nullptr) return false;
    QVAutoStringRef beside;
    if (stack->ResolveRelativePath(name, beside.Out()) && QVPathExists(beside, true)) {
        r_resolved = beside.Take();
        return true;
    }
    QVAutoStringRef current;
    if (stack->ResolvePathFromCurrentFolder(name, current.Out()) && QVPathExists(current, true)) {
        r_resolved = current.Take();
        return true;
    }
    return false;
}

void QVPlayer::SetFileName(QVStringRef name) {
    QVAutoStringRef resolved;
    bool found = ResolveFileName(name, resolved.Out());
    bool same =
        file_name_.Get() != nullptr && QVStringIsEqualTo(file_name_, name, kQVStringCompareExact);
    // Setting the name it already has, when that file cannot be found, reports the error and
    // leaves the player as it is. The same name with a file that is found goes on and opens the
    // movie afresh.
    if (file_name_.Get() != nullptr && !QVStringIsEmpty(name) && same && !found) {
        SetResult(kCannotOpen);
        return;
    }
    QVHeldObjectHandle held(GetHandle());
    file_name_.Reset();
    CloseMovie();
    if (!held.IsLive()) return;
    // With both ends unset, ApplySelection sends 0 to 0, so the old movie's selection does not
    // carry over to the new one.
    selection_start_ = selection_end_ = kQVPlayerTimeUnset;
    file_name_ = QVAutoStringRef::Retained(name);
    // While the player is not open on a card, Prepare returns at once and the name simply waits
    // for Open.
    Prepare();
    if (held.IsLive()) AttachNativeView();
    if (held.IsLive() && (flags_ & kQVObjectFlagVisible) != 0 && GetOpenCount() != 0) RedrawAll();
}

// Brings the movie up on the platform player, in order: create it, attach it to the window, hand
// over the path, check the load, fit the player's size, then push the stored settings. It returns
// true at once if the movie is open already. Every call may end this player, so each step is
// followed by a check before the next one uses a member.
bool QVPlayer::Prepare() {
    if (movie_open_) return true;
    if (GetOpenCount() == 0) return false;
    // The platform player is made on first need and outlives CloseMovie, so a change of file
    // reuses it; Close is what releases it.
    if (platform_ == nullptr) {
        QVPlatformCreatePlayer(dont_use_qt_, platform_);
        if (platform_ == nullptr) return false;
    }
    void* window = nullptr;
    if (QVObjectHandle* stack = GetStackHandle()) {
        if (stack->Get() != nullptr)
            window = static_cast<QVStack*>(stack->Get())->GetNativeWindowHandle();
        stack->Release();
    }
    bool attached = false;
    if (!CallPlatform([&](QVPlatformPlayer& p) { attached = p.AttachToWindow(window); }) ||
        !attached)
        return false;
    QVAutoStringRef resolved;
    bool found = ResolveFileName(GetFileName(), resolved.Out());
    // A name that was not found leaves an empty path. It is still sent below, in place of any
    // earlier path, and the failure is reported after the load.
    resolved_path_ = found ? std::move(resolved) : QVAutoStringRef::Retained(kQVEmptyString);
    QVStringRef path = GetResolvedPath();
    uint32_t open_id = BeginsWithAny(path, {"https:", "http:", "ftp:", "file:", "rtsp:"})
                           ? kQVPlatformPlayerPropertyURL
                           : kQVPlatformPlayerPropertyFilename;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.SetProperty(open_id, kQVPlatformPropertyTypeStringIn, &path);
        }))
        return false;
    // Without a file name the platform player stands ready and the answer is true, yet movie_open_
    // stays false. Callers that need a movie, such as Start, test the name themselves.
    if (QVStringIsEmpty(GetFileName())) return true;
    QVRectangle natural{0, 0, 0, 0};
    bool failed = false;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.GetProperty(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                          &natural);
            p.GetProperty(kQVPlatformPlayerPropertyLoadError, kQVPlatformPropertyTypeBool, &failed);
        }))
        return false;
    // The size is read together with the load error but used only after this test, so a failed
    // load does not resize the player.
    if (failed || !found) {
        SetResult(kCannotOpen);
        return false;
    }
    ApplyMovieRect(natural);
    // The settings are copied into locals because the platform player is given their addresses.
    uint64_t time = last_time_;
    bool looping = (flags_ & kQVPlayerFlagLooping) != 0;
    bool show_selection = (flags_ & kQVPlayerFlagShowSelection) != 0;
    bool mirrored = (flags_ & kQVPlayerFlagMirrored) != 0;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.SetProperty(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, &time);
            p.SetProperty(kQVPlatformPlayerPropertyLoop, kQVPlatformPropertyTypeBool, &looping);
            p.SetProperty(kQVPlatformPlayerPropertyShowSelection, kQVPlatformPropertyTypeBool,
                          &show_selection);
            p.SetProperty(kQVPlatformPlayerPropertyMirrored, kQVPlatformPropertyTypeBool,
                          &mirrored);
        }))
        return false;
    play_rate_ = 0.0;
    QVHeldObjectHandle held(GetHandle());
    // The selection applies play selection too.
    ApplySelection(false);
    // ApplySelection returns nothing, so whether the player or its platform player survived has to
    // be asked here; the same holds after ParseCallbacks.
    if (!held.IsLive() || platform_ == nullptr) return false;
    ParseCallbacks();
    if (!held.IsLive() || platform_ == nullptr) return false;
    bool offscreen = (flags_ & kQVPlayerFlagAlwaysBuffer) != 0;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.SetProperty(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool,
                          &offscreen);
        }))
        return false;
    RedrawAll();
    // Open before the loudness, which only goes to an open movie.
    movie_open_ = paused_ = true;
    ApplyLoudness();
    if (!held.IsLive()) return false;
    SetResult("");
    return true;
}

namespace {

// Scales a length, dropping the fraction, and stops at 32767, the largest value a signed 16-bit
// coordinate can hold: 401 at 0.5 gives 200, and 30000 at 2.0 gives 32767 rather than 60000.
uint16_t Scaled(uint16_t length, double scale) {
    double scaled = double(length) * scale;
    return scaled >= 32767.0 ? 32767 : uint16_t(scaled);
}

}  // namespace

// Fits the player to the movie's natural size. The scaled size is remembered as the formatted
// size, without border or controller. If the location is locked, rect_ stays as it is; otherwise
// rect_ is resized and redrawn when it differs.
QVRectangle QVPlayer::ApplyMovieRect(const QVRectangle& movie) {
    QVRectangle natural = movie;
    if (clip_scale_ != 1.0) {
        natural.width = Scaled(natural.width, clip_scale_);
        natural.height = Scaled(natural.height, clip_scale_);
    }
    formatted_width_ = natural.width;
    formatted_height_ = natural.height;
    uint16_t border = (flags_ & kQVObjectFlagShowBorder) != 0 ? border_width_ : 0;
    if ((flags_ & kQVObjectFlagLockLocation) != 0) {
        QVRectangle inner = rect_;
        inner.x = int16_t(inner.x + border);
        inner.y = int16_t(inner.y + border);
        inner.width = uint16_t(inner.width > 2 * border ? inner.width - 2 * border : 0);
        inner.height = uint16_t(inner.height > 2 * border ? inner.height - 2 * border : 0);
        return inner;
    }
    QVRectangle target = rect_;
    // The border counts on both sides and the controller adds 26 below: a 320 by 240 movie with a
    // border of 2 and the controller shown makes a player of 324 by 270. The sum is made in 32
    // bits, so it cannot wrap at 16. A movie without height leaves just the strip, at the width
    // the player has.
    if (natural.height != 0) {
        uint32_t width = natural.width + 2u * border;
        uint32_t height = natural.height + 2u * border +
                          ((flags_ & kQVPlayerFlagShowController) != 0 ? kControllerHeight : 0);
        target = QVRectCenterSize(rect_, width, height);
    } else {
        target.height = kControllerHeight;
    }
    // An unchanged rectangle is left alone, which spares a redraw and the geometry handling.
    if (target.x != rect_.x || target.y != rect_.y || target.width != rect_.width ||
        target.height != rect_.height) {
        bool size_changed = target.width != rect_.width || target.height != rect_.height;
        // The redraw is asked for while rect_ still holds the old rectangle, so the old and the
        // new place are both known at that moment.
        RedrawForNewRect(target, size_changed);
        rect_ = target;
        GeometryChanged(rect_);
    }
    return rect_;
}

// Brings the platform player's selection in line with the stored one, then the play selection
// setting. With notify, a change that was made is also announced through Timer.
void QVPlayer::ApplySelection(bool notify) {
    if (!HasMovie()) return;
    uint64_t start = 0, end = 0;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.GetProperty(kQVPlatformPlayerPropertyStartTime, kQVPlatformPropertyTypeTime, &start);
            p.GetProperty(kQVPlatformPlayerPropertyFinishTime, kQVPlatformPropertyTypeTime, &end);
        }))
        return;
    // The platform player's own times are compared first, so a selection that already agrees sends
    // no message and causes no redraw.
    if (start != selection_start_ || end != selection_end_) {
        uint64_t new_start = selection_start_, new_end = selection_end_;
        // One unset end is enough to make the whole selection empty: both go out as 0, while the
        // stored fields stay unset.
        if (new_start == kQVPlayerTimeUnset || new_end == kQVPlayerTimeUnset)
            new_start = new_end = 0;
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                p.SetProperty(kQVPlatformPlayerPropertyFinishTime, kQVPlatformPropertyTypeTime,
                              &new_end);
                p.SetProperty(kQVPlatformPlayerPropertyStartTime, kQVPlatformPropertyTypeTime,
                              &new_start);
            }))
            return;
        QVHeldObjectHandle held(GetHandle());
        if (notify) Timer(gQVNameSelectionChanged, nullptr);
        if (!held.IsLive()) return;
        RedrawController();
    }
    // While a selection is being recorded, playback must be able to run past its end, so play
    // selection is not applied until the recording is over.
    if (!selection_recording_ && platform_ != nullptr)
        ApplyPlaySelection((flags_ & kQVPlayerFlagPlaySelection) != 0);
}

void QVPlayer::ApplyPlaySelection(bool play_selection) {
    if (!HasMovie()) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyPlaySelection, kQVPlatformPropertyTypeBool,
                      &play_selection);
    });
}

// The stored loudness reaches the platform player only for an open movie. Set earlier, it waits in
// loudness_ until Prepare calls this after opening.
void QVPlayer::ApplyLoudness() {
    if (!movie_open_ || platform_ == nullptr) return;
    uint16_t loudness = loudness_;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16, &loudness);
    });
}

void QVPlayer::SetCallbacks(QVStringRef callbacks) {
    callbacks_ = QVAutoStringRef::Retained(callbacks);
    // Without a platform player this does nothing yet: the text is kept and Prepare parses it when
    // the movie is opened.
    ParseCallbacks();
}

// Reads one callback a line: a time, a comma, a message name and an optional parameter after white
// space. The entries are kept for MarkerChanged, and their times go to the platform player as
// markers. For example "1000,chapterStart" gives time 1000, message chapterStart and, as no
// parameter is written, the parameter "1000".
void QVPlayer::ParseCallbacks() {
    if (platform_ == nullptr) return;
    entries_.clear();
    QVStringRef text = GetCallbacks();
    uint32_t length = QVStringGetLength(text);
    for (uint32_t i = 0; i < length;) {
        // The comma is looked for in the line itself: a line without one ends the parse, and
        // the markers are not given.
        uint32_t comma, line_end;
        // The last line needs no line break: it ends at the end of the text.
        if (!QVStringFirstIndexOfChar(text, '\n', i, kQVStringCompareExact, line_end))
            line_end = length;
        if (!QVStringFirstIndexOfCharInRange(text, ',', QVRange{i, line_end - i},
                                             kQVStringCompareExact, comma))
            return;
        QVPlayerCallback entry;
        QVAutoStringRef time_text;
        QVAutoNumberRef number;
        if (QVStringCopySubstring(text, QVRange{i, comma - i}, time_text.Out()) &&
            QVNumberParse(time_text, number.Out())) {
            // Times are whole and not negative: "12.7" becomes 12 and "-5" becomes 0.
            double value = QVNumberFetchAsReal(number);
            entry.time = value > 0 ? uint64_t(value) : 0;
        }
        uint32_t from = comma + 1;
        while (from < line_end && IsSpace(QVStringGetCharAtIndex(text, from)))
            from += 1;
        uint32_t split = from;
        while (split < line_end && !IsSpace(QVStringGetCharAtIndex(text, split)))
            split += 1;
        QVAutoStringRef message, parameter;
        if (!QVStringCopySubstring(text, QVRange{from, split - from}, message.Out()) ||
            !QVNameCreate(message, entry.message.Out()))
            return;
        // A line that ends right after the message name uses the text of its time as parameter, so
        // the handler can still tell which marker was reached.
        if (split < line_end) {
            if (!QVStringCopySubstring(text, QVRange{split, line_end - split}, parameter.Out()) ||
                !QVNameCreate(parameter, entry.parameter.Out()))
                return;
        } else if (time_text.Get() == nullptr || !QVNameCreate(time_text, entry.parameter.Out())) {
            return;
        }
        entries_.push_back(std::move(entry));
        // Steps past the line break. A break at the very end of the text therefore ends the loop
        // and does not count as an empty line.
        i = line_end + 1;
    }
    if (QVStringIsEmpty(GetFileName())) return;
    // The vector holds just the times, in the order of entries_. The markers point into it, so it
    // has to outlive the call below.
    std::vector<uint64_t> times;
    for (const QVPlayerCallback& entry : entries_)
        times.push_back(entry.time);
    QVPlatformPlayerMarkers markers{times.data(), uint32_t(times.size())};
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyMarkers, kQVPlatformPropertyTypeMarkers, &markers);
    });
}

// Only stores the name and marks the player as temporary; nothing is opened until Start or Open.
// The mark makes CloseMovie delete the player, and the flag decides whether the file goes too.
void QVPlayer::SetTemporaryFile(QVStringRef, QVStringRef file, bool delete_when_closed) {
    file_name_ = QVAutoStringRef::Retained(file != nullptr ? file : kQVEmptyString);
    delete_file_when_closed_ = delete_when_closed;
    temporary_ = true;
}

void QVPlayer::DeleteTemporaryFile() {
    // The name is emptied after the deletion, so a second call finds nothing to delete.
    if (!delete_file_when_closed_ || QVStringIsEmpty(GetFileName())) return;
    // Best effort: nothing else has the file.
    (void)QVFileDelete(GetFileName());
    file_name_ = QVAutoStringRef::Retained(kQVEmptyString);
}

// Opens the movie if needed and plays it. False means that there is nothing to play or that the
// player went away on the way; a true answer says that playing was asked for.
bool QVPlayer::Start() {
    QVHeldObjectHandle held(GetHandle());
    if (!Prepare() || !held.IsLive() || QVStringIsEmpty(GetFileName())) return false;
    AttachNativeView();
    if (!held.IsLive()) return false;
    (void)PlayPause(false);
    return true;
}

// Stops the movie and forgets its state, and tells whether one was open. The platform player
// itself is kept. The caller must hold a handle, since a temporary player is deleted here.
bool QVPlayer::CloseMovie() {
    formatted_width_ = formatted_height_ = 0;
    if (!movie_open_) return false;
    selection_recording_ = false;
    // Cleared before the platform player is stopped, so a call that comes back in here while it
    // stops finds no open movie and returns at once.
    movie_open_ = paused_ = false;
    last_time_ = 0;
    if (platform_ != nullptr) {
        // True although the player is gone: a movie was open and is now closed. The rest would
        // touch members and is left out.
        if (!CallPlatform([](QVPlatformPlayer& p) { p.Stop(); })) return true;
        (void)SetNativeView(nullptr);
    }
    RedrawController();
    // The file goes after the movie has been stopped and its view taken away.
    DeleteTemporaryFile();
    // A temporary player lives only for its movie; its card and stack let it go first.
    if (temporary_ && Delete()) ScheduleDelete(false);
    return true;
}

uint32_t QVPlayer::Open() {
    uint32_t count = QVControl::Open();
    // Open is counted, and the movie is brought up on the first open only; later ones just raise
    // the count.
    if (count != 1) return count;
    QVHeldObjectHandle held(GetHandle());
    Prepare();
    if (held.IsLive()) AttachNativeView();
    return count;
}

// Undoes Open once the count is back to 0: the volume pop-up is closed, then the movie, then the
// native view is removed and the platform player released. closing_ is set while the pop-up and
// the movie are being closed.
void QVPlayer::Close() {
    QVControl::Close();
    if (GetOpenCount() != 0) return;
    closing_ = true;
    QVHeldObjectHandle held(GetHandle());
    QVPlayerVolumePopupCloseIfOpen();
    if (!held.IsLive()) return;
    CloseMovie();
    // CloseMovie deletes a temporary player, so closing_ and platform_ must not be touched before
    // this check.
    if (!held.IsLive()) return;
    closing_ = false;
    (void)SetNativeView(nullptr);
    if (platform_ != nullptr) {
        // The reference held since Prepare is given up and the pointer cleared; the next Open
        // makes a new platform player.
        platform_->Release();
        platform_ = nullptr;
    }
}

void QVPlayer::ClearReferences() {
    QVHeldObjectHandle held(GetHandle());
    // Each Close lowers the open count, and the one that reaches 0 releases the platform player.
    // The handle is tested in each round because closing can delete the player.
    while (GetOpenCount() != 0 && held.IsLive())
        Close();
    if (!held.IsLive()) return;
    CloseMovie();
    if (held.IsLive()) QVControl::ClearReferences();
}

// Stops the movie when pause is true and plays it when false. The answer is false without an open
// movie or if the player went away during a platform call. The started or paused message is sent
// only when the state really changes.
bool QVPlayer::PlayPause(bool pause) {
    if (!movie_open_ || platform_ == nullptr) return false;
    bool was_paused = paused_;
    QVHeldObjectHandle held(GetHandle());
    if (!pause) {
        // Play selection is switched off for a recording, since playing would otherwise be held
        // within the selection that is meant to grow.
        ApplyPlaySelection((flags_ & kQVPlayerFlagPlaySelection) != 0 && !selection_recording_);
        if (!held.IsLive() || platform_ == nullptr) return false;
        // The speed comes from the platform player, so one set there beforehand is used and then
        // remembered in play_rate_.
        double rate = 0.0;
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                p.GetProperty(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble,
                              &rate);
                p.Start(rate);
            }))
            return false;
        play_rate_ = rate;
    } else {
        // Stopping also ends a selection recording; CurrentTimeChanged relies on this when the
        // shift key is let go.
        selection_recording_ = false;
        if (!CallPlatform([](QVPlatformPlayer& p) { p.Stop(); })) return false;
        play_rate_ = 0.0;
    }
    // The messages go through Timer directly, not through the queue, so their handlers have run by
    // the next line and may have deleted the player.
    if (was_paused && !pause) Timer(gQVNamePlayStarted, nullptr);
    if (!was_paused && pause) Timer(gQVNamePlayPaused, nullptr);
    if (!held.IsLive()) return true;
    paused_ = pause;
    RedrawController();
    return true;
}

// Makes the movie follow play_rate_: a rate other than 0 is set and started, 0 stops it. The
// matching message goes out only if paused_ has to change, so going from 1.0 to 2.0 while playing
// sends none.
void QVPlayer::ApplyPlayRate() {
    // Taken once, because the calls below may change play_rate_ and both halves of this method
    // have to work with the same rate.
    double rate = play_rate_;
    QVHeldObjectHandle held(GetHandle());
    if (HasMovie() && movie_open_) {
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                if (rate != 0.0) {
                    p.SetProperty(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble,
                                  &rate);
                    p.Start(rate);
                } else {
                    p.Stop();
                }
            }))
            return;
    }
    if (rate != 0.0 && paused_) {
        Timer(gQVNamePlayStarted, nullptr);
        if (!held.IsLive()) return;
        paused_ = false;
    } else if (rate == 0.0 && !paused_) {
        Timer(gQVNamePlayPaused, nullptr);
        if (!held.IsLive()) return;
        paused_ = true;
    }
    RedrawController();
}

// Changes the speed on the platform player alone; play_rate_ and paused_ stay. False means that
// this player is gone, so a missing platform player counts as success.
bool QVPlayer::SetPlatformRate(double rate) {
    if (platform_ == nullptr) return true;
    return CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble, &rate);
    });
}

void QVPlayer::SaveRate() {
    if (platform_ == nullptr) return;
    // The local keeps the platform player from writing into a member of a player that may be
    // deleted during the call; saved_rate_ is set once it is known to live.
    double rate = saved_rate_;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.GetProperty(kQVPlatformPlayerPropertyPlayRate, kQVPlatformPropertyTypeDouble, &rate);
        }))
        return;
    saved_rate_ = rate;
}

uint64_t QVPlayer::GetCurrentTime() {
    uint64_t time = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, &time);
    });
    return time;
}

// Queues the message of each callback at this time. Several lines may share a time, and each then
// gets its message, in the order of the callback text.
void QVPlayer::MarkerChanged(uint64_t time) {
    if (gQVDisplay == nullptr) return;
    bool queued = false;
    // The queuing stands before the test of queued in the expression, so an earlier success does
    // not cut off the later messages.
    for (const QVPlayerCallback& entry : entries_) {
        if (entry.time != time) continue;
        // A message that cannot be queued is dropped.
        queued = gQVDisplay->AddPendingMessage(this, entry.message, 0.0,
                                               QVNameGetString(entry.parameter), nullptr) ||
                 queued;
    }
    // Wakes the waiting event loop once for the whole batch, and not at all if nothing was queued.
    if (queued) gQVDisplay->PingWait();
}

// Handles a new movie time: a running recording updates the selection, the strip is redrawn, and
// scripts are told by a queued message.
void QVPlayer::CurrentTimeChanged() {
    if (selection_recording_) {
        QVHeldObjectHandle held(GetHandle());
        // Recording lasts as long as the shift key is held. The pause clears selection_recording_,
        // but the selection is still brought up to date below this last time.
        if ((gQVModifierState & kShiftModifier) == 0) (void)PlayPause(true);
        if (!held.IsLive()) return;
        uint64_t now = GetCurrentTime();
        if (!held.IsLive()) return;
        // The selection grows towards where the movie is.
        if (now < selection_end_ && now > selection_start_)
            selection_start_ = now;
        else if (now > selection_end_)
            selection_end_ = now;
        ApplySelection(true);
        if (!held.IsLive()) return;
    }
    RedrawController();
    // At most one time message waits at once. A movie that reports its time faster than scripts
    // run does not fill the queue; Timer clears the mark on delivery.
    if (time_message_pending_ || gQVDisplay == nullptr) return;
    QVAutoNumberRef now;
    if (!QVNumberCreateWithReal(double(GetCurrentTime()), now.Out())) return;
    if (!gQVDisplay->AddPendingMessage(this, gQVNameCurrentTimeChanged, 0.0, now, nullptr)) return;
    // Set only after the message was queued: set earlier, a failed queuing would block the later
    // time messages, as no delivery would clear it.
    time_message_pending_ = true;
    gQVDisplay->PingWait();
}

// The end is queued rather than handled here. paused_ and the strip follow when Timer receives the
// message, which for a temporary player also closes the movie.
void QVPlayer::MovieFinished() {
    play_rate_ = 0.0;
    if (gQVDisplay != nullptr)
        (void)gQVDisplay->QueueMessage(this, gQVNamePlayStopped, nullptr, nullptr);
}

void QVPlayer::RedrawController() {
    // The controller strip is the bottom 26 of the player.
    if ((flags_ & kQVPlayerFlagShowController) == 0 || GetOpenCount() == 0) return;
    QVRectangle strip = rect_;
    // For a player at y 100 with height 266 the strip starts at 100 + 266 - 26 = 340. A player of
    // 26 or less is all strip.
    if (strip.height > kControllerHeight) {
        strip.y = int16_t(strip.y + strip.height - kControllerHeight);
        strip.height = kControllerHeight;
    }
    RedrawRect(strip);
}

// Brings the player's state in line with a message before the base class gets it, whether it came
// from the queue or directly from PlayPause or ApplyPlayRate.
void QVPlayer::Timer(QVNameRef message, QVParameter* parameters) {
    QVHeldObjectHandle held(GetHandle());
    if (QVNameIsEqualToCaseless(message, gQVNamePlayStarted)) {
        paused_ = false;
        RedrawController();
    } else if (QVNameIsEqualToCaseless(message, gQVNamePlayStopped)) {
        paused_ = true;
        RedrawController();
        selection_recording_ = false;
        // A temporary player's movie is over, and the player with it.
        if (temporary_) {
            // The close may delete this player, so the method ends here without going on to the
            // base class.
            CloseMovie();
            return;
        }
    } else if (QVNameIsEqualToCaseless(message, gQVNamePlayPaused)) {
        paused_ = true;
        RedrawController();
        selection_recording_ = false;
    } else if (QVNameIsEqualToCaseless(message, gQVNameCurrentTimeChanged) &&
               parameters != nullptr) {
        // The time at delivery, not at queuing.
        time_message_pending_ = false;
        QVAutoNumberRef now;
        // The number in the message was made at queuing and may be old by now. It is replaced by
        // the present time, read with a call that may itself end the player.
        uint64_t time = GetCurrentTime();
        if (!held.IsLive()) return;
        if (QVNumberCreateWithReal(double(time), now.Out())) parameters->SetValueRef(now);
    } else if (QVNameIsEqualToCaseless(message, gQVNameInternal) &&
               (state_ & kQVControlStatePressed) != 0) {
        // A held controller part repeats until the release cancels it; a press that lost the
        // mouse without a release (nothing cancels it then) repeats no more.
        ControllerAutoRepeat();
        if (held.IsLive() && gQVDisplay != nullptr)
            (void)gQVDisplay->ReplacePendingMessage(this, gQVNameInternal, double(gQVBlinkRate));
    }
    // The base class gets the message after the state above is settled, and only if no step has
    // deleted the player.
    if (held.IsLive()) QVControl::Timer(message, parameters);
}

bool QVPlayer::IsOfStack(QVObject* stack) {
    // Adopting takes over the reference from GetStackHandle, so it is released on every way out. A
    // player without a stack belongs to none, even if null is passed.
    QVHeldObjectHandle own = QVHeldObjectHandle::Adopt(GetStackHandle());
    return own.Get() != nullptr && own.Get() == stack;
}

void QVPlayer::SyncOffscreen(QVContext* context) {
    // The platform player can show itself in its own view only for plain browsing on an ordinary
    // context. Selecting, another tool, always buffering, a different kind of context or a mode
    // without platform windows all need the frames drawn by the engine.
    bool offscreen = (state_ & kQVObjectStateSelected) != 0 ||
                     (flags_ & kQVPlayerFlagAlwaysBuffer) != 0 ||
                     (context != nullptr && context->GetKind() != kQVContextKindOrdinary) ||
                     !QVModeHasPlatformWindows() || GetEffectiveTool() != kQVToolBrowse;
    if (platform_ == nullptr) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool, &offscreen);
    });
}

// Gives the platform player's view to the native layer. A player that always buffers is drawn by
// the engine and gets none, and an existing layer is kept, so repeated calls do no harm.
void QVPlayer::AttachNativeView() {
    if (platform_ == nullptr || (flags_ & kQVPlayerFlagAlwaysBuffer) != 0 ||
        GetNativeLayer() != nullptr)
        return;
    void* view = nullptr;
    // Fetched into a local first: SetNativeView is a call on this object and must wait until it is
    // known to live.
    if (!CallPlatform([&](QVPlatformPlayer& p) { view = p.GetNativeView(); })) return;
    if (view != nullptr) (void)SetNativeView(view);
}

void QVPlayer::DetachNativeView() {
    if (platform_ != nullptr) (void)SetNativeView(nullptr);
}

uint64_t QVPlayer::GetDuration() {
    uint64_t duration = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyDuration, kQVPlatformPropertyTypeTime, &duration);
    });
    return duration;
}

uint64_t QVPlayer::GetTimeScale() {
    uint64_t scale = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyTimeScale, kQVPlatformPropertyTypeTime, &scale);
    });
    return scale;
}

// Moves the movie and remembers the place in last_time_, which Prepare uses on the next open. With
// notify, the change is handled as if the movie had reported it.
void QVPlayer::SetCurrentTime(uint64_t time, bool notify) {
    QVHeldObjectHandle held(GetHandle());
    uint64_t duration = GetDuration();
    if (!held.IsLive()) return;
    // The time is limited to the movie's end: 5000 in a movie of 3000 becomes 3000.
    last_time_ = std::min(time, duration);
    if (!HasMovie()) return;
    uint64_t now = last_time_;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.SetProperty(kQVPlatformPlayerPropertyCurrentTime, kQVPlatformPropertyTypeTime, &now);
        }))
        return;
    if (notify) CurrentTimeChanged();
}

// Asks the platform player instead of reading paused_, which changes only with the messages and
// can lag behind. Without a movie the answer is paused.
bool QVPlayer::IsPaused() {
    if (!HasMovie()) return true;
    bool playing = false;
    (void)CallPlatform([&](QVPlatformPlayer& p) { playing = p.IsPlaying(); });
    return !playing;
}

void QVPlayer::ApplyLooping(bool looping) {
    if (!HasMovie()) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyLoop, kQVPlatformPropertyTypeBool, &looping);
    });
}

void QVPlayer::ApplyShowSelection(bool show) {
    if (!HasMovie()) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyShowSelection, kQVPlatformPropertyTypeBool, &show);
    });
}

// Makes room for the strip, or takes it away, at the bottom: the height changes by 26 and the top
// stays. A height of 26 or less shrinks to 0 instead of wrapping round.
void QVPlayer::ShowControllerChanged(bool grow) {
    if (platform_ == nullptr) return;
    QVRectangle rect = rect_;
    if (grow)
        rect.height = uint16_t(rect.height + kControllerHeight);
    else
        rect.height =
            uint16_t(rect.height > kControllerHeight ? rect.height - kControllerHeight : 0);
    SetRectAndRedraw(rect, true);
}

// With an open movie, the platform player's loudness is read and stored, so loudness_ follows a
// change made there; otherwise the stored one is given.
uint16_t QVPlayer::ReadLoudness() {
    if (movie_open_ && platform_ != nullptr) {
        uint16_t loudness = 0;
        // Read into a local, as loudness_ may be gone after the call; the answer is then 0.
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                p.GetProperty(kQVPlatformPlayerPropertyVolume, kQVPlatformPropertyTypeUInt16,
                              &loudness);
            }))
            return 0;
        loudness_ = loudness;
    }
    return loudness_;
}

// The size the whole player needs for its movie, with controller and border. A movie that is not
// open gives the remembered formatted size, without these two.
QVRectangle QVPlayer::GetMovieRect() {
    if (!movie_open_ || platform_ == nullptr)
        return QVRectangle{0, 0, formatted_width_, formatted_height_};
    QVRectangle rect{0, 0, 0, 0};
    QVHeldObjectHandle held(GetHandle());
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.GetProperty(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                          &rect);
        }))
        return rect;
    if ((flags_ & kQVPlayerFlagShowController) != 0)
        rect.height = uint16_t(rect.height + kControllerHeight);
    // The border goes outwards on all sides: a 320 by 240 movie at 0,0 with the strip and a border
    // of 2 becomes 324 by 270 at -2,-2.
    if ((flags_ & kQVObjectFlagShowBorder) != 0) {
        rect.x = int16_t(rect.x - border_width_);
        rect.y = int16_t(rect.y - border_width_);
        rect.width = uint16_t(rect.width + 2 * border_width_);
        rect.height = uint16_t(rect.height + 2 * border_width_);
    }
    return rect;
}

// ---- What scripts ask of the platform player ------------------------------------------------

namespace {

// The field of a balance property (left 17, right 18, pan 19).
double& BalanceField(uint32_t property, double& left, double& right, double& pan) {
    // The answer is a reference to the caller's own field, so ReadBalance and SetBalance can write
    // through it. A property other than left or right ends up at the pan.
    if (property == kQVPlatformPlayerPropertyLeftBalance) return left;
    if (property == kQVPlatformPlayerPropertyRightBalance) return right;
    return pan;
}

}  // namespace

uint64_t QVPlayer::GetLoadedTime() {
    uint64_t loaded = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyLoadedTime, kQVPlatformPropertyTypeTime, &loaded);
    });
    return loaded;
}

uint32_t QVPlayer::GetMediaTypes() {
    uint32_t types = 0;
    // Needs just a platform player, not a file name, unlike the getters that ask HasMovie.
    if (platform_ == nullptr) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyMediaTypes, kQVPlatformPropertyTypeMediaTypes,
                      &types);
    });
    return types;
}

bool QVPlayer::IsOffscreen() {
    bool offscreen = false;
    if (!HasMovie()) return false;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyOffscreen, kQVPlatformPropertyTypeBool, &offscreen);
    });
    return offscreen;
}

uint16_t QVPlayer::GetCurrentNode() {
    uint16_t node = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyQTVRNode, kQVPlatformPropertyTypeUInt16, &node);
    });
    return node;
}

bool QVPlayer::SetCurrentNode(uint16_t node) {
    if (!HasMovie()) return false;
    return CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyQTVRNode, kQVPlatformPropertyTypeUInt16, &node);
    });
}

// One getter for all panorama values: the caller names the property, which must be one that the
// platform player gives as a double.
double QVPlayer::GetPanoramaValue(uint32_t property) {
    double value = 0;
    if (!HasMovie()) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(property, kQVPlatformPropertyTypeDouble, &value);
    });
    return value;
}

// True only if the value was set and the movie is drawn by the engine, in which case a new view of
// the panorama shows only after a redraw. A false answer therefore does not mean that setting
// failed.
bool QVPlayer::SetPanoramaValue(uint32_t property, double value) {
    if (!HasMovie()) return false;
    if (!CallPlatform([&](QVPlatformPlayer& p) {
            p.SetProperty(property, kQVPlatformPropertyTypeDouble, &value);
        }))
        return false;
    return IsOffscreen();
}

uint32_t QVPlayer::CountTracks() {
    uint32_t count = 0;
    // Tracks can be counted before a movie is open; without a platform player there are none.
    if (platform_ == nullptr) return 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) { p.CountTracks(count); });
    return count;
}

// Lists the tracks one a line as id, name, offset and duration, for example "1,Video,0,6000".
// Without an open movie the text is empty and the answer still true. False means that the text
// could not be built.
bool QVPlayer::GetTracks(QVStringRef& r_text) {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    if (movie_open_ && platform_ != nullptr) {
        bool live = true;
        uint32_t count = CountTracks();
        for (uint32_t index = 0; live && index < count; ++index) {
            uint32_t id = 0, offset = 0, duration = 0;
            QVStringRef name = nullptr;
            live = CallPlatform([&](QVPlatformPlayer& p) {
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyId,
                                   kQVPlatformPropertyTypeUInt32, &id);
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyName,
                                   kQVPlatformPropertyTypeStringOut, &name);
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyOffset,
                                   kQVPlatformPropertyTypeUInt32, &offset);
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyDuration,
                                   kQVPlatformPropertyTypeUInt32, &duration);
            });
            // The holder takes over the name before the check below, so the name is released even
            // when the loop is left because the player is gone.
            QVAutoStringRef held_name(name);
            if (!live) break;
            // The line break goes before each track but the first, so the text does not end in
            // one.
            if (index != 0 && !QVStringAppendFormat(text.Get(), "\n")) return false;
            if (!QVStringAppendFormat(text.Get(), "%u,%@,%u,%u", id,
                                      name != nullptr ? name : kQVEmptyString, offset, duration))
                return false;
        }
    }
    return QVStringCopyAndRelease(text.Take(), r_text);
}

void QVPlayer::GetConstraints(QVPlatformPlayerConstraints& r_constraints) {
    // Zeros are set first, so the caller gets defined values without a platform player or if it
    // does not fill them in.
    r_constraints = QVPlatformPlayerConstraints{0, 0, 0, 0, 0, 0};
    if (platform_ == nullptr) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.GetProperty(kQVPlatformPlayerPropertyQTVRConstraints, kQVPlatformPropertyTypeConstraints,
                      &r_constraints);
    });
}

void QVPlayer::GetEnabledTracks(std::vector<uint32_t>& r_ids) {
    r_ids.clear();
    if (platform_ == nullptr) return;
    uint32_t count = CountTracks();
    // platform_ is tested in each round because the call before may have closed the player without
    // deleting it.
    for (uint32_t index = 0; index < count && platform_ != nullptr; ++index) {
        uint32_t id = 0;
        bool enabled = false;
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyId,
                                   kQVPlatformPropertyTypeUInt32, &id);
                p.GetTrackProperty(index, kQVPlatformPlayerTrackPropertyEnabled,
                                   kQVPlatformPropertyTypeBool, &enabled);
            }))
            return;
        if (enabled) r_ids.push_back(id);
    }
}

// Enables just the tracks with the given ids: all are switched off first, then the listed ones
// switched on. The visible size may change with them, so the movie's rectangle is read again at
// the end.
void QVPlayer::SetEnabledTracks(const uint32_t* ids, uint32_t count) {
    if (!movie_open_ || platform_ == nullptr) return;
    uint32_t tracks = CountTracks();
    for (uint32_t index = 0; index < tracks; ++index) {
        bool off = false;
        if (platform_ == nullptr || !CallPlatform([&](QVPlatformPlayer& p) {
                p.SetTrackProperty(index, kQVPlatformPlayerTrackPropertyEnabled,
                                   kQVPlatformPropertyTypeBool, &off);
            }))
            return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // An id of 0 stands for no track and is passed over; it does not end the loop as an
        // unknown id does.
        if (ids[i] == 0) continue;
        bool found = false;
        if (platform_ == nullptr || !CallPlatform([&](QVPlatformPlayer& p) {
                // The track properties go by index while the callers use ids, so each id is looked
                // up in the same call that switches the track on.
                uint32_t index = 0;
                found = p.FindTrackWithId(ids[i], index);
                bool on = true;
                if (found)
                    p.SetTrackProperty(index, kQVPlatformPlayerTrackPropertyEnabled,
                                       kQVPlatformPropertyTypeBool, &on);
            }))
            return;
        // An unknown id ends it: later ids are not applied and the player keeps its size.
        if (!found) return;
    }
    QVRectangle natural{0, 0, 0, 0};
    if (platform_ == nullptr || !CallPlatform([&](QVPlatformPlayer& p) {
            p.GetProperty(kQVPlatformPlayerPropertyMovieRect, kQVPlatformPropertyTypeRectangle,
                          &natural);
        }))
        return;
    // The rectangle given back already holds the border: it is counted once.
    ApplyRect(ApplyMovieRect(natural));
}

// With an open movie the value comes from the platform player and is stored; otherwise the stored
// one is given.
double QVPlayer::ReadBalance(uint32_t property) {
    // This reference points into the player, so it may be used only after the call below has shown
    // that the player lives. On the early return the local value is given instead.
    double& field = BalanceField(property, left_balance_, right_balance_, audio_pan_);
    if (movie_open_ && platform_ != nullptr) {
        double value = 0;
        if (!CallPlatform([&](QVPlatformPlayer& p) {
                p.GetProperty(property, kQVPlatformPropertyTypeDouble, &value);
            }))
            return value;
        field = value;
    }
    return field;
}

void QVPlayer::SetBalance(uint32_t property, double value) {
    // Stored first, so the value is kept even when no movie is open to take it.
    BalanceField(property, left_balance_, right_balance_, audio_pan_) = value;
    if (!movie_open_ || platform_ == nullptr) return;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(property, kQVPlatformPropertyTypeDouble, &value);
    });
}

void QVPlayer::ApplyMirrored() {
    if (!HasMovie()) return;
    bool mirrored = (flags_ & kQVPlayerFlagMirrored) != 0;
    (void)CallPlatform([&](QVPlatformPlayer& p) {
        p.SetProperty(kQVPlatformPlayerPropertyMirrored, kQVPlatformPropertyTypeBool, &mirrored);
    });
}

// Moves by whole frames; the left arrow key passes -1 and the right one 1. False if no movie is
// open, the player went away or the platform player did not step.
bool QVPlayer::StepBy(int32_t frames) {
    if (!movie_open_ || platform_ == nullptr) return false;
    bool stepped = false;
    if (!CallPlatform([&](QVPlatformPlayer& p) { stepped = p.Step(frames); })) return false;
    return stepped;
}

// ---- Drawing --------------------------------------------------------------------------------

QVRectangle QVPlayer::GetMovieArea() const {
    return MapRectForNativeLayer(rect_);
}

QVRectangle QVPlayer::MapRectForNativeLayer(const QVRectangle& rectangle) const {
    QVRectangle area = rectangle;
    // The strip is taken off the bottom first, then the border all round: 324 by 270 with a border
    // of 2 leaves 320 by 240 for the movie.
    if ((flags_ & kQVPlayerFlagShowController) != 0)
        area.height =
            uint16_t(area.height > kControllerHeight ? area.height - kControllerHeight : 0);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) area = QVRectInset(area, border_width_);
    return area;
}

void QVPlayer::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    // An isolated drawing goes straight into the context as its caller set it up. Otherwise a
    // layer is begun here, and every way out after that has to end it.
    if (!isolated) {
        if (!sprite) {
            // Opacity is kept in percent and the context wants 0 to 255: 100 becomes 255 and 50
            // becomes 127. For a sprite, opacity and ink are left as the caller has them.
            context.SetOpacity(uint8_t(uint32_t(opacity_) * 255 / 100));
            context.SetFunction(ink_);
        }
        const QVBitmapEffects* effects = GetEffects();
        if (effects != nullptr && effects->presence != 0) {
            // The negative inset enlarges the area by the focus border, which lies outside rect_
            // and would otherwise be cut off by the layer.
            QVRectangle area = QVRectInset(rect_, -int32_t(GetFocusBorderWidth()));
            // When no layer was begun there is nothing to draw and nothing to end.
            if (!context.BeginWithEffects(*effects, area)) return;
        } else {
            context.Begin(false);
        }
    }
    if (GetFocusBorderWidth() != 0) DrawFocusBorder(context, dirty);
    if (HasMovie() && IsOffscreen() && !DrawMovie(context)) {
        // The player went while the platform player had the call.
        if (!isolated) context.End();
        return;
    }
    if ((flags_ & kQVPlayerFlagShowController) != 0) DrawController(context);
    if ((flags_ & kQVObjectFlagShowBorder) != 0) {
        if ((flags_ & kQVObjectFlagThreeD) != 0)
            Draw3DBorder(context, rect_, 2, border_width_);
        else
            DrawBorder(context, rect_, border_width_);
    }
    if (!isolated) context.End();
}

// Draws the current frame, borrowed from the platform player. False means that this player is gone
// and the caller must not touch it; a missing frame still counts as drawn.
bool QVPlayer::DrawMovie(QVContext& context) {
    QVHeldObjectHandle held(GetHandle());
    QVRectangle area = GetMovieArea();
    // The area in device pixels, enlarged to whole ones.
    QVGAffineTransform device = context.GetDeviceTransform();
    // The frame is asked for at the size it has on the device, so it stays sharp on a scaled
    // context: 320 by 240 at scale 2 gives 640 by 480. The hypot gives the scale under rotation
    // too.
    QVPlatformPlayerSize size{
        int32_t(std::ceil(double(area.width) * std::hypot(device.a, device.b))),
        int32_t(std::ceil(double(area.height) * std::hypot(device.c, device.d)))};
    QVImageBitmap* bitmap = nullptr;
    bool lent = false;
    if (!CallPlatform([&](QVPlatformPlayer& p) { lent = p.LockBitmap(size, bitmap); }))
        return false;
    // Nothing was lent on this way out, so nothing is unlocked.
    if (!lent || bitmap == nullptr) {
        // No frame yet: the area is black.
        context.SetForeground(QVContext::GetBlackColor());
        context.SetBackground(QVContext::GetBlackColor());
        context.FillRect(area);
        return true;
    }
    if (area.width != 0 && area.height != 0 && bitmap->width != 0 && bitmap->height != 0) {
        QVGRaster raster{kQVGRasterFormatOpaque, bitmap->width, bitmap->height, bitmap->stride,
                         bitmap->data};
        // A recording context keeps the image past the unlock, so it gets its own pixels.
        bool keeps = context.GetKind() != kQVContextKindOrdinary;
        QVImageDescriptor image;
        // On an ordinary context the image is drawn at once and can use the locked pixels without
        // a copy.
        bool made = keeps ? QVGImageCreateWithRaster(raster, image.image)
                          : QVGImageCreateWithRasterNoCopy(raster, image.image);
        if (made) {
            image.filter = kQVGImageFilterMedium;
            // Bitmap pixels to one unit of the area, so 640 pixels across 320 units give 2.
            image.x_scale = float(bitmap->width) / float(area.width);
            image.y_scale = float(bitmap->height) / float(area.height);
            context.DrawImage(image, 0, 0, area.width, area.height, area.x, area.y);
            QVGImageRelease(image.image);
        }
    }
    // Each lent bitmap is given back here, even if no image could be made. The image is released
    // before that, as it may use the same pixels.
    return CallPlatform([&](QVPlatformPlayer& p) { p.UnlockBitmap(bitmap); });
}

// ---- Tools and selection ----------------------------------------------------------------------

void QVPlayer::ToolChanged(uint32_t tool) {
    QVHeldObjectHandle held(GetHandle());
    // An editing tool stops the movie. Browse and help let it play on.
    if (tool != kQVToolBrowse && tool != kQVToolHelp) (void)PlayPause(true);
    if (held.IsLive()) QVControl::ToolChanged(tool);
}

void QVPlayer::Select() {
    QVControl::Select();
    // Comes after the base call because SyncOffscreen reads the selected state. A selected player
    // is drawn by the engine.
    SyncOffscreen(nullptr);
}

void QVPlayer::Deselect() {
    QVControl::Deselect();
    SyncOffscreen(nullptr);
}

// ---- Keys -------------------------------------------------------------------------------------

bool QVPlayer::KeyDown(QVStringRef text, uint32_t key) {
    // The shift key picks a separate set of keys, in which the space key records a selection. The
    // key counts as handled either way.
    if ((gQVModifierState & kShiftModifier) != 0)
        ControllerShiftKeyDown(key);
    else
        ControllerKeyDown(text, key);
    return true;
}

void QVPlayer::ControllerKeyDown(QVStringRef text, uint32_t key) {
    QVHeldObjectHandle held(GetHandle());
    if (movie_open_ && platform_ != nullptr) {
        if (key == kKeySpace || key == kKeyReturn) {
            (void)PlayPause(!IsPaused());
        } else if (key == kKeyLeft || key == kKeyRight) {
            // Stepping leaves the movie paused. The playing state is read from the platform
            // player, so the player has to be checked before each further call.
            bool playing = !IsPaused();
            if (held.IsLive()) (void)StepBy(key == kKeyLeft ? -1 : 1);
            if (held.IsLive() && playing) (void)PlayPause(true);
        }
        if (!held.IsLive()) return;
        RedrawController();
    }
    (void)QVObject::KeyDown(text, key);
}

void QVPlayer::ControllerShiftKeyDown(uint32_t key) {
    if (!movie_open_ || platform_ == nullptr) return;
    QVHeldObjectHandle held(GetHandle());
    // Starts the recording that CurrentTimeChanged carries on and ends once the shift key is up.
    if (key == kKeySpace) StartSelectionRecording();
    if (held.IsLive()) RedrawController();
}

// ---- The border ---------------------------------------------------------------------------------

void QVPlayer::SetShowBorder(QVExecContext& context, bool value) {
    QVControl::SetShowBorder(context, value);
    // The rectangle stays the same, but the movie's area within it depends on the border, so it is
    // applied again to let the movie follow.
    ApplyRect(rect_);
    if (open_count_ != 0 && (flags_ & kQVObjectFlagVisible) != 0) RedrawAll();
}

void QVPlayer::SetBorderWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetBorderWidth(context, value);
    // As with showing the border, a new width changes the movie's area inside an unchanged
    // rectangle.
    ApplyRect(rect_);
    if (open_count_ != 0 && (flags_ & kQVObjectFlagVisible) != 0) RedrawAll();
}
