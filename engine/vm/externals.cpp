// Externals answering messages.
#include "engine/vm/externals.h"

#include <cstring>
#include <new>

#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/vm/external_forms.h"
#include "engine/vm/external_variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {
QVExternalLoader gQVExternalLoader = nullptr;
}

QVExternalsState gQVExternals;

namespace {

#if defined(_WIN32)
constexpr const char* kLibraryExtension = "dll";
#else
constexpr const char* kLibraryExtension = "so";
#endif

// "/…", "//server", "C:…" and "~…" name their place themselves.
bool IsAbsolute(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    if (length == 0) return false;
    char16_t first = QVStringGetCharAtIndex(path, 0);
    if (first == u'/' || first == u'~') return true;
    // The length test guards the read of unit 1. Only the second unit is checked for a colon, so
    // "C:x" is absolute while "C" and "ab:c" are relative.
    return length >= 2 && QVStringGetCharAtIndex(path, 1) == u':';
}

// Scans back from the end and stops at the first slash, so dots in folder names do not count:
// "/opt/v1.2/db" gives false, "/opt/db.1" gives true. The index is one past the unit read, which
// lets an empty path fall straight through.
bool LeafHasDot(QVStringRef path) {
    for (uint32_t i = QVStringGetLength(path); i > 0; --i) {
        char16_t unit = QVStringGetCharAtIndex(path, i - 1);
        if (unit == u'/') return false;
        if (unit == u'.') return true;
    }
    return false;
}

// The library at the path, the system's extension added to a leaf without "."; none when it
// does not load (no error left pending).
QVSLibraryRef LoadAt(QVStringRef path) {
    // Noted before any work, so that the reset at the end drops only an error raised here and
    // never one the caller already had.
    bool pending = QVErrorIsPending();
    QVAutoStringRef resolved, named;
    QVSLibraryRef library = nullptr;
    // Each step runs only when the one before it succeeded; if resolving or naming fails, the
    // library keeps its initial nullptr. Outside Windows "/x/db" is tried as "/x/db.so", while
    // "/x/db.1" is tried unchanged.
    if (QVPathResolve(path, resolved.Out()) &&
        (LeafHasDot(resolved)
             ? QVStringCopy(resolved, named.Out())
             : QVStringFormat(named.Out(), "%@.%s", resolved.Get(), kLibraryExtension)) &&
        !QVSLibraryCreateWithPath(named, library))
        library = nullptr;
    if (library == nullptr && !pending) QVErrorReset();
    return library;
}

// An empty folder gives none, because joining it would turn "db" into "/db", an absolute path at
// the root.
QVSLibraryRef LoadInFolder(QVStringRef folder, QVStringRef name) {
    QVAutoStringRef path;
    if (folder == nullptr || QVStringGetLength(folder) == 0 ||
        !QVStringFormat(path.Out(), "%@/%@", folder, name))
        return nullptr;
    return LoadAt(path);
}

// An absolute name as it is; a relative one (a leading "./" dropped) in the folder, then in the
// program's folder. Whatever lies in the current folder is never loaded as code.
QVSLibraryRef LoadLibrary(QVStringRef name, QVStringRef folder) {
    // Without the system layer (a host that never started it) no library loads.
    if (kQVSLibraryTypeInfo == nullptr) return nullptr;
    if (IsAbsolute(name)) return LoadAt(name);
    // Starts as the whole name and is replaced only when "./" is stripped: "./db" has length 4, so
    // the range {2, 2} leaves "db".
    QVAutoStringRef relative = QVAutoStringRef::Retained(name);
    uint32_t length = QVStringGetLength(name);
    if (length >= 2 && QVStringGetCharAtIndex(name, 0) == u'.' &&
        QVStringGetCharAtIndex(name, 1) == u'/' &&
        !QVStringCopySubstring(name, QVRange{2, length - 2}, relative.Out()))
        return nullptr;
    // A bare "./" strips to nothing, and joining that would name the folder itself.
    if (QVStringGetLength(relative) == 0) return nullptr;
    if (QVSLibraryRef library = LoadInFolder(folder, relative)) return library;
    QVAutoStringRef program;
    bool pending = QVErrorIsPending();
    if (!QVSystemResolveAndQuery(QVSTR("engine"), program.Out())) {
        if (!pending) QVErrorReset();
        return nullptr;
    }
    return LoadInFolder(program, relative);
}

}  // namespace

// Stops a null name here, since the helper reads its characters unchecked. The library comes back
// as a reference the caller has to release.
QVSLibraryRef QVExternalLoadLibrary(QVStringRef name, QVStringRef folder) {
    return name != nullptr ? LoadLibrary(name, folder) : nullptr;
}

// Drops the library reference given to the constructor. Base destructors run last, so a derived
// destructor can still use the library.
QVExternal::~QVExternal() {
    QVValueRelease(library_);
}

// Compares by value, not by address, so a second load of a library can match the entry made by the
// first. Externals without a library are skipped.
QVExternal* QVExternalsState::Find(QVSLibraryRef library) const {
    for (QVExternal* external = loaded; external != nullptr; external = external->next_)
        if (external->library_ != nullptr && QVValueIsEqualTo(external->library_, library))
            return external;
    return nullptr;
}

// Does not look for duplicates; Load calls Find first. From here on the list owns the external,
// and only DestroyAll deletes it.
void QVExternalsState::Push(QVExternal* external) {
    external->next_ = loaded;
    loaded = external;
}

void QVExternalsState::DestroyAll() {
    while (loaded != nullptr) {
        QVExternal* external = loaded;
        // The head moves on before the delete, because the link lives inside the external being
        // destroyed.
        loaded = external->next_;
        delete external;
    }
}

// Initialize runs whenever the count leaves 0 and Finalize whenever it returns there, so one
// external can go through several such rounds. A failed Initialize leaves the count at 0 and a
// later load tries again, whereas failed_ is permanent.
QVExternal* QVExternal::Take(QVExternal* external) {
    if (external->failed_) return nullptr;
    if (external->references_ == 0 && !external->Initialize()) return nullptr;
    external->references_ += 1;
    return external;
}

QVExternal* QVExternal::Load(QVStringRef name, QVStringRef folder) {
    if (name == nullptr) return nullptr;
    QVSLibraryRef library = LoadLibrary(name, folder);
    if (library == nullptr) return nullptr;
    if (QVExternal* known = gQVExternals.Find(library)) {
        // The known external holds its own library reference, so the fresh one is surplus.
        QVValueRelease(library);
        return Take(known);
    }
    // The new form wins when a library has both entry points.
    QVExternal* external = nullptr;
    if (QVSLibraryLookupSymbol(library, QVSTR("QVExternalDescribe")) != nullptr)
        external = QVExternalV1Create(library);
    else if (QVSLibraryLookupSymbol(library, QVSTR("getXtable")) != nullptr)
        external = QVExternalV0Create(library);
    // On success the external owns the library reference; on failure it is still held here and
    // must be released.
    if (external == nullptr) {
        QVValueRelease(library);
        return nullptr;
    }
    gQVExternals.Push(external);
    // One that fails to prepare stays known as failed, so that no later load uses it unprepared.
    if (!external->Prepare()) {
        external->failed_ = true;
        return nullptr;
    }
    return Take(external);
}

QVExternal* QVExternal::Adopt(QVExternal* external) {
    if (external == nullptr) return nullptr;
    gQVExternals.Push(external);
    if (!external->Prepare()) {
        external->failed_ = true;
        return nullptr;
    }
    return Take(external);
}

// The external stays listed with its library after the last release, so a later Load finds it and
// initialises it again. The zero check keeps the unsigned count from wrapping.
void QVExternal::Release(QVExternal* external) {
    if (external == nullptr || external->references_ == 0) return;
    external->references_ -= 1;
    if (external->references_ == 0) external->Finalize();
}

QVExternalRegistry::~QVExternalRegistry() {
    for (uint32_t i = 0; i < external_count_; ++i)
        QVExternal::Release(externals_[i]);
    for (uint32_t i = 0; i < handler_count_; ++i)
        QVValueRelease(handlers_[i].name);
    delete[] externals_;
    delete[] handlers_;
    delete[] answerers_;
}

// Binary search over the half-open range from low to high. With keys 10, 20, 40 and key 30, low
// becomes 2, then high becomes 2, and position 2 is where 30 belongs.
bool QVExternalRegistry::FindHandler(QVNameRef name, uint32_t& r_position) const {
    // Keys are interned names: their addresses order them, and no text is compared.
    uintptr_t key = reinterpret_cast<uintptr_t>(QVNameGetCaselessSearchKey(name));
    uint32_t low = 0, high = handler_count_;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        uintptr_t other =
            reinterpret_cast<uintptr_t>(QVNameGetCaselessSearchKey(handlers_[middle].name));
        if (key < other) {
            high = middle;
        } else if (key > other) {
            low = middle + 1;
        } else {
            r_position = middle;
            return true;
        }
    }
    r_position = low;
    return false;
}

struct QVExternalRegistryAdding {
    QVExternalRegistry* registry;
    // The index the external will have in externals_; it is not stored there yet while its
    // handlers are listed.
    uint16_t external;
};

bool QVExternalRegistry::AddHandler(void* context, uint32_t, const char* name, uint32_t index) {
    auto adding = static_cast<QVExternalRegistryAdding*>(context);
    QVExternalRegistry* self = adding->registry;
    QVNameRef interned = nullptr;
    // The index is kept in 16 bits, so a larger one stops the listing instead of being cut to
    // another handler's number.
    if (name == nullptr || index > UINT16_MAX ||
        !QVNameCreateWithNativeChars(name, std::strlen(name), interned))
        return false;
    uint32_t position = 0;
    // The first loaded handler of a name answers for it.
    if (self->FindHandler(interned, position)) {
        QVValueRelease(interned);
        return true;
    }
    if (self->handler_count_ == self->handler_capacity_) {
        uint32_t capacity = self->handler_capacity_ == 0 ? 8 : self->handler_capacity_ * 2;
        auto grown = new (std::nothrow) Entry[capacity];
        if (grown == nullptr) {
            QVValueRelease(interned);
            return false;
        }
        for (uint32_t i = 0; i < self->handler_count_; ++i)
            grown[i] = self->handlers_[i];
        delete[] self->handlers_;
        self->handlers_ = grown;
        self->handler_capacity_ = capacity;
    }
    // Moves from the end down, so no entry is overwritten before it is copied. Inserting at 1
    // among three entries moves 2 to 3, then 1 to 2.
    for (uint32_t i = self->handler_count_; i > position; --i)
        self->handlers_[i] = self->handlers_[i - 1];
    // The entry takes over the name reference; RemoveEntriesOf or the destructor releases it.
    self->handlers_[position] = Entry{interned, adding->external, uint16_t(index)};
    self->handler_count_ += 1;
    return true;
}

// Compacts in place and keeps the order of the remaining entries, which FindHandler's search
// depends on.
void QVExternalRegistry::RemoveEntriesOf(uint16_t external) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < handler_count_; ++i) {
        if (handlers_[i].external == external)
            QVValueRelease(handlers_[i].name);
        else
            handlers_[kept++] = handlers_[i];
    }
    handler_count_ = kept;
}

bool QVExternalRegistry::Add(QVExternal* external) {
    if (external == nullptr) return false;
    // External indexes are stored in 16 bits, which bounds the count.
    if (external_count_ >= UINT16_MAX) {
        QVExternal::Release(external);
        return false;
    }
    QVExternalRegistryAdding adding{this, uint16_t(external_count_)};
    // Running out of memory stops the listing; the handlers entered so far stay.
    (void)external->ListHandlers(AddHandler, &adding);
    auto grown = new (std::nothrow) QVExternal*[external_count_ + 1];
    if (grown == nullptr) {
        // The entries already carry an index that externals_ will not contain, so they must go
        // before the failure is reported.
        RemoveEntriesOf(adding.external);
        QVExternal::Release(external);
        return false;
    }
    for (uint32_t i = 0; i < external_count_; ++i)
        grown[i] = externals_[i];
    grown[external_count_] = external;
    delete[] externals_;
    externals_ = grown;
    external_count_ += 1;
    return true;
}

bool QVExternalRegistry::AddAnswerer(QVMessageAnswerer answerer) {
    auto grown = new (std::nothrow) QVMessageAnswerer[answerer_count_ + 1];
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < answerer_count_; ++i)
        grown[i] = answerers_[i];
    grown[answerer_count_] = answerer;
    delete[] answerers_;
    answerers_ = grown;
    answerer_count_ += 1;
    return true;
}

bool QVExternalRegistry::Load(QVStringRef name, QVStringRef folder) {
    if (name == nullptr) return false;
    if (gQVExternalLoader != nullptr) {
        // When the loader gives no answerer, the name is still tried as a library.
        if (QVMessageAnswerer answerer = gQVExternalLoader(name)) return AddAnswerer(answerer);
    }
    return Add(QVExternal::Load(name, folder));
}

void QVExternalRegistry::SetAnswerer(QVMessageAnswerer answerer) {
    delete[] answerers_;
    answerers_ = nullptr;
    answerer_count_ = 0;
    if (answerer != nullptr) (void)AddAnswerer(answerer);  // without memory, none answers
}

// A handler that returns the not-handled status lets the message go on to the answerers. Any other
// status, errors included, ends the search.
uint32_t QVExternalRegistry::Handle(QVObject* object, uint32_t kind, QVNameRef name,
                                    QVParameter* parameters) {
    uint32_t position = 0;
    if (handler_count_ != 0 && FindHandler(name, position)) {
        const Entry& entry = handlers_[position];
        uint32_t status =
            externals_[entry.external]->Handle(object, kind, entry.handler, parameters);
        if (status != kQVExecStatusNotHandled) return status;
    }
    for (uint32_t i = 0; i < answerer_count_; ++i) {
        uint32_t status = answerers_[i](object, kind, name, parameters);
        if (status != kQVExecStatusNotHandled) return status;
    }
    return kQVExecStatusNotHandled;
}

bool QVExternalRegistry::HasHandler(QVNameRef name, uint32_t type) const {
    uint32_t position = 0;
    if (!FindHandler(name, position)) return false;
    // Only the entry that won the name is asked, so a function is not found when a command of the
    // same name was entered first.
    const Entry& entry = handlers_[position];
    return externals_[entry.external]->GetHandlerType(entry.handler) == type;
}

bool QVExternalRegistry::ListExternals(QVStringRef& r_text) const {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    for (uint32_t i = 0; i < external_count_; ++i) {
        const char* name = externals_[i]->GetName();
        // The separator depends on the index, not on the name, so a null name still takes up a
        // line and line positions match load positions.
        if ((i != 0 && !QVStringAppendNativeChars(text, "\n", 1)) ||
            (name != nullptr && !QVStringAppendNativeChars(text, name, std::strlen(name))))
            return false;
    }
    return text.HandTo(QVStringCopyAndRelease, r_text);
}

// Entries are sorted by key address, so the lines are neither alphabetical nor in load order.
// Entries of other types are skipped, hence a flag rather than the index decides the separator.
bool QVExternalRegistry::ListHandlers(uint32_t type, QVStringRef& r_text) const {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    bool first = true;
    for (uint32_t i = 0; i < handler_count_; ++i) {
        const Entry& entry = handlers_[i];
        if (externals_[entry.external]->GetHandlerType(entry.handler) != type) continue;
        if ((!first && !QVStringAppendNativeChars(text, "\n", 1)) ||
            !QVStringAppend(text, QVNameGetString(entry.name)))
            return false;
        first = false;
    }
    return text.HandTo(QVStringCopyAndRelease, r_text);
}

extern "C" {

void QVExternalReleaseAll(void) {
    gQVExternals.DestroyAll();
    QVExternalVariable::DestroyResultVariable();
    delete gQVExternals.default_context;
    // Cleared so that a second call has no stale context to delete.
    gQVExternals.default_context = nullptr;
}

}  // extern "C"
