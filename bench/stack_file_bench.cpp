// Stack files of 10,000 cards whose default property sets hold 10,000 custom keys in all:
// saving to a file and reading the file's bytes back, plain and password-protected. Then
// stacks of 1,000, 10,000 and 100,000 cards, bare, with a button each or with a field and a
// button each, saved to and opened from a real file as the save command and a stack's opening
// do, with the read and write system calls per megabyte (Linux's /proc/self/io; 0 where it is
// missing), the page faults per object (/proc/self/stat; 0 where it is missing: memory the
// allocator gave back to the system and takes again is faulted in afresh) and the time per
// object, with the heap bytes per card a stack just opened takes (less the storage of objects
// freed before, kept for reuse, that serves it); and 100,000 cards with a field and a button
// saved and read back as one step.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "bench/bench_check.h"
#include "bench/heap_in_use.h"
#include "engine/controls/button.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/variable.h"
#include "engine/stacks/protected_stack.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_loading.h"
#include "engine/startup/engine.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

constexpr int kCards = 10000;

// Stacks of count cards, bare, with a button on each or with a field and a button on each,
// and the file each saves to; made once each.
struct CardStack {
    QVStack* stack = nullptr;
    QVAutoStringRef path;
    std::string native_path;
    int64_t objects = 0;
    int64_t bytes = 0;
};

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
            ZQ_BENCH_CHECK(QVDispatcherSaveStack(made, path_string, 8100) == 0);
            std::ifstream in(path, std::ios::binary);
            bytes[protect].assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    ~Fixture() {
        for (auto& [key, entry] : card_stacks) {
            std::remove(entry.native_path.c_str());
            std::remove((entry.native_path + "~").c_str());
            entry.path.Reset();
        }
        std::remove(path.c_str());
        std::remove((path + "~").c_str());
        QVEngineClose();
        QVFinalize();
    }

    std::string path;
    QVAutoStringRef path_string;
    QVStack* stacks[2] = {};
    std::string bytes[2];
    std::map<std::pair<int, int>, CardStack> card_stacks;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_StackFileSave10000Cards(benchmark::State& state) {
    Fixture& fixture = Get();
    QVStack* stack = fixture.stacks[state.range(0)];
    for (auto _ : state) {
        if (QVDispatcherSaveStack(stack, fixture.path_string, 8100) != 0)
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

// The read and write system calls this process has made so far, and its page faults.
struct SystemCalls {
    int64_t reads = 0;
    int64_t writes = 0;
    int64_t faults = 0;
};

// The minor and major faults of /proc/self/stat: its 10th and 12th fields, counted from the
// state, which follows the command's closing parenthesis (the command may hold spaces).
int64_t CountPageFaults() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    int64_t faults = 0;
    for (int index = 3; index <= 12 && fields >> field; ++index)
        if (index == 10 || index == 12) faults += std::strtoll(field.c_str(), nullptr, 10);
    return faults;
}

// Reading the faults makes a read call of its own: faults_first puts it before the count of
// calls, so that a count taken where a timed part starts does not charge it to that part.
SystemCalls CountSystemCalls(bool faults_first = false) {
    SystemCalls calls;
    if (faults_first) calls.faults = CountPageFaults();
    std::ifstream in("/proc/self/io");
    std::string key;
    int64_t value;
    while (in >> key >> value) {
        if (key == "syscr:") calls.reads = value;
        if (key == "syscw:") calls.writes = value;
    }
    if (!faults_first) calls.faults = CountPageFaults();
    return calls;
}

// A folder in memory when there is one, so that the one flush to disk of a save costs little;
// otherwise the temporary folder.
std::string FileFolder(bool on_disk) {
    if (!on_disk && std::ifstream("/dev/shm/.").good()) return "/dev/shm";
    return "/tmp";
}

// Controls: 0 none, 1 a button on each card, 2 a field and a button.
CardStack& GetCardStack(int count, int controls, bool on_disk) {
    CardStack& entry = Get().card_stacks[{count, controls + (on_disk ? 4 : 0)}];
    if (entry.stack != nullptr) return entry;
    ZQ_BENCH_CHECK(QVStackCreate(entry.stack));
    std::string name = "Cards" + std::to_string(count) +
                       (controls == 1   ? "b"
                        : controls == 2 ? "fb"
                                        : "") +
                       (on_disk ? "d" : "");
    ZQ_BENCH_CHECK(entry.stack->SetNameCString(name.c_str()));
    entry.stack->SetOwner(QVDispatcherGet());
    for (int i = 0; i < count; ++i) {
        auto card = new QVCard;
        card->SetId(entry.stack->AllocateObjectId());
        card->SetOwner(entry.stack);
        entry.stack->AppendCard(card);
        entry.objects += 1;
        if (controls == 0) continue;
        if (controls == 2) {
            auto field = new QVField;
            field->SetId(entry.stack->AllocateObjectId());
            entry.stack->AppendControl(field);
            card->AppendControl(field);
            entry.objects += 1;
        }
        auto button = new QVButton;
        button->SetId(entry.stack->AllocateObjectId());
        entry.stack->AppendControl(button);
        card->AppendControl(button);
        entry.objects += 1;
    }
    entry.native_path = FileFolder(on_disk) + "/zq-stack-file-bench-" + std::to_string(::getpid()) +
                        "-" + name + ".qv";
    ZQ_BENCH_CHECK(QVStringCreateWithCString(entry.native_path.c_str(), entry.path.Out()));
    if (QVDispatcherSaveStack(entry.stack, entry.path, 8100) != 0) {
        QVAutoValueRef result;
        if (gQVResultVariable->CopyValue(result.Out()) &&
            QVValueGetTypeCode(result) == kQVValueTypeCodeString) {
            char* text = nullptr;
            if (QVStringConvertToCString(static_cast<QVStringRef>(result.Get()), text))
                std::fprintf(stderr, "save: %s\n", text);
        }
        std::abort();
    }
    std::ifstream in(entry.native_path, std::ios::binary | std::ios::ate);
    entry.bytes = int64_t(in.tellg());
    return entry;
}

void ReportPerObject(benchmark::State& state, const CardStack& entry, SystemCalls before,
                     SystemCalls after) {
    double megabytes = double(entry.bytes) * double(state.iterations()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * entry.bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * entry.objects);
    state.counters["reads_per_MB"] = double(after.reads - before.reads) / megabytes;
    state.counters["writes_per_MB"] = double(after.writes - before.writes) / megabytes;
    state.counters["faults_per_object"] =
        double(after.faults - before.faults) / (double(state.iterations()) * double(entry.objects));
    state.counters["us_per_object"] =
        benchmark::Counter(double(state.iterations()) * double(entry.objects) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_KB"] = double(entry.bytes) / 1000.0;
}

// Arguments: the card count, the controls on every card (1 a button, 2 a field and a button), 1
// for a folder on disk.
void BM_StackFileSaveCards(benchmark::State& state) {
    CardStack& entry = GetCardStack(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    SystemCalls before = CountSystemCalls(true);
    for (auto _ : state) {
        if (QVDispatcherSaveStack(entry.stack, entry.path, 8100) != 0)
            state.SkipWithError("save failed");
    }
    ReportPerObject(state, entry, before, CountSystemCalls());
}
BENCHMARK(BM_StackFileSaveCards)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}, {0}})
    ->Args({100000, 2, 1})
    ->Unit(benchmark::kMillisecond);

// Destroys a stack read outside the timing, adding the system calls it made to those to leave
// out of the count, and the heap it held (from x_heap, the heap in use before it was read, made
// the heap left once it is gone) to r_held.
void DestroyOutsideTiming(benchmark::State& state, QVStack* read, SystemCalls& r_outside,
                          double& x_heap, double& r_held) {
    state.PauseTiming();
    SystemCalls paused = CountSystemCalls();
    r_held += ZQHeapInUse() - x_heap;
    QVDispatcherGet()->DestroyStack(read, true);
    x_heap = ZQHeapInUse();
    SystemCalls resumed = CountSystemCalls(true);
    r_outside.reads += resumed.reads - paused.reads;
    r_outside.writes += resumed.writes - paused.writes;
    r_outside.faults += resumed.faults - paused.faults;
    state.ResumeTiming();
}

// The file read through the search path's open, as a stack is opened by name; the stack read
// is destroyed outside the timing.
void BM_StackFileOpenCards(benchmark::State& state) {
    CardStack& entry = GetCardStack(int(state.range(0)), int(state.range(1)), false);
    double heap = ZQHeapInUse(), held = 0;
    SystemCalls before = CountSystemCalls(true);
    SystemCalls outside{};
    for (auto _ : state) {
        QVStack* read = nullptr;
        if (QVStackLoadFile(entry.path, read) != 0 || read == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        DestroyOutsideTiming(state, read, outside, heap, held);
    }
    SystemCalls after = CountSystemCalls();
    after.reads -= outside.reads;
    after.writes -= outside.writes;
    after.faults -= outside.faults;
    ReportPerObject(state, entry, before, after);
    state.counters["heap_bytes_per_card"] =
        held / (double(state.iterations()) * double(state.range(0)));
}
BENCHMARK(BM_StackFileOpenCards)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// A save and the opening of the file saved, together, as a user saving a stack and opening it
// again waits for both; the stack read is destroyed outside the timing.
void BM_StackFileSaveAndOpenCards(benchmark::State& state) {
    CardStack& entry = GetCardStack(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    double heap = ZQHeapInUse(), held = 0;
    SystemCalls before = CountSystemCalls(true);
    SystemCalls outside{};
    for (auto _ : state) {
        QVStack* read = nullptr;
        if (QVDispatcherSaveStack(entry.stack, entry.path, 8100) != 0) {
            state.SkipWithError("save failed");
            break;
        }
        if (QVStackLoadFile(entry.path, read) != 0 || read == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        DestroyOutsideTiming(state, read, outside, heap, held);
    }
    SystemCalls after = CountSystemCalls();
    after.reads -= outside.reads;
    after.writes -= outside.writes;
    after.faults -= outside.faults;
    ReportPerObject(state, entry, before, after);
}
BENCHMARK(BM_StackFileSaveAndOpenCards)
    ->Args({100000, 2, 0})
    ->Args({100000, 2, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
