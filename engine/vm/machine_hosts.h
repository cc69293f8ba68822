// What the builder-language machine asks of the object model, which sits above it: one host
// object for each question, installed as the object model registers. Without a host the machine
// answers as if no object had a compiled script, a frame, a disabled flag or a font.
#pragma once

#include <cstdint>

#include "engine/platform/display.h"
#include "engine/vm/external_interface.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

struct QVFont;
class QVExecContext;
class QVHandlerList;
class QVObject;
class QVObjectHandle;
class QVParameter;
struct QVWidgetFrame;

// What the engine module asks of an object a script object names.
class QVEngineModuleHost {
public:
    virtual ~QVEngineModuleHost() = default;
    // The object's script compiled (none when it has no handlers); false when it does not
    // compile.
    [[nodiscard]] virtual bool CompiledScript(QVObject* object, QVHandlerList*& r_handlers) = 0;
    // The object's long name with a stack named by its name, never its file, and an unnamed
    // object by its id.
    [[nodiscard]] virtual bool CopyLongName(QVObject* object, QVStringRef& r_name) = 0;
};

// What the engine module asks of the engine's display and event queue, which the object model
// owns.
class QVEngineServiceHost {
public:
    virtual ~QVEngineServiceHost() = default;
    // The display's action for the callback and context, its use count raised when it is
    // already there; none without a display or memory.
    virtual QVRunloopAction* AddRunloopAction(QVRunloopCallback callback, void* context) = 0;
    // One use of it dropped; the last unlinks it.
    virtual void RemoveRunloopAction(QVRunloopAction* action) = 0;
    // One display wait of up to the seconds, ending after the first event and dispatching.
    virtual void Wait(double seconds) = 0;
    // Queues one engine event that calls back with true when the queue runs it, with false
    // when the queue drops it unrun; false when it cannot be queued.
    [[nodiscard]] virtual bool PostNotify(void (*callback)(bool ran)) = 0;
    // One of the dispatcher's main stacks, whose owner no script names.
    [[nodiscard]] virtual bool IsMainStack(QVObject* object) = 0;
    // The display's modifier keys now (shift 1, control 2, alt 4, caps lock 128).
    virtual uint32_t QueryModifiers() = 0;
    virtual void LockScreen() = 0;
    virtual void UnlockScreen() = 0;
    // Each child the object holds, once and without recursion (a stack's cards, own controls
    // and substacks; a card's controls); false when a visit answers false.
    [[nodiscard]] virtual bool VisitChildren(QVObject* object, uint32_t part_id,
                                             bool (*visit)(void* context, QVObject* child),
                                             void* context) = 0;
};

// What a root widget reads of its host control.
class QVWidgetHost {
public:
    virtual ~QVWidgetHost() = default;
    virtual QVWidgetFrame GetFrame(QVObject* control) = 0;
    [[nodiscard]] virtual bool IsDisabled(QVObject* control) = 0;
    // The control's font; false when it has none.
    [[nodiscard]] virtual bool GetFont(QVObject* control, QVFont*& r_font) = 0;
};

// What the builder extensions ask of the project when a module's foreign handlers name a
// library.
class QVExtensionHost {
public:
    virtual ~QVExtensionHost() = default;
    // The library mapping's entry of that name (a new reference); false when it has none.
    [[nodiscard]] virtual bool FetchLibraryMapping(QVStringRef name, QVStringRef& r_value) = 0;
    // The library at the path as the engine loads one; none when it does not load.
    virtual QVSLibraryRef LoadLibrary(QVStringRef path) = 0;
};

// What externals ask of the object model through the interface table. Handles are new
// references the caller releases; codes are the table's.
class QVExternalHost {
public:
    virtual ~QVExternalHost() = default;
    // None when there is no target, default stack or card (or it is gone).
    virtual QVObjectHandle* CopyTarget() = 0;
    virtual QVObjectHandle* CopyDefaultStack() = 0;
    virtual QVObjectHandle* CopyDefaultCard() = 0;
    // The object one chunk expression designates, read in a copy of the context.
    virtual uint32_t ResolveObject(QVExecContext& context, QVStringRef chunk,
                                   QVObjectHandle*& r_handle) = 0;
    // Delivers the message as a script would send it; the status, and whether every running
    // handler is being left.
    virtual uint32_t Dispatch(QVObject* object, bool function, QVNameRef message,
                              QVParameter* parameters, bool& r_exiting) = 0;
    // A property of the object, the key (none or empty: no key) naming an element.
    virtual uint32_t GetProperty(QVExecContext& context, QVObject* object, QVStringRef name,
                                 QVStringRef key, QVValueRef& r_value) = 0;
    virtual uint32_t SetProperty(QVExecContext& context, QVObject* object, QVStringRef name,
                                 QVStringRef key, QVValueRef value) = 0;
    // A control redrawn, only in the rectangle (relative to its top-left) when one is given.
    virtual void Redraw(QVObject* object, const QVExternalRectangle* rectangle) = 0;
    // One wait of the engine, up to 60 seconds; the safe-point queue runs inside it when asked.
    // Unless any event ends it, only a break (BreakWait, from any thread) or quitting does.
    virtual void Wait(bool dispatch_pending, bool any_event) = 0;
    // Ends the running wait, or the next one when none runs. Safe from any thread.
    virtual void BreakWait() = 0;
    // The text run as a script in the default stack's current card: 0 when it completed, 1 on
    // an execution error, 2 otherwise.
    virtual uint32_t DoScriptInCurrentCard(QVStringRef script) = 0;
    // Redraws the image of the default stack's current card that the text names (by name or
    // number, or by id; with by_id, a text not starting with a digit is an image chunk), in the
    // layer (0 either, 45 background, 46 card); false when there is none.
    [[nodiscard]] virtual bool RedrawImage(QVStringRef text, bool by_id, uint32_t layer) = 0;
    // The text of the field of the default stack's current card that the text names (by name
    // or number, or by id), in the layer; false when there is none.
    [[nodiscard]] virtual bool GetFieldText(QVStringRef which, bool by_id, uint32_t layer,
                                            QVStringRef& r_text) = 0;
    [[nodiscard]] virtual bool SetFieldText(QVStringRef which, bool by_id, uint32_t layer,
                                            QVStringRef text) = 0;
    // A run-loop action of the display, shared and counted for the same function and data;
    // none without a display or memory.
    virtual void* AddRunloopAction(void (*callback)(void*), void* data) = 0;
    // Drops one count of it.
    virtual void RemoveRunloopAction(void* action) = 0;
    // The default stack gets "idle" messages, the function called before each; false without
    // a default stack.
    [[nodiscard]] virtual bool SetIdleFunction(void (*function)()) = 0;
    // The rectangle {x, y, width, height} from the coordinates of the stack whose window has
    // the native handle to the screen's, or back; false when no stack has that window.
    [[nodiscard]] virtual bool MapStackRectangle(void* window, bool to_screen,
                                                 int32_t* rectangle) = 0;
};

struct QVMachineHosts {
    QVEngineModuleHost* engine_module = nullptr;
    QVEngineServiceHost* engine_services = nullptr;
    QVWidgetHost* widget = nullptr;
    QVExtensionHost* extension = nullptr;
    QVExternalHost* external = nullptr;
};

extern QVMachineHosts gQVMachineHosts;
