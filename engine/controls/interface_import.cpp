// Importing HyperCard stack files as new stacks, and widgets from the arrays that exporting
// one gives.
#include <new>

#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/controls/widget.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/globals.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// Turns a stack file, or an array holding a kind and a state, into live objects, and a widget back
// into such an array. The script host's methods forward to free functions, which report failure by
// throwing into the context and returning. A loaded stack is adopted by the dispatcher before it
// is opened. Export stores the same $kind and $state keys that import requires.
enum : uint32_t {
    kErrorImportOpen = 262,
    kErrorImportRead = 263,
    kErrorWidgetArray = 873,
};

QVStack* StackOfObject(QVObject* object) {
    return object != nullptr ? QVInterfaceAsStack(QVHost().GetStack(object)) : nullptr;
}

// A null stack counts as modifiable, so an import with neither a container nor a default stack
// passes this test.
bool CantModify(QVObject* stack) {
    return stack != nullptr && (stack->GetFlags() & kQVStackFlagCantModify) != 0;
}

// The element of the key, retained; false when it is absent.
bool FetchKey(QVArrayRef array, QVNameRef key, QVValueRef& r_value) {
    QVValueRef found = nullptr;
    if (!QVArrayFetchValue(array, false, key, found) || found == nullptr) return false;
    // The retain gives the caller a reference of its own, which the auto references passed in by
    // the widget import release.
    r_value = QVValueRetain(found);
    return true;
}

}  // namespace

void QVEngineExecImportHyperCardStack(QVExecContext& context, QVStringRef path) {
    // Checked before anything else, so a refused script shows no watch cursor and opens no file.
    if (!context.EnsureDiskAccessIsAllowed()) return;
    QVStack* own = StackOfObject(context.GetObject());
    QVShowWatchCursor(own);
    QVIOHandle* file =
        path != nullptr ? QVIOOpenFile(path, kQVOpenModeRead, true, false, 0) : nullptr;
    QVStack* stack = nullptr;
    if (file == nullptr) {
        context.Throw(kErrorImportOpen);
    } else {
        QVIOStatus read = QVStackFileImport(file, path, stack);
        // Closed before the status is looked at, so a failed read does not leave the file open.
        file->Close();
        if (read != kQVIOStatusOk)
            context.Throw(kErrorImportRead);
        else
            stack = QVDispatcherAdoptLoadedStack(path, stack);
    }
    // Hidden on success and failure alike, and before the stack opens, since opening shows and
    // hides the watch cursor itself.
    QVHideWatchCursor(own);
    if (stack != nullptr) QVExecOpenStackInMode(context, stack, kQVWindowModeOwn);
}

void QVExecImportWidget(QVExecContext& context, QVArrayRef array, QVObject* container) {
    QVObject* stack =
        container != nullptr ? QVHost().GetStack(container) : QVInterfaceDefaultStack();
    if (CantModify(stack)) {
        context.Throw(kQVExecErrorCreateCantModify);
        return;
    }
    QVAutoValueRef kind_value, state_value;
    QVAutoNameRef kind;
    QVAutoArrayRef state;
    // The chain stops at the first failure, so a missing key and a value that can't be converted
    // give the same error.
    if (!FetchKey(array, QVNAME("$kind"), kind_value.Out()) ||
        !FetchKey(array, QVNAME("$state"), state_value.Out()) ||
        !context.ConvertToName(kind_value, kind.Out()) ||
        !context.ConvertToArray(state_value, false, state.Out())) {
        context.Throw(kErrorWidgetArray);
        return;
    }
    QVWidgetMakeNew(context, stack, container, nullptr, kind, state, false);
}

void QVExecExportWidget(QVExecContext& context, QVObject* object, QVArrayRef& r_array) {
    QVAutoArrayRef array;
    if (!QVArrayCreateMutable(array.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // An object that is not a widget yields an empty array and no error.
    if (object->GetType() == kQVObjectKindWidget) {
        auto widget = static_cast<QVWidget*>(object);
        QVAutoValueRef state;
        // This return leaves r_array untouched, and the auto reference drops the array made above.
        if (!widget->GetStateValue(context, state.Out())) return;
        if (!QVArrayStoreValue(array, false, QVNAME("$kind"), widget->GetKind()) ||
            !QVArrayStoreValue(array, false, QVNAME("$state"), state)) {
            context.Throw(kQVExecErrorNoMemory);
            return;
        }
    }
    // Take hands the reference to the caller, so the auto reference no longer releases it.
    r_array = array.Take();
}

void QVEngineScriptHost::ImportStack(QVExecContext& context, QVStringRef path) {
    QVEngineExecImportHyperCardStack(context, path);
}

void QVEngineScriptHost::ImportWidget(QVExecContext& context, QVArrayRef array,
                                      QVObject* container) {
    QVExecImportWidget(context, array, container);
}

void QVEngineScriptHost::ExportWidget(QVExecContext& context, QVObject* object,
                                      QVArrayRef& r_array) {
    QVExecExportWidget(context, object, r_array);
}
