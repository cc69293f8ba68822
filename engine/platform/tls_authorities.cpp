// The certificate authorities a TLS context trusts: the system's when "sslcertificates" is
// empty, else each of its lines a file or a folder of ".pem" files.
#include <cstdio>
#include <cstring>

#include "engine/platform/io_handle.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/tls.h"
#include "engine/platform/tls_library.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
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

// What is done with each file the setting names (its engine path and its native path in
// UTF-8): loaded into a context, or read for the key of the authorities.
struct FileStep {
    bool (*run)(void* context, QVStringRef path, const char* native);
    void* context;
};

// The ".pem" files of the folder, in the order the system lists them; false at the first that
// the step fails.
bool WalkFolder(const FileStep& step, QVStringRef folder, QVStringRef native) {
    QVAutoStringRef list;
    if (!QVFolderList(folder, true, false, 0, list.Out())) return false;
    uint32_t length = QVStringGetLength(list), start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(list, end) != u'\n')
            ++end;
        QVAutoStringRef name, path, native_path;
        if (!QVStringCopySubstring(list, QVRange{start, end - start}, name.Out())) return false;
        start = end + 1;
        if (!EndsWithPem(name)) continue;
        if (!QVStringFormat(path.Out(), "%@/%@", folder, name.Get()) ||
            !QVStringFormat(native_path.Out(), "%@/%@", native, name.Get()))
            return false;
        Utf8Path file;
        if (!file.Make(native_path) || !step.run(step.context, path, file.bytes)) return false;
    }
    return true;
}

// One line of the setting: a file or a folder, resolved as scripts name paths.
bool WalkLine(const FileStep& step, QVStringRef line, QVStringRef& r_error) {
    QVAutoStringRef resolved, native;
    Utf8Path native_bytes;
    bool done = false;
    if (QVPathResolve(line, resolved.Out()) && QVPathResolveNative(line, native.Out()) &&
        native_bytes.Make(native)) {
        if (QVPathExists(resolved, true))
            done = step.run(step.context, resolved, native_bytes.bytes);
        else if (QVPathExists(resolved, false))
            done = WalkFolder(step, resolved, native);
    }
    if (done) return true;
    QVErrorReset();
    // Without memory for the message the load still fails, with no message.
    (void)QVStringFormat(r_error, "Error loading CA file and/or directory %@",
                         resolved ? resolved.Get() : line);
    return false;
}

// Every line of a setting that is not empty, stopping at the first that fails.
bool WalkSetting(const FileStep& step, QVStringRef setting, QVStringRef& r_error) {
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
            if (!WalkLine(step, line, r_error)) return false;
        }
        start = next;
    }
    return true;
}

struct LoadInto {
    const Entries* entries;
    void* context;
};

bool LoadFile(void* context, QVStringRef, const char* native) {
    auto* into = static_cast<LoadInto*>(context);
    return into->entries->SSL_CTX_load_verify_locations(into->context, native, nullptr) == 1;
}

// The file's native path, a zero byte, its length and its bytes onto the key.
bool AppendFile(void* context, QVStringRef path, const char* native) {
    auto* key = static_cast<QVDataRef>(context);
    QVAutoDataRef bytes;
    if (!QVDataCreateMutable(0, bytes.Out())) return false;
    QVIOHandle* file = QVIOOpenFile(path, kQVOpenModeRead, false, false, 0);
    if (file == nullptr) return false;
    bool ok = true;
    uint8_t block[16384];
    for (uint32_t read = 0; ok;) {
        QVIOStatus status = QVIOReadUpTo(block, sizeof block, file, read);
        ok = (status == kQVIOStatusOk || status == kQVIOStatusEndOfStream) &&
             QVDataAppendBytes(bytes, block, read);
        if (read == 0 || status == kQVIOStatusEndOfStream) break;
    }
    file->Close();
    uint32_t length = QVDataGetLength(bytes);
    return ok && QVDataAppendBytes(key, native, uint32_t(std::strlen(native) + 1)) &&
           QVDataAppendBytes(key, &length, sizeof length) && QVDataAppend(key, bytes);
}

}  // namespace

extern "C" {

bool QVSecurityLoadCertificateAuthorities(void* context, QVStringRef& r_error) {
    r_error = nullptr;
    const Entries* e = Bind();
    if (e == nullptr) return false;
    QVAutoStringRef setting;
    if (!gQVPlatformClients.socket_settings->CopySslCertificates(setting.Out())) return false;
    if (!setting || QVStringIsEmpty(setting)) {
        if (LoadSystemAuthorities(*e, context)) return true;
        SetText("Error loading default CAs", r_error);
        return false;
    }
    LoadInto into = {e, context};
    return WalkSetting(FileStep{LoadFile, &into}, setting, r_error);
}

bool QVSecurityCopyCertificateAuthoritiesKey(QVDataRef& r_key) {
    QVAutoStringRef setting;
    if (!gQVPlatformClients.socket_settings->CopySslCertificates(setting.Out())) return false;
    QVAutoDataRef key;
    if (!QVDataCreateMutable(0, key.Out())) return false;
    // The system store stays as it was loaded: the empty key.
    if (setting && !QVStringIsEmpty(setting)) {
        QVAutoStringRef ignored;
        if (!WalkSetting(FileStep{AppendFile, key.Get()}, setting, ignored.Out())) {
            QVErrorReset();
            return false;
        }
    }
    return key.HandTo(QVDataCopyAndRelease, r_key);
}

}  // extern "C"
