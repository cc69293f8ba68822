// The objects a message sent to an object could reach, in the order it would reach them, and
// the introspection properties that development tools read through them.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/array.h"
#include "foundation/string.h"

class QVExecContext;
class QVMessagePathEntry;
class QVObject;

// An ordered set of objects, each once.
class QVMessagePathSet {
public:
    QVMessagePathSet() = default;
    ~QVMessagePathSet();
    QVMessagePathSet(const QVMessagePathSet&) = delete;
    QVMessagePathSet& operator=(const QVMessagePathSet&) = delete;

    // Compiles the object's script when it is not and appends it; true when it is there
    // already, false only when memory runs out.
    [[nodiscard]] bool Add(QVObject* object);
    // Add, then each resolved behaviour of the chain that is not blocked.
    [[nodiscard]] bool AddWithBehaviors(QVObject* object);
    // Each entry of the list not marked removed, with its behaviour chain.
    [[nodiscard]] bool AddFrontScripts(QVMessagePathEntry* list);

    uint32_t GetCount() const { return count_; }
    QVObject* Get(uint32_t index) const { return objects_[index]; }

private:
    QVObject** objects_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

// The front scripts, the object and its owners, the back scripts and the library stacks (but
// the object), each with its behaviour chain; false, with no set, when memory runs out.
[[nodiscard]] bool QVMessagePathSetCollect(QVObject* object,
                                           std::unique_ptr<QVMessagePathSet>& r_set);

extern "C" {

// The four read-only properties of every object: "zrqavailablehandlers" and
// "zrqscriptdescription" plain and effective, "zrqavailablevariables" (with a key, the handler
// "letter,name"), "zrqbehavioruses".
void QVObjectGetAvailableHandlers(QVExecContext& context, QVObject* object, bool effective,
                                  QVStringRef& r_lines);
void QVObjectGetAvailableVariables(QVExecContext& context, QVObject* object, QVNameRef key,
                                   QVStringRef& r_value);
void QVObjectGetScriptDescription(QVExecContext& context, QVObject* object, bool effective,
                                  QVValueRef& r_value);
void QVObjectGetBehaviorUses(QVExecContext& context, QVObject* object, QVArrayRef& r_uses);

}  // extern "C"
