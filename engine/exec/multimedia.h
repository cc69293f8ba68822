// The multimedia functions that the platform answers alone: its player's version and effects,
// the sound-recording lists and level, and the command string of the media-control service.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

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
