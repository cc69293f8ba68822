/*
 * Starts one web engine for each factory on demand, gives out browsers over it and takes it down
 * with the factory. The engine object is bound first and then started on a fresh cache folder;
 * both steps run under the state's lock, so that threads asking at once start it a single time.
 * The ready flag covers the current period of use and falls with the last user, while the
 * initialised flag stays until shutdown, so the next user sets ready again without a second start.
 */
#include "browser/cef/cef_engine.h"

#include <new>

#include "browser/cef/cef_browser.h"
#if defined(_WIN32)
#include "browser/cef/windows/cef_browser_win32.h"
#endif
#include "browser/library_private.h"
#include "foundation/system/child_process.h"

namespace {

// An engine already made is kept. A maker may give null, as the Chromium one does in a build
// without that engine, and the next call then tries again.
bool Bind(QVCefEngineState& state) {
    if (state.engine == nullptr) {
        switch (state.kind) {
            case QVCefEngineKind::kChromium:
                state.engine = QVWebEngineCreateChromium();
                break;
            case QVCefEngineKind::kWindows:
                state.engine = QVWebEngineCreateWindows(state.library_folder);
                break;
            case QVCefEngineKind::kTest:
                state.engine = QVWebEngineCreateTest();
                break;
        }
    }
    return state.engine != nullptr;
}

bool InitializeLocked(QVCefEngineState& state) {
    if (state.initialised) return true;
    if (state.engine == nullptr) return false;
    std::string folder;
    uint32_t error = 0;
    // The state learns the folder's name only once the engine runs, and a failed start deletes the
    // folder itself, so shutdown finds only a folder that was in use.
    if (!QVSTemporaryFolderCreate("scoped_dir", folder, error)) return false;
    QVWebEngineSettings settings;
    settings.cache_path = folder;
    settings.switches.push_back("enable-media-stream");
    if (!state.engine->Start(settings)) {
        (void)QVSFolderDeleteTree(folder);
        return false;
    }
    state.cache_folder = folder;
    state.initialised = true;
    return true;
}

}  // namespace

bool QVCefInitialize(QVCefEngineState& state) {
    std::lock_guard<std::mutex> guard(state.lock);
    return InitializeLocked(state);
}

bool QVCefEnsureReady(QVCefEngineState& state) {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.ready) return true;
    state.ready = Bind(state) && InitializeLocked(state);
    return state.ready;
}

void QVCefAddUser(QVCefEngineState& state) {
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.users == 0 && !state.ready) state.ready = Bind(state) && InitializeLocked(state);
    }
    state.users += 1;
}

void QVCefRemoveUser(QVCefEngineState& state) {
    uint32_t users = state.users.load();
    // A failed exchange reloads the count, so the loop goes on with the current value and stops at
    // 0 instead of wrapping round. Afterwards users holds the count before the decrement: 2 means
    // one user is left and ready stays, 1 means the last one went.
    while (users > 0 && !state.users.compare_exchange_weak(users, users - 1)) {
    }
    if (users == 1) state.ready = false;
}

void QVCefShutdown(QVCefEngineState& state) {
    std::unique_ptr<QVWebEngine> engine;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.ready = false;
        engine = std::move(state.engine);
    }
    // Outside the lock: the engine's threads may still count users while they stop.
    if (state.initialised && engine != nullptr) engine->Shutdown();
    // Destroyed before its cache folder is deleted below.
    engine.reset();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.initialised && !state.cache_folder.empty())
        (void)QVSFolderDeleteTree(state.cache_folder);
    state.cache_folder.clear();
    state.initialised = false;
}

QVCefBrowserFactory::QVCefBrowserFactory(QVCefEngineKind kind, std::string library_folder)
    : m_state(std::make_shared<QVCefEngineState>(kind, std::move(library_folder))) {}

QVCefBrowserFactory::~QVCefBrowserFactory() {
    QVCefShutdown(*m_state);
}

bool QVCefBrowserFactory::CreateBrowser(void*, void* parent_view, QVBrowser*& r_browser) {
    if (parent_view == nullptr) return false;
    if (!QVCefEnsureReady(*m_state)) return false;
#if defined(_WIN32)
    // The engine browser's window goes into the parent view; events come through messages.
    QVCefBrowser* browser = QVCefBrowserWin32Make(m_state, parent_view);
#else
    QVCefBrowser* browser = QVCefBrowserMake(m_state, parent_view);
#endif
    if (browser == nullptr) return false;
    if (!browser->Create()) {
        // The browser is given up here, and r_browser stays unwritten on each failure.
        browser->Release();
        return false;
    }
    r_browser = browser;
    return true;
}

bool QVCefBrowserFactoryCreate(QVCefEngineKind kind, QVBrowserFactory*& r_factory,
                               const std::string& library_folder) {
    QVCefBrowserFactory* factory = new (std::nothrow) QVCefBrowserFactory(kind, library_folder);
    if (factory == nullptr) return false;
    QVCefEngineState& state = *factory->GetState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.initialised = false;
        state.ready = false;
        state.users = 0;
        // Started at once, so that a kind that cannot run here fails now and not at the first
        // browser.
        if (!state.ready) state.ready = Bind(state) && InitializeLocked(state);
    }
    if (!state.ready) {
        factory->Release();
        return false;
    }
    r_factory = factory;
    return true;
}

bool QVCefSetCredentialsPrompt(QVBrowserFactory* factory,
                               std::shared_ptr<QVCefCredentialsPrompt> prompt) {
    // Null for a factory of another class and for a null factory alike.
    QVCefBrowserFactory* own = dynamic_cast<QVCefBrowserFactory*>(factory);
    if (own == nullptr) return false;
    std::lock_guard<std::mutex> guard(own->GetState()->lock);
    own->GetState()->prompt = std::move(prompt);
    return true;
}

QVWebEngine* QVCefGetEngine(QVBrowserFactory* factory) {
    QVCefBrowserFactory* own = dynamic_cast<QVCefBrowserFactory*>(factory);
    if (own == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(own->GetState()->lock);
    // The state keeps ownership: the pointer ends with the shutdown.
    return own->GetState()->engine.get();
}
