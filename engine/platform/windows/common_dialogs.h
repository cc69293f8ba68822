// The system's own dialogs on Windows: files to open or save, folders and the colour chooser.
// Paths come back in engine form ("/"), several joined by line feeds; a cancel or a dialog error
// leaves the paths empty and gives "Cancel". The prompt is only for the engine's own dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/geometry.h"
#include "foundation/string.h"

extern "C" {

// The version code the dialogs choose by (the item-based ones from 0x60000); tests set another.
extern uint32_t (*gQVDialogSystemVersion)(void);

// False only when the initial path could not be prepared (the dialog is then not shown) or
// memory ran out. r_second is "Cancel" on cancel, else empty or, with the types option, the
// chosen type's description.
[[nodiscard]] bool QVShowFileDialog(QVStringRef prompt, QVStringRef title,
                                    const std::u16string& filter, QVStringRef initial,
                                    uint32_t options, QVStringRef& r_paths, QVStringRef& r_second);
[[nodiscard]] bool QVDialogAnswerFile(QVStringRef prompt, QVStringRef title, QVStringRef filter,
                                      QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                                      QVStringRef& r_cancel);
[[nodiscard]] bool QVDialogAskFile(QVStringRef prompt, QVStringRef title, QVStringRef filter,
                                   QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                                   QVStringRef& r_cancel);
[[nodiscard]] bool QVDialogAnswerFileWithTypes(QVStringRef prompt, QVStringRef title,
                                               const QVStringRef* types, uint32_t type_count,
                                               QVStringRef initial, uint32_t options,
                                               QVStringRef& r_paths, QVStringRef& r_type);
[[nodiscard]] bool QVDialogAskFileWithTypes(QVStringRef prompt, QVStringRef title,
                                            const QVStringRef* types, uint32_t type_count,
                                            QVStringRef initial, uint32_t options,
                                            QVStringRef& r_paths, QVStringRef& r_type);
[[nodiscard]] bool QVDialogAnswerFolder(QVStringRef prompt, QVStringRef title, QVStringRef initial,
                                        uint32_t options, QVStringRef& r_path,
                                        QVStringRef& r_cancel);
// Always true; r_chosen tells whether the user confirmed. 16-bit components in and out.
[[nodiscard]] bool QVDialogAnswerColor(const QVColor& initial, bool& r_chosen, QVColor& r_color);

}  // extern "C"
