// Execution errors of property access that the object model and the execution library both
// raise: one place for each number.
#pragma once

#include <cstdint>

enum : uint32_t {
    // Conversions of the property fetch and store.
    kQVExecErrorPropertyRange = 453,
    kQVExecErrorPropertyList = 849,
    kQVExecErrorPropertyPoint = 853,
    kQVExecErrorPropertyQuad = 854,
    kQVExecErrorPropertyEnum = 855,

    // No table row serves the read or the set.
    kQVExecErrorObjectPropertyGet = 348,
    kQVExecErrorObjectPropertySet = 361,

    // Values of the object's property types.
    kQVExecErrorTextStyleWord = 346,
    kQVExecErrorLayerValue = 349,
    kQVExecErrorTriStateValue = 352,
    kQVExecErrorMarginsValue = 351,

    // Rules of the base object's properties.
    kQVExecErrorLayerNoCard = 88,
    kQVExecErrorLayerNotSet = 345,
    kQVExecErrorIdInUse = 257,
    kQVExecErrorScriptWhileRunning = 360,
    kQVExecErrorScriptLocked = 564,
    kQVExecErrorBehaviorNoObject = 673,
    kQVExecErrorBehaviorCycle = 678,
    kQVExecErrorIdEditingBackground = 710,
    kQVExecErrorBehaviorRunning = 898,

    // A stack-file version no writer has.
    kQVExecErrorStackFileVersion = 632,
};
