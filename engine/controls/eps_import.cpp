// The import of EPS files: a new EPS object from the file, centred on the current card.
#include "engine/controls/eps.h"
#include "engine/controls/interface.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/card.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"

namespace {

enum : uint32_t {
    kErrorImportOpen = 262,
    kErrorImportRead = 263,
    kErrorImportCantModify = 264,
    kPlaceCentred = 3,
};

}  // namespace

void QVEngineExecImportEPS(QVExecContext& context, QVStringRef path) {
    if (!context.EnsureDiskAccessIsAllowed()) return;
    QVStack* stack = QVInterfaceAsStack(QVInterfaceDefaultStack());
    // The current card becomes the owner of the new object, so a stack without one is refused
    // together with a locked one.
    if (stack == nullptr || stack->GetCantModify() || stack->GetCurrentCard() == nullptr) {
        context.Throw(kErrorImportCantModify);
        return;
    }
    QVShowWatchCursor(stack);
    QVIOHandle* file =
        path != nullptr ? QVIOOpenFile(path, kQVOpenModeRead, true, false, 0) : nullptr;
    if (file == nullptr) {
        QVHideWatchCursor(stack);
        context.Throw(kErrorImportOpen);
        return;
    }
    auto* eps = new (std::nothrow) QVEPS;
    // An object that cannot be allocated and a file that cannot be read end in the same error. The
    // file is closed and the cursor restored before either outcome is handled.
    bool read = eps != nullptr && eps->Import(path, file);
    file->Close();
    QVHideWatchCursor(stack);
    if (!read) {
        delete eps;
        context.Throw(kErrorImportRead);
        return;
    }
    eps->SetOwner(stack->GetCurrentCard());
    // The handle is held across the placing, after which the object may no longer exist; it is
    // asked before eps is used again.
    QVHeldObjectHandle held(eps->GetHandle());
    eps->PlaceNew(kPlaceCentred, false);
    if (held.IsLive()) QVInterfaceFinishNew(context, eps, nullptr, true);
}
