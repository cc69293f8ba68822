// tambFTPD: an FTP server inside the application, serving one folder to clients that log in
// with the user name and password the script chose. What happens shows only in the platform's
// log; nothing reaches the scripts.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "externals/sdk/platform/encodings.h"
#include "externals/sdk/platform/files.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"
#include "externals/service/tambFTPD/kit/pureftpd.h"

namespace {

// The kit's threads log beside the system thread.
void Log(const std::string& text) {
    static std::mutex logging;
    std::lock_guard<std::mutex> hold(logging);
    ZPLog(text);
}

std::u16string Native(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string == nullptr) return u"";
    std::u16string text = string->Text();
    string->Release();
    return text;
}

std::string Utf8(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string == nullptr) return "";
    std::string text = string->Utf8();
    string->Release();
    return text;
}

// The process's credentials and served folder. The credentials stay readable (under the lock)
// for a login the kit still checks while it shuts down.
struct FtpdState {
    std::mutex mutex;
    std::u16string username;
    std::u16string password;
    bool have_credentials = false;
    // UTF-8; kept from one start to the next.
    std::string baseDir;
};

FtpdState& State() {
    static FtpdState state;
    return state;
}

void ftpLoginCallback(void*) {
    Log("A client just logged in");
}

void ftpLogoutCallback(void*) {
    Log("A client just logged out");
}

void ftpLogCallback(int priority, const char* message, void*) {
    Log("LOG(" + std::to_string(priority) + ") [" + message + "]");
}

int ftpAuthCallback(const char* account, const char* password, void*) {
    // What a client sends is read as Mac OS Roman.
    std::u16string given_account = ZPDecodeMacRoman(account);
    std::u16string given_password = ZPDecodeMacRoman(password);
    FtpdState& state = State();
    {
        std::lock_guard<std::mutex> hold(state.mutex);
        if (state.have_credentials && state.username == given_account &&
            state.password == given_password)
            return 1;
    }
    Log("authentication failed");
    return -1;
}

pureftpd_site_reply* ftpSiteCallPingCallback(const char* argument, void*) {
    Log(std::string("SITE PING command called with argument [") + argument + "]");
    auto* reply = static_cast<pureftpd_site_reply*>(std::malloc(sizeof(pureftpd_site_reply)));
    if (reply == nullptr) return nullptr;
    std::string text = std::string("PONG! [") + argument + "]";
    reply->return_code = 200;
    reply->response = strdup(text.c_str());
    return reply;
}

void ftpSiteCallFreePingCallback(pureftpd_site_reply* reply, void*) {
    Log("SITE PING command done - releasing allocated data");
    std::free(reply->response);
    std::free(reply);
}

class com_tamb_FTPD {
public:
    com_tamb_FTPD(const std::string& username, const std::string& password,
                  const std::string& rootDirectory) {
        FtpdState& state = State();
        {
            std::lock_guard<std::mutex> hold(state.mutex);
            state.username = Native(username);
            state.password = Native(password);
            state.have_credentials = true;
            if (!rootDirectory.empty()) state.baseDir = Utf8(rootDirectory);
        }
        if (XJContextMe(&me) != kXJErrorNone) me = nullptr;
        ftpStart();
    }

    ~com_tamb_FTPD() {
        if (ftpOn) ftpStop();
        // Unlike a detached thread, this one ends before the object (and the library) goes.
        if (thread.joinable()) thread.join();
        FtpdState& state = State();
        {
            std::lock_guard<std::mutex> hold(state.mutex);
            state.username.clear();
            state.password.clear();
            state.have_credentials = false;
        }
        if (me != nullptr) (void)XJObjectRelease(me);
    }

    com_tamb_FTPD(const com_tamb_FTPD&) = delete;
    com_tamb_FTPD& operator=(const com_tamb_FTPD&) = delete;

    void ftpStart() {
        Log("Turning FTP server ON...");
        FtpdState& state = State();
        bool chosen;
        {
            std::lock_guard<std::mutex> hold(state.mutex);
            chosen = !state.baseDir.empty();
        }
        if (!chosen) getBaseDir();
        ftpOn = true;
        thread = std::thread([this] { ftpthread(); });
    }

    void ftpStop() {
        Log("Turning FTP server OFF");
        {
            std::lock_guard<std::mutex> hold(mutex);
            ftpOn = false;
        }
        woken.notify_all();
        // A stop that comes while the thread is between runs finds no server to shut down;
        // asking again until the thread has ended covers it.
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            (void)pureftpd_shutdown();
            if (woken.wait_for(hold, std::chrono::milliseconds(50), [this] { return ended; }))
                break;
        }
    }

private:
    static void getBaseDir() {
        FtpdState& state = State();
        std::lock_guard<std::mutex> hold(state.mutex);
        state.baseDir.clear();
        for (const std::string& folder : ZPFiles::DocumentFolders()) {
            ZPFileInfo info;
            if (!ZPFiles::Info(folder, info)) {
                Log("[" + folder + "] is not an option");
            } else if (!info.folder) {
                Log("[" + folder + "] is not a directory");
            } else if (!ZPFiles::Writable(folder)) {
                Log("[" + folder + "] isn't a writeable directory");
            } else {
                state.baseDir = folder;
                break;
            }
        }
    }

    void ftpthread() {
        pureftpd_register_login_callback(ftpLoginCallback, this);
        pureftpd_register_logout_callback(ftpLogoutCallback, this);
        pureftpd_register_log_callback(ftpLogCallback, this);
        pureftpd_register_simple_auth_callback(ftpAuthCallback, this);
        pureftpd_register_site_callback("PING", ftpSiteCallPingCallback,
                                        ftpSiteCallFreePingCallback, nullptr);
        Log("Server started");
        std::string root;
        {
            std::lock_guard<std::mutex> hold(State().mutex);
            root = State().baseDir;
        }
        char name[] = "pure-ftpd", resolve[] = "--dontresolve", dots[] = "--allowdotfiles",
             proof[] = "--customerproof", anonymous[] = "--noanonymous";
        char* arguments[] = {name, resolve, dots, proof, anonymous, nullptr};
        for (;;) {
            auto began = std::chrono::steady_clock::now();
            (void)pureftpd_start(5, arguments, root.c_str());
            std::unique_lock<std::mutex> hold(mutex);
            if (!ftpOn) break;
            Log("Server immediately restarted");
            // A server that cannot start (a port taken) would otherwise spin.
            if (std::chrono::steady_clock::now() - began < std::chrono::seconds(1))
                woken.wait_for(hold, std::chrono::seconds(1), [this] { return !ftpOn; });
            if (!ftpOn) break;
        }
        Log("Server stopped");
        std::lock_guard<std::mutex> hold(mutex);
        ended = true;
        woken.notify_all();
    }

    XJObjectRef me = nullptr;
    std::mutex mutex;
    std::condition_variable woken;
    bool ftpOn = false;
    bool ended = false;
    std::thread thread;
};

com_tamb_FTPD*& s_ftpd() {
    static com_tamb_FTPD* server = nullptr;
    return server;
}

void tambFTPDStart(const char* pUsername, const char* pPassword, const char* pRootDirectory) {
    if (s_ftpd() != nullptr) {
        XJExceptionRaise("ftpd already started");
        return;
    }
    s_ftpd() = new com_tamb_FTPD(pUsername, pPassword, pRootDirectory);
}

void tambFTPDStop() {
    if (s_ftpd() == nullptr) {
        XJExceptionRaise("ftpd not started");
        return;
    }
    delete s_ftpd();
    s_ftpd() = nullptr;
}

// ---- The stubs ----

const XJParam kStartParams[] = {
    {"pUsername", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pPassword", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pRootDirectory", XJParamType::kCString, true, 0, "", nullptr},
};
const XJHandlerDecl kStart = {kStartParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kStop = {nullptr, 0, XJResultType::kNone, nullptr};

void do_handler__tambFTPDStart(XJStubCall* call) {
    XJArg args[4];
    if (!XJStubBegin(*call, kStart, args)) return;
    tambFTPDStart(args[0].text, args[1].text, args[2].text);
    XJStubEnd(*call, kStart, args, nullptr);
}

void do_handler__tambFTPDStop(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kStop, args)) return;
    tambFTPDStop();
    XJStubEnd(*call, kStop, args, nullptr);
}

bool handler__tambFTPDStart(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambFTPDStart, true);
}

bool handler__tambFTPDStop(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambFTPDStop, true);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambFTPDStart", handler__tambFTPDStart},
    {kQVExternalHandlerCommand, "tambFTPDStop", handler__tambFTPDStop},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambFTPDStartup(void) {
    return true;
}

// The server thread runs this library's code: it ends before the library is unloaded.
void tambFTPDShutdown(void) {
    delete s_ftpd();
    s_ftpd() = nullptr;
}

XJ_DEFINE_EXTERNAL(tambFTPD, kQVExternalHandlers)
