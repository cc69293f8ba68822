// Opening and closing the engine.
#include "engine/objects/engine.h"

#include <initializer_list>

#include "engine/exec/global_properties.h"
#include "engine/exec/math.h"
#include "engine/objects/register_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/stand_ins.h"
#include "engine/script/variable.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Sets up and takes down the variables and error lists that scripts share through global pointers.
// Opening stops at the first failure and undoes nothing, so closing copes with a partial set.
// Variables already made are kept when opening runs again, and closing nulls every pointer, so the
// engine can be opened anew.
bool CreateNamed(const char* name, QVVariable*& r_variable) {
    return r_variable != nullptr || QVVariableCreateWithName(QVNAME(name), r_variable);
}

bool EnsureGlobal(const char* name, QVVariable*& r_variable) {
    return QVVariableEnsureGlobal(QVNAME(name), r_variable);
}

// A value of QVNOFILES not beginning with "0" turns file and process access off.
void ApplyNoFiles() {
    QVStringRef value;
    if (!QVSystemGetEnvironmentVariable(QVSTR("QVNOFILES"), value)) return;
    // The empty test comes first, as there is then no first character to read. "0" leaves access
    // as it was; "1" or an empty value forbids it.
    if (QVStringIsEmpty(value) || QVStringGetCharAtIndex(value, 0) != u'0')
        gQVSecureMode |= kQVSecurityAll;
    QVValueRelease(value);
}

}  // namespace

extern "C" {

bool QVEngineOpen(void) {
    QVEngineRegisterLayers();
    QVEngineResetGlobalProperties();
    if (!QVScriptErrorListsCreate()) return false;
    QVMathInitialize();
    if (!CreateNamed("QVresult", gQVResultVariable) ||
        !CreateNamed("QVurlresult", gQVUrlResultVariable) ||
        !CreateNamed("QVdialogdata", gQVDialogDataVariable))
        return false;
    if (!EnsureGlobal("msg", gQVMessageBoxVariable)) return false;
    gQVMessageBoxVariable->SetMessageBox(true);
    if (!EnsureGlobal("each", gQVEachVariable)) return false;
    ApplyNoFiles();
    return true;
}

void QVEngineClose(void) {
    QVVariableDeleteGlobals();
    // These two were deleted with the globals above, so they are only nulled, while the three
    // below are deleted here.
    gQVMessageBoxVariable = gQVEachVariable = nullptr;
    for (QVVariable** variable :
         {&gQVResultVariable, &gQVUrlResultVariable, &gQVDialogDataVariable}) {
        delete *variable;
        *variable = nullptr;
    }
    QVScriptErrorListsDestroy();
    gQVSecureMode = 0;
    gQVResultMode = kQVResultModePlain;
}

}  // extern "C"
