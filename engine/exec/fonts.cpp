#include "engine/exec/fonts.h"

#include "engine/platform/fonts.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

bool Failed(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

bool Empty(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

}  // namespace

extern "C" {

bool QVFontsEvalFontNames(QVExecContext& context, QVStringRef, QVStringRef& r_names) {
    if (gQVNoUserInterface) return Empty(r_names);
    QVAutoStringRef families;
    if (!QVFontListGetFontNames(families.Out())) return Failed(context);
    const char* pseudo = "(Default)\n(Styled Text)\n(Menu)\n(Text)\n(Message)\n(Tooltip)\n(System)";
    bool made = QVStringIsEmpty(families)
                    ? QVStringCreateWithCString(pseudo, r_names)
                    : QVStringFormat(r_names, "%s\n%@", pseudo, families.Get());
    return made || Failed(context);
}

bool QVFontsEvalFontLanguage(QVExecContext& context, QVStringRef font, QVNameRef& r_language) {
    uint32_t length = QVStringGetLength(font), comma = 0;
    while (comma < length && QVStringGetCharAtIndex(font, comma) != u',')
        ++comma;
    QVAutoStringRef family;
    if (!QVStringCopySubstring(font, QVRange{0, comma}, family.Out())) return Failed(context);
    QVAutoStringRef name;
    if (!QVStringCreateWithCString(QVFontCharsetName(QVFontGetLanguage(family)), name.Out()) ||
        !QVNameCreate(name, r_language))
        return Failed(context);
    return true;
}

bool QVFontsEvalFontSizes(QVExecContext& context, QVStringRef, QVStringRef& r_sizes) {
    if (gQVNoUserInterface) return Empty(r_sizes);
    return QVFontListGetFontSizes(r_sizes) || Failed(context);
}

bool QVFontsEvalFontStyles(QVExecContext& context, QVStringRef, uint32_t, QVStringRef& r_styles) {
    if (gQVNoUserInterface) return Empty(r_styles);
    return QVFontListGetFontStyles(r_styles) || Failed(context);
}

void QVFontsExecStartUsingFont(QVExecContext& context, QVStringRef, bool) {
    if (!QVSecurityCanAccessDisk()) {
        context.Throw(kQVExecErrorDiskForbidden);
        return;
    }
    // STAND-IN(objects): the font-file table belongs to the fields, which are not built; no
    // file loads until it exists.
    context.SetTheResultToStaticCString("can't load font file");
}

void QVFontsExecStopUsingFont(QVExecContext& context, QVStringRef) {
    // STAND-IN(objects): with no font-file table no file was loaded to unload.
    context.SetTheResultToStaticCString("can't unload font file");
}

bool QVFontsListFontFilesInUse(QVExecContext&, QVStringRef& r_files) {
    // STAND-IN(objects): the font-file table of the fields holds none yet.
    return Empty(r_files);
}

}  // extern "C"
