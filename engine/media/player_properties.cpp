// The player's script properties: the movie's file, times, rate, loudness and flags.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/media/media.h"
#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"

namespace {

using QVPropertyRows::Row;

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
};

QVPlayer* Of(void* target) {
    return static_cast<QVPlayer*>(static_cast<QVPropertyTarget*>(target)->object);
}

// Times cross as reals; a negative or absent number is 0.
uint64_t TimeOf(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return uint64_t(value);
}

void RedrawIfVisible(QVPlayer* player) {
    if (player->GetOpenCount() != 0 && (player->GetFlags() & kQVObjectFlagVisible) != 0)
        player->RedrawAll();
}

template <uint32_t kBit>
void GetFlag(QVExecContext&, void* target, bool& r_value) {
    r_value = (Of(target)->GetFlags() & kBit) != 0;
}

// Sets the bit; true when it changed.
bool ChangeFlag(QVPlayer* player, uint32_t bit, bool value) {
    bool was = (player->GetFlags() & bit) != 0;
    player->SetFlags(value, bit);
    return was != value;
}

void GetFileName(QVExecContext&, void* target, QVStringRef*& r_value) {
    *r_value = QVStringRef(QVValueRetain(Of(target)->GetFileName()));
}

void SetFileName(QVExecContext&, void* target, QVStringRef* value) {
    Of(target)->SetFileName(value != nullptr ? *value : kQVEmptyString);
}

void GetCallbacks(QVExecContext&, void* target, QVStringRef& r_value) {
    r_value = QVStringRef(QVValueRetain(Of(target)->GetCallbacks()));
}

void SetCallbacks(QVExecContext&, void* target, QVStringRef value) {
    Of(target)->SetCallbacks(value);
}

void GetCurrentTime(QVExecContext&, void* target, double& r_value) {
    r_value = double(Of(target)->GetCurrentTime());
}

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

void SetLooping(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (!ChangeFlag(player, kQVPlayerFlagLooping, value)) return;
    player->ApplyLooping(value);
    RedrawIfVisible(player);
}

void GetPaused(QVExecContext&, void* target, bool& r_value) {
    r_value = Of(target)->IsPaused();
}

void SetPaused(QVExecContext&, void* target, bool value) {
    (void)Of(target)->PlayPause(value);
}

void SetAlwaysBuffer(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagAlwaysBuffer, value) || player->GetOpenCount() != 0)
        RedrawIfVisible(player);
}

void SetDontRefresh(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (ChangeFlag(player, kQVPlayerFlagDontRefresh, value)) RedrawIfVisible(player);
}

void SetShowBadge(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    // No badge is shown over a movie the engine draws.
    if ((player->GetFlags() & kQVPlayerFlagAlwaysBuffer) != 0) return;
    if (ChangeFlag(player, kQVPlayerFlagShowBadge, value)) RedrawIfVisible(player);
}

void SetShowController(QVExecContext&, void* target, bool value) {
    QVPlayer* player = Of(target);
    if (!ChangeFlag(player, kQVPlayerFlagShowController, value)) return;
    player->ShowControllerChanged(value && (player->GetFlags() & kQVObjectFlagVisible) != 0);
}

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

void SetPlayRate(QVExecContext&, void* target, double value) {
    QVPlayer* player = Of(target);
    player->SetPlayRateValue(value);
    player->ApplyPlayRate();
}

// An unset end reads as empty.
void GetStartTime(QVExecContext&, void* target, double*& r_value) {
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
    QVPlayer* player = Of(target);
    uint64_t start = kQVPlayerTimeUnset, end = kQVPlayerTimeUnset;
    if (value != nullptr) {
        start = TimeOf(*value);
        end = player->GetSelectionEnd();
        if (end == kQVPlayerTimeUnset) end = player->GetDuration();
        if (end < start) end = start;
    }
    player->SetSelectionTimes(start, end);
    player->ApplySelection(false);
}

void SetEndTime(QVExecContext&, void* target, double* value) {
    QVPlayer* player = Of(target);
    uint64_t start = kQVPlayerTimeUnset, end = kQVPlayerTimeUnset;
    if (value != nullptr) {
        end = std::min(TimeOf(*value), player->GetDuration());
        start = player->GetSelectionStart();
        if (start == kQVPlayerTimeUnset) start = 0;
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

const QVPropertyEntry kPlayerEntries[] = {
    Row<kQVPropertyTypeOptionalString>(kQVPropertyFileName, GetFileName, SetFileName),
    Row<kQVPropertyTypeBool>(kDontRefresh, GetFlag<kQVPlayerFlagDontRefresh>, SetDontRefresh),
    Row<kQVPropertyTypeDouble>(kCurrentTime, GetCurrentTime, SetCurrentTime),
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
    Row<kQVPropertyTypeUInt32>(kPlayLoudness, GetPlayLoudness, SetPlayLoudness),
    Row<kQVPropertyTypeDouble>(kTimeScale, GetTimeScale, nullptr),
    Row<kQVPropertyTypeInt32>(kFormattedHeight, GetFormattedHeight, nullptr),
    Row<kQVPropertyTypeInt32>(kFormattedWidth, GetFormattedWidth, nullptr),
    Row<kQVPropertyTypeBool>(kDontUseQT, GetDontUseQT, SetDontUseQT),
};

const QVPropertyTable kPlayerPropertyTable = {&kQVControlPropertyTable,
                                              uint32_t(std::size(kPlayerEntries)), kPlayerEntries};

}  // namespace

const QVPropertyTable* QVPlayer::GetPropertyTable() const {
    return &kPlayerPropertyTable;
}
