// The answers of the multimedia features the platform lacks.
#include "engine/platform/multimedia.h"

#include "engine/platform/system.h"
#include "foundation/string.h"

namespace {

// Gives fixed answers for multimedia features that are not there: listings come back as a retained
// empty string that the caller must release. Queries about recording also set the result text to
// "not supported", while the effect calls succeed silently.
bool Empty(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

// Still returns true, so a script sees an empty list and finds the reason in the result, not an
// execution error.
bool NotSupported(QVStringRef& r_text) {
    QVSystemSetResultText("not supported");
    return Empty(r_text);
}

}  // namespace

extern "C" {

bool QVPlatformListVisualEffects(QVStringRef& r_list) {
    return Empty(r_list);
}

bool QVPlatformListRecordCompressionTypes(QVStringRef& r_list) {
    return NotSupported(r_list);
}

bool QVPlatformListRecordFormats(QVStringRef& r_list) {
    return NotSupported(r_list);
}

int32_t QVPlatformRecordLoudness(void) {
    QVSystemSetResultText("not supported");
    return 0;
}

bool QVPlatformAnswerEffect(QVStringRef& r_answer) {
    return Empty(r_answer);
}

void QVPlatformRecordSound(QVStringRef) {
    QVSystemSetResultText("not supported");
}

// Leaves the format argument unwritten, so callers must not read it after the false return.
bool QVPlatformParseRecordFormat(QVStringRef, uint32_t&) {
    return false;
}

bool QVPlatformFormatRecordFormat(uint32_t, QVStringRef& r_text) {
    return Empty(r_text);
}

void QVPlatformFreeRecordFormat(uint32_t) {}

const char* QVPlatformPlayerVersion(void) {
    return "0.0";
}

void QVPlatformMultimediaClose(void) {}

}  // extern "C"
