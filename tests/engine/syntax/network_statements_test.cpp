// accept, secure, load, unload and post: their parse errors and forms, and what they do without
// a peer (the socket and url routines themselves run against servers in tests/scripts).
#include <gtest/gtest.h>

#include "engine/script/error_list.h"
#include "temp_folder_fixture.h"

namespace {

using NetworkStatementTest = TempFolderTest;

// Covers both sides of the grammar: first the statements that must be refused, each with its code,
// then the complete forms that must be accepted.
TEST_F(NetworkStatementTest, ParseErrors) {
    // The code is among the errors, after the expression parser's own where one is missing.
    const struct {
        const char* lines;
        // Several mistakes share a code: an accept without "on", without a port, without "message"
        // or with a wrong ending gives 4, and just an unknown word after "with" gives 259.
        uint32_t code;
    } cases[] = {
        {" accept", 4},
        {" accept connections port 1 with message \"m\"", 4},
        {" accept connections on port 1", 4},
        {" accept connections on port 1 with \"m\"", 4},
        {" accept connections on port 1 with message \"m\" with trust", 259},
        {" accept connections on port 1 with message \"m\" without trust", 4},
        {" secure \"s\"", 539},
        {" secure socket", 540},
        {" secure socket \"s\" with trust", 541},
        {" secure socket \"s\" with verification for \"h\"", 549},
        {" secure socket \"s\" without trust", 541},
        {" load", 216},
        {" load url \"u\" with message", 217},
        {" load extension \"x\"", 561},
        {" load extension from disk \"x\"", 560},
        {" load extension from file \"x\" with path \"p\"", 557},
        {" load extension from file \"x\" with resource \"p\"", 558},
        {" unload", 433},
        {" post", 282},
        {" post \"d\" into url \"u\"", 283},
        {" post \"d\" to", 284},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines;
    // These are parsed and not run, so no port is opened, no url is fetched and the variable tData
    // need not hold anything.
    const char* forms[] = {
        " accept connections on port 8080 with message \"m\"",
        " accept datagram connections on port 8080 with callback \"m\"",
        " accept datagrams on port 8080 with message \"m\"",
        " accept secure connections on port 443 with message \"m\" with verification",
        " accept secure connections on port 443 with new \"m\" without verification",
        " secure socket \"s\"",
        " secure socket \"s\" with verification for host \"h.example\"",
        " secure socket \"s\" without verification",
        " load url \"http://h/\" with message \"done\"",
        " load \"http://h/\" with callback \"done\"",
        " load extension from data tData with resource path \"p\"",
        " unload url \"http://h/\"",
        " unload extension \"x\"",
        " post \"d\" to url \"http://h/\"",
        " post tData to \"http://h/\"",
    };
    // The parser's error list is streamed, since a form that is refused would otherwise give no
    // reason.
    for (const char* form : forms)
        EXPECT_TRUE(Parses(form)) << form << ErrorText(*gQVParseErrors);
}

// A socket that is not open is no execution error: the statement leaves a message in the result
// and the script goes on, so each script prints the result. The two address functions return their
// message as a value instead. Port 70000 lies above 65535, the highest TCP port, and stops the
// script with error 4, while a secure accept is refused through the result.
TEST_F(NetworkStatementTest, SocketsThatAreNotOpen) {
    const Case cases[] = {
        {" read from socket \"nowhere:1\" for 1 line\n put the result", "socket is not open\n"},
        {" read from socket \"nowhere:1\" until empty\n put the result", "socket is not open\n"},
        {" write \"x\" to socket \"nowhere:1\"\n put the result", "socket is not open\n"},
        {" close socket \"nowhere:1\"\n put the result", "socket is not open\n"},
        {" secure socket \"nowhere:1\"\n put the result", "socket is not open\n"},
        {" put hostAddress(\"nowhere:1\") && peerAddress(\"nowhere:1\")",
         "not an open socket not an open socket\n"},
        {" put \"[\" & the openSockets & \"]\"", "[]\n"},
        {" accept connections on port 70000 with message \"m\"", "error 4\n"},
        {" accept secure connections on port 0 with message \"m\"\n put the result",
         "can't accept secure connections\n"},
    };
    // Outcome writes "parse" or "error" before a code, so the 4 expected for port 70000 is one
    // raised while running, not the parser's 4 from the test above.
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

// The refusals come before any connection is tried, so the test needs neither a server nor a name
// lookup.
TEST_F(NetworkStatementTest, SecureModeRefusesTheNetwork) {
    // Three permissions are withdrawn at once, since the cases touch more than sockets: the delete
    // url cases name local files and give 679, where the socket and lookup cases give 680.
    gQVSecureModeMask = kQVSecurityNetwork | kQVSecurityDoAlternate | kQVSecurityDisk;
    // httpProxyForURL depends on its arguments: with a third one it fails with 697, and with two
    // it returns empty and no error.
    const Case cases[] = {
        {" open socket to \"localhost:1\"", "error 680\n"},
        {" accept connections on port 0 with message \"m\"", "error 680\n"},
        {" get hostAddressToName(\"127.0.0.1\")", "error 680\n"},
        {" get hostNameToAddress(\"localhost\")", "error 680\n"},
        {" get the dnsServers", "error 680\n"},
        {" get httpProxyForURL(\"http://h/\", \"h\", \"x\")", "error 697\n"},
        {" put \"[\" & httpProxyForURL(\"http://h/\", \"h\") & \"]\"", "[]\n"},
        {" delete url \"file:x\"", "error 679\n"},
        {" delete url \"binfile:x\"", "error 679\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

}  // namespace
