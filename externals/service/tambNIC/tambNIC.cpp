// tambNIC: the device's network interfaces as the system lists them: names, hardware addresses,
// IPv4 and IPv6 addresses with their masks and broadcast addresses, and whether the Wi-Fi,
// Bluetooth, hotspot and cellular interfaces are up. Every call lists them afresh.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// One address of an interface.
struct NICIPInfo {
    // The three texts are in the form inet_ntop writes. Each comes from AddressText, so it is
    // empty when the system gave no such address or one of another family.
    std::string ip;
    std::string netmask;
    // The broadcast address, or the other end of a point-to-point link.
    std::string broadcastIP;
};

// One interface.
class NICInfo {
public:
    std::string interfaceName;
    // Twelve upper-case hexadecimal digits; empty until a six-byte link-layer address is seen.
    std::string macAddress;
    // Both lists keep the order in which the system names the addresses. Scripts count from 1, so
    // the first element here is pIP 1 in tambNICIPInfo.
    std::vector<NICIPInfo> nicIPInfos;
    std::vector<NICIPInfo> nicIPv6Infos;

    static std::vector<NICInfo> nicInfos();

    // The six groups of the address joined with the separator; empty without an address.
    std::string getMacAddressWithSeparator(const std::string& separator) const {
        // With twelve digits guaranteed, each substr below yields a full pair: 0A1B2C3D4E5F with
        // "-" becomes 0A-1B-2C-3D-4E-5F.
        if (macAddress.size() != 12) return "";
        std::string joined;
        for (size_t i = 0; i < 12; i += 2) {
            if (i != 0) joined += separator;
            joined += macAddress.substr(i, 2);
        }
        return joined;
    }
};

// Room is the size of the buffer inet_ntop may fill, its closing zero included. If it cannot
// convert the address or the text does not fit, the answer is empty. The callers' 64 and 256 are
// well above the longest IPv4 and IPv6 texts.
std::string Text(int family, const void* address, size_t room) {
    std::vector<char> buffer(room, '\0');
    if (inet_ntop(family, address, buffer.data(), socklen_t(room)) == nullptr) return "";
    return buffer.data();
}

std::string AddressText(const sockaddr* address, int family) {
    // This test has to come before the casts: the IPv4 and IPv6 structures keep their address at
    // different offsets, so one read as the other would give a wrong text. Null is ordinary here,
    // as an entry need not have a netmask or a broadcast address.
    if (address == nullptr || address->sa_family != family) return "";
    if (family == AF_INET)
        return Text(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 64);
    return Text(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 256);
}

// getifaddrs gives one entry per address, not per interface, so entries with the same name are
// gathered into one NICInfo. An interface listed once for its hardware address, once for IPv4 and
// once for IPv6 ends as a single element with all three. The elements stand in the order in which
// their names first appear.
std::vector<NICInfo> NICInfo::nicInfos() {
    std::vector<NICInfo> infos;
    ifaddrs* list = nullptr;
    // On failure the caller gets an empty list, which looks the same as a device without
    // interfaces.
    if (getifaddrs(&list) != 0 || list == nullptr) return infos;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        std::string name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        NICInfo* info = nullptr;
        for (NICInfo& each : infos)
            if (each.interfaceName == name) info = &each;
        // The pointer is looked up anew for each entry because emplace_back may move the elements;
        // one kept from an earlier round could dangle.
        if (info == nullptr) {
            infos.emplace_back();
            info = &infos.back();
            info->interfaceName = name;
        }
        const sockaddr* address = entry->ifa_addr;
        // An interface without any address is still listed, since its element was added above.
        if (address == nullptr) continue;
        switch (address->sa_family) {
            case AF_PACKET: {
                // The address's own bytes: a shorter one (loopback, tunnels) is no MAC.
                auto link = reinterpret_cast<const sockaddr_ll*>(address);
                // This break leaves the switch, not the loop, so macAddress stays as it was and
                // the next entry is read.
                if (link->sll_halen != 6) break;
                // Twelve digits and the closing zero. The address bytes are unsigned, so %02X
                // writes exactly two digits for each: 10 becomes 0A.
                char text[13];
                std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", link->sll_addr[0],
                              link->sll_addr[1], link->sll_addr[2], link->sll_addr[3],
                              link->sll_addr[4], link->sll_addr[5]);
                info->macAddress = text;
                break;
            }
            case AF_INET:
            case AF_INET6: {
                int family = address->sa_family;
                // The netmask and broadcast address are read with the family of the address
                // itself, so a missing one becomes an empty text and the entry is kept all the
                // same.
                NICIPInfo ip{AddressText(address, family), AddressText(entry->ifa_netmask, family),
                             AddressText(entry->ifa_broadaddr, family)};
                (family == AF_INET ? info->nicIPInfos : info->nicIPv6Infos).push_back(ip);
                break;
            }
            default:
                break;
        }
    }
    // Everything kept was copied into strings, so nothing in infos points into the list any more.
    freeifaddrs(list);
    return infos;
}

// compare cuts the length down to what the text has, so a text shorter than the prefix is simply
// unequal and nothing is read past its end.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The third private range, 172.16.0.0 to 172.31.255.255.
bool InPrivate172(const std::string& ip) {
    if (!StartsWith(ip, "172.")) return false;
    int second = std::atoi(ip.c_str() + 4);
    return second >= 16 && second <= 31 && ip.find('.', 4) != std::string::npos;
}

// A snapshot of every interface, taken on first use.
class NICInfoSummary {
public:
    // The first call fills infos_ and later ones return the same list, so pointers to its elements
    // stay good for the life of the summary. An empty or failed listing also counts as taken and
    // is not tried again.
    const std::vector<NICInfo>& nicInfos() {
        if (!taken_) {
            infos_ = NICInfo::nicInfos();
            taken_ = true;
        }
        return infos_;
    }

    // Names are compared exactly, with case. The pointer belongs to this summary and must not be
    // used after it is gone.
    const NICInfo* findNICInfo(const std::string& name) {
        for (const NICInfo& info : nicInfos())
            if (info.interfaceName == name) return &info;
        return nullptr;
    }

    // These four look for a fixed interface name and count it as up when it has at least one IPv4
    // address. An interface with only IPv6 addresses, or one that is not listed, gives false.
    bool isWifiConnected() { return HasIPv4("en0"); }
    bool isBluetoothConnected() { return HasIPv4("en2"); }
    bool isPersonalHotspotActivated() { return HasIPv4("bridge0"); }
    bool is3GConnected() { return HasIPv4("pdp_ip0"); }
    bool isWifiConnectedToNAT() {
        const NICInfo* wifi = findNICInfo("en0");
        if (wifi == nullptr) return false;
        for (const NICIPInfo& ip : wifi->nicIPInfos)
            if (StartsWith(ip.ip, "192.168.") || StartsWith(ip.ip, "10.") || InPrivate172(ip.ip))
                return true;
        return false;
    }

    // The IPv4 addresses other than the loopback's and the unspecified one, with their
    // interfaces.
    std::vector<const NICInfo*> availableNicInfos() {
        // An interface is added once for each fitting address, so one with two such addresses
        // appears twice. That keeps this list in step with availableIPInfov4: the same position in
        // both means the same address.
        std::vector<const NICInfo*> found;
        for (const NICInfo& info : nicInfos())
            for (const NICIPInfo& ip : info.nicIPInfos)
                if (Available(ip)) found.push_back(&info);
        return found;
    }
    std::vector<const NICIPInfo*> availableIPInfov4() {
        std::vector<const NICIPInfo*> found;
        for (const NICInfo& info : nicInfos())
            for (const NICIPInfo& ip : info.nicIPInfos)
                if (Available(ip)) found.push_back(&ip);
        return found;
    }
    const NICInfo* anyAvailableNicInfo() {
        // The list found is temporary, but its pointers lead into infos_, so the one returned
        // outlives it.
        std::vector<const NICInfo*> found = availableNicInfos();
        return found.empty() ? nullptr : found.front();
    }
    std::string anyAvailableIPv4() {
        std::vector<const NICIPInfo*> found = availableIPInfov4();
        return found.empty() ? "" : found.front()->ip;
    }
    std::vector<std::string> broadcastIPs() {
        // An address that is its own broadcast address is passed over, as is the loopback's.
        std::vector<std::string> found;
        for (const NICInfo& info : nicInfos())
            for (const NICIPInfo& ip : info.nicIPInfos)
                if (ip.ip != "127.0.0.1" && ip.ip != ip.broadcastIP)
                    found.push_back(ip.broadcastIP);
        return found;
    }

    // A dotted IPv4 text as a number; 0 unless it has exactly four parts.
    static uint32_t intFromIPString(const std::string& given) {
        // Blanks around the text are dropped first; a text of nothing but blanks ends here with 0.
        size_t first = given.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return 0;
        std::string text = given.substr(first, given.find_last_not_of(" \t\r\n") - first + 1);
        std::vector<std::string> parts;
        size_t start = 0;
        // Each round takes the part before the next dot, and the rest after the last dot is added
        // below. Empty parts count, so 1.2.3. has four parts, and the last is read as 0.
        for (size_t at; (at = text.find('.', start)) != std::string::npos; start = at + 1)
            parts.push_back(text.substr(start, at - start));
        parts.push_back(text.substr(start));
        if (parts.size() != 4) return 0;
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value += uint32_t(std::atoi(parts[i].c_str())) << (24 - 8 * i);
        return value;
    }

    // The process's shared snapshot, made on first call; refresh takes a new one.
    static std::shared_ptr<NICInfoSummary> shared() {
        // The lock covers both the test and the creation, so two threads making the first call get
        // the same object.
        std::lock_guard<std::mutex> hold(SharedLock());
        std::shared_ptr<NICInfoSummary>& held = Shared();
        if (held == nullptr) held = std::make_shared<NICInfoSummary>();
        return held;
    }
    // The inner block lets go of the lock before shared takes it again; a std::mutex locked twice
    // by one thread would hang. Whoever holds the old snapshot keeps it alive until letting go of
    // it.
    static std::shared_ptr<NICInfoSummary> refresh() {
        {
            std::lock_guard<std::mutex> hold(SharedLock());
            Shared().reset();
        }
        return shared();
    }

private:
    static bool Available(const NICIPInfo& ip) {
        return ip.ip != "127.0.0.1" && ip.ip != "0.0.0.0";
    }
    bool HasIPv4(const char* name) {
        const NICInfo* info = findNICInfo(name);
        return info != nullptr && !info->nicIPInfos.empty();
    }
    static std::mutex& SharedLock() {
        static std::mutex lock;
        return lock;
    }
    // The reference leads to the one static pointer, so it may be used only while SharedLock is
    // held.
    static std::shared_ptr<NICInfoSummary>& Shared() {
        static std::shared_ptr<NICInfoSummary> held;
        return held;
    }

    std::vector<NICInfo> infos_;
    // Kept apart from infos_.empty(), so that an empty listing is known from one not yet made.
    bool taken_ = false;
};

// The words are literals, so they stay valid after the summary that was asked is gone.
const char* Truth(bool value) {
    return value ? "true" : "false";
}

std::string tambNICInterfaces() {
    NICInfoSummary summary;
    std::string names;
    for (const NICInfo& info : summary.nicInfos()) {
        if (!names.empty()) names += '\n';
        names += info.interfaceName;
    }
    return names;
}

// An unknown interface and one without a six-byte hardware address both give an empty text.
std::string tambNICMacAddress(const char* pInterface) {
    NICInfoSummary summary;
    const NICInfo* info = summary.findNICInfo(pInterface);
    return info != nullptr ? info->getMacAddressWithSeparator("-") : "";
}

// The list returned lies inside the summary, which is why the caller makes the summary and keeps
// it while reading. Any version other than 6 means IPv4; null means there is no such interface.
const std::vector<NICIPInfo>* AddressesOf(NICInfoSummary& summary, const char* name,
                                          int32_t version) {
    const NICInfo* info = summary.findNICInfo(name);
    if (info == nullptr) return nullptr;
    return version == 6 ? &info->nicIPv6Infos : &info->nicIPInfos;
}

int32_t tambNICIPCount(const char* pInterface, int32_t pVersion) {
    NICInfoSummary summary;
    const std::vector<NICIPInfo>* addresses = AddressesOf(summary, pInterface, pVersion);
    return addresses != nullptr ? int32_t(addresses->size()) : 0;
}

enum : int32_t { kIP = 0, kNetmask = 1, kBroadcast = 2 };

std::string tambNICIPInfo(const char* pInterface, int32_t pIP, int32_t pProperty,
                          int32_t pVersion) {
    NICInfoSummary summary;
    const std::vector<NICIPInfo>* addresses = AddressesOf(summary, pInterface, pVersion);
    // pIP counts from 1: with two addresses, 1 and 2 are good, while 0 and 3 give an empty text.
    // The lower bound must be tested too, since 0 would wrap round to a huge index below.
    if (addresses == nullptr || pIP < 1 || size_t(pIP) > addresses->size()) return "";
    const NICIPInfo& ip = (*addresses)[size_t(pIP) - 1];
    return pProperty == kIP ? ip.ip : pProperty == kNetmask ? ip.netmask : ip.broadcastIP;
}

// ---- The stubs ----

const XJEnumWord kVersionWords[] = {{"v4", 4}, {"v6", 6}};
// The number is the count of words in the table above and must change with it, as must the 3 of
// kProperties and the counts in the declarations below.
const XJEnum kVersions = {kVersionWords, 2};
const XJEnumWord kPropertyWords[] = {{"IP", kIP}, {"netmask", kNetmask}, {"broadcast", kBroadcast}};
const XJEnum kProperties = {kPropertyWords, 3};

const XJParam kInterfaceParams[] = {
    {"pInterface", XJParamType::kCString, false, 0, nullptr, nullptr}};
const XJParam kCountParams[] = {{"pInterface", XJParamType::kCString, false, 0, nullptr, nullptr},
                                {"pVersion", XJParamType::kEnum, true, 4, nullptr, &kVersions}};
const XJParam kInfoParams[] = {{"pInterface", XJParamType::kCString, false, 0, nullptr, nullptr},
                               {"pIP", XJParamType::kInt, false, 0, nullptr, nullptr},
                               {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kProperties},
                               {"pVersion", XJParamType::kEnum, true, 4, nullptr, &kVersions}};

// Shared by every handler without parameters, the list of interfaces as well as the yes-or-no
// questions, because those answer with the text "true" or "false".
const XJHandlerDecl kQuestion = {nullptr, 0, XJResultType::kCString, nullptr};
const XJHandlerDecl kMac = {kInterfaceParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kCount = {kCountParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kInfo = {kInfoParams, 4, XJResultType::kCString, nullptr};

// The summary is a temporary that takes its own listing and is gone at the end of the expression,
// so the text result is a heap copy made by strdup.
XJ_STUB_BODY(tambNICis3GConnected, kQuestion, 0, text,
             strdup(Truth(NICInfoSummary().is3GConnected())))
XJ_STUB_BODY(tambNICisBluetoothConnected, kQuestion, 0, text,
             strdup(Truth(NICInfoSummary().isBluetoothConnected())))
XJ_STUB_BODY(tambNICisPersonalHotspotActivated, kQuestion, 0, text,
             strdup(Truth(NICInfoSummary().isPersonalHotspotActivated())))
XJ_STUB_BODY(tambNICisWifiConnected, kQuestion, 0, text,
             strdup(Truth(NICInfoSummary().isWifiConnected())))
XJ_STUB_BODY(tambNICisWifiConnectedToNAT, kQuestion, 0, text,
             strdup(Truth(NICInfoSummary().isWifiConnectedToNAT())))
XJ_STUB_BODY(tambNICInterfaces, kQuestion, 0, text, strdup(tambNICInterfaces().c_str()))
XJ_STUB_BODY(tambNICMacAddress, kMac, 1, text, strdup(tambNICMacAddress(args[0].text).c_str()))
XJ_STUB_BODY(tambNICIPCount, kCount, 2, integer, tambNICIPCount(args[0].text, args[1].integer))
XJ_STUB_BODY(
    tambNICIPInfo, kInfo, 4, text,
    strdup(tambNICIPInfo(args[0].text, args[1].integer, args[2].integer, args[3].integer).c_str()))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambNICis3GConnected)
STUB(tambNICisBluetoothConnected)
STUB(tambNICisPersonalHotspotActivated)
STUB(tambNICisWifiConnected)
STUB(tambNICisWifiConnectedToNAT)
STUB(tambNICInterfaces)
STUB(tambNICMacAddress)
STUB(tambNICIPCount)
STUB(tambNICIPInfo)

#define ROW(NAME) \
    { kQVExternalHandlerFunction, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(tambNICis3GConnected),
    ROW(tambNICisBluetoothConnected),
    ROW(tambNICisPersonalHotspotActivated),
    ROW(tambNICisWifiConnected),
    ROW(tambNICisWifiConnectedToNAT),
    ROW(tambNICInterfaces),
    ROW(tambNICMacAddress),
    ROW(tambNICIPCount),
    ROW(tambNICIPInfo),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing to prepare: each handler makes its own summary when it is called.
bool tambNICStartup(void) {
    return true;
}

void tambNICShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambNIC, kQVExternalHandlers)
