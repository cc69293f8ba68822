// The externals a stack or the engine loads: they answer messages that reach them at the end of
// a stage of the message path. None can be loaded yet.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVObject;
class QVParameter;

// Answers a message in place of a loaded external or extension (a host's or a test's own);
// the status of a handler, or 10.
typedef uint32_t (*QVMessageAnswerer)(QVObject* object, uint32_t kind, QVNameRef name,
                                      QVParameter* parameters);

// Loads an external in place of the builder-language machine (a host's or a test's own): the
// answerer of its handlers, or none when it does not load.
typedef QVMessageAnswerer (*QVExternalLoader)(QVStringRef name);

class QVExternalRegistry {
public:
    QVExternalRegistry() = default;
    ~QVExternalRegistry();
    QVExternalRegistry(const QVExternalRegistry&) = delete;
    QVExternalRegistry& operator=(const QVExternalRegistry&) = delete;

    // Loads the external library of that name and adds its handlers; false when it cannot.
    [[nodiscard]] bool Load(QVStringRef name);
    [[nodiscard]] bool IsEmpty() const { return count_ == 0; }
    // Offers the message to the loaded externals in load order: the first status other than
    // 10, else 10.
    uint32_t Handle(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters);

    // The answerer becomes the registry's only external (none: it has none).
    void SetAnswerer(QVMessageAnswerer answerer);

private:
    [[nodiscard]] bool Add(QVMessageAnswerer answerer);

    QVMessageAnswerer* answerers_ = nullptr;
    uint32_t count_ = 0;
};

extern "C" {

// Loads externals while set (none by default).
extern QVExternalLoader gQVExternalLoader;

}  // extern "C"
