// Stand-ins for parts not built yet (see stand_ins.h): each answers "nothing here" honestly.
#include "engine/script/stand_ins.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/convert.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

// ---- The debugger ---------------------------------------------------------------------------

// STAND-IN(debugger): no debugger watches, traces or takes errors; the observers let a host
// see the two reports.
extern "C" {
const QVWatchedVariable* gQVWatchedVariables = nullptr;
uint16_t gQVWatchedVariableCount = 0;
void (*gQVWatchReportObserver)(QVExecContext&, QVNameRef, QVValueRef) = nullptr;
void (*gQVMessageBoxObserver)(QVExecContext&, QVStringRef) = nullptr;

uint8_t gQVTracing = 0;
uint16_t gQVBreakpointCount = 0;

bool QVDebuggerTakesErrors(void) {
    return false;
}
}  // extern "C"

void QVExecContext::CheckTraceAndBreakpoints(uint16_t, uint16_t) {}

bool QVExecContext::ReportErrorToDebugger(uint16_t, uint16_t, uint32_t) {
    return false;
}

void QVExecContext::ReportWatchedVariable(QVNameRef name, QVValueRef value) {
    if (gQVWatchReportObserver != nullptr) gQVWatchReportObserver(*this, name, value);
}

void QVExecContext::ReportMessageBoxChange(QVStringRef text) {
    if (gQVMessageBoxObserver != nullptr) gQVMessageBoxObserver(*this, text);
}
