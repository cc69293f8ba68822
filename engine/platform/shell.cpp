// The shell command's run and the reader threads that collect a child's output.
#include "engine/platform/shell.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"

namespace {

constexpr uint32_t kReadSize = 16384;

// The reader grows its block with the C allocator: the engine's allocator and its failure
// counts belong to the main thread.
struct ProcessReader {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    void* pipe = nullptr;
    int32_t process_id = 0;
    void* native = nullptr;
    uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    bool short_of_memory = false;
    uint8_t chunk[kReadSize];

    ~ProcessReader() { std::free(bytes); }

    bool Append(uint32_t count) {
        if (length + count > capacity) {
            size_t grown = capacity < 65536 ? 65536 : capacity * 2;
            while (grown < length + count)
                grown *= 2;
            auto* block = static_cast<uint8_t*>(std::realloc(bytes, grown));
            if (block == nullptr) {
                short_of_memory = true;
                return false;
            }
            bytes = block;
            capacity = grown;
        }
        std::memcpy(bytes + length, chunk, count);
        length += count;
        return true;
    }

    // Drains what the pipe holds, also after the child ended: its last output is read before
    // the reader stops.
    void Run() {
        for (;;) {
            if (stop.load(std::memory_order_acquire)) break;
            int32_t got = QVPlatformPipeReadWaiting(pipe, chunk, kReadSize);
            if (got < 0) break;
            if (got > 0) {
                if (!Append(uint32_t(got))) break;
                continue;
            }
            if (QVPlatformChildEnded(process_id, native)) {
                while ((got = QVPlatformPipeReadWaiting(pipe, chunk, kReadSize)) > 0)
                    if (!Append(uint32_t(got))) break;
                break;
            }
            QVPlatformReaderPause(pipe, process_id, native);
        }
        done.store(true, std::memory_order_release);
        // Ends the main thread's wait at once.
        if (!QVNotifyPush([](void*) {}, nullptr, false, false, false)) QVNotifyWake();
    }
};

ProcessReader* ReaderOf(const QVOpenProcess& entry) {
    return static_cast<ProcessReader*>(entry.reader);
}

bool FindByReader(void* reader, uint32_t& r_index) {
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        if (gQVOpenProcesses[i].reader == reader) {
            r_index = i;
            return true;
        }
    }
    return false;
}

// One slice of the wait; true when the engine is quitting or the abort key was pressed.
bool WaitSlice() {
    if (gQVPlatformClients.engine->ShellWait(0.25)) return true;
    return gQVQuitting != 0 || gQVAbortRequested.load();
}

// Stops and frees the entry's reader, keeping what it read when asked.
void TakeReader(QVOpenProcess& x_entry, ProcessReader*& r_reader) {
    QVProcessReaderStop(x_entry);
    r_reader = ReaderOf(x_entry);
    x_entry.reader = nullptr;
}

void EndChild(QVOpenProcess& x_entry) {
    if (x_entry.process_id == 0 && x_entry.native == nullptr) return;
    QVPlatformTerminateChild(x_entry.process_id, x_entry.native);
    x_entry.native = nullptr;
    x_entry.process_id = 0;
    x_entry.ended = true;
}

}  // namespace

extern "C" {

uint32_t gQVShellFailure = kQVShellDone;

bool QVProcessReaderStart(QVOpenProcess& x_entry) {
    if (x_entry.read_handle == nullptr) return false;
    auto* reader = new (std::nothrow) ProcessReader;
    if (reader == nullptr) return QVErrorThrowOutOfMemory();
    reader->pipe = x_entry.read_handle->GetBuffer();
    reader->process_id = x_entry.process_id;
    reader->native = x_entry.native;
    try {
        reader->thread = std::thread([reader] { reader->Run(); });
    } catch (...) {
        delete reader;
        return false;
    }
    x_entry.reader = reader;
    return true;
}

void QVProcessReaderStop(QVOpenProcess& x_entry) {
    ProcessReader* reader = ReaderOf(x_entry);
    if (reader == nullptr || !reader->thread.joinable()) return;
    // Told, never killed: a thread killed while it holds the heap's lock would block every later
    // allocation. It tests the flag at least every 100 ms.
    reader->stop.store(true, std::memory_order_release);
    reader->thread.join();
}

uint32_t QVShellRun(QVStringRef command, QVDataRef& r_output, int32_t& r_status, int32_t& r_error) {
    r_error = 0;
    r_status = 0;
    gQVShellFailure = kQVShellNotStarted;
    QVOpenProcessesPurgeFinished();
    uint32_t index = 0;
    QVAutoStringRef name;
    if (!QVStringCreateWithCString("shell", name.Out()) || !QVOpenProcessesAppend(name, 1, index))
        return kQVShellNotStarted;
    bool started = QVPlatformStartShellChild(command, gQVOpenProcesses[index], r_error);
    if (!started || !QVProcessReaderStart(gQVOpenProcesses[index])) {
        QVOpenProcess& entry = gQVOpenProcesses[index];
        EndChild(entry);
        QVOpenProcessClosePipes(entry);
        QVOpenProcessesRemove(index);
        return kQVShellNotStarted;
    }
    void* reader = gQVOpenProcesses[index].reader;
    bool quit = false;
    while (!static_cast<ProcessReader*>(reader)->done.load(std::memory_order_acquire))
        if ((quit = WaitSlice())) break;
    // Scripts run during the wait may have grown or purged the table, never this entry.
    if (!FindByReader(reader, index)) return kQVShellNotStarted;
    ProcessReader* taken = nullptr;
    if (quit) {
        EndChild(gQVOpenProcesses[index]);
        TakeReader(gQVOpenProcesses[index], taken);
        delete taken;
        QVOpenProcessClosePipes(gQVOpenProcesses[index]);
        QVOpenProcessesPurgeFinished();
        gQVShellFailure = kQVShellQuit;
        return kQVShellQuit;
    }
    // The pipe closes as the child exits, a moment before its status can be collected.
    QVOpenProcess* entry = &gQVOpenProcesses[index];
    for (int round = 0; round < 50 && !QVPlatformChildEnded(entry->process_id, entry->native);
         ++round)
        QVSystemSleep(0.01);
    (void)QVPlatformCollectChild(*entry);  // entry->ended says whether it was
    r_status = entry->ended ? entry->exit_code : 0;
    TakeReader(*entry, taken);
    // The reader drained the pipe: the entry goes once the child is collected.
    QVOpenProcessClosePipes(*entry);
    QVAutoDataRef output;
    bool made = !taken->short_of_memory &&
                QVDataCreateWithBytes(taken->bytes, uint32_t(taken->length), output.Out());
    delete taken;
    QVOpenProcessesPurgeFinished();
    if (!made) {
        if (!QVErrorIsPending()) QVErrorThrowOutOfMemory();
        return kQVShellNotStarted;
    }
    r_output = output.Take();
    gQVShellFailure = kQVShellDone;
    return kQVShellDone;
}

}  // extern "C"
