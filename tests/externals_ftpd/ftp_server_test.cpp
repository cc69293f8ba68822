// The FTP kit's settings: the argument vector it honours and the "ADDRESS,PORT" text that says
// where it listens.
#include "externals/service/tambFTPD/kit/ftp_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FtpSettingsTest, TheBindTextNamesAddressAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1,2121", true, "127.0.0.1", 2121},
        // IPv6 addresses hold colons, so the comma alone separates the port.
        {"::1,21", true, "::1", 21},
        {",2121", true, "", 2121},
        {"127.0.0.1,65535", true, "127.0.0.1", 65535},
        {"2121", false, "", 21},
        {"127.0.0.1,", false, "", 21},
        {"127.0.0.1,0", false, "", 21},
        {"127.0.0.1,65536", false, "", 21},
        {"127.0.0.1,99999999999", false, "", 21},
        {"127.0.0.1,21x", false, "", 21},
        {"127.0.0.1,-1", false, "", 21},
    };
    for (const Case& c : cases) {
        ZFServerOptions options;
        EXPECT_EQ(ZFParseBind(c.text, options), c.ok) << c.text;
        // A refused text leaves every address at port 21.
        EXPECT_EQ(options.address, c.address) << c.text;
        EXPECT_EQ(options.port, c.port) << c.text;
    }
}

TEST(FtpSettingsTest, TheArgumentVectorSwitchesWhatItNames) {
    std::vector<const char*> all = {"pure-ftpd",       "--dontresolve", "--allowdotfiles",
                                    "--customerproof", "--noanonymous", nullptr};
    ZFServerOptions options = ZFParseArguments(5, all.data());
    EXPECT_TRUE(options.dot_files);
    EXPECT_TRUE(options.session.no_anonymous);
    // The program's own name is not an option, and a null entry ends the vector early.
    std::vector<const char*> none = {"--noanonymous", nullptr, "--allowdotfiles"};
    options = ZFParseArguments(3, none.data());
    EXPECT_FALSE(options.dot_files);
    EXPECT_FALSE(options.session.no_anonymous);
    EXPECT_EQ(options.port, 21);
}

}  // namespace
