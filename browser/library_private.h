// What the browser library offers the engines behind its factories, and its tests: the host's
// wait hooks, the run-loop actions, the allocator hooks and the factory table.
#pragma once

#include <cstddef>

#include "browser/browser.h"

// A row of the factory table: the id, the factory once made (the table holds one reference)
// and the function that makes it. The table ends with a row whose id is null.
struct QVBrowserFactoryRow {
    const char* id;
    QVBrowserFactory* instance;
    bool (*create)(QVBrowserFactory*& r_factory);
};

// The host's wait function, true when none is set; the host's break-wait function, when set.
// The break-wait function may be called from any thread.
[[nodiscard]] bool QVBrowserWait(void);
void QVBrowserBreakWait(void);
bool QVBrowserLibraryHasWaitFunction(void);

[[nodiscard]] bool QVBrowserLibraryAddRunloopAction(QVBrowserRunloopCallback callback,
                                                    void* context);
void QVBrowserLibraryRemoveRunloopAction(QVBrowserRunloopCallback callback, void* context);

// Through the allocator hooks.
[[nodiscard]] bool QVBrowserLibraryAllocate(size_t size, void*& r_block);
void QVBrowserLibraryDeallocate(void* block);
[[nodiscard]] bool QVBrowserLibraryReallocate(void* block, size_t new_size, void*& r_block);

// The table QVBrowserFactoryGet searches: the engines' table at initialisation; a test may put
// its own in place (null for none). The rows stay the caller's.
void QVBrowserLibrarySetFactoryTable(QVBrowserFactoryRow* rows);
QVBrowserFactoryRow* QVBrowserLibraryGetFactoryTable(void);

// The engines' table of this build (browser/cef/): each engine that can exist here.
QVBrowserFactoryRow* QVCefFactoryTable(void);

// A copy through QVMemoryAllocate; false for null or when memory fails.
[[nodiscard]] bool QVBrowserCStringClone(const char* text, char*& r_copy);
// ASCII letters folded.
bool QVBrowserCStringEqualCaseless(const char* left, const char* right);
