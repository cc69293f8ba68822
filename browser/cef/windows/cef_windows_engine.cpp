// The web engine of the Windows build over its bound library: started once with the settings
// record and the application object, shut down with the factory.
#include "browser/cef/web_engine.h"
#include "browser/cef/windows/cef_binding.h"

namespace {

class WindowsEngine : public QVWebEngine {
public:
    explicit WindowsEngine(const std::string& library_folder) : m_binding(library_folder) {}
    ~WindowsEngine() override { Shutdown(); }

    bool Bind() { return m_binding.Bind(); }

    bool Start(const QVWebEngineSettings& settings) override {
        if (m_started) return true;
        if (!m_binding.IsBound() && !m_binding.Bind()) return false;
        const QVCefEntryPoints& entries = m_binding.Entries();
        std::string folder;
        QVCefSettings record = {};
        bool filled = QVCefFindEngineFolder(m_binding.GetBaseFolder(), folder) &&
                      QVCefFillSettings(entries, folder, settings.cache_path, record);
        // The engine's sandbox needs what only a program linked with it can hand over, so the
        // record asks for none whatever the settings say.
        QVCefApp* app = QVCefApp::Create(entries, settings.switches);
        bool initialised = false;
        if (filled && app != nullptr) {
            QVCefMainArgs arguments = {nullptr};
            // -1: this is the browser process, which goes on to start the engine; any other
            // answer is a child process's end.
            if (entries.cef_execute_process(&arguments, app->Hand(), nullptr) == -1)
                initialised =
                    entries.cef_initialize(&arguments, &record, app->Hand(), nullptr) != 0;
        }
        // The engine keeps its own references to the application object.
        if (app != nullptr) (void)app->Release();
        QVCefClearSettings(entries, record);
        m_started = initialised;
        return initialised;
    }

    void Shutdown() override {
        if (!m_started) return;
        m_started = false;
        m_binding.Entries().cef_shutdown();
    }

    bool CreateBrowser(const std::shared_ptr<QVWebEngineClient>&, const std::string&) override {
        // STAND-IN(web-engine-sdk): the engine's browsers and their handlers are declared by the
        // engine's own headers; until a distribution brings them every request is refused.
        return false;
    }

private:
    QVCefBinding m_binding;
    bool m_started = false;
};

}  // namespace

std::unique_ptr<QVWebEngine> QVWebEngineCreateWindows(const std::string& library_folder) {
    auto engine = std::make_unique<WindowsEngine>(library_folder);
    if (!engine->Bind()) return nullptr;
    return engine;
}
