#include "engine/exec/fonts.h"

#include "engine/exec/dialogs.h"
#include "engine/platform/font_files.h"
#include "engine/platform/fonts.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/script_host.h"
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
    if (!QVFontSystemIsAvailable()) return Empty(r_names);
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
    if (!QVFontSystemIsAvailable()) return Empty(r_sizes);
    return QVFontListGetFontSizes(r_sizes) || Failed(context);
}

bool QVFontsEvalFontStyles(QVExecContext& context, QVStringRef, uint32_t, QVStringRef& r_styles) {
    if (!QVFontSystemIsAvailable()) return Empty(r_styles);
    return QVFontListGetFontStyles(r_styles) || Failed(context);
}

void QVFontsExecStartUsingFont(QVExecContext& context, QVStringRef path, bool globally) {
    if (!QVSecurityCanAccessDisk()) {
        context.Throw(kQVExecErrorDiskForbidden);
        return;
    }
    QVDisplay* display = QVHost().GetDisplay();
    QVAutoStringRef resolved;
    if (display != nullptr && QVPathResolve(path, resolved.Out()) &&
        QVFontLoadFile(*display, resolved, globally))
        context.SetTheResultToEmpty();
    else
        context.SetTheResultToStaticCString("can't load font file");
}

void QVFontsExecStopUsingFont(QVExecContext& context, QVStringRef path) {
    QVDisplay* display = QVHost().GetDisplay();
    QVAutoStringRef resolved;
    if (display != nullptr && QVPathResolve(path, resolved.Out()) &&
        QVFontUnloadFile(*display, resolved, false))
        context.SetTheResultToEmpty();
    else
        context.SetTheResultToStaticCString("can't unload font file");
}

bool QVFontsListFontFilesInUse(QVExecContext& context, QVStringRef& r_files) {
    return QVFontListLoadedFiles(r_files) || Failed(context);
}

}  // extern "C"
