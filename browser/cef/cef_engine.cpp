#include "browser/cef/cef_engine.h"

#include <cstdlib>
#include <new>

#include "browser/cef/cef_browser.h"
#if defined(_WIN32)
#include "browser/cef/windows/cef_browser_win32.h"
#endif
#include "browser/library_private.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

namespace {

bool MakeString(const std::string& text, QVStringRef& r_string) {
    return QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false,
                                   r_string);
}

std::string TemporaryRoot() {
#if defined(_WIN32)
    const char* names[] = {"TEMP", "TMP"};
    const char* fallback = "C:/Windows/Temp";
#else
    const char* names[] = {"TMPDIR"};
    const char* fallback = "/tmp";
#endif
    std::string root = fallback;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            root = value;
            break;
        }
    }
    // Paths go to the system layer in "/" form.
    for (char& character : root)
        if (character == '\\') character = '/';
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// A new folder of our own under the system's temporary folder, named "scoped_dir" and random
// letters; nothing else can have made it.
bool CreateScopedFolder(std::string& r_path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        QVDataRef random = nullptr;
        if (!QVSRandomData(6, random)) break;
        static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string path = TemporaryRoot() + "/scoped_dir";
        const uint8_t* bytes = QVDataGetBytePtr(random);
        for (int index = 0; index < 6; ++index)
            path += kDigits[bytes[index] % 36];
        QVValueRelease(random);
        QVStringRef native = nullptr;
        if (!MakeString(path, native)) break;
        bool made = QVSFileCreateDirectory(native);
        QVValueRelease(native);
        if (made) {
            r_path = path;
            return true;
        }
        QVErrorReset();
    }
    QVErrorReset();
    return false;
}

// The folder with everything in it; links are removed, never followed.
void DeleteTree(QVStringRef path) {
    QVSFileType type;
    if (!QVSFileGetType(path, false, type)) return;
    if (type == kQVSFileTypeDirectory) {
        QVProperListRef entries = nullptr;
        if (QVSFileGetDirectoryEntries(path, entries)) {
            for (uint32_t index = 0; index < QVProperListGetLength(entries); ++index) {
                QVStringRef name =
                    reinterpret_cast<QVStringRef>(QVProperListFetchElementAtIndex(entries, index));
                QVStringRef child = nullptr;
                if (QVStringFormat(child, "%@/%@", path, name)) DeleteTree(child);
                QVValueRelease(child);
            }
            QVValueRelease(entries);
        }
        if (!QVSFileDeleteDirectory(path)) QVErrorReset();
    } else if (!QVSFileDelete(path)) {
        QVErrorReset();
    }
}

void DeleteFolder(const std::string& folder) {
    QVStringRef path = nullptr;
    if (MakeString(folder, path)) DeleteTree(path);
    QVValueRelease(path);
    QVErrorReset();
}

bool Bind(QVCefEngineState& state) {
    if (state.engine == nullptr) {
        state.engine = state.kind == QVCefEngineKind::kChromium ? QVWebEngineCreateChromium()
                                                                : QVWebEngineCreateTest();
    }
    return state.engine != nullptr;
}

bool InitializeLocked(QVCefEngineState& state) {
    if (state.initialised) return true;
    if (state.engine == nullptr) return false;
    std::string folder;
    if (!CreateScopedFolder(folder)) return false;
    QVWebEngineSettings settings;
    settings.cache_path = folder;
    settings.switches.push_back("enable-media-stream");
    if (!state.engine->Start(settings)) {
        DeleteFolder(folder);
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
    engine.reset();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.initialised && !state.cache_folder.empty()) DeleteFolder(state.cache_folder);
    state.cache_folder.clear();
    state.initialised = false;
}

QVCefBrowserFactory::QVCefBrowserFactory(QVCefEngineKind kind)
    : m_state(std::make_shared<QVCefEngineState>(kind)) {}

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
        browser->Release();
        return false;
    }
    r_browser = browser;
    return true;
}

bool QVCefBrowserFactoryCreate(QVCefEngineKind kind, QVBrowserFactory*& r_factory) {
    QVCefBrowserFactory* factory = new (std::nothrow) QVCefBrowserFactory(kind);
    if (factory == nullptr) return false;
    QVCefEngineState& state = *factory->GetState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.initialised = false;
        state.ready = false;
        state.users = 0;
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
    return own->GetState()->engine.get();
}
