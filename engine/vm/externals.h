// The externals a stack or the engine loads: they answer messages that reach them at the end of
// a stage of the message path.
#pragma once

#include <cstdint>

#include "foundation/system/system.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;
class QVParameter;

// Answers a message in place of a loaded external or extension (a host's or a test's own);
// the status of a handler, or 10.
typedef uint32_t (*QVMessageAnswerer)(QVObject* object, uint32_t kind, QVNameRef name,
                                      QVParameter* parameters);

// Loads an external in place of the builder-language machine (a host's or a test's own): the
// answerer of its handlers, or none when it does not load.
typedef QVMessageAnswerer (*QVExternalLoader)(QVStringRef name);

// A loaded external library, of either interface form. Lives in the process-wide list from its
// first load until engine close; `references` counts the registries that hold it.
class QVExternal {
public:
    // Called with (context, type, name, handler index); false stops the listing.
    typedef bool (*HandlerVisitor)(void* context, uint32_t type, const char* name, uint32_t index);

    virtual ~QVExternal();
    QVExternal(const QVExternal&) = delete;
    QVExternal& operator=(const QVExternal&) = delete;

    virtual const char* GetName() const = 0;
    // 1 command, 2 function.
    virtual uint32_t GetHandlerType(uint32_t index) const = 0;
    // False when the visitor stopped it.
    [[nodiscard]] virtual bool ListHandlers(HandlerVisitor visitor, void* context) const = 0;
    // The handler's status; 10 when its own type is not the message's.
    virtual uint32_t Handle(QVObject* object, uint32_t type, uint32_t index,
                            QVParameter* parameters) = 0;
    [[nodiscard]] virtual bool Prepare() = 0;
    [[nodiscard]] virtual bool Initialize() = 0;
    virtual void Finalize() = 0;

    // The external of the library the name gives, found again when it is loaded already, with
    // one reference more; none when it does not load, has no known entry point or fails to
    // prepare or initialise. A relative name is looked for in the folder (when given), then in
    // the program's own folder, never in the current folder.
    static QVExternal* Load(QVStringRef name, QVStringRef folder);
    // Drops a reference; finalised at none. Nothing for none.
    static void Release(QVExternal* external);
    // Enters an external made in its place (a test's own) into the process-wide list as Load
    // would, prepared and with a reference; none (the external deleted) when it fails.
    static QVExternal* Adopt(QVExternal* external);

    uint32_t GetReferences() const { return references_; }

protected:
    explicit QVExternal(QVSLibraryRef library) : library_(library) {}
    QVSLibraryRef GetLibrary() const { return library_; }

private:
    friend struct QVExternalsState;
    [[nodiscard]] static QVExternal* Take(QVExternal* external);

    QVExternal* next_ = nullptr;
    uint32_t references_ = 0;
    // Its preparation failed: it is never initialised, listed or called.
    bool failed_ = false;
    QVSLibraryRef library_;
};

// The process-wide list of loaded externals, newest first; it only grows until engine close.
struct QVExternalsState {
    QVExternal* loaded = nullptr;
    // The settings the slots read outside any handler call.
    QVExecContext* default_context = nullptr;

    QVExternal* Find(QVSLibraryRef library) const;
    void Push(QVExternal* external);
    // Destroys every external without finalising it.
    void DestroyAll();
};

extern QVExternalsState gQVExternals;

// The externals of one owner and their handlers by name.
class QVExternalRegistry {
public:
    QVExternalRegistry() = default;
    ~QVExternalRegistry();
    QVExternalRegistry(const QVExternalRegistry&) = delete;
    QVExternalRegistry& operator=(const QVExternalRegistry&) = delete;

    // Loads (or finds) the external of that name, relative names looked for in the folder
    // first, and adds it and its handlers; false when it cannot.
    [[nodiscard]] bool Load(QVStringRef name, QVStringRef folder = nullptr);
    // Takes over the reference to the external and adds its handlers; false (the reference
    // dropped) when it cannot.
    [[nodiscard]] bool Add(QVExternal* external);
    // No handler (externals without handlers do not count).
    [[nodiscard]] bool IsEmpty() const { return handler_count_ == 0 && answerer_count_ == 0; }
    // The status of the handler of that name, 10 when there is none or its type differs; then
    // the answerers in order.
    uint32_t Handle(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters);
    // The externals' names in load order, a line each.
    [[nodiscard]] bool ListExternals(QVStringRef& r_text) const;
    // The names of the handlers of the type in entry order, a line each.
    [[nodiscard]] bool ListHandlers(uint32_t type, QVStringRef& r_text) const;
    [[nodiscard]] bool HasHandler(QVNameRef name, uint32_t type) const;
    // The entry's position when found; the insertion position when not.
    [[nodiscard]] bool FindHandler(QVNameRef name, uint32_t& r_position) const;

    // The answerer becomes the registry's only stand-in answerer (none: it has none).
    void SetAnswerer(QVMessageAnswerer answerer);

private:
    struct Entry {
        QVNameRef name;
        uint16_t external;
        uint16_t handler;
    };
    static bool AddHandler(void* context, uint32_t type, const char* name, uint32_t index);
    [[nodiscard]] bool AddAnswerer(QVMessageAnswerer answerer);
    void RemoveEntriesOf(uint16_t external);

    QVExternal** externals_ = nullptr;
    uint32_t external_count_ = 0;
    Entry* handlers_ = nullptr;
    uint32_t handler_count_ = 0;
    uint32_t handler_capacity_ = 0;
    QVMessageAnswerer* answerers_ = nullptr;
    uint32_t answerer_count_ = 0;
};

extern "C" {

// Loads externals in place of the libraries while set (none by default): a registry's load asks
// it first.
extern QVExternalLoader gQVExternalLoader;

// Destroys every loaded external at engine close.
void QVExternalReleaseAll(void);

}  // extern "C"
