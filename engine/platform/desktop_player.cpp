// The property rows and markers of the desktop players (see desktop_player.h).
#include "engine/platform/desktop_player.h"

#include <algorithm>
#include <new>

// Holds the state the desktop players have in common and routes property numbers to it or to the
// platform's virtual operations. Selection bounds are stored as given and clipped only when
// SelectedRange is asked about a movie's duration, so they can be set before that is known.
// PassMarkers walks the marker list and keeps last_marker_ as the index of the latest marker
// reported, or -1 for none. The walk needs the times in ascending order, and SetMarkers does not
// sort them.
void QVDesktopPlayer::SelectedRange(uint64_t duration, uint64_t& r_start, uint64_t& r_end) const {
    r_start = 0;
    r_end = duration;
    if (!play_selection_) return;
    // The end is clipped first and the start then to that end, so start never exceeds end. In a
    // movie of 1000, a selection of 200 to 1500 plays 200 to 1000; one of 1200 to 1500 becomes
    // 1000 to 1000, which is empty, so the whole movie plays.
    uint64_t end = std::min(duration, selection_end_);
    uint64_t start = std::min(end, selection_start_);
    if (start != end) {
        r_start = start;
        r_end = end;
    }
}

void QVDesktopPlayer::SetMarkers(const QVPlatformPlayerMarkers& markers) {
    std::unique_ptr<uint64_t[]> copy;
    if (markers.count != 0) {
        // A count without times is refused, and the old list stays.
        if (markers.times == nullptr) return;
        copy.reset(new (std::nothrow) uint64_t[markers.count]);
        if (copy == nullptr) return;
        std::copy(markers.times, markers.times + markers.count, copy.get());
    }
    // The old list goes only once the copy is complete. Nothing counts as passed in the new one,
    // so the next PassMarkers can at once report a marker that is already behind the position.
    markers_ = std::move(copy);
    marker_count_ = markers.count;
    last_marker_ = -1;
}

// Steps back over the markers later than the time. With markers at 100, 200 and 300 and
// last_marker_ at 2, a time of 150 brings it to 0.
void QVDesktopPlayer::RewindMarkers(uint64_t time) {
    while (last_marker_ >= 0 && time < markers_[size_t(last_marker_)])
        last_marker_ -= 1;
}

void QVDesktopPlayer::PassMarkers(uint64_t time) {
    if (marker_count_ == 0) return;
    // Markers passed again after a backward seek fire again.
    RewindMarkers(time);
    // When several markers were passed since the last call only the latest is reported: going from
    // 50 to 250 over markers at 100 and 200 reports 200 alone.
    int32_t reached = -1;
    for (uint32_t index = 0; index < marker_count_ && markers_[index] <= time; ++index)
        reached = int32_t(index);
    if (reached > last_marker_) {
        // Stored before the callback is sent, so a call back into the player from there already
        // finds the marker passed.
        last_marker_ = reached;
        QVPlatformCallbackSendPlayerMarkerChanged(this, markers_[size_t(reached)]);
    }
}

void QVDesktopPlayer::SetProperty(uint32_t property, uint32_t, void* value) {
    switch (property) {
        case kQVPlatformPlayerPropertyURL:
        case kQVPlatformPlayerPropertyFilename:
            Open(property == kQVPlatformPlayerPropertyURL, *static_cast<QVStringRef*>(value));
            break;
        case kQVPlatformPlayerPropertyCurrentTime:
            (void)Seek(*static_cast<uint64_t*>(value));
            break;
        case kQVPlatformPlayerPropertyStartTime:
            // Start and finish arrive as separate rows, so ApplySelection may meet a new start
            // with the old finish; SelectedRange treats a start beyond the end as an empty
            // selection.
            selection_start_ = *static_cast<uint64_t*>(value);
            (void)ApplySelection();
            break;
        case kQVPlatformPlayerPropertyFinishTime:
            selection_end_ = *static_cast<uint64_t*>(value);
            (void)ApplySelection();
            break;
        case kQVPlatformPlayerPropertyPlaySelection:
            play_selection_ = *static_cast<bool*>(value);
            (void)ApplySelection();
            break;
        case kQVPlatformPlayerPropertyPlayRate:
            SetRate(*static_cast<double*>(value));
            break;
        case kQVPlatformPlayerPropertyVolume:
            (void)SetLoudness(*static_cast<uint16_t*>(value));
            break;
        case kQVPlatformPlayerPropertyMarkers:
            SetMarkers(*static_cast<QVPlatformPlayerMarkers*>(value));
            break;
        case kQVPlatformPlayerPropertyLoop:
            looping_ = *static_cast<bool*>(value);
            break;
        case kQVPlatformPlayerPropertyMirrored:
            (void)SetMirrored(*static_cast<bool*>(value));
            break;
        case kQVPlatformPlayerPropertyLeftBalance:
        case kQVPlatformPlayerPropertyRightBalance:
        case kQVPlatformPlayerPropertyPan:
            SetBalance(property, *static_cast<double*>(value));
            break;
        default:
            break;
    }
}

// Nothing tells the caller that a row was not answered, so r_value should hold a usable default
// beforehand.
void QVDesktopPlayer::GetProperty(uint32_t property, uint32_t, void* r_value) {
    switch (property) {
        case kQVPlatformPlayerPropertyLoadError:
            *static_cast<bool*>(r_value) = !loaded_;
            break;
        case kQVPlatformPlayerPropertyOffscreen:
            *static_cast<bool*>(r_value) = offscreen_;
            break;
        case kQVPlatformPlayerPropertyMovieRect:
            (void)GetMovieRect(*static_cast<QVRectangle*>(r_value));
            break;
        case kQVPlatformPlayerPropertyMediaTypes:
            *static_cast<uint32_t*>(r_value) = media_types_;
            break;
        case kQVPlatformPlayerPropertyDuration:
            (void)GetDuration(*static_cast<uint64_t*>(r_value));
            break;
        case kQVPlatformPlayerPropertyLoadedTime:
            (void)GetLoadedTime(*static_cast<uint64_t*>(r_value));
            break;
        case kQVPlatformPlayerPropertyTimeScale:
            (void)GetTimeScale(*static_cast<uint64_t*>(r_value));
            break;
        case kQVPlatformPlayerPropertyCurrentTime:
            (void)GetPosition(*static_cast<uint64_t*>(r_value));
            break;
        case kQVPlatformPlayerPropertyStartTime:
            *static_cast<uint64_t*>(r_value) = selection_start_;
            break;
        case kQVPlatformPlayerPropertyFinishTime:
            *static_cast<uint64_t*>(r_value) = selection_end_;
            break;
        case kQVPlatformPlayerPropertyPlayRate:
            (void)GetRate(*static_cast<double*>(r_value));
            break;
        case kQVPlatformPlayerPropertyVolume:
            (void)GetLoudness(*static_cast<uint16_t*>(r_value));
            break;
        case kQVPlatformPlayerPropertyLeftBalance:
        case kQVPlatformPlayerPropertyRightBalance:
        case kQVPlatformPlayerPropertyPan:
            (void)GetBalance(property, *static_cast<double*>(r_value));
            break;
        case kQVPlatformPlayerPropertyPlaySelection:
            *static_cast<bool*>(r_value) = play_selection_;
            break;
        case kQVPlatformPlayerPropertyLoop:
            *static_cast<bool*>(r_value) = looping_;
            break;
        case kQVPlatformPlayerPropertyMirrored:
            *static_cast<bool*>(r_value) = mirrored_;
            break;
        default:
            break;
    }
}
