// Splitting and resolving peer names; lookups run on detached threads and finish on the main
// thread through the notification queue.
#include "engine/platform/network_names.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"

namespace {

// The name is held in the row (the longest has 15 characters): the table needs no relocation.
struct Service {
    char name[16];
    // In host byte order; ToNetwork swaps it when an address is built.
    uint16_t port;
};

// Searched in order, names compared exactly: the first "echo" (7) is the one found.
constexpr Service kServices[] = {
    {"tcpmux", 1},
    {"echo", 7},
    {"discard", 9},
    {"sink", 9},
    {"null", 9},
    {"systat", 11},
    {"users", 11},
    {"daytime", 13},
    {"netstat", 15},
    {"qotd", 17},
    {"quote", 17},
    {"msp", 18},
    {"chargen", 19},
    {"ftp-data", 20},
    {"ftp", 21},
    {"fsp", 21},
    {"fspd", 21},
    {"ssh", 22},
    {"telnet", 23},
    {"private", 24},
    {"smtp", 25},
    {"mail", 25},
    {"unassigned", 26},
    {"timserver", 37},
    {"time", 37},
    {"rlp", 39},
    {"nameserver", 42},
    {"name", 42},
    {"whois", 43},
    {"re-mail-ck", 50},
    {"domain", 53},
    {"mtp", 57},
    {"bootps", 67},
    {"bootpc", 68},
    {"tftp", 69},
    {"gopher", 70},
    {"rje", 77},
    {"finger", 79},
    {"http", 80},
    {"www", 80},
    {"link", 87},
    {"ttylink", 87},
    {"kerberos", 88},
    {"kerberos5", 88},
    {"krb5", 88},
    {"supdup", 95},
    {"reserved", 100},
    {"hostnames", 101},
    {"hostname", 101},
    {"iso-tsap", 102},
    {"tsap", 102},
    {"csnet-ns", 105},
    {"3com-tsmux", 106},
    {"poppassd", 106},
    {"rtelnet", 107},
    {"pop-2", 109},
    {"postoffice", 109},
    {"pop-3", 110},
    {"portmapper", 111},
    {"sunrpc", 111},
    {"authentication", 113},
    {"auth", 113},
    {"tap", 113},
    {"sftp", 115},
    {"uucp-path", 117},
    {"nntp", 119},
    {"readnews", 119},
    {"ntp", 123},
    {"netbios-ns", 137},
    {"netbios-dgm", 138},
    {"netbios-ssn", 139},
    {"imap", 143},
    {"imap2", 143},
    {"snmp", 161},
    {"snmp-trap", 162},
    {"snmptrap", 162},
    {"cmip-man", 163},
    {"cmip-agent", 164},
    {"xdmcp", 177},
    {"nextstep", 178},
    {"bgp", 179},
    {"prospero", 191},
    {"irc", 194},
    {"smux", 199},
    {"at-rtmp", 201},
    {"at-nbp", 202},
    {"at-echo", 204},
    {"at-zis", 206},
    {"qmtp", 209},
    {"wais", 210},
    {"z3950", 210},
    {"ipx", 213},
    {"imap3", 220},
    {"rpc2portmap", 369},
    {"codaauth2", 370},
    {"ulistserv", 372},
    {"https", 443},
    {"snpp", 444},
    {"saft", 487},
    {"npmp-local", 610},
    {"npmp-gui", 611},
    {"hmmp-ind", 612},
    {"exec", 512},
    {"biff", 512},
    {"login", 513},
    {"who", 513},
    {"shell", 514},
    {"syslog", 514},
    {"printer", 515},
    {"talk", 517},
    {"ntalk", 518},
    {"route", 520},
    {"router", 520},
    {"routerd", 520},
    {"timed", 525},
    {"timeserver", 525},
    {"tempo", 526},
    {"newdate", 526},
    {"courier", 530},
    {"rpc", 530},
    {"conference", 531},
    {"chat", 531},
    {"netnews", 532},
    {"netwall", 533},
    {"uucp", 540},
    {"uucpd", 540},
    {"afpovertcp", 548},
    {"remotefs", 556},
    {"klogin", 543},
    {"kshell", 544},
    {"krcmd", 544},
    {"kerberos-adm", 749},
    {"webster", 765},
    {"ingreslock", 1524},
    {"prospero-np", 1525},
    {"datametrics", 1645},
    {"sa-msg-port", 1646},
    {"radius", 1812},
    {"radacct", 1813},
    {"cvspserver", 2401},
    {"venus", 2430},
    {"venus-se", 2431},
    {"codasrv", 2432},
    {"codasrv-se", 2433},
    {"mysql", 3306},
    {"rfe", 5002},
    {"cfengine", 5308},
    {"bbs", 7000},
    {"kerberos4", 750},
    {"kerberos_master", 751},
    {"passwd_server", 752},
    {"krb_prop", 754},
    {"krbupdate", 760},
    {"kpasswd", 761},
    {"kpop", 1109},
    {"knetd", 2053},
    {"zephyr-srv", 2102},
    {"zephyr-clt", 2103},
    {"zephyr-hm", 2104},
    {"eklogin", 2105},
    {"supfilesrv", 871},
    {"supfiledbg", 1127},
    {"rtmp", 1},
    {"nbp", 2},
    {"echo", 4},
    {"zip", 6},
    {"mailq", 174},
    {"ssmtp", 465},
    {"gdomap", 538},
    {"snews", 563},
    {"ssl-ldap", 636},
    {"omirr", 808},
    {"rsync", 873},
    {"simap", 993},
    {"spop3", 995},
    {"socks", 1080},
    {"rmtcfg", 1236},
    {"xtel", 1313},
    {"support", 1529},
    {"cfinger", 2003},
    {"ninstall", 2150},
    {"afbackup", 2988},
    {"icp", 3130},
    {"postgres", 5432},
    {"fax", 4557},
    {"hylafax", 4559},
    {"noclog", 5354},
    {"hostmon", 5355},
    {"ircd", 6667},
    {"webcache", 8080},
    {"tproxy", 8081},
    {"mandelspawn", 9359},
    {"amanda", 10080},
    {"kamanda", 10081},
    {"amandaidx", 10082},
    {"amidxtape", 10083},
    {"isdnlog", 20011},
    {"vboxd", 20012},
    {"binkp", 24554},
    {"asp", 27374},
    {"tfido", 60177},
    {"fido", 60179},
    {"linuxconf", 98},
    {"swat", 901},
};
// Adding or removing a row means changing this count with it.
static_assert(sizeof kServices / sizeof kServices[0] == 204, "the service table has 204 rows");

// A string's native text in a zero-terminated buffer of its own.
class NativeText {
public:
    NativeText() = default;
    NativeText(const NativeText&) = delete;
    NativeText& operator=(const NativeText&) = delete;
    ~NativeText() { delete[] chars_; }

    // Treats null as empty text. The old buffer is replaced after the new one is complete, so a
    // failed call leaves the earlier text readable.
    bool Make(QVStringRef string) {
        uint32_t length = string != nullptr ? QVStringGetLength(string) : 0;
        char* chars = new (std::nothrow) char[size_t(length) + 1];
        if (chars == nullptr) return false;
        if (length != 0) QVStringGetNativeChars(string, QVRange{0, length}, chars);
        chars[length] = '\0';
        delete[] chars_;
        chars_ = chars;
        length_ = length;
        return true;
    }
    // Gives an empty string, not null, before a successful Make, so the result can go straight to
    // C string functions.
    const char* Get() const { return chars_ != nullptr ? chars_ : ""; }
    uint32_t Length() const { return length_; }

private:
    char* chars_ = nullptr;
    uint32_t length_ = 0;
};

// Null comes back both for null input and when memory runs out, so a caller that allows null has
// to tell the two apart. The caller frees the copy with delete[].
char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Returns false so that a caller can set the result text and fail in one return statement.
bool Fail(const char* text) {
    QVSystemSetResultText(text);
    return false;
}

bool IndexOf(QVStringRef text, char16_t unit, uint32_t& r_index) {
    return text != nullptr &&
           QVStringFirstIndexOfChar(text, unit, 0, kQVStringCompareExact, r_index);
}

// The end is exclusive and must not be below the start, since the length is an unsigned
// difference. In "host:80", 0 to 4 gives "host" and 5 to 7 gives "80".
bool Substring(QVStringRef text, uint32_t start, uint32_t end, QVStringRef& r_part) {
    return QVStringCopySubstring(text, QVRange{start, end - start}, r_part);
}

// ---- Forward lookups ----------------------------------------------------------------------------

struct HostLookup {
    char* host = nullptr;
    char* service = nullptr;
    int32_t socket_type = 1;
    void* list = nullptr;
    // Read on the worker straight after the lookup and set again by the completion, so the code
    // handling the failure finds it on its own thread.
    int32_t error = 0;
    bool success = false;
    // Decides who frees the job: the waiting caller when true, the completion when false.
    bool wait = false;
    // Needs no atomic, because the completion sets it during the waiting caller's own turns and
    // the worker does not touch it.
    bool done = false;
    // Set by the worker when its completion could not be posted: the caller completes it.
    std::atomic<bool> unposted{false};
    QVHostLookupCallback callback = nullptr;
    void* context = nullptr;

    ~HostLookup() {
        delete[] host;
        delete[] service;
        QVSocketSystemLookupFree(list);
    }
};

// Delivers the addresses one at a time, reading one ahead so the callback can be told which is the
// last. With addresses A and B it is called with A and not last, then with B and last. It stops
// early when the callback returns false.
void CompleteHostLookup(void* data) {
    auto* job = static_cast<HostLookup*>(data);
    // Balances the increment made after the thread was started, whether or not the lookup
    // succeeded.
    gQVNetworkLookupsInProgress -= 1;
    bool any = false;
    if (job->success) {
        void* cursor = job->list;
        QVSocketAddress address;
        bool have = QVSocketSystemLookupNext(cursor, address);
        while (have) {
            QVSocketAddress next;
            bool more = QVSocketSystemLookupNext(cursor, next);
            any = true;
            // The callback is null after a broken-off wait; the results are then dropped and just
            // the cleanup below remains.
            if (job->callback == nullptr ||
                !job->callback(job->context, true, !more, &address, sizeof address))
                break;
            address = next;
            have = more;
        }
    }
    // A lookup that succeeded with an empty list is also reported to the callback as a failure,
    // although job->success stays true. Callers that need an address must therefore check that
    // they received one.
    if (!any) {
        if (job->error != 0) QVSocketSystemSetError(job->error);
        if (job->callback != nullptr) job->callback(job->context, false, true, nullptr, 0);
    }
    QVSocketSystemLookupFree(job->list);
    job->list = nullptr;
    // Nothing may use the job after this: it is either freed here or left to the waiter, which
    // frees it once it sees done.
    if (job->wait)
        job->done = true;
    else
        delete job;
}

// Runs on the worker thread. Once the push succeeds the job belongs to the completion, which may
// already have freed it, so the worker must not touch it again.
void RunHostLookup(void* data) {
    auto* job = static_cast<HostLookup*>(data);
    job->list = QVSocketSystemLookup(job->host);
    job->success = job->list != nullptr;
    job->error = job->success ? 0 : QVSocketSystemGetError();
    if (!QVNotifyPush(CompleteHostLookup, job, false, false, false)) {
        // The release store pairs with the acquire load in WaitForJob, so the waiter sees the
        // list, success and error written above.
        job->unposted.store(true, std::memory_order_release);
        // Wakes the waiter so it looks at the flag. The job is not used here, since the waiter may
        // have freed it by now.
        QVNotifyWake();
    }
}

// Waits in turns until the job is done; false when the wait was broken off, and then the job is
// the completion's to free.
template <typename Job>
bool WaitForJob(Job* job, void (*complete)(void*)) {
    while (!job->done) {
        if (job->unposted.load(std::memory_order_acquire)) {
            // Completes on the waiting thread in place of the queue. The job still has wait set,
            // so it survives the call and the caller can read its result.
            complete(job);
            break;
        }
        if (QVSocketWaitTurn(QVSocketTimeoutInterval())) {
            // Passes ownership to the completion, which will now delete the job when it arrives.
            // The caller must not touch the job after a false return.
            job->wait = false;
            // The context often points at the caller's stack, which is gone by the time the
            // completion runs, so the callback must not be called.
            job->callback = nullptr;
            return false;
        }
    }
    return true;
}

// ---- Reverse lookups ----------------------------------------------------------------------------

struct AddressLookup {
    QVSocketAddress address{};
    // Held inside the job, so the name passed to the callback is valid just for the length of that
    // call and must be copied to be kept.
    char name[kQVHostNameSize] = {};
    bool success = false;
    bool wait = false;
    bool done = false;
    std::atomic<bool> unposted{false};
    QVAddressNameCallback callback = nullptr;
    void* context = nullptr;
};

// Calls back once, with a null name on failure, and then settles ownership by the wait flag as
// CompleteHostLookup does.
void CompleteAddressLookup(void* data) {
    auto* job = static_cast<AddressLookup*>(data);
    gQVNetworkLookupsInProgress -= 1;
    if (job->callback != nullptr)
        job->callback(job->context, job->success, job->success ? job->name : nullptr);
    if (job->wait)
        job->done = true;
    else
        delete job;
}

void RunAddressLookup(void* data) {
    auto* job = static_cast<AddressLookup*>(data);
    job->success = QVSocketSystemAddressToName(job->address, job->name, sizeof job->name);
    // Follows the same hand-over as RunHostLookup: after a successful push the job may already be
    // gone, and after a failed one the waiter completes it.
    if (!QVNotifyPush(CompleteAddressLookup, job, false, false, false)) {
        job->unposted.store(true, std::memory_order_release);
        QVNotifyWake();
    }
}

// ---- Resolving ----------------------------------------------------------------------------------

struct FirstAddress {
    QVSocketAddress address{};
    uint16_t port_network = 0;
    bool found = false;
};

// Returns false to end the delivery, so the first address wins and later ones are not looked at.
bool TakeFirstAddress(void* context, bool success, bool, const QVSocketAddress* address, uint32_t) {
    auto* first = static_cast<FirstAddress*>(context);
    if (success && address != nullptr) {
        first->address = *address;
        // The lookup is made without a service, so the wanted port is filled in here.
        first->address.port_network = first->port_network;
        first->found = true;
    }
    return false;
}

// A resolve with a callback: the port kept beside the caller's callback.
struct ResolveJob {
    uint16_t port_network;
    QVResolveCallback callback;
    void* context;
};

// Returns false on both paths, which stops CompleteHostLookup from calling again. That matters
// because the job is deleted here and a second call would use freed memory.
bool FinishResolve(void* context, bool success, bool, const QVSocketAddress* address, uint32_t) {
    auto* job = static_cast<ResolveJob*>(context);
    if (success && address != nullptr) {
        // Works on a copy because the address belongs to the lookup and is const; the copy lives
        // just until the caller's callback returns.
        QVSocketAddress resolved = *address;
        resolved.port_network = job->port_network;
        job->callback(job->context, true, &resolved);
    } else {
        job->callback(job->context, false, nullptr);
    }
    delete job;
    return false;
}

// Swaps the two bytes: port 80 (0x0050) becomes 0x5000.
uint16_t ToNetwork(uint16_t port) {
    return uint16_t((port >> 8) | (port << 8));
}

// A dotted address in its one plain spelling (four decimal parts, no leading zeros), which
// every resolver reads as itself; the other spellings a resolver accepts go to the lookup.
bool IsPlainDottedAddress(const char* text, uint8_t r_octets[4]) {
    const char* at = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *at++ != '.') return false;
        if (*at < '0' || *at > '9') return false;
        unsigned value = 0;
        const char* first = at;
        // Stops after three digits, so in "1234.1.1.1" the 4 is left over and fails the check for
        // a dot that follows.
        while (*at >= '0' && *at <= '9' && at - first < 3)
            value = value * 10 + unsigned(*at++ - '0');
        if (value > 255 || (*first == '0' && at - first > 1)) return false;
        r_octets[part] = uint8_t(value);
    }
    return *at == '\0';
}

// ---- Host names to addresses --------------------------------------------------------------------

struct AddressList {
    // Created with the first address, so null means that none has been collected.
    QVStringRef list = nullptr;
    // Goes false when the lookup fails or when an address cannot be appended, so a partly built
    // list is not taken for a full answer.
    bool ok = true;
    // For a lookup with a message.
    QVObjectHandle* object = nullptr;
    QVNameRef message = nullptr;
    // The text the caller asked about, with its port and endpoint if it had them, and not just the
    // host part that was looked up.
    QVStringRef host = nullptr;

    ~AddressList() {
        if (list != nullptr) QVValueRelease(list);
        if (object != nullptr) gQVPlatformClients.display->Release(object);
        if (message != nullptr) QVValueRelease(message);
        if (host != nullptr) QVValueRelease(host);
    }
};

bool AppendAddress(AddressList& x_list, const QVSocketAddress& address) {
    char text[16];
    QVNetworkFormatAddress(address, text);
    if (x_list.list == nullptr && !QVStringCreateMutable(0, x_list.list)) return false;
    // The separator goes in front of each address but the first, so the list has no trailing
    // newline.
    if (QVStringGetLength(x_list.list) != 0 && !QVStringAppendFormat(x_list.list, "\n"))
        return false;
    return QVStringAppendFormat(x_list.list, "%s", text);
}

// Returns true to ask for the next address and false to stop. Whatever was collected before a
// failure stays in the list, so readers have to look at ok first.
bool CollectAddress(void* context, bool success, bool, const QVSocketAddress* address, uint32_t) {
    auto* list = static_cast<AddressList*>(context);
    if (!success || address == nullptr) {
        list->ok = false;
        return false;
    }
    if (!AppendAddress(*list, *address)) {
        list->ok = false;
        return false;
    }
    return true;
}

// Collects like CollectAddress until the last address or a failure, then queues the message and
// frees the list. Returning false at the end keeps CompleteHostLookup from calling again with the
// freed list.
bool CollectAddressAndReport(void* context, bool success, bool is_last,
                             const QVSocketAddress* address, uint32_t length) {
    auto* list = static_cast<AddressList*>(context);
    bool more = CollectAddress(context, success, is_last, address, length);
    if (more && !is_last) return true;
    // The object may have been deleted while the lookup ran, so it is found again through its
    // handle; when it is gone no message is queued.
    QVObject* object = gQVPlatformClients.display->ObjectOf(list->object);
    QVDisplay* display = QVDisplay::GetCurrent();
    if (object != nullptr && display != nullptr) {
        // A failure at some later address discards the earlier ones: the message carries the full
        // list or an empty string.
        QVStringRef addresses = list->ok && list->list != nullptr ? list->list : kQVEmptyString;
        // The lookup is over either way; without memory for the callback it is lost.
        (void)display->QueueMessage(object, list->message, list->host, addresses);
    }
    delete list;
    return false;
}

}  // namespace

extern "C" {

// Raised once a lookup thread has started and lowered by the completion, so a lookup whose wait
// was broken off still counts until its completion runs.
int32_t gQVNetworkLookupsInProgress = 0;

// Case matters: "http" gives 80 and "HTTP" is not found. The port is left unwritten on failure.
bool QVNetworkLookupService(const char* name, uint16_t& r_port) {
    for (const Service& service : kServices) {
        if (std::strcmp(service.name, name) == 0) {
            r_port = service.port;
            return true;
        }
    }
    return false;
}

// Splits at the first colon. "example.com:http" gives example.com and 80, "example.com" gives port
// -1, ":80" gives a null host and port 80, and "example.com:" fails for its empty port. The
// outputs are written just on success.
bool QVNetworkSplitHostAndPort(QVStringRef text, QVStringRef& r_host, int32_t& r_port) {
    uint32_t colon = 0;
    if (!IndexOf(text, u':', colon)) {
        QVAutoStringRef host;
        // Null or empty text skips the copy and leaves the host null, which still counts as
        // success.
        if (text != nullptr && !QVStringIsEmpty(text) && !QVStringCopy(text, host.Out()))
            return false;
        r_host = host.Take();
        r_port = -1;
        return true;
    }
    QVAutoStringRef host, port_text;
    if (!Substring(text, 0, colon, host.Out()) ||
        !Substring(text, colon + 1, QVStringGetLength(text), port_text.Out()))
        return Fail("not a valid host:port string");
    NativeText port_chars;
    if (!port_chars.Make(port_text)) return Fail("can't set port");
    QVAutoNumberRef number;
    double value = 0;
    if (port_chars.Length() == 0) return Fail("not a valid port");
    // A number is tried first, and the service table is the fallback for text that does not parse
    // as one.
    if (QVNumberParse(port_text, number.Out())) {
        value = QVNumberFetchAsReal(number);
    } else {
        uint16_t service = 0;
        if (!QVNetworkLookupService(port_chars.Get(), service)) return Fail("not a valid port");
        value = service;
    }
    // The range test is written as a negation so that a value that is not a number fails too. The
    // comparison with floor refuses fractions such as 80.5.
    if (!(value >= 0 && value <= 65535) || value != std::floor(value))
        return Fail("not a valid port");
    // An empty host is given back as null, the same as for empty text without a colon, so callers
    // have one case to test.
    if (QVStringIsEmpty(host)) host.Reset();
    r_host = host.Take();
    r_port = int32_t(value);
    return true;
}

// Splits "host:port|endpoint" without checking the port. "a.b:80|x" gives "a.b", "80" and "x";
// parts that are absent come back as empty strings, not null.
bool QVNetworkSplitEndpoint(QVStringRef text, QVStringRef& r_host, QVStringRef& r_port,
                            QVStringRef& r_endpoint) {
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    uint32_t bar = length, colon = length;
    bool has_bar = IndexOf(text, u'|', bar);
    if (!has_bar) bar = length;
    // A colon after the bar belongs to the endpoint: "h|a:b" gives host "h", an empty port and
    // endpoint "a:b". Moving the colon to the bar makes the host end there.
    if (!IndexOf(text, u':', colon) || colon > bar) colon = bar;
    QVAutoStringRef host, port, endpoint;
    if (text == nullptr) {
        host.Reset(QVValueRetain(kQVEmptyString));
        port.Reset(QVValueRetain(kQVEmptyString));
        endpoint.Reset(QVValueRetain(kQVEmptyString));
    } else if (!Substring(text, 0, colon, host.Out()) ||
               !Substring(text, colon < bar ? colon + 1 : bar, bar, port.Out()) ||
               !Substring(text, has_bar ? bar + 1 : length, length, endpoint.Out())) {
        return false;
    }
    // Assigned after all three parts exist, so a failure leaves the caller's variables untouched.
    r_host = host.Take();
    r_port = port.Take();
    r_endpoint = endpoint.Take();
    return true;
}

bool QVNetworkGetHostPart(QVStringRef text, QVStringRef& r_host) {
    QVAutoStringRef host, port, endpoint;
    if (!QVNetworkSplitEndpoint(text, host.Out(), port.Out(), endpoint.Out())) return false;
    r_host = host.Take();
    return true;
}

// Drops the endpoint from the bar onward, then splits off the port. Without a callback it blocks
// and fills r_address; with one it returns once the lookup has started, and the address goes to
// the callback alone.
bool QVNetworkResolve(QVStringRef text, QVSocketAddress& r_address, QVResolveCallback callback,
                      void* context) {
    if (!QVSocketLayerIsStarted()) return false;
    QVAutoStringRef before_bar;
    uint32_t bar = 0;
    if (IndexOf(text, u'|', bar)) {
        if (!Substring(text, 0, bar, before_bar.Out())) return false;
    } else {
        before_bar = QVAutoStringRef::Retained(text != nullptr ? text : kQVEmptyString);
    }
    QVAutoStringRef host;
    int32_t port = -1;
    if (!QVNetworkSplitHostAndPort(before_bar, host.Out(), port)) return false;
    // Without a port, -1 becomes 80. The cast loses nothing, because the split yields either -1 or
    // a value from 0 to 65535.
    return QVNetworkResolveHostAndPort(host, uint16_t(port < 0 ? 80 : port), r_address, callback,
                                       context);
}

bool QVNetworkResolveNow(QVStringRef text, QVSocketAddress& r_address) {
    return QVNetworkResolve(text, r_address, nullptr, nullptr);
}

// Without a callback, plain dotted addresses are answered directly and other names wait for a
// lookup. With a callback, a lookup thread is used even for a dotted address, so the answer does
// not arrive inside this call.
bool QVNetworkResolveHostAndPort(QVStringRef host, uint16_t port, QVSocketAddress& r_address,
                                 QVResolveCallback callback, void* context) {
    if (host == nullptr || QVStringIsEmpty(host)) return false;
    NativeText name;
    if (!name.Make(host)) return false;
    if (callback == nullptr) {
        // An address needs no lookup thread, nor the wait for one.
        uint8_t octets[4];
        if (IsPlainDottedAddress(name.Get(), octets)) {
            r_address = {};
            r_address.family = kQVAddressFamilyInet;
            r_address.port_network = ToNetwork(port);
            std::memcpy(r_address.address, octets, sizeof octets);
            return true;
        }
        // May live on the stack: if the wait is broken off, WaitForJob clears the callback and
        // nothing writes here later.
        FirstAddress first;
        first.port_network = ToNetwork(port);
        // The found flag is tested as well, since the lookup also reports success for an empty
        // result list.
        if (!QVNetworkLookupHost(name.Get(), nullptr, 1, true, TakeFirstAddress, &first) ||
            !first.found)
            return false;
        r_address = first.address;
        return true;
    }
    auto* job = new (std::nothrow) ResolveJob{ToNetwork(port), callback, context};
    if (job == nullptr) return false;
    if (!QVNetworkLookupHost(name.Get(), nullptr, 1, false, FinishResolve, job)) {
        // A lookup that does not wait fails just before its thread has started, so FinishResolve
        // has not run and the job is still ours to free.
        delete job;
        return false;
    }
    return true;
}

bool QVNetworkResolveHostAndPortNow(QVStringRef host, uint16_t port, QVSocketAddress& r_address) {
    return QVNetworkResolveHostAndPort(host, port, r_address, nullptr, nullptr);
}

// Starts a worker for the lookup and either returns at once or waits for the completion. Without
// waiting, true means the thread was started and the callback will bring the outcome. With
// waiting, the callback has run before a true return.
bool QVNetworkLookupHost(const char* host, const char* service, int32_t socket_type, bool wait,
                         QVHostLookupCallback callback, void* context) {
    auto* job = new (std::nothrow) HostLookup;
    if (job == nullptr) return false;
    job->host = CopyText(host);
    job->service = CopyText(service);
    job->socket_type = socket_type;
    job->wait = wait;
    job->callback = callback;
    job->context = context;
    // A null service is allowed, so a null copy counts as failure just when a service was given.
    // The thread start comes last because the worker may read the job from that moment on.
    if (job->host == nullptr || (service != nullptr && job->service == nullptr) ||
        !QVResolverStartThread(RunHostLookup, job)) {
        delete job;
        return false;
    }
    gQVNetworkLookupsInProgress += 1;
    // Without waiting the job now belongs to the completion and must not be used again here.
    if (!wait) return true;
    // After a broken-off wait the job is the completion's, so it is not deleted on this path.
    if (!WaitForJob(job, CompleteHostLookup)) return false;
    // Read before the delete, as the flag is part of the job.
    bool success = job->success;
    delete job;
    return success;
}

bool QVNetworkAddressToName(const QVSocketAddress& address, uint32_t length, bool lookup, bool wait,
                            QVAddressNameCallback callback, void* context) {
    // Refuses a buffer too short to hold a full address before it is copied.
    if (length < sizeof(QVSocketAddress)) return false;
    // Without a lookup the dotted text is passed to the callback before this returns, even when
    // wait is false.
    if (!lookup) {
        char text[16];
        QVNetworkFormatAddress(address, text);
        if (callback != nullptr) callback(context, true, text);
        return true;
    }
    auto* job = new (std::nothrow) AddressLookup;
    if (job == nullptr) return false;
    job->address = address;
    job->wait = wait;
    job->callback = callback;
    job->context = context;
    if (!QVResolverStartThread(RunAddressLookup, job)) {
        delete job;
        return false;
    }
    gQVNetworkLookupsInProgress += 1;
    // From here the completion frees a job nobody waits for, so it must not be touched after this
    // point.
    if (!wait) return true;
    if (!WaitForJob(job, CompleteAddressLookup)) return false;
    bool success = job->success;
    delete job;
    return success;
}

// Turns the callback form into a string by always waiting, which is why the answer can be a local
// variable.
bool QVNetworkAddressToString(const QVSocketAddress& address, uint32_t length, bool lookup,
                              QVStringRef& r_string) {
    struct Answer {
        QVStringRef string = nullptr;
        bool ok = false;
    } answer;
    // Captures nothing, so it converts to the plain function pointer the lookup takes; the answer
    // travels through the context.
    auto keep = [](void* context, bool success, const char* name) {
        auto* into = static_cast<Answer*>(context);
        if (success && name != nullptr)
            into->ok = QVStringCreateWithNativeChars(name, std::strlen(name), into->string);
    };
    if (!QVNetworkAddressToName(address, length, lookup, true, keep, &answer) || !answer.ok) {
        if (answer.string != nullptr) QVValueRelease(answer.string);
        return false;
    }
    // The reference made in the callback passes to the caller, who must release it.
    r_string = answer.string;
    return true;
}

void QVNetworkFormatAddress(const QVSocketAddress& address, char (&r_text)[16]) {
    std::snprintf(r_text, sizeof r_text, "%u.%u.%u.%u", address.address[0], address.address[1],
                  address.address[2], address.address[3]);
}

bool QVNetworkParseDottedAddress(const char* text, uint32_t length, uint8_t (&r_bytes)[4]) {
    uint32_t part = 0, at = 0;
    for (; part < 4; ++part) {
        uint32_t value = 0, digits = 0;
        // Lets a fourth digit be read so that the check below can refuse it: "1234" counts four
        // digits and fails.
        while (at < length && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + uint32_t(text[at] - '0');
            at += 1;
            digits += 1;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        r_bytes[part] = uint8_t(value);
        if (part < 3) {
            if (at >= length || text[at] != '.') return false;
            at += 1;
        }
    }
    return at == length;
}

// The thread is detached, so nobody can join it; the argument must stay alive until the function
// has finished with it.
bool QVResolverStartThread(void (*function)(void*), void* argument) {
    try {
        std::thread(function, argument).detach();
    } catch (...) {
        return false;
    }
    return true;
}

bool QVNetworkResolveToAddressText(QVStringRef name, QVStringRef& r_text) {
    QVSocketAddress address;
    if (!QVNetworkResolveNow(name, address)) return false;
    char text[16];
    QVNetworkFormatAddress(address, text);
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}

// A stopped socket layer or a failed query gives an empty string and still succeeds; false is left
// for a string that could not be made.
bool QVNetworkGetLocalIPAddress(QVStringRef& r_text) {
    QVSocketAddress address;
    if (!QVSocketLayerIsStarted() || !QVSocketSystemGetLocalInterfaceAddress(address))
        return QVStringCopy(kQVEmptyString, r_text);
    char text[16];
    QVNetworkFormatAddress(address, text);
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_text);
}

bool QVNetworkGetHostName(QVStringRef& r_text) {
    char name[kQVHostNameSize] = {};
    if (!QVSocketLayerIsStarted() || !QVSocketSystemGetHostName(name, sizeof name))
        return QVStringCopy(kQVEmptyString, r_text);
    return QVStringCreateWithNativeChars(name, std::strlen(name), r_text);
}

// Gives an empty name with the result "invalid host address" when the lookup fails, and still
// returns true, so a bad address does not abort the script.
bool QVNetworkHostAddressToName(QVStringRef text, QVStringRef& r_name) {
    if (!QVSocketLayerIsStarted()) return QVStringCopy(kQVEmptyString, r_name);
    QVAutoStringRef host, name;
    QVSocketAddress address;
    if (QVNetworkGetHostPart(text, host.Out()) &&
        QVNetworkResolveHostAndPortNow(host, 0, address) &&
        QVNetworkAddressToString(address, sizeof address, true, name.Out())) {
        // Clears the result text, so a message left by an earlier call is not taken for this
        // one's.
        QVSystemSetResultText(nullptr);
        r_name = name.Take();
        return true;
    }
    QVSystemSetResultText("invalid host address");
    return QVStringCopy(kQVEmptyString, r_name);
}

// Without a message it waits and returns the addresses, one a line. With a message it returns an
// empty list at once and the addresses arrive later through CollectAddressAndReport.
bool QVNetworkHostNameToAddress(QVStringRef text, QVObject* object, QVNameRef message,
                                QVStringRef& r_list) {
    if (!QVSocketLayerIsStarted()) return QVStringCopy(kQVEmptyString, r_list);
    QVAutoStringRef host;
    NativeText name;
    if (!QVNetworkGetHostPart(text, host.Out()) || !name.Make(host)) return false;
    if (message == nullptr) {
        AddressList list;
        // The lookup can succeed while the list could not be built, so both are checked.
        if (QVNetworkLookupHost(name.Get(), nullptr, 1, true, CollectAddress, &list) && list.ok) {
            QVSystemSetResultText(nullptr);
            if (list.list == nullptr) return QVStringCopy(kQVEmptyString, r_list);
            return QVStringCopy(list.list, r_list);
        }
        QVSystemSetResultText("invalid host address");
        return QVStringCopy(kQVEmptyString, r_list);
    }
    auto* list = new (std::nothrow) AddressList;
    if (list == nullptr) return false;
    if (QVObjectHandle* handle = gQVPlatformClients.display->HandleOf(object)) {
        // Holds the handle, not the object, across the lookup, so the object may be deleted
        // meanwhile; AddressList releases the handle.
        gQVPlatformClients.display->Retain(handle);
        list->object = handle;
    }
    list->message = static_cast<QVNameRef>(QVValueRetain(message));
    list->host = static_cast<QVStringRef>(QVValueRetain(text != nullptr ? text : kQVEmptyString));
    if (!QVNetworkLookupHost(name.Get(), nullptr, 1, false, CollectAddressAndReport, list)) {
        // The callback has not run when starting the lookup fails, so the list is freed here;
        // after a successful start it belongs to the callback.
        delete list;
        QVSystemSetResultText("invalid host address");
        return QVStringCopy(kQVEmptyString, r_list);
    }
    QVSystemSetResultText(nullptr);
    return QVStringCopy(kQVEmptyString, r_list);
}

}  // extern "C"
