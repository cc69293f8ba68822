// The socket layer as the socket and TLS benchmarks start it, once per benchmark run.
#pragma once

#include <cstdio>

#include "bench/bench_check.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"

// The system services, the main thread's queue (lookups finish through it and its wake-up ends
// the poll), no user interface, and what the layer puts into the result printed under the
// program's name. A listener serves only a living object: here one that is its own handle.
class QVBenchSocketLayer {
public:
    explicit QVBenchSocketLayer(const char* program) {
        sProgram = program;
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVSInitialize());
        ZQ_BENCH_CHECK(QVSystemServicesStart());
        ZQ_BENCH_CHECK(QVNotifyInitialize());
        gQVNoUserInterface = true;
        // The benchmarks run the platform alone.
        gQVPlatformClients.engine_absent = true;
        gQVPlatformClients.engine = &sResultPrinter;
        gQVPlatformClients.display = &sSelfHandles;
    }
    ~QVBenchSocketLayer() {
        QVOpenSocketsDestroyAll();
        QVNotifyFinalize();
        QVSystemShutdown();
        QVSFinalize();
        QVFinalize();
    }
    QVBenchSocketLayer(const QVBenchSocketLayer&) = delete;
    QVBenchSocketLayer& operator=(const QVBenchSocketLayer&) = delete;

private:
    class ResultPrinter final : public QVEngineClient {
    public:
        void SetResult(const char* text) override {
            if (text != nullptr) std::fprintf(stderr, "%s: %s\n", sProgram, text);
        }
    };

    // An object is its own handle, and never goes.
    class SelfHandles final : public QVDisplayClient {
    public:
        QVObjectHandle* HandleOf(QVObject* object) override {
            return reinterpret_cast<QVObjectHandle*>(object);
        }
        void Retain(QVObjectHandle*) override {}
        void Release(QVObjectHandle*) override {}
        QVObject* ObjectOf(QVObjectHandle* handle) override {
            return reinterpret_cast<QVObject*>(handle);
        }
    };

    static inline const char* sProgram = "";
    static inline ResultPrinter sResultPrinter;
    static inline SelfHandles sSelfHandles;
};
