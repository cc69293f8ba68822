// HyperCard stack files through the importer: the three containers, every block and the
// resource fork, then the stack built of what was read. What the reader keeps must be
// consistent with the input it came from.
#include <cstdlib>

#include "engine/images/codecs/hc_bitmap.h"
#include "engine/import/hc_import.h"
#include "engine/import/hc_stack_import.h"
#include "engine/objects/dispatcher.h"
#include "engine/stacks/stack.h"
#include "fuzz/fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzStartEngine();
    QVHcImport import;
    bool parsed = import.ParseFile(data, size);
    if (!parsed && import.report.empty()) std::abort();
    if (import.card_ids.size() != import.card_marks.size()) std::abort();
    if (!parsed) return 0;
    // The pattern table carries over from stack to stack, as it does in the engine.
    static QVHcBitmapState state;
    QVStack* stack = QVHcBuildStack(import, state);
    if (stack == nullptr) return 0;
    stack->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->DestroyStack(stack, true);
    return 0;
}
