// The open-process table's purge and lookup.
#include "engine/platform/open_processes.h"

#include <utility>

#include "engine/platform/system.h"

namespace {

void CloseHandle(QVIOHandle*& x_handle) {
    if (x_handle == nullptr) return;
    x_handle->Close();
    x_handle = nullptr;
}

}  // namespace

extern "C" {

QVOpenProcess* gQVOpenProcesses = nullptr;
uint32_t gQVOpenProcessCount = 0;

void QVOpenProcessesPurgeFinished(void) {
    if (gQVSystem != nullptr) gQVSystem->CheckProcesses();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        bool drained = entry.read_handle == nullptr || entry.read_handle->IsExhausted();
        if (entry.ended && drained) {
            CloseHandle(entry.read_handle);
            CloseHandle(entry.write_handle);
            if (entry.name != nullptr) QVValueRelease(entry.name);
            continue;
        }
        if (kept != i) gQVOpenProcesses[kept] = entry;
        kept += 1;
    }
    gQVOpenProcessCount = kept;
}

bool QVOpenProcessesFind(QVStringRef name, uint32_t& r_index) {
    QVOpenProcessesPurgeFinished();
    for (uint32_t i = gQVOpenProcessCount; i-- > 0;) {
        QVStringRef entry = gQVOpenProcesses[i].name;
        if (entry != nullptr && name != nullptr &&
            QVStringIsEqualTo(entry, name, kQVStringCompareCaseless)) {
            r_index = i;
            return true;
        }
    }
    return false;
}

}  // extern "C"
