// The font queries of scripts (fontNames, fontLanguage, fontSizes, fontStyles), loading and
// unloading font files, and the font files in use.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;
struct QVObjectRef;

extern "C" {

// The seven pseudo-names, then the system's families, one a line; empty without a user
// interface. The kind is evaluated by the caller and not used.
[[nodiscard]] bool QVFontsEvalFontNames(QVExecContext& context, QVStringRef kind,
                                        QVStringRef& r_names);
// The language name of the font's character set; the name is taken up to its first comma.
[[nodiscard]] bool QVFontsEvalFontLanguage(QVExecContext& context, QVStringRef font,
                                           QVNameRef& r_language);
[[nodiscard]] bool QVFontsEvalFontSizes(QVExecContext& context, QVStringRef font,
                                        QVStringRef& r_sizes);
[[nodiscard]] bool QVFontsEvalFontStyles(QVExecContext& context, QVStringRef font, uint32_t size,
                                         QVStringRef& r_styles);

// The text measured in the object's effective font under its stack's transform: no mode or
// "width" gives the width ("%d", rounded down), "size" "width,height" (ascent + descent),
// "bounds" "0,-ascent,width,descent"; any other mode fails, with nothing raised. The unicode
// form takes the text's bytes as UTF-16 in host order.
[[nodiscard]] bool QVFontsEvalMeasureText(QVExecContext& context, QVStringRef text,
                                          const QVObjectRef* object, QVStringRef mode,
                                          QVStringRef& r_measure);
[[nodiscard]] bool QVFontsEvalMeasureUnicodeText(QVExecContext& context, QVStringRef text,
                                                 const QVObjectRef* object, QVStringRef mode,
                                                 QVStringRef& r_measure);

// "start using font file" and "stop using font file": the result is cleared, or says what
// failed; forbidden disk access raises 679.
void QVFontsExecStartUsingFont(QVExecContext& context, QVStringRef path, bool globally);
void QVFontsExecStopUsingFont(QVExecContext& context, QVStringRef path);
// The "fontFilesInUse" property: the loaded font files, one a line.
[[nodiscard]] bool QVFontsListFontFilesInUse(QVExecContext& context, QVStringRef& r_files);

}  // extern "C"
