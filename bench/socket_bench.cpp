// The socket layer over loopback: bulk transfer, many small reads from one buffer, and the poll
// over many open sockets. Both ends are the layer's own sockets, a listener's accepted
// connection serving as the echo side.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/socket_layer_fixture.h"
#include "foundation/data.h"

namespace {

// A connected pair: the client's socket and the listener's accepted one; false when it could
// not be made.
bool MakePair(QVSocket*& r_client, QVSocket*& r_server) {
    static QVSocket* listener = nullptr;
    if (listener == nullptr || gQVOpenSocketCount == 0) {
        static int owner;
        listener = QVSocketListen(0, reinterpret_cast<QVObject*>(&owner), nullptr, false, false);
        if (listener == nullptr || !QVOpenSocketsAdd(listener)) return false;
    }
    QVStringRef name = nullptr;
    std::string text =
        "127.0.0.1:" + std::string(QVStringGetNativeCharPtr(QVNameGetString(listener->name)));
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), name));
    r_client = QVSocketOpen(name, nullptr, false, nullptr, nullptr, false, false, nullptr);
    QVValueRelease(name);
    if (r_client == nullptr || !QVOpenSocketsAdd(r_client)) return false;
    uint32_t before = gQVOpenSocketCount;
    for (int turn = 0; turn < 1000 && gQVOpenSocketCount == before; ++turn)
        QVSocketPoll(0.01);
    if (gQVOpenSocketCount == before) return false;
    r_server = gQVOpenSockets[gQVOpenSocketCount - 1];
    return true;
}

QVStringRef Block(uint32_t size) {
    std::string bytes(size, 'b');
    QVStringRef text = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(bytes.data(), bytes.size(), text));
    return text;
}

void BM_SocketLoopbackBlocks(benchmark::State& state) {
    QVBenchSocketLayer layer("socket_bench");
    QVSocket *client, *server;
    if (!MakePair(client, server)) return state.SkipWithError("no connection");
    constexpr uint32_t kBlock = 65536;
    QVStringRef block = Block(kBlock);
    for (auto _ : state) {
        client->Write(block, nullptr, nullptr);
        QVDataRef data = server->Read(nullptr, kBlock, nullptr, nullptr);
        if (data == nullptr || QVDataGetLength(data) != kBlock) return state.SkipWithError("short");
        QVValueRelease(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlock);
    QVValueRelease(block);
}
BENCHMARK(BM_SocketLoopbackBlocks);

// Every read takes one byte from the front of one buffer: the time grows with the count only.
void BM_SocketOneByteReads(benchmark::State& state) {
    QVBenchSocketLayer layer("socket_bench");
    QVSocket *client, *server;
    if (!MakePair(client, server)) return state.SkipWithError("no connection");
    auto count = uint32_t(state.range(0));
    QVStringRef block = Block(count);
    for (auto _ : state) {
        client->Write(block, nullptr, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            QVDataRef data = server->Read(nullptr, 1, nullptr, nullptr);
            if (data == nullptr) return state.SkipWithError("no byte");
            QVValueRelease(data);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    QVValueRelease(block);
}
BENCHMARK(BM_SocketOneByteReads)->Arg(10000)->Arg(100000);

// One poll turn over many idle connections.
void BM_SocketPollManyOpen(benchmark::State& state) {
    QVBenchSocketLayer layer("socket_bench");
    for (int64_t i = 0; i < state.range(0) / 2; ++i) {
        QVSocket *client, *server;
        if (!MakePair(client, server)) return state.SkipWithError("no connection");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QVSocketPoll(0));
    state.counters["sockets"] = double(gQVOpenSocketCount);
}
BENCHMARK(BM_SocketPollManyOpen)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
