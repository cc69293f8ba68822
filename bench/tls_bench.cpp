// TLS sockets against `openssl s_server` on loopback: full handshakes per second beside what
// `openssl s_time -new` makes against the same server, and bulk reads of 100 MB. The
// certificates come from the tests' server script; the host's openssl tool serves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_check.h"
#include "bench/socket_layer_fixture.h"
#include "engine/platform/environment.h"
#include "engine/platform/security.h"
#include "engine/platform/tls.h"
#include "foundation/data.h"

namespace {

constexpr uint32_t kBulkBytes = 100u * 1000 * 1000;

std::string sFolder;
std::string sAuthority;

#ifndef _WIN32
// The port an s_server started in the background reports in its log; 0 when it does not.
uint16_t StartServer(const std::string& name, const std::string& arguments) {
    std::string log = sFolder + "/" + name + ".log";
    std::string command = "cd " + sFolder + " && /usr/bin/openssl s_server -accept 127.0.0.1:0 " +
                          arguments + " > " + log + " 2>&1 < /dev/null &";
    if (std::system(command.c_str()) != 0) return 0;
    for (int turn = 0; turn < 200; ++turn) {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("ACCEPT ", 0) == 0)
                return uint16_t(std::stoi(line.substr(line.rfind(':') + 1)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
#endif

struct Servers {
    uint16_t handshakes = 0;
    uint16_t bulk = 0;

    Servers() {
#ifndef _WIN32
        sFolder = "/tmp/zq-tls-bench-" + std::to_string(QVSystemGetProcessId());
        sAuthority = sFolder + "/ca.pem";
        std::string make = "/usr/bin/python3 " ZQ_SOURCE_DIR
                           "/tests/engine/platform/tls_servers.py certificates " +
                           sFolder;
        if (std::system(make.c_str()) != 0) return;
        std::string bulk_file =
            "head -c " + std::to_string(kBulkBytes) + " /dev/zero > " + sFolder + "/bulk.bin";
        if (std::system(bulk_file.c_str()) != 0) return;
        handshakes =
            StartServer("handshakes", "-cert good.pem -key good.key -rev -naccept 1000000");
        bulk = StartServer("bulk", "-cert good.pem -key good.key -WWW -naccept 1000000");
#endif
    }
    ~Servers() {
#ifndef _WIN32
        // The servers were started here: each openssl process of this folder is ended by its id.
        std::string stop =
            "for p in $(pgrep -x openssl); do [ \"$(readlink /proc/$p/cwd)\" = " + sFolder +
            " ] && kill $p; done; rm -rf " + sFolder;
        if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "tls_bench: servers left\n");
#endif
    }
};

Servers& TheServers() {
    static Servers servers;
    return servers;
}

// Full handshakes per second of the openssl tool's own client against the same server (new
// sessions, verifying as the sockets do), timed here: the tool reports whole seconds only.
double MeasureReference(uint16_t port) {
#ifndef _WIN32
    std::string time_file = sFolder + "/s_time.txt";
    std::string time = "/usr/bin/openssl s_time -connect 127.0.0.1:" + std::to_string(port) +
                       " -new -time 2 -CAfile " + sAuthority + " -verify 9 > " + time_file +
                       " 2>&1";
    auto start = std::chrono::steady_clock::now();
    if (std::system(time.c_str()) != 0) return 0;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::ifstream in(time_file);
    std::string line;
    while (std::getline(in, line)) {
        long connections = 0, seconds = 0;
        if (std::sscanf(line.c_str(), "%ld connections in %ld real seconds", &connections,
                        &seconds) == 2)
            return double(connections) / elapsed.count();
    }
#else
    (void)port;
#endif
    return 0;
}

// Sockets trust the authority the server's certificate comes from, and no other.
class TestAuthority final : public QVSocketSettingsClient {
public:
    bool CopySslCertificates(QVStringRef& r_text) override {
        return QVStringCreateWithCString(sAuthority.c_str(), r_text);
    }
};

TestAuthority sTestAuthority;

void TrustTheTestAuthority() {
    gQVPlatformClients.socket_settings = &sTestAuthority;
}

// By address, as the tool's client connects, or by name, which costs a lookup on a thread.
QVSocket* OpenSecure(uint16_t port, bool by_name = false) {
    std::string text = (by_name ? "localhost:" : "127.0.0.1:") + std::to_string(port);
    QVStringRef name = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), name));
    QVSocket* socket = QVSocketOpen(name, nullptr, false, nullptr, nullptr, true, true, nullptr);
    QVValueRelease(name);
    if (socket != nullptr && !QVOpenSocketsAdd(socket)) {
        QVSocketDestroy(socket);
        return nullptr;
    }
    return socket;
}

// Paired with the tool's client just before and after, on the same loaded machine: the ratio is
// ours over the mean of the two.
void BM_TLSHandshakes(benchmark::State& state) {
    Servers& servers = TheServers();
    QVBenchSocketLayer layer("tls_bench");
    TrustTheTestAuthority();
    if (servers.handshakes == 0 || !QVSecurityLoad()) return state.SkipWithError("no server");
    // The framework's first short runs only size the measured one.
    bool paired = state.max_iterations >= 100;
    double before = paired ? MeasureReference(servers.handshakes) : 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QVSocket* socket = OpenSecure(servers.handshakes, state.range(0) != 0);
        if (socket == nullptr) return state.SkipWithError("not open");
        for (int turn = 0;
             turn < 100000 && socket->HasHandle() && (socket->tls_flags & kQVTLSHandshakeDone) == 0;
             ++turn)
            QVSocketPoll(0.01);
        if ((socket->tls_flags & kQVTLSHandshakeDone) == 0)
            return state.SkipWithError("no handshake");
        QVOpenSocketsRemove(gQVOpenSocketCount - 1);
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    double after = paired ? MeasureReference(servers.handshakes) : 0;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["handshakes_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    double reference = (before + after) / 2;
    state.counters["s_time_per_second"] = reference;
    if (reference > 0 && elapsed.count() > 0)
        state.counters["ratio"] = double(state.iterations()) / elapsed.count() / reference;
}
BENCHMARK(BM_TLSHandshakes)->ArgName("by_name")->Arg(0)->Arg(1)->UseRealTime()->MinTime(3);

void BM_TLSBulkRead100MB(benchmark::State& state) {
    Servers& servers = TheServers();
    QVBenchSocketLayer layer("tls_bench");
    TrustTheTestAuthority();
    if (servers.bulk == 0 || !QVSecurityLoad()) return state.SkipWithError("no server");
    QVStringRef request = nullptr, end = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("GET /bulk.bin HTTP/1.0\r\n\r\n", request));
    ZQ_BENCH_CHECK(QVStringCreateWithCString("\r\n\r\n", end));
    for (auto _ : state) {
        QVSocket* socket = OpenSecure(servers.bulk);
        if (socket == nullptr) return state.SkipWithError("not open");
        socket->Write(request, nullptr, nullptr);
        QVDataRef header = socket->Read(nullptr, 0, end, nullptr);
        QVDataRef body = socket->Read(nullptr, kBulkBytes, nullptr, nullptr);
        bool whole = header != nullptr && body != nullptr && QVDataGetLength(body) == kBulkBytes;
        if (header != nullptr) QVValueRelease(header);
        if (body != nullptr) QVValueRelease(body);
        QVOpenSocketsRemove(gQVOpenSocketCount - 1);
        if (!whole) return state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBulkBytes);
    QVValueRelease(request);
    QVValueRelease(end);
}
BENCHMARK(BM_TLSBulkRead100MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
