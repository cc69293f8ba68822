// The audio and video clips' script properties.
#include <iterator>

#include "engine/media/media.h"
#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"
#include "foundation/value.h"

namespace {

using QVPropertyRows::Row;

// Each id ties a row to its property. kSize appears in both tables, with a getter for each clip
// class.
enum : uint32_t {
    kPlayLoudness = 41,
    kPlayDestination = 42,
    kSize = 355,
    kDontRefresh = 409,
    kFrameRate = 410,
    kScale = 449,
    kText = 572,
};

// These are script-side values, not the clip's flag: external is 0 here although it stands for a
// flag that is set.
enum : uint32_t { kDestinationExternal = 0, kDestinationInternal = 1 };

const QVExecEnumEntry kDestinations[] = {
    {"external", kDestinationExternal, 0},
    {"internal", kDestinationInternal, 0},
};
const QVExecEnumDescriptor kDestinationType = {"Interface.PlayDestination",
                                               uint32_t(std::size(kDestinations)), kDestinations};

// The casts are unchecked. A getter or setter must therefore stand only in the table of the class
// it names, as an audio row used on a video clip would read the wrong object.
template <typename Clip>
Clip* Of(void* target) {
    return static_cast<Clip*>(static_cast<QVPropertyTarget*>(target)->object);
}

void GetAudioSize(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of<QVAudioClip>(target)->GetSize();
}

void GetDestination(QVExecContext&, void* target, uint32_t& r_value) {
    bool external = (Of<QVAudioClip>(target)->GetFlags() & kQVAudioClipFlagExternal) != 0;
    r_value = external ? kDestinationExternal : kDestinationInternal;
}

// Choosing "external" sets the flag and "internal" clears it, the mirror of GetDestination.
void SetDestination(QVExecContext&, void* target, uint32_t value) {
    Of<QVAudioClip>(target)->SetFlags(value == kDestinationExternal, kQVAudioClipFlagExternal);
}

void GetLoudness(QVExecContext&, void* target, int32_t& r_value) {
    r_value = Of<QVAudioClip>(target)->GetLoudness();
}

void SetLoudness(QVExecContext&, void* target, int32_t value) {
    // Clamped before the narrowing cast, because -5 cast directly to 16 bits would be 65531, which
    // SetLoudness would then cap to 100 instead of 0. So -5 gives 0 and 250 gives 100.
    Of<QVAudioClip>(target)->SetLoudness(uint16_t(value < 0 ? 0 : value > 100 ? 100 : value));
}

// A null setter makes the size read-only; it follows from the samples.
const QVPropertyEntry kAudioClipEntries[] = {
    Row<kQVPropertyTypeUInt32>(kSize, GetAudioSize, nullptr),
    Row<kQVPropertyTypeEnum>(kPlayDestination, GetDestination, SetDestination, &kDestinationType),
    Row<kQVPropertyTypeInt32>(kPlayLoudness, GetLoudness, SetLoudness),
};

// The first member links to the table of the base object, which holds the properties not listed
// here.
const QVPropertyTable kAudioClipPropertyTable = {
    &kQVObjectPropertyTable, uint32_t(std::size(kAudioClipEntries)), kAudioClipEntries};

void GetDontRefresh(QVExecContext&, void* target, bool& r_value) {
    r_value = (Of<QVVideoClip>(target)->GetFlags() & kQVVideoClipFlagDontRefresh) != 0;
}

void SetDontRefresh(QVExecContext&, void* target, bool value) {
    Of<QVVideoClip>(target)->SetFlags(value, kQVVideoClipFlagDontRefresh);
}

// r_value arrives pointing to storage for the number. Setting the pointer itself to null reports
// empty, which is how a clip without a rate differs from one whose rate is 0.
void GetFrameRate(QVExecContext&, void* target, uint16_t*& r_value) {
    QVVideoClip* clip = Of<QVVideoClip>(target);
    if ((clip->GetFlags() & kQVVideoClipFlagFrameRate) == 0) {
        r_value = nullptr;
        return;
    }
    *r_value = clip->GetFrameRate();
}

// Empty forgets the rate, so the next record goes without it.
void SetFrameRate(QVExecContext&, void* target, uint16_t* value) {
    QVVideoClip* clip = Of<QVVideoClip>(target);
    // Only the flag is cleared and the old number stays in the clip. Both the getter and the saved
    // record go by the flag, so the number is not seen again until a new rate is set.
    if (value == nullptr)
        clip->SetFlags(false, kQVVideoClipFlagFrameRate);
    else
        clip->SetFrameRate(*value);
}

void GetScale(QVExecContext&, void* target, double& r_value) {
    r_value = Of<QVVideoClip>(target)->GetScale();
}

void SetScale(QVExecContext&, void* target, double value) {
    Of<QVVideoClip>(target)->SetScale(value);
}

void GetVideoSize(QVExecContext&, void* target, uint32_t& r_value) {
    r_value = Of<QVVideoClip>(target)->GetSize();
}

// The movie's bytes are read as native characters, the reverse of SetText, and the length comes
// from the clip, so zero bytes do not end the text.
void GetText(QVExecContext& context, void* target, QVStringRef& r_value) {
    QVVideoClip* clip = Of<QVVideoClip>(target);
    if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(clip->GetData()),
                                       clip->GetSize(), r_value))
        context.Throw(kQVExecErrorNoMemory);
}

// The text's native characters become the movie's bytes.
void SetText(QVExecContext& context, void* target, QVStringRef value) {
    uint32_t length = 0;
    char* owned = nullptr;
    const char* chars = QVStringGetNativeCharPtrAndLength(value, length, owned);
    // SetData makes its own copy, so the converted characters can be freed right after it. On
    // failure the clip keeps its former bytes.
    if (chars == nullptr || !Of<QVVideoClip>(target)->SetData(chars, length))
        context.Throw(kQVExecErrorNoMemory);
    QVMemoryDeallocate(owned);
}

const QVPropertyEntry kVideoClipEntries[] = {
    Row<kQVPropertyTypeBool>(kDontRefresh, GetDontRefresh, SetDontRefresh),
    Row<kQVPropertyTypeOptionalUInt16>(kFrameRate, GetFrameRate, SetFrameRate),
    Row<kQVPropertyTypeDouble>(kScale, GetScale, SetScale),
    Row<kQVPropertyTypeUInt32>(kSize, GetVideoSize, nullptr),
    Row<kQVPropertyTypeString>(kText, GetText, SetText),
};

// Reached through QVVideoClip::GetPropertyTable; a new video property needs its row in the entries
// above, and the count follows by itself.
const QVPropertyTable kVideoClipPropertyTable = {
    &kQVObjectPropertyTable, uint32_t(std::size(kVideoClipEntries)), kVideoClipEntries};

}  // namespace

const QVPropertyTable* QVAudioClip::GetPropertyTable() const {
    return &kAudioClipPropertyTable;
}

const QVPropertyTable* QVVideoClip::GetPropertyTable() const {
    return &kVideoClipPropertyTable;
}
