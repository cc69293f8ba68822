// Audio clips, video clips and players.
#include "engine/media/media.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/controls/control_copy.h"
#include "engine/media/sound_file.h"
#include "engine/objects/card.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/templates.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/platform_player.h"
#include "engine/platform/sound_output.h"
#include "engine/platform/system.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "foundation/name.h"

namespace {

// A copy of the bytes in r_copy (none for none); false when memory runs out.
bool CopyBytes(const void* bytes, uint32_t size, uint8_t*& r_copy) {
    // Cleared first, so the caller holds null both for an empty source and on failure; only the
    // return value tells the two apart.
    r_copy = nullptr;
    if (size == 0) return true;
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return false;
    std::memcpy(block, bytes, size);
    r_copy = static_cast<uint8_t*>(block);
    return true;
}

// A 32-bit size and that many bytes; a size the handle cannot hold fails before anything is
// allocated.
QVIOStatus ReadSizedBytes(QVIOHandle* stream, uint8_t*& x_bytes, uint32_t& x_size) {
    // The new block is read in full before the old one is freed, so a failed read leaves x_bytes
    // and x_size as they were. x_bytes must be null or a block this function may free. A stored
    // size of 0 is valid and leaves a null pointer.
    uint32_t size;
    QV_TRY_IO(QVIOReadUInt32(size, stream));
    if (!QVIOHolds(stream, size)) return kQVIOStatusError;
    void* block = nullptr;
    if (size != 0) {
        if (!QVMemoryAllocate(size, block)) return kQVIOStatusError;
        QVIOStatus status = QVIOReadExact(block, size, stream);
        if (status != kQVIOStatusOk) {
            QVMemoryDeallocate(block);
            return status;
        }
    }
    QVMemoryDeallocate(x_bytes);
    x_bytes = static_cast<uint8_t*>(block);
    x_size = size;
    return kQVIOStatusOk;
}

QVIOStatus WriteSizedBytes(QVIOHandle* stream, const uint8_t* bytes, uint32_t size) {
    // Writes the layout that ReadSizedBytes expects. With size 0 only the count is written and
    // bytes may be null.
    QV_TRY_IO(QVIOWriteUInt32(size, stream));
    return size != 0 ? QVIOWrite(bytes, 1, size, stream) : kQVIOStatusOk;
}

// Gives null both for a tag that is not a clip and when memory runs out. QVMediaRegisterCalls
// installs it as the stack's way to make clips.
QVObject* CreateClip(uint8_t tag) {
    if (tag == kQVRecordTagAudioClip) return new (std::nothrow) QVAudioClip;
    if (tag == kQVRecordTagVideoClip) return new (std::nothrow) QVVideoClip;
    return nullptr;
}

// The part of the path after its last "/" (the whole path without one) as a name.
bool LeafName(QVStringRef path, QVNameRef& r_name) {
    // For "/tmp/beep.wav" the length is 13 and the last slash is at 4, so the name is the 8
    // characters from 5 on, "beep.wav". A path that ends in a slash gives an empty name.
    uint32_t length = QVStringGetLength(path), slash = 0;
    uint32_t start =
        QVStringLastIndexOfChar(path, '/', length, kQVStringCompareExact, slash) ? slash + 1 : 0;
    QVAutoStringRef leaf;
    return QVStringCopySubstring(path, QVRange{start, length - start}, leaf.Out()) &&
           QVNameCreate(leaf, r_name);
}

// The clip's stack lets it go; false when it may not be deleted or went meanwhile.
bool RemoveFromStack(QVObject* clip) {
    // A clip that no stack owns passes without any removal, so it can still be deleted.
    if (!clip->IsDeletable()) return false;
    QVObject* owner = clip->GetOwner();
    if (owner != nullptr && owner->GetType() == kQVObjectKindStack)
        return static_cast<QVStack*>(owner)->RemoveClip(clip) != nullptr;
    return true;
}

void AddToDefaultStack(QVObject* clip) {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (stack == nullptr || stack->GetType() != kQVObjectKindStack) return;
    (void)static_cast<QVStack*>(stack)->AddClip(clip);  // the handler's status is not ours
}

// The platform players' reports, handed to the player controls that own them.
class MediaPlayerClient : public QVPlayerClient {
public:
    // The platform knows only its own player, so each report first looks up the control that holds
    // it. A report may find none, and it is then dropped.
    void MarkerChanged(QVPlatformPlayer* platform, uint64_t time) override {
        if (QVPlayer* player = QVPlayerFindByPlatformPlayer(platform)) player->MarkerChanged(time);
    }
    void CurrentTimeChanged(QVPlatformPlayer* platform) override {
        if (QVPlayer* player = QVPlayerFindByPlatformPlayer(platform)) player->CurrentTimeChanged();
    }
    void Finished(QVPlatformPlayer* platform) override {
        QVPlayer* player = QVPlayerFindByPlatformPlayer(platform);
        if (player == nullptr) return;
        if (gQVDisplay != nullptr) gQVDisplay->PingWait();
        player->RedrawAll();
        player->MovieFinished();
    }
    void FrameChanged(QVPlatformPlayer* platform) override {
        QVPlayer* player = QVPlayerFindByPlatformPlayer(platform);
        if (player == nullptr) return;
        // The redraw comes before the ping here, so the wait that is woken finds the new frame
        // already requested.
        player->RedrawAll();
        if (gQVDisplay != nullptr) gQVDisplay->PingWait();
    }
    void RateChanged(QVPlatformPlayer* platform) override {
        QVPlayer* player = QVPlayerFindByPlatformPlayer(platform);
        if (player == nullptr) return;
        if (gQVDisplay != nullptr) gQVDisplay->PingWait();
        player->RedrawController();
        player->RedrawAll();
    }
    void DesktopChanged() override {
        if (gQVDisplay == nullptr) return;
        QueueToDefaultCard(gQVNameDesktopChanged);
    }
    void SystemAppearanceChanged() override { QueueToDefaultCard(gQVNameSystemAppearanceChanged); }

private:
    // The message is queued rather than sent, so no handler runs inside the platform's report.
    // Without a display, a current card or the name, nothing is queued.
    static void QueueToDefaultCard(QVNameRef message) {
        QVObject* card = QVDefaultStackCurrentCard();
        if (gQVDisplay != nullptr && card != nullptr && message != nullptr)
            (void)gQVDisplay->QueueMessage(card, message, nullptr, nullptr);
    }
};

// Initialized at compile time, so its address can be registered without depending on the order in
// which other globals are constructed.
constinit MediaPlayerClient sPlayerClient;

}  // namespace

QVAudioClip::QVAudioClip(const QVAudioClip& source)
    : QVObject(source),
      format_(source.format_),
      channels_(source.channels_),
      sample_size_(source.sample_size_),
      rate_(source.rate_),
      loudness_(source.loudness_),
      disposable_(source.disposable_) {
    // The size is taken over only when the bytes were copied, so a clip copied while memory was
    // short does not claim samples it lacks. An open output and any samples set aside stay with
    // the source.
    if (CopyBytes(source.samples_, source.size_, samples_)) size_ = source.size_;
}

QVAudioClip::~QVAudioClip() {
    CloseOutput();
    QVMemoryDeallocate(samples_);
    QVMemoryDeallocate(kept_.samples);
}

uint32_t QVAudioClip::GetType() const {
    return kQVObjectKindAudioClip;
}

const char* QVAudioClip::GetTypeName() const {
    return "audioClip";
}

bool QVAudioClip::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnAudioClip(this);
}

bool QVAudioClip::Delete() {
    // The base deletion runs only after the stack has let the clip go. If the stack refuses, the
    // clip stays whole and the caller gets false.
    return RemoveFromStack(this) && QVObject::Delete();
}

void QVAudioClip::Paste() {
    AddToDefaultStack(this);
}

QVIOStatus QVAudioClip::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                             uint32_t version, QVStackWriteState& x_state) {
    // The flag must agree with the loudness before the object part is written. Load decides by the
    // flag whether a loudness follows, so a mismatch would shift everything read after it.
    SetFlags(loudness_ != 100, kQVAudioClipFlagLoudness);
    // A clip that was converted for playing is put back first, so the record holds the original
    // mu-law samples with their own format and sample size.
    RestoreKept();
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagAudioClip, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    QV_TRY_IO(WriteSizedBytes(stream, samples_, size_));
    QV_TRY_IO(QVIOWriteUInt16(uint16_t(format_), stream));
    QV_TRY_IO(QVIOWriteUInt16(channels_, stream));
    QV_TRY_IO(QVIOWriteUInt16(sample_size_, stream));
    QV_TRY_IO(QVIOWriteUInt16(uint16_t(rate_), stream));
    if ((flags_ & kQVAudioClipFlagLoudness) != 0) QV_TRY_IO(QVIOWriteUInt16(loudness_, stream));
    return SavePropertySets(stream, version);
}

QVIOStatus QVAudioClip::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // Samples set aside for saving would otherwise replace the ones read.
    QVMemoryDeallocate(kept_.samples);
    kept_ = Kept{};
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    QV_TRY_IO(ReadSizedBytes(stream, samples_, size_));
    // The format and rate are 16-bit in the record but wider in the clip, so they are read into
    // 16-bit locals and then widened. The order of the reads must mirror Save.
    uint16_t format, rate;
    QV_TRY_IO(QVIOReadUInt16(format, stream));
    QV_TRY_IO(QVIOReadUInt16(channels_, stream));
    QV_TRY_IO(QVIOReadUInt16(sample_size_, stream));
    QV_TRY_IO(QVIOReadUInt16(rate, stream));
    format_ = format;
    rate_ = rate;
    if ((flags_ & kQVAudioClipFlagLoudness) != 0) QV_TRY_IO(QVIOReadUInt16(loudness_, stream));
    return LoadPropertySets(stream, version, x_state);
}

bool QVAudioClip::SetSamples(const void* bytes, uint32_t size, uint32_t format, uint16_t channels,
                             uint16_t sample_size, uint32_t rate) {
    uint8_t* copy = nullptr;
    // The copy is made before anything is freed, so a failure leaves the clip unchanged, and bytes
    // may even point into the clip's present samples.
    if (!CopyBytes(bytes, size, copy)) return false;
    QVMemoryDeallocate(samples_);
    // Samples set aside for the old sound must go too, or the next save would bring them back over
    // the new ones.
    QVMemoryDeallocate(kept_.samples);
    kept_ = Kept{};
    samples_ = copy;
    size_ = size;
    format_ = format;
    channels_ = channels;
    sample_size_ = sample_size;
    rate_ = rate;
    return true;
}

bool QVAudioClip::ImportFromStream(QVStringRef path, QVIOHandle* stream) {
    uint64_t length = QVIOGetLength(stream);
    // An empty file is refused, and so is one whose length does not fit the 32-bit size that the
    // clip and its record use.
    if (length == 0 || length > UINT32_MAX) return false;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(length), block)) return false;
    auto bytes = static_cast<uint8_t*>(block);
    QVSoundFileLayout layout;
    // The parser starts from the clip's present layout, so a field it does not set keeps the
    // clip's value.
    layout.format = format_;
    layout.channels = channels_;
    layout.sample_size = sample_size_;
    layout.rate = rate_;
    QVAutoNameRef name;
    if (QVIOSeekSet(0, stream) != kQVIOStatusOk ||
        QVIOReadExact(bytes, uint32_t(length), stream) != kQVIOStatusOk ||
        !QVSoundFileParse(bytes, uint32_t(length), layout) || !LeafName(path, name.Out())) {
        QVMemoryDeallocate(block);
        return false;
    }
    // The samples are slid to the front of the block that held the whole file, because samples_
    // must point to the start of an allocation to be freed later. Source and target can overlap,
    // hence memmove. The clip then owns the block, which stays as large as the file.
    std::memmove(bytes, bytes + layout.offset, layout.size);
    QVMemoryDeallocate(samples_);
    QVMemoryDeallocate(kept_.samples);
    kept_ = Kept{};
    samples_ = bytes;
    size_ = layout.size;
    format_ = layout.format;
    channels_ = layout.channels;
    sample_size_ = layout.sample_size;
    rate_ = layout.rate;
    SetName(name);
    return true;
}

// Brings the samples into the device format once; a second call finds that format and changes
// nothing. Mu-law samples go into a new block and the originals are set aside for RestoreKept,
// while linear ones are converted in place.
bool QVAudioClip::ConvertForPlayback() {
    if (format_ == kQVSoundFormatMuLaw) {
        uint8_t* converted = nullptr;
        if (size_ != 0) {
            void* block = nullptr;
            if (!QVMemoryAllocate(size_, block)) return false;
            converted = static_cast<uint8_t*>(block);
            QVSoundMuLawToUnsigned8(samples_, size_, converted);
        }
        QVMemoryDeallocate(kept_.samples);
        // Ownership of the mu-law block moves to kept_, so samples_ must be replaced straight
        // after. size_ stays as it is, since each mu-law byte becomes one 8-bit sample.
        kept_ = Kept{samples_, size_, format_, channels_, sample_size_, rate_};
        samples_ = converted;
        sample_size_ = 1;
    } else if (format_ != kQVSoundFormatDevice) {
        QVSoundLinearToDevice(samples_, size_, sample_size_);
    }
    format_ = kQVSoundFormatDevice;
    return true;
}

void QVAudioClip::RestoreKept() {
    // The format doubles as the mark that something was set aside. An emptied Kept must therefore
    // never carry the mu-law format, or the clip's samples would be freed and replaced by nothing.
    if (kept_.format != kQVSoundFormatMuLaw) return;
    QVMemoryDeallocate(samples_);
    samples_ = kept_.samples;
    size_ = kept_.size;
    format_ = kept_.format;
    channels_ = kept_.channels;
    sample_size_ = kept_.sample_size;
    rate_ = kept_.rate;
    // The pointer has moved to samples_, so kept_ is emptied to keep the destructor from freeing
    // the same block twice.
    kept_ = Kept{};
}

double QVAudioClip::GetDuration() const {
    // The sample size is in bytes: at 44100 frames a second, 2 channels and 2 bytes, a second
    // takes 176400 bytes, so 352800 bytes last 2 seconds. A layout with a zero in it gives 0
    // instead of a division by zero.
    double bytes_a_second = double(rate_) * sample_size_ * channels_;
    return bytes_a_second > 0 ? size_ / bytes_a_second : 0;
}

// Both starts the clip and keeps it going: the first call converts the samples and opens the
// output, later ones only feed it. True means there is more to do and the caller should call
// again; false means the clip is over or could not play.
bool QVAudioClip::Play() {
    if (output_ == nullptr) {
        if (!ConvertForPlayback() || !StartOutput()) {
            // No device: the clip is said to have played for its length.
            QVObject* card = QVDefaultStackCurrentCard();
            QVAutoValueRef name(QVValueRetain(QVNameGetString(GetName())));
            if (gQVDisplay != nullptr && card != nullptr && gQVNamePlayStopped != nullptr)
                (void)gQVDisplay->AddPendingMessage(card, gQVNamePlayStopped,
                                                    QVSystemGetCurrentTime() + GetDuration(), name,
                                                    nullptr);
            return false;
        }
        // A live object already named to hear of the end is kept; otherwise the default stack is
        // chosen, and QVAudioClipFinishPlaying later tells its current card.
        if (gQVPlayStoppedObject == nullptr || gQVPlayStoppedObject->Get() == nullptr)
            QVObjectHandleAssign(gQVPlayStoppedObject,
                                 gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr);
    }
    if (FeedOutput()) return true;
    CloseOutput();
    return false;
}

bool QVAudioClip::StartOutput() {
    QVSoundLayout layout;
    layout.channels = channels_;
    layout.sample_size = sample_size_;
    layout.rate = rate_;
    output_ = QVSoundOutputOpen(layout);
    if (output_ == nullptr) return false;
    written_ = 0;
    // Looping is a large count rather than an endless state, so a looping clip stops by itself
    // after 65535 passes.
    loops_left_ = looping_ ? 65535 : 1;
    return true;
}

bool QVAudioClip::FeedOutput() {
    uint32_t frame = uint32_t(channels_) * sample_size_;
    // A second of sound a poll keeps a device fed between polls 250 ms apart, and bounds what
    // one that never fills (a file) takes at once.
    uint64_t budget = uint64_t(rate_) * frame;
    // Two percentages are multiplied, so full volume is 100 times 100, or 10000. System loudness
    // 50 with clip loudness 80 gives 4000, and anything under 10000 takes the scaling path below.
    uint32_t volume = uint32_t(QVSoundGetSystemLoudness()) * loudness_;
    uint8_t scaled[16384];
    while (loops_left_ > 0 && budget > 0) {
        uint32_t left = size_ - written_;
        if (left < frame) {
            // A part frame at the end cannot be played.
            written_ = 0;
            --loops_left_;
            continue;
        }
        uint32_t count = uint32_t(std::min<uint64_t>(left, budget));
        const uint8_t* from = samples_ + written_;
        if (volume < 10000) {
            // Rounds the buffer down to whole frames: with 6-byte frames, 16384 / 6 * 6 is 16380,
            // so a full buffer never ends in the middle of a frame. The clip's own samples are
            // left unscaled, so a change of loudness takes effect on the next piece.
            count = std::min<uint32_t>(count, sizeof scaled / frame * frame);
            // A frame wider than the buffer cannot be scaled.
            if (count == 0) return false;
            QVSoundScaleDevice(from, count, sample_size_, volume, scaled);
            from = scaled;
        }
        uint32_t taken;
        if (!output_->Write(from, count, taken)) return false;
        written_ += taken;
        budget -= std::min<uint64_t>(budget, taken);
        // The device is full. written_ has advanced only by what was taken, so the next poll goes
        // on from exactly there.
        if (taken < count) return true;
    }
    // Loops may be left because the budget ran out, and the clip is then still playing. Once they
    // are used up, it counts as playing until Drain returns true, so the output is not closed over
    // sound still waiting in it.
    if (loops_left_ > 0) return true;
    return !output_->Drain();
}

void QVAudioClip::CloseOutput() {
    delete output_;
    output_ = nullptr;
}

void QVAudioClip::Stop() {
    // Cancelling the clip's pending messages removes the next poll, which would otherwise call
    // Play and open the output again. The current-clip handle is left alone;
    // QVAudioClipStopCurrent clears it afterwards.
    CloseOutput();
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
}

void QVAudioClip::Timer(QVNameRef, QVParameter*) {
    // Each poll that leaves the clip playing asks for the next one. When Play returns false, the
    // finish is run only if this clip is still the current one, so a clip that has been superseded
    // does not end another's playing.
    if (Play()) {
        if (gQVDisplay != nullptr)
            (void)gQVDisplay->ReplacePendingMessage(this, gQVNameInternal, 250);
        return;
    }
    if (gQVCurrentAudioClip != nullptr && gQVCurrentAudioClip->Get() == this)
        QVAudioClipFinishPlaying();
}

void QVAudioClip::SetLoudness(uint16_t loudness) {
    loudness_ = loudness > 100 ? 100 : loudness;
    // The flag marks a loudness other than the default 100, which is the only case in which the
    // record stores the number.
    SetFlags(loudness_ != 100, kQVAudioClipFlagLoudness);
}

QVVideoClip::QVVideoClip(const QVVideoClip& source)
    : QVObject(source), scale_(source.scale_), frame_rate_(source.frame_rate_) {
    if (CopyBytes(source.data_, source.size_, data_)) size_ = source.size_;
}

QVVideoClip::~QVVideoClip() {
    QVMemoryDeallocate(data_);
}

QVIOStatus QVVideoClip::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                             uint32_t version, QVStackWriteState& x_state) {
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagVideoClip, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    QV_TRY_IO(WriteSizedBytes(stream, data_, size_));
    // The rate and the scale are written only when their flags are set, and Load tests the same
    // flags in the same order.
    if ((flags_ & kQVVideoClipFlagFrameRate) != 0) QV_TRY_IO(QVIOWriteUInt16(frame_rate_, stream));
    if ((flags_ & kQVVideoClipFlagScale) != 0)
        QV_TRY_IO(QVIOWriteInt32(int32_t(scale_ * 65535.0), stream));
    return SavePropertySets(stream, version);
}

QVIOStatus QVVideoClip::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    QV_TRY_IO(ReadSizedBytes(stream, data_, size_));
    if ((flags_ & kQVVideoClipFlagFrameRate) != 0) QV_TRY_IO(QVIOReadUInt16(frame_rate_, stream));
    if ((flags_ & kQVVideoClipFlagScale) != 0) {
        int32_t scale;
        QV_TRY_IO(QVIOReadInt32(scale, stream));
        // The stored number is truncated, so some scales come back slightly smaller: 1.5 is saved
        // as 98302 and read as about 1.49999, while 2.0 is saved as 131070 and read back exactly.
        scale_ = scale / 65535.0;
    }
    return LoadPropertySets(stream, version, x_state);
}

bool QVVideoClip::SetData(const void* bytes, uint32_t size) {
    uint8_t* copy = nullptr;
    if (!CopyBytes(bytes, size, copy)) return false;
    QVMemoryDeallocate(data_);
    data_ = copy;
    size_ = size;
    return true;
}

bool QVVideoClip::ImportFromStream(QVStringRef path, QVIOHandle* stream) {
    uint64_t length = QVIOGetLength(stream);
    // Unlike an audio clip, a movie may be empty: block then stays null and the clip ends up with
    // no data but with the new name.
    if (length > UINT32_MAX || QVIOSeekSet(0, stream) != kQVIOStatusOk) return false;
    void* block = nullptr;
    if (length != 0 && !QVMemoryAllocate(size_t(length), block)) return false;
    QVAutoNameRef name;
    if ((length != 0 && QVIOReadExact(block, uint32_t(length), stream) != kQVIOStatusOk) ||
        !LeafName(path, name.Out())) {
        QVMemoryDeallocate(block);
        return false;
    }
    // The old movie is freed only now, when the read and the name have both succeeded, so a failed
    // import leaves the clip as it was.
    QVMemoryDeallocate(data_);
    data_ = static_cast<uint8_t*>(block);
    size_ = uint32_t(length);
    SetName(name);
    return true;
}

bool QVVideoClip::WriteToTempFile(QVStringRef& r_path, bool* r_opened) {
    // r_opened lets the caller tell a failure to write the movie from one before the file could be
    // opened. r_path is set only on success, and the file then stays on disk for the caller to
    // deal with.
    if (r_opened != nullptr) *r_opened = false;
    if (size_ == 0) return false;
    QVAutoStringRef native, path;
    if (!QVSystemGetTempFileName(native.Out()) || !QVPathFromNative(native, path.Out()))
        return false;
    QVIOHandle* file = QVIOOpenFile(path, kQVOpenModeWrite, false, false, 0);
    if (file == nullptr) {
        (void)QVFileDelete(path);  // the system made it empty; nothing else is there
        return false;
    }
    if (r_opened != nullptr) *r_opened = true;
    bool written = QVIOWrite(data_, 1, size_, file) == kQVIOStatusOk;
    QVIOClose(file);
    if (!written) {
        (void)QVFileDelete(path);  // best effort: a part of a movie is no movie
        return false;
    }
    r_path = path.Take();
    return true;
}

void QVVideoClip::SetFrameRate(uint16_t rate) {
    frame_rate_ = rate;
    SetFlags(true, kQVVideoClipFlagFrameRate);
}

void QVVideoClip::SetScale(double scale) {
    // The record holds the scale times 65535 in 32 bits.
    if (!(scale >= -32767.0 && scale <= 32767.0)) scale = 1.0;
    scale_ = scale;
    SetFlags(true, kQVVideoClipFlagScale);
}

uint32_t QVVideoClip::GetType() const {
    return kQVObjectKindVideoClip;
}

const char* QVVideoClip::GetTypeName() const {
    return "videoClip";
}

bool QVVideoClip::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnVideoClip(this);
}

bool QVVideoClip::Delete() {
    return RemoveFromStack(this) && QVObject::Delete();
}

void QVVideoClip::Paste() {
    AddToDefaultStack(this);
}

extern "C" {

// Hands the engine its entry points into audio clips, video clips and players as function
// pointers. It has to run before a stack with clips or players is loaded, since the reader creates
// them through these hooks.
void QVMediaRegisterCalls(void) {
    gQVStackCreateClip = CreateClip;
    QVMediaHostRegister();
    gQVPlatformClients.player = &sPlayerClient;
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagPlayer, []() -> QVControl* { return new (std::nothrow) QVPlayer; }, nullptr,
        0});
    gQVAudioClipCheck = QVAudioClipCheckCurrent;
    gQVStackPlayerSync = QVPlayerListSyncVisibility;
    gQVStackPlayerViews = [](QVObject* stack, bool attach) {
        attach ? QVPlayerListAttachViews(stack) : QVPlayerListDetachViews(stack);
    };
}

void QVAudioClipFinishPlaying(void) {
    QVObject* object = gQVCurrentAudioClip != nullptr ? gQVCurrentAudioClip->Get() : nullptr;
    // The handle is cleared before the message is sent, so a handler that starts another clip sets
    // a new current clip that this call does not wipe out. Clearing it also makes a nested call
    // return early.
    QVObjectHandleClear(gQVCurrentAudioClip);
    if (object == nullptr) return;
    auto clip = static_cast<QVAudioClip*>(object);
    QVObject* waiter = gQVPlayStoppedObject != nullptr ? gQVPlayStoppedObject->Get() : nullptr;
    QVObjectHandleClear(gQVPlayStoppedObject);
    // A waiting stack is told through its current card.
    if (waiter != nullptr && waiter->GetType() == kQVObjectKindStack)
        waiter = static_cast<QVStack*>(waiter)->GetCurrentCard();
    // The handler may delete the clip or the card.
    QVHeldObjectHandle held_clip(clip->GetHandle());
    QVHeldObjectHandle held(waiter != nullptr ? waiter->GetHandle() : nullptr);
    if (held.IsLive() && gQVNamePlayStopped != nullptr)
        waiter->SendMessageWithValue(gQVNamePlayStopped, QVNameGetString(clip->GetName()));
    // Only a disposable clip is deleted here, and only if the handler has not already done so. The
    // handle is tested first because clip may be dangling after the message.
    if (held_clip.IsLive() && clip->IsDisposable()) delete clip;
}

void QVAudioClipOpenSound(void) {
    auto clip = static_cast<QVAudioClip*>(QVTemplateGet(kQVTemplateAudioClip));
    // The template clip takes on the system's loudness, capped to 100 by SetLoudness.
    if (clip != nullptr) clip->SetLoudness(QVSoundGetSystemLoudness());
    QVSoundSetAvailable(true);
}

void QVAudioClipStopCurrent(void) {
    QVObject* object = gQVCurrentAudioClip != nullptr ? gQVCurrentAudioClip->Get() : nullptr;
    // The output is closed before the finish is announced, so the sound is already silent when the
    // playStopped handler runs, and a disposable clip is deleted only after it has stopped.
    if (object != nullptr) static_cast<QVAudioClip*>(object)->Stop();
    QVAudioClipFinishPlaying();
}

void QVAudioClipCheckCurrent(void) {
    // No handle means that nothing is playing. A handle whose object is gone is different: it
    // still needs the finish, which clears it.
    if (gQVCurrentAudioClip == nullptr) return;
    QVObject* object = gQVCurrentAudioClip->Get();
    // A clip gone, or one that has played its samples, is over.
    if (object == nullptr || !static_cast<QVAudioClip*>(object)->Play()) QVAudioClipFinishPlaying();
}

void QVPlayerListSyncVisibility(QVObject* stack, QVContext* context) {
    QVPlayerListWalk([&](QVPlayer* player) {
        // A null stack stands for the players of every stack here. The attach, detach and close
        // walks below have no such case and pass the stack straight to IsOfStack.
        if (stack == nullptr || player->IsOfStack(stack)) player->SyncOffscreen(context);
    });
}

void QVPlayerListDetachViews(QVObject* stack) {
    QVPlayerListWalk([&](QVPlayer* player) {
        if (player->IsOfStack(stack)) player->DetachNativeView();
    });
}

void QVPlayerListAttachViews(QVObject* stack) {
    QVPlayerListWalk([&](QVPlayer* player) {
        if (player->IsOfStack(stack)) player->AttachNativeView();
    });
}

void QVPlayerListCloseMoviesOfStack(QVObject* stack) {
    QVPlayerListWalk([&](QVPlayer* player) {
        if (player->IsOfStack(stack)) player->CloseMovie();
    });
}

}  // extern "C"
