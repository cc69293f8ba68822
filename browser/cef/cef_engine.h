// Starting a web engine and the browser factory over it: the engine is made and started on
// first use, counts its users (browser objects and engine browsers alive) and goes with the
// factory, which deletes its cache folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "browser/browser.h"
#include "browser/cef/web_engine.h"

enum class QVCefEngineKind : uint8_t { kChromium, kWindows, kTest };

// What the prompt for credentials shows, in UTF-8.
struct QVCefAuthTexts {
    std::string title;
    std::string message;
    std::string realm;
    std::string security_note;
    std::string user_name_label;
    std::string password_label;
    std::string accept;
    std::string cancel;
};

// What the host answers for an authentication request: both texts empty, or false, refuse it.
struct QVCefAuthChallenge {
    bool is_proxy;
    std::string host;
    int32_t port;
    std::string realm;
    // 0 basic, 1 digest, 2 ntlm, 3 negotiate, 4 spdyproxy.
    uint32_t scheme_index;
    // The challenger's URL and the prompt's texts made from it.
    std::string url;
    QVCefAuthTexts texts;
};

// Whether the password travels protected: a scheme that never sends it as it is (digest,
// ntlm, negotiate) or a URL whose scheme is "https".
bool QVCefIsSecureAuth(uint32_t scheme_index, const std::string& url_scheme);
// The prompt's texts for the challenger's URL; false when the URL has no host or a port that is
// not a plain decimal number.
[[nodiscard]] bool QVCefFormatAuthTexts(const std::string& url, const std::string& realm,
                                        uint32_t scheme_index, QVCefAuthTexts& r_texts);

class QVCefCredentialsPrompt {
public:
    virtual ~QVCefCredentialsPrompt() = default;
    // Runs on an engine thread.
    [[nodiscard]] virtual bool Ask(const QVCefAuthChallenge& challenge, std::string& r_user_name,
                                   std::string& r_password) = 0;
};

// One engine's period of use, shared by its factory, its browsers and their clients (which the
// engine may still call after the browser has gone).
struct QVCefEngineState {
    QVCefEngineState(QVCefEngineKind engine_kind, std::string engine_library_folder)
        : kind(engine_kind), library_folder(std::move(engine_library_folder)) {}
    const QVCefEngineKind kind;
    // Where the Windows engine's library is looked for: the program's folder when empty.
    const std::string library_folder;
    // The engine started and not shut down since.
    std::atomic<bool> initialised{false};
    // Started for the current period of use; cleared when the users drop to 0.
    std::atomic<bool> ready{false};
    std::atomic<uint32_t> users{0};
    // The engine's cache: a new "scoped_dir" folder made at start-up, deleted at shutdown.
    std::string cache_folder;
    std::unique_ptr<QVWebEngine> engine;
    // Guards starting and stopping, which engine threads may ask for through the user count.
    std::mutex lock;
    // The host's answer to authentication requests; none refuses them.
    std::shared_ptr<QVCefCredentialsPrompt> prompt;
};

// The engine of the state's kind is made (false when it cannot exist here) and started once.
[[nodiscard]] bool QVCefInitialize(QVCefEngineState& state);
[[nodiscard]] bool QVCefEnsureReady(QVCefEngineState& state);
void QVCefAddUser(QVCefEngineState& state);
// The last user clears the ready flag; the engine keeps running until the factory goes.
void QVCefRemoveUser(QVCefEngineState& state);
// Stops the engine and deletes its cache folder.
void QVCefShutdown(QVCefEngineState& state);

class QVCefBrowserFactory : public QVBrowserFactory {
public:
    explicit QVCefBrowserFactory(QVCefEngineKind kind, std::string library_folder = {});
    ~QVCefBrowserFactory() override;
    [[nodiscard]] bool CreateBrowser(void* display, void* parent_view,
                                     QVBrowser*& r_browser) override;
    const std::shared_ptr<QVCefEngineState>& GetState() const { return m_state; }

private:
    std::shared_ptr<QVCefEngineState> m_state;
};

// Made by the factory table's rows: the engine started, or false.
[[nodiscard]] bool QVCefBrowserFactoryCreate(QVCefEngineKind kind, QVBrowserFactory*& r_factory,
                                             const std::string& library_folder = {});

// The host's prompt for the browsers of a factory made here; false for another factory.
[[nodiscard]] bool QVCefSetCredentialsPrompt(QVBrowserFactory* factory,
                                             std::shared_ptr<QVCefCredentialsPrompt> prompt);
// The engine behind a factory made here, or null (its tests drive the test engine).
QVWebEngine* QVCefGetEngine(QVBrowserFactory* factory);
