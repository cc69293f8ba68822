/*
 * Checks the splitting of host, port and endpoint text, the resolving of names to IPv4 addresses
 * and back, and the strict parsing of dotted addresses. Where an answer depends on the machine,
 * the expected value is asked of Helper instead of being written in. Error text is read from
 * sResult, so tests that compare it depend on what it held before the call. The callback and
 * message forms answer later, and their tests must let RunUntil run before they look at the
 * outcome.
 */
#include "engine/platform/network_names.h"

#include <gtest/gtest.h>

#include "tests/engine/platform/socket_fixture.h"

namespace {

using NetworkNamesTest = SocketTest;

std::string Dotted(const QVSocketAddress& address) {
    char text[16];
    QVNetworkFormatAddress(address, text);
    return text;
}

// Swaps the two bytes, which gives the host's value on a little-endian machine: port 80 is stored
// as 0x5000, the shifts give 0x50 and 0x500000, and the cast drops the bits above 16 to leave
// 0x0050.
uint16_t PortOf(const QVSocketAddress& address) {
    return uint16_t((address.port_network >> 8) | (address.port_network << 8));
}

TEST_F(NetworkNamesTest, HostAndPortSplitWithServicesAndPortRange) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;  // none when null
        // -1 stands for a text that names no port, which differs from the explicit port 0 of
        // "h:0".
        int32_t port;
        const char* result;
    };
    const Case cases[] = {
        {"example.org:8080", true, "example.org", 8080, ""},
        {"example.org", true, "example.org", -1, ""},
        {":81", true, nullptr, 81, ""},
        {"h:0", true, "h", 0, ""},
        {"h:65535", true, "h", 65535, ""},
        {"h:http", true, "h", 80, ""},
        {"h:https", true, "h", 443, ""},
        {"h:telnet", true, "h", 23, ""},
        {"h:pop-3", true, "h", 110, ""},
        // The first of the two rows named "echo".
        {"h:echo", true, "h", 7, ""},
        {"h:65536", false, nullptr, 0, "not a valid port"},
        {"h:-1", false, nullptr, 0, "not a valid port"},
        {"h:1.5", false, nullptr, 0, "not a valid port"},
        {"h:nosuchservice", false, nullptr, 0, "not a valid port"},
        // Service names compare exactly.
        {"h:HTTP", false, nullptr, 0, "not a valid port"},
        {"h:", false, nullptr, 0, "not a valid port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison with sResult is made for successful rows too, so a message left by an
        // earlier row must not carry over.
        sResult.clear();
        QVAutoStringRef text(Str(c.text));
        QVAutoStringRef host;
        // -2 is neither a port nor the -1 for none, so a successful call that forgets to write the
        // port is noticed.
        int32_t port = -2;
        EXPECT_EQ(QVNetworkSplitHostAndPort(text, host.Out(), port), c.ok);
        EXPECT_EQ(sResult, c.result);
        if (!c.ok) continue;
        EXPECT_EQ(port, c.port);
        if (c.host == nullptr)
            EXPECT_FALSE(host);
        else
            EXPECT_EQ(Utf8Of(host), c.host);
    }
}

// The bar is looked for first. "a:b:c|d|e" is cut at its first bar into "a:b:c" and "d|e", and the
// first colon of the left part then gives "a" and "b:c". In "host|name:1" the colon lies behind
// the bar and so belongs to the endpoint.
TEST_F(NetworkNamesTest, EndpointSplitsAtTheFirstColonBeforeTheBar) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* endpoint;
    };
    const Case cases[] = {
        {"host:443|name.example", "host", "443", "name.example"},
        {"host|name:1", "host", "", "name:1"},
        {"host:80", "host", "80", ""},
        {"host", "host", "", ""},
        {"", "", "", ""},
        {"a:b:c|d|e", "a", "b:c", "d|e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoStringRef text(Str(c.text)), host, port, endpoint;
        // The port stays plain text here and is not checked to be a number, as "b:c" shows; an
        // empty text also counts as success.
        ASSERT_TRUE(QVNetworkSplitEndpoint(text, host.Out(), port.Out(), endpoint.Out()));
        EXPECT_EQ(Utf8Of(host), c.host);
        EXPECT_EQ(Utf8Of(port), c.port);
        EXPECT_EQ(Utf8Of(endpoint), c.endpoint);
    }
}

TEST_F(NetworkNamesTest, ResolvingCutsAtTheBarAndDefaultsToPort80) {
    std::string expected = Helper("addresses", "localhost");
    ASSERT_FALSE(expected.empty());
    // The helper lists one address to a line, and resolving to a single address must give the
    // first of them. With no line break, find returns npos and the whole text is kept.
    std::string first = expected.substr(0, expected.find('\n'));
    struct Case {
        const char* text;
        bool ok;
        uint16_t port;
    };
    const Case cases[] = {
        {"localhost", true, 80},
        {"localhost:8081", true, 8081},
        {"localhost:https|other.example", true, 443},
        {"127.0.0.1:7|localhost", true, 7},
        // Only a port: no host to resolve.
        {":80", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoStringRef text(Str(c.text));
        QVSocketAddress address{};
        ASSERT_EQ(QVNetworkResolveNow(text, address), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(address.family, kQVAddressFamilyInet);
        EXPECT_EQ(PortOf(address), c.port);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the row begins with "127.". Such a row must give that very address, while the localhost
        // rows must give the resolver's first answer.
        EXPECT_EQ(Dotted(address), std::string(c.text).rfind("127.", 0) == 0 ? "127.0.0.1" : first);
    }
}

// A plain dotted address is taken as it is, without a lookup; every other spelling still gives
// what the system's resolver makes of it (a leading zero is octal to it).
TEST_F(NetworkNamesTest, AddressesResolveAsTheResolverReadsThem) {
    for (const char* text : {"127.0.0.1", "10.20.30.40", "255.255.255.255", "0.0.0.0", "010.0.0.1",
                             "127.1", "1.2.3.04"}) {
        SCOPED_TRACE(text);
        std::string expected = Helper("addresses", text);
        expected = expected.substr(0, expected.find('\n'));
        QVAutoStringRef name(Str(std::string(text) + ":9"));
        QVSocketAddress address{};
        bool resolved = QVNetworkResolveNow(name, address);
        // An empty answer from the helper means that the system refuses the spelling, and then
        // resolving has to fail as well. The test therefore holds whichever way the system reads a
        // form such as "127.1".
        EXPECT_EQ(resolved, !expected.empty());
        if (!resolved) continue;
        EXPECT_EQ(Dotted(address), expected);
        EXPECT_EQ(PortOf(address), 9);
        EXPECT_EQ(address.family, kQVAddressFamilyInet);
    }
}

TEST_F(NetworkNamesTest, ResolvingWithACallbackAnswersOnTheMainThreadLater) {
    // The callback writes here through its context pointer, so this local has to outlive the
    // lookup.
    struct Outcome {
        bool called = false;
        bool success = false;
        QVSocketAddress address{};
    } outcome;
    QVAutoStringRef text(Str("127.0.0.1:9"));
    QVSocketAddress unused{};
    ASSERT_TRUE(QVNetworkResolve(
        text, unused,
        [](void* context, bool success, const QVSocketAddress* address) {
            auto* into = static_cast<Outcome*>(context);
            into->called = true;
            into->success = success;
            // The callback allows for a null address, in which case the zeroed one stays.
            if (address != nullptr) into->address = *address;
        },
        &outcome));
    // Even a numeric address must not be answered from inside the call; the callback waits until
    // RunUntil lets the main thread handle it.
    EXPECT_FALSE(outcome.called);
    EXPECT_GE(gQVNetworkLookupsInProgress, 1);
    ASSERT_TRUE(RunUntil([&] { return outcome.called; }));
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(Dotted(outcome.address), "127.0.0.1");
    EXPECT_EQ(PortOf(outcome.address), 9);
    // The lookup has left the count by the time its callback has been seen to run.
    EXPECT_EQ(gQVNetworkLookupsInProgress, 0);
}

TEST_F(NetworkNamesTest, HostNamesToAddressesInTheResolversOrder) {
    QVAutoStringRef host_name;
    ASSERT_TRUE(QVNetworkGetHostName(host_name.Out()));
    EXPECT_FALSE(QVStringIsEmpty(host_name));
    // localhost, and the machine's own name, which may have several addresses or none.
    for (const std::string& name : {std::string("localhost"), Utf8Of(host_name)}) {
        SCOPED_TRACE(name);
        std::string expected = Helper("addresses", name);
        // Filled beforehand so that a success has to empty it, which a result already empty could
        // not show.
        sResult = "stale";
        QVAutoStringRef text(Str(name + ":80|ignored")), list;
        // Without an object and message the list is ready on return. The call returns true even
        // for a name without addresses; the failure shows only as an empty list and the text in
        // sResult.
        ASSERT_TRUE(QVNetworkHostNameToAddress(text, nullptr, nullptr, list.Out()));
        EXPECT_EQ(Utf8Of(list), expected);
        EXPECT_EQ(sResult, expected.empty() ? "invalid host address" : "");
    }
}

TEST_F(NetworkNamesTest, HostNameToAddressWithAMessageQueuesTheList) {
    std::string expected = Helper("addresses", "localhost");
    QVAutoStringRef text(Str("localhost")), list;
    ASSERT_TRUE(QVNetworkHostNameToAddress(text, object_, Name("gotAddresses"), list.Out()));
    // With a message the list is still empty on return. It arrives later as the second parameter,
    // after the name that was asked for.
    EXPECT_EQ(Utf8Of(list), "");
    EXPECT_EQ(sResult, "");
    ASSERT_TRUE(RunUntil([] { return !Named("gotAddresses").empty(); }));
    ReceivedMessage got = Named("gotAddresses")[0];
    EXPECT_EQ(got.object, object_);
    EXPECT_EQ(got.parameters, (std::vector<std::string>{"localhost", expected}));
}

TEST_F(NetworkNamesTest, AddressesToNames) {
    std::string expected = Helper("name", "127.0.0.1");
    QVAutoStringRef text(Str("127.0.0.1:80")), name;
    ASSERT_TRUE(QVNetworkHostAddressToName(text, name.Out()));
    EXPECT_EQ(Utf8Of(name), expected);
    EXPECT_EQ(sResult, "");
    // Numeric conversion without a lookup.
    QVSocketAddress address{kQVAddressFamilyInet, 0, {10, 1, 255, 0}, {}};
    QVAutoStringRef numeric;
    ASSERT_TRUE(QVNetworkAddressToString(address, sizeof address, false, numeric.Out()));
    EXPECT_EQ(Utf8Of(numeric), "10.1.255.0");
    QVAutoStringRef bad(Str(":80")), none;
    // An address without a host is reported through sResult and an empty name, while the call
    // itself still returns true.
    ASSERT_TRUE(QVNetworkHostAddressToName(bad, none.Out()));
    EXPECT_EQ(Utf8Of(none), "");
    EXPECT_EQ(sResult, "invalid host address");
}

// Just four parts are accepted, each within a byte: 256 is too large, "1..2.3" has an empty part,
// and "0001" is refused although its value would fit. A trailing space fails too, so the whole
// given length must be used up.
TEST_F(NetworkNamesTest, DottedAddressesParseStrictly) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"127.0.0.1", true},  {"255.255.255.255", true}, {"1.2.3", false},
                          {"1.2.3.4.5", false}, {"256.1.1.1", false},      {"1..2.3", false},
                          {"a.b.c.d", false},   {"1.2.3.4 ", false},       {"0001.2.3.4", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t bytes[4];
        EXPECT_EQ(QVNetworkParseDottedAddress(c.text, uint32_t(strlen(c.text)), bytes), c.ok);
    }
}

}  // namespace
