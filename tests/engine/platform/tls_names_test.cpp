#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/tls.h"

namespace {

TEST(TLSNames, CertificateNamesAgainstHosts) {
    struct Case {
        const char* certificate;
        const char* host;
        bool matches;
    };
    const Case cases[] = {
        {"www.example.com", "www.example.com", true},
        // Letter case does not matter, in either name.
        {"WWW.Example.COM", "www.example.com", true},
        {"www.example.com", "WWW.EXAMPLE.COM", true},
        {"www.example.com", "www.example.org", false},
        {"www.example.com", "example.com", false},
        {"example.com", "www.example.com", false},
        // One trailing dot names the same host.
        {"www.example.com.", "www.example.com", true},
        {"www.example.com", "www.example.com.", true},
        // A wildcard stands for one whole leftmost label, never for none or two.
        {"*.example.com", "www.example.com", true},
        {"*.example.com", "WWW.EXAMPLE.COM", true},
        {"*.example.com", "example.com", false},
        {"*.example.com", "a.b.example.com", false},
        {"*.example.com", ".example.com", false},
        // Part of the leftmost label.
        {"w*.example.com", "www.example.com", true},
        {"*w.example.com", "www.example.com", true},
        {"w*w.example.com", "www.example.com", true},
        {"w*x.example.com", "www.example.com", false},
        {"www*.example.com", "www.example.com", true},
        // Nowhere else, and not over a whole domain.
        {"www.*.example", "www.host.example", false},
        {"www.example.*", "www.example.com", false},
        {"*.com", "example.com", false},
        {"*", "localhost", false},
        {"**.example.com", "www.example.com", false},
        {"*.*.example.com", "a.b.example.com", false},
        // Not inside an internationalised label.
        {"xn--*.example.com", "xn--bcher-kva.example.com", false},
        {"*.xn--bcher-kva.example", "www.xn--bcher-kva.example", true},
        // An address is never a DNS name, and a wildcard never covers one.
        {"127.0.0.1", "127.0.0.1", false},
        {"*.0.0.1", "127.0.0.1", false},
        // Empty labels and names match nothing.
        {"", "example.com", false},
        {"www..example.com", "www..example.com", false},
        {"www.example.com", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " / " + c.host);
        EXPECT_EQ(QVHostNameMatches(c.certificate, std::strlen(c.certificate), c.host), c.matches);
    }
}

TEST(TLSNames, ANameWithAZeroByteMatchesNothing) {
    const char name[] = "www.example.com\0.evil.test";
    EXPECT_FALSE(QVHostNameMatches(name, sizeof name - 1, "www.example.com"));
    EXPECT_TRUE(QVHostNameMatches(name, std::strlen(name), "www.example.com"));
}

TEST(TLSNames, IPv4AddressHosts) {
    struct Case {
        const char* host;
        bool address;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"256.0.0.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.4.", false, {}},
        {"1..3.4", false, {}},
        {"1.2.3.0004", false, {}},
        {"localhost", false, {}},
        {"1.2.3.x", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        uint8_t bytes[4] = {9, 9, 9, 9};
        ASSERT_EQ(QVHostIsIPv4Address(c.host, bytes), c.address);
        if (c.address) {
            EXPECT_EQ(std::memcmp(bytes, c.bytes, 4), 0);
        }
    }
}

}  // namespace
