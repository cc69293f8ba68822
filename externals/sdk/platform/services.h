// The platform's service browser and network service, real on Linux: over avahi's client
// library talking to avahi-daemon through D-Bus, their delegates called on the main run loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

class ZPNetService;
class ZPNetServiceBrowser;

// The error dictionaries hold these two keys.
#define ZP_NET_SERVICES_ERROR_CODE "NSNetServicesErrorCode"
#define ZP_NET_SERVICES_ERROR_DOMAIN "NSNetServicesErrorDomain"
enum : int32_t {
    kZPNetServicesUnknownError = -72000,
    kZPNetServicesCollisionError = -72001,
    kZPNetServicesNotFoundError = -72002,
    kZPNetServicesBadArgumentError = -72004,
    kZPNetServicesTimeoutError = -72007,
};

class ZP_EXPORT ZPNetServiceBrowserDelegate {
public:
    virtual ~ZPNetServiceBrowserDelegate() = default;
    virtual void NetServiceBrowserWillSearch(ZPNetServiceBrowser*) {}
    virtual void NetServiceBrowserDidNotSearch(ZPNetServiceBrowser*, ZPDictionary*) {}
    virtual void NetServiceBrowserDidFindService(ZPNetServiceBrowser*, ZPNetService*, bool) {}
    virtual void NetServiceBrowserDidRemoveService(ZPNetServiceBrowser*, ZPNetService*, bool) {}
    virtual void NetServiceBrowserDidStopSearch(ZPNetServiceBrowser*) {}
};

class ZP_EXPORT ZPNetServiceDelegate {
public:
    virtual ~ZPNetServiceDelegate() = default;
    virtual void NetServiceWillPublish(ZPNetService*) {}
    virtual void NetServiceDidPublish(ZPNetService*) {}
    virtual void NetServiceDidNotPublish(ZPNetService*, ZPDictionary*) {}
    virtual void NetServiceDidResolveAddress(ZPNetService*) {}
    virtual void NetServiceDidNotResolve(ZPNetService*, ZPDictionary*) {}
};

struct ZPServiceState;

class ZP_EXPORT ZPNetServiceBrowser final : public ZPObject {
public:
    static ZPNetServiceBrowser* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<NetServiceBrowser>"; }
    // Not retained: the delegate clears itself before it goes.
    void SetDelegate(ZPNetServiceBrowserDelegate* delegate) { delegate_ = delegate; }
    ZPNetServiceBrowserDelegate* Delegate() const { return delegate_; }
    // An empty domain is the default one.
    void SearchForServicesOfType(const std::string& type, const std::string& domain);
    void Stop();

protected:
    ~ZPNetServiceBrowser() override;

private:
    friend struct ZPServiceState;
    void StopSearching(bool tell);
    ZPNetServiceBrowserDelegate* delegate_ = nullptr;
    ZPServiceState* state_ = nullptr;
};

class ZP_EXPORT ZPNetService final : public ZPObject {
public:
    // A service to publish; none for an empty type or a port outside 0 to 65535. An empty name
    // is the host's own.
    static ZPNetService* MakeToPublish(const std::string& domain, const std::string& type,
                                       const std::string& name, int32_t port);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<NetService " + name_ + ">"; }
    void SetDelegate(ZPNetServiceDelegate* delegate) { delegate_ = delegate; }
    ZPNetServiceDelegate* Delegate() const { return delegate_; }
    const std::string& Name() const { return name_; }
    // With their final dots, as the platform writes them: "_http._tcp.", "local.".
    const std::string& Type() const { return type_; }
    const std::string& Domain() const { return domain_; }
    // Known once resolved.
    std::string HostName() const;
    int32_t Port() const;
    // Socket addresses (sockaddr_in, sockaddr_in6) as data.
    std::vector<std::string> Addresses() const;
    // Gives up after `timeout` seconds; 0 waits as long as the platform does.
    void ResolveWithTimeout(double timeout);
    void Publish();
    void Stop();

protected:
    ~ZPNetService() override;

private:
    friend struct ZPServiceState;
    ZPNetServiceDelegate* delegate_ = nullptr;
    ZPServiceState* state_ = nullptr;
    std::string name_, type_, domain_, host_;
    int32_t port_ = -1;
};
