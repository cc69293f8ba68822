// The engine as the platform sees it: one client object for each kind of report the platform
// makes or question it asks upward, held in one record that the layers above fill as they
// register. Each client's base class answers as a platform without an engine does; those answers
// stop the debug and sanitizer builds unless the program declared the engine absent (the
// platform's own tests and tools), so a layer that forgot to install its client is caught.
#pragma once

#include "foundation/assert.h"

class QVDisplayClient;
class QVNativeLayerClient;
class QVPlayerClient;
class QVPrinter;
class QVPrintSpooler;
class QVSocketSettingsClient;
class QVWindowInputClient;

// What the system services report to the engine, and the wait they run through it.
class QVEngineClient {
public:
    constexpr QVEngineClient() = default;
    virtual ~QVEngineClient() = default;
    // "the result" as the platform sets it; none clears it. The base records nothing.
    virtual void SetResult(const char* text);
    // One slice of a shell command's wait (a notification ends it early): true when the engine
    // is quitting. The base sleeps a little and serves the notifications.
    [[nodiscard]] virtual bool ShellWait(double seconds);
    // The loaded font files changed, so every stack's fonts are made again.
    virtual void FontFilesChanged();
};

// Makes the printer of a display without a printing system of its own; printing lives above the
// platform. The base makes none.
class QVPrinterClient {
public:
    constexpr QVPrinterClient() = default;
    virtual ~QVPrinterClient() = default;
    virtual QVPrinter* CreateNeutralPrinter();
    // The printer over a system's printers; it owns the spooler (freed here when none is made).
    virtual QVPrinter* CreateSpoolerPrinter(QVPrintSpooler* spooler);
};

struct QVPlatformClients {
    QVEngineClient* engine;
    QVDisplayClient* display;
    QVNativeLayerClient* native_layer;
    QVSocketSettingsClient* socket_settings;
    QVWindowInputClient* window_input;
    QVPlayerClient* player;
    QVPrinterClient* printer;
    // Set by programs that run the platform without the layers above it.
    bool engine_absent = false;
};

extern QVPlatformClients gQVPlatformClients;

// Called by every base answer: reaching one with the engine present is a missing client.
inline void QVPlatformClientMissing() {
    QV_ASSERT(gQVPlatformClients.engine_absent);
}

// Installs a client for the length of a scope, then puts back the one before it.
template <typename Client>
class QVPlatformClientScope {
public:
    QVPlatformClientScope(Client*& slot, Client* client) : slot_(slot), saved_(slot) {
        slot_ = client;
    }
    ~QVPlatformClientScope() { slot_ = saved_; }
    QVPlatformClientScope(const QVPlatformClientScope&) = delete;
    QVPlatformClientScope& operator=(const QVPlatformClientScope&) = delete;

private:
    Client*& slot_;
    Client* saved_;
};
