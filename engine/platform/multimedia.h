// What the platform answers for the multimedia features it lacks: QuickTime effects, sound
// recording and its formats, the effect dialog and the player's version. The functions and
// commands that ask call these.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The "qteffects" list: empty.
[[nodiscard]] bool QVPlatformListVisualEffects(QVStringRef& r_list);
// "recordcompressiontypes" and "recordformats": empty, with the result "not supported".
[[nodiscard]] bool QVPlatformListRecordCompressionTypes(QVStringRef& r_list);
[[nodiscard]] bool QVPlatformListRecordFormats(QVStringRef& r_list);
// "recordloudness": 0, with the result "not supported".
int32_t QVPlatformRecordLoudness(void);
// The effect-choosing dialog of "answer effect": the empty answer; it succeeds.
[[nodiscard]] bool QVPlatformAnswerEffect(QVStringRef& r_answer);
// Recording into a file (the path resolved and allowed): the result "not supported".
void QVPlatformRecordSound(QVStringRef path);
// The record-format type: no format parses, every format prints empty, freeing does nothing.
[[nodiscard]] bool QVPlatformParseRecordFormat(QVStringRef text, uint32_t& r_format);
[[nodiscard]] bool QVPlatformFormatRecordFormat(uint32_t format, QVStringRef& r_text);
void QVPlatformFreeRecordFormat(uint32_t format);
// The player control's version.
const char* QVPlatformPlayerVersion(void);
// The engine's close hook for multimedia: nothing to do.
void QVPlatformMultimediaClose(void);

}  // extern "C"
