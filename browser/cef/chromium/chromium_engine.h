// The Linux web engine: one Chromium process per period of use, each engine browser a page of
// it (a target attached over a flattened session). Its pages' scripts are reached through the
// protocol's runtime: handler calls come back through a binding, scripts are evaluated there.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/cef/chromium/chromium_page.h"
#include "browser/cef/chromium/devtools_pipe.h"
#include "browser/cef/web_engine.h"

class QVChromiumEngine;

class QVChromiumBrowser : public QVWebEngineBrowser,
                          public QVChromiumPageEvents,
                          public std::enable_shared_from_this<QVChromiumBrowser> {
public:
    // A page attached over `session`, or a window a page opened that is not attached (empty
    // session): such a window can only be closed.
    QVChromiumBrowser(QVChromiumEngine& engine, std::shared_ptr<QVWebEngineClient> client,
                      int32_t identifier, std::string target, std::string session,
                      std::string initial_url);

    int32_t GetIdentifier() override { return identifier_; }
    std::string GetMainFrameURL() override;
    bool LoadURL(const std::string& url) override;
    bool LoadString(const std::string& html, const std::string& base_url) override;
    void GoBack() override { GoInHistory(-1); }
    void GoForward() override { GoInHistory(1); }
    void Reload() override;
    void StopLoad() override;
    void Close(bool force) override;
    bool SendProcessMessage(const QVWebEngineProcessMessage& message) override;
    void SetSize(int32_t width, int32_t height) override;
    bool IsSecure() override;
    void GetMainFrameSource(const std::shared_ptr<QVWebEngineStringVisitor>& visitor) override;
    void* GetWindowHandle() override { return nullptr; }

    void OnLoadStart(const QVChromiumFrame& frame) override;
    void OnLoadEnd(const QVChromiumFrame& frame) override;
    void OnLoadError(const QVChromiumFrame& frame, int32_t code, const std::string& text,
                     const std::string& failed_url) override;
    bool OnBeforeBrowse(const QVChromiumFrame& frame, const std::string& url,
                        bool user_gesture) override;
    QVChromiumRequestOutcome OnBeforeResourceLoad(const QVChromiumFrame& frame,
                                                  const std::string& url,
                                                  QVChromiumHeaders& headers) override;
    void OnAuthRequired(const std::string& request, bool is_proxy, const std::string& origin,
                        const std::string& host, uint16_t port, const std::string& realm,
                        const std::string& scheme) override;
    void OnSecurityChanged(bool) override {}
    void OnClosed() override {}

    // The engine's side (reader thread unless said).
    const std::string& target() const { return target_; }
    const std::string& session() const { return session_; }
    std::shared_ptr<QVWebEngineClient> client();
    // Held back until the browser has been announced (set-up thread), then handled in order.
    void Deliver(const QVDevToolsMessage& event);
    void GoLive();
    // A window a page opened, asked for its first URL as its navigation.
    void AskPopupNavigation(const std::string& url, bool user_gesture);
    void DropClient();
    // A frame of another site attached in a session of its own, and its end.
    void SetUpFrameSession(const std::string& session);
    void ForgetFrameSession(const std::string& session);

private:
    void Handle(const QVDevToolsMessage& event);
    void GoInHistory(int step);
    void OnBindingCalled(const nlohmann::json& params);
    QVWebEngineFrame FrameFor(const QVChromiumFrame& frame) const;

    QVChromiumEngine& engine_;
    int32_t identifier_;
    std::string target_;
    std::string session_;
    std::string popup_url_;
    std::unique_ptr<QVChromiumPage> page_;
    std::mutex lock_;
    std::shared_ptr<QVWebEngineClient> client_;
    bool live_ = false;
    std::deque<QVDevToolsMessage> backlog_;
    std::vector<std::string> handlers_;
    std::vector<std::string> frame_sessions_;
    bool handlers_installed_ = false;
};

class QVChromiumEngine : public QVWebEngine, public QVDevToolsListener, public QVDevToolsCommander {
public:
    QVChromiumEngine() = default;
    ~QVChromiumEngine() override;

    bool Start(const QVWebEngineSettings& settings) override;
    void Shutdown() override;
    bool CreateBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                       const std::string& initial_url) override;

    void OnDevToolsEvent(const QVDevToolsMessage& event) override;
    void OnDevToolsClosed() override {}
    int64_t Post(const char* method, nlohmann::json params, const std::string& session) override;

    // Whether the process runs; commands after its end go nowhere (false, -1).
    bool IsOpen();
    bool PostThen(const char* method, nlohmann::json params, const std::string& session,
                  QVChromiumProcess::Answered then);
    // Why the last start failed.
    const std::string& failure() const { return failure_; }
    // The executable a start would run: "chromium" beside the program, else on the PATH.
    static bool FindExecutable(std::string& r_path);
    // The command line a start gives Chromium (without the program).
    static std::vector<std::string> Arguments(const QVWebEngineSettings& settings,
                                              const std::string& cache_folder, bool superuser);

private:
    void SetUpBrowser(std::shared_ptr<QVWebEngineClient> client, std::string initial_url);
    void OnTargetCreated(const nlohmann::json& info);
    void OnWindowOpen(const std::shared_ptr<QVChromiumBrowser>& owner, const std::string& url,
                      bool user_gesture);
    void ClosePopup(const std::string& key);
    void OnFrameTarget(const std::shared_ptr<QVChromiumBrowser>& owner, const std::string& session,
                       const std::string& type);
    void ForgetSession(const std::string& session);
    friend class QVChromiumBrowser;
    void OnTargetGone(const std::string& target);
    std::shared_ptr<QVChromiumBrowser> BrowserOfTarget(const std::string& target);

    std::unique_ptr<QVChromiumProcess> process_;
    std::string failure_;
    std::string cache_folder_;
    std::mutex lock_;
    int32_t next_identifier_ = 1;
    std::map<std::string, std::shared_ptr<QVChromiumBrowser>> by_session_;
    std::map<std::string, std::shared_ptr<QVChromiumBrowser>> by_target_;
    std::vector<std::thread> setups_;
};
