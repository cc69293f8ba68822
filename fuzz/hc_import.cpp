// HyperCard stack files through the importer's reader: the three containers, every block and
// the resource fork. Whatever it keeps must be consistent with the input it came from.
#include <cstdlib>

#include "engine/import/hc_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    QVHcImport import;
    bool parsed = import.ParseFile(data, size);
    if (!parsed && import.report.empty()) std::abort();
    if (import.card_ids.size() != import.card_marks.size()) std::abort();
    return 0;
}
