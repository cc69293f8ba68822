// Stack files of 10,000 cards whose default property sets hold 10,000 custom keys in all:
// saving to a file and reading the file's bytes back, plain and password-protected.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_check.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/stacks/protected_stack.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr int kCards = 10000;

struct Fixture {
    Fixture() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
        path = "/tmp/zq-stack-file-bench-" + std::to_string(::getpid()) + ".qv";
        ZQ_BENCH_CHECK(QVStringCreateWithCString(path.c_str(), path_string.Out()));
        for (int protect = 0; protect < 2; ++protect) {
            QVStack* made = nullptr;
            ZQ_BENCH_CHECK(QVStackCreate(made));
            ZQ_BENCH_CHECK(made->SetNameCString(protect != 0 ? "Protected" : "Plain"));
            made->SetOwner(QVDispatcherGet());
            QVExecContext context;
            for (int i = 0; i < kCards; ++i) {
                auto card = new QVCard;
                card->SetId(made->AllocateObjectId());
                card->SetOwner(made);
                made->AppendCard(card);
                std::string key = "key" + std::to_string(i);
                std::string text = "value of card " + std::to_string(i);
                QVStringRef value = nullptr;
                ZQ_BENCH_CHECK(QVStringCreateWithCString(text.c_str(), value));
                QVAutoNameRef name;
                ZQ_BENCH_CHECK(QVNameCreateWithNativeChars(key.data(), key.size(), name.Out()));
                QVExecValue exec = QVExecValueEmpty();
                exec.valueref_value = value;
                exec.kind = kQVExecValueKindValueRef;
                ZQ_BENCH_CHECK(card->SetCustomProperty(context, kQVEmptyName, name, nullptr, exec));
            }
            if (protect != 0) {
                QVAutoStringRef password;
                ZQ_BENCH_CHECK(QVStringCreateWithCString("bench", password.Out()));
                static_cast<QVProtectedStack*>(made)->SetPassword(context, password);
            }
            stacks[protect] = made;
            ZQ_BENCH_CHECK(QVStackFileSave(made, path_string, 8100) == 0);
            std::ifstream in(path, std::ios::binary);
            bytes[protect].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    ~Fixture() {
        std::remove(path.c_str());
        std::remove((path + "~").c_str());
        QVEngineClose();
        QVFinalize();
    }

    std::string path;
    QVAutoStringRef path_string;
    QVStack* stacks[2] = {};
    std::string bytes[2];
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_StackFileSave10000Cards(benchmark::State& state) {
    Fixture& fixture = Get();
    QVStack* stack = fixture.stacks[state.range(0)];
    for (auto _ : state) {
        if (QVStackFileSave(stack, fixture.path_string, 8100) != 0)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(fixture.bytes[state.range(0)].size()));
}
BENCHMARK(BM_StackFileSave10000Cards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StackFileRead10000Cards(benchmark::State& state) {
    Fixture& fixture = Get();
    const std::string& bytes = fixture.bytes[state.range(0)];
    for (auto _ : state) {
        QVIOHandle* in = QVIOCreateMemoryReader(bytes.data(), bytes.size());
        QVStack* read = nullptr;
        const char* message = nullptr;
        // A failed read leaves no stack, met just below.
        (void)QVStackFileReadStack(in, nullptr, QVDispatcherGet(), read, message);
        QVIOClose(in);
        if (read == nullptr) {
            state.SkipWithError("read failed");
            break;
        }
        state.PauseTiming();
        QVDispatcherGet()->DestroyStack(read, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_StackFileRead10000Cards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
