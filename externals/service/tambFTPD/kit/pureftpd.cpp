#include "externals/service/tambFTPD/kit/pureftpd.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "externals/service/tambFTPD/kit/ftp_server.h"

namespace {

// The calls have no handle, so what they register is the process's, as one server is.
struct ZFKit final : ZFServerHost {
    std::mutex mutex;
    void (*login)(void*) = nullptr;
    void* login_data = nullptr;
    void (*logout)(void*) = nullptr;
    void* logout_data = nullptr;
    void (*log)(int, const char*, void*) = nullptr;
    void* log_data = nullptr;
    int (*authenticate)(const char*, const char*, void*) = nullptr;
    void* authenticate_data = nullptr;
    std::string site_word;
    pureftpd_site_reply* (*site)(const char*, void*) = nullptr;
    void (*site_free)(pureftpd_site_reply*, void*) = nullptr;
    void* site_data = nullptr;
    ZFServer* running = nullptr;

    void LoggedIn() override {
        if (login != nullptr) login(login_data);
    }
    void LoggedOut() override {
        if (logout != nullptr) logout(logout_data);
    }
    void Log(int32_t priority, const std::string& message) override {
        if (log != nullptr) log(priority, message.c_str(), log_data);
    }
    int32_t Authenticate(const std::string& account, const std::string& password) override {
        return authenticate == nullptr
                   ? -1
                   : authenticate(account.c_str(), password.c_str(), authenticate_data);
    }
    bool Site(const std::string& word, const std::string& argument, int32_t& r_code,
              std::string& r_text) override {
        if (site == nullptr || word != site_word) return false;
        pureftpd_site_reply* reply = site(argument.c_str(), site_data);
        if (reply == nullptr) return false;
        r_code = reply->return_code;
        r_text = reply->response == nullptr ? "" : reply->response;
        if (site_free != nullptr) site_free(reply, site_data);
        return true;
    }
};

ZFKit& Kit() {
    static ZFKit kit;
    return kit;
}

}  // namespace

extern "C" {

void pureftpd_register_login_callback(void (*callback)(void*), void* user_data) {
    Kit().login = callback;
    Kit().login_data = user_data;
}

void pureftpd_register_logout_callback(void (*callback)(void*), void* user_data) {
    Kit().logout = callback;
    Kit().logout_data = user_data;
}

void pureftpd_register_log_callback(void (*callback)(int, const char*, void*), void* user_data) {
    Kit().log = callback;
    Kit().log_data = user_data;
}

void pureftpd_register_simple_auth_callback(int (*callback)(const char*, const char*, void*),
                                            void* user_data) {
    Kit().authenticate = callback;
    Kit().authenticate_data = user_data;
}

void pureftpd_register_site_callback(const char* word,
                                     pureftpd_site_reply* (*callback)(const char*, void*),
                                     void (*free_callback)(pureftpd_site_reply*, void*),
                                     void* user_data) {
    std::string upper = word == nullptr ? "" : word;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    Kit().site_word = upper;
    Kit().site = callback;
    Kit().site_free = free_callback;
    Kit().site_data = user_data;
}

int pureftpd_start(int argc, char** argv, const char* root) {
    ZFKit& kit = Kit();
    ZFServerOptions options = ZFParseArguments(argc, argv);
    const char* bind = std::getenv("ZQ_FTPD_BIND");
    if (bind != nullptr && *bind != '\0' && !ZFParseBind(bind, options))
        kit.Log(3, std::string("Ignoring ZQ_FTPD_BIND: ") + bind);
    ZFServer server(kit, root == nullptr ? "" : root, options);
    {
        std::lock_guard<std::mutex> hold(kit.mutex);
        if (kit.running != nullptr) {
            kit.Log(3, "A server is running already");
            return -1;
        }
        kit.running = &server;
    }
    bool served = server.Run();
    std::lock_guard<std::mutex> hold(kit.mutex);
    kit.running = nullptr;
    return served ? 0 : -1;
}

int pureftpd_shutdown(void) {
    std::lock_guard<std::mutex> hold(Kit().mutex);
    if (Kit().running != nullptr) Kit().running->Shutdown();
    return 0;
}

}  // extern "C"
