// Runs the FTP kit as an embedder would, for the tests' clients: ftpkit_driver ROOT USER
// PASSWORD serves ROOT until its standard input ends. Log lines and the callbacks' calls go to
// standard output, one a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "externals/service/tambFTPD/kit/pureftpd.h"

namespace {

// Callbacks and the server thread both reach Say, so the lock keeps a line and its newline
// together. The endl flush lets a client on a pipe see each line at once.
std::mutex g_output;
// The credentials are globals because the captureless lambdas below have to convert to plain
// function pointers. They are set before the server thread starts and not changed afterwards, so
// reading them needs no lock.
std::string g_user;
std::string g_password;

void Say(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_output);
    std::cout << line << std::endl;
}

pureftpd_site_reply* Ping(const char* argument, void*) {
    Say(std::string("ping [") + argument + "]");
    // Both the reply and its text come from malloc (strdup uses it too), to match the two free
    // calls in FreePing.
    auto* reply = static_cast<pureftpd_site_reply*>(std::malloc(sizeof(pureftpd_site_reply)));
    std::string text = std::string("PONG! [") + argument + "]";
    reply->return_code = 200;
    reply->response = strdup(text.c_str());
    return reply;
}

void FreePing(pureftpd_site_reply* reply, void*) {
    Say("ping freed");
    std::free(reply->response);
    std::free(reply);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ftpkit_driver ROOT USER PASSWORD\n");
        return 2;
    }
    g_user = argv[2];
    g_password = argv[3];
    pureftpd_register_login_callback([](void*) { Say("login"); }, nullptr);
    pureftpd_register_logout_callback([](void*) { Say("logout"); }, nullptr);
    pureftpd_register_log_callback(
        [](int priority, const char* message, void*) {
            Say("log " + std::to_string(priority) + " " + message);
        },
        nullptr);
    pureftpd_register_simple_auth_callback(
        [](const char* account, const char* password, void*) {
            return g_user == account && g_password == password ? 1 : -1;
        },
        nullptr);
    pureftpd_register_site_callback("PING", Ping, FreePing, nullptr);
    std::string root = argv[1];
    int result = 0;
    std::thread server([&] {
        // Writable arrays, because argv-style parameters are not const. The count of 5 passed
        // below leaves out the closing null.
        char name[] = "pure-ftpd", a[] = "--dontresolve", b[] = "--allowdotfiles",
             c[] = "--customerproof", d[] = "--noanonymous";
        char* arguments[] = {name, a, b, c, d, nullptr};
        result = pureftpd_start(5, arguments, root.c_str());
        Say("returned " + std::to_string(result));
    });
    std::string line;
    // What is read is dropped; end of input is the signal to stop.
    while (std::getline(std::cin, line)) {
    }
    (void)pureftpd_shutdown();
    // The join must come before `result` is read: the server thread writes it without a lock.
    server.join();
    return result == 0 ? 0 : 1;
}
