// The multimedia functions that the platform answers alone: its player's version and effects,
// the sound-recording lists and level, and the command string of the media-control service.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

// The global properties of recording and of the platform player.
enum : uint32_t {
    kQVPropertyDontUseQT = 57,
    kQVPropertyDontUseQTEffects = 58,
    kQVPropertyRecording = 178,
    kQVPropertyRecordRate = 179,
    kQVPropertyRecordChannels = 180,
    kQVPropertyRecordSampleSize = 181,
    kQVPropertyRecordCompression = 182,
    kQVPropertyRecordInput = 184,
    kQVPropertyQTIdleRate = 194,
    kQVPropertyPlayLoudness = 41,
    kQVPropertyPlayDestination = 42,
};

struct QVExecEnumDescriptor;
// "Interface.PlayDestination": "external" 0, "internal" 1.
extern const QVExecEnumDescriptor kQVPlayDestinationType;

// A recording rate in kHz as the nearest rate a recorder takes: 8, 11.025, 12, 22.05, 24, 32,
// 44.1 or 48.
double QVMultimediaSnapRecordRate(double rate);

// The accessors of those rows: the rate snapped, 1 or 2 channels, 8 or 16 bits, four bytes of
// compression and input, an idle rate of at least 1; nothing records, so "recording" is false.
void QVMultimediaGetRecordRate(QVExecContext& context, void* target, double& r_value);
void QVMultimediaSetRecordRate(QVExecContext& context, void* target, double value);
void QVMultimediaGetRecordChannels(QVExecContext& context, void* target, uint16_t& r_value);
void QVMultimediaSetRecordChannels(QVExecContext& context, void* target, uint16_t value);
void QVMultimediaGetRecordSampleSize(QVExecContext& context, void* target, uint16_t& r_value);
void QVMultimediaSetRecordSampleSize(QVExecContext& context, void* target, uint16_t value);
void QVMultimediaGetRecordCompression(QVExecContext& context, void* target, QVStringRef& r_value);
void QVMultimediaSetRecordCompression(QVExecContext& context, void* target, QVStringRef value);
void QVMultimediaGetRecordInput(QVExecContext& context, void* target, QVStringRef& r_value);
void QVMultimediaSetRecordInput(QVExecContext& context, void* target, QVStringRef value);
void QVMultimediaGetRecording(QVExecContext& context, void* target, bool& r_value);
void QVMultimediaSetRecording(QVExecContext& context, void* target, bool value);
void QVMultimediaGetQTIdleRate(QVExecContext& context, void* target, uint16_t& r_value);
void QVMultimediaSetQTIdleRate(QVExecContext& context, void* target, uint16_t value);
// The process's play level (a set value above 100 is 100) and destination.
void QVMultimediaGetPlayLoudness(QVExecContext& context, void* target, int32_t& r_value);
void QVMultimediaSetPlayLoudness(QVExecContext& context, void* target, int32_t value);
void QVMultimediaGetPlayDestination(QVExecContext& context, void* target, uint32_t& r_value);
void QVMultimediaSetPlayDestination(QVExecContext& context, void* target, uint32_t value);

extern "C" {

// "qteffects": the platform's visual effects (none here).
[[nodiscard]] bool QVMultimediaEvalQTEffects(QVExecContext& context, QVStringRef& r_text);
// "qtversion": the platform player's version text.
[[nodiscard]] bool QVMultimediaEvalQTVersion(QVExecContext& context, QVStringRef& r_text);
// "recordcompressiontypes", "recordformats": empty, with the result "not supported".
[[nodiscard]] bool QVMultimediaEvalRecordCompressionTypes(QVExecContext& context,
                                                          QVStringRef& r_text);
[[nodiscard]] bool QVMultimediaEvalRecordFormats(QVExecContext& context, QVStringRef& r_text);
// "recordloudness": 0, with the result "not supported".
[[nodiscard]] bool QVMultimediaEvalRecordLoudness(QVExecContext& context, int32_t& r_value);
// "mcisendstring": no media-control service is there, so "not supported".
[[nodiscard]] bool QVMultimediaEvalMCISendString(QVExecContext& context, QVStringRef command,
                                                 QVStringRef& r_text);

}  // extern "C"
