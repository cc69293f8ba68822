/*
 * Answers script queries about the engine and its host, giving each result through an output
 * reference or, for the build number, by value. Names are static or come from the mode module and
 * pass through Retained, which gives the caller a reference of its own. Texts are fetched from the
 * system and pass through Answered, which turns a failed query into a failed statement.
 */
#include "engine/exec/identification.h"

#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/standalone_mode.h"
#include "engine/script/static_names.h"
#include "foundation/error.h"
#include "foundation/name.h"

namespace {

// A null name gives false with r_name untouched; unlike Answered, no status is set on the context.
bool Retained(QVNameRef name, QVNameRef& r_name) {
    if (name == nullptr) return false;
    r_name = static_cast<QVNameRef>(QVValueRetain(name));
    return true;
}

// The statement fails without a code of its own when the system cannot answer.
bool Answered(QVExecContext& context, bool answered) {
    if (!answered) {
        QVErrorReset();
        context.SetStatus(kQVExecStatusError);
    }
    return answered;
}

}  // namespace

extern "C" {

bool QVEvalVersion(QVExecContext&, QVNameRef& r_name) {
    // The cached global name wins when it is set; until then the name is made from the constant.
    return Retained(
        gQVNameVersionText != nullptr ? gQVNameVersionText : QVNAME(kQVEngineVersionText), r_name);
}

int32_t QVEvalBuildNumber(QVExecContext&) {
    return kQVEngineBuildNumber;
}

bool QVEvalPlatform(QVExecContext&, QVNameRef& r_name) {
#if defined(_WIN32)
    return Retained(gQVNamePlatformWin32 != nullptr ? gQVNamePlatformWin32 : QVNAME("Win32"),
                    r_name);
#else
    return Retained(QVNAME("Linux"), r_name);
#endif
}

bool QVEvalEnvironment(QVExecContext&, QVNameRef& r_name) {
    return Retained(QVModeGetEnvironment(), r_name);
}

bool QVEvalMachine(QVExecContext& context, QVStringRef& r_text) {
    return Answered(context, QVSystemGetMachine(r_text));
}

bool QVEvalProcessor(QVExecContext& context, QVStringRef& r_text) {
    return Answered(context, QVSystemGetArchitecture(r_text));
}

bool QVEvalSystemVersion(QVExecContext& context, QVStringRef& r_text) {
    return Answered(context, QVSystemGetVersion(r_text));
}

}  // extern "C"
