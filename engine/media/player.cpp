// The player control: its settings, its record and the list of every player.
#include <cmath>

#include "engine/controls/control_copy.h"
#include "engine/exec/engine_settings.h"
#include "engine/media/media.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/visitor.h"
#include "engine/platform/platform_player.h"
#include "engine/platform/system.h"
#include "foundation/name.h"

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr int16_t kDefaultSize = 128;
// The record holds the rate as a signed 32-bit fraction of 10.
constexpr double kRateScale = 2147483647.0;
constexpr double kRateLimit = 10.0;

// The low 32 bits are what the record keeps; a set time at or beyond the unset mark becomes the
// last time below it, so it never reads back as unset.
uint32_t StoredTime(uint64_t time) {
    if (time == kQVPlayerTimeUnset) return uint32_t(kQVPlayerTimeUnset);
    if (time > kQVPlayerTimeUnset) return uint32_t(kQVPlayerTimeUnset - 1);
    return uint32_t(time);
}

int32_t StoredRate(double rate) {
    // Out of range (or not a number) the conversion would be undefined.
    if (!(rate >= -kRateLimit)) rate = std::isnan(rate) ? 0.0 : -kRateLimit;
    if (rate > kRateLimit) rate = kRateLimit;
    return int32_t(rate / kRateLimit * kRateScale);
}

QVStringRef TextOrEmpty(const QVAutoStringRef& text) {
    return text.Get() != nullptr ? text.Get() : kQVEmptyString;
}

}  // namespace

QVPlayerList& QVPlayerListGet() {
    static QVPlayerList list;
    return list;
}

void QVPlayerListAdd(QVPlayer* player) {
    QVPlayerList& list = QVPlayerListGet();
    QVObjectHandle* handle = player->GetHandle();
    if (handle == nullptr) return;
    // The list's reference to the old head passes to the new player.
    player->next_ = list.head;
    handle->Retain();
    list.head = player->self_ = handle;
}

QVPlayer* QVPlayerListFindByName(QVNameRef name) {
    QVPlayer* found = nullptr;
    QVPlayerListWalk([&](QVPlayer* player) {
        if (found == nullptr && QVNameIsEqualToCaseless(player->GetName(), name)) found = player;
    });
    return found;
}

QVPlayer* QVPlayerFindByPlatformPlayer(QVPlatformPlayer* platform) {
    QVPlayer* found = nullptr;
    QVPlayerListWalk([&](QVPlayer* player) {
        if (found == nullptr && player->GetPlatformPlayer() == platform) found = player;
    });
    return found;
}

QVPlayer* QVPlayerListFindById(uint32_t id) {
    QVPlayer* found = nullptr;
    QVPlayerListWalk([&](QVPlayer* player) {
        if (found == nullptr && player->GetId() == id) found = player;
    });
    return found;
}

QVPlayer::QVPlayer() : dont_use_qt_(gQVDontUseQT) {
    flags_ |= kQVObjectFlagTraversalOn;
    rect_.width = rect_.height = kDefaultSize;
    QVPlayerListAdd(this);
}

QVPlayer::QVPlayer(const QVPlayer& source)
    : QVControl(source),
      file_name_(QVAutoStringRef::Retained(source.file_name_.Get())),
      resolved_path_(QVAutoStringRef::Retained(source.resolved_path_.Get())),
      play_rate_(source.play_rate_),
      selection_start_(source.selection_start_),
      selection_end_(source.selection_end_),
      callbacks_(QVAutoStringRef::Retained(source.callbacks_.Get())),
      loudness_(source.loudness_),
      last_time_(source.last_time_),
      dont_use_qt_(source.dont_use_qt_),
      left_balance_(source.left_balance_),
      right_balance_(source.right_balance_),
      audio_pan_(source.audio_pan_) {
    QVPlayerListAdd(this);
}

QVPlayer::~QVPlayer() {
    if (platform_ != nullptr) platform_->Release();
    platform_ = nullptr;
    Unlink();
    // A movie that never opened never closed: its file goes all the same.
    DeleteTemporaryFile();
}

void QVPlayer::Unlink() {
    // Compared as records: a player whose references were cleared has a dead handle by now.
    QVObjectHandle* self = self_;
    QVObjectHandle* next = next_;
    self_ = next_ = nullptr;
    if (self == nullptr) return;
    QVPlayerList& list = QVPlayerListGet();
    if (list.head == self) {
        list.head = next;
        self->Release();
        return;
    }
    // The walk stops at a dead handle: the players past it are out of reach anyway.
    for (QVObjectHandle* handle = list.head; handle != nullptr && handle->IsValid();) {
        auto player = static_cast<QVPlayer*>(handle->Get());
        if (player->next_ == self) {
            player->next_ = next;
            self->Release();
            return;
        }
        handle = player->next_;
    }
    if (next != nullptr) next->Release();
}

QVPlayer* QVPlayer::GetNextPlayer() const {
    return next_ != nullptr ? static_cast<QVPlayer*>(next_->Get()) : nullptr;
}

uint32_t QVPlayer::GetType() const {
    return kQVObjectKindPlayer;
}

const char* QVPlayer::GetTypeName() const {
    return "player";
}

bool QVPlayer::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnPlayer(this);
}

QVControl* QVPlayer::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

QVStringRef QVPlayer::GetFileName() const {
    return TextOrEmpty(file_name_);
}

QVStringRef QVPlayer::GetCallbacks() const {
    return TextOrEmpty(callbacks_);
}

void QVPlayer::SetFileNameText(QVStringRef name) {
    file_name_ = QVAutoStringRef::Retained(name);
}

void QVPlayer::SetCallbacksText(QVStringRef callbacks) {
    callbacks_ = QVAutoStringRef::Retained(callbacks);
}

QVIOStatus QVPlayer::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                          uint32_t version, QVStackWriteState& x_state) {
    if (temporary_) return SavePropertySets(stream, version);
    bool unicode = version >= kUnicodeVersion;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagPlayer, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    QV_TRY_IO(QVIOWriteString(GetFileName(), stream, unicode, 2));
    QV_TRY_IO(QVIOWriteUInt32(StoredTime(selection_start_), stream));
    QV_TRY_IO(QVIOWriteUInt32(StoredTime(selection_end_), stream));
    QV_TRY_IO(QVIOWriteInt32(StoredRate(play_rate_), stream));
    QV_TRY_IO(QVIOWriteString(GetCallbacks(), stream, unicode, 2));
    return SavePropertySets(stream, version);
}

QVIOStatus QVPlayer::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    bool from_mac = x_state.translate_from_mac;
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    QV_TRY_IO(QVIOReadString(file_name_.Out(), stream, unicode, 2, from_mac));
    uint32_t start, end;
    int32_t rate;
    QV_TRY_IO(QVIOReadUInt32(start, stream));
    QV_TRY_IO(QVIOReadUInt32(end, stream));
    QV_TRY_IO(QVIOReadInt32(rate, stream));
    selection_start_ = start;
    selection_end_ = end;
    play_rate_ = rate * kRateLimit / kRateScale;
    QV_TRY_IO(QVIOReadString(callbacks_.Out(), stream, unicode, 2, from_mac));
    return LoadPropertySets(stream, version, x_state);
}
