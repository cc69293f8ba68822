/*
 * Carries out the socket commands, the host and proxy functions, the URL commands and the network
 * properties of the scripting language. Most socket commands look their socket up by name in the
 * shared table of open sockets and leave ordinary trouble as text in the result, while forbidden
 * access and lack of memory are thrown as execution errors. URL commands first offer a message to
 * the script's object, and the engine's own fallback runs only when nobody handled it. Answers to
 * such messages come back through the global result and URL result variables, so they must be read
 * after the send. One proxy script environment is kept between calls and lives until it is
 * replaced or released.
 */
#include "engine/exec/network.h"

#include <cstring>

#include "engine/exec/engine_settings.h"
#include "engine/exec/engine_statements.h"
#include "engine/exec/regex.h"
#include "engine/platform/network_names.h"
#include "engine/platform/script_environment.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/security.h"
#include "engine/script/static_names.h"
#include "engine/script/url_fallbacks.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/string_convert.h"

namespace {

// The units that end a socket read at a delimiter. A unit with any other number makes the read go
// by count.
enum : uint32_t {
    kUnitItem = 9,
    kUnitLine = 10,
    kUnitWord = 16,
};

constexpr char kDottedAddressPattern[] =
    "\\b(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-"
    "5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";

// The environment of the loaded proxy script, owned here, or null when none is loaded. Functions
// that replace it must release the old one.
QVScriptEnvironment* sProxyScript = nullptr;

// The permission check made before a command touches the network. It throws on refusal, so callers
// only need to return.
bool Network(QVExecContext& context) {
    if (QVSecurityCanAccessNetwork()) return true;
    context.Throw(kQVExecErrorNetworkForbidden);
    return false;
}

// A failure without a code of its own (memory ran out).
bool Fail(QVExecContext& context) {
    // An error that is already pending is kept. The constant false lets callers end a chain of
    // conditions with this call and return its value.
    if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Makes a string from a constant and raises the error itself, so callers return at once on false.
bool Text(QVExecContext& context, const char* text, QVStringRef& r_text) {
    return QVStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), r_text) ||
           Fail(context);
}

// The open socket of the name, after the time-out scan; none leaves the text in the result.
QVSocket* FindSocket(QVNameRef name, const char* missing = nullptr) {
    // The pointer is borrowed from the table of open sockets and must not be destroyed by the
    // caller. Without a text for the missing case the result is untouched, which suits callers
    // that give their own answer.
    uint32_t index = 0;
    if (QVOpenSocketsFind(QVNameGetString(name), index)) return gQVOpenSockets[index];
    if (missing != nullptr) QVSystemSetResultText(missing);
    return nullptr;
}

// Puts empty binary data, not an empty string, into "it", the same kind of value a successful read
// leaves there.
void SetItToEmptyData(QVExecContext& context) {
    QVAutoDataRef empty;
    if (!QVDataCreateWithBytes(nullptr, 0, empty.Out()) || !context.SetItToValue(empty))
        Fail(context);
}

void Read(QVExecContext& context, QVNameRef name, uint32_t count, QVStringRef end,
          QVNameRef message) {
    QVSocket* socket = FindSocket(name, "socket is not open");
    if (socket == nullptr) return;
    // A datagram socket can only be read with a message to deliver to, so a missing or empty
    // message name is an error, raised before the result is touched.
    if (socket->datagram && (message == nullptr || QVNameIsEmpty(message))) {
        context.Throw(kQVExecErrorDatagramReadWithoutMessage);
        return;
    }
    // Emptied before the read, since emptying it afterwards would wipe out any text the read
    // itself puts there.
    context.SetTheResultToEmpty();
    QVAutoDataRef data(socket->Read(context.GetObject(), count, end, message));
    // With a message the data is meant for that handler, so "it" keeps its value. Without one,
    // "it" is set in either case, to the data or to empty data, so no value from an earlier read
    // remains.
    if (message != nullptr) return;
    if (data == nullptr)
        SetItToEmptyData(context);
    else if (!context.SetItToValue(data))
        Fail(context);
}

// The status of a url message: an error fails the command; handled, passed and not handled
// are all done, nobody being obliged to answer.
// r_fallback tells whether nobody handled it, so the engine's own fallback runs.
bool SendUrlMessage(QVExecContext& context, QVNameRef message, QVValueRef first, QVValueRef second,
                    bool& r_fallback) {
    // Assumed at the start, so that without an object or a send hook the command goes straight to
    // the engine's fallback and still counts as successful.
    r_fallback = true;
    QVObject* object = context.GetObject();
    if (object == nullptr || gQVUrlMessageSend == nullptr) return true;
    uint32_t status = gQVUrlMessageSend(object, message, first, second);
    r_fallback = QVURLNeedsFallback(status);
    // Only the error status stops the command. It is copied into the context because the handler
    // has already failed, and no second error is thrown over it.
    if (status != kQVExecStatusError) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

// For callers that have no engine fallback: whether anyone handled the message is dropped, and
// only an error is reported.
bool SendUrlMessage(QVExecContext& context, QVNameRef message, QVValueRef first,
                    QVValueRef second) {
    bool fallback = false;
    return SendUrlMessage(context, message, first, second, fallback);
}

// A bad URL is reported as text in the result and not thrown, so the script goes on running. False
// means only that the text could not be made.
bool SetInvalidUrl(QVExecContext& context, QVStringRef url) {
    QVAutoStringRef text;
    if (!QVStringFormat(text.Out(), "invalid URL: %@", url)) return Fail(context);
    context.SetTheResultToValue(text);
    return true;
}

// Folds only the ASCII capitals of the text, so the prefix must be given in lower case: "FILE:/a"
// has the prefix "file:". Text shorter than the prefix is rejected before any unit is read.
bool HasPrefix(QVStringRef text, const char* prefix) {
    uint32_t count = uint32_t(std::strlen(prefix));
    if (QVStringGetLength(text) < count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit >= u'A' && unit <= u'Z') unit = char16_t(unit + 32);
        if (unit != char16_t(prefix[i])) return false;
    }
    return true;
}

// An answer the host functions hand the language: UTF-8 in a block of its own.
char* Answer(QVStringRef text) {
    char* bytes = nullptr;
    if (text == nullptr || !QVStringConvertToUTF8String(text, bytes)) {
        // The host functions signal failure by returning null, so the pending error is cleared and
        // does not surface later in an unrelated command.
        QVErrorReset();
        return nullptr;
    }
    return bytes;
}

// Called from the proxy script with the host as its one argument. A wrong argument count, a host
// that cannot be resolved and an empty address all give null, with the error cleared.
char* DnsResolve(const char* const* arguments, uint32_t count, uint32_t) {
    if (count != 1) return nullptr;
    QVAutoStringRef host, address;
    if (!QVStringCreateWithBytes(arguments[0], std::strlen(arguments[0]), kQVStringEncodingUTF8,
                                 false, host.Out()) ||
        !QVNetworkResolveToAddressText(host, address.Out()) || QVStringIsEmpty(address)) {
        QVErrorReset();
        return nullptr;
    }
    return Answer(address);
}

// Called from the proxy script without arguments; any argument makes it answer null.
char* MyIpAddress(const char* const*, uint32_t count, uint32_t) {
    if (count != 0) return nullptr;
    QVAutoStringRef address;
    if (!QVNetworkGetLocalIPAddress(address.Out())) {
        QVErrorReset();
        return nullptr;
    }
    return Answer(address);
}

bool LoadProxyScript(QVExecContext& context, QVStringRef script) {
    // Checked before the old script is released, so a refused call leaves the loaded script in
    // place.
    if (!QVSecurityCanDoAlternate()) {
        context.Throw(kQVExecErrorDoAlternateForbidden);
        return false;
    }
    // The old environment goes first, so an empty script works as an unload, and a new script that
    // cannot be set up leaves none loaded.
    QVNetworkReleaseProxyScript();
    if (QVStringIsEmpty(script)) return true;
    QVAutoStringRef language;
    if (!Text(context, "javascript", language.Out())) return false;
    QVScriptEnvironment* environment = QVPlatformCreateUntrustedScriptEnvironment(language);
    // No environment is not an error: the call succeeds with no script loaded, and the proxy
    // lookup then answers with empty text.
    if (environment == nullptr) return true;
    // Both host functions must be defined before the script runs, because its top-level code may
    // already call them. If either fails, the environment is released here, as nothing else refers
    // to it yet.
    if (!environment->DefineFunction("__dnsResolve", DnsResolve) ||
        !environment->DefineFunction("__myIpAddress", MyIpAddress)) {
        environment->Release();
        return true;
    }
    // The value of the run is dropped. It is run to define the functions that later lookups call.
    QVAutoStringRef answer;
    environment->Run(script, answer.Out());
    sProxyScript = environment;
    return true;
}

// The engine text as a string, or the failure.
void GetText(QVExecContext& context, const QVEngineText& text, QVStringRef& r_value) {
    // A null output marks the failure, so a caller does not take it for an empty setting.
    if (!text.Copy(r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

void SetText(QVExecContext& context, QVEngineText& text, QVStringRef value) {
    if (!text.Set(value)) Fail(context);
}

}  // namespace

extern "C" {

// ---- Sockets ----------------------------------------------------------------------------

void QVNetworkExecOpenSocket(QVExecContext& context, QVNameRef name, QVNameRef from_address,
                             QVNameRef message, bool datagram, bool secure, bool verify,
                             QVNameRef endpoint) {
    if (!Network(context)) return;
    // A name may belong to only one open socket, since every later command finds its socket by
    // name. A duplicate is refused and the existing socket is left alone.
    if (FindSocket(name) != nullptr) {
        context.SetTheResultToStaticCString("socket is already open");
        return;
    }
    // Has to come before the open, or it would erase any text that opening leaves in the result.
    context.SetTheResultToEmpty();
    QVSocket* socket = QVSocketOpen(
        QVNameGetString(name), from_address != nullptr ? QVNameGetString(from_address) : nullptr,
        datagram, context.GetObject(), message, secure, verify,
        endpoint != nullptr ? QVNameGetString(endpoint) : nullptr);
    // A socket that cannot be entered in the table could not be found again, so it is destroyed at
    // once.
    if (socket != nullptr && !QVOpenSocketsAdd(socket)) {
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't create socket");
    }
}

void QVNetworkExecAcceptConnections(QVExecContext& context, uint32_t port, QVNameRef message,
                                    bool datagram, bool secure) {
    context.SetTheResultToEmpty();
    // Set before the permission check and before listening, so that "it" holds empty data on every
    // early return and not the name of an earlier socket.
    SetItToEmptyData(context);
    if (context.HasError() || !Network(context)) return;
    QVSocket* socket =
        QVSocketListen(uint16_t(port), context.GetObject(), message, datagram, secure);
    if (socket == nullptr) return;
    if (!QVOpenSocketsAdd(socket)) {
        QVSocketDestroy(socket);
        QVSystemSetResultText("can't create socket");
        return;
    }
    // The name of the new listener goes into "it"; the script needs it to refer to the socket
    // later.
    if (!context.SetItToValue(QVNameGetString(socket->name))) Fail(context);
}

// Turns the unit into the delimiter that ends the read: a comma for items, a line feed for lines,
// a space for words. Any other unit has no delimiter and reads by count.
void QVNetworkExecReadFromSocketFor(QVExecContext& context, QVNameRef name, uint32_t count,
                                    uint32_t unit, QVNameRef message) {
    const char* end = unit == kUnitItem   ? ","
                      : unit == kUnitLine ? "\n"
                      : unit == kUnitWord ? " "
                                          : nullptr;
    if (end == nullptr) {
        Read(context, name, count, nullptr, message);
        return;
    }
    QVAutoStringRef text;
    if (!Text(context, end, text.Out())) return;
    Read(context, name, 0, text, message);
}

void QVNetworkExecReadFromSocketUntil(QVExecContext& context, QVNameRef name, QVStringRef sentinel,
                                      QVNameRef message) {
    // A missing sentinel becomes the empty string, because a null one is how a read by count is
    // marked.
    Read(context, name, 0, sentinel != nullptr ? sentinel : kQVEmptyString, message);
}

void QVNetworkExecWriteToSocket(QVExecContext& context, QVNameRef name, QVStringRef data,
                                QVNameRef message) {
    QVSocket* socket = FindSocket(name, "socket is not open");
    if (socket == nullptr) return;
    // Emptied before the write, so text that the write itself leaves in the result survives.
    context.SetTheResultToEmpty();
    socket->Write(data, context.GetObject(), message);
}

// The result is emptied after the close, so unlike a write, nothing that closing puts there
// reaches the script.
void QVNetworkExecCloseSocket(QVExecContext& context, QVNameRef name) {
    QVSocket* socket = FindSocket(name, "socket is not open");
    if (socket == nullptr) return;
    socket->Close();
    context.SetTheResultToEmpty();
}

void QVNetworkExecSecureSocket(QVExecContext& context, QVNameRef name, bool verify,
                               QVNameRef endpoint) {
    QVSocket* socket = FindSocket(name, "socket is not open");
    if (socket == nullptr) return;
    // A missing endpoint name is passed on as null and is not replaced by the socket's own name.
    socket->Secure(verify, endpoint != nullptr ? QVNameGetString(endpoint) : nullptr);
    context.SetTheResultToEmpty();
}

// ---- Functions --------------------------------------------------------------------------

bool QVNetworkEvalHostName(QVExecContext& context, QVStringRef& r_text) {
    return QVNetworkGetHostName(r_text) || Fail(context);
}

bool QVNetworkEvalHostAddress(QVExecContext& context, QVNameRef socket_name, QVStringRef& r_text) {
    QVSocket* socket = FindSocket(socket_name);
    // An unknown name is an ordinary answer given as the function's value: the call succeeds and
    // the result stays as it was.
    if (socket == nullptr) return Text(context, "not an open socket", r_text);
    return socket->GetLocalAddress(r_text) || Fail(context);
}

bool QVNetworkEvalPeerAddress(QVExecContext& context, QVNameRef socket_name, QVStringRef& r_text) {
    QVSocket* socket = FindSocket(socket_name);
    if (socket == nullptr) return Text(context, "not an open socket", r_text);
    if (socket->GetPeerAddress(r_text)) return true;
    // A failed lookup may still have left a text, and that text is then the answer. Only a failure
    // without any text becomes an error.
    if (r_text == nullptr) return Fail(context);
    return true;
}

bool QVNetworkEvalHostAddressToName(QVExecContext& context, QVStringRef address,
                                    QVStringRef& r_text) {
    if (!Network(context)) return false;
    return QVNetworkHostAddressToName(address, r_text) || Fail(context);
}

bool QVNetworkEvalHostNameToAddress(QVExecContext& context, QVStringRef name, QVNameRef message,
                                    QVStringRef& r_text) {
    if (!Network(context)) return false;
    if (QVNetworkHostNameToAddress(name, context.GetObject(), message, r_text)) return true;
    // A name that cannot be resolved is no script error: the pending error is cleared and the
    // answer is empty text.
    QVErrorReset();
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool QVNetworkEvalOpenSockets(QVExecContext& context, QVStringRef& r_text) {
    // Runs before the list is built, since the loop below reads the table directly and not through
    // the lookup that scans for time-outs.
    QVOpenSocketsCheckTimeouts(QVSystemGetCurrentTime());
    QVAutoListRef list;
    if (!QVListCreateMutable('\n', list.Out())) return Fail(context);
    // Sockets that are closing are still in the table but are left out, so the script sees one
    // name per line for those still in use.
    for (uint32_t i = 0; i < gQVOpenSocketCount; ++i)
        if (!gQVOpenSockets[i]->closing &&
            !QVListAppend(list.InOut(), QVNameGetString(gQVOpenSockets[i]->name)))
            return Fail(context);
    return QVListCopyAsString(list, r_text) || Fail(context);
}

bool QVNetworkEvalDNSServers(QVExecContext& context, QVStringRef& r_text) {
    if (!QVSecurityEnsureNetwork(0, 0)) {
        // Only the status is set and nothing is thrown here, unlike the other network checks in
        // these functions.
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    return QVSystemGetDNSServers(r_text) || Fail(context);
}

// The handler's return value arrives in the global result variable, so it is read after the
// message was sent. Without that variable the answer is empty text.
bool QVNetworkEvalCachedUrls(QVExecContext& context, QVStringRef& r_text) {
    if (!SendUrlMessage(context, gQVNameGetCachedURLs, nullptr, nullptr)) return false;
    QVAutoValueRef result;
    return (gQVResultVariable == nullptr ? QVStringCopy(kQVEmptyString, r_text)
                                         : gQVResultVariable->CopyValue(result.Out()) &&
                                               context.ConvertToString(result, r_text)) ||
           Fail(context);
}

// Same path as the cached URLs, but with the URL as the message's first parameter.
bool QVNetworkEvalUrlStatus(QVExecContext& context, QVStringRef url, QVStringRef& r_text) {
    if (!SendUrlMessage(context, gQVNameGetURLStatus, url, nullptr)) return false;
    QVAutoValueRef result;
    return (gQVResultVariable == nullptr ? QVStringCopy(kQVEmptyString, r_text)
                                         : gQVResultVariable->CopyValue(result.Out()) &&
                                               context.ConvertToString(result, r_text)) ||
           Fail(context);
}

// A script that is given replaces the loaded one before the lookup, and an empty one unloads it.
// With null, the script loaded by an earlier call is used again. The answer is empty when no
// script is loaded or when the called function returns nothing.
bool QVNetworkEvalProxyForUrl(QVExecContext& context, QVStringRef url, QVStringRef host,
                              QVStringRef script, QVStringRef& r_text) {
    if (script != nullptr && !LoadProxyScript(context, script)) return false;
    if (sProxyScript == nullptr) return QVStringCopy(kQVEmptyString, r_text) || Fail(context);
    // Both start as null, so the two deallocations below run the same way whether both, one or
    // neither of the conversions succeeded.
    char* arguments[2] = {nullptr, nullptr};
    bool made = QVStringConvertToUTF8String(url, arguments[0]) &&
                QVStringConvertToUTF8String(host, arguments[1]);
    char* answer = made ? sProxyScript->CallFunction("__FindProxyForURL", arguments, 2) : nullptr;
    QVMemoryDeallocate(arguments[0]);
    QVMemoryDeallocate(arguments[1]);
    if (!made) return Fail(context);
    // The answer is a separate block, so it is copied into a string before it is deallocated.
    bool ok = answer == nullptr ? QVStringCopy(kQVEmptyString, r_text)
                                : QVStringCreateWithBytes(answer, std::strlen(answer),
                                                          kQVStringEncodingUTF8, false, r_text);
    QVMemoryDeallocate(answer);
    return ok || Fail(context);
}

void QVNetworkReleaseProxyScript(void) {
    if (sProxyScript == nullptr) return;
    QVScriptEnvironment* environment = sProxyScript;
    // Cleared before the release, so the global never points to an environment that is being
    // destroyed.
    sProxyScript = nullptr;
    environment->Release();
}

// ---- Urls -------------------------------------------------------------------------------

bool QVUrlHasScheme(QVStringRef text) {
    uint32_t length = QVStringGetLength(text);
    if (length == 0) return false;
    char16_t first = QVStringGetCharAtIndex(text, 0);
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z'))) return false;
    // Starting the search at index 2 keeps a drive letter from passing as a scheme: "c:/x" has its
    // colon at index 1 and is refused. "ab:cd" passes, as 5 - 2 - 1 = 2, while "ab:c" leaves only
    // 1.
    uint32_t colon = 0;
    return QVStringFirstIndexOfChar(text, u':', 2, kQVStringCompareExact, colon) &&
           length - colon - 1 >= 2;
}

void QVNetworkExecDeleteUrl(QVExecContext& context, QVStringRef url) {
    uint32_t length = QVStringGetLength(url);
    // The offset of the path behind a local scheme, or 0 when there is none. A bare "file:" has
    // length 5, which is not above 5, so it gets 0 and ends below as an invalid URL.
    uint32_t start = HasPrefix(url, "file:") && length > 5      ? 5
                     : HasPrefix(url, "binfile:") && length > 8 ? 8
                     : HasPrefix(url, "resfile:") && length > 8 ? 8
                                                                : 0;
    if (start != 0) {
        if (!QVSecurityCanAccessDisk()) {
            context.Throw(kQVExecErrorDiskForbidden);
            return;
        }
        QVAutoStringRef path;
        if (!QVStringCopySubstring(url, QVRange{start, length - start}, path.Out())) {
            Fail(context);
            return;
        }
        // For this scheme the file itself stays and only its resource data is replaced by empty
        // data. The command returns without setting the result.
        if (HasPrefix(url, "resfile:")) {
            QVAutoDataRef empty;
            if (!QVDataCreateWithBytes(nullptr, 0, empty.Out())) {
                Fail(context);
                return;
            }
            QVFileWriteResourceData(path, empty);
            return;
        }
        bool deleted = QVFileDelete(path);
        // The outcome is reported through the result alone, so an error left by the delete is
        // cleared.
        QVErrorReset();
        if (deleted)
            context.SetTheResultToEmpty();
        else
            context.SetTheResultToStaticCString("can't delete that file");
        return;
    }
    if (!QVUrlHasScheme(url)) {
        SetInvalidUrl(context, url);
        return;
    }
    bool fallback = false;
    // The fallback is skipped when the handler ended in an error as well as when it handled the
    // message.
    if (SendUrlMessage(context, gQVNameDeleteURL, url, nullptr, fallback) && fallback)
        QVURLDeleteFallback(context.GetObject(), url);
}

void QVNetworkExecLoadUrl(QVExecContext& context, QVStringRef url, QVNameRef message) {
    // The message always gets a second parameter; without a callback it is the empty string and
    // not null. The fallback receives the same text.
    QVStringRef callback = message != nullptr ? QVNameGetString(message) : kQVEmptyString;
    bool fallback = false;
    if (SendUrlMessage(context, gQVNameLoadURL, url, callback, fallback) && fallback)
        QVURLLoadFallback(context.GetObject(), url, callback);
}

void QVNetworkExecUnloadUrl(QVExecContext& context, QVStringRef url) {
    bool fallback = false;
    if (SendUrlMessage(context, gQVNameUnloadURL, url, nullptr, fallback) && fallback)
        QVURLUnloadFallback(context.GetObject(), url);
}

// The order matters: the handler or the fallback has to finish before the URL result variable is
// copied into "it", because that is where the reply is expected. Without that variable "it" stays
// unchanged.
void QVNetworkExecPostToUrl(QVExecContext& context, QVValueRef data, QVStringRef url) {
    if (!QVUrlHasScheme(url)) {
        SetInvalidUrl(context, url);
        return;
    }
    bool fallback = false;
    if (!SendUrlMessage(context, gQVNamePostURL, data, url, fallback)) return;
    if (fallback) QVURLPostFallback(context.GetObject(), data, url);
    QVAutoValueRef value;
    if (gQVUrlResultVariable == nullptr) return;
    if (!gQVUrlResultVariable->CopyValue(value.Out()) || !context.SetItToValue(value))
        Fail(context);
}

// Fills both places a URL handler answers through: the return value, and the variable that posting
// and the URL response property read.
void QVNetworkSetUrlResult(QVExecContext& context, QVValueRef value, QVValueRef url_result) {
    QVEngineExecReturn(context, value);
    if (gQVUrlResultVariable == nullptr || !gQVUrlResultVariable->SetValue(url_result))
        context.SetStatus(kQVExecStatusError);
}

// ---- Properties -------------------------------------------------------------------------

void QVNetworkGetSocketTimeout(QVExecContext&, void*, double& r_milliseconds) {
    // Stored in seconds but shown to scripts in milliseconds, so 0.25 reads as 250.
    r_milliseconds = gQVSocketTimeout * 1000;
}

void QVNetworkSetSocketTimeout(QVExecContext&, void*, double milliseconds) {
    // Anything below one millisecond, negative numbers included, becomes 0.001 seconds, so the
    // time-out never reaches zero.
    gQVSocketTimeout = milliseconds < 1 ? 0.001 : milliseconds / 1000;
}

void QVNetworkGetDefaultInterface(QVExecContext& context, void*, QVStringRef& r_value) {
    GetText(context, gQVDefaultNetworkInterface, r_value);
}

void QVNetworkSetDefaultInterface(QVExecContext& context, void*, QVStringRef value) {
    // Null or empty text removes the setting and skips the address check, which it could not pass.
    if (value == nullptr || QVStringIsEmpty(value)) {
        gQVDefaultNetworkInterface.Clear();
        return;
    }
    QVAutoStringRef pattern;
    if (!QVStringCreateWithCString(kDottedAddressPattern, pattern.Out())) {
        Fail(context);
        return;
    }
    QVRegexMatch* match = QVRegexCompile(pattern, true);
    bool matched = match != nullptr && match->Exec(value, QVRange{0, QVStringGetLength(value)});
    // The match object is owned here and deleted before the outcome is examined, so the error
    // return does not leak it.
    delete match;
    if (!matched) {
        context.Throw(kQVExecErrorBadNetworkInterface);
        return;
    }
    // Reached only after the check, so a rejected value leaves the earlier interface in place.
    SetText(context, gQVDefaultNetworkInterface, value);
}

void QVNetworkGetHttpProxy(QVExecContext& context, void*, QVStringRef& r_value) {
    GetText(context, gQVHttpProxy, r_value);
}

void QVNetworkSetHttpProxy(QVExecContext& context, void*, QVStringRef value) {
    SetText(context, gQVHttpProxy, value);
}

void QVNetworkGetHttpHeaders(QVExecContext& context, void*, QVStringRef& r_value) {
    GetText(context, gQVHttpHeaders, r_value);
}

void QVNetworkSetHttpHeaders(QVExecContext& context, void*, QVStringRef value) {
    SetText(context, gQVHttpHeaders, value);
}

// Joins host and port as "host:port". Without a host the text is empty, whatever port is stored.
void QVNetworkGetFtpProxy(QVExecContext& context, void*, QVStringRef& r_value) {
    QVAutoStringRef host;
    if (!gQVFtpProxy.Copy(host.Out())) {
        r_value = nullptr;
        Fail(context);
        return;
    }
    bool made = QVStringIsEmpty(host)
                    ? QVStringCopy(kQVEmptyString, r_value)
                    : QVStringFormat(r_value, "%@:%d", host.Get(), int(gQVFtpProxyPort));
    if (!made) {
        r_value = nullptr;
        Fail(context);
    }
}

void QVNetworkSetFtpProxy(QVExecContext& context, void*, QVStringRef value) {
    if (value == nullptr) value = kQVEmptyString;
    uint32_t colon = 0;
    // Without a colon the whole text is the host and the port goes back to 80. This also covers
    // null and empty text, which clear the host.
    if (!QVStringFirstIndexOfChar(value, u':', 0, kQVStringCompareExact, colon)) {
        SetText(context, gQVFtpProxy, value);
        gQVFtpProxyPort = 80;
        return;
    }
    QVAutoStringRef host, port_text;
    uint32_t length = QVStringGetLength(value);
    if (!QVStringCopySubstring(value, QVRange{0, colon}, host.Out()) ||
        !QVStringCopySubstring(value, QVRange{colon + 1, length - colon - 1}, port_text.Out())) {
        Fail(context);
        return;
    }
    SetText(context, gQVFtpProxy, host);
    int32_t port = 0;
    // A port text that is no integer, or lies outside 0 to 65535, leaves the earlier port in place
    // while the new host is kept. The range test must come before the narrowing, which would turn
    // 65616 into 80.
    if (context.ConvertToInteger(port_text, port) && port >= 0 && port <= 65535)
        gQVFtpProxyPort = uint16_t(port);
    // Clears the error a failed conversion may leave behind, as a bad port is ignored and not
    // reported.
    QVErrorReset();
}

// Reads the variable that posting copies into "it". Before that variable exists the answer is
// empty text, not an error.
void QVNetworkGetUrlResponse(QVExecContext& context, void*, QVStringRef& r_value) {
    QVAutoValueRef value;
    if (gQVUrlResultVariable == nullptr) {
        r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return;
    }
    if (!gQVUrlResultVariable->CopyValue(value.Out()) || !context.ConvertToString(value, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

}  // extern "C"
