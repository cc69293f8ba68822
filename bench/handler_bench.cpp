// Compiling and running handlers: parsing a generated 1 MB script into its handler list (with
// the heap the compiled list keeps per byte of script, where the C library says), parsing and
// then freeing a script of 20,000 handlers of everyday statements, a
// script whose one line nests failing calls 10, 20 and 40 deep (the time must grow with the
// depth, not double with each level), and a recursive fib(24) whose every step is a function
// call through the interpreter loop.
#include <benchmark/benchmark.h>

#include <string>

#if defined(__GLIBC__)
#endif

#include "bench/bench_check.h"
#include "bench/heap_in_use.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"

namespace {

struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// One object that runs its own handlers and passes nothing on.
class ScriptObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) != kQVExecStatusNormal)
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }
    QVHandlerList handlers;
};

// Handlers of the usual mix, each with its own name, up to about the size asked for.
std::string GenerateScript(size_t size) {
    std::string script = "global gTotal\nlocal sCount = 0\nconstant kLimit = 10\n\n";
    for (size_t i = 0; script.size() < size; ++i) {
        std::string n = std::to_string(i);
        script += "on handler" + n + " pFirst, @pSecond\n";
        script += "   local tSum = 0, tText\n";
        script += "   put pFirst * 2 + " + n + " into tSum\n";
        script += "   put \"item \" & tSum & comma after tText -- running text\n";
        script += "   add tSum to gTotal; subtract 1 from pSecond\n";
        script += "   if tSum > kLimit and not (pFirst is empty) then\n";
        script += "      put helper" + n + "(tSum, length(tText)) into pSecond[\"key\"]\n";
        script += "   else\n";
        script += "      multiply tSum by 1.5e+2\n";
        script += "   end if\n";
        script += "   return tSum ^ 2 div 3 mod 7 for value\n";
        script += "end handler" + n + "\n\n";
        script += "function helper" + n + " a, b\n";
        script += "   return a & \"-\" & b && (a <> b) & (a is a number)\n";
        script += "end helper" + n + "\n\n";
    }
    return script;
}

void BM_ParseScript(benchmark::State& state) {
    OpenEngine engine;
    std::string text = GenerateScript(1024 * 1024);
    QVStringRef script;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), script));
    double held = 0;
    for (auto _ : state) {
        double before = ZQHeapInUse();
        ScriptObject object;
        if (!object.handlers.ParseString(&object, script)) {
            state.SkipWithError("the generated script does not compile");
            break;
        }
        // The first parse also fills the value pools, which later parses reuse.
        double now = ZQHeapInUse() - before;
        if (now > held) held = now;
        benchmark::DoNotOptimize(object.handlers.GetHandlerCount(kQVHandlerKindMessage));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["held_per_script_byte"] = held / double(text.size());
    QVValueRelease(script);
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

// 20,000 handlers of everyday statements: puts, ifs, repeats, chunk expressions, calls of
// commands and functions, literals of every form.
std::string GenerateHandlers(size_t count) {
    std::string script = "global gLog\nlocal sSeen\n\n";
    for (size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        script += "on step" + n + " pText, pCount\n";
        script += "   put empty into tResult\n";
        script += "   repeat with i = 1 to pCount\n";
        script += "      put item i of line 2 of pText & \"/\" after tResult\n";
        script += "      if word 1 of tResult is \"done\" then exit repeat\n";
        script += "   end repeat\n";
        script += "   repeat for each line tLine in pText\n";
        script += "      add the number of words of tLine to sSeen\n";
        script += "   end repeat\n";
        script += "   if pCount > " + n + " then\n";
        script += "      put char 1 to 3 of tResult into gLog[\"step" + n + "\"]\n";
        script += "   else if pCount is empty then\n";
        script += "      step" + n + " \"a,b\" & return & \"c,d\", 2\n";
        script += "   end if\n";
        script += "   put format(\"%d\", 0x1F + 2.5e1) && true into tNote\n";
        script += "   return tResult & length(tNote)\n";
        script += "end step" + n + "\n\n";
    }
    return script;
}

struct ParsedHandlers {
    explicit ParsedHandlers(const std::string& text) {
        ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), script));
    }
    ~ParsedHandlers() { QVValueRelease(script); }
    QVStringRef script = nullptr;
};

// Parsing the whole script, with the heap the handler list holds per byte of script.
void BM_ParseHandlers(benchmark::State& state) {
    OpenEngine engine;
    std::string text = GenerateHandlers(size_t(state.range(0)));
    ParsedHandlers parsed(text);
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto object = new ScriptObject;
        double before = ZQHeapInUse();
        state.ResumeTiming();
        if (!object->handlers.ParseString(object, parsed.script)) {
            state.SkipWithError("the generated handlers do not compile");
            delete object;
            break;
        }
        state.PauseTiming();
        double now = ZQHeapInUse() - before;
        if (now > held) held = now;
        delete object;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["held_per_script_byte"] = held / double(text.size());
}
BENCHMARK(BM_ParseHandlers)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Freeing the parsed handler list alone.
void BM_FreeHandlers(benchmark::State& state) {
    OpenEngine engine;
    std::string text = GenerateHandlers(size_t(state.range(0)));
    ParsedHandlers parsed(text);
    for (auto _ : state) {
        state.PauseTiming();
        auto object = new ScriptObject;
        bool ok = object->handlers.ParseString(object, parsed.script);
        state.ResumeTiming();
        delete object;
        if (!ok) {
            state.SkipWithError("the generated handlers do not compile");
            break;
        }
    }
    state.counters["handlers"] = double(state.range(0));
}
BENCHMARK(BM_FreeHandlers)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// "put" then an unbalanced call after "number of" without "the", nested: the parse fails. The
// second argument picks the call: param, length or value.
void BM_ParseNestedFailingCalls(benchmark::State& state) {
    static const char* const kCalls[] = {"number of param(", "number of length(",
                                         "number of value("};
    OpenEngine engine;
    std::string text = "on main\n put ";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += kCalls[state.range(1)];
    text += "\nend main\n";
    QVStringRef script;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), script));
    for (auto _ : state) {
        ScriptObject object;
        if (object.handlers.ParseString(&object, script)) {
            state.SkipWithError("the unbalanced script compiles");
            break;
        }
    }
    state.SetLabel(kCalls[state.range(1)]);
    QVValueRelease(script);
}
BENCHMARK(BM_ParseNestedFailingCalls)
    ->ArgsProduct({{10, 20, 40}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_RecursiveFib(benchmark::State& state) {
    OpenEngine engine;
    ScriptObject object;
    QVStringRef script;
    ZQ_BENCH_CHECK(
        QVStringCreateWithCString("function fib n\n"
                                  "   if n < 2 then return n\n"
                                  "   return fib(n - 1) + fib(n - 2)\n"
                                  "end fib\n",
                                  script));
    ZQ_BENCH_CHECK(object.handlers.ParseString(&object, script));
    QVValueRelease(script);
    QVStringRef argument;
    ZQ_BENCH_CHECK(QVStringCreateWithCString("24", argument));
    auto parameter = new QVParameter;
    parameter->SetValueRef(argument);
    QVValueRelease(argument);
    for (auto _ : state) {
        uint32_t status =
            object.HandleMessage(kQVHandlerKindFunction, QVNAME("fib"), parameter, &object);
        if (status != kQVExecStatusNormal) {
            state.SkipWithError("fib failed");
            break;
        }
        benchmark::DoNotOptimize(gQVResultVariable->GetValueRef());
    }
    delete parameter;
    QVExecContext context;
    double value = 0;
    ZQ_BENCH_CHECK(context.ConvertToReal(gQVResultVariable->GetValueRef(), value));
    state.counters["fib"] = value;
}
BENCHMARK(BM_RecursiveFib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
