/*
 * Browses for, resolves and publishes network services through the Avahi client library, and
 * reports the outcomes to delegates on the main run loop. Browsers and services share one counted
 * daemon client, whose callbacks run on the poll's own thread, so what those callbacks touch is
 * guarded by the poll's lock. Browsing collects the interface and protocol pairs on which a
 * service is seen; resolving starts a resolver for each pair and ends when the last one has
 * answered or time runs out. Callbacks don't call delegates themselves but post the call, with a
 * reference that keeps the object alive until then.
 */
#include "externals/sdk/platform/services.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <netinet/in.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "externals/sdk/platform/runloop.h"

namespace {

// One client of the daemon for the process, with the thread its callbacks run on (holding the
// poll's lock), while a browser or a service lives.
struct Client {
    // Null when the poll could not be made; the client is then null as well.
    AvahiThreadedPoll* poll = nullptr;
    // Null when the client could not be made or its thread did not start. The rest of the code
    // tests this pointer before it asks the daemon for anything.
    AvahiClient* client = nullptr;
    // What Avahi reported when creating the client failed; a search or publication that finds no
    // client passes it on through CodeOf.
    int error = 0;
    // Counted under ClientLock, not under the poll's lock.
    uint32_t users = 0;
};

std::mutex& ClientLock() {
    static std::mutex lock;
    return lock;
}

Client*& TheClient() {
    static Client* client = nullptr;
    return client;
}

void ClientCallback(AvahiClient*, AvahiClientState, void*) {}

// Another user of a client already running: from its own callbacks, under the poll's lock.
Client* AcquireClientLocked(Client* client) {
    std::lock_guard<std::mutex> hold(ClientLock());
    // The browser whose callback is running is itself a user, so the count is above zero and the
    // client cannot go away here.
    ++client->users;
    return client;
}

// Returns an object even when the daemon cannot be reached, so each caller has something to count
// and release. Such a failed client is shared too: a new attempt is made only after its last user
// has released it.
Client* AcquireClient() {
    std::lock_guard<std::mutex> hold(ClientLock());
    Client*& client = TheClient();
    if (client == nullptr) {
        client = new Client;
        client->poll = avahi_threaded_poll_new();
        if (client->poll != nullptr) {
            client->client = avahi_client_new(avahi_threaded_poll_get(client->poll),
                                              static_cast<AvahiClientFlags>(0), ClientCallback,
                                              nullptr, &client->error);
            if (client->client != nullptr && avahi_threaded_poll_start(client->poll) < 0) {
                // Without a running thread no callback would ever arrive, so the client is given
                // up and later calls see it as absent.
                avahi_client_free(client->client);
                client->client = nullptr;
            }
        }
    }
    ++client->users;
    return client;
}

// The last user tears the client down. This must not run on the callbacks' thread or under the
// poll's lock, because stopping the poll waits for that thread to end.
void ReleaseClient(Client* client) {
    std::lock_guard<std::mutex> hold(ClientLock());
    if (client == nullptr || --client->users != 0) return;
    if (client->client != nullptr) {
        // Stopped first, so no callback can run while the client is being freed.
        avahi_threaded_poll_stop(client->poll);
        avahi_client_free(client->client);
    }
    // Freed after the client, which was built on this poll.
    if (client->poll != nullptr) avahi_threaded_poll_free(client->poll);
    delete client;
    // Lets the next AcquireClient start afresh instead of returning the deleted object.
    TheClient() = nullptr;
}

// Set while the callbacks' thread runs one of ours: it holds the poll's lock already.
thread_local bool tInCallback = false;

// Placed at the top of a callback, so each early return clears the flag as well. The flag is not a
// count: an inner instance would clear it for the outer one.
class InCallback {
public:
    InCallback() { tInCallback = true; }
    ~InCallback() { tInCallback = false; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;
};

// Holds the callbacks' thread off while another thread changes what they touch.
class PollLock {
public:
    // The decision is made once and kept as a pointer, so the destructor unlocks exactly when the
    // constructor locked. Without a client there is no thread to hold off.
    explicit PollLock(Client* client)
        : poll_(client->client != nullptr && !tInCallback ? client->poll : nullptr) {
        if (poll_ != nullptr) avahi_threaded_poll_lock(poll_);
    }
    ~PollLock() {
        if (poll_ != nullptr) avahi_threaded_poll_unlock(poll_);
    }
    PollLock(const PollLock&) = delete;
    PollLock& operator=(const PollLock&) = delete;

private:
    AvahiThreadedPoll* poll_;
};

// The delegate's call on the main run loop, the object kept alive until it ran.
void Deliver(ZPObject* object, std::function<void()> work) {
    // Retained before posting, on the calling thread, because the owner may release the object
    // before the run loop takes its turn. The matching release follows the work, so the object's
    // destructor may run there.
    object->Retain();
    ZPRunLoopPerform([object, work = std::move(work)] {
        work();
        object->Release();
    });
}

// Holds the code and a fixed domain of 10. Null when an allocation failed, so callers test it
// before releasing it, though the delegate still receives the null.
ZPDictionary* ErrorDictionary(int32_t code) {
    ZPObject* keys[2] = {
        ZPString::MakeUtf8(ZP_NET_SERVICES_ERROR_CODE, strlen(ZP_NET_SERVICES_ERROR_CODE)),
        ZPString::MakeUtf8(ZP_NET_SERVICES_ERROR_DOMAIN, strlen(ZP_NET_SERVICES_ERROR_DOMAIN))};
    ZPObject* values[2] = {ZPNumber::MakeInteger(code), ZPNumber::MakeInteger(10)};
    ZPDictionary* dictionary =
        keys[0] != nullptr && keys[1] != nullptr && values[0] != nullptr && values[1] != nullptr
            ? ZPDictionary::Make(keys, values, 2)
            : nullptr;
    // The references made here are given up whether or not the dictionary was built.
    for (ZPObject* object : {keys[0], keys[1], values[0], values[1]})
        if (object != nullptr) object->Release();
    return dictionary;
}

// Each address once, in the order they came.
void AddAddress(std::vector<std::string>& addresses, const char* bytes, size_t length) {
    // The text holds the raw bytes of a socket address, zeros included, so the length must be
    // given. Comparison covers the port too: the same host on another port is a separate entry.
    std::string address(bytes, length);
    for (const std::string& known : addresses)
        if (known == address) return;
    addresses.push_back(address);
}

// Codes not listed, 0 among them, fall through to the unknown error.
int32_t CodeOf(int avahi_error) {
    return avahi_error == AVAHI_ERR_COLLISION   ? kZPNetServicesCollisionError
           : avahi_error == AVAHI_ERR_TIMEOUT   ? kZPNetServicesTimeoutError
           : avahi_error == AVAHI_ERR_NOT_FOUND ? kZPNetServicesNotFoundError
           : avahi_error == AVAHI_ERR_INVALID_SERVICE_TYPE || avahi_error == AVAHI_ERR_INVALID_PORT
               ? kZPNetServicesBadArgumentError
               : kZPNetServicesUnknownError;
}

// The daemon's form of a type or domain: without the final dot; the platform's: with it.
std::string Bare(const std::string& text) {
    // Takes off one dot at most: "_http._tcp." becomes "_http._tcp".
    return !text.empty() && text.back() == '.' ? text.substr(0, text.size() - 1) : text;
}

std::string Dotted(const char* text) {
    std::string out = text != nullptr ? text : "";
    // Empty text stays empty instead of turning into a lone dot.
    return out.empty() || out.back() == '.' ? out : out + ".";
}

}  // namespace

// Serves both browsers and services: a browser uses the search and the found map, a service the
// instances, resolvers and entry group, and both the client. The static functions are what Avahi
// calls back; they regain their object from the context pointer.
struct ZPServiceState {
    struct Instance {
        AvahiIfIndex interface;
        AvahiProtocol protocol;
    };
    // A resolve's time-out finds its service only while it lives.
    struct Token {
        // Null once the service is destroyed or a later timed resolve has taken over.
        ZPNetService* service = nullptr;
    };

    // One counted use, taken when the owner is made and given back in its destructor.
    Client* client = nullptr;
    // A browser's.
    AvahiServiceBrowser* browser = nullptr;
    // Keyed by name, type and domain joined with line breaks; each entry owns one reference to its
    // service.
    std::map<std::string, ZPNetService*> found;
    // A found service's.
    std::vector<Instance> instances;
    // Those still waiting for an answer. Each is removed and freed after its first one, and the
    // resolve is over when none is left.
    std::vector<AvahiServiceResolver*> resolvers;
    // Complete socket address structures as bytes, IPv4 and IPv6 mixed.
    std::vector<std::string> addresses;
    bool resolving = false;
    // Once asked, an instance that comes later is resolved too, and its address joins.
    bool resolve_asked = false;
    // Shared with the pending time-out, so it can be read safely after the service itself has
    // gone.
    std::shared_ptr<Token> token = std::make_shared<Token>();
    // A published service's.
    AvahiEntryGroup* group = nullptr;

    static void Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* context);
    static void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char*, const char*, const char*,
                         const char* host, const AvahiAddress* address, uint16_t port,
                         AvahiStringList*, AvahiLookupResultFlags, void* context);
    static void Grouped(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context);
    // Reports success if at least one address was collected, otherwise not found.
    static void Finish(ZPNetService* service);
    // Under the poll's lock.
    static void StartResolver(ZPNetService* service, const Instance& instance);
    // Under the poll's lock; also marks the resolve as ended.
    static void FreeResolvers(ZPServiceState* state);
};

// ---- The browser ----

ZPNetServiceBrowser* ZPNetServiceBrowser::Make() {
    auto* browser = new (std::nothrow) ZPNetServiceBrowser;
    if (browser == nullptr) return nullptr;
    browser->state_ = new (std::nothrow) ZPServiceState;
    if (browser->state_ == nullptr) {
        delete browser;
        return nullptr;
    }
    browser->state_->client = AcquireClient();
    return browser;
}

ZPNetServiceBrowser::~ZPNetServiceBrowser() {
    // Must come before the client is released, since the Avahi browser belongs to it and holds a
    // raw pointer to this object. Nothing is posted, because a reference taken now could not keep
    // the object alive.
    StopSearching(false);
    ReleaseClient(state_->client);
    delete state_;
}

void ZPNetServiceBrowser::SearchForServicesOfType(const std::string& type,
                                                  const std::string& domain) {
    Client* client = state_->client;
    int error = client->error;
    // A call during a running search keeps that search, whatever the new type, and only tells the
    // delegate once more that it will search.
    if (client->client != nullptr && state_->browser == nullptr) {
        PollLock hold(client);
        state_->browser = avahi_service_browser_new(
            client->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, Bare(type).c_str(),
            domain.empty() ? nullptr : Bare(domain).c_str(), static_cast<AvahiLookupFlags>(0),
            ZPServiceState::Browsed, this);
        // Read while the lock is still held, before a callback's own calls can change the client's
        // last error.
        if (state_->browser == nullptr) error = avahi_client_errno(client->client);
    }
    if (state_->browser != nullptr) {
        Deliver(this, [this] {
            if (delegate_ != nullptr) delegate_->NetServiceBrowserWillSearch(this);
        });
        return;
    }
    int32_t code = CodeOf(error);
    Deliver(this, [this, code] {
        ZPDictionary* errors = ErrorDictionary(code);
        if (delegate_ != nullptr) delegate_->NetServiceBrowserDidNotSearch(this, errors);
        if (errors != nullptr) errors->Release();
    });
}

void ZPNetServiceBrowser::Stop() {
    StopSearching(true);
}

void ZPNetServiceBrowser::StopSearching(bool tell) {
    std::map<std::string, ZPNetService*> found;
    bool was_searching = false;
    {
        PollLock hold(state_->client);
        if (state_->browser != nullptr) {
            avahi_service_browser_free(state_->browser);
            state_->browser = nullptr;
            was_searching = true;
        }
        // Only swapped out under the lock. Releasing may destroy a service, whose destructor takes
        // the same lock, so that waits until the block has ended.
        found.swap(state_->found);
    }
    for (auto& entry : found)
        entry.second->Release();
    // From the destructor nothing more is told.
    if (was_searching && tell) {
        // Told only when a search was really running, so a second Stop is silent.
        Deliver(this, [this] {
            if (delegate_ != nullptr) delegate_->NetServiceBrowserDidStopSearch(this);
        });
    }
}

void ZPServiceState::Browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiBrowserEvent event, const char* name, const char* type,
                             const char* domain, AvahiLookupResultFlags, void* context) {
    auto* browser = static_cast<ZPNetServiceBrowser*>(context);
    InCallback inside;
    ZPServiceState* state = browser->state_;
    if (event == AVAHI_BROWSER_FAILURE) {
        int32_t code = CodeOf(avahi_client_errno(state->client->client));
        Deliver(browser, [browser, code] {
            ZPDictionary* errors = ErrorDictionary(code);
            if (browser->delegate_ != nullptr)
                browser->delegate_->NetServiceBrowserDidNotSearch(browser, errors);
            if (errors != nullptr) errors->Release();
        });
        return;
    }
    // The other events only mark the progress of the search and carry no name, so they must leave
    // before the key is built.
    if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) return;
    // The daemon reports a service once per interface and protocol; the platform once.
    std::string key = std::string(name) + '\n' + type + '\n' + domain;
    auto found = state->found.find(key);
    if (event == AVAHI_BROWSER_NEW) {
        // Only the first sighting makes a service and tells the delegate. Seen over IPv4 and IPv6
        // on one interface, it brings two events, one call and two instances.
        if (found == state->found.end()) {
            auto* service = new (std::nothrow) ZPNetService;
            if (service == nullptr) return;
            service->state_ = new (std::nothrow) ZPServiceState;
            if (service->state_ == nullptr) {
                delete service;
                return;
            }
            service->state_->client = AcquireClientLocked(state->client);
            service->name_ = name;
            service->type_ = Dotted(type);
            service->domain_ = Dotted(domain);
            found = state->found.emplace(key, service).first;
            // The map's reference is the browser's; the call holds one of its own.
            service->Retain();
            Deliver(browser, [browser, service] {
                if (browser->delegate_ != nullptr)
                    browser->delegate_->NetServiceBrowserDidFindService(browser, service, false);
                service->Release();
            });
        }
        ZPServiceState* service_state = found->second->state_;
        service_state->instances.push_back({interface, protocol});
        // If the earlier resolve had already finished, this opens it again, and the delegate hears
        // another result when the new resolver answers.
        if (service_state->resolve_asked) {
            StartResolver(found->second, service_state->instances.back());
            service_state->resolving = !service_state->resolvers.empty();
        }
        return;
    }
    // Covers a service that could not be allocated when it appeared.
    if (found == state->found.end()) return;
    ZPNetService* service = found->second;
    auto& instances = service->state_->instances;
    // Takes away just the pair that vanished: a service seen on two pairs stays found until both
    // are gone.
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (it->interface == interface && it->protocol == protocol) {
            instances.erase(it);
            break;
        }
    }
    if (!instances.empty()) return;
    // The browser's reference goes to the delegate's call.
    state->found.erase(found);
    Deliver(browser, [browser, service] {
        if (browser->delegate_ != nullptr)
            browser->delegate_->NetServiceBrowserDidRemoveService(browser, service, false);
        service->Release();
    });
}

// ---- The service ----

ZPNetService* ZPNetService::MakeToPublish(const std::string& domain, const std::string& type,
                                          const std::string& name, int32_t port) {
    // The port is later narrowed to 16 bits, so values outside 0 to 65535 are refused here. An
    // empty name or domain is allowed; Publish fills in the host's name and leaves the domain to
    // the daemon.
    if (type.empty() || port < 0 || port > 65535) return nullptr;
    auto* service = new (std::nothrow) ZPNetService;
    if (service == nullptr) return nullptr;
    service->state_ = new (std::nothrow) ZPServiceState;
    if (service->state_ == nullptr) {
        delete service;
        return nullptr;
    }
    service->state_->client = AcquireClient();
    service->name_ = name;
    service->type_ = type;
    service->domain_ = domain;
    service->port_ = port;
    return service;
}

ZPNetService::~ZPNetService() {
    // A time-out still waiting on the run loop then finds no service and does nothing.
    state_->token->service = nullptr;
    {
        PollLock hold(state_->client);
        // Resolvers and the group carry a raw pointer to this service, so they are freed under the
        // lock, before the state and the client go.
        ZPServiceState::FreeResolvers(state_);
        if (state_->group != nullptr) avahi_entry_group_free(state_->group);
        state_->group = nullptr;
    }
    ReleaseClient(state_->client);
    delete state_;
}

// The callbacks' thread writes what a resolve found.
std::vector<std::string> ZPNetService::Addresses() const {
    // The copy is made before the lock is let go at the end of the function.
    PollLock hold(state_->client);
    return state_->addresses;
}

std::string ZPNetService::HostName() const {
    PollLock hold(state_->client);
    return host_;
}

int32_t ZPNetService::Port() const {
    // The port given for publishing, or the one from the latest resolver answer.
    PollLock hold(state_->client);
    return port_;
}

void ZPServiceState::FreeResolvers(ZPServiceState* state) {
    // The caller holds the poll's lock. Clearing the flag below also disarms a pending time-out
    // and allows a new resolve.
    for (AvahiServiceResolver* resolver : state->resolvers)
        avahi_service_resolver_free(resolver);
    state->resolvers.clear();
    state->resolving = false;
}

void ZPNetService::ResolveWithTimeout(double timeout) {
    Client* client = state_->client;
    {
        PollLock hold(client);
        // A resolve already under way is left alone, and its own time limit stays in force.
        if (state_->resolving || client->client == nullptr) return;
        state_->addresses.clear();
        state_->resolve_asked = true;
        // One resolver for each interface and protocol the service was seen on.
        for (const ZPServiceState::Instance& instance : state_->instances)
            ZPServiceState::StartResolver(this, instance);
        // False when the service has no instances, as one made by MakeToPublish, or when no
        // resolver could be created; the delegate is then told that nothing was found.
        state_->resolving = !state_->resolvers.empty();
        if (!state_->resolving) {
            Deliver(this, [this] {
                ZPDictionary* errors = ErrorDictionary(kZPNetServicesNotFoundError);
                if (delegate_ != nullptr) delegate_->NetServiceDidNotResolve(this, errors);
                if (errors != nullptr) errors->Release();
            });
            return;
        }
    }
    // Zero or a negative value sets no limit: the resolve lasts until its resolvers have answered
    // or it is stopped.
    if (timeout <= 0) return;
    // A new token for each resolve: an earlier resolve's time-out does not end this one.
    state_->token->service = nullptr;
    state_->token = std::make_shared<ZPServiceState::Token>();
    // The posted work holds the token and not the service, so a long time-out does not keep the
    // service alive. Seconds become rounded milliseconds: 2.5 gives 2500.
    std::shared_ptr<ZPServiceState::Token> token = state_->token;
    token->service = this;
    (void)ZPRunLoopPerformAfter(static_cast<uint64_t>(std::llround(timeout * 1000)), [token] {
        ZPNetService* service = token->service;
        if (service == nullptr) return;
        {
            PollLock hold(service->state_->client);
            // The last answer and the time-out both test this flag under the lock, so only the
            // first of them ends the resolve and reports it.
            if (!service->state_->resolving) return;
            ZPServiceState::FreeResolvers(service->state_);
        }
        // This already runs on the run loop, so the delegate is called directly, with the lock
        // released so that it can use the service.
        ZPDictionary* errors = ErrorDictionary(kZPNetServicesTimeoutError);
        if (service->delegate_ != nullptr)
            service->delegate_->NetServiceDidNotResolve(service, errors);
        if (errors != nullptr) errors->Release();
    });
}

void ZPServiceState::StartResolver(ZPNetService* service, const Instance& instance) {
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        service->state_->client->client, instance.interface, instance.protocol,
        service->name_.c_str(), Bare(service->type_).c_str(), Bare(service->domain_).c_str(),
        instance.protocol, static_cast<AvahiLookupFlags>(0), Resolved, service);
    // A resolver that could not be made is simply not listed; callers judge by whether the list is
    // empty. The protocol is passed twice, so the address asked for is of the family the service
    // was seen on.
    if (resolver != nullptr) service->state_->resolvers.push_back(resolver);
}

void ZPServiceState::Resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                              AvahiResolverEvent event, const char*, const char*, const char*,
                              const char* host, const AvahiAddress* address, uint16_t port,
                              AvahiStringList*, AvahiLookupResultFlags, void* context) {
    auto* service = static_cast<ZPNetService*>(context);
    InCallback inside;
    ZPServiceState* state = service->state_;
    // Once the resolve has ended, nothing more is recorded.
    if (!state->resolving) return;
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
        service->host_ = Dotted(host);
        service->port_ = port;
        if (address->proto == AVAHI_PROTO_INET) {
            // Zeroed first, so unused bytes are equal and AddAddress can compare whole structures.
            sockaddr_in in{};
            in.sin_family = AF_INET;
            // The port arrives in host order and must be swapped: 8080 is 0x1F90, stored as the
            // bytes 1F 90. Avahi's address is already in network order and is copied as it is.
            in.sin_port = htons(port);
            memcpy(&in.sin_addr, &address->data.ipv4, sizeof in.sin_addr);
            AddAddress(state->addresses, reinterpret_cast<const char*>(&in), sizeof in);
        } else if (address->proto == AVAHI_PROTO_INET6) {
            sockaddr_in6 in6{};
            in6.sin6_family = AF_INET6;
            in6.sin6_port = htons(port);
            memcpy(&in6.sin6_addr, &address->data.ipv6, sizeof in6.sin6_addr);
            AddAddress(state->addresses, reinterpret_cast<const char*>(&in6), sizeof in6);
        }
    }
    // Taken off the list before it is freed, so FreeResolvers cannot free it a second time.
    for (auto it = state->resolvers.begin(); it != state->resolvers.end(); ++it) {
        if (*it == resolver) {
            state->resolvers.erase(it);
            break;
        }
    }
    avahi_service_resolver_free(resolver);
    // Only the last answer finishes the resolve, so a failure over IPv6 does not hide an address
    // found over IPv4.
    if (!state->resolvers.empty()) return;
    state->resolving = false;
    Finish(service);
}

void ZPServiceState::Finish(ZPNetService* service) {
    // Read now, under the lock; by the time the posted call runs, a new resolve may have cleared
    // the addresses.
    bool resolved = !service->state_->addresses.empty();
    Deliver(service, [service, resolved] {
        if (service->delegate_ == nullptr) return;
        if (resolved) return service->delegate_->NetServiceDidResolveAddress(service);
        ZPDictionary* errors = ErrorDictionary(kZPNetServicesNotFoundError);
        service->delegate_->NetServiceDidNotResolve(service, errors);
        if (errors != nullptr) errors->Release();
    });
}

void ZPNetService::Publish() {
    // Posted before the attempt, so it comes ahead of the result even when publishing fails at
    // once.
    Deliver(this, [this] {
        if (delegate_ != nullptr) delegate_->NetServiceWillPublish(this);
    });
    Client* client = state_->client;
    int error = client->error;
    // While a group from an earlier call exists, nothing new is registered and the delegate is
    // told that the service did not publish; Stop clears the group.
    if (client->client != nullptr && state_->group == nullptr) {
        PollLock hold(client);
        state_->group = avahi_entry_group_new(client->client, ZPServiceState::Grouped, this);
        std::string name = name_.empty() ? avahi_client_get_host_name(client->client) : name_;
        error = state_->group == nullptr
                    ? avahi_client_errno(client->client)
                    : avahi_entry_group_add_service(
                          state_->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                          static_cast<AvahiPublishFlags>(0), name.c_str(), Bare(type_).c_str(),
                          domain_.empty() ? nullptr : Bare(domain_).c_str(), nullptr,
                          static_cast<uint16_t>(port_), nullptr);
        // Adding only fills the group; the commit hands it to the daemon. Each step runs only if
        // the one before succeeded.
        if (error == 0) error = avahi_entry_group_commit(state_->group);
        if (error == 0) {
            // Keeps the name really used, which differs when the host's name stood in for an empty
            // one. Success is not reported here but by Grouped, once the daemon confirms it.
            name_ = name;
            return;
        }
        // Leaves no group behind, so a later Publish can try again.
        if (state_->group != nullptr) avahi_entry_group_free(state_->group);
        state_->group = nullptr;
    }
    int32_t code = CodeOf(error);
    Deliver(this, [this, code] {
        ZPDictionary* errors = ErrorDictionary(code);
        if (delegate_ != nullptr) delegate_->NetServiceDidNotPublish(this, errors);
        if (errors != nullptr) errors->Release();
    });
}

void ZPServiceState::Grouped(AvahiEntryGroup*, AvahiEntryGroupState state, void* context) {
    auto* service = static_cast<ZPNetService*>(context);
    InCallback inside;
    // The states between creation and confirmation are passed over. After a collision or failure
    // the group stays in place until Stop or the destructor frees it.
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        Deliver(service, [service] {
            if (service->delegate_ != nullptr) service->delegate_->NetServiceDidPublish(service);
        });
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
        int32_t code = state == AVAHI_ENTRY_GROUP_COLLISION ? kZPNetServicesCollisionError
                                                            : kZPNetServicesUnknownError;
        Deliver(service, [service, code] {
            ZPDictionary* errors = ErrorDictionary(code);
            if (service->delegate_ != nullptr)
                service->delegate_->NetServiceDidNotPublish(service, errors);
            if (errors != nullptr) errors->Release();
        });
    }
}

// Ends a resolve and a publication alike, without telling the delegate. A second call finds
// nothing left to free.
void ZPNetService::Stop() {
    PollLock hold(state_->client);
    ZPServiceState::FreeResolvers(state_);
    if (state_->group != nullptr) avahi_entry_group_free(state_->group);
    state_->group = nullptr;
}
