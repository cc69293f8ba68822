/*
 * Serves get and put on urls for scripts. GetUrl and PutUrl first match the url against the
 * engine's own schemes; a match is checked for disk access, cut down to its path and passed to the
 * QVFile functions, which read or write the whole file in one go. Other well-formed urls are sent
 * as a message to the current object, with a fallback chosen from the status that comes back. File
 * trouble and malformed urls are reported through the shared result variable while the call still
 * succeeds, so a false return is kept for refused access, failed conversions, message errors and
 * exhausted memory.
 */
#include "engine/script/file_urls.h"

#include <cstring>

#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "engine/script/url_fallbacks.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string_convert.h"

namespace {

// Without a result variable nothing changes, not even the result mode. A null text clears the
// variable, which is how a successful read reports that there was no error.
void SetResult(const char* text) {
    if (gQVResultVariable == nullptr) return;
    gQVResultMode = kQVResultModePlain;
    if (text == nullptr)
        gQVResultVariable->ClearValue();
    else
        gQVResultVariable->SetNativeChars(text, uint32_t(std::strlen(text)));
}

bool EmptyText(QVStringRef& r_text) {
    return QVStringCreateWithChars(nullptr, 0, r_text);
}

bool EmptyData(QVDataRef& r_data) {
    return QVDataCreateWithBytes(nullptr, 0, r_data);
}

// Opens the resolved file for the mode, or sets "the result" and answers null.
QVIOHandle* OpenForUrl(QVStringRef path, uint32_t mode) {
    if (!QVSecurityCanAccessDisk()) {
        SetResult("can't open file");
        return nullptr;
    }
    // Noted before the path is resolved, so that a failure here drops only an error raised here;
    // one that was already pending stays for whoever raised it.
    bool pending = QVErrorIsPending();
    QVAutoStringRef native;
    QVIOHandle* handle = nullptr;
    // Whole-file reads may come from a mapping of the file.
    if (QVPathResolveNative(path, native.Out()))
        handle = gQVSystem->OpenFileAllowingMap(native, mode,
                                                mode == kQVOpenModeRead && gQVMemoryMapFiles);
    if (handle == nullptr) {
        if (!pending) QVErrorReset();
        SetResult("can't open file");
    }
    return handle;
}

// The whole file's bytes after the handle's position, in a new block.
bool ReadWhole(QVIOHandle* handle, uint64_t skip, void*& r_bytes, uint32_t& r_length) {
    uint64_t size = handle->GetLength();
    // The length is handed back in 32 bits, so a larger file is refused before any memory is
    // taken.
    if (size > UINT32_MAX) return false;
    void* bytes = nullptr;
    // An empty file still gets a one-byte block, so success gives callers a real block to hand
    // over, with length 0.
    if (!QVMemoryAllocate(size_t(size == 0 ? 1 : size), bytes)) return false;
    if (size != 0 && QVIOReadExact(bytes, uint32_t(size), handle) != kQVIOStatusOk) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    // Drops the leading bytes in place. With size 10 and skip 3, bytes 3 to 9 move to the front
    // and the length becomes 7. The ranges can overlap, hence memmove.
    if (skip != 0) std::memmove(bytes, static_cast<uint8_t*>(bytes) + skip, size_t(size - skip));
    r_bytes = bytes;
    r_length = uint32_t(size - skip);
    return true;
}

// Sets the result only on failure, either here or in OpenForUrl, so the writers below can ignore
// the answer. The handle is closed whether or not the write worked.
bool WriteAll(QVStringRef path, const void* bytes, uint32_t length) {
    QVIOHandle* handle = OpenForUrl(path, kQVOpenModeWrite);
    if (handle == nullptr) return false;
    bool written = handle->Write(bytes, length);
    handle->Close();
    if (!written) SetResult("error writing file");
    return written;
}

}  // namespace

extern "C" {

// A file that cannot be opened, read or decoded gives an empty text and still answers true; only
// the result tells it from an empty file. False means that even the empty text could not be made.
bool QVFileReadText(QVStringRef path, QVStringRef& r_text) {
    QVIOHandle* handle = OpenForUrl(path, kQVOpenModeRead);
    if (handle == nullptr) return EmptyText(r_text);
    uint32_t mark = 0;
    uint32_t encoding = QVIODetectByteOrderMark(handle, mark);
    void* bytes = nullptr;
    uint32_t length = 0;
    bool read = ReadWhole(handle, mark, bytes, length);
    handle->Close();
    QVAutoStringRef decoded;
    bool ok =
        read && QVStringCreateWithBytesAndRelease(
                    bytes, length, QVFileEncodingToStringEncoding(encoding), false, decoded.Out());
    // The string takes over the block only when it is created; after a failed decode the block is
    // still owned here.
    if (read && !ok) QVMemoryDeallocate(bytes);
    ok = ok && QVStringNormalizeLineEndings(decoded, kQVLineEndingLineFeed,
                                            kQVLineEndingParagraphSeparatorToLineFeed |
                                                kQVLineEndingLineSeparatorToVerticalTab,
                                            r_text, nullptr);
    if (!ok) {
        QVErrorReset();
        SetResult("error reading file");
        return EmptyText(r_text);
    }
    SetResult(nullptr);
    return true;
}

bool QVFileReadBinary(QVStringRef path, QVDataRef& r_data) {
    QVIOHandle* handle = OpenForUrl(path, kQVOpenModeRead);
    if (handle == nullptr) return EmptyData(r_data);
    void* bytes = nullptr;
    uint32_t length = 0;
    bool ok = ReadWhole(handle, 0, bytes, length);
    handle->Close();
    // As with text, the block changes hands only on success and is freed here otherwise.
    if (ok && !QVDataCreateWithBytesAndRelease(bytes, length, r_data)) {
        QVMemoryDeallocate(bytes);
        ok = false;
    }
    if (!ok) {
        QVErrorReset();
        SetResult("error reading file");
        return EmptyData(r_data);
    }
    SetResult(nullptr);
    return true;
}

bool QVFileReadResourceData(QVStringRef, QVDataRef& r_data) {
    // No system form offers the resource service.
    if (gQVSystem == nullptr || gQVSystem->QueryService(kQVSystemServiceResources) == nullptr)
        SetResult("not supported");
    return EmptyData(r_data);
}

void QVFileWriteText(QVStringRef path, QVStringRef text) {
    QVAutoStringRef lines;
    QVAutoDataRef bytes;
    // Both conversions finish before the file is opened, so a text that cannot be converted leaves
    // an existing file untouched.
    if (!QVStringNormalizeLineEndings(text, kQVLineEndingCarriageReturnLineFeed, 0, lines.Out(),
                                      nullptr) ||
        !QVStringEncode(lines, kQVStringEncodingNative, false, bytes.Out())) {
        QVErrorReset();
        SetResult("error writing file");
        return;
    }
    WriteAll(path, QVDataGetBytePtr(bytes), QVDataGetLength(bytes));
}

void QVFileWriteBinary(QVStringRef path, QVDataRef data) {
    WriteAll(path, QVDataGetBytePtr(data), QVDataGetLength(data));
}

void QVFileWriteResourceData(QVStringRef, QVDataRef) {
    if (gQVSystem == nullptr || gQVSystem->QueryService(kQVSystemServiceResources) == nullptr)
        SetResult("not supported");
}

}  // extern "C"

namespace {

// The scheme of a url the engine serves itself, and where its path starts.
enum class FileScheme { None, Text, Binary, Resource };

// A read takes a scheme only with something after it ("file:" alone is no file url); a write
// takes the scheme alone too.
FileScheme SchemeOf(QVStringRef url, bool reading, uint32_t& r_start) {
    static const struct {
        const char* prefix;
        FileScheme scheme;
    } kSchemes[] = {
        {"file:", FileScheme::Text},
        {"binfile:", FileScheme::Binary},
        {"resfile:", FileScheme::Resource},
    };
    uint32_t length = QVStringGetLength(url);
    for (const auto& entry : kSchemes) {
        uint32_t count = uint32_t(std::strlen(entry.prefix));
        // Reading "file:" has length equal to count and is skipped; QVIsUrl then rejects it too,
        // so it ends as an invalid URL. Writing "file:" matches with an empty path.
        if (length < count || (reading && length == count)) continue;
        bool same = true;
        for (uint32_t i = 0; same && i < count; ++i) {
            char16_t unit = QVStringGetCharAtIndex(url, i);
            if (unit >= u'A' && unit <= u'Z') unit = char16_t(unit + 32);
            same = unit == char16_t(entry.prefix[i]);
        }
        if (same) {
            r_start = count;
            return entry.scheme;
        }
    }
    return FileScheme::None;
}

bool IsLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

bool IsSchemeUnit(char16_t unit) {
    return IsLetter(unit) || (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' ||
           unit == u'.';
}

// A malformed url is no script error: the answer is true once the result is set, and false only if
// the message cannot be built or stored.
bool SetInvalidUrl(QVStringRef url) {
    QVAutoStringRef text;
    if (!QVStringFormat(text.Out(), "invalid URL: %@", url)) return false;
    if (gQVResultVariable != nullptr) {
        gQVResultMode = kQVResultModePlain;
        return gQVResultVariable->SetValue(text);
    }
    return true;
}

// The path after the scheme; false only when memory runs out.
bool PathOf(QVStringRef url, uint32_t start, QVStringRef& r_path) {
    return QVStringCopySubstring(url, QVRange{start, QVStringGetLength(url) - start}, r_path);
}

uint32_t SendUrlMessage(QVExecContext& context, const char* message, QVValueRef first,
                        QVValueRef second) {
    QVObject* object = context.GetObject();
    // With no object or no installed sender the message counts as not handled, and the callers let
    // QVURLNeedsFallback judge that status like any other.
    if (object == nullptr || gQVUrlMessageSend == nullptr) return kQVExecStatusNotHandled;
    return gQVUrlMessageSend(object, QVNAME(message), first, second);
}

}  // namespace

extern "C" {

uint32_t (*gQVUrlMessageSend)(QVObject* object, QVNameRef message, QVValueRef first,
                              QVValueRef second) = nullptr;

bool QVIsUrl(QVStringRef text) {
    uint32_t length = QVStringGetLength(text);
    if (length == 0 || !IsLetter(QVStringGetCharAtIndex(text, 0))) return false;
    uint32_t scheme = 1;
    while (scheme < length && IsSchemeUnit(QVStringGetCharAtIndex(text, scheme)))
        scheme += 1;
    // A bare word such as "http" passes. With a colon, "ab:c" passes, while "c:/x" fails for its
    // one-letter scheme and "ab:" for having nothing after the colon.
    if (scheme == length) return true;
    return QVStringGetCharAtIndex(text, scheme) == u':' && scheme >= 2 && scheme + 1 < length;
}

}  // extern "C"

// The caller gets a value it must release whether the answer is true or false.
bool QVExecContext::GetUrl(QVStringRef url, QVValueRef& r_value) {
    // Null marks that no branch has produced a value yet; the end of the method turns it into the
    // empty string.
    r_value = nullptr;
    uint32_t start = 0;
    FileScheme scheme = SchemeOf(url, true, start);
    bool ok = true;
    if (scheme != FileScheme::None) {
        QVAutoStringRef path;
        if (!EnsureDiskAccessIsAllowed()) {
            ok = false;
        } else if (!PathOf(url, start, path.Out())) {
            SetStatus(kQVExecStatusError);
            ok = false;
        } else if (scheme == FileScheme::Text) {
            ok = QVFileReadText(path, reinterpret_cast<QVStringRef&>(r_value));
        } else if (scheme == FileScheme::Binary) {
            ok = QVFileReadBinary(path, reinterpret_cast<QVDataRef&>(r_value));
        } else {
            ok = QVFileReadResourceData(path, reinterpret_cast<QVDataRef&>(r_value));
        }
    } else if (QVIsUrl(url)) {
        // STAND-IN(internet): the engine's own fetcher does nothing with a url nobody handles;
        // the value is what the url result holds then.
        uint32_t status = SendUrlMessage(*this, "getURL", url, nullptr);
        if (status == kQVExecStatusError) {
            SetStatus(kQVExecStatusError);
            ok = false;
        } else {
            // The fallback runs before the url result variable is read, so the value copied is the
            // one that holds after both the message and the fallback.
            if (QVURLNeedsFallback(status)) QVURLGetFallback(GetObject(), url);
            if (gQVUrlResultVariable != nullptr) ok = gQVUrlResultVariable->CopyValue(r_value);
        }
    } else {
        ok = SetInvalidUrl(url);
    }
    if (r_value == nullptr) r_value = QVValueRetain(kQVEmptyString);
    return ok;
}

// A failed file write still answers true, because the write functions return nothing and leave
// their report in the result. Access is checked before the value is converted, so a refused put
// does no conversion.
bool QVExecContext::PutUrl(QVStringRef url, QVValueRef value) {
    uint32_t start = 0;
    FileScheme scheme = SchemeOf(url, false, start);
    if (scheme != FileScheme::None) {
        if (!EnsureDiskAccessIsAllowed()) return false;
        QVAutoStringRef path;
        if (!PathOf(url, start, path.Out())) {
            SetStatus(kQVExecStatusError);
            return false;
        }
        if (scheme == FileScheme::Text) {
            QVAutoStringRef text;
            if (!ConvertToString(value, text.Out())) return false;
            QVFileWriteText(path, text);
            return true;
        }
        QVAutoDataRef data;
        if (!ConvertToData(value, data.Out())) return false;
        if (scheme == FileScheme::Binary)
            QVFileWriteBinary(path, data);
        else
            QVFileWriteResourceData(path, data);
        return true;
    }
    if (!QVIsUrl(url)) return SetInvalidUrl(url);
    // STAND-IN(internet): the engine's own uploader does nothing with a url nobody handles.
    uint32_t status = SendUrlMessage(*this, "putURL", value, url);
    if (status == kQVExecStatusError) {
        SetStatus(kQVExecStatusError);
        return false;
    }
    if (QVURLNeedsFallback(status)) QVURLPutFallback(GetObject(), value, url);
    return true;
}

extern "C" {

void QVFileUrlsSetResultText(const char* text) {
    SetResult(text);
}

}  // extern "C"
