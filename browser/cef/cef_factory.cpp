// The factory table of this build: each web engine that can exist here.
#include <cstdlib>
#include <cstring>

#include "browser/cef/cef_engine.h"
#include "browser/library_private.h"

namespace {

[[maybe_unused]] bool CreateChromium(QVBrowserFactory*& r_factory) {
    return QVCefBrowserFactoryCreate(QVCefEngineKind::kChromium, r_factory);
}

[[maybe_unused]] bool CreateWindows(QVBrowserFactory*& r_factory) {
    return QVCefBrowserFactoryCreate(QVCefEngineKind::kWindows, r_factory);
}

bool CreateTest(QVBrowserFactory*& r_factory) {
    return QVCefBrowserFactoryCreate(QVCefEngineKind::kTest, r_factory);
}

bool TestEngineWanted() {
    const char* setting = std::getenv("ZQ_TEST_BROWSER");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

}  // namespace

#if !defined(ZQ_BROWSER_CHROMIUM)
// Built without the Chromium engine: nothing can be made.
std::unique_ptr<QVWebEngine> QVWebEngineCreateChromium() {
    return nullptr;
}
#endif

QVBrowserFactoryRow* QVCefFactoryTable(void) {
    static QVBrowserFactoryRow rows[3];
    size_t count = 0;
#if defined(_WIN32)
    rows[count++] = {"CEF", nullptr, CreateWindows};
#else
    rows[count++] = {"chromium", nullptr, CreateChromium};
#endif
    // The test engine only where it is asked for.
    if (TestEngineWanted()) rows[count++] = {"test", nullptr, CreateTest};
    rows[count] = {nullptr, nullptr, nullptr};
    return rows;
}
