// The player's script properties: the movie's file, times, rate, loudness and flags.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/media/media.h"
#include "engine/objects/property_access.h"
#include "engine/platform/platform_player.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "foundation/value.h"

namespace {

using QVPropertyRows::Row;

// The numbers under which kPlayerEntries lists the player's properties, each used in exactly one
// row. The file name has no number here because its row uses the shared kQVPropertyFileName. The
// order is not numeric, so look through the whole list before giving a new property a number.
enum : uint32_t {
    kPlayLoudness = 41,
    kDontUseQT = 57,
    kAlwaysBuffer = 344,
    kDontRefresh = 409,
    kCallbacks = 411,
    kCurrentTime = 412,
    kDuration = 413,
    kLooping = 414,
    kPlayRate = 416,
    kShowBadge = 417,
    kShowController = 418,
    kStartTime = 421,
    kEndTime = 422,
    kTimeScale = 423,
    kPlaySelection = 424,
    kShowSelection = 425,
    kPaused = 426,
    kFormattedWidth = 561,
    kFormattedHeight = 562,
    kMirrored = 415,
    kStatus = 427,
    kMovieControllerId = 428,
    kLoadedTime = 429,
    kTrackCount = 430,
    kTracks = 431,
    kEnabledTracks = 432,
    kMediaTypes = 433,
    kCurrentNode = 434,
    kNodes = 435,
    kZoom = 436,
    kTilt = 437,
    kPan = 438,
    kConstraints = 439,
    kHotSpots = 440,
    kLeftBalance = 441,
    kRightBalance = 442,
    kAudioPan = 443,
};

// GetStatus gives out the last three; kStatusNone is only an entry of the table below and is never
// returned by it.
enum : uint32_t { kStatusNone = 0, kStatusLoading = 1, kStatusPlaying = 2, kStatusPaused = 3 };

const QVExecEnumEntry kStatuses[] = {
    {"", kStatusNone, 0},
    {"loading", kStatusLoading, 0},
    {"playing", kStatusPlaying, 0},
    {"paused", kStatusPaused, 0},
};
// The count comes from the array, so a status added to kStatuses is covered without a second edit.
const QVExecEnumDescriptor kStatusType = {"Interface.PlayerStatus", uint32_t(std::size(kStatuses)),
                                          kStatuses};

// Bit numbers; sprite and flash share bit 4, so a movie with it reads as both.
const QVExecEnumEntry kMediaTypeBits[] = {
    {"video", 0, 0}, {"audio", 1, 0},  {"text", 2, 0},
    {"qtvr", 3, 0},  {"sprite", 4, 0}, {"flash", 4, 0},
};
// The value is a mask whose set bits are looked up by number: a mask of 3 has bits 0 and 1, which
// reads as video and audio.
const QVExecEnumDescriptor kMediaTypesType = {"Interface.MediaTypes",
                                              uint32_t(std::size(kMediaTypeBits)), kMediaTypeBits};

// The accessors that need the player get it here. The cast is unchecked, so these functions may be
// used only through the player's own table, where the target's object is a QVPlayer.
QVPlayer* Of(void* target) {
    return static_cast<QVPlayer*>(static_cast<QVPropertyTarget*>(target)->object);
}

// Times cross as reals; a negative or absent number is 0.
uint64_t TimeOf(double value) {
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // ends as 0.
    if (!(value > 0)) return 0;
    // As a double this literal is 2 to the power of 64, and converting that or more to uint64_t is
    // undefined, so such values stop at the largest integer. Smaller ones lose their fraction:
    // 12.9 becomes 12.
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return uint64_t(value);
}

// For setters whose change shows on the card. A player that is on no open card or is hidden has
// nothing to repaint, so the call does nothing then.
void RedrawIfVisible(QVPlayer* player) {
    if (player->GetOpenCount() != 0 && (player->GetFlags() & kQVObjectFlagVisible) != 0)
        player->RedrawAll();
}

// The flag is a template argument because a table row holds a plain function with a fixed
// signature; each flag property gets its own instance.
template <uint32_t kBit>
void GetFlag(QVExecContext&, void* target, bool& r_value) {
    r_value = (Of(target)->GetFlags() & kBit) != 0;
}

// Sets the bit; true when it changed.
bool ChangeFlag(QVPlayer* player, uint32_t bit, bool value) {
    // The old state must be read before SetFlags overwrites it. Callers use the result to leave
    // the movie and the screen alone when a script sets the value already in force.
    bool was = (player->GetFlags() & bit) != 0;
    player->SetFlags(value, bit);
    return was != value;
}

// Here r_value points at storage the caller supplies, and the name is written through it. The
// string is retained because the caller receives a reference of its own.
void GetFileName(QVExecContext&, void* target, QVStringRef*& r_value) {
    *r_value = QVStringRef(QVValueRetain(Of(target)->GetFileName()));
}

// A null pointer is how an optional string arrives as empty; it is passed on as the empty string,
// so the player gets a valid reference either way.
void SetFileName(QVExecContext&, void* target, QVStringRef* value) {
    Of(target)->SetFileName(value != nullptr ? *value : kQVEmptyString);
}

// Hands out a retained reference, as GetFileName does, so the player's own reference stays intact
// when the caller releases the result.
void GetCallbacks(QVExecContext&, void* target, QVStringRef& r_value) {
    r_value = QVStringRef(QVValueRetain(Of(target)->GetCallbacks()));
}

void SetCallbacks(QVExecContext&, void* target, QVStringRef value) {
    Of(target)->SetCallbacks(value);
}

void GetCurrentTime(QVExecContext&, void* target, double& r_value) {
    r_value = double(Of(target)->GetCurrentTime());
}

// Moving the movie may end with the player deleted, so its handle is held across the call and the
// player is touched again only while that handle is live.
void SetCurrentTime(QVExecContext&, void* target, double value) {
    QVPlayer* player = Of(target);
    QVHeldObjectHandle held(player->GetHandle());
    player->SetCurrentTime(TimeOf(value), false);
    if (held.IsLive()) RedrawIfVisible(player);
}

void GetDuration(QVExecContext&, void* target, double& r_value) {
    r_value = double(Of(target)->GetDuration());
}

void GetTimeScale(QVExecContext&, void* target, double& r_value) {
    r_value = double(Of(target)->GetTimeScale());
}

// The flag is the stored property and ApplyLooping passes it on to the movie. Setting the same
// value again does neither that nor a redraw.
void SetLooping(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (!ChangeFlag(player, kQVPlayerFlagLooping, value)) return;
    player->ApplyLooping(value);
    RedrawIfVisible(player);
}

// Paused has no flag in this table: it is asked of the player at each read, so it follows the
// movie when playing stops by other means than the property.
void GetPaused(QVExecContext&, void* target, bool& r_value) {
    r_value = Of(target)->IsPaused();
}

// The result of PlayPause is dropped, so a script that sets this property gets no error from here
// when the movie could not be started or stopped.
void SetPaused(QVExecContext&, void* target, bool value) {
    (void)Of(target)->PlayPause(value);
}

// An open, visible player is redrawn even when the flag already had this value, unlike in
// SetDontRefresh below.
void SetAlwaysBuffer(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagAlwaysBuffer, value) || player->GetOpenCount() != 0)
        RedrawIfVisible(player);
}

void SetDontRefresh(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagDontRefresh, value)) RedrawIfVisible(player);
}

// The early return comes before the flag is touched, so under kQVPlayerFlagAlwaysBuffer the badge
// setting keeps its old value, whether the script asked for true or false, and no error is raised.
void SetShowBadge(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    // No badge is shown over a movie the engine draws.
    if ((player->GetFlags() & kQVPlayerFlagAlwaysBuffer) != 0) return;
    if (ChangeFlag(player, kQVPlayerFlagShowBadge, value)) RedrawIfVisible(player);
}

void SetShowController(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (!ChangeFlag(player, kQVPlayerFlagShowController, value)) return;
    // The flag is stored for a hidden player too, but the player is told to show the controller
    // only when it is visible itself. Hiding always passes false.
    player->ShowControllerChanged(value && (player->GetFlags() & kQVObjectFlagVisible) != 0);
}

// ApplyPlaySelection runs only on a real change, after the flag is stored. SetShowSelection works
// the same way with its own flag.
void SetPlaySelection(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagPlaySelection, value)) player->ApplyPlaySelection(value);
}

void SetShowSelection(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagShowSelection, value)) player->ApplyShowSelection(value);
}

void GetPlayRate(QVExecContext&, void* target, double& r_value) {
    r_value = Of(target)->GetPlayRate();
}

// Two steps: the value is stored in the player first, then ApplyPlayRate brings the movie to the
// stored value. The order matters because ApplyPlayRate takes no argument.
void SetPlayRate(QVExecContext&, void* target, double value) {
    QVPlayer* player = Of(target);
    player->SetPlayRateValue(value);
    player->ApplyPlayRate();
}

// An unset end reads as empty.
void GetStartTime(QVExecContext&, void* target, double*& r_value) {
    // A null r_value tells the caller that the property is empty; otherwise it still points at the
    // caller's storage and the number is written there. GetEndTime follows the same convention.
    uint64_t start = Of(target)->GetSelectionStart();
    if (start == kQVPlayerTimeUnset) {
        r_value = nullptr;
        return;
    }
    *r_value = double(start);
}

void GetEndTime(QVExecContext&, void* target, double*& r_value) {
    uint64_t end = Of(target)->GetSelectionEnd();
    if (end == kQVPlayerTimeUnset) {
        r_value = nullptr;
        return;
    }
    *r_value = double(end);
}

// Empty forgets the selection; the other end follows so the selection stays in order.
void SetStartTime(QVExecContext&, void* target, double* value) {
    // With a duration of 1000 and no selection, a start of 300 gives 300 to 1000. With a selection
    // of 100 to 200, a start of 300 would pass the end, so the end moves along and the result is
    // 300 to 300.
    QVPlayer* player = Of(target);
    uint64_t start = kQVPlayerTimeUnset, end = kQVPlayerTimeUnset;
    if (value != nullptr) {
        start = TimeOf(*value);
        end = player->GetSelectionEnd();
        // With no end stored, the selection runs to the end of the movie. This must come before
        // the comparison below, which needs a real time and not the unset mark.
        if (end == kQVPlayerTimeUnset) end = player->GetDuration();
        if (end < start) end = start;
    }
    // Both ends are stored in one call, so they are either both set or both unset; emptying one
    // property empties the other.
    player->SetSelectionTimes(start, end);
    player->ApplySelection(false);
}

void SetEndTime(QVExecContext&, void* target, double* value) {
    QVPlayer* player = Of(target);
    uint64_t start = kQVPlayerTimeUnset, end = kQVPlayerTimeUnset;
    if (value != nullptr) {
        // The end is limited to the duration: in a movie of 1000, setting 1500 stores 1000.
        end = std::min(TimeOf(*value), player->GetDuration());
        start = player->GetSelectionStart();
        // The counterpart of the default in SetStartTime: with no start stored, the selection
        // begins at 0.
        if (start == kQVPlayerTimeUnset) start = 0;
        // The start gives way to the new end. With a selection of 400 to 800, an end of 250 gives
        // 250 to 250.
        if (start > end) start = end;
    }
    player->SetSelectionTimes(start, end);
    player->ApplySelection(false);
}

void GetPlayLoudness(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of(target)->ReadLoudness();
}

// Above 100 is 100.
void SetPlayLoudness(QVExecContext&, void* target, uint32_t value) {
    QVPlayer* player = Of(target);
    // The limit is applied before the value is narrowed to 16 bits. In the other order 70000 would
    // wrap to 4464 instead of being recognised as too loud by its own size.
    player->SetLoudnessValue(uint16_t(value > 100 ? 100 : value));
    player->ApplyLoudness();
}

void GetDontUseQT(QVExecContext&, void* target, bool& r_value) {
    r_value = Of(target)->GetDontUseQT();
}

void SetDontUseQT(QVExecContext&, void* target, bool value) {
    Of(target)->SetDontUseQT(value);
}

void GetFormattedWidth(QVExecContext&, void* target, int32_t& r_value) {
    r_value = Of(target)->GetMovieRect().width;
}

void GetFormattedHeight(QVExecContext&, void* target, int32_t& r_value) {
    r_value = Of(target)->GetMovieRect().height;
}

void GetLoadedTime(QVExecContext&, void* target, double& r_value) {
    r_value = double(Of(target)->GetLoadedTime());
}

// Serves movieControllerId, which has no real value here: it reads as 0 for every player.
void GetZero(QVExecContext&, void*, int32_t& r_value) {
    r_value = 0;
}

// Lets a script set movieControllerId without an error; the number is dropped and the next read is
// 0 again.
void IgnoreInteger(QVExecContext&, void*, int32_t) {}

// Stands behind the nodes and hotSpots rows. The shared empty string is retained like any other
// result, since the caller releases what it gets.
void GetEmpty(QVExecContext&, void*, QVStringRef& r_value) {
    r_value = QVStringRef(QVValueRetain(kQVEmptyString));
}

void GetMediaTypes(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of(target)->GetMediaTypes();
}

void GetCurrentNode(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of(target)->GetCurrentNode();
}

// SetCurrentNode on the player reports whether a redraw is called for; when it returns false
// nothing is repainted.
void SetCurrentNode(QVExecContext&, void* target, uint32_t value) {
    QVPlayer* player = Of(target);
    if (player->SetCurrentNode(uint16_t(value))) RedrawIfVisible(player);
}

// One instance each for pan, tilt and zoom; the template argument is the platform player's
// property number, not the script property number from the enum above.
template <uint32_t kProperty>
void GetPanorama(QVExecContext&, void* target, double& r_value) {
    r_value = Of(target)->GetPanoramaValue(kProperty);
}

// Redrawn only when the engine draws the movie: a native view shows the change itself.
template <uint32_t kProperty>
void SetPanorama(QVExecContext&, void* target, double value) {
    QVPlayer* player = Of(target);
    if (player->SetPanoramaValue(kProperty, value)) RedrawIfVisible(player);
}

void GetTracks(QVExecContext& context, void* target, QVStringRef& r_value) {
    // False is taken to mean that the list could not be built for lack of memory, and is raised as
    // an error in the script.
    if (!Of(target)->GetTracks(r_value)) context.Throw(kQVExecErrorNoMemory);
}

void GetTrackCount(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of(target)->CountTracks();
}

// The storage is raw memory of the size given in kConstraintsType, so its type must stay the one
// named there and in FormatConstraints.
void GetConstraints(QVExecContext&, void* target, void* r_storage) {
    Of(target)->GetConstraints(*static_cast<QVPlatformPlayerConstraints*>(r_storage));
}

// The text has three lines, for x, y and z in that order, each with the minimum, a comma and the
// maximum.
bool FormatConstraints(QVExecContext&, const void* value, QVStringRef& r_string) {
    const auto& c = *static_cast<const QVPlatformPlayerConstraints*>(value);
    return QVStringFormat(r_string, "%f,%f\n%f,%f\n%f,%f", double(c.x_min), double(c.x_max),
                          double(c.y_min), double(c.y_max), double(c.z_min), double(c.z_max));
}

bool ParseConstraints(QVExecContext& context, QVStringRef, void*) {
    // Read only: the table has no setter, so this never runs for a set.
    context.Throw(kQVExecErrorPropertyRange);
    return false;
}

// Nothing to release: the structure holds six plain numbers and owns no memory. A member that owns
// something would need its release here.
void FreeConstraints(QVExecContext&, void*) {}

const QVPropertyCustomDescriptor kConstraintsType = {
    "Multimedia.QTVRConstraints", sizeof(QVPlatformPlayerConstraints), ParseConstraints,
    FormatConstraints, FreeConstraints};
// Stops the build when the structure gains, loses or widens a member, as FormatConstraints and
// FreeConstraints rely on exactly these six.
static_assert(sizeof(QVPlatformPlayerConstraints) == 24, "six single-precision numbers");

void GetEnabledTracks(QVExecContext& context, void* target, uint32_t& r_count, int32_t*& r_ids) {
    // Both results are cleared first, so a movie with no enabled tracks, or a failed allocation,
    // leaves a count of 0 with a null list.
    r_count = 0;
    r_ids = nullptr;
    std::vector<uint32_t> ids;
    Of(target)->GetEnabledTracks(ids);
    if (ids.empty()) return;
    void* block;
    // The block passes to the caller, so it comes from the engine's allocator and not from the
    // vector, whose memory goes away on return.
    if (!QVMemoryAllocate(sizeof(int32_t) * ids.size(), block)) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    r_ids = static_cast<int32_t*>(block);
    for (size_t i = 0; i < ids.size(); ++i)
        r_ids[i] = int32_t(ids[i]);
    // Set last, so the count never promises entries that are not yet written.
    r_count = uint32_t(ids.size());
}

void SetEnabledTracks(QVExecContext&, void* target, uint32_t count, int32_t* ids) {
    // Scripts pass signed integers while the player takes unsigned ids, so the list is copied and
    // converted one by one. A count of 0 makes an empty vector, which turns every track off only
    // if the player reads an empty list that way.
    std::vector<uint32_t> unsigned_ids(ids, ids + count);
    Of(target)->SetEnabledTracks(unsigned_ids.data(), count);
}

template <uint32_t kProperty>
void GetBalance(QVExecContext&, void* target, double& r_value) {
    r_value = Of(target)->ReadBalance(kProperty);
}

// Above 100 is 100; below is kept (a balance of -5 stays -5).
template <uint32_t kProperty>
void SetBalance(QVExecContext&, void* target, double value) {
    Of(target)->SetBalance(kProperty, std::min(value, 100.0));
}

// Unlike the two balances, the pan is limited on both sides: -250 becomes -100 and 250 becomes
// 100.
void SetAudioPan(QVExecContext&, void* target, double value) {
    Of(target)->SetBalance(kQVPlatformPlayerPropertyPan, std::clamp(value, -100.0, 100.0));
}

// Loading wins over the other states: with 400 of 1000 loaded the status is loading, paused or
// not. With 0 or all 1000 loaded, the paused state decides.
void GetStatus(QVExecContext&, void* target, uint32_t& r_value) {
    QVPlayer* player = Of(target);
    QVHeldObjectHandle held(player->GetHandle());
    uint64_t loaded = player->GetLoadedTime();
    // Asking for the loaded time may cost the player its life, so it is checked before each
    // further use. A player that is gone counts as having a duration of 0, which rules out loading
    // and leads to paused.
    uint64_t duration = held.IsLive() ? player->GetDuration() : 0;
    if (loaded != 0 && loaded < duration)
        r_value = kStatusLoading;
    else
        r_value = !held.IsLive() || player->IsPaused() ? kStatusPaused : kStatusPlaying;
}

// The flag is stored first, and ApplyMirrored, which takes no value, runs only when it changed.
void SetMirrored(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagMirrored, value)) player->ApplyMirrored();
}

// Each row ties a property number to a type, a getter and a setter; a null setter makes the
// property read only. The type in angle brackets must fit the value parameter of both functions.
// Set, enum and custom rows also need their descriptor as the last argument.
const QVPropertyEntry kPlayerEntries[] = {
    Row<kQVPropertyTypeOptionalString>(kQVPropertyFileName, GetFileName, SetFileName),
    Row<kQVPropertyTypeBool>(kDontRefresh, GetFlag<kQVPlayerFlagDontRefresh>, SetDontRefresh),
    Row<kQVPropertyTypeDouble>(kCurrentTime, GetCurrentTime, SetCurrentTime),
    Row<kQVPropertyTypeDouble>(kLoadedTime, GetLoadedTime, nullptr),
    Row<kQVPropertyTypeDouble>(kDuration, GetDuration, nullptr),
    Row<kQVPropertyTypeBool>(kLooping, GetFlag<kQVPlayerFlagLooping>, SetLooping),
    Row<kQVPropertyTypeBool>(kPaused, GetPaused, SetPaused),
    Row<kQVPropertyTypeBool>(kAlwaysBuffer, GetFlag<kQVPlayerFlagAlwaysBuffer>, SetAlwaysBuffer),
    Row<kQVPropertyTypeDouble>(kPlayRate, GetPlayRate, SetPlayRate),
    Row<kQVPropertyTypeOptionalDouble>(kStartTime, GetStartTime, SetStartTime),
    Row<kQVPropertyTypeOptionalDouble>(kEndTime, GetEndTime, SetEndTime),
    Row<kQVPropertyTypeBool>(kShowBadge, GetFlag<kQVPlayerFlagShowBadge>, SetShowBadge),
    Row<kQVPropertyTypeBool>(kShowController, GetFlag<kQVPlayerFlagShowController>,
                             SetShowController),
    Row<kQVPropertyTypeBool>(kPlaySelection, GetFlag<kQVPlayerFlagPlaySelection>, SetPlaySelection),
    Row<kQVPropertyTypeBool>(kShowSelection, GetFlag<kQVPlayerFlagShowSelection>, SetShowSelection),
    Row<kQVPropertyTypeString>(kCallbacks, GetCallbacks, SetCallbacks),
    Row<kQVPropertyTypeInt32>(kMovieControllerId, GetZero, IgnoreInteger),
    Row<kQVPropertyTypeSet>(kMediaTypes, GetMediaTypes, nullptr, &kMediaTypesType),
    Row<kQVPropertyTypeUInt32>(kCurrentNode, GetCurrentNode, SetCurrentNode),
    Row<kQVPropertyTypeDouble>(kPan, GetPanorama<kQVPlatformPlayerPropertyQTVRPan>,
                               SetPanorama<kQVPlatformPlayerPropertyQTVRPan>),
    Row<kQVPropertyTypeDouble>(kTilt, GetPanorama<kQVPlatformPlayerPropertyQTVRTilt>,
                               SetPanorama<kQVPlatformPlayerPropertyQTVRTilt>),
    Row<kQVPropertyTypeDouble>(kZoom, GetPanorama<kQVPlatformPlayerPropertyQTVRZoom>,
                               SetPanorama<kQVPlatformPlayerPropertyQTVRZoom>),
    Row<kQVPropertyTypeString>(kTracks, GetTracks, nullptr),
    Row<kQVPropertyTypeUInt32>(kTrackCount, GetTrackCount, nullptr),
    Row<kQVPropertyTypeString>(kNodes, GetEmpty, nullptr),
    Row<kQVPropertyTypeString>(kHotSpots, GetEmpty, nullptr),
    Row<kQVPropertyTypeCustom>(kConstraints, GetConstraints, nullptr, &kConstraintsType),
    Row<kQVPropertyTypeIntegerListLines>(kEnabledTracks, GetEnabledTracks, SetEnabledTracks),
    Row<kQVPropertyTypeUInt32>(kPlayLoudness, GetPlayLoudness, SetPlayLoudness),
    Row<kQVPropertyTypeDouble>(kTimeScale, GetTimeScale, nullptr),
    Row<kQVPropertyTypeInt32>(kFormattedHeight, GetFormattedHeight, nullptr),
    Row<kQVPropertyTypeInt32>(kFormattedWidth, GetFormattedWidth, nullptr),
    Row<kQVPropertyTypeBool>(kDontUseQT, GetDontUseQT, SetDontUseQT),
    Row<kQVPropertyTypeDouble>(kLeftBalance, GetBalance<kQVPlatformPlayerPropertyLeftBalance>,
                               SetBalance<kQVPlatformPlayerPropertyLeftBalance>),
    Row<kQVPropertyTypeDouble>(kRightBalance, GetBalance<kQVPlatformPlayerPropertyRightBalance>,
                               SetBalance<kQVPlatformPlayerPropertyRightBalance>),
    Row<kQVPropertyTypeDouble>(kAudioPan, GetBalance<kQVPlatformPlayerPropertyPan>, SetAudioPan),
    Row<kQVPropertyTypeEnum>(kStatus, GetStatus, nullptr, &kStatusType),
    Row<kQVPropertyTypeBool>(kMirrored, GetFlag<kQVPlayerFlagMirrored>, SetMirrored),
};

// Linked to the control's table, so the player adds its rows to the properties a control already
// has.
const QVPropertyTable kPlayerPropertyTable = {&kQVControlPropertyTable,
                                              uint32_t(std::size(kPlayerEntries)), kPlayerEntries};

}  // namespace

// One constant table serves all players; the player itself reaches the accessors through their
// target argument.
const QVPropertyTable* QVPlayer::GetPropertyTable() const {
    return &kPlayerPropertyTable;
}
