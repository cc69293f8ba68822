// The certificate authorities a TLS context trusts: the system's when "sslcertificates" is
// empty, else each of its lines a file or a folder of ".pem" files.
#include <cstdio>
#include <cstring>

#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/tls.h"
#include "engine/platform/tls_library.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string_convert.h"

using namespace QVTLSInternal;

namespace {

bool SetText(const char* text, QVStringRef& r_text) {
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}

// The UTF-8 bytes of a path, zero-terminated, in a block of the memory functions.
struct Utf8Path {
    char* bytes = nullptr;
    Utf8Path() = default;
    Utf8Path(const Utf8Path&) = delete;
    Utf8Path& operator=(const Utf8Path&) = delete;
    ~Utf8Path() { QVMemoryDeallocate(bytes); }
    bool Make(QVStringRef path) { return QVStringConvertToUTF8String(path, bytes); }
};

bool EndsWithPem(QVStringRef name) {
    uint32_t length = QVStringGetLength(name);
    if (length < 4) return false;
    static const char16_t kSuffix[] = u".pem";
    for (uint32_t i = 0; i < 4; ++i) {
        char16_t c = QVStringGetCharAtIndex(name, length - 4 + i);
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

// The ".pem" files of the folder, in the order the system lists them; false at the first that
// does not load.
bool LoadFolder(const Entries& e, void* context, QVStringRef folder, QVStringRef native) {
    QVAutoStringRef list;
    if (!QVFolderList(folder, true, false, 0, list.Out())) return false;
    uint32_t length = QVStringGetLength(list), start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(list, end) != u'\n')
            ++end;
        QVAutoStringRef name, path;
        if (!QVStringCopySubstring(list, QVRange{start, end - start}, name.Out())) return false;
        start = end + 1;
        if (!EndsWithPem(name)) continue;
        if (!QVStringFormat(path.Out(), "%@/%@", native, name.Get())) return false;
        Utf8Path file;
        if (!file.Make(path) || e.SSL_CTX_load_verify_locations(context, file.bytes, nullptr) != 1)
            return false;
    }
    return true;
}

// One line of the setting: a file or a folder, resolved as scripts name paths.
bool LoadLine(const Entries& e, void* context, QVStringRef line, QVStringRef& r_error) {
    QVAutoStringRef resolved, native;
    Utf8Path native_bytes;
    bool loaded = false;
    if (QVPathResolve(line, resolved.Out()) && QVPathResolveNative(line, native.Out()) &&
        native_bytes.Make(native)) {
        if (QVPathExists(resolved, true))
            loaded = e.SSL_CTX_load_verify_locations(context, native_bytes.bytes, nullptr) == 1;
        else if (QVPathExists(resolved, false))
            loaded = LoadFolder(e, context, resolved, native);
    }
    if (loaded) return true;
    QVErrorReset();
    QVStringFormat(r_error, "Error loading CA file and/or directory %@",
                   resolved ? resolved.Get() : line);
    return false;
}

}  // namespace

extern "C" {

bool QVSecurityLoadCertificateAuthorities(void* context, QVStringRef& r_error) {
    r_error = nullptr;
    const Entries* e = Bind();
    if (e == nullptr) return false;
    QVAutoStringRef setting;
    if (!gQVSocketSettingsCalls.copy_ssl_certificates(setting.Out())) return false;
    if (!setting || QVStringIsEmpty(setting)) {
        if (LoadSystemAuthorities(*e, context)) return true;
        SetText("Error loading default CAs", r_error);
        return false;
    }
    uint32_t length = QVStringGetLength(setting), start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(setting, end) != u'\n')
            ++end;
        uint32_t stop = end;
        if (stop > start && QVStringGetCharAtIndex(setting, stop - 1) == u'\r') --stop;
        uint32_t next = end + 1;
        // A blank line names nothing (a closing line feed, say).
        if (stop > start) {
            QVAutoStringRef line;
            if (!QVStringCopySubstring(setting, QVRange{start, stop - start}, line.Out()))
                return false;
            if (!LoadLine(*e, context, line, r_error)) return false;
        }
        start = next;
    }
    return true;
}

}  // extern "C"
