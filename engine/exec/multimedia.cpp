// The multimedia functions that the platform answers alone.
#include "engine/exec/multimedia.h"

#include <iterator>

#include "engine/exec/engine_settings.h"
#include "engine/platform/multimedia.h"
#include "engine/platform/sound_output.h"
#include "engine/script/exec_context.h"
#include "engine/script/media_host.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Keeps an error that is already pending and throws the memory error only when there is none, so a
// more exact cause is not overwritten.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
}

// On failure the output is set to null before the error is raised, so the caller is not left with
// a half-made reference.
void GetText(QVExecContext& context, const QVEngineText& text, QVStringRef& r_value) {
    if (!text.Copy(r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// A recorder's four-character code: the first four bytes of the text.
void SetFourBytes(QVExecContext& context, QVEngineText& text, QVStringRef value) {
    // Longer text is cut and shorter text is stored as it is, without padding: a six-character
    // value keeps its first four, a two-character value keeps both. Taking the smaller of the two
    // lengths keeps the range inside the string.
    uint32_t length = QVStringGetLength(value);
    QVAutoStringRef code;
    if (!QVStringCopySubstring(value, QVRange{0, length < 4 ? length : 4}, code.Out()) ||
        !text.Set(code))
        Fail(context);
}

}  // namespace

// Walks the steps upward and returns the rate of the first one whose bound is not below the input,
// so the table must stay in ascending order. Bounds are inclusive: 46.05 still gives 44.1. An
// input of 30 passes over 27.1275, stops at 38.05 and gives 32.
double QVMultimediaSnapRecordRate(double rate) {
    static const struct {
        double up_to;
        double rate;
    } kSteps[] = {{9.5125, 8},   {11.076, 11.025}, {16.5885, 12}, {22.1525, 22.05},
                  {27.1275, 24}, {38.05, 32},      {46.05, 44.1}};
    for (const auto& step : kSteps)
        if (rate <= step.up_to) return step.rate;
    // Reached by anything above 46.05, with no upper limit, so 96 also gives 48.
    return 48;
}

void QVMultimediaGetRecordRate(QVExecContext&, void*, double& r_value) {
    r_value = gQVRecordRate;
}

// Stores the snapped rate, so a script that sets 30 reads back 32.
void QVMultimediaSetRecordRate(QVExecContext&, void*, double value) {
    gQVRecordRate = QVMultimediaSnapRecordRate(value);
}

void QVMultimediaGetRecordChannels(QVExecContext&, void*, uint16_t& r_value) {
    r_value = gQVRecordChannels;
}

// Brings any number into range instead of raising an error: 0 and 1 give 1, and 2 or more gives 2.
void QVMultimediaSetRecordChannels(QVExecContext&, void*, uint16_t value) {
    gQVRecordChannels = value < 2 ? 1 : 2;
}

void QVMultimediaGetRecordSampleSize(QVExecContext&, void*, uint16_t& r_value) {
    r_value = gQVRecordSampleSize;
}

// Values up to 8, zero included, become 8; from 9 upward they become 16.
void QVMultimediaSetRecordSampleSize(QVExecContext&, void*, uint16_t value) {
    gQVRecordSampleSize = value < 9 ? 8 : 16;
}

void QVMultimediaGetRecordCompression(QVExecContext& context, void*, QVStringRef& r_value) {
    GetText(context, gQVRecordCompression, r_value);
}

void QVMultimediaSetRecordCompression(QVExecContext& context, void*, QVStringRef value) {
    SetFourBytes(context, gQVRecordCompression, value);
}

void QVMultimediaGetRecordInput(QVExecContext& context, void*, QVStringRef& r_value) {
    GetText(context, gQVRecordInput, r_value);
}

void QVMultimediaSetRecordInput(QVExecContext& context, void*, QVStringRef value) {
    SetFourBytes(context, gQVRecordInput, value);
}

void QVMultimediaGetRecording(QVExecContext&, void*, bool& r_value) {
    r_value = false;
}

// Nothing records, so there is nothing to stop.
void QVMultimediaSetRecording(QVExecContext&, void*, bool) {}

void QVMultimediaGetQTIdleRate(QVExecContext&, void*, uint16_t& r_value) {
    r_value = gQVQtIdleRate;
}

// Zero is raised to 1; other values are stored unchanged, with no upper limit.
void QVMultimediaSetQTIdleRate(QVExecContext&, void*, uint16_t value) {
    gQVQtIdleRate = value < 2 ? 1 : value;
}

namespace {

enum : uint32_t { kDestinationExternal = 0, kDestinationInternal = 1 };

// The names scripts use, tied to the numbers that the getter and setter of the play destination
// exchange. A new entry needs a matching case in both.
const QVExecEnumEntry kDestinations[] = {
    {"external", kDestinationExternal, 0},
    {"internal", kDestinationInternal, 0},
};

}  // namespace

// The entry count comes from the array itself, so it follows the table. The extern declaration in
// the header gives this constant external linkage, which a const at namespace scope would
// otherwise lack.
const QVExecEnumDescriptor kQVPlayDestinationType = {
    "Interface.PlayDestination", uint32_t(std::size(kDestinations)), kDestinations};

void QVMultimediaGetPlayLoudness(QVExecContext&, void*, int32_t& r_value) {
    r_value = QVSoundGetSystemLoudness();
}

void QVMultimediaSetPlayLoudness(QVExecContext&, void*, int32_t value) {
    // The clamp has to come before the narrowing to 16 bits: -5 becomes 0 here, but cast first it
    // would turn into 65531 and then count as 100.
    QVSoundSetSystemLoudness(uint16_t(value < 0 ? 0 : value > 100 ? 100 : value));
}

// The template audio clip's setting, which new clips copy.
void QVMultimediaGetPlayDestination(QVExecContext&, void*, uint32_t& r_value) {
    r_value = QVMedia().GetPlayDestinationExternal() ? kDestinationExternal : kDestinationInternal;
}

void QVMultimediaSetPlayDestination(QVExecContext&, void*, uint32_t value) {
    // Any value other than the external one selects internal, so an unexpected number does not
    // raise an error.
    QVMedia().SetPlayDestinationExternal(value == kDestinationExternal);
}

extern "C" {

// The list comes whole from the platform layer. A false return from it is reported as lack of
// memory, so an empty list must come back as success.
bool QVMultimediaEvalQTEffects(QVExecContext& context, QVStringRef& r_text) {
    if (QVPlatformListVisualEffects(r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVMultimediaEvalQTVersion(QVExecContext& context, QVStringRef& r_text) {
    if (QVStringCreateWithCString(QVPlatformPlayerVersion(), r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVMultimediaEvalRecordCompressionTypes(QVExecContext& context, QVStringRef& r_text) {
    if (QVPlatformListRecordCompressionTypes(r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVMultimediaEvalRecordFormats(QVExecContext& context, QVStringRef& r_text) {
    if (QVPlatformListRecordFormats(r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Has no failure path: the platform's number is handed on as it is and the call reports success.
bool QVMultimediaEvalRecordLoudness(QVExecContext&, int32_t& r_value) {
    r_value = QVPlatformRecordLoudness();
    return true;
}

// The command text is ignored. The refusal is the function's own value, while the result is
// emptied so that no text from an earlier command stays there.
bool QVMultimediaEvalMCISendString(QVExecContext& context, QVStringRef, QVStringRef& r_text) {
    context.SetTheResultToEmpty();
    if (QVStringCreateWithCString("not supported", r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

}  // extern "C"
