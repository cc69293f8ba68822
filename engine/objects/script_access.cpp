// What scripts reach through the object model when they name urls, native libraries and the
// folders of the engine.
#include "engine/objects/script_access.h"

#include <cstring>

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_helpers.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string_convert.h"

namespace {

// Sent as from a script: the object becomes the target, and what its handler leaves in the
// result and any failure are the calling command's.
uint32_t SendUrlMessage(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) {
    QVParameterList list;
    if ((first != nullptr && !list.AddValue(first)) ||
        (second != nullptr && !list.AddValue(second)))
        return kQVExecStatusError;
    bool locked = gQVLockMessages;
    gQVLockMessages = false;
    uint32_t status = object->SendMessage(message, list.Get(), true, true, false);
    gQVLockMessages = locked;
    return status;
}

#if defined(_WIN32)
constexpr const char* kLibraryExtension = "dll";
#else
constexpr const char* kLibraryExtension = "so";
#endif

bool BeginsDotSlash(QVStringRef path) {
    return QVStringGetLength(path) >= 2 && QVStringGetCharAtIndex(path, 0) == u'.' &&
           QVStringGetCharAtIndex(path, 1) == u'/';
}

// Whether the text after the last "/" holds a ".".
bool LeafHasDot(QVStringRef path) {
    for (uint32_t i = QVStringGetLength(path); i > 0; --i) {
        char16_t unit = QVStringGetCharAtIndex(path, i - 1);
        if (unit == u'/') return false;
        if (unit == u'.') return true;
    }
    return false;
}

// The folder of the stack's file, or of its main stack's; false when neither has one.
bool StackFileFolder(QVObject* stack, QVStringRef& r_folder) {
    for (QVObject* candidate : {stack, stack != nullptr ? stack->GetOwner() : nullptr}) {
        QVAutoStringRef file;
        QVStackBase* as_stack = QVAsStack(candidate);
        if (as_stack == nullptr || !as_stack->CopyFileName(file.Out()) ||
            QVStringGetLength(file) == 0)
            continue;
        return QVPathSplit(file, &r_folder, nullptr, false);
    }
    return false;
}

}  // namespace

extern "C" {

void QVObjectsRegisterScriptAccess(void) {
    gQVUrlMessageSend = SendUrlMessage;
    // Images named by urls read them as scripts do, with the same secure-mode checks.
    gQVDispatcherUrlFetcher = [](QVExecContext& context, QVStringRef url, QVValueRef& r_value) {
        return context.GetUrl(url, r_value);
    };
}

bool QVPathResolveLibraryRelative(QVStringRef path, QVStringRef& r_path) {
    if (!BeginsDotSlash(path)) {
        r_path = QVValueRetain(path);
        return true;
    }
    QVAutoStringRef name, mapped;
    if (!QVStringCopySubstring(path, QVRange{2, QVStringGetLength(path) - 2}, name.Out()))
        return false;
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr || !dispatcher->FetchLibraryMapping(name, mapped.Out()))
        mapped = QVAutoStringRef::Retained(path);
    if (BeginsDotSlash(mapped)) {
        QVAutoStringRef folder, placed;
        if (!QVSystemResolveAndQuery(QVSTR("engine"), folder.Out()) ||
            !QVStringFormat(placed.Out(), "%@/%@", folder.Get(), mapped.Get()))
            return false;
        mapped.Reset(placed.Take());
    }
    return QVPathResolve(mapped, r_path);
}

QVSLibraryRef QVLibraryLoad(QVStringRef path) {
    bool pending = QVErrorIsPending();
    QVAutoStringRef resolved, named;
    QVSLibraryRef library = nullptr;
    if (QVPathResolveLibraryRelative(path, resolved.Out())) {
        bool made = LeafHasDot(resolved)
                        ? QVStringCopy(resolved, named.Out())
                        : QVStringFormat(named.Out(), "%@.%s", resolved.Get(), kLibraryExtension);
        if (made && !QVSLibraryCreateWithPath(named, library)) library = nullptr;
    }
    // A library that cannot be loaded is no error of the caller's.
    if (library == nullptr && !pending) QVErrorReset();
    return library;
}

QVSLibraryRef QVLibraryLoadByCName(const char* name) {
    QVAutoStringRef text, relative;
    if (name == nullptr || !QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(name),
                                                    uint32_t(std::strlen(name)),
                                                    kQVStringEncodingUTF8, false, text.Out()))
        return nullptr;
    if (QVSLibraryRef library = QVLibraryLoad(text)) return library;
    if (!QVStringFormat(relative.Out(), "./%@", text.Get())) return nullptr;
    return QVLibraryLoad(relative);
}

void* QVLibraryLookupSymbol(QVSLibraryRef library, QVStringRef name) {
    return library == nullptr ? nullptr : QVSLibraryLookupSymbol(library, name);
}

void* QVLibraryLookupSymbolByCName(QVSLibraryRef library, const char* name) {
    QVAutoStringRef text;
    if (library == nullptr || name == nullptr ||
        !QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(name),
                                 uint32_t(std::strlen(name)), kQVStringEncodingUTF8, false,
                                 text.Out()))
        return nullptr;
    return QVSLibraryLookupSymbol(library, text);
}

void QVLibraryRelease(QVSLibraryRef library) {
    QVValueRelease(library);
}

char* QVLibraryGetPathAsUtf8(QVSLibraryRef library) {
    QVAutoStringRef path;
    QVAutoDataRef bytes;
    if (library == nullptr || !QVSLibraryCopyNativePath(library, path.Out()) ||
        !QVStringEncode(path, kQVStringEncodingUTF8, false, bytes.Out()))
        return nullptr;
    char* text = nullptr;
    if (!QVCStringCloneBytes(QVDataGetBytePtr(bytes), QVDataGetLength(bytes), text)) return nullptr;
    return text;
}

bool QVEngineGetResourcesFolder(bool special, QVStringRef& r_path) {
    if (special) {
        if (QVSystemResolveAndQuery(QVSTR("resources"), r_path)) return true;
    } else if (gQVDefaultStack != nullptr && StackFileFolder(gQVDefaultStack->Get(), r_path)) {
        return true;
    }
    return QVStringCreateWithChars(nullptr, 0, r_path);
}

}  // extern "C"
