// What the system's file, folder and colour dialogs are handed, made the same on every system:
// the filter strings from a script's filter or type list, the start folder and proposed name
// from an initial path, the chosen type's description, and the custom colours the colour
// chooser keeps for the process.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/geometry.h"
#include "foundation/string.h"

// Dialog options.
enum : uint32_t {
    kQVDialogOptionSheet = 1,
    kQVDialogOptionMultiple = 2,
    kQVDialogOptionTypes = 4,
    kQVDialogOptionSave = 8,
    kQVDialogOptionFolder = 16,
};

// Pairs of description and ";"-separated patterns, each text ended by a zero (the string's own
// terminator ends the whole).
[[nodiscard]] bool QVDialogFilterFromText(QVStringRef filter, std::u16string& r_filter);
// Each type is "description|ext,ext"; empty types are skipped, a type without extensions gets
// "*.*".
[[nodiscard]] bool QVDialogFilterFromTypes(const QVStringRef* types, uint32_t count,
                                           std::u16string& r_filter);
// The description of the chosen type (counted from 1): the text after index x 2 - 2 texts.
std::u16string QVDialogFilterDescription(const std::u16string& filter, uint32_t index);

struct QVDialogStart {
    // Engine paths; empty when the dialog chooses.
    std::u16string folder;
    std::u16string file_name;
};
// The start of a dialog from its initial path: an existing folder starts there; otherwise the
// last part is the proposed name (when saving) and the part before it the folder when it exists.
// A path that is given but names no existing folder starts in the current folder.
[[nodiscard]] bool QVDialogStartFromPath(QVStringRef path, bool saving, QVDialogStart& r_start);

extern "C" {

// The 16 custom colours with their 8-bit components in the 16-bit fields.
void QVDialogGetCustomColors(QVColor r_colors[16]);
// Keeps the high byte of each component.
void QVDialogSetCustomColors(const QVColor colors[16]);

}  // extern "C"
