// The multimedia functions that the platform answers alone.
#include "engine/exec/multimedia.h"

#include "engine/platform/multimedia.h"
#include "engine/script/exec_context.h"
#include "foundation/string.h"

extern "C" {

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

bool QVMultimediaEvalRecordLoudness(QVExecContext&, int32_t& r_value) {
    r_value = QVPlatformRecordLoudness();
    return true;
}

bool QVMultimediaEvalMCISendString(QVExecContext& context, QVStringRef, QVStringRef& r_text) {
    context.SetTheResultToEmpty();
    if (QVStringCreateWithCString("not supported", r_text)) return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

}  // extern "C"
