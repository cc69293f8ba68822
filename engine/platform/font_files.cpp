/*
 * Keeps a linked list of loaded font files in step with what the display has made available.
 * Loading and unloading change the list only after the display agrees, and then tell the engine's
 * client through Refresh. Entries are found by path without regard to case. The two functions that
 * empty the whole list send no notice, and just one of them goes through the display.
 */
#include "engine/platform/font_files.h"

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/string.h"

namespace {

// Gives the link that points at the entry and not the entry itself, so unloading can cut out the
// first or a later entry alike by writing through it.
QVLoadedFontFile** Find(QVStringRef path) {
    for (QVLoadedFontFile** link = &gQVLoadedFontList; *link != nullptr; link = &(*link)->next)
        if (QVStringIsEqualTo((*link)->path, path, kQVStringCompareCaseless)) return link;
    return nullptr;
}

void Refresh() {
    gQVPlatformClients.engine->FontFilesChanged();
}

void Free(QVLoadedFontFile* entry) {
    QVValueRelease(entry->path);
    QVMemoryDelete(entry);
}

}  // namespace

extern "C" {

QVLoadedFontFile* gQVLoadedFontList = nullptr;

bool QVFontLoadFile(QVDisplay& display, QVStringRef path, bool globally) {
    if (path == nullptr) return false;
    if (QVLoadedFontFile** found = Find(path)) {
        if ((*found)->globally == globally) return true;
        // Changing the flag tells the client twice, once for this unload and once after the new
        // load.
        if (!QVFontUnloadFile(display, path, false)) return false;
    }
    // The memory is taken before the display is asked, so running out of it cannot leave a font
    // loaded with no entry to unload it by.
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVLoadedFontFile), block)) return false;
    if (!display.LoadFont(path, globally)) {
        QVMemoryDelete(block);
        return false;
    }
    auto* entry = static_cast<QVLoadedFontFile*>(block);
    entry->path = static_cast<QVStringRef>(QVValueRetain(path));
    entry->globally = globally;
    entry->next = gQVLoadedFontList;
    gQVLoadedFontList = entry;
    Refresh();
    return true;
}

bool QVFontUnloadFile(QVDisplay& display, QVStringRef path, bool no_refresh) {
    QVLoadedFontFile** found = path != nullptr ? Find(path) : nullptr;
    if (found == nullptr) return true;
    QVLoadedFontFile* entry = *found;
    // The entry's own path and flag are passed on, as the caller's spelling may differ in case.
    if (!display.UnloadFont(entry->path, entry->globally)) return false;
    *found = entry->next;
    Free(entry);
    if (!no_refresh) Refresh();
    return true;
}

bool QVFontListLoadedFiles(QVStringRef& r_paths) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    QVScopeExit release([&] { QVValueRelease(list); });
    for (QVLoadedFontFile* entry = gQVLoadedFontList; entry != nullptr; entry = entry->next)
        if (!QVListAppend(list, entry->path)) return false;
    return QVListCopyAsString(list, r_paths);
}

void QVFontUnloadAllFiles(QVDisplay& display) {
    while (QVLoadedFontFile* entry = gQVLoadedFontList) {
        // Unloading all runs at close: a font the system keeps is freed with the process.
        (void)display.UnloadFont(entry->path, entry->globally);
        // The head moves on before the entry is freed, because next is read from that entry.
        gQVLoadedFontList = entry->next;
        Free(entry);
    }
}

void QVFontFilesReset(void) {
    while (QVLoadedFontFile* entry = gQVLoadedFontList) {
        gQVLoadedFontList = entry->next;
        Free(entry);
    }
}

}  // extern "C"
