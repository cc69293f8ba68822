// What the builder-language machine asks of the object model, which sits above it: one host
// object for each question, installed as the object model registers. Without a host the machine
// answers as if no object had a compiled script, a frame, a disabled flag or a font.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/system/system.h"

struct QVFont;
class QVHandlerList;
class QVObject;
struct QVWidgetFrame;

// What the engine module asks of an object a script object names.
class QVEngineModuleHost {
public:
    virtual ~QVEngineModuleHost() = default;
    // The object's script compiled (none when it has no handlers); false when it does not
    // compile.
    [[nodiscard]] virtual bool CompiledScript(QVObject* object, QVHandlerList*& r_handlers) = 0;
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

struct QVMachineHosts {
    QVEngineModuleHost* engine_module = nullptr;
    QVWidgetHost* widget = nullptr;
    QVExtensionHost* extension = nullptr;
};

extern QVMachineHosts gQVMachineHosts;
