// Every foundation allocation passes through here, so exhaustion always becomes the pending
// out-of-memory error. The nothrow operator new of the program is replaced here too, so that
// the objects the foundation and the engine make with new (std::nothrow) share the count of
// allocations that the failure hook below reads.
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "foundation/memory_testing.h"
#include "foundation/system/system.h"
#include "foundation/value.h"
#include "foundation/value_private.h"

namespace {

// The failure hook: inert until armed, by QVMemoryFailAllocation or by ZQ_FAIL_ALLOCATION in
// the environment ("N" fails the Nth allocation, "N+" that one and every later one), read at
// the first allocation.
struct FailureHook {
    bool read = false;
    bool persistent = false;
    uint64_t count = 0;    // allocations since the hook was armed
    uint64_t fail_at = 0;  // 0: never
};
FailureHook s_hook;
uint64_t s_exhaustions = 0;
// While set, the libraries' blocks are neither counted nor failed.
bool s_library_shield = false;
// The largest block asked of the QVMemory functions since the last reset.
size_t s_largest_request = 0;

void NoteRequest(size_t size) {
    if (size > s_largest_request) s_largest_request = size;
}

void ReadHookFromEnvironment() {
    s_hook.read = true;
    gQVMemoryHookInert = true;
    const char* setting = std::getenv("ZQ_FAIL_ALLOCATION");
    if (setting == nullptr) return;
    char* end = nullptr;
    unsigned long long at = std::strtoull(setting, &end, 10);
    if (end == setting || (*end != '\0' && std::strcmp(end, "+") != 0)) return;
    s_hook.fail_at = at;
    s_hook.persistent = *end == '+';
    gQVMemoryHookInert = at == 0;
}

// Counts one allocation; true when the hook says it fails.
bool AllocationFails() {
    if (!s_hook.read) ReadHookFromEnvironment();
    if (s_hook.fail_at == 0) return false;
    uint64_t n = ++s_hook.count;
    return n == s_hook.fail_at || (s_hook.persistent && n > s_hook.fail_at);
}

size_t EffectiveSize(size_t size) {
    return size == 0 ? 4 : size;
}

bool CountedSize(uint32_t count, size_t element_size, size_t& r_size) {
    if (element_size != 0 && count > SIZE_MAX / element_size) return false;
    r_size = size_t(count) * element_size;
    return true;
}

}  // namespace

bool gQVMemoryHookInert = false;

extern "C" {

bool QVMemoryAllocate(size_t size, void*& r_block) {
    NoteRequest(size);
    void* block = AllocationFails() ? nullptr : std::malloc(EffectiveSize(size));
    if (block == nullptr) return QVErrorThrowOutOfMemory();
    r_block = block;
    return true;
}

bool QVMemoryAllocateCopy(const void* bytes, size_t size, void*& r_block) {
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return false;
    if (size != 0) std::memcpy(block, bytes, size);
    r_block = block;
    return true;
}

bool QVMemoryReallocate(void* block, size_t new_size, void*& r_block) {
    NoteRequest(new_size);
    void* resized = AllocationFails() ? nullptr : std::realloc(block, EffectiveSize(new_size));
    if (resized == nullptr) return QVErrorThrowOutOfMemory();
    r_block = resized;
    return true;
}

void QVMemoryDeallocate(void* block) {
    std::free(block);
}

bool QVMemoryNew(size_t size, void*& r_block) {
    NoteRequest(size);
    void* block = AllocationFails() ? nullptr : std::calloc(1, EffectiveSize(size));
    if (block == nullptr) return QVErrorThrowOutOfMemory();
    r_block = block;
    return true;
}

void QVMemoryDelete(void* block) {
    std::free(block);
}

void QVMemoryClearSecure(void* block, size_t size) {
    // A volatile walk keeps the compiler from dropping a clear it thinks is dead.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

bool QVMemoryNewArrayNoCount(uint32_t count, size_t element_size, void*& r_block) {
    size_t size;
    if (!CountedSize(count, element_size, size)) return QVErrorThrowOutOfMemory();
    return QVMemoryNew(size, r_block);
}

bool QVMemoryNewArray(uint32_t count, size_t element_size, void*& r_block, uint32_t& r_count) {
    if (!QVMemoryNewArrayNoCount(count, element_size, r_block)) return false;
    r_count = count;
    return true;
}

bool QVMemoryResizeArray(uint32_t new_count, size_t element_size, void*& x_block,
                         uint32_t& x_count) {
    size_t new_size;
    if (!CountedSize(new_count, element_size, new_size)) return QVErrorThrowOutOfMemory();
    void* block = nullptr;
    if (!QVMemoryReallocate(x_block, new_size, block)) return false;
    if (new_count > x_count)
        std::memset(static_cast<char*>(block) + size_t(x_count) * element_size, 0,
                    size_t(new_count - x_count) * element_size);
    x_block = block;
    x_count = new_count;
    return true;
}

void QVMemoryDeleteArray(void* block) {
    std::free(block);
}

uint64_t QVMemoryExhaustionCount(void) {
    return s_exhaustions;
}

void QVMemoryFailAllocation(uint64_t n, bool and_later) {
    s_hook.read = true;
    s_hook.count = 0;
    s_hook.fail_at = n;
    s_hook.persistent = and_later;
    gQVMemoryHookInert = n == 0;
}

uint64_t QVMemoryAllocationCount(void) {
    return s_hook.count;
}

size_t QVMemoryLargestRequest(void) {
    return s_largest_request;
}

void QVMemoryResetLargestRequest(void) {
    s_largest_request = 0;
}

}  // extern "C"

bool QVMemoryCanAllocate(size_t size) {
    void* block = std::malloc(EffectiveSize(size));
    std::free(block);
    return block != nullptr;
}

void QVMemoryNoteExhaustion(void) {
    ++s_exhaustions;
}

// Pages of their own: a pool block is aligned inside, so the heap's header before it would
// cost a page of its own to write, and the pages past the aligned chunk are never touched.
bool QVMemoryAllocatePoolBlock(size_t size, void*& r_block) {
    NoteRequest(size);
    void* block = QVSMemoryMapBlock(size);
    if (block == nullptr) return false;
    r_block = block;
    return true;
}

void QVMemoryFreePoolBlock(void* block, size_t size) {
    QVSMemoryUnmapBlock(block, size);
}

bool QVMemoryCountAllocation(void) {
    return !AllocationFails();
}

void QVMemoryShieldLibraries(bool on) {
    s_library_shield = on;
}

void* QVMemoryLibraryAllocate(size_t size) {
    bool fails = !s_library_shield && AllocationFails();
    void* block = fails ? nullptr : std::malloc(EffectiveSize(size));
    if (block == nullptr) QVMemoryNoteExhaustion();
    return block;
}

void* QVMemoryLibraryReallocate(void* block, size_t size) {
    bool fails = !s_library_shield && AllocationFails();
    void* resized = fails ? nullptr : std::realloc(block, EffectiveSize(size));
    if (resized == nullptr) QVMemoryNoteExhaustion();
    return resized;
}

void QVMemoryLibraryFree(void* block) {
    std::free(block);
}

bool QVMemoryCountCarvedBlock(void) {
    if (!AllocationFails()) return true;
    QVMemoryNoteExhaustion();
    return false;
}

// The nothrow forms hand on to the ordinary ones, so every block still comes from (and goes
// back to) the allocator that delete uses.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (!AllocationFails()) {
        try {
            return ::operator new(size);
        } catch (...) {
        }
    }
    QVMemoryNoteExhaustion();
    return nullptr;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (!AllocationFails()) {
        try {
            return ::operator new[](size);
        } catch (...) {
        }
    }
    QVMemoryNoteExhaustion();
    return nullptr;
}
