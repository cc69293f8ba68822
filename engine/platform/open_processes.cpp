// The open-process table's growth, purge and lookup.
#include "engine/platform/open_processes.h"

#include <new>
#include <utility>

#include "engine/platform/system.h"
#include "foundation/error.h"

namespace {

// The table this file made and its capacity. A table someone else set (a test lends one) has no
// room this file knows of: the next append moves its entries into a table of its own.
QVOpenProcess* gTable = nullptr;
uint32_t gCapacity = 0;

void CloseHandle(QVIOHandle*& x_handle) {
    if (x_handle == nullptr) return;
    x_handle->Close();
    x_handle = nullptr;
}

void Release(QVOpenProcess& x_entry) {
    QVOpenProcessClosePipes(x_entry);
    if (x_entry.name != nullptr) QVValueRelease(x_entry.name);
    if (x_entry.held != nullptr) QVValueRelease(x_entry.held);
    x_entry.name = nullptr;
    x_entry.held = nullptr;
}

}  // namespace

extern "C" {

QVOpenProcess* gQVOpenProcesses = nullptr;
uint32_t gQVOpenProcessCount = 0;

bool QVOpenProcessesAppend(QVStringRef name, uint32_t mode, uint32_t& r_index) {
    bool own = gQVOpenProcesses != nullptr && gQVOpenProcesses == gTable;
    if (!own || gQVOpenProcessCount == gCapacity) {
        uint32_t capacity = gQVOpenProcessCount < 4 ? 8 : gQVOpenProcessCount * 2;
        auto* table = new (std::nothrow) QVOpenProcess[capacity];
        if (table == nullptr) return QVErrorThrowOutOfMemory();
        for (uint32_t i = 0; i < gQVOpenProcessCount; ++i)
            table[i] = gQVOpenProcesses[i];
        // The table replaced is freed only when this file made it; a lent one is its lender's.
        delete[] gTable;
        gQVOpenProcesses = table;
        gTable = table;
        gCapacity = capacity;
    }
    QVOpenProcess& entry = gQVOpenProcesses[gQVOpenProcessCount];
    entry = QVOpenProcess{QVValueRetain(name), 0, nullptr, nullptr, false};
    entry.mode = mode;
    r_index = gQVOpenProcessCount++;
    return true;
}

void QVOpenProcessClosePipes(QVOpenProcess& x_entry) {
    CloseHandle(x_entry.read_handle);
    CloseHandle(x_entry.write_handle);
}

void QVOpenProcessesRemove(uint32_t index) {
    if (index >= gQVOpenProcessCount) return;
    Release(gQVOpenProcesses[index]);
    for (uint32_t i = index + 1; i < gQVOpenProcessCount; ++i)
        gQVOpenProcesses[i - 1] = gQVOpenProcesses[i];
    gQVOpenProcessCount -= 1;
}

void QVOpenProcessesPurgeFinished(void) {
    if (gQVSystem != nullptr) gQVSystem->CheckProcesses();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        QVOpenProcess& entry = gQVOpenProcesses[i];
        bool drained = (entry.read_handle == nullptr || entry.read_handle->IsExhausted()) &&
                       (entry.held == nullptr || QVDataGetLength(entry.held) == 0);
        // A shell command's entry goes when the command has taken its output.
        if (entry.ended && drained && entry.reader == nullptr) {
            Release(entry);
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
            QVStringIsEqualTo(entry, name, kQVStringCompareExact)) {
            r_index = i;
            return true;
        }
    }
    return false;
}

}  // extern "C"
