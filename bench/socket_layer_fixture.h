// The socket layer as the socket and TLS benchmarks start it, once per benchmark run.
#pragma once

#include <cstdio>

#include "bench/bench_check.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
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
        gQVSystemSetResult = [](const char* text) {
            if (text != nullptr) std::fprintf(stderr, "%s: %s\n", sProgram, text);
        };
        gQVDisplayObjectCalls.get_handle = [](QVObject* object) {
            return reinterpret_cast<QVObjectHandle*>(object);
        };
        gQVDisplayObjectCalls.retain = [](QVObjectHandle*) {};
        gQVDisplayObjectCalls.release = [](QVObjectHandle*) {};
        gQVDisplayObjectCalls.get_object = [](QVObjectHandle* handle) {
            return reinterpret_cast<QVObject*>(handle);
        };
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
    static inline const char* sProgram = "";
};
